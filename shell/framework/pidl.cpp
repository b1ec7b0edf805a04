#include "ferovan/pidl.h"

#include <cstring>

#include "platform/com/unknown.h"
#include "platform/shell/malloc.h"
#include "events.h"

namespace Ferovan {

namespace {

using platform::com::E_INVALIDARG;
using platform::com::E_OUTOFMEMORY;
using platform::com::E_POINTER;
using platform::com::S_OK;
using platform::shell::item_cb;

const uint8_t* bytes_of(LPCITEMIDLIST p) { return reinterpret_cast<const uint8_t*>(p); }

// Sum of the items' cb without the terminator (0 for the empty list).
size_t items_size(LPCITEMIDLIST p) {
  size_t n = platform::shell::idlist_size(p);
  return n == 0 ? 0 : n - 2;
}

// A new list of `items` bytes of items taken from `source`, then a terminator.
HRESULT copy_items(LPCITEMIDLIST source, size_t items, LPITEMIDLIST* out) {
  void* block = nullptr;
  HRESULT hr = ShellAlloc(items + 2, &block);
  if (FAILED(hr)) return hr;
  auto* b = static_cast<uint8_t*>(block);
  if (items) std::memcpy(b, bytes_of(source), items);
  b[items] = b[items + 1] = 0;
  *out = static_cast<LPITEMIDLIST>(block);
  return S_OK;
}

}  // namespace

HRESULT ShellAlloc(size_t size, void** block) {
  if (!block) return E_POINTER;
  *block = nullptr;
  platform::shell::IMalloc* malloc = nullptr;
  HRESULT hr = platform::shell::SHGetMalloc(&malloc);
  if (FAILED(hr)) {
    detail::ReportFunctionFailed("SHGetMalloc");
    return hr;
  }
  *block = malloc->Alloc(size);
  malloc->Release();
  if (!*block) {
    detail::ReportOutOfMemory(size);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ShellFree(void* block) {
  platform::shell::IMalloc* malloc = nullptr;
  HRESULT hr = platform::shell::SHGetMalloc(&malloc);
  if (FAILED(hr)) {
    detail::ReportFunctionFailed("SHGetMalloc");
    return hr;
  }
  malloc->Free(block);
  malloc->Release();
  return S_OK;
}

LPITEMIDLIST CopyIdList(LPCITEMIDLIST pidl) {
  size_t items = items_size(pidl);
  if (items == 0) return nullptr;
  LPITEMIDLIST copy = nullptr;
  return SUCCEEDED(copy_items(pidl, items, &copy)) ? copy : nullptr;
}

CPidl::CPidl(const CPidl& other) {
  if (other.empty()) return;
  owned_ = SUCCEEDED(other.CopyTo(&list_));
  if (!owned_) list_ = nullptr;
}

CPidl& CPidl::operator=(const CPidl& other) {
  if (this != &other) {
    if (other.list_ == list_) return *this;
    Assign(other.list_);
  }
  return *this;
}

CPidl::~CPidl() { Release(); }

void CPidl::Release() noexcept {
  try {
    if (owned_ && list_) ShellFree(list_);
  } catch (...) {
  }
  list_ = nullptr;
  owned_ = false;
}

LPITEMIDLIST CPidl::Detach() {
  owned_ = false;
  LPITEMIDLIST p = list_;
  list_ = nullptr;
  return p;
}

bool CPidl::Create(const void* payload, uint16_t length) {
  // The item's cb counts itself: a payload above 65533 bytes cannot be described.
  if (length > 0xFFFF - 2 || (length && !payload)) return false;
  void* block = nullptr;
  if (FAILED(ShellAlloc(size_t{length} + 4, &block))) return false;
  auto* b = static_cast<uint8_t*>(block);
  platform::shell::set_item_cb(b, static_cast<uint16_t>(length + 2));
  if (length) std::memcpy(b + 2, payload, length);
  b[length + 2] = b[length + 3] = 0;
  list_ = static_cast<LPITEMIDLIST>(block);
  owned_ = false;  // the caller takes the new list out of the object
  return true;
}

HRESULT CPidl::CopyTo(LPITEMIDLIST* out) const {
  if (!out) return E_POINTER;
  *out = nullptr;
  // An empty list copies to a bare terminator, so the receiver always gets a list it can walk.
  return copy_items(list_, items_size(list_), out);
}

bool CPidl::IsEqual(LPCITEMIDLIST other) const {
  const uint8_t* a = bytes_of(list_);
  const uint8_t* b = bytes_of(other);
  for (;;) {
    uint16_t ca = item_cb(reinterpret_cast<LPCITEMIDLIST>(a));
    uint16_t cbb = item_cb(reinterpret_cast<LPCITEMIDLIST>(b));
    if (ca == 0 || cbb == 0) return ca == cbb;
    if (ca != cbb || std::memcmp(a + 2, b + 2, ca - 2u) != 0) return false;
    a += ca;
    b += cbb;
  }
}

bool CPidl::IsParentOf(LPCITEMIDLIST other) const {
  const uint8_t* a = bytes_of(list_);
  const uint8_t* b = bytes_of(other);
  for (;;) {
    uint16_t ca = item_cb(reinterpret_cast<LPCITEMIDLIST>(a));
    uint16_t cbb = item_cb(reinterpret_cast<LPCITEMIDLIST>(b));
    if (ca == 0) {
      // This list ended: the other must hold exactly one item more.
      if (cbb == 0) return false;
      return item_cb(reinterpret_cast<LPCITEMIDLIST>(b + cbb)) == 0;
    }
    if (ca != cbb || std::memcmp(a + 2, b + 2, ca - 2u) != 0) return false;
    a += ca;
    b += cbb;
  }
}

void CPidl::Assign(LPCITEMIDLIST pidl) {
  if (owned_ && pidl == list_) return;  // already holds its own copy of exactly this list
  if (owned_) Release();
  if (!pidl) return;
  LPITEMIDLIST copy = nullptr;
  if (FAILED(copy_items(pidl, items_size(pidl), &copy))) return;
  list_ = copy;
  owned_ = true;
}

bool CPidl::AssignFromBytes(const void* bytes, size_t size) {
  size_t list_size = 0;
  if (!platform::shell::pidl_check(bytes, size, &list_size)) return false;
  LPITEMIDLIST copy = nullptr;
  if (FAILED(copy_items(static_cast<LPCITEMIDLIST>(bytes), list_size - 2, &copy))) return false;
  Release();
  list_ = copy;
  owned_ = true;
  return true;
}

void CPidl::Append(LPCITEMIDLIST pidl) {
  size_t add = items_size(pidl);
  if (add == 0) return;
  if (empty()) {
    Assign(pidl);
    return;
  }
  size_t mine = items_size(list_);
  void* block = nullptr;
  if (FAILED(ShellAlloc(mine + add + 2, &block))) return;
  auto* b = static_cast<uint8_t*>(block);
  std::memcpy(b, bytes_of(list_), mine);
  std::memcpy(b + mine, bytes_of(pidl), add + 2);  // with the argument's terminator
  Release();
  list_ = static_cast<LPITEMIDLIST>(block);
  owned_ = true;
}

void CPidl::AppendItem(const SHITEMID* item) {
  uint16_t cb = item_cb(reinterpret_cast<LPCITEMIDLIST>(item));
  if (cb == 0) return;
  LPITEMIDLIST one = nullptr;
  if (FAILED(copy_items(reinterpret_cast<LPCITEMIDLIST>(item), cb, &one))) return;
  Append(one);
  ShellFree(one);
}

HRESULT CPidl::CopyParent(LPITEMIDLIST* out) const {
  if (!out) return E_POINTER;
  *out = nullptr;
  size_t count = platform::shell::item_count(list_);
  if (count < 2) return E_INVALIDARG;
  size_t parent = 0;
  const uint8_t* p = bytes_of(list_);
  for (size_t i = 0; i + 1 < count; ++i) {
    uint16_t cb = item_cb(reinterpret_cast<LPCITEMIDLIST>(p));
    parent += cb;
    p += cb;
  }
  return copy_items(list_, parent, out);
}

}  // namespace Ferovan
