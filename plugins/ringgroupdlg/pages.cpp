// The pages of the group sheet (general 204, features 209) and the member dialog 219.
#include <telvoidl/telvo_interfaces.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "ferovan/folder_icons.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/enumtexts.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/tokens.h"
#include "platform/com/runtime.h"
#include "sheet.h"
#include "ui/dialog.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvringgroupdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using frvtools::TelvoSession;

namespace {

// A system parameter read in the given session; throws its error.
unsigned SysParam(const TelvoSession& session, vs_sysparam_t parameter) {
  // The value is copied and the block freed before the result is checked, so a throw does not lose
  // the block. A success without a block answers 0.
  unsigned int* out = nullptr;
  const HRESULT hr = session.telvo()->sysparam_get(parameter, &out);
  const unsigned value = out ? *out : 0;
  com::CoTaskMemFree(out);
  frvtools::check_call(hr);
  return value;
}

// Add passes this as the predicate of its count, so the types named here share one handset limit;
// a type left out is not counted.
bool IsHandset(vs_sastlntyp_t t) {
  return t == VS_SASTLNTYP_PP || t == VS_SASTLNTYP_PP_CAP || t == VS_SASTLNTYP_PP_CAP_PLUS || t == VS_SASTLNTYP_PP_GAP ||
         t == VS_SASTLNTYP_PP_QZ42 || t == VS_SASTLNTYP_PP_QZ44;
}

// Strict order for the sorted, duplicate-free list in CheckSecondNumbers. Numbers compare by hex
// value first and by their bytes on a tie: "012" and "12" both give 18, and without the byte step
// they would count as one entry. The byte step covers the whole field, so unused bytes must be
// filled alike.
bool ZwLess(const vs_zwrnrinfo_t& a, const vs_zwrnrinfo_t& b) {
  auto cmp = [](const vs_tlnrnr_t& x, const vs_tlnrnr_t& y) {
    const unsigned hx = HexValue(x), hy = HexValue(y);
    if (hx != hy) return hx < hy ? -1 : 1;
    return std::memcmp(x.tlnrnr, y.tlnrnr, sizeof x.tlnrnr);
  };
  if (int c = cmp(a.ernr, b.ernr)) return c < 0;
  if (int c = cmp(a.zwrnr, b.zwrnr)) return c < 0;
  return a.rufart < b.rufart;
}

}  // namespace

// ---- member dialog

class CSasParallelTlnDlg final : public ui::Dialog {
 public:
  // Works on a copy of the record, so cancelling leaves the caller's list alone. The caller runs
  // the dialog and, after IDOK, collects the result with ToRecord.
  explicit CSasParallelTlnDlg(const vs_sastlninfo_t& record) : Dialog(own(), IDD_MEMBER), record_(record) {}

  // The record with what the dialog gave it; nullopt when the member could not be looked up.
  std::optional<vs_sastlninfo_t> ToRecord() {
    vs_sastlninfo_t r = record_;
    Fill(r.tlnrnr.tlnrnr, number_);
    // Only a record without a type is looked up; one that has its type keeps type and name and
    // needs no session.
    if (r.sastlntyp == VS_SASTLNTYP_NONE) {
      try {
        TelvoSession session;
        bool key = false;
        // Numbers of keys are tried first. Where the service does not offer ITelvo4 this step is
        // skipped and the number goes straight to the device lookup.
        if (auto t4 = session.as<telvo::ITelvo4>()) {
          vs_tlnrnr_t asked = r.tlnrnr;
          vs_rnrinfo_t* out = nullptr;
          const HRESULT hr = t4->rnrinfo_get(&asked, &out);
          // Ownership is taken before the check, so the block is freed even when check_call
          // throws.
          auto owned = frvtools::own_block(out);
          frvtools::check_call(hr);
          if (out && out->rnrtyp == VS_RNRINFOTYP_TASTE && (out->tatyp == VS_TATYP_IX || out->tatyp == VS_TATYP_EX)) {
            r.sastlntyp = VS_SASTLNTYP_TASTE;
            // A key member carries no user name, so whatever the record held is wiped.
            std::memset(r.tlnname.tlnname, 0, sizeof r.tlnname.tlnname);
            key = true;
          }
        }
        if (!key) {
          vs_tlnrnr_t asked = r.tlnrnr;
          vs_eginfo_t* out = nullptr;
          const vs_eginfo_t found = frvtools::take_block(session.telvo()->eginfo_find(&asked, &out), out);
          // A device unknown to MemberTypeOf leaves the type at NONE, and the record is still
          // returned; only a failed service call leads to nullopt.
          r.sastlntyp = MemberTypeOf(found.egtyp, found.egtyphw);
          std::memcpy(r.tlnname.tlnname, found.username.tlnname, sizeof r.tlnname.tlnname);
        }
        session.end();
      } catch (const com::ComError& e) {
        FrvReportError(0, e);
        return std::nullopt;
      }
    }
    r.hs = exclude_ ? vs_bool_true : vs_bool_false;
    return r;
  }

