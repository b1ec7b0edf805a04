// Terminal deletion: the dependants that go with a terminal, and refusals that leave it whole.
#include <gtest/gtest.h>

#include "id_pool.h"
#include "kfgr/consoles.h"
#include "numbers_fixture.h"
#include "teams_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class TerminalDelete : public TeamsDatabase {};

// The middle one of three team members leaves the team with its deletion: the others lose
// their keys to it and keep the team's keys. (The first member of a broker team holds the team
// numbers' line keys, the masters of their multiple-line groups, and is refused like any such
// master.)
TEST_F(TerminalDelete, TeamMemberLeavesItsTeams) {
  struct Case {
    vs_teamtyp_t kind;
    vs_teamtlntyp_t status;
    size_t first;  // phones first, first + 1 and first + 2 join, the middle one is deleted
  };
  for (const Case& t : {Case{VS_TEAMTYP_MAKLER, VS_TEAMTLNTYP_MAKLER, 0}, Case{VS_TEAMTYP_TOP, VS_TEAMTLNTYP_TOP, 4}}) {
    SCOPED_TRACE(t.kind);
    vs_id_t team = team_create(t.kind);
    for (size_t i = 0; i < 3; ++i) ASSERT_EQ(join(team, t.first + i, {uint32_t(i + 1)}, t.status).ok, 1u) << i;
    if (t.kind == VS_TEAMTYP_MAKLER) {
      ASSERT_EQ(number_set(team, "300").ok, 1u);
    }

    auto gone = kfgr__vs_eg_delete(phones_[t.first + 1].egid);
    ASSERT_EQ(gone.ok, 1u) << gone.errorinfo.code;
    EXPECT_EQ(kfgr__vs_eginfo2_get(phones_[t.first + 1].egid).ok, 0u);
    EXPECT_EQ(kfgr__vs_teaminfo_get(team).value.anzteamtln, 2u);
    if (t.kind == VS_TEAMTYP_MAKLER) {
      EXPECT_EQ(numbers_on(t.first, VS_TATYP_EX), (Strings{"300"}));
      EXPECT_EQ(numbers_on(t.first + 2, VS_TATYP_ME), (Strings{"300"}));
    } else {
      EXPECT_EQ(numbers_on(t.first, VS_TATYP_DT), (Strings{"207"}));
      EXPECT_EQ(numbers_on(t.first + 2, VS_TATYP_DT), (Strings{"205"}));
    }
  }
}

// A row team lists its members' numbers: the deleted member's number leaves the list and the
// others' direct keys, while the team's own number stays on the others' keys.
TEST_F(TerminalDelete, RowTeamMemberLeavesTheListAndTheDirectKeys) {
  vs_id_t team = team_create(VS_TEAMTYP_REIHE);
  for (size_t i = 0; i < 3; ++i) ASSERT_EQ(join(team, i, {uint32_t(i + 1)}, VS_TEAMTLNTYP_REIHE).ok, 1u) << i;
  ASSERT_EQ(number_set(team, "300").ok, 1u);
  auto gone = kfgr__vs_eg_delete(phones_[1].egid);
  ASSERT_EQ(gone.ok, 1u) << gone.errorinfo.code;
  auto info = kfgr__vs_teaminfo_get(team).value;
  ASSERT_EQ(info.anzteamtln, 2u);
  EXPECT_EQ(std::string(info.arrteamtln[0].tlnrnr, 3), "201");
  EXPECT_EQ(std::string(info.arrteamtln[1].tlnrnr, 3), "203");
  EXPECT_EQ(numbers_on(0, VS_TATYP_DT), (Strings{"203"}));
  EXPECT_EQ(numbers_on(2, VS_TATYP_DT), (Strings{"201"}));
  ASSERT_EQ(info.anzteamrnr, 1u);
  EXPECT_EQ(std::string(info.arrteamrnr[0].tlnrnr, 3), "300");
  EXPECT_EQ(numbers_on(0, VS_TATYP_EX), (Strings{"300"}));
  EXPECT_EQ(numbers_on(2, VS_TATYP_ME), (Strings{"300"}));
}

}  // namespace

