// The online class's generated operations against the simulator: the stub on the session's
// connection, the hooks, RPC failures, error blocks, copies and the release of every result.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cache_store.h"
#include "legacy.h"
#include "operations_fixture.h"
#include "peers/telsim_process.h"
#include "sip_account_names_scenario.h"
#include "sip_lines_scenario.h"
#include "platform/paths.h"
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

// The synthetic answer of a procedure that takes no argument.
template <class R>
R synthetic_void(uint32_t proc, void (*fill)(R*, telvofill::Rng&, int)) {
  telvofill::Rng r{telvofill::seed_of(proc, nullptr, 0)};
  R res;
  std::memset(static_cast<void*>(&res), 0, sizeof res);
  fill(&res, r, 1);
  return res;
}

// The simulator's answer is seeded by what the stub sent: an answer equal to the prediction from
// the intended argument shows that argument went out (a pointer or a lost field would not).
TEST_F(OnlineOperations, ArgumentsGoOutAsTheirRecordAndAnswersComeBack) {
  ITelvo10* o = open({"--mode", "synthetic"});
  // time_set sends the value its pointer names; the system's truth value gives S_OK or S_FALSE.
  for (unsigned int v : {0u, 1u, 7u, 1000u, 86399u, 0x7fffffffu, 0xfffffffeu, 0xffffffffu}) {
    SCOPED_TRACE(v);
    unsigned int value = v;
    vs_bool_res_t truth = synthetic(229, xdr_u_int, &v, telvofill::fill_vs_bool_res_t);
    hook_calls().clear();
    EXPECT_EQ(o->time_set(&value), truth.vs_bool_res_t_u.value ? S_OK : S_FALSE);
    EXPECT_EQ(hook_calls(), pair("vs_time_set_10"));
  }
  unsigned int* now = nullptr;
  ASSERT_EQ(o->time_get(&now), S_OK);
  ASSERT_NE(now, nullptr);
  vs_uint_res_t clock = synthetic_void(228, telvofill::fill_vs_uint_res_t);
  EXPECT_EQ(*now, clock.vs_uint_res_t_u.value);
  CoTaskMemFree(now);

  // The text goes out as the string itself.
  for (const char* text : {"", "x", "ein Text der Anlage"}) {
    SCOPED_TRACE(text);
    vs_lpstr_t arg = const_cast<char*>(text);
    vs_bool_res_t truth = synthetic(425, xdr_vs_lpstr_t, &arg, telvofill::fill_vs_bool_res_t);
    EXPECT_EQ(o->trace(text), truth.vs_bool_res_t_u.value ? S_OK : S_FALSE);
    truth = synthetic(426, xdr_vs_lpstr_t, &arg, telvofill::fill_vs_bool_res_t);
    EXPECT_EQ(o->el_report(text), truth.vs_bool_res_t_u.value ? S_OK : S_FALSE);
  }

  // Procedures without an argument.
  vs_bool_res_t cancel = synthetic_void(424, telvofill::fill_vs_bool_res_t);
  EXPECT_EQ(o->backup_cancel(), cancel.vs_bool_res_t_u.value ? S_OK : S_FALSE);
  vs_quickinfo_t* quick = nullptr;
  ASSERT_EQ(o->quickinfo_get(&quick), S_OK);
  vs_quickinfo_res_t quick_want = synthetic_void(1068, telvofill::fill_vs_quickinfo_res_t);
  EXPECT_EQ(encode(xdr_vs_quickinfo_t, quick), encode(xdr_vs_quickinfo_t, &quick_want.vs_quickinfo_res_t_u.value));
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_vs_quickinfo_res_t), reinterpret_cast<char*>(&quick_want));
  free_copy_vs_quickinfo_t(quick);

  // Two [in] values travel as one argument record, in their order.
  vs_sessionperminfo_get_args_t perm{};
  perm.uid.id[0] = 9;
  perm.apptyp = static_cast<vs_apptyp_t>(2);
  vs_sessionperminfo_t* got = nullptr;
  ASSERT_EQ(o->sessionperminfo_get(perm.uid, perm.apptyp, &got), S_OK);
  vs_sessionperminfo_res_t perm_want =
      synthetic(1010, xdr_vs_sessionperminfo_get_args_t, &perm, telvofill::fill_vs_sessionperminfo_res_t);
  EXPECT_EQ(encode(xdr_vs_sessionperminfo_t, got),
            encode(xdr_vs_sessionperminfo_t, &perm_want.vs_sessionperminfo_res_t_u.value));
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_vs_sessionperminfo_res_t), reinterpret_cast<char*>(&perm_want));
  free_copy_vs_sessionperminfo_t(got);

  vs_swschalter3_set_args_t sw{};
  sw.bndlid.id[1] = 4;
  std::memset(&sw.swschalter3, 0, sizeof sw.swschalter3);
  vs_swschalter3_t* stored = nullptr;
  ASSERT_EQ(o->swschalter3_set(sw.bndlid, &sw.swschalter3, &stored), S_OK);
  vs_swschalter3_res_t sw_want =
      synthetic(1063, xdr_vs_swschalter3_set_args_t, &sw, telvofill::fill_vs_swschalter3_res_t);
  EXPECT_EQ(encode(xdr_vs_swschalter3_t, stored), encode(xdr_vs_swschalter3_t, &sw_want.vs_swschalter3_res_t_u.value));
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_vs_swschalter3_res_t), reinterpret_cast<char*>(&sw_want));
  free_copy_vs_swschalter3_t(stored);

  // ivminfo_get runs ivminfo2_get once and hands out its record in the older layout.
  vs_id_t box{};
  box.id[0] = 3;
  hook_calls().clear();
  vs_ivminfo_t* older = nullptr;
  ASSERT_EQ(o->ivminfo_get(box, &older), S_OK);
  EXPECT_EQ(hook_calls(), pair("vs_ivminfo2_get_10"));
  vs_ivminfo2_res_t newer = synthetic(745, xdr_vs_id_t, &box, telvofill::fill_vs_ivminfo2_res_t);
  vs_ivminfo_t want{};
  ASSERT_TRUE(convert(&want, &newer.vs_ivminfo2_res_t_u.value));
  EXPECT_EQ(encode(xdr_vs_ivminfo_t, older), encode(xdr_vs_ivminfo_t, &want));
  release(&want);
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_vs_ivminfo2_res_t), reinterpret_cast<char*>(&newer));
  free_copy_vs_ivminfo_t(older);
}

