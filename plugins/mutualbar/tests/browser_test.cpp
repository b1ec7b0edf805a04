// Group barring in a browser window on the test catalogue's offline system (its real offline
// database), with the root, list-view, offline server, catalogue, groups and group-barring
// modules loaded from the module directory as the program loads them: the user opens the system,
// "Groups" and "Group barring", bars group 3 against group 5 in the dialog and takes it back;
// after each step the groups are read back through the service API in a session of their own.
#include <gtest/gtest.h>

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
using zlt::testing::row_named;
using zlt::testing::rows;

const char* const kSystem = "Head office (offline)";
constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kProperties = 4;        // "&Properties" of the group's menu
constexpr int kMatrixGrid = 202;

class MutualBarBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(MUTUALBAR_PATH); }
  void SetUp() override {
    start("frvmutualbar-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, GROUPS_PATH,
                      MUTUALBAR_PATH, MUTUALBAR_DLG_PATH});
  }

  // The masks of the groups as the database holds them, by group.
  std::map<unsigned, unsigned> masks() {
    std::map<unsigned, unsigned> out;
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_),
                                                      [&](telvo::ITelvo10* server) {
                                                        vs_ggainfolist_t* list = nullptr;
                                                        ASSERT_EQ(server->ggainfolist_get(&list), S_OK);
                                                        for (u_int i = 0; i < list->vs_ggainfolist_t_len; ++i)
                                                          out[list->vs_ggainfolist_t_val[i].gr] =
                                                              list->vs_ggainfolist_t_val[i].ggamask;
                                                        zlt::testing::free_list_answer(list);
                                                      });
    return out;
  }

  // Clicks the check box of group 5 in the row of group 3 in the dialog opened from the row of
  // group 3 (ticks it when clear, unticks it when ticked); OK.
  void tick_3_against_5(Browser& browser) {
    const int index = row_named(browser, "Group barring 3");
    ASSERT_GE(index, 0) << ::testing::PrintToString(rows(browser));
    list_of(browser).user_select(index);
    host.expect_popup(kFolderFirst + kProperties);
    host.expect_sheet("Properties of group barring", [](ui::PropertySheet& sheet) {
      ui::Grid* grid = ui::grid_of(sheet.page(0), kMatrixGrid);
      ASSERT_NE(grid, nullptr);
      EXPECT_TRUE(grid->tick(3, 5 + 1));
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    int list_id = 0;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list_id = id;
    view->context_menu(list_id, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

TEST_F(MutualBarBrowserTest, TheBarOfGroupThreeAgainstGroupFiveIsSwitchedAndSwitchedBack) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Groups"});
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(row_named(*browser, "Group barring"), -1) << ::testing::PrintToString(rows(*browser));
  browser = zlt::testing::open_path(app, {kSystem, "Groups", "Group barring"});
  ASSERT_NE(browser, nullptr);
  const auto before = masks();
  ASSERT_EQ(before.size(), 15u);
  ASSERT_EQ(rows(*browser).size(), 15u);
  const int row3 = row_named(*browser, "Group barring 3");
  ASSERT_GE(row3, 0);
  const std::string mark5 = (before.at(3) >> 5) & 1 ? " " : "X";
  EXPECT_EQ(list_of(*browser).item_text(row3, 5), mark5);

  tick_3_against_5(*browser);
  auto after = masks();
  std::map<unsigned, unsigned> expected = before;
  expected[3] ^= 1u << 5;
  EXPECT_EQ(after, expected);
  const std::string now5 = (after.at(3) >> 5) & 1 ? " " : "X";
  EXPECT_NE(now5, mark5);
  EXPECT_EQ(list_of(*browser).item_text(row_named(*browser, "Group barring 3"), 5), now5);

  tick_3_against_5(*browser);
  EXPECT_EQ(masks(), before);
  EXPECT_EQ(list_of(*browser).item_text(row_named(*browser, "Group barring 3"), 5), mark5);
}

}  // namespace
