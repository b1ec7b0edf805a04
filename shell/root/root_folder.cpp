// The root folder: listing, comparing, naming and binding the system groups and systems of the
// catalogue, and the objects it hands out for them.
#include "frvtop/root_folder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "ferovan/data_transfer.h"
#include "ferovan/junction.h"
#include "frvlistpane/module.h"
#include "frvtools/notify.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtop/root_commands.h"
#include "frvtop/system_folder_init.h"
#include "frvtop_res.h"
#include "platform/shell/constants.h"
#include "platform/shell/strret.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/resources.h"

namespace frvtop {
namespace {

namespace shell = platform::shell;
namespace ui = platform::ui;
using platform::com::check;
using platform::com::ComError;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_NOINTERFACE;
using platform::com::E_NOTIMPL;
using platform::com::E_OUTOFMEMORY;
using platform::com::E_POINTER;
using platform::com::S_FALSE;
using platform::com::S_OK;
using namespace systems;

constexpr uint32_t kRootAttributes = shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_DROPTARGET |
                                     shell::SFGAO_CANRENAME | shell::SFGAO_CANMOVE;
static_assert(kRootAttributes == 0x28000112);
// LVS_NOSORTHEADER | LVS_EDITLABELS.
constexpr uint32_t kListViewStyle = 0x8200;

struct Column {
  int title;
  int format;
  int width;
};
constexpr Column kColumns[] = {{IDS_NAME, 0, 100}, {IDS_CONNECTION_TYPE, 0, 100}, {IDS_DESCRIPTION, 0, 300}};

// Image-list order: the image index of each state.
constexpr int kIcons[] = {IDI_GROUP,     IDI_GROUP_OPEN,     IDI_SYSTEM,  IDI_SYSTEM_OPEN,
                          IDI_CONNECTED, IDI_CONNECTED_OPEN, IDI_OFFLINE, IDI_OFFLINE_OPEN};

// Every entry point runs with the module's resources current.
struct Entry {
  ui::ModuleScope module{frvtop_resources()};
};

std::string Narrow(const WCHAR* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  return platform::com::utf16_to_utf8(std::u16string_view(field, n));
}

// Case-insensitive order of two texts, <0, 0 or >0.
int CompareNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int x = std::tolower(static_cast<unsigned char>(a[i]));
    int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

void CopyText(const std::string& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The list `base` followed by the first item of `item`.
Ferovan::CPidl Child(const Ferovan::CPidl& base, LPCITEMIDLIST item) {
  Ferovan::CPidl out(base);
  if (base.empty()) out.Assign(nullptr);
  out.AppendItem(&item->mkid);
  return out;
}

HRESULT Clear(void** ppv) {
  if (ppv) *ppv = nullptr;
  return ppv ? S_OK : E_POINTER;
}

}  // namespace

// ---- the catalogue and the items

HRESULT CSystemGroupPidlContainer::GetPidls(HWND, DWORD flags, std::vector<platform::shell::LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_FOLDERS)) return S_OK;
  ComPtr<ISystemGroup> group;
  GUID id = owner_.group_;
  // The catalogue's failures carry its own text (a damaged store names the file, line and reason).
  frvtools::check_call(owner_.Store().GetSystemGroup(&id, group.put()));

  ComPtr<IEnumSYSTEMGROUPINFO> groups;
  frvtools::check_call(group->EnumSYSTEMGROUPINFO(groups.put()));
  for (;;) {
    SYSTEMGROUPINFO record{};
    ULONG fetched = 0;
    if (check(groups->Next(1, &record, &fetched)) != S_OK) break;
    LPITEMIDLIST item = CSystemGroupPidl::Make(true, record.id);
    if (!item) return E_OUTOFMEMORY;
    items.push_back(item);
  }
  ComPtr<IEnumSYSTEMINFO> systems;
  frvtools::check_call(group->EnumSYSTEMINFO(systems.put()));
  for (;;) {
    SYSTEMINFO record{};
    ULONG fetched = 0;
    if (check(systems->Next(1, &record, &fetched)) != S_OK) break;
    LPITEMIDLIST item = CSystemGroupPidl::Make(false, record.id);
    if (!item) return E_OUTOFMEMORY;
    items.push_back(item);
  }
  return S_OK;
}

