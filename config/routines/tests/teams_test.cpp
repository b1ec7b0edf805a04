// Teams: records, number proposal and search, the key layouts members get, member and number
// changes, and the candidate checks, against a real database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbx_schema.h"
#include "records.h"
#include "teams_fixture.h"

namespace {

using Teams = TeamsDatabase;
using Strings = std::vector<std::string>;

// A team record with a given number and kind, as console creation or an old database makes it.
void raw_team(dbv_client_t* c, uint32_t id, uint8_t nr, uint8_t kind) {
  // The record starts all zero, so every field but id, number and kind is 0. A failing ASSERT
  // returns from this helper only; the calling test runs on.
  uint8_t team[DBX__R05201_TEAM_SIZE] = {};
  platform::put_u32(team, DBX__A05201_ID_OFFSET, id);
  team[DBX__A05201_TEAM_NR_OFFSET] = nr;
  team[DBX__A05201_TEAM_ART_OFFSET] = kind;
  ASSERT_EQ(dbv052__01_crt_team(team, c), 0u);
}

TEST_F(Teams, NumberProposalTakesTheFirstGap) {
  struct Case {
    std::vector<uint8_t> existing;
    uint32_t proposal;
  };
  // The proposal is the lowest free number from 1 up. With 1, 2 and 4 present it is 3; with no gap
  // it is the next one, 6 after 1 to 5. In the last case 251 is a console number and does not push
  // the proposal past 2.
  const Case cases[] = {{{}, 1}, {{1, 2, 4}, 3}, {{1, 2, 3, 4, 5}, 6}, {{2}, 1}, {{1, 251}, 2}};
  // Counted up before each use and not reset between cases, so the first record gets 900001 and no
  // two records of this test share an id.
  uint32_t id = 900000;
  for (const Case& c : cases) {
    reopen();
    ASSERT_EQ(kfgr__offline_init(), 1);
    // Numbers above 250 are stored with kind 5, a console team's kind, and the rest with kind 2,
    // so the {1, 251} case mixes both sorts.
    for (uint8_t nr : c.existing) raw_team(client(), ++id, nr, nr > 250 ? 5 : 2);
    auto d = kfgr__vs_teaminfo_default(VS_TEAMTYP_REIHE);
    ASSERT_EQ(d.ok, 1u);
    EXPECT_EQ(d.value.teamnr, c.proposal) << c.existing.size();
    // The records are removed again by team number, not by id, so the next case's proposal depends
    // on its own list alone.
    for (uint8_t nr : c.existing) {
      uint8_t key = nr;
      ASSERT_EQ(dbv052__01_del_team(&key, client()), 0u);
    }
  }
  // The console form of the proposal: here 250 + 3 = 253, the same numbering the tests of the
  // console teams use for tenants 1 to 4.
  EXPECT_EQ(kfgr_team_nr_propose(1, 3).value, 253u);
}

TEST_F(Teams, CreationChecksTheKindAndTakesTheProposal) {
  struct Case {
    uint32_t kind, code;
  };
  // A missing kind has its own code, 24; kinds that cannot be created here give 12. The low byte
  // of 0x102 is 2, an ordinary kind, so this case passes only if the full value is compared and
  // not a byte cut from it.
  for (const Case& c : {Case{0, 24}, Case{5, 12}, Case{9, 12}, Case{0x102, 12}}) {
    vs_teaminfo_t in{};
    in.teamtyp = static_cast<vs_teamtyp_t>(c.kind);
    auto r = kfgr__vs_team_create(in);
    EXPECT_EQ(r.ok, 0u) << c.kind;
    EXPECT_EQ(r.errorinfo.code, c.code) << c.kind;
  }
  vs_teaminfo_t in{};
  in.teamtyp = VS_TEAMTYP_CHEFSEK;
  // Number and id in the request are decoys: the answer must carry the proposed number 1 and a
  // newly drawn id instead. Both values stay in the struct for the second creation, which must get
  // 2.
  in.teamnr = 77;
  in.teamid = TerminalsDatabase::id(5);
  auto a = kfgr__vs_team_create(in);
  ASSERT_EQ(a.ok, 1u);
  EXPECT_EQ(a.value.teamnr, 1u);
  EXPECT_EQ(a.value.teamvorzug, VS_TEAMVORZUG_INTERN);
  EXPECT_GE(id_of(a.value.teamid), 65536u);
  in.teamtyp = VS_TEAMTYP_MAKLER;
  auto b = kfgr__vs_team_create(in);
  ASSERT_EQ(b.ok, 1u);
  EXPECT_EQ(b.value.teamnr, 2u);

  auto read = kfgr__vs_teaminfo_get(b.value.teamid);
  ASSERT_EQ(read.ok, 1u);
  EXPECT_EQ(read.value.teamnr, 2u);
  EXPECT_EQ(read.value.teamtyp, VS_TEAMTYP_MAKLER);
  // A new team starts without members and without numbers; both counters are filled by the read.
  EXPECT_EQ(read.value.anzteamtln, 0u);
  EXPECT_EQ(read.value.anzteamrnr, 0u);
  EXPECT_EQ(kfgr__vs_teaminfo_get(TerminalsDatabase::id(4711)).errorinfo.code, 11u);
}

// The released id is checked by drawing from the pool of long ids: the next draw must return
// exactly the deleted team's id. That draw uses the id up again, so it comes after the read that
// shows the team gone.
TEST_F(Teams, DeletingAnEmptyTeamGivesItsIdBack) {
  vs_id_t team = team_create(VS_TEAMTYP_TOP);
  auto d = kfgr__vs_team_delete(team);
  ASSERT_EQ(d.ok, 1u);
  EXPECT_EQ(d.value, 1);
  EXPECT_EQ(kfgr__vs_teaminfo_get(team).ok, 0u);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_LONG), id_of(team));
  // Deleting the same team twice is an error with code 12, not a silent success.
  EXPECT_EQ(kfgr__vs_team_delete(team).errorinfo.code, 12u);
}

