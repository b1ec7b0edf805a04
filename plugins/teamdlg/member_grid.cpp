/*
 * Keeps the edits made in the member grid apart from the team data until they have been checked.
 * FillMembers loads the same members into m_mapOrigPos and m_mapCurPos, and validated cells then
 * change only m_mapCurPos. CollectChanges turns the differences between the two maps into
 * m_mapPending, AcceptCheck has the telephone system judge those rows, and CommitMembers hands
 * them to the team data. The calls need that order, since each step works on what the one before
 * it left. The base class carries look-up, checks and hand-over; CReihenTmGrid adds the rows and
 * their positions.
 */
#include "frvteamdlg/member_grid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frvtools/enumtexts.h"
#include "frvtools/feature_tables.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/tokens.h"
#include "ui/host.h"

namespace frvteamdlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

enum Col { kId = 0, kPos = 1, kNumber = 2, kName = 3, kHardware = 4 };

// Replaces the first %s only; a pattern without one comes back unchanged, and other percent signs
// have no meaning here.
std::string format_s(const std::string& pattern, const std::string& value) {
  std::string out = pattern;
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

// Terminal kinds that may be team members (first and second mask word).
constexpr unsigned kTeamMask1 = 0x022019A0, kTeamMask2 = 0x18;

}  // namespace

// The text is cut to four characters before the blanks go, so a blank uses up one of the four: "1
// 234" becomes "1 23" and then "123".
std::string TypedNumber(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 4))
    if (c != ' ') out += c;
  return out;
}

CTmGridBase::CTmGridBase(CTmDlgData& data, vs_teamtyp_t team, MemberGridTexts texts)
    : data_(data), team_(team), texts_(std::move(texts)) {
  // The default texts are used only when the caller gave no codes at all. The table also decides
  // what counts as a conflict, because Check ignores a code that has no entry.
  if (texts_.codes.empty())
    texts_.codes = {
        {8, "The terminal can be set up in a team, but certain team keys cannot be configured at their default "
            "positions according to the team definition."},
        {16, "The terminal can be set up in a team, but not all team keys can be configured. (Possible reason: not "
             "enough unassigned keys are available on the terminal.)"},
        {32, "The terminal cannot be set up in a team, as the type of terminal is not team-capable."},
        {64, "The terminal cannot be set up in a team, as the HW type is not team-capable."},
        {0x4000, "The terminal cannot be added to the team, because\nthe terminal type is not compatible to the "
                 "already existing team terminals."},
        {0x8000, "The terminal cannot be set up in this team, because it is\nalready set up in another team "
                 "(terminals\nof this type can only be set up in one team)."},
        {0x10000, "The terminal cannot be set up in this team, because it is\nalready set up in a VTel group."},
    };
}

CReihenTmGrid::CReihenTmGrid(CTmDlgData& data, vs_teamtyp_t team, vs_teamtlntyp_t member, MemberGridTexts texts)
    : CTmGridBase(data, team, std::move(texts)), member_(member) {}

// Pending rows carry the member type as this text, and Check turns it back into the enum. The
// zeroed buffer gives an empty string when nothing is written to it.
std::string CTmGridBase::TypeText(vs_teamtlntyp_t type) const {
  char buf[64] = {};
  FrvGetStringFromTeamtlnTyp(buf, sizeof buf, type);
  return buf;
}

// The number cell lies inside the range locked first, so it has to be opened again afterwards; in
// the other order it would end up read-only. The mask width comes from mask_, so ReadMask must
// have run before.
void CReihenTmGrid::StyleRow(int row) {
  style_range({row, kPos, row, kHardware}, [&](ui::CellStyle& s) {
    s.read_only = true;
    s.text_colour = ui::sys_colour(ui::COLOR_GRAYTEXT);
  });
  style_cell(row, kNumber, [&](ui::CellStyle& s) {
    s.read_only = false;
    s.text_colour = ui::kColourDefault;
    s.control = ui::CellKind::Masked;
    s.mask_digits = mask_;
    s.valign = ui::VAlign::Center;
  });
  style_cell(row, kId, [](ui::CellStyle& s) { s.read_only = true; });
}

