// The DECT root of a system: "Fixed Parts", "Radio-Part ports" (interface version 3 and later),
// "Portable Parts" and the plain item "Central DECT data" (online systems, or version 10 and
// later), with the item menu that opens them and the folder menu that starts the DECT
// initialisation-file wizard.
#include <algorithm>
#include <cstring>
#include <map>
#include <span>
#include <strings.h>

#include "ferovan/display_name.h"
#include "ferovan/folder_base.h"
#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/tagged_item.h"
#include "folders.h"
#include "frvtools/error.h"
#include "frvtools/service_calls.h"
#include "frvtools/menu.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "platform/shell/malloc.h"
#include "radio.h"
#include "ui/host.h"
#include "ui/menu.h"
#include "frvradio_res.h"

namespace frvradio {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOINTERFACE;
using com::REFIID;
using com::S_OK;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using shell::HWND;

const ui::ModuleResources& module_resources() { return frvradio_resources(); }

// ---- items

// A plug-in tag is its three letters and its version byte.
static Ferovan::ItemHead RadioItemHead(const char (&tag)[4]) { return Ferovan::TagHead(tag, static_cast<uint8_t>(tag[3])); }

LPITEMIDLIST MakeItem(const char (&tag)[4], const Key& key) { return Ferovan::MakeTaggedItem(RadioItemHead(tag), key.data(), 4); }

bool IsItem(LPCITEMIDLIST pidl, const char (&tag)[4]) { return Ferovan::IsTaggedItem(pidl, RadioItemHead(tag), 4); }

Key KeyOf(LPCITEMIDLIST pidl) {
  Key k;
  std::memcpy(k.data(), pidl->mkid.abID + 4, 4);
  return k;
}

int AskBox(ui::Handle owner, const std::string& text, const std::string& caption, unsigned mb) {
  return ui::message_box(owner, text, caption, mb);
}

namespace {

class CDectPidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  uint32_t Child() const {
    uint32_t id = 0;
    std::memcpy(&id, list()->mkid.abID + 4, 4);
    return id;
  }
};

uint32_t child_of(LPCITEMIDLIST pidl) { return CDectPidl(pidl).Child(); }

// The first item of `pidl` followed by a terminator.
Ferovan::CPidl first_item(LPCITEMIDLIST pidl) {
  uint8_t bytes[12] = {};
  std::memcpy(bytes, pidl, 10);
  Ferovan::CPidl copy;
  copy.Assign(reinterpret_cast<LPCITEMIDLIST>(bytes));
  return copy;
}

// The children's texts by child id; filling overwrites the entries it lists, clearing keeps them.
class CDectPidlContainer : public CPidlContainer {
 public:
  struct Entry {
    uint32_t kind = 0xFFFFFFFF;
    std::string name, description;
  };

  HRESULT GetPidls(HWND, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    unsigned long version = 0;
    bool offline = false;
    try {
      version = frvtools::telvo_version();
      offline = FrvIsOffline();
    } catch (const ComError& e) {
      return e.error();
    } catch (HRESULT hr) {
      return hr;
    }
    items.reserve(4);
    auto add = [&](uint32_t child, uint32_t kind, int description) {
      Entry& e = entries_[child];
      e.kind = kind;
      e.name = ui::load_string(static_cast<int>(child));
      e.description = ui::load_string(description);
      LPITEMIDLIST item = MakeItem(kRootTag, KeyOfId(child));
      if (!item) throw ComError(com::E_OUTOFMEMORY);
      items.push_back(item);
    };
    try {
      if (flags & shell::SHCONTF_FOLDERS) {
        add(kChildFixedParts, 0, IDS_FIXED_PARTS_TEXT);
        if (version >= 3) add(kChildRadioPartPorts, 3, IDS_RP_PORTS_TEXT);
        add(kChildPortableParts, 1, IDS_PORTABLE_PARTS_TEXT);
      }
      if ((flags & shell::SHCONTF_NONFOLDERS) && (!offline || version >= 10))
        add(kChildCentralData, 2, IDS_CENTRAL_DATA_TEXT);
    } catch (const ComError& e) {
      return e.error();
    }
    return S_OK;
  }

  Entry Lookup(uint32_t child) const {
    std::lock_guard hold(lock_);
    auto it = entries_.find(child);
    if (it == entries_.end()) throw e_unknown_pidl();
    return it->second;
  }

