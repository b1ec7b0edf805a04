// The later interfaces on the offline class: the rows served by the routines of internal SIP,
// applications, codecs and candidate lists, reached through the ITelvo15 vtable on the seeded
// database, and the served level that QueryInterface follows.
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "operations_fixture.h"
#include "sip_lines_scenario.h"
#include "telvo_copies.h"
#include "telvo_served_levels.h"

namespace telvo_test {

namespace {

// Frees a task-memory copy through its generated free function.
#define TELVO_FREE(T) \
  inline void release(T* p) { free_copy_##T(p); }
TELVO_FREE(vs_bool_t)
TELVO_FREE(vs_cookie_t)
TELVO_FREE(vs_applist_t)
TELVO_FREE(vs_applist2_t)
TELVO_FREE(vs_apppinrnr1_t)
TELVO_FREE(vs_eginfo2_t)
TELVO_FREE(vs_codectable_t)
TELVO_FREE(vs_sipuserinfo_t)
TELVO_FREE(vs_sipusergroupinfo_t)
TELVO_FREE(vs_sipusergroupsearchinfolistinfo_t)
TELVO_FREE(vs_sipusersearchinfolistinfo_t)
TELVO_FREE(vs_sipusercheck_t)
TELVO_FREE(vs_sipusergroupcheck_t)
TELVO_FREE(vs_sipinterninfo_t)
TELVO_FREE(vs_sipinterninfo2_t)
TELVO_FREE(vs_sipinterninfo3_t)
TELVO_FREE(vs_keymodulelist_t)
TELVO_FREE(vs_doainfo_t)
TELVO_FREE(vs_doainfo2_t)
TELVO_FREE(vs_userfindinfo_t)
TELVO_FREE(vs_egbglist_t)
TELVO_FREE(vs_codecsearchinfo_t)
TELVO_FREE(vs_codecdefinfo_t)
#undef TELVO_FREE
inline void release(u_int* p) { free_copy_uint(p); }

// An [out] block that is given back when it goes.
template <class T>
struct Out {
  T* p = nullptr;
  Out() = default;
  Out(const Out&) = delete;
  ~Out() {
    if (p) release(p);
  }
  T** operator&() { return &p; }
  T* operator->() { return p; }
};

template <size_t N>
void put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}
vs_id_t id(uint32_t v) {
  vs_id_t i{};
  std::memcpy(i.id, &v, 4);
  return i;
}
uint32_t id_of(const vs_id_t& i) {
  uint32_t v;
  std::memcpy(&v, i.id, 4);
  return v;
}

class LaterOffline : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    o_ = offline(base_ + "/db", kTelvoClassIds[14].offline);  // the class of release 6.2
    ASSERT_TRUE(o_);
    v_ = static_cast<ITelvo15*>(o_.get());
    ASSERT_EQ(o_->OpenSession2(nullptr), S_OK);
  }
  void TearDown() override {
    if (o_) {
      EXPECT_EQ(o_->CloseSession(), S_OK);
    }
    o_.reset();
    take_error();
    OperationsTest::TearDown();
  }

  uint32_t make_group(const char* name) {
    Out<vs_sipusergroupinfo_t> d;
    EXPECT_EQ(v_->sipusergroupinfo_default(&d), S_OK);
    vs_sipusergroupinfo_t g = *d.p;
    put(g.name.tlnname, name);
    put(g.domain.domainname, "sip.example");
    Out<vs_sipusergroupinfo_t> made;
    EXPECT_EQ(v_->sipusergroup_create(&g, &made), S_OK) << take_error().description;
    return made.p ? id_of(made->id) : 0;
  }
  vs_sipuserinfo_t user(uint32_t gid, const char* number, const char* sipid) {
    Out<vs_sipuserinfo_t> d;
    EXPECT_EQ(v_->sipuserinfo_default(&d), S_OK);
    vs_sipuserinfo_t u = *d.p;
    u.usergroupid = id(gid);
    put(u.rnr.tlnrnr, number);
    put(u.sipid.name, sipid);
    put(u.username.name, sipid);
    put(u.password.name, "s3cret");
    return u;
  }
  // The SIP users the service lists, in batches of 10.
  std::vector<vs_sipuserinfo_t> users() {
    std::vector<vs_sipuserinfo_t> out;
    vs_sipusersearchfilter_t all{1, id(0)};
    Out<vs_cookie_t> begin;
    EXPECT_EQ(v_->sipusersearch_begin(&all, &begin), S_OK);
    if (!begin.p) return out;
    vs_cookie_t cookie = *begin.p;
    std::vector<Out<vs_sipusersearchinfolistinfo_t>> batches(20);
    for (auto& b : batches) {
      EXPECT_EQ(v_->sipusersearch_next(&cookie, 10, &b), S_OK);
      if (!b.p || b->sipuserinfolist.vs_sipuserinfolist_t_len == 0) break;
      const auto& l = b->sipuserinfolist;
      out.insert(out.end(), l.vs_sipuserinfolist_t_val, l.vs_sipuserinfolist_t_val + l.vs_sipuserinfolist_t_len);
      cookie = b->cookie;
    }
    EXPECT_EQ(v_->sipusersearch_end(&cookie), S_OK);
    return out;
  }
  std::string terminal_number(uint32_t egid) {
    Out<vs_eginfo2_t> eg;
    if (o_->eginfo2_get(id(egid), &eg) != S_OK) return "(none)";
    return std::string(eg->rnr.tlnrnr, strnlen(eg->rnr.tlnrnr, 4));
  }

