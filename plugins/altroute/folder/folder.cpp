// The alternate-route folder: one item per traffic area ("Ars", version 1, the area id), with
// the area's name and the texts of its three routes, from a cache per system that reads the
// area list and then each area's rules. New, Properties and Delete run through the item menu;
// the folder's background menu offers New.
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "altroute.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvaltroute_res.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/menu.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "platform/shell/constants.h"
#include "platform/shell/strret.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvaltroute {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_POINTER;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

const ui::ModuleResources& module_resources() { return frvaltroute_resources(); }

platform::TraceChannel trace_channel() {
  // The channel is registered once, on the first call; later calls return the same static value.
  static const platform::TraceChannel channel = platform::trace_register("frvaltroute");
  return channel;
}

std::string RouteText(const vs_arsruleinfo_t* rule) {
  if (!rule) return {};
  const std::string name = frvtools::record_text(rule->rulename.tlnname);
  // A rule with a name shows that name whatever its kind, so the code and number below matter only
  // for unnamed rules.
  if (!name.empty()) return name;
  const std::string code = frvtools::record_text(rule->rulebelkz.tlnrnr);
  const std::string number = frvtools::record_text(rule->rulernr.tbedialnr);
  // Code and number are joined without a separator: code "0" and number "089" give "0089" here and
  // "a 0089" for the kind below.
  if (rule->rulemodiart == VS_ARSRULEMODIART_AUSTAUSCH) return code + number;
  if (rule->rulemodiart == VS_ARSRULEMODIART_ANFUEGEN) return "a " + code + number;
  // The other kinds show neither code nor number, even when the rule holds them. The zeroed buffer
  // reads as an empty text if nothing is written into it.
  char text[256] = {};
  FrvGetStringFromARSRuleModiart(text, sizeof text, rule->rulemodiart);
  return text;
}

