/*
 * Shows a subscriber's keys in a grid, one row per key id, and carries edits between the cells,
 * the key property sheet and the CTlnDlgData of the surrounding CTlnSheet. The page fetches the
 * ids for its current filter; the grid turns each id into a row, styles the rows by key type and
 * sorts them. A hidden cell leads from a row back to its key id, after which the key is read
 * afresh from the data. Cell edits store one field at a time, while deletion and the property
 * sheet change the data and then rebuild all rows.
 */
#include "frvsubscriber/keys_page.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "frvsubscriber/candidates.h"
#include "frvsubscriber/dlg_data.h"
#include "frvsubscriber/grid_cells.h"
#include "frvsubscriber/key_checks.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/sheet.h"
#include "frvtools/enumtexts.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvsubscriber {

namespace ui = platform::ui;

namespace {

constexpr int kColumns = 13;
// Columns 0 to 12 have entries in the two tables below. Column 13 has none, since it stays hidden
// and only carries the number that KeyOfRow looks up in rows_.
constexpr int kRowKeyCol = 13;
constexpr int kHeaders[] = {0, 162, 239, 126, 190, 191, 156, 157, 158, 159, 160, 123, 171};
constexpr int kWidths[] = {30, 44, 70, 158, 30, 30, 30, 120, 135, 50, 50, 40, 50};

std::string text_of(int id) { return ui::load_string({&module_resources()}, id); }

vs_tlnrnr_t number_of(const std::string& text) {
  // The zeroed struct pads a short text. A text that fills the field leaves no terminator, and a
  // longer one is cut, so readers bound the length with strnlen.
  vs_tlnrnr_t n{};
  std::memcpy(n.tlnrnr, text.data(), std::min(text.size(), sizeof n.tlnrnr));
  return n;
}

std::string egtyphw_text(vs_egtyphw_t type) {
  char out[201] = {};
  FrvGetStringFromEgtyphw(out, sizeof out, type);
  return out;
}

// The text of column 8: the key type, or a function key's only feature.
std::string contents_text(const TaData& key) {
  // A function key with two or more features shows its type; with none the cell stays empty, so
  // front() below is reached only with exactly one.
  if (FrvGetTatypFromString(key.type.c_str()) != VS_TATYP_FKT || key.features.size() > 1) return key.type;
  if (key.features.empty()) return {};
  char out[201] = {};
  FrvGetStringFromTalm(out, sizeof out, key.features.front().lm);
  return out;
}

// Terminal types whose I key has no label of its own.
bool without_label(vs_egtyp_t type) {
  switch (static_cast<int>(type)) {
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 21: case 27: case 33: case 40:
    case 41: return true;
    default: return false;
  }
}

// Hardware types of the QZ34/QZ36 line whose add-on keypads count for the keypad bits.
bool keypad_family(vs_egtyphw_t type) {
  switch (static_cast<int>(type)) {
    case 24: case 25: case 27: case 28: case 37: case 38: case 40: case 41: case 43: case 44: return true;
    default: return false;
  }
}

}  // namespace

// ---- page

CTastenPage::CTastenPage(CTlnSheet& sheet)
    : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_TASTEN), sheet_(sheet), grid_(*this) {}

void CTastenPage::do_data_exchange(ui::DataExchange& dx) { dx.radio(IDC_TASTEN_ALL, radio_); }

void CTastenPage::FetchKeys() { sheet_.Data().GetTaIdList(keys_, filter_); }

bool CTastenPage::on_init_dialog() {
  radio_ = 1;
  PropertyPage::on_init_dialog();
  FetchKeys();
  if (grid_.attach(*this, IDC_TASTEN_GRID)) grid_.initialize();
  return true;
}

bool CTastenPage::on_set_active() {
  // Runs before FillRows because column 2 is built from the second numbers.
  sheet_.Data().LoadZwRnrInfo();
  grid_.FillRows();
  return PropertyPage::on_set_active();
}

bool CTastenPage::on_kill_active() {
  // If the open cell cannot be taken over, the answer is false at once, and neither on_apply nor
  // the base call runs.
  if (!grid_.transfer_current_cell()) return false;
  grid_.reset_current_cell(true);
  on_apply();
  // FillRows shows these columns again when the page next becomes active.
  grid_.hide_cols(1, 11);
  return PropertyPage::on_kill_active();
}

