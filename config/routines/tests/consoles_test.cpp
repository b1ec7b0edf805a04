// Operator consoles against a real database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kfgr/consoles.h"
#include "numbers_fixture.h"

namespace {

class Consoles : public NumbersDatabase {
 protected:
  void SetUp() override {
    NumbersDatabase::SetUp();
    upn_id_ = add_module(6, 10, {1, 2, 3, 4});
  }
  // A system telephone on a module that carries operator consoles.
  uint32_t console_phone(uint32_t annr, const char* number) {
    auto r = kfgr__vs_eg_create2(info(upn_id_, annr, 1, number, 6));
    EXPECT_EQ(r.ok, 1u) << number << ": " << r.errorinfo.code;
    return id_of(r.value.egid);
  }
  uint32_t upn_id_ = 0;

  // A grouped console request for a number, with the default values of the console dialog.
  vs_vteldatinfo_t request(const char* number, uint32_t kind = VS_VTELART_GRUPPIERT) {
    auto d = kfgr__vs_vteldat_default(vs_vteldatinfo_t{});
    EXPECT_EQ(d.ok, 1u);
    vs_vteldatinfo_t in = d.value;
    in.vtelartmask = static_cast<vs_vtelart_t>(kind);
    std::memcpy(in.egrnr.tlnrnr, number, std::strlen(number));
    return in;
  }
};

TEST_F(Consoles, RequestsAreCheckedFieldByField) {
  system_phone(1, "201");
  struct Case {
    const char* what;
    void (*bend)(vs_vteldatinfo_t&);
    uint32_t code;
    const char* insert;
  } cases[] = {
      {"tenant", [](vs_vteldatinfo_t& in) { in.firmainfo.fanr = 5; }, 12, "firm 5"},
      {"key block", [](vs_vteldatinfo_t& in) { in.tastenblock = static_cast<vs_vteltastenblock_t>(10); }, 12, "keypad"},
      {"kind", [](vs_vteldatinfo_t& in) { in.vtelartmask = static_cast<vs_vtelart_t>(3); }, 12, "no vtel"},
      {"connection", [](vs_vteldatinfo_t& in) { in.vtelzuschaltung = static_cast<vs_vtelzuschaltung_t>(0); }, 12,
       "verm-zusch"},
      {"search mode", [](vs_vteldatinfo_t& in) { in.sassuchart_wied = static_cast<vs_sassuchart_t>(3); }, 12,
       "search mode recall"},
      {"multiple", [](vs_vteldatinfo_t& in) { in.mehrfach_intern = static_cast<vs_mehrfach_t>(3); }, 12,
       "multiple internal"},
      {"keys", [](vs_vteldatinfo_t& in) { in.anztasten_extern = 9; }, 12, "no. of keys"},
      {"overflow", [](vs_vteldatinfo_t& in) { std::memcpy(in.ueberlaufrnr_extern.tlnrnr, "0", 1); }, 323, nullptr},
      {"no terminal", [](vs_vteldatinfo_t& in) { std::memcpy(in.egrnr.tlnrnr, "299", 3); }, 12, "missing terminal"},
      {"standby alone", [](vs_vteldatinfo_t& in) { in.vtelartmask = VS_VTELART_ERSATZ; }, 219, nullptr},
  };
  auto before = census();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vs_vteldatinfo_t in = request("201");
    c.bend(in);
    auto r = kfgr__vs_vteldat_create(in);
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.errorinfo.code, c.code);
    if (c.insert) {
      ASSERT_EQ(r.errorinfo.params.params_len, 1u);
      EXPECT_EQ(std::string(r.errorinfo.params.params_val[0].text), c.insert);
    }
  }
  EXPECT_EQ(census(), before);
}

// Changing and deleting a console name the refused field as creation does, before anything is
// read or written.
TEST_F(Consoles, SettingsAndErasureNameTheRefusedField) {
  struct Case {
    const char* what;
    bool erase;
    void (*bend)(vs_vteldatinfo_t&);
    const char* insert;
  } const cases[] = {
      {"tenant", false, [](vs_vteldatinfo_t& in) { in.firmainfo.fanr = 7; }, "firm 7"},
      {"mode", false, [](vs_vteldatinfo_t& in) { in.vtelzuschaltung = static_cast<vs_vtelzuschaltung_t>(4); },
       "verm-zusch"},
      {"tenant, erased", true, [](vs_vteldatinfo_t& in) { in.firmainfo.fanr = 0; }, "firm 0"},
      {"kind, erased", true, [](vs_vteldatinfo_t& in) { in.vtelartmask = static_cast<vs_vtelart_t>(3); }, "no vtel"},
      {"terminal, erased", true, [](vs_vteldatinfo_t& in) { in.egid = vs_id_t{}; }, "terminal"},
  };
  const auto before = census();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vs_vteldatinfo_t in = request("201");
    platform::put_u32(in.egid.id, 0, 1);
    c.bend(in);
    auto r = c.erase ? kfgr__vs_vteldat_erase(in) : kfgr__vs_vteldat_set(in);
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.errorinfo.code, 12u);
    ASSERT_EQ(r.errorinfo.params.params_len, 1u);
    EXPECT_EQ(std::string(r.errorinfo.params.params_val[0].text), c.insert);
  }
  EXPECT_EQ(census(), before);
  // With the tenant's console there, its search modes and multiples are looked at, each by name.
  console_phone(1, "201");
  ASSERT_EQ(kfgr__vs_vteldat_create(request("201")).ok, 1u);
  auto begin = kfgr__vs_vteldatsearch_begin();
  const vs_vteldatinfo_t listed = kfgr__vs_vteldatsearch_next({begin.value, 10}).value.vteldatinfolist.vs_vteldatinfolist_t_val[0];
  struct Field {
    void (*bend)(vs_vteldatinfo_t&);
    const char* insert;
  } const fields[] = {
      {[](vs_vteldatinfo_t& in) { in.sassuchart_intern = static_cast<vs_sassuchart_t>(0); }, "search mode internal"},
      {[](vs_vteldatinfo_t& in) { in.sassuchart_wied = static_cast<vs_sassuchart_t>(3); }, "search mode recall"},
      {[](vs_vteldatinfo_t& in) { in.mehrfach_wied = static_cast<vs_mehrfach_t>(3); }, "multiple recall"},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.insert);
    vs_vteldatinfo_t in = listed;
    f.bend(in);
    auto r = kfgr__vs_vteldat_set(in);
    ASSERT_EQ(r.errorinfo.params.params_len, 1u);
    EXPECT_EQ(std::string(r.errorinfo.params.params_val[0].text), f.insert);
  }
}

