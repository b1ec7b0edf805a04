// External lines on real modules (create, read, move, delete, list), the line searches and
// candidate types, MSN destinations, IP trunks, and the deletions that take lines with them.
#include <set>

#include "id_pool.h"
#include "trunks_fixture.h"

namespace {

using namespace trunktest;
using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

constexpr size_t kLine = DBX__R02401_EXTLTG_BKANAL_SIZE;

// Frame 1 with a controller and the trunk modules the tests need, in a system without the
// seeded hardware and trunk group.
class Lines : public Trunks {
 protected:
  void SetUp() override {
    Trunks::SetUp();
    clear_hardware();
    raid_ = make_frame(1, VS_RATYP_F);
    ctl_ = module(raid_, 17, VS_BGTYP_WC1);
    s0_ = module(raid_, 1, VS_BGTYP_WT_S04);
  }

  kfgr_result_t<vs_xltginfo_t> make_line(uint32_t bgid, uint32_t port, vs_xltgtyp_t type, uint32_t bndlid,
                                         uint32_t channel = 1) {
    vs_xltginfo_t in{};
    in.bgid = make_id(bgid);
    in.annr = port;
    in.knr = channel;
    in.xltgtyp = type;
    in.bndlid = make_id(bndlid);
    return kfgr__vs_xltg_create(in);
  }
  uint32_t line_id(uint32_t bgid, uint32_t port, vs_xltgtyp_t type, uint32_t bndlid, uint32_t channel = 1) {
    auto r = make_line(bgid, port, type, bndlid, channel);
    EXPECT_EQ(r.ok, 1u) << "line on port " << port << " status " << r.errorinfo.code;
    return id_of(r.value.xltgid);
  }

  size_t count_lines() { return records(DBX__C02401_REAC, 4, DBX__A02401_RAHMENNR_OFFSET, kLine).size(); }
  size_t count_dchannels() {
    return records(DBX__C02501_REAC, 4, DBX__A02501_RAHMENNR_OFFSET, DBX__R02501_DKANAL_VERB_SIZE).size();
  }
  size_t count_msn() { return records(DBX__A09601_ID, 4, 0, DBX__R09601_ISDN_MSN_SIZE).size(); }
  bool read_line(uint8_t f, uint8_t s, uint8_t p, uint8_t c, uint8_t* l) {
    uint8_t key[4] = {f, s, p, c};
    return dbv024__01_get_extltg_bkanal(key, l, client()) == 0;
  }
  std::vector<uint8_t> stab() {
    std::vector<uint8_t> image(DBX__R02001_STEUERABSCHNITT_SIZE);
    EXPECT_TRUE(read_stab(1, 17, image.data()));
    return image;
  }
  // A B-channel record written straight through the views (no trunk group unless given).
  void plant(uint8_t slot, uint8_t port, uint8_t channel, uint16_t kanal, uint8_t type, uint8_t trunk_nr = 0) {
    uint8_t l[kLine] = {};
    put_u32(l, 0, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    put_u16(l, DBX__A02401_LTG_KANAL_OFFSET, kanal);
    l[DBX__A02401_LTG_KANAL_TYP_OFFSET] = type;
    uint8_t reac[4] = {1, slot, port, channel};
    std::memcpy(l + DBX__A02401_RAHMENNR_OFFSET, reac, 4);
    ASSERT_EQ(dbv024__01_crt_extltg_bkanal(l, client()), 0u);
    if (trunk_nr) {
      ASSERT_EQ(dbv024__01_conn_ltg_to_bndl(reac, &trunk_nr, client()), 0u);
    }
  }

  uint32_t raid_ = 0, ctl_ = 0, s0_ = 0;
};

TEST_F(Lines, S0LineOnTheMainRoad) {
  uint32_t group = create(VS_XLTGTYP_S0AS, "", 1);
  auto before = stab();
  auto r = make_line(s0_, 2, VS_XLTGTYP_S0AS, group);
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(count_lines(), 2u);
  EXPECT_EQ(count_dchannels(), 2u);
  uint8_t first[kLine], second[kLine];
  ASSERT_TRUE(read_line(1, 1, 2, 1, first));
  ASSERT_TRUE(read_line(1, 1, 2, 2, second));
  EXPECT_EQ(id_of(r.value.xltgid), get_u32(first, 0));
  EXPECT_NE(get_u16(first, DBX__A02401_LTG_KANAL_OFFSET), get_u16(second, DBX__A02401_LTG_KANAL_OFFSET));
  EXPECT_EQ(r.value.knr, 1u);
  EXPECT_EQ(r.value.rea.r, 1u);
  EXPECT_EQ(r.value.rea.e, 1u);
  EXPECT_EQ(r.value.rea.a, 2u);
  EXPECT_EQ(r.value.status.btzus, VS_BTZUS_FREIGABE);
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  ASSERT_TRUE(read_port(1, 1, 2, port));
  EXPECT_EQ(port[DBX__A01301_TYP_OFFSET], 3);
  EXPECT_EQ(port[DBX__A01301_PROT_STD_OFFSET], trunk(1)[DBX__A07001_PROT_STANDARD_OFFSET]);
  EXPECT_NE(stab(), before);  // two ports counted

  auto got = kfgr__vs_xltginfo_get(r.value.xltgid);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(id_of(got.value.bndlid), group);
  EXPECT_EQ(id_of(got.value.bgid), s0_);
  EXPECT_EQ(got.value.xltgtyp, VS_XLTGTYP_S0AS);
  auto list = kfgr__vs_xltginfolist_get(make_id(s0_), 2);
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_xltginfolist_t_len, 2u);
  EXPECT_EQ(list.value.vs_xltginfolist_t_val[1].knr, 2u);

