// The macro folder in a browser window on the test catalogue's offline systems (their real
// offline databases), with the root, list-view, offline server, catalogue, feature-overview and
// macro modules loaded from the module directory as the program loads them: the user opens the
// system, "System features" and "Macros for terminals and events", creates, changes and deletes
// macros through the sheet; what the database holds is read back through the service API in a
// session of its own.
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

namespace ui = platform::ui;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
// Offsets of the folder's menu commands; menu_command adds kFolderFirst, so Delete is picked as
// 0x1000 + 15 = 0x100F.
constexpr unsigned kNew = 13, kProperties = 14, kDelete = 15;
// The sheet's controls by number, since this file includes no header of the macro module; they
// have to agree with that module's dialog resources.
constexpr int IDC_NUMBER = 207, IDC_LABEL = 204, IDC_DISPLAY = 202, IDC_CODE = 206;

// Checks go past the browser: `list_bytes` and `stored` read the database itself, so a row that
// looks right while the record was not written still fails a test.
class MacrosBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(MACROS_PATH); }
  void SetUp() override {
    start("frvmacros-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH, MACROS_PATH});
  }

  // The macro list of the head office's database as stored, element bytes one after another.
  std::string list_bytes() {
    std::string out;
    // An ASSERT inside the lambda leaves just the lambda, so after a failed read the caller goes
    // on with an empty string.
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* server) {
      vs_appmakro2list_t* list = nullptr;
      ASSERT_EQ(server->appmakro2list_get(&list), S_OK);
      // Copies the raw records before the answer is freed. Bytes behind a text's terminator are
      // included, so comparing two results also notices changes that no displayed text would show.
      out.assign(reinterpret_cast<const char*>(list->vs_appmakro2list_t_val),
                 sizeof(vs_appmakro2_t) * list->vs_appmakro2list_t_len);
      zlt::testing::free_list_answer(list);
    });
    return out;
  }
  // The stored text of macro record `nr`, or "<none>".
  std::string stored(uint32_t nr) {
    const std::string bytes = list_bytes();
    for (size_t at = 0; at + sizeof(vs_appmakro2_t) <= bytes.size(); at += sizeof(vs_appmakro2_t)) {
      vs_appmakro2_t m;
      // Copied into a record of its own because the string's bytes need not be aligned for the
      // type. strnlen covers a text that fills its field and has no terminator.
      std::memcpy(&m, bytes.data() + at, sizeof m);
      if (m.nr == nr) return std::string(m.makro, strnlen(m.makro, sizeof m.makro));
    }
    return "<none>";
  }
  // Stores a record directly, before the browser opens. `nr` is the stored number, so an event
  // macro is created with 1000 added to the number its row shows.
  void create(uint32_t nr, const std::string& text) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* server) {
      vs_appmakro2_t m{};
      m.nr = nr;
      // The copy is not bounded by the field: `text` has to be shorter than it, and the zeroed
      // record then supplies the terminator.
      std::memcpy(m.makro, text.data(), text.size());
      vs_appmakro2_t* made = nullptr;
      ASSERT_EQ(server->appmakro2_create(&m, &made), S_OK) << nr;
      platform::com::CoTaskMemFree(made);
    });
  }

  template <class Then>
  void menu_command(Browser& browser, unsigned offset, Then&& then) {
    // The scripted host needs its answers queued before the menu opens: first the command to pick,
    // then, through `then`, the sheet or message that this command brings up.
    host.expect_popup(kFolderFirst + offset);
    then();
    // Runs the menu and the dialog behind it to their end before it returns, which is why the
    // expectations may refer to the test's local variables.
    ui::Window::from_handle(browser.view_window())->context_menu(1, ui::Point{10, 10});
    // An expectation still waiting means that a dialog or message did not appear.
    EXPECT_EQ(host.pending(), 0u);
  }
  // The result can be null when the path does not open, so the tests assert it before use.
  Browser* open(BrowserApp& app) {
    return zlt::testing::open_path(app, {"Head office (offline)", "System features", "Macros for terminals and events"});
  }
};

