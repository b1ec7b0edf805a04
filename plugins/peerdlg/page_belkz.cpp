/*
 * Shows a trunk group's access codes and backward seizures in two lists and lets the user add,
 * edit, remove and sort them. The two vectors handed in by pointer are edited in place, and the
 * changes also go to the sheet as pending removals and additions, which it writes later. Row i of
 * a list is element i of its vector, so a sort or an edit refills the list and a removal deletes
 * from both in step. The page also remembers the codes added here, so that renaming or removing an
 * access code can take along a backward seizure added under the same code.
 */
#include <algorithm>
#include <cstring>

#include "frvpeerdlg/pages.h"
#include "frvtools/codes.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/sysparams.h"
#include "frvtools/tokens.h"
#include "page_util.h"
#include "ui/list_control.h"

namespace frvpeerdlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDD_BELKZ = 102;
constexpr int IDC_ICON = 229, IDC_BELKZ = 227, IDC_RBELKZ = 228, IDC_ADD = 120, IDC_EDIT = 118, IDC_REMOVE = 116,
              IDC_RADD = 121, IDC_REDIT = 119, IDC_RREMOVE = 117;
constexpr int IDS_RENAME_ASK = 138, IDS_DELETE_ASK = 139, IDS_ONLY_EXISTING = 140, IDS_ATTENTION = 141,
              IDS_REMOVE_BELKZ = 281, IDS_REMOVE_BELKZ_CAPTION = 258, IDS_REMOVE_RBELKZ = 134,
              IDS_REMOVE_RBELKZ_CAPTION = 135;
constexpr int ICON_PAGE = 109;
const std::pair<uint32_t, uint32_t> kHelp[] = {{229, 0x806500E5}, {202, 0x80CE00D8}};

struct Column {
  int text;
  int factor2;  // width factor times 2
  // Sort key that a click on this column's heading selects in the access-code list; SortBy
  // interprets it. The backward list derives its key from the column index instead.
  int key;
};
const Column kBelkzColumns[] = {{250, 3, 0}, {256, 3, 1}, {248, 4, 5}, {255, 4, 6}, {249, 5, 7}, {257, 3, 8}};
const Column kRbelkzColumns[] = {{133, 3, 0}, {251, 5, 1}};

// Compares all four bytes of the field, not a terminated string, so bytes behind a shorter code
// count as well.
bool same(const vs_tlnrnr_t& a, const vs_tlnrnr_t& b) { return std::memcmp(a.tlnrnr, b.tlnrnr, 4) == 0; }
std::string code_text(const vs_tlnrnr_t& c) { return FieldText(c.tlnrnr); }
unsigned long code_value(const vs_tlnrnr_t& c) { return frvtools::Hex4Value(code_text(c)); }

std::string x_if(bool on) { return on ? "X" : ""; }

// The buffer starts zeroed, so a converter that writes nothing yields an empty text.
template <class T>
std::string text_of(char* (*to_text)(char*, size_t, T), T value) {
  char buf[200] = {};
  to_text(buf, sizeof buf, value);
  return buf;
}

// Old columns go first, so a second call does not double them. A column's width follows its
// heading: with factor2 3 a heading 41 wide gives 41 * 3 / 2 = 61. Multiplying before the integer
// division keeps the half steps.
void prepare(ui::Window& w, int id, const Column* columns, size_t n) {
  ui::ListControl& list = *w.ctl(id).list;
  list.style.full_row_select = true;
  list.style.show_sel_always = true;
  while (list.column_count() > 0) list.delete_column(0);
  for (size_t i = 0; i < n; ++i) {
    const std::string text = Str(columns[i].text);
    list.insert_column(static_cast<int>(i), {text, ui::LVCFMT_CENTER, list.string_width(text) * columns[i].factor2 / 2});
  }
}

// The selected rows of a list view, in order.
std::vector<int> selected_rows(ui::Window& w, int id) {
  std::vector<int> rows;
  const ui::ListControl& list = *w.ctl(id).list;
  for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) rows.push_back(i);
  return rows;
}

}  // namespace

