// The grid control drawn by a QTableView over a table model that reads the grid's cells; check
// boxes, progress bars and header cells are painted by a delegate, and editors exist only while a
// person edits a cell. Row 0 and column 0 of the grid are ordinary rows and columns of the view,
// drawn as headers. Column widths are the dialogs' pixel widths scaled by the dialog font's base
// unit (the dialogs were designed at 6 pixels per base unit).
#include "grid_view.h"

#include "fields.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>

namespace platform::qtui {

namespace {

using ui::CellKind;

const char* control_name(CellKind k) {
  switch (k) {
    case CellKind::Static: return "static";
    case CellKind::Edit: return "edit";
    case CellKind::Masked: return "masked";
    case CellKind::Check: return "check";
    case CellKind::DropList: return "droplist";
    case CellKind::ComboBox: return "combobox";
    case CellKind::Spin: return "spin";
    case CellKind::Progress: return "progress";
  }
  return "static";
}

QColor colour(uint32_t c, const QPalette& palette, QPalette::ColorRole fallback) {
  if (c == ui::kColourDefault) return palette.color(fallback);
  if (ui::is_sys_colour(c)) {
    switch (static_cast<int>(c & 0xFF)) {
      case ui::COLOR_GRAYTEXT: return palette.color(QPalette::Disabled, QPalette::Text);
      case ui::COLOR_WINDOW: return palette.color(QPalette::Base);
      case ui::COLOR_WINDOWTEXT: return palette.color(QPalette::Text);
      default: return palette.color(fallback);
    }
  }
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

bool draws_text(CellKind k) { return k != CellKind::Check && k != CellKind::Progress; }

class GridModel : public QAbstractTableModel {
 public:
  explicit GridModel(QObject* parent) : QAbstractTableModel(parent) {}
  const ui::Grid* grid = nullptr;
  uint64_t shown = ~uint64_t{0};

  int rowCount(const QModelIndex& parent) const override {
    return grid && !parent.isValid() ? grid->row_count() + 1 : 0;
  }
  int columnCount(const QModelIndex& parent) const override {
    return grid && !parent.isValid() ? grid->col_count() + 1 : 0;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!grid || !index.isValid()) return {};
    const int r = index.row(), c = index.column();
    const ui::CellStyle& s = grid->cell(r, c);
    const bool editing = grid->editing() && r == grid->current_row() && c == grid->current_col();
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        if (!draws_text(s.control)) return {};
        return QString::fromStdString(editing && s.control != CellKind::DropList ? grid->control_text() : grid->display_text(r, c));
      case Qt::TextAlignmentRole: {
        const Qt::Alignment h = s.align == ui::HAlign::Center ? Qt::AlignHCenter : s.align == ui::HAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
        const Qt::Alignment v = s.valign == ui::VAlign::Top ? Qt::AlignTop : s.valign == ui::VAlign::Bottom ? Qt::AlignBottom : Qt::AlignVCenter;
        return QVariant::fromValue(h | v);
      }
      case Qt::FontRole:
        if (s.bold) {
          QFont f = QApplication::font();
          f.setBold(true);
          return f;
        }
        return {};
      default:
        return {};
    }
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!grid || !index.isValid()) return Qt::NoItemFlags;
    const ui::CellStyle& s = grid->cell(index.row(), index.column());
    Qt::ItemFlags f = Qt::ItemIsSelectable;
    if (s.enabled) f |= Qt::ItemIsEnabled;
    if (s.editable() && s.control != CellKind::Check && !grid->is_header(index.row(), index.column())) f |= Qt::ItemIsEditable;
    return f;
  }
  void reset() {
    beginResetModel();
    endResetModel();
  }
};

// The line a cell's editor takes the keys in: a text cell's, an editable combo box's.
QLineEdit* line_of(QWidget* editor) {
  if (auto* box = qobject_cast<QComboBox*>(editor)) return box->lineEdit();
  return qobject_cast<QLineEdit*>(editor);
}

