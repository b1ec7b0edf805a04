// Hunt groups with their members, pick-up groups and group barring against a real database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kfgr/helpers.h"
#include "records.h"
#include "terminals_fixture.h"
#include "trunks_fixture.h"

namespace {

using platform::get_u32;

// Telephones 201, 202 and 203 on ports 1 to 3 of one digital module are the stock of possible
// members and destinations here. GroupBarring derives from this class and relies on the same three
// numbers and on make().
class HuntGroups : public TerminalsDatabase {
 protected:
  // The base SetUp comes first because the terminals are created on its module. A failed assertion
  // here ends SetUp, and GoogleTest then skips the test body.
  void SetUp() override {
    TerminalsDatabase::SetUp();
    for (auto [annr, number] : {std::pair{1u, "201"}, {2u, "202"}, {3u, "203"}}) {
      auto r = kfgr__vs_eg_create2(info(digital_id_, annr, 1, number, 6));
      ASSERT_EQ(r.ok, 1u) << number << ": " << r.errorinfo.code;
    }
  }

  static vs_sasinfo2_t group(const char* number, uint32_t type = 1, const char* name = "", const char* dest = "") {
    // Zeroing the whole structure supplies the string ends: the copies below leave out the
    // terminator, so each text must fit its field.
    vs_sasinfo2_t g{};
    std::memcpy(g.sasrnr.tlnrnr, number, std::strlen(number));
    g.sastyp = static_cast<vs_sastyp_t>(type);
    std::memcpy(g.sasname.sasname, name, std::strlen(name));
    g.sasart = VS_SASART_NORMOWA;
    g.suchart = VS_SASSUCHART_LINEAR;
    g.zielrnrtyp = static_cast<vs_zielrnrtyp_t>(1);
    std::memcpy(g.umleitziel.zielrnr, dest, std::strlen(dest));
    // A subscriber group reads this value back as 30, whereas a type 7 group stores 0 in spite of
    // it.
    g.saszeitgeber = 30;
    return g;
  }

  vs_id_t make(const vs_sasinfo2_t& g) {
    auto r = kfgr__vs_sas2_create(g);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void. After a failed create the test therefore runs on with whatever id the reply holds.
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    return r.value.sasid;
  }

  // With oldpos 0 the member is new and goes in at pos. With another value the member at oldpos
  // moves to pos, so (1, 3) brings the third member to the front.
  static vs_sastlninfo_t member(const vs_id_t& sasid, const char* number, uint32_t pos, uint32_t oldpos = 0) {
    vs_sastlninfo_t m{};
    m.sasid = sasid;
    m.pos = pos;
    m.oldpos = oldpos;
    std::memcpy(m.tlnrnr.tlnrnr, number, std::strlen(number));
    m.hs = vs_bool_true;
    return m;
  }

  // The members' numbers in position order.
  std::vector<std::string> members(const vs_id_t& sasid) {
    auto r = kfgr__vs_sastlninfolist_get(sasid);
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    std::vector<std::string> out;
    for (uint32_t i = 0; i < r.value.vs_sastlninfolist_t_len; ++i) {
      const vs_sastlninfo_t& m = r.value.vs_sastlninfolist_t_val[i];
      // Positions must run 1, 2, 3 without a gap, so each test that compares members() also checks
      // the renumbering after an insert, a move or an erase.
      EXPECT_EQ(m.pos, i + 1);
      // The length is bounded by the field because a number that fills all four characters, such
      // as 5001, has no terminator behind it.
      out.emplace_back(m.tlnrnr.tlnrnr, strnlen(m.tlnrnr.tlnrnr, 4));
    }
    return out;
  }

  // Reads at most n characters, so a field filled to its last character is not overrun. Callers
  // pass the size of the field: 4 for numbers, 16 for names, 24 for destinations.
  static std::string text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

  bool number_exists(uint8_t group, const char* number) {
    // The key text is padded with zeros to nine bytes, so the number given must be shorter than
    // that.
    char k[9] = {};
    std::memcpy(k, number, std::strlen(number));
    uint8_t rec[DBX__R09201_RNR_SIZE];
    return dbv092__01_get_rnr(kfgr::rec::RnrKey(group, k).bytes, rec, client()) == 0;
  }