void CTastenPage::UpdateFilter() {
  const bool all = check_state(IDC_TASTEN_ALL) != 0;
  const bool unusable = check_state(IDC_TASTEN_UNUSABLE) != 0;
  // Both controls fold into one number: the All button gives 1 with the Unusable box checked and 2
  // without it; any other radio choice gives 3 with the box and 4 without.
  filter_ = all ? (unusable ? 1 : 2) : (unusable ? 3 : 4);
  FetchKeys();
  grid_.FillRows();
}

bool CTastenPage::on_command(int id, unsigned code) {
  if (code != ui::BN_CLICKED) return false;
  switch (id) {
    case IDC_TASTEN_ALL:
    case IDC_TASTEN_ASSIGNED:
    case IDC_TASTEN_UNUSABLE: UpdateFilter(); return true;
    case IDC_TASTEN_PROPERTIES: OnProperties(); return true;
    case IDC_TASTEN_DELETE: OnDelete(); return true;
    default: return false;
  }
}

void CTastenPage::OnDelete() {
  CTlnDlgData& data = sheet_.Data();
  for (const vs_id_t& taid : grid_.GetSelectedKeys()) {
    TaData key;
    if (!data.GetTaData(taid, key)) continue;
    const vs_tatyp_t type = FrvGetTatypFromString(key.type.c_str());
    // A key of these types is passed over while the rest of the selection is still deleted. The
    // loop runs over copied ids, so deletions cannot disturb it.
    if (type == VS_TATYP_NONE || type == VS_TATYP_I) continue;
    data.DeleteKey(taid);
    set_modified();
  }
  FetchKeys();
  enable(IDC_TASTEN_DELETE, false);
  enable(IDC_TASTEN_PROPERTIES, false);
  grid_.FillRows();
}

void CTastenPage::OnProperties() {
  CTlnDlgData& data = sheet_.Data();
  const std::vector<vs_id_t> selected = grid_.GetSelectedKeys();
  if (selected.empty()) return;
  // Counts the selected ids, not the keys found. When it is 1 and keys is not empty, keys.begin()
  // is the selected key.
  const size_t n = selected.size();
  TaDataMap keys;
  TaEntryMap entries;
  std::string incoming;
  for (const vs_id_t& taid : selected) {
    TaData key;
    if (data.GetTaData(taid, key)) keys[taid] = key;
  }
  if (keys.empty()) return;
  if (n == 1) {
    TaEntry entry;
    entry.taid = selected.front();
    entry.data = keys.begin()->second;
    // Only the first four characters form the main number under which the list is looked up:
    // "12345" asks for "1234".
    incoming = entry.data.incoming.substr(0, 4);
    if (!incoming.empty()) data.GetSecondNumbers(number_of(incoming), entry.numbers);
    entry.count = static_cast<uint32_t>(entry.numbers.size());
    entries[entry.taid] = entry;
  }
  // The terminals of the keys: their types and the add-on keypad bits.
  const auto last_key = keys.find(selected.back());
  // The last selected key stands for the selection: its terminal gives the adapter, which is 0 if
  // the key or the terminal is not found.
  const vs_eginfo_t* last = last_key != keys.end() ? data.Terminal(last_key->second.egid) : nullptr;
  const vs_egtyp_t single_type = n == 1 && last ? last->egtyp : static_cast<vs_egtyp_t>(0);
  const uint32_t adapter = last ? last->adapter : 0;
  std::set<vs_id_t, IdLess> terminals;
  // The set drops repeats, so two keys of one terminal count it once, and the loop below runs in
  // id order, not in the order of selection.
  for (const auto& [taid, key] : keys) terminals.insert(key.egid);
  std::vector<vs_egtyphw_t> hardware;
  uint32_t keypad_bits = 0;
  bool family_met = false;
  for (const vs_id_t& egid : terminals) {
    const vs_eginfo_t* t = data.Terminal(egid);
    if (!t) continue;
    hardware.push_back(t->egtyphw);
    if (keypad_family(t->egtyphw)) {
      family_met = true;
      // Terminals outside the family add nothing: two family terminals with adapters 1 and 4
      // beside any other terminal give 5.
      keypad_bits |= t->adapter;
    } else if (!family_met) {
      keypad_bits = 0;
    }
  }
  std::sort(hardware.begin(), hardware.end());
  hardware.erase(std::unique(hardware.begin(), hardware.end()), hardware.end());

  CTaPropSheet sheet(handle(), true, single_type, keypad_bits);
  sheet.candidates = &sheet_.Candidates();
  sheet.SetKeys(keys, adapter);
  sheet.hardware_types = hardware;
  if (CBeistPage* labels = sheet.BeistPage()) labels->SetBeistInfo(data.GetBeistInfo(*terminals.begin()));
  if (n == 1) {
    sheet.SetKeyEntries(entries);
    sheet.current_type = FrvGetTatypFromString(keys.begin()->second.type.c_str());
  }
  if (sheet.do_modal(handle()) != ui::IDOK) return;

  if (CBeistPage* labels = sheet.BeistPage()) {
    vs_egbeistinfo_t record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    labels->GetBeistInfo(record);
    for (const vs_id_t& egid : terminals) data.SetBeistInfo(egid, record);
  }
  for (const auto& [taid, key] : sheet.keys) data.SetTaData(taid, key);
  if (n == 1) {
    // Every entry stores its list under its main number; an entry whose last second number was
    // deleted stores its empty list, so that the deletion reaches the system.
    for (const auto& [taid, entry] : sheet.entries) {
      const std::string main = entry.numbers.empty()
                                   ? entry.data.incoming.substr(0, 4)
                                   : std::string(entry.numbers.front().ernr.tlnrnr,
                                                 strnlen(entry.numbers.front().ernr.tlnrnr, 4));
      if (!main.empty()) data.SetSecondNumbers(number_of(main), entry.numbers);
    }
    // If the sheet hands back no entry at all, the list under the key's original number is
    // emptied.
    if (sheet.entries.empty() && !incoming.empty()) data.SetSecondNumbers(number_of(incoming), {});
  }
  set_modified();
  FetchKeys();
  grid_.FillRows();
}

