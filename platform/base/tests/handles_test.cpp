#include "platform/handles.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using platform::HandleKind;

TEST(Handles, ResolveChecksKindAndLifetime) {
  int a = 1, b = 2;
  uint32_t ha = platform::handle_register(&a, sizeof a, HandleKind::RequestBuffer);
  uint32_t hb = platform::handle_register(&b, 0, HandleKind::Connection);
  EXPECT_NE(ha, 0u);
  EXPECT_NE(ha, hb);
  size_t size = 0;
  EXPECT_EQ(platform::handle_resolve(ha, HandleKind::RequestBuffer, &size), &a);
  EXPECT_EQ(size, sizeof a);
  // Wrong kind, unknown and zero handles name nothing.
  EXPECT_EQ(platform::handle_resolve(ha, HandleKind::Connection), nullptr);
  EXPECT_EQ(platform::handle_resolve(0, HandleKind::RequestBuffer), nullptr);
  EXPECT_EQ(platform::handle_resolve(0xdeadbeef, HandleKind::RequestBuffer), nullptr);
  platform::handle_release(ha);
  EXPECT_EQ(platform::handle_resolve(ha, HandleKind::RequestBuffer), nullptr);
  // A released handle is not handed out again.
  uint32_t hc = platform::handle_register(&a, 0, HandleKind::RequestBuffer);
  EXPECT_NE(hc, ha);
  platform::handle_release(hb);
  platform::handle_release(hc);
}

// A handle another thread resolved just before names nothing once it is released here: no
// thread keeps an object whose handle is gone.
TEST(Handles, ReleaseReachesEveryThreadsLastLookup) {
  int a = 1;
  uint32_t h = platform::handle_register(&a, sizeof a, HandleKind::RequestBuffer);
  void* before = nullptr;
  void* after = &a;
  std::mutex m;
  std::condition_variable cv;
  int stage = 0;
  std::thread other([&] {
    before = platform::handle_resolve(h, HandleKind::RequestBuffer);
    std::unique_lock<std::mutex> lock(m);
    stage = 1;
    cv.notify_all();
    cv.wait(lock, [&] { return stage == 2; });
    after = platform::handle_resolve(h, HandleKind::RequestBuffer);
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return stage == 1; });
    platform::handle_release(h);
    stage = 2;
    cv.notify_all();
  }
  other.join();
  EXPECT_EQ(before, &a);
  EXPECT_EQ(after, nullptr);
}
