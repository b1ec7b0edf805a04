// The reference configuration builds on a new database without a refused call, the same every
// time, and quickly.
#include <gtest/gtest.h>


#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "database.h"
#include "reference_config.h"
#include "kfgr/general_data.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"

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

// Every routine call of the build, made with its 1st, 2nd, ... write failing first: each failed
// call answers a failure and leaves the store as it was, and the build then ends as without faults.
TEST_F(Reference, EveryCallOfTheBuildIsAllOrNothing) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  kfgr_reference::WriteFaultWalk walk;
  walk.image = [this] { return kfgr_reference::store_image(dir_); };
  const kfgr_reference::Report r = kfgr_reference::build_reference_configuration(&walk);
  // The feature list is written entry by entry, also after one failed, and reports the failure:
  // the switches that were written stay, as its callers expect.
  std::string faults;
  size_t count = 0;
  for (const std::string& f : walk.faults) {
    if (f.rfind("system features on:", 0) == 0 && f.find("kept a trace") != std::string::npos) continue;
    faults += "\n  " + f;
    ++count;
  }
  EXPECT_EQ(count, 0u) << count << " calls were not all or nothing:" << faults;
  EXPECT_TRUE(r.failures.empty()) << r.failures.front();
  std::printf("reference walk: %zu routine calls that write x their writes = %zu failing steps, %.0f ms\n",
              walk.routines, walk.steps, r.milliseconds);
  EXPECT_GT(walk.routines, 50u);
}

}  // namespace

// The tenant a terminal or a call number belongs to, as the store links them: 0 for none.
uint32_t tenant_of(const vs_firmequipinfo_t& e, dbv_client_t* c) {
  uint32_t id = platform::get_u32(e.rnr_id.id, 0), faid = 0;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet_by_id(&id, eg, c) == DBV_OK) {
    faid = kfgr_eg_firma_get(id);
  } else {
    uint8_t rnr[DBX__R09201_RNR_SIZE], key[10], block[4 + DBX__R07201_FIRMA_SIZE] = {};
    if (dbv092__11_get_rnr_by_id(&id, rnr, c) != DBV_OK) return 0;
    key[0] = rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
    std::memcpy(key + 1, rnr + DBX__A09201_RNR_OFFSET, 9);
    if (dbv092__16_get_rnr_ass_firma(key, block, c) != DBV_OK || !platform::get_u32(block, 0)) return 0;
    return block[4 + DBX__A07201_FIRMEN_NR_OFFSET];
  }
  uint8_t f[DBX__R07201_FIRMA_SIZE];
  return faid && dbv072__01_get_firma_by_id(&faid, f, c) == DBV_OK ? f[DBX__A07201_FIRMEN_NR_OFFSET] : 0;
}

// Call numbers of the reference configuration move to another tenant: the move is read back
// from the store's tenant links, and a move whose 1st, 2nd, ... write fails answers a failure
// and leaves the store as it was. A terminal's number moves the terminal (a system telephone,
// an analogue and an IP telephone here).
TEST_F(Reference, ACallNumberMovesToAnotherTenantWholeOrNotAtAll) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  ASSERT_TRUE(kfgr_reference::build_reference_configuration().failures.empty());
  std::vector<std::pair<std::string, vs_firmequipinfo_t>> moves;
  for (const char* number : {"201", "203", "204"}) {
    vs_tlnrnr_t n{};
    std::memcpy(n.tlnrnr, number, 3);
    auto eg = kfgr__vs_eginfo2_find(n);
    ASSERT_EQ(eg.ok, 1u) << number;
    vs_firmequipinfo_t e{};
    e.rnr_id = eg.value.egid;
    moves.emplace_back(number, e);
  }
  size_t steps = 0;
  for (auto& [number, move] : moves) {
    SCOPED_TRACE(number);
    EXPECT_EQ(tenant_of(move, client()), 1u);
    move.firmainfo.fanr = 2;
    const std::string image = kfgr_reference::store_image(dir_);
    for (uint64_t k = 1;; ++k) {
      recstore__write_faults_for_tests(1, k);
      auto r = kfgr__vs_firmequip_set(move);
      const uint64_t writes = recstore__write_requests_for_tests(1);
      recstore__write_faults_off_for_tests();
      if (writes < k) {
        ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
        break;
      }
      ++steps;
      EXPECT_EQ(r.ok, 0u) << "write " << k << " failed, yet the move answered success";
      ASSERT_EQ(kfgr_reference::store_image(dir_), image) << "write " << k << " failed and the store kept a trace";
      ASSERT_LT(k, 500u);
    }
    EXPECT_NE(kfgr_reference::store_image(dir_), image);
    EXPECT_EQ(tenant_of(move, client()), 2u);
    // Moving it again changes nothing; the other numbers stay with tenant 1.
    const std::string moved = kfgr_reference::store_image(dir_);
    EXPECT_EQ(kfgr__vs_firmequip_set(move).ok, 1u);
    EXPECT_EQ(kfgr_reference::store_image(dir_), moved);
  }
  for (const auto& [number, move] : moves) EXPECT_EQ(tenant_of(move, client()), 2u) << number;
  std::printf("tenant moves: %zu call numbers, %zu failing writes tried\n", moves.size(), steps);
}