  ComPtr<ITelvo10> o_;
  ITelvo15* v_ = nullptr;
};

}  // namespace

TEST_F(LaterOffline, ASipUserIsCreatedChangedAndDeletedThroughTheService) {
  const uint32_t gid = make_group("Office");
  ASSERT_NE(gid, 0u);
  vs_sipuserinfo_t u = user(gid, "651", "alice");
  Out<vs_sipuserinfo_t> made;
  ASSERT_EQ(v_->sipuser_create(&u, &made), S_OK) << take_error().description;
  const uint32_t uid = id_of(made->id);
  auto listed = users();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(id_of(listed[0].id), uid);
  EXPECT_EQ(terminal_number(uid), "651");

  vs_sipuserinfo_t changed = *made.p;
  put(changed.rnr.tlnrnr, "652");
  Out<vs_sipuserinfo_t> set;
  ASSERT_EQ(v_->sipuserinfo_set(&changed, &set), S_OK) << take_error().description;
  listed = users();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(std::string(listed[0].rnr.tlnrnr, 3), "652");
  EXPECT_EQ(terminal_number(uid), "652");

  ASSERT_EQ(v_->sipuser_delete(id(uid)), S_OK);
  EXPECT_TRUE(users().empty());
  EXPECT_EQ(terminal_number(uid), "(none)");
  take_error();
}

// The users a telephone may take on its lines, as the SIP telephone wizard and sheet ask for
// them (the same scenario runs online over the simulator in the RPC tests).
TEST_F(LaterOffline, ATelephoneIsOfferedTheSipUsersNoOtherTelephoneHas) { sip_lines::run(v_); }

// A failed check is a success carrying its bit; a write of such a record fails with an error.
TEST_F(LaterOffline, AFailedCheckAnswersItsBitAndTheWriteFails) {
  const uint32_t gid = make_group("Office");
  vs_sipuserinfo_check_arg_t arg{1, user(gid, "653", "a b")};
  Out<vs_sipusercheck_t> check;
  ASSERT_EQ(v_->sipuserinfo_check(&arg, &check), S_OK);
  EXPECT_EQ(check->checkflags, 0x08 | 0x02);  // the SIP id and the user name hold a blank
  Out<vs_sipuserinfo_t> made;
  EXPECT_EQ(v_->sipuser_create(&arg.sipuserinfo, &made), E_FAIL);
  EXPECT_EQ(made.p, nullptr);
  EXPECT_FALSE(take_error().description.empty());
  vs_sipusergroupinfo_check_arg_t garg{};
  garg.context = 1;
  garg.sipusergroupinfo.minregtime = garg.sipusergroupinfo.maxregtime = 600;
  put(garg.sipusergroupinfo.domain.domainname, "sip.example");
  Out<vs_sipusergroupcheck_t> gcheck;
  ASSERT_EQ(v_->sipusergroupinfo_check(&garg, &gcheck), S_OK);
  EXPECT_EQ(gcheck->checkflags, 0x02);  // no name
}

// The application list in both forms: the same entries, the older one 64 bytes each.
TEST_F(LaterOffline, TheApplicationListInBothForms) {
  vs_apppinrnr_t pin{};
  pin.mitrnr = vs_bool_true;
  put(pin.rnr.tlnrnr, "78");
  pin.faid = 1;
  Out<vs_bool_t> stored;
  ASSERT_EQ(v_->apppinrnr_set(&pin, &stored), S_OK) << take_error().description;
  Out<vs_applist2_t> newer;
  Out<vs_applist_t> older;
  ASSERT_EQ(v_->applist2_get(&newer), S_OK);
  ASSERT_EQ(v_->applist_get(&older), S_OK);
  static_assert(sizeof(vs_app_t) == 64 && sizeof(vs_app2_t) == 76, "application records");
  ASSERT_GE(newer->vs_applist2_t_len, 2u);  // the seeded paging and the PIN-code application
  ASSERT_EQ(older->vs_applist_t_len, newer->vs_applist2_t_len);
  std::set<uint32_t> kinds;
  for (u_int k = 0; k < newer->vs_applist2_t_len; ++k) {
    EXPECT_EQ(std::memcmp(&older->vs_applist_t_val[k], &newer->vs_applist2_t_val[k].app, sizeof(vs_app_t)), 0);
    kinds.insert(newer->vs_applist2_t_val[k].app.applikation);
  }
  EXPECT_TRUE(kinds.count(3) && kinds.count(18));
  // The 64-byte PIN number record reads the same number and keeps the label when written.
  Out<vs_apppinrnr1_t> v1;
  ASSERT_EQ(v_->apppinrnr1_get(&v1), S_OK);
  EXPECT_EQ(v1->applikation, 3u);
  EXPECT_EQ(std::string(v1->rnr.tlnrnr, 2), "78");
}

