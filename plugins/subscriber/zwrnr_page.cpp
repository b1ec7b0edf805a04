// The second-number page (dialog 212) of the key assignment sheet: the second numbers of the
// edited keys' incoming numbers in a grid, a form to enter one, and Delete. It edits only the
// sheet's key entries; the keys page hands them to the subscriber data after OK.
#include <algorithm>
#include <cstring>

#include "frvsubscriber/candidates.h"
#include "frvsubscriber/key_sheet.h"
#include "frvsubscriber/module.h"
#include "frvtools/combo.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/texts.h"
#include "frvtools/tokens.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvsubscriber {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDD_ZWRNR = 212;
constexpr int IDC_ICON = 290, IDC_KEYS = 291, IDC_GRID = 296, IDC_NOTE = 301, IDC_NUMBER = 299, IDC_SECOND = 250,
              IDC_SPECIAL = 300, IDC_ENTER = 248, IDC_DELETE = 260;
constexpr int IDS_KEY = 231, IDS_KEYS = 232, IDS_NO_SECOND_NUMBERS = 233, IDS_TOO_LONG = 234, IDS_CAPTION = 235,
              IDS_NO_SPECIAL = 236, IDS_INVALID = 237, IDS_ASSIGNED = 238, IDS_YES = 221, IDS_NO = 222,
              IDS_CALL_NO = 102, IDS_SECOND = 218, IDS_SPECIAL = 219;

// The grid's length limit for a second number, shared by do_data_exchange and the grid's
// on_validate_cell. It stays 4 until on_init_dialog has attached the grid and read the system
// parameter.
unsigned g_max_length = 4;

std::string text_of(int id) { return ui::load_string({&module_resources()}, id); }

// strnlen stops at the end of the array, so a number that fills it completely and has no closing
// null byte does not run on into the next field.
std::string number_text(const vs_tlnrnr_t& n) { return std::string(n.tlnrnr, strnlen(n.tlnrnr, sizeof n.tlnrnr)); }

// The record starts zeroed and takes at most as many characters as the array holds: shorter text
// is padded with null bytes, longer text is cut without notice.
vs_tlnrnr_t number_of(const std::string& text) {
  vs_tlnrnr_t n{};
  std::memcpy(n.tlnrnr, text.data(), std::min(text.size(), sizeof n.tlnrnr));
  return n;
}

void warn(ui::Handle owner, const std::string& text) {
  ui::message_box(owner, text, text_of(IDS_CAPTION), ui::MB_OK | ui::MB_ICONWARNING);
}

// Replaces the first %1 only: "x %1 y" with the number 12 gives "x 12 y". A text without the
// placeholder comes back unchanged.
std::string with_number(int id, const std::string& number) {
  std::string text = text_of(id);
  if (auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, number);
  return text;
}

// A ComError is reported here and not passed on. The caller then gets 4, as it also does when the
// call succeeds but answers no block.
unsigned read_max_length() {
  unsigned value = 4;
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      unsigned* out = nullptr;
      frvtools::check_call(session.telvo()->sysparam_get(VS_SYSPARAM_MAX_TLNRNR_LEN, &out));
      // The value has to be copied out before the next line frees the block that holds it.
      if (out) value = *out;
      com::CoTaskMemFree(out);
    });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
  return value;
}

// Compares what NumberValue makes of the two numbers, not their bytes. Delete uses it to match
// grid rows with the stored records.
bool same_value(const vs_tlnrnr_t& a, const vs_tlnrnr_t& b) { return NumberValue(a) == NumberValue(b); }

}  // namespace

unsigned SecondNumberMaxLength() { return g_max_length; }

CZwRnrPage::CZwRnrPage(CTaPropSheet& sheet)
    : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_ZWRNR), sheet_(sheet), grid_(*this) {}

