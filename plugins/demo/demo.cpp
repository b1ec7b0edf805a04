#include "demo.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "platform/shell/execute.h"
#include "ui/property_sheet.h"
#include "zltdemo_res.h"

namespace zltdemo {

namespace reg = platform::registry;
namespace shell = platform::shell;
using platform::com::ComPtr;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_NOINTERFACE;
using platform::com::E_POINTER;
using platform::com::REFIID;
using platform::com::S_FALSE;
using platform::com::S_OK;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;

const platform::ui::ModuleResources& module_resources() { return zltdemo_resources(); }

const DemoPayload& DemoItem::payload() const {
  const auto* p = reinterpret_cast<const uint8_t*>(list());
  if (shell::item_cb(list()) != 2 + sizeof(DemoPayload) || std::memcmp(p + 2, "DMO", 3) != 0 || p[5] != 1)
    throw CPidlContainer::e_unknown_pidl();
  return *reinterpret_cast<const DemoPayload*>(p + 2);
}

std::string DemoItem::name() const {
  const DemoPayload& d = payload();
  return std::string(d.name, strnlen(d.name, sizeof d.name));
}

shell::LPITEMIDLIST make_item(const std::string& name, uint16_t number, bool folder) {
  DemoPayload d{};
  std::memcpy(d.tag, "DMO", 3);
  d.version = 1;
  d.folder = folder ? 1 : 0;
  d.number = number;
  std::memcpy(d.name, name.data(), std::min(name.size(), sizeof d.name - 1));
  Ferovan::CPidl p;
  if (!p.Create(&d, sizeof d)) return nullptr;
  return p.Detach();
}

namespace {

struct Record {
  const char* name;
  uint16_t number;
  bool folder;
};

HRESULT fill(std::span<const Record> records, std::vector<shell::LPITEMIDLIST>& items) {
  for (const Record& r : records) {
    shell::LPITEMIDLIST item = make_item(r.name, r.number, r.folder);
    if (!item) return platform::com::E_OUTOFMEMORY;
    items.push_back(item);
  }
  return S_OK;
}

struct TopContainer : CPidlContainer {
  HRESULT GetPidls(shell::HWND, platform::com::DWORD, std::vector<shell::LPITEMIDLIST>& items) override {
    static const Record records[] = {{"Alpha", 1, false}, {"Beta", 2, false}, {"Gamma", 3, false}, {"Archive", 10, true}};
    return fill(records, items);
  }
};

struct ArchiveContainer : CPidlContainer {
  HRESULT GetPidls(shell::HWND, platform::com::DWORD, std::vector<shell::LPITEMIDLIST>& items) override {
    static const Record records[] = {{"Delta", 4, false}, {"Epsilon", 5, false}};
    return fill(records, items);
  }
};

// The shared list view's class (the list view module).
constexpr platform::com::CLSID kListViewClass = platform::com::make_guid("a3071338-06bd-11d3-ad86-00e02935d8c8");

const FolderColumn kColumns[] = {{IDS_NAME, 0, 150}, {IDS_NUMBER, 1, 80}};

// What both demo folders share; `Self` gives the class id and the container.
template <class Self, class Container>
class DemoFolderBase : public Ferovan::FolderBase<Self, DemoItem, Container> {
  using Base = Ferovan::FolderBase<Self, DemoItem, Container>;

 public:
  static const platform::ui::ModuleResources& module_resources() { return zltdemo::module_resources(); }
  static std::span<const FolderColumn> columns() { return kColumns; }

  std::string column_text(const DemoItem& item, int column) {
    return column == 0 ? item.name() : std::to_string(item.payload().number);
  }
  int compare(shell::LPARAM column, const DemoItem& a, const DemoItem& b) {
    if ((column & 0xFFFF) == 1) return int(a.payload().number) - int(b.payload().number);
    return a.name().compare(b.name());
  }

  HRESULT GetAttributesOf(platform::com::ULONG count, LPCITEMIDLIST* items, platform::com::ULONG* in_out) override {
    if (!in_out || (count && !items)) return E_POINTER;
    return Base::Guarded([&] {
      platform::com::ULONG common = ~0u;
      for (platform::com::ULONG i = 0; i < count; ++i) {
        const DemoItem item(items[i]);
        common &= item.is_folder() ? shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET
                                   : shell::SFGAO_HASPROPSHEET;
      }
      *in_out &= common;
      return S_OK;
    });
  }

  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, platform::com::DWORD, shell::STRRET* name) override {
    if (!name) return E_POINTER;
    return Base::Guarded([&] {
      const std::string text = DemoItem(pidl).name();
      name->uType = shell::STRRET_CSTR;
      std::memcpy(name->cStr, text.c_str(), text.size() + 1);
      return S_OK;
    });
  }

