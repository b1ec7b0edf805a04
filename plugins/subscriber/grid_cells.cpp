/*
 * Switches grid cells between an editable look and a locked or greyed one.
 */
#include "frvsubscriber/grid_cells.h"

namespace frvsubscriber {

namespace ui = platform::ui;

// States 0 and 1 write "0" or "1". From 2 on, the selected terminals differ: the cell is locked
// and shaded, and its stored value stays.
void SetGridCheckCell(ui::Grid& grid, int row, int col, int state) {
  grid.style_cell(row, col, [&](ui::CellStyle& s) {
    if (state < 2) {
      s.enabled = true;
      s.read_only = false;
      s.value.assign(1, state ? '1' : '0');
    } else {
      s.read_only = true;
      s.bold = false;
      s.back_colour = kDifferingGrey;
    }
  });
}

// Same states as SetGridCheckCell, but 0 and 1 look alike here, and the white background undoes an
// earlier shading.
void SetGridTextCell(ui::Grid& grid, int row, int col, int state, const std::string& text) {
  grid.style_cell(row, col, [&](ui::CellStyle& s) {
    if (state < 2) {
      s.enabled = true;
      s.read_only = false;
      s.back_colour = ui::rgb(255, 255, 255);
      s.value = text;
    } else {
      s.read_only = true;
      s.bold = false;
      s.back_colour = kDifferingGrey;
    }
  });
}

void GrayGridRangeText(ui::Grid& grid, int top, int left, int bottom, int right) {
  // An empty range is ignored, so callers need not check for a grid without rows.
  if (bottom < top || right < left) return;
  grid.style_range({top, left, bottom, right}, [](ui::CellStyle& s) {
    s.read_only = true;
    s.enabled = false;
    s.text_colour = ui::sys_colour(ui::COLOR_GRAYTEXT);
  });
}

void GrayGridCellText(ui::Grid& grid, int row, int col) { GrayGridRangeText(grid, row, col, row, col); }

void NormalGridCellText(ui::Grid& grid, int row, int col) {
  grid.style_cell(row, col, [](ui::CellStyle& s) {
    s.read_only = false;
    s.enabled = true;
    s.text_colour = ui::sys_colour(ui::COLOR_WINDOWTEXT);
  });
}

void NormalGridRowText(ui::Grid& grid, int first, int last) {
  // Covers columns 10 to 27 only, cut to the grid's width: with 15 columns it stops at 15.
  for (int row = first; row <= last; ++row)
    for (int col = 10; col <= 27 && col <= grid.col_count(); ++col) NormalGridCellText(grid, row, col);
}

}  // namespace frvsubscriber
