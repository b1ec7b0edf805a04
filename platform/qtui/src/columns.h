// Private to qtui: the room a list's cells take as the view paints them, and the widening of
// columns to it.
#pragma once

#include <QModelIndex>
#include <QStyleOptionViewItem>

class QAbstractItemView;
class QTreeView;

namespace platform::qtui {

// The option `view` paints the cell at `index` with (its font, icon size, features, state and
// rectangle), as its own painting passes it to the delegate.
QStyleOptionViewItem painted_option(const QAbstractItemView* view, const QModelIndex& index);

// The width the cell at `index` of `view` needs to be painted whole: the delegate's room for its
// check box, icon, text in the cell's font and the style's margins, with the indentation of the
// tree's first column.
int painted_width(const QTreeView* view, const QModelIndex& index);

// Widens each column whose header or first kWidenedRows rows need more room than it has, no
// further than the right edge of `room` pixels. The rows a full screen shows and as many further.
constexpr int kWidenedRows = 100;
void widen_columns(QTreeView* t, int room);

}  // namespace platform::qtui