// The text the class reports for the error block that the simulator sends to `arg`.
template <class R, class A>
std::string error_text(uint32_t proc, bool_t (*xarg)(XDR*, A*), A* arg, void (*fill)(R*, telvofill::Rng&, int),
                       bool_t (*xres)(XDR*, R*), const kfgr_errorinfo_t& (*block)(const R&)) {
  std::vector<char> bytes = encode(xarg, arg);
  telvofill::Rng r{telvofill::seed_of(proc, bytes.data(), bytes.size())};
  R res;
  std::memset(static_cast<void*>(&res), 0, sizeof res);
  fill(&res, r, 0);
  std::string text = telvo::FormatKfgrError(&block(res)).value_or("");
  xdr_free(reinterpret_cast<xdrproc_t>(xres), reinterpret_cast<char*>(&res));
  return text;
}

// An error block or a procedure the system does not serve: the HRESULT of the failure, the
// error object (with the catalogue text of the block's message number), and the caller's [out]
// variable as it was, also through the older methods, which convert nothing.
// The later interfaces go out as procedure 3000 + slot; a null optional id goes out as zero.
TEST_F(OnlineOperations, LaterRowsCallTheirOwnProcedures) {
  ITelvo10* o = open({"--mode", "synthetic"});
  ComPtr<ITelvo15> later;
  ASSERT_EQ(o->QueryInterface(ITelvo15::iid, later.put_void()), S_OK);
  vs_id_t template_id{{1, 2, 3, 4}};
  struct Case {
    vs_id_t* templ;
    vs_id_t* nc;
    vs_iphwinfo4_default2_args_t sent;
  } cases[] = {
      {nullptr, nullptr, {static_cast<vs_iphwtyp_t>(16), vs_id_t{}, vs_id_t{}}},
      {&template_id, nullptr, {static_cast<vs_iphwtyp_t>(16), template_id, vs_id_t{}}},
  };
  for (Case& c : cases) {
    vs_iphwinfo4_res_t want =
        synthetic(3853, xdr_vs_iphwinfo4_default2_args_t, &c.sent, telvofill::fill_vs_iphwinfo4_res_t);
    hook_calls().clear();
    vs_iphwinfo4_t* got = nullptr;
    ASSERT_EQ(later->iphwinfo4_default2(static_cast<vs_iphwtyp_t>(16), c.templ, c.nc, &got), S_OK);
    EXPECT_EQ(hook_calls(), pair("vs_iphwinfo4_default2_10"));
    EXPECT_EQ(encode(xdr_vs_iphwinfo4_t, got), encode(xdr_vs_iphwinfo4_t, &want.vs_iphwinfo4_res_t_u.value));
    free_copy_vs_iphwinfo4_t(got);
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_vs_iphwinfo4_res_t), reinterpret_cast<char*>(&want));
  }
  vs_quickinfo3_t* quick = nullptr;
  ASSERT_EQ(later->quickinfo3_get(&quick), S_OK);
  vs_quickinfo3_res_t quick_want = synthetic_void(3893, telvofill::fill_vs_quickinfo3_res_t);
  EXPECT_EQ(encode(xdr_vs_quickinfo3_t, quick), encode(xdr_vs_quickinfo3_t, &quick_want.vs_quickinfo3_res_t_u.value));
  free_copy_vs_quickinfo3_t(quick);
}

