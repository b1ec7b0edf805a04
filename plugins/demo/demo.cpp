/*
 * Shows the records of DemoStore as two shell folders and supplies the context menu of their items
 * and the module's class table. The containers pack each record into an item list marked "DMO",
 * and later calls get the record back by decoding that list through DemoItem::payload(), which
 * throws for a list of any other form. The top folder lists parent 0 and binds its folder items to
 * the archive folder, which lists parent 10. Menu commands lead to a record sheet or, from the
 * background, to the wizard, after which the container is emptied and the views are told.
 */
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
#include "ferovan/item_menu.h"
#include "ferovan/registration.h"
#include "demo_sheets.h"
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


// Accepts an item only if its size is exactly that of a payload plus the two size bytes, its tag
// is "DMO" and its version byte is 1. The returned reference points into the item list and is
// valid only as long as that list.
const DemoPayload& DemoItem::payload() const {
  const auto* p = reinterpret_cast<const uint8_t*>(list());
  // The size is compared first, so that the tag and version are not read beyond the end of a
  // shorter item. Offset 5 is the version: two size bytes and three tag bytes precede it.
  if (shell::item_cb(list()) != 2 + sizeof(DemoPayload) || std::memcmp(p + 2, "DMO", 3) != 0 || p[5] != 1)
    throw CPidlContainer::e_unknown_pidl();
  return *reinterpret_cast<const DemoPayload*>(p + 2);
}

std::string DemoItem::name() const {
  const DemoPayload& d = payload();
  // strnlen stops at the end of the field, so a name without a terminating zero is still read
  // within bounds.
  return std::string(d.name, strnlen(d.name, sizeof d.name));
}

// Returns a list that the caller owns, or null if it could not be created.
shell::LPITEMIDLIST make_item(const std::string& name, uint16_t number, bool folder) {
  DemoPayload d{};
  std::memcpy(d.tag, "DMO", 3);
  d.version = 1;
  d.folder = folder ? 1 : 0;
  d.number = number;
  // Copies at most one byte less than the field holds. The payload was zeroed, so the last byte
  // ends the name, and a longer name is cut.
  std::memcpy(d.name, name.data(), std::min(name.size(), sizeof d.name - 1));
  Ferovan::CPidl p;
  if (!p.Create(&d, sizeof d)) return nullptr;
  return p.Detach();
}

