// Opening a backup file (".qyb") as a temporary offline system: the new-system wizard in its
// open-a-backup form. The system folder calls it when Explorer opens a backup file whose
// description was read; the wizard makes the system in the catalogue.
#pragma once

#include <telvoidl/telvo.h>

#include "platform/com/unknown.h"
#include "platform/shell/folder.h"
#include "systems/interfaces.h"

namespace frvtop {

// Runs the wizard modally over `owner` for the backup file `path` (UTF-8) described by `info`,
// making the new system in `store` below the top-level group. S_OK with the new system's id in
// *created when the wizard ended with Finish; S_FALSE when it was cancelled; a failure otherwise.
// Until the wizard is built into the module, the default answers E_NOTIMPL.
platform::com::HRESULT RunBackupOpenWizard(platform::shell::HWND owner, systems::ISystemStore* store,
                                           const char* path, const vs_backupinfo_t& info,
                                           platform::com::GUID* created);

}  // namespace frvtop
