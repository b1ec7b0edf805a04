// System features, message dialer, remote service access, service parameters, VPN and output
// interfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/applications.h"
#include "kfgr/general_data.h"
#include "kfgr/helpers.h"
#include "kfgr/system.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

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

  vs_lminfo_t unknown{};
  unknown.lm = static_cast<vs_lm_t>(108);
  unknown.enabled = vs_bool_true;
  EXPECT_EQ(kfgr__vs_lminfo_set(unknown).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_lminfo_get(VS_LM_NONE).errorinfo.code, 12u);
  EXPECT_FALSE(on(108));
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

// ---- remote service access ----

class RemoteService : public SystemRoutines {
 protected:
  void SetUp() override {
    SystemRoutines::SetUp();
    uint16_t key = 1;
    uint8_t address[4] = {10, 0, 0, 1};
    ASSERT_EQ(dbv314__01_set_rsa_ip_addr(&key, address, client()), 0u);
  }
  static vs_rsaipadrinfo_t client_info(const std::string& ip, const std::string& name) {
    vs_rsaipadrinfo_t v = kfgr__vs_rsaipadrinfo_default().value;
    text(v.ipaddr, ip);
    text(v.name, name);
    return v;
  }
  static uint32_t check(uint32_t kind, vs_rsaipadrinfo_t info) {
    auto r = kfgr__vs_rsaipadrinfo_check({kind, info});
    return r.ok ? r.value : 0x80000000u | r.errorinfo.code;
  }
};

TEST_F(RemoteService, ClientsAreCreatedCheckedChangedAndSearched) {
  auto a = kfgr__vs_rsaipadr_create(client_info("192.168.1.20", std::string(26, 'n')));
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  ASSERT_NE(a.value.id, 0u);
  auto got = kfgr__vs_rsaipadrinfo_get(a.value.id);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_STREQ(got.value.ipaddr, "192.168.1.20");
  EXPECT_EQ(std::string(got.value.name), std::string(26, 'n'));
  EXPECT_EQ(got.value.aktiv, 1);

  // An address in use by a client or by the access record itself is refused.
  EXPECT_EQ(kfgr__vs_rsaipadr_create(client_info("192.168.1.20", "b")).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_rsaipadr_create(client_info("10.0.0.1", "b")).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_rsaipadr_create(client_info("10.0.0.300", "b")).errorinfo.code, 164u);
  EXPECT_EQ(check(1, client_info("192.168.1.20", "b")), 0x40u);
  EXPECT_EQ(check(1, client_info("10.0.0.1", "b")), 0x40u);
  EXPECT_EQ(check(1, client_info("1.2.3.x", "b")), 0x40u);
  EXPECT_EQ(check(1, client_info("192.168.1.21", "b")), 0u);
  vs_rsaipadrinfo_t same = got.value;
  EXPECT_EQ(check(2, same), 0u);  // unchanged address
  same.id = 999999;
  EXPECT_EQ(check(2, same), 0x80000000u | 12u);
  EXPECT_EQ(check(3, same), 0x80000000u | 12u);

  auto b = kfgr__vs_rsaipadr_create(client_info("192.168.1.21", "b"));
  ASSERT_EQ(b.ok, 1u);
  vs_rsaipadrinfo_t change = b.value;
  text(change.ipaddr, "192.168.1.20");
  EXPECT_EQ(kfgr__vs_rsaipadrinfo_set(change).errorinfo.code, 12u);
  text(change.ipaddr, "192.168.1.22");
  change.aktiv = 0;
  ASSERT_EQ(kfgr__vs_rsaipadrinfo_set(change).ok, 1u);
  EXPECT_STREQ(kfgr__vs_rsaipadrinfo_get(b.value.id).value.ipaddr, "192.168.1.22");
  EXPECT_EQ(kfgr__vs_rsaipadrinfo_get(b.value.id).value.aktiv, 0);

  auto cookie = kfgr__vs_rsaipadrsearch_begin().value;
  auto page = kfgr__vs_rsaipadrsearch_next(cookie, 25);
  ASSERT_EQ(page.ok, 1u);
  EXPECT_EQ(page.value.count, 2u);
  EXPECT_EQ(page.value.n, 20u);
  auto after = kfgr__vs_rsaipadrsearch_next(page.value.cookie, 25);
  ASSERT_EQ(after.ok, 1u);
  EXPECT_EQ(after.value.count, 0u);
  EXPECT_EQ(kfgr__vs_rsaipadrsearch_end(cookie).ok, 1u);

  ASSERT_EQ(kfgr__vs_rsaipadr_delete(a.value.id).ok, 1u);
  EXPECT_EQ(kfgr__vs_rsaipadrinfo_get(a.value.id).errorinfo.code, 20u);
  EXPECT_EQ(kfgr__vs_rsaipadr_delete(a.value.id).errorinfo.code, 11u);
}

