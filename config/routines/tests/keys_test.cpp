// Keys: layouts, reading and writing keys and function keys against a real database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kfgr/keys.h"
#include "records.h"
#include "terminals_fixture.h"

namespace {

// Fixture with one telephone, number 201, whose id every test finds in egid_. The helpers taid()
// and key() are bound to that telephone, so a record for a key on another terminal needs its taid
// replaced after key() has built it.
class Keys : public TerminalsDatabase {
 protected:
  // The base set-up has to run first, because info() is called with digital_id_ from the base
  // fixture. A fatal failure here makes the test framework skip the test body, so no test runs
  // with an empty egid_.
  void SetUp() override {
    TerminalsDatabase::SetUp();
    auto r = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6));
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    egid_ = r.value.egid;
  }

  // Not a plain lookup: asking for an empty position creates a function key there, and later calls
  // return the same id. Calling it, directly or through key(), can therefore change the database.
  // It uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a
  // value.
  vs_id_t taid(uint32_t pos) {
    auto r = kfgr__vs_taid_get({egid_, pos});
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    return r.value;
  }

  // Both texts are copied without their terminator into a zeroed record, so the zeros behind them
  // end the string. Nothing checks the lengths: a text has to be shorter than its field.
  static vs_talminfo2_t entry(vs_talm_t lm, const char* label, const char* ziel) {
    vs_talminfo2_t e{};
    e.lm = lm;
    std::memcpy(e.talabel.talabel, label, std::strlen(label));
    std::memcpy(e.zielrnr.zielrnr, ziel, std::strlen(ziel));
    return e;
  }

  // A number key of the given type at pos, written over the function key found there.
  vs_tainfo2_t key(uint32_t pos, uint32_t type, const char* komrnr, const char* gehrnr = "") {
    // Starting from the defaults of the type fills in the attributes that a test does not set. The
    // ok flag is not looked at, so the type must be one that has defaults; type 0, for example, is
    // refused with code 12.
    vs_tainfo2_t k = kfgr__vs_tainfo2_default(static_cast<vs_tatyp_t>(type)).value;
    k.taid = taid(pos);
    k.egid = egid_;
    k.pos = pos;
    k.gtaattr.vorzug = static_cast<vs_vorzug_t>(1);
    // Only the digits are copied. The bytes behind them, and all of gehrnr when it is left at its
    // empty default, keep what the type's defaults put there.
    std::memcpy(k.gtaattr.komrnr.tlnrnr, komrnr, std::strlen(komrnr));
    std::memcpy(k.gtaattr.gehrnr.tlnrnr, gehrnr, std::strlen(gehrnr));
    return k;
  }

  // Looks the number up by its group and its zero-padded digits; a return value of 0 from the read
  // means that the record was found. The buffer has 9 bytes, so up to 8 digits keep a terminating
  // zero.
  bool number_exists(uint8_t group, const char* number) {
    char k[9] = {};
    std::memcpy(k, number, std::strlen(number));
    uint8_t rec[DBX__R09201_RNR_SIZE];
    return dbv092__01_get_rnr(kfgr::rec::RnrKey(group, k).bytes, rec, client()) == 0;
  }

  vs_id_t egid_{};
};

// Each row gives hardware type, option bits, key count, and the first and last key number. Key
// numbers can have gaps: type 4 has 6 keys but ends at 9, and type 3 with option 0x200 has 68 keys
// and ends at 167.
TEST(KeyLayout, EveryHardwareTypeGivesItsKeyCount) {
  struct Case {
    uint32_t hw, option, count, first, last;
  };
  const Case cases[] = {
      {1, 0, 4, 1, 4},          {2, 0, 10, 1, 10},         {3, 0, 10, 1, 10},
      {3, 0x200, 68, 1, 167},   {4, 0, 6, 1, 9},           {22, 0, 6, 1, 9},
      {5, 0, 8, 1, 9},          {11, 0, 8, 1, 9},          {6, 0, 9, 1, 9},
      {6, 0xE00, 99, 1, 232},   {9, 0x400, 39, 1, 222},    {12, 0, 9, 1, 9},
      {17, 0xE00, 39, 1, 40},   {24, 0, 8, 1, 9},          {27, 0, 8, 1, 9},
      {24, 0xE00, 116, 1, 115}, {25, 0, 9, 1, 9},          {25, 0x200, 69, 1, 222},
      {28, 0xE00, 189, 1, 202}, {25, 0x2200, 45, 1, 46},   {15, 0, 1, 1, 1},
      {20, 0, 1, 1, 1},         {7, 0, 10, 1, 10},         {8, 0, 0, 0, 0},
      {13, 0, 0, 0, 0},         {40, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hw) + "/" + std::to_string(c.option));
    kfgr_tasten_layout_t l = kfgr_tasten_layout_get(c.hw, c.option);
    ASSERT_EQ(l.count, c.count);
    // For an empty layout the index count - 1 would wrap around to the largest unsigned value and
    // read far outside the array.
    if (!c.count) continue;
    EXPECT_EQ(l.numbers[0], c.first);
    EXPECT_EQ(l.numbers[c.count - 1], c.last);
    // Every key of a layout is a valid function-key position of its type.
    for (uint32_t i = 0; i < l.count && c.hw != 15 && c.hw != 20; ++i) {
      // Types 15 and 20 are left out of this check by the loop condition. The cast makes a failure
      // print the key number as a number even if the array holds character-sized elements.
      EXPECT_TRUE(kfgr_ftaste_pos_valid(c.hw, l.numbers[i], c.option)) << int(l.numbers[i]);
    }
  }
}

