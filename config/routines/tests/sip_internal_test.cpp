// Internal SIP users (terminals with their SIP part), user groups, the internal SIP settings and
// the records of the later interfaces they are kept in.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../sip/later_data.h"
#include "kfgr/web_terminals.h"
#include "platform/paths.h"
#include "terminals_fixture.h"

namespace {

template <size_t N>
void put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}
template <size_t N>
std::string text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

class SipInternal : public TerminalsDatabase {
 protected:
  vs_sipusergroupinfo_t group(const char* name, const char* domain = "sip.example") {
    auto d = kfgr__vs_sipusergroupinfo_default();
    EXPECT_EQ(d.ok, 1u);
    vs_sipusergroupinfo_t g = d.value;
    put(g.name.tlnname, name);
    put(g.domain.domainname, domain);
    g.bg.bgid = id(controller_id_);
    return g;
  }
  uint32_t make_group(const char* name) {
    auto made = kfgr__vs_sipusergroup_create(group(name));
    EXPECT_EQ(made.ok, 1u) << made.errorinfo.code;
    return id_of(made.value.id);
  }
  vs_sipuserinfo_t user(uint32_t gid, const char* number, const char* sipid) {
    auto d = kfgr__vs_sipuserinfo_default();
    EXPECT_EQ(d.ok, 1u);
    vs_sipuserinfo_t u = d.value;
    u.usergroupid = id(gid);
    put(u.rnr.tlnrnr, number);
    put(u.sipid.name, sipid);
    put(u.username.name, sipid);
    put(u.password.name, "s3cret");
    u.maxreg = 2;
    u.maxcalls = 6;
    return u;
  }
  // Every SIP user a search of the filter lists, in batches of `batch`.
  std::vector<vs_sipuserinfo_t> search(uint32_t kind, uint32_t scope = 0, uint32_t batch = 10) {
    std::vector<vs_sipuserinfo_t> out;
    auto begin = kfgr__vs_sipusersearch_begin(vs_sipusersearchfilter_t{kind, id(scope)});
    EXPECT_EQ(begin.ok, 1u);
    vs_cookie_t cookie = begin.value;
    for (int guard = 0; guard < 100; ++guard) {
      auto next = kfgr__vs_sipusersearch_next(cookie, batch);
      EXPECT_EQ(next.ok, 1u);
      if (!next.ok || next.value.sipuserinfolist.vs_sipuserinfolist_t_len == 0) break;
      const auto& l = next.value.sipuserinfolist;
      out.insert(out.end(), l.vs_sipuserinfolist_t_val, l.vs_sipuserinfolist_t_val + l.vs_sipuserinfolist_t_len);
      cookie = next.value.cookie;
    }
    EXPECT_EQ(kfgr__vs_sipusersearch_end(cookie).ok, 1u);
    return out;
  }
  std::vector<uint32_t> group_ids() {
    std::vector<uint32_t> out;
    vs_cookie_t cookie = kfgr__vs_sipusergroupsearch_begin().value;
    for (int guard = 0; guard < 100; ++guard) {
      auto next = kfgr__vs_sipusergroupsearch_next(cookie, 10);
      EXPECT_EQ(next.ok, 1u);
      const auto& l = next.value.sipusergroupinfolist;
      if (!next.ok || l.vs_sipusergroupinfolist_t_len == 0) break;
      for (u_int i = 0; i < l.vs_sipusergroupinfolist_t_len; ++i) out.push_back(id_of(l.vs_sipusergroupinfolist_t_val[i].id));
      cookie = next.value.cookie;
    }
    return out;
  }
};

TEST_F(SipInternal, AUserIsCreatedChangedAndDeletedWithItsTerminal) {
  const uint32_t gid = make_group("Office");
  auto made = kfgr__vs_sipuser_create(user(gid, "551", "alice"));
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  const uint32_t uid = id_of(made.value.id);
  EXPECT_EQ(text(made.value.usergroupname.tlnname), "Office");

  // Listed by the search (without its password), read whole, and a software terminal.
  auto listed = search(1);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(id_of(listed[0].id), uid);
  EXPECT_EQ(text(listed[0].sipid.name), "alice");
  EXPECT_EQ(text(listed[0].rnr.tlnrnr), "551");
  EXPECT_EQ(listed[0].maxreg, 2u);
  EXPECT_EQ(text(listed[0].password.name), "");
  EXPECT_EQ(text(kfgr__vs_sipuserinfo_get(id(uid)).value.password.name), "s3cret");
  auto eg = kfgr__vs_eginfo2_get(id(uid));
  ASSERT_EQ(eg.ok, 1u);
  EXPECT_EQ(eg.value.egtyp, VS_EGTYP_KEYTEL_SW);
  EXPECT_EQ(text(eg.value.rnr.tlnrnr), "551");
  EXPECT_EQ(id_of(eg.value.bgid), controller_id_);
  EXPECT_EQ(search(2, gid).size(), 1u);
  EXPECT_EQ(kfgr__vs_rnrcount_get(eg.value.rnr).value, 1u);

  // Changed: number, registrations and lock reach the terminal and the search.
  vs_sipuserinfo_t changed = made.value;
  put(changed.rnr.tlnrnr, "552");
  changed.maxreg = 4;
  changed.lockstate = VS_BTZUS_GESPERRT;
  auto set = kfgr__vs_sipuserinfo_set(changed);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  listed = search(1);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(text(listed[0].rnr.tlnrnr), "552");
  EXPECT_EQ(listed[0].maxreg, 4u);
  eg = kfgr__vs_eginfo2_get(id(uid));
  EXPECT_EQ(text(eg.value.rnr.tlnrnr), "552");
  EXPECT_EQ(eg.value.status.btzus, VS_BTZUS_GESPERRT);

  // Deleted: neither the user nor its terminal remain.
  ASSERT_EQ(kfgr__vs_sipuser_delete(id(uid)).ok, 1u);
  EXPECT_TRUE(search(1).empty());
  EXPECT_EQ(kfgr__vs_eginfo2_get(id(uid)).ok, 0u);
  EXPECT_EQ(kfgr__vs_sipuser_delete(id(uid)).errorinfo.code, 20u);
}

// A failed check answers its bits; a create or write that fails it is refused and writes nothing.
TEST_F(SipInternal, ChecksAnswerTheBitOfEachBadFieldAndWritesRefuseThem) {
  const uint32_t gid = make_group("Office");
  ASSERT_EQ(kfgr__vs_sipuser_create(user(gid, "551", "alice")).ok, 1u);
  struct Case {
    const char* what;
    void (*spoil)(vs_sipuserinfo_t&);
    int bit;
  } cases[] = {
      {"no registrations", [](vs_sipuserinfo_t& u) { u.maxreg = 0; }, 0x01},
      {"user name with a blank", [](vs_sipuserinfo_t& u) { put(u.username.name, "a b"); }, 0x02},
      {"empty password", [](vs_sipuserinfo_t& u) { put(u.password.name, ""); }, 0x04},
      {"SIP id with @", [](vs_sipuserinfo_t& u) { put(u.sipid.name, "x@y"); }, 0x08},
      {"SIP id of another user", [](vs_sipuserinfo_t& u) { put(u.sipid.name, "alice"); }, 0x10},
      {"no calls", [](vs_sipuserinfo_t& u) { u.maxcalls = 0; }, 0x20},
      {"number with letters", [](vs_sipuserinfo_t& u) { put(u.rnr.tlnrnr, "5x"); }, 0x40},
      {"unknown group", [](vs_sipuserinfo_t& u) { u.usergroupid = id(0xABCDEF); }, 0x80},
      {"no group and no module", [](vs_sipuserinfo_t& u) { u.usergroupid = u.bgid = id(0); }, 0x80},
  };
  const auto before = lasting_census();
  for (const Case& c : cases) {
    vs_sipuserinfo_t u = user(gid, "553", "bob");
    c.spoil(u);
    auto check = kfgr__vs_sipuserinfo_check(vs_sipuserinfo_check_arg_t{1, u});
    ASSERT_EQ(check.ok, 1u) << c.what;
    EXPECT_EQ(check.value.checkflags, c.bit) << c.what;
    auto made = kfgr__vs_sipuser_create(u);
    EXPECT_EQ(made.ok, 0u) << c.what;
    EXPECT_EQ(made.errorinfo.code, 12u) << c.what;
  }
  EXPECT_EQ(lasting_census(), before);
  EXPECT_EQ(kfgr__vs_sipuserinfo_check(vs_sipuserinfo_check_arg_t{1, user(gid, "553", "bob")}).value.checkflags, 0);
  // In the change context the user's own SIP id is no clash.
  auto alice = search(1).at(0);
  put(alice.password.name, "s3cret");
  EXPECT_EQ(kfgr__vs_sipuserinfo_check(vs_sipuserinfo_check_arg_t{2, alice}).value.checkflags, 0);
  EXPECT_EQ(kfgr__vs_sipuserinfo_check(vs_sipuserinfo_check_arg_t{7, alice}).errorinfo.code, 12u);
}

// A user whose terminal cannot be made (its number is taken) leaves nothing behind.
TEST_F(SipInternal, AFailedCreationLeavesNothing) {
  const uint32_t gid = make_group("Office");
  ASSERT_EQ(kfgr__vs_eg_create2(info(analog_id_, 1, 13, "560")).ok, 1u);
  const auto before = lasting_census();
  auto made = kfgr__vs_sipuser_create(user(gid, "560", "carol"));
  EXPECT_EQ(made.ok, 0u);
  EXPECT_EQ(lasting_census(), before);
  EXPECT_TRUE(search(1).empty());
  // The number is free for the next try in the same session.
  EXPECT_EQ(kfgr__vs_sipuser_create(user(gid, "561", "carol")).ok, 1u);
}

// A user is refused another subscriber's number on a change as on its creation, and a deleted
// user leaves no telephone line behind that the next user, given its id, would inherit.
TEST_F(SipInternal, NumbersAreNotSharedAndADeletedUserLeavesNoLine) {
  const uint32_t gid = make_group("Office");
  auto alice = kfgr__vs_sipuser_create(user(gid, "551", "alice"));
  auto bob = kfgr__vs_sipuser_create(user(gid, "552", "bob"));
  ASSERT_TRUE(alice.ok && bob.ok);
  ASSERT_EQ(kfgr__vs_eg_create2(info(analog_id_, 1, 13, "560")).ok, 1u);
  const auto before = lasting_census();
  for (const char* taken : {"552", "560"}) {
    SCOPED_TRACE(taken);
    vs_sipuserinfo_t moved = kfgr__vs_sipuserinfo_get(alice.value.id).value;
    put(moved.rnr.tlnrnr, taken);
    EXPECT_EQ(kfgr__vs_sipuserinfo_check(vs_sipuserinfo_check_arg_t{2, moved}).value.checkflags, 0x40);
    auto set = kfgr__vs_sipuserinfo_set(moved);
    EXPECT_EQ(set.ok, 0u);
    EXPECT_EQ(set.errorinfo.code, 309u);
    vs_sipuserinfo_t fresh = user(gid, taken, "dave");
    EXPECT_EQ(kfgr__vs_sipuserinfo_check(vs_sipuserinfo_check_arg_t{1, fresh}).value.checkflags, 0x40);
    EXPECT_EQ(kfgr__vs_sipuser_create(fresh).errorinfo.code, 309u);
  }
  EXPECT_EQ(lasting_census(), before);
  EXPECT_EQ(text(kfgr__vs_sipuserinfo_get(alice.value.id).value.rnr.tlnrnr), "551");
  EXPECT_EQ(kfgr__vs_rnrcount_get(bob.value.rnr).value, 1u);

  // A desk telephone with both users on its lines, alice on two of them; alice is deleted.
  vs_iphwinfo4_t phone{};
  phone.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(40);
  put(phone.name.iphwname, "Desk");
  phone.language = static_cast<vs_language_t>(2);
  phone.toneset = 4;
  phone.time24 = phone.dateformat = phone.timezone = phone.dstoffset = 1;
  phone.lines[0].sipuserid = alice.value.id;
  phone.lines[1].sipuserid = bob.value.id;
  phone.lines[3].sipuserid = alice.value.id;
  auto placed = kfgr__vs_iphwinfo4_set(phone);
  ASSERT_EQ(placed.ok, 1u);
  const uint32_t desk = id_of(placed.value.iphwid);
  ASSERT_EQ(kfgr__vs_sipuser_delete(alice.value.id).ok, 1u);
  const vs_iphwinfo4_t after = kfgr__vs_iphwinfo4_get(desk).value;
  EXPECT_EQ(id_of(after.lines[0].sipuserid), 0u);
  EXPECT_EQ(id_of(after.lines[1].sipuserid), id_of(bob.value.id));
  EXPECT_EQ(id_of(after.lines[3].sipuserid), 0u);
  // The next user, whatever id it gets, has no telephone: a new telephone may take it, and
  // bob stays the desk's.
  auto carol = kfgr__vs_sipuser_create(user(gid, "553", "carol"));
  ASSERT_EQ(carol.ok, 1u);
  auto free_users = search(4, 0);
  ASSERT_EQ(free_users.size(), 1u);
  EXPECT_EQ(id_of(free_users[0].id), id_of(carol.value.id));
  EXPECT_EQ(id_of(kfgr__vs_iphwinfo4_get(desk).value.lines[0].sipuserid), 0u);
}

// More telephones than one page of the list, each holding its own user on its first and last line:
// a user deleted leaves no line on any telephone, and every other line and telephone as it was.
TEST_F(SipInternal, ADeletedUserLeavesEveryOtherLineAndTelephoneAsItWas) {
  const uint32_t gid = make_group("Office");
  std::vector<vs_id_t> users;
  std::vector<uint32_t> phones;
  constexpr int kPhones = 11;
  for (int i = 0; i < kPhones; ++i) {
    const std::string number = std::to_string(590 + i), sipid = "n" + std::to_string(i);
    auto made = kfgr__vs_sipuser_create(user(gid, number.c_str(), sipid.c_str()));
    ASSERT_EQ(made.ok, 1u) << i;
    users.push_back(made.value.id);
  }
  for (int i = 0; i < kPhones; ++i) {
    vs_iphwinfo4_t phone{};
    phone.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(40);
    put(phone.name.iphwname, ("Desk " + std::to_string(i)).c_str());
    phone.language = static_cast<vs_language_t>(2);
    phone.toneset = 4;
    phone.time24 = phone.dateformat = phone.timezone = phone.dstoffset = 1;
    phone.lines[0].sipuserid = phone.lines[KFGR_SIPPHONE_LINES - 1].sipuserid = users[static_cast<size_t>(i)];
    auto placed = kfgr__vs_iphwinfo4_set(phone);
    ASSERT_EQ(placed.ok, 1u) << i;
    phones.push_back(id_of(placed.value.iphwid));
  }
  for (size_t gone = 0; gone < users.size(); ++gone) {
    SCOPED_TRACE(gone);
    ASSERT_EQ(kfgr__vs_sipuser_delete(users[gone]).ok, 1u);
    for (size_t i = 0; i < phones.size(); ++i) {
      auto phone = kfgr__vs_iphwinfo4_get(phones[i]);
      ASSERT_EQ(phone.ok, 1u) << "telephone " << i << " is gone";
      EXPECT_EQ(text(phone.value.name.iphwname), "Desk " + std::to_string(i));
      const uint32_t held = i <= gone ? 0u : id_of(users[i]);
      EXPECT_EQ(id_of(phone.value.lines[0].sipuserid), held) << "telephone " << i;
      EXPECT_EQ(id_of(phone.value.lines[KFGR_SIPPHONE_LINES - 1].sipuserid), held) << "telephone " << i;
    }
  }
}

// Every kind of the search, in batches smaller and larger than a page: 1 all users, 2 those of a
// group, 4 those a telephone may take (its own lines' users and those on no other telephone's
// line), for the null id those a new telephone may take; a telephone that does not exist and an
// unknown kind are refused.
TEST_F(SipInternal, SearchesGoInBatchesByGroupAndByWhatATelephoneMayTake) {
  const uint32_t office = make_group("Office"), lab = make_group("Lab");
  std::vector<uint32_t> ids;
  for (int i = 0; i < 12; ++i) {
    const std::string number = std::to_string(570 + i), sipid = "u" + std::to_string(i);
    auto made = kfgr__vs_sipuser_create(user(i < 9 ? office : lab, number.c_str(), sipid.c_str()));
    ASSERT_EQ(made.ok, 1u) << i << " " << made.errorinfo.code;
    ids.push_back(id_of(made.value.id));
  }
  const auto record = [&](const char* name, std::vector<std::pair<int, uint32_t>> lines) {
    vs_iphwinfo4_t phone{};
    phone.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(40);
    put(phone.name.iphwname, name);
    phone.language = static_cast<vs_language_t>(2);
    phone.toneset = 4;
    phone.time24 = phone.dateformat = phone.timezone = phone.dstoffset = 1;
    for (auto [line, user] : lines) phone.lines[line].sipuserid = id(user);
    return phone;
  };
  const auto place = [&](const char* name, std::vector<std::pair<int, uint32_t>> lines) {
    auto placed = kfgr__vs_iphwinfo4_set(record(name, lines));
    EXPECT_EQ(placed.ok, 1u) << name;
    return id_of(placed.value.iphwid);
  };
  const uint32_t desk = place("Desk", {{0, ids[3]}, {2, ids[7]}});
  const uint32_t door = place("Door", {{0, ids[5]}, {1, ids[8]}, {3, ids[5]}});
  const auto all_but = [&](std::vector<int> skipped) {
    std::vector<uint32_t> out;
    for (int i = 0; i < 12; ++i)
      if (std::find(skipped.begin(), skipped.end(), i) == skipped.end()) out.push_back(ids[i]);
    return out;
  };
  const std::vector<uint32_t> labs{ids[9], ids[10], ids[11]};
  struct Case {
    uint32_t kind, scope;
    std::vector<uint32_t> listed;
  } cases[] = {
      {1, 0, all_but({})},
      {2, office, all_but({9, 10, 11})},
      {2, lab, labs},
      {2, lab + 1000, {}},
      {4, desk, all_but({5, 8})},
      {4, door, all_but({3, 7})},
      {4, 0, all_but({3, 5, 7, 8})},
  };
  for (const Case& c : cases) {
    for (uint32_t batch : {3u, 10u, 50u}) {
      SCOPED_TRACE("kind " + std::to_string(c.kind) + " scope " + std::to_string(c.scope) + " batch " +
                   std::to_string(batch));
      std::vector<uint32_t> listed;
      for (const auto& u : search(c.kind, c.scope, batch)) listed.push_back(id_of(u.id));
      EXPECT_EQ(listed, c.listed);
    }
  }
  // What the search skips: the users of every other telephone's lines, each once and sorted, in
  // place of what the caller's list held.
  std::vector<uint32_t> taken{999, 1};
  ASSERT_EQ(kfgr_iphw_lines_taken(desk, taken), 0u);
  std::vector<uint32_t> others{ids[5], ids[8]};
  std::sort(others.begin(), others.end());
  EXPECT_EQ(taken, others) << "door names 5 twice";
  ASSERT_EQ(kfgr_iphw_lines_taken(0, taken), 0u);
  EXPECT_EQ(taken.size(), 4u) << "3, 5, 7 and 8 once each";
  EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()));
  EXPECT_EQ(kfgr__vs_sipusersearch_begin(vs_sipusersearchfilter_t{4, id(door + 1000)}).errorinfo.code, 20u);

  // A user another telephone's line has is refused for a new telephone and for a changed one,
  // naming the user's number and that telephone (a name longer than one insert, in two), also
  // where that telephone comes after the first page of telephones.
  for (int i = 0; i < 10; ++i) place(("Spare " + std::to_string(i)).c_str(), {});
  const std::string lobby_name = "Lobby at the north entrance, 2F";  // 31 characters
  const uint32_t lobby = place(lobby_name.c_str(), {{4, ids[0]}});
  const auto refused = [&](vs_iphwinfo4_t phone) {
    auto r = kfgr__vs_iphwinfo4_set(phone);
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.errorinfo.code, 561u);
    std::vector<std::string> inserts;
    for (u_int i = 0; i < r.errorinfo.params.params_len; ++i) {
      const kfgr_msgparam_t& p = r.errorinfo.params.params_val[i];
      EXPECT_EQ(p.number, i + 1);
      EXPECT_EQ(p.type, KFGR_MSGPARAM_TEXT);
      inserts.push_back(std::string(p.text, strnlen(p.text, sizeof p.text)));
    }
    return inserts;
  };
  const std::vector<std::string> named{"570", lobby_name.substr(0, 24), lobby_name.substr(24)};
  EXPECT_EQ(refused(record("Hall", {{0, ids[0]}})), named);
  vs_iphwinfo4_t changed = kfgr__vs_iphwinfo4_get(desk).value;
  changed.lines[8].sipuserid = id(ids[0]);
  EXPECT_EQ(refused(changed), named);
  EXPECT_EQ(id_of(kfgr__vs_iphwinfo4_get(desk).value.lines[8].sipuserid), 0u) << "the refused change wrote nothing";
  EXPECT_EQ(id_of(kfgr__vs_iphwinfo4_get(lobby).value.lines[4].sipuserid), ids[0]);
  EXPECT_EQ(kfgr__vs_sipusersearch_begin(vs_sipusersearchfilter_t{9, id(0)}).errorinfo.code, 12u);
}

TEST_F(SipInternal, GroupsAreCheckedListedAndKeptWhileUsed) {
  auto d = kfgr__vs_sipusergroupinfo_default();
  ASSERT_EQ(d.ok, 1u);
  EXPECT_EQ(id_of(d.value.bg.bgid), controller_id_);
  struct Case {
    const char* what;
    void (*spoil)(vs_sipusergroupinfo_t&);
    int bits;
  } cases[] = {
      {"domain with a blank", [](vs_sipusergroupinfo_t& g) { put(g.domain.domainname, "a b"); }, 0x01},
      {"empty name", [](vs_sipusergroupinfo_t& g) { put(g.name.tlnname, ""); }, 0x02},
      {"minimum too short", [](vs_sipusergroupinfo_t& g) { g.minregtime = 1; }, 0x04},
      {"minimum above maximum", [](vs_sipusergroupinfo_t& g) { g.minregtime = 3000, g.maxregtime = 2000; }, 0x08},
      {"maximum too long", [](vs_sipusergroupinfo_t& g) { g.maxregtime = 99999; }, 0x10},
  };
  for (const Case& c : cases) {
    vs_sipusergroupinfo_t g = group("Lab");
    c.spoil(g);
    auto check = kfgr__vs_sipusergroupinfo_check(vs_sipusergroupinfo_check_arg_t{1, g});
    ASSERT_EQ(check.ok, 1u) << c.what;
    EXPECT_EQ(check.value.checkflags, c.bits) << c.what;
    EXPECT_EQ(kfgr__vs_sipusergroup_create(g).errorinfo.code, 12u) << c.what;
  }
  EXPECT_TRUE(group_ids().empty());
  std::vector<uint32_t> made;
  for (int i = 0; i < 11; ++i) made.push_back(make_group(("G" + std::to_string(i)).c_str()));
  EXPECT_EQ(group_ids(), made);
  // A second group of the same name, or a module that is no controller, is refused.
  EXPECT_EQ(kfgr__vs_sipusergroupinfo_check(vs_sipusergroupinfo_check_arg_t{1, group("G3")}).value.checkflags, 0x02);
  vs_sipusergroupinfo_t elsewhere = group("Lab");
  elsewhere.bg.bgid = id(analog_id_);
  EXPECT_EQ(kfgr__vs_sipusergroup_create(elsewhere).errorinfo.code, 12u);

  // Changed and read back; a group a user names stays until the user has gone.
  auto g = kfgr__vs_sipusergroupinfo_get(id(made[0])).value;
  g.maxregtime = 1800;
  ASSERT_EQ(kfgr__vs_sipusergroupinfo_set(g).ok, 1u);
  EXPECT_EQ(kfgr__vs_sipusergroupinfo_get(id(made[0])).value.maxregtime, 1800u);
  auto u = kfgr__vs_sipuser_create(user(made[0], "580", "dave"));
  ASSERT_EQ(u.ok, 1u);
  EXPECT_EQ(kfgr__vs_sipusergroup_delete(id(made[0])).errorinfo.code, 18u);
  ASSERT_EQ(kfgr__vs_sipuser_delete(u.value.id).ok, 1u);
  EXPECT_EQ(kfgr__vs_sipusergroup_delete(id(made[0])).ok, 1u);
  EXPECT_EQ(kfgr__vs_sipusergroupinfo_get(id(made[0])).errorinfo.code, 20u);
}

// A group's G.711, G.723 and G.729 rows keep their own RTP payload types whatever payload type
// the row gives (the codec page gives 0 for a codec it lists no payload types for), in both of the
// record's codec tables, when made and when changed; the other codecs keep the one given. A group
// an earlier build stored with those rows given 0 reads with their own.
TEST_F(SipInternal, AGroupsCodecRowsKeepTheirOwnPayloadTypes) {
  const struct {
    uint32_t codec, given, kept;
  } rows[] = {{4, 0, 18}, {1, 0, 8}, {2, 96, 4}, {3, 0, 4}, {5, 8, 0}, {6, 98, 98}, {10, 101, 101}};
  constexpr size_t kTables[] = {80, 400};  // in the record's reserve
  const auto given = [&](vs_sipusergroupinfo_t g) {
    for (size_t at : kTables) {
      vs_codectable_t t;
      std::memcpy(&t, g.reserve + at, sizeof t);
      for (size_t i = 0; i < std::size(rows); ++i) {
        t.codecinfo[i].codec = static_cast<vs_voipcodec_t>(rows[i].codec);
        t.codecinfo[i].packetsize = 20;
        t.codecinfo[i].payloadtype = rows[i].given;
      }
      std::memcpy(g.reserve + at, &t, sizeof t);
    }
    return g;
  };
  // Both tables' payload types, row by row, and those the rows should keep.
  const auto payloads = [&](const vs_sipusergroupinfo_t& g) {
    std::vector<uint32_t> out;
    for (size_t at : kTables) {
      vs_codectable_t t;
      std::memcpy(&t, g.reserve + at, sizeof t);
      for (size_t i = 0; i < std::size(rows); ++i) out.push_back(t.codecinfo[i].payloadtype);
    }
    return out;
  };
  std::vector<uint32_t> kept;
  for (int table = 0; table < 2; ++table)
    for (const auto& row : rows) kept.push_back(row.kept);

  auto made = kfgr__vs_sipusergroup_create(given(group("Codecs")));
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  EXPECT_EQ(payloads(made.value), kept);
  EXPECT_EQ(payloads(kfgr__vs_sipusergroupinfo_get(made.value.id).value), kept);

  auto set = kfgr__vs_sipusergroupinfo_set(given(kfgr__vs_sipusergroupinfo_get(made.value.id).value));
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(payloads(set.value), kept);
  EXPECT_EQ(payloads(kfgr__vs_sipusergroupinfo_get(made.value.id).value), kept);

  // Stored so without its id as well: read with the id it is stored under.
  {
    vs_sipusergroupinfo_t earlier = given(made.value);
    earlier.id = id(0);
    kfgr_transaction tx;
    ASSERT_EQ(kfgr::later::write(kfgr::later::kUserGroup, id_of(made.value.id), earlier), 0u);
    ASSERT_EQ(tx.commit(), 0u);
  }
  EXPECT_EQ(payloads(kfgr__vs_sipusergroupinfo_get(made.value.id).value), kept);
  EXPECT_EQ(id_of(kfgr__vs_sipusergroupinfo_get(made.value.id).value.id), id_of(made.value.id));
  auto next = kfgr__vs_sipusergroupsearch_next(kfgr__vs_sipusergroupsearch_begin().value, 10);
  ASSERT_EQ(next.ok, 1u);
  ASSERT_EQ(next.value.sipusergroupinfolist.vs_sipusergroupinfolist_t_len, 1u);
  EXPECT_EQ(payloads(next.value.sipusergroupinfolist.vs_sipusergroupinfolist_t_val[0]), kept);
}

