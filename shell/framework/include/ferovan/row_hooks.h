// The optional hooks of the kit's folders, which the kit finds by name, and the declaration that
// makes a misspelled one fail the build: the hooks of a row folder (ferovan/row_folder.h) and of a
// folder written on FolderBase alone (ferovan/folder_base.h).
//
// Every folder names every hook it writes in `kHooks`, words separated by spaces (a folder on an
// intermediate class adds its own to the class's); a folder without hooks writes `kHooks{}`:
//
//   static constexpr Ferovan::RowHooks kHooks{"is_item holds bind_child kNoClassId"};
//   static constexpr Ferovan::RowHooks kHooks{Base::kHooks, "sort_key"};
//   static constexpr Ferovan::FolderHooks kHooks{"icons image_index"};  // on FolderBase alone
//
// The build fails on a folder without kHooks, on a word that is no hook of the kit (at the
// declaration), on a declared hook the kit cannot call (a misspelled member, or one whose
// signature is not the kit's), and on a hook the folder has but does not declare.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/com/runtime.h"
#include "platform/shell/idlist.h"
#include "ui/menu.h"

namespace Ferovan {

// FEROVAN_ROW_HOOKS(X): X(name, expression) for each hook, the expression true where the folder
// `S` (items `I`) has the hook as the kit calls it. Its manual is the opening of row_folder.h.
// One row per hook, kept as written:
// clang-format off
#define FEROVAN_ROW_HOOK_ARGS                                                                                  \
  S &s, platform::shell::LPCITEMIDLIST p, platform::shell::LPCITEMIDLIST *items, platform::com::ULONG count, \
      platform::com::REFIID riid, void **ppv, platform::shell::HWND owner
#define FEROVAN_ROW_HOOKS(X)                                                                                   \
  X(is_item, requires(FEROVAN_ROW_HOOK_ARGS) { s.is_item(p); })                                                \
  X(holds, requires(FEROVAN_ROW_HOOK_ARGS) { s.holds(p); })                                                    \
  X(bind_child, requires(FEROVAN_ROW_HOOK_ARGS, platform::com::ComPtr<platform::shell::IShellFolder> & child) { \
    { s.bind_child(p, child) } -> std::same_as<platform::com::HRESULT>;                                        \
  })                                                                                                           \
  X(sort_key, requires(FEROVAN_ROW_HOOK_ARGS, platform::shell::LPARAM column, const I& it) {                   \
    s.sort_key(column, it);                                                                                    \
  })                                                                                                           \
  X(create_item_menu, requires(FEROVAN_ROW_HOOK_ARGS) { s.create_item_menu(count, items, riid, ppv); })       \
  X(create_background_menu, requires(FEROVAN_ROW_HOOK_ARGS) { s.create_background_menu(riid, ppv); })         \
  X(adjust_menu, requires(FEROVAN_ROW_HOOK_ARGS, platform::ui::Menu & menu, uint32_t first, int id) {          \
    s.adjust_menu(menu, first, id);                                                                            \
  })                                                                                                           \
  X(item_icons, requires(FEROVAN_ROW_HOOK_ARGS) { s.item_icons(p); })                                          \
  X(icons_of, requires { S::icons_of(0); })                                                                    \
  X(other_object, requires(FEROVAN_ROW_HOOK_ARGS) { s.other_object(owner, count, items, riid, ppv); })        \
  X(name_in_folder, requires(FEROVAN_ROW_HOOK_ARGS) { s.name_in_folder(p); })                                  \
  X(row_cells, requires(FEROVAN_ROW_HOOK_ARGS, const I& it, void (*cell)(int, std::string_view)) {             \
    s.row_cells(it, 0, cell);                                                                                  \
  })                                                                                                           \
  X(ensure_items, requires(FEROVAN_ROW_HOOK_ARGS) { s.ensure_items(owner); })                                  \
  X(attributes_of, requires(FEROVAN_ROW_HOOK_ARGS, platform::com::ULONG & in_out) {                            \
    s.attributes_of(count, items, in_out);                                                                     \
  })                                                                                                           \
  X(listing_failed, requires(FEROVAN_ROW_HOOK_ARGS, const platform::com::ComError& e) {                        \
    { s.listing_failed(owner, e) } -> std::same_as<platform::com::HRESULT>;                                    \
  })                                                                                                           \
  X(with_items, requires(FEROVAN_ROW_HOOK_ARGS, RowItemsProbe & body) { s.with_items(body); })                 \
  X(clear_items, requires(FEROVAN_ROW_HOOK_ARGS) { s.clear_items(); })                                         \
  X(registration, requires(FEROVAN_ROW_HOOK_ARGS) { s.registration(); })                                       \
  X(is_heading, requires(FEROVAN_ROW_HOOK_ARGS) { s.is_heading(p); })                                          \
  X(is_separator, requires(FEROVAN_ROW_HOOK_ARGS) { s.is_separator(p); })                                      \
  X(view_key, requires(FEROVAN_ROW_HOOK_ARGS) { s.view_key(); })                                               \
  X(shown_columns, requires(FEROVAN_ROW_HOOK_ARGS) { s.shown_columns(); })                                     \
  X(column_width, requires(FEROVAN_ROW_HOOK_ARGS, int column, int width) { s.column_width(column, width); })   \
  X(icons, requires { S::icons(); })                                                                           \
  X(OnBackgroundCommand, requires(FEROVAN_ROW_HOOK_ARGS) { s.OnBackgroundCommand(owner, 0u); })               \
  X(DropTarget, requires { typename S::DropTarget; })                                                          \
  X(kForeignItem, requires { S::kForeignItem; })                                                               \
  X(kCompareAnyColumn, requires { S::kCompareAnyColumn; })                                                     \
  X(kHeldItemsOnly, requires { S::kHeldItemsOnly; })                                                           \
  X(kEnsureFolders, requires { S::kEnsureFolders; })                                                           \
  X(kEnsureItems, requires { S::kEnsureItems; })                                                               \
  X(kEnsureWithOwner, requires { S::kEnsureWithOwner; })                                                       \
  X(kPlainNames, requires { S::kPlainNames; })                                                                 \
  X(kNoItemIcon, requires { S::kNoItemIcon; })                                                                 \
  X(kOtherObject, requires { S::kOtherObject; })                                                               \
  X(kNoBackgroundMenu, requires { S::kNoBackgroundMenu; })                                                     \
  X(kPassChanges, requires { S::kPassChanges; })                                                               \
  X(kNoClassId, requires { S::kNoClassId; })                                                                   \
  X(kListedAs, requires { S::kListedAs; })                                                                     \
  X(kNoChild, requires { S::kNoChild; })                                                                       \
  X(kPropertiesCommand, requires { S::kPropertiesCommand; })                                                   \
  X(kCellsAsBase, requires { S::kCellsAsBase; })                                                               \
  X(kViewKey, requires { S::kViewKey; })                                                                       \
  X(kNotificationProfile, requires { S::kNotificationProfile; })                                               \
  X(kNotificationProfiles, requires { S::kNotificationProfiles; })                                             \
  X(kListViewStyle, requires { S::kListViewStyle; })                                                           \
  X(kListViewExStyle, requires { S::kListViewExStyle; })

// FEROVAN_FOLDER_HOOKS(X): the same for a folder on FolderBase alone (its manual is the opening
// of folder_base.h); a row folder's are among the row hooks above.
#define FEROVAN_FOLDER_HOOKS(X)                                                                                \
  X(module_resources, requires { S::module_resources(); })                                                     \
  X(image_index, requires(S & s, const I& it) { s.image_index(it); })                                          \
  X(icons, requires { S::icons(); })                                                                           \
  X(shown_columns, requires(S & s) { s.shown_columns(); })                                                     \
  X(column_width, requires(S & s, int column, int width) { s.column_width(column, width); })                   \
  X(OnBackgroundCommand, requires(S & s, platform::shell::HWND owner) { s.OnBackgroundCommand(owner, 0u); })   \
  X(kListViewStyle, requires { S::kListViewStyle; })                                                           \
  X(kListViewExStyle, requires { S::kListViewExStyle; })
// clang-format on

// What with_items is handed in the check: a body of the kit's shape.
struct RowItemsProbe {
  template <class Container>
  platform::com::HRESULT operator()(Container&) const;
};

#define FEROVAN_HOOK_NAME(name, ...) #name,
inline constexpr std::string_view kRowHookNames[] = {FEROVAN_ROW_HOOKS(FEROVAN_HOOK_NAME)};
inline constexpr std::string_view kFolderHookNames[] = {FEROVAN_FOLDER_HOOKS(FEROVAN_HOOK_NAME)};
#undef FEROVAN_HOOK_NAME

// Reached only while a kHooks declaration is evaluated: its word is no hook of the kit.
void kHooks_names_a_word_that_is_no_hook_of_the_kit();

// The hooks a folder declares (see above), of the kit whose hook names are `Names`.
template <const auto& Names>
class HookDeclaration {
 public:
  consteval HookDeclaration() = default;
  consteval HookDeclaration(const char* words) { add(words); }  // NOLINT: written as the declaration's braces
  consteval HookDeclaration(const HookDeclaration& base, const char* words) : HookDeclaration(base) { add(words); }