TEST_F(RemoteService, TheTwoHundredFiftySixthClientIsRefused) {
  {
    kfgr_transaction tx;
    for (uint32_t i = 0; i < 255; ++i) {
      uint8_t arg[4 + DBX__R31501_RSA_CLIENT_SIZE] = {1, 0};
      platform::put_u32(arg + 4, 0, 800000 + i);
      arg[4 + DBX__A31501_IP_ADDR_OFFSET] = 172;
      arg[5 + DBX__A31501_IP_ADDR_OFFSET] = 16;
      arg[6 + DBX__A31501_IP_ADDR_OFFSET] = static_cast<uint8_t>(i / 200);
      arg[7 + DBX__A31501_IP_ADDR_OFFSET] = static_cast<uint8_t>(i % 200 + 1);
      ASSERT_EQ(dbv315__01_crt_rsa_client(arg, client()), 0u);
    }
    ASSERT_EQ(tx.commit(), 0u);
  }
  ASSERT_EQ(kfgr__vs_rsaipadr_create(client_info("192.168.9.1", "last")).ok, 1u);
  EXPECT_EQ(kfgr__vs_rsaipadr_create(client_info("192.168.9.2", "one more")).errorinfo.code, 14u);
  EXPECT_EQ(check(1, client_info("192.168.9.2", "one more")), 0x100u);
}

// ---- service parameters ----

TEST_F(RemoteService, ServiceParametersRoundTrip) {
  vs_serviceparameter2_t p{};
  std::memset(p.pwneu.pwcrypted, 0xA5, 32);
  p.betriebsarttele = VS_BETRIEBSARTTELE_ZEIT;
  p.timeout = 5940;
  text(p.rasipadr.ipaddr, "10.1.2.3");
  p.rasallowed = VS_TRISTATE_ON;
  p.checkrnr = VS_TRISTATE_ON;
  ASSERT_EQ(kfgr__vs_serviceparameter2_set(p).ok, 1u);
  auto got = kfgr__vs_serviceparameter2_get();
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(std::memcmp(got.value.pwneu.pwcrypted, p.pwneu.pwcrypted, 32), 0);
  EXPECT_EQ(got.value.betriebsarttele, VS_BETRIEBSARTTELE_ZEIT);
  EXPECT_EQ(got.value.timeout, 5940);
  EXPECT_STREQ(got.value.rasipadr.ipaddr, "10.1.2.3");
  EXPECT_EQ(got.value.rasallowed, VS_TRISTATE_ON);
  EXPECT_EQ(got.value.checkrnr, VS_TRISTATE_ON);
  EXPECT_EQ(got.value.activemodem, -1);
  EXPECT_EQ(got.value.srnr.tlnrnr[0], '\0');

  p.checkrnr = VS_TRISTATE_INDETERMINATE;  // leaves feature 85 as it is
  p.rasallowed = VS_TRISTATE_OFF;
  ASSERT_EQ(kfgr__vs_serviceparameter2_set(p).ok, 1u);
  EXPECT_TRUE(on(85));
  EXPECT_EQ(kfgr__vs_serviceparameter2_get().value.rasallowed, VS_TRISTATE_OFF);
  p.checkrnr = VS_TRISTATE_OFF;
  ASSERT_EQ(kfgr__vs_serviceparameter2_set(p).ok, 1u);
  EXPECT_FALSE(on(85));

  // A refused value writes nothing.
  p.timeout = 5941;
  p.betriebsarttele = VS_BETRIEBSARTTELE_SPERRE;
  EXPECT_EQ(kfgr__vs_serviceparameter2_set(p).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_serviceparameter2_get().value.betriebsarttele, VS_BETRIEBSARTTELE_ZEIT);
}

