// The backup wizard of the software and backup module: exports the current system's data into
// a backup. The module itself is built elsewhere; the root module only creates the class and
// shows it.
#pragma once

#include "ferovan/folder_interfaces.h"
#include "platform/com/unknown.h"

inline constexpr platform::com::CLSID CLSID_FrvBackupWizard =
    platform::com::make_guid("A30713A3-06BD-11D3-AD86-00E02935D8C8");

// DoModal (inherited, the first method): shows the wizard for the current system modally over
// `parent`; S_OK when finished, S_FALSE when cancelled, E_FAIL when it could not run.
struct IFrvBackupWizard : Ferovan::IFrvDialog {
  static constexpr platform::com::IID iid = platform::com::make_guid("A30713A2-06BD-11D3-AD86-00E02935D8C8");
};
