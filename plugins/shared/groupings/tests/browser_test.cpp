// The parallel-ringing group and pick-up group folders in a browser window on the test
// catalogue's offline system (its real offline database): groups seeded through the service
// interface are listed below "Groups" with the numbers the service gives, and deleting one
// through the list's menu removes it from the database.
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

// Each test seeds groups through the service interface, reads back what the service now holds, and
// compares the browser's rows with that answer. The expected rows are therefore computed from the
// database, and groups already in it do not upset the comparison.
class GroupingsBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(RINGGROUP_PATH); }
  void SetUp() override {
    start("groupings-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, GROUPS_PATH,
                      RINGGROUP_PATH, PICKUP_PATH, MULTIKEYS_PATH, PARALLELSETS_PATH});
  }

  // Runs `body` with the service interface on the head office database, apart from the browser. An
  // ASSERT that fails inside `body` returns from the lambda only, so the calling test goes on with
  // what was collected so far.
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_release62_session<telvo::ITelvo11>(zlt::testing::head_office_database(data_), body);
  }

  // Deletes the selected row `name` through the list's menu, confirming `question`.
  void delete_row(Browser& browser, const std::string& name, const std::string& question) {
    const int index = row_named(browser, name);
    ASSERT_GE(index, 0) << ::testing::PrintToString(rows(browser));
    // The menu's Delete works on the selection, so the row is selected before the menu is opened.
    list_of(browser).user_select(index);
    // Both answers are queued before context_menu(), which uses them up while it runs. Here 32777
    // - 0x8000 is 9, so the popup is answered with command 0x1009.
    host.expect_popup(0x1000 + (32777 - 0x8000));  // the list view's first command + Delete's offset
    host.expect_message(question, ui::IDYES);
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    int list_id = 0;
    // The list's control id is found by looking for the control that has a list; with several the
    // last one would win.
    for (int id : view->control_ids())
      if (view->ctl(id).list) list_id = id;
    view->context_menu(list_id, ui::Point{10, 10});
    // Nothing pending means that the popup and the question both really appeared.
    EXPECT_EQ(host.pending(), 0u);
  }

  // The call numbers of the parallel-ringing groups of type "parallel, free".
  std::vector<std::string> ring_groups() {
    std::vector<std::string> out;
    in_own_session([&](telvo::ITelvo11* server) {
      vs_sasidlist_t* ids = nullptr;
      ASSERT_EQ(server->sasidlist_get(VS_SASTYP_MFREI, &ids), S_OK);
      // A null list counts as empty, so the result then has no numbers.
      for (u_int i = 0; ids && i < ids->vs_sasidlist_t_len; ++i) {
        vs_sasinfo2_t* g = nullptr;
        ASSERT_EQ(server->sasinfo2_get(ids->vs_sasidlist_t_val[i], &g), S_OK);
        // A number of four characters fills the field with no terminator, hence the bounded
        // length: "871" gives 3, a four-digit number gives 4.
        out.emplace_back(g->sasrnr.tlnrnr, strnlen(g->sasrnr.tlnrnr, 4));
        com::CoTaskMemFree(g);
      }
      // The id list is released only after the loop, which reads its ids from it; each group
      // record was freed on its own.
      zlt::testing::free_list_answer(ids);
    });
    return out;
  }

  std::vector<unsigned> pickup_groups() {
    std::vector<unsigned> out;
    in_own_session([&](telvo::ITelvo11* server) {
      vs_pikidlist_t* ids = nullptr;
      ASSERT_EQ(server->pikidlist_get(&ids), S_OK);
      for (u_int i = 0; ids && i < ids->vs_pikidlist_t_len; ++i) {
        vs_pikinfo2_t* g = nullptr;
        ASSERT_EQ(server->pikinfo2_get(ids->vs_pikidlist_t_val[i], &g), S_OK);
        out.push_back(g->piknr);
        com::CoTaskMemFree(g);
      }
      zlt::testing::free_list_answer(ids);
    });
    return out;
  }
};

