// The drawing host's clock as a person's window meets it: window timers fire from Qt's event loop
// at their periods and inside a box's modal loop, wait while a progress window's work runs below
// it, and a sleep on the GUI thread lets the window run; no widget is made off the GUI thread.
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "qtui/frame_driver.h"
#include "qtui/qt_host.h"
#include "ui/window.h"

namespace {

using namespace platform;

// A window that counts the ticks of each of its timers and may act on one.
class Ticking : public ui::Window {
 public:
  Ticking() { create_handle(); }
  int ticks[4] = {};
  std::function<void(unsigned)> on_tick;

 protected:
  void on_timer(unsigned id) override {
    if (id < 4) ++ticks[id];
    if (on_tick) on_tick(id);
  }
};

// Turns the event loop until `ready` or 30 s; whether it got ready.
bool run_until(const std::function<bool()>& ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ready() && std::chrono::steady_clock::now() < until) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return ready();
}

// Turns the event loop for `ms` (to see that nothing more happens meanwhile).
void run_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

class QtClockTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qtui::testing::start_offscreen_application("platform_qtui_tests"); }
  qtui::QtHost host;
  ui::HostScope scope{host};
};

TEST_F(QtClockTest, TimersFireFromTheEventLoopAtTheirPeriodsUntilKilled) {
  Ticking w;
  const auto start = std::chrono::steady_clock::now();
  ui::clock().set_timer(w, 1, 20);
  ui::clock().set_timer(w, 2, 60);
  // The shorter period fires more often: it gets two ticks ahead, which equal periods never do
  // (on a loaded machine a late loop fires both once, so the lead is waited for, not counted at
  // one moment).
  ASSERT_TRUE(run_until([&] { return w.ticks[2] >= 2 && w.ticks[1] >= w.ticks[2] + 2; }))
      << w.ticks[1] << " and " << w.ticks[2] << " ticks";
  const auto took = std::chrono::steady_clock::now() - start;
  // (The clock counts whole milliseconds: a timer set late in one fires up to a millisecond
  // before its period has passed on a finer clock.)
  EXPECT_GE(took, std::chrono::milliseconds(119)) << "no faster than its period";
  ui::clock().kill_timer(w, 1);
  ui::clock().kill_timer(w, 2);
  const int seen = w.ticks[1];
  run_for(70);
  EXPECT_EQ(w.ticks[1], seen) << "a killed timer fired";
}

TEST_F(QtClockTest, InsideABoxOtherTimersGoOnAndTheOneShowingTheBoxIsNotDeliveredAgain) {
  Ticking w;
  int box_answer = 0;
  w.on_tick = [&](unsigned id) {
    if (id == 1 && w.ticks[1] == 1) box_answer = ui::message_box(w.handle(), "Go on?", "Clock", ui::MB_OKCANCEL);
  };
  // A person closes the box once the other timer has ticked three times inside it.
  QTimer person;
  person.setInterval(5);
  QObject::connect(&person, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box && box->isVisible() && w.ticks[2] >= 3) {
      EXPECT_EQ(w.ticks[1], 1) << "the timer whose handler shows the box was delivered again";
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }
  });
  person.start();
  ui::clock().set_timer(w, 1, 10);
  ui::clock().set_timer(w, 2, 10);
  ASSERT_TRUE(run_until([&] { return box_answer != 0; }));
  EXPECT_EQ(box_answer, ui::IDOK);
  ASSERT_TRUE(run_until([&] { return w.ticks[1] >= 3; })) << "the timer goes on after its box";
  ui::clock().kill_timer(w, 1);
  ui::clock().kill_timer(w, 2);
}

TEST_F(QtClockTest, TimersWaitWhileAProgressWindowsWorkRunsAndFireInItsSleeps) {
  Ticking w;
  {
    auto progress = host.progress("Saving", 0);
    ui::clock().set_timer(w, 1, 5);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    while (std::chrono::steady_clock::now() < until) progress->set_line(1, "Working");  // the work, pumping
    EXPECT_EQ(w.ticks[1], 0) << "a timer's handler ran inside the work below the progress window";
    ui::clock().sleep(30);
    EXPECT_GE(w.ticks[1], 1) << "a sleep fires what falls due";
    w.ticks[1] = 0;
  }
  ASSERT_TRUE(run_until([&] { return w.ticks[1] >= 1; })) << "the timer fires again once the window has gone";
  ui::clock().kill_timer(w, 1);
}

TEST_F(QtClockTest, ASleepOnTheGuiThreadLetsTheWindowRunAndTakesOnlyTheProgressWindowsCancel) {
  QWidget other;
  auto* button = new QPushButton("Other", &other);
  bool other_clicked = false;
  QObject::connect(button, &QPushButton::clicked, [&] { other_clicked = true; });
  other.show();
  auto progress = host.progress("Waiting", 0);
  QWidget* cancel = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == QStringLiteral("progress-window")) cancel = top->findChild<QPushButton*>("cancel");
  ASSERT_NE(cancel, nullptr);
  bool ran = false;
  QTimer::singleShot(10, [&] {
    ran = true;
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(cancel, Qt::LeftButton);
  });
  const auto start = std::chrono::steady_clock::now();
  ui::clock().sleep(150);
  // (Its end is a timer of whole milliseconds, as above.)
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(149));
  EXPECT_TRUE(ran) << "Qt's events waited for the sleep's end";
  EXPECT_FALSE(other_clicked) << "another window's input ran inside the sleep";
  EXPECT_TRUE(progress->cancelled());
}

TEST_F(QtClockTest, AWorkerThreadsBoxIsRefusedWithoutAWidgetAndItsSleepOnlyWaits) {
  const bool checks = ui::thread_checks();
  ui::set_thread_checks(false);  // with checks on, the refusal is fatal
  Ticking w;
  ui::clock().set_timer(w, 1, 5);
  int answer = 0;
  std::thread job([&] {
    answer = host.message_box(0, "From a job", "Clock", ui::MB_OKCANCEL);
    host.clock().sleep(30);
  });
  job.join();
  ui::set_thread_checks(checks);
  EXPECT_EQ(answer, ui::IDCANCEL);
  EXPECT_EQ(w.ticks[1], 0) << "the job's sleep delivered a window's timer on the job's thread";
  for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<QMessageBox*>(top), nullptr);
  ui::clock().kill_timer(w, 1);
}

}  // namespace
