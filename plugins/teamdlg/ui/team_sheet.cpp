/*
 * Runs the property sheet that edits one team, from reading it off the service to writing it back.
 * PrepareSheet loads the team and, where there is one, its hold record, then adds the pages that
 * fit the kind of team. The pages share the sheet's CTmDlgData and hold record: leaving a page
 * checks its input, and applying it moves the input into that shared data. on_applied then writes
 * everything through SaveSheet and refills the grids from the result. A refused check or a failed
 * write returns false.
 */
#include "frvteamdlg/team_sheet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/tokens.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvteamdlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

std::string Str(int id) { return ui::load_string(id); }

// "%1!u!" of a resource string filled with `n`.
std::string WithNumber(int id, unsigned n) {
  // Only the first mark is replaced, and 5 is its length: "Team %1!u!" with 7 gives "Team 7". A
  // text without the mark comes back unchanged.
  std::string s = Str(id);
  const size_t at = s.find("%1!u!");
  if (at != std::string::npos) s.replace(at, 5, std::to_string(n));
  return s;
}

// Carries the sheet's kind over to the data layer together with the texts it needs. The cancelled
// text is set for all kinds but the top team, whose field keeps its default.
TeamKind DataKind(const TeamDialogKind& k) {
  TeamKind d;
  d.team = k.team;
  d.member = k.member;
  d.top = k.top;
  d.boss = k.boss;
  d.title = Str(IDS_SETTINGS);
  d.updating = Str(IDS_UPDATING);
  d.reading = Str(IDS_READING);
  if (!k.top) d.cancelled = Str(IDS_CANCELLED);
  return d;
}

// The check's texts: the row and broker modules keep them under their own ids; the top-team and
// manager/secretary modules under theirs, with the two fatal answers 2 and 4 besides.
void CheckTexts(MemberGridTexts& t, bool row_ids) {
  t.caption = Str(IDS_TEAM_TEST);
  t.duplicate = Str(IDS_DUPLICATE);
  t.not_teamable = Str(IDS_NOT_TEAMABLE);
  t.title = Str(IDS_SETTINGS);
  t.checking = Str(row_ids ? IDS_CHECKING : IDS_TEAM_CHECKING);
  t.conflicts = Str(IDS_CONFLICTS);
  t.cannot_set_up = Str(IDS_CANNOT_SET_UP);
  t.cannot_expand = Str(IDS_CANNOT_EXPAND);
  t.still_set_up = Str(IDS_STILL_SET_UP);
  t.still_expand = Str(IDS_STILL_EXPAND);
  // These four answers have the same text ids in all modules; the branches below add the ones that
  // differ.
  t.codes = {{8, Str(IDS_CODE8)}, {16, Str(IDS_CODE16)}, {32, Str(IDS_CODE32)}, {64, Str(IDS_CODE64)}};
  if (row_ids) {
    t.codes.insert({{0x4000, Str(IDS_CODE4000)}, {0x8000, Str(IDS_CODE8000)}, {0x10000, Str(IDS_CODE10000)}});
  } else {
    t.codes.insert({{2, Str(IDS_CODE2)},
                    {4, Str(IDS_CODE4)},
                    {0x4000, Str(IDS_TEAM_CODE4000)},
                    {0x8000, Str(IDS_TEAM_CODE8000)},
                    {0x10000, Str(IDS_TEAM_CODE10000)}});
  }
}

MemberGridTexts GridTexts(bool top) {
  MemberGridTexts t;
  t.position = Str(IDS_COL_POSITION);
  t.number = Str(IDS_COL_NUMBER);
  t.name = Str(IDS_COL_NAME);
  t.hardware = Str(IDS_COL_HARDWARE);
  // Every kind but the top team that gets here is a row or broker team, so `!top` picks their text
  // ids.
  CheckTexts(t, !top);
  return t;
}