namespace {

// Three characters without a terminating zero, so this is an array to compare by length and not a
// C string.
constexpr char kTag[3] = {'A', 'r', 's'};

// An item of this folder carries just the area id behind the tag. Make and AreaId must use the
// same tag, or the folder would reject its own items. Names and routes are not in the item and
// have to be looked up in the container.
class CArsPidl : public CPidl {
 public:
  using CPidl::CPidl;
  static LPITEMIDLIST Make(const vs_id_t& id) { return Ferovan::MakeTaggedItem(kTag, id); }
  // The area id; throws e_unknown_pidl for a list that is not an item of this folder.
  vs_id_t AreaId() const { return Ferovan::TaggedItemKey<vs_id_t>(list(), kTag); }
};

// The cache of one system, held in two maps: areas by area id, and the rules of all areas together
// by rule id. An area entry refers to its rules by id only, so both maps must be filled and
// emptied together. GetPidls fills them; Lookup and Route only read and never ask the server.
class CArsPidlContainer : public CPidlContainer {
 public:
  HRESULT GetPidls(HWND, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    // Areas are listed as non-folder items. A caller that wants folders only gets an empty result,
    // and the cache stays as it was.
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    rules_.clear();
    areas_.clear();
    try {
      frvtools::with_session<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
        vs_lcrareaidinfolist_t* list = nullptr;
        const HRESULT hr = t->arsareaidinfolist_get(&list);
        // The guard takes the list before the result is checked, because check_call can throw and
        // the list must be freed on that path too.
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_lcrareaidinfolist_t> free(list);
        frvtools::check_call(hr);
        if (list)
          for (u_int i = 0; i < list->vs_lcrareaidinfolist_t_len; ++i) {
            ArsAreaEntry entry{};
            entry.area = list->vs_lcrareaidinfolist_t_val[i];
            // The map is keyed by the numeric id, so an id that comes twice keeps the later record
            // and yields one item.
            areas_[frvtools::id_number(entry.area.lcrareaid)] = entry;
          }
      });
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      // A failed read leaves no areas behind, so an incomplete list is never shown as the whole
      // one.
      areas_.clear();
      return e.error();
    }
    // The rules are read after the area session has ended, with one session per area. The entry is
    // taken by reference because LoadRules writes the rule ids into the cached copy.
    for (auto& [key, entry] : areas_) LoadRules(entry);
    // Items come out in ascending area id, the order of the map; sorting by a column is left to
    // compare.
    for (const auto& [key, entry] : areas_) {
      LPITEMIDLIST item = CArsPidl::Make(entry.area.lcrareaid);
      if (!item) return com::E_OUTOFMEMORY;
      items.push_back(item);
    }
    return S_OK;
  }

  // Empties the cache and its maps: the next lookup before an enumeration fails.
  void ClearAll() {
    std::lock_guard hold(lock_);
    areas_.clear();
    rules_.clear();
    Clear();
  }
  // The entry of `item`; throws e_unknown_pidl when the cache holds none.
  ArsAreaEntry Lookup(const CArsPidl& item) const {
    std::lock_guard hold(lock_);
    auto it = areas_.find(frvtools::id_number(item.AreaId()));
    if (it == areas_.end()) throw e_unknown_pidl();
    return it->second;
  }
  // The text of route `route` (0-2) of `entry`.
  std::string Route(const ArsAreaEntry& entry, int route) const {
    std::lock_guard hold(lock_);
    const vs_id_t& id = entry.rules[route];
    // Id 0 means that no rule was stored for this route, and the column stays empty.
    if (!frvtools::id_number(id)) return {};
    auto it = rules_.find(frvtools::id_number(id));
    // An id without a record in rules_ becomes a null rule, for which RouteText gives an empty
    // text.
    return RouteText(it == rules_.end() ? nullptr : &it->second);
  }

 private:
  // Reads the rules of one area into rules_ and notes in the entry which rule serves which route.
  // A failure is reported and ends here: the area stays in the list with empty route columns, and
  // the remaining areas are still read.
  void LoadRules(ArsAreaEntry& entry) {
    try {
      frvtools::with_session<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
        // The call takes a non-const pointer, so it gets a local copy of the id and not the cached
        // one.
        vs_id_t id = entry.area.lcrareaid;
        vs_arsruleinfolist_t* list = nullptr;
        const HRESULT hr = t->arsruleinfolist_get(&id, &list);
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_arsruleinfolist_t> free(list);
        frvtools::check_call(hr);
        if (!list) return;
        for (u_int i = 0; i < list->vs_arsruleinfolist_t_len; ++i) {
          const vs_arsruleinfo_t& rule = list->vs_arsruleinfolist_t_val[i];
          rules_[frvtools::id_number(rule.ruleid)] = rule;
          // Priorities count from 1 and the array from 0: priority 2 goes to rules[1]. A priority
          // such as 0 or 4 is outside the array; its rule stays in rules_ but belongs to no
          // column. If two rules share a priority, the later one is shown.
          if (rule.ruleprio >= 1 && rule.ruleprio <= 3) entry.rules[rule.ruleprio - 1] = rule.ruleid;
        }
      });
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
    }
  }

  std::map<uint32_t, ArsAreaEntry> areas_;
  std::map<uint32_t, vs_arsruleinfo_t> rules_;
};

const FolderColumn kColumns[] = {
    {IDS_COL_AREA, 0, 100}, {IDS_COL_ROUTE1, 0, 120}, {IDS_COL_ROUTE2, 0, 120}, {IDS_COL_ROUTE3, 0, 120}};
const int kIcons[] = {IDI_AREA};

// Opens the dialog for `area` (nothing: a new area) over `owner`; the dialog's answer, or the
// failure to create it (written as an event).
HRESULT RunDialog(HWND owner, const vs_lcrareaidinfo_t* area) {
  com::ComPtr<Ferovan::IFrvaltroutedlg> dialog;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_ArsDialog, &dialog);
  if (com::FAILED(hr)) return hr;
  // Without SetArea the dialog keeps its zero-initialised area, which is how a new area is told
  // from an existing one.
  if (area) {
    hr = dialog->SetArea(area);
    if (com::FAILED(hr)) return hr;
  }
  return dialog->DoModal(owner);
}

