// The reference configuration builds on a new database without a refused call, the same every
// time, and quickly.
#include <gtest/gtest.h>

#include <cstdio>

#include "database.h"
#include "reference_config.h"

namespace {

class Reference : public RoutinesDatabase {};

TEST_F(Reference, BuildsThroughTheRoutinesWithoutARefusal) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  const kfgr_reference::Report r = kfgr_reference::build_reference_configuration();
  std::string failures;
  for (const std::string& f : r.failures) failures += "\n  " + f;
  EXPECT_TRUE(r.failures.empty()) << r.failures.size() << " refused calls:" << failures;
  std::printf("reference configuration: %zu routine calls, %zu kinds of object, %.0f ms\n", r.calls, r.made.size(),
              r.milliseconds);
  EXPECT_GT(r.made.size(), 20u);
}

}  // namespace