// The users a telephone may take on its lines, asked of the simulator of release 6.2 (routines
// mode: the offline database's routines behind the procedures), as the offline class answers.
TEST_F(OnlineOperations, ATelephoneIsOfferedTheSipUsersNoOtherTelephoneHas) {
  ITelvo10* o = open({"--mode", "routines", "--db", base_ + "/sim", "--versions", "10-15", "--release", "6.2",
                      "--country", "49", "--language", "1", "--base", "10", "--systype", "1"});
  ComPtr<ITelvo15> later;
  ASSERT_EQ(o->QueryInterface(ITelvo15::iid, later.put_void()), S_OK);
  sip_lines::run(later.get());
}

// A SIP account's user name of 64 characters written through the later record on the simulator
// of release 6.2 (routines mode), read back whole over another connection.
TEST_F(OnlineOperations, ASipAccountKeepsItsWholeUserName) {
  ITelvo10* o = open({"--mode", "routines", "--db", base_ + "/sim", "--versions", "10-15", "--release", "6.2",
                      "--country", "49", "--language", "1", "--base", "10", "--systype", "1"});
  ComPtr<ITelvo15> later;
  ASSERT_EQ(o->QueryInterface(ITelvo15::iid, later.put_void()), S_OK);
  sip_account_names::run(later.get(), [&](const std::function<void(ITelvo15*)>& look) {
    ComPtr<ITelvo10> second;
    ASSERT_EQ(CTelvoOnline::create_instance(nullptr, ITelvo10::iid, second.put_void()), S_OK);
    TELVOSESSION2 s{};
    std::strcpy(s.szHostName, "127.0.0.1");
    s.dwTimeout = 2000;
    s.uTelvoVersion = 10;
    ASSERT_EQ(second->OpenSession2(&s), S_OK);
    ComPtr<ITelvo15> t;
    ASSERT_EQ(second->QueryInterface(ITelvo15::iid, t.put_void()), S_OK);
    look(t.get());
    t = nullptr;
    second->CloseSession();
  });
}

