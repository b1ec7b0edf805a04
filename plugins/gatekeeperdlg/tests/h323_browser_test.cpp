// The H.323 dialogs and wizards in a browser window on the test catalogue's offline system (the
// real offline database), with the modules loaded from the module directory as the program
// loads them: the user makes a domain and a subscriber in it, edits both, deletes both, and
// changes the system's H.323 settings from the network folder; after each step the change is
// read back through the service API in a session of its own on the same database.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "ui/list_control.h"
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
constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kNewDomain = 32775 - 0x8000, kDomainProperties = 32778 - 0x8000, kDeleteDomain = 32781 - 0x8000;
constexpr unsigned kNewSubscriber = 32780 - 0x8000, kSubscriberProperties = 32774 - 0x8000,
                   kDeleteSubscriber = 32773 - 0x8000;
constexpr unsigned kRootProperties = 32783 - 0x8000;  // the network folder's Properties
constexpr int IDC_DOMAIN_NAME = 206, IDC_DOMAIN_PREFIX = 229, IDC_DOMAIN_TL = 225, IDC_KEY = 209,
              IDC_ADD = 233, IDC_BARRED = 231, IDC_SETTINGS_VAD = 237;

template <size_t N>
std::string text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

class H323BrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(GATEKEEPER_PATH); }
  void SetUp() override {
    start("frvh323-dialogs-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, LAN_PATH, GATEKEEPER_PATH,
                      DOMAIN_DIALOG_PATH, DOMAIN_WIZARD_PATH, MEMBER_DIALOG_PATH, MEMBER_WIZARD_PATH, SETTINGS_DIALOG_PATH});
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  // The domain `name` as the service lists it, if any.
  std::optional<vs_h323dominfo_t> domain_named(const std::string& name) {
    std::optional<vs_h323dominfo_t> found;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_h323domsearchfilter_t filter{};
      filter.h323domsearch = VS_H323DOMSEARCH_ALL;
      vs_cookie_t* cookie = nullptr;
      ASSERT_EQ(server->h323domsearch_begin(&filter, &cookie), S_OK);
      vs_h323domsearch_next_arg_t arg{*cookie, 64};
      vs_h323domsearchinfolistinfo_t* batch = nullptr;
      ASSERT_EQ(server->h323domsearch_next(&arg, &batch), S_OK);
      for (u_int i = 0; i < batch->h323dominfolist.vs_h323dominfolist_t_len; ++i) {
        const vs_h323dominfo_t& d = batch->h323dominfolist.vs_h323dominfolist_t_val[i];
        if (text(d.name.h323domname) == name) {
          vs_h323dominfo_t* fresh = nullptr;
          ASSERT_EQ(server->h323dominfo_get(d.h323domid, &fresh), S_OK);
          found = *fresh;
          com::CoTaskMemFree(fresh);
        }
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
    return found;
  }
  // The subscribers of the domain as the service's search lists them.
  std::vector<vs_h323tlninfo_t> subscribers_of(const vs_id_t& domain) {
    std::vector<vs_h323tlninfo_t> out;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_h323tlnsearchfilter_t filter{VS_H323TLNSEARCH_DOMAIN, domain};
      vs_cookie_t* cookie = nullptr;
      ASSERT_EQ(server->h323tlnsearch_begin(&filter, &cookie), S_OK);
      vs_h323tlnsearch_next_arg_t arg{*cookie, 64};
      vs_h323tlnsearchinfolistinfo_t* batch = nullptr;
      ASSERT_EQ(server->h323tlnsearch_next(&arg, &batch), S_OK);
      const auto& list = batch->h323tlninfolist;
      out.assign(list.vs_h323tlninfolist_t_val, list.vs_h323tlninfolist_t_val + list.vs_h323tlninfolist_t_len);
      vs_bool_t* done = nullptr;
      EXPECT_EQ(server->h323tlnsearch_end(batch->cookie, &done), S_OK);
      com::CoTaskMemFree(done);
      com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
      com::CoTaskMemFree(list.vs_h323tlninfolist_t_val);
      com::CoTaskMemFree(batch);
      com::CoTaskMemFree(cookie->cookie.cookie_val);
      com::CoTaskMemFree(cookie);
    });
    return out;
  }

  // The user's context menu in the view: on row `row` (-1: the background), choosing the
  // command at `offset`; `then` sets up what follows.
  void choose(Browser& browser, int row, unsigned offset, const std::function<void()>& then) {
    ui::ListControl& list = list_of(browser);
    for (int i = 0; i < list.count(); ++i) list.set_item_state(i, 0, ui::LVIS_SELECTED);
    if (row >= 0) list.user_select(row);
    host.expect_popup(kFolderFirst + offset);
    then();
    ui::Window::from_handle(browser.view_window())->context_menu(1, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

TEST_F(H323BrowserTest, TheUserMakesEditsAndDeletesADomainAndItsSubscriber) {
  const std::string name = "Campus";
  ASSERT_FALSE(domain_named(name));
  BrowserApp app;
  Browser* root = zlt::testing::open_path(app, {kSystem, "Network", "H.323 domains"});
  ASSERT_NE(root, nullptr);

  // New domain: the wizard's pages, name and prefix, Finish.
  choose(*root, -1, kNewDomain, [&] {
    host.expect_sheet("H.323 domain wizard", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      sheet.active_page()->type(IDC_DOMAIN_PREFIX, "7788");
      sheet.active_page()->type(IDC_DOMAIN_NAME, name);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
    });
  });
  std::optional<vs_h323dominfo_t> made = domain_named(name);
  ASSERT_TRUE(made);
  EXPECT_EQ(text(made->h323domprefixinfo.prefix.tlnrnr), "7788");
  ASSERT_NE(row_named(*root, name), -1) << ::testing::PrintToString(rows(*root));

  // In the domain, New subscriber: the proposal with a key, Add, Finish.
  BrowserApp second;
  Browser* domain = zlt::testing::open_path(second, {kSystem, "Network", "H.323 domains", name});
  ASSERT_NE(domain, nullptr);
  choose(*domain, -1, kNewSubscriber, [&] {
    host.expect_sheet("H.323 subscriber wizard", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      sheet.active_page()->type(IDC_KEY, "00-0a-1b-2c-3d-4e");
      sheet.active_page()->click(IDC_ADD);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
    });
  });
  std::vector<vs_h323tlninfo_t> members = subscribers_of(made->h323domid);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(text(members[0].tlnkey.no), "2C-3D-4E");
  EXPECT_EQ(rows(*domain).size(), 1u);

  // Properties of the subscriber: barred.
  choose(*domain, 0, kSubscriberProperties, [&] {
    host.expect_sheet("Properties of H.323 subscriber", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = *sheet.active_page();
      while (page.check_state(IDC_BARRED) != 1) page.click(IDC_BARRED);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  members = subscribers_of(made->h323domid);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].status.btzus, VS_BTZUS_GESPERRT);

  // Properties of the domain: TL added to the trunk kinds.
  choose(*root, row_named(*root, name), kDomainProperties, [&] {
    host.expect_sheet("Properties of H.323 domain", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = *sheet.active_page();
      while (page.check_state(IDC_DOMAIN_TL) != 1) page.click(IDC_DOMAIN_TL);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  made = domain_named(name);
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->h323domprefixinfo.wahlbewmask & 0x20u);

  // Delete the subscriber, then the domain.
  choose(*domain, 0, kDeleteSubscriber, [&] { host.expect_message("delete the H.323 subscriber", ui::IDYES); });
  EXPECT_TRUE(subscribers_of(made->h323domid).empty());
  choose(*root, row_named(*root, name), kDeleteDomain, [&] { host.expect_message("delete the H.323 domain", ui::IDYES); });
  EXPECT_FALSE(domain_named(name));
  EXPECT_EQ(row_named(*root, name), -1);
}

// Properties on the network folder's H.323 entry opens the settings dialog on the system's own
// settings: the user switches voice activity detection, and the change is read back.
TEST_F(H323BrowserTest, TheNetworkFolderOpensTheSettings) {
  vs_tristate_t before{};
  in_own_session([&](telvo::ITelvo10* server) {
    vs_h323info_t* info = nullptr;
    ASSERT_EQ(server->h323info_get(&info), S_OK);
    before = info->codecinfo.vad;
    com::CoTaskMemFree(info);
  });
  BrowserApp app;
  Browser* network = zlt::testing::open_path(app, {kSystem, "Network"});
  ASSERT_NE(network, nullptr);
  choose(*network, row_named(*network, "H.323 domains"), kRootProperties, [&] {
    host.expect_sheet("Properties of H.323 domains", [&](ui::PropertySheet& sheet) {
      sheet.active_page()->click(IDC_SETTINGS_VAD);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  in_own_session([&](telvo::ITelvo10* server) {
    vs_h323info_t* info = nullptr;
    ASSERT_EQ(server->h323info_get(&info), S_OK);
    EXPECT_NE(info->codecinfo.vad, before);
    com::CoTaskMemFree(info);
  });
}

}  // namespace