void CTmGridBase::ReadMask() {
  unsigned len = 4;
  try {
    // A failed result or a length of 0 leaves mask_ as it was.
    if (com::SUCCEEDED(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNRNR_LEN, &len)) && len > 0) mask_ = static_cast<int>(len);
  } catch (const com::ComError&) {
    mask_ = 4;  // the longest call number of every release
  }
}

void CReihenTmGrid::on_initial_update() {
  ReadMask();
  // One row more than there are members, up to 30: an empty team gets 1 row, 29 members get 30,
  // and 30 members get no entry row.
  const int n = std::min(m_nMembers + 1, kMaxMembers);
  set_col_count(4);
  set_row_count(n);
  hide_cols(kId, kId);
  set_frozen_rows(0);
  const std::string* heads[] = {&texts_.position, &texts_.number, &texts_.name, &texts_.hardware};
  set_read_only_lock(false);
  for (int c = 1; c <= 4; ++c) {
    set_value(0, c, *heads[c - 1]);
    style_cell(0, c, [](ui::CellStyle& s) { s.bold = false; });
  }
  set_read_only_lock(true);
  const int widths[] = {80, 45, 80, 135, 135};
  for (int c = 0; c <= 4; ++c) set_col_width(c, widths[c]);
  allow_resizing(true, true);
  for (int r = 1; r <= n; ++r) StyleRow(r);
}

void CReihenTmGrid::FillMembers() {
  if (!data_.members_known) return;
  const std::vector<uint32_t> members = data_.loaded_members();
  const int count = static_cast<int>(members.size());
  // With no members so far and three loaded, three rows go in above the entry row, which moves
  // from row 1 to row 4.
  if (count > m_nMembers) {
    insert_rows(m_nMembers + 1, count - m_nMembers);
    for (int r = m_nMembers + 1; r <= count; ++r) StyleRow(r);
    m_nMembers = count;
  }
  if (row_count() < std::min(m_nMembers + 1, kMaxMembers)) {
    const int from = row_count() + 1;
    set_row_count(std::min(m_nMembers + 1, kMaxMembers));
    for (int r = from; r <= row_count(); ++r) StyleRow(r);
  }
  // The edit state is dropped together with the cell contents, so edits that were not committed
  // are lost on a refill.
  m_mapOrigPos.clear();
  m_mapCurPos.clear();
  m_mapPending.clear();
  m_vecPlaced.clear();
  set_read_only_lock(false);
  if (m_nMembers > 0) set_value_range({1, kId, m_nMembers, kHardware}, "");
  int r = 1;
  for (uint32_t egid : members) {
    MemberBinding* b = data_.member(egid);
    // A member without a record is skipped and r does not advance, so the filled rows stay
    // contiguous.
    if (!b) continue;
    const vs_teamtlninfo_t& rec = *b->Get(true);
    const TeamTlnRow row = MemberRow(rec);
    set_value(r, kId, std::to_string(egid));
    set_value(r, kPos, std::to_string(rec.pos[0]));
    set_value(r, kNumber, row.number);
    set_value(r, kName, row.name);
    set_value(r, kHardware, row.hardware);
    // Both maps start out equal; CollectPositions therefore finds no difference until a cell is
    // edited.
    m_mapOrigPos[static_cast<int>(rec.pos[0])] = egid;
    m_mapCurPos[static_cast<int>(rec.pos[0])] = egid;
    ++r;
  }
  set_read_only_lock(true);
  if (m_nMembers >= 1) {
    ui::SortRequest by_position;
    by_position.first_row = 1;
    by_position.last_row = std::min(m_nMembers, row_count());
    by_position.keys = {{kPos, true, ui::number_less}};
    // The call names Grid explicitly because the override in this class would replace both the
    // keys and the row range set here. The cells hold text, so number_less is needed to put
    // position 10 after 2.
    Grid::sort_rows(by_position);
  }
  m_bRefill = false;
  if (m_nMembers < kMaxMembers) set_current_cell(m_nMembers + 1, kNumber);
}

