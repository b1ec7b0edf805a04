/*
 * Moves systems and system groups between groups by drag and drop. A data object keeps copies of
 * the dragged items and packs them, with their folder's list, into one global memory block on
 * request. The drop target decides on DragEnter whether it can take the data, and on Drop parses
 * the block, checks every item and sets new parents in the system store. BuildSystemGroupBlock and
 * ParseSystemGroupBlock are the two ends of the same layout and must change together.
 */
#include "ferovan/data_transfer.h"

#include <dlfcn.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ferovan/folder_interfaces.h"
#include "frvtools/report.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/global_memory.h"
#include "platform/shell/notify.h"
#include "platform/trace.h"
#include "systems/interfaces.h"

namespace Ferovan {
namespace {

namespace shell = platform::shell;
using platform::com::ComPtr;
using platform::com::DWORD;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_NOTIMPL;
using platform::com::E_OUTOFMEMORY;
using platform::com::E_POINTER;
using platform::com::REFIID;
using platform::com::S_FALSE;
using platform::com::S_OK;
using shell::DV_E_FORMATETC;
using shell::DV_E_TYMED;
using shell::FORMATETC;
using shell::STGMEDIUM;

platform::TraceChannel Trace() {
  static const platform::TraceChannel channel = platform::trace_register("frvtop");
  return channel;
}

// The system-group item layout (cb 24, "ZLT", version 1, kind at 6, id at 8).
constexpr uint16_t kGroupItemSize = 24;
// The size is compared first, so the signature and version bytes are read only from an item long
// enough to hold them.
bool IsGroupItem(LPCITEMIDLIST item) {
  const auto* b = reinterpret_cast<const uint8_t*>(item);
  return shell::item_cb(item) == kGroupItemSize && std::memcmp(b + 2, "ZLT", 3) == 0 && b[5] == 1;
}
// The 16 bytes from offset 8 end exactly at the item's 24. They are copied out because an item
// inside a block may lie at any address. Call this only after IsGroupItem has accepted the item.
GUID ItemId(LPCITEMIDLIST item) {
  GUID id{};
  std::memcpy(&id, reinterpret_cast<const uint8_t*>(item) + 8, sizeof id);
  return id;
}
// Bit 0 of the kind byte tells a group (set) from a single system (clear).
bool ItemIsGroup(LPCITEMIDLIST item) { return (reinterpret_cast<const uint8_t*>(item)[6] & 1) != 0; }

// Copies the bytes because `p` need not be aligned; the value is in the machine's own byte order,
// as WriteU32 leaves it.
uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void WriteU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// ---- the enumerator of offered formats

class CFormatEnum final : public platform::com::ComObject<CFormatEnum, shell::IEnumFORMATETC> {
 public:
  explicit CFormatEnum(std::vector<FORMATETC> formats, size_t position = 0)
      : formats_(std::move(formats)), position_(position) {}
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<shell::IEnumFORMATETC>(this)}, riid, ppv);
  }
  // Returns S_OK only when the full count was delivered: with one format left, a request for 2
  // gives 1 and S_FALSE. A count of 0 is a success here, unlike in CPidlEnum::Next.
  HRESULT Next(platform::com::ULONG count, FORMATETC* out, platform::com::ULONG* fetched) override {
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    platform::com::ULONG n = 0;
    while (n < count && position_ < formats_.size()) out[n++] = formats_[position_++];
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(platform::com::ULONG count) override {
    size_t left = formats_.size() - position_;
    position_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  // The clone gets its own copy of the formats and starts at the present position, after which the
  // two advance independently.
  HRESULT Clone(shell::IEnumFORMATETC** out) override {
    return CFormatEnum::create_instance(nullptr, shell::IEnumFORMATETC::iid, reinterpret_cast<void**>(out), formats_,
                                        position_);
  }

 private:
  std::vector<FORMATETC> formats_;
  size_t position_;
};

// ---- the data object

class CDataObject final : public platform::com::ComObject<CDataObject, shell::IDataObject> {
 public:
  CDataObject() : format_(SystemGroupDataFormat()) {
    FORMATETC f;
    f.cfFormat = format_;
    f.dwAspect = shell::DVASPECT_CONTENT;
    f.lindex = -1;
    f.tymed = shell::TYMED_HGLOBAL;
    formats_.push_back(f);
  }
  ~CDataObject() override { FreeItems(); }
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<shell::IDataObject>(this)}, riid, ppv);
  }

  void SetFolder(LPCITEMIDLIST folder) { folder_.Assign(folder); }
  // Replaces the held items with copies. When a copy fails, those already made stay in items_ and
  // are freed by the next call or the destructor.
  bool SetItems(uint32_t count, const LPCITEMIDLIST* items) {
    FreeItems();
    for (uint32_t i = 0; i < count; ++i) {
      LPITEMIDLIST copy = CopyIdList(items[i]);
      if (!copy) return false;
      items_.push_back(copy);
    }
    return true;
  }

  // Builds a new block on each call, so the receiver owns its memory and may keep it after this
  // object is gone.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    if (format->cfFormat != format_) return E_INVALIDARG;
    const std::vector<LPCITEMIDLIST> items(items_.begin(), items_.end());
    std::vector<uint8_t> block = BuildSystemGroupBlock(folder_.list(), items);
    shell::HGLOBAL handle =
        shell::GlobalAlloc(shell::GMEM_MOVEABLE | shell::GMEM_ZEROINIT | shell::GMEM_DDESHARE, block.size());
    if (!handle) return E_OUTOFMEMORY;
    void* bytes = shell::GlobalLock(handle);
    if (!bytes) {
      shell::GlobalFree(handle);
      return E_OUTOFMEMORY;
    }
    std::memcpy(bytes, block.data(), block.size());
    shell::GlobalUnlock(handle);
    medium->tymed = shell::TYMED_HGLOBAL;
    medium->hGlobal = handle;
    // With no release object set, ReleaseStgMedium frees the handle itself.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    if (!format) return E_INVALIDARG;
    if (!(format->dwAspect & shell::DVASPECT_CONTENT)) {
      platform::trace(Trace(), 3, "CDataObject::QueryGetData() returns DV_E_DVASPECT");
      return kDvEDvaspect;
    }
    // The first entry with the asked format decides: if its medium does not fit, the answer is
    // DV_E_TYMED and no later entry is tried.
    for (const FORMATETC& f : formats_) {
      if (f.cfFormat != format->cfFormat) continue;
      if (f.tymed & format->tymed) {
        platform::trace(Trace(), 3, "CDataObject::QueryGetData() returns S_OK");
        return S_OK;
      }
      platform::trace(Trace(), 1, "CDataObject::QueryGetData(): format 0x%x listed, but not for medium types 0x%x",
                      static_cast<unsigned>(format->cfFormat), static_cast<unsigned>(format->tymed));
      return DV_E_TYMED;
    }
    return DV_E_FORMATETC;
  }
  // The status says that the result equals the caller's own format, so apart from the null `ptd`
  // nothing is filled in.
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (!out) return E_INVALIDARG;
    out->ptd = nullptr;
    return kDataSSameFormatetc;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, platform::com::BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD direction, shell::IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (direction != shell::DATADIR_GET) return E_NOTIMPL;
    return CFormatEnum::create_instance(nullptr, shell::IEnumFORMATETC::iid, reinterpret_cast<void**>(out), formats_,
                                        size_t{0});
  }
  HRESULT DAdvise(FORMATETC*, DWORD, shell::IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(shell::IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  static constexpr HRESULT kDvEDvaspect = platform::com::make_hresult(0x8004006B);
  // A success code, since its top bit is clear; FAILED() does not catch it.
  static constexpr HRESULT kDataSSameFormatetc = 0x00040130;

  void FreeItems() {
    for (LPITEMIDLIST item : items_) ShellFree(item);
    items_.clear();
  }

  // Owned copies, released with ShellFree.
  std::vector<LPITEMIDLIST> items_;
  std::vector<FORMATETC> formats_;
  CPidl folder_;
  CLIPFORMAT format_;
};

// ---- the drop target

class CDropTarget final : public platform::com::ComObject<CDropTarget, shell::IDropTarget> {
 public:
  // attach takes over a reference without adding one, so it is added by hand first; a null folder
  // is accepted.
  CDropTarget(shell::IShellFolder* folder, LPCITEMIDLIST list) : format_(SystemGroupDataFormat()) {
    if (folder) folder->AddRef();
    folder_ = ComPtr<shell::IShellFolder>::attach(folder);
    target_list_.Assign(list);
  }
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<shell::IDropTarget>(this)}, riid, ppv);
  }

  // Asks the data object once and remembers the answer; DragOver and Drop rely on it, so they need
  // a DragEnter before them.
  HRESULT DragEnter(shell::IDataObject* data, DWORD keys, shell::POINTL, DWORD* effect) override {
    FORMATETC f;
    f.cfFormat = format_;
    can_drop_ = data && data->QueryGetData(&f) == S_OK;
    can_drop_at_enter_ = can_drop_;
    if (effect) *effect = Effect(keys);
    return S_OK;
  }
  HRESULT DragOver(DWORD keys, shell::POINTL, DWORD* effect) override {
    if (effect) *effect = Effect(keys);
    return S_OK;
  }
  // After this a Drop returns E_FAIL until another DragEnter finds usable data.
  HRESULT DragLeave() override {
    can_drop_ = false;
    return S_OK;
  }
  HRESULT Drop(shell::IDataObject* data, DWORD keys, shell::POINTL, DWORD* effect) override {
    // On entry `effect` holds the effects the source allows; it must be read before the chosen one
    // overwrites it. A null pointer counts as nothing allowed, so the drop fails.
    DWORD allowed = effect ? *effect : 0;
    DWORD chosen = Effect(keys);
    if (effect) *effect = chosen;
    // If the source allows move and copy, a chosen move passes; if it allows copy alone, it fails.
    // DROPEFFECT_NONE needs its own test because an empty set of bits would pass the mask.
    if (!can_drop_ || (allowed & chosen) != chosen || chosen == shell::DROPEFFECT_NONE) return E_FAIL;
    if (!can_drop_at_enter_ || !data) return S_OK;
    FORMATETC f;
    f.cfFormat = format_;
    STGMEDIUM medium;
    // Data that cannot be fetched is reported through the effect, not the return value.
    if (FAILED(data->GetData(&f, &medium))) {
      if (effect) *effect = shell::DROPEFFECT_NONE;
      return S_OK;
    }
    // Any other medium is passed as null, which Move rejects with E_INVALIDARG. The medium is
    // released only afterwards, because the parsed lists point into its memory.
    HRESULT hr = Move(medium.tymed == shell::TYMED_HGLOBAL ? medium.hGlobal : nullptr);
    shell::ReleaseStgMedium(&medium);
    return hr;
  }

 private:
  // Only moving is offered; holding Control turns the drop down.
  DWORD Effect(DWORD keys) const {
    return can_drop_ && !(keys & shell::MK_CONTROL) ? shell::DROPEFFECT_MOVE : shell::DROPEFFECT_NONE;
  }

  // Reparents the block's items under the target group. Returns S_FALSE when source and target are
  // the same group, and S_OK even if single items were passed over.
  HRESULT Move(shell::HGLOBAL handle) {
    const void* bytes = handle ? shell::GlobalLock(handle) : nullptr;
    if (!bytes) return E_INVALIDARG;
    // Unlocks on every way out, exceptions included. It is declared before `block`, so the memory
    // stays locked as long as the pointers into it are in use.
    struct Unlock {
      shell::HGLOBAL h;
      ~Unlock() { shell::GlobalUnlock(h); }
    } unlock{handle};

    std::optional<SystemGroupBlock> block = ParseSystemGroupBlock(bytes, shell::GlobalSize(handle));
    if (!block) {
      platform::trace(Trace(), 1, "CDropTarget::Drop(): the dropped block is damaged");
      return E_INVALIDARG;
    }
    // All items are checked before the first one moves, so a foreign item leaves the store
    // unchanged.
    for (LPCITEMIDLIST item : block->items)
      if (!IsGroupItem(item)) {
        platform::trace(Trace(), 1, "CDropTarget::Drop(): the dropped block holds a foreign item");
        return E_INVALIDARG;
      }

    GUID target = GroupOfList(target_list_.list());
    GUID source = GroupOfList(block->folder);
    if (target == source) return S_FALSE;  // dropped into the group it came from

    try {
      ComPtr<shell::IShellFolder> desktop;
      platform::com::check(shell::SHGetDesktopFolder(desktop.put()));
      ComPtr<shell::IShellFolder> source_folder;
      platform::com::check(desktop->BindToObject(block->folder, nullptr, shell::IShellFolder::iid,
                                                 reinterpret_cast<void**>(source_folder.put())));
      ComPtr<IFrvShellChangeNotify> source_notify, target_notify;
      // Notification is optional: a folder without this interface leaves the pointer null, and the
      // calls below are skipped.
      source_folder->QueryInterface(IFrvShellChangeNotify::iid, reinterpret_cast<void**>(source_notify.put()));
      if (folder_) folder_->QueryInterface(IFrvShellChangeNotify::iid, reinterpret_cast<void**>(target_notify.put()));

      ComPtr<systems::ISystemStore> store;
      HRESULT hr = platform::com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, platform::com::CLSCTX_ALL,
                                                   systems::ISystemStore::iid, reinterpret_cast<void**>(store.put()));
      if (FAILED(hr)) {
        FrvReportCIErrorEvent(systems::CLSID_SystemStore, systems::ISystemStore::iid, hr);
        return hr;
      }
      ComPtr<systems::ISystemGroup> target_group;
      platform::com::check(store->GetSystemGroup(&target, target_group.put()));
      for (LPCITEMIDLIST item : block->items) {
        GUID id = ItemId(item);
        // A group cannot become its own parent or go below one of its descendants; such items are
        // skipped and the others still move.
        if (id == target) continue;
        if (ItemIsGroup(item)) {
          if (platform::com::check(target_group->IsChild(&id)) == S_OK) continue;  // target inside the dragged group
          ComPtr<systems::ISystemGroup> group;
          platform::com::check(store->GetSystemGroup(&id, group.put()));
          platform::com::check(group->SetParent(&target));
        } else {
          ComPtr<systems::ISystem> system;
          platform::com::check(store->GetSystem(&id, system.put()));
          platform::com::check(system->SetParent(&target));
        }
        if (source_notify) source_notify->OnChange(static_cast<int32_t>(shell::SHCNE_RMDIR), item, nullptr);
        // Saved item by item, so if the second of three items fails, the first stays moved and the
        // third is not tried.
        platform::com::check(store->Save());
        if (target_notify) target_notify->OnChange(static_cast<int32_t>(shell::SHCNE_MKDIR), item, nullptr);
      }
      return S_OK;
    } catch (const platform::com::ComError& e) {
      // Turns a failed check into a return code, as no exception may cross a COM method.
      return e.error();
    }
  }

  CLIPFORMAT format_;
  bool can_drop_ = false;
  bool can_drop_at_enter_ = false;
  ComPtr<shell::IShellFolder> folder_;
  CPidl target_list_;
};

}  // namespace

