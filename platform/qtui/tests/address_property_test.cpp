// The IP-address control held from every state a person can reach, by generated cases through
// Qt's own events on the real widgets. The promise, in the person's words: whatever state the
// control is met in (empty, 0.0.0.0, a stored address, part or all of it selected, the caret put
// by a click anywhere, after earlier keys), an address spelled in any of the usual ways (dots,
// Tab, Right, a blank, digits alone with the control's own moves, the keypad with NumLock presses
// between, a paste, a middle click) is then the address the control holds; a number it cannot
// hold is refused in words with the focus kept. Never another address without a word.
// Run in the keyboard layouts of the three languages: the French one types digits and "." with
// Shift, the German keypad gives "," for its decimal key.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fields.h"
#include "form.h"
#include "qtui/frame_driver.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace {

namespace qtui = platform::qtui;
namespace ui = platform::ui;

constexpr int kBefore = 1001, kAddress = 1002, kAfter = 1003;

struct Layout {
  ui::Lang lang;
  bool shift_digits;  // digits and "." come with Shift (AZERTY)
  bool keypad_comma;  // the keypad's decimal key types ","
};
constexpr Layout kGerman{ui::Lang::De, false, true}, kEnglish{ui::Lang::En, false, false},
    kFrench{ui::Lang::Fr, true, false};

// A dialog with an edit, the address control and an edit, drawn in a shown, active window.
struct Dialog {
  Dialog() {
    window.add(kBefore, ui::Kind::Edit);
    window.add(kAddress, ui::Kind::IpAddress);
    window.add(kAfter, ui::Kind::Edit);
    root.resize(400, 120);
    form = qtui::build_form(window, nullptr, 0, &root, [this](const std::function<void()>& f) {
      if (!alive) return;
      f();
      qtui::sync_form(window, form);
    });
    root.show();
    QApplication::setActiveWindow(&root);
    qtui::hide_refusal();
    QApplication::processEvents();
  }
  ~Dialog() {
    alive = false;
    qtui::hide_refusal();
  }
  qtui::AddressBox* box() const { return static_cast<qtui::AddressBox*>(form.widgets.at(kAddress)); }
  QLineEdit* field(int i) const { return box()->field(i); }
  QWidget* widget(int id) const { return form.widgets.at(id); }
  // The field with the focus, -1 outside the control.
  int focused() const {
    for (int i = 0; i < 4; ++i)
      if (field(i)->hasFocus()) return i;
    return -1;
  }
  bool alive = true;
  ui::Window window{"Dialog"};
  QWidget root;
  qtui::Form form;
};

// One of `choices`, shrinking towards the first (RapidCheck's own element choices do not shrink).
template <class T>
T pick(const std::vector<T>& choices) {
  return choices[*rc::gen::inRange<size_t>(0, choices.size())];
}

