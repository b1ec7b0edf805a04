// Rows of the operation tables whose answer the offline class fixes beyond the routine's value:
// search ends that answer for any cookie, fixed values, refusals with the routine's error.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "operations_fixture.h"

namespace telvo_test {

class TableRows : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    o_ = offline(base_ + "/db");
    ASSERT_EQ(o_->OpenSession2(nullptr), S_OK);
    hook_calls().clear();
    take_error();
  }
  void TearDown() override {
    if (o_) {
      EXPECT_EQ(o_->CloseSession(), S_OK);
    }
    o_ = nullptr;
    OperationsTest::TearDown();
  }
  ComPtr<ITelvo10> o_;
};

// A cookie that no search handed out.
vs_cookie_t foreign_cookie(char* bytes, u_int n) {
  for (u_int i = 0; i < n; ++i) bytes[i] = static_cast<char>(0xA5 ^ i);
  vs_cookie_t c{};
  c.cookie.cookie_len = n;
  c.cookie.cookie_val = bytes;
  return c;
}

TEST_F(TableRows, SearchEndsSucceedForAnyCookie) {
  enum Want { kAnyBool, kTrue };
  using ValueCall = std::function<HRESULT(ITelvo10*, vs_cookie_t*, vs_bool_t**)>;
  struct Row {
    const char* routine;
    ValueCall call;
    Want want;
  };
  // Value rows: S_OK and a task-memory truth value; the ends that fix it report true.
  const std::vector<Row> values = {
      {"xltgsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->xltgsearch_end(*c, b); }, kAnyBool},
      {"rnpsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->rnpsearch_end(c, b); }, kAnyBool},
      {"apppincodesearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->apppincodesearch_end(c, b); },
       kAnyBool},
      {"gebktosearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->gebktosearch_end(c, b); }, kAnyBool},
      {"teamsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->teamsearch_end(c, b); }, kAnyBool},
      {"teamrnrsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->teamrnrsearch_end(c, b); },
       kAnyBool},
      {"egsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->egsearch_end(c, b); }, kAnyBool},
      {"ggatlnsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->ggatlnsearch_end(c, b); }, kAnyBool},
      {"dwsptlnsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->dwsptlnsearch_end(*c, b); }, kTrue},
      {"ncsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->ncsearch_end(*c, b); }, kAnyBool},
      {"iphwsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->iphwsearch_end(*c, b); }, kAnyBool},
      {"firmequipsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->firmequipsearch_end(*c, b); },
       kAnyBool},
      {"vteldatsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->vteldatsearch_end(*c, b); },
       kAnyBool},
      {"belkzallsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->belkzallsearch_end(*c, b); },
       kAnyBool},
      {"mfssearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->mfssearch_end(*c, b); }, kAnyBool},
      {"qsigipsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->qsigipsearch_end(*c, b); }, kTrue},
      {"h323tlnsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->h323tlnsearch_end(*c, b); },
       kTrue},
      {"acdgrpsearch_end", [](ITelvo10* o, vs_cookie_t* c, vs_bool_t** b) { return o->acdgrpsearch_end(*c, b); }, kTrue},
  };
  for (u_int len : {0u, 4u, 8u}) {
    for (const Row& row : values) {
      SCOPED_TRACE(std::string(row.routine) + ", cookie of " + std::to_string(len) + " bytes");
      char bytes[8];
      vs_cookie_t cookie = foreign_cookie(bytes, len);
      hook_calls().clear();
      vs_bool_t* out = nullptr;
      EXPECT_EQ(row.call(o_.get(), &cookie, &out), S_OK);
      EXPECT_FALSE(take_error().present);
      EXPECT_EQ(hook_calls(), pair(std::string("kfgr__vs_") + row.routine));
      ASSERT_NE(out, nullptr);
      if (row.want == kTrue) {
        EXPECT_EQ(*out, vs_bool_true);
      }
      free_copy_vs_bool_t(out);
    }
  }

  // Status rows: a success without an error object, S_OK for the routine's true.
  using StatusCall = std::function<HRESULT(ITelvo10*, vs_cookie_t*)>;
  const std::vector<std::tuple<const char*, StatusCall, HRESULT>> statuses = {
      {"fpsearch_end", [](ITelvo10* o, vs_cookie_t* c) { return o->fpsearch_end(c); }, S_OK},
      {"ppsearch_end", [](ITelvo10* o, vs_cookie_t* c) { return o->ppsearch_end(c); }, S_OK},
      {"rpportsearch_end", [](ITelvo10* o, vs_cookie_t* c) { return o->rpportsearch_end(c); }, S_OK},
      {"pgegsearch_end", [](ITelvo10* o, vs_cookie_t* c) { return o->pgegsearch_end(c); }, S_OK},
      {"sipaccountsearch_end", [](ITelvo10* o, vs_cookie_t* c) { return o->sipaccountsearch_end(c); }, S_OK},
  };
  for (const auto& [routine, call, want] : statuses) {
    SCOPED_TRACE(routine);
    char bytes[8];
    vs_cookie_t cookie = foreign_cookie(bytes, 8);
    hook_calls().clear();
    EXPECT_EQ(call(o_.get(), &cookie), want);
    EXPECT_FALSE(take_error().present);
    EXPECT_EQ(hook_calls(), pair(std::string("kfgr__vs_") + routine));
  }
}

TEST_F(TableRows, LanguageOfAnIsoCode) {
  const std::vector<std::pair<const char*, vs_language_t>> rows = {
      {"GER", VS_LANGUAGE_GERMAN}, {"ENG", VS_LANGUAGE_ENGLISH}, {"ger", VS_LANGUAGE_NONE},
      {"XYZ", VS_LANGUAGE_NONE},   {"", VS_LANGUAGE_NONE},       {"GE", VS_LANGUAGE_NONE},
  };
  ASSERT_EQ(VS_LANGUAGE_GERMAN, 1);
  for (const auto& [code, language] : rows) {
    SCOPED_TRACE(code);
    vs_languageisostr_t iso{};
    std::memcpy(iso.iso, code, std::strlen(code));
    vs_language_t* out = nullptr;
    hook_calls().clear();
    ASSERT_EQ(o_->sysstr2language_get(&iso, &out), S_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(*out, language);
    EXPECT_EQ(hook_calls(), pair("kfgr__vs_sysstr2language_get"));
    CoTaskMemFree(out);
  }
}

TEST_F(TableRows, FixedCandidateMasks) {
  unsigned int* mask = nullptr;
  ASSERT_EQ(o_->pareg_get_cand(&mask), S_OK);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(*mask, 2106929u);
  CoTaskMemFree(mask);
  // A hardware type without adapters has the empty mask.
  vs_egtyphw_t none{};
  mask = nullptr;
  ASSERT_EQ(o_->egadapter_get_cand(&none, &mask), S_OK);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(*mask, 0u);
  CoTaskMemFree(mask);
}

// Requests the routines refuse: E_FAIL with the routine's error object, the [out] untouched.
TEST_F(TableRows, RefusalsCarryTheRoutinesError) {
  vs_id_t unknown{};
  std::memcpy(unknown.id, "\x7f\x7f\x7f\x7f", 4);
  vs_lockinfo_t entries[2] = {};
  entries[0].obj = VS_LOCKOBJ_LTG;
  entries[0].id = unknown;
  entries[1] = entries[0];
  const auto lock_begin = [](vs_btzus_t state, u_int n, vs_lockinfo_t* list) {
    return [state, n, list](ITelvo10* o, void** out) {
      vs_lock_begin_arg_t arg{};
      arg.btzus = state;
      arg.lockinfolist.vs_lockinfolist_t_len = n;
      arg.lockinfolist.vs_lockinfolist_t_val = list;
      return o->lock_begin(&arg, reinterpret_cast<vs_cookie_t**>(out));
    };
  };
  struct Row {
    const char* what;
    const char* routine;
    std::function<HRESULT(ITelvo10*, void**)> call;
  };
  const std::vector<Row> rows = {
      {"lock_begin with an empty list", "lock_begin", lock_begin(VS_BTZUS_GESPERRT, 0, entries)},
      {"lock_begin with two entries", "lock_begin", lock_begin(VS_BTZUS_GESPERRT, 2, entries)},
      {"lock_begin of an unknown trunk", "lock_begin", lock_begin(VS_BTZUS_GESPERRT, 1, entries)},
      {"lock_begin to the unlocked state", "lock_begin", lock_begin(VS_BTZUS_NICHT_GESPERRT, 1, entries)},
      {"stainfo_is_candidate of an unknown frame", "stainfo_is_candidate",
       [unknown](ITelvo10* o, void**) {
         unsigned int a = 1, b = 1, c = 1;
         return o->stainfo_is_candidate(unknown, &a, &b, &c);
       }},
      {"pw_set of the system login", "pw_set",
       [](ITelvo10* o, void** out) {
         vs_pw_set_arg_t arg{};
         arg.whichpw = VS_PWCHOICE_SYSTEMLOGIN;
         return o->pw_set(&arg, reinterpret_cast<vs_bool_t**>(out));
       }},
      {"bndldepinfo_get, not kept offline", "bndldepinfo_get",
       [unknown](ITelvo10* o, void** out) { return o->bndldepinfo_get(unknown, reinterpret_cast<vs_bndldepinfo_t**>(out)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    hook_calls().clear();
    int sentinel = 0;
    void* out = &sentinel;
    EXPECT_EQ(row.call(o_.get(), &out), E_FAIL);
    EXPECT_EQ(out, &sentinel);
    EXPECT_EQ(hook_calls(), pair(std::string("kfgr__vs_") + row.routine));
    ErrorObject e = take_error();
    ASSERT_TRUE(e.present);
    EXPECT_FALSE(e.description.empty());
    EXPECT_EQ(e.guid, ITelvo::iid);
  }
}

// Older methods run their successor through the object's own interface: one pair of hook
// events under the successor's routine name, whatever the successor answers.
TEST_F(TableRows, OlderMethodsRunTheirSuccessorOnce) {
  vs_id_t frame{}, any{};
  {
    vs_rainfo2list_t* frames = nullptr;
    ASSERT_EQ(o_->rainfo2list_get(&frames), S_OK);
    ASSERT_GT(frames->vs_rainfo2list_t_len, 0u);
    frame = frames->vs_rainfo2list_t_val[0].raid;
    free_copy_vs_rainfo2list_t(frames);
  }
  struct Row {
    const char* method;
    const char* successor;
    std::function<HRESULT(ITelvo10*)> call;  // frees what it is handed
  };
  const std::vector<Row> rows = {
      {"firm_get", "firm3_get",
       [](ITelvo10* o) {
         vs_firm_t* v = nullptr;
         HRESULT hr = o->firm_get(&v);
         if (v) free_copy_vs_firm_t(v);
         return hr;
       }},
      {"firm2_get", "firm3_get",
       [](ITelvo10* o) {
         vs_firm2_t* v = nullptr;
         HRESULT hr = o->firm2_get(&v);
         if (v) free_copy_vs_firm2_t(v);
         return hr;
       }},
      {"firminfo_default", "firminfo3_default",
       [](ITelvo10* o) {
         vs_firminfoarr_t* v = nullptr;
         HRESULT hr = o->firminfo_default(&v);
         if (v) free_copy_vs_firminfoarr_t(v);
         return hr;
       }},
      {"bginfo2list_get", "bginfo3list_get",
       [frame](ITelvo10* o) {
         vs_bginfo2list_t* v = nullptr;
         HRESULT hr = o->bginfo2list_get(frame, &v);
         if (v) free_copy_vs_bginfo2list_t(v);
         return hr;
       }},
      {"bginfo2_get", "bginfo3_get",
       [any](ITelvo10* o) {
         vs_bginfo2_t* v = nullptr;
         HRESULT hr = o->bginfo2_get(any, &v);
         if (v) free_copy_vs_bginfo2_t(v);
         return hr;
       }},
      {"eginfo_get", "eginfo2_get",
       [any](ITelvo10* o) {
         vs_eginfo_t* v = nullptr;
         HRESULT hr = o->eginfo_get(any, &v);
         if (v) free_copy_vs_eginfo_t(v);
         return hr;
       }},
      {"eginfo_find", "eginfo2_find",
       [](ITelvo10* o) {
         vs_tlnrnr_t number{};
         std::memcpy(number.tlnrnr, "100", 3);
         vs_eginfo_t* v = nullptr;
         HRESULT hr = o->eginfo_find(&number, &v);
         if (v) free_copy_vs_eginfo_t(v);
         return hr;
       }},
      {"teamtlninfo_get", "teamtlninfo2_get",
       [](ITelvo10* o) {
         vs_teamtlninfo_get_arg_t arg{};
         vs_teamtlninfo_t* v = nullptr;
         HRESULT hr = o->teamtlninfo_get(&arg, &v);
         if (v) free_copy_vs_teamtlninfo_t(v);
         return hr;
       }},
      {"aktlmanrufeinfo_get", "aktlmanrufeinfo2_get",
       [](ITelvo10* o) {
         vs_aktlmanrufeinfo_t* v = nullptr;
         HRESULT hr = o->aktlmanrufeinfo_get(vs_aktlmid_t{}, &v);
         if (v) free_copy_vs_aktlmanrufeinfo_t(v);
         return hr;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    hook_calls().clear();
    const HRESULT hr = row.call(o_.get());
    EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << std::hex << hr;
    EXPECT_EQ(hook_calls(), pair(std::string("kfgr__vs_") + row.successor));
    take_error();
  }
}

// firm2_set stores through firm3_set: the tenant names arrive, the caller's record stays as it was.
TEST_F(TableRows, Firm2SetStoresThroughFirm3Set) {
  vs_firm2_t* read = nullptr;
  ASSERT_EQ(o_->firm2_get(&read), S_OK);
  vs_firm2_t firm = *read;
  free_copy_vs_firm2_t(read);
  std::memcpy(firm.firms.firmarr[0].name, "Werkstatt", 10);
  const vs_firm2_t before = firm;
  hook_calls().clear();
  vs_bool_t* ok = nullptr;
  ASSERT_EQ(o_->firm2_set(firm, &ok), S_OK);
  ASSERT_NE(ok, nullptr);
  free_copy_vs_bool_t(ok);
  EXPECT_EQ(hook_calls(), pair("kfgr__vs_firm3_set"));
  EXPECT_EQ(std::memcmp(&before, &firm, sizeof firm), 0);
  vs_firm3_t* stored = nullptr;
  ASSERT_EQ(o_->firm3_get(&stored), S_OK);
  EXPECT_STREQ(stored->firms.firmarr[0].name, "Werkstatt");
  EXPECT_EQ(stored->firms.firmarr[0].variante, firm.firms.firmarr[0].variante);
  free_copy_vs_firm3_t(stored);
}

// customerinfo_set marks the object so that its last close reads the customer record back for
// the backup description; an object that never set it does not read it.
TEST_F(OperationsTest, CustomerSetMarksTheObjectForTheBackupDescription) {
  static int reads = 0;
  offline_backend().customerinfo_get = [](ITelvo*, vs_customerinfo_t** out) {
    ++reads;
    vs_customerinfo_t empty{};
    *out = copy_vs_customerinfo_t(&empty);
    return S_OK;
  };
  for (const bool set : {false, true}) {
    SCOPED_TRACE(set ? "customer set" : "customer not set");
    reads = 0;
    ComPtr<ITelvo10> o = offline(base_ + "/db");
    ASSERT_EQ(o->OpenSession2(nullptr), S_OK);
    if (set) {
      vs_customerinfo_t customer{};
      vs_bool_t* out = nullptr;
      o->customerinfo_set(&customer, &out);
      if (out) free_copy_vs_bool_t(out);
      take_error();
    }
    EXPECT_EQ(o->CloseSession(), S_OK);
    EXPECT_EQ(reads, set ? 1 : 0);
  }
}

}  // namespace telvo_test
