// The SIP user wizard module frvmemberloginassist: the class SipUserAccountWizard and its ids.
#pragma once

#include <telvoidl/telvo.h>

#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvmemberloginassist {

// The numbers count within this module's resources. The same name may stand for another number in
// frvlocalusers, where IDS_PASSWORDS_DIFFER is 121 and not 105, so an id must be looked up through
// this namespace's module_resources().
inline constexpr int IDS_GENERAL_TITLE = 101;
inline constexpr int IDS_GENERAL_SUBTITLE = 102;
inline constexpr int IDS_CREDENTIALS_TITLE = 103;
inline constexpr int IDS_CREDENTIALS_SUBTITLE = 104;
inline constexpr int IDS_PASSWORDS_DIFFER = 105;
inline constexpr int IDS_INVALID = 106;
inline constexpr int IDS_SIPID_EXISTS = 107;
inline constexpr int IDS_NO_GROUP = 108;
inline constexpr int IDS_CAPTION = 203;
inline constexpr int IDD_INTRO = 127;
inline constexpr int IDD_COMPLETION = 131;
inline constexpr int IDD_GENERAL = 157;
inline constexpr int IDD_CREDENTIALS = 158;
inline constexpr int IDI_WATERMARK = 235;
inline constexpr int IDI_HEADER = 236;
inline constexpr int IDC_TITLE = 112;

const platform::ui::ModuleResources& module_resources();

// The tests pass null for outer and ask for IFrvSipUserAccountWizard; the reference returned
// through ppv is the caller's to release.
platform::com::HRESULT CreateSipUserAccountWizard(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvmemberloginassist
