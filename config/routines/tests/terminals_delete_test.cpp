// Terminal deletion: the dependants that go with a terminal, and refusals that leave it whole.
#include <gtest/gtest.h>

#include "teams_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class TerminalDelete : public TeamsDatabase {};

// A member of a team leaves it with its deletion; the member left keeps the team's keys.
TEST_F(TerminalDelete, TeamMemberLeavesItsTeams) {
  struct Case {
    vs_teamtyp_t kind;
    vs_teamtlntyp_t status;
    size_t first;  // phones first and first + 1 join, the first one is deleted
  };
  for (const Case& t : {Case{VS_TEAMTYP_MAKLER, VS_TEAMTLNTYP_MAKLER, 0}, Case{VS_TEAMTYP_TOP, VS_TEAMTLNTYP_TOP, 4}}) {
    SCOPED_TRACE(t.kind);
    vs_id_t team = team_create(t.kind);
    ASSERT_EQ(join(team, t.first, {1}, t.status).ok, 1u);
    ASSERT_EQ(join(team, t.first + 1, {2}, t.status).ok, 1u);
    if (t.kind == VS_TEAMTYP_MAKLER) {
      ASSERT_EQ(number_set(team, "300").ok, 1u);
    }

    auto gone = kfgr__vs_eg_delete(phones_[t.first].egid);
    ASSERT_EQ(gone.ok, 1u) << gone.errorinfo.code;
    EXPECT_EQ(kfgr__vs_eginfo2_get(phones_[t.first].egid).ok, 0u);
    EXPECT_EQ(kfgr__vs_teaminfo_get(team).value.anzteamtln, 1u);
    auto member = kfgr__vs_teamtlninfo2_get({phones_[t.first + 1].egid, team});
    ASSERT_EQ(member.ok, 1u) << member.errorinfo.code;
    EXPECT_NE(member.value.pos[0], 0u);
    // The team number moves its line key to the member that is left.
    if (t.kind == VS_TEAMTYP_MAKLER) {
      EXPECT_EQ(numbers_on(t.first + 1, VS_TATYP_EX), (Strings{"300"}));
    }
  }
}

}  // namespace