// A terminal read or written through a later record on the simulator of release 6.2: the
// cache hands out the record the system answered, not the one an earlier list left there, as
// the hardware folder reads its row back from the cache right after OK.
TEST_F(OnlineOperations, LaterTerminalRecordsLeaveTheSystemsAnswerInTheCache) {
  ITelvo10* o = open({"--mode", "routines", "--db", base_ + "/sim", "--versions", "10-15", "--release", "6.2",
                      "--country", "49", "--language", "1", "--base", "10", "--systype", "1"});
  ComPtr<ITelvo15> later;
  ASSERT_EQ(o->QueryInterface(ITelvo15::iid, later.put_void()), S_OK);
  // An analogue terminal on the first port of the analogue module in slot 3, made as the
  // hardware folder makes one.
  vs_eginfo2_t first{};
  {
    vs_rainfo2list_t* frames = nullptr;
    ASSERT_EQ(o->rainfo2list_get(&frames), S_OK);
    ASSERT_GE(frames->vs_rainfo2list_t_len, 1u);
    const vs_id_t frame = frames->vs_rainfo2list_t_val[0].raid;
    free_copy_vs_rainfo2list_t(frames);
    vs_bginfo3list_t* modules = nullptr;
    ASSERT_EQ(o->bginfo3list_get(frame, &modules), S_OK);
    vs_id_t analogue{};
    for (u_int i = 0; i < modules->vs_bginfo3list_t_len; ++i)
      if (modules->vs_bginfo3list_t_val[i].ebplnr == 3) analogue = modules->vs_bginfo3list_t_val[i].bgid;
    free_copy_vs_bginfo3list_t(modules);
    vs_eginfo2_t* proposed = nullptr;
    ASSERT_EQ(o->eg_default2(analogue, 1, static_cast<vs_egtyp_t>(13), &proposed), S_OK);
    vs_eginfo2_t* made = nullptr;
    ASSERT_EQ(o->eg_create2(proposed, &made), S_OK);
    first = *made;
    free_copy_vs_eginfo2_t(proposed);
    free_copy_vs_eginfo2_t(made);
  }
  ComPtr<ITelvoCache2> cache;
  ASSERT_EQ(CTelvoCache::create_instance(nullptr, ITelvoCache2::iid, cache.put_void()), S_OK);
  const auto name_of = [](const vs_tlnname_t& n) { return std::string(n.tlnname, strnlen(n.tlnname, sizeof n.tlnname)); };
  const auto cached_name = [&](const vs_id_t& id) {
    vs_eginfo2_t* held = nullptr;
    if (cache->eginfo2_get(id, &held) != S_OK || !held) return std::string("(none)");
    const std::string name = name_of(held->username);
    free_copy_vs_eginfo2_t(held);
    return name;
  };
  const auto named = [](vs_tlnname_t& n, const char* text) {
    std::memset(n.tlnname, 0, sizeof n.tlnname);
    std::memcpy(n.tlnname, text, std::strlen(text));
  };
  const auto read5 = [&] {
    vs_eginfo5_t* got = nullptr;
    EXPECT_EQ(later->eginfo5_get(first.egid, &got), S_OK);
    vs_eginfo5_t r = got ? *got : vs_eginfo5_t{};
    free_copy_vs_eginfo5_t(got);
    return r;
  };
  struct Row {
    const char* what;
    std::function<std::string()> call;  // the user name in the system's answer
  };
  const std::vector<Row> rows = {
      {"eginfo5_set",
       [&] {
         vs_eginfo5_t r = read5();
         named(r.username, "Fuenf");
         vs_eginfo5_t* stored = nullptr;
         EXPECT_EQ(later->eginfo5_set(&r, &stored), S_OK);
         const std::string name = stored ? name_of(stored->username) : "";
         free_copy_vs_eginfo5_t(stored);
         return name;
       }},
      {"eginfo4_set",
       [&] {
         vs_eginfo4_t* got = nullptr;
         EXPECT_EQ(later->eginfo4_get(first.egid, &got), S_OK);
         vs_eginfo4_t r = got ? *got : vs_eginfo4_t{};
         free_copy_vs_eginfo4_t(got);
         named(r.username, "Vier");
         vs_eginfo4_t* stored = nullptr;
         EXPECT_EQ(later->eginfo4_set(&r, &stored), S_OK);
         const std::string name = stored ? name_of(stored->username) : "";
         free_copy_vs_eginfo4_t(stored);
         return name;
       }},
      {"eginfo5_get", [&] { return name_of(read5().username); }},
      {"eginfo4_get",
       [&] {
         vs_eginfo4_t* got = nullptr;
         EXPECT_EQ(later->eginfo4_get(first.egid, &got), S_OK);
         const std::string name = got ? name_of(got->username) : "";
         free_copy_vs_eginfo4_t(got);
         return name;
       }},
      {"eginfo3_get",
       [&] {
         vs_eginfo3_t* got = nullptr;
         EXPECT_EQ(later->eginfo3_get(first.egid, &got), S_OK);
         const std::string name = got ? name_of(got->username) : "";
         free_copy_vs_eginfo3_t(got);
         return name;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // What an earlier list left in the cache, older than the system's record.
    vs_eginfo2_t stale = first;
    named(stale.username, "Alt");
    telvo::cache_store().StoreEgInfo2(stale);
    const std::string answered = row.call();
    ASSERT_FALSE(answered.empty());
    EXPECT_NE(answered, "Alt");
    EXPECT_EQ(cached_name(first.egid), answered);
    EXPECT_EQ(cached_name(vs_id_t{}), answered) << "the latest terminal";
  }
  // A lock cleared: the cache holds the state the system answered (a release requested), not
  // the lock an earlier list showed.
  {
    vs_eginfo2_t locked = first;
    locked.status.btzus = VS_BTZUS_GESPERRT;
    telvo::cache_store().StoreEgInfo2(locked);
    vs_eginfo5_t r = read5();
    r.status.btzus = VS_BTZUS_NICHT_GESPERRT;
    vs_eginfo5_t* stored = nullptr;
    ASSERT_EQ(later->eginfo5_set(&r, &stored), S_OK);
    const vs_btzus_t answered = stored->status.btzus;
    free_copy_vs_eginfo5_t(stored);
    EXPECT_EQ(answered, VS_BTZUS_FREIGABE);
    vs_eginfo2_t* held = nullptr;
    ASSERT_EQ(cache->eginfo2_get(first.egid, &held), S_OK);
    EXPECT_EQ(held->status.btzus, answered);
    free_copy_vs_eginfo2_t(held);
  }
  // The written name is the system's: a new connection reads it.
  o_ = nullptr;
  EXPECT_EQ(CTelvoOnline::create_instance(nullptr, ITelvo10::iid, o_.put_void()), S_OK);
  TELVOSESSION2 s{};
  std::strcpy(s.szHostName, "127.0.0.1");
  s.dwTimeout = 2000;
  s.uTelvoVersion = 10;
  ASSERT_EQ(o_->OpenSession2(&s), S_OK);
  vs_eginfo2_t* again = nullptr;
  ASSERT_EQ(o_->eginfo2_get(first.egid, &again), S_OK);
  EXPECT_EQ(name_of(again->username), "Vier");
  free_copy_vs_eginfo2_t(again);
}

TEST_F(OnlineOperations, FailuresLeaveTheOutVariableAsItWas) {
  ITelvo10* o = open({"--mode", "synthetic", "--error", "751,1257,750,745", "--refuse", "1027"});
  int sentinel = 0;
  struct Row {
    const char* what;
    const char* procedure;
    HRESULT want;
    std::string text;  // for an error block
    std::function<HRESULT(ITelvo10*, void**)> call;
  };
  vs_id_t id{};
  id.id[2] = 5;
  vs_ivmsearch_next2_args_t next{};
  next.anz = 3;
  const std::vector<Row> rows = {
      {"egeinst5_get", "vs_egeinst5_get_10", E_FAIL,
       error_text<vs_egeinst5_res_t, vs_id_t>(751, xdr_vs_id_t, &id, telvofill::fill_vs_egeinst5_res_t, xdr_vs_egeinst5_res_t,
                                             [](const vs_egeinst5_res_t& r) -> const kfgr_errorinfo_t& {
                                               return r.vs_egeinst5_res_t_u.errorinfo;
                                             }),
       [id](ITelvo10* o, void** out) { return o->egeinst5_get(id, reinterpret_cast<vs_egeinst5_t**>(out)); }},
      {"egbeistinfo_get", "vs_egbeistinfo_get_10", E_FAIL,
       error_text<vs_egbeistinfo_res_t, vs_id_t>(1257, xdr_vs_id_t, &id, telvofill::fill_vs_egbeistinfo_res_t, xdr_vs_egbeistinfo_res_t,
                                                [](const vs_egbeistinfo_res_t& r) -> const kfgr_errorinfo_t& {
                                                  return r.vs_egbeistinfo_res_t_u.errorinfo;
                                                }),
       [id](ITelvo10* o, void** out) { return o->egbeistinfo_get(id, reinterpret_cast<vs_egbeistinfo_t**>(out)); }},
      {"ivmsearch_next", "vs_ivmsearch2_next_10", E_FAIL,
       error_text<vs_ivmsearchinfolistinfo2_res_t, vs_ivmsearch_next2_args_t>(
           750, xdr_vs_ivmsearch_next2_args_t, &next, telvofill::fill_vs_ivmsearchinfolistinfo2_res_t, xdr_vs_ivmsearchinfolistinfo2_res_t,
           [](const vs_ivmsearchinfolistinfo2_res_t& r) -> const kfgr_errorinfo_t& {
             return r.vs_ivmsearchinfolistinfo2_res_t_u.errorinfo;
           }),
       [](ITelvo10* o, void** out) {
         vs_cookie_t cookie{};
         return o->ivmsearch_next(&cookie, 3u, reinterpret_cast<vs_ivmsearchinfolistinfo_t**>(out));
       }},
      {"ivminfo_get", "vs_ivminfo2_get_10", E_FAIL,
       error_text<vs_ivminfo2_res_t, vs_id_t>(745, xdr_vs_id_t, &id, telvofill::fill_vs_ivminfo2_res_t, xdr_vs_ivminfo2_res_t,
                                             [](const vs_ivminfo2_res_t& r) -> const kfgr_errorinfo_t& {
                                               return r.vs_ivminfo2_res_t_u.errorinfo;
                                             }),
       [id](ITelvo10* o, void** out) { return o->ivminfo_get(id, reinterpret_cast<vs_ivminfo_t**>(out)); }},
      {"bg_reset3 not served", "vs_bg_reset3_10", E_NOTIMPL, "",
       [id](ITelvo10* o, void** out) { return o->bg_reset3(id, reinterpret_cast<vs_bginfo3_t**>(out)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    hook_calls().clear();
    take_error();
    void* out = &sentinel;
    EXPECT_EQ(row.call(o, &out), row.want);
    EXPECT_EQ(out, &sentinel);
    EXPECT_EQ(hook_calls(), pair(row.procedure));
    ErrorObject e = take_error();
    ASSERT_TRUE(e.present);
    if (row.want == E_FAIL) {
      EXPECT_EQ(e.description, row.text);
    }
  }
}

// A status row of the online class that declares an [out] truth value: the system's truth value
// for the zeroed argument decides S_OK or S_FALSE, one pair of hook events, and the [out] gets
// null (never the caller's stale pointer, never a block the caller did not expect).
struct StatusRow {
  std::string method;
  HRESULT want;
  std::function<HRESULT(ITelvo10*, vs_bool_t**)> call;
};

template <class T, class I>
StatusRow status_row(const char* method, uint32_t proc, bool_t (*xarg)(XDR*, T*), HRESULT (I::*m)(T*, vs_bool_t**)) {
  T arg;
  std::memset(static_cast<void*>(&arg), 0, sizeof arg);
  vs_bool_res_t truth = synthetic(proc, xarg, &arg, telvofill::fill_vs_bool_res_t);
  return {method, truth.vs_bool_res_t_u.value ? S_OK : S_FALSE, [m, arg](ITelvo10* o, vs_bool_t** out) mutable {
            return (o->*m)(&arg, out);
          }};
}

template <class T, class I>
StatusRow status_row(const char* method, uint32_t proc, bool_t (*xarg)(XDR*, T*), HRESULT (I::*m)(T, vs_bool_t**)) {
  T arg;
  std::memset(static_cast<void*>(&arg), 0, sizeof arg);
  vs_bool_res_t truth = synthetic(proc, xarg, &arg, telvofill::fill_vs_bool_res_t);
  return {method, truth.vs_bool_res_t_u.value ? S_OK : S_FALSE,
          [m, arg](ITelvo10* o, vs_bool_t** out) { return (o->*m)(arg, out); }};
}

TEST_F(OnlineOperations, StatusRowsWithATruthValueAnswerByTheSystemsTruth) {
  ITelvo10* o = open({"--mode", "synthetic"});
  const std::vector<StatusRow> rows = {
      status_row("customerinfo_set", 84, xdr_vs_customerinfo_t, &ITelvo10::customerinfo_set),
      status_row("notification_set", 96, xdr_vs_notification_set_arg_t, &ITelvo10::notification_set),
      status_row("tbeinfo_add", 200, xdr_vs_tbeinfo_t, &ITelvo10::tbeinfo_add),
      status_row("tbeinfo_clear", 201, xdr_vs_tbeinfo_t, &ITelvo10::tbeinfo_clear),
      status_row("tbeinfo_set", 203, xdr_vs_tbeinfo_t, &ITelvo10::tbeinfo_set),
      status_row("lminfolist_set", 217, xdr_vs_lminfolist_t, &ITelvo10::lminfolist_set),
      status_row("lminfo_set", 11, xdr_vs_lminfo_t, &ITelvo10::lminfo_set),
      status_row("variantennamelist_set", 391, xdr_vs_variantennamelist_set_arg_t, &ITelvo10::variantennamelist_set),
      status_row("varianten_set", 394, xdr_vs_varianten_set_arg_t, &ITelvo10::varianten_set),
      status_row("tainfo_unset", 179, xdr_vs_id_t, &ITelvo10::tainfo_unset),
      status_row("errormsgseverity_set", 407, xdr_vs_errorlogsev_t, &ITelvo10::errormsgseverity_set),
      status_row("errormsgsearch_end", 69, xdr_vs_cookie_t, &ITelvo10::errormsgsearch_end),
      status_row("lcrholi_create", 379, xdr_vs_lcrholiinfo_t, &ITelvo10::lcrholi_create),
      status_row("lcrholi_delete", 380, xdr_vs_lcrholiinfo_t, &ITelvo10::lcrholi_delete),
      status_row("lcrprov_delete", 383, xdr_vs_lcrprovinfo_t, &ITelvo10::lcrprov_delete),
      status_row("lcrarearnr_delete", 387, xdr_vs_lcrarearnrinfo_t, &ITelvo10::lcrarearnr_delete),
      status_row("lcrtime_create", 389, xdr_vs_lcrtimeinfo_t, &ITelvo10::lcrtime_create),
      status_row("lcrtime_set", 419, xdr_vs_lcrtimeinfo_t, &ITelvo10::lcrtime_set),
      status_row("lcrtime_delete", 390, xdr_vs_lcrtimeinfo_t, &ITelvo10::lcrtime_delete),
      status_row("servicernrinfovec_set", 453, xdr_vs_servicernrinfovec_t, &ITelvo10::servicernrinfovec_set),
      status_row("pw_set", 498, xdr_vs_pw_set_arg_t, &ITelvo10::pw_set),
      status_row("tainfo2_set", 590, xdr_vs_tainfo2_t, &ITelvo10::tainfo2_set),
      status_row("berinfo2list_set", 609, xdr_vs_berinfo2list_set_arg_t, &ITelvo10::berinfo2list_set),
      status_row("arsareaid_delete", 628, xdr_vs_id_t, &ITelvo10::arsareaid_delete),
      status_row("arsrule_set", 624, xdr_vs_arsruleinfo_t, &ITelvo10::arsrule_set),
      status_row("pagingallg_set", 630, xdr_vs_pagingallg_t, &ITelvo10::pagingallg_set),
      status_row("mfssearch_end", 902, xdr_vs_cookie_t, &ITelvo10::mfssearch_end),
      status_row("mfsinfo_set", 903, xdr_vs_mfsinfo_t, &ITelvo10::mfsinfo_set),
      status_row("arsarearnr_delete", 622, xdr_vs_id_t, &ITelvo10::arsarearnr_delete),
      status_row("awakeivm_delete", 916, xdr_vs_language_t, &ITelvo10::awakeivm_delete),
      status_row("arsarearnr2_delete", 922, xdr_vs_arsarearnrinfo2_t, &ITelvo10::arsarearnr2_delete),
      status_row("serviceparameter2_set", 1222, xdr_vs_serviceparameter2_t, &ITelvo10::serviceparameter2_set),
      status_row("vtoptionmask_set2", 1261, xdr_vs_vtoptionmask_t, &ITelvo10::vtoptionmask_set2),
  };
  size_t yes = 0;
  for (const StatusRow& row : rows) {
    SCOPED_TRACE(row.method);
    hook_calls().clear();
    vs_bool_t sentinel = vs_bool_true;
    vs_bool_t* out = &sentinel;
    EXPECT_EQ(row.call(o, &out), row.want);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(hook_calls(), pair("vs_" + row.method + "_10"));
    EXPECT_FALSE(take_error().present);
    yes += row.want == S_OK;
  }
  // The seeded answers hold both truth values, so the table tells the two apart.
  EXPECT_GT(yes, 0u);
  EXPECT_LT(yes, rows.size());
}

// A login name longer than a login name can be is refused before the system is asked, with the
// offline class's code and text; a name that fits is the system's to answer.
TEST_F(OnlineOperations, ALoginNameTooLongIsRefusedAsOfflineBeforeTheSystemIsAsked) {
  const std::string db = platform::make_temp_dir("telvo-online-users");
  ASSERT_FALSE(db.empty());
  ITelvo10* o = open({"--mode", "routines", "--db", db + "/sim", "--country", "1", "--language", "1", "--base", "100"});
  ComPtr<ITelvo13> later;
  ASSERT_EQ(o->QueryInterface(ITelvo13::iid, later.put_void()), S_OK);
  take_error();
  vs_id_t* id = nullptr;
  EXPECT_EQ(later->userid_get("administr", &id), E_INVALIDARG);
  EXPECT_EQ(id, nullptr);
  EXPECT_TRUE(hook_calls().empty());
  ErrorObject e = take_error();
  ASSERT_TRUE(e.present);
  EXPECT_EQ(e.description, "userid_get: the login name is longer than 8 characters");
  EXPECT_EQ(later->userid_get("admin", &id), S_OK);
  EXPECT_EQ(hook_calls(), pair("vs_userid_get_10"));
  ASSERT_NE(id, nullptr);
  platform::com::CoTaskMemFree(id);
  later = nullptr;
  o_ = nullptr;
  sim_.stop();
  platform::remove_tree(db);
}

}  // namespace
}  // namespace telvo_test