// Sets up the grid, the heading and the two lists, but puts no rows into the grid: on_set_active
// fills them each time a page for a numbered key type comes to the front.
bool CZwRnrPage::on_init_dialog() {
  PropertyPage::on_init_dialog();
  if (grid_.attach(*this, IDC_GRID)) {
    g_max_length = read_max_length();
    grid_.initialize();
  }
  const size_t n = sheet_.entries.size();
  set_icon(IDC_ICON, ui::ResourceRef{&module_resources()}, n > 1 ? IDI_SUBSCRIBERS : IDI_ONE_SUBSCRIBER);
  std::vector<std::string> numbers;
  for (const auto& [taid, entry] : sheet_.entries) {
    // The heading names at most three keys: the first three in the order of the entries map,
    // sorted among themselves afterwards. With five keys, two are left out.
    if (numbers.size() == 3) break;
    numbers.push_back(entry.data.incoming.substr(0, 4));
  }
  std::stable_sort(numbers.begin(), numbers.end(), LessHex4);
  std::string text = text_of(n < 2 ? IDS_KEY : IDS_KEYS) + " ";
  for (size_t i = 0; i < numbers.size(); ++i) text += (i ? ", " : "") + numbers[i];
  set_text(IDC_KEYS, text);
  if (Load()) Refresh();
  return true;
}

// Works only on the way out of the dialog; the other direction is covered by FillRows. A row with
// an empty second number passes both checks, because a key without second numbers still occupies
// one blank row.
void CZwRnrPage::do_data_exchange(ui::DataExchange& dx) {
  if (!dx.saving()) return;
  for (int row = 1; row <= grid_.row_count(); ++row) {
    const std::string& second = grid_.value(row, 2);
    if (second.size() > g_max_length) {
      warn(handle(), text_of(IDS_TOO_LONG));
      dx.fail();
    }
    if (!second.empty() && grid_.value(row, 3).empty()) {
      warn(handle(), text_of(IDS_NO_SPECIAL));
      dx.fail();
    }
  }
}

// Fetches the default record and the limits, then fills the two lists. Without incoming numbers,
// or after a failed service call, it returns false with loaded_ cleared, so that on_set_active
// tries again at the next activation.
bool CZwRnrPage::Load() {
  if (sheet_.numbers.empty()) {
    loaded_ = false;
    return false;
  }
  try {
    frvtools::as_com_error([&] {
      {
        // The enclosing block ends this session before read_max_length below opens its own.
        frvtools::TelvoSession session;
        vs_tlnrnr_t first = number_of(sheet_.numbers.front());
        vs_zwrnrinfo_t* out = nullptr;
        frvtools::check_call(session.telvo()->zwrnrinfo_default(first, &out));
        if (out) default_ = *out;
        com::CoTaskMemFree(out);
        unsigned limit = 8;
        // Caught separately from the outer handler: without this limit the page still works with
        // 8, whereas a failure of the default record abandons the whole load. The handler sets 8
        // again in case the failed call had already written to the variable.
        try {
          frvtools::as_com_error([&] { com::check(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_ZWRNRANZPROTLN_VAL, &limit)); });
        } catch (const com::ComError& e) {
          FrvReportError(0, e);
          limit = 8;
        }
        limit_ = limit;
      }
      limit_text(IDC_SECOND, read_max_length());
    });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    loaded_ = false;
    return false;
  }
  ui::Control& numbers = ctl(IDC_NUMBER);
  // Both lists are emptied first, since Load can run more than once for the same dialog and would
  // otherwise add every item again.
  numbers.reset_content();
  for (const std::string& n : sheet_.numbers) numbers.add_string(n);
  ui::Control& special = ctl(IDC_SPECIAL);
  special.reset_content();
  special.add_string(text_of(IDS_YES));
  special.add_string(text_of(IDS_NO));
  AdjustComboDropHeight(numbers, *this);
  AdjustComboDropHeight(special, *this);
  loaded_ = true;
  return true;
}

