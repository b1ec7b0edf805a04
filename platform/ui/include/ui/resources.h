// Resource tables of a module: strings, menus, accelerators, dialog templates and icons.
//
// Each module keeps its resources as a table, res/<module>.res.tsv, with the texts of the three
// interface languages as columns; gen_res.py turns the table into a ModuleResources constant at
// build time. Strings are sorted by id (binary search); menu items, controls and accelerators are
// kept in table order, grouped by their owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/types.h"

namespace platform::ui {

// The column order of the tables, the same values as platform::Language.
enum class Lang { En = 0, De = 1, Fr = 2 };

// One text in the three languages; a missing translation is the empty text and falls back to
// English.
struct Texts {
  const char* en = "";
  const char* de = "";
  const char* fr = "";
  const char* in(Lang lang) const;
};

struct DialogRes {
  int id;
  unsigned style;
  Texts caption;
  Rect rect;          // dialog units; all zero when the template leaves layout to the drawing host
  const char* hints;  // layout hints for the drawing host
};

struct ControlRes {
  int dialog;
  int id;
  Kind kind;
  unsigned style;
  Texts text;
  Rect rect;
  const char* hints;
};

// Menu items in order; `depth` 0 is the menu's top level, a popup's items follow it one deeper.
struct MenuItemRes {
  int menu;
  int depth;
  unsigned id;
  unsigned flags;  // kItem* bits
  Texts text;
};
inline constexpr unsigned kItemPopup = 1;
inline constexpr unsigned kItemSeparator = 2;
inline constexpr unsigned kItemGrayed = 4;
inline constexpr unsigned kItemChecked = 8;
inline constexpr unsigned kItemDefault = 16;

struct StringRes {
  int id;
  Texts text;
};

struct AccelRes {
  int table;
  unsigned flags;  // FVIRTKEY | FSHIFT | FCONTROL | FALT
  unsigned key;
  unsigned cmd;
};

struct IconRes {
  int id;
  const char* file;                     // image file below the module's icon folder
  const unsigned char* data = nullptr;  // the file's PNG bytes, embedded; null: none
  size_t size = 0;
};

struct ModuleResources {
  const char* name;
  std::span<const DialogRes> dialogs;
  std::span<const ControlRes> controls;
  std::span<const MenuItemRes> menu_items;
  std::span<const StringRes> strings;  // sorted by id
  std::span<const AccelRes> accels;
  std::span<const IconRes> icons;

  const StringRes* find_string(int id) const;
  const DialogRes* find_dialog(int id) const;
  std::span<const ControlRes> controls_of(int dialog) const;
  std::span<const MenuItemRes> items_of(int menu) const;
  bool has_menu(int menu) const { return !items_of(menu).empty(); }
};

// The interface language: the process's language (platform/language.h: LC_ALL, LC_MESSAGES,
// LANG; de, en, fr; else English). Read once and kept; tests reset it.
Lang language();
// Sets the language for the rest of the process (tests, a language switch).
void set_language(std::optional<Lang> lang);

// Makes `module` the thread's current module until the scope ends (resource ids then resolve in
// that module); scopes nest.
class ModuleScope {
 public:
  explicit ModuleScope(const ModuleResources& module);
  ~ModuleScope();
  ModuleScope(const ModuleScope&) = delete;
  ModuleScope& operator=(const ModuleScope&) = delete;
  // The thread's current module; null outside every scope.
  static const ModuleResources* current();

 private:
  const ModuleResources* previous_;
};

// Resolves `ref` (null: the thread's current module). Throws std::logic_error when neither names
// a module.
const ModuleResources& resolve(ResourceRef ref);

// Text of string `id` in the interface language; empty when the module has no such string.
std::string load_string(ResourceRef module, int id);
inline std::string load_string(int id) { return load_string(ResourceRef{}, id); }

// `text` with each "%1" ... "%9" replaced by that insert of `inserts`; a mark naming no insert
// stays as it stands.
std::string with_inserts(std::string_view text, std::initializer_list<std::string> inserts);

}  // namespace platform::ui