TEST_F(Consoles, AFailedCreationLeavesEveryRecordAsItWas) {
  // The tenant's own hunt group with a member at position 2 and none at 1: the console's number
  // key, joining as member 2 in one of the last steps, meets the taken position.
  uint32_t egid = console_phone(1, "201");
  console_phone(2, "202");
  uint8_t sas[DBX__R06001_SAS_GRP_SIZE] = {};
  uint32_t sas_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  platform::put_u32(sas, DBX__A06001_ID_OFFSET, sas_id);
  std::memcpy(sas + DBX__A06001_SAS_RNR_OFFSET, "c900", 4);
  sas[DBX__A06001_SAS_TYP_OFFSET] = VS_SASTYP_TLN;
  sas[DBX__A06001_SUCH_ART_OFFSET] = 1;
  ASSERT_EQ(dbv060__01_crt_sas(sas, client()), 0u);
  uint32_t rnr_id = raw_number(1, "c900", 3);
  uint8_t key[10] = {1, 'c', '9', '0', '0'};
  ASSERT_EQ(dbv092__02_conn_rnr_to_sas(key, &sas_id, client()), 0u);
  ASSERT_EQ(dbv092__06_conn_rnr_to_firma(&rnr_id, &tenant_id_, client()), 0u);
  uint8_t owner[12] = {};
  uint8_t member_key[10] = {1, '2', '0', '2'};
  ASSERT_EQ(dbv092__05_get_rnr_ass_taste(member_key, owner, client()), 0u);
  uint8_t member[DBX__R06101_SAS_TLN_SIZE] = {};
  platform::put_u32(member, DBX__A06101_SAS_ID_OFFSET, sas_id);
  member[DBX__A06101_POSITION_OFFSET] = 2;
  ASSERT_EQ(dbv060__02_conn_sas_to_taste(member, sas + DBX__A06001_SAS_RNR_OFFSET, owner + 4, client()), 0u);

  auto before = census();
  auto info_before = kfgr__vs_eginfo2_get(id(egid));
  vs_vteldatinfo_t in = request("201");
  in.anztasten_extern = 8;  // far enough to need an add-on module: the terminal record changes first
  auto r = kfgr__vs_vteldat_create(in);
  ASSERT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 11u);
  EXPECT_EQ(census(), before);
  auto info_after = kfgr__vs_eginfo2_get(id(egid));
  EXPECT_EQ(info_after.value.adapter, info_before.value.adapter);
  EXPECT_EQ(info_after.value.egtyphw, info_before.value.egtyphw);  // no type change 0 to 25 stays
  EXPECT_EQ(kfgr__vs_vtelgrpinfo_get(1).value.vtelanz, 0u);
}

// Hunt groups of a console type.
int count_groups(dbv_client_t* c, uint8_t type) {
  int n = 0;
  uint32_t key = 0;
  int32_t mode = 0;
  for (int page = 0;; ++page) {
    if (page == 10000) {  // a search whose pages never end fails here, not by the runner's time-out
      ADD_FAILURE() << "the hunt groups' search did not end within 10000 pages";
      break;
    }
    uint8_t list[16 + 20 * DBX__R06001_SAS_GRP_SIZE] = {};
    platform::put_u16(list, 0, sizeof(list));
    if (dbv060__01_dld_get_sas_by_id(&key, list, 20, mode, c) != 0) break;
    uint32_t got = platform::get_u32(list, 8);
    if (!got) break;
    for (uint32_t i = 0; i < got; ++i) {
      const uint8_t* g = list + 16 + i * DBX__R06001_SAS_GRP_SIZE;
      n += g[DBX__A06001_SAS_TYP_OFFSET] == type;
      key = platform::get_u32(g, DBX__A06001_ID_OFFSET);
    }
    mode = 1;
  }
  return n;
}

bool team_exists(dbv_client_t* c, uint8_t nr) {
  uint8_t before = static_cast<uint8_t>(nr - 1);
  uint8_t list[12 + DBX__R05201_TEAM_SIZE] = {};
  platform::put_u16(list, 0, sizeof(list));
  return dbv052__01_dld_team_by_teamnr(&before, list, 1, 1, c) == 0 && platform::get_u32(list, 4) &&
         list[12 + DBX__A05201_TEAM_NR_OFFSET] == nr &&
         list[12 + DBX__A05201_TEAM_ART_OFFSET] == 4 + nr - 250;
}