TEST_F(Teams, SearchPagesByTwentyAndLeavesConsoleTeamsOut) {
  // Team i gets number i + 1, and i = 0 makes a broker team, so odd numbers are broker teams and
  // even ones are top teams. Among 23 teams that gives 11 top teams, 2 to 22.
  for (int i = 0; i < 23; ++i) team_create(i % 2 ? VS_TEAMTYP_TOP : VS_TEAMTYP_MAKLER);
  // If the search returned this console team, the total would be 24 and the last number 251, and
  // the size and back() checks below would fail.
  raw_team(client(), 950000, 251, 5);
  // Runs one whole search: begin, then next with the cookie of the page before, until a page comes
  // back empty. It returns the team numbers found and the size of every page, the empty one
  // included.
  auto all = [&](uint32_t mask, vs_teamtyp_t type) {
    auto b = kfgr__vs_teamsearch_begin({mask, type});
    EXPECT_EQ(b.ok, 1u);
    std::vector<uint32_t> numbers, sizes;
    vs_cookie_t cookie = b.value;
    // Bounds the loop, so a cookie that does not advance ends in wrong page sizes and not in an
    // endless test.
    for (int guard = 0; guard < 5; ++guard) {
      // Asks for 50 although a page holds 20 at most; the request must be cut down to the page
      // limit.
      auto n = kfgr__vs_teamsearch_next({cookie, 50});
      EXPECT_EQ(n.ok, 1u) << n.errorinfo.code;
      if (!n.ok) break;
      const auto& l = n.value.teaminfolist;
      sizes.push_back(l.vs_teaminfolist_t_len);
      for (uint32_t i = 0; i < l.vs_teaminfolist_t_len; ++i) numbers.push_back(l.vs_teaminfolist_t_val[i].teamnr);
      if (l.vs_teaminfolist_t_len == 0) break;
      cookie = n.value.cookie;
    }
    return std::make_pair(numbers, sizes);
  };
  auto [numbers, sizes] = all(0, VS_TEAMTYP_NONE);
  // The 23 teams come as 20 and 3, and the end is a successful empty page, not an error.
  EXPECT_EQ(sizes, (std::vector<uint32_t>{20, 3, 0}));
  ASSERT_EQ(numbers.size(), 23u);
  EXPECT_EQ(numbers.front(), 1u);
  EXPECT_EQ(numbers.back(), 23u);
  auto tops = all(1, VS_TEAMTYP_TOP).first;
  EXPECT_EQ(tops.size(), 11u);
  EXPECT_TRUE(std::all_of(tops.begin(), tops.end(), [](uint32_t nr) { return nr % 2 == 0; }));

  // Mask 1 switches the filter by kind on and then needs a kind; mask 2 is no known filter. Both
  // are refused at begin, before any cookie exists.
  EXPECT_EQ(kfgr__vs_teamsearch_begin({2, VS_TEAMTYP_NONE}).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_teamsearch_begin({1, VS_TEAMTYP_NONE}).errorinfo.code, 12u);
  // Sixteen bytes that no search handed out, then the same buffer cut to three bytes: a cookie
  // with wrong contents and one with a wrong length both end in code 27.
  uint8_t bad[16] = {1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
  vs_cookie_t cookie{};
  cookie.cookie.cookie_len = 16;
  cookie.cookie.cookie_val = reinterpret_cast<char*>(bad);
  EXPECT_EQ(kfgr__vs_teamsearch_next({cookie, 5}).errorinfo.code, 27u);
  cookie.cookie.cookie_len = 3;
  EXPECT_EQ(kfgr__vs_teamsearch_next({cookie, 5}).errorinfo.code, 27u);
}

TEST_F(Teams, RowTeamPutsDirectKeysOnEveryMember) {
  vs_id_t team = team_create(VS_TEAMTYP_REIHE);
  // Phone i has number 201 + i and takes position i + 1. Each join must also add keys to the
  // members already in the team, which is why all three phones are checked after the loop.
  for (size_t i = 0; i < 3; ++i) {
    auto j = join(team, i, {static_cast<uint32_t>(i + 1)}, VS_TEAMTLNTYP_REIHE);
    ASSERT_EQ(j.ok, 1u) << i << ": " << j.errorinfo.code;
    EXPECT_EQ(j.value, 1);
  }
  EXPECT_EQ(numbers_on(0, 7), (Strings{"202", "203"}));
  EXPECT_EQ(numbers_on(1, 7), (Strings{"201", "203"}));
  EXPECT_EQ(numbers_on(2, 7), (Strings{"201", "202"}));
  // In these tuples the first element is the key type, the third the number the key calls and the
  // last its label. Phone 2 must therefore show "Direkt: 201" and "Direkt: 202".
  for (const auto& k : keys(2)) {
    if (std::get<0>(k) != 7) continue;
    EXPECT_EQ(std::get<3>(k), "Direkt: " + std::get<2>(k));
  }
  // Phone 3 has not joined yet, so the team's keys must not have reached it.
  EXPECT_TRUE(numbers_on(3, 7).empty());

  auto info = kfgr__vs_teaminfo_get(team);
  ASSERT_EQ(info.ok, 1u);
  EXPECT_EQ(info.value.anzteamtln, 3u);
  EXPECT_EQ(std::string(info.value.arrteamtln[2].tlnrnr, 3), "203");
  auto member = kfgr__vs_teamtlninfo2_get({phones_[1].egid, team});
  ASSERT_EQ(member.ok, 1u);
  // Positions fill the array from the front and a 0 marks the end: {2, 0} is a member on position
  // 2 alone.
  EXPECT_EQ(member.value.pos[0], 2u);
  EXPECT_EQ(member.value.pos[1], 0u);
  EXPECT_EQ(member.value.teamtlntyp, VS_TEAMTLNTYP_REIHE);

  // One terminal may hold several positions.
  ASSERT_EQ(join(team, 3, {5, 7}, VS_TEAMTLNTYP_REIHE).ok, 1u);
  member = kfgr__vs_teamtlninfo2_get({phones_[3].egid, team});
  EXPECT_EQ(member.value.pos[0], 5u);
  EXPECT_EQ(member.value.pos[1], 7u);
  EXPECT_EQ(member.value.pos[2], 0u);
  // Members are counted, not positions: phone 3 holds 5 and 7 but raises the count by one, from 3
  // to 4.
  EXPECT_EQ(kfgr__vs_teaminfo_get(team).value.anzteamtln, 4u);

  // A number already in the team and a taken position are refused without a write.
  // So are requests without a position or with one twice.
  auto before = snapshot();
  // Phone 1 is already a member at position 2, so the free position 4 does not help it. In the
  // next line phone 4 is new, but phone 1 holds the position it asks for.
  EXPECT_EQ(join(team, 1, {4}, VS_TEAMTLNTYP_REIHE).errorinfo.code, 12u);
  EXPECT_EQ(join(team, 4, {2}, VS_TEAMTLNTYP_REIHE).errorinfo.code, 12u);
  EXPECT_EQ(join(team, 4, {}, VS_TEAMTLNTYP_REIHE).errorinfo.code, 12u);
  EXPECT_EQ(join(team, 4, {8, 8}, VS_TEAMTLNTYP_REIHE).errorinfo.code, 12u);
  // A zero means an unused entry, so a zero in front of position 8 counts as a request without a
  // position.
  EXPECT_EQ(join(team, 4, {0, 8}, VS_TEAMTLNTYP_REIHE).errorinfo.code, 12u);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Teams, APartOfAParallelSetJoinsThroughItsMainSet) {
  // 205 takes number 201: phones 0 and 4 are the parts of one parallel set.
  vs_eginfo2_t joined = phones_[4];
  // The whole field is cleared first, so nothing of the old number 205 is left behind the new
  // digits. Only the local copy is changed; phones_[4] still describes the terminal as set up.
  std::memset(joined.rnr.tlnrnr, 0, sizeof joined.rnr.tlnrnr);
  std::memcpy(joined.rnr.tlnrnr, "201", 3);
  ASSERT_EQ(kfgr__vs_eginfo2_set(joined).ok, 1u);
  uint32_t main_id = id_of(phones_[4].egid);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  // Follows the parallel links from phone 4 until the record of type 24, the main set, is reached.
  // Six steps at most keep a ring without such a record from looping forever; the check after the
  // loop catches that case.
  for (int step = 0; step < 6; ++step) {
    ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&main_id, eg, client()), 0u);
    if (eg[DBX__A04001_TYP_OFFSET] == 24) break;
    main_id = platform::get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET);
  }
  ASSERT_EQ(eg[DBX__A04001_TYP_OFFSET], 24);
  // numbers_on works by phone index, and the main set is not one of the phones_, so its direct
  // keys are collected here by terminal id.
  auto direct_keys_of = [&](uint32_t egid) {
    Strings out;
    auto list = kfgr__vs_taidlist_get(TerminalsDatabase::id(egid));
    std::vector<vs_id_t> ids(list.value.vs_taidlist_t_val, list.value.vs_taidlist_t_val + list.value.vs_taidlist_t_len);
    for (const vs_id_t& id : ids) {
      auto k = kfgr__vs_tainfo2_get(id);
      if (k.value.typ == VS_TATYP_DT) out.emplace_back(k.value.gtaattr.gehrnr.tlnrnr, 3);
    }
    return out;
  };

  vs_id_t team = team_create(VS_TEAMTYP_REIHE);
  auto a = join(team, 4, {1}, VS_TEAMTLNTYP_REIHE);
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  ASSERT_EQ(join(team, 1, {2}, VS_TEAMTLNTYP_REIHE).ok, 1u);
  // The join was asked for phone 4, but the direct key to 202 lands on the main set. Phone 1 gets
  // a single key to 201, not one for each part of the set.
  EXPECT_EQ(direct_keys_of(main_id), (Strings{"202"}));
  EXPECT_EQ(numbers_on(1, VS_TATYP_DT), (Strings{"201"}));
  // Membership can be read through either part: phone 0 reports position 1 although phone 4 was
  // the one that joined.
  auto member = kfgr__vs_teamtlninfo2_get({phones_[0].egid, team});
  ASSERT_EQ(member.ok, 1u) << member.errorinfo.code;
  EXPECT_EQ(member.value.pos[0], 1u);

  // Leaving through the other part takes the set's keys and the others' keys to it away.
  auto left = leave(team, 0);
  ASSERT_EQ(left.ok, 1u) << left.errorinfo.code;
  EXPECT_TRUE(direct_keys_of(main_id).empty());
  EXPECT_TRUE(numbers_on(1, VS_TATYP_DT).empty());
  // The set left as a whole, so phone 1 is the only member remaining.
  EXPECT_EQ(kfgr__vs_teaminfo_get(team).value.anzteamtln, 1u);
}

