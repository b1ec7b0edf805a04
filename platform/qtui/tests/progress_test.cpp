// The drawing host's progress window as the caller on the GUI thread meets it: it appears with
// its title and lines, the bar follows set_progress, and a click on Cancel reaches the next poll,
// all without a running event loop (the window's own calls let Qt deliver what is pending).
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QProgressBar>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "progress_window.h"
#include "qtui/qt_host.h"
#include "qtui/frame_driver.h"
#include "qtui/render.h"
#include "platform/system_wait.h"
#include "qtui/system_wait.h"
#include "ui/standard_texts.h"

namespace {

using namespace platform;

// What a wait's job holds for: set on the GUI thread once the test's part in the wait is done,
// waited for by the job on its own thread (at most 20 s, so that a test that never sets it ends).
class Signal {
 public:
  void set() {
    std::lock_guard<std::mutex> hold(lock_);
    set_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, std::chrono::seconds(20), [&] { return set_; });
  }
  bool is_set() {
    std::lock_guard<std::mutex> hold(lock_);
    return set_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool set_ = false;
};

// A dialog shown with the focus in its field, counting how often it was rejected (an Escape in the
// field rejects it).
struct FocusedDialog {
  FocusedDialog() {
    dialog.show();
    field.setFocus();
    QObject::connect(&dialog, &QDialog::rejected, [this] { ++rejected; });
  }
  QDialog dialog;
  QLineEdit field{&dialog};
  int rejected = 0;
};

class ProgressWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qtui::testing::start_offscreen_application("platform_qtui_tests"); }

  // The one progress window shown now (null when none is).
  static QDialog* shown(const QString& title) {
    QDialog* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == title) found = d;
    return found;
  }

  // A person's click on `w`, queued as the window system would deliver it.
  static void click(QWidget* w) {
    const QPointingDevice* mouse = QPointingDevice::primaryPointingDevice();
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton,
                                               Qt::NoModifier, mouse));
    QApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton,
                                                Qt::NoModifier, mouse));
  }

  qtui::QtHost host;
};

TEST_F(ProgressWindowTest, ShowsTitleLinesAndABarThatFollowsTheProgress) {
  {
    auto progress = host.progress("Saving the database", 0);
    QDialog* d = shown("Saving the database");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isModal());
    auto* bar = d->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());  // no total yet
    progress->set_line(1, "Saving Werk Nord.");
    const auto* line = d->findChild<QLabel*>("line1");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "Saving Werk Nord.");
    EXPECT_TRUE(line->isVisible());
    progress->set_progress(3, 10);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 3);
    progress->set_progress(7, 10);
    EXPECT_EQ(bar->value(), 7);
    // Totals beyond the bar's int keep their ratio.
    progress->set_progress(3ull << 40, 4ull << 40);
    EXPECT_EQ(static_cast<long long>(bar->value()) * 4 / bar->maximum(), 3);
    EXPECT_FALSE(progress->cancelled());
    const qtui::Shot shot = qtui::render_progress(*progress, ui::Lang::En, "");
    EXPECT_TRUE(shot.clean()) << qtui::to_json(shot);
  }
  EXPECT_EQ(shown("Saving the database"), nullptr);  // gone with the object
}

TEST_F(ProgressWindowTest, ACancelClickReachesTheNextPollAndNoOtherWindowSeesInput) {
  QPushButton other(QStringLiteral("Command"));
  other.show();
  int commands = 0;
  QObject::connect(&other, &QPushButton::clicked, [&] { ++commands; });

  auto progress = host.progress("Copy...", 0);
  QDialog* d = shown("Copy...");
  ASSERT_NE(d, nullptr);
  auto* cancel = d->findChild<QPushButton*>("cancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_FALSE(progress->cancelled());
  click(&other);  // the caller's own command stays out of its work
  click(cancel);
  EXPECT_TRUE(progress->cancelled());
  EXPECT_TRUE(progress->cancelled());  // and stays pressed
  EXPECT_FALSE(cancel->isEnabled());
  EXPECT_EQ(commands, 0);
}

TEST_F(ProgressWindowTest, WithoutCancelTheWindowRefusesToCloseAndShowsAMovingBar) {
  auto progress = host.progress("Connecting", 0x6C);
  QDialog* d = shown("Connecting");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->findChild<QPushButton*>("cancel"), nullptr);
  auto* bar = d->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->maximum(), 0);  // busy
  d->close();
  QApplication::postEvent(d, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  EXPECT_FALSE(progress->cancelled());
  EXPECT_TRUE(d->isVisible());
}