// The result depends on the hardware type as well as the number: 0x80 | 5 is accepted on type 3
// and refused on type 6, which accepts 0x40 | 5 instead. Key 3 on type 4 falls into one of the
// gaps of that layout.
TEST(KeyLayout, KeyNumberRules) {
  EXPECT_TRUE(kfgr_taste_pos_valid(3, 0x80 | 5, 0));
  EXPECT_FALSE(kfgr_taste_pos_valid(6, 0x80 | 5, 0));
  EXPECT_TRUE(kfgr_taste_pos_valid(6, 0x40 | 5, 0));
  EXPECT_FALSE(kfgr_taste_pos_valid(4, 3, 0));
  // The function-key rule is wider than the key rule and wider than the layout: type 1 lists keys
  // 1 to 4, yet 50 is a valid function-key position there. A valid position is thus no proof that
  // the layout lists it.
  EXPECT_TRUE(kfgr_ftaste_pos_valid(1, 50, 0));
  EXPECT_FALSE(kfgr_taste_pos_valid(1, 50, 0));
  EXPECT_TRUE(kfgr_ftaste_pos_valid(25, 70, 0));
  // The same position on the same type becomes invalid through the option bit alone. This agrees
  // with the layout table, where type 25 with 0x2200 ends at key 46.
  EXPECT_FALSE(kfgr_ftaste_pos_valid(25, 70, 0x2000));
}

// The first call creates the key and the second must find it again, so both ids are equal and not
// zero.
TEST_F(Keys, EmptyPositionBecomesOneFunctionKey) {
  vs_id_t a = taid(5);
  vs_id_t b = taid(5);
  EXPECT_NE(id_of(a), 0u);
  EXPECT_EQ(id_of(a), id_of(b));
  auto got = kfgr__vs_tainfo2_get(a);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(got.value.typ, static_cast<vs_tatyp_t>(9));
  EXPECT_EQ(got.value.pos, 5u);
  EXPECT_EQ(id_of(got.value.egid), id_of(egid_));
  // A freshly created function key has an empty program. That state can be read but not written:
  // kfgr__vs_tainfo2_set refuses an empty feature list with code 12.
  EXPECT_EQ(got.value.ftaattr.infolist.vs_talminfo2list_t_len, 0u);
  // Keys 0 and 1 made with the terminal and the new function key are listed; key 0 (type 12) is not.
  auto list = kfgr__vs_taidlist_get(egid_);
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_taidlist_t_len, 2u);
  EXPECT_EQ(id_of(list.value.vs_taidlist_t_val[1]), id_of(a));
}

TEST_F(Keys, TwoFeatureFunctionKeyReadsBackUnchanged) {
  vs_talminfo2_t entries[2] = {entry(VS_TALM_ZIEL, "Office", "0301234"), entry(VS_TALM_MAKELN, "", "")};
  // This flag is part of the byte comparison at the end, so it has to survive the round trip like
  // the texts do.
  entries[0].lmvollst = static_cast<vs_bool_t>(1);
  entries[1].lmvollst = static_cast<vs_bool_t>(1);
  vs_tainfo2_t in{};
  in.taid = taid(6);
  in.egid = egid_;
  in.pos = 6;
  in.typ = static_cast<vs_tatyp_t>(9);
  std::memcpy(in.talabel.talabel, "Two", 3);
  in.ftaattr.infolist.vs_talminfo2list_t_len = 2;
  // The list only points at the local array, which therefore has to stay alive and unchanged until
  // the comparison at the end.
  in.ftaattr.infolist.vs_talminfo2list_t_val = entries;
  // Two entries need a combination other than 0, otherwise the write is refused with code 12.
  in.ftaattr.verknart = static_cast<vs_talmverknart_t>(1);
  auto set = kfgr__vs_tainfo2_set(in);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  auto got = kfgr__vs_tainfo2_get(in.taid);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(got.value.typ, static_cast<vs_tatyp_t>(9));
  EXPECT_EQ(std::string(got.value.talabel.talabel), "Two");
  EXPECT_EQ(got.value.ftaattr.verknart, static_cast<vs_talmverknart_t>(1));
  ASSERT_EQ(got.value.ftaattr.infolist.vs_talminfo2list_t_len, 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Compares whole records, including the bytes behind short texts. This works only because
    // entry() starts from a zeroed record; leftover bytes there would look like a difference.
    EXPECT_EQ(std::memcmp(&got.value.ftaattr.infolist.vs_talminfo2list_t_val[i], &entries[i], sizeof(vs_talminfo2_t)), 0);
  }
}

