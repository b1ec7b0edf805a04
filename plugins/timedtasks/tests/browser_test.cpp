// The timed-task folder in a browser window on the test catalogue's offline systems (their real
// offline databases), with the root, list-view, offline server, catalogue, feature-overview,
// timed-task, system-timer and timed-task dialog modules loaded from the module directory as the
// program loads them: both folders are listed under "System features" of both systems; a task
// programmed through the folder's Properties appears as a row and is deleted again, each step
// read back through the service API in a session of its own.
#include <gtest/gtest.h>

#include <algorithm>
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

namespace ui = platform::ui;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::free_list_answer;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kProperties = 14;       // command 32782
constexpr int kMonday = 1, kFriday = 5;
// The timed-task dialog's trunk-authorisation page: group 1 switch up and down (from, to), its
// Delete.
constexpr int kUpFrom = 207, kUpTo = 208, kDownFrom = 210, kDownTo = 211, kDelete1 = 212;
const std::string kGroup1Up = "    Group 1: Change up to basic access permission";

class TimedTasksBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(TIMEDTASKS_PATH); }
  void SetUp() override {
    start("frvtimedtasks-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH,
                      TIMEDTASKS_PATH, TIMERS_PATH, TIMEDTASKDLG_PATH});
  }

  // The programmed tasks (`von` set) the database holds.
  std::vector<vs_ztrginfo_t> programmed() {
    std::vector<vs_ztrginfo_t> out;
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* s) {
      vs_ztrginfolist_t* list = nullptr;
      ASSERT_EQ(s->ztrginfolist_get(VS_ZTRGTYP_NONE, &list), S_OK);
      for (u_int i = 0; i < list->vs_ztrginfolist_t_len; ++i)
        if (list->vs_ztrginfolist_t_val[i].intervall.von != 0) out.push_back(list->vs_ztrginfolist_t_val[i]);
      free_list_answer(list);
    });
    return out;
  }

  // Runs the command at `offset` of the menu the list view shows for its selection (none: the
  // folder's own menu); `then` queues what the command shows.
  template <class Then>
  void menu_command(Browser& browser, unsigned offset, Then&& then) {
    host.expect_popup(kFolderFirst + offset);
    then();
    zlt::testing::open_list_menu(browser);
    EXPECT_EQ(host.pending(), 0u);
  }
};

TEST_F(TimedTasksBrowserTest, BothFoldersAreListedUnderTheSystemFeaturesOfBothOfflineSystems) {
  for (const std::vector<std::string>& path :
       {std::vector<std::string>{"Head office (offline)", "System features"},
        std::vector<std::string>{"Branch offices", "Head office 6.2 (offline)", "System features"}}) {
    BrowserApp app;
    Browser* browser = nullptr;
    if (path.size() == 2) browser = zlt::testing::open_path(app, {path[0], path[1]});
    else browser = zlt::testing::open_path(app, {path[0], path[1], path[2]});
    ASSERT_NE(browser, nullptr) << path[0];
    const auto listed = rows(*browser);
    for (const char* name : {"Time tasks", "Adjustable times"})
      EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name << " under " << path[path.size() - 2];
  }
}

TEST_F(TimedTasksBrowserTest, ATaskProgrammedThroughTheFolderIsListedAndDeletedAgain) {
  ASSERT_TRUE(programmed().empty());
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "System features", "Time tasks"});
  ASSERT_NE(browser, nullptr);
  ASSERT_EQ(row_named(*browser, kGroup1Up), -1);

  // The folder's own menu: Properties opens the dialog on its first page.
  menu_command(*browser, kProperties, [&] {
    host.expect_sheet("Properties of time tasks", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      for (int box : {kUpFrom, kDownFrom}) page.select(box, kMonday);
      for (int box : {kUpTo, kDownTo}) page.select(box, kFriday);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  std::vector<vs_ztrginfo_t> held = programmed();
  ASSERT_EQ(held.size(), 2u);
  for (const vs_ztrginfo_t& t : held) {
    EXPECT_EQ(t.ztrgtyp, VS_ZTRGTYP_AMTSBERECHTIGUNG);
    EXPECT_EQ(t.grp, 1);
  }
  EXPECT_NE(row_named(*browser, "    Group 1: Change down to level 3/level 1 (feature 2.1)."), -1);
  const int row = row_named(*browser, kGroup1Up);
  ASSERT_NE(row, -1) << ::testing::PrintToString(rows(*browser));
  EXPECT_EQ(list_of(*browser).item_text(row, 2), "Monday");
  EXPECT_EQ(list_of(*browser).item_text(row, 3), "Friday");

  // The row's Properties: the same page, where the task is deleted.
  list_of(*browser).user_select(row);
  menu_command(*browser, kProperties, [&] {
    host.expect_sheet("Properties of time tasks", [&](ui::PropertySheet& sheet) {
      sheet.page(0).click(kDelete1);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  EXPECT_TRUE(programmed().empty());
  EXPECT_EQ(row_named(*browser, kGroup1Up), -1);
  EXPECT_NE(row_named(*browser, "    no time task existing"), -1);
}

}  // namespace