CSystemGroupFolder::CSystemGroupFolder() {
  ModuleCounter().object_created();
  if (FAILED(shell::SHGetMalloc(malloc_.put()))) {
    try {
      FrvReportEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_FUNCTION_FAILED, "SHGetMalloc",
                     static_cast<const char*>(nullptr));
    } catch (const std::exception&) {
      // The folder works without the allocator's report; the names fall back to task memory.
    }
  }
}

CSystemGroupFolder::~CSystemGroupFolder() {
  background_menu_.reset();
  container_.Clear();
  ModuleCounter().object_destroyed();
}

HRESULT CSystemGroupFolder::query(REFIID riid, void** ppv) {
  using platform::com::qi_entry;
  return platform::com::qi_lookup(
      {
          {&shell::IShellFolder::iid, AsShellFolder()},
          qi_entry<shell::IPersistFolder>(this),
          {&shell::IPersist::iid, static_cast<shell::IPersistFolder*>(this)},
          qi_entry<Ferovan::IFrvShellFolder>(this),
          qi_entry<Ferovan::IFrvShellChangeNotify>(this),
          qi_entry<Ferovan::IFrvAppUI>(this),
          qi_entry<shell::IShellExtInit>(this),
          qi_entry<telvo::ITelvoHook>(this),
          qi_entry<shell::IContextMenu>(this),
      },
      riid, ppv);
}

void CSystemGroupFolder::SetGroup(const GUID& group, ISystemStore* store) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  group_ = group;
  if (store) store->AddRef();
  store_ = ComPtr<ISystemStore>::attach(store);
}

ISystemStore& CSystemGroupFolder::Store() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!store_) {
    HRESULT hr = platform::com::CoCreateInstance(CLSID_SystemStore, nullptr, platform::com::CLSCTX_ALL,
                                                 ISystemStore::iid, reinterpret_cast<void**>(store_.put()));
    if (FAILED(hr)) {
      FrvReportCIErrorEvent(CLSID_SystemStore, ISystemStore::iid, hr);
      throw ComError(hr);
    }
  }
  return *store_.get();
}

HRESULT CSystemGroupFolder::ValidatePidl(LPCITEMIDLIST item) {
  if (!CSystemGroupPidl::IsOwnItem(item)) return E_INVALIDARG;
  const CSystemGroupPidl pidl(item);
  GUID id = pidl.Id();
  try {
    return pidl.IsGroup() ? Store().IsSystemGroup(&id) : Store().IsSystem(&id);
  } catch (const ComError&) {
    platform::trace(TopTrace(), 1, "ValidatePidl() fails");
    return E_FAIL;
  }
}

std::string CSystemGroupFolder::ColumnText(const CSystemGroupPidl& item, int column) {
  if (column < 0 || static_cast<size_t>(column) >= std::size(kColumns)) return {};
  const int title = kColumns[column].title;
  GUID id = item.Id();
  if (item.IsGroup()) {
    ComPtr<ISystemGroup> group;
    check(Store().GetSystemGroup(&id, group.put()));
    SYSTEMGROUPINFO info{};
    check(group->GetSystemGroupInfo(&info));
    if (title == IDS_NAME && (info.flags & SGIF_NAME)) return Narrow(info.szName, std::size(info.szName));
    if (title == IDS_DESCRIPTION && (info.flags & SGIF_REMARK)) return Narrow(info.szRemark, std::size(info.szRemark));
    return {};
  }
  ComPtr<ISystem> system;
  check(Store().GetSystem(&id, system.put()));
  SYSTEMINFO info{};
  check(system->GetSystemInfo(&info));
  if (title == IDS_NAME) return info.flags & SIF_NAME ? Narrow(info.szName, std::size(info.szName)) : std::string();
  if (title == IDS_DESCRIPTION)
    return info.flags & SIF_REMARK ? Narrow(info.szRemark, std::size(info.szRemark)) : std::string();
  switch (info.conntype) {
    case CONNTYPE_OFFLINE:
      return ui::load_string(IDS_OFFLINE);
    case CONNTYPE_ETHERNET:
      if (info.attributes & SYSTEM_ATTRIBUTE_QRV) return "QRV";
      return ui::load_string(IDS_ETHERNET) + " " +
             Narrow(info.ethernetparam.szIpAddr, std::size(info.ethernetparam.szIpAddr));
    case CONNTYPE_INTS0:
      return ui::load_string(IDS_INTS0) + " " + Narrow(info.ints0param.szCallNum, std::size(info.ints0param.szCallNum));
    case CONNTYPE_ISDN:
      return ui::load_string(IDS_ISDN) + " " + Narrow(info.isdnparam.szCallNum, std::size(info.isdnparam.szCallNum));
    case CONNTYPE_V24:
      return ui::load_string(IDS_V24);
    default:
      return {};
  }
}

