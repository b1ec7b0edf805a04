// Alarm, account, general-data, macro, PIN and computer-interface views, and the user, group,
// voice-box and ACD views, against the engine and a real configuration database.
#include <gtest/gtest.h>

#include "database_fixture.h"
#include "view_test_support.h"

namespace {

using viewtest::Bytes;
using viewtest::list_block;

// Adds nothing to the shared database fixture. It only gives these tests a suite of their own, and
// client_ comes from the base class.
class AccountViews : public ViewsDatabase {};

TEST_F(AccountViews, WakeUpAlarmsAndTheirAdministration) {
  // Records are built as raw bytes: each setter takes an offset and a value, so the offsets used
  // here are the record layout. Offset 0 holds the key, which is why admin_key is 1 below.
  Bytes admin = Bytes(10).u16(0, 1).u16(4, 50);
  ASSERT_EQ(dbv201__01_crt_allg_walarm(admin.data(), &client_), 0u);
  admin.u16(2, 3).u16(6, 3);
  uint16_t admin_key = 1;
  ASSERT_EQ(dbv201__01_set_allg_walarm(&admin_key, admin.data(), &client_), 0u);
  Bytes read(10);
  ASSERT_EQ(dbv201__01_get_allg_walarm(&admin_key, read.data(), &client_), 0u);
  // Compares all ten bytes, so the two values changed for the update and the untouched value 50 at
  // offset 4 are checked together.
  EXPECT_EQ(read.b, admin.b);

  Bytes alarm = Bytes(12).u32(0, 630).u16(4, 7).text(6, "2034");
  ASSERT_EQ(dbv202__01_crt_weckalarm(alarm.data(), &client_), 0u);
  // The same record a second time: result 4 reports that the key, here the 7 at offset 4, already
  // exists. The first alarm stays as it was.
  EXPECT_EQ(dbv202__01_crt_weckalarm(alarm.data(), &client_), 4u);
  uint16_t index = 7;
  // Only the value at offset 0 changes. The key at offset 4 must stay 7, because the update
  // addresses the record through index.
  alarm.u32(0, 645);
  ASSERT_EQ(dbv202__01_set_weckalarm(&index, alarm.data(), &client_), 0u);
  Bytes got(12);
  ASSERT_EQ(dbv202__01_get_weckalarm(&index, got.data(), &client_), 0u);
  EXPECT_EQ(got.get32(0), 645u);
  ASSERT_EQ(dbv202__01_del_weckalarm(&index, &client_), 0u);
  // Result 1 means not found. The tests use it after a delete to prove that the record is really
  // gone.
  EXPECT_EQ(dbv202__01_get_weckalarm(&index, got.data(), &client_), 1u);
}

TEST_F(AccountViews, AccountsByNumberAndByCostCentre) {
  // Account numbers are unique while cost centre 10 occurs twice, so the two list orders tested
  // below give different sequences.
  const uint32_t accounts[][2] = {{20, 1}, {10, 2}, {10, 3}};  // cost centre, account number
  for (const auto& a : accounts) {
    Bytes account = Bytes(20).u32(0, a[0]).u32(4, a[1]).u8(8, 'K');
    ASSERT_EQ(dbv205__01_crt_konto(account.data(), &client_), 0u);
  }
  // The right account number with another cost centre is not found.
  Bytes key = Bytes(8).u32(0, 10).u32(4, 1), read(20);
  // Account 1 exists only under cost centre 20, so the pair 10/1 matches nothing although each
  // half of it occurs in the table.
  EXPECT_EQ(dbv205__01_get_konto(key.data(), read.data(), &client_), 1u);
  key.u32(0, 20);
  ASSERT_EQ(dbv205__01_get_konto(key.data(), read.data(), &client_), 0u);
  // The record just read is changed in one byte and written back whole. Starting from an empty
  // buffer would overwrite the other fields.
  read.u8(9, 'T');
  ASSERT_EQ(dbv205__01_set_konto(key.data(), read.data(), &client_), 0u);
  uint32_t number = 1;
  Bytes by_number(20);
  // The second access path needs the account number alone. Seeing the 'T' here shows that both
  // paths reach the same row.
  ASSERT_EQ(dbv205__02_get_konto_nr(&number, by_number.data(), &client_), 0u);
  EXPECT_EQ(by_number.b[9], 'T');

  // A list block is a 12-byte header followed by the records, with the number delivered at offset
  // 4. This one has room for exactly three accounts of 20 bytes.
  Bytes list = list_block(12 + 3 * 20);
  ASSERT_EQ(dbv205__01_dld_konto_by_nr(nullptr, list.data(), 10, 0, &client_), 0u);
  ASSERT_EQ(list.get32(4), 3u);
  // In order of number the first record is account 1, although it was created first with the
  // highest cost centre. Its number sits 4 bytes into the record, hence 12 + 4.
  EXPECT_EQ(list.get32(12 + 4), 1u);
  // Sorted by cost centre and then by number the sequence is 10/2, 10/3, 20/1. The third record
  // starts at 12 + 2 * 20 = 52, where its cost centre 20 is expected.
  ASSERT_EQ(dbv205__02_dld_konto_by_kst(nullptr, list.data(), 10, 0, &client_), 0u);
  EXPECT_EQ(list.get32(12), 10u);
  EXPECT_EQ(list.get32(12 + 4), 2u);
  EXPECT_EQ(list.get32(52), 20u);
  // A block of 12 bytes: nothing delivered, result 0.
  Bytes empty = list_block(12);
  ASSERT_EQ(dbv205__01_dld_konto_by_nr(nullptr, empty.data(), 10, 0, &client_), 0u);
  EXPECT_EQ(empty.get32(4), 0u);

  // Deletes through the number alone, without the cost centre that the other key needs.
  ASSERT_EQ(dbv205__02_del_konto_nr(&number, &client_), 0u);
  EXPECT_EQ(dbv205__02_get_konto_nr(&number, by_number.data(), &client_), 1u);
}

TEST_F(AccountViews, GeneralDataBlocksAndMacros) {
  Bytes block(130);
  block.u16(0, 4);
  // The cast keeps the low eight bits, so i = 37 gives 259 and is stored as 3. The 128 values are
  // all different, so a shifted or swapped byte in the block would show up in the comparison.
  for (int i = 0; i < 128; ++i) block.u8(2 + i, static_cast<uint8_t>(i * 7));
  ASSERT_EQ(dbv211__01_crt_allg_gp_daten(block.data(), &client_), 0u);
  uint16_t id = 4;
  // Offset 129 is the last byte of the block; it held 127 * 7 = 889, stored as 121. Changing just
  // this one shows that the update writes the block to its very end.
  block.u8(129, 0xFF);
  ASSERT_EQ(dbv211__01_set_allg_gp_daten(&id, block.data(), &client_), 0u);
  Bytes read(130);
  ASSERT_EQ(dbv211__01_get_allg_gp_daten(&id, read.data(), &client_), 0u);
  EXPECT_EQ(read.b, block.b);

  // The 255 characters cover offsets 2 to 256, so the longest text used here ends just before the
  // byte at 258. A text cut short or running over would break the full comparison further down.
  Bytes macro = Bytes(260).u16(0, 9).text(2, std::string(255, 'm')).u8(258, 2);
  ASSERT_EQ(dbv212__01_crt_ci_makro(macro.data(), &client_), 0u);
  uint16_t nr = 9;
  macro.u8(258, 3);
  ASSERT_EQ(dbv212__01_set_ci_makro(&nr, macro.data(), &client_), 0u);
  Bytes got(260);
  ASSERT_EQ(dbv212__01_get_ci_makro(&nr, got.data(), &client_), 0u);
  EXPECT_EQ(got.b, macro.b);
  ASSERT_EQ(dbv212__01_del_ci_makro(&nr, &client_), 0u);
  EXPECT_EQ(dbv212__01_get_ci_makro(&nr, got.data(), &client_), 1u);
}

TEST_F(AccountViews, PinCodesByCodeBindingAndId) {
  // Two PINs bound to the same number: the binding finds the first in key order.
  Bytes first = Bytes(36).u32(0, 1).u32(4, 100).text(12, "1111").u8(29, 'A').text(24, "200").u8(31, 'R');
  // Same binding as the first PIN, "200" with 'R', but a code that sorts before "1111". The list
  // check below depends on that.
  Bytes second = Bytes(36).u32(0, 2).u32(4, 101).text(12, "0000").u8(29, 'A').text(24, "200").u8(31, 'R');
  ASSERT_EQ(dbv214__01_crt_pin(first.data(), &client_), 0u);
  ASSERT_EQ(dbv214__01_crt_pin(second.data(), &client_), 0u);
  // The number 3 at offset 0 is new, yet the create fails with 4: a PIN is unique by its code
  // together with the byte at offset 29, not by its number.
  Bytes duplicate = Bytes(36).u32(0, 3).text(12, "1111").u8(29, 'A');
  EXPECT_EQ(dbv214__01_crt_pin(duplicate.data(), &client_), 4u);

  // The binding key packs the text at offset 24 and the byte at offset 31 of the PIN record into
  // six bytes.
  Bytes binding = Bytes(6).text(0, "200").u8(5, 'R'), read(36);
  ASSERT_EQ(dbv214__02_get_pin_by_bindung(binding.data(), read.data(), &client_), 0u);
  // Either PIN is accepted, so the check covers the match on the binding and not which of the two
  // is returned.
  EXPECT_TRUE(read.get32(0) == 1u || read.get32(0) == 2u);
  Bytes key = Bytes(13).text(0, "1111").u8(12, 'A');
  // The local record is changed along with the stored one, so that it can serve as the expected
  // value for the full comparison below.
  first.u32(8, 5000);
  ASSERT_EQ(dbv214__01_set_pin(key.data(), first.data(), &client_), 0u);
  uint32_t id = 1;
  ASSERT_EQ(dbv214__03_get_pin_by_id(&id, read.data(), &client_), 0u);
  EXPECT_EQ(read.get32(8), 5000u);
  ASSERT_EQ(dbv214__01_get_pin(key.data(), read.data(), &client_), 0u);
  EXPECT_EQ(read.b, first.b);

  Bytes list = list_block(12 + 2 * 36);
  ASSERT_EQ(dbv214__01_dld_pin(nullptr, list.data(), 10, 0, &client_), 0u);
  ASSERT_EQ(list.get32(4), 2u);
  // The PIN created second comes first, because the list runs in order of the code. The code lies
  // 12 bytes into the record, behind the 12-byte header.
  EXPECT_EQ(list.str(12 + 12, 4), "0000");
  ASSERT_EQ(dbv214__01_del_pin(key.data(), &client_), 0u);
  EXPECT_EQ(dbv214__01_get_pin(key.data(), read.data(), &client_), 1u);
}

TEST_F(AccountViews, ComputerInterfaceServersAndClients) {
  Bytes server = Bytes(144).u32(0, 3).raw(4, {0x0a, 0x00, 0x00, 0x01}).u16(8, 8000).text(10, "Desk").text(55, "ALL");
  ASSERT_EQ(dbv220__01_crt_ci_net_server(server.data(), &client_), 0u);
  uint32_t id = 3;
  // The filter has its own 24-byte buffer, which the setter places at offset 55 of the server
  // record, over the "ALL" given at creation.
  Bytes filter = Bytes(24).text(0, "CALLS");
  ASSERT_EQ(dbv220__01_set_ci_msg_filter(&id, filter.data(), &client_), 0u);
  Bytes read(144);
  ASSERT_EQ(dbv220__01_get_ci_net_server(&id, read.data(), &client_), 0u);
  // Compares the whole 24 bytes and not just the text, so leftovers of the earlier filter behind
  // "CALLS" would be noticed.
  EXPECT_TRUE(read.same(55, filter, 0, 24));
  EXPECT_EQ(read.str(10, 4), "Desk");
  ASSERT_EQ(dbv220__01_del_ci_net_server(&id, &client_), 0u);
  EXPECT_EQ(dbv220__01_get_ci_net_server(&id, read.data(), &client_), 1u);

  Bytes client = Bytes(16).u16(0, 1).text(2, "12").u16(12, 4711);
  ASSERT_EQ(dbv221__01_crt_ci_net_client(client.data(), &client_), 0u);
  uint16_t key = 1;
  Bytes got(16);
  ASSERT_EQ(dbv221__01_get_ci_net_client(&key, got.data(), &client_), 0u);
  EXPECT_EQ(got.b, client.b);
  ASSERT_EQ(dbv221__01_del_ci_net_client(&key, &client_), 0u);
  EXPECT_EQ(dbv221__01_get_ci_net_client(&key, got.data(), &client_), 1u);
}

class UserViews : public ViewsDatabase {
 protected:
  // Builds a 44-byte group record with the id at offset 0 and the name at 10. The name field has
  // 17 bytes, so the byte set at 27 comes directly after it.
  static Bytes group(uint32_t id, const std::string& name) { return Bytes(44).u32(0, id).text(10, name).u8(27, 1); }
  static Bytes user(uint32_t id, const std::string& login) {
    // The value at offset 4 is derived from the id but never equal to it: user 5 gets 905. A view
    // that mixed up the two fields would therefore be caught.
    return Bytes(72).u32(0, id).u32(4, 900 + id).text(10, "User " + login).text(59, login);
  }
};

TEST_F(UserViews, GroupsTheirRightsAndTheirAcdGroups) {
  Bytes g = group(1, "Admins");
  ASSERT_EQ(dbv240__01_crt_benutzer_gruppe(g.data(), &client_), 0u);
  uint32_t id = 1;
  Bytes name = Bytes(17).text(0, "Operators");
  ASSERT_EQ(dbv240__01_set_gruppen_name(&id, name.data(), &client_), 0u);
  uint8_t right = 'W';
  // These setters write a single byte each. This one lands at offset 35 and the next at 42, which
  // is checked after the read.
  ASSERT_EQ(dbv240__09_set_konf_ipr(&id, &right, &client_), 0u);
  ASSERT_EQ(dbv240__16_set_konf_rsa(&id, &right, &client_), 0u);
  // client_ records the operation and the family of the last view call. Different setters of one
  // family leave the same operation, 23, so it does not tell which field was written.
  EXPECT_EQ(client_.view_operation, 23u);
  uint16_t max_book = 250;
  ASSERT_EQ(dbv240__17_set_max_pers_tbuch(&id, &max_book, &client_), 0u);
  EXPECT_EQ(client_.view_operation, 23u);
  EXPECT_EQ(client_.view_family, 240u);
  Bytes read(44);
  ASSERT_EQ(dbv240__01_get_benutzer_gruppe(&id, read.data(), &client_), 0u);
  EXPECT_EQ(read.str(10, 9), "Operators");
  EXPECT_EQ(read.b[35], 'W');
  EXPECT_EQ(read.b[42], 'W');
  EXPECT_EQ(read.get16(8), 250u);

  // Without ACD group: count 0, the bytes behind it untouched.
  Bytes with_acd(68, 0xEE);
  ASSERT_EQ(dbv240__02_get_gruppe_ass_acd(&id, with_acd.data(), &client_), 0u);
  EXPECT_EQ(with_acd.get32(44), 0u);
  EXPECT_EQ(with_acd.b[48], 0xEE);

  for (uint16_t nr = 1; nr <= 2; ++nr) {
    Bytes acd = Bytes(20).u32(0, 10 + nr).u16(4, nr).u16(6, 30);
    // The owning group is passed beside the record and must exist. The loop creates ids 11 and 12
    // with numbers 1 and 2.
    ASSERT_EQ(dbv246__01_crt_acd_gruppe(acd.data(), &id, &client_), 0u);
  }
  uint32_t no_group = 9;
  Bytes orphan = Bytes(20).u32(0, 19).u16(4, 9);
  // Result 3 means that the parent is missing: there is no group 9, so the ACD group is not
  // created.
  EXPECT_EQ(dbv246__01_crt_acd_gruppe(orphan.data(), &no_group, &client_), 3u);
  ASSERT_EQ(dbv240__02_get_gruppe_ass_acd(&id, with_acd.data(), &client_), 0u);
  // The count gives both ACD groups although the buffer holds only one record. That record,
  // starting at 48, is the one with id 11.
  EXPECT_EQ(with_acd.get32(44), 2u);
  EXPECT_EQ(with_acd.get32(48), 11u);

  Bytes groups = list_block(12 + 44);
  ASSERT_EQ(dbv240__01_dld_benutzer_grp(nullptr, groups.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(groups.get32(4), 1u);

  // Deleting the group takes its ACD groups with it.
  ASSERT_EQ(dbv240__01_del_benutzer_gruppe(&id, &client_), 0u);
  EXPECT_EQ(dbv240__01_get_benutzer_gruppe(&id, read.data(), &client_), 1u);
  uint32_t acd_id = 11;
  Bytes acd_read(20);
  EXPECT_EQ(dbv246__01_get_acd_gruppe(&acd_id, acd_read.data(), &client_), 1u);
}

TEST_F(UserViews, MembershipsLinkUsersAndGroups) {
  // The temporary record lives until the end of the full expression, so its data pointer stays
  // valid during the call.
  ASSERT_EQ(dbv240__01_crt_benutzer_gruppe(group(1, "A").data(), &client_), 0u);
  ASSERT_EQ(dbv240__01_crt_benutzer_gruppe(group(2, "B").data(), &client_), 0u);
  for (uint32_t u = 10; u < 13; ++u) ASSERT_EQ(dbv241__01_crt_benutzer(user(u, "u" + std::to_string(u)).data(), &client_), 0u);

  // Memberships: users 10, 11, 12 in group 1; user 10 in group 2.
  const uint32_t pairs[][2] = {{1, 10}, {1, 11}, {1, 12}, {2, 10}};
  for (const auto& p : pairs) {
    Bytes ref = Bytes(16).u32(0, p[0]).u32(4, p[1]).u16(10, static_cast<uint16_t>(p[1]));
    ASSERT_EQ(dbv241__01_conn_benutzer_gruppe(ref.data(), &client_), 0u);
  }
  // Group 1 exists but user 99 does not. One missing side is enough for result 3.
  Bytes stray = Bytes(16).u32(0, 1).u32(4, 99);
  EXPECT_EQ(dbv241__01_conn_benutzer_gruppe(stray.data(), &client_), 3u);

  // The group's users, room for two of three (order A: not fitting first).
  uint32_t group_id = 1;
  // The extra 40 bytes are less than one 72-byte user, so the space behind the header holds two
  // whole records and the rest must stay unused. The counts follow: 1 not fitting at offset 4, 2
  // delivered at offset 8.
  Bytes users = list_block(16 + 2 * 72 + 40);
  ASSERT_EQ(dbv240__03_get_grp_ass_benutzer(&group_id, users.data(), &client_), 0u);
  EXPECT_EQ(users.get32(4), 1u);
  EXPECT_EQ(users.get32(8), 2u);
  EXPECT_EQ(users.get32(16), 10u);
  EXPECT_EQ(users.get32(16 + 72), 11u);
  Bytes refs = list_block(16 + 3 * 16);
  ASSERT_EQ(dbv240__04_get_grp_ass_refrec(&group_id, refs.data(), &client_), 0u);
  EXPECT_EQ(refs.get32(8), 3u);

  // The user's groups: each membership followed by its group.
  uint32_t user_id = 10;
  // An entry is a 16-byte membership plus a 44-byte group, 60 bytes together. The second entry
  // therefore starts at 16 + 60 = 76 and its group at 76 + 16 = 92.
  Bytes groups = list_block(16 + 2 * 60);
  ASSERT_EQ(dbv241__03_get_benutzer_ass_grp(&user_id, groups.data(), &client_), 0u);
  ASSERT_EQ(groups.get32(8), 2u);
  EXPECT_EQ(groups.get32(16), 1u);
  EXPECT_EQ(groups.get32(16 + 16), 1u);
  EXPECT_EQ(groups.str(16 + 16 + 10, 1), "A");
  EXPECT_EQ(groups.get32(76 + 16), 2u);
  ASSERT_EQ(dbv241__06_get_ben_ass_refrec(&user_id, refs.data(), &client_), 0u);
  EXPECT_EQ(refs.get32(8), 2u);

  // Rights within a membership.
  Bytes ref_key = Bytes(8).u32(0, 1).u32(4, 10);
  // The three bytes go to offsets 10 to 12 of the membership, replacing the user id that was
  // stored at 10 on creation.
  Bytes acd = Bytes(3).u16(0, 77).u8(2, 'x');
  ASSERT_EQ(dbv242__01_set_ben_grp_ref_acd1(ref_key.data(), acd.data(), &client_), 0u);
  uint8_t yes = 1;
  ASSERT_EQ(dbv242__02_set_ber_mitsprechen(ref_key.data(), &yes, &client_), 0u);
  ASSERT_EQ(dbv242__03_set_ber_abhoeren(ref_key.data(), &yes, &client_), 0u);
  ASSERT_EQ(dbv242__04_set_abhoerschutz(ref_key.data(), &yes, &client_), 0u);
  Bytes ref(16);
  ASSERT_EQ(dbv242__01_get_ben_grp_ref(ref_key.data(), ref.data(), &client_), 0u);
  EXPECT_EQ(ref.get16(10), 77u);
  EXPECT_EQ(ref.b[12], 'x');
  // The three rights were each set to 1 by a setter of their own, in the bytes 13, 14 and 15.
  // Together they give 3.
  EXPECT_EQ(ref.b[13] + ref.b[14] + ref.b[15], 3);

  // The group refuses while it has members; removing user 10 is the delete of the membership.
  EXPECT_EQ(dbv240__01_del_benutzer_gruppe(&group_id, &client_), 5u);
  uint32_t g = 1;
  // The argument order is user first, then group, the reverse of the membership key, which holds
  // the group at offset 0.
  ASSERT_EQ(dbv241__01_disc_benutzer_gruppe(&user_id, &g, &client_), 0u);
  EXPECT_EQ(dbv242__01_get_ben_grp_ref(ref_key.data(), ref.data(), &client_), 1u);
  // Deleting a user takes its memberships with it.
  uint32_t u11 = 11, u12 = 12;
  ASSERT_EQ(dbv241__01_del_benutzer(&u11, &client_), 0u);
  ASSERT_EQ(dbv241__01_del_benutzer(&u12, &client_), 0u);
  // With no members left the call still succeeds and reports 0 records. Only now can the group
  // itself be deleted.
  ASSERT_EQ(dbv240__04_get_grp_ass_refrec(&group_id, refs.data(), &client_), 0u);
  EXPECT_EQ(refs.get32(8), 0u);
  ASSERT_EQ(dbv240__01_del_benutzer_gruppe(&group_id, &client_), 0u);
}

TEST_F(UserViews, UsersTheirFieldsAndTheirAdditionalData) {
  Bytes u = user(5, "anna");
  ASSERT_EQ(dbv241__01_crt_benutzer(u.data(), &client_), 0u);
  uint32_t id = 5;
  uint16_t role = 3;
  ASSERT_EQ(dbv241__01_set_ben_appl_rolle(&id, &role, &client_), 0u);
  uint8_t state = 'A';
  ASSERT_EQ(dbv241__02_set_ben_appl_zst(&id, &state, &client_), 0u);
  // The flag on client_ is 1 right after the write of the state and must be back to 0 once the
  // following setters have run, so the order of these calls matters.
  EXPECT_EQ(client_.previous_state_write, 1u);
  Bytes password = Bytes(32).text(0, "hash");
  ASSERT_EQ(dbv241__03_set_ben_passwort(&id, password.data(), &client_), 0u);
  uint8_t language = 'd';
  ASSERT_EQ(dbv241__04_set_ben_sprache(&id, &language, &client_), 0u);
  Bytes display = Bytes(17).text(0, "Anna B");
  ASSERT_EQ(dbv241__05_set_ben_benname(&id, display.data(), &client_), 0u);
  // The lookup by login name further down uses this same buffer, so it succeeds only if the new
  // name has replaced "anna".
  Bytes login = Bytes(9).text(0, "annab");
  ASSERT_EQ(dbv241__06_set_ben_loginname(&id, login.data(), &client_), 0u);
  EXPECT_EQ(client_.previous_state_write, 0u);
  uint32_t number_id = 77;
  ASSERT_EQ(dbv241__07_set_ben_frnr_id(&id, &number_id, &client_), 0u);
  uint8_t property = 'p';
  ASSERT_EQ(dbv241__09_set_ben_eigenschaft(&id, &property, &client_), 0u);

  Bytes read(72);
  // Finds the user by 77, the value just set, which also proves that setter. The one record read
  // here then serves to check the other setters.
  ASSERT_EQ(dbv241__05_get_ben_by_rnr_id(&number_id, read.data(), &client_), 0u);
  EXPECT_EQ(read.get16(8), 3u);
  EXPECT_EQ(read.str(10, 6), "Anna B");
  EXPECT_EQ(read.str(27, 4), "hash");
  EXPECT_EQ(read.b[68], 'd');
  EXPECT_EQ(read.b[69], 'p');
  EXPECT_EQ(read.b[70], 'A');
  uint32_t found = 0;
  ASSERT_EQ(dbv241__08_get_ben_id_by_lname(login.data(), &found, &client_), 0u);
  EXPECT_EQ(found, 5u);

  // Additional data: created under the user, written whole and by its three texts.
  Bytes data(109);
  // "kept" lies at offset 60, just outside the 59 bytes that the setter for the three texts
  // covers, and has to survive that call.
  data.text(0, "first").text(60, "kept");
  ASSERT_EQ(dbv244__01_crt_benutzer_daten(data.data(), &id, &client_), 0u);
  Bytes texts = Bytes(59).text(0, "long text").text(33, "short").text(42, "middle");
  ASSERT_EQ(dbv241__08_set_ben_ass_div1(&id, texts.data(), &client_), 0u);
  // The buffer holds the user (72 bytes), a count (4) and the additional data (109), so the data
  // starts at 76.
  Bytes with(185, 0xEE);
  ASSERT_EQ(dbv241__02_get_benutzer_ass_data(&id, with.data(), &client_), 0u);
  EXPECT_EQ(with.get32(72), 1u);
  EXPECT_EQ(with.str(76, 9), "long text");
  EXPECT_EQ(with.str(76 + 33, 5), "short");
  EXPECT_EQ(with.str(76 + 60, 4), "kept");
  data.text(0, "whole");
  ASSERT_EQ(dbv244__01_set_benutzer_daten(&id, data.data(), &client_), 0u);
  ASSERT_EQ(dbv241__02_get_benutzer_ass_data(&id, with.data(), &client_), 0u);
  EXPECT_TRUE(with.same(76, data, 0, 109));

  Bytes list = list_block(12 + 72);
  ASSERT_EQ(dbv241__01_dld_benutzer(nullptr, list.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(list.get32(4), 1u);
  ASSERT_EQ(dbv241__01_del_benutzer(&id, &client_), 0u);
  EXPECT_EQ(dbv241__01_get_benutzer(&id, read.data(), &client_), 1u);
  uint32_t missing = 6;
  EXPECT_EQ(dbv244__01_crt_benutzer_daten(data.data(), &missing, &client_), 3u);
}

TEST_F(UserViews, VoiceBoxesWithExternalNumbersAndBoardData) {
  for (uint32_t id : {1u, 2u, 3u}) {
    // Boxes 1 and 2 share hunt group 7 and box 3 gets 8, so a search by hunt group has something
    // to leave out. The texts become "701", "702" and "703".
    Bytes box = Bytes(116).u32(0, id).u32(8, id == 3 ? 8 : 7).text(18, "70" + std::to_string(id));
    ASSERT_EQ(dbv243__01_crt_sprachbox(box.data(), &client_), 0u);
  }
  uint32_t id = 1;
  Bytes name = Bytes(17).text(0, "Sales");
  ASSERT_EQ(dbv243__03_set_ivm_name(&id, name.data(), &client_), 0u);
  uint8_t language = 'e';
  ASSERT_EQ(dbv243__04_set_ivm_sprache(&id, &language, &client_), 0u);
  Bytes pin = Bytes(11).text(0, "1234");
  ASSERT_EQ(dbv243__05_set_ivm_pin(&id, pin.data(), &client_), 0u);
  uint8_t limits[2] = {10, 20};
  ASSERT_EQ(dbv243__06_set_ivm_max_msg(&id, limits, &client_), 0u);
  // The two parts of this buffer are stored apart: the text goes to offset 71 of the box, the
  // value 0x15 to offset 16.
  Bytes mail = Bytes(36).text(0, "a@b.c").u16(34, 0x15);
  ASSERT_EQ(dbv243__07_set_ivm_sig_mail(&id, mail.data(), &client_), 0u);
  uint8_t choices[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(dbv243__08_set_ivm_text_wahl(&id, choices, &client_), 0u);
  uint32_t number_id = 55;
  ASSERT_EQ(dbv243__09_set_fst_rnr_id(&id, &number_id, &client_), 0u);
  uint8_t kind = 'K';
  ASSERT_EQ(dbv243__11_set_ivmbox_typ(&id, &kind, &client_), 0u);
  // The box is fetched by "701", the text at offset 18, and not by its id. This single read then
  // checks the setters called above.
  Bytes fst = Bytes(25).text(0, "701"), read(116);
  ASSERT_EQ(dbv243__05_get_box_by_fst_rnr(fst.data(), read.data(), &client_), 0u);
  EXPECT_EQ(read.str(43, 5), "Sales");
  EXPECT_EQ(read.b[105], 'e');
  EXPECT_EQ(read.str(60, 4), "1234");
  EXPECT_EQ(read.b[106] + read.b[107], 30);
  EXPECT_EQ(read.str(71, 5), "a@b.c");
  EXPECT_EQ(read.get16(16), 0x15u);
  // Checking the sixth and last choice shows that the setter took the whole array.
  EXPECT_EQ(read.b[113], 6u);
  EXPECT_EQ(read.get32(12), 55u);
  EXPECT_EQ(read.b[104], 'K');

  // Boxes by hunt group: all of them, or the first only (order B: delivered first).
  uint32_t sas = 7;
  Bytes boxes = list_block(16 + 2 * 116);
  // The argument before client_ selects all boxes (1) or only the first (0). In this block the
  // delivered count is at offset 4 and the number not fitting at 8, the opposite of the membership
  // lists.
  ASSERT_EQ(dbv243__01_fgt_sbox_by_sas(&sas, boxes.data(), 1, &client_), 0u);
  EXPECT_EQ(boxes.get32(4), 2u);
  EXPECT_EQ(boxes.get32(8), 0u);
  ASSERT_EQ(dbv243__01_fgt_sbox_by_sas(&sas, boxes.data(), 0, &client_), 0u);
  EXPECT_EQ(boxes.get32(4), 1u);
  uint32_t nobody = 9;
  // No box in the hunt group gives result 1, whereas an empty membership list gives 0 with a count
  // of 0.
  EXPECT_EQ(dbv243__01_fgt_sbox_by_sas(&nobody, boxes.data(), 1, &client_), 1u);
  Bytes all = list_block(12 + 3 * 116);
  ASSERT_EQ(dbv243__01_dld_sprachbox(nullptr, all.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(all.get32(4), 3u);

  // External numbers hang on the box and go with it.
  for (uint32_t n : {30u, 31u}) {
    Bytes external = Bytes(32).u32(0, n).text(4, "0049");
    ASSERT_EQ(dbv243__03_crt_externe_rnr(external.data(), &id, &client_), 0u);
  }
  uint32_t ext = 30;
  uint8_t property = 'v';
  ASSERT_EQ(dbv243__12_set_rnr_eigenschaft(&ext, &property, &client_), 0u);
  Bytes externals = list_block(16 + 2 * 32);
  ASSERT_EQ(dbv243__04_get_ass_externe_rnr(&id, externals.data(), &client_), 0u);
  ASSERT_EQ(externals.get32(8), 2u);
  EXPECT_EQ(externals.b[16 + 29], 'v');
  uint32_t ext31 = 31;
  // Only number 31 is deleted by hand. Number 30 stays, so that its absence after the box is
  // deleted proves that the box took it along.
  ASSERT_EQ(dbv243__03_del_externe_rnr(&ext31, &client_), 0u);
  ASSERT_EQ(dbv243__01_del_sprachbox(&id, &client_), 0u);
  EXPECT_EQ(dbv243__01_get_sprachbox(&id, read.data(), &client_), 1u);
  EXPECT_EQ(dbv243__03_del_externe_rnr(&ext, &client_), 1u);

  Bytes board = Bytes(14).u8(0, 1).u8(1, 4).u16(2, 2).text(4, "555");
  ASSERT_EQ(dbv243__02_crt_sbg_zusatz_ivm(board.data(), &client_), 0u);
  // The key of the board data is its first two bytes, here 1 and 4, passed as a plain array.
  uint8_t re[2] = {1, 4};
  uint16_t mmc = 9;
  ASSERT_EQ(dbv243__01_set_sbg_ivm_mmc(re, &mmc, &client_), 0u);
  Bytes fax = Bytes(9).text(0, "556");
  ASSERT_EQ(dbv243__02_set_sbg_ivm_fax(re, fax.data(), &client_), 0u);
  Bytes board_read(14);
  ASSERT_EQ(dbv243__03_get_sbg_zusatz_ivm(re, board_read.data(), &client_), 0u);
  EXPECT_EQ(board_read.get16(2), 9u);
  EXPECT_EQ(board_read.str(4, 3), "556");
  ASSERT_EQ(dbv243__02_del_sbg_zusatz_ivm(re, &client_), 0u);
  EXPECT_EQ(dbv243__03_get_sbg_zusatz_ivm(re, board_read.data(), &client_), 1u);
}

TEST_F(UserViews, AcdGroupsAndTheirSavedRedirections) {
  ASSERT_EQ(dbv240__01_crt_benutzer_gruppe(group(1, "Hotline").data(), &client_), 0u);
  uint32_t group_id = 1;
  Bytes acd = Bytes(20).u32(0, 40).u16(4, 4);
  ASSERT_EQ(dbv246__01_crt_acd_gruppe(acd.data(), &group_id, &client_), 0u);
  // The second ACD group gets no redirections. It is there so that the list below has two entries.
  Bytes lonely = Bytes(20).u32(0, 41).u16(4, 5);
  ASSERT_EQ(dbv246__01_crt_acd_gruppe(lonely.data(), &group_id, &client_), 0u);

  uint16_t nr = 4;
  // These five bytes do not stay together in the record: the two values go to offsets 6 and 8, the
  // last byte to 16.
  Bytes times = Bytes(5).u16(0, 15).u16(2, 5).u8(4, 1);
  ASSERT_EQ(dbv246__01_set_acd_nbzeit(&nr, times.data(), &client_), 0u);
  // One value serves five setters, which fill the offsets 14, 15, 17, 18 and 19.
  uint8_t v = 'S';
  ASSERT_EQ(dbv246__02_set_acd_grp_status(&nr, &v, &client_), 0u);
  ASSERT_EQ(dbv246__03_set_agenten_suchart(&nr, &v, &client_), 0u);
  Bytes after = Bytes(4).u16(0, 20).u16(2, 40);
  ASSERT_EQ(dbv246__04_set_rufuml_nach_zeit(&nr, after.data(), &client_), 0u);
  ASSERT_EQ(dbv246__05_set_auto_heraussch(&nr, &v, &client_), 0u);
  ASSERT_EQ(dbv246__06_set_moh_kanal_nr(&nr, &v, &client_), 0u);
  ASSERT_EQ(dbv246__07_set_auto_close(&nr, &v, &client_), 0u);
  Bytes read(20);
  ASSERT_EQ(dbv246__03_get_acd_gruppe(&nr, read.data(), &client_), 0u);
  EXPECT_EQ(read.get16(6), 15u);
  EXPECT_EQ(read.get16(8), 5u);
  EXPECT_EQ(read.get16(10), 20u);
  EXPECT_EQ(read.get16(12), 40u);
  // Offset 16 belongs to the times set above and holds 1. The index is streamed so that a failure
  // names the offset.
  for (int i = 14; i < 20; ++i) EXPECT_EQ(read.b[i], i == 16 ? 1 : 'S') << i;

  Bytes owner(44, 0xEE);
  ASSERT_EQ(dbv246__02_get_acd_ass_grp(&nr, owner.data(), &client_), 0u);
  EXPECT_EQ(owner.str(10, 7), "Hotline");
  Bytes list = list_block(12 + 2 * 20);
  ASSERT_EQ(dbv246__01_dld_acd_gruppe(nullptr, list.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(list.get32(4), 2u);

  for (uint16_t index = 1; index <= 3; ++index) {
    Bytes saved = Bytes(32).u16(0, 4).u16(2, index).text(4, "60" + std::to_string(index)).u8(29, static_cast<uint8_t>(index));
    ASSERT_EQ(dbv247__01_crt_acd_ruml_save(saved.data(), &client_), 0u);
  }
  Bytes orphan = Bytes(32).u16(0, 9).u16(2, 1);
  // Saved redirections belong to an ACD group by its number, and number 9 does not exist.
  EXPECT_EQ(dbv247__01_crt_acd_ruml_save(orphan.data(), &client_), 3u);
  Bytes key = Bytes(4).u16(0, 4).u16(2, 2), saved(32);
  ASSERT_EQ(dbv247__01_get_acd_ruml_save(key.data(), saved.data(), &client_), 0u);
  saved.u8(30, 'B');
  ASSERT_EQ(dbv247__01_set_acd_ruml_save(key.data(), saved.data(), &client_), 0u);
  Bytes redirections = list_block(16 + 3 * 32);
  ASSERT_EQ(dbv246__04_get_acd_ass_ruml_save(&nr, redirections.data(), &client_), 0u);
  ASSERT_EQ(redirections.get32(8), 3u);
  // The records come in order of their index, so index 2 is the second one, starting at 16 + 32 =
  // 48. The changed byte lies 30 bytes into it.
  EXPECT_EQ(redirections.b[16 + 32 + 30], 'B');
  ASSERT_EQ(dbv247__01_del_acd_ruml_save(key.data(), &client_), 0u);
  EXPECT_EQ(dbv247__01_get_acd_ruml_save(key.data(), saved.data(), &client_), 1u);

  // Clearing the saved redirections keeps the ACD group.
  ASSERT_EQ(dbv246__01_del_acd_all_ruml(&nr, &client_), 0u);
  ASSERT_EQ(dbv246__04_get_acd_ass_ruml_save(&nr, redirections.data(), &client_), 0u);
  EXPECT_EQ(redirections.get32(8), 0u);
  uint32_t acd_id = 40;
  ASSERT_EQ(dbv246__01_get_acd_gruppe(&acd_id, read.data(), &client_), 0u);
}

}  // namespace
