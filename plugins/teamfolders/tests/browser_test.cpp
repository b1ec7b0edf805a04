// The row-team folder in a browser window on the test catalogue's offline system (its real
// offline database): three row teams seeded through the service interface are listed below
// "Groups", "Teams", "Parallel team" exactly as the name search returns them; deleting one
// through the list's menu removes it from the database. A team made through the folder's New
// with the registered row-team dialog, renamed through its Properties and deleted is read back
// with its name after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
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
using zlt::testing::row_named;
using zlt::testing::rows;

const char* const kSystem = "Head office (offline)";

class TeamFoldersBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(ROWTEAM_PATH); }
  void SetUp() override {
    start("frvteamfolders-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, GROUPS_PATH, CREW_PATH,
                      ROWTEAM_PATH, ROWTEAM_DIALOG_PATH});
  }

  template <class Body>
  void in_own_session(Body&& body) {
    // The later offline class answers ITelvo11 and its name search.
    zlt::testing::in_release62_session<telvo::ITelvo11>(
        release62_ ? zlt::testing::head_office_62_database(data_) : zlt::testing::head_office_database(data_), body);
  }
  bool release62_ = false;  // the system of release 6.2, whose dialogs keep team names

  void seed(std::vector<unsigned> numbers) {
    in_own_session([&](telvo::ITelvo11* server) {
      for (unsigned nr : numbers) {
        vs_teaminfo_t in{};
        in.teamnr = nr;
        in.teamtyp = VS_TEAMTYP_REIHE;
        vs_teaminfo_t* made = nullptr;
        ASSERT_EQ(server->team_create(&in, &made), S_OK) << nr;
        com::CoTaskMemFree(made);
      }
    });
  }

  // The row teams' names as the folder shows them, in the order teamsearch_next2 returns them.
  std::vector<std::string> teams_in_database() {
    std::vector<std::string> out;
    for (const auto& [shown, name] : named_teams_in_database()) out.push_back(shown);
    return out;
  }

  // Each row team as the folder shows it, with the name the name search returns.
  std::vector<std::pair<std::string, std::string>> named_teams_in_database() {
    std::vector<std::pair<std::string, std::string>> out;
    in_own_session([&](telvo::ITelvo11* server) {
      vs_teamsearchfilter_t filter{1, VS_TEAMTYP_REIHE};
      vs_cookie_t* cursor = nullptr;
      ASSERT_EQ(server->teamsearch_begin(&filter, &cursor), S_OK);
      vs_cookie_t at = *cursor;
      std::vector<vs_teamsearchinfoXlistinfo_t*> batches;
      for (;;) {
        vs_teamsearchinfoXlistinfo_t* batch = nullptr;
        ASSERT_EQ(server->teamsearch_next2(&at, 20, &batch), S_OK);
        batches.push_back(batch);
        const auto& list = batch->teaminfoXlist;
        for (u_int i = 0; i < list.vs_teaminfoXlist_t_len; ++i)
          out.emplace_back("Parallel team " + std::to_string(list.vs_teaminfoXlist_t_val[i].teaminfo.teamnr),
                           std::string(list.vs_teaminfoXlist_t_val[i].name.teamname,
                                       strnlen(list.vs_teaminfoXlist_t_val[i].name.teamname, 32)));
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

  // The user's context menu in the folder's list: on row `row` (none: the background), choosing
  // `command` of the folder's menu resources.
  template <class Then>
  void choose(Browser& browser, int row, unsigned command, Then&& then) {
    if (row >= 0) list_of(browser).user_select(row);
    host.expect_popup(0x1000 + (command - 0x8000));  // the list view's first command + the offset
    then();
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    int list_id = 0;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list_id = id;
    view->context_menu(list_id, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

TEST_F(TeamFoldersBrowserTest, TheFolderListsTheRowTeamsOfTheDatabaseAndDeletesOne) {
  seed({901, 902, 903});  // the system gives the numbers
  const auto expected = teams_in_database();
  ASSERT_GE(expected.size(), 3u);
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Groups", "Teams", "Parallel team"});
  ASSERT_NE(browser, nullptr);
  auto shown = rows(*browser), wanted = expected;
  std::sort(shown.begin(), shown.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(shown, wanted);

  // Delete the second team through the list's menu: confirmed, the database no longer has it.
  const std::string victim = expected[1];
  const int index = row_named(*browser, victim);
  ASSERT_GE(index, 0) << ::testing::PrintToString(rows(*browser));
  list_of(*browser).user_select(index);
  host.expect_popup(0x1000 + (32781 - 0x8000));  // the list view's first command + Delete's offset
  host.expect_message("delete team " + victim.substr(std::string("Parallel team ").size()), ui::IDYES);
  host.expect_progress("Team settings");
  ui::Window* view = ui::Window::from_handle(browser->view_window());
  int list_id = 0;
  for (int id : view->control_ids())
    if (view->ctl(id).list) list_id = id;
  view->context_menu(list_id, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  const auto after = teams_in_database();
  EXPECT_EQ(std::count(after.begin(), after.end(), victim), 0);
  EXPECT_EQ(after.size(), expected.size() - 1);
}

TEST_F(TeamFoldersBrowserTest, ATeamMadeThroughNewIsRenamedThroughPropertiesAndDeleted) {
  release62_ = true;
  BrowserApp app;
  Browser* browser =
      zlt::testing::open_path(app, {"Branch offices", "Head office 6.2 (offline)", "Groups", "Teams", "Parallel team"});
  const auto before = named_teams_in_database();
  ASSERT_NE(browser, nullptr);
  constexpr unsigned kNew = 32771, kProperties = 32776, kDelete = 32781;

  choose(*browser, -1, kNew, [&] {
    host.expect_sheet("Parallel Team", [](ui::PropertySheet& sheet) {
      sheet.page(0).type(209, "Sales");
      sheet.press(ui::SheetButton::Ok);
      if (!sheet.ended()) sheet.press(ui::SheetButton::Cancel);
    });
  });
  auto after_new = named_teams_in_database();
  ASSERT_EQ(after_new.size(), before.size() + 1);
  std::string made;
  for (const auto& team : after_new)
    if (std::find(before.begin(), before.end(), team) == before.end()) made = team.first;
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(std::count(after_new.begin(), after_new.end(), std::pair{made, std::string("Sales")}), 1);
  int row = row_named(*browser, made);
  ASSERT_GE(row, 0) << "the folder lists the new team: " << ::testing::PrintToString(rows(*browser));

  choose(*browser, row, kProperties, [&] {
    host.expect_sheet("Parallel Team", [](ui::PropertySheet& sheet) {
      EXPECT_EQ(sheet.page(0).text(209), "Sales");
      sheet.page(0).type(209, "Service");
      sheet.press(ui::SheetButton::Ok);
      if (!sheet.ended()) sheet.press(ui::SheetButton::Cancel);
    });
  });
  const auto after_rename = named_teams_in_database();
  EXPECT_EQ(std::count(after_rename.begin(), after_rename.end(), std::pair{made, std::string("Service")}), 1);
  EXPECT_EQ(after_rename.size(), after_new.size());

  row = row_named(*browser, made);
  ASSERT_GE(row, 0);
  choose(*browser, row, kDelete, [&] {
    host.expect_message("delete team " + made.substr(std::string("Parallel team ").size()), ui::IDYES);
    host.expect_progress("Team settings");
  });
  EXPECT_EQ(named_teams_in_database(), before);
  EXPECT_EQ(row_named(*browser, made), -1);
}

}  // namespace
