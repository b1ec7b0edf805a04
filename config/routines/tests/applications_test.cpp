// Voice applications: ACD groups and agents, voice-mail modules, voice boxes and the voice mail's
// files and languages, against a real database.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dbv/recaccess.h"
#include "kfgr/applications.h"
#include "kfgr/features.h"
#include "kfgr/users.h"
#include "records.h"
#include "terminals_fixture.h"

namespace {

using platform::get_u16;
using platform::get_u32;

// Each test starts with three terminals, numbers 201 to 203, and hangs its agents, boxes and
// forwardings on them. Some helpers go through the kfgr routines under test; others use the dbv
// record routines directly, to set up or inspect states that the kfgr routines do not offer as
// such. The dbv calls report success as 0, the kfgr calls as ok == 1, so the two kinds of check
// must not be mixed up.
class Applications : public TerminalsDatabase {
 protected:
  void SetUp() override {
    TerminalsDatabase::SetUp();
    // The first element has to spell out std::pair, because it alone fixes the element type of the
    // braced list; the other braces are then converted to that type.
    for (auto [annr, number] : {std::pair{1u, "201"}, {2u, "202"}, {3u, "203"}}) {
      auto r = kfgr__vs_eg_create2(info(digital_id_, annr, 1, number, 6));
      ASSERT_EQ(r.ok, 1u) << number << ": " << r.errorinfo.code;
      // The telephone has reported its model (hardware type 6: function keys 2-9).
      uint8_t key[4];
      // The return value and found are two separate answers, so key is used only when both are
      // true. The terminal's four-byte key is then what the dbv call for the hardware type needs,
      // since it does not take the number.
      uint32_t found = 0;
      ASSERT_TRUE(kfgr_rnr_owner_get(1, number, key, &found) && found);
      uint8_t hw = 6;
      ASSERT_EQ(dbv040__08_set_eg_hw_eg_typ(key, &hw, client()), 0u);
    }
  }

