// Tenants and customer information.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/general_data.h"
#include "platform/bytes.h"

namespace {

class Tenants : public RoutinesDatabase {
 protected:
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
  }
  uint32_t feature(uint16_t n) {
    uint32_t on = 0;
    EXPECT_EQ(kfgr_lm_get(n, &on), 0u);
    return on;
  }
  std::string tenant_name(uint8_t t) {
    uint8_t f[KFGR_FIRMA_SIZE];
    EXPECT_EQ(kfgr_firma_read(t, f), 0u);
    return std::string(reinterpret_cast<char*>(f + DBX__A07201_NAME_OFFSET));
  }
  uint8_t tenant_byte(uint8_t t, size_t offset) {
    uint8_t f[KFGR_FIRMA_SIZE];
    EXPECT_EQ(kfgr_firma_read(t, f), 0u);
    return f[offset];
  }
};

vs_firm3_t read_all() {
  auto r = kfgr__vs_firm3_get();
  EXPECT_EQ(r.ok, 1u);
  return r.value;
}

TEST_F(Tenants, IdListStopsAfterTenantOneWithoutSeparation) {
  auto one = kfgr__vs_faidlist_get();
  ASSERT_EQ(one.ok, 1u);
  EXPECT_EQ(one.value.vs_faidlist_t_len, 1u);
  vs_firm3_t all = read_all();
  all.lm_arsjefirma = vs_bool_true;
  ASSERT_EQ(kfgr__vs_firm3_set(all).ok, 1u);
  auto four = kfgr__vs_faidlist_get();
  ASSERT_EQ(four.value.vs_faidlist_t_len, 4u);
  auto info = kfgr__vs_firmainfo_get(four.value.vs_faidlist_t_val[2]);
  ASSERT_EQ(info.ok, 1u);
  EXPECT_EQ(info.value.fanr, 3u);
  vs_id_t none{};
  EXPECT_EQ(kfgr__vs_firmainfo_get(none).errorinfo.code, 11u);
}

TEST_F(Tenants, SetSwitchesFeaturesAndWritesTenants) {
  vs_firm3_t all = read_all();
  EXPECT_EQ(all.firms.firmarr[3].variante, 1u);
  all.lm_arsjefirma = vs_bool_true;
  std::memcpy(all.firms.firmarr[2].name, "ABCDEFGHIJKLMNOPQ", 17);  // 17 significant: cut to 16
  all.firms.firmarr[3].moh_kanal = VS_ACDGRPMOH_K3;
  all.firms.firmarr[1].variante = 3;
  ASSERT_EQ(kfgr__vs_firm3_set(all).ok, 1u);
  EXPECT_EQ(feature(88), 1u);
  EXPECT_EQ(feature(95), 1u);
  EXPECT_EQ(feature(89), 0u);
  EXPECT_EQ(tenant_name(3), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(tenant_byte(4, DBX__A07201_MOH_KANAL_NR_OFFSET), 3u);
  EXPECT_EQ(tenant_byte(2, DBX__A07201_AKT_VTEL_ANRUVAR_OFFSET), 3u);
  vs_firm3_t back = read_all();
  EXPECT_EQ(back.lm_arsjefirma, vs_bool_true);
  EXPECT_EQ(back.firms.firmarr[1].variante, 3u);
  EXPECT_STREQ(back.firms.firmarr[2].name, "ABCDEFGHIJKLMNOP");

  // Music on hold alone does not keep the tenants separated: every tenant feature goes off.
  vs_firm3_t moh{};
  std::memcpy(&moh.firms, &back.firms, sizeof(moh.firms));
  moh.lm_mohjefirma = vs_bool_true;
  ASSERT_EQ(kfgr__vs_firm3_set(moh).ok, 1u);
  for (uint16_t n : {88, 89, 95, 96, 97}) EXPECT_EQ(feature(n), 0u) << n;
}

TEST_F(Tenants, VariantsAreZeroToNine) {
  vs_firm3_t all = read_all();
  all.lm_firmentrennung = vs_bool_true;
  all.firms.firmarr[3].variante = 10;
  auto r = kfgr__vs_firm3_set(all);
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 12u);
  EXPECT_EQ(feature(88), 0u);
  // Without separation only tenant 1 is checked and written.
  all.lm_firmentrennung = vs_bool_false;
  all.firms.firmarr[0].variante = 9;
  ASSERT_EQ(kfgr__vs_firm3_set(all).ok, 1u);
  EXPECT_EQ(tenant_byte(1, DBX__A07201_AKT_VTEL_ANRUVAR_OFFSET), 9u);
  EXPECT_EQ(tenant_byte(4, DBX__A07201_AKT_VTEL_ANRUVAR_OFFSET), 1u);
}

