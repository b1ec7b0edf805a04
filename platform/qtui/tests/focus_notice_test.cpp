// Every notice a dialog's handlers wait for reaches the dialog from a person's own input: the
// focus entering and leaving edits, combo boxes and lists by Tab, Shift+Tab, a mouse press (into
// another control or another widget of the window) and a label's access letter, each move told
// before the next input is handled, and the changes and clicks of each kind, through Qt's own key
// and mouse events on the real widgets and Qt's event loop.
#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fields.h"
#include "form.h"
#include "qtui/frame_driver.h"
#include "ui/completion.h"
#include "ui/list_control.h"
#include "ui/tree_control.h"
#include "ui/types.h"
#include "ui/window.h"

namespace focus_notices {
namespace {

namespace qtui = platform::qtui;
namespace ui = platform::ui;
using Log = std::vector<std::string>;

constexpr int kEdit = 1001, kCombo = 1002, kDrop = 1003, kList = 1004, kAddress = 1005, kNumber = 1006,
              kListBox = 1007, kDate = 1008, kTree = 1009, kTabs = 1010, kCheck = 1011,
              kNumberLabel = 1012;

std::string command_name(unsigned code, ui::Kind kind) {
  const bool combo = kind == ui::Kind::ComboBox || kind == ui::Kind::DropList;
  const bool list_box = kind == ui::Kind::ListBox;
  if (combo) {
    switch (code) {
      case ui::CBN_SELCHANGE: return "CBN_SELCHANGE";
      case ui::CBN_SETFOCUS: return "CBN_SETFOCUS";
      case ui::CBN_KILLFOCUS: return "CBN_KILLFOCUS";
      case ui::CBN_EDITCHANGE: return "CBN_EDITCHANGE";
      case ui::CBN_EDITUPDATE: return "CBN_EDITUPDATE";
      default: break;
    }
  }
  if (list_box && code == ui::LBN_SELCHANGE) return "LBN_SELCHANGE";
  switch (code) {
    case ui::BN_CLICKED: return "BN_CLICKED";
    case ui::EN_SETFOCUS: return "EN_SETFOCUS";
    case ui::EN_KILLFOCUS: return "EN_KILLFOCUS";
    case ui::EN_CHANGE: return "EN_CHANGE";
    case ui::EN_UPDATE: return "EN_UPDATE";
    default: return "command " + std::to_string(code);
  }
}

std::string notify_name(int code) {
  switch (code) {
    case ui::NM_CLICK: return "NM_CLICK";
    case ui::NM_DBLCLK: return "NM_DBLCLK";
    case ui::NM_SETFOCUS: return "NM_SETFOCUS";
    case ui::NM_KILLFOCUS: return "NM_KILLFOCUS";
    case ui::LVN_ITEMCHANGED: return "LVN_ITEMCHANGED";
    case ui::LVN_KEYDOWN: return "LVN_KEYDOWN";
    case ui::TVN_SELCHANGEDA: return "TVN_SELCHANGEDA";
    case ui::TVN_ITEMCHANGINGA: return "TVN_ITEMCHANGINGA";
    case ui::TVN_ITEMCHANGEDA: return "TVN_ITEMCHANGEDA";
    case ui::TCN_SELCHANGING: return "TCN_SELCHANGING";
    case ui::TCN_SELCHANGE: return "TCN_SELCHANGE";
    case ui::DTN_DATETIMECHANGE: return "DTN_DATETIMECHANGE";
    case ui::IPN_FIELDCHANGED: return "IPN_FIELDCHANGED";
    case ui::LVN_GETINFOTIPA: return "LVN_GETINFOTIPA";
    default: return "";  // what a list asks of its owner to draw is not the person's
  }
}

// Every command and notice its controls tell it, as "<id> <code>".
class Dialog : public ui::Window {
 public:
  explicit Dialog(Log& log) : Window("Dialog"), log_(log) {}

 protected:
  bool on_command(int id, unsigned code) override {
    const ui::Control* c = find(id);
    log_.push_back(std::to_string(id) + " " + command_name(code, c ? c->kind() : ui::Kind::Static));
    return false;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (const std::string name = notify_name(n.code); !name.empty()) log_.push_back(std::to_string(id) + " " + name);
    if (n.code == ui::LVN_GETINFOTIPA) {
      auto& tip = const_cast<ui::NotifyLabel&>(dynamic_cast<const ui::NotifyLabel&>(n));
      tip.text = "the note of row " + std::to_string(tip.item);
    }
    return 0;
  }

