// The wake-up folders in a browser window on the test catalogue's offline system (its real
// offline database), with the root, list-view, offline server, catalogue, feature-overview and
// wake-up modules loaded from the module directory as the program loads them: the user opens the
// system, "System features" and "Wake-up/appointment call", sets the redial count on the
// settings sheet, then adds an output interface and takes it off again; what the database holds
// is read back through the service API in a session of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "platform/language.h"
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

constexpr unsigned kFolderFirst = 0x1000;                   // the list view's first command of a folder's menu
constexpr unsigned kNew = 4, kDelete = 6, kProperties = 8;  // command offsets from 0x8000
constexpr int IDC_REDIAL = 170, IDC_PAUSE = 172, IDC_CALL_DURATION = 173, IDC_CONNECTION_DURATION = 174,
              IDC_IF_TYPE = 200, IDC_IF_MODULE = 182;

class WakeUpBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(WAKEUP_PATH); }
  void SetUp() override {
    start("frvwakeup-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH,
                      WAKEUP_PATH});
  }

  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  vs_appwecken2_t settings_in_database() {
    vs_appwecken2_t out{};
    in_own_session([&](telvo::ITelvo10* server) {
      vs_appwecken2_t* record = nullptr;
      ASSERT_EQ(server->appwecken2_get(&record), S_OK);
      out = *record;
      platform::com::CoTaskMemFree(record);
    });
    return out;
  }

  std::map<uint32_t, vs_ifpar3_t> interfaces_in_database() {
    std::map<uint32_t, vs_ifpar3_t> out;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_ifparlist3_t* list = nullptr;
      ASSERT_EQ(server->ifparlist3_get(&list), S_OK);
      for (u_int i = 0; i < list->vs_ifparlist3_t_len; ++i) out[list->vs_ifparlist3_t_val[i].ifid] = list->vs_ifparlist3_t_val[i];
      zlt::testing::free_list_answer(list);
    });
    return out;
  }

  Browser* open(BrowserApp& app, bool interfaces) {
    if (interfaces)
      return zlt::testing::open_path(
          app, {"Head office (offline)", "System features", "Wake-up/appointment call", "Output interfaces"});
    return zlt::testing::open_path(app, {"Head office (offline)", "System features", "Wake-up/appointment call"});
  }

  // Runs the command at `offset` of the menu the list view shows for its selection (none: the
  // folder's own menu); `then` queues what the command shows.
  template <class Then>
  void menu_command(Browser& browser, unsigned offset, Then&& then) {
    host.expect_popup(kFolderFirst + offset);
    then();
    ui::Window::from_handle(browser.view_window())->context_menu(1, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

TEST_F(WakeUpBrowserTest, TheRedialCountIsSetOnTheSettingsSheet) {
  const unsigned before = settings_in_database().rufwieder;
  const unsigned chosen = before == 6 ? 4 : 6;
  BrowserApp app;
  Browser* browser = open(app, false);
  ASSERT_NE(browser, nullptr);
  const int row = row_named(*browser, "Number of redialling attempts:");
  ASSERT_NE(row, -1) << ::testing::PrintToString(rows(*browser));
  list_of(*browser).user_select(row);
  menu_command(*browser, kProperties, [&] {
    host.expect_sheet("Wake-up", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.type(IDC_REDIAL, std::to_string(chosen));
      page.type(IDC_PAUSE, "5");
      page.type(IDC_CALL_DURATION, "45");
      page.type(IDC_CONNECTION_DURATION, "60");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  const vs_appwecken2_t stored = settings_in_database();
  EXPECT_EQ(stored.rufwieder, chosen);
  EXPECT_EQ(stored.rufpause, 5u);
  EXPECT_EQ(stored.gespraechszeit, 60u);
  // The folder reads the settings again after the sheet.
  const int shown = row_named(*browser, "Number of redialling attempts:");
  ASSERT_NE(shown, -1);
  EXPECT_EQ(list_of(*browser).item_text(shown, 1), std::to_string(chosen));
}

TEST_F(WakeUpBrowserTest, AnOutputInterfaceIsAddedAndTakenOffAgain) {
  BrowserApp app;
  Browser* browser = open(app, true);
  ASSERT_NE(browser, nullptr);
  const std::map<uint32_t, vs_ifpar3_t> before = interfaces_in_database();
  menu_command(*browser, kNew, [&] {
    host.expect_sheet("New interface", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      const int port = page.ctl(IDC_IF_TYPE).find_string_exact("V24-1");
      ASSERT_GE(port, 0);
      page.select(IDC_IF_TYPE, port);
      // The database holds one module with V.24 ports: the control module in frame 1, slot 17.
      const int module = page.ctl(IDC_IF_MODULE).find_string_exact("1 / 17 (Control)");
      ASSERT_GE(module, 0);
      page.select(IDC_IF_MODULE, module);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  std::map<uint32_t, vs_ifpar3_t> held = interfaces_in_database();
  uint32_t made = 0;
  for (const auto& [id, r] : held)
    if (r.typ == VS_IFTYP_V24_1 && r.ra == 1 && r.eb == 17 && (r.applikationen & 0x200)) made = id;
  ASSERT_NE(made, 0u);
  EXPECT_EQ(held[made].art, VS_IFART_DRUCKER);
  const bool existed = before.count(made) != 0;
  const int row = row_named(*browser, std::to_string(made));
  ASSERT_NE(row, -1) << ::testing::PrintToString(rows(*browser));

  list_of(*browser).user_select(row);
  menu_command(*browser, kDelete, [&] { host.expect_message("wake-up output", ui::IDYES); });
  held = interfaces_in_database();
  if (existed) {
    ASSERT_EQ(held.count(made), 1u) << "an interface of other purposes stays";
    EXPECT_EQ(held[made].applikationen & 0x200, 0u);
  } else {
    EXPECT_EQ(held.count(made), 0u);
  }
  EXPECT_EQ(row_named(*browser, std::to_string(made)), -1);
}

// A port of a module with no module chosen (the system's own place has none here) is refused
// on the page with its cause in the person's language, before the system is asked, and nothing
// is written.
TEST_F(WakeUpBrowserTest, ANewPortWithoutItsModuleIsRefusedOnThePage) {
  const platform::ProcessLanguageReset restore;
  const struct {
    platform::Language language;
    const char *sheet, *text, *caption;
  } cases[] = {{platform::Language::English, "New interface", "Please choose the module whose V.24 port the interface uses.",
                "No module chosen"},
               {platform::Language::German, "Neue Schnittstelle",
                "Bitte wählen Sie die Baugruppe, deren V.24-Schnittstelle verwendet wird.", "Keine Baugruppe gewählt"},
               {platform::Language::French, "Nouvelle interface", "Veuillez choisir le module dont le port V.24 est utilisé.",
                "Aucun module choisi"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    platform::set_process_language(platform::Language::English);  // the folders' path
    BrowserApp app;
    Browser* browser = open(app, true);
    ASSERT_NE(browser, nullptr);
    const size_t before = interfaces_in_database().size();
    platform::set_process_language(c.language);
    std::string caption;
    menu_command(*browser, kNew, [&] {
      host.expect_sheet(c.sheet, [&](ui::PropertySheet& sheet) {
        ui::PropertyPage& page = sheet.page(0);
        ASSERT_EQ(page.ctl(IDC_IF_MODULE).cur_sel, -1);
        host.expect_message(c.text, ui::IDOK);
        EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
        ASSERT_FALSE(host.transcript().empty());
        caption = host.transcript().back().caption;
        EXPECT_EQ(page.focus(), IDC_IF_MODULE);
        EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
      });
    });
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(interfaces_in_database().size(), before);
  }
}

}  // namespace
