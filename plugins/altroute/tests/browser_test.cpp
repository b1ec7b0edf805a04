// Alternate route selection in a browser window on the test catalogue's offline system (its real
// offline database), with the root, list-view, offline server, catalogue, external-side and ARS
// modules loaded from the module directory as the program loads them: the user opens the system,
// "External" and "ARS", creates the area "Mobile" with the number "0171" and route 1 "Replace"
// with the access code 0, and deletes it again; after each step the area, its numbers and its
// rules are read back through the service API in a session of their own.
#include <gtest/gtest.h>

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
const char* const kFolder = "ARS";
constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kNew = 0x12;            // "&New" (0x8012)
constexpr unsigned kDelete = 0x14;         // "&Delete" (0x8014)

std::string text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

class AltRouteBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(ALTROUTE_PATH); }
  void SetUp() override {
    start("frvaltroute-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, LINES_PATH,
                      ALTROUTE_PATH, ALTROUTE_DLG_PATH});
  }

  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  // The areas the database holds: id and name.
  std::vector<vs_lcrareaidinfo_t> areas() {
    std::vector<vs_lcrareaidinfo_t> out;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_lcrareaidinfolist_t* list = nullptr;
      ASSERT_EQ(server->arsareaidinfolist_get(&list), S_OK);
      out.assign(list->vs_lcrareaidinfolist_t_val, list->vs_lcrareaidinfolist_t_val + list->vs_lcrareaidinfolist_t_len);
      zlt::testing::free_list_answer(list);
    });
    return out;
  }

  // The user's context menu: on row `row` (none: the folder background), choosing `command`.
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
};

TEST_F(AltRouteBrowserTest, ANewAreaWithANumberAndARouteIsStoredAndDeleted) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "External"});
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(row_named(*browser, kFolder), -1) << ::testing::PrintToString(rows(*browser));
  browser = zlt::testing::open_path(app, {kSystem, "External", kFolder});
  ASSERT_NE(browser, nullptr);
  const size_t before = areas().size();
  EXPECT_EQ(rows(*browser).size(), before);

  choose(*browser, -1, kNew, [&] {
    host.expect_sheet("ARS Properties dialogue", [](ui::PropertySheet& sheet) {
      ui::PropertyPage& area = sheet.page(0);
      area.type(218, "Mobile");
      area.type(215, "0171");
      area.click(205);
      ASSERT_EQ(area.ctl(236).list->count(), 1);
      ASSERT_TRUE(sheet.select_page(1));
      ui::PropertyPage& route = sheet.page(1);
      const int replace = route.ctl(249).find_string_exact("Replace");
      ASSERT_GE(replace, 0);
      route.select(249, replace);
      const int zero = route.ctl(230).find_string("0 ");
      ASSERT_GE(zero, 0) << "the system offers the access code 0";
      route.select(230, zero);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });

  const auto now = areas();
  ASSERT_EQ(now.size(), before + 1);
  const vs_lcrareaidinfo_t* mobile = nullptr;
  for (const auto& a : now)
    if (text(a.lcrareaname.tlnname, 17) == "Mobile") mobile = &a;
  ASSERT_NE(mobile, nullptr);
  in_own_session([&](telvo::ITelvo10* server) {
    vs_id_t id = mobile->lcrareaid;
    vs_arsarearnrinfo2list_t* numbers = nullptr;
    ASSERT_EQ(server->arsarearnrinfo2list_get(&id, &numbers), S_OK);
    ASSERT_EQ(numbers->vs_arsarearnrinfo2list_t_len, 1u);
    EXPECT_EQ(text(numbers->vs_arsarearnrinfo2list_t_val[0].arearnr.tbedialnr, 25), "0171");
    zlt::testing::free_list_answer(numbers);
    vs_arsruleinfolist_t* rules = nullptr;
    ASSERT_EQ(server->arsruleinfolist_get(&id, &rules), S_OK);
    bool found = false;
    for (u_int i = 0; i < rules->vs_arsruleinfolist_t_len; ++i) {
      const vs_arsruleinfo_t& r = rules->vs_arsruleinfolist_t_val[i];
      if (r.ruleprio != 1) continue;
      found = true;
      EXPECT_EQ(r.rulemodiart, VS_ARSRULEMODIART_AUSTAUSCH);
      EXPECT_EQ(text(r.rulebelkz.tlnrnr, 4), "0");
    }
    EXPECT_TRUE(found);
    zlt::testing::free_list_answer(rules);
  });
  const int row = row_named(*browser, "Mobile");
  ASSERT_GE(row, 0) << ::testing::PrintToString(rows(*browser));
  EXPECT_EQ(list_of(*browser).item_text(row, 1), "0");

  choose(*browser, row, kDelete, [&] { host.expect_message("'Mobile'", ui::IDYES); });
  EXPECT_EQ(areas().size(), before);
  EXPECT_EQ(row_named(*browser, "Mobile"), -1);
}

}  // namespace