 protected:
  bool on_init_dialog() override {
    number_ = frvtools::record_text(record_.tlnrnr.tlnrnr);
    name_ = frvtools::record_text(record_.tlnname.tlnname);
    exclude_ = record_.hs != 0;
    show(IDC_MEMBER_BROWSE, false);
    edit_.Attach(*this, IDC_MEMBER_NUMBER);
    edit_.Init(VS_RNRCANDTYP_SASPARALLELABLE, 1, {}, nullptr);
    try {
      TelvoSession session;
      // The smaller of the system's limit and the fixed length wins: a system maximum of 6 still
      // gives 4 characters here. If the session fails, the error is shown and the dialog opens
      // without these limits.
      limit_text(IDC_MEMBER_NUMBER, std::min(SysParam(session, VS_SYSPARAM_MAX_TLNRNR_LEN), 4u));
      limit_text(IDC_MEMBER_NAME, std::min(SysParam(session, VS_SYSPARAM_MAX_SASNAME_LEN), 16u));
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
    set_text(IDC_MEMBER_NUMBER, number_);
    set_text(IDC_MEMBER_NAME, name_);
    set_check(IDC_MEMBER_EXCLUDE, exclude_ ? 1 : 0);
    enable(IDC_MEMBER_NAME, false);
    // A member that already has a number keeps it, so editing can change only the exclusion mark.
    // A new member starts with OK disabled until on_command sees text in the number field.
    if (!number_.empty()) {
      enable(IDC_MEMBER_NUMBER, false);
    } else {
      enable(ui::IDOK, false);
      set_focus(IDC_MEMBER_NUMBER);
    }
    return true;
  }
  bool on_command(int id, unsigned code) override {
    // EN_UPDATE and EN_CHANGE are separate notices for the same field: the first feeds the number
    // helper, the second marks the number as changed and switches OK.
    if (id == IDC_MEMBER_NUMBER && code == ui::EN_UPDATE) edit_.OnChange();
    if (id == IDC_MEMBER_NUMBER && code == ui::EN_CHANGE) {
      changed_ = true;
      enable(ui::IDOK, !text(IDC_MEMBER_NUMBER).empty());
      return true;
    }
    return false;
  }
  void on_ok() override {
    const std::string typed = text(IDC_MEMBER_NUMBER);
    // An untouched number is not checked again. On a refusal the dialog stays open with the typed
    // text in place.
    if (changed_ && !edit_.IsValid()) {
      ui::message_box(handle(), Format(IDS_NOT_MEMBER, typed), Text(IDS_MEMBER_ERROR), ui::MB_OK);
      set_focus(IDC_MEMBER_NUMBER);
      return;
    }
    // The controls are read before the dialog ends, because ToRecord runs after it has closed and
    // sees only these members.
    number_ = typed;
    exclude_ = check_state(IDC_MEMBER_EXCLUDE) != 0;
    end_dialog(ui::IDOK);
  }

 private:
  // Kept as it was handed in; ToRecord lays the number, the looked-up type and name, and the
  // exclusion mark over a copy.
  vs_sastlninfo_t record_;
  std::string number_, name_;
  bool exclude_ = false, changed_ = false;
  CACEdit edit_;
};

// ---- general page

class CSasParallelPageAllg final : public ui::PropertyPage {
 public:
  // The page edits the bindings held by the sheet and writes nothing to the service itself;
  // storing is left to the sheet's WriteAll. The reference means the sheet has to outlive the
  // page.
  explicit CSasParallelPageAllg(CSasParallelSheet& sheet) : PropertyPage(own(), IDD_GENERAL), sheet_(sheet) {}

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, unsigned code) override;
  intptr_t on_notify(int id, const ui::NotifyBase& base) override;
  bool on_kill_active() override;
  bool on_apply() override;