namespace {

class ConsoleDelete : public NumbersDatabase {};

// A console's data goes with its terminal: the tenant has no console left and the console's
// team and hunt groups are gone.
TEST_F(ConsoleDelete, ConsoleDataGoesWithTheTerminal) {
  const uint32_t upn = add_module(6, 10, {1, 2, 3, 4});
  auto made = kfgr__vs_eg_create2(info(upn, 1, 1, "201", 6));
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  auto d = kfgr__vs_vteldat_default(vs_vteldatinfo_t{});
  ASSERT_EQ(d.ok, 1u);
  vs_vteldatinfo_t in = d.value;
  in.vtelartmask = VS_VTELART_GRUPPIERT;
  std::memcpy(in.egrnr.tlnrnr, "201", 3);
  auto console = kfgr__vs_vteldat_create(in);
  ASSERT_EQ(console.ok, 1u) << console.errorinfo.code;
  ASSERT_EQ(kfgr__vs_vtelgrpinfo_get(1).value.vtelanz, 1u);

  auto gone = kfgr__vs_eg_delete(made.value.egid);
  ASSERT_EQ(gone.ok, 1u) << gone.errorinfo.code;
  EXPECT_EQ(kfgr__vs_eginfo2_get(made.value.egid).ok, 0u);
  EXPECT_EQ(kfgr__vs_vtelgrpinfo_get(1).value.vtelanz, 0u);
  auto begin = kfgr__vs_vteldatsearch_begin();
  auto list = kfgr__vs_vteldatsearch_next({begin.value, 10});
  ASSERT_EQ(list.ok, 1u);
  EXPECT_EQ(list.value.vteldatinfolist.vs_vteldatinfolist_t_len, 0u);
}

}  // namespace

namespace {

// Two telephones 201 and 202, and line keys written on them.
class MultipleLineDelete : public TerminalsDatabase {
 protected:
  void SetUp() override {
    TerminalsDatabase::SetUp();
    for (uint32_t annr : {1u, 2u}) {
      auto r = kfgr__vs_eg_create2(info(digital_id_, annr, 1, annr == 1 ? "201" : "202", 6));
      ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
      phones_.push_back(r.value.egid);
    }
  }
  kfgr_result_t<vs_bool_t> key_set(size_t phone, uint32_t pos, uint32_t type, const char* number) {
    vs_tainfo2_t k = kfgr__vs_tainfo2_default(static_cast<vs_tatyp_t>(type)).value;
    k.taid = kfgr__vs_taid_get({phones_[phone], pos}).value;
    k.egid = phones_[phone];
    k.pos = pos;
    k.gtaattr.vorzug = static_cast<vs_vorzug_t>(1);
    std::memcpy(k.gtaattr.komrnr.tlnrnr, number, std::strlen(number));
    return kfgr__vs_tainfo2_set(k);
  }
  bool group_exists(const char* number) {
    char k[5] = {};
    std::memcpy(k, number, std::strlen(number));
    uint8_t mfs[DBX__R06401_MEHRFACH_SCHALTG_SIZE];
    return dbv064__01_get_mfs(k, mfs, client()) == 0;
  }
  std::vector<vs_id_t> phones_;
};

// The master of a group shared with another telephone refuses the deletion and nothing
// changes; once the other key has gone, the group goes with the master's terminal.
TEST_F(MultipleLineDelete, SharedGroupRefusesItsMasterLoneGroupGoesWithIt) {
  ASSERT_EQ(key_set(0, 6, 1, "160").ok, 1u);
  auto member = key_set(1, 7, 3, "160");
  ASSERT_EQ(member.ok, 1u) << member.errorinfo.code;
  ASSERT_TRUE(group_exists("160"));

  auto before = census();
  auto refused = kfgr__vs_eg_delete(phones_[0]);
  EXPECT_EQ(refused.ok, 0u);
  EXPECT_EQ(refused.errorinfo.code, 12u);
  EXPECT_EQ(census(), before);

  auto other = kfgr__vs_eg_delete(phones_[1]);
  ASSERT_EQ(other.ok, 1u) << other.errorinfo.code;
  ASSERT_TRUE(group_exists("160"));
  auto gone = kfgr__vs_eg_delete(phones_[0]);
  ASSERT_EQ(gone.ok, 1u) << gone.errorinfo.code;
  EXPECT_FALSE(group_exists("160"));
  EXPECT_EQ(kfgr__vs_eginfo2_get(phones_[0]).ok, 0u);
}

}  // namespace

