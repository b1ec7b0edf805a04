// The session lock of a service class: one per class and process, recursive, held by the thread
// that opened a session from its open to the matching close.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace telvo {

class SessionLock {
 public:
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  // Tries to enter every `step`; gives up once the time waited is above `limit`. The waiting
  // goes through `sleep` (the real one unless a test injects its own).
  SessionLock();

  // Enters the lock: at once when it is free or the calling thread owns it, else after waiting
  // as above. false when the wait limit passed.
  bool enter();
  // Leaves it once. false (nothing changed) when the calling thread does not own it.
  bool leave();
  // Gives up `count` entries of the owner without being the owner: the final release of an
  // object on another thread ends that object's sessions. The lock is free once no entry is left.
  void forfeit(uint32_t count);
  // Whether the calling thread owns the lock.
  bool owned_by_caller() const;
  // How often the owner has entered the lock (0: free).
  uint32_t depth() const;

  void set_timing(std::chrono::milliseconds step, std::chrono::milliseconds limit, Sleep sleep);
  void reset_timing();
  // Frees the lock whoever holds it (tests).
  void reset();

 private:
  bool try_enter();

  mutable std::mutex mutex_;
  std::thread::id owner_;
  uint32_t depth_ = 0;
  std::chrono::milliseconds step_{50};
  std::chrono::milliseconds limit_{1000};
  Sleep sleep_;
};

// The process-wide session lock of the offline class.
SessionLock& offline_session_lock();
// The process-wide session lock of the online class, independent of the offline one.
SessionLock& online_session_lock();

}  // namespace telvo