  // Starts from the routine's own default, so that a test states just the fields it cares about.
  // Name and number are copied without a terminating zero into fields cleared beforehand,
  // otherwise the tail of a longer default would remain. There is no length check: the caller must
  // pass texts that fit their fields.
  static vs_acdgrpinfo2_t group(const char* name, const char* number) {
    vs_acdgrpinfo2_t g = kfgr__vs_acdgrpinfo2_default().value;
    std::memset(g.name.acdgrpname, 0, sizeof g.name.acdgrpname);
    std::memcpy(g.name.acdgrpname, name, std::strlen(name));
    std::memset(g.grprnr.tlnrnr, 0, 4);
    std::memcpy(g.grprnr.tlnrnr, number, std::strlen(number));
    return g;
  }
  // Uses EXPECT because googletest's ASSERT macros return without a value and cannot stand in a
  // function that returns an id. After a failure the test therefore goes on with whatever id the
  // refused call carried.
  uint32_t create_group(const char* name, const char* number) {
    auto r = kfgr__vs_acdgrp_create2(group(name, number));
    EXPECT_EQ(r.ok, 1u) << name << ": " << r.errorinfo.code;
    return id_of(r.value.grpid);
  }
  // Builds an agent that the create routine accepts. Role 1 is an agent, 2 a supervisor and 3
  // both. acdagst 1 means switched out, and a supervisor gets it here because one that is switched
  // in is refused with 339. acdagprot is 1 for both roles, as an unprotected supervisor is refused
  // with 398.
  static kfgr_acdagentinfo2_t agent(const char* number, uint32_t role = 1) {
    kfgr_acdagentinfo2_t a{};
    std::memcpy(a.rnr, number, std::strlen(number));
    a.grp[0].acdagrol = role;
    a.grp[0].acdagacsw = 1;
    a.grp[0].acdagprot = 1;
    a.grp[0].acdagst = role == 2 ? 1 : 0;
    return a;
  }
  // The user record behind a user id.
  std::vector<uint8_t> user(uint32_t uid) {
    // The buffer has the full size of the user record, because the read fills it whole and the
    // callers pick fields out of it by their DBX offsets.
    std::vector<uint8_t> u(DBX__R24101_BENUTZER_SIZE);
    EXPECT_EQ(dbv241__01_get_benutzer(&uid, u.data(), client()), 0u);
    return u;
  }
  // The functions of the function keys of a terminal, by position.
  std::vector<std::pair<uint32_t, vs_talminfo2_t>> functions(uint32_t egid) {
    // Gives one pair per function entry, so a key that holds two functions appears twice with the
    // same position. A terminal without functions gives an empty vector, and so does an id list
    // that cannot be read.
    std::vector<std::pair<uint32_t, vs_talminfo2_t>> out;
    auto ids = kfgr__vs_taidlist_get(id(egid));
    if (!ids.ok) return out;
    // The ids are copied out first, so the loop does not depend on the returned list while it
    // calls further routines.
    std::vector<vs_id_t> keys(ids.value.vs_taidlist_t_val, ids.value.vs_taidlist_t_val + ids.value.vs_taidlist_t_len);
    for (const vs_id_t& k : keys) {
      auto t = kfgr__vs_tainfo2_get(k);
      // Type 9 is the function key; only that type has its function list read here. Other types,
      // such as the line keys 2 and 3 used in the refusal test, are passed over.
      if (!t.ok || t.value.typ != 9) continue;
      for (uint32_t i = 0; i < t.value.ftaattr.infolist.vs_talminfo2list_t_len; ++i)
        out.push_back({t.value.pos, t.value.ftaattr.infolist.vs_talminfo2list_t_val[i]});
    }
    return out;
  }
  // Switches a system feature on (its record exists) or off.
  void feature(uint16_t f, bool on) {
    // Looks before it writes, so switching to the state the feature already has does nothing
    // instead of failing on a second create or a delete of a missing record. The same call can
    // thus be repeated freely within a test.
    uint8_t rec[DBX__R00501_LM_SIZE] = {};
    const bool present = dbv005__01_get_lm(&f, rec, client()) == 0;
    if (on && !present) {
      platform::put_u16(rec, DBX__A00501_LM_NAME_OFFSET, f);
      ASSERT_EQ(dbv005__01_crt_lm(rec, client()), 0u);
    }
    if (!on && present) {
      ASSERT_EQ(dbv005__01_del_lm(&f, client()), 0u);
    }
  }
  // The live forwarding of a number of a kind, as "connection:destination" ("" when none).
  static std::string live(const char* number, uint32_t kind) {
    // The kinds used in these tests are 1 for busy, 2 for after a time, 3 for immediately and 5
    // for the greeting text.
    kfgr_umltg_get_req_t req{};
    req.kind = kind;
    req.number_flag = 1;
    std::memcpy(req.number, number, std::strlen(number));
    auto r = kfgr_aktlmumltg_ziel_get(req);
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    // A connection of 0 means that no forwarding is set, which becomes the empty string. Otherwise
    // the connection is 1 for internal, 2 for external and 3 for both, so an internal forwarding
    // to 201 reads "1:201".
    return r.value.verbart ? std::to_string(r.value.verbart) + ":" + r.value.ziel : "";
  }
  // Writes (destination given) or clears a live forwarding the way the active features do.
  static void live_put(const char* number, uint32_t kind, uint32_t connection, const char* destination) {
    // A null destination selects action 2, which clears, and leaves the destination field all
    // zeros; any other destination selects action 1. Both cases name the forwarding by its kind
    // and number, so clearing one kind leaves the other kinds of that number alone.
    kfgr_umltg_set_req_t req{};
    req.action = destination ? 1 : 2;
    req.kind = kind;
    req.verbart = connection;
    req.ziel_flag = 1;
    if (destination) std::memcpy(req.ziel, destination, std::strlen(destination));
    req.number_flag = 1;
    std::memcpy(req.number, number, std::strlen(number));
    auto r = kfgr_aktlmumltg_ziel_set(req);
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  }
  uint32_t egid_of(const char* number) {
    vs_tlnrnr_t rnr{};
    std::memcpy(rnr.tlnrnr, number, std::strlen(number));
    auto r = kfgr__vs_eginfo2_find(rnr);
    EXPECT_EQ(r.ok, 1u) << number;
    return id_of(r.value.egid);
  }
};

// ---- ACD groups --------------------------------------------------------------------------------

TEST_F(Applications, AcdGroupRoundTripsAndItsForwardingsAreKept) {
  // The fields set here differ from one another in type and value, so a field that is stored in
  // the wrong place shows up in the read below.
  vs_acdgrpinfo2_t in = group("Sales", "600");
  in.warteplanz = 5;
  in.wszeit = 40;
  in.moh = VS_ACDGRPMOH_K2;
  std::memcpy(in.rnrbegrtext.zielrnr, "201", 3);
  in.vbrnrbegrtext = VS_VERBINDUNGSART_INTERN;
  auto made = kfgr__vs_acdgrp_create2(in);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  // The test never sets begrtext itself. The routine reports it as JA for a greeting number that
  // has a connection kind; the forwarding test further down shows it turning to NEIN when the kind
  // is taken away.
  EXPECT_EQ(made.value.begrtext, VS_ACDGRPBEGRTEXT_JA);
  auto got = kfgr__vs_acdgrpinfo2_get(made.value.grpid);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  // Only as many bytes as the expected text has are compared, because the fields have a fixed
  // width and the comparison should not rest on a terminating zero.
  EXPECT_EQ(std::string(got.value.name.acdgrpname, 5), "Sales");
  EXPECT_EQ(std::string(got.value.grprnr.tlnrnr, 3), "600");
  EXPECT_EQ(got.value.warteplanz, 5u);
  EXPECT_EQ(got.value.queue, VS_ACDGRPQUEUE_JA);
  EXPECT_EQ(got.value.wszeit, 40u);
  EXPECT_EQ(got.value.moh, VS_ACDGRPMOH_K2);
  EXPECT_EQ(got.value.begrtext, VS_ACDGRPBEGRTEXT_JA);
  EXPECT_EQ(std::string(got.value.rnrbegrtext.zielrnr), "201");
  EXPECT_EQ(got.value.agentanz, 0u);
  // Music on hold from a channel switches the per-tenant feature on.
  uint16_t feature = 97;
  uint8_t lm[16] = {};
  EXPECT_EQ(dbv005__01_get_lm(&feature, lm, client()), 0u);
  // The group's number leads to a hunt group of type 10.
  EXPECT_EQ(kfgr_sas_typ_get("600").value, 10u);
}

TEST_F(Applications, FortyFirstAcdGroupIsRefusedAndAFreedIndexIsReused) {
  std::vector<uint32_t> ids;
  // The forty groups take the numbers 700 to 739 and are made in index order, so ids[3] belongs to
  // index 3.
  for (int i = 0; i < 40; ++i) {
    std::string name = "G" + std::to_string(i);
    ids.push_back(create_group(name.c_str(), std::to_string(700 + i).c_str()));
  }
  // The census is taken after the forty groups and compared after the refusal: a refused creation
  // must not leave a hunt group, a user group or any other part of a group behind.
  auto census_before = census();
  auto refused = kfgr__vs_acdgrp_create2(group("Extra", "800"));
  EXPECT_EQ(refused.ok, 0u);
  EXPECT_EQ(refused.errorinfo.code, 14u);
  EXPECT_EQ(census(), census_before);
  // Frees an index in the middle, not the last one, so the next creation shows that the gap is
  // filled and not merely the end extended.
  ASSERT_EQ(kfgr__vs_acdgrp_delete(id(ids[3])).ok, 1u);
  uint32_t again = create_group("Extra", "800");
  uint8_t block[44 + 4 + 20];
  ASSERT_EQ(dbv240__02_get_gruppe_ass_acd(&again, block, client()), 0u);
  // The ACD part of the block starts at byte 48, behind the first 44 + 4 bytes, hence the 48 added
  // to the field offset. The new group must have taken index 3, the one that was just freed.
  EXPECT_EQ(get_u16(block, 48 + DBX__A24601_ACD_GRP_NR_OFFSET), 3u);
}

TEST_F(Applications, AcdGroupChecksSetTheirBits) {
  create_group("Taken", "610");
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the lambdas captures anything; an edit
    // that needs a local variable would not fit this table.
    void (*edit)(vs_acdgrpinfo2_t&);
    uint32_t bits;
  };
  // Each row changes one valid group in one respect and gives the exact result expected. The
  // comparison is for equality, so a row also fails when a bit too many is set. 21 waiting places
  // and 301 for the wrap-up time are refused values, and the two rows with a time of zero show
  // that the time counts only when a destination goes with it.
  const Case cases[] = {
      {"valid", [](vs_acdgrpinfo2_t&) {}, 0},
      {"queue", [](vs_acdgrpinfo2_t& g) { g.warteplanz = 21; }, 0x4},
      {"wrap-up", [](vs_acdgrpinfo2_t& g) { g.nachbearbzeit = 301; }, 0x8},
      {"own number as destination", [](vs_acdgrpinfo2_t& g) { std::memcpy(g.rufumlsof.zielrnr, "620", 3); }, 0x200},
      {"unknown destination", [](vs_acdgrpinfo2_t& g) { std::memcpy(g.rufumlsofbb.zielrnr, "999", 3); }, 0x40},
      {"time zero with forwarding", [](vs_acdgrpinfo2_t& g) {
         std::memcpy(g.rufumlnz.zielrnr, "201", 3);
         g.wrzeitws = 0;
       }, 0x2000},
      {"time zero without forwarding", [](vs_acdgrpinfo2_t& g) { g.wrzeitws = 0; }, 0},
      {"connection without destination", [](vs_acdgrpinfo2_t& g) { g.vbrufumlsofgs = VS_VERBINDUNGSART_INTERN; }, 0x80},
      {"name taken", [](vs_acdgrpinfo2_t& g) { std::memcpy(g.name.acdgrpname, "Taken", 5); }, 0x1},
      {"blank name", [](vs_acdgrpinfo2_t& g) { g.name.acdgrpname[0] = ' '; }, 0x1},
      {"number taken", [](vs_acdgrpinfo2_t& g) { std::memcpy(g.grprnr.tlnrnr, "201", 3); }, 0x2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row starts again from an acceptable group whose name and number are not in use, so a
    // bit can only come from the row's own edit. "Taken" is as long as "Fresh" and replaces it
    // fully.
    vs_acdgrpinfo2_t g = group("Fresh", "620");
    c.edit(g);
    // Mode 1 checks the record as a new group; mode 2, used further down, checks it as a change to
    // an existing one and so does not count the group's own name and number as taken.
    auto r = kfgr__vs_acdgrpinfo2_check(1, g);
    ASSERT_EQ(r.ok, 1u);
    EXPECT_EQ(r.value, c.bits);
    // Whatever the bit, creation answers with the one code 12, so only the check tells the causes
    // apart. The rows with 0 are not created, because a real group on number 620 would make the
    // later rows fail as duplicates.
    if (c.bits) {
      EXPECT_EQ(kfgr__vs_acdgrp_create2(g).errorinfo.code, 12u);
    }
  }
}

TEST_F(Applications, AcdGroupRenameIsWhatTheReadShowsAndRenumberMovesTheNumber) {
  uint32_t gid = create_group("Old", "630");
  // The change starts from the record as read, since the set routine finds the group by the id
  // inside it and writes the other fields along with the edited ones.
  vs_acdgrpinfo2_t g = kfgr__vs_acdgrpinfo2_get(id(gid)).value;
  std::memset(g.name.acdgrpname, 0, 7);
  std::memcpy(g.name.acdgrpname, "New", 3);
  std::memcpy(g.grprnr.tlnrnr, "631", 3);
  g.btzus = VS_ACDGRPBTZUS_CLOSED;
  auto set = kfgr__vs_acdgrpinfo2_set(g);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  auto got = kfgr__vs_acdgrpinfo2_get(id(gid));
  EXPECT_EQ(std::string(got.value.name.acdgrpname, 3), "New");
  EXPECT_EQ(std::string(got.value.grprnr.tlnrnr, 3), "631");
  EXPECT_EQ(got.value.btzus, VS_ACDGRPBTZUS_CLOSED);
  // After the move the old number no longer leads to a hunt group, while the new one leads to the
  // same type 10 as before.
  EXPECT_EQ(kfgr_sas_typ_get("630").ok, 0u);
  EXPECT_EQ(kfgr_sas_typ_get("631").value, 10u);
  // A check of the unchanged record in mode 2 finds nothing; a missing group is refused.
  EXPECT_EQ(kfgr__vs_acdgrpinfo2_check(2, got.value).value, 0u);
  // A group that does not exist is a refusal with an error code, not a bit in the result, so a
  // caller has to look at ok before reading value.
  got.value.grpid = id(12345);
  EXPECT_EQ(kfgr__vs_acdgrpinfo2_check(2, got.value).errorinfo.code, 12u);
}

TEST_F(Applications, AcdGroupSearchPagesOfTenContinueAfterTheLastIndex) {
  // Twelve groups are two more than a page holds, so the second page has to be shorter than the
  // first.
  for (int i = 0; i < 12; ++i) create_group(("S" + std::to_string(i)).c_str(), std::to_string(640 + i).c_str());
  auto begin = kfgr__vs_acdgrpsearch_begin({VS_ACDGRPSEARCH_ALL, {}});
  ASSERT_EQ(begin.ok, 1u);
  // The cookie is copied into a buffer of the test's own, because the argument of the next call
  // only points at it and needs it to stay in place for the length of that call.
  std::vector<uint8_t> cookie(begin.value.cookie.cookie_val, begin.value.cookie.cookie_val + begin.value.cookie.cookie_len);
  vs_acdgrpsearch_next2_arg_t arg{{static_cast<u_int>(cookie.size()), reinterpret_cast<char*>(cookie.data())}, 25};
  auto page1 = kfgr__vs_acdgrpsearch_next2(arg);
  ASSERT_EQ(page1.ok, 1u);
  // 25 were asked for and 10 came: a page is capped at ten whatever the caller asks.
  EXPECT_EQ(page1.value.n, 10u);
  std::vector<uint8_t> next(page1.value.cookie.cookie.cookie_val,
                            page1.value.cookie.cookie.cookie_val + page1.value.cookie.cookie.cookie_len);
  // The second call passes the cookie that came with page one, not the one from begin. With twelve
  // groups and ten already given, two remain.
  arg = {{static_cast<u_int>(next.size()), reinterpret_cast<char*>(next.data())}, 10};
  auto page2 = kfgr__vs_acdgrpsearch_next2(arg);
  ASSERT_EQ(page2.ok, 1u);
  EXPECT_EQ(page2.value.n, 2u);
  EXPECT_EQ(kfgr__vs_acdgrpsearch_begin({VS_ACDGRPSEARCH_USER, id(999)}).errorinfo.code, 12u);
}

// ---- ACD agents --------------------------------------------------------------------------------

TEST_F(Applications, AgentGetsAUserThatCannotLogInAndTheGroupKey) {
  uint32_t gid = create_group("Help", "650");
  // A user already holds the login name "202": the agent's user takes "202(1)".
  uint8_t other[DBX__R24101_BENUTZER_SIZE] = {};
  // The user is written with the record routine and gets just an id and a login name, which is
  // enough to occupy "202" without tying the user to the telephone number.
  platform::put_u32(other, 0, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
  std::memcpy(other + DBX__A24101_LOGINNAME_OFFSET, "202", 3);
  ASSERT_EQ(dbv241__01_crt_benutzer(other, client()), 0u);

  auto made = kfgr__vs_acdagent_create2(agent("202"), gid);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  std::vector<uint8_t> u = user(made.value.uid);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(u.data() + DBX__A24101_LOGINNAME_OFFSET)), "202(1)");
  // No password is stored: the users routines refuse an empty password at login.
  auto read = kfgr__vs_userinfo2_get(made.value.uid);
  ASSERT_EQ(read.ok, 1u);
  // find_first_not_of returns npos only when all 32 bytes are zero, so this proves that nothing at
  // all is stored as a password.
  EXPECT_EQ(std::string(read.value.pwcrypted, 32).find_first_not_of('\0'), std::string::npos);
  EXPECT_EQ(get_u16(u.data(), DBX__A24101_APPL_ROLLE_OFFSET), 1u);