  // The port is full now; deleting the line takes both channels and their counts away.
  EXPECT_EQ(make_line(s0_, 2, VS_XLTGTYP_S0AS, group).errorinfo.code, 17u);
  ASSERT_EQ(kfgr__vs_xltg_delete(r.value.xltgid).ok, 1u);
  EXPECT_EQ(count_lines(), 0u);
  EXPECT_EQ(count_dchannels(), 0u);
  EXPECT_EQ(stab(), before);
  EXPECT_EQ(kfgr__vs_xltg_delete(r.value.xltgid).ok, 1u);  // already gone
  EXPECT_EQ(kfgr__vs_xltginfo_get(r.value.xltgid).errorinfo.code, 20u);
}

TEST_F(Lines, CreationChecksAndChannelNumbers) {
  uint32_t analogue = module(raid_, 2, VS_BGTYP_WT_A4);
  uint32_t s2m = module(raid_, 3, VS_BGTYP_WT_S2M4);
  uint32_t exch = create(VS_XLTGTYP_S0AS, "", 1);
  uint32_t ash = create(VS_XLTGTYP_ASH, "", 2);
  uint32_t s2mas = create(VS_XLTGTYP_S2MAS, "", 3);
  struct Case {
    const char* what;
    uint32_t bgid, port;
    vs_xltgtyp_t type;
    uint32_t group, channel, code;
  };
  const Case cases[] = {
      {"no such module", 999999, 1, VS_XLTGTYP_S0AS, exch, 1, 16},
      {"no such trunk group", s0_, 1, VS_XLTGTYP_S0AS, 999999, 1, 16},
      {"type of another trunk group", s0_, 1, VS_XLTGTYP_S0MSN, exch, 1, 17},
      {"type the port cannot take", analogue, 1, VS_XLTGTYP_S0AS, exch, 1, 17},
      {"port beyond the module", s0_, 5, VS_XLTGTYP_S0AS, exch, 1, 12},
      {"S2M channel 31", s2m, 1, VS_XLTGTYP_S2MAS, s2mas, 31, 12},
      {"S2M channel 0", s2m, 1, VS_XLTGTYP_S2MAS, s2mas, 0, 12},
  };
  size_t lines = count_lines();
  for (const Case& c : cases)
    EXPECT_EQ(make_line(c.bgid, c.port, c.type, c.group, c.channel).errorinfo.code, c.code) << c.what;
  EXPECT_EQ(count_lines(), lines);

  auto a = make_line(analogue, 3, VS_XLTGTYP_ASH, ash, 7);
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  EXPECT_EQ(a.value.knr, 1u);
  EXPECT_EQ(count_dchannels(), 0u);  // analogue lines have no D channel
  EXPECT_EQ(trunk(2)[DBX__A07001_DURCHWAHL_OFFSET], 2);

  auto s = make_line(s2m, 2, VS_XLTGTYP_S2MAS, s2mas, 17);
  ASSERT_EQ(s.ok, 1u) << s.errorinfo.code;
  EXPECT_EQ(s.value.knr, 17u);
  EXPECT_EQ(make_line(s2m, 2, VS_XLTGTYP_S2MAS, s2mas, 17).errorinfo.code, 18u);
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  ASSERT_TRUE(read_port(1, 3, 2, port));
  EXPECT_EQ(port[DBX__A01301_TYP_OFFSET], 6);
}

TEST_F(Lines, FailedCreationLeavesEveryRecordAsItWas) {
  if (!transactions_served()) GTEST_SKIP() << "the engine serves no routine transactions";
  create(VS_XLTGTYP_S0AS, "", 1);
  // A stray second channel on port 3: the line's first channel goes in, its second fails.
  plant(1, 3, 2, 200, VS_XLTGTYP_S0AS);
  size_t lines = count_lines(), dchannels = count_dchannels(), l2 = count_l2();
  const int64_t ids = ids_in_use(client());
  auto group = trunk(1), counts = stab();
  uint8_t port_before[DBX__R01301_ANSCHLUSS_SIZE], port_after[DBX__R01301_ANSCHLUSS_SIZE];
  ASSERT_TRUE(read_port(1, 1, 3, port_before));
  auto r = make_line(s0_, 3, VS_XLTGTYP_S0AS, trunk_id(1));
  ASSERT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 11u);
  EXPECT_EQ(count_lines(), lines);
  EXPECT_EQ(count_dchannels(), dchannels);
  EXPECT_EQ(count_l2(), l2);
  EXPECT_EQ(ids_in_use(client()), ids);  // the first channel's id is back in the pool
  EXPECT_EQ(trunk(1), group);
  EXPECT_EQ(stab(), counts);
  ASSERT_TRUE(read_port(1, 1, 3, port_after));
  EXPECT_EQ(std::memcmp(port_before, port_after, sizeof(port_before)), 0);
}