TEST_F(RemoteService, ServiceParameterCheckMarksEachField) {
  vs_serviceparameter2_t p = kfgr__vs_serviceparameter2_get().value;
  auto mask = [&](const vs_serviceparameter2_t& v) {
    auto r = kfgr__vs_serviceparameter2_check(1, v);
    EXPECT_EQ(r.ok, 1u);
    return r.value;
  };
  EXPECT_EQ(mask(p), 0u);  // the stored address is not tested again
  p.timeout = 5941;
  EXPECT_EQ(mask(p), 0x10u);
  p.timeout = 0;
  text(p.srnr.tlnrnr, "1x");
  EXPECT_EQ(mask(p), 0x01u);
  text(p.srnr.tlnrnr, "");
  auto c = kfgr__vs_rsaipadr_create(client_info("192.168.5.5", "pc"));
  ASSERT_EQ(c.ok, 1u);
  text(p.rasipadr.ipaddr, "192.168.5.5");
  EXPECT_EQ(mask(p), 0x40u);
  EXPECT_EQ(kfgr__vs_serviceparameter2_check(2, p).errorinfo.code, 12u);
}

// ---- output interfaces ----

vs_ifpar3_t ethernet(const std::string& ip, uint32_t port, vs_ifart_t art = VS_IFART_COMPUTER) {
  vs_ifpar3_t v{};
  v.typ = VS_IFTYP_ETHERNET;
  v.art = art;
  text(v.ipaddr.ipaddr, ip);
  v.port = port;
  v.baudrate = static_cast<vs_baudrate_t>(4);
  return v;
}

std::string interface_text(uint16_t ifid) {
  uint8_t d[KFGR_GP_DATA_SIZE] = {};
  EXPECT_EQ(kfgr_gp_read(static_cast<uint16_t>(111 + ifid), d), 0u);
  return std::string(reinterpret_cast<char*>(d), 83);
}