 private:
  Log& log_;
};

enum class Way { Tab,
                 Backtab,
                 Press,
                 Type,
                 Down,
                 Up,
                 Space,
                 Letter };  // Alt+R, the number field's label's letter

class FocusNotices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qtui::testing::start_offscreen_application("platform_qtui_tests"); }

  void SetUp() override {
    dialog_.add(kEdit, ui::Kind::Edit);
    ui::Control& combo = dialog_.add(kCombo, ui::Kind::ComboBox);
    for (const char* entry : {"Alpha", "Beta"}) combo.add_string(entry);
    ui::Control& drop = dialog_.add(kDrop, ui::Kind::DropList);
    for (const char* entry : {"North", "South"}) drop.add_string(entry);
    ui::ListControl& list = *dialog_.add(kList, ui::Kind::ListView).list;
    list.insert_column(0, ui::ListColumn{"Name", ui::LVCFMT_LEFT, 120});
    for (const char* name : {"Ann", "Bob"}) list.insert_item(list.count(), ui::ListRow{{}, {name}});
    dialog_.add(kAddress, ui::Kind::IpAddress);
    dialog_.add(kNumberLabel, ui::Kind::Static, "&Rufnummer:");
    dialog_.add(kNumber, ui::Kind::Edit, {}, ui::kStyleNumber);
    ui::Control& box = dialog_.add(kListBox, ui::Kind::ListBox);
    for (const char* entry : {"One", "Two"}) box.add_string(entry);
    dialog_.add(kDate, ui::Kind::DateTime).datetime = 1700000000;
    ui::TreeControl& tree = *dialog_.add(kTree, ui::Kind::Tree, {}, ui::kStyleCheckBoxes).tree;
    tree.insert_item(ui::TVI_ROOT, "Office");
    tree.insert_item(ui::TVI_ROOT, "Yard");
    ui::Control& tabs = dialog_.add(kTabs, ui::Kind::Tab);
    for (const char* entry : {"First", "Second"}) tabs.add_string(entry);
    tabs.cur_sel = 0;
    dialog_.add(kCheck, ui::Kind::Check).text = "Often";
    // The form in a window with a button of the window's own, as a sheet's OK beside its page.
    auto* layout = new QVBoxLayout(&window_);
    form_root_ = new QWidget(&window_);
    layout->addWidget(form_root_);
    elsewhere_ = new QPushButton(QStringLiteral("Elsewhere"), &window_);
    layout->addWidget(elsewhere_);
    form_ = qtui::build_form(dialog_, nullptr, 0, form_root_, [this](const std::function<void()>& f) {
      f();
      qtui::sync_form(dialog_, form_);
    });
    window_.resize(500, 700);
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  QWidget* widget(int id) const {
    QWidget* w = form_.widgets.at(id);
    if (id == kAddress) return static_cast<qtui::AddressBox*>(w)->field(0);
    return w;
  }
  // Where a mouse press lands in control `id` (a list's first row, an address's third field).
  std::pair<QWidget*, QPoint> press_point(int id) const {
    if (id == 0) return {elsewhere_, elsewhere_->rect().center()};
    QWidget* w = form_.widgets.at(id);
    if (id == kAddress) {
      QWidget* field = static_cast<qtui::AddressBox*>(w)->field(2);
      return {field, field->rect().center()};
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(w)) return {tree->viewport(), tree->visualItemRect(tree->topLevelItem(1)).center()};
    if (auto* list = qobject_cast<QListWidget*>(w)) return {list->viewport(), list->visualItemRect(list->item(1)).center()};
    if (auto* tabs = qobject_cast<QTabBar*>(w)) return {tabs, tabs->tabRect(1).center()};
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) return {combo->lineEdit(), combo->lineEdit()->rect().center()};
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
      QStyleOptionButton option;
      option.initFrom(check);
      return {check, check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check).center()};
    }
    return {w, w->rect().center()};
  }

  // The focus in control `id` (0: the window's own button) as it stands after a person put it
  // there, and the log emptied.
  void start_in(int id) {
    QWidget* w = id ? widget(id) : elsewhere_;
    w->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(w->hasFocus() || (w->focusProxy() && w->focusProxy()->hasFocus())) << id;
    log_.clear();
  }

  // A person's input where the focus is, as Qt hands it over: the event loop does not turn.
  void give(Way way, int to) const {
    QWidget* focus = QApplication::focusWidget();
    switch (way) {
      case Way::Tab: QTest::keyClick(focus, Qt::Key_Tab); break;
      case Way::Backtab: QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier); break;
      case Way::Press: {
        const auto [w, at] = press_point(to);
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        break;
      }
      case Way::Type: QTest::keyClick(focus, to == kCombo ? Qt::Key_X : Qt::Key_5); break;
      case Way::Down: QTest::keyClick(focus, Qt::Key_Down); break;
      case Way::Up: QTest::keyClick(focus, Qt::Key_Up); break;
      case Way::Space: QTest::keyClick(focus, Qt::Key_Space); break;
      case Way::Letter: QTest::keyClick(focus, Qt::Key_R, Qt::AltModifier); break;
    }
  }

  void close_popups() {
    while (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
      QApplication::processEvents();
    }
  }

  Log log_;
  Dialog dialog_{log_};
  QWidget window_;
  QWidget* form_root_ = nullptr;
  QPushButton* elsewhere_ = nullptr;
  qtui::Form form_;
};

