// The looks the subscriber grids give their cells: a value cell (editable, or the grey
// "selected terminals differ" look for a state of 2 and above), a locked cell (grey text,
// read-only) and a normal editable cell.
#pragma once

#include <string>

#include "ui/grid.h"

namespace frvsubscriber {

inline constexpr uint32_t kDifferingGrey = platform::ui::rgb(128, 127, 128);

void SetGridCheckCell(platform::ui::Grid& grid, int row, int col, int state);
void SetGridTextCell(platform::ui::Grid& grid, int row, int col, int state, const std::string& text);
void GrayGridCellText(platform::ui::Grid& grid, int row, int col);
void GrayGridRangeText(platform::ui::Grid& grid, int top, int left, int bottom, int right);
void NormalGridCellText(platform::ui::Grid& grid, int row, int col);
// Columns 10 to 27 of the given rows (the settings grid).
void NormalGridRowText(platform::ui::Grid& grid, int first, int last);

}  // namespace frvsubscriber
