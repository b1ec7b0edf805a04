// Lock requests given by call number: the request lands on the number's owner.
#include <cstring>

#include "records.h"
#include "terminals_fixture.h"

namespace {

class NumberLocks : public TerminalsDatabase {
 protected:
  uint32_t number_id(const char* number) {
    char k[9] = {};
    std::memcpy(k, number, std::strlen(number));
    uint8_t rec[DBX__R09201_RNR_SIZE];
    EXPECT_EQ(dbv092__01_get_rnr(kfgr::rec::RnrKey(1, k).bytes, rec, client()), 0u);
    return platform::get_u32(rec, DBX__A09201_ID_OFFSET);
  }
  uint8_t terminal_mark(uint32_t egid) {
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    EXPECT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
    return eg[DBX__A04001_SERVICE_ANFO_OFFSET];
  }
  uint8_t port_mark(uint8_t slot, uint8_t nr) {
    uint8_t key[3] = {1, slot, nr};
    uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
    EXPECT_EQ(dbv013__01_get_anschluss(key, port, client()), 0u);
    return port[DBX__A01301_SERVICE_ANFO_OFFSET];
  }
};

TEST_F(NumberLocks, ANumbersLockAndUnlockMarkItsTerminalAndNoPort) {
  auto a = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6));
  auto b = kfgr__vs_eg_create2(info(digital_id_, 2, 1, "202", 6));
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  ASSERT_EQ(b.ok, 1u) << b.errorinfo.code;
  const uint32_t ta = id_of(a.value.egid), tb = id_of(b.value.egid);
  ASSERT_EQ(kfgr__vs_lockinfo_unset({VS_LOCKOBJ_EG, a.value.egid, VS_UNLOCKTYPE_USUAL}).ok, 1u);
  ASSERT_EQ(kfgr__vs_lockinfo_unset({VS_LOCKOBJ_EG, b.value.egid, VS_UNLOCKTYPE_USUAL}).ok, 1u);
  const uint8_t ports_before[2] = {port_mark(kDigitalSlot, 1), port_mark(kDigitalSlot, 2)};

  // Both numbers, one after the other, as a selection of two is locked.
  for (const char* n : {"201", "202"}) {
    auto r = kfgr__vs_lockinfo_set({VS_LOCKOBJ_RNR, id(number_id(n)), VS_LOCKTYPE_USUAL});
    ASSERT_EQ(r.ok, 1u) << n << ": " << r.errorinfo.code;
  }
  EXPECT_EQ(terminal_mark(ta), 1);
  EXPECT_EQ(terminal_mark(tb), 1);
  auto r = kfgr__vs_lockinfo_unset({VS_LOCKOBJ_RNR, id(number_id("202")), VS_UNLOCKTYPE_USUAL});
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(terminal_mark(ta), 1);
  EXPECT_EQ(terminal_mark(tb), 0);
  // No port was taken for the number's id.
  EXPECT_EQ(port_mark(kDigitalSlot, 1), ports_before[0]);
  EXPECT_EQ(port_mark(kDigitalSlot, 2), ports_before[1]);
}

// A line key's own number is locked on the key, not on the telephone the key is on; a hunt
// group's number has no key or terminal to lock and is refused, marking nothing.
TEST_F(NumberLocks, AKeysNumberMarksTheKeyAndAHuntGroupsNumberIsRefused) {
  auto phone = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6));
  ASSERT_EQ(phone.ok, 1u) << phone.errorinfo.code;
  const uint32_t terminal = id_of(phone.value.egid);
  ASSERT_EQ(kfgr__vs_lockinfo_unset({VS_LOCKOBJ_EG, phone.value.egid, VS_UNLOCKTYPE_USUAL}).ok, 1u);
  vs_id_t taid{};
  ASSERT_NO_FATAL_FAILURE(add_line_key(phone.value.egid, 3, "7201", taid));
  auto key_mark = [&] {
    uint32_t kid = id_of(taid);
    uint8_t rec[DBX__R04101_TASTE_SIZE];
    EXPECT_EQ(dbv041__01_get_taste_by_id(&kid, rec, client()), 0u);
    return rec[DBX__A04101_SERVICE_ANFO_OFFSET];
  };
  ASSERT_EQ(key_mark(), 0);

  auto r = kfgr__vs_lockinfo_set({VS_LOCKOBJ_RNR, id(number_id("7201")), VS_LOCKTYPE_USUAL});
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(key_mark(), 1);
  EXPECT_EQ(terminal_mark(terminal), 0);
  r = kfgr__vs_lockinfo_unset({VS_LOCKOBJ_RNR, id(number_id("7201")), VS_UNLOCKTYPE_USUAL});
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(key_mark(), 0);

  const vs_sasinfo2_t group = linear_hunt_group("801");
  ASSERT_EQ(kfgr__vs_sas2_create(group).ok, 1u);
  r = kfgr__vs_lockinfo_set({VS_LOCKOBJ_RNR, id(number_id("801")), VS_LOCKTYPE_USUAL});
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 12u);
  EXPECT_EQ(terminal_mark(terminal), 0);
  EXPECT_EQ(key_mark(), 0);
}

TEST_F(NumberLocks, NumbersWithoutALockableOwnerAreRefused) {
  auto a = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6));
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  // A number id of no number, one whose bytes would address the digital module's port 2 (frame
  // 1, slot, port): refused without a mark on that port.
  const uint32_t missing = 1u | kDigitalSlot << 8 | 2u << 16;
  ASSERT_EQ(kfgr__vs_rnpinfo_get(id(missing)).errorinfo.code, 20u);
  const uint8_t port_before = port_mark(kDigitalSlot, 2);
  EXPECT_EQ(kfgr__vs_lockinfo_set({VS_LOCKOBJ_RNR, id(missing), VS_LOCKTYPE_USUAL}).errorinfo.code, 12u);
  EXPECT_EQ(port_mark(kDigitalSlot, 2), port_before);
  // A number of a trunk or tenant kind is no key's or terminal's.
  EXPECT_EQ(kfgr__vs_lockinfo_set({VS_LOCKOBJ_RNR, id(number_id("201")), VS_LOCKTYPE_NONE}).errorinfo.code, 12u);
}

}  // namespace
