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

// Packs a number into the record id type through platform::put_u32, so that ids here share the
// byte layout num() reads back. id(0) is all zero, which the tests use for "no id": a new area, an
// empty slot, or a release for every trunk group.
vs_id_t id(uint32_t v) {
  vs_id_t i{};
  platform::put_u32(i.id, 0, v);
  return i;
}
uint32_t num(const vs_id_t& i) { return platform::get_u32(i.id, 0); }

// N is deduced from the field itself, so each fixed-size field is filled within its own length.
// The field is cleared first, which leaves a shorter text terminated and free of old bytes. A text
// of N or more characters fills the field completely and then has no terminator.
template <size_t N>
void text(char (&dst)[N], const std::string& s) {
  std::memset(dst, 0, N);
  std::memcpy(dst, s.data(), s.size() < N ? s.size() : N);
}

class Routing : public RoutinesDatabase {
 protected:
  // The base set-up has to be called here because the override replaces it, and kfgr__offline_init
  // must have answered 1 before any routine is used. A fatal failure in SetUp makes the framework
  // skip the test body.
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
  }
  // Leaves the slots of areaziffbewintern and areaziffbewamt zero. The caller marks the entries it
  // wants by putting a non-zero id there, and the slot index is the tenant. With area 0 the create
  // call makes a new area, otherwise the number is added to the given one.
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
  // The 1 is only a mark for "make this entry". The answer carries the ids of the created entries
  // in the same slots, and the unmarked slot 1 comes back as 0.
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
  // The entry is read from the store itself to check how the request is laid down: code "0" and
  // number "89" are joined to "089", the length 1 of the code is kept beside it, and slot 2
  // becomes the value 2.
  ASSERT_EQ(dbv101__01_get_ars_eintrag(&e2, rec, client()), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(rec + DBX__A10101_ARS_RNR_OFFSET), "089");
  EXPECT_EQ(rec[DBX__A10101_ANZAHL_BEL_ZIFF_OFFSET], 1);
  EXPECT_EQ(rec[DBX__A10101_ARS_ZUSATZ_OFFSET], 2);

  // Creating the first area also switches feature 74 on. The return value of kfgr_lm_get is its
  // status, and the state of the feature arrives in the variable.
  uint32_t on = 0;
  ASSERT_EQ(kfgr_lm_get(74, &on), 0u);
  EXPECT_EQ(on, 1u);

  // The rules come with the area and are listed by priority, which counts from 1 while the list
  // counts from 0: element 0 has priority 1 and element 2 has priority 3.
  auto rules = kfgr__vs_arsruleinfolist_get(id(area));
  ASSERT_EQ(rules.ok, 1u);
  ASSERT_EQ(rules.value.vs_arsruleinfolist_t_len, 3u);
  EXPECT_NE(num(rules.value.vs_arsruleinfolist_t_val[0].ruleid), 0u);
  EXPECT_EQ(rules.value.vs_arsruleinfolist_t_val[0].ruleprio, 1u);
  EXPECT_EQ(rules.value.vs_arsruleinfolist_t_val[0].rulemodiart, VS_ARSRULEMODIART_TRANSPARENT);
  EXPECT_EQ(rules.value.vs_arsruleinfolist_t_val[1].rulemodiart, VS_ARSRULEMODIART_RELEASE);
  EXPECT_EQ(rules.value.vs_arsruleinfolist_t_val[2].ruleprio, 3u);

  // Both kinds of area use the same list type, so the test checks that the new area shows in the
  // alternate-route list and not in the least-cost one.
  auto areas = kfgr__vs_arsareaidinfolist_get();
  ASSERT_EQ(areas.value.vs_lcrareaidinfolist_t_len, 1u);
  EXPECT_STREQ(areas.value.vs_lcrareaidinfolist_t_val[0].lcrareaname.tlnname, "Area");
  EXPECT_EQ(kfgr__vs_lcrareaidinfolist_get().value.vs_lcrareaidinfolist_t_len, 0u);

  // The same number for tenant 0 again is refused; for tenant 1 it is added to the same listing.
  vs_arsarearnrinfo2_t again = ars_number(area, "0", "89");
  again.areaziffbewintern[0] = id(1);
  EXPECT_EQ(kfgr__vs_arsarearnr2_create(again).errorinfo.code, 18u);
  // Slot 0 has to be cleared here, because its entry exists and would have the request refused
  // with 18 once more.
  again.areaziffbewintern[0] = id(0);
  again.areaziffbewamt[1] = id(1);
  auto added = kfgr__vs_arsarearnr2_create(again);
  ASSERT_EQ(added.ok, 1u);
  // The entries of both calls are gathered into one element, since they share code and number:
  // slots 0 and 2 stem from the first call, areaziffbewamt[1] from the second. The stored "089"
  // comes back split into "0" and "89".
  auto numbers = kfgr__vs_arsarearnrinfo2list_get(id(area));
  ASSERT_EQ(numbers.value.vs_arsarearnrinfo2list_t_len, 1u);
  const vs_arsarearnrinfo2_t& listed = numbers.value.vs_arsarearnrinfo2list_t_val[0];
  EXPECT_EQ(listed.areabelkz.tlnrnr[0], '0');
  EXPECT_EQ(listed.areabelkz.tlnrnr[1], '\0');
  EXPECT_STREQ(listed.arearnr.tbedialnr, "89");
  EXPECT_EQ(num(listed.areaziffbewintern[0]), e0);
  EXPECT_EQ(num(listed.areaziffbewintern[2]), e2);
  EXPECT_EQ(num(listed.areaziffbewamt[1]), num(added.value.areaziffbewamt[1]));

  // The listed element holds the ids of all three entries, so this one delete empties the number
  // list. The area itself needs its own delete call.
  ASSERT_EQ(kfgr__vs_arsarearnr2_delete(listed).ok, 1u);
  EXPECT_EQ(kfgr__vs_arsarearnrinfo2list_get(id(area)).value.vs_arsarearnrinfo2list_t_len, 0u);
  EXPECT_EQ(kfgr__vs_arsareaidinfolist_get().value.vs_lcrareaidinfolist_t_len, 1u);  // the area stays

  // With a second area the feature stays on when the first goes; with the last one it goes off,
  // as it was before the first area.
  auto other = kfgr__vs_arsarearnr2_create(ars_number(0, "0", "30"));
  ASSERT_EQ(other.ok, 1u) << other.errorinfo.code;
  ASSERT_EQ(kfgr__vs_arsareaid_delete(id(area)).ok, 1u);
  ASSERT_EQ(kfgr_lm_get(74, &on), 0u);
  EXPECT_EQ(on, 1u);
  auto last = kfgr__vs_arsareaid_delete(other.value.areaid);
  ASSERT_EQ(last.ok, 1u) << last.errorinfo.code;
  ASSERT_EQ(kfgr_lm_get(74, &on), 0u);
  EXPECT_EQ(on, 0u);
  EXPECT_EQ(kfgr__vs_arsareaidinfolist_get().value.vs_lcrareaidinfolist_t_len, 0u);
  // Deleting an area that is already gone is an error with its own code, 81, unlike deleting a
  // time zone or a holiday that is not there, which answers success.
  EXPECT_EQ(kfgr__vs_arsareaid_delete(id(area)).errorinfo.code, 81u);
  // An area without rules proposes three.
  EXPECT_EQ(kfgr__vs_arsruleinfolist_get(id(area)).value.vs_arsruleinfolist_t_len, 3u);
}

