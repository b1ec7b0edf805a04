// The attendant-keypad folder: the keypads of the system read in batches, numbered from 1 by
// every fill, their row texts and order, and the commands that open the keypad dialog and
// delete keypads.
#include <map>
#include <mutex>
#include <span>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "ferovan/search.h"
#include "frvkeypads_res.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "keypaddlg.h"
#include "keypads.h"
#include "platform/shell/constants.h"
#include "ui/host.h"

namespace frvkeypads {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::LPCITEMIDLIST;
using Ferovan::LPITEMIDLIST;
using frvkeypaddlg::EnumText;
using frvkeypaddlg::NumberOf;
using frvkeypaddlg::VTelEntry;
using frvtools::check_call;
using namespace telvo;

const ui::ModuleResources& module_resources() { return frvkeypads_resources(); }

// The function-local static registers the channel on the first call and hands the same one to
// every later call.
platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvkeypads");
  return channel;
}

namespace {

std::string load(int id) { return ui::load_string(ui::ResourceRef{&module_resources()}, id); }

// The items: the 4-letter tag "VTel", version 1 and the keypad's key (11 bytes, a stored layout).
constexpr Ferovan::ItemHead kKeypadHead = Ferovan::Tag4Head("VTel", true);

// The result can be null, so both callers test it before they list the item.
LPITEMIDLIST MakeItem(uint32_t key) { return Ferovan::MakeTaggedItem(kKeypadHead, key); }

// Compares all bytes, so an id counts as zero only when none of them is set. The fill zeroes ids
// on purpose, and the tenant column and the item menu test for that here.
bool IsZero(const vs_id_t& id) {
  const vs_id_t zero{};
  return std::memcmp(&id, &zero, sizeof id) == 0;
}

// Thrown by VTelContainer::entry for an item whose key has no entry, and passed to the row folder
// through Traits.
class NotHeld {};

// The keypads of one system as read by the last fill, by key.
class VTelContainer : public Ferovan::CPidlContainer {
 public:
  // A call that does not ask for non-folders adds nothing and leaves the entries of the last fill
  // in place. Otherwise the entries are rebuilt from the system, and a failure empties them again.
  HRESULT GetPidls(Ferovan::HWND, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    entries_.clear();
    ui::WaitCursor wait;
    try {
      frvtools::TelvoSession session(0, ITelvo3::iid);
      auto t3 = session.as<ITelvo3>();
      // Stays true only if both features are enabled. An answer without a record counts as not
      // enabled.
      bool aware = true;
      for (vs_lm_t feature : {VS_LM_FIRMENTRENNUNG, VS_LM_ANRUFVERT_JE_FIRMA}) {
        vs_lminfo_t* info = nullptr;
        check_call(t3->lminfo_get(&feature, &info));
        aware = aware && info && info->enabled == vs_bool_true;
        com::CoTaskMemFree(info);
      }
      Ferovan::SearchRange<vs_vteldatsearchinfo_t> search(
          [&](vs_cookie_t** out) { return t3->vteldatsearch_begin(out); },
          [&](vs_cookie_t* cursor, vs_vteldatsearchinfo_t** out) {
            vs_vteldatsearch_next_arg_t arg{*cursor, 8};
            return t3->vteldatsearch_next(&arg, out);
          },
          [&](vs_cookie_t* cursor) {
            // The flag is allocated for the caller, so it is freed here although nobody reads it;
            // only the call's result is passed on.
            vs_bool_t* ended = nullptr;
            const HRESULT hr = t3->vteldatsearch_end(*cursor, &ended);
            com::CoTaskMemFree(ended);
            return hr;
          });
      // Keys are the order of reading and not a property of the keypad, so a key is good only
      // until the next fill.
      uint32_t key = 0;
      for (auto batch : search)
        for (vs_vteldatinfo_t record : batch) {
          ++key;
          // Without tenant separation, keypads of tenants above 1 lose their id but keep their
          // number. A record with fanr 3 then shows " -" in the tenant column and cannot be
          // edited, while the master check in Delete still groups it under 3.
          if (!aware && record.firmainfo.fanr > 1) record.firmainfo.faid = vs_id_t{};
          LPITEMIDLIST item = MakeItem(key);
          if (!item) return com::E_OUTOFMEMORY;
          items.push_back(item);
          // A keypad without multiple calls for external calls is taken as the lead of its group.
          // Read derives the flag by the same test, and the two must agree or a row would change
          // its type after an edit.
          entries_[key] = VTelEntry{key, record.mehrfach_extern == VS_MEHRFACH_NONE, record};
        }
      // The end of the search is checked too, so a search that fails while closing makes the whole
      // fill fail.
      check_call(search.finish());
      session.end();
    } catch (const com::ComError& e) {
      // The entries go as well, so a fill that broke off halfway leaves no partial set behind.
      frvtools::report_failure(trace_channel(), 0, e);
      entries_.clear();
      return e.error();
    }
    return S_OK;
  }

