// The SIP users a telephone may take on its lines, through the service of either road (the
// offline class, or the online class over the simulator, which runs the same routines): three
// users, one of them on a desk telephone's first line. A new telephone (the null id) may take the
// two free ones, the desk telephone its own user and those two; the telephone made with one of
// them reads back with it, and a new telephone is then offered the last free user only. A
// proposal says how many lines the type uses. A user another telephone's line has is refused for
// a new telephone and for a changed one, in words naming the user and the telephone (its whole
// name, longer than one insert holds); the refused change leaves the telephone as it was.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "telvo_copies.h"

namespace telvo_test {

namespace sip_lines {

inline vs_id_t id_from(uint32_t v) {
  vs_id_t i{};
  std::memcpy(i.id, &v, 4);
  return i;
}
inline uint32_t value_of(const vs_id_t& i) {
  uint32_t v;
  std::memcpy(&v, i.id, 4);
  return v;
}

// The ids of the users a search of `kind` over `scope` lists, in batches of 10 as the wizard asks.
inline std::vector<uint32_t> listed(ITelvo15* t, uint32_t kind, uint32_t scope) {
  std::vector<uint32_t> out;
  vs_sipusersearchfilter_t filter{kind, id_from(scope)};
  vs_cookie_t* begun = nullptr;
  EXPECT_EQ(t->sipusersearch_begin(&filter, &begun), S_OK) << "kind " << kind;
  if (!begun) return {0xFFFFFFFF};
  vs_cookie_t* cookie = copy_vs_cookie_t(begun);
  free_copy_vs_cookie_t(begun);
  for (int guard = 0; guard < 50; ++guard) {
    vs_sipusersearchinfolistinfo_t* batch = nullptr;
    EXPECT_EQ(t->sipusersearch_next(cookie, 10, &batch), S_OK) << "kind " << kind;
    if (!batch) break;
    const vs_sipuserinfolist_t& list = batch->sipuserinfolist;
    for (u_int i = 0; i < list.vs_sipuserinfolist_t_len; ++i) out.push_back(value_of(list.vs_sipuserinfolist_t_val[i].id));
    const bool more = list.vs_sipuserinfolist_t_len != 0;
    free_copy_vs_cookie_t(cookie);
    cookie = copy_vs_cookie_t(&batch->cookie);
    free_copy_vs_sipusersearchinfolistinfo_t(batch);
    if (!more) break;
  }
  EXPECT_EQ(t->sipusersearch_end(cookie), S_OK);
  free_copy_vs_cookie_t(cookie);
  return out;
}

// A SIP telephone of type 40 named `name` with `user` (0: none) on its first line, as made by
// the wizard's Finish; its id (0 when refused).
inline uint32_t make_phone(ITelvo15* t, const char* name, uint32_t user, HRESULT expected = S_OK) {
  vs_iphwinfo4_t* proposal = nullptr;
  EXPECT_EQ(t->iphwinfo4_default(static_cast<vs_iphwtyp_t>(40), nullptr, &proposal), S_OK);
  if (!proposal) return 0;
  vs_iphwinfo4_t phone = *proposal;
  free_copy_vs_iphwinfo4_t(proposal);
  std::snprintf(phone.name.iphwname, sizeof phone.name.iphwname, "%s", name);
  phone.lines[0].sipuserid = id_from(user);
  vs_iphwinfo4_t* made = nullptr;
  EXPECT_EQ(t->iphw_create4(&phone, &made), expected) << name;
  if (!made) return 0;
  const uint32_t id = value_of(made->iphwid);
  free_copy_vs_iphwinfo4_t(made);
  return id;
}

// The lines a new telephone of `type` uses, as its proposal says (the wizard enables as many
// rows); 99 when there is no proposal.
inline unsigned lines_of(ITelvo15* t, unsigned type) {
  vs_iphwinfo4_t* proposal = nullptr;
  EXPECT_EQ(t->iphwinfo4_default(static_cast<vs_iphwtyp_t>(type), nullptr, &proposal), S_OK) << type;
  if (!proposal) return 99;
  const unsigned n = proposal->linecount;
  free_copy_vs_iphwinfo4_t(proposal);
  return n;
}

// Runs the scenario on an open session of release 6.2 whose system has no SIP user yet.
inline void run(ITelvo15* t) {
  EXPECT_EQ(lines_of(t, 37), 9u);
  EXPECT_EQ(lines_of(t, 40), 9u);
  EXPECT_EQ(lines_of(t, 47), 0u) << "the 9400i has no lines step";
  vs_sipusergroupinfo_t* proposal = nullptr;
  ASSERT_EQ(t->sipusergroupinfo_default(&proposal), S_OK);
  vs_sipusergroupinfo_t g = *proposal;
  free_copy_vs_sipusergroupinfo_t(proposal);
  std::snprintf(g.name.tlnname, sizeof g.name.tlnname, "Office");
  std::snprintf(g.domain.domainname, sizeof g.domain.domainname, "sip.example");
  vs_sipusergroupinfo_t* group = nullptr;
  ASSERT_EQ(t->sipusergroup_create(&g, &group), S_OK);
  const uint32_t gid = value_of(group->id);
  free_copy_vs_sipusergroupinfo_t(group);
  std::vector<uint32_t> users;
  for (const char* number : {"661", "662", "663"}) {
    vs_sipuserinfo_t* d = nullptr;
    ASSERT_EQ(t->sipuserinfo_default(&d), S_OK);
    vs_sipuserinfo_t u = *d;
    free_copy_vs_sipuserinfo_t(d);
    u.usergroupid = id_from(gid);
    std::memset(u.rnr.tlnrnr, 0, sizeof u.rnr.tlnrnr);
    std::memcpy(u.rnr.tlnrnr, number, std::strlen(number));
    const std::string sipid = std::string("user") + number;
    std::snprintf(u.sipid.name, sizeof u.sipid.name, "%s", sipid.c_str());
    std::snprintf(u.username.name, sizeof u.username.name, "%s", sipid.c_str());
    std::snprintf(u.password.name, sizeof u.password.name, "s3cret");
    vs_sipuserinfo_t* made = nullptr;
    ASSERT_EQ(t->sipuser_create(&u, &made), S_OK) << number;
    users.push_back(value_of(made->id));
    free_copy_vs_sipuserinfo_t(made);
  }
  const char* const kDeskName = "Desk at the entrance, 1st floor";  // 31 characters
  const uint32_t desk = make_phone(t, kDeskName, users[2]);
  ASSERT_NE(desk, 0u);

  EXPECT_EQ(listed(t, 1, 0), users) << "all users";
  EXPECT_EQ(listed(t, 2, gid), users) << "the group's users";
  EXPECT_EQ(listed(t, 4, 0), (std::vector<uint32_t>{users[0], users[1]})) << "what a new telephone may take";
  EXPECT_EQ(listed(t, 4, desk), users) << "what the desk telephone may take";

  const uint32_t made = make_phone(t, "Hall", users[1]);
  ASSERT_NE(made, 0u);
  vs_iphwinfo4_t* back = nullptr;
  ASSERT_EQ(t->iphwinfo4_get(id_from(made), &back), S_OK);
  EXPECT_STREQ(back->name.iphwname, "Hall");
  EXPECT_EQ(value_of(back->lines[0].sipuserid), users[1]);
  EXPECT_EQ(back->linecount, 9u);
  for (int line = 1; line < 9; ++line) EXPECT_EQ(value_of(back->lines[line].sipuserid), 0u) << line;
  free_copy_vs_iphwinfo4_t(back);
  EXPECT_EQ(listed(t, 4, 0), std::vector<uint32_t>{users[0]}) << "after the hall telephone took its user";

  // The desk's user on a second telephone, new or changed: refused in words, nothing written.
  const auto refusal = [] {
    platform::com::ComPtr<IErrorInfo> info;
    std::u16string text;
    if (GetErrorInfo(0, info.put()) == S_OK && info) info->GetDescription(&text);
    return platform::com::utf16_to_utf8(text);
  };
  EXPECT_EQ(make_phone(t, "Door", users[2], E_FAIL), 0u);
  const std::string refused = refusal();
  EXPECT_NE(refused.find("663"), std::string::npos) << refused;
  EXPECT_NE(refused.find(kDeskName), std::string::npos) << refused;
  ASSERT_EQ(t->iphwinfo4_get(id_from(made), &back), S_OK);
  vs_iphwinfo4_t changed = *back;
  free_copy_vs_iphwinfo4_t(back);
  changed.lines[3].sipuserid = id_from(users[2]);
  vs_iphwinfo4_t* stored = nullptr;
  EXPECT_EQ(t->iphwinfo4_set(&changed, &stored), E_FAIL);
  if (stored) free_copy_vs_iphwinfo4_t(stored);
  EXPECT_NE(refusal().find(kDeskName), std::string::npos);
  ASSERT_EQ(t->iphwinfo4_get(id_from(made), &back), S_OK);
  EXPECT_EQ(value_of(back->lines[3].sipuserid), 0u) << "the refused change wrote nothing";
  free_copy_vs_iphwinfo4_t(back);
  EXPECT_EQ(listed(t, 4, 0), std::vector<uint32_t>{users[0]}) << "no telephone was made";
}

}  // namespace sip_lines

}  // namespace telvo_test