struct Case {
  const char* what;
  int from;  // the control that has the focus first (0: the window's own button)
  Way way;
  int to;  // the control pressed or typed into (0: the window's own button); Tab goes on by itself
  Log heard;
};

// What the dialog hears of each: the kill-focus of the control left before the set-focus of the
// one entered, each kind with its own codes (edits and address fields EN_, combo boxes and
// drop-down lists CBN_, list views NM_); then what the input itself changes.
const Case kCases[] = {
    {"Tab from an edit to a combo box", kEdit, Way::Tab, 0, {"1001 EN_KILLFOCUS", "1002 CBN_SETFOCUS"}},
    {"Tab from a combo box to a drop-down list", kCombo, Way::Tab, 0, {"1002 CBN_KILLFOCUS", "1003 CBN_SETFOCUS"}},
    {"Tab from a drop-down list to a list", kDrop, Way::Tab, 0, {"1003 CBN_KILLFOCUS", "1004 NM_SETFOCUS"}},
    {"Tab from a list to an address", kList, Way::Tab, 0, {"1004 NM_KILLFOCUS", "1005 EN_SETFOCUS"}},
    {"Shift+Tab from an address to a list", kAddress, Way::Backtab, 0, {"1005 EN_KILLFOCUS", "1004 NM_SETFOCUS"}},
    {"Shift+Tab from a list to a drop-down list", kList, Way::Backtab, 0, {"1004 NM_KILLFOCUS", "1003 CBN_SETFOCUS"}},
    {"Shift+Tab from a combo box to an edit", kCombo, Way::Backtab, 0, {"1002 CBN_KILLFOCUS", "1001 EN_SETFOCUS"}},
    {"Shift+Tab from an edit out of the form", kEdit, Way::Backtab, 0, {"1001 EN_KILLFOCUS"}},
    {"Tab from the window's own button into the form", 0, Way::Tab, 0, {"1001 EN_SETFOCUS"}},
    {"a press from an edit into an address field", kEdit, Way::Press, kAddress, {"1001 EN_KILLFOCUS", "1005 EN_SETFOCUS"}},
    {"a press from an address into an edit", kAddress, Way::Press, kNumber, {"1005 EN_KILLFOCUS", "1006 EN_SETFOCUS"}},
    {"a press from an edit into a combo box's text", kNumber, Way::Press, kCombo, {"1006 EN_KILLFOCUS", "1002 CBN_SETFOCUS"}},
    {"a press from a combo box onto a list's row", kCombo, Way::Press, kList, {"1002 CBN_KILLFOCUS", "1004 NM_SETFOCUS", "1004 LVN_ITEMCHANGED", "1004 NM_CLICK"}},
    {"a press from a list into an edit", kList, Way::Press, kEdit, {"1004 NM_KILLFOCUS", "1001 EN_SETFOCUS"}},
    {"a press from an edit onto a drop-down list", kEdit, Way::Press, kDrop, {"1001 EN_KILLFOCUS", "1003 CBN_SETFOCUS"}},
    {"a press from an edit onto the window's own button", kEdit, Way::Press, 0, {"1001 EN_KILLFOCUS"}},
    {"a press from the window's own button into an edit", 0, Way::Press, kEdit, {"1001 EN_SETFOCUS"}},
    {"a press from an edit onto a check box", kEdit, Way::Press, kCheck, {"1001 EN_KILLFOCUS", "1011 BN_CLICKED"}},
    {"a press from an edit onto a list box's row", kEdit, Way::Press, kListBox, {"1001 EN_KILLFOCUS", "1007 LBN_SELCHANGE"}},
    {"a press from an edit onto a tree's row", kEdit, Way::Press, kTree, {"1001 EN_KILLFOCUS", "1009 TVN_SELCHANGEDA", "1009 NM_CLICK"}},
    {"a press from an edit onto a tab", kEdit, Way::Press, kTabs, {"1001 EN_KILLFOCUS", "1010 TCN_SELCHANGING", "1010 TCN_SELCHANGE"}},
    {"a press from one address field into another", kAddress, Way::Press, kAddress, {}},
    // What a person's keys change, where the focus already is.
    {"a digit typed into an edit", kEdit, Way::Type, kEdit, {"1001 EN_UPDATE", "1001 EN_CHANGE"}},
    {"a letter typed into a combo box", kCombo, Way::Type, kCombo, {"1002 CBN_EDITUPDATE", "1002 CBN_EDITCHANGE"}},
    {"Down in a drop-down list", kDrop, Way::Down, kDrop, {"1003 CBN_SELCHANGE"}},
    // A blank address taking its first digit: every field changes from blank.
    {"a digit typed into an address", kAddress, Way::Type, kAddress, {"1005 IPN_FIELDCHANGED", "1005 IPN_FIELDCHANGED", "1005 IPN_FIELDCHANGED", "1005 IPN_FIELDCHANGED", "1005 EN_CHANGE"}},
    {"Up in a date field", kDate, Way::Up, kDate, {"1008 DTN_DATETIMECHANGE"}},
    {"Space on a tree's row with a check box", kTree, Way::Space, kTree, {"1009 TVN_ITEMCHANGINGA", "1009 TVN_ITEMCHANGEDA"}},
};

