// The music-on-hold folder in a browser window on the test catalogue's offline system (its real
// offline database), with the root, list-view, offline server, catalogue, feature-overview and
// music-on-hold modules loaded from the module directory as the program loads them: the user
// opens the system, "System features" and "Music On Hold", changes the first channel's type and
// announcement time on its page; the setting is read back through the service API in a session of
// its own. In the drawn German window an announcement is switched on and given its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/language.h"
#include "platform/registry/registry.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace {

namespace ui = platform::ui;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kProperties = 0;        // command offset from 0x8000
constexpr int IDC_TYPE = 173, IDC_ANNOUNCE1_ON = 171, IDC_TIME1 = 185, IDC_MUSIC = 184;

// The first channel's setting, read through the service API in a session of its own.
vs_musiconhold2_t first_channel_in_database(const std::string& data) {
  vs_musiconhold2_t out{};
  zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data),
                                                    [&](telvo::ITelvo10* server) {
                                                      vs_musiconhold2_t* record = nullptr;
                                                      ASSERT_EQ(server->musiconhold2_get(1, &record), S_OK);
                                                      out = *record;
                                                      platform::com::CoTaskMemFree(record);
                                                    });
  return out;
}

class OnHoldBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(ONHOLD_PATH); }
  void SetUp() override {
    start("frvonhold-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH,
                      ONHOLD_PATH});
  }

  vs_musiconhold2_t first_in_database() { return first_channel_in_database(data_); }
};

TEST_F(OnHoldBrowserTest, TheFirstChannelsSettingIsChangedOnItsPage) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "System features", "Music On Hold"});
  ASSERT_NE(browser, nullptr);
  const std::vector<std::string> shown = rows(*browser);
  ASSERT_FALSE(shown.empty());
  const vs_musiconhold2_t before = first_in_database();
  const unsigned time = before.timer1 == 25 ? 35 : 25;
  list_of(*browser).user_select(shown.size() > 1 && shown[0] != "Music On Hold type:" ? 1 : 0);
  host.expect_popup(kFolderFirst + kProperties);
  host.expect_sheet("Music On Hold", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = *sheet.active_page();
    page.select(IDC_TYPE, page.ctl(IDC_TYPE).find_string_exact("internal source"));
    page.type(IDC_MUSIC, "waltz.726");
    if (page.check_state(IDC_ANNOUNCE1_ON) != 1) page.click(IDC_ANNOUNCE1_ON);
    page.type(174, "hello.726");
    page.type(IDC_TIME1, std::to_string(time));
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  const vs_musiconhold2_t stored = first_in_database();
  EXPECT_EQ(stored.select, VS_MOH_INTERN);
  EXPECT_EQ(std::string(stored.music_filename.filename), "waltz.726");
  EXPECT_EQ(std::string(stored.announce1_filename.filename), "hello.726");
  EXPECT_EQ(stored.timer1, time);
  // The folder reads the setting again after the sheet.
  const std::vector<std::string> after = rows(*browser);
  EXPECT_NE(std::find(after.begin(), after.end(), "Internal music file:"), after.end())
      << ::testing::PrintToString(after);
}

// The menu a person opens on the folder's row names its entries in the window's language, with
// their access letters.
TEST_F(OnHoldBrowserTest, TheRowMenuNamesItsEntriesInTheWindowsLanguage) {
  // The host that shows the menu reads its entries and chooses none.
  struct MenuReader : ui::ScriptedHost {
    std::vector<std::string> entries;
    unsigned track_popup(const ui::Menu& menu, ui::Point, ui::Handle, unsigned, const ui::Rect*) override {
      for (size_t i = 0; i < menu.count(); ++i)
        if (!menu.at(i).separator) entries.push_back(menu.at(i).text);
      return 0;
    }
  };
  struct Case {
    platform::Language language;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {platform::Language::English, {"Install &files", "P&roperties"}},
      {platform::Language::German, {"Dateien &installieren", "&Eigenschaften"}},
      {platform::Language::French, {"Installer des &fichiers", "&Propriétés"}},
  };
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "System features", "Music On Hold"});
  ASSERT_NE(browser, nullptr);
  list_of(*browser).user_select(0);
  const platform::ProcessLanguageReset restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.language));
    platform::set_process_language(c.language);
    MenuReader reader;
    ui::HostScope scope(reader);
    ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
    EXPECT_EQ(reader.entries, c.entries);
  }
}

// The folder in the drawn German window, as a person's mouse and keys reach it.
class OnHoldWindowTest : public zlt::testing::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    use_module_directory_of(ONHOLD_PATH);
  }
  void SetUp() override {
    start("frvonhold-window");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH,
                      ONHOLD_PATH});
    speak(platform::Language::German);
  }
  vs_musiconhold2_t first_in_database() { return first_channel_in_database(data_); }
};

