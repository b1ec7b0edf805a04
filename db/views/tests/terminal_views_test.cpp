// Board additional data, terminals and terminal sub-types through the views, against the engine
// and a real configuration database.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>

#include "database_fixture.h"
#include "dbv/views.h"
#include "platform/bytes.h"
#include "view_test_util.h"

namespace {

using platform::get_u32;
using platform::put_u32;
using viewtest::list_block;

class BoardData : public ViewsDatabase {};

TEST_F(BoardData, RecordsLiveUnderTheirBoardAndAreReadChangedAndDeleted) {
  viewtest::make_ports(&client_, 0);
  uint8_t re[2] = {1, 2};

  std::array<uint8_t, 1672> moh{};
  put_u32(moh.data(), 0, 30);
  std::memcpy(moh.data() + 1060, "/moh", 4);
  moh[1670] = 1;
  moh[1671] = 2;
  ASSERT_EQ(dbv030__01_crt_sbg_moh(moh.data(), &client_), 0u);
  EXPECT_EQ(dbv030__01_crt_sbg_moh(moh.data(), &client_), 4u);  // one per board
  std::array<uint8_t, 1672> read{};
  ASSERT_EQ(dbv030__01_get_sbg_moh(re, read.data(), &client_), 0u);
  EXPECT_EQ(read, moh);
  moh[16] = 'x';
  ASSERT_EQ(dbv030__01_set_sbg_moh(re, moh.data(), &client_), 0u);
  ASSERT_EQ(dbv030__01_get_sbg_moh(re, read.data(), &client_), 0u);
  EXPECT_EQ(read[16], 'x');

  // Linked to a tenant and unlinked again; a second unlink finds no link.
  std::array<uint8_t, 332> firma{};
  put_u32(firma.data(), 0, 7);
  firma[316] = 4;
  ASSERT_EQ(dbv072__01_crt_firma(firma.data(), &client_), 0u);
  uint8_t tenant = 4, unknown_tenant = 5;
  EXPECT_EQ(dbv030__01_conn_moh_to_firma(re, &unknown_tenant, &client_), 3u);
  ASSERT_EQ(dbv030__01_conn_moh_to_firma(re, &tenant, &client_), 0u);
  ASSERT_EQ(dbv030__01_disc_moh_from_firma(re, &client_), 0u);
  EXPECT_EQ(dbv030__01_disc_moh_from_firma(re, &client_), 2u);

  // A board that does not exist keeps nothing of the create.
  std::array<uint8_t, 62> dsp{};
  dsp[60] = 1;
  dsp[61] = 9;
  EXPECT_EQ(dbv034__01_crt_sbg_zusatz_dsp(dsp.data(), &client_), 3u);
  uint8_t missing[2] = {1, 9};
  EXPECT_EQ(dbv034__01_get_sbg_zusatz_dsp(missing, dsp.data(), &client_), 1u);

  // Two Ethernet records of one board, told apart by device.
  for (uint8_t device = 0; device < 2; ++device) {
    std::array<uint8_t, 94> eth{};
    std::memcpy(eth.data(), device ? "10.0.0.2" : "10.0.0.1", 8);
    eth[89] = 1;
    eth[90] = 2;
    eth[91] = device;
    ASSERT_EQ(dbv034__02_crt_sbg_zusatz_eth(eth.data(), &client_), 0u);
  }
  uint8_t redi[4] = {1, 2, 1, 0};
  char ip[16] = "192.168.1.9";
  uint8_t ua = 6;
  ASSERT_EQ(dbv034__02_set_ethernet_ip_addr(redi, ip, &client_), 0u);
  ASSERT_EQ(dbv034__02_set_email_ua_status(redi, &ua, &client_), 0u);
  std::array<uint8_t, 94> eth{};
  ASSERT_EQ(dbv034__02_get_sbg_zusatz_eth(redi, eth.data(), &client_), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(eth.data()), "192.168.1.9");
  EXPECT_EQ(eth[93], 6u);
  uint8_t ua_read = 0;
  ASSERT_EQ(dbv034__02_get_email_ua_status(redi, &ua_read, &client_), 0u);
  EXPECT_EQ(ua_read, 6u);

  // The VoIP groups land in their fields; byte 3 of the configuration value is not used.
  std::array<uint8_t, 44> voip{};
  voip[41] = 1;
  voip[42] = 2;
  ASSERT_EQ(dbv034__08_crt_sbg_zusatz_voip(voip.data(), &client_), 0u);
  uint8_t config[7] = {1, 2, 3, 0xEE, 0x34, 0x12, 5};
  uint8_t verb[5] = {10, 0, 20, 0, 2};
  uint8_t addr[8] = {10, 0, 0, 1, 10, 0, 0, 2};
  ASSERT_EQ(dbv034__08_set_sbg_voip_config(re, config, &client_), 0u);
  ASSERT_EQ(dbv034__08_set_sbg_voip_verb(re, verb, &client_), 0u);
  ASSERT_EQ(dbv034__08_set_sbg_voip_ip_addr(re, addr, &client_), 0u);
  ASSERT_EQ(dbv034__08_get_sbg_zusatz_voip(re, voip.data(), &client_), 0u);
  EXPECT_EQ(platform::get_u16(voip.data(), 0), 0x1234u);
  EXPECT_EQ(voip[36], 1u);
  EXPECT_EQ(voip[37], 2u);
  EXPECT_EQ(voip[38], 3u);
  EXPECT_EQ(voip[40], 5u);
  EXPECT_EQ(platform::get_u16(voip.data(), 32), 10u);
  EXPECT_EQ(platform::get_u16(voip.data(), 34), 20u);
  EXPECT_EQ(voip[39], 2u);
  uint8_t control[4] = {};
  ASSERT_EQ(dbv034__08_get_sbg_ip_control(re, control, &client_), 0u);
  EXPECT_EQ(control[3], 1u);
  ASSERT_EQ(dbv034__08_del_sbg_zusatz_voip(re, &client_), 0u);
  EXPECT_EQ(dbv034__08_get_sbg_zusatz_voip(re, voip.data(), &client_), 1u);

  // The create-only records join the board: its delete is refused while they are there.
  std::array<uint8_t, 32> devtst{}, vbgi{};
  devtst[27] = 1;
  devtst[28] = 2;
  vbgi[30] = 1;
  vbgi[31] = 2;
  ASSERT_EQ(dbv033__01_crt_sbg_devtst(devtst.data(), &client_), 0u);
  ASSERT_EQ(dbv035__01_crt_sbg_vbgi(vbgi.data(), &client_), 0u);
  EXPECT_EQ(dbv012__01_del_baugruppe(re, &client_), 5u);
  ASSERT_EQ(dbv030__01_del_sbg_moh(re, &client_), 0u);
  EXPECT_EQ(dbv030__01_get_sbg_moh(re, read.data(), &client_), 1u);
}

// Every create-and-link view takes the board key from the image's frame and slot bytes; a board
// that does not exist keeps nothing. The views with a 4-byte key read and write the record back.
TEST_F(BoardData, EachRecordTypeIsCreatedUnderItsBoardOnly) {
  viewtest::make_ports(&client_, 0);
  struct Case {
    const char* name;
    uint32_t (*create)(const void*, dbv_client_t*);
    size_t size;
    size_t frame_at;  // rahmennr; einbauplatz follows
  };
  const Case cases[] = {
      {"gpl", dbv031__01_crt_sbg_gpl, 50, 48},           {"inetv24", dbv032__01_crt_sbg_inetv24, 100, 96},
      {"devtst", dbv033__01_crt_sbg_devtst, 32, 27},     {"pcmcia", dbv034__03_crt_sbg_zusatz_pcm, 76, 73},
      {"pbg_kf", dbv034__04_crt_sbg_zusatz_pbgkf, 308, 306}, {"sbg_kf", dbv034__05_crt_sbg_zusatz_sbgkf, 308, 306},
      {"taktgen", dbv034__06_crt_sbg_zusatz_takt, 8, 6},  {"usb", dbv034__07_crt_sbg_zusatz_usb, 98, 94},
      {"vbgi", dbv035__01_crt_sbg_vbgi, 32, 30},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 308> image{};
    image[0] = 0x11;
    image[c.frame_at] = 1;
    image[c.frame_at + 1] = 9;
    EXPECT_EQ(c.create(image.data(), &client_), 3u) << c.name;
    image[c.frame_at + 1] = 2;
    EXPECT_EQ(c.create(image.data(), &client_), 0u) << c.name;
    EXPECT_EQ(c.create(image.data(), &client_), 4u) << c.name;
  }
  uint8_t redi[4] = {1, 2, 0, 0};
  std::array<uint8_t, 100> v24{};
  ASSERT_EQ(dbv032__01_get_sbg_inetv24(redi, v24.data(), &client_), 0u);
  EXPECT_EQ(v24[0], 0x11u);
  v24[88] = 5;
  ASSERT_EQ(dbv032__01_set_sbg_inetv24(redi, v24.data(), &client_), 0u);
  std::array<uint8_t, 100> v24_read{};
  ASSERT_EQ(dbv032__01_get_sbg_inetv24(redi, v24_read.data(), &client_), 0u);
  EXPECT_EQ(v24_read, v24);
  std::array<uint8_t, 98> usb{};
  ASSERT_EQ(dbv034__07_get_sbg_zusatz_usb(redi, usb.data(), &client_), 0u);
  usb[93] = 2;
  ASSERT_EQ(dbv034__07_set_sbg_zusatz_usb(redi, usb.data(), &client_), 0u);
  std::array<uint8_t, 98> usb_read{};
  ASSERT_EQ(dbv034__07_get_sbg_zusatz_usb(redi, usb_read.data(), &client_), 0u);
  EXPECT_EQ(usb_read, usb);
  uint8_t other[4] = {1, 2, 1, 0};
  EXPECT_EQ(dbv034__07_get_sbg_zusatz_usb(other, usb.data(), &client_), 1u);
}

class Terminals : public ViewsDatabase {
 protected:
  void SetUp() override {
    ViewsDatabase::SetUp();
    viewtest::make_ports(&client_, 3);
  }
};

// A terminal owning a key, a message and a note refuses its delete until they are gone; its
// sub-type record, team membership and hunt-group membership go with it.
TEST_F(Terminals, DeleteIsRefusedWhileCheckedSetsHaveMembersAndCascadesAfterwards) {
  auto t = viewtest::terminal(1000, 1, "201");
  std::array<uint8_t, 180 + 7> with_analog{};
  std::memcpy(with_analog.data(), t.data(), 180);
  with_analog[180 + 1] = 9;  // anspr_zeit
  with_analog[180 + 3] = 1;
  with_analog[180 + 4] = 2;
  with_analog[180 + 5] = 1;
  ASSERT_EQ(dbv040__01_crt_endg_analog(with_analog.data(), &client_), 0u);
  uint8_t reac[4] = {1, 2, 1, 0};

  std::array<uint8_t, 274> sub{};
  ASSERT_EQ(dbv040__01_get_endg_untertyp(reac, sub.data(), &client_), 0u);
  EXPECT_EQ(0, std::memcmp(sub.data(), t.data(), 180));
  EXPECT_EQ(get_u32(sub.data(), 180), 1u);
  EXPECT_EQ(sub[184 + 1], 9u);

  auto k = viewtest::key(2000, 1, 1);
  ASSERT_EQ(dbv041__01_crt_taste(k.data(), &client_), 0u);
  std::array<uint8_t, 64> msg{};
  msg[58] = 1;
  msg[59] = 2;
  msg[60] = 1;
  msg[62] = 1;
  ASSERT_EQ(dbv055__01_crt_message(msg.data(), &client_), 0u);
  std::array<uint8_t, 49> note{};
  note[45] = 1;
  note[46] = 2;
  note[47] = 1;
  ASSERT_EQ(dbv056__01_crt_notiz(note.data(), &client_), 0u);

  // Memberships that the delete takes along.
  std::array<uint8_t, 12> team{};
  put_u32(team.data(), 0, 50);
  team[6] = 1;
  ASSERT_EQ(dbv052__01_crt_team(team.data(), &client_), 0u);
  uint8_t membership[2] = {1, 0};
  uint32_t team_id = 50;
  ASSERT_EQ(dbv040__01_conn_eg_to_team(membership, reac, &team_id, &client_), 0u);
  std::array<uint8_t, 28> group{};
  put_u32(group.data(), 0, 60);
  std::memcpy(group.data() + 8, "700", 3);
  ASSERT_EQ(dbv060__01_crt_sas(group.data(), &client_), 0u);
  std::array<uint8_t, 12> member{};
  put_u32(member.data(), 0, 60);
  member[4] = 1;
  uint8_t sas_rnr[5] = {'7', '0', '0', 0, 0};
  ASSERT_EQ(dbv060__01_conn_sas_to_endg(member.data(), sas_rnr, reac, &client_), 0u);

  EXPECT_EQ(dbv040__01_del_endgeraet(reac, &client_), 5u);
  uint8_t react[5] = {1, 2, 1, 0, 1};
  ASSERT_EQ(dbv041__01_del_taste(react, &client_), 0u);
  EXPECT_EQ(dbv040__01_del_endgeraet(reac, &client_), 5u);
  uint8_t reacm[5] = {1, 2, 1, 0, 1};
  ASSERT_EQ(dbv055__01_del_message(reacm, &client_), 0u);
  EXPECT_EQ(dbv040__01_del_endgeraet(reac, &client_), 5u);
  ASSERT_EQ(dbv056__01_del_notiz(reac, &client_), 0u);
  std::array<uint8_t, 180> read{};
  ASSERT_EQ(dbv040__01_get_endgeraet(reac, read.data(), &client_), 0u);

  ASSERT_EQ(dbv040__01_del_endgeraet(reac, &client_), 0u);
  EXPECT_EQ(dbv040__01_get_endgeraet(reac, read.data(), &client_), 1u);
  uint8_t analog_reac[4] = {1, 2, 1, 0};
  EXPECT_EQ(dbv048__02_conn_analog_to_eg(analog_reac, reac, &client_), 1u);  // the analogue record is gone
  uint32_t team_key = 50;
  auto members = list_block<16 + 12 * 2>();
  ASSERT_EQ(dbv052__04_get_team_ass_eg(&team_key, members.data(), &client_), 0u);
  EXPECT_EQ(get_u32(members.data(), 8), 0u);
  uint8_t member_key[8] = {60, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(dbv061__01_del_sas_tln(member_key, &client_), 1u);
}

TEST_F(Terminals, AreReadChangedListedAndWalkedWithTheirKeys) {
  for (uint8_t port = 1; port <= 3; ++port) {
    char rnr[4] = {'2', '0', static_cast<char>('0' + port), 0};
    auto t = viewtest::terminal(1000u + port, port, rnr);
    ASSERT_EQ(dbv040__01_crt_endgeraet(t.data(), &client_), 0u);
  }
  auto orphan = viewtest::terminal(1009, 9, "209");
  EXPECT_EQ(dbv040__01_crt_endgeraet(orphan.data(), &client_), 3u);
  auto twin = viewtest::terminal(1001, 3, "299");
  twin[177] = 1;
  EXPECT_EQ(dbv040__01_crt_endgeraet(twin.data(), &client_), 4u);  // identifier taken

  uint8_t reac[4] = {1, 2, 2, 0};
  uint8_t state = 2;
  ASSERT_EQ(dbv040__01_set_eg_btzust(reac, &state, &client_), 0u);
  uint8_t rnr[5] = {};
  ASSERT_EQ(dbv040__01_get_eg_rnr(reac, rnr, &client_), 0u);
  EXPECT_EQ(0, std::memcmp(rnr, "202", 3));
  uint32_t id = 1002;
  std::array<uint8_t, 180> read{};
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&id, read.data(), &client_), 0u);
  EXPECT_EQ(read[89], 2u);
  uint8_t par_id_rnr[6] = {'2', '0', '2', 0, 0, 0};
  ASSERT_EQ(dbv040__16_get_eg_by_rnr_paridx(par_id_rnr, read.data(), &client_), 0u);
  EXPECT_EQ(get_u32(read.data(), 0), 1002u);