// One record is reused and changed step by step, so each refusal depends on what the earlier steps
// left in it. All of them answer with code 12, which means the code alone does not tell the
// reasons apart.
TEST_F(Keys, RefusedFunctionKeyWrites) {
  vs_tainfo2_t in{};
  in.taid = taid(6);
  in.typ = static_cast<vs_tatyp_t>(9);
  EXPECT_EQ(kfgr__vs_tainfo2_set(in).errorinfo.code, 12u);  // empty feature list
  in.typ = static_cast<vs_tatyp_t>(10);
  EXPECT_EQ(kfgr__vs_tainfo2_set(in).errorinfo.code, 12u);
  vs_talminfo2_t two[2] = {entry(VS_TALM_MAKELN, "", ""), entry(VS_TALM_KONFERENZ, "", "")};
  in.typ = static_cast<vs_tatyp_t>(9);
  in.ftaattr.infolist = {2, two};
  in.ftaattr.verknart = static_cast<vs_talmverknart_t>(0);  // two entries need a combination
  EXPECT_EQ(kfgr__vs_tainfo2_set(in).errorinfo.code, 12u);
  vs_talminfo2_t none[1] = {entry(VS_TALM_SMS, "", "")};  // a feature without a code
  // With a single entry a combination of 0 is accepted elsewhere in these tests, so this refusal
  // comes from the feature itself and not from verknart.
  in.ftaattr.infolist = {1, none};
  EXPECT_EQ(kfgr__vs_tainfo2_set(in).errorinfo.code, 12u);
}

// One write of a number key must make the number known in three groups, and a second key asking
// for the same number must then be refused.
TEST_F(Keys, NumberKeyCreatesItsNumberInGroupsOneSixSeven) {
  vs_tainfo2_t k = key(6, 1, "150");
  std::memcpy(k.talabel.talabel, "Line 150", 8);
  auto set = kfgr__vs_tainfo2_set(k);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  for (uint8_t g : {1, 6, 7}) EXPECT_TRUE(number_exists(g, "150")) << int(g);
  auto got = kfgr__vs_tainfo2_get(k.taid);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(got.value.typ, static_cast<vs_tatyp_t>(1));
  EXPECT_EQ(id_of(got.value.taid), id_of(k.taid));
  // The comparison takes exactly three characters, so it does not rely on a terminator in the
  // number field and does not look at what follows the digits.
  EXPECT_EQ(std::string(got.value.gtaattr.komrnr.tlnrnr, 3), "150");
  EXPECT_EQ(std::string(got.value.talabel.talabel), "Line 150");
  // The number is taken now.
  EXPECT_EQ(kfgr__vs_tainfo2_set(key(7, 1, "150")).errorinfo.code, 12u);
}

// A key emptied by its number's removal keeps its place as a key of type 0; a number key
// written over it takes its number as on a fresh place.
TEST_F(Keys, NumberKeyOverAnEmptiedKeyKeepsItsNumber) {
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(6, 1, "150")).ok, 1u);
  vs_rnpdependencies_arg_t removal{};
  // Taken while the key still carries number 150. The identifier is used again in the loop below,
  // so the key has to keep its id through being emptied and written over.
  removal.identifier = taid(6);
  removal.rnpidtype = VS_RNPIDTYP_TASTE;
  ASSERT_EQ(kfgr__vs_rnprnr_delete(removal).ok, 1u);
  ASSERT_EQ(kfgr__vs_tainfo2_get(taid(6)).value.typ, VS_TATYP_NONE);
  for (const auto& [type, number] : {std::pair<uint32_t, const char*>{1, "151"}, {2, "152"}}) {
    SCOPED_TRACE(number);
    if (type == 2) {
      // The first pass left number 151 on the key. Removing it brings the key back to type 0, so
      // that the type 2 write also starts from an emptied key and not from a number key.
      ASSERT_EQ(kfgr__vs_rnprnr_delete(removal).ok, 1u);
    }
    auto set = kfgr__vs_tainfo2_set(key(6, type, number));
    ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
    auto got = kfgr__vs_tainfo2_get(taid(6));
    ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
    EXPECT_EQ(got.value.typ, static_cast<vs_tatyp_t>(type));
    EXPECT_EQ(std::string(got.value.gtaattr.komrnr.tlnrnr, 3), number);
    for (uint8_t g : {1, 6, 7}) EXPECT_TRUE(number_exists(g, number)) << int(g);
    // The table kind depends on the key type: 151 on a type 1 key is looked up in kind 1, 152 on a
    // type 2 key in kind 14.
    EXPECT_EQ(kfgr_rnrtab_contains(number, type == 1 ? 1 : 14), 1u);
  }
}