 private:
  // Fills the controls from the edited records, so text typed since the last PageToRecord would be
  // lost. The list operations therefore call SavePage first and this last.
  void RecordToPage();
  void PageToRecord();
  // The page's data exchange before a list operation: the second numbers as checked (a refusal
  // keeps the list as it was), then page to record.
  void SavePage();
  // True when the field was accepted and stored in the binding; false when the group has no number
  // or a second number was refused.
  bool CheckSecondNumbers();
  void SetButtons();
  void Add();
  void Edit();
  void Remove();
  void Sort(int column);
  void SortList(MemberList& list) const;
  // For errors the page cannot go on after: shows the error and closes the whole sheet as
  // cancelled.
  void Fail(const com::ComError& e) {
    FrvReportError(0, e);
    sheet()->end_sheet(ui::IDCANCEL);
  }
  ui::ListControl& list() { return *ctl(IDC_MEMBERS).list; }

  CSasParallelSheet& sheet_;
  CACEdit number_edit_;
  // 0 sorts by position; 1 to 4 are the list columns counted from one.
  int sort_column_ = 0;
  bool descending_ = false;
  // 0 means not read yet; Add fetches each limit on first use.
  unsigned max_members_ = 0, max_handsets_ = 0, max_analogue_ = 0;
  // Set while the code itself fills the controls, so their change notices do not mark the page as
  // modified.
  bool loading_ = false;
};


bool CSasParallelPageAllg::on_init_dialog() {
  loading_ = true;
  try {
    const vs_id_t zero{};
    // The order matters: the second numbers are looked up by the group's own number, which is
    // known only once the group record is read. A new group has neither members nor second numbers
    // to read, so it only gets its default record.
    if (!sheet_.new_group()) {
      if (!sheet_.group.Init(sheet_.key, false) || !sheet_.members.Init(sheet_.key, false) ||
          !sheet_.seconds.Init(sheet_.group.Get(true)->sasrnr, false)) {
        sheet()->end_sheet(ui::IDCANCEL);
        return true;
      }
    } else if (!sheet_.group.Init(zero, false)) {
      sheet()->end_sheet(ui::IDCANCEL);
      return true;
    }
    set_icon(IDC_ICON, own(), IDI_MODULE);
    number_edit_.Attach(*this, IDC_NUMBER);
    // The group's own number is no free candidate: it is given as the field's first value.
    number_edit_.Init(VS_RNRCANDTYP_SAS_FREI, 1, frvtools::record_text(sheet_.group.Get(true)->sasrnr.tlnrnr), nullptr);
    {
      TelvoSession session;
      limit_text(IDC_NUMBER, std::min(SysParam(session, VS_SYSPARAM_MAX_TLNRNR_LEN), 4u));
      limit_text(IDC_NAME, std::min(SysParam(session, VS_SYSPARAM_MAX_SASNAME_LEN), 16u));
      session.end();
    }
    limit_text(IDC_SECOND, 100);
    // The list holds just the two parallel types. RecordToPage selects an entry by its text and
    // PageToRecord turns the text back into the type, so both conversions must agree.
    for (vs_sastyp_t t : {VS_SASTYP_MFREI, VS_SASTYP_MBESETZT})
      ctl(IDC_TYPE).add_string(EnumText(FrvGetStringFromSastyp, t), static_cast<uintptr_t>(t));
    ui::ListControl& l = list();
    l.style.full_row_select = true;
    // RecordToPage fills its row texts in this column order, and the column index plus one is the
    // key SortList switches on.
    l.insert_column(0, {Text(IDS_COL_NUMBER), ui::LVCFMT_LEFT, 60});
    l.insert_column(1, {Text(IDS_COL_NAME), ui::LVCFMT_LEFT, 100});
    l.insert_column(2, {Text(IDS_COL_TYPE), ui::LVCFMT_CENTER, 50});
    l.insert_column(3, {Text(IDS_COL_EXCLUDE), ui::LVCFMT_CENTER, 84});
    RecordToPage();
  } catch (const com::ComError& e) {
    Fail(e);
  }
  loading_ = false;
  return true;
}

