// The system folder: the feature folders of one telephone system.
#include "frvtop/system_folder.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include <telvoidl/telvo_interfaces.h>
#include <mutex>

#include "ferovan/container.h"
#include "ferovan/data_transfer.h"
#include "ferovan/junction.h"
#include "ferovan/pidl.h"
#include "frvjournal/frvjournal.h"
#include "frvlistpane/module.h"
#include "frvtools/description_files.h"
#include "frvtools/error.h"
#include "frvtools/notify.h"
#include "frvtools/permissions.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtop/catalogue_sheets.h"
#include "frvtop/items.h"
#include "frvtop/maintenance.h"
#include "frvtop/new_system_wizard.h"
#include "frvtop/quick_info.h"
#include "frvtop_res.h"
#include "platform/shell/localized.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/system_wait.h"
#include "platform/shell/constants.h"
#include "platform/shell/data_object.h"
#include "platform/shell/malloc.h"
#include "platform/trace.h"
#include "signon/interfaces.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace ui = platform::ui;
namespace reg = platform::registry;
namespace shell = platform::shell;
using namespace platform::com;
using Ferovan::CPidl;
using Ferovan::IFrvShellFolder;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;
using systems::ISystem;
using systems::ISystemStore;

namespace frvtop {
namespace {

constexpr uint32_t kDefaultAttributes = 0xA8000000;
constexpr int kIdsName = 101, kIdsDescription = 102, kIdsRedundancy = 137, kIdsRedundancyCaption = 138,
              kIdsNoBackupData = 160;
constexpr int kIconFolder = 212, kIconFolderOpen = 213;
constexpr HRESULT RPC_E_CANTCALLOUT_ININPUTSYNCCALL = make_hresult(0x8001010D);

platform::TraceChannel channel() {
  static const platform::TraceChannel c = platform::trace_register("frvtop");
  return c;
}

const ui::ModuleResources& own_module() { return frvtop_resources(); }

bool is_zero(const GUID& id) { return id == GUID{}; }

// The longest prefix of `text` of at most `limit` bytes that ends on a character boundary.
std::string cut_utf8(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

template <size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A string value as the folder keeps it: String or ExpandString (a multi-string gives its first
// string); nullopt for any other type or a missing value.
std::optional<std::string> read_string(const std::string& key, const std::string& name) {
  auto v = reg::store().get_value(reg::Hive::ClassesRoot, key, name);
  if (!v) return std::nullopt;
  if (v->type == reg::ValueType::String || v->type == reg::ValueType::ExpandString) return v->text;
  if (v->type == reg::ValueType::MultiString) return v->strings.empty() ? std::string() : v->strings.front();
  return std::nullopt;
}

std::optional<uint32_t> read_dword(const std::string& key, const char* name) {
  auto v = reg::store().get_value(reg::Hive::ClassesRoot, key, name);
  if (!v || v->type != reg::ValueType::Dword) return std::nullopt;
  return static_cast<uint32_t>(v->number);
}

void report_missing(const char* hive, const std::string& key) {
  platform::trace(channel(), 1, "%s\\%s does not exist", hive, key.c_str());
  FrvReportEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_REG_READ_ERROR, hive, key.c_str(), nullptr);
}

// The item cache of one system's folder, with the records of the listed classes.
class CSystemPidlContainer : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND, DWORD flags, std::vector<LPITEMIDLIST>& items) override;

  std::optional<SubFolderInfo> Find(const GUID& clsid) const {
    std::lock_guard hold(lock_);
    auto it = infos_.find(clsid);
    if (it == infos_.end()) return std::nullopt;
    return it->second;
  }
  bool SetImageIndex(const GUID& clsid, int index) {
    std::lock_guard hold(lock_);
    auto it = infos_.find(clsid);
    if (it == infos_.end()) return false;
    it->second.imageIndex = index;
    return true;
  }
  std::vector<GUID> Classes() const {
    std::lock_guard hold(lock_);
    std::vector<GUID> out;
    for (LPITEMIDLIST item : items_) out.push_back(CSystemPidl(item).Clsid());
    return out;
  }

