// The "Network" root: "Connections" and "IP hardware" when the session may use their features,
// then the classes registered under RootFolders\NetFolders by that list's rule, in registry
// order. Built-in children are made in process, registered ones by class id; "Properties" on a
// registered root opens that root's settings dialog.
#include <strings.h>

#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/display_name.h"
#include "ferovan/folder_base.h"
#include "ferovan/folder_icons.h"
#include "ferovan/gathering.h"
#include "ferovan/item_menu.h"
#include "ferovan/registered_folder.h"
#include "frvtools/error.h"
#include "frvtools/permissions.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "lan.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/strret.h"
#include "ui/menu.h"

namespace frvlan {

namespace com = platform::com;
namespace shell = platform::shell;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::S_OK;
using Ferovan::CPidlContainer;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

namespace {

constexpr char kNetTag[4] = {'N', 'E', 'T', 1};
constexpr uint32_t kDefaultAttributes = 0xA8000000;  // has sub-folders, folder, browsable

bool is_zero(const CLSID& clsid) { return clsid == CLSID{}; }

}  // namespace

// ---- item

bool CNetPidl::IsNetPidl(LPCITEMIDLIST pidl) {
  return pidl && shell::item_cb(pidl) >= 6 && std::memcmp(pidl->mkid.abID, kNetTag, sizeof kNetTag) == 0;
}

LPITEMIDLIST CNetPidl::Create(uint32_t child, const CLSID& clsid) {
  NetPayload p{};
  std::memcpy(p.tag, kNetTag, 3);
  p.version = 1;
  p.child = child;
  p.clsid = clsid;
  Ferovan::CPidl list;
  if (!list.Create(&p, sizeof p)) return nullptr;
  return list.Detach();
}

NetPayload CNetPidl::Payload() const {
  if (!list() || shell::item_cb(list()) != 2 + sizeof(NetPayload) || !IsNetPidl(list()))
    throw CPidlContainer::e_unknown_pidl();
  NetPayload p;
  std::memcpy(&p, list()->mkid.abID, sizeof p);
  return p;
}

CLSID CNetPidl::Clsid() const {
  const CLSID clsid = Payload().clsid;
  if (is_zero(clsid)) throw e_unknown_clsid();
  return clsid;
}

bool CNetPidl::IsRegistered() const { return !is_zero(Payload().clsid); }

namespace {

// One child as the root shows it.
struct NetEntry {
  uint32_t image = 0xFFFFFFFF;
  std::string name;
  std::string description;
  uint32_t attributes = 0;
};

// The children of one system: the items in listing order, the built-in children's entries by
// child id and the registered ones' by class id. Entries are only ever overwritten.
class CNetPidlContainer : public CPidlContainer {
 public:
  HRESULT GetPidls(HWND, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    items.reserve(10);
    uint32_t running = 0;  // the image of the next class the root does not know
    if (flags & shell::SHCONTF_FOLDERS) {
      if (FrvIsAuthorized(kConnectionsFeature) == S_OK) {
        set_builtin(kConnectionsChild, 0, IDS_CONNECTIONS, IDS_CONNECTIONS_TEXT);
        if (!append(items, kConnectionsChild, CLSID{})) return com::E_OUTOFMEMORY;
        ++running;
      }
      if (FrvIsAuthorized(kIpHardwareFeature) == S_OK) {
        set_builtin(kIpHardwareChild, 1, IDS_IP_HARDWARE, IDS_IP_HARDWARE_TEXT);
        if (!append(items, kIpHardwareChild, CLSID{})) return com::E_OUTOFMEMORY;
        ++running;
      }
    }
    // The list's rule (class key, Offline, version window, the known roots' rights) and the
    // failure of a class without name or description are the gathering's.
    std::vector<Ferovan::GatheredFolder> found;
    const HRESULT hr = Ferovan::GatherNetFolders(found);
    if (com::FAILED(hr)) return hr;
    items.reserve(items.size() + 20);
    for (const Ferovan::GatheredFolder& f : found) {
      NetEntry entry;
      entry.image = known_image(f.clsid).value_or(running);
      if (!known_image(f.clsid)) ++running;
      entry.name = Ferovan::CutUtf8(f.name);
      entry.description = Ferovan::CutUtf8(f.description);
      entry.attributes = f.attributes_given ? f.attributes : kDefaultAttributes;
      {
        std::lock_guard hold(lock_);
        by_class_[f.clsid] = entry;
      }
      if (!append(items, 0, f.clsid)) return com::E_OUTOFMEMORY;
    }
    return S_OK;
  }

