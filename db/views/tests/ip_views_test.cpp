// IP trunk, gateway and H.323 views, IP server, application and remote-access views and the SIP
// views, against the engine and a real configuration database.
#include <gtest/gtest.h>

#include "database_fixture.h"
#include "view_test_support.h"

namespace {

using viewtest::Bytes;
using viewtest::list_block;

// Drives the views with flat byte images and reads the results back by offset. Bytes(n) makes an
// image of n bytes, and its setters take the byte position first. The tests expect the same
// answers throughout: 0 done, 1 not found, 2 nothing linked, 3 owner missing, 4 key already taken,
// 5 refused because something still depends on the record, 13 block too small. Owners have to be
// created before the records that hang on them.
class IpViews : public ViewsDatabase {
 protected:
  // Frame 1 with the board (1, slot) and its ports 1..ports.
  void board(uint8_t slot, uint8_t ports) {
    Bytes frame = Bytes(88).u32(0, 100).u8(4, 1);
    uint32_t created = dbv010__01_crt_rahmen(frame.data(), &client_);
    // 4 means that the frame already exists, which is just as good here: a second board() call in
    // one test can add another slot to frame 1.
    ASSERT_TRUE(created == 0 || created == 4);
    // The id follows from the slot, so that each board gets its own: slot 4 gives 204, the value
    // the DHCP test expects from its board reads.
    Bytes b = Bytes(52).u32(0, 200 + slot).u8(33, 1).u8(34, slot);
    ASSERT_EQ(dbv012__01_crt_baugruppe(b.data(), &client_), 0u);
    // With ports 0 the loop does not run and the board stays empty. The triple at bytes 95 to 97
    // is the three-byte key that the trunk test passes as rea.
    for (uint8_t port = 1; port <= ports; ++port) {
      Bytes p = Bytes(122).u8(95, 1).u8(96, slot).u8(97, port);
      ASSERT_EQ(dbv013__01_crt_anschluss(p.data(), &client_), 0u);
    }
  }
  // Id and slot vary, so two servers with different ids can share a board, as the board search
  // needs. The MAC-table download test expects the fixed bytes at 12 and the text at 42 again.
  static Bytes ip_server(uint32_t id, uint8_t slot) {
    return Bytes(112).u32(0, id).raw(12, {0xff, 0xff, 0xff, 0x00}).text(42, "example.org").u8(108, 1).u8(109, slot);
  }
};

// Follows one trunk from create to delete. The steps build on each other: the trunk group
// comparisons use the image read after the field writes, so a trunk write in between would break
// them.
TEST_F(IpViews, IpTrunksHangOnTheirPort) {
  board(2, 2);
  Bytes trunk = Bytes(40).u32(8, 64).u16(12, 1).u8(36, 1).u8(37, 2).u8(38, 1);
  ASSERT_EQ(dbv300__01_crt_ip_trunk(trunk.data(), &client_), 0u);
  // A port that does not exist: 3 and no trunk left behind.
  Bytes orphan = Bytes(40).u16(12, 2).u8(36, 1).u8(37, 2).u8(38, 9);
  EXPECT_EQ(dbv300__01_crt_ip_trunk(orphan.data(), &client_), 3u);
  uint16_t trunk_nr = 2;
  Bytes read(40);
  EXPECT_EQ(dbv300__04_get_ip_trunk_by_nr(&trunk_nr, read.data(), &client_), 1u);

  uint8_t rea[3] = {1, 2, 1};
  uint8_t v = 1;
  ASSERT_EQ(dbv300__01_set_ip_tr_vt_erl(rea, &v, &client_), 0u);
  // The flag describes the latest view call and has to be checked before the next one; the SIP
  // test shows it going from 1 back to 0.
  EXPECT_EQ(client_.previous_state_write, 1u);
  ASSERT_EQ(dbv300__02_set_ip_tr_bt_zust(rea, &v, &client_), 0u);
  ASSERT_EQ(dbv300__03_set_ip_tr_serv_anfo(rea, &v, &client_), 0u);
  Bytes bandwidth = Bytes(5).u32(0, 128).u8(4, 1);
  ASSERT_EQ(dbv300__05_set_ip_trunk_bb(rea, bandwidth.data(), &client_), 0u);
  Bytes codec = Bytes(5).u16(0, 20).u8(2, 8).u8(3, 1).u8(4, 1);
  ASSERT_EQ(dbv300__06_set_codec_vad_vif(rea, codec.data(), &client_), 0u);
  trunk_nr = 5;
  ASSERT_EQ(dbv300__07_set_ip_trunk_nummer(rea, &trunk_nr, &client_), 0u);
  Bytes address = Bytes(12).raw(0, {0x0a, 0x00, 0x00, 0x05}).u16(4, 1720).raw(6, {0x0a, 0x00, 0x00, 0x06}).u16(10, 1721);
  // This view finds the trunk by its number, not by its port, and reuses trunk_nr. It has to come
  // after the renumbering from 1 to 5, because no trunk had the number 5 before.
  ASSERT_EQ(dbv300__04_set_ip_tr_addr(&trunk_nr, address.data(), &client_), 0u);
  uint8_t erl = 0;
  ASSERT_EQ(dbv300__02_get_ip_tr_vt_erl(rea, &erl, &client_), 0u);
  EXPECT_EQ(erl, 1u);
  ASSERT_EQ(dbv300__03_get_ip_trunk(rea, read.data(), &client_), 0u);
  EXPECT_EQ(read.get32(8), 128u);
  EXPECT_EQ(read.get16(12), 5u);
  EXPECT_EQ(read.get16(18), 1720u);
  EXPECT_EQ(read.get16(24), 1721u);
  EXPECT_EQ(read.get16(26), 20u);
  // Six bytes received a 1: three from v, one from bandwidth byte 4 and two from codec bytes 3 and
  // 4. Codec byte 2 was 8, so its place is not in the list. A failure prints the offset.
  for (int i : {29, 30, 32, 33, 34, 35}) EXPECT_EQ(read.b[i], 1u) << i;

  // Not in a trunk group: flag 0, the trunk's image, the 160 bytes behind untouched.
  Bytes with_group(4 + 40 + 160, 0xEE);
  ASSERT_EQ(dbv300__01_get_ip_tr_ass_bndl(rea, with_group.data(), &client_), 0u);
  EXPECT_EQ(with_group.get32(0), 0u);
  EXPECT_TRUE(with_group.same(4, read, 0, 40));
  EXPECT_EQ(with_group.b[44], 0xEE);
  uint8_t no_group = 9;
  // Two different refusals: group number 9 does not exist, so there is no owner to link to, while
  // the disconnect finds the trunk but no link to remove.
  EXPECT_EQ(dbv300__01_conn_ip_tr_to_bndl(rea, &no_group, &client_), 3u);
  EXPECT_EQ(dbv300__01_disc_ip_tr_from_bndl(rea, &client_), 2u);
  // Into the trunk group found by its number, and out again.
  Bytes bundle = Bytes(160).u32(0, 5).u8(133, 7);
  ASSERT_EQ(dbv070__01_crt_buendel(bundle.data(), &client_), 0u);
  uint8_t bundle_nr = 7;
  // The link is made by the number at byte 133, here 7, not by the group's id 5. The group's image
  // then follows at 4 + 40 = 44, behind the flag and the trunk.
  ASSERT_EQ(dbv300__01_conn_ip_tr_to_bndl(rea, &bundle_nr, &client_), 0u);
  ASSERT_EQ(dbv300__01_get_ip_tr_ass_bndl(rea, with_group.data(), &client_), 0u);
  EXPECT_EQ(with_group.get32(0), 1u);
  EXPECT_TRUE(with_group.same(44, bundle, 0, 160));
  ASSERT_EQ(dbv300__01_disc_ip_tr_from_bndl(rea, &client_), 0u);

  Bytes list = list_block(12 + 40);
  // A download block has a 12-byte head and then the records, so 12 + 40 leaves room for exactly
  // one trunk. The count of stored records stands at byte 4.
  ASSERT_EQ(dbv300__01_dld_ip_trunk(nullptr, list.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(list.get32(4), 1u);
  // The port refuses its delete while the trunk hangs on it.
  EXPECT_EQ(dbv013__01_del_anschluss(rea, &client_), 5u);
  ASSERT_EQ(dbv300__01_del_ip_trunk(rea, &client_), 0u);
  EXPECT_EQ(dbv300__03_get_ip_trunk(rea, read.data(), &client_), 1u);

  Bytes gateway = Bytes(18).u16(6, 30).u8(14, 1).u8(15, 2).u8(16, 2);
  ASSERT_EQ(dbv301__01_crt_media_gw(gateway.data(), &client_), 0u);
  uint8_t gw_rea[3] = {1, 2, 2};
  Bytes ip = Bytes(4).raw(0, {0x0a, 0x00, 0x00, 0x07});
  ASSERT_EQ(dbv301__01_set_mgw_ip_addr(gw_rea, ip.data(), &client_), 0u);
  Bytes gw_read(18);
  ASSERT_EQ(dbv301__01_get_media_gw(gw_rea, gw_read.data(), &client_), 0u);
  EXPECT_TRUE(gw_read.same(8, ip, 0, 4));
  Bytes gws = list_block(12 + 18);
  ASSERT_EQ(dbv301__01_dld_media_gw(nullptr, gws.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(gws.get32(4), 1u);
  ASSERT_EQ(dbv301__01_del_media_gw(gw_rea, &client_), 0u);
  EXPECT_EQ(dbv301__01_get_media_gw(gw_rea, gw_read.data(), &client_), 1u);
}

// A domain server is found by its two-byte position or its id, a table entry by MAC, number or id.
// The test changes these entry keys as it goes, so each lookup has to use the value the last write
// left. No board is needed for the create to succeed.
TEST_F(IpViews, H323DomainServersAndTheirGatekeeperTables) {
  Bytes server = Bytes(92).u32(0, 1).u8(4, 1).u8(5, 3).u8(6, 2).text(11, "77").text(20, "domain");
  ASSERT_EQ(dbv302__01_crt_h323_dom_server(server.data(), &client_), 0u);
  uint8_t re[2] = {1, 3};
  uint8_t v = 4;
  ASSERT_EQ(dbv302__01_set_h323_dom_bt_zst(re, &v, &client_), 0u);
  ASSERT_EQ(dbv302__02_set_h323_dom_serv_anfo(re, &v, &client_), 0u);
  Bytes ip = Bytes(4).raw(0, {0x0a, 0x00, 0x00, 0x08});
  ASSERT_EQ(dbv302__03_set_h323_dom_ip_addr(re, ip.data(), &client_), 0u);
  Bytes seizure = Bytes(9).text(0, "78");
  ASSERT_EQ(dbv302__04_set_h323_dom_bel_kz(re, seizure.data(), &client_), 0u);
  Bytes name = Bytes(64).text(0, "h323.example");
  ASSERT_EQ(dbv302__05_set_h323_dom_serv_name(re, name.data(), &client_), 0u);
  Bytes codec = Bytes(5).u16(0, 30).u8(2, 4).u8(3, 1).u8(4, 1);
  ASSERT_EQ(dbv302__07_set_codec_vad_vif(re, codec.data(), &client_), 0u);
  uint32_t id = 1;
  Bytes read(92);
  ASSERT_EQ(dbv302__03_get_h323_doms_by_id(&id, read.data(), &client_), 0u);
  EXPECT_EQ(read.str(11, 2), "78");
  EXPECT_EQ(read.str(20, 12), "h323.example");
  EXPECT_EQ(read.get16(84), 30u);
  EXPECT_EQ(read.b[89], 4u);
  EXPECT_EQ(read.b[90], 4u);

  Bytes names = list_block(12 + 66);
  ASSERT_EQ(dbv302__01_dld_h323_dom_name(nullptr, names.data(), 5, 0, &client_), 0u);
  ASSERT_EQ(names.get32(4), 1u);
  EXPECT_EQ(names.b[12], 1u);
  EXPECT_EQ(names.b[13], 3u);
  EXPECT_EQ(names.str(14, 12), "h323.example");
  Bytes servers = list_block(12 + 92);
  ASSERT_EQ(dbv302__02_dld_h323_domain_serv(nullptr, servers.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(servers.get32(4), 1u);

  // A domain without entries: the members' write does nothing and answers 0.
  uint8_t state = 6;
  ASSERT_EQ(dbv302__06_set_gktt_bt_zust(re, &state, &client_), 0u);
  for (uint32_t i = 0; i < 2; ++i) {
    // The owner's position fills the first four bytes and the 32-byte entry follows, so entry
    // offsets are 4 lower than those written here: the id at 4 is entry byte 0, the MAC at 12 is
    // entry byte 8.
    Bytes block = Bytes(4 + 32).u8(0, 1).u8(1, 3);
    // The length 5 has to be given because the MAC begins with a zero byte, at which a plain C
    // string would end. Entry 0 ends in 0x50 with number 78120, entry 1 in 0x51 with 78121.
    block.u32(4, 10 + i).u32(8, 3600).text(12, std::string("\x00\x11\x22\x33\x44", 5) + char('\x50' + i))
        .text(18, "7812" + std::to_string(i)).u8(31, 2);
    ASSERT_EQ(dbv305__01_crt_gk_trans_tab(block.data(), &client_), 0u);
  }
  Bytes stray = Bytes(4 + 32).u8(0, 1).u8(1, 9).u32(4, 19);
  EXPECT_EQ(dbv305__01_crt_gk_trans_tab(stray.data(), &client_), 3u);
  ASSERT_EQ(dbv302__06_set_gktt_bt_zust(re, &state, &client_), 0u);
  EXPECT_EQ(client_.previous_state_write, 1u);

  // Capacity 16: nothing stored, both entries counted as not fitting.
  Bytes members = list_block(16);
  ASSERT_EQ(dbv302__02_get_ds_ass_gtt(re, members.data(), &client_), 0u);
  // Owner reads have a 16-byte head with the not-fitting count at 4 and the stored count at 8,
  // whereas a download has its stored count at 4. Too little room is still answered with 0.
  EXPECT_EQ(members.get32(4), 2u);
  EXPECT_EQ(members.get32(8), 0u);
  members = list_block(16 + 2 * 32);
  ASSERT_EQ(dbv302__04_get_domain_gktt(&id, members.data(), &client_), 0u);
  ASSERT_EQ(members.get32(8), 2u);
  EXPECT_EQ(members.b[16 + 29], 6u);

  // This is the MAC of entry 10. The four writes below find the entry through it, so they have to
  // come before the MAC is replaced.
  Bytes mac = Bytes(6).text(0, std::string("\x00\x11\x22\x33\x44\x50", 6));
  uint32_t ttl = 60;
  ASSERT_EQ(dbv305__03_set_gtt_time2live(mac.data(), &ttl, &client_), 0u);
  ASSERT_EQ(dbv305__01_set_gtt_bt_zst(mac.data(), &v, &client_), 0u);
  ASSERT_EQ(dbv305__02_set_gtt_serv_anfo(mac.data(), &v, &client_), 0u);
  Bytes number = Bytes(14).text(0, "78999").u8(13, 2);
  ASSERT_EQ(dbv305__04_set_gtt_rnr(mac.data(), number.data(), &client_), 0u);
  Bytes rnr = Bytes(13).text(0, "78999"), entry(32);
  ASSERT_EQ(dbv305__02_get_gktt_by_rnr(rnr.data(), entry.data(), &client_), 0u);
  EXPECT_EQ(entry.get32(4), 60u);
  EXPECT_EQ(entry.b[27], 2u);
  Bytes new_mac = Bytes(6).raw(0, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
  ASSERT_EQ(dbv305__05_set_gtt_mac_by_rnr(rnr.data(), new_mac.data(), &client_), 0u);
  ASSERT_EQ(dbv305__01_get_gk_trans_tab(new_mac.data(), entry.data(), &client_), 0u);
  EXPECT_EQ(entry.get32(0), 10u);
  Bytes owner(4 + 92);
  uint32_t entry_id = 10;
  ASSERT_EQ(dbv305__03_get_gktt_ass_domain(&entry_id, owner.data(), &client_), 0u);
  EXPECT_EQ(owner.get32(0), 1u);
  EXPECT_EQ(owner.get32(4), 1u);
  Bytes entries = list_block(12 + 2 * 32);
  ASSERT_EQ(dbv305__01_dld_gk_trans_tab(nullptr, entries.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(entries.get32(4), 2u);
  ASSERT_EQ(dbv305__04_get_gktt_by_id(&entry_id, entry.data(), &client_), 0u);
  ASSERT_EQ(dbv305__01_del_gk_trans_tab(new_mac.data(), &client_), 0u);
  uint32_t other = 11;
  ASSERT_EQ(dbv305__02_del_gktt_by_id(&other, &client_), 0u);
  EXPECT_EQ(dbv305__04_get_gktt_by_id(&other, entry.data(), &client_), 1u);
  ASSERT_EQ(dbv302__01_get_h323_dom_server(re, read.data(), &client_), 0u);
  ASSERT_EQ(dbv302__01_del_h323_dom_server(re, &client_), 0u);
  EXPECT_EQ(dbv302__01_get_h323_dom_server(re, read.data(), &client_), 1u);

  Bytes signalling = Bytes(4).u8(0, 1).u8(1, 3);
  ASSERT_EQ(dbv303__01_crt_sig_gw(signalling.data(), &client_), 0u);
  ASSERT_EQ(dbv303__01_set_sig_gw_bt_zst(re, &v, &client_), 0u);
  ASSERT_EQ(dbv303__02_set_sig_gw_serv_anfo(re, &v, &client_), 0u);
  Bytes sg(4);
  ASSERT_EQ(dbv303__01_get_sig_gw(re, sg.data(), &client_), 0u);
  EXPECT_EQ(sg.b[2] + sg.b[3], 8);
  ASSERT_EQ(dbv303__01_del_sig_gw(re, &client_), 0u);
  EXPECT_EQ(dbv303__01_get_sig_gw(re, sg.data(), &client_), 1u);
}

// One entry is owned by IP server 1, the other starts without an owner and is linked later through
// its object key. That is how the server comes to have two entries to wait for at its delete.
TEST_F(IpViews, MacTablesAndTheirIpServers) {
  ASSERT_EQ(dbv307__01_crt_ip_server(ip_server(1, 4).data(), &client_), 0u);
  Bytes block = Bytes(4 + 20).u32(0, 1);
  block.u32(4, 50).u32(8, 500).raw(12, {0xaa, 0x00, 0x00, 0x00, 0x00, 0x01}).raw(18, {0x0a, 0x00, 0x00, 0x09}).u8(22, 3);
  ASSERT_EQ(dbv306__01_crt_mac_trans_tab(block.data(), &client_), 0u);
  Bytes lonely = Bytes(20).u32(0, 51).u32(4, 501).raw(8, {0xaa, 0x00, 0x00, 0x00, 0x00, 0x02}).raw(14, {0x0a, 0x00, 0x00, 0x09}).u8(18, 3);
  ASSERT_EQ(dbv306__02_crt_mactt_lonely(lonely.data(), &client_), 0u);
  Bytes stray = Bytes(4 + 20).u32(0, 9).u32(4, 52).raw(12, {0xaa, 0x00, 0x00, 0x00, 0x00, 0x03});
  EXPECT_EQ(dbv306__01_crt_mac_trans_tab(stray.data(), &client_), 3u);

  // Download with the IP server's fields: zero behind the flag for the lonely entry.
  Bytes list = list_block(12 + 2 * 72, 0xEE);
  ASSERT_EQ(dbv306__01_dld_mactt_ass_ipserv(nullptr, list.data(), 5, 0, &client_), 0u);
  ASSERT_EQ(list.get32(4), 2u);
  // The records are 72 bytes long. Bytes 11 and 69 are padding and keep the 0xEE fill, the flag
  // stands at 12, and the copied server fields run from 16 to 68. The second record starts at 12 +
  // 72 = 84.
  EXPECT_EQ(list.b[12 + 10], 3u);
  EXPECT_EQ(list.b[12 + 11], 0xEE);
  EXPECT_EQ(list.get32(12 + 12), 1u);
  EXPECT_EQ(list.str(12 + 16, 3), "\xff\xff\xff");
  EXPECT_EQ(list.str(12 + 36, 11), "example.org");
  EXPECT_EQ(list.b[12 + 69], 0xEE);
  EXPECT_EQ(list.get32(84 + 12), 0u);
  EXPECT_EQ(list.str(84 + 16, 53), std::string(53, '\0'));

  Bytes mac = Bytes(6).raw(0, {0xaa, 0x00, 0x00, 0x00, 0x00, 0x01});
  Bytes with(4 + 20 + 112);
  ASSERT_EQ(dbv306__01_get_mactt_ass_ipserv(mac.data(), with.data(), &client_), 0u);
  EXPECT_EQ(with.get32(0), 1u);
  EXPECT_EQ(with.get32(24), 1u);
  uint32_t id = 50;
  ASSERT_EQ(dbv306__03_get_mactt_ips_by_id(&id, with.data(), &client_), 0u);
  EXPECT_EQ(with.get32(4), 50u);

  // The 8-byte object key: object id, type, three pad bytes.
  Bytes object = Bytes(8).u32(0, 501).u8(4, 3), read(20);
  ASSERT_EQ(dbv306__04_get_mactt_by_objref(object.data(), read.data(), &client_), 0u);
  EXPECT_EQ(read.get32(0), 51u);
  uint32_t server_id = 1;
  // This ends the entry's time without an owner. The member count of 2 and the refused server
  // delete further down rest on it.
  ASSERT_EQ(dbv306__01_conn_mactt_ip_server(object.data(), &server_id, &client_), 0u);
  Bytes ip = Bytes(4).raw(0, {0x0a, 0x00, 0x00, 0x09});
  ASSERT_EQ(dbv306__02_get_mac_tt_by_ip(ip.data(), read.data(), &client_), 0u);
  // Both entries hold this address, so the check compares the address alone and leaves open which
  // of the two was found.
  EXPECT_EQ(read.str(14, 4), ip.str(0, 4));
  uint8_t fixed = 1;
  uint32_t lonely_id = 51;
  ASSERT_EQ(dbv306__02_set_stat_ip_addr(&lonely_id, &fixed, &client_), 0u);
  // The local image has to match the stored entry in full: byte 19 repeats the flag written just
  // before, and the object id goes from 501 to 600. The read by MAC then compares all 20 bytes.
  lonely.u8(19, 1).u32(4, 600);
  ASSERT_EQ(dbv306__01_set_mactt(&lonely_id, lonely.data(), &client_), 0u);
  Bytes mac2 = Bytes(6).raw(0, {0xaa, 0x00, 0x00, 0x00, 0x00, 0x02});
  ASSERT_EQ(dbv306__05_get_mac_tt_by_mac(mac2.data(), read.data(), &client_), 0u);
  EXPECT_EQ(read.b, lonely.b);
  Bytes all = list_block(12 + 2 * 20);
  ASSERT_EQ(dbv306__02_dld_mac_trans_tab(nullptr, all.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(all.get32(4), 2u);

  // The IP server refuses its delete while it owns MAC-table entries.
  Bytes entries = list_block(16 + 2 * 20);
  ASSERT_EQ(dbv307__01_get_ips_ass_mactt(&server_id, entries.data(), &client_), 0u);
  EXPECT_EQ(entries.get32(8), 2u);
  EXPECT_EQ(dbv307__01_del_ip_server(&server_id, &client_), 5u);
  ASSERT_EQ(dbv306__01_del_mac_trans_tab(mac.data(), &client_), 0u);
  ASSERT_EQ(dbv306__01_del_mac_trans_tab(mac2.data(), &client_), 0u);
  ASSERT_EQ(dbv307__01_del_ip_server(&server_id, &client_), 0u);
}

// The IP, DHCP and TFTP servers share board (1, 4). The board has to exist for the DHCP server,
// whose create answers 3 for a slot without one, but it needs no ports.
TEST_F(IpViews, IpServersDhcpAndTftpServersOfABoard) {
  board(4, 0);
  for (uint32_t id : {1u, 2u}) ASSERT_EQ(dbv307__01_crt_ip_server(ip_server(id, 4).data(), &client_), 0u);
  uint32_t id = 1;
  Bytes tftp_ip = Bytes(4).raw(0, {0x0a, 0x00, 0x00, 0x0a});
  ASSERT_EQ(dbv307__01_set_tftp_server(&id, tftp_ip.data(), &client_), 0u);
  Bytes dns = Bytes(41).raw(0, {0x08, 0x08, 0x08, 0x08}).raw(4, {0x08, 0x08, 0x04, 0x04}).text(8, "dns.example");
  ASSERT_EQ(dbv307__02_set_dns_server(&id, dns.data(), &client_), 0u);
  Bytes internal = Bytes(5).u16(0, 20).u8(2, 1).u8(3, 1).u8(4, 1);
  ASSERT_EQ(dbv307__03_set_codec_vad_vif_int(&id, internal.data(), &client_), 0u);
  Bytes external = Bytes(5).u16(0, 40).u8(2, 2).u8(3, 2).u8(4, 2);
  ASSERT_EQ(dbv307__04_set_codec_vad_vif_ext(&id, external.data(), &client_), 0u);
  Bytes read(112);
  ASSERT_EQ(dbv307__02_get_ip_server(&id, read.data(), &client_), 0u);
  EXPECT_TRUE(read.same(20, tftp_ip, 0, 4));
  EXPECT_EQ(read.str(42, 11), "dns.example");
  EXPECT_EQ(read.get16(32), 20u);
  EXPECT_EQ(read.get16(34), 40u);
  // Internal and external values alternate in the record: the ones at 36, 38 and 40 add up to 3,
  // the twos at 37, 39 and 41 to 6.
  EXPECT_EQ(read.b[36] + read.b[38] + read.b[40], 3);
  EXPECT_EQ(read.b[37] + read.b[39] + read.b[41], 6);
  read.u32(8, 30);
  ASSERT_EQ(dbv307__01_set_ip_server(&id, read.data(), &client_), 0u);

  // The IP servers of one board: with flag 0 only the first.
  uint8_t re[2] = {1, 4};
  Bytes found = list_block(16 + 2 * 112);
  ASSERT_EQ(dbv307__01_fgt_ip_server(re, found.data(), 1, &client_), 0u);
  // This search block counts the other way round from the owner reads: stored at 4, not fitting at
  // 8. The offset of the first record stands at 12 and is 16, right behind the head.
  EXPECT_EQ(found.get32(4), 2u);
  EXPECT_EQ(found.get32(8), 0u);
  EXPECT_EQ(found.get32(12), 16u);
  ASSERT_EQ(dbv307__01_fgt_ip_server(re, found.data(), 0, &client_), 0u);
  EXPECT_EQ(found.get32(4), 1u);
  // With flag 0 the second server is not counted as left out either, so a caller cannot tell from
  // this head that there are more.
  EXPECT_EQ(found.get32(8), 0u);
  // Room for one of two: one stored, one not fitting.
  Bytes small = list_block(16 + 112);
  ASSERT_EQ(dbv307__01_fgt_ip_server(re, small.data(), 1, &client_), 0u);
  EXPECT_EQ(small.get32(4), 1u);
  EXPECT_EQ(small.get32(8), 1u);
  uint8_t none[2] = {1, 5};
  EXPECT_EQ(dbv307__01_fgt_ip_server(none, found.data(), 1, &client_), 1u);
  Bytes servers = list_block(12 + 2 * 112);
  ASSERT_EQ(dbv307__01_dld_ip_server(nullptr, servers.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(servers.get32(4), 2u);

  Bytes dhcp = Bytes(40).u32(0, 7).u8(4, 1).text(5, "dhcp").u8(38, 1).u8(39, 4);
  ASSERT_EQ(dbv308__01_crt_bootp_dhcp_serv(dhcp.data(), &client_), 0u);
  Bytes lonely_dhcp = Bytes(40).u32(0, 8).u8(38, 1).u8(39, 9);
  EXPECT_EQ(dbv308__01_crt_bootp_dhcp_serv(lonely_dhcp.data(), &client_), 3u);
  uint32_t dhcp_id = 7;
  // The 34 bytes cover record bytes 4 to 37, so the text at 1 lands at 5. The id before them and
  // the board position behind them are out of reach of this write.
  Bytes dhcp_values = Bytes(34).u8(0, 2).text(1, "dhcp-2");
  ASSERT_EQ(dbv308__01_set_dhcp_server(&dhcp_id, dhcp_values.data(), &client_), 0u);
  Bytes dhcp_read(40);
  ASSERT_EQ(dbv308__03_get_dhcp_by_re(re, dhcp_read.data(), &client_), 0u);
  EXPECT_EQ(dhcp_read.str(5, 6), "dhcp-2");
  ASSERT_EQ(dbv308__01_get_dhcp_by_id(&dhcp_id, dhcp_read.data(), &client_), 0u);
  Bytes board_image(52, 0xEE);
  ASSERT_EQ(dbv308__02_get_dhcp_ass_bg(&dhcp_id, board_image.data(), &client_), 0u);
  EXPECT_EQ(board_image.get32(0), 204u);
  uint32_t dhcp_of_board = 0;
  uint32_t board_id = 204;
  ASSERT_EQ(dbv012__04_get_bg_dhcp_id(&board_id, &dhcp_of_board, &client_), 0u);
  EXPECT_EQ(dhcp_of_board, 7u);
  Bytes dhcps = list_block(12 + 40);
  ASSERT_EQ(dbv308__01_dld_dhcp_server(nullptr, dhcps.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(dhcps.get32(4), 1u);
  ASSERT_EQ(dbv308__01_del_dhcp_server(re, &client_), 0u);
  EXPECT_EQ(dbv308__01_get_dhcp_by_id(&dhcp_id, dhcp_read.data(), &client_), 1u);

  Bytes tftp = Bytes(44).u32(0, 9).text(5, "tftp").u8(38, 4).u8(39, 1).u8(40, 4);
  ASSERT_EQ(dbv309__01_crt_tftp_server(tftp.data(), &client_), 0u);
  uint32_t tftp_id = 9;
  Bytes tftp_values = Bytes(35).u8(0, 1).text(1, "tftp-2").u8(34, 8);
  ASSERT_EQ(dbv309__01_set_tftp_server(&tftp_id, tftp_values.data(), &client_), 0u);
  uint8_t max = 0;
  ASSERT_EQ(dbv309__01_get_tftp_max_trans(&tftp_id, &max, &client_), 0u);
  EXPECT_EQ(max, 8u);
  Bytes tftp_read(44);
  ASSERT_EQ(dbv309__02_get_tftp_by_id(&tftp_id, tftp_read.data(), &client_), 0u);
  EXPECT_EQ(tftp_read.str(5, 6), "tftp-2");
  ASSERT_EQ(dbv309__03_get_tftp_by_re(re, tftp_read.data(), &client_), 0u);
  Bytes tftps = list_block(12 + 44);
  ASSERT_EQ(dbv309__01_dld_tftp_server(nullptr, tftps.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(tftps.get32(4), 1u);
  ASSERT_EQ(dbv309__01_del_tftp_server(re, &client_), 0u);
  EXPECT_EQ(dbv309__02_get_tftp_by_id(&tftp_id, tftp_read.data(), &client_), 1u);
}

TEST_F(IpViews, IpApplicationsWithTheirAdditionalData) {
  Bytes plain = Bytes(6).u16(0, 80).u8(2, 1).u8(3, 1).u8(4, 2);
  ASSERT_EQ(dbv310__01_crt_ip_appl(plain.data(), &client_), 0u);
  EXPECT_EQ(dbv310__01_crt_ip_appl(plain.data(), &client_), 4u);
  Bytes key = Bytes(4).u16(0, 80).u8(2, 1);
  // The read block has the 6-byte application at 0, two pad bytes, the flag at 8 and the
  // additional data at 12. The 0xEE fill shows that byte 12 is not written while the flag is 0.
  Bytes out(48, 0xEE);
  ASSERT_EQ(dbv310__01_get_ip_appl(key.data(), out.data(), &client_), 0u);
  EXPECT_TRUE(out.same(0, plain, 0, 6));
  EXPECT_EQ(out.get32(8), 0u);
  EXPECT_EQ(out.b[12], 0xEE);

  // In the create image the additional data follows the six application bytes directly, so it
  // starts at 6, while the read returns it at 12.
  Bytes both = Bytes(6 + 36).u16(0, 443).u8(2, 2).raw(6, {0xc0, 0xa8, 0x00, 0x01}).text(10, "secret");
  ASSERT_EQ(dbv310__02_crt_ip_appl_add1(both.data(), &client_), 0u);
  Bytes key2 = Bytes(4).u16(0, 443).u8(2, 2);
  ASSERT_EQ(dbv310__01_get_ip_appl(key2.data(), out.data(), &client_), 0u);
  EXPECT_EQ(out.get16(0), 443u);
  EXPECT_EQ(out.get32(8), 1u);
  EXPECT_TRUE(out.same(12, both, 6, 36));
  // An existing application key: nothing of the second create remains.
  EXPECT_EQ(dbv310__02_crt_ip_appl_add1(both.data(), &client_), 4u);

  ASSERT_EQ(dbv310__01_del_ip_appl(key2.data(), &client_), 0u);
  EXPECT_EQ(dbv310__01_get_ip_appl(key2.data(), out.data(), &client_), 1u);
  EXPECT_EQ(dbv310__01_del_ip_appl(key2.data(), &client_), 1u);
  ASSERT_EQ(dbv310__01_del_ip_appl(key.data(), &client_), 0u);
}

// The objects get ids 1 to 4 and MACs ending in 0 to 3. The counts follow from the kinds table:
// type 15 and active matches rows 0 and 2, type 15 alone matches rows 0, 1 and 2.
TEST_F(IpViews, IpObjectsByTypeAndActivity) {
  const uint8_t kinds[][2] = {{15, 1}, {15, 0}, {15, 1}, {7, 1}};  // type, active
  for (uint32_t i = 0; i < 4; ++i) {
    Bytes object = Bytes(48).u32(0, i + 1).u8(4, 0xbb).u8(9, static_cast<uint8_t>(i)).text(10, "obj")
                       .u8(43, kinds[i][0]).u8(44, kinds[i][1]);
    ASSERT_EQ(dbv313__01_crt_ip_obj_ext(object.data(), &client_), 0u);
  }
  // The key has the active flag first and the type second, the reverse of the order in kinds.
  uint8_t active_type[2] = {1, 15};
  Bytes list = list_block(16 + 4 * 48);
  ASSERT_EQ(dbv313__01_fgt_ip_object(active_type, list.data(), 1, &client_), 0u);
  EXPECT_EQ(list.get32(4), 2u);
  uint8_t type = 15;
  ASSERT_EQ(dbv313__02_fgt_ip_obj_ext(&type, list.data(), 1, &client_), 0u);
  EXPECT_EQ(list.get32(4), 3u);
  Bytes mac = Bytes(6).u8(0, 0xbb).u8(5, 3), read(48);
  ASSERT_EQ(dbv313__02_get_ip_obj_ext(mac.data(), read.data(), &client_), 0u);
  EXPECT_EQ(read.get32(0), 4u);
  uint32_t id = 4;
  ASSERT_EQ(dbv313__01_get_ip_obj_ext(&id, read.data(), &client_), 0u);
  ASSERT_EQ(dbv313__01_del_ip_obj_ext(&id, &client_), 0u);
  EXPECT_EQ(dbv313__01_get_ip_obj_ext(&id, read.data(), &client_), 1u);
}

TEST_F(IpViews, RemoteServiceAccessAndItsClients) {
  Bytes rsa = Bytes(8).u16(0, 1).raw(2, {0x0a, 0x00, 0x00, 0x01}).u8(6, 0);
  ASSERT_EQ(dbv314__01_crt_rsa(rsa.data(), &client_), 0u);
  uint16_t key = 1;
  Bytes ip = Bytes(4).raw(0, {0x0a, 0x00, 0x00, 0x02});
  ASSERT_EQ(dbv314__01_set_rsa_ip_addr(&key, ip.data(), &client_), 0u);
  uint8_t allowed = 1;
  ASSERT_EQ(dbv314__02_set_rsa_zugriff(&key, &allowed, &client_), 0u);
  Bytes read(8);
  ASSERT_EQ(dbv314__01_get_rsa(&key, read.data(), &client_), 0u);
  EXPECT_TRUE(read.same(2, ip, 0, 4));
  EXPECT_EQ(read.b[6], 1u);

  for (uint32_t i = 0; i < 3; ++i) {
    // The owner's 16-bit key sits in the first four bytes and the 36-byte client follows. The ids
    // are 20, 21 and 22, and the addresses differ in their last byte.
    Bytes block = Bytes(4 + 36).u16(0, 1).u32(4, 20 + i).u8(8, 10).u8(11, static_cast<uint8_t>(i)).text(12, "pc");
    ASSERT_EQ(dbv315__01_crt_rsa_client(block.data(), &client_), 0u);
  }
  Bytes stray = Bytes(4 + 36).u16(0, 2).u32(4, 29);
  EXPECT_EQ(dbv315__01_crt_rsa_client(stray.data(), &client_), 3u);
  uint32_t id = 21;
  // These 32 bytes replace client bytes 4 to 35, everything but the id, so the text at 4 comes
  // back at 8. The new address stands at the front, which lets the same image serve as key for the
  // lookup by address.
  Bytes values = Bytes(32).raw(0, {0x0a, 0x00, 0x00, 0x63}).text(4, "laptop").u8(31, 1);
  ASSERT_EQ(dbv315__02_set_rsa_client(&id, values.data(), &client_), 0u);
  Bytes client(36);
  ASSERT_EQ(dbv315__02_get_rsa_client_by_ip(values.data(), client.data(), &client_), 0u);
  EXPECT_EQ(client.get32(0), 21u);
  EXPECT_EQ(client.str(8, 6), "laptop");
  ASSERT_EQ(dbv315__01_get_rsa_client(&id, client.data(), &client_), 0u);

  // Own image at 2, counters from 12, clients from 24. Capacity 24: the image, no client.
  Bytes block = list_block(24, 0xEE);
  ASSERT_EQ(dbv314__02_get_rsa_ass_client(&key, block.data(), &client_), 0u);
  EXPECT_TRUE(block.same(2, read, 0, 8));
  EXPECT_EQ(block.get32(12), 3u);
  EXPECT_EQ(block.get32(16), 0u);
  EXPECT_EQ(block.get32(20), 24u);
  // Room for two of three.
  block = list_block(24 + 2 * 36 + 10, 0xEE);
  ASSERT_EQ(dbv314__02_get_rsa_ass_client(&key, block.data(), &client_), 0u);
  EXPECT_EQ(block.get32(12), 1u);
  EXPECT_EQ(block.get32(16), 2u);
  EXPECT_EQ(block.get32(24), 20u);
  EXPECT_EQ(block.get32(60), 21u);
  EXPECT_EQ(block.b[96], 0xEE);
  // A block smaller than the image and the counters is refused and left alone.
  Bytes tiny = list_block(20, 0xEE);
  EXPECT_EQ(dbv314__02_get_rsa_ass_client(&key, tiny.data(), &client_), 13u);
  EXPECT_EQ(tiny.b[2], 0xEE);

  ASSERT_EQ(dbv315__01_del_rsa_client(&id, &client_), 0u);
  EXPECT_EQ(dbv315__01_get_rsa_client(&id, client.data(), &client_), 1u);
  // Clients 20 and 22 are still there, yet the delete answers 0: clients do not hold it back, in
  // contrast to the IP server and its MAC-table entries.
  ASSERT_EQ(dbv314__01_del_rsa(&key, &client_), 0u);
  EXPECT_EQ(dbv314__01_get_rsa(&key, read.data(), &client_), 1u);
}

class SipViews : public ViewsDatabase {};

TEST_F(SipViews, ProvidersAccountsAndOutgoingRules) {
  for (uint32_t id : {1u, 2u}) {
    Bytes provider = Bytes(212).u32(0, id).u8(4, 2).text(112, "Provider " + std::to_string(id));
    ASSERT_EQ(dbv380__01_crt_sip_provider(provider.data(), &client_), 0u);
  }
  uint32_t id = 1;
  Bytes text = Bytes(65).text(0, "sip.example");
  ASSERT_EQ(dbv380__01_set_sip_providername(&id, text.data(), &client_), 0u);
  ASSERT_EQ(dbv380__03_set_sip_realm(&id, text.data(), &client_), 0u);
  ASSERT_EQ(dbv380__04_set_sip_proxy(&id, text.data(), &client_), 0u);
  ASSERT_EQ(dbv380__05_set_stun_server(&id, text.data(), &client_), 0u);
  ASSERT_EQ(dbv380__07_set_sw_switch(&id, text.data(), &client_), 0u);
  uint16_t number = 3478;
  ASSERT_EQ(dbv380__02_set_sip_register_tmo(&id, &number, &client_), 0u);
  ASSERT_EQ(dbv380__06_set_stun_portnr(&id, &number, &client_), 0u);
  ASSERT_EQ(dbv380__09_set_proxy_portnr(&id, &number, &client_), 0u);
  EXPECT_EQ(client_.view_family, 380u);
  // The operation number is not the number in the function's name: the call just made is
  // dbv380__09 and gives 13.
  EXPECT_EQ(client_.view_operation, 13u);
  uint8_t stun = 1;
  ASSERT_EQ(dbv380__08_set_stun_req_switch(&id, &stun, &client_), 0u);
  Bytes read(212);
  ASSERT_EQ(dbv380__01_get_sip_provider(&id, read.data(), &client_), 0u);
  for (size_t at : {8u, 41u, 74u, 112u, 145u}) EXPECT_EQ(read.str(at, 11), "sip.example") << at;
  EXPECT_EQ(read.get16(6), 3478u);
  EXPECT_EQ(read.get16(108), 3478u);
  EXPECT_EQ(read.get16(110), 3478u);
  EXPECT_EQ(read.b[210], 1u);
  Bytes providers = list_block(12 + 2 * 212);
  ASSERT_EQ(dbv380__01_dld_sip_provider(nullptr, providers.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(providers.get32(4), 2u);

  // Accounts: those of provider 2 created first; the walk by provider starts at (1, 0).
  const uint32_t accounts[][2] = {{30, 2}, {20, 1}, {10, 1}};
  for (const auto& a : accounts) {
    Bytes account = Bytes(244).u32(0, a[0]).u32(4, a[1]).text(8, "acc" + std::to_string(a[0]));
    ASSERT_EQ(dbv381__01_crt_sip_account(account.data(), &client_), 0u);
  }
  // Account 0 sorts before accounts 10 and 20 of provider 1, so the walk begins with its first
  // one. It then runs on into provider 2, which gives 10, 20, 30 although they were created as 30,
  // 20, 10.
  Bytes start = Bytes(8).u32(0, 1).u32(4, 0);
  Bytes list = list_block(12 + 3 * 244);
  ASSERT_EQ(dbv381__02_dld_sip_account_prov(start.data(), list.data(), 10, 1, &client_), 0u);
  ASSERT_EQ(list.get32(4), 3u);
  EXPECT_EQ(list.get32(12), 10u);
  EXPECT_EQ(list.get32(12 + 244), 20u);
  EXPECT_EQ(list.get32(12 + 488), 30u);
  uint32_t account_id = 10;
  uint8_t status = '1', active = 'j';
  ASSERT_EQ(dbv381__02_set_sip_acc_status(&account_id, &status, &client_), 0u);
  EXPECT_EQ(client_.previous_state_write, 1u);
  ASSERT_EQ(dbv381__03_set_sip_acc_active(&account_id, &active, &client_), 0u);
  // The status write sets the state-write flag, the active write leaves it at 0. Each check has to
  // stay right behind its call.
  EXPECT_EQ(client_.previous_state_write, 0u);
  EXPECT_EQ(client_.view_operation, 6u);
  Bytes account(244);
  ASSERT_EQ(dbv381__01_get_sip_account(&account_id, account.data(), &client_), 0u);
  EXPECT_EQ(account.b[41], 'j');
  EXPECT_EQ(account.b[240], '1');
  account.text(84, "user");
  ASSERT_EQ(dbv381__01_set_sip_account(&account_id, account.data(), &client_), 0u);
  ASSERT_EQ(dbv381__01_dld_sip_account(nullptr, list.data(), 10, 0, &client_), 0u);
  EXPECT_EQ(list.str(12 + 84, 4), "user");
  ASSERT_EQ(dbv381__01_del_sip_account(&account_id, &client_), 0u);
  EXPECT_EQ(dbv381__01_get_sip_account(&account_id, account.data(), &client_), 1u);

  // Rules by provider and number; a second rule with the same pair is refused.
  for (const char* rnr : {"300", "200"}) {
    Bytes rule = Bytes(20).u32(0, 20).u32(4, 1).u8(8, 1).text(9, rnr);
    ASSERT_EQ(dbv382__01_crt_sip_outg_rule(rule.data(), &client_), 0u);
  }
  // The twin differs in its first field, 21 instead of 20, but the pair of provider and number
  // decides. The two rules above share the 20 and were both accepted.
  Bytes twin = Bytes(20).u32(0, 21).u32(4, 1).text(9, "200");
  EXPECT_EQ(dbv382__01_crt_sip_outg_rule(twin.data(), &client_), 4u);
  Bytes rule_key = Bytes(16).u32(0, 1).text(4, "200"), rule(20);
  ASSERT_EQ(dbv382__01_get_sip_outg_rule(rule_key.data(), rule.data(), &client_), 0u);
  rule.u8(8, 2);
  ASSERT_EQ(dbv382__01_set_sip_outg_rule(rule_key.data(), rule.data(), &client_), 0u);
  // Provider 1 with zero number bytes sorts before 200 and 300, so the walk starts at its first
  // rule and returns the rules by number, not in creation order.
  Bytes first = Bytes(16).u32(0, 1);
  Bytes rules = list_block(12 + 2 * 20);
  ASSERT_EQ(dbv382__01_dld_sip_outg_rule(first.data(), rules.data(), 10, 1, &client_), 0u);
  ASSERT_EQ(rules.get32(4), 2u);
  EXPECT_EQ(rules.str(12 + 9, 3), "200");
  EXPECT_EQ(rules.b[12 + 8], 2u);
  ASSERT_EQ(dbv382__01_del_sip_outg_rule(rule_key.data(), &client_), 0u);
  EXPECT_EQ(dbv382__01_get_sip_outg_rule(rule_key.data(), rule.data(), &client_), 1u);
  // Account 20 and rule 300 still name provider 1 at this point, and the delete goes through all
  // the same.
  ASSERT_EQ(dbv380__01_del_sip_provider(&id, &client_), 0u);
  EXPECT_EQ(dbv380__01_get_sip_provider(&id, read.data(), &client_), 1u);
}

}  // namespace
