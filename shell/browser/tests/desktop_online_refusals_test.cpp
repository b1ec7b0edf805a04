// The online desktop's refusals in the real window, German: an online system made through New >
// Anlage... at 127.0.0.1 and served by the simulator as `scripts/run simulator` starts it. A
// refused logon is said each time; a logon held off after refusals says for how long; closing
// the window after a logon that never came up says nothing more.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
  static void make_and_open(WindowDriver& window, const std::function<void(ModalWindow&)>& login,
                            const std::string& name = "Simulator") {
    window.handle_modal([&](ModalWindow& w) {
      EXPECT_TRUE(w.type("Name:", name));
      EXPECT_TRUE(w.press("Online"));
      ASSERT_TRUE(w.press_sheet("next"));
      EXPECT_TRUE(w.type_address("127.0.0.1"));
      EXPECT_TRUE(w.press_sheet("finish"));
    });
    ASSERT_TRUE(window.context_menu("", "Neu > Anlage...")) << ::testing::PrintToString(window.last_menu());
    window.handle_modal(login);
    window.double_click_list_row(name);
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

// A logon that never came up, then the window closed by Datei > Schließen: the refusal was said
// once, and the close says nothing (no box of the connection's close). Refused by the system (a
// wrong password, the dialog then cancelled), and before any connection: the connection manager
// cannot start where XDG_RUNTIME_DIR is unset and the folder in its place is another account's.
TEST_F(DesktopOnlineRefusalsTest, ClosingAfterALogonThatNeverCameUpSaysNothingMore) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string tmpdir_was = tmpdir ? tmpdir : "", runtime_was = home_ + "/run";
  struct Case {
    const char* name;
    bool manager_refused;
    const char* words;  // of the refusal's box
  } cases[] = {{"Falsches Kennwort", false, "Verbindung nicht möglich"},
               {"Kein Verbindungsmanager", true, "XDG_RUNTIME_DIR ist nicht gesetzt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.manager_refused) {
      if (::geteuid() != 0) continue;  // a folder of another account needs root to be made
      const std::string theirs = home_ + "/theirs";
      std::string user = std::to_string(::getuid());
      if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) user = entry->pw_name;
      ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
      ASSERT_EQ(::mkdir((theirs + "/runtime-" + user).c_str(), 0700), 0);
      ASSERT_EQ(::chown((theirs + "/runtime-" + user).c_str(), 65534, 65534), 0);
      ::unsetenv("XDG_RUNTIME_DIR");
      ::setenv("TMPDIR", theirs.c_str(), 1);
    }
    std::vector<std::string> said;
    {
      zlt::testing::RootWindow root;
      WindowDriver& window = root.window;
      const auto box = [&](ModalWindow& b) {
        said.push_back(b.box_text());
        EXPECT_TRUE(b.press("OK"));
      };
      if (c.manager_refused)
        make_and_open(window, box, c.name);
      else
        make_and_open(
            window,
            [&](ModalWindow& w) {
              EXPECT_TRUE(w.type_field("Benutzername (ab Release 3.3):", zlt::testing::kSimulatorLogin));
              EXPECT_TRUE(w.type_password("falsch"));
              window.handle_modal(box);
              EXPECT_TRUE(w.press("OK"));
              EXPECT_TRUE(w.press("Abbrechen"));
            },
            c.name);
      ASSERT_FALSE(said.empty()) << ::testing::PrintToString(window.modals());
      EXPECT_NE(said[0].find(c.words), std::string::npos) << said[0];
      const std::vector<std::string> before = window.modals();
      ASSERT_TRUE(window.menu_bar("Datei", "Schließen"));
      const std::vector<std::string> at_close(window.modals().begin() + before.size(), window.modals().end());
      EXPECT_TRUE(at_close.empty()) << ::testing::PrintToString(at_close);
    }
    ::setenv("XDG_RUNTIME_DIR", runtime_was.c_str(), 1);
    if (tmpdir)
      ::setenv("TMPDIR", tmpdir_was.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
}

// The desktop on a catalogue holding an online system, nothing clicked for 10 s: its list reads
// the system's state (the row's icon, its refresh) and starts no connection manager; the person's
// logon is what starts it.
TEST_F(DesktopOnlineRefusalsTest, TheDesktopLeftOnAnOnlineSystemStartsNoManager) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  const std::string manager_folder = home_ + "/run/frvsignon";
  {
    zlt::testing::RootWindow root;
    WindowDriver& window = root.window;
    window.handle_modal([&](ModalWindow& w) {
      EXPECT_TRUE(w.type("Name:", "Simulator"));
      EXPECT_TRUE(w.press("Online"));
      ASSERT_TRUE(w.press_sheet("next"));
      EXPECT_TRUE(w.type_address("127.0.0.1"));
      EXPECT_TRUE(w.press_sheet("finish"));
    });
    ASSERT_TRUE(window.context_menu("", "Neu > Anlage...")) << ::testing::PrintToString(window.last_menu());
    ASSERT_TRUE(window.menu_bar("Datei", "Schließen"));
  }
  zlt::testing::RootWindow root;
  EXPECT_FALSE(root.window.wait_until([&] { return std::filesystem::exists(manager_folder); }, 10000))
      << "the desktop started the connection manager with nothing clicked";
}

}  // namespace