  // A speed-dial number record that leads nowhere: a destination on it passes the check, but
  // writing it fails (no external destination behind the number).
  void dangling_speed_dial(const char* number) {
    uint8_t rnr[DBX__R09201_RNR_SIZE] = {};
    // This takes an id from the pool and adds a record, so a test must take its baseline census
    // after calling this helper, not before.
    platform::put_u32(rnr, DBX__A09201_ID_OFFSET, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    std::memcpy(rnr + DBX__A09201_RNR_OFFSET, number, std::strlen(number));
    rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = 1;
    rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = 9;
    // Written straight to the database, since the configuration routines would have no owner to
    // create such a number for.
    ASSERT_EQ(dbv092__01_crt_rnr(rnr, client()), 0u);
  }
};

TEST_F(HuntGroups, GroupWithMembersRoundTripsAndDeletesWithoutTrace) {
  // Taken after SetUp, so the three telephones are part of the baseline and only the traces of the
  // group can make a difference.
  Census before = census();
  vs_id_t id = make(group("800", 1, "Sales", "203"));

  auto got = kfgr__vs_sasinfo2_get(id);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(text(got.value.sasrnr.tlnrnr, 4), "800");
  EXPECT_EQ(got.value.sastyp, VS_SASTYP_TLN);
  EXPECT_EQ(text(got.value.sasname.sasname, 16), "Sales");
  EXPECT_EQ(text(got.value.umleitziel.zielrnr, 24), "203");
  EXPECT_EQ(got.value.zielrnrtyp, 1);
  EXPECT_EQ(got.value.saszeitgeber, 30u);
  // One create enters the number under three digit groups, 1, 6 and 7. A change of number or a
  // delete has to deal with all three records.
  for (uint8_t g : {1, 6, 7}) EXPECT_TRUE(number_exists(g, "800")) << int(g);

  // Inserting at a taken position moves the later members down; a wanted position past the end
  // is stored at the end.
  ASSERT_EQ(kfgr__vs_sastlninfo_set(member(id, "201", 1)).ok, 1u);
  ASSERT_EQ(kfgr__vs_sastlninfo_set(member(id, "202", 1)).ok, 1u);
  auto last = kfgr__vs_sastlninfo_set(member(id, "203", 9));
  ASSERT_EQ(last.ok, 1u) << last.errorinfo.code;
  EXPECT_EQ(last.value.pos, 3u);
  // 201 went in first at 1, 202 then took position 1 and pushed it to 2, and 203 asked for 9 but
  // got 3 because only two members stood before it.
  EXPECT_EQ(members(id), (std::vector<std::string>{"202", "201", "203"}));
  auto listed = kfgr__vs_sastlninfolist_get(id);
  EXPECT_EQ(listed.value.vs_sastlninfolist_t_val[0].sastlntyp, VS_SASTLNTYP_KEYTEL);
  EXPECT_EQ(listed.value.vs_sastlninfolist_t_val[0].hs, vs_bool_true);

  // Moving the third member to the front, then removing the second.
  ASSERT_EQ(kfgr__vs_sastlninfo_set(member(id, "203", 1, 3)).ok, 1u);
  EXPECT_EQ(members(id), (std::vector<std::string>{"203", "202", "201"}));
  // Erase goes by position alone, so the number is left empty. Position 2 holds 202; once it has
  // gone, 201 closes up from 3 to 2.
  ASSERT_EQ(kfgr__vs_sastlninfo_erase(member(id, "", 2)).ok, 1u);
  EXPECT_EQ(members(id), (std::vector<std::string>{"203", "201"}));
  // The proposed position is the one after the last member: two members are left, so 3.
  EXPECT_EQ(kfgr__vs_sastlninfo_default(id).value.pos, 3u);

  auto ids = kfgr__vs_sasidlist_get(VS_SASTYP_TLN);
  ASSERT_EQ(ids.value.vs_sasidlist_t_len, 1u);
  // The id is carried as raw bytes, so it is compared as the 32-bit number it encodes.
  EXPECT_EQ(get_u32(reinterpret_cast<const uint8_t*>(ids.value.vs_sasidlist_t_val[0].id), 0), id_of(id));
  EXPECT_EQ(kfgr__vs_sasidlist_get(VS_SASTYP_CSTA).value.vs_sasidlist_t_len, 0u);

  ASSERT_EQ(kfgr__vs_sas_delete(id).ok, 1u);
  // Reading an unknown group is an error with status 16, while deleting it again succeeds.
  EXPECT_EQ(kfgr__vs_sasinfo2_get(id).errorinfo.code, 16u);
  EXPECT_EQ(kfgr__vs_sas_delete(id).ok, 1u);  // an unknown group is nothing to do
  Census after = census();
  // Ids given back stay in the pool as records of their own; everything else is as it was.
  for (auto& [k, n] : before) {
    if (k.first == 0 && k.second == DBX__R08501_FREIE_NUMMER - 10000) continue;
    // A record kind that has vanished reads as 0 through the index operator, so a delete that
    // removes too much shows up as a mismatch as well.
    EXPECT_EQ(after[k], n) << k.first << "/" << k.second;
  }
}

// A group with waiting whose name is changed switches on the system's waiting feature (a group
// waits only while the system has it), and its Delete leaves that feature on: the one record it
// leaves behind is the system's feature record, which the system's feature list shows as on.
// A group without waiting leaves nothing.
TEST_F(HuntGroups, TheRecordAGroupWithWaitingLeavesIsTheSystemsWaitingFeature) {
  for (const auto waiting : {VS_SASART_NORMOWA, VS_SASART_NORMMWA}) {
    // Names the pass in a failure message, as both passes run through the same assertions.
    SCOPED_TRACE(waiting);
    vs_lminfo_t off{};
    off.lm = VS_LM_WARTESCHALTUNG;
    off.enabled = vs_bool_false;
    // Each pass starts with the feature switched off and takes its baseline afterwards. Otherwise
    // a feature already on would hide that the group switched it on.
    ASSERT_EQ(kfgr__vs_lminfo_set(off).ok, 1u);
    Census before = lasting_census();
    vs_sasinfo2_t g = group("805", 1, "Sales");
    g.sasart = waiting;
    const vs_id_t id = make(g);
    auto read = kfgr__vs_sasinfo2_get(id);
    ASSERT_EQ(read.ok, 1u);
    // The write starts from what was read, so it carries the group's id and all its stored values,
    // and the name is the only difference.
    vs_sasinfo2_t renamed = read.value;
    // Clearing the field first makes sure that the eight characters copied next are followed by
    // zeros and by no rest of the old name.
    std::memset(renamed.sasname.sasname, 0, sizeof renamed.sasname.sasname);
    std::memcpy(renamed.sasname.sasname, "Vertrieb", 8);
    ASSERT_EQ(kfgr__vs_sasinfo2_set(renamed).ok, 1u);
    ASSERT_EQ(kfgr__vs_sas_delete(id).ok, 1u);
    Census after = lasting_census();
    const bool with = waiting == VS_SASART_NORMMWA;
    // The census counts records by a pair of numbers; for this kind the second one is the record
    // constant less 10000.
    const std::pair<int, int64_t> features{0, DBX__R00501_LM - 10000};
    EXPECT_EQ(after[features], before[features] + (with ? 1 : 0));
    // The entry is removed from both sides before they are compared whole. Its difference is
    // already checked, and the index operator above may have added it with a count of 0.
    after.erase(features);
    before.erase(features);
    EXPECT_EQ(after, before) << "nothing else is left";
    auto feature = kfgr__vs_lminfo_get(VS_LM_WARTESCHALTUNG);
    ASSERT_EQ(feature.ok, 1u);
    EXPECT_EQ(feature.value.enabled, with ? vs_bool_true : vs_bool_false);
  }
}

TEST_F(HuntGroups, ExternalDestinationAndDependants) {
  Census before = census();
  // A destination that begins with the seeded trunk seizure code reads back whole, as external.
  vs_sasinfo2_t ext = group("870", 1, "", "0123456");
  // group() presets destination type 1, which is right for internal numbers such as 203. A
  // destination reached through a trunk code needs type 2.
  ext.zielrnrtyp = static_cast<vs_zielrnrtyp_t>(2);
  vs_id_t outer = make(ext);
  auto got = kfgr__vs_sasinfo2_get(outer).value;
  EXPECT_EQ(text(got.umleitziel.zielrnr, 24), "0123456");
  EXPECT_EQ(got.zielrnrtyp, 2);

  // A group that forwards to another is that group's dependant.
  vs_id_t inner = make(group("871"));
  vs_sasinfo2_t w = group("870", 1, "", "871");
  // The id decides which group is written. Without it the structure would only describe a group
  // numbered 870.
  w.sasid = outer;
  // The inner group must exist by now, because a destination that no number record stands behind
  // is refused.
  ASSERT_EQ(kfgr__vs_sasinfo2_set(w).ok, 1u);
  auto dep = kfgr__vs_sasdepinfo_get(inner);
  ASSERT_EQ(dep.ok, 1u) << dep.errorinfo.code;
  EXPECT_EQ(dep.value.dimask, 6u);
  ASSERT_EQ(dep.value.rufumlist.vs_rnrlist_t_len, 2u);  // the pair of relations
  EXPECT_EQ(text(dep.value.rufumlist.vs_rnrlist_t_val[0].tlnrnr, 4), "870");
  // The two lists run in parallel: entry 0 of one names the forwarding group, 870, and entry 0 of
  // the other the number it forwards to, 871.
  EXPECT_EQ(text(dep.value.zrnrlist.vs_rnrlist_t_val[0].tlnrnr, 4), "871");
  EXPECT_EQ(kfgr__vs_sasdepinfo_get(vs_id_t{}).errorinfo.code, 16u);

  // A group others forward to stays until they no longer do.
  EXPECT_EQ(kfgr__vs_sas_delete(inner).errorinfo.code, 111u);
  EXPECT_EQ(kfgr__vs_sasinfo2_get(inner).ok, 1u);
  // The outer group has to go first. Its forwarding to 871 is what made the delete of the inner
  // one fail with status 111, and it disappears with its owner.
  ASSERT_EQ(kfgr__vs_sas_delete(outer).ok, 1u);
  ASSERT_EQ(kfgr__vs_sas_delete(inner).ok, 1u);
  Census after = census();
  for (auto& [k, n] : before) {
    if (k.first == 0 && k.second == DBX__R08501_FREIE_NUMMER - 10000) continue;
    EXPECT_EQ(after[k], n) << k.first << "/" << k.second;
  }
}

TEST_F(HuntGroups, CreateRefusesBadInputAndWritesNothing) {
  struct Case {
    vs_sasinfo2_t in;
    uint32_t code;
  };
  // Type 7 passes with the linear search that group() presets, so the cyclic search is the only
  // reason for the refusal.
  vs_sasinfo2_t silent_cyclic = group("801", 7);
  silent_cyclic.suchart = VS_SASSUCHART_ZYKL;
  vs_sasinfo2_t no_waiting_kind = group("801");
  no_waiting_kind.sasart = static_cast<vs_sasart_t>(0);
  // 203 is an existing telephone and would do as a destination; only the destination type 3 is out
  // of place.
  vs_sasinfo2_t outside_kind = group("801", 1, "", "203");
  outside_kind.zielrnrtyp = static_cast<vs_zielrnrtyp_t>(3);
  // Status 12 stands for input that is invalid in itself. The number conflicts have their own: 201
  // is taken (18), 20 is the beginning of the existing 201 (108), and 2011 begins with the
  // existing 201 (107). Types 0 and 11 lie just outside the accepted range 1 to 10.
  const Case cases[] = {
      {group(""), 12},          {group("8x1"), 12},        {group("801", 0), 12},
      {group("801", 11), 12},   {silent_cyclic, 12},       {no_waiting_kind, 12},
      {group("201"), 18},       {group("20"), 108},        {group("2011"), 107},
      {group("801", 1, "", "999"), 12},                    {outside_kind, 12},
  };
  Census before = census();
  for (const Case& c : cases) {
    auto r = kfgr__vs_sas2_create(c.in);
    EXPECT_EQ(r.ok, 0u) << text(c.in.sasrnr.tlnrnr, 4);
    EXPECT_EQ(r.errorinfo.code, c.code) << text(c.in.sasrnr.tlnrnr, 4);
  }
  // Here the whole census is compared, with the records of the id pool included, so a refused
  // create must not even leave an id given back.
  EXPECT_EQ(census(), before);

  // A failure after the group and its numbers were made leaves none of them behind.
  dangling_speed_dial("77");
  // The baseline is taken again because the dangling number has added a record of its own.
  before = census();
  auto r = kfgr__vs_sas2_create(group("801", 1, "Lost", "77"));
  // The destination passes the input check and fails only when it is written, hence status 20 and
  // not 12. By then the group exists and has to be undone.
  EXPECT_EQ(r.errorinfo.code, 20u);
  EXPECT_EQ(census(), before);
  EXPECT_FALSE(number_exists(1, "801"));
}

TEST_F(HuntGroups, TypesThatPassTheChecks) {
  // Types 9 and 10 pass the type check; a number with a leading letter passes the character
  // check but such groups are never listed.
  make(group("802", 9));
  make(group("803", 10));
  make(group("a12", 1));
  // Type 0 asks for groups of every type. Three have been made so far, and a12 is left out, which
  // gives two.
  EXPECT_EQ(kfgr__vs_sasidlist_get(static_cast<vs_sastyp_t>(0)).value.vs_sasidlist_t_len, 2u);
  auto silent = kfgr__vs_sas2_create(group("804", 7));
  ASSERT_EQ(silent.ok, 1u);
  // group() asked for 30, but a type 7 group has no such time: both the reply to the create and
  // the stored group show 0.
  EXPECT_EQ(silent.value.saszeitgeber, 0u);
  EXPECT_EQ(kfgr__vs_sasinfo2_get(silent.value.sasid).value.saszeitgeber, 0u);
}

TEST_F(HuntGroups, WriteChangesNumberNameDestinationAndSilentType) {
  vs_id_t id = make(group("810", 1, "Desk", "201"));
  vs_sasinfo2_t w = group("811", 1, "Front desk", "202");
  // The same id with a new number renames the group; it does not create a second one.
  w.sasid = id;
  w.sasart = VS_SASART_NORMMWA;
  ASSERT_EQ(kfgr__vs_sasinfo2_set(w).ok, 1u);
  auto got = kfgr__vs_sasinfo2_get(id).value;
  EXPECT_EQ(text(got.sasrnr.tlnrnr, 4), "811");
  EXPECT_EQ(text(got.sasname.sasname, 16), "Front desk");
  EXPECT_EQ(text(got.umleitziel.zielrnr, 24), "202");
  EXPECT_EQ(got.sasart, VS_SASART_NORMMWA);
  for (uint8_t g : {1, 6, 7}) {
    EXPECT_TRUE(number_exists(g, "811"));
    // The old number must go from each of the three digit groups. A record left in one of them
    // would still lead to the group and keep 810 from being used again.
    EXPECT_FALSE(number_exists(g, "810"));
  }
  uint16_t waiting = VS_LM_WARTESCHALTUNG;
  uint8_t lm[16];
  // Nothing in this test switches the feature on directly. The record is there because the group
  // was written with waiting.
  EXPECT_EQ(dbv005__01_get_lm(&waiting, lm, client()), 0u);

  // Without a destination the old one goes; types 7 and 8 switch into each other.
  vs_id_t silent = make(group("812", 7));
  vs_sasinfo2_t s = group("812", 8);
  s.sasid = silent;
  ASSERT_EQ(kfgr__vs_sasinfo2_set(s).ok, 1u);
  EXPECT_EQ(kfgr__vs_sasinfo2_get(silent).value.sastyp, VS_SASTYP_MBESETZT);
  // w still holds the id and the number 811, so this second write differs from the first only in
  // its empty destination.
  w.umleitziel = {};
  ASSERT_EQ(kfgr__vs_sasinfo2_set(w).ok, 1u);
  EXPECT_EQ(text(kfgr__vs_sasinfo2_get(id).value.umleitziel.zielrnr, 24), "");
}

TEST_F(HuntGroups, TypeChangeOutsideTheSilentTypesIsRefusedNotIgnored) {
  vs_id_t id = make(group("820", 3));
  // The name differs as well, so the test can tell a refusal of the whole write from one that
  // skips the type and stores the rest.
  vs_sasinfo2_t w = group("820", 5, "Renamed");
  w.sasid = id;
  Census before = census();
  auto r = kfgr__vs_sasinfo2_set(w);
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 12u);
  EXPECT_EQ(census(), before);
  auto got = kfgr__vs_sasinfo2_get(id).value;
  EXPECT_EQ(got.sastyp, VS_SASTYP_VTEL_EXTERN);
  EXPECT_EQ(text(got.sasname.sasname, 16), "");
}

TEST_F(HuntGroups, EmptyNumberKeepsTheStoredOne) {
  vs_id_t id = make(group("830", 1, "Old", "201"));
  // On a create an empty number is refused with status 12; on a write it means that the number
  // stays. Name and destination in the same request are still changed.
  vs_sasinfo2_t w = group("", 1, "New", "202");
  w.sasid = id;
  auto r = kfgr__vs_sasinfo2_set(w);
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  auto got = kfgr__vs_sasinfo2_get(id).value;
  EXPECT_EQ(text(got.sasrnr.tlnrnr, 4), "830");
  EXPECT_EQ(text(got.sasname.sasname, 16), "New");
  EXPECT_EQ(text(got.umleitziel.zielrnr, 24), "202");
}

TEST_F(HuntGroups, WriteThatFailsPartWayLeavesTheGroupAsItWas) {
  vs_id_t id = make(group("840", 1, "", "201"));
  dangling_speed_dial("77");
  // Read after the dangling number was made and before the failing write, as the state the group
  // must return to.
  const auto old = kfgr__vs_sasinfo2_get(id).value;
  Census before = census();
  // New number and name are written before the destination fails.
  vs_sasinfo2_t w = group("841", 1, "Never", "77");
  w.sasid = id;
  auto r = kfgr__vs_sasinfo2_set(w);
  EXPECT_EQ(r.errorinfo.code, 20u);
  EXPECT_EQ(census(), before);
  auto got = kfgr__vs_sasinfo2_get(id).value;
  // Compares every byte of the two replies, including the unused ends of the text fields, and so
  // covers fields that no assertion names.
  EXPECT_EQ(std::memcmp(&got, &old, sizeof(got)), 0);
  EXPECT_TRUE(number_exists(1, "840"));
  EXPECT_FALSE(number_exists(1, "841"));
}

TEST_F(HuntGroups, MemberPositionsStayWithinTheFortySlots) {
  vs_id_t id = make(group("850"));
  Census before = census();
  // Valid positions are 1 to 40. The values 0 and 41 are the nearest ones outside, and they are
  // refused, not moved to the end as 9 is in a group of two.
  for (uint32_t pos : {0u, 41u, 200u}) EXPECT_EQ(kfgr__vs_sastlninfo_set(member(id, "201", pos)).errorinfo.code, 12u) << pos;
  // The old position has the same upper limit, although 0 is allowed there and marks a new member.
  EXPECT_EQ(kfgr__vs_sastlninfo_set(member(id, "201", 1, 41)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_sastlninfo_erase(member(id, "", 0)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_sastlninfo_erase(member(id, "", 41)).errorinfo.code, 12u);
  EXPECT_EQ(census(), before);

  // Forty members fill the group; the forty-first is refused and the list holds all forty.
  uint8_t owner[12] = {};
  char k9[9] = {'2', '0', '1'};
  ASSERT_EQ(dbv092__05_get_rnr_ass_taste(kfgr::rec::RnrKey(1, k9).bytes, owner, client()), 0u);
  // The owner bytes found behind number 201 identify the member. Calling the position routine
  // directly with them lets one telephone fill all the slots, so forty terminals are not needed.
  kfgr_sas_member_t m{2, 0, 1, {owner[4], owner[5], owner[6], owner[7], owner[8]}};
  for (uint32_t i = 1; i <= 40; ++i) ASSERT_EQ(kfgr_sas_tln_pos_update(m, id_of(id), 0, i).ok, 1u) << i;
  // Position 40 is valid in itself, so the refusal is about room: status 14, where a bad position
  // gives 12.
  EXPECT_EQ(kfgr_sas_tln_pos_update(m, id_of(id), 0, 40).errorinfo.code, 14u);
  // The public routine reports the same status for a telephone that is not yet in the group.
  EXPECT_EQ(kfgr__vs_sastlninfo_set(member(id, "202", 40)).errorinfo.code, 14u);
  auto list = kfgr__vs_sastlninfolist_get(id);
  ASSERT_EQ(list.ok, 1u);
  EXPECT_EQ(list.value.vs_sastlninfolist_t_len, 40u);
  EXPECT_EQ(list.value.vs_sastlninfolist_t_val[39].pos, 40u);
}

TEST_F(HuntGroups, MemberEligibilityByGroupType) {
  // A code of 0 means that the member is accepted; any other value is the status expected with the
  // refusal.
  struct Case {
    uint32_t type;
    const char* number;
    uint32_t code;
  };
  // System telephones join subscriber groups, not console, CSTA or voice-mail groups; numbers
  // that lead to no terminal or key are refused.
  const Case cases[] = {{1, "201", 0}, {3, "201", 12}, {2, "201", 12}, {9, "201", 12},
                        {7, "201", 0}, {10, "201", 0}, {1, "299", 12}, {1, "800", 12}};
  // Case i gets a new group with number i, so no case sees the members of another. Both arrays
  // need the same length. 201 joins three of these groups, as membership in one does not bar it
  // from the next.
  const char* numbers[] = {"860", "861", "862", "863", "864", "865", "866", "867"};
  // Makes 800 a number that exists but leads to a hunt group. The last case is thus refused for
  // what the number leads to, unlike 299, which leads nowhere.
  vs_id_t other = make(group("800"));
  (void)other;
  for (size_t i = 0; i < std::size(cases); ++i) {
    vs_id_t id = make(group(numbers[i], cases[i].type));
    auto r = kfgr__vs_sastlninfo_set(member(id, cases[i].number, 1));
    // A success is mapped to 0 by hand, so the comparison does not rest on what the error field
    // holds in a good reply.
    EXPECT_EQ(r.ok ? 0u : r.errorinfo.code, cases[i].code) << cases[i].type << " " << cases[i].number;
  }
}

TEST_F(HuntGroups, DefaultsAndLimit) {
  auto d = kfgr__vs_sasinfo2_default(VS_SASTYP_MFREI);
  ASSERT_EQ(d.ok, 1u);
  EXPECT_EQ(text(d.value.sasrnr.tlnrnr, 4), "800");
  EXPECT_EQ(d.value.sasart, VS_SASART_NORMMWA);
  make(group("800"));
  // With 800 taken the proposal moves on to the next free number, 801.
  EXPECT_EQ(text(kfgr__vs_sasinfo2_default(static_cast<vs_sastyp_t>(0)).value.sasrnr.tlnrnr, 4), "801");
  // An id that belongs to no group counts as a group without members, so the first position is
  // proposed and no error is returned.
  EXPECT_EQ(kfgr__vs_sastlninfo_default(vs_id_t{}).value.pos, 1u);

  for (uint32_t n = 1; n < 250; ++n) {
    // Adding 1000 keeps the leading zeros: n = 7 gives 1007, and with its first digit replaced by
    // 5 it becomes 5007. All numbers have four digits, so none is the beginning of another.
    std::string number = std::to_string(1000 + n);
    ASSERT_EQ(kfgr__vs_sas2_create(group(("5" + number.substr(1)).c_str())).ok, 1u) << n;
  }
  // 800 and the 249 groups of the loop make 250, the limit. 699 collides with no number, so status
  // 14 can only come from the count.
  EXPECT_EQ(kfgr__vs_sas2_create(group("699")).errorinfo.code, 14u);
  EXPECT_EQ(kfgr__vs_sasidlist_get(static_cast<vs_sastyp_t>(0)).value.vs_sasidlist_t_len, 250u);
}

}  // namespace

namespace {

// Two digital telephones and an analogue one serve as members, so that groups can mix terminals of
// both kinds of module.
class PickupGroups : public TerminalsDatabase {
 protected:
  void SetUp() override {
    TerminalsDatabase::SetUp();
    for (auto [annr, number] : {std::pair{1u, "201"}, {2u, "202"}}) {
      auto r = kfgr__vs_eg_create2(info(digital_id_, annr, 1, number, 6));
      ASSERT_EQ(r.ok, 1u) << number << ": " << r.errorinfo.code;
    }
    auto analog = kfgr__vs_eg_create2(info(analog_id_, 1, 13, "301"));
    ASSERT_EQ(analog.ok, 1u) << analog.errorinfo.code;
  }

  vs_id_t make(uint32_t number, uint32_t option = 0) {
    // The id is left zero on a create; the new one comes back in the reply.
    auto r = kfgr__vs_pik_create({vs_id_t{}, number, option});
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    return r.value.pikid;
  }

  static vs_piktlninfo_t member(const vs_id_t& group, const char* number, uint32_t rights) {
    vs_piktlninfo_t m{};
    m.pikid = group;
    std::memcpy(m.tlnrnr.tlnrnr, number, std::strlen(number));
    m.piktlnbermask = rights;
    return m;
  }

  std::vector<std::string> numbers(const vs_id_t& group) {
    auto r = kfgr__vs_piktlninfolist_get(group);
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    std::vector<std::string> out;
    for (uint32_t i = 0; i < r.value.vs_piktlninfolist_t_len; ++i)
      out.emplace_back(r.value.vs_piktlninfolist_t_val[i].tlnrnr.tlnrnr,
                       strnlen(r.value.vs_piktlninfolist_t_val[i].tlnrnr.tlnrnr, 4));
    return out;
  }

  // The member check of the call numbers is a routine of its own; without it members cannot
  // be added.
  bool member_check_built() { return kfgr__vs_rnr_pickupable({vs_id_t{}, {{'2', '0', '1', 0}}}).errorinfo.code != 35; }
};

TEST_F(PickupGroups, GroupsAreCreatedListedAndDeleted) {
  vs_id_t a = make(1, 1);
  EXPECT_EQ(kfgr__vs_pik_create({vs_id_t{}, 1, 0}).errorinfo.code, 18u);
  // 0 and 100 are the neighbours of the accepted range 1 to 99.
  for (uint32_t bad : {0u, 100u}) EXPECT_EQ(kfgr__vs_pik_create({vs_id_t{}, bad, 0}).errorinfo.code, 12u) << bad;
  EXPECT_EQ(kfgr__vs_pikinfo_default().value.piknr, 2u);
  vs_id_t b = make(2, 1);
  auto got = kfgr__vs_pikinfo_get(a);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.piknr, 1u);
  EXPECT_EQ(got.value.pikinfoex, 1u);

  // The option is one system feature: clearing it through one group clears it for all.
  ASSERT_EQ(kfgr__vs_pikinfo_set({b, 7, 0}).ok, 1u);
  // The write went to b and the read comes from a, which shows that the option is not kept per
  // group.
  EXPECT_EQ(kfgr__vs_pikinfo_get(a).value.pikinfoex, 0u);
  EXPECT_EQ(kfgr__vs_pikinfo_get(b).value.piknr, 2u);  // the number is not written
  EXPECT_EQ(kfgr__vs_pikinfo_get(vs_id_t{}).errorinfo.code, 16u);

  EXPECT_EQ(kfgr__vs_pikidlist_get().value.vs_pikidlist_t_len, 2u);
  ASSERT_EQ(kfgr__vs_pik_delete(a).ok, 1u);
  EXPECT_EQ(kfgr__vs_pik_delete(a).ok, 1u);
  auto ids = kfgr__vs_pikidlist_get().value;
  ASSERT_EQ(ids.vs_pikidlist_t_len, 1u);
  EXPECT_EQ(std::memcmp(ids.vs_pikidlist_t_val[0].id, b.id, 4), 0);
  // Number 1 is free again and is proposed although 2 is still in use: the default looks for the
  // lowest gap, not for the number after the highest.
  EXPECT_EQ(kfgr__vs_pikinfo_default().value.piknr, 1u);
}

TEST_F(PickupGroups, MembersMoveBetweenGroupsWithTheirRights) {
  if (!member_check_built()) GTEST_SKIP() << "the call-number member check is not built";
  vs_id_t a = make(1), b = make(2);
  ASSERT_EQ(kfgr__vs_piktlninfo_set(member(a, "201", 3)).ok, 1u);
  ASSERT_EQ(kfgr__vs_piktlninfo_set(member(a, "301", 1)).ok, 1u);
  auto list = kfgr__vs_piktlninfolist_get(a).value;
  ASSERT_EQ(list.vs_piktlninfolist_t_len, 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    const vs_piktlninfo_t& m = list.vs_piktlninfolist_t_val[i];
    // The rights are matched by the first digit of the number, so the test does not depend on the
    // order in which the members are listed.
    EXPECT_EQ(m.piktlnbermask, m.tlnrnr.tlnrnr[0] == '2' ? 3u : 1u);
  }

  // Joining B takes the member out of A; bit 7 reads the rights and writes nothing.
  auto read = kfgr__vs_piktlninfo_set(member(b, "201", 0x80));
  ASSERT_EQ(read.ok, 1u) << read.errorinfo.code;
  // The reply holds the rights 201 was given in group a. They moved with it, and the 0x80 sent was
  // not stored.
  EXPECT_EQ(read.value.piktlnbermask, 3u);
  EXPECT_EQ(numbers(a), (std::vector<std::string>{"301"}));
  EXPECT_EQ(numbers(b), (std::vector<std::string>{"201"}));
  EXPECT_EQ(kfgr__vs_piktlninfolist_get(b).value.vs_piktlninfolist_t_val[0].piktlnbermask, 3u);

  // 201 is known but no longer belongs to a, so the erase is refused and its membership in b is
  // untouched.
  EXPECT_EQ(kfgr__vs_piktlninfo_erase(member(a, "201", 0)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_piktlninfo_set(member(a, "999", 0)).errorinfo.code, 12u);
  ASSERT_EQ(kfgr__vs_piktlninfo_erase(member(b, "201", 0)).ok, 1u);
  EXPECT_TRUE(numbers(b).empty());
}

// A group holds at most 40 members: the 40th joins, a 41st is refused with status 14 and the
// group stays as it was; a member of the full group moving within it is not counted twice.
TEST_F(PickupGroups, AGroupTakesFortyMembersAndRefusesTheFortyFirst) {
  if (!member_check_built()) GTEST_SKIP() << "the call-number member check is not built";
  // 41 terminals: the three of the fixture, 15 more analogue ones and 23 on two further modules.
  std::vector<std::string> all = {"201", "202", "301"};
  // Ports 2 to 16 get the numbers 302 to 316, as port 1 already carries 301. Together with the
  // fixture's three that makes 18 terminals.
  for (uint32_t port = 2; port <= 16; ++port) {
    const std::string number = std::to_string(300 + port);
    ASSERT_EQ(kfgr__vs_eg_create2(info(analog_id_, port, 13, number.c_str())).ok, 1u) << number;
    all.push_back(number);
  }
  uint8_t key[2] = {1, kAnalogSlot};
  uint8_t analog[DBX__R01201_BAUGRUPPE_SIZE] = {};
  // The fixture's analogue module is read for its type, so that the further modules are of the
  // same kind and accept the same terminals.
  ASSERT_EQ(dbv012__01_get_baugruppe(key, analog, client()), 0u);
  for (auto [slot, base] : {std::pair<uint8_t, uint32_t>{6, 500}, {7, 600}}) {
    const uint32_t module =
        add_module(slot, analog[DBX__A01201_TYP_OFFSET], {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // The second condition stops in the middle of a module: slot 6 brings the count from 18 to 34,
    // and slot 7 adds only 601 to 607 to reach 41.
    for (uint32_t port = 1; port <= 16 && all.size() < 41; ++port) {
      const std::string number = std::to_string(base + port);
      auto r = kfgr__vs_eg_create2(info(module, port, 13, number.c_str()));
      ASSERT_EQ(r.ok, 1u) << number << ": " << r.errorinfo.code;
      all.push_back(number);
    }
  }
  // Guards the indexes below: all[40] is the forty-first terminal.
  ASSERT_EQ(all.size(), 41u);
  vs_id_t group = make(1);
  for (size_t i = 0; i < 40; ++i) {
    auto r = kfgr__vs_piktlninfo_set(member(group, all[i].c_str(), 1));
    ASSERT_EQ(r.ok, 1u) << all[i] << ": " << r.errorinfo.code;
  }
  EXPECT_EQ(numbers(group).size(), 40u);
  auto refused = kfgr__vs_piktlninfo_set(member(group, all[40].c_str(), 1));
  EXPECT_EQ(refused.ok, 0u);
  EXPECT_EQ(refused.errorinfo.code, 14u);
  EXPECT_EQ(numbers(group).size(), 40u);
  // A member's rights changed in the full group.
  EXPECT_EQ(kfgr__vs_piktlninfo_set(member(group, all[0].c_str(), 3)).ok, 1u);
  // One member leaves: the 41st joins.
  ASSERT_EQ(kfgr__vs_piktlninfo_erase(member(group, all[0].c_str(), 0)).ok, 1u);
  // The same terminal that was refused before now joins, so the refusal came from the count and
  // not from the terminal.
  EXPECT_EQ(kfgr__vs_piktlninfo_set(member(group, all[40].c_str(), 1)).ok, 1u);
  EXPECT_EQ(numbers(group).size(), 40u);
}

}  // namespace

namespace {

// Hunt groups can own a barring group just like telephones, so this fixture builds on the one that
// can make both.
class GroupBarring : public HuntGroups {
 protected:
  static vs_ggatlninfo_t owner(const char* number, uint32_t group, uint32_t digit_group = 1) {
    vs_ggatlninfo_t o{};
    o.grnr = group;
    std::memcpy(o.tlnrnr.tlnrnr, number, std::strlen(number));
    o.zifbewgrp = static_cast<vs_ziffbewertgrp_t>(digit_group);
    return o;
  }

  // Every owner the search finds, as "number:group", asking for n per call.
  std::vector<std::string> search(uint32_t mask, uint32_t group, uint32_t n = 25) {
    auto begin = kfgr__vs_ggatlnsearch_begin({mask, group});
    EXPECT_EQ(begin.ok, 1u);
    vs_cookie_t cookie = begin.value;
    std::vector<std::string> out;
    // The search ends with an empty list. The limit of 100 calls keeps a search that never gets
    // there from hanging the test.
    for (int calls = 0; calls < 100; ++calls) {
      auto next = kfgr__vs_ggatlnsearch_next({cookie, n});
      EXPECT_EQ(next.ok, 1u) << next.errorinfo.code;
      const auto& list = next.value.ggatlninfolist;
      // A reply holds at most 25 owners, even when the caller asks for more, such as 40.
      EXPECT_LE(list.vs_ggatlninfolist_t_len, 25u);
      for (uint32_t i = 0; i < list.vs_ggatlninfolist_t_len; ++i)
        out.push_back(text(list.vs_ggatlninfolist_t_val[i].tlnrnr.tlnrnr, 4) + ":" +
                      std::to_string(list.vs_ggatlninfolist_t_val[i].grnr));
      if (list.vs_ggatlninfolist_t_len == 0) break;
      // Each reply brings the cookie for the next call. Using the old one again would not carry
      // the search forward.
      cookie = next.value.cookie;
    }
    EXPECT_EQ(kfgr__vs_ggatlnsearch_end(cookie).ok, 1u);
    return out;
  }
};

TEST_F(GroupBarring, MatrixRowsAndCandidates) {
  EXPECT_EQ(kfgr__vs_ggainfo_set({16, 1}).errorinfo.code, 12u);
  // Row 0 can be written, but the list below starts with group 1, so this mask does not appear in
  // it.
  ASSERT_EQ(kfgr__vs_ggainfo_set({0, 0xFFFF}).ok, 1u);
  auto row = kfgr__vs_ggainfo_set({3, 0x10005});
  ASSERT_EQ(row.ok, 1u);
  // The reply repeats the mask as it was sent, 0x10005, whereas the matrix read back shows only
  // its low half, 5.
  EXPECT_EQ(row.value.ggamask, 0x10005u);
  auto matrix = kfgr__vs_ggainfolist_get().value;
  ASSERT_EQ(matrix.vs_ggainfolist_t_len, 15u);
  EXPECT_EQ(matrix.vs_ggainfolist_t_val[0].gr, 1u);
  EXPECT_EQ(matrix.vs_ggainfolist_t_val[2].gr, 3u);
  EXPECT_EQ(matrix.vs_ggainfolist_t_val[2].ggamask, 5u);  // the low 16 bits
  EXPECT_EQ(matrix.vs_ggainfolist_t_val[0].ggamask, 0u);
  auto cand = kfgr__vs_gganrlist_get_cand({0}).value;
  // The candidates include 0 and therefore count 16, one more than the rows of the matrix.
  ASSERT_EQ(cand.vs_ulist_t_len, 16u);
  EXPECT_EQ(cand.vs_ulist_t_val[15], 15u);
}

TEST_F(GroupBarring, OwnersGetTheirGroupAndAreFoundByIt) {
  make(group("800"));
  ASSERT_EQ(kfgr__vs_ggatlninfo_set(owner("201", 5)).ok, 1u);
  ASSERT_EQ(kfgr__vs_ggatlninfo_set(owner("800", 5)).ok, 1u);
  ASSERT_EQ(kfgr__vs_ggatlninfo_set(owner("202", 4)).ok, 1u);
  ASSERT_EQ(kfgr__vs_ggatlninfo_set(owner("0", 5)).ok, 1u);  // the seeded trunk group's code
  EXPECT_EQ(kfgr__vs_ggatlninfo_set(owner("201", 16)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_ggatlninfo_set(owner("299", 1)).errorinfo.code, 12u);

  uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
  char key[5] = {'8', '0', '0'};
  ASSERT_EQ(dbv060__01_get_sas(key, sas, client()), 0u);
  // Checked in the stored record itself, independently of the search that is tested next.
  EXPECT_EQ(sas[DBX__A06001_GRP_NR_SPERRE_OFFSET], 5);

  // Mask 2 finds telephones and hunt groups, mask 4 trunk groups. 202 is missing because it was
  // put into group 4.
  EXPECT_EQ(search(2, 5), (std::vector<std::string>{"201:5", "800:5"}));
  EXPECT_EQ(search(4, 5), (std::vector<std::string>{"0:5"}));
  auto all = search(0, 0, 2);
  // With mask 0 the group number does not filter, so 0 and 9 give the same owners. Pages of 2 and
  // of 40 must also agree, which shows that no owner is lost or repeated between calls.
  EXPECT_EQ(all, search(0, 9, 40));
  // 203 was never given a group and is still found, with group 0.
  for (const char* expected : {"0:5", "201:5", "202:4", "203:0", "800:5"})
    EXPECT_NE(std::find(all.begin(), all.end(), expected), all.end()) << expected;
}

}  // namespace

namespace {

class RouteBarring : public trunktest::Trunks {};

TEST_F(RouteBarring, ARouteNumberGivesItsGroupToEveryTrunkGroupOfTheRoute) {
  for (uint32_t nr : {1u, 2u, 3u}) create(VS_XLTGTYP_S2MAS, "87", nr);
  create(VS_XLTGTYP_S2MAS, "88", 4);
  // Makes sure that the three trunk groups really form one route before the test relies on it.
  // Group 4 has another code and stays outside.
  ASSERT_EQ(chain_of(1), "2,3,1");
  vs_ggatlninfo_t o{};
  o.grnr = 6;
  std::memcpy(o.tlnrnr.tlnrnr, "87", 2);
  o.zifbewgrp = static_cast<vs_ziffbewertgrp_t>(1);
  auto r = kfgr__vs_ggatlninfo_set(o);
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  for (uint8_t nr : {1, 2, 3}) EXPECT_EQ(trunk(nr)[DBX__A07001_GRP_NR_GASPERRE_OFFSET], 6) << int(nr);
  // The trunk group with code 88 keeps 0, so the change follows the route and not the line type,
  // which all four share.
  EXPECT_EQ(trunk(4)[DBX__A07001_GRP_NR_GASPERRE_OFFSET], 0);

  auto begin = kfgr__vs_ggatlnsearch_begin({4, 6});
  auto next = kfgr__vs_ggatlnsearch_next({begin.value, 40});
  ASSERT_EQ(next.ok, 1u);
  // Three trunk groups hold barring group 6, but the search reports their shared number once.
  ASSERT_EQ(next.value.ggatlninfolist.vs_ggatlninfolist_t_len, 1u);
  const vs_ggatlninfo_t& e = next.value.ggatlninfolist.vs_ggatlninfolist_t_val[0];
  EXPECT_EQ(std::string(e.tlnrnr.tlnrnr, strnlen(e.tlnrnr.tlnrnr, 4)), "87");
  EXPECT_EQ(e.ggatlntyp.ggatlntypex, VS_GGATLNTYPEX_AMTSBEL);
}

}  // namespace

namespace {

TEST_F(HuntGroups, DeletingAMemberTerminalClosesTheGapInItsGroups) {
  // A fourth telephone on the next port, so that the test deletes a terminal of its own.
  auto made = kfgr__vs_eg_create2(info(digital_id_, 4, 1, "204", 6));
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  vs_id_t g = make(group("700"));
  for (auto [number, pos] : {std::pair{"201", 1u}, {"204", 2u}, {"203", 3u}})
    ASSERT_EQ(kfgr__vs_sastlninfo_set(member(g, number, pos)).ok, 1u) << number;
  auto deleted = kfgr__vs_eg_delete(made.value.egid);
  ASSERT_EQ(deleted.ok, 1u) << deleted.errorinfo.code;
  // 203 stood at 3 and must now stand at 2, which members() checks together with the order.
  EXPECT_EQ(members(g), (std::vector<std::string>{"201", "203"}));
}

}  // namespace
