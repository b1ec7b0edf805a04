// The routines' scoped transaction on a real database: all or nothing, nested scopes as savepoints,
// and a user function's own transaction inside a routine's.
#include <gtest/gtest.h>

#include "database.h"
#include "dbv/recaccess.h"
#include "instance.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"

namespace {

class RoutineTransaction : public RoutinesDatabase {
 protected:
  uint32_t create(uint16_t number) { return dbv005__01_crt_lm(&number, client()); }
  bool exists(uint16_t number) {
    uint16_t read = 0;
    return dbv005__01_get_lm(&number, &read, client()) == DBV_OK;
  }
  uint32_t depth() { return recstore__connection(1)->explicit_depth; }
};

TEST_F(RoutineTransaction, CommitKeepsEverythingAndEveryOtherEndKeepsNothing) {
  {
    kfgr_transaction tx;
    ASSERT_TRUE(tx.active());
    EXPECT_EQ(create(1), 0u);
    EXPECT_EQ(create(2), 0u);
    EXPECT_EQ(tx.commit(), 0u);
    EXPECT_EQ(tx.commit(), 0u);  // a second commit does nothing
  }
  EXPECT_TRUE(exists(1) && exists(2));
  {
    kfgr_transaction tx;  // a failure path: the scope ends without commit
    EXPECT_EQ(create(3), 0u);
    EXPECT_EQ(create(1), DBV_DUPLICATE_KEY);
  }
  EXPECT_FALSE(exists(3));
  {
    kfgr_transaction tx;
    EXPECT_EQ(create(4), 0u);
    tx.abort();
    EXPECT_FALSE(exists(4));
    EXPECT_EQ(tx.commit(), 0u);  // after abort(): answered, nothing kept
  }
  EXPECT_FALSE(exists(4));
  EXPECT_EQ(depth(), 0u);
  EXPECT_EQ(client()->explicit_transaction, 0u);
  // Committed work is durable: it survives a new session.
  reopen();
  EXPECT_TRUE(exists(1) && exists(2));
  EXPECT_FALSE(exists(3) || exists(4));
}

TEST_F(RoutineTransaction, InnerScopesAreSavepointsOfTheOuterOne) {
  {
    kfgr_transaction outer;
    EXPECT_EQ(create(10), 0u);
    {
      kfgr_transaction inner;
      ASSERT_TRUE(inner.active());
      EXPECT_EQ(depth(), 2u);
      EXPECT_EQ(create(11), 0u);
    }  // inner aborted: 11 goes, 10 stays
    EXPECT_TRUE(exists(10));
    EXPECT_FALSE(exists(11));
    {
      kfgr_transaction inner;
      EXPECT_EQ(create(12), 0u);
      EXPECT_EQ(inner.commit(), 0u);
    }
    EXPECT_TRUE(exists(12));
    EXPECT_EQ(outer.commit(), 0u);
  }
  EXPECT_TRUE(exists(10) && exists(12));
  EXPECT_FALSE(exists(11));
  {
    kfgr_transaction outer;
    kfgr_transaction inner;
    EXPECT_EQ(create(13), 0u);
    EXPECT_EQ(inner.commit(), 0u);
  }  // the outer scope ends without commit: the inner commit goes with it
  EXPECT_FALSE(exists(13));
  {
    kfgr_transaction outer;
    kfgr_transaction inner;
    EXPECT_EQ(create(14), 0u);
    outer.abort();  // ends the inner scope first
    EXPECT_EQ(depth(), 0u);
    EXPECT_EQ(inner.commit(), 0u);
  }
  EXPECT_FALSE(exists(14));
  EXPECT_EQ(depth(), 0u);
}

// The in-memory number tables follow the scopes: what an undone scope added or removed is taken
// back, what a kept one did stays.
TEST_F(RoutineTransaction, NumberTablesFollowTheScopes) {
  auto held = [](const char* n) { return kfgr_rnrtab_contains(n, 14) == 1; };
  ASSERT_EQ(kfgr_rnrtab_add("300", 14), 1u);
  {
    kfgr_transaction outer;
    kfgr_rnrtab_remove("300", 14);
    ASSERT_EQ(kfgr_rnrtab_add("301", 14), 1u);
    {
      kfgr_transaction inner;
      ASSERT_EQ(kfgr_rnrtab_add("302", 14), 1u);
    }  // inner aborted: only its own change goes
    EXPECT_TRUE(held("301"));
    EXPECT_FALSE(held("302"));
    {
      kfgr_transaction inner;
      ASSERT_EQ(kfgr_rnrtab_add("303", 14), 1u);
      EXPECT_EQ(inner.commit(), 0u);
    }
    EXPECT_TRUE(held("303"));
  }  // outer aborted: its inner commit goes with it
  EXPECT_TRUE(held("300"));
  EXPECT_FALSE(held("301") || held("302") || held("303"));
  {
    kfgr_transaction tx;
    ASSERT_EQ(kfgr_rnrtab_add("304", 14), 1u);
    EXPECT_EQ(tx.commit(), 0u);
  }
  {
    kfgr_transaction tx;  // a later undone scope does not reach back into a committed one
    kfgr_rnrtab_remove("300", 14);
  }
  EXPECT_TRUE(held("300") && held("304"));
  // Changes outside any scope are kept as they are.
  kfgr_rnrtab_remove("304", 14);
  EXPECT_FALSE(held("304"));
}

// A user function called inside a routine's transaction leaves the routine's level open (the
// engine aborts only levels the function itself left open); the engine's tests cover a function's
// own transaction nesting inside its caller's.
TEST_F(RoutineTransaction, UserFunctionCallKeepsTheRoutinesTransaction) {
  {
    kfgr_transaction tx;
    EXPECT_EQ(create(20), 0u);
    EXPECT_EQ(depth(), 1u);
    uint8_t in[4] = {};
    static uint8_t out[4096];  // a function's output area holds up to 4,084 bytes
    uint32_t length = 0;
    dbv__user_function(client(), 2, in, out, &length);
    EXPECT_EQ(depth(), 1u);
    EXPECT_EQ(client()->explicit_transaction, 1u);
  }
  EXPECT_FALSE(exists(20));
}

}  // namespace
