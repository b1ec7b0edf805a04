// Seizure codes and reverse seizure codes of trunk groups, and the trunk-group record as read.
#include <algorithm>

#include "trunks_fixture.h"

namespace {

using namespace trunktest;

// Checks codes of trunk groups at three levels: the answer of the kfgr__ routine, the number
// records in the database and the in-memory number table. A code is handed over with a mask of
// permission groups, and the routine keeps one number record for each group in it, so changing the
// mask adds or removes records. Refusals are therefore tested by their error code and by an
// unchanged count of records. Reverse codes work differently: their records can be tied to several
// trunk groups at once and are counted apart. Later tests read the trunk-group record itself, also
// after changing its bytes directly.
vs_belkzinfo_t code_info(uint32_t trunk, const char* code, uint32_t mask, vs_belegungsart_t kind = VS_BELART_NONE) {
  vs_belkzinfo_t b{};
  b.bndlid = make_id(trunk);
  b.belkz = code4(code);
  b.belegungsart = kind;
  b.wahlbewmask = mask;
  return b;
}

TEST_F(Trunks, SeizureCodeAddChangeRemove) {
  uint32_t id = create(VS_XLTGTYP_S0AS, "", 1);
  // 0x21 has bits 0 and 5 set, which stand for permission groups 1 and 7.
  ASSERT_EQ(kfgr__vs_belkzinfo_set(code_info(id, "71", 0x21)).ok, 1u);
  auto list = kfgr__vs_belkzinfolist_get(make_id(id));
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_belkzinfolist_t_len, 1u);
  EXPECT_EQ(list.value.vs_belkzinfolist_t_val[0].wahlbewmask, 0x21u);
  // The table is asked with a four-byte number, so short codes are padded with zero bytes.
  EXPECT_EQ(kfgr_rnrtab_contains("71\0\0", 3), 1u);
  // Groups 1 and 7 down to group 1: the group-7 number goes, group 1 takes the new kind.
  ASSERT_EQ(kfgr__vs_belkzinfo_set(code_info(id, "71", 0x01, VS_BELART_OHNE_NACHWAHL_EXTERN)).ok, 1u);
  uint8_t rec[DBX__R09201_RNR_SIZE];
  EXPECT_FALSE(number(7, "71", rec));
  // number() also fills rec, which the next check reads, so a miss must end the test here.
  ASSERT_TRUE(number(1, "71", rec));
  EXPECT_EQ(rec[DBX__A09201_RNR_ZUSATZ_OFFSET], VS_BELART_OHNE_NACHWAHL_EXTERN);
  // Removing a code the trunk group does not have changes nothing.
  size_t numbers = count_numbers();
  ASSERT_EQ(kfgr__vs_belkzinfo_unset(code_info(id, "72", 0x21)).ok, 1u);
  EXPECT_EQ(count_numbers(), numbers);
  // The mask still names group 7, which has no number any more; that is no error. With the last
  // number gone, the table entry goes too.
  ASSERT_EQ(kfgr__vs_belkzinfo_unset(code_info(id, "71", 0x21)).ok, 1u);
  EXPECT_FALSE(number(1, "71", rec));
  EXPECT_EQ(kfgr_rnrtab_contains("71\0\0", 3), 0u);
}

TEST_F(Trunks, SeizureCodeRefusals) {
  uint32_t id = create(VS_XLTGTYP_S0AS, "", 1);
  vs_bndlinfo2_t incoming = info(VS_XLTGTYP_S0AS, "", 2);
  incoming.vkr = VS_VERK_KOM;
  uint32_t in_id = id_of(kfgr__vs_bndl_create2(incoming).value.bndlid);
  create(VS_XLTGTYP_S0AS, "73", 3);
  // A longer number in groups 1 and 7 makes "74" too short there: no number can be made.
  for (uint8_t group : {1, 7}) {
    uint8_t rec[DBX__R09201_RNR_SIZE] = {};
    // The record starts with an id of its own, taken from the supply of free ones.
    platform::put_u32(rec, 0, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    std::memcpy(rec + DBX__A09201_RNR_OFFSET, "741", 3);
    rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = group;
    rec[DBX__A09201_RNR_BEW_ERG_OFFSET] = 1;
    ASSERT_EQ(dbv092__01_crt_rnr(rec, client()), 0u);
  }
  // Counted after the preparations, so only the refused calls can make a difference.
  size_t numbers = count_numbers();
  struct Case {
    const char* what;
    vs_belkzinfo_t in;
    uint32_t code;
  } cases[] = {
      {"code of another trunk group", code_info(id, "73", 0x01), 18},
      {"refused by the numbering plan", code_info(id, "74", 0x21), 12},
      {"incoming-only trunk group", code_info(in_id, "75", 0x21), 12},
      {"unknown trunk group", code_info(4242, "75", 0x21), 20},
      {"a code that is no number", code_info(id, "7*", 0x21), 12},
  };
  for (auto& c : cases) EXPECT_EQ(kfgr__vs_belkzinfo_set(c.in).errorinfo.code, c.code) << c.what;
  EXPECT_EQ(count_numbers(), numbers);
  // The in-memory table must be free as well: an entry left behind by a refused call would keep
  // the code taken.
  EXPECT_EQ(kfgr_rnrtab_contains("74\0\0", 3), 0u);
  EXPECT_EQ(kfgr_rnrtab_contains("7*\0\0", 3), 0u);
}

// A new code of an unused number takes the seizure kind of its trunk type.
TEST_F(Trunks, TheDefaultSeizureKindFollowsTheTrunkType) {
  const struct {
    vs_xltgtyp_t type;
    vs_belegungsart_t kind;
  } cases[] = {{VS_XLTGTYP_ASH, VS_BELART_NONE},
               {VS_XLTGTYP_S0AS, VS_BELART_NONE},
               {VS_XLTGTYP_S2MAS, VS_BELART_NONE},
               {VS_XLTGTYP_S0MSN, VS_BELART_NONE},
               {VS_XLTGTYP_QSIGIP, VS_BELART_MIT_NACHWAHL_ALLGEMEIN},
               {VS_XLTGTYP_H323, VS_BELART_MIT_NACHWAHL_INTERN},
               {VS_XLTGTYP_SIP, VS_BELART_OHNE_NACHWAHL_ALLGEMEIN},
               {VS_XLTGTYP_S0FV, static_cast<vs_belegungsart_t>(0)}};
  // The default depends on the trunk type alone, so no trunk group is created. The mask is 0x21
  // for each type in the table, and only the kind differs.
  for (const auto& c : cases) {
    auto d = kfgr__vs_belkzinfo_default(c.type);
    ASSERT_EQ(d.ok, 1u) << c.type;
    EXPECT_EQ(d.value.belegungsart, c.kind) << c.type;
    EXPECT_EQ(d.value.wahlbewmask, 0x21u) << c.type;
  }
}

// A trunk group takes 512 seizure codes; the 513th is refused and makes no number.
TEST_F(Trunks, ATrunkGroupTakes512SeizureCodesAndRefusesThe513th) {
  uint32_t id = create(VS_XLTGTYP_S0AS, "", 1);
  for (int n = 0; n < 512; ++n) {
    // All codes have four digits, 7000 to 7511, so none is the beginning of another, which the
    // numbering plan would refuse.
    const std::string code = std::to_string(7000 + n);
    ASSERT_EQ(kfgr__vs_belkzinfo_set(code_info(id, code.c_str(), 0x01)).ok, 1u) << code;
  }
  const size_t numbers = count_numbers();
  // The next code in the row is as good as those before it, so only the count can be the reason
  // for error 14.
  EXPECT_EQ(kfgr__vs_belkzinfo_set(code_info(id, "7512", 0x01)).errorinfo.code, 14u);
  EXPECT_EQ(count_numbers(), numbers);
  EXPECT_EQ(kfgr__vs_belkzinfolist_get(make_id(id)).value.vs_belkzinfolist_t_len, 512u);
}

TEST_F(Trunks, SeizureCodeDefaultAndSearch) {
  auto d = kfgr__vs_belkzinfo_default(VS_XLTGTYP_SIP);
  ASSERT_EQ(d.ok, 1u);
  EXPECT_EQ(d.value.belegungsart, VS_BELART_OHNE_NACHWAHL_ALLGEMEIN);
  EXPECT_EQ(d.value.wahlbewmask, 0x21u);
  // Trunk group 1 with three codes, 2 and the SIP group 3 with one: 5 entries.
  uint32_t id1 = create(VS_XLTGTYP_S0AS, "61", 1);
  ASSERT_EQ(kfgr__vs_belkzinfo_set(code_info(id1, "62", 0x01)).ok, 1u);
  ASSERT_EQ(kfgr__vs_belkzinfo_set(code_info(id1, "63", 0x01)).ok, 1u);
  create(VS_XLTGTYP_S0AS, "64", 2);
  create(VS_XLTGTYP_SIP, "65", 3);  // the searched types include the SIP trunk groups
  // Runs one whole search with n entries per call and collects the codes. A failing ASSERT leaves
  // just the lambda; the comparison after it then shows the gap.
  auto run = [&](unsigned int n, std::vector<std::string>& seen) {
    auto begun = kfgr__vs_belkzallsearch_begin().value;
    // The cookie is copied, so the next call does not depend on how long the memory of the earlier
    // answer lasts.
    std::vector<char> held(begun.cookie.cookie_val, begun.cookie.cookie_val + begun.cookie.cookie_len);
    // Five entries taken two at a time need few rounds; the limit keeps a search that never ends
    // from hanging the test.
    for (int round = 0; round < 10; ++round) {
      vs_belkzallsearch_next_arg_t arg{};
      arg.cookie.cookie.cookie_len = static_cast<u_int>(held.size());
      arg.cookie.cookie.cookie_val = held.data();
      arg.n = n;
      auto r = kfgr__vs_belkzallsearch_next(arg);
      ASSERT_EQ(r.ok, 1u);
      // A batch holds 10 entries at most, even when 25 are asked for.
      EXPECT_LE(r.value.belkzallinfolist.vs_belkzallinfolist_t_len, std::min(n, 10u));
      for (u_int i = 0; i < r.value.belkzallinfolist.vs_belkzallinfolist_t_len; ++i)
        seen.emplace_back(r.value.belkzallinfolist.vs_belkzallinfolist_t_val[i].belkz.tlnrnr, 2);
      // An empty cookie marks the end. It can come with the last entries, so the list is read
      // before this check.
      if (r.value.cookie.cookie.cookie_len == 0) return;
      held.assign(r.value.cookie.cookie.cookie_val, r.value.cookie.cookie.cookie_val + r.value.cookie.cookie.cookie_len);
    }
    ADD_FAILURE() << "search did not end";
  };
  const std::vector<std::string> all{"61", "62", "63", "64", "65"};
  std::vector<std::string> seen;
  run(25, seen);
  // Sorted because the order is not under test; a code missing or delivered twice still makes the
  // vectors differ.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, all);
  // Two at a time: trunk group 1's three codes straddle two calls.
  seen.clear();
  // The cookie has to remember a place inside a trunk group here, or 63 would be lost or 61 and 62
  // repeated.
  run(2, seen);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, all);
  // The empty cookie that ends a search cannot start one: it is refused with 19.
  vs_belkzallsearch_next_arg_t none{};
  EXPECT_EQ(kfgr__vs_belkzallsearch_next(none).errorinfo.code, 19u);
}

TEST_F(Trunks, ReverseSeizureCodes) {
  uint32_t id = create(VS_XLTGTYP_S0AS, "51", 1);
  create(VS_XLTGTYP_S0AS, "52", 2);
  // 59 is not the code of a trunk group here, which answers 446; 445 below means that the kind is
  // already taken.
  EXPECT_EQ(kfgr__vs_rbelkzinfo_set({make_id(id), code4("59"), 1, 0, 0, 0}).errorinfo.code, 446u);
  ASSERT_EQ(kfgr__vs_rbelkzinfo_set({make_id(id), code4("51"), 1, 0, 0, 0}).ok, 1u);
  // 51 already holds kind 1 for this trunk group. The same code is accepted with kind 2 in the
  // next call.
  EXPECT_EQ(kfgr__vs_rbelkzinfo_set({make_id(id), code4("52"), 1, 0, 0, 0}).errorinfo.code, 445u);
  ASSERT_EQ(kfgr__vs_rbelkzinfo_set({make_id(id), code4("52"), 2, 0, 0, 0}).ok, 1u);
  // Both kinds of a code list back as 4.
  ASSERT_EQ(kfgr__vs_rbelkzinfo_set({make_id(id), code4("51"), 4, 0, 0, 0}).errorinfo.code, 445u);
  uint32_t id3 = create(VS_XLTGTYP_S0AS, "53", 3);
  // Kind 4 claims both kinds at once. It fails above, where 52 holds kind 2, and works here
  // because this trunk group has no reverse code yet.
  ASSERT_EQ(kfgr__vs_rbelkzinfo_set({make_id(id3), code4("53"), 4, 0, 0, 0}).ok, 1u);
  auto list = kfgr__vs_rbelkzinfolist_get(make_id(id3));
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_rbelkzinfolist_t_len, 1u);
  EXPECT_EQ(list.value.vs_rbelkzinfolist_t_val[0].vbfirma1, 4u);
  // 51 and 52; the refused attempts were not counted.
  EXPECT_EQ(kfgr__vs_bndlinfo2_get(make_id(id)).value.anzrbelkz, 2u);
  // A record shared by two trunk groups stays for the other one.
  ASSERT_EQ(kfgr__vs_rbelkzinfo_set({make_id(id3), code4("51"), 0, 0, 0, 0}).ok, 1u);
  size_t records = count_reverse();
  ASSERT_EQ(kfgr__vs_rbelkzinfo_unset({make_id(id3), code4("51"), 0, 0, 0, 0}).ok, 1u);
  // Only the tie to the third trunk group is gone. The record itself stays, since the first one
  // still uses it.
  EXPECT_EQ(count_reverse(), records);
  EXPECT_EQ(kfgr__vs_rbelkzinfolist_get(make_id(id)).value.vs_rbelkzinfolist_t_len, 2u);
  EXPECT_EQ(kfgr__vs_rbelkzinfo_default(VS_XLTGTYP_S2MFV).value.vbfirma1, 4u);
}

