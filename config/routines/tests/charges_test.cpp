// Charge curves, accounts and standard accounts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/general_data.h"
#include "platform/bytes.h"
#include "recstore/test_support.h"
#include "terminals_fixture.h"

namespace {

// Exercises the charge routines against a database: a test writes through one kfgr__ routine,
// reads back through its partner and, where the layout or a side effect matters, looks at the
// stored record itself through gp, sockel or account_count. The fixture blanks the general data
// records first, so an untouched record shows as spaces and a refused call can be proved to have
// written nothing. Refusals are told apart by errorinfo.code. Two smaller fixtures at the end
// serve the names shown with accounts and a freshly initialised database whose records are not
// blanked.
class Charges : public RoutinesDatabase {
 protected:
  // Blanking comes last, so that whatever initialisation leaves in these records does not reach
  // the tests. Records 80 to 95 hold the sixteen curves, curve n in record 80 + n.
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
    for (uint16_t n : {32, 48, 64, 65, 66}) blank_general_data(n);
    for (uint16_t n = 80; n <= 95; ++n) blank_general_data(n);
    for (uint16_t n : {176, 180, 181, 182}) blank_general_data(n);
  }
  // Returns the raw characters of a general data record, so expectations also cover padding and
  // column positions. pos + len must stay within KFGR_GP_DATA_SIZE.
  std::string gp(uint16_t number, size_t pos, size_t len) {
    uint8_t d[KFGR_GP_DATA_SIZE];
    EXPECT_EQ(kfgr_gp_read(number, d), 0u);
    return std::string(reinterpret_cast<char*>(d) + pos, len);
  }
  // Reads the base amount from the tenant's own record, where setting curve 0 copies it, so the
  // copy can be checked apart from the curve.
  uint32_t sockel(uint8_t tenant) {
    uint8_t f[KFGR_FIRMA_SIZE];
    EXPECT_EQ(kfgr_firma_read(tenant, f), 0u);
    return platform::get_u32(f, DBX__A07201_SOCKEL_OFFSET);
  }
  // The count is a stored field that creating and deleting accounts must keep in step, not a tally
  // of the accounts found.
  uint16_t account_count() {
    uint8_t key[2] = {1, 0}, sonst[DBX__R00114_ANLAGE_SONST_SIZE] = {};
    EXPECT_EQ(dbv001__14_get_anlage_sonst(key, sonst, client()), 0u);
    return platform::get_u16(sonst, DBX__A00114_ANZAHL_KONTEN_OFFSET);
  }
};

TEST_F(Charges, CurveWrittenAndReadBack) {
  // The values follow the field order kurvennr, sockelbetrag, steigung1 to 4, bereich1 to 3. 15 is
  // the last curve and 9999 the largest value that four digits hold.
  vs_gebkurve_t c{15, 1, 2, 9999, 4, 5, 6, 7, 8};
  ASSERT_EQ(kfgr__vs_gebkurve_set(c).ok, 1u);
  // Record 95 is 80 + 15. After the letter come fields four wide, right-aligned: 1 and 2 each get
  // three spaces and 9999 fills its field, so 1 + 3 * 4 = 13 characters.
  EXPECT_EQ(gp(95, 4, 13), "F   1   29999");
  auto list = kfgr__vs_gebkurvelist_get();
  ASSERT_EQ(list.ok, 1u);
  // The list has an entry for each of the sixteen curves, written or not, so the curve number
  // serves as the index.
  ASSERT_EQ(list.value.vs_gebkurvelist_t_len, 16u);
  const vs_gebkurve_t& got = list.value.vs_gebkurvelist_t_val[15];
  EXPECT_EQ(got.kurvennr, 15u);
  EXPECT_EQ(got.steigung2, 9999u);
  EXPECT_EQ(got.bereich3, 8u);
  // Curves never written (no digit in their records) keep their own numbers 0-15.
  for (u_int n = 0; n < 16; ++n) EXPECT_EQ(list.value.vs_gebkurvelist_t_val[n].kurvennr, n);
}

