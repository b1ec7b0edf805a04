// A test fixture with the views bound to the engine and a freshly initialised configuration
// database in a temporary working path.
//
// While the engine does not serve the open command yet, the fixture binds the database to the
// engine's connection record itself, as the open command will.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "dbv/recaccess.h"
#include "descriptors.h"
#include "instance.h"
#include "netdb/netdb.h"
#include "platform/paths.h"
#include "recstore/test_support.h"

class ViewsDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    recstore__reset_for_tests();
    dir_ = platform::make_temp_dir("views-e2e");
    ASSERT_FALSE(dir_.empty());
    uint32_t opened = dbv__win32_recstore_open(dir_.c_str());
    if (opened == DBV_NO_ANSWER)
      bind_database_directly();
    else
      ASSERT_EQ(opened, 0u);
    ASSERT_EQ(dbv__get_client_info(3, 1, &client_), 0u);
  }

  void TearDown() override {
    dbv__free_client(&client_);
    if (task_) {
      recstore__connection(1)->task = nullptr;
      task_.reset();
    } else {
      dbv__win32_recstore_close();
    }
    recstore__reset_for_tests();
    platform::remove_tree(dir_);
  }

  // Stand-in for the open command: the built-in dictionary, an initialised database, and the
  // configuration database's connection record pointing at it.
  void bind_database_directly() {
    ASSERT_EQ(recstore__write_embedded_file(2, (dir_ + "/dbx.dbd").c_str()), 0);
    task_ = std::make_unique<netdb::Task>();
    task_->set_dictionary_dir(dir_);
    task_->set_data_dir(dir_);
    ASSERT_EQ(task_->open("dbx"), 0);
    ASSERT_EQ(task_->initialize(), 0);
    recstore__connection(1)->task = task_.get();
  }

  std::string dir_;
  std::unique_ptr<netdb::Task> task_;
  dbv_client_t client_{};
};
