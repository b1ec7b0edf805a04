// The browser windows drawn with Qt: one frame per window of a BrowserApp, bound to it as the
// program binds them. What a person does in a frame (menu and toolbar commands, tree clicks and
// expansions, keys, the list's clicks, double clicks and context menu) reaches the window
// through the same calls as the program's --open steps (select, expand, command, key), and each
// frame draws its window's state afterwards. Needs a qtui::Application.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qtui/frame.h"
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
  void refresh_others(Browser* browser);
  // Tells the person what failed, in a message box over the window.
  void report(Browser* browser, const std::string& text);

  BrowserApp& app_;
  std::map<Browser*, std::unique_ptr<platform::qtui::Frame>> frames_;
  std::map<Browser*, std::vector<TreeNode*>> rows_;  // the tree rows drawn, by pre-order index
  bool show_new_ = false;
};

}  // namespace zlt
