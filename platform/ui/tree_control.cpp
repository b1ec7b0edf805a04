#include "ui/tree_control.h"

#include <algorithm>
#include <stdexcept>

#include "ui/host.h"

namespace platform::ui {

const TreeControl::Node& TreeControl::at(TreeItem item) const {
  check_gui_thread("a tree");
  auto it = items_.find(item);
  if (it == items_.end()) {
    throw std::out_of_range("tree " + std::to_string(control_.id()) + " has no item " + std::to_string(item));
  }
  return it->second;
}

TreeControl::Node& TreeControl::at(TreeItem item) { return const_cast<Node&>(static_cast<const TreeControl*>(this)->at(item)); }

intptr_t TreeControl::notify(int code, NotifyTreeView& block) { return control_.owner().notify_from(control_, code, block); }

TreeItem TreeControl::insert_item(TreeItem parent, std::string text, uintptr_t data, TreeItem after) {
  check_gui_thread("a tree");
  if (parent != TVI_ROOT && !exists(parent)) return 0;
  std::vector<TreeItem>& siblings = parent == TVI_ROOT ? roots_ : items_.at(parent).children;
  const TreeItem item = next_++;
  Node node;
  node.text = std::move(text);
  node.data = data;
  node.parent = parent;
  node.state_image = check_boxes ? 1 : 0;
  auto pos = siblings.end();
  if (after == TVI_SORT) {
    pos = std::upper_bound(siblings.begin(), siblings.end(), node.text,
                           [this](const std::string& t, TreeItem s) { return t < items_.at(s).text; });
  } else if (after != TVI_LAST) {
    auto found = std::find(siblings.begin(), siblings.end(), after);
    if (found != siblings.end()) pos = found + 1;
  }
  siblings.insert(pos, item);
  items_.emplace(item, std::move(node));
  return item;
}

void TreeControl::erase(TreeItem item) {
  for (TreeItem c : items_.at(item).children) erase(c);
  if (selected_ == item) selected_ = 0;
  items_.erase(item);
}

bool TreeControl::delete_item(TreeItem item) {
  if (!exists(item)) return false;
  const TreeItem p = items_.at(item).parent;
  std::vector<TreeItem>& siblings = p == TVI_ROOT ? roots_ : items_.at(p).children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
  erase(item);
  return true;
}

void TreeControl::delete_all() {
  check_gui_thread("a tree");
  items_.clear();
  roots_.clear();
  selected_ = 0;
}

TreeItem TreeControl::parent(TreeItem item) const { return at(item).parent; }

const std::vector<TreeItem>& TreeControl::children(TreeItem item) const {
  return item == TVI_ROOT ? roots_ : at(item).children;
}

TreeItem TreeControl::child(TreeItem item) const {
  const auto& c = children(item);
  return c.empty() ? 0 : c.front();
}

TreeItem TreeControl::next_sibling(TreeItem item) const {
  const auto& s = children(at(item).parent);
  auto it = std::find(s.begin(), s.end(), item);
  return (it == s.end() || it + 1 == s.end()) ? 0 : *(it + 1);
}

bool TreeControl::set_text(TreeItem item, std::string text) {
  if (!exists(item)) return false;
  items_.at(item).text = std::move(text);
  return true;
}

bool TreeControl::set_data(TreeItem item, uintptr_t data) {
  if (!exists(item)) return false;
  items_.at(item).data = data;
  return true;
}

bool TreeControl::set_state_image(TreeItem item, int image) {
  if (!exists(item) || image < 0 || image > 3) return false;
  items_.at(item).state_image = image;
  return true;
}

bool TreeControl::expand(TreeItem item, unsigned code) {
  if (!exists(item)) return false;
  Node& n = items_.at(item);
  n.expanded = code == TVE_TOGGLE ? !n.expanded : code == TVE_EXPAND;
  return true;
}

bool TreeControl::select_item(TreeItem item) {
  if (item != 0 && !exists(item)) return false;
  selected_ = item;
  return true;
}

bool TreeControl::click_check(TreeItem item) {
  Node& n = at(item);
  if (n.state_image == 0) return false;  // an item without a check image
  NotifyTreeView change;
  change.item = item;
  change.data = n.data;
  change.old_state = n.state_image;
  change.new_state = n.state_image == 2 ? 1 : 2;
  if (notify(TVN_ITEMCHANGINGA, change) != 0) return false;
  if (!exists(item)) return false;  // the owner deleted it
  items_.at(item).state_image = change.new_state;
  NotifyTreeView done = change;
  notify(TVN_ITEMCHANGEDA, done);
  return true;
}

void TreeControl::user_select(TreeItem item) {
  at(item);
  if (selected_ == item) return;
  NotifyTreeView n;
  n.old_item = selected_;
  n.item = item;
  n.data = items_.at(item).data;
  selected_ = item;
  notify(TVN_SELCHANGEDA, n);
}

bool TreeControl::user_expand(TreeItem item, unsigned code) {
  Node& node = at(item);
  const bool want = code == TVE_TOGGLE ? !node.expanded : code == TVE_EXPAND;
  if (want == node.expanded) return true;
  NotifyTreeView n;
  n.item = item;
  n.data = node.data;
  n.action = want ? TVE_EXPAND : TVE_COLLAPSE;
  if (notify(TVN_ITEMEXPANDINGA, n) != 0) return false;
  if (!exists(item)) return false;
  items_.at(item).expanded = want;
  NotifyTreeView done = n;
  notify(TVN_ITEMEXPANDEDA, done);
  return true;
}

void TreeControl::click(TreeItem item) {
  NotifyTreeView n;
  if (item) {
    n.item = item;
    n.data = at(item).data;
  }
  notify(NM_CLICK, n);
}

void TreeControl::double_click(TreeItem item) {
  NotifyTreeView n;
  if (item) {
    n.item = item;
    n.data = at(item).data;
    if (selected_ != item) user_select(item);
  }
  notify(NM_DBLCLK, n);
}

std::vector<std::pair<TreeItem, int>> TreeControl::walk(bool visible_only) const {
  std::vector<std::pair<TreeItem, int>> out;
  std::vector<std::pair<TreeItem, int>> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.emplace_back(*it, 0);
  while (!stack.empty()) {
    auto [item, depth] = stack.back();
    stack.pop_back();
    out.emplace_back(item, depth);
    const Node& n = items_.at(item);
    if (visible_only && !n.expanded) continue;
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.emplace_back(*it, depth + 1);
  }
  return out;
}

}  // namespace platform::ui
