// Clocks: the virtual clock of tests and scripted runs, and the system clock of programs.
//
// Every clock keeps the window timers the same way (the drawing host's too): timer (window, id)
// falls due every `period` ms from the moment it was set; due timers fire in the order of their
// due time (then of setting), each as WM_TIMER to its window. A timer of a destroyed window is
// dropped, never delivered. A timer whose WM_TIMER is still being handled (its handler shows a
// box, and time passes in the box's loop) is not delivered again until that handler returned.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "ui/host.h"

namespace platform::ui {

class TimerTable {
 public:
  void set(Handle window, unsigned id, int period_ms, int64_t now);
  void kill(Handle window, unsigned id);
  size_t count() const;
  // Real time: a timer that missed whole periods (its window was busy) falls due once at `now`
  // instead of firing once for each, as a window's timer messages do not pile up.
  void skip_missed(int64_t now);
  // Due time of the earliest timer that may fire (none being handled), if any.
  std::optional<int64_t> next_due() const;
  // Fires every timer due at or before `until`, in order; `set_now` moves the caller's time to
  // each firing's due time before the window sees it.
  template <typename SetNow>
  void fire_until(int64_t until, SetNow&& set_now) {
    fire_until(until, set_now, [](Handle, unsigned) {});
  }
  // The same; `set_now` runs once the timer is marked as being handled (a clock may let the
  // others fire meanwhile), `delivered(window, id)` after its window has handled its WM_TIMER.
  template <typename SetNow, typename Delivered>
  void fire_until(int64_t until, SetNow&& set_now, Delivered&& delivered) {
    while (auto t = take_due(until)) {
      Delivering busy(*this, *t);
      set_now(t->due);
      deliver(*t);
      delivered(t->window, t->id);
    }
  }

 private:
  struct Timer {
    Handle window;
    unsigned id;
    int period;
    int64_t due;
    uint64_t seq;
    bool busy = false;  // its WM_TIMER is being handled
  };
  // Marks a timer as being handled while its WM_TIMER runs (also when the handler throws).
  struct Delivering {
    Delivering(TimerTable& table, const Timer& t);
    ~Delivering();
    TimerTable& table;
    Handle window;
    unsigned id;
  };
  std::optional<Timer> take_due(int64_t until);
  static void deliver(const Timer& t);

  mutable std::mutex mutex_;
  std::vector<Timer> timers_;
  uint64_t seq_ = 0;
};

// Time that moves only when told: sleep(ms) and advance(ms) move it and fire due timers.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(int64_t start_ms = 0, uint32_t wall_start = 1700000000u)
      : now_(start_ms), wall_start_(wall_start), start_(start_ms) {}
  int64_t now_ms() override { return now_; }
  uint32_t wall_time() override { return wall_start_ + static_cast<uint32_t>((now_ - start_) / 1000); }
  void set_wall_time(uint32_t utc_seconds);
  void sleep(int ms) override { advance(ms); }
  void set_timer(Window& window, unsigned id, int ms) override;
  void kill_timer(Window& window, unsigned id) override;
  // Moves time forward by `ms` (negative values are refused), firing due timers in order.
  void advance(int64_t ms);
  size_t active_timers() const { return timers_.count(); }

 private:
  int64_t now_;
  uint32_t wall_start_;
  int64_t start_;
  TimerTable timers_;
};

// Real time. sleep() waits, firing the timers that fall due meanwhile.
class SystemClock : public Clock {
 public:
  int64_t now_ms() override;
  uint32_t wall_time() override;
  void sleep(int ms) override;
  void set_timer(Window& window, unsigned id, int ms) override;
  void kill_timer(Window& window, unsigned id) override;

 protected:
  TimerTable timers_;  // (a drawing host's clock fires them from its event loop as well)
};

}  // namespace platform::ui
