// The root folder's background menu and the menu of selected groups and systems.
#include <sys/stat.h>

#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "ferovan/folder_interfaces.h"
#include "frvtools/closing.h"
#include "frvtools/error.h"
#include "frvtools/menu.h"
#include "frvtools/notify.h"
#include "frvtools/permissions.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/session.h"
#include "frvtools/startup.h"
#include "frvtools/system.h"
#include "frvtools/zip.h"
#include "frvtop/items.h"
#include "frvtop/lan_search.h"
#include "frvtop/log_dialogs.h"
#include "frvtop/maintenance.h"
#include "frvtop/new_system_wizard.h"
#include "frvtop/root_commands.h"
#include "frvtop/root_folder.h"
#include "frvtop/root_menus.h"
#include "frvtop_res.h"
#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/execute.h"
#include "platform/trace.h"
#include "ui/host.h"
#include "ui/window.h"
#include "ui/resources.h"


namespace ui = platform::ui;
namespace shell = platform::shell;
using namespace platform::com;
using systems::ISystem;
using systems::ISystemStore;

namespace frvtop {
namespace {

constexpr int kMenuBackground = 242, kMenuItems = 231, kMenuConnected = 232, kMenuOffline = 243;
constexpr int kIdsRemoveSystem = 127, kIdsRemoveGroup = 128, kIdsConfirmRemove = 129, kIdsRemoveSeveral = 130;

ui::ResourceRef root_module() { return ui::ResourceRef{&frvtop_resources()}; }
std::string text(int id) { return ui::load_string(root_module(), id); }

platform::TraceChannel channel() {
  static const platform::TraceChannel c = platform::trace_register("frvtop");
  return c;
}

std::mutex editor_mutex;
LabelEditFunction& label_editor() {
  static LabelEditFunction f;
  return f;
}

template <class T>
ComPtr<T> retain(T* p) {
  if (p) p->AddRef();
  return ComPtr<T>::attach(p);
}

void check_call(HRESULT hr) {
  if (FAILED(hr)) throw FrvComError::from_thread(hr);
}

using Bytes = std::vector<uint8_t>;

Bytes copy_list(shell::LPCITEMIDLIST list) {
  if (!list) return {0, 0};
  const auto* b = reinterpret_cast<const uint8_t*>(list);
  return Bytes(b, b + shell::idlist_size(list));
}
shell::LPCITEMIDLIST as_list(const Bytes& b) { return reinterpret_cast<shell::LPCITEMIDLIST>(b.data()); }

bool is_catalogue_item(shell::LPCITEMIDLIST item) { return CSystemGroupPidl::IsOwnItem(item); }
bool is_group(shell::LPCITEMIDLIST item) { return CSystemGroupPidl(item).IsGroup(); }
GUID item_id(shell::LPCITEMIDLIST item) { return CSystemGroupPidl(item).Id(); }
// A one-item list of the catalogue's item for a group or system.
Bytes make_item(bool group, const GUID& id) {
  shell::LPITEMIDLIST made = CSystemGroupPidl::Make(group, id);
  if (!made) throw ComError(E_OUTOFMEMORY);
  Bytes b = copy_list(made);
  CoTaskMemFree(made);
  return b;
}
// `folder` followed by the items of `item`.
Bytes combine(const Bytes& folder, shell::LPCITEMIDLIST item) {
  Bytes out(folder.begin(), folder.end() - 2);
  Bytes tail = copy_list(item);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

void notify_folder(shell::IShellFolder* folder, uint32_t event, shell::LPCITEMIDLIST item) {
  if (!folder) return;
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  if (SUCCEEDED(folder->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void())) && notify)
    notify->OnChange(static_cast<int32_t>(event), item, nullptr);
}

// Label editing in the list view under `window`, unless the program installed its own.
void edit_label(shell::HWND window, shell::LPCITEMIDLIST item) {
  LabelEditFunction editor;
  {
    std::lock_guard g(editor_mutex);
    editor = label_editor();
  }
  if (editor) {
    editor(window, item);
    return;
  }
  ComPtr<IUnknown> object;
  if (FAILED(FrvGetUnknownFromWindowHandle(window, object.put())) || !object) return;
  if (auto view = object.as<Ferovan::IFrvShellView>()) view->EditItemLabel(item);
}

// Copies `text` into a caller's buffer of `size` bytes.
HRESULT copy_out(const std::string& text, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return E_INVALIDARG;
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return S_OK;
}

HRESULT help_text(uintptr_t offset, char* buffer, uint32_t size) {
  int id = static_cast<int>(offset + kFrvMenuIdBase);
  if (!ui::resolve(root_module()).find_string(id)) return E_INVALIDARG;
  return copy_out(text(id), buffer, size);
}

class PushedSystem {
 public:
  explicit PushedSystem(ISystem* system) {
    if (!system) return;
    HRESULT hr = FrvPushSystem(system, &token_);
    if (FAILED(hr)) throw ComError(hr);
    pushed_ = true;
  }
  ~PushedSystem() {
    if (pushed_) FrvPopSystem(token_);
  }
  PushedSystem(const PushedSystem&) = delete;
  PushedSystem& operator=(const PushedSystem&) = delete;

