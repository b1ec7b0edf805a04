// The system-timer folder: the timers of zeitinfolist_get with the defaults of
// zeitinfolist_default, grouped under six headings, the display switch between the important
// and all timers, and Properties, which opens the timer sheet on a timer row.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "ferovan/guards.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvtimers_res.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/feature_tables.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "platform/shell/constants.h"
#include "timers.h"
#include "ui/host.h"

namespace frvtimers {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::FolderColumn;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

const ui::ModuleResources& module_resources() { return frvtimers_resources(); }

// The channel is registered on the first call and kept in a function-local static, so later
// callers get the same one.
platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvtimers");
  return channel;
}

// One switch for the whole module, shared by its folder objects and handed out by reference so
// that ToggleImportantOnly can flip it. It is not stored, so a newly loaded module starts with the
// important timers.
bool& ImportantOnly() {
  static bool important_only = true;
  return important_only;
}

std::string UnitText(vs_zeiteinheit_t unit) {
  char text[200] = {};
  FrvGetStringFromZeiteinheit(text, sizeof text, unit);
  return text;
}

std::string UnitTextFor(unsigned value, vs_zeiteinheit_t unit) {
  // A value of exactly 1 takes its own singular text. The string id is computed from the unit, so
  // the singular strings must be numbered in step with the unit values.
  if (value == 1 && static_cast<int>(unit) >= VS_ZEIT_MS && unit <= VS_ZEIT_MIN)
    return ui::load_string(ui::ResourceRef{&module_resources()}, IDS_ONE_MS + static_cast<int>(unit));
  return UnitText(unit);
}

// Turns an entry into display texts; used both when the list is built and when UpdateZeit
// refreshes a single row, so the two cannot differ in format.
ZeitenRow TimerRow(const ZeitEntry& e) {
  ZeitenRow r;
  char number[5] = {}, text[200] = {};
  FrvGetNrStringFromZeit(number, sizeof number, e.ttype);
  FrvGetStringFromAnlagenZeit(text, sizeof text, e.ttype);
  r.number = number;
  r.description = text;
  r.value = std::to_string(static_cast<int>(e.tvalue));
  r.unit = UnitTextFor(e.tvalue, e.tunit);
  // A default of 0 counts as no default and leaves the column empty. A default of 30 gives "(30 ",
  // the unit text and ")".
  if (e.tdefvalue != 0)
    r.defaults = "(" + std::to_string(static_cast<int>(e.tdefvalue)) + " " + UnitTextFor(e.tdefvalue, e.tdefunit) + ")";
  // The entry stays with the texts because UpdateZeit rebuilds the row from it and the Properties
  // command takes type, value and unit from it.
  r.entry = e;
  return r;
}

namespace {

// Timer types the folder never lists.
constexpr int kSkipped[] = {0,  20, 24, 25, 27, 28, 31, 34, 35, 36, 37, 38,
                            39, 40, 41, 44, 45, 49, 50, 51, 54, 69, 70, 71};

// The sort key of a timer: its number text as a decimal number, x 100 when longer than three
// characters, else x 10.
long NumberKey(vs_zeiten_t type) {
  // A text of "400" gives 400 x 10 = 4000, while a four-character "12.5" gives 12.5 x 100 = 1250.
  // Text that does not start with a number reads as 0 and sorts to the front.
  char text[200] = {};
  FrvGetNrStringFromZeit(text, sizeof text, type);
  const double n = std::strtod(text, nullptr);
  return static_cast<long>(n * (std::strlen(text) > 3 ? 100.0 : 10.0));
}

}  // namespace

