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

// A list header's sort mark, as properties of the header: the section marked (-1 or unset: none)
// and the room the mark takes right of the section's text.
inline constexpr char kSortSectionProperty[] = "sort-section";
inline constexpr char kSortRoomProperty[] = "sort-room";
inline constexpr char kSortUpProperty[] = "sort-up";  // true: the mark points up (ascending)
// The room the header of `column` of `view` needs for its text whole, its sort mark included.
int header_need(const QTreeView* view, int column);

// Widens each column whose header or first kWidenedRows rows need more room than it has, no
// further than the right edge of `room` pixels. The rows a full screen shows and as many further.
constexpr int kWidenedRows = 100;
void widen_columns(QTreeView* t, int room);

}  // namespace platform::qtui
