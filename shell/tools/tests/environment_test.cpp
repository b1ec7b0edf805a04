#include <gtest/gtest.h>

#include "frvtools/environment.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"

namespace {

using platform::com::E_FAIL;
using platform::com::S_OK;

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::registry::testing::use_memory_store(); }
  void TearDown() override { platform::registry::testing::reset_registry_state(); }
};

TEST_F(EnvironmentTest, PerUserKeyOpensForReadingOnlyOnceItExists) {
  FrvRegistryKey key;
  EXPECT_EQ(FrvOpenRegistry(KEY_READ, &key), E_FAIL);
  EXPECT_EQ(FrvOpenRegistry(KEY_READ, nullptr), platform::com::E_POINTER);
  ASSERT_EQ(FrvOpenRegistry(KEY_ALL_ACCESS, &key), S_OK);
  EXPECT_EQ(key.hive, platform::registry::Hive::CurrentUser);
  EXPECT_EQ(key.path, "Software\\Halbrick\\Ostiva Configure\\CurrentVersion");
  ASSERT_EQ(platform::registry::store().set_value(key.hive, key.path + "\\Login", "UserFullName",
                                                  platform::registry::Value::string("Ada")),
            platform::registry::Status::Ok);
  FrvRegistryKey again;
  ASSERT_EQ(FrvOpenRegistry(KEY_READ, &again), S_OK);
  EXPECT_EQ(platform::registry::get_string(again.hive, again.path + "\\Login", "UserFullName"), "Ada");
}

TEST_F(EnvironmentTest, PrerequisitesAndAlternateColour) {
  EXPECT_EQ(FrvCheckPrerequisites(0, true), S_OK);
  COLORREF colour = 0;
  EXPECT_EQ(FrvGetListViewAlternateBgColor(colour), S_OK);
  EXPECT_EQ(colour, 0x00EFEFEFu);
}

}  // namespace
