// Item-identifier lists: the byte layout the namespace names its items with.
//
// An item is a little-endian u16 `cb` (the item's whole size, `cb` included) followed by
// cb - 2 bytes of the owner's data; a list is items back to back, ended by a 2-byte zero `cb`.
// A null list pointer is the empty list. Lists live in task memory (the shell allocator).
//
// The walkers below trust their list: they are for lists this process built. A list that
// arrives as bytes (a drop block, a stored record, a window's item word) goes through
// pidl_check first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::shell {

// Opaque item and list types; the bytes are read through the helpers below, never through
// members, so no alignment or layout of our own leaks into the format.
struct SHITEMID {
  uint8_t cb_bytes[2];
  uint8_t abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using PITEMID_CHILD = ITEMIDLIST*;
using PCUITEMID_CHILD = const ITEMIDLIST*;
using PCUITEMID_CHILD_ARRAY = const ITEMIDLIST* const*;

// The `cb` of the first item of `pidl` (0 for null or at the terminator).
inline uint16_t item_cb(LPCITEMIDLIST pidl) {
  if (!pidl) return 0;
  const auto* b = reinterpret_cast<const uint8_t*>(pidl);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// Writes `cb` into the item at `where`.
inline void set_item_cb(void* where, uint16_t cb) {
  auto* b = static_cast<uint8_t*>(where);
  b[0] = static_cast<uint8_t>(cb & 0xFF);
  b[1] = static_cast<uint8_t>(cb >> 8);
}

// The item after the first one; null when there is none (end of list or empty list).
inline LPITEMIDLIST next_item(LPCITEMIDLIST pidl) {
  uint16_t cb = item_cb(pidl);
  if (cb == 0) return nullptr;
  auto* next = reinterpret_cast<const uint8_t*>(pidl) + cb;
  if (item_cb(reinterpret_cast<LPCITEMIDLIST>(next)) == 0) return nullptr;
  return reinterpret_cast<LPITEMIDLIST>(const_cast<uint8_t*>(next));
}

// Number of items.
inline size_t item_count(LPCITEMIDLIST pidl) {
  size_t n = 0;
  for (auto* p = reinterpret_cast<const uint8_t*>(pidl); p && item_cb(reinterpret_cast<LPCITEMIDLIST>(p)) != 0;
       p += item_cb(reinterpret_cast<LPCITEMIDLIST>(p)))
    ++n;
  return n;
}

// Size of a list in bytes with its terminator; 0 for the empty list (null or a bare
// terminator), which is copied as nothing.
inline size_t idlist_size(LPCITEMIDLIST pidl) {
  size_t size = 0;
  for (auto* p = reinterpret_cast<const uint8_t*>(pidl); p && item_cb(reinterpret_cast<LPCITEMIDLIST>(p)) != 0;
       p += item_cb(reinterpret_cast<LPCITEMIDLIST>(p)))
    size += item_cb(reinterpret_cast<LPCITEMIDLIST>(p));
  return size == 0 ? 0 : size + 2;
}

// Accepts `size` bytes as a list only when every item has `cb` >= 2 and lies inside the
// buffer, and the 2-byte terminator does too. On success *list_size (may be null) gets the
// list's size with its terminator (2 for a bare terminator); bytes after it are not looked at.
bool pidl_check(const void* bytes, size_t size, size_t* list_size = nullptr);

}  // namespace platform::shell