  // The generic field views: widths from their table; constants outside it are refused unsent.
  uint8_t adapter[4] = {1, 2, 3, 4};
  ASSERT_EQ(dbv040__01_gen_set_eg_attr(63137, reac, 63003, adapter, &client_), 0u);
  EXPECT_EQ(client_.previous_state_write, 1u);  // the flag the view sent
  uint8_t back[6] = {};
  ASSERT_EQ(dbv040__01_gen_get_eg_attr(63000, &id, 63003, back, &client_), 0u);
  EXPECT_EQ(0, std::memcmp(back, adapter, 4));
  ASSERT_EQ(dbv040__01_gen_get_eg_attr(63137, reac, 63136, back, &client_), 0u);
  EXPECT_EQ(0, std::memcmp(back, par_id_rnr, 6));
  for (uint32_t field : {63008u, 63009u, 63132u, 63137u, 63138u})
    EXPECT_EQ(dbv040__01_gen_set_eg_attr(63137, reac, field, adapter, &client_), 0xFFFFFFFFu) << field;
  EXPECT_EQ(dbv040__01_gen_get_eg_attr(63012, reac, 63003, back, &client_), 0xFFFFFFFFu);
  EXPECT_EQ(dbv040__01_gen_get_eg_attr(63137, reac, 64000, back, &client_), 0xFFFFFFFFu);

