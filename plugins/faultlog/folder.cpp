// The diagnostic-memory folder: one row per kept record of the system's error log, newest first,
// with an icon per severity; the entries' menu, the folder's background menu (filter, trigger,
// export) and the property-sheet extension with the filter and trigger pages.
#include <cstring>
#include <map>
#include <span>

#include "faultlog.h"
#include "ferovan/row_folder.h"
#include "ferovan/item_menu.h"
#include "frvtools/menu.h"
#include "frvtools/report.h"
#include "frvtools/system.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace frvfaultlog {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::S_OK;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

namespace {

// The fourth byte is the format version. Make writes these bytes and IsDiagnosePidl compares them,
// so a changed tag makes items built with the old one unknown.
constexpr uint8_t kTag[4] = {'A', 'l', 'D', 1};

// The item of an entry: cb 8, "AlD" version 1, the 16-bit record index (little-endian).
class CDiagnoseLogPidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  // The size is compared before the tag, so the tag bytes are read only from an item long enough
  // to hold them. A null list gives false.
  static bool IsDiagnosePidl(LPCITEMIDLIST pidl) {
    return pidl && shell::item_cb(pidl) == 8 && std::memcmp(reinterpret_cast<const uint8_t*>(pidl) + 2, kTag, 4) == 0;
  }
  // Six payload bytes plus the two of cb make the 8 that IsDiagnosePidl expects. Index 291
  // (0x0123) is stored as 0x23, 0x01. The caller owns the detached list and gets null when it
  // cannot be created.
  static LPITEMIDLIST Make(uint16_t index) {
    const uint8_t payload[6] = {kTag[0], kTag[1], kTag[2], kTag[3], static_cast<uint8_t>(index & 0xFF),
                                static_cast<uint8_t>(index >> 8)};
    CPidl made;
    if (!made.Create(payload, sizeof payload)) return nullptr;
    return made.Detach();
  }
  // Reverses Make: 0x23 | (0x01 << 8) gives 291 again. A foreign item throws instead of yielding a
  // number that might match a real record.
  static uint16_t KeyOf(LPCITEMIDLIST pidl) {
    if (!IsDiagnosePidl(pidl)) throw CPidlContainer::e_unknown_pidl();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pidl);
    return static_cast<uint16_t>(p[6] | (p[7] << 8));
  }
  uint16_t Key() const { return KeyOf(list()); }
};

// The entries of one system by record index; the items of the last listing.
class CDiagnoseLogPidlContainer : public CPidlContainer {
 public:
  // The listing runs before the lock is taken, because it downloads files and may show messages;
  // the lock covers only the change of the map. Without SHCONTF_NONFOLDERS the listing comes back
  // without entries.
  HRESULT GetPidls(shell::HWND owner, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    Listing listing = RunListing((flags & shell::SHCONTF_NONFOLDERS) != 0, owner);
    std::lock_guard hold(lock_);
    for (auto& [key, entry] : listing.entries) {
      if (LPITEMIDLIST item = CDiagnoseLogPidl::Make(key)) items.push_back(item);
      // Assigning by key replaces an entry that an earlier listing stored under the same index.
      // The entry is stored even when no item could be made for it.
      entries_[key] = std::move(entry);
    }
    return S_OK;
  }
  // Returns a copy, so the caller can go on using it after the lock is released, while another
  // listing may be overwriting the map.
  DiagnoseEntry GetEntry(LPCITEMIDLIST pidl) const {
    const uint16_t key = CDiagnoseLogPidl::KeyOf(pidl);
    std::lock_guard hold(lock_);
    auto it = entries_.find(key);
    if (it == entries_.end()) throw e_unknown_pidl();
    return it->second;
  }

 private:
  std::map<uint16_t, DiagnoseEntry> entries_;
};

// Looked up anew on each call, so the entry menu needs no pointer to a container of its own.
CDiagnoseLogPidlContainer& Entries() { return Ferovan::GetCurrentSystemContainer<CDiagnoseLogPidlContainer>(); }

// Refreshes the folder after a filter change: its OnChange with UPDATEDIR.
void Refresh(shell::IShellFolder* folder) {
  // A null folder, or one without this interface, is skipped silently. For this folder the call
  // ends in CDiagnoseFolder::OnChange, which accepts no event but UPDATEDIR.
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  if (folder && com::SUCCEEDED(folder->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void())))
    notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr, nullptr);
}

// ---- the entries' menu: "Detailed diagnostic texts" of the first selected entry