std::string show(const Log& log) { return ::testing::PrintToString(log); }

TEST_F(FocusNotices, EachNoticeAHandlerWaitsForComesOfAPersonsInput) {
  std::ostringstream wrong;
  for (const Case& c : kCases) {
    start_in(c.from);
    if (HasFatalFailure()) return;
    give(c.way, c.to);
    QApplication::processEvents();
    close_popups();
    if (log_ != c.heard) wrong << c.what << ": heard " << show(log_) << ", expected " << show(c.heard) << "\n";
  }
  EXPECT_EQ(wrong.str(), "");
}

struct Step {
  Way way;
  int to;  // as a Case's
};

struct Series {
  const char* what;
  int from;
  std::vector<Step> steps;  // given one after another, the event loop not turning between them
  Log heard;
};

// A person's focus move (Tab, Shift+Tab, a press, an access letter) is told the dialog as it
// happens, before the next input is handled: a key typed at once after Tab reaches a field whose
// handler has heard the field entered, and two moves before the loop turns are both heard, in
// order (a handler that checks the field left on its kill-focus sees each field left).
const Series kSeries[] = {
    {"Tab into a combo box and a letter typed at once", kEdit, {{Way::Tab, 0}, {Way::Type, kCombo}}, {"1001 EN_KILLFOCUS", "1002 CBN_SETFOCUS", "1002 CBN_EDITUPDATE", "1002 CBN_EDITCHANGE"}},
    {"Tab twice", kEdit, {{Way::Tab, 0}, {Way::Tab, 0}}, {"1001 EN_KILLFOCUS", "1002 CBN_SETFOCUS", "1002 CBN_KILLFOCUS", "1003 CBN_SETFOCUS"}},
    {"Shift+Tab twice", kDrop, {{Way::Backtab, 0}, {Way::Backtab, 0}}, {"1003 CBN_KILLFOCUS", "1002 CBN_SETFOCUS", "1002 CBN_KILLFOCUS", "1001 EN_SETFOCUS"}},
    {"a press into an edit, then onto the window's own button", kNumber, {{Way::Press, kEdit}, {Way::Press, 0}}, {"1006 EN_KILLFOCUS", "1001 EN_SETFOCUS", "1001 EN_KILLFOCUS"}},
    {"a label's access letter, then Tab", kEdit, {{Way::Letter, 0}, {Way::Tab, 0}}, {"1001 EN_KILLFOCUS", "1006 EN_SETFOCUS", "1006 EN_KILLFOCUS"}},
};

