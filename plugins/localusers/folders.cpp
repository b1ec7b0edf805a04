// The internal SIP folders: the root listing its two fixed children and the registered classes
// (each bound in process), the folder of the SIP users and the folder of the SIP user groups,
// with their columns, orders, icons, background menus ("New..." through the wizards) and
// change announcements.
#include <cstring>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/display_name.h"
#include "ferovan/folder_base.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvtools/notify.h"
#include "frvtools/report.h"
#include "localusers.h"
#include "platform/shell/constants.h"
#include "platform/shell/strret.h"

namespace frvlocalusers {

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

// The three item types add nothing to CPidl. They give each folder template its own item class, so
// that column_text, image_index and compare are typed per kind of item. The type proves nothing
// about the bytes behind it: an item is checked when a container's Find reads it, and Find throws
// for one it does not know.
class CSipInternPidl : public CPidl {
 public:
  using CPidl::CPidl;
};
class CSipUserPidl : public CPidl {
 public:
  using CPidl::CPidl;
};
class CSipUserGroupPidl : public CPidl {
 public:
  using CPidl::CPidl;
};

// Each given list behind the folder's own list, announced with SHCNF_IDLIST | SHCNF_FLUSH.
HRESULT Announce(LPCITEMIDLIST own, int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) {
  // An absent item has to reach the notification as a null pointer, not as the folder's own list.
  // So each list is built only when its item is given, and the same test picks the pointer further
  // down. A creation with item1 alone sends folder plus item1 first and null second.
  CPidl first, second;
  if (item1) {
    first.Assign(own);
    first.Append(item1);
  }
  if (item2) {
    second.Assign(own);
    second.Append(item2);
  }
  // The joined lists are locals and end with this function, so they serve the notification only
  // for the length of this call.
  FrvSHChangeNotify(event, shell::SHCNF_IDLIST | shell::SHCNF_FLUSH, item1 ? first.list() : nullptr,
                    item2 ? second.list() : nullptr);
  return S_OK;
}

// The part both record folders share: no sub-items, the item attributes, the icon location,
// the item menu, the change announcements and the "New..." background command.
template <class FolderT>
HRESULT MakeNewMenu(FolderT* folder, const CPidl& list, REFIID riid, void** ppv);

// A named array with static storage is needed here, because a string literal cannot be a template
// argument and OwnMenuRowTraits takes the trace name as one.
inline constexpr char kLocalusersTrace[] = "frvlocalusers";
using LocalusersTraits = Ferovan::OwnMenuRowTraits<&module_resources, kLocalusersTrace>;

// The derived class passes itself as Folder and is called without virtual functions. It has to
// supply kIcon, kOpenIcon, kDisplayName, kNewMenu, kNewCommand, CreateItemMenu, ItemName and
// RunWizard; a missing one stops the build where the template uses it. Container has to offer an
// AddItem that copies the record and keeps the item it returns, because AddCreated frees the
// wizard's record afterwards and uses the item without owning it.
template <class Folder, class Item, class Container>
class RecordFolder : public Ferovan::RowFolder<Folder, Item, Container, LocalusersTraits, shell::IExtractIconA> {
  using Base = Ferovan::RowFolder<Folder, Item, Container, LocalusersTraits, shell::IExtractIconA>;

