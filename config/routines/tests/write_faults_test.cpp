// A write that fails part way through a routine fails the routine and leaves nothing behind,
// also where the failing write is one the routine used to pass over.
#include <gtest/gtest.h>

#include <cstring>

#include "database.h"
#include "recstore/test_support.h"

namespace {

class WriteFaults : public RoutinesDatabase {
 protected:
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
  }
  void TearDown() override {
    recstore__write_faults_off_for_tests();
    RoutinesDatabase::TearDown();
  }
  static size_t holidays() {
    auto l = kfgr__vs_lcrholiinfolist_get();
    return l.ok ? l.value.vs_lcrholiinfolist_t_len : 0;
  }
};

// Deleting a holiday gives its id back (the second write): when that fails, the holiday stays.
TEST_F(WriteFaults, AFailedIdGiveBackFailsTheDeletion) {
  ASSERT_EQ(kfgr__vs_lcrholi_create({20261225}).ok, 1u);
  ASSERT_EQ(holidays(), 1u);
  recstore__write_faults_for_tests(1, 2);
  EXPECT_EQ(kfgr__vs_lcrholi_delete({20261225}).ok, 0u);
  EXPECT_EQ(recstore__write_requests_for_tests(1), 2u);
  recstore__write_faults_off_for_tests();
  EXPECT_EQ(holidays(), 1u);
  EXPECT_EQ(kfgr__vs_lcrholi_delete({20261225}).ok, 1u);
  EXPECT_EQ(holidays(), 0u);
}

// A hunt group's numbers are made in each number group: a failing one fails the creation, which
// leaves neither the group nor its number.
TEST_F(WriteFaults, AHuntGroupWithoutAllItsNumbersIsNotMade) {
  vs_sasinfo2_t in{};
  std::memcpy(in.sasrnr.tlnrnr, "861", 3);
  in.sastyp = VS_SASTYP_MFREI;
  in.sasart = VS_SASART_NORMOWA;
  in.suchart = VS_SASSUCHART_LINEAR;
  in.saszeitgeber = 30;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    recstore__write_faults_for_tests(1, k);
    auto r = kfgr__vs_sas2_create(in);
    const uint64_t writes = recstore__write_requests_for_tests(1);
    recstore__write_faults_off_for_tests();
    if (writes < k) {
      EXPECT_EQ(r.ok, 1u);
      break;
    }
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(kfgr__vs_sasidlist_get(VS_SASTYP_MFREI).value.vs_sasidlist_t_len, 0u);
    ASSERT_LT(k, 100u);
  }
}

}  // namespace