TEST_F(FocusNotices, APersonsFocusMoveIsHeardBeforeTheNextInput) {
  std::ostringstream wrong;
  for (const Series& r : kSeries) {
    start_in(r.from);
    if (HasFatalFailure()) return;
    for (const Step& step : r.steps) give(step.way, step.to);
    QApplication::processEvents();
    if (log_ != r.heard) wrong << r.what << ": heard " << show(log_) << ", expected " << show(r.heard) << "\n";
  }
  EXPECT_EQ(wrong.str(), "");
}

// The pointer resting on a list's row asks the owner for the row's tip (a log dialog's notes),
// which is shown there; a list without info tips asks nothing.
TEST_F(FocusNotices, APointerRestingOnAListsRowAsksItsOwnerForTheTip) {
  auto* list = qobject_cast<QTreeWidget*>(form_.widgets.at(kList));
  for (const bool tips : {true, false}) {
    SCOPED_TRACE(tips);
    dialog_.ctl(kList).list->style.info_tip = tips;
    log_.clear();
    const QPoint at = list->visualItemRect(list->topLevelItem(1)).center();
    QHelpEvent rest(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &rest);
    EXPECT_EQ(log_, tips ? Log{"1004 LVN_GETINFOTIPA"} : Log{});
    if (tips) EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text().toStdString() : "", "the note of row 1");
  }
}

// A focus move the program makes (a page's own focus call, Qt moving the focus on from a control
// disabled under it) is heard once the event loop turns, as a person's is, and the dialog's focus
// follows it.
TEST_F(FocusNotices, AFocusMoveTheProgramMakesIsHeardOnceTheLoopTurns) {
  start_in(kEdit);
  widget(kNumber)->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(log_, (Log{"1001 EN_KILLFOCUS", "1006 EN_SETFOCUS"})) << show(log_);
  EXPECT_EQ(dialog_.focus(), kNumber);

  start_in(kEdit);
  widget(kEdit)->setEnabled(false);
  QApplication::processEvents();
  EXPECT_EQ(log_, (Log{"1001 EN_KILLFOCUS", "1002 CBN_SETFOCUS"})) << show(log_);
  EXPECT_EQ(dialog_.focus(), kCombo);
}

// The focus going to another window (a box over the dialog, a menu) and coming back moves
// nothing the dialog hears: its control keeps the focus all along.
TEST_F(FocusNotices, AnotherWindowOverTheDialogLeavesItsFocusAlone) {
  start_in(kEdit);
  QWidget box;
  box.resize(100, 50);
  box.show();
  box.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
  box.hide();
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  QApplication::processEvents();
  EXPECT_EQ(log_, Log{}) << show(log_);
  EXPECT_EQ(dialog_.focus(), kEdit);
}

