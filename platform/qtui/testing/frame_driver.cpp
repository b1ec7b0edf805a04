#include "qtui/frame_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <exception>
#include <map>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>
#include <QCryptographicHash>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QSettings>
#include <QTemporaryDir>
#include <QDir>
#include <QTextEdit>
#include <QLabel>
#include <QIntValidator>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QWindow>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QClipboard>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QHeaderView>
#include <QStatusBar>
#include <QToolBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QListWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "columns.h"
#include "fields.h"
#include "form.h"
#include "frame_access.h"
#include "qt_clock.h"
#include "qtui/render.h"
#include "qtui/system_wait.h"
#include "ui/access_letters.h"

namespace platform::qtui::testing {

void cut_timer_road(bool cut) { QtClock::cut_timer_road(cut); }

void start_offscreen_application(const char* name) {
  // QTUI_TEST_PLATFORM=xcb runs the same tests in real X windows (under Xvfb); offscreen else.
  const char* platform = std::getenv("QTUI_TEST_PLATFORM");
  ::setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
  // QTHOST_CUT_TIMER_ROAD=1 shows what depends on the drawing host's timers: they stop firing.
  if (const char* cut = std::getenv("QTHOST_CUT_TIMER_ROAD"); cut && std::string(cut) == "1") cut_timer_road(true);
  if (QApplication::instance()) return;
  // Without XDG_RUNTIME_DIR Qt makes and uses a runtime folder in /tmp that every run on the
  // machine shares: a test process gets one of its own instead, removed at its exit.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); !runtime || !*runtime) {
    static QTemporaryDir own(QDir::tempPath() + QStringLiteral("/qt-runtime-XXXXXX"));
    if (own.isValid()) ::setenv("XDG_RUNTIME_DIR", own.path().toLocal8Bit().constData(), 1);
  }
  // Qt keeps its own settings (the file dialog's last folders) below the configuration folder it
  // found at their first use, for the rest of the process: after a test that gave the process a
  // home of its own and removed it, the next test's file dialog would make that home again. The
  // process keeps them in a folder of its own instead, removed at its exit.
  static QTemporaryDir settings(QDir::tempPath() + QStringLiteral("/qt-settings-XXXXXX"));
  if (settings.isValid())
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, settings.path());
  static std::string program = name;
  static int argc = 1;
  static char* argv[] = {program.data(), nullptr};
  if (platform && *platform) {
    // A window system's connection is not taken down at the process's exit, after the statics
    // its plug-in left behind have gone: that application stays until the process ends.
    static Application* kept = new Application(argc, argv);
    (void)kept;
    return;
  }
  static Application application(argc, argv);
}

namespace {

// A caption as compared: mnemonic marks and the shortcut after a tab dropped.
std::string plain(const QString& text) {
  QString t = text.section(QLatin1Char('\t'), 0, 0);
  t.remove(QLatin1Char('&'));
  return t.toStdString();
}

// The text of a list cell as drawn.
std::string cell_text(const QTreeView* list, int row, int column) {
  return list->model()->index(row, column).data(Qt::DisplayRole).toString().toStdString();
}

// The list row whose first column is `text`; -1 when none is.
int list_row(const QTreeView* list, const std::string& text) {
  for (int r = 0; r < list->model()->rowCount(); ++r)
    if (cell_text(list, r, 0) == text) return r;
  return -1;
}

// Where a person clicks a list row: the middle of the row across its columns, scrolled into view.
QPoint middle_of(QTreeView* list, int row) {
  const QAbstractItemModel* model = list->model();
  const QModelIndex first = model->index(row, 0);
  list->scrollTo(first);
  QRect across = list->visualRect(first).united(list->visualRect(model->index(row, model->columnCount() - 1)));
  // A row wider than the window is clicked in the part that shows.
  across = across.intersected(list->viewport()->rect());
  return across.isEmpty() ? list->visualRect(first).center() : across.center();
}

QTreeWidgetItem* tree_item(QTreeWidget* tree, const std::string& text) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->text(0).toStdString() == text) return *it;
  return nullptr;
}

// Where a person clicks a row: the middle of its text, scrolled into view.
QPoint middle_of(QTreeWidget* widget, QTreeWidgetItem* item) {
  widget->scrollToItem(item);
  return widget->visualItemRect(item).center();
}


// A paint device that keeps the texts painted on it and draws nothing: what a delegate paints
// into a cell, as the screen would get it.
class TextRecorder final : public QPaintEngine {
 public:
  TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawRects(const QRectF*, int) override {}
  void drawRects(const QRect*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawEllipse(const QRectF&) override {}
  void drawPoints(const QPointF*, int) override {}
  void drawTextItem(const QPointF&, const QTextItem& item) override { text += item.text(); }
  Type type() const override { return QPaintEngine::User; }
  QString text;
};

class TextDevice final : public QPaintDevice {
 public:
  explicit TextDevice(const QWidget* like) : like_(like) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  QString take() { return std::exchange(engine_.text, QString()); }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
      case PdmHeight: return 4096;
      case PdmWidthMM:
      case PdmHeightMM: return 1000;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      case PdmDepth: return 32;
      case PdmNumColors: return 1 << 24;
      case PdmDpiX:
      case PdmPhysicalDpiX: return like_->logicalDpiX();
      default: return like_->logicalDpiY();
    }
  }

 private:
  const QWidget* like_;
  mutable TextRecorder engine_;
};

// The cells of `view` whose painted text is cut ("row/column: text") although the view has room
// right of their column: what its delegate paints into the cell's rectangle, read from the
// painting.
std::vector<std::string> cut_cells_of(QTreeView* view) {
  std::vector<std::string> out;
  const QAbstractItemModel* model = view->model();
  if (!model) return out;
  out = cut_headers(view);
  const int room = view->viewport()->width();
  TextDevice device(view);
  for (int c = 0; c < model->columnCount(); ++c) {
    if (view->isColumnHidden(c)) continue;
    const int right = view->header()->sectionViewportPosition(c) + view->columnWidth(c);
    if (right >= room) continue;  // the column reaches the window's edge
    for (int r = 0; r < model->rowCount(); ++r) {
      const QModelIndex index = model->index(r, c);
      const QString text = index.data(Qt::DisplayRole).toString();
      if (text.isEmpty()) continue;
      QStyleOptionViewItem option = painted_option(view, index);
      {
        QPainter painter(&device);
        view->itemDelegateForIndex(index)->paint(&painter, option, index);
      }
      const QString painted = device.take();
      if (painted.contains(QChar(0x2026)) && !text.contains(QChar(0x2026)))
        out.push_back(std::to_string(r) + "/" + std::to_string(c) + ": " + text.toStdString() + " (painted " +
                      painted.toStdString() + ")");
    }
  }
  return out;
}
}  // namespace

FrameDriver::FrameDriver(Frame& frame) : frame_(&frame) {
  // Input reaches only a window that is shown (offscreen here), laid out at its size.
  QMainWindow* window = FrameAccess::window(frame);
  window->show();
  window->activateWindow();
  // Under X the window becomes active when the server's focus event arrives, later on a busy
  // machine; a person starts once it is there. (Where it never comes, the test's first step
  // fails saying what it did not find.)
  if (!QTest::qWaitForWindowActive(window, 5000))
    std::fprintf(stderr, "frame driver: the window \"%s\" did not become active within 5 s\n", qPrintable(window->windowTitle()));
  // A slow second click waits for the double-click time only where a test plays it out.
  FrameAccess::hold_label_edit_waits(true);
}

std::string FrameDriver::title() const { return FrameAccess::window(*frame_)->windowTitle().toStdString(); }

std::string FrameDriver::status() const {
  return FrameAccess::window(*frame_)->statusBar()->currentMessage().toStdString();
}

std::vector<std::string> FrameDriver::list_rows() const {
  QTreeView* list = FrameAccess::list(*frame_);
  std::vector<std::string> out;
  for (int r = 0; r < list->model()->rowCount(); ++r) out.push_back(cell_text(list, r, 0));
  return out;
}

std::vector<std::string> FrameDriver::tree_rows() const {
  std::vector<std::string> out;
  for (QTreeWidgetItemIterator it(FrameAccess::tree(*frame_)); *it; ++it) {
    int depth = 0;
    for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
    out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + (*it)->text(0).toStdString());
  }
  return out;
}

std::vector<std::string> FrameDriver::cut_cells() const { return cut_cells_of(FrameAccess::list(*frame_)); }

std::vector<int> FrameDriver::column_widths() const {
  QTreeView* list = FrameAccess::list(*frame_);
  std::vector<int> out;
  for (int c = 0; c < list->model()->columnCount(); ++c) out.push_back(list->columnWidth(c));
  return out;
}

void FrameDriver::set_column_width(int column, int width) {
  FrameAccess::list(*frame_)->header()->resizeSection(column, width);
  settle();
}

