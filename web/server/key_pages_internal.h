// Shared by the key pages of system telephones and the SIP key editor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "httpkit/server.h"
#include "kfgr/web_later.h"

namespace web::keys {

using User = kfgr_web_userinfo_t;

int db();
// The change levels of the user pages (own data, supervisor, full).
bool change_level(uint32_t word);
std::string text_var(const httpkit::Request& request, const char* name);
void redirect_user_list(httpkit::Request& request);
// To the user's data page with the routine's code ("kfgrerr"), or with "umuerr" when the code
// is 0; to the user list without a user.
void error_redirect(httpkit::Request& request, uint32_t code, const User* user, uint32_t umuerr = 0);
// Reads the user of "userid"; false when the request was answered (missing id, another user's
// keys at the own-data level, read or write alike, or a failed read).
bool open_user(httpkit::Request& request, User* user);
// Whether a key id is among the keys of a terminal or IP telephone.
bool key_of_device(uint32_t device, uint32_t taid);
std::string phone_key_kind_text(uint32_t language, uint32_t kind);

// A SIP telephone as the key pages need it.
struct SipPhone {
  uint32_t id = 0;
  std::string rnr;        // call number
  uint32_t hwtype = 0;    // SIP telephone model
  uint32_t modules = 0;   // 0 none, 1-3 724M modules, 4-6 748M modules
  uint32_t lines[9] = {}; // SIP user of each line slot (0 none)
};
// Reads an IP telephone: true, or false with the routine's error code. Tests replace it.
using SipPhoneReader = std::function<bool(uint32_t id, SipPhone* phone, uint32_t* code)>;
void set_sip_phone_reader(SipPhoneReader reader);
bool sip_phone_read(uint32_t id, SipPhone* phone, uint32_t* code);

// The key tables of a SIP telephone's overview page (none for models without key tables).
void sip_keys_write(httpkit::Request& request, const SipPhone& phone, uint32_t language);
void sip_key_editor_page(httpkit::Request& request);
void umu_keyadd_sip(httpkit::Request& request);

}  // namespace web::keys