 private:
  FrvSystemToken token_ = 0;
  bool pushed_ = false;
};

ComPtr<ISystemStore> create_store() {
  ComPtr<ISystemStore> store;
  HRESULT hr = CoCreateInstance(systems::CLSID_SystemStore, nullptr, CLSCTX_ALL, ISystemStore::iid, store.put_void());
  if (FAILED(hr)) {
    FrvReportCIErrorEvent(systems::CLSID_SystemStore, ISystemStore::iid, hr);
    throw FrvComError::from_thread(hr);
  }
  return store;
}

// ---- the background menu --------------------------------------------------------------------

class RootBackgroundMenu : public ComObject<RootBackgroundMenu, shell::IContextMenu> {
 public:
  RootBackgroundMenu(shell::IShellFolder* folder, shell::LPCITEMIDLIST folder_list, const GUID& group,
                     ISystemStore* store)
      : folder_(folder), list_(copy_list(folder_list)), group_(group), store_(retain(store)) {}
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<shell::IContextMenu>(this)}, riid, ppv); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, root_module(), kMenuBackground, first, kFrvMenuIdBase);
  }

  HRESULT InvokeCommand(shell::CMINVOKECOMMANDINFO* info) override {
    if (!info) return E_INVALIDARG;
    shell::HWND window = info->hwnd;
    unsigned command = shell::is_intresource(info->lpVerb) ? shell::intresource_value(info->lpVerb) + kFrvMenuIdBase : 0;
    try {
      switch (command) {
        case kCmdNewGroup:
          return new_group(window);
        case kCmdNewSystem:
          return new_system(window);
        case kCmdCollect:
          CollectSystems(window, &store(), group_, [this](const GUID& id) {
            Bytes item = make_item(false, id);
            notify_folder(folder_, shell::SHCNE_MKDIR, as_list(item));
          });
          return S_OK;
        case kCmdImport:
          return import(window);
        case kCmdExport:
          return export_to(window);
        case kCmdGroupProperties: {
          GUID id = group_;
          HRESULT hr = store().EditSystemGroup(&id);
          check_call(hr);
          if (hr == S_OK) check_call(store().Save());
          return S_OK;
        }
        default:
          platform::trace(channel(), 1, "InvokeCommand() fails");
          return E_INVALIDARG;
      }
    } catch (const ComError& e) {
      return FrvReportError(window, e);
    } catch (const std::exception& e) {
      platform::trace(channel(), 1, "InvokeCommand(): %s", e.what());
      return FrvReportError(window, ComError(E_FAIL));
    }
  }

  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t*, char* name, uint32_t size) override {
    switch (type) {
      case shell::GCS_VERBA:
        platform::trace(channel(), 1, "GetCommandString() fails");
        return E_FAIL;
      case shell::GCS_HELPTEXTA:
        return help_text(offset, name, size);
      case shell::GCS_VALIDATEA:
        return S_OK;
      default:
        return E_INVALIDARG;
    }
  }

 private:
  ISystemStore& store() {
    if (!store_) store_ = create_store();
    return *store_.get();
  }

  HRESULT new_group(shell::HWND window) {
    GUID gid = group_;
    ComPtr<systems::ISystemGroup> group;
    check_call(store().GetSystemGroup(&gid, group.put()));
    systems::SYSTEMGROUPINFO info{};
    info.flags = systems::SGIF_NAME;
    // The new folder's name in the user's language, ready for the person to change.
    const std::u16string name = platform::com::utf8_to_utf16(text(IDS_NEW_FOLDER)).substr(0, kMaxNameLength);
    std::copy(name.begin(), name.end(), info.szName);
    check_call(group->CreateSystemGroup(&info));
    check_call(store().Save());
    Bytes item = make_item(true, info.id);
    notify_folder(folder_, shell::SHCNE_MKDIR, as_list(item));
    edit_label(window, as_list(item));
    return S_OK;
  }

  HRESULT new_system(shell::HWND window) {
    GUID created{};
    if (RunNewSystemWizard(window, &store(), group_, &created) == ui::ID_WIZFINISH) {
      Bytes item = make_item(false, created);
      notify_folder(folder_, shell::SHCNE_MKDIR, as_list(item));
    }
    return S_OK;
  }

  HRESULT import(shell::HWND window) {
    ui::FileDialogRequest request;
    request.owner = window;
    request.filters = {{"CSV (*.csv)", "*.csv"}, {"XML (*.xml)", "*.xml"}};
    request.filter_index = 1;
    request.default_ext = "xml";
    request.must_exist = true;
    request.path_must_exist = true;
    auto path = ui::host().file_dialog(request);
    if (!path) return S_FALSE;
    std::u16string wide = utf8_to_utf16(*path);
    GUID gid = group_;
    HRESULT hr = store().Import(wide.data(), &gid);
    check_call(hr);
    if (hr == S_OK) {
      check_call(store().Save());
      FrvSHChangeNotify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), shell::SHCNF_FLUSH, as_list(list_), nullptr);
    }
    return S_OK;
  }

  HRESULT export_to(shell::HWND window) {
    ui::FileDialogRequest request;
    request.save = true;
    request.owner = window;
    request.filters = {{"XML (*.xml)", "*.xml"}};
    request.default_ext = "xml";
    request.overwrite_prompt = true;
    auto path = ui::host().file_dialog(request);
    if (!path) return S_FALSE;
    std::u16string wide = utf8_to_utf16(*path);
    GUID gid = group_;
    check_call(store().Export(wide.data(), &gid, 1));
    return S_OK;
  }

  shell::IShellFolder* folder_;  // the folder keeps this menu: no reference
  Bytes list_;
  GUID group_;
  ComPtr<ISystemStore> store_;
};

