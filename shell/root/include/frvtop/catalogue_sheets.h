// The system catalogue's property sheets, which the store shows for EditSystem and
// EditSystemGroup through the class CLSID_SystemSheets (systems/system_sheets.h; its factory is
// frvtop::CreateSystemSheets of module.h), and the registry key of a system's desktop settings.
#pragma once

#include <string>

#include "platform/com/types.h"

namespace frvtop {

// The registry key of a system's settings (QuickInfo): below the current user's root,
// SystemManager\Systems\{id}.
std::string SystemSettingsKey(const platform::com::GUID& id);

}  // namespace frvtop
