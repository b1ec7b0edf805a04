// The list view's own interface, which the list view implements and frvtools asks the current
// view for (leaving a folder that went away); the framework's folder interfaces name it too.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/shell/folder.h"
#include "platform/shell/view.h"

namespace Ferovan {

using platform::com::HRESULT;
using platform::shell::LPCITEMIDLIST;

// The list view's own interface after IShellView3 (the view every folder creates by class id).
struct IFrvShellView : platform::shell::IShellView3 {
  static constexpr platform::com::IID iid = platform::com::make_guid("A3071339-06BD-11D3-AD86-00E02935D8C8");
  // Binds the view to `folder` (IFrvShellFolder required for a window) and its absolute list.
  virtual HRESULT Initialize(platform::shell::IShellFolder* folder, LPCITEMIDLIST list) = 0;
  // E_UNEXPECTED once the list control exists; the view-type bits (3) of `add` are dropped.
  virtual HRESULT SetListViewStyle(uint32_t remove, uint32_t add) = 0;
  // E_UNEXPECTED once the list control exists; full-row selection (0x20) is never added.
  virtual HRESULT SetListViewExStyle(uint32_t remove, uint32_t add) = 0;
  // Starts editing the label of the row whose item equals `item`; E_FAIL when none does.
  virtual HRESULT EditItemLabel(LPCITEMIDLIST item) = 0;
  virtual HRESULT SetSortedInsert(platform::com::BOOL sorted) = 0;
  // The browser with a reference added, or null; always S_OK.
  virtual HRESULT GetShellBrowser(platform::shell::IShellBrowser** browser) = 0;
  virtual HRESULT DeleteAllItems() = 0;
};

}  // namespace Ferovan