namespace {

// Appends to `items`. If memory runs out, the items already made stay in the vector, and the
// caller has to deal with them.
HRESULT fill(uint16_t parent, std::vector<shell::LPITEMIDLIST>& items) {
  for (const DemoRecord& r : DemoStore::instance().list(parent)) {
    shell::LPITEMIDLIST item = make_item(name_of(r), r.number, r.folder != 0);
    if (!item) return platform::com::E_OUTOFMEMORY;
    items.push_back(item);
  }
  return S_OK;
}

struct TopContainer : CPidlContainer {
  HRESULT GetPidls(shell::HWND, platform::com::DWORD, std::vector<shell::LPITEMIDLIST>& items) override {
    return fill(0, items);
  }
};

// The parent number is fixed; it is not taken from the item through which the folder was opened.
struct ArchiveContainer : CPidlContainer {
  HRESULT GetPidls(shell::HWND, platform::com::DWORD, std::vector<shell::LPITEMIDLIST>& items) override {
    return fill(10, items);
  }
};

// The numbers 0 and 1 are the ones column_text() and compare() test for, so a new column has to be
// added there too.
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
    // Only the low 16 bits name the column. make_item() takes 16-bit numbers, so the difference
    // lies between -65535 and 65535 and cannot overflow an int.
    if ((column & 0xFFFF) == 1) return int(a.payload().number) - int(b.payload().number);
    return a.name().compare(b.name());
  }

  // Answers with the attributes that all items share, limited to those the caller asked for. A
  // folder and a record together leave only the property sheet bit.
  HRESULT GetAttributesOf(platform::com::ULONG count, LPCITEMIDLIST* items, platform::com::ULONG* in_out) override {
    if (!in_out || (count && !items)) return E_POINTER;
    return Base::Guarded([&] {
      // Starts with all bits set, so that the first item decides; with no items the caller's
      // request comes back unchanged.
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
      // Only a single item is bound: a list that leads further down is refused, not followed.
      if (!item.is_folder() || shell::next_item(pidl)) return E_INVALIDARG;
      ComPtr<shell::IPersistFolder> child;
      HRESULT hr = platform::com::CoCreateInstance(CLSID_DemoArchiveFolder, nullptr, platform::com::CLSCTX_INPROC_SERVER,
                                                   shell::IPersistFolder::iid, child.put_void());
      if (platform::com::FAILED(hr)) return hr;
      // The child needs its full path, which is this folder's own list with the item appended. The
      // combined list belongs to this function and is freed whether or not Initialize succeeds.
      shell::LPITEMIDLIST absolute = shell::combine_lists(this->AbsoluteList().list(), pidl);
      if (!absolute) return platform::com::E_OUTOFMEMORY;
      hr = child->Initialize(absolute);
      shell::free_list(absolute);
      (void)bind;
      return platform::com::FAILED(hr) ? hr : child->QueryInterface(riid, ppv);
    });
  }

  HRESULT GetUIObjectOf(shell::HWND, platform::com::ULONG count, LPCITEMIDLIST* items, REFIID riid,
                        platform::com::ULONG*, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // A context menu for at least one item is the only object offered; other requests get
    // E_NOINTERFACE, with *ppv already null.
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

  // The background menu's "New record...": the wizard, then the folder reads its records again
  // and its views hear of it.
  HRESULT OnBackgroundCommand(shell::HWND owner, unsigned command) {
    if (command != Ferovan::kMenuCommandBase) return E_INVALIDARG;
    HRESULT hr = run_new_record_wizard(owner, nullptr);
    // Success codes other than S_OK also end here, so the folder is read again only after the
    // wizard reports S_OK.
    if (hr != S_OK) return hr;
    // Emptied before the announcement, because a view that reacts to it would otherwise be given
    // the old records.
    GetContainer().Clear();
    return AnnounceFolderChange();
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

constexpr unsigned kCmdOpen = Ferovan::kMenuCommandBase + 0;
// The offsets from kMenuCommandBase must match the ids that QueryContextMenu gives out: first + 0
// for Open and first + 1 for Properties.
constexpr unsigned kCmdProperties = Ferovan::kMenuCommandBase + 1;
const Ferovan::MenuVerb kVerbs[] = {{"open", kCmdOpen}, {"properties", kCmdProperties}};

class ContextMenu final : public Ferovan::CItemMenu<ContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kVerbs; }
  static const platform::ui::ModuleResources& module_resources() { return zltdemo::module_resources(); }

  HRESULT QueryContextMenu(platform::ui::Menu& menu, uint32_t index, uint32_t first, uint32_t last,
                           uint32_t flags) override {
    // Two ids are needed, first and first + 1, even when only one entry is inserted.
    if (last < first + 1) return E_INVALIDARG;
    platform::ui::ModuleScope scope(module_resources());
    const bool one = Items().size() == 1;
    const bool folder = one && is_folder(0);
    uint32_t at = index;
    if (folder) {
      auto open = platform::ui::MenuItem::command(first + 0, platform::ui::load_string(IDS_OPEN));
      open.is_default = !(flags & shell::CMF_NODEFAULT);
      menu.insert(at++, open);
    }
    // A query for the default entry alone gets just Open for a folder. For a record, or for
    // several items, Properties is inserted in its place.
    if (!(flags & shell::CMF_DEFAULTONLY) || !folder) {
      auto properties = platform::ui::MenuItem::command(first + 1, platform::ui::load_string(IDS_PROPERTIES));
      // With several items the entry stays visible but gray, matching OnCommand, which handles a
      // single item.
      properties.grayed = !one;
      if (!folder && !(flags & shell::CMF_NODEFAULT)) properties.is_default = true;
      menu.insert(at, properties);
    }
    // The code part of the result is the highest id offset used plus one. Properties has offset 1,
    // so it is 2 whether or not Open was inserted.
    return static_cast<HRESULT>(2);
  }

  HRESULT OnCommand(shell::HWND invoking, unsigned command) {
    // Checked again here, because a verb can arrive without the menu having been shown, so a gray
    // or absent entry does not rule the command out.
    if (Items().size() != 1 || (command == kCmdOpen && !is_folder(0))) return E_FAIL;
    try {
      if (command == kCmdOpen) return OpenItems(invoking, false);
      if (command == kCmdProperties) {
        HRESULT hr = show_record_sheet(invoking, DemoItem(Items()[0].list()).payload().number);
        // Other success codes of the sheet are reduced to S_OK.
        return platform::com::FAILED(hr) ? hr : S_OK;
      }
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return E_INVALIDARG;
    }
    return E_INVALIDARG;
  }

 private:
  // An item that cannot be decoded counts as no folder. The exception has to end here, since
  // QueryContextMenu does not catch it.
  bool is_folder(size_t i) const {
    try {
      return DemoItem(Items()[i].list()).is_folder();
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return false;
    }
  }
};

// ---- Module: the class table, from which the entry points and the registration come.

constexpr uint32_t kFolderAttributes = shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER | shell::SFGAO_BROWSABLE;

// The demo folder is a junction of the desktop.
const Ferovan::RegistryRow kJunctionRows[] = {
    {reg::Hive::ClassesRoot, "CLSID\\%CLSID%\\ShellFolder", "Attributes", nullptr, kFolderAttributes},
    {reg::Hive::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\%CLSID%", "",
     "%TheNameOfTheGame%", 0, true},
};

// Only the demo folder has junction rows; the archive folder is created by BindToObject when a
// folder item is opened.
const Ferovan::ModuleClass kClasses[] = {
    {.clsid = CLSID_DemoFolder,
     .create = &DemoFolder::create,
     .name = IDS_FOLDER_NAME,
     .attributes = kFolderAttributes,
     .prog_id = "ZltDemo.Folder.1",
     .rows = kJunctionRows},
    {.clsid = CLSID_DemoArchiveFolder,
     .create = &ArchiveFolder::create,
     .fixed_name = "Demo Archive Folder",
     .attributes = shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE,
     .prog_id = "ZltDemo.Archive.1"},
};

Ferovan::CFrvModule g_module({"zltdemo", "zltdemo.dll", &module_resources, kClasses});

}  // namespace

// Sets the folder and the items before the menu is handed out. The local pointer gives up its
// reference on return, and the caller keeps the one from QueryInterface.
HRESULT create_context_menu(LPCITEMIDLIST list, uint32_t count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
  ComPtr<shell::IContextMenu> menu;
  HRESULT hr = ContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void());
  if (platform::com::FAILED(hr)) return hr;
  // The downcast holds because create_instance of this very class made the object.
  auto* impl = static_cast<ContextMenu*>(menu.get());
  impl->SetFolder(nullptr, list);
  impl->SetItems(count, items);
  return menu->QueryInterface(riid, ppv);
}

}  // namespace zltdemo

// The module object is in an unnamed namespace inside zltdemo, so it can be named like this only
// within this file.
FEROVAN_MODULE_ENTRY_POINTS(zltdemo::g_module)
