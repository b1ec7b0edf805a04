// A person's clicks and keys on a dialog's list view and tree, through Qt's own input events on
// the widgets, reach the owner as the platform's controls tell them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "form.h"
#include "own_menu_probe.h"
#include "qtui/frame_driver.h"
#include "qtui/qt_host.h"
#include "qtui/render.h"
#include "ui/access_letters.h"
#include "ui/grid.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/tree_control.h"
#include "ui/types.h"
#include "ui/window.h"

namespace {

namespace qtui = platform::qtui;
namespace ui = platform::ui;

constexpr int kLink = 1003;

// Notes the clicks, double clicks, keys and state changes its controls tell it, with their row.
class Owner : public ui::Window {
 public:
  Owner() : Window("Dialog") {}
  std::vector<std::string> seen;

 protected:
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    std::string item;
    if (const auto* lv = dynamic_cast<const ui::NotifyListView*>(&n)) item = std::to_string(lv->item);
    if (const auto* tv = dynamic_cast<const ui::NotifyTreeView*>(&n)) item = "item" + std::to_string(tv->item);
    if (const auto* key = dynamic_cast<const ui::NotifyKey*>(&n)) item = std::to_string(key->vk);
    switch (n.code) {
      case ui::NM_CLICK: seen.push_back(id == kLink ? "link" : "click " + item); break;
      case ui::LVN_COLUMNCLICK: {
        const auto* lv = dynamic_cast<const ui::NotifyListView*>(&n);
        seen.push_back("header " + std::to_string(id) + " column " + std::to_string(lv ? lv->subitem : -1));
        break;
      }
      case ui::NM_DBLCLK: seen.push_back("double " + item); break;
      case ui::LVN_KEYDOWN: seen.push_back("key " + item); break;
      case ui::LVN_BEGINLABELEDITA: seen.push_back("edit " + std::to_string(static_cast<const ui::NotifyLabel&>(n).item)); break;
      case ui::LVN_ENDLABELEDITA: {
        // A text "Bad" is refused.
        const auto& label = static_cast<const ui::NotifyLabel&>(n);
        seen.push_back(label.text ? "end " + *label.text : "cancel");
        return label.text && *label.text != "Bad" ? 1 : 0;
      }
      case ui::LVN_ITEMCHANGED: {
        const auto& lv = dynamic_cast<const ui::NotifyListView&>(n);
        if (ui::state_image_of(lv.new_state) != ui::state_image_of(lv.old_state)) seen.push_back("checked " + item);
        break;
      }
      default: break;
    }
    return 0;
  }
  void on_context_menu(ui::Handle window, ui::Point) override {
    seen.push_back(std::string("menu ") + (window == find(1001)->handle() ? "list" : "other"));
  }
  bool on_command(int id, unsigned code) override {
    if (code == ui::CBN_EDITCHANGE) seen.push_back("edit " + std::to_string(id) + " " + text(id));
    return false;
  }
};

class QtUiInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qtui::testing::start_offscreen_application("platform_qtui_tests"); }
  void SetUp() override {
    list_ = window_.add(1001, ui::Kind::ListView, {}, ui::kStyleCheckBoxes).list.get();
    list_->style.check_boxes = true;
    list_->insert_column(0, ui::ListColumn{"Name", ui::LVCFMT_LEFT, 120});
    for (const char* name : {"Ann", "Bob", "Cid"}) list_->insert_item(list_->count(), ui::ListRow{{}, {name}});
    tree_ = window_.add(1002, ui::Kind::Tree).tree.get();
    office_ = tree_->insert_item(ui::TVI_ROOT, "Office");
    root_.resize(400, 300);
    form_ = qtui::build_form(window_, nullptr, 0, &root_, [this](const std::function<void()>& f) {
      f();
      qtui::sync_form(window_, form_);
    });
    root_.show();
    QApplication::processEvents();
    list_widget_ = qobject_cast<QTreeWidget*>(form_.widgets.at(1001));
    ASSERT_NE(list_widget_, nullptr);
  }
  QPoint row_middle(int row) const { return list_widget_->visualItemRect(list_widget_->topLevelItem(row)).center(); }

  Owner window_;
  ui::ListControl* list_ = nullptr;
  ui::TreeControl* tree_ = nullptr;
  ui::TreeItem office_ = 0;
  QWidget root_;
  qtui::Form form_;
  QTreeWidget* list_widget_ = nullptr;
};

