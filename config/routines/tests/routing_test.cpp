// Alternate route selection, least-cost routing, released numbers and exchange authorisations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/general_data.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace {

vs_id_t id(uint32_t v) {
  vs_id_t i{};
  platform::put_u32(i.id, 0, v);
  return i;
}
uint32_t num(const vs_id_t& i) { return platform::get_u32(i.id, 0); }

template <size_t N>
void text(char (&dst)[N], const std::string& s) {
  std::memset(dst, 0, N);
  std::memcpy(dst, s.data(), s.size() < N ? s.size() : N);
}

class Routing : public RoutinesDatabase {
 protected:
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
  }
  static vs_arsarearnrinfo2_t ars_number(uint32_t area, const std::string& code, const std::string& number) {
    vs_arsarearnrinfo2_t a{};
    a.areaid = id(area);
    text(a.areaname.tlnname, "Area");
    text(a.areabelkz.tlnrnr, code);
    text(a.arearnr.tbedialnr, number);
    return a;
  }
};

// ---- alternate route selection ----

TEST_F(Routing, NewArsAreaGetsThreeRulesAndItsEntries) {
  vs_arsarearnrinfo2_t a = ars_number(0, "0", "89");
  a.areaziffbewintern[0] = id(1);
  a.areaziffbewintern[2] = id(1);
  auto made = kfgr__vs_arsarearnr2_create(a);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  uint32_t area = num(made.value.areaid);
  ASSERT_NE(area, 0u);
  uint32_t e0 = num(made.value.areaziffbewintern[0]), e2 = num(made.value.areaziffbewintern[2]);
  EXPECT_NE(e0, 0u);
  EXPECT_NE(e2, 0u);
  EXPECT_EQ(num(made.value.areaziffbewintern[1]), 0u);
  uint8_t rec[DBX__R10101_ARS_EINTRAG_SIZE] = {};
  ASSERT_EQ(dbv101__01_get_ars_eintrag(&e2, rec, client()), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(rec + DBX__A10101_ARS_RNR_OFFSET), "089");
  EXPECT_EQ(rec[DBX__A10101_ANZAHL_BEL_ZIFF_OFFSET], 1);
  EXPECT_EQ(rec[DBX__A10101_ARS_ZUSATZ_OFFSET], 2);

  uint32_t on = 0;
  ASSERT_EQ(kfgr_lm_get(74, &on), 0u);
  EXPECT_EQ(on, 1u);

  auto rules = kfgr__vs_arsruleinfolist_get(id(area));
  ASSERT_EQ(rules.ok, 1u);
  ASSERT_EQ(rules.value.vs_arsruleinfolist_t_len, 3u);
  EXPECT_NE(num(rules.value.vs_arsruleinfolist_t_val[0].ruleid), 0u);
  EXPECT_EQ(rules.value.vs_arsruleinfolist_t_val[0].ruleprio, 1u);
  EXPECT_EQ(rules.value.vs_arsruleinfolist_t_val[0].rulemodiart, VS_ARSRULEMODIART_TRANSPARENT);
  EXPECT_EQ(rules.value.vs_arsruleinfolist_t_val[1].rulemodiart, VS_ARSRULEMODIART_RELEASE);
  EXPECT_EQ(rules.value.vs_arsruleinfolist_t_val[2].ruleprio, 3u);

  auto areas = kfgr__vs_arsareaidinfolist_get();
  ASSERT_EQ(areas.value.vs_lcrareaidinfolist_t_len, 1u);
  EXPECT_STREQ(areas.value.vs_lcrareaidinfolist_t_val[0].lcrareaname.tlnname, "Area");
  EXPECT_EQ(kfgr__vs_lcrareaidinfolist_get().value.vs_lcrareaidinfolist_t_len, 0u);

  // The same number for tenant 0 again is refused; for tenant 1 it is added to the same listing.
  vs_arsarearnrinfo2_t again = ars_number(area, "0", "89");
  again.areaziffbewintern[0] = id(1);
  EXPECT_EQ(kfgr__vs_arsarearnr2_create(again).errorinfo.code, 18u);
  again.areaziffbewintern[0] = id(0);
  again.areaziffbewamt[1] = id(1);
  auto added = kfgr__vs_arsarearnr2_create(again);
  ASSERT_EQ(added.ok, 1u);
  auto numbers = kfgr__vs_arsarearnrinfo2list_get(id(area));
  ASSERT_EQ(numbers.value.vs_arsarearnrinfo2list_t_len, 1u);
  const vs_arsarearnrinfo2_t& listed = numbers.value.vs_arsarearnrinfo2list_t_val[0];
  EXPECT_EQ(listed.areabelkz.tlnrnr[0], '0');
  EXPECT_EQ(listed.areabelkz.tlnrnr[1], '\0');
  EXPECT_STREQ(listed.arearnr.tbedialnr, "89");
  EXPECT_EQ(num(listed.areaziffbewintern[0]), e0);
  EXPECT_EQ(num(listed.areaziffbewintern[2]), e2);
  EXPECT_EQ(num(listed.areaziffbewamt[1]), num(added.value.areaziffbewamt[1]));

  ASSERT_EQ(kfgr__vs_arsarearnr2_delete(listed).ok, 1u);
  EXPECT_EQ(kfgr__vs_arsarearnrinfo2list_get(id(area)).value.vs_arsarearnrinfo2list_t_len, 0u);
  EXPECT_EQ(kfgr__vs_arsareaidinfolist_get().value.vs_lcrareaidinfolist_t_len, 1u);  // the area stays

  ASSERT_EQ(kfgr__vs_arsareaid_delete(id(area)).ok, 1u);
  EXPECT_EQ(kfgr__vs_arsareaidinfolist_get().value.vs_lcrareaidinfolist_t_len, 0u);
  EXPECT_EQ(kfgr__vs_arsareaid_delete(id(area)).errorinfo.code, 81u);
  // An area without rules proposes three.
  EXPECT_EQ(kfgr__vs_arsruleinfolist_get(id(area)).value.vs_arsruleinfolist_t_len, 3u);
}