// The manager/secretary grid's row labels (call number, name, hardware type) and check texts.
MemberGridTexts BossGridTexts() {
  MemberGridTexts t;
  t.number = Str(IDS_COL_NUMBER);
  t.name = Str(IDS_BOSS_NAME_LABEL);
  t.hardware = Str(IDS_BOSS_HARDWARE);
  CheckTexts(t, false);
  return t;
}

// Cuts to `n` characters first and drops the blanks afterwards, so blanks count towards the limit:
// "12  " gives "12", but " 1234" gives "123".
std::string number_of(std::string_view text, size_t n = 4) {
  std::string out;
  for (char c : text.substr(0, n))
    if (c != ' ') out += c;
  return out;
}

}  // namespace

// ---- the sheet

CTeamSheet::CTeamSheet(std::string caption, TeamDialogKind kind)
    : ui::PropertySheet(std::move(caption)), kind_(kind), data_(DataKind(kind)) {}
CTeamSheet::~CTeamSheet() = default;

// Counts the rows as they stand in the grid, edits not yet saved included. A sheet without a
// numbers page gives 0.
unsigned CTeamSheet::TeamNumberCount() const {
  return numbers_ ? static_cast<unsigned>(numbers_->Grid().m_nNumbers) : 0;
}

// Must succeed before the sheet is shown, as it creates the pages. Only a failed team read makes
// it return false; a failed hold record read is reported and the sheet still opens with fallback
// values.
bool CTeamSheet::PrepareSheet() {
  const vs_egsearchfilter_t members{1, VS_TEAMTLNTYP_NONE, frvtools::id_of(team_id_)};
  const bool read =
      kind_.top || kind_.boss ? data_.Load(members) : data_.Load(members, vs_teamrnrsearchfilter_t{1, frvtools::id_of(team_id_)});
  if (!read) return false;
  has_hold_ = false;
  if (!kind_.top) {
    // A manager/secretary team keeps its switching to an internal key there from ITelvo5 on.
    const unsigned fallback = kind_.boss ? 0 : 20;
    // Set before the service is asked, so the record is usable even if the call succeeds without
    // giving one.
    hold_ = {frvtools::id_of(team_id_), kind_.team, fallback};
    try {
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session(0);
        auto t3 = session.as<telvo::ITelvo3>();
        if (kind_.boss && !session.as<telvo::ITelvo5>()) t3 = nullptr;
        if (t3) {
          // Set before the read, so it stays true when the read fails. SaveSheet then still writes
          // the record.
          has_hold_ = true;
          vs_teaminfoex_t* r = nullptr;
          // A new team has id 0 and no stored record, so the service is asked for the defaults of
          // its type instead.
          const com::HRESULT hr =
              team_id_ ? t3->teaminfoex_get(frvtools::id_of(team_id_), &r) : t3->teaminfoex_default(kind_.team, &r);
          if (com::SUCCEEDED(hr) && r) hold_ = *r;
          // The record is copied out above and freed before check_call, so a failure raised there
          // cannot leak it. Freeing a null pointer does nothing.
          com::CoTaskMemFree(r);
          frvtools::check_call(hr);
        }
        session.end();
      });
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      // Drops whatever the failed attempt left in the record. The id 0 does no harm, since
      // SaveSheet puts in the real one before writing.
      hold_ = {frvtools::id_of(0), kind_.team, fallback};
    }
  }
  if (kind_.boss) {
    auto boss = std::make_unique<CChefSekPageAllg>(*this);
    // The plain pointer is taken before the move, because the page then belongs to the sheet.
    // boss_, general_ and numbers_ do not own their pages and stay null for pages the kind does
    // not have.
    boss_ = boss.get();
    add_page(ui::PageHandle(std::move(boss)));
    return true;
  }
  auto general = std::make_unique<CTeamPageAllg>(*this);
  general_ = general.get();
  add_page(ui::PageHandle(std::move(general)));
  if (!kind_.top) {
    auto numbers = std::make_unique<CTeamPageNumbers>(*this);
    numbers_ = numbers.get();
    add_page(ui::PageHandle(std::move(numbers)));
  }
  return true;
}

