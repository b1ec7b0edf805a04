#include "ui/clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "ui/window.h"

namespace platform::ui {

namespace {

Handle timer_handle(Window& w, int ms) {
  if (!w.handle()) throw std::logic_error("a timer needs a created window");
  if (ms < 1) throw std::invalid_argument("a timer period is at least 1 ms");
  return w.handle();
}

}  // namespace

// ---- TimerTable ----

void TimerTable::set(Handle window, unsigned id, int period_ms, int64_t now) {
  std::lock_guard lock(mutex_);
  for (auto& t : timers_) {
    if (t.window == window && t.id == id) {
      t.period = period_ms;
      t.due = now + period_ms;
      t.seq = ++seq_;
      return;
    }
  }
  timers_.push_back(Timer{window, id, period_ms, now + period_ms, ++seq_, false});
}

TimerTable::Delivering::Delivering(TimerTable& t, const Timer& timer) : table(t), window(timer.window), id(timer.id) {
  std::lock_guard lock(table.mutex_);
  for (auto& x : table.timers_)
    if (x.window == window && x.id == id) x.busy = true;
}

TimerTable::Delivering::~Delivering() {
  std::lock_guard lock(table.mutex_);
  for (auto& x : table.timers_)
    if (x.window == window && x.id == id) x.busy = false;
}

void TimerTable::kill(Handle window, unsigned id) {
  std::lock_guard lock(mutex_);
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
}

size_t TimerTable::count() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

void TimerTable::skip_missed(int64_t now) {
  std::lock_guard lock(mutex_);
  for (auto& t : timers_)
    if (!t.busy && t.due + t.period <= now) t.due = now;
}

std::optional<int64_t> TimerTable::next_due() const {
  std::lock_guard lock(mutex_);
  std::optional<int64_t> due;
  for (const auto& t : timers_) {
    if (!t.busy && (!due || t.due < *due)) due = t.due;
  }
  return due;
}

std::optional<TimerTable::Timer> TimerTable::take_due(int64_t until) {
  std::lock_guard lock(mutex_);
  std::erase_if(timers_, [](const Timer& t) { return !is_window(t.window); });
  auto best = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->due > until || it->busy) continue;
    if (best == timers_.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq)) best = it;
  }
  if (best == timers_.end()) return std::nullopt;
  Timer fired = *best;
  best->due += best->period;  // the next period, counted from the due time (no drift)
  return fired;
}

void TimerTable::deliver(const Timer& t) { send_message(t.window, WM_TIMER, t.id, 0); }

// ---- VirtualClock ----

void VirtualClock::set_wall_time(uint32_t utc_seconds) {
  wall_start_ = utc_seconds;
  start_ = now_;
}

void VirtualClock::set_timer(Window& window, unsigned id, int ms) { timers_.set(timer_handle(window, ms), id, ms, now_); }

void VirtualClock::kill_timer(Window& window, unsigned id) { timers_.kill(window.handle(), id); }

void VirtualClock::advance(int64_t ms) {
  if (ms < 0) throw std::invalid_argument("time does not run backwards");
  const int64_t target = now_ + ms;
  timers_.fire_until(target, [this](int64_t due) { now_ = std::max(now_, due); });
  now_ = target;
}

// ---- SystemClock ----

int64_t SystemClock::now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t SystemClock::wall_time() { return static_cast<uint32_t>(std::time(nullptr)); }

void SystemClock::set_timer(Window& window, unsigned id, int ms) { timers_.set(timer_handle(window, ms), id, ms, now_ms()); }

void SystemClock::kill_timer(Window& window, unsigned id) { timers_.kill(window.handle(), id); }

void SystemClock::sleep(int ms) {
  const int64_t deadline = now_ms() + std::max(ms, 0);
  for (;;) {
    const int64_t now = now_ms();
    timers_.skip_missed(now);
    timers_.fire_until(now, [](int64_t) {});
    if (now >= deadline) return;
    int64_t until = deadline;
    if (auto due = timers_.next_due()) until = std::min(until, std::max(*due, now));
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max<int64_t>(until - now, 0)));
  }
}

}  // namespace platform::ui