  HRESULT BindToObject(LPCITEMIDLIST pidl, platform::com::IUnknown* bind, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return Base::Guarded([&]() -> HRESULT {
      const DemoItem item(pidl);
      if (!item.is_folder() || shell::next_item(pidl)) return E_INVALIDARG;
      ComPtr<shell::IPersistFolder> child;
      HRESULT hr = platform::com::CoCreateInstance(CLSID_DemoArchiveFolder, nullptr, platform::com::CLSCTX_INPROC_SERVER,
                                                   shell::IPersistFolder::iid, child.put_void());
      if (platform::com::FAILED(hr)) return hr;
      shell::LPITEMIDLIST absolute = shell::combine_lists(this->AbsoluteList().list(), pidl);
      if (!absolute) return platform::com::E_OUTOFMEMORY;
      hr = child->Initialize(absolute);
      shell::free_list(absolute);
      (void)bind;
      return platform::com::FAILED(hr) ? hr : child->QueryInterface(riid, ppv);
    });
  }

  HRESULT CreateViewObject(shell::HWND, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!(riid == shell::IShellView::iid || riid == shell::IShellView2::iid || riid == shell::IShellView3::iid))
      return E_NOINTERFACE;
    // Every folder shows its records through the shared list view.
    ComPtr<Ferovan::IFrvShellView> view;
    HRESULT hr = platform::com::CoCreateInstance(kListViewClass, nullptr, platform::com::CLSCTX_INPROC_SERVER,
                                                 Ferovan::IFrvShellView::iid, view.put_void());
    if (platform::com::FAILED(hr)) return hr;
    hr = view->Initialize(static_cast<shell::IShellFolder*>(static_cast<Ferovan::IFrvShellFolder*>(this)),
                          this->AbsoluteList().list());
    return platform::com::FAILED(hr) ? hr : view->QueryInterface(riid, ppv);
  }

  HRESULT GetUIObjectOf(shell::HWND, platform::com::ULONG count, LPCITEMIDLIST* items, REFIID riid,
                        platform::com::ULONG*, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!(riid == shell::IContextMenu::iid) || count == 0 || !items) return E_NOINTERFACE;
    return create_context_menu(this->AbsoluteList().list(), count, items, riid, ppv);
  }
};

class DemoFolder final : public DemoFolderBase<DemoFolder, TopContainer> {
 public:
  static constexpr platform::com::CLSID kClsid = CLSID_DemoFolder;
  static const char* class_name() { return "CDemoFolder"; }
  static HRESULT create(platform::com::IUnknown* outer, REFIID riid, void** ppv) {
    return create_instance(outer, riid, ppv);
  }
};

class ArchiveFolder final : public DemoFolderBase<ArchiveFolder, ArchiveContainer> {
 public:
  static constexpr platform::com::CLSID kClsid = CLSID_DemoArchiveFolder;
  static const char* class_name() { return "CDemoArchiveFolder"; }
  static HRESULT create(platform::com::IUnknown* outer, REFIID riid, void** ppv) {
    return create_instance(outer, riid, ppv);
  }
};

// ---- Context menu: Open (folders) and Properties (one record).

