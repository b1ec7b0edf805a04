// The number tables of an existing database are filled from it when first asked for, not at the
// start-up; a fill that a routine transaction's abort undoes is made again.
#include <gtest/gtest.h>

#include "kfgr/transaction.h"
#include "numbers_fixture.h"

namespace {

class NumberTablesLater : public NumbersDatabase {};

TEST_F(NumberTablesLater, TablesHoldTheDatabasesNumbersAndAnAbortedFillIsMadeAgain) {
  system_phone(1, "201");
  raw_number(1, "555", 1);
  ASSERT_EQ(kfgr__offline_init(), 1);
  EXPECT_EQ(kfgr_rnrtab_contains("201", 1), 1u);
  EXPECT_EQ(kfgr_rnrtab_contains("555", 1), 1u);
  EXPECT_EQ(kfgr_rnrtab_contains("556", 1), 0u);

  // The first use comes inside a transaction that wrote a number and is then undone.
  ASSERT_EQ(kfgr__offline_init(), 1);
  {
    kfgr_transaction tx;
    ASSERT_TRUE(tx.active());
    raw_number(1, "556", 1);
    kfgr_rnrtab_contains("201", 1);
  }
  EXPECT_EQ(kfgr_rnrtab_contains("556", 1), 0u);
  EXPECT_EQ(kfgr_rnrtab_contains("555", 1), 1u);
  EXPECT_EQ(kfgr_rnrtab_contains("201", 1), 1u);

  // A terminal made afterwards is added to the filled tables.
  system_phone(2, "202");
  EXPECT_EQ(kfgr_rnrtab_contains("202", 1), 1u);
  EXPECT_EQ(kfgr_rnrtab_contains("201", 1), 1u);
}

}  // namespace