// Alt and a letter that names no enabled control (none has it, or its check box is greyed) pressed
// in an edit with its text selected, in a drop-down list and in a list changes nothing and tells
// nothing; a letter that names a field still takes the focus there.
TEST_F(FocusNotices, AnAccessLetterThatNamesNoEnabledControlChangesNoField) {
  dialog_.set_text(kEdit, "Kunde W7");
  dialog_.enable(kCheck, false);
  qtui::sync_form(dialog_, form_);
  const QString check_letter = form_.letters.at(kCheck);
  auto* edit = qobject_cast<QLineEdit*>(widget(kEdit));
  auto* drop = qobject_cast<QComboBox*>(widget(kDrop));
  auto* list = qobject_cast<QTreeWidget*>(widget(kList));
  const int drop_at = drop->currentIndex();
  const auto selected = list->selectedItems();
  const std::pair<Qt::Key, QString> letters[] = {
      {Qt::Key_K, "k"}, {Qt::Key_S, "s"}, {Qt::Key_B, "b"}, {Qt::Key(check_letter.toUpper().at(0).unicode()), check_letter}};
  for (int id : {kEdit, kDrop, kList}) {
    start_in(id);
    edit->selectAll();
    for (const auto& [key, text] : letters) QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), key, text, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(log_, Log{}) << id << ": " << show(log_);
    EXPECT_TRUE(widget(id)->hasFocus()) << id;
  }
  EXPECT_EQ(edit->text(), "Kunde W7");
  EXPECT_EQ(drop->currentIndex(), drop_at);
  EXPECT_EQ(list->selectedItems(), selected);
  EXPECT_EQ(dialog_.check_state(kCheck), 0);
  start_in(kEdit);
  QTest::keyClick(edit, Qt::Key_R, Qt::AltModifier);  // "&Rufnummer:"
  QApplication::processEvents();
  EXPECT_EQ(dialog_.focus(), kNumber);
}

// A focus the window moves itself in an action (the field a refusal names, its text selected
// whole) has the keys once the form is drawn: the next key replaces that field's text.
TEST_F(FocusNotices, AFocusTheWindowMovesGoesToItsFieldWithTheTextSelected) {
  start_in(kEdit);
  dialog_.set_text(kNumber, "123");
  qtui::sync_form(dialog_, form_);
  form_.widgets.at(kEdit)->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  ui::Window* window = &dialog_;
  qtui::Form* form = &form_;
  [window, form] {
    window->set_focus(kNumber);
    window->ctl(kNumber).selection = {0, -1};
    qtui::sync_form(*window, *form);
  }();
  QApplication::processEvents();
  EXPECT_TRUE(widget(kNumber)->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_9);
  EXPECT_EQ(qobject_cast<QLineEdit*>(widget(kNumber))->text(), "9");
  EXPECT_EQ(qobject_cast<QLineEdit*>(widget(kEdit))->text(), "");
}

// A completion list under an edit closes when the focus leaves the edit (by Tab or a press
// elsewhere), and Escape in the edit closes it without ending the window; it stands under the
// edit from its first drawing, also when shown before the window was laid out.
TEST_F(FocusNotices, ACompletionListClosesWhenTheFocusLeavesItsEditAndOnEscape) {
  auto open_list = [&] {
    ui::PopupList& popup = dialog_.ctl(kEdit).popup;
    popup.rows = {"210", "211", "212"};
    popup.visible = true;
    qtui::sync_form(dialog_, form_);
    QApplication::processEvents();
  };
  auto list_shown = [&] {
    const auto found = form_.popups.find(kEdit);
    return found != form_.popups.end() && found->second->isVisible();
  };
  struct Leave {
    const char* what;
    std::function<void()> act;
  };
  const Leave leaves[] = {
      {"Tab", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }},
      {"a press on another field", [&] {
         QWidget* other = form_.widgets.at(kNumber);
         QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
       }},
      {"a press on the window's own button", [&] { QTest::mouseClick(elsewhere_, Qt::LeftButton, {}, elsewhere_->rect().center()); }},
      {"Escape", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
  };
  for (const Leave& leave : leaves) {
    SCOPED_TRACE(leave.what);
    start_in(kEdit);
    open_list();
    ASSERT_TRUE(list_shown());
    QWidget* edit = form_.widgets.at(kEdit);
    const QRect list = form_.popups.at(kEdit)->geometry();
    EXPECT_EQ(list.topLeft(), edit->mapTo(form_root_, QPoint(0, edit->height())));
    leave.act();
    QApplication::processEvents();
    EXPECT_FALSE(list_shown());
    EXPECT_FALSE(dialog_.ctl(kEdit).popup.visible);
  }
  // Escape with no list open is the window's again: it reaches the field's parents.
  start_in(kEdit);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(form_.widgets.at(kEdit), &escape);
  EXPECT_FALSE(escape.isAccepted());
}