// A click tells the row once its selection is made; one below the rows tells none; a double
// click tells its first click and then the double click, not a second click.
TEST_F(QtUiInput, AListsClicksAreToldWithTheirRow) {
  QWidget* viewport = list_widget_->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, row_middle(1));
  EXPECT_EQ(list_->next_selected(-1), 1);
  const QPoint below(viewport->width() / 2, viewport->height() - 4);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, below);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, row_middle(2));
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, row_middle(2));
  QTest::mouseClick(viewport, Qt::LeftButton, {}, below);
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, below);
  EXPECT_EQ(window_.seen, (std::vector<std::string>{"click 1", "click -1", "click 2", "double 2", "click -1", "double -1"}));
}

// A click on a row's check box changes its state and is told once; Space changes it without a
// click. Keys reach the owner before the list moves; a selection a key made is told as a click
// on its row is, so that what a page enables for a click it enables for keys; Enter, Escape and
// Tab are the dialog's.
TEST_F(QtUiInput, CheckBoxesAndKeysAreToldAsThePlatformTellsThem) {
  const QRect row = list_widget_->visualItemRect(list_widget_->topLevelItem(0));
  const QPoint box(row.left() + list_widget_->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2 + 3, row.center().y());
  QTest::mouseClick(list_widget_->viewport(), Qt::LeftButton, {}, box);
  EXPECT_TRUE(list_->checked(0));
  list_widget_->setFocus();
  QTest::keyClick(list_widget_, Qt::Key_Down);
  QTest::keyClick(list_widget_, Qt::Key_Delete);
  QTest::keyClick(list_widget_, Qt::Key_Tab);
  QTest::keyClick(list_widget_, Qt::Key_End);
  EXPECT_EQ(window_.seen, (std::vector<std::string>{"checked 0", "click 0", "key 40", "click 1", "key 46", "key 35", "click 2"}));
  EXPECT_EQ(list_->next_selected(-1), 2);
}

