// Item menus and the folder background menu.
//
// An item menu holds its folder (a counted reference and an owned copy of the folder's absolute
// list) and owned copies of the selected items. Its commands are ids of the module's menu
// templates (base 0x8000); a text verb is looked up in the menu's verb table by exact
// comparison, a command offset stands for 0x8000 + offset. Help texts are the module's strings
// with the command's id. "Open" and "Explore" go through the shell with the class "folder".
//
// A derived menu supplies:
//   static std::span<const MenuVerb> verbs();                       its verb table (may be empty)
//   static const platform::ui::ModuleResources& module_resources();
//   HRESULT QueryContextMenu(...)                                  its items
//   HRESULT OnCommand(HWND invoking, unsigned command);             a command id (0x8000 base)
// and, where its verb table names no "properties" while one of its commands shows the
// selection's properties:
//   static constexpr unsigned kPropertiesCommand = ID_...;          that command (0x8000 base)
#pragma once

#include <utility>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ferovan/manage_system.h"
#include "ferovan/pidl.h"
#include "frvtools/menu.h"
#include "platform/com/unknown.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "ui/resources.h"

namespace Ferovan {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;

// A text verb and the command id it stands for.
struct MenuVerb {
  const char* verb;
  unsigned command;
};

// What a menu tells of its commands beyond their verbs: which one shows the selection's
// properties, so that the view's Properties button and Alt+Enter run the menu's own entry.
struct IFrvMenuCommands : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("5E1C4A2B-7D3F-4C19-9B6A-2F8E0D41C7A3");
  // The offset (from the menu's first id) of its properties command; S_FALSE when it has none.
  virtual HRESULT GetPropertiesCommand(uint32_t* offset) = 0;
};

// The commands a menu runs by a text verb though it shows no entry for them (rows that go by the
// Delete key alone), so that the view's buttons can offer them as the keys do.
struct IFrvMenuVerbs : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("8B3D52E6-1F47-4A0C-93D5-6C2E7A1B4F08");
  // The offset (from the menu's first id) of the command the verb `verb` runs without an entry;
  // S_FALSE when the menu runs no such verb so, E_POINTER without `verb` or `offset`.
  virtual HRESULT GetVerbCommand(const char* verb, uint32_t* offset) = 0;
};

// The id of the menus' first command; a command offset n stands for kMenuCommandBase + n.
inline constexpr unsigned kMenuCommandBase = 0x8000;
// The folder background menu's template id.
inline constexpr int kFolderBackgroundMenu = 202;

// The command an InvokeCommand verb names: a command offset gives 0x8000 + offset; a text must
// equal a verb of `verbs` exactly (case and length). Nothing for an unknown or null text.
std::optional<unsigned> CommandOfVerb(std::span<const MenuVerb> verbs, const char* verb);

// The body of GetCommandString for a menu of `module` with the verb table `verbs`:
//   GCS_HELPTEXTA  string 0x8000 + offset into `buffer` (cut to `size`); E_INVALIDARG when missing
//   GCS_VALIDATEA  S_OK
//   GCS_VERBA      the verb of command 0x8000 + offset; E_INVALIDARG when the command has none,
//                  E_FAIL when the menu offers no verbs at all (an empty table)
//   other kinds    E_INVALIDARG
// E_POINTER for a missing buffer where a text is asked for.
HRESULT MenuCommandString(std::span<const MenuVerb> verbs, const platform::ui::ModuleResources& module,
                          uintptr_t offset, uint32_t type, char* buffer, uint32_t size);

// Opens (or with `explore` explores) each item through the shell: the folder's absolute list
// followed by the item, SEE_MASK_IDLIST | SEE_MASK_CLASSNAME with the class "folder", owned by
// the parent of `invoking` (the browser frame) and shown normally. S_OK when every item was
// shown, else E_FAIL (the other items are still tried).
HRESULT OpenThroughShell(HWND invoking, LPCITEMIDLIST folder, const std::vector<CPidl>& items, bool explore);