TEST_F(Tenants, DefaultsComeFromTheImage) {
  auto d = kfgr__vs_firminfo3_default();
  ASSERT_EQ(d.ok, 1u);
  for (const vs_firminfo3_t& e : d.value.firmarr) {
    EXPECT_EQ(kfgr_g1__get_fsptr(2) != nullptr, true);
    EXPECT_EQ(e.moh_kanal, VS_ACDGRPMOH_NONE);
  }
}

vs_customerinfo_t customer() {
  vs_customerinfo_t c{};
  std::strcpy(c.name, "Muster Handelsgesellschaft Nord");  // 31 characters
  std::strcpy(c.street, "Hauptstrasse 1");
  std::strcpy(c.zipcode, "12345");
  std::strcpy(c.city, "Musterstadt");
  std::strcpy(c.telephone, "+49 30 1234567");
  std::strcpy(c.custno, "K-000123456");
  std::strcpy(c.branchno, "NL-77");
  c.startup = 111;
  c.lastservice = 222;
  std::strcpy(c.lastuser, "intruder");
  return c;
}

TEST_F(Tenants, CustomerInformationRoundTrips) {
  auto before = kfgr__vs_customerinfo_get();
  ASSERT_EQ(before.ok, 1u);
  vs_customerinfo_t c = customer();
  ASSERT_EQ(kfgr__vs_customerinfo_set(c).ok, 1u);
  auto after = kfgr__vs_customerinfo_get();
  ASSERT_EQ(after.ok, 1u);
  const vs_customerinfo_t& v = after.value;
  EXPECT_STREQ(v.name, c.name);
  EXPECT_STREQ(v.street, c.street);
  EXPECT_STREQ(v.zipcode, c.zipcode);
  EXPECT_STREQ(v.city, c.city);
  EXPECT_STREQ(v.telephone, c.telephone);
  EXPECT_STREQ(v.custno, c.custno);
  EXPECT_STREQ(v.branchno, c.branchno);
  // Kept by the system, not by the caller.
  EXPECT_EQ(v.startup, before.value.startup);
  EXPECT_EQ(v.lastservice, before.value.lastservice);
  EXPECT_STREQ(v.lastuser, before.value.lastuser);
  EXPECT_EQ(tenant_name(1), "Muster Handelsge");

  // Full-width fields come back whole, without running into the next field.
  std::memset(c.custno, '9', sizeof(c.custno));
  std::memset(c.branchno, '8', sizeof(c.branchno));
  std::memset(c.name, 'N', sizeof(c.name));
  ASSERT_EQ(kfgr__vs_customerinfo_set(c).ok, 1u);
  auto full = kfgr__vs_customerinfo_get();
  EXPECT_EQ(std::string(full.value.custno, 12), std::string(12, '9'));
  EXPECT_EQ(std::string(full.value.branchno, 12), std::string(12, '8'));
  EXPECT_EQ(std::string(full.value.name, 52), std::string(52, 'N'));
  EXPECT_EQ(tenant_name(1), std::string(16, 'N'));
}

}  // namespace
