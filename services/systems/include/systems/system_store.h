// The system manager's classes: SystemStore (the only creatable class), the system and group
// objects it hands out (each holds nothing but its id and looks it up on every call), the
// snapshot enumerators, and the system and group property sheets.
#pragma once

#include "platform/com/unknown.h"
#include "systems/interfaces.h"
#include "ui/resources.h"

namespace systems {

// Class factory entry of CLSID_SystemStore.
HRESULT CreateSystemStore(IUnknown* outer, REFIID riid, void** ppv);

// The module's resources (dialogs and texts of the sheets).
const platform::ui::ModuleResources& SystemsResources();

// Counts the live objects of the module that holds the classes (null: none counted).
void SetObjectCounter(platform::com::ModuleCounter* counter);

// Sets `text` as the thread's error description (no source) and traces it.
void SetErrorDescription(const std::string& text);

// Shows the system sheet of `system` (General, Contact, Connection, QRV as the system needs)
// modally; IDOK or IDCANCEL. A failed write on OK shows the error and keeps the sheet open.
int ShowSystemSheet(ISystem* system, platform::ui::Handle owner = 0);
// The same for a group's sheet (one page).
int ShowGroupSheet(ISystemGroup* group, platform::ui::Handle owner = 0);

// The registry key of a system's settings (QuickInfo): below the current user's root,
// SystemManager\Systems\{id}.
std::string SystemSettingsKey(const GUID& id);

}  // namespace systems
