/*
 * Holds a menu as a tree: each Menu owns a vector of items, and an item may point to a further
 * Menu as its submenu. Changes by command id walk this tree depth first, while position_of,
 * set_default and default_item stay within one level. Separators and id 0 do not match a lookup,
 * so entries without a command cannot be hit by accident. The accelerator lookup at the end works
 * on its own table and yields a command id.
 */
#include "ui/menu.h"

namespace platform::ui {

namespace {

// Applies `f` to the first item with command `id`, depth first; returns whether one was found.
template <typename F>
bool with_item(std::vector<MenuItem>& items, unsigned id, F&& f) {
  for (auto& item : items) {
    if (!item.separator && id != 0 && item.id == id) {
      f(item);
      return true;
    }
    if (item.submenu) {
      // Deeper levels go through Menu::find, which applies the same matching rule, so an item wins
      // over those inside its own submenu.
      MenuItem* inner = item.submenu->find(id);
      if (inner) {
        f(*inner);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void Menu::insert(size_t pos, MenuItem item) {
  if (pos >= items_.size()) {
    items_.push_back(std::move(item));
  } else {
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(item));
  }
}

bool Menu::insert_before(unsigned id, MenuItem item) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].separator && id != 0 && items_[i].id == id) {
      insert(i, std::move(item));
      return true;
    }
    // The item is moved away by the call, so find first makes sure that this branch holds the id;
    // otherwise a failed try would leave nothing for the next submenu.
    if (items_[i].submenu && items_[i].submenu->find(id)) return items_[i].submenu->insert_before(id, std::move(item));
  }
  return false;
}

bool Menu::remove(size_t pos) {
  if (pos >= items_.size()) return false;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
  return true;
}

bool Menu::remove_command(unsigned id) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].separator && id != 0 && items_[i].id == id) return remove(i);
    if (items_[i].submenu && items_[i].submenu->remove_command(id)) return true;
  }
  return false;
}

std::optional<size_t> Menu::position_of(unsigned id) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].separator && id != 0 && items_[i].id == id) return i;
  }
  return std::nullopt;
}

MenuItem* Menu::find(unsigned id) {
  for (auto& item : items_) {
    if (!item.separator && id != 0 && item.id == id) return &item;
    if (item.submenu) {
      if (MenuItem* inner = item.submenu->find(id)) return inner;
    }
  }
  return nullptr;
}

const MenuItem* Menu::find(unsigned id) const { return const_cast<Menu*>(this)->find(id); }

Menu* Menu::submenu_of(unsigned id) {
  MenuItem* item = find(id);
  return item ? item->submenu.get() : nullptr;
}

Menu* Menu::submenu_at(size_t pos) { return pos < items_.size() ? items_[pos].submenu.get() : nullptr; }

bool Menu::enable(unsigned id, bool on) {
  return with_item(items_, id, [on](MenuItem& m) { m.grayed = !on; });
}

bool Menu::check(unsigned id, bool on) {
  return with_item(items_, id, [on](MenuItem& m) {
    m.checked = on;
    m.radio = false;
  });
}

bool Menu::check_radio(unsigned first, unsigned last, unsigned id) {
  // The range applies within the menu that holds `id`.
  if (!position_of(id)) {
    for (auto& item : items_) {
      if (item.submenu && item.submenu->check_radio(first, last, id)) return true;
    }
    return false;
  }
  // With first 10, last 12 and id 11, items 10 and 12 lose their mark and 11 gets a radio mark.
  // Items outside the range keep theirs.
  for (auto& item : items_) {
    if (item.separator || item.id < first || item.id > last) continue;
    item.checked = item.id == id;
    item.radio = item.checked;
  }
  return true;
}

bool Menu::set_default(unsigned id) {
  if (!position_of(id)) return false;
  for (auto& item : items_) item.is_default = !item.separator && id != 0 && item.id == id;
  return true;
}

std::optional<unsigned> Menu::default_item() const {
  for (const auto& item : items_) {
    if (item.is_default) return item.id;
  }
  return std::nullopt;
}

std::shared_ptr<Menu> Menu::clone() const {
  // The copy constructor copies only the submenu pointers, so until the loop replaces them both
  // menus share their submenus.
  auto copy = std::make_shared<Menu>(*this);
  for (auto& item : copy->items_) {
    if (item.submenu) item.submenu = item.submenu->clone();
  }
  return copy;
}

std::optional<unsigned> translate(const AccelTable& table, unsigned key, unsigned mods) {
  // Other bits are masked off on both sides, but these three must agree exactly: Ctrl+Shift with a
  // key does not fire an entry for Ctrl alone.
  const unsigned wanted = mods & (FSHIFT | FCONTROL | FALT);
  for (const auto& a : table.entries) {
    if (a.key == key && (a.flags & (FSHIFT | FCONTROL | FALT)) == wanted) return a.cmd;
  }
  return std::nullopt;
}

}  // namespace platform::ui