  // The terminal carries the group key (function 132 referring to the group's hunt group) on the
  // first free position of its list, and is a member of that hunt group.
  auto keys = functions(egid_of("202"));
  ASSERT_EQ(keys.size(), 1u);
  // Position 2 is the first function key of hardware type 6, which the fixture gave the terminal;
  // with another hardware type the expected position could differ.
  EXPECT_EQ(keys[0].first, 2u);
  EXPECT_EQ(static_cast<uint32_t>(keys[0].second.lm), 132u);
  auto group_read = kfgr__vs_acdgrpinfo2_get(id(gid));
  EXPECT_EQ(group_read.value.agentanz, 1u);
  auto agent_read = kfgr__vs_acdagentinfo2_get(made.value.uid);
  ASSERT_EQ(agent_read.ok, 1u);
  EXPECT_EQ(agent_read.value.grp[0].grpid, gid);
  EXPECT_EQ(agent_read.value.grp[0].acdagrol, 1u);
  EXPECT_EQ(agent_read.value.grp[0].acdagst, 0u);
  EXPECT_EQ(agent_read.value.egart, 6u);

  // Leaving the group removes the key and the hunt-group place, keeps the user and frees the number.
  ASSERT_EQ(kfgr__vs_acdagent_delete(made.value.uid, gid).ok, 1u);
  // The terminal had one function, the group key, so an empty list shows that the key was taken
  // off again.
  EXPECT_TRUE(functions(egid_of("202")).empty());
  EXPECT_EQ(kfgr__vs_acdgrpinfo2_get(id(gid)).value.agentanz, 0u);
  EXPECT_EQ(kfgr__vs_userinfo2_get(made.value.uid).ok, 1u);
  EXPECT_EQ(kfgr_rnrtab_contains("202", 15), 1u);
}

TEST_F(Applications, AgentChangesRoleAndClosingTheGroupSwitchesAgentsOut) {
  vs_acdgrpinfo2_t linear = group("Line", "655");
  // With the linear search the agents are expected to have ordinals in the order of their joining:
  // 201 gets 1, 202 gets 2.
  linear.agentsuchver = VS_ACDAGENTSUCHVER_LINEAR;
  auto made = kfgr__vs_acdgrp_create2(linear);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  const uint32_t gid = id_of(made.value.grpid);
  auto d = kfgr__vs_acdagentinfo2_default(gid);
  ASSERT_EQ(d.ok, 1u) << d.errorinfo.code;
  EXPECT_EQ(d.value.grp[0].ordinal, 1u);
  EXPECT_EQ(std::string(d.value.grp[0].grprnr, 3), "655");
  auto first = kfgr__vs_acdagent_create2(agent("201"), gid);
  ASSERT_EQ(first.ok, 1u) << first.errorinfo.code;
  auto second = kfgr__vs_acdagent_create2(agent("202"), gid);
  ASSERT_EQ(second.ok, 1u) << second.errorinfo.code;
  auto sup = kfgr__vs_acdagent_create2(agent("203", 2), gid);
  ASSERT_EQ(sup.ok, 1u) << sup.errorinfo.code;
  // After two agents and a supervisor the next ordinal is 3, not 4: a pure supervisor holds no
  // place in the hunt group and takes no ordinal.
  EXPECT_EQ(kfgr__vs_acdagentinfo2_default(gid).value.nextordinal, 3u);
  EXPECT_EQ(kfgr__vs_acdagentinfo2_get(second.value.uid).value.grp[0].ordinal, 2u);

  // The group's search lists the supervisor first, then the agents in their order.
  auto begin = kfgr__vs_acdagentsearch_begin(1, gid);
  ASSERT_EQ(begin.ok, 1u);
  auto page = kfgr__vs_acdagentsearch_next2(begin.value, 10);
  ASSERT_EQ(page.ok, 1u);
  ASSERT_EQ(page.value.count, 3u);
  EXPECT_EQ(page.value.agents[0].uid, sup.value.uid);
  EXPECT_EQ(page.value.agents[1].uid, first.value.uid);
  EXPECT_EQ(page.value.agents[2].uid, second.value.uid);

  // Closing the group switches its agents out.
  vs_acdgrpinfo2_t closed = kfgr__vs_acdgrpinfo2_get(this->id(gid)).value;
  // The closing is done on the whole record as read, so that the closed state is the only thing
  // that changes.
  closed.btzus = VS_ACDGRPBTZUS_CLOSED;
  ASSERT_EQ(kfgr__vs_acdgrpinfo2_set(closed).ok, 1u);
  // The agent was created with acdagst 0; the 1 read here was set by the change to the group, not
  // by a change to the agent.
  EXPECT_EQ(kfgr__vs_acdagentinfo2_get(first.value.uid).value.grp[0].acdagst, 1u);

  // An agent whose user group allows only agents cannot become a supervisor.
  kfgr_acdagentinfo2_t promote = kfgr__vs_acdagentinfo2_get(first.value.uid).value;
  promote.grp[0].acdagrol = 2;
  // The agent is also marked as switched out, so that the refusal 342 comes from the right of its
  // user group and not from the rule that a supervisor may not be switched in.
  promote.grp[0].acdagst = 1;
  EXPECT_EQ(kfgr__vs_acdagentinfo2_set(promote).errorinfo.code, 342u);

  // The supervisor becomes supervisor and agent: it joins the hunt group at the end and gets the key.
  kfgr_acdagentinfo2_t change = kfgr__vs_acdagentinfo2_get(sup.value.uid).value;
  change.grp[0].acdagrol = 3;
  // Role 3 may be switched in, unlike role 2, since this person now takes calls as well.
  change.grp[0].acdagst = 0;
  auto set = kfgr__vs_acdagentinfo2_set(change);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  auto keys = functions(egid_of("203"));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(keys[0].second.lm), 132u);
  // The count rises from two to three only now, as it counts hunt group members. The new member
  // goes to the end and so gets ordinal 3.
  EXPECT_EQ(kfgr__vs_acdgrpinfo2_get(this->id(gid)).value.agentanz, 3u);
  EXPECT_EQ(kfgr__vs_acdagentinfo2_get(sup.value.uid).value.grp[0].ordinal, 3u);
  EXPECT_EQ(get_u16(user(sup.value.uid).data(), DBX__A24101_APPL_ROLLE_OFFSET), 3u);
}

