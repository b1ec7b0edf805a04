// The web pages' user and user-group records over the user and group routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kfgr/web_later.h"
#include "terminals_fixture.h"

namespace {

// The field size N comes from the array argument, so the copy can't run past the field. Text of N
// characters or more fills it without a terminator, and anything beyond N is cut off. Clearing
// first leaves no remainder of a longer old value.
template <size_t N>
void web_users_put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// Bounded by N, because a completely filled field has no terminator for a plain string read to
// stop at.
template <size_t N>
std::string web_users_text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

class WebUsers : public TerminalsDatabase {
 protected:
  void SetUp() override {
    TerminalsDatabase::SetUp();
    // The group ids come from the database, so they are asked for here and not written as
    // constants; a fatal failure in SetUp keeps the test body from running.
    auto ids = kfgr_usergrp_default_ids_get();
    ASSERT_EQ(ids.ok, 1u);
    admins_ = ids.value.role1;
  }
  // Only the login name varies; the remaining fields are fixed, so that the round-trip test can
  // compare them with literals.
  kfgr_web_userinfo_t user(const std::string& login) {
    kfgr_web_userinfo_t u{};
    web_users_put(u.loginname, login);
    web_users_put(u.pwcrypted, "900150983cd24fb0d6963f7d28e17f72");
    web_users_put(u.firstname, "Fiona");
    web_users_put(u.lastname, "Lastname-Sixteen");  // fills its field: not terminated
    web_users_put(u.email, "fiona@example.org");
    u.language = 2;
    u.gid = admins_;
    u.password_locked = 1;
    u.desk_phone = 1;
    return u;
  }
  uint32_t admins_ = 0;
};

TEST_F(WebUsers, UserRecordRoundTripsThroughTheUserRoutines) {
  auto created = kfgr__vs_user_create3(0, user("fiona"));
  ASSERT_EQ(created.ok, 1u) << created.errorinfo.code;
  uint32_t uid = created.value.uid;
  ASSERT_NE(uid, 0u);

  auto got = kfgr__vs_userinfo3_get(uid);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(web_users_text(got.value.loginname), "fiona");
  EXPECT_EQ(web_users_text(got.value.pwcrypted), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(web_users_text(got.value.lastname), "Lastname-Sixteen");
  EXPECT_EQ(got.value.language, 2);
  EXPECT_EQ(got.value.gid, admins_);
  EXPECT_EQ(got.value.password_locked, 1u);
  // Written as 1 by user() but expected back as 0, unlike password_locked, which keeps its value.
  EXPECT_EQ(got.value.desk_phone, 0u);

  // An empty digest on a write keeps the stored one.
  kfgr_web_userinfo_t change = got.value;
  // Putting an empty text zeroes the whole field. The other fields still hold what was just read,
  // so apart from the first name they are written back unchanged.
  web_users_put(change.pwcrypted, "");
  web_users_put(change.firstname, "Fee");
  auto set = kfgr__vs_userinfo3_set2(uid, change);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  got = kfgr__vs_userinfo3_get(uid);
  EXPECT_EQ(web_users_text(got.value.firstname), "Fee");
  EXPECT_EQ(web_users_text(got.value.pwcrypted), "900150983cd24fb0d6963f7d28e17f72");

  // A listing carries no digest.
  auto begin = kfgr__vs_usersearch_begin();
  // Asks for one entry and expects the user created above, which relies on no other user coming
  // first in the listing.
  auto next = kfgr__vs_usersearch2_next(begin.value, 1);
  ASSERT_EQ(next.ok, 1u);
  ASSERT_EQ(next.value.count, 1u);
  EXPECT_EQ(next.value.users[0].uid, uid);
  EXPECT_EQ(web_users_text(next.value.users[0].pwcrypted), "");

  EXPECT_EQ(kfgr__vs_userinfo3_get(uid + 1000).ok, 0u);
}

TEST_F(WebUsers, GroupRecordRoundTripsAndChecks) {
  auto group = kfgr__vs_usergrpinfo3_default(admins_);
  ASSERT_EQ(group.ok, 1u);
  kfgr_web_usergrpinfo_t g = group.value;
  web_users_put(g.gruppen_name, "Callcenter");
  // The default record serves as a template; the id of the new group is taken from the answer of
  // the create call.
  g.gid = 0;
  g.kind = 1;
  g.konf_allg = 2;
  g.konf_rsa = 3;
  EXPECT_EQ(kfgr__vs_usergrpinfo_check4(0, 1, g).ok, 1u);
  auto created = kfgr__vs_usergrp3_create(g);
  ASSERT_EQ(created.ok, 1u) << created.errorinfo.code;

  auto got = kfgr__vs_usergrpinfo3_get(created.value.gid);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(web_users_text(got.value.gruppen_name), "Callcenter");
  EXPECT_EQ(got.value.konf_rsa, 3);
  // Not assigned in this test, so the 2 has to come from the default record or the create routine.
  EXPECT_EQ(got.value.konf_ztb, 2);

  got.value.konf_rsa = 4;
  auto set = kfgr__vs_usergrpinfo3_set(got.value);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(kfgr__vs_usergrpinfo3_get(created.value.gid).value.konf_rsa, 4);

  auto begin = kfgr__vs_usergrpsearch_begin(0, 0);
  ASSERT_EQ(begin.ok, 1u);
  auto next = kfgr__vs_usergrpsearch3_next(begin.value, 10);
  ASSERT_EQ(next.ok, 1u);
  bool seen = false;
  // The new group may stand anywhere among the first ten entries, since the administrators' group
  // exists as well.
  for (uint32_t i = 0; i < next.value.count; ++i) seen |= next.value.groups[i].gid == created.value.gid;
  EXPECT_TRUE(seen);
  EXPECT_EQ(kfgr__vs_usergrpinfo3_get(0xFFFFFF).ok, 0u);
}

}  // namespace
