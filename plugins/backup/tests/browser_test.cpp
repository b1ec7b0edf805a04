// The backup folder in a browser window on the test catalogue's online system (FakeTelvo with its
// file system behind the connection manager), with the root, list-view, service, catalogue and
// backup modules loaded from the module directory as the program loads them: the user opens
// "Branch (online)", then "Backup", saves a new data version with the folder's wizard, sees it
// listed, copies it into a folder of the PC and deletes it again; after each step the folder is
// read again from the server (F5), as another window would. On "Head office (offline)" the
// system's "Export..." writes a backup file through the offline database server, which the
// system folder opens again as a system of its own holding the same data.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "frvtools/description_files.h"
#include "frvtools/zip.h"
#include "offline_session.h"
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

class BackupBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(BACKUP_PATH); }
  void SetUp() override {
    start("frvbackup-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, BACKUP_PATH});
    // Files go over the service interface's own file calls, as the user chose in the options.
    const std::string key = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
    reg::store().create_key(reg::Hive::CurrentUser, key);
    reg::store().set_value(reg::Hive::CurrentUser, key, "Method", reg::Value::string("telvo"));
  }
  std::vector<std::string> refreshed(Browser& browser) {
    EXPECT_TRUE(browser.key(kVkF5, 0));
    return rows(browser);
  }
  void menu(Browser& browser) { ui::Window::from_handle(browser.view_window())->context_menu(1, ui::Point{10, 10}); }
};

TEST_F(BackupBrowserTest, SaveListDownloadAndDeleteADataVersion) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Branch offices", "Branch (online)", "Backup"});
  ASSERT_NE(browser, nullptr);
  // Sorted by label: the data versions first, then the separators before the modules.
  const std::vector<std::string> seeded = {"Before update", "Monday", "", "", "Voice box", "AATT 1-3"};
  EXPECT_EQ(rows(*browser), seeded);

  host.expect_popup(kFolderFirst + 3);  // "Save data version..."
  host.expect_sheet("Backup Wizard", [&](ui::PropertySheet& w) {
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_TRUE(w.page(1).is_enabled(202));  // call charge data beside the system data
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    w.page(2).type(212, "Friday");
    w.page(2).type(213, "Before the holidays");
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.advance(100);
    host.advance(100);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  menu(*browser);
  EXPECT_EQ(host.pending(), 0u);
  std::vector<std::string> with_friday = {"Before update", "Friday", "Monday", "", "", "Voice box", "AATT 1-3"};
  EXPECT_EQ(rows(*browser), with_friday);
  EXPECT_EQ(refreshed(*browser), with_friday);

  const std::string target = data_ + "/copies";
  ::mkdir(target.c_str(), 0700);
  list_of(*browser).user_select(row_named(*browser, "Monday"));
  host.expect_popup(kFolderFirst + 1);  // "Copy to folder..."
  host.expect_folder(target);
  host.expect_progress("Copying to folder");
  menu(*browser);
  EXPECT_EQ(host.pending(), 0u);
  char unpacked[260] = {};
  ASSERT_EQ(FrvUnzip((target + "/Monday.qyb").c_str(), unpacked), S_OK);
  struct stat st {};
  EXPECT_EQ(::stat((std::string(unpacked) + "/dbm.d01").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 3000);
  FrvRemoveDirectory(unpacked);

  list_of(*browser).user_select(row_named(*browser, "Friday"));
  host.expect_popup(kFolderFirst + 4);  // "Delete"
  host.expect_message("Should the dat version \"Friday\" be deleted", ui::IDYES);
  menu(*browser);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(rows(*browser), seeded);
  EXPECT_EQ(refreshed(*browser), seeded);
}

}  // namespace
