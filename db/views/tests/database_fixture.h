// A test fixture with the views bound to the engine and a fresh configuration database in a
// temporary working path, opened through the engine's open command.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dbv/recaccess.h"
#include "platform/paths.h"
#include "recstore/test_support.h"

class ViewsDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    recstore__reset_for_tests();
    dir_ = platform::make_temp_dir("views-e2e");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(dbv__win32_recstore_open(dir_.c_str()), 0u);
    ASSERT_EQ(dbv__get_client_info(3, 1, &client_), 0u);
  }

  void TearDown() override {
    dbv__free_client(&client_);
    dbv__win32_recstore_close();
    recstore__reset_for_tests();
    platform::remove_tree(dir_);
  }

  std::string dir_;
  dbv_client_t client_{};
};
