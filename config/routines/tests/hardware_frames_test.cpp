// Frames: proposal, creation limits, the frame-type rules, station configurations and deletion.
#include <vector>

#include "hardware_fixture.h"

namespace {

using hwtest::Hardware;
using hwtest::id_of;
using hwtest::make_id;

std::vector<uint32_t> ulist(const vs_ulist_t& l) { return {l.vs_ulist_t_val, l.vs_ulist_t_val + l.vs_ulist_t_len}; }

TEST_F(Hardware, EmptySystemProposesFrameOneOfTypeF) {
  clear_hardware();
  auto d = kfgr__vs_ra_default2();
  ASSERT_EQ(d.ok, 1u);
  EXPECT_EQ(d.value.ranr, 1u);
  EXPECT_EQ(d.value.ratyp, VS_RATYP_F);
  EXPECT_EQ(d.value.maxbg, 19u);
  EXPECT_EQ(static_cast<uint8_t>(d.value.serno1.serno[0]), 0xFF);
  EXPECT_EQ(d.value.status.btzus, VS_BTZUS_NONE);
  EXPECT_EQ(ulist(kfgr__vs_ranrlist_get_cand().value), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  auto types = kfgr__vs_ratyplist_get_cand(1).value;
  ASSERT_EQ(types.vs_ratyplist_t_len, 3u);
  EXPECT_EQ(types.vs_ratyplist_t_val[2], VS_RATYP_BPV);

  // Frame 1 of type F, then the proposal moves on to frame 2.
  uint32_t raid = make_frame(1, VS_RATYP_F);
  auto got = kfgr__vs_rainfo2_get(make_id(raid));
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.ranr, 1u);
  EXPECT_EQ(got.value.maxbg, 19u);
  EXPECT_EQ(got.value.anzbg, 0u);
  EXPECT_EQ(got.value.flags, 0x5FFu);
  EXPECT_EQ(got.value.status.btzus, VS_BTZUS_FREIGABE);
  EXPECT_EQ(kfgr__vs_ra_default2().value.ranr, 2u);
}

TEST_F(Hardware, SeventhFrameIsRefused) {
  clear_hardware();
  make_frame(1, VS_RATYP_F);
  for (uint32_t nr = 2; nr <= 6; ++nr) make_frame(nr, VS_RATYP_B);
  EXPECT_TRUE(ulist(kfgr__vs_ranrlist_get_cand().value).empty());
  EXPECT_EQ(kfgr__vs_rainfo2list_get().value.vs_rainfo2list_t_len, 6u);
  vs_rainfo2_t info{};
  info.ranr = 7;
  info.ratyp = VS_RATYP_B;
  auto r = kfgr__vs_ra_create2(info);
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 14u);
  EXPECT_EQ(kfgr__vs_ra_default2().errorinfo.code, 11u);
  EXPECT_EQ(count_frames(), 6u);
}

TEST_F(Hardware, FrameTypeRules) {
  clear_hardware();
  // Small frames need a large frame first.
  EXPECT_EQ(kfgr_ra_fits(1, VS_RATYP_B), 0u);
  make_frame(1, VS_RATYP_BPV);
  // Behind a BPV frame 1 no frame of types 1 to 9 fits; a second BPV does while no small frame exists.
  for (uint32_t t = 1; t <= 9; ++t) EXPECT_EQ(kfgr_ra_fits(2, t), 0u) << t;
  EXPECT_EQ(kfgr_ra_fits(2, VS_RATYP_BPH), 1u);
  make_frame(2, VS_RATYP_BPH);
  EXPECT_EQ(kfgr_ra_fits(3, VS_RATYP_BPV), 0u);  // at most two
  EXPECT_EQ(kfgr_ra_fits(0, VS_RATYP_F), 0u);
  EXPECT_EQ(kfgr_ra_fits(7, VS_RATYP_F), 0u);
  // A duplicate number cannot be created.
  vs_rainfo2_t info{};
  info.ranr = 2;
  info.ratyp = VS_RATYP_BPV;
  EXPECT_EQ(kfgr__vs_ra_create2(info).ok, 0u);
}

