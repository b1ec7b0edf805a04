// A report list control as a table model: texts, icons, check boxes and the looks the owner's
// custom draw gives a cell, read when the view asks for them.
#include "list_model.h"

#include <QBrush>
#include <algorithm>
#include <QColor>
#include <QPointer>

#include "form.h"
#include "progress_window.h"
#include "qtui/system_wait.h"

namespace platform::qtui {

namespace {

QColor list_colour(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

int look_bits(const ui::CellLook& look) {
  return (look.bold ? kLookBold : 0) | (look.italic ? kLookItalic : 0) | (look.rule ? kLookRule : 0);
}

}  // namespace

bool ListRowsModel::show(Source source, const QFont& font) {
  QStringList heads;
  int columns = 0, rows = 0;
  if (source.list) {
    for (int c = 0; c < source.list->column_count(); ++c) heads << QString::fromStdString(source.list->column(c).text);
    columns = std::max<int>(1, static_cast<int>(heads.size()));
    rows = source.list->count();
  }
  const bool fresh = source.list != source_.list || heads != heads_ || columns != columns_ || rows != rows_;
  for (int m = 1; m < 4; ++m) {
    marked_[m] = font;
    marked_[m].setBold((m & kLookBold) != 0);
    marked_[m].setItalic((m & kLookItalic) != 0);
  }
  if (fresh) {
    beginResetModel();
    if (source.list != source_.list) icons_.clear();
    // The texts kept are for the items of the list shown; they stay for the same items of its
    // refill, within bounds.
    if (texts_.size() > static_cast<size_t>(std::max(rows, rows_)) * 2 + 64) texts_.clear();
    source_ = std::move(source);
    heads_ = std::move(heads);
    columns_ = columns, rows_ = rows;
    looks_.clear();
    endResetModel();
    return true;
  }
  source_ = std::move(source);
  looks_.clear();
  // The same rows, perhaps with other texts or looks: the view draws the ones in view again.
  if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
  return false;
}

void ListRowsModel::clear() {
  beginResetModel();
  source_ = Source{};
  heads_.clear();
  columns_ = rows_ = 0;
  looks_.clear();
  icons_.clear();
  texts_.clear();
  endResetModel();
}

ui::ListControl* ListRowsModel::live() const {
  if (!source_.list || (source_.alive && !source_.alive())) return nullptr;
  return source_.list;
}

const ListRowsModel::RowLook* ListRowsModel::look_of(int row) const {
  ui::ListControl* list = live();
  if (!list || row < 0 || row >= list->count()) return nullptr;
  if (auto found = looks_.find(row); found != looks_.end()) return &found->second;
  // The owner's icon may wait for a system, and the wait's events draw this list again. While a
  // wait runs, a row is drawn with the list's own icon and its look is not kept (the owner is
  // not asked in the middle of its work); the rows are drawn again once the wait is over.
  if (source_.row_icon && system_wait_running()) {
    interim_.cells = list->cell_looks(row, columns_);
    interim_.icon = &icons_.of(row_icon(*list, row));
    if (!redraw_queued_) {
      redraw_queued_ = true;
      // After the wait, as a person's commands are: within it, drawing again would only draw the
      // interim look again, for as long as the wait lasts.
      after_progress_windows([model = QPointer<ListRowsModel>(const_cast<ListRowsModel*>(this))] {
        if (!model) return;
        model->redraw_queued_ = false;
        if (model->rows_ > 0 && model->columns_ > 0)
          emit model->dataChanged(model->index(0, 0), model->index(model->rows_ - 1, 0), {Qt::DecorationRole});
      });
    }
    return &interim_;
  }
  const ui::IconRef own = source_.row_icon ? source_.row_icon(row) : ui::IconRef{};
  // The look is made whole after the owner's answer: the wait may have shown the list anew.
  list = live();
  if (!list || row >= list->count()) return nullptr;
  RowLook look;
  look.cells = list->cell_looks(row, columns_);
  look.icon = &icons_.of(own.id != 0 ? own : row_icon(*list, row));
  return &(looks_[row] = std::move(look));
}

QVariant ListRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() >= columns_) return {};
  const RowLook* row = look_of(index.row());
  if (!row) return {};
  const int col = index.column();
  const ui::CellLook& look = row->cells[static_cast<size_t>(col)];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      if (look.rule) return {};
      // (A row without an item is known by its place.)
      const std::vector<uint8_t>& item = live()->row(index.row()).data;
      std::vector<QString>& drawn =
          texts_[item.empty() ? "#" + std::to_string(index.row()) : "=" + std::string(item.begin(), item.end())];
      if (drawn.size() != static_cast<size_t>(columns_)) drawn.resize(static_cast<size_t>(columns_));
      // The owner gives a row's texts when asked (a folder reads them); not while it waits.
      if (!system_wait_running()) drawn[static_cast<size_t>(col)] = QString::fromStdString(live()->item_text(index.row(), col));
      return drawn[static_cast<size_t>(col)];
    }
    case Qt::DecorationRole:
      if (col == 0 && !row->icon->icon.isNull()) return row->icon->icon;
      return {};
    case Qt::CheckStateRole:
      if (col == 0 && live()->style.check_boxes) return live()->checked(index.row()) ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::FontRole:
      if (!look.rule && (look.bold || look.italic)) return marked_[look_bits(look) & (kLookBold | kLookItalic)];
      return {};
    case Qt::ForegroundRole:
      if (!look.rule && look.text_colour != ui::CLR_DEFAULT) return QBrush(list_colour(look.text_colour));
      return {};
    case Qt::BackgroundRole:
      if (!look.rule && look.back_colour != ui::CLR_DEFAULT) return QBrush(list_colour(look.back_colour));
      return {};
    case kRuleRole:
      if (look.rule) return true;
      return {};
    case kIconRole:
      if (col == 0 && !row->icon->icon.isNull()) return row->icon->name;
      return {};
    case kLookRole:
      if (const int bits = look_bits(look)) return bits;
      return {};
    default:
      return {};
  }
}

QVariant ListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns_) return {};
  // A list without columns shows one unnamed column, numbered as an item view numbers it.
  return section < heads_.size() ? heads_[section] : QString::number(section + 1);
}

Qt::ItemFlags ListRowsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // A row drawn as a rule separates others: a click does not take it (the view's arrow keys pass
  // it through is_rule). Qt asks this of every row while it lays out and selects, so only the look
  // of a row already drawn is read here; a row not drawn yet is asked nothing of its owner.
  if (const auto found = looks_.find(index.row()); found != looks_.end() && !found->second.cells.empty() &&
                                                   found->second.cells.front().rule)
    return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
         Qt::ItemIsDropEnabled;
}

bool ListRowsModel::is_rule(int row) const {
  const RowLook* look = look_of(row);
  return look && !look->cells.empty() && look->cells.front().rule;
}

bool ListRowsModel::setData(const QModelIndex& index, const QVariant&, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || !on_check) return false;
  on_check(index.row());
  return true;
}

}  // namespace platform::qtui