bool FrameDriver::toolbar_enabled(const std::string& name) const {
  for (QToolBar* bar : FrameAccess::window(*frame_)->findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (plain(a->text()) == name) return a->isEnabled();
  return false;
}

bool FrameDriver::toolbar(const std::string& name) {
  for (QToolBar* bar : FrameAccess::window(*frame_)->findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (plain(a->text()) == name && a->isEnabled()) {
        a->trigger();
        settle();
        return true;
      }
  return false;
}

std::string FrameDriver::tree_current() const {
  QTreeWidgetItem* item = FrameAccess::tree(*frame_)->currentItem();
  return item ? item->text(0).toStdString() : std::string();
}

std::vector<std::string> FrameDriver::list_row_cells(const std::string& text, std::vector<std::string>* headers) const {
  QTreeView* list = FrameAccess::list(*frame_);
  const QAbstractItemModel* model = list->model();
  std::vector<std::string> out;
  if (headers) {
    headers->clear();
    for (int c = 0; c < model->columnCount(); ++c)
      headers->push_back(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
  }
  if (const int row = list_row(list, text); row >= 0)
    for (int c = 0; c < model->columnCount(); ++c) out.push_back(cell_text(list, row, c));
  return out;
}

std::vector<std::string> FrameDriver::menu_bar_popups() const {
  std::vector<std::string> out;
  for (QAction* top : FrameAccess::window(*frame_)->menuBar()->actions())
    if (top->menu()) out.push_back(plain(top->text()));
  return out;
}

std::vector<std::string> FrameDriver::menu_bar_entries(const std::string& popup) const {
  std::vector<std::string> out;
  for (QAction* top : FrameAccess::window(*frame_)->menuBar()->actions()) {
    if (!top->menu() || plain(top->text()) != popup) continue;
    for (QAction* a : top->menu()->actions())
      if (!a->isSeparator()) out.push_back(plain(a->text()));
  }
  return out;
}

std::vector<std::string> FrameDriver::toolbar_buttons() const {
  std::vector<std::string> out;
  for (QToolBar* bar : FrameAccess::window(*frame_)->findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (!a->isSeparator()) out.push_back(plain(a->text()));
  return out;
}

bool FrameDriver::click_list_row(const std::string& text) {
  QTreeView* list = FrameAccess::list(*frame_);
  const int row = list_row(list, text);
  if (row < 0) return false;
  list->setFocus();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, middle_of(list, row));
  settle();
  return true;
}

namespace {

// The keys named held: "Ctrl", "Shift", "Ctrl+Shift" ("" none).
Qt::KeyboardModifiers held_keys(const std::string& held) {
  Qt::KeyboardModifiers mods;
  if (held.find("Ctrl") != std::string::npos) mods |= Qt::ControlModifier;
  if (held.find("Shift") != std::string::npos) mods |= Qt::ShiftModifier;
  return mods;
}

// A place in the empty space below the list's rows; nothing when they fill the list.
std::optional<QPoint> below_rows(QTreeView* list) {
  const int count = list->model()->rowCount();
  int bottom = -1;
  if (count > 0) bottom = list->visualRect(list->model()->index(count - 1, 0)).bottom();
  const QPoint at(list->viewport()->width() / 2, list->viewport()->height() - 4);
  if (at.y() <= bottom + 2) return std::nullopt;
  return at;
}

}  // namespace

bool FrameDriver::click_list_row(const std::string& text, const std::string& held) {
  QTreeView* list = FrameAccess::list(*frame_);
  const int row = list_row(list, text);
  if (row < 0) return false;
  list->setFocus();
  watching([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, held_keys(held), middle_of(list, row)); });
  settle();
  return true;
}

bool FrameDriver::click_list_row_at(int row, const std::string& held) {
  QTreeView* list = FrameAccess::list(*frame_);
  if (row < 0 || row >= list->model()->rowCount()) return false;
  list->setFocus();
  watching([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, held_keys(held), middle_of(list, row)); });
  settle();
  return true;
}

bool FrameDriver::click_list_space(const std::string& held) {
  QTreeView* list = FrameAccess::list(*frame_);
  const std::optional<QPoint> at = below_rows(list);
  if (!at) return false;
  list->setFocus();
  watching([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, held_keys(held), *at); });
  settle();
  return true;
}

bool FrameDriver::rubber_band_to(const std::string& text, const std::string& held) {
  QTreeView* list = FrameAccess::list(*frame_);
  const int row = list_row(list, text);
  if (row < 0) return false;
  const QPoint to = middle_of(list, row);
  const std::optional<QPoint> from = below_rows(list);
  if (!from) return false;
  list->setFocus();
  const Qt::KeyboardModifiers mods = held_keys(held);
  watching([&] {
    QTest::mousePress(list->viewport(), Qt::LeftButton, mods, *from);
    // The drag goes in steps, as a hand moves it, with the left button held.
    for (int step = 1; step <= 4; ++step) {
      const QPoint at = *from + (to - *from) * step / 4;
      QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, mods);
      QApplication::sendEvent(list->viewport(), &move);
    }
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, mods, to);
  });
  settle();
  return true;
}

bool FrameDriver::slow_click_list_row(const std::string& text) {
  // QTest's clicks lie further apart than the double-click time.
  if (!click_list_row(text) || !click_list_row(text)) return false;
  FrameAccess::play_out_label_edit_wait(*frame_);
  settle();
  return true;
}

namespace {

QLineEdit* label_editor(Frame& frame) {
  for (QWidget* pane : {FrameAccess::list(frame)->viewport(), FrameAccess::tree(frame)->viewport()})
    for (QLineEdit* e : pane->findChildren<QLineEdit*>())
      if (e->objectName() == QStringLiteral("label-editor") && e->isVisible()) return e;
  return nullptr;
}

}  // namespace

std::optional<std::string> FrameDriver::label_editor_text() const {
  QLineEdit* editor = label_editor(*frame_);
  if (!editor) return std::nullopt;
  return editor->text().toStdString();
}

bool FrameDriver::edit_label(const std::string& text, const std::string& key) {
  QLineEdit* editor = label_editor(*frame_);
  if (!editor || (key != "Return" && key != "Escape")) return false;
  editor->setFocus();
  watching([&] {
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QString::fromStdString(text));
    QTest::keyClick(editor, key == "Return" ? Qt::Key_Return : Qt::Key_Escape);
  });
  settle();
  return true;
}

namespace {

// The timestamps of the pointer events this driver delivers itself, far from QTest's own.
unsigned long next_stamp() {
  static unsigned long stamp = 100000000;
  return stamp += 10000;
}

}  // namespace

bool FrameDriver::double_click_list_row(const std::string& text) {
  QTreeView* list = FrameAccess::list(*frame_);
  const int row = list_row(list, text);
  if (row < 0) return false;
  list->setFocus();
  // As an X server delivers it: press and release, the event loop runs (the first click's
  // selection is handled and drawn), and 80 ms after the first the second press, which the
  // window system turns into a double click, and its release.
  const QPoint at = middle_of(list, row);
  QWindow* window = list->window()->windowHandle();
  const QPointF local = list->viewport()->mapTo(list->window(), at);
  const QPointF global = list->viewport()->mapToGlobal(at);
  const unsigned long t = next_stamp();
  auto send = [&](QEvent::Type type, Qt::MouseButtons state, unsigned long stamp) {
    qt_handleMouseEvent(window, local, global, state, Qt::LeftButton, type, Qt::NoModifier, static_cast<int>(stamp));
    QApplication::processEvents();
  };
  // What the clicks cause may open modal windows while the events run.
  watching([&] {
    send(QEvent::MouseButtonPress, Qt::LeftButton, t);
    send(QEvent::MouseButtonRelease, Qt::NoButton, t + 20);
  });
  settle();
  watching([&] {
    send(QEvent::MouseButtonPress, Qt::LeftButton, t + 80);
    send(QEvent::MouseButtonRelease, Qt::NoButton, t + 100);
  });
  settle();
  return true;
}

bool FrameDriver::click_tree_row(const std::string& text) {
  QTreeWidget* tree = FrameAccess::tree(*frame_);
  QTreeWidgetItem* item = tree_item(tree, text);
  if (!item) return false;
  tree->setFocus();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, middle_of(tree, item));
  settle();
  return true;
}

bool FrameDriver::double_click_tree_row(const std::string& text) {
  QTreeWidget* tree = FrameAccess::tree(*frame_);
  QTreeWidgetItem* item = tree_item(tree, text);
  if (!item) return false;
  tree->setFocus();
  const QPoint at = middle_of(tree, item);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  settle();
  return true;
}

bool FrameDriver::toggle_tree_row(const std::string& text) {
  QTreeWidget* tree = FrameAccess::tree(*frame_);
  QTreeWidgetItem* item = tree_item(tree, text);
  if (!item) return false;
  tree->setFocus();
  // The expander sits in the indentation left of the row's text.
  const QPoint text_middle = middle_of(tree, item);
  const QPoint at(tree->visualItemRect(item).left() - tree->indentation() / 2, text_middle.y());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  settle();
  return true;
}

void FrameDriver::press_enter(bool in_tree) {
  QTreeView* widget = in_tree ? static_cast<QTreeView*>(FrameAccess::tree(*frame_)) : FrameAccess::list(*frame_);
  widget->setFocus();
  QTest::keyClick(widget, Qt::Key_Return);
  settle();
}