TeamTlnRow CTmGridBase::MemberRow(const vs_teamtlninfo_t& rec) {
  TeamTlnRow row;
  CTmDlgData::RowFromTerminal(row, rec.eginfo);
  if (row.number.empty()) {
    TeamTlnRow found;
    // The stored number may fill all four characters without a terminator, hence the bounded
    // length. If the look-up fails, the row keeps its empty number.
    const std::string stored(rec.eginfo.rnr.tlnrnr, strnlen(rec.eginfo.rnr.tlnrnr, 4));
    if (!stored.empty() && FindTerminal(found, stored, 0)) CTmDlgData::RowFromTerminal(row, found.terminal);
  }
  return row;
}

bool CTmGridBase::AcceptCheck(const std::function<void(const std::string&)>& show,
                              const std::function<bool(const std::string&)>& refused) {
  std::string report;
  bool blocking = false;
  // Team id 0 means that the team does not exist yet.
  const bool ok = data_.team_id() == 0 ? CheckNewTeam(report, blocking) : CheckTeamExtension(report, blocking);
  // A cancelled check arrives here as blocking with an empty report, so the page is kept without a
  // message.
  if (!ok && blocking) {
    ClearPending();
    if (!report.empty()) show(report);
    return data_.pages_valid = false;
  }
  // The question is asked only after a check that did not pass. If the user goes ahead, the
  // pending rows stay in place for CommitMembers.
  if (!ok && refused(report)) {
    ClearPending();
    return data_.pages_valid = false;
  }
  return data_.pages_valid = true;
}

// Searches the edited positions, not the loaded ones; `pos` is left untouched when the terminal is
// not found.
bool CTmGridBase::FindPosition(uint32_t egid, int& pos) const {
  for (const auto& [p, id] : m_mapCurPos)
    if (id == egid) return pos = p, true;
  return false;
}

// Row and position are different numbers, because positions may have gaps and sorting moves the
// rows. With members at positions 1 and 3, position 3 may stand in row 2. The result is -1 when no
// row has the position.
int CReihenTmGrid::RowOfPosition(int pos) const {
  for (int r = 1; r <= m_nMembers && r <= row_count(); ++r)
    if (std::atol(value(r, kPos).c_str()) == pos) return r;
  return -1;
}

// With positions 1, 2 and 4 taken the result is 3; it is 0 when all 30 are taken.
int CReihenTmGrid::NextFreePosition() const {
  for (int p = 1; p <= kMaxMembers; ++p)
    if (!m_mapCurPos.count(p)) return p;
  return 0;
}

bool CTmGridBase::FindTerminal(TeamTlnRow& row, const std::string& number, ui::Handle owner_window) {
  vs_rnrtyp_get2_arg_t arg{};
  // At most four bytes are copied into the zeroed field: a shorter number is padded with zeros,
  // one of four characters has no terminator.
  std::memcpy(arg.tlnrnr.tlnrnr, number.data(), std::min<size_t>(4, number.size()));
  arg.rnrtypmask = kTeamMask1;
  arg.rnrtypmask2 = kTeamMask2;
  const vs_rnrtypmask_t types = FrvRnrTypGet(arg);
  // A matching bit in either mask word is enough; the number is refused only when both words miss.
  if (!(types.rnrtypmask & kTeamMask1) && !(types.rnrtypmask2 & kTeamMask2)) {
    ui::host().message_box(owner_window, format_s(texts_.not_teamable, number), texts_.caption, ui::MB_OK);
    return false;
  }
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session(0);
      vs_tlnrnr_t key = arg.tlnrnr;
      vs_eginfo_t* found = nullptr;
      const com::HRESULT hr = session.telvo()->eginfo_find(&key, &found);
      if (com::SUCCEEDED(hr) && found) row.terminal = *found;
      // The record is copied and its memory released before check_call, which may leave the block
      // by an exception.
      com::CoTaskMemFree(found);
      frvtools::check_call(hr);
      session.end();
    });
    return true;
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
    return false;
  }
}

