// The quick-info dialog (template 260): a modal summary of an online system's conditions that
// need maintenance, its last logged maintenance, software version, uptime, scheduled reset and
// flash card, read once when the dialog is made. Shown by the system folder when a system of
// service-interface version 10 or later is opened with quick info switched on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/shell/folder.h"
#include "systems/interfaces.h"

namespace frvtop {

// The texts under "Necessary maintenance:", in the order they are shown ("None" when no
// condition holds).
std::vector<std::string> QuickInfoMaintenanceLines(uint32_t restrictions, uint32_t failed_modules);

// "%D / %H / %M": days, hours within the day and minutes within the hour.
std::string QuickInfoUptime(uint32_t seconds);

// Reads the system's quick info (with the current system set to `system` by the caller's
// bracket or pushed here) and shows the dialog modally over `owner`. S_OK once it was shown.
platform::com::HRESULT ShowQuickInfo(platform::shell::HWND owner, systems::ISystem* system);

}  // namespace frvtop
