// The H.323 folders: the root listing a system's domains (browsable, each bound to its domain
// folder) and the folder of one domain listing its subscribers; their columns, orders, icons,
// background menus ("New..." through the wizards) and change announcements.
#include <cstring>
#include <mutex>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "frvnfclient/nfclient.h"
#include "frvtools/enumtexts.h"
#include "frvtools/notify.h"
#include "frvtools/report.h"
#include "frvtools/system.h"
#include "gatekeeper.h"
#include "platform/shell/constants.h"

namespace frvgatekeeper {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::E_POINTER;
using com::REFIID;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;

namespace {

// Adds nothing to CPidl but a type of its own, so that a domain's item in the root folder cannot
// be mixed up with a subscriber's item in the folder templates.
class CH323Pidl : public CPidl {
 public:
  using CPidl::CPidl;
};
// The same for a subscriber's item in the folder of one domain.
class CH323DomPidl : public CPidl {
 public:
  using CPidl::CPidl;
};

// Compares instead of subtracting, because the difference of two distant ints can overflow and
// turn the order round.
int order_signed(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }

// Byte order of two fixed text fields, each read up to its first zero byte or its width.
int order_text(const char* a, const char* b, size_t width) {
  // A field filled to its full width has no terminator, so strnlen bounds the read: with width 4,
  // "12" followed by zeros gives two characters and "1234" gives all four.
  const std::string x(a, strnlen(a, width)), y(b, strnlen(b, width));
  // This is text order, not number order: "10" comes before "9". The result is reduced to -1, 0 or
  // 1, since compare() promises only the sign.
  const int c = x.compare(y);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The common body of OnChange of both folders: item events with the item behind the folder's
// list, UPDATEDIR with the given (absolute) list as it is, any other event each given list
// behind the folder's list.
HRESULT announce(LPCITEMIDLIST own, int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) {
  const uint32_t e = static_cast<uint32_t>(event);
  const uint32_t flags = shell::SHCNF_IDLIST | shell::SHCNF_FLUSH;
  // Builds a new absolute list from the folder's own list and the item; a null item leaves the
  // folder's own list.
  auto behind = [&](LPCITEMIDLIST item) {
    CPidl absolute;
    absolute.Assign(own);
    if (item) absolute.Append(item);
    return absolute;
  };
  // The list given here is already absolute, so putting it behind the folder's list would repeat
  // the path. Without one, the folder itself is announced.
  if (e == shell::SHCNE_UPDATEDIR) {
    FrvSHChangeNotify(event, flags, item1 ? item1 : own, nullptr);
    return S_OK;
  }
  // These events concern a single item, so item2 is ignored. A null item1 announces the folder
  // itself, whereas the general case below passes null on.
  if (e == shell::SHCNE_MKDIR || e == shell::SHCNE_RMDIR || e == shell::SHCNE_UPDATEITEM) {
    CPidl first = behind(item1);
    FrvSHChangeNotify(event, flags, first.list(), nullptr);
    return S_OK;
  }
  // The two lists are locals that own their memory, so they have to outlive the notify call below.
  // SHCNE_CREATE takes this path with no second item.
  CPidl first, second;
  if (item1) first = behind(item1);
  if (item2) second = behind(item2);
  FrvSHChangeNotify(event, flags, item1 ? first.list() : nullptr, item2 ? second.list() : nullptr);
  return S_OK;
}

// A folder's "New..." background menu: template `Menu`, its one command handled by the folder.
template <class FolderT, int Menu>
class CNewMenu final : public Ferovan::CItemMenu<CNewMenu<FolderT, Menu>> {
 public:
  // There are no named verbs: the menu's one command arrives by its number in OnCommand().
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvgatekeeper::module_resources(); }
  explicit CNewMenu(FolderT* folder) : owner_(folder) {}
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // A caller that wants only the default command gets nothing added, as "New..." is not a
    // default action.
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, Menu, first,
                                 Ferovan::kMenuCommandBase);
  }
  // The folder checks the command number itself and answers E_INVALIDARG for any but its own.
  HRESULT OnCommand(HWND invoking, unsigned command) { return owner_->OnNewCommand(invoking, command); }

