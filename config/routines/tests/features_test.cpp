// Active features of subscribers: forwardings, protection, call handling, central settings and
// hunt-group memberships against a real database.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kfgr/features.h"
#include "kfgr/helpers.h"
#include "numbers_fixture.h"

namespace {

using platform::get_u32;

// Base fixture of the tests here. GoogleTest builds a fresh object for each test and runs SetUp
// first, so each test starts with system telephone 201 on port 1, MSN terminal 202 on port 2,
// analogue terminal 203 and five system features switched on. Expected lists and orders in the
// tests count on exactly these three subscribers.
class Features : public NumbersDatabase {
 protected:
  // The base SetUp has to run first, because creating telephones and features needs the database
  // connection it prepares. A fatal assertion here stops SetUp and GoogleTest then skips the test
  // body, so no test works with a missing terminal.
  void SetUp() override {
    NumbersDatabase::SetUp();
    phone_ = system_phone(1, "201");
    msn_ = msn_phone(2, "202");
    auto a = kfgr__vs_eg_create2(info(analog_id_, 1, 13, "203"));
    ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
    analog_ = id_of(a.value.egid);
    // The forwarding tests need 26, 28, 29 and 30, the call-protection test needs 54. Tests take
    // away single features to provoke code 22, so a feature missing from this list would make
    // other cases fail with that code for the wrong reason.
    for (uint16_t f : {26, 28, 29, 30, 54}) feature(f, true);
  }

  // Switches a system feature on (its record exists) or off.
  void feature(uint16_t f, bool on) {
    // The return code 0 of the read is the test for presence; the record's content is not looked
    // at. Creating happens just when the record is absent and deleting just when it is there, so
    // asking twice for the same state is harmless.
    uint8_t rec[DBX__R00501_LM_SIZE] = {};
    const bool present = dbv005__01_get_lm(&f, rec, client()) == 0;
    if (on && !present) {
      platform::put_u16(rec, DBX__A00501_LM_NAME_OFFSET, f);
      // A fatal assertion in a helper returns from the helper, not from the calling test. The test
      // goes on after a failure here, though it is already marked as failed.
      ASSERT_EQ(dbv005__01_crt_lm(rec, client()), 0u);
    }
    if (!on && present) {
      ASSERT_EQ(dbv005__01_del_lm(&f, client()), 0u);
    }
  }


  // Creates a hunt group and hands back its id, with number and type as the two things that vary.
  // The type decides which subscriber kind addresses the group later: type 7 is addressed as kind
  // 9, type 1 as kind 8. EXPECT is used because ASSERT cannot stand in a function that returns a
  // value.
  vs_id_t hunt_group(const char* number, uint32_t type) {
    vs_sasinfo2_t g{};
    // Copies the digits without a terminator. The text ends properly because the structure was
    // zeroed above, so the number must be shorter than the field.
    std::memcpy(g.sasrnr.tlnrnr, number, std::strlen(number));
    g.sastyp = static_cast<vs_sastyp_t>(type);
    g.sasart = VS_SASART_NORMOWA;
    g.suchart = VS_SASSUCHART_LINEAR;
    g.saszeitgeber = 30;
    auto r = kfgr__vs_sas2_create(g);
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    return r.value.sasid;
  }

  // Names a subscriber by object id, number and kind, and the three have to fit together. Kinds 1,
  // 3 and 4 take a terminal's id, kind 6 takes the id of the line key, kinds 8 and 9 take a hunt
  // group's id. So 201 appears both as (phone_, 1) and as (key_of("201"), 6).
  static vs_aktlmid_t subject(uint32_t objectid, const char* number, uint32_t type) {
    vs_aktlmid_t s{};
    s.objectid = id(objectid);
    s.rnr = tln(number);
    s.type = static_cast<vs_aktlmtyp_t>(type);
    return s;
  }

  // Fills one forwarding entry that is switched on. The entry is cleared first since it may be
  // reused: writing "202" over "0123456" without clearing would leave "2023456".
  static void forward(vs_rumltg_t& f, uint32_t verbart, const char* dest) {
    f = vs_rumltg_t{};
    f.zustand = static_cast<vs_tristate_t>(1);
    f.verbart = static_cast<vs_verbindungsart_t>(verbart);
    std::memcpy(f.zielrnr.zielrnr, dest, std::strlen(dest));
  }

  // Forwardings as text, in the order after a time, busy, immediate, immediate fixed.
  static std::string forwardings(const vs_aktlmumltginfo_t& v) {
    // Each entry becomes state/connection kind/destination. An active entry with connection kind 2
    // to 0123456 gives "1/2/0123456;", a cleared one "0/0/;", and one that does not apply starts
    // with 2. One string comparison thus covers all four entries and shows when two were swapped.
    std::string out;
    for (const vs_rumltg_t* f : {&v.umltgnzeit, &v.umltgbbesetzt, &v.umltgsofort, &v.umltgsofortfest})
      out += std::to_string(f->zustand) + "/" + std::to_string(f->verbart) + "/" + str(f->zielrnr.zielrnr, 25) + ";";
    return out;
  }

