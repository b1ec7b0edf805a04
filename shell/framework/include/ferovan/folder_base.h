// The common part of every plug-in folder: the framework interfaces over the folder's item
// container, with each entry point bracketed by the folder's module and current system.
//
// A folder derives from FolderBase<Folder, Item, Container> and supplies:
//   static constexpr CLSID kClsid;                      its class id (IPersist)
//   static const char* class_name();                    the name its traces carry
//   static std::span<const FolderColumn> columns();     the list-view columns
//   std::span<const FolderColumn> shown_columns();      (optional) the columns the view shows
//                                                       where they are known only at the call
//                                                       (throws ComError)
//   int column_width(int column, int width);            (optional) the room the column's texts
//                                                       need, when more than its width
//   std::string column_text(const Item&, int column);   a cell text (throws e_unknown_pidl)
//   int compare(LPARAM column, const Item&, const Item&);  <0, 0, >0
// and may supply:
//   static const platform::ui::ModuleResources& module_resources();  resources of its module
//   int image_index(const Item&);                       the LVIF_IMAGE answer (else 0)
//   static std::span<const int> icons();                icon ids in image-index order
//   static constexpr ListViewStyle kListViewStyle, kListViewExStyle;  style changes of its view
//   HRESULT OnBackgroundCommand(HWND, unsigned command);  commands of its background menu 202
// and names each optional one it writes in `static constexpr FolderHooks kHooks{"..."}` (kHooks{}
// for none; ferovan/row_hooks.h), so that a misspelled one fails the build.
// CreateViewObject by default shows the folder through the shared list view; asked for
// IContextMenu it gives the background menu when the folder handles its commands, asked for
// IDropTarget E_NOINTERFACE (a folder that takes drops answers it before).
// Item is a CPidl class constructible from a borrowed LPCITEMIDLIST; Container a CPidlContainer.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

#include "ferovan/container.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/folder_reg.h"
#include "ferovan/item_menu.h"
#include "ferovan/manage_system.h"
#include "ferovan/pidl.h"
#include "ferovan/row_hooks.h"
#include "frvtools/notify.h"
#include "frvtools/report.h"
#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "platform/shell/data_object.h"
#include "platform/shell/malloc.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace Ferovan {

// One list-view column: its title string, LVCFMT_* format and width in pixels.
struct FolderColumn {
  int title;
  int format;
  int width;
};

