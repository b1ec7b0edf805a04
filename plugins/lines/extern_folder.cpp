// The external folder: below a system, the four built-in folders of the external side (each
// behind its permission; Q.SIG-IP from interface version 5 on), then the folder classes
// registered under ExternFolders by that list's rule. It binds the built-in ones in this module
// and the registered ones by class id, and its trunk-group and external-line rows open the
// access overview sheet (accesses and B-channels per line type).
#include <strings.h>

#include <cstring>
#include <map>
#include <memory>

#include "ferovan/display_name.h"
#include "ferovan/folder_base.h"
#include "ferovan/folder_icons.h"
#include "ferovan/gathering.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "frvlines_res.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/permissions.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "lines.h"
#include "platform/shell/constants.h"
#include "platform/shell/strret.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvlines {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_POINTER;
using com::REFIID;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;

const platform::ui::ModuleResources& module_resources() { return frvlines_resources(); }

namespace {

struct BuiltIn {
  uint32_t index;
  int description;
  com::GUID permission;
  int icon, open_icon, image;
};
const BuiltIn kBuiltIns[] = {
    {IDS_TRUNK_GROUP, IDS_TRUNK_GROUP_DESCRIPTION, com::make_guid("A307145B-06BD-11D3-AD86-00E02935D8C8"), IDI_GROUPS,
     IDI_GROUPS_OPEN, 0},
    {IDS_EXTERNAL_LINES, IDS_EXTERNAL_LINES_DESCRIPTION, com::make_guid("A307145C-06BD-11D3-AD86-00E02935D8C8"),
     IDI_LINES, IDI_LINES_OPEN, 1},
    {IDS_FEATURES, IDS_FEATURES_DESCRIPTION, com::make_guid("A307145E-06BD-11D3-AD86-00E02935D8C8"), IDI_FEATURES,
     IDI_FEATURES_OPEN, 2},
    {IDS_QSIGIP, IDS_QSIGIP_DESCRIPTION, com::make_guid("A307145D-06BD-11D3-AD86-00E02935D8C8"), IDI_QSIGIP,
     IDI_QSIGIP_OPEN, 3},
};
const BuiltIn* built_in(uint32_t index) {
  for (const BuiltIn& b : kBuiltIns)
    if (b.index == index) return &b;
  return nullptr;
}

// The registered children this folder knows, with their images; any other shows image 8.
struct KnownChild {
  com::GUID clsid;
  int image;
};
const KnownChild kKnown[] = {{com::make_guid("A30713CC-06BD-11D3-AD86-00E02935D8C8"), 4},
                             {com::make_guid("A307139C-06BD-11D3-AD86-00E02935D8C8"), 5},
                             {com::make_guid("A30713B0-06BD-11D3-AD86-00E02935D8C8"), 6},
                             {com::make_guid("A307140D-06BD-11D3-AD86-00E02935D8C8"), 7}};
constexpr int kUnknownImage = 8;

const int kIcons[] = {IDI_GROUPS, IDI_LINES, IDI_FEATURES, IDI_QSIGIP, IDI_TUNNELS, IDI_BARRING, IDI_CHEAP_ROUTE,
                      IDI_ROUTES};
const Ferovan::FolderColumn kColumns[] = {{IDS_COL_NAME, 0, 150}, {IDS_COL_DESCRIPTION, 0, 300}};

std::string cut(const std::string& text) { return text.size() > 255 ? text.substr(0, 255) : text; }

bool is_extern_item(LPCITEMIDLIST pidl) {
  if (!pidl || shell::item_cb(pidl) <= 3) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pidl);
  return shell::item_cb(pidl) >= sizeof(ExternItemBytes) && std::memcmp(bytes + 2, "EXT", 3) == 0 && bytes[5] == 1;
}
// An item's fields, read from its bytes.
struct ExternItem {
  uint32_t index = 0;
  com::CLSID clsid{};
};
ExternItem read_item(LPCITEMIDLIST pidl) {
  if (!is_extern_item(pidl)) throw CPidlContainer::e_unknown_pidl();
  ExternItemBytes b{};
  std::memcpy(&b, pidl, sizeof b);
  ExternItem item;
  std::memcpy(&item.index, b.index, sizeof item.index);
  std::memcpy(&item.clsid, b.clsid, sizeof item.clsid);
  return item;
}
bool registered(const ExternItem& item) { return item.clsid != com::CLSID{}; }