// ---- the menu of selected items -------------------------------------------------------------

struct Verb {
  const char* text;
  unsigned command;
};
constexpr Verb kVerbs[] = {{"explore", kCmdExplore},
                           {"properties", kCmdProperties},
                           {"open", kCmdOpen},
                           {"delete", kCmdRemove},
                           {"rename", kCmdRename}};

class SystemGroupContextMenu : public ComObject<SystemGroupContextMenu, shell::IContextMenu> {
 public:
  SystemGroupContextMenu(shell::IShellFolder* folder, shell::LPCITEMIDLIST folder_list, const GUID& group,
                         ISystemStore* store, uint32_t count, const shell::LPCITEMIDLIST* items)
      : folder_(retain(folder)), list_(copy_list(folder_list)), group_(group), store_(retain(store)) {
    for (uint32_t i = 0; i < count; ++i)
      if (items && items[i]) items_.push_back(copy_list(items[i]));
  }
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<shell::IContextMenu>(this)}, riid, ppv); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    try {
      ComPtr<ISystem> system = single_system();
      int menu_id = kMenuItems;
      if (system) {
        if (system->IsOfflineSystem() == S_OK)
          menu_id = kMenuOffline;
        else if (system->IsConnected(1, 0) == S_OK)
          menu_id = kMenuConnected;
      }
      HRESULT result = FrvLoadAndInstallMenu(menu, index, true, root_module(), menu_id, first, kFrvMenuIdBase);
      if (FAILED(result)) return result;
      auto at = [&](unsigned command) { return command - kFrvMenuIdBase + first; };
      // A group that holds groups or systems cannot be removed.
      for (const Bytes& item : items_) {
        if (!is_catalogue_item(as_list(item)) || !is_group(as_list(item)) || !store_) continue;
        GUID id = item_id(as_list(item));
        ComPtr<systems::ISystemGroup> group;
        if (SUCCEEDED(store_->GetSystemGroup(&id, group.put())) && group && group->HasChildren() == S_OK)
          menu.enable(at(kCmdRemove), false);
      }
      if (menu_id == kMenuConnected) {
        PushedSystem pushed(system.get());
        if (system->IsConnected(1, 0) != S_OK || frvtools::telvo_version() <= 9)
          menu.enable(at(kCmdMaintenanceLog), false);
        if (FrvIsAuthorized(kFeatureRestart) != S_OK) menu.enable(at(kCmdRestart), false);
        if (FrvIsAuthorized(kFeatureInitialize) != S_OK) menu.enable(at(kCmdInitializeData), false);
        if (FrvIsAuthorized(kFeatureSave) != S_OK) menu.enable(at(kCmdSaveData), false);
      }
      menu.set_default(at((flags & shell::CMF_EXPLORE) ? kCmdExplore : kCmdOpen));
      return result;
    } catch (const ComError&) {
      return E_FAIL;
    }
  }

  HRESULT InvokeCommand(shell::CMINVOKECOMMANDINFO* info) override {
    if (!info || items_.empty()) return E_INVALIDARG;
    unsigned command = 0;
    if (shell::is_intresource(info->lpVerb)) {
      command = shell::intresource_value(info->lpVerb) + kFrvMenuIdBase;
    } else {
      for (const Verb& v : kVerbs)
        if (std::strcmp(v.text, info->lpVerb) == 0) command = v.command;
      if (!command) return E_INVALIDARG;
    }
    shell::HWND window = info->hwnd;
    try {
      ComPtr<ISystem> system = single_system();
      PushedSystem pushed(system.get());
      switch (command) {
        case kCmdExplore:
        case kCmdOpen: {
          // Owned by the invoking window's parent (the browser frame); the results are not looked at.
          shell::HWND owner = window;
          if (ui::Window* w = ui::Window::from_handle(window); w && w->parent()) owner = w->parent()->handle();
          // Several items open in windows of their own, not one after the other in this one.
          if (items_.size() > 1) owner = 0;
          for (const Bytes& item : items_) {
            Bytes absolute = combine(list_, as_list(item));
            shell::SHELLEXECUTEINFOA execute;
            execute.fMask = shell::SEE_MASK_IDLIST | shell::SEE_MASK_CLASSNAME;
            execute.hwnd = owner;
            execute.lpVerb = command == kCmdExplore ? "explore" : "open";
            execute.lpClass = "folder";
            execute.lpIDList = absolute.data();
            execute.nShow = 1;  // SW_SHOWNORMAL
            shell::ShellExecuteExA(&execute);
          }
          return S_OK;
        }
        case kCmdExportOffline:
          return ExportOfflineData(window);
        case kCmdProperties:
          return shown_as_failure(window, [&] { return properties(); });
        case kCmdSaveData:
          return shown(window, [] { return SaveSystemData(); });
        case kCmdInitializeData:
          return shown(window, [&] { return InitializeSystemData(window); });
        case kCmdDisconnect:
          return shown_as_failure(window, [&] { return disconnect(window); });
        case kCmdRestart: {
          if (RestartSystem(window) != S_OK) return E_FAIL;
          collapse_first(window);
          return S_OK;
        }
        case kCmdRemove:
          return remove(window);
        case kCmdRename: {
          const Bytes& first = items_.front();
          shell::LPCITEMIDLIST last = as_list(first);
          while (shell::item_cb(shell::next_item(last)) != 0) last = shell::next_item(last);
          edit_label(window, last);
          return S_OK;
        }
        case kCmdMaintenanceLog:
          ShowMaintenanceLog(window);
          return S_OK;
        default:
          return E_INVALIDARG;
      }
    } catch (const ComError& e) {
      return e.error();
    }
  }

  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t*, char* name, uint32_t size) override {
    switch (type) {
      case shell::GCS_VERBA:
        for (const Verb& v : kVerbs)
          if (v.command == offset + kFrvMenuIdBase) return copy_out(v.text, name, size);
        return E_INVALIDARG;
      case shell::GCS_HELPTEXTA:
        return help_text(offset, name, size);
      case shell::GCS_VALIDATEA:
        return S_OK;
      default:
        return E_INVALIDARG;
    }
  }

 private:
  // The system when exactly one item is selected and it is a system; else none.
  ComPtr<ISystem> single_system() {
    if (items_.size() != 1 || !store_) return {};
    shell::LPCITEMIDLIST item = as_list(items_.front());
    if (!is_catalogue_item(item) || is_group(item)) return {};
    GUID id = item_id(item);
    ComPtr<ISystem> system;
    check_call(store_->GetSystem(&id, system.put()));
    return system;
  }

  // Errors of these commands are shown; the shell gets their HRESULT.
  template <class F>
  HRESULT shown(shell::HWND window, F&& f) {
    try {
      return f();
    } catch (const ComError& e) {
      return FrvReportError(window, e);
    } catch (int hr) {
      return FrvReportError(window, ComError(static_cast<HRESULT>(hr)));
    }
  }
  // Errors of these commands are shown; the shell gets E_FAIL.
  template <class F>
  HRESULT shown_as_failure(shell::HWND window, F&& f) {
    HRESULT hr = shown(window, std::forward<F>(f));
    return FAILED(hr) ? E_FAIL : hr;
  }

  HRESULT properties() {
    if (!store_) return E_UNEXPECTED;
    shell::LPCITEMIDLIST item = as_list(items_.front());
    if (!is_catalogue_item(item)) return E_INVALIDARG;
    GUID id = item_id(item);
    HRESULT hr = is_group(item) ? store_->EditSystemGroup(&id) : store_->EditSystem(&id);
    check_call(hr);
    if (hr == S_OK) {
      check_call(store_->Save());
      notify_folder(folder_.get(), shell::SHCNE_UPDATEDIR, item);
    }
    return hr;
  }

  HRESULT disconnect(shell::HWND window) {
    if (!store_) return E_UNEXPECTED;
    shell::LPCITEMIDLIST item = as_list(items_.front());
    if (!is_catalogue_item(item) || is_group(item)) return E_INVALIDARG;
    GUID id = item_id(item);
    ComPtr<ISystem> system;
    check_call(store_->GetSystem(&id, system.put()));
    PushedSystem pushed(system.get());
    int choice = 2;
    HRESULT hr = FrvDisconnectDialog(window, true, false, choice);
    if (hr == S_OK) {
      collapse_first(window);
      FrvDisconnectSystem(id, true, false, false, choice != 0);
    }
    return hr;
  }

  void collapse_first(shell::HWND window) {
    Bytes absolute = combine(list_, as_list(items_.front()));
    CollapseFolder(as_list(absolute), window);
  }

  HRESULT remove(shell::HWND window) {
    if (!store_) return E_UNEXPECTED;
    int question = kIdsRemoveSeveral;
    if (items_.size() == 1) {
      shell::LPCITEMIDLIST item = as_list(items_.front());
      question = is_catalogue_item(item) && is_group(item) ? kIdsRemoveGroup : kIdsRemoveSystem;
    }
    if (ui::message_box(window, text(question), text(kIdsConfirmRemove), ui::MB_YESNO | ui::MB_ICONWARNING) !=
        ui::IDYES)
      return S_FALSE;
    try {
      for (const Bytes& bytes : items_) {
        shell::LPCITEMIDLIST item = as_list(bytes);
        if (!is_catalogue_item(item)) continue;
        GUID id = item_id(item);
        if (is_group(item)) {
          check_call(store_->RemoveSystemGroup(&id));
        } else {
          remove_system(id);
        }
        check_call(store_->Save());
        notify_folder(folder_.get(), shell::SHCNE_RMDIR, item);
      }
    } catch (const ComError& e) {
      FrvReportError(window, e);
      return E_FAIL;
    }
    return S_OK;
  }

  // The catalogue entry goes first: should that fail, the system keeps its offline data. Only
  // then is the database folder removed (links inside are removed, never followed).
  void remove_system(GUID id) {
    ComPtr<ISystem> system;
    check_call(store_->GetSystem(&id, system.put()));
    std::string database;
    if (system->IsOfflineSystem() == S_OK) {
      HRESULT hr = FrvGetDatabasePath(database, system.get());
      if (FAILED(hr)) throw ComError(hr);
    }
    check_call(store_->RemoveSystem(&id));
    struct stat st {};
    if (!database.empty() && ::lstat(database.c_str(), &st) == 0) {
      HRESULT hr = FrvRemoveDirectory(database.c_str());
      if (FAILED(hr)) {
        platform::trace(channel(), 1, "cannot remove the offline data in %s", database.c_str());
        throw ComError(hr);
      }
    }
  }

  ComPtr<shell::IShellFolder> folder_;
  Bytes list_;
  GUID group_;
  ComPtr<ISystemStore> store_;
  std::vector<Bytes> items_;
};

}  // namespace

LabelEditFunction SetLabelEditor(LabelEditFunction f) {
  std::lock_guard g(editor_mutex);
  std::swap(label_editor(), f);
  return f;
}

HRESULT CreateSystemGroupContextMenu(shell::HWND, shell::IShellFolder* folder, shell::LPCITEMIDLIST folder_list,
                                     const GUID& group, ISystemStore* store, uint32_t count,
                                     const shell::LPCITEMIDLIST* items, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (count == 0 || !items) return E_INVALIDARG;
  return SystemGroupContextMenu::create_instance(nullptr, riid, out, folder, folder_list, group, store, count, items);
}

HRESULT CreateRootBackgroundMenu(shell::HWND, shell::IShellFolder* folder, shell::LPCITEMIDLIST folder_list,
                                 const GUID& group, ISystemStore* store, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return RootBackgroundMenu::create_instance(nullptr, riid, out, folder, folder_list, group, store);
}

// The root folder's menu seam.
HRESULT CreateItemMenu(HWND owner, IShellFolder* folder, LPCITEMIDLIST folder_list, const GUID& group,
                       systems::ISystemStore* store, uint32_t count, const LPCITEMIDLIST* items, REFIID riid,
                       void** out) {
  return CreateSystemGroupContextMenu(owner, folder, folder_list, group, store, count, items, riid, out);
}

HRESULT CreateFolderMenu(HWND owner, IShellFolder* folder, LPCITEMIDLIST folder_list, const GUID& group,
                         systems::ISystemStore* store, REFIID riid, void** out) {
  return CreateRootBackgroundMenu(owner, folder, folder_list, group, store, riid, out);
}

}  // namespace frvtop
