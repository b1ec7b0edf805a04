// The H.323 root in a browser window on the test catalogue's systems, with the root, list-view,
// offline server, catalogue, network and H.323 modules loaded from the module directory as the
// program loads them: the user opens the offline system's "Network" and "H.323 domains", sees the
// domains the database holds, and deletes one after confirming; after each step the domains are
// read back through the service API in a session of their own on the system's database.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "ui/list_control.h"
#include "ui/menu.h"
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
constexpr unsigned kFolderFirst = 0x1000;           // the list view's first command of a folder's menu
constexpr unsigned kDeleteDomains = 32781 - 0x8000;  // "&Delete" of a domain's menu

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class GatekeeperBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(GATEKEEPER_PATH); }
  void SetUp() override {
    start("frvgatekeeper-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, LAN_PATH, GATEKEEPER_PATH});
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  // The names of the domains the service lists, read in a session of our own.
  std::vector<std::string> domains_in_database() {
    std::vector<std::string> out;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_h323domsearchfilter_t filter{};
      filter.h323domsearch = VS_H323DOMSEARCH_ALL;
      vs_cookie_t* cookie = nullptr;
      ASSERT_EQ(server->h323domsearch_begin(&filter, &cookie), S_OK);
      vs_h323domsearch_next_arg_t arg{*cookie, 50};
      vs_h323domsearchinfolistinfo_t* batch = nullptr;
      ASSERT_EQ(server->h323domsearch_next(&arg, &batch), S_OK);
      for (u_int i = 0; i < batch->h323dominfolist.vs_h323dominfolist_t_len; ++i) {
        const auto& name = batch->h323dominfolist.vs_h323dominfolist_t_val[i].name.h323domname;
        out.emplace_back(name, strnlen(name, sizeof name));
      }
      vs_bool_t* done = nullptr;
      EXPECT_EQ(server->h323domsearch_end(batch->cookie, &done), S_OK);
      com::CoTaskMemFree(done);
      com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
      com::CoTaskMemFree(batch->h323dominfolist.vs_h323dominfolist_t_val);
      com::CoTaskMemFree(batch);
      com::CoTaskMemFree(cookie->cookie.cookie_val);
      com::CoTaskMemFree(cookie);
    });
    return out;
  }

  // A domain `name` made through the service as a second program would make it.
  void make_domain(const std::string& name, const char* prefix) {
    in_own_session([&](telvo::ITelvo10* server) {
      vs_h323dominfo_default_arg_t arg{};
      vs_h323dominfo_t* proposal = nullptr;
      ASSERT_EQ(server->h323dominfo_default(&arg, &proposal), S_OK);
      std::memset(proposal->name.h323domname, 0, sizeof proposal->name.h323domname);
      std::memcpy(proposal->name.h323domname, name.data(), name.size());
      std::memset(proposal->h323domprefixinfo.prefix.tlnrnr, 0, sizeof proposal->h323domprefixinfo.prefix.tlnrnr);
      std::memcpy(proposal->h323domprefixinfo.prefix.tlnrnr, prefix, std::strlen(prefix));
      vs_h323dominfo_t* made = nullptr;
      ASSERT_EQ(server->h323dom_create(proposal, &made), S_OK);
      com::CoTaskMemFree(proposal);
      com::CoTaskMemFree(made);
    });
  }

  // The user's context menu on row `row`, choosing the command at `offset`, answering the
  // question that follows.
  void choose(Browser& browser, const std::string& row, unsigned offset, const std::string& question, int answer) {
    const int index = row_named(browser, row);
    ASSERT_GE(index, 0) << row << " not among " << ::testing::PrintToString(rows(browser));
    list_of(browser).user_select(index);
    host.expect_popup(kFolderFirst + offset);
    host.expect_message(question, answer);
    ui::Window::from_handle(browser.view_window())->context_menu(1, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

// The version-10 offline system lists the root below its network folder; the release-6.2 online
// system (interface version 15) does not.
TEST_F(GatekeeperBrowserTest, TheRootIsReachedFromTheNetworkOfTheOfflineSystemOnly) {
  BrowserApp app;
  Browser* network = zlt::testing::open_path(app, {kSystem, "Network"});
  ASSERT_NE(network, nullptr);
  EXPECT_NE(row_named(*network, "H.323 domains"), -1) << ::testing::PrintToString(rows(*network));
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Network", "H.323 domains"});
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(sorted(rows(*browser)), sorted(domains_in_database()));

  BrowserApp second;
  Browser* branch = zlt::testing::open_path(second, {"Branch offices", "Branch (online)", "Network"});
  ASSERT_NE(branch, nullptr);
  EXPECT_EQ(row_named(*branch, "H.323 domains"), -1);
}

// A domain made by a second program is listed; No keeps it, Yes deletes it (barred first), and
// the service's search no longer returns it.
TEST_F(GatekeeperBrowserTest, ADomainMadeThroughTheServiceIsListedAndDeletedAfterConfirming) {
  const std::string name = "Campus";
  make_domain(name, "7788");
  auto listed = domains_in_database();
  ASSERT_EQ(std::count(listed.begin(), listed.end(), name), 1);

  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Network", "H.323 domains"});
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(sorted(rows(*browser)), sorted(domains_in_database()));
  ASSERT_NE(row_named(*browser, name), -1);

  const std::string question = "Do you really want to delete the H.323 domain 'Campus'?";
  choose(*browser, name, kDeleteDomains, question, ui::IDNO);
  listed = domains_in_database();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 1);
  choose(*browser, name, kDeleteDomains, question, ui::IDYES);
  listed = domains_in_database();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 0);
  EXPECT_EQ(row_named(*browser, name), -1);
  EXPECT_EQ(sorted(rows(*browser)), sorted(listed));
}

}  // namespace