CQsigipPageBelkz::CQsigipPageBelkz(CQsigipSheet* sheet, std::vector<vs_belkzinfo_t>* belkz,
                                   std::vector<vs_rbelkzinfo_t>* rbelkz)
    : QsigipPage(IDD_BELKZ, sheet, "QsigipPageBelkz.txt", kHelp), belkz_(belkz), rbelkz_(rbelkz) {}

// The most entries a list may hold: 64 up to version 2, otherwise the system parameter. A failed
// query is reported and answers 512. Nothing is cached, so each call asks again.
unsigned CQsigipPageBelkz::Limit(bool backward) const {
  try {
    if (frvtools::telvo_version() <= 2) return 64;
    unsigned n = 512;
    com::check(FrvGetTelvoSysParam(backward ? VS_SYSPARAM_MAX_RBELKZ_VAL : VS_SYSPARAM_MAX_BELKZ_VAL, &n));
    return n;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return 512;
  }
}

bool CQsigipPageBelkz::on_init_dialog() {
  // Without both vectors there is nothing to edit; the later methods dereference them unchecked.
  if (!belkz_ || !rbelkz_) return false;
  set_icon(IDC_ICON, Res(), ICON_PAGE);
  prepare(*this, IDC_BELKZ, kBelkzColumns, std::size(kBelkzColumns));
  prepare(*this, IDC_RBELKZ, kRbelkzColumns, std::size(kRbelkzColumns));
  const bool result = PropertyPage::on_init_dialog();
  FillBelkz();
  FillRbelkz();
  return result;
}

void CQsigipPageBelkz::SortBy(bool backward) {
  const int k = key_[backward];
  const bool down = descending_[backward];
  if (!backward) {
    std::stable_sort(belkz_->begin(), belkz_->end(), [&](const vs_belkzinfo_t& a, const vs_belkzinfo_t& b) {
      // Descending order swaps the operands instead of negating the result. Equal elements then
      // still compare false both ways, as stable_sort requires, and keep their earlier order.
      const auto& [x, y] = down ? std::tie(b, a) : std::tie(a, b);
      // The X columns share one comparison, the whole mask as a number: a row with only bit 64
      // sorts behind one with 1, 16 and 32 set (49).
      if ((k >= 1 && k <= 6) || k == 8) return x.wahlbewmask < y.wahlbewmask;
      if (k == 7) return static_cast<int>(x.belegungsart) < static_cast<int>(y.belegungsart);
      return code_value(x.belkz) < code_value(y.belkz);
    });
  } else {
    std::stable_sort(rbelkz_->begin(), rbelkz_->end(), [&](const vs_rbelkzinfo_t& a, const vs_rbelkzinfo_t& b) {
      const auto& [x, y] = down ? std::tie(b, a) : std::tie(a, b);
      const unsigned vx[] = {x.vbfirma1, x.vbfirma2, x.vbfirma3, x.vbfirma4};
      const unsigned vy[] = {y.vbfirma1, y.vbfirma2, y.vbfirma3, y.vbfirma4};
      // Keys 1 to 4 pick the tenant's connection type, key k standing at index k - 1; the column
      // headings only ever select key 1.
      if (k >= 1 && k <= 4) return vx[k - 1] < vy[k - 1];
      return code_value(x.rbelkz) < code_value(y.rbelkz);
    });
  }
}

// With `reset` the list returns to code order. The direction survives only if the list was already
// sorted by code: descending codes stay descending, while a descending sort by another column
// becomes ascending by code.
void CQsigipPageBelkz::FillBelkz(bool reset) {
  ui::ListControl& list = *ctl(IDC_BELKZ).list;
  list.delete_all();
  if (reset) {
    if (key_[0] != 0) descending_[0] = false;
    key_[0] = 0;
  }
  SortBy(false);
  for (const vs_belkzinfo_t& b : *belkz_) {
    ui::ListRow row;
    row.texts = {code_text(b.belkz), x_if(b.wahlbewmask & 1), x_if(b.wahlbewmask & 16), x_if(b.wahlbewmask & 32),
                 text_of(FrvGetStringFromBelegungsart, b.belegungsart), x_if(b.wahlbewmask & 64)};
    list.insert_item(list.count(), std::move(row));
  }
  // Emptying the list has dropped its selection, so Edit and Remove must be enabled anew.
  UpdateButtons();
}

