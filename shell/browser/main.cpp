// zltbrowser: the namespace host for people. Shows the desktop's junctions in a tree beside the
// view of the chosen folder.
//
//   zltbrowser [--root <clsid>] [--open <name>]... [--screenshot <png>] [file.qyb]
//
// Each --open steps from the folder shown into its sub-folder of that name (as the tree names it).
// With a display (DISPLAY or WAYLAND_DISPLAY set) it opens a window. Without one it says that a
// display is needed, unless --screenshot is given: then it draws the window offscreen, writes
// the picture and, beside it, the menus, toolbar, tree and list as JSON (<png>.json), and ends.
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/shell/desktop.h"
#include "platform/shell/drag_drop.h"
#include "platform/shell/toolbar.h"
#include "qtui/frame.h"
#include "qtui/qt_host.h"
#include "qtui/render.h"
#include "ui/host.h"
#include "ui/noninteractive_host.h"
#include "zltbrowser/browser.h"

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

// The tree in pre-order, with the nodes behind the rows.
void flatten(zlt::TreeNode& node, int depth, const zlt::Browser& browser, std::vector<zlt::TreeNode*>& nodes,
             std::vector<platform::qtui::FrameTreeRow>& rows) {
  platform::qtui::FrameTreeRow row;
  row.depth = depth;
  row.text = node.name;
  row.expandable = node.has_children;
  row.expanded = node.expanded;
  row.selected = shell::lists_equal(node.pidl(), browser.current());
  row.icon = node.expanded ? node.open_icon : node.icon;
  nodes.push_back(&node);
  rows.push_back(row);
  for (auto& c : node.children) flatten(*c, depth + 1, browser, nodes, rows);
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
  platform::qtui::QtHost host;
  platform::ui::HostScope host_scope(host);
  int status = 0;
  {
    zlt::BrowserApp app;
    // One frame per browser window; the frame asks its window for what to show.
    std::map<zlt::Browser*, std::unique_ptr<platform::qtui::Frame>> frames;
    std::map<zlt::Browser*, std::vector<zlt::TreeNode*>> rows;
    auto content_of = [&](zlt::Browser* b) {
      platform::qtui::FrameContent c;
      auto& nodes = rows[b];
      nodes.clear();
      if (!b->is_open()) return c;
      c.title = b->title();
      // The popups are initialised as a frame does before opening them: the view checks its mode.
      for (size_t i = 0; i < b->menu_bar().count(); ++i) b->open_popup(i);
      c.menu = &b->menu_bar();
      for (const auto& t : b->toolbar()) {
        platform::qtui::FrameButton button;
        button.id = t.idCommand;
        button.image = t.iBitmap;
        button.separator = (t.fsStyle & shell::TBSTYLE_SEP) != 0;
        button.enabled = (t.fsState & shell::TBSTATE_ENABLED) != 0;
        button.checked = (t.fsState & shell::TBSTATE_CHECKED) != 0;
        c.toolbar.push_back(button);
      }
      flatten(b->tree().root(), 0, *b, nodes, c.tree);
      if (auto* view = platform::ui::Window::from_handle(b->view_window()))
        for (int id : view->control_ids())
          if (view->ctl(id).list) {
            c.list = view->ctl(id).list.get();
            c.view = view;
            c.list_id = id;
          }
      c.status = b->status_text();
      return c;
    };
    auto node_at = [&](zlt::Browser* b, int row) -> zlt::TreeNode* {
      auto& nodes = rows[b];
      return row >= 0 && static_cast<size_t>(row) < nodes.size() ? nodes[static_cast<size_t>(row)] : nullptr;
    };
    auto refresh_others = [&](zlt::Browser* b) {
      for (auto& [other, frame] : frames)
        if (other != b) frame->refresh();
    };
    app.on_open = [&](zlt::Browser* b) {
      platform::qtui::FrameEvents events;
      events.command = [&, b](unsigned id) {
        b->command(id);
        refresh_others(b);
      };
      events.tree_select = [&, b](int row) {
        if (zlt::TreeNode* n = node_at(b, row)) b->select(*n);
      };
      events.tree_expand = [&, b](int row) {
        if (zlt::TreeNode* n = node_at(b, row)) b->tree().expand(*n);
      };
      events.tree_collapse = [&, b](int row) {
        if (zlt::TreeNode* n = node_at(b, row)) b->tree().collapse(*n);  // read again when opened
      };
      events.close = [b] { return b->close(false); };
      frames[b] = std::make_unique<platform::qtui::Frame>(events, [&, b] { return content_of(b); });
    };
    app.on_close = [&](zlt::Browser* b) {
      auto it = frames.find(b);
      if (it == frames.end()) return;
      auto frame = std::move(it->second);
      frames.erase(it);
      platform::qtui::Frame::dispose(std::move(frame));
    };

    // Drags made with the pointer end on the view pane under it, through its drop target.
    shell::set_drag_loop([](shell::IDataObject* data, shell::IDropSource* source, platform::com::DWORD allowed,
                            platform::com::DWORD* effect) {
      const platform::qtui::DragGesture gesture = platform::qtui::run_drag_gesture();
      if (!gesture.dropped) {
        *effect = shell::DROPEFFECT_NONE;
        return shell::DRAGDROP_S_CANCEL;
      }
      auto target = shell::drop_target_of(gesture.target);
      return shell::run_drag(data, source, allowed, target.get(), gesture.keys, shell::POINTL{}, effect);
    });

    platform::com::HRESULT hr = platform::com::S_OK;
    zlt::Browser* browser = app.open_window(start, &hr);
    shell::free_list(start);
    if (!browser) {
      std::fprintf(stderr, "zltbrowser: the folder cannot be shown: 0x%08X\n", static_cast<unsigned>(hr));
      shell::set_drag_loop({});
      app.on_open = nullptr;
      app.on_close = nullptr;
      platform::qtui::process_pending_events();  // the failed window's frame goes
      return 1;
    }
    for (const std::string& name : options.open) {
      zlt::TreeNode* node = browser->tree().reveal(browser->current());
      zlt::TreeNode* next = nullptr;
      if (node && platform::com::SUCCEEDED(hr = browser->tree().expand(*node)))
        for (auto& child : node->children)
          if (child->name == name) next = child.get();
      if (next) hr = browser->select(*next);
      if (platform::com::FAILED(hr))
        std::fprintf(stderr, "zltbrowser: %s cannot be opened: 0x%08X\n", name.c_str(), static_cast<unsigned>(hr));
      else if (!next)
        std::fprintf(stderr, "zltbrowser: %s: no such folder\n", name.c_str());
      if (!next || platform::com::FAILED(hr)) {
        status = 1;
        break;
      }
    }
    platform::qtui::Frame& frame = *frames.at(browser);
    frame.refresh();
    if (status != 0) {
      // An --open step failed: nothing is shown.
    } else if (!options.screenshot.empty()) {
      if (!frame.save_png(options.screenshot)) {
        std::fprintf(stderr, "zltbrowser: cannot write %s\n", options.screenshot.c_str());
        status = 1;
      } else {
        std::ofstream(options.screenshot + ".json") << frame.to_json();
        std::printf("%s written\n", options.screenshot.c_str());
      }
      // Nobody answers an offscreen run: what closing its windows asks or reports is answered
      // without waiting for a person.
      platform::ui::NonInteractiveHost quiet;
      platform::ui::HostScope quiet_scope(quiet);
      for (zlt::Browser* b : std::vector<zlt::Browser*>(app.windows())) b->close(true);
    } else {
      // Windows opened later (explore) show themselves.
      auto opened = app.on_open;
      app.on_open = [&, opened](zlt::Browser* b) {
        opened(b);
        frames.at(b)->show();
      };
      frame.show();
      status = platform::qtui::run_event_loop();
    }
    shell::set_drag_loop({});
    app.on_open = nullptr;
    app.on_close = nullptr;
    frames.clear();
    platform::qtui::process_pending_events();
  }
  return status;
}
