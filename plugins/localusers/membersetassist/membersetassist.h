// The SIP user-group wizard module frvmembersetassist: the class SipUserAccountGroupWizard and
// its ids. The codec step is the provider plug-in's codec rules page over this module's
// template and strings of the page's ids.
#pragma once

#include <cstddef>

#include <telvoidl/telvo.h>

#include "platform/com/runtime.h"
#include "member_fields.h"
#include "ui/resources.h"

namespace frvmembersetassist {

inline constexpr int IDS_INVALID = 105;
inline constexpr int IDS_CAPTION = 111;
inline constexpr int IDS_GENERAL_TITLE = 140;
inline constexpr int IDS_GENERAL_SUBTITLE = 141;
inline constexpr int IDS_MODULE_LINE = 300;  // " (Frame %1!u!/Slot %2!u!), %3"
inline constexpr int IDD_INTRO = 107;
inline constexpr int IDD_COMPLETION = 108;
inline constexpr int IDD_GENERAL = 109;
inline constexpr int IDI_WATERMARK = 144;
inline constexpr int IDI_HEADER = 146;
inline constexpr int IDC_TITLE = 112;

// The group's codec table (the provider plug-in's codec rules page), where every member module
// finds it.
inline constexpr size_t kCodecTableOffset = frvmember::kGroupCodecTableOffset;

const platform::ui::ModuleResources& module_resources();

platform::com::HRESULT CreateSipUserAccountGroupWizard(platform::com::IUnknown* outer, platform::com::REFIID riid,
                                                       void** ppv);

}  // namespace frvmembersetassist
