// Q.SIG-over-IP connections: a trunk group with five IP-trunk channels on one controller module.
#include "kfgr/helpers.h"
#include "trunks_fixture.h"

namespace {

using trunktest::Trunks;

class Qsig : public Trunks {
 protected:
  vs_qsigipinfo2_t proposal(const char* name = "Branch") {
    auto d = kfgr__vs_qsigipinfo2_default({});
    EXPECT_EQ(d.ok, 1u) << d.errorinfo.code;
    vs_qsigipinfo2_t in = d.value;
    std::memcpy(in.name.qsigipname, name, std::min<size_t>(std::strlen(name), 24));
    std::strcpy(in.partner_ipaddr.ipaddr, "192.168.7.9");
    std::strcpy(in.bg_ipaddr.ipaddr, "192.168.7.1");
    in.portnr = 5000;
    in.partner_portnr = 6000;
    in.guetekontext = 1;
    in.bandbreite = 200;
    return in;
  }
  uint32_t create(const vs_qsigipinfo2_t& in) {
    auto r = kfgr__vs_qsigip_create2(in);
    EXPECT_EQ(r.ok, 1u) << "status " << r.errorinfo.code;
    return trunktest::id_of(r.value.qsigipid);
  }
  // {trunk number, local port, partner port, port key} of each channel, by trunk number.
  struct Channel {
    uint16_t nr, local, partner;
    uint8_t port;
    bool operator<(const Channel& o) const { return nr < o.nr; }
  };
  std::vector<Channel> channels(uint32_t trunk_id) {
    std::vector<Channel> out;
    uint8_t list[16 + 3 * 54] = {};
    platform::put_u16(list, 0, sizeof(list));
    if (dbv070__12_get_bndl_ass_iptr(&trunk_id, list, client()) != 0) return out;
    for (uint32_t i = 0; i < platform::get_u32(list, 4); ++i) {
      uint8_t t[DBX__R30001_IP_TRUNK_SIZE];
      if (dbv300__03_get_ip_trunk(list + 16 + 3 * i, t, client()) != 0) continue;
      out.push_back({platform::get_u16(t, DBX__A30001_TRUNK_NR_OFFSET), platform::get_u16(t, DBX__A30001_IP_PORTNR_OFFSET),
                     platform::get_u16(t, DBX__A30001_PARTNER_IP_PORT_OFFSET), list[16 + 3 * i + 2]});
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  size_t count_ip_trunks() {
    return records(DBX__C30001_REA, 3, DBX__A30001_RAHMENNR_OFFSET, DBX__R30001_IP_TRUNK_SIZE).size();
  }
  size_t count_qsig_ports() {
    size_t n = 0;
    for (const auto& p : records(DBX__C01301_REA, 3, DBX__A01301_RAHMENNR_OFFSET, DBX__R01301_ANSCHLUSS_SIZE))
      n += p[DBX__A01301_TYP_OFFSET] == 19;
    return n;
  }
};

TEST_F(Qsig, CreateReadAndDelete) {
  const auto ports_before = records(DBX__C01301_REA, 3, DBX__A01301_RAHMENNR_OFFSET, DBX__R01301_ANSCHLUSS_SIZE);
  vs_qsigipinfo2_t in = proposal("Head office partner name!");  // 25 characters: cut to 24
  ASSERT_NE(trunktest::id_of(in.bg.bgid), 0u);
  EXPECT_EQ(kfgr__vs_qsigipinfo2_default({}).value.partner_portnr, 10000u);
  uint32_t id = create(in);
  ASSERT_NE(id, 0u);

  auto ch = channels(id);
  ASSERT_EQ(ch.size(), 5u);
  for (uint16_t k = 0; k < 5; ++k) {
    EXPECT_EQ(ch[k].nr, 241 + 30 * k);
    EXPECT_EQ(ch[k].local, 5000 + k);
    EXPECT_EQ(ch[k].partner, 6000 + k);
  }
  EXPECT_EQ(count_qsig_ports(), 5u);

  auto got = kfgr__vs_qsigipinfo2_get(trunktest::make_id(id));
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(std::string(got.value.name.qsigipname, 24), "Head office partner name");
  EXPECT_STREQ(got.value.partner_ipaddr.ipaddr, "192.168.7.9");
  EXPECT_EQ(got.value.portnr, 5000u);
  EXPECT_EQ(got.value.partner_portnr, 6000u);
  EXPECT_EQ(got.value.bandbreite, 200u);
  EXPECT_EQ(got.value.guetekontext, 1u);
  EXPECT_EQ(trunktest::id_of(got.value.bg.bgid), trunktest::id_of(in.bg.bgid));
  EXPECT_EQ(got.value.ipbndlinfo.xltgtyp, VS_XLTGTYP_QSIGIP);
  EXPECT_EQ(got.value.codecinfo.context, VS_CODECCONTEXT_QSIGIP);
  EXPECT_EQ(got.value.codecinfo.codec, in.codecinfo.codec);
  ASSERT_EQ(got.value.anzbelkz, 1u);
  EXPECT_EQ(std::memcmp(got.value.arrbelkz[0].tlnrnr, in.belkzinfo_default.belkz.tlnrnr, 4), 0);

  size_t ip = count_ip_trunks();
  ASSERT_EQ(kfgr__vs_qsigip_delete(trunktest::make_id(id)).ok, 1u);
  EXPECT_EQ(count_trunks(), 0u);
  EXPECT_EQ(count_ip_trunks(), ip - 5);
  EXPECT_EQ(count_qsig_ports(), 0u);
  // Each channel's port is given back as the module had it.
  const auto ports_after = records(DBX__C01301_REA, 3, DBX__A01301_RAHMENNR_OFFSET, DBX__R01301_ANSCHLUSS_SIZE);
  ASSERT_EQ(ports_after.size(), ports_before.size());
  for (size_t i = 0; i < ports_before.size(); ++i)
    for (size_t b = 0; b < ports_before[i].size(); ++b)
      EXPECT_EQ(int{ports_after[i][b]}, int{ports_before[i][b]}) << "port " << int{ports_before[i][2]} << " byte " << b;
  EXPECT_EQ(kfgr__vs_qsigip_delete(trunktest::make_id(id)).errorinfo.code, 20u);
  EXPECT_EQ(kfgr__vs_qsigipinfo2_get(trunktest::make_id(id)).errorinfo.code, 20u);
}

TEST_F(Qsig, RefusedInputWritesNothing) {
  struct Case {
    const char* what;
    void (*change)(vs_qsigipinfo2_t&);
    uint32_t status;
  } cases[] = {
      {"loopback partner", [](vs_qsigipinfo2_t& v) { std::strcpy(v.partner_ipaddr.ipaddr, "127.0.0.1"); }, 284},
      {"no module", [](vs_qsigipinfo2_t& v) { v.bg.bgid = trunktest::make_id(0); }, 12},
      {"codec context", [](vs_qsigipinfo2_t& v) { v.codecinfo.context = VS_CODECCONTEXT_SIP; }, 12},
      {"codec packet time", [](vs_qsigipinfo2_t& v) { v.codecinfo.packetsize = 25; }, 12},
      {"layer", [](vs_qsigipinfo2_t& v) { v.ipbndlinfo.fvlayer = VS_FVLAYER_MMM; }, 12},
      {"direction", [](vs_qsigipinfo2_t& v) { v.ipbndlinfo.vkr = static_cast<vs_verkehrsrichtung_t>(1); }, 12},
      {"partner address", [](vs_qsigipinfo2_t& v) { std::strcpy(v.partner_ipaddr.ipaddr, "300.1.1.1"); }, 19},
  };
  for (const Case& c : cases) {
    vs_qsigipinfo2_t in = proposal();
    c.change(in);
    EXPECT_EQ(kfgr__vs_qsigip_create2(in).errorinfo.code, c.status) << c.what;
    EXPECT_EQ(count_trunks(), 0u) << c.what;
    EXPECT_EQ(count_qsig_ports(), 0u) << c.what;
  }
}

// A second link on the trunk-group number of the first is refused with the trunk group's own
// reason, not as a view failure, and adds no trunk group.
TEST_F(Qsig, ATakenTrunkGroupNumberIsRefusedAsSuch) {
  vs_qsigipinfo2_t first = proposal();
  ASSERT_NE(create(first), 0u);
  vs_qsigipinfo2_t second = proposal("Branch 2");
  second.ipbndlinfo.bndlnr = first.ipbndlinfo.bndlnr;
  std::strcpy(second.partner_ipaddr.ipaddr, "192.168.7.10");
  const size_t trunks = count_trunks();
  EXPECT_EQ(kfgr__vs_qsigip_create2(second).errorinfo.code, 18u);
  EXPECT_EQ(count_trunks(), trunks);
}

TEST_F(Qsig, CreationFailingAtTheLastChannelChangesNothing) {
  if (!transactions_served()) GTEST_SKIP() << "engine serves no routine transactions";
  vs_qsigipinfo2_t in = proposal();
  uint8_t frame = static_cast<uint8_t>(in.bg.r), slot = static_cast<uint8_t>(in.bg.e);
  // Port 191 is unassigned but already carries an IP-trunk record: the fifth channel fails.
  uint8_t trunk[DBX__R30001_IP_TRUNK_SIZE] = {};
  trunk[DBX__A30001_RAHMENNR_OFFSET] = frame;
  trunk[DBX__A30001_EINBAUPLATZ_OFFSET] = slot;
  trunk[DBX__A30001_ANSCHLUSSNR_OFFSET] = 191;
  platform::put_u16(trunk, DBX__A30001_TRUNK_NR_OFFSET, 9999);
  ASSERT_EQ(dbv300__01_crt_ip_trunk(trunk, client()), 0u);
  size_t trunks = count_trunks(), routes = count_routes(), numbers = count_numbers(), reverse = count_reverse(),
         ip = count_ip_trunks(), ports = count_qsig_ports();
  EXPECT_EQ(kfgr__vs_qsigip_create2(in).errorinfo.code, 11u);
  EXPECT_EQ(count_trunks(), trunks);
  EXPECT_EQ(count_routes(), routes);
  EXPECT_EQ(count_numbers(), numbers);
  EXPECT_EQ(count_reverse(), reverse);
  EXPECT_EQ(count_ip_trunks(), ip);
  EXPECT_EQ(count_qsig_ports(), ports);
  // The seizure code is still free for the next creation.
  ASSERT_EQ(dbv300__01_del_ip_trunk(&trunk[DBX__A30001_RAHMENNR_OFFSET], client()), 0u);
  EXPECT_NE(create(in), 0u);
}

TEST_F(Qsig, ChangeMovesEveryChannel) {
  uint32_t id = create(proposal());
  auto got = kfgr__vs_qsigipinfo2_get(trunktest::make_id(id));
  ASSERT_EQ(got.ok, 1u);
  vs_qsigipinfo2_t v = got.value;
  std::strcpy(v.partner_ipaddr.ipaddr, "10.0.0.2");
  v.portnr = 7000;
  v.partner_portnr = 7100;
  v.guetekontext = 4;
  std::memset(v.name.qsigipname, 0, 24);
  std::memcpy(v.name.qsigipname, "Renamed", 7);
  std::strcpy(v.partner_ipaddr.ipaddr, "127.0.0.1");
  EXPECT_EQ(kfgr__vs_qsigipinfo2_set(v).errorinfo.code, 284u);
  std::strcpy(v.partner_ipaddr.ipaddr, "10.0.0.2");
  auto set = kfgr__vs_qsigipinfo2_set(v);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  auto ch = channels(id);
  ASSERT_EQ(ch.size(), 5u);
  for (uint16_t k = 0; k < 5; ++k) {
    EXPECT_EQ(ch[k].local, 7000 + k);
    EXPECT_EQ(ch[k].partner, 7100 + k);
  }
  auto again = kfgr__vs_qsigipinfo2_get(trunktest::make_id(id));
  EXPECT_STREQ(again.value.partner_ipaddr.ipaddr, "10.0.0.2");
  EXPECT_STREQ(again.value.name.qsigipname, "Renamed");
  EXPECT_EQ(again.value.guetekontext, 4u);
  v.qsigipid = trunktest::make_id(id + 1000);
  EXPECT_EQ(kfgr__vs_qsigipinfo2_set(v).errorinfo.code, 12u);
}

// The connection's "Show in system" state (reserve4 of its trunk group) is stored with the
// trunk group: given on creation, then each of its three states written and read back.
TEST_F(Qsig, ShowInSystemStateIsStored) {
  vs_qsigipinfo2_t p = proposal();
  p.ipbndlinfo.reserve4 = VS_TRISTATE_ON;
  const vs_id_t id = trunktest::make_id(create(p));
  EXPECT_EQ(kfgr__vs_qsigipinfo2_get(id).value.ipbndlinfo.reserve4, VS_TRISTATE_ON);
  for (vs_tristate_t state : {VS_TRISTATE_INDETERMINATE, VS_TRISTATE_OFF, VS_TRISTATE_ON}) {
    vs_qsigipinfo2_t v = kfgr__vs_qsigipinfo2_get(id).value;
    v.ipbndlinfo.reserve4 = state;
    auto set = kfgr__vs_qsigipinfo2_set(v);
    ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
    auto again = kfgr__vs_qsigipinfo2_get(id).value;
    EXPECT_EQ(again.ipbndlinfo.reserve4, state);
    EXPECT_STREQ(again.name.qsigipname, v.name.qsigipname);
  }
}

TEST_F(Qsig, BandwidthFollowsTheOneRule) {
  vs_qsigipinfo_t in{};
  in.voipcodec = VS_VOIPCODEC_G711;
  in.packetsize = 20;
  in.guetekontext = 2;
  in.bandbreite = 1000;
  auto r = kfgr__vs_qsigipbw_get(in);
  ASSERT_EQ(r.ok, 1u);
  EXPECT_EQ(r.value.maxipconn, kfgr_voip_bandwidth_calc(1, 20, 1000, 2));
  EXPECT_EQ(r.value.bandbreite, 1000u);
  in.guetekontext = 1;
  in.voipcodec = VS_VOIPCODEC_G729;
  in.maxipconn = 1;
  EXPECT_EQ(kfgr__vs_qsigipbw_get(in).value.bandbreite, 35u);  // 34.4 kbit/s rounded up
  in.guetekontext = 4;
  EXPECT_EQ(kfgr__vs_qsigipbw_get(in).errorinfo.code, 12u);
}

// The later record's question: a bandwidth limit gives the least and the most parallel
// connections over the codec list; the number follows the limit typed, not the stored count.
TEST_F(Qsig, ALaterBandwidthLimitGivesTheLeastAndMostConnectionsOverTheCodecList) {
  const uint32_t g711 = kfgr_voip_bandwidth_calc(1, 20, 5000, 2), g729 = kfgr_voip_bandwidth_calc(4, 20, 5000, 2);
  const uint32_t tenth = kfgr_voip_bandwidth_calc(1, 20, 500, 2);
  ASSERT_GT(g711, 1u);
  ASSERT_GT(g729, g711);
  struct Case {
    const char* what;
    uint32_t rows[3];  // codecs of rows 0-2, 20 ms each
    uint32_t bandwidth, least, most;
    uint32_t own = 0;  // the record's own codec (20 ms), taken when no row has a rate
  } const cases[] = {
      {"G.711 alone", {1, 0, 0}, 5000, g711, g711},
      {"G.711 alone, a tenth of the limit", {1, 0, 0}, 500, tenth, tenth},
      {"G.729 before G.711, DTMF after", {4, 1, 10}, 5000, g711, g729},
      {"no limit left", {1, 4, 0}, 0, 0, 0},
      {"the list ends at its first empty row", {1, 0, 4}, 5000, g711, g711},
      {"DTMF alone: the record's own codec", {10, 0, 0}, 5000, g729, g729, 4},
      {"no row and no own codec with a rate", {10, 0, 0}, 5000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vs_qsigipinfo3_t in{};
    in.guetekontext = 1;
    in.bandbreite = c.bandwidth;
    in.maxipconn = 55;  // the stored count plays no part
    in.voipcodec = static_cast<vs_voipcodec_t>(c.own);
    in.packetsize = 20;
    for (int i = 0; i < 3; ++i) {
      in.codecinfo[i].codec = static_cast<vs_voipcodec_t>(c.rows[i]);
      in.codecinfo[i].packetsize = 20;
    }
    auto r = kfgr__vs_qsigipbw2_get(in);
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    EXPECT_EQ(r.value.minipconn, c.least);
    EXPECT_EQ(r.value.maxipconn, c.most);
    EXPECT_EQ(r.value.bandbreite, c.bandwidth);
    EXPECT_EQ(r.value.guetekontext, 1u);
  }
  vs_qsigipinfo3_t by_count{};
  by_count.guetekontext = 2;
  EXPECT_EQ(kfgr__vs_qsigipbw2_get(by_count).errorinfo.code, 12u);
}

// The later record's codec list (rows with their payload types) is kept as given beside the
// stored first codec and read back by a new session (without a list, the stored codec reads with
// its own payload type); the stored obligatory flag stays; lists
// the system cannot work with are refused and change nothing; an older interface that replaces
// the first codec leaves that codec alone in the list, and a deleted connection's list does not
// come back with a later connection of the same id.
TEST_F(Qsig, ALaterCodecListIsKeptWholeBesideTheStoredCodec) {
  auto shown = [](const vs_qsigipinfo3_t& r) {
    std::string out;
    for (const vs_codecinfo2_t& row : r.codecinfo)
      if (row.codec != VS_VOIPCODEC_NONE)
        out += std::to_string(row.codec) + "/" + std::to_string(row.packetsize) + "/" + std::to_string(row.vad) + "/" +
               std::to_string(row.payloadtype) + ";";
    return out;
  };
  auto row = [](vs_codecinfo2_t& r, uint32_t codec, int packet, uint32_t payload) {
    r.codec = static_cast<vs_voipcodec_t>(codec);
    r.packetsize = packet;
    r.payloadtype = payload;
  };
  vs_qsigipinfo2_t older = proposal("Later");
  auto d = kfgr__vs_qsigipinfo3_default({});
  ASSERT_EQ(d.ok, 1u) << d.errorinfo.code;
  vs_qsigipinfo3_t in = d.value;
  std::memcpy(&in, &older, offsetof(vs_qsigipinfo3_t, codecinfo));
  EXPECT_EQ(in.codecinfo[0].codec, older.codecinfo.codec) << "the default's first row is the older default's";
  row(in.codecinfo[0], VS_VOIPCODEC_G729, 20, 18);
  row(in.codecinfo[1], VS_VOIPCODEC_G711, 30, 8);
  row(in.codecinfo[2], 10, 20, 101);  // DTMF
  in.codecinfo[1].vad = VS_TRISTATE_ON;
  auto made = kfgr__vs_qsigip_create3(in);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  const vs_id_t id = made.value.qsigipid;
  EXPECT_EQ(shown(made.value), "4/20/0/18;1/30/1/8;10/20/0/101;");
  reopen();
  vs_qsigipinfo3_t read = kfgr__vs_qsigipinfo3_get(id).value;
  EXPECT_EQ(shown(read), "4/20/0/18;1/30/1/8;10/20/0/101;");
  EXPECT_EQ(read.codecinfo[2].context, VS_CODECCONTEXT_QSIGIP);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(trunktest::id_of(made.value.codecinfo[i].id), trunktest::id_of(id)) << "row " << i << " as made";
    EXPECT_EQ(trunktest::id_of(read.codecinfo[i].id), trunktest::id_of(id)) << "row " << i << " as read";
  }
  EXPECT_EQ(kfgr__vs_qsigipinfo2_get(id).value.codecinfo.codec, VS_VOIPCODEC_G729);
  EXPECT_EQ(kfgr__vs_qsigipinfo2_get(id).value.codecinfo.oblig, VS_TRISTATE_OFF) << "a new connection's";

  // Reordered, a payload type changed and shortened; the obligatory flag set through the older
  // record stays.
  vs_qsigipinfo2_t stored = kfgr__vs_qsigipinfo2_get(id).value;
  stored.codecinfo.oblig = VS_TRISTATE_ON;
  ASSERT_EQ(kfgr__vs_qsigipinfo2_set(stored).ok, 1u);
  read = kfgr__vs_qsigipinfo3_get(id).value;
  std::swap(read.codecinfo[0], read.codecinfo[1]);
  read.codecinfo[1].payloadtype = 19;
  read.codecinfo[2].codec = VS_VOIPCODEC_NONE;
  auto set = kfgr__vs_qsigipinfo3_set(read);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  reopen();
  EXPECT_EQ(shown(kfgr__vs_qsigipinfo3_get(id).value), "1/30/1/8;4/20/0/19;");
  stored = kfgr__vs_qsigipinfo2_get(id).value;
  EXPECT_EQ(stored.codecinfo.codec, VS_VOIPCODEC_G711);
  EXPECT_EQ(stored.codecinfo.oblig, VS_TRISTATE_ON);

  // Refusals change nothing.
  struct Case {
    const char* what;
    void (*spoil)(vs_qsigipinfo3_t&);
  };
  const Case cases[] = {
      {"a codec twice", [](vs_qsigipinfo3_t& r) { r.codecinfo[1].codec = r.codecinfo[0].codec; }},
      {"a codec after an empty row",
       [](vs_qsigipinfo3_t& r) {
         r.codecinfo[5].codec = VS_VOIPCODEC_G723_53;
         r.codecinfo[5].packetsize = 30;  // a row of its own right
       }},
      {"no first codec", [](vs_qsigipinfo3_t& r) { r.codecinfo[0].codec = VS_VOIPCODEC_NONE; }},
      {"a codec the system does not know", [](vs_qsigipinfo3_t& r) { r.codecinfo[1].codec = static_cast<vs_voipcodec_t>(77); }},
      {"a packet size the codec does not take", [](vs_qsigipinfo3_t& r) { r.codecinfo[1].packetsize = 25; }},
      {"a payload type above 127", [](vs_qsigipinfo3_t& r) { r.codecinfo[1].payloadtype = 128; }},
      {"a voice activity flag that is no tri-state", [](vs_qsigipinfo3_t& r) { r.codecinfo[1].vad = static_cast<vs_tristate_t>(3); }},
      {"a negative packet size",
       [](vs_qsigipinfo3_t& r) {
         r.codecinfo[1].codec = static_cast<vs_voipcodec_t>(10);
         r.codecinfo[1].packetsize = -1;
       }},
  };
  const size_t ports = count_qsig_ports();
  for (const Case& c : cases) {
    vs_qsigipinfo3_t bad = kfgr__vs_qsigipinfo3_get(id).value;
    std::memcpy(bad.name.qsigipname, "Spoilt", 6);
    c.spoil(bad);
    EXPECT_EQ(kfgr__vs_qsigipinfo3_set(bad).errorinfo.code, 440u) << c.what;
    vs_qsigipinfo3_t fresh = in;
    std::memcpy(fresh.name.qsigipname, "Spoilt", 6);
    c.spoil(fresh);
    EXPECT_EQ(kfgr__vs_qsigip_create3(fresh).errorinfo.code, 440u) << c.what << " when made";
  }
  EXPECT_EQ(count_qsig_ports(), ports) << "no connection made";
  vs_qsigipinfo3_t nobody = kfgr__vs_qsigipinfo3_get(id).value;
  nobody.qsigipid = trunktest::make_id(999999);
  EXPECT_EQ(kfgr__vs_qsigipinfo3_set(nobody).errorinfo.code, kfgr__vs_qsigipinfo2_get(nobody.qsigipid).errorinfo.code);
  EXPECT_EQ(kfgr__vs_qsigipinfo3_get(nobody.qsigipid).errorinfo.code, kfgr__vs_qsigipinfo2_get(nobody.qsigipid).errorinfo.code);
  EXPECT_NE(kfgr__vs_qsigipinfo3_get(nobody.qsigipid).errorinfo.code, 0u);
  EXPECT_EQ(std::string(kfgr__vs_qsigipinfo2_get(id).value.name.qsigipname, 5), "Later");
  EXPECT_EQ(shown(kfgr__vs_qsigipinfo3_get(id).value), "1/30/1/8;4/20/0/19;");

  // Lists at the edges of what the system takes are kept as given.
  const vs_qsigipinfo3_t base = kfgr__vs_qsigipinfo3_get(id).value;
  const struct {
    const char* shown;
    void (*change)(vs_qsigipinfo3_t&);
  } edges[] = {
      {"1/30/1/8;5/20/0/0;",  // G.711 mu-law
       [](vs_qsigipinfo3_t& r) {
         r.codecinfo[1].codec = static_cast<vs_voipcodec_t>(5);
         r.codecinfo[1].payloadtype = 0;
       }},
      {"1/30/1/8;4/20/0/127;", [](vs_qsigipinfo3_t& r) { r.codecinfo[1].payloadtype = 127; }},
      {"1/30/1/8;10/0/2/101;",  // DTMF without a packet size, voice activity indeterminate
       [](vs_qsigipinfo3_t& r) {
         r.codecinfo[1].codec = static_cast<vs_voipcodec_t>(10);
         r.codecinfo[1].packetsize = 0;
         r.codecinfo[1].vad = VS_TRISTATE_INDETERMINATE;
         r.codecinfo[1].payloadtype = 101;
       }},
      {"1/30/0/8;4/20/0/18;2/30/0/4;3/60/0/4;5/20/0/0;6/20/0/96;7/20/0/97;8/20/0/98;9/20/0/99;10/20/0/101;",
       [](vs_qsigipinfo3_t& r) {  // every codec of the system, to the last row
         const uint32_t rows[10][3] = {{1, 30, 8}, {4, 20, 18}, {2, 30, 4}, {3, 60, 4}, {5, 20, 0}, {6, 20, 96}, {7, 20, 97}, {8, 20, 98}, {9, 20, 99}, {10, 20, 101}};
         for (int i = 0; i < 10; ++i) {
           r.codecinfo[i].codec = static_cast<vs_voipcodec_t>(rows[i][0]);
           r.codecinfo[i].packetsize = static_cast<int>(rows[i][1]);
           r.codecinfo[i].vad = VS_TRISTATE_OFF;
           r.codecinfo[i].payloadtype = rows[i][2];
         }
       }},
  };
  for (const auto& c : edges) {
    vs_qsigipinfo3_t edge = base;
    c.change(edge);
    auto kept = kfgr__vs_qsigipinfo3_set(edge);
    ASSERT_EQ(kept.ok, 1u) << c.shown << " status " << kept.errorinfo.code;
    EXPECT_EQ(shown(kept.value), c.shown);
    EXPECT_EQ(shown(kfgr__vs_qsigipinfo3_get(id).value), c.shown);
  }

  // An older change of the first codec, its packet size or its voice activity flag leaves that
  // codec alone in the list, with the codec's own payload type.
  const struct {
    const char* shown;
    void (*change)(vs_codecinfo_t&);
  } older_changes[] = {
      {"2/30/1/4;", [](vs_codecinfo_t& c) { c.codec = VS_VOIPCODEC_G723_53; }},
      {"1/20/1/8;", [](vs_codecinfo_t& c) { c.packetsize = 20; }},
      {"1/30/0/8;", [](vs_codecinfo_t& c) { c.vad = VS_TRISTATE_OFF; }},
  };
  for (const auto& c : older_changes) {
    ASSERT_EQ(kfgr__vs_qsigipinfo3_set(base).ok, 1u);
    stored = kfgr__vs_qsigipinfo2_get(id).value;
    c.change(stored.codecinfo);
    ASSERT_EQ(kfgr__vs_qsigipinfo2_set(stored).ok, 1u) << c.shown;
    EXPECT_EQ(shown(kfgr__vs_qsigipinfo3_get(id).value), c.shown);
  }

  // Deleted and made again with the same id and first codec: that codec alone.
  read = kfgr__vs_qsigipinfo3_get(id).value;
  row(read.codecinfo[1], VS_VOIPCODEC_G729, 20, 18);
  ASSERT_EQ(kfgr__vs_qsigipinfo3_set(read).ok, 1u);
  ASSERT_EQ(kfgr__vs_qsigip_delete(id).ok, 1u);
  reopen();
  vs_qsigipinfo2_t again_in = proposal("Again");
  again_in.codecinfo.codec = VS_VOIPCODEC_G711;
  again_in.codecinfo.packetsize = 30;
  again_in.codecinfo.vad = VS_TRISTATE_OFF;
  const uint32_t again = create(again_in);
  ASSERT_EQ(again, trunktest::id_of(id)) << "the id comes back";
  const vs_qsigipinfo3_t remade = kfgr__vs_qsigipinfo3_get(trunktest::make_id(again)).value;
  EXPECT_EQ(shown(remade), "1/30/0/8;");
}

// A deleted connection gives back what it took: on a system whose controllers have no room for
// one more connection, deleting one lets a new session propose and make a connection again, on
// the freed ports, which reads back as made.
TEST_F(Qsig, ADeletedConnectionFreesItsPlaceForTheNext) {
  std::vector<uint32_t> made;
  uint32_t refusal = 0;
  for (int i = 0; i < 40 && !refusal; ++i) {
    auto d = kfgr__vs_qsigipinfo2_default({});
    ASSERT_EQ(d.ok, 1u) << "proposal " << i << ": status " << d.errorinfo.code;
    vs_qsigipinfo2_t in = proposal(("Full " + std::to_string(i)).c_str());
    auto r = kfgr__vs_qsigip_create2(in);
    refusal = r.ok ? 0 : r.errorinfo.code;
    if (r.ok) made.push_back(trunktest::id_of(r.value.qsigipid));
  }
  ASSERT_EQ(refusal, 174u) << "the system never filled up";
  ASSERT_GE(made.size(), 2u);
  const size_t ports = count_qsig_ports();
  ASSERT_EQ(kfgr__vs_qsigip_delete(trunktest::make_id(made[1])).ok, 1u);
  EXPECT_EQ(count_qsig_ports(), ports - 5);

  reopen();
  vs_qsigipinfo2_t in = proposal("Nachfolger");
  in.portnr = 5100;
  const uint32_t next = create(in);
  ASSERT_NE(next, 0u);
  EXPECT_EQ(count_qsig_ports(), ports);
  const auto got = kfgr__vs_qsigipinfo2_get(trunktest::make_id(next));
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(std::string(got.value.name.qsigipname, 10), "Nachfolger");
  EXPECT_EQ(got.value.portnr, 5100u);
  EXPECT_EQ(std::memcmp(got.value.arrbelkz[0].tlnrnr, in.belkzinfo_default.belkz.tlnrnr, 4), 0);
  EXPECT_EQ(channels(next).size(), 5u);
  EXPECT_EQ(kfgr__vs_qsigip_create2(proposal("Zu viel")).errorinfo.code, 174u) << "full again";
}

TEST_F(Qsig, ListComesInBatchesOfTen) {
  // Two connections per module pass: 12 connections take the IP ports of the seeded controllers
  // only as far as they go, so the list is checked against what was made.
  std::vector<uint32_t> made;
  for (int i = 0; i < 12; ++i) {
    vs_qsigipinfo2_t in = proposal(("Q" + std::to_string(i)).c_str());
    auto r = kfgr__vs_qsigip_create2(in);
    if (!r.ok) break;
    made.push_back(trunktest::id_of(r.value.qsigipid));
  }
  ASSERT_GE(made.size(), 10u);
  auto cookie = kfgr__vs_qsigipsearch_begin({VS_QSIGIPSEARCH_ALL});
  ASSERT_EQ(cookie.ok, 1u);
  vs_cookie_t c = cookie.value;
  size_t total = 0;
  std::vector<size_t> batches;
  for (int call = 0; call < 4; ++call) {
    auto next = kfgr__vs_qsigipsearch_next({c, 10});
    ASSERT_EQ(next.ok, 1u);
    EXPECT_EQ(next.value.n, next.value.qsigipinfolist.vs_qsigipinfolist_t_len);
    batches.push_back(next.value.n);
    total += next.value.n;
    c = next.value.cookie;
    if (next.value.n == 0) break;
  }
  EXPECT_EQ(batches.front(), 10u);
  EXPECT_EQ(batches.back(), 0u);
  EXPECT_EQ(total, made.size());
  EXPECT_EQ(kfgr__vs_qsigipsearch_end(c).ok, 1u);
}

}  // namespace

namespace {

TEST_F(Qsig, IpTrunkGroupSettingsReadThroughTheConnection) {
  uint32_t id = create(proposal());
  ASSERT_NE(id, 0u);
  auto ip = kfgr__vs_ipbndlinfo_get(trunktest::make_id(id));
  ASSERT_EQ(ip.ok, 1u) << ip.errorinfo.code;
  EXPECT_EQ(trunktest::id_of(ip.value.bndlid), id);
  auto q = kfgr__vs_qsigipinfo2_get(trunktest::make_id(id));
  ASSERT_EQ(q.ok, 1u);
  EXPECT_EQ(ip.value.bndlnr, q.value.ipbndlinfo.bndlnr);
  EXPECT_EQ(kfgr__vs_ipbndlinfo_get(trunktest::make_id(4242)).errorinfo.code, 20u);
}

}  // namespace
