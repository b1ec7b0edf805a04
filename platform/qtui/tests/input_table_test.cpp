// Every kind of control a person meets (the frame's list, its header and its tree; a dialog's
// list, combo box, edit, button and check box) under every input a person gives it, through Qt's
// own mouse and key events on the real widgets, with what the model hears of each.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWindow>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "form.h"
#include "frame_access.h"
#include "own_menu_probe.h"
#include "qtui/frame.h"
#include "qtui/frame_driver.h"
#include "ui/list_control.h"
#include "ui/types.h"
#include "ui/window.h"

namespace {

namespace qtui = platform::qtui;
namespace ui = platform::ui;
using Log = std::vector<std::string>;

std::string item_of(const ui::NotifyBase& n) {
  if (const auto* lv = dynamic_cast<const ui::NotifyListView*>(&n)) return std::to_string(lv->item);
  if (const auto* key = dynamic_cast<const ui::NotifyKey*>(&n)) return std::to_string(key->vk);
  return "";
}

// What a window's controls tell it, as lines of the log: clicks, double clicks, column clicks,
// keys, label edits, context menus and commands.
class Heard : public ui::Window {
 public:
  explicit Heard(Log& log) : Window("Heard"), log_(log) {}

 protected:
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    const std::string at = std::to_string(id) + " ";
    switch (n.code) {
      case ui::NM_CLICK: log_.push_back(at + "click " + item_of(n)); break;
      case ui::NM_DBLCLK: log_.push_back(at + "double " + item_of(n)); break;
      case ui::LVN_KEYDOWN: log_.push_back(at + "key " + item_of(n)); break;
      case ui::LVN_COLUMNCLICK:
        log_.push_back(at + "column " + std::to_string(dynamic_cast<const ui::NotifyListView&>(n).subitem));
        break;
      case ui::LVN_BEGINLABELEDITA:
        log_.push_back(at + "edit " + std::to_string(dynamic_cast<const ui::NotifyLabel&>(n).item));
        break;
      default: break;
    }
    return 0;
  }
  void on_context_menu(ui::Handle, ui::Point) override {
    std::string selected;
    for (int id : control_ids())
      if (auto& list = ctl(id).list)
        for (int r = list->next_selected(-1); r >= 0; r = list->next_selected(r)) selected += std::to_string(r);
    log_.push_back("menu [" + selected + "]");
  }
  bool on_command(int id, unsigned code) override {
    if (code == ui::BN_CLICKED || code == ui::CBN_SELCHANGE)
      log_.push_back(std::to_string(id) + (code == ui::BN_CLICKED ? " pressed" : " chosen " + std::to_string(cur_sel(id))));
    return false;
  }

 private:
  Log& log_;
};

enum class Input { Click,
                   DoubleClick,
                   RightClick,
                   EmptySpace,
                   RightEmptySpace,
                   Space,
                   Down,
                   Enter,
                   MenuKey,
                   F2,
                   Delete };
const char* name_of(Input i) {
  static const char* names[] = {"click", "double click", "right click", "press on empty space",
                                "right click on empty space", "Space", "Down", "Enter", "Menu key", "F2", "Delete"};
  return names[static_cast<int>(i)];
}
enum class Kind { List,
                  Header,
                  Tree,
                  DialogList,
                  Combo,
                  Edit,
                  Button,
                  CheckBox,
                  RadioButton };
const char* name_of(Kind k) {
  static const char* names[] = {"list", "header", "tree", "dialog list", "combo box", "edit", "button", "check box", "radio button"};
  return names[static_cast<int>(k)];
}

class InputTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qtui::testing::start_offscreen_application("platform_qtui_tests"); }

  void SetUp() override {
    // The frame: a list of three rows (a label edit allowed), its two columns, a tree of two rows.
    list_ = view_.add(1, ui::Kind::ListView).list.get();
    list_->style.edit_labels = true;
    list_->insert_column(0, ui::ListColumn{"Name", 0, 120, 0});
    list_->insert_column(1, ui::ListColumn{"Number", 0, 60, 0});
    for (const char* name : {"Ann", "Bob", "Cid"}) list_->insert_item(list_->count(), ui::ListRow{{}, {name, "1"}});
    qtui::FrameEvents events;
    events.command = [this](unsigned id) { log_.push_back("command " + std::to_string(id)); };
    events.tree_select = [this](int row) { log_.push_back("tree open " + std::to_string(row)); };
    events.tree_menu = [this](int row, const ui::Point* at) {
      log_.push_back("tree menu " + std::to_string(row) + (at ? "" : " (keys)"));
    };
    events.tree_key = [this](int row, unsigned vk, unsigned) {
      log_.push_back("tree key " + std::to_string(row) + " " + std::to_string(vk));
    };
    events.tree_can_rename = [this](int row) {
      log_.push_back("tree rename " + std::to_string(row));
      return false;
    };
    events.key = [this](unsigned vk, unsigned mods) {
      log_.push_back("key " + std::to_string(vk) + (mods ? "+" + std::to_string(mods) : ""));
    };
    events.list_double_click = [this](int row) { log_.push_back("open " + std::to_string(row)); };
    frame_ = std::make_unique<qtui::Frame>(events, [this] {
      qtui::FrameContent c;
      c.title = "Table";
      c.tree = {{0, "Desktop", true, true, false}, {1, "Folder", false, false, true}};
      c.list = list_;
      c.view = &view_;
      c.list_id = 1;
      return c;
    });
    driver_ = std::make_unique<qtui::testing::FrameDriver>(*frame_);

    // The dialog: a list of three rows, a drop-down list, an edit, a button, a check box and a
    // radio button.
    dialog_list_ = dialog_.add(1001, ui::Kind::ListView).list.get();
    dialog_list_->insert_column(0, ui::ListColumn{"Name", ui::LVCFMT_LEFT, 120});
    for (const char* name : {"Ann", "Bob", "Cid"}) dialog_list_->insert_item(dialog_list_->count(), ui::ListRow{{}, {name}});
    ui::Control& combo = dialog_.add(1002, ui::Kind::DropList);
    for (const char* entry : {"Alpha", "Beta", "Gamma"}) combo.add_string(entry);
    dialog_.add(1003, ui::Kind::Edit);
    dialog_.add(1004, ui::Kind::Button).text = "Go";
    dialog_.add(1005, ui::Kind::Check).text = "Often";
    dialog_.add(1006, ui::Kind::Radio, "North", ui::kStyleGroup);
    root_.resize(500, 400);
    form_ = qtui::build_form(dialog_, nullptr, 0, &root_, [this](const std::function<void()>& f) {
      f();
      qtui::sync_form(dialog_, form_);
    });
    root_.show();
    QApplication::processEvents();
    edit_menu_ = new qtui::testing::OwnMenuProbe(form_.widgets.at(1003), [this] { log_.push_back("1003 own menu"); });
  }
  void TearDown() override {
    driver_.reset();
    qtui::Frame::dispose(std::move(frame_));
    QApplication::processEvents();
  }

  // The widget a person's input goes to, the point of a click on it and one on its empty space.
  struct Target {
    QWidget* focus = nullptr;  // takes the keys
    QWidget* mouse = nullptr;  // takes the clicks
    QPoint at, empty;
    QWidget* empty_on = nullptr;  // where `empty` is; null: the control has no empty space
  };
  Target target(Kind k) {
    QTreeView* list = qtui::FrameAccess::list(*frame_);
    QTreeWidget* tree = qtui::FrameAccess::tree(*frame_);
    auto below = [](QAbstractScrollArea* area) {
      return QPoint(area->viewport()->width() / 2, area->viewport()->height() - 4);
    };
    switch (k) {
      case Kind::List:
        return {list, list->viewport(), list->visualRect(list->model()->index(1, 0)).center(), below(list), list->viewport()};
      case Kind::Header: {
        // The last section stretches over the rest of the header: it has no empty space.
        // It takes no focus: keys go to the list, which has it.
        QHeaderView* header = list->header();
        const QPoint at(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
        return {list, header->viewport(), at, {}, nullptr};
      }
      case Kind::Tree: {
        QTreeWidgetItem* folder = tree->topLevelItem(0)->child(0);
        return {tree, tree->viewport(), tree->visualItemRect(folder).center(), below(tree), tree->viewport()};
      }
      case Kind::DialogList: {
        auto* t = qobject_cast<QTreeWidget*>(form_.widgets.at(1001));
        return {t, t->viewport(), t->visualItemRect(t->topLevelItem(1)).center(), below(t), t->viewport()};
      }
      default: {
        // The dialog's own empty space beside the control.
        QWidget* w = form_.widgets.at(1002 + static_cast<int>(k) - static_cast<int>(Kind::Combo));
        QPoint at = w->rect().center();
        if (auto* box = qobject_cast<QAbstractButton*>(w); box && !qobject_cast<QPushButton*>(w)) {
          // On its box, which (with its text) is what takes the click.
          QStyleOptionButton option;
          option.initFrom(box);
          const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
          at = box->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, box).center();
        }
        return {w, w, at, QPoint(root_.width() - 3, root_.height() - 3), &root_};
      }
    }
  }

  // Gives the input to the control as a person does, and what it caused the time to happen.
  void give(Kind k, Input i) {
    Target t = target(k);
    t.focus->setFocus();
    QApplication::processEvents();
    auto context_menu = [&](QContextMenuEvent::Reason reason, QWidget* to, QPoint at) {
      QContextMenuEvent event(reason, at, to->mapToGlobal(at));
      QApplication::sendEvent(to, &event);
    };
    switch (i) {
      case Input::Click: QTest::mouseClick(t.mouse, Qt::LeftButton, {}, t.at); break;
      case Input::DoubleClick: {
        // As the window system delivers it: press, release, and 80 ms later the second press,
        // which it makes a double click, and its release.
        static unsigned long stamp = 500000000;
        stamp += 100000;
        QWindow* window = t.mouse->window()->windowHandle();
        const QPointF local = t.mouse->mapTo(t.mouse->window(), t.at), global = t.mouse->mapToGlobal(t.at);
        const unsigned long times[] = {stamp, stamp + 20, stamp + 80, stamp + 100};
        for (int step = 0; step < 4; ++step) {
          const bool press = step % 2 == 0;
          qt_handleMouseEvent(window, local, global, press ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
                              press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::NoModifier,
                              static_cast<int>(times[step]));
          QApplication::processEvents();
        }
        break;
      }
      case Input::RightClick:
        QTest::mousePress(t.mouse, Qt::RightButton, {}, t.at);
        QTest::mouseRelease(t.mouse, Qt::RightButton, {}, t.at);
        context_menu(QContextMenuEvent::Mouse, t.mouse, t.at);
        break;
      case Input::EmptySpace:
        if (t.empty_on) QTest::mouseClick(t.empty_on, Qt::LeftButton, {}, t.empty);
        break;
      case Input::RightEmptySpace:
        if (!t.empty_on) break;
        QTest::mousePress(t.empty_on, Qt::RightButton, {}, t.empty);
        QTest::mouseRelease(t.empty_on, Qt::RightButton, {}, t.empty);
        context_menu(QContextMenuEvent::Mouse, t.empty_on, t.empty);
        break;
      case Input::Space: QTest::keyClick(t.focus, Qt::Key_Space); break;
      case Input::Down: QTest::keyClick(t.focus, Qt::Key_Down); break;
      case Input::Enter: QTest::keyClick(t.focus, Qt::Key_Return); break;
      case Input::MenuKey:
        // The window system follows the menu key with a context-menu event for the focus.
        QTest::keyClick(t.focus, Qt::Key_Menu);
        context_menu(QContextMenuEvent::Keyboard, t.focus, QPoint(2, 2));
        break;
      case Input::F2: QTest::keyClick(t.focus, Qt::Key_F2); break;
      case Input::Delete: QTest::keyClick(t.focus, Qt::Key_Delete); break;
    }
    // A slow second click opens its editor once the double-click time has passed.
    qtui::FrameAccess::play_out_label_edit_wait(*frame_);
    driver_->settle();
  }

  Log log_;
  Heard view_{log_};
  Heard dialog_{log_};
  ui::ListControl* list_ = nullptr;
  ui::ListControl* dialog_list_ = nullptr;
  std::unique_ptr<qtui::Frame> frame_;
  std::unique_ptr<qtui::testing::FrameDriver> driver_;
  QWidget root_;
  qtui::Form form_;
  qtui::testing::OwnMenuProbe* edit_menu_ = nullptr;  // owned by the edit
};