TEST_F(SipInternal, SettingsOfEachVersionShareOneRecord) {
  const uint32_t gid = make_group("Rollout");
  auto s = kfgr__vs_sipinterninfo3_get();
  ASSERT_EQ(s.ok, 1u);
  EXPECT_EQ(s.value.sipinterninfo2.sipinterninfo.rollout, 0u);
  vs_sipinterninfo3_t v3 = s.value;
  v3.sipinterninfo2.sipinterninfo.rollout = 1;
  v3.sipinterninfo2.rolloutgroupid = id(gid);
  std::memcpy(v3.sipinterninfo2.imageurl, "http://img", 10);
  std::memcpy(v3.reserve + 744 - 152, "http://fw", 9);
  ASSERT_EQ(kfgr__vs_sipinterninfo3_set(v3).ok, 1u);
  // The shortest record writes its two fields and keeps the rest.
  vs_sipinterninfo_t v1 = kfgr__vs_sipinterninfo_get().value;
  EXPECT_EQ(v1.rollout, 1u);
  v1.rollout = 0;
  ASSERT_EQ(kfgr__vs_sipinterninfo_set(v1).ok, 1u);
  auto back = kfgr__vs_sipinterninfo3_get().value;
  EXPECT_EQ(back.sipinterninfo2.sipinterninfo.rollout, 0u);
  EXPECT_EQ(id_of(back.sipinterninfo2.rolloutgroupid), gid);
  EXPECT_EQ(std::memcmp(back.reserve + 744 - 152, "http://fw", 9), 0);
  EXPECT_EQ(id_of(kfgr__vs_sipinterninfo2_get().value.rolloutgroupid), gid);
  // A roll-out group that does not exist, or a switch beyond 1, is refused and changes nothing.
  vs_sipinterninfo2_t bad = kfgr__vs_sipinterninfo2_get().value;
  bad.rolloutgroupid = id(0xABCDEF);
  EXPECT_EQ(kfgr__vs_sipinterninfo2_set(bad).errorinfo.code, 12u);
  v1.rollout = 7;
  EXPECT_EQ(kfgr__vs_sipinterninfo_set(v1).errorinfo.code, 12u);
  EXPECT_EQ(id_of(kfgr__vs_sipinterninfo3_get().value.sipinterninfo2.rolloutgroupid), gid);
  // The group named by the roll-out stays.
  EXPECT_EQ(kfgr__vs_sipusergroup_delete(id(gid)).errorinfo.code, 18u);
  // Download over the air: nothing reported offline.
  auto doa = kfgr__vs_doainfo2_get();
  EXPECT_EQ(doa.ok, 1u);
  EXPECT_EQ(kfgr__vs_doainfo_get().ok, 1u);
}

TEST_F(SipInternal, GroupsAndSettingsSurviveExportAndImport) {
  const uint32_t gid = make_group("Kept");
  vs_sipinterninfo3_t v3 = kfgr__vs_sipinterninfo3_get().value;
  v3.sipinterninfo2.sipinterninfo.rollout = 1;
  v3.sipinterninfo2.rolloutgroupid = id(gid);
  ASSERT_EQ(kfgr__vs_sipinterninfo3_set(v3).ok, 1u);
  const std::string exported = dir_ + "/exported", other = dir_ + "/other";
  std::filesystem::create_directories(exported);
  std::filesystem::create_directories(other);
  ASSERT_EQ(dbv__win32_recstore_dump(client()), 0u);
  ASSERT_EQ(dbv__win32_recstore_export(exported.c_str(), client()), 0u);
  kfgr_reset_for_tests();
  close();
  ASSERT_EQ(dbv__win32_recstore_load(exported.c_str(), other.c_str(), client()), 0u);
  auto g = kfgr__vs_sipusergroupinfo_get(id(gid));
  ASSERT_EQ(g.ok, 1u);
  EXPECT_EQ(text(g.value.name.tlnname), "Kept");
  auto s = kfgr__vs_sipinterninfo3_get().value;
  EXPECT_EQ(s.sipinterninfo2.sipinterninfo.rollout, 1u);
  EXPECT_EQ(id_of(s.sipinterninfo2.rolloutgroupid), gid);
}

}  // namespace