// ---- IFrvShellChangeNotify

HRESULT CSystemGroupFolder::OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) {
  std::optional<Ferovan::CPidl> absolute1, absolute2;
  if (item1) {
    absolute1.emplace(list_);
    absolute1->Append(item1);
  }
  if (item2) {
    absolute2.emplace(list_);
    absolute2->Append(item2);
  }
  FrvSHChangeNotify(event, shell::SHCNF_IDLIST | shell::SHCNF_FLUSH, absolute1 ? absolute1->list() : nullptr,
                    absolute2 ? absolute2->list() : nullptr);
  return S_OK;
}

// ---- IShellFolder

HRESULT CSystemGroupFolder::ParseDisplayName(HWND, shell::IBindCtx*, const WCHAR*, ULONG*, LPITEMIDLIST* pidl, ULONG*) {
  if (pidl) *pidl = nullptr;
  return E_NOTIMPL;
}

HRESULT CSystemGroupFolder::BindToStorage(LPCITEMIDLIST, shell::IBindCtx*, REFIID, void** ppv) {
  Clear(ppv);
  return E_NOTIMPL;
}

HRESULT CSystemGroupFolder::EnumObjects(HWND owner, DWORD flags, shell::IEnumIDList** out) {
  Entry entry;
  InvalidateContent();
  try {
    return container_.CreateEnum(AsShellFolder(), owner, flags, out);
  } catch (const ComError& e) {
    FrvReportError(owner, e, ui::load_string(IDS_THE_NAME_OF_THE_GAME));
    return e.error();
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT CSystemGroupFolder::BindToObject(LPCITEMIDLIST pidl, shell::IBindCtx* bind, REFIID riid, void** ppv) {
  Entry entry;
  if (FAILED(Clear(ppv))) return E_POINTER;
  // The first item decides; only its layout is checked, the catalogue is asked later.
  if (!CSystemGroupPidl::IsOwnItem(pidl)) return E_INVALIDARG;
  try {
    const CSystemGroupPidl item(pidl);
    const Ferovan::CPidl child = Child(list_, pidl);
    GUID id = item.Id();
    ComPtr<platform::com::IUnknown> folder;
    if (item.IsGroup()) {
      HRESULT hr = CreateSystemGroupFolder(nullptr, riid, folder.put_void());
      if (FAILED(hr)) return hr;
      ComPtr<shell::IPersistFolder> persist = folder.as<shell::IPersistFolder>();
      auto* sub = static_cast<CSystemGroupFolder*>(persist.get());
      if (!sub) return E_NOINTERFACE;
      if (HRESULT init = sub->Initialize(child.list()); FAILED(init)) return init;
      std::lock_guard<std::recursive_mutex> hold(lock_);
      sub->SetGroup(id, store_.get());
    } else {
      HRESULT hr = platform::com::CoCreateInstance(CLSID_SystemFolder, nullptr, platform::com::CLSCTX_INPROC_SERVER,
                                                   riid, folder.put_void());
      if (FAILED(hr)) return hr;
      if (auto persist = folder.as<shell::IPersistFolder>()) {
        if (HRESULT init = persist->Initialize(child.list()); FAILED(init)) return init;
      }
      ComPtr<ISystem> system;
      check(Store().GetSystem(&id, system.put()));
      auto init = folder.as<ISystemFolderInit>();
      if (!init) return E_NOINTERFACE;
      if (HRESULT given = init->SetSystem(system.get()); FAILED(given)) return given;
    }
    LPCITEMIDLIST rest = shell::next_item(pidl);
    if (!rest) {
      *ppv = folder.detach();
      return S_OK;
    }
    auto next = folder.as<shell::IShellFolder>();
    if (!next) return E_NOINTERFACE;
    return next->BindToObject(rest, bind, riid, ppv);
  } catch (const ComError& e) {
    return e.error();
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT CSystemGroupFolder::CompareIDs(LPARAM lparam, LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) {
  Entry entry;
  const auto own = [this](LPCITEMIDLIST p) { return ValidatePidl(p) == S_OK; };
  try {
    // Systems before groups, then the column's texts without regard to case.
    return Ferovan::JunctionCompareIDs(
        AsShellFolder(), lparam, pidl1, pidl2, std::size(kColumns), TopTrace(), own,
        [this](int column, LPCITEMIDLIST x, LPCITEMIDLIST y) {
          const CSystemGroupPidl a(x), b(y);
          if (a.IsGroup() != b.IsGroup()) return a.IsGroup() ? 1 : -1;
          return CompareNoCase(ColumnText(a, column), ColumnText(b, column));
        });
  } catch (const ComError& e) {
    return e.error();
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT CSystemGroupFolder::CreateViewObject(HWND owner, REFIID riid, void** ppv) {
  Entry entry;
  if (FAILED(Clear(ppv))) return E_POINTER;
  if (riid == shell::IContextMenu::iid) return query(riid, ppv);
  if (riid == shell::IDropTarget::iid)
    return Ferovan::CreateDropTarget(AsShellFolder(), owner, list_.list(), riid, ppv);
  ComPtr<Ferovan::IFrvShellView> view;
  HRESULT hr =
      platform::com::CoCreateInstance(frvlistpane::CLSID_FrvShellListView, nullptr, platform::com::CLSCTX_INPROC_SERVER,
                                      Ferovan::IFrvShellView::iid, view.put_void());
  if (FAILED(hr)) {
    FrvReportCIErrorEvent(frvlistpane::CLSID_FrvShellListView, Ferovan::IFrvShellView::iid, hr);
    return hr;
  }
  if (FAILED(hr = view->Initialize(AsShellFolder(), list_.list()))) return hr;
  if (FAILED(hr = view->SetListViewStyle(0, kListViewStyle))) return hr;
  return view->QueryInterface(riid, ppv);
}

HRESULT CSystemGroupFolder::GetAttributesOf(ULONG count, LPCITEMIDLIST* pidls, ULONG* in_out) {
  Entry entry;
  const auto own = [this](LPCITEMIDLIST p) { return ValidatePidl(p) == S_OK; };
  try {
    return Ferovan::JunctionAttributesOf(count, pidls, in_out, own, [&]() -> HRESULT {
      Store();
      bool deletable = false;
      for (ULONG i = 0; i < count; ++i) {
        const CSystemGroupPidl item(pidls[i]);
        if (item.IsGroup()) continue;
        GUID id = item.Id();
        ComPtr<ISystem> system;
        check(Store().GetSystem(&id, system.put()));
        if (system->IsOfflineSystem() != S_OK && system->IsConnected(1, 0) != S_OK) deletable = true;
      }
      *in_out = kRootAttributes | (deletable ? shell::SFGAO_CANDELETE : shell::SFGAO_HASSUBFOLDER);
      return S_OK;
    });
  } catch (const ComError& e) {
    return e.error();
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT CSystemGroupFolder::GetUIObjectOf(HWND owner, ULONG count, LPCITEMIDLIST* pidls, REFIID riid, ULONG*,
                                          void** ppv) {
  Entry entry;
  const auto own = [this](LPCITEMIDLIST p) { return ValidatePidl(p) == S_OK; };
  try {
    return Ferovan::JunctionUIObjectOf(count, pidls, riid, ppv, TopTrace(), own, [&]() -> HRESULT {
      if (riid == shell::IContextMenu::iid)
        return CreateItemMenu(owner, AsShellFolder(), list_.list(), group_, &Store(), count, pidls, riid, ppv);
      if (riid == shell::IDataObject::iid) return Ferovan::CreateDataObject(list_.list(), count, pidls, riid, ppv);
      if (riid != shell::IDropTarget::iid && riid != shell::IExtractIconA::iid) return E_NOINTERFACE;
      const CSystemGroupPidl item(pidls[0]);
      if (riid == shell::IDropTarget::iid) {
        if (!item.IsGroup()) return E_NOINTERFACE;
        ComPtr<shell::IShellFolder> folder;
        if (HRESULT hr = BindToObject(pidls[0], nullptr, shell::IShellFolder::iid, folder.put_void()); FAILED(hr))
          return hr;
        const Ferovan::CPidl child = Child(list_, pidls[0]);
        return Ferovan::CreateDropTarget(folder.get(), owner, child.list(), riid, ppv);
      }
      int icon = IDI_GROUP, open_icon = IDI_GROUP_OPEN;
      if (!item.IsGroup()) {
        GUID id = item.Id();
        ComPtr<ISystem> system;
        check(Store().GetSystem(&id, system.put()));
        if (system->IsOfflineSystem() == S_OK) {
          icon = IDI_OFFLINE, open_icon = IDI_OFFLINE_OPEN;
        } else if (system->IsConnected(1, 0) == S_OK) {
          icon = IDI_CONNECTED, open_icon = IDI_CONNECTED_OPEN;
        } else {
          icon = IDI_SYSTEM, open_icon = IDI_SYSTEM_OPEN;
        }
      }
      return Ferovan::CreateExtractIcon(GUID{}, icon, open_icon, riid, ppv);
    });
  } catch (const ComError& e) {
    return e.error();
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// A parent that names the root by its class id (the desktop's parsing name) is named as the
// product.
HRESULT CSystemGroupFolder::GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD flags, shell::STRRET* name) {
  Entry entry;
  const auto own = [this](LPCITEMIDLIST p) { return ValidatePidl(p) == S_OK; };
  try {
    return Ferovan::JunctionDisplayNameOf(
        list_.list(), pidl, flags, name, own,
        [this](LPCITEMIDLIST item) { return ColumnText(CSystemGroupPidl(item), 0); },
        {[] { return ui::load_string(IDS_THE_NAME_OF_THE_GAME); }});
  } catch (const ComError& e) {
    return e.error();
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT CSystemGroupFolder::SetNameOf(HWND owner, LPCITEMIDLIST pidl, const WCHAR* name, DWORD, LPITEMIDLIST* out) {
  Entry entry;
  if (out) *out = nullptr;
  if (!name || ValidatePidl(pidl) != S_OK) return E_INVALIDARG;
  const std::u16string_view text(name);
  if (text.size() > kMaxNameLength) {
    // The record's field holds 63 characters: a longer name is refused whole, nothing is written.
    ui::message_box(owner, ui::load_string(IDS_NAME_TOO_LONG), ui::load_string(IDS_THE_NAME_OF_THE_GAME),
                    ui::MB_OK | ui::MB_ICONWARNING);
    return E_INVALIDARG;
  }
  try {
    const CSystemGroupPidl item(pidl);
    GUID id = item.Id();
    if (item.IsGroup()) {
      ComPtr<ISystemGroup> group;
      frvtools::check_call(Store().GetSystemGroup(&id, group.put()));
      SYSTEMGROUPINFO info{};
      frvtools::check_call(group->GetSystemGroupInfo(&info));
      info.flags |= SGIF_NAME;
      std::fill(std::begin(info.szName), std::end(info.szName), u'\0');
      std::copy(text.begin(), text.end(), info.szName);
      frvtools::check_call(group->SetSystemGroupInfo(&info));
    } else {
      ComPtr<ISystem> system;
      frvtools::check_call(Store().GetSystem(&id, system.put()));
      SYSTEMINFO info{};
      frvtools::check_call(system->GetSystemInfo(&info));
      info.flags |= SIF_NAME;
      std::fill(std::begin(info.szName), std::end(info.szName), u'\0');
      std::copy(text.begin(), text.end(), info.szName);
      frvtools::check_call(system->SetSystemInfo(&info));
    }
    // A save another program's changes refuse says why, under the program's caption.
    frvtools::check_call(Store().Save());
    if (out) {
      Ferovan::CPidl copy;
      copy.Assign(nullptr);
      copy.AppendItem(&pidl->mkid);
      *out = copy.Detach();
    }
    OnChange(static_cast<int32_t>(shell::SHCNE_RENAMEFOLDER), pidl, pidl);
    return S_OK;
  } catch (const ComError& e) {
    return FrvReportError(owner, e, ui::load_string(IDS_THE_NAME_OF_THE_GAME));
  } catch (const std::exception&) {
    FrvReportError(owner, ComError(E_FAIL), ui::load_string(IDS_THE_NAME_OF_THE_GAME));
    return E_FAIL;
  }
}

// ---- IFrvShellFolder

HRESULT CSystemGroupFolder::GetListViewColumn(int column, Ferovan::LVCOLUMNA* out) {
  Entry entry;
  if (!out) return E_POINTER;
  if (column < 0 || static_cast<size_t>(column) >= std::size(kColumns)) return S_FALSE;
  const Column& c = kColumns[column];
  out->mask = Ferovan::LVCF_FMT | Ferovan::LVCF_WIDTH | Ferovan::LVCF_TEXT;
  out->fmt = c.format;
  out->cx = c.width;
  if (out->cchTextMax > 0) CopyText(ui::load_string(c.title), out->pszText, static_cast<size_t>(out->cchTextMax));
  return S_OK;
}

HRESULT CSystemGroupFolder::GetListViewItem(LPCITEMIDLIST pidl, Ferovan::LVITEMA* out, uintptr_t) {
  Entry entry;
  if (!out) return E_POINTER;
  if (ValidatePidl(pidl) != S_OK) return E_INVALIDARG;
  try {
    const CSystemGroupPidl item(pidl);
    if (out->mask & Ferovan::LVIF_IMAGE) {
      if (item.IsGroup()) {
        out->iImage = 0;
      } else {
        GUID id = item.Id();
        ComPtr<ISystem> system;
        check(Store().GetSystem(&id, system.put()));
        out->iImage = system->IsOfflineSystem() == S_OK ? 6 : system->IsConnected(1, 0) == S_OK ? 4 : 2;
      }
    }
    if ((out->mask & Ferovan::LVIF_TEXT) && out->cchTextMax > 0)
      CopyText(ColumnText(item, out->iSubItem), out->pszText, static_cast<size_t>(out->cchTextMax));
    return S_OK;
  } catch (const ComError& e) {
    return e.error();
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT CSystemGroupFolder::CreateImageList(Ferovan::HIMAGELIST* out, int kind) {
  Entry entry;
  if (!out) return E_POINTER;
  *out = nullptr;
  if (kind != Ferovan::kImageListLarge && kind != Ferovan::kImageListSmall) {
    platform::trace(TopTrace(), 1, "CSystemGroupFolder::CreateImageList(): invalid argument");
    return E_INVALIDARG;
  }
  const int size = kind == Ferovan::kImageListLarge ? 32 : 16;
  auto list = std::make_unique<ui::ImageList>(size);
  const ui::ModuleResources& module = frvtop_resources();
  for (int id : kIcons) {
    const bool known =
        std::any_of(module.icons.begin(), module.icons.end(), [id](const ui::IconRes& r) { return r.id == id; });
    if (!known) {
      platform::trace(TopTrace(), 1, "AddIcon() fails");
      continue;
    }
    list->add(ui::IconRef{ui::ResourceRef{&module}, id, size});
  }
  *out = list.release();
  return S_OK;
}

HRESULT CSystemGroupFolder::InstallFolderMenus(shell::HMENU, uint32_t, uint32_t, uint32_t*) { return S_OK; }

HRESULT CSystemGroupFolder::GetFolderString(uint32_t id, char* buffer, uint32_t size) {
  Entry entry;
  if (!buffer || size == 0) return E_POINTER;
  const std::string text = ui::load_string(static_cast<int>(id));
  if (text.empty()) {
    platform::trace(TopTrace(), 1, "GetFolderString() fails");
    return E_FAIL;
  }
  CopyText(text, buffer, size);
  return S_OK;
}

HRESULT CSystemGroupFolder::OnFolderCommand(HWND, uint32_t, LPARAM, bool*) { return E_NOTIMPL; }

HRESULT CSystemGroupFolder::InvalidateContent() {
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    store_.reset();
  }
  container_.Clear();
  return S_OK;
}

HRESULT CSystemGroupFolder::GetToolbarButtons(shell::TBBUTTON** buttons, uint32_t* count, int, int, uint32_t,
                                              uint32_t*) {
  if (buttons) *buttons = nullptr;
  if (count) *count = 0;
  return E_NOTIMPL;
}

// ---- IPersist, IPersistFolder, IShellExtInit

HRESULT CSystemGroupFolder::GetClassID(platform::com::CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_OstivaConfigure2;
  return S_OK;
}

HRESULT CSystemGroupFolder::Initialize(LPCITEMIDLIST pidl) {
  if (!pidl) {
    platform::trace(TopTrace(), 1, "CSystemGroupFolder::Initialize: no pidl");
    return E_INVALIDARG;
  }
  list_.Assign(pidl);
  if (shell::item_cb(pidl) != 0 && list_.empty()) return E_OUTOFMEMORY;
  return S_OK;
}

HRESULT CSystemGroupFolder::Initialize(LPCITEMIDLIST, shell::IDataObject*, shell::HKEY) { return S_OK; }

// ---- IContextMenu: the background menu, made once by the module's menu code

HRESULT CSystemGroupFolder::BackgroundMenu(shell::IContextMenu** out) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!background_menu_) {
    ISystemStore* store = nullptr;
    try {
      store = &Store();
    } catch (const ComError& e) {
      return e.error();
    }
    HRESULT hr = CreateFolderMenu(0, AsShellFolder(), list_.list(), group_, store, shell::IContextMenu::iid,
                                  background_menu_.put_void());
    if (FAILED(hr)) return hr;
  }
  *out = background_menu_.get();
  return S_OK;
}

HRESULT CSystemGroupFolder::QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t last,
                                             uint32_t flags) {
  Entry entry;
  shell::IContextMenu* inner = nullptr;
  if (HRESULT hr = BackgroundMenu(&inner); FAILED(hr)) return hr;
  return inner->QueryContextMenu(menu, index, first, last, flags);
}

HRESULT CSystemGroupFolder::InvokeCommand(shell::CMINVOKECOMMANDINFO* info) {
  Entry entry;
  shell::IContextMenu* inner = nullptr;
  if (HRESULT hr = BackgroundMenu(&inner); FAILED(hr)) return hr;
  return inner->InvokeCommand(info);
}

HRESULT CSystemGroupFolder::GetCommandString(uintptr_t offset, uint32_t type, uint32_t* reserved, char* name,
                                             uint32_t size) {
  Entry entry;
  shell::IContextMenu* inner = nullptr;
  if (HRESULT hr = BackgroundMenu(&inner); FAILED(hr)) return hr;
  return inner->GetCommandString(offset, type, reserved, name, size);
}

HRESULT CreateSystemGroupFolder(platform::com::IUnknown* outer, REFIID riid, void** ppv) {
  return CSystemGroupFolder::create_instance(outer, riid, ppv);
}

// The menus until the module's menu code provides them.
__attribute__((weak)) HRESULT CreateItemMenu(HWND, IShellFolder*, LPCITEMIDLIST, const GUID&, ISystemStore*, uint32_t,
                                             const LPCITEMIDLIST*, REFIID, void** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

__attribute__((weak)) HRESULT CreateFolderMenu(HWND, IShellFolder*, LPCITEMIDLIST, const GUID&, ISystemStore*, REFIID,
                                               void** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

}  // namespace frvtop