// A list whose labels can be edited opens the edit of the current row by F2 and of the one
// selected row by a second, slow click, with the row's text selected:
// Enter gives the owner the text typed (a refused one keeps the editor open to mend it), Escape
// cancels; the keys then go back to the list. A list that takes no edit opens none.
TEST_F(QtUiInput, ALabelEditOpensByF2OrASlowClickAndEnterOrEscapeEndsIt) {
  auto editor = [this]() -> QLineEdit* {
    for (QLineEdit* e : list_widget_->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  };
  list_widget_->setFocus();
  QTest::keyClick(list_widget_, Qt::Key_Down);
  QTest::keyClick(list_widget_, Qt::Key_F2);
  EXPECT_EQ(editor(), nullptr) << "a list that takes no edit opened one";

  list_->style.edit_labels = true;
  window_.seen.clear();
  QTest::keyClick(list_widget_, Qt::Key_F2);
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->text().toStdString(), "Bob");
  EXPECT_EQ(editor()->selectedText().toStdString(), "Bob");
  EXPECT_TRUE(editor()->hasFocus());
  QTest::keyClicks(editor(), "Bad");
  QTest::keyClick(editor(), Qt::Key_Return);
  ASSERT_NE(editor(), nullptr) << "a refused text closed the edit";
  EXPECT_EQ(editor()->text().toStdString(), "Bad");
  EXPECT_EQ(list_->item_text(1), "Bob");
  QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor(), "Abe");
  QTest::keyClick(editor(), Qt::Key_Return);
  EXPECT_EQ(editor(), nullptr);
  EXPECT_EQ(list_->item_text(1), "Abe");
  EXPECT_EQ(list_widget_->topLevelItem(1)->text(0).toStdString(), "Abe");
  EXPECT_TRUE(list_widget_->hasFocus()) << "the keys did not go back to the list";
  QTest::keyClick(list_widget_, Qt::Key_F2);
  ASSERT_NE(editor(), nullptr);
  QTest::keyClicks(editor(), "Eve");
  QTest::keyClick(editor(), Qt::Key_Escape);
  EXPECT_EQ(editor(), nullptr);
  EXPECT_EQ(list_->item_text(1), "Abe");
  EXPECT_EQ(window_.seen, (std::vector<std::string>{"edit 1", "key 113", "end Bad", "end Abe", "edit 1", "key 113", "cancel"}));

  // By the mouse: a first click, on a row that is not the selected one, only selects (no edit has
  // opened once the double-click time is past); a slow second click opens the edit.
  QWidget* viewport = list_widget_->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, row_middle(2));
  bool past = false;
  QTimer::singleShot(2 * QApplication::doubleClickInterval(), list_widget_, [&] { past = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return past; }, 5000)) << "the double-click time did not pass";
  EXPECT_EQ(editor(), nullptr) << "a click on a row that was not the selected one opened an edit";
  QTest::mouseClick(viewport, Qt::LeftButton, {}, row_middle(2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 3000)) << "the slow second click opened no edit";
  EXPECT_EQ(editor()->text().toStdString(), "Cid");
  QTest::keyClick(editor(), Qt::Key_Escape);
  // The first row's edit opens with its text as well.
  QTest::keyClick(list_widget_, Qt::Key_Home);
  QTest::keyClick(list_widget_, Qt::Key_F2);
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->text().toStdString(), "Ann") << "the first row's edit opened without its text";
  QTest::keyClick(editor(), Qt::Key_Escape);
  // A double click on the selected row, as the window system delivers it, is the owner's double
  // click: its first click is no slow click, and no edit opens once the double-click time is past.
  window_.seen.clear();
  QWindow* window = root_.windowHandle();
  QTest::mouseDClick(window, Qt::LeftButton, {}, window->mapFromGlobal(viewport->mapToGlobal(row_middle(0))));
  past = false;
  QTimer::singleShot(2 * QApplication::doubleClickInterval(), list_widget_, [&] { past = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return past; }, 5000)) << "the double-click time did not pass";
  EXPECT_EQ(editor(), nullptr) << "a double click on the selected row opened an edit";
  EXPECT_EQ(window_.seen, (std::vector<std::string>{"click 0", "double 0"}));
}

