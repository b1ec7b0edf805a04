// The list view object: its interfaces, its window and its life from Initialize to the last
// release.
#include "frvlistpane/view.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "frvlistpane/module.h"
#include "frvlistpane/view_state.h"
#include "frvtools/closing.h"
#include "frvtools/notify.h"
#include "frvtools/options.h"
#include "frvtools/report.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvlistpane_res.h"
#include "platform/shell/constants.h"
#include "ui/menu.h"

namespace frvlistpane {

namespace com = platform::com;
namespace sh = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::E_POINTER;
using com::E_UNEXPECTED;
using com::FAILED;
using com::S_FALSE;
using com::S_OK;
using com::SUCCEEDED;

namespace {

// The root folder class, created by every view as its application object.
constexpr com::CLSID kRootFolderClass = com::make_guid("A307142C-06BD-11D3-AD86-00E02935D8C8");

// Counts the views whose counted_ flag is set. CreateViewWindow3 raises it and DestroyViewWindow
// lowers it, and the steps to 1 and back to 0 are the moments that matter: the return to 0 closes
// the connections.
std::atomic<long> g_open_views{0};

// The position is the view mode minus one, and both conversions below rely on it, so entries must
// not be reordered. Details, mode 4, sits at index 3.
const com::GUID kVids[7] = {
    com::make_guid("0057D0E0-3573-11CF-AE69-08002B2E1262"),  // large icons
    com::make_guid("089000C0-3573-11CF-AE69-08002B2E1262"),  // small icons
    com::make_guid("0E1FA5E0-3573-11CF-AE69-08002B2E1262"),  // list
    com::make_guid("137E7700-3573-11CF-AE69-08002B2E1262"),  // details
    com::make_guid("8BEBB290-52D0-11D0-B7F4-00C04FD706EC"),  // thumbnails
    com::make_guid("65F125E5-7BE1-4810-BA9D-D271C8432CE3"),  // tiles
    com::make_guid("8EEFA624-D1E9-445B-94B7-74FBCE2EA11A"),  // thumbnail strip
};

}  // namespace

// A null system is allowed and pushes nothing. The destructor pops only after a push that
// succeeded, which keeps pushes and pops paired on every way out of the enclosing block.
CShellListView::SystemScope::SystemScope(systems::ISystem* system) {
  if (system) pushed = SUCCEEDED(FrvPushSystem(system, &token));
}

CShellListView::SystemScope::~SystemScope() {
  if (pushed) FrvPopSystem(token);
}

// Modes outside 1 to 7 count as 4, so the index stays inside the table: mode 7 gives kVids[6],
// while 0 and 9 both give kVids[3], details.
const com::GUID& VidFromViewMode(uint32_t mode) { return kVids[(mode >= 1 && mode <= 7 ? mode : 4) - 1]; }

// The inverse of VidFromViewMode. A null pointer or a GUID that is not in the table gives 4, so
// callers get a usable mode and no error.
uint32_t ViewModeFromVid(const com::GUID* vid) {
  if (vid)
    for (uint32_t i = 0; i < 7; ++i)
      if (kVids[i] == *vid) return i + 1;
  return 4;
}

long OpenViewCount() { return g_open_views.load(); }

// ---- the view window

ViewWindow::ViewWindow(CShellListView& view, ui::Window* parent) : Window("NUV View", parent), view_(view) {
  style = kViewWindowStyle;
}

// Packs the id and notification code back into one WM_COMMAND wParam, the form OnCommandMessage
// takes. The result is true whatever the view does with the command.
bool ViewWindow::on_command_from(int id, unsigned code, intptr_t lparam) {
  view_.OnCommandMessage(ui::make_wparam(static_cast<unsigned>(id), code), lparam);
  return true;
}

intptr_t ViewWindow::on_notify(int id, const ui::NotifyBase& block) { return view_.OnNotify(id, block); }

void ViewWindow::on_context_menu(ui::Handle, ui::Point screen) { view_.OnContextMenu(screen); }

intptr_t ViewWindow::on_message(unsigned msg, uintptr_t wp, intptr_t lp) { return view_.OnMessage(msg, wp, lp); }

// ---- construction and destruction

CShellListView::CShellListView() {
  ModuleCounter().object_created();
  // A failure here does not fail the construction: it is reported and app_ stays null, so code
  // that uses app_ has to test it first, as UIActivate does.
  HRESULT hr = com::CoCreateInstance(kRootFolderClass, nullptr, com::CLSCTX_INPROC_SERVER, Ferovan::IFrvAppUI::iid,
                                     app_.put_void());
  if (FAILED(hr)) {
    app_.reset();
    FrvReportCIErrorEvent(kRootFolderClass, Ferovan::IFrvAppUI::iid, hr);
  }
}

CShellListView::~CShellListView() { ModuleCounter().object_destroyed(); }

void CShellListView::final_release() {
  // A view released with its window still open closes as DestroyViewWindow would, so that the
  // open-view count still reaches zero.
  if (counted_) DestroyViewWindow();
  // DestroyViewWindow leaves the change registration alone, so it ends here. A view that never
  // made a window has no registration and skips this step.
  if (notify_) {
    FrvSHChangeNotifyDeregister(notify_);
    notify_ = nullptr;
  }
  list_ = nullptr;
  window_.reset();
}

HRESULT CShellListView::Create(com::IUnknown* outer, REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

// The IShellView family, IOleWindow and IUnknown are all answered with the same IFrvShellView
// pointer. COM compares objects by their IUnknown pointer, so that entry must keep giving one
// fixed address.
HRESULT CShellListView::query(REFIID riid, void** ppv) {
  auto* view = static_cast<Ferovan::IFrvShellView*>(this);
  return com::qi_lookup({{&com::IUnknown::iid, view},
                         {&sh::IShellView::iid, view},
                         {&sh::IShellView2::iid, view},
                         {&sh::IShellView3::iid, view},
                         {&Ferovan::IFrvShellView::iid, view},
                         com::qi_entry<Ferovan::IFrvShellChangeNotify>(this),
                         {&sh::IOleWindow::iid, view},
                         com::qi_entry<sh::IPersistIDList>(this)},
                        riid, ppv);
}

// ---- IOleWindow

HRESULT CShellListView::GetWindow(HWND* window) {
  // Having no window is not an error: the call succeeds and hands back 0.
  if (!window) return E_POINTER;
  *window = window_ ? window_->handle() : 0;
  return S_OK;
}

HRESULT CShellListView::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

// ---- IShellView

HRESULT CShellListView::TranslateAccelerator(sh::MSG* msg) {
  if (!msg) return E_POINTER;
  // 0x100 to 0x109 is the range of keyboard messages. They are answered before the accelerator
  // table is consulted, so a key typed into the label cannot also fire a view command.
  if (label_editing_) {
    // The open label edit takes the keyboard itself.
    return msg->message >= 0x100 && msg->message <= 0x109 ? S_OK : S_FALSE;
  }
  if (msg->message != ui::WM_KEYDOWN || !window_) return S_FALSE;
  SystemScope scope(system_.get());
  ui::AccelTable table;
  // A table that cannot be loaded only costs the shortcuts: S_FALSE tells the caller that the key
  // was not used here, and the exception does not leave this COM method.
  try {
    table = ui::AccelTable::load(ui::ResourceRef{&frvlistpane_resources()}, IDA_VIEW);
  } catch (const std::exception&) {
    platform::trace(ListPaneTrace(), 1, "CShellView::TranslateAccelerator: cannot load accelerator table");
    return S_FALSE;
  }
  // The key's modifier bits (FSHIFT | FCONTROL | FALT) travel in lParam.
  auto command = ui::translate(table, static_cast<unsigned>(msg->wParam), static_cast<unsigned>(msg->lParam));
  if (!command) return S_FALSE;
  // The 1 in the high word marks the command as coming from an accelerator, as WM_COMMAND defines
  // it. The command is sent, not posted, so it has run by the time S_OK is returned.
  window_->send_message(ui::WM_COMMAND, ui::make_wparam(*command, 1), 0);
  return S_OK;
}

HRESULT CShellListView::EnableModeless(BOOL) { return E_NOTIMPL; }

HRESULT CShellListView::UIActivate(uint32_t state) {
  // Repeating the current state does nothing, which avoids rebuilding the menus. While
  // DestroyViewWindow runs, destroying_ turns away activation calls that closing the window may
  // bring back in.
  if (destroying_ || state == ui_state_) return S_OK;
  switch (state) {
    case sh::SVUIA_DEACTIVATE:
      platform::trace(ListPaneTrace(), 3, "%p: SVUIA_DEACTIVATE", static_cast<void*>(this));
      break;
    case sh::SVUIA_ACTIVATE_NOFOCUS:
      platform::trace(ListPaneTrace(), 3, "%p: SVUIA_ACTIVATE_NOFOCUS", static_cast<void*>(this));
      break;
    case sh::SVUIA_ACTIVATE_FOCUS:
      platform::trace(ListPaneTrace(), 3, "%p: SVUIA_ACTIVATE_FOCUS", static_cast<void*>(this));
      break;
    default:
      platform::trace(ListPaneTrace(), 1, "CShellView::UIActivate: %x: unsupported uState", state);
      return E_INVALIDARG;
  }
  ui_state_ = state;
  // Only a view with the focus provides the current system; both other states clear it. This and
  // the current view are set before the browser and folder are tested, so a deactivation still
  // takes effect on a view that has already let go of both.
  FrvSetCurrentSystem(state == sh::SVUIA_ACTIVATE_FOCUS ? system_.get() : nullptr);
  const HWND own = window_ ? window_->handle() : 0;
  // A deactivating view clears the current view only if that is still itself. If another view was
  // activated first, its entry stays.
  if (state != sh::SVUIA_DEACTIVATE)
    FrvSetCurrentShellView(own);
  else if (FrvGetCurrentShellView() == own)
    FrvSetCurrentShellView(0);
  if (!browser_ || !folder_) return E_UNEXPECTED;
  // The previous menu goes first in every case, including a change between the two active states,
  // so items are not merged twice. The browser is told to drop the menu before the object behind
  // it is released.
  if (merged_menu_) {
    browser_->SetMenuSB(nullptr, nullptr, 0);
    browser_->RemoveMenusSB(merged_menu_.get());
    merged_menu_.reset();
  }
  if (state != sh::SVUIA_DEACTIVATE) {
    merged_menu_ = std::make_shared<ui::Menu>();
    sh::OLEMENUGROUPWIDTHS widths;
    browser_->InsertMenusSB(merged_menu_.get(), &widths);
    {
      // The menus are filled with the view's own system pushed. The application and the folder get
      // separate first ids, kAppFirst and kFolderFirst, and each writes back an offset that is
      // kept in a member.
      SystemScope scope(system_.get());
      if (app_) app_->InstallAppMenus(merged_menu_.get(), state, kAppFirst, &app_id_offset_);
      InstallViewMenu();
      folder_->InstallFolderMenus(merged_menu_.get(), state, kFolderFirst, &folder_id_offset_);
    }
    // The menu is handed to the browser only after all three contributors have filled it.
    browser_->SetMenuSB(merged_menu_.get(), nullptr, own);
    std::u16string status = BuildStatusText(200);
    browser_->SetStatusTextSB(status.c_str());
  }
  return S_OK;
}

HRESULT CShellListView::Refresh() {
  if (!folder_) return E_UNEXPECTED;
  SystemScope scope(system_.get());
  // The folder drops its cached content before the control is rebuilt, so that the new rows come
  // from a fresh read.
  folder_->InvalidateContent();
  // This has to come before RecreateControl, because WriteViewState reads from the existing list
  // control. A failed save does not stop the refresh.
  SaveViewState();
  const bool made = RecreateControl();
  // Reading the folder again may have found its system logged off or gone.
  if (browser_) browser_->SetStatusTextSB(BuildStatusText(200).c_str());
  return made ? S_OK : E_FAIL;
}

HRESULT CShellListView::CreateViewWindow(IShellView* previous, const FOLDERSETTINGS* settings, IShellBrowser* browser,
                                         RECT* rect, HWND* window) {
  if (!settings) {
    platform::trace(ListPaneTrace(), 1, "CShellView::CreateViewWindow: lpfs is null");
    return E_INVALIDARG;
  }
  // The mode travels on as a GUID, which is the form CreateViewWindow3 goes by, so an out-of-range
  // mode ends up as details. Passing fFlags as both mask and value keeps exactly those flags, and
  // the two force bits stop a stored state from overriding the caller.
  const com::GUID vid = VidFromViewMode(settings->ViewMode);
  return CreateViewWindow3(browser, previous, SV3CVW3_FORCEVIEWMODE | SV3CVW3_FORCEFOLDERFLAGS, settings->fFlags,
                           settings->fFlags, settings->ViewMode, &vid, rect, window);
}

HRESULT CShellListView::DestroyViewWindow() {
  platform::trace(ListPaneTrace(), 3, "%p: DestroyViewWindow", static_cast<void*>(this));
  // From here until the end UIActivate returns at once, so it cannot install menus while browser,
  // folder and system are being released.
  destroying_ = true;
  const HWND own = window_ ? window_->handle() : 0;
  // Only a view whose window was made counts; the last one to close ends the connections.
  if (counted_) {
    // Clearing the flag first makes a second call, or the one in final_release, leave the count
    // alone.
    counted_ = false;
    if (--g_open_views == 0) {
      platform::trace(ListPaneTrace(), 3, "last shell view window closes now");
      FrvCloseConnections(own);
    }
  }
  // Revoking needs the window's handle, so it comes before destroy().
  RevokeDropTarget();
  list_ = nullptr;
  // The window is destroyed but the window_ object stays until final_release. CreateViewWindow3
  // tests that pointer, so a closed view cannot be opened again.
  if (window_) window_->destroy();
  browser_.reset();
  ReleaseFolder();
  system_.reset();
  destroying_ = false;
  return S_OK;
}

HRESULT CShellListView::GetCurrentInfo(FOLDERSETTINGS* settings) {
  if (!settings) return E_POINTER;
  *settings = settings_;
  return S_OK;
}

HRESULT CShellListView::AddPropertySheetPages(DWORD, const sh::LPFNSVADDPROPSHEETPAGE&, LPARAM) { return E_NOTIMPL; }

HRESULT CShellListView::SaveViewState() {
  ComPtr<com::IStream> stream;
  // The stream is checked as well as the result, since success with no stream would leave nothing
  // to write to.
  if (FAILED(OpenStream(kStgmWrite, stream.put())) || !stream) return E_FAIL;
  return WriteViewState(stream.get());
}

HRESULT CShellListView::SelectItem(LPCITEMIDLIST item, uint32_t flags) {
  ui::ListControl* control = list();
  if (!item) return E_POINTER;
  if (!control) return E_FAIL;
  // The row of the item (one level, as the folder's rows hold it).
  const Ferovan::CPidl wanted(item);
  int row = -1;
  // The search stops at the first row whose item list equals the wanted one. Each row's data holds
  // the item list as raw bytes.
  for (int i = 0; i < control->count() && row < 0; ++i)
    if (wanted.IsEqual(reinterpret_cast<LPCITEMIDLIST>(control->row(i).data.data()))) row = i;
  if (row < 0) return E_INVALIDARG;
  // The target row is skipped, so it does not lose its selection for a moment. Continuing from i
  // works although i has just been deselected, because the next search starts after it.
  if (flags & sh::SVSI_DESELECTOTHERS)
    for (int i = control->next_selected(-1); i >= 0; i = control->next_selected(i))
      if (i != row) control->set_item_state(i, 0, ui::LVIS_SELECTED);
  if (flags & sh::SVSI_FOCUSED) {
    // Focus is taken from every other row first, so that one row at most carries it.
    for (int i = 0; i < control->count(); ++i)
      if (i != row && (control->item_state(i) & ui::LVIS_FOCUSED)) control->set_item_state(i, 0, ui::LVIS_FOCUSED);
    control->set_item_state(row, ui::LVIS_FOCUSED, ui::LVIS_FOCUSED);
  }
  // One call both selects and deselects: without SVSI_SELECT in flags the row loses its selection.
  // SVSI_EDIT is 3 and contains the SVSI_SELECT bit, 1, so the edit test below compares the whole
  // mask; a plain select gives 1 & 3 = 1 and opens no edit.
  control->set_item_state(row, (flags & sh::SVSI_SELECT) ? ui::LVIS_SELECTED : 0u, ui::LVIS_SELECTED);
  // (The drawing keeps the focused row in sight: SVSI_ENSUREVISIBLE needs nothing more here.)
  if ((flags & sh::SVSI_EDIT) == sh::SVSI_EDIT) control->begin_label_edit(row);
  UpdateToolbarButtons();
  return S_OK;
}

HRESULT CShellListView::GetItemObject(uint32_t, REFIID, void** ppv) {
  // The out pointer is cleared even though the call fails, as COM callers expect.
  if (ppv) *ppv = nullptr;
  return E_NOTIMPL;
}

// ---- IShellView2

HRESULT CShellListView::GetView(GUID* view_id, ULONG view) {
  if (!view_id) return E_POINTER;
  // Indexes 0 to 3 list modes 1 to 4, so index 3 gives details. Modes 5 to 7 are not listed, yet
  // SV2GV_CURRENTVIEW can still report one of them.
  uint32_t mode = 0;
  if (view <= 3)
    mode = view + 1;
  else if (view == 4)
    return E_FAIL;  // there is no fifth view
  else if (view == SV2GV_DEFAULTVIEW)
    mode = 4;
  else if (view == SV2GV_CURRENTVIEW)
    mode = settings_.ViewMode;
  else
    return E_UNEXPECTED;
  *view_id = VidFromViewMode(mode);
  return S_OK;
}

HRESULT CShellListView::CreateViewWindow2(sh::SV2CVW2_PARAMS* params) {
  if (!params) return E_INVALIDARG;
  // Null settings are passed on so that CreateViewWindow traces and refuses them in one place.
  if (!params->pfs) return CreateViewWindow(params->psvPrev, nullptr, params->psbOwner, params->prcView,
                                            &params->hwndView);
  // The mode comes from pvid, not from pfs->ViewMode; a null pvid means details. Only the flags
  // are taken from pfs.
  FOLDERSETTINGS settings{ViewModeFromVid(params->pvid), params->pfs->fFlags};
  return CreateViewWindow(params->psvPrev, &settings, params->psbOwner, params->prcView, &params->hwndView);
}

HRESULT CShellListView::HandleRename(LPCITEMIDLIST) { return E_NOTIMPL; }

HRESULT CShellListView::SelectAndPositionItem(LPCITEMIDLIST, uint32_t, ui::Point*) { return E_NOTIMPL; }

// ---- IShellView3

HRESULT CShellListView::CreateViewWindow3(IShellBrowser* browser, IShellView* previous, DWORD view_flags, DWORD mask,
                                          DWORD flags, uint32_t, const GUID* view_id, const RECT* rect,
                                          HWND* out) {
  platform::trace(ListPaneTrace(), 3, "%p: CreateViewWindow3", static_cast<void*>(this));
  if (out) *out = 0;
  // Initialize must have succeeded in finding the folder interface and stored its item list before
  // a window can be made.
  if (!folder_ || folder_list_.list() == nullptr) return E_UNEXPECTED;
  if (window_) return E_UNEXPECTED;  // a view makes its window once
  // The previous view only shows up in the trace; no settings are taken over from it.
  if (previous) {
    ComPtr<Ferovan::IFrvShellView> ours;
    const bool zlt = SUCCEEDED(previous->QueryInterface(Ferovan::IFrvShellView::iid, ours.put_void())) && ours;
    platform::trace(ListPaneTrace(), 3, "previous view window is ZLT: %s", zlt ? "true" : "false");
  } else {
    platform::trace(ListPaneTrace(), 3, "no previous view window");
  }
  if (!browser) {
    platform::trace(ListPaneTrace(), 1, "CShellView::CreateViewWindow: psbOwner is null");
    return E_INVALIDARG;
  }
  // The AddRef runs first and attach then takes over that reference. It is given back in
  // DestroyViewWindow, or below if no parent window is found.
  browser_ = ComPtr<IShellBrowser>::attach((browser->AddRef(), browser));
  settings_.fFlags = mask & flags;
  // The view_id alone decides the mode; the numeric mode parameter is unnamed and ignored. Null or
  // an unknown GUID becomes details.
  settings_.ViewMode = ViewModeFromVid(view_id);

  {
    ComPtr<com::IStream> stream;
    uint32_t stored_flags = 0, stored_mode = 0;
    // The stored state replaces only what the caller did not force, and flags and mode are judged
    // separately. A missing or unreadable stream keeps the caller's values.
    if (SUCCEEDED(OpenStream(kStgmRead, stream.put())) && stream &&
        SUCCEEDED(ReadViewStateHeader(stream.get(), &stored_flags, &stored_mode))) {
      if (!(view_flags & SV3CVW3_FORCEFOLDERFLAGS)) settings_.fFlags = stored_flags;
      if (!(view_flags & SV3CVW3_FORCEVIEWMODE)) settings_.ViewMode = stored_mode;
    }
  }

  HWND parent_handle = 0;
  ui::Window* parent = nullptr;
  if (SUCCEEDED(browser->GetWindow(&parent_handle))) parent = ui::Window::from_handle(parent_handle);
  if (!parent) {
    platform::trace(ListPaneTrace(), 1, "CWindow::Create() failed");
    // Without a parent the browser reference is dropped and window_ is still empty, so the call
    // may be tried again.
    browser_.reset();
    return E_FAIL;
  }
  window_ = std::make_unique<ViewWindow>(*this, parent);
  if (rect) window_->rect = *rect;
  // The window exists from here on: it counts as an open view window until DestroyViewWindow.
  counted_ = true;
  if (++g_open_views == 1) platform::trace(ListPaneTrace(), 3, "first shell view window opens now");
  // The list control is made here, after the final flags and mode are known and before the caller
  // receives the handle.
  OnCreate();

  if (out) *out = window_->handle();
  // The cast goes through IFrvShellView to give the same IUnknown pointer that query returns. No
  // reference is added, so the window only borrows the view.
  window_->user_data = reinterpret_cast<uintptr_t>(static_cast<com::IUnknown*>(static_cast<Ferovan::IFrvShellView*>(this)));

  FRVNOTIFYREGISTER entry{folder_list_.list(), 0};
  // The registration covers one entry, this folder's item list. Notifications arrive at the view
  // window as WM_FRV_SHCHANGENOTIFY, and final_release ends the registration.
  notify_ = FrvSHChangeNotifyRegister(window_->handle(), 0xFFFFFFFF, 0x2301F, WM_FRV_SHCHANGENOTIFY, 1, &entry);

  BuildToolbar();

  // The drop target of the folder's own item, as its parent gives it; where the parent gives
  // none, the folder's own (its CreateViewObject). Failures stay silent.
  {
    ComPtr<sh::IShellFolder> own;
    if (FAILED(folder_->QueryInterface(sh::IShellFolder::iid, own.put_void()))) own.reset();
    ComPtr<sh::IDropTarget> target = FrvFolderDropTarget(folder_list_.list(), own.get(), window_->handle());
    // The flag is set only after a registration that succeeded, so RevokeDropTarget does not
    // revoke one that was never made.
    if (target && SUCCEEDED(sh::RegisterDragDrop(window_->handle(), target.get()))) drop_registered_ = true;
  }
  return S_OK;
}

// ---- IFrvShellView

HRESULT CShellListView::Initialize(sh::IShellFolder* folder, LPCITEMIDLIST list) {
  if (!folder || !list) return E_INVALIDARG;
  ReleaseFolder();
  RevokeDropTarget();
  // A folder without this interface does not end the call: the item list and the system are still
  // set up, and the failure is returned at the end. CreateViewWindow3 then refuses to open because
  // folder_ is null.
  HRESULT hr = folder->QueryInterface(Ferovan::IFrvShellFolder::iid, folder_.put_void());
  if (FAILED(hr)) {
    folder_.reset();
    platform::trace(ListPaneTrace(), 1, "Client doesn't implement IFrvShellFolder");
  }
  folder_list_.Assign(list);

  if (LPCITEMIDLIST item = FrvGetSystemGroupPidl(list)) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(item);
    // The flag word takes bytes 6 and 7, so the GUID fills bytes 8 to 23. It is copied out because
    // an item list promises no alignment.
    if ((bytes[6] & 1) == 0) {
      // A system item: the GUID after the flag word names the system.
      com::GUID id{};
      std::memcpy(&id, bytes + 8, sizeof id);
      ComPtr<systems::ISystemStore> store;
      HRESULT created = com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, com::CLSCTX_ALL,
                                              systems::ISystemStore::iid, store.put_void());
      if (FAILED(created) || !store) {
        FrvReportCIErrorEvent(systems::CLSID_SystemStore, systems::ISystemStore::iid, created);
        // Success with a null store also has to become an error, hence E_FAIL in that case.
        return FAILED(created) ? created : E_FAIL;
      }
      ComPtr<systems::ISystem> found;
      HRESULT got = store->GetSystem(&id, found.put());
      if (FAILED(got)) return got;
      system_ = found;
    }
  } else {
    // With no system group in the item list, the view adopts the current system, or runs with none
    // if there is none.
    ComPtr<systems::ISystem> current;
    if (SUCCEEDED(FrvGetCurrentSystem(current.put())))
      system_ = current;
    else
      system_.reset();
  }
  if (folder_) {
    // These interfaces are optional. The results are ignored, and since ReleaseFolder emptied the
    // members above, an unsupported one is simply null.
    folder_->QueryInterface(Ferovan::IFrvShellFolder2::iid, folder2_.put_void());
    folder_->QueryInterface(Ferovan::IFrvShellFolder3::iid, folder3_.put_void());
    folder_->QueryInterface(Ferovan::IFrvShellFolder4::iid, folder4_.put_void());
    folder_->QueryInterface(Ferovan::IFrvRowCells::iid, row_cells_.put_void());
  }
  return hr;
}

