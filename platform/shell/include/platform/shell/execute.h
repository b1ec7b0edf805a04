// Shell execution of item lists and the namespace windows of this process.
//
// ShellExecuteExA with SEE_MASK_IDLIST hands the list to the browser that installed itself:
// "open" (or no verb) navigates the invoking window, "explore" opens a new window. The browser
// windows register themselves so that close_namespace_windows reaches every one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/shell/folder.h"

namespace platform::shell {

inline constexpr uint32_t SEE_MASK_CLASSNAME = 0x00000001;
inline constexpr uint32_t SEE_MASK_IDLIST = 0x00000004;
inline constexpr uint32_t SEE_MASK_INVOKEIDLIST = 0x0000000C;
inline constexpr uint32_t SEE_MASK_FLAG_NO_UI = 0x00000400;

// Error codes ShellExecuteExA leaves in hInstApp (values up to 32 mean failure).
inline constexpr intptr_t SE_ERR_FNF = 2;
inline constexpr intptr_t SE_ERR_ACCESSDENIED = 5;
inline constexpr intptr_t SE_ERR_NOASSOC = 31;
inline constexpr intptr_t SE_OK = 33;

struct SHELLEXECUTEINFOA {
  uint32_t cbSize = sizeof(SHELLEXECUTEINFOA);
  uint32_t fMask = 0;
  HWND hwnd = 0;
  const char* lpVerb = nullptr;
  const char* lpFile = nullptr;
  const char* lpParameters = nullptr;
  const char* lpDirectory = nullptr;
  int32_t nShow = 0;
  intptr_t hInstApp = 0;  // out: SE_OK, or the SE_ERR_* code of the failure
  void* lpIDList = nullptr;
  const char* lpClass = nullptr;  // SEE_MASK_CLASSNAME: "folder" is accepted and not looked at
  const char* hkeyClass = nullptr;
  uint32_t dwHotKey = 0;
  void* hIcon = nullptr;
  void* hProcess = nullptr;
};

// How the browser carries out an execution: `list` (absolute, valid during the call) in the
// window `owner` (open) or in a new window (explore). S_OK when it was shown.
using ExecuteHandler = std::function<HRESULT(HWND owner, LPCITEMIDLIST list, bool new_window)>;
// Installs the browser's handler (an empty function removes it).
void set_execute_handler(ExecuteHandler handler);

// Executes an item list. False with hInstApp SE_ERR_NOASSOC for an unknown verb, a call without
// SEE_MASK_IDLIST or without a list, or when no browser is installed; SE_ERR_ACCESSDENIED when
// the browser could not show the list. A null `info` or a wrong cbSize is refused too.
bool ShellExecuteExA(SHELLEXECUTEINFOA* info);

// One namespace window: its title and how it closes. `close(force)` returns whether the window
// closed; without force a window may refuse (a modal step runs over it).
struct NamespaceWindow {
  std::function<std::string()> title;
  std::function<bool(bool force)> close;
};
// Registers a window; returns its cookie (never 0).
uint32_t add_namespace_window(NamespaceWindow window);
// Removes a registration; false for an unknown cookie.
bool remove_namespace_window(uint32_t cookie);
// Number of registered windows.
size_t namespace_window_count();
// Asks every registered window whose title passes `filter` (every window when empty) to close,
// in the order they were registered; returns how many closed. Windows may register or remove
// windows while this runs.
size_t close_namespace_windows(bool force, const std::function<bool(const std::string&)>& filter = {});

}  // namespace platform::shell