// A value that four digits cannot hold is refused, never stored as 9999, whichever field it is in.
TEST_F(Charges, CurveValuesAboveTheStoredRangeAreRefusedAndWriteNothing) {
  // Pointers to members let one body try the eight value fields in turn. The other seven stay at
  // 1, so the refusal can only come from the field under test.
  for (u_int vs_gebkurve_t::*field : {&vs_gebkurve_t::sockelbetrag, &vs_gebkurve_t::steigung1, &vs_gebkurve_t::steigung2,
                                       &vs_gebkurve_t::steigung3, &vs_gebkurve_t::steigung4, &vs_gebkurve_t::bereich1,
                                       &vs_gebkurve_t::bereich2, &vs_gebkurve_t::bereich3}) {
    vs_gebkurve_t c{0, 1, 1, 1, 1, 1, 1, 1, 1};
    c.*field = 10000;
    auto r = kfgr__vs_gebkurve_set(c);
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.errorinfo.code, 327u);
    // 33 characters are the letter and eight fields of four. Curve 0 is used because its base
    // amount also goes to the tenants: sockel would show a copy made before the refusal.
    EXPECT_EQ(gp(80, 4, 33), std::string(33, ' '));
    EXPECT_EQ(sockel(1), 0u);
  }
}

TEST_F(Charges, CurveSixteenIsNotAvailableAndWritesNothing) {
  // 16 is the first number past the range 0 to 15. The base amount 25 differs from the tenants' 0,
  // so a stray copy would be seen.
  auto r = kfgr__vs_gebkurve_set({16, 25, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 20u);
  for (uint16_t n = 80; n <= 95; ++n) EXPECT_EQ(gp(n, 4, 33), std::string(33, ' '));
  for (uint8_t t = 1; t <= 4; ++t) EXPECT_EQ(sockel(t), 0u);
}

TEST_F(Charges, CurveZeroBaseAmountGoesToEveryTenant) {
  ASSERT_EQ(kfgr__vs_gebkurve_set({0, 25, 1, 1, 1, 1, 1, 1, 1}).ok, 1u);
  for (uint8_t t = 1; t <= 4; ++t) EXPECT_EQ(sockel(t), 25u);
  // Only curve 0 feeds the tenants, so the 40 of curve 1 must leave their 25 alone.
  ASSERT_EQ(kfgr__vs_gebkurve_set({1, 40, 1, 1, 1, 1, 1, 1, 1}).ok, 1u);
  EXPECT_EQ(sockel(1), 25u);
}

// Builds a request whose settings are accepted, so a test can bend one field and know what a
// refusal is about. At most six characters of each number are copied into zeroed fields. ktoid
// stays 0, and a caller that changes an existing account has to fill it in. untalnrdienst and
// untalnrprivat differ on purpose: swapping them would show on reading.
vs_gebkto_t account(const char* kto, const char* kst) {
  vs_gebkto_t k{};
  std::memcpy(k.ktonr.ktonr, kto, std::min<size_t>(std::strlen(kto), 6));
  std::memcpy(k.kstnr.kstnr, kst, std::min<size_t>(std::strlen(kst), 6));
  k.kurvennr = static_cast<vs_kurve_t>(3);
  k.format = static_cast<vs_ezformat_t>(17);
  k.sprache = static_cast<vs_language_t>(2);
  k.gehend = vs_bool_true;
  k.untbilliggsp = VS_KTOUNTGSP_JA;
  k.untalnrdienst = VS_KTOUNTAMT_TEIL;
  k.untalnrprivat = VS_KTOUNTAMT_VOLL;
  k.nachverbuchen = vs_bool_true;
  return k;
}

TEST_F(Charges, AccountCreateReadAndCount) {
  // Six zeros are no account number, and neither are letters; both get 12, as does the curve value
  // 18 below.
  auto zero = kfgr__vs_gebkto_create(account("000000", "1"));
  EXPECT_EQ(zero.errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_gebkto_create(account("abc", "1")).errorinfo.code, 12u);
  vs_gebkto_t bad_curve = account("5", "1");
  bad_curve.kurvennr = static_cast<vs_kurve_t>(18);
  EXPECT_EQ(kfgr__vs_gebkto_create(bad_curve).errorinfo.code, 12u);

  // Leading zeros belong to the number: 000001 comes back with all six digits.
  auto made = kfgr__vs_gebkto_create(account("000001", "42"));
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  EXPECT_NE(made.value.ktoid, 0u);
  EXPECT_EQ(account_count(), 1u);
  // Code 11 here answers an account that exists already; after the deletion below the same code
  // answers a read of one that is missing. The refusal must not move the count.
  EXPECT_EQ(kfgr__vs_gebkto_create(account("000001", "42")).errorinfo.code, 11u);
  EXPECT_EQ(account_count(), 1u);

  auto got = kfgr__vs_gebkto_get(account("000001", "42"));
  ASSERT_EQ(got.ok, 1u);
  EXPECT_STREQ(got.value.ktonr.ktonr, "000001");
  EXPECT_STREQ(got.value.kstnr.kstnr, "42");
  EXPECT_EQ(got.value.ktoid, made.value.ktoid);
  EXPECT_EQ(got.value.kurvennr, 3);
  EXPECT_EQ(got.value.format, 17);
  EXPECT_EQ(got.value.untalnrdienst, VS_KTOUNTAMT_TEIL);
  EXPECT_EQ(got.value.untalnrprivat, VS_KTOUNTAMT_VOLL);
  EXPECT_EQ(got.value.untbilliggsp, VS_KTOUNTGSP_JA);
  EXPECT_EQ(got.value.nachverbuchen, vs_bool_true);

  ASSERT_EQ(kfgr__vs_gebkto_delete(made.value).ok, 1u);
  EXPECT_EQ(account_count(), 0u);
  EXPECT_EQ(kfgr__vs_gebkto_get(account("000001", "42")).errorinfo.code, 11u);
}

TEST_F(Charges, AccountLimitIsFourThousand) {
  uint8_t key[2] = {1, 0};
  // The stored count is set straight to 4000 with no account created, so the refusal with 14 shows
  // that the limit is judged by this field.
  uint16_t full = 4000;
  ASSERT_EQ(dbv001__14_set_anl_anz_konten(key, &full, client()), 0u);
  EXPECT_EQ(kfgr__vs_gebkto_create(account("7", "1")).errorinfo.code, 14u);
}

TEST_F(Charges, AccountNumberChangeIsOneWrite) {
  auto made = kfgr__vs_gebkto_create(account("123", "9"));
  ASSERT_EQ(made.ok, 1u);
  ASSERT_EQ(kfgr__vs_gebkto_create(account("555", "9")).ok, 1u);
  // New number and cost centre: the same account under its new key, the count unchanged.
  vs_gebkto_t moved = account("124", "8");
  // ktoid names the account to change, while ktonr and kstnr carry the key it is to have
  // afterwards.
  moved.ktoid = made.value.ktoid;
  moved.kurvennr = static_cast<vs_kurve_t>(5);
  auto set = kfgr__vs_gebkto_set(moved);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(kfgr__vs_gebkto_get(account("123", "9")).ok, 0u);
  auto got = kfgr__vs_gebkto_get(account("124", "8"));
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.kurvennr, 5);
  EXPECT_EQ(account_count(), 2u);

  // A change that must fail (the new number is taken; then a bad curve) keeps the old number.
  vs_gebkto_t clash = account("555", "8");
  // 555 exists with cost centre 9 and this request says 8, yet it clashes: the account number
  // alone has to be unique.
  clash.ktoid = got.value.ktoid;
  EXPECT_EQ(kfgr__vs_gebkto_set(clash).errorinfo.code, 11u);
  vs_gebkto_t bad = account("126", "8");
  bad.ktoid = got.value.ktoid;
  // Number 126 is free, so the 12 comes from format 1. The reads below show that the new key was
  // not kept despite the refusal.
  bad.format = static_cast<vs_ezformat_t>(1);
  EXPECT_EQ(kfgr__vs_gebkto_set(bad).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_gebkto_get(account("124", "8")).ok, 1u);
  EXPECT_EQ(kfgr__vs_gebkto_get(account("126", "8")).ok, 0u);
  EXPECT_EQ(account_count(), 2u);

  // Only the settings: written in place.
  vs_gebkto_t same = account("124", "8");
  same.ktoid = got.value.ktoid;
  same.format = static_cast<vs_ezformat_t>(4);
  ASSERT_EQ(kfgr__vs_gebkto_set(same).ok, 1u);
  EXPECT_EQ(kfgr__vs_gebkto_get(same).value.format, 4);
}

