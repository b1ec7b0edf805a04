// The four tenant configuration folders: the store of a system's configurations (one read for
// all four), each folder's list of its tenant's keys, the row texts and orders, and the menus
// that run the assignment commands.
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "ferovan/search.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/environment.h"
#include "frvtools/error.h"
#include "frvtools/menu.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "frvtenantgear_res.h"
#include "platform/com/stream.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/strret.h"
#include "tenantgear.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvtenantgear {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_POINTER;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

const ui::ModuleResources& module_resources() { return frvtenantgear_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvtenantgear");
  return channel;
}

namespace {

constexpr char kTag[3] = {'F', 'a', 'e'};
constexpr unsigned kBatch = 5;
constexpr uint32_t kAttributes = shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET;


template <size_t N>
std::string Field(const char (&field)[N]) {
  return frvtools::record_text(field, N);
}


std::string TerminalText(const vs_firmequipinfo_t& info) {
  return info.eghw_typ != 0 ? FrvEnumText(FrvGetStringFromEgtyphw, info.eghw_typ) : FrvEnumText(FrvGetStringFromEgtyp, info.eg_typ);
}

bool IsTrunkGroup(const vs_firmequipinfo_t& info) { return info.bndl_typ != 0; }

}  // namespace

// ---- items

LPITEMIDLIST CreateItem(uint32_t key) { return Ferovan::MakeTaggedItem(kTag, key); }

std::optional<uint32_t> KeyOf(LPCITEMIDLIST item) {
  if (!Ferovan::IsTaggedItem(item, kTag, sizeof(uint32_t))) return std::nullopt;
  return Ferovan::TaggedItemKey<uint32_t>(item, kTag);
}

// ---- texts

unsigned TenantOf(const vs_firmequipinfo_t& info) { return info.firmainfo.fanr <= 4 ? info.firmainfo.fanr : 0; }

std::string CallNumberText(const vs_firmequipinfo_t& info) {
  const std::string number = Field(info.rnr.tlnrnr);
  if (number.empty()) return number;
  return IsTrunkGroup(info) ? "(" + number + ")" : number;
}

std::string TypeText(const vs_firmequipinfo_t& info, int group) {
  if (IsTrunkGroup(info)) {
    return FrvEnumText(FrvGetStringFromAntyp, info.bndl_typ) + " (" + ui::load_string(group) + " " +
           std::to_string(info.bndl_nr) + ")";
  }
  switch (static_cast<int>(info.rnp_typ)) {
    case VS_RNPVTEL:
      return FrvEnumText(FrvGetStringFromVTelArt, info.vtel_art) + " (" + TerminalText(info) + ")";
    case VS_RNPHAUPTRNR:
    case VS_RNPAPP:
      return FrvEnumText(FrvGetStringFromRnptype, info.rnp_typ);
    default:
      return TerminalText(info);
  }
}

std::string TypeSortText(const vs_firmequipinfo_t& info) {
  if (IsTrunkGroup(info)) return FrvEnumText(FrvGetStringFromAntyp, info.bndl_typ) + " " + std::to_string(info.bndl_nr);
  if (info.rnp_typ == VS_RNPVTEL) return FrvEnumText(FrvGetStringFromVTelArt, info.vtel_art) + TerminalText(info);
  return TypeText(info, IDS_GROUP_NUMBER);
}

std::string DescriptionText(const vs_firmequipinfo_t& info) {
  if (!IsTrunkGroup(info)) return Field(info.rnr_name.tlnname);
  if (info.bndl_typ == VS_ANTYP_AS) {
    const vs_intrnr_t& n = info.bndl_intrnr;
    return Field(n.lkz.lkz) + Field(n.natrnr.onkz.onkz) + Field(n.natrnr.rnr.rnr);
  }
  return Field(info.bndl_gegenanlage.standort);
}

// ---- the store

