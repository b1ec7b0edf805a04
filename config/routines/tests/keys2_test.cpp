// Keys: emptying keys, a key becoming a function key, key creation and which terminals may share
// a key layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "id_pool.h"
#include "kfgr/general_data.h"
#include "kfgr/keys.h"
#include "kfgr/terminals.h"
#include "records.h"
#include "numbers_fixture.h"

namespace {

class KeyClear : public NumbersDatabase {
 protected:
  void SetUp() override {
    NumbersDatabase::SetUp();
    auto r = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6));
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    egid_ = r.value.egid;
  }

  vs_id_t taid(uint32_t pos, vs_id_t eg = {}) {
    auto r = kfgr__vs_taid_get({id_of(eg) ? eg : egid_, pos});
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    return r.value;
  }

  vs_tainfo2_t key(uint32_t pos, uint32_t type, const char* komrnr, vs_id_t eg = {}) {
    vs_tainfo2_t k = kfgr__vs_tainfo2_default(static_cast<vs_tatyp_t>(type)).value;
    k.taid = taid(pos, eg);
    k.pos = pos;
    k.gtaattr.vorzug = static_cast<vs_vorzug_t>(1);
    std::memcpy(k.gtaattr.komrnr.tlnrnr, komrnr, std::strlen(komrnr));
    std::memcpy(k.talabel.talabel, "Label", 5);
    return k;
  }

  // A destination key (types 6-8) calling gehrnr.
  vs_tainfo2_t dest_key(uint32_t pos, uint32_t type, const char* gehrnr, vs_id_t eg = {}) {
    vs_tainfo2_t k = key(pos, type, "", eg);
    std::memcpy(k.gtaattr.gehrnr.tlnrnr, gehrnr, std::strlen(gehrnr));
    return k;
  }

  static vs_talminfo2_t entry(vs_talm_t lm, const char* ziel) {
    vs_talminfo2_t e{};
    e.lm = lm;
    e.lmvollst = static_cast<vs_bool_t>(1);
    std::memcpy(e.zielrnr.zielrnr, ziel, std::strlen(ziel));
    return e;
  }

  bool number_exists(uint8_t group, const char* number) {
    char k[9] = {};
    std::memcpy(k, number, std::strlen(number));
    uint8_t rec[DBX__R09201_RNR_SIZE];
    return dbv092__01_get_rnr(kfgr::rec::RnrKey(group, k).bytes, rec, client()) == 0;
  }

  bool group_exists(const char* number) {
    char k[5] = {};
    std::memcpy(k, number, std::strlen(number));
    uint8_t mfs[DBX__R06401_MEHRFACH_SCHALTG_SIZE];
    return dbv064__01_get_mfs(k, mfs, client()) == 0;
  }

  void position(uint32_t taid_value, uint8_t pos[5]) {
    uint8_t t[DBX__R04101_TASTE_SIZE];
    ASSERT_EQ(dbv041__01_get_taste_by_id(&taid_value, t, client()), 0u);
    std::memcpy(pos, t + DBX__A04101_RAHMENNR_OFFSET, 5);
  }

  // A system telephone of its own on port annr of the digital module.
  vs_id_t telephone(uint32_t annr, const char* number) {
    auto r = kfgr__vs_eg_create2(info(digital_id_, annr, 1, number, 6));
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    return r.value.egid;
  }

  // A hunt group of the given kind.
  vs_id_t hunt_group(const char* number, uint32_t type) {
    vs_sasinfo2_t g{};
    std::memcpy(g.sasrnr.tlnrnr, number, std::strlen(number));
    g.sastyp = static_cast<vs_sastyp_t>(type);
    g.sasart = VS_SASART_NORMOWA;
    g.suchart = VS_SASSUCHART_LINEAR;
    g.zielrnrtyp = static_cast<vs_zielrnrtyp_t>(1);
    g.saszeitgeber = 30;
    auto r = kfgr__vs_sas2_create(g);
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    return r.value.sasid;
  }

  // A function-key write of the entries (which must outlive the write) at a key.
  static vs_tainfo2_t function_key(vs_id_t at, vs_talminfo2_t* entries, uint32_t n = 1) {
    vs_tainfo2_t f{};
    f.taid = at;
    f.typ = static_cast<vs_tatyp_t>(9);
    f.ftaattr.infolist = {n, entries};
    return f;
  }

  void set_terminal_type(uint8_t type) { set_type(egid_, type); }
  // The type of one terminal (each part of a parallel set keeps its own).
  void set_type(vs_id_t terminal, uint8_t type) {
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    uint32_t e = id_of(terminal);
    ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&e, eg, client()), 0u);
    eg[DBX__A04001_TYP_OFFSET] = type;
    ASSERT_EQ(dbv040__01_set_endgeraet(eg + DBX__A04001_RAHMENNR_OFFSET, eg, client()), 0u);
  }

  vs_id_t egid_{};
};

// A database whose default image holds no key defaults still proposes keys that can be written.
TEST_F(KeyClear, EveryDefaultKeyIsOneTheKeyWriteAccepts) {
  for (uint32_t type = 1; type <= 8; ++type) {
    const vs_tainfo2_t d = kfgr__vs_tainfo2_default(static_cast<vs_tatyp_t>(type)).value;
    EXPECT_GE(d.gtaattr.vorzug, 1) << type;
    EXPECT_LE(d.gtaattr.vorzug, 4) << type;
    EXPECT_LE(d.gtaattr.rufameg, 2) << type;
  }
  vs_tainfo2_t k = kfgr__vs_tainfo2_default(VS_TATYP_IX).value;
  k.taid = taid(2);
  k.pos = 2;
  std::memcpy(k.gtaattr.komrnr.tlnrnr, "231", 3);
  ASSERT_EQ(kfgr__vs_tainfo2_set(k).ok, 1u);
  auto got = kfgr__vs_tainfo2_get(k.taid);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.typ, VS_TATYP_IX);
  EXPECT_EQ(std::string(got.value.gtaattr.komrnr.tlnrnr, 3), "231");
}

