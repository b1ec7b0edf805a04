/*
 * Shows access rights as a grid, one row per terminal and one column per right, on four property
 * pages that differ in column table, dialog and widths. Activating a page loads the rights, shows
 * the columns and fills the cells from the sheet's data; applying or leaving it writes the cells
 * back there. Cells hold text, so list values are turned into phrases and found again by comparing
 * phrases. Which columns exist depends on the sheet's interface version. Filling and storing both
 * start from GetRightsRow, so the data object, not the grid, holds the rights between activations.
 */
#include "frvsubscriber/rights_pages.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "frvsubscriber/dlg_data.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/sheet.h"
#include "frvtools/enumtexts.h"
#include "ui/resources.h"

namespace frvsubscriber {

namespace ui = platform::ui;

namespace {

constexpr int kHeaderCallNumber = 102;
constexpr uint32_t kForbiddenGrey = ui::rgb(128, 128, 128);

// An entry gives grid column, right, header text, group text, first version, hidden flag, cell
// type, last version and the version from which the column is hidden. So {9, 21, 140, 139} puts
// right 21 in column 9 under header 140 within group 139, and {16, 51, 264, 0, 5} has no group and
// exists from version 5 on.
const RightColumn kIntern2Columns[] = {
    {2, 14, 132},          {3, 15, 133},          {4, 16, 134},          {5, 17, 135},
    {6, 18, 136},          {7, 19, 137},          {8, 20, 138},          {9, 21, 140, 139},
    {10, 22, 142, 139},    {11, 24, 143},         {12, 25, 144},         {13, 26, 145},
    {14, 27, 146, 0, 0, true}, {15, 28, 147, 0, 0, true}, {16, 51, 264, 0, 5}, {17, 52, 311, 0, 7},
    {18, 53, 312, 0, 7},
};

// Right 40 has a column that stays hidden; StoreRows passes over it, so its state is left as
// loaded.
const RightColumn kChargeColumns[] = {
    {2, 39, 174}, {3, 40, 175, 0, 0, true}, {4, 41, 176}, {5, 42, 177},
};

using T = RightCellType;
// Two entries may share a grid column if their version ranges do not overlap: column 3 is a check
// box up to version 2 and a list from 3, and column 5 changes over between 12 and 13. parts_of
// uses the same limits 3 and 13 to decide whether uparam is written, so both must change together.
// The hotline type must stand directly before the hotline number, because on_validate_cell writes
// to the next column and StoreRows needs the type stored first.
const RightColumn kIntern1Columns[] = {
    {2, 1, 104, 103},
    {3, 3, 106, 103, 0, false, T::Check, 2},
    {3, 3, 106, 103, 3, false, T::ExternForward},
    {4, 5, 109, 103},
    {5, 4, 108, 103, 0, false, T::Check, 12},
    {5, 4, 108, 103, 13, false, T::TimedForward},
    {6, 6, 111, 110},
    {7, 7, 112, 110},
    {8, 10, 240, 114, 0, false, T::HotlineType, 99, 8},
    {9, 9, 102, 114, 0, false, T::HotlineNumber, 99, 8},
    {10, 11, 116, 0, 0, false, T::Check, 99, 8},
    {11, 12, 117},
    {12, 13, 118},
    {13, 54, 314, 0, 8},
    {14, 55, 315, 0, 8},
    {15, 56, 316, 0, 8},
    {16, 58, 275, 0, 13},
};

const RightColumn kTrunkColumns[] = {
    {2, 29, 178, 0, 0, false, RightCellType::Level},
    {3, 30, 179, 0, 0, false, RightCellType::ChangeGroup},
    {4, 31, 180, 189},
    {5, 32, 181, 189, 0, false, RightCellType::Code},
    {6, 33, 182, 188},
    {7, 34, 183, 188},
    {8, 0, 184, 0, 0, true},  // "Variant changing": bound to no right, never shown
    {9, 36, 185},
    {10, 37, 186, 0, 0, false, RightCellType::DialGroup},
    {11, 38, 187},
};

std::string text_of(int id) { return ui::load_string({&module_resources()}, id); }

// Gives the values in the order the drop list shows them; a type without a list gives an empty
// vector.
std::vector<uint32_t> choice_values(RightCellType type, uint32_t version) {
  std::vector<uint32_t> values;
  switch (type) {
    case RightCellType::Level:
      for (uint32_t v = 1; v <= 8; ++v) values.push_back(v);
      break;
    case RightCellType::ChangeGroup:
      values = {1, 2};
      break;
    case RightCellType::DialGroup:
      for (uint32_t v = 0; v <= 49; ++v) values.push_back(v);
      // From version 6 the list has 53 entries, before that 52. If an older interface delivers
      // this value, its phrase matches no choice and StoreRows leaves the stored value alone.
      if (version >= 6) values.push_back(VS_TBEKWGRP_VIP);
      values.push_back(VS_TBEKWGRP_ALL);
      values.push_back(VS_TBEKWGRP_NOT);
      break;
    case RightCellType::ExternForward:
    case RightCellType::TimedForward:
      values = {0, 1, 2};
      break;
    case RightCellType::HotlineType:
      values = {VS_HOTLINE_NONE, VS_HOTLINE_SOFORT, VS_HOTLINE_NACH_ZEIT};
      break;
    default:
      break;
  }
  return values;
}

}  // namespace

std::string RightChoiceText(RightCellType type, uint32_t value) {
  char text[201] = {};
  switch (type) {
    case RightCellType::Level: return FrvGetStringFromAmtsber(text, sizeof text, static_cast<vs_amtsber_t>(value));
    case RightCellType::ChangeGroup:
      return FrvGetStringFromUmschaltgruppen(text, sizeof text, static_cast<vs_ber_umschaltgruppen_t>(value));
    case RightCellType::DialGroup: return FrvGetStringFromKwgrp(text, sizeof text, static_cast<vs_kwgrp_t>(value));
    // The value is the offset to the resource id: 0 loads 258, 1 loads 259 and 2 loads 260. The
    // three phrases must therefore keep consecutive ids.
    case RightCellType::ExternForward: return text_of(258 + static_cast<int>(value));  // off, without, with
    case RightCellType::TimedForward: return text_of(271 + static_cast<int>(value));   // Off, Variant 1, 2
    case RightCellType::HotlineType: return FrvGetStringFromHotline(text, sizeof text, static_cast<vs_hotline_t>(value));
    default: return {};
  }
}

std::vector<std::string> RightChoices(RightCellType type, uint32_t version) {
  std::vector<std::string> texts;
  for (uint32_t v : choice_values(type, version)) texts.push_back(RightChoiceText(type, v));
  return texts;
}

// Reverses RightChoiceText by building the phrase of each choice and comparing. If two choices had
// the same phrase, the first would win. Check boxes and plain text cells have no choices and give
// nullopt.
std::optional<uint32_t> RightChoiceValue(RightCellType type, uint32_t version, const std::string& text) {
  // Only the hotline list has a choice without text (no hotline).
  if (text.empty() && type != RightCellType::HotlineType) return std::nullopt;
  for (uint32_t v : choice_values(type, version))
    if (RightChoiceText(type, v) == text) return v;
  return std::nullopt;
}

// ---- page

CRightsCheckPage::CRightsCheckPage(CTlnSheet& sheet, int dialog, int grid_control, RightsPage kind,
                                   std::span<const RightColumn> columns, int number_width, int data_width)
    : PropertyPage(ui::ResourceRef{&module_resources()}, dialog),
      sheet_(sheet),
      grid_control_(grid_control),
      kind_(kind),
      columns_(columns),
      number_width_(number_width),
      data_width_(data_width),
      grid_(*this) {}

// Picks the entries whose version range, both ends included, covers the sheet's interface version.
// Columns that are merely hidden stay in the result, so callers must test for that themselves.
std::vector<RightColumn> CRightsCheckPage::Columns() const {
  std::vector<RightColumn> out;
  const uint32_t version = sheet_.InterfaceVersion();
  for (const RightColumn& c : columns_)
    if (version >= c.min_version && version <= c.max_version) out.push_back(c);
  return out;
}

// Starts at 1 because the call number column is there even when no right qualifies.
int CRightsCheckPage::LastColumn() const {
  int last = 1;
  for (const RightColumn& c : Columns()) last = std::max(last, c.col);
  return last;
}

bool CRightsCheckPage::on_init_dialog() {
  PropertyPage::on_init_dialog();
  if (grid_.attach(*this, grid_control_)) grid_.initialize();
  return true;
}

// Showing first uncovers the whole range, so the hidden columns must be hidden again afterwards.
// Hiding needs no second step.
void CRightsCheckPage::ShowColumns(bool on) {
  grid_.hide_cols(1, LastColumn(), !on);
  if (on)
    for (const RightColumn& c : Columns())
      if (c.hidden || sheet_.InterfaceVersion() >= c.hidden_from) grid_.hide_cols(c.col, c.col);
}

// The rights must be loaded before the rows are filled, because FillRows reads them from the
// sheet's data and greys out every right it does not find.
bool CRightsCheckPage::on_set_active() {
  sheet_.Data().LoadBerInfo();
  ShowColumns(true);
  grid_.FillRows();
  return PropertyPage::on_set_active();
}

bool CRightsCheckPage::on_apply() {
  grid_.StoreRows();
  return PropertyPage::on_apply();
}

bool CRightsCheckPage::on_kill_active() {
  // Brings an edit still open in the current cell into the grid before StoreRows reads it. If that
  // is refused, the page stays active and nothing is stored.
  if (!grid_.transfer_current_cell()) return false;
  on_apply();
  ShowColumns(false);
  return PropertyPage::on_kill_active();
}

// ---- grid

const RightColumn* CRightsCheckGrid::column(int col) const {
  // The returned pointer leads into this vector, which the next call rewrites, even a call from
  // another page's grid. Use the result at once or copy what is needed.
  static thread_local std::vector<RightColumn> columns;
  columns = page_.Columns();
  for (const RightColumn& c : columns)
    if (c.col == col) return &c;
  return nullptr;
}

bool CRightsCheckGrid::Hidden(const RightColumn& c) const {
  return c.hidden || page_.Sheet().InterfaceVersion() >= c.hidden_from;
}

// Says whether the keyboard commands apply to a column: it must hold visible check boxes. Call
// number column 1 is bound to no right and fails the first test.
bool CRightsCheckGrid::IsKeyColumn(int col) const {
  const RightColumn* c = column(col);
  return c && !Hidden(*c) && c->type == RightCellType::Check;
}

// Goes by the number kept in column 0, not by the row index. An empty or unreadable text becomes
// 0, which is no key since data rows start at 2, and gives null.
const vs_id_t* CRightsCheckGrid::TerminalOfRow(int row) const {
  auto it = rows_.find(std::atoi(value(row, 0).c_str()));
  return it == rows_.end() ? nullptr : &it->second;
}

void CRightsCheckGrid::on_initial_update() {
  allow_resizing(false, false);
  enable_auto_fill(1);
  const std::list<vs_id_t>& ids = page_.Sheet().Data().EgIds();
  const int last = page_.LastColumn();
  set_col_count(last);
  // Row 0 is not counted, and rows 0 and 1 are headers. Three terminals give a count of 4 and
  // occupy rows 2 to 4.
  set_row_count(static_cast<int>(ids.size()) + 1);
  set_frozen_rows(1, 1);
  set_frozen_cols(1);
  hide_cols(0, 0);

  // Headers: a right's header covers both header rows; a group header covers its columns.
  const auto header = [](ui::CellStyle& s) {
    s.control = ui::CellKind::Static;
    s.read_only = true;
    s.bold = false;
    s.align = ui::HAlign::Center;
    s.valign = ui::VAlign::Center;
  };
  cover({0, 1, 1, 1});
  style_cell(0, 1, [&](ui::CellStyle& s) {
    header(s);
    s.value = text_of(kHeaderCallNumber);
  });
  for (const RightColumn& c : page_.Columns()) {
    if (c.group) {
      style_cell(1, c.col, [&](ui::CellStyle& s) {
        header(s);
        s.value = text_of(c.header);
      });
      // Only the leftmost column of a group creates the group header. It then walks right while
      // the neighbour has the same group: in version 3 of the first internal page, group 103
      // starts at column 2 and covers columns 2 to 5.
      const bool first = !column(c.col - 1) || column(c.col - 1)->group != c.group;
      if (first) {
        int end = c.col;
        while (column(end + 1) && column(end + 1)->group == c.group) ++end;
        cover({0, c.col, 0, end});
        style_cell(0, c.col, [&](ui::CellStyle& s) {
          header(s);
          s.value = text_of(c.group);
        });
      }
    } else {
      cover({0, c.col, 1, c.col});
      style_cell(0, c.col, [&](ui::CellStyle& s) {
        header(s);
        s.value = text_of(c.header);
      });
    }
  }

  // Rows: each remembers its terminal through its own number in column 0.
  rows_.clear();
  int row = 2;
  for (const vs_id_t& egid : ids) {
    rows_[row] = egid;
    set_value(row, 0, std::to_string(row));
    ++row;
  }
  const int bottom = static_cast<int>(ids.size()) + 1;
  if (bottom >= 2) {
    style_range({2, 1, bottom, 1}, [](ui::CellStyle& s) {
      s.control = ui::CellKind::Static;
      s.read_only = true;
      s.text_colour = ui::sys_colour(ui::COLOR_GRAYTEXT);
      s.align = ui::HAlign::Center;
      s.valign = ui::VAlign::Center;
    });
    for (const RightColumn& c : page_.Columns())
      style_range({2, c.col, bottom, c.col}, [&](ui::CellStyle& s) {
        s.align = ui::HAlign::Center;
        s.valign = ui::VAlign::Center;
        if (c.type == RightCellType::Check) {
          s.control = ui::CellKind::Check;
        } else if (c.type == RightCellType::Code) {
          // The mask takes four digits; the text is stored as typed, without going through the
          // list of choices.
          s.control = ui::CellKind::Masked;
          s.mask_digits = 4;
        } else if (c.type == RightCellType::HotlineNumber) {
          s.control = ui::CellKind::Edit;
          s.max_length = 25;
        } else {
          s.control = ui::CellKind::DropList;
          s.choices = RightChoices(c.type, page_.Sheet().InterfaceVersion());
        }
      });
  }
  set_col_width(1, page_.NumberWidth());
  for (int col = 2; col <= last; ++col) set_col_width(col, page_.DataWidth());
  fit_col_widths(1, last);
  // Fitting may have made columns narrower than the page asks for, so the page's width is applied
  // again as a minimum.
  for (int col = 1; col <= last; ++col) set_col_width(col, std::max(col_width(col), col == 1 ? page_.NumberWidth() : page_.DataWidth()));
  // Lists of phrases and the hotline number need room for their longest entry.
  for (const RightColumn& c : page_.Columns()) {
    const bool phrases = c.type == RightCellType::ExternForward || c.type == RightCellType::TimedForward ||
                         c.type == RightCellType::HotlineType || c.type == RightCellType::HotlineNumber;
    if (phrases) set_col_width(c.col, std::max(col_width(c.col), 150));
  }
  if (bottom >= 2) set_current_cell(2, 2);
  // Between activations no column shows.
  hide_cols(1, last);
}

// Rebuilds value, colour and editability of each cell from the sheet's data, so grid changes not
// yet passed through StoreRows are lost.
void CRightsCheckGrid::FillRows() {
  // The lock is off while code writes to read-only cells and comes back on after the loop. A
  // return added in between would leave it off.
  set_read_only_lock(false);
  CTlnDlgData& data = page_.Sheet().Data();
  for (int row = 2; row <= row_count(); ++row) {
    const vs_id_t* egid = TerminalOfRow(row);
    if (!egid) continue;
    AccessRightsRow rights;
    data.GetRightsRow(page_.Kind(), *egid, rights);
    set_value(row, 1, rights.number);
    for (const RightColumn& c : page_.Columns()) {
      // The right whose state decides about the cell (the hotline cells: the timed hotline's).
      const bool present = rights.has(c.ber) && rights.rights[c.ber].state >= 0;
      // A right that is missing or has a negative state becomes an empty default here and is drawn
      // as unavailable below.
      const RightCell right = present ? rights.rights[c.ber] : RightCell{};
      style_cell(row, c.col, [&](ui::CellStyle& s) {
        s.back_colour = ui::kColourDefault;
        s.text_colour = ui::kColourDefault;
        if (!present) {
          // Nothing in the terminal's list could take a value here.
          s.value = c.type == RightCellType::Check ? std::string(1, '0') : std::string();
          s.read_only = true;
          s.enabled = false;
          s.text_colour = ui::sys_colour(ui::COLOR_GRAYTEXT);
          return;
        }
        // The number cell is bound to right 9, but an enabled right 10 means a hotline after a
        // time, so the cell is blocked although right 9 itself is not forbidden.
        const bool timed_hotline = c.type == RightCellType::HotlineNumber && rights.has(10) &&
                                   rights.rights[10].state == VS_BERSTATE_ENABLED;
        if (right.state >= VS_BERSTATE_FORBIDDEN || timed_hotline) {
          // A forbidden box stays enabled; a forbidden list or text cell is disabled too.
          s.read_only = true;
          s.enabled = c.type == RightCellType::Check;
          s.bold = false;
          s.back_colour = kForbiddenGrey;
          if (c.type != RightCellType::Check) s.value.clear();
          return;
        }
        s.read_only = false;
        s.enabled = true;
        if (c.type == RightCellType::Check) {
          s.value = std::to_string(static_cast<int>(right.state));
          return;
        }
        s.back_colour = ui::rgb(255, 255, 255);
        switch (c.type) {
          case RightCellType::Code:
          case RightCellType::HotlineNumber: s.value = right.text; break;
          case RightCellType::ExternForward:
            // One list stands for two fields. State 0 gives choice 0; otherwise uparam 0 gives
            // choice 1 and any other uparam gives choice 2. StoreRows reverses this.
            s.value = RightChoiceText(c.type, right.state == 0 ? 0 : right.uparam != 0 ? 2 : 1);
            break;
          case RightCellType::TimedForward:
            // Here uparam holds the choice number itself. With the state on, anything but 1 is
            // shown as choice 2.
            s.value = RightChoiceText(c.type, right.state == 0 ? 0 : right.uparam == 1 ? 1 : 2);
            break;
          case RightCellType::HotlineType: {
            const bool timed = right.state == VS_BERSTATE_ENABLED;
            const bool immediate = rights.has(9) && rights.rights[9].state == VS_BERSTATE_ENABLED;
            // The one cell sums up rights 9 and 10. If both are enabled, the timed hotline wins.
            s.value = RightChoiceText(c.type, timed ? VS_HOTLINE_NACH_ZEIT : immediate ? VS_HOTLINE_SOFORT : VS_HOTLINE_NONE);
            break;
          }
          default: s.value = RightChoiceText(c.type, right.uparam); break;
        }
      });
    }
  }
  set_read_only_lock(true);
}

// Reads each terminal's current rights first and changes only what the cells can express, so
// rights without a column and forbidden ones go back as they were.
void CRightsCheckGrid::StoreRows() {
  CTlnDlgData& data = page_.Sheet().Data();
  for (int row = 2; row <= row_count(); ++row) {
    const vs_id_t* egid = TerminalOfRow(row);
    if (!egid) continue;
    AccessRightsRow rights;
    data.GetRightsRow(page_.Kind(), *egid, rights);
    for (const RightColumn& c : page_.Columns()) {
      // Only permanently hidden columns are left out. A column hidden from some version on was
      // still filled by FillRows and is read back from its cell.
      if (c.hidden || !rights.has(c.ber)) continue;
      RightCell& right = rights.rights[c.ber];
      // Matches the cells FillRows made read-only. Their text is a blank or a placeholder and must
      // not reach the data.
      if (right.state < 0 || right.state >= VS_BERSTATE_FORBIDDEN) continue;
      const std::string& text = value(row, c.col);
      const auto chosen = RightChoiceValue(c.type, page_.Sheet().InterfaceVersion(), text);
      const auto state = [](bool on) { return on ? VS_BERSTATE_ENABLED : VS_BERSTATE_DISABLED; };
      switch (c.type) {
        case RightCellType::Check: right.state = state(std::atoi(text.c_str()) != 0); break;
        case RightCellType::Code: right.text = text; break;
        case RightCellType::HotlineNumber: {
          // A hotline after a time keeps no destination.
          const bool timed = rights.has(10) && rights.rights[10].state == VS_BERSTATE_ENABLED;
          for (int ber : {9, 10})
            if (rights.has(ber)) rights.rights[ber].text = timed ? std::string() : text;
          break;
        }
        // A text that is none of a list's choices changes nothing.
        case RightCellType::ExternForward:
          // Choice 2 stores the state as on with uparam 1, choice 1 as on with uparam 0, and
          // choice 0 as off with uparam 0.
          if (chosen) right.state = state(*chosen != 0), right.uparam = *chosen == 2 ? 1 : 0;
          break;
        case RightCellType::TimedForward:
          if (chosen) right.state = state(*chosen != 0), right.uparam = *chosen;
          break;
        case RightCellType::HotlineType:
          if (chosen) {
            // At most one of the two rights ends up on: the timed choice enables 10 and disables
            // 9, the immediate choice does the opposite, and no hotline disables both. Right 9 is
            // left alone where it is absent or forbidden.
            right.state = state(*chosen == VS_HOTLINE_NACH_ZEIT);
            if (rights.has(9) && rights.rights[9].state >= 0 && rights.rights[9].state < VS_BERSTATE_FORBIDDEN)
              rights.rights[9].state = state(*chosen == VS_HOTLINE_SOFORT);
          }
          break;
        default:
          if (chosen) right.uparam = *chosen;
          break;
      }
    }
    data.SetRightsRow(page_.Kind(), *egid, rights);
  }
}

// Accepts every input; its work is to mark the page as changed and to keep the hotline number cell
// in step with the type chosen beside it.
bool CRightsCheckGrid::on_validate_cell(int row, int col) {
  page_.set_modified(true);
  const RightColumn* c = column(col);
  if (c && c->type == RightCellType::HotlineType) {
    // A hotline after a time has no number of its own; the others show the stored one again.
    const auto chosen = RightChoiceValue(c->type, page_.Sheet().InterfaceVersion(), control_text());
    const vs_id_t* egid = TerminalOfRow(row);
    AccessRightsRow rights;
    if (egid) page_.Sheet().Data().GetRightsRow(page_.Kind(), *egid, rights);
    set_read_only_lock(false);
    style_cell(row, col + 1, [&](ui::CellStyle& s) {
      if (chosen == VS_HOTLINE_NACH_ZEIT) {
        s.value.clear();
        s.read_only = true;
        s.back_colour = kForbiddenGrey;
      } else if (rights.has(9)) {
        s.value = rights.rights[9].text;
        s.read_only = false;
        s.enabled = true;
        s.back_colour = ui::rgb(255, 255, 255);
      }
    });
    set_read_only_lock(true);
  }
  return true;
}

void CRightsCheckGrid::on_clicked_button(int, int col) {
  if (column(col)) page_.set_modified(true);
}

// A click on the lower header row selects the whole column, which on_key needs for its commands;
// the charges page does without this. In data rows a click anywhere in a check cell ticks it,
// provided it is editable.
bool CRightsCheckGrid::on_left_click(int row, int col, unsigned) {
  if (row == 1 && page_.Kind() != RightsPage::Charges) {
    select_range({0, col, row_count(), col});
    return false;
  }
  if (row >= 2 && column(col) && column(col)->type == RightCellType::Check) {
    if (cell(row, col).editable()) tick(row, col);
    return true;
  }
  return false;
}

// Changes one check right for all terminals. With the column reading 1, 0, 0, inverting gives 0,
// 1, 1, while the other mode copies the first row and gives 1, 1, 1.
void CRightsCheckGrid::SetColumn(int col, bool invert) {
  // Saves pending edits of all columns first, since FillRows at the end redraws the whole grid
  // from the data.
  StoreRows();
  const RightColumn* c = column(col);
  if (!c) return;
  const int ber = c->ber;
  // If the first terminal lacks the right, its cell reads "0", so copying it switches the right
  // off for the others.
  const std::string first = row_count() >= 2 ? value(2, col) : "0";
  CTlnDlgData& data = page_.Sheet().Data();
  for (int row = 2; row <= row_count(); ++row) {
    const vs_id_t* egid = TerminalOfRow(row);
    if (!egid) continue;
    AccessRightsRow rights;
    data.GetRightsRow(page_.Kind(), *egid, rights);
    if (!rights.has(ber)) continue;
    RightCell& cell = rights.rights[ber];
    if (cell.state < 0 || cell.state >= VS_BERSTATE_FORBIDDEN) continue;
    const int shown = std::atoi((invert ? value(row, col) : first).c_str());
    cell.state = (invert ? shown == 0 : shown != 0) ? VS_BERSTATE_ENABLED : VS_BERSTATE_DISABLED;
    data.SetRightsRow(page_.Kind(), *egid, rights);
  }
  FillRows();
  page_.set_modified(true);
}

// Works only with exactly one selected column of visible check boxes. Space inverts the column and
// X copies the first row's state down; other keys are swallowed there without effect.
bool CRightsCheckGrid::on_key(unsigned vk, unsigned) {
  const std::vector<int> cols = selected_cols();
  if (cols.size() != 1) return false;
  if (!IsKeyColumn(cols[0])) return false;
  if (vk == 0x20) SetColumn(cols[0], true);
  if (vk == 'X') SetColumn(cols[0], false);
  return true;
}

std::unique_ptr<ui::PropertyPage> MakeBerIntern1Page(CTlnSheet& sheet) {
  return std::make_unique<CRightsCheckPage>(sheet, IDD_BER_INTERN1, IDC_BER_INTERN1_GRID, RightsPage::Intern1,
                                            kIntern1Columns, 40, 55);
}

std::unique_ptr<ui::PropertyPage> MakeBerIntern2Page(CTlnSheet& sheet) {
  return std::make_unique<CRightsCheckPage>(sheet, IDD_BER_INTERN2, IDC_BER_INTERN2_GRID, RightsPage::Intern2,
                                            kIntern2Columns, 40, 55);
}

std::unique_ptr<ui::PropertyPage> MakeBerAmtPage(CTlnSheet& sheet) {
  return std::make_unique<CRightsCheckPage>(sheet, IDD_BER_AMT, IDC_BER_AMT_GRID, RightsPage::Trunk, kTrunkColumns, 40,
                                            60);
}

std::unique_ptr<ui::PropertyPage> MakeBerGebuehrenPage(CTlnSheet& sheet) {
  return std::make_unique<CRightsCheckPage>(sheet, IDD_BER_GEBUEHREN, IDC_BER_GEBUEHREN_GRID, RightsPage::Charges,
                                            kChargeColumns, 40, 120);
}

}  // namespace frvsubscriber
