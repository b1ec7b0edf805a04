// A folder of rows with its own item and background menus, on FolderBase: the shell calls that
// such folders share, each answering E_FAIL (traced with the folder's class and the method) for
// an item the container does not hold.
//
// `Traits` names the plug-in: module_resources(), trace_channel(), NotHeld (what its containers
// throw for an item of theirs they do not hold, traced), kExploreCommand and
// kOpenCommand (the item menu's two commands that open the selection), kViewGroup (the
// per-user key below the product key that holds the folders' view states) and
// kAttributesWithoutItems (whether GetAttributesOf without items asks the folder for its own
// attributes).
//
// `Self` supplies class_name, columns, column_text, image_index, name_of, attributes, menu_of
// (the menu resource and its default command, or none), OnMenuCommand, item_verbs and CompareIDs
// or compare; optionally icons_of (an item icon per image), is_heading (rows drawn bold),
// is_separator (rows drawn as rules),
// adjust_menu (enabling after the menu is installed), kPropertiesCommand (the item menu's command
// that shows the selection's properties, where its verbs name none), kEnsureFolders (display names need the
// items loaded), kEnsureItems (every item call needs them loaded) and kViewKey (the folder keeps
// a view state) or view_key() (its key made at the call, a failure thrown as a ComError).
//
// Every optional hook a folder writes, here and below, is named in its kHooks (kHooks{} for none)
// (ferovan/row_hooks.h), so that a misspelled one fails the build instead of being left unused.
//
// Hooks for what a folder's own layout or answers need (each optional):
// - is_item (the folder's kind of item; CompareIDs answers kForeignItem, E_FAIL unless given, for
//   another kind), holds (the container holds the item; else E_FAIL), then the column (outside
//   the columns E_INVALIDARG; kCompareAnyColumn: compare answers every column itself), then
//   compare, clamped to -1/0/1; bind_child(item, child) (the sub-folder of an item): equal rows
//   of longer lists are compared by that sub-folder;
// - sort_key(column, item) (an FrvSortKey ordering the rows as compare does, for folders that
//   bind no sub-folders): the list view sorts by one key per row in place of compare's pairs;
// - create_item_menu and create_background_menu: the module's own menu classes in place of
//   menu_of; kNoBackgroundMenu: the kit makes none (a folder with OnBackgroundCommand keeps
//   FolderBase's menu 202);
// - item_icons (the icon pair of an item) before icons_of; kNoItemIcon: an item icon asked of one
//   item answers E_NOINTERFACE; kOtherObject: the answer for an interface GetUIObjectOf does not
//   make (E_NOTIMPL with item icons, else E_NOINTERFACE); other_object(owner, count, items, riid,
//   ppv) in its place makes the folder's further objects (a data object) itself;
// - DropTarget (a FileDropTarget class): CreateViewObject asked for IDropTarget makes one for the
//   view's window (files dropped on the list go to it);
// - kPlainNames: an item's display name is its name alone whatever the flags;
//   name_in_folder(item): the name SHGDN_INFOLDER asks for, where it is not name_of (which then
//   only stands behind the folder's own name);
// - kPassChanges: OnChange announces every event as given, each item below the folder's list,
//   and keeps the container's items (the folder's commands keep them up to date);
// - kCellsAsBase: the folder's GetListViewItem is the folder base's (no items prepared, the text
//   made only where asked for), and GetRowCells answers as it does;
// - row_cells(item, columns, cell): the texts of a row's columns 0..columns-1 in one call, each
//   as column_text gives it (cell(column, text) per column); GetRowCells asks it once per row in
//   place of column_text per cell, with the row's image from image_index;
// - kHeldItemsOnly: GetAttributesOf and GetUIObjectOf refuse (E_INVALIDARG) items `holds` denies;
//   kEnsureWithOwner: GetUIObjectOf loads the items over its window; ensure_items(window) in place
//   of kEnsureItems where the items are not the folder container's;
// - attributes_of (what all the given items have) in place of attributes (the first item's);
// - bind_child(item, child) also makes BindToObject: an item of the folder (is_item, else
//   E_INVALIDARG) opens its sub-folder, a longer list goes on into it; without sub-folders
//   kNoChild is BindToObject's answer (else E_NOTIMPL);
// - kListedAs (SHCONTF_FOLDERS or SHCONTF_NONFOLDERS: what the folder's rows are): a listing
//   that does not ask for that kind answers no items without reading any;
// - listing_failed(owner, error): the answer of a listing whose read threw a ComError (the
//   folder shows it to the user over `owner`);
// - with_items(body): body(container) on the container that holds the rows where that is not
//   GetContainer() (one of a registry, under the registry's lock), for EnumObjects and the
//   default InvalidateContent;
// - clear_items(): InvalidateContent's body (the rows dropped with whatever the folder keeps of
//   them, its children's records too) in place of the container's Clear;
// - kNotificationProfile (or the std::array kNotificationProfiles), for a folder that also
//   derives from IFrvNotificationHandler: OnNotify of that code (of one of them) drops the
//   content and tells the views (HandleNotification); with registration() (the folder's
//   frvnfclient registration) the first successful EnumObjects on an online system signs the
//   folder up for them (once);
// - kNoClassId: GetClassID clears the id and answers it (a folder made by its parent, not by a
//   class id).
//
// The folder answers the folder interfaces up to IFrvShellFolder2, or up to `Traits::Level`
// where the traits name one (RowTraitsAt<Traits, IFrvShellFolder4>); the methods of levels 3
// and 4 answer E_NOTIMPL unless the folder writes them.
#pragma once

