// Toolbar words a view hands to its browser (SetToolbarItems, SendControlMsg(FCW_TOOLBAR)).
#pragma once

#include <cstdint>

#include "ui/types.h"

namespace platform::shell {

// SetToolbarItems flags.
inline constexpr uint32_t FCT_MERGE = 0x0001;
inline constexpr uint32_t FCT_CONFIGABLE = 0x0002;
inline constexpr uint32_t FCT_ADDTOEND = 0x0004;

// Button states and styles.
inline constexpr uint8_t TBSTATE_CHECKED = 0x01;
inline constexpr uint8_t TBSTATE_PRESSED = 0x02;
inline constexpr uint8_t TBSTATE_ENABLED = 0x04;
inline constexpr uint8_t TBSTATE_HIDDEN = 0x08;
inline constexpr uint8_t TBSTYLE_BUTTON = 0x00;
inline constexpr uint8_t TBSTYLE_SEP = 0x01;
inline constexpr uint8_t TBSTYLE_CHECK = 0x02;

// Toolbar messages the browser serves.
inline constexpr uint32_t TB_ENABLEBUTTON = platform::ui::WM_USER + 1;
inline constexpr uint32_t TB_CHECKBUTTON = platform::ui::WM_USER + 2;
inline constexpr uint32_t TB_ISBUTTONENABLED = platform::ui::WM_USER + 9;
inline constexpr uint32_t TB_ISBUTTONCHECKED = platform::ui::WM_USER + 10;
inline constexpr uint32_t TB_SETSTATE = platform::ui::WM_USER + 17;
inline constexpr uint32_t TB_GETSTATE = platform::ui::WM_USER + 18;
inline constexpr uint32_t TB_ADDBITMAP = platform::ui::WM_USER + 19;
inline constexpr uint32_t TB_GETRECT = platform::ui::WM_USER + 51;

// TB_ADDBITMAP's block: a bundled strip (hInst HINST_COMMCTRL, nID IDB_*) or a module's bitmap.
struct TBADDBITMAP {
  uintptr_t hInst = 0;
  uintptr_t nID = 0;
};
inline constexpr uintptr_t HINST_COMMCTRL = static_cast<uintptr_t>(-1);
inline constexpr uintptr_t IDB_STD_SMALL_COLOR = 0;
inline constexpr uintptr_t IDB_STD_LARGE_COLOR = 1;
inline constexpr uintptr_t IDB_VIEW_SMALL_COLOR = 4;
inline constexpr uintptr_t IDB_VIEW_LARGE_COLOR = 5;

// Images of the bundled strips: the standard strip first, then the view strip.
inline constexpr int kStandardImages = 15;
inline constexpr int kViewImages = 12;

// Standard-strip image indexes.
inline constexpr int STD_CUT = 0;
inline constexpr int STD_COPY = 1;
inline constexpr int STD_PASTE = 2;
inline constexpr int STD_UNDO = 3;
inline constexpr int STD_REDOW = 4;
inline constexpr int STD_DELETE = 5;
inline constexpr int STD_FILENEW = 6;
inline constexpr int STD_FILEOPEN = 7;
inline constexpr int STD_FILESAVE = 8;
inline constexpr int STD_PRINTPRE = 9;
inline constexpr int STD_PROPERTIES = 10;
inline constexpr int STD_HELP = 11;
inline constexpr int STD_FIND = 12;
inline constexpr int STD_REPLACE = 13;
inline constexpr int STD_PRINT = 14;
// View-strip image indexes.
inline constexpr int VIEW_LARGEICONS = 0;
inline constexpr int VIEW_SMALLICONS = 1;
inline constexpr int VIEW_LIST = 2;
inline constexpr int VIEW_DETAILS = 3;
inline constexpr int VIEW_SORTNAME = 4;
inline constexpr int VIEW_SORTSIZE = 5;
inline constexpr int VIEW_SORTDATE = 6;
inline constexpr int VIEW_SORTTYPE = 7;
inline constexpr int VIEW_PARENTFOLDER = 8;
inline constexpr int VIEW_NETCONNECT = 9;
inline constexpr int VIEW_NETDISCONNECT = 10;
inline constexpr int VIEW_NEWFOLDER = 11;

}  // namespace platform::shell
