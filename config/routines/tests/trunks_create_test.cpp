// Trunk-group creation and deletion: seizure codes, route chains, the application terminal, and
// all-or-nothing writes.
#include "trunks_fixture.h"

namespace {

using namespace trunktest;

TEST_F(Trunks, FreeCodeGivesNumbersInGroupsOneAndSeven) {
  create(VS_XLTGTYP_S0AS, "", 1);
  size_t numbers = count_numbers();
  uint32_t id = create(VS_XLTGTYP_S0AS, "81", 4);
  uint8_t rec[DBX__R09201_RNR_SIZE];
  for (uint8_t group : {1, 7}) {
    ASSERT_TRUE(number(group, "81", rec)) << int(group);
    EXPECT_EQ(rec[DBX__A09201_RNR_BEW_ERG_OFFSET], 4);
    EXPECT_EQ(rec[DBX__A09201_RNR_TYP_OFFSET], 4);
    EXPECT_EQ(rec[DBX__A09201_RNR_ZUSATZ_OFFSET], 0);
  }
  EXPECT_FALSE(number(2, "81", rec));
  EXPECT_EQ(count_numbers(), numbers + 2);
  EXPECT_EQ(chain_of(4), "");
  auto got = kfgr__vs_bndlinfo2_get(make_id(id));
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.anzbelkz, 1u);
  EXPECT_EQ(std::string(got.value.arrbelkz[0].tlnrnr, 2), "81");
  EXPECT_EQ(got.value.bndlnr, 4u);
}

TEST_F(Trunks, CreationKeepsTheNumberAskedFor) {
  create(VS_XLTGTYP_S0AS, "", 1);
  create(VS_XLTGTYP_S0AS, "", 2);
  vs_bndlinfo2_t in = info(VS_XLTGTYP_S0AS, "", 7);
  auto r = kfgr__vs_bndl_create2(in);
  ASSERT_EQ(r.ok, 1u);
  EXPECT_EQ(r.value.bndlnr, 7u);
  uint8_t nr = 7, t[DBX__R07001_BUENDEL_SIZE];
  EXPECT_EQ(dbv070__01_get_buendel(&nr, t, client()), 0u);
  EXPECT_EQ(kfgr__vs_bndl_create2(in).errorinfo.code, 18u);
}

TEST_F(Trunks, InputChecks) {
  create(VS_XLTGTYP_S2MAS, "82", 9);
  vs_bndlinfo2_t incoming = info(VS_XLTGTYP_S2MAS, "", 10);
  incoming.vkr = VS_VERK_KOM;
  ASSERT_EQ(kfgr__vs_bndl_create2(incoming).ok, 1u);
  struct Case {
    const char* what;
    vs_bndlinfo2_t in;
    uint32_t code;
  };
  std::vector<Case> cases;
  cases.push_back({"number 0", info(VS_XLTGTYP_S0AS, "", 0), 12});
  cases.push_back({"number 256", info(VS_XLTGTYP_S0AS, "", 256), 12});
  auto msn_as = info(VS_XLTGTYP_S0MSN, "", 20);
  msn_as.antyp = VS_ANTYP_AS;
  cases.push_back({"MSN with exchange access", msn_as, 12});
  cases.push_back({"H.323 tie line", info(VS_XLTGTYP_H323_T, "", 20), 12});
  auto in_code = info(VS_XLTGTYP_S0AS, "83", 20);
  in_code.vkr = VS_VERK_KOM;
  cases.push_back({"incoming only with a code", in_code, 12});
  auto over_in = info(VS_XLTGTYP_S0AS, "84", 20);
  over_in.ubndlnr = 10;
  cases.push_back({"incoming-only overflow", over_in, 139});
  auto over_missing = info(VS_XLTGTYP_S0AS, "84", 20);
  over_missing.ubndlnr = 30;
  cases.push_back({"missing overflow", over_missing, 20});
  cases.push_back({"other class on the code", info(VS_XLTGTYP_S0FV, "82", 20), 12});
  auto as_layer = info(VS_XLTGTYP_S0AS, "", 20);
  as_layer.fvlayer = VS_FVLAYER_MMM;
  cases.push_back({"exchange access with a tie-line layer", as_layer, 12});
  auto fv_bare = info(VS_XLTGTYP_S0FV, "", 20);
  fv_bare.fvlayer = VS_FVLAYER_NONE;
  cases.push_back({"tie line without a layer", fv_bare, 12});
  auto over_bare = info(VS_XLTGTYP_S2MAS, "", 20);
  over_bare.ubndlnr = 9;
  cases.push_back({"overflow without a code", over_bare, 12});
  auto free_reverse = info(VS_XLTGTYP_S0FV, "", 20);
  free_reverse.anzrbelkz = 1;
  free_reverse.arrrbelkz[0] = code4("85");
  cases.push_back({"reverse code on no access code", free_reverse, 12});
  // A seizure-code number whose trunk group is gone is an inconsistency, not a free code.
  uint8_t rec[DBX__R09201_RNR_SIZE] = {};
  platform::put_u32(rec, 0, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
  std::memcpy(rec + DBX__A09201_RNR_OFFSET, "86", 2);
  rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = 1;
  rec[DBX__A09201_RNR_BEW_ERG_OFFSET] = 4;
  ASSERT_EQ(dbv092__01_crt_rnr(rec, client()), 0u);
  cases.push_back({"code of a vanished trunk group", info(VS_XLTGTYP_S0AS, "86", 20), 21});
  size_t trunks = count_trunks(), numbers = count_numbers();
  for (auto& c : cases) EXPECT_EQ(kfgr__vs_bndl_create2(c.in).errorinfo.code, c.code) << c.what;
  EXPECT_EQ(count_trunks(), trunks);
  EXPECT_EQ(count_numbers(), numbers);
  create(VS_XLTGTYP_S0AS, "", 255);  // the highest number
}

TEST_F(Trunks, ReusedExchangeCodeBuildsAChain) {
  uint32_t t = create(VS_XLTGTYP_S2MAS, "85", 1);
  // An S2M exchange group on the code goes in front: chain N, T with the codes on N's route.
  create(VS_XLTGTYP_S2MAS, "85", 2);
  EXPECT_EQ(chain_of(1), "2,1");
  uint8_t rec[DBX__R09201_RNR_SIZE];
  for (uint8_t group : {1, 7}) {
    ASSERT_TRUE(number(group, "85", rec));
    EXPECT_EQ(rec[DBX__A09201_RNR_BEW_ERG_OFFSET], 5);
  }
  // An S0 exchange group behind an S2M one: T stays first.
  create(VS_XLTGTYP_S2MAS, "86", 3);
  create(VS_XLTGTYP_S0AS, "86", 4);
  EXPECT_EQ(chain_of(3), "3,4");
  // Both groups still list the code.
  auto got = kfgr__vs_bndlinfo2_get(make_id(t));
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.anzbelkz, 1u);
  EXPECT_EQ(got.value.ubndlnr, 0u);
  uint8_t nr2 = 2, t2[DBX__R07001_BUENDEL_SIZE];
  ASSERT_EQ(dbv070__01_get_buendel(&nr2, t2, client()), 0u);
  EXPECT_EQ(kfgr__vs_bndlinfo2_get(make_id(platform::get_u32(t2, 0))).value.ubndlnr, 1u);
}

