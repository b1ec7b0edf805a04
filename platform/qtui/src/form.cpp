#include <algorithm>
// Model controls to widgets, their layout and the measure of clipped texts.
#include "form.h"

#include "fields.h"
#include "grid_view.h"
#include "icons.h"
#include "input.h"
#include "label_editor.h"

#include <QAbstractScrollArea>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QWindow>
#include <QShortcutEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QPainter>
#include <QSpinBox>
#include <QStyleHints>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QHelpEvent>
#include <QVBoxLayout>
#include <array>
#include <charconv>
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/trace.h"
#include "ui/access_letters.h"
#include "ui/completion.h"
#include "ui/list_control.h"
#include "ui/tree_control.h"

namespace platform::qtui {

using ui::Control;
using ui::Kind;

QString display_text(const std::string& utf8) {
  const QString s = QString::fromStdString(utf8);
  QString out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

QSize base_units(const QFont& font) {
  const QFontMetrics fm(font);
  const int avg = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(avg / 26 + 1) / 2, fm.height()};
}

namespace {
// The text a multi-line edit shows, as the model's UTF-8 bytes.
constexpr char kShownText[] = "shown-text";
}  // namespace

namespace {

const ui::ControlRes* control_res(const ui::ModuleResources& module, int tmpl, int id) {
  for (const auto& r : module.controls_of(tmpl))
    if (r.id == id) return &r;
  return nullptr;
}

// Data roles of list rows and cells drawn by the delegates below (kRuleRole and RuleDelegate in
// form.h).
constexpr int kTabsRole = Qt::UserRole + 2;  // list box: tab stops in pixels (QList<int>)


// Draws list-box texts split at tabs, each part from its tab stop.
class TabStopDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.contains('\t')) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const QList<int> stops = index.data(kTabsRole).value<QList<int>>();
    const QStringList parts = text.split('\t');
    const int margin = opt.widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    painter->save();
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    for (qsizetype i = 0; i < parts.size(); ++i) {
      const int x = i == 0 ? 0 : (i - 1 < stops.size() ? stops[i - 1] : 0);
      painter->drawText(opt.rect.adjusted(margin + x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, parts[i]);
    }
    painter->restore();
  }
};

// A dialog's list view or tree, which tells its owner of a person's clicks and keys as the
// platform's controls do: a click once the widget has made its selection (on the row under it;
// none below the rows), a double click in place of its second click, and each key before the
// widget moves for it (Enter, Escape and Tab are the dialog's). A selection a key made (Space,
// the arrows, Home, End) is told as a click on the current row is, so that what a page enables
// for a clicked selection it enables for one made by keys. A list whose labels can be edited
// opens the edit of its current row by F2, or by a second, slow click on the one selected row.
class InputTree : public QTreeWidget {
 public:
  explicit InputTree(QWidget* parent) : QTreeWidget(parent) {
    slow_click_.setSingleShot(true);
    QObject::connect(&slow_click_, &QTimer::timeout, this, [this] {
      if (on_begin_edit && slow_row_ >= 0) on_begin_edit(slow_row_);
    });
  }
  std::function<void(QTreeWidgetItem*)> on_click, on_double_click, on_key_select;
  std::function<void(unsigned vk, unsigned mods)> on_key;
  // The tip of a row the pointer rests on (LVN_GETINFOTIPA); empty: none.
  std::function<QString(QTreeWidgetItem*)> tip_of;
  // A person asks to edit row `row`'s label; the edit ends with the text typed (none: cancelled).
  std::function<void(int row)> on_begin_edit;
  std::function<void(int row, std::optional<std::string> text)> on_end_edit;

  // The editor stands over row `row`'s first column while that row's edit is open (-1: none).
  void show_label_edit(int row, const QString& text) {
    if (row < 0 || row >= topLevelItemCount()) {
      if (editor_) {
        const bool had_focus = editor_->hasFocus();
        editor_->hide();
        editor_->deleteLater();
        editor_ = nullptr;
        if (had_focus) setFocus(Qt::OtherFocusReason);  // the keys go back to the list
      }
      editor_row_ = -1;
      return;
    }
    // An open edit keeps what the person typed; it follows its row as rows come and go above it.
    const bool opens = !editor_;
    editor_row_ = row;
    if (opens) {
      editor_ = new LabelEditor(viewport(), /*ends_when_left=*/false, [this](std::optional<std::string> typed) {
        if (on_end_edit) on_end_edit(editor_row_, std::move(typed));
      });
      editor_->setText(text);
      editor_->selectAll();
    }
    QTreeWidgetItem* item = topLevelItem(row);
    scrollToItem(item);
    editor_->setGeometry(visualItemRect(item).intersected(QRect(0, 0, columnWidth(0), viewport()->height())));
    if (opens) {
      editor_->show();
      editor_->setFocus(Qt::OtherFocusReason);
    }
  }

 protected:
  bool viewportEvent(QEvent* event) override {
    if (event->type() != QEvent::ToolTip || !tip_of) return QTreeWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = tip_of(itemAt(help->pos()));
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, viewport());
    return true;
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      pressed_ = true, doubled_ = false;
      // A press on the one selected row, the current one, may be the slow click of an edit.
      QTreeWidgetItem* at = itemAt(event->position().toPoint());
      on_selected_ = at && event->modifiers() == Qt::NoModifier && at == currentItem() && at->isSelected() &&
                     selectedItems().size() == 1;
      slow_click_.stop();
    }
    QTreeWidget::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !std::exchange(pressed_, false)) return;
    if (std::exchange(doubled_, false)) return;  // the second click of a double click
    QTreeWidgetItem* at = itemAt(event->position().toPoint());
    if (on_click) on_click(at);
    // The edit opens once no second click has made the click a double click.
    if (std::exchange(on_selected_, false) && at && on_begin_edit) {
      slow_row_ = indexOfTopLevelItem(at);
      slow_click_.start(QApplication::doubleClickInterval());
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    slow_click_.stop();
    on_selected_ = false;
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    pressed_ = doubled_ = true;
    if (on_double_click) on_double_click(itemAt(event->position().toPoint()));
  }
  void keyPressEvent(QKeyEvent* event) override {
    // (The key is the owner's as well, as the platform tells it.)
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier && on_begin_edit && currentItem())
      on_begin_edit(indexOfTopLevelItem(currentItem()));
    const unsigned vk = virtual_key(*event);
    const bool own = vk && vk != ui::VK_RETURN && vk != ui::VK_ESCAPE && vk != ui::VK_TAB;
    if (on_key && own) on_key(vk, key_mods(event->modifiers()));
    const QList<QTreeWidgetItem*> before = selectedItems();
    QTreeWidget::keyPressEvent(event);
    if (own && on_key_select && selectedItems() != before) on_key_select(currentItem());
  }

 private:
  bool pressed_ = false, doubled_ = false;
  bool on_selected_ = false;  // the press came down on the one selected row
  QTimer slow_click_;
  int slow_row_ = -1;
  LabelEditor* editor_ = nullptr;
  int editor_row_ = -1;
};

// Presses a button by its access letter at once, as the platform's dialogs do: a push button is
// clicked where the focus stays; a check box or radio button takes the focus and is clicked.
class AccessLetterClick : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || static_cast<QShortcutEvent*>(event)->isAmbiguous()) return false;
    if (button->isEnabled() && button->isVisible()) {
      if (!qobject_cast<QPushButton*>(button)) button->setFocus(Qt::ShortcutFocusReason);
      button->click();
    }
    return true;
  }
};

}  // namespace

void click_on_access_letter(QAbstractButton* button) {
  static AccessLetterClick* filter = new AccessLetterClick(QCoreApplication::instance());
  button->installEventFilter(filter);
}

namespace {

// Marks the widgets a form draws, so that the letter filter knows a window's controls wherever
// their key goes (a combo box's line edit, a grid cell's editor, an address control's field).
constexpr const char* kFormRoot = "qtuiFormRoot";

// Alt and a letter that no enabled control of the window names reach the focused widget as a
// key press (Qt's shortcut map matched nothing: the letter is nobody's, or its control is
// greyed). A field would type it, a drop-down list or list would jump to it; in the platform's
// dialogs it does nothing but beep. AltGr (Ctrl+Alt) types as it should.
class StrayAccessLetter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (!(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::MetaModifier))) return false;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint()) return false;
    for (auto* w = qobject_cast<QWidget*>(watched); w; w = w->parentWidget())
      if (w->property(kFormRoot).toBool()) {
        if (!key->isAutoRepeat()) QApplication::beep();
        return true;
      }
    return false;
  }
};

void spend_stray_access_letters(QWidget* root) {
  static StrayAccessLetter* filter = [] {
    auto* f = new StrayAccessLetter(QCoreApplication::instance());
    qApp->installEventFilter(f);
    return f;
  }();
  (void)filter;
  root->setProperty(kFormRoot, true);
}

}  // namespace

namespace {

// What a widget's signals hand the model: an action on the window, run through the host's
// runner (none when drawing only).
class Acts {
 public:
  Acts(ui::Window& window, const ActionRunner& run) : window_(&window), run_(run) {}
  std::function<void()> operator()(std::function<void(ui::Window&)> f) const {
    return [window = window_, run = run_, f] {
      if (run) run([window, f] { f(*window); });
    };
  }

 private:
  ui::Window* window_;
  ActionRunner run_;
};

// Tells the window a notification `code` from control `id`.
void notify(ui::Window& w, int id, int code) {
  ui::NotifyBase nb;
  nb.id = id;
  nb.code = code;
  w.send_message(ui::WM_NOTIFY, static_cast<uintptr_t>(id), reinterpret_cast<intptr_t>(&nb));
}

QWidget* make_static(const Control& c, QWidget* parent) {
  auto* l = new QLabel(display_text(c.text), parent);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return l;
}

QWidget* make_multiline_edit(const Control& c, QWidget* parent, const Acts& act) {
  auto* e = new QPlainTextEdit(parent);
  e->setReadOnly(c.read_only());
  QObject::connect(e, &QPlainTextEdit::textChanged, e, [e, id = c.id(), act] {
    const QByteArray text = e->toPlainText().toUtf8();
    e->setProperty(kShownText, text);
    act([text, id](ui::Window& w) { w.type(id, text.toStdString()); })();
  });
  return e;
}

// A read-only field shows what the program put there, which the person cannot scroll to the end
// of: it keeps room for its text (as far as a line of 80 characters), and the page grows with it.
void keep_room_for_text(QLineEdit* e) {
  const QFontMetrics fm = e->fontMetrics();
  const QMargins margins = e->textMargins();
  QStyleOptionFrame frame;
  frame.initFrom(e);
  frame.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, e) : 0;
  const int text = std::min(fm.horizontalAdvance(e->text()), 80 * fm.averageCharWidth());
  const QSize contents(text + 2 * 2 + margins.left() + margins.right(), fm.height());  // the edit's own margins
  const int need = e->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, contents, e).width();
  if (need > e->minimumWidth()) e->setMinimumWidth(need);
}