// Checks that a create refused because of one entry undoes everything else it would have made: the
// area, its rules, the other entry and the switched-on feature.
TEST_F(Routing, ANewArsAreaWhoseEntryCannotBeMadeLeavesNothingBehind) {
  // A least-cost number holds the entry key {089, internal, tenant 0}.
  vs_lcrarearnrinfo_t l{};
  // Three digits in one field here, while the request below gives "0" and "89". Both end as the
  // number 089, and that is what makes them collide.
  text(l.lcrarearnr.tbedialnr, "089");
  ASSERT_EQ(kfgr__vs_lcrarearnr_create(l).ok, 1u);
  vs_arsarearnrinfo2_t a = ars_number(0, "0", "89");
  // Two entries are asked for, and just the internal one is taken. The free one must not survive
  // the refusal either.
  a.areaziffbewamt[0] = id(1);
  a.areaziffbewintern[0] = id(1);
  EXPECT_EQ(kfgr__vs_arsarearnr2_create(a).errorinfo.code, 18u);
  EXPECT_EQ(kfgr__vs_arsareaidinfolist_get().value.vs_lcrareaidinfolist_t_len, 0u);
  // Starts at 1 so that the expected 0 has to come from the call and cannot be left over from the
  // initialisation.
  uint32_t on = 1;
  ASSERT_EQ(kfgr_lm_get(74, &on), 0u);
  EXPECT_EQ(on, 0u);
  // Only the least-cost rule is stored.
  uint32_t start = 0;
  // Room for 12 leading bytes and the ten rules asked for, at 80 bytes each, 812 in all. The block
  // states its own size in its first two bytes, which have to be set before the call.
  std::vector<uint8_t> rules(12 + 10 * 80);
  platform::put_u16(rules.data(), 0, static_cast<uint16_t>(rules.size()));
  uint32_t res = dbv102__01_dld_regel_ass_vkb_id(&start, rules.data(), 10, 0, client());
  // The number of rules found stands at offset 4. A failed read is taken as 0 rules and so fails
  // the check as well.
  EXPECT_EQ(res == 0 ? platform::get_u32(rules.data(), 4) : 0u, 1u);
}

// Code and number may hold digits, '*' and '#'. An empty code, a letter or a dash is refused with
// 12.
TEST_F(Routing, ArsNumbersRefuseOtherCharacters) {
  struct Case {
    const char* code;
    const char* number;
    uint32_t status;
  } cases[] = {{"", "89", 12}, {"0A", "89", 12}, {"0", "8-9", 12}, {"*1#", "12#*", 0}};
  for (const Case& c : cases) {
    vs_arsarearnrinfo2_t a = ars_number(0, c.code, c.number);
    // One slot is marked so that the valid last case has an entry to make.
    a.areaziffbewamt[3] = id(1);
    // The table uses status 0 for success, so the error code is looked at only when the call was
    // refused.
    auto r = kfgr__vs_arsarearnr2_create(a);
    EXPECT_EQ(r.ok ? 0u : r.errorinfo.code, c.status) << c.code << " " << c.number;
  }
}

