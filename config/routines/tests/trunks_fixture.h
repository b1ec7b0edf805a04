// A seeded database for the trunk-group routines' tests: trunk groups made through the creation
// routine, and the record counts and chains the tests compare.
#pragma once

#include <string>

#include "hardware_fixture.h"

namespace trunktest {

using hwtest::id_of;
using hwtest::make_id;

inline vs_tlnrnr_t code4(const char* text) {
  vs_tlnrnr_t c{};
  std::memcpy(c.tlnrnr, text, std::min<size_t>(std::strlen(text), 4));
  return c;
}

class Trunks : public hwtest::Hardware {
 protected:
  // The seeded exchange trunk group (number 1, code "0") goes, so that each test starts from a
  // system without trunk groups.
  void SetUp() override {
    hwtest::Hardware::SetUp();
    uint8_t nr = 1, t[DBX__R07001_BUENDEL_SIZE];
    ASSERT_EQ(dbv070__01_get_buendel(&nr, t, client()), 0u);
    ASSERT_EQ(kfgr__vs_bndl_delete(make_id(platform::get_u32(t, 0))).ok, 1u);
    ASSERT_EQ(count_trunks(), 0u);
  }
  // An input record of a line type with a seizure code ("" for none) and trunk-group number.
  static vs_bndlinfo2_t info(vs_xltgtyp_t type, const char* code, uint32_t nr) {
    vs_bndlinfo2_t in{};
    in.xltgtyp = type;
    switch (type) {
      case VS_XLTGTYP_ASH: case VS_XLTGTYP_S0AS: case VS_XLTGTYP_S2MAS: in.antyp = VS_ANTYP_AS; break;
      case VS_XLTGTYP_S0MSN: in.antyp = VS_ANTYP_S0MSN; break;
      default: in.antyp = VS_ANTYP_FV; break;
    }
    in.fvlayer = in.antyp == VS_ANTYP_FV ? VS_FVLAYER_MMM : VS_FVLAYER_NONE;
    in.vkr = VS_VERK_GEH_KOM_F;
    in.bndlnr = nr;
    if (*code) {
      in.anzbelkz = 1;
      in.arrbelkz[0] = code4(code);
    }
    return in;
  }
  uint32_t create(vs_xltgtyp_t type, const char* code, uint32_t nr, uint32_t overflow = 0) {
    vs_bndlinfo2_t in = info(type, code, nr);
    in.ubndlnr = overflow;
    auto r = kfgr__vs_bndl_create2(in);
    EXPECT_EQ(r.ok, 1u) << "trunk group " << nr << " status " << r.errorinfo.code;
    return id_of(r.value.bndlid);
  }