// A function-key write over a number key empties the key before the program is checked: when
// the program is refused, the key, its number and the in-memory number tables stay as they were.
TEST_F(Keys, RefusedFunctionKeyOverANumberKeyKeepsTheNumber) {
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(6, 2, "152")).ok, 1u);
  // Asks four table kinds for number 152 and returns the answers in a fixed order, so that the
  // state before and after the refused write can be compared as a whole.
  auto tables = [] {
    std::vector<uint32_t> in;
    for (uint32_t kind : {1u, 14u, 15u, 17u}) in.push_back(kfgr_rnrtab_contains("152", kind));
    return in;
  };
  const std::vector<uint32_t> before = tables();
  // The number must be in all four tables to begin with. Without this check, equal results
  // afterwards could also mean that it was missing both times.
  ASSERT_EQ(before, (std::vector<uint32_t>{1, 1, 1, 1}));
  vs_talminfo2_t none[1] = {entry(VS_TALM_SMS, "", "")};  // a feature without a code
  vs_tainfo2_t in{};
  in.taid = taid(6);
  in.typ = static_cast<vs_tatyp_t>(9);
  in.ftaattr.infolist = {1, none};
  EXPECT_EQ(kfgr__vs_tainfo2_set(in).errorinfo.code, 12u);
  EXPECT_EQ(tables(), before);
  auto got = kfgr__vs_tainfo2_get(taid(6));
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(got.value.typ, static_cast<vs_tatyp_t>(2));
  EXPECT_EQ(std::string(got.value.gtaattr.komrnr.tlnrnr, 3), "152");
  for (uint8_t g : {1, 6, 7}) EXPECT_TRUE(number_exists(g, "152")) << int(g);
  // The number is still taken.
  EXPECT_EQ(kfgr__vs_tainfo2_set(key(7, 1, "152")).errorinfo.code, 12u);
}

TEST_F(Keys, MultipleLineKeyNeedsAMasterOfTheRightType) {
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(6, 2, "152")).ok, 1u);
  // Make the master an external line key.
  uint8_t pos[5];
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  uint32_t e = id_of(egid_);
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&e, eg, client()), 0u);
  // A key record is addressed by five bytes: four taken from the terminal's own record, starting
  // at the RAHMENNR field, and the key number as the fifth.
  std::memcpy(pos, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
  pos[4] = 6;
  uint8_t t[DBX__R04101_TASTE_SIZE];
  ASSERT_EQ(dbv041__01_get_taste(pos, t, client()), 0u);
  // The type is changed directly in the stored record, past the kfgr routines, so the key keeps
  // number 152 while no longer being of the type it was written with.
  t[DBX__A04101_TYP_OFFSET] = 4;
  ASSERT_EQ(dbv041__01_set_taste(pos, t, client()), 0u);

  // The function key at 7 keeps its program when the key write fails part way.
  vs_talminfo2_t one[1] = {entry(VS_TALM_ZIEL, "", "0309")};
  vs_tainfo2_t f{};
  // The key is identified by taid alone; egid and pos stay zero here and the write still has to
  // succeed.
  f.taid = taid(7);
  f.typ = static_cast<vs_tatyp_t>(9);
  f.ftaattr.infolist = {1, one};
  ASSERT_EQ(kfgr__vs_tainfo2_set(f).ok, 1u);
  // Taken after the function key at 7 exists. The key() call in the next statement then finds that
  // key and does not create one, so any difference afterwards comes from the failed write.
  auto before = census();
  auto r = kfgr__vs_tainfo2_set(key(7, 3, "152"));
  EXPECT_EQ(r.ok, 0u);
  // A master of the wrong type has its own code, 326, while the other refused key writes in these
  // tests answer 12.
  EXPECT_EQ(r.errorinfo.code, 326u);
  EXPECT_EQ(census(), before);
  auto got = kfgr__vs_tainfo2_get(f.taid);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.typ, static_cast<vs_tatyp_t>(9));
  ASSERT_EQ(got.value.ftaattr.infolist.vs_talminfo2list_t_len, 1u);
  EXPECT_EQ(std::string(got.value.ftaattr.infolist.vs_talminfo2list_t_val[0].zielrnr.zielrnr), "0309");
}

TEST_F(Keys, DefaultsAndCandidateTypes) {
  // Type 0, the type of an emptied key, has no defaults to offer.
  EXPECT_EQ(kfgr__vs_tainfo2_default(static_cast<vs_tatyp_t>(0)).errorinfo.code, 12u);
  auto d7 = kfgr__vs_tainfo2_default(static_cast<vs_tatyp_t>(7));
  ASSERT_EQ(d7.ok, 1u);
  EXPECT_EQ(d7.value.gtaattr.rufbeiproz, static_cast<vs_rufbeiproz_t>(5));
  EXPECT_EQ(d7.value.gtaattr.mehrfach, static_cast<vs_mehrfach_t>(1));
  // An empty position of a system telephone without a stored hardware type offers the number
  // keys (no key-number rule applies).
  auto c = kfgr__vs_tatyplist_get_cand({egid_, 12});
  ASSERT_EQ(c.ok, 1u) << c.errorinfo.code;
  // Only the number of types and the two ends, 2 and 7, are checked. Type 1 is not the first
  // candidate here, although it is the type reported for key 1 below.
  ASSERT_EQ(c.value.vs_tatyplist_t_len, 6u);
  EXPECT_EQ(c.value.vs_tatyplist_t_val[0], static_cast<vs_tatyp_t>(2));
  EXPECT_EQ(c.value.vs_tatyplist_t_val[5], static_cast<vs_tatyp_t>(7));
  // Key 1 carries the terminal's number: its own type only.
  auto k1 = kfgr__vs_tatyplist_get_cand({egid_, 1});
  ASSERT_EQ(k1.ok, 1u);
  ASSERT_EQ(k1.value.vs_tatyplist_t_len, 1u);
  EXPECT_EQ(k1.value.vs_tatyplist_t_val[0], static_cast<vs_tatyp_t>(1));
  // A position beyond the key range is refused rather than shortened: cut to one byte, 300 would
  // turn into 44.
  EXPECT_EQ(kfgr__vs_tatyplist_get_cand({egid_, 300}).errorinfo.code, 12u);
}

}  // namespace

