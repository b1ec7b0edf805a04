// The top-team and manager/secretary team dialogs as a user meets them: in the host program on
// the test catalogue's offline system (its real offline database), below "Groups", "Teams", the
// kind's folder offers New on its background and Properties on a team; the real dialog classes
// create a top team with two members and a manager/secretary team with a manager and its
// secretary, and then remove a member. Each step is read back in a session of its own on the
// same database folder (the team search and the member records at their positions).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "ui/grid.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;

const char* const kSystem = "Head office (offline)";
constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
// The folders' menu commands (offsets from 0x8000): New on the background, Properties on a team.
constexpr unsigned kTopNew = 32776 - 0x8000, kTopProperties = 32777 - 0x8000;
constexpr unsigned kBossNew = 32771 - 0x8000, kBossProperties = 32772 - 0x8000;

uint32_t id_of(const vs_id_t& id) {
  uint32_t n;
  std::memcpy(&n, &id, 4);
  return n;
}

class TeamFolderDialogBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(HEADTEAM_PATH); }
  void SetUp() override {
    start("zlt-teamdialogs");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, GROUPS_PATH, CREW_PATH,
                      HEADTEAM_FOLDER_PATH, BOSSTEAM_FOLDER_PATH, HEADTEAM_PATH, BOSSTEAM_PATH});
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_release62_session<telvo::ITelvo11>(zlt::testing::head_office_database(data_), body);
  }

  // The call numbers of `n` new system telephones (a model with team keys).
  std::vector<std::string> make_phones(size_t n) {
    std::vector<std::string> numbers;
    in_own_session([&](telvo::ITelvo11* s) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(s->rainfo2list_get(&frames), S_OK);
      vs_bginfo3list_t* modules = nullptr;
      ASSERT_EQ(s->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
      for (u_int i = 0; modules && i < modules->vs_bginfo3list_t_len && numbers.size() < n; ++i) {
        for (unsigned port = 1; port <= 8 && numbers.size() < n; ++port) {
          vs_eginfo2_t* proposal = nullptr;
          if (s->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, port, static_cast<vs_egtyp_t>(1), &proposal) != S_OK)
            break;
          vs_eginfo2_t* made = nullptr;
          if (s->eg_create2(proposal, &made) == S_OK && made) {
            numbers.emplace_back(made->rnr.tlnrnr, strnlen(made->rnr.tlnrnr, 4));
            made->egtyphw = static_cast<vs_egtyphw_t>(6);  // a telephone model with team keys
            vs_eginfo2_t* written = nullptr;
            EXPECT_EQ(s->eginfo2_set(made, &written), S_OK);
            com::CoTaskMemFree(written);
          }
          com::CoTaskMemFree(proposal);
          com::CoTaskMemFree(made);
        }
      }
      zlt::testing::free_list_answer(modules);
      zlt::testing::free_list_answer(frames);
    });
    return numbers;
  }

  // The teams of a kind as the team search returns them.
  std::vector<vs_teaminfoX_t> teams(vs_teamtyp_t type) {
    std::vector<vs_teaminfoX_t> out;
    in_own_session([&](telvo::ITelvo11* server) {
      vs_teamsearchfilter_t filter{1, type};
      vs_cookie_t* cursor = nullptr;
      ASSERT_EQ(server->teamsearch_begin(&filter, &cursor), S_OK);
      vs_cookie_t at = *cursor;
      std::vector<vs_teamsearchinfoXlistinfo_t*> batches;
      for (;;) {
        vs_teamsearchinfoXlistinfo_t* batch = nullptr;
        ASSERT_EQ(server->teamsearch_next2(&at, 20, &batch), S_OK);
        batches.push_back(batch);
        const auto& list = batch->teaminfoXlist;
        out.insert(out.end(), list.vs_teaminfoXlist_t_val, list.vs_teaminfoXlist_t_val + list.vs_teaminfoXlist_t_len);
        at = batch->cookie;
        if (list.vs_teaminfoXlist_t_len == 0) break;
      }
      vs_bool_t* done = nullptr;
      EXPECT_EQ(server->teamsearch_end(&at, &done), S_OK);
      com::CoTaskMemFree(done);
      for (auto* b : batches) {
        com::CoTaskMemFree(b->cookie.cookie.cookie_val);
        com::CoTaskMemFree(b->teaminfoXlist.vs_teaminfoXlist_t_val);
        com::CoTaskMemFree(b);
      }
      com::CoTaskMemFree(cursor->cookie.cookie_val);
      com::CoTaskMemFree(cursor);
    });
    return out;
  }

  // "role@positions" by call number of every terminal of `numbers` that is a member of team `id`.
  std::map<std::string, std::string> members(uint32_t id, const std::vector<std::string>& numbers) {
    std::map<std::string, std::string> out;
    in_own_session([&](telvo::ITelvo11* server) {
      for (const std::string& n : numbers) {
        vs_tlnrnr_t key{};
        std::memcpy(key.tlnrnr, n.data(), std::min<size_t>(4, n.size()));
        vs_eginfo_t* terminal = nullptr;
        ASSERT_EQ(server->eginfo_find(&key, &terminal), S_OK) << n;
        vs_teamtlninfo_get_arg_t arg{terminal->egid, {}};
        std::memcpy(&arg.teamid, &id, 4);
        com::CoTaskMemFree(terminal);
        vs_teamtlninfo_t* member = nullptr;
        if (server->teamtlninfo_get(&arg, &member) == S_OK && member && id_of(member->teamid) == id &&
            member->teamtlntyp != VS_TEAMTLNTYP_NONE) {
          std::string pos;
          for (unsigned p : member->pos)
            if (p) pos += (pos.empty() ? "" : ",") + std::to_string(p);
          const char* role = member->teamtlntyp == VS_TEAMTLNTYP_TOP    ? "top"
                             : member->teamtlntyp == VS_TEAMTLNTYP_CHEF ? "manager"
                             : member->teamtlntyp == VS_TEAMTLNTYP_SEK  ? "secretary"
                                                                        : "other";
          out[n] = std::string(role) + "@" + pos;
        }
        com::CoTaskMemFree(member);
      }
    });
    return out;
  }

  // The user's context menu in the folder's list: on row `row` (none: the background).
  template <class Then>
  void choose(Browser& browser, int row, unsigned command, Then&& then) {
    if (row >= 0) list_of(browser).user_select(row);
    host.expect_popup(kFolderFirst + command);
    then();
    auto* view = ui::Window::from_handle(browser.view_window());
    int list = 1;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list = id;
    view->context_menu(list, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
  static void enter(ui::Grid& grid, int row, int col, const std::string& text) {
    ASSERT_TRUE(grid.type(row, col, text)) << row << "," << col;
    grid.transfer_current_cell();
  }
  // OK, and Cancel should the sheet stay open (the test then fails on the read-back).
  static void ok(ui::PropertySheet& sheet) {
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    if (!sheet.ended()) sheet.press(ui::SheetButton::Cancel);
  }
};

TEST_F(TeamFolderDialogBrowserTest, ATopTeamAndAManagerSecretaryTeamAreMadeAndLoseAMember) {
  const std::vector<std::string> phones = make_phones(4);
  ASSERT_EQ(phones.size(), 4u);
  const std::vector<std::string> top_phones{phones[0], phones[1]}, boss_phones{phones[2], phones[3]};
  BrowserApp app;

  // A top team with two members.
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Groups", "Teams", "Top team"});
  ASSERT_NE(browser, nullptr);
  const size_t tops = teams(VS_TEAMTYP_TOP).size();
  choose(*browser, -1, kTopNew, [&] {
    host.expect_sheet("Properties of Top Team", [&](ui::PropertySheet& sheet) {
      ui::Grid* grid = sheet.page(0).ctl(202).grid;
      ASSERT_NE(grid, nullptr);
      enter(*grid, 1, 2, phones[0]);
      enter(*grid, 2, 2, phones[1]);
      ok(sheet);
    });
  });
  auto made = teams(VS_TEAMTYP_TOP);
  ASSERT_EQ(made.size(), tops + 1);
  const uint32_t top_id = id_of(made.back().teaminfo.teamid);
  EXPECT_EQ(members(top_id, top_phones), (std::map<std::string, std::string>{{phones[0], "top@1"}, {phones[1], "top@2"}}));

  // The first member leaves through Properties.
  choose(*browser, static_cast<int>(made.size()) - 1, kTopProperties, [&] {
    host.expect_sheet("Properties of Top Team", [&](ui::PropertySheet& sheet) {
      ui::Grid* grid = sheet.page(0).ctl(202).grid;
      ASSERT_NE(grid, nullptr);
      enter(*grid, 1, 2, "");
      ok(sheet);
    });
  });
  EXPECT_EQ(members(top_id, top_phones), (std::map<std::string, std::string>{{phones[1], "top@2"}}));

  // A manager/secretary team: a manager at position 1 with its secretary at position 4.
  Browser* boss = zlt::testing::open_path(app, {kSystem, "Groups", "Teams", "Manager/secr team"});
  ASSERT_NE(boss, nullptr);
  const size_t bosses = teams(VS_TEAMTYP_CHEFSEK).size();
  choose(*boss, -1, kBossNew, [&] {
    host.expect_sheet("Properties of Manager/Secr team", [&](ui::PropertySheet& sheet) {
      ui::Grid* grid = sheet.page(0).ctl(228).grid;
      ASSERT_NE(grid, nullptr);
      enter(*grid, 1, 2, phones[2]);
      enter(*grid, 1, 4, phones[3]);
      EXPECT_FALSE(sheet.page(0).ctl(231).visible) << "the release keeps no team name";
      ok(sheet);
    });
  });
  made = teams(VS_TEAMTYP_CHEFSEK);
  ASSERT_EQ(made.size(), bosses + 1);
  const uint32_t boss_id = id_of(made.back().teaminfo.teamid);
  EXPECT_EQ(strnlen(made.back().name.teamname, 32), 0u);
  EXPECT_EQ(members(boss_id, boss_phones), (std::map<std::string, std::string>{{phones[2], "manager@1"}, {phones[3], "secretary@4"}}));

  // The pair is emptied: both leave.
  choose(*boss, static_cast<int>(made.size()) - 1, kBossProperties, [&] {
    host.expect_sheet("Properties of Manager/Secr team", [&](ui::PropertySheet& sheet) {
      ui::Grid* grid = sheet.page(0).ctl(228).grid;
      ASSERT_NE(grid, nullptr);
      EXPECT_EQ(grid->value(1, 2), phones[2]);
      enter(*grid, 1, 2, "");
      enter(*grid, 1, 4, "");
      ok(sheet);
    });
  });
  EXPECT_TRUE(members(boss_id, boss_phones).empty());
}

}  // namespace