  consteval bool has(std::string_view hook) const {
    for (size_t i = 0; i < used_; ++i)
      for (std::string_view rest = parts_[i]; !rest.empty();) {
        const size_t end = rest.find(' ');
        if (rest.substr(0, end) == hook) return true;
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
      }
    return false;
  }

 private:
  consteval void add(std::string_view words) {
    if (used_ == parts_.size()) kHooks_names_a_word_that_is_no_hook_of_the_kit();
    parts_[used_++] = words;
    for (std::string_view rest = words; !rest.empty();) {
      const size_t end = rest.find(' ');
      const std::string_view word = rest.substr(0, end);
      bool known = word.empty();  // two spaces in a row
      for (std::string_view name : Names) known = known || name == word;
      if (!known) kHooks_names_a_word_that_is_no_hook_of_the_kit();
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
  }

  std::array<std::string_view, 4> parts_{};
  size_t used_ = 0;
};

// A row folder's declaration, and a declaration of a folder on FolderBase alone.
using RowHooks = HookDeclaration<kRowHookNames>;
using FolderHooks = HookDeclaration<kFolderHookNames>;

// What a row folder derives from besides FolderBase: FolderBase leaves its hooks to RowFolder.
struct RowFolderMark {};

// The hooks `S` declares as `Declaration`; the build fails, saying what to write, where `S`
// declares none or declares them as another kit's.
template <class S, class Declaration>
consteval Declaration DeclaredHooks() {
  static_assert(
      requires { S::kHooks; },
      "the folder declares no kHooks: a folder names the kit hooks it writes in "
      "`static constexpr Ferovan::RowHooks kHooks{\"...\"};` (on FolderBase alone Ferovan::FolderHooks), "
      "and a folder without hooks writes `kHooks{}` (ferovan/row_hooks.h)");
  if constexpr (requires { S::kHooks; }) {
    static_assert(std::is_same_v<std::remove_cvref_t<decltype(S::kHooks)>, Declaration>,
                  "the folder's kHooks is another kit's: a row folder declares Ferovan::RowHooks, a folder on "
                  "FolderBase alone Ferovan::FolderHooks (ferovan/row_hooks.h)");
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(S::kHooks)>, Declaration>) return S::kHooks;
  }
  return Declaration{};
}

// One hook's two checks: declared, the kit can call it; written, it is declared.
#define FEROVAN_HOOK_CHECK(name, ...)                                                            \
  static_assert(!declared.has(#name) || (__VA_ARGS__),                                           \
                "kHooks declares the hook `" #name                                               \
                "`, which the kit cannot call on this folder: "                                  \
                "misspelled, or not the kit's signature (ferovan/row_folder.h, folder_base.h)"); \
  static_assert(declared.has(#name) || !((__VA_ARGS__) || requires { &S::name; }),               \
                "the folder has the hook `" #name "` but its kHooks does not declare it (ferovan/row_hooks.h)");

// Fails the build where the row folder `S` (items `I`) and its kHooks disagree, naming the hook.
template <class S, class I>
constexpr bool CheckRowHooks() {
  constexpr RowHooks declared = DeclaredHooks<S, RowHooks>();
  FEROVAN_ROW_HOOKS(FEROVAN_HOOK_CHECK)
  return true;
}

// The same for a folder on FolderBase (a row folder's are checked by RowFolder).
template <class S, class I>
constexpr bool CheckFolderHooks() {
  if constexpr (!std::is_base_of_v<RowFolderMark, S>) {
    constexpr FolderHooks declared = DeclaredHooks<S, FolderHooks>();
    FEROVAN_FOLDER_HOOKS(FEROVAN_HOOK_CHECK)
  }
  return true;
}

#undef FEROVAN_HOOK_CHECK

}  // namespace Ferovan
