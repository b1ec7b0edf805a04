// The page lock: the program's handlers, upload sinks and scheduled callbacks run one at a time,
// as if the server had one thread, while each connection is read and written on a thread of its
// own. A slow client therefore stalls nobody, and the page code keeps its single-threaded state.
// The lock is handed over in the order it was asked for, so a thread that has just let it go
// cannot take it again before those already waiting.
//
// A stretch of work that touches no shared page state (the program's database work, which has a
// lock of its own) may let the page lock go with `Unserialised`, so that other requests are
// answered meanwhile.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace httpkit {

// A lock handed over first come, first served: unlock() gives it straight to the longest waiter.
class PageLock {
 public:
  PageLock() = default;
  PageLock(const PageLock&) = delete;
  PageLock& operator=(const PageLock&) = delete;
  void lock();
  void unlock();
  // How many threads wait for the lock (for tests).
  size_t waiting();

 private:
  struct Waiter {
    std::condition_variable turn;
    bool granted = false;
  };
  std::mutex state_;
  std::deque<Waiter*> waiters_;
  bool held_ = false;
};

// Holds a server's page lock for the calling thread for its lifetime.
class Serialised {
 public:
  explicit Serialised(PageLock& lock);
  ~Serialised();
  Serialised(const Serialised&) = delete;
  Serialised& operator=(const Serialised&) = delete;

 private:
  PageLock& lock_;
  PageLock* outer_;
};

// Lets the calling thread's page lock go for its lifetime (nothing when the thread holds none)
// and takes it back at its end.
class Unserialised {
 public:
  Unserialised();
  ~Unserialised();
  Unserialised(const Unserialised&) = delete;
  Unserialised& operator=(const Unserialised&) = delete;

 private:
  PageLock* released_;
};

class Server;

// A handler's wait outside the pages (for the database, held by another request or program): lets
// the page lock go as Unserialised does, and lets the server hand queued requests to a further
// handler thread meanwhile, so that a request that needs no database never waits behind one that
// waits for it. Nothing more than Unserialised outside a server's handler thread.
class WaitingOutside {
 public:
  WaitingOutside();
  ~WaitingOutside();
  WaitingOutside(const WaitingOutside&) = delete;
  WaitingOutside& operator=(const WaitingOutside&) = delete;

 private:
  Unserialised unlocked_;
  Server* server_;
};

// True when the calling thread holds a page lock.
bool holds_page_lock();

}  // namespace httpkit
