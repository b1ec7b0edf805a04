// The DECT folders as a user meets them in the browser on the test catalogue's offline systems
// (real offline databases): the handset wizard makes a handset with its own proposals on release
// 4.0 and 6.2, found through ppsearch_next2, and Delete removes it; a fixed part made by a second
// program is listed and opens the hardware plug-in's fixed-part page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "dect_module.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "radio.h"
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

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu

void free_cursor(vs_cookie_t* cursor) {
  if (!cursor) return;
  com::CoTaskMemFree(cursor->cookie.cookie_val);
  com::CoTaskMemFree(cursor);
}

class RadioBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(RADIO_PATH); }
  void SetUp() override {
    start("frvradio-browser", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, HARDWARE_PATH, RADIO_PATH});
    in_own_session([&](telvo::ITelvo10* server) { zlt::testing::make_up0_in_second_frame(server, up0_); });
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
  // The call numbers of the handsets a second program reads with ppsearch_next2 on the database
  // in `dir` (interface version 10 or 15).
  std::vector<std::string> handsets(const std::string& dir, unsigned version) {
    std::vector<std::string> out;
    zlt::testing::in_offline_session_of<telvo::ITelvo10>(dir, version, [&](telvo::ITelvo10* server) {
      vs_cookie_t* cursor = nullptr;
      ASSERT_EQ(server->ppsearch_begin(&cursor), S_OK);
      for (;;) {
        vs_ppsearchinfo2_t* batch = nullptr;
        ASSERT_EQ(server->ppsearch_next2(cursor, 20, &batch), S_OK);
        free_cursor(cursor);
        cursor = static_cast<vs_cookie_t*>(com::CoTaskMemAlloc(sizeof(vs_cookie_t)));
        *cursor = batch->cookie;
        const u_int n = batch->ppinfo2list.vs_ppinfo2list_t_len;
        for (u_int i = 0; i < n; ++i) {
          const auto& r = batch->ppinfo2list.vs_ppinfo2list_t_val[i];
          out.emplace_back(r.rnr.tlnrnr, strnlen(r.rnr.tlnrnr, 4));
        }
        com::CoTaskMemFree(batch->ppinfo2list.vs_ppinfo2list_t_val);
        com::CoTaskMemFree(batch);
        if (n == 0) break;
      }
      EXPECT_EQ(server->ppsearch_end(cursor), S_OK);
      free_cursor(cursor);
    });
    return out;
  }
  std::vector<std::string> handsets() { return handsets(zlt::testing::head_office_database(data_), 10); }
  // The view's context menu, from which the user picks what expect_popup named.
  static void context_menu(Browser& browser) {
    ui::Window::from_handle(browser.view_window())->context_menu(1, ui::Point{10, 10});
  }

  vs_bginfo3_t up0_{};
};

// The handset wizard on the catalogue's online system (a fake server): "New..." creates a handset that a second session
// finds through ppsearch_next5, and Delete removes it.
TEST_F(RadioBrowserTest, TheWizardMakesAHandsetThatASecondSessionFindsAndDeleteRemoves) {
  auto on_the_branch = [](auto&& body) {
    com::ComPtr<telvo::ITelvo15> server;
    ASSERT_EQ(com::CoCreateInstance(com::make_guid("A30714B6-06BD-11D3-AD86-00E02935D8C8"), nullptr, com::CLSCTX_ALL,
                                    telvo::ITelvo15::iid, server.put_void()),
              S_OK);
    telvo::TELVOSESSION2 session{};
    session.uTelvoVersion = 15;
    ASSERT_EQ(server->OpenSession2(&session), S_OK);
    body(server.get());
    EXPECT_EQ(server->CloseSession(), S_OK);
  };
  auto branch_handsets = [&] {
    std::vector<std::string> out;
    on_the_branch([&](telvo::ITelvo15* server) {
      vs_cookie_t* cursor = nullptr;
      ASSERT_EQ(server->ppsearch_begin(&cursor), S_OK);
      for (;;) {
        vs_ppsearchinfo5_t* batch = nullptr;
        ASSERT_EQ(server->ppsearch_next5(cursor, 20, &batch), S_OK);
        free_cursor(cursor);
        cursor = static_cast<vs_cookie_t*>(com::CoTaskMemAlloc(sizeof(vs_cookie_t)));
        *cursor = batch->cookie;
        const u_int n = batch->eginfo5list.vs_eginfo5list_t_len;
        for (u_int i = 0; i < n; ++i) {
          const auto& r = batch->eginfo5list.vs_eginfo5list_t_val[i];
          out.emplace_back(r.rnr.tlnrnr, strnlen(r.rnr.tlnrnr, 4));
        }
        com::CoTaskMemFree(batch->eginfo5list.vs_eginfo5list_t_val);
        com::CoTaskMemFree(batch);
        if (n == 0) break;
      }
      EXPECT_EQ(server->ppsearch_end(cursor), S_OK);
      free_cursor(cursor);
    });
    return out;
  };

  BrowserApp app;
  Browser* browser =
      zlt::testing::open_path(app, {"Branch offices", "Branch (online)", "DECT", "Portable Parts"});
  ASSERT_NE(browser, nullptr);
  std::string number;
  host.expect_popup(kFolderFirst + 4);  // "New..."
  host.expect_sheet("PP wizard", [&](ui::PropertySheet& wizard) {
    // The fake server has no system parameters: the IPEI's length limits cannot be read, which
    // the page says when it loads and when it saves its fields.
    host.expect_message("Not implemented", ui::IDOK);
    wizard.press(ui::SheetButton::Next);
    auto& page = wizard.page(1);
    number = page.text(frvradio::IDC_PP_CALL_NUMBER);
    page.type(frvradio::IDC_PP_NAME, "Mobile one");
    host.expect_message("Not implemented", ui::IDOK);
    page.click(frvradio::IDC_PP_CONFIGURE);
    EXPECT_EQ(page.ctl(frvradio::IDC_PP_LIST).list->count(), 1);
    wizard.press(ui::SheetButton::Next);
    wizard.press(ui::SheetButton::Finish);
  });
  context_menu(*browser);
  EXPECT_EQ(host.pending(), 0u);
  ASSERT_FALSE(number.empty());
  auto found = branch_handsets();
  EXPECT_EQ(found, std::vector<std::string>{number});
  const int row = row_named(*browser, number);
  ASSERT_GE(row, 0) << "the new handset's row";

  list_of(*browser).user_select(row);
  host.expect_popup(kFolderFirst + 3);  // "Delete"
  host.expect_message("Do you really want to delete the portable part " + number + "?", ui::IDYES);
  context_menu(*browser);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_TRUE(branch_handsets().empty());
  EXPECT_LT(row_named(*browser, number), 0);
}

