// The disconnect dialog of the root module: asked when the user leaves an online telephone
// system, it logs the maintenance done (systems of interface version 10 and later) and asks
// whether the system data is to be saved. The class CFrvDisconnectDialog (CLSID_FrvDisconnectDialog,
// interface IFrvDisconnectDialog, both in frvtools/closing.h) is registered with the module.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include "frvtools/closing.h"

// Makes the module's classes known to the process (done when the module is loaded; calling it
// again changes nothing).
void FrvTopModuleStart();

namespace frvtop {
// `text` (UTF-8) in the Windows-1252 code page the telephone system's records hold; nothing
// when a character has no place in it.
std::optional<std::string> utf8_to_cp1252(std::string_view text);
}  // namespace frvtop