void EquipStore::Fill() {
  std::lock_guard hold(lock);
  for (auto& map : tenants) map.clear();
  filled = false;
  ++generation;
  ui::WaitCursor wait;
  frvtools::as_com_error([&] {
    frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
    auto server = session.as<telvo::ITelvo3>();
    Ferovan::SearchRange<vs_firmequipsearchinfo_t> search(
        [&](vs_cookie_t** out) { return server->firmequipsearch_begin(0, out); },
        [&](vs_cookie_t* cursor, vs_firmequipsearchinfo_t** out) {
          vs_firmequipsearch_next_arg_t arg{*cursor, kBatch};
          return server->firmequipsearch_next(&arg, out);
        },
        [&](vs_cookie_t* cursor) {
          vs_bool_t* done = nullptr;
          const HRESULT hr = server->firmequipsearch_end(*cursor, &done);
          com::CoTaskMemFree(done);
          return hr;
        });
    next_key = 1;
    for (auto batch : search) {
      for (const vs_firmequipinfo_t& record : batch) {
        const uint32_t key = next_key++;
        if (record.rnp_typ == 0 && record.eg_typ == 0 && record.bndl_typ == 0) continue;
        vs_firmequipinfo_t kept = record;
        if (kept.firmainfo.fanr > 4) kept.firmainfo.fanr = 0;
        tenants[kept.firmainfo.fanr][key] = kept;
      }
    }
    const HRESULT hr = search.finish();
    if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
    session.end();
  });
  filled = true;
}

std::optional<Entry> EquipStore::Find(unsigned tenant, uint32_t key) {
  std::lock_guard hold(lock);
  if (tenant > 4) return std::nullopt;
  auto it = tenants[tenant].find(key);
  if (it == tenants[tenant].end()) return std::nullopt;
  return Entry{key, it->second};
}

void EquipStore::Move(const Entry& old, const vs_firmequipinfo_t& moved) {
  std::lock_guard hold(lock);
  const unsigned from = TenantOf(old.info), to = TenantOf(moved);
  tenants[from].erase(old.key);
  tenants[to][old.key] = moved;
}

EquipStore& CurrentStore() { return Ferovan::GetCurrentSystemContainer<EquipStore>(); }

namespace {

// The item list of tenant N's folder on one system; its entries live in the system's store.
template <unsigned N>
class CFaEquipPidlContainer : public CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    platform::trace(trace_channel(), 4, "CFaEquipPidlContainer::GetPidls()");
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    EquipStore& store = CurrentStore();
    std::lock_guard hold(store.lock);
    if (!store.filled) {
      try {
        store.Fill();
      } catch (const com::ComError& e) {
        return frvtools::report_failure(trace_channel(), window, e);
      }
    }
    generation = store.generation;
    for (const auto& [key, info] : store.tenants[N]) {
      LPITEMIDLIST item = CreateItem(key);
      if (!item) return com::E_OUTOFMEMORY;
      items.push_back(item);
    }
    return S_OK;
  }

  // Adds `key` to a list that has been made.
  void Add(uint32_t key) {
    std::lock_guard hold(lock_);
    if (!filled_) return;
    if (LPITEMIDLIST item = CreateItem(key)) items_.push_back(item);
  }
  void Drop(uint32_t key) {
    LPITEMIDLIST item = CreateItem(key);
    if (!item) return;
    Remove(item);
    Ferovan::ShellFree(item);
  }

  uint32_t generation = 0;  // of the store the list was made from
};

template <unsigned N>
CFaEquipPidlContainer<N>& ListOf() {
  return Ferovan::GetCurrentSystemContainer<CFaEquipPidlContainer<N>>();
}

template <class F>
void ForList(unsigned tenant, F&& f) {
  switch (tenant) {
    case 1: f(ListOf<1>()); break;
    case 2: f(ListOf<2>()); break;
    case 3: f(ListOf<3>()); break;
    case 4: f(ListOf<4>()); break;
    default: break;
  }
}

class CFaEquipItem : public CPidl {
 public:
  using CPidl::CPidl;
  uint32_t Key() const {
    auto key = KeyOf(list());
    if (!key) throw CPidlContainer::e_unknown_pidl();
    return *key;
  }
};

const FolderColumn kColumns[] = {{IDS_COLUMN_NUMBER, 0, 100}, {IDS_COLUMN_TYPE, 0, 200}, {IDS_COLUMN_DESCRIPTION, 0, 200}};
constexpr int kIcons[] = {IDI_EQUIPMENT};