// ---- grid

const vs_id_t* CTastenGrid::KeyOfRow(int row) const {
  // Row 0 is the header. Sorting moves rows, so the lookup goes by the hidden number: a key filled
  // in as row 3 and sorted to row 1 still carries "3". An empty cell reads as 0, which rows_ never
  // holds. The pointer is good until FillRows clears rows_.
  if (row < 1 || row > row_count()) return nullptr;
  auto it = rows_.find(std::atoi(value(row, kRowKeyCol).c_str()));
  return it == rows_.end() ? nullptr : &it->second;
}

void CTastenGrid::on_initial_update() {
  allow_resizing(false, false);
  set_row_selection(true, true);
  set_col_count(kColumns);
  set_row_count(0);
  for (int col = 1; col <= 12; ++col)
    style_cell(0, col, [&](ui::CellStyle& s) {
      s.control = ui::CellKind::Static;
      s.read_only = true;
      s.bold = false;
      s.align = ui::HAlign::Center;
      s.value = text_of(kHeaders[col]);
    });
  for (int col = 0; col <= 12; ++col) set_col_width(col, kWidths[col]);
  fit_col_widths(1, 11);
  // The values in kWidths are lower bounds: a column fitted to 25 with a bound of 30 becomes 30,
  // one fitted to 60 keeps 60.
  for (int col = 1; col <= 11; ++col) set_col_width(col, std::max(col_width(col), kWidths[col]));
  hide_cols(0, 0);
  hide_cols(12, 13);
  set_frozen_cols(2);
}

