// The root folder of systems in a browser window, with the root and list-view modules and a test
// catalogue module loaded from the module directory as the program loads them: the root lists
// its group and its offline system, and browsing into the system shows its feature folder, which
// opens a service session on the system's database through the real offline class.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/desktop.h"
#include "ui/list_control.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"
#include "browser_test_support.h"

namespace {

namespace reg = platform::registry;
namespace shell = platform::shell;
using platform::com::HRESULT;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::TreeNode;
using zlt::testing::child_named;
using zlt::testing::names;
using zlt::testing::rows;

constexpr platform::com::CLSID kRoot = platform::com::make_guid("A307142C-06BD-11D3-AD86-00E02935D8C8");
constexpr platform::com::CLSID kCatalogue = platform::com::make_guid("A3071431-06BD-11D3-AD86-00E02935D8C8");

// The catalogue lists groups before systems (the tree keeps that order); the list sorts by the
// folder's comparison, which puts a group after the systems.
const std::vector<std::string> kRootItems = {"Branch offices", "Head office (offline)"};
const std::vector<std::string> kRootRows = {"Head office (offline)", "Branch offices"};

class RootBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(CATALOGUE_PATH); }
  void SetUp() override {
    start("zlt-root");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH});
  }
  static std::vector<uint8_t> root_junction() { return zlt::testing::junction(kRoot); }
};

TEST_F(RootBrowserTest, RootListsTheGroupAndTheOfflineSystemWhichOpensOnItsFeatureFolder) {
  BrowserApp app;
  auto root = root_junction();
  HRESULT hr = S_OK;
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(root.data()), &hr);
  ASSERT_NE(browser, nullptr) << std::hex << hr;
  ASSERT_NE(browser->view(), nullptr);
  EXPECT_EQ(browser->title(), "My PABX systems");
  EXPECT_EQ(rows(*browser), kRootRows);

  // The tree holds the same folders below the root's node, the group first.
  TreeNode* root_node = browser->tree().find(browser->current());
  ASSERT_NE(root_node, nullptr);
  ASSERT_EQ(browser->tree().expand(*root_node), S_OK);
  EXPECT_EQ(names(*root_node), kRootItems);

  // Into the offline system: its view lists the feature folders, and so does its tree node.
  TreeNode* system = child_named(*root_node, kRootItems[1]);
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(browser->select(*system), S_OK);
  EXPECT_EQ(browser->title(), "My PABX systems - " + kRootItems[1]);
  const std::vector<std::string> features = {"Test features", "Test lists"};
  EXPECT_EQ(rows(*browser), features);
  ASSERT_EQ(browser->tree().expand(*system), S_OK);
  EXPECT_EQ(names(*system), features);

  // The feature folder is made on the system: its session made the system's database.
  const std::string database = data_ + "/Halbrick/Tessavo/{5A1D0046-7E57-4D00-8A00-000000000002}";
  EXPECT_FALSE(std::filesystem::exists(database));
  ASSERT_EQ(browser->tree().expand(*system->children[0]), S_OK);
  EXPECT_TRUE(std::filesystem::is_directory(database));
  EXPECT_FALSE(std::filesystem::is_empty(database));

  // Back up to the root, which still lists both.
  browser->command(zlt::kCmdUp);
  EXPECT_EQ(browser->title(), "My PABX systems");
  EXPECT_EQ(rows(*browser), kRootRows);
}

TEST_F(RootBrowserTest, WithoutACatalogueTheRootSaysSoAndShowsAnEmptyList) {
  // The catalogue's class is not registered; the connection manager still is.
  ASSERT_EQ(reg::store().delete_tree(reg::Hive::ClassesRoot, "CLSID\\" + platform::com::guid_to_string(kCatalogue)),
            reg::Status::Ok);
  BrowserApp app;
  auto root = root_junction();
  host.expect_message("Class not registered", platform::ui::IDOK);
  HRESULT hr = S_OK;
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(root.data()), &hr);
  ASSERT_NE(browser, nullptr) << std::hex << hr;
  EXPECT_EQ(rows(*browser), std::vector<std::string>{});
  // Closing the last view finds no catalogue installed, so there is nothing to close and
  // nothing more is said (the scripted host fails on any further message).
}

}  // namespace