 private:
  FolderT* owner_;  // kept alive by the reference SetFolder holds
};

// Count 0 and null items make this a menu for the folder's background rather than for rows. The
// folder is passed twice, once as the shell folder and once, at the end, for the constructor of
// the menu class.
template <class Menu, class FolderT>
HRESULT new_menu(FolderT* folder, const CPidl& list, REFIID riid, void** ppv) {
  return Ferovan::CreateItemMenu<Menu>(folder->AsShellFolder(), list.list(), 0, nullptr, riid, ppv, folder);
}

// A named array, because a string literal cannot be a template argument.
inline constexpr char kGatekeeperTrace[] = "frvgatekeeper";
using GatekeeperTraits = Ferovan::OwnMenuRowTraits<&module_resources, kGatekeeperTrace>;

// The base both folders share. RowFolder is given the concrete class as Self and works through the
// members that class declares; IFrvNotificationHandler adds the OnChange() that each of them
// overrides.
template <class Self, class Item, class Container>
using GatekeeperFolder =
    Ferovan::RowFolder<Self, Item, Container, GatekeeperTraits, Ferovan::IFrvNotificationHandler>;

// ---- the folder of one domain

const FolderColumn kSubscriberColumns[] = {
    {IDS_COL_SUBSCRIBER, 0, 140}, {IDS_COL_NAME, 0, 0}, {IDS_COL_DOMAIN, 0, 140}, {IDS_COL_STATE, 0, 95}};
// The order matters: image_index() answers positions in this table, 2 for a subscriber and 3 for a
// barred one.
const int kSubscriberIcons[] = {IDI_DOMAIN, IDI_DOMAIN_OPEN, IDI_SUBSCRIBER, IDI_SUBSCRIBER_BARRED};

// The folder keeps only its domain's id; the subscribers live in a container of the current domain
// cache that other users of the cache can reach too. Every use of Container() in this class
// therefore happens under DomainFolderLock(), and records are copied out so that formatting,
// comparing and dialogs run without the lock. CreateH323DomFolder() supplies the id, and
// Initialize() has to follow before the folder has a place in the shell's tree.
class CH323DomFolder final : public GatekeeperFolder<CH323DomFolder, CH323DomPidl, CH323DomPidlContainer> {
  using NewMenu = CNewMenu<CH323DomFolder, IDM_NEW_SUBSCRIBER>;

 public:
  // The names in this string are those of members declared below, so a member that is renamed has
  // to be renamed here too.
  static constexpr Ferovan::RowHooks kHooks{"is_item holds create_item_menu create_background_menu with_items clear_items registration icons kNoItemIcon kNoClassId kNotificationProfile"};
  static constexpr com::CLSID kClsid{};
  static constexpr bool kNoItemIcon = true;
  static constexpr HRESULT kNoClassId = com::E_UNEXPECTED;  // made by the domain list
  static constexpr vs_notificationprofile_t kNotificationProfile = VS_NOTIFICATIONPROFILE_BNDL;
  static const char* class_name() { return "CH323DomFolder"; }
  static std::span<const FolderColumn> columns() { return kSubscriberColumns; }
  static std::span<const int> icons() { return kSubscriberIcons; }

  explicit CH323DomFolder(uint32_t h323domid) : h323domid_(h323domid) {}

  // Looks the container up on each call instead of keeping a reference. The caller must hold
  // DomainFolderLock() for as long as it uses the result.
  CH323DomPidlContainer& Container() { return CurrentDomainCache().GetDomainContainer(h323domid_); }