 private:
  std::map<uint32_t, Entry> entries_;
};

const FolderColumn kColumns[] = {{IDS_NAME, 0, 100}, {IDS_DESCRIPTION, 0, 300}};
constexpr int kIcons[] = {IDI_FIXED_PARTS, IDI_PORTABLE_PARTS, IDI_CENTRAL_DATA, IDI_RP_PORTS};
const Ferovan::MenuVerb kRootVerbs[] = {{"explore", ID_EXPLORE}, {"open", ID_OPEN}};

// The menu of selected root children.
class CDectContextMenu final : public Ferovan::CItemMenu<CDectContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kRootVerbs; }
  static const ui::ModuleResources& module_resources() { return frvradio::module_resources(); }

  bool FirstIsData() const {
    return !Items().empty() && IsItem(Items().front().list(), kRootTag) &&
           child_of(Items().front().list()) == kChildCentralData;
  }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_ROOT_ITEM, first,
                                       Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    auto id = [&](unsigned command) { return first + (command - Ferovan::kMenuCommandBase); };
    if (FirstIsData()) {
      menu.remove_command(id(ID_EXPLORE));
      menu.set_default(id(ID_OPEN));
    } else {
      menu.set_default(id((flags & shell::CMF_EXPLORE) ? ID_EXPLORE : ID_OPEN));
    }
    try {
      frvtools::telvo_version();
    } catch (const ComError& e) {
      return e.error();
    }
    return hr;
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    switch (command) {
      case ID_EXPLORE:
      case ID_OPEN:
        if (command == ID_OPEN && FirstIsData()) return ShowCentralDataSheet(invoking);
        OpenItems(invoking, command == ID_EXPLORE);
        return S_OK;
      case ID_INSTALL_INI:
        return RunIniWizard(invoking, static_cast<shell::IContextMenu*>(this), FolderList());
      default:
        return E_INVALIDARG;
    }
  }
};

