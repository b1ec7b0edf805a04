// What a person types into a dialog's fields, through Qt's own key events on the real widgets:
// the IP-address control takes an address as people type and paste it, and no field cuts or
// drops what it cannot hold without saying so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fields.h"
#include "form.h"
#include "gallery_res.h"
#include "qtui/frame_driver.h"
#include "qtui/qt_host.h"
#include "qtui/render.h"
#include "ui/dialog.h"
#include "ui/grid.h"
#include "ui/types.h"
#include "ui/window.h"

namespace {

namespace qtui = platform::qtui;
namespace ui = platform::ui;

constexpr int kBefore = 1001, kAddress = 1002, kAfter = 1003;

// Presses the keys of `keys` one by one where the focus is, as a keyboard does: "\t" is Tab,
// "\b" Backspace, "<" Left, "^V" pastes, "^A" selects all.
void press(const std::string& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no focus before key " << i;
    if (keys.compare(i, 2, "^V") == 0 || keys.compare(i, 2, "^A") == 0) {
      QTest::keyClick(focus, keys[i + 1] == 'V' ? Qt::Key_V : Qt::Key_A, Qt::ControlModifier);
      ++i;
    } else if (keys[i] == '<') {
      QTest::keyClick(focus, Qt::Key_Left);
    } else if (keys[i] == '\t') {
      QTest::keyClick(focus, Qt::Key_Tab);
    } else if (keys[i] == '\b') {
      QTest::keyClick(focus, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(focus, QString(QChar(keys[i])));
    }
  }
  QApplication::processEvents();
}

// What a refusal said, "" when nothing was refused.
std::string said() { return qtui::refusal_shown().toStdString(); }

// A dialog of its own whose form is drawn in a shown, active window, the model kept in step.
struct OwnForm {
  explicit OwnForm(ui::Window& model) : window(model) {
    root.resize(300, 100);
    form = qtui::build_form(window, nullptr, 0, &root, [this](const std::function<void()>& f) {
      if (!alive) return;  // an edit the window's going ends
      f();
      qtui::sync_form(window, form);
    });
    root.show();
    QApplication::setActiveWindow(&root);
  }
  ~OwnForm() { alive = false; }
  bool alive = true;
  ui::Window& window;
  QWidget root;
  qtui::Form form;
};

class Fields : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qtui::testing::start_offscreen_application("platform_qtui_tests"); }
  void SetUp() override {
    window_.add(kBefore, ui::Kind::Edit);
    window_.add(kAddress, ui::Kind::IpAddress);
    window_.add(kAfter, ui::Kind::Edit);
    build();
  }
  void build() {
    root_ = std::make_unique<QWidget>();
    root_->resize(400, 300);
    form_ = qtui::build_form(window_, nullptr, 0, root_.get(), [this](const std::function<void()>& f) {
      f();
      qtui::sync_form(window_, form_);
    });
    root_->show();
    QApplication::setActiveWindow(root_.get());
    qtui::hide_refusal();
    QApplication::processEvents();
  }
  qtui::AddressBox* box() const { return static_cast<qtui::AddressBox*>(form_.widgets.at(kAddress)); }
  // The fields as shown, "a.b.c.d" (an empty field empty).
  std::string shown() const {
    std::string out;
    for (int i = 0; i < 4; ++i) out += (i ? "." : "") + box()->field(i)->text().toStdString();
    return out;
  }
  std::string held() const {
    const ui::Control& c = window_.ctl(kAddress);
    if (c.ip_blank) return "blank";
    return std::to_string(c.ip[0]) + "." + std::to_string(c.ip[1]) + "." + std::to_string(c.ip[2]) + "." +
           std::to_string(c.ip[3]);
  }
  // The field with the focus: 0-3 in the address control, else -1.
  int focused_field() const {
    for (int i = 0; i < 4; ++i)
      if (box()->field(i)->hasFocus()) return i;
    return -1;
  }

  ui::Window window_{"Dialog"};
  std::unique_ptr<QWidget> root_;
  qtui::Form form_;
};

// A read-only field shows its text and takes no typing, on one line and on several; a field
// that is not read-only takes it.
TEST_F(Fields, AReadOnlyFieldTakesNoTyping) {
  constexpr int kField = 1200;
  for (const unsigned lines : {0u, ui::kStyleMultiline}) {
    for (const bool read_only : {true, false}) {
      SCOPED_TRACE(std::string(lines ? "several lines" : "one line") + (read_only ? ", read-only" : ""));
      ui::Window window("Dialog");
      window.add(kField, ui::Kind::Edit, {}, lines | (read_only ? ui::kStyleReadOnly : 0u));
      window.set_text(kField, "Kept");
      OwnForm shown(window);
      shown.form.widgets.at(kField)->setFocus();
      press("xy");
      const std::string text = window.text(kField);
      if (read_only) {
        EXPECT_EQ(text, "Kept");
      } else {
        EXPECT_NE(text.find("xy"), std::string::npos) << text;
        EXPECT_NE(text.find("Kept"), std::string::npos) << text;
      }
    }
  }
}

// A log the program writes whole with its caret at the end is shown at its end, scrolled there,
// each time it grows; a text set with the caret at its start shows from its start.
TEST_F(Fields, ALogWithItsCaretAtTheEndShowsItsLastLines) {
  constexpr int kLog = 1201;
  ui::Window window("Dialog");
  window.add(kLog, ui::Kind::Edit, {}, ui::kStyleMultiline | ui::kStyleReadOnly);
  OwnForm shown(window);
  auto* edit = qobject_cast<QPlainTextEdit*>(shown.form.widgets.at(kLog));
  ASSERT_NE(edit, nullptr);
  edit->resize(200, 80);
  std::string log;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 200; ++i) log += "line " + std::to_string(round * 200 + i) + "\r\n";
    window.set_text(kLog, log);
    window.set_sel(kLog, 0x7FFFFFFF, 0x7FFFFFFF);
    qtui::sync_form(window, shown.form);
    EXPECT_GT(edit->verticalScrollBar()->value(), 0) << "round " << round;
    // The last line of the text is in view, at the bottom of the field.
    const QRect last = edit->cursorRect(QTextCursor(edit->document()->findBlockByNumber(edit->document()->blockCount() - 2)));
    EXPECT_TRUE(edit->viewport()->rect().contains(last)) << "round " << round;
  }
  window.set_text(kLog, log + "more\r\n");
  window.set_sel(kLog, 0, 0);
  qtui::sync_form(window, shown.form);
  EXPECT_EQ(edit->verticalScrollBar()->value(), 0);
}

