// The worker runner: long jobs (transfers, backups, installations) off the GUI thread.
//
// A job runs on its own std::thread in the programs and inline on the GUI thread in tests (the
// host decides: Host::run_workers_inline). The job never touches the window model or the host:
// a question or an error it has for the person is posted to the GUI thread, shown there through
// the host on the next tick of the page's timer, and the answer is handed back to the job, which
// waits for it. Once the job has finished, the next tick joins it, stops the timer and runs the
// page's completion on the GUI thread. In tests the whole job runs on the first tick, so a test
// drives it by advancing the virtual clock.
//
//   worker_.Start([this](Ferovan::WorkerContext& w) { ... if (w.Ask(text, caption, MB_YESNO) != IDYES) return; ... },
//                 [this] { ShowResult(); });
//   void on_timer(unsigned id) override { if (!worker_.OnTimer(id)) ...; }
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ui/host.h"
#include "ui/window.h"

namespace Ferovan {

class Worker;

// What a job may use besides its own work.
class WorkerContext {
 public:
  // Asks the person through the GUI thread (a message box of style `mb`) and waits for the
  // answer. When the worker is shutting down it answers the do-nothing button at once.
  int Ask(const std::string& text, const std::string& caption, unsigned mb);
  // An error box (OK, error icon), shown through the GUI thread; waits until it was closed.
  void Error(const std::string& text, const std::string& caption);
  // Whether the page asked the job to stop (Cancel on a progress page).
  bool CancelRequested() const;

 private:
  friend class Worker;
  explicit WorkerContext(Worker& w) : worker_(w) {}
  Worker& worker_;
};

class Worker {
 public:
  // The worker polls on timer `timer_id` of `page` every `period_ms`; the page hands its
  // on_timer calls to OnTimer.
  Worker(platform::ui::Window& page, unsigned timer_id, int period_ms = 100);
  // Asks a running job to stop, answers its open question with the do-nothing button and waits
  // for it to end.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Starts `job`; `on_done` runs on the GUI thread after it finished. False while a job runs.
  bool Start(std::function<void(WorkerContext&)> job, std::function<void()> on_done = {});
  // The page's timer: true when `id` is the worker's (a question was answered or the job's end
  // handled here).
  bool OnTimer(unsigned id);
  void RequestCancel() { cancel_.store(true); }
  bool CancelRequested() const { return cancel_.load(); }
  // A job was started and its completion has not run yet.
  bool Running() const { return running_; }
  // For tests of the threaded road: a question waits for the GUI thread / the job has returned.
  bool QuestionPending() const;
  bool JobFinished() const;

 private:
  friend class WorkerContext;
  struct Question {
    std::string text, caption;
    unsigned mb = 0;
  };
  int ask(const std::string& text, const std::string& caption, unsigned mb);
  void finish();

  platform::ui::Window& page_;
  unsigned timer_id_;
  int period_ms_;
  std::function<void(WorkerContext&)> job_;
  std::function<void()> on_done_;
  bool running_ = false;
  bool inline_ = false;
  std::thread thread_;
  std::atomic<bool> cancel_{false};

  mutable std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<Question> question_;
  std::optional<int> answer_;
  bool finished_ = false;
  bool shutting_down_ = false;
};

}  // namespace Ferovan