namespace {

using Authorisations = Keys;

// Returns the state of the first entry with this number. The value 99 stands for "not listed" and
// differs from the states 0, 1 and 2 that the tests expect. A number that occurs twice, such as
// the one at indexes 0 and 39, is answered from its first entry.
uint32_t state_of(const vs_berinfo2list_t& l, uint32_t ber) {
  for (uint32_t i = 0; i < l.vs_berinfo2list_t_len; ++i)
    if (static_cast<uint32_t>(l.vs_berinfo2list_t_val[i].ber) == ber) return l.vs_berinfo2list_t_val[i].state;
  return 99;
}

// A feature counts as switched on when its record exists, so a read that returns 0 is the whole
// answer.
bool feature_present(dbv_client_t* c, uint16_t lm) {
  uint8_t rec[DBX__R00501_LM_SIZE];
  return dbv005__01_get_lm(&lm, rec, c) == 0;
}

TEST_F(Authorisations, ListRoundTripsAndSwitchesFeaturesOn) {
  auto got = kfgr__vs_berinfo2list_get(egid_);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  ASSERT_EQ(got.value.vs_berinfo2list_t_len, 45u);
  // The same authorisation number appears at two places, so a number does not identify an entry.
  // Where the exact entry matters, the tests go by index.
  EXPECT_EQ(got.value.vs_berinfo2list_t_val[0].ber, got.value.vs_berinfo2list_t_val[39].ber);
  EXPECT_EQ(state_of(got.value, 36), 2u);  // forbidden on a system telephone
  // Reading back unchanged and writing the list switches no feature on for a code left empty.
  std::vector<vs_berinfo2_t> list(got.value.vs_berinfo2list_t_val, got.value.vs_berinfo2list_t_val + 45);
  // The state of feature 10 is remembered instead of assumed, since the test only claims that
  // writing the list does not change it.
  const bool code_feature = feature_present(client(), 10);
  for (auto& e : list) {
    if (e.ber == 15) e.state = static_cast<vs_berstate_t>(1);                     // call waiting
    if (e.ber == 42) e.state = static_cast<vs_berstate_t>(1);                     // on the own-number key
    if (e.ber == 37) e.uparam = 3;                                                // speed-dial group
  }
  auto set = kfgr__vs_berinfo2list_set({egid_, {45, list.data()}});
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_TRUE(feature_present(client(), 32));
  EXPECT_TRUE(feature_present(client(), 64));
  EXPECT_EQ(feature_present(client(), 10), code_feature);
  auto again = kfgr__vs_berinfo2list_get(egid_);
  ASSERT_EQ(again.ok, 1u);
  // Compared index by index, so the order of the list has to survive as well as its values. The
  // texts in the entries are not compared.
  for (uint32_t i = 0; i < 45; ++i) {
    SCOPED_TRACE(i);
    const vs_berinfo2_t& e = again.value.vs_berinfo2list_t_val[i];
    EXPECT_EQ(e.ber, list[i].ber);
    EXPECT_EQ(e.state, list[i].state);
    EXPECT_EQ(e.uparam, list[i].uparam);
  }
  // Disabling leaves the feature on.
  for (auto& e : list)
    if (e.ber == 15) e.state = static_cast<vs_berstate_t>(0);
  ASSERT_EQ(kfgr__vs_berinfo2list_set({egid_, {45, list.data()}}).ok, 1u);
  EXPECT_EQ(state_of(kfgr__vs_berinfo2list_get(egid_).value, 15), 0u);
  EXPECT_TRUE(feature_present(client(), 32));
}

TEST_F(Authorisations, HotlineCallsItsDestination) {
  // Creates the terminal behind number 202, which the cases below use as an existing internal
  // destination.
  ASSERT_EQ(kfgr__vs_eg_create2(info(digital_id_, 2, 1, "202", 6)).ok, 1u);
  // Writes a list of just two entries, 9 for the immediate hotline and 10 for the delayed one.
  // Only entry 9 carries a destination.
  auto hotline = [&](uint32_t now, uint32_t later, const char* destination) {
    vs_berinfo2_t l[2] = {};
    l[0].ber = static_cast<vs_ber_t>(9);
    l[0].state = static_cast<vs_berstate_t>(now);
    std::memcpy(l[0].rnrparam1.zielrnr, destination, std::strlen(destination));
    l[1].ber = static_cast<vs_ber_t>(10);
    l[1].state = static_cast<vs_berstate_t>(later);
    return kfgr__vs_berinfo2list_set({egid_, {2, l}});
  };
  // The destination is taken from index 36 of the list, so this helper depends on the fixed order
  // in which the list is returned.
  auto read = [&]() {
    auto got = kfgr__vs_berinfo2list_get(egid_);
    EXPECT_EQ(got.ok, 1u);
    const vs_berinfo2_t* e = got.value.vs_berinfo2list_t_val;
    return std::make_tuple(state_of(got.value, 9), state_of(got.value, 10), std::string(e[36].rnrparam1.zielrnr));
  };
  // The own-number key carries one hotline relation, replaced by every write.
  auto relations = [&]() {
    uint32_t key1 = id_of(taid(1));
    // The caller states the size of the block in its first two bytes: 16 + 20 * 8 = 176 bytes
    // here. The number of relations is then read at offset 8, and a read that fails counts as
    // none.
    std::vector<uint8_t> block(16 + 20 * 8, 0);
    platform::put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
    uint32_t v = dbv041__07_get_taste_ass_tvc(&key1, block.data(), client());
    return v == 0 ? platform::get_u32(block.data(), 8) : 0u;
  };
  struct Case {
    const char* destination;
    uint32_t code;
    const char* reads = nullptr;  // what reads back, when not the destination itself
  };
  const Case cases[] = {
      {"202", 0},      // an internal number
      {"0301234", 0},  // external digits behind the trunk access code
      {"202", 0},
      {"777", 12},     // no such number
      {"", 12},
      {"55", 169},     // a speed-dial number of another speed-dial group
      {"56", 0, "0307654"},  // one of the subscriber's own group calls its external destination
      {"202", 0},
  };
  // The subscriber dials speed-dial group 3, which has speed-dial number 56.
  vs_berinfo2_t group{};
  // Sets only the speed-dial group and must come before the cases, because whether 55 or 56 can be
  // dialled depends on the subscriber's group being 3.
  group.ber = static_cast<vs_ber_t>(37);
  group.uparam = 3;
  ASSERT_EQ(kfgr__vs_berinfo2list_set({egid_, {1, &group}}).ok, 1u);
  vs_tbeinfo_t own{};
  own.tbemask = 0x2 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80;
  own.tbetype = VS_TBETYPE_EXTERN;
  std::memcpy(own.tbename.tbename, "Office", 6);
  std::memcpy(own.tbedialnr.tbedialnr, "307654", 6);  // behind seizure code 0
  std::memcpy(own.tbekw.kw, "56", 2);
  // The seizure code and the dial number are stored apart. As a hotline destination they read back
  // joined: "0" and "307654" give "0307654", the text expected for 56.
  std::memcpy(own.tbebelkz.tlnrnr, "0", 1);
  own.tbekwgrp = static_cast<vs_kwgrp_t>(3);
  auto made = kfgr__vs_tbeinfo_add(own);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  uint8_t speed[DBX__R09201_RNR_SIZE] = {};
  // This record is written straight to the database and needs an id of its own, taken from the
  // free numbers. It belongs to speed-dial group 7 while the subscriber uses group 3, hence code
  // 169 for 55.
  platform::put_u32(speed, DBX__A09201_ID_OFFSET, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
  std::memcpy(speed + DBX__A09201_RNR_OFFSET, "55", 2);
  speed[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = 1;
  speed[DBX__A09201_RNR_BEW_ERG_OFFSET] = 9;
  speed[DBX__A09201_RNR_TYP_OFFSET] = 1;
  speed[DBX__A09201_RNR_KURZW_GRP_OFFSET] = 7;
  ASSERT_EQ(dbv092__01_crt_rnr(speed, client()), 0u);
  std::string expected;
  // The order of the cases matters, because expected moves on only after an accepted write. After
  // "777" is refused, the hotline must still read "202", and after "55" it must do so too. The
  // first case has to succeed to give the later ones a known state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    auto r = hotline(1, 0, c.destination);
    EXPECT_EQ(r.errorinfo.code, c.code);
    if (!c.code) expected = c.reads ? c.reads : c.destination;
    EXPECT_EQ(read(), std::make_tuple(1u, 0u, expected));
    // Holds after refused writes too: the old relation must neither disappear nor gain a second
    // one beside it.
    EXPECT_EQ(relations(), 1u);
  }
  EXPECT_TRUE(feature_present(client(), 41));
  // After a time: no destination is kept; off: neither.
  ASSERT_EQ(hotline(0, 1, "").ok, 1u);
  EXPECT_EQ(read(), std::make_tuple(0u, 1u, std::string()));
  EXPECT_EQ(relations(), 0u);
  // Switches the hotline on again first, so that the following write has a destination and a
  // relation to remove.
  ASSERT_EQ(hotline(1, 0, "202").ok, 1u);
  ASSERT_EQ(hotline(0, 0, "").ok, 1u);
  EXPECT_EQ(read(), std::make_tuple(0u, 0u, std::string()));
  EXPECT_EQ(relations(), 0u);
}

TEST_F(Authorisations, AnMsnTerminalKeepsItsHotlineItself) {
  // Uses the same steps as for a system telephone, but on a second terminal with number 503 and
  // protocol value 1.
  vs_eginfo2_t in = info(digital_id_, 2, 2, "503");
  in.protokoll = static_cast<vs_protokoll_t>(1);
  auto msn = kfgr__vs_eg_create2(in);
  ASSERT_EQ(msn.ok, 1u) << msn.errorinfo.code;
  vs_berinfo2_t l[2] = {};
  l[0].ber = static_cast<vs_ber_t>(9);
  l[0].state = static_cast<vs_berstate_t>(1);
  std::memcpy(l[0].rnrparam1.zielrnr, "201", 3);
  l[1].ber = static_cast<vs_ber_t>(10);
  auto set = kfgr__vs_berinfo2list_set({msn.value.egid, {2, l}});
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  auto got = kfgr__vs_berinfo2list_get(msn.value.egid);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(state_of(got.value, 9), 1u);
  EXPECT_EQ(std::string(got.value.vs_berinfo2list_t_val[36].rnrparam1.zielrnr), "201");
  uint32_t id = id_of(msn.value.egid);
  std::vector<uint8_t> block(16 + 20 * 8, 0);
  platform::put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
  // The relation is looked up at the terminal's own id, not at key 1 as in the previous test. The
  // block has the same form, with the count at offset 8.
  ASSERT_EQ(dbv040__08_get_eg_ass_tvc(&id, block.data(), client()), 0u);
  EXPECT_EQ(platform::get_u32(block.data(), 8), 1u);
}

TEST_F(Authorisations, RefusedLists) {
  vs_berinfo2_t park{};
  park.ber = VS_BER_PARKEN;  // parking is no authorisation of a terminal
  park.state = static_cast<vs_berstate_t>(1);
  EXPECT_EQ(kfgr__vs_berinfo2list_set({egid_, {1, &park}}).errorinfo.code, 20u);
  vs_berinfo2_t code{};
  code.ber = static_cast<vs_ber_t>(32);
  code.state = static_cast<vs_berstate_t>(1);
  std::memcpy(code.rnrparam1.zielrnr, "1234567", 7);  // kept to the 4 characters of the field
  // An overlong code is accepted and cut, not refused: "1234567" goes in and "1234" is read back
  // at index 38.
  ASSERT_EQ(kfgr__vs_berinfo2list_set({egid_, {1, &code}}).ok, 1u);
  auto got = kfgr__vs_berinfo2list_get(egid_);
  EXPECT_EQ(std::string(got.value.vs_berinfo2list_t_val[38].rnrparam1.zielrnr), "1234");
}

}  // namespace

namespace {

TEST_F(Keys, MultipleLineKeyFollowsItsLine) {
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(6, 1, "160")).ok, 1u);
  // The member sits on a second telephone.
  auto other = kfgr__vs_eg_create2(info(digital_id_, 2, 1, "202", 6));
  ASSERT_EQ(other.ok, 1u) << other.errorinfo.code;
  // key() also asks for position 7 on the first telephone and so creates a function key there.
  // Only taid is replaced afterwards; egid still names the first telephone, and the write must
  // follow taid.
  vs_tainfo2_t member = key(7, 3, "160");
  member.taid = kfgr__vs_taid_get({other.value.egid, 7}).value;
  member.gtaattr.mehrfach = static_cast<vs_mehrfach_t>(0);  // stored as 1
  auto set = kfgr__vs_tainfo2_set(member);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  auto got = kfgr__vs_tainfo2_get(member.taid);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(got.value.typ, static_cast<vs_tatyp_t>(3));
  EXPECT_EQ(std::string(got.value.gtaattr.komrnr.tlnrnr, 3), "160");
  EXPECT_EQ(got.value.gtaattr.mehrfach, static_cast<vs_mehrfach_t>(1));
  // The group's mode follows the last write and its own routine.
  auto line = kfgr__vs_tainfo2_get(taid(6));
  ASSERT_EQ(line.ok, 1u);
  uint8_t mfs[DBX__R06401_MEHRFACH_SCHALTG_SIZE];
  char number[5] = "160";
  // The group is found by the number of its master line, and the id in that record is what the
  // mode routine needs.
  ASSERT_EQ(dbv064__01_get_mfs(number, mfs, client()), 0u);
  vs_mfsinfo_t mode{};
  mode.mfsid = id(platform::get_u32(mfs, DBX__A06401_ID_OFFSET));
  mode.mfstyp = static_cast<vs_mehrfach_t>(2);
  ASSERT_EQ(kfgr__vs_mfsinfo_set(mode).ok, 1u);
  // The member key was not written again, so its mode has to come from the group: 1 before the
  // call, 2 after it.
  EXPECT_EQ(kfgr__vs_tainfo2_get(member.taid).value.gtaattr.mehrfach, static_cast<vs_mehrfach_t>(2));
  mode.mfstyp = static_cast<vs_mehrfach_t>(0);
  // Here mode 0 is refused with code 12, while the key write above turned 0 into 1. The refused
  // call must leave the group at 2.
  EXPECT_EQ(kfgr__vs_mfsinfo_set(mode).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_tainfo2_get(member.taid).value.gtaattr.mehrfach, static_cast<vs_mehrfach_t>(2));
  // A multiple-line key cannot sit on the terminal of its master.
  EXPECT_EQ(kfgr__vs_tainfo2_set(key(8, 3, "160")).errorinfo.code, 12u);
}

}  // namespace