TEST_F(RadioBrowserTest, AFixedPartMadeElsewhereIsListedAndOpensItsPage) {
  vs_fpinfo_t fp{};
  in_own_session([&](telvo::ITelvo10* server) {
    vs_fpinfo_t* proposal = nullptr;
    ASSERT_EQ(server->fpinfo_default(up0_.bgid, 1, &proposal), S_OK);
    vs_fpinfo_t* made = nullptr;
    ASSERT_EQ(server->fp_create(proposal, &made), S_OK);
    fp = *made;
    com::CoTaskMemFree(proposal);
    com::CoTaskMemFree(made);
  });
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "DECT", "Fixed Parts"});
  ASSERT_NE(browser, nullptr);
  const int row = row_named(*browser, std::to_string(fp.fpnr));
  ASSERT_GE(row, 0);
  list_of(*browser).user_select(row);
  bool page_158 = false;
  host.expect_popup(kFolderFirst + 2);  // "Properties"
  host.expect_sheet("", [&](ui::PropertySheet& sheet) {
    for (int i = 0; i < sheet.page_count(); ++i) page_158 = page_158 || sheet.page(i).template_id() == 158;
    sheet.press(ui::SheetButton::Cancel);
  });
  context_menu(*browser);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_TRUE(page_158);
}

// (Last: the folder's probes for later interfaces leave their error objects on the thread, which
// the fake server of the test above would then report in place of its own.)
// On both offline systems (release 4.0 asks for the default of module 0; 6.2 offers the modules
// that carry handsets) the folder lists what a second program reads with ppsearch_next2, and the
// wizard makes a handset with what it proposes: the new row is in the wizard's list, in the folder
// and in the database; Delete takes it away again.
TEST_F(RadioBrowserTest, TheWizardMakesAHandsetOnEitherOfflineSystemWithItsProposals) {
  struct System {
    const char* name;
    std::string dir;
    unsigned version;
  };
  const System systems[] = {
      {"Head office (offline)", zlt::testing::head_office_database(data_), 10},
      {"Head office 6.2 (offline)", zlt::testing::head_office_62_database(data_), 15},
  };
  zlt::testing::in_offline_session_of<telvo::ITelvo10>(systems[1].dir, 15, [&](telvo::ITelvo10* server) {
    vs_bginfo3_t up0{};
    zlt::testing::make_up0_in_second_frame(server, up0);
  });
  for (const System& system : systems) {
    SCOPED_TRACE(system.name);
    const auto before = handsets(system.dir, system.version);
    BrowserApp app;
    Browser* browser = system.version < 15
                           ? zlt::testing::open_path(app, {system.name, "DECT", "Portable Parts"})
                           : zlt::testing::open_path(app, {"Branch offices", system.name, "DECT", "Portable Parts"});
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(zlt::testing::rows(*browser), before);
    std::string number;
    size_t listed = 0;
    host.expect_popup(kFolderFirst + 4);  // "New..."
    host.expect_sheet("PP wizard", [&](ui::PropertySheet& wizard) {
      wizard.press(ui::SheetButton::Next);
      auto& page = wizard.page(1);
      EXPECT_GT(page.ctl(frvradio::IDC_PP_TYPE).items.size(), 0u);
      number = page.text(frvradio::IDC_PP_CALL_NUMBER);
      page.type(frvradio::IDC_PP_NAME, "Mobile one");
      page.click(frvradio::IDC_PP_CONFIGURE);
      listed = static_cast<size_t>(page.ctl(frvradio::IDC_PP_LIST).list->count());
      wizard.press(ui::SheetButton::Next);
      wizard.press(ui::SheetButton::Finish);
    });
    context_menu(*browser);
    EXPECT_EQ(host.pending(), 0u);
    ASSERT_FALSE(number.empty());
    EXPECT_EQ(listed, 1u);
    auto after = handsets(system.dir, system.version);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_NE(std::find(after.begin(), after.end(), number), after.end());
    const int row = row_named(*browser, number);
    ASSERT_GE(row, 0) << "the new handset's row";

    list_of(*browser).user_select(row);
    host.expect_popup(kFolderFirst + 3);  // "Delete"
    host.expect_message("Do you really want to delete the portable part " + number + "?", ui::IDYES);
    context_menu(*browser);
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_EQ(handsets(system.dir, system.version), before);
  }
}

}  // namespace