bool CReihenTmGrid::on_validate_cell(int row, int col) {
  if (col != kNumber) return Grid::on_validate_cell(row, col);
  const std::string text = TypedNumber(control_text());
  // Rows up to m_nMembers hold members; a row beyond that is the entry row, where erasing changes
  // nothing.
  const bool entry_row = row > m_nMembers;
  if (!text.empty()) {
    TeamTlnRow found;
    int already = 0;
    if (!FindTerminal(found, text, owner)) {
      // A refused number is replaced by the cell's previous value before the base class finishes
      // the validation, so neither the grid nor m_mapCurPos changes.
      set_control_text(value(row, col));
      return Grid::on_validate_cell(row, col);
    }
    const uint32_t egid = frvtools::id_value(found.terminal.egid);
    // Duplicates are found by terminal id rather than by the typed digits, and among the edited
    // members, so a member erased earlier may be entered again.
    if (FindPosition(egid, already)) {
      ui::host().message_box(owner, texts_.duplicate, texts_.caption, ui::MB_OK);
      set_control_text(value(row, col));
      return Grid::on_validate_cell(row, col);
    }
    int pos = static_cast<int>(std::atol(value(row, kPos).c_str()));
    // A replaced member hands its position on to the new one. In the entry row the count grows and
    // the smallest free position is taken: with members at 1 and 3, the new one gets position 2
    // and an empty row 4 is inserted below it. The 30th member uses up the entry row, so none is
    // added.
    if (entry_row || !m_mapCurPos.count(pos)) {
      ++m_nMembers;
      if (m_nMembers < kMaxMembers) {
        insert_rows(m_nMembers + 1, 1);
        StyleRow(m_nMembers + 1);
      }
      pos = NextFreePosition();
    }
    CTmDlgData::RowFromTerminal(found, found.terminal);
    set_read_only_lock(false);
    set_value(row, kPos, std::to_string(pos));
    set_value(row, kName, found.name);
    set_value(row, kHardware, found.hardware);
    set_value(row, kId, std::to_string(egid));
    set_read_only_lock(true);
    set_control_text(text);
    // On a replacement this overwrites the former terminal, which m_mapOrigPos still holds; that
    // difference is what CollectPositions later finds.
    m_mapCurPos[pos] = egid;
    m_bDirty = true;
  } else if (!entry_row) {
    // The position has to be read before the row is removed or cleared.
    const int pos = static_cast<int>(std::atol(value(row, kPos).c_str()));
    m_mapCurPos.erase(pos);
    if (row < row_count()) {
      // Removing the row moves the next one up under the open edit control, so the control must
      // take over that row's number. Erasing row 2 of 5001, 5002, 5003 leaves 5003 in row 2;
      // without this the base class would validate the erased text against it.
      const std::string next = TypedNumber(value(row + 1, col));
      --m_nMembers;
      remove_rows(row, row);
      set_control_text(next);
    } else {
      // There is no row below to move up, so the last row is emptied in place and serves as the
      // entry row.
      set_read_only_lock(false);
      set_value_range({row, kId, row, kHardware}, "");
      set_read_only_lock(true);
      --m_nMembers;
      set_control_text("");
    }
    m_bDirty = true;
    // A full team has no entry row. After one of its 30 rows is removed, 29 rows and 29 members
    // remain, and row 30 is added for entry. A smaller team still has its entry row and skips
    // this.
    if (row_count() <= m_nMembers && m_nMembers + 1 <= kMaxMembers) {
      insert_rows(m_nMembers + 1, 1);
      StyleRow(m_nMembers + 1);
    }
  }
  return Grid::on_validate_cell(row, col);
}

