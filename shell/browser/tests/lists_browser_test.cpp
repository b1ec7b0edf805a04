// The test catalogue's "Test lists" in a browser window: below each system one folder per
// registered list key, each listing the classes its rule admits for that system; the DHCP-lease
// folder is reached through the online system's "Network" root and lists the 45 leases its
// server hands out in batches, and it is listed for no offline system.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frvjournal/frvjournal.h"
#include "platform/com/runtime.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/desktop.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"
#include "browser_test_support.h"
#include "offline_session.h"

namespace {

namespace reg = platform::registry;
namespace evl = platform::eventlog;
namespace shell = platform::shell;
using platform::com::HRESULT;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::TreeNode;
using zlt::testing::names;
using zlt::testing::rows;

constexpr platform::com::CLSID kRoot = platform::com::make_guid("A307142C-06BD-11D3-AD86-00E02935D8C8");

const std::vector<std::string> kListKeys = {"NetFolders",   "ExternFolders", "GrpFolders",      "AdtFolders",
                                            "FirmaFolders", "TeamFolders",   "SipInternFolders"};

class ListsBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(CATALOGUE_PATH); }
  void SetUp() override {
    start("zlt-lists");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, LEASES_PATH,
                      WEBLINKS_PATH, GROUPS_PATH, TENANTS_PATH, FEATURES_PATH, TEAMS_PATH, NETWORK_PATH,
                      ACCESSCODES_PATH, MUTUALBAR_PATH});
    evl::testing::use_memory_log();
  }
  void TearDown() override {
    evl::testing::reset_eventlog_state();
    ModuleTest::TearDown();
  }

  static size_t online_calls(const char* name) {
    void* module = ::dlopen(CATALOGUE_PATH, RTLD_NOW);
    auto count = reinterpret_cast<size_t (*)(const char*)>(::dlsym(module, "ZltTestOnlineCalls"));
    return count ? count(name) : 0;
  }

  // Steps from the shown folder into its sub-folder `name`, as a user does in the tree.
  static TreeNode* step(Browser& browser, const std::string& name) {
    TreeNode* node = browser.tree().find(browser.current());
    if (!node || browser.tree().expand(*node) != S_OK) return nullptr;
    for (auto& c : node->children)
      if (c->name == name) return browser.select(*c) == S_OK ? c.get() : nullptr;
    ADD_FAILURE() << name << " not among " << ::testing::PrintToString(names(*node));
    return nullptr;
  }
};

TEST_F(ListsBrowserTest, TheOnlineSystemListsItsLeasesThroughTheNetworkRoot) {
  BrowserApp app;
  Browser* browser = open_root(app);
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(step(*browser, "Branch offices"), nullptr);
  ASSERT_NE(step(*browser, "Branch (online)"), nullptr);
  ASSERT_NE(step(*browser, "Network"), nullptr);
  // the view sorts by name
  EXPECT_EQ(rows(*browser), (std::vector<std::string>{"Connections", "DHCP Leases", "IP hardware"}));

  const size_t before = online_calls("dhcpleasesearch_next");
  ASSERT_NE(step(*browser, "DHCP Leases"), nullptr);
  const auto leases = rows(*browser);
  ASSERT_EQ(leases.size(), 45u);
  EXPECT_EQ(leases.front(), "10.0.1.1");
  EXPECT_EQ(leases[9], "10.0.1.10");  // by address value, not by text
  EXPECT_EQ(leases.back(), "10.0.1.45");
  // 20 + 20 + 5 leases, and the empty batch that ends the search.
  EXPECT_EQ(online_calls("dhcpleasesearch_next") - before, 4u);
  EXPECT_EQ(online_calls("dhcpleasesearch_end"), 1u);
}

TEST_F(ListsBrowserTest, NoOfflineSystemListsTheLeaseFolder) {
  for (const std::vector<std::string>& path : {std::vector<std::string>{"Head office (offline)"},
                                               std::vector<std::string>{"Branch offices", "Head office 6.2 (offline)"}}) {
    SCOPED_TRACE(path.back());
    BrowserApp app;
    Browser* browser = open_root(app);
    ASSERT_NE(browser, nullptr);
    for (const auto& name : path) ASSERT_NE(step(*browser, name), nullptr);
    ASSERT_NE(step(*browser, "Network"), nullptr);
    EXPECT_EQ(rows(*browser), (std::vector<std::string>{"Connections", "IP hardware"}));
    browser->command(zlt::kCmdUp);
    ASSERT_NE(step(*browser, "Test lists"), nullptr);
    EXPECT_EQ(rows(*browser), kListKeys);
    ASSERT_NE(step(*browser, "NetFolders"), nullptr);
    EXPECT_EQ(rows(*browser), std::vector<std::string>{});
  }
}