// A wait for a system that does not answer: the job runs on a thread of its own while the GUI
// thread goes on (a menu opens, its entry chosen by Return closes it and its submenu, another
// window's button does not take a click), a command queued meanwhile waits for the job's end,
// the box says what it was given and its Cancel ends the job through `cancel`.
TEST_F(ProgressWindowTest, AWaitForASystemLeavesTheWindowTurningAndItsCancelEndsTheWait) {
  qtui::set_system_wait_box_delay(std::chrono::milliseconds(0));
  Signal released;
  bool job_off_gui = false, menu_opened = false, command_during_wait = false, cancels = false;
  bool chosen = false, closed_when_chosen = false;
  std::string box_text;
  QMenu menu;
  menu.addAction(QStringLiteral("Refresh"));
  QMenu* sub = menu.addMenu(QStringLiteral("New"));
  QAction* system = sub->addAction(QStringLiteral("System..."));
  QObject::connect(system, &QAction::triggered, [&] { chosen = true; });
  QPushButton other(QStringLiteral("OK"));  // a dialog's button: its code must not run inside the wait
  other.show();
  bool other_clicked = false;
  QObject::connect(&other, &QPushButton::clicked, [&] { other_clicked = true; });
  QTimer::singleShot(0, qApp, [&] {
    qtui::after_progress_windows([&] { command_during_wait = qtui::system_wait_running(); });
  });
  bool popped = false;
  QTimer poll;  // plays the person: sees the box, opens the menu over it, then cancels
  QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->objectName() == "system-wait") {
        box_text = box->text().toStdString();
        if (!popped) {
          menu.popup(QPoint(10, 10));
          click(&other);
          popped = true;
        } else if (menu.isVisible() && !sub->isVisible()) {
          menu_opened = true;
          menu.setActiveAction(sub->menuAction());  // opens the submenu
        } else if (sub->isVisible()) {
          sub->setActiveAction(system);
          QTest::keyClick(sub, Qt::Key_Return);
          closed_when_chosen = !sub->isVisible() && !menu.isVisible();
          menu.close();
          for (QAbstractButton* b : box->buttons())
            if (b->isEnabled()) click(b);
        }
      }
  });
  poll.start(5);
  qtui::wait_for_system(
      [&] {
        job_off_gui = QThread::currentThread() != qApp->thread();
        released.wait();
      },
      [&] {
        cancels = true;
        released.set();
      },
      [] { return qtui::SystemWaitBox{"zltbrowser", "The telephone system is not answering."}; });
  poll.stop();
  menu.close();
  EXPECT_TRUE(job_off_gui);
  EXPECT_TRUE(menu_opened) << "the menu opened while the job waited";
  EXPECT_TRUE(chosen);
  EXPECT_TRUE(closed_when_chosen) << "the chosen entry's menus closed during the wait";
  EXPECT_EQ(box_text, "The telephone system is not answering.");
  EXPECT_TRUE(cancels);
  EXPECT_FALSE(other_clicked) << "input outside the menus and the box is refused during the wait";
  EXPECT_TRUE(released.is_set()) << "Cancel ended the wait, not its guard";
  EXPECT_FALSE(qtui::system_wait_running());
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_FALSE(command_during_wait) << "the queued command ran after the wait";
}

// The waiting box's only button is its default: Enter, where the box has put the focus, presses
// it and ends the wait through `cancel`. The box takes the keys from the window system: the
// person presses Enter once it is the active window (it never is when the box is not made
// active, and the wait then ends at the job's own bound, Cancel not pressed).
TEST_F(ProgressWindowTest, EnterPressesTheWaitingBoxsOnlyButton) {
  qtui::set_system_wait_box_delay(std::chrono::milliseconds(0));
  Signal released;
  bool cancels = false, in_box = false, pressed = false;
  QTimer poll;  // plays the person: sees the box have the keys and presses Enter
  QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); !pressed && box && box->isVisible() &&
                                                     box->objectName() == "system-wait" && box->isActiveWindow()) {
        QWidget* focus = QApplication::focusWidget();
        in_box = focus && box->isAncestorOf(focus);
        pressed = true;
        QTest::keyClick(in_box ? focus : box, Qt::Key_Return);
      }
  });
  poll.start(5);
  qtui::wait_for_system(
      [&] { released.wait(); },
      [&] {
        cancels = true;
        released.set();
      },
      [] { return qtui::SystemWaitBox{"zltbrowser", "The telephone system is not answering."}; });
  poll.stop();
  EXPECT_TRUE(in_box) << "the box has the keys";
  EXPECT_TRUE(cancels) << "Enter pressed Cancel";
  EXPECT_TRUE(released.is_set());
}