QWidget* make_edit(const Control& c, QWidget* parent, const Acts& act) {
  if (c.style & ui::kStyleMultiline) return make_multiline_edit(c, parent, act);
  auto* e = new QLineEdit(parent);
  e->setReadOnly(c.read_only());
  if (c.style & ui::kStylePassword) e->setEchoMode(QLineEdit::Password);
  // Digits only, as many as the limit allows: a number of the platform's edits is a string of
  // digits (a call number), not a value with a bound.
  const bool digits = (c.style & ui::kStyleNumber) != 0;
  if (digits) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  guard_field(e, digits);
  QObject::connect(e, &QLineEdit::textEdited, e, [id = c.id(), act](const QString& t) {
    act([id, t](ui::Window& w) { w.type(id, t.toStdString()); })();
  });
  return e;
}

QWidget* make_check(const Control& c, QWidget* parent, const Acts& act) {
  auto* b = new QCheckBox(QString::fromStdString(c.text), parent);
  b->setTristate((c.style & ui::kStyleTriState) != 0);
  QObject::connect(b, &QCheckBox::clicked, b, act([id = c.id()](ui::Window& w) { w.click(id); }));
  return b;
}

// A radio button joins the group of the one before unless it starts a group.
QWidget* make_radio(const Control& c, QWidget* parent, QButtonGroup*& group, const Acts& act) {
  auto* b = new QRadioButton(QString::fromStdString(c.text), parent);
  if (!group || (c.style & ui::kStyleGroup)) group = new QButtonGroup(parent);
  group->addButton(b);
  QObject::connect(b, &QRadioButton::clicked, b, act([id = c.id()](ui::Window& w) { w.click(id); }));
  return b;
}

QWidget* make_button(const Control& c, QWidget* parent, const Acts& act) {
  auto* b = new QPushButton(QString::fromStdString(c.text), parent);
  // Enter presses the focused button, else the default one (see build_form).
  b->setAutoDefault(true);
  b->setDefault((c.style & ui::kStyleDefault) != 0);
  const int id = c.id();
  const std::function<void()> click = act([id](ui::Window& w) { w.click(id); });
  // A dialog's OK is not taken while an address of it is incomplete: the person is told.
  QObject::connect(b, &QPushButton::clicked, b, [b, id, click] {
    if (id == ui::IDOK && refuse_incomplete_address(b->window())) return;
    click();
  });
  return b;
}

QWidget* make_combo(const Control& c, QWidget* parent, const Acts& act) {
  auto* b = new QComboBox(parent);
  b->setEditable(c.kind() == Kind::ComboBox);
  b->setInsertPolicy(QComboBox::NoInsert);  // the list is the control's: Enter adds no entry
  // No inline completion: the field holds what was typed, and Enter in it, its text selected as
  // Tab leaves it, presses the window's default button (Qt's completer would take that Enter).
  if (b->isEditable()) b->setCompleter(nullptr);
  const int id = c.id();
  QObject::connect(b, &QComboBox::activated, b, [id, act](int index) {
    act([id, index](ui::Window& w) { w.select(id, index); })();
  });
  // What a person types into an editable one is its text (CBN_EDITUPDATE, CBN_EDITCHANGE).
  if (QLineEdit* edit = b->lineEdit()) {
    guard_field(edit, false);
    QObject::connect(edit, &QLineEdit::textEdited, b, [id, act](const QString& t) {
      act([id, t](ui::Window& w) { w.type(id, t.toStdString()); })();
    });
  }
  return b;
}

// The address as the platform's control gives it: blank when every field is, else each field's
// number (an empty one 0; OK refuses an incomplete address before the page takes it).
QWidget* make_address(const Control& c, QWidget* parent, const Acts& act) {
  auto* box = new AddressBox(parent);
  box->on_edit = [box, id = c.id(), act] {
    const std::array<uint8_t, 4> address = box->address();
    const bool blank = box->blank();
    act([id, address, blank](ui::Window& w) { w.set_ip(id, address, blank); })();
  };
  return box;
}

// A date or time picker's caret stands still while it has the focus, as the platform's pickers
// have no blinking caret: a running clock in it (a page's timer sets it every second) wakes the
// program for its tick alone, not twice more a second for the blink. Qt takes a field's blink
// period from the application when the field takes the focus (and as it changes): it is 0 while
// a picker has the focus, and what it was again as soon as the focus leaves; every other field
// blinks as before.
class Picker : public QDateTimeEdit {
 public:
  using QDateTimeEdit::QDateTimeEdit;
  ~Picker() override { steady(false); }  // (Qt's focus-out on deleting comes after this class)

 protected:
  void focusInEvent(QFocusEvent* e) override {
    steady(true);
    QDateTimeEdit::focusInEvent(e);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QDateTimeEdit::focusOutEvent(e);
    steady(false);
  }

 private:
  void steady(bool on) {
    if (on == steady_) return;
    steady_ = on;
    static int blink = 0;  // the application's period while a picker holds it
    QStyleHints* hints = QGuiApplication::styleHints();
    if (on) blink = hints->cursorFlashTime();
    hints->setCursorFlashTime(on ? 0 : blink);
  }
  bool steady_ = false;
};

QWidget* make_datetime(const Control& c, QWidget* parent, const Acts& act) {
  auto* d = new Picker(parent);
  // A running clock sets it every second: it paints itself over what it showed (its corners
  // keep the page's pixels), and the page and sheet behind it are not painted again each time.
  d->setAttribute(Qt::WA_OpaquePaintEvent);
  d->setTimeSpec(Qt::UTC);
  const bool time = (c.style & ui::kStyleTimeFormat) != 0;
  // A time picker shows its seconds too (a running clock moves in them), in the locale's order.
  QString time_format = QLocale().timeFormat(QLocale::ShortFormat);
  if (!time_format.contains(QLatin1Char('s'))) time_format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
  d->setDisplayFormat(time ? time_format : QLocale().dateFormat(QLocale::ShortFormat));
  d->setCalendarPopup(!time);
  // What the person changed is the part the picker shows: a time picker keeps the model's date,
  // a date picker its time of day, as the platform's pickers do (Qt's would put in a date of its
  // own when it reads its text again, a change the person never made).
  QObject::connect(d, &QDateTimeEdit::dateTimeChanged, d, [id = c.id(), act, time](const QDateTime& t) {
    act([id, t, time](ui::Window& w) {
      const QDateTime was = QDateTime::fromSecsSinceEpoch(w.ctl(id).datetime, Qt::UTC);
      const QDateTime now = time ? QDateTime(was.date(), t.time(), Qt::UTC) : QDateTime(t.date(), was.time(), Qt::UTC);
      if (now != was) w.set_time(id, now.toSecsSinceEpoch());
    })();
  });
  return d;
}

QWidget* make_progress(QWidget* parent) {
  auto* p = new QProgressBar(parent);
  p->setTextVisible(false);
  return p;
}

// The rows a person selects (click, Ctrl+click, Shift+click) are the model's selection, each
// change an LVN_ITEMCHANGED as the owner expects it; a header click is LVN_COLUMNCLICK.
void tell_selection_and_header(InputTree* t, int id, const Acts& act) {
  QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [t, id, act] {
    std::vector<bool> selected(static_cast<size_t>(t->topLevelItemCount()));
    for (int r = 0; r < t->topLevelItemCount(); ++r) selected[static_cast<size_t>(r)] = t->topLevelItem(r)->isSelected();
    const int current = t->currentItem() ? t->indexOfTopLevelItem(t->currentItem()) : -1;
    act([id, selected, current](ui::Window& w) {
      ui::Control& lc = w.ctl(id);
      if (!lc.list) return;
      const int rows = std::min(lc.list->count(), static_cast<int>(selected.size()));
      for (int r = 0; r < rows; ++r)
        lc.list->set_item_state(r, (selected[static_cast<size_t>(r)] ? ui::LVIS_SELECTED : 0u) | (r == current ? ui::LVIS_FOCUSED : 0u),
                                ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    })();
  });
  // The list tells the column clicked (and nothing when it has no sort header).
  QObject::connect(t->header(), &QHeaderView::sectionClicked, t, [id, act](int column) {
    act([id, column](ui::Window& w) {
      ui::Control& lc = w.ctl(id);
      if (lc.list && column >= 0 && column < lc.list->column_count())
        lc.list->column_click(column);
      else if (!lc.list)
        notify(w, id, ui::LVN_COLUMNCLICK);
    })();
  });
}