// A field that checks what is typed takes the mouse as any field: a click places the cursor, a
// double click selects the word, and the field is drawn.
TEST_F(Fields, AGuardedFieldTakesTheMouseAndIsDrawn) {
  auto* edit = qobject_cast<QLineEdit*>(form_.widgets.at(kBefore));
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  press("12345");
  ASSERT_EQ(edit->text(), "12345");
  edit->setCursorPosition(5);
  const QRect inside = edit->contentsRect();
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(inside.left() + 2, inside.center().y()));
  EXPECT_EQ(edit->cursorPosition(), 0);
  QTest::mouseDClick(edit, Qt::LeftButton, {}, QPoint(inside.left() + 2, inside.center().y()));
  EXPECT_EQ(edit->selectedText(), "12345");
  // Drawn: its picture differs from the one of the same field empty.
  const QImage with_text = edit->grab().toImage();
  edit->clear();
  EXPECT_NE(edit->grab().toImage(), with_text);
}

// Counts the paintings of one widget.
struct Paintings : QObject {
  explicit Paintings(QWidget* w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++count;
    return false;
  }
  int count = 0;
};

// Runs Qt's event loop until `ready` holds or `bound_ms` of real time have passed (a bound for a
// loaded machine, reached only when what is waited for never comes). Whether `ready` held.
bool loop_until(const std::function<bool()>& ready, int bound_ms = 30000) {
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (ready()) loop.quit();
  });
  look.start(5);
  QTimer::singleShot(bound_ms, &loop, &QEventLoop::quit);
  if (!ready()) loop.exec();
  return ready();
}

// Gives `w` the focus in its active window and waits until the window system has shown that
// window (its first expose, which comes late on a loaded machine, paints every field in it as
// much as a caret does) and the focus has reached `w`.
bool focus_in_shown_window(QWidget* w) {
  QWidget* top = w->window();
  QApplication::setActiveWindow(top);
  w->setFocus(Qt::TabFocusReason);
  return loop_until([w, top] {
    const QWindow* handle = top->windowHandle();
    return handle && handle->isExposed() && top->isActiveWindow() && w->hasFocus();
  });
}

// The paintings of `w` while the event loop runs with nothing changing, for `ticks` ticks of a
// timer of `half` ms, a blinking caret's half period (the period it is drawn in, counted by the
// same loop, however slow the machine), or until `enough` paintings came. Counted from the first
// tick on: what the focus and the window's showing paint comes before it.
int paintings_while_resting(QWidget* w, int half, int ticks, int enough) {
  QEventLoop loop;
  QTimer tick;
  int ticked = 0;
  std::optional<Paintings> seen;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (!seen) seen.emplace(w);
    if (++ticked > ticks || seen->count >= enough) loop.quit();
  });
  tick.start(half);
  loop.exec();
  return seen->count;
}

// A time picker with the focus shows a steady caret, as the platform's pickers blink none: while
// its time stands it is not painted again (a clock running in it wakes the program for its tick
// alone), and it takes the keys as before. An edit given the focus after it blinks as every
// field does, also after a picker with the focus was deleted.
TEST_F(Fields, APickerWithTheFocusKeepsItsCaretStillAndTheOtherFieldsBlink) {
  constexpr int kTime = 1210, kEdit = 1211;
  const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
  ASSERT_GE(half, 1) << "the fields blink not at all here";
  // A blinking caret is drawn at each half period: five of them see it drawn four times, and a
  // field that blinks is seen drawn twice within twenty.
  constexpr int kStill = 5, kBlinks = 20;
  ui::Window window("Dialog");
  window.add(kTime, ui::Kind::DateTime, {}, ui::kStyleTimeFormat);
  window.add(kEdit, ui::Kind::Edit);
  const int64_t at = QDateTime(QDate(2024, 3, 5), QTime(13, 45, 30), Qt::UTC).toSecsSinceEpoch();
  window.set_time(kTime, at);
  OwnForm shown(window);
  qtui::sync_form(window, shown.form);
  auto* picker = qobject_cast<QDateTimeEdit*>(shown.form.widgets.at(kTime));
  auto* edit = qobject_cast<QLineEdit*>(shown.form.widgets.at(kEdit));
  ASSERT_NE(picker, nullptr);
  ASSERT_NE(edit, nullptr);
  auto* picker_text = picker->findChild<QLineEdit*>();
  ASSERT_NE(picker_text, nullptr);
  ASSERT_TRUE(focus_in_shown_window(picker));
  EXPECT_EQ(paintings_while_resting(picker_text, half, kStill, 1), 0) << "its caret blinks";
  QTest::keyClick(picker, Qt::Key_Up);  // the hours one up
  QApplication::processEvents();
  EXPECT_EQ(window.ctl(kTime).datetime, at + 3600);
  ASSERT_TRUE(focus_in_shown_window(edit));
  EXPECT_GE(paintings_while_resting(edit, half, kBlinks, 2), 2) << "an edit beside the picker blinks no more";
  // A picker deleted with the focus leaves the fields blinking as before.
  ASSERT_TRUE(focus_in_shown_window(picker));
  shown.form.widgets.erase(kTime);
  delete picker;
  ASSERT_TRUE(focus_in_shown_window(edit));
  EXPECT_GE(paintings_while_resting(edit, half, kBlinks, 2), 2) << "the fields blink no more";
}