// The folder's own menu (no items) and the menu of selected items: Change Assignment and Add.
class CFaEquipContextMenu final : public Ferovan::CItemMenu<CFaEquipContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvtenantgear::module_resources(); }

  explicit CFaEquipContextMenu(unsigned tenant) : tenant_(tenant) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_EQUIPMENT, first,
                                       Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    const unsigned change = first + (ID_CHANGE - Ferovan::kMenuCommandBase);
    const unsigned add = first + (ID_ADD - Ferovan::kMenuCommandBase);
    if (Items().empty()) {
      menu.enable(change, false);
      menu.set_default(add);
    } else {
      menu.set_default(change);
    }
    return hr;
  }
  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t* reserved, char* name, uint32_t size) override {
    if (type == shell::GCS_VERBA) return Items().empty() ? E_FAIL : E_INVALIDARG;
    return CItemMenu::GetCommandString(offset, type, reserved, name, size);
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command == ID_CHANGE && !Items().empty()) {
      platform::trace(trace_channel(), 4, "  ID_CHANGE");
      std::vector<uint32_t> keys;
      for (const CPidl& item : Items())
        if (auto key = KeyOf(item.list())) keys.push_back(*key);
      return ChangeAssignment(invoking, tenant_, keys, Folder());
    }
    if (command == ID_ADD) {
      platform::trace(trace_channel(), 4, "  ID_ADD");
      return AddToTenant(invoking, tenant_, Folder());
    }
    return E_INVALIDARG;
  }

 private:
  unsigned tenant_;
};

inline constexpr char kTenantGearTrace[] = "frvtenantgear";
// The folders keep their view state below Firma\FaEquip.
struct TenantGearTraits : Ferovan::OwnMenuRowTraits<&module_resources, kTenantGearTrace> {
  static constexpr const char* kViewGroup = "Firma";
};

