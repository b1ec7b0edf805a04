// A write that fails part way through a routine fails the routine and leaves nothing behind,
// also where the failing write is one the routine used to pass over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database.h"
#include "kfgr/helpers.h"
#include "kfgr/users.h"
#include "reference_config.h"
#include "recstore/test_support.h"

namespace {

class WriteFaults : public RoutinesDatabase {
 protected:
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
  }
  void TearDown() override {
    recstore__write_faults_off_for_tests();
    RoutinesDatabase::TearDown();
  }
  static size_t holidays() {
    auto l = kfgr__vs_lcrholiinfolist_get();
    return l.ok ? l.value.vs_lcrholiinfolist_t_len : 0;
  }
};

// Deleting a holiday gives its id back (the second write): when that fails, the holiday stays.
TEST_F(WriteFaults, AFailedIdGiveBackFailsTheDeletion) {
  ASSERT_EQ(kfgr__vs_lcrholi_create({20261225}).ok, 1u);
  ASSERT_EQ(holidays(), 1u);
  recstore__write_faults_for_tests(1, 2);
  EXPECT_EQ(kfgr__vs_lcrholi_delete({20261225}).ok, 0u);
  EXPECT_EQ(recstore__write_requests_for_tests(1), 2u);
  recstore__write_faults_off_for_tests();
  EXPECT_EQ(holidays(), 1u);
  EXPECT_EQ(kfgr__vs_lcrholi_delete({20261225}).ok, 1u);
  EXPECT_EQ(holidays(), 0u);
}

// A hunt group's numbers are made in each number group: a failing one fails the creation, which
// leaves neither the group nor its number.
TEST_F(WriteFaults, AHuntGroupWithoutAllItsNumbersIsNotMade) {
  vs_sasinfo2_t in{};
  std::memcpy(in.sasrnr.tlnrnr, "861", 3);
  in.sastyp = VS_SASTYP_MFREI;
  in.sasart = VS_SASART_NORMOWA;
  in.suchart = VS_SASSUCHART_LINEAR;
  in.saszeitgeber = 30;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    recstore__write_faults_for_tests(1, k);
    auto r = kfgr__vs_sas2_create(in);
    const uint64_t writes = recstore__write_requests_for_tests(1);
    recstore__write_faults_off_for_tests();
    if (writes < k) {
      EXPECT_EQ(r.ok, 1u);
      break;
    }
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(kfgr__vs_sasidlist_get(VS_SASTYP_MFREI).value.vs_sasidlist_t_len, 0u);
    ASSERT_LT(k, 100u);
  }
}

// Runs `call` with its 1st, 2nd, ... write failing until it gets through: every failed call
// answers a failure and leaves `state()` as it was; answers the number of failing steps.
template <class Call, class State>
size_t walk_writes(Call call, State state) {
  const auto before = state();
  size_t steps = 0;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " fails");
    recstore__write_faults_for_tests(1, k);
    const bool ok = call();
    const uint64_t writes = recstore__write_requests_for_tests(1);
    recstore__write_faults_off_for_tests();
    if (writes < k) {
      EXPECT_TRUE(ok);
      break;
    }
    ++steps;
    EXPECT_FALSE(ok);
    EXPECT_EQ(state(), before);
    if (k > 200) {
      ADD_FAILURE() << "the call never got through";
      break;
    }
  }
  return steps;
}

// The speed-dial numbers of a number group that the book finds for `kw`.
std::vector<std::string> speed_dials(const char* kw) {
  std::vector<std::string> out;
  for (uint32_t group : {1u, 6u, 7u}) {
    vs_tbesearchbykw_arg_t q{};
    q.tbecount = 1;
    q.tbemask = 0x1020;
    q.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(group);
    std::memcpy(q.tbekw.kw, kw, std::strlen(kw));
    auto found = kfgr__vs_tbesearchbykw(q);
    for (uint32_t i = 0; found.ok && i < found.value.tbeinfolistcount; ++i)
      out.push_back(std::to_string(group) + " " + std::string(found.value.tbeinfo[i].tbekw.kw, 7) + " " +
                    std::string(found.value.tbeinfo[i].tbename.tbename, 16) + " " +
                    std::string(found.value.tbeinfo[i].tbedialnr.tbedialnr, 24));
  }
  return out;
}

// A speed-dial entry is made in number groups 1, 7 and 6 and cleared from all three: a write
// failing in the second group used to keep what was made before it, and a failed delete in
// group 6 or 7 was passed over and the clearing answered as done.
TEST_F(WriteFaults, ASpeedDialEntryIsMadeAndClearedWhole) {
  vs_tbeinfo_t e{};
  e.tbemask = 0x2 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80;
  e.tbetype = VS_TBETYPE_EXTERN;
  std::memcpy(e.tbename.tbename, "Office", 6);
  std::memcpy(e.tbedialnr.tbedialnr, "0301234", 7);
  std::memcpy(e.tbekw.kw, "7001", 4);
  std::memcpy(e.tbebelkz.tlnrnr, "0", 1);
  e.tbekwgrp = static_cast<vs_kwgrp_t>(3);
  auto state = [] { return speed_dials("7001"); };
  EXPECT_GE(walk_writes([&] { return kfgr__vs_tbeinfo_add(e).ok == 1; }, state), 3u);
  ASSERT_EQ(speed_dials("7001").size(), 3u);
  EXPECT_GE(walk_writes([&] { return kfgr__vs_tbeinfo_clear(e).ok == 1; }, state), 3u);
  EXPECT_TRUE(speed_dials("7001").empty());
}