// Every channel's id goes back to the pool with the line: lines made and deleted again and
// again leave as many ids out as before.
TEST_F(Lines, DeletedLinesGiveTheirIdsBack) {
  uint32_t s0 = create(VS_XLTGTYP_S0AS, "", 1);
  uint32_t analogue = module(raid_, 2, VS_BGTYP_WT_A4);
  uint32_t ash = create(VS_XLTGTYP_ASH, "", 2);
  const int64_t before = ids_in_use(client());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto digital = make_line(s0_, 2, VS_XLTGTYP_S0AS, s0);
    auto plain = make_line(analogue, 1, VS_XLTGTYP_ASH, ash);
    ASSERT_EQ(digital.ok, 1u) << digital.errorinfo.code;
    ASSERT_EQ(plain.ok, 1u) << plain.errorinfo.code;
    EXPECT_EQ(ids_in_use(client()), before + 3);  // two B channels and one
    ASSERT_EQ(kfgr__vs_xltg_delete(digital.value.xltgid).ok, 1u);
    ASSERT_EQ(kfgr__vs_xltg_delete(plain.value.xltgid).ok, 1u);
    EXPECT_EQ(ids_in_use(client()), before);
  }
}

// A subrack whose external ports are all counted takes no further line: "Maximum number of ports
// reached.", and nothing is written.
TEST_F(Lines, NoFreePortCapacityRefusesTheLine) {
  uint32_t group = create(VS_XLTGTYP_S0AS, "", 1);
  for (uint16_t counted : {120, 119}) {  // full, and room for one channel of two
    SCOPED_TRACE(counted);
    auto image = stab();
    put_u16(image.data(), DBX__A02001_EXTERN_PORTS_IST_OFFSET, counted);
    uint8_t key[2] = {1, 17};
    ASSERT_EQ(dbv020__01_set_stab(key, image.data(), client()), 0u);
    const size_t lines = count_lines();
    const int64_t ids = ids_in_use(client());
    auto group_before = trunk(1);
    auto r = make_line(s0_, 2, VS_XLTGTYP_S0AS, group);
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.errorinfo.code, 31u);
    EXPECT_EQ(count_lines(), lines);
    EXPECT_EQ(ids_in_use(client()), ids);
    EXPECT_EQ(trunk(1), group_before);
    EXPECT_EQ(stab(), image);
  }
}

TEST_F(Lines, MixedModuleTieLineIsMasterAndLeavesThePortFree) {
  uint32_t mixed = module(raid_, 2, VS_BGTYP_WX_S08);
  uint32_t tie = create(VS_XLTGTYP_S0FV, "", 1);
  auto r = make_line(mixed, 1, VS_XLTGTYP_S0FV, tie);
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(r.value.xltgtyp, VS_XLTGTYP_S0FV);
  auto t = trunk(1);
  EXPECT_EQ(t[DBX__A07001_LAYER1_OFFSET], 1);  // master side
  EXPECT_EQ(t[DBX__A07001_LAYER3_OFFSET], 1);
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  ASSERT_TRUE(read_port(1, 2, 1, port));
  EXPECT_EQ(port[DBX__A01301_TYP_OFFSET], 8);
  ASSERT_EQ(kfgr__vs_xltg_delete(r.value.xltgid).ok, 1u);
  ASSERT_TRUE(read_port(1, 2, 1, port));
  EXPECT_EQ(port[DBX__A01301_TYP_OFFSET], 0);
  EXPECT_EQ(port[DBX__A01301_SERVICE_ANFO_OFFSET], 1);
  EXPECT_EQ(count_lines(), 0u);
}

TEST_F(Lines, ExchangeGroupTurnedIntoTieLineTurnsItsPorts) {
  uint32_t mixed = module(raid_, 2, VS_BGTYP_WX_S08);
  uint32_t id = create(VS_XLTGTYP_S0AS, "", 1);
  line_id(mixed, 1, VS_XLTGTYP_S0AS, id);
  line_id(mixed, 2, VS_XLTGTYP_S0AS, id);
  auto in = kfgr__vs_bndlinfo2_get(make_id(id));
  ASSERT_EQ(in.ok, 1u);
  EXPECT_EQ(in.value.anzxltg, 4u);
  in.value.antyp = VS_ANTYP_FV;
  in.value.fvlayer = VS_FVLAYER_MMM;
  in.value.xltgtyp = VS_XLTGTYP_S0FV;
  in.value.vkr = VS_VERK_GEH_KOM_E;
  auto set = kfgr__vs_bndlinfo2_set(in.value);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  for (uint8_t p : {1, 2}) {
    uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
    ASSERT_TRUE(read_port(1, 2, p, port));
    EXPECT_EQ(port[DBX__A01301_TYP_OFFSET], 8) << int(p);
    uint8_t l[kLine];
    ASSERT_TRUE(read_line(1, 2, p, 2, l));
    EXPECT_EQ(l[DBX__A02401_LTG_KANAL_TYP_OFFSET], VS_XLTGTYP_S0FV);
    EXPECT_EQ(l[DBX__A02401_LAYER1_OFFSET], 1);
  }
}

TEST_F(Lines, MoveAndLockALine) {
  uint32_t s2m = module(raid_, 3, VS_BGTYP_WT_S2M4);
  uint32_t a = create(VS_XLTGTYP_S2MAS, "", 1);
  uint32_t b = create(VS_XLTGTYP_S2MAS, "", 2);
  uint32_t tie = create(VS_XLTGTYP_S2MFV, "", 3);
  auto made = make_line(s2m, 1, VS_XLTGTYP_S2MAS, a, 5);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  vs_xltginfo_t in = made.value;
  in.bndlid = make_id(tie);
  EXPECT_EQ(kfgr__vs_xltginfo_set(in).errorinfo.code, 12u);  // type of another group
  in.bndlid = make_id(b);
  in.status.btzus = VS_BTZUS_GESPERRT;
  auto moved = kfgr__vs_xltginfo_set(in);
  ASSERT_EQ(moved.ok, 1u) << moved.errorinfo.code;
  EXPECT_EQ(id_of(moved.value.bndlid), b);
  EXPECT_EQ(moved.value.knr, 5u);
  EXPECT_EQ(moved.value.status.btzus, VS_BTZUS_GESPERRT);
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  ASSERT_TRUE(read_port(1, 3, 1, port));
  EXPECT_EQ(port[DBX__A01301_SERVICE_ANFO_OFFSET], 1);  // its only line is locked
  in.status.btzus = VS_BTZUS_NICHT_GESPERRT;
  ASSERT_EQ(kfgr__vs_xltginfo_set(in).ok, 1u);
  ASSERT_TRUE(read_port(1, 3, 1, port));
  EXPECT_EQ(port[DBX__A01301_SERVICE_ANFO_OFFSET], 0);
  // Neither group keeps a stale link: a's list is empty, b's holds the line.
  auto search = [&](uint32_t group) {
    vs_xltgsearchfilter_t f{};
    f.xltgsearch = VS_XLTGSEARCH_BNDL;
    f.bndlid = make_id(group);
    auto begin = kfgr__vs_xltgsearch_begin(f);
    EXPECT_EQ(begin.ok, 1u);
    auto next = kfgr__vs_xltgsearch_next({begin.value, 10});
    EXPECT_EQ(next.ok, 1u);
    return next.value.n;
  };
  EXPECT_EQ(search(a), 0u);
  EXPECT_EQ(search(b), 1u);
}

TEST_F(Lines, DefaultsProposeChannelAndTrunkGroup) {
  uint32_t s2m = module(raid_, 3, VS_BGTYP_WT_S2M4);
  uint32_t exch = create(VS_XLTGTYP_S2MAS, "", 4);
  uint32_t s0 = create(VS_XLTGTYP_S0AS, "", 5);
  for (uint8_t c = 1; c <= 2; ++c) plant(3, 1, c, c, VS_XLTGTYP_S2MAS, 4);
  auto d = kfgr__vs_xltginfo_default(make_id(s2m), 1, VS_XLTGTYP_S2MAS);
  ASSERT_EQ(d.ok, 1u);
  EXPECT_EQ(d.value.knr, 3u);
  EXPECT_EQ(id_of(d.value.bndlid), exch);
  EXPECT_EQ(d.value.status.btzus, VS_BTZUS_NONE);
  auto e = kfgr__vs_xltginfo_default(make_id(s0_), 4, VS_XLTGTYP_S0AS);
  ASSERT_EQ(e.ok, 1u);
  EXPECT_EQ(e.value.knr, 1u);
  EXPECT_EQ(id_of(e.value.bndlid), s0);
  for (uint8_t c = 3; c <= 30; ++c) plant(3, 2, c, static_cast<uint16_t>(c), VS_XLTGTYP_S2MAS);
  for (uint8_t c = 1; c <= 2; ++c) plant(3, 2, c, static_cast<uint16_t>(100 + c), VS_XLTGTYP_S2MAS);
  EXPECT_EQ(kfgr__vs_xltginfo_default(make_id(s2m), 2, VS_XLTGTYP_S2MAS).errorinfo.code, 16u);
  EXPECT_EQ(kfgr__vs_xltginfo_default(make_id(999999), 1, VS_XLTGTYP_S2MAS).errorinfo.code, 16u);
}

