// Telephone-book, key, trunk and group helpers against a seeded database opened through the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "kfgr/test_support.h"
#include "platform/bytes.h"
#include "platform/paths.h"
#include "recstore/test_support.h"

namespace {

using platform::get_u32;
using platform::put_u32;

// Copies a text into a fixed field of n characters (no terminator when it fills the field).
void copy_text(char* dst, const char* src, size_t n) { std::memcpy(dst, src, std::min(std::strlen(src), n)); }

// A fresh database in a temporary working path, seeded for country 1, language 1, "100".
class Helpers2 : public RoutinesDatabase {
 protected:
  // The base class has to set up first, because the seeding works on its database. Note that
  // kfgr__offline_init3 reports success with 1, whereas the record routines used here answer 0.
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init3(1, 1, "100", 1), 1);
  }

  // Builds an external entry with mask 0x2 and without the group bit 0x1000. Tests that need other
  // bits or another type change the result. An empty belkz means that no seizure code is given.
  static vs_tbeinfo_t entry(const char* name, const char* dial, const char* belkz = "") {
    vs_tbeinfo_t e{};
    e.tbemask = 0x2;
    e.tbetype = VS_TBETYPE_EXTERN;
    copy_text(e.tbename.tbename, name, 16);
    copy_text(e.tbedialnr.tbedialnr, dial, 24);
    copy_text(e.tbebelkz.tlnrnr, belkz, 4);
    return e;
  }
  // Takes the digits and the seizure code out of a stored destination image, so that a test can
  // address the record it has just made.
  static kfgr_extziel_key_t key(const uint8_t dest[40]) {
    kfgr_extziel_key_t k{};
    std::memcpy(k.digits, dest + DBX__A09301_ZIEL_RNR_OFFSET, 24);
    std::memcpy(k.belkz, dest + DBX__A09301_BELKZ_OFFSET, 4);
    return k;
  }
  // A number record {group, number} with an evaluation result.
  void add_number(uint8_t group, const char* number, uint8_t erg) {
    uint8_t rnr[DBX__R09201_RNR_SIZE] = {};
    put_u32(rnr, DBX__A09201_ID_OFFSET, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    // Only the characters are copied; the zeroed record supplies the rest of the field. The text
    // must fit the field, since nothing limits the length here.
    std::memcpy(rnr + DBX__A09201_RNR_OFFSET, number, std::strlen(number));
    rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = group;
    rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = erg;
    rnr[DBX__A09201_RNR_TYP_OFFSET] = 1;
    // A failing ASSERT leaves only this helper, not the test that called it, so the test would go
    // on without the number.
    ASSERT_EQ(dbv092__01_crt_rnr(rnr, client()), 0u);
  }

  // A terminal on port {1, slot, port}, part code `code`, linked to `next` (0: none).
  uint32_t add_terminal(uint8_t slot, uint8_t port, uint8_t code, uint32_t id = 0) {
    // An id of 0 makes the helper take a new one from the long pool. No link to another terminal
    // is written here; add_ring() does that afterwards.
    if (!id) id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
    put_u32(eg, DBX__A04001_ID_OFFSET, id);
    eg[DBX__A04001_PAR_EG_INDEX_OFFSET] = code;
    eg[DBX__A04001_TYP_OFFSET] = 1;
    eg[DBX__A04001_HW_EG_TYP_OFFSET] = 6;
    // The position is written by plain offsets: frame 1, slot and port at 174 to 176. Tests later
    // address the terminal with the key {1, slot, port, 0}.
    eg[174] = 1;
    eg[175] = slot;
    eg[176] = port;
    // EXPECT is used because googletest's ASSERT macros cannot stand in a function that returns a
    // value.
    EXPECT_EQ(dbv040__01_crt_endgeraet(eg, client()), 0u);
    return id;
  }
  // Ring of `n` parts on slot 4, ports 1..n, each with key 1 (the parts' keys name part 0's key
  // as their main-set key). Returns the key ids.
  std::vector<uint32_t> add_ring(int n) {
    std::vector<uint32_t> ids, keys;
    // All terminals are made in a first pass, because each link in the second pass needs the id of
    // the following part.
    for (int i = 0; i < n; ++i)
      ids.push_back(add_terminal(4, static_cast<uint8_t>(1 + i), static_cast<uint8_t>('0' + i)));
    for (int i = 0; i < n; ++i) {
      uint8_t k[4] = {1, 4, static_cast<uint8_t>(1 + i), 0};
      // The remainder closes the ring: with n = 3 the parts lead 0 to 1, 1 to 2 and 2 back to 0. A
      // single part gets 0, which means no link.
      uint32_t next = n > 1 ? ids[(i + 1) % n] : 0;
      EXPECT_EQ(dbv000__01_gen_set_one_attr(DBX__C04001_REAC, 4, k, DBX__A04001_PARALLEL_EG_ID, 4, &next, 40, 99, 0,
                                            client()), 0u);
      uint8_t taste[DBX__R04101_TASTE_SIZE] = {};
      keys.push_back(kfgr_freie_nummer_take(KFGR_IDKIND_SHORT));
      put_u32(taste, DBX__A04101_ID_OFFSET, keys.back());
      // Part 0 carries the main-set key and stores 0 here; the others store its id. The id was
      // appended just above, so keys[0] exists from the first round on.
      put_u32(taste, DBX__A04101_SW_PAR_TASTE_OFFSET, i ? keys[0] : 0);
      taste[DBX__A04101_TYP_OFFSET] = 1;
      taste[DBX__A04101_PAR_EG_INDEX_OFFSET] = static_cast<uint8_t>('0' + i);
      // The five position bytes are the terminal's four followed by the key number 1.
      uint8_t pos[5] = {1, 4, static_cast<uint8_t>(1 + i), 0, 1};
      std::memcpy(taste + DBX__A04101_RAHMENNR_OFFSET, pos, 5);
      EXPECT_EQ(dbv041__01_crt_taste(taste, client()), 0u);
    }
    return keys;
  }

  std::string dir_;
};

