// The logon of an online system and its end in the real window, German, against the simulator as
// `scripts/run simulator` starts it: a logon cancelled after a refusal and made again from the
// empty folder, the window's close and its disconnect dialog, two programs on one logon.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "desktop_home.h"
#include "desktop_test_fixture.h"
#include "online_desktop.h"
#include "platform/com/runtime.h"
#include "platform/proc.h"
#include "qtui/qt_host.h"
#include "window_test_support.h"

namespace {

using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

class DesktopOnlineLogonTest : public zlt::testing::OnlineDesktopTest<DesktopOnlineLogonTest> {
 public:
  static constexpr const char* kName = "zlt-online-logon";

 protected:
  static void make_system(WindowDriver& window) { zlt::testing::make_online_system(window, "Simulator"); }
  // The login dialog answered with `password`; a wrong one's box is read into `said` and the
  // dialog then cancelled, the right one logs on and the quick info is closed.
  static std::function<void(ModalWindow&)> login(WindowDriver& window, const std::string& password,
                                                 std::vector<std::string>& said) {
    return [&window, password, &said](ModalWindow& w) {
      EXPECT_TRUE(w.type_field("Benutzername (ab Release 3.3):", zlt::testing::kSimulatorLogin));
      EXPECT_TRUE(w.type_password(password));
      const bool right = password == zlt::testing::kSimulatorPassword;
      if (right) {
        window.handle_modal([](ModalWindow& q) { EXPECT_TRUE(q.press("OK")); });  // the quick info
      } else {
        window.handle_modal([&said](ModalWindow& b) {
          said.push_back(b.box_text());
          EXPECT_TRUE(b.press("OK"));
        });
      }
      EXPECT_TRUE(w.press("OK"));
      if (!right) EXPECT_TRUE(w.press("Abbrechen"));
    };
  }
};

// The catalogue's clock, standing still unless moved on while this lives: a person's pause after
// a refusal outlasts its hold-off without the test waiting for it.
class CatalogueClock {
 public:
  CatalogueClock() : set_(reinterpret_cast<TickSource>(platform::com::module_symbol(
                         SYSTEMS_MODULE_PATH, "_ZN7systems7testing13SetTickSourceESt8functionIFjvEE"))) {
    if (set_) set_([this] { return tick_.load(); });
  }
  ~CatalogueClock() {
    if (set_) set_(nullptr);
  }
  CatalogueClock(const CatalogueClock&) = delete;
  CatalogueClock& operator=(const CatalogueClock&) = delete;
  bool usable() const { return set_ != nullptr; }
  void pause_of_a_person() { tick_ += 10000; }

 private:
  using TickSource = void (*)(std::function<uint32_t()>);
  TickSource set_;
  std::atomic<uint32_t> tick_{1000000};
};

// Another desktop program of the test's user (desktop_peer), told what to do line by line.
class OtherProgram {
 public:
  explicit OtherProgram(uint16_t port_mapper) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    platform::SpawnOptions options;
    options.stdin_fd = in[0];
    options.stdout_fd = out[1];
    pid_ = platform::start_process(BUILD_DIR "/bin/desktop_peer", {std::to_string(port_mapper)}, "", options, &error_);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~OtherProgram() {
    if (to_ >= 0) ::close(to_);
    if (pid_ > 0) {
      platform::terminate_process(pid_);
      platform::wait_process(pid_);
    }
    if (from_ >= 0) ::close(from_);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  // Tells it `line`; its answer (empty when none came within a minute).
  std::string ask(const std::string& line) {
    const std::string sent = line + "\n";
    if (pid_ <= 0 || ::write(to_, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size())) return error_;
    std::string got;
    for (char c = 0; c != '\n';) {
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, 60000) != 1 || ::read(from_, &c, 1) != 1) return got;
      if (c != '\n') got += c;
    }
    return got;
  }
  // Waits for its end; whether it ended with status 0.
  bool ended() {
    const platform::ProcessResult result = platform::wait_process(pid_);
    pid_ = -1;
    return result.exit_code == 0;
  }

