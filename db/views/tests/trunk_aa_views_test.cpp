// Auto attendant, trunk groups, routes, tenants, call variants and distributions, reverse
// seizures and connection configurations through the views, against the engine and a real
// configuration database.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>

#include "database_fixture.h"
#include "dbx_schema.h"
#include "dbv/views.h"
#include "instance.h"
#include "netdb/netdb.h"
#include "platform/bytes.h"
#include "view_test_util.h"

namespace {

using platform::get_u32;
using platform::put_u32;
using viewtest::list_block;

// Adds nothing to ViewsDatabase, which supplies client_; the separate name only groups the auto
// attendant tests.
class AutoAttendant : public ViewsDatabase {};

// Result codes can be read off the calls here: 0 is success, 1 a record that does not exist, 2 a
// disconnect without a link, 3 a connect or create whose owner does not exist, 4 a second create
// of the same record, and 5 a delete held back by a link. ASSERT_EQ guards steps that later lines
// build on, EXPECT_EQ the results that only need reporting.
TEST_F(AutoAttendant, SystemsMenusAndActionsAreCreatedFoundChangedAndDeleted) {
  // Systems 1 and 2 share auto attendant 1 and system 3 belongs to 2, so the equal-key search
  // further down has two matches and one record it must leave out.
  for (uint32_t id = 1; id <= 3; ++id) {
    std::array<uint8_t, 92> system{};
    put_u32(system.data(), 0, id);
    put_u32(system.data(), 4, id == 3 ? 2 : 1);  // aatt_id
    ASSERT_EQ(dbv067__01_crt_aa_system(system.data(), &client_), 0u);
  }
  std::array<uint8_t, 136> menu{};
  put_u32(menu.data(), 0, 10);
  put_u32(menu.data(), 4, 1);
  ASSERT_EQ(dbv067__02_crt_aa_menu(menu.data(), &client_), 0u);
  std::array<uint8_t, 180> action{};
  put_u32(action.data(), 0, 20);
  put_u32(action.data(), 4, 10);
  ASSERT_EQ(dbv067__03_crt_aa_action(action.data(), &client_), 0u);
  EXPECT_EQ(dbv067__03_crt_aa_action(action.data(), &client_), 4u);

  uint32_t id = 1;
  // The setter receives no length, so the buffer spans the whole 17-byte name field; a shorter
  // array could be read past its end.
  char name[17] = "Main";
  ASSERT_EQ(dbv067__01_set_aa_system_name(&id, name, &client_), 0u);
  uint32_t menu_id = 10;
  ASSERT_EQ(dbv067__01_set_menu_id(&id, &menu_id, &client_), 0u);
  std::array<uint8_t, 92> system{};
  ASSERT_EQ(dbv067__01_get_aa_system(&id, system.data(), &client_), 0u);
  EXPECT_EQ(get_u32(system.data(), 8), 10u);
  EXPECT_STREQ(reinterpret_cast<char*>(system.data() + 24), "Main");
  uint32_t action_id = 20;
  char pin[11] = "1234";
  ASSERT_EQ(dbv067__03_set_pin_code(&action_id, pin, &client_), 0u);
  ASSERT_EQ(dbv067__03_get_aa_action(&action_id, action.data(), &client_), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(action.data() + 90), "1234");

  // Equal keys: every system of auto attendant 1, or only the first one.
  uint32_t aatt = 1;
  // Room for a 16-byte head and three 4-byte ids. Two systems match, so the block is not full and
  // the count of entries left out, at 8, stays 0.
  auto found = list_block<16 + 3 * 4>();
  ASSERT_EQ(dbv067__01_fgt_aa_system(&aatt, found.data(), 1, &client_), 0u);
  EXPECT_EQ(get_u32(found.data(), 4), 2u);  // delivered at 4 in this head order
  EXPECT_EQ(get_u32(found.data(), 8), 0u);
  EXPECT_EQ(get_u32(found.data(), 16), 1u);
  EXPECT_EQ(get_u32(found.data(), 20), 2u);
  // The same search with the flag at 0 stops after the first match: 1 delivered instead of 2.
  ASSERT_EQ(dbv067__01_fgt_aa_system(&aatt, found.data(), 0, &client_), 0u);
  EXPECT_EQ(get_u32(found.data(), 4), 1u);
  // A block with room for the head alone is not an error. The call still returns 0, delivers
  // nothing and reports both matches as left out, which tells a caller how much more room is
  // needed.
  auto tiny = list_block<16>();
  ASSERT_EQ(dbv067__01_fgt_aa_system(&aatt, tiny.data(), 1, &client_), 0u);
  EXPECT_EQ(get_u32(tiny.data(), 4), 0u);
  EXPECT_EQ(get_u32(tiny.data(), 8), 2u);
  // Searches by the menu id stored at offset 4 of the action, 10, and finds action 20. The entries
  // are bare ids, as in the system search.
  ASSERT_EQ(dbv067__03_fgt_aa_action(&menu_id, found.data(), 1, &client_), 0u);
  EXPECT_EQ(get_u32(found.data(), 16), 20u);

  auto ids = list_block<12 + 3 * 4>();
  // This kind of list has a 12-byte head with the count at 4. Without a start key, mode 2 begins
  // at the high end, so the first id delivered is 3 and not 1.
  ASSERT_EQ(dbv067__01_dld_aa_system(nullptr, ids.data(), 10, 2, &client_), 0u);
  ASSERT_EQ(get_u32(ids.data(), 4), 3u);
  EXPECT_EQ(get_u32(ids.data(), 12), 3u);

  // Attached to a hunt group the system cannot be deleted.
  std::array<uint8_t, 28> group{};
  put_u32(group.data(), 0, 60);
  // Copies the three digits without a terminator; the zeroed array supplies the rest of the field.
  std::memcpy(group.data() + 8, "700", 3);
  ASSERT_EQ(dbv060__01_crt_sas(group.data(), &client_), 0u);
  std::array<uint8_t, 32> owner{};
  // An unattached system is a success with a 0 in the leading flag, not an error code. Once
  // attached, the flag is 1 and the 28-byte group record follows from offset 4, which makes up the
  // 32 bytes.
  ASSERT_EQ(dbv067__01_get_aa_sys_ass_sas(&id, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 0), 0u);
  uint32_t group_id = 60, no_group = 61;
  EXPECT_EQ(dbv067__01_conn_aa_sys_to_sas(&id, &no_group, &client_), 3u);
  ASSERT_EQ(dbv067__01_conn_aa_sys_to_sas(&id, &group_id, &client_), 0u);
  ASSERT_EQ(dbv067__01_get_aa_sys_ass_sas(&id, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 0), 1u);
  EXPECT_EQ(get_u32(owner.data(), 4), 60u);
  EXPECT_EQ(dbv067__01_del_aa_system(&id, &client_), 5u);
  ASSERT_EQ(dbv067__01_disc_aa_sys_sas(&id, &client_), 0u);
  // The first disconnect removed the link, so repeating it reports 2. Only after that link is gone
  // does the delete of system 1 go through.
  EXPECT_EQ(dbv067__01_disc_aa_sys_sas(&id, &client_), 2u);
  ASSERT_EQ(dbv067__01_del_aa_system(&id, &client_), 0u);

  std::array<uint8_t, 92> attached{};
  put_u32(attached.data(), 0, 4);
  // Creates the system and attaches it in one call. With group 61, which does not exist, the call
  // returns 3, and the read of system 5 below proves that no half-made record stays behind.
  ASSERT_EQ(dbv067__01_crt_aa_system_am_sas(attached.data(), &group_id, &client_), 0u);
  put_u32(attached.data(), 0, 5);
  EXPECT_EQ(dbv067__01_crt_aa_system_am_sas(attached.data(), &no_group, &client_), 3u);
  uint32_t five = 5;
  EXPECT_EQ(dbv067__01_get_aa_system(&five, attached.data(), &client_), 1u);
  auto systems = list_block<16 + 92>();
  // In this head the delivered count sits at 8, not at 4 as in the equal-key search. System 1 was
  // deleted above, so system 4 is the one entry left for the group.
  ASSERT_EQ(dbv060__07_get_sas_ass_aa_sys(&group_id, systems.data(), &client_), 0u);
  EXPECT_EQ(get_u32(systems.data(), 8), 1u);
  EXPECT_EQ(get_u32(systems.data(), 16), 4u);

  // The menu can be deleted although action 20 still carries its id at offset 4: that field is a
  // plain value and does not hold the menu. The action survives it, since its own delete still
  // returns 0.
  ASSERT_EQ(dbv067__02_del_aa_menu(&menu_id, &client_), 0u);
  ASSERT_EQ(dbv067__03_del_aa_action(&action_id, &client_), 0u);
  EXPECT_EQ(dbv067__03_get_aa_action(&action_id, action.data(), &client_), 1u);
}

// Routing entries and access entries are created under a list named in the create call. Deleting
// one entry leaves the list alone, while deleting the list removes the entries under it.
TEST_F(AutoAttendant, ListsOwnTheirEntriesAndTakeThemAlongWhenDeleted) {
  std::array<uint8_t, 44> rtl{};
  put_u32(rtl.data(), 0, 30);
  put_u32(rtl.data(), 4, 1);
  ASSERT_EQ(dbv067__04_crt_aa_routing_list(rtl.data(), &client_), 0u);
  uint32_t list_id = 30, no_list = 31;
  // Makes entries 40 to 44 and gives each its own digit at offset 5, the start of the source
  // field: entry 42 gets '2'.
  for (uint32_t id = 40; id < 45; ++id) {
    std::array<uint8_t, 60> entry{};
    put_u32(entry.data(), 0, id);
    entry[5] = static_cast<uint8_t>('0' + id - 40);
    ASSERT_EQ(dbv067__05_crt_aa_routing_entry(entry.data(), &list_id, &client_), 0u);
  }
  // List 31 was not created, so the entry has no owner to go under and the create is refused with
  // 3.
  std::array<uint8_t, 60> orphan{};
  put_u32(orphan.data(), 0, 50);
  EXPECT_EQ(dbv067__05_crt_aa_routing_entry(orphan.data(), &no_list, &client_), 3u);
  ASSERT_EQ(dbv067__01_crt_aa_system(std::array<uint8_t, 92>{}.data(), &client_), 0u);

  char ziel[25] = "0301234";
  uint32_t entry_id = 41;
  ASSERT_EQ(dbv067__05_set_ziel(&entry_id, ziel, &client_), 0u);
  std::array<uint8_t, 60> entry{};
  ASSERT_EQ(dbv067__05_get_aa_routing_entry(&entry_id, entry.data(), &client_), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(entry.data() + 30), "0301234");

  // Five entries belong to the list but only two fit, so the call succeeds with 2 delivered and 3
  // left out.
  auto entries = list_block<16 + 2 * 60>();
  ASSERT_EQ(dbv067__04_get_rtlst_ass_entries(&list_id, entries.data(), &client_), 0u);
  EXPECT_EQ(get_u32(entries.data(), 4), 2u);  // delivered first in this head order
  EXPECT_EQ(get_u32(entries.data(), 8), 3u);

  // Each entry with the identifier of its list.
  auto with_owner = list_block<12 + 3 * 68>();
  uint32_t start = 40;
  // In mode 1 the walk starts behind the given key, so a start of 40 delivers 41 first. Entries 41
  // to 44 would qualify and ten are allowed, but the block has room for three, and that limit
  // decides the count.
  ASSERT_EQ(dbv067__05_dld_aa_rt_entries(&start, with_owner.data(), 10, 1, &client_), 0u);
  ASSERT_EQ(get_u32(with_owner.data(), 4), 3u);
  EXPECT_EQ(get_u32(with_owner.data(), 12), 41u);
  EXPECT_EQ(get_u32(with_owner.data(), 12 + 60), 1u);
  EXPECT_EQ(get_u32(with_owner.data(), 12 + 64), 30u);

  std::array<uint8_t, 44> owner{};
  // The whole 44-byte list image must match the one it was created from, so linking entries has
  // not altered the list record. The comparison has to come before rtl is read into again further
  // down.
  ASSERT_EQ(dbv067__05_get_ass_rtlist(&entry_id, owner.data(), &client_), 0u);
  EXPECT_EQ(owner, rtl);

  // Removes entry 41 on its own first and reads the list back, to show that the cascade runs from
  // list to entry and not the other way.
  ASSERT_EQ(dbv067__05_del_aa_routing_entry(&entry_id, &client_), 0u);
  ASSERT_EQ(dbv067__04_get_aa_routing_list(&list_id, rtl.data(), &client_), 0u);
  ASSERT_EQ(dbv067__04_del_aa_routing_list(&list_id, &client_), 0u);
  // Entry 44 was not deleted by itself; it is gone because its list is.
  uint32_t last = 44;
  EXPECT_EQ(dbv067__05_get_aa_routing_entry(&last, entry.data(), &client_), 1u);

  // Access list: an entry whose list is gone has no owner to report.
  std::array<uint8_t, 44> acl{};
  put_u32(acl.data(), 0, 32);
  ASSERT_EQ(dbv067__06_crt_aa_access_list(acl.data(), &client_), 0u);
  uint32_t acl_id = 32;
  std::array<uint8_t, 40> access{};
  put_u32(access.data(), 0, 60);
  ASSERT_EQ(dbv067__07_crt_aa_access_entry(access.data(), &acl_id, &client_), 0u);
  uint16_t timeout = 30;
  uint32_t access_id = 60;
  ASSERT_EQ(dbv067__07_set_callback_timeout(&access_id, &timeout, &client_), 0u);
  // The access entry grows from 40 to 48 bytes in this list, with the list id at 44 of the entry.
  // The timeout of 30 is a 16-bit field at offset 4 of the record.
  auto acc = list_block<12 + 48>();
  ASSERT_EQ(dbv067__07_dld_aa_acc_entries(nullptr, acc.data(), 10, 0, &client_), 0u);
  EXPECT_EQ(platform::get_u16(acc.data(), 12 + 4), 30u);
  EXPECT_EQ(get_u32(acc.data(), 12 + 44), 32u);
  ASSERT_EQ(dbv067__06_del_aa_access_list(&acl_id, &client_), 0u);
  EXPECT_EQ(dbv067__07_get_aa_access_entry(&access_id, access.data(), &client_), 1u);
}

// Each single-field write lands at its field's place in the record image and nowhere else.
TEST_F(AutoAttendant, FieldWritesLandAtTheirFields) {
  // Every record made here gets id 1, so a single id variable can serve as the key for all setters
  // and getters in the table, whatever record they work on.
  std::array<uint8_t, 92> system{};
  put_u32(system.data(), 0, 1);
  ASSERT_EQ(dbv067__01_crt_aa_system(system.data(), &client_), 0u);
  std::array<uint8_t, 136> menu{};
  put_u32(menu.data(), 0, 1);
  ASSERT_EQ(dbv067__02_crt_aa_menu(menu.data(), &client_), 0u);
  std::array<uint8_t, 180> action{};
  put_u32(action.data(), 0, 1);
  ASSERT_EQ(dbv067__03_crt_aa_action(action.data(), &client_), 0u);
  std::array<uint8_t, 44> list{};
  put_u32(list.data(), 0, 1);
  ASSERT_EQ(dbv067__04_crt_aa_routing_list(list.data(), &client_), 0u);
  // Reuses the routing list image: both list records are 44 bytes with the name at 8 and the
  // active flag at 41, as the table rows show. The two lists must exist before the entries, whose
  // creation names its owner.
  ASSERT_EQ(dbv067__06_crt_aa_access_list(list.data(), &client_), 0u);
  std::array<uint8_t, 60> rentry{};
  put_u32(rentry.data(), 0, 1);
  uint32_t id = 1;
  ASSERT_EQ(dbv067__05_crt_aa_routing_entry(rentry.data(), &id, &client_), 0u);
  std::array<uint8_t, 40> aentry{};
  put_u32(aentry.data(), 0, 1);
  ASSERT_EQ(dbv067__07_crt_aa_access_entry(aentry.data(), &id, &client_), 0u);

  using Set = uint32_t (*)(const void*, const void*, dbv_client_t*);
  using Get = uint32_t (*)(const void*, void*, dbv_client_t*);
  // One row pairs a setter with the getter of the same record. size is the full record image, and
  // offset + width must not exceed it, or the length of the tail comparison below would wrap
  // around as a size_t.
  struct Case {
    const char* name;
    Set set;
    Get get;
    size_t size, offset, width;
  };
  // Many fields lie directly side by side, so a setter writing too much hits its neighbour: the
  // system's menu id covers 8 to 11 and the routing list id starts at 12. Two fields without a
  // row, the routing entry's ziel at 30 and the access entry's callback timeout at 4, are written
  // in the list test above.
  const Case cases[] = {
      {"system menu_id", dbv067__01_set_menu_id, dbv067__01_get_aa_system, 92, 8, 4},
      {"system routing list", dbv067__01_set_routing_list_id, dbv067__01_get_aa_system, 92, 12, 4},
      {"system access list", dbv067__01_set_access_list_id, dbv067__01_get_aa_system, 92, 16, 4},
      {"system delay", dbv067__01_set_verz_bis_melden, dbv067__01_get_aa_system, 92, 20, 2},
      {"system active", dbv067__01_set_active, dbv067__01_get_aa_system, 92, 22, 1},
      {"system exclusive", dbv067__01_set_access_exclusive, dbv067__01_get_aa_system, 92, 23, 1},
      {"system name", dbv067__01_set_aa_system_name, dbv067__01_get_aa_system, 92, 24, 17},
      {"system announcement", dbv067__01_set_ansage_fname, dbv067__01_get_aa_system, 92, 41, 49},
      {"menu timeout", dbv067__02_set_timeout2action, dbv067__02_get_aa_menu, 136, 8, 2},
      {"menu active", dbv067__02_set_active, dbv067__02_get_aa_menu, 136, 10, 1},
      {"menu name", dbv067__02_set_aa_menu_name, dbv067__02_get_aa_menu, 136, 11, 17},
      {"menu announcement", dbv067__02_set_ansage_fname, dbv067__02_get_aa_menu, 136, 28, 49},
      {"menu actions", dbv067__02_set_actions_spec, dbv067__02_get_aa_menu, 136, 77, 56},
      {"action next action", dbv067__03_set_next_action_id, dbv067__03_get_aa_action, 180, 8, 4},
      {"action next menu", dbv067__03_set_next_menu_id, dbv067__03_get_aa_action, 180, 12, 4},
      {"action pin timeout", dbv067__03_set_pin_timeout, dbv067__03_get_aa_action, 180, 16, 2},
      {"action dial timeout", dbv067__03_set_durchwahl_timeout, dbv067__03_get_aa_action, 180, 18, 2},
      {"action active", dbv067__03_set_active, dbv067__03_get_aa_action, 180, 20, 1},
      {"action type", dbv067__03_set_aa_action_type, dbv067__03_get_aa_action, 180, 21, 1},
      {"action announce first", dbv067__03_set_vorher_ansagen, dbv067__03_get_aa_action, 180, 22, 1},
      {"action name", dbv067__03_set_aa_action_name, dbv067__03_get_aa_action, 180, 23, 17},
      {"action announcement", dbv067__03_set_ansage_fname, dbv067__03_get_aa_action, 180, 40, 49},
      {"action pin active", dbv067__03_set_pin_aktiv, dbv067__03_get_aa_action, 180, 89, 1},
      {"action pin", dbv067__03_set_pin_code, dbv067__03_get_aa_action, 180, 90, 11},
      {"action target file", dbv067__03_set_ziel_fname, dbv067__03_get_aa_action, 180, 101, 49},
      {"action target number", dbv067__03_set_ziel_rnr, dbv067__03_get_aa_action, 180, 150, 25},
      {"action account", dbv067__03_set_gebuehrenkonto, dbv067__03_get_aa_action, 180, 175, 5},
      {"routing list active", dbv067__04_set_active, dbv067__04_get_aa_routing_list, 44, 41, 1},
      {"routing list name", dbv067__04_set_rtl_name, dbv067__04_get_aa_routing_list, 44, 8, 33},
      {"routing entry active", dbv067__05_set_active, dbv067__05_get_aa_routing_entry, 60, 4, 1},
      {"routing entry source", dbv067__05_set_quelle, dbv067__05_get_aa_routing_entry, 60, 5, 25},
      {"routing entry account", dbv067__05_set_gebuehrenkonto, dbv067__05_get_aa_routing_entry, 60, 55, 5},
      {"access list active", dbv067__06_set_active, dbv067__06_get_aa_access_list, 44, 41, 1},
      {"access list name", dbv067__06_set_acl_name, dbv067__06_get_aa_access_list, 44, 8, 33},
      {"access entry active", dbv067__07_set_active, dbv067__07_get_aa_access_entry, 40, 6, 1},
      {"access entry call back", dbv067__07_set_callback, dbv067__07_get_aa_access_entry, 40, 7, 1},
      {"access entry source", dbv067__07_set_quelle, dbv067__07_get_aa_access_entry, 40, 8, 25},
      {"access entry account", dbv067__07_set_gebuehrenkonto, dbv067__07_get_aa_access_entry, 40, 33, 5},
  };
  // The rows work on the same few records, and earlier writes stay in them. The image is therefore
  // read anew before each write instead of being compared with the one used at creation.
  for (const Case& c : cases) {
    // 180 bytes hold the largest record, the action; smaller records use only the front of the
    // buffers.
    std::array<uint8_t, 180> before{}, after{}, value{};
    ASSERT_EQ(c.get(&id, before.data(), &client_), 0u) << c.name;
    // Fills the value with letters and no zero byte, so a setter that stops at a terminator is
    // caught. The letters repeat after 26 bytes: i = 26 gives 0x41 again.
    for (size_t i = 0; i < c.width; ++i) value[i] = static_cast<uint8_t>(0x41 + i % 26);
    // The last byte gets a value outside the letter range 0x41 to 0x5A, so a write that is one
    // byte short, or that forces a terminator there, shows up. For a one-byte field it is the
    // whole value.
    value[c.width - 1] = 0x7E;
    ASSERT_EQ(c.set(&id, value.data(), &client_), 0u) << c.name;
    ASSERT_EQ(c.get(&id, after.data(), &client_), 0u) << c.name;
    // Compares the field, then everything in front of it, then everything behind it. For the
    // system name, at 24 and 17 wide, that is bytes 24 to 40, then 0 to 23, then the 51 bytes from
    // 41 to 91.
    EXPECT_EQ(0, std::memcmp(after.data() + c.offset, value.data(), c.width)) << c.name;
    EXPECT_EQ(0, std::memcmp(after.data(), before.data(), c.offset)) << c.name;
    EXPECT_EQ(0, std::memcmp(after.data() + c.offset + c.width, before.data() + c.offset + c.width,
                             c.size - c.offset - c.width))
        << c.name;
  }
}

// Starts each test with two trunk groups, numbers 1 and 2 with ids 71 and 72, and one tenant,
// number 4 with id 7. Some views take the one-byte number and others the 32-bit id; as the two
// differ for each record, a view that mixes them up finds nothing or reports the wrong value.
class Trunks : public ViewsDatabase {
 protected:
  void SetUp() override {
    // The base fixture goes first because the creates below already work through client_.
    ViewsDatabase::SetUp();
    for (uint8_t nr = 1; nr <= 2; ++nr) {
      std::array<uint8_t, 160> bundle{};
      put_u32(bundle.data(), 0, 70u + nr);
      bundle[133] = nr;
      // A fatal failure here leaves SetUp, and GoogleTest then skips the test body, so no test
      // runs on half of the records.
      ASSERT_EQ(dbv070__01_crt_buendel(bundle.data(), &client_), 0u);
    }
    std::array<uint8_t, 332> firma{};
    put_u32(firma.data(), 0, 7);
    std::memcpy(firma.data() + 110, "Acme", 4);
    // The tenant number, by which most tenant views here find the record, sits at 316; the id is
    // at 0 and the name at 110.
    firma[316] = 4;
    ASSERT_EQ(dbv072__01_crt_firma(firma.data(), &client_), 0u);
  }
};

// Follows links from both ends and checks which of them hold a trunk group in place: a reverse
// seizure does, a tenant does not.
TEST_F(Trunks, TenantLinksAndReverseSeizuresOfTrunkGroups) {
  uint8_t bundle = 1, tenant = 4, no_tenant = 5;
  EXPECT_EQ(dbv070__01_conn_buendel_to_fa(&bundle, &no_tenant, &client_), 3u);
  ASSERT_EQ(dbv070__01_conn_buendel_to_fa(&bundle, &tenant, &client_), 0u);
  auto ids = list_block<16 + 4>();
  ASSERT_EQ(dbv070__07_get_bndl_ass_firma_id(&bundle, ids.data(), &client_), 0u);
  ASSERT_EQ(get_u32(ids.data(), 8), 1u);
  // The list delivers the tenant's id 7, although the link was made with its number 4.
  EXPECT_EQ(get_u32(ids.data(), 16), 7u);
  auto tenants = list_block<16 + 332>();
  ASSERT_EQ(dbv070__10_get_bndl_ass_firma(&bundle, tenants.data(), &client_), 0u);
  EXPECT_EQ(0, std::memcmp(tenants.data() + 16 + 110, "Acme", 4));
  // Disconnecting from a tenant that does not exist gives 1, where connecting to it gave 3. The
  // real link is untouched by the failed call, as the next disconnect still succeeds.
  EXPECT_EQ(dbv070__01_disc_buendel_from_fa(&bundle, &no_tenant, &client_), 1u);
  ASSERT_EQ(dbv070__01_disc_buendel_from_fa(&bundle, &tenant, &client_), 0u);
  ASSERT_EQ(dbv070__07_get_bndl_ass_firma_id(&bundle, ids.data(), &client_), 0u);
  EXPECT_EQ(get_u32(ids.data(), 8), 0u);
  std::array<uint8_t, 332> firma{};
  ASSERT_EQ(dbv072__01_get_firma(&tenant, firma.data(), &client_), 0u);

  // A reverse seizure linked to both trunk groups blocks their deletes until it is gone.
  std::array<uint8_t, 8> ruebel{'4', '4', 0, 0, 0, 1, 2, 0};
  ASSERT_EQ(dbv077__01_crt_ruebel(ruebel.data(), &client_), 0u);
  uint8_t bundle2 = 2;
  ASSERT_EQ(dbv077__01_conn_rueb_to_bndl(ruebel.data(), &bundle, &client_), 0u);
  ASSERT_EQ(dbv077__01_conn_rueb_to_bndl(ruebel.data(), &bundle2, &client_), 0u);
  auto linked = list_block<16 + 2 * 4>();
  ASSERT_EQ(dbv077__02_get_ruebel_ass_bndl(ruebel.data(), linked.data(), &client_), 0u);
  ASSERT_EQ(get_u32(linked.data(), 8), 2u);
  // The order of the two ids is left open. Their sum, 143, accepts 71 and 72 either way round.
  EXPECT_EQ(get_u32(linked.data(), 16) + get_u32(linked.data(), 20), 71u + 72u);
  auto seizures = list_block<16 + 8>();
  ASSERT_EQ(dbv070__05_get_bndl_ass_ruebel(&bundle2, seizures.data(), &client_), 0u);
  ASSERT_EQ(get_u32(seizures.data(), 8), 1u);
  EXPECT_EQ(0, std::memcmp(seizures.data() + 16, ruebel.data(), 8));
  // Gives trunk group 2 a tenant link on top of the seizure link. The delete fails with 5 now and
  // succeeds after the seizure is gone, while the tenant link is still there, so the tenant link
  // is not what blocks it.
  ASSERT_EQ(dbv070__01_conn_buendel_to_fa(&bundle2, &tenant, &client_), 0u);
  EXPECT_EQ(dbv070__01_del_buendel(&bundle2, &client_), 5u);
  // Only the link to trunk group 1 is taken off by hand. The seizure can be deleted while still
  // linked to group 2, and that delete also drops the link that held the group.
  ASSERT_EQ(dbv077__01_disc_rueb_from_bndl(ruebel.data(), &bundle, &client_), 0u);
  ASSERT_EQ(dbv077__01_del_ruebel(ruebel.data(), &client_), 0u);
  ASSERT_EQ(dbv070__01_del_buendel(&bundle2, &client_), 0u);
  std::array<uint8_t, 160> read{};
  EXPECT_EQ(dbv070__01_get_buendel(&bundle2, read.data(), &client_), 1u);
  ASSERT_EQ(dbv072__01_get_firma(&tenant, firma.data(), &client_), 0u);  // the tenant stays

  // There is room for both trunk groups, so a count of 1 means that only group 1 is left.
  auto all = list_block<12 + 2 * 160>();
  ASSERT_EQ(dbv070__01_dld_get_all_bndl(nullptr, all.data(), 10, 0, &client_), 0u);
  EXPECT_EQ(get_u32(all.data(), 4), 1u);
  // These views look the trunk group up by id; 71 is the group with number 1, the one that was not
  // deleted.
  uint32_t id = 71;
  uint8_t sync = 1, jvk = 1;
  ASSERT_EQ(dbv070__03_set_time_sync(&id, &sync, &client_), 0u);
  ASSERT_EQ(dbv070__04_set_ber_jvk(&id, &jvk, &client_), 0u);
  // Reads a value left in client_, so it stands directly behind the call it checks, before the
  // next view is handed the same client block.
  EXPECT_EQ(client_.view_operation, 26u);
  ASSERT_EQ(dbv070__01_get_buendel_by_id(&id, read.data(), &client_), 0u);
  EXPECT_EQ(read[156], 1u);
  EXPECT_EQ(read[157], 1u);
}

// A route is made unlinked, put under trunk group 2 and read from both ends, then rewritten and
// deleted with its links still in place.
TEST_F(Trunks, RoutesBelongToTrunkGroupsAndWaitForTheirReverseSeizures) {
  std::array<uint8_t, 8> route{};
  put_u32(route.data(), 0, 93);
  route[4] = 6;
  ASSERT_EQ(dbv071__01_crt_leitweg(route.data(), &client_), 0u);
  uint8_t lw = 6, bundle = 2, tenant = 4;
  uint32_t route_id = 93;
  // Exactly the 16-byte head and one 160-byte trunk group. Both counts are 0 while the route has
  // no owner, which sets this case apart from an owner that does not fit.
  auto owner = list_block<176>();
  ASSERT_EQ(dbv071__04_get_lw_ass_bndl(&route_id, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 4), 0u);
  EXPECT_EQ(get_u32(owner.data(), 8), 0u);
  ASSERT_EQ(dbv071__01_conn_lw_to_buendel(&lw, &bundle, &client_), 0u);
  ASSERT_EQ(dbv071__04_get_lw_ass_bndl(&route_id, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 8), 1u);
  EXPECT_EQ(owner[16 + 133], 2u);
  // One byte too few for the record: nothing is delivered, not even a part, and the owner is
  // counted at 4 as left out. Delivered is at 8 in this head.
  auto small = list_block<175>();
  ASSERT_EQ(dbv071__04_get_lw_ass_bndl(&route_id, small.data(), &client_), 0u);
  EXPECT_EQ(get_u32(small.data(), 4), 1u);
  EXPECT_EQ(get_u32(small.data(), 8), 0u);
  // This view has no list head, just a 4-byte flag followed by the 160-byte trunk group.
  std::array<uint8_t, 164> div{};
  ASSERT_EQ(dbv071__05_get_lw_ass_bndl_div1(&lw, div.data(), &client_), 0u);
  EXPECT_EQ(get_u32(div.data(), 0), 1u);
  // 72 is the id of trunk group 2, which the connect above named by its number. The route comes
  // back by its id, 93.
  uint32_t bundle_id = 72;
  auto routes = list_block<16 + 8>();
  ASSERT_EQ(dbv070__04_get_bndl_ass_lw(&bundle_id, routes.data(), &client_), 0u);
  EXPECT_EQ(get_u32(routes.data(), 16), 93u);

  ASSERT_EQ(dbv071__01_conn_lw_to_fa(&lw, &tenant, &client_), 0u);
  // Replaces the whole record. The number at offset 4 remains 6, so the same lw still finds the
  // route afterwards.
  route[5] = 7;
  ASSERT_EQ(dbv071__01_set_leitweg(&lw, route.data(), &client_), 0u);
  std::array<uint8_t, 8> read{};
  ASSERT_EQ(dbv071__01_get_leitweg(&lw, read.data(), &client_), 0u);
  EXPECT_EQ(read, route);
  // The route is also still under trunk group 2 at this point, and that link does not block the
  // delete either.
  ASSERT_EQ(dbv071__01_del_leitweg(&lw, &client_), 0u);  // its tenant link goes with it
  EXPECT_EQ(dbv071__01_get_leitweg(&lw, read.data(), &client_), 1u);
}

// Writes the tenant's music and mail blocks, then ties a terminal to the tenant in two ways, as a
// plain member and as an attendant, and checks which link keeps the terminal from being deleted.
TEST_F(Trunks, TenantMusicEmailAndTerminals) {
  uint8_t tenant = 4;
  // The block written is 159 bytes, the entry read back 160. The list inserts the tenant number at
  // 155, so the four selection bytes move up by one: the 1 written at 155 is read at 156, and the
  // 4 written at 158 at 159.
  std::array<uint8_t, 159> music{};
  put_u32(music.data(), 0, 11);
  put_u32(music.data(), 4, 22);
  std::memcpy(music.data() + 8, "music.wav", 9);
  std::memcpy(music.data() + 106, "bye.wav", 7);
  music[155] = 1;
  music[156] = 2;
  music[157] = 3;
  music[158] = 4;
  ASSERT_EQ(dbv072__05_set_music_data(&tenant, music.data(), &client_), 0u);
  auto list = list_block<12 + 160>();
  ASSERT_EQ(dbv072__01_dld_firma_music(nullptr, list.data(), 5, 0, &client_), 0u);
  ASSERT_EQ(get_u32(list.data(), 4), 1u);
  const uint8_t* e = list.data() + 12;
  EXPECT_EQ(get_u32(e, 0), 11u);
  EXPECT_EQ(get_u32(e, 4), 22u);
  EXPECT_STREQ(reinterpret_cast<const char*>(e + 8), "music.wav");
  EXPECT_STREQ(reinterpret_cast<const char*>(e + 106), "bye.wav");
  EXPECT_EQ(e[155], 4u);  // firmen_nr between the file names and the selection
  EXPECT_EQ(e[156], 1u);
  EXPECT_EQ(e[159], 4u);

  std::array<uint8_t, 90> mail{};
  std::memcpy(mail.data(), "smtp.example", 12);
  mail[48] = 1;
  put_u32(mail.data(), 52, 60);
  std::memcpy(mail.data() + 57, "example.org", 11);
  ASSERT_EQ(dbv072__02_set_email_data(&tenant, mail.data(), &client_), 0u);
  std::array<uint8_t, 90> mail_read{};
  // The arrays are compared in full, so the bytes left at zero between the fields must come back
  // as zero too.
  ASSERT_EQ(dbv072__02_get_email_data(&tenant, mail_read.data(), &client_), 0u);
  EXPECT_EQ(mail_read, mail);

  viewtest::make_ports(&client_, 1);
  auto t = viewtest::terminal(1001, 1, "201");
  t[135] = 1;  // vtel_kennzeichen
  ASSERT_EQ(dbv040__01_crt_endgeraet(t.data(), &client_), 0u);
  // Addresses the terminal just created by these four bytes; the attendant views further down name
  // it by its id, 1001.
  uint8_t reac[4] = {1, 2, 1, 0};
  ASSERT_EQ(dbv072__01_conn_firma_to_endg(&tenant, reac, &client_), 0u);
  auto owner = list_block<16 + 332>();
  ASSERT_EQ(dbv040__01_get_endg_ass_firma(reac, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 8), 1u);
  EXPECT_EQ(owner[16 + 316], 4u);
  // Takes the plain tenant link away first, so that the refused delete further down is due to the
  // attendant link.
  ASSERT_EQ(dbv072__01_disc_firma_from_endg(reac, &client_), 0u);

  // Attendant links of the tenant, read from both ends.
  std::array<uint8_t, 8> vtel{};
  put_u32(vtel.data(), 0, 1001);
  vtel[4] = 4;
  uint32_t terminal_id = 1001;
  ASSERT_EQ(dbv040__03_conn_vtel_to_firma(vtel.data(), &terminal_id, &tenant, &client_), 0u);
  auto links = list_block<16 + 8>();
  ASSERT_EQ(dbv072__03_get_firma_ass_vteleg(&tenant, links.data(), &client_), 0u);
  ASSERT_EQ(get_u32(links.data(), 8), 1u);
  EXPECT_EQ(get_u32(links.data(), 16), 1001u);
  EXPECT_EQ(links[16 + 4], 4u);
  // Byte 5 was sent as 0 in vtel and is read as 1, so it is filled in on the way and not copied
  // from the input.
  EXPECT_EQ(links[16 + 5], 1u);
  auto numbers = list_block<16 + 1>();
  ASSERT_EQ(dbv040__14_get_vtel_firmennr(&terminal_id, numbers.data(), &client_), 0u);
  EXPECT_EQ(numbers[16], 4u);
  EXPECT_EQ(dbv040__01_del_endgeraet(reac, &client_), 5u);  // the attendant link holds it
  // The attendant link needs both ends named to be removed, the terminal and the tenant. The
  // delete that was refused a moment ago then succeeds.
  ASSERT_EQ(dbv040__03_disc_vtel_from_firma(&terminal_id, &tenant, &client_), 0u);
  ASSERT_EQ(dbv040__01_del_endgeraet(reac, &client_), 0u);
}

// Both records here can hang under owners of several kinds. Their views report each possible owner
// as a flag with the owner's record behind it, so the checks cover the flags that are set and
// those that must stay clear.
TEST_F(Trunks, CallDistributionsAndConnectionConfigurationsWithTheirOwners) {
  viewtest::make_ports(&client_, 1);
  auto t = viewtest::terminal(1001, 1, "201");
  ASSERT_EQ(dbv040__01_crt_endgeraet(t.data(), &client_), 0u);
  auto k = viewtest::key(2001, 1, 1);
  ASSERT_EQ(dbv041__01_crt_taste(k.data(), &client_), 0u);

  // Bytes 0 and 1 identify the variant and the 17-byte name fills the rest, 2 to 18. The same
  // buffer can therefore be passed as the key.
  std::array<uint8_t, 19> variant{4, 1, 'D', 'a', 'y'};
  ASSERT_EQ(dbv074__01_crt_vavar(variant.data(), &client_), 0u);
  char night[17] = "Night";
  ASSERT_EQ(dbv074__01_set_vavar_name(variant.data(), night, &client_), 0u);
  // Key and destination are one buffer, so the view has to be finished with the key before it
  // writes the record over it.
  ASSERT_EQ(dbv074__01_get_vavar(variant.data(), variant.data(), &client_), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(variant.data() + 2), "Night");

  // A distribution connected to a key only: flags 0, 1, 0, 0.
  std::array<uint8_t, 12> vav{};
  put_u32(vav.data(), 0, 7);
  vav[6] = 1;  // vtel_anruf_var
  vav[8] = 2;  // anruf_art
  vav[9] = 5;  // ziel_art
  ASSERT_EQ(dbv076__01_crt_vav(vav.data(), &client_), 0u);
  // The key is laid out differently from the record: the variant, 1, is at 7 here but at 6 in vav,
  // while the call kind, 2, is at 8 in both. The record image cannot stand in for the key.
  uint8_t vtel_key[12] = {7, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0};
  uint32_t key_id = 2001, no_key = 2002;
  EXPECT_EQ(dbv076__04_conn_vav_to_taste(vtel_key, &no_key, &client_), 3u);
  ASSERT_EQ(dbv076__04_conn_vav_to_taste(vtel_key, &key_id, &client_), 0u);
  std::array<uint8_t, 653> div{};
  // Fills the block with a marker so that untouched bytes can be told from written ones. The first
  // owner's flag is 0, and the marker at byte 4 proves that the space behind it was left alone.
  std::memset(div.data(), 0x5A, div.size());
  ASSERT_EQ(dbv076__02_get_vav_ass_div(vtel_key, div.data(), &client_), 0u);
  EXPECT_EQ(get_u32(div.data(), 0), 0u);
  EXPECT_EQ(div[4], 0x5Au);
  // The key's flag is at 184 and its 96-byte record starts at 188, so the next flag follows at
  // 284.
  EXPECT_EQ(get_u32(div.data(), 184), 1u);
  EXPECT_EQ(get_u32(div.data(), 188), 2001u);
  EXPECT_EQ(get_u32(div.data(), 284), 0u);
  EXPECT_EQ(get_u32(div.data(), 316), 0u);
  // The last byte of the block repeats the ziel_art set at offset 9 of the distribution.
  EXPECT_EQ(div[652], 5u);
  uint8_t kind = 2;
  auto matches = list_block<16 + 12>();
  // Searches from the key's side by call kind 2. The entries come in the 12-byte key form and not
  // as records, hence the comparison with vtel_key.
  ASSERT_EQ(dbv041__08_fget_taste_ass_vav(&key_id, &kind, matches.data(), &client_), 0u);
  ASSERT_EQ(get_u32(matches.data(), 8), 1u);
  EXPECT_EQ(0, std::memcmp(matches.data() + 16, vtel_key, 12));
  uint8_t var = 1;
  ASSERT_EQ(dbv076__01_fgt_vav_by_var(&var, matches.data(), 1, &client_), 0u);
  EXPECT_EQ(get_u32(matches.data(), 4), 1u);
  // Unlike the search before it, this one delivers record images: ziel_art is at 9 of the entry,
  // where the key form has a 0.
  EXPECT_EQ(matches[16 + 9], 5u);
  // The distribution is still connected to the key, and that link does not stop the delete.
  ASSERT_EQ(dbv076__01_del_vav(vtel_key, &client_), 0u);

  // A connection configuration whose source is the terminal.
  std::array<uint8_t, 20> tvc{};
  put_u32(tvc.data(), 0, 1001);
  tvc[4] = 1;
  ASSERT_EQ(dbv080__01_crt_tvc(tvc.data(), &client_), 0u);
  // The first four bytes are 1001 in little-endian order, 0x03E9, and byte 4 repeats the 1 from
  // the record.
  uint8_t tvc_key[8] = {0xE9, 0x03, 0, 0, 1, 0, 0, 0};
  uint32_t terminal_id = 1001;
  ASSERT_EQ(dbv080__01_conn_tvc_to_eg(tvc_key, &terminal_id, &client_), 0u);
  std::array<uint8_t, 344> owners{};
  ASSERT_EQ(dbv080__01_get_tvc_ass_div2(tvc_key, owners.data(), &client_), 0u);
  // The flags are at 0, 32, 216 and 316. Only the second is set, with the terminal's record right
  // behind it at 36.
  EXPECT_EQ(get_u32(owners.data(), 0), 0u);
  EXPECT_EQ(get_u32(owners.data(), 32), 1u);
  EXPECT_EQ(get_u32(owners.data(), 36), 1001u);
  EXPECT_EQ(get_u32(owners.data(), 216), 0u);
  EXPECT_EQ(get_u32(owners.data(), 316), 0u);
  std::array<uint8_t, 28> source{};
  // This view reports a call number as the source. The source here is a terminal, so the call
  // succeeds with the flag at 0.
  ASSERT_EQ(dbv080__04_get_tvc_ass_qrnr(tvc_key, source.data(), &client_), 0u);
  EXPECT_EQ(get_u32(source.data(), 0), 0u);
  std::array<uint8_t, 144> div1{};
  ASSERT_EQ(dbv080__02_get_tvc_ass_div1(tvc_key, div1.data(), &client_), 0u);
  // Adds up the four owner flags, so that a single comparison with 0 covers them all.
  EXPECT_EQ(get_u32(div1.data(), 0) + get_u32(div1.data(), 28) + get_u32(div1.data(), 56) + get_u32(div1.data(), 100),
            0u);
  auto configs = list_block<16 + 20>();
  ASSERT_EQ(dbv040__08_get_eg_ass_tvc(&terminal_id, configs.data(), &client_), 0u);
  EXPECT_EQ(get_u32(configs.data(), 8), 1u);
  auto all = list_block<12 + 20>();
  ASSERT_EQ(dbv080__01_dld_get_all_tvc(nullptr, all.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(get_u32(all.data(), 4), 1u);
  // The full image is unchanged, so connecting the configuration to the terminal left no trace in
  // the record itself.
  EXPECT_EQ(0, std::memcmp(all.data() + 12, tvc.data(), 20));
  // Deleting the configuration also removes its link: the terminal's list is empty afterwards, and
  // no disconnect was needed.
  ASSERT_EQ(dbv080__01_del_tvc(tvc_key, &client_), 0u);
  ASSERT_EQ(dbv040__08_get_eg_ass_tvc(&terminal_id, configs.data(), &client_), 0u);
  EXPECT_EQ(get_u32(configs.data(), 8), 0u);
}

TEST_F(Trunks, TenantAndKeyFieldWritesLandAtTheirFields) {
  uint8_t tenant = 4;
  // No row touches byte 316, the tenant number that both setters and getter search by. The nine
  // bytes written at 307 end just in front of it, at 315, so an overrun there would also make the
  // tenant impossible to find.
  const viewtest::FieldCase tenants[] = {
      {"akt_vtel_anruvar", dbv072__03_set_akt_vtel_var, &tenant, 320, 1},
      {"geb_anruf_ein", dbv072__04_set_geb_anrufe_ein, &tenant, 323, 1},
      {"ber_zuteilung_al", dbv072__05_set_ber_zuteilung_al, &tenant, 307, 9},
      {"ber_vtel_amt", dbv072__06_set_ber_vtel_amt, &tenant, 318, 1},
      {"moh_kanal_nr", dbv072__07_set_moh_kanal_nr, &tenant, 326, 1},
  };
  viewtest::expect_field_writes(tenants, std::size(tenants), dbv072__01_get_firma, &tenant, 332, &client_);

  viewtest::make_ports(&client_, 1);
  auto t = viewtest::terminal(1001, 1, "201");
  ASSERT_EQ(dbv040__01_crt_endgeraet(t.data(), &client_), 0u);
  auto k = viewtest::key(2001, 1, 1);
  ASSERT_EQ(dbv041__01_crt_taste(k.data(), &client_), 0u);
  // The terminal's four address bytes followed by the number of the key on it, 1.
  uint8_t react[5] = {1, 2, 1, 0, 1};
  uint32_t key_id = 2001;
  // Rows carry their own lookup value because the setters differ: serv_anfo goes by the id 2001,
  // the others by react. Both name the same key, so one getter can check all of them.
  const viewtest::FieldCase keys[] = {
      {"vt_bel_zust", dbv041__01_set_taste_vt_bel_zus, react, 33, 1},
      {"grp_nr_sperre", dbv041__10_set_taste_grp_sperre, react, 25, 1},
      {"zugriff_vt", dbv041__02_set_vt_zugriff, react, 34, 1},
      {"bt_zustand", dbv041__03_set_bt_zustand, react, 35, 1},
      {"duwa_sperr_grp", dbv041__11_set_taste_duwa_spgrp, react, 88, 1},
      {"service_anfo", dbv041__06_set_serv_anfo, &key_id, 86, 1},
      {"bel_kz", dbv041__12_set_taste_belkz, react, 51, 5},
      {"akustik", dbv041__09_set_akustik, react, 82, 3},
  };
  viewtest::expect_field_writes(keys, std::size(keys), dbv041__01_get_taste, react, 96, &client_);
  // Goes the other way, from the id back to the five address bytes used above.
  uint8_t position[5] = {};
  ASSERT_EQ(dbv041__05_get_taste_react(&key_id, position, &client_), 0u);
  EXPECT_EQ(0, std::memcmp(position, react, 5));
}

// Call numbers and multiple subscriber numbers have no create views in these families; the test
// puts them into the database directly, through the database task the engine serves, and
// connects them under the record found by `owner_field`.
class CallNumbers : public Trunks {
 protected:
  // Trunks::SetUp runs first, so the trunk groups and the tenant exist and the engine has been in
  // use before connection 1 is looked up.
  void SetUp() override {
    Trunks::SetUp();
    db_ = recstore__connection(1)->task;
    ASSERT_NE(db_, nullptr);
  }
  // Borrowed from the engine's connection: the fixture neither creates nor frees it.
  netdb::Task* db_ = nullptr;
  // Creates a call number and returns its 10-byte key, the group followed by nine digit bytes:
  // "0301" in group 1 becomes 1, '0', '3', '0', '1' and five zeros. With owner_field 0 the record
  // stays unconnected, and owner_key and set are ignored.
  std::array<uint8_t, 10> add_rnr(uint32_t id, const char* digits, uint8_t group, uint8_t typ, int owner_field,
                                  const void* owner_key, int set) {
    std::array<uint8_t, 24> rnr{};
    put_u32(rnr.data(), 0, id);
    // At most nine digits fit, offsets 4 to 12; a tenth would land on the group byte at 13.
    std::memcpy(rnr.data() + 4, digits, std::strlen(digits));
    rnr[13] = group;
    rnr[19] = typ;
    // EXPECT and not ASSERT, because the function returns a value and GoogleTest allows fatal
    // assertions only in functions returning void.
    EXPECT_EQ(db_->create_record(DBX__R09201_RNR, rnr.data()), 0);
    std::array<uint8_t, 10> key{};
    key[0] = group;
    std::memcpy(key.data() + 1, rnr.data() + 4, 9);
    if (owner_field) connect(owner_field, owner_key, DBX__C09201_RNR, key.data(), set);
    return key;
  }
  // Puts one record under another in the given set. The order matters: each key_find changes the
  // current record, so the owner must be found and fixed as owner before the member is looked up
  // and connected. A failed assertion leaves only this helper, and the calling test runs on.
  void connect(int owner_field, const void* owner_key, int member_field, const void* member_key, int set) {
    ASSERT_EQ(db_->key_find(owner_field, owner_key), 0);
    ASSERT_EQ(db_->set_owner_from_current(set), 0);
    ASSERT_EQ(db_->key_find(member_field, member_key), 0);
    ASSERT_EQ(db_->connect(set), 0);
  }
};

// Key 1 takes 222 from group 2 although 111 from group 6 was added first, and key 2 takes 555 from
// group 7 over 444 from group 6. 333 has type 0 and is not chosen. Key 3 has no number at all.
TEST_F(CallNumbers, KeysSelectTheirCallNumberByDigitEvaluationGroup) {
  viewtest::make_ports(&client_, 1);
  auto t = viewtest::terminal(1001, 1, "201");
  ASSERT_EQ(dbv040__01_crt_endgeraet(t.data(), &client_), 0u);
  for (uint8_t n = 1; n <= 3; ++n) {
    auto k = viewtest::key(2000u + n, 1, n);
    ASSERT_EQ(dbv041__01_crt_taste(k.data(), &client_), 0u);
  }
  uint8_t key1[5] = {1, 2, 1, 0, 1}, key2[5] = {1, 2, 1, 0, 2}, key3[5] = {1, 2, 1, 0, 3};
  add_rnr(1, "111", 6, 1, DBX__C04101_REACT, key1, DBX__S04108_TASTE_TO_RNR);
  add_rnr(2, "222", 2, 1, DBX__C04101_REACT, key1, DBX__S04108_TASTE_TO_RNR);
  add_rnr(3, "333", 3, 0, DBX__C04101_REACT, key1, DBX__S04108_TASTE_TO_RNR);  // not of type 1
  add_rnr(4, "444", 6, 1, DBX__C04101_REACT, key2, DBX__S04108_TASTE_TO_RNR);
  add_rnr(5, "555", 7, 1, DBX__C04101_REACT, key2, DBX__S04108_TASTE_TO_RNR);

  uint8_t rnr[9];
  // The marker makes sure that all nine bytes are written. The comparisons cover the zero padding
  // behind the digits too, which a string comparison would skip.
  std::memset(rnr, 0x5A, sizeof rnr);
  ASSERT_EQ(dbv041__01_get_taste_rnr(key1, rnr, &client_), 0u);
  EXPECT_EQ(0, std::memcmp(rnr, "222\0\0\0\0\0\0", 9));
  ASSERT_EQ(dbv041__01_get_taste_rnr(key2, rnr, &client_), 0u);
  EXPECT_EQ(0, std::memcmp(rnr, "555\0\0\0\0\0\0", 9));
  // An existing key without a call number is a success with nine zero bytes. A key that does not
  // exist gives 1 instead and leaves the buffer as it was, which the marker below proves.
  ASSERT_EQ(dbv041__01_get_taste_rnr(key3, rnr, &client_), 0u);
  EXPECT_EQ(0, std::memcmp(rnr, "\0\0\0\0\0\0\0\0\0", 9));
  uint8_t missing[5] = {1, 2, 1, 0, 9};
  std::memset(rnr, 0x5A, sizeof rnr);
  EXPECT_EQ(dbv041__01_get_taste_rnr(missing, rnr, &client_), 1u);
  EXPECT_EQ(rnr[0], 0x5Au);

  // The key's 96-byte record starts at 4, so the list head follows at 100: 1 left out, 2
  // delivered, and 112 as the offset of the first entry. All three numbers of key 1 count here,
  // including 333, which is not of type 1.
  auto block = list_block<112 + 2 * 24>();
  ASSERT_EQ(dbv041__01_get_taste_ass_rnr(key1, block.data(), &client_), 0u);
  EXPECT_EQ(get_u32(block.data(), 4), 2001u);
  EXPECT_EQ(get_u32(block.data(), 100), 1u);
  EXPECT_EQ(get_u32(block.data(), 104), 2u);
  EXPECT_EQ(get_u32(block.data(), 108), 112u);
}

TEST_F(CallNumbers, TrunkGroupsRoutesAndConfigurationsReachTheirCallNumbers) {
  // Made without an owner, so that the view under test is what connects it to the trunk group.
  auto number = add_rnr(10, "0301", 1, 1, 0, nullptr, 0);
  uint32_t bundle_id = 71;
  ASSERT_EQ(dbv070__02_conn_buendel_to_rnr(&bundle_id, number.data(), &client_), 0u);
  auto numbers = list_block<16 + 10>();
  ASSERT_EQ(dbv070__02_get_bndl_ass_rnr(&bundle_id, numbers.data(), &client_), 0u);
  ASSERT_EQ(get_u32(numbers.data(), 8), 1u);
  // The list delivers call numbers in the 10-byte key form, the same bytes add_rnr returned.
  EXPECT_EQ(0, std::memcmp(numbers.data() + 16, number.data(), 10));
  ASSERT_EQ(dbv070__02_disc_buendel_from_rnr(number.data(), &client_), 0u);
  EXPECT_EQ(dbv070__02_disc_buendel_from_rnr(number.data(), &client_), 2u);

  // Three multiple subscriber numbers of trunk group 1, one of them with its call number.
  uint8_t bundle = 1;
  // Byte 29 is set for number 1 only, and that is the number read back in the joined list further
  // down.
  for (uint32_t id = 1; id <= 3; ++id) {
    std::array<uint8_t, 32> msn{};
    put_u32(msn.data(), 0, id);
    msn[4] = static_cast<uint8_t>('0' + id);
    msn[29] = id == 1;
    ASSERT_EQ(db_->create_record(DBX__R09601_ISDN_MSN, msn.data()), 0);
    uint32_t msn_id = id;
    connect(DBX__A07001_BUENDEL_NR, &bundle, DBX__A09601_ID, &msn_id, DBX__S07010_BUENDEL_TO_MSN);
  }
  uint32_t first_msn = 1;
  // Here the call number is the owner and the subscriber number its member, so number 1 now
  // belongs to two sets at once.
  connect(DBX__C09201_RNR, number.data(), DBX__A09601_ID, &first_msn, DBX__S09203_RNR_TO_MSN);
  auto msns = list_block<16 + 32>();
  ASSERT_EQ(dbv070__11_get_bndl_ass_msn(&bundle, msns.data(), &client_), 0u);
  EXPECT_EQ(get_u32(msns.data(), 4), 1u);  // delivered
  EXPECT_EQ(get_u32(msns.data(), 8), 2u);  // left out
  // There is room for all three, so the count of 1 comes from the join and not from a full block.
  // An entry leaves out the subscriber number's id, which moves its fields down by four: the digit
  // from 4 to 0, byte 29 to 25. The call number record starts at 28, putting its digits at 32 and
  // its group at 41.
  auto with_rnr = list_block<16 + 3 * 44>();
  ASSERT_EQ(dbv070__13_get_bndl_msn_rnr(&bundle, with_rnr.data(), &client_), 0u);
  ASSERT_EQ(get_u32(with_rnr.data(), 4), 1u);  // only the number with a call number
  EXPECT_EQ(with_rnr[16], '1');
  EXPECT_EQ(with_rnr[16 + 25], 1u);
  EXPECT_EQ(get_u32(with_rnr.data(), 16 + 28), 10u);
  EXPECT_EQ(0, std::memcmp(with_rnr.data() + 16 + 32, "0301", 4));
  EXPECT_EQ(with_rnr[16 + 41], 1u);

  // A configuration whose source is the call number.
  std::array<uint8_t, 20> tvc{};
  // The configuration carries the call number's id, 10, in its first field, and its key repeats it
  // in little-endian order. The link itself is made by the connect call below.
  put_u32(tvc.data(), 0, 10);
  ASSERT_EQ(dbv080__01_crt_tvc(tvc.data(), &client_), 0u);
  uint8_t tvc_key[8] = {10, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(dbv080__04_conn_tvc_to_rnr_q(tvc_key, number.data(), &client_), 0u);
  std::array<uint8_t, 28> source{};
  ASSERT_EQ(dbv080__04_get_tvc_ass_qrnr(tvc_key, source.data(), &client_), 0u);
  // With a call number as the source the flag is 1, and the 24-byte record follows from 4, with
  // the id 10 in front.
  EXPECT_EQ(get_u32(source.data(), 0), 1u);
  EXPECT_EQ(get_u32(source.data(), 4), 10u);
  std::array<uint8_t, 144> div1{};
  ASSERT_EQ(dbv080__02_get_tvc_ass_div1(tvc_key, div1.data(), &client_), 0u);
  // The combined view shows the same call number behind its first flag. The next flag, at 28,
  // comes right after that 24-byte record and stays 0.
  EXPECT_EQ(get_u32(div1.data(), 0), 1u);
  EXPECT_EQ(get_u32(div1.data(), 28), 0u);
}

}  // namespace
