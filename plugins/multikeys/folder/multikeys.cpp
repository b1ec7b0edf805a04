/*
 * Fills a folder view with the groups a search on the system returns and carries out the commands
 * on them. MfsCache::GetPidls keeps each record under its search position and puts only that
 * number into the item. Columns, sorting, icons, menus and commands later turn the item back into
 * a group through Find, so an item works only while the cache holds its index, and a new fill
 * replaces the groups behind the indexes. The ShowTeams value is read from the registry at each
 * fill and menu instead of being held in memory. Commands that change something send a Notify and
 * leave the cache as it is.
 */
#include "multikeys.h"

#include <telvoidl/telvo_interfaces.h>

#include <cstring>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/row_folder.h"
#include "ferovan/search.h"
#include "ferovan/tagged_item.h"
#include "frvmultikeys_classes.h"
#include "frvmultikeys_res.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "ui/host.h"

namespace frvmultikeys {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
namespace reg = platform::registry;
using com::S_OK;

const ui::ModuleResources& module_resources() { return frvmultikeys_resources(); }

namespace {

// MakeMfsItem writes this tag and IndexOf expects it, so both have to use the same one.
constexpr const char* kTag = "Mfs";

// The static local registers the channel on the first call only; later calls return the same one.
platform::TraceChannel Channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvmultikeys");
  return channel;
}

// Reading and saving the setting both take the key from here, so they can't drift apart.
std::string SettingsKey() { return reg::join(reg::kRoot, "Mehrfach"); }

}  // namespace

// A missing value, another type or a number such as 2 all count as off, so a user who never
// toggled sees no team groups.
bool LoadShowTeams() {
  const auto value = reg::store().get_value(reg::Hive::CurrentUser, SettingsKey(), "ShowTeams");
  return value && value->type == reg::ValueType::Dword && value->number == 1;
}

// The key is created first so that the value has a place to go on the first toggle. Off is stored
// as 0 and the value is not removed.
void SaveShowTeams(bool on) {
  reg::store().create_key(reg::Hive::CurrentUser, SettingsKey());
  reg::store().set_value(reg::Hive::CurrentUser, SettingsKey(), "ShowTeams", reg::Value::dword(on ? 1 : 0));
}

// Puts the key list back into a copy of the record, since the cached info has its list pointer
// cleared. The const_cast is needed because the record type has a non-const pointer; the receiver
// must treat the keys as read-only. Without keys the pointer is null and the length 0.
vs_mfsinfo_t MfsGroup::record() const {
  vs_mfsinfo_t r = info;
  r.mehrfachtalist.vs_mfstalist_t_len = static_cast<u_int>(keys.size());
  r.mehrfachtalist.vs_mfstalist_t_val = keys.empty() ? nullptr : const_cast<vs_mfsta_t*>(keys.data());
  return r;
}

// The 2 in the length test stands for the separator, and >= leaves room for the terminator. With
// the numbers 201, 202, 203 and size 12, "201, 202" has 8 characters and 8 + 3 + 2 = 13 no longer
// fits, so the result is "201, 202...". With size 10 even the dots don't fit after 8 characters,
// so the text is cut at its last comma and becomes "201...".
std::string KeysText(const MfsGroup& group, size_t size) {
  std::string out;
  for (const vs_mfsta_t& key : group.keys) {
    const std::string number = frvtools::record_text(key.egrnr.tlnrnr);
    if (out.size() + number.size() + 2 >= size) {
      if (out.size() + 3 > size) {
        const size_t comma = out.rfind(',');
        if (comma != std::string::npos) out.erase(comma);
      }
      out += "...";
      // Holds the text to size - 1 characters when the buffer is very small or no comma was left
      // to cut at; the size > 0 test keeps the subtraction from wrapping.
      if (size > 0 && out.size() > size - 1) out.resize(size - 1);
      break;
    }
    if (number.empty()) continue;
    if (!out.empty()) out += ", ";
    out += number;
  }
  return out;
}