TEST_F(Lines, SearchOfAllLinesComesInBatchesOfAtMost240) {
  module(raid_, 3, VS_BGTYP_WT_S2M4);
  module(raid_, 4, VS_BGTYP_WT_S2M4);
  uint32_t group = create(VS_XLTGTYP_S2MAS, "", 1);
  uint16_t kanal = 0;
  {
    kfgr_transaction tx;  // one commit for the whole fixture
    for (uint8_t slot : {3, 4})
      for (uint8_t port = 1; port <= 4; ++port)
        for (uint8_t c = 1; c <= 30; ++c) plant(slot, port, c, ++kanal, VS_XLTGTYP_S2MAS, 1);
    plant(1, 1, 1, 999, VS_XLTGTYP_S0AS, 1);
    plant(1, 1, 2, 998, VS_XLTGTYP_S0AS);
    tx.commit();
  }
  ASSERT_EQ(count_lines(), 242u);

  vs_xltgsearchfilter_t f{};
  f.xltgsearch = VS_XLTGSEARCH_ALL;
  auto begin = kfgr__vs_xltgsearch_begin(f);
  ASSERT_EQ(begin.ok, 1u);
  vs_cookie_t cookie = begin.value;
  std::set<uint32_t> seen;
  std::vector<uint32_t> batches;
  for (int guard = 0; guard < 10; ++guard) {
    auto next = kfgr__vs_xltgsearch_next({cookie, 1000});
    ASSERT_EQ(next.ok, 1u);
    if (next.value.n == 0) break;
    batches.push_back(next.value.n);
    for (uint32_t i = 0; i < next.value.n; ++i) {
      const vs_xltginfo_t& v = next.value.xltginfolist.vs_xltginfolist_t_val[i];
      EXPECT_TRUE(seen.insert(id_of(v.xltgid)).second) << "line " << id_of(v.xltgid) << " twice";
      if (v.rea.e == 3) {
        EXPECT_EQ(id_of(v.bndlid), group);
        EXPECT_NE(id_of(v.bgid), 0u);
      }
    }
    cookie = next.value.cookie;
  }
  EXPECT_EQ(batches, (std::vector<uint32_t>{240, 2}));
  EXPECT_EQ(seen.size(), 242u);
  EXPECT_EQ(kfgr__vs_xltgsearch_end(cookie).ok, 1u);
}

TEST_F(Lines, SearchesOfFreeChannels) {
  uint32_t s2m = module(raid_, 3, VS_BGTYP_WT_S2M1);
  uint32_t analogue = module(raid_, 2, VS_BGTYP_WT_A4);
  uint32_t group = create(VS_XLTGTYP_S2MAS, "", 1);
  for (uint8_t c = 1; c <= 29; ++c) ASSERT_EQ(make_line(s2m, 1, VS_XLTGTYP_S2MAS, group, c).ok, 1u) << int(c);
  plant(2, 3, 1, 230, VS_XLTGTYP_ASH);

  vs_xltgsearchfilter_t one{};
  one.xltgsearch = VS_XLTGSEARCH_AN_UNUSED;
  one.bgid = make_id(s2m);
  one.annr = 1;
  auto begin = kfgr__vs_xltgsearch_begin(one);
  ASSERT_EQ(begin.ok, 1u);
  auto next = kfgr__vs_xltgsearch_next({begin.value, 10});
  ASSERT_EQ(next.ok, 1u);
  ASSERT_EQ(next.value.n, 1u);
  EXPECT_EQ(next.value.xltginfolist.vs_xltginfolist_t_val[0].knr, 30u);
  EXPECT_EQ(kfgr__vs_xltgsearch_next({next.value.cookie, 10}).value.n, 0u);

  // Every free channel of the system, two at a time: S0 ports 1-4 (two each), analogue ports
  // 1, 2 and 4, and channel 30 of the S2M port.
  vs_xltgsearchfilter_t all{};
  all.xltgsearch = VS_XLTGSEARCH_UNUSED;
  begin = kfgr__vs_xltgsearch_begin(all);
  ASSERT_EQ(begin.ok, 1u);
  vs_cookie_t cookie = begin.value;
  std::vector<std::string> found;
  for (int guard = 0; guard < 20; ++guard) {
    next = kfgr__vs_xltgsearch_next({cookie, 2});
    ASSERT_EQ(next.ok, 1u);
    if (next.value.n == 0) break;
    EXPECT_LE(next.value.n, 2u);
    for (uint32_t i = 0; i < next.value.n; ++i) {
      const auto& v = next.value.xltginfolist.vs_xltginfolist_t_val[i];
      found.push_back(std::to_string(v.rea.e) + "/" + std::to_string(v.annr) + "/" + std::to_string(v.knr));
      if (v.rea.e == 2) {
        EXPECT_EQ(id_of(v.bgid), analogue);
      }
    }
    cookie = next.value.cookie;
  }
  EXPECT_EQ(found, (std::vector<std::string>{"1/1/1", "1/1/2", "1/2/1", "1/2/2", "1/3/1", "1/3/2", "1/4/1",
                                             "1/4/2", "2/1/1", "2/2/1", "2/4/1", "3/1/30"}));

  struct Bad {
    const char* what;
    vs_xltgsearchfilter_t f;
    uint32_t code;
  };
  vs_xltgsearchfilter_t kind4{}, no_group{}, no_port{};
  kind4.xltgsearch = static_cast<vs_xltgsearch_t>(4);
  no_group.xltgsearch = VS_XLTGSEARCH_BNDL;
  no_group.bndlid = make_id(999999);
  no_port = one;
  no_port.annr = 9;
  for (const Bad& b : {Bad{"kind 4", kind4, 12}, Bad{"no trunk group", no_group, 20}, Bad{"no port", no_port, 20}})
    EXPECT_EQ(kfgr__vs_xltgsearch_begin(b.f).errorinfo.code, b.code) << b.what;
}

TEST_F(Lines, CandidateTypesAndCounts) {
  uint32_t analogue = module(raid_, 2, VS_BGTYP_WT_A4);
  uint32_t group = create(VS_XLTGTYP_ASH, "", 1);
  line_id(analogue, 1, VS_XLTGTYP_ASH, group);
  auto cand = [](uint32_t mask, uint32_t bgid, uint32_t annr, uint32_t bgtyp, vs_antyp_t antyp) {
    vs_xltgtyplist_get_cand_arg_t a{};
    a.mask = mask;
    a.bgid = make_id(bgid);
    a.annr = annr;
    a.bgtyp = static_cast<vs_bgtyp_t>(bgtyp);
    a.antyp = antyp;
    return kfgr__vs_xltgtyplist_get_cand(a);
  };
  auto s0 = cand(1, s0_, 1, 0, VS_ANTYP_NONE);
  ASSERT_EQ(s0.ok, 1u);
  ASSERT_EQ(s0.value.vs_xltgtyplist_t_len, 3u);
  EXPECT_EQ(s0.value.vs_xltgtyplist_t_val[0], VS_XLTGTYP_S0AS);
  EXPECT_EQ(s0.value.vs_xltgtyplist_t_val[3], VS_XLTGTYP_SV);  // the uncounted slot
  EXPECT_EQ(cand(1, analogue, 1, 0, VS_ANTYP_NONE).value.vs_xltgtyplist_t_len, 0u);  // channel 1 taken
  EXPECT_EQ(cand(1, analogue, 2, 0, VS_ANTYP_NONE).value.vs_xltgtyplist_t_len, 1u);
  EXPECT_EQ(cand(2, 0, 0, VS_BGTYP_WX_S08, VS_ANTYP_NONE).value.vs_xltgtyplist_t_len, 4u);
  auto fv = cand(4, 0, 0, VS_BGTYP_WT_S2M1, VS_ANTYP_FV);
  ASSERT_EQ(fv.value.vs_xltgtyplist_t_len, 1u);
  EXPECT_EQ(fv.value.vs_xltgtyplist_t_val[0], VS_XLTGTYP_S2MFV);
  EXPECT_EQ(cand(4, 0, 0, VS_BGTYP_WS_S04, VS_ANTYP_AS).value.vs_xltgtyplist_t_len, 0u);
  EXPECT_EQ(cand(3, 0, 0, 0, VS_ANTYP_NONE).errorinfo.code, 12u);
  EXPECT_EQ(cand(1, 999999, 1, 0, VS_ANTYP_NONE).errorinfo.code, 20u);

  auto ash = kfgr__vs_xltgtypinfo_get(VS_XLTGTYP_ASH);
  ASSERT_EQ(ash.ok, 1u);
  EXPECT_EQ(ash.value.anzan, 4u);
  EXPECT_EQ(ash.value.anzbk, 1u);
  auto any = kfgr__vs_xltgtypinfo_get(VS_XLTGTYP_NONE);
  EXPECT_EQ(any.value.anzan, count_ports());
  EXPECT_EQ(kfgr__vs_xltgtypinfo_get(VS_XLTGTYP_SIP).value.anzan, 0u);
}

