/*
 * Keeps the deadlines of a person's actions and lets one Cancel end an action's waits together.
 * Each live ActionDeadline links itself into a per-thread chain headed by t_action, and the free
 * functions walk that chain outward to extend, end or query it. The wait runner and the clock are
 * replaceable and shared between threads under g_wait_lock.
 */
#include "platform/system_wait.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/language.h"

namespace platform {

namespace {

std::mutex g_wait_lock;
WaitRunner g_wait_runner;
ActionClock g_action_clock;

// The innermost of the person's actions on this thread; each leads to the one around it.
thread_local ActionDeadline* t_action = nullptr;

}  // namespace

template <class Each>
void ActionDeadline::each_joined(ActionDeadline* from, Each&& each) {
  // Stops after the first deadline with own_ set: that one is still visited, those around it are
  // not.
  for (ActionDeadline* a = from; a; a = a->own_ ? nullptr : a->outer_) each(a);
}

void set_wait_runner(WaitRunner runner) {
  std::lock_guard<std::mutex> hold(g_wait_lock);
  g_wait_runner = std::move(runner);
}

void run_wait(const std::function<void()>& job, const std::function<void()>& cancel) {
  WaitRunner runner;
  {
    std::lock_guard<std::mutex> hold(g_wait_lock);
    // Copied so that the runner is called without the lock: action_now() takes the same
    // non-recursive mutex, so a job asking for the time would otherwise block itself.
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
  if (!cancelled) return;
  const auto now = action_now();
  ActionDeadline::each_joined(t_action, [&](ActionDeadline* a) {
    // An end that has already passed stays; a cancel never lengthens an action.
    a->end_ = std::min(a->end_, now);
    a->cancelled_ = true;
  });
}

ActionDeadline::ActionDeadline(std::chrono::milliseconds bound)
    : outer_(t_action), bound_(bound), end_(action_now() + bound) {
  t_action = this;
}

ActionDeadline::ActionDeadline(std::chrono::milliseconds bound, OwnAction) : ActionDeadline(bound) { own_ = true; }

// Deadlines must go in the reverse order of their making, on the same thread, or t_action would be
// left pointing to a dead one.
ActionDeadline::~ActionDeadline() { t_action = outer_; }

void person_answered() {
  const auto now = action_now();
  ActionDeadline::each_joined(t_action, [&](ActionDeadline* a) {
    // Restarts the full bound: with 30 s and an answer after 20 s, the end moves to 50 s from the
    // start.
    if (!a->cancelled_ && !a->given_up_) a->end_ = now + a->bound_;
  });
}

void give_up_action() {
  const auto now = action_now();
  ActionDeadline::each_joined(t_action, [&](ActionDeadline* a) {
    a->end_ = std::min(a->end_, now);
    a->given_up_ = true;
  });
}

namespace {
std::atomic<uint64_t> g_person_actions{0};
std::atomic<bool> g_person_actions_counted{false};
}  // namespace

void count_person_actions() { g_person_actions_counted.store(true, std::memory_order_relaxed); }

void count_person_action() { g_person_actions.fetch_add(1, std::memory_order_relaxed); }

std::optional<uint64_t> person_action() {
  if (!g_person_actions_counted.load(std::memory_order_relaxed)) return std::nullopt;
  return g_person_actions.load(std::memory_order_relaxed);
}

bool action_given_up() {
  if (!t_action) return false;
  const ActionDeadline* first = ActionDeadline::first_to_end();
  return first->given_up_ || first->cancelled_;
}

const ActionDeadline* ActionDeadline::first_to_end() {
  // Null when the thread has no action, so callers check t_action first. On equal ends the strict
  // comparison below keeps the inner one.
  const ActionDeadline* first = t_action;
  each_joined(t_action, [&](const ActionDeadline* a) {
    if (a->end_ < first->end_) first = a;
  });
  return first;
}

std::optional<std::chrono::steady_clock::time_point> action_end() {
  if (!t_action) return std::nullopt;
  return ActionDeadline::first_to_end()->end_;
}

std::optional<std::chrono::milliseconds> action_length() {
  if (!t_action) return std::nullopt;
  return ActionDeadline::first_to_end()->bound_;
}

bool action_cancelled() {
  return t_action && ActionDeadline::first_to_end()->cancelled_;
}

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
  // With a base of 5000 ms, 1200 left gives 1200, 9000 gives 5000, and a passed end gives 1, never
  // 0.
  return std::max(std::chrono::milliseconds(1), std::clamp(left, std::chrono::milliseconds(0), base));
}

std::string duration_text(std::chrono::milliseconds bound) {
  const long long ms = bound.count();
  if (ms < 1000) return std::to_string(ms) + " ms";
  // Rounds to the nearest tenth: 1250 ms gives 13, shown as "1.3 s" or "1,3 s"; 1960 gives 20,
  // shown as "2 s".
  const long long tenths = (ms + 50) / 100;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10) text += (process_language() == Language::English ? "." : ",") + std::to_string(tenths % 10);
  return text + " s";
}

bool action_spent(const std::optional<std::chrono::steady_clock::time_point>& end) {
  return end && action_now() >= *end;
}

}  // namespace platform