// A dialog's report list: its rows' check boxes, clicks, keys, selection and header clicks go
// to the list control as the platform's list view tells them.
QWidget* make_list_view(Control& c, QWidget* parent, const Acts& act) {
  const int id = c.id();
  auto* t = new InputTree(parent);
  t->setRootIsDecorated(false);
  t->setUniformRowHeights(true);
  if (c.list) {
    QStringList heads;
    for (int i = 0; i < c.list->column_count(); ++i) heads << QString::fromStdString(c.list->column(i).text);
    t->setHeaderLabels(heads);
    for (int i = 0; i < c.list->column_count(); ++i) t->setColumnWidth(i, c.list->column(i).width);
  } else {
    t->setHeaderHidden(true);
  }
  t->setItemDelegate(new RuleDelegate(t));
  QObject::connect(t, &QTreeWidget::itemChanged, t, [t, id, act](QTreeWidgetItem* item, int column) {
    if (column != 0 || !(item->flags() & Qt::ItemIsUserCheckable)) return;
    const int row = t->indexOfTopLevelItem(item);
    const bool on = item->checkState(0) == Qt::Checked;
    // The state's change alone: the click that made it is told when it ends.
    act([id, row, on](ui::Window& w) {
      ui::Control& lc = w.ctl(id);
      if (lc.list && row >= 0 && row < lc.list->count() && lc.list->checked(row) != on) lc.list->set_check(row, on);
    })();
  });
  auto row_of = [t](QTreeWidgetItem* item) { return item ? t->indexOfTopLevelItem(item) : -1; };
  // A row's tip, asked of the owner when the pointer rests on the row, as the platform's list
  // asks for it with info tips on.
  t->tip_of = [control = &c, handle = c.handle(), row_of](QTreeWidgetItem* item) {
    const int row = row_of(item);
    if (ui::Window::from_handle(handle) != control || !control->list || row < 0 || row >= control->list->count())
      return QString();
    return QString::fromStdString(control->list->info_tip(row));
  };
  t->on_click = [id, act, row_of](QTreeWidgetItem* item) {
    const int row = row_of(item);
    act([id, row](ui::Window& w) {
      ui::Control& lc = w.ctl(id);
      if (lc.list && row < lc.list->count()) lc.list->click(row);
    })();
  };
  t->on_double_click = [id, act, row_of](QTreeWidgetItem* item) {
    const int row = row_of(item);
    act([id, row](ui::Window& w) {
      ui::Control& lc = w.ctl(id);
      if (lc.list && row < lc.list->count()) lc.list->double_click(row);
    })();
  };
  t->on_key_select = t->on_click;
  t->on_key = [id, act](unsigned vk, unsigned mods) {
    act([id, vk, mods](ui::Window& w) { w.key(id, vk, mods); })();
  };
  // The label edit of a list that takes one: the owner is asked as the platform's list asks it
  // (it may refuse to open the edit, or refuse the text, which keeps the edit open).
  t->on_begin_edit = [id, act](int row) {
    act([id, row](ui::Window& w) {
      ui::Control& lc = w.ctl(id);
      if (lc.list && lc.list->style.edit_labels && row >= 0 && row < lc.list->count() && lc.list->editing() < 0)
        lc.list->begin_label_edit(row);
    })();
  };
  t->on_end_edit = [id, act](int row, std::optional<std::string> text) {
    act([id, row, text = std::move(text)](ui::Window& w) {
      ui::Control& lc = w.ctl(id);
      if (lc.list && lc.list->editing() == row) lc.list->end_label_edit(row, text);
    })();
  };
  tell_selection_and_header(t, id, act);
  return t;
}

QWidget* make_icon(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFixedSize(32, 32);
  return l;
}

QWidget* make_link(const Control& c, QWidget* parent, const Acts& act) {
  auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(display_text(c.text).toHtmlEscaped()), parent);
  l->setWordWrap(true);
  l->setTextFormat(Qt::RichText);
  QObject::connect(l, &QLabel::linkActivated, l, act([id = c.id()](ui::Window& w) { notify(w, id, ui::NM_CLICK); }));
  return l;
}

// A dialog's tree: checks, selection, expansion and clicks go to the tree control.
QWidget* make_tree(const Control& c, QWidget* parent, const Acts& act) {
  const int id = c.id();
  auto* t = new InputTree(parent);
  t->setHeaderHidden(true);
  t->setUniformRowHeights(true);
  // Items carry their model number in the user role.
  auto item_of = [](QTreeWidgetItem* it) { return static_cast<ui::TreeItem>(it->data(0, Qt::UserRole).toUInt()); };
  QObject::connect(t, &QTreeWidget::itemChanged, t, [id, act, item_of](QTreeWidgetItem* it, int) {
    const ui::TreeItem item = item_of(it);
    const bool on = it->checkState(0) == Qt::Checked;
    act([id, item, on](ui::Window& w) {
      ui::TreeControl& tree = *w.ctl(id).tree;
      if (tree.exists(item) && tree.checked(item) != on) tree.click_check(item);
    })();
  });
  QObject::connect(t, &QTreeWidget::currentItemChanged, t, [id, act, item_of](QTreeWidgetItem* it, QTreeWidgetItem*) {
    if (!it) return;
    const ui::TreeItem item = item_of(it);
    act([id, item](ui::Window& w) { w.ctl(id).tree->user_select(item); })();
  });
  QObject::connect(t, &QTreeWidget::itemExpanded, t, [id, act, item_of](QTreeWidgetItem* it) {
    const ui::TreeItem item = item_of(it);
    act([id, item](ui::Window& w) { w.ctl(id).tree->user_expand(item, ui::TVE_EXPAND); })();
  });
  QObject::connect(t, &QTreeWidget::itemCollapsed, t, [id, act, item_of](QTreeWidgetItem* it) {
    const ui::TreeItem item = item_of(it);
    act([id, item](ui::Window& w) { w.ctl(id).tree->user_expand(item, ui::TVE_COLLAPSE); })();
  });
  t->on_click = [id, act, item_of](QTreeWidgetItem* it) {
    const ui::TreeItem item = it ? item_of(it) : 0;
    act([id, item](ui::Window& w) {
      ui::TreeControl& tree = *w.ctl(id).tree;
      if (!item || tree.exists(item)) tree.click(item);
    })();
  };
  QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [id, act, item_of](QTreeWidgetItem* it, int) {
    const ui::TreeItem item = item_of(it);
    act([id, item](ui::Window& w) { w.ctl(id).tree->double_click(item); })();
  });
  return t;
}