template <unsigned N>
class CFaEquipFolder final
    : public Ferovan::RowFolder<CFaEquipFolder<N>, CFaEquipItem, CFaEquipPidlContainer<N>, TenantGearTraits> {
  using Base = Ferovan::RowFolder<CFaEquipFolder<N>, CFaEquipItem, CFaEquipPidlContainer<N>, TenantGearTraits>;

 public:
  static constexpr Ferovan::RowHooks kHooks{"create_item_menu create_background_menu with_items clear_items icons kNoItemIcon kNoChild kViewKey kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = N == 1   ? CLSID_Fa1EquipFolder
                                       : N == 2 ? CLSID_Fa2EquipFolder
                                       : N == 3 ? CLSID_Fa3EquipFolder
                                                : CLSID_Fa4EquipFolder;
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 1};
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 0x20};
  static constexpr bool kNoItemIcon = true;
  static constexpr const char* kViewKey = "FaEquip";
  static const char* class_name() { return "CFaEquipFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }

  std::string column_text(const CFaEquipItem& item, int column) {
    const Entry entry = Lookup(item, "GetListViewItem");
    if (column < 0 || static_cast<size_t>(column) >= std::size(kColumns)) return {};
    switch (kColumns[column].title) {
      case IDS_COLUMN_NUMBER:
        return CallNumberText(entry.info);
      case IDS_COLUMN_TYPE:
        return TypeText(entry.info, IDS_GROUP_NUMBER);
      default:
        return DescriptionText(entry.info);
    }
  }

  // Texts compared by their bytes; the call number without its parentheses.
  int compare(shell::LPARAM lparam, const CFaEquipItem& a, const CFaEquipItem& b) {
    const size_t column = static_cast<size_t>(lparam & 0xFFFF);
    if (column >= std::size(kColumns)) throw com::ComError(E_INVALIDARG);
    if (!KeyOf(a.list()) || !KeyOf(b.list())) throw com::ComError(E_FAIL);
    const Entry x = Lookup(a, "CompareIDs"), y = Lookup(b, "CompareIDs");
    auto text = [&](const vs_firmequipinfo_t& info) {
      switch (kColumns[column].title) {
        case IDS_COLUMN_NUMBER:
          return frvtools::record_text(info.rnr.tlnrnr, sizeof info.rnr.tlnrnr);
        case IDS_COLUMN_TYPE:
          return TypeSortText(info);
        default:
          return DescriptionText(info);
      }
    };
    return text(x.info).compare(text(y.info));
  }

  int image_index(const CFaEquipItem&) { return 0; }
  com::ULONG attributes(LPCITEMIDLIST, com::ULONG requested) { return requested & kAttributes; }
  // The cache key in decimal.
  std::string name_of(LPCITEMIDLIST pidl) { return std::to_string(Lookup(CFaEquipItem(pidl), "GetDisplayNameOf").key); }
  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    return MakeMenu(count, items, riid, ppv);
  }
  HRESULT create_background_menu(com::REFIID riid, void** ppv) { return MakeMenu(0, nullptr, riid, ppv); }

  // The store's list; a list made from an earlier fill of the store is made again.
  template <class Body>
  HRESULT with_items(Body&& body) {
    auto& list = this->GetContainer();
    if (list.filled() && list.generation != CurrentStore().generation) list.Clear();
    return body(list);
  }

  static constexpr HRESULT kNoChild = com::E_UNEXPECTED;

  // A refresh reads the store again at the next enumeration.
  HRESULT clear_items() {
    std::lock_guard hold(CurrentStore().lock);
    CurrentStore().filled = false;
    this->GetContainer().Clear();
    return S_OK;
  }

  // Sub-items are asked for and drawn as they are.
  HRESULT OnCustomDraw(Ferovan::NMLVCUSTOMDRAW* draw, LPCITEMIDLIST, intptr_t* result) override {
    return Ferovan::CommonOnCustomDraw(draw, result);
  }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST) override {
    const uint32_t e = static_cast<uint32_t>(event);
    if (e == shell::SHCNE_UPDATEDIR) return this->AnnounceFolderChange();
    if (e == shell::SHCNE_CREATE || e == shell::SHCNE_DELETE || e == shell::SHCNE_UPDATEITEM)
      return this->AnnounceItemChange(event, item1);
    return E_INVALIDARG;
  }

 private:
  // The entry of an item of this folder's tenant; traced and thrown as unknown otherwise.
  Entry Lookup(const CFaEquipItem& item, const char* operation) {
    auto key = KeyOf(item.list());
    std::optional<Entry> entry = key ? CurrentStore().Find(N, *key) : std::nullopt;
    if (!entry) {
      platform::trace(trace_channel(), 1, "%s: unknown pidl", operation);
      throw CPidlContainer::e_unknown_pidl();
    }
    return *entry;
  }

  HRESULT MakeMenu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    com::ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CFaEquipContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void(), N);
    if (com::FAILED(hr)) return hr;
    auto* impl = static_cast<CFaEquipContextMenu*>(menu.get());
    impl->SetFolder(this->AsShellFolder(), this->AbsoluteList().list());
    impl->SetItems(count, items);
    return menu->QueryInterface(riid, ppv);
  }
};

template <unsigned N>
HRESULT CreateFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CFaEquipFolder<N>::create_instance(nullptr, riid, ppv);
}

}  // namespace

void MoveListedItem(unsigned from, unsigned to, uint32_t key) {
  ForList(from, [&](auto& list) { list.Drop(key); });
  ForList(to, [&](auto& list) { list.Add(key); });
}

const com::CLSID* FolderClassOf(unsigned tenant) {
  static constexpr com::CLSID kClasses[] = {CLSID_Fa1EquipFolder, CLSID_Fa2EquipFolder, CLSID_Fa3EquipFolder,
                                            CLSID_Fa4EquipFolder};
  return tenant >= 1 && tenant <= 4 ? &kClasses[tenant - 1] : nullptr;
}

HRESULT CreateFa1EquipFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) { return CreateFolder<1>(outer, riid, ppv); }
HRESULT CreateFa2EquipFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) { return CreateFolder<2>(outer, riid, ppv); }
HRESULT CreateFa3EquipFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) { return CreateFolder<3>(outer, riid, ppv); }
HRESULT CreateFa4EquipFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) { return CreateFolder<4>(outer, riid, ppv); }

namespace testing {

void reset_stores() {
  EquipStore& store = CurrentStore();
  {
    std::lock_guard hold(store.lock);
    for (auto& map : store.tenants) map.clear();
    store.filled = false;
    store.next_key = 1;
  }
  ListOf<1>().Clear();
  ListOf<2>().Clear();
  ListOf<3>().Clear();
  ListOf<4>().Clear();
}

}  // namespace testing

}  // namespace frvtenantgear