 public:
  static constexpr com::CLSID kClsid{};
  static constexpr HRESULT kNoClassId = E_NOTIMPL;  // made by the SIP folder
  static constexpr HRESULT kNoChild = E_NOTIMPL;
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    // Both bits hold for every record, so the item itself is not looked at. Asked for
    // SFGAO_CANDELETE and SFGAO_FOLDER, the answer is SFGAO_CANDELETE alone: records are leaves
    // and can't be entered.
    return requested & (shell::SFGAO_CANDELETE | shell::SFGAO_HASPROPSHEET);
  }
  // Every record shows the folder's own icon pair.
  std::pair<int, int> item_icons(LPCITEMIDLIST) { return {Folder::kIcon, Folder::kOpenIcon}; }
  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return Folder::CreateItemMenu(this->AsShellFolder(), this->AbsoluteList().list(), count, items, riid, ppv);
  }
  HRESULT create_background_menu(REFIID riid, void** ppv) {
    // The cast is valid only because Folder is the class that derives from this template.
    // MakeNewMenu needs that final type for its kNewMenu and for the way back into
    // OnBackgroundCommand.
    return MakeNewMenu(static_cast<Folder*>(this), this->AbsoluteList(), riid, ppv);
  }
  // "SIP user account %1" / "SIP user account group %1", with the item's own name for %1.
  std::string name_of(LPCITEMIDLIST pidl) {
    char name[256] = {};
    // ItemName looks the record up in its container, so an item without a record ends in an
    // exception here and not in a text with an empty name.
    Ferovan::FormatResourceString(name, sizeof name, Folder::kDisplayName, Folder::ItemName(pidl));
    return name;
  }
  HRESULT InstallFolderMenus(Ferovan::HMENU, uint32_t, uint32_t, uint32_t*) override { return S_OK; }

  // ---- IExtractIconA: the folder's own icon pair.
  HRESULT GetIconLocation(uint32_t flags, char* file, uint32_t size, int32_t* index, uint32_t* out_flags) override {
    ComPtr<shell::IExtractIconA> icon;
    // A short-lived extractor fills the caller's buffers, so the folder holds no icon state of its
    // own. The empty GUID names no registered class, which leaves the two icons of this module.
    HRESULT hr = Ferovan::CreateExtractIcon(com::GUID{}, Folder::kIcon, Folder::kOpenIcon, shell::IExtractIconA::iid,
                                            icon.put_void());
    if (com::FAILED(hr)) return hr;
    return icon->GetIconLocation(flags, file, size, index, out_flags);
  }
  // S_FALSE tells the shell to load the icon itself from the location that GetIconLocation gave.
  HRESULT Extract(const char*, uint32_t, shell::HICON*, shell::HICON*, uint32_t) override { return com::S_FALSE; }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    auto scope = this->Enter();
    try {
      // No exception may cross a COM method, so both handlers turn it into a code. Nothing is
      // shown to the user here, in contrast to OnBackgroundCommand, which has a window to report
      // in.
      return Announce(this->AbsoluteList().list(), event, item1, item2);
    } catch (const com::ComError& e) {
      return e.error();
    } catch (...) {
      return com::E_UNEXPECTED;
    }
  }

  // "New...": the wizard of the folder's records; the record it made is added and announced.
  // The command answers S_OK once the wizard ran, whatever it ended with.
  HRESULT OnBackgroundCommand(HWND invoking, unsigned command) {
    // Each record folder knows a single background command. Any other number is refused before a
    // dialog is made.
    if (command != Folder::kNewCommand) return E_INVALIDARG;
    auto scope = this->Enter();
    try {
      // RunWizard can fail in two ways: a returned code goes straight back to the caller, while a
      // thrown ComError is first shown over the invoking window.
      return static_cast<Folder*>(this)->RunWizard(invoking);
    } catch (const com::ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    } catch (...) {
      return com::E_UNEXPECTED;
    }
  }

 protected:
  template <class Record>
  HRESULT AddCreated(Record* made) {
    // Takes over the wizard's record and frees it with CoTaskMemFree on every way out, including
    // the early returns and an exception from AddItem. Callers must not touch or free the pointer
    // after this call.
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(made);
    if (!made) return S_OK;
    // The container copies the record and keeps the returned item in its own list, so the item is
    // only borrowed here and must not be freed.
    LPCITEMIDLIST item = this->GetContainer().AddItem(*made);
    if (!item) return com::E_OUTOFMEMORY;
    // The record has to be in the container before the announcement, since a view that reacts to
    // it will look the new item up. The result is dropped: the record exists whether or not the
    // announcement worked.
    OnChange(static_cast<int32_t>(shell::SHCNE_CREATE), item, nullptr);
    return S_OK;
  }
};