void CQsigipPageBelkz::FillRbelkz(bool reset) {
  ui::ListControl& list = *ctl(IDC_RBELKZ).list;
  list.delete_all();
  if (reset) {
    if (key_[1] != 0) descending_[1] = false;
    key_[1] = 0;
  }
  SortBy(true);
  for (const vs_rbelkzinfo_t& r : *rbelkz_) {
    ui::ListRow row;
    row.texts = {code_text(r.rbelkz), text_of(FrvGetStringFromVerbindungsart, FrvGetVerbindungsart(r.vbfirma1))};
    list.insert_item(list.count(), std::move(row));
  }
  UpdateButtons();
}

void CQsigipPageBelkz::UpdateButtons() {
  const size_t b = selected_rows(*this, IDC_BELKZ).size(), r = selected_rows(*this, IDC_RBELKZ).size();
  enable(IDC_EDIT, b == 1);
  enable(IDC_REMOVE, b >= 1);
  enable(IDC_ADD, belkz_->size() < Limit(false));
  enable(IDC_REDIT, r == 1);
  enable(IDC_RREMOVE, r >= 1);
  enable(IDC_RADD, rbelkz_->size() < Limit(true));
}

// A record with the same code is replaced, which keeps each code unique in the list. at(0) throws
// when the sheet has no connection.
void CQsigipPageBelkz::AddBelkz() {
  CBelkzDialog dialog;
  dialog.mode = 1;
  dialog.bundle = Sheet()->Lists().entries.at(0).info.ipbndlinfo;
  if (dialog.do_modal(handle()) != ui::IDOK) return;
  const vs_belkzinfo_t record = dialog.ReadFields();
  std::erase_if(*belkz_, [&](const vs_belkzinfo_t& b) { return same(b.belkz, record.belkz); });
  belkz_->push_back(record);
  new_belkz_.push_back(record.belkz);
  Sheet()->AddBelkz(record);
  FillBelkz();
  set_modified(true);
}

void CQsigipPageBelkz::EditBelkz() {
  const std::vector<int> rows = selected_rows(*this, IDC_BELKZ);
  if (rows.empty()) return;
  // A copy, because the vector element is erased below while the old code is still needed.
  const vs_belkzinfo_t old = belkz_->at(static_cast<size_t>(rows[0]));
  CBelkzDialog dialog;
  dialog.mode = 2;
  dialog.record = old;
  // An edit passes on only this field of the trunk group; the rest of the dialog's `bundle` stays
  // zero.
  dialog.bundle.xltgtyp = Sheet()->Lists().entries.at(0).info.ipbndlinfo.xltgtyp;
  if (dialog.do_modal(handle()) != ui::IDOK) return;
  // The removal must precede AddBelkz below, since each call drops pending changes of the same
  // code. Editing 12 without renaming it leaves just the addition of 12; the reverse order would
  // leave just its removal. Renaming 12 to 13 leaves the removal of 12 and the addition of 13.
  Sheet()->RemoveBelkz(old);
  const vs_belkzinfo_t record = dialog.ReadFields();
  std::erase_if(*belkz_, [&](const vs_belkzinfo_t& b) { return same(b.belkz, old.belkz) || same(b.belkz, record.belkz); });
  belkz_->push_back(record);
  if (!same(old.belkz, record.belkz)) {
    for (vs_tlnrnr_t& c : new_belkz_)
      if (same(c, old.belkz)) c = record.belkz;
    // Only a backward seizure whose code was added on this page triggers the question; for others
    // the rename leaves the backward list alone.
    const auto added = std::find_if(new_rbelkz_.begin(), new_rbelkz_.end(), [&](const vs_tlnrnr_t& c) { return same(c, old.belkz); });
    if (added != new_rbelkz_.end()) {
      const std::string text = FormatStr(IDS_RENAME_ASK, {code_text(old.belkz), code_text(record.belkz)}) + "\n\n" +
                               Str(IDS_ONLY_EXISTING);
      if (Message(handle(), text, IDS_ATTENTION, ui::MB_YESNO | ui::MB_ICONWARNING) == ui::IDYES) {
        for (vs_rbelkzinfo_t& r : *rbelkz_)
          if (same(r.rbelkz, old.belkz)) {
            // The sheet has to receive the record under its old code before the code is
            // overwritten, and under the new one afterwards.
            Sheet()->RemoveRbelkz(r);
            r.rbelkz = record.belkz;
            Sheet()->AddRbelkz(r);
          }
        *added = record.belkz;
        FillRbelkz();
      }
    }
  }
  Sheet()->AddBelkz(record);
  FillBelkz();
  set_modified(true);
}

