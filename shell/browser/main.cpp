// zltbrowser: the namespace host for people. Shows the desktop's junctions in a tree beside the
// view of the chosen folder.
//
//   zltbrowser [--root <clsid>] [--open <name>]... [--screenshot <png>] [file.qyb]
//   zltbrowser --properties <file>
//
// Every start reads the modules that scripts/run desktop registered in the user's data folder
// when the environment names no other registrations. Started with neither a root nor a file it
// opens the user's catalogue of systems, as scripts/run desktop does; when nothing is registered
// to open it shows the desktop with a box that says what to open.
// Each --open steps from the folder shown into its sub-folder of that name (as the tree names it).
// --properties shows the sheet of a local file's properties (the pages its file type's handlers
// add) and ends when it is closed; it needs a display.
// With a display (DISPLAY or WAYLAND_DISPLAY set) it opens a window; a display that cannot be
// opened is said in one line (status 1). Without one it says that a display is needed, unless
// --screenshot is given: then it draws the window offscreen, writes
// the picture and, beside it, the menus, toolbar, tree and list as JSON (<png>.json), and ends.
// The picture goes only to a file named .png that does not exist or holds a picture (its JSON
// likewise): any other file named is refused in words before anything is written.
// Such a run never waits: a message box or dialog shown meanwhile is drawn over the window,
// listed in the JSON ("boxes"), written to standard error and answered at once. A failed --open
// step is shown as such a box too; the picture is still written and the run ends with status 1.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/shell/desktop.h"
#include "file_properties.h"
#include "qtui/frame.h"
#include "qtui/person.h"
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
  bool properties = false;        // the file's properties in place of a window
};

const char kUsage[] =
    "usage: zltbrowser [--root <clsid>] [--open <name>]... [--screenshot <png>] [file.qyb]\n"
    "       zltbrowser --properties <file>\n"
    "  without a display, --screenshot draws the window offscreen into the picture;\n"
    "  --properties shows the pages of a local file's properties (.qys, .qyb, .qyd)\n";

// The usage on standard error and status 2, after what was wrong.
int usage(const std::string& wrong) {
  std::fprintf(stderr, "zltbrowser: %s\n%s", wrong.c_str(), kUsage);
  return 2;
}

bool ends_with_png(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".png";
}

// Whether the regular file `path` begins with `head` (an empty file counts as one).
bool begins_with(const std::string& path, const std::string& head) {
  std::ifstream in(path, std::ios::binary);
  std::string start(head.size(), '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  return in.gcount() == 0 || (static_cast<size_t>(in.gcount()) == head.size() && start == head);
}

// Why the picture and its description (<png>.json) may not be written to `png`, or "": a picture
// goes to a file named .png that does not exist or holds a picture, its description to one that
// does not exist or holds a description, so that no other file (a backup, the catalogue) is ever
// written over.
std::string picture_refusal(const std::string& png) {
  if (!ends_with_png(png)) return zlt::host_text(zlt::HostText::PictureNotPng, {png});
  const std::string json = png + ".json";
  for (const std::string* file : {&png, &json}) {
    struct stat st {};
    if (::stat(file->c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return *file + ": " + std::strerror(errno);
    }
    const bool ours = S_ISREG(st.st_mode) && (file == &png ? begins_with(*file, "\x89PNG\r\n\x1a\n") : begins_with(*file, "{"));
    if (!ours) return zlt::host_text(zlt::HostText::PictureOverOther, {*file});
  }
  return "";
}

// The folder of the registrations scripts/run desktop makes for the user.
std::string users_registrations() {
  try {
    return platform::app_data_dir() + "/Halbrick/Tessavo/desktop";
  } catch (const std::exception&) {
    return "";
  }
}

// The user's catalogue of systems ("My PABX systems").
constexpr const char* kCatalogue = "{A307142C-06BD-11D3-AD86-00E02935D8C8}";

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
    else if (a == "--properties")
      options.properties = true;
    else if (!a.empty() && a[0] != '-' && options.file.empty())
      options.file = a;
    else if (a == "--root" || a == "--screenshot" || a == "--open")
      return usage(a + " needs a value");
    else if (!a.empty() && a[0] == '-')
      return usage("unknown option " + a);
    else
      return usage(a.empty() ? std::string("an empty argument") : "one file at most (" + options.file + ", " + a + ")");
  }
  if (options.properties && (options.file.empty() || !options.root.empty() || !options.screenshot.empty() ||
                             !options.open.empty()))
    return usage("--properties takes one file and no other option");
  // Every start reads the same registrations: those the environment names, else the user's that
  // scripts/run desktop made, as a start without options does.
  platform::qtui::use_the_users_registrations();
  if (!options.screenshot.empty()) {
    const std::string refused = picture_refusal(options.screenshot);
    if (!refused.empty()) {
      std::fprintf(stderr, "zltbrowser: %s\n", refused.c_str());
      return 1;
    }
  }
  const platform::qtui::Display display =
      platform::qtui::find_display("zltbrowser", "unset DISPLAY to draw offscreen (scripts/run desktop, or --screenshot <png>)");
  if (display == platform::qtui::Display::Unusable) return 1;
  if (display == platform::qtui::Display::None) {
    if (options.properties) {
      std::fprintf(stderr, "zltbrowser: %s\n", zlt::host_text(zlt::HostText::PropertiesNeedDisplay).c_str());
      return 1;
    }
    if (options.screenshot.empty()) {
      std::fprintf(stderr, "zltbrowser: a display is needed (set DISPLAY), or use --screenshot <png>\n");
      return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }

  if (options.properties) {
    char resolved[PATH_MAX];
    if (!::realpath(options.file.c_str(), resolved)) {
      std::fprintf(stderr, "zltbrowser: %s: %s\n", options.file.c_str(), std::strerror(errno));
      return 1;
    }
    platform::qtui::PersonsWindows windows(argc, argv);
    return zlt::show_file_properties(resolved);
  }

  // The list to show first: the junction named by --root, a file item, or the user's catalogue.
  shell::LPITEMIDLIST start = nullptr;
  const bool alone = options.root.empty() && options.file.empty();
  if (alone) {
    auto clsid = platform::com::parse_guid(kCatalogue);
    if (clsid) shell::make_junction_item(*clsid, &start);
  } else if (!options.root.empty()) {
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

  // A run that draws a picture never waits for a person: its modals are drawn into the picture
  // and answered at once.
  const bool picture = !options.screenshot.empty();
  platform::qtui::PersonsWindows windows(argc, argv, picture);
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
      const char* data = std::getenv("OSTIVA_DATA_DIR");
      if (hr == platform::com::REGDB_E_CLASSNOTREG && data && users_registrations() == data)
        text = zlt::host_text(zlt::HostText::RootNotInUsersRegistrations, {name, data});
      else if (hr == platform::com::REGDB_E_CLASSNOTREG)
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
      status = zlt::finish_picture_run(app, frames, browser, *windows.unattended(), options.screenshot, status);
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
