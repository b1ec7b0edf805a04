// The user name of a SIP account through the record of version 15 (64 characters, where the
// account's own record holds 32), on either road (the offline class, or the online class over
// the simulator, which runs the same routines): a name of the full width made, listed by another
// session, kept by a change through the older record that leaves the name alone, shortened,
// dropped by a rename through the older record (renaming back to its first 32 characters does
// not bring the rest back), and gone with the deleted account.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "telvo_copies.h"

namespace telvo_test {

namespace sip_account_names {

// Runs `look` on another session of the same system.
using OtherSession = std::function<void(const std::function<void(ITelvo15*)>&)>;

inline std::string name_of(const vs_sipusername2_t& n) {
  return std::string(n.sipusername, strnlen(n.sipusername, sizeof n.sipusername));
}

template <size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// The provider's accounts as the provider folder lists them (version 15), the one with `id`.
inline vs_sipaccountinfo2_t listed(ITelvo15* t, const vs_id_t& provider, const vs_id_t& id) {
  vs_sipaccountinfo2_t found{};
  vs_sipaccountsearchfilter_t filter{VS_SIPACCOUNTSEARCH_PROVIDER, provider};
  vs_cookie_t* cookie = nullptr;
  EXPECT_EQ(t->sipaccountsearch_begin(&filter, &cookie), S_OK);
  if (!cookie) return found;
  vs_sipaccountsearchinfo2listinfo_t* batch = nullptr;
  EXPECT_EQ(t->sipaccountsearch_next2(cookie, 10, &batch), S_OK);
  bool seen = false;
  if (batch)
    for (u_int i = 0; i < batch->sipaccountinfo2list.vs_sipaccountinfo2list_t_len; ++i) {
      const vs_sipaccountinfo2_t& a = batch->sipaccountinfo2list.vs_sipaccountinfo2list_t_val[i];
      if (std::memcmp(a.id.id, id.id, 4) == 0) found = a, seen = true;
    }
  EXPECT_TRUE(seen) << "the account is not listed";
  if (batch) free_copy_vs_sipaccountsearchinfo2listinfo_t(batch);
  t->sipaccountsearch_end(cookie);  // answers S_FALSE, as the routine does
  free_copy_vs_cookie_t(cookie);
  return found;
}

inline vs_sipaccountinfo_t older(ITelvo15* t, const vs_id_t& id) {
  vs_sipaccountinfo_t* got = nullptr;
  EXPECT_EQ(t->sipaccountinfo_get(id, &got), S_OK);
  vs_sipaccountinfo_t r = got ? *got : vs_sipaccountinfo_t{};
  if (got) free_copy_vs_sipaccountinfo_t(got);
  return r;
}

inline void older_set(ITelvo15* t, const vs_sipaccountinfo_t& a) {
  vs_sipaccountinfo_t in = a;
  vs_sipaccountinfo_t* stored = nullptr;
  ASSERT_EQ(t->sipaccountinfo_set(&in, &stored), S_OK);
  free_copy_vs_sipaccountinfo_t(stored);
}

inline void later_set(ITelvo15* t, vs_sipaccountinfo2_t& a, const std::string& name) {
  put(a.username.sipusername, name);
  vs_sipaccountinfo2_t* stored = nullptr;
  ASSERT_EQ(t->sipaccountinfo2_set(&a, &stored), S_OK);
  EXPECT_EQ(name_of(stored->username), name) << "the answer is the account as stored";
  free_copy_vs_sipaccountinfo2_t(stored);
}

inline void run(ITelvo15* t, const OtherSession& other) {
  vs_sipproviderinfo_t* proposal = nullptr;
  ASSERT_EQ(t->sipproviderinfo_default(&proposal), S_OK);
  vs_sipproviderinfo_t provider = *proposal;
  free_copy_vs_sipproviderinfo_t(proposal);
  put(provider.name.sipprovidername, "Carrier Lang");
  vs_sipproviderinfo_t* made_provider = nullptr;
  ASSERT_EQ(t->sipprovider_create(&provider, &made_provider), S_OK);
  const vs_id_t pid = made_provider->id;
  free_copy_vs_sipproviderinfo_t(made_provider);

  const std::string whole = "registrar-login.nord.0123456789abcdefghijklmnopqrstuvwxyz.ende64";
  ASSERT_EQ(whole.size(), 64u);
  vs_sipaccountinfo2_t* fresh = nullptr;
  ASSERT_EQ(t->sipaccountinfo2_default(pid, &fresh), S_OK);
  vs_sipaccountinfo2_t a = *fresh;
  free_copy_vs_sipaccountinfo2_t(fresh);
  put(a.accountname.sipaccountname, "Lang");
  put(a.username.sipusername, whole);
  put(a.password.sipaccountpassword, "geheim");
  vs_sipaccountinfo2_t* made = nullptr;
  ASSERT_EQ(t->sipaccount2_create(&a, &made), S_OK);
  EXPECT_EQ(name_of(made->username), whole);
  a.id = made->id;
  free_copy_vs_sipaccountinfo2_t(made);
  other([&](ITelvo15* o) { EXPECT_EQ(name_of(listed(o, pid, a.id).username), whole) << "cut on the way in"; });

  // The older record shows the first 32 characters; a change of another field through it
  // keeps the whole name.
  vs_sipaccountinfo_t old = older(t, a.id);
  EXPECT_EQ(std::string(old.username.sipusername, 32), whole.substr(0, 32));
  put(old.description.sipaccountname, "geaendert");
  older_set(t, old);
  other([&](ITelvo15* o) {
    const vs_sipaccountinfo2_t got = listed(o, pid, a.id);
    EXPECT_EQ(name_of(got.username), whole) << "lost by a change through the older record";
    EXPECT_STREQ(got.description.sipaccountname, "geaendert");
  });

  // Shortened through the later record: nothing of the longer name is left behind.
  a = listed(t, pid, a.id);
  later_set(t, a, whole.substr(0, 40));
  other([&](ITelvo15* o) { EXPECT_EQ(name_of(listed(o, pid, a.id).username), whole.substr(0, 40)); });

  // Renamed through the older record, then back to the first 32 characters: the 32 it wrote.
  old = older(t, a.id);
  put(old.username.sipusername, "kurz");
  older_set(t, old);
  EXPECT_EQ(name_of(listed(t, pid, a.id).username), "kurz");
  std::memcpy(old.username.sipusername, whole.data(), 32);
  older_set(t, old);
  other([&](ITelvo15* o) { EXPECT_EQ(name_of(listed(o, pid, a.id).username), whole.substr(0, 32)); });

  // Deleted: an account made afterwards through the older record under the freed id has no
  // name but its own.
  a = listed(t, pid, a.id);
  later_set(t, a, whole);
  ASSERT_EQ(t->sipaccount_delete(a.id), S_OK);
  vs_sipaccountinfo_t again{};
  again.providerid = pid;
  put(again.accountname.sipaccountname, "Nachfolger");
  std::memcpy(again.username.sipusername, whole.data(), 32);
  again.active = vs_bool_true;
  vs_sipaccountinfo_t* remade = nullptr;
  ASSERT_EQ(t->sipaccount_create(&again, &remade), S_OK);
  const vs_id_t rid = remade->id;
  free_copy_vs_sipaccountinfo_t(remade);
  EXPECT_EQ(std::memcmp(rid.id, a.id.id, 4), 0) << "the id comes back from the free pool";
  other([&](ITelvo15* o) { EXPECT_EQ(name_of(listed(o, pid, rid).username), whole.substr(0, 32)); });
}

}  // namespace sip_account_names

}  // namespace telvo_test
