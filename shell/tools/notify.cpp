// Change-notification registrations of the list views and the item-list helpers of the folders.
#include "frvtools/notify.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "frvtools/report.h"
#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "platform/shell/malloc.h"
#include "platform/shell/notify.h"
#include "ui/window.h"

using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_OUTOFMEMORY;
using platform::com::FAILED;
using platform::com::HRESULT;
using platform::com::S_OK;
using platform::shell::item_cb;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

namespace {

const uint8_t* bytes(LPCITEMIDLIST p) { return reinterpret_cast<const uint8_t*>(p); }

// Same items in the same order; a null list is the empty list.
bool lists_equal(LPCITEMIDLIST a, LPCITEMIDLIST b) {
  const uint8_t* x = bytes(a);
  const uint8_t* y = bytes(b);
  for (;;) {
    uint16_t cx = item_cb(reinterpret_cast<LPCITEMIDLIST>(x));
    uint16_t cy = item_cb(reinterpret_cast<LPCITEMIDLIST>(y));
    if (cx != cy) return false;
    if (cx == 0) return true;
    if (std::memcmp(x, y, cx) != 0) return false;
    x += cx;
    y += cy;
  }
}

// `child` is `parent` plus exactly one item.
bool is_parent_of(LPCITEMIDLIST parent, LPCITEMIDLIST child) {
  const uint8_t* x = bytes(parent);
  const uint8_t* y = bytes(child);
  for (;;) {
    uint16_t cx = item_cb(reinterpret_cast<LPCITEMIDLIST>(x));
    uint16_t cy = item_cb(reinterpret_cast<LPCITEMIDLIST>(y));
    if (cx == 0) {
      // The parent ended: the child has exactly one item left.
      return cy != 0 && item_cb(reinterpret_cast<LPCITEMIDLIST>(y + cy)) == 0;
    }
    if (cx != cy || std::memcmp(x, y, cx) != 0) return false;
    x += cx;
    y += cy;
  }
}

// A copy of `bytes` lists' first `size` bytes plus a terminator from the shell allocator;
// null when memory fails. Failures are reported.
LPITEMIDLIST copy_prefix(LPCITEMIDLIST list, size_t size) {
  platform::com::ComPtr<platform::shell::IMalloc> malloc;
  HRESULT hr = platform::shell::SHGetMalloc(malloc.put());
  if (FAILED(hr)) {
    FrvReportEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_FUNCTION_FAILED, "SHGetMalloc", nullptr);
    return nullptr;
  }
  auto* copy = static_cast<uint8_t*>(malloc->Alloc(size + 2));
  if (!copy) {
    FrvReportOutOfMemoryEvent(size + 2);
    return nullptr;
  }
  if (size) std::memcpy(copy, list, size);
  copy[size] = copy[size + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(copy);
}

struct Registration {
  platform::ui::Handle window = 0;
  uint32_t sources = 0;
  int32_t events = 0;
  unsigned message = 0;
  struct Watched {
    LPITEMIDLIST list;  // own copy; null watches the empty list
    int32_t recursive;
  };
  std::vector<Watched> watched;
};

void free_watched(Registration& r) {
  for (auto& w : r.watched) platform::com::CoTaskMemFree(w.list);
  r.watched.clear();
}

struct Registry {
  std::recursive_mutex lock;
  std::map<uintptr_t, Registration> map;
  uintptr_t counter = 0;
};

Registry& registry() {
  static Registry r;
  return r;
}

bool is_item(const uint8_t* p, uint16_t cb, uint16_t want_cb, const char* tag, uint8_t version) {
  return cb == want_cb && std::memcmp(p + 2, tag, 3) == 0 && p[5] == version;
}

// The last (or first) item of `list` with the given size, tag and version.
LPCITEMIDLIST find_item(LPCITEMIDLIST list, uint16_t want_cb, const char* tag, uint8_t version, bool first) {
  LPCITEMIDLIST found = nullptr;
  for (const uint8_t* p = bytes(list); p; ) {
    uint16_t cb = item_cb(reinterpret_cast<LPCITEMIDLIST>(p));
    if (cb == 0) break;
    if (is_item(p, cb, want_cb, tag, version)) {
      found = reinterpret_cast<LPCITEMIDLIST>(p);
      if (first) break;
    }
    p += cb;
  }
  return found;
}

constexpr uint16_t kGroupCb = 24;
constexpr uint16_t kSystemCb = 542;

}  // namespace

void* FrvSHChangeNotifyRegister(platform::ui::Handle window, uint32_t sources, int32_t events, unsigned message,
                                uint32_t count, const FRVNOTIFYREGISTER* items) {
  Registration r;
  r.window = window;
  r.sources = sources;
  r.events = events;
  r.message = message;
  for (uint32_t i = 0; items && i < count; ++i) {
    LPCITEMIDLIST list = items[i].pidl;
    LPITEMIDLIST copy = list ? copy_prefix(list, platform::shell::idlist_size(list) ? platform::shell::idlist_size(list) - 2 : 0)
                             : nullptr;
    r.watched.push_back({copy, items[i].fRecursive});
  }
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> hold(reg.lock);
  uintptr_t handle = ++reg.counter;
  reg.map.emplace(handle, std::move(r));
  return reinterpret_cast<void*>(handle);
}

bool FrvSHChangeNotifyDeregister(void* handle) {
  Registration removed;
  {
    Registry& reg = registry();
    std::lock_guard<std::recursive_mutex> hold(reg.lock);
    auto it = reg.map.find(reinterpret_cast<uintptr_t>(handle));
    if (it == reg.map.end()) return false;
    removed = std::move(it->second);
    reg.map.erase(it);
  }
  free_watched(removed);
  return true;
}

