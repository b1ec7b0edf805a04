#include "session_lock.h"

namespace telvo {

namespace {
void real_sleep(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }
}  // namespace

SessionLock::SessionLock() : sleep_(real_sleep) {}

bool SessionLock::try_enter() {
  std::lock_guard<std::mutex> guard(mutex_);
  const std::thread::id me = std::this_thread::get_id();
  if (depth_ == 0) {
    owner_ = me;
    depth_ = 1;
    return true;
  }
  if (owner_ != me) return false;
  ++depth_;
  return true;
}

bool SessionLock::enter() {
  Sleep sleep;
  std::chrono::milliseconds step, limit;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    sleep = sleep_;
    step = step_;
    limit = limit_;
  }
  std::chrono::milliseconds waited{0};
  while (!try_enter()) {
    if (waited > limit) return false;
    sleep(step);
    waited += step;
  }
  return true;
}

bool SessionLock::leave() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (depth_ == 0 || owner_ != std::this_thread::get_id()) return false;
  if (--depth_ == 0) owner_ = std::thread::id();
  return true;
}

void SessionLock::forfeit(uint32_t count) {
  std::lock_guard<std::mutex> guard(mutex_);
  depth_ = count >= depth_ ? 0 : depth_ - count;
  if (depth_ == 0) owner_ = std::thread::id();
}

bool SessionLock::owned_by_caller() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return depth_ > 0 && owner_ == std::this_thread::get_id();
}

uint32_t SessionLock::depth() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return depth_;
}

void SessionLock::set_timing(std::chrono::milliseconds step, std::chrono::milliseconds limit, Sleep sleep) {
  std::lock_guard<std::mutex> guard(mutex_);
  step_ = step;
  limit_ = limit;
  sleep_ = sleep ? std::move(sleep) : Sleep(real_sleep);
}

void SessionLock::reset_timing() { set_timing(std::chrono::milliseconds(50), std::chrono::milliseconds(1000), {}); }

void SessionLock::reset() {
  std::lock_guard<std::mutex> guard(mutex_);
  depth_ = 0;
  owner_ = std::thread::id();
}

SessionLock& offline_session_lock() {
  static SessionLock lock;
  return lock;
}

SessionLock& online_session_lock() {
  static SessionLock lock;
  return lock;
}

}  // namespace telvo