// The main table with panes laid over its viewport that keep the header row and column and the
// frozen rows and columns in view: the top pane scrolls sideways with the table, the left pane up
// and down, the corner not at all. The panes share the table's model, delegate and selection, and
// their clicks are the table's.
class GridTable : public QTableView {
 public:
  explicit GridTable(QWidget* parent) : QTableView(parent) {}

  // A commit the grid refused leaves the person editing that cell: once Qt has closed the
  // committed editor (always after a commit, and at once when a note's box takes the focus), a
  // new one opens there with the text the grid keeps, the caret where it was, and the focus.
  void go_on_editing(const QModelIndex& index, int caret) {
    const bool queued = refused_row_ >= 0;
    refused_row_ = index.row(), refused_col_ = index.column(), caret_ = caret;
    if (!queued) QMetaObject::invokeMethod(
        this, [this] { reopen(); }, Qt::QueuedConnection);
  }
  // Until then the grid stays in that cell: the view's own moves (a click that ended the edit)
  // are no person's moves for the grid, which has refused them already.
  bool refused() const { return refused_row_ >= 0; }
  // Whether the last press of the mouse ended an edit the grid refused: its click is spent.
  bool press_refused() const { return press_refused_; }

  void make_panes() {
    for (QTableView** pane : {&top_, &left_, &corner_}) {
      auto* v = new QTableView(this);
      v->setModel(model());
      v->setItemDelegate(itemDelegate());
      v->setSelectionModel(selectionModel());
      v->setFocusPolicy(Qt::NoFocus);
      v->horizontalHeader()->hide();
      v->verticalHeader()->hide();
      v->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
      v->setFrameStyle(QFrame::NoFrame);
      v->setShowGrid(false);
      v->setWordWrap(false);
      v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      v->setEditTriggers(QAbstractItemView::NoEditTriggers);
      connect(v, &QTableView::clicked, this, &QTableView::clicked);
      connect(v, &QTableView::doubleClicked, this, &QTableView::doubleClicked);
      *pane = v;
    }
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, top_->horizontalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, left_->verticalScrollBar(), &QScrollBar::setValue);
  }

  // Copies the grid's columns, covers and frozen counts into the panes and places them.
  void sync_panes(const ui::Grid& grid) {
    rows_ = grid.frozen_rows(), cols_ = grid.frozen_cols();
    for (QTableView* v : {top_, left_, corner_}) {
      v->clearSpans();
      for (int c = 0; c <= grid.col_count(); ++c) {
        v->setColumnHidden(c, isColumnHidden(c) || (v != top_ && c > cols_));
        v->setColumnWidth(c, columnWidth(c));
      }
      for (int r = 0; r <= grid.row_count(); ++r) {
        v->setRowHidden(r, v != left_ && r > rows_);
        v->setRowHeight(r, rowHeight(r));
      }
      for (const ui::Range& r : grid.covers())
        if (r.bottom > r.top || r.right > r.left) v->setSpan(r.top, r.left, r.bottom - r.top + 1, r.right - r.left + 1);
    }
    place_panes();
  }

 protected:
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
    if (refused()) {
      // A refused edit moves nowhere (Tab stays). Ended by a key, it goes on at once, before the
      // next key; ended by the mouse, once the press that ended it is through.
      QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
      if (hint != QAbstractItemDelegate::NoHint) reopen();
      return;
    }
    const bool tab = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    if (!tab || indexWidget(currentIndex()) == editor) return QTableView::closeEditor(editor, hint);
    // The commit's drawing of the grid ended the editor already, and Qt leaves a Tab's move
    // undone for an editor it no longer holds: the move is the table's (the grid's, through the
    // current cell), and the keys after it open the cell's editor as ever.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const QModelIndex next = moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
    if (next.isValid()) setCurrentIndex(next);
  }
  void mousePressEvent(QMouseEvent* event) override {
    press_refused_ = refused();  // the press's focus ended the edit before the view hears it
    QTableView::mousePressEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    press_refused_ = refused();  // a double click's second press, as its first
    QTableView::mouseDoubleClickEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QTableView::mouseReleaseEvent(event);  // tells its click
    press_refused_ = false;
  }
  void resizeEvent(QResizeEvent* event) override {
    QTableView::resizeEvent(event);
    place_panes();
  }
  void scrollContentsBy(int dx, int dy) override {
    QTableView::scrollContentsBy(dx, dy);
    place_panes();
  }

 private:
  void reopen() {
    const int row = refused_row_, col = refused_col_;
    refused_row_ = refused_col_ = -1;
    const ui::Grid* grid = static_cast<GridModel*>(model())->grid;
    if (!grid || !grid->editing() || grid->current_row() != row || grid->current_col() != col || state() == EditingState)
      return;
    const QModelIndex at = model()->index(row, col);
    {
      const QSignalBlocker quiet(selectionModel());  // the grid is there already
      setCurrentIndex(at);
    }
    edit(at);
    // Qt selects an editor's text; the person goes on where they were.
    if (QLineEdit* line = line_of(indexWidget(at))) {
      line->deselect();
      line->setCursorPosition(caret_ >= 0 ? caret_ : static_cast<int>(line->text().size()));
    }
  }

  void place_panes() {
    if (!top_ || !model()) return;
    int width = 0, height = 0;
    for (int c = 0; c <= cols_ && c < model()->columnCount(); ++c)
      if (!isColumnHidden(c)) width += columnWidth(c);
    for (int r = 0; r <= rows_ && r < model()->rowCount(); ++r) height += rowHeight(r);
    const QRect area = viewport()->geometry();
    width = std::min(width, area.width()), height = std::min(height, area.height());
    top_->setGeometry(area.x(), area.y(), area.width(), height);
    left_->setGeometry(area.x(), area.y(), width, area.height());
    corner_->setGeometry(area.x(), area.y(), width, height);
    top_->setVisible(height > 0);
    left_->setVisible(width > 0);
    corner_->setVisible(width > 0 && height > 0);
    top_->raise();
    left_->raise();
    corner_->raise();
    top_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    left_->verticalScrollBar()->setValue(verticalScrollBar()->value());
  }

  QTableView *top_ = nullptr, *left_ = nullptr, *corner_ = nullptr;
  int rows_ = 0, cols_ = 0;
  int refused_row_ = -1, refused_col_ = -1, caret_ = -1;
  bool press_refused_ = false;
};

