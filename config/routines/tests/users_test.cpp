// Users, user groups and permissions: records, the user-action rule, the last administrator,
// session permissions and the service passwords.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "kfgr/users.h"
#include "records.h"
#include "terminals_fixture.h"

namespace {

template <size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

template <size_t N>
std::string text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

kfgr_usergrpinfo2_t group(const std::string& name, int32_t allg, int32_t zlt = 2) {
  kfgr_usergrpinfo2_t g{};
  put(g.gruppen_name, name);
  g.kind = 1;
  g.konf_allg = allg;
  g.konf_ivm = g.konf_acd = g.konf_acdstat = 2;
  g.konf_md = g.konf_email = g.konf_wml = g.konf_qos = g.konf_ipr = g.konf_aa = 2;
  g.konf_zlt = zlt;
  g.konf_vexa = g.konf_qixo = g.konf_rsa = 2;
  return g;
}

class Users : public TerminalsDatabase {
 protected:
  void SetUp() override {
    TerminalsDatabase::SetUp();
    auto ids = kfgr_usergrp_default_ids_get();
    ASSERT_EQ(ids.ok, 1u);
    admins_ = ids.value.role1;
    plain_ = ids.value.role2;
    // The first user of an empty system may be made without an acting user.
    admin_ = make(0, "admin", admins_);
    ASSERT_NE(admin_, 0u);
  }

  static kfgr_userinfo2_t user(const std::string& login, uint32_t gid) {
    kfgr_userinfo2_t u{};
    put(u.loginname, login);
    put(u.pwcrypted, "900150983cd24fb0d6963f7d28e17f72");
    put(u.lastname, "Last " + login);
    put(u.firstname, "First");
    put(u.dept, "Dept");
    put(u.email, login + "@example.org");
    u.language = 1;
    u.gid = gid;
    return u;
  }
  static uint32_t make(uint32_t acting, const std::string& login, uint32_t gid) {
    auto r = kfgr__vs_user_create2(acting, user(login, gid));
    return r.ok ? r.value.uid : 0;
  }
  static uint32_t code(const kfgr_status_t& s) { return s.ok ? 0 : s.errorinfo.code; }
  uint32_t new_group(const std::string& name, int32_t allg, int32_t zlt = 2) {
    auto r = kfgr__vs_usergrp2_create(group(name, allg, zlt));
    EXPECT_EQ(r.ok, 1u) << name;
    return r.value.gid;
  }

  uint32_t admins_ = 0, plain_ = 0, admin_ = 0;
};

TEST_F(Users, UserRoundTripsAndIsFoundByLogin) {
  uint32_t uid = make(admin_, "anna", plain_);
  ASSERT_NE(uid, 0u);
  auto got = kfgr__vs_userinfo2_get(uid);
  ASSERT_EQ(got.ok, 1u);
  kfgr_userinfo2_t want = user("anna", plain_);
  want.uid = uid;
  EXPECT_EQ(std::memcmp(&got.value, &want, sizeof(want)), 0);
  // The digest is kept exactly as given.
  EXPECT_EQ(std::string(got.value.pwcrypted, 32), "900150983cd24fb0d6963f7d28e17f72");

  char login[8] = {'a', 'n', 'n', 'a'};
  EXPECT_EQ(kfgr__vs_uid_get(login).value, uid);
  char unknown[8] = {'n', 'o', 'b', 'o', 'd', 'y'};
  auto none = kfgr__vs_uid_get(unknown);
  EXPECT_EQ(none.ok, 1u);
  EXPECT_EQ(none.value, 0u);

  // A login name that is taken, an unknown group.
  EXPECT_EQ(code(kfgr__vs_user_create2(admin_, user("anna", plain_))), 12u);
  EXPECT_EQ(code(kfgr__vs_user_create2(admin_, user("bert", 999999))), 12u);
  EXPECT_EQ(kfgr__vs_userinfo2_default2().value.language, static_cast<int8_t>(kfgr_default_u8(3004)));
}

TEST_F(Users, ActingUserZeroAndUsersWithoutRightsAreRefused) {
  // Once a user exists, acting user 0 no longer passes.
  EXPECT_EQ(code(kfgr__vs_user_create2(0, user("ghost", plain_))), 401u);
  uint32_t anna = make(admin_, "anna", plain_), bert = make(admin_, "bert", plain_);
  ASSERT_NE(anna, 0u);
  ASSERT_NE(bert, 0u);
  auto before_anna = kfgr__vs_userinfo2_get(anna).value;
  auto before_bert = kfgr__vs_userinfo2_get(bert).value;

  // A user without user-management rights raises neither his own rights nor another user's.
  kfgr_userinfo2_t raise_self = before_anna;
  raise_self.gid = admins_;
  EXPECT_EQ(code(kfgr__vs_userinfo2_set2(anna, raise_self)), 401u);
  kfgr_userinfo2_t raise_other = before_bert;
  raise_other.gid = admins_;
  EXPECT_EQ(code(kfgr__vs_userinfo2_set2(anna, raise_other)), 401u);
  EXPECT_EQ(code(kfgr__vs_userinfo2_set2(0, raise_other)), 401u);
  EXPECT_EQ(code(kfgr__vs_user_create2(anna, user("carl", plain_))), 401u);
  EXPECT_EQ(code(kfgr__vs_user_delete2(anna, bert)), 401u);
  auto after_anna = kfgr__vs_userinfo2_get(anna).value;
  auto after_bert = kfgr__vs_userinfo2_get(bert).value;
  EXPECT_EQ(std::memcmp(&after_anna, &before_anna, sizeof(after_anna)), 0);
  EXPECT_EQ(std::memcmp(&after_bert, &before_bert, sizeof(after_bert)), 0);

  // His own data within his group he may change.
  kfgr_userinfo2_t own = before_anna;
  put(own.lastname, "Renamed");
  put(own.pwcrypted, "0cc175b9c0f1b6a831c399e269772661");
  ASSERT_EQ(kfgr__vs_userinfo2_set2(anna, own).ok, 1u);
  auto renamed = kfgr__vs_userinfo2_get(anna).value;
  EXPECT_EQ(text(renamed.lastname), "Renamed");
  EXPECT_EQ(std::string(renamed.pwcrypted, 32), "0cc175b9c0f1b6a831c399e269772661");
}

TEST_F(Users, UserManagerStaysBelowFullRights) {
  uint32_t managers = new_group("Managers", 5);
  uint32_t staff = new_group("Staff", 2);
  uint32_t tool = new_group("Tool", 2, 1);
  uint32_t boss = make(admin_, "boss", managers);
  ASSERT_NE(boss, 0u);
  EXPECT_NE(make(boss, "clerk", staff), 0u);
  EXPECT_EQ(code(kfgr__vs_user_create2(boss, user("root2", admins_))), 401u);
  EXPECT_EQ(code(kfgr__vs_user_create2(boss, user("tooler", tool))), 401u);
  EXPECT_EQ(code(kfgr__vs_user_delete2(boss, admin_)), 401u);
  // Promoting himself to full rights is refused as well.
  auto self = kfgr__vs_userinfo2_get(boss).value;
  self.gid = admins_;
  EXPECT_EQ(code(kfgr__vs_userinfo2_set2(boss, self)), 401u);
  EXPECT_EQ(kfgr__vs_userinfo2_get(boss).value.gid, managers);

  // The group check reports the same limits as bits, for new and changed groups.
  auto full = group("Full", 1);
  EXPECT_EQ(kfgr__vs_usergrpinfo_check3(boss, 1, full).value & 6u, 2u);
  auto staff_rec = kfgr__vs_usergrpinfo2_get(staff).value;
  EXPECT_EQ(kfgr__vs_usergrpinfo_check3(boss, 2, staff_rec).value, 0u);
  staff_rec.konf_allg = 1;  // raising a group above the manager's own level
  EXPECT_EQ(kfgr__vs_usergrpinfo_check3(boss, 2, staff_rec).value & 2u, 2u);
}

TEST_F(Users, LastFullAdministratorStays) {
  EXPECT_EQ(code(kfgr__vs_user_delete2(admin_, admin_)), 401u);
  auto demote = kfgr__vs_userinfo2_get(admin_).value;
  demote.gid = plain_;
  EXPECT_EQ(code(kfgr__vs_userinfo2_set2(admin_, demote)), 401u);
  EXPECT_EQ(kfgr__vs_userinfo2_get(admin_).value.gid, admins_);

  // A second full group with its only user: its rights and the group itself cannot go while
  // that user is one of the last... once the first administrator is gone.
  uint32_t full = new_group("Full", 1);
  uint32_t second = make(admin_, "second", full);
  ASSERT_NE(second, 0u);
  ASSERT_EQ(kfgr__vs_user_delete2(second, admin_).ok, 1u);
  auto g = kfgr__vs_usergrpinfo2_get(full).value;
  g.konf_allg = 2;
  EXPECT_EQ(code(kfgr__vs_usergrpinfo2_set(g)), 401u);
  EXPECT_EQ(kfgr__vs_usergrpinfo2_get(full).value.konf_allg, 1);
  EXPECT_EQ(code(kfgr__vs_usergrp_delete(full)), 401u);
  EXPECT_EQ(code(kfgr__vs_user_delete2(second, second)), 401u);
}

TEST_F(Users, UsersWithNumbers) {
  for (const char* nr : {"241", "242"}) ASSERT_EQ(kfgr__vs_eg_create2(info(digital_id_, 1, 1, nr)).ok, 1u);
  auto u = user("anna", plain_);
  put(u.rnr, "241");
  auto made = kfgr__vs_user_create2(admin_, u);
  ASSERT_EQ(made.ok, 1u);
  EXPECT_EQ(text(kfgr__vs_userinfo2_get(made.value.uid).value.rnr), "241");
  auto again = user("bert", plain_);
  put(again.rnr, "241");
  EXPECT_EQ(code(kfgr__vs_user_create2(admin_, again)), 18u);
  put(again.rnr, "999");
  EXPECT_EQ(code(kfgr__vs_user_create2(admin_, again)), 335u);
  // Moving the number to another one.
  auto moved = kfgr__vs_userinfo2_get(made.value.uid).value;
  put(moved.rnr, "242");
  ASSERT_EQ(kfgr__vs_userinfo2_set2(admin_, moved).ok, 1u);
  EXPECT_EQ(text(kfgr__vs_userinfo2_get(made.value.uid).value.rnr), "242");
  put(again.rnr, "241");
  EXPECT_EQ(kfgr__vs_user_create2(admin_, again).ok, 1u);
}

// A user whose number has a voice box belongs to voice mail: the group list filtered for him shows
// only voice-mail groups, and he is not deleted. A number without a box changes nothing. The box
// is read into a buffer that holds the view's found flag and the whole image.
TEST_F(Users, UserWithAVoiceBoxNumber) {
  for (const char* nr : {"241", "242"}) ASSERT_EQ(kfgr__vs_eg_create2(info(digital_id_, 1, 1, nr)).ok, 1u);
  auto with = user("boxed", plain_), without = user("plain", plain_);
  put(with.rnr, "241");
  put(without.rnr, "242");
  uint32_t boxed = kfgr__vs_user_create2(admin_, with).value.uid, bare = kfgr__vs_user_create2(admin_, without).value.uid;
  ASSERT_NE(boxed, 0u);
  ASSERT_NE(bare, 0u);
  uint8_t box[DBX__R24301_SPRACHBOX_SIZE] = {};
  uint32_t box_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  platform::put_u32(box, DBX__A24301_ID_OFFSET, box_id);
  ASSERT_EQ(dbv243__01_crt_sprachbox(box, client()), 0u);
  char n[9] = "241";
  ASSERT_EQ(dbv092__13_conn_rnr_to_ivmbox(kfgr::rec::RnrKey(1, n).bytes, &box_id, client()), 0u);
  EXPECT_EQ(kfgr_user_voice_box(boxed), 1u);
  EXPECT_EQ(kfgr_user_voice_box(bare), 0u);

  auto ivm_group = group("Mailboxes", 2);
  ivm_group.konf_ivm = 1;
  ASSERT_EQ(kfgr__vs_usergrp2_create(ivm_group).ok, 1u);
  auto listed = [](uint32_t uid) {
    auto page = kfgr__vs_usergrpsearch2_next(kfgr__vs_usergrpsearch_begin(1, uid).value, 25);
    std::set<std::string> names;
    for (uint32_t i = 0; i < page.value.count; ++i) names.insert(text(page.value.groups[i].gruppen_name));
    return names;
  };
  EXPECT_EQ(listed(boxed).count("Mailboxes"), 0u);
  EXPECT_EQ(listed(bare).count("Mailboxes"), 1u);

  EXPECT_EQ(code(kfgr__vs_user_delete2(admin_, boxed)), 350u);
  EXPECT_EQ(kfgr__vs_user_delete2(admin_, bare).ok, 1u);
}

TEST_F(Users, SearchPagesWithoutDigests) {
  for (int i = 0; i < 12; ++i) ASSERT_NE(make(admin_, "u" + std::to_string(i), plain_), 0u);
  auto cookie = kfgr__vs_usersearch_begin().value;
  auto first = kfgr__vs_usersearch_next(cookie, 25);
  ASSERT_EQ(first.ok, 1u);
  ASSERT_EQ(first.value.count, 10u);
  for (uint32_t i = 0; i < first.value.count; ++i) EXPECT_EQ(first.value.users[i].pwcrypted[0], 0);
  uint8_t cursor[8];
  std::memcpy(cursor, first.value.cookie.cookie.cookie_val, 8);
  vs_cookie_t next{};
  next.cookie.cookie_len = 8;
  next.cookie.cookie_val = reinterpret_cast<char*>(cursor);
  auto second = kfgr__vs_usersearch_next(next, 10);
  ASSERT_EQ(second.ok, 1u);
  EXPECT_EQ(second.value.count, 3u);  // 13 users in all
  EXPECT_EQ(kfgr__vs_usersearch_end(next).ok, 1u);
}

TEST_F(Users, GroupsCreateReadAndTheirLimits) {
  auto g = group("Sales", 2);
  auto made = kfgr__vs_usergrp2_create(g);
  ASSERT_EQ(made.ok, 1u);
  EXPECT_EQ(made.value.konf_vdl, 2);  // 0 becomes 2 when konf_allg is not 1
  auto read = kfgr__vs_usergrpinfo2_get(made.value.gid);
  ASSERT_EQ(read.ok, 1u);
  EXPECT_EQ(std::memcmp(&read.value, &made.value, sizeof(read.value)), 0);
  EXPECT_EQ(kfgr__vs_usergrp2_create(group("Full", 1)).value.konf_vdl, 1);

  struct Case {
    const char* what;
    kfgr_usergrpinfo2_t g;
    uint32_t code;
  } cases[] = {
      {"name taken", group("Sales", 2), 351},
      {"standard name taken", group("Administratoren", 2), 351},
      {"no name", group("", 2), 12},
      {"zlt 0", group("Zero", 2, 0), 12},
      {"allg 6", group("Six", 6), 12},
  };
  for (auto& c : cases) EXPECT_EQ(code(kfgr__vs_usergrp2_create(c.g)), c.code) << c.what;
  auto kind3 = group("Kind", 2);
  kind3.kind = 3;
  EXPECT_EQ(code(kfgr__vs_usergrp2_create(kind3)), 12u);

  // Standard groups are neither changed nor deleted; an unknown group deletes as success.
  auto standard = kfgr__vs_usergrpinfo2_get(plain_).value;
  EXPECT_EQ(code(kfgr__vs_usergrpinfo2_set(standard)), 349u);
  EXPECT_EQ(code(kfgr__vs_usergrp_delete(plain_)), 349u);
  EXPECT_EQ(kfgr__vs_usergrp_delete(999999).ok, 1u);
  auto tmpl = kfgr__vs_usergrpinfo2_default(made.value.gid);
  ASSERT_EQ(tmpl.ok, 1u);
  EXPECT_EQ(tmpl.value.gruppen_name[0], 0);
  EXPECT_EQ(tmpl.value.konf_allg, 2);

  // The check reports a taken name as a bit, not as an error.
  auto taken = kfgr__vs_usergrpinfo_check3(admin_, 1, group("Sales", 2));
  EXPECT_EQ(taken.ok, 1u);
  EXPECT_EQ(taken.value, 1u);
  EXPECT_EQ(kfgr__vs_usergrpinfo_check3(admin_, 1, group(" lead", 2)).value, 1u);
}

TEST_F(Users, RefusedGroupChangeLeavesTheGroupAsItWas) {
  uint32_t gid = new_group("Sales", 2);
  auto before = kfgr__vs_usergrpinfo2_get(gid).value;
  // A new name and a new level, but a later field out of range: nothing is written.
  auto bad = before;
  put(bad.gruppen_name, "Renamed");
  bad.konf_ivm = 4;
  bad.konf_rsa = 9;
  EXPECT_EQ(code(kfgr__vs_usergrpinfo2_set(bad)), 12u);
  auto after = kfgr__vs_usergrpinfo2_get(gid).value;
  EXPECT_EQ(std::memcmp(&after, &before, sizeof(after)), 0);

  auto good = before;
  put(good.gruppen_name, "Renamed");
  good.konf_ivm = 4;
  good.konf_zlt = 0;  // accepted on write
  ASSERT_EQ(kfgr__vs_usergrpinfo2_set(good).ok, 1u);
  auto written = kfgr__vs_usergrpinfo2_get(gid).value;
  EXPECT_EQ(text(written.gruppen_name), "Renamed");
  EXPECT_EQ(written.konf_ivm, 4);
  EXPECT_EQ(written.konf_zlt, 0);
}

TEST_F(Users, DeletingAGroupDeletesItsUsers) {
  uint32_t gid = new_group("Temp", 2);
  uint32_t a = make(admin_, "a", gid), b = make(admin_, "b", gid);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  ASSERT_EQ(kfgr__vs_usergrp_delete(gid).ok, 1u);
  EXPECT_EQ(code(kfgr__vs_usergrpinfo2_get(gid)), 16u);
  EXPECT_EQ(code(kfgr__vs_userinfo2_get(a)), 12u);
  EXPECT_EQ(code(kfgr__vs_userinfo2_get(b)), 12u);
  char login[8] = {'a'};
  EXPECT_EQ(kfgr__vs_uid_get(login).value, 0u);
}

TEST_F(Users, SessionPermissions) {
  auto ug = kfgr__vs_sessionperminfo_get(admin_, static_cast<vs_apptyp_t>(11));
  ASSERT_EQ(ug.ok, 1u);
  EXPECT_EQ(ug.value.perm1, 32766u);
  auto zlt = kfgr__vs_sessionperminfo_get(admin_, static_cast<vs_apptyp_t>(18));
  EXPECT_EQ(zlt.value.perm1, 0xFFFFFFFFu);
  EXPECT_EQ(zlt.value.perm2, 0xFFFFFFFFu);
  // No user, no group: ok with zero permissions.
  auto none = kfgr__vs_sessionperminfo_get(424242, static_cast<vs_apptyp_t>(11));
  EXPECT_EQ(none.ok, 1u);
  EXPECT_EQ(none.value.perm1, 0u);

  uint32_t gid = new_group("Level4", 2, 4);
  uint32_t uid = make(admin_, "lvl", gid);
  ASSERT_EQ(kfgr__vs_zltperminfo_set({4, 11, 22, 33, 44}).ok, 1u);
  auto level = kfgr__vs_zltperminfo_get(4);
  ASSERT_EQ(level.ok, 1u);
  EXPECT_EQ(level.value.perm4, 44u);
  EXPECT_EQ(kfgr__vs_zltperminfo_get(2).value.perm1, 0u);  // other levels kept
  EXPECT_EQ(code(kfgr__vs_zltperminfo_get(3)), 12u);
  auto words = kfgr__vs_sessionperminfo_get(uid, static_cast<vs_apptyp_t>(18));
  EXPECT_EQ(words.value.perm1, 11u);
  EXPECT_EQ(words.value.perm2, 22u);
  // Portal mask: every field above 0 and not its no-access value; konf_allg 2 counts.
  auto portal = kfgr__vs_sessionperminfo_get(uid, static_cast<vs_apptyp_t>(17));
  EXPECT_EQ(portal.value.perm1 & 0x7u, 0x7u);
}

TEST_F(Users, ServicePasswords) {
  vs_pw_set_arg_t arg{};
  std::memcpy(arg.pw.pwcrypted, "1234567", 7);
  arg.whichpw = static_cast<vs_pwchoice_t>(3);
  EXPECT_EQ(code(kfgr__vs_pw_set(arg)), 12u);
  arg.whichpw = static_cast<vs_pwchoice_t>(1);
  ASSERT_EQ(kfgr__vs_pw_set(arg).ok, 1u);
  uint16_t key = 1;
  uint8_t svc[DBX__R00101_ANLAGE_SERVICE_SIZE];
  ASSERT_EQ(dbv001__01_get_anlage_service(&key, svc, client()), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(svc + DBX__A00101_TLN_PW_KEYTEL_OFFSET), 5), "12345");
}

}  // namespace

namespace {

TEST_F(Users, NumbersOfARangeGetUsersThatCannotLogIn) {
  for (const char* nr : {"241", "242", "243"}) ASSERT_EQ(kfgr__vs_eg_create2(info(digital_id_, 1, 1, nr)).ok, 1u);
  // The login name "241" is taken already: the new user gets a numbered one within 8 characters.
  ASSERT_NE(make(admin_, "241", plain_), 0u);
  auto range = kfgr__vs_userrange_set("241", "242", plain_, 0);
  ASSERT_EQ(range.ok, 1u) << range.errorinfo.code;
  char login[8] = {'2', '4', '1', '(', '1', ')'};
  uint32_t uid = kfgr__vs_uid_get(login).value;
  ASSERT_NE(uid, 0u);
  auto u = kfgr__vs_userinfo2_get(uid).value;
  EXPECT_EQ(text(u.rnr), "241");
  EXPECT_EQ(u.pwcrypted[0], 0);  // empty password: no login
  char login242[8] = {'2', '4', '2'};
  uint32_t u242 = kfgr__vs_uid_get(login242).value;
  ASSERT_NE(u242, 0u);
  char login243[8] = {'2', '4', '3'};
  EXPECT_EQ(kfgr__vs_uid_get(login243).value, 0u);

  // A number that has a user moves to another group only with the move flag.
  uint32_t other = new_group("Other", 2);
  ASSERT_EQ(kfgr__vs_userrange_set("242", "", other, 0).ok, 1u);
  EXPECT_EQ(kfgr__vs_userinfo2_get(u242).value.gid, plain_);
  ASSERT_EQ(kfgr__vs_userrange_set("242", "242", other, 1).ok, 1u);
  EXPECT_EQ(kfgr__vs_userinfo2_get(u242).value.gid, other);

  EXPECT_EQ(code(kfgr__vs_userrange_set("", "", plain_, 0)), 380u);
  EXPECT_EQ(code(kfgr__vs_userrange_set("243", "241", plain_, 0)), 450u);
  EXPECT_EQ(code(kfgr__vs_userrange_set("999", "", plain_, 0)), 381u);
  EXPECT_EQ(code(kfgr__vs_userrange_set("241", "", 999999, 0)), 16u);
}

}  // namespace