TEST_F(Teams, CandidateCheckWritesNothing) {
  vs_id_t team = team_create(VS_TEAMTYP_REIHE);
  ASSERT_EQ(join(team, 0, {1}, VS_TEAMTLNTYP_REIHE).ok, 1u);
  ASSERT_EQ(join(team, 1, {2}, VS_TEAMTLNTYP_REIHE).ok, 1u);
  auto before = snapshot();
  vs_eg_is_teamcand_arg_t a{};
  a.egid = phones_[2].egid;
  a.teamid = team;
  a.pos_im_team[0] = 3;
  // The trial also counts two team numbers that do not exist yet, so the check covers a planned
  // layout and not only the present one.
  a.anz_teamrnr = 2;
  auto r = kfgr__vs_eg_is_teamcand(a);
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  // A trial that gets as far as the layout returns one entry for each terminal concerned: the two
  // members first, the candidate last. That is why entry 2 must carry 203.
  ASSERT_EQ(r.value.vs_eg_teamcaplist_t_len, 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(r.value.vs_eg_teamcaplist_t_val[i].cap, 1u) << i;
  EXPECT_EQ(std::string(r.value.vs_eg_teamcaplist_t_val[2].rnr.tlnrnr, 3), "203");
  // A member's own number and a taken position come back as the single refusal entry.
  a.egid = phones_[1].egid;
  r = kfgr__vs_eg_is_teamcand(a);
  // Here the refusal is an entry in the list, while join reports the same situation as error 12.
  ASSERT_EQ(r.value.vs_eg_teamcaplist_t_len, 1u);
  EXPECT_EQ(r.value.vs_eg_teamcaplist_t_val[0].cap, KFGR_TEAMCAP_TAKEN);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Teams, TerminalsThatCannotJoinAreRefusedByCapability) {
  vs_id_t team = team_create(VS_TEAMTYP_TOP);
  ASSERT_EQ(join(team, 0, {1}, VS_TEAMTLNTYP_TOP).ok, 1u);
  struct Case {
    uint8_t hw;
    uint32_t cap;
  };
  // Hardware 7 has no team keys; 3 is the other generation; 4 fits next to 6.
  for (const Case& c : {Case{7, KFGR_TEAMCAP_HW_TYPE}, Case{3, KFGR_TEAMCAP_GENERATION}, Case{4, 1}}) {
    set_hardware(phones_[1].egid, c.hw);
    vs_eg_is_teamcand_arg_t a{};
    a.egid = phones_[1].egid;
    a.teamid = team;
    a.pos_im_team[0] = 2;
    auto r = kfgr__vs_eg_is_teamcand(a);
    ASSERT_EQ(r.ok, 1u) << int(c.hw);
    const auto& l = r.value;
    // The candidate's own verdict is read from the last entry. That works for a refusal, which has
    // a single entry, as well as for a fit, where the members' entries come first.
    EXPECT_EQ(l.vs_eg_teamcaplist_t_val[l.vs_eg_teamcaplist_t_len - 1].cap, c.cap) << int(c.hw);
  }
  set_hardware(phones_[1].egid, 3);
  // What the trial reports as a generation mismatch, the real join turns into error 432.
  EXPECT_EQ(join(team, 1, {2}, VS_TEAMTLNTYP_TOP).errorinfo.code, 432u);

  // A six-key telephone's team keys start behind its reserved keys 2-4.
  set_hardware(phones_[1].egid, 4);
  ASSERT_EQ(join(team, 1, {2}, VS_TEAMTLNTYP_TOP).ok, 1u);
  // Keys 2 to 4 are skipped, so phone 1's direct key to phone 0 (201) is the first team key and
  // sits on key 5.
  auto at5 = kfgr__vs_tainfo2_get(kfgr__vs_taid_get({phones_[1].egid, 5}).value);
  EXPECT_EQ(at5.value.typ, VS_TATYP_DT);
  EXPECT_EQ(std::string(at5.value.gtaattr.gehrnr.tlnrnr, 3), "201");
}

// Broker team of phones 0-2 with the numbers 300 and 301.
class BrokerTeam : public Teams {
 protected:
  // The base SetUp must run first, as it prepares the database and phones used here. Members join
  // before the numbers are set, so each number has to be spread over all three phones. 300 is set
  // without a name to get the default label, 301 with one. A fatal failure in SetUp keeps the test
  // body from running.
  void SetUp() override {
    Teams::SetUp();
    team_ = team_create(VS_TEAMTYP_MAKLER);
    for (size_t i = 0; i < 3; ++i) ASSERT_EQ(join(team_, i, {uint32_t(i + 1)}, VS_TEAMTLNTYP_MAKLER).ok, 1u) << i;
    auto a = number_set(team_, "300");
    ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
    auto b = number_set(team_, "301", "Sales");
    ASSERT_EQ(b.ok, 1u) << b.errorinfo.code;
  }
  vs_id_t team_{};
};

TEST_F(BrokerTeam, NumbersAreLineKeysOnTheFirstMemberAndMultipleKeysElsewhere) {
  // Phone 0 holds position 1 and carries the line keys (EX); phones 1 and 2 get a multiple key
  // (ME) for the same numbers. No phone has both sorts for one team.
  EXPECT_EQ(numbers_on(0, VS_TATYP_EX), (Strings{"300", "301"}));
  EXPECT_TRUE(numbers_on(0, VS_TATYP_ME).empty());
  for (size_t i : {1, 2}) EXPECT_EQ(numbers_on(i, VS_TATYP_ME), (Strings{"300", "301"})) << i;
  for (const auto& k : keys(1)) {
    if (std::get<1>(k) == "300") {
      EXPECT_EQ(std::get<3>(k), "Extern: 300");
    } else if (std::get<1>(k) == "301") {
      EXPECT_EQ(std::get<3>(k), "Sales");
    }
  }
  auto info = kfgr__vs_teaminfo_get(team_);
  ASSERT_EQ(info.ok, 1u);
  EXPECT_EQ(info.value.anzteamrnr, 2u);

  // Bad numbers and teams without numbers are refused.
  for (const char* bad : {"", "3a", "30 "}) EXPECT_EQ(number_set(team_, bad).errorinfo.code, 12u) << bad;
  // A known team whose kind takes no numbers gives 12; a team id that does not exist gives 20.
  EXPECT_EQ(number_set(team_create(VS_TEAMTYP_TOP), "310").errorinfo.code, 12u);
  EXPECT_EQ(number_set(TerminalsDatabase::id(4711), "310").errorinfo.code, 20u);

  // A number the team has is only renamed.
  const size_t count = keys(2).size();
  ASSERT_EQ(number_set(team_, "300", "Support").ok, 1u);
  // The number of keys must stay the same: setting 300 again changes the label of the existing
  // keys and adds none.
  EXPECT_EQ(keys(2).size(), count);
  for (const auto& k : keys(2)) {
    if (std::get<1>(k) != "300") continue;
    EXPECT_EQ(std::get<3>(k), "Support");
  }

  // The search of the numbers, and taking one off every member.
  auto b = kfgr__vs_teamrnrsearch_begin({1, team_});
  ASSERT_EQ(b.ok, 1u);
  auto n = kfgr__vs_teamrnrsearch_next({b.value, 50});
  ASSERT_EQ(n.ok, 1u);
  ASSERT_EQ(n.value.teamrnrinfolist.vs_teamrnrinfolist_t_len, 2u);
  EXPECT_EQ(std::string(n.value.teamrnrinfolist.vs_teamrnrinfolist_t_val[1].teamrnr.tlnrnr, 3), "301");
  // Both numbers fit on the first page, so the next call returns a successful empty list as the
  // end, like the team search.
  n = kfgr__vs_teamrnrsearch_next({n.value.cookie, 50});
  ASSERT_EQ(n.ok, 1u);
  EXPECT_EQ(n.value.teamrnrinfolist.vs_teamrnrinfolist_t_len, 0u);

  vs_teamrnrinfo_arg_t off{};
  off.teamrnrinfo.teamid = team_;
  std::memcpy(off.teamrnrinfo.teamrnr.tlnrnr, "300", 3);
  // The number table is checked before and after the removal, since the table and the keys must
  // change together: a leftover entry would still count 300 as in use.
  EXPECT_EQ(kfgr_rnrtab_contains("300", 2), 1u);
  ASSERT_EQ(kfgr__vs_teamrnrinfo_unset(off).ok, 1u);
  EXPECT_EQ(kfgr_rnrtab_contains("300", 2), 0u);
  EXPECT_EQ(numbers_on(0, VS_TATYP_EX), (Strings{"301"}));
  EXPECT_EQ(numbers_on(2, VS_TATYP_ME), (Strings{"301"}));
}

TEST_F(BrokerTeam, RemovingTheFirstMemberMovesTheLineKeys) {
  // Phone 0 holds the line keys. When it leaves, phone 1 must change its multiple keys into line
  // keys, while phone 2 keeps the multiple keys it had.
  auto r = leave(team_, 0);
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(r.value, 1);
  EXPECT_TRUE(numbers_on(0, VS_TATYP_EX).empty());
  EXPECT_TRUE(numbers_on(0, VS_TATYP_ME).empty());
  EXPECT_EQ(numbers_on(1, VS_TATYP_EX), (Strings{"300", "301"}));
  EXPECT_TRUE(numbers_on(1, VS_TATYP_ME).empty());
  EXPECT_EQ(numbers_on(2, VS_TATYP_ME), (Strings{"300", "301"}));
  auto moved = kfgr__vs_teamtlninfo2_get({phones_[1].egid, team_});
  ASSERT_EQ(moved.ok, 1u);
  // The new first member moves up as well: phone 1 goes from position 2 to position 1.
  EXPECT_EQ(moved.value.pos[0], 1u);
  EXPECT_EQ(kfgr__vs_teaminfo_get(team_).value.anzteamtln, 2u);
}

TEST_F(BrokerTeam, ARemovalThatFailsPartWayLeavesTheTeamAsItWas) {
  // Without a trunk group of a usable line type the numbers cannot be put back on the next
  // member, after the first member's keys and membership are already gone.
  uint8_t nr = 1;
  uint8_t bundle[DBX__R07001_BUENDEL_SIZE];
  ASSERT_EQ(dbv070__01_get_buendel(&nr, bundle, client()), 0u);
  // The record was read first and only this one field is replaced, so the trunk group's other
  // settings stay as they were.
  bundle[DBX__A07001_LEITUNGS_TYP_OFFSET] = 6;
  ASSERT_EQ(dbv070__01_set_buendel(&nr, bundle, client()), 0u);
  // Taken after the trunk group was changed, so the comparison covers only what the failed removal
  // wrote.
  auto before = snapshot();
  auto r = leave(team_, 0);
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 64u);
  EXPECT_EQ(snapshot(), before);
  // Adding a number needs a usable trunk group too, and fails with the same code 64 without
  // leaving a trace.
  EXPECT_EQ(number_set(team_, "302").errorinfo.code, 64u);
  EXPECT_EQ(snapshot(), before);
  // The number tables follow the database back.
  for (uint32_t kind : {2u, 14u, 15u, 17u}) {
    EXPECT_EQ(kfgr_rnrtab_contains("300", kind), 1u) << kind;
    EXPECT_EQ(kfgr_rnrtab_contains("302", kind), 0u) << kind;
  }
}