// One rule is rewritten with each kind in turn and checked twice: as the text in the store and as
// the fields the list call takes out of that text again.
TEST_F(Routing, ArsRuleTextsRoundTrip) {
  vs_arsarearnrinfo2_t a = ars_number(0, "0", "1");
  a.areaziffbewintern[0] = id(1);
  uint32_t area = num(kfgr__vs_arsarearnr2_create(a).value.areaid);
  // Element 1 is the second of the three rules made with the area. Every case overwrites this same
  // rule, so a remnant of the case before would show in the next one.
  uint32_t rule = num(kfgr__vs_arsruleinfolist_get(id(area)).value.vs_arsruleinfolist_t_val[1].ruleid);
  // The stored text is a letter for the kind, then code and number without a separator: 'a', "9"
  // and "77" give "a977". The exchange kind has no letter, so "01" and "555" are stored as
  // "01555", and the transparent kind is an empty text. Nothing in the text marks where the code
  // ends, so reading back depends on the kind: "b00104" has to return "0010" and "4".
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
    // The length is bounded at four, so a code such as "0010" is read correctly without relying on
    // a terminator behind it.
    EXPECT_EQ(std::string(back.rulebelkz.tlnrnr, strnlen(back.rulebelkz.tlnrnr, 4)), c.code) << c.stored;
    EXPECT_STREQ(back.rulernr.tbedialnr, c.number) << c.stored;
    EXPECT_STREQ(back.rulename.tlnname, "route");
  }
  // One thing is wrong at a time: first an existing rule with a kind outside the enumeration,
  // answered with 12, then a valid kind for a rule that does not exist, answered with 20.
  vs_arsruleinfo_t bad{};
  bad.ruleid = id(rule);
  bad.rulemodiart = static_cast<vs_arsrulemodiart_t>(7);
  EXPECT_EQ(kfgr__vs_arsrule_set(bad).errorinfo.code, 12u);
  bad.ruleid = id(999999);
  bad.rulemodiart = VS_ARSRULEMODIART_RELEASE;
  EXPECT_EQ(kfgr__vs_arsrule_set(bad).errorinfo.code, 20u);
}

