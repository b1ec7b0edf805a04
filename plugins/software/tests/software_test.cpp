#include <gtest/gtest.h>
TEST(Software, Builds) {}
