// A frame's slots in the real window, in German, on the test catalogue's offline system (its real
// offline database), as a person's mouse and keys reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/language.h"
#include "window_test_support.h"
#include "zltbrowser/frames.h"

namespace {

using platform::com::S_OK;
using zlt::testing::free_list_answer;
using zlt::testing::WindowDriver;
using Rows = std::vector<std::string>;

class FrameWindowTest : public zlt::testing::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    use_module_directory_of(HARDWARE_PATH);
  }
  void SetUp() override {
    start("frvhardware-frame-window", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, HARDWARE_PATH});
    speak(platform::Language::German);
    use_drawing_host();
  }
  // The browser's window walked from the root down to the first frame by double clicks on its
  // rows; null when a step fails.
  static zlt::Browser* open_frame(zlt::BrowserApp& app, zlt::Frames& frames) {
    zlt::Browser* browser = zlt::testing::open_root(app);
    if (!browser) return nullptr;
    WindowDriver window = zlt::testing::window_of(frames, browser);
    for (const char* step : {"Head office (offline)", "Hardware", "Rahmen 1"})
      if (!window.double_click_list_row(step)) {
        ADD_FAILURE() << step << ": " << ::testing::PrintToString(window.list_rows());
        return nullptr;
      }
    return browser;
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
};

// The icon file each list row is drawn with, top to bottom, as the frame describes what it shows.
Rows row_icons(zlt::Frames& frames, zlt::Browser* browser) {
  const std::string json = frames.frame_of(browser)->to_json();
  Rows out;
  size_t at = json.find("\"row_icons\":[");
  if (at == std::string::npos) return out;
  const size_t end = json.find(']', at);
  for (at = json.find('"', at + 13); at != std::string::npos && at < end; at = json.find('"', at + 1)) {
    const size_t close = json.find('"', at + 1);
    out.push_back(json.substr(at + 1, close - at - 1));
    at = close;
  }
  return out;
}

