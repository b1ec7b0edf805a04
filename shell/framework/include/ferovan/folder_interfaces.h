// The framework's own folder interfaces: what the list view and the other framework parts ask of
// every folder beside IShellFolder, the in-process change events, the telephone system's
// notifications and the dialog objects created by class id. No type library: the identifiers and
// the slot order below are the contract.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "frvtools/shell_view.h"
#include "platform/com/unknown.h"
#include "platform/shell/folder.h"
#include "platform/shell/view.h"
#include "ui/list_control.h"

namespace Ferovan {

using platform::com::HRESULT;
using platform::shell::HMENU;
using platform::shell::HWND;
using platform::shell::LPARAM;
using platform::shell::LPCITEMIDLIST;
using platform::shell::TBBUTTON;

using COLORREF = uint32_t;
using HIMAGELIST = platform::ui::ImageList*;  // the receiver owns the list (delete)

// List-view column and cell records as the folders fill them.
inline constexpr uint32_t LVCF_FMT = 0x0001;
inline constexpr uint32_t LVCF_WIDTH = 0x0002;
inline constexpr uint32_t LVCF_TEXT = 0x0004;
inline constexpr uint32_t LVIF_TEXT = 0x0001;
inline constexpr uint32_t LVIF_IMAGE = 0x0002;

struct LVCOLUMNA {
  uint32_t mask = 0;
  int32_t fmt = 0;
  int32_t cx = 0;
  char* pszText = nullptr;
  int32_t cchTextMax = 0;  // size of pszText in bytes, terminator included
  int32_t iSubItem = 0;
};

struct LVITEMA {
  uint32_t mask = 0;
  int32_t iItem = 0;
  int32_t iSubItem = 0;
  uint32_t state = 0;
  uint32_t stateMask = 0;
  char* pszText = nullptr;
  int32_t cchTextMax = 0;
  int32_t iImage = 0;
  LPARAM lParam = 0;
};

// Custom-draw stages and answers of the list control.
inline constexpr uint32_t CDDS_PREPAINT = 0x00000001;
inline constexpr uint32_t CDDS_ITEM = 0x00010000;
inline constexpr uint32_t CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr uint32_t CDDS_SUBITEM = 0x00020000;
inline constexpr intptr_t CDRF_DODEFAULT = 0x00;
inline constexpr intptr_t CDRF_NEWFONT = 0x02;
inline constexpr intptr_t CDRF_SKIPDEFAULT = 0x04;
inline constexpr intptr_t CDRF_NOTIFYITEMDRAW = 0x20;

struct NMLVCUSTOMDRAW {
  HWND hwndFrom = 0;
  uint32_t code = 0;
  uint32_t dwDrawStage = 0;
  platform::ui::Rect rc{};
  uintptr_t dwItemSpec = 0;
  uint32_t uItemState = 0;
  LPARAM lItemlParam = 0;
  COLORREF clrText = 0;
  COLORREF clrTextBk = 0;
  int32_t iSubItem = 0;
  // The folder's answers for a report row: the font weight of the cell's text (FW_BOLD draws it
  // bold; with CDRF_NEWFONT) and its slant (lfItalic, with CDRF_NEWFONT), and a rule instead of
  // the text, a line across the cell at half its height (with CDRF_SKIPDEFAULT). The list view
  // draws all three.
  int32_t lfWeight = 0;
  bool fDrawRule = false;
  bool lfItalic = false;
};
inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_BOLD = 700;

// Image-list sizes asked for by CreateImageList.
inline constexpr int kImageListLarge = 0;  // 32 x 32
inline constexpr int kImageListSmall = 1;  // 16 x 16

// Every method runs inside the folder's current-system bracket.
struct IFrvShellFolder : platform::shell::IShellFolder {
  static constexpr platform::com::IID iid = platform::com::make_guid("A3071337-06BD-11D3-AD86-00E02935D8C8");
  // S_OK with format, width and title; S_FALSE past the last column (column untouched); E_FAIL
  // when the title string is missing.
  virtual HRESULT GetListViewColumn(int column, LVCOLUMNA* out) = 0;
  // Text of column iSubItem (LVIF_TEXT, cut to the buffer) and the image index (LVIF_IMAGE);
  // E_FAIL when the item is not the folder's. `control` is passed on, not read.
  virtual HRESULT GetListViewItem(LPCITEMIDLIST item, LVITEMA* out, uintptr_t control) = 0;
  // kImageListLarge or kImageListSmall; E_INVALIDARG for any other kind.
  virtual HRESULT CreateImageList(HIMAGELIST* out, int kind) = 0;
  // Adds the folder's items with ids first + (own id - offset) and writes the offset.
  virtual HRESULT InstallFolderMenus(HMENU menu, uint32_t state, uint32_t first, uint32_t* offset) = 0;
  virtual HRESULT GetFolderString(uint32_t id, char* buffer, uint32_t size) = 0;
  // `command` is the folder's own id; `handled` is left as the caller set it.
  virtual HRESULT OnFolderCommand(HWND view, uint32_t command, LPARAM lparam, bool* handled) = 0;
  // Forgets the cached items so the next enumeration reads the telephone system again.
  virtual HRESULT InvalidateContent() = 0;
  // `*buttons` is a CoTaskMemAlloc block of `*count` records the caller frees.
  virtual HRESULT GetToolbarButtons(TBBUTTON** buttons, uint32_t* count, int standard_offset, int view_offset,
                                    uint32_t command_base, uint32_t* offset) = 0;
};

struct IFrvShellFolder2 : IFrvShellFolder {
  static constexpr platform::com::IID iid = platform::com::make_guid("A3071357-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT GetItemColors(LPCITEMIDLIST item, int column, COLORREF* text, COLORREF* background) = 0;
  // S_OK (exactly) when the folder handled the stage and wrote *result.
  virtual HRESULT OnCustomDraw(NMLVCUSTOMDRAW* draw, LPCITEMIDLIST item, intptr_t* result) = 0;
  // mode: STGM_READ 0 or STGM_WRITE 1.
  virtual HRESULT GetViewStateStream(uint32_t mode, platform::com::IStream** out) = 0;
};

struct IFrvShellFolder3 : IFrvShellFolder2 {
  static constexpr platform::com::IID iid = platform::com::make_guid("A307139E-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT GetSubItemColors(LPCITEMIDLIST item, int index, int column, uint32_t state, COLORREF* text,
                                   COLORREF* background) = 0;
};

struct IFrvShellFolder4 : IFrvShellFolder3 {
  static constexpr platform::com::IID iid = platform::com::make_guid("A30713DD-06BD-11D3-AD86-00E02935D8C8");
  // E_FAIL when the text is empty or does not fit.
  virtual HRESULT GetInfoTip(LPCITEMIDLIST item, char* buffer, uint32_t size) = 0;
};

// A row's place in a sort by one column, made once per row: rows order as their keys do (group,
// then number, then text, then tie), as the folder's CompareIDs orders them pairwise.
struct FrvSortKey {
  int group = 0;
  int64_t number = 0;
  std::string text;
  int64_t tie = 0;
  friend auto operator<=>(const FrvSortKey&, const FrvSortKey&) = default;
};

// Optional beside the folder levels: the sort keys of many rows in one call.
struct IFrvSortKeys : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("7C5AA5C9-8D70-4871-8742-D2B681BDA552");
  // One key per item for sorting by `column` (as CompareIDs takes it). E_NOTIMPL where the folder
  // compares its rows only pairwise; a failure wherever CompareIDs could fail for the items.
  virtual HRESULT GetSortKeys(LPARAM column, uint32_t count, const LPCITEMIDLIST* items, FrvSortKey* keys) = 0;
};

// Where IFrvRowCells::GetRowCells puts its answers; `row` is the item's place in the call, and
// `text` stays valid only during the call of `cell`.
struct FrvRowCellSink {
  virtual void cell(uint32_t row, int column, std::string_view text) = 0;
  virtual void image(uint32_t row, int image) = 0;

