// The tree control model (the SysTreeView32 subset the dialogs use).
//
// Items are named by checked item numbers (0 names none); each has a text, an item data word, a
// state image (0 none, 1 unchecked, 2 checked, 3 partly checked: the check-box images), and an
// expanded flag. Programmatic changes raise nothing; user actions (a drawing host or a test)
// raise the notifications: a click on the check image TVN_ITEMCHANGINGA (a nonzero answer keeps
// the state) and TVN_ITEMCHANGEDA, selecting TVN_SELCHANGEDA, expanding TVN_ITEMEXPANDINGA (a
// nonzero answer refuses) and TVN_ITEMEXPANDEDA, a double click NM_DBLCLK.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui/types.h"
#include "ui/window.h"

namespace platform::ui {

using TreeItem = uint32_t;  // 0 names no item
inline constexpr TreeItem TVI_ROOT = 0;
inline constexpr TreeItem TVI_LAST = 0xFFFF0002;
inline constexpr TreeItem TVI_SORT = 0xFFFF0003;

// Expand codes.
inline constexpr unsigned TVE_COLLAPSE = 1;
inline constexpr unsigned TVE_EXPAND = 2;
inline constexpr unsigned TVE_TOGGLE = 3;

// TVN_SELCHANGEDA, TVN_ITEMEXPANDINGA/EXPANDEDA, TVN_ITEMCHANGINGA/CHANGEDA, NM_DBLCLK.
struct NotifyTreeView : NotifyBase {
  TreeItem item = 0;       // the item concerned (new selection, expanded or changed item)
  TreeItem old_item = 0;   // TVN_SELCHANGEDA: the previous selection
  uintptr_t data = 0;      // the item's data word
  unsigned action = 0;     // expand: TVE_COLLAPSE or TVE_EXPAND
  int old_state = 0, new_state = 0;  // state images before and after (item changes)
};

class TreeControl {
 public:
  explicit TreeControl(Control& control) : control_(control) {}

  bool check_boxes = false;  // items show a check image (state image 1 or 2) from insertion on

  // Inserts under `parent` (TVI_ROOT: top level) after `after` (TVI_LAST, TVI_SORT: by text,
  // or a sibling); returns the new item, 0 when the parent names no item.
  TreeItem insert_item(TreeItem parent, std::string text, uintptr_t data = 0, TreeItem after = TVI_LAST);
  // Deletes the item with its descendants; false when it names none.
  bool delete_item(TreeItem item);
  void delete_all();
  bool exists(TreeItem item) const { return items_.count(item) != 0; }
  size_t count() const { return items_.size(); }

  TreeItem root() const { return roots_.empty() ? 0 : roots_.front(); }
  TreeItem parent(TreeItem item) const;
  TreeItem child(TreeItem item) const;  // first child (TVI_ROOT: the first top-level item)
  TreeItem next_sibling(TreeItem item) const;
  const std::vector<TreeItem>& children(TreeItem item) const;  // TVI_ROOT: the top level

  const std::string& text(TreeItem item) const { return at(item).text; }
  bool set_text(TreeItem item, std::string text);
  uintptr_t data(TreeItem item) const { return at(item).data; }
  bool set_data(TreeItem item, uintptr_t data);
  int state_image(TreeItem item) const { return at(item).state_image; }
  bool set_state_image(TreeItem item, int image);  // 0..3
  bool checked(TreeItem item) const { return at(item).state_image == 2; }
  bool set_check(TreeItem item, bool on) { return set_state_image(item, on ? 2 : 1); }
  bool expanded(TreeItem item) const { return at(item).expanded; }
  // Expands or collapses (TVE_*) without notifications; false when it names no item.
  bool expand(TreeItem item, unsigned code);
  TreeItem selection() const { return selected_; }
  // Selects `item` (0 clears) without notifications.
  bool select_item(TreeItem item);

  // User actions. `click_check` flips the check image (unchecked or partly checked becomes
  // checked, checked becomes unchecked); false when the owner kept the state.
  bool click_check(TreeItem item);
  void user_select(TreeItem item);
  // A click that has ended, after whatever selection it made: NM_CLICK on `item` (0: none).
  void click(TreeItem item);
  bool user_expand(TreeItem item, unsigned code);
  void double_click(TreeItem item);

  // Items in display order (depth first), with their depth; `visible_only` skips the children
  // of collapsed items.
  std::vector<std::pair<TreeItem, int>> walk(bool visible_only) const;

 private:
  struct Node {
    std::string text;
    uintptr_t data = 0;
    TreeItem parent = 0;
    std::vector<TreeItem> children;
    int state_image = 0;
    bool expanded = false;
  };
  const Node& at(TreeItem item) const;
  Node& at(TreeItem item);
  intptr_t notify(int code, NotifyTreeView& block);
  void erase(TreeItem item);

  Control& control_;
  std::map<TreeItem, Node> items_;
  std::vector<TreeItem> roots_;
  TreeItem next_ = 1;
  TreeItem selected_ = 0;
};

}  // namespace platform::ui