// An open completion list takes clicks as a drop-down list does: a click on a row is the pick
// its owner attached (the row's number); a press the window system brings on another field only
// closes the list: the focus stays in the edit, and the field pressed gets neither it nor the
// click.
TEST_F(FocusNotices, ACompletionListTakesAClickOnARowAndAPressBesideItOnlyClosesIt) {
  std::vector<int> picked;
  ASSERT_TRUE(ui::set_popup_pick(dialog_.ctl(kEdit).handle(), [&](int row) { picked.push_back(row); }));
  start_in(kEdit);
  ui::PopupList& popup = dialog_.ctl(kEdit).popup;
  popup.rows = {"210", "211", "212"};
  popup.visible = true;
  qtui::sync_form(dialog_, form_);
  QApplication::processEvents();
  auto* list = qobject_cast<QListWidget*>(form_.popups.at(kEdit));
  ASSERT_TRUE(list && list->isVisible());
  const QRect row = list->visualItemRect(list->item(1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  QApplication::processEvents();
  EXPECT_EQ(picked, std::vector<int>{1});
  EXPECT_EQ(dialog_.focus(), kEdit);

  ASSERT_TRUE(popup.visible) << "the pick here leaves the list open";
  QWidget* other = form_.widgets.at(kNumber);
  QTest::mouseClick(window_.windowHandle(), Qt::LeftButton, {}, other->mapTo(&window_, other->rect().center()));
  QApplication::processEvents();
  EXPECT_FALSE(popup.visible);
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(dialog_.focus(), kEdit);
  EXPECT_TRUE(widget(kEdit)->hasFocus());
  EXPECT_EQ(picked, std::vector<int>{1});
  ui::set_popup_pick(dialog_.ctl(kEdit).handle(), {});
}

// A key in a call-number field goes first to the owner of its list, as the virtual key (the
// list's keys unmodified, also from the keypad; a letter or digit as its character; anything else
// 0): spent there, it goes no further (the field's parents get no Enter); left, the field has it.
// A field that holds no call number keeps its keys.
TEST_F(FocusNotices, ACallNumberFieldsKeysGoFirstToItsListsOwner) {
  std::vector<unsigned> seen;
  bool spend = true;
  ASSERT_TRUE(ui::set_popup_keys(dialog_.ctl(kEdit).handle(), [&](unsigned vk) {
    seen.push_back(vk);
    return spend;
  }));
  dialog_.ctl(kEdit).call_number = true;
  start_in(kEdit);
  QWidget* edit = form_.widgets.at(kEdit);
  const auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QKeyEvent event(QEvent::KeyPress, key, mods, key >= Qt::Key_0 && key <= Qt::Key_Z ? QString(QChar(key)) : QString());
    QApplication::sendEvent(edit, &event);
    return event.isAccepted();
  };
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    unsigned vk;
  } keys[] = {{Qt::Key_Down, {}, ui::VK_DOWN}, {Qt::Key_Up, {}, ui::VK_UP}, {Qt::Key_PageUp, {}, ui::VK_PRIOR}, {Qt::Key_PageDown, {}, ui::VK_NEXT}, {Qt::Key_Home, {}, ui::VK_HOME}, {Qt::Key_End, {}, ui::VK_END}, {Qt::Key_Return, {}, ui::VK_RETURN}, {Qt::Key_Enter, Qt::KeypadModifier, ui::VK_RETURN}, {Qt::Key_Escape, {}, ui::VK_ESCAPE}, {Qt::Key_Backspace, {}, ui::VK_BACK}, {Qt::Key_Delete, {}, ui::VK_DELETE}, {Qt::Key_7, {}, '7'}, {Qt::Key_A, Qt::ShiftModifier, 'A'}, {Qt::Key_Down, Qt::ShiftModifier, 0}, {Qt::Key_V, Qt::ControlModifier, 0}, {Qt::Key_F1, {}, 0}};
  std::vector<unsigned> wanted;
  for (const auto& k : keys) {
    press(k.key, k.mods);
    wanted.push_back(k.vk);
  }
  EXPECT_EQ(seen, wanted);
  EXPECT_TRUE(press(Qt::Key_Return)) << "a spent Enter went on to the field";
  spend = false;
  EXPECT_FALSE(press(Qt::Key_Return)) << "an Enter left by the list did not reach the field";
  // An Escape the owner leaves still closes an open list, and is spent there.
  ui::PopupList& popup = dialog_.ctl(kEdit).popup;
  popup.rows = {"210", "211"};
  popup.visible = true;
  qtui::sync_form(dialog_, form_);
  EXPECT_TRUE(press(Qt::Key_Escape)) << "the Escape that closed the list went on";
  EXPECT_FALSE(popup.visible);
  dialog_.ctl(kEdit).call_number = false;
  seen.clear();
  press(Qt::Key_Down);
  EXPECT_TRUE(seen.empty()) << "the keys of a field without a call number went to a list";
  ui::set_popup_keys(dialog_.ctl(kEdit).handle(), {});
}