// Writes the team first and the hold record second, since a new team has no id for the record
// until Apply is through. Both writes must succeed for true.
bool CTeamSheet::SaveSheet() {
  if (!data_.Apply()) return false;
  // Set between the two writes: if only the hold record fails and the user then cancels,
  // RunTeamSheet still returns S_OK, because the team itself was written.
  written_ = true;
  if (has_hold_) {
    hold_.teamid = frvtools::id_of(data_.team_id());
    try {
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session(0);
        auto t3 = session.as<telvo::ITelvo3>();
        if (kind_.boss && !session.as<telvo::ITelvo5>()) t3 = nullptr;
        if (t3) {
          vs_teaminfoex_t* r = nullptr;
          const com::HRESULT hr = t3->teaminfoex_set(&hold_, &r);
          // The record the service gives back replaces the one sent, so the pages go on with what
          // was stored.
          if (com::SUCCEEDED(hr) && r) hold_ = *r;
          com::CoTaskMemFree(r);
          frvtools::check_call(hr);
        }
        session.end();
      });
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
  }
  team_id_ = data_.team_id();
  return true;
}

// OK and Apply write the team; a failed write keeps the sheet open with its pages modified.
bool CTeamSheet::on_applied() {
  // Stays false if the write fails; it is set again only once SaveSheet has succeeded.
  data_.members_known = false;
  if (!SaveSheet()) return false;
  data_.members_known = true;
  // A page the user never opened may not be created yet and has no grid to refill, hence the test
  // before each call.
  if (general_ && general_->is_created()) general_->Grid().FillMembers();
  if (numbers_ && numbers_->is_created()) numbers_->Grid().FillNumbers();
  if (boss_ && boss_->is_created()) boss_->Grid().FillMembers();
  return true;
}

// ---- General page

CTeamPageAllg::CTeamPageAllg(CTeamSheet& sheet)
    : ui::PropertyPage({}, IDD_GENERAL),
      sheet_(sheet),
      grid_(sheet.Data(), sheet.Kind().team, sheet.Kind().member, GridTexts(sheet.Kind().top)) {}

bool CTeamPageAllg::on_init_dialog() {
  CTmDlgData& data = sheet_.Data();
  if (!data.team()) return false;
  const vs_teaminfoX_t& team = *data.team()->Get(true);
  grid_.m_nMembers = static_cast<int>(data.loaded_members().size());
  grid_.owner = handle();
  grid_.on_modified = [this] { set_modified(true); };
  // Asks the sheet at each call, so the member grid sees the current count of team call numbers
  // and not the one at opening.
  grid_.numbers = [this] { return sheet_.TeamNumberCount(); };
  // With no members there is nothing left to find out about them, so they count as known at once.
  if (grid_.m_nMembers == 0) data.members_known = true;
  if (grid_.attach(*this, IDC_MEMBER_GRID)) grid_.initialize();
  set_text(IDC_TEAM_LABEL, WithNumber(IDS_TEAM_LABEL, team.teaminfo.teamnr));
  if (frvtools::telvo_version_or(1) < 11) {
    show(IDC_TEAM_NAME, false);
  } else {
    // A name of the full 32 characters has no terminating zero in the record, so the length is
    // bounded here.
    set_text(IDC_TEAM_NAME, std::string(team.name.teamname, strnlen(team.name.teamname, 32)));
    limit_text(IDC_TEAM_NAME, 32);
  }
  const vs_teaminfoex_t* hold = sheet_.HoldRecord();
  if (!hold) {
    for (int id : {IDC_HOLD_LABEL, IDC_HOLD_UNIT, IDC_HOLD_TIME, IDC_HOLD})
      if (find(id)) show(id, false);  // the top team's page has none
  } else {
    // The record's value has three cases: 0 leaves the box clear and the field disabled;
    // 0xFFFFFFFF ticks the box but leaves the field empty; any other value, such as 45, ticks the
    // box and shows "45".
    set_check(IDC_HOLD, hold->parkzeit > 0 ? 1 : 0);
    if (hold->parkzeit != 0 && hold->parkzeit != 0xFFFFFFFFu) set_text(IDC_HOLD_TIME, std::to_string(hold->parkzeit));
    enable(IDC_HOLD_TIME, hold->parkzeit != 0);
  }
  return ui::PropertyPage::on_init_dialog();
}