TEST_F(Consoles, AGroupedConsoleGetsItsTeamAndHuntGroups) {
  uint32_t egid = console_phone(1, "201");
  auto made = kfgr__vs_vteldat_create(request("201"));
  if (!made.ok && made.errorinfo.code == 35) GTEST_SKIP() << "hunt groups are not built in this tree";
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code << " "
                          << (made.errorinfo.params.params_len ? made.errorinfo.params.params_val[0].text : "");
  EXPECT_TRUE(team_exists(client(), 251));
  EXPECT_EQ(count_groups(client(), VS_SASTYP_VTEL_EXTERN), 1);
  EXPECT_EQ(count_groups(client(), VS_SASTYP_VTEL_WIEDER), 1);
  EXPECT_EQ(count_groups(client(), VS_SASTYP_VTEL_INTERN), 1);
  auto info = kfgr__vs_eginfo2_get(id(egid));
  ASSERT_EQ(info.ok, 1u);
  EXPECT_EQ(kfgr__vs_vtelgrpinfo_get(1).value.vtelanz, 1u);
  // The listing rebuilds the console from its keys.
  auto begin = kfgr__vs_vteldatsearch_begin();
  auto list = kfgr__vs_vteldatsearch_next({begin.value, 10});
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vteldatinfolist.vs_vteldatinfolist_t_len, 1u);
  const vs_vteldatinfo_t& v = list.value.vteldatinfolist.vs_vteldatinfolist_t_val[0];
  EXPECT_EQ(id_of(v.egid), egid);
  EXPECT_EQ(v.anztasten_extern, 3u);
  EXPECT_EQ(v.anztasten_wied, 1u);
  EXPECT_EQ(v.anztasten_intern, 1u);
  // The console's line keys carry their tenant and belong to the console team: their numbers
  // cannot be removed (the tenant mark is looked at first).
  uint8_t lines[40 * 104];
  uint32_t count = 0;
  ASSERT_EQ(kfgr_eg_line_keys_get(egid, lines, &count), 1u);
  ASSERT_EQ(count, 5u);
  vs_rnpdependencies_arg_t line{};
  std::memcpy(line.identifier.id, lines + 8 + DBX__A04101_ID_OFFSET, 4);
  line.rnpidtype = VS_RNPIDTYP_TASTE;
  auto counted = census();
  auto refused = kfgr__vs_rnprnr_delete(line);
  EXPECT_EQ(refused.errorinfo.code, 113u);
  EXPECT_EQ(census(), counted);
  auto deps = kfgr__vs_rnpdependencies_get(line);
  ASSERT_EQ(deps.ok, 1u);
  bool console_team = false;
  for (uint32_t i = 0; i < deps.value.vs_rnpdependenciesinfolist_t_len; ++i)
    console_team |= deps.value.vs_rnpdependenciesinfolist_t_val[i].abhaengigkeit == VS_RNPDEPENDENCIESTYPE_VTELGRP;
  EXPECT_TRUE(console_team);
  // A standby console needs the grouped one and gets hunt groups of its own, no team.
  console_phone(2, "202");
  auto standby = kfgr__vs_vteldat_create(request("202", VS_VTELART_ERSATZ));
  ASSERT_EQ(standby.ok, 1u) << standby.errorinfo.code;
  EXPECT_EQ(count_groups(client(), VS_SASTYP_VTEL_EXTERN), 2);
  // Erasing the last grouped console takes its team and hunt groups with it.
  vs_vteldatinfo_t erase = v;
  auto erased = kfgr__vs_vteldat_erase(erase);
  ASSERT_EQ(erased.ok, 1u) << erased.errorinfo.code;
  EXPECT_FALSE(team_exists(client(), 251));
  EXPECT_EQ(count_groups(client(), VS_SASTYP_VTEL_EXTERN), 1);
  EXPECT_EQ(kfgr__vs_vtelgrpinfo_get(1).value.vtelanz, 0u);
  // No console key is left on the terminal: no programmed function key, no line key, mark 1.
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
  EXPECT_EQ(eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET], 1);
  for (uint8_t nr = 1; nr < 60; ++nr) {
    uint8_t at[5] = {eg[DBX__A04001_RAHMENNR_OFFSET], eg[DBX__A04001_EINBAUPLATZ_OFFSET],
                     eg[DBX__A04001_ANSCHLUSSNR_OFFSET], eg[DBX__A04001_CRI_OFFSET], nr};
    uint8_t f[DBX__R04401_F_TASTE_SIZE];
    if (dbv044__01_get_f_taste(at, f, client()) == 0) {
      EXPECT_EQ(f[DBX__A04401_PROG_LAENGE_OFFSET], 0) << int(nr);
    }
  }
  uint32_t left = 0;
  ASSERT_EQ(kfgr_eg_line_keys_get(egid, lines, &left), 1u);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(kfgr__vs_eginfo2_find(tln("201")).ok, 1u);  // the internal key is back with its number
}

// The tenant's hunt group holds the consoles' numbers: it stays while a console is left in it and
// goes with the last one, so taking every console back leaves the records as they were.
TEST_F(Consoles, TakingBackTheLastConsoleTakesTheTenantGroupAlong) {
  const uint32_t grouped = console_phone(1, "201"), standby = console_phone(2, "202");
  auto before = lasting_census();
  ASSERT_EQ(kfgr__vs_vteldat_create(request("201")).ok, 1u);
  auto made = kfgr__vs_vteldat_create(request("202", VS_VTELART_ERSATZ));
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  EXPECT_EQ(count_groups(client(), VS_SASTYP_TLN), 1);
  auto erase = [&](uint32_t egid, uint32_t kind) {
    vs_vteldatinfo_t in{};
    platform::put_u32(in.egid.id, 0, egid);
    in.firmainfo.fanr = 1;
    in.vtelartmask = static_cast<vs_vtelart_t>(kind);
    auto r = kfgr__vs_vteldat_erase(in);
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
  };
  erase(grouped, VS_VTELART_GRUPPIERT);
  EXPECT_EQ(count_groups(client(), VS_SASTYP_TLN), 1);  // the standby console is still in it
  erase(standby, VS_VTELART_ERSATZ);
  EXPECT_EQ(count_groups(client(), VS_SASTYP_TLN), 0);
  // Groups, members, numbers, teams, call distribution and tenant links are as they were (the
  // emptied key places and the intrusion feature switched on stay).
  auto after = lasting_census();
  for (uint32_t type : {DBX__R06001_SAS_GRP, DBX__R06101_SAS_TLN, DBX__R09201_RNR, DBX__R05201_TEAM,
                        DBX__R07601_VTEL_ANRUFVERT, DBX__R07901_FIRMA_VTEL})
    EXPECT_EQ(records(after, type), records(before, type)) << type;
  // The emptied key places take a console again, each line key with a number of its own.
  auto again = kfgr__vs_vteldat_create(request("201"));
  ASSERT_EQ(again.ok, 1u) << again.errorinfo.code << " "
                          << (again.errorinfo.params.params_len ? again.errorinfo.params.params_val[0].text : "");
  uint8_t lines[40 * 104];
  uint32_t count = 0;
  ASSERT_EQ(kfgr_eg_line_keys_get(grouped, lines, &count), 1u);
  int numbered = 0;
  for (uint32_t i = 0; i < count; ++i) {
    vs_id_t taid{};
    std::memcpy(taid.id, lines + i * 104 + 8 + DBX__A04101_ID_OFFSET, 4);
    auto k = kfgr__vs_tainfo2_get(taid);
    if (k.value.typ == VS_TATYP_EX || k.value.typ == VS_TATYP_IX) numbered += k.value.gtaattr.komrnr.tlnrnr[0] != 0;
  }
  EXPECT_EQ(numbered, 5);
}