  // The subscriber's record; throws e_unknown_pidl when the container does not hold it.
  vs_h323tlninfo_t record(const CH323DomPidl& item) {
    std::lock_guard hold(DomainFolderLock());
    return Container().GetTlnInfo(item.list());
  }

  std::string column_text(const CH323DomPidl& item, int column) {
    vs_h323tlninfo_t t{};
    {
      // Both lookups happen under one hold of the lock, so the domain cannot vanish between them.
      // The texts are then made from the copy `t` after the lock is released.
      std::lock_guard hold(DomainFolderLock());
      t = Container().GetTlnInfo(item.list());
      // The row needs its domain's record to be readable; the texts are the subscriber's own.
      if (!CurrentDomainCache().GetDomInfo(frvtools::id_value(t.h323dominfo.h323domid))) throw CPidlContainer::e_unknown_pidl();
    }
    switch (column) {
      case 0:
        return SubscriberNumber(t);
      case 1:
        return FieldText(t.name.h323tlnname, sizeof t.name.h323tlnname);
      case 2:
        return DomainName(t.h323dominfo);
      case 3: {
        // Zeroed first, so the column is empty if no text is written for the state.
        char text[200] = {};
        FrvGetStringFromBtzus(text, sizeof text, t.status.btzus);
        return text;
      }
      default:
        return {};
    }
  }

  // The numbers are positions in kSubscriberIcons. An item the container does not hold makes
  // record() throw instead of getting a default image.
  int image_index(const CH323DomPidl& item) { return record(item).status.btzus == VS_BTZUS_GESPERRT ? 3 : 2; }

  bool is_item(LPCITEMIDLIST item) const { return IsItem(item, kSubscriberTag); }
  // Only the success of the lookup counts; the record it fills is dropped.
  bool holds(LPCITEMIDLIST item) const {
    vs_h323tlninfo_t r{};
    return com::SUCCEEDED(CH323DomPidlContainer::FindTlnInfo(r, item, h323domid_));
  }
  int compare(platform::shell::LPARAM lparam, const CH323DomPidl& a, const CH323DomPidl& b) {
    const vs_h323tlninfo_t x = record(a), y = record(b);
    // The low 16 bits carry the column and the rest can carry flags, so they are masked off before
    // the choice.
    switch (lparam & 0xFFFF) {
      case 0:
        // Compares the bare number, although the column shows it behind the domain's prefix. The
        // order is the same, because all rows of this folder share one domain and so one prefix.
        return order_text(x.tlnrnr.tlnrnr, y.tlnrnr.tlnrnr, sizeof x.tlnrnr.tlnrnr);
      case 1:
        return order_text(x.name.h323tlnname, y.name.h323tlnname, sizeof x.name.h323tlnname);
      case 2:
        return order_text(x.h323dominfo.name.h323domname, y.h323dominfo.name.h323domname,
                          sizeof x.h323dominfo.name.h323domname);
      default:
        // States are ordered by their numeric value, not by the text the column shows, so the rows
        // need not come out alphabetically.
        return order_signed(x.status.btzus, y.status.btzus);
    }
  }

  // The answer is limited to what was asked: a subscriber can be deleted, and any other requested
  // attribute comes back as 0.
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) { return requested & shell::SFGAO_CANDELETE; }

  // A subscriber's name is its number behind the domain's prefix, as the first column shows it.
  std::string name_of(LPCITEMIDLIST pidl) {
    vs_h323tlninfo_t t{};
    // An unknown item is reported as E_INVALIDARG here, not with the exception that record()
    // throws.
    if (com::FAILED(CH323DomPidlContainer::FindTlnInfo(t, pidl, h323domid_))) throw com::ComError(E_INVALIDARG);
    return SubscriberNumber(t);
  }

  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return CreateH323DomContextMenu(AsShellFolder(), AbsoluteList().list(), h323domid_, count, items, riid, ppv);
  }
  HRESULT create_background_menu(REFIID riid, void** ppv) { return new_menu<NewMenu>(this, AbsoluteList(), riid, ppv); }

  HRESULT Initialize(LPCITEMIDLIST pidl) override {
    HRESULT hr = RowFolder::Initialize(pidl);
    if (com::FAILED(hr)) return hr;
    // Content read before the folder got its place is dropped, so the next listing starts afresh.
    // If the base fails, nothing is invalidated.
    return InvalidateContent();
  }
  // The domain's subscribers, under the domain folders' lock.
  template <class Body>
  HRESULT with_items(Body&& body) {
    // The lock is held until `body` returns, so the container does not change while the body walks
    // through it.
    std::lock_guard hold(DomainFolderLock());
    return body(Container());
  }
  HRESULT clear_items() {
    // Emptying the container and marking the cache stale belong under one hold: between them
    // another thread could take the empty container for a domain without subscribers.
    std::lock_guard hold(DomainFolderLock());
    Container().Clear();
    CurrentDomainCache().SetStale();
    return S_OK;
  }
  frvnfclient::NotificationRegistration& registration() { return registration_; }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    auto scope = Enter();
    return announce(AbsoluteList().list(), event, item1, item2);
  }

  // "New...": the subscriber wizard for this domain; the subscribers it made are added in its order.
  HRESULT OnNewCommand(HWND invoking, unsigned command) {
    if (command != ID_NEW_SUBSCRIBER) return E_INVALIDARG;
    auto scope = Enter();
    std::optional<vs_h323dominfo_t> domain;
    {
      // The domain is copied out in a block of its own, so the lock is free again before the modal
      // wizard opens. Held across DoModal(), it would block every other user of the domain folders
      // until the dialog closed.
      std::lock_guard hold(DomainFolderLock());
      domain = CurrentDomainCache().GetDomInfo(h323domid_);
    }
    if (!domain) return E_FAIL;
    ComPtr<Ferovan::IFrvH323TlnWizard> wizard;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_H323TlnWizard, &wizard);
    if (com::FAILED(hr)) return hr;
    hr = wizard->DoModal(invoking, &*domain);
    // Tests for S_OK and not for failure, so a success code such as S_FALSE also ends here and
    // goes back to the caller unchanged.
    if (hr != S_OK) return hr;
    vs_h323tlninfo_t* made = nullptr;
    uint32_t count = 0;
    hr = wizard->GetData(&made, &count);
    // The guard is set up before the result is checked, so the array is freed on every path below,
    // including a failed GetData() that still handed one out.
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(made);
    if (com::FAILED(hr) || count == 0 || !made) return hr;
    for (uint32_t i = 0; i < count; ++i) {
      LPCITEMIDLIST item;
      {
        // The lock covers only the insertion. It is released before OnChange(), because the
        // notification can lead back into the folder, which takes the lock itself.
        std::lock_guard hold(DomainFolderLock());
        item = Container().AddTln(made[i]);
      }
      // Subscribers handled in earlier rounds stay added and announced; only the rest of the array
      // is given up.
      if (!item) return com::E_OUTOFMEMORY;
      // A subscriber is announced with SHCNE_CREATE, as it is not a folder; a new domain is
      // announced with SHCNE_MKDIR.
      OnChange(static_cast<int32_t>(shell::SHCNE_CREATE), item, nullptr);
    }
    return S_OK;
  }

 private:
  // Set by the constructor and not changed afterwards; it selects the container for every call.
  uint32_t h323domid_;
  frvnfclient::NotificationRegistration registration_;
};

// ---- the root

const FolderColumn kDomainColumns[] = {
    {IDS_COL_NAME, 0, 140}, {IDS_COL_PREFIX, 0, 40}, {IDS_COL_MODULE, 0, 120}, {IDS_COL_STATE, 0, 95}};
const int kDomainIcons[] = {IDI_DOMAIN, IDI_DOMAIN_OPEN};

// The root reads its rows from its own GetContainer(), not from the shared domain cache, and takes
// no DomainFolderLock(). Its rows are folders themselves: bind_child() makes the folder of a
// domain and tells it its absolute place. A new domain goes through the wizard, into the container
// and out as a notification, in that order.
class CH323Folder final : public GatekeeperFolder<CH323Folder, CH323Pidl, CH323PidlContainer> {
  using NewMenu = CNewMenu<CH323Folder, IDM_NEW_DOMAIN>;

 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item holds bind_child create_item_menu create_background_menu icons_of registration icons kForeignItem kEnsureItems kOtherObject kNotificationProfile"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureH323;
  static constexpr bool kEnsureItems = true;            // every item call lists the domains first
  static constexpr HRESULT kForeignItem = E_INVALIDARG;  // CompareIDs of another kind of item
  static constexpr HRESULT kOtherObject = com::E_NOINTERFACE;
  static constexpr vs_notificationprofile_t kNotificationProfile = VS_NOTIFICATIONPROFILE_BNDL;
  static const char* class_name() { return "CH323Folder"; }
  static std::span<const FolderColumn> columns() { return kDomainColumns; }
  static std::span<const int> icons() { return kDomainIcons; }
  // Every domain has the same pair, closed and open icon, so the index is not looked at.
  static std::pair<int, int> icons_of(int) { return {IDI_DOMAIN, IDI_DOMAIN_OPEN}; }

  std::string column_text(const CH323Pidl& item, int column) {
    const vs_h323dominfo_t d = GetContainer().GetDomInfo(item.list());
    switch (column) {
      case 0:
        return DomainName(d);
      case 1:
        return DomainPrefix(d);
      case 2:
        return DomainModule(d);
      case 3:
        return DomainState(d);
      default:
        return {};
    }
  }

  // Every domain shows image 0; an unknown item fails.
  int image_index(const CH323Pidl& item) {
    // Called only for its failure on an unknown item; the record itself is not needed.
    GetContainer().GetDomInfo(item.list());
    return 0;
  }

  bool is_item(LPCITEMIDLIST item) const { return IsItem(item, kDomainTag); }
  bool holds(LPCITEMIDLIST item) const {
    vs_h323dominfo_t r{};
    return com::SUCCEEDED(CH323PidlContainer::FindDomInfo(item, r));
  }
  int compare(platform::shell::LPARAM lparam, const CH323Pidl& a, const CH323Pidl& b) {
    const vs_h323dominfo_t x = GetContainer().GetDomInfo(a.list()), y = GetContainer().GetDomInfo(b.list());
    switch (lparam & 0xFFFF) {
      case 0:
        return order_text(x.name.h323domname, y.name.h323domname, sizeof x.name.h323domname);
      case 1:
        // The prefix is compared as text, so "10" stands before "2".
        return order_text(x.h323domprefixinfo.prefix.tlnrnr, y.h323domprefixinfo.prefix.tlnrnr,
                          sizeof x.h323domprefixinfo.prefix.tlnrnr);
      case 2:
        // Orders by the numeric type, while the column shows the text DomainModule() makes;
        // domains of one type stay together, but not in alphabetical order.
        return order_signed(x.bg.typ, y.bg.typ);
      default:
        return order_signed(x.status.btzus, y.status.btzus);
    }
  }

  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    // Unlike a subscriber, a domain is also a folder that can be browsed, so the shell can open it
    // through bind_child(). Only attributes that were asked for are answered.
    return requested & (shell::SFGAO_CANDELETE | shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE);
  }

  std::string name_of(LPCITEMIDLIST pidl) {
    // Checked first, so an unknown item gives E_INVALIDARG and GetDomInfo() below is asked only
    // for a domain that is there.
    if (!GetContainer().Contains(pidl)) throw com::ComError(E_INVALIDARG);
    char name[256] = {};
    Ferovan::FormatResourceString(name, sizeof name, IDS_DOMAIN_NAME, DomainName(GetContainer().GetDomInfo(pidl)));
    return name;
  }

  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return CreateH323ContextMenu(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv);
  }
  HRESULT create_background_menu(REFIID riid, void** ppv) { return new_menu<NewMenu>(this, AbsoluteList(), riid, ppv); }

  // A domain opens the folder of its subscribers.
  HRESULT bind_child(LPCITEMIDLIST pidl, ComPtr<shell::IShellFolder>& child) {
    // The domains have to be listed before the lookup, since a bind can arrive before anything has
    // enumerated this folder.
    HRESULT hr = PrepareItems();
    if (com::FAILED(hr)) return hr;
    const vs_h323dominfo_t domain = GetContainer().GetDomInfo(pidl);
    hr = CreateH323DomFolder(frvtools::id_value(domain.h323domid), shell::IShellFolder::iid, child.put_void());
    if (com::FAILED(hr)) return hr;
    // The new folder knows only its domain's id so far. Its absolute list is a copy of this
    // folder's list with an item for the domain behind it, built from the record's id and not
    // taken from the caller's pidl.
    CPidl absolute(AbsoluteList());
    LPITEMIDLIST first = MakeItem(kDomainTag, domain.h323domid);
    if (!first) return com::E_OUTOFMEMORY;
    absolute.Append(first);
    // MakeItem() hands its list to this method, which frees it once it has been appended.
    Ferovan::ShellFree(first);
    ComPtr<shell::IPersistFolder> persist;
    hr = child->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    // Without this step the child could not build absolute lists for its menus and notifications,
    // so a failure here fails the whole bind.
    if (com::SUCCEEDED(hr)) hr = persist->Initialize(absolute.list());
    return hr;
  }
  frvnfclient::NotificationRegistration& registration() { return registration_; }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    auto scope = Enter();
    return announce(AbsoluteList().list(), event, item1, item2);
  }

  // "New...": the domain wizard; the domain it made is added and announced.
  HRESULT OnNewCommand(HWND invoking, unsigned command) {
    if (command != ID_NEW_DOMAIN) return E_INVALIDARG;
    auto scope = Enter();
    ComPtr<Ferovan::IFrvH323DomWizard> wizard;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_H323DomWizard, &wizard);
    if (com::FAILED(hr)) return hr;
    hr = wizard->DoModal(invoking);
    if (hr != S_OK) return hr;
    vs_h323dominfo_t* made = nullptr;
    hr = wizard->GetData(&made);
    // Frees the record on every way out, also when GetData() fails.
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(made);
    if (com::FAILED(hr)) return hr;
    // A wizard that succeeds without handing out a record adds nothing, and the command still
    // answers S_OK.
    if (made) {
      LPITEMIDLIST item = MakeItem(kDomainTag, made->h323domid);
      if (!item) return com::E_OUTOFMEMORY;
      // Added before it is announced, so a view that reacts to the notification finds the domain
      // in the container.
      GetContainer().AddDomain(item, *made);
      OnChange(static_cast<int32_t>(shell::SHCNE_MKDIR), item, nullptr);
    }
    return S_OK;
  }

 private:
  frvnfclient::NotificationRegistration registration_;
};

}  // namespace

HRESULT CreateH323Folder(com::IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) {
    // The output is cleared before the refusal, so the caller is not left with a stale pointer; a
    // null ppv is tolerated on this path.
    if (ppv) *ppv = nullptr;
    return com::CLASS_E_NOAGGREGATION;
  }
  return CH323Folder::create_instance(nullptr, riid, ppv);
}

// Takes no outer object, as the folder is made by bind_child() and not by a class factory. The id
// goes on to the constructor, and the caller still has to call Initialize() with the absolute
// list.
HRESULT CreateH323DomFolder(uint32_t h323domid, REFIID riid, void** ppv) {
  return CH323DomFolder::create_instance(nullptr, riid, ppv, h323domid);
}

}  // namespace frvgatekeeper