template <class Derived>
class CItemMenu
    : public platform::com::ComObject<Derived, platform::shell::IContextMenu, IFrvMenuCommands, IFrvMenuVerbs>,
      public CFrvManageSystem {
 public:
  using IContextMenu = platform::shell::IContextMenu;
  // No properties command beyond the verb table's "properties" (a menu names its own).
  static constexpr unsigned kPropertiesCommand = 0;
  // Whether the verb table's "delete" deletes the selection though the menu shows no Delete (a
  // menu that sets it offers the view's Delete button where the rows can go).
  static constexpr bool kDeletesWithoutEntry = false;

  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<IContextMenu>(this),
                                     platform::com::qi_entry<IFrvMenuCommands>(this),
                                     platform::com::qi_entry<IFrvMenuVerbs>(this)},
                                    riid, ppv);
  }

  HRESULT GetVerbCommand(const char* verb, uint32_t* offset) override {
    if (!verb || !offset) return platform::com::E_POINTER;
    if (!Derived::kDeletesWithoutEntry || std::string_view(verb) != "delete") return platform::com::S_FALSE;
    const std::optional<unsigned> command = CommandOfVerb(Derived::verbs(), verb);
    if (!command || *command < kMenuCommandBase) return platform::com::S_FALSE;
    *offset = *command - kMenuCommandBase;
    return platform::com::S_OK;
  }

  HRESULT GetPropertiesCommand(uint32_t* offset) override {
    if (!offset) return platform::com::E_POINTER;
    const unsigned command = CommandOfVerb(Derived::verbs(), "properties").value_or(Derived::kPropertiesCommand);
    if (command < kMenuCommandBase) return platform::com::S_FALSE;
    *offset = command - kMenuCommandBase;
    return platform::com::S_OK;
  }

  // Keeps a counted reference to `folder` (dropping an earlier one) and a copy of its absolute list.
  void SetFolder(platform::shell::IShellFolder* folder, LPCITEMIDLIST folder_list) {
    if (folder) folder->AddRef();
    folder_ = platform::com::ComPtr<platform::shell::IShellFolder>::attach(folder);
    folder_list_.Assign(folder_list);
  }
  // Replaces the selection by owned copies of `count` item lists; a copy that cannot be made is
  // kept as an empty entry.
  void SetItems(uint32_t count, const LPCITEMIDLIST* items) {
    items_.clear();
    items_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      items_.emplace_back();
      if (items && items[i]) items_.back().Assign(items[i]);
    }
  }

  HRESULT InvokeCommand(platform::shell::CMINVOKECOMMANDINFO* info) override {
    if (!info || info->cbSize != sizeof(platform::shell::CMINVOKECOMMANDINFO)) return platform::com::E_INVALIDARG;
    std::optional<unsigned> command = CommandOfVerb(Derived::verbs(), info->lpVerb);
    if (!command) return platform::com::E_INVALIDARG;
    auto call = EnterCall();
    platform::ui::ModuleScope scope(Derived::module_resources());
    return static_cast<Derived*>(this)->OnCommand(info->hwnd, *command);
  }

  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t*, char* name, uint32_t size) override {
    return MenuCommandString(Derived::verbs(), Derived::module_resources(), offset, type, name, size);
  }

  const std::vector<CPidl>& Items() const { return items_; }
  platform::shell::IShellFolder* Folder() const { return folder_.get(); }
  LPCITEMIDLIST FolderList() const { return folder_list_.list(); }

 protected:
  // Opens or explores the selected items through the shell.
  HRESULT OpenItems(HWND invoking, bool explore) {
    return OpenThroughShell(invoking, folder_list_.list(), items_, explore);
  }

 private:
  platform::com::ComPtr<platform::shell::IShellFolder> folder_;
  CPidl folder_list_;
  std::vector<CPidl> items_;
};

// Makes the menu class `Menu` (constructed from `args`) over the folder `folder` at its absolute
// list `folder_list` and, when `items` is given, the `count` selected items; answered as riid.
template <class Menu, class... Args>
HRESULT CreateItemMenu(platform::shell::IShellFolder* folder, LPCITEMIDLIST folder_list, uint32_t count,
                       const LPCITEMIDLIST* items, platform::com::REFIID riid, void** ppv, Args&&... args) {
  platform::com::ComPtr<platform::shell::IContextMenu> menu;
  HRESULT hr = Menu::create_instance(nullptr, platform::shell::IContextMenu::iid, menu.put_void(),
                                     std::forward<Args>(args)...);
  if (platform::com::FAILED(hr)) return hr;
  auto* own = static_cast<Menu*>(menu.get());
  own->SetFolder(folder, folder_list);
  if (items) own->SetItems(count, items);
  return menu->QueryInterface(riid, ppv);
}

// The folder's background menu: menu 202 of the folder's module, installed unless only the
// default item is asked for; its commands go to the folder's OnBackgroundCommand (HWND, id).
template <class FolderT>
class CFolderBackgroundMenu final : public CItemMenu<CFolderBackgroundMenu<FolderT>> {
 public:
  static std::span<const MenuVerb> verbs() { return {}; }
  static const platform::ui::ModuleResources& module_resources() { return FolderT::module_resources(); }

  explicit CFolderBackgroundMenu(FolderT* folder) : owner_(folder) {}

  HRESULT QueryContextMenu(platform::ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & platform::shell::CMF_DEFAULTONLY) return platform::com::S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, platform::ui::ResourceRef{&module_resources()},
                                 kFolderBackgroundMenu, first, kMenuCommandBase);
  }
  HRESULT OnCommand(HWND invoking, unsigned command) { return owner_->OnBackgroundCommand(invoking, command); }

 private:
  FolderT* owner_;  // kept alive by the reference SetFolder holds
};

}  // namespace Ferovan