TEST_F(Consoles, ASecondGroupedConsoleSharesTeamAndGroupsWithDirectPositionKeys) {
  uint32_t first = console_phone(1, "201");
  auto one = kfgr__vs_vteldat_create(request("201"));
  ASSERT_EQ(one.ok, 1u) << one.errorinfo.code;
  uint32_t second = console_phone(2, "202");
  vs_vteldatinfo_t in = request("202");
  in.dptaste = vs_bool_true;
  auto two = kfgr__vs_vteldat_create(in);
  ASSERT_EQ(two.ok, 1u) << two.errorinfo.code;
  EXPECT_EQ(kfgr__vs_vtelgrpinfo_get(1).value.vtelanz, 2u);
  EXPECT_EQ(count_groups(client(), VS_SASTYP_VTEL_EXTERN), 1);
  EXPECT_TRUE(team_exists(client(), 251));
  auto dp_keys = [&](uint32_t egid) {
    uint8_t lines[40 * 104];
    uint32_t count = 0;
    EXPECT_EQ(kfgr_eg_line_keys_get(egid, lines, &count), 1u);
    int n = 0;
    for (uint32_t i = 0; i < count; ++i) n += lines[i * 104 + 8 + DBX__A04101_TYP_OFFSET] == VS_TATYP_DP;
    return n;
  };
  EXPECT_EQ(dp_keys(first), 1);
  EXPECT_EQ(dp_keys(second), 1);
  // Its key places are taken now: a second creation on it is refused with the key named.
  auto again = kfgr__vs_vteldat_create(request("202"));
  EXPECT_EQ(again.errorinfo.code, 137u);
}

TEST_F(Consoles, SettingsChangeMarkModeAndSearchMode) {
  uint32_t egid = console_phone(1, "201");
  ASSERT_EQ(kfgr__vs_vteldat_create(request("201")).ok, 1u);
  auto begin = kfgr__vs_vteldatsearch_begin();
  vs_vteldatinfo_t v = kfgr__vs_vteldatsearch_next({begin.value, 10}).value.vteldatinfolist.vs_vteldatinfolist_t_val[0];
  v.vteltaetigkeit = vs_bool_false;
  v.vtelzuschaltung = VS_VTELZUSCHALTUNG_BEREITSCHAFT;
  v.sassuchart_extern = static_cast<vs_sassuchart_t>(1);
  v.mehrfach_extern = v.mehrfach_intern = v.mehrfach_wied = static_cast<vs_mehrfach_t>(0);
  auto set = kfgr__vs_vteldat_set(v);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
  EXPECT_EQ(eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET], 3);
  begin = kfgr__vs_vteldatsearch_begin();
  auto again = kfgr__vs_vteldatsearch_next({begin.value, 10});
  ASSERT_EQ(again.value.vteldatinfolist.vs_vteldatinfolist_t_len, 1u);
  const vs_vteldatinfo_t& read = again.value.vteldatinfolist.vs_vteldatinfolist_t_val[0];
  EXPECT_EQ(read.vteltaetigkeit, vs_bool_false);
  EXPECT_EQ(read.vtelzuschaltung, VS_VTELZUSCHALTUNG_BEREITSCHAFT);
  EXPECT_EQ(read.sassuchart_extern, static_cast<vs_sassuchart_t>(1));
  v.vtelzuschaltung = static_cast<vs_vtelzuschaltung_t>(4);
  EXPECT_EQ(kfgr__vs_vteldat_set(v).errorinfo.code, 12u);
}

// The first console record of the listing.
vs_vteldatinfo_t listed() {
  auto begin = kfgr__vs_vteldatsearch_begin();
  auto list = kfgr__vs_vteldatsearch_next({begin.value, 10});
  EXPECT_EQ(list.ok, 1u);
  EXPECT_GE(list.value.vteldatinfolist.vs_vteldatinfolist_t_len, 1u);
  return list.value.vteldatinfolist.vs_vteldatinfolist_t_len ? list.value.vteldatinfolist.vs_vteldatinfolist_t_val[0]
                                                             : vs_vteldatinfo_t{};
}

