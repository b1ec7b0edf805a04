// What the desktop's window draws, in German, on the catalogue as `scripts/run desktop` sets it
// up: cells painted whole wherever the window has room for them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop_home.h"
#include "desktop_test_fixture.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "ui/host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace {

class DesktopLookTest : public zlt::testing::FreshDesktopTest<DesktopLookTest> {
 public:
  static constexpr const char* kName = "zlt-desktop-look";
};

// The first column holds the row's icon beside a name, some rows bold, in a column the folder
// made narrow: the catalogue, the system, a frame, a module and the system features, each
// opened by double clicks. No cell's painted text is cut where the window has room for it.
TEST_F(DesktopLookTest, NoCellIsPaintedCutWhereTheWindowHasRoom) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  auto window = zlt::testing::window_of(frames, browser);
  std::vector<std::string> cut, places;
  auto look = [&](const std::string& place) {
    places.push_back(place + " (" + std::to_string(window.list_rows().size()) + " rows)");
    for (const std::string& c : window.cut_cells()) cut.push_back(place + ": " + c);
  };
  look("Katalog");
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  look("Offline system");
  ASSERT_TRUE(window.double_click_list_row("Hardware"));
  ASSERT_TRUE(window.double_click_list_row("Rahmen 1"));
  look("Rahmen 1");
  ASSERT_TRUE(window.double_click_list_row("M3"));
  look("M3");
  for (int i = 0; i < 3; ++i) window.press_key("Backspace");
  ASSERT_TRUE(window.double_click_list_row("Leistungsmerkmale"));
  ASSERT_TRUE(window.double_click_list_row("Anlagenleistungsmerkmale"));
  look("Anlagenleistungsmerkmale");
  EXPECT_EQ(places.size(), 5u);
  for (const std::string& p : places) EXPECT_EQ(p.find(" (0 rows)"), std::string::npos) << p;
  std::string said;
  for (const std::string& c : cut) said += "\n  " + c;
  EXPECT_TRUE(cut.empty()) << said;
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

}  // namespace