class CDiagnoseLogContextMenu final : public Ferovan::CItemMenu<CDiagnoseLogContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static constexpr unsigned kPropertiesCommand = ID_PROPERTIES;
  static const ui::ModuleResources& module_resources() { return frvfaultlog::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    // The shell asks for the default verb alone, as on a double-click. The sheet opens at once,
    // without an owner window, and S_OK reports that no command ids were used, since no menu was
    // loaded.
    if (flags & shell::CMF_DEFAULTONLY) {
      OpenFirst(0);
      return S_OK;
    }
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()},
                                 FrvIsOffline() ? IDM_ENTRY_OFFLINE : IDM_ENTRY, first, Ferovan::kMenuCommandBase);
  }

  HRESULT OnCommand(shell::HWND invoking, unsigned command) {
    switch (command) {
      case ID_DETAILS: OpenFirst(invoking); return S_OK;
      case ID_PROPERTIES: {
        bool ok = false;
        // Two conditions must hold for a refresh here: the sheet's return value and the flag it
        // fills. The background menu below calls the same sheet without the flag and goes by the
        // return value alone.
        if (ShowDiagnoseFilterSheet(invoking, &ok) && ok) Refresh(Folder());
        return S_OK;
      }
      default: return com::E_INVALIDARG;
    }
  }

 private:
  // The entry sheet of the first selected item; nothing when it names no entry.
  void OpenFirst(shell::HWND owner) {
    if (Items().empty()) return;
    // GetEntry and KeyOf both throw for an item they do not know. Catching that here lets the menu
    // calls above still return S_OK, with no sheet opened.
    try {
      const DiagnoseEntry entry = Entries().GetEntry(Items().front().list());  // the sheet's own copy
      // The listing is run again only when the sheet returns true, so merely looking at an entry
      // need not cost another download.
      if (ShowDiagnoseEntrySheet(owner, CDiagnoseLogPidl::KeyOf(Items().front().list()), entry)) Refresh(Folder());
    } catch (const CPidlContainer::e_unknown_pidl&) {
    }
  }
};

// ---- the folder's background menu: filter, trigger and export

class CDiagnoseFolder;

class CDiagnoseBackgroundMenu final : public Ferovan::CItemMenu<CDiagnoseBackgroundMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvfaultlog::module_resources(); }
  explicit CDiagnoseBackgroundMenu(std::string* export_path) : export_path_(export_path) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // The background has no default action, so nothing is added or opened.
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    // The counter is raised by RunListing for each kept record and by column_text for each serial
    // read, so the counted menu appears once either has happened since the last reset.
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()},
                                 Exports().counter != 0 ? IDM_FOLDER_COUNTED : IDM_FOLDER, first,
                                 Ferovan::kMenuCommandBase);
  }

  HRESULT OnCommand(shell::HWND invoking, unsigned command) {
    switch (command) {
      case ID_PROPERTIES:
        if (ShowDiagnoseFilterSheet(invoking)) Refresh(Folder());
        return S_OK;
      // The export writes the lines the listings kept, not the rows on screen, and leaves the
      // chosen path in the folder's field.
      case ID_EXPORT: ExportDiagnoseEntries(*export_path_); return S_OK;
      case ID_TRIGGER: ShowDiagnoseTriggerSheet(invoking); return S_OK;
      default: return com::E_INVALIDARG;
    }
  }

 private:
  std::string* export_path_;  // the folder's field; the menu holds the folder
};

// The order is a contract: column_text and compare switch on these positions, and compare takes
// its upper limit from the size of this table. A column inserted here needs its case in both.
const FolderColumn kColumns[] = {
    {IDS_COL_SERIAL, ui::LVCFMT_LEFT, 70},   {IDS_COL_TIME, ui::LVCFMT_LEFT, 140},
    {IDS_COL_TEXT, ui::LVCFMT_LEFT, 210},    {IDS_COL_SEVERITY, ui::LVCFMT_LEFT, 70},
    {IDS_COL_CAUSE, ui::LVCFMT_LEFT, 70},    {IDS_COL_ACTION, ui::LVCFMT_LEFT, 70},
};
// image_index passes on the number SeverityImage returns, so check that function before changing
// the order here.
const int kIcons[] = {IDI_FATAL, IDI_ERROR, IDI_WARNING, IDI_HINT, IDI_DEBUG, IDI_JOURNAL};

inline constexpr char kFaultlogTrace[] = "frvfaultlog";
using FaultlogTraits = Ferovan::OwnMenuRowTraits<&module_resources, kFaultlogTrace>;

