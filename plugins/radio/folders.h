// The three DECT sub-folders, made in process by the DECT root (they have no class id).
#pragma once

#include "ferovan/row_folder.h"
#include "radio.h"

namespace frvradio {

// The traits of the module's row folders: their own menus, the trace channel "frvradio".
inline constexpr char kRadioTrace[] = "frvradio";
using RadioTraits = Ferovan::OwnMenuRowTraits<&module_resources, kRadioTrace>;

// A new sub-folder for the root's child `child` (107, 108 or 141) answering `riid`; E_FAIL for
// any other child.
HRESULT CreateSubFolder(uint32_t child, platform::com::REFIID riid, void** ppv);

// A message box over `owner` with strings of this module.
int AskBox(platform::ui::Handle owner, const std::string& text, const std::string& caption, unsigned mb);

}  // namespace frvradio
