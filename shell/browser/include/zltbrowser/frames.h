// The browser windows drawn with Qt: one frame per window of a BrowserApp, bound to it as the
// program binds them. What a person does in a frame (menu and toolbar commands, tree clicks and
// expansions, keys, the list's clicks, double clicks and context menu) reaches the window
// through the same calls as the program's --open steps (select, expand, command, key), and each
// frame draws its window's state afterwards. Needs a qtui::Application.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qtui/frame.h"
#include "qtui/qt_host.h"
#include "zltbrowser/browser.h"

namespace zlt {

class Frames {
 public:
  // Binds to `app`: every window it opens gets a frame (shown at once once show_new_windows is
  // set), every window it closes loses its frame. Pointer drags end on the view pane under them.
  explicit Frames(BrowserApp& app);
  // Lets go of the application's hooks and deletes the frames.
  ~Frames();
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;

  // The frame of an open window; null for a window without one.
  platform::qtui::Frame* frame_of(Browser* browser) const;
  // Windows opened from now on show themselves (a program with a person).
  void show_new_windows(bool show) { show_new_ = show; }

 private:
  platform::qtui::FrameContent content_of(Browser* browser);
  TreeNode* node_at(Browser* browser, int row);
  // The drop target of the place a drag is over in the window of the view `view`: the folder of
  // the tree row `tree_row`; else the item of the list row `row` where it takes drops; else the
  // view's folder (none over the tree's space).
  platform::com::ComPtr<platform::shell::IDropTarget> drop_target_at(platform::ui::Handle view, int row, int tree_row);
  void refresh_others(Browser* browser);
  // Tells the person what failed, in a message box over the window.
  void report(Browser* browser, const std::string& text);
  // What each frame does every few seconds while the person is in no modal window or wait:
  // the logon its window shows is looked at again; a logon that ended outside this program has
  // the status bar say "disconnected" and one box say that it was lost.
  void look_at_logon(Browser* browser);

  BrowserApp& app_;
  std::map<Browser*, std::unique_ptr<platform::qtui::Frame>> frames_;
  std::map<Browser*, std::vector<TreeNode*>> rows_;  // the tree rows drawn, by pre-order index
  // The list rows' own icons as the tree shows them (sub-folders only), by browser: the folder
  // they were read in, and by row the item the row held when it was asked (its bytes in
  // `items`). A row that holds another item since (the rows were sorted, added or removed)
  // has every row asked again.
  struct RowIcons {
    std::vector<uint8_t> folder;
    struct Row {
      uint32_t at = 0, size = 0;
      bool held = false;
      platform::ui::IconRef icon;
    };
    std::vector<Row> rows;
    std::string items;
  };
  std::map<Browser*, RowIcons> row_icons_;
  uint32_t listener_ = 0;  // the namespace's changes, which forget the icons of the rows they concern
  // The own icon of the list's row `row` in the folder `b` shows (id 0: none), asked of the
  // folder once per row.
  platform::ui::IconRef row_icon_of(Browser* b, platform::ui::ListControl& list, int row);
  // The private folder that rows dragged out to another program are written into as files
  // (made at the first such drop, removed with the frames); empty when it cannot be made.
  std::string drag_spool();
  std::string drag_spool_;
  bool show_new_ = false;
  bool action_given_up_ = false;  // the last action's bound was spent (a Cancel, no answer)
  int acting_ = 0;                // actions under way (their boxes run the idle looks too)
  static constexpr std::chrono::milliseconds kLookBound{250};
};

// Steps from the folder `browser` shows into its sub-folder of each name in turn (as the tree
// names them), as zltbrowser's --open does. The first step that fails ends the walk and is told:
// as a message box with `picture` (the picture run's host draws it), else on standard error.
// Returns 0, or 1 after a failed step.
int open_steps(Browser& browser, const std::vector<std::string>& names, bool picture);

// Ends a picture run: draws the frame of `browser` with the modals `host` answered into `png`,
// its description into `png`.json, and closes every window of `app` as a program without a
// person closes them (what closing asks, such as disconnecting a logged-on system, gets the
// non-interactive answer). Returns `status`, or 1 when nothing could be drawn or written or a
// message box with the error icon was shown on the way.
int finish_picture_run(BrowserApp& app, Frames& frames, Browser* browser, const platform::qtui::ScreenshotHost& host,
                       const std::string& png, int status);

}  // namespace zlt
