// The menus of the system catalogue in the namespace: the root folder's background menu (new
// group, new system, collect systems, import and export of access data, the group's properties)
// and the menu of selected groups and systems (open, explore, remove, rename, properties and
// the maintenance commands of a system).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/com/unknown.h"
#include "platform/shell/folder.h"
#include "systems/interfaces.h"

namespace frvtop {

// Command ids of the root menus (installed with offset base 0x8000).
enum RootCommand : unsigned {
  kCmdExplore = 32769,
  kCmdOpen = 32770,
  kCmdProperties = 32783,
  kCmdNewGroup = 32790,
  kCmdNewSystem = 32791,
  kCmdRemove = 32792,
  kCmdRename = 32793,
  kCmdGroupProperties = 32794,
  kCmdImport = 32795,
  kCmdExport = 32796,
  kCmdCollect = 32798,
};

// The menu of `count` selected items (one-item lists relative to `folder`) of the root folder
// `folder` at the absolute list `folder_list`, showing group `group` of `store`. The menu keeps
// copies of the lists and references on the folder and the store.
platform::com::HRESULT CreateSystemGroupContextMenu(platform::shell::HWND owner, platform::shell::IShellFolder* folder,
                                                    platform::shell::LPCITEMIDLIST folder_list,
                                                    const platform::com::GUID& group, systems::ISystemStore* store,
                                                    uint32_t count, const platform::shell::LPCITEMIDLIST* items,
                                                    platform::com::REFIID riid, void** out);

// The background menu of the root folder; the same arguments. It holds no reference on the
// folder, which keeps the menu (a null store is created when a command needs it).
platform::com::HRESULT CreateRootBackgroundMenu(platform::shell::HWND owner, platform::shell::IShellFolder* folder,
                                                platform::shell::LPCITEMIDLIST folder_list,
                                                const platform::com::GUID& group, systems::ISystemStore* store,
                                                platform::com::REFIID riid, void** out);

// Label editing of an item (relative to the folder the list view under `window` shows); by
// default the list view under the window starts it. Returns the previous function.
using LabelEditFunction =
    std::function<platform::com::HRESULT(platform::shell::HWND window, platform::shell::LPCITEMIDLIST item)>;
LabelEditFunction SetLabelEditor(LabelEditFunction f);

}  // namespace frvtop