HRESULT CShellListView::SetListViewStyle(uint32_t remove, uint32_t add) {
  // Styles are only accepted until the list control exists. The type bits are removed from add, so
  // a caller cannot choose the view type this way: 0x0005 is kept as 0x0004.
  if (list_) return E_UNEXPECTED;
  style_remove_ = remove;
  style_add_ = add & ~LVS_TYPEMASK;
  return S_OK;
}

HRESULT CShellListView::SetListViewExStyle(uint32_t remove, uint32_t add) {
  // The same limit holds as for the plain styles, and a request to add full row selection is
  // silently dropped.
  if (list_) return E_UNEXPECTED;
  ex_style_remove_ = remove;
  ex_style_add_ = add & ~LVS_EX_FULLROWSELECT;
  return S_OK;
}

HRESULT CShellListView::SetSortedInsert(BOOL sorted) {
  sorted_insert_ = sorted != 0;
  return S_OK;
}

HRESULT CShellListView::GetShellBrowser(IShellBrowser** browser) {
  if (!browser) return E_POINTER;
  *browser = browser_.get();
  // The caller receives its own reference and must release it. Before the window is made, or after
  // it is destroyed, the result is null with S_OK.
  if (*browser) (*browser)->AddRef();
  return S_OK;
}

HRESULT CShellListView::DeleteAllItems() {
  // The remembered cells are dropped along with the rows they belong to, and also when no control
  // exists.
  ForgetCells();
  if (list()) list()->delete_all();
  return S_OK;
}