void FrameDriver::press_key(const std::string& key, bool in_tree) {
  static const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  } keys[] = {{"Return", Qt::Key_Return, {}}, {"Alt+Return", Qt::Key_Return, Qt::AltModifier}, {"Delete", Qt::Key_Delete, {}}, {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier}, {"F2", Qt::Key_F2, {}}, {"F5", Qt::Key_F5, {}}, {"Backspace", Qt::Key_Backspace, {}}, {"Alt+Left", Qt::Key_Left, Qt::AltModifier}, {"Ctrl+A", Qt::Key_A, Qt::ControlModifier}, {"Up", Qt::Key_Up, {}}, {"Down", Qt::Key_Down, {}}, {"Home", Qt::Key_Home, {}}, {"End", Qt::Key_End, {}}, {"Space", Qt::Key_Space, {}}, {"Menu", Qt::Key_Menu, {}}, {"Ctrl+Space", Qt::Key_Space, Qt::ControlModifier}, {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier}, {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier}, {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier}, {"Shift+End", Qt::Key_End, Qt::ShiftModifier}, {"Ctrl+Up", Qt::Key_Up, Qt::ControlModifier}, {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier}, {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier}, {"Ctrl+End", Qt::Key_End, Qt::ControlModifier}};
  QTreeView* widget = in_tree ? static_cast<QTreeView*>(FrameAccess::tree(*frame_)) : FrameAccess::list(*frame_);
  widget->setFocus();
  for (const auto& k : keys)
    if (key == k.name) {
      watching([&] {
        QTest::keyClick(widget, k.key, k.mods);
        if (k.key == Qt::Key_Menu) {
          // The window system follows the menu key with a context-menu event, which Qt hands to
          // the application's focus widget, or to the window itself when no window is active.
          QWidget* to = QApplication::focusWidget();
          if (!to) to = FrameAccess::window(*frame_);
          auto* view = qobject_cast<QAbstractScrollArea*>(to);
          const QPoint at = view ? view->viewport()->rect().center() : to->rect().center();
          QContextMenuEvent event(QContextMenuEvent::Keyboard, at, (view ? view->viewport() : to)->mapToGlobal(at));
          QApplication::sendEvent(to, &event);
        }
      });
      settle();
      return;
    }
  unexpected_.push_back("no such key: " + key);
}

bool FrameDriver::run_menu(const std::function<void()>& open, const std::string& entry) {
  menu_entry_ = entry;
  menu_armed_ = true;
  menu_done_ = false;
  last_menu_.clear();
  open();
  settle();
  const bool done = menu_done_;
  menu_armed_ = false;
  return done;
}

std::string FrameDriver::keys_go_to() const {
  QWidget* active = QApplication::activeWindow();
  if (!active) return "none";
  if (active != FrameAccess::window(*frame_)) return active->windowTitle().toStdString();
  QWidget* focus = QApplication::focusWidget();
  if (focus == FrameAccess::list(*frame_)) return "list";
  if (focus == FrameAccess::tree(*frame_)) return "tree";
  return "window";
}

bool FrameDriver::menu_key(const std::string& entry, bool in_tree) {
  return run_menu([&] { press_key("Menu", in_tree); }, entry);
}

bool FrameDriver::click_header(int column) {
  QHeaderView* header = FrameAccess::list(*frame_)->header();
  if (header->isHidden() || column < 0 || column >= header->count()) return false;
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  watching([&] { QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at); });
  settle();
  return true;
}

bool FrameDriver::header_clickable() const { return FrameAccess::list(*frame_)->header()->sectionsClickable(); }

std::string FrameDriver::sort_mark() const {
  // The frame's header draws its own mark (the properties columns.h names).
  QHeaderView* header = FrameAccess::list(*frame_)->header();
  const QVariant section = header->property(kSortSectionProperty);
  if (!section.isValid() || section.toInt() < 0) return "";
  return std::to_string(section.toInt()) + (header->property(kSortUpProperty).toBool() ? " up" : " down");
}

std::vector<std::string> FrameDriver::painted_heads() const {
  QHeaderView* header = FrameAccess::list(*frame_)->header();
  std::vector<std::string> out;
  if (header->isHidden()) return out;
  TextDevice device(header);
  for (int c = 0; c < header->count(); ++c) {
    const QRect section(header->sectionViewportPosition(c), 0, header->sectionSize(c), header->height());
    if (header->isSectionHidden(c) || !header->viewport()->rect().intersects(section)) continue;
    header->viewport()->render(&device, QPoint(), QRegion(section), QWidget::RenderFlags());
    out.push_back(device.take().toStdString());
  }
  return out;
}

std::vector<std::string> FrameDriver::list_column(int column) const {
  QTreeView* list = FrameAccess::list(*frame_);
  std::vector<std::string> out;
  for (int r = 0; r < list->model()->rowCount(); ++r) out.push_back(cell_text(list, r, column));
  return out;
}

std::vector<std::string> FrameDriver::painted_names() const {
  QTreeView* list = FrameAccess::list(*frame_);
  std::vector<std::string> out;
  TextDevice device(list);
  // Each row in sight, as the viewport's paint event paints it: the region of its first cell.
  for (int r = 0; r < list->model()->rowCount(); ++r) {
    const QRect cell = list->visualRect(list->model()->index(r, 0));
    if (cell.isEmpty() || !list->viewport()->rect().intersects(cell)) continue;
    list->viewport()->render(&device, QPoint(), QRegion(cell), QWidget::RenderFlags());
    out.push_back(device.take().toStdString());
  }
  return out;
}

bool FrameDriver::list_screen_point(const std::string& text, int* x, int* y) const {
  QTreeView* list = FrameAccess::list(*frame_);
  QPoint at;
  if (text.empty()) {
    const int rows = list->model()->rowCount();
    const int below = rows > 0 ? list->visualRect(list->model()->index(rows - 1, 0)).bottom() + 1 : 0;
    const QRect pane = list->viewport()->rect();
    if (below >= pane.bottom()) return false;
    at = QPoint(pane.center().x(), (below + pane.bottom()) / 2);
  } else {
    const int row = list_row(list, text);
    if (row < 0) return false;
    at = middle_of(list, row);
  }
  const QPoint screen = list->viewport()->mapToGlobal(at);
  *x = screen.x();
  *y = screen.y();
  return true;
}

bool FrameDriver::tree_screen_point(const std::string& text, int* x, int* y) const {
  QTreeWidget* tree = FrameAccess::tree(*frame_);
  QTreeWidgetItem* item = tree_item(tree, text);
  if (!item) return false;
  tree->scrollToItem(item);
  const QPoint screen = tree->viewport()->mapToGlobal(middle_of(tree, item));
  *x = screen.x();
  *y = screen.y();
  return true;
}

std::vector<std::string> FrameDriver::selected_rows() const {
  QTreeView* list = FrameAccess::list(*frame_);
  std::vector<std::string> out;
  for (int r = 0; r < list->model()->rowCount(); ++r)
    if (list->selectionModel()->isRowSelected(r, {})) out.push_back(cell_text(list, r, 0));
  return out;
}

bool FrameDriver::list_takes_several() const {
  return FrameAccess::list(*frame_)->selectionMode() != QAbstractItemView::SingleSelection;
}

std::string FrameDriver::current_row() const {
  QTreeView* list = FrameAccess::list(*frame_);
  const QModelIndex at = list->currentIndex();
  return at.isValid() ? cell_text(list, at.row(), 0) : std::string();
}

namespace {

// A person's right click on a list or tree: the button pressed and released, then the
// context-menu event that follows it.
void right_click(QAbstractItemView* view, QPoint at) {
  QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &event);
}

}  // namespace

bool FrameDriver::tree_context_menu(const std::string& text, const std::string& entry) {
  QTreeWidget* tree = FrameAccess::tree(*frame_);
  QTreeWidgetItem* item = tree_item(tree, text);
  if (!item) return false;
  tree->setFocus();
  const QPoint at = middle_of(tree, item);
  return run_menu([&] { right_click(tree, at); }, entry);
}

std::vector<std::string> FrameDriver::tree_menu_of(const std::string& text) {
  return peek_menu([&] { tree_context_menu(text, std::string()); });
}

bool FrameDriver::context_menu(const std::string& text, const std::string& entry) {
  QTreeView* list = FrameAccess::list(*frame_);
  QPoint at(list->viewport()->width() / 2, list->viewport()->height() - 4);  // below the rows
  if (text.empty() && !below_rows(list)) {
    // The rows leave no space below them: the person clears the selection (a Ctrl+click on
    // each selected row) and opens the folder's own menu by the menu key.
    std::vector<int> selected;
    for (const QModelIndex& i : list->selectionModel()->selectedRows()) selected.push_back(i.row());
    list->setFocus();
    for (int row : selected)
      watching([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, middle_of(list, row)); });
    settle();
    return run_menu([&] { press_key("Menu"); }, entry);
  }
  if (!text.empty()) {
    const int row = list_row(list, text);
    if (row < 0) return false;
    at = middle_of(list, row);
  }
  list->setFocus();
  // The right button selects the row under it; the context-menu event follows, as a person's
  // right click sends both.
  return run_menu([&] { right_click(list, at); }, entry);
}

std::vector<std::string> FrameDriver::menu_of(const std::string& text) {
  return peek_menu([&] { context_menu(text, std::string()); });
}

std::vector<std::string> FrameDriver::peek_menu(const std::function<void()>& open) {
  menu_peek_ = true;
  enabled_menu_.clear();
  submenu_entries_.clear();  // a row without a menu has no submenus either
  default_entry_.clear();
  open();
  menu_peek_ = false;
  return enabled_menu_;
}

bool FrameDriver::menu_bar(const std::string& popup, const std::string& entry) {
  QMenuBar* bar = FrameAccess::window(*frame_)->menuBar();
  for (QAction* top : bar->actions()) {
    if (!top->menu() || plain(top->text()) != popup) continue;
    for (QAction* a : top->menu()->actions()) {
      if (a->isSeparator() || a->menu() || plain(a->text()) != entry) continue;
      if (!a->isEnabled()) return false;
      a->trigger();
      settle();
      return true;
    }
  }
  return false;
}

