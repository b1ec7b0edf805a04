// The internal SIP users of the test catalogue's offline systems as a user meets them in the
// browser: Network lists "Internal SIP" only on the release-6.2 system; below it the two fixed
// folders; a group and a user made by a second program, or through the folders' wizards, are
// listed with their records' texts edited in the user dialog (its SIP id) and deleted through
// the item menus, each step read back by that program on the same database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "ui/property_sheet.h"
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

// The constants below are offsets from this base: a menu id less 0x8000. "&Delete" of a group,
// 32777, becomes 9, so choose() expects command 0x1009 from the list view's popup.
constexpr unsigned kFolderFirst = 0x1000;          // the list view's first command of a folder's menu
constexpr unsigned kDeleteGroup = 32777 - 0x8000;  // "&Delete" of a group's menu
constexpr unsigned kDeleteUser = 32784 - 0x8000;   // "&Delete" of a user's menu
constexpr unsigned kProperties = 32778 - 0x8000;   // "&Properties" of both menus
constexpr unsigned kNewGroup = 32780 - 0x8000;     // "&New..." of the group folder's background
constexpr unsigned kNewUser = 32783 - 0x8000;      // "&New..." of the user folder's background

// Zeroes the whole field before copying, so a shorter text is followed by zeros. A text of exactly
// N characters fills the field and leaves no terminator; a longer one is cut at N. Read such a
// field back with text_of(), not as a C string.
template <size_t N>
void fill(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}
// Stops at the first zero or after N characters, so a field filled to its last byte is read in
// full and nothing behind it is touched.
template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// A task-memory copy of a cursor (its bytes too), as the next call of a search takes it.
vs_cookie_t* copy_cursor(const vs_cookie_t& from) {
  // The result is two allocations, the structure and its bytes, and the caller has to free both,
  // the bytes first. An empty cursor still gets a one-byte buffer, so cookie_val can be freed in
  // the same way in either case.
  auto* c = static_cast<vs_cookie_t*>(com::CoTaskMemAlloc(sizeof(vs_cookie_t)));
  c->cookie.cookie_len = from.cookie.cookie_len;
  c->cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(from.cookie.cookie_len ? from.cookie.cookie_len : 1));
  if (from.cookie.cookie_len) std::memcpy(c->cookie.cookie_val, from.cookie.cookie_val, from.cookie.cookie_len);
  return c;
}

class LocalUsersBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(LOCALUSERS_PATH); }
  void SetUp() override {
    start("frvlocalusers-browser", /*hive_files=*/true);
    // The user dialog and both wizards are registered beside the folder module because the tests
    // open them from that module's menus.
    register_modules(
        {LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, LAN_PATH, LOCALUSERS_PATH, USER_DIALOG_PATH,
         USER_WIZARD_PATH, GROUP_WIZARD_PATH});
  }

  // Runs `body` against the release-6.2 database in a session of its own, so results come from the
  // server interface and not from what the browser shows. A failed ASSERT inside `body` leaves
  // just that lambda; the calling test goes on and has to check what was gathered.
  template <class Body>
  void on_62(Body&& body) {
    zlt::testing::in_offline_session_of<telvo::ITelvo11>(zlt::testing::head_office_62_database(data_), 15,
                                                         std::forward<Body>(body));
  }

  // The names of the groups and the SIP ids of the users the database holds, read through the
  // searches followed to their empty batch.
  std::vector<std::string> stored_groups() {
    std::vector<std::string> out;
    on_62([&](telvo::ITelvo11* server) {
      vs_cookie_t* cursor = nullptr;
      ASSERT_EQ(server->sipusergroupsearch_begin(&cursor), S_OK);
      // The loop ends on an empty batch, not on a short one: a batch of three groups, though below
      // the ten asked for, is followed by another call, and the empty answer to that one stops it.
      for (bool more = true; more;) {
        vs_sipusergroupsearchinfolistinfo_t* batch = nullptr;
        ASSERT_EQ(server->sipusergroupsearch_next(cursor, 10, &batch), S_OK);
        const auto& list = batch->sipusergroupinfolist;
        for (u_int i = 0; i < list.vs_sipusergroupinfolist_t_len; ++i) {
          vs_sipusergroupinfo_t* one = nullptr;
          // The batch is used for its ids alone; the name is taken from the full record, fetched
          // id by id and freed here.
          ASSERT_EQ(server->sipusergroupinfo_get(list.vs_sipusergroupinfolist_t_val[i].id, &one), S_OK);
          out.push_back(text_of(one->name.tlnname));
          com::CoTaskMemFree(one);
        }
        // `list` refers into `batch`, so its length must be read before the batch is freed below.
        more = list.vs_sipusergroupinfolist_t_len != 0;
        com::CoTaskMemFree(list.vs_sipusergroupinfolist_t_val);
        // The cursor just used is given up, bytes first, before the one from the batch takes its
        // place; otherwise each round would leak two allocations.
        com::CoTaskMemFree(cursor->cookie.cookie_val);
        com::CoTaskMemFree(cursor);
        // The batch's cursor has to be copied before its bytes and the batch itself are released,
        // since the next call, or the closing one, still needs it.
        cursor = copy_cursor(batch->cookie);
        com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
        com::CoTaskMemFree(batch);
      }
      // The search is closed with the cursor of the last batch, which stays the caller's and is
      // freed afterwards.
      EXPECT_EQ(server->sipusergroupsearch_end(cursor), S_OK);
      com::CoTaskMemFree(cursor->cookie.cookie_val);
      com::CoTaskMemFree(cursor);
    });
    return out;
  }
  // Collects SIP ids and not call numbers, because the SIP id is what the tests edit: a change in
  // the dialog shows up here while the number stays the same. The cursor is passed on and freed as
  // in stored_groups().
  std::vector<std::string> stored_users() {
    std::vector<std::string> out;
    on_62([&](telvo::ITelvo11* server) {
      vs_sipusersearchfilter_t all{};
      // The user folder's own listing sends the same kind, as localusers_test.cpp checks, so both
      // programs ask for the same set of users.
      all.kind = 1;
      vs_cookie_t* cursor = nullptr;
      ASSERT_EQ(server->sipusersearch_begin(&all, &cursor), S_OK);
      for (bool more = true; more;) {
        vs_sipusersearchinfolistinfo_t* batch = nullptr;
        ASSERT_EQ(server->sipusersearch_next(cursor, 10, &batch), S_OK);
        const auto& list = batch->sipuserinfolist;
        for (u_int i = 0; i < list.vs_sipuserinfolist_t_len; ++i) {
          vs_sipuserinfo_t* one = nullptr;
          ASSERT_EQ(server->sipuserinfo_get(list.vs_sipuserinfolist_t_val[i].id, &one), S_OK);
          out.push_back(text_of(one->sipid.name));
          com::CoTaskMemFree(one);
        }
        more = list.vs_sipuserinfolist_t_len != 0;
        com::CoTaskMemFree(list.vs_sipuserinfolist_t_val);
        com::CoTaskMemFree(cursor->cookie.cookie_val);
        com::CoTaskMemFree(cursor);
        cursor = copy_cursor(batch->cookie);
        com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
        com::CoTaskMemFree(batch);
      }
      EXPECT_EQ(server->sipusersearch_end(cursor), S_OK);
      com::CoTaskMemFree(cursor->cookie.cookie_val);
      com::CoTaskMemFree(cursor);
    });
    return out;
  }

  // The user's context menu on the row named `name` (empty: the background, nothing selected),
  // choosing the command at `offset`.
  void choose(Browser& browser, const std::string& name, unsigned offset, const std::function<void()>& then) {
    // With an empty name no row is touched, and a selection made earlier is not cleared either.
    // The tests use the empty name directly after opening a folder, before they have selected a
    // row.
    if (!name.empty()) {
      const int row = row_named(browser, name);
      ASSERT_GE(row, 0) << name;
      list_of(browser).user_select(row);
    }
    // The popup's answer, and through `then` the sheets or messages the command will raise, must
    // be queued before the menu opens, because the scripted host answers them while context_menu()
    // is still running.
    host.expect_popup(kFolderFirst + offset);
    then();
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    ASSERT_NE(view, nullptr);
    // The list control is searched for among the view's controls instead of being addressed by a
    // fixed id. The return ends the search at the first list, so the failure below is reached just
    // when there is none.
    for (int id : view->control_ids())
      if (view->ctl(id).list) return view->context_menu(id, ui::Point{10, 10});
    ADD_FAILURE() << "no list in the view";
  }
};

TEST_F(LocalUsersBrowserTest, NetworkListsInternalSipOnlyWhereTheServerHasTheLaterInterface) {
  BrowserApp app;
  Browser* old = zlt::testing::open_path(app, {"Head office (offline)", "Network"});
  ASSERT_NE(old, nullptr);
  // row_named() answers -1 for a row that is not there. The ASSERT before it matters: the absence
  // means something only once the Network folder has really been opened.
  EXPECT_EQ(row_named(*old, "Internal SIP"), -1);
  Browser* later = zlt::testing::open_path(app, {"Branch offices", "Head office 6.2 (offline)", "Network"});
  ASSERT_NE(later, nullptr);
  EXPECT_GE(row_named(*later, "Internal SIP"), 0);
  Browser* root = zlt::testing::open_path(app, {"Branch offices", "Head office 6.2 (offline)", "Network", "Internal SIP"});
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(rows(*root), (std::vector<std::string>{"SIP user account group", "SIP user accounts"}));
}

