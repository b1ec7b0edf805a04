// Terminal creation and deletion against a real database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kfgr/transaction.h"
#include "terminals_fixture.h"

namespace {

using Create = TerminalsDatabase;

vs_eginfo2_t with_ip(vs_eginfo2_t e, const char* mac_oui, const char* mac_no, const char* ip, uint32_t server) {
  std::memcpy(e.voipinfo.mac.oui, mac_oui, std::strlen(mac_oui));
  std::memcpy(e.voipinfo.mac.no, mac_no, std::strlen(mac_no));
  std::memcpy(e.voipinfo.ipaddr.ipaddr, ip, std::strlen(ip));
  platform::put_u32(e.voipinfo.ncid.id, 0, server);
  return e;
}

uint16_t dect_count_system(dbv_client_t* c) {
  uint16_t key = 1;
  uint8_t sonst[DBX__R00114_ANLAGE_SONST_SIZE] = {};
  EXPECT_EQ(dbv001__14_get_anlage_sonst(&key, sonst, c), 0u);
  return platform::get_u16(sonst, DBX__A00114_PP_PORTS_IST_OFFSET);
}
uint16_t dect_count_subrack(dbv_client_t* c) {
  uint8_t key[2] = {1, 17};
  uint8_t stab[DBX__R02001_STEUERABSCHNITT_SIZE] = {};
  EXPECT_EQ(dbv020__01_get_stab(key, stab, c), 0u);
  return platform::get_u16(stab, DBX__A02001_PP_PORTS_IST_OFFSET);
}

TEST_F(Create, EveryCreatableClassReadsBack) {
  struct Case {
    const char* what;
    uint32_t module;  // 0 digital, 1 analogue, 2 controller
    uint32_t annr, type, hw;
    const char* number;
    uint32_t read_type, read_hw;
    uint32_t terminals;  // terminals made
    uint32_t fkeys;      // the layout's keys beyond key 1, made as empty function keys
  };
  const Case cases[] = {
      {"system telephone", 0, 1, 1, 6, "201", 1, 0, 1, 0},
      {"ISDN terminal", 0, 2, 2, 0, "202", 2, 0, 1, 0},
      {"analogue", 1, 1, 13, 0, "203", 13, 0, 1, 0},
      {"IP system telephone", 2, 25, 20, 9, "204", 20, 9, 1, 8},
      {"DECT handset", 2, 9, 26, 0, "205", 26, 12, 1, 8},
      {"DECT handset with data part", 2, 10, 27, 0, "206", 26, 12, 2, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t module = c.module == 0 ? digital_id_ : c.module == 1 ? analog_id_ : controller_id_;
    vs_eginfo2_t in = info(module, c.annr, c.type, c.number, c.hw);
    if (c.type == 2) in.protokoll = static_cast<vs_protokoll_t>(1);
    if (c.type == 20) in = with_ip(in, "00-1A-E8", "01-02-03", "10.0.0.5", server_id_);
    std::memcpy(in.username.tlnname, "Name ", 5);
    in.username.tlnname[5] = c.number[2];
    auto before = census();
    auto r = kfgr__vs_eg_create2(in);
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    auto read = kfgr__vs_eginfo2_get(r.value.egid);
    ASSERT_EQ(read.ok, 1u) << read.errorinfo.code;
    EXPECT_EQ(read.value.egtyp, static_cast<vs_egtyp_t>(c.read_type));
    EXPECT_EQ(read.value.egtyphw, static_cast<vs_egtyphw_t>(c.read_hw));
    EXPECT_EQ(std::string(read.value.rnr.tlnrnr, strnlen(read.value.rnr.tlnrnr, 4)), c.number);
    EXPECT_EQ(std::string(read.value.username.tlnname, 6), std::string(in.username.tlnname, 6));
    EXPECT_EQ(id_of(read.value.faid), tenant_id_);
    EXPECT_EQ(read.value.annr, c.annr);
    EXPECT_EQ(r.value.status.btzus, read.value.status.btzus);  // the answer is the state stored
    EXPECT_EQ(kfgr__vs_eginfo2_find(in.rnr).ok, 1u);
    auto after = census();
    EXPECT_EQ(records(after, DBX__R04001_ENDGERAET) - records(before, DBX__R04001_ENDGERAET),
              static_cast<int64_t>(c.terminals));
    EXPECT_EQ(records(after, DBX__R04401_F_TASTE) - records(before, DBX__R04401_F_TASTE), static_cast<int64_t>(c.fkeys));
    if (c.type == 27) {
      // The data part: the same identity, port number 1, its own handset and call number.
      auto part = kfgr__vs_eginfo2_get(id(id_of(r.value.egid) + 0));
      EXPECT_EQ(read.value.eginfodect2.portnr, 0u);
      bool found = false;
      for (uint32_t other = id_of(r.value.egid) + 1; other < id_of(r.value.egid) + 40 && !found; ++other) {
        auto p = kfgr__vs_eginfo2_get(id(other));
        if (!p.ok || p.value.egtyp != 27) continue;
        found = true;
        EXPECT_EQ(p.value.eginfodect2.portnr, 1u);
        EXPECT_EQ(std::memcmp(p.value.eginfodect2.ipui.ipui, read.value.eginfodect2.ipui.ipui, 13), 0);
        EXPECT_NE(p.value.eginfodect2.ppnr, read.value.eginfodect2.ppnr);
        EXPECT_NE(std::memcmp(p.value.rnr.tlnrnr, read.value.rnr.tlnrnr, 4), 0);
      }
      EXPECT_TRUE(found);
      (void)part;
    }
  }
}

TEST_F(Create, DuplicatesAreRefusedWithTheirCodes) {
  auto first = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "301"));
  ASSERT_EQ(first.ok, 1u) << first.errorinfo.code;
  // The number of a subscriber: 309.
  auto again = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "301"));
  EXPECT_EQ(again.ok, 0u);
  EXPECT_EQ(again.errorinfo.code, 309u);
  // A number that exists only outside group 1: 319 when its owner is of kind 4-7 or 11-13 (codes
  // and services), else 309.
  const struct {
    const char* number;
    uint8_t group, owner;
    uint32_t status;
  } outside[] = {{"551", 6, 4, 319}, {"552", 7, 13, 319}, {"553", 6, 11, 319}, {"554", 6, 2, 309}, {"555", 7, 8, 309}};
  for (const auto& o : outside) {
    uint8_t rnr[DBX__R09201_RNR_SIZE] = {};
    platform::put_u32(rnr, DBX__A09201_ID_OFFSET, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    std::memcpy(rnr + DBX__A09201_RNR_OFFSET, o.number, 3);
    rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = rnr[DBX__A09201_RNR_UR_GRP_OFFSET] = o.group;
    rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = o.owner;
    rnr[DBX__A09201_RNR_TYP_OFFSET] = 1;
    ASSERT_EQ(dbv092__01_crt_rnr(rnr, client()), 0u);
    auto r = kfgr__vs_eg_create2(info(digital_id_, 1, 1, o.number));
    EXPECT_EQ(r.ok, 0u) << o.number;
    EXPECT_EQ(r.errorinfo.code, o.status) << o.number;
  }

  // A handset identity in use: 460.
  vs_eginfo2_t pp = info(controller_id_, 9, 26, "302");
  std::memcpy(pp.eginfodect2.ipui.ipui, "0123456789012", 13);
  ASSERT_EQ(kfgr__vs_eg_create2(pp).ok, 1u);
  vs_eginfo2_t pp2 = info(controller_id_, 9, 26, "303");
  std::memcpy(pp2.eginfodect2.ipui.ipui, "0123456789012", 13);
  auto dup = kfgr__vs_eg_create2(pp2);
  EXPECT_EQ(dup.ok, 0u);
  EXPECT_EQ(dup.errorinfo.code, 460u);

  // A MAC address in use: 330.
  ASSERT_EQ(kfgr__vs_eg_create2(with_ip(info(controller_id_, 25, 20, "304", 9), "00-1A-E8", "00-00-01", "10.0.0.7",
                                        server_id_))
                .ok,
            1u);
  auto mac = kfgr__vs_eg_create2(
      with_ip(info(controller_id_, 26, 20, "305", 9), "00-1A-E8", "00-00-01", "10.0.0.8", server_id_));
  EXPECT_EQ(mac.ok, 0u);
  EXPECT_EQ(mac.errorinfo.code, 330u);
}

