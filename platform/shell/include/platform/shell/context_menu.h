// Context menus and icon extraction, in the shell's slot order with the shell's identifiers.
#pragma once

#include <cstdint>

#include "platform/shell/folder.h"
#include "ui/menu.h"

namespace platform::shell {

struct CMINVOKECOMMANDINFO {
  uint32_t cbSize = sizeof(CMINVOKECOMMANDINFO);
  uint32_t fMask = 0;
  HWND hwnd = 0;
  // A command offset (below 0x10000, as the pointer's value) or a narrow verb text.
  const char* lpVerb = nullptr;
  const char* lpParameters = nullptr;
  const char* lpDirectory = nullptr;
  int32_t nShow = 0;
  uint32_t dwHotKey = 0;
  void* hIcon = nullptr;
};
static_assert(sizeof(CMINVOKECOMMANDINFO) == 56);

// True when `verb` carries a command offset rather than a text.
inline bool is_intresource(const char* verb) { return (reinterpret_cast<uintptr_t>(verb) >> 16) == 0; }
inline const char* make_intresource(uint16_t id) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(id)); }
inline uint16_t intresource_value(const char* verb) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(verb));
}

struct IContextMenu : IUnknown {
  static constexpr platform::com::IID iid = make_guid("000214E4-0000-0000-C000-000000000046");
  // Adds the items at `index` with ids from `first` to `last`; the success code's low word is
  // the number of ids used (the largest offset + 1).
  virtual HRESULT QueryContextMenu(platform::ui::Menu& menu, uint32_t index, uint32_t first, uint32_t last,
                                   uint32_t flags) = 0;
  virtual HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) = 0;
  // GCS_VERBA, GCS_HELPTEXTA or GCS_VALIDATEA for the command at `offset`; narrow text into
  // `name` (`size` bytes).
  virtual HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t* reserved, char* name,
                                   uint32_t size) = 0;
};

using HICON = void*;

struct IExtractIconA : IUnknown {
  static constexpr platform::com::IID iid = make_guid("000214EB-0000-0000-C000-000000000046");
  virtual HRESULT GetIconLocation(uint32_t flags, char* file, uint32_t size, int32_t* index, uint32_t* out_flags) = 0;
  virtual HRESULT Extract(const char* file, uint32_t index, HICON* large, HICON* small_icon, uint32_t sizes) = 0;
};

}  // namespace platform::shell