// Joins each listed value with its default by timer type, sorts the result once, then walks it
// once per group. The 16-bit key paired with a row is what the folder's items carry, so it must be
// unique within the result.
std::vector<std::pair<uint16_t, ZeitenRow>> BuildTimerRows(const std::vector<vs_zeitinfo_t>& values,
                                                           const std::vector<vs_zeitinfodef_t>& defaults,
                                                           bool important_only) {
  // The map points into `defaults` instead of copying, so that vector must not change while the
  // map is in use.
  std::map<int, const vs_zeitinfodef_t*> by_type;  // the last record of a type wins
  for (const vs_zeitinfodef_t& d : defaults) by_type[d.ttype] = &d;
  std::vector<ZeitEntry> entries;
  for (const vs_zeitinfo_t& v : values) {
    if (std::find(std::begin(kSkipped), std::end(kSkipped), static_cast<int>(v.ttype)) != std::end(kSkipped)) continue;
    // Without a default record the entry keeps a default of 0, which TimerRow shows as an empty
    // column.
    ZeitEntry e{v.ttype, v.tvalue, v.tunit, 0, VS_ZEIT_MS};
    if (auto it = by_type.find(v.ttype); it != by_type.end()) {
      e.tdefvalue = it->second->tdefvalue;
      e.tdefunit = it->second->tdefunit;
    }
    entries.push_back(e);
  }
  // Sorting before the grouping puts every group in number order at once. The sort is stable, so
  // timers with equal keys stay in the order the service delivered them.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ZeitEntry& a, const ZeitEntry& b) { return NumberKey(a.ttype) < NumberKey(b.ttype); });
  std::vector<std::pair<uint16_t, ZeitenRow>> rows;
  // A heading is added even when no timer follows it. A timer whose register lies outside 0 to 5
  // matches no pass and is not listed.
  for (int group = 0; group <= 5; ++group) {
    ZeitenRow heading;
    heading.number = " ";
    // Groups 0 to 4 use consecutive string ids counted from IDS_HEADING_AUDIO; group 5 has an id
    // of its own.
    heading.description = ui::load_string(group == 5 ? IDS_HEADING_VTEL : IDS_HEADING_AUDIO + group);
    rows.emplace_back(static_cast<uint16_t>(group * 100), heading);
    // Group 2 has its heading at key 200 and its timers from 201 on. That leaves room for 99
    // timers; a hundredth would take key 300, the next heading's.
    uint16_t key = static_cast<uint16_t>(group * 100 + 1);
    for (const ZeitEntry& e : entries) {
      if (FrvGetZeitregister(e.ttype) != group) continue;
      if (important_only && !FrvIsImportantZeit(e.ttype)) continue;
      ZeitenRow row = TimerRow(e);
      // A timer without a description is dropped before a key is taken, so the keys of a group
      // have no gaps.
      if (row.description.empty()) continue;
      rows.emplace_back(key++, std::move(row));
    }
  }
  return rows;
}

namespace {

constexpr char kTag[] = "Zei";

// Derives from the container's own exception, so a handler for e_unknown_pidl also catches it.
class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};

// The tag and size are checked before the key is read, so a null item or one from another folder
// ends in NotHeld instead of a meaningless key.
uint16_t RowKey(LPCITEMIDLIST item) {
  if (!item || !Ferovan::IsTaggedItem(item, kTag, sizeof(uint16_t))) throw NotHeld();
  return Ferovan::TaggedItemKey<uint16_t>(item, kTag);
}