TEST_F(BrokerTeam, DeletingTheTeamTakesEveryTeamKeyAlong) {
  auto d = kfgr__vs_team_delete(team_);
  ASSERT_EQ(d.ok, 1u) << d.errorinfo.code;
  for (size_t i = 0; i < 3; ++i) {
    const auto k = keys(i);
    EXPECT_EQ(k.size(), 1u) << i;  // the personal key
    EXPECT_EQ(std::get<0>(k.front()), 1u);
  }
  uint32_t team_id = id_of(team_);
  uint8_t team[DBX__R05201_TEAM_SIZE];
  // The read by id answers 1 for a missing record; 0 would mean the team is still there.
  EXPECT_EQ(dbv052__05_get_team_by_id(&team_id, team, client()), 1u);
}

TEST_F(Teams, ManagerSecretaryTeamLinksEachPairByDirectKeys) {
  vs_id_t team = team_create(VS_TEAMTYP_CHEFSEK);
  ASSERT_EQ(join(team, 0, {1}, VS_TEAMTLNTYP_CHEF).ok, 1u);
  auto s = join(team, 1, {4}, VS_TEAMTLNTYP_SEK);
  ASSERT_EQ(s.ok, 1u) << s.errorinfo.code;
  // Each side gets two keys for the other, one of type MI and one of type DP: the manager (201)
  // two to 202, the secretary (202) two to 201.
  EXPECT_EQ(numbers_on(0, VS_TATYP_MI), (Strings{"202"}));
  EXPECT_EQ(numbers_on(0, VS_TATYP_DP), (Strings{"202"}));
  EXPECT_EQ(numbers_on(1, VS_TATYP_MI), (Strings{"201"}));
  EXPECT_EQ(numbers_on(1, VS_TATYP_DP), (Strings{"201"}));
  // The manager's direct key names the secretary's direct key to him as its partner.
  auto ids = kfgr__vs_taidlist_get(phones_[0].egid).value;
  std::vector<vs_id_t> list(ids.vs_taidlist_t_val, ids.vs_taidlist_t_val + ids.vs_taidlist_t_len);
  // Stays 0 if no DP key is found, which the check after the loop reports. The manager has exactly
  // one such key at this point, so it does not matter that a later match would win.
  uint32_t partner = 0;
  for (const vs_id_t& id : list) {
    auto k = kfgr__vs_tainfo2_get(id);
    if (k.value.typ == VS_TATYP_DP) partner = id_of(k.value.gtaattr.partnerid);
  }
  ASSERT_NE(partner, 0u);
  // The partner value is a key id, not a terminal id: read as a key, it must belong to phone 1 and
  // call 201.
  auto back = kfgr__vs_tainfo2_get(TerminalsDatabase::id(partner));
  ASSERT_EQ(back.ok, 1u);
  EXPECT_EQ(id_of(back.value.egid), id_of(phones_[1].egid));
  EXPECT_EQ(std::string(back.value.gtaattr.gehrnr.tlnrnr, 3), "201");

  // Three managers at most; a secretary still joins.
  ASSERT_EQ(join(team, 2, {2}, VS_TEAMTLNTYP_CHEF).ok, 1u);
  ASSERT_EQ(join(team, 3, {3}, VS_TEAMTLNTYP_CHEF).ok, 1u);
  vs_eg_is_teamcand_arg_t a{};
  a.egid = phones_[4].egid;
  a.teamid = team;
  a.pos_im_team[0] = 6;  // tried as a secretary: fits
  auto r = kfgr__vs_eg_is_teamcand(a);
  ASSERT_EQ(r.ok, 1u);
  const uint32_t secretary = r.value.vs_eg_teamcaplist_t_val[r.value.vs_eg_teamcaplist_t_len - 1].cap;
  // Only acceptance matters here: the secretary may fit as planned or with keys moved past
  // reserved ones.
  EXPECT_TRUE(secretary == KFGR_TEAMCAP_FITS || secretary == KFGR_TEAMCAP_SHIFTED) << secretary;
  vs_teamtlninfo2_arg_t fourth{};
  fourth.teamtlninfo2.teamid = team;
  fourth.teamtlninfo2.teamtlntyp = VS_TEAMTLNTYP_CHEF;
  fourth.teamtlninfo2.eginfo2 = phones_[4];
  fourth.teamtlninfo2.pos[0] = 5;
  // The candidate argument above sets no role, so a fourth manager is tried on the layout routine
  // directly, where teamtlntyp names it. Position 5 is free, so the refusal comes from the number
  // of managers (phones 0, 2 and 3) and not from a taken position.
  auto caps = kfgr_team_layout_build(&fourth, 1);
  ASSERT_EQ(caps.ok, 1u);
  ASSERT_EQ(caps.value.vs_eg_teamcaplist_t_len, 1u);
  EXPECT_EQ(caps.value.vs_eg_teamcaplist_t_val[0].cap, KFGR_TEAMCAP_FULL);
}