  // Terminal ids assigned in SetUp. They serve as object ids in subjects and as lookup keys when a
  // test reads the terminal record directly.
  uint32_t phone_ = 0, msn_ = 0, analog_ = 0;
};

// ---- forwardings ----------------------------------------------------------------------------

TEST_F(Features, ForwardingsRoundTripForEverySubscriberKind) {
  // The two group types are needed for the two group kinds in the table: 807 with type 7 is
  // addressed as kind 9, 808 with type 1 as kind 8.
  const vs_id_t parallel = hunt_group("807", 7);
  const vs_id_t plain = hunt_group("808", 1);
  struct Case {
    const char* what;
    vs_aktlmid_t who;
    bool group;
  } cases[] = {
      {"system telephone", subject(phone_, "201", 1), false},
      {"its line key", subject(key_of("201"), "201", 6), false},
      {"MSN terminal", subject(msn_, "202", 3), false},
      {"analogue terminal", subject(analog_, "203", 4), false},
      {"parallel hunt group", subject(id_of(parallel), "807", 9), true},
      {"hunt group", subject(id_of(plain), "808", 8), true},
  };
  for (const Case& c : cases) {
    // The four entries get different destinations, so one stored in another's place would show up
    // in the text. Some rounds also forward a subscriber to its own number: 202 after a time, 203
    // immediately and 808 immediately fixed. The test expects these to be stored like the others.
    vs_aktlmumltginfo_t w{};
    w.objectid = c.who.objectid;
    w.rnr = c.who.rnr;
    w.type = c.who.type;
    forward(w.umltgnzeit, 1, "202");
    forward(w.umltgbbesetzt, 2, "0123456");
    forward(w.umltgsofort, 3, "203");
    forward(w.umltgsofortfest, 1, "808");
    auto set = kfgr__vs_aktlmumltginfo_set(w);
    ASSERT_EQ(set.ok, 1u) << c.what << ": " << set.errorinfo.code;
    auto got = kfgr__vs_aktlmumltginfo_get(c.who);
    ASSERT_EQ(got.ok, 1u) << c.what << ": " << got.errorinfo.code;
    // A hunt group has no forwarding after a time here: it reads as not applicable.
    const std::string after = c.group ? "2/0/;" : "1/1/202;";
    EXPECT_EQ(forwardings(got.value), after + "1/2/0123456;1/3/203;1/1/808;") << c.what;
    EXPECT_EQ(str(got.value.rnr.tlnrnr, 4), str(c.who.rnr.tlnrnr, 4));
  }
  // Terminal and key forwardings of one number are separate subscribers.
  vs_aktlmumltginfo_t clear{};
  // A zeroed record has state 0 in all four entries, which clears them. It addresses the key of
  // 201 by its key id and kind 6, so the read by terminal id and kind 1 further down must still
  // give the full set.
  clear.objectid = id(key_of("201"));
  clear.rnr = tln("201");
  clear.type = static_cast<vs_aktlmtyp_t>(6);
  ASSERT_EQ(kfgr__vs_aktlmumltginfo_set(clear).ok, 1u);
  EXPECT_EQ(forwardings(kfgr__vs_aktlmumltginfo_get(subject(key_of("201"), "201", 6)).value), "0/0/;0/0/;0/0/;0/0/;");
  EXPECT_EQ(forwardings(kfgr__vs_aktlmumltginfo_get(subject(phone_, "201", 1)).value),
            "1/1/202;1/2/0123456;1/3/203;1/1/808;");
}

// Sets up a known state with two forwardings, then tries writes that must fail for different
// reasons and compares the whole text after each one. Two entries are filled and two empty, so
// both a lost and a wrongly added forwarding are noticed.
TEST_F(Features, RefusedForwardingWriteKeepsEveryForwarding) {
  vs_aktlmumltginfo_t w{};
  w.objectid = id(phone_);
  w.rnr = tln("201");
  w.type = static_cast<vs_aktlmtyp_t>(1);
  forward(w.umltgnzeit, 1, "202");
  forward(w.umltgsofort, 3, "203");
  ASSERT_EQ(kfgr__vs_aktlmumltginfo_set(w).ok, 1u);
  const std::string before = forwardings(kfgr__vs_aktlmumltginfo_get(subject(phone_, "201", 1)).value);
  ASSERT_EQ(before, "1/1/202;0/0/;1/3/203;0/0/;");

  // Only the busy entry of this record gets filled; the other three stay at state 0, which means
  // "clear". A refused write that was partly carried out would therefore remove the stored
  // forwardings after a time and immediately, and the comparison would notice it.
  vs_aktlmumltginfo_t bad{};
  bad.objectid = id(phone_);
  bad.rnr = tln("201");
  struct Case {
    const char* what;
    uint32_t type;
    uint32_t busy_verbart;
    const char* busy_dest;
    uint32_t code;
  } cases[] = {
      {"kind 0", 0, 1, "202", 11},
      {"kind 10", 10, 1, "202", 11},
      {"connection kind 7", 1, 7, "202", 12},
      {"empty destination", 1, 1, "", 12},
      {"destination with letters", 1, 1, "20x", 374},
  };
  // The record is reused from case to case, so both the kind and the busy entry are set anew in
  // each round. A kind outside the served range gives 11, an unusable connection kind or an empty
  // destination gives 12, and a destination that is not a number gives 374.
  for (const Case& c : cases) {
    bad.type = static_cast<vs_aktlmtyp_t>(c.type);
    forward(bad.umltgbbesetzt, c.busy_verbart, c.busy_dest);
    auto r = kfgr__vs_aktlmumltginfo_set(bad);
    EXPECT_EQ(r.ok, 0u) << c.what;
    EXPECT_EQ(r.errorinfo.code, c.code) << c.what;
    EXPECT_EQ(forwardings(kfgr__vs_aktlmumltginfo_get(subject(phone_, "201", 1)).value), before) << c.what;
  }

  // A failure after earlier forwardings of the same write were set takes them back as well.
  feature(30, false);
  // The first two entries are permitted and differ from what is stored: after a time would change
  // from 1/202 to 2/203 and busy would be new. Only the immediate one needs the feature just
  // removed. The unchanged text afterwards therefore shows that the permitted ones were undone
  // too.
  vs_aktlmumltginfo_t later{};
  later.objectid = id(phone_);
  later.rnr = tln("201");
  later.type = static_cast<vs_aktlmtyp_t>(1);
  forward(later.umltgnzeit, 2, "203");
  forward(later.umltgbbesetzt, 1, "202");
  forward(later.umltgsofort, 1, "202");
  // The missing feature is the cause named, at the immediate forwarding's field.
  auto r = kfgr__vs_aktlmumltginfo_set(later);
  EXPECT_EQ(r.errorinfo.code, 22u);
  // The low byte of aux tells which field of the record caused the refusal. Here it is 6 for the
  // immediate forwarding; the next step expects 8 for the one on busy.
  EXPECT_EQ(r.aux & 0xFFu, 6u);
  EXPECT_EQ(forwardings(kfgr__vs_aktlmumltginfo_get(subject(phone_, "201", 1)).value), before);
  // Without forwarding at all (the factory data): on busy names that cause at its own field.
  feature(26, false);
  vs_aktlmumltginfo_t busy = later;
  // The other two entries are emptied so that busy is the one remaining active entry. Otherwise
  // the refusal could come from a different field and the check for field 8 would say nothing.
  busy.umltgnzeit = busy.umltgsofort = vs_rumltg_t{};
  r = kfgr__vs_aktlmumltginfo_set(busy);
  EXPECT_EQ(r.errorinfo.code, 22u);
  EXPECT_EQ(r.aux & 0xFFu, 8u);
  EXPECT_EQ(forwardings(kfgr__vs_aktlmumltginfo_get(subject(phone_, "201", 1)).value), before);
  feature(26, true);

  // Every state 0 clears all and succeeds.
  vs_aktlmumltginfo_t off{};
  off.objectid = id(phone_);
  off.rnr = tln("201");
  off.type = static_cast<vs_aktlmtyp_t>(1);
  // Feature 30 is still switched off at this point, so this also shows that clearing an immediate
  // forwarding does not need the feature that setting one needs.
  ASSERT_EQ(kfgr__vs_aktlmumltginfo_set(off).ok, 1u);
  EXPECT_EQ(forwardings(kfgr__vs_aktlmumltginfo_get(subject(phone_, "201", 1)).value), "0/0/;0/0/;0/0/;0/0/;");
}

TEST_F(Features, DestinationHelpersCheckFeaturesAndNumbers) {
  // Builds a request that sets one forwarding by subscriber number instead of a whole record by
  // object id. The two flags mark destination and number as given. The structure is zeroed on each
  // call, so the copied digits end with a zero byte.
  auto set = [](uint32_t kind, const char* number, const char* dest, uint32_t verbart = 1) {
    kfgr_umltg_set_req_t q{};
    q.action = 1;
    q.kind = kind;
    q.verbart = verbart;
    q.ziel_flag = 1;
    std::memcpy(q.ziel, dest, std::strlen(dest));
    q.number_flag = 1;
    std::memcpy(q.number, number, std::strlen(number));
    return kfgr_aktlmumltg_ziel_set(q);
  };
  // Each row expects a code together with a field. A missing feature gives 22 at field 2, an
  // unknown subscriber number gives 20 at field 7, and a kind that does not exist gives 12 at
  // field 1. A missing value of 0 means that no feature is taken away.
  struct Case {
    const char* what;
    uint16_t missing;
    uint32_t kind;
    const char* number;
    const char* dest;
    uint32_t code;
    uint8_t field;
  } cases[] = {
      {"no forwarding feature", 26, 1, "201", "202", 22, 2},
      {"no external forwarding", 28, 1, "201", "0123456", 22, 2},
      {"no forwarding after a time", 29, 2, "201", "202", 22, 2},
      {"no immediate forwarding", 30, 4, "201", "202", 22, 2},
      {"unknown subscriber number", 0, 1, "299", "202", 20, 7},
      {"kind 7", 0, 7, "201", "202", 12, 1},
  };
  // The feature is switched off for one round and put back at its end, so the next row fails for
  // its own reason. The checks in between are EXPECT, because a fatal one would leave the test
  // before the feature is back.
  for (const Case& c : cases) {
    if (c.missing) feature(c.missing, false);
    auto r = set(c.kind, c.number, c.dest);
    EXPECT_EQ(r.ok, 0u) << c.what;
    EXPECT_EQ(r.errorinfo.code, c.code) << c.what;
    EXPECT_EQ(r.aux & 0xFF, c.field) << c.what;
    if (c.missing) feature(c.missing, true);
  }
  // Internal destinations need no external feature; kinds 5 and 6 of distribution groups work.
  feature(28, false);
  // Feature 28 is still off here. The second row of the table was refused for that with
  // destination 0123456, while the internal 202 is accepted. Connection kind 3 is used so that the
  // read below cannot pass with the default of 1.
  ASSERT_EQ(set(5, "201", "202", 3).ok, 1u);
  kfgr_umltg_get_req_t g{};
  g.kind = 5;
  g.number_flag = 1;
  std::memcpy(g.number, "201", 3);
  auto got = kfgr_aktlmumltg_ziel_get(g);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.verbart, 3u);
  EXPECT_EQ(str(got.value.ziel, 25), "202");
  // The number of a subscriber leads to its terminal's port.
  auto rea = kfgr_aktlmumltg_ziel_rea_get(1, "201");
  ASSERT_EQ(rea.ok, 1u);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&phone_, eg, client()), 0u);
  // The port key is the four bytes at the start of the position in the terminal record. Comparing
  // it with the record read by phone_ shows that number 201 was resolved to this very terminal.
  EXPECT_EQ(std::memcmp(rea.value.port_key, eg + DBX__A04001_RAHMENNR_OFFSET, 4), 0);
  EXPECT_EQ(kfgr_aktlmumltg_ziel_rea_get(1, "299").errorinfo.code, 20u);
}

TEST_F(Features, ForwardingSearchPagesThroughEverySubscriber) {
  // The number is derived from the port: port 3 gives "2" + "4" + "4" = 244, port 4 gives 254.
  // With these two telephones and two hunt groups the full search has eleven results, more than
  // the ten a page may hold, so it must continue on a further page.
  for (uint32_t p = 3; p <= 4; ++p) system_phone(p, ("2" + std::to_string(p + 1) + "4").c_str());
  hunt_group("807", 7);
  hunt_group("808", 1);
  vs_aktlmumltginfo_t w{};
  w.objectid = id(msn_);
  w.rnr = tln("202");
  w.type = static_cast<vs_aktlmtyp_t>(3);
  forward(w.umltgsofort, 1, "201");
  ASSERT_EQ(kfgr__vs_aktlmumltginfo_set(w).ok, 1u);

  // Collects a whole search as "number/kind" texts. Each answer brings a new cookie that has to be
  // passed to the next call, and an empty page marks the end. The limit of 20 calls keeps a cookie
  // that does not advance from looping forever.
  auto walk = [](bool all) {
    std::vector<std::string> seen;
    vs_cookie_t cookie = kfgr__vs_aktlmumltgsearch_begin(static_cast<vs_bool_t>(all)).value;
    for (int calls = 0; calls < 20; ++calls) {
      auto r = kfgr__vs_aktlmumltgsearch_next(cookie, 3);
      EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
      const auto& l = r.value.aktlmumltginfolist;
      EXPECT_LE(l.vs_aktlmumltginfolist_t_len, 10u);
      if (l.vs_aktlmumltginfolist_t_len == 0) break;
      for (u_int i = 0; i < l.vs_aktlmumltginfolist_t_len; ++i)
        seen.push_back(str(l.vs_aktlmumltginfolist_t_val[i].rnr.tlnrnr, 4) + "/" +
                       std::to_string(l.vs_aktlmumltginfolist_t_val[i].type));
      cookie = r.value.cookie;
    }
    return seen;
  };
  // Every system telephone gives its key and its terminal; hunt groups of every type.
  std::vector<std::string> all = walk(true);
  // The order is part of the expectation: subscribers by port, the line key before its terminal,
  // then the hunt groups. The MSN terminal appears once, without a key entry, while the analogue
  // terminal 203 does have one.
  EXPECT_EQ(all, (std::vector<std::string>{"201/6", "201/1", "202/3", "203/6", "203/4", "244/6", "244/1", "254/6",
                                           "254/1", "807/9", "808/8"}));
  // Without "all", just subscribers with an active forwarding are listed, and 202 is the one that
  // was given one above.
  EXPECT_EQ(walk(false), std::vector<std::string>{"202/3"});
}

// ---- central settings and memberships -------------------------------------------------------

TEST_F(Features, CentralSettingsReadAndWriteTheSystemBytes) {
  const uint16_t system = 1;
  const uint8_t five = 5;
  // The byte is set to 5 on purpose. Reading must report barred for it although writing stores 1,
  // so the reading side must not compare with 1.
  ASSERT_EQ(dbv001__14_set_anl_sperre_grp1(&system, &five, client()), 0u);
  auto got = kfgr__vs_aktlmzentreinstinfo_get();
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.dwspgr1, VS_ZTRGDWSP_SPERREN);
  EXPECT_EQ(got.value.dwspgr2, VS_ZTRGDWSP_FREIGEBEN);
  EXPECT_EQ(got.value.schalt1, VS_ZTRGSCHALT_HOCH);

  vs_aktlmzentreinstinfo_t w{};
  w.dwspgr1 = VS_ZTRGDWSP_SPERREN;
  w.dwspgr2 = VS_ZTRGDWSP_SPERREN;
  w.schalt1 = static_cast<vs_ztrgschalt_t>(0);  // anything but "up" switches down
  w.schalt2 = VS_ZTRGSCHALT_HOCH;
  ASSERT_EQ(kfgr__vs_aktlmzentreinstinfo_set(w).ok, 1u);
  // The start values differ from the expected results, 0 against 1 and 9 against 0. A getter that
  // returned success without filling its variable would be caught.
  uint8_t bytes[2] = {}, s1 = 0, s2 = 9;
  ASSERT_EQ(dbv001__14_get_anl_sperre_grp(&system, bytes, client()), 0u);
  ASSERT_EQ(dbv001__14_get_amtsberum_grp1(&system, &s1, client()), 0u);
  ASSERT_EQ(dbv001__14_get_amtsberum_grp2(&system, &s2, client()), 0u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 1);
  // The stored switch bytes run opposite to what one may assume: "down" is stored as 1 and "up" as
  // 0.
  EXPECT_EQ(s1, 1);
  EXPECT_EQ(s2, 0);
  got = kfgr__vs_aktlmzentreinstinfo_get();
  EXPECT_EQ(got.value.schalt1, VS_ZTRGSCHALT_RUNTER);
  EXPECT_EQ(got.value.schalt2, VS_ZTRGSCHALT_HOCH);
}

TEST_F(Features, MembershipListShowsEveryServedGroup) {
  auto none = kfgr__vs_aktlmsaslist_get(subject(phone_, "201", 1));
  ASSERT_EQ(none.ok, 1u);
  EXPECT_EQ(none.value.vs_aktlmsaslist_t_len, 0u);

  const vs_id_t plain = hunt_group("808", 1);
  const vs_id_t other = hunt_group("809", 10);
  // Terminal 202 joins both groups at position 1 in the same way, so the group type is the one
  // difference that can explain why a single entry comes back.
  for (const vs_id_t& g : {plain, other}) {
    vs_sastlninfo_t m{};
    m.sasid = g;
    m.pos = 1;
    m.tlnrnr = tln("202");
    m.hs = vs_bool_true;
    auto r = kfgr__vs_sastlninfo_set(m);
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  }
  auto got = kfgr__vs_aktlmsaslist_get(subject(msn_, "202", 3));
  ASSERT_EQ(got.ok, 1u);
  // A distribution group (type 10) is not a group the active features serve.
  ASSERT_EQ(got.value.vs_aktlmsaslist_t_len, 1u);
  const vs_aktlmsasinfo_t& s = got.value.vs_aktlmsaslist_t_val[0];
  EXPECT_EQ(id_of(s.sasid), id_of(plain));
  EXPECT_EQ(str(s.sasrnr.tlnrnr, 4), "808");
  EXPECT_EQ(s.sastlntyp, 1);
  EXPECT_EQ(s.hs, vs_bool_true);
  // Two different refusals: kind 8 is a hunt group and cannot itself be asked for memberships,
  // which gives 11, while a proper kind with an object id that does not exist gives 20.
  EXPECT_EQ(kfgr__vs_aktlmsaslist_get(subject(msn_, "202", 8)).errorinfo.code, 11u);
  EXPECT_EQ(kfgr__vs_aktlmsaslist_get(subject(4242, "202", 3)).errorinfo.code, 20u);
}

// ---- protection ---------------------------------------------------------------------------

class Protection : public Features {
 protected:
  // Prepares a write that touches nothing until a test changes single fields. The value 2 has to
  // be filled in explicitly, because a zeroed record would carry state 0 and so switch the
  // features off.
  static vs_aktlmschutzinfo_t record(const vs_aktlmid_t& who) {
    vs_aktlmschutzinfo_t w{};
    w.objectid = who.objectid;
    w.rnr = who.rnr;
    w.type = who.type;
    // Everything "leave as it is" unless a test says otherwise.
    w.anrufschutz.state = w.anklopfschutz = w.aufschaltschutz = w.wahleinschr = w.gegensprechen = w.raumueberwach =
        w.tlnservicepwfrei = w.systemservicepwfrei = w.hotline.state = static_cast<vs_tristate_t>(2);
    return w;
  }
  // Grants or withdraws the call-protection authorisation of a terminal.
  void authorise(uint32_t egid, uint8_t value) {
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    // The attribute setter finds the terminal by its port bytes, not by its id. The record is read
    // first to get them, and the position inside it is then passed as the key.
    ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
    ASSERT_EQ(dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, eg + DBX__A04001_RAHMENNR_OFFSET, DBX__A04001_BER_ANRUFSCH,
                                         &value, client()),
              0u);
  }
  // Changes the hardware type stored for a terminal, without going through the services under
  // test. The tests use 6 for a telephone that signals pick-ups and 45 for a SIP account terminal,
  // and switch between them on the same terminal to see what is served or refused.
  void hardware(uint32_t egid, uint8_t hw) {
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
    ASSERT_EQ(dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, eg + DBX__A04001_RAHMENNR_OFFSET, DBX__A04001_HW_EG_TYP,
                                         &hw, client()),
              0u);
  }
};

