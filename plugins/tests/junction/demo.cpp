// The fixture's folders: the top folder (a junction of the desktop) with its records and the
// archive sub-folder, both row folders of the kit with the item menu of the module's resources.
#include "demo.h"

#include <cstring>

#include "demo_sheets.h"
#include "ferovan/row_folder.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "zltdemo_res.h"

namespace zltdemo {

namespace shell = platform::shell;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using platform::com::ComPtr;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_POINTER;
using platform::com::REFIID;
using platform::com::S_OK;

// Accepts a list whose size word is exactly 2 plus the payload and which has the tag DMO in bytes
// 2 to 4 and version 1 in byte 5. Null and size are tested before the contents, so a shorter
// foreign item is not read past its end. make_item writes the same tag and version, so the two
// must change together.
bool is_demo_item(LPCITEMIDLIST item) {
  const auto* p = reinterpret_cast<const uint8_t*>(item);
  return item && shell::item_cb(item) == 2 + sizeof(DemoPayload) && std::memcmp(p + 2, "DMO", 3) == 0 && p[5] == 1;
}

// The reference points into the item list itself, so it must not outlive it. A null or foreign
// list throws here, which is how name(), column_text and compare refuse one.
const DemoPayload& DemoItem::payload() const {
  if (!is_demo_item(list())) throw CPidlContainer::e_unknown_pidl();
  return *reinterpret_cast<const DemoPayload*>(reinterpret_cast<const uint8_t*>(list()) + 2);
}

std::string DemoItem::name() const {
  const DemoPayload& d = payload();
  // strnlen stops at the end of the field, since a name that fills it has no zero; make_item
  // leaves one, but is_demo_item does not check for it.
  return std::string(d.name, strnlen(d.name, sizeof d.name));
}

// A name too long for the field is cut so that the last zero of the cleared payload still ends it.
// The caller owns the returned list; null means it could not be created.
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

HRESULT fill(uint16_t parent, std::vector<shell::LPITEMIDLIST>& items) {
  for (const DemoRecord& r : DemoStore::instance().list(parent)) {
    shell::LPITEMIDLIST item = make_item(name_of(r), r.number, r.folder != 0);
    // The items made so far stay in `items` when a later one fails.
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

struct ArchiveContainer : CPidlContainer {
  HRESULT GetPidls(shell::HWND, platform::com::DWORD, std::vector<shell::LPITEMIDLIST>& items) override {
    // The parent number is fixed, so an archive folder lists the records under 10 whichever folder
    // record it was opened from.
    return fill(10, items);
  }
};

const FolderColumn kColumns[] = {{IDS_NAME, 0, 150}, {IDS_NUMBER, 1, 80}};
constexpr Ferovan::MenuVerb kVerbs[] = {{"open", ID_OPEN}, {"properties", ID_PROPERTIES}};

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("zltdemo");
  return channel;
}

struct DemoTraits {
  // The zltdemo:: qualifier is required here and in trace_channel: without it the name would find
  // this member and the call would recurse.
  static const platform::ui::ModuleResources& module_resources() { return zltdemo::module_resources(); }
  static platform::TraceChannel trace_channel() { return zltdemo::trace_channel(); }
  struct NotHeld : CPidlContainer::e_unknown_pidl {};  // items are read from their own bytes
  static constexpr unsigned kExploreCommand = 0xFFFFFFFF, kOpenCommand = ID_OPEN;
  static constexpr const char* kViewGroup = "Demo";
  static constexpr bool kAttributesWithoutItems = false;
};

// What both demo folders share: the columns, the orders, the attributes, the names and the item
// menu (Open on one folder record, Properties of one record); `Self` gives the class id and the
// container.
template <class Self, class Container>
class DemoFolderBase : public Ferovan::RowFolder<Self, DemoItem, Container, DemoTraits> {
 public:
  static constexpr bool kPlainNames = true;  // a record's name is its name alone
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }

  std::string column_text(const DemoItem& item, int column) {
    return column == 0 ? item.name() : std::to_string(item.payload().number);
  }
  int image_index(const DemoItem&) { return 0; }

  bool is_item(LPCITEMIDLIST item) const { return is_demo_item(item); }
  int compare(shell::LPARAM column, const DemoItem& a, const DemoItem& b) {
    // Only the low 16 bits are the column; the shell puts flags above them. The numbers start as
    // uint16_t, so their difference fits an int: 3 against 10 gives -7. Other columns compare
    // names byte by byte, which puts "Zeta" before "alpha".
    if ((column & 0xFFFF) == 1) return int(a.payload().number) - int(b.payload().number);
    return a.name().compare(b.name());
  }

  // What every selected record has: folders open and browse, every record has a sheet.
  platform::com::ULONG attributes_of(platform::com::ULONG count, LPCITEMIDLIST* items, platform::com::ULONG requested) {
    // Starts with all bits set, and each item removes what it lacks: a folder and a plain record
    // together leave only SFGAO_HASPROPSHEET.
    platform::com::ULONG common = ~0u;
    for (platform::com::ULONG i = 0; i < count; ++i)
      common &= DemoItem(items[i]).is_folder() ? shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET
                                               : shell::SFGAO_HASPROPSHEET;
    return requested & common;
  }
  std::string name_of(LPCITEMIDLIST pidl) { return DemoItem(pidl).name(); }

  Ferovan::RowMenuChoice menu_of(const std::vector<Ferovan::CPidl>& items, bool background) {
    // Kept for adjust_menu, which receives the menu's id but not the items, so it is set before
    // any return.
    selected_ = items.size();
    if (background) return Self::background_menu();
    // Two selected folders get the record menu, as does a foreign item, because is_folder answers
    // false for it.
    if (items.size() == 1 && is_folder(items[0])) return std::pair{IDM_FOLDER_ITEM, ID_OPEN};
    return std::pair{IDM_RECORD_ITEM, ID_PROPERTIES};
  }
  // Properties is for one record.
  void adjust_menu(platform::ui::Menu& menu, uint32_t first, int id) {
    // Resource ids count from kMenuCommandBase, the built menu's from `first`: with ID_PROPERTIES
    // three above the base and `first` at 100, entry 103 is disabled. The folder menu needs no
    // such step, being chosen for a single item only.
    if (id == IDM_RECORD_ITEM && selected_ != 1) menu.enable(first + (ID_PROPERTIES - Ferovan::kMenuCommandBase), false);
  }
  HRESULT OnMenuCommand(shell::HWND invoking, unsigned command, const std::vector<Ferovan::CPidl>& items, bool background) {
    if (background) return static_cast<Self&>(*this).OnBackgroundCommand(invoking, command);
    // Checked apart from the disabled menu entry, because items[0] is read below. ID_OPEN is not
    // carried out here and ends in E_FAIL.
    if (items.size() != 1 || command != ID_PROPERTIES) return E_FAIL;
    return this->InCall([&]() -> HRESULT {
      try {
        HRESULT hr = show_record_sheet(invoking, DemoItem(items[0].list()).payload().number);
        return platform::com::FAILED(hr) ? hr : S_OK;
      } catch (const CPidlContainer::e_unknown_pidl&) {
        return E_INVALIDARG;
      }
    });
  }

  HRESULT BindToObject(LPCITEMIDLIST pidl, platform::com::IUnknown*, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return this->Guarded([&]() -> HRESULT {
      const DemoItem item(pidl);
      // Binds one level at a time: a list with a second item behind the first is refused, as is a
      // record that is no folder.
      if (!item.is_folder() || shell::next_item(pidl)) return E_INVALIDARG;
      ComPtr<shell::IPersistFolder> child;
      HRESULT hr = platform::com::CoCreateInstance(CLSID_DemoArchiveFolder, nullptr, platform::com::CLSCTX_INPROC_SERVER,
                                                   shell::IPersistFolder::iid, child.put_void());
      if (platform::com::FAILED(hr)) return hr;
      // The child is initialised with its full place, this folder's list joined with the item. The
      // joined list is freed right after Initialize, before hr is looked at, so a failure does not
      // leak it.
      shell::LPITEMIDLIST absolute = shell::combine_lists(this->AbsoluteList().list(), pidl);
      if (!absolute) return platform::com::E_OUTOFMEMORY;
      hr = child->Initialize(absolute);
      shell::free_list(absolute);
      return platform::com::FAILED(hr) ? hr : child->QueryInterface(riid, ppv);
    });
  }

 private:
  static bool is_folder(const Ferovan::CPidl& item) {
    try {
      return DemoItem(item.list()).is_folder();
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return false;
    }
  }
  size_t selected_ = 0;  // the selection of the menu being built
};

class DemoFolder final : public DemoFolderBase<DemoFolder, TopContainer> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item adjust_menu attributes_of OnBackgroundCommand kPlainNames"};
  static constexpr platform::com::CLSID kClsid = CLSID_DemoFolder;
  static const char* class_name() { return "CDemoFolder"; }
  static Ferovan::RowMenuChoice background_menu() { return std::pair{IDM_FOLDER, 0u}; }

  // The background menu's "New record...": the wizard, then the folder reads its records again
  // and its views hear of it.
  HRESULT OnBackgroundCommand(shell::HWND owner, unsigned command) {
    if (command != ID_NEW_RECORD) return E_INVALIDARG;
    return InCall([&]() -> HRESULT {
      HRESULT hr = run_new_record_wizard(owner, nullptr);
      // Anything but S_OK, S_FALSE included, leaves the container and the views as they were.
      if (hr != S_OK) return hr;
      // Cleared before the announcement, since a view that reads again in response would otherwise
      // get the old items.
      GetContainer().Clear();
      return AnnounceFolderChange();
    });
  }
};

// The archive has no background menu.
class ArchiveFolder final : public DemoFolderBase<ArchiveFolder, ArchiveContainer> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item adjust_menu attributes_of OnBackgroundCommand kPlainNames kNoBackgroundMenu"};
  static constexpr platform::com::CLSID kClsid = CLSID_DemoArchiveFolder;
  static constexpr bool kNoBackgroundMenu = true;
  static const char* class_name() { return "CDemoArchiveFolder"; }
  static Ferovan::RowMenuChoice background_menu() { return std::nullopt; }
  // Needed although there is no background menu, because OnMenuCommand in the base calls it
  // through Self.
  HRESULT OnBackgroundCommand(shell::HWND, unsigned) { return E_INVALIDARG; }
};

}  // namespace

// The folder classes sit in the unnamed namespace, so other sources cannot name them and create
// them through this function and the next.
HRESULT CreateDemoFolder(platform::com::IUnknown* outer, REFIID riid, void** ppv) {
  return DemoFolder::create_instance(outer, riid, ppv);
}

HRESULT CreateArchiveFolder(platform::com::IUnknown* outer, REFIID riid, void** ppv) {
  return ArchiveFolder::create_instance(outer, riid, ppv);
}

}  // namespace zltdemo