TEST_F(KeyClear, KeyBecomesAFunctionKeyWithItsId) {
  vs_tainfo2_t k = key(6, 2, "152");
  ASSERT_EQ(kfgr__vs_tainfo2_set(k).ok, 1u);
  ASSERT_TRUE(number_exists(6, "152"));
  vs_talminfo2_t one[1] = {entry(VS_TALM_ZIEL, "0301")};
  auto set = kfgr__vs_tainfo2_set(function_key(k.taid, one));
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  auto got = kfgr__vs_tainfo2_get(k.taid);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(got.value.typ, static_cast<vs_tatyp_t>(9));
  EXPECT_EQ(got.value.pos, 6u);
  EXPECT_EQ(std::string(got.value.talabel.talabel), "");
  ASSERT_EQ(got.value.ftaattr.infolist.vs_talminfo2list_t_len, 1u);
  EXPECT_EQ(std::string(got.value.ftaattr.infolist.vs_talminfo2list_t_val[0].zielrnr.zielrnr), "0301");
  // The key's numbers went with it and are free again.
  for (uint8_t g : {1, 6, 7}) EXPECT_FALSE(number_exists(g, "152")) << int(g);
  EXPECT_EQ(kfgr__vs_tainfo2_set(key(7, 2, "152")).ok, 1u);
  // Back to a key: same id again.
  vs_tainfo2_t back = key(6, 2, "153");
  EXPECT_EQ(id_of(back.taid), id_of(k.taid));
  ASSERT_EQ(kfgr__vs_tainfo2_set(back).ok, 1u);
  EXPECT_EQ(kfgr__vs_tainfo2_get(k.taid).value.typ, static_cast<vs_tatyp_t>(2));
}

TEST_F(KeyClear, HandsetsTakeOnlyTheirFunctionKeyFeatures) {
  struct Case {
    uint8_t terminal_type;
    vs_talm_t lm;
    uint32_t code;  // 0 accepted
  };
  const Case cases[] = {
      {26, VS_TALM_KONFERENZ, 461}, {26, VS_TALM_ZIEL, 0}, {10, VS_TALM_ZIEL, 461}, {10, VS_TALM_MAKELN, 461},
      {1, VS_TALM_KONFERENZ, 0},
  };
  vs_id_t at = taid(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.terminal_type));
    set_terminal_type(c.terminal_type);
    vs_talminfo2_t one[1] = {entry(c.lm, "")};
    EXPECT_EQ(kfgr__vs_tainfo2_set(function_key(at, one)).errorinfo.code, c.code);
  }
}

TEST_F(KeyClear, UnsetEmptiesAKeyAndItsGroups) {
  // A line with a multiple-line member on a second telephone, in a hunt group.
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(6, 2, "160")).ok, 1u);
  const vs_id_t other = telephone(2, "202");
  vs_tainfo2_t member = key(7, 3, "160", other);
  ASSERT_EQ(kfgr__vs_tainfo2_set(member).ok, 1u);
  const vs_id_t line = taid(6);
  const vs_id_t sas = hunt_group("850", 1);
  kfgr_sas_member_t m{2, 0, 1, {}};
  position(id_of(line), m.key);
  ASSERT_EQ(kfgr_sas_tln_pos_update(m, id_of(sas), 0, 1).ok, 1u);
  ASSERT_EQ(kfgr__vs_sastlninfolist_get(sas).value.vs_sastlninfolist_t_len, 1u);

  // The member leaves; the group keeps its line.
  auto u = kfgr__vs_tainfo_unset(member.taid);
  ASSERT_EQ(u.ok, 1u) << u.errorinfo.code;
  auto got = kfgr__vs_tainfo2_get(member.taid);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.typ, static_cast<vs_tatyp_t>(9));
  EXPECT_EQ(got.value.ftaattr.infolist.vs_talminfo2list_t_len, 0u);
  EXPECT_TRUE(group_exists("160"));

  // The line goes: its numbers, label, hunt-group membership and the empty group go with it.
  u = kfgr__vs_tainfo_unset(line);
  ASSERT_EQ(u.ok, 1u) << u.errorinfo.code;
  for (uint8_t grp : {1, 6, 7}) EXPECT_FALSE(number_exists(grp, "160")) << int(grp);
  EXPECT_FALSE(group_exists("160"));
  auto members = kfgr__vs_sastlninfolist_get(sas);
  ASSERT_EQ(members.ok, 1u) << members.errorinfo.code;
  EXPECT_EQ(members.value.vs_sastlninfolist_t_len, 0u);
  got = kfgr__vs_tainfo2_get(line);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.typ, static_cast<vs_tatyp_t>(9));
  EXPECT_EQ(std::string(got.value.talabel.talabel), "");
}

TEST_F(KeyClear, UnsetEmptiesAFunctionKeyAndRefusesUnknownIds) {
  vs_talminfo2_t one[1] = {entry(VS_TALM_ZIEL, "0309")};
  vs_tainfo2_t f = function_key(taid(9), one);
  std::memcpy(f.talabel.talabel, "Office", 6);
  ASSERT_EQ(kfgr__vs_tainfo2_set(f).ok, 1u);
  ASSERT_EQ(kfgr__vs_tainfo_unset(f.taid).ok, 1u);
  auto got = kfgr__vs_tainfo2_get(f.taid);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.ftaattr.infolist.vs_talminfo2list_t_len, 0u);
  EXPECT_EQ(std::string(got.value.talabel.talabel), "");
  EXPECT_EQ(id_of(taid(9)), id_of(f.taid));

  auto before = census();
  EXPECT_EQ(kfgr__vs_tainfo_unset(id(65000)).errorinfo.code, 12u);
  EXPECT_EQ(census(), before);
}