void FrvSHChangeNotify(int32_t event, unsigned flags, const void* item1, const void* item2) {
  platform::shell::SHChangeNotify(event, flags, item1, item2);
  if ((flags & platform::shell::SHCNF_TYPE) != platform::shell::SHCNF_IDLIST) return;

  auto changed = static_cast<LPCITEMIDLIST>(item1);
  struct Delivery {
    platform::ui::Handle window;
    unsigned message;
  };
  std::vector<Delivery> deliveries;
  {
    Registry& reg = registry();
    std::lock_guard<std::recursive_mutex> hold(reg.lock);
    for (const auto& [handle, r] : reg.map) {
      if ((event & r.events) == 0 || !platform::ui::is_window(r.window)) continue;
      for (const auto& w : r.watched) {
        bool match = event == static_cast<int32_t>(platform::shell::SHCNE_UPDATEDIR) ? lists_equal(w.list, changed)
                                                                                      : is_parent_of(w.list, changed);
        if (match) deliveries.push_back({r.window, r.message});
      }
    }
  }
  // Sent after the lock is released: a window may notify or register in turn.
  FRVNOTIFYITEMS pair{changed, static_cast<LPCITEMIDLIST>(item2)};
  for (const auto& d : deliveries)
    platform::ui::send_message(d.window, d.message, reinterpret_cast<uintptr_t>(&pair), static_cast<intptr_t>(event));
}

HRESULT FrvSHBindToParent(LPCITEMIDLIST list, const platform::com::IID& riid, void** object, LPCITEMIDLIST* last) {
  if (object) *object = nullptr;
  if (last) *last = nullptr;
  if (!list || !object) return E_INVALIDARG;

  size_t count = platform::shell::item_count(list);
  platform::com::ComPtr<platform::shell::IShellFolder> folder;
  HRESULT hr = platform::shell::SHGetDesktopFolder(folder.put());
  if (FAILED(hr)) return hr;

  const uint8_t* p = bytes(list);
  for (size_t i = 0; i + 1 < count; ++i) {
    uint16_t cb = item_cb(reinterpret_cast<LPCITEMIDLIST>(p));
    platform::com::ComPtr<platform::shell::IMalloc> malloc;
    hr = platform::shell::SHGetMalloc(malloc.put());
    if (FAILED(hr)) {
      FrvReportEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_FUNCTION_FAILED, "SHGetMalloc", nullptr);
      return hr;
    }
    auto* one = static_cast<uint8_t*>(malloc->Alloc(size_t{cb} + 2));
    if (!one) {
      FrvReportOutOfMemoryEvent(size_t{cb} + 2);
      return E_OUTOFMEMORY;
    }
    std::memcpy(one, p, cb);
    one[cb] = one[cb + 1] = 0;
    platform::com::ComPtr<platform::shell::IShellFolder> next;
    hr = folder->BindToObject(reinterpret_cast<LPCITEMIDLIST>(one), nullptr, platform::shell::IShellFolder::iid,
                              next.put_void());
    malloc->Free(one);
    if (FAILED(hr)) return hr;
    if (!next) return E_FAIL;
    folder = std::move(next);
    p += cb;
  }
  hr = folder->QueryInterface(riid, object);
  if (FAILED(hr)) return hr;
  if (last && count > 0) *last = reinterpret_cast<LPCITEMIDLIST>(p);
  return S_OK;
}

platform::com::ComPtr<platform::shell::IDropTarget> FrvFolderDropTarget(LPCITEMIDLIST list,
                                                                        platform::shell::IShellFolder* folder,
                                                                        platform::ui::Handle owner) {
  namespace sh = platform::shell;
  platform::com::ComPtr<sh::IDropTarget> target;
  platform::com::ComPtr<sh::IShellFolder> parent;
  LPCITEMIDLIST last = nullptr;
  if (list && platform::com::SUCCEEDED(FrvSHBindToParent(list, sh::IShellFolder::iid, parent.put_void(), &last)) && parent && last &&
      platform::com::FAILED(parent->GetUIObjectOf(0, 1, &last, sh::IDropTarget::iid, nullptr, target.put_void())))
    target.reset();
  if (!target && folder && platform::com::FAILED(folder->CreateViewObject(owner, sh::IDropTarget::iid, target.put_void())))
    target.reset();
  return target;
}

LPCITEMIDLIST FrvGetSystemGroupPidl(LPCITEMIDLIST list) { return find_item(list, kGroupCb, "ZLT", 1, false); }

LPCITEMIDLIST FrvGetSystemPidl(LPCITEMIDLIST list) { return find_item(list, kSystemCb, "SYS", 2, false); }

HRESULT FrvGetFQSystemGroupPidl(LPCITEMIDLIST list, LPITEMIDLIST* out) {
  if (out) *out = nullptr;
  if (!list || !out) return E_FAIL;
  LPCITEMIDLIST group = find_item(list, kGroupCb, "ZLT", 1, true);
  if (!group) return E_FAIL;
  size_t size = static_cast<size_t>(bytes(group) - bytes(list)) + kGroupCb;
  LPITEMIDLIST copy = copy_prefix(list, size);
  if (!copy) return E_OUTOFMEMORY;
  *out = copy;
  return S_OK;
}

namespace frvtools::testing {
void reset_change_notify() {
  std::map<uintptr_t, Registration> old;
  {
    Registry& reg = registry();
    std::lock_guard<std::recursive_mutex> hold(reg.lock);
    old.swap(reg.map);
    reg.counter = 0;
  }
  for (auto& [handle, r] : old) free_watched(r);
}
}  // namespace frvtools::testing