struct Case {
  Kind kind;
  Input input;
  Log heard;
  int selected = -1;  // the frame list's row selected before the input
};

// What each control's owner hears of each input, from a window whose lists have their first row
// current and none selected (unless the case selects one in the frame's list).
// A line per thing heard: "<control id> click <row>", "menu [<selected rows>]", "key <vk>", ...
const Case kCases[] = {
    // The frame's list: a click selects the row (the view hears it as a click on it), a double
    // click opens it, a right click selects it and asks the view for its menu; a press of either
    // button below the rows selects nothing (the view hears a click there), the right one then
    // asks for the folder's own menu; Enter, F2 and Delete go to the browser's keys, the menu key to the
    // view's menu; Space and the arrows move in the list.
    {Kind::List, Input::Click, {"1 click 1"}},
    {Kind::List, Input::DoubleClick, {"1 click 1", "open 1"}},
    {Kind::List, Input::RightClick, {"1 click 1", "menu [1]"}},
    {Kind::List, Input::EmptySpace, {"1 click -1"}, 2},
    {Kind::List, Input::RightEmptySpace, {"1 click -1", "menu []"}, 2},
    {Kind::List, Input::Space, {"1 click 0"}},
    {Kind::List, Input::Down, {"1 click 1"}},
    {Kind::List, Input::Enter, {"key 13"}},
    {Kind::List, Input::MenuKey, {"menu []"}},
    {Kind::List, Input::F2, {"key 113"}},
    {Kind::List, Input::Delete, {"key 46"}},
    // The header: a click on a section is that column's click (a double click one click); it
    // takes no focus, so the keys meanwhile are the list's, and it has no empty space (its last
    // section stretches).
    {Kind::Header, Input::Click, {"1 column 1"}},
    {Kind::Header, Input::DoubleClick, {"1 column 1"}},
    {Kind::Header, Input::RightClick, {}},
    {Kind::Header, Input::EmptySpace, {}},
    {Kind::Header, Input::RightEmptySpace, {}},
    {Kind::Header, Input::Space, {"1 click 0"}},
    {Kind::Header, Input::Down, {"1 click 1"}},
    {Kind::Header, Input::Enter, {"key 13"}},
    {Kind::Header, Input::MenuKey, {"menu []"}},
    {Kind::Header, Input::F2, {"key 113"}},
    {Kind::Header, Input::Delete, {"key 46"}},
    // The tree: a click opens the row's folder, a right click or the menu key its menu (the key's
    // at the row, so with a point as the click's), F2 asks whether it may be renamed, Delete its
    // item's Delete; Enter opens the current row.
    {Kind::Tree, Input::Click, {"tree open 1"}},
    {Kind::Tree, Input::DoubleClick, {"tree open 1", "tree open 1"}},
    {Kind::Tree, Input::RightClick, {"tree menu 1"}},
    {Kind::Tree, Input::EmptySpace, {}},
    {Kind::Tree, Input::RightEmptySpace, {}},
    {Kind::Tree, Input::Space, {}},
    {Kind::Tree, Input::Down, {}},
    {Kind::Tree, Input::Enter, {"tree open 1"}},
    {Kind::Tree, Input::MenuKey, {"tree menu 1"}},
    {Kind::Tree, Input::F2, {"tree rename 1"}},
    {Kind::Tree, Input::Delete, {"tree key 1 46"}},
    // A dialog's list: clicks with their row (-1 below the rows), a double click in place of its
    // second click, each key but Enter as a key, a selection made by Space or the arrows as a
    // click on the row it selects, a right click the dialog's menu for it.
    {Kind::DialogList, Input::Click, {"1001 click 1"}},
    {Kind::DialogList, Input::DoubleClick, {"1001 click 1", "1001 double 1"}},
    {Kind::DialogList, Input::RightClick, {"menu [1]"}},
    {Kind::DialogList, Input::EmptySpace, {"1001 click -1"}},
    {Kind::DialogList, Input::RightEmptySpace, {"menu []"}},
    {Kind::DialogList, Input::Space, {"1001 key 32", "1001 click 0"}},
    {Kind::DialogList, Input::Down, {"1001 key 40", "1001 click 1"}},
    {Kind::DialogList, Input::Enter, {}},
    {Kind::DialogList, Input::MenuKey, {"menu []"}},
    {Kind::DialogList, Input::F2, {"1001 key 113"}},
    {Kind::DialogList, Input::Delete, {"1001 key 46"}},
    // A drop-down list: a click opens its list (nothing chosen yet), the arrows choose; it has no
    // menu of its own, so a right click or the menu key is the dialog's.
    {Kind::Combo, Input::Click, {}},
    {Kind::Combo, Input::DoubleClick, {}},
    {Kind::Combo, Input::RightClick, {"menu []"}},
    {Kind::Combo, Input::EmptySpace, {}},
    {Kind::Combo, Input::RightEmptySpace, {}},
    {Kind::Combo, Input::Space, {}},
    {Kind::Combo, Input::Down, {"1002 chosen 0"}},
    {Kind::Combo, Input::Enter, {}},
    {Kind::Combo, Input::MenuKey, {"menu []"}},
    {Kind::Combo, Input::F2, {}},
    {Kind::Combo, Input::Delete, {}},
    // An edit keeps its own menu (a right click or the menu key opens it); typing keys change
    // its text, which is no command here.
    {Kind::Edit, Input::Click, {}},
    {Kind::Edit, Input::DoubleClick, {}},
    {Kind::Edit, Input::RightClick, {"1003 own menu"}},
    {Kind::Edit, Input::EmptySpace, {}},
    {Kind::Edit, Input::RightEmptySpace, {}},
    {Kind::Edit, Input::Space, {}},
    {Kind::Edit, Input::Down, {}},
    {Kind::Edit, Input::Enter, {}},
    {Kind::Edit, Input::MenuKey, {"1003 own menu"}},
    {Kind::Edit, Input::F2, {}},
    {Kind::Edit, Input::Delete, {}},
    // A button is pressed by a click, by Space and, when it has the focus, by Enter; a right
    // click is the dialog's menu.
    {Kind::Button, Input::Click, {"1004 pressed"}},
    {Kind::Button, Input::DoubleClick, {"1004 pressed", "1004 pressed"}},
    {Kind::Button, Input::RightClick, {"menu []"}},
    {Kind::Button, Input::EmptySpace, {}},
    {Kind::Button, Input::RightEmptySpace, {}},
    {Kind::Button, Input::Space, {"1004 pressed"}},
    {Kind::Button, Input::Down, {}},
    {Kind::Button, Input::Enter, {"1004 pressed"}},
    {Kind::Button, Input::MenuKey, {"menu []"}},
    {Kind::Button, Input::F2, {}},
    {Kind::Button, Input::Delete, {}},
    // A check box as a button.
    {Kind::CheckBox, Input::Click, {"1005 pressed"}},
    {Kind::CheckBox, Input::DoubleClick, {"1005 pressed", "1005 pressed"}},
    {Kind::CheckBox, Input::RightClick, {"menu []"}},
    {Kind::CheckBox, Input::EmptySpace, {}},
    {Kind::CheckBox, Input::RightEmptySpace, {}},
    {Kind::CheckBox, Input::Space, {"1005 pressed"}},
    {Kind::CheckBox, Input::Down, {}},
    {Kind::CheckBox, Input::Enter, {}},
    {Kind::CheckBox, Input::MenuKey, {"menu []"}},
    {Kind::CheckBox, Input::F2, {}},
    {Kind::CheckBox, Input::Delete, {}},
    // A radio button as a check box.
    {Kind::RadioButton, Input::Click, {"1006 pressed"}},
    {Kind::RadioButton, Input::DoubleClick, {"1006 pressed", "1006 pressed"}},
    {Kind::RadioButton, Input::RightClick, {"menu []"}},
    {Kind::RadioButton, Input::EmptySpace, {}},
    {Kind::RadioButton, Input::RightEmptySpace, {}},
    {Kind::RadioButton, Input::Space, {"1006 pressed"}},
    {Kind::RadioButton, Input::Down, {}},
    {Kind::RadioButton, Input::Enter, {}},
    {Kind::RadioButton, Input::MenuKey, {"menu []"}},
    {Kind::RadioButton, Input::F2, {}},
    {Kind::RadioButton, Input::Delete, {}},
    // A click on the frame list's row already selected opens the editor of its name once the
    // double-click time has passed.
    {Kind::List, Input::Click, {"1 edit 1"}, 1},
};