  // Download by identifier, after the first.
  auto list = list_block<12 + 20 * 4>();
  uint32_t start = 1001;
  ASSERT_EQ(dbv040__02_dld_eg_div1(&start, list.data(), 10, 1, &client_), 0u);
  ASSERT_EQ(get_u32(list.data(), 4), 2u);
  EXPECT_EQ(get_u32(list.data(), 12), 1002u);
  EXPECT_EQ(0, std::memcmp(list.data() + 12 + 8, "202", 3));
  EXPECT_EQ(list[12 + 13], 3u);
  EXPECT_EQ(get_u32(list.data(), 32), 1003u);

  // Two keys and one function key; a small block cuts the key numbers first.
  for (uint8_t number : {4, 2}) {
    auto k = viewtest::key(2000u + number, 2, number);
    ASSERT_EQ(dbv041__01_crt_taste(k.data(), &client_), 0u);
  }
  std::array<uint8_t, 16> fkey{};
  put_u32(fkey.data(), 0, 3000);
  fkey[6] = 1;
  fkey[7] = 2;
  fkey[8] = 2;
  fkey[10] = 7;
  ASSERT_EQ(dbv044__01_crt_f_taste(fkey.data(), &client_), 0u);
  auto keys = list_block<211>();
  ASSERT_EQ(dbv040__01_get_endg_ass_taste(reac, keys.data(), &client_), 0u);
  EXPECT_EQ(get_u32(keys.data(), 4), 1002u);
  EXPECT_EQ(get_u32(keys.data(), 188), 2u);
  EXPECT_EQ(keys[208], 2u);  // ascending by key number
  EXPECT_EQ(keys[209], 4u);
  EXPECT_EQ(get_u32(keys.data(), 200), 1u);
  EXPECT_EQ(get_u32(keys.data(), 204), 210u);
  EXPECT_EQ(keys[210], 7u);
  auto small = list_block<209>();
  ASSERT_EQ(dbv040__01_get_endg_ass_taste(reac, small.data(), &client_), 0u);
  EXPECT_EQ(get_u32(small.data(), 184), 1u);  // one key number left out
  EXPECT_EQ(get_u32(small.data(), 188), 1u);
  EXPECT_EQ(get_u32(small.data(), 196), 1u);  // the function key did not fit behind it
  EXPECT_EQ(get_u32(small.data(), 200), 0u);