TEST_F(SystemRoutines, InterfacesAreCreatedFoundAndDeleted) {
  vs_ifpar3_t key{};
  key.ifid = 10;
  EXPECT_EQ(kfgr__vs_ifpar3_get(key).errorinfo.code, 12u);
  key.ifid = 0;
  key.typ = static_cast<vs_iftyp_t>(5);
  EXPECT_EQ(kfgr__vs_ifpar3_get(key).errorinfo.code, 12u);

  auto made = kfgr__vs_ifpar3_create(ethernet("192.168.1.5", 8810));
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  EXPECT_EQ(made.value.ifid, 1u);
  EXPECT_EQ(made.value.ifstate, VS_IFSTATE_KREIERT);
  EXPECT_EQ(made.value.port, 8810u);
  EXPECT_STREQ(made.value.ipaddr.ipaddr, "192.168.1.5");
  std::string t = interface_text(1);
  EXPECT_EQ(t.substr(0, 4), "0225");
  EXPECT_EQ(t[5], '1');
  EXPECT_EQ(t[7], 'I');
  EXPECT_EQ(t[16], '1');
  EXPECT_EQ(t.substr(62, 16), "192.168.1.5     ");
  EXPECT_EQ(t.substr(78, 5), "0226A");

  auto found = kfgr__vs_ifpar3_get(ethernet("192.168.1.5", 8810));
  ASSERT_EQ(found.ok, 1u);
  EXPECT_EQ(found.value.ifid, 1u);
  auto none = kfgr__vs_ifpar3_get(ethernet("192.168.1.6", 8810));
  ASSERT_EQ(none.ok, 1u);
  EXPECT_EQ(none.value.typ, VS_IFTYP_NONE);
  EXPECT_EQ(kfgr__vs_ifpar3_create(ethernet("192.168.1.5", 8810)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_ifparlist3_get().value.vs_ifparlist3_t_len, 1u);

  for (uint32_t port = 8811; port < 8819; ++port) ASSERT_EQ(kfgr__vs_ifpar3_create(ethernet("10.0.0.1", port)).ok, 1u);
  EXPECT_EQ(kfgr__vs_ifparlist3_get().value.vs_ifparlist3_t_len, 9u);
  EXPECT_EQ(kfgr__vs_ifpar3_create(ethernet("10.0.0.2", 8820)).errorinfo.code, 12u);

  vs_ifpar3_t gone{};
  gone.ifid = 1;
  ASSERT_EQ(kfgr__vs_ifpar3_delete(gone).ok, 1u);
  EXPECT_EQ(kfgr__vs_ifparlist3_get().value.vs_ifparlist3_t_len, 8u);
  // The freed interface's record goes with it; it reads as free.
  uint8_t d[KFGR_GP_DATA_SIZE];
  EXPECT_EQ(kfgr_gp_read(112, d), uint32_t{DBV_NOT_FOUND});
  EXPECT_EQ(kfgr__vs_ifpar3_get(gone).value.ifstate, VS_IFSTATE_GESPERRT);
  // Made again, it takes the free interface, and only that one gets a record.
  ASSERT_EQ(kfgr__vs_ifpar3_create(ethernet("10.0.0.3", 8821)).value.ifid, 1u);
  EXPECT_EQ(interface_text(1)[16], '1');
}

// A new database holds no interface records; making one writes its record alone.
TEST_F(SystemRoutines, AnInterfaceMadeAndDeletedLeavesNoRecord) {
  uint8_t d[KFGR_GP_DATA_SIZE];
  for (uint16_t n = 1; n <= 9; ++n) ASSERT_EQ(kfgr_gp_read(static_cast<uint16_t>(111 + n), d), uint32_t{DBV_NOT_FOUND}) << n;
  auto made = kfgr__vs_ifpar3_create(ethernet("192.168.1.5", 8810));
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  for (uint16_t n = 2; n <= 9; ++n) EXPECT_EQ(kfgr_gp_read(static_cast<uint16_t>(111 + n), d), uint32_t{DBV_NOT_FOUND}) << n;
  ASSERT_EQ(kfgr__vs_ifpar3_delete(made.value).ok, 1u);
  EXPECT_EQ(kfgr_gp_read(112, d), uint32_t{DBV_NOT_FOUND});
}

TEST_F(SystemRoutines, InterfaceSetChecksPortsAndBaudRates) {
  ASSERT_EQ(kfgr__vs_ifpar3_create(ethernet("192.168.1.5", 8810)).ok, 1u);
  struct Case {
    uint32_t port;
    vs_ifart_t art;
    uint32_t baud;
    uint32_t status;
    char pos18;
  } cases[] = {{8799, VS_IFART_COMPUTER, 4, 12, 0}, {8901, VS_IFART_COMPUTER, 4, 12, 0},
               {8800, VS_IFART_COMPUTER, 4, 0, 'A'}, {8900, VS_IFART_DRUCKER, 4, 0, '4'},
               {8850, VS_IFART_DRUCKER, 5, 12, 0},  {8850, VS_IFART_COMPUTER, 7, 0, 'D'},
               {8850, VS_IFART_COMPUTER, 2, 12, 0}, {8850, VS_IFART_DRUCKER, 3, 0, '3'},
               {8850, VS_IFART_COMPUTER, 8, 12, 0}};
  for (const Case& c : cases) {
    std::string before = interface_text(1);
    vs_ifpar3_t v = ethernet("192.168.1.5", c.port, c.art);
    v.ifid = 1;
    v.baudrate = static_cast<vs_baudrate_t>(c.baud);
    auto r = kfgr__vs_ifpar3_set(v);
    EXPECT_EQ(r.ok ? 0u : r.errorinfo.code, c.status) << c.port << " " << c.baud;
    if (c.status == 0) {
      EXPECT_EQ(interface_text(1)[18], c.pos18) << c.port << " " << c.baud;
    } else {
      EXPECT_EQ(interface_text(1), before) << c.port << " " << c.baud;
    }
  }
}

TEST_F(SystemRoutines, InterfaceSettingsRoundTrip) {
  vs_ifpar3_t v = ethernet("10.1.1.1", 8855, VS_IFART_DRUCKER);
  v.kurve = static_cast<vs_kurve_t>(17);
  v.format = static_cast<vs_ezformat_t>(1);
  v.leerzeichen = 0xA;
  v.leerzeilen = 3;
  v.gehend = static_cast<vs_ausgabe_t>(2);
  v.kommend = static_cast<vs_ausgabe_t>(3);
  v.untbilliggsp = static_cast<vs_ifuntgsp_t>(1);
  v.untalrnrdienst = static_cast<vs_ifuntamt_t>(2);
  v.untalrnrprivat = static_cast<vs_ifuntamt_t>(3);
  v.summenzaehlung = static_cast<vs_ifbetrieb_t>(4);
  v.monatsreport = static_cast<vs_ifbetrieb_t>(2);
  v.formwecken = static_cast<vs_ifwecken_t>(2);
  v.applikationen = 0x201;
  auto made = kfgr__vs_ifpar3_create(v);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  const vs_ifpar3_t& g = made.value;
  EXPECT_EQ(g.art, VS_IFART_DRUCKER);
  EXPECT_EQ(g.kurve, 17);
  EXPECT_EQ(g.format, 1);
  EXPECT_EQ(g.leerzeichen, 0xAu);
  EXPECT_EQ(g.leerzeilen, 3u);
  EXPECT_EQ(g.gehend, 2);
  EXPECT_EQ(g.kommend, 3);
  EXPECT_EQ(g.untbilliggsp, 1);
  EXPECT_EQ(g.untalrnrdienst, 2);
  EXPECT_EQ(g.untalrnrprivat, 3);
  EXPECT_EQ(g.summenzaehlung, 4);
  EXPECT_EQ(g.monatsreport, 2);
  EXPECT_EQ(g.formwecken, 2);
  EXPECT_EQ(g.applikationen, 0x201u);
  EXPECT_EQ(g.einzelzaehlung, 2);  // the first application bit switches charge recording on
  EXPECT_TRUE(on(64));
  EXPECT_TRUE(on(65));
  EXPECT_EQ(interface_text(g.ifid).substr(37, 4), "FFFF");

  // Taking one application away keeps the interface; taking the last empties it.
  vs_ifpar3_t less{};
  less.ifid = g.ifid;
  less.applikationen = 1;
  ASSERT_EQ(kfgr__vs_ifpar3_delete(less).ok, 1u);
  auto kept = kfgr__vs_ifpar3_get(less);
  EXPECT_EQ(kept.value.applikationen, 0x200u);
  EXPECT_EQ(kept.value.gehend, 1);
  EXPECT_EQ(kept.value.ifstate, VS_IFSTATE_KREIERT);
  less.applikationen = 0x200;
  ASSERT_EQ(kfgr__vs_ifpar3_delete(less).ok, 1u);
  EXPECT_EQ(kfgr__vs_ifpar3_get(less).value.ifstate, VS_IFSTATE_GESPERRT);
}

TEST_F(SystemRoutines, InterfaceDefaultsFollowTypeAndArt) {
  vs_ifpar3_t in{};
  in.ifid = 3;
  in.typ = VS_IFTYP_ETHERNET;
  auto e = kfgr__vs_ifpar3_default(in).value;
  EXPECT_EQ(e.art, VS_IFART_COMPUTER);
  EXPECT_EQ(e.port, 8888u);
  EXPECT_EQ(e.format, 12);
  in.typ = VS_IFTYP_V24_1;
  in.art = VS_IFART_DRUCKER;
  auto p = kfgr__vs_ifpar3_default(in).value;
  EXPECT_EQ(p.art, VS_IFART_DRUCKER);
  EXPECT_EQ(p.baudrate, 1);
  EXPECT_EQ(p.leerzeilen, 2u);
  EXPECT_EQ(p.untalrnrdienst, 4);
  EXPECT_EQ(p.ifstate, VS_IFSTATE_GESPERRT);
  EXPECT_EQ(p.ra, 1u);
}

// ---- VPN ----

TEST_F(SystemRoutines, VpnIdentityKeepsThreeDigitsAndFifteenCharacters) {
  vs_vpninfo_t v{};
  std::memcpy(v.vpnid.tlnrnr, "1234", 4);
  std::memcpy(v.vpnname.tlnname, "ABCDEFGHIJKLMNOP", 16);
  ASSERT_EQ(kfgr__vs_vpn_set(v).ok, 1u);
  auto got = kfgr__vs_vpn_get();
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(std::string(got.value.vpnid.tlnrnr, strnlen(got.value.vpnid.tlnrnr, 4)), "123");
  EXPECT_EQ(std::string(got.value.vpnname.tlnname, strnlen(got.value.vpnname.tlnname, 16)), "ABCDEFGHIJKLMNO");
  ASSERT_EQ(kfgr__vs_vpn_delete().ok, 1u);
  EXPECT_EQ(kfgr__vs_vpn_get().value.vpnid.tlnrnr[0], '\0');
}

vs_vpnzielinfo_t destination(const std::string& id, const std::string& dialled, const std::string& number) {
  vs_vpnzielinfo_t v{};
  std::memcpy(v.vpnid.tlnrnr, id.data(), id.size());
  std::memcpy(v.vpnwahl.tlnrnr, dialled.data(), dialled.size());
  text(v.vpnname.tlnname, "Branch");
  v.belegung.tlnrnr[0] = '0';
  text(v.rnr.tbedialnr, number);
  std::memcpy(v.dw1.tlnrnr, "12", 2);
  return v;
}

TEST_F(SystemRoutines, VpnDestinationsAreMadeChangedAndRemovedWhole) {
  auto made = kfgr__vs_vpnziel_create(destination("12", "34", "0711555"));
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  auto list = kfgr__vs_vpnzielinfolist_get();
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_vpnzielinfolist_t_len, 1u);
  const vs_vpnzielinfo_t& d = list.value.vs_vpnzielinfolist_t_val[0];
  EXPECT_EQ(std::string(d.vpnid.tlnrnr, strnlen(d.vpnid.tlnrnr, 4)), "12");
  EXPECT_EQ(std::string(d.vpnwahl.tlnrnr, strnlen(d.vpnwahl.tlnrnr, 4)), "34");
  EXPECT_STREQ(d.rnr.tbedialnr, "0711555");
  EXPECT_EQ(std::string(d.dw1.tlnrnr, strnlen(d.dw1.tlnrnr, 4)), "1");  // one extension digit
  EXPECT_EQ(std::string(d.vpnname.tlnname, strnlen(d.vpnname.tlnname, 16)), "Branch");
  EXPECT_EQ(d.belegung.tlnrnr[0], '0');

  // A second destination of the same number fails and leaves the first as it was.
  EXPECT_FALSE(kfgr__vs_vpnziel_create(destination("12", "34", "0999")).ok);
  EXPECT_EQ(kfgr__vs_vpnzielinfolist_get().value.vs_vpnzielinfolist_t_len, 1u);

  vs_vpnzielinfo_t change = destination("12", "34", "0711777");
  std::memset(change.dw1.tlnrnr, 0, 4);
  auto set = kfgr__vs_vpnziel_set(change);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  list = kfgr__vs_vpnzielinfolist_get();
  ASSERT_EQ(list.value.vs_vpnzielinfolist_t_len, 1u);
  EXPECT_STREQ(list.value.vs_vpnzielinfolist_t_val[0].rnr.tbedialnr, "0711777");
  EXPECT_EQ(list.value.vs_vpnzielinfolist_t_val[0].dw1.tlnrnr[0], '\0');

  vs_vpnzielidwahl_t missing{};
  std::memcpy(missing.vpnid.tlnrnr, "12", 2);
  std::memcpy(missing.vpnwahl.tlnrnr, "99", 2);
  EXPECT_EQ(kfgr__vs_vpnziel_delete(missing).errorinfo.code, 8u);
  std::memcpy(missing.vpnwahl.tlnrnr, "34", 2);
  ASSERT_EQ(kfgr__vs_vpnziel_delete(missing).ok, 1u);
  EXPECT_EQ(kfgr__vs_vpnzielinfolist_get().value.vs_vpnzielinfolist_t_len, 0u);
  // The number is free again.
  ASSERT_EQ(kfgr__vs_vpnziel_create(destination("12", "34", "0711555")).ok, 1u);
}

}  // namespace

