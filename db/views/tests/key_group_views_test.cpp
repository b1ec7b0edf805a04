// Keys, labels, function keys, deputies, add-on modules, teams, hunt groups, pick-up groups,
// multiple-line switchings and call lists through the views, against the engine and a real
// configuration database.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>

#include "database_fixture.h"
#include "dbv/views.h"
#include "platform/bytes.h"
#include "view_test_util.h"

namespace {

using platform::get_u16;
using platform::get_u32;
using platform::put_u32;
using viewtest::list_block;

// Two terminals on ports 1 and 2 of board (1, 2).
class WithTerminals : public ViewsDatabase {
 protected:
  // The base set-up has to run first, because the calls below already use client_. Ports come
  // before terminals, since a terminal is created on its port. The terminals get ids 1001 and 1002
  // and numbers 201 and 202, values the tests rely on. A failed assertion here keeps the test body
  // from running.
  void SetUp() override {
    ViewsDatabase::SetUp();
    viewtest::make_ports(&client_, 2);
    auto t1 = viewtest::terminal(1001, 1, "201");
    auto t2 = viewtest::terminal(1002, 2, "202");
    ASSERT_EQ(dbv040__01_crt_endgeraet(t1.data(), &client_), 0u);
    ASSERT_EQ(dbv040__01_crt_endgeraet(t2.data(), &client_), 0u);
  }
  // Four-byte terminal positions: frame 1, slot 2, the port and a last byte of 0. A key's position
  // is these four bytes plus the key number, which is how the five-byte react arrays in the tests
  // are made.
  uint8_t reac1_[4] = {1, 2, 1, 0};
  uint8_t reac2_[4] = {1, 2, 2, 0};
};

using Keys = WithTerminals;

// Takes one key through its label, its trunk group and the generic field access. The order matters
// at the end, where the key's delete gives 5 until its label is gone.
TEST_F(Keys, KeyWithLabelAndTrunkGroupIsReadChangedAndDeletedAfterItsLabel) {
  auto k = viewtest::key(2001, 1, 3);
  ASSERT_EQ(dbv041__01_crt_taste(k.data(), &client_), 0u);
  EXPECT_EQ(dbv041__01_crt_taste(k.data(), &client_), 4u);
  uint8_t react[5] = {1, 2, 1, 0, 3};
  uint8_t typ = 0;
  ASSERT_EQ(dbv041__01_get_taste_tastentyp(react, &typ, &client_), 0u);
  EXPECT_EQ(typ, 5u);
  uint8_t akustik[3] = {1, 2, 3};
  ASSERT_EQ(dbv041__09_set_akustik(react, akustik, &client_), 0u);
  std::array<uint8_t, 96> read{};
  ASSERT_EQ(dbv041__01_get_taste(react, read.data(), &client_), 0u);
  EXPECT_EQ(0, std::memcmp(read.data() + 82, akustik, 3));

  // The label carries its key's position, written into the caller's image by the view.
  std::array<uint8_t, 38> label{};
  std::memcpy(label.data(), "Sales", 5);
  ASSERT_EQ(dbv042__01_crt_beschriftung(label.data(), react, &client_), 0u);
  EXPECT_EQ(0, std::memcmp(label.data() + 33, react, 5));
  auto labels = list_block<16 + 38>();
  ASSERT_EQ(dbv042__01_get_beschriftung(react, labels.data(), &client_), 0u);
  ASSERT_EQ(get_u32(labels.data(), 8), 1u);
  EXPECT_STREQ(reinterpret_cast<char*>(labels.data() + 16), "Sales");
  // The position bytes from 33 on stay zero in this image. That the key's position is still read
  // back below shows that the update does not take them from the caller.
  std::array<uint8_t, 38> relabel{};
  std::memcpy(relabel.data(), "Support", 7);
  ASSERT_EQ(dbv042__01_set_beschriftung(react, relabel.data(), &client_), 0u);
  ASSERT_EQ(dbv042__01_get_beschriftung(react, labels.data(), &client_), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(labels.data() + 16), "Support");
  EXPECT_EQ(0, std::memcmp(labels.data() + 16 + 33, react, 5));

  // In a trunk group: the owner reads see it, the route read does not.
  std::array<uint8_t, 160> bundle{};
  put_u32(bundle.data(), 0, 70);
  bundle[133] = 9;
  ASSERT_EQ(dbv070__01_crt_buendel(bundle.data(), &client_), 0u);
  uint8_t bundle_nr = 9, no_bundle = 8;
  // The group is found by its number at byte 133, here 9, not by its id 70. Number 8 was not
  // created, so this link is refused and the key stays free for the next call.
  EXPECT_EQ(dbv041__01_conn_taste_to_bndl(react, &no_bundle, &client_), 3u);
  ASSERT_EQ(dbv041__01_conn_taste_to_bndl(react, &bundle_nr, &client_), 0u);
  std::array<uint8_t, 164> owner{};
  ASSERT_EQ(dbv041__01_get_taste_ass_bndl(react, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 0), 1u);
  EXPECT_EQ(get_u32(owner.data(), 4), 70u);
  // Two pairs of flag and value: the trunk group's flag at 0 with its number at 4, and the route's
  // flag at 8, which stays 0 because no route was linked.
  std::array<uint8_t, 16> both{};
  ASSERT_EQ(dbv041__15_get_taste_ass_bndllw(react, both.data(), &client_), 0u);
  EXPECT_EQ(get_u32(both.data(), 0), 1u);
  EXPECT_EQ(both[4], 9u);
  EXPECT_EQ(get_u32(both.data(), 8), 0u);
  auto div = list_block<340>();
  // The marker has to be set before the call. It covers the first eight route bytes behind the
  // flag at 284, which is 124 + 160, the end of the trunk group's image.
  std::memset(div.data() + 288, 0x5A, 8);
  ASSERT_EQ(dbv041__16_get_taste_ass_div2(react, div.data(), &client_), 0u);
  EXPECT_EQ(get_u32(div.data(), 4), 2001u);
  EXPECT_EQ(get_u32(div.data(), 100), 0u);
  EXPECT_EQ(get_u32(div.data(), 120), 1u);
  EXPECT_EQ(div[124 + 133], 9u);
  EXPECT_EQ(get_u32(div.data(), 284), 0u);
  EXPECT_EQ(div[288], 0x5Au);  // no route: its bytes stay
  EXPECT_EQ(get_u32(div.data(), 324), 340u);
  ASSERT_EQ(dbv041__01_disc_taste_from_bndl(react, &client_), 0u);
  EXPECT_EQ(dbv041__01_disc_taste_from_bndl(react, &client_), 2u);

  // The generic field views.
  uint8_t busy = 4;
  // The generic views take a number for the kind of key, the key, a number for the field and the
  // value. 64043 serves in both roles: as key kind together with react, and as a field, where the
  // read returns the same five bytes.
  ASSERT_EQ(dbv041__01_gen_set_taste_attr(64043, react, 64022, &busy, &client_), 0u);
  EXPECT_EQ(client_.previous_state_write, 1u);
  uint8_t back[8] = {};
  ASSERT_EQ(dbv041__01_gen_get_taste_attr(64043, react, 64022, back, &client_), 0u);
  EXPECT_EQ(back[0], 4u);
  ASSERT_EQ(dbv041__01_gen_get_taste_attr(64043, react, 64043, back, &client_), 0u);
  EXPECT_EQ(0, std::memcmp(back, react, 5));
  // A refused field number is answered with 0xFFFFFFFF, not with one of the small answer codes.
  // The call after the loop shows the same for a refused key kind, even on a read.
  for (uint32_t field : {64003u, 64005u, 64026u, 64000u, 64042u})
    EXPECT_EQ(dbv041__01_gen_set_taste_attr(64043, react, field, back, &client_), 0xFFFFFFFFu) << field;
  EXPECT_EQ(dbv041__01_gen_get_taste_attr(63137, react, 64022, back, &client_), 0xFFFFFFFFu);

  // The delete waits for the label.
  EXPECT_EQ(dbv041__01_del_taste(react, &client_), 5u);
  ASSERT_EQ(dbv042__01_del_beschriftung(react, &client_), 0u);
  ASSERT_EQ(dbv041__01_del_taste(react, &client_), 0u);
  EXPECT_EQ(dbv041__01_get_taste(react, read.data(), &client_), 1u);
}

TEST_F(Keys, FunctionKeysDeputiesAndAddOnModules) {
  std::array<uint8_t, 16> fkey{};
  put_u32(fkey.data(), 0, 3001);
  std::memcpy(fkey.data() + 6, reac1_, 4);
  fkey[10] = 1;
  ASSERT_EQ(dbv044__01_crt_f_taste(fkey.data(), &client_), 0u);
  uint8_t react[5] = {1, 2, 1, 0, 1};
  std::array<uint8_t, 38> label{};
  ASSERT_EQ(dbv042__02_crt_f_beschriftung(label.data(), react, &client_), 0u);
  EXPECT_EQ(dbv044__01_del_f_taste(react, &client_), 5u);
  uint32_t id = 3001;
  std::array<uint8_t, 16> read{};
  ASSERT_EQ(dbv044__02_get_f_taste_by_id(&id, read.data(), &client_), 0u);
  EXPECT_EQ(read, fkey);
  // The plain delete was refused because of the label. The forced one goes through and takes the
  // label along, as the label read answering 1 shows.
  ASSERT_EQ(dbv044__02_del_f_taste_forced(react, &client_), 0u);
  EXPECT_EQ(dbv044__01_get_f_taste(react, read.data(), &client_), 1u);
  auto labels = list_block<16 + 38>();
  EXPECT_EQ(dbv042__02_get_f_beschriftung(react, labels.data(), &client_), 1u);

  // Two five-byte halves, one for each terminal. The ordinary read is given the start of the
  // record, the other read the second half, hence the + 5 below.
  std::array<uint8_t, 10> deputy{1, 2, 1, 0, 1, 1, 2, 2, 0, 5};
  ASSERT_EQ(dbv045__01_crt_vertretung(deputy.data(), &client_), 0u);
  EXPECT_EQ(dbv045__01_crt_vertretung(deputy.data(), &client_), 4u);
  std::array<uint8_t, 10> found{};
  ASSERT_EQ(dbv045__02_get_vertretung_fremd(deputy.data() + 5, found.data(), &client_), 0u);
  EXPECT_EQ(found, deputy);
  ASSERT_EQ(dbv045__01_del_vertretung(deputy.data(), &client_), 0u);
  EXPECT_EQ(dbv045__01_get_vertretung(deputy.data(), found.data(), &client_), 1u);

  std::array<uint8_t, 205> module{};
  std::memcpy(module.data() + 3, reac1_, 4);
  std::memcpy(module.data() + 7, "Key 1", 5);
  ASSERT_EQ(dbv046__01_crt_beistellung(module.data(), &client_), 0u);
  uint8_t contrast[3] = {4, 5, 6};
  ASSERT_EQ(dbv046__01_set_kontrast(reac1_, contrast, &client_), 0u);
  std::array<uint8_t, 205> module_read{};
  ASSERT_EQ(dbv046__01_get_beistellung(reac1_, module_read.data(), &client_), 0u);
  EXPECT_EQ(0, std::memcmp(module_read.data(), contrast, 3));
  EXPECT_EQ(0, std::memcmp(module_read.data() + 7, "Key 1", 5));
  // module still has zeros in its first three bytes, so this whole-record write also puts the
  // contrast 4, 5, 6 back to zero. The full comparison afterwards depends on that.
  module[194] = 'Z';
  ASSERT_EQ(dbv046__02_set_beistellung(reac1_, module.data(), &client_), 0u);
  ASSERT_EQ(dbv046__01_get_beistellung(reac1_, module_read.data(), &client_), 0u);
  EXPECT_EQ(module_read, module);
  ASSERT_EQ(dbv046__01_del_beistellung(reac1_, &client_), 0u);

  // Keys listed by identifier with their barring groups.
  for (uint8_t n = 1; n <= 3; ++n) {
    auto k = viewtest::key(2000u + n, 2, n);
    k[25] = static_cast<uint8_t>(10 + n);
    ASSERT_EQ(dbv041__01_crt_taste(k.data(), &client_), 0u);
  }
  auto list = list_block<12 + 2 * 16>();
  // With 2 as last argument and no start key the walk runs from the highest id downwards. There is
  // room for two records of 16 bytes, so 2003 and 2002 come out and 2001 is left. In the first
  // record the position starts at 12 + 4, which puts the key number at 20.
  ASSERT_EQ(dbv041__01_dld_get_taste_sperre(nullptr, list.data(), 10, 2, &client_), 0u);
  ASSERT_EQ(get_u32(list.data(), 4), 2u);
  EXPECT_EQ(get_u32(list.data(), 12), 2003u);
  EXPECT_EQ(list[12 + 4 + 4], 3u);  // key number in react
  EXPECT_EQ(list[12 + 15], 13u);
  EXPECT_EQ(get_u32(list.data(), 28), 2002u);
}

using Groups = WithTerminals;

// Both terminals join team 50 and leave it in different ways: the first through a disconnect, the
// second when the team itself is deleted.
TEST_F(Groups, TeamMembershipsAreLinkedListedAndCascadedWithTheTeam) {
  std::array<uint8_t, 12> team{};
  put_u32(team.data(), 0, 50);
  team[6] = 1;
  team[7] = 4;
  ASSERT_EQ(dbv052__01_crt_team(team.data(), &client_), 0u);
  uint32_t team_id = 50, missing_team = 51;
  // These two bytes belong to the link, not to the terminal or the team. They come back at the
  // start of the member record: 1 and 7 for the first terminal.
  uint8_t m1[2] = {1, 7}, m2[2] = {2, 8};
  EXPECT_EQ(dbv040__01_conn_eg_to_team(m1, reac1_, &missing_team, &client_), 3u);
  ASSERT_EQ(dbv040__01_conn_eg_to_team(m1, reac1_, &team_id, &client_), 0u);
  ASSERT_EQ(dbv040__01_conn_eg_to_team(m2, reac2_, &team_id, &client_), 0u);

  auto members = list_block<16 + 12 * 2>();
  ASSERT_EQ(dbv052__04_get_team_ass_eg(&team_id, members.data(), &client_), 0u);
  ASSERT_EQ(get_u32(members.data(), 8), 2u);
  EXPECT_EQ(members[16], 1u);
  EXPECT_EQ(members[17], 7u);
  EXPECT_EQ(0, std::memcmp(members.data() + 18, reac1_, 4));
  // A member record is 12 bytes: the two link bytes, the terminal's position at 2 and its id at 8.
  // The second record therefore begins at 16 + 12 = 28.
  EXPECT_EQ(get_u32(members.data(), 16 + 8), 1001u);
  EXPECT_EQ(get_u32(members.data(), 28 + 8), 1002u);

  auto teams = list_block<16 + 8>();
  ASSERT_EQ(dbv040__10_get_eg_ass_team_div1(reac1_, teams.data(), &client_), 0u);
  EXPECT_EQ(get_u32(teams.data(), 4), 16u);  // this block's own head order
  EXPECT_EQ(get_u32(teams.data(), 8), 1u);
  EXPECT_EQ(get_u32(teams.data(), 12), 0u);
  EXPECT_EQ(get_u32(teams.data(), 16), 50u);
  EXPECT_EQ(teams[20], 4u);

  std::array<uint8_t, 198> info{};
  uint8_t par_id_rnr[6] = {'2', '0', '1', 0, 0, 0};
  ASSERT_EQ(dbv040__02_get_endg_info(par_id_rnr, info.data(), &client_), 0u);
  EXPECT_EQ(get_u32(info.data(), 0), 1001u);
  EXPECT_EQ(get_u32(info.data(), 180), 1u);
  EXPECT_EQ(get_u32(info.data(), 184), 50u);
  EXPECT_EQ(info[196], 1u);

  uint16_t timer = 300;
  ASSERT_EQ(dbv052__02_set_parken_timer(&team_id, &timer, &client_), 0u);
  auto list = list_block<12 + 12>();
  ASSERT_EQ(dbv052__01_dld_team_by_teamnr(nullptr, list.data(), 5, 0, &client_), 0u);
  ASSERT_EQ(get_u32(list.data(), 4), 1u);
  EXPECT_EQ(get_u16(list.data(), 12 + 4), 300u);

  // One membership leaves through its terminal; the team's delete takes the other along.
  EXPECT_EQ(dbv040__01_disc_eg_from_team(reac1_, &missing_team, &client_), 1u);
  ASSERT_EQ(dbv040__01_disc_eg_from_team(reac1_, &team_id, &client_), 0u);
  EXPECT_EQ(dbv040__01_disc_eg_from_team(reac1_, &team_id, &client_), 2u);
  uint8_t team_nr = 1;
  ASSERT_EQ(dbv052__01_del_team(&team_nr, &client_), 0u);
  EXPECT_EQ(dbv052__05_get_team_by_id(&team_id, team.data(), &client_), 1u);
  ASSERT_EQ(dbv040__10_get_eg_ass_team_div1(reac2_, teams.data(), &client_), 0u);
  EXPECT_EQ(get_u32(teams.data(), 8), 0u);
}

// Group 60 gets a terminal at position 1 and a key at position 2. The test follows both members
// through the combined read, the member views, the download and the group's delete.
TEST_F(Groups, HuntGroupWithTerminalAndKeyMembers) {
  std::array<uint8_t, 28> group{};
  put_u32(group.data(), 0, 60);
  std::memcpy(group.data() + 8, "700", 3);
  ASSERT_EQ(dbv060__01_crt_sas(group.data(), &client_), 0u);
  uint8_t sas_rnr[5] = {'7', '0', '0', 0, 0};
  auto k = viewtest::key(2001, 2, 5);
  ASSERT_EQ(dbv041__01_crt_taste(k.data(), &client_), 0u);
  uint8_t react[5] = {1, 2, 2, 0, 5};

  std::array<uint8_t, 12> member{};
  put_u32(member.data(), 0, 60);
  member[4] = 1;
  member[7] = 1;  // ber_heraussch
  ASSERT_EQ(dbv060__01_conn_sas_to_endg(member.data(), sas_rnr, reac1_, &client_), 0u);
  member[4] = 2;
  uint8_t no_reac[4] = {1, 2, 9, 0};
  // Port 9 carries no terminal, so the link is refused. Position 2 must still be free afterwards,
  // because the key takes it in the next call with the same image.
  EXPECT_EQ(dbv060__01_conn_sas_to_endg(member.data(), sas_rnr, no_reac, &client_), 3u);
  ASSERT_EQ(dbv060__02_conn_sas_to_taste(member.data(), sas_rnr, react, &client_), 0u);

  uint32_t group_id = 60;
  // The head is 56 bytes, a key member takes 26 and a terminal member 11. Keys come first at 56,
  // the terminals at 56 + 26 = 82, and the head gives these two offsets at 48 and 52.
  auto block = list_block<56 + 26 + 11>();
  ASSERT_EQ(dbv060__05_get_sas_eg_taste_pos(&group_id, block.data(), &client_), 0u);
  EXPECT_EQ(0, std::memcmp(block.data() + 4 + 8, "700", 3));
  EXPECT_EQ(get_u32(block.data(), 36), 1u);
  EXPECT_EQ(get_u32(block.data(), 44), 1u);
  EXPECT_EQ(get_u32(block.data(), 48), 56u);
  EXPECT_EQ(get_u32(block.data(), 52), 82u);
  EXPECT_EQ(block[56], 2u);  // key member's position
  EXPECT_EQ(0, std::memcmp(block.data() + 56 + 4, react, 5));
  EXPECT_EQ(block[56 + 11], 5u);  // the key's type
  EXPECT_EQ(block[82], 1u);
  EXPECT_EQ(block[82 + 2], 1u);
  EXPECT_EQ(0, std::memcmp(block.data() + 82 + 4, reac1_, 4));
  // With room for the key member alone, the terminal member moves from the stored count at 44 to
  // the not-fitting count at 40. The call still answers 0.
  auto small = list_block<56 + 26>();
  ASSERT_EQ(dbv060__05_get_sas_eg_taste_pos(&group_id, small.data(), &client_), 0u);
  EXPECT_EQ(get_u32(small.data(), 36), 1u);
  EXPECT_EQ(get_u32(small.data(), 40), 1u);  // the terminal member did not fit
  EXPECT_EQ(get_u32(small.data(), 44), 0u);

  // A member key is the group id in four bytes, lowest byte first, followed by the position, so 60
  // stands in the first byte.
  uint8_t key_member[8] = {60, 0, 0, 0, 2, 0, 0, 0}, terminal_member[8] = {60, 0, 0, 0, 1, 0, 0, 0};
  std::array<uint8_t, 9> owner{};
  ASSERT_EQ(dbv061__02_get_taste_react(terminal_member, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 0), 0u);
  ASSERT_EQ(dbv061__02_get_taste_react(key_member, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 0), 1u);
  EXPECT_EQ(0, std::memcmp(owner.data() + 4, react, 5));
  uint8_t out = 1;
  ASSERT_EQ(dbv040__17_set_sas_herausgesch(reac1_, &out, &client_), 0u);
  auto members = list_block<16 + 2 * 12>();
  ASSERT_EQ(dbv061__01_dld_sas_tln(nullptr, members.data(), 5, 0, &client_), 0u);
  ASSERT_EQ(get_u32(members.data(), 4), 2u);
  EXPECT_EQ(members[12 + 5], 1u);  // both fields of the terminal member
  EXPECT_EQ(members[12 + 6], 1u);
  EXPECT_EQ(members[24 + 5], 0u);

  auto groups = list_block<16 + 28>();
  // This download leaves the word at 4 alone and puts its count at 8 and its first record at 16.
  // The marker has to be set beforehand to show it.
  put_u32(groups.data(), 4, 0xABCD);
  ASSERT_EQ(dbv060__01_dld_get_sas_by_id(nullptr, groups.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(get_u32(groups.data(), 4), 0xABCDu);
  EXPECT_EQ(get_u32(groups.data(), 8), 1u);
  EXPECT_EQ(get_u32(groups.data(), 16), 60u);

  uint8_t other_react[5] = {1, 2, 2, 0, 6};
  EXPECT_EQ(dbv060__02_disc_sas_from_taste(sas_rnr, other_react, &client_), 1u);
  ASSERT_EQ(dbv060__02_disc_sas_from_taste(sas_rnr, react, &client_), 0u);
  EXPECT_EQ(dbv060__02_disc_sas_from_taste(sas_rnr, react, &client_), 2u);

  // The group's delete waits for its auto-attendant system and takes its members along.
  std::array<uint8_t, 92> system{};
  put_u32(system.data(), 0, 85);
  ASSERT_EQ(dbv067__01_crt_aa_system(system.data(), &client_), 0u);
  uint32_t system_id = 85;
  ASSERT_EQ(dbv067__01_conn_aa_sys_to_sas(&system_id, &group_id, &client_), 0u);
  EXPECT_EQ(dbv060__01_del_sas(sas_rnr, &client_), 5u);
  ASSERT_EQ(dbv067__01_disc_aa_sys_sas(&system_id, &client_), 0u);
  ASSERT_EQ(dbv060__01_del_sas(sas_rnr, &client_), 0u);
  EXPECT_EQ(dbv061__01_del_sas_tln(terminal_member, &client_), 1u);
}

TEST_F(Groups, PickUpGroupsMultipleSwitchingsMessagesAndCallLists) {
  std::array<uint8_t, 8> pgrp{};
  put_u32(pgrp.data(), 0, 80);
  pgrp[4] = 3;
  ASSERT_EQ(dbv062__01_crt_pickup_grp(pgrp.data(), &client_), 0u);
  uint32_t pgrp_id = 80, t1 = 1001, k1 = 2001;
  auto k = viewtest::key(2001, 1, 1);
  std::memcpy(k.data() + 36, "555", 3);
  ASSERT_EQ(dbv041__01_crt_taste(k.data(), &client_), 0u);
  ASSERT_EQ(dbv040__04_conn_eg_to_pgrp(&t1, &pgrp_id, &client_), 0u);
  ASSERT_EQ(dbv041__05_conn_taste_to_pgrp(&k1, &pgrp_id, &client_), 0u);
  // 28 bytes of head, one terminal record of 13 and one key record of 10. The terminals start at
  // 28, the keys at 28 + 13 = 41. The number lies at + 8 in a terminal record and at + 5 in a key
  // record.
  auto block = list_block<28 + 13 + 10>();
  ASSERT_EQ(dbv062__03_get_eg_taste_div1(&pgrp_id, block.data(), &client_), 0u);
  EXPECT_EQ(get_u32(block.data(), 8), 1u);
  EXPECT_EQ(get_u32(block.data(), 12), 28u);
  EXPECT_EQ(0, std::memcmp(block.data() + 28, reac1_, 4));
  EXPECT_EQ(0, std::memcmp(block.data() + 28 + 8, "201", 3));
  EXPECT_EQ(get_u32(block.data(), 20), 1u);
  EXPECT_EQ(get_u32(block.data(), 24), 41u);
  EXPECT_EQ(0, std::memcmp(block.data() + 41 + 5, "555", 3));
  std::array<uint8_t, 12> owner{};
  ASSERT_EQ(dbv041__14_get_taste_ass_pgrp(&k1, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 0), 1u);
  uint8_t pgrp_nr = 3;
  ASSERT_EQ(dbv062__01_get_pickup_grp(&pgrp_nr, pgrp.data(), &client_), 0u);
  auto groups = list_block<12 + 8>();
  ASSERT_EQ(dbv062__01_dld_get_pgrp_by_id(nullptr, groups.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(get_u32(groups.data(), 4), 1u);
  EXPECT_EQ(get_u32(groups.data(), 12), 80u);
  ASSERT_EQ(dbv040__04_disc_eg_from_pgrp(&t1, &client_), 0u);
  ASSERT_EQ(dbv041__05_disc_taste_from_pgrp(&k1, &client_), 0u);
  ASSERT_EQ(dbv062__01_del_pickup_grp(&pgrp_nr, &client_), 0u);
  EXPECT_EQ(dbv062__02_get_pgrp_by_id(&pgrp_id, pgrp.data(), &client_), 1u);

  // A multiple switching with a key whose attendant state is compared.
  std::array<uint8_t, 16> mfs{};
  put_u32(mfs.data(), 0, 90);
  std::memcpy(mfs.data() + 4, "800", 3);
  ASSERT_EQ(dbv064__01_crt_mfs(mfs.data(), &client_), 0u);
  uint8_t react[5] = {1, 2, 1, 0, 1};
  uint32_t mfs_id = 90;
  ASSERT_EQ(dbv041__01_conn_taste_to_mfs(react, &mfs_id, &client_), 0u);
  uint8_t busy = 2;
  ASSERT_EQ(dbv041__01_set_taste_vt_bel_zus(react, &busy, &client_), 0u);
  uint8_t mfs_rnr[5] = {'8', '0', '0', 0, 0};
  // Both searches compare the state stored with the key, which is 2. Asking for 2 finds the key's
  // position, asking for 0 gives an empty list with answer 0.
  auto matches = list_block<16 + 8>();
  ASSERT_EQ(dbv064__06_fget_taste_vt_div1(mfs_rnr, &busy, matches.data(), &client_), 0u);
  ASSERT_EQ(get_u32(matches.data(), 8), 1u);
  EXPECT_EQ(0, std::memcmp(matches.data() + 16, react, 5));
  uint8_t idle = 0;
  ASSERT_EQ(dbv064__04_fget_taste_vtbelzust(mfs_rnr, &idle, matches.data(), &client_), 0u);
  EXPECT_EQ(get_u32(matches.data(), 8), 0u);
  std::array<uint8_t, 20> mfs_owner{};
  ASSERT_EQ(dbv041__02_get_taste_ass_mfs(react, mfs_owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(mfs_owner.data(), 4), 90u);
  ASSERT_EQ(dbv041__01_disc_taste_from_mfs(react, &client_), 0u);
  uint8_t master_typ = 2;
  ASSERT_EQ(dbv064__04_set_mfs_typ_by_id(&mfs_id, &master_typ, &client_), 0u);
  auto switchings = list_block<12 + 16>();
  ASSERT_EQ(dbv064__01_dld_mfs(nullptr, switchings.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(switchings[12 + 14], 2u);
  ASSERT_EQ(dbv064__01_del_mfs(mfs_rnr, &client_), 0u);
  EXPECT_EQ(dbv064__01_get_mfs(mfs_rnr, mfs.data(), &client_), 1u);

  // A message for a port without a terminal keeps nothing.
  std::array<uint8_t, 64> msg{};
  msg[58] = 1;
  msg[59] = 2;
  msg[60] = 9;
  EXPECT_EQ(dbv055__01_crt_message(msg.data(), &client_), 3u);
  uint8_t reacm[5] = {1, 2, 9, 0, 0};
  EXPECT_EQ(dbv055__01_get_message(reacm, msg.data(), &client_), 1u);

  // Call-list entries: written with the state-write flag, listed and cleared with the lists.
  for (uint8_t n = 1; n <= 2; ++n) {
    std::array<uint8_t, 40> entry{};
    std::memcpy(entry.data() + 30, reac1_, 4);
    // An entry's key is the terminal's position plus this byte. The two entries differ only here,
    // and reace addresses the second one.
    entry[34] = n;
    ASSERT_EQ(dbv065__01_crt_anruf(entry.data(), &client_), 0u);
    EXPECT_EQ(client_.previous_state_write, 1u);
  }
  uint8_t reace[5] = {1, 2, 1, 0, 2};
  // A four-byte value with its lowest byte first, and one more byte: 78 56 34 12 reads as
  // 0x12345678 at entry byte 0, and the 3 lands at 29.
  uint8_t count_time[5] = {0x78, 0x56, 0x34, 0x12, 3};
  ASSERT_EQ(dbv065__02_set_anruf_count_time(reace, count_time, &client_), 0u);
  auto calls = list_block<16 + 40>();
  ASSERT_EQ(dbv040__12_get_eg_ass_anruf(reac1_, calls.data(), &client_), 0u);
  EXPECT_EQ(get_u32(calls.data(), 4), 1u);  // one did not fit
  EXPECT_EQ(get_u32(calls.data(), 8), 1u);
  EXPECT_EQ(get_u32(calls.data(), 16), 0x12345678u);  // newest first
  EXPECT_EQ(calls[16 + 29], 3u);
  ASSERT_EQ(dbv040__03_del_eg_eintr_listen(&t1, &client_), 0u);
  EXPECT_EQ(dbv065__01_del_anruf(reace, &client_), 1u);
}

TEST_F(Groups, FieldWritesOfHuntGroupsAndTheirMembersLandAtTheirFields) {
  std::array<uint8_t, 28> group{};
  put_u32(group.data(), 0, 60);
  std::memcpy(group.data() + 8, "700", 3);
  ASSERT_EQ(dbv060__01_crt_sas(group.data(), &client_), 0u);
  uint32_t id = 60;
  uint8_t sas_rnr[5] = {'7', '0', '0', 0, 0};
  // A case gives a label, the view, its key, the record byte where the value lands and its size.
  // Most are keyed by id, but appl_sperr takes the group's number, so the cases have to run before
  // the group is renumbered.
  const viewtest::FieldCase groups[] = {
      {"minrufzeit", dbv060__06_set_minrufzeit, &id, 6, 2},
      {"letzt_bel_tlnpos", dbv060__04_set_belpos, &id, 15, 1},
      {"appl_sperr", dbv060__05_set_appl_sperr, sas_rnr, 16, 1},
      {"anruf_schutz", dbv060__07_set_anruf_schutz, &id, 19, 1},
      {"vt_bel_zust", dbv060__08_set_sas_vt_bel_zust, &id, 20, 1},
      {"sas_typ", dbv060__09_set_sas_typ, &id, 18, 1},
      {"ws_fuellstand", dbv060__10_set_ws_fuellstand, &id, 26, 1},
      {"ws_div_1 and ws_div_2", dbv060__11_set_sas_ws_div2, &id, 25, 1},
  };
  viewtest::expect_field_writes(groups, std::size(groups), dbv060__04_get_sas_by_id, &id, 28, &client_);
  // The two bytes do not land side by side: the first goes to 25, the second to 27, and 26 between
  // them belongs to ws_fuellstand.
  uint8_t div2[2] = {7, 8};
  ASSERT_EQ(dbv060__11_set_sas_ws_div2(&id, div2, &client_), 0u);
  ASSERT_EQ(dbv060__04_get_sas_by_id(&id, group.data(), &client_), 0u);
  EXPECT_EQ(group[25], 7u);
  EXPECT_EQ(group[27], 8u);

  // Three fields at once; a group number another group holds changes none of them.
  uint8_t div1[7] = {'7', '1', '0', 0, 0, 1, 2};
  ASSERT_EQ(dbv060__03_set_sas_rnr_div1(&id, div1, &client_), 0u);
  std::array<uint8_t, 28> other{};
  put_u32(other.data(), 0, 61);
  std::memcpy(other.data() + 8, "720", 3);
  ASSERT_EQ(dbv060__01_crt_sas(other.data(), &client_), 0u);
  uint8_t taken[7] = {'7', '2', '0', 0, 0, 3, 4};
  EXPECT_EQ(dbv060__03_set_sas_rnr_div1(&id, taken, &client_), 4u);
  ASSERT_EQ(dbv060__04_get_sas_by_id(&id, group.data(), &client_), 0u);
  // The refused write carried 3 and 4 in its last two bytes. Comparing all seven bytes with div1
  // shows that the taken number held those back as well.
  EXPECT_EQ(0, std::memcmp(group.data() + 8, div1, 7));

  std::array<uint8_t, 12> member{};
  put_u32(member.data(), 0, 60);
  member[4] = 1;
  // The group has had the number 710 since the write above, so sas_rnr with 700 no longer names
  // it.
  uint8_t new_rnr[5] = {'7', '1', '0', 0, 0};
  ASSERT_EQ(dbv060__01_conn_sas_to_endg(member.data(), new_rnr, reac1_, &client_), 0u);
  uint8_t member_key[8] = {60, 0, 0, 0, 1, 0, 0, 0};
  const viewtest::FieldCase members[] = {
      {"herausgeschaltet", dbv061__01_set_herausgeschaltet, member_key, 5, 1},
      {"ueberall_heraus", dbv061__02_set_ueberall_heraus, member_key, 6, 1},
      {"ber_heraussch", dbv061__03_set_ber_heraussch, member_key, 7, 1},
      {"draengeln_akustik", dbv061__04_set_draengeln_akustik, member_key, 8, 1},
  };
  // Members have no record read; their download serves as one.
  auto read_member = [](const void*, void* out, dbv_client_t* client) -> uint32_t {
    auto list = list_block<12 + 12>();
    uint32_t result = dbv061__01_dld_sas_tln(nullptr, list.data(), 1, 0, client);
    if (result == 0) std::memcpy(out, list.data() + 12, 12);
    return result;
  };
  viewtest::expect_field_writes(members, std::size(members), read_member, nullptr, 12, &client_);
  std::array<uint8_t, 8> owner{};
  ASSERT_EQ(dbv061__03_get_eg_reac(member_key, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 0), 1u);
  EXPECT_EQ(0, std::memcmp(owner.data() + 4, reac1_, 4));
  // Disconnecting frees the member from its terminal but keeps the member record, so the delete
  // after it still finds something to remove.
  ASSERT_EQ(dbv061__02_disc_from_endg(member_key, &client_), 0u);
  ASSERT_EQ(dbv061__01_del_sas_tln(member_key, &client_), 0u);
}

}  // namespace