  auto div = list_block<28 + 8 * 2 + 4>();
  ASSERT_EQ(dbv040__07_get_endg_ass_taste_div(reac, div.data(), &client_), 0u);
  EXPECT_EQ(get_u32(div.data(), 8), 2u);
  EXPECT_EQ(get_u32(div.data(), 12), 28u);
  EXPECT_EQ(get_u32(div.data(), 28), 2002u);
  EXPECT_EQ(div[28 + 4], 5u);
  EXPECT_EQ(get_u32(div.data(), 24), 44u);
  EXPECT_EQ(get_u32(div.data(), 44), 3000u);

  // Operating state of every key and function key at once.
  uint8_t locked = 1;
  ASSERT_EQ(dbv040__04_set_taste_bt_zust(reac, &locked, &client_), 0u);
  uint8_t react[5] = {1, 2, 2, 0, 4};
  std::array<uint8_t, 96> k{};
  ASSERT_EQ(dbv041__01_get_taste(react, k.data(), &client_), 0u);
  EXPECT_EQ(k[35], 1u);
  uint8_t freact[5] = {1, 2, 2, 0, 7};
  std::array<uint8_t, 16> f{};
  ASSERT_EQ(dbv044__01_get_f_taste(freact, f.data(), &client_), 0u);
  EXPECT_EQ(f[12], 1u);