TEST_F(Protection, TerminalFieldsRoundTripAndTwoLeavesAlone) {
  hardware(phone_, 6);
  const vs_aktlmid_t who = subject(phone_, "201", 1);
  vs_aktlmschutzinfo_t w = record(who);
  w.anklopfschutz = w.aufschaltschutz = w.wahleinschr = w.gegensprechen = w.raumueberwach = w.tlnservicepwfrei =
      static_cast<vs_tristate_t>(1);
  // One field is written as 0 among the ones written as 1, so that a read which reported the same
  // value for all fields would fail. Call protection is left at 2 in this write and must read back
  // as 0, meaning not active.
  w.systemservicepwfrei = static_cast<vs_tristate_t>(0);
  auto set = kfgr__vs_aktlmschutzinfo_set(w);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  auto got = kfgr__vs_aktlmschutzinfo_get(who);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  const vs_aktlmschutzinfo_t& v = got.value;
  EXPECT_EQ(v.anklopfschutz, 1);
  EXPECT_EQ(v.aufschaltschutz, 1);
  EXPECT_EQ(v.wahleinschr, 1);
  EXPECT_EQ(v.gegensprechen, 1);
  EXPECT_EQ(v.raumueberwach, 1);
  EXPECT_EQ(v.tlnservicepwfrei, 1);
  EXPECT_EQ(v.systemservicepwfrei, 0);
  EXPECT_EQ(v.anrufschutz.state, 0);
  EXPECT_EQ(v.infostruct.systeltyp, 6);

  // The value 2 changes nothing; the dialling restriction keeps the call-protection bits apart.
  vs_aktlmschutzinfo_t keep = record(who);
  // This write carries a single real value and 2 everywhere else. The restriction must go from 1
  // to 0 while the protections set before stay at 1.
  keep.wahleinschr = static_cast<vs_tristate_t>(0);
  ASSERT_EQ(kfgr__vs_aktlmschutzinfo_set(keep).ok, 1u);
  got = kfgr__vs_aktlmschutzinfo_get(who);
  EXPECT_EQ(got.value.wahleinschr, 0);
  EXPECT_EQ(got.value.anklopfschutz, 1);
  EXPECT_EQ(got.value.raumueberwach, 1);

  // An MSN terminal has no call protection of its own; a plain hunt group is not served.
  EXPECT_EQ(kfgr__vs_aktlmschutzinfo_get(subject(msn_, "202", 3)).value.anrufschutz.state, 2);
  const vs_id_t plain = hunt_group("808", 1);
  // The kind has to suit the group's type: 808 is an ordinary hunt group, so asking for it as the
  // parallel kind 9 is refused with 12.
  EXPECT_EQ(kfgr__vs_aktlmschutzinfo_get(subject(id_of(plain), "808", 9)).errorinfo.code, 12u);
}

TEST_F(Protection, CallProtectionNeedsTheAuthorisation) {
  const vs_aktlmid_t who = subject(phone_, "201", 1);
  authorise(phone_, 0);
  vs_aktlmschutzinfo_t w = record(who);
  // This field needs no authorisation and is in the write for a reason: it would be accepted on
  // its own. That it still reads 0 after the refusal shows that the write takes effect as a whole
  // or not at all.
  w.anklopfschutz = static_cast<vs_tristate_t>(1);
  w.anrufschutz = {static_cast<vs_anrufschutztyp_t>(3), static_cast<vs_tristate_t>(1)};
  auto refused = kfgr__vs_aktlmschutzinfo_set(w);
  EXPECT_EQ(refused.ok, 0u);
  EXPECT_EQ(refused.errorinfo.code, 23u);
  // Nothing of the refused write stays.
  EXPECT_EQ(kfgr__vs_aktlmschutzinfo_get(who).value.anklopfschutz, 0);

  // The very same record is sent again after the authorisation is granted, so the authorisation
  // alone explains why it now succeeds.
  authorise(phone_, 1);
  auto set = kfgr__vs_aktlmschutzinfo_set(w);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(set.value.anrufschutz.state, 1);
  auto got = kfgr__vs_aktlmschutzinfo_get(who).value;
  EXPECT_EQ(got.anrufschutz.typ, 3);
  EXPECT_EQ(got.anrufschutz.state, 1);
  EXPECT_EQ(got.anklopfschutz, 1);

  // Without the system feature the write says so.
  feature(54, false);
  w.anrufschutz.typ = static_cast<vs_anrufschutztyp_t>(1);
  // The authorisation is still granted here, so the answer must be 22 for the missing system
  // feature and not 23 for the missing permission.
  EXPECT_EQ(kfgr__vs_aktlmschutzinfo_set(w).errorinfo.code, 22u);
  feature(54, true);
  // Clearing: state 0 takes both bits away.
  w.anrufschutz.state = static_cast<vs_tristate_t>(0);
  // The record still carries protection kind 1 from the refused write, while kind 3 is stored. The
  // state must nevertheless read 0 afterwards, so clearing must not remove just the kind that is
  // named.
  ASSERT_EQ(kfgr__vs_aktlmschutzinfo_set(w).ok, 1u);
  EXPECT_EQ(kfgr__vs_aktlmschutzinfo_get(who).value.anrufschutz.state, 0);
}

TEST_F(Protection, KeysAndParallelHuntGroupsKeepTheirOwnProtection) {
  authorise(phone_, 1);
  const vs_id_t group = hunt_group("807", 7);
  // Key and group use different protection kinds, 1 and 2. Each must read back its own kind, so a
  // value stored for the wrong one of the two would be seen.
  struct Case {
    const char* what;
    vs_aktlmid_t who;
    uint32_t typ;
  } cases[] = {
      {"line key", subject(key_of("201"), "201", 6), 1},
      {"parallel hunt group", subject(id_of(group), "807", 9), 2},
  };
  for (const Case& c : cases) {
    vs_aktlmschutzinfo_t w = record(c.who);
    w.anrufschutz = {static_cast<vs_anrufschutztyp_t>(c.typ), static_cast<vs_tristate_t>(1)};
    auto set = kfgr__vs_aktlmschutzinfo_set(w);
    ASSERT_EQ(set.ok, 1u) << c.what << ": " << set.errorinfo.code;
    auto got = kfgr__vs_aktlmschutzinfo_get(c.who);
    ASSERT_EQ(got.ok, 1u) << c.what;
    EXPECT_EQ(got.value.anrufschutz.typ, c.typ) << c.what;
    EXPECT_EQ(got.value.anrufschutz.state, 1) << c.what;
  }
  // The key's protection is the key's, not its terminal's.
  EXPECT_EQ(kfgr__vs_aktlmschutzinfo_get(subject(phone_, "201", 1)).value.anrufschutz.state, 0);
}

// Hotline kind 3 is kept as an authorisation of the terminal, not as a field of its own. The test
// writes it through the protection record and then looks at the authorisation list: 10 must be on
// and 9 off.
TEST_F(Protection, HotlineAfterATimeGoesThroughTheAuthorisations) {
  const vs_aktlmid_t who = subject(phone_, "201", 1);
  vs_aktlmschutzinfo_t w = record(who);
  w.hotline.hotlinetyp = static_cast<vs_hotline_t>(3);
  w.hotline.state = static_cast<vs_tristate_t>(1);
  auto set = kfgr__vs_aktlmschutzinfo_set(w);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  auto got = kfgr__vs_aktlmschutzinfo_get(who).value;
  EXPECT_EQ(got.hotline.hotlinetyp, 3);
  EXPECT_EQ(got.hotline.state, 1);
  auto bers = kfgr__vs_berinfo2list_get(id(phone_)).value;
  // Both start at 9, a value that is not expected as a state. If an authorisation were missing
  // from the list, its variable would keep the 9 and the check would fail, instead of a missing
  // entry passing as "off".
  uint32_t hot9 = 9, hot10 = 9;
  for (u_int i = 0; i < bers.vs_berinfo2list_t_len; ++i) {
    if (bers.vs_berinfo2list_t_val[i].ber == 9) hot9 = bers.vs_berinfo2list_t_val[i].state;
    if (bers.vs_berinfo2list_t_val[i].ber == 10) hot10 = bers.vs_berinfo2list_t_val[i].state;
  }
  EXPECT_EQ(hot9, 0u);
  EXPECT_EQ(hot10, 1u);
}