// Typed with ".", with Tab in its place or with neither (a third digit goes on), pasted whole:
// the address the model holds is the one typed. Backspace at a field's start goes back; a number
// over 255 and a paste that is no address are refused in words and change nothing.
TEST_F(Fields, AnAddressIsTakenAsPeopleTypeAndPasteIt) {
  struct Case {
    const char* what;
    std::string clipboard, keys, shown, held, said;
  };
  const Case cases[] = {
      {"typed with dots", "", "127.0.0.1", "127.0.0.1", "127.0.0.1", ""},
      {"typed with Tab", "", "127\t0\t0\t1", "127.0.0.1", "127.0.0.1", ""},
      {"short fields with Tab", "", "10\t1\t20\t3", "10.1.20.3", "10.1.20.3", ""},
      {"third digits go on", "", "192168010020", "192.168.010.020", "192.168.10.20", ""},
      {"Tab right after a third digit stays", "", "192\t168\t1\t1", "192.168.1.1", "192.168.1.1", ""},
      {"Tab after an erased digit goes on", "", "1921\b\t5", "192..5.", "192.0.5.0", ""},
      {"pasted", "127.0.0.1", "^V", "127.0.0.1", "127.0.0.1", ""},
      {"pasted with blanks", " 192.168.1.10\n", "^V", "192.168.1.10", "192.168.1.10", ""},
      {"Backspace goes back", "", "10.1.2.3\b\b5", "10.1.25.", "10.1.25.0", ""},
      {"over 255", "", "30", "30...", "30.0.0.0", ""},
      {"over 255 refused", "", "300", "30...", "30.0.0.0", "300 is not a valid entry. Enter a number from 0 to 255."},
      {"letters refused", "", "1a", "1...", "1.0.0.0", "Only digits can be entered here."},
      {"no address pasted", "1.2.3", "^V", "...", "blank", "\"1.2.3\" is not an IP address; nothing was pasted."},
      {"a field over 255 pasted", "10.0.0.256", "^V", "...", "blank", "256 is not a valid entry. Enter a number from 0 to 255."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_.clear_address(kAddress);
    qtui::sync_form(window_, form_);
    qtui::hide_refusal();
    QGuiApplication::clipboard()->setText(QString::fromStdString(c.clipboard));
    box()->field(0)->setFocus(Qt::TabFocusReason);
    press(c.keys);
    EXPECT_EQ(shown(), c.shown);
    EXPECT_EQ(held(), c.held);
    EXPECT_EQ(said(), c.said);
    form_.widgets.at(kBefore)->setFocus();  // leaves the control
  }
}

// Every address a person gives, from every state the control is met in: empty, at 0.0.0.0 (a new
// record), holding a stored address, and with that address selected whole (Ctrl+A); entered by
// Tab, as after a label's access letter, with the first field's text selected. Typed with its
// dots, as digits alone (each field's three digits go on by themselves), pasted with Ctrl+V or
// the middle button, and typed, taken back with Backspace across the fields and typed again:
// each is held and shown as typed, without a word.
TEST_F(Fields, AnAddressIsHeldAsTypedFromEveryStateByEveryWay) {
  const char* const addresses[] = {"192.168.100.200", "192.168.1.1", "172.16.0.1", "10.20.30.40", "127.0.0.1"};
  struct Start {
    const char* what;
    std::function<void()> set;
    bool select_all;
  };
  const Start starts[] = {
      {"empty", [&] { window_.clear_address(kAddress); }, false},
      {"0.0.0.0", [&] { window_.set_address(kAddress, {0, 0, 0, 0}); }, false},
      {"stored", [&] { window_.set_address(kAddress, {10, 1, 2, 3}); }, false},
      {"selected whole", [&] { window_.set_address(kAddress, {10, 1, 2, 3}); }, true},
  };
  enum class Way { Dots,
                   Digits,
                   Paste,
                   MiddleClick,
                   BackspaceRetype };
  const std::pair<Way, const char*> ways[] = {{Way::Dots, "typed with dots"},
                                              {Way::Digits, "digits alone"},
                                              {Way::Paste, "pasted"},
                                              {Way::MiddleClick, "middle-click pasted"},
                                              {Way::BackspaceRetype, "Backspace and typed again"}};
  const bool selection = QGuiApplication::clipboard()->supportsSelection();
  for (const char* address : addresses) {
    // The digits alone: each field's number in three digits.
    std::string digits;
    for (const QString& part : QString::fromLatin1(address).split('.'))
      digits += part.rightJustified(3, QLatin1Char('0')).toStdString();
    for (const Start& start : starts) {
      for (const auto& [way, how] : ways) {
        if (way == Way::MiddleClick && !selection) continue;  // a platform without a selection
        SCOPED_TRACE(std::string(address) + " over " + start.what + ", " + how);
        start.set();
        qtui::sync_form(window_, form_);
        qtui::hide_refusal();
        form_.widgets.at(kBefore)->setFocus(Qt::TabFocusReason);
        press("\t");
        ASSERT_EQ(focused_field(), 0);
        if (start.select_all) press("^A");
        switch (way) {
          case Way::Dots: press(address); break;
          case Way::Digits: press(digits); break;
          case Way::Paste:
            QGuiApplication::clipboard()->setText(QString::fromLatin1(address));
            press("^V");
            break;
          case Way::MiddleClick: {
            QGuiApplication::clipboard()->setText(QString::fromLatin1(address), QClipboard::Selection);
            QLineEdit* f = box()->field(focused_field());
            QTest::mouseClick(f, Qt::MiddleButton, {}, f->rect().center());
            break;
          }
          case Way::BackspaceRetype:
            press(address);
            press(std::string(std::strlen(address), '\b'));
            EXPECT_EQ(held(), "blank");
            press(address);
            break;
        }
        EXPECT_EQ(held(), address);
        if (way != Way::Digits) EXPECT_EQ(shown(), address);
        EXPECT_EQ(said(), "");
        form_.widgets.at(kAfter)->setFocus();  // leaves the control
      }
    }
  }
}

// A middle click on a field of the address while another control has the focus pastes the
// selection into the field clicked, which then has the focus: the stored number it held is
// replaced, as by the digits typed.
TEST_F(Fields, AMiddleClickPastesIntoTheFieldClickedAndFocusesIt) {
  if (!QGuiApplication::clipboard()->supportsSelection()) GTEST_SKIP() << "a platform without a selection";
  window_.set_address(kAddress, {10, 1, 2, 3});
  qtui::sync_form(window_, form_);
  form_.widgets.at(kBefore)->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  QGuiApplication::clipboard()->setText(QStringLiteral("7"), QClipboard::Selection);
  QLineEdit* f = box()->field(2);
  f->deselect();
  f->setCursorPosition(1);
  QTest::mouseClick(f, Qt::MiddleButton, {}, QPoint(f->width() - 2, f->height() / 2));
  EXPECT_EQ(focused_field(), 2);
  EXPECT_EQ(held(), "10.1.7.3");
}

// Left at a field's start goes to the end of the field before, where a digit typed is that
// field's; Right at a field's end goes on to the start of the next.
TEST_F(Fields, LeftAndRightAtAFieldsEdgeGoToTheFieldBeside) {
  box()->field(0)->setFocus(Qt::TabFocusReason);
  press("10.20");
  ASSERT_EQ(focused_field(), 1);
  press("<<");
  EXPECT_EQ(focused_field(), 1);
  press("<");
  EXPECT_EQ(focused_field(), 0);
  EXPECT_EQ(box()->field(0)->cursorPosition(), 2);
  press("0");
  EXPECT_EQ(held(), "100.20.0.0");
  EXPECT_EQ(focused_field(), 1) << "the third digit went on";
  QTest::keyClick(box()->field(1), Qt::Key_End);
  QTest::keyClick(box()->field(1), Qt::Key_Right);
  EXPECT_EQ(focused_field(), 2);
  EXPECT_EQ(box()->field(2)->cursorPosition(), 0);
}

// The whole address selected: Ctrl+C copies it dotted, Delete empties every field, a number
// pasted starts a new address in the first field.
TEST_F(Fields, TheWholeAddressSelectedIsCopiedOrEmptied) {
  window_.set_address(kAddress, {10, 1, 2, 3});
  qtui::sync_form(window_, form_);
  box()->field(0)->setFocus(Qt::TabFocusReason);
  press("^A");
  QTest::keyClick(box()->field(0), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "10.1.2.3");
  // Emptied by Delete or Backspace, the address is typed anew from its first field.
  for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
    SCOPED_TRACE(key == Qt::Key_Delete ? "Delete" : "Backspace");
    window_.set_address(kAddress, {10, 1, 2, 3});
    qtui::sync_form(window_, form_);
    box()->field(2)->setFocus(Qt::TabFocusReason);
    press("^A");
    QTest::keyClick(box()->field(2), key);
    EXPECT_EQ(shown(), "...");
    EXPECT_EQ(held(), "blank");
    EXPECT_EQ(focused_field(), 0);
    press("172.16.0.1");
    EXPECT_EQ(held(), "172.16.0.1");
  }

  window_.set_address(kAddress, {10, 1, 2, 3});
  qtui::sync_form(window_, form_);
  box()->field(0)->setFocus(Qt::TabFocusReason);
  QGuiApplication::clipboard()->setText(QStringLiteral("7"));
  press("^A^V");
  EXPECT_EQ(shown(), "7...");
  EXPECT_EQ(held(), "7.0.0.0");
  EXPECT_EQ(focused_field(), 0);
}