// A dialog list's label edit left by a click elsewhere or by Tab stays open with what was typed,
// but no longer shows its text selected as if the next key would replace it.
TEST_F(QtUiInput, ALabelEditTheFocusLeavesStaysOpenWithoutItsSelection) {
  auto editor = [this]() -> QLineEdit* {
    for (QLineEdit* e : list_widget_->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  };
  auto* tree = qobject_cast<QAbstractScrollArea*>(form_.widgets.at(1002));
  ASSERT_NE(tree, nullptr);
  list_->style.edit_labels = true;
  list_widget_->setFocus();
  QTest::keyClick(list_widget_, Qt::Key_Down);
  QTest::keyClick(list_widget_, Qt::Key_F2);
  ASSERT_NE(editor(), nullptr);
  ASSERT_EQ(editor()->selectedText().toStdString(), "Bob");
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_FALSE(editor()->hasFocus()) << "the click on the tree left the focus in the editor";
  EXPECT_EQ(editor()->text().toStdString(), "Bob");
  EXPECT_EQ(editor()->selectedText().toStdString(), "") << "the editor the click left still shows its text selected";

  QTest::mouseClick(editor(), Qt::LeftButton, {}, QPoint(2, editor()->height() / 2));
  ASSERT_TRUE(editor()->hasFocus());
  QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(editor()->selectedText().toStdString(), "Bob");
  QTest::keyClick(editor(), Qt::Key_Tab);
  ASSERT_FALSE(editor()->hasFocus()) << "Tab left the focus in the editor";
  EXPECT_EQ(editor()->selectedText().toStdString(), "") << "the editor Tab left still shows its text selected";
  for (const std::string& told : window_.seen)
    EXPECT_TRUE(told.rfind("end", 0) != 0 && told != "cancel") << "leaving the editor ended its edit: " << told;
}

// A dialog list's label edit is not ended by a click or Tab that takes the focus elsewhere (a page
// may show a box over it): it stays open with what was typed, and Enter in it still ends it.
TEST_F(QtUiInput, ADialogListsLabelEditLeftByAClickOrTabStaysOpenWithWhatWasTyped) {
  auto editor = [this]() -> QLineEdit* {
    for (QLineEdit* e : list_widget_->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  };
  QWidget* tree = form_.widgets.at(1002);
  list_->style.edit_labels = true;
  list_widget_->setFocus();
  QTest::keyClick(list_widget_, Qt::Key_Down);
  QTest::keyClick(list_widget_, Qt::Key_F2);
  QLineEdit* open = editor();
  ASSERT_NE(open, nullptr);
  QTest::keyClicks(open, "Abe");
  window_.seen.clear();
  QTest::keyClick(open, Qt::Key_Tab);
  ASSERT_FALSE(open->hasFocus()) << "Tab did not take the focus from the editor";
  EXPECT_EQ(window_.seen, std::vector<std::string>{}) << "Tab ended the edit";
  ASSERT_EQ(editor(), open) << "Tab closed the edit";
  QTest::mouseClick(open, Qt::LeftButton);
  ASSERT_TRUE(open->hasFocus()) << "a click on the editor did not give it the focus back";
  QTest::mouseClick(tree, Qt::LeftButton);
  ASSERT_FALSE(open->hasFocus()) << "a click on the tree did not take the focus from the editor";
  EXPECT_EQ(window_.seen, std::vector<std::string>{}) << "a click elsewhere ended the edit";
  ASSERT_EQ(editor(), open) << "a click elsewhere closed the edit";
  EXPECT_EQ(open->text().toStdString(), "Abe");
  EXPECT_EQ(list_->item_text(1), "Bob");
  QTest::mouseClick(open, Qt::LeftButton);
  QTest::keyClick(open, Qt::Key_Return);
  EXPECT_EQ(window_.seen, std::vector<std::string>{"end Abe"});
  EXPECT_EQ(list_->item_text(1), "Abe");
}

// A click on the list's column header reaches the page as the platform's list tells it, and a
// click on a link as the link's click.
TEST_F(QtUiInput, AHeaderClickAndALinkClickReachThePage) {
  Owner w;
  ui::ListControl& columns = *w.add(1001, ui::Kind::ListView).list;
  columns.insert_column(0, ui::ListColumn{"Name", ui::LVCFMT_LEFT, 120});
  columns.insert_column(1, ui::ListColumn{"Number", ui::LVCFMT_LEFT, 120});
  w.add(kLink, ui::Kind::Link, "More");
  QWidget root;
  qtui::Form form;
  form = qtui::build_form(w, nullptr, 0, &root, [&](const std::function<void()>& f) {
    f();
    qtui::sync_form(w, form);
  });
  root.show();
  QApplication::processEvents();
  auto* list = qobject_cast<QTreeWidget*>(form.widgets.at(1001));
  ASSERT_NE(list, nullptr);
  QHeaderView* header = list->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 20, header->height() / 2));
  auto* link = qobject_cast<QLabel*>(form.widgets.at(kLink));
  ASSERT_NE(link, nullptr);
  const QRect text = link->contentsRect();
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(text.left() + link->fontMetrics().horizontalAdvance("More") / 2, text.top() + link->fontMetrics().height() / 2));
  EXPECT_EQ(w.seen, (std::vector<std::string>{"header 1001 column 1", "link"}));
}

// A right click on the list is the window's context menu for the list.
TEST_F(QtUiInput, ARightClickIsTheWindowsContextMenuForTheControl) {
  QWidget* viewport = list_widget_->viewport();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, row_middle(1), viewport->mapToGlobal(row_middle(1)));
  QApplication::sendEvent(viewport, &menu);
  EXPECT_EQ(window_.seen, std::vector<std::string>{"menu list"});
}