 protected:
  ~FrvRowCellSink() = default;
};

// Optional beside the folder levels: the cells of many rows in one call.
struct IFrvRowCells : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("2B7E0C61-5D3A-4F0E-9A7C-3E61C0D4B815");
  // For each item, columns 0 to `columns` - 1: the text GetListViewItem answers for the cell
  // (cut to `text_max` - 1 bytes), and with column 0 the item's image. A cell GetListViewItem
  // fails is not put. `control` is passed on as GetListViewItem takes it.
  virtual HRESULT GetRowCells(uint32_t count, const LPCITEMIDLIST* items, int columns, uint32_t text_max,
                              uintptr_t control, FrvRowCellSink* sink) = 0;
};

struct IFrvShellChangeNotify : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("A3071342-06BD-11D3-AD86-00E02935D8C8");
  // A folder takes lists relative to itself (one item or null); the list view absolute ones.
  virtual HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) = 0;
};

struct IFrvNotificationHandler : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("A307134D-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT OnNotify(uint32_t code) = 0;
};

struct IFrvDialog : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("A307133C-06BD-11D3-AD86-00E02935D8C8");
  // Shows the dialog modally for the object's system; E_FAIL when it cannot be shown.
  virtual HRESULT DoModal(HWND parent) = 0;
};

// The shared list view every folder shows its records through {a3071338-06bd-11d3-ad86-00e02935d8c8}.
inline constexpr platform::com::CLSID CLSID_FrvShellListView =
    platform::com::make_guid("a3071338-06bd-11d3-ad86-00e02935d8c8");

// The application object every list view creates (the root folder class) for the program-wide
// menus, their help texts and commands. Ids: first + (own id - offset), as for folder menus.
struct IFrvAppUI : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("A307133A-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT InstallAppMenus(HMENU menu, uint32_t state, uint32_t first, uint32_t* offset) = 0;
  virtual HRESULT GetAppString(uint32_t id, char* buffer, int size) = 0;
  // `command` is the application's own id; `handled` is left as the caller set it.
  virtual HRESULT OnAppCommand(HWND view, uint32_t command, LPARAM lparam, bool* handled) = 0;
  // `*buttons` is a CoTaskMemAlloc block of `*count` records the caller frees.
  virtual HRESULT GetAppToolbarButtons(TBBUTTON** buttons, uint32_t* count, int standard_offset, int view_offset,
                                       uint32_t command_base, uint32_t* offset) = 0;
};

}  // namespace Ferovan