// A group and a user made by a second program: listed with their texts, deleted by the user.
TEST_F(LocalUsersBrowserTest, TheUserDeletesAGroupAndAUserTheDatabaseHolds) {
  const std::string group_name = "grp-0123456789AB";  // all 16 characters
  const std::string sipid = "sip-user-0123456789-abcdefghijkl";  // all 32 characters
  std::string number;
  // The group is made first, because the user record has to carry the id the server gave it.
  on_62([&](telvo::ITelvo11* server) {
    vs_sipusergroupinfo_t* g = nullptr;
    ASSERT_EQ(server->sipusergroupinfo_default(&g), S_OK);
    // The default record is copied by value, so the server's allocation can be freed at once and
    // the copy edited field by field.
    vs_sipusergroupinfo_t in = *g;
    com::CoTaskMemFree(g);
    fill(in.name.tlnname, group_name);
    fill(in.domain.domainname, "sip.example");
    vs_sipusergroupinfo_t* made = nullptr;
    ASSERT_EQ(server->sipusergroup_create(&in, &made), S_OK);
    const vs_id_t group_id = made->id;
    com::CoTaskMemFree(made);
    vs_sipuserinfo_t* u = nullptr;
    ASSERT_EQ(server->sipuserinfo_default(&u), S_OK);
    vs_sipuserinfo_t user = *u;
    com::CoTaskMemFree(u);
    fill(user.sipid.name, sipid);
    fill(user.username.name, "browser-user");
    fill(user.password.name, "s3cret");
    fill(user.rnr.tlnrnr, "789");
    user.usergroupid = group_id;
    user.maxreg = 2;
    user.maxcalls = 6;
    vs_sipuserinfo_t* created = nullptr;
    ASSERT_EQ(server->sipuser_create(&user, &created), S_OK) << "the offline database takes a SIP user";
    // The number is taken from the record the server returned and not assumed to be the 789 asked
    // for; the browser row is found by it later.
    number = text_of(created->rnr.tlnrnr);
    com::CoTaskMemFree(created);
  });
  const auto users_before = stored_users();
  // A count of exactly one catches a duplicate as well as a missing record.
  ASSERT_EQ(std::count(users_before.begin(), users_before.end(), sipid), 1);

  BrowserApp app;
  Browser* users =
      zlt::testing::open_path(app, {"Branch offices", "Head office 6.2 (offline)", "Network", "Internal SIP", "SIP user accounts"});
  ASSERT_NE(users, nullptr);
  const int row = row_named(*users, number);
  ASSERT_GE(row, 0) << number;
  EXPECT_EQ(list_of(*users).item_text(row, 1), sipid) << "the SIP id in full";

  // Properties: the SIP id changed in the user dialog, stored and shown.
  const std::string changed = "sip-changed-in-the-dialog";
  choose(*users, number, kProperties, [&] {
    host.expect_sheet("SIP User Account", [&](ui::PropertySheet& sheet) {
      // Control 1002 holds the SIP id. It is compared before being overwritten, which shows that
      // the dialog got all 32 characters.
      EXPECT_EQ(sheet.page(0).text(1002), sipid);
      sheet.page(0).type(1002, changed);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  // Nothing pending means that the sheet did open and its script ran. Had the command opened
  // nothing, the expectations inside the script would have been skipped without a failure.
  EXPECT_EQ(host.pending(), 0u);
  const auto users_edited = stored_users();
  EXPECT_EQ(std::count(users_edited.begin(), users_edited.end(), changed), 1);
  EXPECT_EQ(list_of(*users).item_text(row_named(*users, number), 1), changed);
  // The question names the account by its user name, while the row is found by its call number.
  choose(*users, number, kDeleteUser, [&] { host.expect_message("delete SIP user account browser-user?", ui::IDYES); });
  EXPECT_EQ(host.pending(), 0u);
  const auto users_after = stored_users();
  // The edited SIP id is the one to look for: the original was already gone after the edit, so
  // counting it would prove nothing about the deletion.
  EXPECT_EQ(std::count(users_after.begin(), users_after.end(), changed), 0);
  EXPECT_EQ(row_named(*users, number), -1);

  Browser* groups = zlt::testing::open_path(
      app, {"Branch offices", "Head office 6.2 (offline)", "Network", "Internal SIP", "SIP user account group"});
  ASSERT_NE(groups, nullptr);
  ASSERT_GE(row_named(*groups, group_name), 0) << "the name in full";
  // No comes first and the row must survive it, so the later disappearance can be put down to the
  // Yes.
  choose(*groups, group_name, kDeleteGroup, [&] { host.expect_message("group " + group_name + "?", ui::IDNO); });
  EXPECT_GE(row_named(*groups, group_name), 0);
  choose(*groups, group_name, kDeleteGroup, [&] { host.expect_message("group " + group_name + "?", ui::IDYES); });
  EXPECT_EQ(host.pending(), 0u);
  const auto groups_after = stored_groups();
  EXPECT_EQ(std::count(groups_after.begin(), groups_after.end(), group_name), 0);
  EXPECT_EQ(row_named(*groups, group_name), -1);
}

// A group and then a user of it made through the folders' wizards: stored, listed, the user's
// SIP id edited in the user dialog, both deleted again, each step read back.
TEST_F(LocalUsersBrowserTest, TheUserCreatesAGroupAndAUserThroughTheWizards) {
  const std::string group_name = "wizard-group";
  BrowserApp app;
  Browser* groups = zlt::testing::open_path(
      app, {"Branch offices", "Head office 6.2 (offline)", "Network", "Internal SIP", "SIP user account group"});
  ASSERT_NE(groups, nullptr);
  choose(*groups, "", kNewGroup, [&] {
    host.expect_sheet("SIP User Account Group Wizard", [&](ui::PropertySheet& sheet) {
      // The first Next leaves the opening page. The active page changes with every Next, so it is
      // asked for again before typing and not kept.
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      sheet.active_page()->type(161, group_name);
      sheet.active_page()->type(160, "sip.example");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
    });
  });
  EXPECT_EQ(host.pending(), 0u);
  const auto groups_made = stored_groups();
  // This has to hold before going on, because the user wizard below picks this very group from its
  // list.
  ASSERT_EQ(std::count(groups_made.begin(), groups_made.end(), group_name), 1);
  EXPECT_GE(row_named(*groups, group_name), 0);

  Browser* users =
      zlt::testing::open_path(app, {"Branch offices", "Head office 6.2 (offline)", "Network", "Internal SIP", "SIP user accounts"});
  ASSERT_NE(users, nullptr);
  std::string number;
  choose(*users, "", kNewUser, [&] {
    host.expect_sheet("SIP User Account Wizard", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      ui::PropertyPage& general = *sheet.active_page();
      const auto& groups_box = general.ctl(1000).items;
      // The group's position is not fixed, as the database may hold others, so it is found by its
      // text; -1 remains if it is not offered.
      int at = -1;
      for (size_t i = 0; i < groups_box.size(); ++i)
        if (groups_box[i].text == group_name) at = static_cast<int>(i);
      ASSERT_GE(at, 0);
      general.select(1000, at);
      // A free number as the completion offers it.
      for (char digit = '1'; digit <= '9' && number.empty(); ++digit) {
        // One digit is typed at a time until the completion offers something: if "1" brings no
        // rows, "2" is tried, and so on to "9". The first number offered is kept and ends the
        // loop.
        general.type(1001, std::string(1, digit));
        const auto& offered = general.ctl(1001).popup.rows;
        if (!offered.empty()) number = offered.front();
      }
      ASSERT_FALSE(number.empty()) << "the completion offers a free number";
      general.type(1001, number);
      // The SIP id is left as prefilled, which is why the stored SIP ids are searched for the call
      // number further down.
      EXPECT_EQ(general.text(1002), number) << "the SIP id follows the call number";
      general.type(1003, "2");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      sheet.active_page()->type(1005, "wizard-user");
      sheet.active_page()->type(1006, "Secret-123456");
      sheet.active_page()->type(1007, "Secret-123456");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
    });
  });
  EXPECT_EQ(host.pending(), 0u);
  // Checked again outside the script, because a failed ASSERT in there ends the script and not the
  // test.
  ASSERT_FALSE(number.empty());
  const auto users_made = stored_users();
  ASSERT_EQ(std::count(users_made.begin(), users_made.end(), number), 1);
  ASSERT_GE(row_named(*users, number), 0);

  const std::string changed = "sip-wizard-changed";
  choose(*users, number, kProperties, [&] {
    host.expect_sheet("SIP User Account", [&](ui::PropertySheet& sheet) {
      sheet.page(0).type(1002, changed);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  const auto users_edited = stored_users();
  EXPECT_EQ(std::count(users_edited.begin(), users_edited.end(), changed), 1);
  choose(*users, number, kDeleteUser, [&] { host.expect_message("wizard-user?", ui::IDYES); });
  const auto users_after = stored_users();
  EXPECT_EQ(std::count(users_after.begin(), users_after.end(), changed), 0);

  // The group goes last, after the user that belonged to it, and through the browser opened at the
  // start of the test.
  choose(*groups, group_name, kDeleteGroup, [&] { host.expect_message("group " + group_name + "?", ui::IDYES); });
  EXPECT_EQ(host.pending(), 0u);
  const auto groups_after = stored_groups();
  EXPECT_EQ(std::count(groups_after.begin(), groups_after.end(), group_name), 0);
}

}  // namespace