TEST_F(Trunks, ChainCodeAndOverflow) {
  create(VS_XLTGTYP_S2MAS, "87", 1);
  create(VS_XLTGTYP_S2MAS, "87", 2);      // chain 2,1
  create(VS_XLTGTYP_S2MAS, "87", 3);      // joins behind the head: 2,3,1
  EXPECT_EQ(chain_of(1), "2,3,1");
  create(VS_XLTGTYP_S2MAS, "", 5);
  create(VS_XLTGTYP_S2MAS, "88", 6, 5);   // new code overflowing into 5: 6,5
  EXPECT_EQ(chain_of(5), "6,5");
  uint8_t rec[DBX__R09201_RNR_SIZE];
  ASSERT_TRUE(number(1, "88", rec));
  EXPECT_EQ(rec[DBX__A09201_RNR_BEW_ERG_OFFSET], 5);
}

TEST_F(Trunks, DeletingTheMiddleOfAChainKeepsItWhole) {
  create(VS_XLTGTYP_S2MAS, "89", 1);
  uint32_t t2 = create(VS_XLTGTYP_S2MAS, "89", 2);
  create(VS_XLTGTYP_S2MAS, "89", 3);
  // Chain 2,3,1: delete 3 from the middle, then the head.
  uint8_t nr3 = 3, t3[DBX__R07001_BUENDEL_SIZE];
  ASSERT_EQ(dbv070__01_get_buendel(&nr3, t3, client()), 0u);
  ASSERT_EQ(chain_of(1), "2,3,1");
  ASSERT_EQ(kfgr__vs_bndl_delete(make_id(platform::get_u32(t3, 0))).ok, 1u);
  EXPECT_EQ(chain_of(1), "2,1");
  uint8_t rec[DBX__R09201_RNR_SIZE];
  ASSERT_TRUE(number(1, "89", rec));
  EXPECT_EQ(rec[DBX__A09201_RNR_BEW_ERG_OFFSET], 5);
  // Deleting the head moves the codes on; the lone route left goes, the codes return to 1.
  ASSERT_EQ(kfgr__vs_bndl_delete(make_id(t2)).ok, 1u);
  EXPECT_EQ(chain_of(1), "");
  ASSERT_TRUE(number(1, "89", rec));
  EXPECT_EQ(rec[DBX__A09201_RNR_BEW_ERG_OFFSET], 4);
  EXPECT_EQ(count_routes(), 0u);
}

// Deleting the tail of a chain: of three the other two stay chained with the codes on the
// route; of two the lone head's route goes and the codes return to its trunk group.
TEST_F(Trunks, DeletingTheTailOfAChainKeepsTheRestOrReturnsTheCodes) {
  uint32_t t1 = create(VS_XLTGTYP_S2MAS, "89", 1);
  create(VS_XLTGTYP_S2MAS, "89", 2);
  uint32_t t3 = create(VS_XLTGTYP_S2MAS, "89", 3);
  ASSERT_EQ(chain_of(2), "2,3,1");
  ASSERT_EQ(kfgr__vs_bndl_delete(make_id(t1)).ok, 1u);
  EXPECT_EQ(chain_of(2), "2,3");
  uint8_t rec[DBX__R09201_RNR_SIZE];
  ASSERT_TRUE(number(1, "89", rec));
  EXPECT_EQ(rec[DBX__A09201_RNR_BEW_ERG_OFFSET], 5);
  ASSERT_EQ(kfgr__vs_bndl_delete(make_id(t3)).ok, 1u);
  EXPECT_EQ(chain_of(2), "");
  EXPECT_EQ(count_routes(), 0u);
  ASSERT_TRUE(number(1, "89", rec));
  EXPECT_EQ(rec[DBX__A09201_RNR_BEW_ERG_OFFSET], 4);
}

TEST_F(Trunks, DeleteRemovesCodesAndIsQuietForUnknownIds) {
  create(VS_XLTGTYP_S0AS, "", 1);  // the first group brings the application terminal
  size_t numbers = count_numbers(), trunks = count_trunks();
  uint32_t id = create(VS_XLTGTYP_S0AS, "90", 2);
  vs_rbelkzinfo_t rb{make_id(id), code4("90"), 4, 0, 0, 0};
  ASSERT_EQ(kfgr__vs_rbelkzinfo_set(rb).ok, 1u);
  EXPECT_EQ(count_reverse(), 2u);
  ASSERT_EQ(kfgr__vs_bndl_delete(make_id(id)).ok, 1u);
  EXPECT_EQ(count_numbers(), numbers);
  EXPECT_EQ(count_trunks(), trunks);
  EXPECT_EQ(count_reverse(), 0u);
  EXPECT_EQ(kfgr__vs_bndl_delete(make_id(id)).ok, 1u);
  EXPECT_EQ(kfgr__vs_bndl_delete(make_id(4242)).ok, 1u);
}

TEST_F(Trunks, FirstTrunkGroupCreatesTheApplicationTerminal) {
  // The controller's application port, which module creation makes for every controller.
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  ASSERT_TRUE(read_port(1, static_cast<uint8_t>(kfgr_system_slot_get()), kfgr_egtyp_map(5), port));
  size_t terminals = count_terminals();
  create(VS_XLTGTYP_S0AS, "", 1);
  ASSERT_EQ(count_terminals(), terminals + 1);
  auto all = records(DBX__A04001_ID, 4, 0, DBX__R04001_ENDGERAET_SIZE);
  bool found = false;
  for (auto& eg : all)
    if (eg[DBX__A04001_TYP_OFFSET] == 6 && std::memcmp(eg.data() + DBX__A04001_RNR_OFFSET, "c000", 4) == 0) found = true;
  EXPECT_TRUE(found);
  create(VS_XLTGTYP_S0AS, "", 2);
  EXPECT_EQ(count_terminals(), terminals + 1);
}

TEST_F(Trunks, CreationFailingPartWayLeavesEveryCountUnchanged) {
  if (!transactions_served()) GTEST_SKIP() << "routine transactions are not served by this engine";
  create(VS_XLTGTYP_S2MAS, "", 1);
  // "92" is free as a code, but the numbering plan refuses it in groups 1 and 7 (a longer number
  // begins with it): the creation fails after its trunk-group record, having made no number.
  for (uint8_t group : {1, 7}) {
    uint8_t rec[DBX__R09201_RNR_SIZE] = {};
    platform::put_u32(rec, 0, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    std::memcpy(rec + DBX__A09201_RNR_OFFSET, "921", 3);
    rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = group;
    rec[DBX__A09201_RNR_BEW_ERG_OFFSET] = 1;
    ASSERT_EQ(dbv092__01_crt_rnr(rec, client()), 0u);
  }
  size_t trunks = count_trunks(), routes = count_routes(), numbers = count_numbers(), reverse = count_reverse();
  vs_bndlinfo2_t in = info(VS_XLTGTYP_S2MAS, "92", 3);
  in.ubndlnr = 1;
  auto r = kfgr__vs_bndl_create2(in);
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 11u);
  EXPECT_EQ(count_trunks(), trunks);
  EXPECT_EQ(count_routes(), routes);
  EXPECT_EQ(count_numbers(), numbers);
  EXPECT_EQ(count_reverse(), reverse);
  EXPECT_EQ(chain_of(1), "");
  EXPECT_EQ(kfgr_rnrtab_contains("92\0\0", 3), 0u);
}

}  // namespace