QWidget* make_list_box(const Control& c, QWidget* parent, const Acts& act) {
  const int id = c.id();
  auto* l = new QListWidget(parent);
  l->setUniformItemSizes(true);
  l->setItemDelegate(new TabStopDelegate(l));
  const bool extended = (c.style & ui::kStyleExtendedSel) != 0;
  l->setSelectionMode(extended ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  QObject::connect(l, &QListWidget::itemSelectionChanged, l, [l, id, act, extended] {
    std::vector<int> rows;
    for (const QModelIndex& i : l->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    act([id, rows, extended](ui::Window& w) {
      if (extended)
        w.select_items(id, rows);
      else if (!rows.empty())
        w.select(id, rows.front());
    })();
  });
  QObject::connect(l, &QListWidget::itemDoubleClicked, l, [l, id, act](QListWidgetItem* it) {
    const int row = l->row(it);
    act([id, row](ui::Window& w) { w.double_click(id, row); })();
  });
  return l;
}

// Two arrow buttons stacked, as the platform's up-down control beside its buddy: no wider than
// a spin box's buttons and no taller than a spin box, however large the cell of a grid it sits
// in (a smaller rectangle of a template is kept).
QWidget* make_up_down(const Control& c, QWidget* parent, const Acts& act) {
  auto* box = new QWidget(parent);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  for (int delta : {1, -1}) {
    auto* b = new QToolButton(box);
    b->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    b->setAutoRepeat(true);
    QObject::connect(b, &QToolButton::clicked, b, act([id = c.id(), delta](ui::Window& w) { w.spin(id, delta); }));
    col->addWidget(b);
  }
  const QSpinBox spin;
  const QSize most(std::max(12, box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box) + 2),
                   std::max(12, spin.sizeHint().height()));
  box->setMinimumSize(12, 12);
  box->setMaximumSize(most);
  box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return box;
}

QWidget* make_tab(const Control& c, QWidget* parent, const Acts& act) {
  auto* b = new QTabBar(parent);
  b->setExpanding(false);
  b->setDrawBase(true);
  QObject::connect(b, &QTabBar::currentChanged, b, [id = c.id(), act](int index) {
    if (index >= 0) act([id, index](ui::Window& w) { w.select(id, index); })();
  });
  return b;
}

// The widget of control `c` by its kind, wired to the window through `run`; `group` is the
// group of radio buttons the next one may join.
QWidget* make_widget(ui::Window& window, Control& c, QWidget* parent, QButtonGroup*& group,
                     const ActionRunner& run) {
  const Acts act(window, run);
  switch (c.kind()) {
    case Kind::Static: return make_static(c, parent);
    case Kind::Edit: return make_edit(c, parent, act);
    case Kind::Check: return make_check(c, parent, act);
    case Kind::Radio: return make_radio(c, parent, group, act);
    case Kind::Button: return make_button(c, parent, act);
    case Kind::DropList:
    case Kind::ComboBox: return make_combo(c, parent, act);
    case Kind::IpAddress: return make_address(c, parent, act);
    case Kind::DateTime: return make_datetime(c, parent, act);
    case Kind::Progress: return make_progress(parent);
    case Kind::ListView: return make_list_view(c, parent, act);
    case Kind::Icon: return make_icon(parent);
    case Kind::Link: return make_link(c, parent, act);
    case Kind::Group: return new QGroupBox(QString::fromStdString(c.text), parent);
    case Kind::Grid: return make_grid_view(c, parent, run);
    case Kind::Tree: return make_tree(c, parent, act);
    case Kind::ListBox: return make_list_box(c, parent, act);
    case Kind::UpDown: return make_up_down(c, parent, act);
    case Kind::Tab: return make_tab(c, parent, act);
    case Kind::Custom: break;
  }
  auto* f = new QFrame(parent);
  f->setFrameShape(QFrame::StyledPanel);
  return f;
}

bool is_input(Kind k) {
  return k == Kind::Edit || k == Kind::DropList || k == Kind::ComboBox || k == Kind::IpAddress ||
         k == Kind::DateTime || k == Kind::Progress || k == Kind::ListView || k == Kind::Grid || k == Kind::Tree ||
         k == Kind::ListBox;
}

// The widget a label names and its access letter focuses: an address control's first field.
QWidget* label_target(QWidget* w) {
  auto* box = dynamic_cast<AddressBox*>(w);
  return box ? box->field(0) : w;
}

bool is_dialog_button(int id) { return id == ui::IDOK || id == ui::IDCANCEL || id == ui::IDHELP; }

// A horizontal line that starts a new group of controls.
QFrame* group_line(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

void layout_automatically(ui::Window& window, Form& form, const std::vector<int>& ids,
                          const std::set<int>& new_groups, QVBoxLayout* outer) {
  auto* rows = new QFormLayout;
  rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  rows->setRowWrapPolicy(QFormLayout::DontWrapRows);
  outer->addLayout(rows);
  QDialogButtonBox* box = nullptr;

  QLabel* pending_label = nullptr;  // a "Label:" waiting for its input control
  QHBoxLayout* last_row = nullptr;  // the row another push button joins
  auto flush_label = [&] {
    if (pending_label) rows->addRow(pending_label);
    pending_label = nullptr;
  };
  for (int id : ids) {
    const Control& c = window.ctl(id);
    QWidget* w = form.widgets.at(id);
    if (new_groups.count(id) && !(c.kind() == Kind::Button && is_dialog_button(id))) {
      flush_label();
      rows->addRow(group_line(form.root));
      last_row = nullptr;
    }
    if (c.kind() == Kind::Button && is_dialog_button(id)) {
      if (!box) box = new QDialogButtonBox(form.root);
      box->addButton(static_cast<QPushButton*>(w), id == ui::IDOK    ? QDialogButtonBox::AcceptRole
                                                   : id == ui::IDHELP ? QDialogButtonBox::HelpRole
                                                                      : QDialogButtonBox::RejectRole);
      continue;
    }
    // A layout may squeeze a button below its caption; it keeps at least the caption's room.
    if (c.kind() == Kind::Button) w->setMinimumWidth(w->sizeHint().width());
    if (c.kind() == Kind::Button && last_row) {
      last_row->addWidget(w);
      continue;
    }
    if (c.kind() == Kind::Static && display_text(c.text).trimmed().endsWith(':')) {
      flush_label();
      pending_label = static_cast<QLabel*>(w);
      pending_label->setWordWrap(false);
      continue;
    }
    auto* row = new QHBoxLayout;
    row->addWidget(w, 1);
    if (pending_label && is_input(c.kind())) {
      pending_label->setBuddy(label_target(w));
      rows->addRow(pending_label, row);
      pending_label = nullptr;
    } else {
      flush_label();
      rows->addRow(row);
    }
    last_row = row;
  }
  flush_label();
  if (box) outer->addWidget(box);
}

// A control's grid place from its hints.
struct GridPlace {
  bool placed = false;  // "row" given
  int row = 0, col = 0, span = 1;
  bool new_group = false;
};

constexpr int kGridLimit = 99;  // highest row or column, widest span (the table generator's limit)

int trace_channel() {
  static const TraceChannel channel = trace_register("qtui");
  return channel;
}

// Reads "row=N;col=N;span=N;newgroup" from a control's hints; the words other parts of the
// drawing read (popup, selected, name) are passed over. The table generator refuses bad hints,
// so a bad word here comes from a table built by other means: it is traced and left out.
GridPlace grid_place(std::string_view hints, int tmpl, int id) {
  GridPlace place;
  bool has_col = false;
  auto warn = [&](std::string_view word, const char* why) {
    trace(trace_channel(), 1, "template %d, control %d: hint \"%.*s\" %s", tmpl, id, static_cast<int>(word.size()),
          word.data(), why);
  };
  auto trim = [](std::string_view v) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
  };
  while (!hints.empty()) {
    const size_t end = std::min(hints.find(';'), hints.size());
    const std::string_view word = trim(hints.substr(0, end));
    hints.remove_prefix(std::min(end + 1, hints.size()));
    if (word.empty()) continue;
    const size_t eq = word.find('=');
    const std::string_view name = trim(word.substr(0, eq));
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : trim(word.substr(eq + 1));
    if (name == "popup" || name == "selected" || name == "name" || name == "lines") continue;
    if (name == "newgroup") {
      if (eq != std::string_view::npos) warn(word, "takes no value");
      else place.new_group = true;
      continue;
    }
    if (name != "row" && name != "col" && name != "span") {
      warn(word, "is unknown");
      continue;
    }
    int n = -1;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    const int low = name == "span" ? 1 : 0;
    if (value.empty() || ec != std::errc{} || ptr != value.data() + value.size() || n < low || n > kGridLimit) {
      warn(word, name == "span" ? "is no number from 1 to 99" : "is no number from 0 to 99");
      continue;
    }
    if (name == "row") place.placed = true, place.row = n;
    else if (name == "col") has_col = true, place.col = n;
    else place.span = n;
  }
  if (!place.placed && (has_col || place.span != 1)) warn("col/span", "needs a row; the control is placed automatically");
  if (place.placed && place.col + place.span - 1 > kGridLimit) {
    warn("span", "reaches past column 99; it is cut there");
    place.span = kGridLimit - place.col + 1;
  }
  return place;
}

// The number of "lines=N" in a control's hints; 0 when none (the table generator checks it).
int lines_hint(std::string_view hints) {
  const size_t at = hints.find("lines=");
  if (at == std::string_view::npos || (at > 0 && hints[at - 1] != ';' && hints[at - 1] != ' ')) return 0;
  int n = 0;
  const std::string_view value = hints.substr(at + 6);
  std::from_chars(value.data(), value.data() + value.size(), n);
  return std::clamp(n, 0, 20);
}

// Lays out the controls whose hints give them a row on a grid, each group of rows after a line;
// the others follow in the automatic layout.
void layout_with_hints(ui::Window& window, Form& form, int tmpl, const std::map<int, GridPlace>& places) {
  auto* outer = new QVBoxLayout(form.root);
  auto* grid = new QGridLayout;
  outer->addLayout(grid);
  // A row that starts a group gets a line above it (none above the first row); the lines take
  // grid rows of their own.
  std::set<int> rows, group_rows;
  std::set<int> auto_groups;
  std::vector<int> rest;
  for (int id : window.control_ids()) {
    const GridPlace& p = places.at(id);
    if (!p.placed) {
      rest.push_back(id);
      if (p.new_group) auto_groups.insert(id);
      continue;
    }
    rows.insert(p.row);
    if (p.new_group) group_rows.insert(p.row);
  }
  const int first_row = *rows.begin();
  int columns = 1;
  for (const auto& [id, p] : places)
    if (p.placed) columns = std::max(columns, p.col + p.span);
  auto grid_row = [&](int row) {
    int lines = 0;
    for (int g : group_rows)
      if (g > first_row && g <= row) ++lines;
    return row + lines;
  };
  for (int g : group_rows) {
    if (g <= first_row) continue;
    Form::GroupLine line;
    line.line = group_line(form.root);
    const auto next = group_rows.upper_bound(g);
    for (const auto& [id, p] : places) {
      if (!p.placed) continue;
      if (p.row < g) line.above.push_back(id);
      else if (next == group_rows.end() || p.row < *next) line.group.push_back(id);
    }
    grid->addWidget(line.line, grid_row(g) - 1, 0, 1, columns);
    form.group_lines.push_back(std::move(line));
  }

  std::set<std::pair<int, int>> taken;
  for (int id : window.control_ids()) {
    const GridPlace& p = places.at(id);
    if (!p.placed) continue;
    const Control& c = window.ctl(id);
    QWidget* w = form.widgets.at(id);
    for (int col = p.col; col < p.col + p.span; ++col)
      if (!taken.insert({p.row, col}).second)
        trace(trace_channel(), 1, "template %d, control %d: row %d, column %d is taken already", tmpl,
              id, p.row, col);
    if (c.kind() == Kind::Static && display_text(c.text).trimmed().endsWith(':')) {
      auto* label = static_cast<QLabel*>(w);  // a label stays on one line beside its control
      label->setWordWrap(false);
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // A layout may squeeze a button below its caption; it keeps at least the caption's room.
    if (c.kind() == Kind::Button) w->setMinimumWidth(w->sizeHint().width());
    grid->addWidget(w, grid_row(p.row), p.col, 1, p.span);
  }
  if (rest.empty()) {
    outer->addStretch(1);  // the grid keeps its rows' heights at the top of a taller page
    return;
  }
  layout_automatically(window, form, rest, auto_groups, outer);
}

}  // namespace

namespace {

// Whether `text` marks an access letter ("&&" is a '&').
bool marks_letter(const std::string& text) { return !ui::access_letter(text).empty(); }

// Where `letter` stands in `text` as the access letter: the first word that starts with it, else
// its first place; -1 when it is not there.
qsizetype letter_place(const QString& text, const QString& letter) {
  qsizetype any = -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.mid(i, 1).toLower() != letter) continue;
    if (i == 0 || !text[i - 1].isLetterOrNumber()) return i;
    if (any < 0) any = i;
  }
  return any;
}

// The captions that take an access letter: a label that names a field, a check box, a radio
// button, a push button other than the dialog's own (OK, Cancel and Help have Enter and Escape).
bool takes_letter(const Control& c, QWidget* w) {
  switch (c.kind()) {
    case Kind::Static: return static_cast<QLabel*>(w)->buddy() != nullptr;
    case Kind::Check:
    case Kind::Radio: return true;
    case Kind::Button: return !is_dialog_button(c.id());
    default: return false;
  }
}

// Gives each caption that takes a letter and marks none the first free letter of its words (else
// of its text), the letters of the others and of `reserved` taken first.
void give_access_letters(ui::Window& window, Form& form, const std::vector<std::string>& reserved) {
  std::set<QString> taken;
  for (const std::string& r : reserved)
    if (const std::string l = ui::access_letter(r); !l.empty()) taken.insert(QString::fromStdString(l).toLower());
  for (int id : window.control_ids())
    if (const Control& c = window.ctl(id); marks_letter(c.text))
      taken.insert(QString::fromStdString(ui::access_letter(c.text)).toLower());
  for (int id : window.control_ids()) {
    const Control& c = window.ctl(id);
    if (marks_letter(c.text) || !takes_letter(c, form.widgets.at(id))) continue;
    const QString text = display_text(c.text);
    QString chosen;
    for (int pass = 0; pass < 2 && chosen.isEmpty(); ++pass)
      for (qsizetype i = 0; i < text.size() && chosen.isEmpty(); ++i) {
        const QString letter = text.mid(i, 1).toLower();
        const bool word_start = i == 0 || !text[i - 1].isLetterOrNumber();
        if (text[i].isLetterOrNumber() && (pass == 1 || word_start) && !taken.count(letter)) chosen = letter;
      }
    if (chosen.isEmpty()) continue;  // every letter of it is another's
    taken.insert(chosen);
    form.letters[id] = chosen;
  }
}

}  // namespace

