// Private to qtui: the table view that draws a grid control's model (one view, no widget per cell).
#pragma once

#include <QWidget>
#include <vector>

#include "form.h"
#include "qtui/render.h"
#include "ui/grid.h"

namespace platform::qtui {

// A table view over the grid attached to control `c` (an empty view while none is); user input
// goes to the grid through `run`.
QWidget* make_grid_view(ui::Control& c, QWidget* parent, const ActionRunner& run);

// Brings the view up to the grid's state (cells, widths, hidden columns, covers, current cell).
void sync_grid_view(const ui::Control& c, QWidget* view);

// Every cell of the grid's shown rows and columns, as drawn by `view`.
std::vector<CellShot> grid_cells(const ui::Grid& grid, QWidget* view);

}  // namespace platform::qtui
