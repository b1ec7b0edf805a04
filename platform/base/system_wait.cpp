#include "platform/system_wait.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

std::mutex g_wait_lock;
WaitRunner g_wait_runner;
ActionClock g_action_clock;

// The person's action on this thread: the time its waits end by.
thread_local std::optional<std::chrono::steady_clock::time_point> t_action_end;

}  // namespace

void set_wait_runner(WaitRunner runner) {
  std::lock_guard<std::mutex> hold(g_wait_lock);
  g_wait_runner = std::move(runner);
}

void run_wait(const std::function<void()>& job, const std::function<void()>& cancel) {
  WaitRunner runner;
  {
    std::lock_guard<std::mutex> hold(g_wait_lock);
    runner = g_wait_runner;
  }
  if (!runner) {
    job();
    return;
  }
  bool cancelled = false;
  runner(job, [&] {
    cancelled = true;
    cancel();
  });
  // A person's Cancel gives up the whole action: its further waits give up at once.
  if (cancelled && t_action_end) t_action_end = std::min(*t_action_end, action_now());
}

ActionDeadline::ActionDeadline(std::chrono::milliseconds bound) : previous_(t_action_end) {
  const auto end = action_now() + bound;
  if (!t_action_end || end < *t_action_end) t_action_end = end;
}

ActionDeadline::~ActionDeadline() { t_action_end = previous_; }

std::optional<std::chrono::steady_clock::time_point> action_end() { return t_action_end; }

std::chrono::steady_clock::time_point action_now() {
  ActionClock clock;
  {
    std::lock_guard<std::mutex> hold(g_wait_lock);
    clock = g_action_clock;
  }
  return clock ? clock() : std::chrono::steady_clock::now();
}

void set_action_clock(ActionClock now) {
  std::lock_guard<std::mutex> hold(g_wait_lock);
  g_action_clock = std::move(now);
}

std::chrono::milliseconds action_left(std::chrono::milliseconds base,
                                      const std::optional<std::chrono::steady_clock::time_point>& end) {
  if (!end) return base;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*end - action_now());
  return std::max(std::chrono::milliseconds(1), std::clamp(left, std::chrono::milliseconds(0), base));
}

bool action_spent(const std::optional<std::chrono::steady_clock::time_point>& end) {
  return end && action_now() >= *end;
}

}  // namespace platform