TEST_F(Protection, ImmediateHotlineRoundTripsWithItsDestination) {
  // The destination hangs on the MSN terminal itself and on the key that carries the system
  // telephone's number; each reads back its own.
  for (auto [who, dest] : {std::pair{subject(msn_, "202", 3), "203"}, {subject(phone_, "201", 1), "202"}}) {
    vs_aktlmschutzinfo_t w = record(who);
    w.hotline.hotlinetyp = static_cast<vs_hotline_t>(2);
    w.hotline.state = static_cast<vs_tristate_t>(1);
    std::memcpy(w.hotline.zielrnr.zielrnr, dest, 3);
    auto set = kfgr__vs_aktlmschutzinfo_set(w);
    ASSERT_EQ(set.ok, 1u) << dest << ": " << set.errorinfo.code;
  }
  // Reading happens in a second loop, after both hotlines are written. If both were kept in one
  // place, the second write would replace the destination of the first and 202 would no longer
  // read 203.
  for (auto [who, dest] : {std::pair{subject(msn_, "202", 3), "203"}, {subject(phone_, "201", 1), "202"}}) {
    auto got = kfgr__vs_aktlmschutzinfo_get(who);
    ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
    EXPECT_EQ(got.value.hotline.hotlinetyp, 2) << dest;
    EXPECT_EQ(got.value.hotline.state, 1) << dest;
    EXPECT_EQ(str(got.value.hotline.zielrnr.zielrnr, 25), dest);
  }
}

// One field is switched on for one subscriber, so the short search must give exactly that one. No
// hunt group is created here, so the full search lists the keys and terminals of the three basic
// subscribers.
TEST_F(Protection, SearchListsOnlyWhatIsSwitchedOnUnlessAll) {
  const vs_aktlmid_t who = subject(msn_, "202", 3);
  vs_aktlmschutzinfo_t w = record(who);
  w.gegensprechen = static_cast<vs_tristate_t>(1);
  ASSERT_EQ(kfgr__vs_aktlmschutzinfo_set(w).ok, 1u);
  auto walk = [](bool all) {
    std::vector<std::string> seen;
    vs_cookie_t cookie = kfgr__vs_aktlmschutzsearch_begin(static_cast<vs_bool_t>(all)).value;
    for (int calls = 0; calls < 10; ++calls) {
      auto r = kfgr__vs_aktlmschutzsearch_next(cookie, 50);
      EXPECT_EQ(r.ok, 1u);
      const auto& l = r.value.aktlmschutzinfolist;
      if (l.vs_aktlmschutzinfolist_t_len == 0) break;
      for (u_int i = 0; i < l.vs_aktlmschutzinfolist_t_len; ++i)
        seen.push_back(str(l.vs_aktlmschutzinfolist_t_val[i].rnr.tlnrnr, 4) + "/" +
                       std::to_string(l.vs_aktlmschutzinfolist_t_val[i].type));
      cookie = r.value.cookie;
    }
    return seen;
  };
  EXPECT_EQ(walk(false), std::vector<std::string>{"202/3"});
  EXPECT_EQ(walk(true), (std::vector<std::string>{"201/6", "201/1", "202/3", "203/6", "203/4"}));
}

// ---- call handling -------------------------------------------------------------------------

class CallHandling : public Protection {};

// In these reads 2 means "does not apply" and marks which half of the record belongs to which
// kind. Deputy and ringing belong to the key; message waiting, pick-up signalling and the
// caller-number field belong to the terminal. A caller can tell from the 2 what it may offer.
TEST_F(CallHandling, TerminalAndKeyReadsMarkWhatDoesNotApply) {
  hardware(phone_, 6);
  auto t = kfgr__vs_aktlmanrufeinfo2_get(subject(phone_, "201", 1));
  ASSERT_EQ(t.ok, 1u) << t.errorinfo.code;
  EXPECT_EQ(t.value.vertretung, 2);
  EXPECT_EQ(t.value.vertretungsperren, 2);
  EXPECT_EQ(t.value.rufzusch, 2);
  EXPECT_NE(t.value.messageohneton, 2);
  EXPECT_EQ(t.value.pickupdisplay.state, 0);  // hardware 6 signals pick-ups
  auto k = kfgr__vs_aktlmanrufeinfo2_get(subject(key_of("201"), "201", 6));
  ASSERT_EQ(k.ok, 1u) << k.errorinfo.code;
  EXPECT_EQ(k.value.messageohneton, 2);
  EXPECT_EQ(k.value.pickupdisplay.state, 2);
  EXPECT_EQ(k.value.pickupakustik.state, 2);
  EXPECT_EQ(k.value.ee_oad, 2);
  EXPECT_EQ(str(k.value.infostruct.infornr.tlnrnr, 4), "201");
  // Hunt-group kinds are not served here.
  EXPECT_EQ(kfgr__vs_aktlmanrufeinfo2_get(subject(phone_, "201", 8)).errorinfo.code, 11u);
}

TEST_F(CallHandling, TerminalWriteChecksPickUpBeforeWriting) {
  hardware(phone_, 6);
  const vs_aktlmid_t who = subject(phone_, "201", 1);
  // Gives a complete terminal record that is accepted, so that each case below differs from a
  // valid write just in the fields it names. Message waiting must be 0 or 1 here, since the last
  // case shows that 2 is refused for a terminal.
  auto base = [&]() {
    vs_aktlmanrufeinfo2_t w{};
    w.objectid = who.objectid;
    w.rnr = who.rnr;
    w.type = who.type;
    w.messageohneton = static_cast<vs_tristate_t>(1);
    w.ee_oad = static_cast<vs_tristate_t>(1);
    return w;
  };
  vs_aktlmanrufeinfo2_t w = base();
  // Connection kinds are 1 for internal, 2 for external and 3 for both. The acoustic signal may
  // cover at most what the display covers: display 3 with acoustics 2 is accepted, while display 1
  // with acoustics 3 or display 2 with acoustics 1 is refused with 457.
  w.pickupdisplay = {static_cast<vs_verbindungsart_t>(3), static_cast<vs_tristate_t>(1)};
  w.pickupakustik = {static_cast<vs_verbindungsart_t>(2), static_cast<vs_tristate_t>(1)};
  ASSERT_EQ(kfgr__vs_aktlmanrufeinfo2_set(w).ok, 1u);
  auto got = kfgr__vs_aktlmanrufeinfo2_get(who).value;
  EXPECT_EQ(got.messageohneton, 1);
  EXPECT_EQ(got.ee_oad, 1);
  EXPECT_EQ(got.pickupdisplay.typ, 3);
  EXPECT_EQ(got.pickupdisplay.state, 1);
  EXPECT_EQ(got.pickupakustik.typ, 2);
  EXPECT_EQ(got.pickupakustik.state, 1);

  struct Case {
    const char* what;
    uint32_t dtyp, dstate, atyp, astate, msg, code;
  } cases[] = {
      {"acoustics internal, display external only", 2, 1, 1, 1, 0, 457},
      {"acoustics both, display internal only", 1, 1, 3, 1, 0, 457},
      {"acoustics without display", 0, 0, 1, 1, 0, 457},
      {"message waiting not applicable", 3, 1, 0, 0, 2, 11},
  };
  // The first three cases write message waiting as 0 while 1 is stored. Reading 1 afterwards
  // therefore proves that the refused write left it alone, which would go unnoticed if both values
  // were the same.
  for (const Case& c : cases) {
    vs_aktlmanrufeinfo2_t bad = base();
    bad.messageohneton = static_cast<vs_tristate_t>(c.msg);
    bad.pickupdisplay = {static_cast<vs_verbindungsart_t>(c.dtyp), static_cast<vs_tristate_t>(c.dstate)};
    bad.pickupakustik = {static_cast<vs_verbindungsart_t>(c.atyp), static_cast<vs_tristate_t>(c.astate)};
    auto r = kfgr__vs_aktlmanrufeinfo2_set(bad);
    EXPECT_EQ(r.errorinfo.code, c.code) << c.what;
    // The message-waiting byte written before the refusal does not stay.
    EXPECT_EQ(kfgr__vs_aktlmanrufeinfo2_get(who).value.messageohneton, 1) << c.what;
  }
}