  // Pick-up group as owner: not found before the link, found after.
  std::array<uint8_t, 8> pgrp{};
  put_u32(pgrp.data(), 0, 80);
  pgrp[4] = 3;
  ASSERT_EQ(dbv062__01_crt_pickup_grp(pgrp.data(), &client_), 0u);
  std::array<uint8_t, 12> owner{};
  put_u32(owner.data(), 0, 0xAAAA);
  ASSERT_EQ(dbv040__18_get_eg_ass_pgrp(&id, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 0), 0u);
  uint32_t pgrp_id = 80;
  ASSERT_EQ(dbv040__04_conn_eg_to_pgrp(&id, &pgrp_id, &client_), 0u);
  ASSERT_EQ(dbv040__18_get_eg_ass_pgrp(&id, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 0), 1u);
  EXPECT_EQ(owner[8], 3u);
  auto all = list_block<212 + 20>();
  ASSERT_EQ(dbv040__17_get_eg_ass_div1(reac, all.data(), &client_), 0u);
  EXPECT_EQ(get_u32(all.data(), 184), 1u);
  EXPECT_EQ(get_u32(all.data(), 188), 80u);
  EXPECT_EQ(get_u32(all.data(), 204), 0u);
  EXPECT_EQ(get_u32(all.data(), 208), 212u);
  ASSERT_EQ(dbv040__04_disc_eg_from_pgrp(&id, &client_), 0u);
  EXPECT_EQ(dbv040__04_disc_eg_from_pgrp(&id, &client_), 2u);