// Brings buttons and input fields in line with the selection and the entries. Call it after any
// change to the entries: count_, which on_command uses for the Enter button, is renewed only here,
// and it is taken from the first entry alone.
void CZwRnrPage::Refresh() {
  const std::vector<int> rows = grid_.selected_rows();
  enable(IDC_DELETE, !rows.empty());
  count_ = sheet_.entries.empty() ? 0 : sheet_.entries.begin()->second.count;
  enable(IDC_ENTER, !text(IDC_SECOND).empty() && count_ < limit_);
  // The lists are preset only while the second number is empty. Once something has been typed,
  // selecting another row no longer changes the number or mark chosen for it. With a selection the
  // number comes from its first row, otherwise from the first of the sheet's numbers.
  if (text(IDC_SECOND).empty()) {
    std::string number = sheet_.numbers.empty() ? std::string() : sheet_.numbers.front();
    if (!rows.empty()) number = grid_.value(rows.front(), 1);
    const int at = ctl(IDC_NUMBER).find_string_exact(number);
    if (at >= 0) set_cur_sel(IDC_NUMBER, at);
    set_cur_sel(IDC_SPECIAL, ctl(IDC_SPECIAL).find_string_exact(text_of(default_.rufart == 1 ? IDS_YES : IDS_NO)));
  }
}

bool CZwRnrPage::on_set_active() {
  const vs_tatyp_t t = sheet_.current_type;
  const bool numbered = t == VS_TATYP_I || t == VS_TATYP_IX || t == VS_TATYP_EX;
  if (numbered) {
    show(IDC_NOTE, false);
    for (int id : {IDC_SECOND, IDC_NUMBER, IDC_SPECIAL}) show(id, true);
    // The sheet's numbers may have been empty at the last attempt, so loading is repeated until it
    // has succeeded with at least one number.
    if (!loaded_ || sheet_.numbers.empty()) Load();
    Refresh();
    grid_.FillRows();
  } else {
    show(IDC_NOTE, true);
    set_text(IDC_NOTE, text_of(IDS_NO_SECOND_NUMBERS));
    for (int id : {IDC_SECOND, IDC_NUMBER, IDC_SPECIAL}) show(id, false);
  }
  return PropertyPage::on_set_active();
}

// Copies the grid back into the entries. CollectRows(false) also returns an empty list for a known
// number whose rows are all blank, which clears that key's second numbers. A key that is no longer
// among the entries is skipped.
void CZwRnrPage::StoreRows() {
  for (auto& [taid, numbers] : grid_.CollectRows(false)) {
    auto it = sheet_.entries.find(taid);
    if (it == sheet_.entries.end()) continue;
    it->second.numbers = numbers;
    it->second.count = static_cast<uint32_t>(numbers.size());
  }
}

bool CZwRnrPage::on_apply() {
  StoreRows();
  return PropertyPage::on_apply();
}

// The order matters: the cell being edited must reach the grid before on_apply collects the rows,
// or its text would be missing from the entries. If the base class or the cell transfer refuses,
// nothing is stored.
bool CZwRnrPage::on_kill_active() {
  if (!PropertyPage::on_kill_active()) return false;
  if (!grid_.transfer_current_cell()) return false;
  grid_.reset_current_cell(true);
  on_apply();
  grid_.clear_selection();
  return true;
}

bool CZwRnrPage::on_command(int id, unsigned code) {
  if (id == IDC_SECOND && code == ui::EN_CHANGE) {
    enable(IDC_ENTER, !text(IDC_SECOND).empty() && count_ < limit_);
    return true;
  }
  if (code != ui::BN_CLICKED) return false;
  if (id == IDC_ENTER) {
    Enter();
    return true;
  }
  if (id == IDC_DELETE) {
    Delete();
    return true;
  }
  return false;
}

// Adds the typed second number to the key behind the chosen incoming number. It returns silently
// when a list has no choice or the field is empty.
void CZwRnrPage::Enter() {
  const int n = cur_sel(IDC_NUMBER);
  if (n < 0) return;
  const std::string number = ctl(IDC_NUMBER).items[static_cast<size_t>(n)].text;
  const std::string second = text(IDC_SECOND);
  const int special = cur_sel(IDC_SPECIAL);
  if (second.empty() || special < 0) return;
  // FillRows below rebuilds the grid from the entries, so marks that exist only in the grid would
  // be lost without this step.
  StoreRows();  // the special-call marks changed in the grid
  const vs_id_t taid = sheet_.number_map[number];
  vs_zwrnrinfo_t record{};
  record.ernr = number_of(number);
  record.zwrnr = number_of(second);
  const bool yes = ctl(IDC_SPECIAL).items[static_cast<size_t>(special)].text == text_of(IDS_YES);
  record.rufart = static_cast<vs_rnprufart_t>(yes ? 1 : 0);
  if (!sheet_.AddSecondNumber(taid, record)) {
    // The key has this second number already: nothing changes.
    warn(handle(), with_number(IDS_ASSIGNED, second.substr(0, 4)));
    return;
  }
  set_modified();
  grid_.FillRows();
  // Must come before Refresh, which presets the two lists only when this field is empty.
  set_text(IDC_SECOND, "");
  Refresh();
}