// The first channel's first announcement switched on, where the system's default names no file:
// OK is refused in words, the sheet stays open with the focus on the file, the name typed there
// is stored, read back by a second program, and the page shows the announcement on.
TEST_F(OnHoldWindowTest, AnAnnouncementSwitchedOnIsStoredWithTheFileTypedForIt) {
  ASSERT_EQ(first_in_database().announce1_filename.filename[0], '\0');
  BrowserApp app;
  zlt::Frames frames(app);
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Leistungsmerkmale", "Wartemusik"});
  ASSERT_NE(browser, nullptr);
  use_drawing_host();
  zlt::testing::WindowDriver window = zlt::testing::window_of(frames, browser);
  const std::string box = "Zeit bis zum Ansagetext 1:";
  auto field = [&](platform::qtui::testing::ModalWindow& w, const std::string& name) {
    for (const auto& f : w.fields())
      if (f.name == name) return f.value;
    return std::string("(none)");
  };
  std::string switched, refused_with, shown_after;
  bool open_after_refusal = false;
  window.handle_modal([&](platform::qtui::testing::ModalWindow& w) {
    ASSERT_TRUE(w.click_field(box));
    switched = field(w, box);
    ASSERT_TRUE(w.press_sheet("ok"));
    open_after_refusal = w.open();
    refused_with = w.focused_field();
    w.type_keys("ansage1.726");
    ASSERT_TRUE(w.press_sheet("ok"));
  });
  window.answer_modal("OK");  // the refusal
  ASSERT_TRUE(window.context_menu("Kanal", "Eigenschaften"));
  EXPECT_EQ(switched, "[x]");
  EXPECT_TRUE(open_after_refusal);
  EXPECT_EQ(refused_with, "Ansagetext 1:");
  ASSERT_EQ(window.modals().size(), 2u) << ::testing::PrintToString(window.modals());
  EXPECT_EQ(window.modals()[1],
            "Eingabefehler: Ansagetext 1 ist eingeschaltet, hat aber keine Datei. Wählen Sie seine Datei aus oder "
            "geben Sie sie ein, oder schalten Sie ihn aus.");
  EXPECT_EQ(std::string(first_in_database().announce1_filename.filename), "ansage1.726");
  window.handle_modal([&](platform::qtui::testing::ModalWindow& w) {
    shown_after = field(w, box);
    w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("Kanal", "Eigenschaften"));
  EXPECT_EQ(shown_after, "[x]");
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

}  // namespace

// On the online system the folder's Install files opens the music-file dialog on the first
// channel's folders of the system's file system: a music file is installed, listed when the
// dialog opens again, and removed.
class OnHoldOnlineBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(ONHOLD_PATH); }
  void SetUp() override {
    start("frvonhold-online-browser");
    const std::string transfer = std::string(platform::registry::kRoot) + "\\NUV\\FileTransfer";
    platform::registry::store().create_key(platform::registry::Hive::CurrentUser, transfer);
    platform::registry::store().set_value(platform::registry::Hive::CurrentUser, transfer, "Method",
                                          platform::registry::Value::string("telvo"));
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH,
                      ONHOLD_PATH, HOLDFILES_PATH});
  }
  static std::vector<std::string> names(ui::PropertyPage& page) {
    std::vector<std::string> out;
    ui::ListControl& list = *page.ctl(kList).list;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item_text(i, 0));
    return out;
  }
  static constexpr int kList = 128, kAdd = 120, kRemove = 122;
  static constexpr unsigned kInstall = 3;
};

TEST_F(OnHoldOnlineBrowserTest, AMusicFileIsInstalledListedAndRemoved) {
  BrowserApp app;
  Browser* browser =
      zlt::testing::open_path(app, {"Branch offices", "Branch (online)", "System features", "Music On Hold"});
  ASSERT_NE(browser, nullptr);
  ASSERT_FALSE(rows(*browser).empty());
  const std::string song = data_ + "/tune.726";
  std::ofstream(song, std::ios::binary) << std::string(2048, 't');
  auto install = [&](auto&& script) {
    host.expect_popup(kFolderFirst + kInstall);
    host.expect_sheet("Install files", script);
    ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  };
  install([&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(names(page), (std::vector<std::string>{"default.726"}));
    host.expect_file_dialog(song);
    page.click(kAdd);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(host.pending(), 0u);
  install([&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    const std::vector<std::string> listed = names(page);
    ASSERT_NE(std::find(listed.begin(), listed.end(), "tune.726"), listed.end()) << ::testing::PrintToString(listed);
    ui::ListControl& list = *page.ctl(kList).list;
    for (int i = 0; i < list.count(); ++i)
      if (list.item_text(i, 0) == "tune.726") list.set_item_state(i, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    page.click(kRemove);
    host.expect_message("", ui::IDYES);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(host.pending(), 0u);
  install([&](ui::PropertySheet& sheet) {
    EXPECT_EQ(names(sheet.page(0)), (std::vector<std::string>{"default.726"}));
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(host.pending(), 0u);
}
