// The paging folder in a browser window on the test catalogue's offline system (its real offline
// database): a display telephone put on the system through the service interface in a session of
// its own is listed under "Paging"; the user switches it to text and speech, gives it a paging
// number on its page, changes the general paging settings on the background menu's page and
// deletes the terminal, each step read back through the service. With the subscriber dialog
// registered, Open shows the subscriber sheet for the row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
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
constexpr unsigned kOpen = 32769 - 0x8000, kProperties = 32770 - 0x8000, kTextAndSpeech = 32773 - 0x8000;
constexpr unsigned kShift = 0x04;
const char* const kSystem = "Head office (offline)";

template <size_t N>
std::string text(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}

class PagingBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(PAGING_PATH); }
  void SetUp() override {
    start("frvpaging-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, PAGING_PATH, SUBSCRIBER_PATH});
  }

  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  // A display telephone (a model that pages) on the first free port: its call number.
  std::string make_display_phone() {
    std::string number;
    in_own_session([&](telvo::ITelvo10* s) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(s->rainfo2list_get(&frames), S_OK);
      ASSERT_GT(frames->vs_rainfo2list_t_len, 0u);
      vs_bginfo3list_t* modules = nullptr;
      ASSERT_EQ(s->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
      for (u_int i = 0; modules && i < modules->vs_bginfo3list_t_len && number.empty(); ++i) {
        for (unsigned port = 1; port <= 8 && number.empty(); ++port) {
          vs_eginfo2_t* proposal = nullptr;
          if (s->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, port, static_cast<vs_egtyp_t>(1), &proposal) != S_OK)
            continue;
          vs_eginfo2_t* made = nullptr;
          if (s->eg_create2(proposal, &made) == S_OK && made) {
            made->egtyphw = static_cast<vs_egtyphw_t>(6);  // a display telephone
            vs_eginfo2_t* written = nullptr;
            EXPECT_EQ(s->eginfo2_set(made, &written), S_OK);
            com::CoTaskMemFree(written);
            number = text(made->rnr.tlnrnr);
          }
          com::CoTaskMemFree(proposal);
          com::CoTaskMemFree(made);
        }
      }
      zlt::testing::free_list_answer(modules);
      zlt::testing::free_list_answer(frames);
    });
    return number;
  }

  // The paging terminals the service lists, by call number.
  std::vector<vs_pgeginfo_t> paging_terminals() {
    std::vector<vs_pgeginfo_t> out;
    in_own_session([&](telvo::ITelvo10* s) {
      vs_cookie_t* begin = nullptr;
      ASSERT_EQ(s->pgegsearch_begin(3, &begin), S_OK);
      vs_cookie_t at = *begin;
      std::vector<vs_pgegsearchinfo_t*> batches;
      for (;;) {
        vs_pgegsearchinfo_t* batch = nullptr;
        ASSERT_EQ(s->pgegsearch_next(&at, 20, &batch), S_OK);
        batches.push_back(batch);
        at = batch->cookie;
        const auto& list = batch->pgeginfolist;
        if (list.vs_pgeginfolist_t_len == 0) break;
        out.insert(out.end(), list.vs_pgeginfolist_t_val, list.vs_pgeginfolist_t_val + list.vs_pgeginfolist_t_len);
      }
      EXPECT_EQ(s->pgegsearch_end(&at), S_OK);
      for (auto* b : batches) {
        com::CoTaskMemFree(b->cookie.cookie.cookie_val);
        com::CoTaskMemFree(b->pgeginfolist.vs_pgeginfolist_t_val);
        com::CoTaskMemFree(b);
      }
      com::CoTaskMemFree(begin->cookie.cookie_val);
      com::CoTaskMemFree(begin);
    });
    return out;
  }
  std::optional<vs_pgeginfo_t> paging_terminal(const std::string& number) {
    for (const vs_pgeginfo_t& r : paging_terminals())
      if (text(r.eginfo2.rnr.tlnrnr) == number) return r;
    return std::nullopt;
  }
  vs_pagingallg_t general() {
    vs_pagingallg_t out{};
    in_own_session([&](telvo::ITelvo10* s) {
      vs_pagingallg_t* got = nullptr;
      ASSERT_EQ(s->pagingallg_get(&got), S_OK);
      out = *got;
      com::CoTaskMemFree(got);
    });
    return out;
  }

  // The user's context menu: on row `row` (none: the folder background), choosing `command`.
  template <class Then>
  void choose(Browser& browser, int row, unsigned command, Then&& then) {
    // The background menu comes up where no row is selected (a click on empty space).
    if (row >= 0) list_of(browser).user_select(row);
    else list_of(browser).select_only(-1);
    host.expect_popup(kFolderFirst + command);
    then();
    auto* view = ui::Window::from_handle(browser.view_window());
    int list = 1;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list = id;
    view->context_menu(list, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

// General settings the system refuses (an application number a telephone holds) are shown in a
// box; the sheet stays open with what the user typed, and the database keeps its settings.
TEST_F(PagingBrowserTest, RefusedGeneralSettingsKeepTheSheetOpenWithTheEdit) {
  const std::string taken = make_display_phone();
  ASSERT_FALSE(taken.empty());
  const vs_pagingallg_t before = general();
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Paging"});
  ASSERT_NE(browser, nullptr);
  std::string kept;
  bool ended = true;
  choose(*browser, -1, kProperties, [&] {
    host.expect_sheet("Paging", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.page(0).is_enabled(1011));
      sheet.page(0).type(1011, taken);
      sheet.page(0).type(1012, "Ward pager");
      host.expect_message("", ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      ended = sheet.ended();
      kept = sheet.page(0).text(1011) + "/" + sheet.page(0).text(1012);
      sheet.press(ui::SheetButton::Cancel);
    });
  });
  EXPECT_FALSE(ended);
  EXPECT_EQ(kept, taken + "/Ward pager");
  const vs_pagingallg_t after = general();
  EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
}

TEST_F(PagingBrowserTest, ATerminalGetsAPagingNumberTheSettingsChangeAndTheTerminalIsDeleted) {
  const std::string number = make_display_phone();
  ASSERT_FALSE(number.empty());
  ASSERT_TRUE(paging_terminal(number).has_value()) << "the service lists the new display telephone";

  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Paging"});
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(rows(*browser).size(), paging_terminals().size());
  int row = row_named(*browser, number);
  ASSERT_GE(row, 0) << ::testing::PrintToString(rows(*browser));

  // Text and speech: the system gives the terminal a paging key with a number.
  choose(*browser, row, kTextAndSpeech, [] {});
  auto now = paging_terminal(number);
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(now->pgtyp, 3u);

  // Its page takes a new paging number.
  const std::string wanted = "c007";
  row = row_named(*browser, number);
  choose(*browser, row, kProperties, [&] {
    host.expect_sheet("Properties", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_TRUE(page.is_enabled(1012));
      page.type(1012, wanted);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  now = paging_terminal(number);
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(text(now->pgrnr.tlnrnr), wanted);

  // Applied, then cancelled: the system and the page opened again both hold the applied number.
  const std::string applied = "c008";
  choose(*browser, row_named(*browser, number), kProperties, [&] {
    host.expect_sheet("Properties", [&](ui::PropertySheet& sheet) {
      sheet.page(0).type(1012, applied);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
      sheet.press(ui::SheetButton::Cancel);
    });
  });
  EXPECT_EQ(text(paging_terminal(number)->pgrnr.tlnrnr), applied);
  std::string shown;
  choose(*browser, row_named(*browser, number), kProperties, [&] {
    host.expect_sheet("Properties", [&](ui::PropertySheet& sheet) {
      shown = sheet.page(0).text(1012);
      sheet.press(ui::SheetButton::Cancel);
    });
  });
  EXPECT_EQ(shown, applied);

  // The general settings on the background menu's page.
  choose(*browser, -1, kProperties, [&] {
    host.expect_sheet("Paging", [&](ui::PropertySheet& sheet) {
      // The system keeps the application's name with its number.
      EXPECT_TRUE(sheet.page(0).is_enabled(1011));
      sheet.page(0).type(1011, "790");
      sheet.page(0).type(1012, "Ward pager");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  EXPECT_EQ(text(general().apprnr.tlnrnr), "790");
  EXPECT_EQ(text(general().appname.tlnname), "Ward pager");

  // Open shows the subscriber sheet of the row's terminal.
  row = row_named(*browser, number);
  choose(*browser, row, kOpen, [&] {
    host.expect_sheet("", [](ui::PropertySheet& sheet) { sheet.press(ui::SheetButton::Cancel); });
  });

  // Delete (the view's Shift+Delete) after the question.
  row = row_named(*browser, number);
  list_of(*browser).user_select(row);
  host.expect_message("delete the extension " + number, ui::IDYES);
  EXPECT_TRUE(browser->key(ui::VK_DELETE, kShift));
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_FALSE(paging_terminal(number).has_value());
}

}  // namespace