// Registered once per process on first use; data object and drop target thus compare the same
// number.
CLIPFORMAT SystemGroupDataFormat() {
  static const CLIPFORMAT format = shell::RegisterClipboardFormat(kSystemGroupDataFormat);
  return format;
}

// The block holds a count, that many 32-bit offsets, then the lists, folder first. For an empty
// folder list and two group items the count is 3 and the header 16 bytes; the lists start at 16,
// 18 and 44, and the block ends at 70, each item list taking 24 bytes plus a 2-byte terminator.
std::vector<uint8_t> BuildSystemGroupBlock(LPCITEMIDLIST folder, const std::vector<LPCITEMIDLIST>& items) {
  const uint32_t n = static_cast<uint32_t>(items.size() + 1);
  const size_t header = 4 + 4 * static_cast<size_t>(n);
  std::vector<uint8_t> block(header);
  WriteU32(block.data(), n);
  auto append = [&](LPCITEMIDLIST list, size_t slot) {
    // The offset is the block's size before the list is added. block.data() is fetched anew each
    // time because a growing vector may move its bytes.
    WriteU32(block.data() + 4 + 4 * slot, static_cast<uint32_t>(block.size()));
    const size_t size = shell::idlist_size(list);  // with its terminator; 0 for the empty list
    const auto* bytes = reinterpret_cast<const uint8_t*>(list);
    if (size) {
      block.insert(block.end(), bytes, bytes + size);
    } else {
      // An empty list is written as a bare terminator, so its offset still leads to a valid list.
      block.push_back(0);
      block.push_back(0);
    }
  };
  append(folder, 0);
  for (size_t i = 0; i < items.size(); ++i) append(items[i], i + 1);
  return block;
}

