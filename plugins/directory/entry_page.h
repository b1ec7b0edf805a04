// The telephone-book entry page (template 107), alone in a sheet captioned "Telephone book": a
// new entry (New) or an existing one (Properties). OK is grey, and writes nothing, while the
// input is incomplete; a refused write keeps the sheet open with the input, the focus in the
// field concerned.
#pragma once

#include <telvoidl/telvo.h>

#include "ui/types.h"

namespace frvdirectory {

inline constexpr int IDD_ENTRY = 107;
inline constexpr int IDC_NAME = 201;
inline constexpr int IDC_NUMBER = 205;
inline constexpr int IDC_TYPE = 219;
inline constexpr int IDC_ACCESS = 202;
inline constexpr int IDC_SPEED_DIAL = 209;
inline constexpr int IDC_GROUP = 207;
inline constexpr int IDC_LINE_ACCESS = 214;
inline constexpr int IDC_CALL_TYPE = 215;
inline constexpr int IDS_NO_QUOTE = 128;
inline constexpr int IDS_TYPE_INTERNAL = 140;  // 140 to 143: internal, no dial by name, external, VPN
inline constexpr int IDS_NEED_TYPE = 144;
inline constexpr int IDS_NEED_NUMBER = 145;
inline constexpr int IDS_NEED_NAME = 146;
inline constexpr int IDS_NEED_SPEED_DIAL = 147;
inline constexpr int IDS_GROUP_RANGE = 148;
inline constexpr unsigned kLastGroup = 49;  // the highest speed-dial group the system takes

// Shows the sheet; true when OK, or an Apply before Cancel, wrote the entry (`entry` then holds
// what was written). `edit` false: a new entry from a zero record, added once.
bool ShowEntrySheet(platform::ui::Handle owner, vs_tbeinfo_t& entry, bool edit);

}  // namespace frvdirectory
