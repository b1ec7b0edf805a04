// The drawings of the window model now on screen (sheets, dialogs, browser frames), so that what
// changes the model outside a person's action (a timer's tick, a job's end) is drawn at once.
#pragma once

#include <functional>

#include "ui/types.h"

namespace platform::qtui {

// One drawing, registered for its lifetime. `owns(window)` tells whether the model window is one
// it draws (or a child of one); `redraw` brings its widgets in step with the model.
class LiveView {
 public:
  LiveView(std::function<bool(ui::Handle)> owns, std::function<void()> redraw, bool frame = false);
  ~LiveView();
  LiveView(const LiveView&) = delete;
  LiveView& operator=(const LiveView&) = delete;

 private:
  friend void redraw_after_timer(ui::Handle window);
  std::function<bool(ui::Handle)> owns_;
  std::function<void()> redraw_;
  bool frame_;
};

// The model window `window` has handled a timer: the drawings that show it are brought in step;
// when none does (a window of the program's own), the browser frames are, whose lists may show
// what it changed.
void redraw_after_timer(ui::Handle window);

// Whether `window` is `top` or lies below it.
bool window_within(ui::Handle window, ui::Handle top);

}  // namespace platform::qtui
