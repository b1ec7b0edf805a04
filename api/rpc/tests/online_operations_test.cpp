// The online class's generated operations against the simulator: the stub on the session's
// connection, the hooks, RPC failures, error blocks, copies and the release of every result.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "legacy.h"
#include "operations_fixture.h"
#include "peers/telsim_process.h"
#include "telvo_fill.h"
#include "telvo_prog.h"
#include "telvorpc/test_support.h"

namespace telvo_test {
namespace {

namespace rt = telvorpc::testing;

template <class T>
std::vector<char> encode(bool_t (*proc)(XDR*, T*), T* value) {
  std::vector<char> bytes(xdr_sizeof(reinterpret_cast<xdrproc_t>(proc), value));
  XDR x;
  xdrmem_create(&x, bytes.data(), static_cast<u_int>(bytes.size()), XDR_ENCODE);
  if (!proc(&x, value)) return {'?'};
  return bytes;
}

// The synthetic answer of procedure `proc` to `arg`, as the simulator fills it.
template <class R, class A>
R synthetic(uint32_t proc, bool_t (*xarg)(XDR*, A*), A* arg, void (*fill)(R*, telvofill::Rng&, int)) {
  std::vector<char> bytes = encode(xarg, arg);
  telvofill::Rng r{telvofill::seed_of(proc, bytes.data(), bytes.size())};
  R res;
  std::memset(static_cast<void*>(&res), 0, sizeof res);
  fill(&res, r, 1);
  return res;
}

class OnlineOperations : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    rt::reset_rpc_state();
    rt::set_sleeper([](std::chrono::milliseconds) {});
  }
  void TearDown() override {
    o_ = nullptr;
    rt::reset_rpc_state();
    OperationsTest::TearDown();
  }
  ITelvo10* open(const std::vector<std::string>& args) {
    EXPECT_TRUE(sim_.start(TELSIM_PROGRAM, args)) << sim_.error();
    rt::set_portmapper_ports(sim_.pmap_udp(), sim_.pmap_udp());
    EXPECT_EQ(CTelvoOnline::create_instance(nullptr, ITelvo10::iid, o_.put_void()), S_OK);
    TELVOSESSION2 s{};
    std::strcpy(s.szHostName, "127.0.0.1");
    s.dwTimeout = 200;  // a stalled call ends after 200 ms
    s.uTelvoVersion = 10;
    EXPECT_EQ(o_->OpenSession2(&s), S_OK);
    hook_calls().clear();
    return o_.get();
  }
  peers::TelsimProcess sim_;
  ComPtr<ITelvo10> o_;
};

TEST_F(OnlineOperations, ValueAndStatusRowsHandOutTheSystemsAnswer) {
  ITelvo10* o = open({"--mode", "synthetic"});
  const size_t freed = telvo::testing::freed_rpc_results();
  vs_sastyp_t typ{};
  vs_sasidlist_t* list = nullptr;
  ASSERT_EQ(o->sasidlist_get(typ, &list), S_OK);
  vs_sasidlist_res_t want = synthetic(155, xdr_vs_sastyp_t, &typ, telvofill::fill_vs_sasidlist_res_t);
  EXPECT_EQ(encode(xdr_vs_sasidlist_t, list), encode(xdr_vs_sasidlist_t, &want.vs_sasidlist_res_t_u.value));
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_vs_sasidlist_res_t), reinterpret_cast<char*>(&want));
  free_copy_vs_sasidlist_t(list);
  EXPECT_EQ(hook_calls(), pair("vs_sasidlist_get_10"));

  // Status rows: the system's truth value decides S_OK or S_FALSE; a declared [out] gets null.
  vs_id_t id{};
  vs_bool_res_t truth = synthetic(127, xdr_vs_id_t, &id, telvofill::fill_vs_bool_res_t);
  EXPECT_EQ(o->ra_delete(id), truth.vs_bool_res_t_u.value ? S_OK : S_FALSE);
  vs_customerinfo_t customer{};
  vs_bool_t sentinel = vs_bool_true;
  vs_bool_t* out = &sentinel;
  const HRESULT hr = o->customerinfo_set(&customer, &out);
  EXPECT_TRUE(hr == S_OK || hr == S_FALSE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(telvo::testing::freed_rpc_results(), freed + 3);
}

TEST_F(OnlineOperations, FailuresAreReportedAndEveryResultIsReleasedOnce) {
  ITelvo10* o = open({"--mode", "synthetic", "--refuse", "155", "--stall", "163", "--error", "181,164"});
  size_t freed = telvo::testing::freed_rpc_results();
  vs_sasidlist_t* list = nullptr;
  EXPECT_EQ(o->sasidlist_get(vs_sastyp_t{}, &list), E_NOTIMPL);  // the system does not serve it
  EXPECT_EQ(list, nullptr);
  take_error();
  EXPECT_EQ(telvo::testing::freed_rpc_results(), freed);  // no result came back

  // The error arm: reported, result released, [out] untouched.
  vs_sastlninfo_t info{};
  vs_sastlninfo_t sentinel{};
  vs_sastlninfo_t* back = &sentinel;
  EXPECT_EQ(o->sastlninfo_set(&info, &back), E_FAIL);
  EXPECT_EQ(back, &sentinel);
  EXPECT_TRUE(take_error().present);
  EXPECT_EQ(telvo::testing::freed_rpc_results(), ++freed);
  vs_tavkninfo_t tavkn{};
  vs_id_t* created = nullptr;
  EXPECT_EQ(o->tavkn_create(&tavkn, &created), E_FAIL);
  EXPECT_EQ(created, nullptr);
  ErrorObject e = take_error();
  ASSERT_TRUE(e.present);
  EXPECT_EQ(e.description, "tavkn_create refused by the telephone system");
  EXPECT_EQ(telvo::testing::freed_rpc_results(), ++freed);

  // A copy that cannot be made: null, E_FAIL, and the result is still released.
  vs_id_t bg{};
  vs_ulist_t* cand = nullptr;
  telvo::testing::fail_task_alloc_at(0);
  EXPECT_EQ(o->bgnrlist_get_cand(bg, &cand), E_FAIL);
  telvo::testing::fail_task_alloc_at(SIZE_MAX);
  EXPECT_EQ(cand, nullptr);
  EXPECT_EQ(telvo::testing::freed_rpc_results(), ++freed);

  // Last, since the stalled answer arrives late: no answer in time is a failure with the RPC text.
  vs_sastlninfolist_t* tln = nullptr;
  EXPECT_EQ(o->sastlninfolist_get(vs_id_t{}, &tln), E_FAIL);  // no answer in time
  EXPECT_EQ(tln, nullptr);
  e = take_error();
  ASSERT_TRUE(e.present);
  EXPECT_EQ(e.description.rfind("vs_sastlninfolist_get_10", 0), 0u) << e.description;
  EXPECT_EQ(telvo::testing::freed_rpc_results(), freed);  // no result came back
  std::vector<std::string> want = pair("vs_sasidlist_get_10");
  for (const char* n : {"vs_sastlninfo_set_10", "vs_tavkn_create_10", "vs_bgnrlist_get_cand_10", "vs_sastlninfolist_get_10"})
    for (auto& s : pair(n)) want.push_back(s);
  EXPECT_EQ(hook_calls(), want);
}


