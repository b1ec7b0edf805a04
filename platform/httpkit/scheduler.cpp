/*
 * Keeps callbacks in a queue ordered by due time, which the owner drives by sleeping for
 * next_due_ms and then calling run_due.
 */
#include "httpkit/scheduler.h"

#include <vector>

namespace httpkit {

Clock steady_clock() {
  return [] { return std::chrono::steady_clock::now(); };
}

uint64_t Scheduler::schedule(std::chrono::milliseconds delay, Callback callback) {
  uint64_t id = next_id_++;
  queue_.emplace(clock_() + delay, Entry{id, std::move(callback)});
  return id;
}

// Searches by id because the queue is ordered by time; an id not found, such as one run_due has
// already taken out, changes nothing.
void Scheduler::cancel(uint64_t id) {
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (it->second.id == id) {
      queue_.erase(it);
      return;
    }
  }
}

int Scheduler::run_due() {
  auto now = clock_();
  // Take the due entries out first: a callback may schedule or cancel others.
  std::vector<Callback> due;
  while (!queue_.empty() && queue_.begin()->first <= now) {
    due.push_back(std::move(queue_.begin()->second.callback));
    queue_.erase(queue_.begin());
  }
  // Anything these callbacks schedule, even with zero delay, waits for the next call.
  for (auto& callback : due) callback();
  return static_cast<int>(due.size());
}

int64_t Scheduler::next_due_ms() const {
  if (queue_.empty()) return -1;
  auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(queue_.begin()->first - clock_()).count();
  // Overdue gives 0, since -1 means an empty queue.
  return wait < 0 ? 0 : wait;
}

}  // namespace httpkit