namespace {

// While the form is drawn from the model (sync_form, focus_first_field), the focus moves that
// come of it (a field hidden or greyed hands the focus on) are told to the window once the
// drawing is over, not inside it.
int drawing_depth = 0;
struct Drawing {
  Drawing() { ++drawing_depth; }
  ~Drawing() { --drawing_depth; }
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;
};

// Tells the window where the focus is among its controls, as the platform's controls tell their
// dialog: the focus moving into a control, from one to another or out of them to another widget
// of the same window (a sheet's button, another page) goes to the model's set_focus, which raises
// the kill-focus of the control left and the set-focus of the one entered (EN_, CBN_, NM_KILLFOCUS
// and SETFOCUS by kind). The focus leaving for another window (a box over this one, a menu, a
// drop-down list) moves nothing, as the window keeps its focused control. A control's completion
// list closes when the focus leaves the control, and Escape in the control closes it (the window
// keeps its Escape for when no list is open).
// The virtual key a key press in a field is to a drop-down list's owner: the keys of the list
// unmodified (also from the keypad), a letter or digit as its upper-case character, 0 for
// anything else (a key that only ends a move in the list).
unsigned list_vk(const QKeyEvent& key) {
  const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
  const int k = key.key();
  if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
    return (mods & ~Qt::ShiftModifier) == Qt::NoModifier ? static_cast<unsigned>(k) : 0u;
  if (mods != Qt::NoModifier) return 0;
  switch (k) {
    case Qt::Key_Up: return ui::VK_UP;
    case Qt::Key_Down: return ui::VK_DOWN;
    case Qt::Key_PageUp: return ui::VK_PRIOR;
    case Qt::Key_PageDown: return ui::VK_NEXT;
    case Qt::Key_Home: return ui::VK_HOME;
    case Qt::Key_End: return ui::VK_END;
    case Qt::Key_Return:
    case Qt::Key_Enter: return ui::VK_RETURN;
    case Qt::Key_Escape: return ui::VK_ESCAPE;
    case Qt::Key_Backspace: return ui::VK_BACK;
    case Qt::Key_Delete: return ui::VK_DELETE;
    default: return 0;
  }
}

class FocusWatch : public QObject {
 public:
  FocusWatch(ui::Window& window, const Form& form, ActionRunner run)
      : QObject(form.root), window_(&window), handle_(window.handle()), root_(form.root), run_(std::move(run)) {
    for (const auto& [id, w] : form.widgets) ids_[w] = id;
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !root_->isAncestorOf(w)) return false;
    if (type == QEvent::KeyPress) return list_keys(w, static_cast<QKeyEvent*>(event));
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Another window took the keys (a box, a menu, a drop-down list): the window's focus stays.
    if (type == QEvent::FocusOut && (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)) return false;
    const bool person = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                        reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason ||
                        reason == Qt::ActiveWindowFocusReason;
    if (person && drawing_depth == 0) {
      tell();
    } else if (!pending_) {
      pending_ = true;
      QMetaObject::invokeMethod(
          this, [this] {
            pending_ = false;
            tell();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  // The control whose widget is `w` or holds it; 0 for none.
  int control_of(QWidget* w) const {
    for (; w && w != root_; w = w->parentWidget())
      if (const auto found = ids_.find(w); found != ids_.end()) return found->second;
    return 0;
  }

  // Tells the window where the focus is now, when that is not where the window has it.
  void tell() {
    if (ui::Window::from_handle(handle_) != window_) return;  // the window has gone
    QWidget* now = QApplication::focusWidget();
    if (!now) return;
    const int target = control_of(now);
    // Outside the window's controls: in another window nothing moved for this one.
    if (target == 0 && now->window() != root_->window()) return;
    const int left = window_->focus();
    if (target == left || (target && !window_->find(target))) return;
    ui::Window* window = window_;
    run_([window, target, left] {
      window->set_focus(target);
      if (Control* c = window->find(left); c && c->popup.visible && window->focus() != left) c->popup.visible = false;
    });
  }

  // A key in a call-number field goes first to the owner of its list (moving in the list,
  // Enter, Escape; ui::set_popup_keys), and is spent when the owner takes it. Escape in a
  // control whose completion list is open closes the list and is spent.
  bool list_keys(QWidget* w, QKeyEvent* key) {
    if (ui::Window::from_handle(handle_) != window_) return false;
    const int id = control_of(w);
    const Control* c = id ? window_->find(id) : nullptr;
    if (!c) return false;
    if (c->kind() == Kind::Edit && c->call_number) {
      const ui::Handle edit = c->handle();
      const unsigned vk = list_vk(*key);
      bool spent = false;
      run_([edit, vk, &spent] { spent = ui::press_popup_key(edit, vk); });
      if (spent) return true;
      if (ui::Window::from_handle(handle_) != window_) return false;
      c = window_->find(id);
      if (!c) return false;
    }
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
    if (!c->popup.visible) return false;
    ui::Window* window = window_;
    run_([window, id] {
      if (Control* open = window->find(id)) open->popup.visible = false;
    });
    return true;
  }

  ui::Window* window_;
  ui::Handle handle_;
  QWidget* root_;
  ActionRunner run_;
  std::map<QWidget*, int> ids_;
  bool pending_ = false;
};

}  // namespace

QString caption_of(const Control& c, const Form& form) {
  const auto given = form.letters.find(c.id());
  if (given == form.letters.end() || marks_letter(c.text)) return QString::fromStdString(c.text);
  // The text as shown ("&&" as '&') with its '&'s doubled again and the letter marked.
  const QString shown = display_text(c.text);
  const qsizetype at = letter_place(shown, given->second);
  QString out;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (i == at) out += QLatin1Char('&');
    out += shown[i] == QLatin1Char('&') ? QStringLiteral("&&") : QString(shown[i]);
  }
  return out;
}

Form build_form(ui::Window& window, const ui::ModuleResources* module, int tmpl, QWidget* root,
                const ActionRunner& run, const std::vector<std::string>& reserved) {
  Form form;
  form.root = root;
  form.window = &window;
  form.run = run;
  spend_stray_access_letters(root);
  QButtonGroup* group = nullptr;
  bool rects = false;
  for (int id : window.control_ids()) {
    Control& c = window.ctl(id);
    QWidget* w = form.widgets[id] = make_widget(window, c, root, group, run);
    if (auto* button = qobject_cast<QAbstractButton*>(w)) click_on_access_letter(button);
    // A right click on a control without a menu of its own is the window's WM_CONTEXTMENU for
    // that control, as the platform hands it to the dialog; edits keep their own menu.
    if (run && c.kind() != Kind::Edit && c.kind() != Kind::ComboBox && c.kind() != Kind::IpAddress &&
        c.kind() != Kind::DateTime && c.kind() != Kind::Grid) {
      auto* area = qobject_cast<QAbstractScrollArea*>(w);
      QWidget* clicked = area ? area->viewport() : w;
      w->setContextMenuPolicy(Qt::CustomContextMenu);
      QObject::connect(w, &QWidget::customContextMenuRequested, w, [&window, clicked, id, run](const QPoint& at) {
        const QPoint screen = clicked->mapToGlobal(at);
        run([&window, id, screen] { window.context_menu(id, ui::Point{screen.x(), screen.y()}); });
      });
    }
    const ui::ControlRes* r = module ? control_res(*module, tmpl, id) : nullptr;
    if (r && r->rect.width() > 0) rects = true;
    // A label that keeps room for the lines of the texts its page sets ("lines=N"), so that the
    // window is as large as it needs from the start and a longer text is not cut.
    if (const int lines = r && r->hints ? lines_hint(r->hints) : 0; lines > 0 && c.kind() == Kind::Static)
      w->setMinimumHeight(lines * w->fontMetrics().lineSpacing() + 2 * static_cast<QLabel*>(w)->margin());
  }
  form.absolute = rects;
  // A dialog without a default button has OK as its default, as the platform's dialogs do.
  const auto& ctls = window.control_ids();
  const bool has_default = std::any_of(ctls.begin(), ctls.end(), [&](int id) {
    const Control& c = window.ctl(id);
    return c.kind() == Kind::Button && (c.style & ui::kStyleDefault);
  });
  if (!has_default && window.find(ui::IDOK) && window.ctl(ui::IDOK).kind() == Kind::Button)
    static_cast<QPushButton*>(form.widgets.at(ui::IDOK))->setDefault(true);
  // A label's mnemonic focuses the input control after it in tab order, as in a template; a grid
  // row's label ("Number:") before column headings (labels without ':', the first without a
  // mnemonic of its own) focuses the first field after the headings.
  const auto& ids = window.control_ids();
  auto has_mnemonic = [](const Control& c) { return display_text(c.text).size() != QString::fromStdString(c.text).size(); };
  auto heading = [&](size_t k) {
    const Control& h = window.ctl(ids[k]);
    return h.kind() == Kind::Static && !display_text(h.text).trimmed().endsWith(':');
  };
  for (size_t i = 0; i + 1 < ids.size(); ++i) {
    const Control& c = window.ctl(ids[i]);
    if (c.kind() != Kind::Static || !has_mnemonic(c)) continue;
    size_t field = i + 1;
    if (display_text(c.text).trimmed().endsWith(':') && heading(field) && !has_mnemonic(window.ctl(ids[field])))
      while (field < ids.size() && heading(field)) ++field;
    if (field < ids.size() && is_input(window.ctl(ids[field]).kind()))
      static_cast<QLabel*>(form.widgets.at(ids[i]))->setBuddy(label_target(form.widgets.at(ids[field])));
  }
  if (rects) {
    const QSize bu = base_units(root->font());
    auto px = [&](int x) { return x * bu.width() / 4; };
    auto py = [&](int y) { return y * bu.height() / 8; };
    int right = 0, bottom = 0;
    for (auto& [id, w] : form.widgets) {
      const ui::ControlRes* r = control_res(*module, tmpl, id);
      if (!r) continue;
      int height = py(r->rect.height());
      // A drop list's template height counts its open list; closed it is one line high.
      if (r->kind == Kind::DropList || r->kind == Kind::ComboBox) height = std::min(height, w->sizeHint().height());
      w->setGeometry(px(r->rect.left), py(r->rect.top), px(r->rect.width()), height);
      right = std::max(right, w->geometry().right() + 1);
      bottom = std::max(bottom, w->geometry().bottom() + 1);
    }
    const ui::DialogRes* d = module->find_dialog(tmpl);
    if (d && d->rect.width() > 0)
      root->setFixedSize(px(d->rect.width()), py(d->rect.height()));
    else
      root->setFixedSize(right + px(7), bottom + py(7));
  } else {
    std::map<int, GridPlace> places;
    bool grid = false;
    std::set<int> new_groups;
    for (int id : ids) {
      const ui::ControlRes* r = module ? control_res(*module, tmpl, id) : nullptr;
      places[id] = grid_place(r && r->hints ? r->hints : "", tmpl, id);
      grid = grid || places[id].placed;
      if (places[id].new_group) new_groups.insert(id);
    }
    if (grid) {
      layout_with_hints(window, form, tmpl, places);
    } else {
      auto* outer = new QVBoxLayout(root);
      layout_automatically(window, form, ids, new_groups, outer);
    }
  }
  give_access_letters(window, form, reserved);
  sync_form(window, form);
  if (run) new FocusWatch(window, form, run);
  return form;
}

std::vector<std::string> cut_headers(QTreeView* view) {
  std::vector<std::string> out;
  const QAbstractItemModel* model = view->model();
  if (!model || view->isHeaderHidden()) return out;
  const QHeaderView* header = view->header();
  const int room = view->viewport()->width();
  for (int c = 0; c < model->columnCount(); ++c) {
    if (view->isColumnHidden(c)) continue;
    const QString head = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    if (head.isEmpty()) continue;
    const int need = header_need(view, c);
    const int left = header->sectionViewportPosition(c);
    // Cut where the list has room for the whole text right of the column.
    if (need > view->columnWidth(c) && left + need <= room)
      out.push_back("header " + std::to_string(c) + ": " + head.toStdString());
  }
  return out;
}

namespace {

// The widget that takes the focus for control `id`, as Tab enters it; null when it cannot.
QWidget* focus_widget_of(ui::Window& window, const Form& form, int id) {
  const Control* c = window.find(id);
  auto at = form.widgets.find(id);
  if (!c || at == form.widgets.end() || !c->visible || !c->enabled) return nullptr;
  QWidget* w = at->second;
  if (c->kind() == Kind::IpAddress) w = static_cast<AddressBox*>(w)->field(0);
  if (!w || !w->isVisibleTo(form.root) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) return nullptr;
  // A group of radio buttons is entered at its chosen one.
  if (auto* radio = qobject_cast<QRadioButton*>(w); radio && radio->group() && radio->group()->checkedButton())
    return radio->group()->checkedButton();
  return w;
}

// A focus the window moved itself since the last drawing (the field a refusal names, a page's
// set_focus) goes to that control's widget, as the platform's SetFocus hands it the keys; a move
// the person made is in the window already and moves nothing. A window not active takes it as
// the widget it gives the keys to when it is active again (after a box over it).
void follow_window_focus(ui::Window& window, Form& form) {
  const int now = window.focus();
  if (form.drawn_focus == now || !now) return;
  QWidget* w = focus_widget_of(window, form, now);
  if (!w || !w->isVisible()) return;  // a page not shown yet: when it is
  form.drawn_focus = now;
  for (QWidget* f = w->window()->focusWidget(); f; f = f->parentWidget())
    if (f == form.widgets.at(now)) return;  // there already (a field of an address control)
  w->setFocus(Qt::OtherFocusReason);
  // A refused text is selected whole (the window's selection), so that what is typed next
  // replaces it.
  const Control& c = window.ctl(now);
  if (auto* e = qobject_cast<QLineEdit*>(w); e && c.selection.first == 0 && c.selection.second < 0) e->selectAll();
}

}  // namespace

bool focus_first_field(ui::Window& window, Form& form) {
  const Drawing drawing;
  auto takes_focus = [&](int id) { return focus_widget_of(window, form, id); };
  QWidget* first = window.focus() ? takes_focus(window.focus()) : nullptr;
  for (int id : window.control_ids()) {
    if (first) break;
    if (window.ctl(id).kind() != Kind::Button) first = takes_focus(id);
  }
  if (!first) return false;
  first->setFocus(Qt::TabFocusReason);  // an edit entered so has its text selected
  return true;
}

ui::IconRef row_icon(ui::ListControl& list, int row) {
  if (!list.small_images) return {};
  const int image = list.item_image(row);
  if (image < 0 || image >= list.small_images->count()) return {};
  ui::IconRef icon = list.small_images->at(image);
  icon.size = list.small_images->size();
  return icon;
}

namespace {

int packed_look(const ui::CellLook& look) {
  return (look.bold ? kLookBold : 0) | (look.italic ? kLookItalic : 0) | (look.rule ? kLookRule : 0);
}

}  // namespace

// The list's columns and rows as the model holds them (texts the owner supplies are asked for),
// with their check boxes, icons and the looks the owner's custom draw gives each cell; the
// widget is rebuilt only when something differs.
bool sync_list(ui::ListControl& list, QTreeWidget* t, const std::vector<ui::IconRef>* icons) {
  QStringList heads;
  for (int i = 0; i < list.column_count(); ++i) heads << QString::fromStdString(list.column(i).text);
  const int columns = std::max<int>(1, static_cast<int>(heads.size()));
  bool same_heads = t->columnCount() == columns && !t->isHeaderHidden();
  for (int i = 0; same_heads && i < static_cast<int>(heads.size()); ++i)
    same_heads = t->headerItem()->text(i) == heads[i];
  // A list in list or icon view without columns shows no header.
  if (heads.isEmpty() && list.style.view != ui::ListViewType::Report) t->setHeaderHidden(true);
  if (!heads.isEmpty() && !same_heads) {
    t->setHeaderHidden(false);
    t->setHeaderLabels(heads);
    for (int i = 0; i < list.column_count(); ++i) t->setColumnWidth(i, list.column(i).width);
  }
  struct Row {
    std::vector<std::string> texts;  // as the list answered; made Qt strings only for new items
    int check = -1;
    const RowIconCache::Icon* icon = nullptr;
  };
  RowIconCache shared_icons;
  auto read_row = [&](int r, Row& row) {
    row.texts.resize(static_cast<size_t>(columns));
    for (int col = 0; col < columns; ++col) row.texts[static_cast<size_t>(col)] = list.item_text(r, col);
    row.check = list.style.check_boxes ? (list.checked(r) ? 1 : 0) : -1;
    row.icon = &shared_icons.of(icons && static_cast<size_t>(r) < icons->size() && (*icons)[static_cast<size_t>(r)].id != 0
                                    ? (*icons)[static_cast<size_t>(r)]
                                    : row_icon(list, r));
  };
  // The looks as one paint of the whole list asks them (not the list's stages per cell).
  list.cache_hint(0, list.count() - 1);
  const std::vector<ui::CellLook> looks = list.row_looks(columns);
  auto look_at = [&](int r, int col) -> const ui::CellLook& {
    return looks[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(col)];
  };
  // A list that shows its rows already (a picture's fill after the open's) is compared row by
  // row through one scratch row: nothing is kept or made for it.
  Row row;
  bool same = t->topLevelItemCount() == list.count();
  for (int r = 0; same && r < list.count(); ++r) {
    read_row(r, row);
    QTreeWidgetItem* it = t->topLevelItem(r);
    if (row.check >= 0 && (!(it->flags() & Qt::ItemIsUserCheckable) || (it->checkState(0) == Qt::Checked) != (row.check == 1)))
      same = false;
    if (it->data(0, kIconRole).toString() != row.icon->name) same = false;
    for (int col = 0; same && col < columns; ++col) {
      const ui::CellLook& want = look_at(r, col);
      const QString shown = it->text(col);
      same = it->data(col, kLookRole).toInt() == packed_look(want) &&
             (want.rule ? shown.isEmpty() : QAnyStringView::equal(shown, QUtf8StringView(row.texts[static_cast<size_t>(col)])));
    }
  }
  if (!same) {
    const QSignalBlocker quiet_items(t);
    // One layout and paint after the rows are in, not one per change on the way.
    const bool updates = t->updatesEnabled();
    t->setUpdatesEnabled(false);
    t->clear();
    QList<QTreeWidgetItem*> made;
    made.reserve(list.count());
    auto colour = [](uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    QFont marked[4];  // the list's font with the bold and italic marks a cell asks for
    for (int m = 1; m < 4; ++m) {
      marked[m] = t->font();
      marked[m].setBold((m & 1) != 0);
      marked[m].setItalic((m & 2) != 0);
    }
    for (int r = 0; r < list.count(); ++r) {
      read_row(r, row);
      auto* it = new QTreeWidgetItem;
      for (int col = 0; col < columns; ++col) {
        const ui::CellLook& look = look_at(r, col);
        if (const int packed = packed_look(look)) it->setData(col, kLookRole, packed);
        if (look.rule) {
          it->setData(col, kRuleRole, true);
          continue;
        }
        it->setText(col, QString::fromStdString(row.texts[static_cast<size_t>(col)]));
        if (look.bold || look.italic) it->setFont(col, marked[packed_look(look) & (kLookBold | kLookItalic)]);
        if (look.text_colour != ui::CLR_DEFAULT) it->setForeground(col, colour(look.text_colour));
        if (look.back_colour != ui::CLR_DEFAULT) it->setBackground(col, colour(look.back_colour));
      }
      if (row.check >= 0) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(0, row.check == 1 ? Qt::Checked : Qt::Unchecked);
      }
      if (!row.icon->icon.isNull()) {
        it->setIcon(0, row.icon->icon);
        it->setData(0, kIconRole, row.icon->name);
      }
      made.push_back(it);
    }
    // All rows in one insertion: the view lays itself out once, not once per row.
    t->addTopLevelItems(made);
    t->setUpdatesEnabled(updates);
  }
  const QSignalBlocker quiet(t->selectionModel());
  // Only the rows whose selection differs: selecting an item costs a selection-model change,
  // and a long list has few selected rows.
  int focused = -1;
  for (int r = 0; r < list.count(); ++r) {
    QTreeWidgetItem* it = t->topLevelItem(r);
    const bool want = (list.item_state(r) & ui::LVIS_SELECTED) != 0;
    if (it->isSelected() != want) it->setSelected(want);
    if (focused < 0 && (list.item_state(r) & ui::LVIS_FOCUSED)) focused = r;
  }
  // The focused row stays the keys' place, also when the rows were made anew (a label edited).
  if (focused >= 0 && t->currentItem() != t->topLevelItem(focused))
    t->selectionModel()->setCurrentIndex(t->model()->index(focused, 0), QItemSelectionModel::NoUpdate);
  return !same;
}

namespace {

Qt::CheckState check_of(int state_image) {
  return state_image == 2 ? Qt::Checked : state_image == 3 ? Qt::PartiallyChecked : Qt::Unchecked;
}

// The tree's items in order with their texts, check images, expansion and selection. The items
// are made again only when the tree's shape or texts changed (never under a signal of an item
// that stays).
void sync_tree(const ui::TreeControl& tree, QTreeWidget* t) {
  const QSignalBlocker quiet(t);
  const auto order = tree.walk(false);
  QString shape;
  for (const auto& [item, depth] : order)
    shape += QStringLiteral("%1/%2/%3:%4\n").arg(item).arg(depth).arg(tree.parent(item)).arg(QString::fromStdString(tree.text(item)));
  std::map<ui::TreeItem, QTreeWidgetItem*> made;
  if (t->property("shape").toString() != shape) {
    t->clear();
    for (const auto& [item, depth] : order) {
      const ui::TreeItem parent = tree.parent(item);
      auto* it = parent ? new QTreeWidgetItem(made.at(parent)) : new QTreeWidgetItem(t);
      it->setText(0, QString::fromStdString(tree.text(item)));
      it->setData(0, Qt::UserRole, static_cast<uint>(item));
      made[item] = it;
    }
    t->setProperty("shape", shape);
  } else {
    for (QTreeWidgetItemIterator i(t); *i; ++i) made[static_cast<ui::TreeItem>((*i)->data(0, Qt::UserRole).toUInt())] = *i;
  }
  for (const auto& [item, it] : made) {
    if (tree.state_image(item) != 0) {
      it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
      if (!it->data(0, Qt::CheckStateRole).isValid() || it->checkState(0) != check_of(tree.state_image(item)))
        it->setCheckState(0, check_of(tree.state_image(item)));
    }
    if (it->isExpanded() != tree.expanded(item)) it->setExpanded(tree.expanded(item));
  }
  if (auto sel = made.find(tree.selection()); sel != made.end() && t->currentItem() != sel->second) {
    const QSignalBlocker quiet_sel(t->selectionModel());
    t->setCurrentItem(sel->second);
  }
}

void sync_list_box(ui::Window& window, const Control& c, QListWidget* l) {
  bool same = l->count() == static_cast<int>(c.items.size());
  for (int i = 0; same && i < l->count(); ++i) same = l->item(i)->text().toStdString() == c.items[static_cast<size_t>(i)].text;
  QList<int> stops;
  const QSize bu = base_units(l->font());
  for (int s : c.tab_stops) stops << s * bu.width() / 4;
  if (!same) {
    l->clear();
    for (const auto& item : c.items) l->addItem(QString::fromStdString(item.text));
  }
  const QSignalBlocker quiet(l->selectionModel());
  const std::vector<int> selected = window.selected_items(c.id());
  for (int i = 0; i < l->count(); ++i) {
    l->item(i)->setData(kTabsRole, QVariant::fromValue(stops));
    l->item(i)->setSelected(std::find(selected.begin(), selected.end(), i) != selected.end());
  }
}

}  // namespace

void sync_form(ui::Window& window, Form& form) {
  const Drawing drawing;
  auto any_visible = [&](const std::vector<int>& ids) {
    return std::any_of(ids.begin(), ids.end(), [&](int id) {
      const Control* c = window.find(id);
      return c && c->visible;
    });
  };
  for (const Form::GroupLine& g : form.group_lines) g.line->setVisible(any_visible(g.above) && any_visible(g.group));
  for (auto& [id, w] : form.widgets) {
    const Control* c = window.find(id);
    if (!c) continue;
    const QSignalBlocker block(w);
    w->setEnabled(c->enabled);
    w->setVisible(c->visible);
    if (c->font == ui::FontHint::Title) {
      // The wizard's title font: the dialog face, bold, 12 points.
      QFont f(QStringLiteral("DejaVu Sans"));
      f.setPointSize(12);
      f.setBold(true);
      w->setFont(f);
    }
    switch (c->kind()) {
      case Kind::Static: {
        auto* l = static_cast<QLabel*>(w);  // a buddy's label keeps its mnemonic
        l->setText(l->buddy() ? caption_of(*c, form) : display_text(c->text));
        break;
      }
      case Kind::Edit:
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
          const bool set = e->text().toStdString() != c->text;
          if (set) e->setText(QString::fromStdString(c->text));
          // (Qt puts the caret at the end again when the limit is set.) Each is set only when it
          // changed: a page's timer draws the page again every tick, and an edit set again is
          // painted again.
          const int caret = e->cursorPosition();
          const int limit = c->limit > 0 ? static_cast<int>(std::min<size_t>(c->limit, 32767)) : 32767;
          if (e->maxLength() != limit) e->setMaxLength(limit);
          if (e->isReadOnly() != c->read_only()) e->setReadOnly(c->read_only());  // pages switch it while they run
          if (c->read_only()) keep_room_for_text(e);
          set_field_chars(e, QString::fromStdString(c->accepts));
          set_call_number_rule(e, c->call_number);
          // A text the program sets is shown from its start, as the platform's edits do; one
          // changed while the person types keeps the caret where the typing is.
          const int shown_caret = set && (!e->hasFocus() || c->read_only()) ? 0 : caret;
          if (e->cursorPosition() != shown_caret) e->setCursorPosition(shown_caret);
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
          // Compared with what it shows as the model's bytes: a long log is drawn again after
          // every tick of its page's timer, and only a changed one is converted and set.
          const QByteArray model = QByteArray::fromRawData(c->text.data(), static_cast<qsizetype>(c->text.size()));
          const bool set = p->property(kShownText).toByteArray() != model;
          if (set) {
            p->setPlainText(QString::fromStdString(c->text));
            // (after the text: its change signal keeps the widget's own line ends)
            p->setProperty(kShownText, QByteArray(c->text.data(), static_cast<qsizetype>(c->text.size())));
          }
          // A caret the program put at the end of the text it set (a growing log) is shown
          // there, scrolled to it; else the text shows from its start, and the caret of a person
          // typing stays theirs.
          if (set && c->selection.first >= p->document()->characterCount() - 1 && c->selection.first > 0) {
            p->moveCursor(QTextCursor::End);
            p->ensureCursorVisible();
          }
        }
        break;
      case Kind::Check:
      case Kind::Radio: {
        auto* b = static_cast<QAbstractButton*>(w);
        b->setText(caption_of(*c, form));  // '&' marks the mnemonic
        if (auto* cb = qobject_cast<QCheckBox*>(w)) {
          Qt::CheckState state = c->check ? Qt::Checked : Qt::Unchecked;
          if (c->check == 2) state = Qt::PartiallyChecked;
          if (cb->checkState() != state) cb->setCheckState(state);  // set again, it is painted again
        } else {
          b->setChecked(c->check != 0);
        }
        break;
      }
      case Kind::Button:
        static_cast<QPushButton*>(w)->setText(caption_of(*c, form));
        break;
      case Kind::DropList:
      case Kind::ComboBox: {
        auto* b = static_cast<QComboBox*>(w);
        // Made again only when the entries changed: a person typing keeps the place of the cursor.
        bool same = b->count() == static_cast<int>(c->items.size());
        for (int i = 0; same && i < b->count(); ++i) same = b->itemText(i).toStdString() == c->items[static_cast<size_t>(i)].text;
        if (!same) {
          b->clear();
          for (const auto& item : c->items) b->addItem(QString::fromStdString(item.text));
        }
        if (b->currentIndex() != c->cur_sel) b->setCurrentIndex(c->cur_sel);
        if (c->kind() == Kind::ComboBox && c->cur_sel < 0 && b->currentText().toStdString() != c->text)
          b->setEditText(QString::fromStdString(c->text));
        // An editable one holds as much as its limit, as a line field: its guard refuses in words
        // what goes past it (the model would cut it without a word). Set only when it changed, the
        // caret kept (Qt puts it at the end when the limit is set).
        if (QLineEdit* e = b->lineEdit()) {
          const int limit = c->limit > 0 ? static_cast<int>(std::min<size_t>(c->limit, 32767)) : 32767;
          if (e->maxLength() != limit) {
            const int caret = e->cursorPosition();
            e->setMaxLength(limit);
            e->setCursorPosition(std::min(caret, static_cast<int>(e->text().size())));
          }
        }
        if (c->drop_rows > 0) b->setMaxVisibleItems(c->drop_rows);
        break;
      }
      case Kind::Tree:
        if (c->tree) sync_tree(*c->tree, static_cast<QTreeWidget*>(w));
        break;
      case Kind::ListBox:
        sync_list_box(window, *c, static_cast<QListWidget*>(w));
        break;
      case Kind::UpDown:
        break;
      case Kind::Tab: {
        auto* b = static_cast<QTabBar*>(w);
        bool same = b->count() == static_cast<int>(c->items.size());
        for (int i = 0; same && i < b->count(); ++i) same = b->tabText(i).toStdString() == display_text(c->items[static_cast<size_t>(i)].text).toStdString();
        if (!same) {
          while (b->count()) b->removeTab(0);
          for (const auto& item : c->items) b->addTab(display_text(item.text));
        }
        b->setCurrentIndex(c->cur_sel);
        break;
      }
      case Kind::IpAddress:
        static_cast<AddressBox*>(w)->show_address(c->ip, c->ip_blank);
        break;
      case Kind::DateTime: {
        auto* d = static_cast<QDateTimeEdit*>(w);
        const QDateTime value = QDateTime::fromSecsSinceEpoch(c->datetime, Qt::UTC);
        // A running clock sets it every second: within the same day only its time, since the
        // whole value sets a time field's day range again, which lays the sheet out anew and
        // paints all of it.
        if (d->dateTime() == value) break;
        // A picker whose own part stays the same (a date picker while the seconds run) is left
        // as it is, not painted again: what the person changes in it is put together with the
        // model's other part (see make_datetime).
        if (d->text() == d->locale().toString(value, d->displayFormat())) break;
        if (d->date() == value.date())
          d->setTime(value.time());
        else
          d->setDateTime(value);
        break;
      }
      case Kind::Progress: {
        auto* p = static_cast<QProgressBar*>(w);
        p->setRange(c->range_lo, c->range_hi);
        p->setValue(c->pos);
        break;
      }
      case Kind::Group:
        static_cast<QGroupBox*>(w)->setTitle(QString::fromStdString(c->text));
        break;
      case Kind::Link:
        static_cast<QLabel*>(w)->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(display_text(c->text).toHtmlEscaped()));
        break;
      case Kind::ListView:
        if (c->list) {
          auto* t = static_cast<QTreeWidget*>(w);
          ui::ListControl& list = *window.find(id)->list;
          // Its header takes clicks unless the list has no sort header.
          if (t->header()->sectionsClickable() == list.style.no_sort_header) t->header()->setSectionsClickable(!list.style.no_sort_header);
          // Several rows may be selected unless the owner allows one.
          const auto mode = list.style.single_sel ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection;
          if (t->selectionMode() != mode) t->setSelectionMode(mode);
          // A column is widened where its header or a row would be cut, as far as the list
          // reaches (a list not laid out yet: as far as a dialog's list could).
          constexpr int kDialogListRoom = 1000;
          const bool rows_made = sync_list(list, t, nullptr);
          if (rows_made || !t->property("widened").toBool()) {
            widen_columns(t, std::max(t->viewport()->width(), kDialogListRoom));
            t->setProperty("widened", true);
          }
          const int editing = list.editing();
          static_cast<InputTree*>(t)->show_label_edit(editing, editing >= 0 ? QString::fromStdString(list.item_text(editing, 0)) : QString());
        }
        break;
      case Kind::Grid:
        sync_grid_view(*c, w);
        break;
      case Kind::Icon: {
        auto* l = static_cast<QLabel*>(w);
        const QPixmap picture = icon_pixmap(ui::IconRef{c->icon_module, c->icon, 32});
        if (picture.cacheKey() != l->pixmap().cacheKey()) l->setPixmap(picture);
        break;
      }
      case Kind::Custom:
        break;
    }
  }
  if (form.drawn_focus < 0)
    form.drawn_focus = window.focus();  // first drawn: the host gives the focus as a window is shown
  else
    follow_window_focus(window, form);
  sync_popups(window, form);
}

