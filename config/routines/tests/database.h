// A configuration database in a temporary working path, opened through the engine's open
// command, with the routines' module state reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/general_data.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr.h"
#include "kfgr/test_support.h"
#include "platform/bytes.h"
#include "platform/paths.h"
#include "recstore/test_support.h"

class RoutinesDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    dir_ = platform::make_temp_dir("kfgr-db");
    ASSERT_FALSE(dir_.empty());
    open();
  }
  void TearDown() override {
    close();
    reset();
    platform::remove_tree(dir_);
  }
  static void reset() {
    kfgr_reset_for_tests();
    recstore__reset_for_tests();
  }
  void open() { ASSERT_EQ(dbv__win32_recstore_open(dir_.c_str()), 0u); }
  void close() { dbv__win32_recstore_close(); }
  // Closes and opens the database again, as a new session of a new process would.
  void reopen() {
    kfgr_reset_for_tests();
    close();
    recstore__reset_for_tests();
    open();
  }
  dbv_client_t* client() { return kfgr_g1__get_dbinf_ptr(2); }
  // Blanks a general-data record, creating it where the database lacks it.
  void blank_general_data(uint16_t number) {
    uint8_t rec[DBX__R21101_ALLG_GP_DATEN_SIZE] = {};
    std::memcpy(rec + DBX__A21101_ID_OFFSET, &number, 2);
    std::memset(rec + DBX__A21101_DATEN_OFFSET, ' ', DBX__A21101_DATEN_LENGTH);
    if (dbv211__01_crt_allg_gp_daten(rec, client()) != 0) {
      ASSERT_EQ(kfgr_gp_write(number, rec + DBX__A21101_DATEN_OFFSET), 0u);
    }
  }

  // A telephone-book name (a name of type 2) given to the number `digits` of digit group `group`;
  // the name's id.
  uint32_t name_number(uint8_t group, const char* digits, const char* name) {
    uint8_t tb[DBX__R09101_TBUCH_SIZE] = {};
    uint32_t tid = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    platform::put_u32(tb, DBX__A09101_ID_OFFSET, tid);
    std::memcpy(tb + DBX__A09101_TB_NAME_OFFSET, name, std::strlen(name));
    tb[DBX__A09101_TB_NAMETYP_OFFSET] = 2;
    EXPECT_EQ(dbv091__01_crt_name(tb, client()), 0u);
    uint8_t key[10] = {group};
    std::memcpy(key + 1, digits, std::strlen(digits));
    EXPECT_EQ(dbv091__01_conn_name_to_rnr(key, &tid, client()), 0u);
    return tid;
  }

  std::string dir_;
};