 private:
  std::map<GUID, SubFolderInfo, Ferovan::GuidBytesLess> infos_;
};

HRESULT CSystemPidlContainer::GetPidls(HWND, DWORD flags, std::vector<LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_FOLDERS)) return S_OK;
  ComPtr<ISystem> system;
  if (FAILED(FrvGetCurrentSystem(system.put()))) throw ComError(E_POINTER);
  systems::SYSTEMINFO info{};
  HRESULT hr = system->GetSystemInfo(&info);
  if (FAILED(hr)) throw FrvComError::from_thread(hr);
  const bool offline = info.conntype == systems::CONNTYPE_OFFLINE;

  const std::string key = RootFoldersKey();
  auto names = reg::store().value_names(reg::Hive::LocalMachine, key);
  if (!names) {
    report_missing("HKLM", key);
    return E_FAIL;
  }
  const ULONG version = frvtools::telvo_version();
  // A system whose release no service here serves, or whose permissions cannot be read, would
  // list nothing of use: the folder says why instead of standing empty.
  // One opening asks for the list several times: the tree for its folders, the view for all. The
  // view's ask shows the reason; the tree's answer the failure without a second box.
  {
    ComPtr<IUnknown> server;
    hr = FrvCreateBestTelvo(IUnknown::iid, server.put_void());
    const char* what = "the service of the system cannot be created";
    if (SUCCEEDED(hr)) {
      unsigned int perm1 = 0, perm2 = 0;
      hr = FrvGetCurrentPermissions(perm1, perm2);
      what = "the permissions of the session cannot be read";
    }
    if (FAILED(hr)) {
      platform::trace(channel(), 1, "%s: 0x%08x", what, static_cast<unsigned>(hr));
      if (!(flags & shell::SHCONTF_NONFOLDERS)) {
        platform::com::SetErrorInfo(0, nullptr);
        return hr;
      }
      throw FrvComError::from_thread(hr);
    }
  }
  items.reserve(20);
  // A class read again keeps its place in the image list made from the earlier read.
  const std::map<GUID, SubFolderInfo, Ferovan::GuidBytesLess> before = std::exchange(infos_, {});

  for (const std::string& name : *names) {
    GUID clsid{};
    // Only names in registry form are class identifiers; anything else is passed over.
    if (name.empty() || name.size() > 39 || FAILED(CLSIDFromString(utf8_to_utf16(name), &clsid))) continue;
    if (FrvIsAuthorized(clsid) != S_OK) continue;
    const std::string class_key = "CLSID\\" + name;
    if (!reg::store().key_exists(reg::Hive::ClassesRoot, class_key)) {
      report_missing("HKCR", class_key);
      continue;
    }
    if (auto required = read_dword(class_key, "RequiredTelvoVersion"); required && version < *required) continue;
    if (auto shown = read_dword(class_key, offline ? "Offline" : "Online"); shown && *shown == 0) continue;

    SubFolderInfo sub;
    sub.clsid = clsid;
    auto display = read_string(class_key, "");
    auto description = read_string(class_key, "Description");
    // In the reader's language where the registration left a reference to the module's string.
    if (display) display = platform::shell::localized_class_text(class_key, "").value_or(*display);
    if (description) description = platform::shell::localized_class_text(class_key, "Description").value_or(*description);
    if (!display || !description) {
      report_missing("HKCR", class_key);
      return E_FAIL;
    }
    // The record's fields hold 255 bytes and their terminator.
    put(sub.name, cut_utf8(*display, sizeof sub.name - 1));
    put(sub.description, cut_utf8(*description, sizeof sub.description - 1));
    sub.attributes = read_dword(class_key, "Attributes").value_or(kDefaultAttributes);
    // A path that does not fit its field is not cut into another path: the field stays empty.
    if (auto icon = read_string(class_key + "\\DefaultIcon", ""); icon && icon->size() < sizeof sub.iconLocation)
      put(sub.iconLocation, *icon);
    if (auto server = read_string(class_key + "\\InprocServer32", ""); server && server->size() < sizeof sub.serverPath)
      put(sub.serverPath, *server);

    LPITEMIDLIST item = CSystemPidl::Make(clsid, sub.name, sub.description);
    if (!item) throw ComError(E_OUTOFMEMORY);
    items.push_back(item);
    if (auto was = before.find(clsid); was != before.end()) sub.imageIndex = was->second.imageIndex;
    infos_[clsid] = sub;
  }
  if (names->empty()) {
    platform::trace(channel(), 1, "HKLM\\%s contains no values", key.c_str());
    return E_FAIL;
  }
  return S_OK;
}