bool CTeamPageAllg::on_command(int id, unsigned code) {
  // A name or hold time typed (not one the page set) offers Apply, as the hold box does.
  if ((id == IDC_TEAM_NAME || id == IDC_HOLD_TIME) && code == ui::EN_CHANGE) {
    if (const ui::Control* edit = find(id); edit && edit->modified) set_modified(true);
    return true;
  }
  if (id != IDC_HOLD) return false;
  enable(IDC_HOLD_TIME, check_state(IDC_HOLD) == 1);
  set_modified(true);
  return true;
}

// Refilling waits until the page is shown; m_bRefill remembers that it is due.
bool CTeamPageAllg::on_set_active() {
  if (grid_.m_bRefill) grid_.FillMembers();
  return true;
}

// Checks run from cheap to costly: the hold time, then the open cell, then the collected member
// changes. Returning false keeps the user on this page.
bool CTeamPageAllg::on_kill_active() {
  if (!ui::PropertyPage::on_kill_active()) return false;
  CTmDlgData& data = sheet_.Data();
  // The hold time within the system's limits.
  if (vs_teaminfoex_t* hold = sheet_.HoldRecord(); hold && check_state(IDC_HOLD) == 1) {
    // Each limit falls back by itself when its read fails; an exception puts both back, as one may
    // already have been overwritten.
    unsigned lo = 20, hi = 3600;
    try {
      if (com::FAILED(FrvGetTelvoSysParam(VS_SYSPARAM_MIN_PARKZEIT_VAL, &lo))) lo = 20;
      if (com::FAILED(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_PARKZEIT_VAL, &hi))) hi = 3600;
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      lo = 20, hi = 3600;
    }
    const std::string t = text(IDC_HOLD_TIME);
    const long v = std::atol(t.c_str());
    // With limits 20 and 3600, "10" is refused and "60" passes; text that is no number reads as 0
    // and is refused too. An empty field passes only if the record holds 0xFFFFFFFF, which
    // on_init_dialog shows as empty, or if the lower limit is 0.
    if ((t.empty() && hold->parkzeit != 0xFFFFFFFFu && lo > 0) || (!t.empty() && (v < static_cast<long>(lo) || v > static_cast<long>(hi)))) {
      std::string msg = Str(IDS_RANGE);
      for (const auto& [mark, value] : {std::pair{"%1!u!", lo}, std::pair{"%2!u!", hi}})
        if (const size_t at = msg.find(mark); at != std::string::npos) msg.replace(at, 5, std::to_string(value));
      ui::message_box(handle(), msg, "", ui::MB_OK | ui::MB_ICONWARNING);
      set_focus(IDC_HOLD_TIME);
      data.pages_valid = false;
      return false;
    }
  }
  // Closes the cell being edited first, so that its text is part of the changes collected next.
  grid_.reset_current_cell(true);
  if (!grid_.CollectChanges()) {
    data.pages_valid = false;  // the service failed: no check runs on half of the changes
    return false;
  }
  const std::string caption = Str(IDS_TEAM_TEST);
  return grid_.AcceptCheck([&](const std::string& report) { FrvReportError(0, caption.c_str(), report.c_str(), false); },
                           [&](const std::string& report) {
                             return FrvReportError(0, caption.c_str(), report.c_str(), true) == 1;
                           });
}