TEST_F(Consoles, OverflowNumbersAndFunctionKeysRoundTripThroughSetAndListing) {
  console_phone(1, "201");
  console_phone(2, "202");
  console_phone(3, "203");
  vs_vteldatinfo_t in = request("201");
  std::memcpy(in.ueberlaufrnr_extern.tlnrnr, "202", 3);
  in.fkttaste_anruferliste = vs_bool_true;
  in.fkttaste_anrufvariante = vs_bool_true;
  in.fkttaste_vermtel = vs_bool_false;
  auto made = kfgr__vs_vteldat_create(in);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;

  vs_vteldatinfo_t v = listed();
  EXPECT_EQ(str(v.ueberlaufrnr_extern.tlnrnr, 4), "202");
  EXPECT_EQ(str(v.ueberlaufrnr_intern.tlnrnr, 4), "");
  EXPECT_EQ(v.anztasten_extern, 3u);  // the overflow member is no line key
  EXPECT_EQ(v.fkttaste_uebergabe, vs_bool_true);
  EXPECT_EQ(v.fkttaste_anruferliste, vs_bool_true);
  EXPECT_EQ(v.fkttaste_anrufvariante, vs_bool_true);
  EXPECT_EQ(v.fkttaste_vermtel, vs_bool_false);
  EXPECT_EQ(v.fkttaste_vermzuschaltung, vs_bool_false);
  EXPECT_EQ(v.mehrfach_extern, 0);  // no multiple keys on a single console

  // The external overflow moves to 203, the internal group gets 202, the recall group none.
  std::memset(&v.ueberlaufrnr_extern, 0, sizeof(v.ueberlaufrnr_extern));
  std::memcpy(v.ueberlaufrnr_extern.tlnrnr, "203", 3);
  std::memcpy(v.ueberlaufrnr_intern.tlnrnr, "202", 3);
  auto set = kfgr__vs_vteldat_set(v);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  vs_vteldatinfo_t read = listed();
  EXPECT_EQ(str(read.ueberlaufrnr_extern.tlnrnr, 4), "203");
  EXPECT_EQ(str(read.ueberlaufrnr_intern.tlnrnr, 4), "202");
  EXPECT_EQ(str(read.ueberlaufrnr_wied.tlnrnr, 4), "");
  EXPECT_EQ(read.anztasten_extern, 3u);
  EXPECT_EQ(read.fkttaste_anruferliste, vs_bool_true);
  EXPECT_EQ(read.fkttaste_vermtel, vs_bool_false);
  // 202 left the external group: it is a member of exactly one group now, the internal one.
  EXPECT_EQ(count_groups(client(), VS_SASTYP_VTEL_EXTERN), 1);
  uint8_t owner[12] = {};
  uint8_t key202[10] = {1, '2', '0', '2'};
  ASSERT_EQ(dbv092__05_get_rnr_ass_taste(key202, owner, client()), 0u);
  uint8_t m[250 * DBX__R06101_SAS_TLN_SIZE];
  uint32_t memberships = 0;
  ASSERT_EQ(kfgr_taste_sastln_list(owner + 4, m, &memberships), 1u);
  EXPECT_EQ(memberships, 1u);

  // Emptying an overflow number takes its member out; setting the same record again changes
  // nothing.
  std::memset(&read.ueberlaufrnr_intern, 0, sizeof(read.ueberlaufrnr_intern));
  ASSERT_EQ(kfgr__vs_vteldat_set(read).ok, 1u);
  ASSERT_EQ(kfgr_taste_sastln_list(owner + 4, m, &memberships), 1u);
  EXPECT_EQ(memberships, 0u);
  auto before = census();
  vs_vteldatinfo_t same = listed();
  ASSERT_EQ(kfgr__vs_vteldat_set(same).ok, 1u);
  EXPECT_EQ(census(), before);
  vs_vteldatinfo_t again = listed();
  EXPECT_EQ(std::memcmp(&again, &same, sizeof(same)), 0);

  // A refused overflow number writes nothing.
  std::memcpy(same.ueberlaufrnr_wied.tlnrnr, "0", 1);
  EXPECT_EQ(kfgr__vs_vteldat_set(same).errorinfo.code, 323u);
  EXPECT_EQ(census(), before);
}

// A key of a terminal at a key number, as a multiple key (type 3) of a number.
vs_tainfo2_t multiple_key(uint32_t egid, uint32_t pos, const std::string& number) {
  vs_tainfo2_t k = kfgr__vs_tainfo2_default(VS_TATYP_MI).value;
  vs_taid_get_arg_t at{};
  platform::put_u32(at.egid.id, 0, egid);
  at.pos = pos;
  k.taid = kfgr__vs_taid_get(at).value;
  k.pos = pos;
  k.gtaattr.vorzug = static_cast<vs_vorzug_t>(1);
  k.gtaattr.mehrfach = static_cast<vs_mehrfach_t>(1);
  std::memcpy(k.gtaattr.komrnr.tlnrnr, number.data(), number.size());
  std::memcpy(k.talabel.talabel, "Multiple", 8);
  return k;
}

TEST_F(Consoles, ErasingKeepsASharedTeamAndTakesDirectPositionPartnersAlong) {
  uint32_t first = console_phone(1, "201");
  ASSERT_EQ(kfgr__vs_vteldat_create(request("201")).ok, 1u);
  uint32_t second = console_phone(2, "202");
  vs_vteldatinfo_t in = request("202");
  in.dptaste = vs_bool_true;
  ASSERT_EQ(kfgr__vs_vteldat_create(in).ok, 1u);
  uint32_t plain = console_phone(3, "203");

  // The first console's own number key is the master of a multiple line with a member on a
  // plain terminal: the console cannot be taken back.
  uint8_t lines[40 * 104];
  vs_tainfo2_t member = multiple_key(plain, 6, "201");
  auto joined = kfgr__vs_tainfo2_set(member);
  ASSERT_EQ(joined.ok, 1u) << joined.errorinfo.code;
  vs_vteldatinfo_t one{};
  platform::put_u32(one.egid.id, 0, first);
  one.firmainfo.fanr = 1;
  one.vtelartmask = VS_VTELART_GRUPPIERT;
  auto before = census();
  EXPECT_EQ(kfgr__vs_vteldat_erase(one).errorinfo.code, 140u);
  EXPECT_EQ(census(), before);
  ASSERT_EQ(kfgr__vs_tainfo_unset(member.taid).ok, 1u);

  // Taking the second console back: its direct-position key goes with the partner key on the
  // first console; team and hunt groups stay for the first.
  auto dp_keys = [&](uint32_t egid) {
    uint32_t n = 0;
    EXPECT_EQ(kfgr_eg_line_keys_get(egid, lines, &n), 1u);
    int dp = 0;
    for (uint32_t i = 0; i < n; ++i) dp += lines[i * 104 + 8 + DBX__A04101_TYP_OFFSET] == VS_TATYP_DP;
    return dp;
  };
  ASSERT_EQ(dp_keys(first), 1);
  vs_vteldatinfo_t two = one;
  platform::put_u32(two.egid.id, 0, second);
  auto erased = kfgr__vs_vteldat_erase(two);
  ASSERT_EQ(erased.ok, 1u) << erased.errorinfo.code;
  EXPECT_EQ(dp_keys(first), 0);
  EXPECT_EQ(dp_keys(second), 0);
  EXPECT_TRUE(team_exists(client(), 251));
  EXPECT_EQ(count_groups(client(), VS_SASTYP_VTEL_EXTERN), 1);
  EXPECT_EQ(kfgr__vs_vtelgrpinfo_get(1).value.vtelanz, 1u);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&second, eg, client()), 0u);
  EXPECT_EQ(eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET], 1);
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&first, eg, client()), 0u);
  EXPECT_EQ(eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET], 2);
  EXPECT_EQ(kfgr_eg_firma_get(first), tenant_id_);  // the kept team's member keeps its tenant
}