// Unlike KeysText this is not cut to a length, so groups that differ only in late keys still sort
// apart. 201 and 202 give "201202".
std::string KeysKey(const MfsGroup& group) {
  std::string out;
  for (const vs_mfsta_t& key : group.keys) out += frvtools::record_text(key.egrnr.tlnrnr);
  return out;
}

LPITEMIDLIST MakeMfsItem(uint32_t index) { return Ferovan::MakeTaggedItem(kTag, index); }
uint32_t IndexOf(LPCITEMIDLIST item) { return Ferovan::TaggedItemKey<uint32_t>(item, kTag); }

// Runs in two passes: the search fills groups_, then items are made from it. A failure during the
// search therefore adds no items at all. A request without SHCONTF_NONFOLDERS returns before the
// clear, so asking for subfolders alone leaves the groups behind existing items in place.
HRESULT MfsCache::GetPidls(HWND, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  const bool show_teams = LoadShowTeams();
  groups_.clear();
  try {
    ui::WaitCursor wait;
    frvtools::TelvoSession session(0, telvo::ITelvo4::iid);
    auto t4 = session.as<telvo::ITelvo4>();
    // Without the teams' groups the system is asked for the groups outside teams only.
    vs_mfssearchfilter_t filter{show_teams ? kMaskAll : kMaskNoTeams, vs_id_t{}};
    // The three callbacks open the search, fetch the next batch from the cursor and close it. The
    // last one frees the answer block of mfssearch_end itself and passes on only the HRESULT.
    Ferovan::SearchRange<vs_mfssearchinfolistinfo_t> search(
        [&](vs_cookie_t** out) { return t4->mfssearch_begin(&filter, out); },
        [&](vs_cookie_t* cursor, vs_mfssearchinfolistinfo_t** out) {
          vs_mfssearch_next_arg_t arg{*cursor, kBatch};
          return t4->mfssearch_next(&arg, out);
        },
        [&](vs_cookie_t* cursor) {
          vs_bool_t* done = nullptr;
          const HRESULT hr = t4->mfssearch_end(*cursor, &done);
          com::CoTaskMemFree(done);
          return hr;
        });
    uint32_t index = 0;
    for (auto batch : search) {
      for (const vs_mfsinfo_t& record : batch) {
        MfsGroup group;
        group.info = record;
        const auto& keys = record.mehrfachtalist;
        // The keys are copied before their block is freed, and the pointer in the cached info is
        // cleared afterwards so that it can't dangle. A later user gets a valid pointer from
        // MfsGroup::record.
        if (keys.vs_mfstalist_t_val) group.keys.assign(keys.vs_mfstalist_t_val, keys.vs_mfstalist_t_val + keys.vs_mfstalist_t_len);
        // Each record's key list is a block of its own.
        com::CoTaskMemFree(keys.vs_mfstalist_t_val);
        group.info.mehrfachtalist = {};
        groups_[index++] = std::move(group);
      }
      // A short batch marks the end of the list. 23 groups arrive as 10, 10 and 3; 20 groups need
      // a third call that returns none.
      if (batch.size() < kBatch) break;
    }
    // An error on closing the search counts as a failed fill, just like one while reading, and is
    // thrown before the session is ended.
    frvtools::check_call(search.finish());
    session.end();
  } catch (const com::ComError& e) {
    return frvtools::report_failure(Channel(), HWND{}, e);  // shown without an owner: the fill may run for any view
  }
  for (const auto& [index, group] : groups_) {
    // Team groups are filtered here too, whatever the search mask let through. Skipped groups keep
    // their index: if record 1 of 0, 1, 2 belongs to a team, the items carry 0 and 2.
    if (!show_teams && group.info.teamtyp != VS_TEAMTYP_NONE) continue;
    if (LPITEMIDLIST item = MakeMfsItem(index)) items.push_back(item);
  }
  return S_OK;
}