// Copies `text` into `buffer` of `size` bytes, cut so that the terminator fits.
inline void CopyTextTo(const std::string& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Style changes a folder gives its list view: bits to remove, bits to add.
struct ListViewStyle {
  uint32_t remove = 0;
  uint32_t add = 0;
};

// The common body of IFrvShellFolder2::OnCustomDraw: the pre-paint and item pre-paint stages
// ask for sub-item notifications (result 0x20), the sub-item pre-paint stage draws as it is
// (result 0); S_FALSE for every other stage (result untouched).
inline HRESULT CommonOnCustomDraw(const NMLVCUSTOMDRAW* draw, intptr_t* result) {
  if (!draw || !result) return platform::com::E_POINTER;
  switch (draw->dwDrawStage) {
    case CDDS_PREPAINT:
    case CDDS_ITEMPREPAINT:
      *result = CDRF_NOTIFYITEMDRAW;  // 0x20, which also asks for the sub-items
      return platform::com::S_OK;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      *result = CDRF_DODEFAULT;
      return platform::com::S_OK;
    default:
      return platform::com::S_FALSE;
  }
}

// The channel folder traces go to.
inline platform::TraceChannel FolderTraceChannel() {
  static const platform::TraceChannel channel = platform::trace_register("frvtools");
  return channel;
}

// The child a junction's item opens, made by `make(iid, ppv)` (a registered class of any kind in
// process, RegisteredChild, or a folder of the plug-in's own) for the interface asked of it, or
// for IShellFolder where the list goes on. A child that answers IPersistFolder is initialised
// with `parent` (the junction's absolute list) and the item, and a failure there fails the call.
// MakeJunctionChild answers the child of the first item of `pidl` as `iid`; BindJunctionChild is
// a junction's BindToObject: the child as `riid`, or the rest of a longer list bound in it.
template <class Make>
platform::com::HRESULT MakeJunctionChild(platform::shell::LPCITEMIDLIST parent, platform::shell::LPCITEMIDLIST pidl,
                                         platform::com::REFIID iid, void** ppv, Make&& make) {
  if (!ppv) return platform::com::E_POINTER;
  *ppv = nullptr;
  if (!pidl || platform::shell::item_cb(pidl) == 0) return platform::com::E_INVALIDARG;
  platform::com::ComPtr<platform::com::IUnknown> child;
  platform::com::HRESULT hr = make(iid, child.put_void());
  if (platform::com::FAILED(hr)) return hr;
  if (!child) return platform::com::E_FAIL;
  platform::com::ComPtr<platform::shell::IPersistFolder> persist;
  if (platform::com::SUCCEEDED(child->QueryInterface(platform::shell::IPersistFolder::iid, persist.put_void()))) {
    CPidl absolute(parent);
    absolute.AppendItem(reinterpret_cast<const platform::shell::SHITEMID*>(pidl));
    hr = persist->Initialize(absolute.list());
    if (platform::com::FAILED(hr)) return hr;
  }
  *ppv = child.detach();
  return platform::com::S_OK;
}

template <class Make>
platform::com::HRESULT BindJunctionChild(platform::shell::LPCITEMIDLIST parent, platform::shell::LPCITEMIDLIST pidl,
                                         platform::com::IUnknown* bind, platform::com::REFIID riid, void** ppv,
                                         Make&& make) {
  if (!ppv) return platform::com::E_POINTER;
  *ppv = nullptr;
  const platform::shell::LPCITEMIDLIST rest = pidl ? platform::shell::next_item(pidl) : nullptr;
  if (!rest || platform::shell::item_cb(rest) == 0) return MakeJunctionChild(parent, pidl, riid, ppv, make);
  platform::com::ComPtr<platform::shell::IShellFolder> folder;
  const platform::com::HRESULT hr =
      MakeJunctionChild(parent, pidl, platform::shell::IShellFolder::iid, folder.put_void(), make);
  if (platform::com::FAILED(hr)) return hr;
  return folder->BindToObject(rest, bind, riid, ppv);
}

// A registered class as a junction's child (MakeJunctionChild's `make`): made in process.
inline auto RegisteredChild(const platform::com::CLSID& clsid) {
  return [clsid](platform::com::REFIID iid, void** ppv) {
    return platform::com::CoCreateInstance(clsid, nullptr, platform::com::CLSCTX_INPROC_SERVER, iid, ppv);
  };
}

template <class Folder, class Item, class Container, class Interface = IFrvShellFolder, class... Extra>
class FolderBase : public platform::com::ComObject<Folder, Interface, platform::shell::IPersistFolder, Extra...>,
                   public CFrvFolderReg<Folder>,
                   public CFrvManageSystem {
  static_assert(std::is_base_of_v<IFrvShellFolder, Interface>);
  static_assert(std::is_base_of_v<CPidlContainer, Container>);
  static_assert(std::is_base_of_v<CPidl, Item>);

 public:
  using IUnknown = platform::com::IUnknown;
  using IShellFolder = platform::shell::IShellFolder;
  using IEnumIDList = platform::shell::IEnumIDList;
  using REFIID = platform::com::REFIID;
  using DWORD = platform::com::DWORD;
  using ULONG = platform::com::ULONG;
  using WCHAR = platform::com::WCHAR;

  // The folder's interfaces up to `Interface`, IPersistFolder, IPersist and each extra interface
  // the folder derives from. A folder with further interfaces answers those first and then
  // calls this.
  HRESULT query(REFIID riid, void** ppv) {
    using platform::com::qi_entry;
    IShellFolder* shell = static_cast<Interface*>(this);
    std::initializer_list<platform::com::QIEntry> table = {
        {&IShellFolder::iid, shell},
        {&IFrvShellFolder::iid, static_cast<IFrvShellFolder*>(static_cast<Interface*>(this))},
        {&IFrvShellFolder2::iid, as_level<IFrvShellFolder2>()},
        {&IFrvShellFolder3::iid, as_level<IFrvShellFolder3>()},
        {&IFrvShellFolder4::iid, as_level<IFrvShellFolder4>()},
        qi_entry<platform::shell::IPersistFolder>(this),
        {&platform::shell::IPersist::iid, static_cast<platform::shell::IPersistFolder*>(this)},
        qi_entry<Extra>(this)...,
    };
    if (!ppv) return platform::com::E_POINTER;
    // Levels the folder does not implement are null rows: asked for, they answer E_NOINTERFACE.
    if (riid == IUnknown::iid) return platform::com::qi_lookup(table, riid, ppv);
    for (const auto& row : table)
      if (*row.iid == riid && !row.ptr) {
        *ppv = nullptr;
        return platform::com::E_NOINTERFACE;
      }
    return platform::com::qi_lookup(table, riid, ppv);
  }

  // The folder's absolute list, as IPersistFolder::Initialize gave it.
  const CPidl& AbsoluteList() const { return list_; }

  // The folder's item cache for the current system (inside a bracket: the folder's system).
  Container& GetContainer() { return GetCurrentSystemContainer<Container>(); }

  // ---- IPersist / IPersistFolder
  HRESULT GetClassID(platform::com::CLSID* clsid) override {
    if (!clsid) return platform::com::E_POINTER;
    *clsid = Folder::kClsid;
    return platform::com::S_OK;
  }
  // Keeps a copy of the folder's absolute list; E_INVALIDARG for none.
  HRESULT Initialize(LPCITEMIDLIST pidl) override {
    if (!pidl) return platform::com::E_INVALIDARG;
    list_.Assign(pidl);
    if (platform::shell::item_cb(pidl) != 0 && list_.empty()) return platform::com::E_OUTOFMEMORY;
    return platform::com::S_OK;
  }

  // ---- IShellFolder: the parts every folder shares; the rest answer E_NOTIMPL until overridden.
  HRESULT ParseDisplayName(HWND, IUnknown*, const WCHAR*, ULONG*, LPITEMIDLIST* pidl, ULONG*) override {
    if (pidl) *pidl = nullptr;
    return platform::com::E_NOTIMPL;
  }
  HRESULT EnumObjects(HWND owner, DWORD flags, IEnumIDList** out) override {
    auto scope = Enter();
    return Guarded([&] {
      return GetContainer().CreateEnum(static_cast<IShellFolder*>(static_cast<Interface*>(this)), owner, flags, out);
    });
  }
  HRESULT BindToObject(LPCITEMIDLIST, IUnknown*, REFIID, void** ppv) override { return NotImplemented(ppv); }
  HRESULT BindToStorage(LPCITEMIDLIST, IUnknown*, REFIID, void** ppv) override { return NotImplemented(ppv); }
  // The folder's compare() clamped to -1, 0 or 1, so that no difference is cut to a wrong sign
  // when it travels as a short in the low 16 bits.
  HRESULT CompareIDs(LPARAM column, LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) override {
    auto scope = Enter();
    return Guarded([&] {
      const Item a(pidl1), b(pidl2);
      int order = self().compare(column, a, b);
      return platform::shell::make_compare_result(order < 0 ? -1 : order > 0 ? 1 : 0);
    });
  }
  // The shared list view bound to this folder with the folder's style changes, answered as riid.
  HRESULT CreateViewObject(HWND, REFIID riid, void** ppv) override {
    if (!ppv) return platform::com::E_POINTER;
    *ppv = nullptr;
    auto scope = Enter();
    if constexpr (requires(Folder& f) { f.OnBackgroundCommand(HWND{}, 0u); }) {
      if (riid == platform::shell::IContextMenu::iid) {
        platform::com::ComPtr<platform::shell::IContextMenu> menu;
        HRESULT hr = CFolderBackgroundMenu<Folder>::create_instance(nullptr, platform::shell::IContextMenu::iid,
                                                                    menu.put_void(), &self());
        if (platform::com::FAILED(hr)) return hr;
        static_cast<CFolderBackgroundMenu<Folder>*>(menu.get())
            ->SetFolder(static_cast<IShellFolder*>(static_cast<Interface*>(this)), list_.list());
        return menu->QueryInterface(riid, ppv);
      }
    }
    // A view takes no drops: a folder that does answers IDropTarget itself.
    if (riid == platform::shell::IDropTarget::iid) return platform::com::E_NOINTERFACE;
    ListViewStyle style, ex_style;
    if constexpr (requires { Folder::kListViewStyle; }) style = Folder::kListViewStyle;
    if constexpr (requires { Folder::kListViewExStyle; }) ex_style = Folder::kListViewExStyle;
    platform::com::ComPtr<IFrvShellView> view;
    HRESULT hr = CreateListView(style, ex_style, view);
    return platform::com::FAILED(hr) ? hr : view->QueryInterface(riid, ppv);
  }
  HRESULT GetAttributesOf(ULONG, LPCITEMIDLIST*, ULONG*) override { return platform::com::E_NOTIMPL; }
  HRESULT GetUIObjectOf(HWND, ULONG, LPCITEMIDLIST*, REFIID, ULONG*, void** ppv) override {
    return NotImplemented(ppv);
  }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST, DWORD, platform::shell::STRRET*) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT SetNameOf(HWND, LPCITEMIDLIST, const WCHAR*, DWORD, LPITEMIDLIST* out) override {
    if (out) *out = nullptr;
    return platform::com::E_NOTIMPL;
  }

  // ---- IFrvShellFolder
  HRESULT GetListViewColumn(int column, LVCOLUMNA* out) override {
    auto scope = Enter();
    if (!out) return platform::com::E_POINTER;
    std::span<const FolderColumn> table;
    if constexpr (requires(Folder & f) { f.shown_columns(); }) {
      HRESULT hr = Guarded([&] {
        table = self().shown_columns();
        return platform::com::S_OK;
      });
      if (FAILED(hr)) return hr;
    } else {
      table = Folder::columns();
    }
    if (column < 0 || static_cast<size_t>(column) >= table.size()) return platform::com::S_FALSE;
    const FolderColumn& c = table[static_cast<size_t>(column)];
    return Guarded([&] {
      std::string title = platform::ui::load_string(c.title);
      if (title.empty()) {
        platform::trace(FolderTraceChannel(), 1, "String %u does not exist", static_cast<unsigned>(c.title));
        return platform::com::E_FAIL;
      }
      out->mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
      out->fmt = c.format;
      out->cx = c.width;
      // A folder whose texts need more room than the column's width sizes the column to them.
      if constexpr (requires(Folder& f) { f.column_width(column, c.width); })
        out->cx = std::max(c.width, self().column_width(column, c.width));
      if (out->cchTextMax > 0) CopyTextTo(title, out->pszText, static_cast<size_t>(out->cchTextMax));
      return platform::com::S_OK;
    });
  }
  HRESULT GetListViewItem(LPCITEMIDLIST item, LVITEMA* out, uintptr_t) override {
    auto scope = Enter();
    return ListViewItemBody(item, out);
  }
  // GetListViewItem's answer inside the caller's entry scope.
  HRESULT ListViewItemBody(LPCITEMIDLIST item, LVITEMA* out) {
    if (!out) return platform::com::E_POINTER;
    return Guarded([&] {
      const Item it(item);
      if (out->mask & LVIF_TEXT) {
        std::string text = self().column_text(it, out->iSubItem);
        if (out->cchTextMax > 0) CopyTextTo(text, out->pszText, static_cast<size_t>(out->cchTextMax));
      }
      if (out->mask & LVIF_IMAGE) {
        if constexpr (requires(Folder& f) { f.image_index(it); })
          out->iImage = self().image_index(it);
        else
          out->iImage = 0;
      }
      return platform::com::S_OK;
    });
  }
  HRESULT CreateImageList(HIMAGELIST* out, int kind) override {
    auto scope = Enter();
    if (!out) return platform::com::E_POINTER;
    *out = nullptr;
    if (kind != kImageListLarge && kind != kImageListSmall) {
      platform::trace(FolderTraceChannel(), 1, "%s::CreateImageList(): invalid argument", Folder::class_name());
      return platform::com::E_INVALIDARG;
    }
    if constexpr (requires { Folder::icons(); }) {
      return CreateIconList(Folder::icons(), kind, out);
    } else {
      return platform::com::E_NOTIMPL;
    }
  }
  // The image list of size `kind` of the module's icons `ids` in image-index order;
  // E_INVALIDARG for an id the module has no icon of.
  HRESULT CreateIconList(std::span<const int> ids, int kind, HIMAGELIST* out) {
    auto scope = Enter();
    if (!out) return platform::com::E_POINTER;
    *out = nullptr;
    return Guarded([&] {
      const auto& module = platform::ui::resolve(platform::ui::ResourceRef{});
      int size = kind == kImageListLarge ? 32 : 16;
      auto list = std::make_unique<platform::ui::ImageList>(size);
      for (int id : ids) {
        bool known = std::any_of(module.icons.begin(), module.icons.end(),
                                 [id](const platform::ui::IconRes& r) { return r.id == id; });
        if (!known) return platform::com::E_INVALIDARG;
        list->add(platform::ui::IconRef{platform::ui::ResourceRef{&module}, id, size});
      }
      *out = list.release();
      return platform::com::S_OK;
    });
  }
  HRESULT InstallFolderMenus(HMENU, uint32_t, uint32_t, uint32_t*) override { return platform::com::E_NOTIMPL; }
  HRESULT GetFolderString(uint32_t id, char* buffer, uint32_t size) override {
    auto scope = Enter();
    if (!buffer || size == 0) return platform::com::E_POINTER;
    return Guarded([&] {
      std::string text = platform::ui::load_string(static_cast<int>(id));
      if (text.empty()) return platform::com::E_FAIL;
      CopyTextTo(text, buffer, size);
      return platform::com::S_OK;
    });
  }
  HRESULT OnFolderCommand(HWND, uint32_t, LPARAM, bool*) override { return platform::com::E_NOTIMPL; }
  HRESULT InvalidateContent() override {
    auto scope = Enter();
    try {
      GetContainer().Clear();
      return platform::com::S_OK;
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return platform::com::E_UNEXPECTED;
    } catch (...) {
      return platform::com::E_UNEXPECTED;
    }
  }
  HRESULT GetToolbarButtons(TBBUTTON** buttons, uint32_t* count, int, int, uint32_t, uint32_t*) override {
    if (buttons) *buttons = nullptr;
    if (count) *count = 0;
    return platform::com::E_NOTIMPL;
  }

 protected:
  FolderBase() {
    static_assert(CheckFolderHooks<Folder, Item>());  // the folder's hooks agree with its kHooks
    platform::shell::SHGetMalloc(malloc_.put());
    this->RegisterFolder(static_cast<IShellFolder*>(static_cast<Interface*>(this)));
  }

  // Creates the shared list view (CLSID_FrvShellListView), binds it to this folder and its
  // absolute list and passes the style changes (nothing for all-zero changes). A failed creation
  // is reported as a CI error event; every failure is returned and leaves `view` empty.
  HRESULT CreateListView(ListViewStyle style, ListViewStyle ex_style, platform::com::ComPtr<IFrvShellView>& view) {
    view.reset();
    platform::com::ComPtr<IFrvShellView> made;
    HRESULT hr = platform::com::CoCreateInstance(CLSID_FrvShellListView, nullptr, platform::com::CLSCTX_INPROC_SERVER,
                                                 IFrvShellView::iid, made.put_void());
    if (platform::com::FAILED(hr)) {
      FrvReportCIErrorEvent(CLSID_FrvShellListView, IFrvShellView::iid, hr);
      return hr;
    }
    hr = made->Initialize(static_cast<IShellFolder*>(static_cast<Interface*>(this)), list_.list());
    if (platform::com::SUCCEEDED(hr) && (style.remove || style.add)) hr = made->SetListViewStyle(style.remove, style.add);
    if (platform::com::SUCCEEDED(hr) && (ex_style.remove || ex_style.add))
      hr = made->SetListViewExStyle(ex_style.remove, ex_style.add);
    if (platform::com::FAILED(hr)) return hr;
    view = std::move(made);
    return platform::com::S_OK;
  }

  // Announces a change of one item of this folder (MKDIR, RMDIR, UPDATEITEM, CREATE or DELETE)
  // with the folder's absolute list followed by `item`; E_INVALIDARG for another event or a null
  // or empty item.
  HRESULT AnnounceItemChange(int32_t event, LPCITEMIDLIST item) {
    const uint32_t e = static_cast<uint32_t>(event);
    if (!item || platform::shell::item_cb(item) == 0 || !(e == platform::shell::SHCNE_MKDIR || e == platform::shell::SHCNE_RMDIR ||
                   e == platform::shell::SHCNE_UPDATEITEM || e == platform::shell::SHCNE_CREATE ||
                   e == platform::shell::SHCNE_DELETE))
      return platform::com::E_INVALIDARG;
    auto scope = Enter();
    CPidl absolute(list_);
    absolute.Append(item);
    if (absolute.empty()) return platform::com::E_OUTOFMEMORY;
    FrvSHChangeNotify(event, platform::shell::SHCNF_IDLIST | platform::shell::SHCNF_FLUSH, absolute.list(), nullptr);
    return platform::com::S_OK;
  }

  // Announces that the folder's content changed (UPDATEDIR for its own absolute list), so its
  // views read it again.
  HRESULT AnnounceFolderChange() {
    auto scope = Enter();
    FrvSHChangeNotify(static_cast<int32_t>(platform::shell::SHCNE_UPDATEDIR),
                      platform::shell::SHCNF_IDLIST | platform::shell::SHCNF_FLUSH, list_.list(), nullptr);
    return platform::com::S_OK;
  }

  // The common body of IFrvShellChangeNotify::OnChange: UPDATEDIR announces the folder, the item
  // events announce `item1` (relative to this folder); any other event is E_INVALIDARG.
  HRESULT AnnounceChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST) {
    if (static_cast<uint32_t>(event) == platform::shell::SHCNE_UPDATEDIR) return AnnounceFolderChange();
    return AnnounceItemChange(event, item1);
  }

  // The body of IFrvNotificationHandler::OnNotify for a folder listening to `own_code`: clears
  // the cache and tells the folder's views to read it again.
  HRESULT HandleNotification(uint32_t code, uint32_t own_code) {
    auto scope = Enter();
    if (code != own_code) {
      platform::trace(FolderTraceChannel(), 1, "%s received an invalid notification: %u", Folder::class_name(), code);
      return platform::com::E_INVALIDARG;
    }
    return Guarded([&] {
      HRESULT hr = static_cast<Interface*>(this)->InvalidateContent();
      return FAILED(hr) ? hr : AnnounceFolderChange();
    });
  }

  // Module and system of one entry point, removed on every way out.
  struct EntryScope {
    std::optional<platform::ui::ModuleScope> module;
    CFrvManageSystem::CallScope system;
    explicit EntryScope(const CFrvManageSystem& owner) : system(owner) {
      if constexpr (requires { Folder::module_resources(); }) module.emplace(Folder::module_resources());
    }
  };
  EntryScope Enter() const { return EntryScope(*this); }

  // Runs `body`, turning what it throws into the HRESULT the callers expect: an unknown item
  // E_FAIL, a COM error its code, anything else E_UNEXPECTED.
  template <class Body>
  static HRESULT Guarded(Body&& body) {
    try {
      return body();
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return platform::com::E_FAIL;
    } catch (const platform::com::ComError& e) {
      return e.error();
    } catch (...) {
      return platform::com::E_UNEXPECTED;
    }
  }

 private:
  Folder& self() { return static_cast<Folder&>(*this); }

  template <class Level>
  Level* as_level() {
    if constexpr (std::is_base_of_v<Level, Interface>)
      return static_cast<Level*>(static_cast<Interface*>(this));
    else
      return nullptr;
  }

  static HRESULT NotImplemented(void** ppv) {
    if (ppv) *ppv = nullptr;
    return platform::com::E_NOTIMPL;
  }

  CPidl list_;
  platform::com::ComPtr<platform::shell::IMalloc> malloc_;
};

}  // namespace Ferovan