TEST_F(KeyClear, UnsetTakesTheNumbersNameAndCallVariantsAlong) {
  auto before = census();
  vs_tainfo2_t k = key(6, 2, "152");
  ASSERT_EQ(kfgr__vs_tainfo2_set(k).ok, 1u);
  ASSERT_EQ(kfgr_tbe_rnr_update("152", "Sales"), 1u);
  vs_anrufvarziel_t dest[10];
  for (auto& d : dest) d = vs_anrufvarziel_t{VS_ANRUFVARZIELART_AUSL, {}, {}};
  dest[3].zielart = VS_ANRUFVARZIELART_INTERN;
  std::memcpy(dest[3].tlnrnr.tlnrnr, "152", 3);
  vs_varianten_set_arg_t a{};
  a.firma = id(tenant_id_);
  a.anrufart = VS_ANRUFART_ERSTANR;
  a.anrufvarziellist = {10, dest};
  auto set = kfgr__vs_varianten_set(a);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  auto with = census();
  ASSERT_EQ(records(with, DBX__R07601_VTEL_ANRUFVERT), records(before, DBX__R07601_VTEL_ANRUFVERT) + 1);
  ASSERT_GT(records(with, DBX__R09101_TBUCH), records(before, DBX__R09101_TBUCH));

  auto unset = kfgr__vs_tainfo_unset(k.taid);
  ASSERT_EQ(unset.ok, 1u) << unset.errorinfo.code;
  auto after = census();
  for (uint32_t type : {DBX__R07601_VTEL_ANRUFVERT, DBX__R09101_TBUCH, DBX__R09201_RNR})
    EXPECT_EQ(records(after, type), records(before, type)) << type;
  vs_varianten_get_arg_t g{id(tenant_id_), {}, VS_ANRUFART_ERSTANR};
  EXPECT_NE(kfgr__vs_varianten_get(g).value.vs_anrufvarziellist_t_val[3].zielart, VS_ANRUFVARZIELART_INTERN);
}

TEST_F(KeyClear, ClearWithoutReplaceKeepsAnEmptyKey) {
  vs_tainfo2_t k = key(6, 2, "170");
  ASSERT_EQ(kfgr__vs_tainfo2_set(k).ok, 1u);
  ASSERT_EQ(kfgr_taste_clear(id_of(k.taid), 1, 0).ok, 1u);
  auto got = kfgr__vs_tainfo2_get(k.taid);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(got.value.typ, static_cast<vs_tatyp_t>(0));
  EXPECT_EQ(std::string(got.value.gtaattr.komrnr.tlnrnr), "");
  EXPECT_FALSE(number_exists(1, "170"));
}

TEST_F(KeyClear, CreatedKeyReadsBack) {
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  uint32_t e = id_of(egid_);
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&e, eg, client()), 0u);
  kfgr_taste_create_t req{};
  std::memcpy(req.terminal, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
  req.key_nr = 12;
  req.type = 2;
  std::memcpy(req.number, "201", 3);
  std::memcpy(req.clip, "299", 3);
  uint32_t made = 0;
  ASSERT_EQ(kfgr_taste_create(req, &made), 1u);
  EXPECT_EQ(id_of(taid(12)), made);
  auto got = kfgr__vs_tainfo2_get(id(made));
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(got.value.typ, static_cast<vs_tatyp_t>(2));
  EXPECT_EQ(std::string(got.value.gtaattr.clip.tlnrnr), "299");
  EXPECT_EQ(std::string(got.value.gtaattr.komrnr.tlnrnr), "");  // kept only for types 1 and 10
  // The position is taken now.
  EXPECT_EQ(kfgr_taste_create(req), 0u);
}

TEST(KeyLayoutClass, WhichTerminalsMayJoin) {
  struct Case {
    uint32_t team_kind, joiner_hw, target_hw, code;
  };
  const Case cases[] = {
      {0, 6, 9, 0},   {0, 0, 6, 0},    {1, 6, 9, 0},   {1, 2, 6, 90},  {4, 2, 6, 86},
      {4, 25, 28, 0}, {0, 6, 13, 88},  {1, 7, 10, 88}, {0, 7, 10, 0},  {2, 24, 27, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.team_kind) + "/" + std::to_string(c.joiner_hw) + "/" + std::to_string(c.target_hw));
    uint32_t result = 99;
    EXPECT_EQ(kfgr_taste_typ_allowed(1, c.team_kind, c.joiner_hw, 1, c.target_hw, &result), c.code);
    EXPECT_EQ(result, c.code);
  }
}

}  // namespace

namespace {

using MultipleLineSearch = KeyClear;

TEST_F(MultipleLineSearch, ListsGroupsInBatchesWithSortedMembers) {
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(6, 1, "160")).ok, 1u);
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(7, 2, "161")).ok, 1u);
  const vs_id_t c = telephone(3, "203"), b = telephone(2, "202");
  for (vs_id_t eg : {c, b}) ASSERT_EQ(kfgr__vs_tainfo2_set(key(7, 3, "160", eg)).ok, 1u);
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(8, 3, "161", b)).ok, 1u);

  EXPECT_EQ(kfgr__vs_mfssearch_begin({0, {}}).errorinfo.code, 12u);
  auto begun = kfgr__vs_mfssearch_begin({0x01, {}});
  ASSERT_EQ(begun.ok, 1u);
  std::vector<std::string> seen;
  vs_cookie_t cookie = begun.value;
  for (int batch = 0; batch < 3; ++batch) {
    auto next = kfgr__vs_mfssearch_next({cookie, 1});
    ASSERT_EQ(next.ok, 1u) << next.errorinfo.code;
    cookie = next.value.cookie;
    if (batch == 2) {
      EXPECT_EQ(next.value.n, 0u);
      break;
    }
    ASSERT_EQ(next.value.n, 1u);
    const vs_mfsinfo_t& g = next.value.mfsinfolist.vs_mfsinfolist_t_val[0];
    seen.push_back(std::string(g.mastertarnr.tlnrnr, 3));
    EXPECT_EQ(g.teamtyp, static_cast<vs_teamtyp_t>(0));
    EXPECT_EQ(std::string(g.masteregrnr.tlnrnr, 3), "201");
    if (batch == 0) {
      EXPECT_EQ(g.mastertatyp, static_cast<vs_tatyp_t>(1));
      ASSERT_EQ(g.mehrfachtaanzahl, 2u);
      EXPECT_EQ(std::string(g.mehrfachtalist.vs_mfstalist_t_val[0].egrnr.tlnrnr, 3), "202");
      EXPECT_EQ(std::string(g.mehrfachtalist.vs_mfstalist_t_val[1].egrnr.tlnrnr, 3), "203");
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"160", "161"}));
  EXPECT_EQ(kfgr__vs_mfssearch_end(cookie).ok, 1u);

  // Members without a team are not listed for a team kind; a cookie of another size is refused.
  auto teams = kfgr__vs_mfssearch_next({kfgr__vs_mfssearch_begin({0x10, {}}).value, 10});
  ASSERT_EQ(teams.ok, 1u);
  EXPECT_EQ(teams.value.n, 0u);
  char junk[4] = {};
  vs_cookie_t bad{};
  bad.cookie.cookie_len = sizeof junk;
  bad.cookie.cookie_val = junk;
  EXPECT_EQ(kfgr__vs_mfssearch_next({bad, 10}).errorinfo.code, 27u);
}

}  // namespace