// Paints what a table view's default does not: header cells as header sections, check boxes
// and progress bars; makes the editor of a cell's control.
class GridDelegate : public QStyledItemDelegate {
 public:
  GridDelegate(GridTable* view, GridModel* model, ActionRunner run)
      : QStyledItemDelegate(view), view_(view), model_(model), run_(std::move(run)) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ui::Grid* grid = model_->grid;
    if (!grid) return;
    const ui::CellStyle& s = grid->cell(index.row(), index.column());
    const QWidget* w = option.widget;
    QStyle* st = w ? w->style() : QApplication::style();
    const QPalette& pal = option.palette;
    if (grid->is_header(index.row(), index.column())) {
      QStyleOptionHeader h;
      h.rect = option.rect;
      h.palette = pal;
      h.state = QStyle::State_Enabled | QStyle::State_Raised;
      h.text = index.data(Qt::DisplayRole).toString();
      h.textAlignment = Qt::AlignCenter;
      p->save();  // the style leaves a clip of the header's rectangle behind
      st->drawControl(QStyle::CE_Header, &h, p, w);
      p->restore();
      draw_bottom_border(p, option, s);
      return;
    }
    const QColor back = colour(s.back_colour, pal, QPalette::Base);
    p->fillRect(option.rect, back);
    if (option.state & QStyle::State_Selected) p->fillRect(option.rect, pal.color(QPalette::Highlight).lighter(170));
    if (s.control == CellKind::Check) {
      QStyleOptionButton b;
      const int size = st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w);
      b.rect = QRect(option.rect.center().x() - size / 2, option.rect.center().y() - size / 2, size, size);
      b.state = (s.enabled ? QStyle::State_Enabled : QStyle::State_None) |
                (s.value == "1" ? QStyle::State_On : s.value == "2" ? QStyle::State_NoChange : QStyle::State_Off);
      b.palette = pal;
      st->drawPrimitive(QStyle::PE_IndicatorCheckBox, &b, p, w);
    } else if (s.control == CellKind::Progress) {
      QStyleOptionProgressBar bar;
      bar.rect = option.rect.adjusted(2, 2, -2, -2);
      bar.minimum = s.lo;
      bar.maximum = s.hi;
      bar.progress = std::clamp(std::atoi(s.value.c_str()), s.lo, s.hi);
      bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
      bar.palette = pal;
      st->drawControl(QStyle::CE_ProgressBar, &bar, p, w);
    } else {
      QStyleOptionViewItem o = option;
      initStyleOption(&o, index);
      o.backgroundBrush = Qt::NoBrush;
      o.state &= ~QStyle::State_Selected;
      const bool grey = !s.enabled;
      o.palette.setColor(QPalette::Text, grey ? pal.color(QPalette::Disabled, QPalette::Text) : colour(s.text_colour, pal, QPalette::Text));
      st->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
      if (s.control == CellKind::DropList || s.control == CellKind::ComboBox) {
        QStyleOption arrow;
        const int size = option.rect.height() / 2;
        arrow.rect = QRect(option.rect.right() - size - 2, option.rect.center().y() - size / 2, size, size);
        arrow.palette = pal;
        arrow.state = s.enabled ? QStyle::State_Enabled : QStyle::State_None;
        st->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, p, w);
      }
    }
    p->save();
    p->setPen(pal.color(QPalette::Mid));
    p->drawLine(option.rect.topRight(), option.rect.bottomRight());
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    p->restore();
    draw_bottom_border(p, option, s);
  }

  // The cell's bottom border (a line of its pen width along the lower edge), header cells too.
  static void draw_bottom_border(QPainter* p, const QStyleOptionViewItem& option, const ui::CellStyle& s) {
    if (s.bottom_border <= 0) return;
    p->save();
    QPen pen(option.palette.color(QPalette::WindowText));
    pen.setWidth(s.bottom_border);
    p->setPen(pen);
    const int y = option.rect.bottom() - (s.bottom_border - 1) / 2;
    p->drawLine(QPoint(option.rect.left(), y), QPoint(option.rect.right(), y));
    p->restore();
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const ui::CellStyle& s = model_->grid->cell(index.row(), index.column());
    switch (s.control) {
      case CellKind::DropList:
      case CellKind::ComboBox: {
        auto* box = new QComboBox(parent);
        box->setEditable(s.control == CellKind::ComboBox);
        // The cell's choices are the grid's: Enter takes what is typed and adds no entry.
        box->setInsertPolicy(QComboBox::NoInsert);
        for (const auto& choice : s.choices) box->addItem(QString::fromStdString(choice));
        // What is typed into a combo box cell is refused in words as a text cell's is.
        if (QLineEdit* edit = box->lineEdit()) {
          if (s.max_length) edit->setMaxLength(static_cast<int>(std::min<size_t>(s.max_length, 32767)));
          guard_field(edit, false);
        }
        return box;
      }
      case CellKind::Spin: {
        auto* spin = new QSpinBox(parent);
        spin->setRange(s.lo, s.hi);
        return spin;
      }
      default: {
        // Refuses in words, at the key and at a paste, what the cell cannot hold: a masked cell
        // takes digits up to its places, a text cell its length and characters.
        auto* edit = new QLineEdit(parent);
        const bool masked = s.control == CellKind::Masked;
        if (masked)
          edit->setMaxLength(std::max(1, s.mask_digits));
        else if (s.max_length)
          edit->setMaxLength(static_cast<int>(std::min<size_t>(s.max_length, 32767)));
        guard_field(edit, masked);
        if (!masked) set_field_chars(edit, QString::fromStdString(s.accepts));
        return edit;
      }
    }
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const ui::Grid* grid = model_->grid;
    const int r = index.row(), c = index.column();
    const bool editing = grid->editing() && grid->current_row() == r && grid->current_col() == c;
    const std::string text = editing ? grid->control_text() : grid->value(r, c);
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      const ui::CellStyle& s = grid->cell(r, c);
      // The entry the cell's edit holds (a list cell's choice may be kept as its number).
      std::string entry = editing ? text : grid->display_text(r, c);
      if (editing && s.control == CellKind::DropList && s.choice_index) {
        const int at = std::atoi(text.c_str());
        entry = at >= 0 && static_cast<size_t>(at) < s.choices.size() ? s.choices[static_cast<size_t>(at)] : std::string();
      }
      box->setCurrentIndex(box->findText(QString::fromStdString(entry)));
      if (s.control == CellKind::ComboBox && box->currentIndex() < 0) box->setEditText(QString::fromStdString(text));
      // What is typed replaces the cell's text, as in a text cell.
      if (QLineEdit* edit = box->lineEdit()) edit->selectAll();
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
      spin->setValue(std::atoi(text.c_str()));
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      edit->setText(QString::fromStdString(text));
    }
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    if (!run_) return;
    const int r = index.row(), c = index.column();
    ui::Grid* grid = const_cast<ui::Grid*>(model_->grid);
    std::function<void()> input;
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      const int chosen = box->currentIndex();
      const bool typed = box->isEditable() && (chosen < 0 || box->currentText() != box->itemText(chosen));
      const std::string text = box->currentText().toStdString();
      input = [grid, r, c, chosen, typed, text] {
        if (typed ? grid->type(r, c, text) : grid->choose(r, c, chosen)) grid->key(ui::VK_RETURN);
      };
    } else {
      const std::string text = qobject_cast<QSpinBox*>(editor) ? std::to_string(static_cast<QSpinBox*>(editor)->value())
                                                              : static_cast<QLineEdit*>(editor)->text().toStdString();
      input = [grid, r, c, text] {
        if (grid->type(r, c, text)) grid->key(ui::VK_RETURN);
      };
    }
    // Where the person was in the line, for the editor that goes on with a refused edit.
    const QLineEdit* line = line_of(editor);
    const int caret = line ? line->cursorPosition() : -1;
    run_(input);
    // Refused: the grid still edits the cell, and so does the person once Qt has closed this
    // editor (Qt closes it after every commit, and at the note's box taking the focus).
    if (grid->editing() && grid->current_row() == r && grid->current_col() == c) view_->go_on_editing(index, caret);
  }

 private:
  GridTable* view_;
  GridModel* model_;
  ActionRunner run_;
};

