// Modules: creation with their ports and records, candidates, reads, and deletion with
// everything that hangs on them.
#include "hardware_fixture.h"

namespace {

using hwtest::Hardware;
using hwtest::id_of;
using hwtest::make_id;

// Holds the ids of the two frames the tests build on. They stay 0 until two_frames() has run, so a
// test calls it before it passes f1_ or f2_ to a routine.
class Modules : public Hardware {
 protected:
  // Frame 1 of type F and frame 2 of type B, without modules.
  void two_frames() {
    // Starting from empty hardware makes the absolute counts below meaningful, such as 32 HDLC
    // records after one controller or 0 modules after a deletion.
    clear_hardware();
    f1_ = make_frame(1, VS_RATYP_F);
    f2_ = make_frame(2, VS_RATYP_B);
  }
  uint32_t f1_ = 0, f2_ = 0;
};

TEST_F(Modules, ControllerInSlot17OfTypeBFrame) {
  two_frames();
  // Counted before the creation, so that the checks below measure only what this module adds.
  size_t ports = count_ports(), l2 = count_l2();
  auto r = create_module(f2_, 17, VS_BGTYP_WC1);
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(r.value.anzan, 56u);
  EXPECT_EQ(r.value.sizean, 97u);
  EXPECT_EQ(r.value.bgcap, 4u);
  EXPECT_EQ(r.value.flags, 0x3FFu);
  EXPECT_EQ(r.value.status.btzus, VS_BTZUS_FREIGABE);
  uint8_t stab[DBX__R02001_STEUERABSCHNITT_SIZE];
  ASSERT_TRUE(read_stab(2, 17, stab));
  EXPECT_EQ(platform::get_u32(stab, DBX__A02001_BG_MAP_OFFSET), 0xFFFFu);
  EXPECT_EQ(count_ports() - ports, 109u);
  EXPECT_EQ(count_l2() - l2, 109u);
  EXPECT_EQ(count_hdlc(), 32u);
  EXPECT_EQ(count_ip_servers(), 1u);
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  // Each pair is a port number and its expected type: {128, 11} asks that port 128 reads back with
  // type 11. Port 150 is read after the loop because it lies between existing numbers and still
  // must have no record.
  const uint8_t expected[][2] = {{128, 11}, {129, 13}, {130, 16}, {140, 12}, {166, 13}, {170, 18}, {200, 0}, {250, 16}};
  for (const auto& e : expected) {
    ASSERT_TRUE(read_port(2, 17, e[0], port)) << int(e[0]);
    EXPECT_EQ(port[DBX__A01301_TYP_OFFSET], e[1]) << int(e[0]);
  }
  EXPECT_FALSE(read_port(2, 17, 150, port));
  // The key is {frame, slot}. Both key and m are used again further down, to clear the reset mark
  // and to see it set once more.
  uint8_t key[2] = {2, 17}, m[DBX__R01201_BAUGRUPPE_SIZE];
  ASSERT_EQ(dbv012__01_get_baugruppe(key, m, client()), 0u);
  EXPECT_EQ(m[DBX__A01201_RESET_ANFO_OFFSET], 1);  // not entered as Plug&Play

  auto got = kfgr__vs_bginfo3_get(r.value.bgid);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.anzan, 56u);
  EXPECT_EQ(got.value.totalobj, 56u);
  EXPECT_EQ(got.value.ebplnr, 17u);
  EXPECT_EQ(got.value.bgtyp, VS_BGTYP_WC1);

  // The slot is taken now; other refusals come before anything is written.
  EXPECT_EQ(create_module(f2_, 17, VS_BGTYP_WC1).errorinfo.code, 18u);
  // Each refusal has its own code: 12 for type 38, 17 for a type that does not go into that slot,
  // 16 for an unknown frame id.
  EXPECT_EQ(create_module(f2_, 3, 38).errorinfo.code, 12u);
  EXPECT_EQ(create_module(f2_, 3, VS_BGTYP_WS_IP).errorinfo.code, 17u);
  EXPECT_EQ(create_module(f2_, 18, VS_BGTYP_WC1).errorinfo.code, 17u);
  EXPECT_EQ(create_module(12345, 3, VS_BGTYP_WS_A8).errorinfo.code, 16u);
  // The growth is still the 109 ports of the first creation, so none of the refused calls left a
  // port behind.
  EXPECT_EQ(count_ports() - ports, 109u);