TEST_F(Routing, ArsNumbersRefuseOtherCharacters) {
  struct Case {
    const char* code;
    const char* number;
    uint32_t status;
  } cases[] = {{"", "89", 12}, {"0A", "89", 12}, {"0", "8-9", 12}, {"*1#", "12#*", 0}};
  for (const Case& c : cases) {
    vs_arsarearnrinfo2_t a = ars_number(0, c.code, c.number);
    a.areaziffbewamt[3] = id(1);
    auto r = kfgr__vs_arsarearnr2_create(a);
    EXPECT_EQ(r.ok ? 0u : r.errorinfo.code, c.status) << c.code << " " << c.number;
  }
}

TEST_F(Routing, ArsRuleTextsRoundTrip) {
  vs_arsarearnrinfo2_t a = ars_number(0, "0", "1");
  a.areaziffbewintern[0] = id(1);
  uint32_t area = num(kfgr__vs_arsarearnr2_create(a).value.areaid);
  uint32_t rule = num(kfgr__vs_arsruleinfolist_get(id(area)).value.vs_arsruleinfolist_t_val[1].ruleid);
  struct Case {
    vs_arsrulemodiart_t kind;
    const char* code;
    const char* number;
    const char* stored;
  } cases[] = {{VS_ARSRULEMODIART_EINFUEGEN, "", "123", "i123"},
               {VS_ARSRULEMODIART_AUSTAUSCH, "01", "555", "01555"},
               {VS_ARSRULEMODIART_ANFUEGEN, "9", "77", "a977"},
               {VS_ARSRULEMODIART_BELKZERS, "0010", "4", "b00104"},
               {VS_ARSRULEMODIART_RELEASE, "", "", "r"},
               {VS_ARSRULEMODIART_TRANSPARENT, "", "", ""}};
  for (const Case& c : cases) {
    vs_arsruleinfo_t info{};
    info.ruleid = id(rule);
    info.rulemodiart = c.kind;
    text(info.rulename.tlnname, "route");
    text(info.rulebelkz.tlnrnr, c.code);
    text(info.rulernr.tbedialnr, c.number);
    ASSERT_EQ(kfgr__vs_arsrule_set(info).ok, 1u);
    uint8_t rec[DBX__R10201_ARS_REGEL_SIZE] = {};
    ASSERT_EQ(dbv102__01_get_ars_regel(&rule, rec, client()), 0u);
    EXPECT_STREQ(reinterpret_cast<char*>(rec + DBX__A10201_REGEL_OFFSET), c.stored);
    const vs_arsruleinfo_t& back = kfgr__vs_arsruleinfolist_get(id(area)).value.vs_arsruleinfolist_t_val[1];
    EXPECT_EQ(back.rulemodiart, c.kind) << c.stored;
    EXPECT_EQ(std::string(back.rulebelkz.tlnrnr, strnlen(back.rulebelkz.tlnrnr, 4)), c.code) << c.stored;
    EXPECT_STREQ(back.rulernr.tbedialnr, c.number) << c.stored;
    EXPECT_STREQ(back.rulename.tlnname, "route");
  }
  vs_arsruleinfo_t bad{};
  bad.ruleid = id(rule);
  bad.rulemodiart = static_cast<vs_arsrulemodiart_t>(7);
  EXPECT_EQ(kfgr__vs_arsrule_set(bad).errorinfo.code, 12u);
  bad.ruleid = id(999999);
  bad.rulemodiart = VS_ARSRULEMODIART_RELEASE;
  EXPECT_EQ(kfgr__vs_arsrule_set(bad).errorinfo.code, 20u);
}

TEST_F(Routing, AreasStopAtThreeHundred) {
  kfgr_transaction tx;
  for (uint32_t i = 0; i < 300; ++i) {
    uint8_t a[DBX__R10401_ARS_VERK_BEREICH_SIZE] = {};
    platform::put_u32(a, DBX__A10401_ID_OFFSET, 500000 + i);
    a[DBX__A10401_ARS_STUFE_OFFSET] = i % 2 ? 1 : 2;
    ASSERT_EQ(dbv104__01_crt_ars_verk_bereich(a, client()), 0u);
  }
  ASSERT_EQ(tx.commit(), 0u);
  vs_arsarearnrinfo2_t a = ars_number(0, "0", "1");
  a.areaziffbewintern[0] = id(1);
  EXPECT_EQ(kfgr__vs_arsarearnr2_create(a).errorinfo.code, 14u);
  vs_lcrarearnrinfo_t l{};
  text(l.lcrarearnr.tbedialnr, "0711");
  EXPECT_EQ(kfgr__vs_lcrarearnr_create(l).errorinfo.code, 14u);
  EXPECT_EQ(kfgr__vs_arsareaidinfolist_get().value.vs_lcrareaidinfolist_t_len, 150u);
}

}  // namespace