TEST_F(Charges, AccountSearchInBatchesOfTwenty) {
  char kto[8];
  // The numbers 101 to 125 all have three digits, so their order is the same as text and as
  // numbers: 101 comes first and 125 last.
  for (int i = 1; i <= 25; ++i) {
    std::snprintf(kto, sizeof(kto), "%d", 100 + i);
    ASSERT_EQ(kfgr__vs_gebkto_create(account(kto, "1")).ok, 1u);
  }
  auto begin = kfgr__vs_gebktosearch_begin();
  ASSERT_EQ(begin.ok, 1u);
  // Asking for 50 still gives 20, so 25 accounts arrive as 20 and 5. Each call takes the cookie
  // returned by the one before it.
  auto first = kfgr__vs_gebktosearch_next(begin.value, 50);
  ASSERT_EQ(first.ok, 1u);
  ASSERT_EQ(first.value.gebktolist.vs_gebktolist_t_len, 20u);
  EXPECT_STREQ(first.value.gebktolist.vs_gebktolist_t_val[0].ktonr.ktonr, "101");
  auto second = kfgr__vs_gebktosearch_next(first.value.cookie, 50);
  ASSERT_EQ(second.value.gebktolist.vs_gebktolist_t_len, 5u);
  EXPECT_STREQ(second.value.gebktolist.vs_gebktolist_t_val[4].ktonr.ktonr, "125");
  // The end of the search is a successful call with an empty list and an empty cookie, not an
  // error. A caller has to stop there, since an empty cookie handed in is refused with 19.
  auto end = kfgr__vs_gebktosearch_next(second.value.cookie, 50);
  EXPECT_EQ(end.ok, 1u);
  EXPECT_EQ(end.value.gebktolist.vs_gebktolist_t_len, 0u);
  EXPECT_EQ(end.value.cookie.cookie.cookie_len, 0u);
  EXPECT_EQ(kfgr__vs_gebktosearch_next(vs_cookie_t{}, 5).errorinfo.code, 19u);
}

