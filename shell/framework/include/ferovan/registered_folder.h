// A folder of folders: it lists the folder classes registered under one list key of
// RootFolders (by that key's rule, ferovan/gathering.h), shows their registered names, texts
// and icons, and binds each child by its class id in process with the folder's system pushed.
// Its item menu opens or explores the children; its background menu is the module's menu 202.
//
// A plug-in supplies a traits struct:
//   static constexpr CLSID kClsid;                 the folder's class id
//   static const char* class_name();               the name its traces carry
//   static const platform::ui::ModuleResources& module_resources();
//   static constexpr ListKey kList;                the list it shows
//   static constexpr std::string_view kTag;        the item's tag and version byte ("Grp\x01")
//   static constexpr int kNameColumn, kDescriptionColumn;   column title strings
//   static constexpr int kItemMenu;                the item menu's template
//   static constexpr unsigned kExplore, kOpen;     its two commands
//   static constexpr int kIcon, kOpenIcon;         the module's icons for a child without any
//   static constexpr uint32_t kDefaultAttributes;  a child's attributes without "Attributes"
// and may supply static constexpr ListViewStyle kListViewStyle (style changes of its view).
// RegisteredFolderTraits holds the values most of these folders share; a traits struct derived
// from it names only what differs.
// Names and composed display names are cut at 255 bytes on a character boundary, so that they
// always fit their 256-byte fields with the terminator. Its item calls answer as every
// junction's do (ferovan/junction.h).
#pragma once

#include <map>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "ferovan/container.h"
#include "ferovan/display_name.h"
#include "ferovan/folder_base.h"
#include "ferovan/folder_icons.h"
#include "ferovan/gathering.h"
#include "ferovan/item_menu.h"
#include "ferovan/junction.h"
#include "frvtools/notify.h"
#include "frvtools/report.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/strret.h"

namespace Ferovan {

struct RegisteredFolderTraits {
  static constexpr int kNameColumn = 101;
  static constexpr int kDescriptionColumn = 102;
  static constexpr int kItemMenu = 203;
  static constexpr unsigned kExplore = 32768;
  static constexpr unsigned kOpen = 32769;
  static constexpr int kIcon = 1;
  static constexpr int kOpenIcon = 2;
  static constexpr uint32_t kDefaultAttributes = 0x28000000;
};

template <class Traits>
class CRegisteredFolderItem : public CPidl {
 public:
  using CPidl::CPidl;
  static constexpr size_t kPayload = Traits::kTag.size() + sizeof(platform::com::CLSID);

  static bool IsOwnItem(LPCITEMIDLIST pidl) {
    return pidl && platform::shell::item_cb(pidl) == 2 + kPayload &&
           std::memcmp(pidl->mkid.abID, Traits::kTag.data(), Traits::kTag.size()) == 0;
  }
  static LPITEMIDLIST Make(const platform::com::CLSID& clsid) {
    uint8_t bytes[kPayload];
    std::memcpy(bytes, Traits::kTag.data(), Traits::kTag.size());
    std::memcpy(bytes + Traits::kTag.size(), &clsid, sizeof clsid);
    CPidl list;
    if (!list.Create(bytes, static_cast<uint16_t>(kPayload))) return nullptr;
    return list.Detach();
  }
  // The child's class id; throws e_unknown_pidl for another folder's item.
  platform::com::CLSID Clsid() const {
    if (!IsOwnItem(list())) throw CPidlContainer::e_unknown_pidl();
    platform::com::CLSID clsid;
    std::memcpy(&clsid, list()->mkid.abID + Traits::kTag.size(), sizeof clsid);
    return clsid;
  }
};

// The children of one system: the items in registry order and their records by class id.
template <class Traits>
class CRegisteredFolderContainer : public CPidlContainer {
 public:
  struct Child {
    GatheredFolder folder;
    int image = 0;
  };

