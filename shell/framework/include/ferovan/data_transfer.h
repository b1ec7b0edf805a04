// Dragging system groups and systems between groups of the catalogue, and the icons of folder
// items: the data object that carries a selection out of a folder, the drop target that moves a
// dropped selection into a group, and the icon location of an item.
//
// The selection travels as the private clipboard format "ZltSystemGroupData" in one memory block:
//   u32 n (lists that follow: the folder's absolute list and one relative list per item)
//   u32 offset of the folder list (= 4 + 4n), then u32 offset of each item list
//   the lists, each with its terminator; the block has exactly this size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "ferovan/folder_icons.h"
#include "ferovan/pidl.h"
#include "platform/com/unknown.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/data_object.h"

namespace Ferovan {

using platform::com::GUID;
using platform::shell::CLIPFORMAT;
using platform::shell::HWND;

inline constexpr const char* kSystemGroupDataFormat = "ZltSystemGroupData";

// The format number of "ZltSystemGroupData" in this process.
CLIPFORMAT SystemGroupDataFormat();

// The block for a folder's absolute list and its relative item lists.
std::vector<uint8_t> BuildSystemGroupBlock(LPCITEMIDLIST folder, const std::vector<LPCITEMIDLIST>& items);

// A received block, checked: the count, every offset and every list's terminator lie inside the
// block, the folder list comes first where the header says, and each item list holds exactly one
// item. The lists point into the block's bytes.
struct SystemGroupBlock {
  LPCITEMIDLIST folder = nullptr;
  std::vector<LPCITEMIDLIST> items;
};
std::optional<SystemGroupBlock> ParseSystemGroupBlock(const void* bytes, size_t size);

// The group an absolute list ends in: the id of its last item when that is a system-group item
// ("ZLT" v1, 24 bytes), else all zero (the top level).
GUID GroupOfList(LPCITEMIDLIST list);

// A new enumerator over a copy of `formats` in *out.
HRESULT CreateFormatEnumerator(std::vector<platform::shell::FORMATETC> formats, platform::shell::IEnumFORMATETC** out);
// Creates the data object of `count` items of the folder at `folder` (absolute), answered as riid.
HRESULT CreateDataObject(LPCITEMIDLIST folder, uint32_t count, const LPCITEMIDLIST* items, platform::com::REFIID riid,
                         void** out);

// Creates the drop target of the folder object `folder` (held with a reference) whose absolute
// list is `folder_list`, answered as riid.
HRESULT CreateDropTarget(platform::shell::IShellFolder* folder, HWND window, LPCITEMIDLIST folder_list,
                         platform::com::REFIID riid, void** out);

}  // namespace Ferovan