void CTmGridBase::on_modify_cell(int row, int col) {
  if (on_modified) on_modified();
  Grid::on_modify_cell(row, col);
}

void CReihenTmGrid::sort_rows(ui::SortRequest& request) {
  // Only the first requested column is kept, and the call number stands in for an empty request;
  // it has to be read before the keys are cleared. The remaining visible columns follow as
  // tie-breakers.
  const int first = request.keys.empty() ? kNumber : request.keys.front().col;
  std::vector<int> order;
  switch (first) {
    case kPos: order = {kPos, kNumber, kName, kHardware}; break;
    case kName: order = {kName, kNumber, kPos, kHardware}; break;
    case kHardware: order = {kHardware, kNumber, kPos, kName}; break;
    default: order = {first, kPos, kName, kHardware}; break;
  }
  request.keys.clear();
  for (int c : order)
    request.keys.push_back({c, true, c == kPos || c == kNumber || c == kId ? ui::number_less : ui::text_less});
  request.first_row = 1;
  request.last_row = row_count() - 1;  // the last row never moves
  Grid::sort_rows(request);
}

// Records a removal as a pending row whose type text is that of VS_TEAMTLNTYP_NONE.
void CTmGridBase::MarkRemoved(uint32_t egid) {
  if (!data_.member(egid)) return;  // no record was read: nothing to remove
  TeamTlnRow row;
  data_.FillRow(egid, row);
  row.type = TypeText(VS_TEAMTLNTYP_NONE);
  row.numbers = 0;
  m_mapPending[egid] = row;
  // Taking the terminal off the placed list lets a later MarkPlaced replace this removal;
  // otherwise that call would return early and the removal would stand.
  const auto it = std::find(m_vecPlaced.begin(), m_vecPlaced.end(), egid);
  if (it != m_vecPlaced.end()) m_vecPlaced.erase(it);
}

// Records a terminal once per pass, although a moved one is met at both its old and its new
// position. Storing the row overwrites a removal noted earlier for the same terminal.
void CReihenTmGrid::MarkPlaced(uint32_t egid, int pos) {
  if (std::find(m_vecPlaced.begin(), m_vecPlaced.end(), egid) != m_vecPlaced.end()) return;
  int at = 0;
  // Only the existence of a position matters here; the row is built for `pos`, not for `at`.
  if (!FindPosition(egid, at)) return;
  TeamTlnRow row;
  const int r = RowOfPosition(pos);
  // If the look-up fails, the row is still recorded with position and type, but `valid` stays
  // false.
  if (r > 0 && FindTerminal(row, TypedNumber(value(r, kNumber)), owner)) {
    CTmDlgData::RowFromTerminal(row, row.terminal);
    row.valid = true;
  }
  row.pos[0] = static_cast<uint32_t>(pos);
  // A member of this grid has exactly one position, so the other two are cleared.
  row.pos[1] = row.pos[2] = 0;
  row.type = TypeText(member_);
  row.numbers = numbers ? numbers() : 0;
  m_mapPending[egid] = row;
  m_vecPlaced.push_back(egid);
}

bool CReihenTmGrid::CollectChanges() {
  if (!m_bDirty) return true;
  if (member_ != VS_TEAMTLNTYP_TOP) return CollectPositions();
  // The top team's pass runs in one service session; when it fails, the rows recorded so far
  // are dropped, so no check and no write runs on half of the changes.
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session(0);
      CollectPositions();
      session.end();
    });
    return true;
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
    ClearPending();
    return false;
  }
}