  HRESULT GetPidls(HWND, DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & platform::shell::SHCONTF_FOLDERS)) return platform::com::S_OK;
    std::vector<GatheredFolder> found;
    HRESULT hr = GatherFolders(Traits::kList, found);
    if (FAILED(hr)) return hr;
    // A child read again keeps its place in the image list made from the earlier read.
    const auto before = std::exchange(children_, {});
    for (GatheredFolder& f : found) {
      f.name = CutUtf8(f.name);
      f.description = CutUtf8(f.description);
      if (!f.attributes_given) f.attributes = Traits::kDefaultAttributes;
      LPITEMIDLIST item = CRegisteredFolderItem<Traits>::Make(f.clsid);
      if (!item) return platform::com::E_OUTOFMEMORY;
      items.push_back(item);
      const auto was = before.find(f.clsid);
      children_[f.clsid] = Child{f, was == before.end() ? 0 : was->second.image};
    }
    return platform::com::S_OK;
  }

  // The record of the item's child; throws e_unknown_pidl when the cache does not hold it.
  Child Get(const CRegisteredFolderItem<Traits>& item) const {
    std::lock_guard hold(lock_);
    auto it = children_.find(item.Clsid());
    if (it == children_.end()) throw e_unknown_pidl();
    return it->second;
  }
  // The children's class ids in listing order.
  std::vector<platform::com::CLSID> Classes() const {
    std::lock_guard hold(lock_);
    std::vector<platform::com::CLSID> out;
    for (LPITEMIDLIST item : items_) out.push_back(CRegisteredFolderItem<Traits>(item).Clsid());
    return out;
  }
  void SetImage(const platform::com::CLSID& clsid, int image) {
    std::lock_guard hold(lock_);
    if (auto it = children_.find(clsid); it != children_.end()) it->second.image = image;
  }

 private:
  std::map<platform::com::CLSID, Child, GuidBytesLess> children_;
};

// The item menu: explore or open the selected children through the shell.
template <class Traits>
class CRegisteredFolderMenu final : public CItemMenu<CRegisteredFolderMenu<Traits>> {
 public:
  static std::span<const MenuVerb> verbs() {
    static const MenuVerb table[] = {{"explore", Traits::kExplore}, {"open", Traits::kOpen}};
    return table;
  }
  static const platform::ui::ModuleResources& module_resources() { return Traits::module_resources(); }

  HRESULT QueryContextMenu(platform::ui::Menu& menu, uint32_t index, uint32_t first, uint32_t,
                           uint32_t flags) override {
    auto call = this->EnterCall();
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, platform::ui::ResourceRef{&module_resources()},
                                       Traits::kItemMenu, first, kMenuCommandBase);
    if (SUCCEEDED(hr)) {
      const unsigned command = (flags & platform::shell::CMF_EXPLORE) ? Traits::kExplore : Traits::kOpen;
      menu.set_default(first + (command - kMenuCommandBase));
    }
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command == Traits::kExplore) return this->OpenItems(invoking, true);
    if (command == Traits::kOpen) return this->OpenItems(invoking, false);
    return platform::com::E_INVALIDARG;
  }
};

