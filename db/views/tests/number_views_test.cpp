// Number and route-selection views against the engine and a real configuration database:
// free numbers, the telephone book, call numbers, external destinations, dialling control,
// external numbers, multiple subscriber numbers; number entries, rules, providers, traffic areas
// and time bands.
#include <gtest/gtest.h>

#include "database_fixture.h"
#include "view_test_support.h"

namespace {

using viewtest::Bytes;
using viewtest::list_block;

// Tests of the number views, with images and keys built byte by byte at fixed offsets. The status
// words expected throughout are 0 for success, 1 for a record that does not exist, 2 for an unlink
// without a link, 3 for a link to a missing owner, 4 for a duplicate and 5 for a delete refused
// because of members. ASSERT ends a test at once, so it guards the steps that later checks build
// on, while EXPECT lets the test go on. Number id 1 recurs from test to test, so the tests count
// on not meeting each other's records.
class NumberViews : public ViewsDatabase {
 protected:
  // A call number: id, digits, digit-evaluation group.
  static Bytes rnr(uint32_t id, const std::string& digits, uint8_t group = 1) {
    // The digits occupy bytes 4 to 12 and the group follows at byte 13. The key puts the group in
    // front of the digits instead, so it cannot be cut out of the image and has its own builder.
    return Bytes(24).u32(0, id).text(4, digits).u8(13, group);
  }
  // Its 10-byte key: group, then the nine digit bytes.
  static Bytes rnr_key(const std::string& digits, uint8_t group = 1) { return Bytes(10).u8(0, group).text(1, digits); }
};

// Covers the free numbers, keyed by kind and number together, and then the list heads, keyed by
// the kind alone.
TEST_F(NumberViews, FreeNumbersAndTheirListsAreKeptByKind) {
  // Created out of order, so that the ascending order in the download must come from the key and
  // not from the order of creation.
  for (uint32_t n : {300u, 100u, 200u}) {
    Bytes number = Bytes(8).u32(0, n).u8(4, 'A');
    ASSERT_EQ(dbv085__01_crt_freie_nummer(number.data(), &client_), 0u) << n;
  }
  // 50 is smaller than the three numbers of kind A. If the number were compared before the kind,
  // this record would lead the download.
  Bytes other = Bytes(8).u32(0, 50).u8(4, 'B');
  ASSERT_EQ(dbv085__01_crt_freie_nummer(other.data(), &client_), 0u);
  // Kind and number are both the same as in the record just created, hence the duplicate status 4.
  EXPECT_EQ(dbv085__01_crt_freie_nummer(other.data(), &client_), 4u);

  // The key image is the kind, three pad bytes and the number.
  Bytes key = Bytes(8).u8(0, 'A').u32(4, 200);
  Bytes read(8);
  ASSERT_EQ(dbv085__01_get_freie_nummer(key.data(), read.data(), &client_), 0u);
  EXPECT_EQ(read.get32(0), 200u);

  // The download delivers each record's key image in key order: kind A first.
  Bytes list = list_block(12 + 3 * 8);
  // Four numbers are stored, but the block has room for a 12-byte header and three items of 8
  // bytes, so the count is 3 and the kind B number is left out.
  ASSERT_EQ(dbv085__01_dld_get_all_free_num(nullptr, list.data(), 10, 0, &client_), 0u);
  ASSERT_EQ(list.get32(4), 3u);
  // Items start at 12, 20 and 28. Within an item the kind comes first and the number 4 bytes
  // later, which gives the offsets 16, 24 and 32 below.
  EXPECT_EQ(list.b[12], 'A');
  EXPECT_EQ(list.get32(16), 100u);
  EXPECT_EQ(list.get32(24), 200u);
  EXPECT_EQ(list.get32(32), 300u);

  ASSERT_EQ(dbv085__01_del_freie_nummer(key.data(), &client_), 0u);
  EXPECT_EQ(dbv085__01_get_freie_nummer(key.data(), read.data(), &client_), 1u);

  Bytes head = Bytes(8).u32(0, 7).u8(4, 'A');
  ASSERT_EQ(dbv086__01_crt_freie_nr_liste(head.data(), &client_), 0u);
  // The head's number changes from 7 to 8 while its kind stays 'A', so the same one-byte key still
  // finds it after the write.
  head.u32(0, 8);
  uint8_t kind = 'A';
  ASSERT_EQ(dbv086__01_set_freie_nr_liste(&kind, head.data(), &client_), 0u);
  ASSERT_EQ(dbv086__01_get_freie_nr_liste(&kind, read.data(), &client_), 0u);
  EXPECT_EQ(read.get32(0), 8u);
  ASSERT_EQ(dbv086__01_del_freie_nr_liste(&kind, &client_), 0u);
  EXPECT_EQ(dbv086__01_get_freie_nr_liste(&kind, read.data(), &client_), 1u);
}

TEST_F(NumberViews, CallNumbersAreReadWrittenListedAndDeletedByTheirKeys) {
  // The lower digits get the higher id. The download can then show that it sorts by digits: "100"
  // with id 12 comes before "200" with id 11.
  Bytes a = rnr(11, "200"), b = rnr(12, "100");
  ASSERT_EQ(dbv092__01_crt_rnr(a.data(), &client_), 0u);
  ASSERT_EQ(dbv092__01_crt_rnr(b.data(), &client_), 0u);
  // The id 13 is new, but group 1 with digits "100" is taken. The clash of keys alone is enough
  // for status 4.
  EXPECT_EQ(dbv092__01_crt_rnr(rnr(13, "100").data(), &client_), 4u);

  Bytes key = rnr_key("200"), read(24);
  ASSERT_EQ(dbv092__01_get_rnr(key.data(), read.data(), &client_), 0u);
  EXPECT_EQ(read.b, a.b);
  // Byte 19 lies outside the digits and the group, so the key stays valid. The write goes through
  // the key and the read back through the id, which shows that both reach the same record.
  a.u8(19, 'T');
  ASSERT_EQ(dbv092__01_set_rnr(key.data(), a.data(), &client_), 0u);
  uint32_t id = 11;
  ASSERT_EQ(dbv092__11_get_rnr_by_id(&id, read.data(), &client_), 0u);
  EXPECT_EQ(read.b[19], 'T');

  Bytes key_read(10);
  ASSERT_EQ(dbv092__12_get_rnrkey_by_id(&id, key_read.data(), &client_), 0u);
  EXPECT_EQ(key_read.b, key.b);
  // Starts at 0 so that the 11 expected below can only have been written by the call.
  uint32_t found_id = 0;
  ASSERT_EQ(dbv092__13_get_id_by_rnrkey(key.data(), &found_id, &client_), 0u);
  EXPECT_EQ(found_id, 11u);

  Bytes list = list_block(12 + 2 * 24);
  ASSERT_EQ(dbv092__01_dld_get_all_rnr(nullptr, list.data(), 10, 0, &client_), 0u);
  ASSERT_EQ(list.get32(4), 2u);
  // The items of 24 bytes start at 12 and 36, and the digits lie 4 bytes into each, at 16 and 40.
  EXPECT_EQ(list.str(16, 3), "100");
  EXPECT_EQ(list.str(40, 3), "200");

  ASSERT_EQ(dbv092__01_del_rnr(key.data(), &client_), 0u);
  EXPECT_EQ(dbv092__01_get_rnr(key.data(), read.data(), &client_), 1u);
}

TEST_F(NumberViews, TelephoneBookNameOfACallNumber) {
  Bytes number = rnr(1, "300");
  ASSERT_EQ(dbv092__01_crt_rnr(number.data(), &client_), 0u);
  // The pattern in bytes 4 to 7 and the 'P' at byte 25 make the comparison of whole images cover
  // more than the id and the text.
  Bytes name = Bytes(28).u32(0, 70).u32(4, 0xA5A5A5A5).text(8, "Meier").u8(25, 'P');
  ASSERT_EQ(dbv091__01_crt_name(name.data(), &client_), 0u);
  uint32_t name_id = 70;
  Bytes read(28);
  ASSERT_EQ(dbv091__01_get_tbuch(&name_id, read.data(), &client_), 0u);
  EXPECT_EQ(read.b, name.b);

  // Not linked yet: found word 0, the rest of the 32 bytes cleared.
  Bytes key = rnr_key("300"), out(32, 0xEE);
  // The buffer is filled with 0xEE beforehand, so zeros afterwards prove that the view cleared it
  // and did not merely leave it alone.
  ASSERT_EQ(dbv091__01_get_name_ass_rnr(key.data(), out.data(), &client_), 0u);
  EXPECT_EQ(out.b, std::vector<uint8_t>(32, 0));

  uint32_t missing = 71;
  // The number exists but name 71 does not, so the link is refused with 3. The valid link on the
  // next line still succeeds afterwards.
  EXPECT_EQ(dbv091__01_conn_name_to_rnr(key.data(), &missing, &client_), 3u);
  ASSERT_EQ(dbv091__01_conn_name_to_rnr(key.data(), &name_id, &client_), 0u);
  ASSERT_EQ(dbv091__01_get_name_ass_rnr(key.data(), out.data(), &client_), 0u);
  EXPECT_EQ(out.get32(0), 1u);
  // The name's 28-byte image follows the 4-byte found word and fills the 32-byte buffer exactly.
  EXPECT_TRUE(out.same(4, name, 0, 28));

  // Unlinking twice: 2 the second time.
  uint32_t rnr_id = 1;
  // This unlink takes the number's id, whereas the link above was made with the number's 10-byte
  // key.
  ASSERT_EQ(dbv092__11_disc_rnr_fr_tbuch(&rnr_id, &client_), 0u);
  EXPECT_EQ(dbv092__11_disc_rnr_fr_tbuch(&rnr_id, &client_), 2u);
  ASSERT_EQ(dbv091__01_del_name(&name_id, &client_), 0u);
  EXPECT_EQ(dbv091__01_get_tbuch(&name_id, read.data(), &client_), 1u);

  // A missing number clears the buffer all the same.
  Bytes none = rnr_key("999"), cleared(32, 0xEE);
  EXPECT_EQ(dbv091__01_get_name_ass_rnr(none.data(), cleared.data(), &client_), 1u);
  EXPECT_EQ(cleared.b, std::vector<uint8_t>(32, 0));
}

// Links one call number to a user and to a voice box, reads the links from both ends and then
// undoes them.
TEST_F(NumberViews, CallNumbersOfUsersAndVoiceBoxesFindTheirOwners) {
  Bytes user = Bytes(72).u32(0, 5).text(10, "Anna").text(59, "anna");
  ASSERT_EQ(dbv241__01_crt_benutzer(user.data(), &client_), 0u);
  Bytes box = Bytes(116).u32(0, 6).text(18, "700");
  ASSERT_EQ(dbv243__01_crt_sprachbox(box.data(), &client_), 0u);
  ASSERT_EQ(dbv092__01_crt_rnr(rnr(1, "301").data(), &client_), 0u);
  Bytes key = rnr_key("301");
  uint32_t user_id = 5, box_id = 6;

  Bytes out(4 + 72, 0xEE);
  ASSERT_EQ(dbv092__21_get_rnr_ass_benutzer(key.data(), out.data(), &client_), 0u);
  EXPECT_EQ(out.get32(0), 0u);
  // Without an owner this view writes the found word and leaves the bytes behind it untouched. The
  // telephone-book view clears its whole buffer in the same case, so callers cannot count on zeros
  // here.
  EXPECT_EQ(out.b[4], 0xEE);
  ASSERT_EQ(dbv092__12_conn_rnr_to_benutzer(key.data(), &user_id, &client_), 0u);
  ASSERT_EQ(dbv092__21_get_rnr_ass_benutzer(key.data(), out.data(), &client_), 0u);
  EXPECT_EQ(out.get32(0), 1u);
  EXPECT_TRUE(out.same(4, user, 0, 72));

  // The user link made above is still in place. A number can belong to a user and to a voice box
  // at once, because the two links are kept separately.
  ASSERT_EQ(dbv092__13_conn_rnr_to_ivmbox(key.data(), &box_id, &client_), 0u);
  Bytes box_out(4 + 116);
  ASSERT_EQ(dbv092__20_get_rnr_ass_ivmbox(key.data(), box_out.data(), &client_), 0u);
  EXPECT_EQ(box_out.get32(0), 1u);
  EXPECT_TRUE(box_out.same(4, box, 0, 116));

  // The owners list it among their members.
  Bytes list = list_block(16 + 24);
  // In these owner lists the count of delivered items is at byte 8 and the items start at 16, so
  // the digits of the first number are at 20.
  ASSERT_EQ(dbv241__04_get_benutzer_ass_rnr(&user_id, list.data(), &client_), 0u);
  EXPECT_EQ(list.get32(8), 1u);
  EXPECT_EQ(list.str(20, 3), "301");
  ASSERT_EQ(dbv243__02_get_spbox_ass_rnr(&box_id, list.data(), &client_), 0u);
  EXPECT_EQ(list.get32(8), 1u);

  ASSERT_EQ(dbv092__12_disc_rnr_from_benutzer(key.data(), &client_), 0u);
  EXPECT_EQ(dbv092__12_disc_rnr_from_benutzer(key.data(), &client_), 2u);
  ASSERT_EQ(dbv092__13_disc_rnr_from_ivmbox(key.data(), &client_), 0u);
  // After the unlink the buffer still holds the user's image from the earlier read, so only the
  // found word tells that there is no owner any more.
  ASSERT_EQ(dbv092__21_get_rnr_ass_benutzer(key.data(), out.data(), &client_), 0u);
  EXPECT_EQ(out.get32(0), 0u);
}

// A number without configurations still gives status 0 with empty lists. Status 1 is kept for a
// number that does not exist, as the last check shows.
TEST_F(NumberViews, ConnectionConfigurationListsOfANumberWithoutAny) {
  ASSERT_EQ(dbv092__01_crt_rnr(rnr(1, "302").data(), &client_), 0u);
  Bytes key = rnr_key("302");
  Bytes block = list_block(28 + 20, 0xEE);
  ASSERT_EQ(dbv092__18_get_rnr_ass_tvc_all(key.data(), block.data(), &client_), 0u);
  // The 28-byte header describes two lists with three words each: delivered, left over and start
  // offset. The first list uses bytes 4 to 15 and the second bytes 16 to 27. With both empty, both
  // start offsets are 28, right behind the header.
  EXPECT_EQ(block.get32(4), 0u);
  EXPECT_EQ(block.get32(8), 0u);
  EXPECT_EQ(block.get32(12), 28u);
  EXPECT_EQ(block.get32(16), 0u);
  EXPECT_EQ(block.get32(20), 0u);
  EXPECT_EQ(block.get32(24), 28u);

  Bytes list = list_block(16 + 20);
  uint8_t kind = 1;
  ASSERT_EQ(dbv092__08_get_rnr_ass_tvc_div1(key.data(), &kind, list.data(), &client_), 0u);
  EXPECT_EQ(list.get32(4), 0u);
  uint32_t id = 1;
  // This view takes the number's id, while its neighbours take the 10-byte key.
  ASSERT_EQ(dbv092__09_get_rnr_ass_tvc(&id, list.data(), &client_), 0u);
  ASSERT_EQ(dbv092__17_get_rnr_ass_tvc_div1_all(key.data(), list.data(), &client_), 0u);
  Bytes none = rnr_key("303");
  EXPECT_EQ(dbv092__18_get_rnr_ass_tvc_all(none.data(), block.data(), &client_), 1u);
}

// Follows an external destination through its keys, its links and the refusal to delete it.
TEST_F(NumberViews, ExternalDestinationRefusesDeleteWhileItOwnsANumber) {
  Bytes dest = Bytes(40).u32(0, 40).u32(4, 9).text(8, "0049301234").text(33, "0").u8(38, 'B');
  ASSERT_EQ(dbv093__01_crt_ext_ziel(dest.data(), &client_), 0u);
  // The higher id 41 goes with the lower trunk group 8, so that the download by key and the
  // download by id must deliver the two records in opposite order.
  Bytes second = Bytes(40).u32(0, 41).u32(4, 8).text(8, "0049").text(33, "0");
  ASSERT_EQ(dbv093__01_crt_ext_ziel(second.data(), &client_), 0u);
  uint32_t id = 40;
  Bytes read(40);
  ASSERT_EQ(dbv093__01_get_ext_ziel(&id, read.data(), &client_), 0u);
  EXPECT_EQ(read.b, dest.b);
  dest.u8(39, 'G');
  ASSERT_EQ(dbv093__01_set_ext_ziel(&id, dest.data(), &client_), 0u);

  // The 36-byte key is the image from byte 4: trunk group or route, number, seizure code.
  Bytes key(36);
  // Copied only after byte 39 was changed to 'G'. That byte is the last of the 36, so a key copied
  // before the change would still carry the old value.
  std::memcpy(key.data(), dest.data() + 4, 36);
  ASSERT_EQ(dbv093__03_get_eziel_by_idrnr(key.data(), read.data(), &client_), 0u);
  EXPECT_EQ(read.b[39], 'G');
  Bytes list = list_block(12 + 2 * 40);
  ASSERT_EQ(dbv093__01_dld_extziel(nullptr, list.data(), 10, 0, &client_), 0u);
  ASSERT_EQ(list.get32(4), 2u);
  EXPECT_EQ(list.get32(12), 41u);  // trunk group 8 before 9
  ASSERT_EQ(dbv093__02_dld_extziel_by_id(nullptr, list.data(), 10, 0, &client_), 0u);
  // Ordered by id, 40 now comes first, although its trunk group 9 put it second in the download
  // above.
  EXPECT_EQ(list.get32(12), 40u);

  // A call number and a telephone-book name hang on it.
  ASSERT_EQ(dbv092__01_crt_rnr(rnr(1, "0301").data(), &client_), 0u);
  Bytes number_key = rnr_key("0301");
  ASSERT_EQ(dbv092__03_conn_rnr_to_eziel(number_key.data(), &id, &client_), 0u);
  // There is room for 44 bytes behind the found word, but the destination's image is 40 bytes
  // long, so only those 40 are compared.
  Bytes owner(4 + 44);
  ASSERT_EQ(dbv092__06_get_rnr_ass_ext_ziel(number_key.data(), owner.data(), &client_), 0u);
  EXPECT_EQ(owner.get32(0), 1u);
  EXPECT_TRUE(owner.same(4, dest, 0, 40));
  // The members come as 10-byte number keys here and not as 24-byte images, so the item at 16 can
  // be compared directly with the key used for linking.
  Bytes numbers = list_block(16 + 10);
  ASSERT_EQ(dbv093__01_get_extz_ass_ziffbew(&id, numbers.data(), &client_), 0u);
  EXPECT_EQ(numbers.get32(8), 1u);
  EXPECT_TRUE(numbers.same(16, number_key, 0, 10));

  Bytes name = Bytes(28).u32(0, 80).text(8, "Office");
  ASSERT_EQ(dbv091__01_crt_name(name.data(), &client_), 0u);
  uint32_t name_id = 80;
  // The name's id comes first and the destination's second.
  ASSERT_EQ(dbv093__01_conn_ext_ziel_to_name(&name_id, &id, &client_), 0u);
  Bytes names = list_block(16 + 28);
  ASSERT_EQ(dbv093__04_get_extziel_ass_name(key.data(), names.data(), &client_), 0u);
  EXPECT_EQ(names.get32(8), 1u);
  // The single name image starts at 16 and its text 8 bytes further on, at 24.
  EXPECT_EQ(names.str(24, 6), "Office");
  Bytes tvc = list_block(16 + 20);
  // No configuration is linked to the destination. The two calls only have to report success for
  // an empty list.
  ASSERT_EQ(dbv093__02_get_extziel_ass_tvc(&id, tvc.data(), &client_), 0u);
  ASSERT_EQ(dbv093__05_get_ezz_ass_tvc3(&id, tvc.data(), &client_), 0u);

  // The linked call number holds the destination, and the read that follows shows that the refused
  // delete left the record in place.
  EXPECT_EQ(dbv093__01_del_ext_ziel(&id, &client_), 5u);
  ASSERT_EQ(dbv093__01_get_ext_ziel(&id, read.data(), &client_), 0u);
  ASSERT_EQ(dbv092__01_del_rnr(number_key.data(), &client_), 0u);
  // Deleting the number is enough to lift the refusal. The telephone-book name is still linked at
  // this point, so a name does not block the delete.
  ASSERT_EQ(dbv093__01_del_ext_ziel(&id, &client_), 0u);
  EXPECT_EQ(dbv093__01_get_ext_ziel(&id, read.data(), &client_), 1u);
}

TEST_F(NumberViews, DiallingControlAndExternalNumbers) {
  Bytes control = Bytes(32).u32(0, 3).text(4, "0190").u8(29, 1).u8(30, 'N');
  ASSERT_EQ(dbv094__01_crt_wahlkontrolle(control.data(), &client_), 0u);
  EXPECT_EQ(dbv094__01_crt_wahlkontrolle(control.data(), &client_), 4u);
  Bytes read(32), list = list_block(12 + 32);
  // The record's own image serves as the key for the read and the delete, so no separate key is
  // built.
  ASSERT_EQ(dbv094__01_get_wahlkontrolle(control.data(), read.data(), &client_), 0u);
  EXPECT_EQ(read.b, control.b);
  ASSERT_EQ(dbv094__01_dld_wahlkontrolle(nullptr, list.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(list.get32(4), 1u);
  ASSERT_EQ(dbv094__01_del_wahlkontrolle(control.data(), &client_), 0u);
  EXPECT_EQ(dbv094__01_get_wahlkontrolle(control.data(), read.data(), &client_), 1u);

  Bytes external = Bytes(36).u32(0, 9).text(4, "00493011").u8(32, '0');
  ASSERT_EQ(dbv095__01_crt_fw_rnr(external.data(), &client_), 0u);
  uint32_t id = 9;
  uint8_t permitted = '1';
  // Passes one byte and not an image. Byte 32 turns from '0' to '1', and the check of the digits
  // below shows that the number itself was kept.
  ASSERT_EQ(dbv095__01_set_fw_rnr_data(&id, &permitted, &client_), 0u);
  Bytes got(36);
  ASSERT_EQ(dbv095__01_get_fw_rnr(&id, got.data(), &client_), 0u);
  EXPECT_EQ(got.b[32], '1');
  EXPECT_EQ(got.str(4, 8), "00493011");
  Bytes fw_list = list_block(12 + 36);
  ASSERT_EQ(dbv095__01_dld_fw_rnr(nullptr, fw_list.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(fw_list.get32(4), 1u);
  ASSERT_EQ(dbv095__01_del_fw_rnr(&id, &client_), 0u);
  EXPECT_EQ(dbv095__01_get_fw_rnr(&id, got.data(), &client_), 1u);
}

// Links three subscriber numbers to one call number and checks reads from both ends, a list that
// is too short, and the unlink and link failures.
TEST_F(NumberViews, MultipleSubscriberNumbersOfACallNumber) {
  ASSERT_EQ(dbv092__01_crt_rnr(rnr(1, "400").data(), &client_), 0u);
  Bytes number_key = rnr_key("400");
  for (uint32_t i = 0; i < 3; ++i) {
    // The digits become "55500", "55501" and "55502" with ids 20, 21 and 22. Only the first has
    // byte 29 set, which lets the later change to id 21 be seen.
    Bytes msn = Bytes(32).u32(0, 20 + i).text(4, "5550" + std::to_string(i)).u8(29, i == 0 ? 1 : 0);
    ASSERT_EQ(dbv096__01_crt_isdn_msn(msn.data(), &client_), 0u);
    // The 25-byte key is the part of the image from byte 4 to byte 28, so a pointer into the image
    // will do. Byte 29 lies just behind it and can change without changing the key.
    ASSERT_EQ(dbv096__02_conn_msn_to_rnr(msn.data() + 4, number_key.data(), &client_), 0u);
  }
  Bytes msn_key = Bytes(25).text(0, "55500");
  Bytes out(4 + 32 + 24, 0xEE);
  ASSERT_EQ(dbv096__03_get_msn_ass_rnr(msn_key.data(), out.data(), &client_), 0u);
  EXPECT_EQ(out.get32(0), 1u);
  EXPECT_EQ(out.str(8, 5), "55500");
  // The found word and the 32-byte subscriber image come first, so the call number's image starts
  // at 36 and its digits at 40.
  EXPECT_EQ(out.str(40, 3), "400");
  // Not in a trunk group: the number's image but no owner bytes.
  Bytes bundle(4 + 32 + 160, 0xEE);
  ASSERT_EQ(dbv096__02_get_msn_ass_bndl(msn_key.data(), bundle.data(), &client_), 0u);
  EXPECT_EQ(bundle.get32(0), 0u);
  EXPECT_EQ(bundle.str(8, 5), "55500");
  EXPECT_EQ(bundle.b[36], 0xEE);

  // Room for two of three; the counters are swapped: delivered first.
  Bytes list = list_block(16 + 2 * 32 + 16);
  ASSERT_EQ(dbv092__19_get_rnr_ass_msn(number_key.data(), list.data(), &client_), 0u);
  // The 16 bytes beyond two items are only half an item, so the third number is not delivered in
  // part but counted as left over at byte 8. The word at 12 gives the start of the items.
  EXPECT_EQ(list.get32(4), 2u);
  EXPECT_EQ(list.get32(8), 1u);
  EXPECT_EQ(list.get32(12), 16u);
  EXPECT_EQ(list.str(20, 5), "55500");
  EXPECT_EQ(list.str(52, 5), "55501");

  uint32_t id = 21;
  Bytes msn(32);
  ASSERT_EQ(dbv096__01_get_isdn_msn_by_id(&id, msn.data(), &client_), 0u);
  msn.u8(29, 1);
  // Written by id and read back by number below, which shows that both ways lead to the same
  // record.
  ASSERT_EQ(dbv096__01_set_isdn_msn(&id, msn.data(), &client_), 0u);
  Bytes key21 = Bytes(25).text(0, "55501");
  Bytes read(32);
  ASSERT_EQ(dbv096__04_get_isdn_msn_by_rnr(key21.data(), read.data(), &client_), 0u);
  EXPECT_EQ(read.b[29], 1u);
  Bytes all = list_block(12 + 3 * 32);
  ASSERT_EQ(dbv096__01_dld_isdn_msn(nullptr, all.data(), 10, 0, &client_), 0u);
  EXPECT_EQ(all.get32(4), 3u);

  ASSERT_EQ(dbv096__02_disc_msn_from_rnr(key21.data(), &client_), 0u);
  EXPECT_EQ(dbv096__02_disc_msn_from_rnr(key21.data(), &client_), 2u);
  // This number was never put into a trunk group, and unlinking it gives the same 2 as unlinking
  // twice.
  EXPECT_EQ(dbv096__01_disc_msn_from_bndl(key21.data(), &client_), 2u);
  uint32_t no_bundle = 77;
  // Trunk group 77 does not exist, so the missing owner is reported with 3.
  EXPECT_EQ(dbv096__01_conn_msn_to_bndl(key21.data(), &no_bundle, &client_), 3u);
  ASSERT_EQ(dbv096__01_del_isdn_msn(key21.data(), &client_), 0u);
  EXPECT_EQ(dbv096__01_get_isdn_msn_by_id(&id, msn.data(), &client_), 1u);
}

// A call number keeps one set of configurations as destination and another as source. The test
// fills both and reads them one by one, filtered, and together in one block.
TEST_F(NumberViews, ConnectionConfigurationsOfACallNumberInBothSets) {
  ASSERT_EQ(dbv092__01_crt_rnr(rnr(1, "310").data(), &client_), 0u);
  Bytes number = rnr_key("310");
  // Destination side: three configurations, connection kinds 1, 2, 1; source side: two.
  const uint8_t kinds[] = {1, 2, 1, 3, 3};
  for (uint32_t i = 0; i < 5; ++i) {
    Bytes tvc = Bytes(20).u32(0, 50 + i).u8(4, kinds[i]);
    ASSERT_EQ(dbv080__01_crt_tvc(tvc.data(), &client_), 0u);
    Bytes key = Bytes(8).u32(0, 50 + i).u8(4, kinds[i]);
    // Ids 50 to 52 go into the destination set and ids 53 and 54 into the source set. Kind 3
    // occurs only in the source set.
    if (i < 3)
      ASSERT_EQ(dbv080__05_conn_tvc_to_rnr_z(key.data(), number.data(), &client_), 0u);
    else
      ASSERT_EQ(dbv080__04_conn_tvc_to_rnr_q(key.data(), number.data(), &client_), 0u);
  }

  // Filtered by connection kind 1: both matching members, counters swapped.
  uint8_t kind = 1;
  Bytes list = list_block(16 + 3 * 20);
  // Of the kinds 1, 2 and 1 the filter keeps ids 50 and 52. They are delivered side by side at 16
  // and 36, with no gap for the skipped 51.
  ASSERT_EQ(dbv092__08_get_rnr_ass_tvc_div1(number.data(), &kind, list.data(), &client_), 0u);
  EXPECT_EQ(list.get32(4), 2u);
  EXPECT_EQ(list.get32(8), 0u);
  EXPECT_EQ(list.get32(16), 50u);
  EXPECT_EQ(list.get32(36), 52u);
  // Without the filter the same set delivers its three members.
  ASSERT_EQ(dbv092__17_get_rnr_ass_tvc_div1_all(number.data(), list.data(), &client_), 0u);
  EXPECT_EQ(list.get32(4), 3u);
  uint32_t id = 1;
  // Addressed by the number's id, this view reads the source set, which is why the first item is
  // 53.
  ASSERT_EQ(dbv092__09_get_rnr_ass_tvc(&id, list.data(), &client_), 0u);
  EXPECT_EQ(list.get32(4), 2u);
  EXPECT_EQ(list.get32(16), 53u);
  ASSERT_EQ(dbv092__10_get_rnr_ass_tvc_div2(number.data(), list.data(), &client_), 0u);
  EXPECT_EQ(list.get32(4), 2u);

  // Both sets in one block. Room for two of the first three and none of the second: the second
  // list starts right behind the delivered items.
  Bytes block = list_block(28 + 2 * 20 + 10, 0xEE);
  ASSERT_EQ(dbv092__18_get_rnr_ass_tvc_all(number.data(), block.data(), &client_), 0u);
  // The block has 78 bytes. After the header and two items of 20 bytes 10 are left, too few for a
  // third, so one member is left over.
  EXPECT_EQ(block.get32(4), 2u);
  EXPECT_EQ(block.get32(8), 1u);
  EXPECT_EQ(block.get32(12), 28u);
  EXPECT_EQ(block.get32(16), 0u);
  EXPECT_EQ(block.get32(20), 2u);
  // The second list starts at 28 + 2 * 20 = 68 even though nothing of it fits. Its two members are
  // counted as left over, and byte 68 keeps the filler.
  EXPECT_EQ(block.get32(24), 68u);
  EXPECT_EQ(block.get32(28), 50u);
  EXPECT_EQ(block.get32(48), 51u);
  EXPECT_EQ(block.b[68], 0xEE);
  // All three of the first and one of the second: the first set's surplus is read past.
  block = list_block(28 + 4 * 20 + 5, 0xEE);
  ASSERT_EQ(dbv092__18_get_rnr_ass_tvc_all(number.data(), block.data(), &client_), 0u);
  EXPECT_EQ(block.get32(4), 3u);
  EXPECT_EQ(block.get32(16), 1u);
  EXPECT_EQ(block.get32(20), 1u);
  // Three delivered items put the second list at 28 + 3 * 20 = 88. Its one item ends at 108, and
  // the 5 bytes that remain are too few for another.
  EXPECT_EQ(block.get32(24), 88u);
  EXPECT_EQ(block.get32(88), 53u);
  EXPECT_EQ(block.b[108], 0xEE);
}

TEST_F(NumberViews, CallNumbersOfTrunkGroupsRoutesTenantsAndHuntGroups) {
  ASSERT_EQ(dbv092__01_crt_rnr(rnr(1, "320").data(), &client_), 0u);
  Bytes number = rnr_key("320");
  Bytes bundle = Bytes(160, 0).u32(0, 5).u8(133, 7);
  // Marks the last byte of the 160-byte image, so that an image cut short cannot pass the
  // comparison below.
  bundle.u8(159, 0x77);
  ASSERT_EQ(dbv070__01_crt_buendel(bundle.data(), &client_), 0u);
  Bytes route = Bytes(8).u32(0, 6).u8(4, 2);
  ASSERT_EQ(dbv071__01_crt_leitweg(route.data(), &client_), 0u);
  Bytes tenant = Bytes(332).u32(0, 8);
  ASSERT_EQ(dbv072__01_crt_firma(tenant.data(), &client_), 0u);
  Bytes hunt = Bytes(28).u32(0, 9);
  ASSERT_EQ(dbv060__01_crt_sas(hunt.data(), &client_), 0u);

  // Each owner asked for more than its image delivers exactly its image behind the found word.
  uint32_t bundle_id = 5, route_id = 6, tenant_id = 8, hunt_id = 9, rnr_id = 1;
  ASSERT_EQ(dbv092__04_conn_vpnkrnr_to_bndl(number.data(), &bundle_id, &client_), 0u);
  Bytes out(4 + 164, 0xEE);
  ASSERT_EQ(dbv092__22_get_rnr_ass_vpn_bndl(number.data(), out.data(), &client_), 0u);
  EXPECT_EQ(out.get32(0), 1u);
  EXPECT_TRUE(out.same(4, bundle, 0, 160));
  // The buffer has 4 bytes more than the found word and the image need. They keep the filler, so
  // the view writes no further than the image's end.
  EXPECT_EQ(out.get32(164), 0xEEEEEEEEu);
  ASSERT_EQ(dbv092__05_conn_vpnkrnr_to_lw(number.data(), &route_id, &client_), 0u);
  Bytes lw(4 + 12, 0xEE);
  ASSERT_EQ(dbv092__23_get_rnr_ass_vpn_lw(number.data(), lw.data(), &client_), 0u);
  EXPECT_EQ(lw.get32(0), 1u);
  EXPECT_TRUE(lw.same(4, route, 0, 8));
  EXPECT_EQ(lw.get32(12), 0xEEEEEEEEu);
  // The tenant link takes the number's id, unlike the trunk-group, route and hunt-group links
  // around it, which take the key.
  ASSERT_EQ(dbv092__06_conn_rnr_to_firma(&rnr_id, &tenant_id, &client_), 0u);
  Bytes firma(4 + 332);
  ASSERT_EQ(dbv092__16_get_rnr_ass_firma(number.data(), firma.data(), &client_), 0u);
  EXPECT_EQ(firma.get32(4), 8u);
  ASSERT_EQ(dbv092__02_conn_rnr_to_sas(number.data(), &hunt_id, &client_), 0u);
  Bytes sas(4 + 32, 0xEE);
  ASSERT_EQ(dbv092__15_get_rnr_ass_sas(number.data(), sas.data(), &client_), 0u);
  EXPECT_EQ(sas.get32(4), 9u);
  EXPECT_EQ(sas.get32(32), 0xEEEEEEEEu);

  // Not linked in the plain trunk-group and route sets: found word 0.
  ASSERT_EQ(dbv092__03_get_rnr_ass_bndl(number.data(), out.data(), &client_), 0u);
  EXPECT_EQ(out.get32(0), 0u);
  ASSERT_EQ(dbv092__02_get_rnr_ass_lw(number.data(), lw.data(), &client_), 0u);
  EXPECT_EQ(lw.get32(0), 0u);

  ASSERT_EQ(dbv092__04_disc_vpnkrnr_fr_bndl(number.data(), &client_), 0u);
  ASSERT_EQ(dbv092__05_disc_vpnkrnr_from_lw(number.data(), &client_), 0u);
  ASSERT_EQ(dbv092__06_disc_rnr_fr_firma(&rnr_id, &client_), 0u);
  ASSERT_EQ(dbv092__02_disc_rnr_from_sas(number.data(), &client_), 0u);
  EXPECT_EQ(dbv092__02_disc_rnr_from_sas(number.data(), &client_), 2u);
  ASSERT_EQ(dbv092__22_get_rnr_ass_vpn_bndl(number.data(), out.data(), &client_), 0u);
  EXPECT_EQ(out.get32(0), 0u);

  // A multiple subscriber number of the trunk group reads its trunk group behind its own image.
  Bytes msn = Bytes(32).u32(0, 40).text(4, "777");
  ASSERT_EQ(dbv096__01_crt_isdn_msn(msn.data(), &client_), 0u);
  // The subscriber number's key again starts at byte 4 of its image.
  ASSERT_EQ(dbv096__01_conn_msn_to_bndl(msn.data() + 4, &bundle_id, &client_), 0u);
  Bytes with(4 + 32 + 160);
  ASSERT_EQ(dbv096__02_get_msn_ass_bndl(msn.data() + 4, with.data(), &client_), 0u);
  EXPECT_EQ(with.get32(0), 1u);
  // The trunk group starts at 4 + 32 = 36, behind the found word and the subscriber image.
  EXPECT_TRUE(with.same(36, bundle, 0, 160));
}

// Adds nothing to the base fixture and serves to group the route-selection tests under their own
// name.
class RouteSelectionViews : public ViewsDatabase {};

TEST_F(RouteSelectionViews, TrafficAreasOwnEntriesAndRules) {
  Bytes area = Bytes(24).u32(0, 1).text(4, "Mobil").u8(21, 2);
  ASSERT_EQ(dbv104__01_crt_ars_verk_bereich(area.data(), &client_), 0u);
  uint32_t area_id = 1;
  Bytes read(24);
  ASSERT_EQ(dbv104__01_get_ars_verk_bereich(&area_id, read.data(), &client_), 0u);
  EXPECT_EQ(read.b, area.b);
  Bytes areas = list_block(12 + 24);
  ASSERT_EQ(dbv104__01_dld_verkehrs_bereich(nullptr, areas.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(areas.get32(4), 1u);

  // Two entries, one of them in the area.
  for (uint32_t id : {10u, 11u}) {
    // The entries get the digits "01710" and "01711". Bytes 30 and 32 are set as well because the
    // lookup by number below compares them too.
    Bytes entry = Bytes(36).u32(0, id).text(4, "017" + std::to_string(id)).u8(30, 1).u8(32, 'z');
    ASSERT_EQ(dbv101__01_crt_ars_eintrag(entry.data(), &client_), 0u);
  }
  uint32_t entry_id = 10;
  ASSERT_EQ(dbv101__01_conn_aeintr_to_averk(&entry_id, &area_id, &client_), 0u);
  Bytes owner(8, 0xEE);
  ASSERT_EQ(dbv101__03_get_eintr_ass_vber_id(&entry_id, owner.data(), &client_), 0u);
  EXPECT_EQ(owner.get32(0), 1u);
  EXPECT_EQ(owner.get32(4), 1u);
  uint32_t lonely = 11;
  Bytes none(8, 0xEE);
  ASSERT_EQ(dbv101__03_get_eintr_ass_vber_id(&lonely, none.data(), &client_), 0u);
  EXPECT_EQ(none.get32(0), 0u);
  // Without an area the id word is not written and keeps the filler, so it may be read only if the
  // found word is 1.
  EXPECT_EQ(none.get32(4), 0xEEEEEEEEu);

  // Download with the area's id: 0 and 0 for the entry without area.
  Bytes list = list_block(12 + 2 * 44, 0xEE);
  ASSERT_EQ(dbv101__01_dld_eintrag_ass_vkb_id(nullptr, list.data(), 10, 0, &client_), 0u);
  ASSERT_EQ(list.get32(4), 2u);
  EXPECT_EQ(list.get32(12), 10u);
  // An item is the 36-byte entry followed by a found word and the area's id, 44 bytes together.
  // The second item therefore starts at 12 + 44 = 56. Unlike the single read above, the download
  // writes zeros when there is no area.
  EXPECT_EQ(list.get32(12 + 36), 1u);
  EXPECT_EQ(list.get32(12 + 40), 1u);
  EXPECT_EQ(list.get32(56), 11u);
  EXPECT_EQ(list.get32(56 + 36), 0u);
  EXPECT_EQ(list.get32(56 + 40), 0u);

  // The 27-byte number key: all of it takes part.
  Bytes key = Bytes(27).text(0, "01710").u8(25, 1).u8(26, 'z');
  uint32_t id = 0;
  ASSERT_EQ(dbv101__02_get_ars_id_by_rnr(key.data(), &id, &client_), 0u);
  EXPECT_EQ(id, 10u);
  // Only the last byte differs from the key that was just found, and that is enough for the lookup
  // to fail.
  key.u8(26, 'y');
  EXPECT_EQ(dbv101__02_get_ars_id_by_rnr(key.data(), &id, &client_), 1u);

  Bytes rule = Bytes(72).u32(0, 30).u32(4, 5).text(8, "0").text(40, "Weg");
  ASSERT_EQ(dbv102__01_crt_ars_regel(rule.data(), &client_), 0u);
  uint32_t rule_id = 30;
  ASSERT_EQ(dbv102__02_conn_aregel_to_averk(&rule_id, &area_id, &client_), 0u);
  // The 59 bytes are not one slice of the 72-byte rule. The texts at 0 and 32 land at 8 and 40,
  // which is 8 further on, but the bytes at 57 and 58 land at 66 and 67, which is 9 further on.
  Bytes values = Bytes(59).text(0, "01019").text(32, "Sparweg").u8(57, 3).u8(58, 2);
  ASSERT_EQ(dbv102__01_set_regel_div1(&rule_id, values.data(), &client_), 0u);
  Bytes rule_read(72);
  ASSERT_EQ(dbv102__01_get_ars_regel(&rule_id, rule_read.data(), &client_), 0u);
  EXPECT_EQ(rule_read.str(8, 5), "01019");
  EXPECT_EQ(rule_read.str(40, 7), "Sparweg");
  EXPECT_EQ(rule_read.b[66], 3u);
  EXPECT_EQ(rule_read.b[67], 2u);
  Bytes rules = list_block(12 + 80);
  ASSERT_EQ(dbv102__01_dld_regel_ass_vkb_id(nullptr, rules.data(), 10, 0, &client_), 0u);
  // The 72-byte rule is followed by the found word and the area's id, laid out like the entries'
  // download.
  EXPECT_EQ(rules.get32(12 + 72), 1u);
  EXPECT_EQ(rules.get32(12 + 76), 1u);

  Bytes ids = list_block(16 + 2 * 4);
  // The members come as bare 4-byte ids starting at 16, rule ids in this call and entry ids in the
  // next.
  ASSERT_EQ(dbv104__02_get_vb_ass_regel(&area_id, ids.data(), &client_), 0u);
  EXPECT_EQ(ids.get32(8), 1u);
  EXPECT_EQ(ids.get32(16), 30u);
  ASSERT_EQ(dbv104__03_get_vb_ass_eintrag(&area_id, ids.data(), &client_), 0u);
  EXPECT_EQ(ids.get32(16), 10u);

  // The area refuses while it owns an entry or a rule.
  EXPECT_EQ(dbv104__01_del_ars_verk_bereich(&area_id, &client_), 5u);
  // The linked entry can be deleted without unlinking it first. The rule still holds the area
  // afterwards, so the refusal stays until the rule is gone too.
  ASSERT_EQ(dbv101__01_del_ars_eintrag(&entry_id, &client_), 0u);
  EXPECT_EQ(dbv104__01_del_ars_verk_bereich(&area_id, &client_), 5u);
  ASSERT_EQ(dbv102__01_del_ars_regel(&rule_id, &client_), 0u);
  ASSERT_EQ(dbv104__01_del_ars_verk_bereich(&area_id, &client_), 0u);
  EXPECT_EQ(dbv104__01_get_ars_verk_bereich(&area_id, read.data(), &client_), 1u);
  Bytes key11 = Bytes(27).text(0, "01711").u8(25, 1).u8(26, 'z');
  // Deletes entry 11 by its number key, and the read by id below confirms that the same record is
  // gone.
  ASSERT_EQ(dbv101__02_del_ars_eintr_by_rnr(key11.data(), &client_), 0u);
  Bytes entry_read(36);
  EXPECT_EQ(dbv101__01_get_ars_eintrag(&lonely, entry_read.data(), &client_), 1u);
}

// Gives one time band two owners, reads the links from both sides and then removes them one after
// the other.
TEST_F(RouteSelectionViews, TimeBandsBelongToARuleAndAProvider) {
  Bytes provider = Bytes(60).u32(0, 2).u32(4, 1).text(8, "Fernruf").text(33, "01088");
  ASSERT_EQ(dbv103__01_crt_ars_provider(provider.data(), &client_), 0u);
  Bytes rule = Bytes(72).u32(0, 3);
  ASSERT_EQ(dbv102__01_crt_ars_regel(rule.data(), &client_), 0u);
  Bytes band = Bytes(16).u32(0, 4).u32(4, 800).u32(8, 1).u8(12, 0x1F);
  ASSERT_EQ(dbv105__01_crt_ars_zeiten(band.data(), &client_), 0u);
  uint32_t provider_id = 2, rule_id = 3, band_id = 4;
  ASSERT_EQ(dbv105__01_conn_azeit_to_aprov(&band_id, &provider_id, &client_), 0u);
  ASSERT_EQ(dbv105__02_conn_azeit_to_aregel(&band_id, &rule_id, &client_), 0u);

  Bytes owner(4 + 60);
  ASSERT_EQ(dbv105__02_get_azeit_ass_aprov(&band_id, owner.data(), &client_), 0u);
  EXPECT_EQ(owner.get32(0), 1u);
  EXPECT_TRUE(owner.same(4, provider, 0, 60));
  Bytes ids = list_block(16 + 4);
  ASSERT_EQ(dbv103__02_get_prov_ass_zeiten(&provider_id, ids.data(), &client_), 0u);
  // The band's id 4 is listed by the provider, and the rule lists it in the same way below.
  EXPECT_EQ(ids.get32(16), 4u);
  ASSERT_EQ(dbv102__02_get_regel_ass_zeiten(&rule_id, ids.data(), &client_), 0u);
  EXPECT_EQ(ids.get32(16), 4u);
  Bytes prov = list_block(8, 0xEE);
  ASSERT_EQ(dbv102__03_get_regel_prov(&rule_id, prov.data(), &client_), 0u);
  // The rule and the provider share a band, but that does not link them to each other, so the
  // rule's own provider is reported as not found.
  EXPECT_EQ(prov.get32(0), 0u);

  Bytes providers = list_block(12 + 60);
  ASSERT_EQ(dbv103__01_dld_ars_provider(nullptr, providers.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(providers.get32(4), 1u);
  Bytes read(16);
  ASSERT_EQ(dbv105__01_get_ars_zeiten(&band_id, read.data(), &client_), 0u);
  EXPECT_EQ(read.b, band.b);

  // Both unlink views send operation 8.
  ASSERT_EQ(dbv105__01_disc_azeit_from_aprov(&band_id, &client_), 0u);
  // Checked directly after the unlink, because the field belongs to the shared client and is
  // looked at again after the next call.
  EXPECT_EQ(client_.view_operation, 8u);
  ASSERT_EQ(dbv105__02_disc_azeit_from_aregel(&band_id, &client_), 0u);
  EXPECT_EQ(client_.view_operation, 8u);
  // The rule link is already gone, so the second unlink gives 2.
  EXPECT_EQ(dbv105__02_disc_azeit_from_aregel(&band_id, &client_), 2u);
  ASSERT_EQ(dbv105__01_del_ars_zeiten(&band_id, &client_), 0u);
  ASSERT_EQ(dbv103__01_del_ars_provider(&provider_id, &client_), 0u);
  Bytes gone(60);
  EXPECT_EQ(dbv103__01_get_ars_provider(&provider_id, gone.data(), &client_), 1u);
}

}  // namespace