void CTastenGrid::FillRows() {
  CTlnSheet& sheet = page_.Sheet();
  CTlnDlgData& data = sheet.Data();
  set_read_only_lock(false);
  clear_selection();
  if (row_count() > 0) remove_rows(1, row_count());
  page_.FetchKeys();
  const std::list<vs_id_t>& keys = page_.Keys();
  insert_rows(1, static_cast<int>(keys.size()));
  rows_.clear();
  const unsigned version = sheet.InterfaceVersion();
  // The interface version decides which system parameter limits the digits of column 10; a result
  // of 0 or less makes the mask fall back to 4.
  const int outgoing_digits = static_cast<int>(sheet.Candidates().GetSystemParameter(
      version < 15 ? VS_SYSPARAM_MAX_TLNRNR_LEN : VS_SYSPARAM_MAX_ZIELRNR_LEN));
  int row = 1;
  for (const vs_id_t& taid : keys) {
    rows_[row] = taid;
    set_value(row, kRowKeyCol, std::to_string(row));
    TaData key;
    data.GetTaData(taid, key);
    set_value(row, 1, key.terminal);
    if (!key.incoming.empty()) {
      std::vector<vs_zwrnrinfo_t> entries;
      data.GetSecondNumbers(number_of(key.incoming), entries);
      std::string seconds;
      for (const vs_zwrnrinfo_t& e : entries) {
        const std::string z(e.zwrnr.tlnrnr, strnlen(e.zwrnr.tlnrnr, sizeof e.zwrnr.tlnrnr));
        // Skipping blanks before the separator is added keeps stray commas out: "21", "" and "22"
        // give "21, 22".
        if (z.empty()) continue;
        if (!seconds.empty()) seconds += ", ";
        seconds += z;
      }
      set_value(row, 2, seconds);
    }
    set_value(row, 3, key.hardware);
    // Only three zeros together mean that the key has no position; 0, 1, 3 is shown as it is.
    // CanEditKey applies the same test.
    const bool none = key.display.module == 0 && key.display.level == 0 && key.display.key == 0;
    set_value(row, 4, none ? "-" : std::to_string(key.display.module));
    set_value(row, 5, none ? "-" : std::to_string(key.display.level));
    set_value(row, 6, none ? "-" : std::to_string(key.display.key));
    set_value(row, 7, key.label);
    set_value(row, 8, contents_text(key));
    set_value(row, 9, key.incoming);
    set_value(row, 10, key.outgoing);
    set_value(row, 11, key.clip);
    set_value(row, 12, key.ringer);
    style_cell(row, 7, [](ui::CellStyle& s) { s.max_length = 32; });
    for (int col : {9, 11})
      style_cell(row, col, [](ui::CellStyle& s) {
        s.control = ui::CellKind::Masked;
        s.mask_digits = 4;
      });
    style_cell(row, 10, [&](ui::CellStyle& s) {
      s.control = ui::CellKind::Masked;
      s.mask_digits = outgoing_digits > 0 ? outgoing_digits : 4;
    });
    ++row;
  }
  ApplyRowStyles();
  // Every text fits its column.
  fit_col_widths(1, 11);
  for (int col = 1; col <= 11; ++col) set_col_width(col, std::max(col_width(col), kWidths[col]));
  set_read_only_lock(true);
  hide_cols(1, 11, false);
  page_.enable(IDC_TASTEN_DELETE, false);
  page_.enable(IDC_TASTEN_PROPERTIES, false);
}

void CTastenGrid::ApplyRowStyles() {
  CTlnSheet& sheet = page_.Sheet();
  const unsigned version = sheet.InterfaceVersion();
  for (int row = 1; row <= row_count(); ++row) {
    const vs_id_t* taid = KeyOfRow(row);
    TaData key;
    if (!taid || !sheet.Data().GetTaData(*taid, key)) continue;
    const vs_tatyp_t t = FrvGetTatypFromString(key.type.c_str());
    for (int col : {1, 2, 3, 4, 5, 6, 8}) GrayGridCellText(*this, row, col);
    bool label = true;
    if (t == VS_TATYP_I) {
      const vs_eginfo_t* terminal = sheet.Data().Terminal(key.egid);
      label = !(terminal && without_label(terminal->egtyp));
    } else if (t == VS_TATYP_DP) {
      label = version >= 3;
    } else {
      label = !(key.features.size() == 1 && key.features.front().lm == VS_TALM_ACD_HERAUS);
    }
    // An EX key opens columns 9, 10 and 11, a DS key 10 and 11 but not 9, and a function key none
    // of the three.
    const bool in = t == VS_TATYP_IX || t == VS_TATYP_MI || t == VS_TATYP_EX || t == VS_TATYP_ME;
    const bool out = t == VS_TATYP_EX || t == VS_TATYP_DS || t == VS_TATYP_DT;
    const bool id = in || t == VS_TATYP_DS || t == VS_TATYP_DT;
    const std::pair<int, bool> cells[] = {{7, label}, {9, in}, {10, out}, {11, id}};
    for (const auto& [col, editable] : cells) {
      if (editable)
        NormalGridCellText(*this, row, col);
      else
        GrayGridCellText(*this, row, col);
    }
  }
  // Sorting waits until every row is styled, because the loop above goes by row position. The
  // qualified call hands these sort keys straight to the base class.
  ui::SortRequest request{1, row_count(),
                          {{1, true, ui::text_less}, {4, true, ui::number_less}, {5, true, ui::number_less},
                           {6, true, ui::number_less}}};
  Grid::sort_rows(request);
}

