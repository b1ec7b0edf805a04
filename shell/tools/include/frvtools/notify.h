// In-process change notification and the item-list operations the namespace folders share.
//
// A list view registers its window and the folder lists it shows; FrvSHChangeNotify tells the
// shell and then sends the registered message, synchronously, to every window watching the
// changed item's direct parent (for SHCNE_UPDATEDIR: watching the item itself).
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/shell/data_object.h"
#include "platform/shell/folder.h"
#include "platform/shell/idlist.h"
#include "ui/types.h"

// The message list views register for.
inline constexpr unsigned WM_FRV_SHCHANGENOTIFY = 0x4D5;

// One watched list: the absolute list and a recursive flag (kept, not used in matching).
struct FRVNOTIFYREGISTER {
  platform::shell::LPCITEMIDLIST pidl = nullptr;
  int32_t fRecursive = 0;
};
static_assert(sizeof(FRVNOTIFYREGISTER) == 16);

// What WPARAM points to during a delivery; valid only while the message is handled.
struct FRVNOTIFYITEMS {
  platform::shell::LPCITEMIDLIST item1;
  platform::shell::LPCITEMIDLIST item2;
};

// Registers `window` for the events in `events`, watching `count` lists (each copied; a null or
// uncopyable list is watched as the empty list). Returns the handle: 1, 2, 3 ... per process.
void* FrvSHChangeNotifyRegister(platform::ui::Handle window, uint32_t sources, int32_t events, unsigned message,
                                uint32_t count, const FRVNOTIFYREGISTER* items);
// True after removing the registration; false for an unknown handle.
bool FrvSHChangeNotifyDeregister(void* handle);
// The shell's SHChangeNotify with the same arguments, then the deliveries to registered windows
// (only for item-list notifications, SHCNF_IDLIST in the low byte of `flags`).
void FrvSHChangeNotify(int32_t event, unsigned flags, const void* item1, const void* item2);

// The interface `riid` of the folder holding the last item of the absolute `list`; *last (when
// given) points at that item inside `list`. The empty list binds to the desktop itself.
platform::com::HRESULT FrvSHBindToParent(platform::shell::LPCITEMIDLIST list, const platform::com::IID& riid,
                                         void** object, platform::shell::LPCITEMIDLIST* last);

// The drop target of the folder `list` (absolute), `folder` its object (may be null): the one the
// parent's GetUIObjectOf gives for the folder's item, else the folder's own (its CreateViewObject
// with `owner`); null when neither gives one.
platform::com::ComPtr<platform::shell::IDropTarget> FrvFolderDropTarget(platform::shell::LPCITEMIDLIST list,
                                                                        platform::shell::IShellFolder* folder,
                                                                        platform::ui::Handle owner);

// The last system-group item ("ZLT" v1, 24 bytes) or system item ("SYS" v2, 542 bytes) inside
// `list`, or null.
platform::shell::LPCITEMIDLIST FrvGetSystemGroupPidl(platform::shell::LPCITEMIDLIST list);
platform::shell::LPCITEMIDLIST FrvGetSystemPidl(platform::shell::LPCITEMIDLIST list);
// S_OK and a new list (shell allocator, the caller frees it) of the items of `list` up to and
// including the first system-group item; E_FAIL for a null list or one without such an item.
platform::com::HRESULT FrvGetFQSystemGroupPidl(platform::shell::LPCITEMIDLIST list, platform::shell::LPITEMIDLIST* out);

// Makes the current list view leave `folder` (an absolute list) that no longer exists: the view
// empties its list and browses to the parent in the same window; then the shell hears that the
// folder was removed and its parent changed. E_INVALIDARG for a list of fewer than two items.
// The window is not used.
platform::com::HRESULT FrvCollapseFolder(platform::shell::LPCITEMIDLIST folder, platform::ui::Handle window);

namespace frvtools::testing {
// Removes every registration and restarts the handles at 1.
void reset_change_notify();
}  // namespace frvtools::testing
