// The file-system folder: one instance per folder level; the root lists the volumes, every
// other level the files and folders of one directory.
#include <cstring>
#include <span>

#include "cardfiles.h"
#include "ferovan/display_name.h"
#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "frvtools/menu.h"
#include "frvtools/progress_sink.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/data_object.h"
#include "ui/host.h"
#include "ui/menu.h"
#include "frvtools/addresses.h"
#include "frvtools/byte_size.h"
#include "frvtools/efs.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/shell/constants.h"
#include "platform/shell/folder.h"
#include "platform/shell/strret.h"
#include "platform/trace.h"

namespace frvcardfiles {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::S_OK;
using Ferovan::FolderColumn;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

namespace {

const FolderColumn kColumns[] = {
    {IDS_NAME, 0, 100}, {IDS_SIZE, 1, 100}, {IDS_TYPE, 0, 100}, {IDS_CHANGED, 0, 100}};
const int kIcons[] = {IDI_FOLDER, IDI_FOLDER_OPEN, IDI_FILE};


// %1 (and %1!u!) of a text replaced by `value`.
std::string with_argument(std::string text, const std::string& value) {
  for (const char* mark : {"%1!u!", "%1"})
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, std::strlen(mark), value);
  return text;
}

const Ferovan::MenuVerb kVerbs[] = {{"explore", ID_EXPLORE}, {"open", ID_OPEN}, {"properties", ID_PROPERTIES}};

// The menu of selected items: open or explore folders, copy to a local folder, delete.
class CEFSContextMenu final : public Ferovan::CItemMenu<CEFSContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kVerbs; }
  static const ui::ModuleResources& module_resources() { return frvcardfiles::module_resources(); }

  void SetPath(const std::string& path) { path_ = path; }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_ITEM, first,
                                       Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    auto id = [first](unsigned command) { return first + (command - Ferovan::kMenuCommandBase); };
    bool folders = true;
    for (const std::string& name : Names()) {
      vs_fsiteminfo_t r{};
      if (EfsGetItemInfo(path_, name, &r) != S_OK) return com::E_FAIL;
      folders = folders && (path_.empty() || (r.attr & 0x4000u));
    }
    if (!folders) {
      menu.remove_command(id(ID_EXPLORE));
      menu.remove_command(id(ID_OPEN));
      menu.remove(0);
    } else {
      menu.set_default(id((flags & shell::CMF_EXPLORE) ? ID_EXPLORE : ID_OPEN));
    }
    if (EfsChangesDisabled()) menu.enable(id(ID_DELETE), false);
    return hr;
  }

  HRESULT OnCommand(shell::HWND invoking, unsigned command) {
    switch (command) {
      case ID_EXPLORE: return OpenItems(invoking, true);
      case ID_OPEN: return OpenItems(invoking, false);
      case ID_COPY: return OnCopy(invoking);
      case ID_DELETE: return OnDelete(invoking);
      case ID_PROPERTIES: return OnProperties(invoking);
      default: return com::E_INVALIDARG;
    }
  }

 private:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Ferovan::CPidl& item : Items())
      names.push_back(CEFSPidl::IsEfsPidl(item.list()) ? CEFSPidl::NameOf(item.list()) : std::string());
    return names;
  }

  HRESULT OnCopy(shell::HWND invoking) {
    std::optional<std::string> destination = ui::host().browse_folder(invoking, ui::load_string(IDS_COPY_TITLE), "");
    if (!destination) return com::S_FALSE;
    // The bar runs over the byte total the copy reports; Cancel stops it after the current file.
    ComPtr<frvtools::CHostProgressSink> sink = frvtools::CHostProgressSink::Start(ui::load_string(IDS_COPY_PROGRESS), 0);
    if (sink->progress) {
      sink->progress->set_line(1, ui::load_string(IDS_COPY_TO));
      sink->progress->set_line(2, *destination);
    }
    return EfsCopyItems(invoking, path_, Names(), *destination, sink.get());
  }

  HRESULT OnProperties(shell::HWND invoking) {
    std::vector<vs_fsiteminfo_t> records;
    for (const std::string& name : Names()) {
      vs_fsiteminfo_t r{};
      if (EfsGetItemInfo(path_, name, &r) != S_OK) return com::E_FAIL;
      records.push_back(r);
    }
    HRESULT hr = EfsShowItemSheet(Folder(), invoking, path_, std::move(records));
    return com::FAILED(hr) ? hr : S_OK;
  }

  HRESULT OnDelete(shell::HWND invoking) {
    // Refused while changes are disabled, also when the command is invoked by its id.
    if (EfsChangesDisabled()) return com::E_FAIL;
    const std::vector<std::string> names = Names();
    std::string caption, text;
    if (names.size() == 1) {
      vs_fsiteminfo_t r{};
      if (EfsGetItemInfo(path_, names.front(), &r) != S_OK) return com::E_FAIL;
      const bool folder = path_.empty() || FrvEfsIsFolder(r);
      caption = ui::load_string(folder ? IDS_CONFIRM_FOLDER_CAPTION : IDS_CONFIRM_FILE_CAPTION);
      text = with_argument(ui::load_string(folder ? IDS_CONFIRM_FOLDER : IDS_CONFIRM_FILE), names.front());
    } else {
      caption = ui::load_string(IDS_CONFIRM_MANY_CAPTION);
      text = with_argument(ui::load_string(IDS_CONFIRM_MANY), std::to_string(names.size()));
    }
    if (ui::message_box(invoking, text, caption, ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES) return com::S_FALSE;
    std::vector<vs_fsiteminfo_t> records;
    for (const std::string& name : names) {
      vs_fsiteminfo_t r{};
      EfsGetItemInfo(path_, name, &r);
      records.push_back(r);
    }
    HRESULT hr = EfsDeleteItems(invoking, path_, names);
    if (com::FAILED(hr)) return hr;
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (Folder() && com::SUCCEEDED(Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void())))
      for (size_t i = 0; i < names.size(); ++i)
        notify->OnChange(static_cast<int32_t>(FrvEfsIsFolder(records[i]) ? shell::SHCNE_RMDIR : shell::SHCNE_DELETE),
                         Items()[i].list(), nullptr);
    return hr;
  }

  std::string path_;
};

