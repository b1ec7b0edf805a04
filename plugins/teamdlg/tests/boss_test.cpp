// The manager/secretary team: its data passes, its member grid of three manager/secretary
// pairs and its sheet, over the recording fake server of team_fixture.h; and the top team's
// sheet where it differs from the row team's.
#include "frvbossteamdlg_res.h"
#include "frvheadteamdlg_res.h"
#include "frvteamdlg/boss_grid.h"
#include "frvteamdlg/team_dialog.h"
#include "frvteamdlg/team_sheet.h"
#include "frvtools/enumtexts.h"
#include "frvtools/service_calls.h"
#include "team_fixture.h"
#include "ui/property_sheet.h"
#include "ui/window.h"

namespace {

using namespace teamdlg_test;
using Log = std::vector<std::string>;

// Both the team type and the member type are given, and boss marks the kind as a manager/secretary
// team. load() hands this to the data, so the tests get the manager/secretary rules instead of the
// row team's.
TeamKind boss_kind() {
  TeamKind k;
  k.team = VS_TEAMTYP_CHEFSEK;
  k.member = VS_TEAMTLNTYP_CHEF;
  k.boss = true;
  return k;
}

// Team 7 as a manager/secretary team: 11 manager at 1, 12 its secretary at 4.
class BossTest : public TeamTest {
 protected:
  void SetUp() override {
    TeamTest::SetUp();
    team.teaminfo.teamtyp = VS_TEAMTYP_CHEFSEK;
    // The numbers follow from the ids by adding 89: terminal 15 gets 104 and terminal 19 gets 108.
    // With 11 as 100 and 12 as 101, a number typed in a test can be turned back into the id seen
    // in pending() and in the log.
    for (uint32_t egid = 15; egid < 20; ++egid) {
      vs_eginfo_t& e = terminals[egid];
      e.egid = frvtools::id_of(egid);
      put(e.rnr.tlnrnr, std::to_string(egid + 89).c_str());
      e.status.btzus = VS_BTZUS_NICHT_GESPERRT;
    }
    // The base fixture's members go first, so that the team holds nothing but the one pair set
    // here.
    members.clear();
    boss(11, VS_TEAMTLNTYP_CHEF, {1});
    boss(12, VS_TEAMTLNTYP_SEK, {4});
    module_ = std::make_unique<ui::ModuleScope>(frvbossteamdlg_resources());
  }
  // The grid was built over *data and attached to *window, so it is dropped before both. The
  // resource scope outlives all three and still ends before the base fixture is torn down.
  void TearDown() override {
    grid.reset();
    window.reset();
    data.reset();
    module_.reset();
    TeamTest::TearDown();
  }
  // member() first makes the record with position 0, then the type and the positions are laid over
  // it. The copy does not check the length, so `pos` must hold no more entries than the record's
  // own array.
  void boss(uint32_t egid, vs_teamtlntyp_t type, std::vector<uint32_t> pos) {
    member(egid, 0);
    members[egid].teamtlntyp = type;
    std::copy(pos.begin(), pos.end(), members[egid].pos);
  }
  // Loads through the overload that takes a member filter alone. Id 0 stands for a new team. A
  // failed load is reported as a test failure, but the object is still returned.
  std::unique_ptr<CTmDlgData> load(uint32_t id = 7) {
    auto d = std::make_unique<CTmDlgData>(boss_kind());
    EXPECT_TRUE(d->Load(vs_egsearchfilter_t{1, VS_TEAMTLNTYP_NONE, frvtools::id_of(id)}));
    return d;
  }
  // The grid of team `id` over its data, as the page sets it up, at interface version `v`.
  void open(unsigned long v, uint32_t id = 7) {
    data = load(id);
    window = std::make_unique<ui::Window>("Dialog");
    window->add(IDC_BOSS_GRID, ui::Kind::Grid);
    grid = std::make_unique<CChefSekTmGrid>(*data);
    ASSERT_TRUE(grid->attach(*window, IDC_BOSS_GRID));
    grid->initialize();
    // The version has to be set before FillMembers, which depends on it: at 10 a manager is shown
    // at all its positions, at 9 at the first one.
    grid->version = v;
    // A new team has no member list to read, so the flag is set by hand before the cells are
    // filled.
    if (id == 0) data->members_known = true;
    grid->FillMembers();
  }
  // Types a number at a team position and commits the cell, as leaving it would. An empty number
  // empties the position. The assertion leaves this helper alone, so a refused keystroke marks the
  // test as failed while the caller runs on.
  void enter(int pos, const std::string& number) {
    int r = 0, c = 0;
    CChefSekTmGrid::CellOf(pos, r, c);
    ASSERT_TRUE(grid->type(r, c, number)) << pos;
    grid->transfer_current_cell();
  }
  std::string number_at(int pos) const {
    int r = 0, c = 0;
    CChefSekTmGrid::CellOf(pos, r, c);
    return grid->value(r, c);
  }
  // "egid+p,p,p" per pending row, "egid-" for a removal.
  std::string pending() const {
    // A placed row is its id, C for a manager or S for a secretary, and its nonzero positions run
    // together: terminal 12 as secretary at 4 and 6 gives "12S46". The rows mean something after
    // CollectChanges has filled the map.
    std::string out;
    for (const auto& [egid, row] : grid->m_mapPending) {
      if (!out.empty()) out += " ";
      // An empty type text counts as no member type and is not passed to the parser. Such a row
      // therefore prints as a removal, as does one whose text parses to that type.
      const auto type = row.type.empty() ? VS_TEAMTLNTYP_NONE : FrvGetTeamTlntypFromString(row.type.c_str());
      out += std::to_string(egid);
      if (type == VS_TEAMTLNTYP_NONE) {
        // A removal ends here without positions, even if its row still carries some.
        out += "-";
        continue;
      }
      out += type == VS_TEAMTLNTYP_CHEF ? "C" : "S";
      for (uint32_t p : row.pos)
        if (p) out += std::to_string(p);
    }
    return out;
  }

