#include "httpkit/serial.h"

namespace httpkit {

namespace {
// The page lock the calling thread holds, if any.
thread_local std::mutex* t_held = nullptr;
}  // namespace

Serialised::Serialised(std::mutex& lock) : lock_(lock), outer_(t_held) {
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
