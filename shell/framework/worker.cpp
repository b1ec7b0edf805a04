/*
 * Runs one job at a time for a window and brings the job's questions and its end back to the GUI
 * thread. Start sets a timer on the page, and each tick that reaches OnTimer shows an open
 * question or, once the job has finished, joins the thread and calls on_done. A threaded job
 * blocks in ask until OnTimer stores the answer; the mutex guards the question, the answer and the
 * finished and shutting-down flags. When the host wants workers inline, the first tick runs the
 * whole job and ask shows the box directly.
 */
#include "ferovan/worker.h"

#include "ui/noninteractive_host.h"

namespace ui = platform::ui;

namespace Ferovan {

int WorkerContext::Ask(const std::string& text, const std::string& caption, unsigned mb) {
  return worker_.ask(text, caption, mb);
}

void WorkerContext::Error(const std::string& text, const std::string& caption) {
  worker_.ask(text, caption, ui::MB_OK | ui::MB_ICONERROR);
}

bool WorkerContext::CancelRequested() const { return worker_.CancelRequested(); }

Worker::Worker(ui::Window& page, unsigned timer_id, int period_ms)
    : page_(page), timer_id_(timer_id), period_ms_(period_ms > 0 ? period_ms : 100) {}

Worker::~Worker() {
  if (thread_.joinable()) {
    cancel_.store(true);
    {
      // Set under the lock so that a job between testing its wait condition and going to sleep
      // cannot miss the wake-up; the join below would then hang.
      std::lock_guard<std::mutex> lock(mutex_);
      shutting_down_ = true;
    }
    answered_.notify_all();
    thread_.join();
  }
  if (running_ && page_.is_created()) ui::clock().kill_timer(page_, timer_id_);
}

bool Worker::Start(std::function<void(WorkerContext&)> job, std::function<void()> on_done) {
  if (running_ || !job) return false;
  if (thread_.joinable()) thread_.join();  // an earlier job whose end was not handled
  job_ = std::move(job);
  on_done_ = std::move(on_done);
  cancel_.store(false);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    question_.reset();
    answer_.reset();
    finished_ = false;
    shutting_down_ = false;
  }
  running_ = true;
  inline_ = ui::host().run_workers_inline();
  ui::clock().set_timer(page_, timer_id_, period_ms_);
  if (!inline_) {
    thread_ = std::thread([this] {
      ui::WorkerJobScope job_thread;
      WorkerContext context(*this);
      job_(context);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
      }
    });
  }
  return true;
}

int Worker::ask(const std::string& text, const std::string& caption, unsigned mb) {
  // Waiting here would block the very thread that has to give the answer.
  if (inline_) {
    // On the GUI thread's tick: the question is the worker's own, shown as a threaded job's is.
    ui::WorkerJobScope asking(false);
    return ui::host().message_box(page_.handle(), text, caption, mb);
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // No tick will answer any more, so a job that keeps asking gets its answers at once and can
  // reach its end.
  if (shutting_down_) return ui::NonInteractiveHost::do_nothing_answer(mb);
  question_ = Question{text, caption, mb};
  answer_.reset();
  answered_.wait(lock, [this] { return answer_.has_value() || shutting_down_; });
  const int answer = answer_.value_or(ui::NonInteractiveHost::do_nothing_answer(mb));
  question_.reset();
  answer_.reset();
  return answer;
}

bool Worker::QuestionPending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return question_.has_value() && !answer_.has_value();
}

bool Worker::JobFinished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

void Worker::finish() {
  if (thread_.joinable()) thread_.join();
  if (page_.is_created()) ui::clock().kill_timer(page_, timer_id_);
  running_ = false;
  job_ = nullptr;
  // The callback is taken out and running_ is already false, so on_done may call Start on this
  // same worker.
  if (auto done = std::move(on_done_)) {
    on_done_ = nullptr;
    done();
  }
}

bool Worker::OnTimer(unsigned id) {
  if (id != timer_id_ || !running_) return false;
  if (inline_) {
    WorkerContext context(*this);
    auto job = std::move(job_);
    {
      // Inline, the job keeps the rule of a job on its own thread: no window, no host.
      ui::WorkerJobScope inline_job;
      job(context);
    }
    finish();
    return true;
  }
  std::optional<Question> asked;
  bool finished = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied so that the box is shown without holding the lock.
    if (question_ && !answer_) asked = question_;
    finished = finished_;
  }
  if (asked) {
    const int answer = ui::host().message_box(page_.handle(), asked->text, asked->caption, asked->mb);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      answer_ = answer;
    }
    answered_.notify_all();
    return true;
  }
  if (finished) finish();
  return true;
}

}  // namespace Ferovan