 private:
  int pid_ = -1, to_ = -1, from_ = -1;
  std::string error_;
};

// The logouts of the logon that reached the simulator.
int logouts(peers::TelsimProcess& simulator) {
  const std::string answer = simulator.command("logouts");
  return answer.rfind("logouts ", 0) == 0 ? std::atoi(answer.c_str() + 8) : -1;
}

bool lists_the_systems_folders(const std::vector<std::string>& rows) {
  return rows.size() == 19 && std::find(rows.begin(), rows.end(), "Hardware") != rows.end();
}

// A wrong password, its box and Abbrechen: the empty folder says how to log on; F5 and the right
// password there list the system's folders with no further box.
TEST_F(DesktopOnlineLogonTest, AfterARefusalAndAbbrechenF5AndTheRightPasswordListTheFolders) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  CatalogueClock clock;
  ASSERT_TRUE(clock.usable());
  zlt::testing::RootWindow root;
  WindowDriver& window = root.window;
  make_system(window);
  std::vector<std::string> said;
  window.handle_modal(login(window, "falsch", said));
  ASSERT_TRUE(window.double_click_list_row("Simulator")) << ::testing::PrintToString(window.list_rows());
  ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(window.modals());
  EXPECT_TRUE(window.list_rows().empty()) << ::testing::PrintToString(window.list_rows());
  EXPECT_NE(window.status().find(": getrennt – Mit F5 oder einem Doppelklick auf die Anlage melden Sie sich an."),
            std::string::npos)
      << window.status();
  const size_t before = window.modals().size();

  clock.pause_of_a_person();
  window.handle_modal(login(window, zlt::testing::kSimulatorPassword, said));
  window.press_key("F5");
  const std::vector<std::string> after(window.modals().begin() + before, window.modals().end());
  EXPECT_EQ(after.size(), 2u) << "the login dialog and the quick info: " << ::testing::PrintToString(after);
  EXPECT_TRUE(lists_the_systems_folders(window.list_rows())) << ::testing::PrintToString(window.list_rows());
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();
  EXPECT_EQ(window.status().find("F5"), std::string::npos) << window.status();
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  zlt::testing::log_off_all_systems();
}

// The window of a logged-on system closed as the window manager's close button closes it: the
// disconnect dialog's Abbrechen and Escape keep the window and the logon (no logout reaches the
// simulator); its Trennen logs off and closes the window.
TEST_F(DesktopOnlineLogonTest, TheDisconnectDialogsAbbrechenAndEscapeKeepTheLogonAndTrennenEndsIt) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  WindowDriver& window = root.window;
  make_system(window);
  std::vector<std::string> said;
  window.handle_modal(login(window, zlt::testing::kSimulatorPassword, said));
  ASSERT_TRUE(window.double_click_list_row("Simulator"));
  ASSERT_TRUE(lists_the_systems_folders(window.list_rows())) << ::testing::PrintToString(window.list_rows());

  struct Answer {
    const char* how;
    std::function<bool(ModalWindow&)> give;
  };
  const Answer keeps[] = {{"Abbrechen", [](ModalWindow& w) { return w.press("Abbrechen"); }},
                          {"Escape", [](ModalWindow& w) { return w.press_key("Escape"); }}};
  for (const Answer& a : keeps) {
    SCOPED_TRACE(a.how);
    std::string title;
    window.handle_modal([&](ModalWindow& w) {
      title = w.title();
      EXPECT_TRUE(a.give(w));
    });
    EXPECT_FALSE(window.close_frame()) << "the window closed";
    EXPECT_EQ(title, "Trennen");
    EXPECT_EQ(logouts(simulator_), 0);
    window.press_key("F5");
    EXPECT_TRUE(lists_the_systems_folders(window.list_rows())) << ::testing::PrintToString(window.list_rows());
    EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();
  }
  window.handle_modal([](ModalWindow& w) { EXPECT_TRUE(w.press("Trennen")); });
  const size_t before = window.modals().size();
  EXPECT_TRUE(window.close_frame());
  EXPECT_EQ(window.modals().size(), before + 1) << ::testing::PrintToString(window.modals());
  EXPECT_EQ(logouts(simulator_), 1);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// Two programs of the user on one logon, made by either: the other program ends (no disconnect