TEST_F(Applications, AgentRefusals) {
  uint32_t gid = create_group("Ref", "660");
  struct Case {
    const char* what;
    kfgr_acdagentinfo2_t a;
    uint32_t group, code;
  };
  // agent() builds a supervisor that is switched out and protected. Each of these copies breaks
  // one of the two rules and leaves the other kept, so the code returned belongs to one cause.
  kfgr_acdagentinfo2_t sup_in = agent("201", 2);
  sup_in.grp[0].acdagst = 0;
  kfgr_acdagentinfo2_t sup_unprot = agent("201", 2);
  sup_unprot.grp[0].acdagprot = 0;
  kfgr_acdagentinfo2_t monitor = agent("201", 1);
  monitor.grp[0].acdagmon = 1;
  // Number 160 is a line key of 201 shared by 203 (a multiple-line group); 202 rings in a ring
  // group.
  vs_tainfo2_t line = kfgr__vs_tainfo2_default(static_cast<vs_tatyp_t>(2)).value;
  // A key is addressed through its id, which is looked up by terminal and position. Position 6 on
  // 201 and position 7 on 203 are then the two places where number 160 appears.
  line.taid = kfgr__vs_taid_get({id(egid_of("201")), 6}).value;
  line.pos = 6;
  line.gtaattr.vorzug = static_cast<vs_vorzug_t>(1);
  std::memcpy(line.gtaattr.komrnr.tlnrnr, "160", 3);
  ASSERT_EQ(kfgr__vs_tainfo2_set(line).ok, 1u);
  // The second key is a copy of the first, so it keeps the number 160. Only type, id and position
  // are changed, which turns it into the sharing key on the other terminal.
  vs_tainfo2_t share = line;
  share.typ = static_cast<vs_tatyp_t>(3);
  share.taid = kfgr__vs_taid_get({id(egid_of("203")), 7}).value;
  share.pos = 7;
  ASSERT_EQ(kfgr__vs_tainfo2_set(share).ok, 1u);
  vs_sasinfo2_t ring{};
  std::memcpy(ring.sasrnr.tlnrnr, "861", 3);
  ring.sastyp = VS_SASTYP_MFREI;
  ring.sasart = VS_SASART_NORMOWA;
  ring.suchart = VS_SASSUCHART_LINEAR;
  ring.saszeitgeber = 30;
  auto ring_made = kfgr__vs_sas2_create(ring);
  ASSERT_EQ(ring_made.ok, 1u) << ring_made.errorinfo.code;
  // The member record names the terminal by its key, not by its number, so the key is filled in
  // from the owner of 202 before the member is added.
  kfgr_sas_member_t member{1, 0, 1, {}};
  uint32_t found = 0;
  ASSERT_TRUE(kfgr_rnr_owner_get(1, "202", member.key, &found) && found);
  ASSERT_EQ(kfgr_sas_tln_pos_update(member, id_of(ring_made.value.sasid), 0, 1).ok, 1u);
  const Case cases[] = {
      {"unknown group", agent("201"), 4242, 16},
      {"unknown number", agent("299"), gid, 335},
      {"hunt-group number", agent("660"), gid, 336},
      {"key of a multiple-line group", agent("160"), gid, 361},
      {"member of a ring group", agent("202"), gid, 345},
      {"supervisor switched in", sup_in, gid, 339},
      {"supervisor unprotected", sup_unprot, gid, 398},
      {"agent listening in", monitor, gid, 399},
  };
  // The census is taken once the line keys and the ring group are in place. A refused case must
  // leave no record, which is also why the cases can share group and numbers without disturbing
  // one another.
  auto before = census();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = kfgr__vs_acdagent_create2(c.a, c.group);
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.errorinfo.code, c.code);
  }
  EXPECT_EQ(census(), before);
}

TEST_F(Applications, AnAgentServesAtMostFiveGroups) {
  // The users' built-in group is given the agent right (a new database leaves it without ACD rights).
  uint32_t users_group = kfgr_usergrp_default_ids_get().value.role2;
  uint8_t agent_right = 2;
  // The right is set on the group of the users before the loop, because the same number joins
  // group after group and the limit should be the only thing that stops it.
  ASSERT_EQ(dbv240__04_set_konf_acd(&users_group, &agent_right, client()), 0u);
  for (int i = 0; i < 6; ++i) {
    uint32_t gid = create_group(("Five" + std::to_string(i)).c_str(), std::to_string(690 + i).c_str());
    auto r = kfgr__vs_acdagent_create2(agent("201"), gid);
    // The groups have the numbers 690 to 695. For i from 0 to 4 the joins succeed; i = 5 is the
    // sixth group and is refused with 337.
    if (i < 5) {
      EXPECT_EQ(r.ok, 1u) << i << ": " << r.errorinfo.code;
    } else {
      EXPECT_EQ(r.errorinfo.code, 337u);
    }
  }
}

TEST_F(Applications, DeletingAGroupRemovesItsAgentsButKeepsTheirUsers) {
  uint32_t gid = create_group("Gone", "670");
  // The group itself is already part of this census, so its own records appear below as minus one,
  // while the two users made later appear as plus two.
  auto before = census();
  auto a = kfgr__vs_acdagent_create2(agent("201"), gid);
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  auto s = kfgr__vs_acdagent_create2(agent("203", 2), gid);
  ASSERT_EQ(s.ok, 1u) << s.errorinfo.code;
  ASSERT_EQ(kfgr__vs_acdgrp_delete(id(gid)).ok, 1u);
  EXPECT_EQ(kfgr__vs_acdgrpinfo2_get(id(gid)).ok, 0u);
  EXPECT_TRUE(functions(egid_of("201")).empty());
  EXPECT_EQ(kfgr__vs_userinfo2_get(a.value.uid).ok, 1u);
  EXPECT_EQ(kfgr_sas_typ_get("670").ok, 0u);
  auto after = census();
  // What stays: the two users with their built-in group memberships and number links.
  EXPECT_EQ(records(after, DBX__R24101_BENUTZER), records(before, DBX__R24101_BENUTZER) + 2);
  // An ACD group consists of a user group, an ACD record and a hunt group. One of each goes, which
  // shows that the deletion takes the three together.
  EXPECT_EQ(records(after, DBX__R24001_BENUTZER_GRUPPE), records(before, DBX__R24001_BENUTZER_GRUPPE) - 1);
  EXPECT_EQ(records(after, DBX__R24601_ACD_GRUPPE), records(before, DBX__R24601_ACD_GRUPPE) - 1);
  EXPECT_EQ(records(after, DBX__R06001_SAS_GRP), records(before, DBX__R06001_SAS_GRP) - 1);
}

TEST_F(Applications, GroupWhoseNumberIsAVoiceBoxNumberIsNotDeleted) {
  uint32_t gid = create_group("Boxed", "680");
  uint8_t box[DBX__R24301_SPRACHBOX_SIZE] = {};
  // The box is put on the group's number with the record routines, since the aim is just the link
  // between the two. The box record needs no more than an id for that.
  platform::put_u32(box, 0, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
  ASSERT_EQ(dbv243__01_crt_sprachbox(box, client()), 0u);
  char n[9] = "680";
  ASSERT_EQ(dbv092__13_conn_rnr_to_ivmbox(kfgr::rec::RnrKey(1, n).bytes, box, client()), 0u);
  // The link must be found before the first record is removed: the refusal 368 has to leave the
  // group complete, and the census after it is compared with this one.
  auto before = census();
  auto r = kfgr__vs_acdgrp_delete(id(gid));
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 368u);
  EXPECT_EQ(census(), before);
}

// Clears the whole field before copying, so that a shorter number leaves no digits of an earlier
// one behind and the field can be read as a zero-terminated string.
void destination(vs_zielrnr_t& d, const char* number) {
  std::memset(d.zielrnr, 0, sizeof d.zielrnr);
  std::memcpy(d.zielrnr, number, std::strlen(number));
}