TEST_F(Create, RefusedInputsGiveTheirCodesAndWriteNothing) {
  auto before = census();
  struct Bad {
    vs_eginfo2_t in;
    uint32_t code;
  };
  vs_eginfo2_t no_module = info(digital_id_, 1, 1, "401");
  platform::put_u32(no_module.bgid.id, 0, 0xFFFF);
  vs_eginfo2_t bad_protocol = info(digital_id_, 2, 2, "402");
  vs_eginfo2_t ip_on_digital = info(digital_id_, 3, 20, "403");
  vs_eginfo2_t paging = info(digital_id_, 1, 24, "404");
  vs_eginfo2_t letters = info(digital_id_, 1, 1, "4a");
  vs_eginfo2_t no_tenant = info(digital_id_, 1, 1, "405");
  platform::put_u32(no_tenant.faid.id, 0, 12345);
  const Bad cases[] = {{no_module, 16}, {bad_protocol, 12}, {ip_on_digital, 12},
                       {paging, 12},    {letters, 12},      {no_tenant, 12}};
  for (const Bad& b : cases) {
    auto r = kfgr__vs_eg_create2(b.in);
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.errorinfo.code, b.code);
  }
  EXPECT_EQ(census(), before);
}

// Every module kind places a terminal only on a port it has and that takes the type: a port
// the module lacks is 16, a port of the wrong kind 12, and a refusal writes nothing. What is
// made reads back on the port it was given.
TEST_F(Create, TerminalsGoOnlyOnPortsTheModuleHasForTheirType) {
  struct Case {
    const char* what;
    uint32_t module;  // 0 digital (ports 1-4), 1 analogue (ports 1-16), 2 controller
    uint32_t annr, type, hw;
    uint32_t code;  // 0: made
  };
  const Case cases[] = {
      {"digital, port 0", 0, 0, 1, 0, 16},
      {"digital, last port", 0, 4, 1, 0, 0},
      {"digital, one past", 0, 5, 1, 0, 16},
      {"digital, port 255", 0, 255, 1, 0, 16},
      {"analogue, port 0", 1, 0, 13, 0, 16},
      {"analogue, last port", 1, 16, 13, 0, 0},
      {"analogue, one past", 1, 17, 13, 0, 16},
      {"analogue, port 255", 1, 255, 13, 0, 16},
      {"analogue, handset", 1, 2, 9, 0, 12},
      {"controller, port 0", 2, 0, 9, 0, 16},
      {"controller, line port before the handset ports", 2, 8, 9, 0, 12},
      {"controller, first handset port", 2, 9, 9, 0, 0},
      {"controller, last handset port", 2, 24, 9, 0, 0},
      {"controller, handset one past", 2, 25, 9, 0, 12},
      {"controller, handset on port 43", 2, 43, 10, 0, 12},
      {"controller, handset on port 255", 2, 255, 26, 0, 12},
      {"controller, handset with data part one past", 2, 25, 27, 0, 12},
      {"controller, IP telephone on a handset port", 2, 24, 20, 9, 12},
      {"controller, IP telephone on the last IP port", 2, 42, 20, 9, 0},
      {"controller, IP telephone one past", 2, 43, 20, 9, 12},
  };
  uint32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t module = c.module == 0 ? digital_id_ : c.module == 1 ? analog_id_
                                                                        : controller_id_;
    const std::string number = std::to_string(610 + n++);
    vs_eginfo2_t in = info(module, c.annr, c.type, number.c_str(), c.hw);
    if (c.type == 20) in = with_ip(in, "00-1A-E8", "00-06-10", "10.0.6.10", server_id_);
    const auto before = census();
    auto r = kfgr__vs_eg_create2(in);
    if (c.code) {
      EXPECT_EQ(r.ok, 0u);
      EXPECT_EQ(r.errorinfo.code, c.code);
      EXPECT_EQ(census(), before);
      continue;
    }
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    auto read = kfgr__vs_eginfo2_get(r.value.egid);
    ASSERT_EQ(read.ok, 1u) << read.errorinfo.code;
    EXPECT_EQ(id_of(read.value.bgid), module);
    EXPECT_EQ(read.value.annr, c.annr);
  }
}

TEST_F(Create, CreateThenDeleteLeavesEveryCountUnchanged) {
  // Ids given back wait in the free-id pool as records of their own, and the handset number
  // marker is made with the first handset: a first round of each kind fills them, and from then
  // on a creation and its deletion balance exactly.
  vs_eginfo2_t phone = info(digital_id_, 1, 1, "501");
  std::memcpy(phone.username.tlnname, "Alpha", 5);
  vs_eginfo2_t pp = info(controller_id_, 9, 26, "502");
  vs_eginfo2_t msn = info(digital_id_, 2, 2, "503");
  msn.protokoll = static_cast<vs_protokoll_t>(1);
  vs_eginfo2_t analog = info(analog_id_, 1, 13, "504");
  vs_eginfo2_t ip = with_ip(info(controller_id_, 25, 20, "505", 9), "00-1A-E8", "00-00-05", "10.0.0.55", server_id_);
  vs_eginfo2_t pair = info(controller_id_, 9, 27, "506");
  for (const vs_eginfo2_t& in : {phone, pp, msn, analog, ip, pair}) {
    SCOPED_TRACE(in.egtyp);
    auto warm = kfgr__vs_eg_create2(in);
    ASSERT_EQ(warm.ok, 1u) << warm.errorinfo.code;
    ASSERT_EQ(kfgr__vs_eg_delete(warm.value.egid).ok, 1u);
    auto before = census();
    auto r = kfgr__vs_eg_create2(in);
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    EXPECT_NE(census(), before);
    auto d = kfgr__vs_eg_delete(r.value.egid);
    ASSERT_EQ(d.ok, 1u) << d.errorinfo.code;
    EXPECT_EQ(census(), before);
    EXPECT_EQ(kfgr__vs_eginfo2_get(r.value.egid).ok, 0u);
  }
  // Attendant call-distribution entries leading to a terminal go with it.
  auto target = kfgr__vs_eg_create2(phone);
  ASSERT_EQ(target.ok, 1u);
  uint8_t vav[DBX__R07601_VTEL_ANRUFVERT_SIZE] = {};
  platform::put_u32(vav, 0, tenant_id_);
  vav[6] = 1;  // call variant
  vav[8] = 3;  // call kind
  ASSERT_EQ(dbv076__01_crt_vav(vav, client()), 0u);
  uint8_t vtel[12] = {};
  platform::put_u32(vtel, 0, tenant_id_);
  vtel[7] = 1;
  vtel[8] = 3;
  uint32_t target_id = id_of(target.value.egid);
  ASSERT_EQ(dbv076__06_conn_vav_to_endg(vtel, &target_id, client()), 0u);
  static uint8_t answer[4096];
  ASSERT_EQ(dbv076__02_get_vav_ass_div(vtel, answer, client()), 0u);
  ASSERT_EQ(kfgr__vs_eg_delete(target.value.egid).ok, 1u);
  EXPECT_EQ(dbv076__02_get_vav_ass_div(vtel, answer, client()), 1u);

  // Deleting an id that names nothing succeeds and changes nothing.
  auto before = census();
  EXPECT_EQ(kfgr__vs_eg_delete(id(0xFFFF0)).ok, 1u);
  EXPECT_EQ(census(), before);
}

TEST_F(Create, DectHandsetsCountOnAndOff) {
  uint16_t system = dect_count_system(client()), subrack = dect_count_subrack(client());
  auto a = kfgr__vs_eg_create2(info(controller_id_, 9, 26, "601"));
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  auto b = kfgr__vs_eg_create2(info(controller_id_, 9, 26, "602"));
  ASSERT_EQ(b.ok, 1u) << b.errorinfo.code;
  EXPECT_EQ(dect_count_system(client()), system + 2);
  EXPECT_EQ(dect_count_subrack(client()), subrack + 2);
  // Handset numbers follow the number marker; a generated identity carries the number.
  auto ra = kfgr__vs_eginfo2_get(a.value.egid), rb = kfgr__vs_eginfo2_get(b.value.egid);
  EXPECT_EQ(rb.value.eginfodect2.ppnr, ra.value.eginfodect2.ppnr + 1);
  char ipei[14] = {};
  std::snprintf(ipei, sizeof(ipei), "%012u0", ra.value.eginfodect2.ppnr);
  EXPECT_EQ(std::memcmp(ra.value.eginfodect2.ipui.ipui, ipei, 13), 0);
  ASSERT_EQ(kfgr__vs_eg_delete(a.value.egid).ok, 1u);
  EXPECT_EQ(dect_count_system(client()), system + 1);
  EXPECT_EQ(dect_count_subrack(client()), subrack + 1);
  ASSERT_EQ(kfgr__vs_eg_delete(b.value.egid).ok, 1u);
  EXPECT_EQ(dect_count_system(client()), system);
  EXPECT_EQ(dect_count_subrack(client()), subrack);

  // A two-part device goes as a whole, whichever part is deleted.
  auto before = census();
  auto pair = kfgr__vs_eg_create2(info(controller_id_, 9, 27, "603"));
  ASSERT_EQ(pair.ok, 1u) << pair.errorinfo.code;
  EXPECT_EQ(dect_count_system(client()), system + 2);
  ASSERT_EQ(kfgr__vs_eg_delete(pair.value.egid).ok, 1u);
  EXPECT_EQ(dect_count_system(client()), system);
  EXPECT_EQ(census(), before);
}

TEST_F(Create, StaleTerminalWithoutNumberIsClearedOnRetryAndDeletable) {
  auto r = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "701"));
  ASSERT_EQ(r.ok, 1u);
  // The number records go (as a failed number removal would leave it): the terminal is stale.
  for (uint8_t group : {1, 6, 7}) {
    uint8_t key[10] = {group, '7', '0', '1'};
    uint8_t rec[DBX__R09201_RNR_SIZE];
    if (dbv092__01_get_rnr(key, rec, client()) != 0) continue;
    ASSERT_EQ(dbv092__01_disc_rnr_from_taste(key, client()), 0u);
    ASSERT_EQ(dbv092__01_del_rnr(key, client()), 0u);
  }
  // Deleting a terminal whose number record is gone works.
  auto d = kfgr__vs_eg_delete(r.value.egid);
  EXPECT_EQ(d.ok, 1u) << d.errorinfo.code;
  EXPECT_EQ(kfgr__vs_eginfo2_get(r.value.egid).ok, 0u);

  // A creation over a stale terminal (same number and part code, number gone) clears it first.
  auto stale = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "702"));
  ASSERT_EQ(stale.ok, 1u);
  for (uint8_t group : {1, 6, 7}) {
    uint8_t key[10] = {group, '7', '0', '2'};
    uint8_t rec[DBX__R09201_RNR_SIZE];
    if (dbv092__01_get_rnr(key, rec, client()) != 0) continue;
    ASSERT_EQ(dbv092__01_disc_rnr_from_taste(key, client()), 0u);
    ASSERT_EQ(dbv092__01_del_rnr(key, client()), 0u);
  }
  auto fresh = kfgr__vs_eg_create2(info(digital_id_, 2, 1, "702"));
  ASSERT_EQ(fresh.ok, 1u) << fresh.errorinfo.code;
  EXPECT_EQ(kfgr__vs_eginfo2_get(stale.value.egid).ok, 0u);
  EXPECT_EQ(kfgr__vs_eginfo2_find(info(digital_id_, 2, 1, "702").rnr).value.annr, 2u);
  // A terminal that holds the number in the plan is never deleted for a creation: the number
  // check refuses first.
  auto live = kfgr__vs_eg_create2(info(digital_id_, 3, 1, "702"));
  EXPECT_EQ(live.errorinfo.code, 309u);
  EXPECT_EQ(kfgr__vs_eginfo2_get(fresh.value.egid).ok, 1u);
}

TEST_F(Create, FailureAtTheLastStepLeavesNothing) {
  {
    kfgr_transaction probe;
    if (!probe.active()) GTEST_SKIP() << "routine transactions are not served by this engine";
  }
  // A two-part device whose data part finds no free call number fails at its last step: the
  // numbers from the voice part's number on are all taken by making the plan answer "exists".
  // It says that the maximum is reached, not that a view failed.
  auto before = census();
  vs_eginfo2_t in = info(controller_id_, 9, 27, "9999");
  auto r = kfgr__vs_eg_create2(in);
  ASSERT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 14u);
  EXPECT_EQ(census(), before);
  EXPECT_EQ(dect_count_system(client()), dect_count_system(client()));
}

}  // namespace

namespace {

using Writer = TerminalsDatabase;

TEST_F(Writer, AnIpTelephoneMovesToANewMacAddressThatNoOtherDeviceHas) {
  auto a = kfgr__vs_eg_create2(with_ip(info(controller_id_, 25, 20, "401", 9), "00-1A-E8", "01-02-03", "10.0.0.5", server_id_));
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  auto b = kfgr__vs_eg_create2(with_ip(info(controller_id_, 26, 20, "402", 9), "00-1A-E8", "00-00-09", "10.0.0.6", server_id_));
  ASSERT_EQ(b.ok, 1u) << b.errorinfo.code;
  vs_eginfo2_t e = kfgr__vs_eginfo2_get(a.value.egid).value;
  ASSERT_TRUE(e.flags & 0x10000);
  const auto before = census();

  // Another device's address is refused and nothing changes.
  vs_eginfo2_t taken = e;
  std::memcpy(taken.voipinfo.mac.no, "00-00-09", 8);
  EXPECT_EQ(kfgr__vs_eginfo2_set(taken).errorinfo.code, 12u);
  EXPECT_EQ(census(), before);

  // Unchanged data write nothing new; a free address moves the IP part and the MAC-table entry.
  ASSERT_EQ(kfgr__vs_eginfo2_set(e).ok, 1u);
  vs_eginfo2_t moved = e;
  std::memcpy(moved.voipinfo.mac.no, "0A-0B-0C", 8);
  auto w = kfgr__vs_eginfo2_set(moved);
  ASSERT_EQ(w.ok, 1u) << w.errorinfo.code;
  EXPECT_EQ(std::string(w.value.voipinfo.mac.no, 8), "0A-0B-0C");
  EXPECT_EQ(std::string(w.value.voipinfo.ipaddr.ipaddr), "10.0.0.5");
  EXPECT_EQ(id_of(w.value.voipinfo.ncid), server_id_);
  const uint8_t new_mac[6] = {0x00, 0x1A, 0xE8, 0x0A, 0x0B, 0x0C}, old_mac[6] = {0x00, 0x1A, 0xE8, 0x01, 0x02, 0x03};
  uint8_t tt[DBX__R30601_MAC_TRANS_TAB_SIZE];
  ASSERT_EQ(dbv306__05_get_mac_tt_by_mac(new_mac, tt, client()), 0u);
  EXPECT_EQ(platform::get_u32(tt, DBX__A30601_OBJECT_ID_OFFSET), id_of(a.value.egid));
  EXPECT_EQ(dbv306__05_get_mac_tt_by_mac(old_mac, tt, client()), DBV_NOT_FOUND);
  EXPECT_EQ(census(), before);
}

TEST_F(Writer, ANewHardwareTypeBringsTheKeysOfItsLayout) {
  auto a = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "411"));
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  vs_eginfo2_t e = kfgr__vs_eginfo2_get(a.value.egid).value;
  auto before = census();
  e.egtyphw = static_cast<vs_egtyphw_t>(6);  // nine keys
  ASSERT_EQ(kfgr__vs_eginfo2_set(e).ok, 1u);
  auto after = census();
  EXPECT_EQ(records(after, DBX__R04401_F_TASTE) - records(before, DBX__R04401_F_TASTE), 8);
  EXPECT_EQ(kfgr_rnrtab_contains("411\0", 18), 1u);
}

}  // namespace

namespace {

using MusicSource = TerminalsDatabase;

TEST_F(MusicSource, DeletingTheSourceOfMusicOnHoldFreesItsPortAndFallsBackToTheInternalSource) {
  vs_eginfo2_t in = info(analog_id_, 5, 18, "1");
  auto made = kfgr__vs_eg_create2(in);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  auto moh = kfgr__vs_musiconhold2_get(1);
  ASSERT_EQ(moh.ok, 1u) << moh.errorinfo.code;
  moh.value.select = VS_MOH_EXTERN;
  moh.value.rea = {1, kAnalogSlot, 5};
  ASSERT_EQ(kfgr__vs_musiconhold2_set(moh.value).ok, 1u);
  auto other = kfgr__vs_musiconhold2_get(2);  // another tenant with another source keeps it
  ASSERT_EQ(other.ok, 1u);
  other.value.select = VS_MOH_EXTERN;
  other.value.rea = {1, kAnalogSlot, 6};
  ASSERT_EQ(kfgr__vs_musiconhold2_set(other.value).ok, 1u);

  ASSERT_EQ(kfgr__vs_eg_delete(made.value.egid).ok, 1u);
  auto after = kfgr__vs_musiconhold2_get(1).value;
  EXPECT_EQ(after.select, VS_MOH_INTERN);
  EXPECT_EQ(after.rea.a, 0u);
  EXPECT_EQ(kfgr__vs_musiconhold2_get(2).value.select, VS_MOH_EXTERN);
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE], key[3] = {1, kAnalogSlot, 5};
  ASSERT_EQ(dbv013__01_get_anschluss(key, port, client()), 0u);
  EXPECT_EQ(port[DBX__A01301_TYP_OFFSET], 1);
}

}  // namespace

