// The backup folder in a browser window on the test catalogue's online system (FakeTelvo with its
// file system behind the connection manager), with the root, list-view, service, catalogue and
// backup modules loaded from the module directory as the program loads them: the user opens
// "Branch (online)", then "Backup", saves a new data version with the folder's wizard, sees it
// listed, copies it into a folder of the PC and deletes it again; after each step the folder is
// read again from the server (F5), as another window would. On "Head office (offline)" the
// system's "Export..." writes a backup file through the offline database server, which the
// system folder opens again as a system of its own holding the same data.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <set>

#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "frvtools/description_files.h"
#include "frvtools/zip.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/shell/desktop.h"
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
  // The database folders of the offline systems below the application data.
  std::set<std::string> databases() const {
    std::set<std::string> out;
    const std::string root = data_ + "/Halbrick/Tessavo";
    if (DIR* d = ::opendir(root.c_str())) {
      while (const dirent* e = ::readdir(d))
        if (e->d_name[0] == '{') out.insert(root + "/" + e->d_name);
      ::closedir(d);
    }
    return out;
  }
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

// The offline system's "Export..." writes a backup file of its database; opened again, the file
// becomes a system of its own whose call-charge settings are the source's.
TEST_F(BackupBrowserTest, ExportedBackupOpensAsTheSameSystem) {
  // Charges to terminals with settings of this system alone, as read back from its database.
  vs_geballg2_t source{};
  zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* s) {
    vs_geballg2_t charges{};
    charges.gebtyp = VS_GEB_EG;
    charges.kommastellen = 2;
    charges.steigung = 12;
    charges.sockelbetrag = 4711;
    charges.gebrueckrufab = 500;
    std::memcpy(charges.waehrung1, "EUR", 3);
    charges.egwaehrung = static_cast<vs_eg_waehrung_t>(3);
    charges.genauigkeit = static_cast<vs_geb_genauigkeit_t>(3);
    vs_bool_t* done = nullptr;
    ASSERT_EQ(s->geballg2_set(&charges, &done), S_OK);
    platform::com::CoTaskMemFree(done);
    vs_geballg2_t* now = nullptr;
    ASSERT_EQ(s->geballg2_get(&now), S_OK);
    source = *now;
    platform::com::CoTaskMemFree(now);
  });
  ASSERT_EQ(source.sockelbetrag, 4711u);

  const std::string file = data_ + "/head office.qyb";
  {
    BrowserApp app;
    Browser* browser = zlt::testing::open_root(app);
    ASSERT_NE(browser, nullptr);
    list_of(*browser).user_select(row_named(*browser, "Head office (offline)"));
    host.expect_popup(kFolderFirst + 7);  // "Export..."
    host.expect_sheet("Export Wizard", [&](ui::PropertySheet& w) {
      EXPECT_EQ(w.page(0).text(107), "Welcome to the Export Wizard");
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      ASSERT_EQ(w.active_page()->template_id(), 215);
      host.expect_file_dialog(file);
      w.active_page()->click(207);
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      w.active_page()->type(212, "Head office export");
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      host.advance(100);
      host.advance(100);
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      EXPECT_EQ(w.active_page()->text(204), "The data version has been exported successfully.");
      EXPECT_TRUE(w.press(ui::SheetButton::Finish));
    });
    menu(*browser);
    EXPECT_EQ(host.pending(), 0u);
  }
  vs_backupinfo_t info{};
  ASSERT_EQ(FrvParseBackupIni(file.c_str(), &info), S_OK);
  EXPECT_EQ(std::string(info.backuplabel.backuplabel, strnlen(info.backuplabel.backuplabel, 60)), "Head office export");

  // The file opened in a window: the system folder makes a temporary system of it.
  const auto before = databases();
  {
    BrowserApp app;
    platform::shell::LPITEMIDLIST item = nullptr;
    ASSERT_EQ(platform::shell::make_file_item(file, &item), S_OK);
    host.expect_sheet("Open", [](ui::PropertySheet& w) { EXPECT_TRUE(w.press(ui::SheetButton::Finish)); });
    app.open_window(item);
    platform::com::CoTaskMemFree(item);
    EXPECT_EQ(host.pending(), 0u);
    // Closing the window logs off the new system, which asks whether to keep its data.
    host.expect_message("save the altered system data", ui::IDYES);
  }
  EXPECT_EQ(host.pending(), 0u);
  std::vector<std::string> made;
  for (const std::string& d : databases())
    if (!before.count(d)) made.push_back(d);
  ASSERT_EQ(made.size(), 1u);
  zlt::testing::in_offline_session<telvo::ITelvo10>(made.front(), [&](telvo::ITelvo10* s) {
    vs_geballg2_t* opened = nullptr;
    ASSERT_EQ(s->geballg2_get(&opened), S_OK);
    EXPECT_EQ(std::memcmp(opened, &source, sizeof source), 0);
    EXPECT_EQ(opened->sockelbetrag, 4711u);
    platform::com::CoTaskMemFree(opened);
  });
}

}  // namespace
