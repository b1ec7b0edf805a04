// Every writing routine that the service API reaches is all or nothing: on the reference
// configuration, each is called through the offline class with its 1st, 2nd, ... write request
// failing in the engine, until a call gets through all its writes. Every failed call must answer
// a failure and leave an export of the database byte for byte as it was before. Every writing
// slot must get a call through, but for those named below with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dbv/recaccess.h"
#include "differential_driver.h"
#include "kfgr/kfgr.h"
#include "offline_fixture.h"
#include "recstore/test_support.h"
#include "reference_config.h"
#include "typed_ids.h"

namespace telvo_test {
namespace {

constexpr uint32_t kConfiguration = 1;  // the engine's number of the configuration database
constexpr size_t kSwept = 24;          // ids tried on one writing routine
constexpr uint32_t kReplayed = 6;      // replayed inputs tried on one writing routine

// Runs the table's calls on the offline object alone, with [in] values zeroed, seeded, or
// taken from earlier answers.
class OfflineDriver : public differential::Driver {
 public:
  explicit OfflineDriver(telvo::ITelvo15* o) : object_(o) {}
  // swept: every vs_id_t [in] value is the one passed to sweep(), the rest as harvested.
  // replay: every [in] value is the k-th candidate of its kind among earlier answers, k being the
  // walk's seed. given: the inputs of the k-th call the reference configuration lists for the method.
  enum class Inputs { zero, seeded, harvested, swept, replay, given };
  void begin(const differential::Case& c, Inputs inputs, uint32_t seed) {
    method_ = c.method;
    inputs_ = inputs;
    rng_.s = seed ? seed : 1u;
    replay_ = seed;
    if (inputs == Inputs::given) given_.start(scripted_.call(c.method, seed));
  }
  size_t scripted(const char* method) const { return scripted_.count(method); }
  void sweep(const vs_id_t& id) { sweep_id_ = id; }
  // Records to take [in] values from before any answer has one.
  void preload(const std::vector<std::pair<std::string, std::string>>& records) {
    for (const auto& [type, bytes] : scripted_.take(records)) answers_.add("", type, bytes);
  }
  bool takes_id(const char* method) const { return takes_id_.count(method) > 0; }
  std::vector<vs_id_t> representative_ids(const char* method = nullptr) const { return ids_.representatives(method); }
  void input(void* v, xdrproc_t xdr, const char* type, void (*fill)(void*, telvofill::Rng&)) override {
    const bool id = std::strcmp(type, "vs_id_t") == 0;
    if (id) takes_id_.insert(method_);
    if (inputs_ == Inputs::zero) return;
    if (inputs_ == Inputs::given) {
      if (!given_.next(xdr, v)) fill(v, rng_);
      return;
    }
    if (inputs_ == Inputs::replay) {
      if (!differential::replay_input(answers_, ids_, method_, type, xdr, v, replay_)) fill(v, rng_);
      return;
    }
    if (inputs_ == Inputs::swept && id) {
      *static_cast<vs_id_t*>(v) = sweep_id_;
      return;
    }
    if (inputs_ == Inputs::seeded) return fill(v, rng_);
    const uint32_t pick = rng_.next() % 4;
    if (pick == 0) return fill(v, rng_);
    if (pick == 1) return;
    if (differential::next_call_input(answers_, method_, type, xdr, v, rng_.next())) return;
    if (differential::aktlm_id_input(answers_, type, v, rng_.next())) return;
    if (std::strcmp(type, "vs_id_t") == 0 && !ids_.empty()) {
      *static_cast<vs_id_t*>(v) = ids_.pick(method_, rng_.next());
      return;
    }
    const std::string* seen = answers_.find(method_, type, rng_.next());
    if (!seen) return fill(v, rng_);
    std::string bytes = *seen;
    XDR x;
    xdrmem_create(&x, bytes.data(), static_cast<u_int>(bytes.size()), XDR_DECODE);
    if (!xdr(&x, v)) ADD_FAILURE() << "an earlier " << type << " answer does not decode";
  }
  void run(differential::Call call) override {
    last_ = differential::Answer{};
    call(object_, last_);
    if (last_.hr == platform::com::S_OK) {
      ids_.add(last_.type, last_.ids);
      if (!last_.type.empty()) answers_.add(method_, last_.type, last_.bytes);
    }
  }
  const differential::Answer& last() const { return last_; }

 private:
  telvo::ITelvo15* object_;
  Inputs inputs_ = Inputs::zero;
  telvofill::Rng rng_{1};
  uint32_t replay_ = 0;
  differential::Scripted scripted_;
  differential::GivenInputs given_;
  differential::Answer last_;
  differential::TypedIds ids_;
  const char* method_ = "";
  differential::Answers answers_;
  std::set<std::string> takes_id_;
  vs_id_t sweep_id_{};
};

// Writing slots the offline class never carries through, with the reason.
const std::map<std::string, std::string>& unreachable_offline() {
  static const std::map<std::string, std::string> slots = {
      {"ipbndlinfo_set", "the IP trunk-group settings are not written offline: the routine refuses every input"},
      {"teaminfo_set", "the older team record is answered with success offline, and nothing is written"},
  };
  return slots;
}

// Routines that answer a failure with a write kept, as callers expect: the software switches of a
// trunk-group kind without ports keep their text and answer 19.
bool kept_on_refusal(const std::string& method) { return method == "swschalter3_set"; }
// Routines that answer a write made with a false value (S_FALSE), as callers expect: the mode
// of a multiple-line group.
bool false_on_success(const std::string& method) { return method == "mfsinfo_set"; }

class FaultWalk : public OfflineTest {
 protected:
  void SetUp() override {
    OfflineTest::SetUp();
    const auto start = std::chrono::steady_clock::now();
    const kfgr_reference::Report r = kfgr_reference::make_reference_database(base_ + "/db");
    ASSERT_TRUE(r.failures.empty()) << r.failures.front();
    records_ = r.records;
    std::printf("fault walk: reference configuration built in %.0f ms (%zu routine calls)\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(), r.calls);
    off_ = offline(base_ + "/db");
    TELVOSESSION2 s{};
    std::strcpy(s.szHostName, "127.0.0.1");
    s.uTelvoVersion = 10;
    s.uCountry = 1;
    s.uLanguage = 1;
    std::memcpy(s.szBaseNum, "100", 3);
    s.uSystemType = 1;
    ASSERT_EQ(off_->OpenSession2(&s), S_OK);
  }
  void TearDown() override {
    recstore__write_faults_off_for_tests();
    if (off_) off_->CloseSession();
    off_ = nullptr;
    OfflineTest::TearDown();
  }

  // The configuration database's content as the store holds it (the engine's export compares
  // the same content, through a backup that costs about a second each time, so it checks the
  // walk's ends only).
  std::string image() { return kfgr_reference::store_image(base_ + "/db"); }
  ComPtr<ITelvo10> off_;
  std::vector<std::pair<std::string, std::string>> records_;  // the reference configuration's records
};

TEST_F(FaultWalk, EveryWritingRoutineIsAllOrNothing) {
  const auto start = std::chrono::steady_clock::now();
  OfflineDriver d(static_cast<telvo::ITelvo15*>(off_.get()));
  d.preload(records_);
  // Ids and records to start from: every reading slot, zeroed and with earlier answers.
  std::vector<const differential::Case*> writes;
  for (const differential::Case& c : differential::cases()) {
    if (!c.built()) continue;
    if (!c.reads) {
      writes.push_back(&c);
      continue;
    }
    for (uint32_t round = 0; round < 3; ++round) {
      d.begin(c, round == 0 ? OfflineDriver::Inputs::zero : OfflineDriver::Inputs::harvested, c.slot * 7919u + round);
      c.call(d);
    }
  }
  // Reading slots that answered nothing yet and take an id: one id of each kind after the other,
  // so that the writes find records of every kind among the answers.
  const std::vector<vs_id_t> ids = d.representative_ids();
  for (const differential::Case& c : differential::cases()) {
    if (!c.built() || !c.reads || !d.takes_id(c.method)) continue;
    for (size_t i = 0; i < ids.size(); ++i) {
      d.sweep(ids[i]);
      d.begin(c, OfflineDriver::Inputs::swept, c.slot * 7919u + static_cast<uint32_t>(i));
      c.call(d);
      if (d.last().hr == S_OK) break;
    }
  }
  // Deletions last, so that the other writes still find the reference objects; before all,
  // the routines the reference configuration lists calls for (as the differential walk makes
  // them), while their objects are as the configuration made them.
  std::stable_partition(writes.begin(), writes.end(), [](const differential::Case* c) {
    const std::string m = c->method;
    for (const char* word : {"delete", "erase", "unset", "remove", "clear"})
      if (m.find(word) != std::string::npos) return false;
    return true;
  });
  std::stable_partition(writes.begin(), writes.end(), [&d](const differential::Case* c) { return d.scripted(c->method) > 0; });
  std::string before = image();
  size_t routines = 0, steps = 0, refused = 0;
  std::vector<std::string> never;  // "method: why"
  for (const differential::Case* c : writes) {
    bool done = false;
    // Why no call got through: the answer to the inputs that came furthest (most writes made),
    // the listed calls' first.
    std::string why;
    uint64_t furthest = 0;
    bool listed_answer = false;
    // The calls the reference configuration lists for the routine first, then each [in] value
    // the k-th of its kind among earlier answers, then zeroed inputs, seeded ones and inputs
    // from earlier answers, until one call gets through its writes.
    // Then, for a routine that takes an id, one id of each kind of object after the other (its
    // own kinds first, at most kSwept of them).
    std::vector<vs_id_t> ids = d.representative_ids(c->method);
    if (ids.size() > kSwept) ids.resize(kSwept);
    const uint32_t listed = static_cast<uint32_t>(d.scripted(c->method)), first = listed + kReplayed;
    for (uint32_t attempt = 0;
         !done && (attempt < first + 8 || (d.takes_id(c->method) && attempt < first + 8 + ids.size())); ++attempt) {
      OfflineDriver::Inputs inputs = OfflineDriver::Inputs::swept;
      uint32_t seed = c->slot * 104729u + attempt;
      if (attempt < listed) {
        inputs = OfflineDriver::Inputs::given;
        seed = attempt;
      } else if (attempt < first) {
        inputs = OfflineDriver::Inputs::replay;
        seed = attempt - listed;
      } else {
        const uint32_t a = attempt - first;
        inputs = a == 0 ? OfflineDriver::Inputs::zero
                 : a < 3 ? OfflineDriver::Inputs::seeded
                 : a < 8 ? OfflineDriver::Inputs::harvested
                         : OfflineDriver::Inputs::swept;
        if (a >= 8) d.sweep(ids[a - 8]);
      }
      // Every write of the call fails in turn, however many it makes.
      for (uint64_t k = 1;; ++k) {
        recstore__write_faults_for_tests(kConfiguration, k);
        d.begin(*c, inputs, seed);
        c->call(d);
        const uint64_t writes_made = recstore__write_requests_for_tests(kConfiguration);
        recstore__write_faults_off_for_tests();
        const HRESULT hr = d.last().hr;
        const ErrorObject error = take_error();
        if (writes_made < k && hr != S_OK && (why.empty() || writes_made > furthest || (attempt < listed && !listed_answer))) {
          char code[16];
          std::snprintf(code, sizeof code, "%08x", static_cast<uint32_t>(hr));
          why = std::string(attempt < listed ? "listed inputs" : "inputs") + " refused" +
                (writes_made ? " after " + std::to_string(writes_made) + " writes" : std::string(" before any write")) +
                " (" + code + (error.present ? " \"" + error.description + "\"" : std::string()) + ")";
          furthest = std::max(furthest, writes_made);
          listed_answer = listed_answer || attempt < listed;
        }
        const std::string where = std::string(c->method) + " (inputs " + std::to_string(attempt) + ")";
        if (writes_made < k) {
          // The call ended before the failing write: it went through, or it refused the inputs.
          if (writes_made == 0) break;
          const std::string after = image();
          if (hr == S_OK || (hr == S_FALSE && false_on_success(c->method))) {
            done = true;
            ++routines;
          } else if (after != before && !kept_on_refusal(c->method)) {
            ADD_FAILURE() << where << " refused its inputs after " << writes_made
                          << " writes and the database kept a trace";
          }
          before = after;
          break;
        }
        ++steps;
        EXPECT_LT(hr, 0) << where << ": write " << k << " of the call failed, yet it answered " << std::hex << hr;
        const std::string after = image();
        if (after != before) {
          ADD_FAILURE() << where << ": write " << k << " failed and the database kept a trace";
          before = after;
          break;
        }
        if (hr >= 0) break;  // answered success: the next steps would only repeat it
      }
    }
    if (!done) {
      ++refused;
      never.push_back(std::string(c->method) + ": " + (why.empty() ? "no input reached a write" : why) +
                      (listed ? "" : "; the reference configuration lists no call"));
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("fault walk: %zu writing routines x their writes = %zu failing steps tried in %.1f s; %zu of %zu "
              "writing slots never got a write through%s\n",
              routines, steps, seconds, refused, writes.size(), never.empty() ? "" : ":");
  std::printf("fault walk: %zu of %zu writing slots proven all or nothing\n", routines, writes.size());
  for (const std::string& m : never) {
    const std::string method = m.substr(0, m.find(':'));
    const auto known = unreachable_offline().find(method);
    if (known != unreachable_offline().end()) {
      std::printf("fault walk: not reachable offline: %s: %s\n", method.c_str(), known->second.c_str());
      continue;
    }
    std::printf("fault walk: not reached: %s\n", m.c_str());
    ADD_FAILURE() << "no call got a write through: " << m;
  }
  auto unreached = [&never](const std::string& method) {
    return std::any_of(never.begin(), never.end(), [&](const std::string& m) { return m.rfind(method + ":", 0) == 0; });
  };
  for (const auto& [method, why] : unreachable_offline())
    EXPECT_TRUE(unreached(method)) << method << " got a write through offline, yet is listed as unreachable (" << why << ")";
  EXPECT_GT(routines, 0u);
}

}  // namespace
}  // namespace telvo_test