TEST_F(MacrosBrowserTest, AMacroIsCreatedChangedAndDeletedThroughTheSheet) {
  BrowserApp app;
  Browser* browser = open(app);
  ASSERT_NE(browser, nullptr);
  std::string number;
  menu_command(*browser, kNew, [&] {
    host.expect_sheet("New macros", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      number = page.text(IDC_NUMBER);
      page.type(IDC_DISPLAY, "Night");
      // Typed as two lines. The wait already ends in its mark, the second step has none and gets
      // '@' on saving, and the line break is not stored: "5$" and "60  121" become "5$60  121@".
      page.type(IDC_CODE, "5$\r\n60  121");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  ASSERT_FALSE(number.empty());
  // The number shown can be used for the stored record because this is a terminal macro;
  // std::stoul would throw on an empty text, hence the assertion before it.
  const uint32_t nr = static_cast<uint32_t>(std::stoul(number));
  EXPECT_EQ(stored(nr), "Night&5$60  121@");
  ASSERT_NE(row_named(*browser, number), -1) << ::testing::PrintToString(rows(*browser));

  list_of(*browser).user_select(row_named(*browser, number));
  menu_command(*browser, kProperties, [&] {
    host.expect_sheet("Macro for terminals and events", [&](ui::PropertySheet& sheet) {
      // Changes the display text alone; the code expected afterwards proves that saving carries
      // the untouched fields along.
      sheet.page(0).type(IDC_DISPLAY, "Day");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  EXPECT_EQ(stored(nr), "Day&5$60  121@");

  list_of(*browser).user_select(row_named(*browser, number));
  // The question has to name 'Day', so the row must have taken over the change made just before.
  menu_command(*browser, kDelete, [&] { host.expect_message("'Day'", ui::IDYES); });
  EXPECT_EQ(stored(nr), "<none>");
  EXPECT_EQ(row_named(*browser, number), -1);
}

TEST_F(MacrosBrowserTest, MixedMacrosSurviveOkUnchangedByteForByte) {
  create(3, "Night&5$60  121@67  12A   3301234567890@75    12  2        4Fire@54       1211@");
  // Record 1004 is an event macro and appears as row 4, which is why the loop below opens "3" and
  // "4".
  create(1004, "CI:53 6   12&61  122@64  121@80  121@79    12  1@67  12  3451@");
  BrowserApp app;
  Browser* browser = open(app);
  ASSERT_NE(browser, nullptr);
  // Taken after the folder has been opened, so the comparison at the end covers exactly the two
  // sheets closed with OK.
  const std::string before = list_bytes();
  for (const char* number : {"3", "4"}) {
    list_of(*browser).user_select(row_named(*browser, number));
    menu_command(*browser, kProperties, [&] {
      host.expect_sheet("Macro for terminals and events", [&](ui::PropertySheet& sheet) {
        ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
      });
    });
  }
  EXPECT_EQ(list_bytes(), before);
}

TEST_F(MacrosBrowserTest, TheTwoHundredFirstTerminalMacroIsRefused) {
  zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* server) {
    for (uint32_t nr = 0; nr <= 200; ++nr) {
      vs_appmakro2_t m{};
      m.nr = nr;
      std::memcpy(m.makro, "60  121@", 8);
      vs_appmakro2_t* made = nullptr;
      const auto hr = server->appmakro2_create(&m, &made);
      // Freed before the result is looked at, so that a failed assertion leaks nothing; `made` is
      // still null if nothing was answered, and CoTaskMemFree accepts null.
      platform::com::CoTaskMemFree(made);
      if (nr < 200) {
        ASSERT_EQ(hr, S_OK) << nr;
      } else {
        EXPECT_NE(hr, S_OK) << "the routine refuses the 201st terminal macro";
      }
    }
  });
  BrowserApp app;
  Browser* browser = open(app);
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(rows(*browser).size(), 200u);
  // With every number used, a new macro can only propose 0, which saving refuses.
  menu_command(*browser, kNew, [&] {
    host.expect_sheet("New macros", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_EQ(page.text(IDC_NUMBER), "0");
      page.type(IDC_CODE, "60  120");
      // Number 0 is within the range but taken, while 200 below is outside 0 to 199, so each
      // attempt meets a different refusal and the sheet stays open for the next.
      host.expect_message("already exists", ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      page.type(IDC_NUMBER, "200");
      host.expect_message("from 0 to 199", ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
  });
  EXPECT_EQ(rows(*browser).size(), 200u);
  // Record 0 must still end in the 1 it was created with and not in the 0 typed into the refused
  // sheet.
  EXPECT_EQ(stored(0), "60  121@");
}

TEST_F(MacrosBrowserTest, ALabelIsKeptOnRelease62) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(
      app, {"Branch offices", "Head office 6.2 (offline)", "System features", "Macros for terminals and events"});
  ASSERT_NE(browser, nullptr);
  std::string number;
  menu_command(*browser, kNew, [&] {
    host.expect_sheet("New macros", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      number = page.text(IDC_NUMBER);
      EXPECT_TRUE(page.ctl(IDC_LABEL).visible);
      page.type(IDC_LABEL, "Night switch");
      page.type(IDC_CODE, "60  121");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  ASSERT_FALSE(number.empty());
  std::string label;
  // Reads the label through the records of the third family, the ones here that carry a label
  // field; the text is bounded by that field's size.
  zlt::testing::in_release62_session(zlt::testing::head_office_62_database(data_), [&](telvo::ITelvo15* server) {
    vs_appmakro3list_t* list = nullptr;
    ASSERT_EQ(server->appmakro3list_get(&list), S_OK);
    for (u_int i = 0; i < list->vs_appmakro3list_t_len; ++i) {
      const vs_appmakro3_t& m = list->vs_appmakro3list_t_val[i];
      if (m.nr == std::stoul(number))
        label.assign(m.bezeichnung.bezeichnung, strnlen(m.bezeichnung.bezeichnung, sizeof m.bezeichnung.bezeichnung));
    }
    zlt::testing::free_list_answer(list);
  });
  EXPECT_EQ(label, "Night switch");
}

}  // namespace