struct Parts {
  QTableView* view;
  GridModel* model;
};

Parts parts(QWidget* view) {
  auto* table = static_cast<QTableView*>(view);
  return {table, static_cast<GridModel*>(table->model())};
}

int scaled(int px, const QWidget* w) { return px * base_units(w->font()).width() / 6; }

}  // namespace

QWidget* make_grid_view(ui::Control& c, QWidget* parent, const ActionRunner& run) {
  auto* view = new GridTable(parent);
  auto* model = new GridModel(view);
  view->setModel(model);
  view->setItemDelegate(new GridDelegate(view, model, run));
  view->horizontalHeader()->hide();
  view->verticalHeader()->hide();
  view->setShowGrid(false);
  view->setWordWrap(false);
  view->setSelectionMode(QAbstractItemView::NoSelection);
  view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(QFontMetrics(view->font()).height() + 6);
  view->make_panes();
  const int id = c.id();
  auto with_grid = [parent_window = &c.owner(), id, run](std::function<void(ui::Grid&)> f) {
    if (!run) return;
    run([parent_window, id, f] {
      if (ui::Grid* g = ui::grid_of(*parent_window, id)) f(*g);
    });
  };
  // A press that ended an edit the grid refused (and said so) asks nothing more of the grid.
  QObject::connect(view, &QTableView::clicked, view, [view, with_grid](const QModelIndex& index) {
    if (view->press_refused()) return;
    const int r = index.row(), col = index.column();
    with_grid([r, col](ui::Grid& g) {
      if (g.cell(r, col).control == CellKind::Check)
        g.tick(r, col);
      else
        g.click_cell(r, col);
    });
  });
  // Keys that move the view's current cell move the grid's (through validation).
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view, [view, with_grid](const QModelIndex& index) {
    if (view->refused()) return;
    const int r = index.row(), col = index.column();
    with_grid([r, col](ui::Grid& g) {
      g.move_to(r, col);
    });
  });
  QObject::connect(view, &QTableView::doubleClicked, view, [view, with_grid](const QModelIndex& index) {
    if (view->press_refused()) return;
    const int r = index.row(), col = index.column();
    with_grid([r, col](ui::Grid& g) { g.double_click(r, col); });
  });
  sync_grid_view(c, view);
  return view;
}