namespace {

TEST_F(SystemRoutines, AnInterfaceNumberBringsItsApplicationInterfaceWhichFollowsAndLeavesWithIt) {
  auto made = kfgr__vs_ifpar3_create(ethernet("192.168.1.5", 8810));
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  vs_ifpar3_t v = made.value;
  text(v.apprnr.tlnrnr, "79");
  text(v.appname.tlnname, "Billing");
  v.appfirma = 1;
  auto set = kfgr__vs_ifpar3_set(v);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  std::string t = interface_text(1);
  EXPECT_EQ(t.substr(45, 4), "  79");
  EXPECT_EQ(t.substr(51, 2), "80");  // the application terminal on port 128
  auto kind = kfgr_sas_typ_get("79");
  ASSERT_EQ(kind.ok, 1u);
  EXPECT_EQ(kind.value, 2u);

  // A new number moves the interface.
  text(v.apprnr.tlnrnr, "76");
  ASSERT_EQ(kfgr__vs_ifpar3_set(v).ok, 1u);
  EXPECT_FALSE(kfgr_sas_typ_get("79").ok);
  EXPECT_EQ(kfgr_sas_typ_get("76").value, 2u);
  EXPECT_EQ(interface_text(1).substr(45, 4), "  76");

  // No number: the interface goes with its terminal.
  text(v.apprnr.tlnrnr, "");
  ASSERT_EQ(kfgr__vs_ifpar3_set(v).ok, 1u);
  EXPECT_FALSE(kfgr_sas_typ_get("76").ok);
  EXPECT_EQ(kfgr_appl_if_port("76"), 0u);
  t = interface_text(1);
  EXPECT_EQ(t.substr(45, 4), "FFFF");
  EXPECT_EQ(t.substr(51, 2), "  ");
}

}  // namespace