template <class Traits>
class CRegisteredFolder final
    : public FolderBase<CRegisteredFolder<Traits>, CRegisteredFolderItem<Traits>, CRegisteredFolderContainer<Traits>,
                        IFrvShellFolder, IFrvShellChangeNotify> {
  using Item = CRegisteredFolderItem<Traits>;
  using Base = FolderBase<CRegisteredFolder<Traits>, Item, CRegisteredFolderContainer<Traits>, IFrvShellFolder,
                          IFrvShellChangeNotify>;
  using IUnknown = platform::com::IUnknown;

 public:
  static constexpr FolderHooks kHooks{"module_resources image_index kListViewStyle OnBackgroundCommand"};
  HRESULT query(platform::com::REFIID riid, void** ppv) {
    if (riid == IFrvShellChangeNotify::iid) {
      if (!ppv) return platform::com::E_POINTER;
      *ppv = static_cast<IFrvShellChangeNotify*>(this);
      this->AddRef();
      return platform::com::S_OK;
    }
    return Base::query(riid, ppv);
  }
  // Announces a change of a child (MKDIR, RMDIR, UPDATEITEM) or of the whole folder (UPDATEDIR).
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return this->AnnounceChange(event, item1, item2);
  }

  platform::shell::IShellFolder* AsShellFolder() {
    return static_cast<platform::shell::IShellFolder*>(static_cast<IFrvShellFolder*>(this));
  }

  static constexpr platform::com::CLSID kClsid = Traits::kClsid;
  static constexpr ListViewStyle kListViewStyle = [] {
    if constexpr (requires { Traits::kListViewStyle; })
      return Traits::kListViewStyle;
    else
      return ListViewStyle{};
  }();
  static const char* class_name() { return Traits::class_name(); }
  static const platform::ui::ModuleResources& module_resources() { return Traits::module_resources(); }
  static std::span<const FolderColumn> columns() {
    static const FolderColumn table[] = {{Traits::kNameColumn, 0, 150}, {Traits::kDescriptionColumn, 0, 300}};
    return table;
  }

  std::string column_text(const Item& item, int column) {
    auto child = this->GetContainer().Get(item);
    return column == 0 ? child.folder.name : child.folder.description;
  }
  int image_index(const Item& item) { return this->GetContainer().Get(item).image; }
  // Names without regard to case, then the class ids, so that the order is strict.
  int compare(LPARAM, const Item& a, const Item& b) {
    auto x = this->GetContainer().Get(a), y = this->GetContainer().Get(b);
    if (int c = ::strcasecmp(x.folder.name.c_str(), y.folder.name.c_str())) return c;
    return std::memcmp(&x.folder.clsid, &y.folder.clsid, sizeof x.folder.clsid);
  }
  HRESULT CompareIDs(LPARAM column, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    auto scope = this->Enter();
    return Base::Guarded([&] {
      return JunctionCompareIDs(AsShellFolder(), column, a, b, columns().size(), FolderTraceChannel(), &Item::IsOwnItem,
                                [this](int c, LPCITEMIDLIST x, LPCITEMIDLIST y) { return compare(c, Item(x), Item(y)); });
    });
  }

  // The background menu 202 (its commands are greyed).
  HRESULT OnBackgroundCommand(HWND, unsigned) { return platform::com::E_NOTIMPL; }

  // Each child's registered icon (or the module's folder icon, Traits::kIcon) in listing order.
  HRESULT CreateImageList(HIMAGELIST* out, int kind) override {
    auto scope = this->Enter();
    if (!out) return platform::com::E_POINTER;
    *out = nullptr;
    if (kind != kImageListLarge && kind != kImageListSmall) return platform::com::E_INVALIDARG;
    return Base::Guarded([&] {
      const int size = kind == kImageListLarge ? 32 : 16;
      auto& container = this->GetContainer();
      // The children are read first (the view asks for the list before it lists them), with the
      // flags the view lists them with, so that its listing reads nothing again.
      if (!container.filled() || !(container.content_flags() & platform::shell::SHCONTF_FOLDERS)) {
        platform::com::ComPtr<platform::shell::IEnumIDList> items;
        HRESULT hr = container.CreateEnum(static_cast<platform::shell::IShellFolder*>(static_cast<IFrvShellFolder*>(this)), 0,
                                          platform::shell::SHCONTF_FOLDERS | platform::shell::SHCONTF_NONFOLDERS,
                                          items.put());
        if (FAILED(hr)) return hr;
      }
      auto list = std::make_unique<platform::ui::ImageList>(size);
      for (const platform::com::CLSID& clsid : container.Classes())
        container.SetImage(clsid, list->add(ClassIcon(clsid, size, module_resources(), Traits::kIcon)));
      *out = list.release();
      return platform::com::S_OK;
    });
  }

  // The children's attributes ANDed into the asked ones; E_FAIL for an item not listed.
  HRESULT GetAttributesOf(ULONG count, LPCITEMIDLIST* items, ULONG* in_out) override {
    auto scope = this->Enter();
    return JunctionAttributesOf(count, items, in_out, &Item::IsOwnItem, [&] {
      return Base::Guarded([&] {
        ULONG common = *in_out;
        for (ULONG i = 0; i < count; ++i) common &= this->GetContainer().Get(Item(items[i])).folder.attributes;
        *in_out = common;
        return platform::com::S_OK;
      });
    });
  }

  HRESULT GetUIObjectOf(HWND, ULONG count, LPCITEMIDLIST* items, platform::com::REFIID riid, ULONG*,
                        void** ppv) override {
    auto scope = this->Enter();
    return JunctionUIObjectOf(count, items, riid, ppv, FolderTraceChannel(), &Item::IsOwnItem, [&]() -> HRESULT {
      if (riid == platform::shell::IContextMenu::iid) {
        platform::com::ComPtr<platform::shell::IContextMenu> menu;
        HRESULT hr = CRegisteredFolderMenu<Traits>::create_instance(nullptr, platform::shell::IContextMenu::iid,
                                                                    menu.put_void());
        if (FAILED(hr)) return hr;
        auto* own = static_cast<CRegisteredFolderMenu<Traits>*>(menu.get());
        own->SetFolder(AsShellFolder(), this->AbsoluteList().list());
        own->SetItems(count, items);
        return menu->QueryInterface(riid, ppv);
      }
      if (riid == platform::shell::IExtractIconA::iid) {
        return Base::Guarded([&] {
          platform::ui::ModuleScope module(module_resources());
          return CreateExtractIcon(Item(items[0]).Clsid(), Traits::kIcon, Traits::kOpenIcon, riid, ppv);
        });
      }
      return platform::com::E_NOINTERFACE;
    });
  }

  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD flags, platform::shell::STRRET* out) override {
    auto scope = this->Enter();
    return Base::Guarded([&] {
      return JunctionDisplayNameOf(
          this->AbsoluteList().list(), pidl, flags, out, &Item::IsOwnItem,
          [this](LPCITEMIDLIST item) { return this->GetContainer().Get(Item(item)).folder.name; }, {nullptr, 255});
    });
  }

  // Makes the first item's child in process (with this folder's system current, so that the
  // child takes it as its own), initialises it with its absolute list and hands it the rest.
  HRESULT BindToObject(LPCITEMIDLIST pidl, IUnknown* context, platform::com::REFIID riid, void** ppv) override {
    if (!ppv) return platform::com::E_POINTER;
    *ppv = nullptr;
    auto scope = this->Enter();
    return Base::Guarded([&]() -> HRESULT {
      const platform::com::CLSID clsid = Item(pidl).Clsid();
      platform::com::ComPtr<IUnknown> child;
      HRESULT hr = platform::com::CoCreateInstance(clsid, nullptr, platform::com::CLSCTX_INPROC_SERVER,
                                                   IUnknown::iid, child.put_void());
      if (FAILED(hr)) return hr;
      CPidl absolute(this->AbsoluteList());
      CPidl first;
      first.Create(pidl->mkid.abID, static_cast<uint16_t>(platform::shell::item_cb(pidl) - 2));
      absolute.Append(first.list());
      ShellFree(first.Detach());
      if (auto persist = child.template as<platform::shell::IPersistFolder>()) persist->Initialize(absolute.list());
      LPCITEMIDLIST rest = platform::shell::next_item(pidl);
      if (rest && platform::shell::item_cb(rest) != 0) {
        auto folder = child.template as<platform::shell::IShellFolder>();
        if (!folder) return platform::com::E_NOINTERFACE;
        return folder->BindToObject(rest, context, riid, ppv);
      }
      return child->QueryInterface(riid, ppv);
    });
  }
};

// The class factory body of a registered folder.
template <class Traits>
HRESULT CreateRegisteredFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return platform::com::CLASS_E_NOAGGREGATION;
  return CRegisteredFolder<Traits>::create_instance(nullptr, riid, ppv);
}

}  // namespace Ferovan