  // The controller's system-module data.
  auto sbg = kfgr__vs_sbginfo3_get(r.value.bgid);
  ASSERT_EQ(sbg.ok, 1u) << sbg.errorinfo.code;
  EXPECT_EQ(sbg.value.sbgcap, 1u);
  EXPECT_EQ(sbg.value.flags, 0x277u);
  EXPECT_EQ(sbg.value.sbgflags, 0x1u);  // not the main controller, VoIP record present
  EXPECT_STREQ(sbg.value.sbgipinfo2.voipinfo.ipaddr.ipaddr, "0.0.0.0");
  EXPECT_EQ(sbg.value.v24param1.databits, 8u);
  // The changes start from the record just read, so that the fields a case does not touch keep
  // values the routine accepts.
  vs_sbginfo3_t in = sbg.value;
  in.v24param2.parity = static_cast<vs_parity_t>(6);
  EXPECT_EQ(kfgr__vs_sbginfo3_set(in).errorinfo.code, 12u);
  in = sbg.value;
  in.v24param1.databits = 7;
  std::memcpy(in.sbgipinfo2.voipinfo.ipaddr.ipaddr, "10.1.2.3", 9);
  std::memcpy(in.sbgipinfo2.voipinfo.netmask.ipaddr, "0.0.0.0", 8);
  std::memcpy(in.sbgipinfo2.voipinfo.defgw.ipaddr, "10.1.2.1", 9);
  in.sbgipinfo2.tos = 5;
  // One letter in the gateway is enough for a refusal with 158. The valid text is put back
  // afterwards for the write that has to succeed.
  std::memcpy(in.sbgipinfo2.voipinfo.defgw.ipaddr, "10.1.2.x", 9);
  EXPECT_EQ(kfgr__vs_sbginfo3_set(in).errorinfo.code, 158u);
  std::memcpy(in.sbgipinfo2.voipinfo.defgw.ipaddr, "10.1.2.1", 9);
  // Creation left this mark at 1. It is cleared first, because otherwise the final check would
  // pass even if the address change did not set it.
  m[DBX__A01201_RESET_ANFO_OFFSET] = 0;
  ASSERT_EQ(dbv012__01_set_baugruppe(key, m, client()), 0u);
  auto stored = kfgr__vs_sbginfo3_set(in);
  ASSERT_EQ(stored.ok, 1u) << stored.errorinfo.code;
  EXPECT_EQ(stored.value.v24param1.databits, 7u);
  EXPECT_STREQ(stored.value.sbgipinfo2.voipinfo.ipaddr.ipaddr, "10.1.2.3");
  EXPECT_STREQ(stored.value.sbgipinfo2.voipinfo.netmask.ipaddr, "255.255.255.0");  // factory netmask
  EXPECT_EQ(stored.value.sbgipinfo2.tos, 5u);
  ASSERT_EQ(dbv012__01_get_baugruppe(key, m, client()), 0u);
  EXPECT_EQ(m[DBX__A01201_RESET_ANFO_OFFSET], 1);  // a new control address asks for a reset
  EXPECT_EQ(kfgr__vs_sbginfo3_get(make_id(4242)).errorinfo.code, 20u);
}