TEST_F(Helpers2, ExternalDestinationIsMadeOnceAndItsCounterGuarded) {
  // Digits that must be refused: none at all, a letter among them, and 25 of them. The third case
  // has good digits but a counter of 50.
  struct Bad {
    const char* digits;
    uint8_t counter;
  } bad[] = {{"", 0}, {"12a4", 0}, {"1234", 50}, {"1234567890123456789012345", 0}};
  for (const Bad& b : bad) {
    kfgr_extziel_req_t req{};
    // The copy stops at the size of the field, so the 25-digit text cannot run into the members
    // behind it.
    std::memcpy(req.digits, b.digits, std::min<size_t>(std::strlen(b.digits), sizeof(req.digits)));
    req.counter = b.counter;
    uint8_t out[40] = {};
    EXPECT_EQ(kfgr_extziel_create(req, out), 6u) << b.digits;
  }
  kfgr_extziel_req_t req{};
  std::strcpy(req.digits, "4930123");
  std::strcpy(req.belkz, "0");
  req.counter = 3;
  uint8_t made[40] = {}, again[40] = {};
  ASSERT_EQ(kfgr_extziel_create(req, made), 0u);
  uint32_t id = get_u32(made, DBX__A09301_ID_OFFSET);
  EXPECT_GE(id, 0x10000u);
  EXPECT_EQ(made[DBX__A09301_GRUPPE_OFFSET], 3);
  // Status 4 reports that the destination exists already, and the existing record is handed back
  // with the same id.
  EXPECT_EQ(kfgr_extziel_create(req, again), 4u);
  EXPECT_EQ(get_u32(again, DBX__A09301_ID_OFFSET), id);
  // A counter of 0 accepts the stored 3, while a different counter, 4, is a conflict and gives 6.
  req.counter = 0;
  EXPECT_EQ(kfgr_extziel_create(req, again), 4u);
  req.counter = 4;
  EXPECT_EQ(kfgr_extziel_create(req, again), 6u);

  // Without a seizure code the numbering plan's trunk code "0" is split off the digits.
  kfgr_extziel_req_t split{};
  // "04930123" splits into the code "0" and "4930123", which is the destination made above. The
  // call therefore answers 4 with the old id.
  std::strcpy(split.digits, "04930123");
  split.create = 1;
  uint8_t out[40] = {};
  EXPECT_EQ(kfgr_extziel_create(split, out), 4u);
  EXPECT_EQ(get_u32(out, DBX__A09301_ID_OFFSET), id);

  // A destination without a name goes; its id comes back to the pool.
  kfgr_extziel_key_t k = key(made);
  uint8_t name[28];
  // Status 5 means the destination exists but has no name. After the deletion the same call
  // answers 6, because the destination itself is missing.
  EXPECT_EQ(kfgr_extziel_name_get(k, name), 5u);
  EXPECT_EQ(kfgr_extziel_delete(k), 0u);
  EXPECT_EQ(kfgr_extziel_delete(k), 6u);
  EXPECT_EQ(kfgr_extziel_name_get(k, name), 6u);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_LONG), id);
}

TEST_F(Helpers2, NamedEntryKeepsItsDestinationUntilTheNameGoes) {
  vs_tbeinfo_t e = entry("Smith", "4930555", "0");
  uint8_t dest[40] = {};
  ASSERT_EQ(kfgr_name_entry_create(0, e, dest), 0u);
  // The call writes the id of the name back into the entry it was given, so e must not be a
  // temporary or a constant.
  uint32_t name_id = get_u32(e.tbeid.id, 0);
  EXPECT_NE(name_id, 0u);
  kfgr_extziel_key_t k = key(dest);
  uint8_t name[28] = {};
  ASSERT_EQ(kfgr_extziel_name_get(k, name), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(name + DBX__A09101_TB_NAME_OFFSET), "Smith");
  EXPECT_EQ(get_u32(name, DBX__A09101_ID_OFFSET), name_id);

  // The same name is found again; another name on that destination is refused.
  vs_tbeinfo_t same = entry("Smith", "4930555", "0");
  EXPECT_EQ(kfgr_name_entry_create(0, same, dest), 0u);
  EXPECT_EQ(get_u32(same.tbeid.id, 0), name_id);
  vs_tbeinfo_t other = entry("Jones", "4930555", "0");
  EXPECT_EQ(kfgr_name_entry_create(0, other, dest), 4u);
  // As long as a name hangs on the destination, it cannot be deleted directly and the answer is 4.
  EXPECT_EQ(kfgr_extziel_delete(k), 4u);
  // Mode 1 needs the group bit; bad modes and empty names change nothing.
  uint8_t scratch[40] = {};
  vs_tbeinfo_t grp = entry("Brown", "4930777", "0");
  // entry() does not set the group bit, so mode 1 refuses the entry. Mode 2 is refused whatever
  // the entry holds.
  EXPECT_EQ(kfgr_name_entry_create(1, grp, scratch), 6u);
  EXPECT_EQ(kfgr_name_entry_create(2, grp, scratch), 6u);
  vs_tbeinfo_t empty = entry("", "4930888", "0");
  EXPECT_EQ(kfgr_name_entry_create(0, empty, scratch), 6u);
  kfgr_extziel_key_t gone{};
  std::strcpy(gone.digits, "4930888");
  std::strcpy(gone.belkz, "0");
  EXPECT_EQ(kfgr_extziel_name_get(gone, name), 6u);  // the destination made for it went again

  // A speed-dial number leading to the destination keeps the entry.
  add_number(1, "77", 9);
  // The number key starts with the group, followed by the digits as text and zeros up to ten
  // bytes.
  uint8_t num[10] = {1, '7', '7'};
  uint32_t dest_id = get_u32(dest, DBX__A09301_ID_OFFSET);
  ASSERT_EQ(dbv092__03_conn_rnr_to_eziel(num, &dest_id, client()), 0u);
  // Status 0 does not mean the entry is gone: the number still leads to the destination, so the
  // name stays readable. The same call removes it once the number record is deleted.
  EXPECT_EQ(kfgr_name_delete(k), 0u);
  EXPECT_EQ(kfgr_extziel_name_get(k, name), 0u);
  ASSERT_EQ(dbv092__01_del_rnr(num, client()), 0u);
  EXPECT_EQ(kfgr_name_delete(k), 0u);
  EXPECT_EQ(kfgr_extziel_name_get(k, name), 6u);
  EXPECT_EQ(kfgr_name_delete(k), 6u);
}

TEST_F(Helpers2, DestinationRewriteAndNameLinks) {
  vs_tbeinfo_t e = entry("Miller", "4930999", "0");
  uint8_t dest[40] = {};
  ASSERT_EQ(kfgr_name_entry_create(0, e, dest), 0u);
  kfgr_extziel_key_t k = key(dest);
  vs_tbeinfo_t change = entry("Miller", "4930998", "0");
  // Bit 0x40 is set together with the new group value 7, which the rewrite must store along with
  // the changed digits.
  change.tbemask |= 0x40;
  change.tbekwgrp = static_cast<vs_kwgrp_t>(7);
  EXPECT_EQ(kfgr_extziel_set(change, k), 0u);
  kfgr_extziel_key_t moved = k;
  std::memcpy(moved.digits, "4930998", 7);
  uint8_t read[40] = {};
  uint8_t dk[36] = {};
  // In this lookup key the first four bytes stay 0, the digits start at byte 4 and the seizure
  // code stands at byte 29.
  std::memcpy(dk + 4, moved.digits, 7);
  dk[29] = '0';
  ASSERT_EQ(dbv093__03_get_eziel_by_idrnr(dk, read, client()), 0u);
  EXPECT_EQ(read[DBX__A09301_GRUPPE_OFFSET], 7);
  // The id is the same as before, so the record was changed in place and links that use the id
  // still hold.
  EXPECT_EQ(get_u32(read, 0), get_u32(dest, 0));
  EXPECT_EQ(kfgr_extziel_set(change, k), 3u);  // the old key is gone
  vs_tbeinfo_t bad = entry("Miller", "49x", "0");
  // The wrong digits and the group 50 are sent to the valid key, so that the 6 comes from the new
  // values and not from a missing record.
  EXPECT_EQ(kfgr_extziel_set(bad, moved), 6u);
  change.tbekwgrp = static_cast<vs_kwgrp_t>(50);
  EXPECT_EQ(kfgr_extziel_set(change, moved), 6u);
  ASSERT_EQ(dbv093__03_get_eziel_by_idrnr(dk, read, client()), 0u);
  EXPECT_EQ(read[DBX__A09301_GRUPPE_OFFSET], 7);  // unchanged

  // A speed-dial number: checked against the plan, then linked to the name.
  vs_tbeinfo_t kw = e;
  kw.tbezifbwgrp = VS_RNR_ZIFF_BEW_GRP_INTERN1;
  // Letters and an empty text give 6. Numbers that clash with the plan give 8: "0" and "05" meet
  // the trunk code "0", "300" is taken, "30" is the beginning of it and "3001" continues it. Only
  // "555" is free.
  struct Check {
    const char* kw;
    uint32_t status;
  } checks[] = {{"12a", 6}, {"", 6}, {"0", 8}, {"05", 8}, {"300", 8}, {"30", 8}, {"3001", 8}, {"555", 0}};
  add_number(1, "300", 1);
  for (const Check& c : checks) {
    // Clears the field before each case. Without this, "30" copied over the earlier "300" would
    // still read "300".
    std::memset(kw.tbekw.kw, 0, sizeof(kw.tbekw.kw));
    copy_text(kw.tbekw.kw, c.kw, 7);
    EXPECT_EQ(kfgr_name_rnr_check(kw), c.status) << c.kw;
  }
  std::strcpy(kw.tbekw.kw, "555");
  // A number that passes the check need not have a record yet. Linking needs one and answers 3
  // until add_number() has made it.
  EXPECT_EQ(kfgr_name_rnr_conn(kw), 3u);  // no such number yet
  add_number(1, "555", 9);
  EXPECT_EQ(kfgr_name_rnr_conn(kw), 0u);
}