// Moves the page's input into the shared data only; the service sees it when the sheet calls
// SaveSheet.
bool CTeamPageAllg::on_apply() {
  grid_.CommitMembers();
  CTmDlgData& data = sheet_.Data();
  if (data.team()) {
    // Works on a copy of the whole record, so the fields this page does not show go back
    // unchanged.
    vs_teaminfoX_t team = *data.team()->Get(true);
    if (frvtools::telvo_version_or(1) >= 11) {
      const std::string name = text(IDC_TEAM_NAME).substr(0, 32);
      // Clears the old name first, or a shorter new one would keep its tail. The cut to 32
      // characters above keeps the copy within the field.
      std::memset(team.name.teamname, 0, sizeof team.name.teamname);
      std::memcpy(team.name.teamname, name.data(), name.size());
    }
    data.team()->Set(team);
  }
  if (vs_teaminfoex_t* hold = sheet_.HoldRecord()) {
    const std::string t = text(IDC_HOLD_TIME);
    // A ticked box with "45" stores 45. A ticked box with an empty field keeps 0xFFFFFFFF if the
    // record had it. Everything else, a cleared box above all, stores 0.
    if (check_state(IDC_HOLD) == 1 && !t.empty())
      hold->parkzeit = static_cast<unsigned>(std::atol(t.c_str()));
    else if (!(check_state(IDC_HOLD) == 1 && hold->parkzeit == 0xFFFFFFFFu))
      hold->parkzeit = 0;
  }
  return true;
}

// ---- Team Call Numbers page

CTeamPageNumbers::CTeamPageNumbers(CTeamSheet& sheet) : ui::PropertyPage({}, IDD_NUMBERS), sheet_(sheet), grid_(sheet) {}

bool CTeamPageNumbers::on_init_dialog() {
  CTmDlgData& data = sheet_.Data();
  if (!data.team()) return false;
  std::vector<TeamRnrRow> rows;
  data.GetNumberRows(rows);
  // The count has to be in place before the grid is initialised, because on_initial_update sizes
  // the grid from it.
  grid_.m_nNumbers = static_cast<int>(rows.size());
  grid_.owner = handle();
  if (grid_.attach(*this, IDC_NUMBER_GRID)) grid_.initialize();
  set_text(IDC_TEAM_LABEL, WithNumber(IDS_TEAM_LABEL, data.team()->Get(true)->teaminfo.teamnr));
  return ui::PropertyPage::on_init_dialog();
}

bool CTeamPageNumbers::on_set_active() {
  if (grid_.m_bRefill) grid_.FillNumbers();
  return true;
}

bool CTeamPageNumbers::on_kill_active() {
  if (!ui::PropertyPage::on_kill_active()) return false;
  grid_.reset_current_cell(true);
  // Runs over the counted rows only, so the blank entry row at the end is not taken for an
  // incomplete one.
  for (int r = 1; r <= grid_.m_nNumbers; ++r) {
    if (!grid_.IsRowComplete(r)) {
      ui::message_box(handle(), Str(IDS_INCOMPLETE), "", ui::MB_OK | ui::MB_ICONWARNING);
      sheet_.Data().pages_valid = false;
      return false;
    }
  }
  // The flag is shared by the sheet's pages, so passing here also clears a false left by an
  // earlier refusal.
  sheet_.Data().pages_valid = true;
  return true;
}

bool CTeamPageNumbers::on_apply() {
  // Untouched rows are not handed over. For changed ones the number count goes along with the
  // rows, so the two stay in step.
  if (grid_.m_bDirty) {
    sheet_.Data().SetNumberRows(grid_.Rows());
    sheet_.Data().SetMemberNumberCount(static_cast<uint32_t>(grid_.m_nNumbers));
  }
  grid_.m_bDirty = false;
  // Makes the next on_set_active rebuild the grid from the shared data.
  grid_.m_bRefill = true;
  return true;
}