bool FrameDriver::menu_bar_keys(const std::string& path) {
  std::vector<std::string> steps;
  for (size_t at = 0;;) {
    const size_t next = path.find(" > ", at);
    steps.push_back(path.substr(at, next == std::string::npos ? next : next - at));
    if (next == std::string::npos) break;
    at = next + 3;
  }
  // The access letter of an entry's caption: the character after a single '&'.
  auto letter_of = [](const QString& text) -> QChar {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != QLatin1Char('&')) continue;
      if (text[i + 1] != QLatin1Char('&')) return text[i + 1].toLower();
      ++i;
    }
    return {};
  };
  QMainWindow* window = FrameAccess::window(*frame_);
  bool chosen = false;
  menu_keys_ = true;
  watching([&] {
    FrameAccess::list(*frame_)->setFocus();
    QList<QAction*> actions = window->menuBar()->actions();
    QWidget* target = window;
    for (size_t i = 0; i < steps.size(); ++i) {
      QAction* entry = nullptr;
      for (QAction* a : actions)
        if (!a->isSeparator() && plain(a->text()) == steps[i]) entry = a;
      if (!entry || !entry->isEnabled()) return;
      const QChar letter = letter_of(entry->text());
      if (letter.isNull()) return;
      const bool last = i + 1 == steps.size();
      if (last) menu_keys_ = false;  // what the entry opens is answered as usual
      QTest::keyClick(target, letter.toLatin1(), i == 0 ? Qt::AltModifier : Qt::NoModifier);
      QApplication::processEvents();
      if (last) break;
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      target = menu;
      actions = menu->actions();
    }
    chosen = true;
  });
  menu_keys_ = false;
  settle();
  return chosen;
}

std::vector<std::string> FrameDriver::other_windows() const {
  std::vector<std::string> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != FrameAccess::window(*frame_) && !qobject_cast<QMenu*>(w))
      out.push_back(w->windowTitle().toStdString());
  return out;
}

bool FrameDriver::activate() {
  QMainWindow* window = FrameAccess::window(*frame_);
  window->raise();
  window->activateWindow();
  const bool active = QTest::qWaitForWindowActive(window, 5000);
  settle();
  return active;
}

bool FrameDriver::move_to(int x, int y) {
  QMainWindow* window = FrameAccess::window(*frame_);
  window->move(x, y);
  const bool moved = QTest::qWaitFor([&] { return window->pos() == QPoint(x, y); }, 5000);
  settle();
  return moved;
}

bool FrameDriver::close_window(const std::string& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != FrameAccess::window(*frame_) && w->windowTitle().toStdString() == title) {
      w->close();
      settle();
      return true;
    }
  return false;
}

bool FrameDriver::close_frame() {
  QPointer<QWidget> window = FrameAccess::window(*frame_);
  bool closed = false;
  watching([&] { closed = window->close(); });
  settle();
  return closed;
}

void FrameDriver::answer_modal(const std::string& button) { answers_.push_back({button, {}}); }

void FrameDriver::handle_modal(std::function<void(ModalWindow&)> script) { answers_.push_back({{}, std::move(script)}); }

// ---- ModalWindow

namespace {

QWidget* current_page_of(QWidget* modal) {
  if (auto* tabs = modal->findChild<QTabWidget*>()) return tabs->currentWidget();
  if (auto* stack = modal->findChild<QStackedWidget*>()) return stack->currentWidget();
  return modal;
}

bool shown(QWidget* w, QWidget* top) { return w->isVisibleTo(top) && w->width() > 0 && w->height() > 0; }

// Where a person clicks a button: a check box or radio button on its box and text (the rest of
// its widget takes no click), any other in its middle.
QPoint click_point(QAbstractButton* b) {
  const bool check = qobject_cast<QCheckBox*>(b) != nullptr;
  if (!check && !qobject_cast<QRadioButton*>(b)) return b->rect().center();
  QStyleOptionButton option;
  option.initFrom(b);
  option.text = b->text();
  option.iconSize = b->iconSize();
  return b->style()->subElementRect(check ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect, &option, b).center();
}

QAbstractButton* button_of(QWidget* modal, const std::string& caption) {
  for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
    if (b->isVisible() && plain(b->text()) == caption) return b;
  return nullptr;
}

}  // namespace

std::string ModalWindow::title() const { return static_cast<QWidget*>(widget_)->windowTitle().toStdString(); }

std::vector<std::string> ModalWindow::pages() const {
  auto* modal = static_cast<QWidget*>(widget_);
  std::vector<std::string> out;
  if (auto* tabs = modal->findChild<QTabWidget*>()) {
    for (int i = 0; i < tabs->count(); ++i) out.push_back(plain(tabs->tabText(i)));
  } else if (auto* stack = modal->findChild<QStackedWidget*>()) {
    out.resize(static_cast<size_t>(stack->count()));
  }
  return out;
}

int ModalWindow::current_page() const {
  auto* modal = static_cast<QWidget*>(widget_);
  if (auto* tabs = modal->findChild<QTabWidget*>()) return tabs->currentIndex();
  if (auto* stack = modal->findChild<QStackedWidget*>()) return stack->currentIndex();
  return -1;
}

bool ModalWindow::select_page(int index) {
  auto* tabs = static_cast<QWidget*>(widget_)->findChild<QTabWidget*>();
  if (!tabs || index < 0 || index >= tabs->count()) return false;
  QTabBar* bar = tabs->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  QApplication::processEvents();
  return true;
}

int ModalWindow::visible_controls() const {
  auto* modal = static_cast<QWidget*>(widget_);
  QWidget* page = current_page_of(modal);
  QApplication::processEvents();  // widgets made for a page just shown are laid out
  int n = 0;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                         qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                         qobject_cast<QAbstractSpinBox*>(w);
    // The wizard's own band (title, subtitle, pictures) is not the page's.
    if (control && !w->objectName().startsWith(QStringLiteral("wizard-")) && shown(w, modal)) ++n;
  }
  return n;
}

std::vector<std::string> ModalWindow::visible_texts() const {
  auto* modal = static_cast<QWidget*>(widget_);
  std::vector<std::string> out;
  for (QWidget* w : current_page_of(modal)->findChildren<QWidget*>()) {
    if (!shown(w, modal) || w->objectName().startsWith(QStringLiteral("wizard-"))) continue;
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) out.push_back(plain(l->text()));
    if (auto* b = qobject_cast<QCheckBox*>(w)) out.push_back(plain(b->text()));
    if (auto* b = qobject_cast<QRadioButton*>(w)) out.push_back(plain(b->text()));
  }
  return out;
}

namespace {

// Whether the text of `w` (a label, check box, radio button, button, group or field) needs more
// room than the widget has: a wrapped label more lines than its height holds, any other its
// text's width.
bool text_cut(QWidget* w, const QString& text) {
  const QFontMetrics fm = w->fontMetrics();
  QStyle* st = w->style();
  const QString shown = QString(text).remove(QLatin1Char('&'));
  if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->wordWrap()) return l->heightForWidth(l->width()) > l->height();
    return l->sizeHint().width() > l->width() || fm.height() > l->height();
  }
  if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
    const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
    const int indicator = st->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth) +
                          st->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing);
    return indicator + fm.horizontalAdvance(shown) > w->width() || fm.height() > w->height();
  }
  if (qobject_cast<QPushButton*>(w))
    return fm.horizontalAdvance(shown) + st->pixelMetric(QStyle::PM_ButtonMargin) +
                   2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth) >
               w->width() ||
           fm.height() > w->height();
  if (qobject_cast<QGroupBox*>(w)) return fm.horizontalAdvance(shown) + 2 * fm.averageCharWidth() > w->width();
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // A field's text as it stands ('&' is no mark there), within the room its frame and margins leave.
    QStyleOptionFrame frame;
    frame.initFrom(e);
    frame.lineWidth = e->hasFrame() ? st->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, e) : 0;
    const QRect room = st->subElementRect(QStyle::SE_LineEditContents, &frame, e).marginsRemoved(e->textMargins());
    return fm.horizontalAdvance(text) + 2 * 2 > room.width();  // the edit's own two pixels each side
  }
  return false;
}

}  // namespace

std::vector<std::string> ModalWindow::cut_texts() const {
  auto* modal = static_cast<QWidget*>(widget_);
  QApplication::processEvents();  // widgets made for a page just shown are laid out
  std::vector<std::string> out;
  for (QWidget* w : current_page_of(modal)->findChildren<QWidget*>()) {
    if (!shown(w, modal)) continue;
    QString text;
    if (auto* l = qobject_cast<QLabel*>(w))
      text = l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
      text = b->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
      text = g->title();
    else if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly())
      text = e->text();
    if (!text.isEmpty() && text_cut(w, text)) out.push_back(w->metaObject()->className() + (": " + plain(text)));
    if (auto* list = qobject_cast<QTreeView*>(w))
      for (const std::string& cell : cut_cells_of(list)) out.push_back("list " + cell);
  }
  return out;
}

bool ModalWindow::wait_until(const std::function<bool()>& ready, int bound_ms) {
  QElapsedTimer since;
  since.start();
  while (!ready()) {
    if (since.elapsed() >= bound_ms) return false;
    // Wakes for each event and at least every 10 ms to look again.
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

namespace {
// The driver's watcher of the action now running (it answers modal windows every millisecond).
QTimer* g_watcher = nullptr;
}  // namespace

void ModalWindow::let_run(int ms) {
  // The driver's own watcher rests meanwhile: only the program's wake-ups are left.
  const bool watching = g_watcher && g_watcher->isActive();
  if (watching) g_watcher->stop();
  QEventLoop loop;
  QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
  loop.exec();
  if (watching) g_watcher->start();
}

std::vector<std::string> ModalWindow::page_lines() const {
  auto* modal = static_cast<QWidget*>(widget_);
  std::vector<std::string> out;
  auto lines_of = [&out](const QString& text) {
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r?\n|\r")), Qt::SkipEmptyParts))
      out.push_back(line.toStdString());
  };
  for (QWidget* w : current_page_of(modal)->findChildren<QWidget*>()) {
    if (!shown(w, modal) || w->objectName().startsWith(QStringLiteral("wizard-"))) continue;
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) lines_of(QString::fromStdString(plain(l->text())));
    if (auto* b = qobject_cast<QCheckBox*>(w)) out.push_back(plain(b->text()));
    if (auto* b = qobject_cast<QRadioButton*>(w)) out.push_back(plain(b->text()));
    if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->text().isEmpty() && !qobject_cast<QComboBox*>(e->parentWidget()))
      out.push_back(e->text().toStdString());
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) lines_of(e->toPlainText());
    if (auto* e = qobject_cast<QTextEdit*>(w)) lines_of(e->toPlainText());
    if (auto* c = qobject_cast<QComboBox*>(w); c && !c->currentText().isEmpty()) out.push_back(c->currentText().toStdString());
    if (auto* p = qobject_cast<QProgressBar*>(w))
      out.push_back("progress " + std::to_string(p->value()) + "/" + std::to_string(p->maximum()));
  }
  for (const std::string& row : list_rows()) out.push_back(row);
  return out;
}