// The folder's background menu: New with File and Folder (menu 202), both greyed while changes
// are disabled; its commands go to the folder's OnBackgroundCommand.
template <class FolderT>
class CEFSBackgroundMenu final : public Ferovan::CItemMenu<CEFSBackgroundMenu<FolderT>> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvcardfiles::module_resources(); }

  explicit CEFSBackgroundMenu(FolderT* folder) : owner_(folder) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    ui::ModuleScope scope(module_resources());
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()},
                                       Ferovan::kFolderBackgroundMenu, first, Ferovan::kMenuCommandBase);
    if (com::SUCCEEDED(hr) && EfsChangesDisabled())
      for (unsigned command : {ID_NEW_FILE, ID_NEW_FOLDER}) menu.enable(first + (command - Ferovan::kMenuCommandBase), false);
    return hr;
  }
  HRESULT OnCommand(shell::HWND invoking, unsigned command) { return owner_->OnBackgroundCommand(invoking, command); }

 private:
  FolderT* owner_;  // kept alive by the reference SetFolder holds
};

inline constexpr char kCardfilesTrace[] = "frvcardfiles";
// The folder's refusals are traced on the folders' shared channel.
struct CardfilesTraits : Ferovan::OwnMenuRowTraits<&module_resources, kCardfilesTrace> {
  static platform::TraceChannel trace_channel() { return Ferovan::FolderTraceChannel(); }
};