// The background menus of the record folders use the folder's own template.
template <class FolderT>
class CNewMenu final : public Ferovan::CItemMenu<CNewMenu<FolderT>> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvlocalusers::module_resources(); }
  explicit CNewMenu(FolderT* folder) : owner_(folder) {}
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // A caller that passes CMF_DEFAULTONLY wants just the default entry. This background menu sets
    // none, so it adds nothing and still succeeds.
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, FolderT::kNewMenu, first,
                                 Ferovan::kMenuCommandBase);
  }
  // The menu only forwards. The command check, the wizard and the error report are all in the
  // folder's OnBackgroundCommand.
  HRESULT OnCommand(HWND invoking, unsigned command) { return owner_->OnBackgroundCommand(invoking, command); }

 private:
  FolderT* owner_;  // kept alive by the reference SetFolder holds
};

template <class FolderT>
HRESULT MakeNewMenu(FolderT* folder, const CPidl& list, REFIID riid, void** ppv) {
  ComPtr<shell::IContextMenu> menu;
  // The folder argument goes on to the CNewMenu constructor, which stores it as a plain pointer
  // without a reference of its own.
  HRESULT hr = CNewMenu<FolderT>::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void(), folder);
  if (com::FAILED(hr)) return hr;
  // The downcast is valid because the object was created as CNewMenu<FolderT> just above.
  // SetFolder has to run before the menu is handed out: owner_ is usable only while the folder is
  // held, and the caller may keep the menu longer than its own folder reference.
  static_cast<CNewMenu<FolderT>*>(menu.get())->SetFolder(folder->AsShellFolder(), list.list());
  // The caller gets its own reference through riid, and the local one is released on return. If
  // riid is not supported, that release was the last one and the menu goes away.
  return menu->QueryInterface(riid, ppv);
}

// ---- the SIP users

const FolderColumn kUserColumns[] = {{IDS_COL_NUMBER, 0, 70},  {IDS_COL_SIPID, 0, 100},   {IDS_COL_USER_NAME, 0, 100},
                                     {IDS_COL_GROUP, 0, 140},  {IDS_COL_PORT, 0, 130},    {IDS_COL_MAXREGS, 0, 70},
                                     {IDS_COL_CURREG, 0, 125}, {IDS_COL_CALLS, 0, 100},   {IDS_COL_STATUS, 0, 100}};
// The order counts, because image_index answers a position in this array: 2 is IDI_USER.
const int kUserIcons[] = {IDI_USERS, IDI_USERS_OPEN, IDI_USER};

class CSipUserFolder final : public RecordFolder<CSipUserFolder, CSipUserPidl, CSipUserPidlContainer> {
  using Base = RecordFolder<CSipUserFolder, CSipUserPidl, CSipUserPidlContainer>;

 public:
  // Of the names listed, icons is defined in this class and the others in RecordFolder.
  static constexpr Ferovan::RowHooks kHooks{"create_item_menu create_background_menu item_icons icons OnBackgroundCommand kNoClassId kNoChild"};
  static constexpr int kDisplayName = IDS_USER_NAME;
  static constexpr int kIcon = IDI_USERS;
  static constexpr int kOpenIcon = IDI_USERS_OPEN;
  static constexpr int kNewMenu = IDM_USER_NEW;
  static constexpr unsigned kNewCommand = ID_USER_NEW;
  static const char* class_name() { return "CSipUserFolder"; }
  static std::span<const FolderColumn> columns() { return kUserColumns; }
  static std::span<const int> icons() { return kUserIcons; }
  static HRESULT CreateItemMenu(shell::IShellFolder* folder, LPCITEMIDLIST list, uint32_t count, LPCITEMIDLIST* items,
                                REFIID riid, void** ppv) {
    return CreateSipUserContextMenu(folder, list, count, items, riid, ppv);
  }
  // A static function has no folder object and so no GetContainer(); it goes to the container of
  // the current system instead.
  static std::string ItemName(LPCITEMIDLIST pidl) { return FieldText(CurrentUsers().Find(pidl).username.name); }

  std::string column_text(const CSipUserPidl& item, int column) {
    return UserColumnText(GetContainer().Find(item.list()), column);
  }
  int image_index(const CSipUserPidl& item) {
    // Called only for its check: Find throws for an item without a record. The icon does not
    // depend on the record, so the result is not used.
    GetContainer().Find(item.list());
    return 2;
  }
  int compare(platform::shell::LPARAM lparam, const CSipUserPidl& a, const CSipUserPidl& b) {
    // The column is in the low 16 bits of lparam and the shell may set flags above them, so
    // 0x10000003 means column 3. The limit 8 is the last position in kUserColumns and has to grow
    // with that table.
    if ((lparam & 0xFFFF) > 8) throw com::ComError(E_INVALIDARG);
    return CompareUsers(GetContainer().Find(a.list()), GetContainer().Find(b.list()), static_cast<int>(lparam & 0xFFFF));
  }

  HRESULT RunWizard(HWND invoking) {
    ComPtr<Ferovan::IFrvSipUserAccountWizard> wizard;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvSipUserAccountWizard, &wizard);
    if (com::FAILED(hr)) return hr;
    const uint32_t defaults = 0;
    // Any result but S_OK means that the wizard left no record to add. That is no failure of the
    // command, hence the S_OK.
    if (wizard->DoModal(invoking, &defaults) != S_OK) return S_OK;
    vs_sipuserinfo_t* made = nullptr;
    if (com::FAILED(wizard->GetInfo(&made))) {
      // A failing GetInfo may still have set the pointer, so it is freed here; CoTaskMemFree
      // accepts null, which made holds if it was never set.
      com::CoTaskMemFree(made);
      return S_OK;
    }
    // From here on AddCreated owns the record, also when adding it fails.
    return AddCreated(made);
  }
};

// ---- the SIP user groups

const FolderColumn kGroupColumns[] = {
    {IDS_COL_NAME, 0, 80}, {IDS_COL_DOMAIN, 0, 120}, {IDS_COL_FS, 0, 50}, {IDS_COL_MINREG, 0, 90}, {IDS_COL_MAXREG, 0, 100}};
// Just two icons here, as group rows have none of their own: image_index answers 1, which is
// IDI_GROUPS_OPEN.
const int kGroupIcons[] = {IDI_GROUPS, IDI_GROUPS_OPEN};

class CSipUserGroupFolder final
    : public RecordFolder<CSipUserGroupFolder, CSipUserGroupPidl, CSipUserGroupPidlContainer> {
  using Base = RecordFolder<CSipUserGroupFolder, CSipUserGroupPidl, CSipUserGroupPidlContainer>;

 public:
  static constexpr Ferovan::RowHooks kHooks{"create_item_menu create_background_menu item_icons icons OnBackgroundCommand kNoClassId kNoChild"};
  static constexpr int kDisplayName = IDS_GROUP_NAME;
  static constexpr int kIcon = IDI_GROUPS;
  static constexpr int kOpenIcon = IDI_GROUPS_OPEN;
  static constexpr int kNewMenu = IDM_GROUP_NEW;
  static constexpr unsigned kNewCommand = ID_GROUP_NEW;
  static const char* class_name() { return "CSipUserGroupFolder"; }
  static std::span<const FolderColumn> columns() { return kGroupColumns; }
  static std::span<const int> icons() { return kGroupIcons; }
  static HRESULT CreateItemMenu(shell::IShellFolder* folder, LPCITEMIDLIST list, uint32_t count, LPCITEMIDLIST* items,
                                REFIID riid, void** ppv) {
    return CreateSipUserGroupContextMenu(folder, list, count, items, riid, ppv);
  }
  static std::string ItemName(LPCITEMIDLIST pidl) { return FieldText(CurrentGroups().Find(pidl).name.tlnname); }

  std::string column_text(const CSipUserGroupPidl& item, int column) {
    return GroupColumnText(GetContainer().Find(item.list()), column);
  }
  int image_index(const CSipUserGroupPidl& item) {
    // As with the users, the lookup is there to throw for an unknown item; its result is not
    // needed.
    GetContainer().Find(item.list());
    return 1;
  }
  int compare(platform::shell::LPARAM lparam, const CSipUserGroupPidl& a, const CSipUserGroupPidl& b) {
    // Columns 0 to 4 match the five entries of kGroupColumns. The check matters, because
    // CompareGroups treats every number above 3 as the last column.
    if ((lparam & 0xFFFF) > 4) throw com::ComError(E_INVALIDARG);
    return CompareGroups(GetContainer().Find(a.list()), GetContainer().Find(b.list()),
                         static_cast<int>(lparam & 0xFFFF));
  }

  HRESULT RunWizard(HWND invoking) {
    ComPtr<Ferovan::IFrvSipUserAccountGroupWizard> wizard;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvSipUserAccountGroupWizard, &wizard);
    if (com::FAILED(hr)) return hr;
    // The course is that of the users' wizard, except that DoModal takes no defaults here. The
    // record is freed in the failing branch or handed to AddCreated, never both.
    if (wizard->DoModal(invoking) != S_OK) return S_OK;
    vs_sipusergroupinfo_t* made = nullptr;
    if (com::FAILED(wizard->GetInfo(&made))) {
      com::CoTaskMemFree(made);
      return S_OK;
    }
    return AddCreated(made);
  }
};

// ---- the root

const FolderColumn kRootColumns[] = {{IDS_COL_NAME, 0, 150}, {IDS_COL_DESCRIPTION, 0, 300}};
// The order follows CSipInternPidlContainer::GetPidls, which lists the groups first and the users
// second. With both fixed folders present their row indexes are 0 and 1, the positions of their
// icons here, so a change of order has to be made in both places.
const int kRootIcons[] = {IDI_GROUPS, IDI_USERS};

// The root's item menu: explore and open through the shell.
class CSipInternContextMenu final : public Ferovan::CItemMenu<CSipInternContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    // The table is static because the returned span only points to it and is used after this
    // function has returned.
    static const Ferovan::MenuVerb table[] = {{"explore", ID_EXPLORE}, {"open", ID_OPEN}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvlocalusers::module_resources(); }
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_ROOT_ITEM,
                                             first, Ferovan::kMenuCommandBase);
    // The entry can be made the default only once it is in the menu. Its id there is the resource
    // id moved from kMenuCommandBase to first: with first 100, a command that is kMenuCommandBase
    // + 2 becomes 102. A view in explore mode (CMF_EXPLORE) gets explore as its default, any other
    // gets open.
    if (com::SUCCEEDED(hr))
      menu.set_default(first + ((flags & shell::CMF_EXPLORE) ? ID_EXPLORE : ID_OPEN) - Ferovan::kMenuCommandBase);
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command == ID_EXPLORE || command == ID_OPEN) {
      OpenItems(invoking, command == ID_EXPLORE);  // the shell's answer is not looked at
      return S_OK;
    }
    // Properties is a command this menu knows but does not carry out, so its answer differs from
    // that for a foreign number.
    if (command == ID_PROPERTIES) return E_NOTIMPL;
    return E_INVALIDARG;
  }
};

// The root works from two sources. An item's bytes carry the kind and the class id, which is
// enough to bind a child. Names, descriptions, attributes and row indexes are in the container and
// exist only after a listing, so the COM methods that use them call EnsureItemsLoaded first;
// BindToObject reads the item alone and does without. The container's Find and ReadRootItem throw
// for foreign items, which is why they are called inside Guarded.
class CSipInternFolder final
    : public Ferovan::FolderBase<CSipInternFolder, CSipInternPidl, CSipInternPidlContainer, Ferovan::IFrvShellFolder,
                                 shell::IExtractIconA> {
  using Base = Ferovan::FolderBase<CSipInternFolder, CSipInternPidl, CSipInternPidlContainer, Ferovan::IFrvShellFolder,
                                   shell::IExtractIconA>;

 public:
  static constexpr Ferovan::FolderHooks kHooks{"module_resources image_index icons"};
  static constexpr com::CLSID kClsid = CLSID_SipInternFolder;
  static const char* class_name() { return "CSipInternFolder"; }
  static const ui::ModuleResources& module_resources() { return frvlocalusers::module_resources(); }
  static std::span<const FolderColumn> columns() { return kRootColumns; }
  static std::span<const int> icons() { return kRootIcons; }

  std::string column_text(const CSipInternPidl& item, int column) {
    const SipInternChildInfo c = GetContainer().Find(item.list());
    return column == 0 ? c.name : c.description;
  }
  int image_index(const CSipInternPidl& item) { return GetContainer().Find(item.list()).index; }
  // This answer orders nothing, because CompareIDs is overridden below and compares the rows
  // itself.
  int compare(platform::shell::LPARAM, const CSipInternPidl&, const CSipInternPidl&) { return 0; }

  // The cast picks one of the several interfaces this object has, the one the container is to be
  // filled from.
  HRESULT EnsureItemsLoaded() { return GetContainer().EnsureItemsLoaded(static_cast<shell::IShellFolder*>(this), 0); }

  // What makes the child of `r` (MakeJunctionChild's `make`): its registered class, or the
  // built-in folder of its kind.
  static auto ChildOf(const RootItem& r) {
    // The item is captured by value: callers pass a temporary, and the returned function runs
    // after ChildOf has ended.
    return [r](REFIID iid, void** ppv) -> HRESULT {
      // The class id decides before the kind does, so the kind counts only for items whose class
      // id is all zero. A kind that is neither users nor groups ends in E_FAIL.
      if (r.has_clsid()) return Ferovan::RegisteredChild(r.clsid)(iid, ppv);
      if (r.kind == kKindUsers) return CreateSipUserFolder(iid, ppv);
      if (r.kind == kKindGroups) return CreateSipUserGroupFolder(iid, ppv);
      return E_FAIL;
    };
  }

  // By hand as a junction's: a registered child is any class's object and a built-in one a folder
  // of this module (the kit's bind_child hands shell folders only).
  HRESULT BindToObject(LPCITEMIDLIST pidl, com::IUnknown* bind, REFIID riid, void** ppv) override {
    if (ppv) *ppv = nullptr;
    auto scope = Enter();
    return Guarded([&]() -> HRESULT {
      // ReadRootItem stands inside the lambda because it throws for an item that is not the
      // root's. The whole pidl is passed on, so that a list reaching deeper than the child can be
      // bound too.
      return Ferovan::BindJunctionChild(AbsoluteList().list(), pidl, bind, riid, ppv, ChildOf(ReadRootItem(pidl)));
    });
  }

  // Name (case-insensitive, then the shorter list first, then the child's own order) or
  // description (case-insensitive, never descending). By hand: FolderBase orders by `compare`
  // alone and knows no deeper lists.
  HRESULT CompareIDs(platform::shell::LPARAM lparam, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    // Foreign items are refused before the rows are loaded. Only the first item of each list is
    // looked at; what follows belongs to the child.
    if (!IsRootItem(a) || !IsRootItem(b)) return E_INVALIDARG;
    auto scope = Enter();
    HRESULT hr = EnsureItemsLoaded();
    if (com::FAILED(hr)) return hr;
    const unsigned column = static_cast<unsigned>(lparam & 0xFFFF);
    if (column > 1) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
      const SipInternChildInfo x = GetContainer().Find(a), y = GetContainer().Find(b);
      // strcasecmp may return any positive or negative number, while the compare result has room
      // for 16 bits only, so the value is cut down to -1, 0 or 1 first.
      const auto sign = [](int v) { return shell::make_compare_result(v < 0 ? -1 : v > 0 ? 1 : 0); };
      if (column == 1) return sign(strcasecmp(x.description.c_str(), y.description.c_str()));
      if (int c = strcasecmp(x.name.c_str(), y.name.c_str())) return sign(c);
      LPCITEMIDLIST rest_a = shell::next_item(a), rest_b = shell::next_item(b);
      // A list ends at an item of size zero, so a null pointer and a zero size both mean that
      // nothing follows.
      const bool more_a = rest_a && shell::item_cb(rest_a) != 0, more_b = rest_b && shell::item_cb(rest_b) != 0;
      // With equal names the list that ends first sorts first: the users' folder alone comes
      // before the same folder followed by a user. Two lists that both end here are equal.
      if (!more_a) return sign(more_b ? -1 : 0);
      if (!more_b) return sign(1);
      const RootItem r = ReadRootItem(a);
      // Only the built-in folders are asked about deeper items. Below a registered child the two
      // lists count as equal.
      if (r.has_clsid() || (r.kind != kKindUsers && r.kind != kKindGroups)) return sign(0);
      ComPtr<shell::IShellFolder> child;
      HRESULT bound =
          Ferovan::MakeJunctionChild(AbsoluteList().list(), a, shell::IShellFolder::iid, child.put_void(), ChildOf(r));
      if (com::FAILED(bound)) return bound;
      // The name column is the only one that gets this far, since the description returned above.
      // The low word of lparam is therefore 0, a column both record folders accept, and any flags
      // above it are passed along.
      return child->CompareIDs(lparam, rest_a, rest_b);
    });
  }

  // By hand: FolderBase answers none; a registered child has the attributes its class registered,
  // the users' and groups' folders the folder bit.
  HRESULT GetAttributesOf(Ferovan::ULONG count, LPCITEMIDLIST* items, Ferovan::ULONG* in_out) override {
    if (!in_out) return E_POINTER;
    auto scope = Enter();
    HRESULT hr = EnsureItemsLoaded();
    if (com::FAILED(hr)) return hr;
    return Guarded([&]() -> HRESULT {
      // Without items the caller's mask stays as it came.
      if (count == 0 || !items) return S_OK;
      // The first item decides for the whole selection: either the registered attributes are
      // combined, or the answer is worked out from the kinds.
      if (ReadRootItem(items[0]).has_clsid()) {
        // The mask is narrowed item by item, so a bit survives only if it was asked for and every
        // selected child has it.
        for (Ferovan::ULONG i = 0; i < count; ++i) *in_out &= GetContainer().Find(items[i]).attributes;
        return S_OK;
      }
      // The question is kept before the mask is cleared, as *in_out is both question and answer.
      // Asked for SFGAO_FOLDER and SFGAO_CANDELETE on the users' folder, the result is
      // SFGAO_FOLDER alone.
      const bool folder_asked = (*in_out & shell::SFGAO_FOLDER) != 0;
      *in_out = 0;
      bool fixed = false;
      for (Ferovan::ULONG i = 0; i < count; ++i) {
        const RootItem r = ReadRootItem(items[i]);
        // One users' or groups' folder in the selection is enough to set fixed, and a later item
        // does not reset it.
        fixed = fixed || (!r.has_clsid() && (r.kind == kKindUsers || r.kind == kKindGroups));
      }
      if (folder_asked && fixed) *in_out |= shell::SFGAO_FOLDER;
      return S_OK;
    });
  }

  // By hand: FolderBase makes no objects; the junction's menu opens either kind of child, and a
  // registered child shows its class's icon.
  HRESULT GetUIObjectOf(HWND, Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, Ferovan::ULONG*,
                        void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    auto scope = Enter();
    HRESULT hr = EnsureItemsLoaded();
    if (com::FAILED(hr)) return hr;
    return Guarded([&]() -> HRESULT {
      if (riid == shell::IContextMenu::iid) {
        if (count == 0 || !items) return E_INVALIDARG;
        const RootItem r = ReadRootItem(items[0]);
        // An item that ChildOf could not open gets no menu either.
        if (!r.has_clsid() && r.kind != kKindUsers && r.kind != kKindGroups) return E_FAIL;
        ComPtr<shell::IContextMenu> menu;
        HRESULT made = CSipInternContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void());
        if (com::FAILED(made)) return made;
        auto* m = static_cast<CSipInternContextMenu*>(menu.get());
        // Folder and items are set before the menu leaves this function, because explore and open
        // act on them later, when a command arrives.
        m->SetFolder(static_cast<shell::IShellFolder*>(this), AbsoluteList().list());
        m->SetItems(count, items);
        return menu->QueryInterface(riid, ppv);
      }
      if (riid == shell::IExtractIconA::iid) {
        // An icon belongs to a single item, so a larger selection is refused here, whereas the
        // menu accepts one.
        if (count != 1 || !items) return E_INVALIDARG;
        const RootItem r = ReadRootItem(items[0]);
        // The class id leads to the registered class's icon, with the root's pair passed beside
        // it. The built-in folders pass an empty GUID and their own pair.
        if (r.has_clsid()) return Ferovan::CreateExtractIcon(r.clsid, IDI_ROOT, IDI_ROOT_OPEN, riid, ppv);
        if (r.kind == kKindGroups) return Ferovan::CreateExtractIcon(com::GUID{}, IDI_GROUPS, IDI_GROUPS_OPEN, riid, ppv);
        return Ferovan::CreateExtractIcon(com::GUID{}, IDI_USERS, IDI_USERS_OPEN, riid, ppv);
      }
      return E_NOTIMPL;
    });
  }

  // By hand: FolderBase answers none; a child's name is its row's, the rows read first.
  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, Ferovan::DWORD flags, shell::STRRET* out) override {
    if (!out) return E_POINTER;
    auto scope = Enter();
    HRESULT hr = EnsureItemsLoaded();
    if (com::FAILED(hr)) return hr;
    return Guarded([&] {
      return Ferovan::WideStrRet(
          Ferovan::ItemDisplayText(AbsoluteList().list(), flags, GetContainer().Find(pidl).name), out);
    });
  }

  // By hand: the rows are read before FolderBase's answer, which a view may ask before listing.
  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t data) override {
    auto scope = Enter();
    HRESULT hr = EnsureItemsLoaded();
    if (com::FAILED(hr)) return hr;
    return Base::GetListViewItem(item, out, data);
  }
  // By hand: FolderBase answers E_NOTIMPL; the junction adds no menus to the frame and succeeds.
  HRESULT InstallFolderMenus(Ferovan::HMENU, uint32_t, uint32_t, uint32_t*) override { return S_OK; }

  // ---- IExtractIconA of the root itself (FolderBase has none): the module's root icon.
  HRESULT GetIconLocation(uint32_t flags, char* file, uint32_t size, int32_t* index, uint32_t* out_flags) override {
    ComPtr<shell::IExtractIconA> icon;
    HRESULT hr =
        Ferovan::CreateExtractIcon(com::GUID{}, IDI_ROOT, IDI_ROOT_OPEN, shell::IExtractIconA::iid, icon.put_void());
    if (com::FAILED(hr)) return hr;
    return icon->GetIconLocation(flags, file, size, index, out_flags);
  }
  HRESULT Extract(const char*, uint32_t, shell::HICON*, shell::HICON*, uint32_t) override { return com::S_FALSE; }
};

}  // namespace

HRESULT CreateSipInternFolder(com::IUnknown* outer, REFIID riid, void** ppv) {
  // The folder can't be part of another object. The output pointer is cleared on this path as
  // well, so that a caller never reads an old value after the failure.
  if (outer) {
    if (ppv) *ppv = nullptr;
    return com::CLASS_E_NOAGGREGATION;
  }
  return CSipInternFolder::create_instance(nullptr, riid, ppv);
}
// ChildOf calls this and the groups' counterpart for built-in children. Neither takes an outer
// object, so aggregation does not arise.
HRESULT CreateSipUserFolder(REFIID riid, void** ppv) { return CSipUserFolder::create_instance(nullptr, riid, ppv); }
HRESULT CreateSipUserGroupFolder(REFIID riid, void** ppv) {
  return CSipUserGroupFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvlocalusers
