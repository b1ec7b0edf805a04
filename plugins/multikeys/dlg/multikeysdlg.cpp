/*
 * Shows a multiple key's details in a one-page property sheet and writes the user's changes to the
 * server. SetMfsInfo stores the record and its key list, and DoModal then hands copies of both to
 * the sheet's page. On opening, the page looks up each key's call number; removals and a new kind
 * are held in the page until on_apply sends them. Every server access opens its own session, so
 * writes made before a failure stay in force. DoModal's result takes into account whether anything
 * was written.
 */
#include "multikeysdlg.h"

#include <telvoidl/telvo_interfaces.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "ferovan/dialog_class.h"
#include "frvmultikeysdlg_res.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvmultikeysdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

const ui::ModuleResources& module_resources() { return frvmultikeysdlg_resources(); }

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

// The channel is registered on the first call and reused afterwards.
platform::TraceChannel Channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvmultikeysdlg");
  return channel;
}

// The terminal type of a call number: its hardware type, else its software type, else nothing.
std::string TypeText(const vs_rnrinfo_t& r) {
  if (r.egtyphw != 0) return FrvEnumText(FrvGetStringFromEgtyphw, r.egtyphw);
  if (r.egtyp != 0) return FrvEnumText(FrvGetStringFromEgtyp, r.egtyp);
  return {};
}

// The record of call number `number` in a session of its own; a failure is traced and gives none.
std::optional<vs_rnrinfo_t> ReadNumber(const vs_tlnrnr_t& number) {
  try {
    frvtools::TelvoSession session(0, telvo::ITelvo4::iid);
    auto t4 = session.as<telvo::ITelvo4>();
    vs_tlnrnr_t asked = number;
    frvtools::TaskBlock<vs_rnrinfo_t> out;
    frvtools::check_call(t4->rnrinfo_get(&asked, out.out()));
    // The record is copied out of its task block before the session ends; a call that succeeds
    // without a record also gives none.
    std::optional<vs_rnrinfo_t> got;
    if (out) got = *out;
    session.end();
    return got;
  } catch (const com::ComError& e) {
    platform::trace(Channel(), 1, "%s", e.what());
    return std::nullopt;
  }
}

// Edits stay in info_, terminals_ and removed_ until on_apply sends them, so leaving the sheet
// without applying drops them.
class CMfsAllgPage final : public ui::PropertyPage {
 public:
  CMfsAllgPage(const vs_mfsinfo_t& info, const std::vector<vs_mfsta_t>& keys)
      : PropertyPage(own(), IDD_PAGE), info_(info), written_kind_(info.mfstyp), keys_(keys) {}

