/*
 * Shows a manager/secretary team as three groups of three rows, with managers at positions 1 to 3
 * on the left and secretaries at 4 to 6 on the right. FillMembers loads the members into two maps
 * from position to terminal id, one original and one current. Validated input changes only the
 * current map. CollectChanges then compares the two and records removals and placements as pending
 * rows. The service version decides whether a manager may hold more than one position.
 */
#include "frvteamdlg/boss_grid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frvtools/enumtexts.h"
#include "frvtools/feature_tables.h"
#include "frvtools/service_calls.h"
#include "ui/host.h"

namespace frvteamdlg {

namespace ui = platform::ui;

namespace {

constexpr int kLabel = 0, kManagerPos = 1, kManager = 2, kSecretaryPos = 3, kSecretary = 4;
constexpr int kNumberRows[] = {1, 4, 7};

bool is_manager(int pos) { return pos >= 1 && pos <= 3; }

}  // namespace

CChefSekTmGrid::CChefSekTmGrid(CTmDlgData& data, MemberGridTexts texts, std::string manager, std::string secretary)
    : CTmGridBase(data, VS_TEAMTYP_CHEFSEK, std::move(texts)),
      manager_(std::move(manager)),
      secretary_(std::move(secretary)) {}

// Position 2 gives row 3*2-2 = 4 in the manager column, position 5 gives row 3*5-11 = 4 in the
// secretary column.
void CChefSekTmGrid::CellOf(int pos, int& row, int& col) {
  row = pos <= 3 ? 3 * pos - 2 : 3 * pos - 11;
  col = pos <= 3 ? kManager : kSecretary;
}

// The reverse of CellOf; 0 means that the cell is no number cell. Row 7 in the secretary column
// gives 2 + 1 + 3 = 6.
int CChefSekTmGrid::PositionOf(int row, int col) {
  if ((col != kManager && col != kSecretary) || row < 1 || row > 7 || (row - 1) % 3 != 0) return 0;
  return (row - 1) / 3 + 1 + (col == kSecretary ? 3 : 0);
}

void CChefSekTmGrid::on_initial_update() {
  ReadMask();
  version = frvtools::telvo_version_or(1);
  set_col_count(4);
  set_row_count(9);
  set_frozen_rows(0);
  set_frozen_cols(0);
  // The hidden column to the left of each number column holds the position as text; FillMembers
  // and on_validate_cell write it.
  hide_cols(kManagerPos, kManagerPos);
  hide_cols(kSecretaryPos, kSecretaryPos);
  set_read_only_lock(false);
  set_value(0, kManager, manager_);
  set_value(0, kSecretary, secretary_);
  for (int g : kNumberRows) {
    set_value(g, kLabel, texts_.number);
    set_value(g + 1, kLabel, texts_.name);
    set_value(g + 2, kLabel, texts_.hardware);
  }
  set_read_only_lock(true);
  style_range({0, 0, 0, 4}, [](ui::CellStyle& s) { s.bold = false; });
  style_range({0, kLabel, 9, kLabel}, [](ui::CellStyle& s) { s.read_only = true; });
  // A line of width 2 under the hardware-type rows of the first two groups separates the groups.
  for (int row : {3, 6}) style_range({row, 0, row, 4}, [](ui::CellStyle& s) { s.bottom_border = 2; });
  for (int col : {kManager, kSecretary}) {
    for (int g : kNumberRows) {
      style_cell(g, col, [&](ui::CellStyle& s) {
        s.control = ui::CellKind::Masked;
        s.mask_digits = mask_;
        s.valign = ui::VAlign::Center;
      });
      // Name and hardware come from the terminal that was found, so these two rows cannot be typed
      // into.
      style_range({g + 1, col, g + 2, col}, [](ui::CellStyle& s) {
        s.read_only = true;
        s.text_colour = ui::sys_colour(ui::COLOR_GRAYTEXT);
      });
    }
  }
  set_col_width(kLabel, 104);  // wide enough for the row labels in every language
  set_col_width(kManager, 159);
  set_col_width(kSecretary, 159);
  allow_resizing(true, true);
  set_current_cell(1, kManager);
}

void CChefSekTmGrid::ClearNumberCells() {
  set_read_only_lock(false);
  for (int col : {kManager, kSecretary})
    for (int g : kNumberRows) set_value(g, col, "");
  set_read_only_lock(true);
}

// A pair is complete when both sides are filled or both are empty. Row 4 gives k = 2 and compares
// positions 2 and 5.
bool CChefSekTmGrid::IsPairComplete(int row) const {
  const int k = (row - 1) / 3 + 1;
  return m_mapCurPos.count(k) == m_mapCurPos.count(k + 3);
}

void CChefSekTmGrid::UpdateComplete() {
  m_bComplete = true;
  for (int g : kNumberRows)
    if (!(m_bComplete = IsPairComplete(g))) break;
}

// Reloads the grid and drops unsaved changes. While the members are not yet known it returns early
// and leaves everything as it is.
void CChefSekTmGrid::FillMembers() {
  if (!data_.members_known) return;
  const std::vector<uint32_t> members = data_.loaded_members();
  m_mapOrigPos.clear();
  m_mapCurPos.clear();
  ClearPending();
  ClearNumberCells();
  set_read_only_lock(false);
  for (uint32_t egid : members) {
    MemberBinding* b = data_.member(egid);
    if (!b) continue;  // its record could not be read: not shown, never written
    const vs_teamtlninfo_t& rec = *b->Get(true);
    const TeamTlnRow row = MemberRow(rec);
    std::vector<int> positions;
    const bool manager = is_manager(static_cast<int>(rec.pos[0]));
    for (uint32_t p : rec.pos) {
      // A zero ends the list of positions.
      if (p == 0) break;
      if (p >= 1 && p <= kBossPositions) positions.push_back(static_cast<int>(p));
      // Before version 10 a manager has one position only, so later slots are ignored; secretaries
      // may have several in any version.
      if (manager && version < 10) break;
    }
    for (int p : positions) {
      // Both maps start out equal, so CollectChanges finds no difference until a cell is edited.
      m_mapOrigPos[p] = egid;
      m_mapCurPos[p] = egid;
      int r = 0, c = 0;
      CellOf(p, r, c);
      set_value(r, c - 1, std::to_string(p));
      set_value(r, c, row.number);
      set_value(r + 1, c, row.name);
      set_value(r + 2, c, row.hardware);
    }
  }
  set_read_only_lock(true);
  UpdateComplete();
  m_bRefill = false;
}

// Looks up the typed number and either takes the terminal into the current map or puts the old
// cell value back. Empty text frees the position.
bool CChefSekTmGrid::on_validate_cell(int row, int col) {
  const int pos = PositionOf(row, col);
  if (pos == 0) return Grid::on_validate_cell(row, col);
  const std::string text = TypedNumber(control_text());
  set_read_only_lock(false);
  set_value(row, col - 1, std::to_string(pos));
  set_read_only_lock(true);
  TeamTlnRow found;
  bool accept = true;
  if (!text.empty()) {
    if (!FindTerminal(found, text, owner)) {
      accept = false;
    } else {
      CTmDlgData::RowFromTerminal(found, found.terminal);
      int e = 0;
      if (FindPosition(frvtools::id_value(found.terminal.egid), e)) {
        const bool here_manager = is_manager(pos), there_manager = is_manager(e);
        // From version 10 a terminal may repeat within its own role but not across roles; before
        // that only secretaries may repeat. A terminal at 1 that is typed at 2 is accepted by
        // version 10 and refused by version 9; at 4 and then 5 both accept it.
        const bool refused = version >= 10 ? here_manager != there_manager : here_manager || there_manager;
        if (refused) {
          ui::host().message_box(owner, texts_.duplicate, texts_.caption, ui::MB_OK);
          accept = false;
        }
      }
    }
  }
  if (accept) {
    set_read_only_lock(false);
    if (text.empty())
      m_mapCurPos.erase(pos);
    else
      m_mapCurPos[pos] = frvtools::id_value(found.terminal.egid);
    set_value(row + 1, col, text.empty() ? "" : found.name);
    set_value(row + 2, col, text.empty() ? "" : found.hardware);
    set_read_only_lock(true);
    set_control_text(text);
    m_bDirty = true;
  } else {
    set_control_text(value(row, col));
  }
  UpdateComplete();
  return Grid::on_validate_cell(row, col);
}

void CChefSekTmGrid::RemoveMember(uint32_t egid) { MarkRemoved(egid); }

// Prepares one pending row per terminal, however many of its positions changed; m_vecPlaced stops
// the second round. A terminal without a current position is ignored.
void CChefSekTmGrid::AddMember(uint32_t egid, int pos) {
  if (std::find(m_vecPlaced.begin(), m_vecPlaced.end(), egid) != m_vecPlaced.end()) return;
  int at = 0;
  if (!FindPosition(egid, at)) return;
  TeamTlnRow row;
  int r = 0, c = 0;
  CellOf(pos, r, c);
  if (FindTerminal(row, TypedNumber(value(r, c)), owner)) {
    CTmDlgData::RowFromTerminal(row, row.terminal);
    row.valid = true;
  }
  const bool secretary = !is_manager(pos);
  if (secretary || version >= 10) {
    int k = 0;
    // The row carries all current positions of the terminal, at most three, and not just the
    // changed one.
    for (const auto& [p, id] : m_mapCurPos)
      if (id == egid && k < 3) row.pos[k++] = static_cast<uint32_t>(p);
  } else {
    row.pos[0] = static_cast<uint32_t>(pos);
  }
  row.type = TypeText(secretary ? VS_TEAMTLNTYP_SEK : VS_TEAMTLNTYP_CHEF);
  m_mapPending[egid] = row;
  m_vecPlaced.push_back(egid);
}

// Compares both maps position by position. If A held 1 and B held 2, and B now stands at 1 alone,
// position 1 removes A and places B; position 2 finds B still present and adds nothing more.
bool CChefSekTmGrid::CollectChanges() {
  if (!m_bDirty) return true;
  for (int p = 1; p <= kBossPositions; ++p) {
    const auto o = m_mapOrigPos.find(p);
    const auto c = m_mapCurPos.find(p);
    const bool has_o = o != m_mapOrigPos.end(), has_c = c != m_mapCurPos.end();
    int q = 0;
    if (has_o && (!has_c || o->second != c->second)) {
      // A terminal that lost this position but still holds another is placed again with what
      // remains, not removed.
      if (FindPosition(o->second, q))
        AddMember(o->second, q);
      else
        RemoveMember(o->second);
    }
    if (has_c && (!has_o || o->second != c->second)) AddMember(c->second, p);
  }
  return true;
}

unsigned CChefSekTmGrid::CheckTimeout(bool extension, unsigned pending) const {
  return extension ? 0 : FrvEstimateTimeoutVal(VS_TEAMTYP_CHEFSEK, TELVOOP_1, pending);
}

// Copies every slot of the row, zeros included, and stops at 30 so that the array is not overrun.
void CChefSekTmGrid::OtherPositions(const TeamTlnRow& row, uint32_t (&slots)[30], int& used) const {
  for (uint32_t p : row.pos)
    if (used < 30) slots[used++] = p;
}

}  // namespace frvteamdlg