TEST_F(Modules, CandidatesBySlotAndFrameType) {
  two_frames();
  uint32_t a1 = make_frame(3, VS_RATYP_A1);
  // Copies the returned array into a vector so that whole lists can be compared. It looks at the
  // value only, so the error case below calls the routine directly.
  auto types = [](uint32_t raid, uint32_t slot) {
    auto l = kfgr__vs_bgtyplist_get_cand(make_id(raid), slot).value;
    return std::vector<int>(l.vs_bgtyplist_t_val, l.vs_bgtyplist_t_val + l.vs_bgtyplist_t_len);
  };
  EXPECT_EQ(types(f2_, 17), std::vector<int>{VS_BGTYP_WC1});
  EXPECT_TRUE(types(f2_, 18).empty());
  EXPECT_TRUE(types(a1, 12).empty());
  EXPECT_EQ(types(a1, 3).size(), 10u);
  EXPECT_EQ(types(f1_, 17), (std::vector<int>{1, 35, 23}));
  EXPECT_TRUE(types(f1_, 3).empty());  // no section yet
  // Slot 20 answers error 11, whereas slot 18 above is accepted and merely has an empty list.
  EXPECT_EQ(kfgr__vs_bgtyplist_get_cand(make_id(f2_), 20).errorinfo.code, 11u);
  EXPECT_EQ(kfgr__vs_bgnrlist_get_cand(make_id(a1)).value.vs_ulist_t_len, 17u);
}

TEST_F(Modules, EthernetModulesNeedTheirController) {
  two_frames();
  // A section of frame 1 without its controller: made with one, which then goes.
  uint32_t ctl = module(f1_, 17, VS_BGTYP_WC1, "Plug&Play");
  uint8_t key[2] = {1, 17}, m[DBX__R01201_BAUGRUPPE_SIZE];
  ASSERT_EQ(dbv012__01_get_baugruppe(key, m, client()), 0u);
  // Created with the "Plug&Play" text, the controller has the mark at 0; the plain creation in the
  // first test left it at 1.
  EXPECT_EQ(m[DBX__A01201_RESET_ANFO_OFFSET], 0);
  uint32_t eth = module(f1_, 5, VS_BGTYP_WS_ETH1_1);
  auto info = kfgr__vs_bginfo3_get(make_id(eth));
  ASSERT_EQ(info.ok, 1u);
  // The provisional MAC address is frame, slot and four zero bytes.
  EXPECT_EQ(std::string(info.value.voipinfo.mac.oui, 8), std::string("01-05-00", 8));
  EXPECT_EQ(info.value.voipinfo.hwtyp, VS_IPHWTYP_WS_ETH1_1);
  EXPECT_EQ(id_of(info.value.voipinfo.refid), eth);
  EXPECT_NE(id_of(info.value.voipinfo.ncid), 0u);
  // Counted with the module's own entry included, so the failed change must leave this number and
  // the deletion must lower it by one.
  size_t mactt = count_mactt();
  // A new MAC address that does not convert: the old entry stays (delete and re-create are one
  // write).
  vs_bginfo3_t in = info.value;
  std::memcpy(in.voipinfo.mac.oui, "zz-zz-zz", 8);
  EXPECT_EQ(kfgr__vs_bginfo3_set(in).errorinfo.code, 148u);
  EXPECT_EQ(count_mactt(), mactt);
  EXPECT_EQ(std::string(kfgr__vs_bginfo3_get(make_id(eth)).value.voipinfo.mac.oui, 8), std::string("01-05-00", 8));
  // Deleting the controller takes the Ethernet module of its section with it.
  ASSERT_EQ(kfgr__vs_bg_delete(make_id(ctl)).ok, 1u);
  EXPECT_EQ(count_modules(), 0u);
  EXPECT_EQ(count_mactt(), mactt - 1);
  EXPECT_EQ(count_ip_servers(), 0u);
  EXPECT_EQ(count_hdlc(), 0u);
  // The same frame, slot and type worked above while the controller was there; without it the
  // creation is refused with 179.
  auto r = create_module(f1_, 5, VS_BGTYP_WS_ETH1_1);
  EXPECT_EQ(r.errorinfo.code, 179u);
}