// HKCU "...\SystemManager\Systems\{id}" "QuickInfo": shown unless the value is there and not "1".
bool quick_info_enabled(ISystem* system) {
  systems::SYSTEMINFO info{};
  if (FAILED(system->GetSystemInfo(&info))) return true;
  auto v = reg::store().get_value(reg::Hive::CurrentUser, SystemSettingsKey(info.id), "QuickInfo");
  if (!v || (v->type != reg::ValueType::String && v->type != reg::ValueType::ExpandString) || v->text.size() >= 300)
    return true;
  return v->text == "1";
}

// The redundancy warning of systems from interface version 9 on: bit 2 of the first byte of the
// system restrictions.
void warn_of_redundancy(HWND window) {
  try {
    frvtools::TelvoSession session(0, telvo::ITelvo9::iid);
    auto telvo9 = session.as<telvo::ITelvo9>();
    unsigned int* restrictions = nullptr;
    HRESULT hr = telvo9->sysrestrictions_get(&restrictions);
    if (FAILED(hr)) throw FrvComError::from_thread(hr);
    uint8_t first = 0;
    if (restrictions) std::memcpy(&first, restrictions, 1);
    CoTaskMemFree(restrictions);
    if (first & 4)
      ui::message_box(window, ui::load_string(ui::ResourceRef{&own_module()}, kIdsRedundancy),
                      ui::load_string(ui::ResourceRef{&own_module()}, kIdsRedundancyCaption),
                      ui::MB_OK | ui::MB_ICONWARNING);
    session.end();
  } catch (const ComError& e) {
    FrvReportError(window, e);
  }
}