namespace {

TEST_F(Keys, LabelStripOfALevel) {
  // Make the telephone a nine-key model.
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  uint32_t e = id_of(egid_);
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&e, eg, client()), 0u);
  eg[DBX__A04001_HW_EG_TYP_OFFSET] = 6;
  // The chain update gets the address bytes as a pointer into the same record that it writes.
  // Hardware type 6 without options has keys 1 to 9, which gives the nine rows expected below.
  ASSERT_EQ(kfgr_endg_chain_update(eg + DBX__A04001_RAHMENNR_OFFSET, eg), 0u);
  // A single-feature function key without a label of its own shows its entry's label; one with
  // two entries shows none.
  vs_talminfo2_t one[1] = {entry(VS_TALM_ZIEL, "Office", "0301")};
  vs_tainfo2_t f{};
  f.taid = taid(5);
  f.typ = static_cast<vs_tatyp_t>(9);
  f.ftaattr.infolist = {1, one};
  ASSERT_EQ(kfgr__vs_tainfo2_set(f).ok, 1u);
  vs_talminfo2_t two[2] = {entry(VS_TALM_ZIEL, "Home", "0302"), entry(VS_TALM_MAKELN, "", "")};
  // The record is reused with its label still empty, so the two keys differ in what their entries
  // offer as a label.
  f.taid = taid(6);
  f.ftaattr.infolist = {2, two};
  f.ftaattr.verknart = static_cast<vs_talmverknart_t>(2);
  ASSERT_EQ(kfgr__vs_tainfo2_set(f).ok, 1u);

  auto l = kfgr__vs_talabelinfolist_get(egid_, 0);
  ASSERT_EQ(l.ok, 1u) << l.errorinfo.code;
  ASSERT_EQ(l.value.count, 9u);
  EXPECT_EQ(l.value.records[0].found, 1u);  // key 1 of the telephone
  EXPECT_EQ(std::string(l.value.records[4].label), "Office");
  // Rows count from 0 and keys from 1: key 5 is at index 4 and reports row 4.
  EXPECT_EQ(l.value.records[4].row, 4u);
  EXPECT_EQ(std::string(l.value.records[5].label), "");
  EXPECT_EQ(l.value.records[5].found, 1u);
  // Listing a strip does not create keys, unlike taid(). Position 9 was never asked for, so its
  // row is present but reports nothing found and id 0.
  EXPECT_EQ(l.value.records[8].found, 0u);
  EXPECT_EQ(id_of(l.value.records[8].taid), 0u);
  // A module level is listed only when the module is fitted.
  auto m = kfgr__vs_talabelinfolist_get(egid_, 2);
  // A missing module is a successful, empty answer; an unknown terminal is an error with code 20.
  EXPECT_EQ(m.ok, 1u);
  EXPECT_EQ(m.value.count, 0u);
  EXPECT_EQ(kfgr__vs_talabelinfolist_get(id(999999), 0).errorinfo.code, 20u);
}

}  // namespace