void CSasParallelPageAllg::RecordToPage() {
  // on_init_dialog calls this while it is still loading, so the earlier value is put back at the
  // end instead of plain false.
  const bool was_loading = loading_;
  loading_ = true;
  const vs_sasinfo2_t& r = *sheet_.group.Get(true);
  set_text(IDC_HEADER, Format(IDS_HEADER, frvtools::record_text(r.sasrnr.tlnrnr)));
  set_text(IDC_NUMBER, frvtools::record_text(r.sasrnr.tlnrnr));
  set_text(IDC_NAME, frvtools::record_text(r.sasname.sasname));
  set_cur_sel(IDC_TYPE, ctl(IDC_TYPE).find_string_exact(EnumText(FrvGetStringFromSastyp, r.sastyp)));
  std::string seconds;
  // Gives for instance "21 22 " with a trailing blank, a form CheckSecondNumbers can split again.
  for (const vs_zwrnrinfo_t& z : *sheet_.seconds.Get(true)) seconds += frvtools::record_text(z.zwrnr.tlnrnr) + ' ';
  set_text(IDC_SECOND, seconds);
  ui::ListControl& l = list();
  l.delete_all();
  // Row i shows member i. Edit and Remove use the row index directly in the member list, so rows
  // may not be skipped or reordered here.
  for (const vs_sastlninfo_t& m : *sheet_.members.Get(true)) {
    ui::ListRow row;
    row.texts = {frvtools::record_text(m.tlnrnr.tlnrnr), frvtools::record_text(m.tlnname.tlnname),
                 EnumText(FrvGetStringFromSastlntyp, m.sastlntyp), Text(m.hs ? IDS_YES : IDS_NO)};
    l.insert_item(l.count(), std::move(row));
  }
  SetButtons();
  loading_ = was_loading;
}

void CSasParallelPageAllg::PageToRecord() {
  // Starts from the full edited record, so fields without a control on this page, such as those
  // set by the feature page, keep their values.
  vs_sasinfo2_t r = *sheet_.group.Get(true);
  Fill(r.sasrnr.tlnrnr, text(IDC_NUMBER));
  Fill(r.sasname.sasname, text(IDC_NAME));
  r.sastyp = FrvGetSastypFromString(text(IDC_TYPE).c_str());
  sheet_.group.Set(r);
}

void CSasParallelPageAllg::SetButtons() {
  int selected = 0;
  // Each call continues after the row found before; a negative answer ends the walk.
  for (int i = list().next_selected(-1); i >= 0; i = list().next_selected(i)) ++selected;
  enable(IDC_ADD, true);
  enable(IDC_EDIT, selected == 1);
  enable(IDC_REMOVE, selected >= 1);
}

