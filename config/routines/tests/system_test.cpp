// System features, message dialer, remote service access, service parameters, VPN and output
// interfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/general_data.h"

namespace {

class SystemRoutines : public RoutinesDatabase {
 protected:
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
  }
  static bool on(uint16_t n) {
    uint32_t v = 0;
    EXPECT_EQ(kfgr_lm_get(n, &v), 0u);
    return v != 0;
  }
  static void lm(uint16_t n, bool enabled, vs_lmzusatz_t option = VS_ZUSATZ_NONE) {
    vs_lminfo_t info{};
    info.lm = static_cast<vs_lm_t>(n);
    info.enabled = enabled ? vs_bool_true : vs_bool_false;
    info.lmzusatz = option;
    ASSERT_EQ(kfgr__vs_lminfo_set(info).ok, 1u) << n;
  }
};

template <size_t N>
void text(char (&dst)[N], const std::string& s) {
  std::memset(dst, 0, N);
  std::memcpy(dst, s.data(), s.size() < N ? s.size() : N);
}

// ---- system features ----

TEST_F(SystemRoutines, ListeningFeaturesKeepEachOtherInStep) {
  lm(91, true);
  lm(98, true);
  EXPECT_TRUE(on(98));
  EXPECT_TRUE(on(99));
  EXPECT_FALSE(on(91));

  lm(99, false);
  EXPECT_FALSE(on(99));
  EXPECT_FALSE(on(98));

  lm(98, true);
  lm(91, true);
  EXPECT_TRUE(on(91));
  EXPECT_FALSE(on(98));
  EXPECT_FALSE(on(99));

  lm(91, true);  // on twice
  lm(50, false);  // off while off
  EXPECT_FALSE(on(50));
}

TEST_F(SystemRoutines, FeatureTwoCarriesItsOptionAsFeatureThree) {
  lm(3, false);
  lm(2, true, VS_ZUSATZ_2);
  EXPECT_TRUE(on(3));
  auto got = kfgr__vs_lminfo_get(VS_LM_AMT_DURCHW_ABWURF);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.enabled, vs_bool_true);
  EXPECT_EQ(got.value.lmzusatz, VS_ZUSATZ_2);
  lm(2, true, VS_ZUSATZ_1);  // leaves 3 on
  EXPECT_TRUE(on(3));
  lm(3, false);
  EXPECT_EQ(kfgr__vs_lminfo_get(VS_LM_AMT_DURCHW_ABWURF).value.lmzusatz, VS_ZUSATZ_1);
  lm(2, false);
  EXPECT_EQ(kfgr__vs_lminfo_get(VS_LM_AMT_DURCHW_ABWURF).value.lmzusatz, VS_ZUSATZ_NONE);
}

TEST_F(SystemRoutines, FeatureListHoldsOneToOneHundredSevenAndWritesBack) {
  auto list = kfgr__vs_lminfolist_get();
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_lminfolist_t_len, 107u);
  for (uint32_t i = 0; i < 107; ++i) EXPECT_EQ(static_cast<uint32_t>(list.value.vs_lminfolist_t_val[i].lm), i + 1);

  vs_lminfo_t entries[2] = {};
  entries[0].lm = VS_LM_ARS;
  entries[0].enabled = vs_bool_true;
  entries[1].lm = VS_LM_LCR;
  entries[1].enabled = vs_bool_false;
  lm(90, true);
  auto set = kfgr__vs_lminfolist_set({2, entries});
  ASSERT_EQ(set.ok, 1u);
  EXPECT_TRUE(on(74));
  EXPECT_FALSE(on(90));
  auto again = kfgr__vs_lminfolist_get();
  EXPECT_EQ(again.value.vs_lminfolist_t_val[73].enabled, vs_bool_true);
  EXPECT_EQ(again.value.vs_lminfolist_t_val[89].enabled, vs_bool_false);
}

// ---- message dialer ----

