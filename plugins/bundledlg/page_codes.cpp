/*
 * Shows the access codes and backward-seizure codes of one trunk group in two lists and lets the
 * user add, change, remove and sort them. Each change copies a list out of the sheet's binding,
 * alters the copy, sets it back and calls Fill, which sorts, redraws and refreshes the buttons;
 * nothing here writes to the service. List rows are used directly as indexes into the bound
 * vectors, so both must stay in the same order. Two side lists remember the codes added since the
 * page was created, and the one for backward-seizure codes decides whether a rename or removal of
 * an access code also offers to change its backward-seizure twin.
 */
#include <algorithm>
#include <cstring>

#include "frvbundledlg/pages.h"
#include "frvtools/codes.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/sysparams.h"
#include "frvtools/tokens.h"
#include "pages_common.h"
#include "ui/list_control.h"

namespace frvbundledlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDD_CODES = 209;
constexpr int IDC_BELKZ = 234, IDC_RBELKZ = 235, IDC_ADD = 215, IDC_EDIT = 216, IDC_REMOVE = 217, IDC_RADD = 218,
              IDC_REDIT = 219, IDC_RREMOVE = 220;
constexpr int IDS_COL_ACCESS = 119, IDS_COL_FIRM1 = 120, IDS_COL_TRUNK = 124, IDS_COL_TIELINE = 125,
              IDS_COL_LINETYPE = 126, IDS_COL_PRIVATE = 127, IDS_COL_BACKWARD = 133, IDS_INTERNAL = 151,
              IDS_REMOVE_BELKZ = 117, IDS_REMOVE_BELKZ_CAPTION = 128, IDS_REMOVE_RBELKZ = 134,
              IDS_REMOVE_RBELKZ_CAPTION = 135, IDS_RENAME_ASK = 138, IDS_DELETE_ASK = 139, IDS_ONLY_EXISTING = 140;

// Compares exactly four characters, the whole key of a code, so no terminator is needed.
bool same(const vs_tlnrnr_t& a, const vs_tlnrnr_t& b) { return std::memcmp(a.tlnrnr, b.tlnrnr, 4) == 0; }
std::string code_text(const vs_tlnrnr_t& c) { return FieldText(c.tlnrnr); }
bool less_code(const vs_tlnrnr_t& a, const vs_tlnrnr_t& b) { return frvtools::LessHex4(code_text(a), code_text(b)); }
std::string x_if(bool on) { return on ? "X" : ""; }

// The width factor counts halves of the caption's width: 3 gives one and a half times, so a
// caption 40 wide gets a column of 60, and 5 gives 100.
void column(ui::ListControl& list, int pos, int text, int factor2) {
  const std::string t = Str(text);
  list.insert_column(pos, {t, ui::LVCFMT_CENTER, list.string_width(t) * factor2 / 2});
}

// Row numbers come back in the order the list reports them; an empty vector means that nothing is
// selected.
std::vector<int> selected_rows(const ui::Window& w, int id) {
  std::vector<int> rows;
  const ui::ListControl& list = *w.ctl(id).list;
  for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) rows.push_back(i);
  return rows;
}

// Takes the code field as a member pointer, so one function serves both record types. Descending
// order swaps the arguments instead of negating the result, because a negated comparison would
// call equal codes less than each other and break the ordering that stable_sort requires.
template <class R>
void sort_codes(std::vector<R>& v, vs_tlnrnr_t R::*code, bool descending) {
  std::stable_sort(v.begin(), v.end(), [&](const R& a, const R& b) {
    return descending ? less_code(b.*code, a.*code) : less_code(a.*code, b.*code);
  });
}

}  // namespace

CBndlPageBelkz::CBndlPageBelkz(CBndlSheet* sheet) : BndlPage(IDD_CODES, sheet) {}

// Both bindings must be loaded before Columns and Fill, which read them without a check. Any
// failure here ends the whole sheet, unlike a failure in a later button command, which is only
// reported.
bool CBndlPageBelkz::on_init_dialog() {
  set_icon(IDC_ICON, Res(), ICON_PAGE);
  try {
    if (frvtools::id_is_zero(id_)) throw std::runtime_error(Str(IDS_NO_ID));
    if (!Sheet()->Belkz().Init(id_, false) || !Sheet()->Rbelkz().Init(id_, false)) {
      Fatal("");
      return false;
    }
    Columns();
    Fill();
  } catch (const com::ComError& e) {
    ServiceFailure(e);
    return false;
  } catch (const std::runtime_error& e) {
    Fatal(e.what());
    return false;
  }
  return true;
}