// Removes the selected rows from the entries. The selection is collected into a separate map
// first, so entries can be erased inside the loop without disturbing the iteration.
void CZwRnrPage::Delete() {
  const auto selected = grid_.CollectRows(true);
  for (const auto& [taid, rows] : selected) {
    auto it = sheet_.entries.find(taid);
    if (it == sheet_.entries.end()) continue;
    std::vector<vs_zwrnrinfo_t> kept;
    for (const vs_zwrnrinfo_t& z : it->second.numbers) {
      const bool match = std::any_of(rows.begin(), rows.end(), [&](const vs_zwrnrinfo_t& r) {
        // All three parts must agree, so a record with the same second number but another
        // special-call mark is kept.
        return same_value(r.ernr, z.ernr) && same_value(r.zwrnr, z.zwrnr) && r.rufart == z.rufart;
      });
      if (!match) kept.push_back(z);
    }
    // A key left without second numbers is dropped from the sheet as long as another key remains;
    // the last one stays with an empty list. With two keys, emptying both erases the first and
    // keeps the second.
    if (!kept.empty() || sheet_.entries.size() < 2) {
      it->second.numbers = kept;
      it->second.count = static_cast<uint32_t>(kept.size());
    } else {
      sheet_.entries.erase(it);
    }
  }
  set_modified();
  grid_.clear_selection();
  grid_.FillRows();
  Refresh();
}

// ---- grid

void CZwRnrGrid::on_initial_update() {
  allow_resizing(false, false);
  set_row_selection(true, true);
  set_col_count(3);
  set_row_count(0);
  hide_cols(0, 0);
  const int headers[] = {0, IDS_CALL_NO, IDS_SECOND, IDS_SPECIAL};
  for (int col = 1; col <= 3; ++col)
    style_cell(0, col, [&](ui::CellStyle& s) {
      s.control = ui::CellKind::Static;
      s.read_only = true;
      s.bold = false;
      s.value = text_of(headers[col]);
    });
  const int widths[] = {0, 60, 89, 100};
  for (int col = 1; col <= 3; ++col) set_col_width(col, widths[col]);
  fit_col_widths(1, 3);
  // The listed widths are minimums: if fitting makes column 2 70 wide it goes back to 89, while
  // 120 would stay.
  for (int col = 1; col <= 3; ++col) set_col_width(col, std::max(col_width(col), widths[col]));
}

// Rebuilds all rows from the entries, discarding what stood in the grid. It also fills the sheet's
// number_map, which CollectRows and Enter need to get from a number back to its key.
void CZwRnrGrid::FillRows() {
  CTaPropSheet& sheet = page_.Sheet();
  set_read_only_lock(false);
  if (row_count() > 0) remove_rows(1, row_count());
  int rows = 0;
  // A key without second numbers still gets one blank row: keys with 0, 2 and 1 numbers make 1 + 2
  // + 1 = 4 rows.
  for (const auto& [taid, entry] : sheet.entries) rows += std::max<int>(1, static_cast<int>(entry.numbers.size()));
  insert_rows(1, rows);
  const std::vector<std::string> choices{text_of(IDS_YES), text_of(IDS_NO)};
  int row = 1;
  for (auto& [taid, entry] : sheet.entries) {
    const std::string number = entry.data.incoming.substr(0, 4);
    sheet.number_map[number] = taid;
    const auto put_row = [&](const std::string& ernr, const std::string& zwrnr, const std::string& special) {
      set_value(row, 1, ernr);
      set_value(row, 2, zwrnr);
      style_cell(row, 3, [&](ui::CellStyle& s) {
        s.control = ui::CellKind::DropList;
        s.choices = choices;
        s.value = special;
      });
      for (int col : {1, 2})
        style_cell(row, col, [col](ui::CellStyle& s) {
          s.text_colour = ui::sys_colour(ui::COLOR_GRAYTEXT);
          s.read_only = col == 1;
        });
      ++row;
    };
    if (entry.numbers.empty()) {
      put_row(number, "", "");
    } else {
      for (vs_zwrnrinfo_t& z : entry.numbers) {
        // The stored record takes over the key's current incoming number, in case that was changed
        // since the record was made.
        z.ernr = number_of(number);
        put_row(number, number_text(z.zwrnr), text_of(z.rufart == 1 ? IDS_YES : IDS_NO));
      }
    }
  }
  set_read_only_lock(true);
  // Sorting comes last because rows are written in the order of the entries map, not by number.
  ui::SortRequest request{1, row_count(), {{1, true, ui::number_less}}};
  sort_rows(request);
}