// Copies nothing: the lists returned point into `bytes`, which must outlive them. Any
// inconsistency rejects the whole block. `size` may exceed what was written, since a global memory
// block can be larger than requested.
std::optional<SystemGroupBlock> ParseSystemGroupBlock(const void* bytes, size_t size) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  if (!b || size < 8) return std::nullopt;
  // The size test above keeps `size - 4` from wrapping, and dividing instead of multiplying `n`
  // keeps a huge count from overflowing.
  const uint32_t n = ReadU32(b);
  // At least the folder list; the header alone must fit inside the block.
  if (n < 1 || n > (size - 4) / 4) return std::nullopt;
  const size_t header = 4 + 4 * static_cast<size_t>(n);
  // The folder list must follow the header directly, as the builder writes it.
  if (ReadU32(b + 4) != header) return std::nullopt;
  SystemGroupBlock out;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t offset = ReadU32(b + 4 + 4 * static_cast<size_t>(i));
    if (offset < header || offset >= size) return std::nullopt;
    size_t list_size = 0;
    // The check gets only the bytes left after the offset, so a list without a terminator inside
    // the block is refused.
    if (!shell::pidl_check(b + offset, size - offset, &list_size)) return std::nullopt;
    auto list = reinterpret_cast<LPCITEMIDLIST>(b + offset);
    if (i == 0) {
      out.folder = list;
    } else {
      // Each dragged entry must be exactly one item, as Move reads its id from the first item.
      if (shell::item_count(list) != 1) return std::nullopt;
      out.items.push_back(list);
    }
  }
  return out;
}

