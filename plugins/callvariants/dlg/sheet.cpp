/*
 * Shows the call variants as a property sheet with one grid page per tenant and writes the edits
 * back. CAnrufvarDialog::DoModal builds the sheet; a page loads its AnrufvarData before its grid
 * turns the rows into cell texts made of kind and number. Edits live in the cells as text:
 * on_validate_cell and the pickers check and normalise them, and CommitToData must parse them back
 * before AnrufvarData::Apply compares and writes. Grid row r + 1 shows data row r, so row 1 holds
 * the names, and columns 4 to 13 hold the variants.
 */
#include "sheet.h"

#include <algorithm>
#include <cstring>

#include "callvariantsdlg.h"
#include "ferovan/dialog_class.h"
#include "frvtools/enumtexts.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "ui/dialog.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvcallvariantsdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;
using namespace telvo;

namespace {

inline constexpr int IDS_NEED_NUMBER = 112;
inline constexpr int IDS_NEED_VALID = 113;
inline constexpr int IDS_TENANT1 = 114;
inline constexpr int IDS_NO_STANDBY = 117;
inline constexpr int IDS_NO_GROUP = 119;
inline constexpr int IDS_NOTE = 120;
inline constexpr int IDS_NOT_AT_NIGHT = 121;
inline constexpr int IDS_NOT_A_NUMBER = 132, IDS_NUMBER_TOO_LONG = 133;
// The digits a destination's number holds (its record's field).
constexpr size_t kNumberDigits = sizeof(vs_tlnrnr_t{}.tlnrnr);
// Text ids of columns 1 to 13, read as kHeaderTexts[col - 1]; from version 5 on, on_initial_update
// takes 131 for the last column.
constexpr int kHeaderTexts[] = {106, 107, 108, 199, 122, 123, 124, 125, 126, 127, 128, 129, 130};
constexpr int kFirstVariantCol = 4, kLastCol = 13;

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
std::string load(int id) { return ui::load_string(own(), id); }

com::ULONG Version() {
  com::ULONG version = frvtools::telvo_version();
  return version;
}

// Column c (4..12) is variant c - 3, column 13 variant 0.
size_t VariantOf(int col) { return col == kLastCol ? 0 : static_cast<size_t>(col - 3); }

std::string KindText(vs_anrufvarzielart_t kind) {
  char text[200] = {};
  FrvGetStringFromAnrufvarZielArt(text, sizeof text, kind);
  return text;
}

// Kind 0 gives an empty cell. Other kinds give kind, space and number, the form that
// ParseDestination splits again on commit.
std::string CellText(const vs_anrufvarziel_t& d) {
  if (d.zielart == 0) return {};
  return KindText(d.zielart) + " " + frvcallvariants::FixedText(d.tlnrnr.tlnrnr);
}

bool HasNumber(vs_anrufvarzielart_t kind) {
  return kind == VS_ANRUFVARZIELART_VTEL || kind == VS_ANRUFVARZIELART_EXTERN || kind == VS_ANRUFVARZIELART_INTERN;
}

void Note(ui::Handle owner, const std::string& text) {
  ui::message_box(owner, text, load(IDS_NOTE), ui::MB_OK | ui::MB_ICONERROR);
}
void Note(ui::Handle owner, int text) { Note(owner, load(text)); }

// The text `id` with %1, %2, ... replaced by `inserts`.
std::string Said(int id, std::initializer_list<std::string> inserts) {
  std::string text = load(id);
  int n = static_cast<int>(inserts.size());
  for (auto it = std::rbegin(inserts); it != std::rend(inserts); ++it, --n)
    for (size_t at; (at = text.find("%" + std::to_string(n))) != std::string::npos;) text.replace(at, 2, *it);
  return text;
}

// The number of a cell text: from its first digit, '*' or '#' on, the leading run of them.
std::string NumberPart(const std::string& text, bool whole_rest) {
  const size_t start = text.find_first_of("*#0123456789");
  if (start == std::string::npos) return {};
  // NumberFault asks for the whole rest to see what the digit run leaves out: "12a4" gives "12a4"
  // here but "12" below.
  if (whole_rest) return text.substr(start);
  const size_t end = text.find_first_not_of("*#0123456789", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// ---- the grid

ParsedDestination CAnrufvarGrid::ParseDestination(const std::string& text, int col) const {
  // The number is taken whatever the kind is. The kind is the first candidate of the column's
  // variant whose text occurs anywhere in the cell; without a match it stays 0, so a bare "21"
  // gives kind 0 and number "21".
  ParsedDestination out;
  out.number = NumberPart(text, false);
  for (vs_anrufvarzielart_t kind : candidates_[VariantOf(col)])
    if (text.find(KindText(kind)) != std::string::npos) {
      out.kind = kind;
      break;
    }
  return out;
}

// Each column offers the kinds of its own variant, then the used destinations, which all variant
// columns share. The lists are built from used_ as it stands now, so Accept calls this again after
// adding to it.
void CAnrufvarGrid::BuildChoiceLists() {
  const std::vector<std::string> used = ui::split_choices(used_);
  for (int col = kFirstVariantCol; col <= kLastCol; ++col) {
    std::vector<std::string> choices;
    for (vs_anrufvarzielart_t kind : candidates_[VariantOf(col)]) choices.push_back(KindText(kind));
    choices.insert(choices.end(), used.begin(), used.end());
    style_range({2, col, row_count(), col}, [&](ui::CellStyle& s) {
      s.control = ui::CellKind::ComboBox;
      s.choices = choices;
    });
  }
}

// Needs the page's data.Load to have run. Each key from 1 to m_rowCount - 1 must be in m_read,
// because at() throws on a gap.
void CAnrufvarGrid::on_initial_update() {
  AnrufvarData& data = page_.data;
  const com::ULONG version = Version();
  // Row 1 for the names exists even when nothing was read and m_rowCount is 0.
  set_row_count(std::max(data.m_rowCount, 1));
  set_col_count(kLastCol);
  hide_cols(0, 0);
  allow_resizing(true, false);
  enable_auto_fill(ui::kFillCopy);
  // Columns 1 to 3 are styled read-only before their texts are set, so the lock goes back on only
  // after the fill.
  set_read_only_lock(false);
  for (int col = 1; col <= kLastCol; ++col) {
    int id = kHeaderTexts[col - 1];
    if (col == kLastCol && version >= 5) id = 131;
    set_value(0, col, load(id));
  }
  style_range({1, 1, row_count(), 3}, [](ui::CellStyle& s) {
    s.control = ui::CellKind::Static;
    s.read_only = true;
    s.enabled = false;
    s.text_colour = ui::sys_colour(ui::COLOR_GRAYTEXT);
    s.valign = ui::VAlign::Center;
  });
  if (data.m_read.count(0)) {
    const DlgRow& names = data.m_read.at(0);
    // Names are stored in display order, destinations by variant number: column 13 takes name
    // index 9 here but destination index 0 through VariantOf.
    for (int col = kFirstVariantCol; col <= kLastCol; ++col) set_value(1, col, names.variantNames[static_cast<size_t>(col - 4)]);
  }
  style_range({1, kFirstVariantCol, 1, kLastCol}, [](ui::CellStyle& s) {
    s.control = ui::CellKind::Edit;
    s.bold = true;
    s.max_length = 16;
  });
  // The header of the active variant is bold: variant 2 is column 5, variant 0 column 13.
  // AddTenantPages passes kVariants when no active variant is known, and then no header is marked.
  if (version >= 3 && data.m_variante < kVariants) {
    const int active = data.m_variante == 0 ? kLastCol : static_cast<int>(data.m_variante) + 3;
    style_cell(0, active, [](ui::CellStyle& s) { s.bold = true; });
  }
  for (int r = 1; r < data.m_rowCount; ++r) {
    const DlgRow& row = data.m_read.at(r);
    set_value(r + 1, 1, row.typeText);
    set_value(r + 1, 2, row.numberText);
    char kind[200] = {};
    FrvGetStringFromAnrufArt(kind, sizeof kind, row.callKind);
    set_value(r + 1, 3, kind);
    for (int col = kFirstVariantCol; col <= kLastCol; ++col) {
      const vs_anrufvarziel_t& d = row.destinations[VariantOf(col)];
      const std::string text = CellText(d);
      set_value(r + 1, col, text);
      const std::string number = frvcallvariants::FixedText(d.tlnrnr.tlnrnr);
      // Only destinations with a number are collected; the bare kinds reach the choice lists
      // through the candidates.
      if (HasNumber(d.zielart) && !number.empty() && used_.find(number) == std::string::npos) used_ += "\n" + text;
    }
  }
  try {
    frvtools::TelvoSession session(0);
    for (size_t v = 0; v < kVariants; ++v) {
      unsigned int variant = static_cast<unsigned int>(v);
      vs_anrufzielartlist_t* list = nullptr;
      check_call(session.telvo()->anrufzielartlist_get_cand(&variant, &list));
      if (list) {
        // Kind 0 is left out because ParseDestination uses it for "no kind found".
        for (u_int i = 0; list->vs_anrufzielartlist_t_val && i < list->vs_anrufzielartlist_t_len; ++i)
          if (list->vs_anrufzielartlist_t_val[i] != 0) candidates_[v].push_back(list->vs_anrufzielartlist_t_val[i]);
        // The array is freed before the record that holds its pointer.
        com::CoTaskMemFree(list->vs_anrufzielartlist_t_val);
      }
      com::CoTaskMemFree(list);
    }
  } catch (const com::ComError& e) {
    FrvReportError(ui::Handle{}, e);
  }
  // Comes after both loops, since the lists are made from used_ and candidates_ together.
  BuildChoiceLists();
  set_frozen_cols(3);
  set_read_only_lock(true);
  fit_col_widths(1, kLastCol);
  if (row_count() >= 2) set_current_cell(2, kFirstVariantCol);
}

bool CAnrufvarGrid::Refuse(int text) {
  Note(page_.handle(), text);
  return false;
}

bool CAnrufvarGrid::Refuse(const std::string& text) {
  Note(page_.handle(), text);
  return false;
}

std::optional<std::string> CAnrufvarGrid::NumberFault(const std::string& text, const ParsedDestination& d) const {
  // Text after the digit run would otherwise be dropped silently: "12 34" parses as number "12",
  // but the rest "12 34" holds a space and is refused. Trailing spaces alone are forgiven.
  std::string rest = NumberPart(text, true);
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  if (rest.find_first_not_of("*#0123456789") != std::string::npos) return Said(IDS_NOT_A_NUMBER, {rest});
  if (d.number.size() > kNumberDigits)
    return Said(IDS_NUMBER_TOO_LONG, {d.number, std::to_string(d.number.size()), std::to_string(kNumberDigits)});
  return std::nullopt;
}

// Puts the normalised text into the edit control, not yet into the cell's stored value. Callers
// pass concrete as false for a kind without number, which the lists already offer as a candidate.
void CAnrufvarGrid::Accept(const std::string& text, bool concrete) {
  set_control_text(text);
  if (concrete && used_.find("\n" + text) == std::string::npos) {
    used_ += "\n" + text;
    BuildChoiceLists();
  }
  page_.set_modified(true);
}

bool CAnrufvarGrid::on_validate_cell(int row, int col) {
  if (col < kFirstVariantCol) return true;
  if (row == 1) {
    // CommitToData copies the names only once this is set; it is not reset, as Apply compares the
    // names again anyway.
    names_edited_ = true;
    page_.set_modified(true);
    return true;
  }
  const std::string text = control_text();
  // An unchanged text is not checked again, so a stored destination does not block leaving its
  // cell. An empty text is allowed and becomes kind 0 on commit.
  if (text.empty() || text == value(row, col)) return true;
  const ParsedDestination d = ParseDestination(text, col);
  switch (d.kind) {
    // No kind of this column was found in the text, so the number is tried as an internal one: a
    // typed "21" is checked as INTERN and rewritten with that kind's text in front.
    case 0: {
      if (d.number.empty()) return Refuse(IDS_NEED_NUMBER);
      if (const auto fault = NumberFault(text, d)) return Refuse(*fault);
      if (!page_.data.IsValidDestination(VS_ANRUFVARZIELART_INTERN, d.number))
        return Refuse(Said(IDS_NEED_VALID, {d.number}));
      Accept(KindText(VS_ANRUFVARZIELART_INTERN) + " " + d.number, true);
      return true;
    }
    case VS_ANRUFVARZIELART_VTEL: {
      if (d.number.empty()) return Refuse(IDS_NEED_NUMBER);
      if (const auto fault = NumberFault(text, d)) return Refuse(*fault);
      AnrufvarData& data = page_.data;
      // The consoles are fetched on first need. The flag is set even when none were found, so an
      // empty list is not fetched again for each cell.
      if (!data.m_vtelLoaded) {
        data.LoadVtelNumbers();
        data.m_vtelLoaded = true;
      }
      const std::string four = d.number.substr(0, 4);
      if (std::find(data.m_standbyVtel.begin(), data.m_standbyVtel.end(), four) == data.m_standbyVtel.end())
        return Refuse(Said(IDS_NEED_VALID, {d.number}));
      Accept(KindText(d.kind) + " " + d.number, true);
      return true;
    }
    case VS_ANRUFVARZIELART_VTELGROUP:
      // Column 5 is variant 2, the one column that refuses a console group; can_change_auto_fill
      // guards the same column.
      if (col == 5) return Refuse(IDS_NOT_AT_NIGHT);
      Accept(KindText(d.kind), false);
      return true;
    case VS_ANRUFVARZIELART_EXTERN:
    case VS_ANRUFVARZIELART_INTERN:
      if (d.number.empty()) return Refuse(IDS_NEED_NUMBER);
      if (const auto fault = NumberFault(text, d)) return Refuse(*fault);
      if (!page_.data.IsValidDestination(d.kind, d.number)) return Refuse(Said(IDS_NEED_VALID, {d.number}));
      Accept(KindText(d.kind) + " " + d.number, true);
      return true;
    // Other kinds need neither a number nor a check, so the text stays as it is.
    default:
      page_.set_modified(true);
      return true;
  }
}

void CAnrufvarGrid::on_modify_cell(int, int) { page_.set_modified(true); }

// Choosing a kind that needs a number opens its picker at once. If the picker is cancelled, the
// bare kind stays in the control, and on_validate_cell refuses it for lack of a number.
void CAnrufvarGrid::on_list_closed(int, int) {
  const std::string entry = control_text();
  const vs_anrufvarzielart_t kind = FrvGetAnrufvarZielArtFromString(entry.c_str());
  std::optional<std::string> number;
  switch (kind) {
    case VS_ANRUFVARZIELART_VTEL: number = PickStandby(page_.handle(), page_.data); break;
    case VS_ANRUFVARZIELART_EXTERN:
    case VS_ANRUFVARZIELART_INTERN: number = PickNumber(page_.handle(), page_.data, kind); break;
    case VS_ANRUFVARZIELART_VTELGROUP:
      // This only informs the user; the choice stays in the cell.
      if (!page_.data.HasVtelGroup()) Note(page_.handle(), IDS_NO_GROUP);
      return;
    default: return;
  }
  if (number) Accept(KindText(kind) + " " + *number, true);
}

bool CAnrufvarGrid::can_change_auto_fill(const ui::Range& reached, const ui::Range& source) {
  // A fill from column 4 may not spread right into column 5 or beyond: source 4 to 4 reaching 4 to
  // 6 is refused. Filling downwards leaves the right edge as it was and passes.
  if (reached.left == kFirstVariantCol && reached.right >= 5 && reached.right != source.right) return false;
  // The same from the other side: source 7 to 7 reaching 5 to 7 is refused, while a fill that
  // starts in column 5 and runs right is allowed.
  if (reached.left < 6 && reached.right >= 6 && reached.left != source.left) return false;
  page_.set_modified(true);
  return true;
}

// Reads the stored cell values, not an open edit control, so on_kill_active has to transfer a
// pending edit first.
void CAnrufvarGrid::CommitToData() {
  AnrufvarData& data = page_.data;
  if (names_edited_ && data.m_read.count(0)) {
    DlgRow names = data.m_read.at(0);
    for (int col = kFirstVariantCol; col <= kLastCol; ++col) names.variantNames[static_cast<size_t>(col - 4)] = value(1, col);
    data.m_edited[0] = names;
  }
  for (int r = 1; r < data.m_rowCount && r + 1 <= row_count(); ++r) {
    // Starting from the row as read keeps the fields the grid does not edit, such as callKind and
    // bndlid.
    DlgRow row = data.m_read.at(r);
    for (int col = kFirstVariantCol; col <= kLastCol; ++col) {
      vs_anrufvarziel_t& d = row.destinations[VariantOf(col)];
      const ParsedDestination p = ParseDestination(value(r + 1, col), col);
      d.zielart = p.kind;
      // For kinds without a number the bytes stay as read. SameRow compares them too, so clearing
      // them could make an untouched row look changed.
      if (HasNumber(p.kind)) {
        // Clearing first removes the old tail: "21" copied over "0891" would otherwise leave
        // "2191". A number that fills the field has no terminating zero.
        std::memset(d.tlnrnr.tlnrnr, 0, sizeof d.tlnrnr.tlnrnr);
        std::memcpy(d.tlnrnr.tlnrnr, p.number.data(), std::min(p.number.size(), sizeof d.tlnrnr.tlnrnr));
      }
    }
    data.m_edited[r] = row;
  }
}

// ---- the pickers

namespace {

class CAnrufvarZiele1Dialog final : public ui::Dialog {
 public:
  explicit CAnrufvarZiele1Dialog(AnrufvarData& data) : Dialog(own(), IDD_STANDBY), data_(data) {}
  std::string number;

 protected:
  bool on_init_dialog() override {
    Dialog::on_init_dialog();
    if (!data_.m_vtelLoaded) {
      data_.LoadVtelNumbers();
      data_.m_vtelLoaded = true;
    }
    if (data_.m_standbyVtel.empty()) {
      Note(handle(), IDS_NO_STANDBY);
      end_dialog(ui::IDCANCEL);
      return true;
    }
    ui::Control* list = find(IDC_STANDBY_LIST);
    for (const std::string& n : data_.m_standbyVtel)
      list->add_string(n.substr(0, 4), static_cast<uintptr_t>(std::atoi(n.c_str())));
    // The last console of the list is preselected.
    set_cur_sel(IDC_STANDBY_LIST, list->find_string(data_.m_standbyVtel.back().substr(0, 4)));
    return true;
  }
  void on_ok() override {
    const std::vector<int> chosen = selected_items(IDC_STANDBY_LIST);
    number.clear();
    if (!chosen.empty()) {
      // Several items can be selected; the first is made the current one before its text is read.
      set_cur_sel(IDC_STANDBY_LIST, chosen[0]);
      number = text(IDC_STANDBY_LIST);
    }
    end_dialog(ui::IDOK);
  }

 private:
  AnrufvarData& data_;
};

class CAnrufvarziele2 final : public ui::Dialog {
 public:
  CAnrufvarziele2(AnrufvarData& data, vs_anrufvarzielart_t kind) : Dialog(own(), IDD_NUMBER), data_(data), kind_(kind) {}
  std::string number;

 protected:
  bool on_init_dialog() override {
    Dialog::on_init_dialog();
    unsigned int length = 4;
    try {
      // A failed call or a length of 0 falls back to four digits, even if the call had already
      // changed the variable.
      if (com::FAILED(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNRNR_LEN, &length)) || length == 0) length = 4;
    } catch (const com::ComError& e) {
      FrvReportError(ui::Handle{}, e);
      length = 4;
    }
    limit_text(IDC_NUMBER, length);
    set_focus(IDC_NUMBER);
    // False tells the dialog that the focus has been set here and should not be moved to the
    // default control.
    return false;
  }
  void on_ok() override {
    const std::string typed = text(IDC_NUMBER);
    if (typed.empty()) return Again(IDS_NEED_NUMBER);
    if (!data_.IsValidDestination(kind_, typed.substr(0, 4))) return Again(Said(IDS_NEED_VALID, {typed}));
    number = typed;
    end_dialog(ui::IDOK);
  }

 private:
  void Again(int message) { Again(load(message)); }
  // Leaves the dialog open after a refused entry and selects the whole text, so that typing
  // replaces it.
  void Again(const std::string& message) {
    Note(handle(), message);
    set_focus(IDC_NUMBER);
    set_sel(IDC_NUMBER, 0, -1);
  }
  AnrufvarData& data_;
  vs_anrufvarzielart_t kind_;
};

}  // namespace

std::optional<std::string> PickStandby(ui::Handle owner, AnrufvarData& data) {
  if (!data.m_vtelLoaded) {
    data.LoadVtelNumbers();
    data.m_vtelLoaded = true;
  }
  // Without standby consoles there is nothing to pick: the picker is not shown.
  if (data.m_standbyVtel.empty()) {
    Note(owner, IDS_NO_STANDBY);
    return std::nullopt;
  }
  CAnrufvarZiele1Dialog dialog(data);
  if (dialog.do_modal(owner) != ui::IDOK) return std::nullopt;
  return dialog.number;
}

std::optional<std::string> PickNumber(ui::Handle owner, AnrufvarData& data, vs_anrufvarzielart_t kind) {
  CAnrufvarziele2 dialog(data, kind);
  if (dialog.do_modal(owner) != ui::IDOK) return std::nullopt;
  return dialog.number;
}

// ---- the page, the sheet and the dialog class

CAnrufvarPage::CAnrufvarPage(std::string caption) : PropertyPage(own(), IDD_PAGE, std::move(caption)) {}

bool CAnrufvarPage::on_init_dialog() {
  {
    ui::WaitCursor wait;
    // Must precede grid.initialize, as the grid fills itself from this data.
    data.Load();
  }
  if (grid.attach(*this, IDC_GRID)) grid.initialize();
  return PropertyPage::on_init_dialog();
}

bool CAnrufvarPage::on_set_active() {
  grid.hide_cols(4, 13, false);
  return PropertyPage::on_set_active();
}

bool CAnrufvarPage::on_kill_active() {
  // A cell still being edited must be accepted before the page may be left.
  if (grid.editing() && !grid.transfer_current_cell()) return false;
  return PropertyPage::on_kill_active();
}

bool CAnrufvarPage::on_apply() {
  grid.CommitToData();
  if (!data.Apply()) return false;
  // Set once and kept, so a later failed apply does not hide that this page has already written.
  written = true;
  return PropertyPage::on_apply();
}

CAnrufvarSheet::CAnrufvarSheet() : PropertySheet(load(IDS_CAPTION)) {}

void CAnrufvarSheet::AddTenantPages() {
  // The tenant's id, number and active variant are set before the page joins the sheet, because
  // its on_init_dialog loads by them.
  auto add = [&](uint32_t n, const vs_id_t& id, uint32_t variant, std::string caption) {
    auto page = std::make_shared<CAnrufvarPage>(std::move(caption));
    page->data.m_firmId = id;
    page->data.m_variante = variant;
    page->data.m_tenantNo = n;
    pages.push_back(page);
    add_page(page);
  };
  try {
    if (Version() < 3) {
      frvtools::TelvoSession session(0);
      vs_faidlist_t* list = nullptr;
      check_call(session.telvo()->faidlist_get(&list));
      vs_id_t first{};
      // An empty or missing list leaves the zero id, and the single page is still made.
      if (list && list->vs_faidlist_t_val && list->vs_faidlist_t_len) first = list->vs_faidlist_t_val[0];
      if (list) com::CoTaskMemFree(list->vs_faidlist_t_val);
      com::CoTaskMemFree(list);
      add(1, first, kVariants, load(IDS_TENANT1));
      return;
    }
    frvtools::TelvoSession session(0, ITelvo3::iid);
    vs_firm_t* firm = nullptr;
    check_call(session.as<ITelvo3>()->firm_get(&firm));
    // Copied so that the service's memory can be freed at once. A null answer becomes a zero
    // record, whose cleared flags give one page.
    const vs_firm_t record = firm ? *firm : vs_firm_t{};
    com::CoTaskMemFree(firm);
    // Four tenant pages appear only when both flags are set; either one alone gives just the first
    // tenant.
    const uint32_t count = record.lm_firmentrennung && record.lm_anrufvertjefirma ? 4 : 1;
    for (uint32_t n = 1; n <= count; ++n) {
      const vs_firminfo_t& t = record.firms.firmarr[n - 1];
      add(n, t.firm_id, t.variante, frvtools::record_text(t.name));
    }
  } catch (const com::ComError& e) {
    FrvReportError(ui::Handle{}, e);
    // Keeps the sheet from being empty after a failure, since DoModal falls back to page 0.
    if (pages.empty()) add(1, vs_id_t{}, kVariants, load(IDS_TENANT1));
  }
}

com::HRESULT CAnrufvarDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvAnrufvarDialog>(this),
                         {&Ferovan::IFrvDialog::iid, static_cast<Ferovan::IFrvDialog*>(this)}},
                        riid, ppv);
}

com::HRESULT CAnrufvarDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

// Accepts any index; DoModal checks it once the number of pages is known.
com::HRESULT CAnrufvarDialog::SetStartPage(uint32_t index) {
  start_ = index;
  return com::S_OK;
}

com::HRESULT CAnrufvarDialog::DoModal(Ferovan::HWND owner) {
  ui::ModuleScope scope(module_resources());
  CAnrufvarSheet sheet;
  sheet.set_help_button(false);
  sheet.AddTenantPages();
  // An index past the pages made opens the first.
  sheet.set_start_page(start_ < sheet.pages.size() ? static_cast<int>(start_) : 0);
  // These shared pointers keep the pages alive after the sheet has closed, so their written flags
  // can still be read for the answer.
  std::vector<std::shared_ptr<CAnrufvarPage>> pages = sheet.pages;
  const int code = sheet.do_modal(owner);
  const bool written = std::any_of(pages.begin(), pages.end(), [](const auto& p) { return p->written; });
  return Ferovan::ModalAnswer(code, written);
}

}  // namespace frvcallvariantsdlg