// A further grouped console shares the first one's hunt groups: it gets a multiple-line copy of
// each of the first console's line keys (as many as there are, whatever it asks for), which joins
// no group, and its settings write the copies' multiple modes.
TEST_F(Consoles, ASecondGroupedConsoleGetsMultipleLineCopiesOfTheFirstsLineKeys) {
  const uint32_t first = console_phone(1, "201");
  vs_vteldatinfo_t one = request("201");
  one.anztasten_extern = 2;
  ASSERT_EQ(kfgr__vs_vteldat_create(one).ok, 1u);
  const uint32_t second = console_phone(2, "202");
  auto before = lasting_census();
  vs_vteldatinfo_t two = request("202");  // asks for 3 external keys
  two.mehrfach_extern = static_cast<vs_mehrfach_t>(1);
  two.mehrfach_wied = static_cast<vs_mehrfach_t>(1);
  auto made = kfgr__vs_vteldat_create(two);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  auto after = lasting_census();
  // The only new member is the console's own number in the tenant's group.
  EXPECT_EQ(records(after, DBX__R06101_SAS_TLN), records(before, DBX__R06101_SAS_TLN) + 1);
  EXPECT_EQ(records(after, DBX__R09201_RNR), records(before, DBX__R09201_RNR));          // no new number

  // Line keys of a console in key order: {type, incoming number, label}.
  auto lines = [&](uint32_t egid) {
    uint8_t list[40 * 104];
    uint32_t count = 0;
    EXPECT_EQ(kfgr_eg_line_keys_get(egid, list, &count), 1u);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < count; ++i) {
      vs_id_t taid{};
      std::memcpy(taid.id, list + i * 104 + 8 + DBX__A04101_ID_OFFSET, 4);
      auto k = kfgr__vs_tainfo2_get(taid);
      EXPECT_EQ(k.ok, 1u);
      if (k.value.typ < VS_TATYP_IX || k.value.typ > VS_TATYP_ME) continue;
      out.push_back(std::to_string(k.value.typ) + "/" + str(k.value.gtaattr.komrnr.tlnrnr, 4) + "/" +
                    str(k.value.talabel.talabel, 32) + "/" + std::to_string(k.value.gtaattr.mehrfach));
    }
    return out;
  };
  std::vector<std::string> masters = lines(first), copies = lines(second);
  ASSERT_EQ(masters.size(), 4u);
  ASSERT_EQ(copies.size(), 4u);
  const int modes[4] = {1, 1, 1, 2};  // external, external, recall, internal
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(masters[i]);
    const int master_type = masters[i][0] - '0';
    EXPECT_EQ(copies[i][0] - '0', master_type == VS_TATYP_EX ? VS_TATYP_ME : VS_TATYP_MI);
    const std::string shown = masters[i].substr(1, masters[i].rfind('/') - 1);
    EXPECT_EQ(copies[i].substr(1, copies[i].rfind('/') - 1), shown);  // same number and label
    EXPECT_NE(shown[1], '/');                                          // a number of its own
    EXPECT_EQ(copies[i].back() - '0', modes[i]);
  }

  auto console_of = [&](uint32_t egid) {
    auto begin = kfgr__vs_vteldatsearch_begin();
    auto list = kfgr__vs_vteldatsearch_next({begin.value, 10});
    for (uint32_t i = 0; i < list.value.vteldatinfolist.vs_vteldatinfolist_t_len; ++i)
      if (id_of(list.value.vteldatinfolist.vs_vteldatinfolist_t_val[i].egid) == egid)
        return list.value.vteldatinfolist.vs_vteldatinfolist_t_val[i];
    ADD_FAILURE() << "console " << egid << " not listed";
    return vs_vteldatinfo_t{};
  };
  vs_vteldatinfo_t v = console_of(second);
  EXPECT_EQ(v.anztasten_extern, 2u);
  EXPECT_EQ(v.anztasten_wied, 1u);
  EXPECT_EQ(v.anztasten_intern, 1u);
  EXPECT_EQ(v.mehrfach_extern, 1);
  EXPECT_EQ(v.mehrfach_wied, 1);
  EXPECT_EQ(v.mehrfach_intern, 2);
  EXPECT_EQ(v.sassuchart_wied, console_of(first).sassuchart_wied);
  // The settings write the copies' multiple modes, each kind its own.
  v.mehrfach_extern = static_cast<vs_mehrfach_t>(2);
  v.mehrfach_intern = static_cast<vs_mehrfach_t>(1);
  auto set = kfgr__vs_vteldat_set(v);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  v = console_of(second);
  EXPECT_EQ(v.mehrfach_extern, 2);
  EXPECT_EQ(v.mehrfach_wied, 1);
  EXPECT_EQ(v.mehrfach_intern, 1);

  // The first console cannot be taken back while the second shows its line keys: the copies
  // would name numbers that are gone.
  vs_vteldatinfo_t erase{};
  platform::put_u32(erase.egid.id, 0, first);
  erase.firmainfo.fanr = 1;
  erase.vtelartmask = VS_VTELART_GRUPPIERT;
  const auto held = census();
  EXPECT_EQ(kfgr__vs_vteldat_erase(erase).errorinfo.code, 140u);
  EXPECT_EQ(census(), held);
  EXPECT_EQ(lines(first), masters);

  // Taking the second console back takes its copies and their multiple lines with it.
  platform::put_u32(erase.egid.id, 0, second);
  auto erased = kfgr__vs_vteldat_erase(erase);
  ASSERT_EQ(erased.ok, 1u) << erased.errorinfo.code;
  EXPECT_TRUE(lines(second).empty());
  auto back = lasting_census();
  EXPECT_EQ(records(back, DBX__R06401_MEHRFACH_SCHALTG), records(before, DBX__R06401_MEHRFACH_SCHALTG));
  EXPECT_EQ(lines(first), masters);
  // With no copies left the first console may go.
  platform::put_u32(erase.egid.id, 0, first);
  erased = kfgr__vs_vteldat_erase(erase);
  EXPECT_EQ(erased.ok, 1u) << erased.errorinfo.code;
}