  // Moved to another port and back.
  ASSERT_EQ(dbv040__02_disc_eg_from_ans(&id, &client_), 0u);
  uint8_t rea[3] = {1, 2, 3};
  ASSERT_EQ(dbv040__02_conn_eg_to_ans(&id, rea, &client_), 0u);
}

TEST_F(Terminals, FieldWritesLandAtTheirFields) {
  auto t = viewtest::terminal(1001, 1, "201");
  ASSERT_EQ(dbv040__01_crt_endgeraet(t.data(), &client_), 0u);
  uint8_t reac[4] = {1, 2, 1, 0};
  uint32_t id = 1001;
  const viewtest::FieldCase cases[] = {
      {"vt_belzustand", dbv040__01_set_eg_vt_bel_zust, reac, 95, 1},
      {"bt_zustand", dbv040__01_set_eg_btzust, reac, 89, 1},
      {"vt_erlaubt", dbv040__07_set_vt_zugriff, reac, 131, 1},
      {"hw_eg_typ", dbv040__08_set_eg_hw_eg_typ, reac, 130, 1},
      {"hw_vers", dbv040__09_set_eg_hw_version, reac, 164, 3},
      {"sw_vers", dbv040__10_set_eg_sw_version, reac, 167, 3},
      {"betr_adapter", dbv040__11_set_endg_betr_adapt, reac, 12, 4},
      {"modem_mode", dbv040__12_set_endg_modem_mode, reac, 122, 1},
      {"auto_antw", dbv040__13_set_endg_auto_antw, reac, 123, 1},
      {"hayes_srg14", dbv040__14_set_endg_hayes_reg14, reac, 124, 1},
      {"term_mode", dbv040__15_set_endg_term_mode, reac, 125, 1},
      {"service_anfo by id", dbv040__16_set_serv_anfo, &id, 132, 1},
      {"service_anfo by reac", dbv040__18_set_sperr_anfo, reac, 132, 1},
      {"sperr_anfo_grund", dbv040__19_set_sperr_anfo_grund, reac, 160, 1},
  };
  viewtest::expect_field_writes(cases, std::size(cases), dbv040__01_get_endgeraet, reac, 180, &client_);
  uint8_t value = 0;
  ASSERT_EQ(dbv040__01_get_eg_vt_bel_zust(reac, &value, &client_), 0u);
  EXPECT_EQ(value, 'A');
  ASSERT_EQ(dbv040_06_get_endg_vt_erl(reac, &value, &client_), 0u);
  EXPECT_EQ(value, 'C');
}

class SubTypes : public ViewsDatabase {
 protected:
  void SetUp() override {
    ViewsDatabase::SetUp();
    viewtest::make_ports(&client_, 2);
    auto t = viewtest::terminal(1001, 1, "201");
    ASSERT_EQ(dbv040__01_crt_endgeraet(t.data(), &client_), 0u);
  }
  uint8_t reac_[4] = {1, 2, 1, 0};
};

