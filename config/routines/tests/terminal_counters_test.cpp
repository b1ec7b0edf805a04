// The terminal and terminal-port counters are process state beside the database: a terminal
// routine that fails part way must not leave them counting what was never stored, or the
// limit checks refuse terminals that would fit.
#include <gtest/gtest.h>

#include "recstore/test_support.h"
#include "terminals_fixture.h"

namespace {

class TerminalCounters : public TerminalsDatabase {
 protected:
  static constexpr uint8_t kFrame = 1;
  // Both counters of the digital module's class one below their limits, in memory only.
  void one_below_the_limits() {
    kfgr_eg_counters_forget();
    while (kfgr_eg_counter_check(kFrame, kDigitalSlot)) kfgr_eg_count_adjust(kFrame, kDigitalSlot, 1);
    kfgr_eg_count_adjust(kFrame, kDigitalSlot, 0);
    while (kfgr_eg_port_counter_check(kFrame, kDigitalSlot)) kfgr_eg_port_count_adjust(kFrame, kDigitalSlot, 1);
    kfgr_eg_port_count_adjust(kFrame, kDigitalSlot, 0);
  }
  void TearDown() override {
    recstore__write_faults_off_for_tests();
    kfgr_eg_counters_forget();
    TerminalsDatabase::TearDown();
  }
};

// The routines started on a database (a new session, another system) count its terminals from
// it: counters that stood at their limits for the database before no longer refuse a terminal.
TEST_F(TerminalCounters, TheRoutinesStartedOnADatabaseCountItsOwnTerminals) {
  one_below_the_limits();
  kfgr_eg_count_adjust(kFrame, kDigitalSlot, 1);
  kfgr_eg_port_count_adjust(kFrame, kDigitalSlot, 1);
  ASSERT_EQ(kfgr_eg_counter_check(kFrame, kDigitalSlot), 0u);
  ASSERT_EQ(kfgr__offline_init(), 1);
  EXPECT_EQ(kfgr_eg_counter_check(kFrame, kDigitalSlot), 1u) << "the terminals of the database before were counted";
  EXPECT_EQ(kfgr_eg_port_counter_check(kFrame, kDigitalSlot), 1u);
  auto made = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6));
  EXPECT_EQ(made.ok, 1u) << made.errorinfo.code;
}

// Every write of a system telephone's creation failed in turn: after each refusal both checks
// still allow the terminal, and the creation that gets through is allowed.
TEST_F(TerminalCounters, AFailedCreationLeavesTheCountersAsStored) {
  size_t refused = 0;
  for (uint64_t k = 1;; ++k) {
    one_below_the_limits();
    ASSERT_EQ(kfgr_eg_counter_check(kFrame, kDigitalSlot), 1u);
    ASSERT_EQ(kfgr_eg_port_counter_check(kFrame, kDigitalSlot), 1u);
    recstore__write_faults_for_tests(1, k);
    auto r = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6));
    const uint64_t writes = recstore__write_requests_for_tests(1);
    recstore__write_faults_off_for_tests();
    if (writes < k) {
      EXPECT_TRUE(r.ok) << "the creation without a failing write";
      break;
    }
    ASSERT_FALSE(r.ok) << "write " << k << " failed";
    ++refused;
    EXPECT_EQ(kfgr_eg_counter_check(kFrame, kDigitalSlot), 1u) << "terminal counter after write " << k << " failed";
    EXPECT_EQ(kfgr_eg_port_counter_check(kFrame, kDigitalSlot), 1u) << "port counter after write " << k << " failed";
  }
  EXPECT_GT(refused, 0u);
}

// A terminal change that every write refuses in turn leaves the counters to be counted again from
// the database: counters that stood at their limits (as after a routine that counted what it
// never stored) no longer refuse the next terminal.
TEST_F(TerminalCounters, ARefusedChangeHasTheCountersCountedAgain) {
  auto made = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6));
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  vs_eginfo2_t changed = made.value;
  std::memcpy(changed.username.tlnname, "Renamed", 7);
  size_t refused = 0;
  for (uint64_t k = 1;; ++k) {
    one_below_the_limits();
    kfgr_eg_count_adjust(kFrame, kDigitalSlot, 1);
    kfgr_eg_port_count_adjust(kFrame, kDigitalSlot, 1);
    ASSERT_EQ(kfgr_eg_counter_check(kFrame, kDigitalSlot), 0u);
    recstore__write_faults_for_tests(1, k);
    auto r = kfgr__vs_eginfo2_set(changed);
    const uint64_t writes = recstore__write_requests_for_tests(1);
    recstore__write_faults_off_for_tests();
    if (writes < k) {
      EXPECT_TRUE(r.ok) << "the change without a failing write";
      break;
    }
    ASSERT_FALSE(r.ok) << "write " << k << " failed";
    ++refused;
    EXPECT_EQ(kfgr_eg_counter_check(kFrame, kDigitalSlot), 1u) << "terminal counter after write " << k << " failed";
    EXPECT_EQ(kfgr_eg_port_counter_check(kFrame, kDigitalSlot), 1u) << "port counter after write " << k << " failed";
    EXPECT_EQ(kfgr__vs_eg_create2(info(digital_id_, 2, 1, "202", 6)).ok, 1u) << "after write " << k << " failed";
    ASSERT_EQ(kfgr__vs_eg_delete(kfgr__vs_eginfo2_find({{'2', '0', '2', 0}}).value.egid).ok, 1u);
  }
  EXPECT_GT(refused, 0u);
}

}  // namespace
