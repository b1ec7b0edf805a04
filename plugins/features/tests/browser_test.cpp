// The system features in a browser window on the test catalogue's offline system (its real
// offline database), with the modules loaded from the module directory as the program loads
// them: the user opens "System features" twice (the overview, then the feature folder), switches
// a feature on in the feature dialog and off again; the database is read back through the
// service API in a session of its own.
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

namespace ui = platform::ui;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kProperties = 14;       // 32782 - 0x8000
constexpr int IDC_FEATURE_LIST = 320;

class FeaturesBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(ALM_PATH); }
  void SetUp() override {
    start("frvfeatures-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH, ALM_PATH,
                      DIALOG_PATH});
  }

  // The enabled flag of feature `lm` in the database (-1: not there).
  int enabled_in_database(vs_lm_t lm) {
    int out = -1;
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* server) {
      vs_lminfolist_t* list = nullptr;
      ASSERT_EQ(server->lminfolist_get(&list), S_OK);
      for (u_int i = 0; i < list->vs_lminfolist_t_len; ++i)
        if (list->vs_lminfolist_t_val[i].lm == lm) out = list->vs_lminfolist_t_val[i].enabled == vs_bool_true;
      zlt::testing::free_list_answer(list);
    });
    return out;
  }

  template <class Then>
  void menu_command(Browser& browser, unsigned offset, Then&& then) {
    host.expect_popup(kFolderFirst + offset);
    then();
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    int list = 0;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list = id;
    view->context_menu(list, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

TEST_F(FeaturesBrowserTest, AFeatureIsSwitchedOnInTheDialogAndOffAgain) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "System features", "System features"});
  ASSERT_NE(browser, nullptr);
  const std::vector<std::string> shown = rows(*browser);
  ASSERT_GE(shown.size(), 2u);
  ASSERT_EQ(shown[0], " ") << ::testing::PrintToString(shown);
  ASSERT_NE(shown[1], " ") << "no important feature of the first group";
  const std::string number = shown[1];
  const std::string name = list_of(*browser).item_text(1, 1);
  vs_lm_t lm = VS_LM_NONE;
  int before = -1;
  auto toggle = [&] {
    list_of(*browser).user_select(1);
    menu_command(*browser, kProperties, [&] {
      host.expect_sheet("Properties of features", [&](ui::PropertySheet& sheet) {
        EXPECT_EQ(sheet.active_index(), 0);
        ui::ListControl& list = *sheet.page(0).ctl(IDC_FEATURE_LIST).list;
        int row = -1;
        for (int i = 0; i < list.count(); ++i)
          if (list.item_text(i, 0) == number) row = i;
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.item_text(row, 1), name);
        if (lm == VS_LM_NONE) {
          int32_t value = 0;
          std::memcpy(&value, list.row(row).data.data(), sizeof value);
          lm = static_cast<vs_lm_t>(value);
          before = enabled_in_database(lm);
        }
        list.click_check(row);
        ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
      });
    });
  };
  toggle();
  ASSERT_NE(before, -1);
  EXPECT_EQ(enabled_in_database(lm), 1 - before);
  toggle();
  EXPECT_EQ(enabled_in_database(lm), before);
}

}  // namespace