  // An external line on a port of the seeded modules (slot 3 analogue, slot 4 S0), in the trunk
  // group with that number, with the port's layer-2 services record. An S0 port becomes an
  // ISDN exchange port (type 3), as line creation makes it.
  void line(uint8_t trunk_nr, uint8_t slot, uint8_t port, uint8_t channel, uint8_t type) {
    if (slot == 4) {
      uint8_t key[3] = {1, slot, port}, values[2] = {port, 3};
      ASSERT_EQ(dbv013__14_set_ans_typ_verbanr(key, values, client()), 0u);
    }
    uint8_t l[DBX__R02401_EXTLTG_BKANAL_SIZE] = {};
    platform::put_u32(l, 0, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    platform::put_u16(l, DBX__A02401_LTG_KANAL_OFFSET, static_cast<uint16_t>(slot * 1000 + port * 10 + channel));
    l[DBX__A02401_LTG_KANAL_TYP_OFFSET] = type;
    uint8_t reac[4] = {1, slot, port, channel};
    std::memcpy(l + DBX__A02401_RAHMENNR_OFFSET, reac, 4);
    ASSERT_EQ(dbv024__01_crt_extltg_bkanal(l, client()), 0u);
    ASSERT_EQ(dbv024__01_conn_ltg_to_bndl(reac, &trunk_nr, client()), 0u);
    uint8_t key[4] = {1, slot, port, 0};
    uint8_t l2[DBX__R02101_L2_SERVICES_SIZE] = {};
    if (dbv021__01_get_l2_services(key, l2, client()) == 0) return;
    std::memcpy(l2 + DBX__A02101_RAHMENNR_OFFSET, key, 3);
    ASSERT_EQ(dbv021__01_crt_l2_services(l2, client()), 0u);
  }
  uint32_t trunk_id(uint8_t nr) {
    uint8_t t[DBX__R07001_BUENDEL_SIZE];
    EXPECT_EQ(dbv070__01_get_buendel(&nr, t, client()), 0u);
    return platform::get_u32(t, 0);
  }
  std::vector<uint8_t> trunk(uint8_t nr) {
    std::vector<uint8_t> t(DBX__R07001_BUENDEL_SIZE);
    EXPECT_EQ(dbv070__01_get_buendel(&nr, t.data(), client()), 0u);
    return t;
  }

  size_t count_trunks() { return records(DBX__A07001_ID, 4, 0, DBX__R07001_BUENDEL_SIZE).size(); }
  size_t count_routes() { return records(DBX__A07101_ID, 4, 0, DBX__R07101_LEITWEG_SIZE).size(); }
  size_t count_numbers() { return records(DBX__A09201_ID, 4, 0, DBX__R09201_RNR_SIZE).size(); }
  size_t count_reverse() { return records(DBX__C07701_RUEBEL, 7, 0, DBX__R07701_RUECKW_BELEGUNG_SIZE).size(); }
  size_t count_terminals() { return records(DBX__A04001_ID, 4, 0, DBX__R04001_ENDGERAET_SIZE).size(); }

  // The number record of a code in a group; false when there is none.
  bool number(uint8_t group, const char* code, uint8_t* rec) {
    uint8_t key[10] = {group};
    std::memcpy(key + 1, code, std::strlen(code));
    return dbv092__01_get_rnr(key, rec, client()) == 0;
  }

  // The trunk-group numbers along the chain that holds a trunk group, from its head, as "1,2,3";
  // "" when the trunk group has no route.
  std::string chain_of(uint8_t trunk_nr) {
    uint8_t t[DBX__R07001_BUENDEL_SIZE];
    if (dbv070__01_get_buendel(&trunk_nr, t, client()) != 0) return "?";
    uint32_t id = platform::get_u32(t, 0);
    uint8_t list[16 + 8 * 8] = {};
    platform::put_u16(list, 0, sizeof(list));
    if (dbv070__04_get_bndl_ass_lw(&id, list, client()) != 0 || platform::get_u32(list, 8) == 0) return "";
    uint8_t route[8];
    std::memcpy(route, list + 16, 8);
    for (int guard = 0; route[DBX__A07101_LW_NR_RUECKWAERTS_OFFSET] && guard < 300; ++guard)
      if (dbv071__01_get_leitweg(&route[DBX__A07101_LW_NR_RUECKWAERTS_OFFSET], route, client()) != 0) return "?";
    std::string out;
    for (int guard = 0; guard < 300; ++guard) {
      uint32_t rid = platform::get_u32(route, 0);
      uint8_t owner[16 + DBX__R07001_BUENDEL_SIZE] = {};
      platform::put_u16(owner, 0, sizeof(owner));
      if (dbv071__04_get_lw_ass_bndl(&rid, owner, client()) != 0) return "?";
      if (!out.empty()) out += ",";
      out += std::to_string(owner[16 + DBX__A07001_BUENDEL_NR_OFFSET]);
      uint8_t next = route[DBX__A07101_LW_NR_VORWAERTS_OFFSET];
      if (!next) break;
      if (dbv071__01_get_leitweg(&next, route, client()) != 0) return "?";
    }
    return out;
  }
};

}  // namespace trunktest