// dialog, no logout reaches the simulator) and this one still lists the system's folders; its
// own end then asks the disconnect question, and Trennen logs the system off.
TEST_F(DesktopOnlineLogonTest, TwoProgramsOnOneLogonOneEndedTheOtherStillListsTheFolders) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  for (const bool here_first : {true, false}) {
    SCOPED_TRACE(here_first ? "logged on here" : "logged on in the other program");
    const int logouts_before = logouts(simulator_);
    zlt::testing::RootWindow root;
    WindowDriver& window = root.window;
    if (here_first) make_system(window);
    OtherProgram other(simulator_.pmap_udp());
    std::vector<std::string> said;
    if (here_first) {
      window.handle_modal(login(window, zlt::testing::kSimulatorPassword, said));
      ASSERT_TRUE(window.double_click_list_row("Simulator")) << ::testing::PrintToString(window.list_rows());
      EXPECT_EQ(other.ask("open Simulator"), "rows 19 modals 0");
    } else {
      EXPECT_EQ(other.ask(std::string("open Simulator ") + zlt::testing::kSimulatorPassword), "rows 19 modals 2");
      const size_t before = window.modals().size();
      ASSERT_TRUE(window.double_click_list_row("Simulator")) << ::testing::PrintToString(window.list_rows());
      EXPECT_EQ(window.modals().size(), before) << ::testing::PrintToString(window.modals());
    }
    ASSERT_TRUE(lists_the_systems_folders(window.list_rows())) << ::testing::PrintToString(window.list_rows());

    EXPECT_EQ(other.ask("close"), "closed 0") << "the other program's end asked a question";
    EXPECT_TRUE(other.ended());
    EXPECT_EQ(logouts(simulator_), logouts_before);
    window.press_key("F5");
    EXPECT_TRUE(lists_the_systems_folders(window.list_rows())) << ::testing::PrintToString(window.list_rows());
    EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();

    std::string asked;
    window.handle_modal([&](ModalWindow& w) {
      asked = w.title();
      EXPECT_TRUE(w.press("Trennen"));
    });
    EXPECT_TRUE(window.close_frame());
    EXPECT_EQ(asked, "Trennen");
    EXPECT_EQ(logouts(simulator_), logouts_before + 1);
    EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  }
}

// The program drawing its window offscreen into a picture, told to open a feature folder of the
// online system: the login dialog is answered at once with Abbrechen, and the failed step's box
// says the logon was cancelled, not an unknown error.
TEST_F(DesktopOnlineLogonTest, AFolderWhoseLogonWasCancelledOffscreenSaysSo) {
  {
    platform::qtui::LanguageScope german(platform::ui::Lang::De);
    zlt::testing::RootWindow root;
    make_system(root.window);
  }
  const std::string png = home_ + "/cancelled.png";
  platform::SpawnOptions options;
  options.set_environment = {"QT_QPA_PLATFORM=offscreen", "LANG=de_DE.UTF-8"};
  options.unset_environment = {"DISPLAY", "WAYLAND_DISPLAY", "LC_ALL", "LC_MESSAGES"};
  std::string error;
  const int pid = platform::start_process(BUILD_DIR "/bin/zltbrowser",
                                          {"--screenshot", png, "--open", "Simulator", "--open", "Telefonbuch, Kurzwahl"},
                                          "", options, &error);
  ASSERT_GT(pid, 0) << error;
  EXPECT_EQ(platform::wait_process(pid).exit_code, 1);  // a step failed
  const std::string json = zlt::testing::read_file(png + ".json");
  EXPECT_NE(json.find("Der Vorgang wurde vom Benutzer abgebrochen. (0x800704C7)"), std::string::npos) << json;
  EXPECT_EQ(json.find("Unbekannter Fehler"), std::string::npos) << json;
}

}  // namespace