// A right click after a left click is the window's context menu, not another click: the
// release of the right button tells nothing (the left click's press was ended by its release).
TEST_F(QtUiInput, ARightClicksReleaseAfterALeftClickIsNoClick) {
  QWidget* viewport = list_widget_->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, row_middle(1));
  QTest::mousePress(viewport, Qt::RightButton, {}, row_middle(2));
  QTest::mouseRelease(viewport, Qt::RightButton, {}, row_middle(2));
  QContextMenuEvent menu(QContextMenuEvent::Mouse, row_middle(2), viewport->mapToGlobal(row_middle(2)));
  QApplication::sendEvent(viewport, &menu);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, row_middle(0));
  EXPECT_EQ(window_.seen, (std::vector<std::string>{"click 1", "menu list", "click 0"}));
}

// An edit keeps its own menu (Cut, Copy, Paste): a right click on it is the edit's, with the
// policy under which Qt opens that menu, and no context menu of the window. (The menu itself is
// not opened: the offscreen platform cannot end a process that built one.)
TEST_F(QtUiInput, AnEditsRightClickIsItsOwnMenu) {
  window_.add(1004, ui::Kind::Edit);
  QWidget root;
  qtui::Form form = qtui::build_form(window_, nullptr, 0, &root, [&](const std::function<void()>& f) {
    f();
    qtui::sync_form(window_, form);
  });
  root.show();
  QApplication::processEvents();
  auto* edit = qobject_cast<QLineEdit*>(form.widgets.at(1004));
  ASSERT_NE(edit, nullptr);
  qtui::testing::OwnMenuProbe probe(edit, [this] { window_.seen.push_back("own menu"); });
  QTest::mousePress(edit, Qt::RightButton, {}, QPoint(4, 4));
  QTest::mouseRelease(edit, Qt::RightButton, {}, QPoint(4, 4));
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(4, 4), edit->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(edit, &menu);
  EXPECT_EQ(window_.seen, std::vector<std::string>{"own menu"});
}

// What a person types into an editable combo box is its text, told as the platform tells it;
// Enter keeps it (the box adds no entry the window does not have).
TEST_F(QtUiInput, TypingIntoAComboBoxIsItsText) {
  ui::Window& w = window_;
  ui::Control& combo = w.add(1003, ui::Kind::ComboBox);
  combo.add_string("Alpha");
  combo.add_string("Beta");
  QWidget root;
  qtui::Form form = qtui::build_form(window_, nullptr, 0, &root, [&](const std::function<void()>& f) {
    f();
    qtui::sync_form(window_, form);
  });
  root.show();
  auto* box = qobject_cast<QComboBox*>(form.widgets.at(1003));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->lineEdit(), nullptr);
  box->lineEdit()->setFocus();
  QTest::keyClicks(box->lineEdit(), "Gam");
  EXPECT_EQ(w.text(1003), "Gam");
  EXPECT_EQ(w.cur_sel(1003), -1);
  EXPECT_EQ(box->currentText(), QStringLiteral("Gam"));
  EXPECT_EQ(window_.seen, (std::vector<std::string>{"edit 1003 G", "edit 1003 Ga", "edit 1003 Gam"}));
  QApplication::setActiveWindow(&root);
  ASSERT_EQ(QApplication::focusWidget(), box);  // the box has the focus for its line edit
  QTest::keyClick(box, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(w.text(1003), "Gam");
  EXPECT_EQ(w.cur_sel(1003), -1);
  EXPECT_EQ(box->count(), 2);
}

TEST_F(QtUiInput, ATreesClickIsToldWithItsItem) {
  auto* tree = qobject_cast<QTreeWidget*>(form_.widgets.at(1002));
  ASSERT_NE(tree, nullptr);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
  EXPECT_EQ(tree_->selection(), office_);
  EXPECT_EQ(window_.seen, std::vector<std::string>{"click item" + std::to_string(office_)});
}