TEST_F(Trunks, NinthReverseCodeIsReportedNotDropped) {
  uint32_t id = create(VS_XLTGTYP_S0AS, "", 1);
  for (int i = 0; i < 9; ++i) {
    // Codes 40 to 48, each belonging to a trunk group of its own numbered 10 to 18.
    std::string code = "4" + std::to_string(i);
    uint32_t other = create(VS_XLTGTYP_S0AS, code.c_str(), static_cast<uint32_t>(10 + i));
    (void)other;
    // Kinds 1 and 2 alternate; tenant-1 kinds beyond two are refused, so tie records directly.
    uint8_t key[8] = {};
    std::memcpy(key, code.c_str(), 2);
    key[5] = 2;  // tenant 2
    key[6] = 1;
    key[7] = 1;
    ASSERT_EQ(dbv077__01_crt_ruebel(key, client()), 0u);
    uint8_t nr = 1;
    // All nine records are tied to trunk group 1, the one whose list is read afterwards.
    ASSERT_EQ(dbv077__01_conn_rueb_to_bndl(key, &nr, client()), 0u);
  }
  auto list = kfgr__vs_rbelkzinfolist_get(make_id(id));
  // The whole answer fails with 14, so a caller cannot take a shortened list for a complete one.
  EXPECT_EQ(list.ok, 0u);
  EXPECT_EQ(list.errorinfo.code, 14u);
}

TEST_F(Trunks, RecordReadLayersAndLists) {
  vs_bndlinfo2_t in = info(VS_XLTGTYP_S0FV, "", 1);
  in.fvlayer = VS_FVLAYER_SMS;
  std::memcpy(in.gegenanlage.standort, "Filiale Nord", 12);
  auto made = kfgr__vs_bndl_create2(in);
  ASSERT_EQ(made.ok, 1u);
  auto got = kfgr__vs_bndlinfo2_get(made.value.bndlid);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.fvlayer, VS_FVLAYER_SMS);
  EXPECT_EQ(got.value.antyp, VS_ANTYP_FV);
  EXPECT_STREQ(got.value.gegenanlage.standort, "Filiale Nord");
  // Layer bytes 0,2,2 are "not set" for both the record and the ISDN settings.
  auto t = trunk(1);
  t[DBX__A07001_LAYER1_OFFSET] = 0;
  t[DBX__A07001_LAYER2_OFFSET] = 2;
  t[DBX__A07001_LAYER3_OFFSET] = 2;
  uint8_t nr = 1;
  ASSERT_EQ(dbv070__01_set_buendel(&nr, t.data(), client()), 0u);
  EXPECT_EQ(kfgr__vs_bndlinfo2_get(made.value.bndlid).value.fvlayer, VS_FVLAYER_NONE);
  EXPECT_EQ(kfgr__vs_sxxbndlinfoex3_get(made.value.bndlid).value.fvlayer, VS_FVLAYER_NONE);
  EXPECT_EQ(kfgr__vs_bndlinfo2_get(make_id(4242)).errorinfo.code, 20u);

  create(VS_XLTGTYP_S0AS, "", 2);
  create(VS_XLTGTYP_S0AS, "", 3);
  auto ids = kfgr__vs_bndlidlist_get(VS_XLTGTYP_S0AS);
  ASSERT_EQ(ids.ok, 1u);
  EXPECT_EQ(ids.value.vs_bndlidlist_t_len, 2u);
  // VS_XLTGTYP_NONE selects every type: the two groups just made and the first one.
  EXPECT_EQ(kfgr__vs_bndlidlist_get(VS_XLTGTYP_NONE).value.vs_bndlidlist_t_len, 3u);
  EXPECT_EQ(kfgr__vs_bndlinfo2_default(VS_XLTGTYP_S0FV_M).value.fvlayer, VS_FVLAYER_MMM);
  EXPECT_EQ(kfgr__vs_bndlinfo2_default(VS_XLTGTYP_S0FV_M).value.vkr, VS_VERK_GEH_KOM_E);
  EXPECT_EQ(kfgr__vs_bndldepinfo_get(made.value.bndlid).errorinfo.code, 35u);
}

TEST_F(Trunks, FailingDownloadIsNoEmptyList) {
  create(VS_XLTGTYP_S0AS, "", 1);
  // With the database closed the list cannot be read. The routine must answer error 11, as an
  // empty list would look like a system without trunk groups.
  close();
  auto ids = kfgr__vs_bndlidlist_get(VS_XLTGTYP_NONE);
  EXPECT_EQ(ids.ok, 0u);
  EXPECT_EQ(ids.errorinfo.code, 11u);
  open();
}

}  // namespace