void sync_grid_view(const ui::Control& c, QWidget* w) {
  auto [view, model] = parts(w);
  const ui::Grid* grid = c.grid;
  if (model->grid == grid && (!grid || model->shown == grid->revision())) return;
  model->grid = grid;
  model->reset();
  if (!grid) return;
  model->shown = grid->revision();
  view->clearSpans();
  for (int col = 0; col <= grid->col_count(); ++col) {
    view->setColumnHidden(col, grid->col_hidden(col));
    view->setColumnWidth(col, scaled(grid->col_width(col), view));
  }
  for (const ui::Range& r : grid->covers())
    if (r.bottom >= r.top && r.right >= r.left && (r.bottom > r.top || r.right > r.left))
      view->setSpan(r.top, r.left, r.bottom - r.top + 1, r.right - r.left + 1);
  // A row whose texts break into lines (headers such as "Call-\nwaiting") is as high as they need.
  const int line = QFontMetrics(view->font()).height();
  for (int r = 0; r <= grid->row_count(); ++r) {
    int lines = 1;
    for (int col = 0; col <= grid->col_count(); ++col)
      if (!grid->col_hidden(col))
        lines = std::max(lines, static_cast<int>(std::count(grid->value(r, col).begin(), grid->value(r, col).end(), '\n')) + 1);
    view->setRowHeight(r, lines * line + 6);
  }
  view->horizontalHeader()->setSectionResizeMode(grid->user_resizes_cols() ? QHeaderView::Interactive : QHeaderView::Fixed);
  static_cast<GridTable*>(view)->sync_panes(*grid);
  if (grid->current_row() > 0) {
    const QSignalBlocker quiet(view->selectionModel());  // the model moved it already
    view->setCurrentIndex(model->index(grid->current_row(), grid->current_col()));
  }
}