// The limit of 300 counts both kinds of area together. The 300 records alternate between two
// levels, 150 of each, yet a further area of either kind is refused with 14, and the
// alternate-route list shows just its own 150.
TEST_F(Routing, AreasStopAtThreeHundred) {
  // The records are written below the routines, in one transaction that is committed before the
  // routines are called.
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

// ---- least-cost routing ----

vs_lcrarearnrinfo_t lcr_number(uint32_t area, const std::string& number) {
  // An area id of 0 makes the create call open a new area under the name given here. A non-zero id
  // must name an existing area.
  vs_lcrarearnrinfo_t l{};
  l.lcrareaid = id(area);
  text(l.lcrarearnr.tbedialnr, number);
  text(l.lcrareaname.tlnname, "Stuttgart");
  return l;
}

// The position of a provider is its rank, and 0 leaves that rank without one. Area, time and days
// together identify the zone when it is set or deleted.
vs_lcrtimeinfo_t zone(uint32_t area, uint32_t time, uint32_t days, uint32_t p0, uint32_t p1, uint32_t p2) {
  vs_lcrtimeinfo_t t{};
  t.lcrtimeareaid = id(area);
  t.lcrtime = time;
  t.lcrvaliddays = days;
  t.lcrprovidlist[0] = id(p0);
  t.lcrprovidlist[1] = id(p1);
  t.lcrprovidlist[2] = id(p2);
  return t;
}

// Returns the id the store gave, for use in zone(). The check is an EXPECT because the framework's
// fatal assertions can be used only in functions returning void.
uint32_t provider(const std::string& name, const std::string& prefix) {
  vs_lcrprovinfo_t p{};
  text(p.provname.lcrprovname, name);
  text(p.provrnr.tbedialnr, prefix);
  auto r = kfgr__vs_lcrprov_create(p);
  EXPECT_EQ(r.ok, 1u) << name;
  return num(r.value.provid);
}

TEST_F(Routing, LcrAreaNumbersRoundTripAndTheLastTakesTheAreaAlong) {
  // Least-cost numbers are stricter than alternate-route ones: the '#' accepted there is refused
  // here with 12, as is an empty number.
  EXPECT_EQ(kfgr__vs_lcrarearnr_create(lcr_number(0, "07#1")).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_lcrarearnr_create(lcr_number(0, "")).errorinfo.code, 12u);
  ASSERT_EQ(kfgr__vs_lcrarearnr_create(lcr_number(0, "0711")).ok, 1u);
  auto areas = kfgr__vs_lcrareaidinfolist_get();
  ASSERT_EQ(areas.value.vs_lcrareaidinfolist_t_len, 1u);
  EXPECT_STREQ(areas.value.vs_lcrareaidinfolist_t_val[0].lcrareaname.tlnname, "Stuttgart");
  EXPECT_EQ(kfgr__vs_arsareaidinfolist_get().value.vs_lcrareaidinfolist_t_len, 0u);
  uint32_t area = num(areas.value.vs_lcrareaidinfolist_t_val[0].lcrareaid);

  ASSERT_EQ(kfgr__vs_lcrarearnr_create(lcr_number(area, "07121")).ok, 1u);
  // 18 stands for a number that is already present, while the unknown area in the next call gives
  // 20.
  EXPECT_EQ(kfgr__vs_lcrarearnr_create(lcr_number(area, "0711")).errorinfo.code, 18u);
  EXPECT_EQ(kfgr__vs_lcrarearnr_create(lcr_number(987654, "0712")).errorinfo.code, 20u);
  auto numbers = kfgr__vs_lcrarearnrinfolist_get(id(area));
  ASSERT_EQ(numbers.ok, 1u);
  ASSERT_EQ(numbers.value.vs_lcrarearnrinfolist_t_len, 2u);
  EXPECT_STREQ(numbers.value.vs_lcrarearnrinfolist_t_val[0].lcrarearnr.tbedialnr, "0711");
  EXPECT_STREQ(numbers.value.vs_lcrarearnrinfolist_t_val[1].lcrarearnr.tbedialnr, "07121");
  EXPECT_EQ(num(numbers.value.vs_lcrarearnrinfolist_t_val[1].lcrareaid), area);

  // The area needs a time zone before it goes, so that the end of the test can show the zone's
  // entries going with it.
  uint32_t p = provider("Cheap", "01010");
  ASSERT_EQ(kfgr__vs_lcrtime_create(zone(area, 480, 0x1F, p, 0, p)).ok, 1u);

  ASSERT_EQ(kfgr__vs_lcrarearnr_delete(lcr_number(area, "0711")).ok, 1u);
  EXPECT_EQ(kfgr__vs_lcrareaidinfolist_get().value.vs_lcrareaidinfolist_t_len, 1u);
  ASSERT_EQ(kfgr__vs_lcrarearnr_delete(lcr_number(area, "07121")).ok, 1u);
  EXPECT_EQ(kfgr__vs_lcrareaidinfolist_get().value.vs_lcrareaidinfolist_t_len, 0u);
  // Asking for the numbers of an area that no longer exists is an error, not an empty list.
  EXPECT_EQ(kfgr__vs_lcrarearnrinfolist_get(id(area)).errorinfo.code, 20u);
  uint8_t none[DBX__R10501_ARS_ZEITEN_SIZE];
  // The area can no longer be asked for its time entries, so they are looked up from the
  // provider's side. The block again starts with its own size, and the count is read at offset 8.
  std::vector<uint8_t> block(16 + 4 * 8);
  platform::put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
  ASSERT_EQ(dbv103__02_get_prov_ass_zeiten(&p, block.data(), client()), 0u);
  EXPECT_EQ(platform::get_u32(block.data(), 8), 0u);  // the time entries went with the area
  (void)none;
}

// Both kinds of routing keep their numbers as entries of the same table, so the least-cost delete
// must pass over an entry that matches by number alone.
TEST_F(Routing, LcrNumberDeleteLeavesAnArsEntryOfTheSameNumber) {
  vs_arsarearnrinfo2_t a = ars_number(0, "", "");
  // The whole number goes into the code field and the other field stays empty; joined, they give
  // the same 0711 that the least-cost delete names.
  text(a.areabelkz.tlnrnr, "0711");
  a.areaziffbewintern[0] = id(1);
  auto ars = kfgr__vs_arsarearnr2_create(a);
  ASSERT_EQ(ars.ok, 1u);
  // No least-cost number 0711 exists, and the delete still answers success.
  ASSERT_EQ(kfgr__vs_lcrarearnr_delete(lcr_number(0, "0711")).ok, 1u);
  EXPECT_EQ(kfgr__vs_arsarearnrinfo2list_get(ars.value.areaid).value.vs_arsarearnrinfo2list_t_len, 1u);
}

TEST_F(Routing, LcrTimeZonesListByRankAndStopAtFifteen) {
  ASSERT_EQ(kfgr__vs_lcrarearnr_create(lcr_number(0, "089")).ok, 1u);
  uint32_t area = num(kfgr__vs_lcrareaidinfolist_get().value.vs_lcrareaidinfolist_t_val[0].lcrareaid);
  uint32_t a = provider("Alpha", "01011"), b = provider("Beta", "01012");
  EXPECT_EQ(kfgr__vs_lcrtime_create(zone(987654, 0, 1, a, b, a)).errorinfo.code, 20u);

  // The middle rank is left empty to check that the providers keep their positions and do not move
  // up: a, 0, b comes back as a, 0, b.
  ASSERT_EQ(kfgr__vs_lcrtime_create(zone(area, 420, 0x11F, a, 0, b)).ok, 1u);
  auto list = kfgr__vs_lcrtimeinfolist_get(id(area));
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_lcrtimeinfolist_t_len, 1u);
  const vs_lcrtimeinfo_t& z = list.value.vs_lcrtimeinfolist_t_val[0];
  EXPECT_EQ(z.lcrtime, 420u);
  EXPECT_EQ(z.lcrvaliddays, 0x1Fu);  // the low byte is stored
  EXPECT_EQ(num(z.lcrprovidlist[0]), a);
  EXPECT_EQ(num(z.lcrprovidlist[1]), 0u);
  EXPECT_EQ(num(z.lcrprovidlist[2]), b);
  EXPECT_EQ(num(z.lcrtimeareaid), area);

  // Days are given as 0x1F, the stored low byte of 0x11F, so this set finds the zone and replaces
  // its providers. The list still holds one zone afterwards.
  ASSERT_EQ(kfgr__vs_lcrtime_set(zone(area, 420, 0x1F, b, a, 0)).ok, 1u);
  list = kfgr__vs_lcrtimeinfolist_get(id(area));
  ASSERT_EQ(list.value.vs_lcrtimeinfolist_t_len, 1u);
  EXPECT_EQ(num(list.value.vs_lcrtimeinfolist_t_val[0].lcrprovidlist[0]), b);
  EXPECT_EQ(num(list.value.vs_lcrtimeinfolist_t_val[0].lcrprovidlist[1]), a);

  // Deleting a provider leaves its time entries without provider.
  vs_lcrprovinfo_t gone{};
  gone.provid = id(b);
  ASSERT_EQ(kfgr__vs_lcrprov_delete(gone).ok, 1u);
  list = kfgr__vs_lcrtimeinfolist_get(id(area));
  ASSERT_EQ(list.value.vs_lcrtimeinfolist_t_len, 1u);
  EXPECT_EQ(num(list.value.vs_lcrtimeinfolist_t_val[0].lcrprovidlist[0]), 0u);
  EXPECT_EQ(num(list.value.vs_lcrtimeinfolist_t_val[0].lcrprovidlist[1]), a);

  // Fourteen zones join the one at 420, which makes 15. The limit counts zones and not their
  // provider ranks, and the sixteenth is refused with 14.
  for (uint32_t t = 1; t < 15; ++t) ASSERT_EQ(kfgr__vs_lcrtime_create(zone(area, t, 1, a, a, a)).ok, 1u) << t;
  EXPECT_EQ(kfgr__vs_lcrtime_create(zone(area, 99, 1, a, a, a)).errorinfo.code, 14u);
  EXPECT_EQ(kfgr__vs_lcrtimeinfolist_get(id(area)).value.vs_lcrtimeinfolist_t_len, 15u);

  // The providers are 0 here although the stored zone has one: area, time and days alone select
  // what is deleted.
  ASSERT_EQ(kfgr__vs_lcrtime_delete(zone(area, 420, 0x1F, 0, 0, 0)).ok, 1u);
  ASSERT_EQ(kfgr__vs_lcrtime_delete(zone(area, 420, 0x1F, 0, 0, 0)).ok, 1u);  // nothing matched
  EXPECT_EQ(kfgr__vs_lcrtimeinfolist_get(id(area)).value.vs_lcrtimeinfolist_t_len, 14u);
  // A set whose zone does not exist creates it.
  ASSERT_EQ(kfgr__vs_lcrtime_set(zone(area, 77, 2, a, 0, 0)).ok, 1u);
  EXPECT_EQ(kfgr__vs_lcrtimeinfolist_get(id(area)).value.vs_lcrtimeinfolist_t_len, 15u);
}

TEST_F(Routing, LcrProvidersAndHolidaysRoundTripUpToTwenty) {
  // Fills both tables to their limit of 20, with names P0 to P19, prefixes 01010 to 01029 and
  // twenty consecutive holiday numbers.
  for (uint32_t i = 0; i < 20; ++i) {
    provider("P" + std::to_string(i), "010" + std::to_string(10 + i));
    ASSERT_EQ(kfgr__vs_lcrholi_create({20260101 + i}).ok, 1u);
  }
  vs_lcrprovinfo_t extra{};
  text(extra.provname.lcrprovname, "P20");
  EXPECT_EQ(kfgr__vs_lcrprov_create(extra).errorinfo.code, 14u);
  EXPECT_EQ(kfgr__vs_lcrholi_create({20261224}).errorinfo.code, 14u);

  auto provs = kfgr__vs_lcrprovinfolist_get();
  ASSERT_EQ(provs.value.vs_lcrprovinfolist_t_len, 20u);
  // The list keeps the order of creation, so element 3 is P3 with the prefix 01013.
  EXPECT_STREQ(provs.value.vs_lcrprovinfolist_t_val[3].provname.lcrprovname, "P3");
  EXPECT_STREQ(provs.value.vs_lcrprovinfolist_t_val[3].provrnr.tbedialnr, "01013");
  auto holis = kfgr__vs_lcrholiinfolist_get();
  ASSERT_EQ(holis.value.vs_lcrholiinfolist_t_len, 20u);
  EXPECT_EQ(holis.value.vs_lcrholiinfolist_t_val[19].lcrholidate, 20260120u);

  // Deleting a holiday makes room, and that matters for the next check: with 19 stored, the
  // refusal of an existing holiday can only come from the duplicate (11) and not from the limit
  // (14). The second delete finds nothing and still succeeds.
  ASSERT_EQ(kfgr__vs_lcrholi_delete({20260105}).ok, 1u);
  ASSERT_EQ(kfgr__vs_lcrholi_delete({20260105}).ok, 1u);
  EXPECT_EQ(kfgr__vs_lcrholi_create({20260101}).errorinfo.code, 11u);  // exists
  ASSERT_EQ(kfgr__vs_lcrholi_create({20261224}).ok, 1u);
  // Again one is removed first, so that P1 is refused for its name and not for a full table. P0
  // can then be created anew from the element listed before its deletion.
  ASSERT_EQ(kfgr__vs_lcrprov_delete(provs.value.vs_lcrprovinfolist_t_val[0]).ok, 1u);
  EXPECT_EQ(kfgr__vs_lcrprov_create(provs.value.vs_lcrprovinfolist_t_val[1]).errorinfo.code, 11u);  // name taken
  EXPECT_EQ(kfgr__vs_lcrprov_create(provs.value.vs_lcrprovinfolist_t_val[0]).ok, 1u);
}