#include <concepts>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "ferovan/display_name.h"
#include "ferovan/folder_base.h"
#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_hooks.h"
#include "frvtools/environment.h"
#include "frvtools/menu.h"
#include "platform/com/stream.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/data_object.h"
#include "platform/shell/idlist.h"
#include "ui/menu.h"

namespace Ferovan {

// The menu resource a row folder installs and its default command (0: none).
using RowMenuChoice = std::optional<std::pair<int, unsigned>>;

// A menu of the folder `FolderT`: of its selected items, or (background) of the folder itself.
template <class FolderT, class Traits>
class RowFolderMenu final : public CItemMenu<RowFolderMenu<FolderT, Traits>> {
 public:
  using HRESULT = platform::com::HRESULT;
  using HWND = platform::shell::HWND;

  static std::span<const MenuVerb> verbs() { return FolderT::item_verbs(); }
  static const platform::ui::ModuleResources& module_resources() { return Traits::module_resources(); }

  RowFolderMenu(FolderT* folder, bool background) : folder_(folder), background_(background) {}

  HRESULT QueryContextMenu(platform::ui::Menu& menu, uint32_t index, uint32_t first, uint32_t,
                           uint32_t flags) override {
    platform::trace(Traits::trace_channel(), 4, "%s::QueryContextMenu(,%u,%u,,%x)", FolderT::class_name(), index,
                    first, flags);
    RowMenuChoice choice;
    try {
      choice = folder_->menu_of(this->Items(), background_);
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return platform::com::E_INVALIDARG;
    }
    if (!choice) return platform::com::E_NOTIMPL;
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, platform::ui::ResourceRef{&module_resources()},
                                       choice->first, first, kMenuCommandBase);
    if (platform::com::FAILED(hr)) return hr;
    if (choice->second && !(flags & platform::shell::CMF_NODEFAULT))
      menu.set_default(first + (choice->second - kMenuCommandBase));
    if constexpr (requires(FolderT& f) { f.adjust_menu(menu, first, choice->first); })
      folder_->adjust_menu(menu, first, choice->first);
    return hr;
  }

  // The folder's properties command, told to the view where the verb table names none.
  HRESULT GetPropertiesCommand(uint32_t* offset) override {
    if constexpr (requires { FolderT::kPropertiesCommand; }) {
      if (!offset) return platform::com::E_POINTER;
      if (!background_ && !CommandOfVerb(verbs(), "properties")) {
        *offset = FolderT::kPropertiesCommand - kMenuCommandBase;
        return platform::com::S_OK;
      }
    }
    return CItemMenu<RowFolderMenu<FolderT, Traits>>::GetPropertiesCommand(offset);
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (!background_ && (command == Traits::kExploreCommand || command == Traits::kOpenCommand)) {
      this->OpenItems(invoking, command == Traits::kExploreCommand);
      return platform::com::S_OK;
    }
    return folder_->OnMenuCommand(invoking, command, this->Items(), background_);
  }

 private:
  FolderT* folder_;  // kept alive by the reference SetFolder holds
  bool background_;
};

// The traits of a plug-in whose row folders bring their own menus (create_item_menu,
// create_background_menu): the module's resources, its trace channel `Channel`, attributes asked
// without items too. Its containers throw e_unknown_pidl itself, traced as another folder's item.
template <const platform::ui::ModuleResources& (*Resources)(), const char* Channel>
struct OwnMenuRowTraits {
  static const platform::ui::ModuleResources& module_resources() { return Resources(); }
  static platform::TraceChannel trace_channel() {
    static const platform::TraceChannel channel = platform::trace_register(Channel);
    return channel;
  }
  struct NotHeld : CPidlContainer::e_unknown_pidl {};
  static constexpr unsigned kExploreCommand = 0xFFFFFFFF, kOpenCommand = 0xFFFFFFFE;  // the kit's menu is not used
  static constexpr const char* kViewGroup = Channel;
  static constexpr bool kAttributesWithoutItems = true;
};

// `Traits` at the folder interface level `LevelT`.
template <class Traits, class LevelT>
struct RowTraitsAt : Traits {
  using Level = LevelT;
};