  std::unique_ptr<CTmDlgData> data;
  std::unique_ptr<ui::Window> window;
  std::unique_ptr<CChefSekTmGrid> grid;
  std::unique_ptr<ui::ModuleScope> module_;
};

// ---- the grid

TEST_F(BossTest, GridShowsEachMemberAtItsPositionsAndSkipsAMemberWithoutRecord) {
  // Manager positions 1 to 3 pair with secretary positions 4 to 6, so 1 goes with 4 and 2 with 5.
  // With 12 at 4 and 5 and 13 at 2 and 3, position 6 is left empty and the third pair stays open.
  boss(12, VS_TEAMTLNTYP_SEK, {4, 5});
  boss(13, VS_TEAMTLNTYP_CHEF, {2, 3});
  start(false);
  open(10);
  EXPECT_EQ(number_at(1), "100");
  EXPECT_EQ(number_at(4), "101");
  EXPECT_EQ(number_at(5), "101") << "a secretary at two positions shows in both groups";
  EXPECT_EQ(number_at(2), "102");
  EXPECT_EQ(number_at(3), "102");
  // Each group takes three rows: number, name and hardware. Row 2 is the name row of the first
  // group and column 4 lies on the secretary's side, so this is the name of terminal 12.
  EXPECT_EQ(grid->value(2, 4), "User 12");
  EXPECT_FALSE(grid->m_bComplete) << "manager 3 has no secretary";
  // A line of width 2 under rows 3 and 6 separates the three groups; none under the last.
  for (int col = 0; col <= 4; ++col) {
    EXPECT_EQ(grid->cell(3, col).bottom_border, 2) << col;
    EXPECT_EQ(grid->cell(6, col).bottom_border, 2) << col;
    EXPECT_EQ(grid->cell(9, col).bottom_border, 0) << col;
    EXPECT_EQ(grid->cell(4, col).bottom_border, 0) << col;
  }

  // Below version 10 a manager stands at its first position only.
  open(9);
  EXPECT_EQ(number_at(2), "102");
  EXPECT_EQ(number_at(3), "");

  // A member whose record cannot be read is not shown and never written.
  calls_of.clear();
  // The value says which call of that name fails, counted since calls_of was cleared. Without the
  // clearing, the reads of the two earlier open() calls would count too and this first read would
  // succeed. The first member read is 11.
  fail_at["teamtlninfo_get"] = 1;
  open(10);
  EXPECT_EQ(data->member(11), nullptr);
  EXPECT_EQ(number_at(1), "");
  EXPECT_EQ(grid->m_mapCurPos.count(1), 0u);
  // Terminal 12 stands at 4 and 5. Both cells are emptied, so it has no position left and becomes
  // a removal. Terminal 11 must not turn up beside it, although its cell is empty as well.
  enter(4, "");
  enter(5, "");
  grid->CollectChanges();
  EXPECT_EQ(pending(), "12-") << "the member without record is neither removed nor dereferenced";
}

// Every case starts from manager 11 (100) at 1 and secretary 12 (101) at 4, and types its edits in
// order. 104 and 105 are the free terminals 15 and 16, and 99 is a terminal of a kind that cannot
// join. A refused entry leaves its cell as it was, adds one message and yields no pending row.
TEST_F(BossTest, EntriesKeepPairsAndRolesApart) {
  struct Edit {
    int pos;
    const char* number;
  };
  struct Case {
    const char* what;
    unsigned long version;
    std::vector<Edit> edits;
    std::string at1, at2;  // the call numbers then at positions 1 and 2
    bool complete;
    size_t messages;
    std::string pending;
  };
  // In the case with two secretary positions, 104 makes terminal 15 manager at 3, and 101 at 6
  // adds a position to terminal 12, which keeps 4. That completes the third pair and gives "12S46
  // 15C3". In the moved pair, emptying and retyping collapse into one placement per terminal.
  const Case cases[] = {
      {"a manager without a secretary leaves the pair incomplete", 10, {{2, "104"}}, "100", "104", false, 0, "15C2"},
      {"the pair completed", 10, {{2, "104"}, {5, "105"}}, "100", "104", true, 0, "15C2 16S5"},
      {"version 10: one manager at two manager positions", 10, {{2, "100"}, {5, "105"}}, "100", "100", true, 0,
       "11C12 16S5"},
      {"version 9: a manager typed again is refused, also at its own place", 9, {{2, "100"}, {1, "100"}}, "100", "",
       true, 2, ""},
      {"a secretary typed into a manager cell is refused", 10, {{2, "101"}}, "100", "", true, 1, ""},
      {"a manager typed into a secretary cell is refused", 10, {{6, "100"}}, "100", "", true, 1, ""},
      {"a secretary at a third secretary position", 9, {{3, "104"}, {6, "101"}}, "100", "", true, 0,
       "12S46 15C3"},
      {"a number of another kind is refused", 10, {{2, "99"}}, "100", "", true, 1, ""},
      {"a manager emptied: the pair is incomplete, its texts gone", 10, {{1, ""}}, "", "", false, 0, "11-"},
      {"a pair moved keeps one row each and no removal", 10, {{1, ""}, {4, ""}, {3, "100"}, {6, "101"}}, "", "",
       true, 0, "11C3 12S6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The host lives through the whole loop, so messages of the case before would spoil the count.
    host.messages.clear();
    // No case applies its edits, so the team on the fake server is still the pair 11 and 12 when
    // the next case opens it.
    start(false);
    open(c.version);
    for (const Edit& e : c.edits) enter(e.pos, e.number);
    EXPECT_EQ(number_at(1), c.at1);
    EXPECT_EQ(number_at(2), c.at2);
    EXPECT_EQ(grid->m_bComplete, c.complete);
    EXPECT_EQ(host.messages.size(), c.messages);
    if (c.messages) {
      // The expected text is chosen by the last edit alone, so in a case with messages the last
      // edit has to be a refused one.
      const bool kind = std::string(c.edits.back().number) == "99";
      EXPECT_EQ(host.messages.back(), kind ? "It is not possible to set up the terminal type of 99 in a team."
                                           : "This call number already exists in the team. ");
    }
    // The cells are compared before this call. It turns the edits into the pending rows that
    // pending() then reads.
    grid->CollectChanges();
    EXPECT_EQ(pending(), c.pending);
  }
  // An emptied manager clears the name and hardware cells below it.
  start(false);
  open(10);
  enter(1, "");
  EXPECT_EQ(grid->value(2, 2), "");
}

TEST_F(BossTest, NewTeamCheckSendsThreeSlotsPerOtherRowAndReportsWithNewLines) {
  start(false);
  open(10, 0);
  enter(1, "102");
  enter(4, "103");
  grid->CollectChanges();
  std::vector<std::vector<unsigned>> others;
  // The handler records what the grid sends as the positions of the other rows. The 30 entries are
  // copied, because they are compared after the check has returned.
  server_->on<&ITelvo::eg_teamable>([&](vs_eg_teamable_arg_t* a, unsigned** o) {
    others.emplace_back(a->pos_anderer_teamtln, a->pos_anderer_teamtln + 30);
    EXPECT_EQ(a->teamtyp, VS_TEAMTYP_CHEFSEK);
    // The comma operator stores the allocated answer 8 in the out parameter first and then yields
    // S_OK as the return value.
    return *o = task_new(8u), S_OK;
  });
  std::string report;
  // Starts as true, so that false afterwards proves the check has written it.
  bool blocking = true;
  EXPECT_FALSE(grid->CheckNewTeam(report, blocking));
  EXPECT_FALSE(blocking) << "8 is a warning";
  ASSERT_EQ(others.size(), 2u);
  // Three slots belong to one other row. Terminal 13 is asked first and sees 14 as 4, 0, 0, then
  // 14 is asked and sees 13 as 1, 0, 0. The remaining 27 slots stay zero.
  std::vector<unsigned> expect(30, 0);
  expect[0] = 4;
  EXPECT_EQ(others[0], expect) << "terminal 13 sees 14's three positions";
  expect[0] = 1;
  EXPECT_EQ(others[1], expect);
  // A conflict line is the call number, a colon and a tab. The grid's report breaks lines with a
  // plain newline, while the message shown by the top team's sheet carries carriage returns too.
  EXPECT_NE(report.find("\n102:\t"), std::string::npos);
  EXPECT_EQ(report.find('\r'), std::string::npos);
  EXPECT_TRUE(report.ends_with("\n\nDo you still want to set up the team?"));
}

// ---- the data

TEST_F(BossTest, ApplyRemovesThenWritesManagersThenSecretariesBarredOnline) {
  for (const bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "offline");
    // The first pass has written its changes to the fake server, so the log and the members are
    // rebuilt before the online pass.
    log.clear();
    members.clear();
    boss(11, VS_TEAMTLNTYP_CHEF, {1});
    boss(12, VS_TEAMTLNTYP_SEK, {4});
    boss(13, VS_TEAMTLNTYP_CHEF, {2});
    terminals[14].status.btzus = VS_BTZUS_GESPERRT;  // already barred: neither barred nor released
    start(online);
    auto d = load();
    // Builds the row a grid would hand over: the terminal's own fields, the member type as text
    // and one position. The type is translated from the enum because the row keeps it as a string.
    auto row = [&](uint32_t egid, vs_teamtlntyp_t type, uint32_t pos) {
      TeamTlnRow r;
      CTmDlgData::RowFromTerminal(r, terminals[egid]);
      r.valid = true;
      char buf[64] = {};
      FrvGetStringFromTeamtlnTyp(buf, sizeof buf, type);
      r.type = buf;
      r.pos[0] = pos;
      return r;
    };
    // The four rows are set in the order 14, 13, 11, 15, which is not the order of writing, so the
    // log shows how Apply sorts them by itself.
    d->SetMemberRecord(14, row(14, VS_TEAMTLNTYP_SEK, 5));   // new secretary
    d->SetMemberRecord(13, row(13, VS_TEAMTLNTYP_SEK, 6));   // manager becomes secretary
    d->SetMemberRecord(11, row(11, VS_TEAMTLNTYP_NONE, 1));  // removed
    d->SetMemberRecord(15, row(15, VS_TEAMTLNTYP_CHEF, 3));  // new manager
    // Drops the progress steps of the load, so that the first value left is the first one of
    // Apply.
    host.values.clear();
    ASSERT_TRUE(d->Apply());
    const Log offline_log{"unset 13 gap 1", "unset 11 gap 1", "set 15@3 team 7", "set 14@5 team 7", "set 13@6 team 7"};
    // Terminal 13 changes its role and is therefore removed and placed again. Managers and
    // secretaries are placed in two rounds, and online 13 and 15 are barred and released around
    // each of them. Terminal 11 is leaving and 14 was barred before, so neither is touched.
    const Log online_log{"unset 13 gap 1", "unset 11 gap 1",
                         "eginfo_set 13 btzus 0", "eginfo_set 15 btzus 0", "set 15@3 team 7",
                         "eginfo_set 13 btzus 1", "eginfo_set 15 btzus 1",
                         "eginfo_set 13 btzus 0", "eginfo_set 15 btzus 0", "set 14@5 team 7", "set 13@6 team 7",
                         "eginfo_set 13 btzus 1", "eginfo_set 15 btzus 1"};
    EXPECT_EQ(log, online ? online_log : offline_log);
    EXPECT_EQ(host.values.front(), "0/12") << "three steps per changed member";
    EXPECT_TRUE(d->changed_members().empty());
  }
}

TEST_F(BossTest, NewTeamReadsOnlyTheDefaultAndAFailedManagerStopsBeforeSecretaries) {
  start(false);
  host.cancel_at = 1;  // a cancel while reading is ignored
  auto d = load(0);
  // Switched off again, so that the cancel does not reach the Apply below.
  host.cancel_at = -1;
  EXPECT_TRUE(d->loaded_members().empty());
  EXPECT_EQ(d->team()->Get(true)->teaminfo.teamtyp, VS_TEAMTYP_CHEFSEK);
  auto row = [&](uint32_t egid, const char* type, uint32_t pos) {
    TeamTlnRow r;
    CTmDlgData::RowFromTerminal(r, terminals[egid]);
    r.valid = true;
    r.type = type;
    r.pos[0] = pos;
    return r;
  };
  char chef[64] = {}, sek[64] = {};
  FrvGetStringFromTeamtlnTyp(chef, sizeof chef, VS_TEAMTLNTYP_CHEF);
  FrvGetStringFromTeamtlnTyp(sek, sizeof sek, VS_TEAMTLNTYP_SEK);
  // The secretary is set first on purpose of the check: were the rows written in the order given,
  // 16 would appear in the log before the managers.
  d->SetMemberRecord(16, row(16, sek, 4));
  d->SetMemberRecord(15, row(15, chef, 1));
  d->SetMemberRecord(17, row(17, chef, 2));
  // Lets manager 15 through and fails manager 17.
  fail_at["teamtlninfo_set"] = 2;
  EXPECT_FALSE(d->Apply());
  EXPECT_EQ(log, (Log{"team_create2 ", "set 15@1 team 70", "set 17@2 team 70"})) << "no secretary after the failure";
  // The team was created before the failure and keeps its new id. Terminal 15 was written as well,
  // yet all three members stay marked as changed.
  EXPECT_EQ(d->team_id(), 70u);
  EXPECT_EQ(d->changed_members(), (std::vector<uint32_t>{16, 15, 17}));
  d->pages_valid = false;
  log.clear();
  EXPECT_FALSE(d->Apply());
  EXPECT_EQ(log, Log{}) << "nothing written after a failed page check";
}

// ---- the sheet

TEST_F(BossTest, SheetCreatesATeamWithItsSwitchFlagAndReadsItBack) {
  start(true, 11);
  // The function given here runs when RunTeamSheet shows the sheet, and plays the user. The log is
  // compared after that call has returned.
  host.expect_sheet("Properties of Manager/Secr team", [&](ui::PropertySheet& sheet) {
    auto& page = sheet.page(0);
    CChefSekTmGrid& g = static_cast<CTeamSheet&>(sheet).Boss()->Grid();
    EXPECT_EQ(page.check_state(IDC_SWITCH_INTERNAL), 0);
    int r = 0, c = 0;
    CChefSekTmGrid::CellOf(1, r, c);
    ASSERT_TRUE(g.type(r, c, "102"));
    g.transfer_current_cell();
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok)) << "the pair is incomplete";
    EXPECT_EQ(host.messages.back(), "The entered data are incomplete.");
    CChefSekTmGrid::CellOf(4, r, c);
    ASSERT_TRUE(g.type(r, c, "103"));
    g.transfer_current_cell();
    page.set_check(IDC_SWITCH_INTERNAL, 1);
    page.set_text(IDC_BOSS_NAME, "Board");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  std::unique_ptr<CTeamSheet> sheet;
  const TeamDialogKind kind{VS_TEAMTYP_CHEFSEK, VS_TEAMTLNTYP_CHEF, false, true};
  EXPECT_EQ(RunTeamSheet(sheet, kind, 0, 0), S_OK);
  // Both terminals are checked before anything is written. Then the team is created, since the
  // members need its id 70, the manager and the secretary are placed in separate barred rounds,
  // and the switch flag follows last as 1.
  EXPECT_EQ(log, (Log{"teamable 13@1 others 1", "teamable 14@4 others 1", "team_create2 Board", "eginfo_set 13 btzus 0",
                      "eginfo_set 14 btzus 0", "set 13@1 team 70", "eginfo_set 13 btzus 1", "eginfo_set 14 btzus 1",
                      "eginfo_set 13 btzus 0", "eginfo_set 14 btzus 0", "set 14@4 team 70", "eginfo_set 13 btzus 1",
                      "eginfo_set 14 btzus 1", "teaminfoex_set 1"}));
  void* record = nullptr;
  // ReadTeam allocates the block and the caller frees it. This holds for S_FALSE too, as the
  // second read below shows.
  ASSERT_EQ(ReadTeam(sheet.get(), VS_TEAMTYP_CHEFSEK, &record, sizeof(vs_teaminfoX_t)), S_OK);
  EXPECT_EQ(frvtools::id_value(static_cast<vs_teaminfoX_t*>(record)->teaminfo.teamid), 70u);
  com::CoTaskMemFree(record);

  // The re-read fails: S_FALSE, and the caller's block holds zeros, not stale memory.
  server_->answer<&ITelvo11::teaminfo2_get>(E_REFUSED);
  ASSERT_EQ(ReadTeam(sheet.get(), VS_TEAMTYP_CHEFSEK, &record, sizeof(vs_teaminfoX_t)), S_FALSE);
  ASSERT_NE(record, nullptr);
  const vs_teaminfoX_t zero{};
  EXPECT_EQ(std::memcmp(record, &zero, sizeof zero), 0);
  com::CoTaskMemFree(record);
}

TEST_F(BossTest, WithoutTelvo5TheSwitchIsHiddenAndNoExtendedRecordIsWritten) {
  start(true, 4, 4);
  host.expect_sheet("Properties of Manager/Secr team", [&](ui::PropertySheet& sheet) {
    EXPECT_FALSE(sheet.page(0).ctl(IDC_SWITCH_INTERNAL).visible);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  std::unique_ptr<CTeamSheet> sheet;
  EXPECT_EQ(RunTeamSheet(sheet, {VS_TEAMTYP_CHEFSEK, VS_TEAMTLNTYP_CHEF, false, true}, 7, 0), S_OK);
  // Ok without an edit writes nothing, and above all no teaminfoex_set, the call that carries the
  // switch flag.
  EXPECT_EQ(log, Log{});
}

// ---- the top team's sheet

class TopSheetTest : public TeamTest {
 protected:
  void SetUp() override {
    TeamTest::SetUp();
    team.teaminfo.teamtyp = VS_TEAMTYP_TOP;
    // The base fixture's members 11 and 12 are kept and only change their type to fit the top
    // team.
    for (auto& [egid, m] : members) m.teamtlntyp = VS_TEAMTLNTYP_TOP;
    module_ = std::make_unique<ui::ModuleScope>(frvheadteamdlg_resources());
  }
  void TearDown() override {
    module_.reset();
    TeamTest::TearDown();
  }
  const TeamDialogKind top{VS_TEAMTYP_TOP, VS_TEAMTLNTYP_TOP, true};
  std::unique_ptr<ui::ModuleScope> module_;
};

TEST_F(TopSheetTest, FullTeamHasNoInputRowAndOkWithoutChangeWritesNothing) {
  members.clear();
  for (uint32_t egid = 11; egid <= 40; ++egid) {
    vs_eginfo_t& e = terminals[egid];
    e.egid = frvtools::id_of(egid);
    put(e.rnr.tlnrnr, std::to_string(egid + 89).c_str());
    // Terminal 11 gets position 30 and terminal 40 position 1. The number of 40 is 40 + 89, which
    // is the 129 expected in the first row.
    member(egid, 41 - egid);  // read in the reverse order of the positions
    members[egid].teamtlntyp = VS_TEAMTLNTYP_TOP;
  }
  start(false);
  host.expect_sheet("Properties of Top Team", [&](ui::PropertySheet& sheet) {
    CReihenTmGrid& g = static_cast<CTeamSheet&>(sheet).General()->Grid();
    EXPECT_EQ(g.row_count(), 30) << "30 member rows, no input row";
    EXPECT_EQ(g.value(1, 1), "1");
    EXPECT_EQ(g.value(1, 2), "129") << "rows ordered by position";
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  std::unique_ptr<CTeamSheet> sheet;
  EXPECT_EQ(RunTeamSheet(sheet, top, 7, 0), S_OK);
  EXPECT_EQ(log, Log{});
}

TEST_F(TopSheetTest, FailedMemberWriteKeepsTheSheetOpenAndIsNoSuccess) {
  start(false);
  // Unlike fail_at, this names the call without a count.
  failing.insert("teamtlninfo_set");
  bool stayed_open = false;
  host.expect_sheet("Properties of Top Team", [&](ui::PropertySheet& sheet) {
    CReihenTmGrid& g = static_cast<CTeamSheet&>(sheet).General()->Grid();
    // Members 11 and 12 fill rows 1 and 2, so row 3 is the input row.
    ASSERT_TRUE(g.type(3, 2, "102"));
    g.transfer_current_cell();
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    // Taken before Cancel, which ends the sheet in any case.
    stayed_open = !sheet.ended();
    sheet.press(ui::SheetButton::Cancel);
  });
  std::unique_ptr<CTeamSheet> sheet;
  EXPECT_NE(RunTeamSheet(sheet, top, 7, 0), S_OK);
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(log, (Log{"teamcand 13@3", "set 13@3 team 7"}));
}

// The top team's check knows the fatal answers 2 and 4 and says them in the module's words.
TEST_F(TopSheetTest, FatalCheckAnswerIsShownAndKeepsThePage) {
  start(false);
  // The fake server answers 2 for terminal 13, whose number 102 is typed below.
  codes = {{13, 2}};
  host.expect_sheet("Properties of Top Team", [&](ui::PropertySheet& sheet) {
    CReihenTmGrid& g = static_cast<CTeamSheet&>(sheet).General()->Grid();
    ASSERT_TRUE(g.type(1, 2, "102"));
    g.transfer_current_cell();
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    ASSERT_FALSE(host.messages.empty());
    EXPECT_NE(host.messages.back().find("102:\tThe terminal cannot be set up in a team, as the position in the team is "
                                        "incorrect."),
              std::string::npos);
    EXPECT_TRUE(host.messages.back().ends_with("\r\n\r\nThe team cannot be set up. "));
    sheet.press(ui::SheetButton::Cancel);
  });
  std::unique_ptr<CTeamSheet> sheet;
  EXPECT_EQ(RunTeamSheet(sheet, top, 0, 0), S_FALSE);
  // The team has id 0, so the new-team check is asked, and its fatal answer stops Ok before the
  // team is created.
  EXPECT_EQ(log, Log{"teamable 13@1 others 0"});
}

TEST_F(TopSheetTest, CollectionFailingOnTheServiceDropsItsRowsAndKeepsThePage) {
  start(false);
  host.expect_sheet("Properties of Top Team", [&](ui::PropertySheet& sheet) {
    CReihenTmGrid& g = static_cast<CTeamSheet&>(sheet).General()->Grid();
    ASSERT_TRUE(g.type(2, 2, ""));  // member 12 leaves
    g.transfer_current_cell();
    // All three ways to open a session are refused, whichever one the interface version leads to.
    // This happens after the sheet has loaded, so it is the collecting on Ok that fails.
    server_->answer<&ITelvo::OpenSession>(E_REFUSED);
    server_->answer<&ITelvo5::OpenSession2>(E_REFUSED);
    server_->answer<&ITelvo13::OpenSession3>(E_REFUSED);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(g.m_mapPending.empty()) << "no half-collected rows";
    sheet.press(ui::SheetButton::Cancel);
  });
  std::unique_ptr<CTeamSheet> sheet;
  EXPECT_EQ(RunTeamSheet(sheet, top, 7, 0), S_FALSE);
  EXPECT_EQ(log, Log{});
}

}  // namespace