LPITEMIDLIST make_item(uint32_t index, const com::CLSID& clsid) {
  ExternItemBytes b{};
  std::memcpy(b.tag, "EXT", 3);
  b.version = 1;
  std::memcpy(b.index, &index, sizeof index);
  std::memcpy(b.clsid, &clsid, sizeof clsid);
  CPidl list;
  if (!list.Create(reinterpret_cast<const uint8_t*>(&b) + 2, sizeof b - 2)) return nullptr;
  return list.Detach();
}

class CExternPidl : public CPidl {
 public:
  using CPidl::CPidl;
};

// The children of one system: built-in ones by index, registered ones by class id.
class CExternPidlContainer : public CPidlContainer {
 public:
  struct Entry {
    int image = 0;
    std::string name, description;
    uint32_t attributes = 0;
  };

  HRESULT GetPidls(HWND, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (flags & shell::SHCONTF_FOLDERS) {
      for (const BuiltIn& b : kBuiltIns) {
        if (FrvIsAuthorized(b.permission) != S_OK) continue;
        if (b.index == IDS_QSIGIP) {
          if (frvtools::telvo_version_or(0) < 5) continue;
        }
        built_in_[b.index] = Entry{b.image, cut(ui::load_string(static_cast<int>(b.index))),
                                   cut(ui::load_string(b.description)), 0};
        LPITEMIDLIST item = make_item(b.index, com::CLSID{});
        if (!item) return com::E_OUTOFMEMORY;
        items.push_back(item);
      }
    }
    std::vector<Ferovan::GatheredFolder> found;
    HRESULT hr = Ferovan::GatherExternFolders(found);
    if (com::FAILED(hr)) return hr;
    for (const Ferovan::GatheredFolder& f : found) {
      int image = kUnknownImage;
      for (const KnownChild& k : kKnown)
        if (k.clsid == f.clsid) image = k.image;
      registered_[f.clsid] = Entry{image, cut(f.name), cut(f.description), f.attributes};
      LPITEMIDLIST item = make_item(0, f.clsid);
      if (!item) return com::E_OUTOFMEMORY;
      items.push_back(item);
    }
    return S_OK;
  }

  // The entry of an item; throws e_unknown_pidl when there is none.
  Entry Find(LPCITEMIDLIST pidl) const {
    const ExternItem b = read_item(pidl);
    std::lock_guard hold(lock_);
    if (registered(b)) {
      auto it = registered_.find(b.clsid);
      if (it != registered_.end()) return it->second;
    } else if (auto it = built_in_.find(b.index); it != built_in_.end()) {
      return it->second;
    }
    throw e_unknown_pidl();
  }

 private:
  std::map<uint32_t, Entry> built_in_;
  std::map<com::CLSID, Entry, Ferovan::GuidBytesLess> registered_;
};

class CExternFolder;

// The menus of the children: Explorer and Open, and for trunk groups and external lines the
// access overview sheet.
class CExternContextMenu final : public Ferovan::CItemMenu<CExternContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {{"explore", ID_EXPLORE}, {"open", ID_OPEN}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvlines::module_resources(); }
  explicit CExternContextMenu(bool with_sheet) : with_sheet_(with_sheet) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    auto call = EnterCall();
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()},
                                       with_sheet_ ? IDM_EXTERN : IDM_EXTERN_TREE, first, Ferovan::kMenuCommandBase);
    if (com::SUCCEEDED(hr))
      menu.set_default(first + ((flags & shell::CMF_EXPLORE) ? ID_EXPLORE : ID_OPEN) - Ferovan::kMenuCommandBase);
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command == ID_EXPLORE || command == ID_OPEN) {
      OpenItems(invoking, command == ID_EXPLORE);
      return S_OK;
    }
    if (command == ID_PROPERTIES && with_sheet_) {
      ShowAccessSheet(invoking);
      return S_OK;
    }
    return E_INVALIDARG;
  }

 private:
  bool with_sheet_;
};