  // The entry of the item's child; throws e_unknown_pidl when the container does not hold it.
  NetEntry Get(const CNetPidl& item) const {
    const NetPayload p = item.Payload();
    std::lock_guard hold(lock_);
    if (!is_zero(p.clsid)) {
      auto it = by_class_.find(p.clsid);
      if (it == by_class_.end()) throw e_unknown_pidl();
      return it->second;
    }
    auto it = by_id_.find(p.child);
    if (it == by_id_.end()) throw e_unknown_pidl();
    return it->second;
  }

 private:
  static std::optional<uint32_t> known_image(const CLSID& clsid) {
    if (clsid == kH323Root) return 2;
    if (clsid == kSipRoot) return 3;
    if (clsid == kSipInternRoot) return 4;
    if (clsid == kDhcpLeaseRoot) return 5;
    return std::nullopt;
  }
  void set_builtin(uint32_t child, uint32_t image, int name, int description) {
    std::lock_guard hold(lock_);
    NetEntry& e = by_id_[child];  // the attributes stay as they are
    e.image = image;
    e.name = Ferovan::CutUtf8(platform::ui::load_string(name));
    e.description = Ferovan::CutUtf8(platform::ui::load_string(description));
  }
  static bool append(std::vector<LPITEMIDLIST>& items, uint32_t child, const CLSID& clsid) {
    LPITEMIDLIST item = CNetPidl::Create(child, clsid);
    if (!item) return false;
    items.push_back(item);
    return true;
  }

  std::map<uint32_t, NetEntry> by_id_;
  std::map<CLSID, NetEntry, Ferovan::GuidBytesLess> by_class_;
};

const Ferovan::FolderColumn kColumns[] = {{IDS_NAME, 0, 150}, {IDS_DESCRIPTION, 0, 300}};
// Image index 0 "Connections", 1 "IP hardware", 2 H.323, 3 SIP, 4 internal SIP, 5 DHCP leases.
constexpr int kIcons[] = {IDI_CONNECTIONS, IDI_IP_HARDWARE, IDI_H323, IDI_SIP, IDI_SIP_INTERN, IDI_LEASES};

class CNetFolder;

// The menu of selected root children: explore, open, and the registered root's own settings.
class CNetContextMenu final : public Ferovan::CItemMenu<CNetContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {{"explore", ID_EXPLORE}, {"open", ID_OPEN}};
    return table;
  }
  static const platform::ui::ModuleResources& module_resources() { return frvlan::module_resources(); }
  // Alt+Enter in the list runs Properties as the menu offers it (the entry has no verb).
  static constexpr unsigned kPropertiesCommand = ID_PROPERTIES;

