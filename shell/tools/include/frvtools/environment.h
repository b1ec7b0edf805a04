// Environment services the plug-ins share: the start-up check, the program's per-user registry
// key, the background colour of alternate list rows, and name completion for edit fields.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/types.h"
#include "platform/registry/registry.h"
#include "ui/types.h"

using COLORREF = uint32_t;

// Registry access rights as callers pass them.
inline constexpr platform::com::DWORD KEY_QUERY_VALUE = 0x0001;
inline constexpr platform::com::DWORD KEY_SET_VALUE = 0x0002;
inline constexpr platform::com::DWORD KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr platform::com::DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr platform::com::DWORD KEY_READ = 0x20019;
inline constexpr platform::com::DWORD KEY_WRITE = 0x20006;
inline constexpr platform::com::DWORD KEY_ALL_ACCESS = 0xF003F;

// An opened registry key: its hive and path, used with platform::registry::store().
struct FrvRegistryKey {
  platform::registry::Hive hive = platform::registry::Hive::CurrentUser;
  std::string path;
  platform::com::DWORD access = 0;
};

// S_OK when the components the namespace needs are present. The drawing toolkit is linked
// into the program, so there is nothing left to miss at run time.
platform::com::HRESULT FrvCheckPrerequisites(platform::ui::Handle owner, platform::com::BOOL tell);

// The per-user key "Software\Halbrick\Ostiva Configure\CurrentVersion". Opening it for reading
// fails (E_FAIL) while it does not exist; opening it with a right to change it creates it.
// E_POINTER for a null `key`.
platform::com::HRESULT FrvOpenRegistry(platform::com::DWORD access, FrvRegistryKey* key);

// S_OK and 0x00EFEFEF (RGB 239, 239, 239).
platform::com::HRESULT FrvGetListViewAlternateBgColor(COLORREF& color);

// Attaches completion of subscriber names to the edit `edit`, fed by the current system's
// service cache (its name enumerator, read afresh for each completion). `kind` must be 1
// (E_INVALIDARG otherwise, as for a handle that names no window). An earlier completion of the
// same edit is replaced; it goes when the edit is destroyed. E_FAIL when the cache class cannot
// be chosen or has no cache interface; a failure of the name enumerator is returned and nothing
// is attached. Creating the cache object throws ComError on failure; an unusable interface
// version is thrown as the integer HRESULT, as the class choice throws it.
platform::com::HRESULT FrvAutoComplete(platform::ui::Handle edit, platform::com::DWORD kind);