// ---- the manager/secretary General page

CChefSekPageAllg::CChefSekPageAllg(CTeamSheet& sheet)
    : ui::PropertyPage({}, IDD_GENERAL),
      sheet_(sheet),
      grid_(sheet.Data(), BossGridTexts(), Str(IDS_MANAGER), Str(IDS_SECRETARY)) {}

bool CChefSekPageAllg::on_init_dialog() {
  CTmDlgData& data = sheet_.Data();
  if (!data.team()) return false;
  const vs_teaminfoX_t& team = *data.team()->Get(true);
  grid_.owner = handle();
  grid_.on_modified = [this] { set_modified(true); };
  if (grid_.attach(*this, IDC_BOSS_GRID)) grid_.initialize();
  set_text(IDC_TEAM_LABEL, WithNumber(IDS_TEAM_LABEL, team.teaminfo.teamnr));
  if (frvtools::telvo_version_or(1) < 11) {
    show(IDC_BOSS_NAME, false);
  } else {
    set_text(IDC_BOSS_NAME, std::string(team.name.teamname, strnlen(team.name.teamname, 32)));
    limit_text(IDC_BOSS_NAME, 32);
  }
  const vs_teaminfoex_t* ex = sheet_.HoldRecord();
  // Without a record there is nowhere to keep the switch, so its box is hidden. With one, parkzeit
  // serves as a plain on/off value here: above 0 means ticked.
  show(IDC_SWITCH_INTERNAL, ex != nullptr);
  if (ex) set_check(IDC_SWITCH_INTERNAL, ex->parkzeit > 0 ? 1 : 0);
  return ui::PropertyPage::on_init_dialog();
}

// Handles the switch box and the name field; edits in the grid mark the page through on_modified
// instead.
bool CChefSekPageAllg::on_command(int id, unsigned code) {
  if (id == IDC_SWITCH_INTERNAL || (id == IDC_BOSS_NAME && code == ui::EN_CHANGE)) {
    set_modified(true);
    return true;
  }
  return false;
}

bool CChefSekPageAllg::on_set_active() {
  if (grid_.m_bRefill) grid_.FillMembers();
  return true;
}

bool CChefSekPageAllg::on_kill_active() {
  if (!ui::PropertyPage::on_kill_active()) return false;
  CTmDlgData& data = sheet_.Data();
  // Has to come before the test of m_bComplete, so that a cell still being edited is taken into
  // account.
  grid_.reset_current_cell(true);
  if (!grid_.m_bComplete) {
    ui::host().message_box(handle(), Str(IDS_INCOMPLETE), Str(IDS_TEAM_TEST), ui::MB_OK);
    data.pages_valid = false;
    return false;
  }
  grid_.CollectChanges();
  const std::string caption = Str(IDS_TEAM_TEST);
  // The first callback only informs. The second returns true when the user answers No, so the
  // sense of its result must be kept if the question is reworded.
  return grid_.AcceptCheck(
      [&](const std::string& report) { ui::host().message_box(handle(), report, caption, ui::MB_OK); },
      [&](const std::string& report) {
        return ui::host().message_box(handle(), report, caption, ui::MB_YESNO) == ui::IDNO;
      });
}

bool CChefSekPageAllg::on_apply() {
  grid_.CommitMembers();
  CTmDlgData& data = sheet_.Data();
  // The name is all this page changes in the team record, so below version 11, where the field is
  // hidden, the record is left alone.
  if (data.team() && frvtools::telvo_version_or(1) >= 11) {
    vs_teaminfoX_t team = *data.team()->Get(true);
    const std::string name = text(IDC_BOSS_NAME).substr(0, 32);
    std::memset(team.name.teamname, 0, sizeof team.name.teamname);
    std::memcpy(team.name.teamname, name.data(), name.size());
    data.team()->Set(team);
  }
  // Stores 1 or 0 and nothing else, so a larger value read from the service becomes 1 while the
  // box stays ticked.
  if (vs_teaminfoex_t* ex = sheet_.HoldRecord()) ex->parkzeit = check_state(IDC_SWITCH_INTERNAL) == 1 ? 1 : 0;
  return true;
}

// ---- the number grid

void CTeamNumberGrid::StyleRow(int row) {
  // The 4 digits and 16 characters match the cuts made in on_validate_cell; change them together.
  style_cell(row, 1, [](ui::CellStyle& s) {
    s.control = ui::CellKind::Masked;
    s.mask_digits = 4;
  });
  style_cell(row, 2, [](ui::CellStyle& s) {
    s.control = ui::CellKind::Edit;
    s.max_length = 16;
  });
}

void CTeamNumberGrid::on_initial_update() {
  // One blank row follows the numbers for entering the next, until the limit is reached: 2 numbers
  // give 3 rows, kMaxMembers numbers give no extra one.
  const int n = std::min(m_nNumbers + 1, kMaxMembers);
  set_col_count(2);
  set_row_count(n);
  hide_cols(0, 0);
  // The lock is lifted while the code itself writes cells and set again right after; the other
  // places that write cells do the same.
  set_read_only_lock(false);
  set_value(0, 1, Str(IDS_COL_NUMBER));
  set_value(0, 2, Str(IDS_COL_NAME));
  set_read_only_lock(true);
  set_col_width(0, 80);
  set_col_width(1, 80);
  set_col_width(2, 135);
  allow_resizing(true, true);
  for (int r = 1; r <= n; ++r) StyleRow(r);
}

void CTeamNumberGrid::FillNumbers() {
  std::vector<TeamRnrRow> rows;
  sheet_.Data().GetNumberRows(rows);
  m_nNumbers = std::max(m_nNumbers, static_cast<int>(rows.size()));
  set_row_count(std::min(m_nNumbers + 1, kMaxMembers));
  for (int r = 1; r <= row_count(); ++r) StyleRow(r);
  set_read_only_lock(false);
  // Empties every row before filling, so that rows beyond the loaded ones do not keep old text.
  set_value_range({1, 0, row_count(), 2}, "");
  for (size_t i = 0; i < rows.size(); ++i) {
    // Grid row 0 holds the headings, so the first entry goes to row 1.
    set_value(static_cast<int>(i) + 1, 1, rows[i].number);
    set_value(static_cast<int>(i) + 1, 2, rows[i].name);
  }
  set_read_only_lock(true);
  m_bRefill = false;
}

// Tells whether another row has the number. `except_row` is the row being edited, which would
// otherwise match itself.
bool CTeamNumberGrid::ContainsNumber(const std::string& number, int except_row) const {
  for (int r = 1; r <= m_nNumbers && r <= row_count(); ++r)
    if (r != except_row && value(r, 1).substr(0, 4) == number) return true;
  return false;
}

bool CTeamNumberGrid::IsRowComplete(int row) const {
  // Complete means both cells filled or both empty: "4711" without a name fails, a wholly blank
  // row passes.
  return value(row, 1).empty() == value(row, 2).empty();
}

std::vector<TeamRnrRow> CTeamNumberGrid::Rows() const {
  std::vector<TeamRnrRow> out;
  // Stops at m_nNumbers, which leaves out the blank entry row.
  for (int r = 1; r <= m_nNumbers && r <= row_count(); ++r) out.push_back({value(r, 1), value(r, 2), 1});
  return out;
}

void CTeamNumberGrid::on_modify_cell(int row, int col) {
  if (sheet_.Numbers()) sheet_.Numbers()->set_modified(true);
  ui::Grid::on_modify_cell(row, col);
}

