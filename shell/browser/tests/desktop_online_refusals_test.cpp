// The online desktop's refusals in the real window, German: an online system made through New >
// Anlage... at 127.0.0.1 and served by the simulator as `scripts/run simulator` starts it. A
// refused logon is said each time; a logon held off after refusals says for how long.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop_home.h"
#include "online_desktop.h"
#include "peers/telsim_process.h"
#include "platform/paths.h"
#include "qtui/qt_host.h"
#include "ui/host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace {

using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

class DesktopOnlineRefusalsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zlt::testing::start_offscreen_application(); }

  void SetUp() override {
    home_ = platform::make_temp_dir("zlt-online-refusals");
    ASSERT_FALSE(home_.empty());
    zlt::testing::set_up_desktop_home(home_);
    if (HasFatalFailure()) return;
    zlt::testing::use_connection_manager_of(home_);
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
    zlt::testing::start_simulator(simulator_, home_);
  }
  void TearDown() override {
    scope_.reset();
    zlt::testing::end_online_road(home_, simulator_);
    zlt::testing::remove_desktop_home(home_);
  }

  // New > Anlage... online at 127.0.0.1 named "Simulator", then opened: the login dialog is
  // handled by `login` (and what its presses open by the handlers it adds).
  static void make_and_open(WindowDriver& window, const std::function<void(ModalWindow&)>& login) {
    window.handle_modal([&](ModalWindow& w) {
      EXPECT_TRUE(w.type("Name:", "Simulator"));
      EXPECT_TRUE(w.press("Online"));
      ASSERT_TRUE(w.press_sheet("next"));
      EXPECT_TRUE(w.type_address("127.0.0.1"));
      EXPECT_TRUE(w.press_sheet("finish"));
    });
    ASSERT_TRUE(window.context_menu("", "Neu > Anlage...")) << ::testing::PrintToString(window.last_menu());
    window.handle_modal(login);
    window.double_click_list_row("Simulator");
  }

  std::string home_;
  peers::TelsimProcess simulator_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
};

struct OnlineWindow {
  zlt::testing::RootWindow root;
  WindowDriver& window = root.window;
  ~OnlineWindow() { zlt::testing::log_off_all_systems(); }
};

// Three wrong passwords: each is refused in a box and the dialog stays for the next try; the
// right one then logs on.
TEST_F(DesktopOnlineRefusalsTest, EachWrongPasswordIsRefusedInWordsAndTheDialogStays) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  OnlineWindow online;
  WindowDriver& window = online.window;
  std::vector<std::string> boxes;
  std::vector<bool> open_after;
  make_and_open(window, [&](ModalWindow& w) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(w.type_field("Benutzername (ab Release 3.3):", zlt::testing::kSimulatorLogin));
      EXPECT_TRUE(w.type_password(i < 3 ? "falsch" : zlt::testing::kSimulatorPassword));
      if (i < 3)
        window.handle_modal([&](ModalWindow& b) {
          boxes.push_back(b.box_text());
          b.press("OK");
        });
      else
        window.handle_modal([](ModalWindow& q) { EXPECT_TRUE(q.press("OK")); });  // the quick info
      EXPECT_TRUE(w.press("OK"));
      open_after.push_back(w.open());
      if (!w.open()) break;
    }
  });
  EXPECT_EQ(open_after, (std::vector<bool>{true, true, true, false}));
  ASSERT_EQ(boxes.size(), 3u) << ::testing::PrintToString(window.modals());
  for (const std::string& box : boxes)
    EXPECT_NE(box.find("Verbindung nicht möglich"), std::string::npos) << ::testing::PrintToString(boxes);
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

}  // namespace
