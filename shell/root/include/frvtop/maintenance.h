// Commands a technician runs on a whole telephone system: initialise or save its system data,
// restart it, export its offline data with the backup wizard, edit its catalogue entry; and the
// background menu of a system folder that offers them.
#pragma once

#include <functional>

#include "platform/com/unknown.h"
#include "platform/shell/idlist.h"
#include "systems/interfaces.h"
#include "ui/types.h"

namespace frvtop {

// Command ids of the menus (installed with offset base 0x8000).
enum MaintenanceCommand : unsigned {
  kCmdExportOffline = 32775,
  kCmdSaveData = 32784,
  kCmdInitializeData = 32785,
  kCmdDisconnect = 32786,
  kCmdRestart = 32789,
  kCmdMaintenanceLog = 32801,
  kCmdSystemProperties = 33002,
};

// Features that enable restart, initialisation and saving.
inline constexpr platform::com::GUID kFeatureRestart = platform::com::make_guid("a307146d-06bd-11d3-ad86-00e02935d8c8");
inline constexpr platform::com::GUID kFeatureInitialize = platform::com::make_guid("a307146e-06bd-11d3-ad86-00e02935d8c8");
inline constexpr platform::com::GUID kFeatureSave = platform::com::make_guid("a307146f-06bd-11d3-ad86-00e02935d8c8");

// The procedures work on the current system, which the caller pushes. Service errors arrive as
// ComError (FrvComError with the server's error object).

// Asks, then resets the system data to the maker's defaults and waits for the system (polling
// every 2 s on the host's clock) until it reports completion or the user cancels; removes the
// mobility manager's configuration file afterwards unless cancelled. S_FALSE declined, E_FAIL
// without a progress window, else S_OK.
platform::com::HRESULT InitializeSystemData(platform::ui::Handle window);
// Saves the system data, waiting as above. E_FAIL without a progress window, else S_OK.
platform::com::HRESULT SaveSystemData();
// Asks, then disconnects the system through the disconnect dialog and restarts it. S_FALSE
// declined; the dialog's failure or S_FALSE as it is; a failing disconnect is shown and its
// error returned; else S_OK.
platform::com::HRESULT RestartSystem(platform::ui::Handle window);
// Shows the backup wizard over `window`. S_OK after it closed; the creation error (reported as
// an event) when the wizard class cannot be had.
platform::com::HRESULT ExportOfflineData(platform::ui::Handle window);
// The system manager's edit dialog for the system's catalogue entry; saves on S_OK. S_OK.
platform::com::HRESULT EditSystemProperties(systems::ISystem* system);

// Makes the shell leave `folder` (an absolute list), which no longer shows anything: the folder
// is reported removed and its parent changed. E_INVALIDARG for a list of fewer than two items.
platform::com::HRESULT CollapseFolder(platform::shell::LPCITEMIDLIST folder, platform::ui::Handle window);

// The background context menu (IContextMenu) of a system folder showing `system` (may be null:
// found when a command runs through `find`) at the absolute list `folder`.
platform::com::HRESULT CreateSystemFolderMenu(systems::ISystem* system, platform::shell::LPCITEMIDLIST folder,
                                              std::function<platform::com::HRESULT(systems::ISystem**)> find,
                                              const platform::com::IID& riid, void** out);

}  // namespace frvtop