TEST_F(Teams, RemovingATopTeamMemberTakesItsDirectKeysOffTheOthers) {
  vs_id_t team = team_create(VS_TEAMTYP_TOP);
  for (size_t i = 0; i < 3; ++i) ASSERT_EQ(join(team, i, {uint32_t(i + 1)}, VS_TEAMTLNTYP_TOP).ok, 1u);
  // The middle member leaves. Phones 0 and 2 lose only their key to 202 and keep the one to each
  // other.
  auto r = leave(team, 1);
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(numbers_on(0, VS_TATYP_DT), (Strings{"203"}));
  EXPECT_EQ(numbers_on(2, VS_TATYP_DT), (Strings{"201"}));
  EXPECT_TRUE(numbers_on(1, VS_TATYP_DT).empty());
  // For a terminal outside the team the first position reads 0.
  EXPECT_EQ(kfgr__vs_teamtlninfo2_get({phones_[1].egid, team}).value.pos[0], 0u);
}

TEST_F(Teams, ParkTimeGivesTheLineKeysParkingPermission) {
  vs_id_t team = team_create(VS_TEAMTYP_MAKLER);
  for (size_t i = 0; i < 2; ++i) ASSERT_EQ(join(team, i, {uint32_t(i + 1)}, VS_TEAMTLNTYP_MAKLER).ok, 1u);
  ASSERT_EQ(number_set(team, "300").ok, 1u);
  // Reads the parking permission straight from the stored key records, one entry for each key of
  // type 4 or 5. With 300 as the only number, each phone yields exactly one value: phone 0 for its
  // line key, phone 1 for its multiple key.
  auto parking = [&](size_t phone) {
    std::vector<uint8_t> out;
    auto ids = kfgr__vs_taidlist_get(phones_[phone].egid).value;
    for (uint32_t i = 0; i < ids.vs_taidlist_t_len; ++i) {
      uint32_t id = id_of(ids.vs_taidlist_t_val[i]);
      uint8_t t[DBX__R04101_TASTE_SIZE];
      if (dbv041__01_get_taste_by_id(&id, t, client()) != 0) continue;
      if (t[DBX__A04101_TYP_OFFSET] == 4 || t[DBX__A04101_TYP_OFFSET] == 5) out.push_back(t[DBX__A04101_BER_PARKEN_OFFSET]);
    }
    return out;
  };
  ASSERT_EQ(parking(0), (std::vector<uint8_t>{0}));
  auto set = [&](uint32_t park) { return kfgr__vs_teaminfoex_set({team, VS_TEAMTYP_MAKLER, park}); };
  // Any park time above 0 is tested here by 30: it must switch the permission on for the keys of
  // both members, not just the line key.
  ASSERT_EQ(set(30).ok, 1u);
  EXPECT_EQ(parking(0), (std::vector<uint8_t>{1}));
  EXPECT_EQ(parking(1), (std::vector<uint8_t>{1}));
  EXPECT_EQ(kfgr__vs_teaminfoex_get(team).value.parkzeit, 30u);
  auto before = snapshot();
  ASSERT_EQ(set(30).ok, 1u);
  // Setting the same park time again must leave the database unchanged.
  EXPECT_EQ(snapshot(), before);
  ASSERT_EQ(set(0).ok, 1u);
  EXPECT_EQ(parking(1), (std::vector<uint8_t>{0}));

  vs_id_t chefsek = team_create(VS_TEAMTYP_CHEFSEK);
  // A manager and secretary team accepts the setting even when the request names no kind.
  ASSERT_EQ(kfgr__vs_teaminfoex_set({chefsek, VS_TEAMTYP_NONE, 1}).ok, 1u);
  EXPECT_EQ(kfgr__vs_teaminfoex_get(chefsek).value.parkzeit, 1u);
  // The stored kind decides: this team is a top team, so calling it a broker team in the request
  // does not help.
  EXPECT_EQ(kfgr__vs_teaminfoex_set({team_create(VS_TEAMTYP_TOP), VS_TEAMTYP_MAKLER, 5}).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_teaminfoex_default(VS_TEAMTYP_CHEFSEK).value.parkzeit, 1u);
  EXPECT_EQ(kfgr__vs_teaminfoex_default(VS_TEAMTYP_TOP).errorinfo.code, 12u);
}