// Two modules and a free slot marked together: Delete (the key, and the toolbar's button) asks
// for the two modules, No keeps everything, Yes deletes both; their slots are free slots at once,
// drawn with a free slot's icon, and stay so after F5 and in the database.
TEST_F(FrameWindowTest, DeleteOverTwoModulesAndAFreeSlotAsksForTheModulesAndFreesTheirSlots) {
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = open_frame(app, frames);
  ASSERT_NE(browser, nullptr);
  WindowDriver window = zlt::testing::window_of(frames, browser);
  const Rows before = window.list_rows();
  ASSERT_EQ(Rows(before.begin() + 2, before.begin() + 5), (Rows{"M3", "M4", "Steckplatz 5"}));
  const Rows icons_before = row_icons(frames, browser);
  ASSERT_EQ(icons_before.size(), before.size());
  ASSERT_NE(icons_before[2], icons_before[4]);
  auto mark = [&] {
    window.click_list_row("M3");
    window.click_list_row("Steckplatz 5", "Shift");
    ASSERT_EQ(window.selected_rows(), (Rows{"M3", "M4", "Steckplatz 5"}));
  };
  mark();
  EXPECT_TRUE(window.toolbar_enabled("Löschen"));
  const size_t asked = window.modals().size();
  window.answer_modal("Nein");
  window.press_key("Delete");
  window.forget_answers();
  ASSERT_EQ(window.modals().size(), asked + 1) << ::testing::PrintToString(window.unexpected());
  EXPECT_EQ(window.modals().back(),
            "Löschen mehrerer Baugruppen bestätigen: Möchten Sie diese 2 Baugruppen mit ihrem gesamten Inhalt wirklich löschen?");
  EXPECT_EQ(window.list_rows(), before);
  mark();
  window.answer_modal("Ja");
  ASSERT_TRUE(window.toolbar("Löschen"));
  window.forget_answers();
  EXPECT_EQ(window.modals().size(), asked + 2) << ::testing::PrintToString(window.modals());
  Rows freed = before;
  freed[2] = "Steckplatz 3", freed[3] = "Steckplatz 4";
  EXPECT_EQ(window.list_rows(), freed);
  const Rows icons = row_icons(frames, browser);
  ASSERT_EQ(icons.size(), freed.size());
  EXPECT_EQ(icons[2], icons_before[4]) << "the emptied slot kept its module's icon";
  EXPECT_EQ(icons[3], icons_before[4]);
  EXPECT_EQ(icons[16], icons_before[16]);
  window.press_key("F5");
  EXPECT_EQ(window.list_rows(), freed);
  EXPECT_EQ(row_icons(frames, browser), icons);
  in_own_session([&](telvo::ITelvo10* server) {
    vs_rainfo2list_t* frame_list = nullptr;
    ASSERT_EQ(server->rainfo2list_get(&frame_list), S_OK);
    vs_bginfo3list_t* modules = nullptr;
    ASSERT_EQ(server->bginfo3list_get(frame_list->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
    for (u_int i = 0; i < modules->vs_bginfo3list_t_len; ++i) {
      const vs_bginfo3_t& m = modules->vs_bginfo3list_t_val[i];
      EXPECT_FALSE((m.ebplnr == 3 || m.ebplnr == 4) && m.bgtyp != VS_BGTYP_NONE) << "slot " << m.ebplnr;
    }
    free_list_answer(modules);
    free_list_answer(frame_list);
  });
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// A second window on a module's own folder lists its ports; once Delete in the frame's window
// took the module, that window lists none.
TEST_F(FrameWindowTest, AWindowOnADeletedModulesFolderListsItsPortsNoMore) {
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = open_frame(app, frames);
  ASSERT_NE(browser, nullptr);
  WindowDriver window = zlt::testing::window_of(frames, browser);
  zlt::Browser* second = zlt::testing::open_path(app, {"Head office (offline)", "Hardware", "Rahmen 1", "M3 WS-A16"});
  ASSERT_NE(second, nullptr);
  WindowDriver module_window = zlt::testing::window_of(frames, second);
  ASSERT_FALSE(module_window.list_rows().empty());
  window.click_list_row("M3");
  window.answer_modal("Ja");
  window.press_key("Delete");
  window.forget_answers();
  EXPECT_EQ(window.list_rows().at(2), "Steckplatz 3");
  EXPECT_EQ(module_window.list_rows(), Rows{}) << "the window on the deleted module still lists its ports";
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// The sheet over two modules of two types says so in words that are shown whole, in every
// language of the window: their count and "more than one module type".
TEST_F(FrameWindowTest, TheSheetOverTwoModulesShowsItsTextsWholeInEachLanguage) {
  const struct {
    platform::Language language;
    const char *hardware, *frame, *properties, *count, *type;
  } cases[] = {
      {platform::Language::German, "Hardware", "Rahmen 1", "Eigenschaften", "2 Baugruppen ausgewählt",
       "Mehr als ein Baugruppentyp"},
      {platform::Language::English, "Hardware", "Frame 1", "Properties", "2 modules selected", "More than one module type"},
      {platform::Language::French, "Matériel", "Châssis 1", "Propriétés", "2 cartes sélectionnées",
       "Plusieurs types de carte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    speak(c.language);
    zlt::BrowserApp app;
    zlt::Frames frames(app);
    zlt::Browser* browser = zlt::testing::open_root(app);
    ASSERT_NE(browser, nullptr);
    WindowDriver window = zlt::testing::window_of(frames, browser);
    for (const char* step : {"Head office (offline)", c.hardware, c.frame})
      ASSERT_TRUE(window.double_click_list_row(step)) << ::testing::PrintToString(window.list_rows());
    window.click_list_row("M3");
    window.click_list_row("M4", "Ctrl");
    Rows values, cut{"(no sheet)"};
    window.handle_modal([&](platform::qtui::testing::ModalWindow& m) {
      for (const auto& f : m.fields()) values.push_back(f.value);
      cut = m.cut_texts();
      m.press_sheet("cancel");
    });
    ASSERT_TRUE(window.context_menu("M4", c.properties)) << ::testing::PrintToString(window.last_menu());
    window.forget_answers();
    EXPECT_NE(std::find(values.begin(), values.end(), c.count), values.end()) << ::testing::PrintToString(values);
    EXPECT_NE(std::find(values.begin(), values.end(), c.type), values.end()) << ::testing::PrintToString(values);
    EXPECT_EQ(cut, Rows{});
    EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  }
}

}  // namespace