TEST_F(Hardware, DeletingFrameOneIsRefusedAndOtherFramesGoWithTheirModules) {
  size_t frames = count_frames(), modules = count_modules(), ports = count_ports(), stabs = count_stabs();
  auto r = kfgr__vs_ra_delete(make_id(kfgr_raid_get(1)));
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 146u);
  EXPECT_EQ(count_frames(), frames);
  EXPECT_EQ(count_modules(), modules);

  clear_hardware();
  make_frame(1, VS_RATYP_F);
  uint32_t raid = make_frame(2, VS_RATYP_B);
  module(raid, 17, VS_BGTYP_WC1);
  module(raid, 3, VS_BGTYP_WS_A8);
  size_t stabs_with = count_stabs();
  // A frame without modules goes too (the module scan answers "none").
  uint32_t empty = make_frame(3, VS_RATYP_B);
  ASSERT_EQ(kfgr__vs_ra_delete(make_id(empty)).ok, 1u);
  EXPECT_EQ(kfgr_raid_get(3), 0u);

  ASSERT_EQ(kfgr__vs_ra_delete(make_id(raid)).ok, 1u);
  EXPECT_EQ(kfgr_raid_get(2), 0u);
  EXPECT_EQ(count_modules(), 0u);
  EXPECT_EQ(count_ports(), 0u);
  EXPECT_EQ(count_stabs(), stabs_with - 1);
  EXPECT_EQ(count_hdlc(), 0u);
  (void)ports;
  (void)stabs;
}

TEST_F(Hardware, StationConfigurationOfTypeF) {
  clear_hardware();
  uint32_t raid = make_frame(1, VS_RATYP_F);
  // As made, before any control section: its rack and floor are taken, the empty configuration
  // as read sent back unchecked.
  auto fresh = kfgr__vs_rainfo2_get(make_id(raid));
  ASSERT_EQ(fresh.ok, 1u);
  fresh.value.turmnr = 1;
  fresh.value.etagennr = 3;
  auto placed = kfgr__vs_rainfo2_set(fresh.value);
  ASSERT_EQ(placed.ok, 1u) << placed.errorinfo.code;
  EXPECT_EQ(placed.value.turmnr, 1u);
  EXPECT_EQ(placed.value.etagennr, 3u);
  EXPECT_EQ(placed.value.stainfo1, fresh.value.stainfo1);
  // (0x00FF, 0, 0x8000) needs a controller in slot 17.
  EXPECT_EQ(kfgr_stainfo_check(0x00FF, 0, 0x8000, 1), 1u);  // no module at all: nothing to check
  EXPECT_EQ(create_module(raid, 5, VS_BGTYP_WS_A16).errorinfo.code, 17u);  // no section yet
  module(raid, 18, VS_BGTYP_WC1);
  EXPECT_EQ(kfgr_stainfo_check(0x00FF, 0xFF00, 0, 1), 0u);  // slot 17 holds no controller
  module(raid, 17, VS_BGTYP_WC1);
  EXPECT_EQ(kfgr_stainfo_check(0x00FF, 0xFF00, 0, 1), 1u);
  EXPECT_EQ(kfgr_stainfo_check(0xFF00, 0x00FF, 0, 1), 0u);  // order
  EXPECT_EQ(kfgr_stainfo_check(0x00FF, 0x01FF, 0, 1), 0u);  // overlap
  EXPECT_EQ(kfgr_stainfo_check(0x00FF, 0, 0x8000, 1), 0u);  // section 19 has no controller
  EXPECT_EQ(kfgr_stainfo_check(0xFFFF, 0, 0, 1), 0u);       // WC1 in 17 cannot take all 16
  EXPECT_EQ(kfgr_stainfo_check(0x10000, 0, 0, 1), 0u);

  // A peripheral module in slot 3 (section 17) must stay in the mask of section 17.
  module(raid, 3, VS_BGTYP_WS_A16);
  EXPECT_EQ(kfgr_stainfo_check(0x00F1, 0xFF00, 0, 1), 0u);

  auto got = kfgr__vs_rainfo2_get(make_id(raid));
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.stainfo1, 0x00FFu);
  EXPECT_EQ(got.value.stainfo2, 0xFF00u);
  EXPECT_EQ(got.value.stainfo3, 0u);
  EXPECT_EQ(got.value.flags, 0x1DFFu);
  EXPECT_EQ(got.value.anzbg, 3u);
  auto configs = kfgr__vs_staconfiglist_get_cand(make_id(raid)).value;
  ASSERT_EQ(configs.vs_staconfiglist_t_len, 2u);  // (0xFF, 0xFF00, 0) and (0xFF, 0, 0)
  EXPECT_EQ(configs.vs_staconfiglist_t_val[1].stainfo1, 0x00FFu);
  EXPECT_EQ(kfgr__vs_stainfo_is_candidate(make_id(raid), 0xFFFF, 0, 0).errorinfo.code, 25u);
  EXPECT_EQ(kfgr__vs_stainfo_is_candidate(make_id(12345), 0xFF, 0, 0).errorinfo.code, 20u);

  // The set routine writes the new masks and refuses one that does not fit.
  got.value.stainfo1 = 0x00FF;
  got.value.stainfo2 = 0;
  got.value.turmnr = 2;
  got.value.status.btzus = VS_BTZUS_GESPERRT;
  auto set = kfgr__vs_rainfo2_set(got.value);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(set.value.stainfo1, 0x00FFu);
  EXPECT_EQ(set.value.stainfo2, 0u);
  EXPECT_EQ(set.value.turmnr, 2u);
  EXPECT_EQ(set.value.status.btzus, VS_BTZUS_GESPERRT);
  EXPECT_EQ(set.value.flags, 0xDFFu);
  set.value.stainfo1 = 0xFFFF;
  EXPECT_EQ(kfgr__vs_rainfo2_set(set.value).errorinfo.code, 25u);
}

