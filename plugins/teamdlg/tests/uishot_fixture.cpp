// The fixture with which uishot draws the team modules' pages through their own classes over the
// fake server of the tests: "team" opens the sheet of team 7 (two members, two team call
// numbers, a hold time) as the row-team, broker-team or top-team dialog shows it, and as the
// manager/secretary dialog shows it (a manager at position 1 with its secretary at 4); "~emptied"
// opens the same pages of a team without members.
#include "frvbossteamdlg_res.h"
#include "frvbrokerteamdlg_res.h"
#include "frvheadteamdlg_res.h"
#include "frvrowteamdlg_res.h"
#include "frvteamdlg/team_dialog.h"
#include "team_fixture.h"
#include "uishot_modules.h"

namespace teamdlg_test {
namespace {

class Fixture : public TeamTest {
 public:
  explicit Fixture(vs_teamtyp_t type) {
    SetUp();
    release_host();
    team.teaminfo.teamtyp = type;
    start(true, 11);
    // The hold time's limits, which the general page reads when the user leaves it.
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t which, unsigned** out) {
      return *out = task_new(which == VS_SYSPARAM_MAX_PARKZEIT_VAL ? 3600u : 20u), S_OK;
    });
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
  using TeamTest::members;
};

// `Emptied`: the team without members, whose member grid --check must refuse.
template <const platform::ui::ModuleResources& (*Resources)(), vs_teamtyp_t Team, vs_teamtlntyp_t Member, bool Top,
          bool Boss = false, bool Emptied = false>
bool team_pages(UishotOpen& open) {
  if (open.template_id != IDD_GENERAL && (Top || Boss || Emptied || open.template_id != IDD_NUMBERS)) return false;
  open.filled = {open.template_id == IDD_NUMBERS ? IDC_NUMBER_GRID : Boss ? IDC_BOSS_GRID
                                                                          : IDC_MEMBER_GRID};
  Fixture fixture(Team);
  if (Emptied) fixture.members.clear();
  for (auto& [egid, m] : fixture.members) m.teamtlntyp = Member;
  if (Boss && !Emptied) {
    fixture.members[12].teamtlntyp = VS_TEAMTLNTYP_SEK;
    fixture.members[12].pos[0] = 4;
  }
  platform::ui::ModuleScope scope(Resources());
  std::unique_ptr<CTeamSheet> sheet;
  RunTeamSheet(sheet, TeamDialogKind{Team, Member, Top, Boss}, 7, 0);
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvrowteamdlg", &frvrowteamdlg_resources) &&
    uishot_register_fixture("frvrowteamdlg", "team",
                            team_pages<&frvrowteamdlg_resources, VS_TEAMTYP_REIHE, VS_TEAMTLNTYP_REIHE, false>) &&
    uishot_register_module("frvbrokerteamdlg", &frvbrokerteamdlg_resources) &&
    uishot_register_fixture("frvbrokerteamdlg", "team",
                            team_pages<&frvbrokerteamdlg_resources, VS_TEAMTYP_MAKLER, VS_TEAMTLNTYP_MAKLER, false>) &&
    uishot_register_module("frvheadteamdlg", &frvheadteamdlg_resources) &&
    uishot_register_fixture("frvheadteamdlg", "team",
                            team_pages<&frvheadteamdlg_resources, VS_TEAMTYP_TOP, VS_TEAMTLNTYP_TOP, true>) &&
    uishot_register_module("frvbossteamdlg", &frvbossteamdlg_resources) &&
    uishot_register_fixture("frvbossteamdlg", "team",
                            team_pages<&frvbossteamdlg_resources, VS_TEAMTYP_CHEFSEK, VS_TEAMTLNTYP_CHEF, false, true>) &&
    // The same pages of teams without members (names after "team", so --all draws the full data).
    uishot_register_fixture(
        "frvrowteamdlg", "~emptied",
        team_pages<&frvrowteamdlg_resources, VS_TEAMTYP_REIHE, VS_TEAMTLNTYP_REIHE, false, false, true>) &&
    uishot_register_fixture(
        "frvbrokerteamdlg", "~emptied",
        team_pages<&frvbrokerteamdlg_resources, VS_TEAMTYP_MAKLER, VS_TEAMTLNTYP_MAKLER, false, false, true>) &&
    uishot_register_fixture("frvheadteamdlg", "~emptied",
                            team_pages<&frvheadteamdlg_resources, VS_TEAMTYP_TOP, VS_TEAMTLNTYP_TOP, true, false, true>) &&
    uishot_register_fixture(
        "frvbossteamdlg", "~emptied",
        team_pages<&frvbossteamdlg_resources, VS_TEAMTYP_CHEFSEK, VS_TEAMTLNTYP_CHEF, false, true, true>);

}  // namespace
}  // namespace teamdlg_test
