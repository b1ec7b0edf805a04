#include "zltbrowser/frames.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>

#include "frvtools/session.h"
#include "outside_drag.h"
#include "platform/paths.h"
#include "platform/private_files.h"

#include "platform/shell/drag_drop.h"
#include "platform/shell/idlist.h"
#include "platform/shell/notify.h"
#include "platform/shell/toolbar.h"
#include "platform/shell/desktop.h"
#include "qtui/system_wait.h"
#include "platform/system_wait.h"
#include "ui/host.h"
#include "ui/noninteractive_host.h"
#include "ui/window.h"
#include "zltbrowser/texts.h"

namespace zlt {

namespace shell = platform::shell;
namespace qtui = platform::qtui;

namespace {

// The tree in pre-order, with the nodes behind the rows.
void flatten(TreeNode& node, int depth, const Browser& browser, std::vector<TreeNode*>& nodes,
             std::vector<qtui::FrameTreeRow>& rows) {
  qtui::FrameTreeRow row;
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

// A folder that could not be opened because the person cancelled its system's logon (after the
// refusal was told) needs no box of its own.
bool worth_a_box(platform::com::HRESULT hr) { return platform::com::FAILED(hr) && hr != FRV_E_LOGON_CANCELLED; }

}  // namespace

Frames::Frames(BrowserApp& app) : app_(app) {
  app_.on_open = [this](Browser* b) {
    qtui::FrameEvents events;
    events.command = [this, b](unsigned id) {
      b->command(id);
      refresh_others(b);
    };
    events.tree_select = [this, b](int row) {
      // The folder shown already stays as it is (its view keeps its selection).
      if (TreeNode* n = node_at(b, row); n && !shell::lists_equal(n->pidl(), b->current())) {
        const std::string name = n->name;
        if (const HRESULT hr = b->select(*n); worth_a_box(hr)) report(b, open_failure_text(name, hr));
      }
    };
    events.tree_expand = [this, b](int row) {
      if (TreeNode* n = node_at(b, row)) {
        const std::string name = n->name;
        if (const HRESULT hr = b->tree().expand(*n); worth_a_box(hr)) report(b, open_failure_text(name, hr));
      }
    };
    events.tree_collapse = [this, b](int row) {
      if (TreeNode* n = node_at(b, row)) b->tree().collapse(*n);  // read again when opened
    };
    // A tree row's menu, Delete, Alt+Enter and F2 are its item's, as in its parent's list.
    events.tree_menu = [this, b](int row, const platform::ui::Point* at) {
      if (TreeNode* n = node_at(b, row)) b->node_menu(*n, at);
      refresh_others(b);
    };
    events.tree_key = [this, b](int row, unsigned vk, unsigned) {
      TreeNode* n = node_at(b, row);
      if (!n) return;
      b->node_verb(*n, vk == platform::ui::VK_DELETE ? "delete" : "properties");
      refresh_others(b);
    };
    events.tree_can_rename = [this, b](int row) {
      TreeNode* n = node_at(b, row);
      return n && b->can_rename(*n);
    };
    events.tree_rename = [this, b](int row, const std::string& name) {
      TreeNode* n = node_at(b, row);
      const bool renamed = !n || platform::com::SUCCEEDED(b->rename_node(*n, name));
      refresh_others(b);
      return renamed;
    };
    events.key = [this, b](unsigned vk, unsigned mods) {
      b->key(vk, mods);
      refresh_others(b);
    };
    events.list_double_click = [this, b](int row) {
      b->double_click(row);
      refresh_others(b);
    };
    // A folder a view's command or a double click could not show is said once the event ended.
    // The logon the window shows is taken as it stands now, as the event left it (after an
    // action that gave up on a wait, as the next look finds it).
    events.after_event = [this, b] {
      if (auto failure = b->take_open_failure(); failure && worth_a_box(failure->hr))
        report(b, open_failure_text(failure->name, failure->hr));
      platform::ActionDeadline bound(action_bound());
      if (action_given_up_)
        b->forget_logon();
      else
        b->check_logon(false);
    };
    // The window is drawn again only when the look changed what it shows.
    events.idle = [this, b] {
      const std::string status = b->status_text();
      const platform::ui::Menu* menu = b->is_open() ? &b->menu_bar() : nullptr;
      look_at_logon(b);
      return !b->is_open() || b->status_text() != status || &b->menu_bar() != menu;
    };
    events.idle_ms = 5000;
    events.idle_wanted = [b] { return b->is_open() && b->watches_logon(); };
    events.close = [b] { return b->close(false); };
    // What one action waits for a system is bounded as a whole.
    events.action = [this](const std::function<void()>& act) {
      platform::ActionDeadline bound(action_bound());
      ++acting_;
      act();
      --acting_;
      action_given_up_ = platform::action_spent(platform::action_end());
    };
    auto& frame = frames_[b] = std::make_unique<qtui::Frame>(events, [this, b] { return content_of(b); });
    if (show_new_) frame->show();
  };
  app_.on_close = [this](Browser* b) {
    auto it = frames_.find(b);
    if (it == frames_.end()) return;
    auto frame = std::move(it->second);
    frames_.erase(it);
    rows_.erase(b);
    row_icons_.erase(b);
    qtui::Frame::dispose(std::move(frame));
  };
  // A window that shows another folder is drawn anew: the first folder of a window opened by
  // New Window or Explore, and a folder another window or a view's command navigated to.
  app_.on_navigated = [this](Browser* b) {
    if (qtui::Frame* frame = frame_of(b)) frame->refresh();
  };
  // A wait for a system runs beside the window's thread, which keeps drawing and taking input;
  // a box says that the system is not answering, and its Cancel ends the wait.
  platform::set_wait_runner([](const std::function<void()>& job, const std::function<void()>& cancel) {
    qtui::wait_for_system(job, cancel,
                          [] { return qtui::SystemWaitBox{host_text(HostText::WaitingTitle), not_answering_text()}; });
  });
  // A logon a failed wait ended is shown at once, before its box: the status bar of every
  // window says "disconnected" while the box is read (the look after the action is too late).
  FrvSetLogonResetObserver([this, gui = std::this_thread::get_id()] {
    if (std::this_thread::get_id() != gui) return;  // a job's thread: the next look shows it
    platform::ActionDeadline bound(kLookBound, platform::ActionDeadline::OwnAction{});
    for (auto& [b, frame] : frames_) {
      b->check_logon(false);
      frame->refresh();
    }
  });
  // Drags made with the pointer end on the view pane under it, through its drop target, or in
  // another program, which gets what the data object offers it. What went out is a copy: the
  // rows' source keeps them, whatever the other program chose.
  shell::set_drag_loop([this](shell::IDataObject* data, shell::IDropSource* source, platform::com::DWORD allowed,
                              platform::com::DWORD* effect) {
    const qtui::DragGesture gesture = qtui::run_drag_gesture(outside_offer(data, [this] { return drag_spool(); }));
    if (!gesture.dropped) {
      *effect = shell::DROPEFFECT_NONE;
      return shell::DRAGDROP_S_CANCEL;
    }
    if (gesture.outside) {
      *effect = allowed & shell::DROPEFFECT_COPY;
      return shell::DRAGDROP_S_DROP;
    }
    platform::com::ComPtr<shell::IDropTarget> target = drop_target_at(gesture.target, gesture.row, gesture.tree_row);
    const HRESULT hr = shell::run_drag(data, source, allowed, target.get(), gesture.keys, shell::POINTL{}, effect);
    // What moved may show in another window (the group's a system moved into): each is drawn again.
    for (auto& [b, frame] : frames_) frame->refresh();
    return hr;
  });
  // A change the namespace is told of in a folder a window shows (a module deleted from its
  // slot, a folder renamed) may change its rows' icons: they are asked again.
  listener_ = shell::add_change_listener([this](int32_t, uint32_t flags, const void* item1, const void* item2) {
    if ((flags & shell::SHCNF_TYPE) != shell::SHCNF_IDLIST) return;
    for (auto& entry : row_icons_) {
      auto& known = entry.second;  // a plain reference: a lambda below takes it
      if (known.rows.empty()) continue;
      const size_t folder = known.folder.size() >= 2 ? known.folder.size() - 2 : 0;  // without its terminator
      auto within = [&](const void* item) {
        const auto* bytes = static_cast<const uint8_t*>(item);
        return bytes && shell::idlist_size(static_cast<LPCITEMIDLIST>(item)) >= folder + 2 &&
               std::equal(known.folder.begin(), known.folder.begin() + static_cast<std::ptrdiff_t>(folder), bytes);
      };
      if (within(item1) || within(item2)) {
        known.rows.clear();
        known.items.clear();
      }
    }
  });
  // Drags of other programs end on the view pane under them, through its drop target.
  qtui::set_outside_drop_handler(
      [drops = std::make_shared<OutsideDrops>([this](const qtui::OutsideDrag& drag) {
         return drop_target_at(drag.view, drag.row, drag.tree_row);
       })](const qtui::OutsideDrag& drag) { return (*drops)(drag); });
}

std::string Frames::drag_spool() {
  if (drag_spool_.empty()) {
    try {
      drag_spool_ = platform::make_temp_dir("zlt-drag");
    } catch (const std::exception&) {
      return {};
    }
  }
  return drag_spool_;
}

Frames::~Frames() {
  shell::remove_change_listener(listener_);
  FrvSetLogonResetObserver({});
  platform::set_wait_runner(nullptr);
  shell::set_drag_loop({});
  qtui::set_outside_drop_handler({});
  if (!drag_spool_.empty()) platform::remove_tree(drag_spool_);
  app_.on_open = nullptr;
  app_.on_close = nullptr;
  app_.on_navigated = nullptr;
  frames_.clear();
  qtui::process_pending_events();
}

qtui::Frame* Frames::frame_of(Browser* browser) const {
  auto it = frames_.find(browser);
  return it == frames_.end() ? nullptr : it->second.get();
}

qtui::FrameContent Frames::content_of(Browser* b) {
  qtui::FrameContent c;
  auto& nodes = rows_[b];
  nodes.clear();
  if (!b->is_open()) return c;
  c.title = b->title();
  // The popups are initialised as a frame does before opening them: the view checks its mode.
  for (size_t i = 0; i < b->menu_bar().count(); ++i) b->open_popup(i);
  c.menu = &b->menu_bar();
  for (const auto& t : b->toolbar()) {
    qtui::FrameButton button;
    button.id = t.idCommand;
    button.image = t.iBitmap;
    button.separator = (t.fsStyle & shell::TBSTYLE_SEP) != 0;
    button.enabled = (t.fsState & shell::TBSTATE_ENABLED) != 0;
    button.checked = (t.fsState & shell::TBSTATE_CHECKED) != 0;
    c.toolbar.push_back(button);
  }
  flatten(b->tree().root(), 0, *b, nodes, c.tree);
  // The view's list: its first list control, the one Browser::double_click reaches.
  if (auto* view = platform::ui::Window::from_handle(b->view_window()))
    for (int id : view->control_ids())
      if (view->ctl(id).list) {
        c.list = view->ctl(id).list.get();
        c.view = view;
        c.list_id = id;
        // The rows' icons of another folder are not kept.
        const LPCITEMIDLIST here = b->current();
        std::vector<uint8_t> folder(reinterpret_cast<const uint8_t*>(here),
                                    reinterpret_cast<const uint8_t*>(here) + shell::idlist_size(here));
        if (RowIcons& known = row_icons_[b]; known.folder != folder) known = RowIcons{std::move(folder), {}, {}};
        c.row_icon = [this, b, list = c.list](int row) { return row_icon_of(b, *list, row); };
        break;
      }
  c.status = b->status_text();
  return c;
}

platform::ui::IconRef Frames::row_icon_of(Browser* b, platform::ui::ListControl& list, int row) {
  shell::IShellFolder* parent = b->folder();
  if (!parent || row < 0 || row >= list.count()) return {};
  const std::vector<uint8_t>& item = list.row(row).data;
  if (!shell::pidl_check(item.data(), item.size())) return {};  // a row of another kind of view
  RowIcons& known = row_icons_[b];
  const auto rows = static_cast<size_t>(list.count());
  if (known.rows.size() != rows) {
    known.rows.assign(rows, {});
    known.items.clear();
  }
  const std::string_view bytes(reinterpret_cast<const char*>(item.data()), item.size());
  if (const RowIcons::Row& at = known.rows[static_cast<size_t>(row)]; at.held) {
    if (std::string_view(known.items).substr(at.at, at.size) == bytes) return at.icon;
    known.rows.assign(rows, {});
    known.items.clear();
  }
  // A sub-folder shows the icon its tree row shows.
  platform::ui::IconRef icon;
  LPCITEMIDLIST child = reinterpret_cast<LPCITEMIDLIST>(item.data());
  shell::ULONG attributes = shell::SFGAO_FOLDER;
  if (platform::com::SUCCEEDED(parent->GetAttributesOf(1, &child, &attributes)) && (attributes & shell::SFGAO_FOLDER))
    icon = item_icons(parent, child).first;
  RowIcons::Row& at = known.rows[static_cast<size_t>(row)];
  at = {static_cast<uint32_t>(known.items.size()), static_cast<uint32_t>(bytes.size()), true, icon};
  known.items.append(bytes);
  return icon;
}

TreeNode* Frames::node_at(Browser* b, int row) {
  auto& nodes = rows_[b];
  return row >= 0 && static_cast<size_t>(row) < nodes.size() ? nodes[static_cast<size_t>(row)] : nullptr;
}

platform::com::ComPtr<shell::IDropTarget> Frames::drop_target_at(platform::ui::Handle view, int row, int tree_row) {
  platform::com::ComPtr<shell::IDropTarget> target;
  if (Browser* b = app_.owner_of(view)) {
    if (tree_row >= 0) {
      if (TreeNode* node = node_at(b, tree_row)) target = b->node_drop_target(*node);
      return target;
    }
    if (row >= 0) target = b->row_drop_target(row);
  }
  if (!target && tree_row < 0) target = shell::drop_target_of(view);
  return target;
}

void Frames::report(Browser* b, const std::string& text) {
  platform::ui::message_box(b->is_open() ? b->frame().handle() : 0, text, "zltbrowser",
                            platform::ui::MB_OK | platform::ui::MB_ICONERROR);
}

void Frames::look_at_logon(Browser* b) {
  // Within an action (its box open, say) the logon is what the action makes of it: the action
  // tells it, and the look after the action's end takes it as it then stands.
  if (!b->is_open() || acting_ > 0) return;
  // The manager answers a look at once; one that is busy for this program (a logon it still
  // waits for) is looked at again the next time, without a wait of the person's.
  platform::ActionDeadline bound(kLookBound);
  if (auto lost = b->check_logon(true))
    platform::ui::message_box(b->frame().handle(), *lost, "zltbrowser", platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
}

void Frames::refresh_others(Browser* b) {
  for (auto& [other, frame] : frames_)
    if (other != b) frame->refresh();
}

int open_steps(Browser& browser, const std::vector<std::string>& names, bool picture) {
  auto fail = [&](const std::string& text) {
    if (picture)
      platform::ui::message_box(browser.frame().handle(), text, "zltbrowser",
                                platform::ui::MB_OK | platform::ui::MB_ICONERROR);
    else
      std::fprintf(stderr, "zltbrowser: %s\n", text.c_str());
    return 1;
  };
  for (const std::string& name : names) {
    platform::ActionDeadline bound(action_bound());  // each step as a person's click
    HRESULT hr = platform::com::S_OK;
    TreeNode* node = browser.is_open() ? browser.tree().reveal(browser.current()) : nullptr;
    TreeNode* next = nullptr;
    if (node && platform::com::SUCCEEDED(hr = browser.tree().expand(*node)))
      for (auto& child : node->children)
        if (child->name == name) next = child.get();
    if (next) hr = browser.select(*next);
    if (!browser.is_open()) return fail(host_text(HostText::WindowClosed, {name}));
    if (platform::com::FAILED(hr)) return fail(open_failure_text(name, hr));
    if (!next) return fail(host_text(HostText::NoSuchFolder, {name}));
  }
  return 0;
}

int finish_picture_run(BrowserApp& app, Frames& frames, Browser* browser, const qtui::ScreenshotHost& host,
                       const std::string& png, int status) {
  if (qtui::Frame* frame = browser ? frames.frame_of(browser) : nullptr) {
    frame->show_modals(&host);
    bool written = frame->save_png(png);
    // The description shows the user's data as the picture does: the owner's alone (made so
    // empty, then written in pieces).
    if (written && (written = platform::write_private_file(png + ".json", {}) == 0)) {
      std::ofstream json(png + ".json");
      frame->write_json(json);
      written = json.flush().good();
    }
    frame->show_modals(nullptr);
    if (written) {
      std::printf("%s written\n", png.c_str());
    } else {
      std::fprintf(stderr, "zltbrowser: cannot write %s\n", png.c_str());
      status = 1;
    }
  } else {
    std::fprintf(stderr, "zltbrowser: the window has closed: nothing to draw\n");
    status = 1;
  }
  // An error a folder showed on the way means the run did not show what was asked for.
  for (const qtui::ScreenshotHost::Shown& s : host.shown())
    if (s.error) status = 1;
  platform::ui::NonInteractiveHost quiet;
  platform::ui::HostScope quiet_scope(quiet);
  for (Browser* b : std::vector<Browser*>(app.windows())) b->close(true);
  return status;
}

}  // namespace zlt
