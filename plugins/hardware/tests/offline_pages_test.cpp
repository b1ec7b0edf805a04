// The service reads of the module sheet's IP pages through the real offline class on an offline
// system of release 6.2: the later default methods are served over the version-10 ones, and the
// network connections arrive in batches until the search ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "controller_pages.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/scripted.h"
#include "offline_fixture.h"

namespace {

using namespace telvo_test;
using frvtools::testing::FakeClassRegistration;
using frvtools::testing::FakeSystem;
using frvtools::testing::make_fake;
using frvtools::testing::make_system_info;

class OfflinePagesTest : public OfflineTest {
 protected:
  void TearDown() override {
    frvtools::testing::reset_current_systems();
    OfflineTest::TearDown();
  }
};

TEST_F(OfflinePagesTest, DefaultsAndNetworkConnectionsOfTheRelease62System) {
  const GUID id{0x62062062, 0x1234, 0x4567, {0x89, 0xAB, 0, 0, 0, 0, 0, 7}};
  auto system = make_fake<FakeSystem>(make_system_info(id, u"Release 6.2", true, 6, 2));
  FrvSetCurrentSystem(system.get());
  ComPtr<IUnknown> offline;
  ASSERT_EQ(CoCreateInstance(CLSID_Telvo10Offline, nullptr, CLSCTX_ALL, IUnknown::iid, offline.put_void()), S_OK);
  FakeClassRegistration release62(FrvGetBestTelvoCLSID(), offline.get());

  // Twelve connections, more than one batch of ten.
  {
    frvtools::TelvoSession session;
    auto t10 = session.as<ITelvo10>();
    ASSERT_TRUE(t10);
    for (int i = 0; i < 12; ++i) {
      vs_ncinfo3_t* d = nullptr;
      ASSERT_EQ(t10->ncinfo3_default(&d), S_OK);
      vs_ncinfo3_t nc = *d;
      CoTaskMemFree(d);
      std::snprintf(nc.name.ncname, sizeof nc.name.ncname, "Net %02d", i);
      nc.sbg.r = 1;  // served by the controller in slot 17 of frame 1
      nc.sbg.e = 17;
      vs_ncinfo3_t* made = nullptr;
      ASSERT_EQ(t10->nc_create3(&nc, &made), S_OK) << i;
      CoTaskMemFree(made);
    }
    session.end();
  }
  std::map<int, vs_ncinfo2_t> connections;
  ASSERT_TRUE(frvhardware::LoadNetworkConnections({VS_NCSF2DISCR_NONE, vs_id_t{}}, connections));
  std::vector<std::string> names;
  for (const auto& [index, nc] : connections) names.emplace_back(nc.name.ncname, strnlen(nc.name.ncname, 32));
  ASSERT_GE(names.size(), 12u);
  for (int i = 0; i < 12; ++i) EXPECT_NE(std::find(names.begin(), names.end(), "Net " + std::string(i < 10 ? "0" : "") + std::to_string(i)), names.end());
  // Appending goes on with the next index.
  ASSERT_TRUE(frvhardware::LoadNetworkConnections({VS_NCSF2DISCR_NONE, vs_id_t{}}, connections));
  EXPECT_EQ(connections.size(), 2 * names.size());
  EXPECT_EQ(connections.rbegin()->first, static_cast<int>(2 * names.size() - 1));

  // The later defaults over the version-10 methods.
  frvtools::TelvoSession session;
  auto t10 = session.as<ITelvo10>();
  vs_sbgipinfo2_t* ip2 = nullptr;
  ASSERT_EQ(t10->sbgipinfo2_default(&ip2), S_OK);
  const vs_sbgipinfo3_t ip = frvhardware::ReadIpDefaults();
  EXPECT_EQ(std::memcmp(&ip, ip2, sizeof *ip2), 0);
  EXPECT_EQ(ip.ipcaps, 0x3FFu);  // no RTP port range offline
  CoTaskMemFree(ip2);
  vs_dhcpinfo_t* dhcp1 = nullptr;
  ASSERT_EQ(t10->dhcpinfo_default(&dhcp1), S_OK);
  vs_dhcpinfo3_t dhcp{};
  ASSERT_TRUE(frvhardware::ReadDhcpDefaults(dhcp));
  EXPECT_EQ(std::memcmp(&dhcp.dhcpinfo2.name, &dhcp1->name, sizeof dhcp1->name), 0);
  EXPECT_EQ(frvhardware::GetDhcpFields(dhcp).dhcpcap, -1);  // no lease time or ranges offline
  CoTaskMemFree(dhcp1);
  vs_tftpinfo_t* tftp1 = nullptr;
  ASSERT_EQ(t10->tftpinfo_default(&tftp1), S_OK);
  vs_tftpinfo_t tftp{};
  ASSERT_TRUE(frvhardware::ReadTftpDefaults(tftp));
  EXPECT_EQ(std::memcmp(&tftp, tftp1, sizeof tftp), 0);
  CoTaskMemFree(tftp1);
  session.end();
}

}  // namespace
