// zltbrowser: the namespace host for people. Shows the desktop's junctions in a tree beside the
// view of the chosen folder.
//
//   zltbrowser [--root <clsid>] [--open <name>]... [--screenshot <png>] [file.qyb]
//
// Started with neither a root nor a file it opens the user's catalogue of systems, as
// scripts/run desktop does (on the modules that set-up registered in the user's data folder when
// the environment names no other); when nothing is registered to open it shows the desktop with
// a box that says what to open.
// Each --open steps from the folder shown into its sub-folder of that name (as the tree names it).
// With a display (DISPLAY or WAYLAND_DISPLAY set) it opens a window; a display that cannot be
// opened is said in one line (status 1). Without one it says that a display is needed, unless
// --screenshot is given: then it draws the window offscreen, writes
// the picture and, beside it, the menus, toolbar, tree and list as JSON (<png>.json), and ends.
// Such a run never waits: a message box or dialog shown meanwhile is drawn over the window,
// listed in the JSON ("boxes"), written to standard error and answered at once. A failed --open
// step is shown as such a box too; the picture is still written and the run ends with status 1.
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/shell/desktop.h"
#include "qtui/frame.h"
#include "qtui/qt_host.h"
#include "qtui/render.h"
#include "ui/host.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"
#include "zltbrowser/texts.h"