// Returns a copy made under the lock, so the caller can go on using the group after the lock is
// released, even if the cache is refilled meanwhile.
MfsGroup MfsCache::Find(LPCITEMIDLIST item) const {
  std::lock_guard hold(lock_);
  auto it = groups_.find(IndexOf(item));
  if (it == groups_.end()) throw e_unknown_pidl();
  return it->second;
}

namespace {

class MfsItem : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
};

// Settings that RowFolder takes as a template argument, kept outside the class because the base is
// instantiated before CMfsFolder is complete.
struct Traits {
  static const ui::ModuleResources& module_resources() { return frvmultikeys::module_resources(); }
  static platform::TraceChannel trace_channel() { return Channel(); }
  class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};
  static constexpr unsigned kExploreCommand = 0xFFFFFFFF;
  static constexpr unsigned kOpenCommand = 0xFFFFFFFE;
  static constexpr const char* kViewGroup = "Mehrfach";
  static constexpr bool kAttributesWithoutItems = false;
};

class CMfsFolder final : public Ferovan::RowFolder<CMfsFolder, MfsItem, MfsCache, Traits> {
  using Base = Ferovan::RowFolder<CMfsFolder, MfsItem, MfsCache, Traits>;

 public:
  // Each word is the name of a member defined in this class; keep the two in step when renaming.
  static constexpr Ferovan::RowHooks kHooks{"adjust_menu icons_of icons OnBackgroundCommand kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureMfs;
  // Of these the list keeps single selection alone.
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 5}, kListViewExStyle{0, 32};
  static const char* class_name() { return "CMfsFolder"; }
  // Text, compare and GetListViewItem go from a column number to its title id through this table,
  // so columns can be reordered here without touching them.
  static std::span<const Ferovan::FolderColumn> columns() {
    static constexpr Ferovan::FolderColumn table[] = {
        {IDS_MASTER, 0, 50},   {IDS_NAME, 0, 120},    {IDS_KEYTYPE, 2, 100}, {IDS_TERMINAL, 0, 60},
        {IDS_MULTIPLE, 2, 80}, {IDS_TEAMTYPE, 2, 80}, {IDS_COUNT, 1, 50},    {IDS_KEYS, 0, 250}};
    return table;
  }
  static std::span<const int> icons() {
    static constexpr int table[] = {205, 211, 210, 208, 209};
    return table;
  }
  static std::pair<int, int> icons_of(int) { return {204, 205}; }
  static std::span<const Ferovan::MenuVerb> item_verbs() {
    static constexpr Ferovan::MenuVerb verbs[] = {{"properties", kProperties}, {"delete", kDelete}};
    return verbs;
  }

  MfsGroup group_of(LPCITEMIDLIST item) { return GetContainer().Find(item); }