// A list shown while its window is being made stands under its edit once the layout has placed
// the edit, not where the edit stood before (over the label beside it).
TEST(FocusNoticesLayout, AListShownBeforeTheLayoutStandsUnderItsEdit) {
  qtui::testing::start_offscreen_application("platform_qtui_tests");
  Log log;
  Dialog dialog(log);
  dialog.add(2001, ui::Kind::Static, "Code:");
  dialog.add(2002, ui::Kind::Edit);
  dialog.add(2003, ui::Kind::Check, "Trunk");
  ui::PopupList& popup = dialog.ctl(2002).popup;
  popup.rows = {"70", "71"};
  popup.visible = true;
  QWidget root;
  qtui::Form form = qtui::build_form(dialog, nullptr, 0, &root, [&](const std::function<void()>& f) {
    f();
    qtui::sync_form(dialog, form);
  });
  root.resize(400, 300);
  root.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
  QWidget* edit = form.widgets.at(2002);
  ASSERT_TRUE(form.popups.count(2002));
  EXPECT_EQ(form.popups.at(2002)->geometry().topLeft(), edit->mapTo(&root, QPoint(0, edit->height())));
  EXPECT_GE(form.popups.at(2002)->geometry().left(), form.widgets.at(2001)->geometry().right());
}

// Enter in an editable combo box whose text is one of its entries, entered by Tab (its text
// selected) or its text typed, presses the window's default button: the field has no inline
// completion of its own that takes the Enter (a wizard's Next by keys was lost so).
TEST(FocusNoticesEnter, EnterInAComboBoxPressesTheDefaultButton) {
  qtui::testing::start_offscreen_application("platform_qtui_tests");
  Log log;
  Dialog dialog(log);
  dialog.add(2101, ui::Kind::Edit);
  ui::Control& combo = dialog.add(2102, ui::Kind::ComboBox);
  for (const char* entry : {"10", "11", "20"}) combo.add_string(entry);
  combo.text = "10";
  QDialog window;
  auto* layout = new QVBoxLayout(&window);
  auto* root = new QWidget(&window);
  layout->addWidget(root);
  auto* next = new QPushButton(QStringLiteral("Weiter"), &window);
  next->setDefault(true);
  layout->addWidget(next);
  int pressed = 0;
  QObject::connect(next, &QPushButton::clicked, [&] { ++pressed; });
  qtui::Form form = qtui::build_form(dialog, nullptr, 0, root, [&](const std::function<void()>& f) {
    f();
    qtui::sync_form(dialog, form);
  });
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto* box = qobject_cast<QComboBox*>(form.widgets.at(2102));
  ASSERT_TRUE(box && box->lineEdit());
  struct Way {
    const char* what;
    const char* typed;
  };
  for (const Way& way : {Way{"entered by Tab", ""}, Way{"the first digit of an entry typed", "1"}}) {
    SCOPED_TRACE(way.what);
    // The page sets its text as it is shown again (a wizard's page on its set-active).
    dialog.set_text(2102, "11");
    qtui::sync_form(dialog, form);
    dialog.set_text(2102, "10");
    qtui::sync_form(dialog, form);
    form.widgets.at(2101)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
    if (*way.typed) QTest::keyClicks(box, QString::fromLatin1(way.typed));
    const std::string shown = box->currentText().toStdString();
    const int before = pressed;
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(pressed, before + 1);
    // The field holds what the dialog has: what was typed, nothing completed beside it.
    EXPECT_EQ(shown, dialog.text(2102));
  }
}

}  // namespace
}  // namespace focus_notices