// Turns grid rows back into records grouped by key. With selected_only, only keys with a selected
// row appear, and blank rows count, so that Delete can drop a key without second numbers.
// Otherwise blank rows are left out and each mapped number gets a list, possibly empty.
std::map<vs_id_t, std::vector<vs_zwrnrinfo_t>, IdLess> CZwRnrGrid::CollectRows(bool selected_only) const {
  std::vector<int> rows;
  if (selected_only) {
    rows = selected_rows();
  } else {
    for (int row = 1; row <= row_count(); ++row) rows.push_back(row);
  }
  std::vector<vs_zwrnrinfo_t> built;
  for (int row : rows) {
    vs_zwrnrinfo_t z{};
    z.ernr = number_of(value(row, 1));
    z.zwrnr = number_of(value(row, 2));
    z.rufart = static_cast<vs_rnprufart_t>(value(row, 3) == text_of(IDS_YES) ? 1 : 0);
    built.push_back(z);
  }
  std::map<vs_id_t, std::vector<vs_zwrnrinfo_t>, IdLess> out;
  CTaPropSheet& sheet = page_.Sheet();
  for (const std::string& number : sheet.numbers) {
    std::vector<vs_zwrnrinfo_t> mine;
    for (const vs_zwrnrinfo_t& z : built)
      if (number_text(z.ernr) == number && (selected_only || !number_text(z.zwrnr).empty())) mine.push_back(z);
    auto key = sheet.number_map.find(number);
    if (key == sheet.number_map.end()) continue;
    if (!mine.empty() || !selected_only) out[key->second] = mine;
  }
  return out;
}

// Returning false refuses the typed second number; the other columns are accepted and only mark
// the page as modified.
bool CZwRnrGrid::on_validate_cell(int row, int col) {
  (void)row;
  if (col != 2) {
    page_.set_modified();
    return true;
  }
  const std::string text = control_text();
  if (text.size() > g_max_length) {
    warn(page_.handle(), text_of(IDS_TOO_LONG));
    return false;
  }
  vs_rnrtyp_get_arg_t arg{};
  arg.tlnrnr = number_of(text);
  // Only the two top bits are asked for, and 0x40000000 is tested first. An answer of 0x80000000
  // is accepted, 0 gives the IDS_ASSIGNED text, and 0xC0000000 gives the IDS_INVALID text.
  arg.rnrtypmask = 0xC0000000u;
  const unsigned types = FrvRnrTypGet(arg);
  if (types & 0x40000000u) {
    warn(page_.handle(), with_number(IDS_INVALID, text));
    return false;
  }
  if (!(types & 0x80000000u)) {
    warn(page_.handle(), with_number(IDS_ASSIGNED, text));
    return false;
  }
  page_.set_modified();
  return true;
}

// Whether Delete is available and which number is preset both depend on the selected rows.
void CZwRnrGrid::on_changed_selection() { page_.Refresh(); }

void CZwRnrGrid::on_clicked_button(int, int col) {
  if (col == 3) page_.set_modified();
}

}  // namespace frvsubscriber
