// The system manager's classes: SystemStore (the only creatable class), the system and group
// objects it hands out (each holds nothing but its id and looks it up on every call) and the
// snapshot enumerators. The system and group sheets are the desktop's (systems/system_sheets.h).
#pragma once

#include "platform/com/unknown.h"
#include "systems/interfaces.h"
#include "ui/resources.h"

namespace systems {

// Class factory entry of CLSID_SystemStore.
HRESULT CreateSystemStore(IUnknown* outer, REFIID riid, void** ppv);

// The module's resources (the login dialogs, the texts of a QRV connection and the catalogue's
// messages).
const platform::ui::ModuleResources& SystemsResources();

// Counts the live objects of the module that holds the classes (null: none counted).
void SetObjectCounter(platform::com::ModuleCounter* counter);

// Sets `text` as the thread's error description (no source) and traces it.
void SetErrorDescription(const std::string& text);

}  // namespace systems