// Items carry just a key; the texts and the timer entry stay here in rows_. A row can therefore
// change without its item changing, which UpdateZeit relies on.
class CZeitenPidlContainer final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    platform::trace(trace_channel(), 4, "CZeitenPidlContainer::GetPidls()");
    // Timers and headings are listed as non-folders, so a request without that flag gets an empty
    // list and costs no service call.
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    ui::WaitCursor wait;
    std::vector<vs_zeitinfo_t> values;
    std::vector<vs_zeitinfodef_t> defaults;
    try {
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session(0, telvo::ITelvo2::iid);
        auto t2 = session.as<telvo::ITelvo2>();
        vs_zeitinfolist_t* list = nullptr;
        HRESULT hr = t2->zeitinfolist_get(&list);
        // The guard takes the list before the result is checked, because check_call may leave by
        // an exception and the memory must be released then too. The defaults below follow the
        // same order.
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_zeitinfolist_t> free_list(list);
        frvtools::check_call(hr);
        vs_zeitinfodeflist_t* defs = nullptr;
        hr = t2->zeitinfolist_default(&defs);
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_zeitinfodeflist_t> free_defs(defs);
        frvtools::check_call(hr);
        // Both lists are already in local memory, so the session can end before they are copied. A
        // null list is treated as empty.
        session.end();
        for (u_int i = 0; list && i < list->vs_zeitinfolist_t_len; ++i) values.push_back(list->vs_zeitinfolist_t_val[i]);
        for (u_int i = 0; defs && i < defs->vs_zeitinfodeflist_t_len; ++i)
          defaults.push_back(defs->vs_zeitinfodeflist_t_val[i]);
      });
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return S_OK;  // the folder shows no items
    }
    // The switch is read anew at each enumeration, so after a toggle it is enough to have the
    // folder listed again.
    for (auto& [key, row] : BuildTimerRows(values, defaults, ImportantOnly())) {
      LPITEMIDLIST item = Ferovan::MakeTaggedItem(kTag, key);
      if (!item) return com::E_OUTOFMEMORY;
      items.push_back(item);
      rows_[key] = std::move(row);
    }
    return S_OK;
  }

  // Returns a copy made under the lock, so the caller can go on using it while the container
  // changes. An unknown key throws rather than giving an empty row.
  ZeitenRow Row(uint16_t key) const {
    std::lock_guard hold(lock_);
    auto it = rows_.find(key);
    if (it == rows_.end()) throw NotHeld();
    return it->second;
  }
  // The row of `key` shows `record`'s value and unit; false when the key is not held.
  bool UpdateZeit(uint16_t key, const vs_zeitinfo_t& record) {
    std::lock_guard hold(lock_);
    auto it = rows_.find(key);
    if (it == rows_.end()) return false;
    // Starting from the held entry keeps the type and the default; value and unit are replaced and
    // the texts built again, so a change from 2 to 1 also switches the unit to its singular text.
    ZeitEntry e = it->second.entry;
    e.tvalue = record.tvalue;
    e.tunit = record.tunit;
    it->second = TimerRow(e);
    return true;
  }

 private:
  std::map<uint16_t, ZeitenRow> rows_;
};

class ZeitenItem : public CPidl {
 public:
  using CPidl::CPidl;
};

struct ZeitenTraits {
  static const ui::ModuleResources& module_resources() { return frvtimers::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvtimers::trace_channel(); }
  using NotHeld = frvtimers::NotHeld;
  static constexpr unsigned kExploreCommand = 0;
  static constexpr unsigned kOpenCommand = 0;
  static constexpr const char* kViewGroup = "";
  static constexpr bool kAttributesWithoutItems = false;
};

// The order must match the cases of column_text, which picks the text by column position.
const FolderColumn kColumns[] = {{IDS_COL_NO, 1, 45},
                                 {IDS_COL_DESCRIPTION, 0, 250},
                                 {IDS_COL_VALUE, 1, 45},
                                 {IDS_COL_UNIT, 0, 100},
                                 {IDS_COL_DEFAULT, 0, 150}};
// image_index returns positions in this array: 2 is IDI_IMPORTANT and 3 is IDI_OTHER, so
// reordering it changes the icons of the rows.
const int kIcons[] = {IDI_FOLDER, IDI_FOLDER_OPEN, IDI_IMPORTANT, IDI_OTHER};
constexpr Ferovan::MenuVerb kVerbs[] = {{"properties", ID_PROPERTIES}};

