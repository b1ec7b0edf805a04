// The room of a list's cells as the view paints them, and the widening of columns to it.
#include "columns.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTreeView>
#include <algorithm>
#include <map>

#include "form.h"

namespace platform::qtui {

namespace {

// The view's own option for its items (font, icon size, alignment, features), which it keeps to
// itself: read through a pointer to the member, which calls it on any view.
struct ViewOptions : QAbstractItemView {
  static void of(const QAbstractItemView* view, QStyleOptionViewItem* option) {
    (view->*(&ViewOptions::initViewItemOption))(option);
  }
};

// The tree column of `view`: its indentation is not the cell's.
int tree_column(const QTreeView* view) {
  return view->treePosition() >= 0 ? view->treePosition() : view->header()->logicalIndex(0);
}

int indentation_of(const QTreeView* view, const QModelIndex& index) {
  if (index.column() != tree_column(view)) return 0;
  int depth = view->rootIsDecorated() ? 1 : 0;
  for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) ++depth;
  return depth * view->indentation();
}

}  // namespace

QStyleOptionViewItem painted_option(const QAbstractItemView* view, const QModelIndex& index) {
  QStyleOptionViewItem option;
  ViewOptions::of(view, &option);
  option.rect = view->visualRect(index);
  if (view->selectionModel() && view->selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
  if (view->currentIndex() == index) option.state |= QStyle::State_HasFocus;
  return option;
}

int painted_width(const QTreeView* view, const QModelIndex& index) {
  QStyleOptionViewItem option = painted_option(view, index);
  option.rect.setWidth(0);  // the room it needs, not the room it has
  return view->itemDelegateForIndex(index)->sizeHint(option, index).width() + indentation_of(view, index);
}

int header_need(const QTreeView* view, int column) {
  const QHeaderView* header = view->header();
  const QString head = view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  int need = header->fontMetrics().horizontalAdvance(head) + 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin);
  if (const QVariant marked = header->property(kSortSectionProperty); marked.isValid() && marked.toInt() == column)
    need += header->property(kSortRoomProperty).toInt();
  return need;
}

void widen_columns(QTreeView* t, int room) {
  if (t->isHeaderHidden()) return;
  int x = 0;
  const QAbstractItemModel* model = t->model();
  const int tree = tree_column(t);
  // Cells that show the same (text, font, check box and icon) in a column of the same kind are as
  // wide as each other: each is measured once. A cell with a size or an icon of its own is
  // always measured.
  std::map<QString, int> measured;
  for (int col = 0; col < model->columnCount(); ++col) {
    const int now = t->columnWidth(col);
    const QString head = model->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    int need = head.isEmpty() ? 0 : header_need(t, col) + 8;
    // The rows in view and a screen further: enough for what a person reads first, and quick
    // on long lists. A few pixels spare for the rounding of the text's width.
    constexpr int kSpare = 4;
    const int rows = std::min(model->rowCount(), kWidenedRows);
    for (int r = 0; r < rows; ++r) {
      const QModelIndex at = model->index(r, col);
      const QVariant icon = at.data(Qt::DecorationRole), icon_name = at.data(kIconRole);
      if (at.data(Qt::SizeHintRole).isValid() || (icon.isValid() && !icon_name.isValid())) {
        need = std::max(need, painted_width(t, at) + kSpare);
        continue;
      }
      const QVariant font = at.data(Qt::FontRole);
      QString key = at.data(Qt::DisplayRole).toString();
      key += QChar(0);
      key += QString::number(at.data(Qt::CheckStateRole).isValid() ? at.data(Qt::CheckStateRole).toInt() : -1);
      key += QChar(0);
      key += font.isValid() ? font.value<QFont>().key() : QString();
      key += QChar(0);
      key += icon.isValid() ? icon_name.toString() : QString();
      key += QChar(0);
      key += col == tree ? QLatin1Char('t') : QLatin1Char('c');
      auto [width, fresh] = measured.try_emplace(std::move(key), 0);
      if (fresh) width->second = painted_width(t, at) + kSpare;
      need = std::max(need, width->second);
    }
    if (need > now) t->setColumnWidth(col, std::min(need, std::max(now, room - x)));
    x += t->columnWidth(col);
  }
}

}  // namespace platform::qtui