// A context menu's sub-menu opens by its letter, and its entry's letter chooses that entry.
TEST_F(QtUiInput, AContextMenusSubMenuOpensAndChoosesByItsLetters) {
  ui::Menu menu;
  auto view = std::make_shared<ui::Menu>();
  view->append(ui::MenuItem::command(42, "&Details"));
  menu.append(ui::MenuItem::command(41, "&Refresh"));
  menu.append(ui::MenuItem::popup("&View", view));
  QWidget* first = nullptr;
  bool chose = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  QTimer person;  // presses V in the menu, then D in the sub-menu once it is open
  QObject::connect(&person, &QTimer::timeout, [&] {
    QWidget* open = QApplication::activePopupWidget();
    if (!open) return;
    if (std::chrono::steady_clock::now() > until) {
      open->close();
    } else if (!first) {
      first = open;
      QTest::keyClick(open, Qt::Key_V);
    } else if (open != first && !chose) {
      chose = true;
      QTest::keyClick(open, Qt::Key_D);
    }
  });
  person.start(10);
  qtui::QtHost host;
  EXPECT_EQ(host.track_popup(menu, {40, 40}, 0, 0, nullptr), 42u);
}

// Every label of a field, check box, radio button and push button gets an access letter where
// its text marks none: a word's first letter that no other caption of the window has, nor one of
// the sheet's buttons around it; the dialog's OK keeps Enter. A label's letter focuses its field.
TEST_F(QtUiInput, EveryCaptionGetsAnAccessLetterNoneTwice) {
  ui::Window w("Dialog");
  w.add(2001, ui::Kind::Static, "Name:");
  w.add(2002, ui::Kind::Edit);
  w.add(2003, ui::Kind::Static, "&Count:");
  w.add(2004, ui::Kind::Edit, {}, ui::kStyleNumber);
  w.add(2005, ui::Kind::Check, "Often");
  w.add(2006, ui::Kind::Check, "Now && then");
  w.add(2007, ui::Kind::Radio, "North", ui::kStyleGroup);
  w.add(2008, ui::Kind::Button, "Next step");
  w.add(2009, ui::Kind::Static, "A long explanation without a field");
  // Its word's "A" taken, the next word's first letter: marked there, not at the "g" before it.
  w.add(2010, ui::Kind::Static, "Ausgang Gruppe:");
  w.add(2011, ui::Kind::Edit);
  w.add(ui::IDOK, ui::Kind::Button, "OK");
  const std::vector<std::string> sheet{"&Next >", "< &Back"};  // the buttons around the form
  QWidget root;
  qtui::Form form;
  const qtui::ActionRunner run = [&](const std::function<void()>& f) {
    f();
    qtui::sync_form(w, form);
  };
  form = qtui::build_form(w, nullptr, 0, &root, run, sheet);
  root.show();
  QApplication::setActiveWindow(&root);
  QApplication::processEvents();
  std::vector<std::string> captions = sheet;
  std::map<int, std::string> shown;
  for (int id : w.control_ids()) {
    QWidget* widget = form.widgets.at(id);
    std::string text;
    if (auto* l = qobject_cast<QLabel*>(widget)) text = l->text().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(widget)) text = b->text().toStdString();
    shown[id] = text;
    captions.push_back(text);
  }
  const std::map<int, std::string> want{
      {2001, "N&ame:"},
      {2002, ""},
      {2003, "&Count:"},
      {2004, ""},
      {2005, "&Often"},
      {2006, "Now && &then"},
      {2007, "No&rth"},
      {2008, "Next &step"},
      {2009, "A long explanation without a field"},
      {2010, "Ausgang &Gruppe:"},
      {2011, ""},
      {ui::IDOK, "OK"},
  };
  EXPECT_EQ(shown, want);
  EXPECT_TRUE(ui::repeated_access_letters(captions).empty()) << ::testing::PrintToString(ui::repeated_access_letters(captions));
  QTest::keyClick(&root, Qt::Key_A, Qt::AltModifier);
  EXPECT_TRUE(form.widgets.at(2002)->hasFocus());
  QTest::keyClick(&root, Qt::Key_G, Qt::AltModifier);
  EXPECT_TRUE(form.widgets.at(2011)->hasFocus());
  // A text the window sets later keeps the letter where it still has it.
  w.set_text(2005, "Often and late");
  qtui::sync_form(w, form);
  EXPECT_EQ(qobject_cast<QAbstractButton*>(form.widgets.at(2005))->text(), QStringLiteral("&Often and late"));
}