class CExternFolder final
    : public Ferovan::FolderBase<CExternFolder, CExternPidl, CExternPidlContainer, Ferovan::IFrvShellFolder> {
  using Base = Ferovan::FolderBase<CExternFolder, CExternPidl, CExternPidlContainer, Ferovan::IFrvShellFolder>;

 public:
  static constexpr Ferovan::FolderHooks kHooks{"module_resources image_index icons"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureExtern;
  static const char* class_name() { return "CExternFolder"; }
  static const ui::ModuleResources& module_resources() { return frvlines::module_resources(); }
  static std::span<const Ferovan::FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }

  std::string column_text(const CExternPidl& item, int column) {
    const auto e = GetContainer().Find(item.list());
    return column == 0 ? e.name : e.description;
  }
  int image_index(const CExternPidl& item) { return GetContainer().Find(item.list()).image; }
  int compare(platform::shell::LPARAM, const CExternPidl&, const CExternPidl&) { return 0; }

  HRESULT EnsureItemsLoaded() { return GetContainer().EnsureItemsLoaded(static_cast<shell::IShellFolder*>(this), 0); }

  // What makes the child of `item` (MakeJunctionChild's `make`): its registered class, or the
  // built-in folder of its index.
  auto ChildOf(const ExternItem& item) {
    return [this, item](REFIID iid, void** ppv) -> HRESULT {
      if (registered(item)) return Ferovan::RegisteredChild(item.clsid)(iid, ppv);
      HRESULT hr = EnsureItemsLoaded();
      if (com::FAILED(hr)) return hr;
      switch (item.index) {
        case IDS_TRUNK_GROUP:
          return CreateBndlListFolder(iid, ppv);
        case IDS_EXTERNAL_LINES:
          return CreateXltgFolder(iid, ppv);
        case IDS_FEATURES:
          return CreateLmextFolder(iid, ppv);
        case IDS_QSIGIP:
          return CreateQsigipFolder(iid, ppv);
        default:
          return E_FAIL;
      }
    };
  }
  // Names (column 0) or descriptions (column 1) without regard to case, answered as -1, 0 or 1;
  // equal names of deeper lists are compared by the built-in child. By hand: FolderBase orders by
  // `compare` alone and knows no deeper lists.
  HRESULT CompareIDs(platform::shell::LPARAM lparam, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    if (!is_extern_item(a) || !is_extern_item(b) || (lparam & 0xFFFF) > 1) return E_INVALIDARG;
    auto scope = Enter();
    HRESULT hr = EnsureItemsLoaded();
    if (com::FAILED(hr)) return hr;
    return Guarded([&]() -> HRESULT {
      const auto x = GetContainer().Find(a), y = GetContainer().Find(b);
      const int column = static_cast<int>(lparam & 0xFFFF);
      int c = column == 1 ? ::strcasecmp(x.description.c_str(), y.description.c_str())
                          : ::strcasecmp(x.name.c_str(), y.name.c_str());
      if (c != 0 || column == 1) return shell::make_compare_result(c < 0 ? -1 : c > 0 ? 1 : 0);
      LPCITEMIDLIST rest_a = shell::next_item(a), rest_b = shell::next_item(b);
      const bool deeper_a = rest_a && shell::item_cb(rest_a), deeper_b = rest_b && shell::item_cb(rest_b);
      if (!deeper_a || !deeper_b) return shell::make_compare_result(deeper_a == deeper_b ? 0 : deeper_a ? 1 : -1);
      const ExternItem item = read_item(a);
      if (registered(item)) return E_FAIL;
      ComPtr<shell::IShellFolder> child;
      hr = Ferovan::MakeJunctionChild(AbsoluteList().list(), a, shell::IShellFolder::iid, child.put_void(), ChildOf(item));
      if (com::FAILED(hr)) return hr;
      return child->CompareIDs(lparam, rest_a, rest_b);
    });
  }

  // By hand as a junction's: a registered child is any class's object and a built-in one a folder
  // of this module (the kit's bind_child hands shell folders only).
  HRESULT BindToObject(LPCITEMIDLIST pidl, com::IUnknown* bind, REFIID riid, void** ppv) override {
    if (ppv) *ppv = nullptr;
    auto scope = Enter();
    return Guarded([&]() -> HRESULT {
      return Ferovan::BindJunctionChild(AbsoluteList().list(), pidl, bind, riid, ppv, ChildOf(read_item(pidl)));
    });
  }

  // By hand: FolderBase answers none; a registered child has the attributes its class registered,
  // a built-in one the folder bits of its kind.
  HRESULT GetAttributesOf(Ferovan::ULONG count, LPCITEMIDLIST* items, Ferovan::ULONG* in_out) override {
    if (!in_out || (count && !items)) return E_POINTER;
    auto scope = Enter();
    HRESULT hr = EnsureItemsLoaded();
    if (com::FAILED(hr)) return hr;
    return Guarded([&]() -> HRESULT {
      if (count == 0) return S_OK;
      if (registered(read_item(items[0]))) {
        for (Ferovan::ULONG i = 0; i < count; ++i) *in_out &= GetContainer().Find(items[i]).attributes;
        return S_OK;
      }
      const Ferovan::ULONG asked = *in_out;
      *in_out = 0;
      for (Ferovan::ULONG i = 0; i < count; ++i) {
        const uint32_t index = read_item(items[i]).index;
        if ((asked & shell::SFGAO_FOLDER) && built_in(index)) *in_out |= shell::SFGAO_FOLDER;
        if ((asked & shell::SFGAO_HASSUBFOLDER) && index == IDS_TRUNK_GROUP) *in_out |= shell::SFGAO_HASSUBFOLDER;
      }
      return S_OK;
    });
  }

  // By hand: FolderBase makes no objects; the junction's menu opens either kind of child (and the
  // access sheet for two built-in ones), and a registered child shows its class's icon.
  HRESULT GetUIObjectOf(HWND, Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, Ferovan::ULONG*,
                        void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    auto scope = Enter();
    HRESULT hr = EnsureItemsLoaded();
    if (com::FAILED(hr)) return hr;
    return Guarded([&]() -> HRESULT {
      if (riid == shell::IContextMenu::iid) {
        if (count == 0 || !items) return E_INVALIDARG;
        const ExternItem first = read_item(items[0]);
        if (!registered(first) && !built_in(first.index)) return E_FAIL;
        const bool with_sheet =
            !registered(first) && (first.index == IDS_TRUNK_GROUP || first.index == IDS_EXTERNAL_LINES);
        ComPtr<shell::IContextMenu> menu;
        hr = CExternContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void(), with_sheet);
        if (com::FAILED(hr)) return hr;
        auto* own = static_cast<CExternContextMenu*>(menu.get());
        own->SetFolder(static_cast<shell::IShellFolder*>(this), AbsoluteList().list());
        own->SetItems(count, items);
        return menu->QueryInterface(riid, ppv);
      }
      if (riid == shell::IExtractIconA::iid) {
        if (count != 1 || !items) return E_INVALIDARG;
        const ExternItem item = read_item(items[0]);
        if (registered(item)) return Ferovan::CreateExtractIcon(item.clsid, IDI_EXTERNAL, IDI_EXTERNAL_OPEN, riid, ppv);
        const BuiltIn* b = built_in(item.index);
        if (!b) return E_FAIL;
        return Ferovan::CreateExtractIcon(com::GUID{}, b->icon, b->open_icon, riid, ppv);
      }
      return com::E_NOTIMPL;
    });
  }

  // By hand: FolderBase answers none; a child's name is its row's, the rows read first.
  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, Ferovan::DWORD flags, shell::STRRET* out) override {
    if (!out) return E_POINTER;
    auto scope = Enter();
    HRESULT hr = EnsureItemsLoaded();
    if (com::FAILED(hr)) return hr;
    return Guarded([&] {
      const std::string name = GetContainer().Find(pidl).name;
      return Ferovan::WideStrRet(Ferovan::ItemDisplayText(AbsoluteList().list(), flags, name), out);
    });
  }

  // By hand: the rows are read before FolderBase's answer, which a view may ask before listing.
  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t data) override {
    auto scope = Enter();
    HRESULT hr = EnsureItemsLoaded();
    if (com::FAILED(hr)) return hr;
    return Base::GetListViewItem(item, out, data);
  }

  // By hand: FolderBase answers E_NOTIMPL; the junction adds no menus to the frame and succeeds.
  HRESULT InstallFolderMenus(Ferovan::HMENU, uint32_t, uint32_t, uint32_t*) override { return S_OK; }

 private:
};

