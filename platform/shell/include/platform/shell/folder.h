// Folder-side namespace interfaces, in the shell's slot order with the shell's identifiers.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/com/unknown.h"
#include "platform/shell/idlist.h"
#include "platform/shell/strret.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace platform::shell {

using platform::com::BOOL;
using platform::com::CLSID;
using platform::com::DWORD;
using platform::com::HRESULT;
using platform::com::IUnknown;
using platform::com::REFIID;
using platform::com::ULONG;
using platform::com::WCHAR;
using platform::com::make_guid;
using HWND = platform::ui::Handle;
using LPARAM = intptr_t;
using WPARAM = uintptr_t;
using IBindCtx = platform::com::IUnknown;  // bind contexts are passed through, never read

struct IDataObject;

struct IEnumIDList : IUnknown {
  static constexpr platform::com::IID iid = make_guid("000214F2-0000-0000-C000-000000000046");
  // Hands out up to `count` lists (the receiver frees each). S_FALSE when fewer were left.
  virtual HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumIDList** out) = 0;
};

struct IShellFolder : IUnknown {
  static constexpr platform::com::IID iid = make_guid("000214E6-0000-0000-C000-000000000046");
  virtual HRESULT ParseDisplayName(HWND owner, IBindCtx* bind, const WCHAR* name, ULONG* eaten,
                                   LPITEMIDLIST* pidl, ULONG* attributes) = 0;
  virtual HRESULT EnumObjects(HWND owner, DWORD flags, IEnumIDList** out) = 0;
  virtual HRESULT BindToObject(LPCITEMIDLIST pidl, IBindCtx* bind, REFIID riid, void** ppv) = 0;
  virtual HRESULT BindToStorage(LPCITEMIDLIST pidl, IBindCtx* bind, REFIID riid, void** ppv) = 0;
  // The ordering of two items is the short in the low 16 bits of a success code.
  virtual HRESULT CompareIDs(LPARAM column, LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) = 0;
  virtual HRESULT CreateViewObject(HWND owner, REFIID riid, void** ppv) = 0;
  virtual HRESULT GetAttributesOf(ULONG count, LPCITEMIDLIST* pidls, ULONG* in_out) = 0;
  virtual HRESULT GetUIObjectOf(HWND owner, ULONG count, LPCITEMIDLIST* pidls, REFIID riid, ULONG* reserved,
                                void** ppv) = 0;
  virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD flags, STRRET* name) = 0;
  virtual HRESULT SetNameOf(HWND owner, LPCITEMIDLIST pidl, const WCHAR* name, DWORD flags,
                            LPITEMIDLIST* pidl_out) = 0;
};

// The low 16 bits of a CompareIDs result as the signed ordering.
inline short compare_result(HRESULT hr) { return static_cast<short>(static_cast<uint32_t>(hr) & 0xFFFF); }
// A CompareIDs success code for the ordering `order` (-1, 0, 1 or any short).
inline HRESULT make_compare_result(int order) {
  return static_cast<HRESULT>(static_cast<uint16_t>(static_cast<short>(order)));
}

struct IPersist : IUnknown {
  static constexpr platform::com::IID iid = make_guid("0000010C-0000-0000-C000-000000000046");
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

struct IPersistFolder : IPersist {
  static constexpr platform::com::IID iid = make_guid("000214EA-0000-0000-C000-000000000046");
  // The folder's absolute list; the folder keeps its own copy.
  virtual HRESULT Initialize(LPCITEMIDLIST pidl) = 0;
};

struct IPersistIDList : IPersist {
  static constexpr platform::com::IID iid = make_guid("1079ACFC-29BD-11D3-8E0D-00C04F6837D5");
  virtual HRESULT SetIDList(LPCITEMIDLIST pidl) = 0;
  virtual HRESULT GetIDList(LPITEMIDLIST* pidl) = 0;
};

// Registry key of a file class handed to shell extensions: its path below HKEY_CLASSES_ROOT.
using HKEY = const char*;

struct IShellExtInit : IUnknown {
  static constexpr platform::com::IID iid = make_guid("000214E8-0000-0000-C000-000000000046");
  virtual HRESULT Initialize(LPCITEMIDLIST folder, IDataObject* data, HKEY prog_id) = 0;
};

// Receives one page; false when the sheet cannot take it.
using AddPropSheetPageProc = std::function<bool(platform::ui::PageHandle)>;

struct IShellPropSheetExt : IUnknown {
  static constexpr platform::com::IID iid = make_guid("000214E9-0000-0000-C000-000000000046");
  virtual HRESULT AddPages(const AddPropSheetPageProc& add_page, LPARAM lparam) = 0;
  virtual HRESULT ReplacePage(uint32_t page_id, const AddPropSheetPageProc& replace_with, LPARAM lparam) = 0;
};

}  // namespace platform::shell
