// What the later records carry to the routines and back: every byte of a version-10 record
// survives the trip through its later layout, and a SIP provider written through the later
// records is stored as written, its display-in-system settings included.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "legacy.h"
#include "operations_fixture.h"
#include "sip_account_names_scenario.h"
#include "telvo_copies.h"

namespace telvo_test {
namespace {

// The first byte at which two records differ, or -1.
template <class T>
long first_difference(const T& a, const T& b) {
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  for (size_t i = 0; i < sizeof(T); ++i)
    if (x[i] != y[i]) return static_cast<long>(i);
  return -1;
}

// A record whose every byte holds its own non-zero value.
template <class T>
T numbered(unsigned seed) {
  T r;
  auto* b = reinterpret_cast<unsigned char*>(&r);
  for (size_t i = 0; i < sizeof r; ++i) b[i] = static_cast<unsigned char>((i * 13 + seed) % 251 + 1);
  return r;
}

// The routines' record through a later layout and back: every byte the routines store comes back.
// `prepare` clears what the later layout documents it does not carry.
template <class Old, class New>
long round_trip(const std::function<void(Old&)>& prepare = nullptr) {
  Old old = numbered<Old>(sizeof(Old));
  if (prepare) prepare(old);
  New later{};
  Old back{};
  if (!telvo::convert(&later, &old) || !telvo::convert(&back, &later)) return -2;
  telvo::release(&later);
  return first_difference(old, back);
}

TEST(LaterStore, EveryByteOfTheRoutinesRecordSurvivesItsLaterLayout) {
  struct Case {
    const char* record;
    long (*trip)();
  };
  const Case cases[] = {
      {"vs_dectinfo3_t", [] { return round_trip<vs_dectinfo2_t, vs_dectinfo3_t>(); }},
      {"vs_dectinfo4_t", [] { return round_trip<vs_dectinfo2_t, vs_dectinfo4_t>(); }},
      {"vs_bndlinfoX_t", [] { return round_trip<vs_bndlinfo2_t, vs_bndlinfoX_t>(); }},
      {"vs_aktlmschutzinfoX_t", [] { return round_trip<vs_aktlmschutzinfo_t, vs_aktlmschutzinfoX_t>(); }},
      {"vs_sbginfo4_t", [] { return round_trip<vs_sbginfo3_t, vs_sbginfo4_t>(); }},
      {"vs_rpportinfo2_t", [] { return round_trip<vs_rpportinfo_t, vs_rpportinfo2_t>(); }},
      {"vs_sipaccountinfo2_t", [] { return round_trip<vs_sipaccountinfo_t, vs_sipaccountinfo2_t>(); }},
      {"vs_sipproviderinfo2_t", [] { return round_trip<vs_sipproviderinfo_t, vs_sipproviderinfo2_t>(); }},
      {"vs_sipproviderinfo3_t", [] { return round_trip<vs_sipproviderinfo_t, vs_sipproviderinfo3_t>(); }},
      {"vs_dhcpinfo3_t", [] { return round_trip<vs_dhcpinfo_t, vs_dhcpinfo3_t>(); }},
      // The older codec row's obligation flag has no place in the later rows.
      {"vs_qsigipinfo3_t", [] {
         return round_trip<vs_qsigipinfo2_t, vs_qsigipinfo3_t>(
             [](vs_qsigipinfo2_t& r) { r.codecinfo.oblig = VS_TRISTATE_OFF; });
       }},
      // The DECT flags each layout step does not carry are documented losses.
      {"vs_eginfo3_t", [] {
         return round_trip<vs_eginfo2_t, vs_eginfo3_t>([](vs_eginfo2_t& r) { r.eginfodect2.flags &= ~0x3E0u; });
       }},
      {"vs_eginfo4_t", [] {
         return round_trip<vs_eginfo2_t, vs_eginfo4_t>([](vs_eginfo2_t& r) { r.eginfodect2.flags &= ~0xFE0u; });
       }},
      {"vs_eginfo5_t", [] {
         return round_trip<vs_eginfo2_t, vs_eginfo5_t>([](vs_eginfo2_t& r) { r.eginfodect2.flags &= ~0x1FE0u; });
       }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.trip(), -1) << c.record << ": first byte lost (offset)";
}

class LaterStoreRows : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    o10_ = offline(base_ + "/db", kTelvoClassIds[14].offline);
    ASSERT_TRUE(o10_);
    ASSERT_EQ(o10_->OpenSession2(nullptr), S_OK);
    o_ = static_cast<ITelvo15*>(o10_.get());
  }
  void TearDown() override {
    if (o10_) o10_->CloseSession();
    o10_ = nullptr;
    take_error();
    OperationsTest::TearDown();
  }
  vs_sipproviderinfo3_t provider3(const vs_id_t& pid) {
    vs_sipproviderinfo3_t* got = nullptr;
    EXPECT_EQ(o_->sipproviderinfo3_get(pid, &got), S_OK) << take_error().description;
    vs_sipproviderinfo3_t r = got ? *got : vs_sipproviderinfo3_t{};
    if (got) free_copy_vs_sipproviderinfo3_t(got);
    return r;
  }
  ComPtr<ITelvo10> o10_;
  ITelvo15* o_ = nullptr;
};

// The provider sheet's "Display in system" text and state, made, changed and read back through
// the later records (version 15 and version 11), with the provider's own fields as written.
TEST_F(LaterStoreRows, SipProviderKeepsItsDisplayInSystem) {
  vs_sipproviderinfo3_t* proposal = nullptr;
  ASSERT_EQ(o_->sipproviderinfo3_default(&proposal), S_OK) << take_error().description;
  vs_sipproviderinfo3_t p = *proposal;
  free_copy_vs_sipproviderinfo3_t(proposal);
  std::strcpy(p.name.sipprovidername, "Carrier Nord");
  std::strcpy(p.domain.domainname, "sip.nord.example");
  std::strcpy(p.proxyserver.servername, "proxy.nord.example");
  std::strcpy(p.stunserver.servername, "stun.nord.example");
  p.proxyserverport = 5070;
  p.stunserverport = 3479;
  p.timeout = 900;
  std::strcpy(p.swschalter.swschalter, "A1B2");
  std::strcpy(p.bndlinfo.gegenanlage.standort, "Nord");
  p.bndlinfo.reserve4 = VS_TRISTATE_ON;
  vs_sipproviderinfo3_t* made = nullptr;
  ASSERT_EQ(o_->sipprovider3_create(&p, &made), S_OK) << take_error().description;
  const vs_id_t pid = made->id;
  free_copy_vs_sipproviderinfo3_t(made);

  vs_sipproviderinfo3_t r = provider3(pid);
  EXPECT_STREQ(r.name.sipprovidername, "Carrier Nord");
  EXPECT_STREQ(r.domain.domainname, "sip.nord.example");
  EXPECT_STREQ(r.proxyserver.servername, "proxy.nord.example");
  EXPECT_STREQ(r.stunserver.servername, "stun.nord.example");
  EXPECT_EQ(r.proxyserverport, 5070u);
  EXPECT_EQ(r.stunserverport, 3479u);
  EXPECT_EQ(r.timeout, 900u);
  EXPECT_STREQ(r.swschalter.swschalter, "A1B2");
  EXPECT_STREQ(r.bndlinfo.gegenanlage.standort, "Nord");
  EXPECT_EQ(r.bndlinfo.reserve4, VS_TRISTATE_ON) << "display state lost on creation";

  // Each state and a new text, written through version 15 and read through versions 15 and 11.
  for (vs_tristate_t state : {VS_TRISTATE_OFF, VS_TRISTATE_INDETERMINATE, VS_TRISTATE_ON}) {
    SCOPED_TRACE(static_cast<int>(state));
    vs_sipproviderinfo3_t change = provider3(pid);
    change.bndlinfo.reserve4 = state;
    std::snprintf(change.bndlinfo.gegenanlage.standort, sizeof change.bndlinfo.gegenanlage.standort, "Nord %d",
                  static_cast<int>(state));
    std::strcpy(change.domain.domainname, state == VS_TRISTATE_ON ? "on.example" : "other.example");
    vs_sipproviderinfo3_t* answered = nullptr;
    ASSERT_EQ(o_->sipproviderinfo3_set(&change, &answered), S_OK) << take_error().description;
    EXPECT_EQ(answered->bndlinfo.reserve4, state);
    free_copy_vs_sipproviderinfo3_t(answered);
    const vs_sipproviderinfo3_t again = provider3(pid);
    EXPECT_EQ(again.bndlinfo.reserve4, state) << "display state not stored";
    EXPECT_STREQ(again.bndlinfo.gegenanlage.standort, change.bndlinfo.gegenanlage.standort);
    EXPECT_STREQ(again.domain.domainname, change.domain.domainname);
    vs_sipproviderinfo2_t* two = nullptr;
    ASSERT_EQ(o_->sipproviderinfo2_get(pid, &two), S_OK);
    EXPECT_EQ(two->bndlinfo.reserve4, state);
    EXPECT_STREQ(two->bndlinfo.gegenanlage.standort, change.bndlinfo.gegenanlage.standort);
    free_copy_vs_sipproviderinfo2_t(two);
  }

  // Written through version 11 as well.
  vs_sipproviderinfo2_t* two = nullptr;
  ASSERT_EQ(o_->sipproviderinfo2_get(pid, &two), S_OK);
  vs_sipproviderinfo2_t change2 = *two;
  free_copy_vs_sipproviderinfo2_t(two);
  change2.bndlinfo.reserve4 = VS_TRISTATE_OFF;
  vs_sipproviderinfo2_t* answered2 = nullptr;
  ASSERT_EQ(o_->sipproviderinfo2_set(&change2, &answered2), S_OK) << take_error().description;
  free_copy_vs_sipproviderinfo2_t(answered2);
  EXPECT_EQ(provider3(pid).bndlinfo.reserve4, VS_TRISTATE_OFF);

  // An account of the provider made and changed through the later record: the routines' record
  // read back holds every field of the account as written.
  vs_sipaccountinfo2_t* proposed = nullptr;
  ASSERT_EQ(o_->sipaccountinfo2_default(pid, &proposed), S_OK) << take_error().description;
  vs_sipaccountinfo2_t a = *proposed;
  free_copy_vs_sipaccountinfo2_t(proposed);
  std::strcpy(a.accountname.sipaccountname, "Zentrale");
  std::strcpy(a.description.sipaccountname, "Hauptanschluss");
  std::strcpy(a.username.sipusername, "zentrale-nord-0815");
  std::strcpy(a.password.sipaccountpassword, "g3heim");
  vs_sipaccountinfo2_t* acc = nullptr;
  ASSERT_EQ(o_->sipaccount2_create(&a, &acc), S_OK) << take_error().description;
  a.id = acc->id;
  free_copy_vs_sipaccountinfo2_t(acc);
  auto account_matches = [&](const vs_sipaccountinfo2_t& written) {
    vs_sipaccountinfo_t* got = nullptr;
    ASSERT_EQ(o_->sipaccountinfo_get(written.id, &got), S_OK) << take_error().description;
    vs_sipaccountinfo_t want{};
    ASSERT_TRUE(telvo::convert(&want, &written));
    EXPECT_STREQ(got->accountname.sipaccountname, want.accountname.sipaccountname);
    EXPECT_STREQ(got->description.sipaccountname, want.description.sipaccountname);
    EXPECT_EQ(std::strncmp(got->username.sipusername, want.username.sipusername, sizeof want.username.sipusername),
              0);
    EXPECT_STREQ(got->password.sipaccountpassword, want.password.sipaccountpassword);
    EXPECT_EQ(got->active, want.active);
    // (its selection is the provider's and not written with the account)
    EXPECT_EQ(got->prefixbinding, want.prefixbinding);
    EXPECT_EQ(std::memcmp(got->providerid.id, want.providerid.id, 4), 0);
    free_copy_vs_sipaccountinfo_t(got);
  };
  account_matches(a);
  std::strcpy(a.description.sipaccountname, "Nebenstelle");
  std::strcpy(a.username.sipusername, "nord-2");
  a.active = a.active ? vs_bool_false : vs_bool_true;
  vs_sipaccountinfo2_t* changed = nullptr;
  ASSERT_EQ(o_->sipaccountinfo2_set(&a, &changed), S_OK) << take_error().description;
  free_copy_vs_sipaccountinfo2_t(changed);
  account_matches(a);
}

// What only the later records of a SIP provider carry (the switches past their 64th character,
// the trunk kind and user-agent mode, the DDI, port, CLIR and CLIP settings) is stored as
// written: made as a tie line and changed through version 15, read back by another session;
// a change through version 11 or 10 keeps what its record lacks; deleting the provider takes it
// along, so that a provider made later under the same id reads as a plain SIP trunk.
TEST_F(LaterStoreRows, SipProviderKeepsWhatOnlyTheLaterRecordsCarry) {
  vs_sipproviderinfo3_t* proposal = nullptr;
  ASSERT_EQ(o_->sipproviderinfo3_default(&proposal), S_OK) << take_error().description;
  vs_sipproviderinfo3_t p = *proposal;
  free_copy_vs_sipproviderinfo3_t(proposal);
  EXPECT_EQ(p.uamode, 0xFFFFFFFFu) << "a proposal has no user-agent mode";
  std::strcpy(p.name.sipprovidername, "Querverbindung Sued");
  p.trunktype = 1;
  p.uamode = 1;
  p.dditype = 3;
  p.authentication = 1;
  p.keepalive = 25;
  std::memset(p.swschalter.swschalter, 'S', sizeof p.swschalter.swschalter);
  vs_sipproviderinfo3_t* made = nullptr;
  ASSERT_EQ(o_->sipprovider3_create(&p, &made), S_OK) << take_error().description;
  const vs_id_t pid = made->id;
  EXPECT_EQ(made->trunktype, 1u);
  free_copy_vs_sipproviderinfo3_t(made);

  vs_sipproviderinfo3_t change = provider3(pid);
  EXPECT_EQ(change.trunktype, 1u) << "a tie line read back as a SIP trunk";
  EXPECT_EQ(change.uamode, 1u);
  EXPECT_EQ(change.dditype, 3u);
  EXPECT_EQ(change.keepalive, 25u);
  EXPECT_EQ(std::memcmp(change.swschalter.swschalter, p.swschalter.swschalter, sizeof p.swschalter.swschalter), 0);
  change.ownport = 5062;
  change.clirmode = 3;
  change.clipheaderused = 2;
  change.clipnoscrmode = 1;
  std::strcpy(change.clipnoscrvalue.value, "sip:+4930");
  change.ddiheaderused = 4;
  std::strcpy(change.ddiheadervalue.servername, "X-DDI");
  change.prefixbaselength = 7;
  change.swschalter.swschalter[100] = 'T';
  vs_sipproviderinfo3_t* answered = nullptr;
  ASSERT_EQ(o_->sipproviderinfo3_set(&change, &answered), S_OK) << take_error().description;
  EXPECT_EQ(first_difference(*answered, change), -1) << "the answer is the provider as stored";
  free_copy_vs_sipproviderinfo3_t(answered);

  // Another session reads what the first wrote.
  const auto other = [&](const std::function<void(ITelvo15*)>& look) {
    ComPtr<ITelvo10> second = offline(base_ + "/db", kTelvoClassIds[14].offline);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->OpenSession2(nullptr), S_OK);
    look(static_cast<ITelvo15*>(second.get()));
    second->CloseSession();
  };
  other([&](ITelvo15* t) {
    vs_sipproviderinfo3_t* got = nullptr;
    ASSERT_EQ(t->sipproviderinfo3_get(pid, &got), S_OK) << take_error().description;
    EXPECT_EQ(first_difference(*got, change), -1) << "first byte not stored (offset)";
    free_copy_vs_sipproviderinfo3_t(got);
  });