TEST_F(Applications, AcdGroupForwardingsLiveOnTheGroupNumberWithTheSavedOnesBehind) {
  for (uint16_t f : {26, 29, 30}) feature(f, true);
  // Taken after the features are on and before the group exists. The comparison at the end then
  // covers the whole life of the group, with the feature records counted on both sides.
  const auto before = lasting_census();
  vs_acdgrpinfo2_t in = group("Live", "610");
  // The destinations and connection kinds all differ, so each live entry can be traced to its
  // field: rufumlsof becomes kind 3 with 1:201, rufumlsofbb kind 1 with 3:202 and the greeting
  // number kind 5 with 2:203. rufumlnz is not set, so kind 2 stays empty.
  destination(in.rufumlsof, "201");
  in.vbrufumlsof = VS_VERBINDUNGSART_INTERN;
  destination(in.rufumlsofbb, "202");
  in.vbrufumlsofbb = VS_VERBINDUNGSART_INTEXT;
  destination(in.rnrbegrtext, "203");
  in.vbrnrbegrtext = VS_VERBINDUNGSART_EXTERN;
  auto made = kfgr__vs_acdgrp_create2(in);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  const vs_id_t gid = made.value.grpid;
  EXPECT_EQ(live("610", 1), "3:202");
  EXPECT_EQ(live("610", 2), "");
  EXPECT_EQ(live("610", 3), "1:201");
  EXPECT_EQ(live("610", 5), "2:203");

  // What the telephone changes on the group's number is what the group shows; without a live
  // forwarding the saved one shows.
  live_put("610", 3, 2, "202");
  vs_acdgrpinfo2_t got = kfgr__vs_acdgrpinfo2_get(gid).value;
  EXPECT_EQ(std::string(got.rufumlsof.zielrnr), "202");
  EXPECT_EQ(got.vbrufumlsof, VS_VERBINDUNGSART_EXTERN);
  // Clearing the live entry does not touch the saved one, so the read falls back from 202 and
  // external to 201 and internal, the values the group was made with.
  live_put("610", 3, 0, nullptr);
  got = kfgr__vs_acdgrpinfo2_get(gid).value;
  EXPECT_EQ(std::string(got.rufumlsof.zielrnr), "201");
  EXPECT_EQ(got.vbrufumlsof, VS_VERBINDUNGSART_INTERN);
  EXPECT_EQ(got.begrtext, VS_ACDGRPBEGRTEXT_JA);

  // A change sets the active forwardings and clears the others; a destination without a
  // connection kind stays saved only.
  std::memset(got.rufumlsofbb.zielrnr, 0, sizeof got.rufumlsofbb.zielrnr);
  got.vbrufumlsofbb = VS_VERBINDUNGSART_NONE;
  destination(got.rufumlnz, "203");
  got.vbrufumlnz = VS_VERBINDUNGSART_INTERN;
  // Only the connection kind of the greeting is taken away; its number 203 stays in the record.
  // That is why the live entry goes and begrtext becomes NEIN, yet the number can still be read
  // afterwards.
  got.vbrnrbegrtext = VS_VERBINDUNGSART_NONE;
  auto set = kfgr__vs_acdgrpinfo2_set(got);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(set.value.begrtext, VS_ACDGRPBEGRTEXT_NEIN);
  EXPECT_EQ(live("610", 1), "");
  EXPECT_EQ(live("610", 2), "1:203");
  EXPECT_EQ(live("610", 3), "1:201");
  EXPECT_EQ(live("610", 5), "");
  got = kfgr__vs_acdgrpinfo2_get(gid).value;
  EXPECT_EQ(got.rufumlsofbb.zielrnr[0], 0);
  EXPECT_EQ(std::string(got.rnrbegrtext.zielrnr), "203");
  EXPECT_EQ(got.vbrnrbegrtext, VS_VERBINDUNGSART_NONE);
  EXPECT_EQ(got.begrtext, VS_ACDGRPBEGRTEXT_NEIN);

  // A forwarding the rules refuse now (immediate forwarding switched off) leaves no older live
  // forwarding that would hide the new saved one.
  feature(30, false);
  // Before this step kind 3 is live with 201. The read prefers a live forwarding over the saved
  // one, so if the old entry survived, the group would show 201 although 202 was just saved.
  destination(got.rufumlsof, "202");
  ASSERT_EQ(kfgr__vs_acdgrpinfo2_set(got).ok, 1u);
  EXPECT_EQ(live("610", 3), "");
  EXPECT_EQ(std::string(kfgr__vs_acdgrpinfo2_get(gid).value.rufumlsof.zielrnr), "202");
  // Switched on again so that the next change can make the saved forwarding to 202 live, which is
  // seen on the new number as 1:202.
  feature(30, true);

  // A new number takes the forwardings along and the old one keeps none; deleting the group
  // leaves nothing behind.
  got = kfgr__vs_acdgrpinfo2_get(gid).value;
  std::memcpy(got.grprnr.tlnrnr, "611", 3);
  ASSERT_EQ(kfgr__vs_acdgrpinfo2_set(got).ok, 1u);
  EXPECT_EQ(live("611", 2), "1:203");
  EXPECT_EQ(live("611", 3), "1:202");
  EXPECT_EQ(live("610", 2), "");
  ASSERT_EQ(kfgr__vs_acdgrp_delete(gid).ok, 1u);
  EXPECT_EQ(live("611", 2), "");
  EXPECT_EQ(lasting_census(), before);
}

TEST_F(Applications, AcdGroupForwardingThatCannotBeLiveIsKeptSaved) {
  // No forwarding feature: the group is made and shows its saved forwarding.
  vs_acdgrpinfo2_t in = group("Saved", "612");
  // This test switches on no forwarding feature. In contrast to a voice box, which is refused as a
  // whole in such a case, the group is created and the forwarding is merely not live.
  destination(in.rufumlsof, "201");
  in.vbrufumlsof = VS_VERBINDUNGSART_INTERN;
  auto made = kfgr__vs_acdgrp_create2(in);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  EXPECT_EQ(live("612", 3), "");
  auto got = kfgr__vs_acdgrpinfo2_get(made.value.grpid);
  EXPECT_EQ(std::string(got.value.rufumlsof.zielrnr), "201");
  EXPECT_EQ(got.value.vbrufumlsof, VS_VERBINDUNGSART_INTERN);
}

TEST_F(Applications, AcdKeysOfAParallelSetAreResetThroughTheKeyFamily) {
  // Terminal 203 takes number 201: the two terminals form a parallel set.
  const uint32_t first = egid_of("201"), second = egid_of("203");
  vs_eginfo2_t joined = kfgr__vs_eginfo2_get(id(second)).value;
  std::memset(joined.rnr.tlnrnr, 0, sizeof joined.rnr.tlnrnr);
  std::memcpy(joined.rnr.tlnrnr, "201", 3);
  auto set = kfgr__vs_eginfo2_set(joined);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  uint32_t gid = create_group("Par", "615");
  // The agent is created once, by number, and the routine has to reach both telephones behind that
  // number by itself.
  auto a = kfgr__vs_acdagent_create2(agent("201"), gid);
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  // Each telephone of the set carries the group key once, on its own first free function key.
  for (uint32_t eg : {first, second}) {
    auto keys = functions(eg);
    ASSERT_EQ(keys.size(), 1u) << eg;
    EXPECT_EQ(keys[0].first, 2u);
    EXPECT_EQ(static_cast<uint32_t>(keys[0].second.lm), 132u);
  }
  // The id of the key at position 2 is remembered in order to tell a key that was reset from one
  // that was deleted and made anew.
  const vs_id_t key_before = kfgr__vs_taid_get({id(second), 2}).value;
  auto placed = census();

  // Leaving resets the keys: the positions stay as empty function keys with their ids.
  ASSERT_EQ(kfgr__vs_acdagent_delete(a.value.uid, gid).ok, 1u);
  for (uint32_t eg : {first, second}) EXPECT_TRUE(functions(eg).empty()) << eg;
  auto reset = census();
  // The same number of key records as with the function in place: emptying a key keeps its record,
  // and with it the id compared below.
  EXPECT_EQ(records(reset, DBX__R04401_F_TASTE), records(placed, DBX__R04401_F_TASTE));
  EXPECT_EQ(id_of(kfgr__vs_taid_get({id(second), 2}).value), id_of(key_before));
  // Joining again (the kept user's group now with the agent right) puts the key back where it was.
  uint32_t users_group = kfgr_usergrp_default_ids_get().value.role2;
  uint8_t agent_right = 2;
  ASSERT_EQ(dbv240__04_set_konf_acd(&users_group, &agent_right, client()), 0u);
  auto again = kfgr__vs_acdagent_create2(agent("201"), gid);
  ASSERT_EQ(again.ok, 1u) << again.errorinfo.code;
  for (uint32_t eg : {first, second}) EXPECT_EQ(functions(eg).size(), 1u) << eg;
  auto again_placed = census();
  // The count still has not grown, so the second joining used the emptied keys and added no new
  // ones beside them.
  EXPECT_EQ(records(again_placed, DBX__R04401_F_TASTE), records(placed, DBX__R04401_F_TASTE));
}

// ---- voice mail --------------------------------------------------------------------------------

class VoiceMail : public Applications {
 protected:
  // The one slot that the module, the ivm() helper and the port key in the tests refer to; they
  // only fit together as long as they share this value.
  static constexpr uint8_t kVoiceSlot = 7;
  void SetUp() override {
    Applications::SetUp();
    // The module is added after the base set-up, and its id is kept because the backup and restore
    // routines are addressed by module, not by voice mail.
    voice_module_ = add_module(kVoiceSlot, 1, {});  // a module that can take a voice mail
  }
  // Value initialisation zeroes the fields not set here. The limit of 500 messages lies within the
  // accepted range; 0 and 1001 are refused.
  static vs_ivminfo2_t ivm(const char* number, const char* name = "Voice") {
    vs_ivminfo2_t v{};
    std::memcpy(v.ivmrnr.tlnrnr, number, std::strlen(number));
    std::memcpy(v.ivmname.ivmname, name, std::strlen(name));
    v.re = {1, kVoiceSlot};
    v.maxanznachr = 500;
    v.btzus = VS_BTZUS_UNPLUGGED;
    return v;
  }
  uint32_t create_ivm(const char* number) {
    auto r = kfgr__vs_ivm2_create(ivm(number));
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    return id_of(r.value.ivmid);
  }
  kfgr_ivmboxinfo_t box(uint32_t ivmid, const char* name, std::vector<kfgr_ivmboxrnr_t>& numbers,
                        std::initializer_list<const char*> list) {
    // The returned record points into this vector instead of owning its list. The caller must keep
    // the vector alive as long as the record is used, and calling box() again with the same vector
    // invalidates the earlier record. In return, edits to the vector's elements after the call are
    // seen by the routines.
    numbers.clear();
    for (const char* n : list) {
      kfgr_ivmboxrnr_t e{};
      std::memcpy(e.rnr, n, std::strlen(n));
      numbers.push_back(e);
    }
    kfgr_ivmboxinfo_t b = kfgr__vs_ivmboxinfo_default().value;
    std::memset(b.boxname, 0, sizeof b.boxname);
    std::memcpy(b.boxname, name, std::strlen(name));
    b.ivmid = ivmid;
    std::memcpy(b.boxpin, "1234", 4);
    b.begr4 = 0;
    b.verab2 = 0;
    b.rnr_count = static_cast<uint32_t>(numbers.size());
    b.rnr_list = numbers.data();
    return b;
  }
  uint32_t voice_module_ = 0;
};