std::string dotted(const std::array<int, 4>& a) {
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

// What a person does, through Qt's events to the widget with the focus, and written down as it
// goes (shown with a failing case).
class Person {
 public:
  Person(Dialog& d, const Layout& layout) : d_(d), layout_(layout) {}

  QWidget* focus() const { return QApplication::focusWidget(); }
  void key(Qt::Key k, const QString& text = {}, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* w = focus();
    if (!w) return;
    QTest::sendKeyEvent(QTest::Press, w, k, text, m);
    if (QWidget* now = focus()) QTest::sendKeyEvent(QTest::Release, now, k, text, m);
  }
  // A modifier or lock key alone, as it comes before the key it goes with (or as xdotool sends
  // NumLock around each keypad key).
  void alone(Qt::Key k) {
    const Qt::KeyboardModifiers m = k == Qt::Key_Shift     ? Qt::ShiftModifier
                                    : k == Qt::Key_Control ? Qt::ControlModifier
                                                           : Qt::NoModifier;
    if (QWidget* w = focus()) QTest::sendKeyEvent(QTest::Press, w, k, QString(), m);
    if (QWidget* w = focus()) QTest::sendKeyEvent(QTest::Release, w, k, QString(), Qt::NoModifier);
  }
  // Sometimes a key that types nothing first: a modifier alone, NumLock, Caps Lock.
  void maybe_noise(bool keypad) {
    // None most often; NumLock often with the keypad.
    const int drawn = *rc::gen::inRange(0, 8);
    const int noise = drawn < 4 ? 0 : drawn < 6 ? (keypad ? 1 : 0)
                                                : drawn - 5;
    if (noise == 0) return;
    const Qt::Key k = noise == 1 ? Qt::Key_NumLock : noise == 2 ? Qt::Key_Shift
                                                                : Qt::Key_Control;
    log_ << "<" << (noise == 1 ? "NumLock" : noise == 2 ? "Shift"
                                                        : "Ctrl")
         << ">";
    alone(k);
  }
  // One character as the layout types it: a digit, ".", "," or a blank.
  void type(QChar ch, bool keypad) {
    maybe_noise(keypad);
    const QString text(ch);
    if (ch == QLatin1Char(' ')) {
      log_ << "<Blank>";
      return key(Qt::Key_Space, text);
    }
    const Qt::Key k = ch.isDigit()             ? static_cast<Qt::Key>(Qt::Key_0 + ch.digitValue())
                      : ch == QLatin1Char(',') ? Qt::Key_Comma
                                               : Qt::Key_Period;
    if (keypad) {
      log_ << "<KP" << ch.toLatin1() << ">";
      return key(k, text, Qt::KeypadModifier);
    }
    log_ << ch.toLatin1();
    if (!layout_.shift_digits) return key(k, text);
    alone(Qt::Key_Shift);
    key(k, text, Qt::ShiftModifier);
  }
  QPoint point_in(QWidget* w) {
    const int x = *rc::gen::inRange(0, w->width());
    const int y = *rc::gen::inRange(0, w->height());
    return {x, y};
  }
  void click(int field) {
    QLineEdit* f = d_.field(field);
    const QPoint at = point_in(f);
    log_ << " [click field " << field << " at " << at.x() << "," << at.y() << " of " << f->width() << "] ";
    QTest::mouseClick(f, Qt::LeftButton, {}, at);
  }
  void double_click(int field) {
    QLineEdit* f = d_.field(field);
    const QPoint at = point_in(f);
    log_ << " [double click field " << field << " at " << at.x() << "," << at.y() << "] ";
    QTest::mouseDClick(f, Qt::LeftButton, {}, at);
  }
  void click_widget(int id, const char* name) {
    log_ << " [click " << name << "] ";
    QTest::mouseClick(d_.widget(id), Qt::LeftButton, {}, d_.widget(id)->rect().center());
  }
  void named_key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    log_ << "<" << QKeySequence(QKeyCombination(m, k)).toString().toStdString() << ">";
    key(k, k == Qt::Key_Tab ? QStringLiteral("\t") : QString(), m);
  }

  std::ostringstream& log() { return log_; }

 private:
  Dialog& d_;
  const Layout& layout_;
  std::ostringstream log_;
};

// What the control holds, as the dialog's model has it.
std::string held(const Dialog& d) {
  const ui::Control& c = d.window.ctl(kAddress);
  if (c.ip_blank) return "blank";
  return dotted({c.ip[0], c.ip[1], c.ip[2], c.ip[3]});
}

// What the fields show, which has the focus and what was said.
std::string state(const Dialog& d) {
  std::string out = "  fields \"";
  for (int i = 0; i < 4; ++i) out += (i ? "." : "") + d.field(i)->text().toStdString();
  out += "\", held " + held(d) + ", focus ";
  out += d.focused() >= 0                                  ? "field " + std::to_string(d.focused())
         : QApplication::focusWidget() == d.widget(kAfter) ? std::string("the next field")
                                                           : std::string("elsewhere");
  const std::string said = qtui::refusal_shown().toStdString();
  return out + (said.empty() ? ", nothing said" : ", said \"" + said + "\"");
}