  HRESULT QueryContextMenu(platform::ui::Menu& menu, uint32_t index, uint32_t first, uint32_t,
                           uint32_t flags) override {
    auto call = EnterCall();
    platform::ui::ModuleScope module(module_resources());
    const com::ULONG version = frvtools::telvo_version();
    const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, platform::ui::ResourceRef{&module_resources()},
                                             IDM_ROOT_ITEM, first, Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    // Properties is offered only where it opens a settings dialog: over a selection that holds
    // a registered root with one (not a built-in child, the DHCP leases, the H.323 root before
    // version 8 or the SIP root from version 13 on).
    if (!Items().empty() && !WithSettings(version))
      menu.enable(first + (ID_PROPERTIES - Ferovan::kMenuCommandBase), false);
    const unsigned command = (flags & shell::CMF_EXPLORE) ? ID_EXPLORE : ID_OPEN;
    menu.set_default(first + (command - Ferovan::kMenuCommandBase));
    return hr;
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command == ID_EXPLORE || command == ID_OPEN) {
      OpenItems(invoking, command == ID_EXPLORE);  // results are not checked
      return S_OK;
    }
    if (command == ID_PROPERTIES) return Properties(invoking);
    return E_INVALIDARG;
  }

 private:
  static bool HasSettingsDialog(const CLSID& clsid, com::ULONG version) {
    if (clsid == kH323Root) return version >= 8;
    if (clsid == kSipRoot) return version < 13;
    return clsid == kSipInternRoot;
  }
  // The first selected item whose root has a settings dialog, whatever the order the rows were
  // selected in; none when no selected root has one.
  const Ferovan::CPidl* WithSettings(com::ULONG version) const {
    for (const Ferovan::CPidl& item : Items()) {
      const CNetPidl net(item.list());
      if (CNetPidl::IsNetPidl(net.list()) && net.IsRegistered() && HasSettingsDialog(net.Payload().clsid, version))
        return &item;
    }
    return nullptr;
  }

  // The settings dialog of the first selected registered root that has one; with none, that of
  // the first selected item (a built-in child has none: E_FAIL).
  HRESULT Properties(HWND invoking) {
    if (Items().empty()) return com::S_FALSE;
    try {
      const Ferovan::CPidl* chosen = WithSettings(frvtools::telvo_version());
      const CNetPidl item(chosen ? chosen->list() : Items().front().list());
      if (!item.IsRegistered()) return E_FAIL;
      const CLSID clsid = item.Clsid();
      if (clsid == kH323Root) {
        if (frvtools::telvo_version() < 8) return S_OK;
        return Show<Ferovan::IFrvH323Dialog>(Ferovan::CLSID_H323Dialog, invoking);
      }
      if (clsid == kSipRoot) return Show<Ferovan::IFrvSIPDialog>(Ferovan::CLSID_SIPDialog, invoking);
      if (clsid == kSipInternRoot) return Show<Ferovan::IFrvDialog>(Ferovan::CLSID_SipInternDialog, invoking);
      return S_OK;
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return e.error();
    } catch (...) {
      return E_FAIL;
    }
  }

  template <class I>
  static HRESULT Show(const CLSID& clsid, HWND invoking) {
    ComPtr<I> dialog;
    const HRESULT hr = Ferovan::CreateDialogObject<I>(clsid, &dialog);
    if (com::FAILED(hr)) return hr;
    return dialog->DoModal(invoking);
  }
};

class CNetFolder final : public Ferovan::FolderBase<CNetFolder, CNetPidl, CNetPidlContainer> {
  using Base = Ferovan::FolderBase<CNetFolder, CNetPidl, CNetPidlContainer>;

 public:
  static constexpr Ferovan::FolderHooks kHooks{"module_resources image_index icons"};
  static constexpr CLSID kClsid = CLSID_OstivaConfigureNetzwerk;
  static const char* class_name() { return "CNetFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return frvlan::module_resources(); }
  static std::span<const Ferovan::FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }

  std::string column_text(const CNetPidl& item, int column) {
    const NetEntry e = GetContainer().Get(item);
    return column >= 0 && static_cast<size_t>(column) < std::size(kColumns) &&
                   kColumns[column].title == IDS_DESCRIPTION
               ? e.description
               : e.name;
  }
  int image_index(const CNetPidl& item) { return static_cast<int>(GetContainer().Get(item).image); }