// A folder of the system's file store: the volumes at the root, below them folders and files,
// each folder bound with its own path.
class CEFSFolder final : public Ferovan::RowFolder<CEFSFolder, CEFSPidl, CEFSPidlContainer, CardfilesTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item holds bind_child create_item_menu create_background_menu item_icons other_object ensure_items attributes_of with_items clear_items icons OnBackgroundCommand kForeignItem kHeldItemsOnly kEnsureWithOwner"};
  static constexpr com::CLSID kClsid = CLSID_EfsFolder;
  static constexpr com::HRESULT kForeignItem = com::E_INVALIDARG;
  static constexpr bool kHeldItemsOnly = true;
  static constexpr bool kEnsureWithOwner = true;
  static const char* class_name() { return "CEFSFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }

  void SetPath(const std::string& path) { path_ = path; }
  bool IsRoot() const { return path_.empty(); }
  bool CountsAsFolder(const vs_fsiteminfo_t& r) const { return IsRoot() || (r.attr & 0x4000u); }

  vs_fsiteminfo_t Record(LPCITEMIDLIST pidl) {
    std::lock_guard hold(EfsCacheLock());
    return EfsGetContainer(path_).GetItemInfo(pidl);
  }

  // ---- listing
  // The container of the folder's path, under the cache's lock.
  template <class Body>
  HRESULT with_items(Body&& body) {
    std::lock_guard hold(EfsCacheLock());
    return body(EfsGetContainer(path_));
  }
  HRESULT EnsureContent(shell::HWND owner) {
    {
      std::lock_guard hold(EfsCacheLock());
      CEFSPidlContainer& c = EfsGetContainer(path_);
      if (c.filled() && (c.content_flags() & shell::SHCONTF_FOLDERS)) return S_OK;
    }
    ComPtr<shell::IEnumIDList> list;
    HRESULT hr = EnumObjects(owner, shell::SHCONTF_FOLDERS, list.put());
    if (com::FAILED(hr)) return hr;
    LPITEMIDLIST items[30];
    com::ULONG fetched = 0;
    while (list->Next(30, items, &fetched) == S_OK || fetched) {
      for (com::ULONG i = 0; i < fetched; ++i) com::CoTaskMemFree(items[i]);
      if (fetched == 0) break;
      fetched = 0;
    }
    return S_OK;
  }
  HRESULT clear_items() {
    std::lock_guard hold(EfsCacheLock());
    EfsGetContainer(path_).Invalidate();
    return S_OK;
  }

  // A folder object for the first item of `pidl`, with its path and absolute list.
  HRESULT BindChild(LPCITEMIDLIST pidl, ComPtr<shell::IShellFolder>& out) {
    return Guarded([&] {
      std::string path;
      if (HRESULT hr = EfsChildPath(path_, CEFSPidl::NameOf(pidl), &path); com::FAILED(hr)) return hr;
      ComPtr<shell::IShellFolder> child;
      HRESULT hr = create_instance(nullptr, shell::IShellFolder::iid, child.put_void());
      if (com::FAILED(hr)) return hr;
      static_cast<CEFSFolder*>(child.get())->SetPath(path);
      Ferovan::CPidl absolute(AbsoluteList());
      Ferovan::CPidl first;
      const uint16_t cb = shell::item_cb(pidl);
      if (!first.Create(reinterpret_cast<const uint8_t*>(pidl) + 2, static_cast<uint16_t>(cb - 2)))
        return com::E_OUTOFMEMORY;
      LPITEMIDLIST one = first.Detach();
      absolute.Append(one);
      com::CoTaskMemFree(one);
      ComPtr<shell::IPersistFolder> persist;
      hr = child->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
      if (com::SUCCEEDED(hr)) hr = persist->Initialize(absolute.list());
      if (com::FAILED(hr)) return hr;
      out = std::move(child);
      return S_OK;
    });
  }

  // ---- sorting, attributes, names
  bool is_item(LPCITEMIDLIST item) { return CEFSPidl::IsEfsPidl(item); }
  bool holds(LPCITEMIDLIST item) { return CEFSPidl::IsEfsPidl(item) && EfsIsKnownItem(path_, item) == S_OK; }
  // The items are read, once per folder path, before every item call.
  com::HRESULT ensure_items(shell::HWND owner) { return EnsureContent(owner); }
  com::HRESULT bind_child(LPCITEMIDLIST item, ComPtr<shell::IShellFolder>& child) { return BindChild(item, child); }

  int compare(shell::LPARAM lparam, const CEFSPidl& a, const CEFSPidl& b) {
    const vs_fsiteminfo_t x = Record(a.list()), y = Record(b.list());
    const bool fx = CountsAsFolder(x), fy = CountsAsFolder(y);
    if (fx != fy) return fx ? -1 : 1;
    switch (lparam & 0xFFFF) {
      case 0: return std::strncmp(x.name, y.name, kNameChars);
      case 1: return x.size < y.size ? -1 : x.size > y.size ? 1 : 0;
      case 2: return 0;  // both of one kind here, so their type texts are equal
      default: return x.mtime < y.mtime ? -1 : x.mtime > y.mtime ? 1 : 0;
    }
  }

  com::ULONG attributes_of(com::ULONG count, LPCITEMIDLIST* items, com::ULONG asked) {
    bool folders = true, none_writable = true;
    for (com::ULONG i = 0; i < count; ++i) {
      const vs_fsiteminfo_t r = Record(items[i]);
      folders = folders && CountsAsFolder(r);
      none_writable = none_writable && !(r.attr & 0x2u);
    }
    com::ULONG grant = 0;
    if (folders) grant |= shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_DROPTARGET;
    if (none_writable) grant |= shell::SFGAO_READONLY;
    if (!IsRoot() && !EfsChangesDisabled()) grant |= shell::SFGAO_CANDELETE | shell::SFGAO_CANRENAME;
    return grant & asked;
  }

  std::string name_of(LPCITEMIDLIST pidl) {
    if (!CEFSPidl::IsEfsPidl(pidl) || EfsIsKnownItem(path_, pidl) != S_OK) throw ComError(com::E_INVALIDARG);
    return RecordDisplayName(Record(pidl));
  }

  HRESULT SetNameOf(shell::HWND owner, LPCITEMIDLIST pidl, const com::WCHAR* name, com::DWORD, LPITEMIDLIST* out) override {
    if (out) *out = nullptr;
    if (!CEFSPidl::IsEfsPidl(pidl) || !name) return com::E_INVALIDARG;
    if (EfsChangesDisabled()) return com::E_FAIL;
    auto scope = Enter();
    if (HRESULT hr = EnsureContent(owner); com::FAILED(hr)) return hr;
    return Guarded([&] {
      vs_fsiteminfo_t record = Record(pidl);
      std::string old_path;
      if (HRESULT hr = EfsChildPath(path_, RecordName(record), &old_path); com::FAILED(hr)) return hr;
      const std::string wanted = com::utf16_to_utf8(std::u16string_view(name));
      // A name that does not fit the record, or has a character the system cannot store, is
      // refused, never cut.
      if (wanted.empty()) return com::E_INVALIDARG;
      std::string refused;
      if (!PutRecordName(record, wanted, &refused)) {
        if (owner) ui::message_box(owner, refused, {}, ui::MB_ICONERROR | ui::MB_OK);
        return com::E_INVALIDARG;
      }
      try {
        frvtools::TelvoSession session;
        vs_fsiteminfo_t* answer = nullptr;
        const com::HRESULT hr = session.telvo()->fsiteminfo_set(old_path.c_str(), &record, &answer);
        record = frvtools::take_block(hr, answer, com::E_UNEXPECTED);  // a success without a record is refused
        session.end();
      } catch (const ComError& e) {
        if (owner) FrvReportError(owner, e);
        return e.error();
      }
      LPCITEMIDLIST added = nullptr;
      Ferovan::CPidl old_item;
      old_item.Assign(pidl);
      {
        std::lock_guard hold(EfsCacheLock());
        EfsRemoveItem(path_, old_item.list());
        if (HRESULT hr = EfsAddItem(path_, record, &added); com::FAILED(hr)) return hr;
      }
      if (out) *out = Ferovan::CopyIdList(added);
      OnChange(static_cast<int32_t>(shell::SHCNE_RENAMEITEM), old_item.list(), added);
      return S_OK;
    });
  }

  // Files, folders and volumes show the same pictures.
  std::pair<int, int> item_icons(LPCITEMIDLIST) { return {IDI_FOLDER, IDI_FOLDER_OPEN}; }

  // The selection's files for copying out, and a folder item's drop target (dropping on it
  // uploads into that folder).
  com::HRESULT other_object(shell::HWND owner, com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    if (riid == shell::IDataObject::iid) {
      if (count == 0) {
        platform::trace(Ferovan::FolderTraceChannel(), 1, "  cidl must greater than 0");
        return com::E_INVALIDARG;
      }
      return CreateEfsDataObject(path_, count, items, riid, ppv);
    }
    if (riid != shell::IDropTarget::iid) return com::E_NOINTERFACE;
    if (count != 1) {
      platform::trace(Ferovan::FolderTraceChannel(), 1, "  cidl must be 1");
      return com::E_INVALIDARG;
    }
    // A file's row is no drop target: what is let go on it goes to the folder shown.
    vs_fsiteminfo_t record{};
    if (EfsGetItemInfo(path_, CEFSPidl::NameOf(items[0]), &record) != S_OK) return com::E_FAIL;
    if (!CountsAsFolder(record)) return com::E_NOINTERFACE;
    std::string child_path;
    if (com::HRESULT hr = EfsChildPath(path_, CEFSPidl::NameOf(items[0]), &child_path); com::FAILED(hr)) return hr;
    ComPtr<shell::IShellFolder> child;
    {
      std::lock_guard hold(EfsCacheLock());
      if (com::HRESULT hr = BindToObject(items[0], nullptr, shell::IShellFolder::iid, child.put_void()); com::FAILED(hr))
        return hr;
    }
    return CreateEfsDropTarget(child.get(), child_path, owner, riid, ppv);
  }

  com::HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    ComPtr<shell::IContextMenu> menu;
    com::HRESULT hr = CEFSContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    auto* own = static_cast<CEFSContextMenu*>(menu.get());
    own->SetFolder(AsShellFolder(), AbsoluteList().list());
    own->SetItems(count, items);
    own->SetPath(path_);
    return menu->QueryInterface(riid, ppv);
  }

  com::HRESULT create_background_menu(com::REFIID riid, void** ppv) {
    ComPtr<shell::IContextMenu> menu;
    com::HRESULT hr = CEFSBackgroundMenu<CEFSFolder>::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void(), this);
    if (com::FAILED(hr)) return hr;
    static_cast<CEFSBackgroundMenu<CEFSFolder>*>(menu.get())->SetFolder(AsShellFolder(), AbsoluteList().list());
    return menu->QueryInterface(riid, ppv);
  }

  // The background menu's New commands: an empty folder or file, announced to the views.
  HRESULT OnBackgroundCommand(shell::HWND owner, unsigned command) {
    if (command != ID_NEW_FOLDER && command != ID_NEW_FILE) return com::E_INVALIDARG;
    std::string name;
    HRESULT hr = EfsCreateNewItem(owner, path_, command == ID_NEW_FOLDER, &name);
    if (com::FAILED(hr)) return hr;
    LPITEMIDLIST item = CEFSPidl::CreateItemId(name);
    if (item) {
      AnnounceItemChange(static_cast<int32_t>(command == ID_NEW_FOLDER ? shell::SHCNE_MKDIR : shell::SHCNE_CREATE), item);
      com::CoTaskMemFree(item);
    }
    return S_OK;
  }

  // ---- the list view
  std::string column_text(const CEFSPidl& item, int column) {
    const vs_fsiteminfo_t r = Record(item.list());
    switch (column) {
      case 0: return RecordDisplayName(r);
      case 1: return FrvFormatByteSize(r.size);
      case 2: return ui::load_string(CountsAsFolder(r) ? IDS_FILE_FOLDER : IDS_FILE);
      case 3: {
        if (r.mtime == 0) return {};
        char text[128] = {};
        FrvGetStringFromTimet2(text, sizeof text, r.mtime, true, false, false);
        return text;
      }
      default: throw ComError(com::E_INVALIDARG);
    }
  }
  int image_index(const CEFSPidl& item) { return CountsAsFolder(Record(item.list())) ? 0 : 2; }
  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t param) override {
    if (HRESULT hr = EnsureContent(0); com::FAILED(hr)) return hr;
    if (out && (out->mask & Ferovan::LVIF_TEXT) && (out->iSubItem < 0 || out->iSubItem >= 4)) return com::E_INVALIDARG;
    return FolderBaseType::GetListViewItem(item, out, param);
  }

  // ---- changes reported by the folder's own objects
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    if (static_cast<uint32_t>(event) == shell::SHCNE_RENAMEITEM ||
        static_cast<uint32_t>(event) == shell::SHCNE_RENAMEFOLDER) {
      CPidlPair pair(AbsoluteList(), item1, item2);
      FrvSHChangeNotify(event, shell::SHCNF_IDLIST | shell::SHCNF_FLUSH, pair.first.list(), pair.second.list());
      return S_OK;
    }
    return AnnounceChange(event, item1, item2);
  }

  const std::string& path() const { return path_; }

 private:
  struct CPidlPair {
    Ferovan::CPidl first, second;
    CPidlPair(const Ferovan::CPidl& base, LPCITEMIDLIST a, LPCITEMIDLIST b) : first(base), second(base) {
      first.Append(a);
      second.Append(b);
    }
  };
  std::string path_;
};

}  // namespace

HRESULT CreateEfsFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CEFSFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvcardfiles
