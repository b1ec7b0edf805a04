// The service call number and its equipment: the service terminal, its application hunt group and
// the six keys whose numbers are the group's members, made, renumbered and removed through the
// service parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "kfgr/system.h"
#include "platform/bytes.h"
#include "terminals_fixture.h"

namespace {

class ServiceEquipment : public TerminalsDatabase {
 protected:
  // Every record count but the free-id pool, where given-back ids wait as records.
  Census counts() {
    Census c = census();
    for (auto it = c.begin(); it != c.end();)
      it = it->second == 0 || (it->first.first == 0 && it->first.second == DBX__R08501_FREIE_NUMMER - 10000) ? c.erase(it)
                                                                                                          : std::next(it);
    return c;
  }
  uint32_t set_number(const char* number) {
    vs_serviceparameter2_t p = kfgr__vs_serviceparameter2_get().value;
    std::memset(p.srnr.tlnrnr, 0, sizeof p.srnr.tlnrnr);
    std::memcpy(p.srnr.tlnrnr, number, std::strlen(number));
    auto r = kfgr__vs_serviceparameter2_set(p);
    return r.ok ? 0 : r.errorinfo.code;
  }
  uint32_t check_number(const char* number) {
    vs_serviceparameter2_t p = kfgr__vs_serviceparameter2_get().value;
    std::memset(p.srnr.tlnrnr, 0, sizeof p.srnr.tlnrnr);
    std::memcpy(p.srnr.tlnrnr, number, std::strlen(number));
    return kfgr__vs_serviceparameter2_check(1, p).value;
  }
  static std::string field(const uint8_t* rec, size_t offset, size_t width) {
    return std::string(reinterpret_cast<const char*>(rec + offset), strnlen(reinterpret_cast<const char*>(rec + offset), width));
  }
  void terminal_key(uint8_t key[4]) {
    key[0] = 1;
    key[1] = static_cast<uint8_t>(kfgr_system_slot_get());
    key[2] = 129;
    key[3] = 4;
  }
  // The hunt group's id under a number: 0 when there is none.
  uint32_t group_of(const char* number) {
    char k[9] = {};
    std::memcpy(k, number, std::strlen(number));
    uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
    if (dbv060__01_get_sas(k, sas, client()) != 0) return 0;
    EXPECT_EQ(sas[DBX__A06001_SAS_TYP_OFFSET], 4u);
    return platform::get_u32(sas, DBX__A06001_ID_OFFSET);
  }
};

TEST_F(ServiceEquipment, ANumberBringsTheTerminalItsGroupAndSixMemberKeysAndEmptyingItRemovesThemAll) {
  const auto baseline = counts();
  ASSERT_EQ(set_number("77"), 0u);
  EXPECT_EQ(std::string(kfgr__vs_serviceparameter2_get().value.srnr.tlnrnr), "77");

  uint8_t key[4];
  terminal_key(key);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet(key, eg, client()), 0u);
  EXPECT_EQ(eg[DBX__A04001_TYP_OFFSET], 23u);
  const uint32_t group = group_of("77");
  ASSERT_NE(group, 0u);
  vs_id_t gid{};
  platform::put_u32(reinterpret_cast<uint8_t*>(gid.id), 0, group);
  auto members = kfgr__vs_sastlninfolist_get(gid);
  ASSERT_EQ(members.ok, 1u) << members.errorinfo.code;
  ASSERT_EQ(members.value.vs_sastlninfolist_t_len, 6u);
  for (uint8_t position = 2; position <= 7; ++position) {
    uint8_t pos[5] = {key[0], key[1], key[2], key[3], position};
    uint8_t taste[DBX__R04101_TASTE_SIZE];
    ASSERT_EQ(dbv041__01_get_taste(pos, taste, client()), 0u) << int(position);
    const std::string number = "c00" + std::to_string(position - 2);
    EXPECT_EQ(field(taste, DBX__A04101_TASTEN_RNR_OFFSET, 5), number);
    EXPECT_EQ(field(taste, DBX__A04101_ID_RNR_OFFSET, 5), "77");
    EXPECT_EQ(std::string(members.value.vs_sastlninfolist_t_val[position - 2].tlnrnr.tlnrnr), number);
  }

  // A new number moves the group and the presented number of the terminal and its keys.
  ASSERT_EQ(set_number("78"), 0u);
  EXPECT_EQ(group_of("77"), 0u);
  EXPECT_EQ(group_of("78"), group);
  ASSERT_EQ(dbv040__01_get_endgeraet(key, eg, client()), 0u);
  EXPECT_EQ(field(eg, DBX__A04001_ID_RNR_OFFSET, 5), "78");
  uint8_t pos[5] = {key[0], key[1], key[2], key[3], 5};
  uint8_t taste[DBX__R04101_TASTE_SIZE];
  ASSERT_EQ(dbv041__01_get_taste(pos, taste, client()), 0u);
  EXPECT_EQ(field(taste, DBX__A04101_ID_RNR_OFFSET, 5), "78");

  // A prefix of a number in use is too short once the terminal exists.
  EXPECT_EQ(check_number("7"), 0x0Bu);

  ASSERT_EQ(set_number(""), 0u);
  EXPECT_EQ(counts(), baseline);
  // And again: the keys are numbered from "c000" once more.
  ASSERT_EQ(set_number("79"), 0u);
  uint8_t second[5] = {key[0], key[1], key[2], key[3], 2};
  ASSERT_EQ(dbv041__01_get_taste(second, taste, client()), 0u);
  EXPECT_EQ(field(taste, DBX__A04101_TASTEN_RNR_OFFSET, 5), "c000");
}

TEST_F(ServiceEquipment, ARefusedNumberWritesNothing) {
  ASSERT_EQ(kfgr__vs_eg_create2(info(digital_id_, 1, 1, "301")).ok, 1u);
  const auto baseline = census();
  const struct {
    const char* number;
    uint32_t status;
  } cases[] = {{"7x", 12}, {"301", 18}, {"30", 108}, {"3011", 107}};
  for (const auto& c : cases) EXPECT_EQ(set_number(c.number), c.status) << c.number;
  EXPECT_EQ(census(), baseline);
}

}  // namespace
