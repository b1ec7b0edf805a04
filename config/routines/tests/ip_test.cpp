// IP telephony routines: codec settings, the SIP bandwidth and SIP providers.
#include "kfgr/helpers.h"
#include "trunks_fixture.h"

namespace {

using trunktest::Trunks;

TEST(VoipBandwidth, OneRuleForBandwidthAndConnections) {
  struct Case {
    uint32_t codec, packet, value, kind, expected;
  } cases[] = {
      {1, 20, 10, 1, 904},      // 904 kbit/s exactly
      {4, 30, 3, 1, 77},        // 76.8 rounded up
      {1, 20, 1000, 2, 11},     // 11.06 rounded down
      {3, 60, 1000, 2, 65},
      {1, 40, 10, 1, 0},        // G.711 has no 40 ms rate
      {4, 20, 10, 3, 0},        // unknown kind
      {1, 10, 4000000, 2, 34246},  // no 32-bit wrap of value * 1000
  };
  for (const auto& c : cases)
    EXPECT_EQ(kfgr_voip_bandwidth_calc(c.codec, c.packet, c.value, c.kind), c.expected)
        << c.codec << "/" << c.packet << " value " << c.value << " kind " << c.kind;
}

class Ip : public Trunks {};

TEST_F(Ip, CodecValidationAndH323Settings) {
  vs_codecinfo_t bad{};
  bad.context = VS_CODECCONTEXT_SIP;
  bad.id = trunktest::make_id(1);
  bad.codec = VS_VOIPCODEC_G711;
  bad.packetsize = 40;
  EXPECT_EQ(kfgr__vs_codecinfo_set(bad).errorinfo.code, 12u);
  vs_sipbwinfo_t bw{};
  bw.guetekontext = 1;
  bw.maxsipipconn = 10;
  bw.codecinfo.codec = VS_VOIPCODEC_G711;
  bw.codecinfo.packetsize = 40;
  auto b = kfgr__vs_sipbwinfo_get(bw);
  ASSERT_EQ(b.ok, 1u);
  EXPECT_EQ(b.value.bandbreite, 0u);

  // Without a SIP channel switched on, the stored setting is 91 kbit/s for one G.711 connection.
  bw = {};
  b = kfgr__vs_sipbwinfo_get(bw);
  ASSERT_EQ(b.ok, 1u);
  EXPECT_EQ(b.value.guetekontext, 4u);
  EXPECT_EQ(b.value.bandbreite, 91u);
  EXPECT_EQ(b.value.maxsipipconn, 1u);
  EXPECT_EQ(b.value.codecinfo.packetsize, 20);

  vs_h323info_t h{};
  h.codecinfo.context = VS_CODECCONTEXT_H323DOM;
  h.codecinfo.codec = VS_VOIPCODEC_G729;
  h.codecinfo.packetsize = 40;
  h.codecinfo.vad = VS_TRISTATE_ON;
  h.codecinfo.oblig = VS_TRISTATE_OFF;
  ASSERT_EQ(kfgr__vs_h323info_set(h).ok, 1u) << kfgr__vs_h323info_set(h).errorinfo.code;
  auto got = kfgr__vs_h323info_get();
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.codecinfo.codec, VS_VOIPCODEC_G729);
  EXPECT_EQ(got.value.codecinfo.packetsize, 40);
  // A domain id with the stored values is accepted; with other values it is not built (35).
  vs_codecinfo_t dom = got.value.codecinfo;
  dom.id = trunktest::make_id(7);
  EXPECT_EQ(kfgr__vs_codecinfo_set(dom).ok, 1u);
  dom.packetsize = 20;
  EXPECT_EQ(kfgr__vs_codecinfo_set(dom).errorinfo.code, 35u);
}

}  // namespace