namespace {

// Keeps a control's popup list directly under the control as the control is laid out or moves
// (a list shown while its dialog is being made would otherwise stay where the control stood
// before the layout placed it: over the label beside it).
class PopupPlace : public QObject {
 public:
  PopupPlace(QListWidget* list, QWidget* anchor, QWidget* root) : QObject(list), list_(list), anchor_(anchor), root_(root) {
    anchor->installEventFilter(this);
  }
  // Puts the list under the control, as wide as the control or as `need`, whichever is wider.
  void place(int need, int height) {
    need_ = need;
    const QPoint below = anchor_->mapTo(root_, QPoint(0, anchor_->height()));
    list_->setGeometry(below.x(), below.y(), std::max(anchor_->width(), need_), height);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) place(need_, list_->height());
    return false;
  }

 private:
  QListWidget* list_;
  QWidget* anchor_;
  QWidget* root_;
  int need_ = 0;
};

// The clicks while a control's list is open, as a drop-down list takes them: a click on a row is
// the owner's pick of it; a press the window system brings anywhere else in the window but the
// control itself only closes the list (the field or button under the pointer gets nothing of
// it, not even the focus, which Qt gives before a widget sees the press).
class PopupClicks : public QObject {
 public:
  PopupClicks(QListWidget* list, QWidget* anchor, ui::Window& window, int id, ActionRunner run)
      : QObject(list), list_(list), anchor_(anchor), window_(&window), handle_(window.handle()), id_(id), run_(std::move(run)) {
    qApp->installEventFilter(this);
    QObject::connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
      const int row = list_->row(item);
      act([row](Control& c) { ui::pick_popup_row(c.handle(), row); });
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
    if (!list_->isVisible() || watched != list_->window()->windowHandle()) return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    QWidget* w = list_->window()->childAt(at);
    if (w && (w == list_ || list_->isAncestorOf(w) || w == anchor_ || anchor_->isAncestorOf(w))) return false;
    act([](Control& c) { c.popup.visible = false; });
    return true;
  }

