// What a folder's cells of many rows in one call (IFrvRowCells::GetRowCells) put, beside what
// it answers cell by cell (GetListViewItem).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ferovan/folder_interfaces.h"
#include "platform/com/runtime.h"

namespace frvtools::testing {

// The differences, each named by its row and column: none when every cell the folder answers
// alone is put with the same text (cut to `room` as GetListViewItem cuts it, the row's image
// with its first cell), and no cell it fails alone is put. A folder without the call differs.
inline std::vector<std::string> RowCellsDiffer(platform::com::IUnknown* folder,
                                               const std::vector<platform::shell::LPCITEMIDLIST>& rows, int columns,
                                               uint32_t room) {
  platform::com::ComPtr<Ferovan::IFrvRowCells> many;
  platform::com::ComPtr<Ferovan::IFrvShellFolder> one;
  if (folder->QueryInterface(Ferovan::IFrvRowCells::iid, many.put_void()) != platform::com::S_OK ||
      folder->QueryInterface(Ferovan::IFrvShellFolder::iid, one.put_void()) != platform::com::S_OK)
    return {"no cells of many rows"};
  struct Sink final : Ferovan::FrvRowCellSink {
    std::map<std::pair<uint32_t, int>, std::string> cells;
    std::map<uint32_t, int> images;
    void cell(uint32_t row, int column, std::string_view text) override { cells[{row, column}] = text; }
    void image(uint32_t row, int image) override { images[row] = image; }
  } sink;
  std::vector<std::string> differ;
  if (platform::com::FAILED(
          many->GetRowCells(static_cast<uint32_t>(rows.size()), rows.data(), columns, room, 0, &sink)))
    return {"the call failed"};
  for (uint32_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < columns; ++c) {
      const std::string at = std::to_string(r) + "," + std::to_string(c);
      std::vector<char> text(room, 'x');
      Ferovan::LVITEMA cell;
      cell.mask = Ferovan::LVIF_TEXT | (c == 0 ? Ferovan::LVIF_IMAGE : 0);
      cell.iSubItem = c;
      cell.pszText = text.data();
      cell.cchTextMax = static_cast<int32_t>(room);
      const bool answered = platform::com::SUCCEEDED(one->GetListViewItem(rows[r], &cell, 0));
      const auto put = sink.cells.find({r, c});
      if (!answered) {
        if (put != sink.cells.end()) differ.push_back(at + ": put for a failed cell");
        continue;
      }
      if (put == sink.cells.end()) {
        differ.push_back(at + ": not put");
      } else if (put->second != std::string(text.data())) {
        differ.push_back(at + ": \"" + put->second + "\" for \"" + text.data() + "\"");
      }
      if (c == 0 && (!sink.images.count(r) || sink.images.at(r) != cell.iImage))
        differ.push_back(at + ": another image");
    }
  return differ;
}

}  // namespace frvtools::testing