namespace {

// More messages and call variants than one list read delivers all go with the terminal; those
// of another terminal stay.
TEST_F(MultipleLineDelete, MessagesAndCallVariantsGoWithTheTerminal) {
  uint8_t eg[2][DBX__R04001_ENDGERAET_SIZE];
  for (size_t p = 0; p < 2; ++p) {
    uint32_t id = id_of(phones_[p]);
    ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&id, eg[p], client()), 0u);
  }
  uint32_t source = 500;
  auto add = [&](size_t p, uint8_t count) {
    for (uint8_t i = 1; i <= count; ++i) {
      uint8_t msg[DBX__R05501_MESSAGE_SIZE] = {};
      std::memcpy(msg + DBX__A05501_RAHMENNR_OFFSET, eg[p] + DBX__A04001_RAHMENNR_OFFSET, 4);
      msg[DBX__A05501_MSG_NUMMER_OFFSET] = i;
      ASSERT_EQ(dbv055__01_crt_message(msg, client()), 0u);
      uint8_t tvc[DBX__R08001_TLN_VERB_CFG_SIZE] = {};
      platform::put_u32(tvc, DBX__A08001_QUELL_ID_OFFSET, ++source);
      ASSERT_EQ(dbv080__01_crt_tvc(tvc, client()), 0u);
      uint8_t key[DBX__C08001_TLN_VERB_CFG_LENGTH] = {};
      std::memcpy(key, tvc, 6);
      ASSERT_EQ(dbv080__01_conn_tvc_to_eg(key, eg[p] + DBX__A04001_ID_OFFSET, client()), 0u);
    }
  };
  add(0, 25);
  add(1, 2);
  auto count = [&](uint32_t (*view)(const void*, void*, dbv_client_t*), const void* key) {
    std::vector<uint8_t> list(16 + 64 * 40);
    platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t r = view(key, list.data(), client());
    return r == 0 ? platform::get_u32(list.data(), 8) : 0u;
  };
  auto before = census();
  auto gone = kfgr__vs_eg_delete(phones_[0]);
  ASSERT_EQ(gone.ok, 1u) << gone.errorinfo.code;
  auto after = census();
  EXPECT_EQ(records(after, DBX__R05501_MESSAGE), records(before, DBX__R05501_MESSAGE) - 25);
  EXPECT_EQ(records(after, DBX__R08001_TLN_VERB_CFG), records(before, DBX__R08001_TLN_VERB_CFG) - 25);
  EXPECT_EQ(count(dbv040__11_get_eg_ass_msg, eg[1] + DBX__A04001_RAHMENNR_OFFSET), 2u);
  EXPECT_EQ(count(dbv040__08_get_eg_ass_tvc, eg[1] + DBX__A04001_ID_OFFSET), 2u);
}

}  // namespace

namespace {

// Terminals made and deleted, with what hangs on them, for what a deletion gives back.
class DeletionGivesBack : public NumbersDatabase {
 protected:
  uint8_t* read(vs_id_t egid, uint8_t* eg) {
    uint32_t v = id_of(egid);
    EXPECT_EQ(dbv040__01_get_endgeraet_by_id(&v, eg, client()), 0u);
    return eg;
  }
  kfgr_result_t<vs_bool_t> line_key(vs_id_t egid, uint32_t pos, uint32_t type, const char* number) {
    vs_tainfo2_t k = kfgr__vs_tainfo2_default(static_cast<vs_tatyp_t>(type)).value;
    k.taid = kfgr__vs_taid_get({egid, pos}).value;
    k.egid = egid;
    k.pos = pos;
    k.gtaattr.vorzug = static_cast<vs_vorzug_t>(1);
    std::memcpy(k.gtaattr.komrnr.tlnrnr, number, std::strlen(number));
    return kfgr__vs_tainfo2_set(k);
  }
};

// Terminals with their keys, key numbers and a multiple-line group made and deleted again and
// again leave as many ids out as before: each deletion gives back what the creation took.
TEST_F(DeletionGivesBack, IdsOfTerminalsKeysAndGroupsComeBack) {
  const int64_t before = ids_in_use(client());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto a = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6));
    auto b = kfgr__vs_eg_create2(info(digital_id_, 2, 1, "202", 6));
    auto c = kfgr__vs_eg_create2(info(analog_id_, 1, 13, "203"));
    ASSERT_EQ(a.ok + b.ok + c.ok, 3u);
    ASSERT_EQ(line_key(a.value.egid, 6, 1, "160").ok, 1u);
    ASSERT_EQ(line_key(b.value.egid, 7, 3, "160").ok, 1u);  // a second key: the group is made
    EXPECT_GT(ids_in_use(client()), before);
    for (vs_id_t gone : {b.value.egid, a.value.egid, c.value.egid}) {
      auto r = kfgr__vs_eg_delete(gone);
      ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    }
    EXPECT_EQ(ids_in_use(client()), before);
  }
}