void CTastenGrid::sort_rows(ui::SortRequest& request) {
  if (request.keys.empty()) return Grid::sort_rows(request);
  // Only the first requested column counts; the others are filled in to order rows with equal
  // cells. Sorting column 5 downwards gives 5 descending, then 4 and 6 ascending, then the text of
  // column 1.
  ui::SortKey first = request.keys.front();
  std::vector<ui::SortKey> keys;
  if (first.col >= 4 && first.col <= 6) {
    keys.push_back({first.col, first.ascending, ui::number_less});
    for (int c = 4; c <= 6; ++c)
      if (c != first.col) keys.push_back({c, true, ui::number_less});
    keys.push_back({1, true, ui::text_less});
  } else {
    keys.push_back({first.col, first.ascending, ui::text_less});
    for (int c = 4; c <= 6; ++c) keys.push_back({c, true, ui::number_less});
  }
  request.keys = keys;
  Grid::sort_rows(request);
}

bool CTastenGrid::on_validate_cell(int row, int col) {
  const vs_id_t* taid = KeyOfRow(row);
  if (!taid) return true;
  CTlnDlgData& data = page_.Sheet().Data();
  TaData key;
  if (!data.GetTaData(*taid, key)) return true;
  std::string text = control_text();
  switch (col) {
    case 7: key.label = text; break;
    case 9:
      if (!CheckKeyNumber(page_.handle(), key.type, text)) return false;
      key.incoming = text;
      break;
    case 10:
      if (!CheckAccessCodeNumber(page_.handle(), key.type, text)) return false;
      key.outgoing = text;
      break;
    case 11:
      text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
      key.clip = text;
      break;
    default: return true;
  }
  page_.set_modified();
  // The whole key goes back, but it was read at the start of this call, so the other fields keep
  // their current values. Columns without a case above never get here.
  data.SetTaData(*taid, key);
  return true;
}

bool CTastenGrid::CanEditKey(int row, size_t selected) const {
  const vs_id_t* taid = KeyOfRow(row);
  TaData key;
  if (!taid || !page_.Sheet().Data().GetTaData(*taid, key)) return false;
  const vs_tatyp_t t = FrvGetTatypFromString(key.type.c_str());
  if (t == VS_TATYP_DP) return false;
  if (key.display.module == 0 && key.display.level == 0 && key.display.key == 0) return false;
  if (t == VS_TATYP_I) {
    if (selected > 1) return false;
    if (key.hardware == egtyphw_text(static_cast<vs_egtyphw_t>(42))) return false;
  }
  // Several keys can be edited together only if each is a function key without features;
  // UpdateButtons asks row by row with the same count.
  if (selected > 1) return t == VS_TATYP_FKT && key.features.empty();
  return true;
}

bool CTastenGrid::CanDeleteKey(int row) const {
  const vs_id_t* taid = KeyOfRow(row);
  TaData key;
  if (!taid || !page_.Sheet().Data().GetTaData(*taid, key)) return false;
  const int t = FrvGetTatypFromString(key.type.c_str());
  return t != VS_TATYP_I && t != VS_TATYP_DP && t != 13;
}

std::vector<vs_id_t> CTastenGrid::GetSelectedKeys() const {
  std::vector<int> rows = selected_rows();
  if (rows.empty() && current_row() >= 1) rows.push_back(current_row());
  std::vector<vs_id_t> keys;
  for (int row : rows)
    if (const vs_id_t* taid = KeyOfRow(row)) keys.push_back(*taid);
  return keys;
}

void CTastenGrid::UpdateButtons() {
  // Both buttons go off first, so each early return below leaves them off.
  page_.enable(IDC_TASTEN_PROPERTIES, false);
  page_.enable(IDC_TASTEN_DELETE, false);
  const std::vector<int> rows = selected_rows();
  if (rows.empty()) return;
  for (const ui::Range& r : selection())
    if (r.top <= 0) return;  // the whole table
  bool edit = true, remove = true;
  for (int row : rows) {
    edit = edit && CanEditKey(row, rows.size());
    remove = remove && CanDeleteKey(row);
  }
  page_.enable(IDC_TASTEN_PROPERTIES, edit);
  page_.enable(IDC_TASTEN_DELETE, remove);
}

void CTastenGrid::on_changed_selection() { UpdateButtons(); }

void CTastenGrid::on_double_click(int row, int) {
  if (CanEditKey(row, 1)) {
    // OnProperties works on the selection, so it is first narrowed to the clicked row, matching
    // the count of 1 just checked.
    select_range({row, 0, row, col_count()});
    page_.OnProperties();
  }
}

std::unique_ptr<ui::PropertyPage> MakeTastenPage(CTlnSheet& sheet) { return std::make_unique<CTastenPage>(sheet); }

}  // namespace frvsubscriber
