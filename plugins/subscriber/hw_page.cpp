/*
 * Runs the hardware page, a grid with one row per terminal for numbers, name, hardware type,
 * protocol and keypads. Activating the page loads the data and fills the rows; cell edits mark the
 * page as modified, and on_apply passes the rows to CTlnDlgData. Edits to the numbers, hardware
 * type or keypads also set hardware_changed in the shared sheet, which keeps the user on the page
 * until they are applied. Rows are sorted, so a terminal is found through the hidden key in column
 * 0 and not by its row position.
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
#include "frvtools/record_text.h"
#include "frvtools/tokens.h"
#include "platform/registry/registry.h"
#include "ui/data_exchange.h"
#include "ui/resources.h"

namespace frvsubscriber {

namespace ui = platform::ui;
namespace reg = platform::registry;

namespace {

constexpr int IDS_PARALLEL_NOTE = 241;
constexpr int IDS_ACCEPT_FIRST_NOTE = 212;
// Both tables are indexed by column. Entry 0 is a filler for the hidden key column, and the last
// entry is used only when the keypad column exists. The widths are minimums.
constexpr int kHeaders[] = {0, 102, 239, 123, 124, 125, 126, 127, 128, 130};
constexpr int kWidths[] = {0, 40, 89, 40, 23, 120, 173, 160, 47, 65};
constexpr size_t kNameBytes = sizeof(vs_tlnname_t::tlnname);

std::string text_of(int id) { return ui::load_string({&module_resources()}, id); }

// Appended to a named string: gcc 12 warns of a false bound in operator+ on a temporary.
std::string key_path() {
  std::string path(reg::kRoot);
  path += "\\Teilnehmerdialog";
  return path;
}

// Numbers are compared and stored without blanks, so "20 1" and "201" count as the same.
std::string without_blanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// Longer text is cut to the field, and a number that fills it has no terminator. The rest is zero,
// which the memcmp in StoreRows relies on.
vs_tlnrnr_t number_of(const std::string& text) {
  vs_tlnrnr_t n{};
  std::memcpy(n.tlnrnr, text.data(), std::min(text.size(), sizeof n.tlnrnr));
  return n;
}

// Stops at the field's end, as a full field carries no terminator.
std::string field_text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

bool DontShowAgain(const char* value) {
  // A value that is absent or 0 means the note is shown.
  const auto v = reg::get_dword(reg::Hive::CurrentUser, key_path(), value);
  return v && *v != 0;
}

void SetDontShowAgain(const char* value) {
  // The key is created first, since it may not exist yet for this user.
  reg::store().create_key(reg::Hive::CurrentUser, key_path());
  reg::store().set_value(reg::Hive::CurrentUser, key_path(), value, reg::Value::dword(1));
}

CEgtyphwchangedDlg::CEgtyphwchangedDlg(std::string message)
    : Dialog(ui::ResourceRef{&module_resources()}, IDD_EGTYPHW_CHANGED), message_(std::move(message)) {}

void CEgtyphwchangedDlg::do_data_exchange(ui::DataExchange& dx) {
  dx.text(302, message_);
  dx.check(298, dont_show_);
}

// ---- page

CHwPage::CHwPage(CTlnSheet& sheet)
    : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_HW), sheet_(sheet), grid_(*this) {}

void CHwPage::SetApplyPending(bool pending) {
  apply_pending_ = pending;
  set_modified(pending);
}

bool CHwPage::on_init_dialog() {
  PropertyPage::on_init_dialog();
  if (grid_.attach(*this, IDC_HW_GRID)) grid_.initialize();
  return true;
}

bool CHwPage::on_set_active() {
  // The rows are filled from shared data on each activation, so edits made on other pages show up.
  // Loading the second numbers also loads the keys.
  sheet_.Data().LoadEgInfo();
  sheet_.Data().LoadZwRnrInfo();
  grid_.hide_cols(1, grid_.col_count(), false);
  grid_.FillRows();
  return PropertyPage::on_set_active();
}

bool CHwPage::on_apply() {
  if (apply_pending_) {
    // Hands the rows to CTlnDlgData only; writing to the system is the work of its own Apply.
    grid_.StoreRows();
    SetApplyPending(false);
  }
  return PropertyPage::on_apply();
}

bool CHwPage::on_kill_active() {
  // The flag is read and reset at once, so it holds for a single deactivation even if the method
  // returns early.
  const bool applying = sheet_.applying;
  sheet_.applying = false;
  // Transferring the cell runs its validation, which can set hardware_changed. That is why the
  // flag is cleared after this line when applying, and why a refused text keeps the page open.
  if (!grid_.transfer_current_cell()) return false;
  if (applying) sheet_.hardware_changed = 0;  // the edit just transferred is being applied
  if (sheet_.hardware_changed) {
    // Other pages show what the system derives from these values: they wait for Apply.
    if (!DontShowAgain(kEgtyphwWarningValue)) {
      CEgtyphwchangedDlg note(text_of(IDS_ACCEPT_FIRST_NOTE));
      // The tick counts only when the note is closed with OK.
      if (note.do_modal(handle()) == ui::IDOK && note.dont_show_again()) SetDontShowAgain(kEgtyphwWarningValue);
    }
    return false;
  }
  grid_.reset_current_cell(true);
  // Stores the rows before the columns are hidden, so the next page already works with the edited
  // values.
  on_apply();
  grid_.hide_cols(1, grid_.col_count());
  return PropertyPage::on_kill_active();
}

// ---- grid

const vs_id_t* CHwGrid::TerminalOfRow(int row) const {
  // Sorting moves the key along with its row. If row 1 shows "3" in column 0, its terminal is
  // rows_[3]. Keys start at 1 and atoi gives 0 for empty text, so a row without a key yields null.
  auto it = rows_.find(std::atoi(value(row, 0).c_str()));
  return it == rows_.end() ? nullptr : &it->second;
}

void CHwGrid::on_initial_update() {
  CTlnSheet& sheet = page_.Sheet();
  allow_resizing(false, false);
  enable_auto_fill(1);
  const std::list<vs_id_t>& ids = sheet.Data().EgIds();
  // The keypad column, number 9, exists only from interface version 2 on.
  const int last = sheet.InterfaceVersion() > 1 ? 9 : 8;
  const int rows = static_cast<int>(ids.size());
  set_col_count(last);
  set_row_count(rows);
  hide_cols(0, 0);
  for (int col = 1; col <= last; ++col)
    style_cell(0, col, [&](ui::CellStyle& s) {
      s.control = ui::CellKind::Static;
      s.read_only = true;
      s.bold = false;
      s.align = ui::HAlign::Center;
      s.value = text_of(kHeaders[col]);
    });
  rows_.clear();
  int row = 1;
  for (const vs_id_t& egid : ids) {
    rows_[row] = egid;
    // The key is written once here; FillRows and StoreRows also use it to index second_texts_.
    set_value(row, 0, std::to_string(row));
    ++row;
  }
  const int digits = static_cast<int>(sheet.Candidates().GetSystemParameter(VS_SYSPARAM_MAX_TLNRNR_LEN));
  if (rows >= 1) {
    for (int col : {1, 3})
      style_range({1, col, rows, col}, [&](ui::CellStyle& s) {
        s.control = ui::CellKind::Masked;
        s.mask_digits = digits;
        s.valign = ui::VAlign::Center;
      });
    // Second numbers: call numbers separated by commas.
    style_range({1, 2, rows, 2}, [](ui::CellStyle& s) { s.accepts = "0123456789, "; });
    style_range({1, 4, rows, 4}, [](ui::CellStyle& s) { s.valign = ui::VAlign::Center; });
    style_range({1, 5, rows, 5}, [](ui::CellStyle& s) { s.max_length = kNameBytes; });
    // Columns 6, 7 and 9 become lists. Column 8 shows the position and stays a plain cell.
    for (int col = 6; col <= last; ++col)
      if (col != 8) style_range({1, col, rows, col}, [](ui::CellStyle& s) { s.control = ui::CellKind::DropList; });
  }
  // Widths are set, fitted to the content and then raised to the minimum again, because fitting
  // may also shrink a column.
  for (int col = 1; col <= last; ++col) set_col_width(col, kWidths[col]);
  fit_col_widths(1, last);
  for (int col = 1; col <= last; ++col) set_col_width(col, std::max(col_width(col), kWidths[col]));
  set_frozen_cols(1);
  if (rows >= 1) set_current_cell(1, 1);
  hide_cols(1, last);
}

// "0" comes first and is offered even without any option, or when the request failed. With f =
// 0x600 the list is "0", "1", "2". With f = 0x2600 the plain numbers are skipped because a display
// bit is set, and "1" and "2" appear with the text for "without display" behind them.
std::vector<std::string> CHwGrid::KeypadChoices(const std::string& hardware) {
  std::vector<std::string> out{"0"};
  const uint32_t f = page_.Sheet().Candidates().GetKeypadOptions(FrvGetEgtyphwFromString(hardware.c_str()));
  if ((f & 0x200) && !(f & 0x3000)) {
    out.push_back("1");
    if (f & 0x400) out.push_back("2");
    if (f & 0x800) out.push_back("3");
  }
  const std::pair<uint32_t, int> kinds[] = {{0x2000u, IDS_WITHOUT_DISPLAY}, {0x1000u, IDS_WITH_DISPLAY}};
  for (const auto& [bit, text_id] : kinds) {
    if (!(f & bit)) continue;
    const std::string t = text_of(text_id);
    if (f & 0x200) out.push_back("1 " + t);
    if (f & 0x400) out.push_back("2 " + t);
    if (f & 0x800) out.push_back("3 " + t);
  }
  return out;
}

void CHwGrid::UpdateKeypadChoices(int row, const std::string& hardware) {
  const vs_id_t* egid = TerminalOfRow(row);
  if (!egid || col_count() < 9) return;
  TerminalRow data;
  // The value comes from the stored record, not from the cell, so going back to the stored type
  // brings back the stored option.
  page_.Sheet().Data().GetTerminalRow(*egid, data);
  const std::vector<std::string> choices = KeypadChoices(hardware);
  // Cells can be read-only for the user; the lock is lifted while the program writes to them and
  // must be set again afterwards.
  set_read_only_lock(false);
  style_cell(row, 9, [&](ui::CellStyle& s) {
    s.choices = choices;
    // A stored option that the new type lacks shows none.
    s.value = std::find(choices.begin(), choices.end(), data.keypads) != choices.end() ? data.keypads : "0";
  });
  set_read_only_lock(true);
}

// From version 4 on, bit k of the answer governs column k + 1: 0x5 opens columns 1 and 3 and greys
// the others. Older versions have no such answer, so only the position in column 8 is greyed.
void CHwGrid::SetRowAccess(int row, const vs_id_t& egid, const TerminalRow& data) {
  const uint32_t version = page_.Sheet().InterfaceVersion();
  const int last = col_count();
  if (version >= 4) {
    const uint32_t a = page_.Sheet().Candidates().GetCellApplicability(
        egid, data.egtyp, FrvGetEgtyphwFromString(data.hardware.c_str()));
    for (int k = 0; k < last; ++k) {
      if (a & (1u << k))
        NormalGridCellText(*this, row, k + 1);
      else
        GrayGridCellText(*this, row, k + 1);
    }
    return;
  }
  for (int col = 1; col <= last; ++col)
    if (col != 8) NormalGridCellText(*this, row, col);
  GrayGridCellText(*this, row, 8);
}

void CHwGrid::FillRows() {
  CTlnSheet& sheet = page_.Sheet();
  CTlnDlgData& data = sheet.Data();
  set_read_only_lock(false);
  char text[201];
  for (int row = 1; row <= row_count(); ++row) {
    const vs_id_t* egid = TerminalOfRow(row);
    if (!egid) continue;
    const int key = std::atoi(value(row, 0).c_str());
    TerminalRow t;
    data.GetTerminalRow(*egid, t);
    set_value(row, 1, t.number);
    std::string seconds;
    if (!t.number.empty()) {
      std::vector<vs_zwrnrinfo_t> entries;
      data.GetSecondNumbers(number_of(t.number), entries);
      for (const vs_zwrnrinfo_t& e : entries) {
        if (!seconds.empty()) seconds += ", ";
        seconds += field_text(e.zwrnr.tlnrnr, sizeof e.zwrnr.tlnrnr);
      }
    }
    // Kept as shown, so StoreRows can tell by comparison whether the user edited the list.
    second_texts_[key] = seconds;
    set_value(row, 2, seconds);
    set_value(row, 3, t.clip);
    set_value(row, 4, std::to_string(t.eid));
    set_value(row, 5, t.name);
    // The choices are fetched on the first fill only; later activations renew the values and keep
    // the lists.
    if (!lists_built_) {
      std::vector<vs_egtyphw_t> types;
      sheet.Candidates().GetHardwareCandidates(*egid, types);
      std::vector<std::string> hardware;
      for (vs_egtyphw_t v : types) hardware.emplace_back(FrvGetStringFromEgtyphw(text, sizeof text, v));
      // The terminal's own type stays a choice even when the system no longer offers it.
      if (std::find(hardware.begin(), hardware.end(), t.hardware) == hardware.end()) hardware.insert(hardware.begin(), t.hardware);
      std::vector<vs_protokoll_t> protocols;
      sheet.Candidates().GetProtocolCandidates(*egid, protocols);
      std::vector<std::string> protocol_texts;
      for (vs_protokoll_t v : protocols) protocol_texts.emplace_back(FrvGetStringFromProtokoll(text, sizeof text, v));
      if (std::find(protocol_texts.begin(), protocol_texts.end(), t.protocol) == protocol_texts.end())
        protocol_texts.insert(protocol_texts.begin(), t.protocol);
      style_cell(row, 6, [&](ui::CellStyle& s) { s.choices = hardware; });
      style_cell(row, 7, [&](ui::CellStyle& s) { s.choices = protocol_texts; });
      if (col_count() >= 9) style_cell(row, 9, [&](ui::CellStyle& s) { s.choices = KeypadChoices(t.hardware); });
    }
    set_value(row, 6, t.hardware);
    set_value(row, 7, t.protocol);
    set_value(row, 8, t.position);
    if (col_count() >= 9) set_value(row, 9, t.keypads);
    SetRowAccess(row, *egid, t);
  }
  lists_built_ = true;
  // Columns grow to what they now show (a keypad option names its display in the language).
  const int last = col_count();
  // Fitting again must not fall below the minimum widths, hence the same raise as at set-up.
  fit_col_widths(1, last);
  for (int col = 1; col <= last; ++col) set_col_width(col, std::max(col_width(col), kWidths[col]));
  if (row_count() >= 1) {
    ui::SortRequest request;
    request.first_row = 1;
    // The range starts at row 1 so that the header stays on top. After this a row number seen
    // before no longer names the same terminal.
    request.last_row = row_count();
    request.keys = {ui::SortKey{1, true, ui::text_less}};
    sort_rows(request);
  }
  set_read_only_lock(true);
}

// Must run before the new text is put into the cell: value() still gives the old content, and the
// cases compare it with text.
void CHwGrid::ApplyCellChange(int row, int col, const std::string& text) {
  CTlnSheet& sheet = page_.Sheet();
  switch (col) {
    case 1: {
      const std::string old_number = without_blanks(value(row, 1));
      // Column 3 follows the call number as long as both were equal. With 200 in both, typing 210
      // changes both; with 999 in column 3, that stays.
      if (without_blanks(value(row, 3)) == old_number) {
        set_read_only_lock(false);
        set_value(row, 3, text);
        set_read_only_lock(true);
      }
      const std::string number = without_blanks(text);
      // The server is asked only when a warning could result: the number is not empty, really
      // changed, and the note is not switched off.
      if (!number.empty() && number != old_number && !DontShowAgain(kParallelWarningValue)) {
        // The number kinds of terminals that are connected in parallel when their number is
        // taken; a system telephone's number is a call key's number (0x20) on a terminal of
        // the system-telephone kinds (0x200000), whatever its hardware type.
        constexpr uint32_t kParallelKinds = 0x32031FC2, kKeyNumber = 0x20, kSystemTelephone = 0x200000;
        vs_rnrtyp_get2_arg_t arg{};
        arg.tlnrnr = number_of(number);
        arg.rnrtypmask = kParallelKinds | kKeyNumber | kSystemTelephone;
        arg.rnrtypmask2 = 0xDC;
        bool failed = false;
        const vs_rnrtypmask_t used = frvtools::rnrtyp_get(arg, &failed, nullptr);
        // Both bits are needed together. An answer of 0x20 alone is no hit, while 0x200020 is, and
        // neither bit is part of kParallelKinds.
        const bool system_telephone =
            (used.rnrtypmask & kKeyNumber) != 0 && (used.rnrtypmask & kSystemTelephone) != 0;
        // If the query failed, no warning is given. The second mask counts only from interface
        // version 10 on.
        const bool in_use = !failed && ((used.rnrtypmask & kParallelKinds) != 0 || system_telephone ||
                                        (sheet.InterfaceVersion() >= 10 && (used.rnrtypmask2 & 0xDC) != 0));
        if (in_use) {
          CEgtyphwchangedDlg note(text_of(IDS_PARALLEL_NOTE));
          // The note only informs; the number is accepted whatever button closes it, and the tick
          // counts in each case.
          note.do_modal(page_.handle());
          if (note.dont_show_again()) SetDontShowAgain(kParallelWarningValue);
        }
      }
      sheet.hardware_changed = 1;
      break;
    }
    case 3:
    case 9: sheet.hardware_changed = 1; break;
    case 6:
      // Rebuilding resets column 9 to the stored option, so it is done only when the type really
      // differs; otherwise a keypad choice just made would be lost.
      if (text != value(row, 6)) UpdateKeypadChoices(row, text);
      sheet.hardware_changed = 1;
      break;
    // Second numbers, name and protocol do not hold the page, so it can be left without Apply
    // after such an edit.
    default: break;
  }
}

bool CHwGrid::on_validate_cell(int row, int col) {
  if (col == 5) {
    // A name is stored in the system's code page, whole: a character it does not hold is
    // refused here, with the cell still in edit.
    const frvtools::RecordTextCheck check = frvtools::check_record_text(control_text(), kNameBytes);
    if (check.fault != frvtools::RecordTextFault::None) {
      set_warning_text(frvtools::record_text_message(check));
      return false;
    }
  }
  // The control holds the new text while the cell still has the old one, as ApplyCellChange needs
  // it.
  ApplyCellChange(row, col, control_text());
  page_.SetApplyPending(true);
  return true;
}

void CHwGrid::on_modify_cell(int, int) { page_.SetApplyPending(true); }

// Using the list button already counts as a change. Columns 6 and 9 then also hold the page until
// Apply; column 7 only marks it as modified.
void CHwGrid::on_clicked_button(int, int col) {
  if (col == 6 || (col == 9 && page_.Sheet().InterfaceVersion() >= 2)) {
    page_.Sheet().hardware_changed = 1;
    page_.SetApplyPending(true);
  } else if (col == 7) {
    page_.SetApplyPending(true);
  }
}

// Remembers a series fill for the two methods below; 0 means a plain copy.
void CHwGrid::on_start_auto_fill(unsigned& flags) { fill_flags_ = (flags & ui::kFillSeries) ? flags : 0; }

bool CHwGrid::can_change_auto_fill(const ui::Range& reached, const ui::Range& source) {
  if (fill_flags_ & ui::kFillSeries) {
    // A series counts up from one cell and stays in its column. Column 2 is excluded, as it holds
    // a list of numbers and not a single one.
    const bool single = source.top == source.bottom && source.left == source.right && source.left != 2;
    if (!single || reached.left != source.left || reached.right != source.right) return false;
  }
  page_.SetApplyPending(true);
  return true;
}

void CHwGrid::do_auto_fill(const ui::Range& source, const ui::Range& reached, unsigned flags) {
  if ((fill_flags_ & ui::kFillSeries) && (source.left == 1 || source.left == 3)) {
    fill_flags_ = 0;
    const long n = std::atol(without_blanks(value(source.top, source.left)).c_str());
    long next = n;
    for (int row = source.bottom + 1; row <= reached.bottom; ++row) {
      // Locked cells are skipped without using up a number. Filling 200 from row 2 down to row 5
      // with row 4 locked gives 201 in row 3 and 202 in row 5.
      if (!cell(row, source.left).editable()) continue;
      const std::string text = std::to_string(++next);
      // Called before set_value so that column 3 can still be compared with the old number.
      ApplyCellChange(row, source.left, text);
      if (set_value(row, source.left, text)) on_modify_cell(row, source.left);
    }
    return;
  }
  fill_flags_ = 0;
  // When a number is copied down, column 3 follows where it equalled the old number. This has to
  // happen before Grid::do_auto_fill overwrites column 1.
  if (source.left == 1 && source.right == 1) {
    const std::string number = value(source.top, 1);
    set_read_only_lock(false);
    for (int row = source.bottom + 1; row <= reached.bottom; ++row)
      if (without_blanks(value(row, 3)) == without_blanks(value(row, 1))) set_value(row, 3, number);
    set_read_only_lock(true);
  }
  // A list cell takes a copied text only when it is one of its own row's choices.
  std::map<std::pair<int, int>, std::string> before;
  // Notes the list cells' texts before the copy. The bounds check leaves out the header and
  // positions outside the grid, as the reached range is not checked beforehand.
  for (int row = reached.top; row <= reached.bottom; ++row)
    for (int col = reached.left; col <= reached.right; ++col)
      if (row >= 1 && row <= row_count() && col >= 1 && col <= col_count() && cell(row, col).control == ui::CellKind::DropList) before[{row, col}] = value(row, col);
  Grid::do_auto_fill(source, reached, flags);
  set_read_only_lock(false);
  // The copy runs unhindered and is corrected afterwards: a hardware type that a row does not
  // offer is replaced by that row's former text.
  for (const auto& [at, old] : before) {
    const ui::CellStyle& s = cell(at.first, at.second);
    if (std::find(s.choices.begin(), s.choices.end(), s.value) == s.choices.end()) set_value(at.first, at.second, old);
  }
  set_read_only_lock(true);
}

void CHwGrid::StoreRows() {
  CTlnDlgData& data = page_.Sheet().Data();
  const bool keypads = page_.Sheet().InterfaceVersion() > 1;
  for (int row = 1; row <= row_count(); ++row) {
    const vs_id_t* egid = TerminalOfRow(row);
    if (!egid) continue;
    const int key = std::atoi(value(row, 0).c_str());
    TerminalRow t;
    // The stored row is read first, so fields the page does not edit, such as the position, go
    // back unchanged.
    data.GetTerminalRow(*egid, t);
    t.number = without_blanks(value(row, 1));
    t.clip = without_blanks(value(row, 3));
    t.name = value(row, 5);
    // The limit of 200 matches the 201-byte buffers from which the choices were made.
    t.hardware = value(row, 6).substr(0, 200);
    t.protocol = value(row, 7).substr(0, 200);
    if (keypads) t.keypads = value(row, 9);
    data.SetTerminalRow(*egid, t);

    // Second numbers are rebuilt only when their text was edited; each keeps its call type.
    const std::string& seconds = value(row, 2);
    // Second numbers hang on a call number, so without one there is nothing to store them under.
    if (t.number.empty() || seconds == second_texts_[key]) continue;
    std::vector<vs_zwrnrinfo_t> old_entries;
    data.GetSecondNumbers(number_of(t.number), old_entries);
    std::vector<std::string> texts;
    FrvTlnrnrString2Vec(seconds, texts);
    std::vector<vs_zwrnrinfo_t> entries;
    for (const std::string& s : texts) {
      vs_zwrnrinfo_t e{};
      e.ernr = number_of(t.number);
      e.zwrnr = number_of(s.substr(0, 4));
      // A number that stays in the list keeps its rufart. If "201, 202" becomes "201, 205", 201
      // keeps its value and 205 starts with zero. The whole field is compared, including the zeros
      // behind the number.
      for (const vs_zwrnrinfo_t& old : old_entries)
        if (std::memcmp(old.zwrnr.tlnrnr, e.zwrnr.tlnrnr, sizeof e.zwrnr.tlnrnr) == 0) e.rufart = old.rufart;
      entries.push_back(e);
    }
    data.SetSecondNumbers(number_of(t.number), entries);
    // Remembers the stored text, so a second Apply without further edits does not rebuild the
    // list.
    second_texts_[key] = seconds;
  }
}

std::unique_ptr<ui::PropertyPage> MakeHwPage(CTlnSheet& sheet) { return std::make_unique<CHwPage>(sheet); }

}  // namespace frvsubscriber
