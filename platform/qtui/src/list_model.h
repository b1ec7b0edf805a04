// Private to qtui: a report list control as a Qt table model. The rows stay in the list control;
// the view asks for the cells it draws, and only those are read (texts through the list, which
// asks its owner), so a list of thousands of rows costs what its screenful costs.
#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QStringList>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "icons.h"
#include "ui/list_control.h"

namespace platform::qtui {

class ListRowsModel : public QAbstractTableModel {
 public:
  explicit ListRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

  // What the model shows: `list` (null: nothing); `row_icon` names a row's own icon in place of
  // its image (unset or id 0: its image); `alive` tells whether the list still exists (unset:
  // always), as a view may draw between the list's end and the next show().
  struct Source {
    ui::ListControl* list = nullptr;
    std::function<ui::IconRef(int row)> row_icon;
    std::function<bool()> alive;
  };
  // Shows `source` with `font` as the list's font. The view is reset when the list, its columns
  // or its row count changed (true); otherwise the rows it shows are drawn again from the list.
  bool show(Source source, const QFont& font);
  // Shows nothing (the list has gone); the view is reset.
  void clear();
  ui::ListControl* list() const { return source_.list; }
  // The list, while it is alive; null otherwise.
  ui::ListControl* live() const;

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // A rule row (see is_rule) is neither selectable nor enabled once it has been drawn; any other
  // row, and a row not drawn yet, is. Asks the list's owner nothing.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Whether `row` is drawn as a rule (its first cell's look), asking the owner for its look when
  // the row has not been drawn yet; false for a row that is not there.
  bool is_rule(int row) const;
  // A person's click on a row's check box goes to `on_check` (the row); the model itself does not
  // change (the list does, and the next show() draws it).
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  std::function<void(int row)> on_check;

 private:
  // What one row is drawn with, asked once per show() and row drawn.
  struct RowLook {
    std::vector<ui::CellLook> cells;  // by column
    const RowIconCache::Icon* icon = nullptr;
  };
  const RowLook* look_of(int row) const;

  Source source_;
  int rows_ = 0, columns_ = 0;
  QStringList heads_;
  QFont marked_[4];  // the list's font with the bold (1) and italic (2) marks
  mutable RowIconCache icons_;
  mutable std::unordered_map<int, RowLook> looks_;
  mutable RowLook interim_;  // a row's look while a wait for a system runs
  mutable bool redraw_queued_ = false;
  // The texts each drawn row was last drawn with, by the row's item and column: while a wait for
  // a system runs the list's owner is in the middle of its work, and the rows keep these, also
  // through a refill that put the same items in other rows or in a new list.
  mutable std::unordered_map<std::string, std::vector<QString>> texts_;
};

}  // namespace platform::qtui
