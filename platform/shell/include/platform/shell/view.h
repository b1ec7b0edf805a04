// View-side namespace interfaces: the view a folder creates and the browser that hosts it,
// in the shell's slot order with the shell's identifiers.
#pragma once

#include <cstdint>

#include "platform/com/stream.h"
#include "platform/shell/folder.h"
#include "ui/menu.h"
#include "ui/types.h"

namespace platform::shell {

using HMENU = platform::ui::Menu*;
using RECT = platform::ui::Rect;

struct MSG {
  HWND hwnd = 0;
  uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct FOLDERSETTINGS {
  uint32_t ViewMode = 0;  // FVM_*
  uint32_t fFlags = 0;    // FWF_*
};

// The widths of the six menu groups (File, Edit, Container, Object, Window, Help).
struct OLEMENUGROUPWIDTHS {
  int32_t width[6] = {};
};

// One toolbar button as the browser takes them.
struct TBBUTTON {
  int32_t iBitmap = 0;
  int32_t idCommand = 0;
  uint8_t fsState = 0;
  uint8_t fsStyle = 0;
  uint8_t bReserved[6] = {};
  uintptr_t dwData = 0;
  intptr_t iString = 0;
};
static_assert(sizeof(TBBUTTON) == 32);

struct IShellBrowser;
struct IShellView;

struct SV2CVW2_PARAMS {
  uint32_t cbSize = sizeof(SV2CVW2_PARAMS);
  IShellView* psvPrev = nullptr;
  const FOLDERSETTINGS* pfs = nullptr;
  IShellBrowser* psbOwner = nullptr;
  RECT* prcView = nullptr;
  const platform::com::GUID* pvid = nullptr;
  HWND hwndView = 0;
};

struct IOleWindow : IUnknown {
  static constexpr platform::com::IID iid = make_guid("00000114-0000-0000-C000-000000000046");
  virtual HRESULT GetWindow(HWND* window) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;
};

// Adds one page to a sheet (IShellView::AddPropertySheetPages).
using LPFNSVADDPROPSHEETPAGE = AddPropSheetPageProc;

struct IShellView : IOleWindow {
  static constexpr platform::com::IID iid = make_guid("000214E3-0000-0000-C000-000000000046");
  virtual HRESULT TranslateAccelerator(MSG* msg) = 0;
  virtual HRESULT EnableModeless(BOOL enable) = 0;
  virtual HRESULT UIActivate(uint32_t state) = 0;
  virtual HRESULT Refresh() = 0;
  virtual HRESULT CreateViewWindow(IShellView* previous, const FOLDERSETTINGS* settings, IShellBrowser* browser,
                                   RECT* rect, HWND* window) = 0;
  virtual HRESULT DestroyViewWindow() = 0;
  virtual HRESULT GetCurrentInfo(FOLDERSETTINGS* settings) = 0;
  virtual HRESULT AddPropertySheetPages(DWORD reserved, const LPFNSVADDPROPSHEETPAGE& add_page, LPARAM lparam) = 0;
  virtual HRESULT SaveViewState() = 0;
  virtual HRESULT SelectItem(LPCITEMIDLIST pidl, uint32_t flags) = 0;
  virtual HRESULT GetItemObject(uint32_t item, REFIID riid, void** ppv) = 0;
};

struct IShellView2 : IShellView {
  static constexpr platform::com::IID iid = make_guid("88E39E80-3578-11CF-AE69-08002B2E1262");
  virtual HRESULT GetView(platform::com::GUID* view_id, ULONG view) = 0;
  virtual HRESULT CreateViewWindow2(SV2CVW2_PARAMS* params) = 0;
  virtual HRESULT HandleRename(LPCITEMIDLIST pidl_new) = 0;
  virtual HRESULT SelectAndPositionItem(LPCITEMIDLIST pidl, uint32_t flags, platform::ui::Point* point) = 0;
};

struct IShellView3 : IShellView2 {
  static constexpr platform::com::IID iid = make_guid("EC39FA88-F8AF-41C5-8421-38BED28F4673");
  virtual HRESULT CreateViewWindow3(IShellBrowser* browser, IShellView* previous, DWORD view_flags, DWORD mask,
                                    DWORD flags, uint32_t view_mode, const platform::com::GUID* view_id,
                                    const RECT* rect, HWND* window) = 0;
};

struct IShellBrowser : IOleWindow {
  static constexpr platform::com::IID iid = make_guid("000214E2-0000-0000-C000-000000000046");
  virtual HRESULT InsertMenusSB(HMENU shared, OLEMENUGROUPWIDTHS* widths) = 0;
  virtual HRESULT SetMenuSB(HMENU shared, void* ole_menu, HWND active_object) = 0;
  virtual HRESULT RemoveMenusSB(HMENU shared) = 0;
  virtual HRESULT SetStatusTextSB(const WCHAR* text) = 0;
  virtual HRESULT EnableModelessSB(BOOL enable) = 0;
  virtual HRESULT TranslateAcceleratorSB(MSG* msg, uint16_t id) = 0;
  virtual HRESULT BrowseObject(LPCITEMIDLIST pidl, uint32_t flags) = 0;
  virtual HRESULT GetViewStateStream(DWORD mode, platform::com::IStream** stream) = 0;
  virtual HRESULT GetControlWindow(uint32_t id, HWND* window) = 0;
  virtual HRESULT SendControlMsg(uint32_t id, uint32_t msg, WPARAM wparam, LPARAM lparam, LPARAM* result) = 0;
  virtual HRESULT QueryActiveShellView(IShellView** view) = 0;
  virtual HRESULT OnViewWindowActive(IShellView* view) = 0;
  virtual HRESULT SetToolbarItems(TBBUTTON* buttons, uint32_t count, uint32_t flags) = 0;
};

}  // namespace platform::shell