// Columns must run before Fill, since it settles digital_, and the number of texts in each row
// depends on that flag.
void CBndlPageBelkz::Columns() {
  Header();
  digital_ = IsDigitalXltgtyp(Sheet()->Bndl().Get(true)->bndlinfo2.xltgtyp);
  for (int id : {IDC_BELKZ, IDC_RBELKZ}) {
    ui::ListControl& list = *ctl(id).list;
    list.style.full_row_select = true;
    list.style.show_sel_always = true;
    while (list.column_count() > 0) list.delete_column(0);
  }
  ui::ListControl& codes = *ctl(IDC_BELKZ).list;
  column(codes, 0, IDS_COL_ACCESS, 3);
  column(codes, 1, IDS_INTERNAL, 3);
  column(codes, 2, IDS_COL_TRUNK, 4);
  column(codes, 3, IDS_COL_TIELINE, 4);
  if (digital_) column(codes, 4, IDS_COL_LINETYPE, 5);
  // The last column moves up when there is no line type: position 5 for digital trunks, 4 for
  // analogue ones.
  column(codes, digital_ ? 5 : 4, IDS_COL_PRIVATE, 3);
  ui::ListControl& back = *ctl(IDC_RBELKZ).list;
  column(back, 0, IDS_COL_BACKWARD, 3);
  column(back, 1, IDS_COL_FIRM1, 5);
}

// Rebuilds both lists from the bindings in the current sort direction. The handlers call it after
// a cancelled dialog too, so rows and records match again whatever happened before.
void CBndlPageBelkz::Fill() {
  std::vector<vs_belkzinfo_t> codes = *Sheet()->Belkz().Get(true);
  sort_codes(codes, &vs_belkzinfo_t::belkz, descending_[0]);
  ui::ListControl& list = *ctl(IDC_BELKZ).list;
  list.delete_all();
  for (const vs_belkzinfo_t& b : codes) {
    ui::ListRow row;
    // The texts must follow the column order set in Columns. Each mark is one bit of the mask: a
    // mask of 17 (16 + 1) puts an X in the second and third columns and leaves the others blank.
    row.texts = {code_text(b.belkz), x_if(b.wahlbewmask & 1), x_if(b.wahlbewmask & 16), x_if(b.wahlbewmask & 32)};
    if (digital_) row.texts.push_back(FrvEnumText(FrvGetStringFromBelegungsart, b.belegungsart));
    row.texts.push_back(x_if(b.wahlbewmask & 64));
    list.insert_item(list.count(), std::move(row));
  }
  std::vector<vs_rbelkzinfo_t> back = *Sheet()->Rbelkz().Get(true);
  sort_codes(back, &vs_rbelkzinfo_t::rbelkz, descending_[1]);
  ui::ListControl& blist = *ctl(IDC_RBELKZ).list;
  blist.delete_all();
  for (const vs_rbelkzinfo_t& r : back) {
    ui::ListRow row;
    // The list shows the connection type of the first firm only; those of the other three firms
    // are visible only in the edit dialog.
    row.texts = {code_text(r.rbelkz), FrvEnumText(FrvGetStringFromVerbindungsart, FrvGetVerbindungsart(r.vbfirma1))};
    blist.insert_item(blist.count(), std::move(row));
  }
  // The bindings hold the lists in the order shown, so a row's position names its record.
  Sheet()->Belkz().Set(codes);
  Sheet()->Rbelkz().Set(back);
  UpdateButtons();
}

// Interface version 1 is given a fixed limit of 64 without asking for the system parameter. If the
// query fails, the error is reported and 512 is used, so the buttons can still be updated.
unsigned CBndlPageBelkz::MaxBelkz() const {
  try {
    if (frvtools::telvo_version() == 1) return 64;
    unsigned n = 512;
    com::check(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_BELKZ_VAL, &n));
    return n;
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
    return 512;
  }
}

unsigned CBndlPageBelkz::MaxRbelkz() const {
  try {
    unsigned n = 64;
    if (frvtools::telvo_version() >= 2) com::check(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_RBELKZ_VAL, &n));
    return n;
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
    return 64;
  }
}

