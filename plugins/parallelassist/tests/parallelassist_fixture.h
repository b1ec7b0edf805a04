// Common set-up of the parallel-terminal wizard tests: an online system whose FakeTelvo holds a
// numbering plan (read 5 at a time), terminal records by id, the numbers in use and the answers
// of eg_parallelable, and logs every terminal write ("<id> <number>").
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/scripted_host.h"

namespace parallelassist_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;

// Text longer than the field is cut at N bytes, and text of exactly N bytes leaves no terminating
// zero, so read such a field back with str().
template <size_t N>
void fill(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}
// strnlen stops at N, so a field filled to its last byte is read whole without running into the
// next one.
template <size_t N>
std::string str(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The handlers set in SetUp look up the data members at call time, so a test may change them
// between calls, even while a sheet is open, as with fail_write between two presses of Finish.
class WizardTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    // Read just once, here: a test that wants no scripted host must clear the flag before SetUp
    // runs.
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(9, release), S_OK);
    TelvoAnswers a;
    a.chain = 10;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // A parameter missing from params answers 4.
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned int** out) {
      auto it = params.find(p);
      return *out = task_copy(it == params.end() ? 4u : it->second), S_OK;
    });
    server_->on<&ITelvo2::pareg_get_cand>([](unsigned int** out) { return *out = task_copy(0x1234u), S_OK; });
    server_->on<&ITelvo::rnpsearch_begin>([](unsigned int*, vs_cookie_t** out) { return *out = task_copy(cursor(0)), S_OK; });
    // The cookie's single byte is the index of the next plan entry. With 7 entries and arg->n of 5
    // the batches hold 5, 2 and 0 entries and the cursor goes 0, 5, 7; the empty batch marks the
    // end.
    server_->on<&ITelvo::rnpsearch_next>([this](vs_rnpsearch_next_arg_t* arg, vs_rnpsearchinfolistinfo_t** out) {
      const size_t from = static_cast<unsigned char>(arg->cookie.cookie.cookie_val[0]);
      std::vector<vs_rnpinfo_t> batch;
      for (size_t i = from; i < plan.size() && batch.size() < arg->n; ++i) batch.push_back(plan[i]);
      auto* answer = task_copy(vs_rnpsearchinfolistinfo_t{});
      answer->cookie = cursor(from + batch.size());
      answer->rnpinfolist.vs_rnpinfolist_t_len = static_cast<u_int>(batch.size());
      // Room for one extra entry keeps the requested size above zero when the batch is empty.
      answer->rnpinfolist.vs_rnpinfolist_t_val = static_cast<vs_rnpinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_rnpinfo_t) * (batch.size() + 1)));
      if (!batch.empty()) std::memcpy(answer->rnpinfolist.vs_rnpinfolist_t_val, batch.data(), sizeof(vs_rnpinfo_t) * batch.size());
      *out = answer;
      return S_OK;
    });
    server_->on<&ITelvo::rnpsearch_end>([](vs_cookie_t*, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    // An id without a record fails and leaves *out alone, which is how a test gets an unreadable
    // master.
    server_->on<&ITelvo::eginfo_get>([this](vs_id_t id, vs_eginfo_t** out) {
      auto it = terminals.find(number_of(id));
      if (it == terminals.end()) return com::E_FAIL;
      return *out = task_copy(it->second), S_OK;
    });
    // The attempt is logged before it can fail, so a refused write appears in log too. Success
    // replaces only the record: plan, used and parids keep their earlier state.
    server_->on<&ITelvo::eginfo_set>([this](vs_eginfo_t* in, vs_eginfo_t** out) {
      const uint32_t id = number_of(in->egid);
      log.push_back(std::to_string(id) + " " + str(in->rnr.tlnrnr));
      if (fail_write == id) return com::E_FAIL;
      terminals[id] = *in;
      return *out = task_copy(*in), S_OK;
    });
    // Only the slave's id selects the answer; without an entry in refusals it is 0, meaning no
    // objection.
    server_->on<&ITelvo2::eg_parallelable>([this](vs_eg_parallelable_arg_t* arg, unsigned int** out) {
      asked.push_back(number_of(arg->idslave));
      auto it = refusals.find(number_of(arg->idslave));
      if (it != refusals.end() && it->second == ~0u) return com::E_FAIL;
      return *out = task_copy(it == refusals.end() ? 0u : it->second), S_OK;
    });
    server_->on<&ITelvo::rnprnr_get>([this](vs_rnpdependencies_arg_t* arg, vs_rnprnr_t** out) {
      vs_rnprnr_t r{};
      r.parid = parids[number_of(arg->identifier)];
      return *out = task_copy(r), S_OK;
    });
    // The answer is cut down to the bits the caller asked for: with a mask of 0x1, a number in
    // used gives 0x1 and any other gives 0.
    server_->on<&ITelvo10::rnrtyp_get2>([this](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
      const unsigned answer = used.count(str(arg.tlnrnr.tlnrnr)) ? 0x1u : 0x80000000u;
      return *out = task_copy(vs_rnrtypmask_t{answer & arg.rnrtypmask, 0, 0, 0}), S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  // Released by hand because members would otherwise be destroyed only after CoreTest::TearDown;
  // the registration goes first, as it was given the server's pointer.
  void TearDown() override {
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }
  // A terminal in the numbering plan and among the terminal records.
  vs_rnpinfo_t& terminal(uint32_t id, const std::string& number, const std::string& name, unsigned parid = 0,
                         vs_rnptype_t type = static_cast<vs_rnptype_t>(7), unsigned hw = 30, unsigned group = 2) {
    vs_rnpinfo_t e{};
    fill(e.rnr.kw, number);
    e.ziffbewertgrp = static_cast<vs_ziffbewertgrp_t>(group);
    e.parid = parid;
    e.identifier = id_of(id);
    fill(e.name.tlnname, name);
    e.type = type;
    e.infostruct.ktel = static_cast<vs_egtyphw_t>(hw);
    plan.push_back(e);
    vs_eginfo_t r{};
    r.egid = id_of(id);
    fill(r.rnr.tlnrnr, number);
    fill(r.clip.tlnrnr, number);
    fill(r.username.tlnname, name);
    r.egtyp = VS_EGTYP_PP_GAP;
    terminals[id] = r;
    used.insert(number);
    parids[id] = parid;
    // The reference points into plan, so the next call of terminal() may invalidate it.
    return plan.back();
  }
  // Signed, so that more closes than opens show as a negative count instead of wrapping.
  long open_sessions() const {
    return static_cast<long>(server_->count("OpenSession") + server_->count("OpenSession2")) -
           static_cast<long>(server_->count("CloseSession"));
  }

  std::vector<vs_rnpinfo_t> plan;
  std::map<uint32_t, vs_eginfo_t> terminals;
  std::map<uint32_t, unsigned> refusals, parids;  // ~0u: the question fails
  std::set<std::string> used;
  std::map<vs_sysparam_t, unsigned> params;
  std::vector<std::string> log;
  std::vector<uint32_t> asked;
  // 0 refuses no write as long as no terminal has id 0.
  uint32_t fail_write = 0;
  bool use_scripted_host = true;
  ui::ScriptedHost host;
  com::ComPtr<FakeTelvo> server_;

 private:
  // Each call allocates a new byte, since the receiver frees the cookie. One byte limits plan to
  // 255 entries: index 256 would become 0 and restart the read.
  static vs_cookie_t cursor(size_t at) {
    vs_cookie_t c{};
    c.cookie.cookie_len = 1;
    c.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
    c.cookie.cookie_val[0] = static_cast<char>(at);
    return c;
  }

  std::unique_ptr<ui::HostScope> scope_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

}  // namespace parallelassist_test
