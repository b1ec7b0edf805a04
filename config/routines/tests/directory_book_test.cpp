// The system telephone book: names of internal numbers, searches, character set and language.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "terminals_fixture.h"

namespace {

using Book = TerminalsDatabase;

vs_tbeinfo_t internal(const char* number, const char* name) {
  vs_tbeinfo_t e{};
  e.tbemask = 0x2 | 0x4 | 0x8;
  e.tbetype = VS_TBETYPE_INTERN;
  std::memcpy(e.tbename.tbename, name, std::strlen(name));
  std::memcpy(e.tbedialnr.tbedialnr, number, std::strlen(number));
  return e;
}

std::string name_of(const char* number) {
  vs_tlnrnr_t n{};
  std::memcpy(n.tlnrnr, number, std::strlen(number));
  auto r = kfgr__vs_eginfo2_find(n);
  return r.ok ? std::string(r.value.username.tlnname, strnlen(r.value.username.tlnname, 16)) : "?";
}

TEST_F(Book, NamesOfInternalNumbers) {
  for (const char* nr : {"241", "242", "243"}) ASSERT_EQ(kfgr__vs_eg_create2(info(digital_id_, 1, 1, nr)).ok, 1u);
  ASSERT_EQ(kfgr__vs_tbeinfo_add(internal("241", "Anna")).ok, 1u);
  EXPECT_EQ(name_of("241"), "Anna");
  // Adding again renames; setting an empty name removes it; clearing a number without a name
  // succeeds.
  ASSERT_EQ(kfgr__vs_tbeinfo_add(internal("241", "Anne")).ok, 1u);
  EXPECT_EQ(name_of("241"), "Anne");
  // The search by number finds the internal entry with its type and name.
  vs_tbesearchbyrnr_arg_t q{};
  q.tbecount = 1;
  std::memcpy(q.tbedialnr.tbedialnr, "241", 3);
  auto found = kfgr__vs_tbesearchbyrnr(q);
  ASSERT_EQ(found.ok, 1u) << found.errorinfo.code;
  EXPECT_EQ(found.value.tbernr[0].tbetype, VS_TBETYPE_INTERN);
  EXPECT_EQ(std::string(found.value.tbernr[0].tbename.tbename), "Anne");
  ASSERT_EQ(kfgr__vs_tbeinfo_set(internal("241", "")).ok, 1u);
  EXPECT_EQ(name_of("241"), "");
  EXPECT_EQ(kfgr__vs_tbeinfo_clear(internal("241", "")).ok, 1u);
  // Missing bits and unknown types are entry errors.
  vs_tbeinfo_t bad = internal("242", "X");
  bad.tbemask = 0x4 | 0x8;
  EXPECT_EQ(kfgr__vs_tbeinfo_add(bad).errorinfo.code, 6u);
  bad = internal("242", "X");
  bad.tbetype = static_cast<vs_tbetype_t>(3);
  EXPECT_EQ(kfgr__vs_tbeinfo_add(bad).errorinfo.code, 6u);
  // A number that no subscriber has cannot carry a name: the missing internal entry is the
  // reason (not an unwritable book), and nothing is left behind, by add as by set.
  const auto before = lasting_census();
  auto nobody = kfgr__vs_tbeinfo_add(internal("299", "Nobody"));
  EXPECT_EQ(nobody.ok, 0u);
  EXPECT_EQ(nobody.errorinfo.code, 5u);
  EXPECT_EQ(kfgr__vs_tbeinfo_set(internal("299", "Nobody")).errorinfo.code, 5u);
  EXPECT_EQ(lasting_census(), before);
}

TEST_F(Book, SearchByNameMarksTheEndAndDeletesNothing) {
  const char* names[] = {"Berta", "Carla", "Dora"};
  const char* numbers[] = {"251", "252", "253"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(kfgr__vs_eg_create2(info(digital_id_, 1, 1, numbers[i])).ok, 1u);
    ASSERT_EQ(kfgr__vs_tbeinfo_add(internal(numbers[i], names[i])).ok, 1u);
  }
  // A name linked to nothing.
  uint8_t orphan[DBX__R09101_TBUCH_SIZE] = {};
  uint32_t orphan_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  platform::put_u32(orphan, DBX__A09101_ID_OFFSET, orphan_id);
  std::memcpy(orphan + DBX__A09101_TB_NAME_OFFSET, "Anton", 5);
  orphan[DBX__A09101_TB_NAMETYP_OFFSET] = VS_TBETYPE_INTERN;
  ASSERT_EQ(dbv091__01_crt_name(orphan, client()), 0u);

  vs_tbesearchbyname_arg_t arg{};
  arg.tbecount = 3;
  arg.tbemask = 0x1002;
  arg.tbetype = VS_TBETYPE_ALL;
  arg.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(1);
  auto before = census();
  auto r = kfgr__vs_tbesearchbyname(arg);
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  ASSERT_EQ(r.value.tbenamelistcount, 3u);
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(std::string(r.value.tbeinfo[i].tbename.tbename), names[i]);
  EXPECT_EQ(r.value.tbeinfo[2].tbespecial, 1u);
  EXPECT_TRUE(r.value.tbeinfo[2].tbemask & 0x800);
  // The search only read: the unlinked name is not listed but still there.
  EXPECT_EQ(census(), before);
  uint8_t still[DBX__R09101_TBUCH_SIZE];
  EXPECT_EQ(dbv091__01_get_tbuch(&orphan_id, still, client()), 0u);
  // Normalising: count 0 becomes 5, an unknown direction forward.
  arg.tbecount = 0;
  arg.tbedir = static_cast<vs_dir_t>(7);
  auto norm = kfgr__vs_tbesearchbyname(arg);
  EXPECT_EQ(norm.value.arg.tbecount, 5u);
  EXPECT_EQ(norm.value.arg.tbedir, VS_DIR_FORWARD);
  // Clearing the book removes every name record, the unlinked one too.
  ASSERT_EQ(kfgr__vs_tb_clear().ok, 1u);
  EXPECT_EQ(name_of("251"), "");
}

TEST_F(Book, CharacterSetAndLanguage) {
  vs_tbinfo_t info{VS_CHARSET_ISOLATIN1, static_cast<vs_language_t>(0)};
  auto r = kfgr__vs_tbinfo_set(info);
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(r.value.language, static_cast<vs_language_t>(1));
  EXPECT_EQ(kfgr__vs_tbinfo_get().value.charset, VS_CHARSET_ISOLATIN1);
  info.charset = static_cast<vs_charset_t>(VS_CHARSET_ISOLATIN1 + 1);
  EXPECT_EQ(kfgr__vs_tbinfo_set(info).errorinfo.code, 6u);
  info = {VS_CHARSET_ISOLATIN1, static_cast<vs_language_t>(10)};
  EXPECT_EQ(kfgr__vs_tbinfo_set(info).errorinfo.code, 6u);
}

TEST_F(Book, SpeedDialGroupLimits) {
  vs_tbeinfo_t e{};
  e.tbemask = 0x2 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80;
  e.tbetype = VS_TBETYPE_EXTERN;
  std::memcpy(e.tbename.tbename, "Office", 6);
  std::memcpy(e.tbedialnr.tbedialnr, "0301234", 7);
  std::memcpy(e.tbekw.kw, "7001", 4);
  std::memcpy(e.tbebelkz.tlnrnr, "0", 1);
  e.tbekwgrp = static_cast<vs_kwgrp_t>(50);
  EXPECT_EQ(kfgr__vs_tbeinfo_add(e).errorinfo.code, 6u);
  // Group 49 is made in groups 1, 7 and 6 and found by its speed-dial number.
  vs_tbeinfo_t ok = e;
  ok.tbekwgrp = static_cast<vs_kwgrp_t>(49);
  auto made = kfgr__vs_tbeinfo_add(ok);
  EXPECT_EQ(made.ok, 1u) << made.errorinfo.code;
  for (uint32_t group : {1u, 7u, 6u}) {
    vs_tbesearchbykw_arg_t q{};
    q.tbecount = 1;
    q.tbemask = 0x1020;
    q.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(group);
    std::memcpy(q.tbekw.kw, "7001", 4);
    auto found = kfgr__vs_tbesearchbykw(q);
    ASSERT_EQ(found.ok, 1u);
    ASSERT_EQ(found.value.tbeinfolistcount, 1u) << group;
    EXPECT_EQ(std::string(found.value.tbeinfo[0].tbekw.kw, 4), "7001");
    EXPECT_EQ(found.value.tbeinfo[0].tbekwgrp, static_cast<vs_kwgrp_t>(49));
  }
  std::memcpy(e.tbekw.kw, "7002", 4);
  // A speed-dial entry for group 6 that does not exist in group 1 is refused.
  vs_tbeinfo_t six = e;
  six.tbekwgrp = static_cast<vs_kwgrp_t>(1);
  six.tbemask |= 0x1000;
  six.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(6);
  EXPECT_EQ(kfgr__vs_tbeinfo_add(six).ok, 0u);
}

// A speed-dial entry is changed through its speed-dial number: its name (the one record its
// numbers in groups 1, 7 and 6 share), line access, type of call, group and destination number;
// an empty name takes the name away and a later one is linked again. An unknown speed-dial
// number is refused and writes nothing.
TEST_F(Book, SpeedDialEntryIsChangedThroughItsNumber) {
  vs_tbeinfo_t e{};
  e.tbemask = 0x2 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80;
  e.tbetype = VS_TBETYPE_EXTERN;
  std::memcpy(e.tbename.tbename, "Office", 6);
  std::memcpy(e.tbedialnr.tbedialnr, "0301234", 7);
  std::memcpy(e.tbekw.kw, "7101", 4);
  std::memcpy(e.tbebelkz.tlnrnr, "0", 1);
  e.tbekwgrp = static_cast<vs_kwgrp_t>(3);
  auto made = kfgr__vs_tbeinfo_add(e);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  auto held = [](uint32_t group) {
    vs_tbesearchbykw_arg_t q{};
    q.tbecount = 1;
    q.tbemask = 0x1020;
    q.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(group);
    std::memcpy(q.tbekw.kw, "7101", 4);
    auto found = kfgr__vs_tbesearchbykw(q);
    EXPECT_EQ(found.ok, 1u);
    EXPECT_EQ(found.value.tbeinfolistcount, 1u) << group;
    return found.value.tbeinfo[0];
  };
  auto name = [](const vs_tbeinfo_t& h) {
    return (h.tbemask & 0x4) ? std::string(h.tbename.tbename, strnlen(h.tbename.tbename, 16)) : std::string();
  };

  vs_tbeinfo_t change = e;
  std::memcpy(change.tbename.tbename, "Depot", 6);
  change.tbemask |= 0x200 | 0x400;
  change.tbeprot = static_cast<vs_tbeprot_t>(255);
  change.tbetalk = static_cast<vs_tbetalk_t>(1);
  change.tbekwgrp = static_cast<vs_kwgrp_t>(5);
  std::memcpy(change.tbedialnr.tbedialnr, "0309999", 7);
  auto set = kfgr__vs_tbeinfo_set(change);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  for (uint32_t group : {1u, 7u, 6u}) {
    SCOPED_TRACE(group);
    const vs_tbeinfo_t h = held(group);
    EXPECT_EQ(name(h), "Depot");
    EXPECT_EQ(h.tbeprot, static_cast<vs_tbeprot_t>(255));
    EXPECT_EQ(h.tbetalk, static_cast<vs_tbetalk_t>(1));
    EXPECT_EQ(h.tbekwgrp, static_cast<vs_kwgrp_t>(5));
    EXPECT_EQ(std::string(h.tbedialnr.tbedialnr, 7), "0309999");
  }

  // The group alone.
  change.tbekwgrp = static_cast<vs_kwgrp_t>(7);
  ASSERT_EQ(kfgr__vs_tbeinfo_set(change).ok, 1u);
  for (uint32_t group : {1u, 7u, 6u}) EXPECT_EQ(held(group).tbekwgrp, static_cast<vs_kwgrp_t>(7)) << group;

  change.tbename = {};
  ASSERT_EQ(kfgr__vs_tbeinfo_set(change).ok, 1u);
  for (uint32_t group : {1u, 7u, 6u}) EXPECT_EQ(name(held(group)), "") << group;
  // An empty name for an entry that has none changes nothing and succeeds.
  {
    const auto unnamed = census();
    const auto again = kfgr__vs_tbeinfo_set(change);
    EXPECT_EQ(again.ok, 1u) << again.errorinfo.code;
    EXPECT_EQ(census(), unnamed);
  }
  std::memcpy(change.tbename.tbename, "Again", 5);
  ASSERT_EQ(kfgr__vs_tbeinfo_set(change).ok, 1u);
  for (uint32_t group : {1u, 7u, 6u}) EXPECT_EQ(name(held(group)), "Again") << group;

  const auto before = census();
  vs_tbeinfo_t unknown = change;
  std::memcpy(unknown.tbekw.kw, "7199", 4);
  EXPECT_EQ(kfgr__vs_tbeinfo_set(unknown).errorinfo.code, 8u);
  EXPECT_EQ(census(), before);
}

// A name for an external destination without a speed-dial number needs both its name and its
// number group: lacking either, it is refused and nothing is written.
TEST_F(Book, ExternalNameNeedsItsNameAndItsGroup) {
  vs_tbeinfo_t e{};
  e.tbetype = VS_TBETYPE_EXTERN;
  std::memcpy(e.tbename.tbename, "Office", 6);
  std::memcpy(e.tbedialnr.tbedialnr, "0301234", 7);
  std::memcpy(e.tbebelkz.tlnrnr, "0", 1);
  e.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(1);
  const uint32_t base = 0x2 | 0x8 | 0x80;  // type, number, seizure code
  const auto before = census();
  for (uint32_t mask : {base, base | 0x4, base | 0x1000}) {
    SCOPED_TRACE(mask);
    e.tbemask = mask;
    EXPECT_EQ(kfgr__vs_tbeinfo_add(e).errorinfo.code, 6u);
  }
  EXPECT_EQ(census(), before);
  e.tbemask = base | 0x4 | 0x1000;
  auto made = kfgr__vs_tbeinfo_add(e);
  EXPECT_EQ(made.ok, 1u) << made.errorinfo.code;
}

// A search by name starts at the name asked for.
TEST_F(Book, SearchByNameStartsAtTheName) {
  const char* names[] = {"Berta", "Carla", "Dora"};
  const char* numbers[] = {"261", "262", "263"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(kfgr__vs_eg_create2(info(digital_id_, 1, 1, numbers[i])).ok, 1u);
    ASSERT_EQ(kfgr__vs_tbeinfo_add(internal(numbers[i], names[i])).ok, 1u);
  }
  for (const auto& [asked, first] : {std::pair<const char*, const char*>{"Carla", "Carla"}, {"Cz", "Dora"},
                                     {"Dora", "Dora"}}) {
    SCOPED_TRACE(asked);
    vs_tbesearchbyname_arg_t arg{};
    arg.tbecount = 1;
    arg.tbemask = 0x1000 | 0x4 | 0x2;
    arg.tbetype = VS_TBETYPE_ALL;
    arg.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(1);
    std::memcpy(arg.tbename.tbename, asked, std::strlen(asked));
    auto r = kfgr__vs_tbesearchbyname(arg);
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    ASSERT_EQ(r.value.tbenamelistcount, 1u);
    EXPECT_EQ(std::string(r.value.tbeinfo[0].tbename.tbename), first);
    EXPECT_EQ(std::string(r.value.tbeinfo[0].tbedialnr.tbedialnr, 3), numbers[first[0] - 'B']);
  }
}

// An external speed-dial entry changed through its number: a destination number another entry
// holds is refused as an entry that exists already (as at New), and nothing changes; a change
// that keeps the number does not move the destination, so it does not ask again for a seizure
// code the system has since taken away.
TEST_F(Book, ExternalEntryKeepsOrRefusesItsDestinationNumber) {
  auto external = [](const char* kw, const char* number, const char* name) {
    vs_tbeinfo_t e{};
    e.tbemask = 0x2 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80;
    e.tbetype = VS_TBETYPE_EXTERN;
    std::memcpy(e.tbename.tbename, name, std::strlen(name));
    std::memcpy(e.tbedialnr.tbedialnr, number, std::strlen(number));
    std::memcpy(e.tbekw.kw, kw, std::strlen(kw));
    std::memcpy(e.tbebelkz.tlnrnr, "0", 1);
    e.tbekwgrp = static_cast<vs_kwgrp_t>(2);
    return e;
  };
  auto held = [](const char* kw) {
    vs_tbesearchbykw_arg_t q{};
    q.tbecount = 1;
    q.tbemask = 0x1020;
    q.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(1);
    std::memcpy(q.tbekw.kw, kw, std::strlen(kw));
    auto found = kfgr__vs_tbesearchbykw(q);
    EXPECT_EQ(found.ok, 1u);
    EXPECT_EQ(found.value.tbeinfolistcount, 1u) << kw;
    return found.value.tbeinfo[0];
  };
  // A refused change of entry 7202 writes nothing and leaves its number as it was.
  auto refused = [&](const vs_tbeinfo_t& change, u_int code) {
    const auto before = census();
    const auto r = kfgr__vs_tbeinfo_set(change);
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.errorinfo.code, code);
    EXPECT_EQ(census(), before);
    EXPECT_EQ(std::string(held("7202").tbedialnr.tbedialnr), "0302222");
  };
  ASSERT_EQ(kfgr__vs_tbeinfo_add(external("7201", "0301111", "Anna")).ok, 1u);
  ASSERT_EQ(kfgr__vs_tbeinfo_add(external("7202", "0302222", "Bert")).ok, 1u);

  {
    SCOPED_TRACE("a number another entry holds");
    refused(external("7202", "0301111", "Bert"), 4u);
  }

  // The seizure code "0" goes; a new name on the same number is still taken, a new number (as at
  // New) is refused for the seizure code and nothing changes.
  ASSERT_EQ(kfgr_rnr_delete(1, "0"), 0u);
  const auto renamed = kfgr__vs_tbeinfo_set(external("7202", "0302222", "Berta"));
  EXPECT_EQ(renamed.ok, 1u) << renamed.errorinfo.code;
  EXPECT_EQ(std::string(held("7202").tbename.tbename), "Berta");
  SCOPED_TRACE("a new number without the seizure code");
  refused(external("7202", "0303333", "Berta"), 5u);
}

// Two speed-dial entries to the same number with the same name share its destination and name
// records. A change of one leaves the other as it was: a new number (with or without a new name)
// gives the changed entry records of its own, an empty name takes the name from it alone, and
// what the shared destination cannot take besides the other entry (another name, another group,
// a number another destination holds) is refused and writes nothing; clearing the other entry
// takes the name only when no entry has it any more. A name for the destination alone (no
// speed-dial number) stays where it is when a speed dial on it moves or is cleared.
TEST_F(Book, SpeedDialSharingADestinationChangesAloneAndLeavesTheOtherEntry) {
  // No name (nullptr): the change gives none and the entry keeps the one it has.
  auto speed_dial = [](const std::string& kw, const std::string& number, const char* name, int group = 2) {
    vs_tbeinfo_t e{};
    e.tbemask = 0x2 | 0x8 | 0x20 | 0x40 | 0x80 | (name ? 0x4 : 0);
    e.tbetype = VS_TBETYPE_EXTERN;
    if (name) std::memcpy(e.tbename.tbename, name, std::strlen(name));
    std::memcpy(e.tbedialnr.tbedialnr, number.data(), number.size());
    std::memcpy(e.tbekw.kw, kw.data(), kw.size());
    std::memcpy(e.tbebelkz.tlnrnr, "0", 1);
    e.tbekwgrp = static_cast<vs_kwgrp_t>(group);
    return e;
  };
  // "name=code+digits" of a speed-dial entry as its number in group 1 reads it, with "/group"
  // for a speed-dial group; its numbers in groups 7 and 6 read the same or are told apart.
  auto shown = [](const std::string& kw) {
    auto in_group = [&](int group) {
      vs_tbesearchbykw_arg_t q{};
      q.tbecount = 1;
      q.tbemask = 0x1020;
      q.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(group);
      std::memcpy(q.tbekw.kw, kw.data(), kw.size());
      auto found = kfgr__vs_tbesearchbykw(q);
      if (!found.ok || found.value.tbeinfolistcount != 1 ||
          std::string(found.value.tbeinfo[0].tbekw.kw, strnlen(found.value.tbeinfo[0].tbekw.kw, 7)) != kw)
        return std::string("none");
      const vs_tbeinfo_t& h = found.value.tbeinfo[0];
      const std::string name =
          (h.tbemask & 0x4) ? std::string(h.tbename.tbename, strnlen(h.tbename.tbename, 16)) : "";
      return name + "=" + std::string(h.tbebelkz.tlnrnr, strnlen(h.tbebelkz.tlnrnr, 4)) +
             std::string(h.tbedialnr.tbedialnr, strnlen(h.tbedialnr.tbedialnr, 24)) +
             ((h.tbemask & 0x40) && h.tbekwgrp ? "/" + std::to_string(h.tbekwgrp) : "");
    };
    std::string text = in_group(1);
    for (int group : {7, 6})
      if (const std::string other = in_group(group); other != text)
        text += " (group " + std::to_string(group) + ": " + other + ")";
    return text;
  };
  // The name of the destination 0 + digits: "gone" without the destination, "" without a name.
  auto destination_name = [](const std::string& digits) {
    kfgr_extziel_key_t key{};
    std::memcpy(key.digits, digits.data(), digits.size());
    std::memcpy(key.belkz, "0", 1);
    uint8_t name[DBX__R09101_TBUCH_SIZE];
    const uint32_t st = kfgr_extziel_name_get(key, name);
    return st == 6   ? std::string("gone")
           : st == 0 ? std::string(reinterpret_cast<const char*>(name + DBX__A09101_TB_NAME_OFFSET))
                     : std::string();
  };
  // The speed-dial group of the destination 0 + digits, which a later entry to it must take.
  auto destination_group = [](const std::string& digits) {
    kfgr_extziel_key_t key{};
    std::memcpy(key.digits, digits.data(), digits.size());
    std::memcpy(key.belkz, "0", 1);
    kfgr_extziel_sharing_t shared;
    const uint32_t st = kfgr_extziel_sharing(key, "", 0, shared);
    return st == 0 ? static_cast<int>(shared.group) : -static_cast<int>(st);
  };
  ASSERT_EQ(kfgr__vs_tbeinfo_add(speed_dial("7399", "0309999", "Cora")).ok, 1u);
  // Numbers and readings with # for the case's own digit.
  const struct {
    const char* what;
    const char* number;
    const char* name;
    int group;
    uint32_t refused;  // 0: taken
    const char* after;
    const char* left;  // the shared destination's name once the other entry is cleared
  } cases[] = {
      {"a new number", "030#2222", "Anna", 2, 0, "Anna=0030#2222/2", "gone"},
      {"a new number and name", "030#2222", "Bert", 2, 0, "Bert=0030#2222/2", "gone"},
      {"a new number in another group", "030#2222", "Anna", 5, 0, "Anna=0030#2222/5", "gone"},
      {"a new number in the last group, no name given", "030#2222", nullptr, 49, 0, "Anna=0030#2222/49", "gone"},
      {"an empty name", "030#1111", "", 2, 0, "=0030#1111/2", ""},
      {"nothing new", "030#1111", "Anna", 2, 0, "Anna=0030#1111/2", "Anna"},
      {"a number of one digit", "5", "Anna", 2, 0, "Anna=05/2", "gone"},
      {"another name on the shared number", "030#1111", "Bert", 2, 4, "Anna=0030#1111/2", "Anna"},
      {"another group on the shared number", "030#1111", "Anna", 5, 6, "Anna=0030#1111/2", "Anna"},
      {"a number another destination holds", "0309999", "Anna", 2, 4, "Anna=0030#1111/2", "Anna"},
      {"a number with a letter", "030#x222", "Anna", 2, 6, "Anna=0030#1111/2", "Anna"},
      {"no number", "", "Anna", 2, 6, "Anna=0030#1111/2", "Anna"},
  };
  int round = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case on its own pair 73#1 and 73#2 to 030#1111, # two digits of its own.
    const std::string digits = std::to_string(++round);
    auto own = [&](std::string text) {
      for (size_t at; (at = text.find('#')) != std::string::npos;) text.replace(at, 1, digits);
      return text;
    };
    const std::string first = own("73#1"), second = own("73#2"), shared = own("030#1111");
    ASSERT_EQ(kfgr__vs_tbeinfo_add(speed_dial(first, shared, "Anna")).ok, 1u);
    ASSERT_EQ(kfgr__vs_tbeinfo_add(speed_dial(second, shared, "Anna")).ok, 1u);
    const auto before = census();
    const auto set = kfgr__vs_tbeinfo_set(speed_dial(second, own(c.number), c.name, c.group));
    if (c.refused) {
      EXPECT_EQ(set.ok, 0u);
      EXPECT_EQ(set.errorinfo.code, c.refused);
      EXPECT_EQ(census(), before);
    } else {
      EXPECT_EQ(set.ok, 1u) << set.errorinfo.code;
      EXPECT_EQ(destination_group(own(c.number)), c.group);
    }
    EXPECT_EQ(shown(second), own(c.after));
    EXPECT_EQ(shown(first), "Anna=0" + shared + "/2");
    // The entry left on the shared records is cleared on its own; the changed one stays.
    ASSERT_EQ(kfgr__vs_tbeinfo_clear(speed_dial(first, shared, "Anna")).ok, 1u);
    EXPECT_EQ(shown(first), "none");
    EXPECT_EQ(shown(second), own(c.after));
    EXPECT_EQ(destination_name(shared), c.left);
    // Cleared too (with its name or without), it takes the last records with it.
    const auto cleared = kfgr__vs_tbeinfo_clear(speed_dial(second, own(c.refused ? "030#1111" : c.number), "Anna"));
    ASSERT_EQ(cleared.ok, 1u) << cleared.errorinfo.code;
    EXPECT_EQ(shown(second), "none");
    EXPECT_EQ(destination_name(shared), "gone");
    if (!c.refused) EXPECT_EQ(destination_name(own(c.number)), "gone");
  }
  EXPECT_EQ(shown("7399"), "Cora=00309999/2");

  // The other entry, made after it, with its number in group 1 alone (cleared in groups 7 and 6)
  // still shares the destination: the move leaves it where it was.
  ASSERT_EQ(kfgr__vs_tbeinfo_add(speed_dial("7372", "0307000", "Anna")).ok, 1u);
  ASSERT_EQ(kfgr__vs_tbeinfo_add(speed_dial("7371", "0307000", "Anna")).ok, 1u);
  for (int group : {7, 6}) {
    vs_tbeinfo_t in_group = speed_dial("7371", "0307000", "Anna");
    in_group.tbemask |= 0x1000;
    in_group.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(group);
    ASSERT_EQ(kfgr__vs_tbeinfo_clear(in_group).ok, 1u) << group;
  }
  ASSERT_EQ(shown("7371"), "Anna=00307000/2 (group 7: none) (group 6: none)");
  const auto alone = kfgr__vs_tbeinfo_set(speed_dial("7372", "0307001", "Anna"));
  ASSERT_EQ(alone.ok, 1u) << alone.errorinfo.code;
  EXPECT_EQ(shown("7372"), "Anna=00307001/2");
  EXPECT_EQ(shown("7371"), "Anna=00307000/2 (group 7: none) (group 6: none)");

  // Eleven entries to one destination have more numbers (33) than one read lists (32): the
  // numbers left out are taken as entries that have the name too, so that a rename of the named
  // entry among ten without a name is refused as at New and nothing changes.
  ASSERT_EQ(kfgr__vs_tbeinfo_add(speed_dial("7360", "0306000", "Anna")).ok, 1u);
  for (int i = 1; i <= 10; ++i)
    ASSERT_EQ(kfgr__vs_tbeinfo_add(speed_dial("73" + std::to_string(60 + i), "0306000", "")).ok, 1u) << i;
  {
    const auto before = census();
    const auto renamed = kfgr__vs_tbeinfo_set(speed_dial("7360", "0306000", "Bert"));
    EXPECT_EQ(renamed.ok, 0u);
    EXPECT_EQ(renamed.errorinfo.code, 4u);
    EXPECT_EQ(census(), before);
    EXPECT_EQ(shown("7360"), "Anna=00306000/2");
  }

  // A speed-dial number that a connection configuration hangs on keeps its records: its move to
  // a new number is refused as in use, and nothing changes.
  ASSERT_EQ(kfgr__vs_tbeinfo_add(speed_dial("7391", "0308111", "Anna")).ok, 1u);
  ASSERT_EQ(kfgr__vs_tbeinfo_add(speed_dial("7392", "0308111", "Anna")).ok, 1u);
  uint8_t tvc[DBX__R08001_TLN_VERB_CFG_SIZE] = {};
  platform::put_u32(tvc, DBX__A08001_QUELL_ID_OFFSET, 77);
  uint8_t tvc_key[DBX__C08001_TLN_VERB_CFG_LENGTH] = {};
  std::memcpy(tvc_key, tvc, 6);  // source id, connection kind, call-back variant
  ASSERT_EQ(dbv080__01_crt_tvc(tvc, client()), 0u);
  uint8_t number[10] = {1, '7', '3', '9', '2'};
  ASSERT_EQ(dbv080__04_conn_tvc_to_rnr_q(tvc_key, number, client()), 0u);
  {
    const auto before = census();
    const auto set = kfgr__vs_tbeinfo_set(speed_dial("7392", "0308222", "Anna"));
    EXPECT_EQ(set.ok, 0u);
    EXPECT_EQ(set.errorinfo.code, 4u);
    EXPECT_EQ(census(), before);
    EXPECT_EQ(shown("7392"), "Anna=00308111/2");
    EXPECT_EQ(shown("7391"), "Anna=00308111/2");
  }
  // What the entries do not share (its line access and type of call) is written on its own
  // numbers in place, though the connection configuration hangs on them.
  {
    vs_tbeinfo_t access = speed_dial("7392", "0308111", "Anna");
    access.tbemask |= 0x200 | 0x400;
    access.tbeprot = static_cast<vs_tbeprot_t>(255);
    access.tbetalk = static_cast<vs_tbetalk_t>(1);
    const auto set = kfgr__vs_tbeinfo_set(access);
    EXPECT_EQ(set.ok, 1u) << set.errorinfo.code;
    for (const char* kw : {"7392", "7391"}) {
      vs_tbesearchbykw_arg_t q{};
      q.tbecount = 1;
      q.tbemask = 0x1020;
      q.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(1);
      std::memcpy(q.tbekw.kw, kw, 4);
      const auto found = kfgr__vs_tbesearchbykw(q);
      ASSERT_EQ(found.value.tbeinfolistcount, 1u) << kw;
      const bool changed = kw[3] == '2';
      EXPECT_EQ(found.value.tbeinfo[0].tbeprot, static_cast<vs_tbeprot_t>(changed ? 255 : 15)) << kw;
      EXPECT_EQ(found.value.tbeinfo[0].tbetalk, static_cast<vs_tbetalk_t>(changed ? 1 : 22)) << kw;
    }
    EXPECT_EQ(shown("7392"), "Anna=00308111/2");
  }

  // A name for the destination 0 + 301234 without speed-dial number, and a speed dial on it (of
  // no group, as the destination).
  vs_tbeinfo_t other{};
  other.tbemask = 0x2 | 0x4 | 0x8 | 0x80;
  other.tbetype = VS_TBETYPE_OTHER;
  std::memcpy(other.tbename.tbename, "Dora", 4);
  std::memcpy(other.tbedialnr.tbedialnr, "301234", 6);
  std::memcpy(other.tbebelkz.tlnrnr, "0", 1);
  ASSERT_EQ(kfgr__vs_tbeinfo_add(other).ok, 1u);
  ASSERT_EQ(kfgr__vs_tbeinfo_add(speed_dial("7381", "301234", "Dora", 0)).ok, 1u);  // its group: none
  const auto moved = kfgr__vs_tbeinfo_set(speed_dial("7381", "305678", "Dora", 0));
  ASSERT_EQ(moved.ok, 1u) << moved.errorinfo.code;
  EXPECT_EQ(shown("7381"), "Dora=0305678");
  EXPECT_EQ(destination_name("301234"), "Dora") << "the destination's own name is still there";
  // Cleared, a speed dial on it leaves it too.
  ASSERT_EQ(kfgr__vs_tbeinfo_add(speed_dial("7382", "301234", "Dora", 0)).ok, 1u);
  ASSERT_EQ(kfgr__vs_tbeinfo_clear(speed_dial("7382", "301234", "Dora", 0)).ok, 1u);
  EXPECT_EQ(destination_name("301234"), "Dora");
}

}  // namespace