// Every row of the later interfaces that this change serves answers with the seeded ids; none is
// E_NOTIMPL. The rows the version-10 adapters serve are another change's; once both are in, the
// offline class answers ITelvo15.
TEST_F(LaterOffline, TheNewRowsAreServedAndTheLevelFollowsTheTable) {
  const uint32_t gid = make_group("Office");
  vs_sipuserinfo_t u = user(gid, "654", "bob");
  Out<vs_sipuserinfo_t> made;
  ASSERT_EQ(v_->sipuser_create(&u, &made), S_OK) << take_error().description;
  const vs_id_t uid = made->id;
  std::set<unsigned> called;
  auto served = [&](unsigned slot, HRESULT hr) {
    called.insert(slot);
    EXPECT_NE(hr, E_NOTIMPL) << "slot " << slot;
    EXPECT_EQ(hr, S_OK) << "slot " << slot << ": " << take_error().description;
  };
  vs_codecinfo_arg_t sip{id(0), VS_CODECCONTEXT_SIP};
  { Out<vs_codectable_t> r; served(764, v_->codectable_default(&sip, &r));
    vs_codectable_t t = *r.p;
    Out<vs_codectable_t> g; EXPECT_NE(v_->codectable_get(&sip, &g), E_NOTIMPL); called.insert(762); take_error();
    Out<vs_codectable_t> s; EXPECT_NE(v_->codectable_set(&t, &s), E_NOTIMPL); called.insert(763); take_error(); }
  { Out<vs_sipuserinfo_t> r; served(765, v_->sipuserinfo_default(&r)); }
  called.insert(766);
  { Out<vs_cookie_t> c; served(767, v_->sipusergroupsearch_begin(&c));
    Out<vs_sipusergroupsearchinfolistinfo_t> n; served(768, v_->sipusergroupsearch_next(c.p, 10, &n));
    served(769, v_->sipusergroupsearch_end(&n->cookie)); }
  { Out<vs_sipusergroupinfo_t> r; served(771, v_->sipusergroupinfo_get(id(gid), &r)); }
  { vs_sipusersearchfilter_t f{1, id(0)}; Out<vs_cookie_t> c; served(772, v_->sipusersearch_begin(&f, &c));
    Out<vs_sipusersearchinfolistinfo_t> n; served(773, v_->sipusersearch_next(c.p, 10, &n));
    served(774, v_->sipusersearch_end(&n->cookie)); }
  { Out<vs_sipuserinfo_t> r; served(776, v_->sipuserinfo_get(uid, &r));
    vs_sipuserinfo_check_arg_t a{2, *r.p};
    Out<vs_sipusercheck_t> c; served(777, v_->sipuserinfo_check(&a, &c));
    Out<vs_sipuserinfo_t> s; served(778, v_->sipuserinfo_set(r.p, &s)); }
  { Out<vs_sipusergroupinfo_t> r; served(781, v_->sipusergroupinfo_default(&r));
    put(r->name.tlnname, "Lab"); put(r->domain.domainname, "lab.example");
    vs_sipusergroupinfo_check_arg_t a{1, *r.p};
    Out<vs_sipusergroupcheck_t> c; served(780, v_->sipusergroupinfo_check(&a, &c));
    Out<vs_sipusergroupinfo_t> m; served(779, v_->sipusergroup_create(r.p, &m));
    Out<vs_sipusergroupinfo_t> s; served(782, v_->sipusergroupinfo_set(m.p, &s));
    served(770, v_->sipusergroup_delete(m->id)); }
  { Out<vs_sipinterninfo_t> r; served(799, v_->sipinterninfo_get(&r));
    Out<vs_sipinterninfo_t> s; served(800, v_->sipinterninfo_set(r.p, &s)); }
  { Out<vs_keymodulelist_t> r; served(801, v_->keymodulelist_get_cand(static_cast<vs_iphwtyp_t>(40), &r)); }
  { Out<vs_doainfo_t> r; served(808, v_->doainfo_get(&r)); }
  { vs_userinfo_find_arg_t a{}; a.kind = 3; put(a.rnr.tlnrnr, "654");
    Out<vs_userfindinfo_t> r; EXPECT_NE(v_->userinfo_find(&a, &r), E_NOTIMPL); called.insert(814); take_error(); }
  { Out<u_int> r; served(818, v_->rnrcount_get(made->rnr, &r)); EXPECT_EQ(*r.p, 1u); }
  { vs_egbglist_get_cand_arg_t a{16, 0, VS_EGTYP_ANALOG}; Out<vs_egbglist_t> r; served(827, v_->egbglist_get_cand(&a, &r)); }
  { Out<vs_cookie_t> c; served(845, v_->codecsearch_begin(12, &c));
    Out<vs_codecsearchinfo_t> n; served(846, v_->codecsearch_next(c.p, 20, &n));
    ASSERT_GT(n->codecdefinfolist.vs_codecdefinfolist_t_len, 0u);
    Out<vs_codecdefinfo_t> d; served(850, v_->codecdefinfo_set(&n->codecdefinfolist.vs_codecdefinfolist_t_val[0], &d));
    served(847, v_->codecsearch_end(&n->cookie)); }
  { Out<vs_sipinterninfo2_t> r; served(851, v_->sipinterninfo2_get(&r));
    Out<vs_sipinterninfo2_t> s; served(852, v_->sipinterninfo2_set(r.p, &s)); }
  { Out<vs_sipinterninfo3_t> d; served(879, v_->sipinterninfo3_default(&d));
    Out<vs_sipinterninfo3_t> r; served(877, v_->sipinterninfo3_get(&r));
    Out<vs_sipinterninfo3_t> s; served(878, v_->sipinterninfo3_set(r.p, &s)); }
  { Out<vs_doainfo2_t> r; served(886, v_->doainfo2_get(&r)); }
  served(775, v_->sipuser_delete(uid));
  // Every row of this change is reached.
  const std::set<unsigned> mine = {762, 763, 764, 765, 766, 767, 768, 769, 770, 771, 772, 773, 774, 775, 776, 777,
                                   778, 779, 780, 781, 782, 799, 800, 801, 808, 814, 818, 827, 845, 846, 847, 850,
                                   851, 852, 877, 878, 879, 886};
  EXPECT_EQ(called, mine);

  // QueryInterface answers the later interfaces up to the served level, and once every row of
  // ITelvo11-ITelvo15 is served (those above and the adapters over version-10 methods), ITelvo15.
  for (unsigned n = 11; n <= 15; ++n) {
    const IID* iid = n == 11 ? &ITelvo11::iid : n == 12 ? &ITelvo12::iid : n == 13 ? &ITelvo13::iid
                   : n == 14 ? &ITelvo14::iid : &ITelvo15::iid;
    void* p = nullptr;
    EXPECT_EQ(o_->QueryInterface(*iid, &p), n <= telvo::kServedLevel_CTelvoOffline ? S_OK : E_NOINTERFACE) << n;
    if (p) static_cast<IUnknown*>(p)->Release();
  }
}

}  // namespace telvo_test
