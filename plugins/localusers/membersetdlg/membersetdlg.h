// The SIP user-group dialog module frvmembersetdlg: the class SipUserAccountGroupDialog and its ids.
#pragma once

#include <cstdint>
#include <string>

#include <telvoidl/telvo.h>

#include "platform/com/runtime.h"
#include "member_fields.h"
#include "ui/resources.h"

namespace frvmembersetdlg {

inline constexpr int IDS_INVALID = 105;
inline constexpr int IDS_CAPTION = 203;
inline constexpr int IDS_MODULE_LINE = 300;  // " (Frame %1!u!/Slot %2!u!), %3"
inline constexpr int IDD_GENERAL = 109;

// The software switches lie in the record's reserve, 64 characters at offset 96.
inline constexpr size_t kSwitchesOffset = 96;
inline constexpr size_t kSwitchesWidth = 64;
// The group's codec table (the provider plug-in's codec rules page), where every member module
// finds it.
inline constexpr size_t kCodecTableOffset = frvmember::kGroupCodecTableOffset;

const platform::ui::ModuleResources& module_resources();

platform::com::HRESULT CreateSipUserAccountGroupDialog(platform::com::IUnknown* outer, platform::com::REFIID riid,
                                                       void** ppv);

}  // namespace frvmembersetdlg