// ---- IFrvShellChangeNotify

HRESULT CShellListView::OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) {
  ForgetCells();  // a change may show in any row, not only the one it names
  // The value is compared whole, not bit by bit, so two events combined in one call reach the
  // default case.
  switch (static_cast<uint32_t>(event)) {
    case sh::SHCNE_CREATE:
    case sh::SHCNE_MKDIR:
      AddItem(item1);
      return S_OK;
    case sh::SHCNE_DELETE:
    case sh::SHCNE_RMDIR:
      RemoveItem(item1);
      return S_OK;
    case sh::SHCNE_RENAMEITEM:
    case sh::SHCNE_RENAMEFOLDER:
      RenameItem(item1, item2);
      return S_OK;
    case sh::SHCNE_UPDATEITEM:
      RedrawItem(item1);
      return S_OK;
    case sh::SHCNE_UPDATEDIR: {
      platform::trace(ListPaneTrace(), 3, "CShellView::OnFrvChange(SHCNE_UPDATEDIR)");
      // The folder's cached content must go first, or the rebuilt control could show the old rows.
      // Unlike Refresh, this path does not save the view state beforehand.
      if (folder_) folder_->InvalidateContent();
      return RecreateControl() ? S_OK : E_FAIL;
    }
    default:
      return E_INVALIDARG;
  }
}