// What the person typed stays until the model says otherwise; then the model's address is shown,
// each time it changes, also when it goes back to the one typed.
TEST_F(Fields, TheModelsAddressReplacesWhatWasTypedEachTimeItChanges) {
  box()->field(0)->setFocus(Qt::TabFocusReason);
  press("1.2.3.4");
  ASSERT_EQ(held(), "1.2.3.4");
  const struct {
    std::array<uint8_t, 4> address;
    bool blank;
    const char* shown;
  } steps[] = {{{5, 6, 7, 8}, false, "5.6.7.8"}, {{1, 2, 3, 4}, false, "1.2.3.4"}, {{}, true, "..."}, {{1, 2, 3, 4}, false, "1.2.3.4"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.shown);
    window_.set_ip(kAddress, step.address, step.blank);
    qtui::sync_form(window_, form_);
    EXPECT_EQ(shown(), step.shown);
  }
}

// The refusal's balloon looks as the system's tool tips do: their colours, not the dialog's.
TEST_F(Fields, TheRefusalBalloonHasTheToolTipsColours) {
  const QPalette before = QToolTip::palette();
  QPalette tips = before;
  const QColor base(0x20, 0x40, 0x60), ink(0xF0, 0xE0, 0x10);
  tips.setColor(QPalette::ToolTipBase, base);
  tips.setColor(QPalette::ToolTipText, ink);
  QToolTip::setPalette(tips);
  box()->field(0)->setFocus(Qt::TabFocusReason);
  press("1a");
  QToolTip::setPalette(before);
  ASSERT_EQ(said(), "Only digits can be entered here.");
  auto* balloon = root_->findChild<QLabel*>(QStringLiteral("refusal"));
  ASSERT_NE(balloon, nullptr);
  const QImage shot = balloon->grab().toImage();
  int background = 0, text = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      background += c == base;
      text += c == ink;
    }
  EXPECT_GT(background, shot.width() * shot.height() / 2);
  EXPECT_GT(text, 0) << "the text is not in the tool tips' colour";
}

