// H.323 domains (a trunk group with four IP-trunk channels on one controller module) and their
// subscribers (gatekeeper entries: MAC address, domain prefix + own number, time to live).
#include "kfgr/helpers.h"
#include <array>
#include "trunks_fixture.h"

namespace {

using trunktest::id_of;
using trunktest::make_id;

[[maybe_unused]] vs_macaddr_t mac(const char* oui, const char* no) {
  vs_macaddr_t m{};
  std::memcpy(m.oui, oui, std::min<size_t>(std::strlen(oui), 8));
  std::memcpy(m.no, no, std::min<size_t>(std::strlen(no), 8));
  return m;
}

class H323 : public trunktest::Trunks {
 protected:
  vs_h323dominfo_t proposal(const char* name = "Campus", const char* prefix = "77") {
    auto d = kfgr__vs_h323dominfo_default({});
    EXPECT_EQ(d.ok, 1u) << d.errorinfo.code;
    vs_h323dominfo_t in = d.value;
    std::memset(in.name.h323domname, 0, sizeof(in.name.h323domname));
    std::memcpy(in.name.h323domname, name, std::strlen(name));
    in.h323domprefixinfo.prefix = trunktest::code4(prefix);
    return in;
  }
  vs_h323dominfo_t create(const vs_h323dominfo_t& in) {
    auto r = kfgr__vs_h323dom_create(in);
    EXPECT_EQ(r.ok, 1u) << "status " << r.errorinfo.code;
    return r.value;
  }
  // A domain record written directly on a module position (for numbers and names only).
  void raw_domain(uint8_t frame, uint8_t slot, uint8_t dom_nr, const char* name) {
    uint8_t d[DBX__R30201_H323_DOM_SERVER_SIZE] = {};
    platform::put_u32(d, 0, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    d[DBX__A30201_RAHMENNR_OFFSET] = frame;
    d[DBX__A30201_EINBAUPLATZ_OFFSET] = slot;
    d[DBX__A30201_DOM_NR_OFFSET] = dom_nr;
    std::memcpy(d + DBX__A30201_SERV_NAME_OFFSET, name, std::strlen(name));
    ASSERT_EQ(dbv302__01_crt_h323_dom_server(d, client()), 0u);
  }
  // {trunk number, local port, partner port} of each channel, by trunk number.
  std::vector<std::array<uint16_t, 3>> channels(uint32_t trunk_id) {
    std::vector<std::array<uint16_t, 3>> out;
    uint8_t list[16 + 3 * 54] = {};
    platform::put_u16(list, 0, sizeof(list));
    if (dbv070__12_get_bndl_ass_iptr(&trunk_id, list, client()) != 0) return out;
    for (uint32_t i = 0; i < platform::get_u32(list, 4); ++i) {
      uint8_t t[DBX__R30001_IP_TRUNK_SIZE];
      if (dbv300__03_get_ip_trunk(list + 16 + 3 * i, t, client()) != 0) continue;
      out.push_back({platform::get_u16(t, DBX__A30001_TRUNK_NR_OFFSET), platform::get_u16(t, DBX__A30001_IP_PORTNR_OFFSET),
                     platform::get_u16(t, DBX__A30001_PARTNER_IP_PORT_OFFSET)});
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  size_t count_ip_trunks() {
    return records(DBX__C30001_REA, 3, DBX__A30001_RAHMENNR_OFFSET, DBX__R30001_IP_TRUNK_SIZE).size();
  }
  size_t count_h323_ports() {
    size_t n = 0;
    for (const auto& p : records(DBX__C01301_REA, 3, DBX__A01301_RAHMENNR_OFFSET, DBX__R01301_ANSCHLUSS_SIZE))
      n += p[DBX__A01301_TYP_OFFSET] == 20;
    return n;
  }
  size_t count_domains() { return records(DBX__A30201_ID, 4, 0, DBX__R30201_H323_DOM_SERVER_SIZE).size(); }
  size_t count_gateways() {
    return records(DBX__C30301_RE, 2, DBX__A30301_RAHMENNR_OFFSET, DBX__R30301_SIGNAL_GATEWAY_SIZE).size();
  }
  size_t count_entries() { return records(DBX__A30501_ID, 4, 0, DBX__R30501_GK_TRANS_TAB_SIZE).size(); }
};

TEST_F(H323, DomainCreateReadAndDelete) {
  vs_h323dominfo_t in = proposal();
  EXPECT_STREQ(in.name.h323domname, "Campus");
  EXPECT_EQ(in.bg.e, 17u);
  vs_h323dominfo_t made = create(in);
  uint32_t id = id_of(made.h323domid);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(made.domnr, 18u);  // frame 1 + slot 17
  EXPECT_EQ(made.status.btzus, VS_BTZUS_FREIGABE);

  auto got = kfgr__vs_h323dominfo_get(made.h323domid);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(got.value.domnr, 18u);
  EXPECT_STREQ(got.value.name.h323domname, "Campus");
  EXPECT_EQ(id_of(got.value.bg.bgid), id_of(in.bg.bgid));
  EXPECT_EQ(std::string(got.value.h323domprefixinfo.prefix.tlnrnr, 2), "77");
  EXPECT_EQ(got.value.h323domprefixinfo.wahlbewmask, 0x21u);
  EXPECT_EQ(got.value.status.btzus, VS_BTZUS_FREIGABE);
  EXPECT_EQ(got.value.h323domsperrart, VS_H323DOMSPERRART_NONE);
  uint32_t trunk_id = id_of(got.value.ipbndlinfo.bndlid);
  ASSERT_NE(trunk_id, 0u);
  EXPECT_EQ(id_of(made.ipbndlinfo.bndlid), trunk_id);

  // Four channels: trunk numbers 241, 271, ... and UDP ports 8200/8201, 8202/8203, ...
  auto ch = channels(trunk_id);
  ASSERT_EQ(ch.size(), 4u);
  for (uint16_t k = 0; k < 4; ++k) {
    EXPECT_EQ(ch[k][0], 241 + 30 * k);
    EXPECT_EQ(ch[k][1], 8200 + 2 * k);
    EXPECT_EQ(ch[k][2], 8201 + 2 * k);
  }
  EXPECT_EQ(count_h323_ports(), 4u);
  EXPECT_EQ(count_gateways(), 1u);

  ASSERT_EQ(kfgr__vs_h323dom_delete(made.h323domid).ok, 1u);
  EXPECT_EQ(count_trunks(), 0u);
  EXPECT_EQ(count_ip_trunks(), 0u);
  EXPECT_EQ(count_h323_ports(), 0u);
  EXPECT_EQ(count_domains(), 0u);
  EXPECT_EQ(count_gateways(), 0u);
  EXPECT_EQ(kfgr__vs_h323dom_delete(made.h323domid).errorinfo.code, 214u);
  EXPECT_EQ(kfgr__vs_h323dominfo_get(made.h323domid).errorinfo.code, 20u);
}

}  // namespace