// The commands for a selected area. They act on the first selected item only, and take its data
// from the cache of the current system, not from the item itself.
class CArsContextMenu final : public Ferovan::CItemMenu<CArsContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb kVerbs[] = {
        {"new", ID_ARS_NEW}, {"properties", ID_ARS_PROPERTIES}, {"delete", ID_ARS_DELETE}};
    return kVerbs;
  }
  static const ui::ModuleResources& module_resources() { return frvaltroute::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_ITEM, first,
                                       Ferovan::kMenuCommandBase);
    // Menu ids are shifted from kMenuCommandBase to the range starting at first, so the default
    // entry, Properties, needs the same shift.
    menu.set_default(first + (ID_ARS_PROPERTIES - Ferovan::kMenuCommandBase));
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command);

 private:
  // Passes an event to the folder that owns the menu. Without a folder, or if it lacks the
  // interface, nothing happens; the result of OnChange is dropped, so a failed refresh does not
  // turn a finished command into an error.
  void NotifyFolder(int32_t event, LPCITEMIDLIST item) {
    com::ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (Folder() && com::SUCCEEDED(Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void())))
      notify->OnChange(event, item, nullptr);
  }
  // The cached entry of the first item; E_FAIL (after the trace) for one the cache lacks.
  HRESULT GetAreaIdFromPidl(ArsAreaEntry& out);
  HRESULT Delete(HWND invoking);
};

inline constexpr char kAltrouteTrace[] = "frvaltroute";
using AltrouteTraits = Ferovan::OwnMenuRowTraits<&module_resources, kAltrouteTrace>;

class CArsFolder final
    : public Ferovan::RowFolder<CArsFolder, CArsPidl, CArsPidlContainer, AltrouteTraits> {
 public:
  // Each name in this list is a member defined below; a member that is renamed has to be renamed
  // here as well.
  static constexpr Ferovan::RowHooks kHooks{"bind_child create_item_menu clear_items icons OnBackgroundCommand kNoItemIcon kNoBackgroundMenu kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureARS;
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 5};
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 0x20};
  static constexpr bool kNoItemIcon = true;
  static constexpr bool kNoBackgroundMenu = true;  // menu 202 through OnBackgroundCommand
  static const char* class_name() { return "CArsFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }

  std::string column_text(const CArsPidl& item, int column) {
    const ArsAreaEntry entry = Lookup(item, "GetListViewItem");
    if (column == 0) return frvtools::record_text(entry.area.lcrareaname.tlnname);
    // Columns 1 to 3 map to routes 0 to 2: column 3 reads rules[2].
    if (column >= 1 && column <= 3) return GetContainer().Route(entry, column - 1);
    return {};
  }
  int compare(shell::LPARAM lparam, const CArsPidl& a, const CArsPidl& b) {
    // The column is in the low 16 bits of lparam; flags in the upper bits must not take part in
    // the range check.
    const unsigned column = static_cast<unsigned>(lparam) & 0xFFFF;
    if (column >= 4) throw com::ComError(E_INVALIDARG);
    // These lookups run for their check alone: an item missing from the cache is traced under
    // "CompareIDs" and throws before column_text would trace it under its own name.
    const ArsAreaEntry x = Lookup(a, "CompareIDs"), y = Lookup(b, "CompareIDs");
    const std::string s = column_text(a, static_cast<int>(column)), t = column_text(b, static_cast<int>(column));
    (void)x;
    (void)y;
    // Byte order puts "Z" (0x5A) before "a" (0x61).
    return std::strcmp(s.c_str(), t.c_str());  // unsigned bytes, case-sensitive
  }

  // Whatever is bound below an area is a new area list.
  HRESULT bind_child(LPCITEMIDLIST, com::ComPtr<shell::IShellFolder>& child) {
    return CArsFolder::create_instance(nullptr, shell::IShellFolder::iid, child.put_void());
  }

  int image_index(const CArsPidl&) { return 0; }
  // Delete is the only attribute an area has, and it is reported only when it was asked for.
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) { return requested & shell::SFGAO_CANDELETE; }
  std::string name_of(LPCITEMIDLIST pidl) {
    return frvtools::record_text(Lookup(CArsPidl(pidl), "GetDisplayNameOf").area.lcrareaname.tlnname);
  }
  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CArsContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv);
  }

  HRESULT clear_items() {
    // Both maps go together with the items, so no route text outlives its area.
    GetContainer().ClearAll();
    return S_OK;
  }

  // ---- IFrvShellChangeNotify
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    // Only these events are announced; any other one is refused before it reaches AnnounceChange.
    switch (static_cast<uint32_t>(event)) {
      case shell::SHCNE_DELETE:
      case shell::SHCNE_MKDIR:
      case shell::SHCNE_RMDIR:
      case shell::SHCNE_UPDATEITEM:
      case shell::SHCNE_UPDATEDIR: return AnnounceChange(event, item1, item2);
      default: return E_INVALIDARG;
    }
  }

  // The background menu's "New": the dialog for a new area; after OK and Cancel alike the folder
  // is read again.
  HRESULT OnBackgroundCommand(HWND invoking, unsigned command) {
    if (command != ID_ARS_NEW) return E_INVALIDARG;
    platform::trace(trace_channel(), 4, "  ID_ARS_NEU:");
    HRESULT hr = RunDialog(invoking, nullptr);
    if (com::FAILED(hr)) return hr;
    // The old content has to go before the change is announced, so that a view reacting to the
    // event does not read the stale list.
    hr = InvalidateContent();
    if (com::FAILED(hr)) return hr;
    return OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr, nullptr);
  }

 private:
  ArsAreaEntry Lookup(const CArsPidl& item, const char* where) {
    try {
      return GetContainer().Lookup(item);
    } catch (const CPidlContainer::e_unknown_pidl&) {
      // The exception is only traced here and passed on; the caller still has to handle it.
      platform::trace(trace_channel(), 1, "%s: unknown pidl", where);
      throw;
    }
  }
};