TEST_F(InputTable, EachControlAnswersEachInputAsAPersonExpects) {
  std::ostringstream wrong;
  for (const Case& c : kCases) {
    // Each case from the same state: nothing selected, the first rows current.
    QTreeView* list = qtui::FrameAccess::list(*frame_);
    list->selectionModel()->setCurrentIndex(list->model()->index(std::max(c.selected, 0), 0), QItemSelectionModel::NoUpdate);
    auto* dialog_list = qobject_cast<QTreeWidget*>(form_.widgets.at(1001));
    dialog_list->selectionModel()->setCurrentIndex(dialog_list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    if (list_->editing() >= 0) list_->end_label_edit(list_->editing(), std::nullopt);
    list_->select_only(c.selected);
    frame_->refresh();
    dialog_list_->select_only(-1);
    qtui::sync_form(dialog_, form_);
    driver_->settle();
    log_.clear();
    if (std::getenv("INPUT_TABLE_TRACE"))
      std::fprintf(stderr, "%s / %s count=%d popup=%p focus=%s active=%s\n", name_of(c.kind), name_of(c.input),
                   qobject_cast<QComboBox*>(form_.widgets.at(1002))->count(),
                   static_cast<void*>(QApplication::activePopupWidget()),
                   QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "-",
                   QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "-");
    give(c.kind, c.input);
    // A popup a control opened for itself (the edit's own menu, a combo box's list) goes again.
    while (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
      QApplication::processEvents();
    }
    if (log_ != c.heard)
      wrong << name_of(c.kind) << " / " << name_of(c.input) << ": heard " << ::testing::PrintToString(log_)
            << ", expected " << ::testing::PrintToString(c.heard) << "\n";
  }
  EXPECT_EQ(wrong.str(), "");
}

}  // namespace