TEST_F(Hardware, SingleSectionFramesCheckTheFullMask) {
  clear_hardware();
  make_frame(1, VS_RATYP_F);
  uint32_t b = make_frame(2, VS_RATYP_A1);
  EXPECT_EQ(kfgr_stainfo_check(0x03FF, 0, 0, 2), 1u);
  EXPECT_EQ(kfgr_stainfo_check(0xFFFF, 0, 0, 2), 0u);
  EXPECT_EQ(kfgr_stainfo_check(0x03FF, 1, 0, 2), 0u);
  auto configs = kfgr__vs_staconfiglist_get_cand(make_id(b)).value;
  EXPECT_EQ(configs.vs_staconfiglist_t_len, 0u);
}

}  // namespace

namespace {

TEST_F(Hardware, RefusedModuleDeletionKeepsTheFrame) {
  if (!transactions_served()) GTEST_SKIP() << "routine transactions are not served by this engine";
  clear_hardware();
  make_frame(1, VS_RATYP_F);
  uint32_t raid = make_frame(2, VS_RATYP_B);
  uint32_t ctl = module(raid, 17, VS_BGTYP_WC1);
  module(raid, 3, VS_BGTYP_WS_A8);
  size_t modules = count_modules(), ports = count_ports(), stabs = count_stabs();
  // A Q.SIG-over-IP channel on port 200 of the controller refuses its deletion, and the frame's.
  uint8_t key[3] = {2, 17, 200}, port[DBX__R01301_ANSCHLUSS_SIZE];
  ASSERT_EQ(dbv013__01_get_anschluss(key, port, client()), 0u);
  port[DBX__A01301_TYP_OFFSET] = 19;
  ASSERT_EQ(dbv013__01_set_anschluss(key, port, client()), 0u);
  EXPECT_EQ(kfgr__vs_bg_delete(make_id(ctl)).errorinfo.code, 315u);
  EXPECT_EQ(kfgr__vs_ra_delete(make_id(raid)).errorinfo.code, 315u);
  // A partner slot set on the controller: 415.
  port[DBX__A01301_TYP_OFFSET] = 0;
  ASSERT_EQ(dbv013__01_set_anschluss(key, port, client()), 0u);
  uint8_t re[2] = {2, 17}, m[DBX__R01201_BAUGRUPPE_SIZE];
  ASSERT_EQ(dbv012__01_get_baugruppe(re, m, client()), 0u);
  m[DBX__A01201_REDUNDANZ_RE_2_OFFSET] = 18;
  ASSERT_EQ(dbv012__01_set_baugruppe(re, m, client()), 0u);
  EXPECT_EQ(kfgr__vs_bg_delete(make_id(ctl)).errorinfo.code, 415u);
  EXPECT_EQ(count_modules(), modules);
  EXPECT_EQ(count_ports(), ports);
  EXPECT_EQ(count_stabs(), stabs);
  EXPECT_NE(kfgr_raid_get(2), 0u);
}

}  // namespace
