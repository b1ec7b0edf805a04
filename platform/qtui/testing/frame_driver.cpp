#include "qtui/frame_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidgetItemIterator>

#include "frame_access.h"

namespace platform::qtui::testing {

namespace {

// A caption as compared: mnemonic marks and the shortcut after a tab dropped.
std::string plain(const QString& text) {
  QString t = text.section(QLatin1Char('\t'), 0, 0);
  t.remove(QLatin1Char('&'));
  return t.toStdString();
}

QTreeWidgetItem* list_item(QTreeWidget* list, const std::string& text) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(0).toStdString() == text) return list->topLevelItem(i);
  return nullptr;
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

}  // namespace

FrameDriver::FrameDriver(Frame& frame) : frame_(&frame) {
  // Input reaches only a window that is shown (offscreen here), laid out at its size.
  QMainWindow* window = FrameAccess::window(frame);
  window->show();
  window->activateWindow();
  QApplication::processEvents();
}

std::string FrameDriver::title() const { return FrameAccess::window(*frame_)->windowTitle().toStdString(); }

std::string FrameDriver::status() const {
  return FrameAccess::window(*frame_)->statusBar()->currentMessage().toStdString();
}

std::vector<std::string> FrameDriver::list_rows() const {
  QTreeWidget* list = FrameAccess::list(*frame_);
  std::vector<std::string> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out.push_back(list->topLevelItem(i)->text(0).toStdString());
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

std::string FrameDriver::tree_current() const {
  QTreeWidgetItem* item = FrameAccess::tree(*frame_)->currentItem();
  return item ? item->text(0).toStdString() : std::string();
}

std::vector<std::string> FrameDriver::list_row_cells(const std::string& text, std::vector<std::string>* headers) const {
  QTreeWidget* list = FrameAccess::list(*frame_);
  std::vector<std::string> out;
  if (headers) {
    headers->clear();
    for (int c = 0; c < list->columnCount(); ++c) headers->push_back(list->headerItem()->text(c).toStdString());
  }
  if (QTreeWidgetItem* item = list_item(list, text))
    for (int c = 0; c < list->columnCount(); ++c) out.push_back(item->text(c).toStdString());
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
  QTreeWidget* list = FrameAccess::list(*frame_);
  QTreeWidgetItem* item = list_item(list, text);
  if (!item) return false;
  list->setFocus();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, middle_of(list, item));
  settle();
  return true;
}

bool FrameDriver::double_click_list_row(const std::string& text) {
  QTreeWidget* list = FrameAccess::list(*frame_);
  QTreeWidgetItem* item = list_item(list, text);
  if (!item) return false;
  list->setFocus();
  const QPoint at = middle_of(list, item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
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
  QTreeWidget* widget = in_tree ? FrameAccess::tree(*frame_) : FrameAccess::list(*frame_);
  widget->setFocus();
  QTest::keyClick(widget, Qt::Key_Return);
  settle();
}

void FrameDriver::press_key(const std::string& key) {
  static const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  } keys[] = {{"Return", Qt::Key_Return, {}},          {"Alt+Return", Qt::Key_Return, Qt::AltModifier},
              {"Delete", Qt::Key_Delete, {}},          {"F2", Qt::Key_F2, {}},
              {"F5", Qt::Key_F5, {}},                  {"Backspace", Qt::Key_Backspace, {}},
              {"Alt+Left", Qt::Key_Left, Qt::AltModifier}, {"Ctrl+A", Qt::Key_A, Qt::ControlModifier}};
  QTreeWidget* list = FrameAccess::list(*frame_);
  list->setFocus();
  for (const auto& k : keys)
    if (key == k.name) {
      QTest::keyClick(list, k.key, k.mods);
      settle();
      return;
    }
  unexpected_.push_back("no such key: " + key);
}

bool FrameDriver::context_menu(const std::string& text, const std::string& entry) {
  QTreeWidget* list = FrameAccess::list(*frame_);
  QPoint at(list->viewport()->width() / 2, list->viewport()->height() - 4);  // below the rows
  if (!text.empty()) {
    QTreeWidgetItem* item = list_item(list, text);
    if (!item) return false;
    at = middle_of(list, item);
  }
  list->setFocus();
  // The right button selects the row under it; the context-menu event follows, as a person's
  // right click sends both.
  QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
  QApplication::sendEvent(list->viewport(), &event);
  menu_entry_ = entry;
  menu_armed_ = true;
  menu_done_ = false;
  last_menu_.clear();
  settle();
  const bool done = menu_done_;
  menu_armed_ = false;
  return done;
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

std::vector<std::string> FrameDriver::other_windows() const {
  std::vector<std::string> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != FrameAccess::window(*frame_) && !qobject_cast<QMenu*>(w))
      out.push_back(w->windowTitle().toStdString());
  return out;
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

void FrameDriver::answer_modal(const std::string& button) { answers_.push_back(button); }

void FrameDriver::settle() {
  // Modal windows and menus run nested event loops inside the frame's handlers; the watcher
  // answers them from there.
  QTimer watcher;
  watcher.setInterval(1);
  QObject::connect(&watcher, &QTimer::timeout, [this] { watch(); });
  watcher.start();
  for (int round = 0; round < 4; ++round) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  watcher.stop();
}

void FrameDriver::watch() {
  // One answer at a time: it is posted, so that it runs inside the modal's own loop.
  static QPointer<QWidget> answering;
  if (answering) return;
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    last_menu_.clear();
    QAction* chosen = nullptr;
    // "New > System": the entry of this menu, then the rest in the submenu it opens.
    const size_t step = menu_entry_.find(" > ");
    const std::string here = menu_entry_.substr(0, step);
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      last_menu_.push_back(plain(a->text()));
      if (menu_armed_ && plain(a->text()) == here && a->isEnabled() && (step == std::string::npos) == !a->menu())
        chosen = a;
    }
    if (!menu_armed_) {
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
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return;
  std::string seen = modal->windowTitle().toStdString();
  if (auto* box = qobject_cast<QMessageBox*>(modal)) seen += ": " + box->text().toStdString();
  modals_.push_back(seen);
  std::vector<std::string> buttons;
  for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
    if (b->isVisible() && !b->text().isEmpty()) buttons.push_back(plain(b->text()));
  modal_buttons_.push_back(std::move(buttons));
  QAbstractButton* press = nullptr;
  if (answers_.empty()) {
    unexpected_.push_back(seen);
  } else {
    const std::string want = answers_.front();
    answers_.pop_front();
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
      if (b->isVisible() && b->isEnabled() && plain(b->text()) == want) press = b;
    if (!press) unexpected_.push_back("no button " + want + " in " + seen);
  }
  answering = modal;
  QTimer::singleShot(0, modal, [modal, press] {
    answering = nullptr;
    if (press)
      press->click();
    else
      modal->close();
  });
}

}  // namespace platform::qtui::testing