class CDiagnoseFolder final
    : public Ferovan::RowFolder<CDiagnoseFolder, CDiagnoseLogPidl, CDiagnoseLogPidlContainer, FaultlogTraits> {
 public:
  // Each word is the name of a member declared in this class; keep the string in step when one is
  // added, renamed or removed.
  static constexpr Ferovan::RowHooks kHooks{"create_item_menu create_background_menu clear_items icons kNoItemIcon kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_FrvDiagnoseLog;
  static constexpr bool kNoItemIcon = true;
  static const char* class_name() { return "CDiagnoseLogFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 5};
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 32};

  // The counter lives in Exports(), outside this object, so a new folder has to reset it. Until a
  // record is kept or a serial read, the background menu is then IDM_FOLDER. The filter is set up
  // here too, ahead of any listing by this folder.
  CDiagnoseFolder() {
    auto scope = Enter();
    Exports().counter = 0;
    InitDiagnoseFilter();
  }

  std::string column_text(const CDiagnoseLogPidl& item, int column) {
    const DiagnoseEntry e = GetContainer().GetEntry(item.list());
    switch (column) {
      // Counting in this column alone makes a row count once however many of its cells are read:
      // three rows with six columns add 3, not 18.
      case 0: ++Exports().counter; return e.serial;
      case 1: return e.date_time;
      case 2: return e.text;
      case 3: return e.severity;
      case 4: return e.cause;
      case 5: return e.action;
      default: return {};
    }
  }
  int image_index(const CDiagnoseLogPidl& item) { return SeverityImage(GetContainer().GetEntry(item.list()).severity); }

  // Both entries must be listed before the column is looked at.
  int compare(shell::LPARAM lparam, const CDiagnoseLogPidl& a, const CDiagnoseLogPidl& b) {
    const DiagnoseEntry x = GetContainer().GetEntry(a.list()), y = GetContainer().GetEntry(b.list());
    // The column is in the low 16 bits; higher bits are ignored, so 0x10001 means column 1. With
    // six columns, 6 and above are refused, which leaves column 5 as the sole case for the default
    // below.
    if ((lparam & 0xFFFF) >= std::size(kColumns)) throw com::ComError(com::E_INVALIDARG);
    switch (lparam & 0xFFFF) {
      // Compares the numeric time, not the text that column_text shows, so the order does not
      // depend on the date format of the language.
      case 1: return x.time < y.time ? -1 : x.time > y.time ? 1 : 0;
      case 0: return x.serial.compare(y.serial);
      case 2: return x.text.compare(y.text);
      case 3: return x.severity.compare(y.severity);
      case 4: return x.cause.compare(y.cause);
      default: return x.action.compare(y.action);
    }
  }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG) { return 0; }  // entries have none
  std::string name_of(LPCITEMIDLIST) { throw com::ComError(com::E_NOTIMPL); }  // nor names

  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CDiagnoseLogContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid,
                                                            ppv);
  }
  // No items are passed. The last argument goes to the menu's constructor, so an export started
  // there stores its path in this folder.
  HRESULT create_background_menu(com::REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CDiagnoseBackgroundMenu>(AsShellFolder(), AbsoluteList().list(), 0, nullptr, riid,
                                                            ppv, &export_path_);
  }

  // The serial column counts the rows whose text is read (the export's count), so a row's text is
  // read only when it is asked for, as the folder base does.
  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t data) override {
    return FolderBaseType::GetListViewItem(item, out, data);
  }

  HRESULT InstallFolderMenus(shell::HMENU, uint32_t, uint32_t, uint32_t*) override { return S_OK; }

  // The rows go with the export's lines read from them.
  HRESULT clear_items() {
    // RunListing only appends to the export lines. Without the clear below, two listings of 50
    // kept records would export 100 lines.
    GetContainer().Clear();
    Exports().lines.clear();
    return S_OK;
  }

  // The item arguments are ignored because the folder is announced as a whole; single-item events
  // are refused.
  HRESULT OnChange(int32_t event, LPCITEMIDLIST, LPCITEMIDLIST) override {
    if (static_cast<uint32_t>(event) != shell::SHCNE_UPDATEDIR) return com::E_INVALIDARG;
    return AnnounceFolderChange();
  }

  const std::string& export_path() const { return export_path_; }

 private:
  std::string export_path_;
};

// ---- the property-sheet extension: the filter and trigger pages in the folder's Properties

class CDiagPropertySheet final : public com::ComObject<CDiagPropertySheet, shell::IShellPropSheetExt>,
                                 public ::CFrvManageSystem {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<shell::IShellPropSheetExt>(this)}, riid, ppv);
  }
  HRESULT AddPages(const shell::AddPropSheetPageProc& add_page, shell::LPARAM) override {
    if (!add_page) return com::E_FAIL;
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    // One accepted page is enough for success: with two pages and one refused the result is S_OK.
    // E_FAIL means that no page was added.
    bool any = false;
    for (auto& page : MakeSettingsPages()) {
      // The reference is taken before the handle exists, so the callback's Release has one to give
      // back whenever it runs.
      AddRef();  // the page holds the extension (and so the module) until the shell lets it go
      if (add_page(ui::make_page_handle(std::move(page), [this] { Release(); }))) any = true;
    }
    return any ? S_OK : com::E_FAIL;
  }
  HRESULT ReplacePage(uint32_t, const shell::AddPropSheetPageProc&, shell::LPARAM) override { return com::E_NOTIMPL; }
};

}  // namespace

// The result pointer is cleared first, so a refused call leaves the caller with null and not an
// old value. Aggregation is not supported: a non-null outer object is turned away before anything
// is created. CreateDiagPropertySheet follows the same order.
HRESULT CreateDiagnoseFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CDiagnoseFolder::create_instance(nullptr, riid, ppv);
}

HRESULT CreateDiagPropertySheet(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CDiagPropertySheet::create_instance(nullptr, riid, ppv);
}

}  // namespace frvfaultlog