bool ModalWindow::progress_greyed() const {
  auto* modal = static_cast<QWidget*>(widget_);
  if (!modal) return false;
  for (auto* p : current_page_of(modal)->findChildren<QProgressBar*>())
    if (shown(p, modal) && !p->isEnabled()) return true;
  return false;
}

bool ModalWindow::shows(const std::string& part) const {
  for (const std::string& line : page_lines())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

bool ModalWindow::press(const std::string& button) {
  QAbstractButton* b = button_of(static_cast<QWidget*>(widget_), button);
  if (!b || !b->isEnabled()) return false;
  QTest::mouseClick(b, Qt::LeftButton, {}, click_point(b));
  QApplication::processEvents();
  return true;
}

bool ModalWindow::button_enabled(const std::string& button) const {
  QAbstractButton* b = button_of(static_cast<QWidget*>(widget_), button);
  return b && b->isEnabled();
}

std::vector<std::string> ModalWindow::page_buttons() const {
  auto* modal = static_cast<QWidget*>(widget_);
  std::vector<std::string> out;
  for (QPushButton* b : current_page_of(modal)->findChildren<QPushButton*>())
    if (shown(b, modal)) out.push_back(plain(b->text()));
  return out;
}

namespace {

// The widget a person's keys go to in the modal window: the one with the focus, else the window.
QWidget* key_target(QWidget* modal) {
  // The window is made the active one, as a window manager makes a window shown (the offscreen
  // platform activates none; a real X server's activation may come late or not at all), so that
  // its access letters reach it.
  if (QApplication::activeWindow() != modal) QApplication::setActiveWindow(modal);
  QWidget* focus = modal->focusWidget();  // the window's own
  return focus && focus->isVisible() && modal->isAncestorOf(focus) ? focus : modal;
}

}  // namespace

bool ModalWindow::type(const std::string& label, const std::string& text) {
  auto* modal = static_cast<QWidget*>(widget_);
  QWidget* page = current_page_of(modal);
  QLineEdit* edit = nullptr;
  for (QLabel* l : page->findChildren<QLabel*>())
    if (!label.empty() && shown(l, modal) && plain(l->text()) == label)
      if (auto* e = qobject_cast<QLineEdit*>(l->buddy())) edit = e;
  if (label.empty())
    for (QLineEdit* e : page->findChildren<QLineEdit*>())
      if (!edit && shown(e, modal) && e->isEnabled() && !e->isReadOnly() && e->text().isEmpty()) edit = e;
  if (!edit) return false;
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, QString::fromStdString(text));
  QApplication::processEvents();
  return true;
}

bool ModalWindow::type_password(const std::string& text) {
  auto* modal = static_cast<QWidget*>(widget_);
  for (QLineEdit* e : current_page_of(modal)->findChildren<QLineEdit*>()) {
    if (!shown(e, modal) || !e->isEnabled() || e->echoMode() != QLineEdit::Password) continue;
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QString::fromStdString(text));
    QApplication::processEvents();
    return true;
  }
  return false;
}

namespace {

QAbstractButton* sheet_button(QWidget* modal, const std::string& which) {
  auto* b = modal->findChild<QAbstractButton*>(QString::fromStdString("sheet-" + which));
  return b && b->isVisible() ? b : nullptr;
}

}  // namespace

bool ModalWindow::press_sheet(const std::string& which) {
  QAbstractButton* b = sheet_button(static_cast<QWidget*>(widget_), which);
  if (!b || !b->isEnabled()) return false;
  QTest::mouseClick(b, Qt::LeftButton, {}, click_point(b));
  QApplication::processEvents();
  return true;
}

bool ModalWindow::sheet_button_enabled(const std::string& which) const {
  QAbstractButton* b = sheet_button(static_cast<QWidget*>(widget_), which);
  return b && b->isEnabled();
}

bool ModalWindow::type_address(const std::string& dotted) {
  auto* modal = static_cast<QWidget*>(widget_);
  std::vector<QLineEdit*> fields;
  for (QLineEdit* e : current_page_of(modal)->findChildren<QLineEdit*>())
    if (shown(e, modal) && e->maxLength() == 3 && qobject_cast<const QIntValidator*>(e->validator())) fields.push_back(e);
  const QStringList parts = QString::fromStdString(dotted).split(QLatin1Char('.'));
  if (fields.size() < 4 || parts.size() != 4) return false;
  for (int i = 0; i < 4; ++i) {
    QLineEdit* f = fields[static_cast<size_t>(i)];
    f->setFocus();
    f->selectAll();
    QTest::keyClicks(f, parts[i]);
  }
  QApplication::processEvents();
  return true;
}

std::string ModalWindow::box_text() const {
  auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(widget_));
  return box ? box->text().toStdString() : std::string();
}

bool ModalWindow::select_list_rows(int count) {
  auto* modal = static_cast<QWidget*>(widget_);
  // A click on the first row, Ctrl+click on the others, on the row's middle.
  auto click_rows = [count](auto* list, auto row) {
    for (int i = 0; i < count; ++i) {
      list->scrollToItem(row(i));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                        list->visualItemRect(row(i)).center());
    }
    QApplication::processEvents();
    return true;
  };
  for (QTreeWidget* list : current_page_of(modal)->findChildren<QTreeWidget*>())
    if (shown(list, modal) && list->isEnabled() && list->topLevelItemCount() >= count)
      return click_rows(list, [list](int i) { return list->topLevelItem(i); });
  // A list box that takes several rows (its own selection mode says so), the same way.
  for (QListWidget* list : current_page_of(modal)->findChildren<QListWidget*>())
    if (shown(list, modal) && list->isEnabled() && list->count() >= count &&
        !(count > 1 && list->selectionMode() == QAbstractItemView::SingleSelection))
      return click_rows(list, [list](int i) { return list->item(i); });
  return false;
}

namespace {

// The visible, enabled lists and trees of the modal's current page.
std::vector<QTreeWidget*> page_lists(QWidget* modal) {
  std::vector<QTreeWidget*> out;
  for (QTreeWidget* list : current_page_of(modal)->findChildren<QTreeWidget*>())
    if (shown(list, modal) && list->isEnabled()) out.push_back(list);
  return out;
}

// The list and item of the page whose first column is `text`.
std::pair<QTreeWidget*, QTreeWidgetItem*> page_row(QWidget* modal, const std::string& text) {
  for (QTreeWidget* list : page_lists(modal))
    if (QTreeWidgetItem* item = tree_item(list, text)) return {list, item};
  return {nullptr, nullptr};
}

// Where a person clicks the empty space of a list: below its last row.
QPoint below_rows(QTreeWidget* list) {
  const int count = list->topLevelItemCount();
  const int y = count ? list->visualItemRect(list->topLevelItem(count - 1)).bottom() + 4 : 4;
  return {list->viewport()->width() / 2, std::min(y, list->viewport()->height() - 2)};
}

}  // namespace

std::vector<std::string> ModalWindow::list_rows() const {
  std::vector<std::string> out;
  for (QTreeWidget* list : page_lists(static_cast<QWidget*>(widget_)))
    for (QTreeWidgetItemIterator it(list); *it; ++it) out.push_back((*it)->text(0).toStdString());
  return out;
}

bool ModalWindow::click_list_row(const std::string& text, bool ctrl) {
  auto* modal = static_cast<QWidget*>(widget_);
  const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
  if (text.empty()) {
    const auto lists = page_lists(modal);
    if (lists.empty()) return false;
    QTest::mouseClick(lists.front()->viewport(), Qt::LeftButton, mods, below_rows(lists.front()));
  } else {
    auto [list, item] = page_row(modal, text);
    if (!item) return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, middle_of(list, item));
  }
  QApplication::processEvents();
  return true;
}

namespace {

QLineEdit* row_label_editor(QWidget* modal) {
  for (QTreeWidget* list : page_lists(modal))
    for (QLineEdit* e : list->viewport()->findChildren<QLineEdit*>())
      if (e->objectName() == QStringLiteral("label-editor") && e->isVisible()) return e;
  return nullptr;
}

}  // namespace

bool ModalWindow::slow_click_list_row(const std::string& text) {
  // QTest's clicks lie further apart than the double-click time.
  if (text.empty() || !click_list_row(text) || !click_list_row(text)) return false;
  auto* modal = static_cast<QWidget*>(widget_);
  return QTest::qWaitFor([modal] { return row_label_editor(modal) != nullptr; }, 3000);
}

std::optional<std::string> ModalWindow::label_editor_text() const {
  QLineEdit* editor = row_label_editor(static_cast<QWidget*>(widget_));
  if (!editor) return std::nullopt;
  return editor->text().toStdString();
}