TEST_F(Charges, StandardAccountStoredAtFixedPositions) {
  vs_gebktodef_t def{};
  def.pintyp = static_cast<vs_pintyp_t>(2);
  def.ktopar = account("", "42");
  ASSERT_EQ(kfgr__vs_gebktostandard_set(def).ok, 1u);
  // The cost centre takes six characters, right-aligned, here four spaces and 42; ten characters
  // of settings follow. Type 2 is found in list entry 1, the type less one.
  EXPECT_EQ(gp(180, 10, 16), "    421F2JNJTNJJ");
  auto list = kfgr__vs_gebktostandardlist_get();
  ASSERT_EQ(list.ok, 1u);
  const vs_gebkto_t& k = list.value.vs_gebktodeflist_t_val[1].ktopar;
  EXPECT_STREQ(k.kstnr.kstnr, "42");
  EXPECT_EQ(k.kurvennr, 3);
  EXPECT_EQ(k.format, 17);
  EXPECT_EQ(k.untalnrdienst, VS_KTOUNTAMT_TEIL);
  EXPECT_EQ(k.untalnrprivat, VS_KTOUNTAMT_VOLL);
  EXPECT_EQ(k.nachverbuchen, vs_bool_true);
  // Everything else in def was accepted above, so the 12 is due to type 5.
  def.pintyp = static_cast<vs_pintyp_t>(5);
  EXPECT_EQ(kfgr__vs_gebktostandard_set(def).errorinfo.code, 12u);
}

// Gives settings that the tested modes accept, for a test to bend one at a time. waehrung2 gets
// two characters, one fewer than the three it is read back with.
vs_geballg2_t general(vs_gebtyp_t type) {
  vs_geballg2_t g{};
  g.gebtyp = type;
  g.kommastellen = 2;
  g.steigung = 12;
  g.sockelbetrag = 30;
  g.gebrueckrufab = 500;
  std::strcpy(g.waehrung1, "EUR");
  std::strcpy(g.waehrung2, "DM");
  g.egwaehrung = static_cast<vs_eg_waehrung_t>(3);
  g.genauigkeit = static_cast<vs_geb_genauigkeit_t>(3);
  return g;
}

TEST_F(Charges, GeneralSettingsByChargeMode) {
  // Curve 0 starts at 7, so the 30 found later can only have come from the general settings.
  ASSERT_EQ(kfgr__vs_gebkurve_set({0, 7, 1, 1, 1, 1, 1, 1, 1}).ok, 1u);
  ASSERT_EQ(kfgr__vs_geballg2_set(general(VS_GEB_EG)).ok, 1u);
  auto got = kfgr__vs_geballg2_get();
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.gebtyp, VS_GEB_EG);
  EXPECT_STREQ(got.value.waehrung1, "EUR");
  // The currency comes back padded to three characters, hence a comparison over exactly three.
  EXPECT_EQ(std::string(got.value.waehrung2, 3), "DM ");
  EXPECT_EQ(got.value.steigung, 12u);
  EXPECT_EQ(got.value.kommastellen, 2u);
  EXPECT_EQ(got.value.sockelbetrag, 30u);  // became curve 0's base amount
  EXPECT_EQ(got.value.gebrueckrufab, 500u);
  EXPECT_EQ(got.value.egwaehrung, 3);
  EXPECT_EQ(got.value.genauigkeit, 3);
  EXPECT_EQ(gp(48, 39, 4), " 100");
  for (uint8_t t = 1; t <= 4; ++t) EXPECT_EQ(sockel(t), 30u);

  // Printer: features 64 and 65; the base amount is curve 0's.
  vs_geballg2_t printer = general(VS_GEB_DRUCKER);
  // 99 differs from the 30 in curve 0, so a base amount taken from this request would show in the
  // tenants' records.
  printer.sockelbetrag = 99;
  ASSERT_EQ(kfgr__vs_geballg2_set(printer).ok, 1u);
  EXPECT_EQ(kfgr__vs_geballg2_get().value.gebtyp, VS_GEB_DRUCKER);
  EXPECT_EQ(sockel(2), 30u);

  // No charges: features off, currencies and decimal places left as they were.
  vs_geballg2_t none = general(VS_GEB_OHNE);
  // USD and four decimal places differ from the stored EUR and two; equal values could not show
  // whether they had been written.
  std::strcpy(none.waehrung1, "USD");
  none.kommastellen = 4;
  ASSERT_EQ(kfgr__vs_geballg2_set(none).ok, 1u);
  auto off = kfgr__vs_geballg2_get();
  EXPECT_EQ(off.value.gebtyp, VS_GEB_OHNE);
  EXPECT_STREQ(off.value.waehrung1, "EUR");
  EXPECT_EQ(off.value.kommastellen, 2u);

  // A bad terminal currency changes nothing.
  vs_geballg2_t bad = general(VS_GEB_ERFASSUNG);
  bad.egwaehrung = static_cast<vs_eg_waehrung_t>(26);
  EXPECT_EQ(kfgr__vs_geballg2_set(bad).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_geballg2_get().value.gebtyp, VS_GEB_OHNE);
  EXPECT_EQ(kfgr__vs_geballg2_set(general(static_cast<vs_gebtyp_t>(5))).errorinfo.code, 12u);
}

TEST_F(Charges, CentralSurchargeAndFormat) {
  vs_gebzentral2_t c{};
  c.abtaximp = 15;
  c.rundung = static_cast<vs_geb_rundung_t>(2);
  c.kennzabimpulse = 3;
  c.ezohnerufzeit = vs_bool_true;
  // 4000 is stored as 999 rather than refused, whereas the 4096 given to intervallkom further down
  // is refused with 12.
  c.intervallgeh = 4000;
  c.intervallkom = 12;
  c.alarmsofort = vs_bool_true;
  c.amtumschbeistoer = vs_bool_true;
  ASSERT_EQ(kfgr__vs_gebzentral2_set(c).ok, 1u);
  auto got = kfgr__vs_gebzentral2_get();
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.intervallgeh, 999u);
  EXPECT_EQ(got.value.intervallkom, 12u);
  EXPECT_EQ(got.value.rundung, 2);
  EXPECT_EQ(got.value.ezohnerufzeit, vs_bool_true);
  EXPECT_EQ(got.value.alarmsofort, vs_bool_true);
  EXPECT_EQ(got.value.amtumschbeistoer, vs_bool_true);
  EXPECT_EQ(got.value.abtaximp, 15u);
  c.intervallkom = 4096;
  EXPECT_EQ(kfgr__vs_gebzentral2_set(c).errorinfo.code, 12u);

  // 17 is the highest curve taken and 9 the highest surcharge: the calls after the loop go one
  // past each, to 18 and 10, and are refused.
  for (uint32_t curve : {1u, 2u, 17u}) {
    ASSERT_EQ(kfgr__vs_gebzuschlag_set({9, static_cast<vs_kurve_t>(curve)}).ok, 1u);
    auto z = kfgr__vs_gebzuschlag_get();
    EXPECT_EQ(static_cast<uint32_t>(z.value.krvprivat), curve);
    EXPECT_EQ(z.value.zuabtax, 9u);
  }
  EXPECT_EQ(gp(48, 21, 1), "F");
  EXPECT_EQ(kfgr__vs_gebzuschlag_set({10, static_cast<vs_kurve_t>(2)}).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_gebzuschlag_set({1, static_cast<vs_kurve_t>(18)}).errorinfo.code, 12u);

  vs_gebformat_t f{};
  f.seitengroesse = 1200;
  f.zaehlergemeinsam = vs_bool_true;
  f.sprache = static_cast<vs_language_t>(3);
  f.szformat = VS_SZFORMAT_ZST;
  f.mrformat = VS_MRFORMAT_HOTELTLN;
  // The 82 characters bring no terminator of their own; the zeroed structure supplies it.
  std::memset(f.zeile1, 'a', 82);
  std::strcpy(f.zeile3, "third");
  ASSERT_EQ(kfgr__vs_gebformat_set(f).ok, 1u);
  auto fg = kfgr__vs_gebformat_get();
  ASSERT_EQ(fg.ok, 1u);
  EXPECT_EQ(fg.value.seitengroesse, 999u);
  EXPECT_EQ(fg.value.szformat, VS_SZFORMAT_ZST);
  EXPECT_EQ(fg.value.mrformat, VS_MRFORMAT_HOTELTLN);
  EXPECT_EQ(fg.value.sprache, 3);
  EXPECT_EQ(std::string(fg.value.zeile1), std::string(82, 'a'));
  EXPECT_STREQ(fg.value.zeile3, "third");
  EXPECT_EQ(gp(48, 4, 1), "2");
  // Changing the currencies keeps the page length.
  ASSERT_EQ(kfgr__vs_geballg2_set(general(VS_GEB_EG)).ok, 1u);
  EXPECT_EQ(kfgr__vs_gebformat_get().value.seitengroesse, 999u);

  f.mrformat = static_cast<vs_mrformat_t>(5);
  // The changed header line travels with the refused mrformat, so a line written ahead of the
  // check would be noticed.
  std::strcpy(f.zeile3, "not written");
  EXPECT_EQ(kfgr__vs_gebformat_set(f).errorinfo.code, 12u);
  EXPECT_STREQ(kfgr__vs_gebformat_get().value.zeile3, "third");

  uint8_t d[KFGR_GP_DATA_SIZE];
  ASSERT_EQ(kfgr_gp_read(48, d), 0u);
  // Puts a character into the record that the setter did not write, keeping the other bytes as
  // read. Reading must then fail with 17 instead of returning some default format.
  d[4] = '7';
  ASSERT_EQ(kfgr_gp_write(48, d), 0u);
  EXPECT_EQ(kfgr__vs_gebformat_get().errorinfo.code, 17u);
}

// Charges to terminals with an output interface in use: its charge applications are taken off
// within the same call, so each failing write of the call (that of the interface among them)
// fails the whole call and leaves the interface as it was.
TEST_F(Charges, AFailingInterfaceWriteFailsTheChargeSettings) {
  vs_ifpar3_t lan{};
  lan.typ = VS_IFTYP_ETHERNET;
  lan.art = VS_IFART_COMPUTER;
  std::strcpy(lan.ipaddr.ipaddr, "10.1.0.40");
  lan.port = 8810;
  lan.baudrate = static_cast<vs_baudrate_t>(4);
  auto made = kfgr__vs_ifpar3_create(lan);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  // Fails the k-th write of the call, for k = 1, 2 and so on, until the call makes fewer than k
  // writes and so never meets the fault. With five writes, rounds 1 to 5 must fail and round 6
  // must succeed and end the loop. This keeps working when the number of writes changes.
  for (uint64_t k = 1;; ++k) {
    recstore__write_faults_for_tests(1, k);
    auto r = kfgr__vs_geballg2_set(general(VS_GEB_EG));
    const uint64_t writes = recstore__write_requests_for_tests(1);
    // Faults go off before the interface is read, so the check itself runs undisturbed.
    recstore__write_faults_off_for_tests();
    auto now = kfgr__vs_ifpar3_get(made.value);
    if (writes < k) {
      EXPECT_EQ(r.ok, 1u);
      break;
    }
    ASSERT_EQ(r.ok, 0u) << "write " << k << " of " << writes << " failed, yet the settings were stored";
    ASSERT_EQ(now.ok, 1u) << "write " << k;
    EXPECT_EQ(now.value.ifstate, made.value.ifstate) << "write " << k;
  }
}

// The accounts of a batch bear the name of the terminal that owns their number, and only that:
// an account next to a named terminal's number in the plan, before or after it, stays unnamed.
class ChargeAccountNames : public TerminalsDatabase {};

TEST_F(ChargeAccountNames, AnAccountIsNamedOnlyByTheTerminalOfItsOwnNumber) {
  for (auto [annr, number, name] : {std::tuple{1u, "201", "Alice"}, {2u, "203", "Bob"}}) {
    vs_eginfo2_t e = info(digital_id_, annr, 1, number, 6);
    std::memcpy(e.username.tlnname, name, std::strlen(name));
    auto r = kfgr__vs_eg_create2(e);
    ASSERT_EQ(r.ok, 1u) << number << ": " << r.errorinfo.code;
  }
  // 150, 202 and 204 lie around the two terminals' numbers, while 2, 20 and 2010 share leading
  // digits with 201. A search that took the nearest number or a prefix would name one of them.
  const char* accounts[] = {"150", "201", "202", "2010", "203", "204", "20", "2"};
  for (const char* kto : accounts) ASSERT_EQ(kfgr__vs_gebkto_create(account(kto, "1")).ok, 1u) << kto;
  auto begin = kfgr__vs_gebktosearch_begin();
  ASSERT_EQ(begin.ok, 1u);
  auto batch = kfgr__vs_gebktosearch_next(begin.value, 20);
  ASSERT_EQ(batch.ok, 1u);
  // Keyed by account number, the result does not depend on the batch's order, and comparing whole
  // maps also catches a missing or extra account.
  std::map<std::string, std::string> names;
  for (uint32_t i = 0; i < batch.value.gebktolist.vs_gebktolist_t_len; ++i) {
    const vs_gebkto_t& k = batch.value.gebktolist.vs_gebktolist_t_val[i];
    // strnlen stops at 16 characters, so a name that fills its field without a terminator is still
    // read within bounds.
    names[k.ktonr.ktonr] = std::string(k.egname.tlnname, strnlen(k.egname.tlnname, 16));
  }
  EXPECT_EQ(names, (std::map<std::string, std::string>{{"150", ""}, {"2", ""}, {"20", ""}, {"201", "Alice"}, {"2010", ""}, {"202", ""}, {"203", "Bob"}, {"204", ""}}));
  // A single read names it alike.
  for (const char* kto : accounts) {
    auto one = kfgr__vs_gebkto_get(account(kto, "1"));
    ASSERT_EQ(one.ok, 1u) << kto;
    EXPECT_EQ(std::string(one.value.egname.tlnname, strnlen(one.value.egname.tlnname, 16)), names[kto]) << kto;
  }
}

}  // namespace

// A new database reads its print format (the charge format page opens on it): records by
// tenant, no shared counters, no form feed, the variant's language and empty header lines.
class NewDatabaseCharges : public RoutinesDatabase {};

TEST_F(NewDatabaseCharges, PrintFormatReadsOnEveryVariant) {
  for (uint32_t language : {1u, 2u, 3u}) {
    SCOPED_TRACE("language " + std::to_string(language));
    // The test framework has already set up one database, so each round takes down the current one
    // before building the next; the last is left for the framework to take down.
    RoutinesDatabase::TearDown();
    RoutinesDatabase::SetUp();
    // The language goes in as both leading arguments, and the print format must report it back as
    // sprache.
    ASSERT_EQ(kfgr__offline_init3(language, language, "100", 1), 1);
    auto f = kfgr__vs_gebformat_get();
    ASSERT_EQ(f.ok, 1u) << f.errorinfo.code;
    EXPECT_EQ(f.value.szformat, VS_SZFORMAT_FIRMA);
    EXPECT_EQ(f.value.mrformat, VS_MRFORMAT_FIRMAKST);
    EXPECT_EQ(f.value.zaehlergemeinsam, vs_bool_false);
    EXPECT_EQ(f.value.seitengroesse, 0u);
    EXPECT_EQ(static_cast<uint32_t>(f.value.sprache), language);
    EXPECT_STREQ(f.value.zeile1, "");
    EXPECT_STREQ(f.value.zeile3, "");
  }
}
