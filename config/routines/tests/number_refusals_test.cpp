// A terminal whose number an ACD user or a voice box still relies on is neither deleted nor
// loses its number, whichever way it is asked for.
#include <gtest/gtest.h>

#include <cstring>

#include "numbers_fixture.h"
#include "records.h"

namespace {

class NumberRefusals : public NumbersDatabase {
 protected:
  uint32_t number_id(const char* digits) {
    char n[9] = {};
    std::memcpy(n, digits, std::strlen(digits));
    uint8_t rec[DBX__R09201_RNR_SIZE];
    EXPECT_EQ(dbv092__01_get_rnr(kfgr::rec::RnrKey(1, n).bytes, rec, client()), 0u);
    return platform::get_u32(rec, DBX__A09201_ID_OFFSET);
  }
  // A user linked to a number, with its call-distribution group.
  void user_on(const char* digits, uint16_t acd_group) {
    uint8_t user[DBX__R24101_BENUTZER_SIZE] = {};
    uint32_t uid = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    platform::put_u32(user, DBX__A24101_ID_OFFSET, uid);
    platform::put_u16(user, DBX__A24101_APPL_ROLLE_OFFSET, acd_group);
    std::memcpy(user + DBX__A24101_LOGINNAME_OFFSET, digits, std::strlen(digits));
    ASSERT_EQ(dbv241__01_crt_benutzer(user, client()), 0u);
    char n[9] = {};
    std::memcpy(n, digits, std::strlen(digits));
    ASSERT_EQ(dbv092__12_conn_rnr_to_benutzer(kfgr::rec::RnrKey(1, n).bytes, &uid, client()), 0u);
  }
  // A voice box linked to a number whose own number reference is `first`.
  void box_on(const char* digits, uint32_t first) {
    uint8_t box[DBX__R24301_SPRACHBOX_SIZE] = {};
    uint32_t box_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    platform::put_u32(box, DBX__A24301_ID_OFFSET, box_id);
    platform::put_u32(box, DBX__A24301_FST_RNR_ID_OFFSET, first);
    std::memcpy(box + DBX__A24301_FST_RNR_OFFSET, digits, std::strlen(digits));
    ASSERT_EQ(dbv243__01_crt_sprachbox(box, client()), 0u);
    char n[9] = {};
    std::memcpy(n, digits, std::strlen(digits));
    ASSERT_EQ(dbv092__13_conn_rnr_to_ivmbox(kfgr::rec::RnrKey(1, n).bytes, &box_id, client()), 0u);
  }
  static vs_rnpdependencies_arg_t dep(uint32_t v, vs_rnpidtyp_t type) {
    vs_rnpdependencies_arg_t a{};
    platform::put_u32(a.identifier.id, 0, v);
    a.rnpidtype = type;
    return a;
  }
  // Every way of removing the terminal is refused with `code` and changes nothing.
  void refused_everywhere(uint32_t egid, uint32_t code) {
    auto before = census();
    struct Way {
      const char* what;
      kfgr_status_t status;
    } ways[] = {
        {"terminal deletion", kfgr__vs_eg_delete(id(egid))},
        {"number removal by terminal", kfgr__vs_rnprnr_delete(dep(egid, VS_RNPIDTYP_EG))},
    };
    for (const Way& w : ways) {
      SCOPED_TRACE(w.what);
      EXPECT_EQ(w.status.ok, 0u);
      EXPECT_EQ(w.status.errorinfo.code, code);
    }
    EXPECT_EQ(census(), before);
  }
};

TEST_F(NumberRefusals, AnAcdUsersTerminalStays) {
  uint32_t agent = msn_phone(2, "202");
  user_on("202", 3);
  refused_everywhere(agent, 356);
  // A user without a call-distribution group does not hold the terminal.
  uint32_t plain = msn_phone(3, "203");
  user_on("203", 0);
  auto gone = kfgr__vs_rnprnr_delete(dep(plain, VS_RNPIDTYP_EG));
  EXPECT_EQ(gone.ok, 1u) << gone.errorinfo.code;
  EXPECT_FALSE(number_exists(1, "203"));
}

TEST_F(NumberRefusals, AVoiceBoxOnTheTerminalsOwnNumberKeepsIt) {
  uint32_t boxed = msn_phone(2, "202");
  box_on("202", number_id("202"));
  refused_everywhere(boxed, 355);
  // A box linked to the number but belonging to another first number does not hold it.
  uint32_t other = msn_phone(3, "203");
  box_on("203", number_id("202"));
  auto gone = kfgr__vs_eg_delete(id(other));
  EXPECT_EQ(gone.ok, 1u) << gone.errorinfo.code;
}

}  // namespace