// The promise checked: on a break, the case as the person played it and the control's state.
#define PROMISE(cond)                                                           \
  do {                                                                          \
    if (!(cond)) RC_FAIL(p.log().str() + "\n  broken: " #cond "\n" + state(d)); \
  } while (false)

// The state the control is met in: what it holds, then what the person did before.
void reach_a_start(Dialog& d, Person& p) {
  switch (*rc::gen::inRange(0, 3)) {
    case 0:
      d.window.clear_address(kAddress);
      p.log() << "empty";
      break;
    case 1:
      d.window.set_address(kAddress, {0, 0, 0, 0});
      p.log() << "0.0.0.0";
      break;
    default: {
      const auto a = *rc::gen::container<std::array<uint8_t, 4>>(rc::gen::arbitrary<uint8_t>());
      d.window.set_address(kAddress, a);
      p.log() << "stored " << dotted({a[0], a[1], a[2], a[3]});
    }
  }
  qtui::sync_form(d.window, d.form);
  p.log() << ";";
  const int earlier = *rc::gen::inRange(0, 4);
  for (int n = 0; n < earlier; ++n) {
    switch (*rc::gen::inRange(0, 6)) {
      case 0: p.click(*rc::gen::inRange(0, 4)); break;
      case 1: {
        const auto k = pick<Qt::Key>({Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End});
        p.named_key(k);
        break;
      }
      case 2: {
        const auto k = pick<Qt::Key>({Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End});
        p.named_key(k, Qt::ShiftModifier);
        break;
      }
      case 3: p.named_key(Qt::Key_A, Qt::ControlModifier); break;
      case 4: {
        // An earlier visit: some digits typed into a field, then another control clicked.
        p.click(*rc::gen::inRange(0, 4));
        const int digits = *rc::gen::inRange(1, 4);
        for (int i = 0; i < digits; ++i) p.type(QChar('0' + *rc::gen::inRange(0, 10)), false);
        p.click_widget(kAfter, "the next field");
        qtui::hide_refusal();
        break;
      }
      default: p.maybe_noise(true); break;
    }
  }
  // Into the first field to begin the address.
  switch (*rc::gen::inRange(0, 5)) {
    case 0: p.click(0); break;
    case 1:
      p.click_widget(kBefore, "the field before");
      p.named_key(Qt::Key_Tab);
      break;
    case 2: {
      p.click(0);
      const auto k = pick<Qt::Key>({Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End});
      p.named_key(k, Qt::ShiftModifier);
      break;
    }
    case 3: p.double_click(0); break;
    default:
      p.click(*rc::gen::inRange(0, 4));
      p.named_key(Qt::Key_A, Qt::ControlModifier);
      break;
  }
  p.log() << " | ";
}

enum class Way { Typed,
                 CtrlV,
                 ShiftInsert,
                 MiddleClick };
enum class Sep { Dot,
                 KeypadDecimal,
                 Tab,
                 Right,
                 Blank,
                 None };

void spell_an_address(const Layout& layout) {
  qtui::testing::start_offscreen_application("platform_qtui_tests");
  ui::set_language(layout.lang);
  struct Reset {
    ~Reset() { ui::set_language(std::nullopt); }
  } reset;
  Dialog d;
  Person p(d, layout);
  reach_a_start(d, p);

  // The address: numbers the control holds, now and then one it cannot (256-999).
  std::array<int, 4> address{};
  for (int& n : address) n = *rc::gen::inRange(0, 10) < 9 ? *rc::gen::inRange(0, 256) : *rc::gen::inRange(256, 1000);
  const bool holdable = std::all_of(address.begin(), address.end(), [](int n) { return n <= 255; });
  std::vector<Way> ways{Way::Typed, Way::CtrlV, Way::ShiftInsert};
  if (QGuiApplication::clipboard()->supportsSelection()) ways.push_back(Way::MiddleClick);
  const Way way = pick(ways);
  const auto in_control = [&] { return d.focused() >= 0; };
  const auto shown_number = [&](int i) { return d.field(i)->text().toInt(); };
  const auto said = [] { return qtui::refusal_shown().toStdString(); };

  if (way != Way::Typed) {
    const std::vector<std::string> blanks{"", " ", "\n"};
    const std::string text = pick(blanks) + dotted(address) + pick(blanks);
    const std::string before = held(d);
    if (way == Way::MiddleClick) {
      QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Selection);
      const int f = *rc::gen::inRange(0, 4);
      const QPoint at = p.point_in(d.field(f));
      p.log() << "[middle click field " << f << " at " << at.x() << "," << at.y() << ": \"" << text << "\"]";
      QTest::mouseClick(d.field(f), Qt::MiddleButton, {}, at);
    } else {
      QGuiApplication::clipboard()->setText(QString::fromStdString(text));
      p.log() << (way == Way::CtrlV ? "<Ctrl+V \"" : "<Shift+Insert \"") << text << "\">";
      if (way == Way::CtrlV)
        p.key(Qt::Key_V, {}, Qt::ControlModifier);
      else
        p.key(Qt::Key_Insert, {}, Qt::ShiftModifier);
    }
    if (!holdable) {
      PROMISE(!said().empty());
      PROMISE(in_control());
      PROMISE(held(d) == before);
      return;
    }
    PROMISE(said() == "");
    PROMISE(held(d) == dotted(address));
  } else {
    const bool keypad = *rc::gen::arbitrary<bool>();
    for (int i = 0; i < 4; ++i) {
      std::string digits = std::to_string(address[static_cast<size_t>(i)]);
      // Leading zeros now and then: "001" is 1.
      digits.insert(0, static_cast<size_t>(*rc::gen::inRange(0, 4 - static_cast<int>(digits.size()))), '0');
      for (char ch : digits) p.type(QChar(ch), keypad);
      if (address[static_cast<size_t>(i)] > 255) {
        // Refused as the digit that does not fit comes; what came before stays.
        PROMISE(!said().empty());
        PROMISE(in_control());
        for (int j = 0; j < i; ++j) PROMISE(shown_number(j) == address[static_cast<size_t>(j)]);
        return;
      }
      PROMISE(said() == "");
      for (int j = 0; j <= i; ++j) PROMISE(shown_number(j) == address[static_cast<size_t>(j)]);
      const bool moved = digits.size() == 3 && i < 3;
      PROMISE(d.focused() == (moved ? i + 1 : i));
      if (i == 3) break;
      // A separator; after a third digit's move it may come or not, and is spent.
      std::vector<Sep> seps{Sep::Dot, Sep::Tab, Sep::Right, Sep::Blank};
      if (keypad) seps.push_back(Sep::KeypadDecimal);
      if (moved) seps.push_back(Sep::None);
      switch (pick(seps)) {
        case Sep::Dot: p.type(QLatin1Char('.'), false); break;
        case Sep::KeypadDecimal: p.type(layout.keypad_comma ? QLatin1Char(',') : QLatin1Char('.'), true); break;
        case Sep::Tab:
          p.maybe_noise(keypad);
          p.named_key(Qt::Key_Tab);
          break;
        case Sep::Right:
          p.maybe_noise(keypad);
          p.named_key(Qt::Key_Right);
          break;
        case Sep::Blank: p.type(QLatin1Char(' '), false); break;
        case Sep::None: break;
      }
      PROMISE(said() == "");
      PROMISE(d.focused() == i + 1);
    }
  }
  // Tab past the last field leaves the control, which holds the address.
  p.named_key(Qt::Key_Tab);
  PROMISE(d.widget(kAfter)->hasFocus());
  PROMISE(held(d) == dotted(address));
  for (int i = 0; i < 4; ++i) PROMISE(shown_number(i) == address[static_cast<size_t>(i)]);
}

