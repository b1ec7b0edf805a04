// Item containers: a folder's children, read once per system and enumeration flags from the
// service interface and kept until the folder invalidates them; the enumerator handed to the
// shell; and the per-system map that gives every system its own container.
#pragma once

#include <atomic>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ferovan/pidl.h"
#include "frvtools/system.h"
#include "platform/com/unknown.h"
#include "platform/shell/constants.h"
#include "platform/shell/folder.h"

namespace Ferovan {

using platform::com::DWORD;
using platform::com::ULONG;
using platform::shell::HWND;
using platform::shell::IEnumIDList;

// Copy policy of the enumerator: lists are copied with CPidl::CopyTo and freed with ShellFree.
struct CCopyLPITEMIDLIST {
  static void init(LPITEMIDLIST*) {}
  static HRESULT copy(LPITEMIDLIST* destination, const LPITEMIDLIST* source);
  static void destroy(LPITEMIDLIST* p);
};

// Init flags of the enumerator.
inline constexpr DWORD kEnumNoCopy = 0;          // refers to the caller's array
inline constexpr DWORD kEnumTakeOwnership = 2;   // owns the array and its lists
inline constexpr DWORD kEnumCopy = 3;            // copies array and lists at Init and owns them

// The item enumerator over an array of lists. Every list handed out is a new copy.
class CPidlEnum final : public platform::com::ComObject<CPidlEnum, IEnumIDList> {
 public:
  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<IEnumIDList>(this)}, riid, ppv);
  }

  // Enumerates [begin, end); `owner` is kept alive while the enumerator lives (it replaces
  // an earlier owner). With kEnumCopy the lists are copied now; when one copy fails the
  // enumerator is left empty and the copy's HRESULT returned.
  HRESULT Init(LPITEMIDLIST* begin, LPITEMIDLIST* end, platform::com::IUnknown* owner, DWORD flags);

  HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumIDList** out) override;

 protected:
  friend class platform::com::ComObject<CPidlEnum, IEnumIDList>;
  CPidlEnum() = default;
  ~CPidlEnum() override;

 private:
  void FreeOwnedArray();

  platform::com::IUnknown* owner_ = nullptr;
  LPITEMIDLIST* begin_ = nullptr;
  LPITEMIDLIST* end_ = nullptr;
  LPITEMIDLIST* current_ = nullptr;
  DWORD flags_ = 0;
};

// Base of a folder type's item cache. Derived containers read the children in GetPidls and
// usually keep a map from an item's key to the full item object beside the vector.
class CPidlContainer {
 public:
  // Thrown by a derived container's lookup when it holds no item for a list.
  class e_unknown_pidl : public std::exception {
   public:
    e_unknown_pidl() : message_("unknown pidl") {}
    explicit e_unknown_pidl(const std::exception& e) : message_(e.what()) {}
    const char* what() const noexcept override { return message_.c_str(); }

   private:
    std::string message_;
  };

  CPidlContainer() = default;
  CPidlContainer(const CPidlContainer&) = delete;
  CPidlContainer& operator=(const CPidlContainer&) = delete;
  virtual ~CPidlContainer();

  // Appends one new list (ShellAlloc) per child to `items`; called with the lock held. On a
  // failure the caller frees whatever was added.
  virtual HRESULT GetPidls(HWND window, DWORD flags, std::vector<LPITEMIDLIST>& items) = 0;

  // Frees every cached list and marks the cache unfilled (the flags stay).
  void Clear();
  // Frees the first cached list equal to `pidl`, moving the last one into its place.
  bool Remove(LPCITEMIDLIST pidl);
  // IShellFolder::EnumObjects of the folder `owner`: fills the cache when it is unfilled or
  // was read with other flags, then hands out an enumerator over copies of the cache.
  HRESULT CreateEnum(platform::com::IUnknown* owner, HWND window, DWORD flags, IEnumIDList** out);

  // Makes sure the cache holds the children `folder` lists with `flags`: S_OK at once when it was
  // filled with those flags (among others); otherwise enumerates the folder itself (its own
  // EnumObjects, so its set-up and error reports run as in a listing), drains the enumerator 30
  // items at a time freeing each, and answers S_OK, or the enumeration's failure. `folder` is
  // the folder whose EnumObjects fills this container.
  HRESULT EnsureItemsLoaded(platform::shell::IShellFolder* folder, HWND window,
                            DWORD flags = platform::shell::SHCONTF_FOLDERS);

  bool filled() const;
  DWORD content_flags() const;
  size_t size() const;

 protected:
  // Guards the cache and the derived container's map; recursive, as GetPidls may re-enter.
  mutable std::recursive_mutex lock_;
  std::vector<LPITEMIDLIST> items_;
  bool filled_ = false;
  DWORD content_flags_ = 0;
};

// Orders system ids by their 16 bytes.
struct GuidBytesLess {
  bool operator()(const platform::com::GUID& a, const platform::com::GUID& b) const {
    return std::memcmp(&a, &b, sizeof(platform::com::GUID)) < 0;
  }
};
static_assert(sizeof(platform::com::GUID) == 16);

// The container of type `Container` for the system `system`, made empty and unfilled on first
// use and kept while the library is loaded. One map per container type.
template <class Container>
Container& GetSystemContainer(const platform::com::GUID& system) {
  static std::mutex map_lock;
  static std::map<platform::com::GUID, Container, GuidBytesLess> map;
  // A folder asks for the same container once per row: the entry found last is kept (the map's
  // entries stay where they are, their keys unchanged, while the library is loaded).
  using Entry = typename std::map<platform::com::GUID, Container, GuidBytesLess>::value_type;
  static std::atomic<Entry*> last{nullptr};
  if (Entry* seen = last.load(std::memory_order_acquire);
      seen && std::memcmp(&seen->first, &system, sizeof system) == 0)
    return seen->second;
  std::lock_guard<std::mutex> hold(map_lock);
  Entry& found = *map.try_emplace(system).first;
  last.store(&found, std::memory_order_release);
  return found.second;
}

// The container of type `Container` for the current system; the all-zero id (a container of
// its own) when there is no current system or its id cannot be read.
template <class Container>
Container& GetCurrentSystemContainer() {
  platform::com::GUID id{};
  if (FAILED(FrvGetCurrentSystemId(id))) id = platform::com::GUID{};
  return GetSystemContainer<Container>(id);
}

}  // namespace Ferovan