// A person's Cancel during a wait is not lost: Escape pressed in a dialog and a click on a
// window's Cancel button run none of the window's code inside the wait, and each comes to its
// window once, after the wait; a click on another button stays refused.
TEST_F(ProgressWindowTest, ACancelPressedDuringAWaitComesToItsWindowAfterIt) {
  qtui::set_system_wait_box_delay(std::chrono::seconds(60));  // no box: the job ends first
  FocusedDialog d;
  QWidget page;
  QPushButton cancel(QString::fromStdString(ui::standard_text(ui::StandardText::Cancel)), &page);
  QPushButton other(QStringLiteral("OK"), &page);
  other.move(0, 40);
  page.show();
  int cancels = 0, others = 0;
  QObject::connect(&cancel, &QPushButton::clicked, [&] { ++cancels; });
  QObject::connect(&other, &QPushButton::clicked, [&] { ++others; });
  Signal pressed;
  QTimer::singleShot(0, qApp, [&] {
    QTest::keyClick(&d.field, Qt::Key_Escape);
    QTest::keyClick(&d.field, Qt::Key_Escape);  // twice: one Cancel
    click(&cancel);
    click(&other);
    QTimer::singleShot(0, qApp, [&] { pressed.set(); });
  });
  int during = -1;
  qtui::wait_for_system(
      [&] { pressed.wait(); },
      [] {}, [] { return qtui::SystemWaitBox{"Waiting", "Not answering."}; });
  during = d.rejected + cancels + others;
  for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
  qtui::set_system_wait_box_delay(std::chrono::milliseconds(1000));
  EXPECT_TRUE(pressed.is_set());
  EXPECT_EQ(during, 0) << "a window's code ran inside the wait";
  EXPECT_EQ(d.rejected, 1) << "the Escape came to the dialog once";
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(others, 0) << "another button's click stays refused";
}

// A box the work shows right after the wait (its failure, say) takes the keys first: the Escape
// kept from the wait comes to its dialog only once the box has gone, not past the box.
TEST_F(ProgressWindowTest, AKeptCancelWaitsForABoxShownAfterTheWait) {
  qtui::set_system_wait_box_delay(std::chrono::seconds(60));
  FocusedDialog d;
  Signal pressed;
  QTimer::singleShot(0, qApp, [&] {
    QTest::keyClick(&d.field, Qt::Key_Escape);
    pressed.set();
  });
  qtui::wait_for_system(
      [&] { pressed.wait(); },
      [] {}, [] { return qtui::SystemWaitBox{"Waiting", "Not answering."}; });
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Failed"), QStringLiteral("The system refused."),
                  QMessageBox::Ok, &d.dialog);
  int while_shown = -1;
  QTimer::singleShot(0, qApp, [&] {
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    while_shown = d.rejected;
    box.accept();
  });
  box.exec();
  for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
  qtui::set_system_wait_box_delay(std::chrono::milliseconds(1000));
  EXPECT_TRUE(pressed.is_set());
  EXPECT_EQ(while_shown, 0) << "the Escape went past the box";
  EXPECT_EQ(d.rejected, 1) << "the Escape came to the dialog once the box had gone";
}

// While a wait runs no window closes under it (its view would go from under the waiting call):
// a close is refused, and the same close once the wait is over closes the window.
TEST_F(ProgressWindowTest, AWindowRefusesToCloseWhileAWaitRunsAndClosesAfterIt) {
  Signal released;
  bool closed_in_wait = true, open_in_wait = false;
  QWidget window;
  window.show();
  QTimer::singleShot(0, qApp, [&] {
    closed_in_wait = window.close();
    open_in_wait = window.isVisible();
    released.set();
  });
  qtui::wait_for_system(
      [&] { released.wait(); },
      {}, {});
  EXPECT_TRUE(released.is_set()) << "the close was not tried during the wait";
  EXPECT_FALSE(closed_in_wait);
  EXPECT_TRUE(open_in_wait) << "a window closed while a wait ran";
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
}

// The person's actions the drawing host counts: a key in a window is a new action; a key in a box
// that action showed belongs to it (a failure told in it is not told again after the box).
TEST_F(ProgressWindowTest, AKeyInAWindowIsANewActionAndOneInItsBoxIsNot) {
  FocusedDialog plain;
  ASSERT_TRUE(platform::person_action().has_value()) << "the host counts the person's actions";
  const uint64_t before = *platform::person_action();
  QTest::keyClick(&plain.field, Qt::Key_A);
  const uint64_t after_key = platform::person_action().value_or(0);
  EXPECT_GT(after_key, before);
  bool answered = false;
  QTimer::singleShot(0, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      QTest::keyClick(box, Qt::Key_Return);
      answered = true;
    }
  });
  host.message_box(ui::Handle{}, "Stored.", "Caption", ui::MB_OK);
  EXPECT_TRUE(answered);
  EXPECT_EQ(platform::person_action(), after_key);
}

}  // namespace
