/*
 * Finds strings, dialogs, controls, menus and accelerators in a module's constant tables and picks
 * texts in the process language. A reference that names no module falls back to the one the
 * innermost ModuleScope set on this thread. A missing string gives an empty text and a missing
 * dialog null, whereas a missing menu or accelerator table throws.
 */
#include "ui/resources.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "platform/language.h"
#include "ui/menu.h"
#include "ui/standard_texts.h"
#include "ui_strings.h"

namespace platform::ui {

namespace {

// Kept per thread, so a scope on one thread does not change lookups on another.
thread_local const ModuleResources* t_current = nullptr;

// Builds the items of `rows` from `i` on at depth `depth` into `menu`; returns the next row.
size_t build_menu(std::span<const MenuItemRes> rows, size_t i, int depth, Menu& menu, Lang lang) {
  // Rows form a tree flattened by depth: with depths 0 (popup), 1, 1, 0 the inner call takes the
  // two middle rows, stops at the last and returns its index to the outer loop.
  while (i < rows.size() && rows[i].depth >= depth) {
    const MenuItemRes& r = rows[i];
    if (r.depth > depth) throw std::logic_error("menu item nested without a popup");
    MenuItem item;
    item.id = r.id;
    item.text = r.text.in(lang);
    item.separator = (r.flags & kItemSeparator) != 0;
    item.grayed = (r.flags & kItemGrayed) != 0;
    item.checked = (r.flags & kItemChecked) != 0;
    item.is_default = (r.flags & kItemDefault) != 0;
    // Moved on before the popup is handled, so the recursion starts at its first child. A popup
    // without children gets an empty menu.
    ++i;
    if (r.flags & kItemPopup) {
      item.submenu = std::make_shared<Menu>();
      i = build_menu(rows, i, depth + 1, *item.submenu, lang);
    }
    menu.append(std::move(item));
  }
  return i;
}

}  // namespace

const char* Texts::in(Lang lang) const {
  const char* t = lang == Lang::De ? de : lang == Lang::Fr ? fr : en;
  // A missing or empty translation falls back to English, and missing English to "", so the result
  // is never null.
  return (t && *t) ? t : (en ? en : "");
}

// Lang and platform::Language are converted by number here and in set_language, so their values
// must stay in step.
Lang language() { return static_cast<Lang>(platform::process_language()); }

void set_language(std::optional<Lang> lang) {
  platform::set_process_language(lang ? std::optional(static_cast<platform::Language>(*lang)) : std::nullopt);
}

// Only the address is kept, so the module must outlive the scope. Nested scopes must end in
// reverse order for each to restore the right predecessor.
ModuleScope::ModuleScope(const ModuleResources& module) : previous_(t_current) { t_current = &module; }
ModuleScope::~ModuleScope() { t_current = previous_; }
const ModuleResources* ModuleScope::current() { return t_current; }

const ModuleResources& resolve(ResourceRef ref) {
  if (ref.module) return *ref.module;
  if (t_current) return *t_current;
  throw std::logic_error("no resource module named and none current");
}

const StringRes* ModuleResources::find_string(int id) const {
  // The binary search needs the string table sorted by ascending id.
  auto it = std::lower_bound(strings.begin(), strings.end(), id,
                             [](const StringRes& s, int v) { return s.id < v; });
  return (it != strings.end() && it->id == id) ? &*it : nullptr;
}

const DialogRes* ModuleResources::find_dialog(int id) const {
  for (const auto& d : dialogs) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

std::span<const ControlRes> ModuleResources::controls_of(int dialog) const {
  auto first = std::find_if(controls.begin(), controls.end(), [&](const ControlRes& c) { return c.dialog == dialog; });
  // Rows of one dialog must lie together: the span ends at the first foreign row, and later ones
  // would be missed. An unknown dialog gives an empty span.
  auto last = std::find_if(first, controls.end(), [&](const ControlRes& c) { return c.dialog != dialog; });
  return {first, last};
}

std::span<const MenuItemRes> ModuleResources::items_of(int menu) const {
  auto first = std::find_if(menu_items.begin(), menu_items.end(), [&](const MenuItemRes& m) { return m.menu == menu; });
  auto last = std::find_if(first, menu_items.end(), [&](const MenuItemRes& m) { return m.menu != menu; });
  return {first, last};
}

std::string load_string(ResourceRef module, int id) {
  const StringRes* s = resolve(module).find_string(id);
  return s ? s->text.in(language()) : std::string();
}

std::string with_inserts(std::string_view text, std::initializer_list<std::string> inserts) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // "%1" gives index 0. A character below '1' wraps to a huge value and a final '%' gets
    // inserts.size(), so both fail the test and stay as text, as does "%3" with two inserts.
    // Inserted text is not searched again.
    const size_t n = i + 1 < text.size() ? static_cast<size_t>(text[i + 1] - '1') : inserts.size();
    if (text[i] == '%' && n < inserts.size()) {
      out += inserts.begin()[n];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::shared_ptr<Menu> Menu::load(ResourceRef module, int menu_id) {
  const ModuleResources& res = resolve(module);
  auto rows = res.items_of(menu_id);
  if (rows.empty()) throw std::out_of_range("module " + std::string(res.name) + " has no menu " + std::to_string(menu_id));
  auto menu = std::make_shared<Menu>();
  build_menu(rows, 0, 0, *menu, language());
  return menu;
}

AccelTable AccelTable::load(ResourceRef module, int table_id) {
  const ModuleResources& res = resolve(module);
  AccelTable t;
  for (const auto& a : res.accels) {
    // Rows need not be adjacent here, but their order is kept, and translate takes the first
    // match.
    if (a.table == table_id) t.entries.push_back(Accel{a.flags, a.key, a.cmd});
  }
  if (t.entries.empty()) {
    throw std::out_of_range("module " + std::string(res.name) + " has no accelerator table " + std::to_string(table_id));
  }
  return t;
}

std::string standard_text(StandardText which) { return ui_string(static_cast<int>(which)); }

std::string toolbar_image_text(int image) {
  // Image numbers are offsets from FirstToolbarImage; one outside the range would reach an
  // unrelated string, so it gives an empty text.
  if (image < 0 || image >= kToolbarImageTexts) return {};
  return ui_string(static_cast<int>(StandardText::FirstToolbarImage) + image);
}

}  // namespace platform::ui