// ---- IPersist / IPersistIDList

HRESULT CShellListView::GetClassID(com::CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_FrvShellListView;
  return S_OK;
}

HRESULT CShellListView::SetIDList(LPCITEMIDLIST pidl) {
  persisted_list_.Assign(pidl);
  return S_OK;
}

HRESULT CShellListView::GetIDList(sh::LPITEMIDLIST* pidl) {
  if (!pidl) return E_POINTER;
  *pidl = nullptr;
  // The list answered here is the one given to Initialize, so there is nothing to return before
  // that call.
  if (!folder_list_.list()) return E_UNEXPECTED;
  // Copying allocates and may throw; exceptions are turned into result codes so that none crosses
  // the COM boundary.
  try {
    return folder_list_.CopyTo(pidl);
  } catch (const com::ComError& e) {
    return e.error();
  } catch (...) {
    return E_FAIL;
  }
}

// ---- helpers

void CShellListView::ReleaseFolder() {
  // These pointers all refer to the same folder, and each holds its own reference, so all of them
  // must be reset to let the folder go.
  row_cells_.reset();
  folder4_.reset();
  folder3_.reset();
  folder2_.reset();
  folder_.reset();
}

void CShellListView::RevokeDropTarget() {
  // Initialize and DestroyViewWindow both call this, so it must be harmless when nothing is
  // registered or when it is called twice.
  if (!drop_registered_) return;
  drop_registered_ = false;
  if (window_) sh::RevokeDragDrop(window_->handle());
}

HRESULT CShellListView::OpenStream(uint32_t mode, com::IStream** out) {
  return OpenViewStateStream(folder_.get(), browser_.get(), mode, out);
}

HRESULT CShellListView::WriteViewState(com::IStream* stream) {
  // The state is read from the live control, so saving fails once DestroyViewWindow has cleared
  // it.
  if (!list()) return E_UNEXPECTED;
  return frvlistpane::WriteViewState(stream, settings_.fFlags, settings_.ViewMode, *list());
}

void CShellListView::OnCreate() {
  CFrvOptions options;
  // With automatic refresh on, the folder's cached content is dropped before CreateControl, so a
  // new view starts from a fresh read. If the options cannot be read, the cached content is kept.
  if (SUCCEEDED(FrvGetOptions(&options)) && options.bAutoRefresh && folder_) {
    SystemScope scope(system_.get());
    folder_->InvalidateContent();
  }
  CreateControl();
}

}  // namespace frvlistpane