class ContextMenu final : public platform::com::ComObject<ContextMenu, shell::IContextMenu> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<shell::IContextMenu>(this)}, riid, ppv);
  }

  HRESULT QueryContextMenu(platform::ui::Menu& menu, uint32_t index, uint32_t first, uint32_t last,
                           uint32_t flags) override {
    if (last < first + 1) return E_INVALIDARG;
    platform::ui::ModuleScope scope(module_resources());
    const bool one = items_.size() == 1;
    const bool folder = one && is_folder(0);
    uint32_t at = index;
    if (folder) {
      auto open = platform::ui::MenuItem::command(first + 0, platform::ui::load_string(IDS_OPEN));
      open.is_default = !(flags & shell::CMF_NODEFAULT);
      menu.insert(at++, open);
    }
    if (!(flags & shell::CMF_DEFAULTONLY) || !folder) {
      auto properties = platform::ui::MenuItem::command(first + 1, platform::ui::load_string(IDS_PROPERTIES));
      properties.grayed = !one;
      if (!folder && !(flags & shell::CMF_NODEFAULT)) properties.is_default = true;
      menu.insert(at, properties);
    }
    return static_cast<HRESULT>(2);
  }

  HRESULT InvokeCommand(shell::CMINVOKECOMMANDINFO* info) override {
    if (!info || info->cbSize != sizeof(shell::CMINVOKECOMMANDINFO)) return E_INVALIDARG;
    int command = -1;
    if (shell::is_intresource(info->lpVerb))
      command = shell::intresource_value(info->lpVerb);
    else if (info->lpVerb && std::strcmp(info->lpVerb, "open") == 0)
      command = 0;
    else if (info->lpVerb && std::strcmp(info->lpVerb, "properties") == 0)
      command = 1;
    if (items_.size() != 1 || (command == 0 && !is_folder(0))) return E_FAIL;
    try {
      if (command == 0) {
        shell::LPITEMIDLIST absolute = shell::combine_lists(list(), item(0));
        shell::SHELLEXECUTEINFOA execute;
        execute.fMask = shell::SEE_MASK_IDLIST;
        execute.hwnd = info->hwnd;
        execute.lpVerb = "open";
        execute.lpIDList = absolute;
        const bool shown = shell::ShellExecuteExA(&execute);
        shell::free_list(absolute);
        return shown ? S_OK : E_FAIL;
      }
      if (command == 1) {
        show_properties(info->hwnd, DemoItem(item(0)));
        return S_OK;
      }
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return E_INVALIDARG;
    }
    return E_INVALIDARG;
  }

  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t*, char* name, uint32_t size) override {
    if (offset > 1) return E_INVALIDARG;
    if (type == shell::GCS_VALIDATEA) return S_OK;
    if (!name || size == 0) return E_POINTER;
    const char* text = nullptr;
    if (type == shell::GCS_VERBA)
      text = offset == 0 ? "open" : "properties";
    else if (type == shell::GCS_HELPTEXTA)
      text = offset == 0 ? "Opens the folder." : "Shows the record's properties.";
    else
      return E_INVALIDARG;
    Ferovan::CopyTextTo(text, name, size);
    return S_OK;
  }

  ContextMenu(LPCITEMIDLIST folder, uint32_t count, LPCITEMIDLIST* items) {
    const auto* f = reinterpret_cast<const uint8_t*>(folder);
    const size_t size = shell::idlist_size(folder);
    list_ = size ? std::vector<uint8_t>(f, f + size) : std::vector<uint8_t>{0, 0};
    for (uint32_t i = 0; i < count; ++i) {
      const auto* b = reinterpret_cast<const uint8_t*>(items[i]);
      std::vector<uint8_t> one(b, b + shell::item_cb(items[i]));
      one.push_back(0);
      one.push_back(0);
      items_.push_back(std::move(one));
    }
  }

 private:
  LPCITEMIDLIST list() const { return reinterpret_cast<LPCITEMIDLIST>(list_.data()); }
  LPCITEMIDLIST item(size_t i) const { return reinterpret_cast<LPCITEMIDLIST>(items_[i].data()); }
  bool is_folder(size_t i) const {
    try {
      return DemoItem(item(i)).is_folder();
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return false;
    }
  }
  std::vector<uint8_t> list_;
  std::vector<std::vector<uint8_t>> items_;
};

// ---- The property page.

class GeneralPage : public platform::ui::PropertyPage {
 public:
  GeneralPage(std::string name, uint16_t number)
      : PropertyPage(platform::ui::ResourceRef{&module_resources()}, IDD_GENERAL),
        name_(std::move(name)),
        number_(number) {}

 protected:
  bool on_init_dialog() override {
    set_text(IDC_NAME, name_);
    set_text(IDC_NUMBER, std::to_string(number_));
    return true;
  }

 private:
  std::string name_;
  uint16_t number_;
};

// ---- Module: class table, registration.

platform::com::ModuleCounter& counter() {
  static platform::com::ModuleCounter c;
  return c;
}

const platform::com::ClassInfo kClasses[] = {
    {CLSID_DemoFolder, "ZltDemo.Folder.1", "ZltDemo.Folder", "Demo Folder", "Apartment", &DemoFolder::create,
     &counter()},
    {CLSID_DemoArchiveFolder, "ZltDemo.Archive.1", "ZltDemo.Archive", "Demo Archive Folder", "Apartment",
     &ArchiveFolder::create, &counter()},
};