// ---- released numbers and exchange authorisations ----

class Released : public Routing {
 protected:
  // Trunk groups 101 to 100 + n with ids 7001...
  void trunks(uint8_t n) {
    // The groups are written directly to the store and committed together before the routines look
    // for them.
    kfgr_transaction tx;
    for (uint8_t i = 1; i <= n; ++i) {
      uint8_t t[DBX__R07001_BUENDEL_SIZE] = {};
      platform::put_u32(t, DBX__A07001_ID_OFFSET, 7000 + i);
      // The group number is a single byte, so n may be at most 155. The largest value used here,
      // 120, gives group number 220.
      t[DBX__A07001_BUENDEL_NR_OFFSET] = static_cast<uint8_t>(100 + i);
      ASSERT_EQ(dbv070__01_crt_buendel(t, client()), 0u);
    }
    ASSERT_EQ(tx.commit(), 0u);
  }
  // The request points into the caller's vector and copies nothing, so the vector must outlive the
  // call; that is why it is taken by non-const reference and cannot be a temporary. Trunk 0 makes
  // a general release, and an empty vector gives a list of length 0.
  static vs_wkfreiginfo_t release(uint32_t trunk, vs_wkberstufe_t level, std::vector<vs_extrnr_t>& numbers) {
    vs_wkfreiginfo_t w{};
    w.buendel = id(trunk);
    w.stufe = level;
    w.zifbwgrp = VS_WK_ZIFF_BEW_GRP_INTERN1;
    w.extrnrlist.vs_extrnrlist_t_len = static_cast<u_int>(numbers.size());
    w.extrnrlist.vs_extrnrlist_t_val = numbers.data();
    return w;
  }
  static std::vector<vs_extrnr_t> nums(std::initializer_list<std::string> list) {
    std::vector<vs_extrnr_t> v;
    for (const auto& s : list) {
      vs_extrnr_t n{};
      text(n.extrnr, s);
      v.push_back(n);
    }
    return v;
  }
  // The record {trunk, number, group 1}: its level, or 0 when there is none.
  uint8_t level_of(uint32_t trunk, const std::string& number, uint8_t group = 1) {
    // The key holds the trunk id in bytes 0 to 3, the number from byte 4 padded with zeros, and
    // the group in byte 29. That leaves 25 bytes for the number, so a longer one would run into
    // the group.
    uint8_t key[32] = {}, rec[32] = {};
    platform::put_u32(key, 0, trunk);
    std::memcpy(key + 4, number.data(), number.size());
    key[29] = group;
    return dbv094__01_get_wahlkontrolle(key, rec, client()) == 0 ? rec[DBX__A09401_BERECHTIGUNG_OFFSET] : 0;
  }
  // Returns the numbers as strings in the order the routine lists them, so the tests can compare
  // whole lists, order included.
  static std::vector<std::string> listed(uint32_t trunk, vs_wkberstufe_t level) {
    auto r = kfgr__vs_wkfreigzifflist_get({id(trunk), level, VS_WK_ZIFF_BEW_GRP_INTERN1});
    EXPECT_EQ(r.ok, 1u);
    std::vector<std::string> out;
    for (u_int i = 0; i < r.value.vs_wklist_t_len; ++i) out.emplace_back(r.value.vs_wklist_t_val[i].extrnr);
    return out;
  }
};

TEST_F(Released, AppendKeepsStoredLevelsAndGeneralReleasesReplaceTrunkRecords) {
  trunks(2);
  auto a = nums({"0049", "0033"});
  // Success is told by value being vs_bool_true. It is also true when a number was skipped because
  // a record for it already exists, as in the next call, so the stored level has to be checked
  // separately.
  ASSERT_EQ(kfgr__vs_wkfreigziff_append(release(7001, VS_WK_STUFE2, a)).value, vs_bool_true);
  auto again = nums({"0049"});
  ASSERT_EQ(kfgr__vs_wkfreigziff_append(release(7001, VS_WK_STUFE5, again)).value, vs_bool_true);
  EXPECT_EQ(level_of(7001, "0049"), VS_WK_STUFE2);  // the stored level stays
  // Another group's record of the same number is removed by a general release too.
  uint8_t other[32] = {};
  // Written by hand with the key layout of level_of, because release() always uses the first
  // internal group. The level lies behind the key in the same record.
  platform::put_u32(other, 0, 7002);
  std::memcpy(other + 4, "0049", 4);
  other[29] = 3;
  other[DBX__A09401_BERECHTIGUNG_OFFSET] = VS_WK_STUFE7;
  ASSERT_EQ(dbv094__01_crt_wahlkontrolle(other, client()), 0u);

  // The general release of 0049 removes that number from both trunk groups, whatever level or
  // group it had there, and leaves 0033 alone.
  ASSERT_EQ(kfgr__vs_wkfreigziff_append(release(0, VS_WK_STUFE3, again)).value, vs_bool_true);
  EXPECT_EQ(level_of(7001, "0049"), 0);
  EXPECT_EQ(level_of(7002, "0049", 3), 0);
  EXPECT_EQ(level_of(7001, "0033"), VS_WK_STUFE2);
  EXPECT_EQ(level_of(0, "0049"), VS_WK_STUFE3);
  // A number released generally is not written for a trunk group again.
  ASSERT_EQ(kfgr__vs_wkfreigziff_append(release(7002, VS_WK_STUFE3, again)).value, vs_bool_true);
  EXPECT_EQ(level_of(7002, "0049"), 0);

  // An empty list is refused with 11 by append and delete alike, and a level outside the
  // enumeration with 12.
  std::vector<vs_extrnr_t> none;
  EXPECT_EQ(kfgr__vs_wkfreigziff_append(release(7001, VS_WK_STUFE1, none)).errorinfo.code, 11u);
  EXPECT_EQ(kfgr__vs_wkfreigziff_delete(release(7001, VS_WK_STUFE1, none)).errorinfo.code, 11u);
  EXPECT_EQ(kfgr__vs_wkfreigziff_append(release(7001, static_cast<vs_wkberstufe_t>(9), a)).errorinfo.code, 12u);
  // A number of more than 24 digits is stored as its first 24.
  auto longer = nums({std::string(26, '1')});
  ASSERT_EQ(kfgr__vs_wkfreigziff_append(release(7001, VS_WK_STUFE1, longer)).ok, 1u);
  EXPECT_EQ(level_of(7001, std::string(24, '1')), VS_WK_STUFE1);
}

// A general release replaces the trunk-group records of its own numbers only; a general record
// of the same number made at another level stays as it was, and so do other numbers' records.
TEST_F(Released, GeneralReleaseKeepsGeneralRecordsOfOtherLevels) {
  trunks(2);
  auto kept = nums({"0800"});
  // 0800 is released generally at level 4 first. The later general release at level 3 names 0800
  // and 0049: the first keeps its level 4, the second moves from trunk group 7001 to the general
  // records, and the call answers true for both together.
  ASSERT_EQ(kfgr__vs_wkfreigziff_append(release(0, VS_WK_STUFE4, kept)).value, vs_bool_true);
  auto trunk = nums({"0049", "0900"});
  ASSERT_EQ(kfgr__vs_wkfreigziff_append(release(7001, VS_WK_STUFE2, trunk)).value, vs_bool_true);
  auto general = nums({"0800", "0049"});
  ASSERT_EQ(kfgr__vs_wkfreigziff_append(release(0, VS_WK_STUFE3, general)).value, vs_bool_true);
  EXPECT_EQ(level_of(0, "0800"), VS_WK_STUFE4);
  EXPECT_EQ(level_of(0, "0049"), VS_WK_STUFE3);
  EXPECT_EQ(level_of(7001, "0049"), 0);
  EXPECT_EQ(level_of(7001, "0900"), VS_WK_STUFE2);
  EXPECT_EQ(listed(0, VS_WK_STUFE4), std::vector<std::string>{"0800"});
}

TEST_F(Released, WithdrawingAGeneralReleaseSpreadsItToEveryOtherTrunkGroup) {
  trunks(120);  // beyond a hundred: every trunk group keeps the number
  auto n = nums({"0800"});
  ASSERT_EQ(kfgr__vs_wkfreigziff_append(release(0, VS_WK_STUFE4, n)).value, vs_bool_true);
  // At another level the general record stays.
  ASSERT_EQ(kfgr__vs_wkfreigziff_delete(release(7005, VS_WK_STUFE1, n)).value, vs_bool_true);
  EXPECT_EQ(level_of(0, "0800"), VS_WK_STUFE4);

  // Level and number match the general record now, so it is replaced by one record for each trunk
  // group except 7005, the one it was withdrawn for.
  ASSERT_EQ(kfgr__vs_wkfreigziff_delete(release(7005, VS_WK_STUFE4, n)).value, vs_bool_true);
  EXPECT_EQ(level_of(0, "0800"), 0);
  EXPECT_EQ(level_of(7005, "0800"), 0);
  // The samples lie on both sides of 7005 and beyond the hundredth group, where a search that
  // stopped after one block of a hundred would leave groups out.
  for (uint32_t t : {7001u, 7004u, 7006u, 7101u, 7120u}) EXPECT_EQ(level_of(t, "0800"), VS_WK_STUFE4) << t;

  // Withdrawing a number that was never released answers true as well.
  auto missing = nums({"0900"});
  EXPECT_EQ(kfgr__vs_wkfreigziff_delete(release(7001, VS_WK_STUFE4, missing)).value, vs_bool_true);
}