// A refusal's balloon stays while the person is still at its field (a further refused key shows
// its own words) and goes once the person goes on: Tab to the next field, a click into another
// field, a key typed in another widget.
TEST_F(Fields, TheRefusalBalloonGoesWhenThePersonGoesOn) {
  window_.limit_text(kBefore, 2);
  qtui::sync_form(window_, form_);
  auto* before = qobject_cast<QLineEdit*>(form_.widgets.at(kBefore));
  auto* after = qobject_cast<QLineEdit*>(form_.widgets.at(kAfter));
  const struct {
    const char* what;
    std::function<void()> go_on;
  } cases[] = {
      {"Tab to the next field", [] { press("\t"); }},
      {"a click into another field", [&] { QTest::mouseClick(after, Qt::LeftButton, {}, after->rect().center()); }},
      {"a key typed in another widget", [&] { QTest::keyClick(after, Qt::Key_X); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window_.set_text(kBefore, "");
    qtui::sync_form(window_, form_);
    before->setFocus(Qt::TabFocusReason);
    press("123");
    ASSERT_EQ(said(), "Please enter no more than 2 characters.");
    press("a");
    EXPECT_EQ(said(), "Please enter no more than 2 characters.") << "still at its field";
    c.go_on();
    EXPECT_EQ(said(), "");
  }
  // The address control is one field: its balloon stays as the person goes on inside it.
  box()->field(0)->setFocus(Qt::TabFocusReason);
  press("1a");
  ASSERT_EQ(said(), "Only digits can be entered here.");
  press(".");
  EXPECT_EQ(focused_field(), 1);
  EXPECT_EQ(said(), "Only digits can be entered here.");
}

// A long refusal wraps within the balloon's width: every word of it shown, on several lines,
// and the balloon is on the screen where its field stands near the screen's right edge.
TEST_F(Fields, ALongRefusalWrapsWithinTheBalloonOnTheScreen) {
  QString text;
  for (int i = 0; i < 12; ++i) text += QStringLiteral("The number entered here is not one this field can hold. ");
  text = text.trimmed();
  QLineEdit* field = box()->field(0);
  qtui::say_refused(field, text);
  ASSERT_EQ(qtui::refusal_shown(), text);
  auto* balloon = root_->findChild<QLabel*>(QStringLiteral("refusal"));
  ASSERT_NE(balloon, nullptr);
  const int margin = balloon->margin();
  const QRect inside = balloon->contentsRect().marginsRemoved(QMargins(margin, margin, margin, margin));
  const QRect needs = balloon->fontMetrics().boundingRect(QRect(0, 0, inside.width(), 100000), Qt::TextWordWrap, text);
  EXPECT_LE(balloon->width(), 360);
  EXPECT_GE(inside.height(), needs.height()) << "the text is cut";
  EXPECT_GE(inside.height(), 3 * balloon->fontMetrics().lineSpacing()) << "not on several lines";

  // Near the screen's right edge the balloon moves in, not out of the screen; at its foot it
  // goes above the field, which it leaves uncovered.
  const QRect screen = root_->screen()->availableGeometry();
  for (const QPoint& where : {QPoint(screen.right() - 60, screen.top() + 40),
                              QPoint(screen.right() - 60, screen.bottom() - field->mapTo(root_.get(), QPoint()).y() - 30)}) {
    SCOPED_TRACE(where.y());
    root_->move(where);
    QApplication::processEvents();
    qtui::say_refused(field, text);
    const QRect shown = balloon->frameGeometry();
    const QRect own(field->mapToGlobal(QPoint(0, 0)), field->size());
    EXPECT_TRUE(screen.contains(shown)) << "balloon at " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                        << shown.height();
    EXPECT_FALSE(shown.intersects(own)) << "the balloon covers its field";
  }
  // With room around it, it stands right under its field, from the field's left edge.
  root_->move(screen.topLeft() + QPoint(20, 20));
  QApplication::processEvents();
  qtui::say_refused(field, QStringLiteral("Only digits can be entered here."));
  EXPECT_EQ(balloon->frameGeometry().topLeft(), field->mapToGlobal(QPoint(0, field->height())));
}

// A text dropped on a field that cannot hold it is refused in words and changes nothing (here
// a letter and a number over 255 on the address, a text past an edit's limit); one that fits
// is taken where it is dropped, and the caret goes there.
TEST_F(Fields, ATextDroppedOnAFieldIsTakenOrRefusedInWords) {
  QWindow* window = root_->windowHandle();
  ASSERT_NE(window, nullptr);
  window_.limit_text(kBefore, 5);
  qtui::sync_form(window_, form_);
  // Drags the text over the middle of `target` and lets it go, as the window system tells it.
  auto drop = [&](QWidget* target, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPointF at = target->mapTo(root_.get(), target->rect().center());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) {
      QDragLeaveEvent leave;
      QApplication::sendEvent(window, &leave);
      return false;
    }
    QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &dropped);
    return dropped.isAccepted();
  };
  const struct {
    const char* what;
    QWidget* target;
    QString text;
    const char* said;
  } cases[] = {
      {"an address field, a letter", box()->field(1), QStringLiteral("x"), "\"x\" is not an IP address; nothing was pasted."},
      {"an address field, over 255", box()->field(0), QStringLiteral("999"),
       "999 is not a valid entry. Enter a number from 0 to 255."},
      {"an edit, past its limit", form_.widgets.at(kBefore), QStringLiteral("dropped"),
       "The pasted text has 7 characters; this field holds no more than 5. Nothing was pasted."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qtui::hide_refusal();
    EXPECT_FALSE(drop(c.target, c.text));
    QApplication::processEvents();
    EXPECT_EQ(said(), c.said);
    EXPECT_EQ(shown(), "...");
    EXPECT_EQ(held(), "blank");
    EXPECT_EQ(window_.ctl(kBefore).text, "");
  }
  qtui::hide_refusal();
  EXPECT_TRUE(drop(form_.widgets.at(kBefore), QStringLiteral("drop")));
  EXPECT_EQ(window_.ctl(kBefore).text, "drop");
  form_.widgets.at(kBefore)->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(drop(box()->field(2), QStringLiteral("5")));
  EXPECT_EQ(shown(), "..5.");
  EXPECT_EQ(focused_field(), 2);
  EXPECT_TRUE(drop(box()->field(0), QStringLiteral("10.0.0.7")));
  EXPECT_EQ(held(), "10.0.0.7");
  EXPECT_EQ(said(), "");
}

// A check box of the tri-state style goes through its third state; one without it never shows
// that state, not even for the moment between a click and the model's answer.
TEST_F(Fields, OnlyATriStateCheckBoxShowsItsThirdState) {
  constexpr int kPlain = 1004, kThree = 1005;
  window_.add(kPlain, ui::Kind::Check, "Plain");
  window_.add(kThree, ui::Kind::Check, "Three", ui::kStyleTriState);
  build();
  for (const auto& [id, shows] : {std::pair{kPlain, "checked unchecked checked "},
                                  std::pair{kThree, "checked partly unchecked "}}) {
    SCOPED_TRACE(id);
    auto* box = qobject_cast<QCheckBox*>(form_.widgets.at(id));
    ASSERT_NE(box, nullptr);
    // A state as the model holds it (0-2) and as the box shows it.
    const auto model = [this, id = id]() -> std::string {
      const char* const words[] = {"unchecked ", "checked ", "partly "};
      return words[window_.ctl(id).check % 3];
    };
    const auto qt = [](int state) -> std::string {
      if (state == Qt::PartiallyChecked) return "partly ";
      return state == Qt::Checked ? "checked " : "unchecked ";
    };
    std::string seen, held;
    QObject::connect(box, &QCheckBox::stateChanged, box, [&](int state) { seen += qt(state); });
    for (int i = 0; i < 3; ++i) {
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));  // on its box
      held += model();
    }
    EXPECT_EQ(held, shows);
    if (id == kPlain) {
      EXPECT_EQ(seen, shows);
    }
    EXPECT_EQ(qt(box->checkState()), model());
  }
}

// The control is one tab stop: Tab enters its first field and, without typing, leaves it for
// the next control; after the last field is typed Tab leaves too.
TEST_F(Fields, TheAddressIsOneTabStop) {
  form_.widgets.at(kBefore)->setFocus(Qt::TabFocusReason);
  press("\t");
  EXPECT_EQ(focused_field(), 0);
  press("\t");
  EXPECT_TRUE(form_.widgets.at(kAfter)->hasFocus());
  form_.widgets.at(kBefore)->setFocus(Qt::TabFocusReason);
  press("\t10\t0\t0\t1\t");
  EXPECT_TRUE(form_.widgets.at(kAfter)->hasFocus());
  EXPECT_EQ(held(), "10.0.0.1");
  // An address the program sets is shown.
  window_.set_address(kAddress, {192, 168, 0, 1});
  qtui::sync_form(window_, form_);
  EXPECT_EQ(shown(), "192.168.0.1");
  // Over it a "." goes on to the next field: the person types an address, and Tab goes on too.
  form_.widgets.at(kBefore)->setFocus(Qt::TabFocusReason);
  press("\t.\t");
  EXPECT_EQ(focused_field(), 2);
}

