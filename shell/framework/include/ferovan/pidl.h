// Item-identifier lists of the framework: the shell-allocator wrappers all list memory goes
// through, and `CPidl`, which owns or borrows one list.
//
// An item is `cb` (u16, counting itself), a 3-letter tag, a version byte and the plug-in's
// payload; a folder knows its own items by `cb` together with tag and version. Lists handed to
// the shell are allocated here so that the shell can free them; lists received from the shell
// are only borrowed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/types.h"
#include "platform/shell/idlist.h"

namespace Ferovan {

using platform::com::FAILED;
using platform::com::HRESULT;
using platform::com::SUCCEEDED;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;
using platform::shell::SHITEMID;

// `size` bytes from the shell allocator into *block (null first). A failing allocator is
// reported as an event ("SHGetMalloc") and its HRESULT returned; a failed allocation is
// reported with its size and gives E_OUTOFMEMORY.
HRESULT ShellAlloc(size_t size, void** block);
// Frees a block of ShellAlloc; a failing allocator is reported and the block is not freed.
HRESULT ShellFree(void* block);
// A copy of a whole list that the caller owns; null for the empty list or when memory fails.
LPITEMIDLIST CopyIdList(LPCITEMIDLIST pidl);

class CPidl {
 public:
  CPidl() = default;
  // Borrows `pidl`: the object never frees it.
  explicit CPidl(LPCITEMIDLIST pidl) : list_(const_cast<LPITEMIDLIST>(pidl)) {}
  // An owned copy of the other's list (owned only when the copy succeeded).
  CPidl(const CPidl& other);
  // Assign of the other's list.
  CPidl& operator=(const CPidl& other);
  virtual ~CPidl();

  LPITEMIDLIST list() const { return list_; }
  bool owned() const { return owned_; }
  bool empty() const { return platform::shell::item_cb(list_) == 0; }
  // Hands the list to the caller (who frees it when it was owned) and leaves the object empty.
  LPITEMIDLIST Detach();

  // A one-item list: cb = length + 2, the payload, a zero terminator. The object holds the new
  // list WITHOUT owning it: the caller takes it out (Detach) and frees it. False, object
  // unchanged, when memory fails or the item would not fit its 16-bit cb.
  bool Create(const void* payload, uint16_t length);
  // A copy of the whole list for the caller; an empty list gives a bare terminator.
  HRESULT CopyTo(LPITEMIDLIST* out) const;
  // Same items in the same order (cb and bytes), and both lists end together.
  bool IsEqual(LPCITEMIDLIST other) const;
  // `other` is this list plus exactly one item.
  bool IsParentOf(LPCITEMIDLIST other) const;
  // Frees an owned list, then holds an owned copy of `pidl` (nothing when null or the copy fails).
  void Assign(LPCITEMIDLIST pidl);
  // Checks `size` bytes that arrived from outside, then assigns the list in them. False, object
  // unchanged, when the bytes are not a whole list or memory fails.
  bool AssignFromBytes(const void* bytes, size_t size);
  // Appends the items of `pidl`; Assign when this object is empty; nothing for an empty list.
  void Append(LPCITEMIDLIST pidl);
  // Appends one item (its cb bytes).
  void AppendItem(const SHITEMID* item);
  // All items but the last, as a new list; E_INVALIDARG for fewer than two items.
  HRESULT CopyParent(LPITEMIDLIST* out) const;

 private:
  void Release() noexcept;

  LPITEMIDLIST list_ = nullptr;
  bool owned_ = false;
};

}  // namespace Ferovan