// Kind 10: the pick-up signalling of a SIP account terminal, as the web pages' user data
// read and write it; the other features are marked as not applying, other terminals refused.
TEST_F(CallHandling, SipAccountPickUpRoundTripsAsKindTen) {
  hardware(phone_, 45);
  const vs_aktlmid_t who = subject(phone_, "201", 10);
  auto first = kfgr__vs_aktlmanrufeinfo2_get(who);
  ASSERT_EQ(first.ok, 1u) << first.errorinfo.code;
  EXPECT_EQ(first.value.pickupdisplay.state, 0);
  for (vs_tristate_t t : {first.value.vertretung, first.value.rufzusch, first.value.messageohneton,
                          first.value.ee_oad})
    EXPECT_EQ(t, 2);
  // Starts from the record just read, so the features that do not apply stay at 2. Kind 10 accepts
  // that, whereas a terminal write of kind 1 refuses message waiting with 2.
  vs_aktlmanrufeinfo2_t w = first.value;
  w.pickupdisplay = {static_cast<vs_verbindungsart_t>(3), static_cast<vs_tristate_t>(1)};
  w.pickupakustik = {static_cast<vs_verbindungsart_t>(3), static_cast<vs_tristate_t>(1)};
  ASSERT_EQ(kfgr__vs_aktlmanrufeinfo2_set(w).ok, 1u);
  auto got = kfgr__vs_aktlmanrufeinfo2_get(who).value;
  EXPECT_EQ(got.pickupdisplay.typ, 3);
  EXPECT_EQ(got.pickupakustik.typ, 3);
  EXPECT_EQ(got.pickupakustik.state, 1);
  // Display for internal calls only, with the acoustic signal still at 3 for both: the rule about
  // display and acoustics holds for kind 10 too, and the stored display kind must stay 3.
  w.pickupdisplay = {static_cast<vs_verbindungsart_t>(1), static_cast<vs_tristate_t>(1)};
  EXPECT_EQ(kfgr__vs_aktlmanrufeinfo2_set(w).errorinfo.code, 457u);
  EXPECT_EQ(kfgr__vs_aktlmanrufeinfo2_get(who).value.pickupdisplay.typ, 3);
  // Another terminal is not read or written as a SIP account.
  hardware(phone_, 6);
  EXPECT_EQ(kfgr__vs_aktlmanrufeinfo2_get(who).errorinfo.code, 12u);
  // The record sent here was read while the terminal still was a SIP account and is valid in
  // itself, so the changed hardware type is what makes the write fail.
  EXPECT_EQ(kfgr__vs_aktlmanrufeinfo2_set(got).errorinfo.code, 12u);
}

TEST_F(CallHandling, KeyRingingRoundTrips) {
  uint8_t pos[5];
  const uint32_t key = key_of("201", pos);
  const vs_aktlmid_t who = subject(key, "201", 6);
  for (uint32_t ring : {0u, 1u}) {
    vs_aktlmanrufeinfo2_t w{};
    w.objectid = who.objectid;
    w.rnr = who.rnr;
    w.type = who.type;
    // A key write names the key by its five position bytes in addition to the object id. Deputy
    // and barring are set to 2 so that this write concerns the ringing alone.
    w.react = {pos[0], pos[1], pos[2], pos[3], pos[4]};
    w.rufzusch = static_cast<vs_tristate_t>(ring);
    w.vertretung = w.vertretungsperren = static_cast<vs_tristate_t>(2);
    auto set = kfgr__vs_aktlmanrufeinfo2_set(w);
    ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
    EXPECT_EQ(kfgr__vs_aktlmanrufeinfo2_get(who).value.rufzusch, ring);
  }
}

TEST_F(CallHandling, DeputyBarringAndDissolvingKeepBothKeysConsistent) {
  system_phone(3, "204");
  uint8_t own[5], other[5];
  const uint32_t own_id = key_of("201", own);
  key_of("204", other);
  // Reads the deputy flag straight from the key record. The values seen in this test are 1 for a
  // free key, 2 for a key that has a deputy, 3 for a key that is a deputy and 4 for a barred key.
  auto flag = [&](const uint8_t pos[5]) {
    uint8_t t[DBX__R04101_TASTE_SIZE];
    EXPECT_EQ(dbv041__01_get_taste(pos, t, client()), 0u);
    return static_cast<uint32_t>(t[DBX__A04101_VERTRETUNGSFLAG_OFFSET]);
  };
  auto set_flag = [&](const uint8_t pos[5], uint8_t f) {
    ASSERT_EQ(dbv041__01_gen_set_taste_attr(DBX__C04101_REACT, pos, DBX__A04101_VERTRETUNGSFLAG, &f, client()), 0u);
  };
  // Writes deputy and barring of 201's key, with ringing left at 2. Leaving the one not under test
  // at 2 as well keeps the two settings apart: write(2, 1) bars, write(2, 0) takes the barring
  // off, write(0, 2) dissolves the relation.
  auto write = [&](uint32_t deputy, uint32_t barring) {
    vs_aktlmanrufeinfo2_t w{};
    w.objectid = id(own_id);
    w.rnr = tln("201");
    w.type = static_cast<vs_aktlmtyp_t>(6);
    w.react = {own[0], own[1], own[2], own[3], own[4]};
    w.rufzusch = static_cast<vs_tristate_t>(2);
    w.vertretung = static_cast<vs_tristate_t>(deputy);
    w.vertretungsperren = static_cast<vs_tristate_t>(barring);
    return kfgr__vs_aktlmanrufeinfo2_set(w);
  };
  // Puts the key into the free state first. Barring then has to turn the flag from 1 to 4 and
  // unbarring from 4 back to 1.
  set_flag(own, 1);
  ASSERT_EQ(write(2, 1).ok, 1u);
  EXPECT_EQ(flag(own), 4u);
  ASSERT_EQ(write(2, 0).ok, 1u);
  EXPECT_EQ(flag(own), 1u);

  // 204's key is the deputy of 201's: unbarring either is refused, 2 leaves the barring alone.
  uint8_t rel[DBX__R04501_VERTRETUNG_SIZE] = {};
  // A deputy relation consists of three things that have to agree: the record linking both key
  // positions, flag 2 on the own key and flag 3 on the deputy's. They are set by hand here, so the
  // test does not depend on the service that names a deputy.
  std::memcpy(rel + DBX__A04501_EIGEN_RAHMENNR_OFFSET, own, 5);
  std::memcpy(rel + DBX__A04501_FREMD_RAHMENNR_OFFSET, other, 5);
  ASSERT_EQ(dbv045__01_crt_vertretung(rel, client()), 0u);
  set_flag(own, 2);
  set_flag(other, 3);
  EXPECT_EQ(write(2, 0).errorinfo.code, 24u);
  ASSERT_EQ(write(2, 2).ok, 1u);
  EXPECT_EQ(flag(own), 2u);

  // Dissolving the relation frees both keys.
  ASSERT_EQ(write(0, 2).ok, 1u);
  EXPECT_EQ(flag(own), 1u);
  EXPECT_EQ(flag(other), 1u);
  uint8_t gone[DBX__R04501_VERTRETUNG_SIZE];
  // The relation record must be gone as well as the flags reset. A record left behind would still
  // link two keys that both claim to be free.
  EXPECT_NE(dbv045__01_get_vertretung(own, gone, client()), 0u);
}