class CZeitenFolder final : public Ferovan::RowFolder<CZeitenFolder, ZeitenItem, CZeitenPidlContainer, ZeitenTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_heading icons kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_FrvAnlagenZeiten;
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8004}, kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CZeitenFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }

  // The way from an item to its data for texts, icons, attributes and menus. It throws NotHeld for
  // a foreign item as well as for a key that is not held.
  ZeitenRow row_of(LPCITEMIDLIST item) { return GetContainer().Row(RowKey(item)); }

  std::string column_text(const ZeitenItem& item, int column) {
    const ZeitenRow r = row_of(item.list());
    switch (column) {
      case 0: return r.number;
      case 1: return r.description;
      case 2: return r.value;
      case 3: return r.unit;
      default: return r.defaults;
    }
  }
  int image_index(const ZeitenItem& item) {
    const ZeitenRow r = row_of(item.list());
    if (r.heading()) return -1;
    // The type is found again from the description, not taken from the entry, so the description
    // texts must convert back to the type they came from.
    return FrvIsImportantZeit(FrvGetAnlagenZeitFromString(r.description.c_str())) ? 2 : 3;
  }
  // The list keeps the order of the enumeration.
  int compare(shell::LPARAM, const ZeitenItem&, const ZeitenItem&) { return 0; }
  std::string name_of(LPCITEMIDLIST item) { return row_of(item).description; }
  Ferovan::ULONG attributes(LPCITEMIDLIST item, Ferovan::ULONG requested) {
    Ferovan::ULONG out = requested & (shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER);
    // The null test has to come before row_of, which throws on a null item. Headings never report
    // a property sheet.
    if ((requested & shell::SFGAO_HASPROPSHEET) && item && !row_of(item).heading()) out |= shell::SFGAO_HASPROPSHEET;
    return out;
  }

  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    const bool important = ImportantOnly();
    // The first two tests also protect items[0] from an empty selection. With several rows
    // selected, the first one alone decides the menu.
    const bool heading = background || items.empty() || row_of(items[0].list()).heading();
    if (heading) return std::pair{important ? IDM_HEADING_IMPORTANT : IDM_HEADING_ALL, 0u};
    return std::pair{important ? IDM_TIMER_IMPORTANT : IDM_TIMER_ALL, ID_PROPERTIES};
  }

  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    return InCall([&]() -> HRESULT {
      if (command == ID_SHOW_ALL || command == ID_SHOW_IMPORTANT) {
        // Both commands flip the switch rather than set it, so the outcome depends on the current
        // state and not on which of the two arrived. The folder is announced as changed only if
        // the user did not decline.
        if (ToggleImportantOnly(invoking)) Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
        return S_OK;
      }
      if (command != ID_PROPERTIES || background || items.empty()) return E_INVALIDARG;
      platform::trace(trace_channel(), 4, "ID_Zeiten_PROPERTIES");
      // A heading row or an item the list no longer holds has no timer to edit.
      const uint16_t key = RowKey(items[0].list());
      ZeitenRow row;
      try {
        row = GetContainer().Row(key);
      } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
        platform::trace(trace_channel(), 1, "GetZeitFromPidl: unknown pidl");
        return E_FAIL;
      }
      if (row.heading()) return E_FAIL;
      // The sheet starts from the value shown in the list; the service is not asked for the
      // current one first.
      const vs_zeitinfo_t record{row.entry.ttype, row.entry.tvalue, row.entry.tunit};
      // The callback below captures this copy and the key by reference. That holds because the
      // sheet is modal and closes before these locals go out of scope.
      CPidl item(items[0]);
      RunTimerSheet(invoking, record, [&](const vs_zeitinfo_t& written) {
        // The row is updated before the notification, so that a view reading the item again finds
        // the new texts. This runs after each successful write, so Apply refreshes the list while
        // the sheet is still open.
        GetContainer().UpdateZeit(key, written);
        Notify(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), item.list());
      });
      return S_OK;
    });
  }

  bool is_heading(LPCITEMIDLIST item) { return row_of(item).heading(); }

  static HRESULT create(com::IUnknown* outer, com::REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

 private:
  // Switches between the important and all timers; showing all asks first. Whether it switched.
  static bool ToggleImportantOnly(HWND owner) {
    // The question is asked just on the way from important to all timers; going back switches at
    // once. Any answer but Yes leaves the switch as it was.
    if (ImportantOnly() && ui::message_box(owner, ui::load_string(IDS_WARNING), ui::load_string(IDS_WARNING_CAPTION),
                                           ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
      return false;
    ImportantOnly() = !ImportantOnly();
    return true;
  }
};

}  // namespace

HRESULT CreateZeitenFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // The result pointer is cleared first, so a refused aggregation also leaves the caller with
  // null.
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CZeitenFolder::create(outer, riid, ppv);
}

}  // namespace frvtimers