TEST_F(Helpers2, SeizureCodesAreFoundAndSplitOff) {
  kfgr_name_owner_t owner{};
  // The first value selects how to search. With 3 a code at the beginning of the digits is enough,
  // so "0891234" finds the trunk code "0" with length 1.
  kfgr_name_find_req_t req{3, 1, "0891234"};
  ASSERT_EQ(kfgr_name_find(req, owner), 0u);
  EXPECT_EQ(owner.kind, 4u);
  EXPECT_EQ(owner.length, 1u);
  EXPECT_NE(owner.id, 0u);
  // With 2 the whole text has to be the code: "0891234" is not found, but "0" is. The value 1 is
  // refused with 6.
  kfgr_name_find_req_t exact{2, 1, "0891234"};
  EXPECT_EQ(kfgr_name_find(exact, owner), 5u);
  kfgr_name_find_req_t code{2, 1, "0"};
  EXPECT_EQ(kfgr_name_find(code, owner), 0u);
  kfgr_name_find_req_t kind{1, 1, "0"};
  EXPECT_EQ(kfgr_name_find(kind, owner), 6u);
  kfgr_name_find_req_t internal{3, 1, "100"};
  EXPECT_EQ(kfgr_name_find(internal, owner), 5u);  // a terminal, not a trunk

  vs_tbeinfo_t e = entry("X", "0891234");
  ASSERT_EQ(kfgr_name_find_any(e), 0u);
  // On success the entry itself is changed: bit 0x80 is set, "0" moves into the seizure code and
  // "891234" stays as the number.
  EXPECT_TRUE(e.tbemask & 0x80);
  EXPECT_EQ(std::string(e.tbebelkz.tlnrnr, 1), "0");
  EXPECT_STREQ(e.tbedialnr.tbedialnr, "891234");
  vs_tbeinfo_t none = entry("X", "891234");
  EXPECT_EQ(kfgr_name_find_any(none), 5u);
  // When no code is found, the digits stay as the caller passed them.
  EXPECT_STREQ(none.tbedialnr.tbedialnr, "891234");
  vs_tbeinfo_t only = entry("X", "0");
  EXPECT_EQ(kfgr_name_find_any(only), 5u);  // a code with nothing behind it
}

TEST_F(Helpers2, PickUpGroupLinksGoThroughTheMainSetKey) {
  // keys[i] is the key on port i + 1, so keys[0] belongs to the main set.
  std::vector<uint32_t> keys = add_ring(3);
  uint8_t pgrp[DBX__R06201_PICKUP_GRP_SIZE] = {};
  uint32_t pgrp_id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
  put_u32(pgrp, DBX__A06201_PGRP_ID_OFFSET, pgrp_id);
  pgrp[DBX__A06201_PICKUP_GRPNR_OFFSET] = 5;
  ASSERT_EQ(dbv062__01_crt_pickup_grp(pgrp, client()), 0u);

  uint8_t out[12] = {};
  // The link is made through the key of the third part, yet each key of the ring must report it,
  // because the link is kept at the main-set key.
  ASSERT_EQ(kfgr_taste_pgrp_conn(keys[2], pgrp_id, client()), 0u);
  for (uint32_t k : keys) {
    // The buffer is filled with 0xEE so that results of the previous round cannot pass for a new
    // answer.
    std::memset(out, 0xEE, sizeof(out));
    ASSERT_EQ(kfgr_taste_pgrp_get(k, out, client()), 0u) << k;
    EXPECT_EQ(get_u32(out, 0), 1u) << k;
    EXPECT_EQ(get_u32(out, 4), pgrp_id) << k;
  }
  // Unlinking through another part than the one that linked must work too, since both lead to the
  // same main-set key.
  ASSERT_EQ(kfgr_taste_pgrp_disc(keys[1], client()), 0u);
  ASSERT_EQ(kfgr_taste_pgrp_get(keys[0], out, client()), 0u);
  // A missing link is no error: the call answers 0 and the first word of the result is 0.
  EXPECT_EQ(get_u32(out, 0), 0u);
  EXPECT_NE(kfgr_taste_pgrp_disc(keys[1], client()), 0u);  // nothing left to unlink
  EXPECT_NE(kfgr_taste_pgrp_conn(keys[0], pgrp_id + 1000, client()), 0u);
}

TEST_F(Helpers2, MainSetKeyLayoutIsCopiedToTheOtherParts) {
  std::vector<uint32_t> keys = add_ring(3);
  // The position is {1, 4, port, 0, key number}, so this is key 1 on port 1, the port of part 0.
  uint8_t main_pos[5] = {1, 4, 1, 0, 1};
  uint8_t taste[DBX__R04101_TASTE_SIZE];
  ASSERT_EQ(dbv041__01_get_taste(main_pos, taste, client()), 0u);
  taste[DBX__A04101_TYP_OFFSET] = 7;
  std::memcpy(taste + DBX__A04101_TASTEN_RNR_OFFSET, "222", 3);
  ASSERT_EQ(dbv041__01_set_taste(main_pos, taste, client()), 0u);

  // From a part that is not the main set nothing moves.
  uint8_t side_pos[5] = {1, 4, 2, 0, 1};
  // The call answers 0 here as well, so only reading the key again shows that nothing was copied.
  EXPECT_EQ(kfgr_eg_taste_layout_update(side_pos), 0u);
  uint8_t read[DBX__R04101_TASTE_SIZE];
  ASSERT_EQ(dbv041__01_get_taste(side_pos, read, client()), 0u);
  EXPECT_EQ(read[DBX__A04101_TYP_OFFSET], 1);

  EXPECT_EQ(kfgr_eg_taste_layout_update(main_pos), 0u);
  for (uint8_t port = 2; port <= 3; ++port) {
    uint8_t at[5] = {1, 4, port, 0, 1};
    ASSERT_EQ(dbv041__01_get_taste(at, read, client()), 0u);
    // The layout, that is the type and the number, comes from the main set. The id, the link to
    // the main-set key, the part code and the position must stay the part's own: port 2 keeps
    // keys[1] and the code '1'.
    EXPECT_EQ(read[DBX__A04101_TYP_OFFSET], 7) << int(port);
    EXPECT_EQ(std::memcmp(read + DBX__A04101_TASTEN_RNR_OFFSET, "222", 3), 0);
    EXPECT_EQ(get_u32(read, DBX__A04101_ID_OFFSET), keys[port - 1u]);
    EXPECT_EQ(get_u32(read, DBX__A04101_SW_PAR_TASTE_OFFSET), keys[0]);
    EXPECT_EQ(read[DBX__A04101_PAR_EG_INDEX_OFFSET], '0' + port - 1);
    EXPECT_EQ(std::memcmp(read + DBX__A04101_RAHMENNR_OFFSET, at, 5), 0);
  }
  uint8_t missing[5] = {1, 4, 1, 0, 9};
  EXPECT_EQ(kfgr_eg_taste_layout_update(missing), 1u);  // no key at that position
}