TEST_F(VoiceMail, CreateMakesPort127AType9HuntGroupAndItsRecordThenDeleteRemovesThem) {
  // The baseline is taken before anything is made and is used twice: for the differences after the
  // creation and for equality after the deletion.
  const auto baseline = lasting_census();
  auto before = baseline;
  auto made = kfgr__vs_ivm2_create(ivm("900", "Mailbox"));
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  auto after = lasting_census();
  EXPECT_EQ(records(after, DBX__R01301_ANSCHLUSS), records(before, DBX__R01301_ANSCHLUSS) + 1);
  EXPECT_EQ(records(after, DBX__R06001_SAS_GRP), records(before, DBX__R06001_SAS_GRP) + 1);
  EXPECT_EQ(records(after, DBX__R24302_SBG_ZUSATZ_IVM), records(before, DBX__R24302_SBG_ZUSATZ_IVM) + 1);
  // One application terminal per channel 4-7 of the port, each a member of the hunt group.
  EXPECT_EQ(records(after, DBX__R04001_ENDGERAET), records(before, DBX__R04001_ENDGERAET) + 4);
  EXPECT_EQ(records(after, DBX__R06101_SAS_TLN), records(before, DBX__R06101_SAS_TLN) + 4);
  // The port key is made of the same 1 and slot that ivm() puts into re, followed by the port
  // number 127.
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE], port_key[3] = {1, kVoiceSlot, 127};
  ASSERT_EQ(dbv013__01_get_anschluss(port_key, port, client()), 0u);
  EXPECT_EQ(kfgr_sas_typ_get("900").value, 9u);

  auto got = kfgr__vs_ivminfo2_get(made.value.ivmid);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(std::string(got.value.ivmname.ivmname, 7), "Mailbox");
  EXPECT_EQ(std::string(got.value.ivmrnr.tlnrnr, 3), "900");
  EXPECT_EQ(got.value.re.e, kVoiceSlot);
  EXPECT_EQ(got.value.maxanznachr, 500u);
  EXPECT_EQ(got.value.btzus, VS_BTZUS_UNPLUGGED);

  // The module is no longer offered; a second voice mail there is refused; the search finds it.
  auto valid = kfgr__vs_ivmbginfolist_get_valid();
  ASSERT_EQ(valid.ok, 1u);
  for (uint32_t i = 0; i < valid.value.count; ++i) EXPECT_NE(valid.value.modules[i].e, kVoiceSlot);
  auto again = kfgr__vs_ivm2_create(ivm("901"));
  EXPECT_EQ(again.ok, 1u);
  // ok together with id 0 is a third outcome besides success and refusal, so a caller must test
  // the id before using it.
  EXPECT_EQ(id_of(again.value.ivmid), 0u);  // already there: nothing made
  auto cookie = kfgr__vs_ivmsearch_begin();
  auto found = kfgr__vs_ivmsearch2_next(cookie.value, 5);
  ASSERT_EQ(found.ok, 1u);
  // Five were allowed and one came back, the first voice mail, which confirms that the second call
  // created nothing.
  ASSERT_EQ(found.value.ivminfolist.vs_ivminfo2list_t_len, 1u);
  EXPECT_EQ(id_of(found.value.ivminfolist.vs_ivminfo2list_t_val[0].ivmid), id_of(made.value.ivmid));

  ASSERT_EQ(kfgr__vs_ivm_delete(made.value.ivmid).ok, 1u);
  EXPECT_EQ(lasting_census(), baseline);
  // A voice mail that is gone already deletes with success.
  EXPECT_EQ(kfgr__vs_ivm_delete(made.value.ivmid).ok, 1u);
}

TEST_F(VoiceMail, CreationThatFailsPartWayLeavesEveryCountUnchanged) {
  auto before = census();
  vs_ivminfo2_t bad = ivm("910");
  std::memcpy(bad.abwurfrnr.rnr, "999", 3);  // no such hand-over number: found after the hunt group is made
  auto r = kfgr__vs_ivm2_create(bad);
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 12u);
  // The failure comes when some records have already been written, so equal counts mean that they
  // were taken back.
  EXPECT_EQ(census(), before);
  vs_ivminfo2_t taken = ivm("201");
  // Number 201 belongs to a terminal. On creation this gives the general code 12, whereas the
  // change of an existing voice mail to the same number gives 18.
  EXPECT_EQ(kfgr__vs_ivm2_create(taken).errorinfo.code, 12u);
  vs_ivminfo2_t no_module = ivm("911");
  no_module.re.e = 3;  // an analogue module
  EXPECT_EQ(kfgr__vs_ivm2_create(no_module).errorinfo.code, 12u);
  EXPECT_EQ(census(), before);
}

TEST_F(VoiceMail, ChangeChecksLimitsRenamesAndRenumbers) {
  uint32_t id = create_ivm("920");
  // The local variable id hides the fixture's function of that name, hence this->id() for wrapping
  // the number into an id record.
  vs_ivminfo2_t v = kfgr__vs_ivminfo2_get(this->id(id)).value;
  // The two values sit on either side of the accepted range. They are tried one after the other on
  // the same record, which works because a refused change stores nothing; the limit is set to 200
  // afterwards.
  for (uint32_t limit : {0u, 1001u}) {
    v.maxanznachr = limit;
    EXPECT_EQ(kfgr__vs_ivminfo2_set(v).errorinfo.code, 12u) << limit;
  }
  v.maxanznachr = 200;
  std::memcpy(v.ivmrnr.tlnrnr, "201", 3);
  EXPECT_EQ(kfgr__vs_ivminfo2_set(v).errorinfo.code, 18u);
  std::memcpy(v.ivmrnr.tlnrnr, "921", 3);
  // The whole field is cleared before the new name goes in, so nothing of the old name can remain
  // behind it.
  std::memset(v.ivmname.ivmname, 0, 16);
  std::memcpy(v.ivmname.ivmname, "Renamed", 7);
  ASSERT_EQ(kfgr__vs_ivminfo2_set(v).ok, 1u);
  auto got = kfgr__vs_ivminfo2_get(this->id(id));
  EXPECT_EQ(std::string(got.value.ivmname.ivmname, 7), "Renamed");
  EXPECT_EQ(std::string(got.value.ivmrnr.tlnrnr, 3), "921");
  EXPECT_EQ(got.value.maxanznachr, 200u);
  EXPECT_EQ(kfgr__vs_ivminfo2_check(2, got.value).value, 0u);
}

