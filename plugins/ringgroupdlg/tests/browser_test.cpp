// The parallel-ringing group dialog as a user meets it: in a browser window on the test
// catalogue's offline system (its real offline database) a group is created through the folder's
// New command (number, name, two members), read back through the service interface, changed
// through Properties, and deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "offline_terminals.h"
#include "platform/com/runtime.h"
#include "ui/dialog.h"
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

// The test drives one group through its whole life as a user would, with a scripted host answering
// each sheet, message and member dialog. What was stored is then checked through sessions of the
// service interface, not through the dialog that wrote it. The steps build on one another:
// Properties and Delete act on the group that New stored, found again by its row name, so a failed
// New ends the test early.
const char* const kSystem = "Head office (offline)";
// The controls of page 204 and of the member dialog 219 this test works.
constexpr int IDD_MEMBER = 219, IDC_MEMBER_NUMBER = 236, IDC_NUMBER = 206, IDC_NAME = 207, IDC_MEMBERS = 234,
              IDC_ADD = 215, IDC_REMOVE = 217;

// A field that is full has no closing zero byte, so the length is bounded by `n`: "873" in a field
// of 4 gives three characters, "8730" gives all four.
std::string Text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

class RingGroupBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(RINGGROUPDLG_PATH); }
  void SetUp() override {
    start("ringgroupdlg-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, GROUPS_PATH,
                      RINGGROUP_PATH, RINGGROUPDLG_PATH});
  }

  // The session's work hands its results out through what `body` captures; nothing is returned.
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_release62_session<telvo::ITelvo11>(zlt::testing::head_office_database(data_), body);
  }

  std::vector<std::string> make_phones() {
    std::vector<std::string> numbers;
    in_own_session([&](telvo::ITelvo11* server) {
      // Only the call numbers are kept, in the order given; the test later compares the member
      // list with this same order.
      for (const auto& phone : groupings_test::make_phones(server, 2)) numbers.push_back(phone.first);
    });
    return numbers;
  }

  // The group of call number `number` and its members' numbers; false when there is none.
  bool group(const std::string& number, vs_sasinfo2_t& record, std::vector<std::string>& members) {
    bool found = false;
    // Callers reuse one vector for several lookups, so earlier members must go first. `record`
    // keeps its old content when no group matches.
    members.clear();
    in_own_session([&](telvo::ITelvo11* server) {
      vs_sasidlist_t* ids = nullptr;
      // A failing ASSERT leaves only this lambda. `group` then still returns, with `found` false,
      // because the loop ends at the first match.
      ASSERT_EQ(server->sasidlist_get(VS_SASTYP_MFREI, &ids), S_OK);
      for (u_int i = 0; ids && i < ids->vs_sasidlist_t_len && !found; ++i) {
        vs_sasinfo2_t* g = nullptr;
        ASSERT_EQ(server->sasinfo2_get(ids->vs_sasidlist_t_val[i], &g), S_OK);
        if (Text(g->sasrnr.tlnrnr, 4) == number) {
          found = true;
          // The record is copied by value because the block behind `g` is freed at the end of this
          // round.
          record = *g;
          vs_sastlninfolist_t* list = nullptr;
          EXPECT_EQ(server->sastlninfolist_get(g->sasid, &list), S_OK);
          for (u_int m = 0; list && m < list->vs_sastlninfolist_t_len; ++m)
            members.push_back(Text(list->vs_sastlninfolist_t_val[m].tlnrnr.tlnrnr, 4));
          zlt::testing::free_list_answer(list);
        }
        // Each record is a task-memory block of its own and is freed whether it matched or not.
        com::CoTaskMemFree(g);
      }
      zlt::testing::free_list_answer(ids);
    });
    return found;
  }

  template <class Then>
  void command(Browser& browser, unsigned command, Then&& then) {
    groupings_test::list_command(host, browser, command, std::forward<Then>(then));
  }
  void add_member(ui::PropertyPage& page, const std::string& number) {
    // The member dialog runs inside the click on Add, so its answer has to be queued beforehand.
    host.expect_dialog(IDD_MEMBER, [number](ui::Dialog& d) {
      d.type(IDC_MEMBER_NUMBER, number);
      d.click(ui::IDOK);
    });
    page.click(IDC_ADD);
  }
};

TEST_F(RingGroupBrowserTest, AGroupIsCreatedChangedAndDeletedThroughTheDialog) {
  const std::vector<std::string> terminals = make_phones();
  // Both entries are indexed below, so a wrong count must stop the test here.
  ASSERT_EQ(terminals.size(), 2u);
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Groups", "Parallel hunt group"});
  ASSERT_NE(browser, nullptr);

  command(*browser, 32780, [&] {  // New
    host.expect_sheet("Properties of ring group", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.type(IDC_NUMBER, "873");
      page.type(IDC_NAME, "Sales");
      add_member(page, terminals[0]);
      add_member(page, terminals[1]);
      ASSERT_EQ(page.ctl(IDC_MEMBERS).list->count(), 2);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  vs_sasinfo2_t record{};
  std::vector<std::string> members;
  ASSERT_TRUE(group("873", record, members));
  EXPECT_EQ(Text(record.sasname.sasname, 16), "Sales");
  // This also checks the order: the first member added is written at position 1, the second at
  // position 2.
  EXPECT_EQ(members, terminals);
  const int row = row_named(*browser, "Ring group 873");
  ASSERT_GE(row, 0) << ::testing::PrintToString(rows(*browser));

  // The command works on the selected row, so the selection comes first, here and before the
  // delete.
  list_of(*browser).user_select(row);
  command(*browser, 32782, [&] {  // Properties
    host.expect_sheet("Properties of ring group 873", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_EQ(page.text(IDC_NAME), "Sales");
      page.type(IDC_NAME, "Front desk");
      page.ctl(IDC_MEMBERS).list->user_select(0);
      // Yes takes the member out of the sheet's list only. The system still holds both until OK,
      // which erases them and sets the remaining one again at position 1.
      host.expect_message("Do you really want to delete", ui::IDYES);
      page.click(IDC_REMOVE);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  ASSERT_TRUE(group("873", record, members));
  EXPECT_EQ(Text(record.sasname.sasname, 16), "Front desk");
  // Row 0 was the first phone, so the second is the one left.
  EXPECT_EQ(members, std::vector<std::string>{terminals[1]});

  list_of(*browser).user_select(row_named(*browser, "Ring group 873"));
  command(*browser, 32777, [&] { host.expect_message("delete hunt group 873", ui::IDYES); });
  EXPECT_FALSE(group("873", record, members));
}

}  // namespace
