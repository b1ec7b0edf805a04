#include "live_views.h"

#include <algorithm>
#include <vector>

#include "ui/window.h"

namespace platform::qtui {

namespace {

std::vector<LiveView*>& views() {
  static std::vector<LiveView*> all;
  return all;
}

}  // namespace

LiveView::LiveView(std::function<bool(ui::Handle)> owns, std::function<void()> redraw, bool frame)
    : owns_(std::move(owns)), redraw_(std::move(redraw)), frame_(frame) {
  views().push_back(this);
}

LiveView::~LiveView() { std::erase(views(), this); }

bool window_within(ui::Handle window, ui::Handle top) {
  if (!top) return false;
  for (ui::Window* w = ui::Window::from_handle(window); w; w = w->parent())
    if (w->handle() == top) return true;
  return false;
}

void redraw_after_timer(ui::Handle window) {
  // A redraw may close a drawing (a sheet that ended), which leaves the list: each is looked up
  // again before it is asked.
  std::vector<LiveView*> owners;
  for (LiveView* v : views())
    if (!v->frame_ && v->owns_(window)) owners.push_back(v);
  if (owners.empty())
    for (LiveView* v : views())
      if (v->frame_) owners.push_back(v);
  for (LiveView* v : owners)
    if (std::find(views().begin(), views().end(), v) != views().end()) v->redraw_();
}

}  // namespace platform::qtui