TEST_F(Teams, PlannedTeamSuitability) {
  struct Case {
    uint32_t kind, pos, others, other_pos, numbers;
    uint32_t ok, value;  // value: answer when ok, else status
  };
  const Case cases[] = {
      {4, 1, 0, 0, 0, 1, 1},    // no other member: no key search
      {4, 2, 2, 2, 0, 1, 2},    // the same position as another planned member
      {4, 2, 2, 3, 0, 1, 1},
      {1, 1, 6, 0, 0, 1, 4},    // as many others as the kind allows
      {1, 7, 1, 0, 0, 0, 35},   // a position above the limit
      {2, 1, 1, 2, 31, 0, 12},  // more than 30 numbers
      {4, 1, 9, 2, 30, 1, 16},  // more keys than the telephone has
      {5, 1, 1, 2, 0, 0, 35},   // console teams are not planned here
      {0, 1, 0, 0, 0, 0, 12},
  };
  for (const Case& c : cases) {
    // Zeroed for every case, so only the first position of the terminal and of the other members
    // is ever set; a 0 there means none was given.
    vs_eg_teamable_arg_t a{};
    a.egid = phones_[0].egid;
    a.teamtyp = static_cast<vs_teamtyp_t>(c.kind);
    a.pos_im_team[0] = c.pos;
    a.anz_neue_teamtln = c.others;
    a.pos_anderer_teamtln[0] = c.other_pos;
    a.anz_teamrnr = c.numbers;
    auto r = kfgr__vs_eg_teamable(a);
    ASSERT_EQ(r.ok, c.ok) << c.kind << "/" << c.pos << "/" << c.numbers;
    // An unsuitable terminal is still a successful call whose value gives the reason; an error
    // status is left for requests that make no sense. In {4, 2, 2, 2, 0, 1, 2} the shared position
    // 2 gives ok = 1 and answer 2, while 31 numbers give ok = 0 and code 12.
    EXPECT_EQ(c.ok ? r.value : r.errorinfo.code, c.value) << c.kind << "/" << c.pos << "/" << c.numbers;
  }
  set_hardware(phones_[1].egid, 7);
  vs_eg_teamable_arg_t a{};
  a.egid = phones_[1].egid;
  a.teamtyp = VS_TEAMTYP_TOP;
  // Hardware decides even without any positions or other members in the request.
  EXPECT_EQ(kfgr__vs_eg_teamable(a).value, KFGR_TEAMCAP_HW_TYPE);
}

// The console team of tenant 1 (number 251), made as console creation makes it.
class ConsoleTeam : public Teams {
 protected:
  // The record is written directly because the ordinary creation refuses kind 5 with code 12. The
  // id is fixed, so team_ can be built from it without a search.
  void SetUp() override {
    Teams::SetUp();
    raw_team(client(), 960000, 251, 5);
    team_ = TerminalsDatabase::id(960000);
  }
  vs_id_t team_{};
};

TEST_F(ConsoleTeam, MembersGetTheConsoleLayoutAndDirectKeysToEachOther) {
  vs_eg_is_teamcand_arg_t c{};
  c.egid = phones_[0].egid;
  c.teamid = team_;
  c.pos_im_team[0] = 1;
  auto r = kfgr__vs_eg_is_teamcand(c);
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  ASSERT_EQ(r.value.vs_eg_teamcaplist_t_len, 1u);
  EXPECT_EQ(r.value.vs_eg_teamcaplist_t_val[0].cap, KFGR_TEAMCAP_SHIFTED);  // key 10 is stepped over
  // A console team has no layout for the older generation.
  set_hardware(phones_[3].egid, 3);
  c.egid = phones_[3].egid;
  // Here the older generation is an error status, 35, and not a capability entry as it is for a
  // top team.
  EXPECT_EQ(kfgr__vs_eg_is_teamcand(c).errorinfo.code, 35u);

  auto a = join(team_, 0, {1}, VS_TEAMTLNTYP_NONE);
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  auto b = join(team_, 1, {2}, VS_TEAMTLNTYP_NONE);
  ASSERT_EQ(b.ok, 1u) << b.errorinfo.code;

  // The personal key moved to key 6; the five console function keys follow from key 7, over the
  // reserved key 10; the direct keys from key 15 (the joiner's one further for that step).
  auto at = [&](size_t phone, uint32_t pos) {
    auto k = kfgr__vs_tainfo2_get(kfgr__vs_taid_get({phones_[phone].egid, pos}).value);
    EXPECT_EQ(k.ok, 1u) << k.errorinfo.code;
    return k.value;
  };
  // Pairs of key position and expected feature. The step from 9 to 11 is the reserved key 10.
  const uint32_t features[5][2] = {{7, VS_TALM_GEBANR}, {8, VS_TALM_ANRVAR_UMST}, {9, VS_TALM_UEBERGABE},
                                   {11, VS_TALM_ANRUFLISTE_ANZ}, {12, VS_TALM_VTEL}};
  for (size_t phone : {0u, 1u}) {
    SCOPED_TRACE(phone);
    EXPECT_EQ(at(phone, 6).typ, VS_TATYP_I);
    for (const auto& f : features) {
      vs_tainfo2_t k = at(phone, f[0]);
      ASSERT_EQ(k.typ, VS_TATYP_FKT) << f[0];
      ASSERT_EQ(k.ftaattr.infolist.vs_talminfo2list_t_len, 1u) << f[0];
      const vs_talminfo2_t& e = k.ftaattr.infolist.vs_talminfo2list_t_val[0];
      EXPECT_EQ(static_cast<uint32_t>(e.lm), f[1]);
      if (f[1] == VS_TALM_ANRVAR_UMST) {
        // The key switches the team's own tenant to variant 0, which every tenant has: complete.
        EXPECT_EQ(e.firmanr, 1u);
        EXPECT_EQ(e.lmvollst, 1);
      }
    }
    EXPECT_EQ(std::string(at(phone, 8).talabel.talabel), "Anrufvariante");
  }
  // Phone 0 joined first and has its direct key on 15; phone 1, the joiner, has its own on 16.
  vs_tainfo2_t to1 = at(0, 15), to0 = at(1, 16);
  ASSERT_EQ(to1.typ, VS_TATYP_DP);
  ASSERT_EQ(to0.typ, VS_TATYP_DP);
  EXPECT_EQ(std::string(to1.gtaattr.gehrnr.tlnrnr), "202");
  EXPECT_EQ(std::string(to0.gtaattr.gehrnr.tlnrnr), "201");
  // The two direct keys must name each other: each one's partner id is the key id of the other. A
  // wrong id on one side would leave that key linked to nothing or to a foreign key.
  EXPECT_EQ(id_of(to1.gtaattr.partnerid), id_of(to0.taid));
  EXPECT_EQ(id_of(to0.gtaattr.partnerid), id_of(to1.taid));

  // A terminal already in a team does not join a console team.
  vs_id_t row = team_create(VS_TEAMTYP_REIHE);
  ASSERT_EQ(join(row, 2, {1}, VS_TEAMTLNTYP_REIHE).ok, 1u);
  // The request still asks for position 1, which phone 0 holds. The answer is nevertheless
  // CONSOLE, so membership of another team is reported ahead of the taken position.
  c.egid = phones_[2].egid;
  r = kfgr__vs_eg_is_teamcand(c);
  ASSERT_EQ(r.ok, 1u);
  ASSERT_EQ(r.value.vs_eg_teamcaplist_t_len, 1u);
  EXPECT_EQ(r.value.vs_eg_teamcaplist_t_val[0].cap, KFGR_TEAMCAP_CONSOLE);
}

