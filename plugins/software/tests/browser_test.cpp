// The software folder in a browser window on the test catalogue's online system, with the root,
// list-view, service, catalogue and software modules loaded from the module directory as the
// program loads them: the user opens "Branch (online)", then "Software", installs a package
// through the folder's "Installation Wizard..." (making room by removing the spare release on the
// tidy-up page), sees the new release listed, and deletes it again. After each step the folder
// is read again from the server (F5), as another window would.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "browser_test_support.h"
#include "frvtools/zip.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace ui = platform::ui;
namespace reg = platform::registry;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kVkF5 = 0x74;

class SoftwareBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(SOFTWARE_PATH); }
  void SetUp() override {
    start("frvsoftware-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, SOFTWARE_PATH});
    // Files go over the service interface's own file calls, as the user chose in the options.
    const std::string key = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
    reg::store().create_key(reg::Hive::CurrentUser, key);
    reg::store().set_value(reg::Hive::CurrentUser, key, "Method", reg::Value::string("telvo"));
  }

  // A package of the release "R6.2.4400" with one file.
  std::string package() {
    const std::string root = data_ + "/package";
    ::mkdir(root.c_str(), 0700);
    std::ofstream(root + "/release.ini") << "[neutral]\ndate=1766000000\ntype=0\n[de]\nlabel=R6.2.4400\ncomment=Installed here\n";
    std::ofstream(root + "/system.bin") << std::string(5000, 's');
    const char* names[] = {"release.ini", "system.bin"};
    const std::string file = data_ + "/R6.2.4400.qys";
    EXPECT_EQ(FrvZip(file.c_str(), root.c_str(), 2, names), S_OK);
    return file;
  }

  std::vector<std::string> refreshed(Browser& browser) {
    EXPECT_TRUE(browser.key(kVkF5, 0));
    return rows(browser);
  }
};

TEST_F(SoftwareBrowserTest, InstallListsTheNewReleaseAndDeleteTakesItAway) {
  const std::string file = package();
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Branch offices", "Branch (online)", "Software"});
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(rows(*browser), (std::vector<std::string>{"R6.1.4100", "R6.2.4210", "R6.2.4300"}));

  host.expect_popup(kFolderFirst + 2);  // "Installation Wizard..."
  host.expect_sheet("Installation Wizard", [&](ui::PropertySheet& w) {
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    w.page(1).type(212, file);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(2).text(208), "R6.2.4400");
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_EQ(w.active_index(), 3) << "three releases: the tidy-up page";
    ui::ListControl& list = *w.page(3).ctl(209).list;
    ASSERT_EQ(list.count(), 2) << "the spare and the running release (another one is designated)";
    EXPECT_EQ(w.wizard_buttons(), ui::PSWIZB_BACK);
    list.user_select(0);
    EXPECT_EQ(list.item_text(0, 0), "R6.1.4100");
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_EQ(w.active_index(), 5);
    host.advance(100);
    host.advance(100);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(rows(*browser), (std::vector<std::string>{"R6.2.4210", "R6.2.4300", "R6.2.4400"}));
  EXPECT_EQ(refreshed(*browser), (std::vector<std::string>{"R6.2.4210", "R6.2.4300", "R6.2.4400"}));

  list_of(*browser).user_select(row_named(*browser, "R6.2.4400"));
  host.expect_popup(kFolderFirst + 9);  // "Delete"
  host.expect_message("delete the software issue \"R6.2.4400\"", ui::IDYES);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(rows(*browser), (std::vector<std::string>{"R6.2.4210", "R6.2.4300"}));
  EXPECT_EQ(refreshed(*browser), (std::vector<std::string>{"R6.2.4210", "R6.2.4300"}));
}

}  // namespace