bool ModalWindow::edit_label(const std::string& text, const std::string& key) {
  QLineEdit* editor = row_label_editor(static_cast<QWidget*>(widget_));
  if (!editor || (key != "Return" && key != "Escape")) return false;
  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, QString::fromStdString(text));
  QTest::keyClick(editor, key == "Return" ? Qt::Key_Return : Qt::Key_Escape);
  QApplication::processEvents();
  return true;
}

bool ModalWindow::double_click_list_row(const std::string& text) {
  auto* modal = static_cast<QWidget*>(widget_);
  QTreeWidget* list = nullptr;
  QPoint at;
  if (text.empty()) {
    const auto lists = page_lists(modal);
    if (lists.empty()) return false;
    list = lists.front();
    at = below_rows(list);
  } else {
    QTreeWidgetItem* item = nullptr;
    std::tie(list, item) = page_row(modal, text);
    if (!item) return false;
    at = middle_of(list, item);
  }
  // The first click, then the second at the same place within the double-click time.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  QApplication::processEvents();
  return true;
}

bool ModalWindow::press_list_key(const std::string& text, const std::string& key) {
  auto [list, item] = page_row(static_cast<QWidget*>(widget_), text);
  if (!list) return false;
  static const std::pair<const char*, Qt::Key> keys[] = {
      {"Delete", Qt::Key_Delete}, {"Insert", Qt::Key_Insert}, {"Space", Qt::Key_Space}, {"Down", Qt::Key_Down}, {"Up", Qt::Key_Up}, {"F2", Qt::Key_F2}};
  for (const auto& [name, code] : keys) {
    if (key != name) continue;
    list->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(list, code);
    QApplication::processEvents();
    return true;
  }
  return false;
}

bool ModalWindow::type_focused(const std::string& text) {
  auto* modal = static_cast<QWidget*>(widget_);
  // The window a person types in is the active one: a file dialog's field, for one, drops the
  // entry its completion chose only while the field has the focus.
  auto* edit = qobject_cast<QLineEdit*>(key_target(modal));
  if (!edit || !modal->isAncestorOf(edit) || !shown(edit, modal) || !edit->isEnabled() || edit->isReadOnly())
    return type("", text);
  edit->selectAll();
  QTest::keyClicks(edit, QString::fromStdString(text));
  QApplication::processEvents();
  return true;
}

bool ModalWindow::choose_empty_combo() {
  auto* modal = static_cast<QWidget*>(widget_);
  for (QComboBox* box : current_page_of(modal)->findChildren<QComboBox*>()) {
    if (!shown(box, modal) || !box->isEnabled() || box->currentIndex() >= 0 || box->count() == 0) continue;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QApplication::processEvents();
    return box->currentIndex() >= 0;
  }
  return false;
}

bool ModalWindow::choose_combo_entry(const std::string& entry) {
  auto* modal = static_cast<QWidget*>(widget_);
  const QString wanted = QString::fromStdString(entry);
  for (QComboBox* box : current_page_of(modal)->findChildren<QComboBox*>()) {
    const int at = box->findText(wanted);
    if (!shown(box, modal) || !box->isEnabled() || at < 0) continue;
    box->setFocus();
    // Up or Down from the entry shown, one key a step, as a person moves through a closed list.
    for (int guard = box->count(); box->currentIndex() != at && guard > 0; --guard)
      QTest::keyClick(box, box->currentIndex() < at ? Qt::Key_Down : Qt::Key_Up);
    QApplication::processEvents();
    return box->currentIndex() == at;
  }
  return false;
}

bool ModalWindow::open() const { return static_cast<QWidget*>(widget_)->isVisible(); }

namespace {

// The fields of the page with their widgets, as ModalWindow::fields() names them.
std::vector<std::pair<ModalWindow::Field, QWidget*>> fields_of(QWidget* modal) {
  QWidget* page = current_page_of(modal);
  QApplication::processEvents();
  std::map<QWidget*, std::string> labels;
  for (QLabel* l : page->findChildren<QLabel*>())
    if (l->buddy() && !l->text().isEmpty()) labels[l->buddy()] = plain(l->text());
  std::vector<std::pair<ModalWindow::Field, QWidget*>> out;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!shown(w, modal) || w->objectName().startsWith(QStringLiteral("wizard-"))) continue;
    ModalWindow::Field f;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      if (qobject_cast<QComboBox*>(e->parentWidget())) continue;  // an editable combo's own edit
      f.value = e->text().toStdString();
      f.editable = e->isEnabled() && !e->isReadOnly();
      f.kind = "edit";
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      f.value = c->currentText().toStdString();
      f.kind = "combo";
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
      f.name = plain(b->text());
      const Qt::CheckState state = b->checkState();
      f.value = state == Qt::Checked ? "[x]" : state == Qt::Unchecked ? "[ ]"
                                                                      : "[-]";
      f.kind = "check";
    } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
      f.name = plain(r->text());
      f.value = r->isChecked() ? "[x]" : "[ ]";
      f.kind = "radio";
    } else {
      continue;
    }
    if (auto at = labels.find(w); at != labels.end()) f.name = at->second;
    if (f.name.empty()) f.name = "#" + std::to_string(out.size());
    f.enabled = w->isEnabled();
    out.push_back({f, w});
  }
  return out;
}

}  // namespace

std::string ModalWindow::focused_field() const {
  auto* modal = static_cast<QWidget*>(widget_);
  QWidget* focus = key_target(modal);
  if (focus == modal) return "";
  for (const auto& [f, w] : fields_of(modal))
    if (w == focus || w->isAncestorOf(focus)) return f.name;
  if (auto* b = qobject_cast<QAbstractButton*>(focus)) return "button " + plain(b->text());
  if (qobject_cast<QAbstractItemView*>(focus) || qobject_cast<QAbstractItemView*>(focus->parentWidget())) return "list";
  return focus->metaObject()->className();
}

bool ModalWindow::press_key(const std::string& key) {
  static const std::map<std::string, Qt::Key> named = {
      {"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape}, {"Space", Qt::Key_Space}, {"Tab", Qt::Key_Tab}, {"Down", Qt::Key_Down}, {"Up", Qt::Key_Up}, {"Home", Qt::Key_Home}, {"End", Qt::Key_End}, {"PageUp", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown}, {"Backspace", Qt::Key_Backspace}, {"F2", Qt::Key_F2}};
  Qt::KeyboardModifiers mods;
  std::string name = key;
  for (const auto& [prefix, mod] : {std::pair<std::string, Qt::KeyboardModifier>{"Alt+", Qt::AltModifier},
                                    {"Ctrl+", Qt::ControlModifier},
                                    {"Shift+", Qt::ShiftModifier}})
    if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size()) mods |= mod, name = name.substr(prefix.size());
  QWidget* target = key_target(static_cast<QWidget*>(widget_));
  if (auto at = named.find(name); at != named.end()) {
    // Shift+Tab comes as the back tab key, as a keyboard sends it.
    const Qt::Key code = at->second == Qt::Key_Tab && (mods & Qt::ShiftModifier) ? Qt::Key_Backtab : at->second;
    QTest::keyClick(target, code, mods);
  } else if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    QTest::keyClick(target, static_cast<char>(std::tolower(static_cast<unsigned char>(name[0]))), mods);
  } else {
    return false;
  }
  QApplication::processEvents();
  return true;
}

void ModalWindow::press_key_later(const std::string& key, int ms, std::shared_ptr<bool> pressed) {
  press_key_later(key, ms, std::move(pressed), {});
}

void ModalWindow::press_key_later(const std::string& key, int ms, std::shared_ptr<bool> pressed,
                                  std::function<void()> then) {
  QPointer<QWidget> window(static_cast<QWidget*>(widget_));
  QTimer::singleShot(std::max(ms, 0), qApp, [window, key, pressed, then = std::move(then)] {
    if (window) *pressed = ModalWindow(window.data()).press_key(key);
    if (then) then();
  });
}

void ModalWindow::type_keys(const std::string& text) {
  // Each key goes where the focus is when it is pressed (a field may hand the focus on).
  for (const QChar ch : QString::fromStdString(text)) QTest::keyClicks(key_target(static_cast<QWidget*>(widget_)), QString(ch));
  QApplication::processEvents();
}

void ModalWindow::paste(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  press_key("Ctrl+V");
}

bool ModalWindow::enter() {
  auto* modal = static_cast<QWidget*>(widget_);
  for (int i = 0; i < 10; ++i) {
    QWidget* focus = key_target(modal);
    const bool own_enter = qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                           (qobject_cast<QTableView*>(focus) || qobject_cast<QTableView*>(focus->parentWidget()));
    if (!own_enter) break;
    press_key("Tab");
  }
  return press_key("Return");
}

bool ModalWindow::page_by_keys(int index) {
  auto* modal = static_cast<QWidget*>(widget_);
  auto* tabs = modal->findChild<QTabWidget*>();
  if (!tabs || index < 0 || index >= tabs->count()) return false;
  // Ctrl+Tab turns the pages where the focus is in the sheet's pages: Tab takes it there first.
  for (int i = 0; i < 40 && !tabs->isAncestorOf(key_target(modal)); ++i) press_key("Tab");
  for (int n = 0; n < tabs->count() && tabs->currentIndex() != index; ++n)
    press_key(tabs->currentIndex() < index ? "Ctrl+Tab" : "Ctrl+Shift+Tab");
  return tabs->currentIndex() == index;
}

bool ModalWindow::tab_to(const std::string& field) {
  for (int i = 0; i < 40; ++i) {
    if (focused_field() == field) return true;
    press_key("Tab");
  }
  return focused_field() == field;
}