// Twelve digits in every field that takes digits: kept whole where the field holds them, else
// refused in words as the key or paste that did not fit comes, never cut without a word.
TEST_F(Fields, TwelveDigitsAreKeptWholeOrRefusedInWords) {
  const std::string digits = "123456789012";
  struct Case {
    const char* what;
    ui::Kind kind;
    unsigned style;
    size_t limit;
    bool paste;
    std::string held, said;
  };
  const Case cases[] = {
      {"number", ui::Kind::Edit, ui::kStyleNumber, 0, false, digits, ""},
      {"number pasted", ui::Kind::Edit, ui::kStyleNumber, 0, true, digits, ""},
      {"number of 3 digits", ui::Kind::Edit, ui::kStyleNumber, 3, false, "123", "Please enter no more than 3 characters."},
      {"number of 1 digit", ui::Kind::Edit, ui::kStyleNumber, 1, false, "1", "Please enter no more than 1 character."},
      {"number of 3 digits pasted", ui::Kind::Edit, ui::kStyleNumber, 3, true, "",
       "The pasted text has 12 characters; this field holds no more than 3. Nothing was pasted."},
      {"text of 15", ui::Kind::Edit, 0, 15, false, digits, ""},
      {"text of 6 pasted", ui::Kind::Edit, 0, 6, true, "",
       "The pasted text has 12 characters; this field holds no more than 6. Nothing was pasted."},
      {"combo box", ui::Kind::ComboBox, 0, 0, false, digits, ""},
      {"combo box pasted", ui::Kind::ComboBox, 0, 0, true, digits, ""},
  };
  constexpr int kField = 1100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::Window window("Dialog");
    window.add(kField, c.kind, {}, c.style);
    if (c.limit) window.limit_text(kField, c.limit);
    OwnForm shown(window);
    qtui::hide_refusal();
    QWidget* w = shown.form.widgets.at(kField);
    if (auto* combo = qobject_cast<QComboBox*>(w)) w = combo->lineEdit();
    w->setFocus();
    QGuiApplication::clipboard()->setText(QString::fromStdString(digits));
    press(c.paste ? "^V" : digits);
    EXPECT_EQ(window.text(kField), c.held);
    EXPECT_EQ(said(), c.said);
  }
  // The address control: each field takes digits up to 255, and says so of a digit past it.
  QApplication::setActiveWindow(root_.get());
  form_.widgets.at(kBefore)->setFocus();
  press("\t" + digits);
  EXPECT_EQ(shown(), "123.45..");
  EXPECT_EQ(said(), "452 is not a valid entry. Enter a number from 0 to 255.");
}

// A grid of one row whose cells hold what the subscriber sheet's hardware cells hold: a name of
// at most 16 characters, a number of at most 4 digits, second numbers (digits, commas, blanks);
// and a destination as the call-variant grid's: a combo box of two choices that takes a typed
// text too, here of at most 8 characters.
class GuardGrid : public ui::Grid {
 protected:
  void on_initial_update() override {
    set_col_count(4);
    set_row_count(1);
    style_cell(1, 1, [](ui::CellStyle& s) { s.max_length = 16; });
    style_cell(1, 2, [](ui::CellStyle& s) {
      s.control = ui::CellKind::Masked;
      s.mask_digits = 4;
    });
    style_cell(1, 3, [](ui::CellStyle& s) { s.accepts = "0123456789, "; });
    style_cell(1, 4, [](ui::CellStyle& s) {
      s.control = ui::CellKind::ComboBox;
      s.choices = {"Intern", "Extern"};
      s.max_length = 8;
    });
    for (int col = 1; col <= 4; ++col) set_col_width(col, 120);
  }
};

