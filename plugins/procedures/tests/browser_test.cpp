// The procedure codes and the feature overview's options in a browser window on the test
// catalogue's offline system (its real offline database), with the modules loaded from the
// module directory as the program loads them: the user creates a procedure code on the sheet
// and deletes it through the folder's menu, and switches an option on and off again on the
// overview's "Advanced" page; what the database holds is read back through the service API in a
// session of its own.
#include <gtest/gtest.h>

#include <array>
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

namespace ui = platform::ui;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kProperties = 4, kNew = 5, kDelete = 6;  // offsets of the procedure menu
constexpr unsigned kSystemProperties = 15;                  // of the system folder's row menu
constexpr int IDC_CODE = 120, IDC_INTERNAL = 127, IDC_CO = 126, IDC_TIE = 129, IDC_POST = 132;
constexpr int IDC_OPTION_LIST = 202;

class ProceduresBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(PROCEDURES_PATH); }
  void SetUp() override {
    start("frvprocedures-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH,
                      PROCEDURES_PATH});
  }

  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  // The procedure codes the numbering plan holds, as "code/procedure".
  std::vector<std::string> codes_in_database() {
    std::vector<std::string> out;
    in_own_session([&](telvo::ITelvo10* server) {
      unsigned filter = 0x1000;
      vs_cookie_t* first = nullptr;
      ASSERT_EQ(server->rnpsearch_begin(&filter, &first), S_OK);
      vs_cookie_t at = *first;  // the cursor bytes are freed when the next cursor replaces them
      platform::com::CoTaskMemFree(first);
      for (;;) {
        vs_rnpsearch_next_arg_t arg{at, 20};
        vs_rnpsearchinfolistinfo_t* batch = nullptr;
        ASSERT_EQ(server->rnpsearch_next(&arg, &batch), S_OK);
        const u_int n = batch->rnpinfolist.vs_rnpinfolist_t_len;
        for (u_int i = 0; i < n; ++i) {
          const vs_rnpinfo_t& r = batch->rnpinfolist.vs_rnpinfolist_t_val[i];
          if (r.type == VS_RNPPROZEDUR)
            out.push_back(std::string(r.rnr.kw, strnlen(r.rnr.kw, 4)) + "/" +
                          std::to_string(static_cast<int>(r.infostruct.proz)));
          platform::com::CoTaskMemFree(r.zweitrnrlist.vs_tlnrnrlist_t_val);
        }
        platform::com::CoTaskMemFree(at.cookie.cookie_val);
        at = batch->cookie;
        platform::com::CoTaskMemFree(batch->rnpinfolist.vs_rnpinfolist_t_val);
        platform::com::CoTaskMemFree(batch);
        if (n == 0) break;
      }
      vs_bool_t* done = nullptr;
      server->rnpsearch_end(&at, &done);
      platform::com::CoTaskMemFree(done);
      platform::com::CoTaskMemFree(at.cookie.cookie_val);
    });
    return out;
  }

  std::array<unsigned, 4> options_in_database() {
    std::array<unsigned, 4> out{};
    in_own_session([&](telvo::ITelvo10* server) {
      vs_vtoptionmask_t* mask = nullptr;
      ASSERT_EQ(server->vtoptionmask_get2(&mask), S_OK);
      out = {mask->optionmask1, mask->optionmask2, mask->optionmask3, mask->optionmask4};
      platform::com::CoTaskMemFree(mask);
    });
    return out;
  }

  template <class Then>
  void menu_command(Browser& browser, unsigned offset, Then&& then) {
    host.expect_popup(kFolderFirst + offset);
    then();
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    int list = 0;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list = id;
    view->context_menu(list, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

TEST_F(ProceduresBrowserTest, AProcedureCodeIsCreatedOnTheSheetAndDeletedThroughTheMenu) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "System features", "Procedures"});
  ASSERT_NE(browser, nullptr);
  ui::ListControl& list = list_of(*browser);
  // A procedure that may have a code internally.
  int row = -1;
  for (int i = 0; i < list.count() && row < 0; ++i)
    if (list.item_text(i, 1) != "-") row = i;
  ASSERT_GE(row, 0) << ::testing::PrintToString(rows(*browser));
  const std::string procedure = list.item_text(row, 0);
  const std::vector<std::string> before = codes_in_database();
  std::string made;
  list.user_select(row);
  menu_command(*browser, kNew, [&] {
    host.expect_sheet("Add new procedure", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      // The first free code the system offers in a group.
      for (const char* code : {"*791", "*792", "*793", "*794", "*795", "*796"}) {
        page.set_text(IDC_CODE, code);
        for (int box : {IDC_INTERNAL, IDC_CO, IDC_TIE, IDC_POST})
          if (page.is_enabled(box)) {
            if (page.check_state(box) != 1) page.set_check(box, 1);
            made = code;
          }
        if (!made.empty()) break;
      }
      ASSERT_FALSE(made.empty()) << "no free code";
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  std::vector<std::string> held = codes_in_database();
  auto holds = [&](const std::vector<std::string>& codes) {
    for (const std::string& c : codes)
      if (c.rfind(made + "/", 0) == 0) return true;
    return false;
  };
  ASSERT_TRUE(holds(held)) << ::testing::PrintToString(held);
  EXPECT_FALSE(holds(before));

  // The folder shows the new code on a row of the procedure; Delete takes it off.
  int shown = -1;
  for (int i = 0; i < list_of(*browser).count() && shown < 0; ++i)
    for (int c = 1; c <= 4; ++c)
      if (list_of(*browser).item_text(i, c) == made && list_of(*browser).item_text(i, 0) == procedure) shown = i;
  ASSERT_GE(shown, 0) << ::testing::PrintToString(rows(*browser));
  list_of(*browser).user_select(shown);
  menu_command(*browser, kDelete, [&] { host.expect_message("delete the procedure", ui::IDYES); });
  EXPECT_FALSE(holds(codes_in_database()));
  (void)kProperties;
}

TEST_F(ProceduresBrowserTest, AnOptionIsSwitchedOnAndOffOnTheAdvancedPage) {
  const std::array<unsigned, 4> before = options_in_database();
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)"});
  ASSERT_NE(browser, nullptr);
  const int row = row_named(*browser, "System features");
  ASSERT_NE(row, -1) << ::testing::PrintToString(rows(*browser));
  auto toggle_first = [&] {
    list_of(*browser).user_select(row);
    menu_command(*browser, kSystemProperties, [&] {
      host.expect_sheet("System features", [&](ui::PropertySheet& sheet) {
        ASSERT_EQ(sheet.page_count(), 2);
        ASSERT_TRUE(sheet.select_page(1));
        ui::ListControl& options = *sheet.page(1).ctl(IDC_OPTION_LIST).list;
        ASSERT_GT(options.count(), 0);
        EXPECT_EQ(options.item_text(0), "Option 1");
        options.click_check(0);
        ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
      });
    });
  };
  toggle_first();
  const std::array<unsigned, 4> switched = options_in_database();
  EXPECT_EQ(switched[0] & 1u, (before[0] & 1u) ^ 1u);
  toggle_first();
  EXPECT_EQ(options_in_database()[0] & 1u, before[0] & 1u);
}

}  // namespace