// Older methods online: the successor gets the converted record, the caller the converted answer.
TEST_F(OnlineOperations, AdaptersConvertBothWays) {
  ITelvo10* o = open({"--mode", "synthetic"});
  vs_eginfo_t older{};
  older.annr = 2;
  older.eginfodect.ppnr = 5;
  vs_eginfo_t* back = nullptr;
  ASSERT_EQ(o->eginfo_set(&older, &back), S_OK);
  EXPECT_EQ(hook_calls(), pair("vs_eginfo2_set_10"));
  // The simulator's answer is seeded by the argument it received: predict it from the record
  // the successor should have been given.
  vs_eginfo2_t sent{};
  sent.annr = 2;
  sent.eginfodect2.ppnr = 5;
  sent.eginfodect2.flags = 7;
  sent.flags = 0xFBFF;
  vs_eginfo2_res_t answer = synthetic(533, xdr_vs_eginfo2_t, &sent, telvofill::fill_vs_eginfo2_res_t);
  vs_eginfo_t want{};
  convert(&want, &answer.vs_eginfo2_res_t_u.value);
  EXPECT_EQ(encode(xdr_vs_eginfo_t, back), encode(xdr_vs_eginfo_t, &want));
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_vs_eginfo2_res_t), reinterpret_cast<char*>(&answer));
  free_copy_vs_eginfo_t(back);

  // firm_get: two adapters deep, one remote call.
  hook_calls().clear();
  vs_firm_t* firm = nullptr;
  ASSERT_EQ(o->firm_get(&firm), S_OK);
  EXPECT_EQ(hook_calls(), pair("vs_firm3_get_10"));
  free_copy_vs_firm_t(firm);

  // The older record cannot be had: E_OUTOFMEMORY where the table says so, else E_FAIL.
  vs_id_t id{};
  vs_bginfo3_t* newer = nullptr;
  telvo::testing::count_task_allocs();
  ASSERT_EQ(o->bginfo3_get(id, &newer), S_OK);
  const size_t bg_allocs = telvo::testing::task_allocs();
  free_copy_vs_bginfo3_t(newer);
  vs_bginfo_t* bg = reinterpret_cast<vs_bginfo_t*>(&id);
  telvo::testing::fail_task_alloc_at(bg_allocs);
  EXPECT_EQ(o->bginfo_get(id, &bg), E_OUTOFMEMORY);
  EXPECT_EQ(bg, nullptr);
  vs_sasinfo2_t* sas2 = nullptr;
  telvo::testing::count_task_allocs();
  ASSERT_EQ(o->sasinfo2_get(id, &sas2), S_OK);
  const size_t sas_allocs = telvo::testing::task_allocs();
  free_copy_vs_sasinfo2_t(sas2);
  vs_sasinfo_t* sas = nullptr;
  telvo::testing::fail_task_alloc_at(sas_allocs);
  EXPECT_EQ(o->sasinfo_get(id, &sas), E_FAIL);
  EXPECT_EQ(sas, nullptr);
  telvo::testing::fail_task_alloc_at(SIZE_MAX);

  // The voice-mail search online: the successor's entries without their version.
  vs_cookie_t cookie{};
  vs_ivmsearchinfolistinfo_t* found = nullptr;
  ASSERT_EQ(o->ivmsearch_next(&cookie, 3u, &found), S_OK);
  vs_ivmsearchinfolistinfo2_t* found2 = nullptr;
  ASSERT_EQ(o->ivmsearch_next2(&cookie, 3u, &found2), S_OK);
  ASSERT_EQ(found->ivminfolist.vs_ivminfolist_t_len, found2->ivminfolist.vs_ivminfo2list_t_len);
  EXPECT_EQ(found->n, found2->n);
  for (u_int k = 0; k < found2->ivminfolist.vs_ivminfo2list_t_len; ++k) {
    vs_ivminfo_t e{};
    ASSERT_TRUE(convert(&e, &found2->ivminfolist.vs_ivminfo2list_t_val[k]));
    EXPECT_EQ(encode(xdr_vs_ivminfo_t, &e), encode(xdr_vs_ivminfo_t, &found->ivminfolist.vs_ivminfolist_t_val[k]));
    release(&e);
  }
  free_copy_vs_ivmsearchinfolistinfo_t(found);
  free_copy_vs_ivmsearchinfolistinfo2_t(found2);
}

}  // namespace
}  // namespace telvo_test