bool CSasParallelPageAllg::CheckSecondNumbers() {
  const std::string number = text(IDC_NUMBER);
  if (number.empty()) return false;
  std::string known;
  // Get(false) gives the numbers as stored. They already belong to this group and would be refused
  // as in use, so tokens found among them skip the checks.
  for (const vs_zwrnrinfo_t& z : *sheet_.seconds.Get(false)) known += frvtools::record_text(z.zwrnr.tlnrnr) + ' ';
  std::string rest = text(IDC_SECOND), token;
  std::vector<vs_zwrnrinfo_t> list;
  unsigned max_length = 0;
  while (FrvGetToken(rest, token, " ,", true) != std::string::npos) {
    if (FrvFindToken(known, token, " ,", true) == std::string::npos) {
      // Read at most once per successful lookup and only when a new number turns up, so an
      // unchanged field needs no session for it.
      if (max_length == 0) {
        TelvoSession session;
        max_length = SysParam(session, VS_SYSPARAM_MAX_TLNRNR_LEN);
        session.end();
      }
      if (token.size() > max_length) {
        ui::message_box(handle(), Format(IDS_TOO_LONG, token), Text(IDS_ERROR_CAPTION), ui::MB_OK);
        return false;
      }
      vs_rnrtyp_get_arg_t arg{};
      Fill(arg.tlnrnr.tlnrnr, token.substr(0, 4));
      arg.rnrtypmask = 0xC0000000u;
      const unsigned kind = FrvRnrTypGet(arg);
      // The invalid bit is tested first and wins. An answer of 0x80000000 passes, 0 is refused as
      // in use, and 0xC0000000 is refused as invalid.
      if (kind & 0x40000000u) {
        ui::message_box(handle(), Format(IDS_INVALID, token), Text(IDS_ERROR_CAPTION), ui::MB_OK);
        return false;
      }
      if (!(kind & 0x80000000u)) {
        ui::message_box(handle(), Format(IDS_IN_USE, token), Text(IDS_ERROR_CAPTION), ui::MB_OK);
        return false;
      }
    }
    vs_zwrnrinfo_t z{};
    // Each entry is tied to the group number now in the field, so a changed group number carries
    // over to its second numbers.
    Fill(z.ernr.tlnrnr, number.substr(0, 4));
    Fill(z.zwrnr.tlnrnr, token.substr(0, 4));
    // Keeps the list sorted and drops repeats: "22, 21 22" inserts 22, puts 21 before it and finds
    // the last 22 already present, leaving 21 and 22.
    auto at = std::lower_bound(list.begin(), list.end(), z, ZwLess);
    if (at == list.end() || ZwLess(z, *at)) list.insert(at, z);
  }
  // Reached only when every token passed, so a refusal leaves the binding unchanged.
  sheet_.seconds.Set(list);
  return true;
}