// MSN trunk groups with internal destinations in number group 6.
class Msn : public Lines {
 protected:
  void number6(const char* text, uint8_t bew_erg) {
    uint8_t rec[DBX__R09201_RNR_SIZE] = {};
    put_u32(rec, 0, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    std::memcpy(rec + DBX__A09201_RNR_OFFSET, text, std::strlen(text));
    rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = 6;
    rec[DBX__A09201_RNR_BEW_ERG_OFFSET] = bew_erg;
    ASSERT_EQ(dbv092__01_crt_rnr(rec, client()), 0u);
  }
  static vs_msnziel_t entry(const char* msn, const char* dest, bool def = false) {
    vs_msnziel_t m{};
    std::memcpy(m.msn.msn, msn, std::strlen(msn));
    std::memcpy(m.int_ziel.tlnrnr, dest, std::strlen(dest));
    m.def_msn = def ? vs_bool_true : vs_bool_false;
    return m;
  }
  kfgr_result_t<vs_msnziel_t> add(uint32_t group, const char* msn, const char* dest) {
    vs_msnziel_create_arg_t a{};
    a.bndlid = make_id(group);
    a.msnziel = entry(msn, dest);
    return kfgr__vs_msnziel_create(a);
  }
  uint32_t check(uint32_t group, const char* msn, const char* dest) {
    vs_msnziel_check_arg_t a{};
    a.bndlid = make_id(group);
    a.msnziel = entry(msn, dest);
    auto r = kfgr__vs_msnziel_check(a);
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    return r.value;
  }
};

TEST_F(Msn, CreateCheckChangeDeleteAndTheLimit) {
  number6("200", 1);
  number6("201", 2);
  number6("299", 8);  // no internal owner
  uint32_t group = create(VS_XLTGTYP_S0MSN, "", 1);
  uint32_t other = create(VS_XLTGTYP_S0MSN, "", 2);
  uint32_t exch = create(VS_XLTGTYP_S0AS, "", 3);
  for (int i = 0; i < 10; ++i) {
    std::string msn = "5551" + std::to_string(i);
    ASSERT_EQ(add(group, msn.c_str(), i % 2 ? "201" : "200").ok, 1u) << i;
  }
  EXPECT_EQ(add(group, "55599", "200").errorinfo.code, 14u);
  EXPECT_EQ(add(other, "55510", "200").errorinfo.code, 12u);   // taken elsewhere
  EXPECT_EQ(add(other, "55598", "299").errorinfo.code, 381u);  // not an internal destination
  EXPECT_EQ(add(exch, "55597", "200").errorinfo.code, 12u);
  EXPECT_EQ(add(999999, "55596", "200").errorinfo.code, 16u);
  EXPECT_EQ(count_msn(), 10u);

  EXPECT_EQ(check(group, "55510", "200"), 16u);
  EXPECT_EQ(check(group, "55510", "299"), 2u);
  EXPECT_EQ(check(other, "55510", "200"), 32u);
  EXPECT_EQ(check(other, "55595", "200"), 1u);

  auto list = kfgr__vs_msnzielinfolist_get(make_id(group));
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_msnziellist_t_len, 10u);
  vs_msnziel_t m = list.value.vs_msnziellist_t_val[1];
  EXPECT_STREQ(m.msn.msn, "55511");
  EXPECT_EQ(std::string(m.int_ziel.tlnrnr, 3), "201");
  m.def_msn = vs_bool_true;
  ASSERT_EQ(kfgr__vs_msnzielinfo_set(m).ok, 1u);
  m = kfgr__vs_msnzielinfolist_get(make_id(group)).value.vs_msnziellist_t_val[1];
  EXPECT_EQ(m.def_msn, vs_bool_true);
  EXPECT_STREQ(m.msn.msn, "55511");
  EXPECT_EQ(std::string(m.int_ziel.tlnrnr, 3), "201");
  vs_msnziel_t renamed = entry("55594", "200");
  renamed.msnid = m.msnid;
  ASSERT_EQ(kfgr__vs_msnzielinfo_set(renamed).ok, 1u);
  m = kfgr__vs_msnzielinfolist_get(make_id(group)).value.vs_msnziellist_t_val[1];
  EXPECT_STREQ(m.msn.msn, "55594");
  EXPECT_EQ(std::string(m.int_ziel.tlnrnr, 3), "200");
  renamed.msnid = make_id(999999);
  EXPECT_EQ(kfgr__vs_msnzielinfo_set(renamed).errorinfo.code, 16u);

  ASSERT_EQ(kfgr__vs_msnziel_delete(m.msnid).ok, 1u);
  EXPECT_EQ(kfgr__vs_msnziel_delete(m.msnid).ok, 1u);
  EXPECT_EQ(count_msn(), 9u);
  EXPECT_EQ(add(group, "55593", "200").ok, 1u);
}

TEST_F(Msn, TrunkGroupDeletionTakesLinesAndMsnDestinations) {
  number6("200", 1);
  uint32_t group = create(VS_XLTGTYP_S0MSN, "", 1);
  line_id(s0_, 1, VS_XLTGTYP_S0MSN, group);
  line_id(s0_, 2, VS_XLTGTYP_S0MSN, group);
  ASSERT_EQ(add(group, "5551", "200").ok, 1u);
  ASSERT_EQ(add(group, "5552", "200").ok, 1u);
  auto counts = stab();
  auto r = kfgr__vs_bndl_delete(make_id(group));
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(count_trunks(), 0u);
  EXPECT_EQ(count_lines(), 0u);
  EXPECT_EQ(count_dchannels(), 0u);
  EXPECT_EQ(count_msn(), 0u);
  EXPECT_NE(stab(), counts);
}

TEST_F(Lines, ModuleDeletionTakesItsLines) {
  uint32_t group = create(VS_XLTGTYP_S0AS, "", 1);
  uint32_t other = module(raid_, 2, VS_BGTYP_WT_S04);
  line_id(s0_, 1, VS_XLTGTYP_S0AS, group);
  line_id(other, 1, VS_XLTGTYP_S0AS, group);
  size_t modules = count_modules();
  auto r = kfgr__vs_bg_delete(make_id(s0_));
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(count_modules(), modules - 1);
  EXPECT_EQ(count_lines(), 2u);  // the other module's line stays
  EXPECT_EQ(count_dchannels(), 2u);
  uint8_t l[kLine];
  EXPECT_TRUE(read_line(1, 2, 1, 1, l));
  EXPECT_EQ(kfgr__vs_bndlinfo2_get(make_id(group)).value.anzxltg, 2u);
}