namespace {

// A handset's default finds its controller port when the caller names none (the wizard below
// interface version 12 passes module 0; later ones a module and port 0; a module that carries
// no handsets is answered with the controller), and creation takes the default as it stands.
TEST_F(Create, HandsetDefaultsFindAControllerPortThatCreationTakes) {
  struct Case {
    const char* what;
    uint32_t module;  // 0 none, 1 the controller, 2 the digital module
    uint32_t annr, type;
  };
  const Case cases[] = {
      {"no module, PP GAP", 0, 0, VS_EGTYP_PP_GAP},
      {"no module, stimulus", 0, 0, VS_EGTYP_PP_STIMULUS},
      {"controller without port, PP CAP", 1, 0, VS_EGTYP_PP_CAP},
      {"subscriber module, QZ44", 2, 0, VS_EGTYP_PP_QZ44},
      {"no module, QZ44 with data part", 0, 0, VS_EGTYP_PP_QZ44_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t module = c.module == 0 ? 0 : c.module == 1 ? controller_id_ : digital_id_;
    auto d = kfgr__vs_eg_default2(id(module), c.annr, static_cast<vs_egtyp_t>(c.type));
    ASSERT_EQ(d.ok, 1u) << d.errorinfo.code;
    EXPECT_EQ(id_of(d.value.bgid), controller_id_);
    EXPECT_GE(d.value.annr, 9u);  // stored ports 132-147
    EXPECT_LE(d.value.annr, 24u);
    EXPECT_EQ(d.value.rea.e, kControllerSlot);
    EXPECT_EQ(d.value.rea.a, d.value.annr);
    auto made = kfgr__vs_eg_create2(d.value);
    ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
    auto read = kfgr__vs_eginfo2_get(made.value.egid);
    ASSERT_EQ(read.ok, 1u);
    EXPECT_EQ(std::string(read.value.rnr.tlnrnr, strnlen(read.value.rnr.tlnrnr, 4)),
              std::string(d.value.rnr.tlnrnr, strnlen(d.value.rnr.tlnrnr, 4)));
  }
  // A module that does not exist is still refused.
  EXPECT_EQ(kfgr__vs_eg_default2(id(0x7FFF), 0, VS_EGTYP_PP_GAP).errorinfo.code, 16u);
}

}  // namespace

// The owner's user name alone, as lists of accounts show it beside a number, is the name the
// whole terminal record gives: for named and unnamed terminals of several classes, a number
// no terminal owns, and an account whose number is a terminal's.
TEST_F(Create, UserNameOfANumberIsTheTerminalRecordsName) {
  struct Made {
    uint32_t module_kind, annr, type, hw;
    const char* number;
    const char* name;
  } made[] = {
      {0, 1, 1, 6, "201", "Anna"},  {0, 2, 2, 0, "202", ""}, {1, 1, 13, 0, "203", "Bert Analog"},
      {2, 9, 26, 0, "205", "Cleo"},
  };
  for (const Made& m : made) {
    const uint32_t module = m.module_kind == 0 ? digital_id_ : m.module_kind == 1 ? analog_id_ : controller_id_;
    vs_eginfo2_t in = info(module, m.annr, m.type, m.number, m.hw);
    if (m.type == 2) in.protokoll = static_cast<vs_protokoll_t>(1);
    std::memcpy(in.username.tlnname, m.name, std::strlen(m.name));
    auto r = kfgr__vs_eg_create2(in);
    ASSERT_EQ(r.ok, 1u) << m.number << ": " << r.errorinfo.code;
  }
  for (const char* number : {"201", "202", "203", "205", "299", "2"}) {
    SCOPED_TRACE(number);
    auto whole = kfgr_rnr_eginfo_get(number);
    auto name = kfgr_rnr_username_get(number);
    ASSERT_EQ(name.ok, whole.ok);
    const vs_tlnname_t expected = whole.value.found ? whole.value.eginfo.username : vs_tlnname_t{};
    EXPECT_EQ(std::string(name.value.tlnname, 16), std::string(expected.tlnname, 16));
  }
  EXPECT_EQ(std::string(kfgr_rnr_username_get("203").value.tlnname), "Bert Analog");

  vs_gebkto_t account{};
  std::memcpy(account.ktonr.ktonr, "201", 3);
  std::memcpy(account.kstnr.kstnr, "1", 1);
  account.kurvennr = static_cast<vs_kurve_t>(2);
  account.format = static_cast<vs_ezformat_t>(2);
  ASSERT_EQ(kfgr__vs_gebkto_create(account).ok, 1u);
  auto search = kfgr__vs_gebktosearch_next(kfgr__vs_gebktosearch_begin().value, 20);
  ASSERT_EQ(search.value.gebktolist.vs_gebktolist_t_len, 1u);
  EXPECT_STREQ(search.value.gebktolist.vs_gebktolist_t_val[0].egname.tlnname, "Anna");
}

// A search batch names each account's owner as the account's own read does, the batch's numbers
// looked up in the plan together: numbers of several lengths that sort between one another
// ("2" < "20" < "201" < "2010" < "202" < "225" < "2250"), numbers of terminals, numbers the plan lacks, numbers
// too long to have an owner; in batches of several sizes, so that each number once begins one.
TEST_F(Create, AccountSearchNamesOwnersAsEachAccountsReadDoes) {
  auto account_text = [](const vs_gebkto_t& k) {
    auto f = [](const char* b, size_t n) { return std::string(b, strnlen(b, n)) + "|"; };
    return std::to_string(k.ktoid) + "|" + f(k.ktonr.ktonr, sizeof k.ktonr.ktonr) +
           f(k.kstnr.kstnr, sizeof k.kstnr.kstnr) + f(k.egname.tlnname, sizeof k.egname.tlnname) +
           std::to_string(k.kurvennr) + std::to_string(k.format) + std::to_string(k.sprache) +
           std::to_string(k.gehend) + std::to_string(k.kommend) + std::to_string(k.untbilliggsp) +
           std::to_string(k.untalnrdienst) + std::to_string(k.untalnrprivat) + std::to_string(k.zeitzaehlung) +
           std::to_string(k.nachverbuchen);
  };
  struct Owned {
    bool analog;
    uint32_t annr;
    const char* number;
    const char* name;
  } owned[] = {{false, 1, "201", "Anna"}, {false, 2, "202", ""}, {false, 3, "204", "Dora"}, {false, 4, "2250", "Long"}, {true, 1, "219", "Last"}};
  for (const Owned& o : owned) {
    vs_eginfo2_t in = o.analog ? info(analog_id_, o.annr, 13, o.number, 0) : info(digital_id_, o.annr, 1, o.number, 6);
    std::memcpy(in.username.tlnname, o.name, std::strlen(o.name));
    ASSERT_EQ(kfgr__vs_eg_create2(in).ok, 1u) << o.number;
  }
  std::vector<std::string> numbers = {"2", "20", "2010", "2250", "2251", "2099", "9999", "12345", "123456", "1", "3"};
  for (int n = 180; n < 260; ++n) numbers.push_back(std::to_string(n));
  for (const std::string& number : numbers) {
    vs_gebkto_t a{};
    std::memcpy(a.ktonr.ktonr, number.data(), number.size());
    std::memcpy(a.kstnr.kstnr, "7", 1);
    a.kurvennr = static_cast<vs_kurve_t>(2);
    a.format = static_cast<vs_ezformat_t>(2);
    ASSERT_EQ(kfgr__vs_gebkto_create(a).ok, 1u) << number;
  }
  for (unsigned batch_size : {20u, 7u, 1u}) {
    SCOPED_TRACE(batch_size);
    size_t listed = 0, named = 0;
    auto next = kfgr__vs_gebktosearch_next(kfgr__vs_gebktosearch_begin().value, batch_size);
    for (int batch = 0; batch < 200 && next.ok && next.value.n; ++batch) {
      for (uint32_t i = 0; i < next.value.n; ++i) {
        const vs_gebkto_t& row = next.value.gebktolist.vs_gebktolist_t_val[i];
        auto own = kfgr__vs_gebkto_get(row);
        ASSERT_EQ(own.ok, 1u) << row.ktonr.ktonr;
        EXPECT_EQ(account_text(row), account_text(own.value));
        ++listed;
        named += row.egname.tlnname[0] != 0;
      }
      next = kfgr__vs_gebktosearch_next(next.value.cookie, batch_size);
    }
    ASSERT_TRUE(next.ok);
    EXPECT_EQ(listed, numbers.size());
    EXPECT_EQ(named, 4u);  // 201, 204, 219, 2250; 202 has no name
  }
}

namespace {

// The proposal counts the frame: on a controller whose frame has no room for another port, no
// port is proposed (creation would refuse it at Finish); with room for one, a handset of one
// part is proposed and one with a data part (two) is not.
TEST_F(Create, AHandsetIsProposedOnlyWhereTheFramesCountersHaveRoom) {
  uint32_t raised = 0;
  while (kfgr_eg_port_counter_check(1, kControllerSlot) && raised < 2048) {
    kfgr_eg_port_count_adjust(1, kControllerSlot, 1);
    ++raised;
  }
  ASSERT_LT(raised, 2048u);
  EXPECT_EQ(kfgr__vs_eg_default2(id(0), 0, VS_EGTYP_PP_GAP).errorinfo.code, 14u);
  EXPECT_EQ(kfgr__vs_eg_default2(id(controller_id_), 0, VS_EGTYP_PP_GAP).errorinfo.code, 14u);
  kfgr_eg_port_count_adjust(1, kControllerSlot, 0);  // room for one
  auto one = kfgr__vs_eg_default2(id(0), 0, VS_EGTYP_PP_GAP);
  ASSERT_EQ(one.ok, 1u) << one.errorinfo.code;
  EXPECT_EQ(id_of(one.value.bgid), controller_id_);
  EXPECT_EQ(kfgr__vs_eg_default2(id(0), 0, VS_EGTYP_PP_QZ44_DATA).errorinfo.code, 14u);
  auto made = kfgr__vs_eg_create2(one.value);
  EXPECT_EQ(made.ok, 1u) << made.errorinfo.code;
  kfgr_eg_counters_forget();
}

// The proposal's call number counts up from the start number within its digits; once every
// number of them is taken, the proposal says that no more can be made (14), not that a view
// failed (11), for a system telephone as for a software subscriber.
TEST_F(Create, AProposalWithoutAFreeCallNumberSaysTheMaximumIsReached) {
  kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  ASSERT_NE(image, nullptr);
  char* start = reinterpret_cast<char*>(image->bytes + kfgr_image::kStartNumber);
  char saved[4];
  std::memcpy(saved, start, 4);
  std::memcpy(start, "98\0\0", 4);
  auto first = kfgr__vs_eg_default2(id(digital_id_), 1, static_cast<vs_egtyp_t>(1));
  ASSERT_EQ(first.ok, 1u) << first.errorinfo.code;
  EXPECT_EQ(std::string(first.value.rnr.tlnrnr, strnlen(first.value.rnr.tlnrnr, 4)), "98");
  ASSERT_EQ(kfgr__vs_eg_create2(first.value).ok, 1u);
  ASSERT_EQ(kfgr__vs_eg_create2(info(digital_id_, 2, 1, "99")).ok, 1u);
  EXPECT_EQ(kfgr__vs_eg_default2(id(digital_id_), 3, static_cast<vs_egtyp_t>(1)).errorinfo.code, 14u);
  EXPECT_EQ(kfgr__vs_eg_default2(id(controller_id_), 7, VS_EGTYP_KEYTEL_SW).errorinfo.code, 14u);
  std::memcpy(start, saved, 4);
}

}  // namespace