void CSasParallelPageAllg::SavePage() {
  try {
    // The answer is ignored on purpose of the flow: the list operation goes on even when the
    // second numbers were refused. A service error is shown but, unlike in on_kill_active, does
    // not close the sheet.
    CheckSecondNumbers();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
  PageToRecord();
}

bool CSasParallelPageAllg::on_kill_active() {
  try {
    // Returning false keeps the user on this page, and nothing from the other fields is taken over
    // until the second numbers are accepted.
    if (!CheckSecondNumbers()) {
      set_focus(IDC_SECOND);
      return false;
    }
  } catch (const com::ComError& e) {
    Fail(e);
    return false;
  }
  PageToRecord();
  return true;
}

bool CSasParallelPageAllg::on_apply() {
  // Uses the edited record, not the field, so the header shows the number PageToRecord stored
  // last.
  set_text(IDC_HEADER, Format(IDS_HEADER, frvtools::record_text(sheet_.group.Get(true)->sasrnr.tlnrnr)));
  return true;
}

bool CSasParallelPageAllg::on_command(int id, unsigned code) {
  // The number helper is not told about text the page sets itself while loading.
  if (id == IDC_NUMBER && code == ui::EN_UPDATE && !loading_) number_edit_.OnChange();
  if ((id == IDC_NUMBER || id == IDC_NAME || id == IDC_SECOND) && code == ui::EN_CHANGE) {
    if (!loading_) set_modified();
    return true;
  }
  if (id == IDC_TYPE && (code == ui::CBN_SELCHANGE || code == ui::CBN_EDITCHANGE)) {
    if (!loading_) set_modified();
    return true;
  }
  if (code != ui::BN_CLICKED) return false;
  if (id == IDC_ADD) return Add(), true;
  if (id == IDC_EDIT) return Edit(), true;
  if (id == IDC_REMOVE) return Remove(), true;
  return false;
}

intptr_t CSasParallelPageAllg::on_notify(int id, const ui::NotifyBase& base) {
  if (id != IDC_MEMBERS) return 0;
  // The list also sends notices of other kinds (its drawing): only these are list-view ones.
  if (base.code == ui::NM_CLICK || base.code == ui::LVN_ITEMCHANGED) SetButtons();
  // The cast holds only for list-view notices, so it is made after the code is known. A
  // double-click on empty space has a negative item and adds a member; on a row it edits.
  if (base.code == ui::NM_DBLCLK) static_cast<const ui::NotifyListView&>(base).item < 0 ? Add() : Edit();
  // Subitems count from zero and sort keys from one: a click on the name column sends 1 and sorts
  // by key 2.
  if (base.code == ui::LVN_COLUMNCLICK) Sort(static_cast<const ui::NotifyListView&>(base).subitem + 1);
  return 0;
}

void CSasParallelPageAllg::SortList(MemberList& members) const {
  const int column = sort_column_;
  const bool down = descending_;
  std::stable_sort(members.begin(), members.end(), [column, down](const vs_sastlninfo_t& a, const vs_sastlninfo_t& b) {
    // Descending order swaps the operands instead of negating the result. Equal members then still
    // compare as not less, which std::stable_sort requires, and they keep their order in both
    // directions.
    const vs_sastlninfo_t& x = down ? b : a;
    const vs_sastlninfo_t& y = down ? a : b;
    switch (column) {
      case 1: return HexValue(x.tlnrnr) < HexValue(y.tlnrnr);
      case 2: return std::memcmp(x.tlnname.tlnname, y.tlnname.tlnname, 16) < 0;
      case 3: return x.sastlntyp < y.sastlntyp;
      case 4: return x.hs < y.hs;
      default: return x.pos < y.pos;
    }
  });
}

void CSasParallelPageAllg::Sort(int column) {
  SavePage();
  // A second click on the same column reverses it; another column starts ascending. From the
  // initial state, two clicks on the number column give key 1 ascending, then key 1 descending.
  if (column == sort_column_) descending_ = !descending_;
  else sort_column_ = column, descending_ = false;
  MemberList members = *sheet_.members.Get(true);
  SortList(members);
  sheet_.members.Set(members);
  RecordToPage();
}

void CSasParallelPageAllg::Add() {
  SavePage();
  MemberList members = *sheet_.members.Get(true);
  vs_sastlninfo_t fresh{};
  try {
    TelvoSession session;
    if (max_members_ == 0) max_members_ = SysParam(session, VS_SYSPARAM_MAX_SASTLNANZ_VAL);
    if (max_handsets_ == 0) max_handsets_ = SysParam(session, VS_SYSPARAM_MAX_SASPARALLEL_PPTLNANZ);
    if (max_analogue_ == 0) max_analogue_ = SysParam(session, VS_SYSPARAM_MAX_SASPARALLEL_ANALOGTLNANZ);
    // Checked before the dialog opens, so nobody fills in a member that cannot be added.
    if (members.size() >= max_members_) {
      ui::message_box(handle(), Format(IDS_MEMBERS_FULL, max_members_), Text(IDS_NEW_MEMBER), ui::MB_OK);
      return;
    }
    vs_sastlninfo_t* out = nullptr;
    fresh = frvtools::take_block(session.telvo()->sastlninfo_default(sheet_.group.Get(true)->sasid, &out), out);
    session.end();
  } catch (const com::ComError& e) {
    Fail(e);
    return;
  }
  // A default position inside the list is moved to the end: with three members, 0 to 3 become 4. A
  // larger one such as 7 stays here and is cut to 4 by InsertAtPosition.
  if (fresh.pos <= members.size()) fresh.pos = static_cast<u_int>(members.size() + 1);
  CSasParallelTlnDlg dialog(fresh);
  if (dialog.do_modal(handle()) == ui::IDOK) {
    if (auto made = dialog.ToRecord()) {
      // Counts the members already in the list, without the new one, so reaching the limit is
      // enough to object: with a limit of 2, two analogue members block a third.
      const auto count = [&](auto is) {
        return static_cast<unsigned>(std::count_if(members.begin(), members.end(), [&](const auto& m) { return is(m.sastlntyp); }));
      };
      bool accept = true;
      if (std::any_of(members.begin(), members.end(),
                      [&](const auto& m) { return std::memcmp(m.tlnrnr.tlnrnr, made->tlnrnr.tlnrnr, 4) == 0; })) {
        ui::message_box(handle(), Text(IDS_DUPLICATE), Text(IDS_NEW_MEMBER), ui::MB_OK);
        accept = false;
      } else if (made->sastlntyp == VS_SASTLNTYP_AB) {
        if (count([](vs_sastlntyp_t t) { return t == VS_SASTLNTYP_AB; }) >= max_analogue_) {
          ui::message_box(handle(), Format(IDS_ANALOGUE, max_analogue_), Text(IDS_NEW_MEMBER), ui::MB_OK);
          accept = false;
        }
      } else if (IsHandset(made->sastlntyp) && count(IsHandset) >= max_handsets_) {
        // Only a warning: accept stays true and the handset is added, unlike a duplicate or an
        // analogue member over the limit.
        ui::message_box(handle(), Text(IDS_HANDSETS), Text(IDS_NEW_MEMBER), ui::MB_ICONWARNING);
      }
      if (accept) {
        InsertAtPosition(members, *made);
        // InsertAtPosition leaves the list in position order, so the chosen column order has to be
        // restored.
        SortList(members);
        sheet_.members.Set(members);
        set_modified();
      }
    }
  }
  // Also runs after a cancelled dialog or a refused member, so the page shows the records as they
  // now stand.
  RecordToPage();
}

void CSasParallelPageAllg::Edit() {
  SavePage();
  // Read before RecordToPage, which rebuilds the rows. With several rows selected, a double-click
  // edits the first of them.
  const int row = list().next_selected(-1);
  if (row < 0) return;
  MemberList members = *sheet_.members.Get(true);
  if (static_cast<size_t>(row) >= members.size()) return;
  CSasParallelTlnDlg dialog(members[static_cast<size_t>(row)]);
  if (dialog.do_modal(handle()) == ui::IDOK) {
    if (auto made = dialog.ToRecord()) {
      made->pos = members[static_cast<size_t>(row)].pos;
      members[static_cast<size_t>(row)] = *made;
      sheet_.members.Set(members);
      set_modified();
    }
  }
  RecordToPage();
}

void CSasParallelPageAllg::Remove() {
  SavePage();
  if (ui::message_box(handle(), Text(IDS_DELETE_ASK), Text(IDS_DELETE_CAPTION), ui::MB_ICONQUESTION | ui::MB_YESNO) ==
      ui::IDYES) {
    MemberList members = *sheet_.members.Get(true);
    // The search restarts from the top because each deletion moves the rows below it up: with rows
    // 1 and 3 selected, removing 1 makes the other row 2. Member and row go together, so the
    // indexes stay in step.
    for (int i = list().next_selected(-1); i >= 0; i = list().next_selected(-1)) {
      if (static_cast<size_t>(i) < members.size()) members.erase(members.begin() + i);
      list().delete_item(i);
      set_modified();
    }
    // Back to position order before numbering, otherwise a column sort would decide the new
    // positions. Members left at 1, 3 and 4 become 1, 2 and 3.
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.pos < b.pos; });
    u_int n = 0;
    for (auto& m : members) m.pos = ++n;
    SortList(members);
    sheet_.members.Set(members);
  }
  RecordToPage();
}