// IP trunks on controller ports, linked to trunk groups.
class IpTrunks : public Lines {
 protected:
  void ip_trunk(uint8_t port, uint8_t trunk_nr, uint32_t bandwidth) {
    uint8_t rec[DBX__R30001_IP_TRUNK_SIZE] = {};
    put_u32(rec, DBX__A30001_BANDBREITE_OFFSET, bandwidth);
    put_u16(rec, DBX__A30001_TRUNK_NR_OFFSET, static_cast<uint16_t>(241 + 30 * (port - 187)));
    rec[DBX__A30001_CODEC_OFFSET] = 1;
    rec[DBX__A30001_LTG_KANAL_TYP_OFFSET] = VS_XLTGTYP_QSIGIP;
    uint8_t key[3] = {1, 17, port};
    std::memcpy(rec + DBX__A30001_RAHMENNR_OFFSET, key, 3);
    ASSERT_EQ(dbv300__01_crt_ip_trunk(rec, client()), 0u);
    ASSERT_EQ(dbv300__01_conn_ip_tr_to_bndl(key, &trunk_nr, client()), 0u);
  }
  std::vector<uint8_t> ip_trunk_at(uint8_t port) {
    std::vector<uint8_t> rec(DBX__R30001_IP_TRUNK_SIZE);
    uint8_t key[3] = {1, 17, port};
    EXPECT_EQ(dbv300__03_get_ip_trunk(key, rec.data(), client()), 0u);
    return rec;
  }
};

TEST_F(IpTrunks, BandwidthGivesTheChannelCount) {
  uint32_t id = create(VS_XLTGTYP_QSIGIP, "", 1);
  ip_trunk(187, 1, 904);  // G.711 at 20 ms needs 90.4 kbit/s a call
  auto r = kfgr__vs_bndlinfo2_get(make_id(id));
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(r.value.anzxltg, 10u);
}

TEST_F(IpTrunks, SettingsFollowTheRouteChainButNotTheStart) {
  // The chain update reads no line type: exchange groups with overflow make the chain.
  create(VS_XLTGTYP_S2MAS, "96", 3);
  uint32_t middle = create(VS_XLTGTYP_S2MAS, "97", 2, 3);
  create(VS_XLTGTYP_S2MAS, "98", 1, 2);
  uint32_t alone = create(VS_XLTGTYP_S2MAS, "99", 4);
  ASSERT_EQ(chain_of(2), "1,2,3");
  for (uint8_t nr = 1; nr <= 4; ++nr) ip_trunk(static_cast<uint8_t>(186 + nr), nr, 100);
  kfgr_ip_trunk_settings_t s{};
  s.bandwidth = 777;
  s.limit = 1;
  const uint8_t partner[4] = {10, 0, 0, 9};
  std::memcpy(s.partner, partner, 4);
  s.codec = 2;
  s.packet = 30;
  s.vad = 1;
  s.vif = 1;
  ASSERT_EQ(kfgr_route_chain_ip_update(middle, s), 1u);
  for (uint8_t nr : {1, 2, 3}) {
    auto rec = ip_trunk_at(static_cast<uint8_t>(186 + nr));
    uint32_t want = nr == 2 ? 100 : 777;
    EXPECT_EQ(get_u32(rec.data(), DBX__A30001_BANDBREITE_OFFSET), want) << int(nr);
    if (nr != 2) {
      EXPECT_EQ(std::memcmp(rec.data() + DBX__A30001_PARTNER_IP_ADDR_OFFSET, partner, 4), 0);
      EXPECT_EQ(get_u16(rec.data(), DBX__A30001_CODEC_PAKET_GR_OFFSET), 30u);
      EXPECT_EQ(rec[DBX__A30001_CODEC_OFFSET], 2);
    }
  }
  EXPECT_EQ(kfgr_route_chain_ip_update(alone, s), 1u);
  EXPECT_EQ(get_u32(ip_trunk_at(190).data(), DBX__A30001_BANDBREITE_OFFSET), 100u);
  EXPECT_EQ(kfgr_route_chain_ip_update(999999, s), 0u);
}

TEST_F(IpTrunks, GroupSettingsRoutines) {
  create(VS_XLTGTYP_QSIGIP, "", 1);
  for (vs_xltgtyp_t t : {VS_XLTGTYP_NONE, VS_XLTGTYP_SIP}) {
    auto d = kfgr__vs_ipbndlinfo_default(t);
    ASSERT_EQ(d.ok, 1u);
    EXPECT_EQ(d.value.bndlnr, 2u);
    EXPECT_EQ(d.value.xltgtyp, VS_XLTGTYP_QSIGIP);
    EXPECT_EQ(d.value.fvlayer, VS_FVLAYER_XXM);
    EXPECT_EQ(d.value.keepalive, 120u);
    EXPECT_STREQ(d.value.swschalter2.swschalter2, "0");
  }
  EXPECT_EQ(kfgr__vs_ipbndlinfo_set(vs_ipbndlinfo_t{}).errorinfo.code, 35u);
  EXPECT_EQ(kfgr__vs_ipbndlinfo_get(make_id(999999)).errorinfo.code, 20u);
}

}  // namespace
