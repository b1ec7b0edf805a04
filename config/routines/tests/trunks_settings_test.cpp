// Trunk-group settings on shared ports and lines: analogue exchange settings, ISDN settings and
// software switches.
#include "trunks_fixture.h"

namespace {

using namespace trunktest;

TEST_F(Trunks, SoftwareSwitchesOnAnAnalogueGroupWriteTheTextAndAnswer19) {
  uint32_t id = create(VS_XLTGTYP_ASH, "", 1);
  vs_swschalter3_t sw{};
  std::memcpy(sw.swschalter, "0101", 4);
  auto r = kfgr__vs_swschalter3_set(make_id(id), sw);
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 19u);
  auto got = kfgr__vs_swschalter3_get(make_id(id));
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(std::string(got.value.swschalter, 4), "0101");
  EXPECT_EQ(kfgr__vs_swschalter3_get(make_id(4242)).errorinfo.code, 20u);
}

TEST_F(Trunks, SoftwareSwitchesReachEveryPortOfAnIsdnGroup) {
  uint32_t id = create(VS_XLTGTYP_S0AS, "", 1);
  create(VS_XLTGTYP_S0AS, "", 2);
  line(1, 4, 1, 1, VS_XLTGTYP_S0AS);
  line(2, 4, 1, 2, VS_XLTGTYP_S0AS);  // shares port 4/1 with trunk group 1
  vs_swschalter3_t sw{};
  std::memcpy(sw.swschalter, "11", 2);
  ASSERT_EQ(kfgr__vs_swschalter3_set(make_id(id), sw).ok, 1u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(trunk(2).data() + DBX__A07001_SW_SCHALTER_OFFSET)), "11");
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  ASSERT_TRUE(read_port(1, 4, 1, port));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(port + DBX__A01301_SW_SCHALTER_OFFSET)), "11");
}

TEST_F(Trunks, IsdnSettingsPointToMultipoint) {
  uint32_t s2m = create(VS_XLTGTYP_S2MAS, "", 1);
  uint32_t msn = create(VS_XLTGTYP_S0MSN, "", 2);
  line(1, 4, 1, 1, VS_XLTGTYP_S2MAS);
  line(2, 4, 2, 1, VS_XLTGTYP_S0MSN);
  auto p2p = trunk(2);
  p2p[DBX__A07001_KONF_PTP_PTMP_OFFSET] = 1;  // the MSN group starts point to point too
  uint8_t nr = 2;
  ASSERT_EQ(dbv070__01_set_buendel(&nr, p2p.data(), client()), 0u);
  auto in = kfgr__vs_sxxbndlinfoex3_get(make_id(s2m));
  ASSERT_EQ(in.ok, 1u);
  ASSERT_EQ(in.value.konfig, VS_KONFIG_PTP);
  in.value.konfig = VS_KONFIG_PTMP;
  auto snapshot = trunk(1);
  EXPECT_EQ(kfgr__vs_sxxbndlinfoex3_set(in.value).errorinfo.code, 165u);
  EXPECT_EQ(trunk(1), snapshot);
  auto m = kfgr__vs_sxxbndlinfoex3_get(make_id(msn));
  ASSERT_EQ(m.ok, 1u);
  m.value.konfig = VS_KONFIG_PTMP;
  m.value.protokoll = VS_PROTOKOLL_PTN_QSIG;  // no exchange protocol: the default takes its place
  auto written = kfgr__vs_sxxbndlinfoex3_set(m.value);
  ASSERT_EQ(written.ok, 1u) << written.errorinfo.code;
  auto after = trunk(2);
  EXPECT_EQ(after[DBX__A07001_KONF_PTP_PTMP_OFFSET], 2);
  EXPECT_EQ(after[DBX__A07001_PROT_STANDARD_OFFSET], 1);
  EXPECT_EQ(after[DBX__A07001_TEI_OFFSET], 1);  // an MSN group's TEI 0 becomes 1
  // Without a line the settings cannot be written.
  uint32_t bare = create(VS_XLTGTYP_S2MAS, "", 3);
  auto b = kfgr__vs_sxxbndlinfoex3_get(make_id(bare));
  EXPECT_EQ(kfgr__vs_sxxbndlinfoex3_set(b.value).errorinfo.code, 20u);
}

TEST_F(Trunks, AnalogueSettingsReachSharedPorts) {
  uint32_t id = create(VS_XLTGTYP_ASH, "", 1);
  create(VS_XLTGTYP_ASH, "", 2);
  line(1, 3, 1, 1, VS_XLTGTYP_ASH);
  line(2, 3, 1, 2, VS_XLTGTYP_ASH);
  auto d = kfgr__vs_hkzbndlinfoex_default();
  ASSERT_EQ(d.ok, 1u);
  vs_hkzbndlinfoex_t in = d.value;
  in.bndlid = make_id(id);
  in.hterk = vs_bool_true;
  in.gganr = 20;  // out of range: kept
  auto before = trunk(2);
  ASSERT_EQ(kfgr__vs_hkzbndlinfoex_set(in).ok, 1u);
  uint8_t l[DBX__R02401_EXTLTG_BKANAL_SIZE];
  uint8_t reac[4] = {1, 3, 1, 2};
  ASSERT_EQ(dbv024__01_get_extltg_bkanal(reac, l, client()), 0u);
  EXPECT_EQ(l[DBX__A02401_ERKENNE_HOERTON_OFFSET], 1);
  EXPECT_EQ(trunk(2)[DBX__A07001_GRP_NR_GASPERRE_OFFSET], before[DBX__A07001_GRP_NR_GASPERRE_OFFSET]);
  auto got = kfgr__vs_hkzbndlinfoex_get(make_id(id));
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.hterk, vs_bool_true);
  EXPECT_EQ(id_of(got.value.faid), id_of(d.value.faid));
  in.faid = make_id(4242);
  EXPECT_EQ(kfgr__vs_hkzbndlinfoex_set(in).errorinfo.code, 12u);
  uint32_t bare = create(VS_XLTGTYP_ASH, "", 3);
  auto b = kfgr__vs_hkzbndlinfoex_get(make_id(bare));
  ASSERT_EQ(b.ok, 1u);
  EXPECT_EQ(b.value.mfvwahl, vs_bool_false);
  in.bndlid = make_id(bare);
  in.faid = d.value.faid;
  EXPECT_EQ(kfgr__vs_hkzbndlinfoex_set(in).errorinfo.code, 20u);
}

}  // namespace
