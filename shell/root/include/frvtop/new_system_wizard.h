// The new-system wizard: a four-page wizard (name and kind, empty or imported offline
// configuration, release and country data of an offline system, connection of an online system)
// that adds a system to a group of the system store. An offline system made from a backup file
// (".qyb") gets the backup restored into its offline database through the service interface's
// database class. The same wizard with its offline page alone opens a backup file as a
// temporary offline system.
//
// The wizard ends with Finish (ID_WIZFINISH) only when the system exists, its restore (if any)
// succeeded and the store was saved. Any failure of that step is shown once; whatever the step
// had created (the catalogue entry, the database folder) is removed again and the wizard ends
// with IDCANCEL, so nothing refers to an empty or half-restored database.
#pragma once

#include <string>

#include <telvoidl/telvo.h>

#include "platform/com/runtime.h"
#include "systems/interfaces.h"
#include "ui/types.h"

namespace frvtop {

// Template ids of the wizard's pages.
inline constexpr int kWizTypePage = 143, kWizImportPage = 249, kWizOfflinePage = 247, kWizOnlinePage = 248;

// Runs the wizard for a new system below `group` (all zero: the top level) of `store`, owned by
// `parent`. Returns ID_WIZFINISH when a system was created (its id then in *created when given),
// IDCANCEL otherwise.
int RunNewSystemWizard(platform::ui::Handle parent, systems::ISystemStore* store, const platform::com::GUID& group,
                       platform::com::GUID* created = nullptr);

// Opens the backup file `path` (UTF-8), whose description `info` the caller read from it, as a
// temporary offline system at the top level of `store`: the wizard's offline page alone, caption
// "Open". S_OK and the new system's id in *created after Finish; S_FALSE when the user
// cancelled; E_FAIL when making the system failed (the error was shown and nothing is left);
// E_POINTER for a null argument. The backup file itself is only read.
platform::com::HRESULT RunBackupOpenWizard(platform::ui::Handle owner, systems::ISystemStore* store, const char* path,
                                           const vs_backupinfo_t& info, platform::com::GUID* created);

}  // namespace frvtop