// The console teams of tenants 2 to 4 (kinds 6 to 8) take the same layout; their call-variant
// key switches their own tenant.
TEST_F(Teams, ConsoleTeamsOfEveryTenantTakeTheConsoleLayout) {
  for (uint8_t tenant = 1; tenant <= 4; ++tenant) {
    SCOPED_TRACE(int(tenant));
    const uint32_t team_id = 960000 + tenant;
    // Number and kind both follow the tenant: tenant 4 gets number 254, kind 8 and id 960004.
    raw_team(client(), team_id, static_cast<uint8_t>(250 + tenant), static_cast<uint8_t>(4 + tenant));
    const vs_id_t team = TerminalsDatabase::id(team_id);
    // Every tenant gets its own pair of phones: tenant 1 takes 0 and 1, tenant 4 takes 6 and 7. A
    // phone could not be reused, since a member of another team is refused by a console team.
    const size_t a = 2 * (tenant - 1u), b = a + 1;
    vs_eg_is_teamcand_arg_t c{};
    c.egid = phones_[a].egid;
    c.teamid = team;
    c.pos_im_team[0] = 1;
    auto trial = kfgr__vs_eg_is_teamcand(c);
    ASSERT_EQ(trial.ok, 1u) << trial.errorinfo.code;
    ASSERT_EQ(join(team, a, {1}, VS_TEAMTLNTYP_NONE).ok, 1u);
    auto second = join(team, b, {2}, VS_TEAMTLNTYP_NONE);
    ASSERT_EQ(second.ok, 1u) << second.errorinfo.code;
    auto at = [&](size_t phone, uint32_t pos) {
      return kfgr__vs_tainfo2_get(kfgr__vs_taid_get({phones_[phone].egid, pos}).value).value;
    };
    EXPECT_EQ(at(a, 6).typ, VS_TATYP_I);
    vs_tainfo2_t variant = at(b, 8);
    ASSERT_EQ(variant.typ, VS_TATYP_FKT);
    ASSERT_EQ(variant.ftaattr.infolist.vs_talminfo2list_t_len, 1u);
    EXPECT_EQ(variant.ftaattr.infolist.vs_talminfo2list_t_val[0].lm, VS_TALM_ANRVAR_UMST);
    // The tenant must come from the team and not be fixed at 1; the key is read on the second
    // member, the one that joined an existing team.
    EXPECT_EQ(variant.ftaattr.infolist.vs_talminfo2list_t_val[0].firmanr, tenant);
    vs_tainfo2_t to_b = at(a, 15), to_a = at(b, 16);
    ASSERT_EQ(to_b.typ, VS_TATYP_DP);
    EXPECT_EQ(id_of(to_b.gtaattr.partnerid), id_of(to_a.taid));
  }
}