// A change of a speed-dial entry (its name, destination number and line access, in groups 1, 7
// and 6) is written whole or not at all.
TEST_F(WriteFaults, ASpeedDialEntryIsChangedWholeOrNotAtAll) {
  vs_tbeinfo_t e{};
  e.tbemask = 0x2 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80;
  e.tbetype = VS_TBETYPE_EXTERN;
  std::memcpy(e.tbename.tbename, "Office", 6);
  std::memcpy(e.tbedialnr.tbedialnr, "0301234", 7);
  std::memcpy(e.tbekw.kw, "7002", 4);
  std::memcpy(e.tbebelkz.tlnrnr, "0", 1);
  e.tbekwgrp = static_cast<vs_kwgrp_t>(3);
  ASSERT_EQ(kfgr__vs_tbeinfo_add(e).ok, 1u);
  vs_tbeinfo_t changed = e;
  changed.tbename = {};
  std::memcpy(changed.tbename.tbename, "Depot", 5);
  std::memcpy(changed.tbedialnr.tbedialnr, "0309999", 7);
  changed.tbemask |= 0x200;
  changed.tbeprot = static_cast<vs_tbeprot_t>(255);
  auto state = [] { return speed_dials("7002"); };
  EXPECT_GE(walk_writes([&] { return kfgr__vs_tbeinfo_set(changed).ok == 1; }, state), 3u);
  const auto after = speed_dials("7002");
  ASSERT_EQ(after.size(), 3u);
  for (const std::string& line : after) EXPECT_NE(line.find("Depot"), std::string::npos) << line;
}

// The name of a number is written with the name of the user the number belongs to: a failing
// user write used to be passed over, the number renamed and the call answered as done.
TEST_F(WriteFaults, ANumberIsNotRenamedWithoutItsUser) {
  ASSERT_TRUE(kfgr_reference::build_reference_configuration().failures.empty());
  kfgr_userinfo2_t u{};
  std::memcpy(u.loginname, "anna", 4);
  std::memcpy(u.lastname, "Muster", 6);
  std::memcpy(u.rnr, "203", 3);
  u.language = 1;
  u.gid = kfgr_usergrp_default_ids_get().value.role2;
  // The reference configuration's first user acts.
  auto users = kfgr__vs_usersearch_next(kfgr__vs_usersearch_begin().value, 10);
  ASSERT_TRUE(users.ok && users.value.count > 0);
  auto user = kfgr__vs_user_create2(users.value.users[0].uid, u);
  ASSERT_EQ(user.ok, 1u) << user.errorinfo.code;
  auto state = [&] {
    vs_tbesearchbyrnr_arg_t q{};
    q.tbecount = 1;
    std::memcpy(q.tbedialnr.tbedialnr, "203", 3);
    auto name = kfgr__vs_tbesearchbyrnr(q);
    auto who = kfgr__vs_userinfo2_get(user.value.uid);
    return std::string(name.value.tbernr[0].tbename.tbename, 16) +
           std::string(reinterpret_cast<const char*>(&who.value), sizeof who.value);
  };
  vs_tbeinfo_t e{};
  e.tbemask = 0x2 | 0x4 | 0x8;
  e.tbetype = VS_TBETYPE_INTERN;
  std::memcpy(e.tbename.tbename, "Anna Muster", 11);
  std::memcpy(e.tbedialnr.tbedialnr, "203", 3);
  EXPECT_GE(walk_writes([&] { return kfgr__vs_tbeinfo_set(e).ok == 1; }, state), 2u);
  EXPECT_EQ(state().substr(0, 11), "Anna Muster");
}

// The software switches of an IP trunk group reach each of its IP ports: a failing port write
// used to be passed over and the call answered as done.
TEST_F(WriteFaults, SoftwareSwitchesOfAnIpTrunkGroupReachEveryPortOrNone) {
  ASSERT_TRUE(kfgr_reference::build_reference_configuration().failures.empty());
  size_t groups = 0;
  for (vs_xltgtyp_t type : {VS_XLTGTYP_QSIGIP, VS_XLTGTYP_SIP}) {
    auto ids = kfgr__vs_bndlidlist_get(type);
    for (u_int i = 0; ids.ok && i < ids.value.vs_bndlidlist_t_len; ++i) {
      const vs_id_t id = ids.value.vs_bndlidlist_t_val[i];
      SCOPED_TRACE("trunk group type " + std::to_string(type));
      vs_swschalter3_t sw{};
      std::memcpy(sw.swschalter, "1010", 4);
      auto state = [id] {
        auto got = kfgr__vs_swschalter3_get(id);
        return std::string(got.value.swschalter, sizeof got.value.swschalter);
      };
      EXPECT_GE(walk_writes([&] { return kfgr__vs_swschalter3_set(id, sw).ok == 1; }, state), 2u);
      EXPECT_EQ(state().substr(0, 4), "1010");
      ++groups;
    }
  }
  EXPECT_GT(groups, 0u);
}

}  // namespace