  bool wrote = false;  // something was written by an Apply or OK

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    // Must come before FillList, which only shows what terminals_ already holds.
    ReadTerminals();
    if (info_.teamtyp != VS_TEAMTYP_NONE) set_text(IDC_HEADER, FrvEnumText(FrvGetStringFromTeamtyp, info_.teamtyp));
    static constexpr int kIcons[] = {205, 211, 210, 208, 209};
    const unsigned team = static_cast<unsigned>(info_.teamtyp);
    // The unsigned cast makes a negative team type large, so it falls back to the first icon like
    // any value above 4: type 3 gives icon 208, type 7 gives 205.
    set_icon(IDC_ICON, own(), kIcons[team <= 4 ? team : 0]);
    const std::string master = frvtools::record_text(info_.mastertarnr.tlnrnr), name = frvtools::record_text(info_.mastertaname.tlnname);
    // Number "12" with name "Reception" shows as "12 (Reception)"; without a name the number
    // stands alone.
    set_text(IDC_MASTER, name.empty() ? master : master + " (" + name + ")");
    set_text(IDC_KEYTYPE, FrvEnumText(FrvGetStringFromTatyp, info_.mastertatyp));
    // Each entry carries its enum value as item data, which on_kill_active reads back, so the
    // entry's text and position are free to change.
    for (vs_mehrfach_t kind : {VS_MEHRFACH_MIT_BESETZT, VS_MEHRFACH_MIT_FREI})
      ctl(IDC_TYPE).add_string(FrvEnumText(FrvGetStringFromMehrfach, kind), static_cast<uintptr_t>(kind));
    set_cur_sel(IDC_TYPE, ctl(IDC_TYPE).find_string_exact(FrvEnumText(FrvGetStringFromMehrfach, info_.mfstyp)));
    // Number and two spaces are what remains if the lookup below fails; otherwise the label goes
    // in brackets and the type text follows.
    std::string terminal = frvtools::record_text(info_.masteregrnr.tlnrnr) + "  ";
    if (auto r = ReadNumber(info_.masteregrnr)) {
      const std::string bez = frvtools::record_text(r->bez.bez);
      if (!bez.empty()) terminal = frvtools::record_text(info_.masteregrnr.tlnrnr) + " (" + bez + ")  ";
      terminal += TypeText(*r);
    }
    set_text(IDC_TERMINAL, terminal);
    // Keys can be removed here only when the record belongs to no team.
    show(IDC_REMOVE, info_.teamtyp == VS_TEAMTYP_NONE);
    enable(IDC_REMOVE, false);
    ui::ListControl& list = *ctl(IDC_KEYS).list;
    list.insert_column(0, {ui::load_string(IDS_COL_NUMBER), ui::LVCFMT_LEFT, 60});
    list.insert_column(1, {ui::load_string(IDS_COL_NAME), ui::LVCFMT_LEFT, 160});
    list.insert_column(2, {ui::load_string(IDS_COL_TYPE), ui::LVCFMT_LEFT, 135});
    FillList();
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_REMOVE && code == ui::BN_CLICKED) return OnRemove(), true;
    if (id == IDC_TYPE && code == ui::CBN_SELCHANGE) return set_modified(), true;
    return false;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& base) override {
    // Both a click and an item change are handled, so the button follows the selection however it
    // was altered.
    if (id == IDC_KEYS && (base.code == ui::NM_CLICK || base.code == ui::LVN_ITEMCHANGED))
      enable(IDC_REMOVE, ctl(IDC_KEYS).list->next_selected(-1) >= 0);
    return 0;
  }
  bool on_set_active() override {
    enable(IDC_REMOVE, false);
    return true;
  }
  // Moves the chosen kind from the combo box into info_. on_apply compares only info_, so this has
  // to run first or a new choice would go unnoticed. With no selection the kind becomes
  // VS_MEHRFACH_NONE.
  bool on_kill_active() override {
    const int at = cur_sel(IDC_TYPE);
    info_.mfstyp = at < 0 ? VS_MEHRFACH_NONE : static_cast<vs_mehrfach_t>(ctl(IDC_TYPE).items.at(static_cast<size_t>(at)).data);
    enable(IDC_REMOVE, false);
    return true;
  }
  // Unsets the removed keys, then writes a changed kind. A failure is shown and keeps the sheet
  // open; what was written stays written and is not written again.
  bool on_apply() override {
    try {
      ui::WaitCursor wait;
      while (!removed_.empty()) {
        frvtools::TelvoSession session;
        vs_id_t id = removed_.begin()->second;
        frvtools::TaskBlock<vs_bool_t> done;
        frvtools::check_call(session.telvo()->tainfo_unset(&id, done.out()));
        session.end();
        // An entry leaves the map only once its call has succeeded. If the second of three
        // removals fails, the first is gone from the map and the next Apply starts with the
        // second.
        removed_.erase(removed_.begin());
        wrote = true;
      }
      // written_kind_ is the kind last known to be on the server, so an unchanged kind costs no
      // call.
      if (info_.mfstyp != written_kind_) {
        frvtools::TelvoSession session(0, telvo::ITelvo4::iid);
        auto t4 = session.as<telvo::ITelvo4>();
        vs_mfsinfo_t record = info_;
        // info_ comes with an empty list, so the copy borrows keys_ for the duration of the call.
        record.mehrfachtalist.vs_mfstalist_t_len = static_cast<u_int>(keys_.size());
        record.mehrfachtalist.vs_mfstalist_t_val = keys_.empty() ? nullptr : keys_.data();
        frvtools::TaskBlock<vs_bool_t> done;
        frvtools::check_call(t4->mfsinfo_set(&record, done.out()));
        session.end();
        written_kind_ = info_.mfstyp;
        wrote = true;
      }
    } catch (const com::ComError& e) {
      frvtools::report_failure(Channel(), handle(), e);
      set_modified();
      return false;
    }
    return true;
  }

 private:
  // Pairs the id that tainfo_unset needs with the record that the list displays.
  struct Terminal {
    vs_id_t key;
    vs_rnrinfo_t number;
  };

  // One session per key, hence the wait cursor. A key whose number cannot be read gets no row, and
  // keys with the same id share one entry.
  void ReadTerminals() {
    ui::WaitCursor wait;
    for (const vs_mfsta_t& key : keys_)
      if (auto r = ReadNumber(key.egrnr)) terminals_[frvtools::id_value(key.taid)] = Terminal{key.taid, *r};
  }
  void FillList() {
    ui::ListControl& list = *ctl(IDC_KEYS).list;
    list.delete_all();
    for (const auto& [id, t] : terminals_) {
      ui::ListRow row;
      row.texts = {frvtools::record_text(t.number.rnr.tlnrnr), frvtools::record_text(t.number.bez.bez), TypeText(t.number)};
      row.data.resize(4);
      // The id travels with the row because sorting changes row positions; OnRemove uses it to
      // find the terminal again.
      std::memcpy(row.data.data(), &id, 4);
      list.insert_item(list.count(), std::move(row));
    }
    // Numbers compare as text, so "100" comes before "20".
    list.sort([](const ui::ListRow& a, const ui::ListRow& b) { return a.texts[0] < b.texts[0]; });
  }
  void OnRemove() {
    ui::ListControl& list = *ctl(IDC_KEYS).list;
    // Only the maps change inside the loop. The rows stay until FillList, which keeps the indexes
    // from next_selected valid.
    for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) {
      uint32_t id;
      std::memcpy(&id, list.row(i).data.data(), 4);
      auto it = terminals_.find(id);
      if (it == terminals_.end()) continue;
      removed_[id] = it->second.key;
      terminals_.erase(it);
    }
    enable(IDC_REMOVE, false);
    set_focus(IDC_TYPE);
    FillList();
    // Removing every row still leaves the removals to write on OK.
    set_modified(list.count() > 0);
  }

  vs_mfsinfo_t info_;
  vs_mehrfach_t written_kind_;
  std::vector<vs_mfsta_t> keys_;
  std::map<uint32_t, Terminal> terminals_;
  // Keys taken off the list but not yet unset on the server, by id value.
  std::map<uint32_t, vs_id_t> removed_;
};