// The network root and the test catalogue's list of NetFolders list the same registered
// classes (after the root's own two children) on every system.
TEST_F(ListsBrowserTest, TheNetworkRootAndTheTestListOfNetFoldersAgree) {
  for (const std::vector<std::string>& path :
       {std::vector<std::string>{"Head office (offline)"}, std::vector<std::string>{"Branch offices", "Branch (online)"}}) {
    SCOPED_TRACE(path.back());
    BrowserApp app;
    Browser* browser = open_root(app);
    ASSERT_NE(browser, nullptr);
    for (const auto& name : path) ASSERT_NE(step(*browser, name), nullptr);
    ASSERT_NE(step(*browser, "Network"), nullptr);
    std::vector<std::string> network;
    for (const std::string& row : rows(*browser))
      if (row != "Connections" && row != "IP hardware") network.push_back(row);
    browser->command(zlt::kCmdUp);
    ASSERT_NE(step(*browser, "Test lists"), nullptr);
    ASSERT_NE(step(*browser, "NetFolders"), nullptr);
    EXPECT_EQ(rows(*browser), network);
  }
}

// The web-link folder stands at the top level of every system: on the offline system the local
// web configurator's applications, on the online one the portal's applications and its mobility
// manager.
TEST_F(ListsBrowserTest, EverySystemShowsItsWebPages) {
  {
    BrowserApp app;
    Browser* browser = open_root(app);
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(step(*browser, "Head office (offline)"), nullptr);
    ASSERT_NE(step(*browser, "Web pages"), nullptr);
    EXPECT_EQ(rows(*browser), (std::vector<std::string>{"Murrelin", "RSA", "Trabbisk", "User management"}));
  }
  BrowserApp app;
  Browser* browser = open_root(app);
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(step(*browser, "Branch offices"), nullptr);
  ASSERT_NE(step(*browser, "Branch (online)"), nullptr);
  ASSERT_NE(step(*browser, "Web pages"), nullptr);
  EXPECT_EQ(rows(*browser),
            (std::vector<std::string>{"E-mail", "Hall 2", "IP routing", "Message Dialer", "Murrelin", "Parvelle",
                                      "Phonebook", "Quality of Service", "RSA", "Trabbisk", "User management",
                                      "WML service"}));
}

// Lists a class under a list key of RootFolders ("" for RootFolders itself).
void list_under(const std::string& key, const std::string& value) {
  reg::store().set_value(reg::Hive::LocalMachine, std::string(reg::kRoot) + "\\RootFolders" + (key.empty() ? "" : "\\" + key),
                         value, reg::Value::string(""));
}

size_t events(uint32_t id) {
  std::vector<evl::Event> all;
  EXPECT_TRUE(evl::log().read_all(&all));
  size_t n = 0;
  for (const auto& e : all) n += e.id == id;
  return n;
}

// "Groups" lists the folders registered under GrpFolders: group barring, the teams and the tenant
// separation; a value that names no class is passed over with one event, and the rest is still
// listed.
TEST_F(ListsBrowserTest, GroupsListTheTeamsAndTheTenantSeparation) {
  list_under("GrpFolders", "{not-a-guid}");
  BrowserApp app;
  Browser* browser = open_root(app);
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(step(*browser, "Head office (offline)"), nullptr);
  ASSERT_NE(step(*browser, "Groups"), nullptr);
  const std::vector<std::string> groups = {"Group barring", "Teams", "Tenant/division separation"};
  EXPECT_EQ(rows(*browser), groups);
  EXPECT_EQ(events(frvjournal::EVTID_REG_READ_ERROR), 1u);
  // The children open in turn (no team kind or tenant folder is registered yet).
  ASSERT_NE(step(*browser, "Teams"), nullptr);
  EXPECT_EQ(rows(*browser), std::vector<std::string>{});
  browser->command(zlt::kCmdUp);
  ASSERT_NE(step(*browser, "Tenant/division separation"), nullptr);
  EXPECT_EQ(rows(*browser), std::vector<std::string>{});
}

