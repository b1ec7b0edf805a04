#include "ui/resources.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "platform/registry/registry.h"
#include "ui/menu.h"

namespace platform::ui {

namespace {

std::mutex g_lang_mutex;
std::optional<Lang> g_lang;
thread_local const ModuleResources* t_current = nullptr;

std::optional<Lang> parse_lang(std::string_view s) {
  if (s.size() < 2) return std::nullopt;
  const std::string two{static_cast<char>(s[0] | 0x20), static_cast<char>(s[1] | 0x20)};
  if (s.size() > 2 && s[2] != '_' && s[2] != '-' && s[2] != '.' && s[2] != '@') return std::nullopt;
  if (two == "de") return Lang::De;
  if (two == "fr") return Lang::Fr;
  if (two == "en") return Lang::En;
  return std::nullopt;
}

Lang detect_language() {
  if (auto v = registry::get_string(registry::Hive::CurrentUser, registry::kRoot, "Language")) {
    if (auto l = parse_lang(*v)) return *l;
  }
  if (const char* env = std::getenv("LANG")) {
    if (auto l = parse_lang(env)) return *l;
  }
  return Lang::En;
}

// Builds the items of `rows` from `i` on at depth `depth` into `menu`; returns the next row.
size_t build_menu(std::span<const MenuItemRes> rows, size_t i, int depth, Menu& menu, Lang lang) {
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
  return (t && *t) ? t : (en ? en : "");
}

Lang language() {
  std::lock_guard lock(g_lang_mutex);
  if (!g_lang) g_lang = detect_language();
  return *g_lang;
}

void set_language(std::optional<Lang> lang) {
  std::lock_guard lock(g_lang_mutex);
  g_lang = lang;
}

ModuleScope::ModuleScope(const ModuleResources& module) : previous_(t_current) { t_current = &module; }
ModuleScope::~ModuleScope() { t_current = previous_; }
const ModuleResources* ModuleScope::current() { return t_current; }

const ModuleResources& resolve(ResourceRef ref) {
  if (ref.module) return *ref.module;
  if (t_current) return *t_current;
  throw std::logic_error("no resource module named and none current");
}

const StringRes* ModuleResources::find_string(int id) const {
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
    if (a.table == table_id) t.entries.push_back(Accel{a.flags, a.key, a.cmd});
  }
  if (t.entries.empty()) {
    throw std::out_of_range("module " + std::string(res.name) + " has no accelerator table " + std::to_string(table_id));
  }
  return t;
}

}  // namespace platform::ui
