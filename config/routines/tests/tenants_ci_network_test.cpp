// Computer-interface network client and served clients.
#include <gtest/gtest.h>

#include <cstring>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "platform/bytes.h"

namespace {

class CiNetwork : public RoutinesDatabase {
 protected:
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
  }
  // An ISDN client as an earlier configuration left it, with its terminal at {1, 1, 6, 0}.
  void store_isdn_client(const char* number) {
    uint8_t c[DBX__R22101_CI_NET_CLIENT_SIZE] = {};
    c[DBX__A22101_ANLAGEN_KEY_OFFSET] = 1;
    std::memcpy(c + DBX__A22101_ADDR_NUMBER_OFFSET, number, 4);
    const uint8_t key[5] = {1, 1, 6, 0, 0};
    std::memcpy(c + DBX__A22101_ICT_RAHMENNR_OFFSET, key, 5);
    c[DBX__A22101_CHANNEL_TYPE_OFFSET] = 1;
    ASSERT_EQ(dbv221__01_crt_ci_net_client(c, client()), 0u);
  }
};

vs_cinetclient_t ci_client(vs_cinetchanneltype_t type, const char* number, uint32_t port) {
  vs_cinetclient_t c{};
  c.server_channeltype = type;
  std::memcpy(c.client_rnr.tlnrnr, number, std::strlen(number));
  c.client_port = port;
  return c;
}

TEST_F(CiNetwork, IpClientPortRange) {
  EXPECT_EQ(kfgr__vs_cinetclient_get().value.server_channeltype, VS_CINET_CHANELTYPE_NONE);
  struct Case {
    vs_cinetchanneltype_t type;
    uint32_t port, code;
  } cases[] = {{VS_CINET_CHANELTYPE_IP, 8799, 12}, {VS_CINET_CHANELTYPE_IP, 8901, 12},
               {VS_CINET_CHANELTYPE_NONE, 8800, 12}, {static_cast<vs_cinetchanneltype_t>(4), 8800, 12},
               {VS_CINET_CHANELTYPE_IP, 8800, 0},  {VS_CINET_CHANELTYPE_IP, 8900, 0}};
  for (const Case& c : cases) {
    auto r = kfgr__vs_cinetclient_set(ci_client(c.type, "", c.port));
    EXPECT_EQ(r.errorinfo.code, c.code) << c.port;
  }
  auto got = kfgr__vs_cinetclient_get();
  EXPECT_EQ(got.value.server_channeltype, VS_CINET_CHANELTYPE_IP);
  EXPECT_EQ(got.value.client_port, 8900u);
}

TEST_F(CiNetwork, IsdnClientWithTheSameNumberKeepsItsTerminal) {
  store_isdn_client("777");
  ASSERT_EQ(kfgr__vs_cinetclient_set(ci_client(VS_CINET_CHANELTYPE_CHD, "777", 0)).ok, 1u);
  uint8_t key[2] = {1, 0}, c[DBX__R22101_CI_NET_CLIENT_SIZE] = {};
  ASSERT_EQ(dbv221__01_get_ci_net_client(key, c, client()), 0u);
  EXPECT_EQ(c[DBX__A22101_CHANNEL_TYPE_OFFSET], 2u);
  EXPECT_EQ(c[DBX__A22101_ICT_ANSCHLUSSNR_OFFSET], 6u);
}

TEST_F(CiNetwork, ReplacingTheClientIsOneChange) {
  // The stored client's terminal cannot be removed: the replacement is refused and the stored
  // client stays as it was, instead of being deleted first.
  store_isdn_client("777");
  for (auto next : {ci_client(VS_CINET_CHANELTYPE_IP, "", 8800), ci_client(VS_CINET_CHANELTYPE_CHB, "", 0),
                    ci_client(VS_CINET_CHANELTYPE_CHB, "778", 0)}) {
    auto r = kfgr__vs_cinetclient_set(next);
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.errorinfo.code, 21u);
    auto got = kfgr__vs_cinetclient_get();
    EXPECT_EQ(got.value.server_channeltype, VS_CINET_CHANELTYPE_CHB);
    EXPECT_EQ(std::memcmp(got.value.client_rnr.tlnrnr, "777", 3), 0);
  }
}