TEST_F(CallHandling, SwitchingOutOfHuntGroups) {
  std::vector<vs_id_t> groups;
  for (const char* n : {"801", "802", "803", "804"}) {
    groups.push_back(hunt_group(n, 1));
    vs_sastlninfo_t m{};
    m.sasid = groups.back();
    m.pos = 1;
    m.tlnrnr = tln("202");
    m.hs = vs_bool_true;
    ASSERT_EQ(kfgr__vs_sastlninfo_set(m).ok, 1u);
  }
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&msn_, eg, client()), 0u);
  // Switches terminal 202 out of a group with state 1 or back in with state 0. The position is the
  // terminal's four port bytes followed by 0, as the member is the terminal and not one of its
  // keys.
  auto out = [&](const char* group, uint32_t state, uint32_t type = 1) {
    vs_aktlmanrufesasinfo_t s{};
    const uint8_t* k = eg + DBX__A04001_RAHMENNR_OFFSET;
    s.react = {k[0], k[1], k[2], k[3], 0};
    s.rnr = tln("202");
    s.sasinfo.sasrnr = tln(group);
    s.sasinfo.sastlntyp = static_cast<vs_sastlntyp_t>(type);
    s.sasinfo.hs_zust = static_cast<vs_tristate_t>(state);
    return kfgr__vs_aktlmanrufesas_set(s);
  };
  const vs_aktlmid_t who = subject(msn_, "202", 3);
  // Starts with the second group, not the first, so that an answer which simply returned the first
  // membership would not match 802.
  auto first = out("802", 1);
  ASSERT_EQ(first.ok, 1u) << first.errorinfo.code;
  auto got = kfgr__vs_aktlmanrufeinfo2_get(who).value;
  EXPECT_EQ(got.sasheraus, 0);
  ASSERT_EQ(got.sasanz, 1u);
  EXPECT_EQ(str(got.saslist[0].sasrnr.tlnrnr, 4), "802");

  for (const char* g : {"801", "803"}) ASSERT_EQ(out(g, 1).ok, 1u);
  got = kfgr__vs_aktlmanrufeinfo2_get(who).value;
  EXPECT_EQ(got.sasanz, 3u);
  ASSERT_EQ(out("804", 1).ok, 1u);
  got = kfgr__vs_aktlmanrufeinfo2_get(who).value;
  // Out of every group: the flag says it all and the list stays empty.
  EXPECT_EQ(got.sasheraus, 1);
  EXPECT_EQ(got.sasanz, 0u);

  // Going back into one of the four groups brings the list back: the flag drops to 0 and the three
  // groups 202 is still out of are listed again.
  ASSERT_EQ(out("801", 0).ok, 1u);
  got = kfgr__vs_aktlmanrufeinfo2_get(who).value;
  EXPECT_EQ(got.sasheraus, 0);
  EXPECT_EQ(got.sasanz, 3u);
  // Switching out does not end a membership, so all four groups are still listed although 202
  // takes calls in one of them.
  EXPECT_EQ(kfgr__vs_aktlmsaslist_get(who).value.vs_aktlmsaslist_t_len, 4u);

  // The refusals in turn: state 2 is no direction to switch in and member type 3 is not accepted,
  // both with 12. Group 805 has type 10 and 202 was not made a member of it, which gives 32.
  EXPECT_EQ(out("801", 2).errorinfo.code, 12u);
  EXPECT_EQ(out("801", 1, 3).errorinfo.code, 12u);
  hunt_group("805", 10);
  EXPECT_EQ(out("805", 1).errorinfo.code, 32u);
}

// Switching with scope 5 touches only the distribution groups that switch their members out
// themselves; a distribution group without its record is a failure.
TEST_F(CallHandling, ScopeFiveSwitchesOnlyDistributionGroupsThatSwitchOutThemselves) {
  uint8_t owner[DBX__R24001_BENUTZER_GRUPPE_SIZE] = {};
  // A distribution record is created under an owner, so a user group has to exist before the loop.
  // Its id is taken from the number pool rather than made up.
  uint32_t owner_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  platform::put_u32(owner, DBX__A24001_ID_OFFSET, owner_id);
  ASSERT_EQ(dbv240__01_crt_benutzer_gruppe(owner, client()), 0u);
  // The four groups cover each case: an ordinary hunt group, a distribution group that switches
  // out by itself, one that does not, and one whose distribution record is missing.
  struct Group {
    const char* number;
    uint32_t type;
    int auto_out;  // -1: no distribution record
    uint32_t id = 0;
  } groups[] = {{"801", 1, -1}, {"806", 10, 1}, {"807", 10, 0}, {"808", 10, -1}};
  uint16_t acd_nr = 1;
  for (Group& g : groups) {
    g.id = id_of(hunt_group(g.number, g.type));
    vs_sastlninfo_t m{};
    m.sasid = id(g.id);
    m.pos = 1;
    m.tlnrnr = tln("202");
    m.hs = vs_bool_true;
    ASSERT_EQ(kfgr__vs_sastlninfo_set(m).ok, 1u) << g.number;
    if (g.auto_out < 0) continue;
    uint8_t acd[DBX__R24601_ACD_GRUPPE_SIZE] = {};
    platform::put_u32(acd, DBX__A24601_ID_OFFSET, g.id);
    // Each distribution record gets its own group number. The counter moves on just for groups
    // that have a record, so 806 gets 1 and 807 gets 2.
    platform::put_u16(acd, DBX__A24601_ACD_GRP_NR_OFFSET, acd_nr++);
    acd[DBX__A24601_AUTO_HERAUSSCH_OFFSET] = static_cast<uint8_t>(g.auto_out);
    ASSERT_EQ(dbv246__01_crt_acd_gruppe(acd, &owner_id, client()), 0u);
  }
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&msn_, eg, client()), 0u);
  // Describes the terminal's state in each group, for example "801=0 806=1 807=0 ". Entries are 12
  // bytes long with the group id at the start and the state at byte 5. The outer loop runs over
  // the groups, so the text does not depend on the order in which the entries are returned.
  auto states = [&]() {
    uint8_t entries[250 * 12];
    uint32_t count = 0;
    EXPECT_EQ(kfgr_eg_sastln_list(eg + DBX__A04001_RAHMENNR_OFFSET, entries, &count), 1u);
    std::string out;
    for (const Group& g : groups)
      for (uint32_t i = 0; i < count; ++i)
        if (get_u32(entries + i * 12, 0) == g.id) out += std::string(g.number) + "=" + std::to_string(entries[i * 12 + 5]) + " ";
    return out;
  };
  // Action 2 switches out and action 1 switches in. The port is always given and the number is
  // optional, which lets the loop below check both ways of naming the member.
  auto request = [&](uint32_t action, bool with_number) {
    kfgr_sas_switch_req_t q{};
    std::memcpy(q.port_key, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
    q.action = action;
    q.number_flag = with_number ? 1 : 0;
    if (with_number) std::memcpy(q.number, "202", 3);
    q.scope = 5;
    return kfgr_sas_switch(q);
  };
  // The group without its distribution record fails the switch before anything is written.
  const std::string before = states();
  // Group 806 could be switched and comes before 808 in the table. Its unchanged state shows that
  // the missing record of 808 stops the whole request, not just its own part.
  EXPECT_EQ(request(2, false).errorinfo.code, 11u);
  EXPECT_EQ(states(), before);
  vs_id_t gone = id(groups[3].id);
  ASSERT_EQ(kfgr__vs_sas_delete(gone).ok, 1u);
  // The deleted group stays in the table with id 0, so the state text should no longer contain an
  // entry for 808.
  groups[3].id = 0;

  // Each round switches out and back in again, so the second round starts from the same state as
  // the first and both can expect the same texts.
  for (bool with_number : {false, true}) {
    SCOPED_TRACE(with_number ? "named by number" : "by port");
    auto out = request(2, with_number);
    ASSERT_EQ(out.ok, 1u) << out.errorinfo.code;
    EXPECT_EQ(states(), "801=0 806=1 807=0 ");
    auto in = request(1, with_number);
    ASSERT_EQ(in.ok, 1u) << in.errorinfo.code;
    EXPECT_EQ(states(), "801=0 806=0 807=0 ");
  }
  kfgr_sas_switch_req_t bad{};
  bad.action = 2;
  bad.scope = 6;
  EXPECT_EQ(kfgr_sas_switch(bad).errorinfo.code, 32u);
}