// Keeps the rows without gaps while the user edits: text in the entry row adds a row, and emptying
// a number removes its row. m_nNumbers counts the used rows, so a row beyond it is the entry row.
// This is decided first, because grow and shrink change the count.
bool CTeamNumberGrid::on_validate_cell(int row, int col) {
  const bool entry_row = row > m_nNumbers;
  auto grow = [&] {
    ++m_nNumbers;
    // With 2 numbers in 3 rows, text in row 3 raises the count to 3 and appends a blank row 4. At
    // the limit no new entry row follows.
    if (m_nNumbers < kMaxMembers) {
      insert_rows(m_nNumbers + 1, 1);
      StyleRow(m_nNumbers + 1);
    }
  };
  auto shrink = [&](int r) {
    --m_nNumbers;
    // The last grid row is a used one only when the grid is full. It is then blanked instead of
    // removed and becomes the entry row.
    if (r < row_count()) {
      remove_rows(r, r);
    } else {
      set_read_only_lock(false);
      set_value_range({r, 1, r, 2}, "");
      set_read_only_lock(true);
    }
    // Taking a row out of a full grid leaves no blank row, so one is appended. Otherwise the old
    // entry row has moved up and is still there.
    if (row_count() <= m_nNumbers && m_nNumbers + 1 <= kMaxMembers) {
      insert_rows(m_nNumbers + 1, 1);
      StyleRow(m_nNumbers + 1);
    }
  };
  if (col == 1) {
    const std::string text = number_of(control_text());
    const std::string old = value(row, col);
    // The service and the other rows are asked only about a new number, not when the user merely
    // passes through the cell.
    if (!text.empty() && text != old) {
      vs_rnrtyp_get_arg_t arg{};
      std::memcpy(arg.tlnrnr.tlnrnr, text.data(), std::min<size_t>(4, text.size()));
      // The same bit is requested here and tested in the answer.
      arg.rnrtypmask = 0x80000000u;
      if (!(FrvRnrTypGet(arg) & 0x80000000u)) {
        std::string msg = Str(IDS_NOT_TEAMABLE);
        if (const size_t at = msg.find("%s"); at != std::string::npos) msg.replace(at, 2, text);
        ui::message_box(owner, msg, Str(IDS_TEAM_TEST), ui::MB_OK);
        // A refused number is undone by putting the old text back; the rows are not marked as
        // changed.
        set_control_text(old);
        return true;
      }
      if (ContainsNumber(text, row)) {
        ui::message_box(owner, Str(IDS_DUPLICATE), Str(IDS_TEAM_TEST), ui::MB_OK);
        set_control_text(old);
        return true;
      }
    }
    if (!text.empty()) {
      if (entry_row) grow();
      set_control_text(text);
      m_bDirty = true;
    } else if (!entry_row) {
      // Read before shrink, because afterwards the next row has moved up under the open control.
      // With 4711 and 4712, emptying row 1 must leave "4712" in the control, or the moved row
      // would get the empty text.
      const std::string next = row < row_count() ? number_of(value(row + 1, 1)) : "";
      shrink(row);
      set_control_text(next);
      m_bDirty = true;
    }
  } else if (col == 2) {
    const std::string text = control_text().substr(0, 16);
    // A name may be emptied while its number stays; the row is then incomplete and on_kill_active
    // refuses it. Only a row with neither is removed.
    const bool no_number = value(row, 1).empty();
    if (text.empty() && no_number) {
      if (!entry_row) {
        const std::string next = row < row_count() ? value(row + 1, 2) : "";
        shrink(row);
        set_control_text(next);
        m_bDirty = true;
      }
    } else {
      // A name may also be typed before its number. The row counts as used from then on, so its
      // number has to follow before the page can be left.
      if (entry_row) grow();
      set_control_text(text);
      m_bDirty = true;
    }
  }
  return ui::Grid::on_validate_cell(row, col);
}

}  // namespace frvteamdlg