TEST_F(Consoles, GroupCountsAndOptionMask) {
  EXPECT_EQ(kfgr__vs_vtelgrpinfo_get(5).errorinfo.code, 32u);
  EXPECT_EQ(kfgr__vs_vtelgrpinfo_get(0).errorinfo.code, 32u);
  auto none = kfgr__vs_vtelgrpinfo_get(2);
  ASSERT_EQ(none.ok, 1u);
  EXPECT_EQ(none.value.grpnr, 2u);
  EXPECT_EQ(none.value.vtelanz, 0u);

  ASSERT_EQ(kfgr__vs_vtoptionmask_set2({0x1, 0x80000000u, 0, 0xffffffffu}).ok, 1u);
  auto read = kfgr__vs_vtoptionmask_get2();
  ASSERT_EQ(read.ok, 1u);
  EXPECT_EQ(read.value.optionmask1, 0x1u);
  EXPECT_EQ(read.value.optionmask2, 0x80000000u);
  EXPECT_EQ(read.value.optionmask4, 0xffffffffu);
  ASSERT_EQ(kfgr__vs_vtoptionmask_set2({0, 0, 0, 0}).ok, 1u);
  read = kfgr__vs_vtoptionmask_get2();
  EXPECT_EQ(read.value.optionmask1 | read.value.optionmask2 | read.value.optionmask3 | read.value.optionmask4, 0u);
}

}  // namespace

namespace {

// Every tenant has its own console team (numbers 251-254, kinds 5-8), laid out alike: the
// console's personal key at 6, its function keys after it, its line keys in the team.
TEST_F(Consoles, AGroupedConsoleInEveryTenantGetsItsOwnTeam) {
  const char* numbers[] = {"201", "202", "203", "204"};
  for (uint32_t tenant = 1; tenant <= 4; ++tenant) {
    SCOPED_TRACE(tenant);
    uint32_t egid = console_phone(tenant, numbers[tenant - 1]);
    vs_vteldatinfo_t in = request(numbers[tenant - 1]);
    in.firmainfo.fanr = tenant;
    auto made = kfgr__vs_vteldat_create(in);
    if (!made.ok && made.errorinfo.code == 35) GTEST_SKIP() << "hunt groups are not built in this tree";
    ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
    EXPECT_TRUE(team_exists(client(), 250 + tenant));
    EXPECT_EQ(kfgr__vs_vtelgrpinfo_get(tenant).value.vtelanz, 1u);
    uint8_t lines[40 * 104];
    uint32_t count = 0;
    ASSERT_EQ(kfgr_eg_line_keys_get(egid, lines, &count), 1u);
    EXPECT_EQ(count, 5u);
    auto personal = kfgr__vs_tainfo2_get(kfgr__vs_taid_get({id(egid), 6}).value);
    ASSERT_EQ(personal.ok, 1u);
    EXPECT_EQ(personal.value.typ, VS_TATYP_I);
  }
  EXPECT_EQ(kfgr__vs_vtelgrpinfo_get(1).value.vtelanz, 1u);  // the other tenants' consoles are their own
}

}  // namespace

// Handsets of the console hardware types become consoles as system telephones do: the listing
// gives them back (the folder's rows), and erasing one leaves the terminal a plain handset.
TEST_F(Consoles, AConsoleOnAHandsetIsListedAndErased) {
  struct Case {
    uint32_t type, hw, port;
    const char* number;
  } const cases[] = {{VS_EGTYP_PP_QZ44, 12, 9, "205"}, {VS_EGTYP_PP_QZ45, 17, 10, "206"}, {VS_EGTYP_PP_QZ43, 18, 11, "207"}, {VS_EGTYP_PP_QZ49, 21, 12, "208"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    auto made = kfgr__vs_eg_create2(info(controller_id_, c.port, c.type, c.number, c.hw));
    ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
    const uint32_t egid = id_of(made.value.egid);
    vs_vteldatinfo_t in = request(c.number);
    in.fkttaste_anruferliste = vs_bool_true;
    auto console = kfgr__vs_vteldat_create(in);
    ASSERT_EQ(console.ok, 1u) << console.errorinfo.code;
    auto begin = kfgr__vs_vteldatsearch_begin();
    auto list = kfgr__vs_vteldatsearch_next({begin.value, 10});
    ASSERT_EQ(list.ok, 1u);
    ASSERT_EQ(list.value.vteldatinfolist.vs_vteldatinfolist_t_len, 1u);
    const vs_vteldatinfo_t listed = list.value.vteldatinfolist.vs_vteldatinfolist_t_val[0];
    EXPECT_EQ(id_of(listed.egid), egid);
    EXPECT_EQ(static_cast<uint32_t>(listed.egtyphw), c.hw);
    EXPECT_EQ(listed.anztasten_extern, 3u);
    EXPECT_EQ(listed.fkttaste_anruferliste, vs_bool_true);
    auto erased = kfgr__vs_vteldat_erase(listed);
    ASSERT_EQ(erased.ok, 1u) << erased.errorinfo.code;
    begin = kfgr__vs_vteldatsearch_begin();
    EXPECT_EQ(kfgr__vs_vteldatsearch_next({begin.value, 10}).value.vteldatinfolist.vs_vteldatinfolist_t_len, 0u);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
    EXPECT_EQ(eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET], 1);
  }
}