class CSystemFolder final
    : public ComObject<CSystemFolder, IFrvShellFolder, shell::IPersistFolder, shell::IShellExtInit, ISystemFolderInit> {
 public:
  CSystemFolder() {
    if (FAILED(shell::SHGetMalloc(malloc_.put())))
      FrvReportEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_FUNCTION_FAILED, "SHGetMalloc", nullptr);
  }

  HRESULT query(REFIID riid, void** ppv) {
    shell::IShellFolder* folder = static_cast<IFrvShellFolder*>(this);
    return qi_lookup({{&shell::IShellFolder::iid, folder},
                      qi_entry<shell::IPersistFolder>(this),
                      {&shell::IPersist::iid, static_cast<shell::IPersistFolder*>(this)},
                      qi_entry<IFrvShellFolder>(this),
                      qi_entry<shell::IShellExtInit>(this),
                      qi_entry<ISystemFolderInit>(this)},
                     riid, ppv);
  }

  // ---- ISystemFolderInit
  HRESULT SetSystem(ISystem* system) override {
    if (!system) return E_POINTER;
    if (system_) return E_UNEXPECTED;
    system->AddRef();
    system_ = ComPtr<ISystem>::attach(system);
    return S_OK;
  }

  // ---- IPersist, IPersistFolder, IShellExtInit
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_SystemFolder;
    return S_OK;
  }
  HRESULT Initialize(LPCITEMIDLIST pidl) override {
    if (!pidl) {
      platform::trace(channel(), 1, "CSystemFolder::Initialize: no pidl");
      return E_INVALIDARG;
    }
    list_.Assign(pidl);
    if (shell::item_cb(pidl) != 0 && list_.empty()) return E_OUTOFMEMORY;
    return S_OK;
  }
  HRESULT Initialize(LPCITEMIDLIST, shell::IDataObject*, shell::HKEY) override { return S_OK; }

  // ---- IShellFolder
  HRESULT ParseDisplayName(HWND, IUnknown*, const WCHAR*, ULONG*, LPITEMIDLIST* pidl, ULONG*) override {
    if (pidl) *pidl = nullptr;
    return E_NOTIMPL;
  }
  HRESULT BindToStorage(LPCITEMIDLIST, IUnknown*, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetNameOf(HWND, LPCITEMIDLIST, const WCHAR*, DWORD, LPITEMIDLIST* out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  HRESULT EnumObjects(HWND window, DWORD flags, shell::IEnumIDList** out) override {
    if (out) *out = nullptr;
    return Framed(window, [&]() -> HRESULT {
      try {
        HRESULT hr = ConnectSystem(window);
        if (FAILED(hr)) return hr;
        if (hr == S_FALSE) return E_FAIL;
        return Container().CreateEnum(static_cast<shell::IShellFolder*>(static_cast<IFrvShellFolder*>(this)), window,
                                      flags, out);
      } catch (const ComError& e) {
        if (e.error() != RPC_E_CANTCALLOUT_ININPUTSYNCCALL) FrvReportError(window, e);
        return e.error();
      }
    });
  }

  HRESULT BindToObject(LPCITEMIDLIST pidl, IUnknown* bind, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return Framed(0, [&]() -> HRESULT {
      if (!pidl || !CSystemPidl::IsOwnItem(pidl)) return E_INVALIDARG;
      const CSystemPidl item(pidl);
      ComPtr<IUnknown> object;
      // The system stays pushed: the plug-in's folder captures it as its current system.
      if (FAILED(CoCreateInstance(item.Clsid(), nullptr, CLSCTX_INPROC_SERVER, riid, object.put_void()))) {
        platform::trace(channel(), 1, "cannot create sub folder");
        return E_NOINTERFACE;
      }
      if (auto persist = object.as<shell::IPersistFolder>()) {
        CPidl absolute(list_);
        absolute.AppendItem(reinterpret_cast<const shell::SHITEMID*>(pidl));
        HRESULT hr = persist->Initialize(absolute.list());
        if (FAILED(hr)) return hr;
      }
      if (LPITEMIDLIST rest = shell::next_item(pidl)) {
        auto folder = object.as<shell::IShellFolder>();
        if (!folder) return E_NOINTERFACE;
        return folder->BindToObject(rest, bind, riid, ppv);
      }
      *ppv = object.detach();
      return S_OK;
    });
  }

  // By name (column 0) or description (1) without regard to case, then by depth.
  HRESULT CompareIDs(shell::LPARAM column, LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) override {
    return Framed(0, [&]() -> HRESULT {
      return Ferovan::JunctionCompareIDs(
          static_cast<IFrvShellFolder*>(this), column, pidl1, pidl2, 2, channel(), &CSystemPidl::IsOwnItem,
          [](int index, LPCITEMIDLIST x, LPCITEMIDLIST y) {
            const CSystemPidl a(x), b(y);
            return index == 1 ? strcasecmp(a.Description().c_str(), b.Description().c_str())
                              : strcasecmp(a.Name().c_str(), b.Name().c_str());
          });
    });
  }

  HRESULT CreateViewObject(HWND, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The folder's own background menu: the system commands. A folder without its system yet
    // finds it when a command runs.
    if (riid == shell::IContextMenu::iid) {
      AddRef();
      auto self = ComPtr<CSystemFolder>::attach(this);
      return frvtop::CreateSystemFolderMenu(
          system_.get(), list_.list(),
          [self](ISystem** out) -> HRESULT {
            if (!self->system_) {
              HRESULT hr = self->FindSystem(0);
              if (FAILED(hr)) return hr;
            }
            if (!self->system_) return E_FAIL;
            *out = self->system_.get();
            (*out)->AddRef();
            return S_OK;
          },
          riid, ppv);
    }
    return Framed(0, [&]() -> HRESULT {
      ComPtr<Ferovan::IFrvShellView> view;
      HRESULT hr = CoCreateInstance(frvlistpane::CLSID_FrvShellListView, nullptr, CLSCTX_INPROC_SERVER,
                                    Ferovan::IFrvShellView::iid, view.put_void());
      if (FAILED(hr)) {
        FrvReportCIErrorEvent(frvlistpane::CLSID_FrvShellListView, Ferovan::IFrvShellView::iid, hr);
        return hr;
      }
      ComPtr<IUnknown> wanted;
      hr = view->QueryInterface(riid, wanted.put_void());
      if (FAILED(hr)) return hr;
      hr = view->Initialize(static_cast<IFrvShellFolder*>(this), list_.list());
      if (FAILED(hr)) return hr;
      view->SetListViewStyle(0, 0x8004);  // no sort header, single selection
      *ppv = wanted.detach();
      return S_OK;
    });
  }

  HRESULT GetAttributesOf(ULONG count, LPCITEMIDLIST* pidls, ULONG* in_out) override {
    return Ferovan::JunctionAttributesOf(count, pidls, in_out, &CSystemPidl::IsOwnItem, [&]() -> HRESULT {
      return Framed(0, [&]() -> HRESULT {
        *in_out = kDefaultAttributes;
        return S_OK;
      });
    });
  }

  HRESULT GetUIObjectOf(HWND, ULONG count, LPCITEMIDLIST* pidls, REFIID riid, ULONG*, void** ppv) override {
    return Ferovan::JunctionUIObjectOf(count, pidls, riid, ppv, channel(), &CSystemPidl::IsOwnItem, [&]() -> HRESULT {
      return Framed(0, [&]() -> HRESULT { return MakeUIObject(count, pidls, riid, ppv); });
    });
  }

  // GetUIObjectOf's objects, the arguments checked.
  HRESULT MakeUIObject(ULONG count, LPCITEMIDLIST* pidls, REFIID riid, void** ppv) {
    HRESULT hr = EnsureContainerFilled();
    if (FAILED(hr)) return hr;
    if (riid == shell::IContextMenu::iid) {
      std::vector<LPCITEMIDLIST> items;
      std::vector<SubFolderInfo> infos;
      for (ULONG i = 0; i < count; ++i) {
        auto info = Container().Find(CSystemPidl(pidls[i]).Clsid());
        if (!info) return E_INVALIDARG;
        items.push_back(pidls[i]);
        infos.push_back(*info);
      }
      return CreateSystemContextMenu(items, infos, list_.list(), riid, ppv);
    }
    if (riid == shell::IExtractIconA::iid) {
      // The class's own icon when it registers one, else the module's folder icons.
      return Ferovan::CreateExtractIcon(CSystemPidl(pidls[0]).Clsid(), kIconFolder, kIconFolderOpen, riid, ppv);
    }
    if (riid == shell::IDropTarget::iid) return E_NOTIMPL;
    return E_NOINTERFACE;
  }

  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD flags, shell::STRRET* out) override {
    return Framed(0, [&]() -> HRESULT {
      return Ferovan::JunctionDisplayNameOf(list_.list(), pidl, flags, out, &CSystemPidl::IsOwnItem,
                                            [](LPCITEMIDLIST item) { return CSystemPidl(item).Name(); });
    });
  }

  // ---- IFrvShellFolder
  HRESULT GetListViewColumn(int column, Ferovan::LVCOLUMNA* out) override {
    if (!out) return E_POINTER;
    return Framed(0, [&]() -> HRESULT {
      if (column < 0 || column > 1) return S_FALSE;
      std::string title = ui::load_string(ui::ResourceRef{&own_module()}, column == 0 ? kIdsName : kIdsDescription);
      out->mask = Ferovan::LVCF_FMT | Ferovan::LVCF_WIDTH | Ferovan::LVCF_TEXT;
      out->fmt = 0;  // left
      out->cx = column == 0 ? 100 : 300;
      if (out->pszText && out->cchTextMax > 0) copy_to(title, out->pszText, static_cast<size_t>(out->cchTextMax));
      return S_OK;
    });
  }

  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t) override {
    if (!out) return E_POINTER;
    return Framed(0, [&]() -> HRESULT {
      HRESULT hr = EnsureContainerFilled();
      if (FAILED(hr)) return hr;
      if (!item || !CSystemPidl::IsOwnItem(item)) return E_INVALIDARG;
      auto info = Container().Find(CSystemPidl(item).Clsid());
      if (!info) return E_INVALIDARG;
      if (out->mask & Ferovan::LVIF_IMAGE) out->iImage = info->imageIndex;
      if ((out->mask & Ferovan::LVIF_TEXT) && out->pszText && out->cchTextMax > 0)
        copy_to(out->iSubItem == 1 ? info->description : info->name, out->pszText,
                static_cast<size_t>(out->cchTextMax));
      return S_OK;
    });
  }

  // Every feature folder gets the module's folder icon; icons of other modules are not read.
  HRESULT CreateImageList(Ferovan::HIMAGELIST* out, int kind) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Framed(0, [&]() -> HRESULT {
      HRESULT hr = EnsureContainerFilled();
      if (FAILED(hr)) return hr;
      if (kind != Ferovan::kImageListLarge && kind != Ferovan::kImageListSmall) {
        platform::trace(channel(), 1, "CSystemFolder::CreateImageList(): invalid argument");
        return E_INVALIDARG;
      }
      const int size = kind == Ferovan::kImageListLarge ? 32 : 16;
      auto list = std::make_unique<ui::ImageList>(size);
      for (const GUID& clsid : Container().Classes()) {
        int index = list->replace_icon(-1, ui::IconRef{ui::ResourceRef{&own_module()}, kIconFolder, size});
        if (!Container().SetImageIndex(clsid, index)) return E_UNEXPECTED;
      }
      *out = list.release();
      return S_OK;
    });
  }

  HRESULT InstallFolderMenus(Ferovan::HMENU, uint32_t, uint32_t, uint32_t*) override { return E_NOTIMPL; }
  HRESULT GetFolderString(uint32_t, char*, uint32_t) override { return E_NOTIMPL; }
  HRESULT OnFolderCommand(HWND, uint32_t, shell::LPARAM, bool*) override { return E_NOTIMPL; }
  HRESULT GetToolbarButtons(shell::TBBUTTON** buttons, uint32_t* count, int, int, uint32_t, uint32_t*) override {
    if (buttons) *buttons = nullptr;
    if (count) *count = 0;
    return E_NOTIMPL;
  }
  HRESULT InvalidateContent() override {
    if (!system_) return S_OK;
    FrvSystemToken token = 0;
    bool pushed = SUCCEEDED(FrvPushSystem(system_.get(), &token));
    Container().Clear();
    if (pushed) FrvPopSystem(token);
    return S_OK;
  }

 private:
  static void copy_to(const std::string& text, char* buffer, size_t size) {
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }

  CSystemPidlContainer& Container() { return Ferovan::GetCurrentSystemContainer<CSystemPidlContainer>(); }

  // The frame of every folder method: finds the system when there is none, pushes it for the
  // call and turns what escapes into an HRESULT.
  template <class Body>
  HRESULT Framed(HWND window, Body&& body) {
    ui::ModuleScope scope(own_module());
    try {
      if (!system_) {
        HRESULT hr = FindSystem(window);
        if (FAILED(hr)) return hr;
        if (!system_) return E_FAIL;
      }
      FrvSystemToken token = 0;
      if (FAILED(FrvPushSystem(system_.get(), &token))) return E_FAIL;
      struct Pop {
        FrvSystemToken token;
        ~Pop() { FrvPopSystem(token); }
      } pop{token};
      return body();
    } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
      return E_INVALIDARG;
    } catch (const ComError& e) {
      return e.error();
    } catch (HRESULT thrown) {
      return thrown;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (const std::exception&) {
      return E_FAIL;
    }
  }

  HRESULT EnsureContainerFilled() {
    return Container().EnsureItemsLoaded(static_cast<shell::IShellFolder*>(static_cast<IFrvShellFolder*>(this)),
                                         FrvGetCurrentExplorerWindow());
  }

  ComPtr<ISystemStore> OpenStore() {
    ComPtr<ISystemStore> store;
    HRESULT hr = CoCreateInstance(systems::CLSID_SystemStore, nullptr, CLSCTX_ALL, ISystemStore::iid, store.put_void());
    if (FAILED(hr)) {
      FrvReportCIErrorEvent(systems::CLSID_SystemStore, ISystemStore::iid, hr);
      throw ComError(hr);
    }
    return store;
  }

  HRESULT TakeSystem(ISystemStore* store, GUID id) {
    ComPtr<ISystem> system;
    HRESULT hr = store->GetSystem(&id, system.put());
    if (FAILED(hr)) return hr;
    system_ = system;
    return S_OK;
  }

  // A folder opened without a system: the backup file of its list, or the start-up system.
  HRESULT FindSystem(HWND window) {
    const std::string path = FilePathOfList(list_.list());
    ComPtr<ISystemStore> store = OpenStore();
    GUID id{};
    if (FrvFindQyb(path.c_str(), id) == S_OK) {
      if (is_zero(id)) return E_FAIL;  // an earlier attempt failed
      return TakeSystem(store.get(), id);
    }
    if (path.empty()) return CreateStartupSystem(window, store.get());
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return E_INVALIDARG;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || strcasecmp(path.c_str() + dot, ".qyb") != 0) return E_INVALIDARG;

    HRESULT result = E_FAIL;
    vs_backupinfo_t info{};
    ui::host().wait_cursor(true);
    HRESULT parsed = FrvParseBackupIni(path.c_str(), &info);
    ui::host().wait_cursor(false);
    if (FAILED(parsed)) {
      ui::message_box(window, ui::load_string(ui::ResourceRef{&own_module()}, kIdsNoBackupData), "",
                      ui::MB_OK | ui::MB_ICONERROR);
    } else {
      GUID created{};
      HRESULT hr = RunBackupOpenWizard(window, store.get(), path.c_str(), info, &created);
      if (hr == S_OK && SUCCEEDED(TakeSystem(store.get(), created))) {
        FrvRememberQyb(path.c_str(), created);
        return S_OK;
      }
    }
    FrvRememberQyb(path.c_str(), GUID{});
    return result;
  }

  // The system another program described under HKCU "...\NUV\Startup", made a temporary system
  // of the catalogue; the key is removed once it was read.
  HRESULT CreateStartupSystem(HWND window, ISystemStore* store) {
    const std::string nuv = std::string(reg::kRoot) + "\\NUV";
    const std::string key = nuv + "\\Startup";
    if (!reg::store().key_exists(reg::Hive::CurrentUser, key)) return E_ACCESSDENIED;
    auto text = [&](const char* name) -> std::optional<std::string> {
      auto v = reg::store().get_value(reg::Hive::CurrentUser, key, name);
      if (!v || (v->type != reg::ValueType::String && v->type != reg::ValueType::ExpandString) || v->text.size() >= 200)
        return std::nullopt;
      return v->text;
    };
    systems::SYSTEMINFO info{};
    auto conntype = reg::get_dword(reg::Hive::CurrentUser, key, "conntype");
    info.conntype = static_cast<systems::conntype_t>(conntype.value_or(0));
    info.attributes = systems::SYSTEM_ATTRIBUTE_TEMPORARY;
    // Texts that do not fit their fields are refused rather than cut.
    auto widen = [](const std::string& s, WCHAR* field, size_t size) {
      std::u16string w = utf8_to_utf16(s);
      if (w.size() >= size) return false;
      std::copy(w.begin(), w.end(), field);
      return true;
    };
    if (auto ip = text("ipaddr"); ip && widen(*ip, info.ethernetparam.szIpAddr, std::size(info.ethernetparam.szIpAddr)))
      info.flags |= systems::SIF_ETHERNETPARAM;
    if (auto number = text("callnum")) {
      if (info.conntype == systems::CONNTYPE_INTS0 &&
          widen(*number, info.ints0param.szCallNum, std::size(info.ints0param.szCallNum)))
        info.flags |= systems::SIF_INTS0PARAM;
      if (info.conntype == systems::CONNTYPE_ISDN &&
          widen(*number, info.isdnparam.szCallNum, std::size(info.isdnparam.szCallNum)))
        info.flags |= systems::SIF_ISDNPARAM;
    }
    ComPtr<systems::ISystemGroup> top;
    GUID zero{};
    HRESULT hr = store->GetSystemGroup(&zero, top.put());
    if (FAILED(hr)) throw FrvComError::from_thread(hr);
    hr = top->CreateSystem(&info);
    if (FAILED(hr)) throw FrvComError::from_thread(hr);
    hr = TakeSystem(store, info.id);
    if (FAILED(hr)) throw FrvComError::from_thread(hr);
    FrvRememberQyb("", info.id);
    reg::store().delete_tree(reg::Hive::CurrentUser, key);
    return ConnectSystem(window);
  }

  // Makes the system usable: online systems are logged on once, and then show the quick info or
  // the redundancy warning. Failures of the system manager arrive as ComError.
  HRESULT ConnectSystem(HWND window) {
    if (!system_) {
      HRESULT hr = FindSystem(window);
      if (FAILED(hr)) return hr;
      if (!system_) return E_FAIL;
    }
    if (system_->IsOfflineSystem() == S_OK) return S_OK;
    if (system_->IsConnected(1, 0) == S_OK) {
      // A logon another program of the user made is this program's too: it counts a login of
      // its own there (asking nothing), so that the other program's end leaves it standing.
      if (HoldsNoLogin()) {
        systems::LOGININFO login{systems::LIF_OPTIONS | systems::LIF_ID, 3, 1};
        HRESULT hr = system_->Connect(static_cast<int32_t>(window), &login, nullptr);
        if (FAILED(hr)) throw FrvComError::from_thread(hr);
      }
      return S_OK;
    }
    // Without a window no logon is asked for (the tree's fill): the system stays unopened.
    if (!window) return FRV_E_LOGON_CANCELLED;
    // An action that found the system unreachable (and said so) offers no logon again.
    if (platform::action_given_up()) return FRV_E_LOGON_CANCELLED;
    systems::LOGININFO login{};
    login.dwFlags = systems::LIF_OPTIONS | systems::LIF_ID;
    login.dwOptions = 3;
    login.dwID = 1;
    ComPtr<IUnknown> connection;
    HRESULT hr = system_->Connect(static_cast<int32_t>(window), &login, connection.put());
    if (FAILED(hr)) throw FrvComError::from_thread(hr);
    // Cancelled (after a refusal, say) or held off: the folder is not opened, and says why.
    if (hr != S_OK) return FRV_E_LOGON_CANCELLED;

    const ULONG version = frvtools::telvo_version();
    if (version >= 10 && quick_info_enabled(system_.get())) {
      // A quick info that could not be read was told; when the system could not be reached
      // at all its logon is over, and nothing opens on it (the box says to log on again).
      if (FAILED(ShowQuickInfo(window, system_.get())) && system_->IsConnected(1, 0) != S_OK)
        return FRV_E_LOGON_CANCELLED;
    } else if (version >= 9) {
      warn_of_redundancy(window);
    }

    // The parent redraws the system's icon and state.
    if (!list_.empty()) {
      ComPtr<shell::IShellFolder> parent;
      LPCITEMIDLIST last = nullptr;
      if (SUCCEEDED(FrvSHBindToParent(list_.list(), shell::IShellFolder::iid, parent.put_void(), &last)))
        if (auto notify = parent.as<Ferovan::IFrvShellChangeNotify>())
          notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), last, nullptr);
    }
    return S_OK;
  }

  // Whether the connection manager says that this program holds no login on the system's
  // logon (a manager that does not count the programs apart says nothing).
  bool HoldsNoLogin() {
    ComPtr<IUnknown> object;
    uint32_t logins = 0;
    if (FAILED(system_->GetConnectionObject(1, 0, object.put())) || !object) return false;
    auto own = object.as<signon::IProgramLogins>();
    return own && own->GetProgramLogins(&logins) == S_OK && logins == 0;
  }

  ComPtr<shell::IMalloc> malloc_;
  CPidl list_;
  ComPtr<ISystem> system_;
};

}  // namespace

std::string RootFoldersKey() { return std::string(reg::kRoot) + "\\RootFolders"; }

std::string FilePathOfList(LPCITEMIDLIST list) {
  if (!list || shell::item_cb(list) == 0) return {};
  LPCITEMIDLIST last = list;
  while (LPITEMIDLIST next = shell::next_item(last)) last = next;
  const auto* bytes = reinterpret_cast<const uint8_t*>(last);
  uint16_t cb = shell::item_cb(last);
  if (cb < 6 || std::memcmp(bytes + 2, "FSO", 3) != 0 || bytes[5] != 1) return {};
  const char* text = reinterpret_cast<const char*>(bytes + 6);
  return std::string(text, strnlen(text, cb - 6u));
}

HRESULT CreateSystemFolder(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return CSystemFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvtop

