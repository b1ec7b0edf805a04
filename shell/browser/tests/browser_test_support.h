// What the browser tests read back from a window: tree node names and the view's list.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/list_control.h"
#include "ui/window.h"
#include "zltbrowser/browser.h"

namespace zlt::testing {

// The names of a tree node's children, in order.
inline std::vector<std::string> names(const TreeNode& node) {
  std::vector<std::string> out;
  for (const auto& c : node.children) out.push_back(c->name);
  return out;
}

// The list control of the view `browser` shows (its id changes when the view rebuilds it).
inline platform::ui::ListControl& list_of(Browser& browser) {
  auto* window = platform::ui::Window::from_handle(browser.view_window());
  if (!window) throw std::runtime_error("no view window");
  for (int id : window->control_ids())
    if (auto& list = window->ctl(id).list) return *list;
  throw std::runtime_error("no list in the view window");
}

// The first column of that list, top to bottom.
inline std::vector<std::string> rows(Browser& browser) {
  auto& list = list_of(browser);
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) out.push_back(list.item_text(i, 0));
  return out;
}

}  // namespace zlt::testing
