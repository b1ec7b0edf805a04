// Charge curves, accounts and standard accounts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/general_data.h"
#include "platform/bytes.h"

namespace {

class Charges : public RoutinesDatabase {
 protected:
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
    for (uint16_t n : {32, 48, 64, 65, 66}) make_gp(n);
    for (uint16_t n = 80; n <= 95; ++n) make_gp(n);
    for (uint16_t n : {176, 180, 181, 182}) make_gp(n);
  }
  void make_gp(uint16_t number) {
    uint8_t rec[DBX__R21101_ALLG_GP_DATEN_SIZE] = {};
    std::memcpy(rec + DBX__A21101_ID_OFFSET, &number, 2);
    std::memset(rec + DBX__A21101_DATEN_OFFSET, ' ', 128);
    ASSERT_EQ(dbv211__01_crt_allg_gp_daten(rec, client()), 0u);
  }
  std::string gp(uint16_t number, size_t pos, size_t len) {
    uint8_t d[KFGR_GP_DATA_SIZE];
    EXPECT_EQ(kfgr_gp_read(number, d), 0u);
    return std::string(reinterpret_cast<char*>(d) + pos, len);
  }
  uint32_t sockel(uint8_t tenant) {
    uint8_t f[KFGR_FIRMA_SIZE];
    EXPECT_EQ(kfgr_firma_read(tenant, f), 0u);
    return platform::get_u32(f, DBX__A07201_SOCKEL_OFFSET);
  }
  uint16_t account_count() {
    uint8_t key[2] = {1, 0}, sonst[DBX__R00114_ANLAGE_SONST_SIZE] = {};
    EXPECT_EQ(dbv001__14_get_anlage_sonst(key, sonst, client()), 0u);
    return platform::get_u16(sonst, DBX__A00114_ANZAHL_KONTEN_OFFSET);
  }
};

TEST_F(Charges, CurveWrittenAndReadBack) {
  vs_gebkurve_t c{15, 1, 2, 12345, 4, 5, 6, 7, 8};
  ASSERT_EQ(kfgr__vs_gebkurve_set(c).ok, 1u);
  EXPECT_EQ(gp(95, 4, 9), "F   1   2");
  auto list = kfgr__vs_gebkurvelist_get();
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_gebkurvelist_t_len, 16u);
  const vs_gebkurve_t& got = list.value.vs_gebkurvelist_t_val[15];
  EXPECT_EQ(got.kurvennr, 15u);
  EXPECT_EQ(got.steigung2, 9999u);  // four digits at most
  EXPECT_EQ(got.bereich3, 8u);
  EXPECT_EQ(list.value.vs_gebkurvelist_t_val[3].kurvennr, 0u);  // blank digit
}

TEST_F(Charges, CurveSixteenIsNotAvailableAndWritesNothing) {
  auto r = kfgr__vs_gebkurve_set({16, 25, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 20u);
  for (uint16_t n = 80; n <= 95; ++n) EXPECT_EQ(gp(n, 4, 33), std::string(33, ' '));
  for (uint8_t t = 1; t <= 4; ++t) EXPECT_EQ(sockel(t), 0u);
}

TEST_F(Charges, CurveZeroBaseAmountGoesToEveryTenant) {
  ASSERT_EQ(kfgr__vs_gebkurve_set({0, 25, 1, 1, 1, 1, 1, 1, 1}).ok, 1u);
  for (uint8_t t = 1; t <= 4; ++t) EXPECT_EQ(sockel(t), 25u);
  ASSERT_EQ(kfgr__vs_gebkurve_set({1, 40, 1, 1, 1, 1, 1, 1, 1}).ok, 1u);
  EXPECT_EQ(sockel(1), 25u);
}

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
  auto zero = kfgr__vs_gebkto_create(account("000000", "1"));
  EXPECT_EQ(zero.errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_gebkto_create(account("abc", "1")).errorinfo.code, 12u);
  vs_gebkto_t bad_curve = account("5", "1");
  bad_curve.kurvennr = static_cast<vs_kurve_t>(18);
  EXPECT_EQ(kfgr__vs_gebkto_create(bad_curve).errorinfo.code, 12u);

  auto made = kfgr__vs_gebkto_create(account("000001", "42"));
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  EXPECT_NE(made.value.ktoid, 0u);
  EXPECT_EQ(account_count(), 1u);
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
  clash.ktoid = got.value.ktoid;
  EXPECT_EQ(kfgr__vs_gebkto_set(clash).errorinfo.code, 11u);
  vs_gebkto_t bad = account("126", "8");
  bad.ktoid = got.value.ktoid;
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
  for (int i = 1; i <= 25; ++i) {
    std::snprintf(kto, sizeof(kto), "%d", 100 + i);
    ASSERT_EQ(kfgr__vs_gebkto_create(account(kto, "1")).ok, 1u);
  }
  auto begin = kfgr__vs_gebktosearch_begin();
  ASSERT_EQ(begin.ok, 1u);
  auto first = kfgr__vs_gebktosearch_next(begin.value, 50);
  ASSERT_EQ(first.ok, 1u);
  ASSERT_EQ(first.value.gebktolist.vs_gebktolist_t_len, 20u);
  EXPECT_STREQ(first.value.gebktolist.vs_gebktolist_t_val[0].ktonr.ktonr, "101");
  auto second = kfgr__vs_gebktosearch_next(first.value.cookie, 50);
  ASSERT_EQ(second.value.gebktolist.vs_gebktolist_t_len, 5u);
  EXPECT_STREQ(second.value.gebktolist.vs_gebktolist_t_val[4].ktonr.ktonr, "125");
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
  def.pintyp = static_cast<vs_pintyp_t>(5);
  EXPECT_EQ(kfgr__vs_gebktostandard_set(def).errorinfo.code, 12u);
}

}  // namespace