// Editing needs exactly one selected row, removing at least one. Adding stops when the count
// reaches the limit: with a limit of 64, the button is enabled at 63 codes and disabled at 64.
void CBndlPageBelkz::UpdateButtons() {
  const size_t b = selected_rows(*this, IDC_BELKZ).size(), r = selected_rows(*this, IDC_RBELKZ).size();
  enable(IDC_EDIT, b == 1);
  enable(IDC_REMOVE, b >= 1);
  enable(IDC_REDIT, r == 1);
  enable(IDC_RREMOVE, r >= 1);
  const bool incoming = Sheet()->Bndl().Get(true)->bndlinfo2.vkr == VS_VERK_KOM;
  // For an incoming-only trunk group the first test fails, so the limit is not queried at all.
  enable(IDC_ADD, !incoming && Sheet()->Belkz().Get(true)->size() < MaxBelkz());
  enable(IDC_RADD, Sheet()->Rbelkz().Get(true)->size() < MaxRbelkz());
}

// The traffic direction is edited on another page, so it is checked again at each activation and
// not only when the page is created.
bool CBndlPageBelkz::on_set_active() {
  // An incoming-only trunk group keeps no access codes; the write removes them.
  if (Sheet()->Bndl().Get(true)->bndlinfo2.vkr == VS_VERK_KOM && !Sheet()->Belkz().Get(true)->empty()) {
    Sheet()->Belkz().Set({});
    Fill();
  }
  UpdateButtons();
  shown_ = true;
  return PropertyPage::on_set_active();
}

// Sorting first brings equal codes together before the repeats are removed.
void CBndlPageBelkz::AddRbelkzCode(const vs_tlnrnr_t& code) {
  added_rbelkz_.push_back(code_text(code));
  std::stable_sort(added_rbelkz_.begin(), added_rbelkz_.end(),
                   [](const std::string& a, const std::string& b) { return frvtools::LessHex4(a, b); });
  frvtools::UniqueCodes4(added_rbelkz_);
}

// Does nothing when the code is not in the list, so callers drop codes without testing first.
void CBndlPageBelkz::DropRbelkzCode(const vs_tlnrnr_t& code) { std::erase(added_rbelkz_, code_text(code)); }

// True only for codes added or renamed to on this page; a backward-seizure code that was merely
// read from the system answers false.
bool CBndlPageBelkz::RbelkzAdded(const vs_tlnrnr_t& code) const {
  return std::find(added_rbelkz_.begin(), added_rbelkz_.end(), code_text(code)) != added_rbelkz_.end();
}

// The sort here is ascending, but Fill sorts again by the direction the user chose, so that one
// decides what is shown.
void CBndlPageBelkz::AddBelkz() {
  CBelkzDialog dialog;
  dialog.mode = 1;
  dialog.bundle = *Sheet()->Bndl().Get(true);
  if (dialog.do_modal(0) == ui::IDOK) {
    std::vector<vs_belkzinfo_t> codes = *Sheet()->Belkz().Get(true);
    const vs_belkzinfo_t record = dialog.ReadFields();
    codes.push_back(record);
    sort_codes(codes, &vs_belkzinfo_t::belkz, false);
    Sheet()->Belkz().Set(codes);
    added_belkz_.push_back(record.belkz);
    set_modified(true);
  }
  Fill();
}

// Works on the first selected row. The old record is kept because the rename steps must find its
// code after the dialog has changed it.
void CBndlPageBelkz::EditBelkz() {
  const std::vector<int> rows = selected_rows(*this, IDC_BELKZ);
  if (rows.empty()) return;
  std::vector<vs_belkzinfo_t> codes = *Sheet()->Belkz().Get(true);
  const size_t at = static_cast<size_t>(rows[0]);
  if (at >= codes.size()) return;
  const vs_belkzinfo_t old = codes[at];
  CBelkzDialog dialog;
  dialog.mode = 2;
  dialog.record = old;
  dialog.bundle.bndlinfo2.xltgtyp = Sheet()->Bndl().Get(true)->bndlinfo2.xltgtyp;
  if (dialog.do_modal(handle()) == ui::IDOK) {
    const vs_belkzinfo_t record = dialog.ReadFields();
    if (!same(old.belkz, record.belkz)) {
      // A renamed access code would leave its backward-seizure twin under the old code. The user
      // is asked only when that twin was added on this page; after a No it keeps the old code.
      if (RbelkzAdded(old.belkz)) {
        const std::string text =
            Str(IDS_ONLY_EXISTING) + "\n\n" + Format(IDS_RENAME_ASK, code_text(old.belkz), code_text(record.belkz));
        if (Message(handle(), text, IDS_NOTE, ui::MB_YESNO | ui::MB_ICONWARNING) == ui::IDYES) {
          std::vector<vs_rbelkzinfo_t> back = *Sheet()->Rbelkz().Get(true);
          for (vs_rbelkzinfo_t& r : back)
            if (same(r.rbelkz, old.belkz)) r.rbelkz = record.belkz;
          Sheet()->Rbelkz().Set(back);
          DropRbelkzCode(old.belkz);
          AddRbelkzCode(record.belkz);
        }
      }
      // An access code added in this opening stays in the list under its new name; renaming one
      // read from the system does not add it.
      for (vs_tlnrnr_t& c : added_belkz_)
        if (same(c, old.belkz)) c = record.belkz;
    }
    codes[at] = record;
    Sheet()->Belkz().Set(codes);
    set_modified(true);
  }
  Fill();
}