bool ModalWindow::press_by_access_letter(const std::string& caption) {
  QAbstractButton* b = button_of(static_cast<QWidget*>(widget_), caption);
  if (!b || !b->isEnabled()) return false;
  const std::string letter = platform::ui::access_letter(b->text().toStdString());
  if (letter.size() != 1 || !std::isalnum(static_cast<unsigned char>(letter[0]))) return false;
  return press_key("Alt+" + letter);
}

std::vector<std::string> ModalWindow::repeated_access_letters() const {
  auto* modal = static_cast<QWidget*>(widget_);
  QWidget* page = current_page_of(modal);
  std::vector<std::string> captions;
  for (QWidget* w : modal->findChildren<QWidget*>()) {
    // The current page's controls and the window's own (its buttons, the tabs of a sheet).
    if (!shown(w, modal) || (page != modal && !page->isAncestorOf(w) && w->parentWidget() != modal)) continue;
    if (auto* l = qobject_cast<QLabel*>(w); l && l->textFormat() != Qt::RichText)
      captions.push_back(l->text().toStdString());
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
      captions.push_back(b->text().toStdString());
    else if (auto* g = qobject_cast<QGroupBox*>(w))
      captions.push_back(g->title().toStdString());
    else if (auto* tabs = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < tabs->count(); ++i) captions.push_back(tabs->tabText(i).toStdString());
  }
  return platform::ui::repeated_access_letters(captions);
}

std::string ModalWindow::refusal() const { return refusal_shown().toStdString(); }

int ModalWindow::refusal_beeps() { return platform::qtui::refusal_beeps(); }

std::vector<ModalWindow::Field> ModalWindow::fields() const {
  std::vector<Field> out;
  for (const auto& [f, w] : fields_of(static_cast<QWidget*>(widget_))) out.push_back(f);
  return out;
}

bool ModalWindow::type_field(const std::string& name, const std::string& text) {
  for (const auto& [f, w] : fields_of(static_cast<QWidget*>(widget_))) {
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (f.name != name || !f.editable || !edit) continue;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
    QApplication::processEvents();
    return true;
  }
  return false;
}

namespace {

// The first visible grid of the modal's current page: its table, not the panes laid over it
// (they take no focus).
QTableView* grid_of(QWidget* modal) {
  for (QTableView* t : current_page_of(modal)->findChildren<QTableView*>())
    if (shown(t, modal) && t->focusPolicy() != Qt::NoFocus) return t;
  return nullptr;
}

}  // namespace

bool ModalWindow::click_cell(int row, int column) {
  QTableView* grid = grid_of(static_cast<QWidget*>(widget_));
  if (!grid) return false;
  const QRect cell = grid->visualRect(grid->model()->index(row, column));
  if (cell.isEmpty() || !grid->viewport()->rect().contains(cell.center())) return false;
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  QApplication::processEvents();
  return true;
}

std::string ModalWindow::cell_text(int row, int column) const {
  QTableView* grid = grid_of(static_cast<QWidget*>(widget_));
  return grid ? grid->model()->index(row, column).data().toString().toStdString() : std::string();
}

std::vector<std::string> ModalWindow::grid_texts() const {
  std::vector<std::string> out;
  QTableView* grid = grid_of(static_cast<QWidget*>(widget_));
  if (!grid) return out;
  const QAbstractItemModel* model = grid->model();
  for (int r = 0; r < model->rowCount(); ++r)
    for (int c = 0; c < model->columnCount(); ++c) out.push_back(model->index(r, c).data().toString().toStdString());
  return out;
}

bool ModalWindow::scroll_grid(const std::string& how) {
  QTableView* grid = grid_of(static_cast<QWidget*>(widget_));
  if (!grid) return false;
  QScrollBar* bar = grid->horizontalScrollBar();
  const int before = bar->value();
  if (how == "bar") {
    // A click on the bar right of its handle: a page to the right.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum(), option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.singleStep = bar->singleStep(), option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    const QRect page = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddPage, bar);
    if (page.isEmpty()) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, page.center());
  } else if (how == "keys") {
    // Right from the current cell until the grid scrolls (or forty cells on).
    for (int i = 0; i < 40 && bar->value() == before; ++i) {
      QTest::keyClick(key_target(static_cast<QWidget*>(widget_)), Qt::Key_Right);
      QApplication::processEvents();
    }
  } else {
    return false;
  }
  QApplication::processEvents();
  return bar->value() > before;
}

namespace {

// What the first visible grid of the modal paints over the place its columns first..last take
// while it is not scrolled (a null picture without a grid).
QImage grid_strip(QWidget* modal, int first_column, int last_column) {
  QTableView* grid = grid_of(modal);
  if (!grid) return {};
  QApplication::processEvents();
  int left = 0, width = 0;
  for (int c = 0; c < grid->model()->columnCount() && c <= last_column; ++c) {
    if (grid->isColumnHidden(c)) continue;
    (c < first_column ? left : width) += grid->columnWidth(c);
  }
  const QRect area = grid->viewport()->geometry();
  const QRect strip(area.x() + left, area.y(), std::min(width, area.width() - left), area.height());
  if (strip.width() <= 0) return {};
  return grid->grab(strip).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

std::string ModalWindow::grid_picture(int first_column, int last_column) const {
  const QImage picture = grid_strip(static_cast<QWidget*>(widget_), first_column, last_column);
  if (picture.isNull()) return "";
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (int y = 0; y < picture.height(); ++y)
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width() * 4));
  return hash.result().toHex().toStdString();
}

int ModalWindow::grid_colours(int first_column, int last_column) const {
  const QImage picture = grid_strip(static_cast<QWidget*>(widget_), first_column, last_column);
  std::set<QRgb> colours;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixel(x, y));
  return static_cast<int>(colours.size());
}

namespace {

// Where a person clicks field `w` (a check box on its box, a line edit `across` of its width), and
// one of its own, or whatever of the window lies over it (an open list).
std::pair<QWidget*, QPoint> drawn_at_field(QWidget* w, double across = 0.5) {
  auto* button = qobject_cast<QAbstractButton*>(w);
  QPoint at = button ? click_point(button) : w->rect().center();
  if (qobject_cast<QLineEdit*>(w))
    at = QPoint(std::clamp(static_cast<int>(across * w->width()), 0, w->width() - 1), w->height() / 2);
  QWidget* top = w->window();
  QWidget* drawn = top->childAt(w->mapTo(top, at));
  if (!drawn) return {w, at};
  return {drawn, drawn->mapFrom(top, w->mapTo(top, at))};
}

}  // namespace

bool ModalWindow::click_field(const std::string& name, double across) {
  for (const auto& [f, w] : fields_of(static_cast<QWidget*>(widget_))) {
    if (f.name != name || !w->isEnabled()) continue;
    const auto [drawn, at] = drawn_at_field(w, across);
    QTest::mouseClick(drawn, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    return true;
  }
  return false;
}

bool ModalWindow::click_field_in_window(const std::string& name, double across) {
  for (const auto& [f, w] : fields_of(static_cast<QWidget*>(widget_))) {
    if (f.name != name || !w->isEnabled()) continue;
    auto* button = qobject_cast<QAbstractButton*>(w);
    QPoint at = button ? click_point(button) : w->rect().center();
    if (qobject_cast<QLineEdit*>(w))
      at = QPoint(std::clamp(static_cast<int>(across * w->width()), 0, w->width() - 1), w->height() / 2);
    QWidget* top = w->window();
    if (!top->windowHandle()) return false;
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, at));
    QApplication::processEvents();
    return true;
  }
  return false;
}

bool ModalWindow::covered(const std::string& name) const {
  for (const auto& [f, w] : fields_of(static_cast<QWidget*>(widget_))) {
    if (f.name != name) continue;
    QWidget* drawn = drawn_at_field(w).first;
    return drawn != w && !w->isAncestorOf(drawn);
  }
  return false;
}

std::vector<std::string> ModalWindow::open_list(bool* under_its_field) const {
  auto* modal = static_cast<QWidget*>(widget_);
  QApplication::processEvents();
  for (QListWidget* list : current_page_of(modal)->findChildren<QListWidget*>()) {
    if (!list->objectName().startsWith(QStringLiteral("popup-")) || !list->isVisible()) continue;
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
    if (under_its_field) {
      // Right under one of the page's line fields, its left edge at the field's.
      *under_its_field = false;
      for (QLineEdit* e : list->parentWidget()->findChildren<QLineEdit*>())
        if (shown(e, modal) && e->mapTo(list->parentWidget(), QPoint(0, e->height())) == list->pos()) *under_its_field = true;
    }
    return rows;
  }
  if (under_its_field) *under_its_field = false;
  return {};
}

std::string ModalWindow::open_list_choice() const {
  auto* modal = static_cast<QWidget*>(widget_);
  QApplication::processEvents();
  for (QListWidget* list : current_page_of(modal)->findChildren<QListWidget*>()) {
    if (!list->objectName().startsWith(QStringLiteral("popup-")) || !list->isVisible()) continue;
    const QList<QListWidgetItem*> chosen = list->selectedItems();
    return chosen.isEmpty() ? std::string() : chosen.front()->text().toStdString();
  }
  return {};
}

void FrameDriver::open_menu_during_wait(const std::string& popup) {
  *menu_opened_ms_ = -1;
  QMainWindow* window = FrameAccess::window(*frame_);
  auto* probe = new QTimer(window);
  probe->setInterval(2);
  const auto armed = std::chrono::steady_clock::now();
  QObject::connect(probe, &QTimer::timeout, window, [probe, window, popup, armed, out = menu_opened_ms_] {
    if (!system_wait_running()) return;
    probe->stop();
    probe->deleteLater();
    for (QAction* top : window->menuBar()->actions()) {
      if (!top->menu() || plain(top->text()) != popup) continue;
      top->menu()->popup(window->mapToGlobal(QPoint(0, 0)));
      if (top->menu()->isVisible())
        *out = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - armed).count());
      top->menu()->hide();  // closed again at once: the watcher is not to answer it
    }
  });
  probe->start();
}

