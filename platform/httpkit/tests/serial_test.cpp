// The page lock: handed over in the order it was asked for, let go and taken back around work
// outside the pages, and known to the thread that holds it.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "httpkit/serial.h"

namespace {

using httpkit::PageLock;
using httpkit::Serialised;

// Waits (bounded) until `lock` has `count` waiters.
bool waiters_reach(PageLock& lock, size_t count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (lock.waiting() != count)
    if (std::chrono::steady_clock::now() > until)
      return false;
    else
      std::this_thread::yield();
  return true;
}

// Three threads queue behind the holder in a known order: they get the lock in that order, and
// one that lets it go and asks again at once comes after those already waiting.
TEST(PageLock, IsHandedOverInArrivalOrder) {
  PageLock lock;
  std::mutex log_lock;
  std::string order;
  auto note = [&](char c) {
    std::lock_guard<std::mutex> hold(log_lock);
    order.push_back(c);
  };
  std::vector<std::thread> threads;
  {
    Serialised holder(lock);
    threads.emplace_back([&] {
      {
        Serialised first(lock);
        note('a');
      }
      Serialised again(lock);  // asked again once the others wait: behind them
      note('A');
    });
    ASSERT_TRUE(waiters_reach(lock, 1));
    for (char name : {'b', 'c'}) {
      threads.emplace_back([&, name] {
        Serialised turn(lock);
        note(name);
      });
      ASSERT_TRUE(waiters_reach(lock, static_cast<size_t>(name - 'a' + 1)));
    }
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(order, "abcA");
  // Free again: taken at once.
  Serialised last(lock);
  EXPECT_EQ(lock.waiting(), 0u);
}

// Unserialised lets the held lock go (a waiter runs meanwhile) and takes it back; a thread that
// holds none is left as it was. Nested holds of two locks restore the outer one.
TEST(PageLock, IsLetGoAroundWorkOutsideThePagesAndKnownToItsHolder) {
  PageLock lock;
  EXPECT_FALSE(httpkit::holds_page_lock());
  {
    httpkit::Unserialised nothing_held;
    EXPECT_FALSE(httpkit::holds_page_lock());
  }
  std::string order;
  {
    Serialised held(lock);
    EXPECT_TRUE(httpkit::holds_page_lock());
    std::thread other([&] {
      Serialised turn(lock);
      order += "other;";
    });
    ASSERT_TRUE(waiters_reach(lock, 1));
    {
      httpkit::Unserialised outside;
      EXPECT_FALSE(httpkit::holds_page_lock());
      other.join();  // ran while the lock was let go
      order += "outside;";
    }
    EXPECT_TRUE(httpkit::holds_page_lock());
    // Taken back: another thread waits until this hold ends.
    std::thread later([&] { Serialised turn(lock); });
    ASSERT_TRUE(waiters_reach(lock, 1));
    {
      PageLock inner_lock;
      Serialised inner(inner_lock);
      EXPECT_TRUE(httpkit::holds_page_lock());
    }
    EXPECT_TRUE(httpkit::holds_page_lock());
    {
      httpkit::Unserialised outside;  // lets the outer lock go, not the inner one's memory
      later.join();
    }
  }
  EXPECT_FALSE(httpkit::holds_page_lock());
  EXPECT_EQ(order, "other;outside;");
}

}  // namespace