// "System features" lists the AdtFolders classes that fit the system's version.
TEST_F(ListsBrowserTest, SystemFeaturesListTheClassesThatFitTheVersion) {
  const std::string shown = "{5A1D0046-7E57-4D00-8A00-0000000000F1}";  // the catalogue's "Test features"
  const std::string old = "{5A1D0046-7E57-4D00-8A00-0000000000E1}";
  reg::store().set_value(reg::Hive::ClassesRoot, "CLSID\\" + old, "", reg::Value::string("Old feature"));
  reg::store().set_value(reg::Hive::ClassesRoot, "CLSID\\" + old, "Description", reg::Value::string("Up to 1"));
  reg::store().set_value(reg::Hive::ClassesRoot, "CLSID\\" + old, "LastRequiredTelvoVersion", reg::Value::dword(1));
  list_under("AdtFolders", shown);
  list_under("AdtFolders", old);
  BrowserApp app;
  Browser* browser = open_root(app);
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(step(*browser, "Head office (offline)"), nullptr);
  ASSERT_NE(step(*browser, "System features"), nullptr);
  EXPECT_EQ(rows(*browser), (std::vector<std::string>{"PIN code", "Test features"}));
  const auto features = rows(*browser);
  // The child is made in process on the folder's system (it opens a session there).
  EXPECT_NE(step(*browser, "Test features"), nullptr);
  // The test catalogue's list of the same key lists the same classes.
  browser->command(zlt::kCmdUp);
  browser->command(zlt::kCmdUp);
  ASSERT_NE(step(*browser, "Test lists"), nullptr);
  ASSERT_NE(step(*browser, "AdtFolders"), nullptr);
  EXPECT_EQ(rows(*browser), features);
  // The PIN-code folder opens below "System features" with its three sub-folders.
  browser->command(zlt::kCmdUp);
  browser->command(zlt::kCmdUp);
  ASSERT_NE(step(*browser, "System features"), nullptr);
  ASSERT_NE(step(*browser, "PIN code"), nullptr);
  TreeNode* pins = browser->tree().find(browser->current());
  ASSERT_NE(pins, nullptr);
  ASSERT_EQ(browser->tree().expand(*pins), S_OK);
  EXPECT_EQ(names(*pins), (std::vector<std::string>{"PIN-code parameter", "Standard accounts", "Individual PIN code"}));
}

// The real parent and the test catalogue's list of the same key list the same classes.
TEST_F(ListsBrowserTest, GroupsAndTheTestListOfGrpFoldersAgree) {
  for (const char* system : {"Head office (offline)", "Branch offices"}) {
    SCOPED_TRACE(system);
    BrowserApp app;
    Browser* browser = open_root(app);
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(step(*browser, system), nullptr);
    if (std::string(system) == "Branch offices") {
      ASSERT_NE(step(*browser, "Branch (online)"), nullptr);
    }
    ASSERT_NE(step(*browser, "Groups"), nullptr);
    const auto groups = rows(*browser);
    browser->command(zlt::kCmdUp);
    ASSERT_NE(step(*browser, "Test lists"), nullptr);
    ASSERT_NE(step(*browser, "GrpFolders"), nullptr);
    EXPECT_EQ(rows(*browser), groups);
    EXPECT_EQ(groups.size(), 3u);
  }
}

// The release-6.2 offline system is served by the real offline class: its first session makes
// and seeds the system's database.
TEST_F(ListsBrowserTest, TheRelease62OfflineSystemOpensSessionsOnTheOfflineClass) {
  BrowserApp app;
  Browser* browser = open_root(app);
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(step(*browser, "Branch offices"), nullptr);
  ASSERT_NE(step(*browser, "Head office 6.2 (offline)"), nullptr);
  const std::string database = zlt::testing::head_office_62_database(data_);
  EXPECT_FALSE(std::filesystem::exists(database));
  ASSERT_NE(step(*browser, "Test features"), nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(database));
  EXPECT_FALSE(std::filesystem::is_empty(database));
  // a second program reads the seeded database through the later interfaces
  zlt::testing::in_release62_session(database, [](telvo::ITelvo15* server) {
    vs_appmakro3list_t* macros = nullptr;
    ASSERT_EQ(server->appmakro3list_get(&macros), S_OK);
    zlt::testing::free_list_answer(macros);
  });
}

}  // namespace