namespace {

using KeyWriteChecks = KeyClear;

TEST_F(KeyWriteChecks, KeyChangesItsNumberInEveryGroup) {
  vs_tainfo2_t k = key(6, 2, "152");
  ASSERT_EQ(kfgr__vs_tainfo2_set(k).ok, 1u);
  k.typ = static_cast<vs_tatyp_t>(2);
  std::memcpy(k.gtaattr.komrnr.tlnrnr, "153", 3);
  auto set = kfgr__vs_tainfo2_set(k);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  for (uint8_t g : {1, 6, 7}) {
    EXPECT_TRUE(number_exists(g, "153")) << int(g);
    EXPECT_FALSE(number_exists(g, "152")) << int(g);
  }
  EXPECT_EQ(std::string(kfgr__vs_tainfo2_get(k.taid).value.gtaattr.komrnr.tlnrnr), "153");
  // A number that is taken leaves the key as it was.
  auto before = census();
  std::memcpy(k.gtaattr.komrnr.tlnrnr, "201", 3);
  EXPECT_EQ(kfgr__vs_tainfo2_set(k).errorinfo.code, 12u);
  EXPECT_EQ(census(), before);
}

// An external key's number (type 4) lives in the external-number tables, never in table 1 of
// the terminals' numbers: neither when it is made nor when it changes.
TEST_F(KeyWriteChecks, ExternalKeyNumberStaysOutOfTheTerminalsTable) {
  vs_tainfo2_t k = key(6, 4, "301");
  std::memcpy(k.gtaattr.gehrnr.tlnrnr, "0", 1);  // the seeded exchange trunk group's code
  auto made = kfgr__vs_tainfo2_set(k);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  EXPECT_EQ(kfgr_rnrtab_contains("301", 1), 0u);
  EXPECT_EQ(kfgr_rnrtab_contains("301", 2), 1u);
  std::memcpy(k.gtaattr.komrnr.tlnrnr, "302", 3);
  auto changed = kfgr__vs_tainfo2_set(k);
  ASSERT_EQ(changed.ok, 1u) << changed.errorinfo.code;
  EXPECT_TRUE(number_exists(1, "302"));
  EXPECT_EQ(kfgr_rnrtab_contains("302", 1), 0u);
  for (uint32_t kind : {2u, 14u, 15u, 17u}) {
    EXPECT_EQ(kfgr_rnrtab_contains("302", kind), 1u) << kind;
    EXPECT_EQ(kfgr_rnrtab_contains("301", kind), 0u) << kind;
  }
}

// A key number whose twin in group 6 is already there gets the numbers that can be made; the id
// taken for the one that cannot goes back to the pool, and clearing the key gives back the rest.
TEST_F(KeyWriteChecks, NumberThatCannotBeMadeGivesItsIdBack) {
  raw_number(6, "150", 4);
  const vs_tainfo2_t k = key(6, 1, "150");  // the key's own record and id are made here
  const int64_t ids = ids_in_use(client());
  auto set = kfgr__vs_tainfo2_set(k);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_TRUE(number_exists(1, "150"));
  EXPECT_TRUE(number_exists(7, "150"));
  EXPECT_EQ(ids_in_use(client()), ids + 2);  // the records of groups 1 and 7
  vs_rnpdependencies_arg_t removal{};
  removal.identifier = k.taid;
  removal.rnpidtype = VS_RNPIDTYP_TASTE;
  ASSERT_EQ(kfgr__vs_rnprnr_delete(removal).ok, 1u);
  EXPECT_FALSE(number_exists(1, "150"));
  EXPECT_EQ(ids_in_use(client()), ids);
}

TEST_F(KeyWriteChecks, DestinationAndLineChecks) {
  // Line 160 on a second telephone; a hunt group of kind 7 and a plain one.
  const vs_id_t other = telephone(2, "202");
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(6, 1, "160", other)).ok, 1u);
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(7, 1, "161", other)).ok, 1u);
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(8, 1, "162", other)).ok, 1u);
  auto hunt = [&](const char* number, uint32_t type) { return id_of(hunt_group(number, type)); };
  hunt("850", 1);
  kfgr_sas_member_t m{2, 0, 1, {}};
  position(id_of(taid(7, other)), m.key);
  ASSERT_EQ(kfgr_sas_tln_pos_update(m, hunt("851", 7), 0, 1).ok, 1u);

  ASSERT_EQ(kfgr__vs_tainfo2_set(dest_key(8, 7, "160")).ok, 1u);
  struct Case {
    const char* what;
    vs_tainfo2_t in;
    uint32_t code;
  };
  vs_tainfo2_t free_only = key(11, 3, "162");
  free_only.gtaattr.mehrfach = static_cast<vs_mehrfach_t>(2);
  const Case cases[] = {
      {"second DT key for one destination", dest_key(9, 7, "160"), 274},
      {"DS key to a hunt group", dest_key(9, 6, "850"), 272},
      {"DT key to an unknown number", dest_key(9, 7, "777"), 0},
      {"line whose master rings in a kind-7 hunt group", key(10, 3, "161"), 294},
      {"line ringing when free", free_only, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto before = census();
    auto r = kfgr__vs_tainfo2_set(c.in);
    EXPECT_EQ(r.errorinfo.code, c.code);
    if (c.code) {
      EXPECT_EQ(census(), before);
    }
  }
}