  static uint32_t KeyOf(LPCITEMIDLIST item) { return Ferovan::TaggedItemKey<uint32_t>(item, kKeypadHead); }
  // Returns a copy, so the caller keeps a consistent entry after the lock is released, even if the
  // keypad is replaced or erased meanwhile.
  VTelEntry entry(LPCITEMIDLIST item) const {
    const uint32_t key = KeyOf(item);
    std::lock_guard hold(lock_);
    auto it = entries_.find(key);
    if (it == entries_.end()) throw NotHeld();
    return it->second;
  }
  // A copy again: OpenDialog and Delete walk it without holding the lock, and Delete erases from
  // the container while it still has the full set.
  std::map<uint32_t, VTelEntry> entries() const {
    std::lock_guard hold(lock_);
    return entries_;
  }
  // Sets the entry of `e.key`; a key the container lists nowhere gets an item of its own.
  void Put(const VTelEntry& e) {
    // An edited keypad comes back under its old key and only its entry is replaced. A created one
    // has a key from the dialog, such as 1000 for the first, which no item carries yet.
    std::lock_guard hold(lock_);
    if (!entries_.count(e.key)) {
      if (LPITEMIDLIST item = MakeItem(e.key)) items_.push_back(item);
    }
    entries_[e.key] = e;
  }
  void Erase(LPCITEMIDLIST item) {
    // Entry and item go under one lock, so nobody using the lock finds a listed item without its
    // entry.
    std::lock_guard hold(lock_);
    entries_.erase(KeyOf(item));
    Remove(item);
  }

