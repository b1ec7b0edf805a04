// The file-system folder in the browser as the user meets it on the test catalogue's online
// system: a volume's files and folders under "File system"; a new folder made from the
// background menu, renamed on its property page, a local file dropped on the view, and the
// new items deleted with a file from the item menu, each read back from the system's listing. The offline system shows no file-system folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "browser_test_support.h"
#include "frvtools/testing/file_list_data.h"
#include "platform/shell/drag_drop.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace ui = platform::ui;
namespace reg = platform::registry;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kVkF5 = 0x74;

class CardfilesBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(CARDFILES_PATH); }
  void SetUp() override {
    start("frvcardfiles-browser");
    // Changes allowed, as the user set it on the file-system page.
    const std::string key = std::string(reg::kRoot) + "\\Embedded File System";
    reg::store().create_key(reg::Hive::CurrentUser, key);
    reg::store().set_value(reg::Hive::CurrentUser, key, "ReadOnly", reg::Value::dword(0));
    // Files go over the service interface (the online test system serves no FTP).
    const std::string transfer = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
    reg::store().create_key(reg::Hive::CurrentUser, transfer);
    reg::store().set_value(reg::Hive::CurrentUser, transfer, "Method", reg::Value::string("telvo"));
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, CARDFILES_PATH});
  }
  void TearDown() override {
    ModuleTest::TearDown();
    // The module writes the change switch back when it unloads, at the process's end: into a
    // store of the test's own, not the user's hive.
    reg::testing::use_memory_store();
  }
  std::vector<std::string> refreshed(Browser& browser) {
    EXPECT_TRUE(browser.key(kVkF5, 0));
    return rows(browser);
  }
};

TEST_F(CardfilesBrowserTest, OnlineVolumeListedChangedAndReadBack) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Branch offices", "Branch (online)", "File system", "data"});
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(rows(*browser), (std::vector<std::string>{"etc", "var", "readme.txt"}));

  auto menu = [&] {
    ui::Window* view = ui::Window::from_handle(browser->view_window());
    int list = 1;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list = id;
    view->context_menu(list, ui::Point{10, 10});
  };

  host.expect_popup(kFolderFirst + 2);  // New, Folder (nothing selected: the background menu)
  menu();
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(refreshed(*browser), (std::vector<std::string>{"New folder", "etc", "var", "readme.txt"}));

  list_of(*browser).user_select(row_named(*browser, "New folder"));
  host.expect_popup(kFolderFirst + 10);  // Properties
  host.expect_sheet("Properties of New folder", [](ui::PropertySheet& sheet) {
    sheet.page(0).type(209, "logs");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  menu();
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(refreshed(*browser), (std::vector<std::string>{"etc", "logs", "var", "readme.txt"}));

  // A local file dragged onto the folder's window reaches the drop target the view registered.
  const std::string local = data_ + "/notes.txt";
  std::ofstream(local) << "dropped";
  platform::com::ComPtr<platform::shell::IDataObject> files;
  frvtools::testing::FileListData::create_instance(nullptr, platform::shell::IDataObject::iid, files.put_void(),
                                                   std::vector<std::string>{local});
  auto target = platform::shell::drop_target_of(browser->view_window());
  ASSERT_TRUE(target);
  platform::com::DWORD effect = platform::shell::DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(files.get(), 0, {}, &effect), platform::com::S_OK);
  EXPECT_EQ(effect, platform::shell::DROPEFFECT_COPY);
  host.expect_progress("Copy...");
  EXPECT_EQ(target->Drop(files.get(), 0, {}, &effect), platform::com::S_OK);
  EXPECT_EQ(refreshed(*browser), (std::vector<std::string>{"etc", "logs", "var", "notes.txt", "readme.txt"}));

  for (const char* name : {"readme.txt", "logs", "notes.txt"}) {
    list_of(*browser).user_select(row_named(*browser, name));
    host.expect_popup(kFolderFirst + 9);  // Delete
    host.expect_message(std::string("delete ") + (name[0] == 'l' ? "the folder " : "") + "\"" + name + "\"", ui::IDYES);
    menu();
    EXPECT_EQ(host.pending(), 0u);
  }
  EXPECT_EQ(refreshed(*browser), (std::vector<std::string>{"etc", "var"}));
}

// The system folder's Properties of "File system" show the plug-in's page beside "General"; the
// change switch set there refuses a delete in the folder at once.
TEST_F(CardfilesBrowserTest, SystemFolderPropertiesSetTheChangeSwitch) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Branch offices", "Branch (online)"});
  ASSERT_NE(browser, nullptr);
  const int row = row_named(*browser, "File system");
  ASSERT_GE(row, 0);
  list_of(*browser).user_select(row);
  host.expect_popup(kFolderFirst + (32783 - 0x8000));  // "Properties" of a feature folder
  host.expect_sheet("File system", [](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);
    ASSERT_TRUE(sheet.select_page(1));
    EXPECT_EQ(sheet.page(1).template_id(), 206);
    EXPECT_EQ(sheet.page(1).check_state(218), 0);
    sheet.page(1).click(218);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);

  browser = zlt::testing::open_path(app, {"Branch offices", "Branch (online)", "File system", "data"});
  ASSERT_NE(browser, nullptr);
  const std::vector<std::string> before = rows(*browser);
  list_of(*browser).user_select(row_named(*browser, "var"));
  host.expect_popup(kFolderFirst + 9);  // Delete, greyed: chosen all the same, it does nothing
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(refreshed(*browser), before);
}

TEST_F(CardfilesBrowserTest, OfflineSystemHasNoFileSystemFolder) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)"});
  ASSERT_NE(browser, nullptr);
  zlt::TreeNode* node = browser->tree().find(browser->current());
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(browser->tree().expand(*node), platform::com::S_OK);
  const std::vector<std::string> children = zlt::testing::names(*node);
  EXPECT_FALSE(children.empty());
  EXPECT_EQ(std::count(children.begin(), children.end(), "File system"), 0);
}

}  // namespace
