// The central-number folder and its dialog in a browser window on the test catalogue's offline
// system (its real offline database), the modules loaded from the module directory as the program
// loads them: the user opens "System features" > "Central call numbers", gives the system a central
// number and an emergency number through the folder's Properties, sees them listed, and removes
// them again; after each step a session of its own reads what the system holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace ui = platform::ui;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kProperties = 14;       // the command's offset from 0x8000
constexpr int IDC_NUMBER_1 = 1001, IDC_NAME_1 = 1011;

class CentralNumbersBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(DIALOG_PATH); }
  void SetUp() override {
    start("frvcentralnums-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH,
                      CENTRAL_PATH, DIALOG_PATH});
  }
  // The first tenant's central numbers and the emergency numbers as the system holds them, each
  // "number=name".
  std::vector<std::string> held(vs_zrnrtyp_t typ) {
    std::vector<std::string> out;
    zlt::testing::in_offline_session<telvo::ITelvo10>(
        zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* server) {
          vs_faidlist_t* tenants = nullptr;
          ASSERT_EQ(server->faidlist_get(&tenants), S_OK);
          ASSERT_GT(tenants->vs_faidlist_t_len, 0u);
          vs_zrnrinfovec_get_arg_t arg{tenants->vs_faidlist_t_val[0], typ};
          zlt::testing::free_list_answer(tenants);
          vs_zrnrinfovec_t* v = nullptr;
          ASSERT_EQ(server->zrnrinfovec_get(&arg, &v), S_OK);
          for (const vs_zrnrinfo_t& e : v->info) {
            const char* n = reinterpret_cast<const char*>(e.rnr.tlnrnr);
            const char* name = reinterpret_cast<const char*>(e.name);
            if (*n) out.push_back(std::string(n, strnlen(n, 4)) + "=" + std::string(name, strnlen(name, 24)));
          }
          platform::com::CoTaskMemFree(v);
        });
    return out;
  }
  // The folder's own Properties (no row selected): the sheet, run by `script`.
  void properties(Browser& browser, ui::ScriptedHost::SheetScript script) {
    host.expect_popup(kFolderFirst + kProperties);
    host.expect_sheet("Central call numbers", std::move(script));
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    int list = 0;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list = id;
    view->context_menu(list, ui::Point{10, 200});
    EXPECT_EQ(host.pending(), 0u);
  }
};

TEST_F(CentralNumbersBrowserTest, NumbersGivenOnTheSheetAreHeldListedAndRemovedAgain) {
  ASSERT_TRUE(held(VS_ZRNRTYP_INTERN).empty());
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "System features", "Central call numbers"});
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(zlt::testing::rows(*browser).empty());
  properties(*browser, [](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);
    sheet.page(0).type(IDC_NUMBER_1, "777");
    sheet.page(0).type(IDC_NAME_1, "Reception");
    ASSERT_TRUE(sheet.select_page(1));
    sheet.page(1).type(IDC_NUMBER_1, "112");
    sheet.page(1).type(IDC_NAME_1, "Rescue");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(held(VS_ZRNRTYP_INTERN), (std::vector<std::string>{"777=Reception"}));
  EXPECT_EQ(held(VS_ZRNRTYP_NOTRNR), (std::vector<std::string>{"112=Rescue"}));
  auto& list = zlt::testing::list_of(*browser);
  ASSERT_EQ(zlt::testing::rows(*browser).size(), 2u);
  EXPECT_EQ(list.item_text(0, 1) + " " + list.item_text(0, 2), "777 Reception");
  EXPECT_EQ(list.item_text(1, 1) + " " + list.item_text(1, 2), "112 Rescue");

  // A second sheet shows what the system holds; emptied, the numbers go.
  properties(*browser, [](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).text(IDC_NUMBER_1), "777");
    EXPECT_EQ(sheet.page(0).text(IDC_NAME_1), "Reception");
    sheet.page(0).type(IDC_NUMBER_1, "");
    sheet.page(0).type(IDC_NAME_1, "");
    ASSERT_TRUE(sheet.select_page(1));
    sheet.page(1).type(IDC_NUMBER_1, "");
    sheet.page(1).type(IDC_NAME_1, "");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_TRUE(held(VS_ZRNRTYP_INTERN).empty());
  EXPECT_TRUE(held(VS_ZRNRTYP_NOTRNR).empty());
  EXPECT_TRUE(zlt::testing::rows(*browser).empty());
}

}  // namespace
