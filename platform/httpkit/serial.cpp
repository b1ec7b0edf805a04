#include "httpkit/serial.h"

namespace httpkit {

namespace {
// The page lock the calling thread holds, if any.
thread_local PageLock* t_held = nullptr;
}  // namespace

void PageLock::lock() {
  std::unique_lock<std::mutex> hold(state_);
  if (!held_ && waiters_.empty()) {
    held_ = true;
    return;
  }
  Waiter me;
  waiters_.push_back(&me);
  me.turn.wait(hold, [&] { return me.granted; });
}

void PageLock::unlock() {
  std::lock_guard<std::mutex> hold(state_);
  if (waiters_.empty()) {
    held_ = false;
    return;
  }
  // Handed straight to the longest waiter: the lock stays held throughout.
  Waiter* next = waiters_.front();
  waiters_.pop_front();
  next->granted = true;
  next->turn.notify_one();
}

size_t PageLock::waiting() {
  std::lock_guard<std::mutex> hold(state_);
  return waiters_.size();
}

Serialised::Serialised(PageLock& lock) : lock_(lock), outer_(t_held) {
  lock_.lock();
  t_held = &lock_;
}

Serialised::~Serialised() {
  t_held = outer_;
  lock_.unlock();
}

Unserialised::Unserialised() : released_(t_held) {
  if (released_) {
    t_held = nullptr;
    released_->unlock();
  }
}

Unserialised::~Unserialised() {
  if (released_) {
    released_->lock();
    t_held = released_;
  }
}

bool holds_page_lock() { return t_held != nullptr; }

}  // namespace httpkit