HRESULT CArsContextMenu::GetAreaIdFromPidl(ArsAreaEntry& out) {
  if (Items().empty()) return E_INVALIDARG;
  try {
    out = Ferovan::GetCurrentSystemContainer<CArsPidlContainer>().Lookup(CArsPidl(Items().front().list()));
    return S_OK;
  } catch (const CPidlContainer::e_unknown_pidl&) {
    platform::trace(trace_channel(), 1, "GetAreaIdFromPidl: unknown pidl");
    return E_FAIL;
  }
}

HRESULT CArsContextMenu::OnCommand(HWND invoking, unsigned command) {
  switch (command) {
    case ID_ARS_NEW: {
      platform::trace(trace_channel(), 4, "  ID_ARS_NEW");
      const HRESULT hr = RunDialog(invoking, nullptr);
      if (com::FAILED(hr)) return hr;
      // S_FALSE means that nothing was written, so the list is not read again. The command itself
      // still counts as carried out and returns S_OK.
      if (hr == S_OK) NotifyFolder(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
      return S_OK;
    }
    case ID_ARS_PROPERTIES: {
      platform::trace(trace_channel(), 4, "  ID_ARS_PROPERTIES");
      // An item the cache does not hold is never opened as some other area.
      ArsAreaEntry entry{};
      HRESULT hr = GetAreaIdFromPidl(entry);
      if (com::FAILED(hr)) return hr;
      hr = RunDialog(invoking, &entry.area);
      if (com::FAILED(hr)) return hr;
      if (hr == S_OK) NotifyFolder(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
      return S_OK;
    }
    case ID_ARS_DELETE:
      platform::trace(trace_channel(), 4, "  ID_ARS_DELETE");
      return Delete(invoking);
    default: return E_INVALIDARG;
  }
}

HRESULT CArsContextMenu::Delete(HWND invoking) {
  ArsAreaEntry entry{};
  HRESULT hr = GetAreaIdFromPidl(entry);
  if (com::FAILED(hr)) return hr;
  char text[512] = {};
  Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_TEXT,
                                frvtools::record_text(entry.area.lcrareaname.tlnname));
  // Anything but Yes ends here with S_FALSE, before a session is opened.
  if (ui::message_box(invoking, text, ui::load_string(IDS_DELETE_CAPTION), ui::MB_ICONWARNING | ui::MB_YESNO) !=
      ui::IDYES)
    return S_FALSE;
  ui::WaitCursor wait;
  try {
    frvtools::with_session<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
      vs_id_t id = entry.area.lcrareaid;
      vs_bool_t* done = nullptr;
      const HRESULT call = t->arsareaid_delete(&id, &done);
      // Freed before the result is checked, since check_call may throw. The answer's value is not
      // used; the HRESULT decides.
      com::CoTaskMemFree(done);
      frvtools::check_call(call);
    });
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), invoking, e);
  }
  // Reached only after the server has deleted the area; on failure the cache and the view keep it.
  // The item leaves the cache first, so that a view handling the event no longer finds it there.
  Ferovan::GetCurrentSystemContainer<CArsPidlContainer>().Remove(Items().front().list());
  NotifyFolder(static_cast<int32_t>(shell::SHCNE_DELETE), Items().front().list());
  return S_OK;
}

}  // namespace

HRESULT CreateArsFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // Cleared first, so the caller holds a null pointer on the refusal below.
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CArsFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvaltroute
