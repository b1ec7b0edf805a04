// Common set-up of the multiple-line-key tests: an online system of interface version 10 whose
// FakeTelvo holds multiple-line key groups (searched 10 at a time), call-number records and logs
// the writes (tainfo_unset, mfsinfo_set).
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/scripted_host.h"

namespace multikeys_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace ui = platform::ui;
using com::S_FALSE;
using com::S_OK;

// A text as long as the field leaves no terminator: "1234" in a char[4] fills all four bytes.
// Readers of such a field must limit the length, as the rnrinfo_get handler does with strnlen.
// Longer text is cut.
template <size_t N>
void fill(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// The list inside info stays empty; the mfssearch_next handler attaches a fresh copy of keys to
// each answer.
struct Group {
  vs_mfsinfo_t info{};
  std::vector<vs_mfsta_t> keys;
};

// A group of master key `master` on terminal `terminal` with further keys on `terminals` (key
// ids 100 + id * 10 + position).
inline Group group(uint32_t id, const std::string& master, const std::string& terminal,
                   std::vector<std::string> terminals, vs_teamtyp_t team = VS_TEAMTYP_NONE,
                   const std::string& name = "") {
  Group g;
  g.info.mfsid = id_of(id);
  g.info.mfstyp = VS_MEHRFACH_MIT_BESETZT;
  g.info.teamtyp = team;
  fill(g.info.mastertarnr.tlnrnr, master);
  fill(g.info.mastertaname.tlnname, name);
  g.info.mastertatyp = VS_TATYP_IX;
  fill(g.info.masteregrnr.tlnrnr, terminal);
  for (size_t i = 0; i < terminals.size(); ++i) {
    vs_mfsta_t key{};
    // Group 2 with three terminals gets the key ids 120, 121 and 122. Ids stay distinct between
    // groups up to ten terminals each; an eleventh key of group 1 would also be 120.
    key.taid = id_of(static_cast<uint32_t>(100 + id * 10 + i));
    fill(key.egrnr.tlnrnr, terminals[i]);
    g.keys.push_back(key);
  }
  g.info.mehrfachtaanzahl = static_cast<unsigned>(terminals.size());
  return g;
}

// Tests fill groups and numbers, run the code and then look at masks, asked and log. The handlers
// read these members at the time of the call, so data may be added or changed after SetUp.
class MultikeysTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    // Read during SetUp, so a derived test that wants no scripted host has to clear the flag
    // before, for instance in its constructor.
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(10);
    server_ = online_->telvo;
    // Records the mask but doesn't filter by it: every search walks through all groups, those of
    // teams included.
    server_->on<&ITelvo4::mfssearch_begin>([this](vs_mfssearchfilter_t* filter, vs_cookie_t** out) {
      masks.push_back(filter->mfssearchmask);
      *out = task_copy(cursor(0));
      return S_OK;
    });
    // The cookie holds the position of the next group. With 23 groups and 10 asked for, the calls
    // start at 0, 10 and 20 and return 10, 10 and 3 records.
    server_->on<&ITelvo4::mfssearch_next>([this](vs_mfssearch_next_arg_t* arg, vs_mfssearchinfolistinfo_t** out) {
      asked.push_back(arg->n);
      const size_t from = position(arg->cookie);
      std::vector<vs_mfsinfo_t> batch;
      for (size_t i = from; i < groups.size() && batch.size() < arg->n; ++i) {
        vs_mfsinfo_t r = groups[i].info;
        r.mehrfachtalist.vs_mfstalist_t_len = static_cast<u_int>(groups[i].keys.size());
        // Each record gets a key block of its own, because the folder frees them one by one.
        r.mehrfachtalist.vs_mfstalist_t_val = task_array(groups[i].keys);
        batch.push_back(r);
      }
      auto* answer = task_copy(vs_mfssearchinfolistinfo_t{});
      answer->cookie = cursor(from + batch.size());
      answer->n = static_cast<unsigned>(batch.size());
      answer->mfsinfolist.vs_mfsinfolist_t_len = static_cast<u_int>(batch.size());
      answer->mfsinfolist.vs_mfsinfolist_t_val = task_array(batch);
      *out = answer;
      return S_OK;
    });
    server_->on<&ITelvo4::mfssearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    server_->on<&ITelvo4::rnrinfo_get>([this](vs_tlnrnr_t* number, vs_rnrinfo_t** out) {
      // Looks at no more than 4 characters, since a full number has no terminator. An unregistered
      // number fails the call.
      auto it = numbers.find(std::string(number->tlnrnr, strnlen(number->tlnrnr, 4)));
      if (it == numbers.end()) return com::E_FAIL;
      return *out = task_copy(it->second), S_OK;
    });
    server_->on<&ITelvo::tainfo_unset>([this](vs_id_t* id, vs_bool_t** out) {
      log.push_back("unset " + std::to_string(number_of(*id)));
      // The write is logged before it can fail, so the failed one also appears in log.
      if (static_cast<int>(log.size()) == fail_at) return com::E_FAIL;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo4::mfsinfo_set>([this](vs_mfsinfo_t* in, vs_bool_t** out) {
      // Shares log and fail_at with tainfo_unset: after two unsets, fail_at = 3 makes this write
      // fail.
      log.push_back("set " + std::to_string(in->mfstyp));
      if (static_cast<int>(log.size()) == fail_at) return com::E_FAIL;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    system_ = online_->system;
  }
  // The online system goes first and the host scope after it, so the scripted host is still in
  // place while the system shuts down.
  void TearDown() override {
    online_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }
  // A call-number record of a terminal.
  void terminal(const std::string& number, const std::string& name, vs_egtyp_t type = VS_EGTYP_NONE) {
    vs_rnrinfo_t r{};
    fill(r.rnr.tlnrnr, number);
    fill(r.bez.bez, name);
    r.egtyp = type;
    numbers[number] = r;
  }
  // Counts both ways of opening against the closes; 0 means that no session was left open.
  long open_sessions() const {
    return static_cast<long>(server_->count("OpenSession") + server_->count("OpenSession2")) -
           static_cast<long>(server_->count("CloseSession"));
  }

  std::vector<Group> groups;
  std::map<std::string, vs_rnrinfo_t> numbers;
  std::vector<unsigned> masks, asked;
  std::vector<std::string> log;
  // The 1-based number of the logged write that fails. 0 never matches, because the log already
  // has an entry when it is compared.
  int fail_at = 0;
  bool use_scripted_host = true;
  ui::ScriptedHost host;
  com::ComPtr<FakeTelvo> server_;

 private:
  // The position is a single byte, read as unsigned so that values above 127 don't turn negative.
  // This limits a test to 255 groups. An empty cookie means the start.
  static size_t position(const vs_cookie_t& c) {
    return c.cookie.cookie_len ? static_cast<unsigned char>(c.cookie.cookie_val[0]) : 0;
  }
  static vs_cookie_t cursor(size_t at) {
    vs_cookie_t c{};
    c.cookie.cookie_len = 1;
    c.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
    c.cookie.cookie_val[0] = static_cast<char>(at);
    return c;
  }
  // Allocates room for one element even when the list is empty, so the pointer is not null
  // although the length is 0. The bytes are copied with memcpy, so T has to be a plain record.
  template <class T>
  static T* task_array(const std::vector<T>& v) {
    auto* p = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T) * (v.empty() ? 1 : v.size())));
    if (!v.empty()) std::memcpy(p, v.data(), sizeof(T) * v.size());
    return p;
  }

  std::unique_ptr<ui::HostScope> scope_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

}  // namespace multikeys_test
