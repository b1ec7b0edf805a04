// The team bindings, the team dialog data, the member grid and the team sheet over the recording
// fake server of team_fixture.h.
#include "frvrowteamdlg_res.h"
#include "frvteamdlg/member_grid.h"
#include "frvteamdlg/team_dialog.h"
#include "frvteamdlg/team_sheet.h"
#include "frvtools/enumtexts.h"
#include "frvtools/service_calls.h"
#include "team_fixture.h"
#include "ui/property_sheet.h"
#include "ui/window.h"

namespace {

using namespace teamdlg_test;

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvteamdlg;
namespace ui = platform::ui;
namespace com = platform::com;

using Log = std::vector<std::string>;

// ---- the team record

TEST_F(TeamTest, TeamRecordIsReadCreatedAndWrittenByInterface) {
  // One row per interface version, with the name the binding can read and the writes it is
  // expected to make. A new team and an edited one go through different calls, so they have
  // separate logs.
  struct Case {
    int version;
    std::string name_read;  // the name of team 7 as read
    Log create, edit;       // the writes of a new team named "New" and of an edited team 7
  };
  const Case cases[] = {
      {11, "Sales", {"team_create2 New"}, {"teaminfo2_set Sales"}},
      // Without the later interface the name is not there; the edit still reaches the system.
      {10, "", {"team_create"}, {"teaminfo_set 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    start(true, c.version);
    TeamBinding b;
    // For Init a record with only the id filled in serves as the key.
    vs_teaminfoX_t key{};
    key.teaminfo.teamid = frvtools::id_of(7);
    ASSERT_TRUE(b.Init(key, true));
    EXPECT_EQ(text(b.Get(false)->name.teamname), c.name_read);
    log.clear();
    EXPECT_TRUE(b.Apply());
    EXPECT_EQ(log, Log{}) << "an unchanged team is not written";
    // Edits go through a copy: Get gives the record to start from, and Set hands the changed one
    // back for Apply to compare.
    vs_teaminfoX_t edited = *b.Get(true);
    edited.teaminfo.teamvorzug = static_cast<vs_teamvorzug_t>(2);
    b.Set(edited);
    EXPECT_TRUE(b.Apply());
    EXPECT_EQ(log, c.edit);
    EXPECT_EQ(team.teaminfo.teamvorzug, 2);

    TeamBinding fresh;
    // Id 0 makes the binding start a new team of the given type. Its first Apply creates the team
    // instead of setting it.
    key.teaminfo.teamid = frvtools::id_of(0);
    key.teaminfo.teamtyp = VS_TEAMTYP_REIHE;
    ASSERT_TRUE(fresh.Init(key, true));
    edited = *fresh.Get(true);
    put(edited.name.teamname, "New");
    fresh.Set(edited);
    log.clear();
    ASSERT_TRUE(fresh.Apply());
    EXPECT_EQ(log, c.create);
    EXPECT_NE(frvtools::id_value(fresh.Get(true)->teaminfo.teamid), 0u);
    // After the creation the two records that Get can return are byte for byte the same, id
    // included. That is why the second Apply finds nothing to write and does not create another
    // team.
    EXPECT_EQ(std::memcmp(fresh.Get(true), fresh.Get(false), sizeof(vs_teaminfoX_t)), 0);
    EXPECT_TRUE(fresh.Apply());
    EXPECT_EQ(log, c.create) << "created once";
    // The fake server keeps a single team, which the creation has overwritten. Id and name are put
    // back so that the next version finds team 7 again.
    team.teaminfo.teamid = frvtools::id_of(7);
    put(team.name.teamname, "Sales");
  }
}

// ---- member records

TEST_F(TeamTest, MovedMemberIsRemovedThenPlacedAndRemovedMemberOnce) {
  start();
  MemberBinding b;
  // The key is the terminal's id followed by the team's id. Terminal 12 stands at position 2
  // before the edit.
  ASSERT_TRUE(b.Init({frvtools::id_of(12), frvtools::id_of(7)}, true));
  vs_teamtlninfo_t r = *b.Get(true);
  r.pos[0] = 5;
  b.Set(r);
  EXPECT_TRUE(b.Apply());
  // The second Apply has to stay silent: the log below holds one removal and one placement, not
  // two of each.
  EXPECT_TRUE(b.Apply());
  EXPECT_EQ(log, (Log{"unset 12 gap 1", "set 12@5 team 7"}));
  EXPECT_EQ(members[12].pos[0], 5u);

  log.clear();
  // Setting the type to none is how a member is removed. The position left in the record does not
  // matter, and no placement follows.
  r.teamtlntyp = VS_TEAMTLNTYP_NONE;
  b.Set(r);
  EXPECT_TRUE(b.Apply());
  EXPECT_TRUE(b.Apply());
  EXPECT_EQ(log, Log{"unset 12 gap 1"}) << "a removed member is written once";

  MemberBinding none;
  server_->clear_calls();
  // With team id 0 there is no membership to read, so Init succeeds without asking the server.
  EXPECT_TRUE(none.Init({frvtools::id_of(12), frvtools::id_of(0)}, true));
  EXPECT_EQ(server_->count("teamtlninfo_get"), 0u);
}

// The failed write is shown once and traced on the team dialogs' channel.
TEST_F(TeamTest, FailedMemberWriteFailsAndIsRetried) {
  ::setenv("FRV_TRACE", "frvteamdlg:1", 1);
  // The trace settings are read again here, so that the variable just set takes effect in a
  // process that is already running.
  platform::trace_reload_settings();
  start();
  MemberBinding b;
  ASSERT_TRUE(b.Init({frvtools::id_of(0), frvtools::id_of(0)}, true));  // a terminal that is no member yet
  // Nothing was read for this terminal, so the record is filled by hand with the team, the type,
  // the terminal's data and the position.
  vs_teamtlninfo_t r{};
  r.teamid = frvtools::id_of(7);
  r.teamtlntyp = VS_TEAMTLNTYP_REIHE;
  r.eginfo = terminals[13];
  r.pos[0] = 3;
  b.Set(r);
  fail_at["teamtlninfo_set"] = 1;
  EXPECT_FALSE(b.Apply());
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_NE(trace_text().find("frvteamdlg 1 "), std::string::npos) << trace_text();
  // The failed write left the record marked as changed. This Apply sends the same call again, and
  // it passes because only the first one was set to fail.
  EXPECT_TRUE(b.Apply());
  EXPECT_EQ(log, (Log{"set 13@3 team 7", "set 13@3 team 7"}));
}

// ---- the member list and team call numbers

TEST_F(TeamTest, SearchesFetchTenPerCallAndStopAtAShortBatch) {
  start();
  // Ten more members join the two of the fixture, and 11 and 12 are then taken out, which leaves
  // exactly one full batch.
  for (uint32_t egid = 20; egid < 30; ++egid) {
    terminals[egid].egid = frvtools::id_of(egid);
    member(egid, egid);
  }
  members.erase(11);
  members.erase(12);  // exactly ten members
  MemberListBinding list;
  ASSERT_TRUE(list.Init({1, VS_TEAMTLNTYP_NONE, frvtools::id_of(7)}, true));
  EXPECT_EQ(list.Get(true)->size(), 10u);
  // Ten results do not tell whether more will follow, so a second call is needed that comes back
  // empty. With nine members further down, the first batch is short and the search ends after one
  // call.
  EXPECT_EQ(server_->count("egsearch_next"), 2u) << "a full batch asks once more";
  EXPECT_EQ(server_->count("egsearch_end"), 1u);
  EXPECT_FALSE(list.Apply()) << "the member list is read-only";

  members.erase(20);
  server_->clear_calls();
  ASSERT_TRUE(list.Init({1, VS_TEAMTLNTYP_NONE, frvtools::id_of(7)}, true));
  EXPECT_EQ(list.Get(true)->size(), 9u);
  EXPECT_EQ(server_->count("egsearch_next"), 1u);
}

TEST_F(TeamTest, TeamNumbersAreMatchedByNumberAndAFailedEntryFailsTheApply) {
  start();
  NumberBinding b;
  ASSERT_TRUE(b.Init({1, frvtools::id_of(7)}, true));
  ASSERT_EQ(b.Get(true)->size(), 2u);
  std::vector<vs_teamrnrinfo_t> edited = *b.Get(true);
  // The rename comes before the erase, because erasing 200 moves 201 from index 1 to index 0.
  put(edited[1].teamrnrname.tlnname, "Late");  // 201 renamed
  edited.erase(edited.begin());                // 200 gone
  vs_teamrnrinfo_t added{};
  added.teamid = frvtools::id_of(7);
  put(added.teamrnr.tlnrnr, "202");
  put(added.teamrnrname.tlnname, "Weekend");
  edited.push_back(added);
  b.Set(edited);
  // 201 is written first and 202 second, so the count of 2 hits the new number.
  fail_at["teamrnrinfo_set"] = 2;  // the new number
  EXPECT_FALSE(b.Apply());
  // The removal comes first, then the numbers that are set. 201 keeps the t value it was read
  // with, and the new 202 starts at t0. The failed call for 202 is in the log as well, since the
  // log records attempts.
  EXPECT_EQ(log, (Log{"rnr_unset 200", "rnr_set 201 Late t300000 team 7", "rnr_set 202 Weekend t0 team 7"}));
  EXPECT_EQ(host.messages.size(), 1u);
  log.clear();
  EXPECT_TRUE(b.Apply());
  EXPECT_EQ(log, Log{"rnr_set 202 Weekend t0 team 7"}) << "only the failed entry is written again";
  log.clear();
  EXPECT_TRUE(b.Apply());
  EXPECT_EQ(log, Log{});
}

// ---- the dialog data: reading

TEST_F(TeamTest, LoadReadsTheTeamOrOnlyTheDefaultOfANewTeam) {
  start();
  auto d = loaded();
  EXPECT_EQ(d->loaded_members(), (std::vector<uint32_t>{11, 12}));
  ASSERT_NE(d->member(12), nullptr);
  EXPECT_EQ(d->member(12)->Get(true)->pos[0], 2u);
  std::vector<TeamRnrRow> rows;
  d->GetNumberRows(rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].number + "/" + rows[1].name, "201/Night");
  // Progress is noted as steps done over the total. It starts at 0 and reaches the full total.
  EXPECT_EQ(host.values, (Log{"0/4", "1/4", "2/4", "3/4", "4/4"}));

  server_->clear_calls();
  auto fresh = loaded(0);
  // The three counts are added up, so a sum of 0 shows that none of these searches or reads took
  // place for a new team.
  EXPECT_EQ(server_->count("egsearch_begin") + server_->count("teamtlninfo_get") + server_->count("teamrnrsearch_begin"), 0u);
  EXPECT_EQ(server_->count("teaminfo2_default"), 1u);
  EXPECT_EQ(fresh->team()->Get(true)->teaminfo.teamnr, 9u);
}

TEST_F(TeamTest, LoadFailsOnAnUnknownTeamOrACancel) {
  start();
  CTmDlgData unknown;
  EXPECT_FALSE(unknown.Load({1, VS_TEAMTLNTYP_NONE, frvtools::id_of(8)}, {1, frvtools::id_of(8)}));

  // The polls made so far are counted in, so the cancel comes at the next poll of this load,
  // whatever the failed load above has used up.
  host.cancel_at = host.polls + 1;  // after the member list
  CTmDlgData cancelled;
  EXPECT_FALSE(cancelled.Load({1, VS_TEAMTLNTYP_NONE, frvtools::id_of(7)}, {1, frvtools::id_of(7)}));
  EXPECT_EQ(host.lines.back(), "1:You cancelled the search, please wait...");
  // The cancelled load stops between the member list and the team record, so it adds no read of
  // its own.
  EXPECT_EQ(server_->count("teaminfo2_get"), 1u) << "only the unknown team's read";
}

TEST_F(TeamTest, UnreadableMemberIsSkippedInARowTeamAndFailsATopTeam) {
  start();
  fail_at["teamtlninfo_get"] = 1;
  auto row = loaded();
  EXPECT_EQ(row->member(11), nullptr);
  EXPECT_NE(row->member(12), nullptr);

  // Starts the count again, so that the first member read of the top team fails just as that of
  // the row team did.
  calls_of.clear();
  TeamKind top;
  top.team = VS_TEAMTYP_TOP;
  top.member = VS_TEAMTLNTYP_TOP;
  top.top = true;
  team.teaminfo.teamtyp = VS_TEAMTYP_TOP;
  CTmDlgData d(top);
  EXPECT_FALSE(d.Load(vs_egsearchfilter_t{1, VS_TEAMTLNTYP_NONE, frvtools::id_of(7)}));
}

// ---- the dialog data: writing

TEST_F(TeamTest, ApplyWritesRemovalsWithPositionOneLastThenPlacementsThenNumbers) {
  start(false);  // offline: nothing is barred
  member(13, 3);
  auto d = loaded();
  // Before the changes 11, 12 and 13 stand at 1, 2 and 3. The last argument of row_of marks a
  // removal. The rows are set in the order 11, 13, 12, 14, which the log does not follow.
  d->SetMemberRecord(11, row_of(*d, 11, 1, true));  // removed at position 1
  d->SetMemberRecord(13, row_of(*d, 13, 1));        // moved into position 1
  d->SetMemberRecord(12, row_of(*d, 12, 5));        // moved 2 -> 5
  d->SetMemberRecord(14, row_of(*d, 14, 2));        // new
  std::vector<TeamRnrRow> rows;
  d->GetNumberRows(rows);
  rows.push_back({"202", "Weekend", 1});
  d->SetNumberRows(rows);
  host.values.clear();
  ASSERT_TRUE(d->Apply());
  // Terminal 12 leaves position 2 first. Then comes all that touches position 1: 11 goes out, and
  // 13 is taken out and placed there. After that 12 goes to 5, and 14 can take 2, which is free by
  // then. The new call number comes last.
  EXPECT_EQ(log, (Log{"unset 12 gap 1", "unset 11 gap 1", "unset 13 gap 1", "set 13@1 team 7", "set 12@5 team 7",
                      "set 14@2 team 7", "rnr_set 202 Weekend t0 team 7"}));
  // 3 numbers + 2 x 4 changed members; the removed member leaves the later total.
  EXPECT_EQ(host.values, (Log{"0/11", "0/11", "1/11", "2/11", "3/11", "3/9", "4/9", "5/9", "9/9"}));
  EXPECT_TRUE(d->changed_members().empty());
  // The list now matches the team as written: 11 has left it and 14 has joined.
  EXPECT_EQ(d->loaded_members(), (std::vector<uint32_t>{12, 13, 14}));
}

TEST_F(TeamTest, FailedFirstRemovalFailsTheApplyEvenWhenPositionOneSucceeds) {
  start();
  member(13, 3);
  auto d = loaded();
  d->SetMemberRecord(12, row_of(*d, 12, 0, true));
  d->SetMemberRecord(11, row_of(*d, 11, 1, true));
  // The removal at position 1 is kept for the end, so the first removal is that of 12, although
  // position 1 belongs to 11.
  fail_at["teamtlninfo_unset"] = 1;
  EXPECT_FALSE(d->Apply());
  // A failed removal does not stop the other one. 11 is still removed, but its success must not
  // hide the failure in the result.
  EXPECT_EQ(log, (Log{"unset 12 gap 1", "unset 11 gap 1"}));
  EXPECT_EQ(d->changed_members(), std::vector<uint32_t>{12}) << "the failed member stays for the next Apply";
  log.clear();
  EXPECT_TRUE(d->Apply());
  EXPECT_EQ(log, Log{"unset 12 gap 1"});
}

TEST_F(TeamTest, OnlineTerminalsAreBarredAroundTheWritesAndUnbarredAfterAFailure) {
  start(true);
  terminals[14].status.btzus = VS_BTZUS_GESPERRT;  // already barred: left alone
  auto d = loaded();
  d->SetMemberRecord(13, row_of(*d, 13, 3));
  d->SetMemberRecord(14, row_of(*d, 14, 4));
  fail_at["teamtlninfo_set"] = 1;
  EXPECT_FALSE(d->Apply());
  // The failed placement of 13 ends the placing, so 14 at position 4 is not tried. Terminal 13 is
  // still released, as it would otherwise stay barred.
  EXPECT_EQ(log, (Log{"eginfo_set 13 btzus 0", "set 13@3 team 7", "eginfo_set 13 btzus 1"}));

  // A failed barring: the members are still written, the barred terminal unbarred, the Apply fails.
  log.clear();
  calls_of.clear();
  // Replaces the whole map, so the failure set for the placements above no longer applies.
  fail_at = {{"eginfo_set", 1}};
  terminals[14].status.btzus = VS_BTZUS_NICHT_GESPERRT;
  auto e = loaded();
  e->SetMemberRecord(14, row_of(*e, 14, 4));
  e->SetMemberRecord(13, row_of(*e, 13, 3));
  EXPECT_FALSE(e->Apply());
  // The failed barring of 14 ends the barring, so 13 is not barred at all. Both placements go
  // through, and no release is written for either terminal.
  EXPECT_EQ(log, (Log{"eginfo_set 14 btzus 0", "set 14@4 team 7", "set 13@3 team 7"}));
  EXPECT_FALSE(e->changed_members().empty());
}

TEST_F(TeamTest, NewTeamIsCreatedFirstAndGivesItsIdToMembersAndNumbers) {
  start(false);
  auto d = loaded(0);
  d->SetMemberRecord(11, row_of(*d, 11, 1));
  d->SetMemberRecord(12, row_of(*d, 12, 2));
  d->SetNumberRows({{"300", "Hotline", 1}});
  ASSERT_TRUE(d->Apply());
  // The members and the number were set while the team had no id. They carry team 70 in the log,
  // so the id of the new team is passed on before they are written.
  EXPECT_EQ(log, (Log{"team_create2 ", "set 11@1 team 70", "set 12@2 team 70", "rnr_set 300 Hotline t0 team 70"}));
  EXPECT_EQ(d->team_id(), 70u);
  EXPECT_EQ(d->loaded_members(), (std::vector<uint32_t>{11, 12}));
}

TEST_F(TeamTest, MemberSetBackToItsReadValuesIsNotWritten) {
  start(false);
  auto d = loaded();
  d->SetMemberRecord(12, row_of(*d, 12, 5));
  // Position 2 is the one that was read. The change is judged against the read values and not by
  // the number of edits, so the step through 5 leaves no trace.
  d->SetMemberRecord(12, row_of(*d, 12, 2));
  ASSERT_TRUE(d->Apply());
  EXPECT_EQ(log, Log{});

  // The count of team call numbers changes every member's record but marks none changed.
  auto e = loaded();
  e->SetMemberNumberCount(2);
  EXPECT_EQ(e->member(11)->Get(true)->anz_teamrnr, 2u);
  EXPECT_TRUE(e->changed_members().empty());
}

TEST_F(TeamTest, TopTeamRemovesInOrderAndCountsFourStepsPerMemberOnline) {
  for (const bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "offline");
    members.clear();
    member(11, 1);
    member(12, 2);
    // member() makes row-team members, so the type is changed before the load.
    for (auto& [egid, m] : members) m.teamtlntyp = VS_TEAMTLNTYP_TOP;
    team.teaminfo.teamtyp = VS_TEAMTYP_TOP;
    start(online);
    TeamKind top;
    top.team = VS_TEAMTYP_TOP;
    top.member = VS_TEAMTLNTYP_TOP;
    top.top = true;
    CTmDlgData d(top);
    ASSERT_TRUE(d.Load(vs_egsearchfilter_t{1, VS_TEAMTLNTYP_NONE, frvtools::id_of(7)}));
    // In a row team the removal at position 1 would wait for the end. Setting 11 first shows that
    // the top team keeps the given order.
    d.SetMemberRecord(11, row_of(d, 11, 1, true));
    d.SetMemberRecord(12, row_of(d, 12, 0, true));
    log.clear();
    host.values.clear();
    ASSERT_TRUE(d.Apply());
    EXPECT_EQ(log, (Log{"unset 11 gap 1", "unset 12 gap 1"})) << "no member kept for the end";
    // Two changed members take two steps each offline, which makes 4, and four steps each online,
    // which makes 8.
    EXPECT_EQ(host.values.front(), online ? "0/8" : "0/4");
  }
}

// ---- the member grid

class MemberGridTest : public TeamTest {
 protected:
  // Terminals 11..49 with the numbers 100..138; team 7's members at the given positions.
  void team_of(const std::vector<uint32_t>& positions) {
    // Fills the fake server and then builds data, window and grid in the order in which each needs
    // the one before. Terminals are assigned from 11 upwards: {3, 1, 2} puts 11 at 3, 12 at 1 and
    // 13 at 2.
    members.clear();
    for (uint32_t egid = 11; egid < 50; ++egid) {
      vs_eginfo_t& e = terminals[egid];
      e.egid = frvtools::id_of(egid);
      put(e.rnr.tlnrnr, std::to_string(egid + 89).c_str());
    }
    uint32_t egid = 11;
    for (uint32_t pos : positions) member(egid++, pos);
    start(false);
    data = loaded();
    window = std::make_unique<ui::Window>("Dialog");
    window->add(202, ui::Kind::Grid);
    grid = std::make_unique<CReihenTmGrid>(*data, VS_TEAMTYP_REIHE, VS_TEAMTLNTYP_REIHE);
    ASSERT_TRUE(grid->attach(*window, 202));
    // The grid is told the member count before it is set up and filled. Rows beyond this count are
    // entry rows, which rows() relies on as well.
    grid->m_nMembers = static_cast<int>(data->loaded_members().size());
    grid->initialize();
    grid->FillMembers();
  }
  // Column 2 holds the call number. The row is counted in the grid as it stands after the earlier
  // edits, not by team position.
  void enter(int row, const std::string& number) {
    ASSERT_TRUE(grid->type(row, 2, number)) << row;
    grid->transfer_current_cell();
  }
  // "pos:number" of every row; the entry row shows as "_".
  std::string rows() const {
    std::string out;
    for (int r = 1; r <= grid->row_count(); ++r) {
      if (!out.empty()) out += " ";
      out += r > grid->m_nMembers ? "_" : grid->value(r, 1) + ":" + grid->value(r, 2);
    }
    return out;
  }
  std::string pending() const {
    std::string out;
    for (const auto& [egid, row] : grid->m_mapPending) {
      if (!out.empty()) out += " ";
      // A row without a type text counts as removed, just as one whose text stands for no member
      // type. The empty text is tested first, so it does not reach the parser.
      const bool removed = row.type.empty() || FrvGetTeamTlntypFromString(row.type.c_str()) == VS_TEAMTLNTYP_NONE;
      out += std::to_string(egid) + (removed ? "-" : "+" + std::to_string(row.pos[0]));
    }
    return out;
  }
  std::unique_ptr<CTmDlgData> data;
  std::unique_ptr<ui::Window> window;
  std::unique_ptr<CReihenTmGrid> grid;
};

// Take members at 1, 2 and 3. Erasing row 2 leaves 100 and 102 in rows 1 and 2, so row 3 is now
// the entry row. 105 typed there gets the free position 2 but is shown last, hence "1:100 3:102
// 2:105 _". The pending rows are the removal of 12 and the placement of 16 at 2.
TEST_F(MemberGridTest, EditsKeepPositionsAndYieldTheirChanges) {
  struct Edit {
    int row;
    const char* number;
  };
  struct Case {
    const char* what;
    std::vector<uint32_t> positions;  // of terminals 11, 12, ... (numbers 100, 101, ...)
    std::vector<Edit> edits;
    std::string rows, pending;
  };
  const Case cases[] = {
      {"an empty team gets member 1 and a new entry row", {}, {{1, "105"}}, "1:105 _", "16+1"},
      {"a removed position is filled by the next new member", {1, 2, 3}, {{2, ""}, {3, "105"}},
       "1:100 3:102 2:105 _", "12- 16+2"},
      {"a number already in the team is refused, also in its own row", {1, 2}, {{3, "100"}, {2, "101"}},
       "1:100 2:101 _", ""},
      {"a number of another kind is refused", {1}, {{2, "99"}}, "1:100 _", ""},
      {"a member replaced in its row: the old removed, the new placed there", {1, 2}, {{2, "104"}},
       "1:100 2:104 _", "12- 15+2"},
      {"erased and entered again at its own position: no change", {1, 2}, {{2, ""}, {2, "101"}}, "1:100 2:101 _", ""},
      {"erased and entered again at a lower free position: one placement", {1, 2}, {{1, ""}, {1, ""}, {1, "101"}},
       "1:101 _", "11- 12+1"},
      {"two members erased, the later one entered again: the lowest free position", {1, 2, 3, 5},
       {{3, ""}, {3, ""}, {3, "103"}}, "1:100 2:101 3:103 _", "13- 14+3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    team_of(c.positions);
    // Rows move up after an erase, which is why some cases erase the same row twice: with two
    // members the second "1" hits terminal 12, and the third edit types into the entry row.
    for (const Edit& e : c.edits) enter(e.row, e.number);
    EXPECT_EQ(rows(), c.rows);
    grid->CollectChanges();
    EXPECT_EQ(pending(), c.pending);
    // The grid goes before the window and the data it works on, and all of them before the fixture
    // is torn down by hand.
    grid.reset();
    window.reset();
    data.reset();
    // Gives each case a fresh fixture. Tear-down comes before set-up, so the calls still pair up
    // with the ones the test framework makes around the whole test.
    TearDown();
    SetUp();
  }
}

TEST_F(MemberGridTest, EntryRowShowsAt29MembersAndNotAt30) {
  std::vector<uint32_t> positions;
  // 29 members are terminals 11 to 39 with the numbers 100 to 128. The next free number is
  // therefore 129.
  for (uint32_t p = 1; p <= 29; ++p) positions.push_back(p);
  team_of(positions);
  EXPECT_EQ(grid->row_count(), 30);
  enter(30, "129");  // terminal 40
  EXPECT_EQ(grid->m_nMembers, 30);
  EXPECT_EQ(grid->row_count(), 30) << "a full team has no entry row";
  EXPECT_EQ(grid->value(30, 1), "30");
  enter(30, "");
  EXPECT_EQ(grid->m_nMembers, 29);
  // There are 29 members again, and row 30 has turned from a member row back into the entry row,
  // so the row count stays the same.
  EXPECT_EQ(grid->row_count(), 30);
  EXPECT_EQ(grid->value(30, 2), "");
  enter(5, "");
  EXPECT_EQ(grid->m_nMembers, 28);
  EXPECT_EQ(grid->row_count(), 29) << "removing from a full team brings the entry row back";
}

// Sorting by a column breaks ties by the next keys of that column: 1: 1,2,3,4; 2: 2,1,3,4;
// 3: 3,2,1,4; 4: 4,2,1,3 (positions and numbers as numbers, the rest as text).
TEST_F(MemberGridTest, SortByAColumnUsesThatColumnsKeys) {
  // The names are given before team_of, which rewrites only the id and the number of a terminal
  // and then loads the data.
  put(terminals[11].username.tlnname, "B");
  put(terminals[12].username.tlnname, "A");
  put(terminals[13].username.tlnname, "B");
  team_of({3, 1, 2});  // 11 (100) at 3, 12 (101) at 1, 13 (102) at 2; one hardware type
  // For column 3, A puts 101 first. 100 and 102 share the name B, and the next key is the number,
  // so 100 comes before 102, although by position (3 and 2) it would be the other way round.
  const std::pair<int, const char*> cases[] = {{1, "101 102 100"}, {2, "100 101 102"}, {3, "101 100 102"},
                                               {4, "100 101 102"}};
  for (const auto& [col, order] : cases) {
    SCOPED_TRACE(col);
    ui::SortRequest by;
    by.keys = {{col, true, ui::text_less}};
    static_cast<ui::Grid&>(*grid).sort_rows(by);
    std::string numbers;
    // Stops before the last row, which is the entry row and has no number.
    for (int r = 1; r < grid->row_count(); ++r) numbers += (numbers.empty() ? "" : " ") + grid->value(r, 2);
    EXPECT_EQ(numbers, order);
    EXPECT_EQ(grid->value(grid->row_count(), 2), "") << "the entry row stays last";
  }
}

TEST_F(MemberGridTest, ChecksReportConflictsAndSkipMembersAlreadyInTheTeam) {
  team_of({1, 2});
  enter(3, "104");  // terminal 15
  enter(4, "105");  // terminal 16
  grid->CollectChanges();
  // The answer 8 is a warning: the check returns false, but the user may go on, so `blocking`
  // becomes false.
  codes = {{15, 8}, {16, 8}};
  std::string report;
  bool blocking = true;
  log.clear();
  EXPECT_FALSE(grid->CheckTeamExtension(report, blocking));
  EXPECT_FALSE(blocking);
  // Members 11 and 12 are in the team already and are not asked about. The two new ones are
  // checked with the positions they were given, 3 and 4.
  EXPECT_EQ(log, (Log{"teamcand 15@3", "teamcand 16@4"}));
  EXPECT_NE(report.find("104:\t"), std::string::npos);
  EXPECT_TRUE(report.ends_with("Do you still want to expand the team?"));

  codes = {{16, 0x8000}};  // a new team's code is no conflict of an extension
  EXPECT_TRUE(grid->CheckTeamExtension(report, blocking));
  // The answer 32 is fatal, so `blocking` turns true and the report ends with a statement instead
  // of a question.
  codes = {{16, 32}};
  EXPECT_FALSE(grid->CheckNewTeam(report, blocking));
  EXPECT_TRUE(blocking);
  EXPECT_TRUE(report.ends_with("The team cannot be set up. "));

  // Until here the edits were held by the grid alone. This hands the pending rows to the dialog
  // data, where they count as changed members, and marks the grid to be filled again.
  grid->CommitMembers();
  EXPECT_EQ(data->changed_members(), (std::vector<uint32_t>{15, 16}));
  EXPECT_TRUE(grid->m_bRefill);
}

// ---- the sheet

class TeamSheetTest : public TeamTest {
 protected:
  void SetUp() override {
    TeamTest::SetUp();
    module_ = std::make_unique<ui::ModuleScope>(frvrowteamdlg_resources());
  }
  void TearDown() override {
    module_.reset();
    TeamTest::TearDown();
  }
  // The cast relies on the sheets of these tests being made by RunTeamSheet, which creates a
  // CTeamSheet.
  static CReihenTmGrid& members_of(ui::PropertySheet& sheet) {
    return static_cast<CTeamSheet&>(sheet).General()->Grid();
  }
  void erase(CReihenTmGrid& g, int row) {
    ASSERT_TRUE(g.type(row, 2, ""));
    g.transfer_current_cell();
  }
  const TeamDialogKind row_team{VS_TEAMTYP_REIHE, VS_TEAMTLNTYP_REIHE, false};
  std::unique_ptr<ui::ModuleScope> module_;
};

TEST_F(TeamSheetTest, FailedRemovalKeepsTheSheetOpenThoughPositionOneWasWritten) {
  start();
  fail_at["teamtlninfo_unset"] = 1;
  bool stayed_open = false;
  host.expect_sheet("Parallel Team", [&](ui::PropertySheet& sheet) {
    CReihenTmGrid& g = members_of(sheet);
    // Erasing from the bottom up keeps the row numbers valid, as row 1 does not move when row 2
    // goes.
    erase(g, 2);  // position 2 first, then the member at position 1
    erase(g, 1);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    stayed_open = !sheet.ended();
    sheet.press(ui::SheetButton::Cancel);
  });
  std::unique_ptr<CTeamSheet> sheet;
  // Another removal did succeed, but the sheet was left with Cancel after a failed save, so the
  // caller is not told S_OK.
  EXPECT_EQ(RunTeamSheet(sheet, row_team, 7, 0), S_FALSE);
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(log, (Log{"unset 12 gap 1", "unset 11 gap 1"}));
}

TEST_F(TeamSheetTest, HoldTimeOutsideTheLimitsKeepsThePageAndClearedHoldStoresZero) {
  start();
  host.expect_sheet("Parallel Team", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_HOLD_TIME), "30");
    page.set_text(IDC_HOLD_TIME, "5");  // below the minimum of 20 that stands without the system's
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_NE(host.messages.back().find("between 20 and 3600"), std::string::npos);
    page.set_check(IDC_HOLD, 0);
    // The field still holds the refused 5. Ok passes now, so the limits apply only while the hold
    // box is set, and 0 is stored in place of the typed value.
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  std::unique_ptr<CTeamSheet> sheet;
  EXPECT_EQ(RunTeamSheet(sheet, row_team, 7, 0), S_OK);
  EXPECT_EQ(hold.parkzeit, 0u);
}

// A name or a hold time typed offers Apply, as a click on the hold box does; the page's own
// texts offer nothing.
TEST_F(TeamSheetTest, ANameOrHoldTimeTypedOffersApply) {
  start();
  for (const auto& [field, text] : {std::pair{IDC_TEAM_NAME, "Front desk"}, std::pair{IDC_HOLD_TIME, "40"}}) {
    SCOPED_TRACE(text);
    std::vector<bool> offered;
    // The field and the text are captured as copies under the same names, while the rest is taken
    // by reference.
    host.expect_sheet("Parallel Team", [&, field = field, text = text](ui::PropertySheet& sheet) {
      // The first value is taken after the page has filled its own fields and must be false. The
      // second, after typing, must be true.
      offered.push_back(sheet.apply_enabled());
      sheet.page(0).type(field, text);
      offered.push_back(sheet.apply_enabled());
      sheet.press(ui::SheetButton::Cancel);
    });
    std::unique_ptr<CTeamSheet> sheet;
    EXPECT_EQ(RunTeamSheet(sheet, row_team, 7, 0), S_FALSE);
    EXPECT_EQ(offered, (std::vector<bool>{false, true}));
  }
}

TEST_F(TeamSheetTest, NewTeamIsSavedWithOkAndReadBack) {
  start();
  host.expect_sheet("Parallel Team", [&](ui::PropertySheet& sheet) {
    CReihenTmGrid& g = members_of(sheet);
    ASSERT_TRUE(g.type(1, 2, "102"));
    g.transfer_current_cell();
    sheet.page(0).set_text(IDC_TEAM_NAME, "Front desk");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  std::unique_ptr<CTeamSheet> sheet;
  EXPECT_EQ(RunTeamSheet(sheet, row_team, 0, 0), S_OK);
  // The terminal is checked first, then the team is created with its name. Terminal 13 is barred,
  // placed under the new id 70 and released, and the extended record is written at the end.
  EXPECT_EQ(log, (Log{"teamable 13@1 others 0", "team_create2 Front desk", "eginfo_set 13 btzus 0", "set 13@1 team 70",
                      "eginfo_set 13 btzus 1", "teaminfoex_set 0"}));
  void* record = nullptr;
  ASSERT_EQ(ReadTeam(sheet.get(), VS_TEAMTYP_REIHE, &record, sizeof(vs_teaminfoX_t)), S_OK);
  EXPECT_EQ(frvtools::id_value(static_cast<vs_teaminfoX_t*>(record)->teaminfo.teamid), 70u);
  com::CoTaskMemFree(record);

  // This one expected sheet serves the two calls below: team 8 fails to load and shows nothing, so
  // the sheet is still waiting when team 70 is opened and cancelled.
  host.expect_sheet("Parallel Team", [](ui::PropertySheet& sheet) { sheet.press(ui::SheetButton::Cancel); });
  std::unique_ptr<CTeamSheet> unknown;
  EXPECT_EQ(RunTeamSheet(unknown, row_team, 8, 0), S_FALSE) << "an unknown team is not shown";
  EXPECT_EQ(RunTeamSheet(unknown, row_team, 70, 0), S_FALSE) << "cancelled";
}

}  // namespace