// Walks to the last item, the folder itself, and returns its id. A null or empty list, or a last
// item of another kind, gives a zero GUID.
GUID GroupOfList(LPCITEMIDLIST list) {
  LPCITEMIDLIST last = nullptr;
  for (LPCITEMIDLIST p = list; p && shell::item_cb(p) != 0; p = shell::next_item(p)) last = p;
  return last && IsGroupItem(last) ? ItemId(last) : GUID{};
}

HRESULT CreateFormatEnumerator(std::vector<FORMATETC> formats, shell::IEnumFORMATETC** out) {
  if (!out) return E_POINTER;
  return CFormatEnum::create_instance(nullptr, shell::IEnumFORMATETC::iid, reinterpret_cast<void**>(out),
                                      std::move(formats));
}

HRESULT CreateDataObject(LPCITEMIDLIST folder, uint32_t count, const LPCITEMIDLIST* items, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<shell::IDataObject> object;
  HRESULT hr = CDataObject::create_instance(nullptr, shell::IDataObject::iid, reinterpret_cast<void**>(object.put()));
  if (FAILED(hr)) return hr;
  // The cast holds because create_instance has just made this very class; `object` keeps the only
  // reference, so an early return frees it.
  auto* self = static_cast<CDataObject*>(object.get());
  self->SetFolder(folder);
  if (!self->SetItems(count, items)) return E_OUTOFMEMORY;
  return object->QueryInterface(riid, out);
}

HRESULT CreateDropTarget(shell::IShellFolder* folder, HWND, LPCITEMIDLIST folder_list, REFIID riid, void** out) {
  return CDropTarget::create_instance(nullptr, riid, out, folder, folder_list);
}


}  // namespace Ferovan