  // Names without regard to case (the description column: descriptions), then the child id and
  // the class id, so that the order is strict.
  int compare(shell::LPARAM lparam, const CNetPidl& a, const CNetPidl& b) {
    const NetEntry x = GetContainer().Get(a), y = GetContainer().Get(b);
    if (kColumns[lparam & 0xFFFF].title == IDS_DESCRIPTION) {
      if (int c = ::strcasecmp(x.description.c_str(), y.description.c_str())) return c;
    } else if (int c = ::strcasecmp(x.name.c_str(), y.name.c_str())) {
      return c;
    }
    const NetPayload p = a.Payload(), q = b.Payload();
    if (p.child != q.child) return p.child < q.child ? -1 : 1;
    return std::memcmp(&p.clsid, &q.clsid, sizeof p.clsid);
  }

  // What makes the child of `item` (MakeJunctionChild's `make`): its registered class, or the
  // built-in folder of its child kind.
  static auto ChildOf(const CNetPidl& item) {
    const bool registered = item.IsRegistered();
    const com::CLSID clsid = registered ? item.Clsid() : com::CLSID{};
    const auto child = registered ? 0 : item.Payload().child;
    return [registered, clsid, child](com::REFIID iid, void** ppv) -> HRESULT {
      if (registered) return Ferovan::RegisteredChild(clsid)(iid, ppv);
      if (child == kConnectionsChild) return CreateNcFolder(iid, ppv);
      if (child == kIpHardwareChild) return CreateIphwFolder(iid, ppv);
      return E_FAIL;
    };
  }
  // By hand: FolderBase's order (through `compare`) knows no deeper lists, which the built-in
  // child orders.
  HRESULT CompareIDs(shell::LPARAM lparam, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    if (!CNetPidl::IsNetPidl(a) || !CNetPidl::IsNetPidl(b)) return E_INVALIDARG;
    auto scope = Enter();
    if (const HRESULT hr = EnsureFilled(); com::FAILED(hr)) return hr;
    if ((lparam & 0xFFFF) > 1) return E_INVALIDARG;
    HRESULT order = Base::CompareIDs(lparam, a, b);
    if (com::FAILED(order) || order != shell::make_compare_result(0)) return order;
    // The same child: a one-item list before a longer one; below a built-in child its folder
    // orders the rest.
    const LPCITEMIDLIST rest_a = shell::next_item(a), rest_b = shell::next_item(b);
    const bool more_a = rest_a && shell::item_cb(rest_a) != 0, more_b = rest_b && shell::item_cb(rest_b) != 0;
    if (!more_a && !more_b) return order;
    if (!more_a) return shell::make_compare_result(-1);
    if (!more_b) return shell::make_compare_result(1);
    ComPtr<shell::IShellFolder> child;
    if (CNetPidl(a).IsRegistered()) return E_FAIL;
    if (const HRESULT hr = Ferovan::MakeJunctionChild(AbsoluteList().list(), a, shell::IShellFolder::iid,
                                                      child.put_void(), ChildOf(CNetPidl(a)));
        com::FAILED(hr))
      return hr;
    return child->CompareIDs(lparam, rest_a, rest_b);
  }

  // By hand as a junction's: a registered child is any class's object and a built-in one a folder
  // of this module (the kit's bind_child hands shell folders only).
  HRESULT BindToObject(LPCITEMIDLIST pidl, com::IUnknown* context, com::REFIID riid, void** ppv) override {
    if (ppv) *ppv = nullptr;
    auto scope = Enter();
    return Guarded([&]() -> HRESULT {
      return Ferovan::BindJunctionChild(AbsoluteList().list(), pidl, context, riid, ppv, ChildOf(CNetPidl(pidl)));
    });
  }

  // By hand: FolderBase answers none; a registered child has the attributes its class registered,
  // the two built-in ones the folder bit.
  HRESULT GetAttributesOf(com::ULONG count, LPCITEMIDLIST* items, com::ULONG* in_out) override {
    auto scope = Enter();
    if (!in_out || (count && !items)) return E_INVALIDARG;
    if (const HRESULT hr = EnsureFilled(); com::FAILED(hr)) return hr;
    if (count == 0) return S_OK;
    return Guarded([&] {
      if (CNetPidl(items[0]).IsRegistered()) {
        com::ULONG common = *in_out;
        for (com::ULONG i = 0; i < count; ++i) common &= GetContainer().Get(CNetPidl(items[i])).attributes;
        *in_out = common;
        return S_OK;
      }
      const bool folder_asked = (*in_out & shell::SFGAO_FOLDER) != 0;
      *in_out = 0;
      for (com::ULONG i = 0; i < count && folder_asked; ++i) {
        const CNetPidl it(items[i]);
        const uint32_t id = it.Payload().child;
        if (!it.IsRegistered() && (id == kConnectionsChild || id == kIpHardwareChild)) *in_out = shell::SFGAO_FOLDER;
      }
      return S_OK;
    });
  }

  // By hand: FolderBase makes no objects; the junction's menu opens either kind of child, and a
  // registered child shows its class's icon.
  HRESULT GetUIObjectOf(HWND, com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, com::ULONG*,
                        void** ppv) override {
    if (!ppv) return com::E_POINTER;
    *ppv = nullptr;
    auto scope = Enter();
    if (const HRESULT hr = EnsureFilled(); com::FAILED(hr)) return hr;
    return Guarded([&]() -> HRESULT {
      if (riid == shell::IContextMenu::iid) {
        if (count == 0 || !items) return E_INVALIDARG;
        const CNetPidl first(items[0]);
        const uint32_t id = first.Payload().child;
        if (!first.IsRegistered() && id != kConnectionsChild && id != kIpHardwareChild) return E_FAIL;
        return Ferovan::CreateItemMenu<CNetContextMenu>(static_cast<shell::IShellFolder*>(this), AbsoluteList().list(), count, items, riid, ppv);
      }
      if (riid == shell::IExtractIconA::iid) {
        if (count != 1 || !items) return E_INVALIDARG;
        const CNetPidl item(items[0]);
        platform::ui::ModuleScope module(module_resources());
        if (item.IsRegistered()) return Ferovan::CreateExtractIcon(item.Clsid(), IDI_FOLDER, IDI_FOLDER_OPEN, riid, ppv);
        const bool hardware = item.Payload().child == kIpHardwareChild;
        return Ferovan::CreateExtractIcon(CLSID{}, hardware ? IDI_IP_HARDWARE : IDI_CONNECTIONS,
                                          hardware ? IDI_IP_HARDWARE_OPEN : IDI_CONNECTIONS_OPEN, riid, ppv);
      }
      return com::E_NOTIMPL;
    });
  }

  // By hand: FolderBase answers none; a child's name is its row's, the rows read first.
  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, com::DWORD flags, shell::STRRET* out) override {
    auto scope = Enter();
    if (!out) return com::E_POINTER;
    if (const HRESULT hr = EnsureFilled(); com::FAILED(hr)) return hr;
    return Guarded([&] {
      const std::string name = GetContainer().Get(CNetPidl(pidl)).name;
      return Ferovan::WideStrRet(Ferovan::ItemDisplayText(AbsoluteList().list(), flags, name), out);
    });
  }

  // By hand: the rows are read before FolderBase's answer, which a view may ask before listing.
  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t data) override {
    {
      auto scope = Enter();
      if (const HRESULT hr = EnsureFilled(); com::FAILED(hr)) return hr;
    }
    return Base::GetListViewItem(item, out, data);
  }

  // By hand: FolderBase answers E_NOTIMPL; the junction adds no menus to the frame and succeeds.
  HRESULT InstallFolderMenus(shell::HMENU, uint32_t, uint32_t, uint32_t*) override { return S_OK; }

 private:
  HRESULT EnsureFilled() {
    return GetContainer().EnsureItemsLoaded(static_cast<shell::IShellFolder*>(this), 0, shell::SHCONTF_FOLDERS);
  }
};

}  // namespace

void ResetRootContainer() { Ferovan::GetCurrentSystemContainer<CNetPidlContainer>().Clear(); }

HRESULT CreateNetFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CNetFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvlan
