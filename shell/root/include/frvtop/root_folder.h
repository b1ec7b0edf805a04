// The root folder of the namespace: the system groups and systems of the system manager's
// catalogue, one folder object per group (the top level has the all-zero group id). The same
// class is every list view's application object (program-wide menus) and the service API
// server's call hook (a trace of every service call with its duration).
#pragma once

#include <telvoidl/telvo_interfaces.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "ferovan/container.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "frvtop/items.h"
#include "platform/com/runtime.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/malloc.h"
#include "platform/trace.h"
#include "systems/interfaces.h"

namespace frvtop {

using platform::com::ComPtr;
using platform::com::DWORD;
using platform::com::HRESULT;
using platform::com::REFIID;
using platform::com::ULONG;
using platform::com::WCHAR;
using platform::shell::HWND;
using platform::shell::LPARAM;

// CLSID_OstivaConfigure2.
inline constexpr platform::com::CLSID CLSID_OstivaConfigure2 =
    platform::com::make_guid("a307142c-06bd-11d3-ad86-00e02935d8c8");

// The module's trace channels: "frvtop" for its own traces, "telvo" for the service-call trace.
platform::TraceChannel TopTrace();
platform::TraceChannel TelvoTrace();

// The module's live objects and server locks.
platform::com::ModuleCounter& ModuleCounter();

// Creates a root folder object (class factory entry).
HRESULT CreateSystemGroupFolder(platform::com::IUnknown* outer, REFIID riid, void** ppv);

// Longest name a group or system may get: its field holds 64 UTF-16 units with the terminator.
inline constexpr size_t kMaxNameLength = 63;

// Resource ids of the root folder.
enum RootResource : int {
  IDS_NAME = 101,
  IDS_DESCRIPTION = 102,
  IDS_INFOTIP = 124,
  IDS_THE_NAME_OF_THE_GAME = 125,
  IDS_CONNECTION_TYPE = 131,
  IDS_OFFLINE = 132,
  IDS_ETHERNET = 133,
  IDS_INTS0 = 134,
  IDS_ISDN = 135,
  IDS_V24 = 136,
  IDS_NAME_TOO_LONG = 1010,
  IDS_NEW_FOLDER = 1011,
  IDR_HELP_MENU = 222,
  IDR_TOOLS_MENU = 227,
  IDI_GROUP = 211,
  IDI_GROUP_OPEN = 103,
  IDI_SYSTEM = 104,
  IDI_SYSTEM_OPEN = 105,
  IDI_CONNECTED = 241,
  IDI_CONNECTED_OPEN = 240,
  IDI_OFFLINE = 243,
  IDI_OFFLINE_OPEN = 242,
};

// Application commands (menu ids, installed with the offset base 0x8000).
inline constexpr uint32_t ID_APP_ABOUT = 32768;
inline constexpr uint32_t ID_APP_OPTIONS = 32771;
inline constexpr uint32_t ID_APP_EXPORT_LOG = 32788;

// The clock of the service-call trace (the steady clock); tests put their own in, null restores.
using HookClock = std::chrono::steady_clock::time_point (*)();
void SetHookClock(HookClock now);


class CSystemGroupFolder;

// The item cache of one root folder.
class CSystemGroupPidlContainer : public Ferovan::CPidlContainer {
 public:
  explicit CSystemGroupPidlContainer(CSystemGroupFolder& owner) : owner_(owner) {}
  HRESULT GetPidls(HWND window, DWORD flags, std::vector<platform::shell::LPITEMIDLIST>& items) override;

 private:
  CSystemGroupFolder& owner_;
};

class CSystemGroupFolder final
    : public platform::com::ComObject<CSystemGroupFolder, Ferovan::IFrvShellChangeNotify, Ferovan::IFrvShellFolder,
                                      Ferovan::IFrvAppUI, telvo::ITelvoHook, platform::shell::IPersistFolder,
                                      platform::shell::IShellExtInit, platform::shell::IContextMenu> {
 public:
  CSystemGroupFolder();
  ~CSystemGroupFolder() override;
  HRESULT query(REFIID riid, void** ppv);

  // Set by the parent folder that binds to a group item.
  void SetGroup(const GUID& group, systems::ISystemStore* store);
  const GUID& Group() const { return group_; }

  // ---- IFrvShellChangeNotify
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override;

  // ---- IShellFolder
  HRESULT ParseDisplayName(HWND, platform::shell::IBindCtx*, const WCHAR*, ULONG*, platform::shell::LPITEMIDLIST*,
                           ULONG*) override;
  HRESULT EnumObjects(HWND owner, DWORD flags, platform::shell::IEnumIDList** out) override;
  HRESULT BindToObject(LPCITEMIDLIST pidl, platform::shell::IBindCtx* bind, REFIID riid, void** ppv) override;
  HRESULT BindToStorage(LPCITEMIDLIST, platform::shell::IBindCtx*, REFIID, void** ppv) override;
  HRESULT CompareIDs(LPARAM column, LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) override;
  HRESULT CreateViewObject(HWND owner, REFIID riid, void** ppv) override;
  HRESULT GetAttributesOf(ULONG count, LPCITEMIDLIST* pidls, ULONG* in_out) override;
  HRESULT GetUIObjectOf(HWND owner, ULONG count, LPCITEMIDLIST* pidls, REFIID riid, ULONG* reserved,
                        void** ppv) override;
  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD flags, platform::shell::STRRET* name) override;
  HRESULT SetNameOf(HWND owner, LPCITEMIDLIST pidl, const WCHAR* name, DWORD flags,
                    platform::shell::LPITEMIDLIST* out) override;

  // ---- IFrvShellFolder
  HRESULT GetListViewColumn(int column, Ferovan::LVCOLUMNA* out) override;
  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t control) override;
  HRESULT CreateImageList(Ferovan::HIMAGELIST* out, int kind) override;
  HRESULT InstallFolderMenus(platform::shell::HMENU, uint32_t, uint32_t, uint32_t*) override;
  HRESULT GetFolderString(uint32_t id, char* buffer, uint32_t size) override;
  HRESULT OnFolderCommand(HWND, uint32_t, LPARAM, bool*) override;
  HRESULT InvalidateContent() override;
  HRESULT GetToolbarButtons(platform::shell::TBBUTTON** buttons, uint32_t* count, int, int, uint32_t,
                            uint32_t*) override;

  // ---- IFrvAppUI
  HRESULT InstallAppMenus(platform::shell::HMENU menu, uint32_t state, uint32_t first, uint32_t* offset) override;
  HRESULT GetAppString(uint32_t id, char* buffer, int size) override;
  HRESULT OnAppCommand(HWND view, uint32_t command, LPARAM lparam, bool* handled) override;
  HRESULT GetAppToolbarButtons(platform::shell::TBBUTTON** buttons, uint32_t* count, int, int, uint32_t,
                               uint32_t*) override;

  // ---- ITelvoHook
  HRESULT OnTelvoEvent(telvo::TELVOEVENT* event) override;

  // ---- IPersist, IPersistFolder, IShellExtInit
  HRESULT GetClassID(platform::com::CLSID* clsid) override;
  HRESULT Initialize(LPCITEMIDLIST pidl) override;
  HRESULT Initialize(LPCITEMIDLIST, platform::shell::IDataObject*, platform::shell::HKEY) override;

  // ---- IContextMenu: the folder's background menu
  HRESULT QueryContextMenu(platform::ui::Menu& menu, uint32_t index, uint32_t first, uint32_t last,
                           uint32_t flags) override;
  HRESULT InvokeCommand(platform::shell::CMINVOKECOMMANDINFO* info) override;
  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t* reserved, char* name, uint32_t size) override;

  // The catalogue, created on first use; throws ComError when it cannot be created.
  systems::ISystemStore& Store();
  // The text of `column` (0 name, 1 connection type, 2 description) of a valid item.
  std::string ColumnText(const CSystemGroupPidl& item, int column);

 private:
  friend class CSystemGroupPidlContainer;

  // S_OK when the item is this folder's and the catalogue knows its id.
  HRESULT ValidatePidl(LPCITEMIDLIST item);
  platform::shell::IShellFolder* AsShellFolder() { return static_cast<Ferovan::IFrvShellFolder*>(this); }
  HRESULT BackgroundMenu(platform::shell::IContextMenu** out);

  Ferovan::CPidl list_;
  GUID group_{};
  ComPtr<systems::ISystemStore> store_;
  ComPtr<platform::shell::IMalloc> malloc_;
  ComPtr<platform::shell::IContextMenu> background_menu_;
  CSystemGroupPidlContainer container_{*this};
  std::recursive_mutex lock_;
};

}  // namespace frvtop