vs_cinetserver_t ip_server(const char* ip, const char* name) {
  vs_cinetserver_t s{};
  s.client_channeltype = VS_CINET_CHANELTYPE_IP;
  std::strcpy(s.client_ip.ipaddr, ip);
  std::memcpy(s.client_name, name, std::strlen(name));
  s.client_port = 8810;
  std::memcpy(s.client_passwort.pwcrypted, "0123456789abcdef0123456789abcdef", 32);
  std::memcpy(s.client_numberplan_intern.tlnrnr, "1", 1);
  for (uint32_t i = 0; i < 24; ++i) s.filter.fbyte[i] = 0x100 + i;  // low bytes stored
  return s;
}

TEST_F(CiNetwork, ServersCreatedListedFilteredDeleted) {
  EXPECT_EQ(kfgr__vs_cinetserver_create(ip_server("10.1.2.300", "x")).ok, 0u);
  vs_cinetserver_t bad = ip_server("10.1.2.3", "x");
  bad.client_channeltype = VS_CINET_CHANELTYPE_NONE;
  EXPECT_EQ(kfgr__vs_cinetserver_create(bad).errorinfo.code, 12u);

  for (uint32_t i = 1; i <= 20; ++i) {
    auto made = kfgr__vs_cinetserver_create(ip_server("10.1.2.3", "srv"));
    ASSERT_EQ(made.ok, 1u) << i;
    EXPECT_EQ(made.value.client_id, i);
  }
  EXPECT_EQ(kfgr__vs_cinetserver_create(ip_server("10.1.2.3", "srv")).errorinfo.code, 14u);
  vs_cinetserver_t five{};
  five.client_id = 5;
  ASSERT_EQ(kfgr__vs_cinetserver_delete(five).ok, 1u);
  EXPECT_EQ(kfgr__vs_cinetserver_create(ip_server("192.168.0.9", "fifth")).value.client_id, 5u);

  vs_cinetserver_t change = ip_server("1.1.1.1", "renamed");
  change.client_id = 5;
  change.filter.fbyte[0] = 7;
  ASSERT_EQ(kfgr__vs_cinetserver_set(change).ok, 1u);
  auto list = kfgr__vs_cinetserverlist_get();
  ASSERT_EQ(list.value.vs_cinetserverlist_t_len, 20u);
  const vs_cinetserver_t& e = list.value.vs_cinetserverlist_t_val[4];
  EXPECT_EQ(e.client_id, 5u);
  EXPECT_STREQ(e.client_ip.ipaddr, "192.168.0.9");
  EXPECT_EQ(std::string(e.client_name, 5), "fifth");  // only the filter changes
  EXPECT_EQ(e.filter.fbyte[0], 7u);
  EXPECT_EQ(e.filter.fbyte[23], 23u);
  EXPECT_EQ(e.client_port, 8810u);
  EXPECT_EQ(std::memcmp(e.client_passwort.pwcrypted, "0123456789abcdef0123456789abcdef", 32), 0);

  vs_cinetserver_t none{};
  EXPECT_EQ(kfgr__vs_cinetserver_delete(none).errorinfo.code, 12u);
  none.client_id = 21;
  EXPECT_EQ(kfgr__vs_cinetserver_set(none).errorinfo.code, 12u);
}

TEST_F(CiNetwork, DefaultFilters) {
  auto f = kfgr__vs_cinetfilterlist_default();
  ASSERT_EQ(f.value.vs_cinetfilterlist_t_len, 5u);
  EXPECT_EQ(f.value.vs_cinetfilterlist_t_val[1].fbyte[1], 120u);
  EXPECT_EQ(f.value.vs_cinetfilterlist_t_val[3].fbyte[7], 16u);
  EXPECT_EQ(f.value.vs_cinetfilterlist_t_val[4].fbyte[22], 15u);
  EXPECT_EQ(f.value.vs_cinetfilterlist_t_val[4].fbyte[23], 255u);
}

}  // namespace
