// Tenant equipment: the search over numbers and trunk groups, and moving equipment.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/general_data.h"
#include "platform/bytes.h"
#include "terminals_fixture.h"

namespace {

class Equipment : public RoutinesDatabase {
 protected:
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
  }
  // Every entry of a search with a tenant filter, batch by batch.
  std::vector<vs_firmequipinfo_t> search(uint32_t tenant, uint32_t anz, uint32_t* batches) {
    std::vector<vs_firmequipinfo_t> all;
    auto begin = kfgr__vs_firmequipsearch_begin(tenant);
    EXPECT_EQ(begin.ok, 1u);
    vs_cookie_t cookie = begin.value;
    *batches = 0;
    for (int guard = 0; guard < 1000; ++guard) {
      auto next = kfgr__vs_firmequipsearch_next({cookie, anz});
      EXPECT_EQ(next.ok, 1u);
      uint32_t n = next.value.firmequipinfolist.vs_firmequipinfolist_t_len;
      EXPECT_LE(n, 10u);
      if (n == 0) break;
      ++*batches;
      for (uint32_t i = 0; i < n; ++i) all.push_back(next.value.firmequipinfolist.vs_firmequipinfolist_t_val[i]);
      cookie = next.value.cookie;
    }
    return all;
  }
  uint32_t trunk_id() {
    uint8_t nr = 1, t[DBX__R07001_BUENDEL_SIZE] = {};
    EXPECT_EQ(dbv070__01_get_buendel(&nr, t, client()), 0u);
    return platform::get_u32(t, DBX__A07001_ID_OFFSET);
  }
};

TEST_F(Equipment, SearchBatchesAndTenantFilter) {
  EXPECT_EQ(kfgr__vs_firmequipsearch_begin(5).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_firmequipsearch_next({vs_cookie_t{}, 5}).errorinfo.code, 19u);
  uint32_t batches = 0;
  auto all = search(0, 25, &batches);
  EXPECT_GE(batches * 10, all.size());
  // The filtered search only ever answers that tenant's equipment.
  for (const auto& e : search(2, 3, &batches)) EXPECT_EQ(e.firmainfo.fanr, 2u);
}

TEST_F(Equipment, MovingATrunkGroupBetweenTenants) {
  vs_firmequipinfo_t e{};
  uint32_t id = trunk_id();
  std::memcpy(e.bndl_id.id, &id, 4);
  e.firmainfo.fanr = 5;
  EXPECT_EQ(kfgr__vs_firmequip_set(e).errorinfo.code, 12u);
  e.firmainfo.fanr = 2;
  std::memcpy(e.rnr_id.id, &id, 4);
  EXPECT_EQ(kfgr__vs_firmequip_set(e).errorinfo.code, 12u);  // both ids given
  std::memset(e.rnr_id.id, 0, 4);
  auto moved = kfgr__vs_firmequip_set(e);
  ASSERT_EQ(moved.ok, 1u) << moved.errorinfo.code;
  uint8_t nr = 1, list[16 + 5 * 4] = {};
  platform::put_u16(list, 0, sizeof(list));
  ASSERT_EQ(dbv070__07_get_bndl_ass_firma_id(&nr, list, client()), 0u);
  ASSERT_EQ(platform::get_u32(list, 8), 1u);
  uint8_t f[KFGR_FIRMA_SIZE];
  ASSERT_EQ(kfgr_firma_read(2, f), 0u);
  EXPECT_EQ(platform::get_u32(list, 16), platform::get_u32(f, DBX__A07201_ID_OFFSET));
  // Already with tenant 2: nothing changes, success.
  ASSERT_EQ(kfgr__vs_firmequip_set(e).ok, 1u);
  std::memset(list + 4, 0, sizeof(list) - 4);
  ASSERT_EQ(dbv070__07_get_bndl_ass_firma_id(&nr, list, client()), 0u);
  EXPECT_EQ(platform::get_u32(list, 8), 1u);
  vs_firmequipinfo_t missing{};
  uint32_t none = 0x7ffffff0;
  std::memcpy(missing.bndl_id.id, &none, 4);
  missing.firmainfo.fanr = 1;
  EXPECT_EQ(kfgr__vs_firmequip_set(missing).errorinfo.code, 66u);
}

// A terminal made by the routines is listed by its number, and follows its tenant.
class EquipmentTerminals : public TerminalsDatabase {
 protected:
  std::vector<vs_firmequipinfo_t> search(uint32_t tenant) {
    std::vector<vs_firmequipinfo_t> all;
    auto begin = kfgr__vs_firmequipsearch_begin(tenant);
    vs_cookie_t cookie = begin.value;
    for (int guard = 0; guard < 1000; ++guard) {
      auto next = kfgr__vs_firmequipsearch_next({cookie, 10});
      EXPECT_EQ(next.ok, 1u);
      uint32_t n = next.value.firmequipinfolist.vs_firmequipinfolist_t_len;
      if (n == 0) break;
      for (uint32_t i = 0; i < n; ++i) all.push_back(next.value.firmequipinfolist.vs_firmequipinfolist_t_val[i]);
      cookie = next.value.cookie;
    }
    return all;
  }
  static const vs_firmequipinfo_t* find(const std::vector<vs_firmequipinfo_t>& list, const char* number) {
    for (const auto& e : list)
      if (std::strncmp(e.rnr.tlnrnr, number, 4) == 0) return &e;
    return nullptr;
  }
};

TEST_F(EquipmentTerminals, ATerminalIsListedOnceAndMovesWithItsTenant) {
  auto t = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6));
  ASSERT_EQ(t.ok, 1u) << t.errorinfo.code;
  auto all = search(0);
  const vs_firmequipinfo_t* listed = find(all, "201");
  ASSERT_NE(listed, nullptr) << "the terminal's number is not listed";
  EXPECT_NE(listed->eg_typ, 0u);
  size_t times = 0;
  for (const auto& e : all) times += std::strncmp(e.rnr.tlnrnr, "201", 4) == 0;
  EXPECT_EQ(times, 1u) << "a number of several digit-evaluation groups is listed once";
  EXPECT_NE(find(search(1), "201"), nullptr);

  vs_firmequipinfo_t move = *listed;
  move.firmainfo = {};
  move.firmainfo.fanr = 2;
  auto moved = kfgr__vs_firmequip_set(move);
  ASSERT_EQ(moved.ok, 1u) << moved.errorinfo.code;
  EXPECT_NE(find(search(2), "201"), nullptr);
  EXPECT_EQ(find(search(1), "201"), nullptr);
}

}  // namespace