TEST_F(Helpers2, TwoPartTerminalKeepsItsKeys) {
  add_ring(2);
  uint8_t main_pos[5] = {1, 4, 1, 0, 1};
  uint8_t taste[DBX__R04101_TASTE_SIZE];
  ASSERT_EQ(dbv041__01_get_taste(main_pos, taste, client()), 0u);
  taste[DBX__A04101_TYP_OFFSET] = 7;
  ASSERT_EQ(dbv041__01_set_taste(main_pos, taste, client()), 0u);
  // The call succeeds with a ring of two as well, but the second part keeps type 1. With three
  // parts the same change is copied.
  EXPECT_EQ(kfgr_eg_taste_layout_update(main_pos), 0u);
  uint8_t side_pos[5] = {1, 4, 2, 0, 1};
  ASSERT_EQ(dbv041__01_get_taste(side_pos, taste, client()), 0u);
  EXPECT_EQ(taste[DBX__A04101_TYP_OFFSET], 1);
}

TEST_F(Helpers2, TrunkGroupCodesComeFromItsRouteChain) {
  uint8_t trunk[DBX__R07001_BUENDEL_SIZE];
  // The trunk group numbered 1 comes with the seeded database; the test makes only the routes.
  uint8_t bundle_nr = 1;
  ASSERT_EQ(dbv070__01_get_buendel(&bundle_nr, trunk, client()), 0u);
  uint32_t trunk_id = get_u32(trunk, DBX__A07001_ID_OFFSET);

  // Without routes: the trunk group's own code "0".
  auto own = kfgr_bndl_lw_rnr_collect(trunk_id);
  ASSERT_EQ(own.ok, 1u);
  ASSERT_EQ(own.value.count, 1u);
  EXPECT_STREQ(own.value.entries[0].number, "0");
  // Kind 4 marks the trunk group's own code. Codes that come from routes are listed with kind 5
  // and another mask further down.
  EXPECT_EQ(own.value.entries[0].kind, 4);
  EXPECT_EQ(own.value.entries[0].mask, 0x21);
  // Mark 0 accepts a code of either kind, while 4 and 5 ask for that kind alone. Without routes
  // there is none of kind 5.
  struct Lowest {
    uint32_t mark, ok;
    const char* number;
  } before[] = {{0, 1, "0"}, {4, 1, "0"}, {5, 0, ""}};
  for (const Lowest& c : before) {
    auto l = kfgr_bndl_rnr_lowest_get(trunk, c.mark);
    EXPECT_EQ(l.ok, c.ok) << c.mark;
    // Finding nothing is no failure of the call: ok is 0, but the error code stays 0.
    EXPECT_EQ(l.errorinfo.code, 0u) << c.mark;
    EXPECT_STREQ(l.value.number, c.number) << c.mark;
  }

  // Routes 1 <- 2 (2 is the trunk group's route), and route 3 outside the chain.
  auto route = [&](uint8_t nr, uint8_t previous, std::initializer_list<const char*> codes) {
    uint8_t lw[DBX__R07101_LEITWEG_SIZE] = {};
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    put_u32(lw, DBX__A07101_ID_OFFSET, id);
    lw[DBX__A07101_LW_NR_OFFSET] = nr;
    lw[DBX__A07101_LW_NR_RUECKWAERTS_OFFSET] = previous;
    ASSERT_EQ(dbv071__01_crt_leitweg(lw, client()), 0u);
    for (const char* code : codes) {
      // The number record has to exist before the route can be linked to it. Its evaluation result
      // 5 is the kind that the collected codes show.
      add_number(1, code, 5);
      uint8_t key[10] = {1};
      std::memcpy(key + 1, code, std::strlen(code));
      ASSERT_EQ(dbv071__02_conn_lw_to_rnr(&id, key, client()), 0u);
    }
  };
  route(1, 0, {"850"});
  route(2, 1, {"81", "8"});
  route(3, 0, {"7"});
  uint8_t lw_nr = 2;
  // Only route 2 is bound to the trunk group. Route 1 is reached through its backward link, so the
  // codes are "81", "8" and "850", without the "7" of route 3.
  ASSERT_EQ(dbv071__01_conn_lw_to_buendel(&lw_nr, &bundle_nr, client()), 0u);

  auto codes = kfgr_bndl_lw_rnr_collect(trunk_id);
  ASSERT_EQ(codes.ok, 1u);
  std::vector<std::string> got;
  for (uint16_t i = 0; i < codes.value.count; ++i) {
    got.emplace_back(codes.value.entries[i].number);
    EXPECT_EQ(codes.value.entries[i].kind, 5);
    EXPECT_EQ(codes.value.entries[i].mask, 0x61);
  }
  // Sorted first, so that the test does not depend on the order in which the codes are collected.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"8", "81", "850"}));
  // With routes the picture turns round: kind 5 now has "8" as its lowest code, and the trunk
  // group's own "0" is no longer offered for kind 4.
  Lowest after[] = {{0, 1, "8"}, {5, 1, "8"}, {4, 0, ""}};
  for (const Lowest& c : after) {
    // Here the trunk group is given by its id; the loop above passed the record image instead.
    auto l = kfgr_bndl_rnr_lowest_get(trunk_id, c.mark);
    EXPECT_EQ(l.ok, c.ok) << c.mark;
    EXPECT_STREQ(l.value.number, c.number) << c.mark;
  }
  // No trunk group is named in this call. It must arrive at the same "8" that the lookup for the
  // group gave.
  auto d0 = kfgr_bndl_rnr_defaults_get(0);
  EXPECT_EQ(d0.ok, 1u);
  EXPECT_STREQ(d0.value.number, "8");
  auto d4 = kfgr_bndl_rnr_defaults_get(4);
  EXPECT_EQ(d4.ok, 0u);
  EXPECT_EQ(d4.errorinfo.code, 0u);

  // A chain that loops back on itself ends; each code is listed once.
  uint8_t r1 = 1, loop = 2;
  ASSERT_EQ(dbv000__01_gen_set_one_attr(DBX__A07101_LW_NR, 1, &r1, DBX__A07101_LW_NR_RUECKWAERTS, 1, &loop, 71, 99,
                                        0, client()), 0u);
  codes = kfgr_bndl_lw_rnr_collect(trunk_id);
  ASSERT_EQ(codes.ok, 1u);
  EXPECT_EQ(codes.value.count, 3u);
  // A trunk group that does not exist has no codes.
  EXPECT_EQ(kfgr_bndl_rnr_lowest_get(trunk_id + 1000, 0).ok, 0u);
}