// Compares loaded and edited members position by position; equal entries produce nothing. Say 11
// and 12 were loaded at positions 1 and 2, then 13 replaced 11 and 11 was entered again at 3.
// Position 1 places 11 at 3 and 13 at 1, position 2 is unchanged, and position 3 finds 11 already
// placed.
bool CReihenTmGrid::CollectPositions() {
  for (int p = 1; p <= kMaxMembers; ++p) {
    const auto a = m_mapOrigPos.find(p);
    const auto c = m_mapCurPos.find(p);
    const bool has_a = a != m_mapOrigPos.end(), has_c = c != m_mapCurPos.end();
    int q = 0;
    if (has_a && !has_c) {
      // The removal comes first so that it can be overwritten. If 11 and 12 at positions 1 and 2
      // are erased and 12 is entered again at 1, position 1 has already placed 12; here it is
      // marked removed, found at 1 and placed there again.
      MarkRemoved(a->second);
      if (FindPosition(a->second, q))
        MarkPlaced(a->second, q);
      else
        MarkRemoved(a->second);
    } else if (!has_a && has_c) {
      MarkPlaced(c->second, p);
    } else if (has_a && has_c && a->second != c->second) {
      if (FindPosition(a->second, q))
        MarkPlaced(a->second, q);
      else
        MarkRemoved(a->second);
      MarkPlaced(c->second, p);
    }
  }
  return true;
}

// The edited positions and m_bDirty stay, so the next CollectChanges builds the rows again from
// the same edits.
void CTmGridBase::ClearPending() {
  m_mapPending.clear();
  m_vecPlaced.clear();
}

// Clearing m_bDirty keeps a second call from handing the rows over again, and m_bRefill asks for
// the grid to be filled anew from the team data.
int CTmGridBase::CommitMembers() {
  if (!m_bDirty) return 1;
  for (const auto& [egid, row] : m_mapPending) data_.SetMemberRecord(egid, row);
  m_bDirty = false;
  m_bRefill = true;
  return 1;
}

unsigned CTmGridBase::CheckTimeout(bool extension, unsigned pending) const {
  // The estimate for an extension goes by all members in the grid, that for a new team by the
  // pending rows.
  return FrvEstimateTimeoutVal(team_, TELVOOP_1, extension ? static_cast<unsigned>(m_nMembers) : pending);
}

// Appends to the slots filled so far and stops at the array's 30 entries.
void CTmGridBase::OtherPositions(const TeamTlnRow& row, uint32_t (&slots)[30], int& used) const {
  if (used < 30) slots[used++] = row.pos[0];
}

bool CTmGridBase::CheckNewTeam(std::string& report, bool& blocking) { return Check(false, report, blocking); }
bool CTmGridBase::CheckTeamExtension(std::string& report, bool& blocking) { return Check(true, report, blocking); }