  // Version 11 and 10 write their own fields and keep the rest.
  vs_sipproviderinfo2_t* two = nullptr;
  ASSERT_EQ(o_->sipproviderinfo2_get(pid, &two), S_OK);
  EXPECT_EQ(two->uamode, 1u);
  vs_sipproviderinfo2_t change2 = *two;
  free_copy_vs_sipproviderinfo2_t(two);
  change2.authentication = 0;
  change2.swschalter.swschalter[0] = 'A';
  vs_sipproviderinfo2_t* answered2 = nullptr;
  ASSERT_EQ(o_->sipproviderinfo2_set(&change2, &answered2), S_OK) << take_error().description;
  free_copy_vs_sipproviderinfo2_t(answered2);
  vs_sipproviderinfo_t* one = nullptr;
  ASSERT_EQ(o10_->sipproviderinfo_get(pid, &one), S_OK);
  vs_sipproviderinfo_t change1 = *one;
  free_copy_vs_sipproviderinfo_t(one);
  change1.timeout = 700;
  vs_sipproviderinfo_t* answered1 = nullptr;
  ASSERT_EQ(o10_->sipproviderinfo_set(&change1, &answered1), S_OK) << take_error().description;
  free_copy_vs_sipproviderinfo_t(answered1);
  change.authentication = 0;
  change.swschalter.swschalter[0] = 'A';
  change.timeout = 700;
  other([&](ITelvo15* t) {
    vs_sipproviderinfo3_t* got = nullptr;
    ASSERT_EQ(t->sipproviderinfo3_get(pid, &got), S_OK) << take_error().description;
    EXPECT_EQ(first_difference(*got, change), -1) << "first byte lost (offset)";
    free_copy_vs_sipproviderinfo3_t(got);
  });

