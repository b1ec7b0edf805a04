// zltbrowser: the namespace host for people. Shows the desktop's junctions in a tree beside the
// view of the chosen folder.
//
//   zltbrowser [--root <clsid>] [--open <name>]... [--screenshot <png>] [file.qyb]
//
// Each --open steps from the folder shown into its sub-folder of that name (as the tree names it).
// With a display (DISPLAY or WAYLAND_DISPLAY set) it opens a window. Without one it says that a
// display is needed, unless --screenshot is given: then it draws the window offscreen, writes
// the picture and, beside it, the menus, toolbar, tree and list as JSON (<png>.json), and ends.
// Such a run never waits: a message box or dialog shown meanwhile is drawn over the window,
// listed in the JSON ("boxes"), written to standard error and answered at once. A failed --open
// step is shown as such a box too; the picture is still written and the run ends with status 1.
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/shell/desktop.h"
#include "qtui/frame.h"
#include "qtui/qt_host.h"
#include "qtui/render.h"
#include "ui/host.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace {

namespace shell = platform::shell;

struct Options {
  std::string root;
  std::string screenshot;
  std::string file;
  std::vector<std::string> open;  // sub-folder names, one level each
};

int usage() {
  std::fprintf(stderr, "usage: zltbrowser [--root <clsid>] [--open <name>]... [--screenshot <png>] [file.qyb]\n");
  return 2;
}

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--root" || a == "--screenshot") && i + 1 < argc)
      (a == "--root" ? options.root : options.screenshot) = argv[++i];
    else if (a == "--open" && i + 1 < argc)
      options.open.push_back(argv[++i]);
    else if (!a.empty() && a[0] != '-' && options.file.empty())
      options.file = a;
    else
      return usage();
  }
  const bool display = has_display();
  if (!display) {
    if (options.screenshot.empty()) {
      std::fprintf(stderr, "zltbrowser: a display is needed (set DISPLAY), or use --screenshot <png>\n");
      return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }

  // The list to show first: the junction named by --root, a file item, or the desktop.
  shell::LPITEMIDLIST start = nullptr;
  if (!options.root.empty()) {
    auto clsid = platform::com::parse_guid(options.root);
    if (!clsid) {
      std::fprintf(stderr, "zltbrowser: %s is not a class id\n", options.root.c_str());
      return 2;
    }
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
    if (!browser) {
      std::fprintf(stderr, "zltbrowser: the folder cannot be shown: 0x%08X\n", static_cast<unsigned>(hr));
      return 1;
    }
    status = zlt::open_steps(*browser, options.open, picture);
    platform::qtui::Frame* frame = frames.frame_of(browser);
    // A picture run's frame is drawn once, as its picture is written (a big list asks every
    // cell of the folder each time it is drawn).
    if (frame && !picture) frame->refresh();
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
