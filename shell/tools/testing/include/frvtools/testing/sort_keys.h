// Whether a folder's sort keys of many rows (IFrvSortKeys::GetSortKeys) order its rows as its
// pairwise comparison (CompareIDs) does.
#pragma once

#include <string>
#include <vector>

#include "ferovan/folder_interfaces.h"
#include "platform/com/runtime.h"
#include "platform/shell/folder.h"

namespace frvtools::testing {

// The pairs of rows (named "i,j") whose keys for `column` order them otherwise than CompareIDs
// does; "no keys" when the folder makes none for the column.
inline std::vector<std::string> SortKeysDiffer(platform::shell::IShellFolder* folder,
                                               const std::vector<platform::shell::LPCITEMIDLIST>& rows, int column) {
  platform::com::ComPtr<Ferovan::IFrvSortKeys> keyed;
  if (folder->QueryInterface(Ferovan::IFrvSortKeys::iid, keyed.put_void()) != platform::com::S_OK) return {"no keys"};
  std::vector<Ferovan::FrvSortKey> keys(rows.size());
  if (keyed->GetSortKeys(column, static_cast<uint32_t>(rows.size()), rows.data(), keys.data()) != platform::com::S_OK)
    return {"no keys"};
  std::vector<std::string> differ;
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < rows.size(); ++j) {
      const auto order = keys[i] <=> keys[j];
      const int by_keys = order < 0 ? -1 : order > 0 ? 1 : 0;
      const platform::com::HRESULT hr = folder->CompareIDs(column, rows[i], rows[j]);
      if (platform::com::FAILED(hr) || platform::shell::compare_result(hr) != by_keys)
        differ.push_back(std::to_string(i) + "," + std::to_string(j));
    }
  return differ;
}

}  // namespace frvtools::testing
