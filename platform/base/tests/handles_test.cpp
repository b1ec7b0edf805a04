#include "platform/handles.h"

#include <gtest/gtest.h>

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