// What a line field, a dialog's editable combo box or a grid cell cannot hold, however it comes:
// typed, Ctrl+V, the field's menu, the middle-click paste of the selection, a drop. Refused in
// words each time; a paste or drop takes nothing of it, the keys all but the one refused: nothing
// is cut or taken without a word. The texts are past the length, a letter where digits go, a "-"
// in an IPEI, a letter after a call number's digit. A cell's edit ends with Enter: the keys' text
// is kept, a refused paste leaves what the cell held. The combo boxes, the dialog's and the
// cell's, from empty, from one of their choices and from a typed text (typed over, as a text
// field entered by Tab is).
TEST_F(Fields, WhatAFieldOrCellCannotHoldIsRefusedInWordsHoweverItComes) {
  constexpr int kField = 1300, kGrid = 1301;
  const std::string name42(42, 'n');
  struct Subject {
    const char* what;
    std::function<void(ui::Window&)> make;  // the field's window; a grid at kGrid when col > 0
    int col;
    std::string text, keys_held, said;
    std::string pasted_said;  // a paste's or drop's words, where they differ from a key's
    std::string start = {};   // what the field or cell holds before
    size_t limit_once_shown = 0;  // the limit a dialog gives its field once it is shown
  };
  // A dialog's editable combo box of two choices that holds at most 8 characters.
  const auto combo = [](ui::Window& w) {
    ui::Control& c = w.add(kField, ui::Kind::ComboBox);
    c.add_string("Intern");
    c.add_string("Extern");
  };
  const auto combo_of_8 = [combo](ui::Window& w) {
    combo(w);
    w.limit_text(kField, 8);
  };
  const Subject subjects[] = {
      {"line of 5", [](ui::Window& w) { w.add(kField, ui::Kind::Edit).limit = 5; }, 0, "123456", "12345",
       "Please enter no more than 5 characters.",
       "The pasted text has 6 characters; this field holds no more than 5. Nothing was pasted."},
      {"digits-only line", [](ui::Window& w) { w.add(kField, ui::Kind::Edit, {}, ui::kStyleNumber); }, 0, "12a", "12",
       "Only digits can be entered here.", ""},
      {"IPEI", [](ui::Window& w) { w.add(kField, ui::Kind::Edit).accepts = "0123456789*"; }, 0, "12-3", "123",
       "\"-\" cannot be entered here; this field takes only digits and \"*\".", ""},
      {"call number", [](ui::Window& w) { w.add(kField, ui::Kind::Edit).call_number = true; }, 0, "12a", "12",
       "A number that starts with a digit takes only digits here.", ""},
      {"name cell of 16", nullptr, 1, name42, name42.substr(0, 16), "Please enter no more than 16 characters.",
       "The pasted text has 42 characters; this field holds no more than 16. Nothing was pasted."},
      {"number cell of 4 digits", nullptr, 2, "12ab", "12", "Only digits can be entered here.", ""},
      {"second numbers cell", nullptr, 3, "12a34", "1234",
       "\"a\" cannot be entered here; this field takes only digits, \",\" and blanks.", ""},
      {"empty destination cell of 8", nullptr, 4, "Extern 123", "Extern 1", "Please enter no more than 8 characters.",
       "The pasted text has 10 characters; this field holds no more than 8. Nothing was pasted."},
      {"destination cell of 8 holding a choice", nullptr, 4, "Extern 123", "Extern 1",
       "Please enter no more than 8 characters.",
       "The pasted text has 10 characters; this field holds no more than 8. Nothing was pasted.", "Intern"},
      {"destination cell of 8 holding a typed text", nullptr, 4, "Extern 123", "Extern 1",
       "Please enter no more than 8 characters.",
       "The pasted text has 10 characters; this field holds no more than 8. Nothing was pasted.", "Pforte"},

      {"empty combo box of 8", combo_of_8, 0, "Extern 123", "Extern 1", "Please enter no more than 8 characters.",
       "The pasted text has 10 characters; this field holds no more than 8. Nothing was pasted."},
      {"combo box of 8 holding a choice", combo_of_8, 0, "Extern 123", "Extern 1",
       "Please enter no more than 8 characters.",
       "The pasted text has 10 characters; this field holds no more than 8. Nothing was pasted.", "Intern"},
      {"combo box of 8 holding a typed text", combo_of_8, 0, "Extern 123", "Extern 1",
       "Please enter no more than 8 characters.",
       "The pasted text has 10 characters; this field holds no more than 8. Nothing was pasted.", "Pforte"},
      {"combo box limited to 8 once shown, holding a typed text", combo, 0, "Extern 123", "Extern 1",
       "Please enter no more than 8 characters.",
       "The pasted text has 10 characters; this field holds no more than 8. Nothing was pasted.", "Pforte", 8},
  };
  enum class Way { Keys,
                   CtrlV,
                   Menu,
                   MiddleClick,
                   Drop };
  const std::pair<Way, const char*> ways[] = {
      {Way::Keys, "typed"}, {Way::CtrlV, "Ctrl+V"}, {Way::Menu, "the menu's Paste"}, {Way::MiddleClick, "middle click"}, {Way::Drop, "dropped"}};
  const bool selection = QGuiApplication::clipboard()->supportsSelection();
  for (const Subject& subject : subjects) {
    for (const auto& [way, how] : ways) {
      if (way == Way::MiddleClick && !selection) continue;  // a platform without a selection
      // The menu in real X windows only: the offscreen platform cannot end a process that built
      // one (and makes it the active window, which ends a cell's editor).
      if (way == Way::Menu && QGuiApplication::platformName() == QStringLiteral("offscreen")) continue;
      SCOPED_TRACE(std::string(subject.what) + ", " + how);
      ui::Window window("Dialog");
      GuardGrid grid;
      if (subject.col == 0) {
        subject.make(window);
        if (!subject.start.empty()) window.set_text(kField, subject.start);  // a choice's text selects it
      } else {
        window.add(kGrid, ui::Kind::Grid);
        ASSERT_TRUE(grid.attach(window, kGrid));
        grid.initialize();
        if (!subject.start.empty()) ASSERT_TRUE(grid.set_value(1, subject.col, subject.start));
      }
      OwnForm shown(window);
      if (subject.limit_once_shown) {
        window.limit_text(kField, subject.limit_once_shown);
        qtui::sync_form(window, shown.form);
      }
      qtui::hide_refusal();
      const int beeps = qtui::refusal_beeps();
      const QString text = QString::fromStdString(subject.text);
      QLineEdit* edit = nullptr;
      auto* view = qobject_cast<QTableView*>(shown.form.widgets.count(kGrid) ? shown.form.widgets.at(kGrid) : nullptr);
      if (view) {
        const QRect cell = view->visualRect(view->model()->index(1, subject.col));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        if (way != Way::Keys) QTest::keyClick(view, Qt::Key_F2);  // opens the cell's editor
        // A combo box has the focus; the mouse meets its line edit.
        QWidget* focus = QApplication::focusWidget();
        if (auto* box = qobject_cast<QComboBox*>(focus)) focus = box->lineEdit();
        edit = way == Way::Keys ? nullptr : qobject_cast<QLineEdit*>(focus);
        if (way != Way::Keys) ASSERT_NE(edit, nullptr) << "no editor open";
      } else {
        QWidget* field = shown.form.widgets.at(kField);
        auto* box = qobject_cast<QComboBox*>(field);
        edit = box ? box->lineEdit() : qobject_cast<QLineEdit*>(field);
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(edit->text().toStdString(), subject.start);
        // Entered by Tab, as from the control before (the window gave it the focus when shown).
        if (QWidget* had = QApplication::focusWidget()) had->clearFocus();
        edit->setFocus(Qt::TabFocusReason);
      }
      switch (way) {
        case Way::Keys: press(subject.text); break;
        case Way::CtrlV:
          QGuiApplication::clipboard()->setText(text);
          press("^V");
          break;
        case Way::Menu: {
          QGuiApplication::clipboard()->setText(text);
          QContextMenuEvent menu_event(QContextMenuEvent::Mouse, edit->rect().center(), edit->mapToGlobal(edit->rect().center()));
          QApplication::sendEvent(edit, &menu_event);
          auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          ASSERT_NE(menu, nullptr) << "no menu";
          QAction* paste = nullptr;
          for (QAction* a : menu->actions())
            if (a->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("Paste"))) paste = a;
          ASSERT_NE(paste, nullptr);
          QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
          QApplication::processEvents();
          QApplication::setActiveWindow(&shown.root);  // back from the menu, as the window system makes it
          break;
        }
        case Way::MiddleClick:
          QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
          QTest::mouseClick(edit, Qt::MiddleButton, {}, edit->rect().center());
          break;
        case Way::Drop: {
          QMimeData data;
          data.setText(text);
          const QPoint at = edit->rect().center();
          QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
          QApplication::sendEvent(edit, &enter);
          QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
          QApplication::sendEvent(edit, &dropped);
          EXPECT_FALSE(dropped.isAccepted());
          break;
        }
      }
      EXPECT_EQ(said(), way == Way::Keys || subject.pasted_said.empty() ? subject.said : subject.pasted_said);
      EXPECT_GT(qtui::refusal_beeps(), beeps) << "a refusal beeps";
      // What the field holds once the person is done (a cell's edit ended with Enter).
      if (view) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();  // the view ends its editor after the key
      }
      const std::string held = view ? grid.value(1, subject.col) : window.text(kField);
      EXPECT_EQ(held, way == Way::Keys ? subject.keys_held : subject.start);
    }
  }
}

