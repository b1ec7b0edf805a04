// What a routine call costs on disk: one durable commit for a routine that writes, however many
// records and helpers it involves, and none for a read.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "kfgr/users.h"
#include "netdb/netdb.h"
#include "numbers_fixture.h"

namespace {

// Measures what routine calls cost by reading netdb::commits_made before and after each one. The
// fixture first creates a telephone and an administrator, so the calls under test have something
// to work on and the setup's own commits fall outside the measurement.
class Commits : public NumbersDatabase {
 protected:
  // admins_ has to be filled before user() is called, because user() copies it into gid.
  void SetUp() override {
    NumbersDatabase::SetUp();
    phone_ = system_phone(1, "201");
    ASSERT_NE(phone_, 0u);
    auto ids = kfgr_usergrp_default_ids_get();
    ASSERT_EQ(ids.ok, 1u);
    admins_ = ids.value.role1;
    auto admin = kfgr__vs_user_create2(0, user("admin"));
    ASSERT_EQ(admin.ok, 1u);
    admin_ = admin.value.uid;
  }

  // Copying at most size - 1 characters into a zeroed structure keeps both names terminated,
  // however long the login is.
  kfgr_userinfo2_t user(const std::string& login) const {
    kfgr_userinfo2_t u{};
    std::memcpy(u.loginname, login.data(), std::min(login.size(), sizeof u.loginname - 1));
    std::memcpy(u.pwcrypted, "900150983cd24fb0d6963f7d28e17f72", 32);
    std::memcpy(u.lastname, login.data(), std::min(login.size(), sizeof u.lastname - 1));
    u.language = 1;
    u.gid = admins_;
    return u;
  }

  // Fetching the key's id is itself a taid_get on a position, which commits when the position is
  // empty, so a key must be built before counting starts.
  vs_tainfo2_t number_key(uint32_t pos, const char* target) {
    vs_tainfo2_t k = kfgr__vs_tainfo2_default(VS_TATYP_MI).value;
    vs_taid_get_arg_t at{};
    at.egid = id(phone_);
    at.pos = pos;
    k.taid = kfgr__vs_taid_get(at).value;
    k.pos = pos;
    k.gtaattr.vorzug = static_cast<vs_vorzug_t>(1);
    k.gtaattr.mehrfach = static_cast<vs_mehrfach_t>(1);
    std::memcpy(k.gtaattr.komrnr.tlnrnr, target, std::strlen(target));
    return k;
  }

  uint32_t phone_ = 0, admins_ = 0, admin_ = 0;
};

TEST_F(Commits, AWritingRoutineCommitsOnceAndAReadNever) {
  const vs_tainfo2_t key = number_key(6, "202");
  struct Case {
    const char* what;
    std::function<bool()> call;
    uint64_t commits;
  };
  // The order matters: the number key points at 202, which the first case creates, and the second
  // taid_get costs nothing only because the first has already filled position 9.
  const Case cases[] = {
      {"eg_create2, system telephone", [&] { return kfgr__vs_eg_create2(info(digital_id_, 2, 1, "202", 6)).ok == 1; }, 1},
      {"eg_create2, analogue terminal", [&] { return kfgr__vs_eg_create2(info(analog_id_, 1, 13, "203")).ok == 1; }, 1},
      {"tainfo2_set, number key", [&] { return kfgr__vs_tainfo2_set(key).ok == 1; }, 1},
      {"user_create2", [&] { return kfgr__vs_user_create2(admin_, user("anna")).ok == 1; }, 1},
      {"taid_get, empty position", [&] { return kfgr__vs_taid_get({id(phone_), 9}).ok == 1; }, 1},
      {"taid_get, the same position again", [&] { return kfgr__vs_taid_get({id(phone_), 9}).ok == 1; }, 0},
      {"eginfo2_get", [&] { return kfgr__vs_eginfo2_get(id(phone_)).ok == 1; }, 0},
      {"tainfo2_get", [&] { return kfgr__vs_tainfo2_get(key.taid).ok == 1; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the difference counts, since setup and earlier cases have commits of their own.
    const uint64_t before = netdb::commits_made();
    ASSERT_TRUE(c.call());
    EXPECT_EQ(netdb::commits_made() - before, c.commits);
  }
}

// A routine that fails part way commits nothing.
TEST_F(Commits, AFailedCreationCommitsNothing) {
  const uint64_t before = netdb::commits_made();
  // A module that does not exist.
  EXPECT_EQ(kfgr__vs_eg_create2(info(999999, 3, 1, "209", 6)).ok, 0u);
  EXPECT_EQ(netdb::commits_made(), before);
}

}  // namespace