template <class Traits>
struct RowLevelOf {
  using type = IFrvShellFolder2;
};
template <class Traits>
requires requires { typename Traits::Level; }
struct RowLevelOf<Traits> {
  using type = typename Traits::Level;
};

template <class Self, class Item, class Container, class Traits, class... Extra>
class RowFolder
    : public FolderBase<Self, Item, Container, typename RowLevelOf<Traits>::type, IFrvShellChangeNotify,
                        IFrvSortKeys, IFrvRowCells, Extra...>,
      public RowFolderMark {
  using Base = FolderBase<Self, Item, Container, typename RowLevelOf<Traits>::type, IFrvShellChangeNotify,
                          IFrvSortKeys, IFrvRowCells, Extra...>;

 public:
  using HRESULT = platform::com::HRESULT;
  using HWND = platform::shell::HWND;
  using LPCITEMIDLIST = platform::shell::LPCITEMIDLIST;
  using REFIID = platform::com::REFIID;
  using ULONG = platform::com::ULONG;
  using DWORD = platform::com::DWORD;

  using FolderBaseType = Base;  // for a folder that keeps one of the folder base's bodies

  // The folder's hooks agree with its kHooks (ferovan/row_hooks.h), and its traits name the key
  // of its view states (read only where a view state is kept).
  RowFolder() {
    static_assert(CheckRowHooks<Self, Item>());
    static_assert(Traits::kViewGroup != nullptr, "the traits' kViewGroup names the key of the view states");
  }

  static const platform::ui::ModuleResources& module_resources() { return Traits::module_resources(); }

  platform::shell::IShellFolder* AsShellFolder() {
    return static_cast<platform::shell::IShellFolder*>(static_cast<IFrvShellFolder2*>(this));
  }

  // Runs `body`; an item of this folder the container does not hold is traced with the method's
  // name.
  template <class Body>
  static HRESULT Traced(const char* method, Body&& body) {
    try {
      return body();
    } catch (const typename Traits::NotHeld&) {
      platform::trace(Traits::trace_channel(), 1, "%s::%s: unknown pidl", Self::class_name(), method);
      return platform::com::E_FAIL;
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return platform::com::E_FAIL;  // another folder's item: refused without a trace
    } catch (const platform::com::ComError& e) {
      return e.error();
    } catch (...) {
      return platform::com::E_UNEXPECTED;
    }
  }

  HRESULT GetListViewItem(LPCITEMIDLIST item, LVITEMA* out, uintptr_t) override {
    auto scope = this->Enter();
    if (HRESULT hr = PrepareItems(); platform::com::FAILED(hr)) return hr;
    return RowItemBody(item, out);
  }

  // The cells of many rows in one entry scope, each as GetListViewItem answers it: the kit's
  // body (kCellsAsBase: the folder base's), or a folder's own GetListViewItem cell by cell.
  HRESULT GetRowCells(uint32_t count, const LPCITEMIDLIST* items, int columns, uint32_t text_max, uintptr_t control,
                      FrvRowCellSink* sink) override {
    if (count && (!items || !sink)) return platform::com::E_POINTER;
    if (text_max == 0) return platform::com::E_INVALIDARG;
    auto scope = this->Enter();
    constexpr bool kOwnItem =
        !std::is_same_v<decltype(&Self::GetListViewItem), decltype(&RowFolder::GetListViewItem)>;
    if constexpr (!kOwnItem)
      if (HRESULT hr = PrepareItems(); platform::com::FAILED(hr)) return hr;
    if constexpr (!requires { Self::kCellsAsBase; } && !kOwnItem && kRowCells) {
      // A cell's text as GetListViewItem's buffer holds it: cut to the room and at a zero.
      auto cut = [text_max](std::string_view text) {
        text = text.substr(0, text_max - 1);
        return text.substr(0, text.find('\0'));
      };
      for (uint32_t i = 0; i < count; ++i)
        Traced("GetListViewItem", [&]() -> HRESULT {
          const Item it(items[i]);
          const int image = self().image_index(it);
          self().row_cells(it, columns, [&](int column, std::string_view text) {
            if (column < 0 || column >= columns) return;
            sink->cell(i, column, cut(text));
            if (column == 0) sink->image(i, image);
          });
          return platform::com::S_OK;
        });
      return platform::com::S_OK;
    }
    std::string buffer(text_max, '\0');
    for (uint32_t i = 0; i < count; ++i)
      for (int column = 0; column < columns; ++column) {
        LVITEMA cell;
        buffer[0] = '\0';
        cell.mask = LVIF_TEXT | (column == 0 ? LVIF_IMAGE : 0);
        cell.iItem = static_cast<int32_t>(i);
        cell.iSubItem = column;
        cell.pszText = buffer.data();
        cell.cchTextMax = static_cast<int32_t>(text_max);
        cell.lParam = reinterpret_cast<platform::shell::LPARAM>(items[i]);
        HRESULT hr;
        if constexpr (requires { Self::kCellsAsBase; })
          hr = this->ListViewItemBody(items[i], &cell);
        else if constexpr (kOwnItem)
          hr = self().GetListViewItem(items[i], &cell, control);
        else
          hr = RowItemBody(items[i], &cell);
        if (platform::com::FAILED(hr)) continue;
        buffer[text_max - 1] = '\0';
        sink->cell(i, column, std::string_view(buffer.c_str()));
        if (column == 0) sink->image(i, cell.iImage);
      }
    return platform::com::S_OK;
  }

  // GetListViewItem's answer inside the caller's entry scope, the items prepared.
  HRESULT RowItemBody(LPCITEMIDLIST item, LVITEMA* out) {
    if (!out) return platform::com::E_POINTER;
    return Traced("GetListViewItem", [&]() -> HRESULT {
      const Item it(item);
      if (out->mask & LVIF_IMAGE) out->iImage = self().image_index(it);  // rows: -1, no image
      // The text is made only when asked for (a row's icon asks for the image alone).
      if ((out->mask & LVIF_TEXT) && out->cchTextMax > 0)
        CopyTextTo(self().column_text(it, out->iSubItem), out->pszText, static_cast<size_t>(out->cchTextMax));
      return platform::com::S_OK;
    });
  }

  HRESULT CompareIDs(platform::shell::LPARAM parameter, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    if constexpr (requires(Self& s) { s.is_item(a); }) {
      auto scope = this->Enter();
      if (!self().is_item(a) || !self().is_item(b)) {
        if constexpr (requires { Self::kForeignItem; }) return Self::kForeignItem;
        return platform::com::E_FAIL;
      }
      if (HRESULT hr = PrepareItems(); platform::com::FAILED(hr)) return hr;
      return Traced("CompareIDs", [&]() -> HRESULT {
        if constexpr (requires(Self& s) { s.holds(a); })
          if (!self().holds(a) || !self().holds(b)) return platform::com::E_FAIL;
        if constexpr (!requires { Self::kCompareAnyColumn; })
          if ((static_cast<size_t>(parameter) & 0xFFFF) >= Self::columns().size()) return platform::com::E_INVALIDARG;
        return CompareResult(parameter, a, b, self().compare(parameter, Item(a), Item(b)));
      });
    } else if constexpr (kBindsChildren) {
      auto scope = this->Enter();
      return Traced("CompareIDs", [&]() -> HRESULT {
        return CompareResult(parameter, a, b, self().compare(parameter, Item(a), Item(b)));
      });
    } else {
      return Base::CompareIDs(parameter, a, b);
    }
  }

  // The keys of sort_key, checked as CompareIDs checks a pair; E_NOTIMPL without the hook.
  HRESULT GetSortKeys(platform::shell::LPARAM parameter, uint32_t count, const LPCITEMIDLIST* items,
                      FrvSortKey* keys) override {
    if constexpr (requires(Self & s, const Item& it) { s.sort_key(parameter, it); }) {
      static_assert(!kBindsChildren, "equal rows of a folder with sub-folders are ordered by the sub-folder");
      if (count && (!items || !keys)) return platform::com::E_POINTER;
      auto scope = this->Enter();
      if constexpr (requires(Self & s) { s.is_item(items[0]); }) {
        for (uint32_t i = 0; i < count; ++i)
          if (!self().is_item(items[i])) return platform::com::E_FAIL;
        if (HRESULT hr = PrepareItems(); platform::com::FAILED(hr)) return hr;
        if constexpr (!requires { Self::kCompareAnyColumn; })
          if ((static_cast<size_t>(parameter) & 0xFFFF) >= Self::columns().size()) return platform::com::E_INVALIDARG;
      }
      return Traced("GetSortKeys", [&]() -> HRESULT {
        for (uint32_t i = 0; i < count; ++i) {
          if constexpr (requires(Self & s) { s.holds(items[i]); })
            if (!self().holds(items[i])) return platform::com::E_FAIL;
          keys[i] = self().sort_key(parameter, Item(items[i]));
        }
        return platform::com::S_OK;
      });
    } else {
      return platform::com::E_NOTIMPL;
    }
  }

  HRESULT GetAttributesOf(ULONG count, LPCITEMIDLIST* items, ULONG* in_out) override {
    if (!in_out) return platform::com::E_POINTER;
    if (count && !items) return requires { Self::kHeldItemsOnly; } ? platform::com::E_INVALIDARG : platform::com::E_POINTER;
    auto scope = this->Enter();
    if (HRESULT hr = PrepareItems(); platform::com::FAILED(hr)) return hr;
    if (!HeldItems(count, items)) return platform::com::E_INVALIDARG;
    return Traced("GetAttributesOf", [&]() -> HRESULT {
      if constexpr (requires(Self& s) { s.attributes_of(count, items, *in_out); })
        *in_out = self().attributes_of(count, items, *in_out);
      else if (count)
        *in_out = self().attributes(items[0], *in_out);
      else if constexpr (Traits::kAttributesWithoutItems)
        *in_out = self().attributes(nullptr, *in_out);
      return platform::com::S_OK;
    });
  }

  // A name that cannot be made leaves `name` an empty text, not what it held before.
  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD flags, platform::shell::STRRET* name) override {
    if (!name) return platform::com::E_POINTER;
    name->uType = platform::shell::STRRET_CSTR;
    name->cStr[0] = '\0';
    auto scope = this->Enter();
    if (HRESULT hr = PrepareItems(); platform::com::FAILED(hr)) return hr;
    return Traced("GetDisplayNameOf", [&]() -> HRESULT {
      if constexpr (requires { Self::kEnsureFolders; }) {
        HRESULT hr = this->GetContainer().EnsureItemsLoaded(AsShellFolder(), 0);
        if (platform::com::FAILED(hr)) return hr;
      }
      if constexpr (requires(Self & s) { s.name_in_folder(pidl); })
        if (flags & platform::shell::SHGDN_INFOLDER) return WideStrRet(self().name_in_folder(pidl), name);
      const std::string item = self().name_of(pidl);
      if constexpr (requires { Self::kPlainNames; }) return WideStrRet(item, name);
      else return WideStrRet(ItemDisplayText(this->AbsoluteList().list(), flags, item), name);
    });
  }

  HRESULT GetUIObjectOf(HWND owner, ULONG count, LPCITEMIDLIST* items, REFIID riid, ULONG*, void** ppv) override {
    if (!ppv) return platform::com::E_POINTER;
    *ppv = nullptr;
    auto scope = this->Enter();
    if (HRESULT hr = PrepareItems(requires { Self::kEnsureWithOwner; } ? owner : HWND{}); platform::com::FAILED(hr))
      return hr;
    if (count && !items && requires { Self::kHeldItemsOnly; }) return platform::com::E_INVALIDARG;
    if (!HeldItems(count, items)) return platform::com::E_INVALIDARG;
    if (riid == platform::shell::IContextMenu::iid) {
      if (count == 0 || !items) {
        platform::trace(Traits::trace_channel(), 1, "  cidl must be greater than 0");
        return platform::com::E_INVALIDARG;
      }
      if constexpr (requires(Self& s) { s.create_item_menu(count, items, riid, ppv); })
        return self().create_item_menu(count, items, riid, ppv);
      else
        return CreateMenu(count, items, false, riid, ppv);
    }
    constexpr bool kItemIcons = requires(Self& s) { Self::icons_of(0); } || requires(Self& s) { s.item_icons(nullptr); };
    if constexpr (kItemIcons || requires { Self::kNoItemIcon; }) {
      if (riid == platform::shell::IExtractIconA::iid) {
        if (count != 1 || !items) {
          platform::trace(Traits::trace_channel(), 1, "  cidl must be 1");
          return platform::com::E_INVALIDARG;
        }
        if constexpr (!kItemIcons) {
          return platform::com::E_NOINTERFACE;
        } else {
          return Traced("GetUIObjectOf", [&]() -> HRESULT {
            std::pair<int, int> pair;
            if constexpr (requires(Self& s) { s.item_icons(items[0]); }) pair = self().item_icons(items[0]);
            else pair = Self::icons_of(self().image_index(Item(items[0])));
            return CreateExtractIcon(platform::com::GUID{}, pair.first, pair.second, riid, ppv);
          });
        }
      }
    }
    if constexpr (requires(Self & s) { s.other_object(owner, count, items, riid, ppv); })
      return self().other_object(owner, count, items, riid, ppv);
    else if constexpr (requires { Self::kOtherObject; })
      return Self::kOtherObject;
    else if constexpr (kItemIcons) return platform::com::E_NOTIMPL;
    else return platform::com::E_NOINTERFACE;
  }

  HRESULT CreateViewObject(HWND owner, REFIID riid, void** ppv) override {
    if (!ppv) return platform::com::E_POINTER;
    *ppv = nullptr;
    if constexpr (!requires { Self::kNoBackgroundMenu; }) {
      if (riid == platform::shell::IContextMenu::iid) {
        auto scope = this->Enter();
        if constexpr (requires(Self& s) { s.create_background_menu(riid, ppv); })
          return self().create_background_menu(riid, ppv);
        else
          return CreateMenu(0, nullptr, true, riid, ppv);
      }
    }
    if constexpr (requires { typename Self::DropTarget; }) {
      if (riid == platform::shell::IDropTarget::iid) {
        using Target = typename Self::DropTarget;
        auto scope = this->Enter();
        platform::com::ComPtr<platform::shell::IDropTarget> target;
        HRESULT hr = Target::create_instance(nullptr, platform::shell::IDropTarget::iid, target.put_void());
        if (platform::com::FAILED(hr)) return hr;
        static_cast<Target*>(target.get())->SetOwner(owner);
        return target->QueryInterface(riid, ppv);
      }
    }
    return Base::CreateViewObject(owner, riid, ppv);
  }

  HRESULT GetItemColors(LPCITEMIDLIST, int, COLORREF*, COLORREF*) override { return platform::com::E_NOTIMPL; }
  // Levels 3 and 4 (overriding where the folder's level has them): no colours, no tips.
  HRESULT GetSubItemColors(LPCITEMIDLIST, int, int, uint32_t, COLORREF*, COLORREF*) {
    return platform::com::E_NOTIMPL;
  }
  HRESULT GetInfoTip(LPCITEMIDLIST, char*, uint32_t) { return platform::com::E_NOTIMPL; }

  // Heading rows are drawn bold and separator rows as rules; a folder without either leaves the
  // drawing to the view.
  HRESULT OnCustomDraw(NMLVCUSTOMDRAW* draw, LPCITEMIDLIST item, intptr_t* result) override {
    constexpr bool kHeadings = requires(Self& s) { s.is_heading(item); };
    constexpr bool kSeparators = requires(Self& s) { s.is_separator(item); };
    if constexpr (kHeadings || kSeparators) {
      if (!draw || !result) return platform::com::E_POINTER;
      auto scope = this->Enter();
      if (draw->dwDrawStage == CDDS_PREPAINT || draw->dwDrawStage == CDDS_ITEMPREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return platform::com::S_OK;
      }
      if (draw->dwDrawStage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM) || !item) return platform::com::S_OK;
      return Traced("OnCustomDraw", [&]() -> HRESULT {
        if constexpr (kHeadings) {
          if (self().is_heading(item)) {
            draw->lfWeight = FW_BOLD;
            *result = CDRF_NEWFONT;
            return platform::com::S_OK;
          }
        }
        if constexpr (kSeparators) {
          if (self().is_separator(item)) {
            draw->fDrawRule = true;
            *result = CDRF_SKIPDEFAULT;
          }
        }
        return platform::com::S_OK;
      });
    } else {
      return platform::com::E_NOTIMPL;
    }
  }

  // The folder's view state: value "View" of its key below the plug-in's per-user key.
  HRESULT GetViewStateStream(uint32_t mode, platform::com::IStream** out) override {
    if (!out) return platform::com::E_POINTER;
    *out = nullptr;
    if constexpr (kFixedViewKey || kMadeViewKey) {
      auto scope = this->Enter();
      std::string view;
      if constexpr (kMadeViewKey) {
        const HRESULT made = Traced("GetViewStateStream", [&]() -> HRESULT {
          view = self().view_key();
          return platform::com::S_OK;
        });
        if (platform::com::FAILED(made)) return made;
      } else {
        view = Self::kViewKey;
      }
      FrvRegistryKey key;
      HRESULT hr = FrvOpenRegistry(KEY_ALL_ACCESS, &key);
      if (platform::com::FAILED(hr)) return hr;
      const std::string group = platform::registry::join(key.path, Traits::kViewGroup);
      if (platform::registry::store().create_key(key.hive, group) != platform::registry::Status::Ok)
        return platform::com::E_FAIL;
      hr = platform::com::OpenRegistryStream(
          key.hive, group, view, "View",
          mode == 1 ? platform::com::StreamMode::Write : platform::com::StreamMode::Read, out);
      if (platform::com::FAILED(hr) || !*out) {
        platform::trace(Traits::trace_channel(), 1, "cannot create registry stream");
        return platform::com::E_FAIL;
      }
      return platform::com::S_OK;
    } else {
      return platform::com::E_NOTIMPL;
    }
  }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    if constexpr (requires { Self::kPassChanges; }) {
      auto scope = this->Enter();
      CPidl one(this->AbsoluteList()), two(this->AbsoluteList());
      if (item1) one.Append(item1);
      if (item2) two.Append(item2);
      FrvSHChangeNotify(event, platform::shell::SHCNF_IDLIST | platform::shell::SHCNF_FLUSH,
                        item1 ? one.list() : nullptr, item2 ? two.list() : nullptr);
      return platform::com::S_OK;
    }
    if (static_cast<uint32_t>(event) == platform::shell::SHCNE_UPDATEDIR) {
      this->GetContainer().Clear();
      return this->AnnounceFolderChange();
    }
    return this->AnnounceChange(event, item1, item2);
  }

  HRESULT GetClassID(platform::com::CLSID* clsid) override {
    if constexpr (requires { Self::kNoClassId; }) {
      if (clsid) *clsid = platform::com::CLSID{};
      return Self::kNoClassId;
    } else {
      return Base::GetClassID(clsid);
    }
  }

  // The rows of the container with_items names (else the folder's container); a folder with a
  // notification profile signs up after the first listing that succeeds.
  HRESULT EnumObjects(HWND owner, DWORD flags, platform::shell::IEnumIDList** out) override {
    if constexpr (requires { Self::kListedAs; })
      if (!(flags & Self::kListedAs)) return EmptyList(out);
    auto scope = this->Enter();
    const HRESULT hr = WithItems([&](auto& items) -> HRESULT {
      return Base::Guarded([&]() -> HRESULT {
        if constexpr (kReportsListing) {
          try {
            return items.CreateEnum(AsShellFolder(), owner, flags, out);
          } catch (const platform::com::ComError& e) {
            return self().listing_failed(owner, e);
          }
        } else {
          return items.CreateEnum(AsShellFolder(), owner, flags, out);
        }
      });
    });
    if constexpr (kNotified && requires(Self & s) { s.registration(); }) {
      static_assert(std::is_base_of_v<IFrvNotificationHandler, Self>,
                    "a folder with a notification profile answers IFrvNotificationHandler");
      if (platform::com::SUCCEEDED(hr)) SignUp();
    }
    return hr;
  }

  HRESULT BindToObject(LPCITEMIDLIST pidl, platform::com::IUnknown* bind, REFIID riid, void** ppv) override {
    if constexpr (kBindsChildren) {
      if (!ppv) return platform::com::E_POINTER;
      *ppv = nullptr;
      auto scope = this->Enter();
      if constexpr (requires(Self & s) { s.is_item(pidl); })
        if (!pidl || !self().is_item(pidl)) return platform::com::E_INVALIDARG;
      platform::com::ComPtr<platform::shell::IShellFolder> child;
      const HRESULT hr = Traced("BindToObject", [&]() -> HRESULT { return self().bind_child(pidl, child); });
      if (platform::com::FAILED(hr)) return hr;
      if (!child) return platform::com::E_FAIL;
      const LPCITEMIDLIST rest = platform::shell::next_item(pidl);
      return rest ? child->BindToObject(rest, bind, riid, ppv) : child->QueryInterface(riid, ppv);
    } else if constexpr (requires { Self::kNoChild; }) {
      if (ppv) *ppv = nullptr;
      return Self::kNoChild;
    } else {
      return Base::BindToObject(pidl, bind, riid, ppv);
    }
  }

  // Drops the rows (clear_items: with what the folder keeps of them) so the next call reads
  // them again; E_UNEXPECTED for anything thrown.
  HRESULT InvalidateContent() override {
    auto scope = this->Enter();
    try {
      if constexpr (requires(Self & s) { s.clear_items(); }) {
        return self().clear_items();
      } else {
        return WithItems([](auto& items) -> HRESULT {
          items.Clear();
          return platform::com::S_OK;
        });
      }
    } catch (...) {
      return platform::com::E_UNEXPECTED;
    }
  }

  // The notification of the folder's profile (kNotificationProfile, or any of
  // kNotificationProfiles); overrides IFrvNotificationHandler::OnNotify where the folder derives
  // from it.
  HRESULT OnNotify(uint32_t code) {
    if constexpr (kProfiles) {
      for (const auto profile : Self::kNotificationProfiles)
        if (code == static_cast<uint32_t>(profile)) return this->HandleNotification(code, code);
      return this->HandleNotification(code, static_cast<uint32_t>(Self::kNotificationProfiles[0]));
    } else if constexpr (kNotified) {
      return this->HandleNotification(code, static_cast<uint32_t>(Self::kNotificationProfile));
    } else {
      return platform::com::E_NOTIMPL;
    }
  }

  // Announces `event` for `item` (UPDATEDIR: the folder) through the folder's own OnChange.
  void Notify(int32_t event, LPCITEMIDLIST item) { OnChange(event, item, nullptr); }

  // Commands run in the module's resources with the folder's system current.
  template <class Body>
  HRESULT InCall(Body&& body) {
    auto call = this->EnterCall();
    platform::ui::ModuleScope module(module_resources());
    return body();
  }

 protected:
  Self& self() { return static_cast<Self&>(*this); }

  // Whether the folder answers a row's texts in one call (row_cells).
  static constexpr bool kRowCells = requires(Self & s, const Item& it, void (*cell)(int, std::string_view)) {
    s.row_cells(it, 0, cell);
  };

  // Whether the folder's items open sub-folders the folder binds itself (bind_child).
  static constexpr bool kBindsChildren =
      requires(Self & s, LPCITEMIDLIST item, platform::com::ComPtr<platform::shell::IShellFolder>& child) {
    { s.bind_child(item, child) } -> std::same_as<HRESULT>;
  };

  // Whether the folder keeps a view state: under a fixed key (kViewKey) or one made at the call.
  static constexpr bool kFixedViewKey = requires { Self::kViewKey; };
  static constexpr bool kMadeViewKey = requires(Self & s) { s.view_key(); };

  // Whether a listing's ComError goes to the folder (listing_failed), to be shown there.
  static constexpr bool kReportsListing = requires(Self & s, const platform::com::ComError& e) {
    { s.listing_failed(HWND{}, e) } -> std::same_as<HRESULT>;
  };

  // Whether the folder listens to notification profiles (kNotificationProfile or
  // kNotificationProfiles).
  static constexpr bool kOneProfile = requires { Self::kNotificationProfile; };
  static constexpr bool kProfiles = requires { Self::kNotificationProfiles; };
  static constexpr bool kNotified = kOneProfile || kProfiles;

  // Signs the folder up for its profiles (the registration tries once per folder object).
  void SignUp() {
    if constexpr (kProfiles)
      SignUpFor(std::make_index_sequence<Self::kNotificationProfiles.size()>{});
    else
      self().registration().StartOnce(static_cast<IFrvNotificationHandler*>(&self()), {Self::kNotificationProfile});
  }
  template <size_t... I>
  void SignUpFor(std::index_sequence<I...>) {
    self().registration().StartOnce(static_cast<IFrvNotificationHandler*>(&self()),
                                    {Self::kNotificationProfiles[I]...});
  }

  // An enumerator of no items (a listing that asks for none of the folder's kind of rows).
  static HRESULT EmptyList(platform::shell::IEnumIDList** out) {
    if (!out) return platform::com::E_POINTER;
    *out = nullptr;
    platform::shell::IEnumIDList* none = nullptr;
    HRESULT hr = CPidlEnum::create_instance(nullptr, platform::shell::IEnumIDList::iid, reinterpret_cast<void**>(&none));
    if (platform::com::FAILED(hr)) return hr;
    hr = static_cast<CPidlEnum*>(none)->Init(nullptr, nullptr, nullptr, kEnumCopy);
    if (platform::com::FAILED(hr)) {
      none->Release();
      return hr;
    }
    *out = none;
    return platform::com::S_OK;
  }

  // body(container) on the container of the folder's rows (with_items, else GetContainer()).
  template <class Body>
  HRESULT WithItems(Body&& body) {
    if constexpr (requires(Self & s) { s.with_items(body); })
      return self().with_items(body);
    else
      return body(this->GetContainer());
  }

  // What CompareIDs answers for rows in `order`, clamped to -1/0/1. Where the folder binds its
  // sub-folders, equal rows whose lists go on are ordered by the sub-folder of the first, and a
  // list that ends sorts before one that goes on.
  HRESULT CompareResult(platform::shell::LPARAM parameter, LPCITEMIDLIST a, LPCITEMIDLIST b, int order) {
    if constexpr (kBindsChildren) {
      if (order == 0) {
        LPCITEMIDLIST rest_a = platform::shell::next_item(a), rest_b = platform::shell::next_item(b);
        if (rest_a && rest_b) {
          platform::com::ComPtr<platform::shell::IShellFolder> child;
          const HRESULT hr = self().bind_child(a, child);
          return platform::com::FAILED(hr) ? hr : child->CompareIDs(parameter, rest_a, rest_b);
        }
        order = rest_a ? 1 : rest_b ? -1
                                    : 0;
      }
    }
    return platform::shell::make_compare_result(order < 0 ? -1 : order > 0 ? 1
                                                                           : 0);
  }

  // Loads the items before an item call where the folder asks for it (kEnsureItems).
  HRESULT PrepareItems(HWND owner = HWND{}) {
    if constexpr (requires(Self& s) { s.ensure_items(owner); })
      return self().ensure_items(owner);
    else if constexpr (requires { Self::kEnsureItems; })
      return this->GetContainer().EnsureItemsLoaded(AsShellFolder(), owner);
    else
      return platform::com::S_OK;
  }

  // Whether every item of the call is held, where the folder refuses others (kHeldItemsOnly).
  bool HeldItems(ULONG count, LPCITEMIDLIST* items) {
    if constexpr (requires { Self::kHeldItemsOnly; }) {
      for (ULONG i = 0; i < count; ++i)
        if (!items || !self().holds(items[i])) return false;
    }
    return true;
  }

 private:
  HRESULT CreateMenu(ULONG count, LPCITEMIDLIST* items, bool background, REFIID riid, void** ppv) {
    using Menu = RowFolderMenu<Self, Traits>;
    platform::com::ComPtr<platform::shell::IContextMenu> menu;
    HRESULT hr =
        Menu::create_instance(nullptr, platform::shell::IContextMenu::iid, menu.put_void(), &self(), background);
    if (platform::com::FAILED(hr)) return hr;
    auto* impl = static_cast<Menu*>(menu.get());
    impl->SetFolder(AsShellFolder(), this->AbsoluteList().list());
    if (count) impl->SetItems(count, items);
    return menu->QueryInterface(riid, ppv);
  }
};

}  // namespace Ferovan