// A refused character is quoted as the sentence around it quotes, in each language: the one
// typed and those the field takes alike.
TEST_F(Fields, ARefusedCharacterIsQuotedAsItsSentenceQuotes) {
  constexpr int kField = 1300;
  const std::pair<ui::Lang, const char*> cases[] = {
      {ui::Lang::En, "\"-\" cannot be entered here; this field takes only digits and \"*\"."},
      {ui::Lang::De, "„-“ kann hier nicht eingegeben werden; dieses Feld nimmt nur Ziffern und „*“ auf."},
      {ui::Lang::Fr, "« - » ne peut pas être saisi ici ; ce champ n'accepte que des chiffres et « * »."},
  };
  for (const auto& [lang, sentence] : cases) {
    qtui::LanguageScope language(lang);
    ui::Window window("Dialog");
    window.add(kField, ui::Kind::Edit).accepts = "0123456789*";
    OwnForm shown(window);
    qtui::hide_refusal();
    auto* edit = qobject_cast<QLineEdit*>(shown.form.widgets.at(kField));
    ASSERT_NE(edit, nullptr);
    edit->setFocus(Qt::TabFocusReason);
    press("1-");
    EXPECT_EQ(said(), sentence);
    EXPECT_EQ(window.text(kField), "1");
  }
}

// A combo box cell's edit, opened by F2, ends with Enter or Tab and the cell holds what its
// line shows: a choice's text typed, a new text over a choice, the line emptied.
TEST_F(Fields, AComboBoxCellHoldsWhatItsLineShowsWhenItsEditEnds) {
  constexpr int kGrid = 1301;
  const struct {
    const char *start, *keys;
    Qt::Key end;
    const char* held;
  } cases[] = {
      {"", "Extern", Qt::Key_Return, "Extern"},
      {"Intern", "Pforte", Qt::Key_Tab, "Pforte"},
      {"Pforte", "\b", Qt::Key_Return, ""},
      {"Intern", "\b", Qt::Key_Tab, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " then \"" + c.keys + "\"");
    ui::Window window("Dialog");
    GuardGrid grid;
    window.add(kGrid, ui::Kind::Grid);
    ASSERT_TRUE(grid.attach(window, kGrid));
    grid.initialize();
    ASSERT_TRUE(grid.set_value(1, 4, c.start));
    OwnForm shown(window);
    auto* view = qobject_cast<QTableView*>(shown.form.widgets.at(kGrid));
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 4)).center());
    QTest::keyClick(view, Qt::Key_F2);
    ASSERT_NE(qobject_cast<QComboBox*>(QApplication::focusWidget()), nullptr) << "no editor open";
    press(c.keys);
    QTest::keyClick(QApplication::focusWidget(), c.end);
    QApplication::processEvents();  // the view ends its editor after the key
    EXPECT_EQ(grid.value(1, 4), c.held);
    EXPECT_EQ(said(), "");
  }
}

// A dialog's OK with an incomplete address: a box says so in words, the dialog stays, the focus
// is in the first empty field; completed there, Enter takes it.
TEST_F(Fields, AnIncompleteAddressIsRefusedInWords) {
  struct Connection : ui::Dialog {
    Connection() : Dialog(ui::ResourceRef{&gallery_resources()}, 101) {}
    std::string saved;
    bool on_command(int id, unsigned code) override {
      if (id == ui::IDOK && code == ui::BN_CLICKED) {
        const ui::Control& c = ctl(1005);
        saved = std::to_string(c.ip[0]) + "." + std::to_string(c.ip[1]) + "." + std::to_string(c.ip[2]) + "." +
                std::to_string(c.ip[3]);
      }
      return Dialog::on_command(id, code);
    }
  };
  qtui::QtHost host;
  ui::HostScope scope(host);
  Connection d;
  std::string box_text, still_open;
  int focus_after = -1;
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(w);
    ASSERT_EQ(qtui::address_boxes(w).size(), 1u);
    qtui::AddressBox* address = qtui::address_boxes(w).front();
    address->field(0)->setFocus(Qt::TabFocusReason);
    press("1.2.3");
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      box_text = box->text().toStdString();
      box->button(QMessageBox::Ok)->click();
    });
    for (QPushButton* b : w->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("OK")) QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
    still_open = w->isVisible() ? "open" : "closed";
    // The dialog is active again once the box went, as a window manager makes it.
    QApplication::setActiveWindow(w);
    for (int i = 0; i < 4; ++i)
      if (address->field(i)->hasFocus()) focus_after = i;
    press("4");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (w->isVisible()) w->close();
  });
  EXPECT_EQ(d.do_modal(), ui::IDOK);
  EXPECT_EQ(box_text, "The IP address is incomplete: enter all four numbers (for example 192.168.1.10).");
  EXPECT_EQ(still_open, "open");
  EXPECT_EQ(focus_after, 3);
  EXPECT_EQ(d.saved, "1.2.3.4");
}

// A message box's buttons have access letters, none twice in a box, in every language; the
// letter alone presses its button, as on the platform.
TEST_F(Fields, BoxButtonsHaveAccessLettersThatPressThem) {
  qtui::QtHost host;
  ui::HostScope scope(host);
  struct Case {
    ui::Lang lang;
    unsigned mb;
    std::vector<std::string> captions;
    Qt::Key key;
    int answer;
  };
  const Case cases[] = {
      {ui::Lang::De, ui::MB_YESNOCANCEL, {"&Ja", "&Nein", "&Abbrechen"}, Qt::Key_N, ui::IDNO},
      {ui::Lang::De, ui::MB_OKCANCEL, {"&OK", "&Abbrechen"}, Qt::Key_A, ui::IDCANCEL},
      {ui::Lang::De, ui::MB_ABORTRETRYIGNORE, {"&Abbrechen", "&Wiederholen", "&Ignorieren"}, Qt::Key_W, ui::IDRETRY},
      {ui::Lang::En, ui::MB_YESNO, {"&Yes", "&No"}, Qt::Key_Y, ui::IDYES},
      {ui::Lang::En, ui::MB_RETRYCANCEL, {"&Retry", "&Cancel"}, Qt::Key_C, ui::IDCANCEL},
      {ui::Lang::Fr, ui::MB_YESNOCANCEL, {"&Oui", "&Non", "&Annuler"}, Qt::Key_O, ui::IDYES},
      {ui::Lang::Fr, ui::MB_ABORTRETRYIGNORE, {"&Abandonner", "&Réessayer", "&Ignorer"}, Qt::Key_I, ui::IDIGNORE},
  };
  for (const Case& c : cases) {
    qtui::LanguageScope lang(c.lang);
    std::vector<std::string> captions;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      for (QAbstractButton* b : box->buttons()) captions.push_back(b->text().toStdString());
      std::sort(captions.begin(), captions.end());
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(focus && box->isAncestorOf(focus) ? focus : box, c.key);
      // The button is pressed at once and let go a moment later, as a click shows.
      if (!QTest::qWaitFor([box] { return !box->isVisible(); }, 5000)) box->close();
    });
    const int answer = ui::message_box(0, "Text", "Caption", c.mb);
    std::vector<std::string> want = c.captions;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(captions, want) << c.mb;
    EXPECT_EQ(answer, c.answer) << c.mb;
  }
}

}  // namespace
