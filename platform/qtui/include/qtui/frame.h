// A browser frame drawn with Qt: menu bar, toolbar, tree pane, view pane (a report list) and
// status bar, filled from plain data so that no Qt type leaves this layer. The program that owns
// the frame answers its events and hands it the new content afterwards.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ui/list_control.h"
#include "ui/menu.h"

namespace platform::qtui {

struct FrameTreeRow {
  int depth = 0;  // 0 for the root
  std::string text;
  bool expandable = false;
  bool expanded = false;
  bool selected = false;
  ui::IconRef icon{};  // id 0: none
};

struct FrameButton {
  int id = 0;
  int image = 0;  // index into the bundled strips (standard, then view)
  bool separator = false;
  bool enabled = true;
  bool checked = false;
};

struct FrameContent {
  std::string title;
  const ui::Menu* menu = nullptr;  // the menu bar: its popups
  std::vector<FrameButton> toolbar;
  std::vector<FrameTreeRow> tree;  // pre-order
  ui::ListControl* list = nullptr;  // the view pane's list; null: an empty pane
  ui::Window* view = nullptr;       // the window holding the list (right clicks go there)
  int list_id = 0;
  // A row's own icon in place of its image in the list (unset or id 0: its image), asked for
  // the rows drawn and described.
  std::function<ui::IconRef(int row)> row_icon;
  std::string status;
};

// What a person did; each runs after the Qt event that caused it has ended.
struct FrameEvents {
  std::function<void(unsigned id)> command;     // menu item or toolbar button
  std::function<void(int row)> tree_select;     // a tree row was chosen
  std::function<void(int row)> tree_expand;     // a tree row was opened
  std::function<void(int row)> tree_collapse;   // a tree row was closed
  std::function<bool()> close;                  // the window is closing; false keeps it open
  // A tree row answers as its item's row in a list does: a right click or the menu key opens its
  // menu (at the screen point: the click's, or below the row's name for the menu key), Delete
  // (with or without Shift) and Alt+Enter come as keys (VK_*, FSHIFT | FCONTROL | FALT), F2
  // opens an editor over its name
  // where tree_can_rename says so, and the name typed there is tree_rename's (false: refused,
  // the editor stays with what was typed).
  std::function<void(int row, const ui::Point* at)> tree_menu;
  std::function<void(int row, unsigned vk, unsigned mods)> tree_key;
  std::function<bool(int row)> tree_can_rename;
  std::function<bool(int row, const std::string& name)> tree_rename;
  // A key pressed in the list (VK_* code, FSHIFT | FCONTROL | FALT): Enter, Alt+Enter, Delete,
  // F2, F5, Backspace, Alt+Left and Ctrl+A go here instead of to the list widget.
  std::function<void(unsigned vk, unsigned mods)> key;
  // A list row was double-clicked; unset, the frame tells the view's list itself.
  std::function<void(int row)> list_double_click;
  // Runs after every event above and after the list's own (clicks, context menu), before the
  // frame draws again.
  std::function<void()> after_event;
  // Every person's action on the frame (each event above, the list's context menu) runs inside
  // it; unset, it runs as it is. The program bounds what one action may wait for here.
  std::function<void(const std::function<void()>& act)> action;
  // Every `idle_ms` (when set and above 0) while no event runs and the person is in no modal
  // window, menu or wait for a system: the program looks at what may have changed outside it
  // (a logon another program ended) and answers whether the window's content changed; the
  // frame draws again only then.
  std::function<bool()> idle;
  int idle_ms = 0;
  // Whether the window shows anything the idle look looks at (unset: always), asked as the frame
  // draws; while it says no, no look is taken.
  std::function<bool()> idle_wanted;
};

class ScreenshotHost;

class Frame {
 public:
  // `content` is asked after every event, so the frame always shows the browser's state.
  Frame(FrameEvents events, std::function<FrameContent()> content, int width = 800, int height = 500);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // Draws the current content again.
  void refresh();
  void show();
  // Closes the window without asking FrameEvents::close and deletes the frame once the
  // current event has ended.
  static void dispose(std::unique_ptr<Frame> frame);
  // Writes the frame as a PNG; false when it cannot be written.
  bool save_png(const std::string& path);
  // Menus, toolbar, tree, list and status text as drawn, as JSON; tree rows with an icon name its
  // file and give the row's rectangle in the picture ("icon", "rect": [x, y, width, height]), and
  // "row_icons" names the icon file of each list row ("" for none); with modals shown, also
  // "boxes": each modal's kind, caption, text, buttons and answer.
  std::string to_json();
  // The same description written to `to`.
  void write_json(std::ostream& to);
  // The picture and the JSON show what `host` answered (null: nothing), each modal drawn over
  // the window, the last on top. The host must outlive the frame or be set back to null.
  void show_modals(const ScreenshotHost* host);

  struct Impl;  // the widgets; known only to the drawing

 private:
  friend struct FrameAccess;  // the test driver's way to the widgets
  std::unique_ptr<Impl> impl_;
};

// The name of a bundled toolbar image ("Print", "Properties", ...); "" for an unknown index.
const char* toolbar_image_name(int image);

// Where a drag made with the pointer ended: the view window of the frame it was dropped on
// (0: elsewhere), the list row it was let go on (-1: the space below the rows) or the tree row
// (-1: it was let go over the list), whether another program's window took it (`outside`), and
// the modifier keys held then (MK_SHIFT 0x4, MK_CONTROL 0x8).
struct DragGesture {
  bool dropped = false;
  bool outside = false;
  ui::Handle target = 0;
  int row = -1;
  int tree_row = -1;
  unsigned keys = 0;
};
// What a drag offers other programs: its formats as MIME types ("text/uri-list" for files, the
// program's own formats by own_format_type) and the bytes of one, asked for only when a program
// takes the drop, so that files are written out then and not at every drag. Empty bytes: the
// format could not be had (the drop gets nothing of it).
struct DragOffer {
  std::vector<std::string> types;
  std::function<std::string(const std::string& type)> bytes;
};
// The MIME type that carries the program's clipboard format `name` between its processes.
std::string own_format_type(const std::string& name);
// Runs one drag with the pointer from the window under it. Dropped on a frame of this process,
// the data stays in the process (the caller hands it to the target's drop handler); dropped on
// another program's window, that program gets what `offer` offers.
DragGesture run_drag_gesture(const DragOffer& offer = {});

// A drag from another program over a frame's list pane or a folder of its tree: the frame's view
// window, the list row under the pointer (-1: none) or the tree row (-1: the drag is over the
// list), the local files
// it carries (from its text/uri-list; a drag that names anything but local files carries none),
// the bytes of the program's own formats it offers (by own_format_type), the modifier keys
// (MK_SHIFT 0x4, MK_CONTROL 0x8) and the effects its source allows (DROPEFFECT_COPY 1, MOVE 2,
// LINK 4). The handler answers the effect the drop has (0: none). While dragging, the other
// program is shown a copy wherever the handler answers one (a move too: a source may take that
// answer for the drop's); a Drop runs its work inside the drop's event, and the other program is
// answered that effect once the work has ended (none when the drag showed none or a command's
// progress window is open: the drop then gets Leave).
struct OutsideDrag {
  enum Stage { Enter,
               Over,
               Leave,
               Drop };
  Stage stage = Enter;
  ui::Handle view = 0;
  int row = -1;
  int tree_row = -1;
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> formats;
  unsigned keys = 0;
  unsigned allowed = 0;
};
using OutsideDropHandler = std::function<unsigned(const OutsideDrag& drag)>;
// Installs the handler of drags from other programs (an empty function: such drags are refused).
void set_outside_drop_handler(OutsideDropHandler handler);

// Runs the application's event loop until the last window closed; returns its exit code.
int run_event_loop();
// Handles the events already posted (timers due now, deferred deletions) without waiting.
void process_pending_events();

}  // namespace platform::qtui