// ---- the access overview sheet

class CExternPageAllg : public ui::PropertyPage {
 public:
  explicit CExternPageAllg(std::vector<vs_xltgtypinfo_t> records)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_ACCESSES), records_(std::move(records)) {}

 protected:
  bool on_init_dialog() override {
    const bool done = PropertyPage::on_init_dialog();
    ui::ListControl& list = *ctl(IDC_ACCESS_LIST).list;
    list.style.view = ui::ListViewType::Report;
    list.style.full_row_select = false;
    for (int title : {IDS_COL_ACCESS_TYPE, IDS_COL_ACCESSES, IDS_COL_BCHANNELS}) {
      const std::string text = ui::load_string(title);
      list.insert_column(list.column_count(),
                         ui::ListColumn{text, title == IDS_COL_ACCESS_TYPE ? ui::LVCFMT_CENTER : ui::LVCFMT_LEFT,
                                        list.string_width(text) * 3 / 2});
    }
    for (const vs_xltgtypinfo_t& r : records_) {
      char type[200] = {};
      FrvGetStringFromXltgtyp(type, sizeof type, r.xltgtyp);
      ui::ListRow row;
      row.texts = {type, std::to_string(r.anzan), std::to_string(r.anzbk)};
      list.insert_item(list.count(), std::move(row));
    }
    return done;
  }

 private:
  std::vector<vs_xltgtypinfo_t> records_;
};

}  // namespace

void ShowAccessSheet(HWND owner) {
  ui::ModuleScope scope(module_resources());
  std::vector<vs_xltgtypinfo_t> records;
  try {
    for (vs_xltgtyp_t type : {VS_XLTGTYP_ASH, VS_XLTGTYP_S0AS, VS_XLTGTYP_S0FV, VS_XLTGTYP_S2MAS, VS_XLTGTYP_S2MFV}) {
      frvtools::TelvoSession session;
      vs_xltgtypinfo_t* info = nullptr;
      frvtools::check_call(session.telvo()->xltgtypinfo_get(type, &info));
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(info);
      if (info) records.push_back(*info);
      session.end();
    }
  } catch (const com::ComError& e) {
    // The sheet is not shown half filled.
    FrvReportError(0, e);
    return;
  }
  ui::PropertySheet sheet(ui::load_string(IDS_PROPERTIES));
  sheet.add_page(ui::make_page_handle(std::make_unique<CExternPageAllg>(std::move(records)), {}));
  sheet.do_modal(owner);
}

HRESULT CreateExternFolder(com::IUnknown* outer, REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CExternFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvlines
