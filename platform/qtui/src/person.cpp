/*
 * Settles what a program needs before it can show windows: whether a display opens, which data and
 * module directories the environment names, and which host draws. find_display() tries the X
 * connection itself, because Qt ends the process when its platform cannot start, so it belongs
 * before a PersonsWindows is made. The directories are likewise handed on through environment
 * variables, which only later readers see.
 */
#include "qtui/person.h"

#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "platform/paths.h"

namespace platform::qtui {

namespace {

// A variable set to an empty text counts as not set.
bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

bool is_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

Display find_display(const char* program, const char* otherwise) {
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) return Display::None;
  // Another platform chosen by name is Qt's to open.
  if (set("QT_QPA_PLATFORM") && std::strncmp(std::getenv("QT_QPA_PLATFORM"), "xcb", 3) != 0) return Display::Opens;
  if (!set("DISPLAY")) {
    std::fprintf(stderr,
                 "%s: WAYLAND_DISPLAY is set but not DISPLAY, and the desktop draws on an X display "
                 "only: set DISPLAY (an X server's, such as XWayland's :0), or %s\n",
                 program, otherwise);
    return Display::Unusable;
  }
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  // xcb_connect() returns a connection object even when it fails, so the error is asked of it and
  // it is disconnected in both cases.
  const int error = xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  if (error == 0) return Display::Opens;
  std::fprintf(stderr,
               "%s: the display %s cannot be opened (no X server answers there, or it refuses this "
               "user): start an X server there, or %s\n",
               program, std::getenv("DISPLAY"), otherwise);
  return Display::Unusable;
}

void use_the_users_registrations() {
  // A directory already named, or registrations in the installation, win over the user's own.
  if (set("OSTIVA_DATA_DIR") || is_file(platform::install_data_dir() + "/hkcr.reg")) return;
  std::string data;
  try {
    data = platform::app_data_dir() + "/Halbrick/Tessavo/desktop";
  } catch (const std::exception&) {
    return;
  }
  if (!is_file(data + "/hkcr.reg")) return;
  ::setenv("OSTIVA_DATA_DIR", data.c_str(), 1);
  if (set("OSTIVA_MODULE_DIR")) return;
  char self[PATH_MAX];
  // readlink() writes no terminating zero; the length it returns bounds the text.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  std::string tree(self, static_cast<size_t>(n));
  // Two cuts lead from the program to its tree: /opt/app/bin/desktop becomes /opt/app/bin, then
  // /opt/app, whose lib directory is used.
  tree = tree.substr(0, tree.find_last_of('/'));
  tree = tree.substr(0, tree.find_last_of('/'));
  if (is_file(tree + "/desktop_modules.txt")) ::setenv("OSTIVA_MODULE_DIR", (tree + "/lib").c_str(), 1);
}

PersonsWindows::PersonsWindows(int& argc, char** argv, bool unattended) : application_(argc, argv) {
  if (unattended) {
    auto host = std::make_unique<ScreenshotHost>();
    // A borrowed pointer to the same host, which host_ owns under its base type.
    unattended_ = host.get();
    host_ = std::move(host);
  } else {
    host_ = std::make_unique<QtHost>();
  }
  scope_ = std::make_unique<ui::HostScope>(*host_);
}

PersonsWindows::~PersonsWindows() = default;

}  // namespace platform::qtui
