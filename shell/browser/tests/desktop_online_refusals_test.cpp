// The online desktop's refusals in the real window, German: an online system made through New >
// Anlage... at 127.0.0.1 and served by the simulator as `scripts/run simulator` starts it. A
// refused logon is said each time; a logon held off after refusals says for how long; closing
// the window after a logon that never came up says nothing more.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop_home.h"
#include "desktop_test_fixture.h"
#include "online_desktop.h"
#include "peers/telsim_process.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "qtui/qt_host.h"
#include "ui/host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace {

using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

class DesktopOnlineRefusalsTest : public zlt::testing::OnlineDesktopTest<DesktopOnlineRefusalsTest> {
 public:
  static constexpr const char* kName = "zlt-online-refusals";

 protected:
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

// The two ways a logon fails to come up: refused by the system (a wrong password, the dialog
// then cancelled), and before any connection: the connection manager cannot start where
// XDG_RUNTIME_DIR is unset and the folder in its place is another account's.
struct OnlineRefusal {
  const char* name;
  bool manager_refused;
  const char* words;  // of the refusal's box
};
const OnlineRefusal kOnlineRefusals[] = {{"Falsches Kennwort", false, "Verbindung nicht möglich"},
                                         {"Kein Verbindungsmanager", true, "XDG_RUNTIME_DIR ist nicht gesetzt"}};

// The environment a refusal needs while this lives: for the manager's, XDG_RUNTIME_DIR unset and
// TMPDIR where the runtime folder is another account's (made only as root: `usable` says).
class RefusalScope {
 public:
  RefusalScope(const OnlineRefusal& c, const std::string& home) : runtime_was_(home + "/run") {
    if (const char* tmpdir = std::getenv("TMPDIR")) tmpdir_was_ = tmpdir;
    if (!c.manager_refused) return;
    if (::geteuid() != 0) {  // a folder of another account needs root to be made
      usable = false;
      return;
    }
    const std::string theirs = home + "/theirs";
    std::string user = std::to_string(::getuid());
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) user = entry->pw_name;
    usable = ::mkdir(theirs.c_str(), 0700) == 0 && ::mkdir((theirs + "/runtime-" + user).c_str(), 0700) == 0 &&
             ::chown((theirs + "/runtime-" + user).c_str(), 65534, 65534) == 0;
    EXPECT_TRUE(usable) << theirs;
    changed_ = true;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", theirs.c_str(), 1);
  }
  ~RefusalScope() {
    if (!changed_) return;
    ::setenv("XDG_RUNTIME_DIR", runtime_was_.c_str(), 1);
    if (tmpdir_was_)
      ::setenv("TMPDIR", tmpdir_was_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  RefusalScope(const RefusalScope&) = delete;
  RefusalScope& operator=(const RefusalScope&) = delete;
  bool usable = true;

 private:
  std::string runtime_was_;
  std::optional<std::string> tmpdir_was_;
  bool changed_ = false;
};

// The login dialog's handling for `c`: the refusal's box (its text to `said`) and, for the
// system's refusal, the wrong password first and Cancel after it.
std::function<void(ModalWindow&)> refused_login(WindowDriver& window, const OnlineRefusal& c, std::vector<std::string>& said) {
  const auto box = [&said](ModalWindow& b) {
    said.push_back(b.box_text());
    EXPECT_TRUE(b.press("OK"));
  };
  if (c.manager_refused) return box;
  return [&window, box](ModalWindow& w) {
    EXPECT_TRUE(w.type_field("Benutzername (ab Release 3.3):", zlt::testing::kSimulatorLogin));
    EXPECT_TRUE(w.type_password("falsch"));
    window.handle_modal(box);
    EXPECT_TRUE(w.press("OK"));
    // Back from the box, the password is typed again in its own field.
    EXPECT_EQ(w.focused_field().rfind("Passwort (", 0), 0u) << w.focused_field();
    EXPECT_TRUE(w.press("Abbrechen"));
  };
}

// A logon that never came up, then the window closed by Datei > Schließen: the refusal was said
// once, and the close says nothing (no box of the connection's close).
TEST_F(DesktopOnlineRefusalsTest, ClosingAfterALogonThatNeverCameUpSaysNothingMore) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  for (const OnlineRefusal& c : kOnlineRefusals) {
    SCOPED_TRACE(c.name);
    RefusalScope scope(c, home_);
    if (!scope.usable) continue;
    std::vector<std::string> said;
    {
      zlt::testing::RootWindow root;
      WindowDriver& window = root.window;
      make_and_open(window, refused_login(window, c, said), c.name);
      ASSERT_FALSE(said.empty()) << ::testing::PrintToString(window.modals());
      EXPECT_NE(said[0].find(c.words), std::string::npos) << said[0];
      const std::vector<std::string> before = window.modals();
      ASSERT_TRUE(window.menu_bar("Datei", "Schließen"));
      const std::vector<std::string> at_close(window.modals().begin() + before.size(), window.modals().end());
      EXPECT_TRUE(at_close.empty()) << ::testing::PrintToString(at_close);
    }
  }
}

// A wrong password refused in its box, then Abbrechen in the login dialog: the person has been
// told and has answered; the folder's view asking the system again as it opens shows no box.
TEST_F(DesktopOnlineRefusalsTest, ARefusedLogonThenAbbrechenShowsNoBox) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  OnlineWindow online;
  WindowDriver& window = online.window;
  std::vector<std::string> said;
  make_and_open(window, refused_login(window, kOnlineRefusals[0], said));
  ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(window.modals());
  EXPECT_NE(said[0].find("Verbindung nicht möglich"), std::string::npos) << said[0];
  // The wizard, the login dialog and the refusal's box in it; nothing after them.
  EXPECT_EQ(window.modals().size(), 3u) << ::testing::PrintToString(window.modals());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// One double click on the system is one logon attempt and at most one box: the one that logs on
// says only its refusal (the view's image lists and its fill try no logon again); one within the
// hold-off after it says the hold-off once; one after the hold-off (the catalogue's clock moved
// on) tries the logon again.
TEST_F(DesktopOnlineRefusalsTest, EachDoubleClickOnARefusedSystemTriesOneLogonAndSaysOneBox) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  using TickSource = void (*)(std::function<uint32_t()>);
  const auto set_ticks = reinterpret_cast<TickSource>(
      platform::com::module_symbol(SYSTEMS_MODULE_PATH, "_ZN7systems7testing13SetTickSourceESt8functionIFjvEE"));
  ASSERT_NE(set_ticks, nullptr);
  // The catalogue's clock stands still unless moved on: a loaded machine cannot end the hold-off
  // before the double click within it.
  std::atomic<uint32_t> tick{1000000};
  set_ticks([&tick] { return tick.load(); });
  struct Reset {
    TickSource set;
    ~Reset() { set(nullptr); }
  } reset{set_ticks};
  const std::string held_off = "Die nächste Anmeldung ist in 5 s möglich.";
  for (const OnlineRefusal& c : kOnlineRefusals) {
    SCOPED_TRACE(c.name);
    RefusalScope scope(c, home_);
    if (!scope.usable) continue;
    std::vector<std::string> said;
    zlt::testing::RootWindow root;
    WindowDriver& window = root.window;
    size_t seen = 0;
    // The modals the last double click met.
    const auto met = [&] {
      std::vector<std::string> last(window.modals().begin() + seen, window.modals().end());
      seen = window.modals().size();
      return last;
    };
    // Back in the list of systems, the system double clicked once more; `logon`: the logon is
    // offered (its dialog or box is handled as at first), else the hold-off's box is read.
    const auto again = [&](bool logon) {
      window.press_key("Alt+Left");
      met();
      said.clear();
      if (logon)
        window.handle_modal(refused_login(window, c, said));
      else
        window.handle_modal([](ModalWindow& b) { EXPECT_TRUE(b.press("OK")); });
      ASSERT_TRUE(window.double_click_list_row(c.name)) << ::testing::PrintToString(window.list_rows());
    };

    make_and_open(window, refused_login(window, c, said), c.name);  // the wizard, the double click
    const std::vector<std::string> first = met();
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(first);
    EXPECT_NE(said[0].find(c.words), std::string::npos) << said[0];
    // What a logon meets: the refusal's box, after the login dialog where the system refused.
    const size_t logon_modals = c.manager_refused ? 1 : 2;
    EXPECT_EQ(first.size(), 1 + logon_modals) << "the wizard and the logon: " << ::testing::PrintToString(first);

    again(false);
    const std::vector<std::string> held = met();
    ASSERT_EQ(held.size(), 1u) << ::testing::PrintToString(held);
    EXPECT_NE(held[0].find(held_off), std::string::npos) << held[0];
    EXPECT_NE(held[0].find(c.name), std::string::npos) << held[0];

    tick += 10000;
    again(true);
    const std::vector<std::string> retried = met();
    EXPECT_EQ(said.size(), 1u) << ::testing::PrintToString(retried);
    EXPECT_EQ(retried.size(), logon_modals) << ::testing::PrintToString(retried);
    if (!said.empty()) EXPECT_NE(said[0].find(c.words), std::string::npos) << said[0];
    EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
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