TEST_F(Modules, CreationFailingPartWayLeavesEveryCountUnchanged) {
  // Skipped before anything is set up: the checks below rely on a failed creation being rolled
  // back, which needs transactions.
  if (!transactions_served()) GTEST_SKIP() << "routine transactions are not served by this engine";
  two_frames();
  module(f1_, 17, VS_BGTYP_WC1);
  // A foreign entry holds the provisional MAC address of slot 6: the MAC step fails after the
  // module, its port and its media gateway were written.
  uint8_t entry[DBX__R30601_MAC_TRANS_TAB_SIZE] = {};
  platform::put_u32(entry, DBX__A30601_ID_OFFSET, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
  // Only the first two address bytes are set. The zero initialisation supplies the other four,
  // which gives 01-06-00-00-00-00, the provisional address of frame 1, slot 6.
  entry[DBX__A30601_MAC_ADDRESS_OFFSET] = 1;
  entry[DBX__A30601_MAC_ADDRESS_OFFSET + 1] = 6;
  entry[DBX__A30601_TYPE_OFFSET] = 3;
  ASSERT_EQ(dbv306__02_crt_mactt_lonely(entry, client()), 0u);
  // Taken after the foreign entry was written, so that entry is part of the expected numbers.
  size_t modules = count_modules(), ports = count_ports(), mactt = count_mactt(), stabs = count_stabs();
  // Taking an id and putting it back shows which one comes next without using it up. If it were
  // kept, the last check could not find the same id again.
  uint32_t next_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  kfgr_freie_nummer_put(KFGR_IDKIND_LONG, next_id);
  auto r = create_module(f1_, 6, VS_BGTYP_WS_ETH1_1);
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 11u);
  EXPECT_EQ(count_modules(), modules);
  EXPECT_EQ(count_ports(), ports);
  EXPECT_EQ(count_mactt(), mactt);
  EXPECT_EQ(count_stabs(), stabs);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_LONG), next_id);  // no id used up
}

TEST_F(Modules, DeletingAModuleRemovesItsPortsAndWhatHangsOnThemOnly) {
  two_frames();
  uint32_t up = module(f2_, 1, VS_BGTYP_WS_UP04);
  module(f2_, 2, VS_BGTYP_WS_S04);
  // The default record for port 1 gives the module something that depends on one of its ports. The
  // count of 1 below proves it was there before the deletion.
  vs_fpinfo_t fp = kfgr__vs_fpinfo_default(make_id(up), 1).value;
  ASSERT_EQ(kfgr__vs_fp_create(fp).ok, 1u);
  size_t ports = count_ports(), l2 = count_l2(), modules = count_modules(), frames = count_frames();
  size_t stabs = count_stabs();
  ASSERT_EQ(count_fps(), 1u);
  auto r = kfgr__vs_bg_delete(make_id(up));
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(count_fps(), 0u);
  // The deleted module had four ports with one L2 record each, so both counts fall by 4.
  EXPECT_EQ(count_ports(), ports - 4);
  EXPECT_EQ(count_l2(), l2 - 4);
  EXPECT_EQ(count_modules(), modules - 1);
  EXPECT_EQ(count_frames(), frames);
  EXPECT_EQ(count_stabs(), stabs);
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  // Port 4 of the module in slot 2 is still readable, so the deletion kept to its own slot.
  EXPECT_TRUE(read_port(2, 2, 4, port));
  // The id went back to the pool; a missing module is deleted already.
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_LONG), up);
  EXPECT_EQ(kfgr__vs_bg_delete(make_id(up)).ok, 1u);
}