namespace {

TEST_F(Keys, FunctionKeyReferencesListTheFittingKeys) {
  vs_tainfo2_t by_procedure = key(6, 2, "170");
  by_procedure.gtaattr.rufameg = static_cast<vs_rufameg_t>(2);
  ASSERT_EQ(kfgr__vs_tainfo2_set(by_procedure).ok, 1u);
  vs_tainfo2_t fixed = key(7, 2, "171");
  fixed.gtaattr.rufameg = static_cast<vs_rufameg_t>(1);
  ASSERT_EQ(kfgr__vs_tainfo2_set(fixed).ok, 1u);
  // Collects the key ids for one feature and checks on the way that each entry has reference type
  // 1 and belongs to the tenant. It also expects success, so an empty result means that nothing
  // fits, not that the call failed.
  auto ids = [&](vs_talm_t lm) {
    auto r = kfgr__vs_fkttarefinfolist_get_valid({lm, egid_});
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < r.value.vs_fkttarefinfolist_t_len; ++i) {
      EXPECT_EQ(r.value.vs_fkttarefinfolist_t_val[i].fkttaref, static_cast<vs_fkttaref_t>(1));
      EXPECT_EQ(id_of(r.value.vs_fkttarefinfolist_t_val[i].faid), tenant_id_);
      out.push_back(id_of(r.value.vs_fkttarefinfolist_t_val[i].refid));
    }
    return out;
  };
  // Ringing on: only keys that ring by procedure.
  auto ringing = ids(VS_TALM_RUFZUSCHALTUNG);
  // Searches for the two keys instead of comparing the whole list, which leaves open whether key 1
  // is listed as well.
  EXPECT_NE(std::find(ringing.begin(), ringing.end(), id_of(by_procedure.taid)), ringing.end());
  EXPECT_EQ(std::find(ringing.begin(), ringing.end(), id_of(fixed.taid)), ringing.end());
  // Forwarding keys: every own number key (key 1 and both new ones).
  EXPECT_EQ(ids(VS_TALM_RUMLTASTE).size(), 3u);
  EXPECT_TRUE(ids(VS_TALM_ANRUFLISTE).empty());
  EXPECT_EQ(kfgr__vs_fkttarefinfolist_get_valid({VS_TALM_ANRUFLISTE, id(999999)}).errorinfo.code, 20u);
}

}  // namespace
