// The SIP user dialog module frvmemberlogindlg: the class SipUserAccountDialog and its ids.
#pragma once

#include <cstdint>

#include <telvoidl/telvo.h>

#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvmemberlogindlg {

inline constexpr int IDS_PASSWORDS_DIFFER = 105;
inline constexpr int IDS_INVALID = 106;
inline constexpr int IDS_SIPID_EXISTS = 107;
inline constexpr int IDS_CAPTION = 203;
inline constexpr int IDS_BUSY_ONE = 300;
inline constexpr int IDS_BUSY_ALL = 301;
inline constexpr int IDD_GENERAL = 157;
inline constexpr int IDD_CREDENTIALS = 158;

// The authorisation of a TAMI login.
inline constexpr vs_ber_t kTamiLogin = static_cast<vs_ber_t>(57);

const platform::ui::ModuleResources& module_resources();

// The number of calls a user of `registrations` registrations gets: three per registration, at
// most 59.
uint32_t CallsFor(uint32_t registrations);

platform::com::HRESULT CreateSipUserAccountDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvmemberlogindlg
