// Menus and accelerator tables of the window model.
//
// A menu is an ordered list of items; an item is a command (nonzero id), a separator, or a popup
// holding a sub-menu (a popup may carry an id of its own; 0 is no command and never matches a
// lookup). Positions are zero-based. Lookups by
// command search sub-menus depth first and take the first (upper) match, as menu merging relies on.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/types.h"

namespace platform::ui {

class Menu;

struct MenuItem {
  unsigned id = 0;
  std::string text;  // UTF-8, '&' marks the mnemonic
  bool separator = false;
  bool grayed = false;
  bool checked = false;
  bool radio = false;  // checked as a radio item (bullet)
  bool is_default = false;
  std::shared_ptr<Menu> submenu;  // non-null for a popup item

  static MenuItem command(unsigned id, std::string text) {
    MenuItem m;
    m.id = id;
    m.text = std::move(text);
    return m;
  }
  static MenuItem make_separator() {
    MenuItem m;
    m.separator = true;
    return m;
  }
  static MenuItem popup(std::string text, std::shared_ptr<Menu> sub, unsigned id = 0) {
    MenuItem m;
    m.id = id;
    m.text = std::move(text);
    m.submenu = std::move(sub);
    return m;
  }
};

class Menu {
 public:
  Menu() = default;

  // Builds the menu `menu_id` of `module` (null: the current module) in the language in use.
  // Throws std::out_of_range when the module has no such menu.
  static std::shared_ptr<Menu> load(ResourceRef module, int menu_id);

  size_t count() const { return items_.size(); }
  // Item at `pos`; throws std::out_of_range past the end.
  const MenuItem& at(size_t pos) const { return items_.at(pos); }
  MenuItem& at(size_t pos) { return items_.at(pos); }
  // Inserts before `pos`; a position at or past the end appends (as position -1 does).
  void insert(size_t pos, MenuItem item);
  void append(MenuItem item) { items_.push_back(std::move(item)); }
  // Inserts before the first item with command `id`, in whichever (sub-)menu holds it; false
  // (nothing inserted) when no item has the command.
  bool insert_before(unsigned id, MenuItem item);
  // Removes the item at `pos` (a popup's sub-menu goes with it); false when there is none.
  bool remove(size_t pos);
  // Removes the first item with command `id`, searching sub-menus; false when none has it.
  bool remove_command(unsigned id);

  // Position in this menu (not its sub-menus) of the first item with command `id`.
  std::optional<size_t> position_of(unsigned id) const;
  // Item with command `id` here or in a sub-menu (first, depth first); null when none.
  MenuItem* find(unsigned id);
  const MenuItem* find(unsigned id) const;
  // Sub-menu of the popup item with `id` (searching sub-menus); null when none.
  Menu* submenu_of(unsigned id);
  // Sub-menu of the item at `pos`; null when that item is no popup.
  Menu* submenu_at(size_t pos);

  // State changes by command, searching sub-menus; false when no item has the command.
  bool enable(unsigned id, bool on);
  bool check(unsigned id, bool on);
  // Marks `id` (and only it) among the items of its menu in [first, last] as the radio choice.
  bool check_radio(unsigned first, unsigned last, unsigned id);
  // Makes `id` the default item of this menu (bold); clears the mark on every other item.
  bool set_default(unsigned id);
  std::optional<unsigned> default_item() const;

  const std::vector<MenuItem>& items() const { return items_; }
  // Deep copy: sub-menus are copied too, so changes to the copy leave this menu as it is.
  std::shared_ptr<Menu> clone() const;

 private:
  std::vector<MenuItem> items_;
};

struct Accel {
  unsigned flags = FVIRTKEY;  // FVIRTKEY | FSHIFT | FCONTROL | FALT
  unsigned key = 0;           // virtual key (letters upper-case)
  unsigned cmd = 0;
};

struct AccelTable {
  std::vector<Accel> entries;
  // Loads accelerator table `table_id` of `module`; throws std::out_of_range when absent.
  static AccelTable load(ResourceRef module, int table_id);
};

// Command of the first entry whose key and modifiers (FSHIFT|FCONTROL|FALT) equal the pressed
// ones; nothing when the key is not in the table.
std::optional<unsigned> translate(const AccelTable& table, unsigned key, unsigned mods);

}  // namespace platform::ui