// Answers true only when every row was checked without a conflict. The report starts with its
// heading in either case, so it means something only after a false answer.
bool CTmGridBase::Check(bool extension, std::string& report, bool& blocking) {
  const auto n = static_cast<unsigned>(m_mapPending.size());
  std::unique_ptr<ui::Progress> progress = ui::host().progress(texts_.title, 0);
  if (progress) {
    progress->set_line(1, texts_.checking);
    progress->set_progress(0, n);
  }
  report = texts_.conflicts;
  blocking = false;
  bool conflict = false;
  const unsigned team_numbers = numbers ? numbers() : 0;
  const unsigned timeout = CheckTimeout(extension, n);
  // A code without a text is passed over. Code 8 is only a warning, which leads to a closing
  // question, while one other code with a text makes the whole result blocking. On an extension
  // 0x8000 and 0x10000 are not counted.
  auto evaluate = [&](unsigned code, const std::string& number, bool new_team_codes) {
    const auto it = texts_.codes.find(code);
    if (it == texts_.codes.end()) return;
    if (!new_team_codes && (code == 0x8000 || code == 0x10000)) return;
    conflict = true;
    if (code != 8) blocking = true;
    report += Separator() + number + ":\t" + it->second;
  };
  unsigned index = 0;
  try {
    for (const auto& pending : m_mapPending) {
      const auto& egid = pending.first;
      const auto& row = pending.second;
      if (progress && progress->cancelled()) {
        blocking = true;
        // An empty report together with blocking tells AcceptCheck to keep the page without
        // showing anything.
        report.clear();
        return false;
      }
      if (progress) progress->set_progress(index, n);
      ++index;
      bool answered = true;
      if (!extension) {
        vs_eg_teamable_arg_t arg{};
        arg.egid = frvtools::id_of(egid);
        arg.teamtyp = team_;
        std::copy(std::begin(row.pos), std::end(row.pos), arg.pos_im_team);
        arg.anz_teamrnr = team_numbers;
        // The terminal being checked is not counted among the other new members: with three
        // pending rows the value is 2.
        arg.anz_neue_teamtln = n ? n - 1 : 0;
        int k = 0;
        for (const auto& [other, r] : m_mapPending)
          if (other != egid) OtherPositions(r, arg.pos_anderer_teamtln, k);
        frvtools::as_com_error([&] {
          frvtools::TelvoSession session(timeout);
          unsigned* code = nullptr;
          const com::HRESULT hr = session.telvo()->eg_teamable(&arg, &code);
          answered = com::SUCCEEDED(hr) && code;
          // The code is copied and its memory released before check_call can throw; it is
          // evaluated only after the session has ended.
          const unsigned value = answered ? *code : 0;
          com::CoTaskMemFree(code);
          frvtools::check_call(hr);
          session.end();
          if (answered) evaluate(value, row.number, true);
        });
      } else {
        const vs_teamtlntyp_t type =
            row.type.empty() ? VS_TEAMTLNTYP_NONE : FrvGetTeamTlntypFromString(row.type.c_str());
        bool was_member = false;
        for (const auto& [p, id] : m_mapOrigPos) was_member = was_member || id == egid;
        // Only terminals new to the team are asked about. Removals are skipped, and so is a member
        // that merely changed its position, since m_mapOrigPos still lists it.
        if (type == VS_TEAMTLNTYP_NONE || was_member) continue;
        vs_eg_is_teamcand_arg_t arg{};
        arg.egid = frvtools::id_of(egid);
        arg.teamid = frvtools::id_of(data_.team_id());
        std::copy(std::begin(row.pos), std::end(row.pos), arg.pos_im_team);
        arg.anz_teamrnr = team_numbers;
        frvtools::as_com_error([&] {
          frvtools::TelvoSession session(timeout);
          vs_eg_teamcaplist_t* list = nullptr;
          const com::HRESULT hr = session.telvo()->eg_is_teamcand(&arg, &list);
          answered = com::SUCCEEDED(hr) && list;
          std::vector<vs_eg_teamcap_t> items;
          if (answered && list->vs_eg_teamcaplist_t_val)
            items.assign(list->vs_eg_teamcaplist_t_val, list->vs_eg_teamcaplist_t_val + list->vs_eg_teamcaplist_t_len);
          // The array hangs off the list structure, so it must be released first; the entries were
          // copied into items before that.
          if (list) com::CoTaskMemFree(list->vs_eg_teamcaplist_t_val);
          com::CoTaskMemFree(list);
          frvtools::check_call(hr);
          session.end();
          for (const vs_eg_teamcap_t& item : items) {
            const std::string number(item.rnr.tlnrnr, strnlen(item.rnr.tlnrnr, 4));
            // A number that already stands in the report is not added again when the answer for a
            // later candidate names it too.
            if (report.find(number) == std::string::npos) evaluate(item.cap, number, false);
          }
        });
      }
      if (!answered) return false;  // no answer: the report so far, no closing text
    }
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
    // A failed service call discards the conflicts gathered so far and leaves only the refusal;
    // blocking makes AcceptCheck drop the pending rows.
    report = extension ? texts_.cannot_expand : texts_.cannot_set_up;
    blocking = true;
    return false;
  }
  // Two separators put an empty line between the conflicts and the closing text, which is a
  // refusal when blocking and a question otherwise.
  report += Separator();
  report += Separator();
  report += extension ? (blocking ? texts_.cannot_expand : texts_.still_expand)
                      : (blocking ? texts_.cannot_set_up : texts_.still_set_up);
  return !conflict;
}

}  // namespace frvteamdlg