// ---- feature page

class CSasParallelPageLm final : public ui::PropertyPage {
 public:
  // Shares the sheet's group binding with the general page, so each page must change only its own
  // fields of the record.
  explicit CSasParallelPageLm(CSasParallelSheet& sheet) : PropertyPage(own(), IDD_FEATURES), sheet_(sheet) {}

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    try {
      version_ = frvtools::telvo_version();
      const vs_id_t zero{};
      if (!sheet_.group.Init(sheet_.new_group() ? zero : sheet_.key, false)) {
        sheet()->end_sheet(ui::IDCANCEL);
        return true;
      }
      set_icon(IDC_ICON, own(), IDI_MODULE);
      // Versions above 7 have no redirect controls here. The tests for a version below 8 further
      // down are the other side of the same boundary and must move with it.
      if (version_ > 7) {
        show(IDC_REDIRECT_LABEL, false);
        show(IDC_REDIRECT, false);
        show(IDC_EXTERNAL, false);
      } else {
        TelvoSession session;
        limit_text(IDC_REDIRECT, std::min(SysParam(session, VS_SYSPARAM_MAX_ZIELRNR_LEN), 25u));
        session.end();
      }
      const vs_sasinfo2_t& r = *sheet_.group.Get(false);
      set_text(IDC_HEADER, Format(IDS_HEADER, frvtools::record_text(r.sasrnr.tlnrnr)));
      if (version_ < 8) {
        set_text(IDC_REDIRECT, frvtools::record_text(r.umleitziel.zielrnr));
        set_check(IDC_EXTERNAL, r.zielrnrtyp == VS_ZIELRNRTYP_EXTERN ? 1 : 0);
      }
      // Only NORMMWA shows as checked; with the box clear, on_kill_active stores NORMOWA.
      set_check(IDC_QUEUING, r.sasart == VS_SASART_NORMMWA ? 1 : 0);
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      sheet()->end_sheet(ui::IDCANCEL);
    }
    loading_ = false;
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (((id == IDC_QUEUING || id == IDC_EXTERNAL) && code == ui::BN_CLICKED) || (id == IDC_REDIRECT && code == ui::EN_CHANGE)) {
      if (!loading_) set_modified();
      return true;
    }
    return false;
  }
  bool on_set_active() override {
    // The number may have been edited on the general page since this header was last written.
    set_text(IDC_HEADER, Format(IDS_HEADER, frvtools::record_text(sheet_.group.Get(true)->sasrnr.tlnrnr)));
    return true;
  }
  bool on_kill_active() override {
    // Copies the edited record first, so number, name and type from the general page survive. From
    // version 8 on, the redirect target and its type stay as they were read.
    vs_sasinfo2_t r = *sheet_.group.Get(true);
    r.sasart = check_state(IDC_QUEUING) ? VS_SASART_NORMMWA : VS_SASART_NORMOWA;
    if (version_ < 8) {
      Fill(r.umleitziel.zielrnr, text(IDC_REDIRECT));
      r.zielrnrtyp = check_state(IDC_EXTERNAL) ? VS_ZIELRNRTYP_EXTERN : VS_ZIELRNRTYP_INTERN;
    }
    sheet_.group.Set(r);
    return true;
  }
  bool on_apply() override {
    set_text(IDC_HEADER, Format(IDS_HEADER, frvtools::record_text(sheet_.group.Get(true)->sasrnr.tlnrnr)));
    return true;
  }

 private:
  CSasParallelSheet& sheet_;
  unsigned version_ = 0;
  bool loading_ = false;
};

// The sheet's constructor gets its pages through these two functions and sees them only as
// PropertyPage, so the page classes can stay in this source.
std::shared_ptr<ui::PropertyPage> MakeGeneralPage(CSasParallelSheet& sheet) {
  return std::make_shared<CSasParallelPageAllg>(sheet);
}
std::shared_ptr<ui::PropertyPage> MakeFeaturePage(CSasParallelSheet& sheet) {
  return std::make_shared<CSasParallelPageLm>(sheet);
}

}  // namespace frvringgroupdlg