TEST_F(SystemRoutines, MessageDialerIsCreatedOnceAndRoundTrips) {
  vs_mdinfo_t md{};
  md.server_access = 2;
  text(md.einwahl_rnr.extrnr, "0191011");
  text(md.ppp_auth_user.str, "dialer");
  text(md.mail_from.str, std::string(68, 'f'));
  text(md.mail_to.str, "service@example.org");
  md.standby_time = 172800;
  md.max_anz_queued = 500;
  md.pop3 = vs_bool_true;

  EXPECT_EQ(kfgr__vs_mdinfo_set(md).errorinfo.code, 20u);
  EXPECT_EQ(kfgr__vs_mdinfo_get(vs_id_t{}).errorinfo.code, 20u);
  md.server_access = 3;
  EXPECT_EQ(kfgr__vs_md_create(md).errorinfo.code, 12u);
  md.server_access = 2;
  ASSERT_EQ(kfgr__vs_md_create(md).ok, 1u);
  EXPECT_EQ(kfgr__vs_md_create(md).errorinfo.code, 18u);

  auto got = kfgr__vs_mdinfo_get(vs_id_t{});
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.anlagen_key, 1u);
  EXPECT_EQ(std::memcmp(got.value.id.id, "\0\0\0\0", 4), 0);
  EXPECT_EQ(std::string(got.value.mail_from.str), std::string(64, 'f'));
  EXPECT_STREQ(got.value.einwahl_rnr.extrnr, "0191011");
  EXPECT_STREQ(got.value.mail_to.str, "service@example.org");
  EXPECT_EQ(got.value.standby_time, 172800);
  EXPECT_EQ(got.value.max_anz_queued, 500u);
  EXPECT_EQ(got.value.pop3, vs_bool_true);
  EXPECT_EQ(got.value.server_access, 2u);

  md.server_access = 3;
  EXPECT_EQ(kfgr__vs_mdinfo_set(md).errorinfo.code, 12u);
  md.server_access = 1;
  text(md.mail_subject.str, "alarm");
  auto set = kfgr__vs_mdinfo_set(md);
  ASSERT_EQ(set.ok, 1u);
  EXPECT_STREQ(set.value.mail_subject.str, "alarm");
  EXPECT_EQ(set.value.server_access, 1u);

  ASSERT_EQ(kfgr__vs_md_delete(vs_id_t{}).ok, 1u);
  EXPECT_EQ(kfgr__vs_md_delete(vs_id_t{}).errorinfo.code, 20u);
}

// Passwords are stored but never read back; an empty one keeps what is stored (create: the
// factory default).
TEST_F(SystemRoutines, MessageDialerPasswordsAreKeptButNotReadBack) {
  uint8_t* image = kfgr_g1__get_fsptr(2)->bytes;
  std::memcpy(image + 10400 + DBX__A00121_PPP_AUTH_PASSWORD_OFFSET, "factory", 7);
  EXPECT_STREQ(kfgr__vs_mdinfo_default().value.ppp_auth_password.str, "");

  vs_mdinfo_t md{};
  text(md.mail_srv_password.str, "mailsecret");
  ASSERT_EQ(kfgr__vs_md_create(md).ok, 1u);
  auto stored = [&](size_t offset) {
    uint16_t key = 1;
    uint8_t rec[DBX__R00121_MD_BASE_SIZE] = {};
    EXPECT_EQ(dbv001__21_get_md_base(&key, rec, client()), 0u);
    return std::string(reinterpret_cast<const char*>(rec + offset));
  };
  EXPECT_EQ(stored(DBX__A00121_PPP_AUTH_PASSWORD_OFFSET), "factory");
  EXPECT_EQ(stored(DBX__A00121_MAIL_SRV_PASSWORD_OFFSET), "mailsecret");
  auto got = kfgr__vs_mdinfo_get(vs_id_t{});
  EXPECT_STREQ(got.value.ppp_auth_password.str, "");
  EXPECT_STREQ(got.value.mail_srv_password.str, "");

  vs_mdinfo_t change = got.value;
  text(change.ppp_auth_password.str, "newppp");
  ASSERT_EQ(kfgr__vs_mdinfo_set(change).ok, 1u);
  EXPECT_EQ(stored(DBX__A00121_PPP_AUTH_PASSWORD_OFFSET), "newppp");
  EXPECT_EQ(stored(DBX__A00121_MAIL_SRV_PASSWORD_OFFSET), "mailsecret");
}

TEST_F(SystemRoutines, ErrorLogNotificationRoundTrips) {
  vs_mderrloginfo_t e{};
  e.active = vs_bool_true;
  e.limit = 999;
  text(e.filter.txt, std::string(130, 'x'));
  text(e.mail_to.str, "ops@example.org");
  EXPECT_EQ(kfgr__vs_mderrloginfo_set(e).errorinfo.code, 20u);
  ASSERT_EQ(kfgr__vs_mderrlog_create(e).ok, 1u);
  EXPECT_EQ(kfgr__vs_mderrlog_create(e).errorinfo.code, 18u);
  auto got = kfgr__vs_mderrloginfo_get(vs_id_t{});
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.limit, 999u);
  EXPECT_EQ(got.value.active, vs_bool_true);
  EXPECT_EQ(std::string(got.value.filter.txt), std::string(128, 'x'));
  EXPECT_STREQ(got.value.mail_to.str, "ops@example.org");
  EXPECT_EQ(got.value.anlagen_key, 1u);
  e.active = vs_bool_false;
  EXPECT_EQ(kfgr__vs_mderrloginfo_set(e).value.active, vs_bool_false);
  EXPECT_EQ(kfgr__vs_mderrloginfo_default().value.anlagen_key, 1u);
  ASSERT_EQ(kfgr__vs_mderrlog_delete(vs_id_t{}).ok, 1u);
  EXPECT_EQ(kfgr__vs_mderrlog_delete(vs_id_t{}).errorinfo.code, 20u);
}

}  // namespace