void CBndlPageBelkz::RemoveBelkz() {
  if (Message(handle(), Str(IDS_REMOVE_BELKZ), IDS_REMOVE_BELKZ_CAPTION, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
    return;
  std::vector<vs_belkzinfo_t> codes = *Sheet()->Belkz().Get(true);
  ui::ListControl& list = *ctl(IDC_BELKZ).list;
  // The search restarts from the top each time because deleting a row moves the later ones up.
  // With rows 1 and 3 selected, row 1 goes first and the old row 3 is then found at 2. Record and
  // row are erased together, so the index fits both.
  for (int i = list.next_selected(-1); i >= 0 && static_cast<size_t>(i) < codes.size(); i = list.next_selected(-1)) {
    const vs_belkzinfo_t removed = codes[static_cast<size_t>(i)];
    codes.erase(codes.begin() + i);
    list.delete_item(i);
    if (RbelkzAdded(removed.belkz)) {
      const std::string text = Str(IDS_ONLY_EXISTING) + "\n\n" + Format(IDS_DELETE_ASK, code_text(removed.belkz));
      if (Message(handle(), text, IDS_NOTE, ui::MB_YESNO | ui::MB_ICONWARNING) == ui::IDYES) {
        std::vector<vs_rbelkzinfo_t> back = *Sheet()->Rbelkz().Get(true);
        std::erase_if(back, [&](const vs_rbelkzinfo_t& r) { return same(r.rbelkz, removed.belkz); });
        Sheet()->Rbelkz().Set(back);
        DropRbelkzCode(removed.belkz);
      }
    }
    std::erase_if(added_belkz_, [&](const vs_tlnrnr_t& c) { return same(c, removed.belkz); });
    set_modified(true);
  }
  Sheet()->Belkz().Set(codes);
  Fill();
}

void CBndlPageBelkz::AddRbelkz() {
  CRbelkzDialog dialog(*this, *Sheet()->Belkz().Get(true));
  dialog.mode = 1;
  dialog.bundle = *Sheet()->Bndl().Get(true);
  if (dialog.do_modal(handle()) == ui::IDOK) {
    const vs_rbelkzinfo_t record = dialog.ReadFields();
    std::vector<vs_rbelkzinfo_t> back = *Sheet()->Rbelkz().Get(true);
    // A record with the same code is replaced, not doubled, since the code is the key by which the
    // bindings tell records apart.
    std::erase_if(back, [&](const vs_rbelkzinfo_t& r) { return same(r.rbelkz, record.rbelkz); });
    DropRbelkzCode(record.rbelkz);
    back.push_back(record);
    sort_codes(back, &vs_rbelkzinfo_t::rbelkz, false);
    Sheet()->Rbelkz().Set(back);
    AddRbelkzCode(record.rbelkz);
    set_modified(true);
  }
  Fill();
}

void CBndlPageBelkz::EditRbelkz() {
  const std::vector<int> rows = selected_rows(*this, IDC_RBELKZ);
  if (rows.empty()) return;
  std::vector<vs_rbelkzinfo_t> back = *Sheet()->Rbelkz().Get(true);
  const size_t at = static_cast<size_t>(rows[0]);
  if (at >= back.size()) return;
  const vs_rbelkzinfo_t old = back[at];
  CRbelkzDialog dialog(*this, *Sheet()->Belkz().Get(true));
  dialog.mode = 2;
  dialog.record = old;
  dialog.bundle = *Sheet()->Bndl().Get(true);
  if (dialog.do_modal(handle()) == ui::IDOK) {
    const vs_rbelkzinfo_t record = dialog.ReadFields();
    if (!same(old.rbelkz, record.rbelkz)) {
      // On a rename the old record goes, and so does any other record that already holds the new
      // code, so the code stays unique. This shifts positions, so `at` must not be used
      // afterwards.
      std::erase_if(back, [&](const vs_rbelkzinfo_t& r) { return same(r.rbelkz, record.rbelkz) || same(r.rbelkz, old.rbelkz); });
      DropRbelkzCode(record.rbelkz);
      DropRbelkzCode(old.rbelkz);
      AddRbelkzCode(record.rbelkz);
      back.push_back(record);
      sort_codes(back, &vs_rbelkzinfo_t::rbelkz, false);
    } else {
      // With the code unchanged the record is replaced in place, and a code read from the system
      // does not become an added one.
      back[at] = record;
    }
    Sheet()->Rbelkz().Set(back);
    set_modified(true);
  }
  Fill();
}

void CBndlPageBelkz::RemoveRbelkz() {
  if (Message(handle(), Str(IDS_REMOVE_RBELKZ), IDS_REMOVE_RBELKZ_CAPTION, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
    return;
  std::vector<vs_rbelkzinfo_t> back = *Sheet()->Rbelkz().Get(true);
  ui::ListControl& list = *ctl(IDC_RBELKZ).list;
  for (int i = list.next_selected(-1); i >= 0 && static_cast<size_t>(i) < back.size(); i = list.next_selected(-1)) {
    // The code must be dropped before the erase, which puts another record at this index.
    DropRbelkzCode(back[static_cast<size_t>(i)].rbelkz);
    back.erase(back.begin() + i);
    list.delete_item(i);
    set_modified(true);
  }
  Sheet()->Rbelkz().Set(back);
  Fill();
}

int CBndlPageBelkz::GetConflictingFirms(const vs_tlnrnr_t& old_code, const vs_rbelkzinfo_t& record,
                                        std::vector<int>& firms) const {
  firms.clear();
  unsigned others[4] = {};
  for (const vs_rbelkzinfo_t& r : *Sheet()->Rbelkz().Get(true)) {
    // Without this skip, a record being edited would conflict with its own stored copy.
    if (same(r.rbelkz, old_code)) continue;
    // The types of all other codes are merged per firm as bits. If two other codes hold 1 and 4
    // for firm 2, the merged value is 5; a wanted 2 then gives 5 & 6 = 4, which is not zero, so
    // firm 2 is reported. A wanted 0 never conflicts.
    others[0] |= r.vbfirma1;
    others[1] |= r.vbfirma2;
    others[2] |= r.vbfirma3;
    others[3] |= r.vbfirma4;
  }
  const unsigned wanted[4] = {record.vbfirma1, record.vbfirma2, record.vbfirma3, record.vbfirma4};
  for (int f = 0; f < 4; ++f) {
    const unsigned v = wanted[f], m = others[f];
    if ((v == 4 && m != 0) || (v == 2 && (m & 6)) || (v == 1 && (m & 1))) firms.push_back(f + 1);
  }
  return static_cast<int>(firms.size());
}

bool CBndlPageBelkz::on_command(int id, unsigned code) {
  if (code != ui::BN_CLICKED) return false;
  try {
    switch (id) {
      case IDC_ADD: AddBelkz(); return true;
      case IDC_EDIT: EditBelkz(); return true;
      case IDC_REMOVE: RemoveBelkz(); return true;
      case IDC_RADD: AddRbelkz(); return true;
      case IDC_REDIT: EditRbelkz(); return true;
      case IDC_RREMOVE: RemoveRbelkz(); return true;
      default: return false;
    }
  } catch (const com::ComError& e) {
    // The command still counts as handled after a failure, and the page stays open.
    frvtools::report_failure(trace_channel(), 0, e);
    return true;
  }
}

intptr_t CBndlPageBelkz::on_notify(int id, const ui::NotifyBase& block) {
  if (id != IDC_BELKZ && id != IDC_RBELKZ) return 0;
  const bool backward = id == IDC_RBELKZ;
  const auto* lv = dynamic_cast<const ui::NotifyListView*>(&block);
  switch (block.code) {
    case ui::NM_CLICK:
      UpdateButtons();
      return 0;
    case ui::NM_DBLCLK:
      // A double click on a row edits it; one beside the rows adds a record, but only while the
      // Add button is enabled, so the limit and the incoming-only rule hold here too.
      if (lv && lv->item >= 0) {
        backward ? EditRbelkz() : EditBelkz();
      } else if (backward ? ctl(IDC_RADD).enabled : ctl(IDC_ADD).enabled) {
        backward ? AddRbelkz() : AddBelkz();
      }
      return 0;
    case ui::LVN_COLUMNCLICK:
      if (!lv) return 0;
      // The code column flips the order; any other column goes back to ascending codes.
      descending_[backward] = lv->subitem == 0 ? !descending_[backward] : false;
      Fill();
      return 0;
    default:
      return 0;
  }
}

}  // namespace frvbundledlg