TEST_F(GroupingsBrowserTest, SeededRingGroupsAreListedAndOneIsDeleted) {
  in_own_session([&](telvo::ITelvo11* server) {
    for (const char* number : {"871", "872"}) {
      // The zeroed record matters: memcpy copies the three digits without a terminator, and the
      // fourth character stays zero.
      vs_sasinfo2_t in{};
      std::memcpy(in.sasrnr.tlnrnr, number, std::strlen(number));
      in.sastyp = VS_SASTYP_MFREI;
      in.sasart = VS_SASART_NORMOWA;
      in.suchart = VS_SASSUCHART_LINEAR;
      in.saszeitgeber = 30;
      vs_sasinfo2_t* made = nullptr;
      ASSERT_EQ(server->sas2_create(&in, &made), S_OK) << number;
      com::CoTaskMemFree(made);
    }
  });
  const auto numbers = ring_groups();
  ASSERT_GE(numbers.size(), 2u);
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Groups", "Parallel hunt group"});
  ASSERT_NE(browser, nullptr);
  std::vector<std::string> wanted;
  for (const auto& n : numbers) wanted.push_back("Ring group " + n);
  auto shown = rows(*browser);
  // Both sides are sorted because the test checks which groups are listed, not their order.
  std::sort(shown.begin(), shown.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(shown, wanted);

  delete_row(*browser, "Ring group 872", "delete hunt group 872");
  // The numbers are asked from the service again, so the check sees the database and not merely
  // the folder's own list.
  const auto after = ring_groups();
  EXPECT_EQ(std::count(after.begin(), after.end(), "872"), 0);
  // Exactly one group may be missing, which rules out that the command deleted others as well.
  EXPECT_EQ(after.size(), numbers.size() - 1);
}

TEST_F(GroupingsBrowserTest, SeededPickupGroupsAreListedAndOneIsDeleted) {
  in_own_session([&](telvo::ITelvo11* server) {
    for (unsigned nr : {7u, 8u}) {
      vs_pikinfo_t in{vs_id_t{}, nr, 0};
      vs_pikinfo_t* made = nullptr;
      ASSERT_EQ(server->pik_create(&in, &made), S_OK) << nr;
      com::CoTaskMemFree(made);
    }
  });
  const auto numbers = pickup_groups();
  ASSERT_GE(numbers.size(), 2u);
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Groups", "Pick-up groups"});
  ASSERT_NE(browser, nullptr);
  std::vector<std::string> wanted;
  for (unsigned n : numbers) wanted.push_back(std::to_string(n));
  auto shown = rows(*browser);
  std::sort(shown.begin(), shown.end());
  // The numbers were turned into text first, so both sides sort as strings ("10" before "7") and
  // still line up.
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(shown, wanted);

  delete_row(*browser, "8", "delete the pick-up group 8?");
  const auto after = pickup_groups();
  EXPECT_EQ(std::count(after.begin(), after.end(), 8u), 0);
  EXPECT_EQ(after.size(), numbers.size() - 1);
}

// No module of the catalogue provides the pick-up group dialog: a double click on a group (its
// Properties) says so in a box instead of doing nothing, and the group is left as it was.
TEST_F(GroupingsBrowserTest, APickupGroupWithoutItsDialogClassSaysSoInABox) {
  in_own_session([&](telvo::ITelvo11* server) {
    vs_pikinfo_t in{vs_id_t{}, 9, 0};
    vs_pikinfo_t* made = nullptr;
    ASSERT_EQ(server->pik_create(&in, &made), S_OK);
    com::CoTaskMemFree(made);
  });
  // Taken after group 9 was created, so the comparison at the end covers that group too.
  const auto numbers = pickup_groups();
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Groups", "Pick-up groups"});
  ASSERT_NE(browser, nullptr);
  const int row = row_named(*browser, "9");
  ASSERT_GE(row, 0) << ::testing::PrintToString(rows(*browser));
  // The box must be expected before the double click, since it is answered during that call.
  host.expect_message("The dialog for pick-up groups is not installed", ui::IDOK);
  list_of(*browser).double_click(row);
  EXPECT_EQ(host.pending(), 0u);
  // The whole list is compared, order included, to show that no group was added, removed or
  // renumbered.
  EXPECT_EQ(pickup_groups(), numbers);
}

// The multiple-line-key and parallel-terminal folders are reached below "Groups" and list what
// the service's searches give (groups outside teams; terminals of parallel connections).
TEST_F(GroupingsBrowserTest, MultipleLineKeysAndParallelTerminalsAreReached) {
  std::vector<std::string> masters, terminals;
  in_own_session([&](telvo::ITelvo11* server) {
    vs_mfssearchfilter_t filter{0x01, vs_id_t{}};
    vs_cookie_t* cursor = nullptr;
    ASSERT_EQ(server->mfssearch_begin(&filter, &cursor), S_OK);
    // The search continues from the cursor that mfssearch_begin gave and asks for up to 10
    // entries.
    vs_mfssearch_next_arg_t arg{*cursor, 10};
    vs_mfssearchinfolistinfo_t* batch = nullptr;
    ASSERT_EQ(server->mfssearch_next(&arg, &batch), S_OK);
    for (u_int i = 0; i < batch->mfsinfolist.vs_mfsinfolist_t_len; ++i) {
      const vs_mfsinfo_t& r = batch->mfsinfolist.vs_mfsinfolist_t_val[i];
      // A row's text is a blank followed by the master's number, so 871 is expected as " 871".
      masters.push_back(" " + std::string(r.mastertarnr.tlnrnr, strnlen(r.mastertarnr.tlnrnr, 4)));
      // Every entry owns a separately allocated member list, which has to go before the array
      // holding its pointer is freed below.
      com::CoTaskMemFree(r.mehrfachtalist.vs_mfstalist_t_val);
    }
    vs_bool_t* done = nullptr;
    // The search is ended with the cookie returned in the batch, not with the one from
    // mfssearch_begin.
    EXPECT_EQ(server->mfssearch_end(batch->cookie, &done), S_OK);
    com::CoTaskMemFree(done);
    // Inner buffers are freed before the structures that point to them. The batch's cookie and the
    // first cursor have a buffer each, so both are released.
    com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
    com::CoTaskMemFree(batch->mfsinfolist.vs_mfsinfolist_t_val);
    com::CoTaskMemFree(batch);
    com::CoTaskMemFree(cursor->cookie.cookie_val);
    com::CoTaskMemFree(cursor);
  });
  ASSERT_LT(masters.size(), 10u);  // one batch holds them all
  BrowserApp app;
  Browser* keys = zlt::testing::open_path(app, {kSystem, "Groups", "Multiple"});
  ASSERT_NE(keys, nullptr);
  auto shown = rows(*keys);
  std::sort(shown.begin(), shown.end());
  std::sort(masters.begin(), masters.end());
  EXPECT_EQ(shown, masters);

  Browser* parallel = zlt::testing::open_path(app, {kSystem, "Groups", "Parallel connection"});
  ASSERT_NE(parallel, nullptr);
  // rfind with start position 0 can match only at the beginning, so this tests for the prefix. The
  // number of rows is not checked, and an empty list passes.
  for (const std::string& row : rows(*parallel)) EXPECT_EQ(row.rfind("Parallel terminal ", 0), 0u) << row;
}

}  // namespace