TEST_F(Helpers2, SwitchedOutEverywhereFollowsEveryMembership) {
  uint32_t eg_id = add_terminal(4, 1, '0');
  (void)eg_id;
  // The memberships are made for this terminal position, so it must be the position at which
  // add_terminal() put the terminal.
  uint8_t reac[4] = {1, 4, 1, 0};
  std::vector<uint32_t> groups;
  for (const char* number : {"500", "501"}) {
    uint8_t sas[DBX__R06001_SAS_GRP_SIZE] = {};
    groups.push_back(kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    put_u32(sas, DBX__A06001_ID_OFFSET, groups.back());
    std::memcpy(sas + DBX__A06001_SAS_RNR_OFFSET, number, 3);
    sas[DBX__A06001_SAS_TYP_OFFSET] = 1;
    ASSERT_EQ(dbv060__01_crt_sas(sas, client()), 0u);
    uint8_t tln[DBX__R06101_SAS_TLN_SIZE] = {};
    // The membership starts with the group id, followed by the number 1 and the switched-out flag.
    // The same id and number form the key used for reading below.
    put_u32(tln, 0, groups.back());
    tln[4] = 1;
    tln[5] = groups.size() == 1 ? 1 : 0;  // switched out of the first group only
    uint8_t rnr5[5] = {};
    std::memcpy(rnr5, number, 3);
    ASSERT_EQ(dbv060__01_conn_sas_to_endg(tln, rnr5, reac, client()), 0u);
  }
  // Reads the stored mark that says whether the terminal is switched out everywhere. v starts with
  // 0xEE, so a read that delivers nothing cannot look like 0 or 1.
  auto overall = [&](uint32_t group) {
    uint8_t key[8] = {};
    put_u32(key, 0, group);
    key[4] = 1;
    uint8_t v = 0xEE;
    EXPECT_EQ(dbv000__01_gen_get_one_attr(DBX__C06101_SAS_TEILNEHMER, key, 8, DBX__A06101_UEBERALL_HERAUS, &v, 1,
                                          client()), 0u);
    return v;
  };
  // The values are the group, the membership number and the new switched-out state. The first
  // group is out but the second is still in, so the mark is 0 in both memberships.
  EXPECT_EQ(kfgr_eg_sastln_count({groups[0], 1, 1}), 1u);
  EXPECT_EQ(overall(groups[0]), 0);
  EXPECT_EQ(overall(groups[1]), 0);
  // The second membership is switched out too (its new value counts before it is stored).
  EXPECT_EQ(kfgr_eg_sastln_count({groups[1], 1, 1}), 1u);
  EXPECT_EQ(overall(groups[0]), 1);
  EXPECT_EQ(overall(groups[1]), 1);
  uint8_t key[8] = {};
  put_u32(key, 0, groups[1]);
  key[4] = 1;
  uint8_t one = 1;
  // Stores the second membership as switched out. The 0 after the next call can then come only
  // from the new state of the first group.
  ASSERT_EQ(dbv061__01_set_herausgeschaltet(key, &one, client()), 0u);
  EXPECT_EQ(kfgr_eg_sastln_count({groups[0], 1, 0}), 1u);  // switched back in
  EXPECT_EQ(overall(groups[1]), 0);
  EXPECT_EQ(kfgr_eg_sastln_count({groups[0] + 1000, 1, 1}), 0u);  // no such membership
}

TEST_F(Helpers2, TenantConsoleTeamIsFoundThroughItsFirstConsole) {
  uint32_t status_team = 0;
  kfgr_status_t st;
  // The return value 0 means that no team was found; the reason is in the status object, here code
  // 11.
  EXPECT_EQ(kfgr_firma_vtel_list_get(st, 1, &status_team), 0u);  // no console yet
  EXPECT_EQ(st.errorinfo.code, 11u);
  EXPECT_EQ(kfgr_firma_vtel_list_get(st, 5, &status_team), 0u);

  uint32_t eg_id = add_terminal(4, 1, '0');
  uint8_t reac[4] = {1, 4, 1, 0};
  // The terminal counts as a console only with mark 2 or 3, so the mark is set before teams and
  // tenants are linked.
  uint8_t mark = 2;
  ASSERT_EQ(dbv000__01_gen_set_one_attr(DBX__C04001_REAC, 4, reac, DBX__A04001_VTEL_KENNZEICHEN, 1, &mark, 40, 99, 0,
                                        client()), 0u);
  std::vector<uint32_t> teams;
  // Three teams of kinds 1, 6 and 5 get the numbers 1 to 3 and are linked to the console in that
  // order.
  for (uint8_t kind : {1, 6, 5}) {
    uint8_t team[DBX__R05201_TEAM_SIZE] = {};
    teams.push_back(kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    put_u32(team, DBX__A05201_ID_OFFSET, teams.back());
    team[DBX__A05201_TEAM_NR_OFFSET] = static_cast<uint8_t>(teams.size());
    team[DBX__A05201_TEAM_ART_OFFSET] = kind;
    ASSERT_EQ(dbv052__01_crt_team(team, client()), 0u);
    uint8_t link[2] = {static_cast<uint8_t>(teams.size()), 0};
    ASSERT_EQ(dbv040__01_conn_eg_to_team(link, reac, &teams.back(), client()), 0u);
  }
  // The same terminal is the console of both tenants, so the different answers below can come only
  // from the tenant number.
  for (uint8_t tenant : {1, 2}) {
    uint8_t link[8] = {};
    put_u32(link, 0, eg_id);
    link[4] = tenant;
    ASSERT_EQ(dbv040__03_conn_vtel_to_firma(link, &eg_id, &tenant, client()), 0u);
  }
  uint32_t team = 0;
  kfgr_status_t ok;
  EXPECT_EQ(kfgr_firma_vtel_list_get(ok, 1, &team), 1u);
  EXPECT_EQ(ok.ok, 1u);
  // Tenant 1 gets the team of kind 5 and tenant 2 the team of kind 6. The team of kind 1 is linked
  // first but is chosen for neither.
  EXPECT_EQ(team, teams[2]);
  EXPECT_EQ(kfgr_firma_vtel_list_get(ok, 2, &team), 1u);
  EXPECT_EQ(team, teams[1]);
  // A console mark other than 2 or 3 is no console of the kind asked for.
  mark = 1;
  ASSERT_EQ(dbv000__01_gen_set_one_attr(DBX__C04001_REAC, 4, reac, DBX__A04001_VTEL_KENNZEICHEN, 1, &mark, 40, 99, 0,
                                        client()), 0u);
  EXPECT_EQ(kfgr_firma_vtel_list_get(ok, 1, &team), 0u);
  EXPECT_EQ(ok.errorinfo.code, 11u);
}

TEST_F(Helpers2, H323SubscriberNumbersAndMacsOfADomain) {
  uint8_t dom[DBX__R30201_H323_DOM_SERVER_SIZE] = {};
  uint32_t dom_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  put_u32(dom, 0, dom_id);
  // Frame 1 and slot 7 must match the first two bytes of the blocks below, which place the numbers
  // under this domain server.
  dom[DBX__A30201_RAHMENNR_OFFSET] = 1;
  dom[DBX__A30201_RAHMENNR_OFFSET + 1] = 7;
  dom[DBX__A30201_DOM_NR_OFFSET] = 1;
  ASSERT_EQ(dbv302__01_crt_h323_dom_server(dom, client()), 0u);
  struct Entry {
    const char* number;
    uint8_t mac_last;
  } entries[] = {{"21", 1}, {"3050", 2}};
  std::vector<uint32_t> ids;
  for (const Entry& e : entries) {
    // The block is a four-byte key followed by the record, which is why each record offset is
    // shifted by 4.
    uint8_t block[4 + DBX__R30501_GK_TRANS_TAB_SIZE] = {1, 7};
    ids.push_back(kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    put_u32(block, 4 + DBX__A30501_ID_OFFSET, ids.back());
    // With mac_last 1 this is 00-1A-2B-00-00-01, the address that the cases below use as taken.
    uint8_t mac[6] = {0, 0x1A, 0x2B, 0, 0, e.mac_last};
    std::memcpy(block + 4 + DBX__A30501_MAC_ADDRESS_OFFSET, mac, 6);
    std::memcpy(block + 4 + DBX__A30501_RNR_OFFSET, e.number, std::strlen(e.number));
    ASSERT_EQ(dbv305__01_crt_gk_trans_tab(block, client()), 0u);
  }
  auto mac = [](const char* oui, const char* no) {
    vs_macaddr_t m{};
    copy_text(m.oui, oui, 8);
    copy_text(m.no, no, 8);
    return m;
  };
  vs_macaddr_t none{}, taken = mac("00-1A-2B", "00-00-01"), fresh = mac("00-1A-2B", "00-00-09");
  // "21" is taken (303) unless its own subscriber asks, "215" continues it (304) and "30" begins
  // "3050" (305). A taken address gives 301, again not for its owner. Mode 1 allows an empty
  // number and no address. Mode 2 needs both and reports the missing address first: 148, then 302
  // once an address is given.
  struct Case {
    const char* number;
    vs_macaddr_t m;
    uint32_t subscriber, domain, mode, status;
  } cases[] = {
      {"", none, 0, dom_id, 1, 0},          {"", none, 0, dom_id, 2, 148},
      {"", fresh, 0, dom_id, 2, 302},       {"4a", none, 0, dom_id, 1, 302},
      {"21", none, 0, dom_id, 1, 303},      {"21", none, ids[0], dom_id, 1, 0},
      {"215", none, 0, dom_id, 1, 304},     {"30", none, 0, dom_id, 1, 305},
      {"40", none, 0, dom_id, 1, 0},        {"40", none, 0, dom_id + 999, 1, 281},
      {"40", taken, 0, dom_id, 1, 301},     {"40", taken, ids[0], dom_id, 2, 0},
      {"40", mac("zz", "00"), 0, dom_id, 1, 148},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kfgr_h323tln_rnr_check(c.number, c.m, c.subscriber, c.domain, c.mode), c.status)
        << c.number << " " << c.m.no << " " << c.mode;
}

TEST_F(Helpers2, NameOfANumberInItsGroupOrAnyGroup) {
  add_number(1, "130", 1);
  const uint32_t tid = name_number(1, "130", "Anna");
  // Number 131 exists but has no name, so it must answer 5 just like the unknown number 777.
  add_number(1, "131", 1);

  // With mask 0x2 the name is found whatever the group. 0x1002 adds the group bit, so group 1
  // finds "130" and group 2 does not. An external entry is looked up by its speed-dial number
  // "130", not by the dialled "999". Mask 0 and the type OTHER are refused with 6.
  struct Case {
    uint32_t mask;
    vs_tbetype_t type;
    const char* dial;
    const char* kw;
    int group;
    uint32_t status;
  } cases[] = {
      {0x2, VS_TBETYPE_INTERN, "130", "", 0, 0},     {0x1002, VS_TBETYPE_INTERN, "130", "", 1, 0},
      {0x1002, VS_TBETYPE_INTERN, "130", "", 2, 5},  {0x2, VS_TBETYPE_EXTERN, "999", "130", 0, 0},
      {0x0, VS_TBETYPE_INTERN, "130", "", 0, 6},     {0x2, VS_TBETYPE_OTHER, "130", "", 0, 6},
      {0x2, VS_TBETYPE_INTERN, "777", "", 0, 5},     {0x2, VS_TBETYPE_INTERN, "131", "", 0, 5},
      {0x1002, VS_TBETYPE_INTERN, "131", "", 1, 5},
  };
  for (const Case& c : cases) {
    vs_tbeinfo_t e = entry("", c.dial);
    e.tbemask = c.mask;
    e.tbetype = c.type;
    copy_text(e.tbekw.kw, c.kw, 7);
    e.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(c.group);
    kfgr_name_rec_t out{};
    EXPECT_EQ(kfgr_name_get(e, out), c.status) << c.dial << " " << c.mask << " " << c.group;
    // The result is examined only for cases that succeed; the others promise nothing about out.
    if (c.status == 0) {
      EXPECT_EQ(out.count, 1u);
      EXPECT_EQ(out.id, tid);
      EXPECT_STREQ(out.name, "Anna");
      EXPECT_EQ(out.type, 2);
    }
  }
}

TEST_F(Helpers2, SpeedDialEntryLinksItsNumberAndUndoesOnFailure) {
  // Extends entry() by the group bit 0x1000, group 1 and the speed-dial number. The seizure code
  // is "0", which dest_key() below repeats.
  auto speed_dial = [](const char* name, const char* dial, const char* kw) {
    vs_tbeinfo_t e = entry(name, dial, "0");
    e.tbemask |= 0x1000;
    e.tbezifbwgrp = VS_RNR_ZIFF_BEW_GRP_INTERN1;
    copy_text(e.tbekw.kw, kw, 7);
    return e;
  };
  auto dest_key = [](const char* dial) {
    kfgr_extziel_key_t k{};
    copy_text(k.digits, dial, 24);
    std::strcpy(k.belkz, "0");
    return k;
  };
  auto number_exists = [&](const char* kw) {
    uint8_t key[10] = {1};
    std::memcpy(key + 1, kw, std::strlen(kw));
    uint8_t image[DBX__R09201_RNR_SIZE];
    return dbv092__01_get_rnr(key, image, client()) == 0;
  };
  uint8_t name[28];

  // The number record has to be there first: kfgr_name_entry_set() links it and does not make it,
  // as the case "57" shows.
  add_number(1, "55", 9);
  vs_tbeinfo_t bob = speed_dial("Bob", "4930111", "55");
  ASSERT_EQ(kfgr_name_entry_set(bob), 0u);
  ASSERT_EQ(kfgr_extziel_name_get(dest_key("4930111"), name), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(name + DBX__A09101_TB_NAME_OFFSET), "Bob");
  uint8_t key55[10] = {1, '5', '5'};
  // The first four bytes of the answer stand before the name record. The value 1 there shows that
  // the number leads to a name.
  uint8_t owner[4 + DBX__R09101_TBUCH_SIZE] = {};
  ASSERT_EQ(dbv091__01_get_name_ass_rnr(key55, owner, client()), 0u);
  EXPECT_EQ(get_u32(owner, 0), 1u);
  // The number leads to the destination: deleting the name keeps it.
  EXPECT_EQ(kfgr_name_delete(dest_key("4930111")), 0u);
  EXPECT_EQ(kfgr_extziel_name_get(dest_key("4930111"), name), 0u);

  add_number(1, "56", 9);
  // An empty name is allowed for a speed-dial entry. The destination is made without one, so
  // reading its name gives 5 and not 6.
  vs_tbeinfo_t plain = speed_dial("", "4930222", "56");
  ASSERT_EQ(kfgr_name_entry_set(plain), 0u);
  EXPECT_EQ(kfgr_extziel_name_get(dest_key("4930222"), name), 5u);

  // No number record to link: what the call made goes again; an older destination stays.
  vs_tbeinfo_t lost = speed_dial("Carl", "4930333", "57");
  EXPECT_EQ(kfgr_name_entry_set(lost), 3u);
  EXPECT_EQ(kfgr_extziel_name_get(dest_key("4930333"), name), 6u);
  // This destination was made with "56" above. The failed call did not create it and must
  // therefore not remove it.
  vs_tbeinfo_t shared = speed_dial("", "4930222", "58");
  EXPECT_EQ(kfgr_name_entry_set(shared), 3u);
  EXPECT_EQ(kfgr_extziel_name_get(dest_key("4930222"), name), 5u);

  // Without the group bit the speed-dial number record goes and nothing is made.
  add_number(1, "59", 9);
  vs_tbeinfo_t nogroup = speed_dial("Dora", "4930444", "59");
  nogroup.tbemask &= ~0x1000u;
  EXPECT_EQ(kfgr_name_entry_set(nogroup), 6u);
  // The failing call removes the record of "59", whose evaluation result is 9. "60" has result 1
  // and has to survive the same failure.
  EXPECT_FALSE(number_exists("59"));
  EXPECT_EQ(kfgr_extziel_name_get(dest_key("4930444"), name), 6u);
  // A failing entry leaves numbers of other kinds alone.
  add_number(1, "60", 1);
  vs_tbeinfo_t wrong = speed_dial("Eve", "4930555", "60");
  wrong.tbemask &= ~0x1000u;
  EXPECT_EQ(kfgr_name_entry_set(wrong), 6u);
  EXPECT_TRUE(number_exists("60"));
}

TEST_F(Helpers2, RemoteServiceAddressesAreInUse) {
  const uint8_t a[4] = {10, 0, 0, 1}, b[4] = {10, 0, 0, 2}, c[4] = {10, 0, 0, 3}, zero[4] = {};
  auto check = [](const uint8_t* ip) { return kfgr_rsa_ip_check(ip); };
  // Asked before the test sets an address: the call itself succeeds and reports 0, which means not
  // in use.
  EXPECT_EQ(check(a).ok, 1u);
  EXPECT_EQ(check(a).value, 0u);
  uint8_t rsa[DBX__R31401_RSA_SIZE] = {1, 0};
  uint16_t rsa_key = 1;
  uint8_t stored[DBX__R31401_RSA_SIZE];
  // Status 1 means there is no such record. It is created only then, because the database may
  // already contain one under key 1.
  if (dbv314__01_get_rsa(&rsa_key, stored, client()) == 1) {
    ASSERT_EQ(dbv314__01_crt_rsa(rsa, client()), 0u);
  }
  EXPECT_EQ(check(zero).value, 0u);  // an unset address is nobody's
  ASSERT_EQ(dbv314__01_set_rsa_ip_addr(&rsa_key, a, client()), 0u);
  // As with other linked records, a four-byte key comes first and the client record starts at byte
  // 4, beginning with its id.
  uint8_t block[4 + DBX__R31501_RSA_CLIENT_SIZE] = {1, 0};
  put_u32(block, 4, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
  std::memcpy(block + 4 + DBX__A31501_IP_ADDR_OFFSET, b, 4);
  ASSERT_EQ(dbv315__01_crt_rsa_client(block, client()), 0u);
  // Address a is in the service record and b only in a client record, so both places have to be
  // searched. Address c is in neither.
  struct Case {
    const uint8_t* ip;
    uint32_t used;
  } cases[] = {{a, 1}, {b, 1}, {c, 0}};
  for (const Case& k : cases) {
    auto r = check(k.ip);
    EXPECT_EQ(r.ok, 1u);
    EXPECT_EQ(r.value, k.used) << int(k.ip[3]);
  }
}

TEST_F(Helpers2, CallVariantEntriesOfTypesSixAndSevenNeedACompanion) {
  std::vector<uint32_t> keys = add_ring(2);  // two keys: parts 0 and 1
  const uint32_t tenant = 77;
  // Makes one entry for a call variant and call type and links it to a key. In the link key the
  // tenant comes first, the variant is byte 7 and the call type byte 8.
  auto add_vav = [&](uint8_t variant, uint8_t call_type, uint32_t key_id) {
    uint8_t vav[DBX__R07601_VTEL_ANRUFVERT_SIZE] = {};
    put_u32(vav, DBX__A07601_FIRMEN_ID_OFFSET, tenant);
    vav[DBX__A07601_VTEL_ANRUF_VAR_OFFSET] = variant;
    vav[DBX__A07601_ANRUF_ART_OFFSET] = call_type;
    ASSERT_EQ(dbv076__01_crt_vav(vav, client()), 0u);
    uint8_t key[12] = {};
    put_u32(key, 0, tenant);
    key[7] = variant;
    key[8] = call_type;
    ASSERT_EQ(dbv076__04_conn_vav_to_taste(key, &key_id, client()), 0u);
  };
  add_vav(1, 6, keys[0]);
  add_vav(1, 7, keys[1]);
  // An entry does not count as its own companion, so the answer is 0 until another entry of
  // variant 1 leads to the key.
  EXPECT_EQ(kfgr_vav_variant_check(keys[0], tenant, 6, 1), 0u);  // only its own entry leads there
  add_vav(1, 2, keys[0]);
  add_vav(2, 3, keys[1]);
  // After the additions keys[0] has types 6 and 2 in variant 1; keys[1] has type 7 in variant 1
  // and type 3 in variant 2. So type 7 on keys[1] finds only itself and gives 0, while type 6 in
  // variant 2 finds type 3. Type 3 gives 1 even for variant 9, which has no entry, because it
  // needs no companion.
  struct Case {
    uint32_t key, tenant, type, variant, result;
  } cases[] = {{keys[0], tenant, 6, 1, 1}, {keys[0], tenant, 7, 1, 1},     {keys[1], tenant, 7, 1, 0},
               {keys[1], tenant, 6, 2, 1}, {keys[0], tenant + 1, 6, 1, 0}, {keys[1], tenant, 3, 9, 1},
               {keys[0], tenant, 6, 3, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(kfgr_vav_variant_check(c.key, c.tenant, c.type, c.variant), c.result)
        << c.key << " " << c.type << " " << c.variant;
}

TEST_F(Helpers2, RelationGoesWithTheDestinationsOnlyItUsed) {
  auto make_dest = [&](const char* dial) {
    kfgr_extziel_req_t req{};
    copy_text(req.digits, dial, 24);
    req.belkz[0] = '0';
    uint8_t out[40] = {};
    EXPECT_EQ(kfgr_extziel_create(req, out), 0u);
    // Puts the id together from its four bytes, lowest first. The top byte is widened to unsigned
    // before the shift, since shifting it as an int could reach the sign bit.
    return out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24;
  };
  auto dest_key = [](const char* dial) {
    kfgr_extziel_key_t k{};
    copy_text(k.digits, dial, 24);
    k.belkz[0] = '0';
    return k;
  };
  uint32_t plain = make_dest("4930600");
  vs_tbeinfo_t named = entry("Fred", "4930700", "0");
  uint8_t named_dest[40] = {};
  ASSERT_EQ(kfgr_name_entry_create(0, named, named_dest), 0u);
  uint32_t named_id = get_u32(named_dest, 0);

  uint8_t tvc[DBX__R08001_TLN_VERB_CFG_SIZE] = {};
  put_u32(tvc, 0, 4242);
  tvc[4] = 3;
  ASSERT_EQ(dbv080__01_crt_tvc(tvc, client()), 0u);
  // The key repeats the record's first fields: 4242 is 0x1092, stored as 0x92, 0x10, 0, 0,
  // followed by 3.
  uint8_t key[8] = {0x92, 0x10, 0, 0, 3, 0, 0, 0};
  // One relation leads to both destinations over two different links, so a single deletion has to
  // decide for each of them.
  ASSERT_EQ(dbv080__06_conn_tvc_to_eziel_z(key, &plain, client()), 0u);
  ASSERT_EQ(dbv080__07_conn_tvc_to_eziel_q(key, &named_id, client()), 0u);

  // This routine returns 1 when it deleted something. The 0 at the end means there was nothing to
  // delete: the first relation is gone and number 4 never existed.
  EXPECT_EQ(kfgr_tvc_delete({4242, 3}), 1u);
  uint8_t owners[160];
  EXPECT_EQ(dbv080__02_get_tvc_ass_div1(key, owners, client()), 1u);
  uint8_t name[28];
  EXPECT_EQ(kfgr_extziel_name_get(dest_key("4930600"), name), 6u);  // deleted with it
  EXPECT_EQ(kfgr_extziel_name_get(dest_key("4930700"), name), 0u);  // still named
  EXPECT_EQ(kfgr_tvc_delete({4242, 3}), 0u);
  EXPECT_EQ(kfgr_tvc_delete({4242, 4}), 0u);
}

TEST_F(Helpers2, TerminalWriteKeepsTheLiveStateFields) {
  uint32_t id = add_terminal(4, 1, '0');
  uint8_t reac[4] = {1, 4, 1, 0};
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet(reac, eg, client()), 0u);
  uint8_t state = eg[DBX__A04001_BT_ZUSTAND_OFFSET];
  // The state and the type are changed in the same image. Only the type may reach the record,
  // which shows that the write succeeds and still leaves the live state alone.
  eg[DBX__A04001_BT_ZUSTAND_OFFSET] = static_cast<uint8_t>(state + 5);
  eg[DBX__A04001_TYP_OFFSET] = 9;
  ASSERT_EQ(kfgr_endg_user_function(reac, eg, client()), 0u);
  uint8_t read[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet(reac, read, client()), 0u);
  EXPECT_EQ(read[DBX__A04001_TYP_OFFSET], 9);
  EXPECT_EQ(read[DBX__A04001_BT_ZUSTAND_OFFSET], state);
  EXPECT_EQ(get_u32(read, DBX__A04001_ID_OFFSET), id);
  uint8_t missing[4] = {1, 4, 9, 0};
  // Port 9 has no terminal, and the call answers 2 instead of creating one.
  EXPECT_EQ(kfgr_endg_user_function(missing, eg, client()), 2u);
}

TEST_F(Helpers2, NewNameIsCopiedToTheUserOrTheAcdUserGroup) {
  // Number 610 belongs to a user; number 620 to a distribution hunt group with an ACD group.
  add_number(1, "610", 1);
  uint8_t ben[DBX__R24101_BENUTZER_SIZE] = {};
  uint32_t user_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  put_u32(ben, DBX__A24101_ID_OFFSET, user_id);
  ASSERT_EQ(dbv241__01_crt_benutzer(ben, client()), 0u);
  uint8_t k610[10] = {1, '6', '1', '0'};
  ASSERT_EQ(dbv092__12_conn_rnr_to_benutzer(k610, &user_id, client()), 0u);

  // From number 620 the name has to travel over several links: number to hunt group, hunt group to
  // ACD group, ACD group to user group.
  add_number(1, "620", 3);
  uint8_t sas[DBX__R06001_SAS_GRP_SIZE] = {};
  uint32_t sas_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  put_u32(sas, DBX__A06001_ID_OFFSET, sas_id);
  std::memcpy(sas + DBX__A06001_SAS_RNR_OFFSET, "620", 3);
  sas[DBX__A06001_SAS_TYP_OFFSET] = 10;
  ASSERT_EQ(dbv060__01_crt_sas(sas, client()), 0u);
  uint8_t k620[10] = {1, '6', '2', '0'};
  ASSERT_EQ(dbv092__02_conn_rnr_to_sas(k620, &sas_id, client()), 0u);
  uint8_t grp[DBX__R24001_BENUTZER_GRUPPE_SIZE] = {};
  uint32_t grp_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  put_u32(grp, DBX__A24001_ID_OFFSET, grp_id);
  ASSERT_EQ(dbv240__01_crt_benutzer_gruppe(grp, client()), 0u);
  uint8_t acd[DBX__R24601_ACD_GRUPPE_SIZE] = {};
  // The ACD group carries the id of the hunt group, which is how the two belong together. The user
  // group is passed separately when the record is created.
  put_u32(acd, 0, sas_id);
  acd[DBX__A24601_ACD_GRP_NR_OFFSET] = 3;
  ASSERT_EQ(dbv246__01_crt_acd_gruppe(acd, &grp_id, client()), 0u);

  // 630 has neither a number record nor an owner. Its name must still be created and receive an
  // id.
  for (const char* number : {"610", "620", "630"}) {
    // The second digit selects the text: "610" gets "User name", the other two "Queue name". The
    // two copies can thus be told apart below.
    vs_tbeinfo_t e = entry(number[1] == '1' ? "User name" : "Queue name", number);
    // entry() makes external entries, but these numbers are internal, so the type is changed
    // before the call.
    e.tbetype = VS_TBETYPE_INTERN;
    ASSERT_EQ(kfgr_name_create(e), 0u) << number;
    EXPECT_NE(get_u32(e.tbeid.id, 0), 0u);
  }
  uint8_t read[DBX__R24101_BENUTZER_SIZE];
  // The user is read again by its id, because the copied name must be in the stored record and not
  // just in the entry.
  ASSERT_EQ(dbv000__02_gen_get_one_rec(DBX__A24101_ID, &user_id, 4, read, sizeof(read), client()), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(read + DBX__A24101_BENNAME_OFFSET), "User name");
  uint8_t group[DBX__R24001_BENUTZER_GRUPPE_SIZE];
  ASSERT_EQ(dbv000__02_gen_get_one_rec(DBX__A24001_ID, &grp_id, 4, group, sizeof(group), client()), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(group + DBX__A24001_GRUPPEN_NAME_OFFSET), "Queue name");
  vs_tbeinfo_t empty = entry("", "610");
  EXPECT_EQ(kfgr_name_create(empty), 6u);
}

}  // namespace