class CMfsSheet final : public ui::PropertySheet {
 public:
  CMfsSheet(const vs_mfsinfo_t& info, const std::vector<vs_mfsta_t>& keys)
      : PropertySheet(ui::load_string(IDS_CAPTION)) {
    page = std::make_shared<CMfsAllgPage>(info, keys);
    add_page(page);
  }
  // Shared with the sheet so that DoModal can read the page's wrote flag after the sheet has
  // closed.
  std::shared_ptr<CMfsAllgPage> page;
};

}  // namespace

HRESULT CMfsDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvmultikeysdlg>(this),
                         {&Ferovan::IFrvDialog::iid, static_cast<Ferovan::IFrvDialog*>(this)}},
                        riid, ppv);
}

HRESULT CMfsDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

HRESULT CMfsDialog::SetMfsInfo(const vs_mfsinfo_t* record) {
  if (!record) return com::E_POINTER;
  info_ = *record;
  const auto& list = record->mehrfachtalist;
  // The keys are copied, and a null array gives an empty list whatever its length says. Clearing
  // the list in info_ afterwards leaves no pointer into the caller's memory.
  keys_.assign(list.vs_mfstalist_t_val, list.vs_mfstalist_t_val ? list.vs_mfstalist_t_val + list.vs_mfstalist_t_len : nullptr);
  info_.mehrfachtalist = {};
  return S_OK;
}

// The record is a new task-memory block, but its list points into keys_, which this object owns:
// it must not be freed with the record, and it holds only until the next SetMfsInfo or the
// object's end.
HRESULT CMfsDialog::GetMfsInfo(vs_mfsinfo_t** record) {
  if (!record) return com::E_POINTER;
  *record = static_cast<vs_mfsinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_mfsinfo_t)));
  if (*record) {
    **record = info_;
    (*record)->mehrfachtalist.vs_mfstalist_t_len = static_cast<u_int>(keys_.size());
    (*record)->mehrfachtalist.vs_mfstalist_t_val = keys_.empty() ? nullptr : keys_.data();
  }
  return S_OK;
}

HRESULT CMfsDialog::DoModal(Ferovan::HWND owner) {
  ui::ModuleScope scope(module_resources());
  // The page works on copies, so GetMfsInfo still returns what SetMfsInfo stored.
  CMfsSheet sheet(info_, keys_);
  sheet.set_help_button(false);
  const int code = sheet.do_modal(owner);
  // The flag is passed beside the closing code because an Apply followed by Cancel has still
  // changed the server.
  return Ferovan::ModalAnswer(code, sheet.page->wrote);
}

}  // namespace frvmultikeysdlg
