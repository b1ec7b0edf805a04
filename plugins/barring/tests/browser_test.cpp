// Call-barring control in a browser window on the test catalogue's offline system (its real
// offline database), with the root, list-view, offline server, catalogue, external-side and
// call-barring modules loaded from the module directory as the program loads them: the user
// opens the system, "External" and "Call barring control", sees the trunk groups the database
// holds, opens "All trunk groups", releases "0049" at Level 3 and takes it back; after each step
// the released strings are read back through the service API in a session of their own.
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

namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

const char* const kSystem = "Head office (offline)";
const char* const kFolder = "Call barring control";
constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kProperties = 2;        // "&Properties" of the levels' menu
constexpr int kLevel3Edit = 208;

class BarringBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(BARRING_PATH); }
  void SetUp() override {
    start("frvbarring-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, LINES_PATH, BARRING_PATH,
                      BARRING_DLG_PATH, BARRING_GENERAL_PATH});
  }

  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  // The trunk groups of the listed line types, as the folder names them, in reading order.
  std::vector<std::string> groups_in_database() {
    std::vector<std::pair<unsigned, std::string>> numbered;
    in_own_session([&](telvo::ITelvo10* server) {
      for (vs_xltgtyp_t type : {VS_XLTGTYP_ASH, VS_XLTGTYP_S0AS, VS_XLTGTYP_S2MAS, VS_XLTGTYP_S0FV, VS_XLTGTYP_S2MFV,
                                VS_XLTGTYP_QSIGIP, VS_XLTGTYP_S0MSN, VS_XLTGTYP_SIP}) {
        vs_bndlidlist_t* ids = nullptr;
        ASSERT_EQ(server->bndlidlist_get(type, &ids), S_OK);
        for (u_int i = 0; i < ids->vs_bndlidlist_t_len; ++i) {
          vs_bndlinfo_t* g = nullptr;
          ASSERT_EQ(server->bndlinfo_get(ids->vs_bndlidlist_t_val[i], &g), S_OK);
          numbered.emplace_back(g->bndlnr, "Trunk group " + std::to_string(g->bndlnr));
          com::CoTaskMemFree(g);
        }
        zlt::testing::free_list_answer(ids);
      }
    });
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> out;
    for (auto& [nr, name] : numbered) out.push_back(name);
    return out;
  }

  // The strings released at service level `level` for trunk group 0 (all trunk groups).
  std::vector<std::string> released_for_all(int level) {
    std::vector<std::string> out;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_wkfreigzifflist_get_arg_t arg{vs_id_t{}, static_cast<vs_wkberstufe_t>(level), VS_WK_ZIFF_BEW_GRP_INTERN1};
      vs_wklist_t* list = nullptr;
      ASSERT_EQ(server->wkfreigzifflist_get(&arg, &list), S_OK);
      for (u_int i = 0; i < list->vs_wklist_t_len; ++i)
        out.emplace_back(list->vs_wklist_t_val[i].extrnr, strnlen(list->vs_wklist_t_val[i].extrnr, 25));
      zlt::testing::free_list_answer(list);
    });
    return out;
  }

  // Sets the Level 3 text of "All trunk groups" through the Properties of the Level 3 row.
  void release_at_level_3(Browser& browser, const std::string& text) {
    const int index = row_named(browser, "Level 3");
    ASSERT_GE(index, 0) << ::testing::PrintToString(rows(browser));
    list_of(browser).user_select(index);
    host.expect_popup(kFolderFirst + kProperties);
    host.expect_sheet("Properties of call barring control", [text](ui::PropertySheet& sheet) {
      sheet.page(0).type(kLevel3Edit, text);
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

TEST_F(BarringBrowserTest, TheListShowsGeneralAllTrunkGroupsAndTheTrunkGroupsOfTheDatabase) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "External"});
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(row_named(*browser, kFolder), -1) << ::testing::PrintToString(rows(*browser));
  browser = zlt::testing::open_path(app, {kSystem, "External", kFolder});
  ASSERT_NE(browser, nullptr);
  std::vector<std::string> expected = {"General", "All trunk groups"};
  const auto groups = groups_in_database();
  ASSERT_FALSE(groups.empty());
  expected.insert(expected.end(), groups.begin(), groups.end());
  EXPECT_EQ(rows(*browser), expected);
}

TEST_F(BarringBrowserTest, AllTrunkGroupsReleasesAndTakesBackADigitString) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "External", kFolder, "All trunk groups"});
  ASSERT_NE(browser, nullptr);
  ASSERT_EQ(rows(*browser), (std::vector<std::string>{"Level 1", "Level 2", "Level 3", "Level 4", "Level 5",
                                                      "Level 6", "Level 7"}));
  ui::ListControl& list = list_of(*browser);
  EXPECT_EQ(list.item_text(0, 2), " throughout all digits");
  for (int row = 1; row < 7; ++row) EXPECT_EQ(list.item_text(row, 2), " 0,1,2,3,4,5,6,7,8,9") << row;
  ASSERT_TRUE(released_for_all(VS_WK_STUFE3).empty());

  release_at_level_3(*browser, "0049");
  EXPECT_EQ(released_for_all(VS_WK_STUFE3), std::vector<std::string>{"0049"});
  const int level3 = row_named(*browser, "Level 3");
  ASSERT_GE(level3, 0);
  EXPECT_EQ(list_of(*browser).item_text(level3, 1), " 0049");
  EXPECT_EQ(list_of(*browser).item_text(level3 - 1, 2), " 0,0049,1,2,3,4,5,6,7,8,9");

  release_at_level_3(*browser, "");
  EXPECT_TRUE(released_for_all(VS_WK_STUFE3).empty());
  EXPECT_EQ(list_of(*browser).item_text(row_named(*browser, "Level 3"), 1), " -");
}

}  // namespace