 private:
  void act(const std::function<void(Control&)>& work) {
    if (!run_ || ui::Window::from_handle(handle_) != window_) return;
    ui::Window* window = window_;
    const int id = id_;
    run_([window, id, work] {
      if (Control* c = window->find(id); c && c->popup.visible) work(*c);
    });
  }

  QListWidget* list_;
  QWidget* anchor_;
  ui::Window* window_;
  ui::Handle handle_;
  int id_;
  ActionRunner run_;
};

// A frameless list directly under control `anchor`, as wide as the control (wider when a row
// needs it) and as high as its shown rows.
void sync_popup(const Control& c, QWidget* anchor, Form& form) {
  auto found = form.popups.find(c.id());
  if (!c.popup.visible || !c.visible || !anchor->isVisibleTo(form.root)) {
    if (found != form.popups.end()) found->second->hide();
    return;
  }
  QListWidget* list = nullptr;
  if (found == form.popups.end()) {
    list = new QListWidget(form.root);
    list->setObjectName(QStringLiteral("popup-%1").arg(c.id()));
    list->setWindowFlags(list->windowFlags() | Qt::FramelessWindowHint);
    list->setFrameShape(QFrame::Box);
    list->setFrameShadow(QFrame::Plain);
    list->setLineWidth(1);
    list->setFocusPolicy(Qt::NoFocus);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setUniformItemSizes(true);
    list->setProperty("place", QVariant::fromValue(static_cast<void*>(new PopupPlace(list, anchor, form.root))));
    if (form.window && form.run) new PopupClicks(list, anchor, *form.window, c.id(), form.run);
    form.popups[c.id()] = list;
  } else {
    list = static_cast<QListWidget*>(found->second);
  }
  const QSignalBlocker block(list);
  list->clear();
  for (const auto& row : c.popup.rows) list->addItem(QString::fromStdString(row));
  const int count = static_cast<int>(c.popup.rows.size());
  const int shown = std::clamp(std::min(count, std::max(c.popup.max_rows, 1)), 1, std::max(count, 1));
  const int row_height = std::max(list->sizeHintForRow(0), list->fontMetrics().height());
  const int frame = 2 * list->frameWidth();
  const int scroll = count > shown ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  const int need = count > 0 ? list->sizeHintForColumn(0) + frame + scroll : 0;
  static_cast<PopupPlace*>(list->property("place").value<void*>())->place(need, shown * row_height + frame);
  if (c.popup.selected >= 0 && c.popup.selected < count)
    list->setCurrentRow(c.popup.selected);
  else
    list->clearSelection();
  if (c.popup.top >= 0 && c.popup.top < count)
    list->scrollToItem(list->item(c.popup.top), QAbstractItemView::PositionAtTop);
  list->show();
  list->raise();
}

}  // namespace

