// Trunk-group record write: access-type changes over shared ports, checks, and the overflow link.
#include "trunks_fixture.h"

namespace {

using namespace trunktest;

TEST_F(Trunks, ExchangeToTieLineTurnsSharedGroupsPortsAndLines) {
  uint32_t id = create(VS_XLTGTYP_S0AS, "", 1);
  create(VS_XLTGTYP_S0AS, "", 2);
  line(1, 4, 1, 1, VS_XLTGTYP_S0AS);
  line(2, 4, 1, 2, VS_XLTGTYP_S0AS);
  auto in = kfgr__vs_bndlinfo2_get(make_id(id));
  ASSERT_EQ(in.ok, 1u);
  in.value.antyp = VS_ANTYP_FV;
  in.value.fvlayer = VS_FVLAYER_MMM;
  in.value.xltgtyp = VS_XLTGTYP_S0FV;
  in.value.vkr = VS_VERK_GEH_KOM_E;
  std::memcpy(in.value.gegenanlage.standort, "Werk 2", 6);
  ASSERT_EQ(kfgr__vs_bndlinfo2_set(in.value).ok, 1u);
  for (uint8_t nr : {1, 2}) {
    auto t = trunk(nr);
    EXPECT_EQ(t[DBX__A07001_LEITUNGS_TYP_OFFSET], VS_XLTGTYP_S0FV) << int(nr);
    EXPECT_EQ(t[DBX__A07001_LAYER1_OFFSET], 1);
    EXPECT_EQ(t[DBX__A07001_LAYER3_OFFSET], 1);
  }
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  ASSERT_TRUE(read_port(1, 4, 1, port));
  EXPECT_EQ(port[DBX__A01301_TYP_OFFSET], 8);
  uint8_t l[DBX__R02401_EXTLTG_BKANAL_SIZE];
  uint8_t reac[4] = {1, 4, 1, 2};
  ASSERT_EQ(dbv024__01_get_extltg_bkanal(reac, l, client()), 0u);
  EXPECT_EQ(l[DBX__A02401_LTG_KANAL_TYP_OFFSET], VS_XLTGTYP_S0FV);
  auto back = kfgr__vs_bndlinfo2_get(make_id(id));
  EXPECT_EQ(back.value.fvlayer, VS_FVLAYER_MMM);
  EXPECT_STREQ(back.value.gegenanlage.standort, "Werk 2");
}

TEST_F(Trunks, WriteRefusalsChangeNothing) {
  uint32_t id = create(VS_XLTGTYP_S2MFV, "95", 1);
  create(VS_XLTGTYP_S2MFV, "95", 2);  // 1 now sits in a chain
  line(1, 4, 3, 1, VS_XLTGTYP_S2MFV);
  uint32_t ex = create(VS_XLTGTYP_S2MAS, "", 3);
  line(3, 4, 4, 1, VS_XLTGTYP_S2MAS);
  uint32_t bare = create(VS_XLTGTYP_S2MAS, "", 4);
  auto tie = kfgr__vs_bndlinfo2_get(make_id(id)).value;
  auto exch = kfgr__vs_bndlinfo2_get(make_id(ex)).value;
  struct Case {
    const char* what;
    vs_bndlinfo2_t in;
    uint32_t code;
  };
  std::vector<Case> cases;
  auto to_exchange = tie;
  to_exchange.antyp = VS_ANTYP_AS;
  to_exchange.fvlayer = VS_FVLAYER_NONE;
  to_exchange.vkr = VS_VERK_GEH_KOM_F;
  cases.push_back({"tie line in a chain to exchange", to_exchange, 139});
  auto xxm = tie;
  xxm.fvlayer = VS_FVLAYER_XXM;
  cases.push_back({"IP layer form", xxm, 12});
  auto both = exch;
  both.vkr = VS_VERK_GEH_KOM;
  cases.push_back({"both directions on S2M exchange", both, 12});
  auto taken = exch;
  taken.bndlnr = 2;
  cases.push_back({"number of another trunk group", taken, 18});
  auto no_lines = kfgr__vs_bndlinfo2_get(make_id(bare)).value;
  cases.push_back({"trunk group without lines", no_lines, 20});
  auto self_overflow = exch;
  self_overflow.ubndlnr = 3;
  cases.push_back({"overflow into itself", self_overflow, 12});
  auto snapshot = trunk(1), snapshot3 = trunk(3);
  for (auto& c : cases) EXPECT_EQ(kfgr__vs_bndlinfo2_set(c.in).errorinfo.code, c.code) << c.what;
  EXPECT_EQ(trunk(1), snapshot);
  EXPECT_EQ(trunk(3), snapshot3);
}

// The display-in-system state (the record's reserve4) is stored with the trunk group: given on
// creation, then each of its three states written and read back, nothing else of the group moved.
TEST_F(Trunks, DisplayInSystemStateIsStored) {
  vs_bndlinfo2_t made = info(VS_XLTGTYP_S2MAS, "96", 1);
  made.reserve4 = VS_TRISTATE_ON;
  auto r = kfgr__vs_bndl_create2(made);
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  const vs_id_t id = r.value.bndlid;
  line(1, 4, 1, 1, VS_XLTGTYP_S2MAS);
  EXPECT_EQ(kfgr__vs_bndlinfo2_get(id).value.reserve4, VS_TRISTATE_ON);
  for (vs_tristate_t state : {VS_TRISTATE_INDETERMINATE, VS_TRISTATE_OFF, VS_TRISTATE_ON}) {
    auto in = kfgr__vs_bndlinfo2_get(id).value;
    in.reserve4 = state;
    ASSERT_EQ(kfgr__vs_bndlinfo2_set(in).ok, 1u) << state;
    auto back = kfgr__vs_bndlinfo2_get(id).value;
    EXPECT_EQ(back.reserve4, state);
    back.reserve4 = in.reserve4;
    EXPECT_EQ(std::memcmp(&back, &in, sizeof in), 0) << state;
  }
}

TEST_F(Trunks, OverflowIsSetAndCut) {
  uint32_t a = create(VS_XLTGTYP_S2MAS, "96", 1);
  create(VS_XLTGTYP_S2MAS, "97", 2);
  line(1, 4, 1, 1, VS_XLTGTYP_S2MAS);
  auto in = kfgr__vs_bndlinfo2_get(make_id(a)).value;
  in.ubndlnr = 2;
  ASSERT_EQ(kfgr__vs_bndlinfo2_set(in).ok, 1u);
  EXPECT_EQ(chain_of(1), "1,2");
  uint8_t rec[DBX__R09201_RNR_SIZE];
  ASSERT_TRUE(number(1, "96", rec));
  EXPECT_EQ(rec[DBX__A09201_RNR_BEW_ERG_OFFSET], 5);
  EXPECT_EQ(kfgr__vs_bndlinfo2_get(make_id(a)).value.ubndlnr, 2u);
  in.ubndlnr = 0;
  ASSERT_EQ(kfgr__vs_bndlinfo2_set(in).ok, 1u);
  EXPECT_EQ(chain_of(1), "");
  EXPECT_EQ(count_routes(), 0u);
  ASSERT_TRUE(number(1, "96", rec));
  EXPECT_EQ(rec[DBX__A09201_RNR_BEW_ERG_OFFSET], 4);
  ASSERT_TRUE(number(1, "97", rec));
  EXPECT_EQ(rec[DBX__A09201_RNR_BEW_ERG_OFFSET], 4);
}

}  // namespace