TEST_F(SubTypes, IpDataIsFoundByMacAddressAndTellsItsTerminal) {
  std::array<uint8_t, 4 + 12> buffer{};
  std::memcpy(buffer.data(), reac_, 4);
  uint8_t mac[6] = {0, 1, 2, 3, 4, 5};
  std::memcpy(buffer.data() + 4, mac, 6);
  ASSERT_EQ(dbv047__01_crt_endg_ip(buffer.data(), &client_), 0u);
  EXPECT_EQ(dbv047__01_crt_endg_ip(buffer.data(), &client_), 4u);
  uint8_t reg[5] = {10, 0, 0, 7, 1};
  ASSERT_EQ(dbv047__01_set_eg_ip_reg(mac, reg, &client_), 0u);
  std::array<uint8_t, 12> ip{};
  ASSERT_EQ(dbv047__02_get_eg_ip(mac, ip.data(), &client_), 0u);
  EXPECT_EQ(0, std::memcmp(ip.data() + 6, reg, 5));

  uint8_t owner[4] = {};
  ASSERT_EQ(dbv047__03_get_eg_ip_reac(mac, owner, &client_), 0u);
  EXPECT_EQ(0, std::memcmp(owner, reac_, 4));
  ASSERT_EQ(dbv047__01_disc_egip_from_eg(mac, &client_), 0u);
  uint8_t untouched[4] = {9, 9, 9, 9};
  ASSERT_EQ(dbv047__03_get_eg_ip_reac(mac, untouched, &client_), 0u);
  EXPECT_EQ(untouched[0], 9u);
  ASSERT_EQ(dbv047__01_conn_egip_to_eg(mac, reac_, &client_), 0u);

  uint8_t missing_terminal[4 + 12] = {1, 2, 9, 0, 9};
  EXPECT_EQ(dbv047__01_crt_endg_ip(missing_terminal, &client_), 3u);
}

TEST_F(SubTypes, HandsetsWithoutTerminalAreLinkedListedAndUnlinked) {
  std::array<uint8_t, 90> pp{};
  platform::put_u16(pp.data(), 0, 17);
  std::memcpy(pp.data() + 70, "IPEI0000000017", 14);
  ASSERT_EQ(dbv049__03_crt_dn2_pp(pp.data(), &client_), 0u);
  uint16_t pp_nr = 17;

  auto list = list_block<12 + 112>();
  std::memset(list.data() + 12 + 96, 0x5A, 15);
  ASSERT_EQ(dbv049__04_dld_eg_dect2_ass_eg(nullptr, list.data(), 10, 0, &client_), 0u);
  ASSERT_EQ(get_u32(list.data(), 4), 1u);
  EXPECT_EQ(platform::get_u16(list.data(), 12), 17u);
  EXPECT_EQ(get_u32(list.data(), 12 + 92), 0u);
  EXPECT_EQ(list[12 + 96], 0x5Au);  // not written without a terminal

  ASSERT_EQ(dbv049__06_conn_dect2_to_eg(&pp_nr, reac_, &client_), 0u);
  ASSERT_EQ(dbv049__04_dld_eg_dect2_ass_eg(nullptr, list.data(), 10, 0, &client_), 0u);
  EXPECT_EQ(get_u32(list.data(), 12 + 92), 1u);
  EXPECT_EQ(0, std::memcmp(list.data() + 12 + 96, reac_, 4));
  EXPECT_EQ(list[12 + 100], 3u);
  EXPECT_EQ(0, std::memcmp(list.data() + 12 + 105, "201", 3));

  std::array<uint8_t, 19> div{};
  ASSERT_EQ(dbv049__06_get_eg_dect2_div(&pp_nr, div.data(), &client_), 0u);
  EXPECT_EQ(get_u32(div.data(), 0), 1u);
  EXPECT_EQ(platform::get_u16(div.data(), 4), 17u);
  EXPECT_EQ(0, std::memcmp(div.data() + 6, reac_, 4));
  EXPECT_EQ(0, std::memcmp(div.data() + 10, "201", 3));

  uint8_t ipei_port[15] = {};
  std::memcpy(ipei_port, "IPEI0000000017", 14);
  std::array<uint8_t, 8> terminal_id{};
  ASSERT_EQ(dbv049__07_get_eg_id_by_ipei(ipei_port, terminal_id.data(), &client_), 0u);
  EXPECT_EQ(get_u32(terminal_id.data(), 0), 1u);
  EXPECT_EQ(get_u32(terminal_id.data(), 4), 1001u);

  uint8_t detached = 1;
  ASSERT_EQ(dbv049__04_set_dn2_pp_detached(&pp_nr, &detached, &client_), 0u);
  ASSERT_EQ(dbv049__08_get_dn2_pp(&pp_nr, pp.data(), &client_), 0u);
  EXPECT_EQ(pp[89], 1u);
  ASSERT_EQ(dbv049__06_disc_dect2_from_eg(&pp_nr, &client_), 0u);
  EXPECT_EQ(dbv049__06_disc_dect2_from_eg(&pp_nr, &client_), 2u);
  ASSERT_EQ(dbv049__06_get_eg_dect2_div(&pp_nr, div.data(), &client_), 0u);
  EXPECT_EQ(get_u32(div.data(), 0), 0u);
  ASSERT_EQ(dbv049__08_get_dn2_pp(&pp_nr, pp.data(), &client_), 0u);  // unlinked, not deleted

  // A first-generation handset: the owner's fields after the handset number, nothing unlinked.
  std::array<uint8_t, 4 + 56> dect{};
  std::memcpy(dect.data(), reac_, 4);
  platform::put_u16(dect.data() + 4, 0, 5);
  ASSERT_EQ(dbv040__02_del_eg_utyp(reac_, &client_), 0u);
  ASSERT_EQ(dbv049__01_crt_endg_dect(dect.data(), &client_), 0u);
  uint16_t pp5 = 5;
  std::array<uint8_t, 13> div1{};
  ASSERT_EQ(dbv049__03_get_eg_dect_div(&pp5, div1.data(), &client_), 0u);
  EXPECT_EQ(platform::get_u16(div1.data(), 0), 5u);
  EXPECT_EQ(0, std::memcmp(div1.data() + 2, reac_, 4));
  EXPECT_EQ(div1[11], 3u);
}