RC_GTEST_PROP(AddressControl, HoldsTheAddressSpelledOnAGermanKeyboard, ()) { spell_an_address(kGerman); }
RC_GTEST_PROP(AddressControl, HoldsTheAddressSpelledOnAnEnglishKeyboard, ()) { spell_an_address(kEnglish); }
RC_GTEST_PROP(AddressControl, HoldsTheAddressSpelledOnAFrenchKeyboard, ()) { spell_an_address(kFrench); }

}  // namespace

namespace {

// The cases people met, each as they played it: a click into a field showing 0 (the caret after
// the "0", or before it), numbers separated by Tab over a stored address, the keypad with NumLock
// pressed before each key.
TEST(AddressControl, TheCasesPeopleMetHoldTheAddress) {
  qtui::testing::start_offscreen_application("platform_qtui_tests");
  struct Case {
    const char* what;
    std::optional<std::array<uint8_t, 4>> start;  // none: empty
    int click_x;                                  // -1: Tab from the field before; else a click into field 0
    const char* keys;                             // "\t" Tab, "n" NumLock, "k" keypad before the next key
    const char* held;
  };
  const Case cases[] = {
      {"click after the 0", std::array<uint8_t, 4>{0, 0, 0, 0}, 1000, "192.168.1.50", "192.168.1.50"},
      {"click before the 0", std::array<uint8_t, 4>{0, 0, 0, 0}, 0, "192.168.1.50", "192.168.1.50"},
      {"gateway typed after a click", std::array<uint8_t, 4>{0, 0, 0, 0}, 1000, "192.168.1.254", "192.168.1.254"},
      {"Tab between, over a stored address", std::array<uint8_t, 4>{10, 1, 2, 3}, -1, "192\t168\t1\t1", "192.168.1.1"},
      {"Tab between, 127.0.0.1", std::array<uint8_t, 4>{10, 1, 2, 3}, -1, "127\t0\t0\t1", "127.0.0.1"},
      {"keypad with NumLock", std::array<uint8_t, 4>{10, 1, 2, 3}, -1, "nk1nk9nk2nk.nk1nk6nk8nk.nk1nk.nk1", "192.168.1.1"},
      {"empty, Tab between", std::nullopt, -1, "192\t168\t1\t1", "192.168.1.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dialog d;
    if (c.start)
      d.window.set_address(kAddress, *c.start);
    else
      d.window.clear_address(kAddress);
    qtui::sync_form(d.window, d.form);
    if (c.click_x < 0) {
      QTest::mouseClick(d.widget(kBefore), Qt::LeftButton);
      QTest::keyClick(d.widget(kBefore), Qt::Key_Tab);
    } else {
      QLineEdit* f = d.field(0);
      QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(std::min(c.click_x, f->width() - 1), f->height() / 2));
    }
    ASSERT_EQ(d.focused(), 0);
    bool keypad = false;
    for (const char* k = c.keys; *k; ++k) {
      QWidget* w = QApplication::focusWidget();
      ASSERT_NE(w, nullptr);
      if (*k == 'n') {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_NumLock, QString(), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_NumLock, QString(), Qt::NoModifier);
      } else if (*k == 'k') {
        keypad = true;
      } else if (*k == '\t') {
        QTest::keyClick(w, Qt::Key_Tab);
      } else {
        const Qt::Key key = *k == '.' ? Qt::Key_Period : static_cast<Qt::Key>(Qt::Key_0 + (*k - '0'));
        QTest::keyClick(w, key, keypad ? Qt::KeypadModifier : Qt::NoModifier);
        keypad = false;
      }
    }
    EXPECT_EQ(held(d), c.held);
    EXPECT_EQ(qtui::refusal_shown().toStdString(), "");
    // Nothing went on into the next control; Tab past the last field leaves the control.
    EXPECT_EQ(d.focused(), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(d.widget(kAfter)->hasFocus());
    EXPECT_EQ(static_cast<QLineEdit*>(d.widget(kAfter))->text().toStdString(), "");
  }
}

}  // namespace
