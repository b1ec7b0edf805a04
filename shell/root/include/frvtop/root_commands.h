// The menus and application dialogs of the root folder: the context menu of selected system groups and systems, and the
// folder's own background menu. The root folder only creates them through these two functions;
// their commands live with the menus.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/shell/folder.h"
#include "systems/interfaces.h"

namespace frvtop {

using platform::com::GUID;
using platform::com::HRESULT;
using platform::com::REFIID;
using platform::shell::HWND;
using platform::shell::IShellFolder;
using platform::shell::LPCITEMIDLIST;

// The context menu of `count` items (relative to `folder`, at least one) answered as `riid`.
// `folder_list` is the folder's absolute list, `group` the group it shows (all zero for the
// top), `store` the catalogue the folder uses. The menu takes copies of the lists and holds
// references on the folder and the store. E_NOTIMPL while the module has no item menu.
HRESULT CreateItemMenu(HWND owner, IShellFolder* folder, LPCITEMIDLIST folder_list, const GUID& group,
                       systems::ISystemStore* store, uint32_t count, const LPCITEMIDLIST* items, REFIID riid,
                       void** out);

// The background menu of the folder (no item selected), answered as `riid`; the same arguments
// as above. The folder keeps this menu, so the menu must not hold a reference on the folder
// (it lives no longer than the folder). E_NOTIMPL while the module has no background menu.
HRESULT CreateFolderMenu(HWND owner, IShellFolder* folder, LPCITEMIDLIST folder_list, const GUID& group,
                         systems::ISystemStore* store, REFIID riid, void** out);

// The dialogs of the application commands, shown modally over `owner`: the options sheet and the
// export of the event log. E_NOTIMPL while the module has none.
HRESULT ShowOptionsSheet(HWND owner);
HRESULT ShowLogExportDialog(HWND owner);

}  // namespace frvtop
