// The system-timer folder in a browser window on the test catalogue's offline system (its real
// offline database): the user opens "System features" and "Adjustable times", changes a timer on
// page 184, resets it to its default, and types a value above the maximum, which Apply refuses;
// what the database holds is read back through the service API in a session of its own.
#include <gtest/gtest.h>

#include <string>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "frvtools/enumtexts.h"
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
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kProperties = 14;       // command 32782
constexpr int IDC_VALUE = 176, IDC_DEFAULT = 186;
constexpr vs_zeiten_t kBusySignal = static_cast<vs_zeiten_t>(1);
// Timer 16, bounded from above by timers 5 and 19 (30 seconds in a new database).
constexpr vs_zeiten_t kBounded = static_cast<vs_zeiten_t>(16);

// The number text a timer's row shows.
std::string number_of(vs_zeiten_t timer) {
  char text[16] = {};
  FrvGetNrStringFromZeit(text, sizeof text, timer);
  return text;
}

class TimersBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(TIMERS_PATH); }
  void SetUp() override {
    start("frvtimers-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH,
                      TIMERS_PATH});
  }

  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
  // Timer `type` as zeitinfolist_get lists it.
  vs_zeitinfo_t stored(vs_zeiten_t type = kBusySignal) {
    vs_zeitinfo_t out{};
    in_own_session([&](telvo::ITelvo10* s) {
      vs_zeitinfolist_t* list = nullptr;
      ASSERT_EQ(s->zeitinfolist_get(&list), S_OK);
      for (u_int i = 0; i < list->vs_zeitinfolist_t_len; ++i)
        if (list->vs_zeitinfolist_t_val[i].ttype == type) out = list->vs_zeitinfolist_t_val[i];
      zlt::testing::free_list_answer(list);
    });
    return out;
  }
  vs_zeitinfodef_t limits(vs_zeiten_t timer) {
    vs_zeitinfodef_t out{};
    in_own_session([&](telvo::ITelvo10* s) {
      vs_zeiten_t type = timer;
      vs_zeitinfodef_t* d = nullptr;
      ASSERT_EQ(s->zeitinfo_default(&type, &d), S_OK);
      out = *d;
      platform::com::CoTaskMemFree(d);
    });
    return out;
  }

  // Properties of the row of timer number `number`, played by `script`.
  void properties(Browser& browser, const std::string& number, ui::ScriptedHost::SheetScript script) {
    const int row = zlt::testing::row_named(browser, number);
    ASSERT_NE(row, -1) << ::testing::PrintToString(rows(browser));
    list_of(browser).user_select(row);
    host.expect_popup(kFolderFirst + kProperties);
    host.expect_sheet("Adjustable time", std::move(script));
    zlt::testing::open_list_menu(browser);
    EXPECT_EQ(host.pending(), 0u);
  }
};

TEST_F(TimersBrowserTest, ATimerIsChangedResetToItsDefaultAndAValueAboveTheMaximumIsRefused) {
  const vs_zeitinfodef_t d = limits(kBusySignal);
  const vs_zeitinfo_t before = stored();
  ASSERT_EQ(before.tunit, VS_ZEIT_SEC);
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "System features", "Adjustable times"});
  ASSERT_NE(browser, nullptr);

  // A value within the range, with OK.
  const unsigned changed = before.tvalue == d.tdefvalue ? d.tdefvalue + 1 : d.tdefvalue + 2;
  properties(*browser, number_of(kBusySignal), [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_VALUE, std::to_string(changed));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(stored().tvalue, changed);
  const int row = zlt::testing::row_named(*browser, number_of(kBusySignal));
  EXPECT_EQ(list_of(*browser).item_text(row, 2), std::to_string(changed));

  // Above the maximum: Apply shows the message and writes nothing; Cancel leaves it so.
  const vs_zeitinfodef_t bounded = limits(kBounded);
  ASSERT_EQ(bounded.tmaxunit, VS_ZEIT_SEC);
  const vs_zeitinfo_t transfer = stored(kBounded);
  properties(*browser, number_of(kBounded), [&](ui::PropertySheet& sheet) {
    host.expect_message("too large", ui::IDOK);
    sheet.page(0).type(IDC_VALUE, std::to_string(bounded.tmaxvalue + 15));
    EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
    EXPECT_TRUE(sheet.page(0).modified());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(stored(kBounded).tvalue, transfer.tvalue);
  EXPECT_EQ(stored().tvalue, changed);

  // Default, then OK: the factory value again.
  properties(*browser, number_of(kBusySignal), [&](ui::PropertySheet& sheet) {
    sheet.page(0).click(IDC_DEFAULT);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  const vs_zeitinfo_t after = stored();
  EXPECT_EQ(after.tvalue, d.tdefvalue);
  EXPECT_EQ(after.tunit, d.tdefunit);
}

}  // namespace
