// The active features in a browser window on the test catalogue's offline systems (their real
// offline databases), with the root, list-view, offline server, catalogue and active-feature
// modules loaded as the program loads them: the user opens "Active features", then Calls with
// "all" on, changes two system telephones at once (made by another program first: the
// catalogue's databases have none), and on the release-6.2 system a protection feature; each
// change is read back through the service API in a session of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "frvtools/enumtexts.h"
#include "frvtools/record_text.h"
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
using zlt::TreeNode;
using zlt::testing::child_named;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kProperties = 3, kAll = 4;
constexpr int kMessageWithoutRinger = 249, kWaitingProtection = 250, kAutomaticRecording = 259;
constexpr int kCallsRingerColumn = 6, kProtectionWaitingColumn = 4;

class ActiveBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(ACTIVE_PATH); }
  void SetUp() override {
    start("frvactive-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, ACTIVE_PATH, CALLS_PATH,
                      GUARD_PATH, FORWARD_PATH});
  }

  // Every calls record of the database, as the search with "all" on lists them.
  std::vector<vs_aktlmanrufeinfo2_t> all_calls() {
    std::vector<vs_aktlmanrufeinfo2_t> out;
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* s) {
      // Every block of the search is kept until its end: a batch's cursor points into the batch.
      std::vector<void*> blocks;
      vs_cookie_t* first = nullptr;
      ASSERT_EQ(s->aktlmanrufesearch_begin(vs_bool_true, &first), S_OK);
      blocks = {first, first->cookie.cookie_val};
      vs_cookie_t cursor = *first;
      for (;;) {
        vs_aktlmanrufeinfo2listinfo_t* batch = nullptr;
        ASSERT_EQ(s->aktlmanrufesearch_next2(&cursor, 20, &batch), S_OK);
        const auto& list = batch->aktlmanrufeinfo2list;
        out.insert(out.end(), list.vs_aktlmanrufeinfo2list_t_val, list.vs_aktlmanrufeinfo2list_t_val + list.vs_aktlmanrufeinfo2list_t_len);
        blocks.insert(blocks.end(), {batch, batch->cookie.cookie.cookie_val, list.vs_aktlmanrufeinfo2list_t_val});
        cursor = batch->cookie;
        if (list.vs_aktlmanrufeinfo2list_t_len == 0) break;
      }
      EXPECT_EQ(s->aktlmanrufesearch_end(&cursor), S_OK);
      for (void* b : blocks) platform::com::CoTaskMemFree(b);
    });
    return out;
  }

  // Two system telephones on the first module of the database that takes them (ports 1 and 2),
  // made through the service as another program makes them.
  static void make_phones(const std::string& database) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(database, [&](telvo::ITelvo10* s) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(s->rainfo2list_get(&frames), S_OK);
      vs_bginfo3list_t* modules = nullptr;
      ASSERT_EQ(s->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
      int made_count = 0;
      for (u_int i = 0; i < modules->vs_bginfo3list_t_len && made_count < 2; ++i) {
        for (unsigned port = 1; port <= 2; ++port) {
          vs_eginfo2_t* proposal = nullptr;
          if (s->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, port, static_cast<vs_egtyp_t>(1), &proposal) != S_OK)
            break;
          vs_eginfo2_t* made = nullptr;
          if (s->eg_create2(proposal, &made) == S_OK && made) ++made_count;
          platform::com::CoTaskMemFree(proposal);
          platform::com::CoTaskMemFree(made);
        }
      }
      platform::com::CoTaskMemFree(modules->vs_bginfo3list_t_val);
      platform::com::CoTaskMemFree(modules);
      platform::com::CoTaskMemFree(frames->vs_rainfo2list_t_val);
      platform::com::CoTaskMemFree(frames);
      EXPECT_EQ(made_count, 2) << "two system telephones made";
    });
  }

  static vs_aktlmid_t key_of(const vs_aktlmanrufeinfo2_t& r) {
    vs_aktlmid_t k{};
    k.objectid = r.objectid;
    k.react = r.react;
    k.rnr = r.rnr;
    k.type = r.type;
    return k;
  }

  vs_tristate_t ringer_in_database(const vs_aktlmid_t& key) {
    vs_tristate_t out = VS_TRISTATE_INDETERMINATE;
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* s) {
      vs_aktlmanrufeinfo2_t* r = nullptr;
      ASSERT_EQ(s->aktlmanrufeinfo2_get(key, &r), S_OK);
      out = r->messageohneton;
      platform::com::CoTaskMemFree(r);
    });
    return out;
  }

  // The window on `system` with "Active features" and then `folder` selected in the tree.
  Browser* open_folder(BrowserApp& app, std::initializer_list<std::string> system, const char* folder) {
    Browser* browser = zlt::testing::open_path(app, system);
    if (!browser) return nullptr;
    TreeNode* root = browser->tree().find(browser->current());
    EXPECT_EQ(browser->tree().expand(*root), S_OK);
    TreeNode* sub = child_named(*root, folder);
    if (!sub) {
      ADD_FAILURE() << "no " << folder << " below Active features";
      return nullptr;
    }
    EXPECT_EQ(browser->select(*sub), S_OK);
    return browser;
  }

  // Selects the rows `indexes` and runs the item menu's Properties with `script` for the sheet.
  void properties(Browser& browser, std::vector<int> indexes, std::function<void(ui::PropertySheet&)> script) {
    ui::ListControl& list = list_of(browser);
    for (int i = 0; i < list.count(); ++i) list.set_item_state(i, 0, ui::LVIS_SELECTED);
    for (int i : indexes) list.set_item_state(i, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    host.expect_popup(kFolderFirst + kProperties);
    host.expect_sheet("Active features", std::move(script));
    ui::Window::from_handle(browser.view_window())->context_menu(1, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

// The root's four folders below the system, and the Central rows the database holds.
TEST_F(ActiveBrowserTest, TheFoldersOfActiveFeaturesAndTheCentralRows) {
  vs_aktlmzentreinstinfo_t central{};
  zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* s) {
    vs_aktlmzentreinstinfo_t* r = nullptr;
    ASSERT_EQ(s->aktlmzentreinstinfo_get(&r), S_OK);
    central = *r;
    platform::com::CoTaskMemFree(r);
  });
  BrowserApp app;
  Browser* browser = open_folder(app, {"Head office (offline)", "Active features"}, "Central");
  ASSERT_NE(browser, nullptr);
  TreeNode* root = browser->tree().find(browser->current())->parent;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(zlt::testing::names(*root), (std::vector<std::string>{"Calls", "Protection and special functions",
                                                                  "Forwarding", "Central"}));
  ASSERT_EQ(rows(*browser), (std::vector<std::string>{"Group 1", "Group 2", "Group 1", "Group 2"}));
  char state[64] = {};
  FrvGetStringFromZtrgdwsp(state, sizeof state, central.dwspgr1);
  EXPECT_EQ(list_of(*browser).item_text(0, 2), state);
  FrvGetStringFromZtrgschalt(state, sizeof state, central.schalt2);
  EXPECT_EQ(list_of(*browser).item_text(3, 2), state);
}

// Calls with "all" on lists every object of the database; two system telephones get "Message
// without ringer" at once, then lose it again, and the database and the list say so.
TEST_F(ActiveBrowserTest, TwoTelephonesGetAMessageWithoutRingerAndLoseIt) {
  make_phones(zlt::testing::head_office_database(data_));
  const std::vector<vs_aktlmanrufeinfo2_t> stored = all_calls();
  std::vector<vs_aktlmanrufeinfo2_t> phones;
  for (const auto& r : stored)
    if (r.type == VS_AKTLMTYP_VUDARE && r.messageohneton != VS_TRISTATE_INDETERMINATE && phones.size() < 2) phones.push_back(r);
  BrowserApp app;
  Browser* browser = open_folder(app, {"Head office (offline)", "Active features"}, "Calls");
  ASSERT_NE(browser, nullptr);
  TreeNode* calls = browser->tree().find(browser->current());
  ASSERT_NE(calls, nullptr);
  // "all" on (it starts on; the menu would turn it off): every object of the database.
  ASSERT_EQ(rows(*browser).size(), stored.size());
  ASSERT_EQ(phones.size(), 2u);

  for (int round = 0; round < 2; ++round) {
    const bool on = round == 0;
    SCOPED_TRACE(on ? "tick" : "untick");
    std::vector<int> indexes;
    for (const auto& p : phones) {
      const int row = row_named(*browser, frvtools::record_text(p.rnr.tlnrnr));
      ASSERT_NE(row, -1);
      indexes.push_back(row);
    }
    properties(*browser, indexes, [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.click(kMessageWithoutRinger);
      if (page.check_state(kMessageWithoutRinger) != (on ? 1 : 0)) page.click(kMessageWithoutRinger);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    for (const auto& p : phones) {
      EXPECT_EQ(ringer_in_database(key_of(p)), on ? VS_TRISTATE_ON : VS_TRISTATE_OFF);
      const int row = row_named(*browser, frvtools::record_text(p.rnr.tlnrnr));
      ASSERT_NE(row, -1);
      EXPECT_EQ(list_of(*browser).item_text(row, kCallsRingerColumn), on ? "on" : " ");
    }
  }
}

// On the release-6.2 system the protection records travel through ITelvo15: a telephone's
// call waiting protection switched in the dialog is what aktlmschutzinfoX_get reads; automatic
// recording, which the system does not hold, is greyed.
TEST_F(ActiveBrowserTest, AProtectionChangeOnTheLaterReleaseIsReadBack) {
  make_phones(zlt::testing::head_office_62_database(data_));
  BrowserApp app;
  Browser* browser = open_folder(app, {"Branch offices", "Head office 6.2 (offline)", "Active features"}, "Protection and special functions");
  ASSERT_NE(browser, nullptr);
  ASSERT_FALSE(rows(*browser).empty());
  // The first system telephone listed (a key may carry the same number).
  int row = -1;
  for (int i = 0; i < list_of(*browser).count() && row < 0; ++i)
    if (list_of(*browser).item_text(i, 1) == "VudAre") row = i;
  ASSERT_NE(row, -1);
  const std::string number = list_of(*browser).item_text(row, 0);
  const bool was_on = list_of(*browser).item_text(row, kProtectionWaitingColumn) == "on";
  properties(*browser, {row}, [&](ui::PropertySheet& sheet) {
    EXPECT_TRUE(sheet.page(0).is_enabled(kWaitingProtection)) << sheet.page(0).text(202);
    EXPECT_FALSE(sheet.page(0).is_enabled(kAutomaticRecording));
    sheet.page(0).click(kWaitingProtection);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  bool found = false;
  zlt::testing::in_release62_session(zlt::testing::head_office_62_database(data_), [&](telvo::ITelvo15* s) {
    vs_cookie_t* cookie = nullptr;
    ASSERT_EQ(s->aktlmschutzsearch_begin(vs_bool_true, &cookie), S_OK);
    vs_aktlmschutzinfoXlistinfo_t* batch = nullptr;
    ASSERT_EQ(s->aktlmschutzsearch_nextX(cookie, 200, &batch), S_OK);
    const auto& list = batch->aktlmschutzinfoXlist;
    for (u_int i = 0; i < list.vs_aktlmschutzinfoXlist_t_len && !found; ++i) {
      const vs_aktlmschutzinfo_t& r = list.vs_aktlmschutzinfoXlist_t_val[i].aktlmschutzinfo;
      if (frvtools::record_text(r.rnr.tlnrnr) != number || r.type != VS_AKTLMTYP_VUDARE) continue;
      vs_aktlmid_t key{r.objectid, r.react, r.rnr, r.type};
      vs_aktlmschutzinfoX_t* x = nullptr;
      ASSERT_EQ(s->aktlmschutzinfoX_get(key, &x), S_OK);
      EXPECT_EQ(x->aktlmschutzinfo.anklopfschutz, was_on ? VS_TRISTATE_OFF : VS_TRISTATE_ON);
      platform::com::CoTaskMemFree(x);
      found = true;
    }
    EXPECT_EQ(s->aktlmschutzsearch_end(&batch->cookie), S_OK);
    platform::com::CoTaskMemFree(list.vs_aktlmschutzinfoXlist_t_val);
    platform::com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
    platform::com::CoTaskMemFree(batch);
    platform::com::CoTaskMemFree(cookie->cookie.cookie_val);
    platform::com::CoTaskMemFree(cookie);
  });
  EXPECT_TRUE(found);
  EXPECT_EQ(list_of(*browser).item_text(row, kProtectionWaitingColumn), was_on ? " " : "on");
}

// Forwarding on busy set on a system telephone of the factory data, which has no forwarding
// feature: the box names that cause (not a failure of the forwarding), the sheet stays, and the
// database keeps the telephone without forwarding.
TEST_F(ActiveBrowserTest, ForwardingWithoutTheSystemFeatureSaysSo) {
  make_phones(zlt::testing::head_office_database(data_));
  std::vector<vs_aktlmanrufeinfo2_t> phones;
  for (const auto& r : all_calls())
    if (r.type == VS_AKTLMTYP_VUDARE && phones.size() < 2) phones.push_back(r);
  ASSERT_EQ(phones.size(), 2u);
  const std::string target = frvtools::record_text(phones[1].rnr.tlnrnr);
  auto busy_in_database = [&] {
    unsigned state = 9;
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* s) {
      vs_aktlmumltginfo_t* r = nullptr;
      ASSERT_EQ(s->aktlmumltginfo_get(key_of(phones[0]), &r), S_OK);
      state = r->umltgbbesetzt.zustand;
      platform::com::CoTaskMemFree(r);
    });
    return state;
  };
  ASSERT_EQ(busy_in_database(), 0u);
  BrowserApp app;
  Browser* browser = open_folder(app, {"Head office (offline)", "Active features"}, "Forwarding");
  ASSERT_NE(browser, nullptr);
  const int row = row_named(*browser, frvtools::record_text(phones[0].rnr.tlnrnr));
  ASSERT_NE(row, -1) << ::testing::PrintToString(rows(*browser));
  constexpr int kBusyBox = 251, kBusyList = 231, kBusyDestination = 223;
  properties(*browser, {row}, [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.click(kBusyBox);
    ASSERT_EQ(page.check_state(kBusyBox), 1);
    const int internal = page.ctl(kBusyList).find_string_exact("Internal");
    ASSERT_GE(internal, 0);
    page.select(kBusyList, internal);
    page.type(kBusyDestination, target);
    host.expect_message("System feature or subscriber access permission not activated", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok)) << "the sheet stays after the refusal";
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(busy_in_database(), 0u);
}

}  // namespace
