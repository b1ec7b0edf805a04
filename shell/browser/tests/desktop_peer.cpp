// Another desktop program of the same user, for the tests of a logon two programs share: the
// catalogue's window (offscreen, German, on the user's folders and hives the environment names)
// used as a person uses it, told what to do by lines on its standard input. Each step answers
// one line on its standard output, flushed at once.
//
//   desktop_peer <port mapper's UDP port>
//     open NAME [PASSWORD]   double-clicks NAME in the list; a login dialog offered is answered
//                            with the simulator's login and PASSWORD, the quick info closed
//                            after it; answers "rows N modals M" (the rows listed then, the
//                            modal windows met)
//     refresh                F5; answers "rows N modals M"
//     close                  closes the window as the window manager's close button does, a
//                            disconnect dialog answered Trennen; answers "closed M" and ends
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "online_desktop.h"
#include "platform/language.h"
#include "platform/usage.h"
#include "qtui/qt_host.h"
#include "ui/host.h"
#include "window_test_support.h"

namespace {

using platform::qtui::testing::ModalWindow;

void answer(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string listed(zlt::testing::WindowDriver& window) {
  return "rows " + std::to_string(window.list_rows().size()) + " modals " + std::to_string(window.modals().size());
}

}  // namespace

int main(int argc, char** argv) {
  static const char kUsage[] = "usage: desktop_peer <port mapper's UDP port>\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "desktop_peer", kUsage)) return *end;
  if (argc != 2 || std::atoi(argv[1]) <= 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  ::setenv("LANG", "de_DE.UTF-8", 1);
  platform::set_process_language(std::nullopt);
  zlt::testing::start_offscreen_application();
  telvorpc::testing::set_portmapper_ports(static_cast<uint16_t>(std::atoi(argv[1])), zlt::testing::unserved_port());
  telvorpc::testing::set_sleeper([](std::chrono::milliseconds) {});
  platform::qtui::QtHost host;
  platform::ui::HostScope scope(host);
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  zlt::testing::WindowDriver& window = root.window;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command, name, password;
    words >> command >> name >> password;
    if (command == "open") {
      if (!password.empty())
        window.handle_modal([&window, password](ModalWindow& w) {
          w.type_field("Benutzername (ab Release 3.3):", zlt::testing::kSimulatorLogin);
          w.type_password(password);
          window.handle_modal([](ModalWindow& q) { q.press("OK"); });  // the quick info
          w.press("OK");
        });
      window.double_click_list_row(name);
      window.forget_answers();
      answer(listed(window));
    } else if (command == "refresh") {
      window.press_key("F5");
      answer(listed(window));
    } else if (command == "close") {
      window.handle_modal([](ModalWindow& w) { w.press("Trennen"); });
      const size_t before = window.modals().size();
      const bool closed = window.close_frame();
      answer((closed ? "closed " : "open ") + std::to_string(window.modals().size() - before));
      if (closed) return 0;
      window.forget_answers();
    } else {
      answer("unknown command");
    }
  }
  return 0;
}