TEST_F(KeyWriteChecks, DestinationKeysSeizeWithTheirDestination) {
  const vs_id_t other = telephone(2, "202");
  auto seizure_set = [&](vs_id_t eg_id, uint16_t ref) {
    uint32_t e = id_of(eg_id);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&e, eg, client()), 0u);
    platform::put_u16(eg, DBX__A04001_BELEGT_REF_OFFSET, ref);
    ASSERT_EQ(kfgr_endg_chain_update(eg + DBX__A04001_RAHMENNR_OFFSET, eg), 0u);
  };
  seizure_set(egid_, 0x0201);
  seizure_set(other, 0x0202);
  uint8_t nr = 1;
  uint8_t bundle[DBX__R07001_BUENDEL_SIZE];
  ASSERT_EQ(dbv070__01_get_buendel(&nr, bundle, client()), 0u);
  platform::put_u16(bundle, DBX__A07001_BELEGT_REF_OFFSET, 0x0777);
  ASSERT_EQ(dbv070__01_set_buendel(&nr, bundle, client()), 0u);
  auto bel_ref = [&](vs_id_t key_id) {
    uint32_t k = id_of(key_id);
    uint8_t t[DBX__R04101_TASTE_SIZE];
    EXPECT_EQ(dbv041__01_get_taste_by_id(&k, t, client()), 0u);
    return platform::get_u16(t, DBX__A04101_BEL_REF_OFFSET);
  };
  const uint16_t by_key = bel_ref(taid(1, other));  // the key that carries "202"
  const vs_id_t at = taid(9);
  const uint16_t own = static_cast<uint16_t>(id_of(at));
  struct Case {
    const char* what;
    uint32_t type;
    const char* gehrnr;
    uint32_t feature23;
    uint16_t seizure;
  };
  const Case cases[] = {
      {"DS key, without feature 23: the destination's key", 6, "202", 0, by_key},
      {"DS key, with feature 23: the destination terminal", 6, "202", 1, 0x0202},
      {"DS key to a trunk access code: the trunk group", 6, "0", 1, 0x0777},
      {"DS key to an unknown number: its own", 6, "777", 1, own},
      {"DT key, with feature 23", 7, "202", 1, 0x0202},
      {"DT key, without feature 23", 7, "202", 0, by_key},
      {"DP key: the destination terminal", 8, "202", 0, 0x0202},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(kfgr_lm_switch(23, c.feature23), 0u);
    auto r = kfgr__vs_tainfo2_set(dest_key(9, c.type, c.gehrnr));
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    EXPECT_EQ(bel_ref(at), c.seizure);
  }
  // A partner key seizes with the terminal of the key that names it.
  vs_tainfo2_t there = dest_key(6, 8, "201", other);
  ASSERT_EQ(kfgr__vs_tainfo2_set(there).ok, 1u);
  vs_tainfo2_t here = dest_key(9, 8, "202");
  here.gtaattr.partnerid = there.taid;
  ASSERT_EQ(kfgr__vs_tainfo2_set(here).ok, 1u);
  EXPECT_EQ(bel_ref(there.taid), 0x0201);
  EXPECT_EQ(bel_ref(here.taid), 0x0202);
}

TEST_F(KeyWriteChecks, MasterInAPickupGroupRingsMembersWhenBusy) {
  const vs_id_t other = telephone(2, "202");
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(6, 1, "160", other)).ok, 1u);
  auto pik = kfgr__vs_pik_create({vs_id_t{}, 5, 0});
  ASSERT_EQ(pik.ok, 1u) << pik.errorinfo.code;
  ASSERT_EQ(kfgr_taste_pgrp_conn(id_of(taid(6, other)), id_of(pik.value.pikid), client()), 0u);
  vs_tainfo2_t member = key(7, 3, "160");
  member.gtaattr.mehrfach = static_cast<vs_mehrfach_t>(2);
  auto before = census();
  EXPECT_EQ(kfgr__vs_tainfo2_set(member).errorinfo.code, 325u);
  EXPECT_EQ(census(), before);
  member.gtaattr.mehrfach = static_cast<vs_mehrfach_t>(1);
  EXPECT_EQ(kfgr__vs_tainfo2_set(member).ok, 1u);
}

TEST_F(KeyWriteChecks, PartnerKeysPointAtEachOther) {
  const vs_id_t other = telephone(2, "202");
  vs_tainfo2_t there = dest_key(6, 8, "201", other);
  ASSERT_EQ(kfgr__vs_tainfo2_set(there).ok, 1u);
  vs_tainfo2_t here = dest_key(6, 8, "202");
  here.gtaattr.partnerid = there.taid;
  auto set = kfgr__vs_tainfo2_set(here);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(id_of(kfgr__vs_tainfo2_get(here.taid).value.gtaattr.partnerid), id_of(there.taid));
  EXPECT_EQ(id_of(kfgr__vs_tainfo2_get(there.taid).value.gtaattr.partnerid), id_of(here.taid));
  here.gtaattr.partnerid = id(65000);
  EXPECT_EQ(kfgr__vs_tainfo2_set(here).errorinfo.code, 12u);
}

}  // namespace

namespace {

using HuntGroupReferences = KeyClear;

TEST_F(HuntGroupReferences, KeysListTheirHuntAndAcdGroups) {
  auto hunt = [&](const char* number, uint32_t type) { return id_of(hunt_group(number, type)); };
  const uint32_t acd = hunt("851", 10), plain = hunt("850", 1), unused = hunt("852", 1);
  kfgr_sas_member_t m{2, 0, 1, {}};
  position(id_of(taid(1)), m.key);
  for (uint32_t g : {acd, plain}) ASSERT_EQ(kfgr_sas_tln_pos_update(m, g, 0, 1).ok, 1u);
  auto refs = [&](vs_talm_t lm) {
    auto r = kfgr__vs_fkttarefinfolist_get_valid({lm, egid_});
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; i < r.value.vs_fkttarefinfolist_t_len; ++i)
      out.emplace_back(r.value.vs_fkttarefinfolist_t_val[i].fkttaref, id_of(r.value.vs_fkttarefinfolist_t_val[i].refid));
    return out;
  };
  using Refs = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(refs(VS_TALM_RUMLSAS), (Refs{{2, plain}}));
  EXPECT_EQ(refs(VS_TALM_ACD_HERAUS), (Refs{{4, acd}}));
  EXPECT_EQ(refs(VS_TALM_SAS_FREMD).size(), 1u);
  Refs all = refs(VS_TALM_RUMLSAS_FREMD);
  EXPECT_NE(std::find(all.begin(), all.end(), std::make_pair(2u, unused)), all.end());
  EXPECT_EQ(std::find(all.begin(), all.end(), std::make_pair(2u, acd)), all.end());
}

}  // namespace

namespace {

using FunctionKeyTargets = KeyClear;

// Features that name a hunt group, a call variant or a help-call terminal by reference.
TEST_F(FunctionKeyTargets, ReferencingFeaturesRoundTrip) {
  const vs_id_t group = hunt_group("850", 1);
  const vs_id_t personal = taid(1);

  struct Case {
    const char* name;
    vs_talminfo2_t in;
    vs_talminfo2_t out;  // what reads back
  };
  auto e = [](vs_talm_t lm, uint32_t verbart, uint32_t umlart, const char* ziel, vs_id_t ref, uint32_t tenant,
              int complete) {
    vs_talminfo2_t x{};
    x.lm = lm;
    x.verbart = static_cast<vs_verbindungsart_t>(verbart);
    x.umlart = static_cast<vs_umlart_t>(umlart);
    std::memcpy(x.zielrnr.zielrnr, ziel, std::strlen(ziel));
    x.reftaid = ref;
    x.firmanr = tenant;
    x.lmvollst = static_cast<vs_bool_t>(complete);
    return x;
  };
  const vs_id_t none{};
  const Case cases[] = {
      {"own hunt group", e(VS_TALM_RUMLSAS, 1, 2, "0301", group, 0, 1), e(VS_TALM_RUMLSAS, 1, 2, "0301", group, 0, 1)},
      {"other hunt group", e(VS_TALM_RUMLSAS_FREMD, 3, 3, "0302", group, 0, 1),
       e(VS_TALM_RUMLSAS_FREMD, 3, 3, "0302", group, 0, 1)},
      // Without a hunt group the number is empty: it reads back as forwarding to a number.
      {"no hunt group", e(VS_TALM_RUMLSAS, 1, 1, "0303", none, 0, 1),
       e(VS_TALM_RUMLGERAET_FREMD, 1, 1, "0303", none, 0, 0)},
      {"call variant", e(VS_TALM_ANRVAR_UMST, 0, 0, "", id(3), 2, 1), e(VS_TALM_ANRVAR_UMST, 0, 0, "", id(3), 2, 1)},
      // A variant the tenant has not got (it has 0 to 9), and a tenant that does not exist
      // (tenant 1 stands in).
      {"missing variant", e(VS_TALM_ANRVAR_UMST, 0, 0, "", id(12), 2, 1), e(VS_TALM_ANRVAR_UMST, 0, 0, "", none, 2, 0)},
      {"missing tenant", e(VS_TALM_ANRVAR_UMST, 0, 0, "", id(2), 9, 1), e(VS_TALM_ANRVAR_UMST, 0, 0, "", id(2), 1, 0)},
      {"help call", e(VS_TALM_HILFE_NACHR, 0, 0, "0800123", personal, 0, 1),
       e(VS_TALM_HILFE_NACHR, 0, 0, "0800123", personal, 0, 1)},
      {"message", e(VS_TALM_MSGWAITSEND, 0, 0, "202", none, 0, 1), e(VS_TALM_MSGWAITSEND, 0, 0, "202", none, 0, 1)},
  };
  const vs_id_t at = taid(6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vs_talminfo2_t one[1] = {c.in};
    auto set = kfgr__vs_tainfo2_set(function_key(at, one));
    ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
    auto got = kfgr__vs_tainfo2_get(at);
    ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
    ASSERT_EQ(got.value.ftaattr.infolist.vs_talminfo2list_t_len, 1u);
    const vs_talminfo2_t& back = got.value.ftaattr.infolist.vs_talminfo2list_t_val[0];
    EXPECT_EQ(back.lm, c.out.lm);
    EXPECT_EQ(back.verbart, c.out.verbart);
    EXPECT_EQ(back.umlart, c.out.umlart);
    EXPECT_EQ(std::string(back.zielrnr.zielrnr), std::string(c.out.zielrnr.zielrnr));
    EXPECT_EQ(id_of(back.reftaid), id_of(c.out.reftaid));
    EXPECT_EQ(back.firmanr, c.out.firmanr);
    EXPECT_EQ(back.lmvollst, c.out.lmvollst);
  }
}

TEST_F(FunctionKeyTargets, OneAcdLeaveKeyPerGroup) {
  const vs_id_t first = hunt_group("851", 10), second = hunt_group("852", 10);
  auto leave_key = [&](uint32_t pos, vs_id_t group) {
    vs_talminfo2_t one[1] = {};
    one[0].lm = VS_TALM_ACD_HERAUS;
    one[0].reftaid = group;
    return kfgr__vs_tainfo2_set(function_key(taid(pos), one)).errorinfo.code;
  };
  EXPECT_EQ(leave_key(6, first), 0u);
  EXPECT_EQ(leave_key(6, first), 0u);  // the key itself does not count
  EXPECT_EQ(leave_key(7, first), 416u);
  EXPECT_EQ(leave_key(7, second), 0u);
  auto got = kfgr__vs_tainfo2_get(taid(7));
  ASSERT_EQ(got.value.ftaattr.infolist.vs_talminfo2list_t_len, 1u);
  EXPECT_EQ(id_of(got.value.ftaattr.infolist.vs_talminfo2list_t_val[0].reftaid), id_of(second));
}

TEST_F(FunctionKeyTargets, CallVariantsInUseAndVariantTwoAreOffered) {
  std::vector<uint32_t> t;
  for (uint8_t nr = 1; nr <= 4; ++nr) {
    uint8_t firma[DBX__R07201_FIRMA_SIZE];
    ASSERT_EQ(dbv072__01_get_firma(&nr, firma, client()), 0u);
    t.push_back(platform::get_u32(firma, DBX__A07201_ID_OFFSET));
  }
  // Tenant 1 sends first calls to this terminal in variant 3.
  vs_anrufvarziel_t dest[10];
  for (auto& d : dest) d = vs_anrufvarziel_t{VS_ANRUFVARZIELART_AUSL, {}, {}};
  dest[3].zielart = VS_ANRUFVARZIELART_INTERN;
  std::memcpy(dest[3].tlnrnr.tlnrnr, "201", 3);
  vs_varianten_set_arg_t a{};
  a.firma = id(t[0]);
  a.anrufart = VS_ANRUFART_ERSTANR;
  a.anrufvarziellist = {10, dest};
  auto set = kfgr__vs_varianten_set(a);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;

  auto r = kfgr__vs_fkttarefinfolist_get_valid({VS_TALM_ANRVAR_UMST, egid_});
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> got;
  for (uint32_t i = 0; i < r.value.vs_fkttarefinfolist_t_len; ++i) {
    const vs_fkttarefinfo_t& x = r.value.vs_fkttarefinfolist_t_val[i];
    got.emplace_back(x.fkttaref, id_of(x.refid), id_of(x.faid));
  }
  using Refs = std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>;
  EXPECT_EQ(got, (Refs{{3, 2, t[0]}, {3, 3, t[0]}, {3, 2, t[1]}, {3, 2, t[2]}, {3, 2, t[3]}}));
}

}  // namespace

namespace {

class ParallelSetKeys : public KeyClear {
 protected:
  void SetUp() override {
    KeyClear::SetUp();
    // Terminal 202 takes number 201: the two form a parallel set with a main record.
    part_b_ = telephone(2, "202");
    vs_eginfo2_t joined = kfgr__vs_eginfo2_get(part_b_).value;
    std::memset(joined.rnr.tlnrnr, 0, sizeof joined.rnr.tlnrnr);
    std::memcpy(joined.rnr.tlnrnr, "201", 3);
    auto set = kfgr__vs_eginfo2_set(joined);
    ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
    uint32_t id = id_of(part_b_);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    for (int step = 0; step < 6; ++step) {
      ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&id, eg, client()), 0u);
      if (eg[DBX__A04001_TYP_OFFSET] == 24) break;
      id = platform::get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET);
    }
    ASSERT_EQ(eg[DBX__A04001_TYP_OFFSET], 24);
    main_ = id_from(id);
  }
  static vs_id_t id_from(uint32_t v) {
    vs_id_t out{};
    std::memcpy(out.id, &v, 4);
    return out;
  }
  std::vector<uint8_t> record(uint32_t key_id) {
    std::vector<uint8_t> t(DBX__R04101_TASTE_SIZE);
    EXPECT_EQ(dbv041__01_get_taste_by_id(&key_id, t.data(), client()), 0u);
    return t;
  }
  // The key record at key number n of a terminal; empty when the position holds none.
  std::vector<uint8_t> key_at(vs_id_t eg, uint8_t n) {
    uint32_t e = id_of(eg);
    uint8_t rec[DBX__R04001_ENDGERAET_SIZE];
    EXPECT_EQ(dbv040__01_get_endgeraet_by_id(&e, rec, client()), 0u);
    uint8_t pos[5] = {rec[DBX__A04001_RAHMENNR_OFFSET], rec[DBX__A04001_RAHMENNR_OFFSET + 1],
                      rec[DBX__A04001_RAHMENNR_OFFSET + 2], rec[DBX__A04001_RAHMENNR_OFFSET + 3], n};
    std::vector<uint8_t> t(DBX__R04101_TASTE_SIZE);
    if (dbv041__01_get_taste(pos, t.data(), client()) != 0) t.clear();
    return t;
  }
  // The ids of the keys at key number n of the two parts, each showing main-set key main_key.
  std::vector<uint32_t> shown_by_parts(uint8_t n, uint32_t main_key) {
    std::vector<uint32_t> ids;
    char code = '1';
    for (vs_id_t part : {egid_, part_b_}) {
      std::vector<uint8_t> t = key_at(part, n);
      EXPECT_FALSE(t.empty()) << code;
      if (t.empty()) continue;
      EXPECT_EQ(platform::get_u32(t.data(), DBX__A04101_SW_PAR_TASTE_OFFSET), main_key) << code;
      EXPECT_EQ(t[DBX__A04101_PAR_EG_INDEX_OFFSET], code++);
      ids.push_back(platform::get_u32(t.data(), DBX__A04101_ID_OFFSET));
    }
    return ids;
  }
  // The destination of the single feature of a function key ("-" when it is no function key).
  std::string program(uint32_t key_id) {
    auto got = kfgr__vs_tainfo2_get(id_from(key_id));
    EXPECT_EQ(got.ok, 1u) << got.errorinfo.code;
    if (got.value.typ != static_cast<vs_tatyp_t>(9)) return "-";
    if (got.value.ftaattr.infolist.vs_talminfo2list_t_len != 1) return "";
    return got.value.ftaattr.infolist.vs_talminfo2list_t_val[0].zielrnr.zielrnr;
  }
  vs_id_t part_b_{}, main_{};
};

TEST_F(ParallelSetKeys, KeysAreWrittenOnTheMainSetAndShownByTheParts) {
  // A key at a position of the main set names itself as the main-set key; each part shows it
  // through a key of its own.
  vs_tainfo2_t k = key(6, 2, "150", main_);
  auto set = kfgr__vs_tainfo2_set(k);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(set.value, 1);
  const uint32_t main_key = id_of(k.taid);
  EXPECT_EQ(platform::get_u32(record(main_key).data(), DBX__A04101_SW_PAR_TASTE_OFFSET), main_key);
  auto got = kfgr__vs_tainfo2_get(k.taid);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(std::string(got.value.gtaattr.komrnr.tlnrnr), "150");
  EXPECT_EQ(id_of(got.value.egid), id_of(main_));
  const std::vector<uint32_t> mirrors = shown_by_parts(6, main_key);
  ASSERT_EQ(mirrors.size(), 2u);
  for (uint32_t m : mirrors) {
    EXPECT_NE(m, main_key);
    EXPECT_EQ(std::string(kfgr__vs_tainfo2_get(id_from(m)).value.gtaattr.komrnr.tlnrnr), "150");
  }

  // A write through a part's key changes the main-set key, and the parts follow.
  ASSERT_EQ(id_of(taid(6)), mirrors[0]);
  vs_tainfo2_t through = key(6, 2, "151");
  std::memcpy(through.talabel.talabel, "Sales", 6);
  set = kfgr__vs_tainfo2_set(through);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(std::string(kfgr__vs_tainfo2_get(k.taid).value.gtaattr.komrnr.tlnrnr), "151");
  EXPECT_EQ(shown_by_parts(6, main_key), mirrors);
  for (uint32_t m : mirrors) {
    std::vector<uint8_t> t = record(m);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.data() + DBX__A04101_TASTEN_RNR_OFFSET), 3), "151");
    EXPECT_EQ(std::string(kfgr__vs_tainfo2_get(id_from(m)).value.talabel.talabel), "Sales");
  }

  // A key made at a part's position is stored on the main set with the function key's id, and
  // both parts show it.
  vs_tainfo2_t fk = key(7, 2, "152", part_b_);
  set = kfgr__vs_tainfo2_set(fk);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  got = kfgr__vs_tainfo2_get(fk.taid);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.typ, static_cast<vs_tatyp_t>(2));
  EXPECT_EQ(got.value.pos, 7u);
  EXPECT_EQ(id_of(got.value.egid), id_of(main_));
  EXPECT_TRUE(number_exists(1, "152"));
  for (uint32_t m : shown_by_parts(7, id_of(fk.taid))) {
    EXPECT_NE(m, id_of(fk.taid));
    EXPECT_EQ(kfgr__vs_tainfo2_get(id_from(m)).value.typ, static_cast<vs_tatyp_t>(2));
  }
}

