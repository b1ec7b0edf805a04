/*
 * Shows the device settings of the sheet's terminals in a grid, one terminal per row from row 2
 * on, and carries edits back into the data object that the sheet's pages share. Activating the
 * page loads the settings, shows the columns the interface version supports and fills the rows;
 * applying or leaving it compares the cells with the records and stores what differs. The column
 * number ties everything together: the tables and switches at the top turn it into header, width,
 * editor, flag bit, choices and record field, so a new or moved column has to be changed in each
 * of them.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frvsubscriber/candidates.h"
#include "frvsubscriber/dlg_data.h"
#include "frvsubscriber/grid_cells.h"
#include "frvsubscriber/hw_pages.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/sheet.h"
#include "frvtools/enumtexts.h"
#include "ui/resources.h"

namespace frvsubscriber {

namespace ui = platform::ui;

namespace {

// Column 0 is a hidden row key, column 1 shows the terminal's number, and 2 to 27 hold the
// settings.
constexpr int kLastColumn = 27;
constexpr uint32_t kBarColour = ui::rgb(58, 110, 165);

std::string text_of(int id) { return ui::load_string({&module_resources()}, id); }

// Header of a column: its group text over several columns in row 0 and its own text in row 1,
// or one text over both rows.
struct Header {
  int first, last, group;
};
// Entry {2, 9, 148} puts text 148 over columns 2 to 9 in row 0; kSubHeaders then splits the same
// span into four pairs in row 1. Groups and singles together cover columns 1 to 27 exactly once.
constexpr Header kGroups[] = {{2, 9, 148}, {10, 11, 167}, {12, 13, 308}, {20, 21, 318}, {23, 27, 327}};
// Row-1 texts (for grouped columns, with the columns they cover) and single headers.
struct SubHeader {
  int first, last, text;
};
constexpr SubHeader kSubHeaders[] = {{2, 3, 149},   {4, 5, 150},   {6, 7, 151},   {8, 9, 166},   {10, 10, 152},
                                     {11, 11, 153}, {12, 12, 309}, {13, 13, 310}, {20, 20, 319}, {21, 21, 320},
                                     {23, 23, 322}, {24, 24, 323}, {25, 25, 324}, {26, 26, 325}, {27, 27, 326}};
constexpr SubHeader kSingles[] = {{1, 1, 102},   {14, 14, 168}, {15, 15, 169}, {16, 16, 170}, {17, 17, 154},
                                  {18, 18, 155}, {19, 19, 317}, {22, 22, 321}};

// Minimum widths indexed by column, with an unused 0 for the hidden key column. on_initial_update
// fits the columns to their contents and then widens those that came out narrower.
constexpr int kWidths[kLastColumn + 1] = {0,  40, 35, 40, 35, 40, 35, 40, 35, 40, 35, 35, 50, 50,
                                          35, 80, 85, 80, 50, 50, 70, 70, 70, 50, 50, 50, 70, 110};

// The columns each flag bit of a settings record opens, and the interface version from which
// the bit counts.
struct FlagColumns {
  uint32_t bit;
  int first, last;
  // Below this version the bit is skipped and its columns are neither opened nor greyed.
  uint32_t from;
};
// Bits don't follow column order: 0x800 belongs to column 13 and 0x1000 to column 12. The
// thresholds 6 and 8 have to agree with ShowColumns, which hides the same columns below those
// versions.
constexpr FlagColumns kFlagColumns[] = {
    {0x1, 2, 3, 0},      {0x2, 4, 5, 0},      {0x4, 6, 7, 0},      {0x8, 8, 9, 0},       {0x10, 10, 10, 0},
    {0x20, 11, 11, 0},   {0x40, 14, 14, 0},   {0x80, 15, 15, 0},   {0x100, 16, 16, 0},   {0x200, 17, 17, 0},
    {0x400, 18, 18, 0},  {0x800, 13, 13, 6},  {0x1000, 12, 12, 6}, {0x2000, 19, 19, 8},  {0x4000, 20, 20, 8},
    {0x8000, 21, 21, 8}, {0x10000, 22, 22, 8}, {0x20000, 23, 27, 8},
};

bool is_volume(int col) { return col == 2 || col == 4 || col == 6 || col == 8; }
// Each bar sits directly right of its volume column; UpdateBar depends on that when it writes to
// col + 1.
bool is_bar(int col) { return col == 3 || col == 5 || col == 7 || col == 9; }
bool is_number(int col) { return is_volume(col) || col == 10 || col == 11 || col == 14; }
// What none of these predicates claims (columns 12, 13, 15 to 17 and 23 to 27) becomes a drop
// list.
bool is_check(int col) { return col >= 18 && col <= 22; }

// Strips spaces only, no tabs; text made of nothing but spaces becomes empty.
std::string trim(const std::string& text) {
  const auto b = text.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

// Raw values in the order the list shows them, which isn't numeric: column 17 at version 4 gives
// 1, 2, 3, 4, 7, 5, 10. Columns 12 and 13 get an empty list here because their choices differ per
// terminal and come from GetTuneList.
std::vector<uint32_t> choice_values(int col, uint32_t version) {
  switch (col) {
    case 15: return {0, 1, 2};
    case 16: return {0, 1, 2, 3, 4, 5, 6};
    case 17: {
      std::vector<uint32_t> v{1, 2, 3, 4};
      if (version >= 3) v.push_back(7);
      if (version >= 4) v.insert(v.end(), {5, 10});
      if (version >= 12) v.push_back(11);
      return v;
    }
    case 23: return {8, 9, 1, 2, 3, 4};
    case 24: return {1, 2};
    case 25: return {1, 3};
    case 26: return {1, 4, 3};
    case 27: return {1, 2, 3};
    default: return {};
  }
}

// The text also serves to identify the value when cells are read back, so the values of one column
// need distinct texts. Columns without an enumeration give the plain decimal number.
std::string choice_text(int col, uint32_t v) {
  char text[201] = {};
  switch (col) {
    case 15: return FrvGetStringFromAnzdisp(text, sizeof text, static_cast<vs_anzdisp_t>(v));
    case 16: return FrvGetStringFromZusger(text, sizeof text, static_cast<vs_zusger_t>(v));
    case 17: return FrvGetStringFromLanguage(text, sizeof text, static_cast<vs_language_t>(v));
    case 23: return FrvGetStringFromBaudrate(text, sizeof text, static_cast<vs_baudrate_t>(v));
    case 24: return FrvGetStringFromDatabits(text, sizeof text, static_cast<vs_databits_t>(v));
    case 25: return FrvGetStringFromStopBit(text, sizeof text, static_cast<vs_stopbits_t>(v));
    case 26: return FrvGetStringFromParity(text, sizeof text, static_cast<vs_parity_t>(v));
    case 27: return FrvGetStringFromV24Mode(text, sizeof text, static_cast<vs_v24mode_t>(v));
    case 12:
    case 13: return FrvGetStringFromTrmel(text, sizeof text, static_cast<vs_trmel_t>(v));
    default: return std::to_string(v);
  }
}

// The field of a settings record that a data column edits (bar columns: their volume).
void* field(vs_egeinst5_t& s, int col) {
  switch (col) {
    case 2: case 3: return &s.lshandapp;
    case 4: case 5: return &s.lslautspr;
    case 6: case 7: return &s.lstonruf;
    case 8: case 9: return &s.lsheadset;
    case 10: return &s.trklang;
    case 11: return &s.trmelod;
    case 12: return &s.trmint;
    case 13: return &s.trmext;
    case 14: return &s.kontrdisp;
    case 15: return &s.anzdisp;
    case 16: return &s.zusger;
    case 17: return &s.dispsprache;
    case 18: return &s.progsp;
    case 19: return &s.blockwahl;
    case 20: return &s.teamanruf;
    case 21: return &s.anrufvar;
    case 22: return &s.mfvauto;
    case 23: return &s.v24einst.baudrate;
    case 24: return &s.v24einst.databits;
    case 25: return &s.v24einst.stopbits;
    case 26: return &s.v24einst.parity;
    case 27: return &s.v24einst.v24mode;
    default: return nullptr;
  }
}

// get_field and set_field copy four bytes whatever the member's type is; with a smaller member
// they would read or overwrite its neighbour.
static_assert(sizeof(vs_anzdisp_t) == 4 && sizeof(vs_trmel_t) == 4 && sizeof(vs_bool_t) == 4 &&
              sizeof(vs_baudrate_t) == 4 && sizeof(vs_v24mode_t) == 4);

// The members have different types, so the value is copied bytewise instead of being read through
// a uint32_t pointer. field() returns null outside columns 2 to 27 and that isn't checked here:
// callers must keep col in that range.
uint32_t get_field(vs_egeinst5_t& s, int col) {
  uint32_t v = 0;
  std::memcpy(&v, field(s, col), sizeof v);
  return v;
}

void set_field(vs_egeinst5_t& s, int col, uint32_t v) { std::memcpy(field(s, col), &v, sizeof v); }

}  // namespace

std::vector<std::string> SettingsChoices(int col, uint32_t version) {
  std::vector<std::string> texts;
  for (uint32_t v : choice_values(col, version)) texts.push_back(choice_text(col, v));
  return texts;
}

// Inverse of SettingsChoices: rebuilds the text of each allowed value and returns the first exact
// match. A value the version doesn't offer is not found, nor is anything in a column without a
// fixed list.
std::optional<uint32_t> SettingsChoiceValue(int col, uint32_t version, const std::string& text) {
  for (uint32_t v : choice_values(col, version))
    if (choice_text(col, v) == text) return v;
  return std::nullopt;
}

// ---- page

CEinstellungenPage::CEinstellungenPage(CTlnSheet& sheet)
    : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_EINSTELLUNGEN), sheet_(sheet), grid_(*this) {}

bool CEinstellungenPage::on_init_dialog() {
  PropertyPage::on_init_dialog();
  // Without an attached control the grid is left uninitialised, yet the dialog still opens.
  if (grid_.attach(*this, IDC_EINSTELLUNGEN_GRID)) grid_.initialize();
  return true;
}

// The settings must be loaded before FillRows reads them. The columns are shown again here because
// both on_initial_update and on_kill_active leave them hidden.
bool CEinstellungenPage::on_set_active() {
  sheet_.Data().LoadEgEinst();
  grid_.ShowColumns(true);
  grid_.FillRows();
  return PropertyPage::on_set_active();
}

// Moves the cells into the shared data object only; CTlnSheet::on_applied calls Apply on that
// object.
bool CEinstellungenPage::on_apply() {
  grid_.StoreRows();
  return PropertyPage::on_apply();
}

bool CEinstellungenPage::on_kill_active() {
  // An edit still open in the current cell has to reach the grid first, or StoreRows would read
  // the cell's old value. If the transfer is refused, nothing is stored.
  if (!grid_.transfer_current_cell()) return false;
  on_apply();
  grid_.ShowColumns(false);
  return PropertyPage::on_kill_active();
}

// ---- grid

const vs_id_t* CEinstellungenGrid::TerminalOfRow(int row) const {
  // Goes by the key in hidden column 0, not by the row index. An empty or non-numeric key becomes
  // 0 through atoi, and since keys start at 2 the result is null; callers skip such rows. The
  // pointer refers into rows_ and ends with the next clear().
  auto it = rows_.find(std::atoi(value(row, 0).c_str()));
  return it == rows_.end() ? nullptr : &it->second;
}

// Switches all columns first, then hides again what the version lacks: version 7 shows 12 and 13
// but not 19 to 27, version 5 neither.
void CEinstellungenGrid::ShowColumns(bool on) {
  hide_cols(1, kLastColumn, !on);
  if (!on) return;
  const uint32_t version = page_.Sheet().InterfaceVersion();
  if (version < 6) hide_cols(12, 13);
  if (version < 8) hide_cols(19, 27);
}

void CEinstellungenGrid::on_initial_update() {
  const uint32_t version = page_.Sheet().InterfaceVersion();
  const std::list<vs_id_t>& ids = page_.Sheet().Data().EgIds();
  // Rows 0 and 1 are headers, so three terminals occupy rows 2 to 4. Without terminals bottom is
  // 1, and the blocks guarded by bottom >= 2 are skipped.
  const int bottom = static_cast<int>(ids.size()) + 1;
  enable_auto_fill(1);
  allow_resizing(false, true);
  set_col_count(kLastColumn);
  set_row_count(bottom);
  set_frozen_rows(1, 1);
  set_frozen_cols(1);
  hide_cols(0, 0);

  const auto header = [](ui::CellStyle& s) {
    s.control = ui::CellKind::Static;
    s.read_only = true;
    s.bold = false;
    s.align = ui::HAlign::Center;
    s.valign = ui::VAlign::Center;
  };
  for (const Header& h : kGroups) {
    cover({0, h.first, 0, h.last});
    style_cell(0, h.first, [&](ui::CellStyle& s) {
      header(s);
      s.value = text_of(h.group);
    });
  }
  for (const SubHeader& h : kSubHeaders) {
    // Merges a volume column and its bar under one title, as in {2, 3, 149}; single columns need
    // no merging.
    if (h.last > h.first) cover({1, h.first, 1, h.last});
    style_cell(1, h.first, [&](ui::CellStyle& s) {
      header(s);
      s.value = text_of(h.text);
    });
  }
  for (const SubHeader& h : kSingles) {
    cover({0, h.first, 1, h.first});
    style_cell(0, h.first, [&](ui::CellStyle& s) {
      header(s);
      s.value = text_of(h.text);
    });
  }

  rows_.clear();
  int row = 2;
  for (const vs_id_t& egid : ids) {
    // The map key and the text in column 0 must be the same number, since TerminalOfRow parses
    // that text to find the terminal.
    rows_[row] = egid;
    set_value(row, 0, std::to_string(row));
    ++row;
  }
  if (bottom >= 2) {
    style_range({2, 1, bottom, 1}, [](ui::CellStyle& s) {
      s.control = ui::CellKind::Static;
      s.read_only = true;
      s.text_colour = ui::sys_colour(ui::COLOR_GRAYTEXT);
      s.align = ui::HAlign::Center;
      s.valign = ui::VAlign::Center;
    });
    for (int col = 2; col <= kLastColumn; ++col)
      style_range({2, col, bottom, col}, [&](ui::CellStyle& s) {
        s.valign = ui::VAlign::Center;
        if (is_number(col)) {
          s.control = ui::CellKind::Spin;
          s.align = ui::HAlign::Right;
          s.lo = 0;
          // The volume limit of 5 has to match the range of the bars below, so that a full volume
          // fills its bar.
          s.hi = is_volume(col) ? 5 : 9;
        } else if (is_bar(col)) {
          s.control = ui::CellKind::Progress;
          s.lo = 0;
          s.hi = 5;
          s.value.assign(1, '0');
          s.text_colour = kBarColour;
          s.back_colour = ui::rgb(255, 255, 255);
        } else if (is_check(col)) {
          s.control = ui::CellKind::Check;
          s.align = ui::HAlign::Center;
        } else {
          s.control = ui::CellKind::DropList;
          // Still empty for columns 12 and 13; the loop over rows_ fills those cell by cell.
          s.choices = SettingsChoices(col, version);
        }
      });
    // The available tunes depend on the terminal, so each cell gets its own list. Below version 6
    // both columns are hidden and need none.
    if (version >= 6)
      for (const auto& entry : rows_) {
        const auto& r = entry.first;
        const auto& egid = entry.second;
        style_cell(r, 12, [&](ui::CellStyle& s) { s.choices = page_.Sheet().Candidates().GetTuneList(egid, kTuneInternal); });
        style_cell(r, 13, [&](ui::CellStyle& s) { s.choices = page_.Sheet().Candidates().GetTuneList(egid, kTuneExternal); });
      }
  }
  for (int col = 1; col <= kLastColumn; ++col) set_col_width(col, kWidths[col]);
  fit_col_widths(1, kLastColumn);
  // Fitting can shrink a column below its table width: fitted to 28, column 3 goes back to 35,
  // while one fitted to 60 stays at 60.
  for (int col = 1; col <= kLastColumn; ++col) set_col_width(col, std::max(col_width(col), kWidths[col]));
  allow_resizing(false, true);
  if (bottom >= 2) set_current_cell(2, 2);
  // The columns stay hidden until on_set_active shows those that suit the version.
  hide_cols(1, kLastColumn);
}

// From version 4 on the record's flag bits decide; up to version 3 they are ignored and the
// hardware type decides for the row. Flags 0x5 at version 6, for example, open columns 2, 3, 6 and
// 7, grey the others up to 18 and leave 19 to 27 alone.
void CEinstellungenGrid::SetCellAccess(int row, const vs_id_t& egid, uint32_t flags) {
  const uint32_t version = page_.Sheet().InterfaceVersion();
  const auto open = [&](int first, int last) {
    for (int col = first; col <= last; ++col) {
      NormalGridCellText(*this, row, col);
      // Bars have colours of their own, which are set after the general helper so that they
      // prevail.
      if (is_bar(col))
        style_cell(row, col, [](ui::CellStyle& s) {
          s.text_colour = kBarColour;
          s.back_colour = ui::rgb(255, 255, 255);
        });
    }
  };
  if (version <= 3) {
    TerminalRow t;
    page_.Sheet().Data().GetTerminalRow(egid, t);
    // The terminal row carries the hardware type as text, so it is turned back into its number for
    // the range check.
    const uint32_t hardware = static_cast<uint32_t>(FrvGetEgtyphwFromString(t.hardware.c_str()));
    if (hardware >= 4 && hardware <= 6) {
      open(2, 9);
      NormalGridRowText(*this, row, row);
    } else {
      GrayGridRangeText(*this, row, 2, row, kLastColumn);
    }
    return;
  }
  for (const FlagColumns& f : kFlagColumns) {
    if (version < f.from) continue;
    if (flags & f.bit)
      open(f.first, f.last);
    else
      GrayGridRangeText(*this, row, f.first, row, f.last);
  }
}

void CEinstellungenGrid::FillRows() {
  CTlnDlgData& data = page_.Sheet().Data();
  // Column 1 is read-only, so the lock is lifted while the rows are written and set again at the
  // end.
  set_read_only_lock(false);
  for (int row = 2; row <= row_count(); ++row) {
    const vs_id_t* egid = TerminalOfRow(row);
    if (!egid) continue;
    SettingsRow r;
    data.GetSettingsRow(*egid, r);
    set_value(row, 1, r.number);
    for (int col = 2; col <= kLastColumn; ++col) {
      // A bar column maps to the field of its volume, so columns 2 and 3 both show lshandapp.
      const uint32_t v = get_field(r.settings, col);
      if (is_number(col) || is_bar(col))
        set_value(row, col, std::to_string(v));
      else if (is_check(col))
        set_value(row, col, v ? "1" : "0");
      else
        set_value(row, col, choice_text(col, v));
    }
    SetCellAccess(row, *egid, r.settings.flags);
  }
  set_read_only_lock(true);
}

// Starts from each terminal's current record and changes only fields whose cell differs, so the
// flags and unedited settings survive. Hidden columns are compared too; they still hold the text
// FillRows gave them and therefore change nothing.
void CEinstellungenGrid::StoreRows() {
  CTlnDlgData& data = page_.Sheet().Data();
  const uint32_t version = page_.Sheet().InterfaceVersion();
  for (int row = 2; row <= row_count(); ++row) {
    const vs_id_t* egid = TerminalOfRow(row);
    if (!egid) continue;
    SettingsRow r;
    data.GetSettingsRow(*egid, r);
    for (int col = 2; col <= kLastColumn; ++col) {
      // A bar only mirrors the field that its volume column has already stored.
      if (is_bar(col)) continue;
      const uint32_t v = get_field(r.settings, col);
      const std::string text = trim(value(row, col));
      if (is_number(col) || is_check(col)) {
        // An emptied cell differs from any number and is stored as 0, because atoi yields 0 for
        // it.
        if (text != std::to_string(v)) set_field(r.settings, col, static_cast<uint32_t>(std::atoi(text.c_str())));
        continue;
      }
      // A cell still showing the stored value's text keeps that value; a text that is none
      // of the choices changes nothing.
      if (text == choice_text(col, v)) continue;
      // Tunes are checked against the cell's own list, since the choices vary by terminal;
      // SettingsChoiceValue knows no values for these columns and would drop the edit.
      if (col == 12 || col == 13) {
        const ui::CellStyle& s = cell(row, col);
        if (std::find(s.choices.begin(), s.choices.end(), text) != s.choices.end())
          set_field(r.settings, col, static_cast<uint32_t>(FrvGetTrmelFromString(text.c_str())));
        continue;
      }
      if (const auto chosen = SettingsChoiceValue(col, version, text)) set_field(r.settings, col, *chosen);
    }
    data.SetSettingsRow(*egid, r);
  }
}

void CEinstellungenGrid::UpdateBar(int row, int col, const std::string& text) {
  if (!is_volume(col)) return;
  // Puts back the lock state it found instead of switching the lock on, so a caller that has
  // lifted it can go on writing.
  const bool lock = read_only_lock();
  set_read_only_lock(false);
  set_value(row, col + 1, std::to_string(std::atol(text.c_str())));
  set_read_only_lock(lock);
}

// Takes the text from the open editor and accepts every input; a drop-list text that is no choice
// is dropped later, in StoreRows.
bool CEinstellungenGrid::on_validate_cell(int row, int col) {
  if (is_volume(col)) UpdateBar(row, col, trim(control_text()));
  page_.set_modified(true);
  return true;
}

void CEinstellungenGrid::on_modify_cell(int row, int col) {
  // The editor's text belongs to the cell being edited. Without these checks, a change to another
  // volume cell would put that text into the wrong bar.
  if (is_volume(col) && current_row() == row && current_col() == col && editing())
    UpdateBar(row, col, trim(control_text()));
  page_.set_modified(true);
}

void CEinstellungenGrid::on_clicked_button(int row, int col) {
  if (is_volume(col)) UpdateBar(row, col, editing() && current_row() == row ? control_text() : value(row, col));
  if (is_number(col) || col >= 14) page_.set_modified(true);
}

// Works only while column 18 is the sole selected column. Space inverts every terminal's value, X
// gives all of them the first row's: from 1, 0, 1 space makes 0, 1, 0 and X makes 1, 1, 1.
bool CEinstellungenGrid::on_key(unsigned vk, unsigned) {
  const std::vector<int> cols = selected_cols();
  if (cols.size() != 1 || cols[0] != 18 || (vk != 0x20 && vk != 'X')) return false;
  // FillRows below rewrites every cell from the records, so edits not yet stored would be lost
  // without this.
  StoreRows();
  CTlnDlgData& data = page_.Sheet().Data();
  const bool first = row_count() >= 2 && std::atoi(value(2, 18).c_str()) != 0;
  for (int row = 2; row <= row_count(); ++row) {
    const vs_id_t* egid = TerminalOfRow(row);
    if (!egid) continue;
    SettingsRow r;
    data.GetSettingsRow(*egid, r);
    const bool shown = std::atoi(value(row, 18).c_str()) != 0;
    r.settings.progsp = (vk == 0x20 ? !shown : first) ? vs_bool_true : vs_bool_false;
    data.SetSettingsRow(*egid, r);
  }
  FillRows();
  page_.set_modified(true);
  return true;
}

// Remembered for can_change_auto_fill and do_auto_fill; the latter resets it, so one drag doesn't
// affect the next.
void CEinstellungenGrid::on_start_auto_fill(unsigned& flags) { fill_flags_ = (flags & ui::kFillSeries) ? flags : 0; }

bool CEinstellungenGrid::can_change_auto_fill(const ui::Range& reached, const ui::Range& source) {
  if (fill_flags_ & ui::kFillSeries) {
    // A series must start from one cell and stay in its column: from row 2 of column 4 it may run
    // down to row 5, but not into column 5. Plain copying has no such limit.
    const bool single = source.top == source.bottom && source.left == source.right;
    if (!single || reached.left != source.left || reached.right != source.right) return false;
  }
  page_.set_modified(true);
  return true;
}

void CEinstellungenGrid::do_auto_fill(const ui::Range& source, const ui::Range& reached, unsigned flags) {
  // Counting up is meant for number columns only; elsewhere the series flag is removed and the
  // fill copies.
  const bool series = (fill_flags_ & ui::kFillSeries) && is_number(source.left);
  fill_flags_ = 0;
  Grid::do_auto_fill(source, reached, series ? flags : (flags & ~ui::kFillSeries));
  // Brings the bars beside the newly filled volume cells into line with their values.
  for (int row = source.bottom + 1; row <= reached.bottom; ++row)
    for (int col = reached.left; col <= reached.right; ++col)
      if (is_volume(col)) UpdateBar(row, col, value(row, col));
}

std::unique_ptr<ui::PropertyPage> MakeEinstellungenPage(CTlnSheet& sheet) {
  return std::make_unique<CEinstellungenPage>(sheet);
}

}  // namespace frvsubscriber