TEST_F(Modules, DeletingAModuleDeletesTheTerminalsOnItsPorts) {
  two_frames();
  uint32_t up = module(f2_, 1, VS_BGTYP_WS_UP04);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
  platform::put_u32(eg, DBX__A04001_ID_OFFSET, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
  // Frame 2, slot 1, port 2 is a port of the module just made. This position is what ties the
  // terminal to the module.
  eg[DBX__A04001_RAHMENNR_OFFSET] = 2;
  eg[DBX__A04001_EINBAUPLATZ_OFFSET] = 1;
  eg[DBX__A04001_ANSCHLUSSNR_OFFSET] = 2;
  eg[DBX__A04001_CRI_OFFSET] = 4;
  ASSERT_EQ(dbv040__01_crt_endgeraet(eg, client()), 0u);
  size_t ports = count_ports(), l2 = count_l2(), modules = count_modules();
  auto r = kfgr__vs_bg_delete(make_id(up));
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(count_ports(), ports - 4);
  EXPECT_EQ(count_l2(), l2 - 4);
  EXPECT_EQ(count_modules(), modules - 1);
  uint32_t egid = platform::get_u32(eg, DBX__A04001_ID_OFFSET);
  uint8_t gone[DBX__R04001_ENDGERAET_SIZE];
  // Status 1 means that no terminal with this id is found any more.
  EXPECT_EQ(dbv040__01_get_endgeraet_by_id(&egid, gone, client()), 1u);
}

TEST_F(Modules, ModuleListsAndReads) {
  two_frames();
  uint32_t ctl = module(f2_, 17, VS_BGTYP_WC1);
  module(f2_, 4, VS_BGTYP_WS_S04);
  module(f2_, 2, VS_BGTYP_WS_A4);
  auto list = kfgr__vs_bginfo3list_get(make_id(f2_)).value;
  ASSERT_EQ(list.vs_bginfo3list_t_len, 3u);
  // The modules were made in slots 17, 4 and 2, but the list comes back in slot order: 2, 4, 17.
  EXPECT_EQ(list.vs_bginfo3list_t_val[0].ebplnr, 2u);
  EXPECT_EQ(list.vs_bginfo3list_t_val[1].bgcap, 6u);  // an S0 module reads back with class 6
  EXPECT_EQ(list.vs_bginfo3list_t_val[2].ebplnr, 17u);
  EXPECT_EQ(kfgr__vs_bginfo3_get(make_id(4242)).errorinfo.code, 20u);

  // Masks: bit 0 of mask 1 alone lists the main controller only (there is none in frame 2).
  vs_bgmask2_t mask{1, 0};
  EXPECT_EQ(kfgr__vs_bglist_get2(mask).value.vs_bglist_t_len, 0u);
  // These two bits must select two of the three modules; the mask after it must select just the
  // controller.
  mask = {1u << 7 | 1u << 2, 0};
  EXPECT_EQ(kfgr__vs_bglist_get2(mask).value.vs_bglist_t_len, 2u);
  mask = {0x3, 0};
  auto ctls = kfgr__vs_bglist_get2(mask).value;
  ASSERT_EQ(ctls.vs_bglist_t_len, 1u);
  // Adding bit 1 brings in a controller that is not the main one, which master 0 confirms.
  EXPECT_EQ(ctls.vs_bglist_t_val[0].master, 0);
  vs_bgmask_cand_t cand{make_id(ctl), 0x1};
  // The same bit value gives one entry here, where the module id is passed along, although it
  // listed none through kfgr__vs_bglist_get2.
  EXPECT_EQ(kfgr__vs_bglist_get_cand(cand).value.vs_bglist_t_len, 1u);

  // Lock request through the module record.
  auto info = kfgr__vs_bginfo3_get(make_id(ctl)).value;
  info.status.btzus = VS_BTZUS_GESPERRT;
  auto set = kfgr__vs_bginfo3_set(info);
  ASSERT_EQ(set.ok, 1u);
  EXPECT_EQ(set.value.status.btzus, VS_BTZUS_GESPERRT);
  info.status.btzus = static_cast<vs_btzus_t>(5);
  // The value 5 is not taken over: the answer still shows the locked state stored just before.
  EXPECT_EQ(kfgr__vs_bginfo3_set(info).value.status.btzus, VS_BTZUS_GESPERRT);

  // What a port offers.
  auto items = kfgr__vs_bgitemtyplist_get_cand(list.vs_bginfo3list_t_val[0].bgid, 1).value;
  // Entry 0 of the list is the module in slot 2. Its port 1 offers a terminal, while port 5 is
  // refused with 12.
  ASSERT_EQ(items.vs_whatsitlist_t_len, 1u);
  EXPECT_EQ(items.vs_whatsitlist_t_val[0], VS_WHATSIT_EG);
  EXPECT_EQ(kfgr__vs_bgitemtyplist_get_cand(list.vs_bginfo3list_t_val[0].bgid, 5).errorinfo.code, 12u);
}

}  // namespace