void CQsigipPageBelkz::RemoveBelkz() {
  if (Message(handle(), Str(IDS_REMOVE_BELKZ), IDS_REMOVE_BELKZ_CAPTION, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
    return;
  ui::ListControl& list = *ctl(IDC_BELKZ).list;
  // The search restarts at the top because each deletion shifts the rows below. With rows 1 and 3
  // selected, row 1 goes first and the former row 3 is then found at 2.
  for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(-1)) {
    const vs_belkzinfo_t removed = belkz_->at(static_cast<size_t>(i));
    Sheet()->RemoveBelkz(removed);
    belkz_->erase(belkz_->begin() + i);
    list.delete_item(i);
    const auto added = std::find_if(new_rbelkz_.begin(), new_rbelkz_.end(), [&](const vs_tlnrnr_t& c) { return same(c, removed.belkz); });
    if (added != new_rbelkz_.end()) {
      // The access code is already gone at this point; answering No keeps only the backward
      // seizure.
      const std::string text = FormatStr(IDS_DELETE_ASK, {code_text(removed.belkz)}) + "\n\n" + Str(IDS_ONLY_EXISTING);
      if (Message(handle(), text, IDS_ATTENTION, ui::MB_YESNO | ui::MB_ICONWARNING) == ui::IDYES) {
        for (auto r = rbelkz_->begin(); r != rbelkz_->end();) {
          if (same(r->rbelkz, removed.belkz)) {
            Sheet()->RemoveRbelkz(*r);
            r = rbelkz_->erase(r);
          } else {
            ++r;
          }
        }
        new_rbelkz_.erase(added);
        FillRbelkz();
      }
    }
    std::erase_if(new_belkz_, [&](const vs_tlnrnr_t& c) { return same(c, removed.belkz); });
    set_modified(true);
  }
  UpdateButtons();
}

void CQsigipPageBelkz::AddRbelkz() {
  CRbelkzDialog dialog(*this);
  dialog.mode = 1;
  dialog.bundle = Sheet()->Lists().entries.at(0).info.ipbndlinfo;
  if (dialog.do_modal(handle()) != ui::IDOK) return;
  const vs_rbelkzinfo_t record = dialog.ReadFields();
  std::erase_if(*rbelkz_, [&](const vs_rbelkzinfo_t& r) { return same(r.rbelkz, record.rbelkz); });
  rbelkz_->push_back(record);
  new_rbelkz_.push_back(record.rbelkz);
  Sheet()->AddRbelkz(record);
  FillRbelkz();
  set_modified(true);
}

void CQsigipPageBelkz::EditRbelkz() {
  const std::vector<int> rows = selected_rows(*this, IDC_RBELKZ);
  if (rows.empty()) return;
  const vs_rbelkzinfo_t old = rbelkz_->at(static_cast<size_t>(rows[0]));
  CRbelkzDialog dialog(*this);
  dialog.mode = 2;
  dialog.record = old;
  dialog.bundle.xltgtyp = Sheet()->Lists().entries.at(0).info.ipbndlinfo.xltgtyp;
  if (dialog.do_modal(handle()) != ui::IDOK) return;
  // Removal before addition, as in EditBelkz, so that an unchanged code ends up as a pending
  // addition.
  Sheet()->RemoveRbelkz(old);
  const vs_rbelkzinfo_t record = dialog.ReadFields();
  std::erase_if(*rbelkz_, [&](const vs_rbelkzinfo_t& r) { return same(r.rbelkz, old.rbelkz) || same(r.rbelkz, record.rbelkz); });
  rbelkz_->push_back(record);
  Sheet()->AddRbelkz(record);
  FillRbelkz();
  set_modified(true);
}

void CQsigipPageBelkz::RemoveRbelkz() {
  if (Message(handle(), Str(IDS_REMOVE_RBELKZ), IDS_REMOVE_RBELKZ_CAPTION, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
    return;
  ui::ListControl& list = *ctl(IDC_RBELKZ).list;
  for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(-1)) {
    const vs_rbelkzinfo_t removed = rbelkz_->at(static_cast<size_t>(i));
    Sheet()->RemoveRbelkz(removed);
    rbelkz_->erase(rbelkz_->begin() + i);
    list.delete_item(i);
    std::erase_if(new_rbelkz_, [&](const vs_tlnrnr_t& c) { return same(c, removed.rbelkz); });
    set_modified(true);
  }
  UpdateButtons();
}

// ORs the types of the other seizures per tenant and tests the record against them. The entry with
// `old_code` is skipped so that an edited record does not collide with itself. Tenant numbers are
// appended to `tenants`, which is not cleared; the result counts those appended.
int CQsigipPageBelkz::FindVerbartCollisions(const vs_tlnrnr_t& old_code, const vs_rbelkzinfo_t& record,
                                            std::vector<int>& tenants) const {
  unsigned used[4] = {};
  for (const vs_rbelkzinfo_t& r : *rbelkz_) {
    if (same(r.rbelkz, old_code)) continue;
    used[0] |= r.vbfirma1;
    used[1] |= r.vbfirma2;
    used[2] |= r.vbfirma3;
    used[3] |= r.vbfirma4;
  }
  const unsigned wanted[4] = {record.vbfirma1, record.vbfirma2, record.vbfirma3, record.vbfirma4};
  int count = 0;
  for (int t = 0; t < 4; ++t) {
    const unsigned v = wanted[t], u = used[t];
    // Type 4 tolerates no other type, while 1 and 2 may coexist but not repeat. If the others use
    // 1 for tenant 1 and 2 for tenant 2, a record with 2 for both passes for tenant 1 (1 & 6 = 0)
    // and collides for tenant 2 (2 & 6 = 2). A value of 0 never collides.
    const bool collides = (v == 4 && u != 0) || (v == 2 && (u & 6)) || (v == 1 && (u & 5));
    if (collides) {
      tenants.push_back(t + 1);
      ++count;
    }
  }
  return count;
}

bool CQsigipPageBelkz::on_command(int id, unsigned code) {
  if (code != ui::BN_CLICKED) return false;
  switch (id) {
    case IDC_ADD: AddBelkz(); return true;
    case IDC_EDIT: EditBelkz(); return true;
    case IDC_REMOVE: RemoveBelkz(); return true;
    case IDC_RADD: AddRbelkz(); return true;
    case IDC_REDIT: EditRbelkz(); return true;
    case IDC_RREMOVE: RemoveRbelkz(); return true;
    default: return false;
  }
}

intptr_t CQsigipPageBelkz::on_notify(int id, const ui::NotifyBase& block) {
  if (id != IDC_BELKZ && id != IDC_RBELKZ) return 0;
  const bool backward = id == IDC_RBELKZ;
  const auto* lv = dynamic_cast<const ui::NotifyListView*>(&block);
  switch (block.code) {
    case ui::NM_CLICK:
      UpdateButtons();
      return 0;
    case ui::NM_DBLCLK:
      if (lv && lv->item >= 0) {
        backward ? EditRbelkz() : EditBelkz();
      } else if ((backward ? rbelkz_->size() : belkz_->size()) < Limit(backward)) {
        backward ? AddRbelkz() : AddBelkz();
      }
      return 0;
    case ui::LVN_COLUMNCLICK: {
      if (!lv) return 0;
      // The clamp keeps the index inside the six-element column table.
      const int key = backward ? (lv->subitem == 0 ? 0 : 1) : kBelkzColumns[std::clamp(lv->subitem, 0, 5)].key;
      if (key_[backward] == key)
        descending_[backward] = !descending_[backward];
      else {
        key_[backward] = key;
        descending_[backward] = false;
      }
      // Refilling without reset keeps the key and direction just chosen; the default would return
      // to code order.
      backward ? FillRbelkz(false) : FillBelkz(false);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace frvpeerdlg
