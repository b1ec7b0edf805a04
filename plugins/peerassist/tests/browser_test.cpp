// The Q.SIG-IP folder as a user goes on the test catalogue's offline systems, with the root,
// list-view, offline server, catalogue, external-side, dialog and wizard modules loaded as the
// program loads them: system, External, Q.SIG-IP; New runs the wizard, which creates the
// connection; Properties opens the Q.SIG-over-IP sheet on it; Delete removes it. After each step
// the connections are read back through the service API in a session of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "ferovan/search.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "ui/list_control.h"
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

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kNew = 32769 - 0x8000, kDelete = 32770 - 0x8000, kProperties = 32771 - 0x8000;
constexpr int kNameEdit = 206, kSheetNameEdit = 220;

std::string text_of(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

struct Stored {
  unsigned bundle;
  std::string name;  // as qsigipinfo2_get gives it
};

class QsigipRoadTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(PEERASSIST_PATH); }
  void SetUp() override {
    start("frvpeerassist-browser", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, LINES_PATH, PEERDLG_PATH,
                      PEERASSIST_PATH});
  }

  // The connections the service lists on `db`, each with the name its own record gives.
  template <class I>
  static std::vector<Stored> stored(I* server) {
    std::vector<Stored> out;
    vs_qsigipsearchfilter_t all{VS_QSIGIPSEARCH_ALL};
    Ferovan::SearchRange<vs_qsigipsearchinfolistinfo_t> search(
        [&](vs_cookie_t** c) { return server->qsigipsearch_begin(&all, c); },
        [&](vs_cookie_t* cursor, vs_qsigipsearchinfolistinfo_t** batch) {
          vs_qsigipsearch_next_arg_t arg{*cursor, 50};
          return server->qsigipsearch_next(&arg, batch);
        },
        [&](vs_cookie_t* cursor) {
          vs_bool_t* done = nullptr;
          const com::HRESULT hr = server->qsigipsearch_end(*cursor, &done);
          com::CoTaskMemFree(done);
          return hr;
        });
    std::vector<vs_id_t> ids;
    for (auto batch : search)
      for (const vs_qsigipinfo_t& r : batch) ids.push_back(r.qsigipid);
    EXPECT_EQ(search.finish(), S_OK);
    for (const vs_id_t& id : ids) {
      vs_qsigipinfo2_t* r = nullptr;
      EXPECT_EQ(server->qsigipinfo2_get(id, &r), S_OK);
      if (!r) continue;
      out.push_back({r->ipbndlinfo.bndlnr, text_of(r->name.qsigipname, sizeof r->name.qsigipname)});
      com::CoTaskMemFree(r);
    }
    return out;
  }

  // The user's context menu: on row `row` (none: the folder background), choosing `command`;
  // `then` queues what the command shows.
  template <class Then>
  void choose(Browser& browser, int row, unsigned command, Then&& then) {
    if (row >= 0) list_of(browser).user_select(row);
    host.expect_popup(kFolderFirst + command);
    then();
    // The view makes its list anew when the folder announces a change: the list's id now.
    auto* view = ui::Window::from_handle(browser.view_window());
    int list = 1;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list = id;
    view->context_menu(list, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }

  // The whole road on the system at `path`, checked against the service through `session`.
  template <class Session>
  void walk(std::initializer_list<std::string> path, Session&& session) {
    std::vector<Stored> before;
    session([&](auto* server) { before = stored(server); });
    BrowserApp app;
    Browser* browser = zlt::testing::open_path(app, path);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(rows(*browser).size(), before.size());

    // New: the wizard, a name typed on its General page, Next to the end and Finish.
    choose(*browser, -1, kNew, [&] {
      host.expect_sheet("Q.SIG-IP wizard", [](ui::PropertySheet& sheet) {
        ASSERT_GT(sheet.page_count(), 1) << "the wizard shows its pages, not the fatal-error page";
        ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
        sheet.active_page()->type(kNameEdit, "Branch");
        while (sheet.active_index() + 1 < sheet.page_count()) ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
        ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
      });
    });
    std::vector<Stored> now;
    session([&](auto* server) { now = stored(server); });
    ASSERT_EQ(now.size(), before.size() + 1);
    const Stored made = now.back();
    EXPECT_EQ(made.name, "Branch");
    const std::string row_text = "Q.SIG-IP (" + std::to_string(made.bundle) + ")";
    int row = row_named(*browser, row_text);
    ASSERT_GE(row, 0) << ::testing::PrintToString(rows(*browser));
    EXPECT_EQ(list_of(*browser).item_text(row, 1), made.name);

    // Properties: the Q.SIG-over-IP sheet of that connection; a new name is written.
    choose(*browser, row, kProperties, [&] {
      host.expect_sheet("Properties of Q.SIG-IP (" + std::to_string(made.bundle) + ")", [](ui::PropertySheet& sheet) {
        sheet.page(0).type(kSheetNameEdit, "Renamed");
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
      });
    });
    session([&](auto* server) { now = stored(server); });
    ASSERT_EQ(now.size(), before.size() + 1);
    EXPECT_EQ(now.back().name, "Renamed");
    row = row_named(*browser, row_text);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list_of(*browser).item_text(row, 1), "Renamed");

    // Delete, confirmed: gone from the database and from the list.
    choose(*browser, row, kDelete, [&] {
      host.expect_message("Do you really want to delete the Q.SIG-IP entry " + std::to_string(made.bundle), ui::IDYES);
    });
    session([&](auto* server) { now = stored(server); });
    EXPECT_EQ(now.size(), before.size());
    EXPECT_EQ(row_named(*browser, row_text), -1);
  }
};

TEST_F(QsigipRoadTest, NewPropertiesAndDeleteOnTheOfflineSystem) {
  const std::string db = zlt::testing::head_office_database(data_);
  walk({"Head office (offline)", "External", "Q.SIG-IP"}, [&](auto&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(db, [&](telvo::ITelvo10* server) { body(server); });
  });
}

// Release 6.2: the wizard creates through the later record (qsigip_create3).
TEST_F(QsigipRoadTest, OnARelease62SystemTheWizardCreatesThroughTheLaterRecord) {
  const std::string db = zlt::testing::head_office_62_database(data_);
  walk({"Branch offices", "Head office 6.2 (offline)", "External", "Q.SIG-IP"}, [&](auto&& body) {
    zlt::testing::in_release62_session(db, [&](telvo::ITelvo15* server) { body(server); });
  });
}

}  // namespace
