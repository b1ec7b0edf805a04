// The user-management pages over real sockets, on a real configuration database: an
// administrator (built-in full group), a supervisor group "Sup" with alice, an own-data group
// with bob and a view-only group with carl.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "http_client.h"
#include "httpkit/query.h"
#include "web/escape.h"
#include "web/texts.h"
#include "dbv/views.h"
#include "kfgr/hardware.h"
#include "kfgr/personal_book.h"
#include "kfgr/web_later.h"
#include "web/bootstrap.h"
#include "web/controls.h"
#include "web/escape.h"
#include "web/portal.h"
#include "web_fixture.h"
#include "web/program.h"
#include "web/routines.h"

namespace fs = std::filesystem;

namespace {

using namespace webtest;


class UmPages : public webtest::WebPagesTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_program("um"));
    sup_gid_ = make_group("Sup", 5);
    own_gid_ = make_group("Own", 3);
    view_gid_ = make_group("<b>View</b>", 2);
    admin_ = session_of(find_uid("admin"));
    admin_gid_ = kfgr__vs_userinfo3_get(admin_.uid).value.gid;
    alice_ = session_of(make_user("alice", sup_gid_, "201"));
    bob_ = session_of(make_user("bob", own_gid_, "202"));
    carl_ = session_of(make_user("<i>c</i>", view_gid_, "203"));
    ASSERT_NO_FATAL_FAILURE(serve());
  }

  uint32_t make_group(const char* name, int32_t um_right) {
    kfgr_web_usergrpinfo_t g{};
    std::memcpy(g.gruppen_name, name, std::strlen(name));
    g.kind = 1;
    g.konf_allg = um_right;
    g.konf_ivm = g.konf_acd = g.konf_acdstat = 2;
    g.konf_md = g.konf_email = g.konf_wml = g.konf_qos = g.konf_ipr = g.konf_aa = g.konf_ztb = 2;
    g.konf_zlt = 3;
    g.konf_vexa = g.konf_qixo = g.konf_rsa = 2;
    g.max_pers_tbuch = 5;
    auto created = kfgr__vs_usergrp3_create(g);
    EXPECT_TRUE(created.ok) << name << " " << created.errorinfo.code;
    return created.value.gid;
  }
  uint32_t make_user(const char* login, uint32_t gid, const char* rnr) {
    kfgr_web_userinfo_t u{};
    std::memcpy(u.loginname, login, std::strlen(login));
    (void)rnr;  // the seeded database has no call numbers: users without one
    std::string digest = web::md5_hex(login);
    std::memcpy(u.pwcrypted, digest.data(), 32);
    u.gid = gid;
    u.language = 2;
    auto created = kfgr__vs_user_create3(admin_.uid, u);
    EXPECT_TRUE(created.ok) << login << " " << created.errorinfo.code;
    return created.value.uid;
  }
  httptest::Response post(const Login& who, const std::string& target, const std::string& body,
                          const std::string& extra = "") {
    return httptest::request(port_, "POST", target,
                             who.cookie + extra + "Content-Type: application/x-www-form-urlencoded\r\n", body);
  }
  int32_t um_right_of(uint32_t gid) {
    return with_db([&] {
      auto g = kfgr__vs_usergrpinfo3_get(gid);
      return g.ok ? g.value.konf_allg : -1;
    });
  }
  uint32_t find_uid_now(const char* login) {
    return with_db([&] { return find_uid(login); });
  }
  bool user_exists(uint32_t uid) {
    return with_db([&] { return kfgr__vs_userinfo3_get(uid).ok != 0; });
  }

  uint32_t sup_gid_ = 0, own_gid_ = 0, view_gid_ = 0, admin_gid_ = 0;
  Login alice_, bob_, carl_;
};

TEST_F(UmPages, RightsByLevelAndNavigation) {
  struct Case {
    const Login* who;
    const char* path;
    int status;
  };
  const Case cases[] = {
      {&bob_, "/um/users/view.html", 200},    {&bob_, "/um/users/delete.html", 403},
      {&carl_, "/um/users/view.html", 200},   {&carl_, "/um/users/assign.html", 403},
      {&alice_, "/um/users/delete.html", 200}, {&alice_, "/um/groups/change.html?GrpId=1", 200},
      {&bob_, "/um/groups/delete.html", 302},  // the group pages send refused users to the start
  };
  for (const Case& c : cases) EXPECT_EQ(get(*c.who, c.path).status, c.status) << c.path;

  // Entries by level (Item=3 opens the configurator entry of a full-level user).
  const std::pair<const Login*, size_t> counts[] = {
      {&admin_, 9}, {&alice_, 3}, {&bob_, 1}, {&carl_, 2}};
  for (const auto& [who, n] : counts) {
    auto nav = get(*who, "/um/nav.html?Item=3");
    EXPECT_EQ(count_of(nav.body, "<TR CLASS='nav_"), n) << n;
  }
  EXPECT_NE(get(bob_, "/um/nav.html").body.find("My data and terminals"), std::string::npos);

  // "/um" and "/um/" open the group list; the phone-book portal names the user twice.
  for (const char* path : {"/um", "/um/"})
    EXPECT_NE(get(carl_, path).body.find("/um/groups/view.html?uid="), std::string::npos) << path;
  auto portal = get(bob_, "/um/users/portaltelbook.html");
  EXPECT_NE(portal.body.find("/um/users/tbview.html?userid=" + std::to_string(bob_.uid) + "&amp;uid="),
            std::string::npos)
      << portal.body;
}

// The check made on every request reads who a user is and nothing more: the same login name,
// group, digest and language as the whole record, and nothing for a user that is gone.
TEST_F(UmPages, TheSessionCheckReadsTheUsersIdentityOnly) {
  const web::Routines& r = web::routines();
  ASSERT_TRUE(r.user_identity_get);
  with_db([&] {
    for (uint32_t uid : {admin_.uid, alice_.uid, bob_.uid}) {
      auto whole = r.userinfo3_get(uid);
      auto identity = r.user_identity_get(uid);
      EXPECT_EQ(identity.ok, 1u) << uid;
      EXPECT_EQ(identity.value.gid, whole.value.gid) << uid;
      EXPECT_EQ(std::string(identity.value.loginname, 8), std::string(whole.value.loginname, 8)) << uid;
      EXPECT_EQ(std::string(identity.value.pwcrypted, 32), std::string(whole.value.pwcrypted, 32)) << uid;
      EXPECT_EQ(identity.value.language, whole.value.language) << uid;
      EXPECT_EQ(identity.value.rnr[0], 0) << uid;  // the call number is not read
    }
    EXPECT_EQ(r.user_identity_get(999999).ok, 0u);
    return 0;
  });
}

TEST_F(UmPages, GroupFormOffersActiveOnlyAtFullLevel) {
  std::string target = "/um/groups/change.html?bCreate=0&GrpId=" + std::to_string(own_gid_);
  auto as_sup = get(alice_, target);
  auto as_admin = get(admin_, target);
  EXPECT_NE(as_sup.body.find(">Supervisor<"), std::string::npos);
  // BerUm and BerZlt lose "active" for a supervisor; the other rights keep it.
  EXPECT_EQ(count_of(as_admin.body, ">active<") - count_of(as_sup.body, ">active<"), 2u);
  // A built-in group opens read-only, without Accept or action.
  auto builtin = get(admin_, "/um/groups/change.html?bCreate=0&GrpId=" + std::to_string(admin_gid_));
  EXPECT_EQ(builtin.body.find("VALUE='Set'"), std::string::npos);
  EXPECT_NE(as_admin.body.find("VALUE='Set'"), std::string::npos);
  // Group names are escaped in the list and in the delete list, which offers no built-in group.
  auto list = get(admin_, "/um/groups/view.html");
  EXPECT_NE(list.body.find("&lt;b&gt;View&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(list.body.find("<b>View"), std::string::npos);
  auto del = get(admin_, "/um/groups/delete.html");
  EXPECT_EQ(del.body.find("VALUE='" + std::to_string(admin_gid_) + "'"), std::string::npos);
  EXPECT_NE(del.body.find("VALUE='" + std::to_string(own_gid_) + "'"), std::string::npos);
}

TEST_F(UmPages, GroupWritesFollowTheLevelRules) {
  const std::string sup = std::to_string(sup_gid_), own = std::to_string(own_gid_);
  const std::string csrf_a = "&csrf=" + alice_.csrf, csrf_admin = "&csrf=" + admin_.csrf;
  struct Case {
    const Login* who;
    std::string body;
    std::string extra;
    int status;
  };
  const Case refused[] = {
      // A supervisor grants no right above his level, to his own group or any other.
      {&alice_, "Action=Set&GrpName=Sup&BerUm=active&GrpId=" + sup + csrf_a, "", 403},
      {&alice_, "Action=Set&GrpName=Own&BerZlt=active&GrpId=" + own + csrf_a, "", 403},
      {&alice_, "Action=Create&GrpName=Esc&BerUm=active&GrpId=0" + csrf_a, "", 403},
      // ...nor deletes or changes a group above it.
      {&alice_, "Action=Delete&nElem=1&Id0=" + std::to_string(admin_gid_) + csrf_a, "", 403},
      // Without the form token, from another site, or from a view-level user: nothing.
      {&alice_, "Action=Set&GrpName=Own&BerUm=passive&GrpId=" + own, "", 403},
      {&admin_, "Action=Delete&nElem=1&Id0=" + own + csrf_admin, "Origin: http://evil.example\r\n", 403},
      {&carl_, "Action=Delete&nElem=1&Id0=" + own + "&csrf=" + carl_.csrf, "", 403},
      // The last full-level group is neither demoted nor deleted with its users; bad values are refused.
      {&admin_, "Action=Delete&nElem=2&Id0=" + sup + "&Id1=x" + csrf_admin, "", 400},
      {&alice_, "Action=Set&GrpName=Own&BerUm=Active&GrpId=" + own + csrf_a, "", 400},
      {&alice_, "Action=Set&GrpName=Own&BerUm=off&GrpId=01" + csrf_a, "", 400},
  };
  for (const Case& c : refused)
    EXPECT_EQ(post(*c.who, "/um/groups/view.html", c.body, c.extra).status, c.status) << c.body;
  EXPECT_EQ(um_right_of(sup_gid_), 5);
  EXPECT_EQ(um_right_of(own_gid_), 3);
  EXPECT_EQ(um_right_of(admin_gid_), 1);

  // A supervisor changes a group at his level; the rights without a form field stay as stored.
  // The same change as a link (token and all) changes nothing.
  EXPECT_EQ(get(alice_, "/um/groups/view.html?Action=Set&GrpName=Own&BerUm=passive&GrpId=" + own + csrf_a).status, 405);
  EXPECT_EQ(um_right_of(own_gid_), 3);
  auto ok = post(alice_, "/um/groups/view.html", "Action=Set&GrpName=Own&BerUm=passive&GrpId=" + own + csrf_a);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(um_right_of(own_gid_), 2);

  // A name longer than 16 characters goes back to the form with the name alert.
  auto long_name = post(admin_, "/um/groups/view.html", "Action=Create&GrpName=ABCDEFGHIJKLMNOPQ&GrpId=0" + csrf_admin);
  EXPECT_EQ(long_name.status, 302);
  EXPECT_NE(long_name.headers["location"].find("Err=1"), std::string::npos);
  // The form sent only its name: the rights it did not carry go back as nothing (not as "none",
  // which reads as no value), and the form comes again with its choices.
  const std::string again = long_name.headers["location"];
  EXPECT_EQ(again.find("BerUm="), std::string::npos) << again;
  EXPECT_EQ(again.find(web::url_component(web::page_text(2, 307))), std::string::npos) << again;
  auto form = get(admin_, again);
  EXPECT_EQ(form.status, 200);
  EXPECT_NE(form.body.find("NAME='BerUm'"), std::string::npos) << form.body;

  // A phone-book maximum above the system's goes back to the form with that reason, nothing stored.
  with_db([&] {
    uint16_t key = 1, limit = 100;
    return dbv001__14_set_max_pers_anzahl(&key, &limit, kfgr_g1__get_dbinf_ptr(2));
  });
  auto above = post(admin_, "/um/groups/view.html", "Action=Set&GrpName=Own&TbMax=500&GrpId=" + own + csrf_admin);
  ASSERT_EQ(above.status, 302);
  const std::string back = above.headers["location"];
  EXPECT_NE(back.find("Err=8"), std::string::npos) << back;
  auto reason = get(admin_, back);
  EXPECT_NE(reason.body.find("above the system"), std::string::npos) << back << reason.body;
  EXPECT_EQ(reason.body.find("Unknown error"), std::string::npos);
  EXPECT_EQ(with_db([&] { return kfgr__vs_usergrpinfo3_get(own_gid_).value.max_pers_tbuch; }), 5);

  // A create the routine refuses (a program's POST of the name alone: the rights without a field
  // hold no value) goes back to the form with the reason; no group made, none told as stored.
  auto bare = post(admin_, "/um/groups/view.html", "Action=Create&GrpName=Bare&TbMax=10&GrpId=0" + csrf_admin);
  ASSERT_EQ(bare.status, 302) << bare.body;
  EXPECT_NE(bare.headers["location"].find("Err=0&bCreate=1"), std::string::npos) << bare.headers["location"];
  EXPECT_NE(get(admin_, bare.headers["location"]).body.find("Unknown error"), std::string::npos);
  EXPECT_EQ(get(admin_, "/um/groups/view.html").body.find("Bare"), std::string::npos);

  // Deleting one's own group would delete oneself.
  EXPECT_EQ(post(alice_, "/um/groups/view.html", "Action=Delete&nElem=1&Id0=" + sup + csrf_a).status, 409);
  // A marked row is deleted with its users.
  EXPECT_EQ(post(admin_, "/um/groups/view.html", "Action=Delete&nElem=2&Id1=" + own + csrf_admin).status, 200);
  EXPECT_EQ(um_right_of(own_gid_), -1);
  EXPECT_EQ(um_right_of(sup_gid_), 5);
}

// The cell counts of a list page's header row and of each of its rows, in their order.
std::vector<size_t> list_cell_counts(const std::string& page) {
  std::vector<size_t> counts;
  const size_t header = page.find("<TR class='header'>");
  if (header == std::string::npos) return counts;
  for (size_t at = header; at != std::string::npos && at < page.find("</TABLE>", header);
       at = page.find("<TR", at + 3)) {
    const size_t end = page.find("</TR>", at);
    if (end == std::string::npos) break;
    counts.push_back(count_of(page.substr(at, end - at), "<TD"));
  }
  return counts;
}

TEST_F(UmPages, UserListRemovalAndAssignment) {
  // Links by level: a supervisor links every row, an own-data user only his own, a viewer none.
  auto by_sup = get(alice_, "/um/users/view.html");
  EXPECT_EQ(count_of(by_sup.body, "/um/users/change.html?userid="), 4u);
  // Every row has a cell under each heading, and the list's script sorts as many columns.
  const std::pair<const Login*, const char*> lists[] = {{&alice_, "/um/users/view.html"},
                                                        {&bob_, "/um/users/view.html"},
                                                        {&carl_, "/um/users/view.html"},
                                                        {&admin_, "/um/users/view.html"},
                                                        {&alice_, "/um/users/delete.html"}};
  for (const auto& [who, list] : lists) {
    const std::string page = get(*who, list).body;
    const std::vector<size_t> cells = list_cell_counts(page);
    ASSERT_EQ(cells.size(), 5u) << page;
    for (size_t row = 1; row < cells.size(); ++row) EXPECT_EQ(cells[row], cells[0]) << row << page;
    const size_t columns = page.find("'aoColumns':[");
    if (columns == std::string::npos) continue;  // a list without the sorting script
    const std::string listed = page.substr(columns, page.find(']', columns) - columns);
    EXPECT_EQ(count_of(listed, "null") + count_of(listed, "{"), cells[0]) << listed;
  }
  EXPECT_NE(by_sup.body.find("FunctionDelete"), std::string::npos);
  EXPECT_EQ(by_sup.body.find("FunctionChange"), std::string::npos);
  EXPECT_NE(get(admin_, "/um/users/view.html").body.find("FunctionChange"), std::string::npos);
  auto by_bob = get(bob_, "/um/users/view.html");
  EXPECT_EQ(count_of(by_bob.body, "/um/users/change.html?userid="), 1u);
  EXPECT_NE(by_bob.body.find("change.html?userid=" + std::to_string(bob_.uid)), std::string::npos);
  auto by_carl = get(carl_, "/um/users/view.html");
  EXPECT_EQ(count_of(by_carl.body, "/um/users/change.html?userid="), 0u);
  EXPECT_EQ(by_carl.body.find("FunctionCreate"), std::string::npos);
  EXPECT_NE(by_carl.body.find("&lt;i&gt;c&lt;/i&gt;"), std::string::npos);
  EXPECT_EQ(by_carl.body.find("<i>c</i>"), std::string::npos);

  const std::string target = "/um/users/cgi-bin/umu-remove";
  struct Case {
    const Login* who;
    std::string body;
    int status;
  };
  const Case refused[] = {
      {&alice_, "cnt=1&userid0=" + std::to_string(admin_.uid) + "&csrf=" + alice_.csrf, 403},
      {&alice_, "cnt=1&userid0=" + std::to_string(alice_.uid) + "&csrf=" + alice_.csrf, 409},
      {&admin_, "cnt=1&userid0=" + std::to_string(admin_.uid) + "&csrf=" + admin_.csrf, 409},
      {&alice_, "cnt=1&userid0=" + std::to_string(bob_.uid), 403},
      {&alice_, "cnt=2&userid0=" + std::to_string(bob_.uid) + "&userid1=-3&csrf=" + alice_.csrf, 400},
  };
  for (const Case& c : refused) EXPECT_EQ(post_form(*c.who, target + "?" + c.body).status, c.status) << c.body;
  for (uint32_t uid : {admin_.uid, alice_.uid, bob_.uid, carl_.uid}) EXPECT_TRUE(user_exists(uid)) << uid;

  // Rows 0 and 2 marked: exactly those two go.
  auto removed = post_form(alice_, target + "?" +
                      "cnt=3&userid0=" + std::to_string(bob_.uid) + "&userid2=" + std::to_string(carl_.uid) +
                          "&csrf=" + alice_.csrf);
  EXPECT_EQ(removed.status, 302);
  EXPECT_EQ(removed.headers["location"].rfind("/um/users/view.html", 0), 0u);
  EXPECT_FALSE(user_exists(bob_.uid));
  EXPECT_FALSE(user_exists(carl_.uid));
  EXPECT_TRUE(user_exists(alice_.uid));

  // A supervisor cannot move numbers into the full-level group; moving the last full-level user out
  // is refused for everyone.
  const std::string assign = "/um/users/cgi-bin/umu-assign";
  EXPECT_EQ(post_form(alice_, assign + "?start=201&end=201&overwrite=1&group=" + std::to_string(admin_gid_) + "&csrf=" +
                                     alice_.csrf).status,
            403);
  std::string admin_rnr = with_db([&] {
    auto u = kfgr__vs_userinfo3_get(admin_.uid).value;
    return std::string(u.rnr, strnlen(u.rnr, 4));
  });
  if (!admin_rnr.empty()) {
    EXPECT_EQ(post_form(admin_, assign + "?start=" + admin_rnr + "&overwrite=1&group=" + std::to_string(sup_gid_) +
                                       "&csrf=" + admin_.csrf).status,
              409);
  }
  EXPECT_EQ(post_form(admin_, assign + "?start=12345&group=1&csrf=" + admin_.csrf).status, 400);
}

// The sealed "data" field of a page, decoded ("" when missing or forged).
std::string data_of(const std::string& page) {
  size_t at = page.find("NAME='data' VALUE='");
  if (at == std::string::npos) return "";
  at += 19;
  return page.substr(at, page.find('\'', at) - at);
}

TEST_F(UmPages, UserFormsNeverShowTheDigestAndKeepToTheLevel) {
  const std::string admin_digest = web::md5_hex("S3cret-pw");
  auto form = get(alice_, "/um/users/change.html?userid=" + std::to_string(admin_.uid));
  EXPECT_EQ(form.status, 200);
  EXPECT_EQ(form.body.find(admin_digest), std::string::npos);
  EXPECT_NE(form.body.find("METHOD='POST'"), std::string::npos);
  std::string data = data_of(form.body);
  kfgr_web_userinfo_t shown{};
  ASSERT_EQ(web::record_unseal(data, &shown, sizeof shown), sizeof shown);
  EXPECT_EQ(std::string(shown.pwcrypted, 32), std::string(32, '\0'));
  EXPECT_EQ(shown.uid, admin_.uid);

  auto stored = [&](uint32_t uid) { return with_db([&] { return kfgr__vs_userinfo3_get(uid).value; }); };
  auto change = [&](const Login& who, uint32_t userid, const std::string& data_field, const std::string& fields) {
    return post(who, "/um/users/change.html",
                "Action=Set&userid=" + std::to_string(userid) + "&data=" + web::url_component(data_field) + "&csrf=" +
                    who.csrf + fields);
  };
  // A supervisor changes nothing of a user above his level, the password least of all.
  std::string new_pw = web::md5_hex("new");
  EXPECT_EQ(change(alice_, admin_.uid, data, "&pwcrypted=" + new_pw + "&pwcrypted2=" + new_pw).status, 403);
  EXPECT_EQ(std::string(stored(admin_.uid).pwcrypted, 32), admin_digest);

  // One flipped digit of the sealed record: back to the list, nothing written.
  std::string bob_data = data_of(get(bob_, "/um/users/change.html?userid=" + std::to_string(bob_.uid)).body);
  ASSERT_FALSE(bob_data.empty());
  std::string flipped = bob_data;
  flipped[2] = flipped[2] == '1' ? '2' : '1';
  auto tampered = change(bob_, bob_.uid, flipped, "&firstname=Robert");
  EXPECT_EQ(tampered.status, 302);
  EXPECT_EQ(tampered.headers["location"].rfind("/um/users/view.html", 0), 0u);
  EXPECT_EQ(std::string(stored(bob_.uid).firstname), "");

  // Bob changes his own names; his login name and group stay whatever he posts.
  auto own = change(bob_, bob_.uid, bob_data,
                    "&firstname=Robert&loginname=root&group=" + std::to_string(admin_gid_) + "&pwcrypted=" +
                        web::md5_hex("kxqzvw") + "&pwcrypted2=" + web::md5_hex("wvzqxk"));
  EXPECT_EQ(own.status, 302);
  EXPECT_EQ(own.headers["location"].rfind("/um/users/mydata.html", 0), 0u);
  auto bob = stored(bob_.uid);
  EXPECT_EQ(std::string(bob.firstname), "Robert");
  EXPECT_EQ(std::string(bob.loginname, strnlen(bob.loginname, 8)), "bob");
  EXPECT_EQ(bob.gid, own_gid_);
  EXPECT_EQ(std::string(bob.pwcrypted, 32), web::md5_hex("bob"));
  // ...but not Alice's, even with her record.
  std::string alice_data = data_of(get(alice_, "/um/users/change.html?userid=" + std::to_string(alice_.uid)).body);
  auto other = change(bob_, alice_.uid, alice_data, "&firstname=Mallory");
  EXPECT_EQ(other.status, 302);
  EXPECT_EQ(std::string(stored(alice_.uid).firstname), "");
  // Nor may he read her record or the administrator's on the form, any more than on their data
  // pages. A user at the view level reads them, read-only.
  with_db([&] {
    auto a = kfgr__vs_userinfo3_get(alice_.uid).value;
    std::memcpy(a.email, "alice@example.org", 17);
    return kfgr__vs_userinfo3_set2(admin_.uid, a).ok;
  });
  for (uint32_t other : {alice_.uid, admin_.uid}) {
    auto look = get(bob_, "/um/users/change.html?userid=" + std::to_string(other));
    EXPECT_EQ(look.status, 302) << other;
    EXPECT_EQ(look.headers["location"].rfind("/um/users/view.html", 0), 0u);
    EXPECT_EQ(look.body.find("alice@example.org"), std::string::npos);
    EXPECT_EQ(look.body.find("'data'"), std::string::npos);
  }
  auto viewed = get(carl_, "/um/users/change.html?userid=" + std::to_string(alice_.uid));
  EXPECT_EQ(viewed.status, 200);
  EXPECT_NE(viewed.body.find("alice@example.org"), std::string::npos);
  EXPECT_EQ(viewed.body.find("ButtonAccept"), std::string::npos);
  EXPECT_EQ(viewed.body.find("NAME='firstname'"), std::string::npos);

  // Two different passwords, and a blank in a login name: the form again, nothing written.
  std::string a = web::md5_hex("a"), b = web::md5_hex("b");
  auto mismatch = change(alice_, bob_.uid, bob_data, "&pwcrypted=" + a + "&pwcrypted2=" + b);
  EXPECT_NE(mismatch.headers["location"].find("umuerr=1"), std::string::npos);
  auto blank = change(alice_, bob_.uid, bob_data, "&loginname=b%20b");
  EXPECT_NE(blank.headers["location"].find("umuerr=2"), std::string::npos);
  EXPECT_EQ(std::string(stored(bob_.uid).pwcrypted, 32), web::md5_hex("bob"));
  // The same password twice is stored as its digest; no token, no write.
  EXPECT_EQ(change(alice_, bob_.uid, bob_data, "&pwcrypted=" + a + "&pwcrypted2=" + a).status, 302);
  EXPECT_EQ(std::string(stored(bob_.uid).pwcrypted, 32), a);
  auto no_token = post(alice_, "/um/users/change.html",
                       "Action=Set&userid=" + std::to_string(bob_.uid) + "&data=" + web::url_component(bob_data) +
                           "&firstname=X");
  EXPECT_EQ(no_token.status, 403);
  // A supervisor cannot move a user into the full-level group.
  EXPECT_EQ(change(alice_, bob_.uid, bob_data, "&group=" + std::to_string(admin_gid_)).status, 403);
  EXPECT_EQ(stored(bob_.uid).gid, own_gid_);
}

TEST_F(UmPages, LanguageFocusAndCallNumber) {
  auto stored = [&](uint32_t uid) { return with_db([&] { return kfgr__vs_userinfo3_get(uid).value; }); };
  std::vector<uint32_t> offered = with_db([] {
    auto list = kfgr__vs_userlanglist_get_cand();
    return std::vector<uint32_t>(list.value.vs_ulist_t_val, list.value.vs_ulist_t_val + list.value.vs_ulist_t_len);
  });
  ASSERT_GE(offered.size(), 2u);
  uint32_t other = offered[0] == 2 ? offered[1] : offered[0];
  // Bob may choose his own language among the candidates, and nothing else.
  auto form = get(bob_, "/um/users/change.html?userid=" + std::to_string(bob_.uid));
  EXPECT_NE(form.body.find("NAME='uilang2'"), std::string::npos);
  std::string data = data_of(form.body);
  auto change = [&](const Login& who, uint32_t userid, const std::string& fields) {
    return post(who, "/um/users/change.html",
                "Action=Set&userid=" + std::to_string(userid) + "&data=" + web::url_component(data) + "&csrf=" + who.csrf +
                    fields);
  };
  EXPECT_EQ(change(bob_, bob_.uid, "&uilang2=99").status, 400);
  EXPECT_EQ(change(bob_, bob_.uid, "&uilang2=0x2").status, 400);
  EXPECT_EQ(stored(bob_.uid).language, 2);
  EXPECT_EQ(change(bob_, bob_.uid, "&uilang2=" + std::to_string(other)).status, 302);
  EXPECT_EQ(stored(bob_.uid).language, static_cast<int32_t>(other));
  // A call number holds digits only.
  EXPECT_EQ(change(admin_, bob_.uid, "&rnr=12a").status, 400);
  EXPECT_EQ(change(admin_, bob_.uid, "&rnr=1%272").status, 400);
  auto admin_form = get(admin_, "/um/users/change.html?userid=" + std::to_string(bob_.uid));
  EXPECT_NE(admin_form.body.find("rnr"), std::string::npos);
  // The focus names an input of the form, or the form picks one.
  struct Case {
    const Login* who;
    std::string focus, statement;
  };
  const Case cases[] = {
      {&admin_, "lastname", "document.FormChange.lastname.focus();"},
      {&admin_, "", "document.FormChange.loginname.focus();"},
      {&admin_, "x;alert(1)", "document.FormChange.loginname.focus();"},
      {&bob_, "loginname", "document.FormChange.firstname.focus();"},  // read-only for him
      {&bob_, "passwd", "document.FormChange.passwd.focus();"},
  };
  for (const Case& c : cases) {
    auto page = get(*c.who, "/um/users/change.html?userid=" + std::to_string(bob_.uid) + "&focus=" + web::url_component(c.focus));
    EXPECT_NE(page.body.find(c.statement), std::string::npos) << c.focus;
    EXPECT_EQ(page.body.find("alert(1)"), std::string::npos);
  }
}

TEST_F(UmPages, TerminalRowsPhoneBookRowAndPickUp) {
  // Bob's call number rings on an analogue telephone, a SIP account and a system telephone.
  static vs_eginfo2_t terminals[3] = {};
  auto set_id = [](vs_id_t& id, uint32_t n) { std::memcpy(id.id, &n, 4); };
  terminals[0].egtyp = static_cast<vs_egtyp_t>(13);
  set_id(terminals[0].egid, 76);
  terminals[1].egtyphw = static_cast<vs_egtyphw_t>(45);
  set_id(terminals[1].egid, 77);
  terminals[2].egtyp = static_cast<vs_egtyp_t>(3);
  terminals[2].egtyphw = static_cast<vs_egtyphw_t>(4);
  set_id(terminals[2].egid, 78);
  static vs_aktlmanrufeinfo2_t written{};
  static int writes = 0;
  writes = 0;
  web::Routines table = web::routines();
  uint32_t bob = bob_.uid;
  auto real_get = table.userinfo3_get;
  table.userinfo3_get = [real_get, bob](uint32_t uid) {
    auto r = real_get(uid);
    if (uid == bob) std::memcpy(r.value.rnr, "202", 3);
    return r;
  };
  table.userinfo3_set2 = [](uint32_t, kfgr_web_userinfo_t info) {
    kfgr_result_t<kfgr_web_userinfo_t> r;
    r.value = info;
    return r;
  };
  table.pareginfolist_find = [](vs_tlnrnr_t rnr) {
    kfgr_result_t<vs_eginfo2list_t> r;
    if (std::string(rnr.tlnrnr, 3) == "202") r.value = {3, terminals};
    return r;
  };
  table.aktlmanrufeinfo2_get = [](vs_aktlmid_t key) {
    kfgr_result_t<vs_aktlmanrufeinfo2_t> r;
    r.value.objectid = key.objectid;
    r.value.type = key.type;
    r.value.pickupdisplay.typ = static_cast<vs_verbindungsart_t>(2);
    r.value.pickupakustik.state = static_cast<vs_tristate_t>(1);
    return r;
  };
  table.aktlmanrufeinfo2_set = [](vs_aktlmanrufeinfo2_t info) {
    written = info;
    ++writes;
    return kfgr_result_t<vs_bool_t>{};
  };
  // Twelve IP telephones on the SIP account: the page asks for ten, once.
  static vs_iphwinfo4_t devices[12] = {};
  static int batches = 0;
  batches = 0;
  for (uint32_t i = 0; i < 12; ++i) {
    uint32_t id = 500 + i;
    std::memcpy(devices[i].iphwid.id, &id, 4);
    devices[i].voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(36);
  }
  table.iphwsearch_begin2 = [](vs_iphwsearchfilter2_t filter) {
    kfgr_result_t<vs_cookie_t> r;
    if (filter.mask != 3 || kfgr_id_value(filter.refid) != 77) r.ok = 0;
    return r;
  };
  table.iphwsearch_next4 = [](vs_cookie_t, uint32_t count) {
    ++batches;
    kfgr_result_t<vs_iphwsearchinfo4list_t> r;
    r.value.count = std::min<uint32_t>(count, 12);
    r.value.devices = devices;
    return r;
  };
  web::set_routines(table);
  with_db([&] {
    kfgr_perstbentry_t e = kfgr__vs_perstbentryinfo_default(bob_.uid).value;
    std::strcpy(e.firstname, "Abel");
    std::strcpy(e.dest[0].text, "123");
    e.dest[1].type = e.dest[2].type = 1;
    return kfgr__vs_perstbentry_create(e).ok;
  });

  auto form = get(bob_, "/um/users/change.html?userid=" + std::to_string(bob_.uid));
  EXPECT_NE(form.body.find(">Terminals&nbsp;"), std::string::npos);
  EXPECT_NE(form.body.find(">Analogue&nbsp;"), std::string::npos);
  EXPECT_NE(form.body.find("egview.html?userid=" + std::to_string(bob_.uid) + "&amp;egid=78"), std::string::npos);
  EXPECT_EQ(form.body.find("egid=76"), std::string::npos);
  EXPECT_NE(form.body.find("&amp;sipphid=509"), std::string::npos) << form.body;
  EXPECT_EQ(form.body.find("sipphid=510"), std::string::npos);
  EXPECT_EQ(batches, 1);
  EXPECT_NE(form.body.find("1 personal entry"), std::string::npos);
  EXPECT_NE(form.body.find("NAME='egid' VALUE='77'"), std::string::npos);
  EXPECT_NE(form.body.find("<OPTION VALUE='2' SELECTED>"), std::string::npos);
  EXPECT_NE(form.body.find("NAME='acoustic' VALUE='1' CHECKED"), std::string::npos);
  // The reloaded choice "off" hides the acoustic box.
  auto off = get(bob_, "/um/users/change.html?userid=" + std::to_string(bob_.uid) + "&Action=0");
  EXPECT_NE(off.body.find("<OPTION VALUE='0' SELECTED>"), std::string::npos);
  EXPECT_EQ(off.body.find("NAME='acoustic'"), std::string::npos);
  auto mine = get(bob_, "/um/users/mydata.html?userid=" + std::to_string(bob_.uid));
  EXPECT_NE(mine.body.find(">external&nbsp;"), std::string::npos);
  EXPECT_NE(mine.body.find("1 personal entry"), std::string::npos);

  std::string data = data_of(form.body);
  auto change = [&](const std::string& fields) {
    return post(bob_, "/um/users/change.html",
                "Action=Set&userid=" + std::to_string(bob_.uid) + "&data=" + web::url_component(data) + "&csrf=" +
                    bob_.csrf + fields);
  };
  // Only his own SIP account's settings are written.
  EXPECT_EQ(change("&pickwdisp=3&egid=78").status, 403);
  EXPECT_EQ(change("&pickwdisp=3&egid=99").status, 403);
  EXPECT_EQ(change("&pickwdisp=7&egid=77").status, 403);
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(change("&pickwdisp=3&egid=77").status, 302);
  ASSERT_EQ(writes, 1);
  EXPECT_EQ(static_cast<int>(written.pickupdisplay.typ), 3);
  EXPECT_EQ(static_cast<int>(written.pickupdisplay.state), 1);
  EXPECT_EQ(static_cast<int>(written.pickupakustik.state), 0);
  uint32_t account = 0;
  std::memcpy(&account, written.objectid.id, 4);
  EXPECT_EQ(account, 77u);
}

// A session is the user's it was made for: deleting, renaming, regrouping or re-passwording the
// user ends it, and a new user who gets the freed id never inherits it.
TEST_F(UmPages, ChangingAUserEndsHisSessions) {
  auto data_for = [&](uint32_t uid) { return data_of(get(admin_, "/um/users/change.html?userid=" + std::to_string(uid)).body); };
  auto change = [&](uint32_t uid, const std::string& fields) {
    return post(admin_, "/um/users/change.html",
                "Action=Set&userid=" + std::to_string(uid) + "&data=" + web::url_component(data_for(uid)) + "&csrf=" +
                    admin_.csrf + fields);
  };
  const std::string pw = web::md5_hex("other");
  struct Case {
    const char* what;
    std::function<void(uint32_t uid)> act;
  };
  const Case cases[] = {
      {"renamed", [&](uint32_t uid) { EXPECT_EQ(change(uid, "&loginname=renamed").status, 302); }},
      {"regrouped", [&](uint32_t uid) { EXPECT_EQ(change(uid, "&group=" + std::to_string(view_gid_)).status, 302); }},
      {"new password", [&](uint32_t uid) { EXPECT_EQ(change(uid, "&pwcrypted=" + pw + "&pwcrypted2=" + pw).status, 302); }},
      {"deleted",
       [&](uint32_t uid) {
         EXPECT_EQ(post_form(admin_, "/um/users/cgi-bin/umu-remove?cnt=1&userid0=" + std::to_string(uid) + "&csrf=" + admin_.csrf)
                       .status,
                   302);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string login = "dave" + std::to_string(n++);
    Login dave = with_db([&] { return session_of(make_user(login.c_str(), own_gid_, "")); });
    const std::string mine = "/um/users/mydata.html?userid=" + std::to_string(dave.uid);
    ASSERT_NE(get(dave, mine).body.find(login), std::string::npos) << c.what;
    // An unrelated change keeps him logged in.
    EXPECT_EQ(change(dave.uid, "&firstname=David").status, 302);
    ASSERT_NE(get(dave, mine).body.find(login), std::string::npos) << c.what;
    c.act(dave.uid);
    auto after = get(dave, mine);
    EXPECT_EQ(after.body.find("David"), std::string::npos) << c.what;
    EXPECT_NE(after.body.find("NAME='FrameBase'"), std::string::npos) << c.what;  // the login frameset
  }

  // His own new password ends his own session too: he logs in again.
  std::string bob_data = data_of(get(bob_, "/um/users/change.html?userid=" + std::to_string(bob_.uid)).body);
  auto own = post(bob_, "/um/users/change.html",
                  "Action=Set&userid=" + std::to_string(bob_.uid) + "&data=" + web::url_component(bob_data) + "&csrf=" +
                      bob_.csrf + "&pwcrypted=" + pw + "&pwcrypted2=" + pw);
  EXPECT_EQ(own.status, 302);
  EXPECT_EQ(own.headers["location"], "/");
  EXPECT_EQ(get(bob_, "/um/users/mydata.html?userid=" + std::to_string(bob_.uid)).body.find("bob"), std::string::npos);

  // The freed id goes to a new administrator: the old cookie gets none of his rights.
  Login eve = with_db([&] { return session_of(make_user("eve", own_gid_, "")); });
  EXPECT_EQ(post_form(admin_, "/um/users/cgi-bin/umu-remove?cnt=1&userid0=" + std::to_string(eve.uid) + "&csrf=" + admin_.csrf)
                .status,
            302);
  uint32_t boss = with_db([&] { return make_user("boss", admin_gid_, ""); });
  if (boss == eve.uid) {
    auto page = get(eve, "/um/users/mydata.html?userid=" + std::to_string(boss));
    EXPECT_EQ(page.body.find("boss"), std::string::npos);
  }
  post(eve, "/um/groups/view.html", "Action=Create&GrpName=Evil&GrpId=0&csrf=" + eve.csrf);
  auto names = with_db([&] {
    std::string all;
    auto list = kfgr__vs_usergrpsearch_begin(0, 0);
    auto page = kfgr__vs_usergrpsearch2_next(list.value, 25);
    for (uint32_t i = 0; i < page.value.count; ++i) all += page.value.groups[i].gruppen_name + std::string(",");
    return all;
  });
  EXPECT_EQ(names.find("Evil"), std::string::npos);
}

// The user forms hash the password in the browser; a form that carries it in clear (its script
// did not run) is refused and changes nothing.
TEST_F(UmPages, APasswordInClearIsRefused) {
  auto create = [&](const std::string& fields) {
    return post(admin_, "/um/users/create.html",
                "Action=Create&userid=0&data=" + web::url_component(data_of(get(admin_, "/um/users/create.html").body)) +
                    "&csrf=" + admin_.csrf + "&loginname=frank&group=" + std::to_string(view_gid_) + fields);
  };
  EXPECT_EQ(create("&passwd=Secret1&passwd2=Secret1&pwcrypted=a&pwcrypted2=b").status, 400);
  EXPECT_EQ(find_uid_now("frank"), 0u);
  const std::string pw = web::md5_hex("Secret1");
  EXPECT_EQ(create("&passwd=&passwd2=&pwcrypted=" + pw + "&pwcrypted2=" + pw).status, 302);
  uint32_t frank = find_uid_now("frank");
  ASSERT_NE(frank, 0u);
  EXPECT_EQ(with_db([&] { return std::string(kfgr__vs_userinfo3_get(frank).value.pwcrypted, 32); }), pw);
  // The change form likewise, with its placeholders.
  auto data = data_of(get(admin_, "/um/users/change.html?userid=" + std::to_string(frank)).body);
  auto changed = post(admin_, "/um/users/change.html",
                      "Action=Set&userid=" + std::to_string(frank) + "&data=" + web::url_component(data) + "&csrf=" +
                          admin_.csrf + "&passwd=kxqzvw&passwd2=wvzqxk&firstname=Frank");
  EXPECT_EQ(changed.status, 400);
  EXPECT_EQ(with_db([&] { return std::string(kfgr__vs_userinfo3_get(frank).value.firstname); }), "");
}

// A refused user form comes back with its reason and what was typed, the passwords aside, and
// nothing is written: a login name another user has, two different passwords, a blank or a
// control character in the login name (look-alikes of another), the last full-level user moving
// himself to a lesser group; on the create form, another user's and his own change form.
TEST_F(UmPages, ARefusedUserFormKeepsWhatWasTyped) {
  const uint32_t language = with_db([&] {
    int32_t l = kfgr__vs_userinfo3_get(admin_.uid).value.language;
    return l > 0 ? static_cast<uint32_t>(l) : 1u;
  });
  const std::string a = web::md5_hex("a"), b = web::md5_hex("b");
  const std::string bob_form = "/um/users/change.html?userid=" + std::to_string(bob_.uid);
  std::string refused;  // the change form as it came back
  struct Case {
    const char* what;
    bool create;
    std::string login, passwords;
    int message;
    const char* focus;
    bool self = false;  // the administrator's own change form
  };
  const Case cases[] = {
      {"login name in use", true, "alice", "", 1409, "loginname"},
      {"passwords differ", true, "nora", "&pwcrypted=" + a + "&pwcrypted2=" + b, 358, "passwd"},
      {"blank in the login name", true, "no%20ra", "", 466, "loginname"},
      {"a tab after the login name", true, "nora%09", "", 466, "loginname"},
      {"a line break in the login name", true, "no%0Ara", "", 466, "loginname"},
      {"a delete character in the login name", true, "no%7Fra", "", 466, "loginname"},
      {"another user's login name", false, "alice", "", 1409, "loginname"},
      {"passwords differ on a change", false, "bobby", "&pwcrypted=" + a + "&pwcrypted2=" + b, 358, "passwd"},
      {"the last administrator moving himself to a lesser group", false, "admin", "", 1411, "loginname", true},
  };
  for (const Case& c : cases) {
    const uint32_t uid = c.self ? admin_.uid : bob_.uid;
    const std::string form = c.create ? "/um/users/create.html" : "/um/users/change.html?userid=" + std::to_string(uid);
    auto sent = post(admin_, c.create ? "/um/users/create.html" : "/um/users/change.html",
                     std::string(c.create ? "Action=Create&userid=0" : "Action=Set&userid=" + std::to_string(uid)) +
                         "&data=" + web::url_component(data_of(get(admin_, form).body)) + "&csrf=" + admin_.csrf +
                         "&loginname=" + c.login + "&lastname=Neumann&firstname=Nora&dept=Dev&EMAIL=n%40example.org" +
                         "&group=" + std::to_string(sup_gid_) + c.passwords);
    ASSERT_EQ(sent.status, 302) << c.what;
    const std::string& back = sent.headers["location"];
    EXPECT_EQ(back.rfind(c.create ? "/um/users/create.html" : "/um/users/change.html", 0), 0u) << c.what << back;
    auto page = get(admin_, back).body;
    if (!c.create && !c.self) refused = page;
    EXPECT_NE(page.find("<strong>" + web::html_escape(web::page_text(language, c.message)) + "</strong>"), std::string::npos)
        << c.what;
    EXPECT_NE(page.find(std::string("document.FormChange.") + c.focus + ".focus();"), std::string::npos) << c.what;
    std::string login;
    ASSERT_TRUE(httpkit::url_decode(c.login, false, &login)) << c.login;
    for (const std::string& typed : {login, std::string("Neumann"), std::string("Nora"), std::string("Dev"),
                                     std::string("n@example.org")})
      EXPECT_NE(page.find("VALUE='" + web::html_escape(typed) + "'"), std::string::npos) << c.what << ": " << typed;
    EXPECT_NE(page.find("<OPTION SELECTED VALUE='" + std::to_string(sup_gid_) + "'"), std::string::npos) << c.what;
    // The password fields start empty (create) or with the placeholders (change), never a digest.
    EXPECT_EQ(page.find(a), std::string::npos) << c.what;
  }
  EXPECT_EQ(find_uid_now("nora"), 0u);
  EXPECT_EQ(with_db([&] { return kfgr__vs_userinfo3_get(admin_.uid).value.gid; }), admin_gid_) << "the last administrator was moved";
  EXPECT_EQ(find_uid_now("alice"), alice_.uid);
  auto bob = with_db([&] { return kfgr__vs_userinfo3_get(bob_.uid).value; });
  EXPECT_EQ(std::string(bob.loginname, strnlen(bob.loginname, 8)), "bob");
  EXPECT_EQ(std::string(bob.lastname), "");
  // The same form sent again with a free login name is taken.
  auto taken = post(admin_, "/um/users/change.html",
                    "Action=Set&userid=" + std::to_string(bob_.uid) + "&data=" + web::url_component(data_of(refused)) +
                        "&csrf=" + admin_.csrf + "&loginname=bobby&lastname=Neumann");
  EXPECT_EQ(taken.status, 302);
  EXPECT_EQ(taken.headers["location"].rfind("/um/users/view.html", 0), 0u);
  EXPECT_EQ(find_uid_now("bobby"), bob_.uid);
}

// The create form's scripts run: they are inside script elements, with the checks they call;
// its group list starts at the least privileged group.
TEST_F(UmPages, CreateFormScriptsAndLeastPrivilegedGroup) {
  std::ofstream(root_ + "/web/jscripts/crypt2.js") << "function MD5(text) { return text; }\n";
  std::ofstream(root_ + "/web/jscripts/check_number.js") << "function FunctionCheckNumber(value) { return true; }\n";
  auto form = get(admin_, "/um/users/create.html").body;
  for (const char* function : {"function MD5(", "function FunctionCheckNumber(", "function FunctionValidate("}) {
    size_t at = form.find(function);
    ASSERT_NE(at, std::string::npos) << function;
    EXPECT_LT(form.rfind("<SCRIPT", at), at) << function;
    EXPECT_TRUE(form.rfind("</SCRIPT>", at) == std::string::npos || form.rfind("</SCRIPT>", at) < form.rfind("<SCRIPT", at))
        << function;
  }
  size_t selected = form.find("<OPTION SELECTED VALUE='");
  ASSERT_NE(selected, std::string::npos);
  uint32_t gid = static_cast<uint32_t>(std::stoul(form.substr(selected + 24)));
  EXPECT_NE(gid, admin_gid_);
  int32_t right = um_right_of(gid);
  EXPECT_TRUE(right == 0 || right == 2 || right == 4) << right;  // none, view or off
}

// Every page of the program, opened by a supervisor and by an own-data user with another user's
// ids in its query, answers (a page or a refusal) and the server keeps serving.
TEST_F(UmPages, EveryPageAnswersASupervisorAPersonalUserAndTheAdministrator) {
  const std::string ids = "?userid=" + std::to_string(admin_.uid) + "&GrpId=" + std::to_string(admin_gid_) +
                          "&egid=1&taid=1&tapos=0&sipphid=1&IvmId=1&IvmBoxId=1&acdgrpid=1&acdagtid=" +
                          std::to_string(admin_.uid) + "&tbeid=1&Item=1&bCreate=0";
  size_t pages = 0;
  for (const std::string& prefix : program_->server().chain().prefixes()) {
    if (prefix.empty() || prefix[0] != '/') continue;
    ++pages;
    for (const Login* who : {&alice_, &bob_, &admin_}) {
      auto page = get(*who, prefix + ids);
      EXPECT_GT(page.status, 0) << prefix;
      EXPECT_LT(page.status, 500) << prefix;
      // Every button's function is on its page.
      for (const std::string& function : undefined_functions(page.body)) ADD_FAILURE() << prefix << " calls " << function;
    }
  }
  EXPECT_GT(pages, 80u);
  EXPECT_EQ(get(admin_, "/um/users/view.html").status, 200);
}

}  // namespace