TEST_F(ConsoleTeam, JoinIsAllOrNothing) {
  ASSERT_EQ(join(team_, 0, {1}, VS_TEAMTLNTYP_NONE).ok, 1u);
  // A console team's numbers come with console creation, which puts them through the key routine.
  vs_teamrnrinfo_t number{};
  number.teamid = team_;
  std::memcpy(number.teamrnr.tlnrnr, "300", 3);
  auto n = kfgr_team_rnr_key_set(number);
  ASSERT_EQ(n.ok, 1u) << n.errorinfo.code;
  ASSERT_EQ(numbers_on(0, VS_TATYP_EX), (Strings{"300"}));
  // The line key in a pick-up group cannot ring the console's multiple keys while free: the join
  // fails after the joiner's personal key moved, and nothing of it stays.
  uint32_t line = 0;
  auto list = kfgr__vs_taidlist_get(phones_[0].egid);
  // Stops at the first EX key. Only phone 0 is a member so far and 300 is the only number, so that
  // key is the line key for 300.
  for (uint32_t i = 0; i < list.value.vs_taidlist_t_len && !line; ++i)
    if (kfgr__vs_tainfo2_get(list.value.vs_taidlist_t_val[i]).value.typ == VS_TATYP_EX)
      line = id_of(list.value.vs_taidlist_t_val[i]);
  auto pik = kfgr__vs_pik_create({vs_id_t{}, 5, 0});
  ASSERT_EQ(pik.ok, 1u) << pik.errorinfo.code;
  ASSERT_EQ(kfgr_taste_pgrp_conn(line, id_of(pik.value.pikid), client()), 0u);
  // Taken after the number, the pick-up group and its link exist, so any difference can only come
  // from the failed join.
  auto before = snapshot();
  auto a = join(team_, 1, {2}, VS_TEAMTLNTYP_NONE);
  EXPECT_EQ(a.ok, 0u);
  EXPECT_EQ(a.errorinfo.code, 325u);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ConsoleTeam, MembersFollowTheTenantOfTheirConsoleTeam) {
  uint32_t id = 960001;
  raw_team(client(), id, 252, 6);
  // The connect call gets these two bytes, the position first, followed by a four-byte terminal
  // key copied from the terminal record.
  uint8_t m1[2] = {1, 0}, m2[2] = {2, 0};
  uint8_t key0[4], key1[4];
  // make_pair turns the arrays into pointers, so the copy inside the loop fills key0 and key1
  // themselves.
  for (auto [phone, key] : {std::make_pair(0, key0), std::make_pair(1, key1)}) {
    uint32_t egid = id_of(phones_[phone].egid);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
    std::memcpy(key, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
  }
  // The members are linked through the database routine alone, which leaves their tenant as it
  // was. The check on key1 below relies on this: without it the update would have nothing to
  // prove.
  ASSERT_EQ(dbv040__01_conn_eg_to_team(m1, key0, &id, client()), 0u);
  ASSERT_EQ(dbv040__01_conn_eg_to_team(m2, key1, &id, client()), 0u);
  uint8_t nr = 2;
  uint8_t firma[DBX__R07201_FIRMA_SIZE];
  ASSERT_EQ(dbv072__01_get_firma(&nr, firma, client()), 0u);
  const uint32_t tenant2 = platform::get_u32(firma, DBX__A07201_ID_OFFSET);
  ASSERT_NE(kfgr_eg_firma_get(key1), tenant2);
  // Only key0 is passed, yet phone 1 must change too: the update reaches every member of the
  // console team that key0 belongs to.
  ASSERT_EQ(kfgr_eg_team_firma_update(key0), 1u);
  EXPECT_EQ(kfgr_eg_firma_get(key0), tenant2);
  EXPECT_EQ(kfgr_eg_firma_get(key1), tenant2);

  // By terminal ids: a terminal that cannot be read fails the whole update.
  const uint32_t unknown[2] = {id_of(phones_[2].egid), 4711};
  // The first id is valid and the second is not; one unreadable entry is enough for the result 0.
  EXPECT_EQ(kfgr_eg_team_firma_update(unknown, 2), 0u);
  const uint32_t known[1] = {id_of(phones_[1].egid)};
  EXPECT_EQ(kfgr_eg_team_firma_update(known, 1), 1u);
}

TEST_F(Teams, AStandbyConsoleKeepsItsConsoleKeysFree) {
  vs_id_t team = team_create(VS_TEAMTYP_TOP);
  uint32_t pos = 1;
  // Phones 0 and 2 to 6 take positions 1 to 6 in turn; phone 1 is left out to join last as the
  // standby console.
  for (size_t i : {0, 2, 3, 4, 5, 6}) ASSERT_EQ(join(team, i, {pos++}, VS_TEAMTLNTYP_TOP).ok, 1u) << i;
  uint32_t id = id_of(phones_[1].egid);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&id, eg, client()), 0u);
  const uint8_t standby = 4;
  // Writes this single attribute, with the key taken from the record just read. It must happen
  // before the trial and the join, since both lay out the keys by it.
  ASSERT_EQ(dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, eg + DBX__A04001_RAHMENNR_OFFSET,
                                       DBX__A04001_VTEL_KENNZEICHEN, &standby, client()),
            0u);
  vs_eg_is_teamcand_arg_t a{};
  a.egid = phones_[1].egid;
  a.teamid = team;
  a.pos_im_team[0] = 7;
  auto r = kfgr__vs_eg_is_teamcand(a);
  ASSERT_EQ(r.ok, 1u);
  // Six members and the candidate, which comes last as entry 6.
  ASSERT_EQ(r.value.vs_eg_teamcaplist_t_len, 7u);
  EXPECT_EQ(r.value.vs_eg_teamcaplist_t_val[6].cap, KFGR_TEAMCAP_SHIFTED);
  ASSERT_EQ(join(team, 1, {7}, VS_TEAMTLNTYP_TOP).ok, 1u);
  std::vector<uint32_t> direct;
  for (uint32_t p = 1; p <= 13; ++p) {
    auto k = kfgr__vs_tainfo2_get(kfgr__vs_taid_get({phones_[1].egid, p}).value);
    if (k.value.typ == VS_TATYP_DT) direct.push_back(p);
  }
  // Six other members need six direct keys. Keys 2 to 6 take five of them and the sixth goes to
  // 11, so keys 7 to 10 stay free.
  EXPECT_EQ(direct, (std::vector<uint32_t>{2, 3, 4, 5, 6, 11}));
}

TEST_F(Teams, AJoiningTerminalGetsItsPersonalKeyBackAtKeyOne) {
  // Phone 0's personal key sits on key 3 (as a user may have programmed it), key 1 is empty.
  dbv_client_t* c = client();
  uint32_t egid = id_of(phones_[0].egid);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, c), 0u);
  // A key is addressed by the four bytes of its terminal followed by the key number, so both
  // addresses share the first four bytes and differ in the last.
  uint8_t one[5], three[5];
  std::memcpy(one, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
  std::memcpy(three, one, 4);
  one[4] = 1;
  three[4] = 3;
  uint8_t t[DBX__R04101_TASTE_SIZE];
  ASSERT_EQ(dbv041__01_get_taste(one, t, c), 0u);
  // The id is kept because the same record is created again on key 3; the end of the test checks
  // that this id stays there.
  const uint32_t personal = platform::get_u32(t, DBX__A04101_ID_OFFSET);
  char k[9] = {'2', '0', '1'};
  std::vector<uint8_t> groups;
  // Takes the number off the key in each group and remembers the groups where that worked, so
  // exactly those links are made again to key 3.
  for (uint8_t g : {1, 6, 7})
    if (dbv092__01_disc_rnr_from_taste(kfgr::rec::RnrKey(g, k).bytes, c) == 0) groups.push_back(g);
  ASSERT_FALSE(groups.empty());
  // The label goes first, then the key, and no label is written for key 3. The label found on key
  // 1 at the end must therefore have been written by the join.
  ASSERT_EQ(dbv042__01_del_beschriftung(one, c), 0u);
  ASSERT_EQ(dbv041__01_del_taste(one, c), 0u);
  t[DBX__A04101_TASTEN_NR_OFFSET] = 3;
  ASSERT_EQ(dbv041__01_crt_taste(t, c), 0u);
  for (uint8_t g : groups) ASSERT_EQ(dbv092__01_conn_rnr_to_taste(kfgr::rec::RnrKey(g, k).bytes, three, c), 0u);

  vs_id_t team = team_create(VS_TEAMTYP_TOP);
  auto r = join(team, 0, {1}, VS_TEAMTLNTYP_TOP);
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  auto at1 = kfgr__vs_tainfo2_get(kfgr__vs_taid_get({phones_[0].egid, 1}).value);
  ASSERT_EQ(at1.ok, 1u);
  EXPECT_EQ(at1.value.typ, VS_TATYP_I);
  EXPECT_EQ(std::string(at1.value.gtaattr.komrnr.tlnrnr, 3), "201");
  // \xF6 is the letter ö in Latin-1, a single byte. The escape ends there because n is not a hex
  // digit.
  EXPECT_EQ(std::string(at1.value.talabel.talabel), "Pers\xF6nlich");
  auto at3 = kfgr__vs_tainfo2_get(kfgr__vs_taid_get({phones_[0].egid, 3}).value);
  EXPECT_EQ(at3.value.typ, VS_TATYP_FKT);
  EXPECT_EQ(id_of(at3.value.taid), personal);  // the old position keeps the old id
  // The number must still lead to phone 0 after its personal key moved from 3 to 1; a link left
  // behind or lost would show here.
  auto owner = kfgr_rnr_eginfo_get("201");
  ASSERT_EQ(owner.ok, 1u);
  EXPECT_EQ(owner.value.egid, egid);
}

}  // namespace