TEST_F(Released, ListsHoldOwnAndGeneralNumbersUpToAHundred) {
  trunks(2);
  // 03 is released for another trunk group at the same level and for 7002 at another level.
  // Neither may appear in the level 1 list of 7002, which holds the general 01 and its own 02.
  auto general = nums({"01"}), own = nums({"02"}), other = nums({"03"});
  kfgr__vs_wkfreigziff_append(release(0, VS_WK_STUFE1, general));
  kfgr__vs_wkfreigziff_append(release(7002, VS_WK_STUFE1, own));
  kfgr__vs_wkfreigziff_append(release(7001, VS_WK_STUFE1, other));
  kfgr__vs_wkfreigziff_append(release(7002, VS_WK_STUFE2, other));
  EXPECT_EQ(listed(7002, VS_WK_STUFE1), (std::vector<std::string>{"01", "02"}));
  EXPECT_EQ(listed(0, VS_WK_STUFE1), (std::vector<std::string>{"01"}));

  // 101 different numbers, 5100 to 5200, are all accepted by append; the limit of 100 applies to
  // the list that is returned.
  std::vector<vs_extrnr_t> many;
  for (int i = 0; i < 101; ++i) many.push_back(nums({"5" + std::to_string(100 + i)})[0]);
  ASSERT_EQ(kfgr__vs_wkfreigziff_append(release(0, VS_WK_STUFE6, many)).value, vs_bool_true);
  EXPECT_EQ(listed(0, VS_WK_STUFE6).size(), 100u);
}

// A new database's permissions are valid ones: each tenant's record reads and is written back
// unchanged (the trunk-barring page of a new system saves).
TEST_F(Released, NewDatabaseAuthorisationsWriteBackUnchanged) {
  for (uint8_t t = 1; t <= 4; ++t) {
    auto r = kfgr__vs_wkvermamtsberinfo_get(t);
    ASSERT_EQ(r.ok, 1u) << int(t);
    EXPECT_EQ(r.value.vtel, VS_AMTSBER_STUFE0) << int(t);
    EXPECT_EQ(r.value.stufe1, VS_AMTSBER_STUFE1) << int(t);
    EXPECT_EQ(r.value.stufe7, VS_AMTSBER_STUFE7) << int(t);
    EXPECT_EQ(kfgr__vs_wkvermamtsberinfo_set(r.value).ok, 1u) << int(t);
  }
}

TEST_F(Released, AuthorisationsAreCheckedAndSpreadOverTenants) {
  auto stored = [&](uint8_t tenant) {
    auto r = kfgr__vs_wkvermamtsberinfo_get(tenant);
    EXPECT_EQ(r.ok, 1u);
    return r.value;
  };
  // The first value is the tenant, 3, the second is vtel, and then come stufe1 to stufe7 as 1, 3,
  // 4, 5, 6, 7, 7, a sequence that never falls. Each bad copy below breaks one thing: stufe3 at 2
  // falls below the 3 before it, stufe7 at 6 below the 7 before it, and vtel has no level at all.
  vs_wkvermamtsberinfo_t v{3, VS_AMTSBER_STUFE2, VS_AMTSBER_STUFE1, VS_AMTSBER_STUFE3, VS_AMTSBER_STUFE4,
                           VS_AMTSBER_STUFE5, VS_AMTSBER_STUFE6, VS_AMTSBER_STUFE7, VS_AMTSBER_STUFE7};
  vs_wkvermamtsberinfo_t bad = v;
  bad.stufe3 = VS_AMTSBER_STUFE2;
  EXPECT_EQ(kfgr__vs_wkvermamtsberinfo_set(bad).errorinfo.code, 12u);
  bad = v;
  bad.stufe7 = VS_AMTSBER_STUFE6;
  EXPECT_EQ(kfgr__vs_wkvermamtsberinfo_set(bad).errorinfo.code, 12u);
  bad = v;
  bad.vtel = VS_AMTSBER_NONE;
  EXPECT_EQ(kfgr__vs_wkvermamtsberinfo_set(bad).errorinfo.code, 12u);
  // vtel is still invalid in this copy, so the answer 11 instead of 12 shows that the tenant is
  // checked before the levels.
  bad.fanr = 9;
  EXPECT_EQ(kfgr__vs_wkvermamtsberinfo_set(bad).errorinfo.code, 11u);

  // Setting tenant 3 writes tenants 2, 3 and 4 alike while the two features below are off. Tenant
  // 1 keeps its own record.
  ASSERT_EQ(kfgr__vs_wkvermamtsberinfo_set(v).ok, 1u);
  for (uint8_t t : {2, 3, 4}) {
    EXPECT_EQ(stored(t).vtel, VS_AMTSBER_STUFE2) << int(t);
    EXPECT_EQ(stored(t).stufe2, VS_AMTSBER_STUFE3) << int(t);
  }
  EXPECT_NE(stored(1).vtel, VS_AMTSBER_STUFE2);

  // Tenant 1 alone while tenants are separated and calls distributed per tenant.
  {
    // The create call takes the feature number by address, hence the two variables.
    uint16_t f88 = 88, f89 = 89;
    ASSERT_EQ(dbv005__01_crt_lm(&f88, client()), 0u);
    ASSERT_EQ(dbv005__01_crt_lm(&f89, client()), 0u);
  }
  v.fanr = 1;
  v.vtel = VS_AMTSBER_STUFE7;
  ASSERT_EQ(kfgr__vs_wkvermamtsberinfo_set(v).ok, 1u);
  EXPECT_EQ(stored(1).vtel, VS_AMTSBER_STUFE7);
  EXPECT_EQ(stored(1).stufe7, VS_AMTSBER_STUFE7);
  // Tenant 2 still has the level from the earlier call, so this set reached tenant 1 and was not
  // spread.
  EXPECT_EQ(stored(2).vtel, VS_AMTSBER_STUFE2);
}

}  // namespace