std::vector<CellShot> grid_cells(const ui::Grid& grid, QWidget* w) {
  auto [view, model] = parts(w);
  std::vector<CellShot> cells;
  const QRect area = view->viewport()->rect();
  for (int r = 0; r <= grid.row_count(); ++r) {
    for (int col = 0; col <= grid.col_count(); ++col) {
      if (grid.col_hidden(col)) continue;
      const ui::CellStyle& s = grid.cell(r, col);
      CellShot cs;
      cs.row = r, cs.col = col;
      cs.text = grid.display_text(r, col);
      cs.control = control_name(s.control);
      cs.header = grid.is_header(r, col);
      cs.read_only = s.read_only;
      cs.enabled = s.enabled;
      cs.bold = s.bold;
      cs.align = s.align == ui::HAlign::Center ? "center" : s.align == ui::HAlign::Right ? "right" : "left";
      cs.text_colour = s.text_colour;
      cs.back_colour = s.back_colour;
      const QRect rect = view->visualRect(model->index(r, col));
      cs.in_view = rect.isValid() && area.contains(rect);
      if (rect.isValid() && draws_text(s.control) && !cs.text.empty()) {
        QFont f = view->font();
        f.setBold(s.bold);
        const int arrow = s.control == CellKind::DropList || s.control == CellKind::ComboBox ? rect.height() / 2 + 2 : 0;
        const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        const QFontMetrics fm(f);
        const QStringList lines = QString::fromStdString(cs.text).split(QLatin1Char('\n'));
        int widest = 0;
        for (const QString& l : lines) widest = std::max(widest, fm.horizontalAdvance(l));
        cs.clipped = widest + margin + arrow > rect.width() || static_cast<int>(lines.size()) * fm.height() > rect.height();
      }
      cells.push_back(std::move(cs));
    }
  }
  return cells;
}

}  // namespace platform::qtui
