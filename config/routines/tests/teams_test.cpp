// Teams: records, number proposal and search, the key layouts members get, member and number
// changes, and the candidate checks, against a real database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbx_schema.h"
#include "teams_fixture.h"

namespace {

using Teams = TeamsDatabase;
using Strings = std::vector<std::string>;

// A team record with a given number and kind, as console creation or an old database makes it.
void raw_team(dbv_client_t* c, uint32_t id, uint8_t nr, uint8_t kind) {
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
  const Case cases[] = {{{}, 1}, {{1, 2, 4}, 3}, {{1, 2, 3, 4, 5}, 6}, {{2}, 1}, {{1, 251}, 2}};
  uint32_t id = 900000;
  for (const Case& c : cases) {
    reopen();
    ASSERT_EQ(kfgr__offline_init(), 1);
    for (uint8_t nr : c.existing) raw_team(client(), ++id, nr, nr > 250 ? 5 : 2);
    auto d = kfgr__vs_teaminfo_default(VS_TEAMTYP_REIHE);
    ASSERT_EQ(d.ok, 1u);
    EXPECT_EQ(d.value.teamnr, c.proposal) << c.existing.size();
    for (uint8_t nr : c.existing) {
      uint8_t key = nr;
      ASSERT_EQ(dbv052__01_del_team(&key, client()), 0u);
    }
  }
  EXPECT_EQ(kfgr_team_nr_propose(1, 3).value, 253u);
}

TEST_F(Teams, CreationChecksTheKindAndTakesTheProposal) {
  struct Case {
    uint32_t kind, code;
  };
  for (const Case& c : {Case{0, 24}, Case{5, 12}, Case{9, 12}, Case{0x102, 12}}) {
    vs_teaminfo_t in{};
    in.teamtyp = static_cast<vs_teamtyp_t>(c.kind);
    auto r = kfgr__vs_team_create(in);
    EXPECT_EQ(r.ok, 0u) << c.kind;
    EXPECT_EQ(r.errorinfo.code, c.code) << c.kind;
  }
  vs_teaminfo_t in{};
  in.teamtyp = VS_TEAMTYP_CHEFSEK;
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
  EXPECT_EQ(read.value.anzteamtln, 0u);
  EXPECT_EQ(read.value.anzteamrnr, 0u);
  EXPECT_EQ(kfgr__vs_teaminfo_get(TerminalsDatabase::id(4711)).errorinfo.code, 11u);
}

TEST_F(Teams, DeletingAnEmptyTeamGivesItsIdBack) {
  vs_id_t team = team_create(VS_TEAMTYP_TOP);
  auto d = kfgr__vs_team_delete(team);
  ASSERT_EQ(d.ok, 1u);
  EXPECT_EQ(d.value, 1);
  EXPECT_EQ(kfgr__vs_teaminfo_get(team).ok, 0u);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_LONG), id_of(team));
  EXPECT_EQ(kfgr__vs_team_delete(team).errorinfo.code, 12u);
}

TEST_F(Teams, SearchPagesByTwentyAndLeavesConsoleTeamsOut) {
  for (int i = 0; i < 23; ++i) team_create(i % 2 ? VS_TEAMTYP_TOP : VS_TEAMTYP_MAKLER);
  raw_team(client(), 950000, 251, 5);
  auto all = [&](uint32_t mask, vs_teamtyp_t type) {
    auto b = kfgr__vs_teamsearch_begin({mask, type});
    EXPECT_EQ(b.ok, 1u);
    std::vector<uint32_t> numbers, sizes;
    vs_cookie_t cookie = b.value;
    for (int guard = 0; guard < 5; ++guard) {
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
  EXPECT_EQ(sizes, (std::vector<uint32_t>{20, 3, 0}));
  ASSERT_EQ(numbers.size(), 23u);
  EXPECT_EQ(numbers.front(), 1u);
  EXPECT_EQ(numbers.back(), 23u);
  auto tops = all(1, VS_TEAMTYP_TOP).first;
  EXPECT_EQ(tops.size(), 11u);
  EXPECT_TRUE(std::all_of(tops.begin(), tops.end(), [](uint32_t nr) { return nr % 2 == 0; }));

  EXPECT_EQ(kfgr__vs_teamsearch_begin({2, VS_TEAMTYP_NONE}).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_teamsearch_begin({1, VS_TEAMTYP_NONE}).errorinfo.code, 12u);
  uint8_t bad[16] = {1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
  vs_cookie_t cookie{};
  cookie.cookie.cookie_len = 16;
  cookie.cookie.cookie_val = reinterpret_cast<char*>(bad);
  EXPECT_EQ(kfgr__vs_teamsearch_next({cookie, 5}).errorinfo.code, 27u);
  cookie.cookie.cookie_len = 3;
  EXPECT_EQ(kfgr__vs_teamsearch_next({cookie, 5}).errorinfo.code, 27u);
}

}  // namespace
