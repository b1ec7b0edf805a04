// The feature page families of the web configurator beyond user management: call distribution
// ("/acd"), voice mail ("/ivm"), remote service ("/rsa"), configurator permissions
// ("/zltperm") and connection limits of voice over IP ("/qos"). Each registers its paths with
// the shared feature dispatcher.
#pragma once

#include <cstdint>

#include "httpkit/server.h"
#include "web/dispatch.h"
#include "web/uploads.h"

namespace web {

void register_acd_pages(httpkit::HandlerChain& chain, const SessionSeams& seams);

// Voice-mail permission words (category 9 of the session permission look-up).
constexpr uint32_t kCategoryVoiceMail = 9;
constexpr uint32_t kIvmActive = 0xFFFFFE;
constexpr uint32_t kIvmSupervisor = 0xFFFFF8;
constexpr uint32_t kIvmPersonal = 0x5FA400;
constexpr uint32_t kIvmPassive = 0x1;
// The voice-mail pages; packages are uploaded into `uploads.voice_mail_folder` of a system and
// the system is released through `uploads.ivm_lock` afterwards.
void register_ivm_pages(httpkit::HandlerChain& chain, const SessionSeams& seams, const UploadSettings& uploads);

// The remote-service pages: settings and client IP addresses.
void register_rsa_pages(httpkit::HandlerChain& chain, const SessionSeams& seams);
// The permissions of the personal configurator levels.
void register_zltperm_pages(httpkit::HandlerChain& chain, const SessionSeams& seams);

// The connection limits of voice over IP (full user-management rights only).
void register_qos_pages(httpkit::HandlerChain& chain, const SessionSeams& seams);

// The terminal pages of the users: overview, SIP telephone settings and label strips.
void register_terminal_pages(httpkit::HandlerChain& chain, const SessionSeams& seams);

}  // namespace web