struct Lifetime {
  Lifetime() { platform::com::register_classes(kClasses, std::size(kClasses)); }
  ~Lifetime() { platform::com::unregister_classes(kClasses, std::size(kClasses)); }
} g_lifetime;

std::string own_path() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&own_path), &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  return ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

std::string class_key(const platform::com::CLSID& clsid) { return "CLSID\\" + platform::com::guid_to_string(clsid); }

}  // namespace

HRESULT create_context_menu(LPCITEMIDLIST list, uint32_t count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
  return ContextMenu::create_instance(nullptr, riid, ppv, list, count, items);
}

void show_properties(shell::HWND owner, const DemoItem& item) {
  platform::ui::PropertySheet sheet(item.name());
  sheet.set_prop_title(true);
  sheet.add_page(platform::ui::make_page_handle(std::make_unique<GeneralPage>(item.name(), item.payload().number), {}));
  sheet.do_modal(owner);
}

HRESULT register_server(const std::string& path) {
  reg::Store& s = reg::store();
  auto ok = [](reg::Status st) { return st == reg::Status::Ok; };
  bool good = true;
  platform::ui::ModuleScope scope(module_resources());
  const std::string name = platform::ui::load_string(IDS_FOLDER_NAME);
  for (const auto& c : kClasses) {
    const std::string key = class_key(c.clsid);
    s.delete_tree(reg::Hive::ClassesRoot, key);
    good = good && ok(s.set_value(reg::Hive::ClassesRoot, key, "", reg::Value::string(c.clsid == CLSID_DemoFolder ? name : c.description)));
    good = good && ok(s.set_value(reg::Hive::ClassesRoot, key + "\\InprocServer32", "", reg::Value::string(path)));
    good = good && ok(s.set_value(reg::Hive::ClassesRoot, key + "\\InprocServer32", "ThreadingModel",
                                  reg::Value::string(c.threading_model)));
  }
  // The junction: a folder of the desktop with sub-folders.
  const std::string junction = reg::join(shell::kNameSpaceKey, platform::com::guid_to_string(CLSID_DemoFolder));
  good = good && ok(s.set_value(reg::Hive::LocalMachine, junction, "", reg::Value::string(name)));
  good = good && ok(s.set_value(reg::Hive::ClassesRoot, class_key(CLSID_DemoFolder) + "\\ShellFolder", "Attributes",
                                reg::Value::dword(shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER |
                                                  shell::SFGAO_BROWSABLE)));
  return good ? S_OK : E_FAIL;
}

HRESULT unregister_server() {
  reg::Store& s = reg::store();
  for (const auto& c : kClasses) s.delete_tree(reg::Hive::ClassesRoot, class_key(c.clsid));
  const reg::Status st =
      s.delete_tree(reg::Hive::LocalMachine, reg::join(shell::kNameSpaceKey, platform::com::guid_to_string(CLSID_DemoFolder)));
  return st == reg::Status::Ok || st == reg::Status::NotFound ? S_OK : E_FAIL;
}

}  // namespace zltdemo

// Entry points of an in-process server, found with dlsym by the component runtime and regsvr.
#define ZLTDEMO_EXPORT extern "C" __attribute__((visibility("protected")))
ZLTDEMO_EXPORT platform::com::HRESULT DllGetClassObject(platform::com::REFCLSID clsid, platform::com::REFIID riid,
                                                        void** ppv) {
  if (!ppv) return platform::com::E_POINTER;
  *ppv = nullptr;
  for (const auto& c : zltdemo::kClasses)
    if (c.clsid == clsid) return platform::com::get_class_factory(c, riid, ppv);
  return platform::com::CLASS_E_CLASSNOTAVAILABLE;
}
ZLTDEMO_EXPORT platform::com::HRESULT DllCanUnloadNow() {
  return zltdemo::counter().can_unload() ? platform::com::S_OK : platform::com::S_FALSE;
}
ZLTDEMO_EXPORT platform::com::HRESULT DllRegisterServer() { return zltdemo::register_server(zltdemo::own_path()); }
ZLTDEMO_EXPORT platform::com::HRESULT DllUnregisterServer() { return zltdemo::unregister_server(); }