  // Serves both display and sorting of most columns. An unknown title gives an empty string.
  static std::string Text(const MfsGroup& g, int title) {
    const vs_mfsinfo_t& r = g.info;
    switch (title) {
      case IDS_MASTER: return " " + frvtools::record_text(r.mastertarnr.tlnrnr);
      case IDS_NAME: return frvtools::record_text(r.mastertaname.tlnname);
      case IDS_KEYTYPE: return FrvEnumText(FrvGetStringFromTatyp, r.mastertatyp);
      case IDS_TERMINAL: return frvtools::record_text(r.masteregrnr.tlnrnr);
      case IDS_MULTIPLE: return FrvEnumText(FrvGetStringFromMehrfach, r.mfstyp);
      case IDS_TEAMTYPE: return FrvEnumText(FrvGetStringFromTeamtyp, r.teamtyp);
      case IDS_KEYS: return KeysText(g);
      case IDS_COUNT: {
        char text[16];
        // The count comes from the record, not from the size of the key list. It is padded to two
        // places: 3 becomes " 3" and 12 stays "12".
        std::snprintf(text, sizeof text, "%2u", r.mehrfachtaanzahl);
        return text;
      }
      default: return {};
    }
  }
  // The terminals column is built for the caller's buffer, so that a cut list ends in "...".
  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t reserved) override {
    // The base call fills in everything first; only the text of the terminals column is then
    // replaced. The tests before the cast to size_t keep a zero or negative length and a negative
    // column from turning into huge numbers.
    HRESULT hr = Base::GetListViewItem(item, out, reserved);
    if (hr != S_OK || !(out->mask & Ferovan::LVIF_TEXT) || out->cchTextMax <= 0 || out->iSubItem < 0 ||
        static_cast<size_t>(out->iSubItem) >= columns().size() ||
        columns()[static_cast<size_t>(out->iSubItem)].title != IDS_KEYS)
      return hr;
    auto scope = Enter();
    return Traced("GetListViewItem", [&]() -> HRESULT {
      const size_t size = static_cast<size_t>(out->cchTextMax);
      Ferovan::CopyTextTo(KeysText(group_of(item), size), out->pszText, size);
      return S_OK;
    });
  }

  std::string column_text(const MfsItem& item, int column) {
    const auto table = columns();
    if (column < 0 || static_cast<size_t>(column) >= table.size()) return {};
    return Text(group_of(item.list()), table[static_cast<size_t>(column)].title);
  }
  // The results 0 to 4 match the five places in icons(), so team type 2 leads to the place of 210.
  // Types outside 1 to 4 share place 0.
  int image_index(const MfsItem& item) {
    const vs_teamtyp_t t = group_of(item.list()).info.teamtyp;
    return t >= 1 && t <= 4 ? static_cast<int>(t) : 0;
  }
  std::string name_of(LPCITEMIDLIST item) { return frvtools::record_text(group_of(item).info.mastertarnr.tlnrnr); }
  // Answers for deletion only. The group is looked up only when that bit was asked for, so other
  // requests don't fail on an unknown item.
  Ferovan::ULONG attributes(LPCITEMIDLIST item, Ferovan::ULONG requested) {
    if (!(requested & shell::SFGAO_CANDELETE)) return 0;
    return group_of(item).info.teamtyp == VS_TEAMTYP_NONE ? shell::SFGAO_CANDELETE : 0;
  }
  Ferovan::RowMenuChoice menu_of(const std::vector<Ferovan::CPidl>& items, bool background) {
    if (background) return std::pair{IDM_FOLDER, 0u};
    if (items.empty()) return std::nullopt;
    // Remembered for adjust_menu, which gets no items; menu_of has to run before it for the same
    // menu. Looking at the first item is enough because the list allows a single selection.
    grey_delete_ = group_of(items[0].list()).info.teamtyp != VS_TEAMTYP_NONE;
    return std::pair{IDM_ITEMS, kProperties};
  }
  void adjust_menu(ui::Menu& menu, uint32_t first, int resource) {
    // Menu ids are shifted to the range starting at first: a command n above kMenuCommandBase
    // becomes first + n.
    auto id = [first](unsigned command) { return first + (command - Ferovan::kMenuCommandBase); };
    if (!LoadShowTeams()) menu.check(id(kToggleTeams), false);
    // A team's keys are deleted with the team, not here.
    if (resource == IDM_ITEMS && grey_delete_) menu.enable(id(kDelete), false);
  }

  // A column outside the table is E_INVALIDARG, asked after both groups are found.
  int compare(shell::LPARAM parameter, const MfsItem& a, const MfsItem& b) {
    const MfsGroup x = group_of(a.list()), y = group_of(b.list());
    const auto table = columns();
    const unsigned column = static_cast<unsigned>(parameter) & 0xFFFF;
    if (column >= table.size()) throw com::ComError(com::E_INVALIDARG);
    const int title = table[column].title;
    if (title == IDS_COUNT)
      return x.info.mehrfachtaanzahl < y.info.mehrfachtaanzahl ? -1 : x.info.mehrfachtaanzahl > y.info.mehrfachtaanzahl;
    if (title == IDS_KEYS) return KeysKey(x).compare(KeysKey(y));
    return Text(x, title).compare(Text(y, title));
  }

  // Passes no items and background = true, so the toggle is the one command that gets through from
  // here.
  HRESULT OnBackgroundCommand(HWND invoking, unsigned command) { return OnMenuCommand(invoking, command, {}, true); }

  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<Ferovan::CPidl>& items, bool background) {
    // The toggle comes before the test for items because it concerns the whole folder and works
    // with nothing selected.
    if (command == kToggleTeams) return InCall([&] { return ToggleTeams(); });
    if (background || items.empty()) return com::E_INVALIDARG;
    if (command == kProperties) return InCall([&] { return Traced("Properties", [&] { return Properties(invoking, items[0]); }); });
    if (command == kDelete) return InCall([&] { return Traced("Delete", [&] { return Delete(invoking, items[0]); }); });
    return com::E_INVALIDARG;
  }

  static HRESULT create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
    return CMfsFolder::create_instance(outer, riid, ppv);
  }

 private:
  HRESULT ToggleTeams() {
    // The new value must be saved before the notification, because the refill it asks for reads
    // the setting again in GetPidls.
    SaveShowTeams(!LoadShowTeams());
    Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
    return S_OK;
  }

  HRESULT Properties(HWND invoking, const Ferovan::CPidl& item) {
    const MfsGroup group = group_of(item.list());
    com::ComPtr<Ferovan::IFrvmultikeysdlg> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_Frvmultikeysdlg, &dialog);
    if (com::FAILED(hr)) return hr;
    // The record points into the keys of group, so group has to stay alive until SetMfsInfo has
    // taken its copy.
    const vs_mfsinfo_t record = group.record();
    hr = dialog->SetMfsInfo(&record);
    if (com::FAILED(hr)) return hr;
    // Only S_OK means that something was written; after S_FALSE the view is left as it is.
    if (dialog->DoModal(invoking) == S_OK) Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
    return S_OK;
  }

  // Unsets the further keys of the group; the master key stays. A failure is shown; keys unset
  // before it stay unset.
  HRESULT Delete(HWND invoking, const Ferovan::CPidl& item) {
    const MfsGroup group = group_of(item.list());
    // Repeats the rule of the greyed menu entry, since a command can arrive without passing
    // through adjust_menu.
    if (group.info.teamtyp != VS_TEAMTYP_NONE) return com::E_FAIL;  // a team's keys belong to the team
    const std::string question = [&] {
      char text[1024] = {};
      Ferovan::FormatResourceString(text, sizeof text, IDS_ASK, frvtools::record_text(group.info.mastertarnr.tlnrnr));
      return std::string(text);
    }();
    // Any answer but Yes, closing the box included, ends here before a session is opened.
    if (ui::message_box(invoking, question, ui::load_string(IDS_CONFIRM), ui::MB_YESNO | ui::MB_ICONWARNING) !=
        ui::IDYES)
      return com::S_FALSE;
    try {
      ui::WaitCursor wait;
      frvtools::TelvoSession session;
      // Works on the copy taken before the question, so a refill while the box was open doesn't
      // change which keys are unset. check_call leaves the loop at the first failure, and the
      // remaining keys are not tried.
      for (const vs_mfsta_t& key : group.keys) {
        vs_id_t id = key.taid;
        frvtools::TaskBlock<vs_bool_t> done;
        frvtools::check_call(session.telvo()->tainfo_unset(&id, done.out()));
        Notify(static_cast<int32_t>(shell::SHCNE_DELETE), item.list());
      }
      session.end();
    } catch (const com::ComError& e) {
      return frvtools::report_failure(Channel(), invoking, e);
    }
    return S_OK;
  }

  bool grey_delete_ = false;  // of the menu being installed: its first item is a team's group
};

}  // namespace

HRESULT CreateFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) { return CMfsFolder::create(outer, riid, ppv); }

}  // namespace frvmultikeys
