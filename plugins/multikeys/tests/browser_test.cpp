// The multiple-line-key folder in a browser window on the test catalogue's offline system (its
// real offline database): below "Groups" it lists its rows as a report, one row at a time.
#include <gtest/gtest.h>

#include "browser_test_support.h"
#include "ui/list_control.h"
#include "zltbrowser/browser.h"

namespace {

class MultikeysBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(MULTIKEYS_PATH); }
  void SetUp() override {
    start("multikeys-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, GROUPS_PATH, MULTIKEYS_PATH});
  }
};

TEST_F(MultikeysBrowserTest, TheFolderListsAReportOfOneRowAtATime) {
  zlt::BrowserApp app;
  zlt::Browser* keys = zlt::testing::open_path(app, {"Head office (offline)", "Groups", "Multiple"});
  ASSERT_NE(keys, nullptr);
  const platform::ui::ListStyle& style = zlt::testing::list_of(*keys).style;
  EXPECT_EQ(style.view, platform::ui::ListViewType::Report);
  EXPECT_TRUE(style.single_sel);
}

}  // namespace