namespace {

namespace shell = platform::shell;

struct Options {
  std::string root;
  std::string screenshot;
  std::string file;
  std::vector<std::string> open;  // sub-folder names, one level each
};

const char kUsage[] =
    "usage: zltbrowser [--root <clsid>] [--open <name>]... [--screenshot <png>] [file.qyb]\n"
    "  without a display, --screenshot draws the window offscreen into the picture\n";

// The usage on standard error and status 2, after what was wrong.
int usage(const std::string& wrong) {
  std::fprintf(stderr, "zltbrowser: %s\n%s", wrong.c_str(), kUsage);
  return 2;
}

// The user's catalogue of systems ("My PABX systems").
constexpr const char* kCatalogue = "{A307142C-06BD-11D3-AD86-00E02935D8C8}";

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Whether the display given can be opened, tried before Qt starts (Qt ends the process when it
// cannot open its display). When not, one line says what to do.
bool display_opens() {
  // Another platform chosen by name is Qt's to open.
  if (set("QT_QPA_PLATFORM") && std::strncmp(std::getenv("QT_QPA_PLATFORM"), "xcb", 3) != 0) return true;
  if (!set("DISPLAY")) {
    std::fprintf(stderr,
                 "zltbrowser: WAYLAND_DISPLAY is set but not DISPLAY, and the desktop draws on an X display "
                 "only: set DISPLAY (an X server's, such as XWayland's :0), or unset WAYLAND_DISPLAY to draw "
                 "offscreen (scripts/run desktop, or --screenshot <png>)\n");
    return false;
  }
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  const int error = xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  if (error == 0) return true;
  std::fprintf(stderr,
               "zltbrowser: the display %s cannot be opened (no X server answers there, or it refuses this "
               "user): start an X server there, or unset DISPLAY to draw offscreen (scripts/run desktop, or "
               "--screenshot <png>)\n",
               std::getenv("DISPLAY"));
  return false;
}

bool is_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A start with nothing named, or with a root named, uses the registrations scripts/run desktop
// made in the user's data folder when the environment names none and the installation has none;
// a program of a build tree then loads the tree's modules.
void use_the_users_registrations() {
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
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  std::string tree(self, static_cast<size_t>(n));
  tree = tree.substr(0, tree.find_last_of('/'));
  tree = tree.substr(0, tree.find_last_of('/'));
  if (is_file(tree + "/desktop_modules.txt")) ::setenv("OSTIVA_MODULE_DIR", (tree + "/lib").c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if ((a == "--root" || a == "--screenshot") && i + 1 < argc)
      (a == "--root" ? options.root : options.screenshot) = argv[++i];
    else if (a == "--open" && i + 1 < argc)
      options.open.push_back(argv[++i]);
    else if (!a.empty() && a[0] != '-' && options.file.empty())
      options.file = a;
    else if (a == "--root" || a == "--screenshot" || a == "--open")
      return usage(a + " needs a value");
    else if (!a.empty() && a[0] == '-')
      return usage("unknown option " + a);
    else
      return usage(a.empty() ? std::string("an empty argument") : "one file at most (" + options.file + ", " + a + ")");
  }
  const bool display = has_display();
  if (display && !display_opens()) return 1;
  if (!display) {
    if (options.screenshot.empty()) {
      std::fprintf(stderr, "zltbrowser: a display is needed (set DISPLAY), or use --screenshot <png>\n");
      return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }

  // The list to show first: the junction named by --root, a file item, or the user's catalogue.
  shell::LPITEMIDLIST start = nullptr;
  const bool alone = options.root.empty() && options.file.empty();
  if (alone) {
    use_the_users_registrations();
    auto clsid = platform::com::parse_guid(kCatalogue);
    if (clsid) shell::make_junction_item(*clsid, &start);
  } else if (!options.root.empty()) {
    auto clsid = platform::com::parse_guid(options.root);
    if (!clsid) {
      std::fprintf(stderr, "zltbrowser: %s is not a class id\n", options.root.c_str());
      return 2;
    }
    use_the_users_registrations();
    shell::make_junction_item(*clsid, &start);
  } else if (!options.file.empty()) {
    char resolved[PATH_MAX];
    if (!::realpath(options.file.c_str(), resolved)) {
      std::fprintf(stderr, "zltbrowser: %s: %s\n", options.file.c_str(), std::strerror(errno));
      return 1;
    }
    if (platform::com::FAILED(shell::make_file_item(resolved, &start))) {
      std::fprintf(stderr, "zltbrowser: %s: the path is too long\n", resolved);
      return 1;
    }
  }

  platform::qtui::Application application(argc, argv);
  // A run that draws a picture never waits for a person: its modals are drawn into the picture
  // and answered at once.
  const bool picture = !options.screenshot.empty();
  platform::qtui::QtHost person;
  platform::qtui::ScreenshotHost unattended;
  platform::ui::HostScope host_scope(picture ? static_cast<platform::ui::Host&>(unattended) : person);
  int status = 0;
  {
    zlt::BrowserApp app;
    zlt::Frames frames(app);
    platform::com::HRESULT hr = platform::com::S_OK;
    zlt::Browser* browser = app.open_window(start, &hr);
    shell::free_list(start);
    // Nothing registered to open the catalogue with: the desktop, and a word of what to open.
    const bool nothing_registered = alone && !browser;
    if (nothing_registered) browser = app.open_window(nullptr, &hr);
    if (!browser) {
      // What is missing and what to do, where the folder's class is not registered or its module
      // lies outside the modules' folder.
      const std::string name = options.root.empty() ? options.file : options.root;
      char code[16];
      std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
      std::string text;
      if (hr == platform::com::REGDB_E_CLASSNOTREG)
        text = zlt::host_text(zlt::HostText::RootNotRegistered, {name});
      else if (hr == platform::com::E_ACCESSDENIED)
        text = zlt::host_text(zlt::HostText::RootModuleOutside, {name, platform::install_module_dir()});
      else
        text = zlt::host_text(zlt::HostText::RootNotShown, {name, code});
      std::fprintf(stderr, "zltbrowser: %s\n", text.c_str());
      return 1;
    }
    status = zlt::open_steps(*browser, options.open, picture);
    platform::qtui::Frame* frame = frames.frame_of(browser);
    // A picture run's frame is drawn once, as its picture is written (a big list asks every
    // cell of the folder each time it is drawn).
    if (frame && !picture) frame->refresh();
    if (nothing_registered) {
      if (frame && !picture) frame->show();
      platform::ui::message_box(browser->frame().handle(), zlt::host_text(zlt::HostText::NothingRegistered), "zltbrowser",
                                platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION);
    }
    if (picture) {
      status = zlt::finish_picture_run(app, frames, browser, unattended, options.screenshot, status);
    } else if (status == 0 && frame) {
      // (After a failed --open step nothing is shown.) Windows opened later (explore) show
      // themselves.
      frames.show_new_windows(true);
      frame->show();
      status = platform::qtui::run_event_loop();
    }
  }
  return status;
}
