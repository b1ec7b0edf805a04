// Scheduled callbacks of the server loop, on an injectable clock: the loop asks for the time
// until the next one and runs those that are due in every turn, so tests drive expiry by moving
// a fake clock rather than by waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

namespace httpkit {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// The real monotonic clock.
Clock steady_clock();

class Scheduler {
 public:
  using Callback = std::function<void()>;

  explicit Scheduler(Clock clock = steady_clock()) : clock_(std::move(clock)) {}
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs `callback` once, `delay` after now. Returns its id (never 0) for `cancel`.
  uint64_t schedule(std::chrono::milliseconds delay, Callback callback);
  // Drops a callback that has not run; an unknown id is ignored.
  void cancel(uint64_t id);
  // Runs every callback whose time has come, earliest first; a callback may schedule others
  // (those run in a later turn). Returns how many ran.
  int run_due();
  // Milliseconds until the next callback is due (0 when one is due), or -1 when none is planned.
  int64_t next_due_ms() const;
  std::chrono::steady_clock::time_point now() const { return clock_(); }

 private:
  struct Entry {
    uint64_t id;
    Callback callback;
  };
  Clock clock_;
  uint64_t next_id_ = 1;
  std::multimap<std::chrono::steady_clock::time_point, Entry> queue_;
};

}  // namespace httpkit