// Naming a deputy: the key and its deputy belong to one multiple-line group and ring by their own
// ringing; the deputy is named by its terminal's number and reads back the same way.
TEST_F(CallHandling, NamingADeputyRoundTripsAndRefusesWhatCannotStand) {
  feature(79, true);
  const uint32_t p204 = system_phone(3, "204");
  const uint32_t p205 = system_phone(4, "205");
  // Multiple keys of 201 on key 6 of 204 and 205.
  uint8_t own[5], k204[5], k205[5];
  const uint32_t own_id = key_of("201", own);
  // Puts a multiple key for 201 on both telephones and notes its position. The pair holds a
  // pointer to the array, so the copy at the end of the loop fills k204 and k205 themselves and
  // not a copy of them.
  for (auto [egid, pos] : {std::pair{p204, k204}, std::pair{p205, k205}}) {
    vs_tainfo2_t k = kfgr__vs_tainfo2_default(VS_TATYP_MI).value;
    vs_taid_get_arg_t at{};
    platform::put_u32(at.egid.id, 0, egid);
    at.pos = 6;
    k.taid = kfgr__vs_taid_get(at).value;
    k.pos = 6;
    k.gtaattr.vorzug = static_cast<vs_vorzug_t>(1);
    k.gtaattr.mehrfach = static_cast<vs_mehrfach_t>(1);
    std::memcpy(k.gtaattr.komrnr.tlnrnr, "201", 3);
    auto made = kfgr__vs_tainfo2_set(k);
    ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
    uint8_t t[DBX__R04101_TASTE_SIZE];
    uint32_t taid = id_of(k.taid);
    // The key was created by id, but flags and ringing are addressed by position. The record is
    // read back to get the five position bytes.
    ASSERT_EQ(dbv041__01_get_taste_by_id(&taid, t, client()), 0u);
    std::memcpy(pos, t + DBX__A04101_RAHMENNR_OFFSET, 5);
  }
  auto own_ringing = [&](const uint8_t pos[5], uint8_t v) {
    ASSERT_EQ(dbv041__01_gen_set_taste_attr(DBX__C04101_REACT, pos, DBX__A04101_AKUSTIK_EIN, &v, client()), 0u);
  };
  // With 0 a key rings by its own setting, which naming a deputy requires. One of the refusals
  // below sets 201's key to 1 to break exactly this condition.
  for (const uint8_t* pos : {own, k204, k205}) own_ringing(pos, 0);
  auto flag = [&](const uint8_t pos[5]) {
    uint8_t t[DBX__R04101_TASTE_SIZE];
    EXPECT_EQ(dbv041__01_get_taste(pos, t, client()), 0u);
    return static_cast<int>(t[DBX__A04101_VERTRETUNGSFLAG_OFFSET]);
  };
  const vs_aktlmid_t who = subject(own_id, "201", 6);
  // Names or removes the deputy of 201's key. Ringing and barring are left at 2, so a refusal or a
  // changed flag can be traced to the deputy alone.
  auto name = [&](uint32_t state, const char* number) {
    vs_aktlmanrufeinfo2_t w{};
    w.objectid = who.objectid;
    w.rnr = who.rnr;
    w.type = who.type;
    w.react = {own[0], own[1], own[2], own[3], own[4]};
    w.rufzusch = w.vertretungsperren = static_cast<vs_tristate_t>(2);
    w.vertretung = static_cast<vs_tristate_t>(state);
    w.vertretungrnr = tln(number);
    return kfgr__vs_aktlmanrufeinfo2_set(w);
  };
  auto deputy = [&]() {
    auto r = kfgr__vs_aktlmanrufeinfo2_get(who);
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    return std::to_string(r.value.vertretung) + "/" + str(r.value.vertretungrnr.tlnrnr, 4);
  };
  EXPECT_EQ(deputy(), "0/");
  // 204 carries the number on its key 1, which is in no group: its multiple key stands in.
  auto named = name(1, "204");
  ASSERT_EQ(named.ok, 1u) << named.errorinfo.code;
  EXPECT_EQ(deputy(), "1/204");
  EXPECT_EQ(flag(own), 2);
  EXPECT_EQ(flag(k204), 3);
  // The deputy moves to 205; 204's key is free again.
  ASSERT_EQ(name(1, "205").ok, 1u);
  EXPECT_EQ(deputy(), "1/205");
  EXPECT_EQ(flag(k204), 1);
  EXPECT_EQ(flag(k205), 3);
  auto same = census();
  ASSERT_EQ(name(1, "205").ok, 1u);  // the present deputy stays as it is
  EXPECT_EQ(census(), same);

  // Each refusal changes nothing: the deputy on 205 stays.
  enum Bend { kNone, kProtected, kTerminalRinging, kNoFeature };
  // Creates one obstacle or takes it away again. With undo false the value written is 1, or bit
  // 0x02 for the protection, and feature 79 goes off; with undo true the value is 0 and the
  // feature is back on.
  auto bend = [&](Bend b, bool undo) {
    uint8_t v = undo ? 0 : 1;
    uint8_t bits = undo ? 0 : 0x02;
    switch (b) {
      case kProtected:
        // The attribute belongs to the terminal although a key position is passed: the first four
        // bytes of the position are the terminal's port.
        ASSERT_EQ(dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, k204, DBX__A04001_TLN_ZUST1, &bits, client()), 0u);
        break;
      case kTerminalRinging: own_ringing(own, v); break;
      case kNoFeature: feature(79, undo); break;
      case kNone: break;
    }
  };
  struct Case {
    const char* what;
    const char* number;
    uint32_t code;
    Bend bend;
  } cases[] = {
      {"nobody's number", "299", 20, kNone},
      {"no number", "", 32, kNone},
      {"a terminal with no key of the group", "202", 24, kNone},
      {"the own key", "201", 24, kNone},
      {"internal call protection", "204", 24, kProtected},
      {"ringing follows the terminal", "204", 24, kTerminalRinging},
      {"no deputy feature", "204", 22, kNoFeature},
  };
  // The census is taken after the obstacle is in place, so that the obstacle itself does not count
  // as a change. It is removed at the end of the round, otherwise the next row could be refused
  // for the previous reason.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bend(c.bend, false);
    auto before = census();
    EXPECT_EQ(name(1, c.number).errorinfo.code, c.code);
    EXPECT_EQ(census(), before);
    EXPECT_EQ(flag(k205), 3);
    bend(c.bend, true);
  }
  EXPECT_EQ(deputy(), "1/205");
  // Taking the deputy away frees both keys.
  ASSERT_EQ(name(0, "").ok, 1u);
  EXPECT_EQ(deputy(), "0/");
  EXPECT_EQ(flag(own), 1);
  EXPECT_EQ(flag(k205), 1);
}

// Checks the paging of the call-handling search together with its order. The texts here are
// "kind/number", the other way round from the other two searches.
TEST_F(CallHandling, SearchHandsOutTenAtATimeTerminalsFirst) {
  for (uint32_t p = 3; p <= 4; ++p) system_phone(p, ("2" + std::to_string(p + 1) + "4").c_str());
  std::vector<std::string> seen;
  vs_cookie_t cookie = kfgr__vs_aktlmanrufesearch_begin(vs_bool_true).value;
  // The limit on calls ends the test should the cookie stop advancing; normally the empty page
  // ends the loop.
  for (int calls = 0; calls < 20; ++calls) {
    auto r = kfgr__vs_aktlmanrufesearch_next2(cookie, 3);
    ASSERT_EQ(r.ok, 1u);
    const auto& l = r.value.aktlmanrufeinfo2list;
    EXPECT_LE(l.vs_aktlmanrufeinfo2list_t_len, 10u);
    if (l.vs_aktlmanrufeinfo2list_t_len == 0) break;
    for (u_int i = 0; i < l.vs_aktlmanrufeinfo2list_t_len; ++i)
      seen.push_back(std::to_string(l.vs_aktlmanrufeinfo2list_t_val[i].type) + "/" +
                     str(l.vs_aktlmanrufeinfo2list_t_val[i].rnr.tlnrnr, 4));
    cookie = r.value.cookie;
  }
  // Terminals first, then the line keys of the system telephones, each once.
  ASSERT_GE(seen.size(), 7u);
  // The size check above must stay fatal and in front, because begin() + 5 would run past the end
  // of a shorter list.
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5),
            (std::vector<std::string>{"1/201", "3/202", "4/203", "1/244", "1/254"}));
  std::set<std::string> unique(seen.begin(), seen.end());
  // An entry handed out twice, for instance at the border between two pages, would make the set
  // smaller than the list.
  EXPECT_EQ(unique.size(), seen.size());
  EXPECT_TRUE(unique.count("6/201"));
  EXPECT_TRUE(unique.count("6/254"));
}

}  // namespace