 private:
  // Ordered by key, which gives the dialog the keypads in the order they were read.
  std::map<uint32_t, VTelEntry> entries_;
};

class Item : public CPidl {
 public:
  using CPidl::CPidl;
};

struct Traits {
  static const ui::ModuleResources& module_resources() { return frvkeypads::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvkeypads::trace_channel(); }
  using NotHeld = frvkeypads::NotHeld;
  static constexpr unsigned kExploreCommand = ID_EXPLORE;
  static constexpr unsigned kOpenCommand = ID_OPEN;
  static constexpr const char* kViewGroup = "VTel";
  static constexpr bool kAttributesWithoutItems = false;
};

// The first number of each column selects its text in column_text and compare, and the position is
// only the display order. Column 2, for example, is 120, the name, and column 6 is 112, ahead of
// 111. Columns can therefore be moved here without touching the switches.
constexpr Ferovan::FolderColumn kColumns[] = {{105, 0, 80}, {107, 0, 50}, {120, 0, 80}, {108, 0, 80}, {109, 0, 80},
                                              {110, 0, 80}, {112, 0, 80}, {111, 0, 80}, {113, 0, 60}, {115, 0, 70},
                                              {114, 0, 60}, {116, 0, 80}, {117, 0, 100}};
constexpr Ferovan::MenuVerb kVerbs[] = {
    {"explore", ID_EXPLORE}, {"open", ID_OPEN}, {"delete", ID_DELETE}, {"new", ID_SETUP}};
constexpr int kIcons[] = {IDI_FOLDER, IDI_FOLDER_OPEN, IDI_KEYPAD};

// A key row's count and its search kind (lead) or multiple-call handling.
std::string KeysText(const VTelEntry& e, unsigned count, vs_sassuchart_t search, vs_mehrfach_t multiple) {
  // A lead has no multiple-call handling to show, as that is what makes it a lead, so its search
  // kind takes the place.
  return std::to_string(count) + " " +
         (e.lead ? EnumText(FrvGetStringFromSassuchart, search) : EnumText(FrvGetStringFromMehrfach, multiple));
}

// Only a grouped lead gets the master suffix; a standby keypad can have the lead flag too and is
// shown by its type alone.
std::string TypeText(const VTelEntry& e) {
  std::string text = EnumText(FrvGetStringFromVTelArt, e.record.vtelartmask);
  if (e.lead && e.record.vtelartmask == VS_VTELART_GRUPPIERT) text += " " + load(IDS_MASTER);
  return text;
}

class CVTelFolder final : public Ferovan::RowFolder<CVTelFolder, Item, VTelContainer, Traits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{
      "adjust_menu icons_of icons kListViewStyle kListViewExStyle kPropertiesCommand"};
  // The item menu's Properties, which the verbs do not name: the toolbar's button and Alt+Enter.
  static constexpr unsigned kPropertiesCommand = ID_PROPERTIES;
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureVTel;
  // Several rows at once: Delete takes them all with one question.
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 1}, kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CVTelFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return kColumns; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }
  static std::span<const int> icons() { return kIcons; }
  static std::pair<int, int> icons_of(int) { return {IDI_FOLDER, IDI_FOLDER_OPEN}; }

  std::string column_text(const Item& item, int column) {
    // The entry is looked up before the column is checked, so an item that is no longer held
    // throws NotHeld whatever the column is.
    const VTelEntry e = GetContainer().entry(item.list());
    if (column < 0 || column >= static_cast<int>(std::size(kColumns))) return {};
    const vs_vteldatinfo_t& r = e.record;
    const bool grouped = r.vtelartmask == VS_VTELART_GRUPPIERT;
    switch (kColumns[column].title) {
      case 105: return IsZero(r.firmainfo.faid) ? " -" : " " + std::to_string(r.firmainfo.fanr);
      case 107: return NumberOf(r.egrnr);
      case 120: return frvtools::record_text(r.egname.tlnname);
      case 108: return EnumText(FrvGetStringFromEgtyphw, r.egtyphw);
      case 109: return TypeText(e);
      case 110: return KeysText(e, r.anztasten_extern, r.sassuchart_extern, r.mehrfach_extern);
      case 111: return KeysText(e, r.anztasten_intern, r.sassuchart_intern, r.mehrfach_intern);
      case 112: return KeysText(e, r.anztasten_wied, r.sassuchart_wied, r.mehrfach_wied);
      // Overflow numbers are shown for leads only; for other keypads the cell stays empty even if
      // the record contains one.
      case 113: return e.lead ? NumberOf(r.ueberlaufrnr_extern) : "";
      case 114: return e.lead ? NumberOf(r.ueberlaufrnr_intern) : "";
      case 115: return e.lead ? NumberOf(r.ueberlaufrnr_wied) : "";
      // Activity and the setting in the next column are shown for grouped keypads only; other
      // types get a dash.
      case 116: return grouped ? load(r.vteltaetigkeit == vs_bool_true ? IDS_ACTIVE : IDS_INACTIVE) : "-";
      case 117: return grouped ? EnumText(FrvGetStringFromVTelZuschaltung, r.vtelzuschaltung) : "-";
    }
    return {};
  }

  // By the column's texts; the type column puts the master of a kind first, the activity
  // column keeps the list's order.
  int compare(shell::LPARAM parameter, const Item& a, const Item& b) {
    // The low 16 bits carry the column. Masking also rules out a negative value, so only the upper
    // bound needs a check.
    const int column = static_cast<int>(parameter & 0xFFFF);
    if (column >= static_cast<int>(std::size(kColumns))) throw com::ComError(E_INVALIDARG);
    const VTelEntry x = GetContainer().entry(a.list()), y = GetContainer().entry(b.list());
    switch (kColumns[column].title) {
      // Compares the numbers themselves, so tenant 10 follows tenant 2, and a row showing " -" is
      // still placed by its number.
      case 105: return x.record.firmainfo.fanr < y.record.firmainfo.fanr ? -1 : x.record.firmainfo.fanr > y.record.firmainfo.fanr;
      // The digit puts the lead first within a type. For a type "G", a grouped lead gives "G", a
      // space, the master word and "1", the other gives "G2", and the space sorts before the "2".
      // Without the digit the plain "G" would be shorter and come first.
      case 109: return (TypeText(x) + (x.lead ? "1" : "2")).compare(TypeText(y) + (y.lead ? "1" : "2"));
      case 113: return NumberOf(x.record.ueberlaufrnr_extern).compare(NumberOf(y.record.ueberlaufrnr_extern));
      case 114: return NumberOf(x.record.ueberlaufrnr_intern).compare(NumberOf(y.record.ueberlaufrnr_intern));
      case 115: return NumberOf(x.record.ueberlaufrnr_wied).compare(NumberOf(y.record.ueberlaufrnr_wied));
      case 116: return 0;
      case 117:
        return EnumText(FrvGetStringFromVTelZuschaltung, x.record.vtelzuschaltung)
            .compare(EnumText(FrvGetStringFromVTelZuschaltung, y.record.vtelzuschaltung));
    }
    // The remaining columns compare as text, character by character: call number "100" comes
    // before "20".
    return column_text(a, column).compare(column_text(b, column));
  }
  // Position of IDI_KEYPAD in kIcons; the two folder icons must stay ahead of it.
  int image_index(const Item&) { return 2; }
  std::string name_of(LPCITEMIDLIST item) {
    const VTelEntry e = GetContainer().entry(item);
    return frvkeypaddlg::Insert(load(IDS_ITEM_NAME), {NumberOf(e.record.egrnr), std::to_string(e.record.firmainfo.fanr)});
  }
  // The answer is the same for every item, cut down to the bits that were asked for.
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_HASSUBFOLDER | shell::SFGAO_CANDELETE | shell::SFGAO_BROWSABLE |
                        shell::SFGAO_HASPROPSHEET);
  }
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    if (background) return std::pair{IDM_FOLDER, ID_FOLDER_SETUP};
    if (items.empty()) return std::nullopt;
    // The first item alone decides for the whole selection. The flag is kept for adjust_menu,
    // which has to run after this.
    untenanted_ = IsZero(GetContainer().entry(items[0].list()).record.firmainfo.faid);
    return std::pair{IDM_ITEM, untenanted_ ? ID_DELETE : ID_PROPERTIES};
  }
  // A keypad of a tenant the system does not separate cannot be set up from or edited.
  void adjust_menu(ui::Menu& menu, uint32_t first, int resource) {
    // The resource is tested as well because a background menu leaves the flag as the last item
    // menu set it.
    if (resource != IDM_ITEM || !untenanted_) return;
    // Menu entries are numbered from `first`, so a command's distance from the base is added to
    // it: with `first` at 100, a command 3 above the base is entry 103.
    menu.enable(first + (ID_SETUP - Ferovan::kMenuCommandBase), false);
    menu.enable(first + (ID_PROPERTIES - Ferovan::kMenuCommandBase), false);
  }
  HRESULT OnMenuCommand(Ferovan::HWND window, unsigned command, const std::vector<CPidl>& items, bool background) {
    // The folder background can only set up a new keypad, under either of the two command ids.
    if (background) return command == ID_FOLDER_SETUP || command == ID_SETUP ? InCall([&] { return Setup(window); }) : E_INVALIDARG;
    return InCall([&]() -> HRESULT {
      return Traced("InvokeCommand", [&]() -> HRESULT {
        switch (command) {
          case ID_SETUP: return Setup(window);
          // Of several selected rows only the first is edited; Delete is the command that takes
          // them all.
          case ID_PROPERTIES: return items.empty() ? E_INVALIDARG : Properties(window, items[0]);
          case ID_DELETE: return Delete(window, items);
        }
        return E_INVALIDARG;
      });
    });
  }

 private:
  bool untenanted_ = false;  // the first item of the menu being installed (menu_of to adjust_menu)

  // The dialog with every keypad of the container, in key order.
  HRESULT OpenDialog(com::ComPtr<Ferovan::IFrvVTelDialog>& dialog) {
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvVTelDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    // The dialog needs all keypads, not just the one edited, to find a tenant's lead and the
    // tenants still free on a terminal. The lead flag is not handed over. The container's keys
    // are, so an edited keypad can be matched afterwards.
    for (const auto& [key, e] : GetContainer().entries()) {
      hr = dialog->AddVTelInfo(key, &e.record);
      if (com::FAILED(hr)) return hr;
    }
    return S_OK;
  }
  // On return hr is S_OK with an entry, S_FALSE if the dialog answered without a record, or the
  // failure. The entry means something only with S_OK.
  static VTelEntry Read(Ferovan::IFrvVTelDialog* dialog, HRESULT& hr) {
    uint32_t key = 0;
    vs_vteldatinfo_t* record = nullptr;
    hr = dialog->GetVTelInfo(&key, &record);
    VTelEntry e;
    if (com::SUCCEEDED(hr) && record) e = VTelEntry{key, record->mehrfach_extern == VS_MEHRFACH_NONE, *record};
    else if (com::SUCCEEDED(hr)) hr = S_FALSE;
    // The record was copied into the entry above, so the dialog's allocation can go; a null
    // pointer is fine here.
    com::CoTaskMemFree(record);
    return e;
  }

  HRESULT Properties(Ferovan::HWND window, const CPidl& item) {
    const VTelEntry e = GetContainer().entry(item.list());
    com::ComPtr<Ferovan::IFrvVTelDialog> dialog;
    HRESULT hr = OpenDialog(dialog);
    if (com::FAILED(hr)) return hr;
    // Selects the keypad to edit. Setup leaves this call out, and the dialog then starts a new
    // one.
    dialog->SetVTelInfo(e.key, &e.record);
    hr = dialog->DoModal(window);
    // Covers failures and a cancelled sheet, which answers S_FALSE; the container is untouched in
    // both cases.
    if (hr != S_OK) return hr;
    const VTelEntry changed = Read(dialog.get(), hr);
    if (hr != S_OK) return com::FAILED(hr) ? hr : S_OK;
    // An answer for another key is dropped rather than written over a different row.
    if (changed.key != e.key) return S_FALSE;
    // Stored before the notice, so a view that reacts to it reads the new texts.
    GetContainer().Put(changed);
    Notify(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), item.list());
    return S_OK;
  }

  HRESULT Setup(Ferovan::HWND window) {
    com::ComPtr<Ferovan::IFrvVTelDialog> dialog;
    HRESULT hr = OpenDialog(dialog);
    if (com::FAILED(hr)) return hr;
    hr = dialog->DoModal(window);
    if (hr != S_OK) return hr;
    const VTelEntry created = Read(dialog.get(), hr);
    if (com::FAILED(hr)) return hr;
    if (hr == S_OK) GetContainer().Put(created);
    // The whole folder is announced as changed, since no row exists yet for the new keypad. This
    // happens even when the dialog returned no record.
    Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
    return S_OK;
  }

  HRESULT Delete(Ferovan::HWND window, const std::vector<CPidl>& items) {
    VTelContainer& container = GetContainer();
    // Taken before anything is erased; the master check below runs against this full set.
    const std::map<uint32_t, VTelEntry> all = container.entries();
    std::vector<VTelEntry> chosen;
    // Runs parallel to `items` by index, which the erase loop relies on. An item that is no longer
    // held throws here, before the first keypad is deleted.
    for (const CPidl& item : items) chosen.push_back(container.entry(item.list()));
    for (const VTelEntry& s : chosen) {
      // Only a grouped lead can be in use by others; every other keypad passes without a check.
      if (s.record.vtelartmask != VS_VTELART_GRUPPIERT || !s.lead) continue;
      for (const auto& [key, x] : all) {
        // A lead is blocked by a grouped non-lead or a standby keypad with the same tenant number.
        // Selecting both does not help: with lead 21 and keypad 22 of tenant 1 chosen together, 22
        // is still in `all`, and the deletion is refused.
        const bool other = (x.record.vtelartmask == VS_VTELART_GRUPPIERT && !x.lead) ||
                           x.record.vtelartmask == VS_VTELART_ERSATZ;
        if (!other || x.record.firmainfo.fanr != s.record.firmainfo.fanr) continue;
        ui::message_box(window,
                        frvkeypaddlg::Insert(load(IDS_MASTER_IN_USE), {NumberOf(s.record.egrnr),
                                                                       std::to_string(s.record.firmainfo.fanr),
                                                                       NumberOf(x.record.egrnr)}),
                        load(IDS_MASTER_CAPTION), ui::MB_ICONERROR);
        // One blocked lead stops the whole selection, with nothing deleted. The user has been
        // told, so this is no failure to the caller.
        return S_OK;
      }
    }
    // The text for one keypad takes the tenant number first and the call number second, the
    // reverse of the item name; the one for several takes just their count.
    const std::string question =
        chosen.size() == 1
            ? frvkeypaddlg::Insert(load(IDS_CONFIRM_ONE), {std::to_string(chosen[0].record.firmainfo.fanr), NumberOf(chosen[0].record.egrnr)})
            : frvkeypaddlg::Insert(load(IDS_CONFIRM_MANY), {std::to_string(chosen.size())});
    if (ui::message_box(window, question, load(chosen.size() == 1 ? IDS_CONFIRM_ONE_CAPTION : IDS_CONFIRM_MANY_CAPTION),
                        ui::MB_ICONWARNING | ui::MB_YESNO) != ui::IDYES)
      return S_OK;
    ui::WaitCursor wait;
    try {
      frvtools::TelvoSession session(0, ITelvo3::iid);
      auto t3 = session.as<ITelvo3>();
      for (size_t i = 0; i < items.size(); ++i) {
        vs_bool_t* done = nullptr;
        // The system is given the stored record, since the key is only this folder's own
        // numbering.
        check_call(t3->vteldat_erase(chosen[i].record, &done));
        // A missing answer counts as a refusal, just like false.
        const bool erased = done && *done == vs_bool_true;
        com::CoTaskMemFree(done);
        if (!erased) {  // the keypad stays, and so does its row; the ones before it are gone
          ui::message_box(window, frvkeypaddlg::Insert(load(IDS_NOT_DELETED), {NumberOf(chosen[i].record.egrnr)}),
                          load(IDS_CONFIRM_ONE_CAPTION), ui::MB_ICONERROR);
          break;
        }
        // Sent while the container still holds the entry, so a lookup during the notice does not
        // throw NotHeld. Each row goes right after its keypad, so if a later one fails, the list
        // matches what was deleted.
        Notify(static_cast<int32_t>(shell::SHCNE_DELETE), items[i].list());
        container.Erase(items[i].list());
      }
      // Also reached after a refusal, which ends the loop but closes the session normally and
      // returns S_OK.
      session.end();
    } catch (const com::ComError& e) {
      return frvtools::report_failure(trace_channel(), 0, e);
    }
    return S_OK;
  }
};

}  // namespace

HRESULT CreateVTelFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return CVTelFolder::create_instance(outer, riid, ppv);
}

}  // namespace frvkeypads
