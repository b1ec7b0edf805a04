// What the IP-hardware and connection folders share: rows keyed by a service id and kept with
// their records per system, their cells read from fixed-width fields, the records their rows look up one id at a time kept per system, and
// the folder methods both answer alike. Both folders are made in process by the network root.
#pragma once

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ferovan/container.h"
#include "ferovan/row_folder.h"
#include "frvtools/service_calls.h"
#include "frvtools/system.h"
#include "lan.h"

namespace frvlan {

// A fixed-width text field, up to its first NUL.
inline std::string field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

inline constexpr char kLanTrace[] = "frvlan";
using LanTraits = Ferovan::OwnMenuRowTraits<&module_resources, kLanTrace>;

// The rows of one system: the items in listing order and the records by id, the id being the
// record's `Key` field. Clearing frees the items only; a fill overwrites the records it lists.
template <class Item, class Record, vs_id_t Record::*Key>
class IdRecordContainer : public Ferovan::CPidlContainer {
 public:
  // A copy of the item's record; throws e_unknown_pidl when the container holds none.
  Record GetInfo(const Item& item) const {
    const uint32_t key = frvtools::id_value(item.Id());
    std::lock_guard hold(lock_);
    auto it = records_.find(key);
    if (it == records_.end()) throw e_unknown_pidl();
    return it->second;
  }
  // The record of `id`, or an all-zero record when the container holds none.
  Record GetInfoById(const vs_id_t& id) const {
    std::lock_guard hold(lock_);
    auto it = records_.find(frvtools::id_value(id));
    return it == records_.end() ? Record{} : it->second;
  }
  // A new item for `record`, appended and its record stored; null when memory fails.
  platform::shell::LPCITEMIDLIST AddInfo(const Record& record) {
    std::lock_guard hold(lock_);
    platform::shell::LPITEMIDLIST item = Item::Create(record.*Key);
    if (!item) return nullptr;
    items_.push_back(item);
    records_[frvtools::id_value(record.*Key)] = record;
    return item;
  }
  void SetInfo(const Record& record) {
    std::lock_guard hold(lock_);
    records_[frvtools::id_value(record.*Key)] = record;
  }
  void Reset() {
    std::lock_guard hold(lock_);
    Clear();
    records_.clear();
  }

 protected:
  // A fill's item for `record` into `items`, its record stored; throws E_OUTOFMEMORY.
  void add(std::vector<platform::shell::LPITEMIDLIST>& items, const Record& record) {
    platform::shell::LPITEMIDLIST item = Item::Create(record.*Key);
    if (!item) throw platform::com::ComError(platform::com::E_OUTOFMEMORY);
    items.push_back(item);
    std::lock_guard hold(lock_);
    records_[frvtools::id_value(record.*Key)] = record;
  }

 private:
  std::map<uint32_t, Record> records_;
};

// Records of one system that rows look up one id at a time, kept until the folder is refreshed:
// `forget` marks them stale and the next lookup empties them.
template <class Record>
struct LookupCache {
  std::map<uint32_t, Record> records;
  bool stale = false;

  // The record kept for `key`, or null; a stale cache is emptied first.
  const Record* find(uint32_t key) {
    if (stale) {
      records.clear();
      stale = false;
    }
    auto it = records.find(key);
    return it == records.end() ? nullptr : &it->second;
  }
  void forget() { stale = true; }
};

// The cache of the current system (all-zero system id when none is current).
template <class Record>
LookupCache<Record>& CurrentLookups() {
  static std::mutex lock;
  static std::map<platform::com::GUID, LookupCache<Record>, Ferovan::GuidBytesLess> map;
  platform::com::GUID id{};
  if (platform::com::FAILED(FrvGetCurrentSystemId(id))) id = platform::com::GUID{};
  std::lock_guard hold(lock);
  return map[id];
}

// A list folder of the network root whose rows are `Item`s of `Container`: no class of its own,
// plain names, one image, no sub-folders to bind to and no folder menus. `Derived` gives its
// `columns()` (which may follow the system's version) and `kObjectIcons` (closed, open).
template <class Derived, class Item, class Container>
class IdRowFolder : public Ferovan::RowFolder<Derived, Item, Container, LanTraits> {
  using Base = Ferovan::RowFolder<Derived, Item, Container, LanTraits>;

 public:
  static constexpr CLSID kClsid = CLSID{};
  static constexpr bool kCompareAnyColumn = true;  // a foreign column after an unknown item
  static constexpr bool kPlainNames = true;

  static constexpr HRESULT kNoClassId = platform::com::E_NOTIMPL;

  int image_index(const Item&) { return 1; }
  bool is_item(platform::shell::LPCITEMIDLIST item) { return Item::IsIdPidl(item); }

  platform::com::ULONG attributes(platform::shell::LPCITEMIDLIST, platform::com::ULONG requested) {
    namespace shell = platform::shell;
    return requested &
           (shell::SFGAO_HASSUBFOLDER | shell::SFGAO_CANDELETE | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET);
  }

  // An object's icon, from the module's resources; E_NOTIMPL for any other object.
  HRESULT other_object(platform::shell::HWND, platform::com::ULONG count, platform::shell::LPCITEMIDLIST* items,
                       platform::com::REFIID riid, void** ppv) {
    if (riid != platform::shell::IExtractIconA::iid) return platform::com::E_NOTIMPL;
    if (count != 1 || !items) return platform::com::E_INVALIDARG;
    platform::ui::ModuleScope module(module_resources());
    return Ferovan::CreateExtractIcon(CLSID{}, Derived::kObjectIcons[0], Derived::kObjectIcons[1], riid, ppv);
  }

  HRESULT InstallFolderMenus(platform::shell::HMENU, uint32_t, uint32_t, uint32_t*) override {
    return platform::com::S_OK;
  }

  // The column set follows the system's version; a failing version query is answered.
  HRESULT GetListViewColumn(int column, Ferovan::LVCOLUMNA* out) override {
    {
      auto scope = this->Enter();
      if (const HRESULT hr = this->Guarded([] { return Derived::columns(), platform::com::S_OK; });
          platform::com::FAILED(hr))
        return hr;
    }
    return Base::GetListViewColumn(column, out);
  }

  HRESULT OnChange(int32_t event, platform::shell::LPCITEMIDLIST item1, platform::shell::LPCITEMIDLIST item2) override {
    return this->AnnounceChange(event, item1, item2);
  }
};

}  // namespace frvlan
