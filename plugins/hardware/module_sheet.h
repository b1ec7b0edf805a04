// The module property sheet over one or more modules of a frame: page "General" with the lock
// state (and, for a controller on interface versions 3 and 4, Voice over IP). One apply writes
// every selected module and stores the service's answers in the frame's cache.
#pragma once

#include <vector>

#include "ferovan/pidl.h"
#include "platform/shell/folder.h"
#include <telvoidl/telvo.h>

namespace platform::ui {
class PropertyPage;
}

namespace frvhardware {

// Builds the sheet over `items` (slot items of frame `raid`) and runs it modally over `parent`.
// `folder` is the frame folder (told of every changed module), `folder_list` its absolute list.
// S_OK; E_FAIL when a module is not cached; a service failure while reading is thrown.
platform::com::HRESULT ShowModuleSheet(platform::shell::IShellFolder* folder, platform::shell::HWND parent, vs_id_t raid,
                                       const std::vector<Ferovan::CPidl>& items,
                                       platform::shell::LPCITEMIDLIST folder_list);

// For the pages of the module sheet: the sheet that holds `page` asks before its next write
// whether the modules may be reset (on an online, logged-in system), or shows the restart notice
// after its next successful write. Nothing for a page of any other sheet.
void RequestResetConfirmation(platform::ui::PropertyPage& page);
void RequestRestartNotice(platform::ui::PropertyPage& page);

}  // namespace frvhardware