TEST_F(SubTypes, AnalogueAndAlphaRecordsAreCreatedChangedAndDeleted) {
  std::array<uint8_t, 4 + 5> alpha{};
  std::memcpy(alpha.data(), reac_, 4);
  alpha[4] = 1;
  std::memcpy(alpha.data() + 5, reac_, 4);
  ASSERT_EQ(dbv048__02_crt_endg_alpha(alpha.data(), &client_), 0u);
  uint8_t typ = 7;
  ASSERT_EQ(dbv048__02_set_eg_alpha_typ(reac_, &typ, &client_), 0u);
  std::array<uint8_t, 5> read{};
  ASSERT_EQ(dbv048__02_get_endg_alpha(reac_, read.data(), &client_), 0u);
  EXPECT_EQ(read[0], 7u);
  ASSERT_EQ(dbv048__03_disc_alpha_from_eg(reac_, &client_), 0u);
  ASSERT_EQ(dbv048__02_del_endg_alpha(reac_, &client_), 0u);
  EXPECT_EQ(dbv048__02_get_endg_alpha(reac_, read.data(), &client_), 1u);

  // The analogue record is replaced through its terminal; nothing happens without one.
  uint8_t image[7] = {0, 1, 2, 1, 2, 1, 0};
  ASSERT_EQ(dbv048__01_set_eg_analog(reac_, image, &client_), 0u);
  std::array<uint8_t, 4 + 7> analog{};
  std::memcpy(analog.data(), reac_, 4);
  std::memcpy(analog.data() + 4, image, 7);
  ASSERT_EQ(dbv048__01_crt_endg_analog(analog.data(), &client_), 0u);
  image[2] = 9;
  ASSERT_EQ(dbv048__01_set_eg_analog(reac_, image, &client_), 0u);
  std::array<uint8_t, 274> sub{};
  ASSERT_EQ(dbv040__01_get_endg_untertyp(reac_, sub.data(), &client_), 0u);
  EXPECT_EQ(sub[184 + 2], 9u);

  // Served by a YR50 terminal on port 2.
  auto yr50 = viewtest::terminal(1002, 2, "202");
  ASSERT_EQ(dbv040__01_crt_endgeraet(yr50.data(), &client_), 0u);
  uint8_t yr50_reac[4] = {1, 2, 2, 0};
  std::array<uint8_t, 10> owner{};
  ASSERT_EQ(dbv048__01_get_yr50_from_eg_anal(reac_, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 0), 0u);
  ASSERT_EQ(dbv048__01_conn_anal_eg_to_yr50(reac_, yr50_reac, &client_), 0u);
  ASSERT_EQ(dbv048__01_get_yr50_from_eg_anal(reac_, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 0), 1u);
  EXPECT_EQ(0, std::memcmp(owner.data() + 4, yr50_reac, 4));
  auto served = list_block<16 + 4>();
  ASSERT_EQ(dbv040__15_get_eg_anal_from_yr50(yr50_reac, served.data(), &client_), 0u);
  EXPECT_EQ(get_u32(served.data(), 8), 1u);
  EXPECT_EQ(0, std::memcmp(served.data() + 16, reac_, 4));
  ASSERT_EQ(dbv048__01_disc_anal_eg_fr_yr50(reac_, &client_), 0u);
}

}  // namespace