// A grid row's label ("Access call No.:") before column headings without letters focuses the
// first field after the headings, as a label before its field does.
TEST_F(QtUiInput, AGridRowsLabelFocusesTheFirstFieldAfterItsColumnHeadings) {
  ui::Window w("Dialog");
  w.add(3001, ui::Kind::Static, "Access call &No.:");
  w.add(3002, ui::Kind::Static, "Country");
  w.add(3003, ui::Kind::Static, "Location");
  w.add(3004, ui::Kind::Edit);
  w.add(3005, ui::Kind::Edit);
  w.add(3006, ui::Kind::Static, "&Protocol:");
  w.add(3007, ui::Kind::Edit);
  w.add(ui::IDOK, ui::Kind::Button, "OK");
  QWidget root;
  qtui::Form form;
  const qtui::ActionRunner run = [&](const std::function<void()>& f) {
    f();
    qtui::sync_form(w, form);
  };
  form = qtui::build_form(w, nullptr, 0, &root, run, {});
  root.show();
  QApplication::setActiveWindow(&root);
  QApplication::processEvents();
  QTest::keyClick(&root, Qt::Key_P, Qt::AltModifier);
  ASSERT_TRUE(form.widgets.at(3007)->hasFocus());
  QTest::keyClick(&root, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(form.widgets.at(3004)->hasFocus()) << "the field under the first heading";
}

// A grid of one row whose destinations are checked as the call-variant grid checks them: a text
// cell, a combo box cell of two choices that takes a typed text, a masked cell of four digits and
// a text cell; a text with "99" in it is no destination it can check, and is refused with a note.
class CheckingGrid : public ui::Grid {
 protected:
  void on_initial_update() override {
    set_col_count(4);
    set_row_count(1);
    style_cell(1, 2, [](ui::CellStyle& s) {
      s.control = ui::CellKind::ComboBox;
      s.choices = {"Intern", "Extern"};
    });
    style_cell(1, 3, [](ui::CellStyle& s) {
      s.control = ui::CellKind::Masked;
      s.mask_digits = 4;
    });
    for (int col = 1; col <= 4; ++col) set_col_width(col, 90);
  }
  bool on_validate_cell(int, int) override {
    const std::string text = control_text();
    if (text.find("99") == std::string::npos) return true;
    set_warning_text("Bitte geben Sie ein gültiges Ziel an");
    return false;
  }
};

// A value the grid refuses, ended by Enter, Tab or a click on the next cell, is said once and
// leaves the person in the cell with what they typed: the next keys go on in that cell, and a
// good value ended the same way is taken (Tab and the click then move on). Text and combo box
// cells, from empty and from a value held.
TEST_F(QtUiInput, ARefusedCellKeepsTheKeysInTheCellToMendIt) {
  constexpr int kGrid = 1010, kAfter = 1011;
  qtui::QtHost host;
  ui::HostScope scope(host);
  std::vector<std::string> notes;
  QTimer person;  // answers each note as a person does, once it is open
  QObject::connect(&person, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      notes.push_back(box->text().toStdString());
      QTest::keyClick(box, Qt::Key_Return);
    }
  });
  person.start(5);
  enum class End { Enter,
                   Tab,
                   ClickNext };
  const struct {
    int col;
    const char* start;
    End end;
  } cases[] = {
      {1, "", End::Enter},
      {1, "Pforte", End::Enter},
      {1, "", End::Tab},
      {1, "Pforte", End::Tab},
      {1, "Pforte", End::ClickNext},
      {2, "", End::Enter},
      {2, "Intern", End::Enter},
      {2, "", End::Tab},
      {2, "Pforte", End::Tab},
      {2, "Intern", End::ClickNext},
      {3, "", End::Enter},
      {3, "12", End::Tab},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.col == 1 ? "text" : c.col == 2 ? "combo box"
                                                              : "masked") +
                 " cell holding \"" + c.start + "\", " +
                 (c.end == End::Tab ? "Tab" : c.end == End::Enter ? "Enter"
                                                                  : "a click on the next cell"));
    notes.clear();
    ui::Window w("Dialog");
    w.add(kGrid, ui::Kind::Grid);
    w.add(kAfter, ui::Kind::Edit);
    CheckingGrid grid;
    ASSERT_TRUE(grid.attach(w, kGrid));
    grid.initialize();
    ASSERT_TRUE(grid.set_value(1, c.col, c.start));
    QWidget root;
    root.resize(400, 200);
    qtui::Form form = qtui::build_form(w, nullptr, 0, &root, [&](const std::function<void()>& f) {
      f();
      qtui::sync_form(w, form);
    });
    root.show();
    QApplication::setActiveWindow(&root);
    auto* view = qobject_cast<QTableView*>(form.widgets.at(kGrid));
    ASSERT_NE(view, nullptr);
    auto click = [&](int col) {
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, col)).center());
    };
    auto end = [&] {
      if (c.end == End::ClickNext)
        click(c.col + 1);
      else if (QWidget* to = QApplication::focusWidget())
        QTest::keyClick(to, c.end == End::Tab ? Qt::Key_Tab : Qt::Key_Return);
    };
    click(c.col);
    auto type = [](const char* keys) {
      for (const char* k = keys; *k; ++k) {
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        if (*k == '\b')
          QTest::keyClick(to, Qt::Key_Backspace);
        else
          QTest::keyClicks(to, QString(QChar(*k)));
      }
    };
    auto in_cell = [&] {
      QWidget* f = QApplication::focusWidget();
      return f && f != view && view->isAncestorOf(f);
    };
    const std::string typed = c.col == 3 ? "1299" : "Ziel 99", mended = typed.substr(0, typed.size() - 1);
    type(typed.c_str());
    ASSERT_TRUE(in_cell()) << "no editor open";
    end();
    // The note is answered, the window is active again as a window manager makes it.
    for (int i = 0; i < 1000 && notes.empty(); ++i) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QApplication::setActiveWindow(&root);
    QApplication::processEvents();
    EXPECT_EQ(notes, std::vector<std::string>{"Bitte geben Sie ein gültiges Ziel an"});
    EXPECT_TRUE(grid.editing());
    EXPECT_EQ(grid.current_col(), c.col);
    EXPECT_EQ(grid.value(1, c.col), c.start);
    EXPECT_EQ(view->model()->index(1, c.col).data().toString().toStdString(), typed);
    EXPECT_TRUE(in_cell()) << "the focus is on "
                           << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    // Straight on: the last "9" taken back, the same end.
    type("\b");
    end();
    QApplication::processEvents();
    EXPECT_EQ(grid.value(1, c.col), mended);
    EXPECT_FALSE(grid.editing());
    EXPECT_EQ(grid.current_col(), c.end == End::Enter ? c.col : c.col + 1);
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_TRUE(QApplication::focusWidget() && (QApplication::focusWidget() == view || view->isAncestorOf(QApplication::focusWidget())))
        << "the focus stays in the grid";
  }
}

}  // namespace