class CDectFolder final : public Ferovan::FolderBase<CDectFolder, CDectPidl, CDectPidlContainer, Ferovan::IFrvShellFolder,
                                                      shell::IContextMenu> {
  using Base =
      Ferovan::FolderBase<CDectFolder, CDectPidl, CDectPidlContainer, Ferovan::IFrvShellFolder, shell::IContextMenu>;

 public:
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureDECT;
  static const char* class_name() { return "CDectFolder"; }
  static const ui::ModuleResources& module_resources() { return frvradio::module_resources(); }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }
  // Single selection, no sort header.
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8004};

  std::string column_text(const CDectPidl& item, int column) {
    const auto e = GetContainer().Lookup(item.Child());
    return column == 1 ? e.description : e.name;
  }
  int image_index(const CDectPidl& item) { return static_cast<int>(GetContainer().Lookup(item.Child()).kind); }
  int compare(shell::LPARAM, const CDectPidl&, const CDectPidl&) { return 0; }

  HRESULT GetClassID(com::CLSID* clsid) override {
    if (clsid) *clsid = com::CLSID{};
    return com::E_NOTIMPL;
  }

  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t control) override {
    if (!IsItem(item, kRootTag)) return E_FAIL;
    return Base::GetListViewItem(item, out, control);
  }

  HRESULT BindToObject(LPCITEMIDLIST pidl, com::IUnknown* bind, REFIID riid, void** ppv) override {
    if (!ppv) return com::E_POINTER;
    *ppv = nullptr;
    auto scope = Enter();
    if (!IsItem(pidl, kRootTag)) return E_INVALIDARG;
    HRESULT hr = Ensure();
    if (com::FAILED(hr)) return hr;
    const uint32_t child = child_of(pidl);
    ComPtr<com::IUnknown> made;
    hr = CreateSubFolder(child, com::IUnknown::iid, made.put_void());
    if (com::FAILED(hr)) return hr;
    ComPtr<com::IUnknown> asked;
    hr = made->QueryInterface(riid, asked.put_void());
    if (com::FAILED(hr)) return hr;
    ComPtr<shell::IPersistFolder> persist;
    hr = made->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    if (com::FAILED(hr)) return hr;
    Ferovan::CPidl absolute(AbsoluteList());
    absolute.Append(first_item(pidl).list());
    hr = persist->Initialize(absolute.list());
    if (com::FAILED(hr)) return hr;
    LPCITEMIDLIST rest = shell::next_item(pidl);
    if (rest && shell::item_cb(rest) != 0) {
      ComPtr<shell::IShellFolder> folder;
      hr = made->QueryInterface(shell::IShellFolder::iid, folder.put_void());
      if (com::FAILED(hr)) return hr;
      return folder->BindToObject(rest, bind, riid, ppv);
    }
    *ppv = asked.detach();
    return S_OK;
  }

  HRESULT CompareIDs(shell::LPARAM lparam, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    auto scope = Enter();
    if (!IsItem(a, kRootTag) || !IsItem(b, kRootTag)) return E_INVALIDARG;
    HRESULT hr = Ensure();
    if (com::FAILED(hr)) return hr;
    const unsigned column = static_cast<unsigned>(lparam & 0xFFFF);
    if (column > 1) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
      const auto x = GetContainer().Lookup(child_of(a)), y = GetContainer().Lookup(child_of(b));
      auto clamp = [](int order) { return shell::make_compare_result(order < 0 ? -1 : order > 0 ? 1 : 0); };
      if (column == 1) return clamp(strcasecmp(x.description.c_str(), y.description.c_str()));
      const int order = strcasecmp(x.name.c_str(), y.name.c_str());
      if (order != 0) return clamp(order);
      const size_t na = shell::item_count(a), nb = shell::item_count(b);
      if (na == 1 && nb == 1) return clamp(0);
      if (na == 1) return clamp(-1);
      if (nb == 1) return clamp(1);
      ComPtr<shell::IShellFolder> child;
      HRESULT bound = BindToObject(first_item(a).list(), nullptr, shell::IShellFolder::iid, child.put_void());
      if (com::FAILED(bound)) return bound;
      return child->CompareIDs(lparam, shell::next_item(a), shell::next_item(b));
    });
  }

  HRESULT GetAttributesOf(com::ULONG count, LPCITEMIDLIST* items, com::ULONG* in_out) override {
    if (!in_out) return com::E_POINTER;
    const com::ULONG asked = *in_out;
    *in_out = 0;
    auto scope = Enter();
    HRESULT hr = Ensure();
    if (com::FAILED(hr)) return hr;
    if (asked & shell::SFGAO_FOLDER) {
      for (com::ULONG i = 0; items && i < count; ++i) {
        if (!IsItem(items[i], kRootTag)) continue;
        const uint32_t c = child_of(items[i]);
        if (c == kChildFixedParts || c == kChildRadioPartPorts || c == kChildPortableParts) {
          *in_out |= shell::SFGAO_FOLDER;
          break;
        }
      }
    }
    return S_OK;
  }

  HRESULT GetUIObjectOf(HWND, com::ULONG count, LPCITEMIDLIST* items, REFIID riid, com::ULONG*, void** ppv) override {
    if (!ppv) return com::E_POINTER;
    *ppv = nullptr;
    auto scope = Enter();
    HRESULT hr = Ensure();
    if (com::FAILED(hr)) return hr;
    if (riid == shell::IContextMenu::iid) {
      if (count == 0 || !items) return E_INVALIDARG;
      ComPtr<shell::IContextMenu> menu;
      hr = CDectContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void());
      if (com::FAILED(hr)) return hr;
      auto* own = static_cast<CDectContextMenu*>(menu.get());
      own->SetFolder(static_cast<shell::IShellFolder*>(this), AbsoluteList().list());
      own->SetItems(count, items);
      return menu->QueryInterface(riid, ppv);
    }
    if (riid == shell::IExtractIconA::iid) {
      if (count != 1 || !items || !IsItem(items[0], kRootTag)) return E_INVALIDARG;
      int icon = 0, open = 0;
      switch (child_of(items[0])) {
        case kChildFixedParts: icon = IDI_FIXED_PARTS, open = IDI_FIXED_PARTS_OPEN; break;
        case kChildRadioPartPorts: icon = IDI_RP_PORTS, open = IDI_RP_PORTS_OPEN; break;
        case kChildPortableParts: icon = IDI_PORTABLE_PARTS, open = IDI_PORTABLE_PARTS_OPEN; break;
        default: break;  // "Central DECT data": the module's first icon
      }
      return Ferovan::CreateExtractIcon(com::GUID{}, icon, open, riid, ppv);
    }
    return E_NOINTERFACE;
  }

  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, com::DWORD flags, shell::STRRET* out) override {
    if (!out) return com::E_POINTER;
    auto scope = Enter();
    if (!IsItem(pidl, kRootTag)) return E_FAIL;
    HRESULT hr = Ensure();
    if (com::FAILED(hr)) return hr;
    return Guarded([&] {
      const std::string name = GetContainer().Lookup(child_of(pidl)).name;
      return Ferovan::WideStrRet(Ferovan::ItemDisplayText(AbsoluteList().list(), flags, name), out);
    });
  }

  // ---- IContextMenu: the background menu with "install dect.ini"
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    auto scope = Enter();
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_ROOT_BACKGROUND,
                                       first, Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    try {
      const unsigned long version = frvtools::telvo_version();
      const bool offered = version >= 3 && (!FrvIsOffline() || version >= 10);
      if (!offered) menu.enable(first + (ID_INSTALL_INI - Ferovan::kMenuCommandBase), false);
    } catch (const ComError& e) {
      return e.error();
    }
    return hr;
  }
  HRESULT InvokeCommand(shell::CMINVOKECOMMANDINFO* info) override {
    if (!info) return E_INVALIDARG;
    auto command = Ferovan::CommandOfVerb({}, info->lpVerb);
    if (!command || *command != ID_INSTALL_INI) return E_INVALIDARG;
    auto scope = Enter();
    return RunIniWizard(info->hwnd, static_cast<shell::IShellFolder*>(this), AbsoluteList().list());
  }
  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t*, char* name, uint32_t size) override {
    return Ferovan::MenuCommandString({}, module_resources(), offset, type, name, size);
  }

 private:
  HRESULT Ensure() { return GetContainer().EnsureItemsLoaded(static_cast<shell::IShellFolder*>(this), 0); }
};

}  // namespace

HRESULT CreateDectFolder(com::IUnknown* outer, REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CDectFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvradio
