// A folder's rows as its list shows them: the items it lists and the texts of their cells, each
// read through the folder's own calls (EnumObjects, GetListViewItem).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "platform/shell/folder.h"

namespace frvtools::testing {

inline constexpr platform::com::DWORD kAllItems = platform::shell::SHCONTF_FOLDERS | platform::shell::SHCONTF_NONFOLDERS;

// `folder` initialised as the shell opens a folder, at a one-item list, and (when `invalidate`)
// emptied of what it has read, so that it reads again when it is listed; nothing for no folder.
inline void open_folder(Ferovan::IFrvShellFolder2* folder, bool invalidate = true) {
  if (!folder) return;
  static const uint8_t self[] = {4, 0, 'x', 'y', 0, 0};
  platform::com::ComPtr<platform::shell::IPersistFolder> persist;
  folder->QueryInterface(platform::shell::IPersistFolder::iid, persist.put_void());
  if (persist) persist->Initialize(reinterpret_cast<platform::shell::LPCITEMIDLIST>(self));
  if (invalidate) folder->InvalidateContent();
}

// The items `folder` lists with `flags`, in its order (copies the caller owns); none when the
// listing fails.
inline std::vector<Ferovan::CPidl> folder_items(platform::shell::IShellFolder* folder,
                                                platform::com::DWORD flags = kAllItems) {
  std::vector<Ferovan::CPidl> out;
  platform::com::ComPtr<platform::shell::IEnumIDList> list;
  if (folder->EnumObjects(0, flags, list.put()) != platform::com::S_OK || !list) return out;
  platform::shell::LPITEMIDLIST item = nullptr;
  platform::com::ULONG fetched = 0;
  while (list->Next(1, &item, &fetched) == platform::com::S_OK && fetched == 1) {
    out.push_back(Ferovan::CPidl(item));  // an owned copy of the borrowed list
    Ferovan::ShellFree(item);
  }
  return out;
}

// The text of the cell in `column` of `item` as GetListViewItem answers it; "<error XXXXXXXX>"
// (the failure code) when it fails.
inline std::string folder_cell(Ferovan::IFrvShellFolder* folder, platform::shell::LPCITEMIDLIST item, int column) {
  char text[512] = {};
  Ferovan::LVITEMA cell;
  cell.mask = Ferovan::LVIF_TEXT;
  cell.iSubItem = column;
  cell.pszText = text;
  cell.cchTextMax = sizeof text;
  const platform::com::HRESULT hr = folder->GetListViewItem(item, &cell, 0);
  if (platform::com::FAILED(hr)) {
    char failed[32];
    std::snprintf(failed, sizeof failed, "<error %08X>", static_cast<unsigned>(hr));
    return failed;
  }
  return text;
}

// The same of a folder known by its shell interface; "<no folder>" when it is none of ours.
inline std::string folder_cell(platform::shell::IShellFolder* folder, platform::shell::LPCITEMIDLIST item, int column) {
  platform::com::ComPtr<Ferovan::IFrvShellFolder> frv;
  if (folder) folder->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
  return frv ? folder_cell(frv.get(), item, column) : "<no folder>";
}

// The texts of columns 0..columns-1 of each item `folder` lists with `flags`, row by row.
inline std::vector<std::vector<std::string>> folder_rows(Ferovan::IFrvShellFolder* folder, int columns,
                                                         platform::com::DWORD flags = kAllItems) {
  std::vector<std::vector<std::string>> rows;
  for (const Ferovan::CPidl& item : folder_items(folder, flags)) {
    std::vector<std::string>& row = rows.emplace_back();
    for (int column = 0; column < columns; ++column) row.push_back(folder_cell(folder, item.list(), column));
  }
  return rows;
}

}  // namespace frvtools::testing