// What a terminal leaves on its port goes with it: its add-on units' labels and the port's
// variant byte, so that a new terminal there starts clean; and the terminal's number leaves the
// numbering plan, free for another terminal.
TEST_F(DeletionGivesBack, PortAndNumberAreLeftClean) {
  auto phone = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6));
  ASSERT_EQ(phone.ok, 1u) << phone.errorinfo.code;
  vs_egbeistinfo_t labels{};
  labels.egid = phone.value.egid;
  std::memcpy(labels.beist1.lbl[0], "Sales", 5);
  ASSERT_EQ(kfgr__vs_egbeistinfo_set(labels).ok, 1u);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE], unit[DBX__R04601_BEISTELLUNG_SIZE];
  ASSERT_EQ(dbv046__01_get_beistellung(read(phone.value.egid, eg) + DBX__A04001_RAHMENNR_OFFSET, unit, client()), 0u);
  ASSERT_EQ(kfgr__vs_eg_delete(phone.value.egid).ok, 1u);
  EXPECT_NE(dbv046__01_get_beistellung(eg + DBX__A04001_RAHMENNR_OFFSET, unit, client()), 0u);
  auto next = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "211", 6));
  ASSERT_EQ(next.ok, 1u) << next.errorinfo.code;
  EXPECT_EQ(kfgr__vs_egbeistinfo_get(next.value.egid).value.beist1.lbl[0][0], 0);

  // An analogue terminal written as type 37 keeps its variant in the port.
  auto a = kfgr__vs_eg_create2(info(analog_id_, 1, 13, "231"));
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  vs_eginfo2_t e = kfgr__vs_eginfo2_get(a.value.egid).value;
  e.egtyp = static_cast<vs_egtyp_t>(37);
  ASSERT_EQ(kfgr__vs_eginfo2_set(e).ok, 1u);
  uint8_t key[3] = {1, kAnalogSlot, 1}, port[DBX__R01301_ANSCHLUSS_SIZE];
  ASSERT_EQ(dbv013__01_get_anschluss(key, port, client()), 0u);
  ASSERT_NE(port[DBX__A01301_DIP_SWITCH_OFFSET], 0);
  ASSERT_TRUE(number_exists(1, "231"));
  ASSERT_EQ(kfgr__vs_eg_delete(a.value.egid).ok, 1u);
  ASSERT_EQ(dbv013__01_get_anschluss(key, port, client()), 0u);
  EXPECT_EQ(port[DBX__A01301_DIP_SWITCH_OFFSET], 0);
  for (uint8_t group : {1, 6, 7}) EXPECT_FALSE(number_exists(group, "231")) << int(group);
  auto again = kfgr__vs_eg_create2(info(analog_id_, 2, 13, "231"));
  EXPECT_EQ(again.ok, 1u) << again.errorinfo.code;
}

// A terminal without key records carries its number itself (an ISDN terminal does; a terminal of
// another type may, as older databases hold them): its numbers leave the numbering plan with it.
TEST_F(DeletionGivesBack, TerminalWithoutKeysFreesItsNumbers) {
  for (uint8_t stored_type : {2, 13}) {
    SCOPED_TRACE(int(stored_type));
    vs_eginfo2_t in = info(digital_id_, 2, 2, "242");
    in.protokoll = static_cast<vs_protokoll_t>(1);
    auto t = kfgr__vs_eg_create2(in);
    ASSERT_EQ(t.ok, 1u) << t.errorinfo.code;
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    read(t.value.egid, eg);
    ASSERT_EQ(dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, eg + DBX__A04001_RAHMENNR_OFFSET, DBX__A04001_TYP,
                                         &stored_type, client()),
              0u);
    ASSERT_TRUE(number_exists(1, "242"));
    auto gone = kfgr__vs_eg_delete(t.value.egid);
    ASSERT_EQ(gone.ok, 1u) << gone.errorinfo.code;
    for (uint8_t group : {1, 6, 7}) EXPECT_FALSE(number_exists(group, "242")) << int(group);
  }
}

}  // namespace