void FrameDriver::read_rows_during_wait() {
  rows_during_wait_->clear();
  QMainWindow* window = FrameAccess::window(*frame_);
  auto* probe = new QTimer(window);
  probe->setInterval(2);
  QObject::connect(probe, &QTimer::timeout, window, [this, probe, out = rows_during_wait_] {
    if (!system_wait_running()) return;
    probe->stop();
    probe->deleteLater();
    *out = list_rows();
  });
  probe->start();
}

void FrameDriver::cancel_wait_when_told() {
  wait_box_->clear();
  QMainWindow* window = FrameAccess::window(*frame_);
  auto* probe = new QTimer(window);
  probe->setInterval(2);
  QObject::connect(probe, &QTimer::timeout, window, [probe, out = wait_box_] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible() || box->objectName() != QStringLiteral("system-wait")) continue;
      probe->stop();
      probe->deleteLater();
      *out = box->windowTitle().toStdString() + ": " + box->text().toStdString();
      for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QMessageBox::RejectRole) QTest::mouseClick(b, Qt::LeftButton);
      return;
    }
  });
  probe->start();
}

void FrameDriver::cancel_progress_when_shown(int after_ms) {
  progress_seen_->clear();
  QMainWindow* window = FrameAccess::window(*frame_);
  auto* probe = new QTimer(window);
  probe->setInterval(2);
  auto since = std::make_shared<QElapsedTimer>();
  QObject::connect(probe, &QTimer::timeout, window, [probe, since, after_ms, out = progress_seen_] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || w->objectName() != QStringLiteral("progress-window")) continue;
      if (!since->isValid()) since->start();
      if (since->elapsed() < after_ms) return;
      auto* cancel = w->findChild<QPushButton*>(QStringLiteral("cancel"));
      if (!cancel || !cancel->isEnabled()) return;
      probe->stop();
      probe->deleteLater();
      std::string seen = w->windowTitle().toStdString() + ":";
      for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) seen += " " + l->text().toStdString() + " |";
      if (seen.back() == '|') seen.pop_back();
      while (!seen.empty() && seen.back() == ' ') seen.pop_back();
      *out = seen;
      QTest::mouseClick(cancel, Qt::LeftButton);
      return;
    }
  });
  probe->start();
}

bool FrameDriver::wait_until(const std::function<bool()>& ready, int bound_ms) {
  bool ok = false;
  watching([&] { ok = ModalWindow(nullptr).wait_until(ready, bound_ms); });
  return ok;
}

void FrameDriver::settle() {
  watching([] {
    for (int round = 0; round < 4; ++round) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  });
}

int FrameDriver::drawings() const { return FrameAccess::drawings(*frame_); }
int FrameDriver::idle_looks() const { return FrameAccess::idle_looks(*frame_); }

void FrameDriver::idle_tick() {
  watching([this] { FrameAccess::idle(*frame_); });
  settle();
}

void FrameDriver::watching(const std::function<void()>& f) {
  // Modal windows and menus run nested event loops inside the frame's handlers; the watcher
  // answers them from there.
  QTimer watcher;
  watcher.setInterval(1);
  QObject::connect(&watcher, &QTimer::timeout, [this] { watch(); });
  watcher.start();
  QTimer* const outer = std::exchange(g_watcher, &watcher);
  f();
  g_watcher = outer;
  watcher.stop();
  // What a script threw inside the modal's loop (where it must not pass through Qt) is thrown
  // here, once the action is over, to the test that made the action.
  if (std::exception_ptr failure = std::exchange(script_failure_, nullptr)) std::rethrow_exception(failure);
}

namespace {

// Adds the enabled entries of `menu`, a submenu at `path`, to `out`, those of its own submenus
// by their longer paths.
void add_submenu_entries(const std::string& path, QMenu* menu, std::vector<std::string>& out) {
  for (QAction* sub : menu->actions()) {
    if (sub->isSeparator() || !sub->isEnabled()) continue;
    const std::string here = path + " > " + plain(sub->text());
    if (sub->menu())
      add_submenu_entries(here, sub->menu(), out);
    else
      out.push_back(here);
  }
}

}  // namespace

void FrameDriver::watch() {
  // One answer at a time: it is posted, so that it runs inside the modal's own loop.
  static QPointer<QWidget> answering;
  if (answering) return;
  if (menu_keys_ && QApplication::activePopupWidget()) return;
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    last_menu_.clear();
    QAction* chosen = nullptr;
    // "New > System": the entry of this menu, then the rest in the submenu it opens.
    const size_t step = menu_entry_.find(" > ");
    const std::string here = menu_entry_.substr(0, step);
    if (!menu_entry_.empty() || menu_peek_) enabled_menu_.clear();
    if (menu_peek_) submenu_entries_.clear();
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      last_menu_.push_back(plain(a->text()));
      if (a->isEnabled()) enabled_menu_.push_back(plain(a->text()));
      if (menu_peek_ && a->menu() && a->isEnabled()) add_submenu_entries(plain(a->text()), a->menu(), submenu_entries_);
      if (a->font().bold()) default_entry_ = plain(a->text());  // the default item is drawn bold
      if (menu_armed_ && plain(a->text()) == here && a->isEnabled() && (step == std::string::npos) == !a->menu())
        chosen = a;
    }
    if (menu_peek_) {
      chosen = nullptr;
    } else if (!menu_armed_) {
      unexpected_.push_back("popup menu nobody chose from");
    } else if (!chosen) {
      unexpected_.push_back("no enabled entry " + menu_entry_ + " in the popup menu");
    }
    const bool deeper = chosen && step != std::string::npos;
    if (deeper)
      menu_entry_ = menu_entry_.substr(step + 3);
    else
      menu_armed_ = false;
    answering = menu;
    QTimer::singleShot(0, menu, [this, menu, chosen, deeper] {
      answering = nullptr;
      if (chosen) {
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
        menu_done_ = !deeper;
      } else {
        menu->close();
      }
    });
    return;
  }
  // While a wait for a system runs, the modal under it waits too: a person reads its box.
  if (system_wait_running()) return;
  // A modal a test's script runs in is the script's; only those it opens in turn are answered.
  static std::vector<QPointer<QWidget>> scripted;
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return;
  // A progress window shows work under way and closes itself; a person waits, as the driver does.
  if (modal->objectName() == QStringLiteral("progress-window")) return;
  for (const auto& s : scripted)
    if (s == modal) return;
  std::string seen = modal->windowTitle().toStdString();
  if (auto* box = qobject_cast<QMessageBox*>(modal)) seen += ": " + box->text().toStdString();
  modals_.push_back(seen);
  std::vector<std::string> buttons;
  for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
    if (b->isVisible() && !b->text().isEmpty()) buttons.push_back(plain(b->text()));
  modal_buttons_.push_back(std::move(buttons));
  QAbstractButton* press = nullptr;
  std::function<void(ModalWindow&)> script;
  if (answers_.empty()) {
    unexpected_.push_back(seen);
  } else {
    Answer want = std::move(answers_.front());
    answers_.pop_front();
    if (want.script) {
      script = std::move(want.script);
    } else {
      for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && plain(b->text()) == want.button) press = b;
      // A message box's standard answers whatever the language of their captions.
      static const std::pair<const char*, QMessageBox::StandardButton> standard[] = {
          {"Yes", QMessageBox::Yes}, {"No", QMessageBox::No}, {"OK", QMessageBox::Ok}, {"Cancel", QMessageBox::Cancel}};
      if (auto* box = qobject_cast<QMessageBox*>(modal); box && !press)
        for (const auto& [name, which] : standard)
          if (want.button == name && box->button(which)) press = box->button(which);
      if (!press) unexpected_.push_back("no button " + want.button + " in " + seen);
    }
  }
  answering = modal;
  QPointer<QWidget> alive(modal);
  QTimer::singleShot(0, modal, [this, alive, press, script, seen, &scripted = scripted] {
    answering = nullptr;
    if (script) {
      ModalWindow window(alive.data());
      scripted.push_back(alive);
      bool threw = false;
      try {
        script(window);
      } catch (...) {
        threw = true;
        if (!script_failure_) script_failure_ = std::current_exception();
      }
      scripted.pop_back();
      if (alive && alive->isVisible()) {
        if (!threw) unexpected_.push_back("left open: " + seen);
        alive->close();
        // A sheet whose job still runs refuses to close, as it does for a person: it is asked
        // again until the job has ended, so that a script that stopped early (a failed
        // assertion) fails its test instead of leaving it waiting without end.
        if (alive && alive->isVisible()) {
          auto* again = new QTimer(alive.data());
          QObject::connect(again, &QTimer::timeout, alive.data(), [alive, again, tries = 0]() mutable {
            if (!alive || !alive->isVisible()) return again->deleteLater();
            alive->close();
            if (++tries < 1200 || !alive || !alive->isVisible()) return;
            if (auto* dialog = qobject_cast<QDialog*>(alive.data())) dialog->done(QDialog::Rejected);
            again->deleteLater();
          });
          again->start(50);
        }
      }
    } else if (press) {
      QTest::mouseClick(press, Qt::LeftButton);  // as a person clicks it
    } else if (alive) {
      alive->close();
    }
  });
}

}  // namespace platform::qtui::testing