TEST_F(VoiceMail, FilesAndLanguagesAnswerAsAnAbsentVoiceMail) {
  uint32_t id = create_ivm("930");
  // The first two routines take the id of a module and the path routine that of a voice mail; the
  // two are not interchangeable. Where no voice mail answers, backup and restore still report
  // success, but the language changes are refused with 365.
  EXPECT_EQ(kfgr__vs_ivm_backup(this->id(voice_module_)).ok, 1u);
  EXPECT_EQ(kfgr__vs_ivm_backup(this->id(analog_id_)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_ivm_restore(this->id(voice_module_), {}).ok, 1u);
  EXPECT_EQ(kfgr__vs_ivmpath_get(this->id(id)).ok, 1u);
  EXPECT_EQ(kfgr__vs_ivmpath_get(this->id(4242)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_ivmini_set(this->id(id), 1).errorinfo.code, 365u);
  EXPECT_EQ(kfgr__vs_ivmlang_delete(this->id(id), VS_LANGUAGE_GERMAN).errorinfo.code, 365u);
  EXPECT_EQ(kfgr__vs_ivmlanglist_get_valid().value.count, 1u);
}

// ---- voice boxes -------------------------------------------------------------------------------

TEST_F(VoiceMail, BoxTakesItsNumbersWithKeysAndUsersThatCannotLogIn) {
  uint32_t ivmid = create_ivm("940");
  std::vector<kfgr_ivmboxrnr_t> numbers;
  kfgr_ivmboxinfo_t in = box(ivmid, "Anna", numbers, {"201", "202"});
  // More than a box allows: the read below gives 240, so the length is cut down to the limit and
  // not refused.
  in.maxlennachr = 300;
  auto made = kfgr__vs_ivmbox_create(in);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  auto got = kfgr__vs_ivmboxinfo_get(made.value.boxid);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(std::string(got.value.boxname), "Anna");
  EXPECT_EQ(got.value.maxlennachr, 240u);
  EXPECT_EQ(std::string(got.value.boxpin), "1234");
  EXPECT_EQ(got.value.ivmid, ivmid);
  ASSERT_EQ(got.value.rnr_count, 2u);
  // The two flags are added because it does not matter here which number is the primary one, only
  // that exactly one of them is.
  EXPECT_EQ(got.value.rnr_list[0].primary + got.value.rnr_list[1].primary, 1u);
  // Each terminal carries a voice-box key; each number got a user without a password.
  for (const char* n : {"201", "202"}) {
    SCOPED_TRACE(n);
    auto keys = functions(egid_of(n));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(keys[0].second.lm), 128u);
    // Both keys lead to 201, the one on terminal 202 too: a key stands for the box and carries one
    // common number, not the number of its own telephone.
    EXPECT_EQ(std::string(keys[0].second.zielrnr.zielrnr), "201");
    auto uid = kfgr__vs_uid_get(n);
    ASSERT_NE(uid.value, 0u);
    auto u = kfgr__vs_userinfo2_get(uid.value);
    ASSERT_EQ(u.ok, 1u) << u.errorinfo.code;
    EXPECT_EQ(std::string(u.value.pwcrypted, 32).find_first_not_of('\0'), std::string::npos);
  }
  // Removing a number clears its link and key and keeps its user.
  std::vector<kfgr_ivmboxrnr_t> fewer(got.value.rnr_list, got.value.rnr_list + 1);
  // The constructor above takes the first entry as a start, and the loop replaces it if the
  // primary one stands elsewhere. The primary number must be the one that stays; the checks below
  // then find 202 gone.
  for (uint32_t i = 0; i < 2; ++i)
    if (got.value.rnr_list[i].primary) fewer[0] = got.value.rnr_list[i];
  // The copy still points at the list that was read, so the count and the pointer are both
  // replaced before the change is sent.
  kfgr_ivmboxinfo_t change = got.value;
  change.rnr_count = 1;
  change.rnr_list = fewer.data();
  change.boxtyp = 3;
  ASSERT_EQ(kfgr__vs_ivmboxinfo_set(change).ok, 1u);
  EXPECT_TRUE(functions(egid_of("202")).empty());
  EXPECT_NE(kfgr__vs_uid_get("202").value, 0u);
  auto after = kfgr__vs_ivmboxinfo_get(made.value.boxid);
  EXPECT_EQ(after.value.rnr_count, 1u);
  EXPECT_EQ(after.value.boxtyp, 3u);
  change = after.value;
  // Type 4 does not take the number of a terminal, and the box still has 201, so the change is
  // refused with 12.
  change.boxtyp = 4;
  EXPECT_EQ(kfgr__vs_ivmboxinfo_set(change).errorinfo.code, 12u);
}

TEST_F(VoiceMail, DeletingABoxRemovesTheVoiceMailsMessagesOnlyAndKeepsTheUsers) {
  uint32_t ivmid = create_ivm("945");
  std::vector<kfgr_ivmboxrnr_t> numbers;
  auto made = kfgr__vs_ivmbox_create(box(ivmid, "Msgs", numbers, {"201"}));
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  uint8_t key[4];
  uint32_t found = 0;
  ASSERT_TRUE(kfgr_rnr_owner_get(1, "201", key, &found) && found);
  // Writes a message straight into the terminal's mailbox with the given sender. The lambda
  // returns void, which is what allows an ASSERT inside it; it would end only the lambda, not the
  // test.
  auto message = [&](uint8_t nr, const char* from) {
    uint8_t m[DBX__R05501_MESSAGE_SIZE] = {};
    std::memcpy(m + DBX__A05501_RUFNUMMER_OFFSET, from, std::strlen(from));
    std::memcpy(m + DBX__A05501_RAHMENNR_OFFSET, key, 4);
    m[DBX__A05501_MSG_NUMMER_OFFSET] = nr;
    ASSERT_EQ(dbv055__01_crt_message(m, client()), 0u);
  };
  // The first message comes from the voice mail's own number and the second from a colleague. They
  // differ in the sender, and that is what the deletion has to go by.
  message(1, "945");
  message(2, "202");
  ASSERT_EQ(kfgr__vs_ivmbox_delete(made.value.boxid).ok, 1u);
  // A message is found by the four bytes of the terminal key followed by its number, so k1 and k2
  // differ in the last byte only. For these reads 1 means that there is no such record and 0 that
  // it is there.
  uint8_t m[DBX__R05501_MESSAGE_SIZE], k1[5] = {key[0], key[1], key[2], key[3], 1}, k2[5] = {key[0], key[1], key[2], key[3], 2};
  EXPECT_EQ(dbv055__01_get_message(k1, m, client()), 1u);
  EXPECT_EQ(dbv055__01_get_message(k2, m, client()), 0u);
  EXPECT_TRUE(functions(egid_of("201")).empty());
  EXPECT_NE(kfgr__vs_uid_get("201").value, 0u);
  EXPECT_EQ(kfgr__vs_ivmboxinfo_get(made.value.boxid).ok, 0u);
}

TEST_F(VoiceMail, BoxRefusalsAndChecks) {
  uint32_t ivmid = create_ivm("950");
  std::vector<kfgr_ivmboxrnr_t> numbers;
  auto before = census();
  // Type 4 is tried with two numbers and then with the single number of a terminal; both are
  // refused with the same code. Each record is used before box() refills the shared vector.
  kfgr_ivmboxinfo_t two = box(ivmid, "Group", numbers, {"950", "201"});
  two.boxtyp = 4;
  EXPECT_EQ(kfgr__vs_ivmbox_create(two).errorinfo.code, 12u);
  kfgr_ivmboxinfo_t terminal_number = box(ivmid, "Group", numbers, {"201"});
  terminal_number.boxtyp = 4;
  EXPECT_EQ(kfgr__vs_ivmbox_create(terminal_number).errorinfo.code, 12u);
  kfgr_ivmboxinfo_t long_pin = box(ivmid, "Pin", numbers, {"201"});
  // Eleven digits are too many for a PIN and have a code of their own, 32, instead of the general
  // 12.
  std::memcpy(long_pin.boxpin, "12345678901", 11);
  EXPECT_EQ(kfgr__vs_ivmbox_create(long_pin).errorinfo.code, 32u);
  EXPECT_EQ(census(), before);

  kfgr_ivmboxinfo_t letter = box(ivmid, "Pin", numbers, {"201"});
  std::memcpy(letter.boxpin, "12a4", 4);
  // The check reports the bad PIN as a bit in a call that itself succeeds, so the cause can be
  // told apart without trying to create the box.
  EXPECT_EQ(kfgr__vs_ivmboxinfo_check(1, letter).value, 0x40u);
  kfgr_ivmboxinfo_t unknown = box(ivmid, "Nobody", numbers, {"201", "299"});
  auto checked = kfgr__vs_ivmboxinfo_check(1, unknown);
  EXPECT_EQ(checked.value, 0x200000u);
  // The number list is 201, 299; the unknown number stands at index 1, and aux is 1.
  EXPECT_EQ(checked.aux, 1u);
  kfgr_ivmboxinfo_t no_voice_mail = box(4242, "Lost", numbers, {"201"});
  // Only the bit for the missing voice mail is tested, since other bits may be set along with it
  // when the voice mail cannot be found.
  EXPECT_EQ(kfgr__vs_ivmboxinfo_check(1, no_voice_mail).value & 0x4, 0x4u);
}

TEST_F(VoiceMail, DefaultProposesTheFirstFreeNumberAndSearchGivesOneBoxACall) {
  uint32_t ivmid = create_ivm("960");
  auto d = kfgr__vs_ivmboxinfo_default();
  ASSERT_EQ(d.ok, 1u);
  ASSERT_EQ(d.value.rnr_count, 1u);
  EXPECT_EQ(std::string(d.value.rnr_list[0].rnr), "201");
  EXPECT_EQ(std::string(d.value.boxname), "Mailbox 201");
  EXPECT_EQ(d.value.ivmid, ivmid);
  std::vector<kfgr_ivmboxrnr_t> numbers;
  ASSERT_EQ(kfgr__vs_ivmbox_create(box(ivmid, "First", numbers, {"201"})).ok, 1u);
  // 201 now has a box, so the proposal moves on to 202. The default therefore depends on the
  // current state and has to be asked for again after each creation.
  EXPECT_EQ(std::string(kfgr__vs_ivmboxinfo_default().value.rnr_list[0].rnr), "202");
  ASSERT_EQ(kfgr__vs_ivmbox_create(box(ivmid, "Second", numbers, {"202"})).ok, 1u);

  auto begin = kfgr__vs_ivmboxsearch_begin(0, 0);
  std::vector<uint8_t> cookie(begin.value.cookie.cookie_val, begin.value.cookie.cookie_val + begin.value.cookie.cookie_len);
  std::vector<std::string> names;
  // Two boxes and the empty answer need three calls. The fixed bound of four ends the loop even if
  // the cookie does not move on.
  for (int call = 0; call < 4; ++call) {
    auto next = kfgr__vs_ivmboxsearch_next({{static_cast<u_int>(cookie.size()), reinterpret_cast<char*>(cookie.data())}}, 5);
    ASSERT_EQ(next.ok, 1u);
    // Five were allowed, yet a call gives at most one box; a caller has to go on until the count
    // is zero and cannot take a short answer for the end.
    ASSERT_LE(next.value.count, 1u);
    if (!next.value.count) break;
    names.push_back(next.value.boxes[0].boxname);
    EXPECT_EQ(next.value.boxes[0].boxpin[0], 0);  // a listing does not carry the PIN
    // The new cookie replaces the old one before the next call; with the old one the search would
    // give the same box again.
    cookie.assign(next.value.cookie.cookie.cookie_val, next.value.cookie.cookie.cookie_val + next.value.cookie.cookie.cookie_len);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
}

TEST_F(VoiceMail, BoxNumbersForwardToTheVoiceMailAndForwardingsElsewhereStay) {
  for (uint16_t f : {26, 29, 30}) feature(f, true);
  uint32_t ivmid = create_ivm("980");
  // A number already forwarding to the voice mail is proposed with that forwarding.
  live_put("201", 3, 2, "980");
  auto d = kfgr__vs_ivmboxinfo_default();
  ASSERT_EQ(d.ok, 1u);
  ASSERT_EQ(d.value.rnr_count, 1u);
  EXPECT_EQ(std::string(d.value.rnr_list[0].rnr), "201");
  EXPECT_EQ(d.value.rnr_list[0].ruml_sof, 2u);
  EXPECT_EQ(d.value.ivmid, ivmid);
  live_put("202", 1, 1, "203");  // set on the telephone: 202 busy goes to 203
  std::vector<kfgr_ivmboxrnr_t> numbers;
  kfgr_ivmboxinfo_t in = box(ivmid, "Fwd", numbers, {"201", "202"});
  // These edits reach the record although it was built above, because its list is this same
  // vector. They must change elements only: adding one could move the storage and leave the record
  // with a stale pointer.
  numbers[0].ruml_sof = 1;
  numbers[0].ruml_bes = 3;
  numbers[1].ruml_nz = 2;
  numbers[1].ruml_bes = 1;
  auto made = kfgr__vs_ivmbox_create(in);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  EXPECT_EQ(live("201", 3), "1:980");
  EXPECT_EQ(live("201", 1), "3:980");
  EXPECT_EQ(live("201", 2), "");
  EXPECT_EQ(live("202", 2), "2:980");
  // The box asked for a busy forwarding of 202 to the voice mail, but one to 203 was already
  // there. The existing one wins, and the creation succeeds all the same.
  EXPECT_EQ(live("202", 1), "1:203");

  // The read shows the forwardings to this voice mail only: {immediately, after a time, busy}.
  auto values = [&](const kfgr_ivmboxinfo_t& b) {
    // Keyed by number, so the comparison does not depend on the order in which the box lists its
    // numbers.
    std::map<std::string, std::vector<uint32_t>> out;
    for (uint32_t i = 0; i < b.rnr_count; ++i)
      out[b.rnr_list[i].rnr] = {b.rnr_list[i].ruml_sof, b.rnr_list[i].ruml_nz, b.rnr_list[i].ruml_bes};
    return out;
  };
  auto got = kfgr__vs_ivmboxinfo_get(made.value.boxid);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  using Values = std::map<std::string, std::vector<uint32_t>>;
  // 202 shows 0 for busy although a forwarding is live: it leads to 203, and the box reports just
  // what leads to its own voice mail.
  EXPECT_EQ(values(got.value), (Values{{"201", {1, 0, 3}}, {"202", {0, 2, 0}}}));

  // A change rewrites them; a number that leaves the box loses its forwarding to it only.
  std::vector<kfgr_ivmboxrnr_t> kept;
  for (uint32_t i = 0; i < got.value.rnr_count; ++i)
    if (std::string(got.value.rnr_list[i].rnr) == "201") kept.push_back(got.value.rnr_list[i]);
  ASSERT_EQ(kept.size(), 1u);
  // Moves the forwarding of 201 from immediately to after a time and leaves the busy one at 3, so
  // the set routine has to clear one kind, write another and keep a third.
  kept[0].ruml_sof = 0;
  kept[0].ruml_nz = 1;
  kfgr_ivmboxinfo_t change = got.value;
  change.rnr_count = 1;
  change.rnr_list = kept.data();
  auto changed = kfgr__vs_ivmboxinfo_set(change);
  ASSERT_EQ(changed.ok, 1u) << changed.errorinfo.code;
  EXPECT_EQ(live("201", 3), "");
  EXPECT_EQ(live("201", 2), "1:980");
  EXPECT_EQ(live("202", 2), "");
  EXPECT_EQ(live("202", 1), "1:203");
  EXPECT_EQ(values(kfgr__vs_ivmboxinfo_get(made.value.boxid).value), (Values{{"201", {0, 1, 3}}}));

  // A voice mail with a new number takes the forwardings along; those elsewhere stay.
  vs_ivminfo2_t v = kfgr__vs_ivminfo2_get(id(ivmid)).value;
  // The box reads the same before and after this change only if the live destinations move to 981
  // together with the number; an entry left at 980 would no longer count as leading to the voice
  // mail.
  std::memcpy(v.ivmrnr.tlnrnr, "981", 3);
  auto renumbered = kfgr__vs_ivminfo2_set(v);
  ASSERT_EQ(renumbered.ok, 1u) << renumbered.errorinfo.code;
  EXPECT_EQ(live("201", 2), "1:981");
  EXPECT_EQ(live("201", 1), "3:981");
  EXPECT_EQ(live("202", 1), "1:203");
  EXPECT_EQ(values(kfgr__vs_ivmboxinfo_get(made.value.boxid).value), (Values{{"201", {0, 1, 3}}}));

  // A forwarding the rules refuse refuses the box whole.
  feature(30, false);
  // The census is taken after the feature has been switched off, so that its missing record is not
  // mistaken for a change by the refused creation.
  const auto census_before = census();
  std::vector<kfgr_ivmboxrnr_t> other;
  kfgr_ivmboxinfo_t refused = box(ivmid, "NoFwd", other, {"203"});
  other[0].ruml_sof = 1;
  EXPECT_EQ(kfgr__vs_ivmbox_create(refused).errorinfo.code, 22u);
  EXPECT_EQ(census(), census_before);
  feature(30, true);

  // Deleting the box takes its forwardings away.
  ASSERT_EQ(kfgr__vs_ivmbox_delete(made.value.boxid).ok, 1u);
  // Only forwardings to the voice mail go. The busy forwarding of 202, set on the telephone before
  // the box existed, has outlived the creation, both changes and the deletion.
  EXPECT_EQ(live("201", 2), "");
  EXPECT_EQ(live("201", 1), "");
  EXPECT_EQ(live("202", 1), "1:203");
}

TEST_F(VoiceMail, DeletingTheVoiceMailDeletesItsBoxesAndNothingElse) {
  uint32_t gid = create_group("Stay", "970");
  // Taken with the ACD group in place and before the voice mail is made, so the loop at the end
  // can tell whether the group's records survived the deletion.
  auto before = census();
  uint32_t ivmid = create_ivm("971");
  std::vector<kfgr_ivmboxrnr_t> numbers;
  auto a = kfgr__vs_ivmbox_create(box(ivmid, "A", numbers, {"201"}));
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  auto b = kfgr__vs_ivmbox_create(box(ivmid, "B", numbers, {"202"}));
  ASSERT_EQ(b.ok, 1u) << b.errorinfo.code;
  // A second census for the users alone: they are made together with the boxes, so comparing with
  // the first one would show them as added.
  auto with_boxes = census();
  ASSERT_EQ(kfgr__vs_ivm_delete(id(ivmid)).ok, 1u);
  auto after = census();
  EXPECT_EQ(records(after, DBX__R24301_SPRACHBOX), 0);
  EXPECT_EQ(kfgr__vs_ivmboxinfo_get(a.value.boxid).ok, 0u);
  EXPECT_TRUE(functions(egid_of("201")).empty());
  // The users made for the box numbers stay (with their memberships and number links), and so
  // does everything that was there before.
  EXPECT_EQ(records(after, DBX__R24101_BENUTZER), records(with_boxes, DBX__R24101_BENUTZER));
  EXPECT_EQ(kfgr__vs_acdgrpinfo2_get(id(gid)).ok, 1u);
  // The keys hold record types reduced by 10000, which is why the user type is reduced before the
  // comparison and the message adds the 10000 again. The users are skipped because their number
  // has grown on purpose, and keys whose first part is 1 are not compared. What remains must have
  // exactly its earlier count.
  for (const auto& [key, count] : before) {
    if (key.first == 0 && (key.second == DBX__R24101_BENUTZER - 10000)) continue;
    if (key.first == 1) continue;
    EXPECT_EQ(after[key], count) << "record type " << key.second + 10000;
  }
}

}  // namespace