void sync_popups(ui::Window& window, Form& form) {
  for (auto& [id, w] : form.widgets)
    if (const Control* c = window.find(id)) sync_popup(*c, w, form);
  for (auto& [id, p] : form.popups)
    if (!window.find(id)) p->hide();
}

bool popup_clipped(QWidget* popup) {
  auto* list = static_cast<QListWidget*>(popup);
  const QFontMetrics fm(list->font());
  const int room = list->viewport()->width();
  for (int i = 0; i < list->count(); ++i)
    if (fm.horizontalAdvance(list->item(i)->text()) + 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) > room)
      return true;
  return false;
}

bool text_clipped(const ui::Control& c, QWidget* w) {
  // An edit shows its text as it stands; '&' marks a mnemonic only in labels and buttons.
  if (c.kind() == Kind::Tab) {
    // Every tab must show within the control, without scroll buttons.
    auto* b = static_cast<QTabBar*>(w);
    int need = 0;
    for (int i = 0; i < b->count(); ++i) need += b->tabRect(i).width();
    return need > w->width();
  }
  const QString text = c.kind() == Kind::Edit ? QString::fromStdString(c.text) : display_text(c.text);
  if (text.isEmpty()) return false;
  const QFontMetrics fm(w->font());
  const int width = w->width(), height = w->height();
  QStyle* st = w->style();
  switch (c.kind()) {
    case Kind::Static:
    case Kind::Link: {
      const QRect need = fm.boundingRect(QRect(0, 0, width, INT_MAX / 2), Qt::TextWordWrap | Qt::AlignLeft, text);
      return need.width() > width || need.height() > height;
    }
    case Kind::Button:
      // The caption's room as the style sizes a button: one margin and the frame on both sides.
      return fm.horizontalAdvance(text) + st->pixelMetric(QStyle::PM_ButtonMargin) +
                     2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth) > width ||
             fm.height() > height;
    case Kind::Check:
    case Kind::Radio: {
      const bool check = c.kind() == Kind::Check;
      const int indicator = st->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth) +
                            st->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing);
      return indicator + fm.horizontalAdvance(text) > width || fm.height() > height;
    }
    case Kind::Group:
      return fm.horizontalAdvance(text) + 2 * fm.averageCharWidth() > width;
    case Kind::Edit:
    case Kind::ComboBox:
      if (c.style & ui::kStyleMultiline) return false;  // scrolls
      return fm.horizontalAdvance(text) + 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4 > width ||
             fm.height() > height;
    default:
      return false;
  }
}

}  // namespace platform::qtui

namespace platform::qtui {

void RuleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!index.data(kRuleRole).toBool()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const QRect r = option.rect;
  const int y = r.top() + r.height() / 2;
  painter->save();
  painter->setPen(option.palette.color(QPalette::WindowText));
  painter->drawLine(r.left(), y, r.right(), y);
  painter->restore();
}

}  // namespace platform::qtui