namespace {

// The consoles of the last tenant, grouped and standby, take each end of every field's range:
// the modes and the search modes are stored as given, the multiples taken, and both are erased.
// A record naming a tenant without consoles is refused.
TEST_F(Consoles, SettingsTakeEachEndOfTheirRangesInTheLastTenant) {
  const uint32_t grouped = console_phone(1, "201"), standby = console_phone(2, "202");
  for (auto [number, kind] : {std::pair{"201", VS_VTELART_GRUPPIERT}, std::pair{"202", VS_VTELART_ERSATZ}}) {
    vs_vteldatinfo_t in = request(number, kind);
    in.firmainfo.fanr = 4;
    auto made = kfgr__vs_vteldat_create(in);
    if (!made.ok && made.errorinfo.code == 35) GTEST_SKIP() << "hunt groups are not built in this tree";
    ASSERT_EQ(made.ok, 1u) << number << ": " << made.errorinfo.code;
  }
  const auto console = [](uint32_t egid) {
    auto begin = kfgr__vs_vteldatsearch_begin();
    auto list = kfgr__vs_vteldatsearch_next({begin.value, 10});
    for (u_int i = 0; i < list.value.vteldatinfolist.vs_vteldatinfolist_t_len; ++i)
      if (id_of(list.value.vteldatinfolist.vs_vteldatinfolist_t_val[i].egid) == egid)
        return list.value.vteldatinfolist.vs_vteldatinfolist_t_val[i];
    ADD_FAILURE() << "console " << egid << " is not listed";
    return vs_vteldatinfo_t{};
  };
  ASSERT_EQ(console(grouped).firmainfo.fanr, 4u);
  const struct {
    vs_vtelzuschaltung_t mode;
    int search, multiple;
  } ends[] = {{VS_VTELZUSCHALTUNG_EIN, 1, 0}, {VS_VTELZUSCHALTUNG_AUS, 2, 2}};
  for (const auto& e : ends) {
    SCOPED_TRACE(e.mode);
    vs_vteldatinfo_t v = console(grouped);
    v.vtelzuschaltung = e.mode;
    v.sassuchart_extern = v.sassuchart_intern = v.sassuchart_wied = static_cast<vs_sassuchart_t>(e.search);
    v.mehrfach_extern = v.mehrfach_intern = v.mehrfach_wied = static_cast<vs_mehrfach_t>(e.multiple);
    auto set = kfgr__vs_vteldat_set(v);
    ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
    const vs_vteldatinfo_t read = console(grouped);
    EXPECT_EQ(read.vtelzuschaltung, e.mode);
    EXPECT_EQ(read.sassuchart_intern, e.search);
  }
  vs_vteldatinfo_t spare = console(standby);
  EXPECT_EQ(spare.vtelartmask, VS_VTELART_ERSATZ);
  auto set = kfgr__vs_vteldat_set(spare);
  EXPECT_EQ(set.ok, 1u) << set.errorinfo.code;
  // A kind past the two and a tenant without consoles are refused, naming the kind.
  for (auto [tenant, kind] : {std::pair{4u, 3}, std::pair{3u, static_cast<int>(VS_VTELART_ERSATZ)}}) {
    vs_vteldatinfo_t bent = spare;
    bent.firmainfo.fanr = tenant;
    bent.vtelartmask = static_cast<vs_vtelart_t>(kind);
    set = kfgr__vs_vteldat_set(bent);
    EXPECT_EQ(set.errorinfo.code, 12u) << tenant << "/" << kind;
    ASSERT_EQ(set.errorinfo.params.params_len, 1u);
    EXPECT_STREQ(set.errorinfo.params.params_val[0].text, "no vtel");
  }
  for (uint32_t egid : {standby, grouped}) {
    auto erased = kfgr__vs_vteldat_erase(console(egid));
    EXPECT_EQ(erased.ok, 1u) << egid << ": " << erased.errorinfo.code;
  }
}

}  // namespace

namespace {

// Key place 10 of a console telephone is no console key: a console with eight external line
// keys has its keys at 1 to 9 and goes on at 11, and the direct position key a second console
// gets on it takes the first free place after them, place 10 left without key or function key.
TEST_F(Consoles, ConsoleKeysSkipKeyPlaceTen) {
  const uint32_t egid = console_phone(1, "201");
  vs_vteldatinfo_t in = request("201");
  in.anztasten_extern = 8;
  auto made = kfgr__vs_vteldat_create(in);
  if (!made.ok && made.errorinfo.code == 35) GTEST_SKIP() << "hunt groups are not built in this tree";
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  console_phone(2, "202");
  vs_vteldatinfo_t second = request("202");
  second.dptaste = vs_bool_true;
  auto partner = kfgr__vs_vteldat_create(second);
  ASSERT_EQ(partner.ok, 1u) << partner.errorinfo.code;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
  std::string places;
  for (uint8_t nr = 1; nr <= 30; ++nr) {
    uint8_t at[5] = {eg[DBX__A04001_RAHMENNR_OFFSET], eg[DBX__A04001_EINBAUPLATZ_OFFSET],
                     eg[DBX__A04001_ANSCHLUSSNR_OFFSET], eg[DBX__A04001_CRI_OFFSET], nr};
    uint8_t t[DBX__R04101_TASTE_SIZE];
    uint8_t f[DBX__R04401_F_TASTE_SIZE];
    const bool key = dbv041__01_get_taste(at, t, client()) == 0;
    const bool fkey = dbv044__01_get_f_taste(at, f, client()) == 0 && f[DBX__A04401_PROG_LAENGE_OFFSET];
    places += key || fkey ? 'K' : '-';
  }
  EXPECT_EQ(places, "KKKKKKKKK-KKKK-----K----------") << "key places 1 to 30";
}

}  // namespace