TEST_F(ParallelSetKeys, APartsOwnFunctionKeyKeepsItsPosition) {
  // Part 201 programs a function key of its own at 8; the main set has none there.
  vs_talminfo2_t one[1] = {entry(VS_TALM_ZIEL, "0301")};
  const vs_id_t own = taid(8);
  ASSERT_EQ(kfgr__vs_tainfo2_set(function_key(own, one)).ok, 1u);
  // A key made at 8 through the other part could not be shown there: refused whole.
  vs_tainfo2_t k = key(8, 2, "153", part_b_);
  auto before = census();
  EXPECT_EQ(kfgr__vs_tainfo2_set(k).errorinfo.code, 69u);
  EXPECT_EQ(census(), before);
  EXPECT_FALSE(number_exists(1, "153"));
  EXPECT_EQ(program(id_of(own)), "0301");
  EXPECT_EQ(program(id_of(k.taid)), "");

  // An empty function key of the main record at 8 does not make the part's own one a copy:
  // programs written through it stay on the part, and a key made there is refused.
  const vs_id_t on_main = taid(8, main_);
  one[0] = entry(VS_TALM_ZIEL, "0303");
  ASSERT_EQ(kfgr__vs_tainfo2_set(function_key(own, one)).ok, 1u);
  EXPECT_EQ(program(id_of(own)), "0303");
  EXPECT_EQ(program(id_of(on_main)), "");
  EXPECT_EQ(program(id_of(k.taid)), "");
  EXPECT_EQ(kfgr__vs_tainfo2_set(key(8, 2, "153", main_)).errorinfo.code, 69u);
  EXPECT_EQ(program(id_of(own)), "0303");
}

TEST_F(ParallelSetKeys, APartsKeyBecomesTheSetsFunctionKeyAndBack) {
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(6, 2, "150", main_)).ok, 1u);
  const uint32_t main_key = id_of(taid(6, main_));
  const std::vector<uint32_t> mirrors = shown_by_parts(6, main_key);
  ASSERT_EQ(mirrors.size(), 2u);
  const std::vector<uint32_t> all = {main_key, mirrors[0], mirrors[1]};

  // Every part must be able to carry the function key: with part 202 a simple handset, a feature
  // other than 0 is refused whole.
  auto before = census();
  vs_talminfo2_t conference[1] = {entry(VS_TALM_KONFERENZ, "")};
  const vs_tainfo2_t refused = function_key(id_from(mirrors[0]), conference);
  set_type(part_b_, 10);
  EXPECT_EQ(kfgr__vs_tainfo2_set(refused).errorinfo.code, 461u);
  EXPECT_EQ(census(), before);
  set_type(part_b_, 1);

  // Through part 201's key: the main-set key and every part's key become the function key.
  vs_talminfo2_t one[1] = {entry(VS_TALM_ZIEL, "0301")};
  auto set = kfgr__vs_tainfo2_set(function_key(id_from(mirrors[0]), one));
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  for (uint32_t id : all) EXPECT_EQ(program(id), "0301") << id;
  for (uint8_t g : {1, 6, 7}) EXPECT_FALSE(number_exists(g, "150")) << int(g);
  // A later program written through part 202 reaches all of them.
  one[0] = entry(VS_TALM_ZIEL, "0302");
  set = kfgr__vs_tainfo2_set(function_key(id_from(mirrors[1]), one));
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  for (uint32_t id : all) EXPECT_EQ(program(id), "0302") << id;

  // Back to a key through part 202: the set's function key becomes the main-set key with its
  // id, and the parts show it with their ids.
  vs_tainfo2_t back = key(6, 2, "154", part_b_);
  ASSERT_EQ(id_of(back.taid), mirrors[1]);
  set = kfgr__vs_tainfo2_set(back);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  auto got = kfgr__vs_tainfo2_get(id_from(main_key));
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(got.value.typ, static_cast<vs_tatyp_t>(2));
  EXPECT_EQ(std::string(got.value.gtaattr.komrnr.tlnrnr), "154");
  EXPECT_EQ(shown_by_parts(6, main_key), mirrors);
  EXPECT_TRUE(number_exists(1, "154"));
}

TEST_F(ParallelSetKeys, EmptyingAMainSetKeyEmptiesThePartsKeys) {
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(6, 2, "150", main_)).ok, 1u);
  const uint32_t main_key = id_of(taid(6, main_));
  const std::vector<uint32_t> mirrors = shown_by_parts(6, main_key);
  ASSERT_EQ(mirrors.size(), 2u);
  // Emptied through a part's key: the main-set key goes, and so do the keys showing it.
  auto u = kfgr__vs_tainfo_unset(id_from(mirrors[1]));
  ASSERT_EQ(u.ok, 1u) << u.errorinfo.code;
  for (uint32_t id : {main_key, mirrors[0], mirrors[1]}) EXPECT_EQ(program(id), "") << id;
  for (vs_id_t part : {egid_, part_b_}) EXPECT_TRUE(key_at(part, 6).empty());
  for (uint8_t g : {1, 6, 7}) EXPECT_FALSE(number_exists(g, "150")) << int(g);
  // Without the replace option the keys stay, emptied.
  ASSERT_EQ(kfgr__vs_tainfo2_set(key(7, 2, "151", main_)).ok, 1u);
  const uint32_t second = id_of(taid(7, main_));
  ASSERT_EQ(kfgr_taste_clear(second, 1, 0).ok, 1u);
  for (vs_id_t part : {egid_, part_b_}) {
    std::vector<uint8_t> t = key_at(part, 7);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[DBX__A04101_TYP_OFFSET], 0);
    EXPECT_EQ(t[DBX__A04101_TASTEN_RNR_OFFSET], 0);
  }
}

}  // namespace