  // The search of version 15 gives the same record.
  vs_sipprovidersearchfilter_t all{VS_SIPPROVIDERSEARCH_ALL, {}};
  vs_cookie_t* cookie = nullptr;
  ASSERT_EQ(o_->sipprovidersearch_begin(&all, &cookie), S_OK);
  vs_sipprovidersearchinfo3listinfo_t* batch = nullptr;
  ASSERT_EQ(o_->sipprovidersearch_next3(cookie, 10, &batch), S_OK) << take_error().description;
  bool listed = false;
  for (u_int i = 0; i < batch->sipproviderinfo3list.vs_sipproviderinfo3list_t_len; ++i)
    if (std::memcmp(batch->sipproviderinfo3list.vs_sipproviderinfo3list_t_val[i].id.id, pid.id, 4) == 0)
      listed = first_difference(batch->sipproviderinfo3list.vs_sipproviderinfo3list_t_val[i], change) == -1;
  EXPECT_TRUE(listed);
  free_copy_vs_sipprovidersearchinfo3listinfo_t(batch);
  EXPECT_EQ(o_->sipprovidersearch_end(cookie), S_OK);
  free_copy_vs_cookie_t(cookie);

  // Deleted and made anew through version 10: nothing of the tie line is left.
  ASSERT_EQ(o10_->sipprovider_delete(pid), S_OK) << take_error().description;
  vs_sipproviderinfo_t* fresh = nullptr;
  ASSERT_EQ(o10_->sipproviderinfo_default(&fresh), S_OK) << take_error().description;
  vs_sipproviderinfo_t* again = nullptr;
  ASSERT_EQ(o10_->sipprovider_create(fresh, &again), S_OK) << take_error().description;
  free_copy_vs_sipproviderinfo_t(fresh);
  EXPECT_EQ(std::memcmp(again->id.id, pid.id, 4), 0) << "the id comes back from the free pool";
  const vs_sipproviderinfo3_t plain = provider3(again->id);
  free_copy_vs_sipproviderinfo_t(again);
  EXPECT_EQ(plain.trunktype, 0u);
  EXPECT_EQ(plain.uamode, 0xFFFFFFFFu);
  EXPECT_EQ(plain.ownport, 0u);
  EXPECT_EQ(plain.swschalter.swschalter[100], 0);
}

// A SIP account's user name of 64 characters, written through the later record, is stored whole
// beside the account and read back whole by another session; see the scenario for the rest.
TEST_F(LaterStoreRows, SipAccountKeepsItsWholeUserName) {
  sip_account_names::run(o_, [&](const std::function<void(ITelvo15*)>& look) {
    ComPtr<ITelvo10> second = offline(base_ + "/db", kTelvoClassIds[14].offline);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->OpenSession2(nullptr), S_OK);
    look(static_cast<ITelvo15*>(second.get()));
    second->CloseSession();
  });
}

}  // namespace
}  // namespace telvo_test