// A text the program puts into an edit is shown from its start; one the person types into keeps
// the caret where the typing is, in the middle too.
TEST_F(QtUiInput, AnEditFilledByTheProgramShowsItsStart) {
  ui::Window& w = window_;
  w.add(1004, ui::Kind::Edit, {}, ui::kStyleReadOnly);
  w.add(1005, ui::Kind::Edit);
  QWidget root;
  qtui::Form form = qtui::build_form(window_, nullptr, 0, &root, [&](const std::function<void()>& f) {
    f();
    qtui::sync_form(window_, form);
  });
  root.show();
  auto* shown = qobject_cast<QLineEdit*>(form.widgets.at(1004));
  auto* typed = qobject_cast<QLineEdit*>(form.widgets.at(1005));
  ASSERT_TRUE(shown && typed);
  shown->setFocus();  // a field only shown, focused or not
  w.set_text(1004, "Keine weiteren Angaben zum Zweck dieser Anlage");
  qtui::sync_form(window_, form);
  EXPECT_EQ(shown->cursorPosition(), 0);
  typed->setFocus();
  QTest::keyClicks(typed, "Gam");
  EXPECT_EQ(typed->cursorPosition(), 3);
  QTest::keyClick(typed, Qt::Key_Home);
  QTest::keyClicks(typed, "Om");
  EXPECT_EQ(w.text(1005), "OmGam");
  EXPECT_EQ(typed->cursorPosition(), 2) << "typing in the middle stays there";
}