namespace {

TEST_F(Users, GroupSearchAllAndFilteredByUser) {
  for (int i = 0; i < 11; ++i) new_group("G" + std::to_string(i), 2);
  auto all = kfgr__vs_usergrpsearch2_next(kfgr__vs_usergrpsearch_begin(0, 0).value, 25);
  ASSERT_EQ(all.ok, 1u);
  EXPECT_EQ(all.value.count, 10u);
  uint8_t cursor[16];
  std::memcpy(cursor, all.value.cookie.cookie.cookie_val, 16);
  vs_cookie_t next{};
  next.cookie.cookie_len = 16;
  next.cookie.cookie_val = reinterpret_cast<char*>(cursor);
  EXPECT_EQ(kfgr__vs_usergrpsearch2_next(next, 10).value.count, 3u);  // 13 groups in all

  EXPECT_EQ(code(kfgr__vs_usergrpsearch_begin(1, 0)), 12u);
  // An ACD role (bit 0) hides the groups whose konf_acd is not 1, 2 or 4.
  uint32_t acd = new_group("Acd", 2);
  auto g = kfgr__vs_usergrpinfo2_get(acd).value;
  g.konf_acd = 3;
  ASSERT_EQ(kfgr__vs_usergrpinfo2_set(g).ok, 1u);
  uint32_t agent = make(admin_, "agent", plain_);
  uint16_t role = 1;
  ASSERT_EQ(dbv241__01_set_ben_appl_rolle(&agent, &role, client()), 0u);
  auto begin = kfgr__vs_usergrpsearch_begin(1, agent).value;
  uint32_t seen = 0;
  bool acd_seen = false;
  vs_cookie_t c = begin;
  uint8_t bytes[16];
  for (int page = 0; page < 3; ++page) {
    auto r = kfgr__vs_usergrpsearch2_next(c, 10);
    ASSERT_EQ(r.ok, 1u);
    for (uint32_t i = 0; i < r.value.count; ++i) acd_seen |= r.value.groups[i].gid == acd;
    seen += r.value.count;
    std::memcpy(bytes, r.value.cookie.cookie.cookie_val, 16);
    c.cookie.cookie_len = 16;
    c.cookie.cookie_val = reinterpret_cast<char*>(bytes);
  }
  EXPECT_FALSE(acd_seen);
  // 14 groups; hidden: "Acd" and the seeded "Benutzer" (konf_acd 0).
  EXPECT_EQ(seen, 12u);
}

}  // namespace
