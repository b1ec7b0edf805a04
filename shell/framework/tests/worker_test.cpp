// The worker runner: questions of a job answered on the GUI thread on the page's timer, inline in
// tests and on a thread in the programs; the thread rule's check.
#include "ferovan/worker.h"

#include <gtest/gtest.h>

#include <thread>

#include "ui/scripted_host.h"

namespace ui = platform::ui;

namespace {

constexpr unsigned kTimer = 314;

// The page's only part in the work is to pass its timer on. Since OnTimer runs an inline job,
// shows a threaded job's questions and handles the end, moving the host's clock is what drives
// each of these tests forward.
class ProgressPage : public ui::Window {
 public:
  ProgressPage() : worker(*this, kTimer, 100) {}
  Ferovan::Worker worker;

 protected:
  void on_timer(unsigned id) override { worker.OnTimer(id); }
};

using ThreadChecks = ui::ThreadChecksScope;

class WorkerTest : public ::testing::Test {
 protected:
  ui::ScriptedHost host;
  ui::HostScope scope{host};
};

// The job runs inline here. With a period of 100 ms nothing has happened at 99 ms, and the single
// tick at 100 ms runs the job, shows the box from inside Ask, calls on_done and kills the timer.
TEST_F(WorkerTest, AQuestionIsAnsweredOnTheGuiThreadAtThePagesTimer) {
  ThreadChecks checks;
  ProgressPage page;
  int answer = 0;
  bool done = false;
  host.expect_message("Overwrite", ui::IDYES);
  ASSERT_TRUE(page.worker.Start(
      [&](Ferovan::WorkerContext& w) { answer = w.Ask("Overwrite the file?", "Backup", ui::MB_YESNO); },
      [&] { done = true; }));
  EXPECT_FALSE(page.worker.Start([](Ferovan::WorkerContext&) {})) << "one job at a time";
  host.advance(99);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(host.pending(), 1u);
  host.advance(1);
  EXPECT_EQ(answer, ui::IDYES);
  EXPECT_TRUE(done);
  EXPECT_FALSE(page.worker.Running());
  EXPECT_EQ(host.virtual_clock().active_timers(), 0u) << "the timer stops with the job";
}

// The job needs three ticks: one for the question, one for the error box and one for its end.
// Before each tick the test spins until the job's thread has got that far, because a tick that
// comes too early finds nothing to do and the counts below would be off.
TEST_F(WorkerTest, AJobOnItsThreadWaitsForTheAnswerOfTheGuiThread) {
  ThreadChecks checks;  // the job asking the host itself would abort the test
  host.workers_inline = false;
  ProgressPage page;
  std::thread::id job_thread;
  int answer = 0, errors_seen = 0;
  bool done = false;
  host.expect_message("Overwrite", ui::IDNO).expect_message("disk full", ui::IDOK);
  ASSERT_TRUE(page.worker.Start(
      [&](Ferovan::WorkerContext& w) {
        job_thread = std::this_thread::get_id();
        answer = w.Ask("Overwrite the file?", "Backup", ui::MB_YESNO);
        w.Error("The disk full.", "Backup");
        ++errors_seen;
      },
      [&] { done = true; }));
  while (!page.worker.QuestionPending()) std::this_thread::yield();
  EXPECT_TRUE(host.transcript().empty()) << "nothing is shown before the timer";
  // Storing the answer makes QuestionPending false at once, so the loop after this tick can end
  // only on the second question, the one from Error.
  host.advance(100);
  while (!page.worker.QuestionPending()) std::this_thread::yield();
  EXPECT_EQ(host.transcript().size(), 1u);
  host.advance(100);
  while (!page.worker.JobFinished()) std::this_thread::yield();
  EXPECT_FALSE(done) << "the end is handled on the GUI thread's next tick";
  host.advance(100);
  EXPECT_TRUE(done);
  EXPECT_EQ(answer, ui::IDNO);
  EXPECT_EQ(errors_seen, 1);
  EXPECT_NE(job_thread, std::this_thread::get_id());
  ASSERT_EQ(host.transcript().size(), 2u);
  EXPECT_EQ(host.transcript()[1].style, ui::MB_OK | ui::MB_ICONERROR);
}

// Leaving the inner block destroys the worker while the job is blocked in Ask. The destructor
// wakes it and joins the thread, so the answer is written before it is read below, and for a
// Yes/No box it is No.
TEST_F(WorkerTest, AWorkerGoingAwayAnswersTheOpenQuestionWithTheDoNothingButton) {
  host.workers_inline = false;
  int answer = 0;
  {
    ProgressPage page;
    page.worker.Start([&](Ferovan::WorkerContext& w) { answer = w.Ask("Continue?", "Restore", ui::MB_YESNO); });
    while (!page.worker.QuestionPending()) std::this_thread::yield();
  }
  EXPECT_EQ(answer, ui::IDNO);
  EXPECT_TRUE(host.transcript().empty());
}

// The cancel comes after Start, which clears the flag, and before the tick that runs the inline
// job.
TEST_F(WorkerTest, CancelIsSeenByTheJob) {
  ProgressPage page;
  bool saw_cancel = false;
  page.worker.Start([&](Ferovan::WorkerContext& w) { saw_cancel = w.CancelRequested(); });
  page.worker.RequestCancel();
  host.advance(100);
  EXPECT_TRUE(saw_cancel);
}

using WorkerDeathTest = WorkerTest;

// The threadsafe style runs the test again in a fresh process instead of going on from a fork,
// which suits a test that starts threads.
TEST_F(WorkerDeathTest, AJobTouchingTheWindowModelTripsTheThreadCheck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ui::set_thread_checks(true);
        ui::set_gui_thread();
        host.workers_inline = false;
        ProgressPage page;
        page.worker.Start([&](Ferovan::WorkerContext&) { page.set_title("busy"), page.send_message(ui::WM_USER); });
      },
      "touched off the GUI thread");
}

}  // namespace
