// The offline road and the online road end in the same routines: one seeded database cloned
// twice, the offline object on one copy and the simulator in routines mode on the other, the
// same calls through both vtables, compared call by call (HRESULT, the [out] value as XDR
// bytes, the error text, the hook call names, the records each road feeds the cache) and,
// after writes, by exporting both databases. Each road's calls are kept as a transcript; the
// first differing line is the shortest failing prefix of the run.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "analogue_terminal.h"

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "differential_driver.h"
#include "later_seed.h"
#include "legacy.h"
#include "platform/bytes.h"
#include "cache_store.h"
#include "operations_fixture.h"
#include "platform/com/test_support.h"
#include "peers/telsim_process.h"
#include "reference_config.h"
#include "typed_ids.h"
#include "telvorpc/test_support.h"
#include "testing/bounded_wait.h"

namespace telvo_test {
namespace {

namespace rt = telvorpc::testing;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

template <class T>
std::string xdr_bytes(bool_t (*proc)(XDR*, T*), T* value) {
  if (!value) return "(none)";
  std::string bytes(xdr_sizeof(reinterpret_cast<xdrproc_t>(proc), value), '\0');
  XDR x;
  xdrmem_create(&x, bytes.data(), static_cast<u_int>(bytes.size()), XDR_ENCODE);
  if (!proc(&x, value)) return "(not encodable)";
  return bytes;
}

// The method a hook call name belongs to: "kfgr__vs_<m>" offline, "vs_<m>_10" online.
std::string method_of(const std::string& event) {
  std::string name = event.substr(event.find(' ') + 1);
  if (name.rfind("kfgr__vs_", 0) == 0) return event.substr(0, event.find(' ') + 1) + name.substr(9);
  if (name.rfind("vs_", 0) == 0 && name.size() > 6 && name.compare(name.size() - 3, 3, "_10") == 0)
    return event.substr(0, event.find(' ') + 1) + name.substr(3, name.size() - 6);
  return event;
}

// The seed a database is made with: country, language, base number, system type; and whether
// the reference configuration is built on it before both roads open it.
struct Variant {
  uint32_t country, language;
  const char* base;
  uint32_t systype;
  bool reference = false;
};
const Variant kVariants[] = {{1, 1, "100", 1}, {2, 2, "200", 2}, {3, 3, "500", 1}};
const Variant kReference[] = {{1, 1, "100", 1, true}};

void PrintTo(const Variant& v, std::ostream* os) {
  *os << "country " << v.country << ", language " << v.language << ", base " << v.base << ", system type " << v.systype
      << (v.reference ? ", reference configuration" : "");
}

std::string variant_name(const ::testing::TestParamInfo<Variant>& info) {
  const Variant& v = info.param;
  return "country" + std::to_string(v.country) + "_language" + std::to_string(v.language) + "_base" + v.base +
         "_systype" + std::to_string(v.systype) + (v.reference ? "_reference" : "");
}

// Slots compared with data, kept per test in files beside the transcripts so that the figures
// over the bare seeds and the reference configuration together can be printed by whichever test
// ends last: by status (a success with a status row's answer or an [out] value with a byte other
// than zero) and by value (an [out] value with a byte other than zero, the same on both roads).
// Each file names the run that wrote it (the process that started the test: ctest for a whole
// run, with its start time, as pids come again), and only this run's files count: files of
// earlier runs in a reused build folder are no part of the figure.
std::string this_run() {
  const pid_t parent = getppid();
  std::ifstream in("/proc/" + std::to_string(parent) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the name in parentheses; the start time is the 20th of them.
  std::istringstream fields(stat.substr(std::min(stat.size(), stat.rfind(')') + 1)));
  std::string field, start;
  for (int i = 0; i < 20 && fields >> field; ++i) start = field;
  return std::to_string(parent) + "-" + start;
}
// The slots this run's files name, up to `highest` (the table's highest slot number: the slots
// are numbered by their place in the vtables, so there are gaps and the count is below it).
std::set<unsigned> slots_over_runs(const std::string& extension, unsigned highest) {
  std::set<unsigned> every;
  const std::string run = this_run();
  for (const auto& f : fs::directory_iterator(DIFFERENTIAL_TRANSCRIPTS)) {
    if (f.path().extension() != extension) continue;
    std::ifstream in(f.path());
    std::string word, written_by;
    if (!(in >> word >> written_by) || word != "run" || written_by != run) continue;
    for (unsigned s; in >> s;)
      if (s <= highest) every.insert(s);
  }
  return every;
}
unsigned highest_slot() {
  unsigned highest = 0;
  for (const differential::Case& c : differential::cases()) highest = std::max(highest, c.slot);
  return highest;
}
void note_slots_with_data(const std::string& test, const std::set<unsigned>& slots, const std::set<unsigned>& values,
                          size_t all) {
  fs::create_directories(DIFFERENTIAL_TRANSCRIPTS);
  const std::string run = this_run();
  for (const auto& [extension, set] : {std::pair<const char*, const std::set<unsigned>*>{".slots", &slots}, {".values", &values}}) {
    std::ofstream out(std::string(DIFFERENTIAL_TRANSCRIPTS) + "/" + test + extension, std::ios::trunc);
    out << "run " << run << "\n";
    for (unsigned s : *set) out << s << "\n";
  }
  const std::set<unsigned> every = slots_over_runs(".slots", highest_slot()),
                           valued = slots_over_runs(".values", highest_slot());
  std::printf("differential: %zu of %zu slots compared with data in this test; %zu / %zu over this run's tests so far\n",
              slots.size(), all, every.size(), all);
  std::printf("differential: %zu of %zu slots compared by value in this test; %zu / %zu over this run's tests so far\n",
              values.size(), all, valued.size(), all);
}

struct Outcome {
  HRESULT hr = 0;
  std::string value, error;
  std::vector<std::string> hooks;
};

class Differential : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    // The routines keep their search cursors per process: the offline side is this process,
    // the simulator a fresh one. So each scenario needs a fresh test process, as ctest runs it.
    static int scenarios = 0;
    if (scenarios++ > 0) GTEST_SKIP() << "run each differential scenario in its own process (ctest does)";
    rt::reset_rpc_state();
    rt::set_sleeper([](std::chrono::milliseconds) {});
    // The same seed on both sides; with the reference configuration, one database built here
    // and copied to both.
    const Variant v = variant();
    if (v.reference) {
      // Built in a child process, so that this process's search handles start where the
      // simulator's do.
      const std::string ref = base_ + "/ref";
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const kfgr_reference::Report r =
            kfgr_reference::make_reference_database(ref, v.country, v.language, v.base, v.systype);
        for (const std::string& f : r.failures) std::fprintf(stderr, "reference: %s\n", f.c_str());
        _exit(r.failures.empty() ? 0 : 1);
      }
      int status = -1;
      if (!testing_wait::wait_child_within(child, &status, std::chrono::seconds(60))) testing_wait::kill_child(child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "the reference configuration was not built within 60 s (status " << status << ")";
      for (const char* side : {"/sim", "/off"})
        fs::copy(ref, base_ + side, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      records_ = kfgr_reference::read_records(ref);
    }
    std::vector<std::string> args{"--mode",     "routines", "--db",   base_ + "/sim", "--country",
                                  std::to_string(v.country), "--language", std::to_string(v.language),
                                  "--base",     v.base,     "--systype", std::to_string(v.systype)};
    for (const std::string& a : extra_simulator_args()) args.push_back(a);
    ASSERT_TRUE(sim_.start(TELSIM_PROGRAM, args)) << sim_.error();
    rt::set_portmapper_ports(sim_.pmap_udp(), sim_.pmap_udp());
    off_ = offline(base_ + "/off");
    TELVOSESSION2 s{};
    std::strcpy(s.szHostName, "127.0.0.1");
    s.uTelvoVersion = 10;
    s.uCountry = v.country;
    s.uLanguage = v.language;
    std::memcpy(s.szBaseNum, v.base, std::strlen(v.base));
    s.uSystemType = v.systype;
    ASSERT_EQ(off_->OpenSession2(&s), S_OK);
    ASSERT_EQ(CTelvoOnline::create_instance(nullptr, ITelvo10::iid, on_.put_void()), S_OK);
    ASSERT_EQ(on_->OpenSession2(&s), S_OK);
    seed_later_objects(off_.get(), on_.get());
  }
  void TearDown() override {
    telvo::cache_store().SetFeedObserver({});
    platform::com::testing::fail_next_task_allocs(0);
    if (on_) on_->CloseSession();
    if (off_) off_->CloseSession();
    on_ = nullptr;
    off_ = nullptr;
    sim_.stop();
    rt::reset_rpc_state();
    OperationsTest::TearDown();
  }

  // Runs `call` on both objects and compares; answers the offline value's bytes.
  template <class T>
  std::string both(const std::string& what, unsigned slot, const std::function<HRESULT(ITelvo10*, T**)>& call,
                   bool_t (*xdr)(XDR*, T*), void (*free_copy)(T*)) {
    Outcome side[2];
    ITelvo10* objects[2] = {off_.get(), on_.get()};
    std::vector<std::string> feed[2];
    for (int k = 0; k < 2; ++k) {
      hook_calls().clear();
      take_error();
      T* out = nullptr;
      telvo::cache_store().SetFeedObserver(
          [&feed, k](char kind, uint32_t id) { feed[k].push_back(kind + std::to_string(id)); });
      side[k].hr = call(objects[k], &out);
      telvo::cache_store().SetFeedObserver({});
      side[k].value = xdr_bytes(xdr, out);
      if (out) free_copy(out);
      ErrorObject e = take_error();
      side[k].error = e.present ? e.description : "";
      for (const std::string& h : hook_calls()) side[k].hooks.push_back(method_of(h));
    }
    EXPECT_EQ(side[0].hr, side[1].hr) << what;
    EXPECT_EQ(side[0].value, side[1].value) << what;
    EXPECT_EQ(side[0].error, side[1].error) << what;
    EXPECT_EQ(side[0].hooks, side[1].hooks) << what;
    EXPECT_EQ(side[0].hooks.size(), 2u) << what;
    EXPECT_EQ(feed[0], feed[1]) << what << ": the roads feed the cache differently";
    fed_ += feed[0].size();
    slots_.insert(slot);
    return side[0].hr == S_OK ? side[0].value : std::string();
  }

  // Status rows: the HRESULT alone (and the error text).
  void both_status(const std::string& what, unsigned slot, const std::function<HRESULT(ITelvo10*)>& call) {
    both<vs_bool_t>(what, slot, [&](ITelvo10* o, vs_bool_t**) { return call(o); }, xdr_vs_bool_t,
                    free_copy_vs_bool_t);
  }

  virtual Variant variant() const { return kVariants[0]; }
  virtual std::vector<std::string> extra_simulator_args() const { return {}; }

  // Both databases exported and compared file by file; false when they differ.
  bool compare_databases(const std::string& step) {
    const std::string sim_dir = base_ + "/exp_sim", off_dir = base_ + "/exp_off";
    fs::remove_all(sim_dir);
    fs::remove_all(off_dir);
    fs::create_directories(sim_dir);
    fs::create_directories(off_dir);
    EXPECT_EQ(sim_.command("checkpoint " + sim_dir), "checkpoint 0") << step;
    EXPECT_EQ(dbv__win32_recstore_export(off_dir.c_str(), kfgr_g1__get_dbinf_ptr(2)), 0u) << step;
    size_t files = 0;
    bool same = true;
    for (const auto& f : fs::directory_iterator(off_dir)) {
      ++files;
      const bool equal = read_file(f.path()) == read_file(fs::path(sim_dir) / f.path().filename());
      EXPECT_TRUE(equal) << step << ": " << f.path().filename() << " differs";
      same = same && equal;
    }
    EXPECT_GT(files, 0u) << step;
    return same && files > 0;
  }

  peers::TelsimProcess sim_;
  ComPtr<ITelvo10> off_, on_;
  std::vector<std::pair<std::string, std::string>> records_;  // the reference configuration's records
  std::set<unsigned> slots_;
  size_t fed_ = 0;  // records the offline road fed the cache
};

TEST_F(Differential, BothRoadsAnswerAlike) {
  using F = std::function<HRESULT(ITelvo10*, vs_versioninfo_t**)>;
  both<vs_versioninfo_t>("versioninfo_get", 38, F([](ITelvo10* o, vs_versioninfo_t** p) { return o->versioninfo_get(p); }),
                         xdr_vs_versioninfo_t, free_copy_vs_versioninfo_t);
  both<vs_customerinfo_t>(
      "customerinfo_get", 40,
      [](ITelvo10* o, vs_customerinfo_t** p) { return o->customerinfo_get(p); }, xdr_vs_customerinfo_t,
      free_copy_vs_customerinfo_t);
  // A refused parameter (0 is no limit): the same failure and text on both roads.
  both<unsigned int>(
      "sysparam_get", 42, [](ITelvo10* o, unsigned int** p) { return o->sysparam_get(vs_sysparam_t{}, p); },
      xdr_u_int, free_copy_uint);

  // An analogue terminal created on both roads: the seeded analogue module (slot 3) and the
  // first tenant have the same ids in both databases.
  vs_eginfo2_t record;
  ASSERT_TRUE(analogue_terminal_record(1, "504", &record));
  ASSERT_FALSE(both<vs_eginfo2_t>(
                   "eg_create2", 406,
                   [&](ITelvo10* o, vs_eginfo2_t** p) { return o->eg_create2(&record, p); }, xdr_vs_eginfo2_t,
                   free_copy_vs_eginfo2_t)
                   .empty());
  compare_databases("create");

  // A terminal search over the whole system, then every terminal found and an unknown one,
  // through the current methods and the older ones.
  vs_egsearchfilter_t filter{};
  const std::string cookie_bytes = both<vs_cookie_t>(
      "egsearch_begin", 236, [&](ITelvo10* o, vs_cookie_t** p) { return o->egsearch_begin(&filter, p); },
      xdr_vs_cookie_t, free_copy_vs_cookie_t);
  ASSERT_FALSE(cookie_bytes.empty());
  // Each road gets its own cookie; both hold the same bytes.
  std::vector<vs_cookie_t*> cookies;
  for (ITelvo10* o : {off_.get(), on_.get()}) {
    vs_cookie_t* c = nullptr;
    ASSERT_EQ(o->egsearch_begin(&filter, &c), S_OK);
    cookies.push_back(c);
  }
  std::vector<vs_id_t> ids{vs_id_t{{'\x40', '\xE2', '\1', 0}}};  // 123456: no such terminal
  {
    int k = 0;
    both<vs_egsearchinfo2listinfo_t>(
        "egsearch_next2", 412,
        [&](ITelvo10* o, vs_egsearchinfo2listinfo_t** p) {
          vs_egsearch_next2_arg_t next{*cookies[k++], 50};
          const HRESULT hr = o->egsearch_next2(&next, p);
          if (hr == S_OK && k == 1)
            for (u_int i = 0; i < (*p)->eginfo2list.vs_eginfo2list_t_len; ++i)
              ids.push_back((*p)->eginfo2list.vs_eginfo2list_t_val[i].egid);
          return hr;
        },
        xdr_vs_egsearchinfo2listinfo_t, free_copy_vs_egsearchinfo2listinfo_t);
  }
  {
    int k = 0;
    both<vs_bool_t>(
        "egsearch_end", 238,
        [&](ITelvo10* o, vs_bool_t** p) { return o->egsearch_end(cookies[k++], p); }, xdr_vs_bool_t,
        free_copy_vs_bool_t);
  }
  for (vs_cookie_t* c : cookies) free_copy_vs_cookie_t(c);
  EXPECT_GE(ids.size(), 2u);
  for (vs_id_t& id : ids) {
    both<vs_eginfo2_t>(
        "eginfo2_get", 413, [&](ITelvo10* o, vs_eginfo2_t** p) { return o->eginfo2_get(id, p); }, xdr_vs_eginfo2_t,
        free_copy_vs_eginfo2_t);
    both<vs_eginfo_t>(
        "eginfo_get", 46, [&](ITelvo10* o, vs_eginfo_t** p) { return o->eginfo_get(id, p); }, xdr_vs_eginfo_t,
        free_copy_vs_eginfo_t);
    both<vs_egtyplist_t>(
        "egtyplist_get_cand", 52,
        [&](ITelvo10* o, vs_egtyplist_t** p) { return o->egtyplist_get_cand(id, 0u, p); }, xdr_vs_egtyplist_t,
        free_copy_vs_egtyplist_t);
  }
  both_status("bg_delete of an unknown board", 23, [](ITelvo10* o) {
    return o->bg_delete(vs_id_t{{'\x40', '\xE2', '\1', 0}});
  });
  compare_databases("reads");

  // The external lines listed page by page: both roads feed the cache the same lines in the
  // same order.
  vs_xltgsearchfilter_t lines{};
  lines.xltgsearch = VS_XLTGSEARCH_ALL;
  std::vector<vs_cookie_t*> line_cookies;
  for (ITelvo10* o : {off_.get(), on_.get()}) {
    vs_cookie_t* c = nullptr;
    ASSERT_EQ(o->xltgsearch_begin(&lines, &c), S_OK);
    line_cookies.push_back(c);
  }
  for (int page = 0; page < 2; ++page) {
    int k = 0;
    both<vs_xltgsearchinfolistinfo_t>(
        "xltgsearch_next", 89,
        [&](ITelvo10* o, vs_xltgsearchinfolistinfo_t** p) {
          vs_cookie_t*& c = line_cookies[k++];
          vs_xltgsearch_next_arg_t next{*c, 5};
          const HRESULT hr = o->xltgsearch_next(&next, p);
          if (hr == S_OK) {  // go on from the cookie this page answered
            free_copy_vs_cookie_t(c);
            c = telvo::copy_vs_cookie_t(&(*p)->cookie);
          }
          return hr;
        },
        xdr_vs_xltgsearchinfolistinfo_t, free_copy_vs_xltgsearchinfolistinfo_t);
  }
  for (vs_cookie_t* c : line_cookies) free_copy_vs_cookie_t(c);
  EXPECT_GT(fed_, 0u) << "no answer fed the cache";

  // A write through the older method on both roads, then the databases compared.
  vs_eginfo_t older{};
  if (ids.size() >= 2) {
    vs_eginfo2_t* first = nullptr;
    ASSERT_EQ(off_->eginfo2_get(ids[1], &first), S_OK);
    convert(&older, first);
    free_copy_vs_eginfo2_t(first);
    std::memcpy(older.username.tlnname, "Differential", 12);
    both<vs_eginfo_t>(
        "eginfo_set", 47, [&](ITelvo10* o, vs_eginfo_t** p) { return o->eginfo_set(&older, p); }, xdr_vs_eginfo_t,
        free_copy_vs_eginfo_t);
    compare_databases("write");
  }
  std::printf("differential: %zu slots compared on both roads\n", slots_.size());
}

// Bytes as a transcript field: hex up to 128 bytes, else their length and FNV-1a digest.
std::string transcript_bytes(const std::string& bytes) {
  char buf[48];
  std::string out;
  if (bytes.size() <= 128) {
    for (unsigned char b : bytes) {
      std::snprintf(buf, sizeof buf, "%02x", b);
      out += buf;
    }
    return out;
  }
  uint64_t h = 1469598103934665603ull;
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  std::snprintf(buf, sizeof buf, "#%zu:%016llx", bytes.size(), static_cast<unsigned long long>(h));
  return buf;
}

// Drives the generated call table: makes the [in] values of each call (zeroed, seeded, or
// taken from earlier answers) and runs it on both objects, comparing the answers, the records
// each road feeds the cache, and that each road names the routine's method in exactly one pair
// of hooks. Each road's calls go to its transcript; the first call whose lines differ ends the
// shortest failing prefix.
class TableDriver : public differential::Driver {
 public:
  // swept: every vs_id_t [in] value is the one passed to sweep(), every unsigned int the value
  // passed with it, the rest as harvested. replay: every [in] value is the k-th candidate of its
  // kind among earlier answers, k being the walk's seed (see differential::replay_input).
  // given: the inputs of the k-th call the reference configuration lists for the method.
  // read_back: the [in] value of the type the last call answered is that answer (a record read
  // is written back unchanged), the others as replay.
  enum class Inputs { zero, seeded, harvested, swept, replay, given, read_back };

  TableDriver(ITelvo10* off, ITelvo10* on, std::function<std::string()> take_error_text, const std::string& name)
      // Both classes implement the whole chain, whatever later interfaces they answer.
      : objects_{static_cast<telvo::ITelvo15*>(off), static_cast<telvo::ITelvo15*>(on)},
        take_error_text_(std::move(take_error_text)) {
    fs::create_directories(DIFFERENTIAL_TRANSCRIPTS);
    for (int k = 0; k < 2; ++k) {
      paths_[k] = std::string(DIFFERENTIAL_TRANSCRIPTS) + "/" + name + (k == 0 ? ".offline" : ".online") + ".txt";
      transcripts_[k].open(paths_[k], std::ios::trunc);
    }
  }
  ~TableDriver() override {
    if (first_difference_)
      ADD_FAILURE() << "the transcripts first differ at call " << *first_difference_
                    << ": the shortest failing prefix is the calls up to it (" << paths_[0] << ", " << paths_[1] << ")";
  }

  void begin(const differential::Case& c, Inputs inputs, uint32_t seed) {
    case_ = &c;
    inputs_ = inputs;
    rng_.s = seed ? seed : 1u;
    replay_ = seed;
    if (inputs == Inputs::given) given_.start(scripted_.call(c.method, seed));
    args_.clear();
  }
  // Records to take [in] values from before any answer has one.
  void preload(const std::vector<std::pair<std::string, std::string>>& records) {
    for (const auto& [type, bytes] : scripted_.take(records)) answers_.add("", type, bytes);
  }
  // The calls the reference configuration lists for the method.
  size_t scripted(const char* method) const { return scripted_.count(method); }
  void sweep(const vs_id_t& id, u_int number) {
    sweep_id_ = id;
    sweep_number_ = number;
  }
  // The Nth task allocation of the next calls fails on both roads (N = successes + 1); -1 ends it.
  void fail_allocation_after(long successes) { fail_after_ = successes; }
  // Runs the calls on both roads without comparing them, keeping the answers.
  void record_only(bool on) { record_only_ = on; }

  void input(void* v, xdrproc_t xdr, const char* type, void (*fill)(void*, telvofill::Rng&)) override {
    if (std::strcmp(type, "vs_id_t") == 0) takes_id_.insert(case_->slot);
    if (std::strcmp(type, "u_int") == 0) takes_number_.insert(case_->slot);
    make_input(v, xdr, type, fill);
    args_ += (args_.empty() ? "" : ",") + transcript_bytes(differential::xdr_bytes(xdr, v));
  }

  void run(differential::Call call) override {
    differential::Answer a[2];
    std::string error[2], line[2];
    std::vector<std::string> hooks[2], feed[2];
    for (int k = 0; k < 2; ++k) {
      hook_calls().clear();
      take_error_text_();
      telvo::cache_store().SetFeedObserver(
          [&feed, k](char kind, uint32_t id) { feed[k].push_back(kind + std::to_string(id)); });
      if (fail_after_ >= 0) platform::com::testing::fail_task_alloc_after(static_cast<size_t>(fail_after_));
      call(objects_[k], a[k]);
      platform::com::testing::fail_next_task_allocs(0);
      telvo::cache_store().SetFeedObserver({});
      error[k] = take_error_text_();
      for (const std::string& h : hook_calls()) hooks[k].push_back(method_of(h));
      char hr[16];
      std::snprintf(hr, sizeof hr, "%08x", static_cast<uint32_t>(a[k].hr));
      line[k] = std::to_string(case_->slot) + " " + case_->method + " (" + args_ + ") -> " + hr + " " + a[k].type +
                " " + transcript_bytes(a[k].bytes) + " error \"" + error[k] + "\" feed";
    }
    // A later method served over an older one: the offline class feeds the cache through the
    // older record's copy, the online class copies the later record, which feeds nothing.
    const bool unfed = std::strcmp(case_->online_method, case_->routine_method) != 0 && feed[1].empty() &&
                       !feed[0].empty();
    if (unfed) unfed_online_.insert(case_->method);
    for (int k = 0; k < 2; ++k) {
      for (const std::string& f : feed[k]) line[k] += unfed ? "" : " " + f;
      transcripts_[k] << line[k] << "\n";
    }
    last_[0] = a[0];
    last_[1] = a[1];
    last_error_[1] = error[1];
    ++calls_;
    if (record_only_) return;
    if (line[0] != line[1] && !first_difference_) first_difference_ = calls_;
    const std::string what = std::to_string(case_->slot) + " " + case_->method;
    EXPECT_EQ(a[0].hr, a[1].hr) << what;
    EXPECT_EQ(a[0].type, a[1].type) << what;
    EXPECT_TRUE(a[0].bytes == a[1].bytes) << what << ": the [out] values differ";
    EXPECT_EQ(error[0], error[1]) << what;
    if (!unfed) {
      EXPECT_EQ(feed[0], feed[1]) << what << ": the roads feed the cache differently";
    }
    const std::vector<std::string> want{std::string("pre ") + case_->routine_method,
                                        std::string("post ") + case_->routine_method};
    EXPECT_EQ(hooks[0], want) << what << " offline";
    EXPECT_EQ(hooks[1], (std::vector<std::string>{std::string("pre ") + case_->online_method,
                                                  std::string("post ") + case_->online_method}))
        << what << " online";
    const bool valued = !a[0].type.empty() && a[0].bytes.find_first_not_of('\0') != std::string::npos;
    if (a[0].hr == S_OK && (a[0].type.empty() || valued)) with_data_.insert(case_->slot);
    if (a[0].hr == S_OK && !a[0].type.empty()) typed_.insert(case_->slot);
    if (a[0].hr == S_OK && a[1].hr == S_OK && valued && a[0].bytes == a[1].bytes) with_value_.insert(case_->slot);
    if (a[0].hr == S_OK) {
      ++accepted_;
      ids_.add(a[0].type, a[0].ids);
      if (!a[0].type.empty()) answers_.add(case_->method, a[0].type, a[0].bytes);
    }
  }

  size_t calls() const { return calls_; }
  bool takes_id(unsigned slot) const { return takes_id_.count(slot) > 0; }
  bool takes_number(unsigned slot) const { return takes_number_.count(slot) > 0; }
  std::vector<vs_id_t> representative_ids() const { return ids_.representatives(); }
  const std::set<unsigned>& slots_with_data() const { return with_data_; }
  // The later methods whose online answers fed the cache nothing where the offline ones did.
  const std::set<std::string>& unfed_online() const { return unfed_online_; }
  // Nothing more to try for the slot: it answered the same value with a byte other than zero on
  // both roads, or it succeeded and has never answered a value (a status row).
  bool settled(unsigned slot) const {
    return with_value_.count(slot) || (with_data_.count(slot) && !typed_.count(slot));
  }
  const std::set<unsigned>& slots_with_value() const { return with_value_; }
  size_t accepted() const { return accepted_; }
  const differential::Answer& last(int road) const { return last_[road]; }
  const std::string& last_online_error() const { return last_error_[1]; }

 private:
  void make_input(void* v, xdrproc_t xdr, const char* type, void (*fill)(void*, telvofill::Rng&)) {
    if (inputs_ == Inputs::zero) return;
    if (inputs_ == Inputs::given) {
      if (!given_.next(xdr, v)) fill(v, rng_);
      return;
    }
    if (inputs_ == Inputs::read_back && last_[0].type == type) {
      std::string bytes = last_[0].bytes;
      XDR x;
      xdrmem_create(&x, bytes.data(), static_cast<u_int>(bytes.size()), XDR_DECODE);
      if (xdr(&x, v)) return;
      xdr_free(xdr, static_cast<char*>(v));
    }
    if (inputs_ == Inputs::replay || inputs_ == Inputs::read_back) {
      // Without a candidate, a seeded value (it also replaces what a failed decoding left).
      if (!differential::replay_input(answers_, ids_, case_->method, type, xdr, v, replay_)) fill(v, rng_);
      return;
    }
    if (inputs_ == Inputs::swept && std::strcmp(type, "vs_id_t") == 0) {
      *static_cast<vs_id_t*>(v) = sweep_id_;
      return;
    }
    if (inputs_ == Inputs::swept && std::strcmp(type, "u_int") == 0) {
      *static_cast<u_int*>(v) = sweep_number_;
      return;
    }
    const uint32_t pick = rng_.next() % 4;
    if (inputs_ == Inputs::seeded || pick == 0) {
      fill(v, rng_);
      return;
    }
    if (pick == 1) return;  // zeroed
    if (differential::next_call_input(answers_, case_->method, type, xdr, v, rng_.next())) return;
    if (differential::aktlm_id_input(answers_, type, v, rng_.next())) return;
    if (std::strcmp(type, "vs_id_t") == 0 && !ids_.empty()) {
      *static_cast<vs_id_t*>(v) = ids_.pick(case_->method, rng_.next());
      return;
    }
    const std::string* seen = answers_.find(case_->method, type, rng_.next());
    if (!seen) {
      fill(v, rng_);
      return;
    }
    std::string bytes = *seen;
    XDR x;
    xdrmem_create(&x, bytes.data(), static_cast<u_int>(bytes.size()), XDR_DECODE);
    if (!xdr(&x, v)) ADD_FAILURE() << "an earlier " << type << " answer does not decode";
  }

  telvo::ITelvo15* objects_[2];
  std::function<std::string()> take_error_text_;
  std::string paths_[2];
  std::ofstream transcripts_[2];
  std::optional<size_t> first_difference_;
  const differential::Case* case_ = nullptr;
  Inputs inputs_ = Inputs::zero;
  telvofill::Rng rng_{1};
  uint32_t replay_ = 0;
  differential::Scripted scripted_;
  differential::GivenInputs given_;
  std::string args_;
  long fail_after_ = -1;
  bool record_only_ = false;
  differential::Answer last_[2];
  std::string last_error_[2];
  differential::TypedIds ids_;
  differential::Answers answers_;  // the latest [out] value's bytes of each type
  size_t calls_ = 0, accepted_ = 0;
  std::set<unsigned> with_data_, with_value_, typed_, takes_id_, takes_number_;
  std::set<std::string> unfed_online_;
  vs_id_t sweep_id_{};
  u_int sweep_number_ = 0;
};

// The table tests run for each seed variant.
class DifferentialTable : public Differential, public ::testing::WithParamInterface<Variant> {
 protected:
  Variant variant() const override { return GetParam(); }
  static std::string test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
  }
  std::unique_ptr<TableDriver> driver() {
    const std::string name = test_name();
    auto d = std::make_unique<TableDriver>(
        off_.get(), on_.get(),
        [this] {
          ErrorObject e = take_error();
          return e.present ? e.description : std::string();
        },
        name);
    d->preload(records_);
    return d;
  }
  static std::vector<const differential::Case*> built(bool reads) {
    std::vector<const differential::Case*> out;
    for (const differential::Case& c : differential::cases())
      if (c.built() && c.reads == reads) out.push_back(&c);
    return out;
  }
  // Every reading slot with a built routine: zeroed inputs, two seeded sets (unknown ids,
  // out-of-range numbers, odd texts) and inputs taken from earlier answers.
  void read_everything(TableDriver& d) {
    for (int round = 0; round < 7; ++round)
      for (const differential::Case* c : built(true)) {
        SCOPED_TRACE(std::string(c->method) + " round " + std::to_string(round));
        d.begin(*c, round == 0 ? TableDriver::Inputs::zero
                    : round < 3 ? TableDriver::Inputs::seeded : TableDriver::Inputs::harvested,
                c->slot * 7919u + static_cast<uint32_t>(round));
        c->call(d);
      }
    // Reading slots still without data that take an id or a number: one id of each kind of
    // object after the other (and the numbers 0 to 15), until one answers with data.
    const std::vector<vs_id_t> ids = d.representative_ids();
    for (const differential::Case* c : built(true)) {
      if (d.settled(c->slot)) continue;
      const size_t tries = d.takes_id(c->slot) ? ids.size() : d.takes_number(c->slot) ? 16 : 0;
      for (size_t i = 0; i < tries && !d.settled(c->slot); ++i) {
        SCOPED_TRACE(std::string(c->method) + " swept " + std::to_string(i));
        d.sweep(d.takes_id(c->slot) ? ids[i] : vs_id_t{}, d.takes_id(c->slot) ? static_cast<u_int>(i % 4)
                                                                                  : static_cast<u_int>(i));
        d.begin(*c, TableDriver::Inputs::swept, c->slot * 7919u + static_cast<uint32_t>(i));
        c->call(d);
      }
    }
    replay(d, built(true));
  }
  // Slots still without data: first the calls the reference configuration lists for them, then
  // each [in] value the k-th of its kind among earlier answers (ids of the slot's own family
  // first), so that records read are written back and the configuration's objects are named by
  // their ids.
  static size_t replay(TableDriver& d, const std::vector<const differential::Case*>& cases) {
    size_t calls = 0;
    for (const differential::Case* c : cases) {
      for (uint32_t k = 0; k < d.scripted(c->method) && !d.settled(c->slot); ++k, ++calls) {
        SCOPED_TRACE(std::string(c->method) + " listed call " + std::to_string(k));
        d.begin(*c, TableDriver::Inputs::given, k);
        c->call(d);
      }
      // A search's end is tried on a search its begin opens just before; a record's write on
      // the record its read answers just before (the k-th object of the family, written back),
      // a creation on the proposal its default answers just before.
      const std::string m = c->method;
      const differential::Case* before = nullptr;
      const auto ends = [&](const char* tail) {
        const size_t n = std::strlen(tail);
        return m.size() > n && m.compare(m.size() - n, n, tail) == 0;
      };
      const auto named = [&](const std::string& name) {
        for (const differential::Case& b : differential::cases())
          if (b.built() && name == b.method) return &b;
        return static_cast<const differential::Case*>(nullptr);
      };
      if (ends("_end")) before = named(m.substr(0, m.size() - 4) + "_begin");
      if (ends("_set")) before = named(m.substr(0, m.size() - 4) + "_get");
      // A creation is tried on its family's proposal: "bndl_create2" on "bndlinfo2_default",
      // "sipprovider3_create" on "sipproviderinfo3_default".
      const size_t create = m.find("_create");
      if (create != std::string::npos && m.find_first_not_of("0123456789", create + 7) == std::string::npos) {
        std::string base = m.substr(0, create), number = m.substr(create + 7);
        while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) {
          number.insert(number.begin(), base.back());
          base.pop_back();
        }
        before = named(base + "info" + number + "_default");
        if (!before) before = named(base + number + "_default");
      }
      const bool writes_back = ends("_set") || create != std::string::npos;
      for (uint32_t k = 0; k < kReplayed && !d.settled(c->slot); ++k, ++calls) {
        SCOPED_TRACE(std::string(c->method) + " replayed " + std::to_string(k));
        if (before) {
          d.begin(*before, TableDriver::Inputs::replay, k);
          before->call(d);
        }
        const bool read = writes_back && before && d.last(0).hr == S_OK && !d.last(0).type.empty();
        d.begin(*c, read ? TableDriver::Inputs::read_back : TableDriver::Inputs::replay, k);
        c->call(d);
      }
    }
    return calls;
  }
  static constexpr uint32_t kReplayed = 6;
};

TEST_P(DifferentialTable, EveryReadingSlotAnswersAlike) {
  auto d = driver();
  read_everything(*d);
  // Routines not built yet: their stand-ins give the same "not implemented" failure and the
  // same hooks on both roads.
  for (const differential::Case& c : differential::cases()) {
    if (c.built()) continue;
    SCOPED_TRACE(c.method);
    d->begin(c, TableDriver::Inputs::zero, 1);
    c.call(*d);
  }
  size_t slots = 0, routines = 0;
  std::string missing;
  for (const differential::Case& c : differential::cases()) {
    routines += c.built();
    slots += c.built() && c.reads;
    if (!c.built()) missing += std::string(" ") + c.method;
  }
  EXPECT_GT(slots, 0u);
  std::printf("differential: %zu reading slots compared on both roads in %zu calls (%zu of %zu table slots built)\n",
              slots, d->calls(), routines, differential::cases().size());
  if (!missing.empty()) std::printf("differential: slots whose routine is not built:%s\n", missing.c_str());
  note_slots_with_data(test_name(), d->slots_with_data(), d->slots_with_value(), differential::cases().size());
  size_t later = 0;
  for (const differential::Case& c : differential::cases()) later += c.built() && differential::is_later(c);
  std::printf("later slots compared: %zu/%zu\n", later, differential::later_rows());
  std::string unfed;
  for (const std::string& m : d->unfed_online()) unfed += " " + m;
  if (!unfed.empty()) std::printf("later methods that feed the cache offline only:%s\n", unfed.c_str());
  compare_databases("table");
}

// Writing calls of the built families in a seeded order, with inputs taken from earlier answers
// (ids, defaults, records read back); both databases are compared after every accepted write,
// so the first difference ends the shortest failing walk. DIFFERENTIAL_SEED repeats a run.
TEST_P(DifferentialTable, SeededWalkOfWritesLeavesBothDatabasesAlike) {
  uint32_t seed = 20261217u;
  if (const char* s = std::getenv("DIFFERENTIAL_SEED")) seed = static_cast<uint32_t>(std::strtoul(s, nullptr, 10));
  SCOPED_TRACE("walk seed " + std::to_string(seed) + " (DIFFERENTIAL_SEED repeats it)");
  auto d = driver();
  read_everything(*d);  // ids and records to start from
  const auto writes = built(false), reads = built(true);
  ASSERT_FALSE(writes.empty());
  auto removes = [](const differential::Case* c) {
    const std::string m = c->method;
    return m.find("delete") != std::string::npos || m.find("erase") != std::string::npos ||
           m.find("unset") != std::string::npos || m.find("remove") != std::string::npos ||
           m.find("clear") != std::string::npos;
  };
  // Every writing slot once with zeroed inputs (mostly refusals), then the walk.
  for (const differential::Case* c : writes) {
    SCOPED_TRACE(std::string(c->method) + " zeroed");
    d->begin(*c, TableDriver::Inputs::zero, 1);
    c->call(*d);
  }
  ASSERT_TRUE(compare_databases("zeroed writes"));
  // The writes the reference configuration lists, before the walk changes its objects; the
  // deletions among them last.
  for (bool deleting : {false, true})
    for (const differential::Case* c : writes) {
      if (removes(c) != deleting) continue;
      for (uint32_t k = 0; k < d->scripted(c->method) && !d->settled(c->slot); ++k) {
        SCOPED_TRACE(std::string(c->method) + " listed call " + std::to_string(k));
        d->begin(*c, TableDriver::Inputs::given, k);
        c->call(*d);
      }
    }
  telvofill::Rng rng{seed};
  size_t written = 0, accepted_writes = 0;
  bool changed = false;
  int last_equal = -1;
  for (int step = 0; step < 400; ++step) {
    const bool write = rng.next() % 3 != 0;
    const differential::Case* c = write ? writes[rng.next() % writes.size()] : reads[rng.next() % reads.size()];
    SCOPED_TRACE("step " + std::to_string(step) + " " + c->method);
    d->begin(*c, TableDriver::Inputs::harvested, rng.next());
    const size_t before = d->accepted();
    c->call(*d);
    written += write;
    const bool accepted = write && d->accepted() > before;
    accepted_writes += accepted;
    changed = changed || accepted;
    // An export costs about two seconds: both databases are compared every 100 steps after a
    // change, so a difference is pinned to the steps since the last equal comparison.
    if (changed && (step % 100 == 99) && !compare_databases("walk step " + std::to_string(step))) {
      ADD_FAILURE() << "the databases first differ after steps " << last_equal + 1 << " to " << step << " of seed "
                    << seed;
      break;
    }
    if (step % 100 == 99) changed = false, last_equal = step;
    if (HasFailure()) break;
  }
  std::printf("differential walk: seed %u, %zu writing calls over %zu writing slots, %zu of them accepted\n", seed,
              written, writes.size(), accepted_writes);
  EXPECT_GT(accepted_writes, 0u) << "the walk changed nothing";
  // Writing slots still without an accepted write: a few calls with inputs from earlier answers,
  // then one id of each kind of object after the other; deletions last, so that the other
  // writes still find their objects. Both databases are compared once at the end.
  if (!HasFailure()) {
    size_t swept = 0;
    for (bool deleting : {false, true}) {
      std::vector<const differential::Case*> these;
      for (const differential::Case* c : writes)
        if (removes(c) == deleting) these.push_back(c);
      // Before the deletions, reads and writes replayed with the records made so far.
      if (deleting) swept += replay(*d, reads);
      swept += replay(*d, these);
      for (const differential::Case* c : these) {
        for (uint32_t attempt = 0; attempt < 6 && !d->settled(c->slot); ++attempt, ++swept) {
          SCOPED_TRACE(std::string(c->method) + " harvested " + std::to_string(attempt));
          d->begin(*c, TableDriver::Inputs::harvested, c->slot * 104729u + attempt);
          c->call(*d);
        }
        if (!d->takes_id(c->slot)) continue;
        const std::vector<vs_id_t> ids = d->representative_ids();
        for (size_t i = 0; i < ids.size() && !d->settled(c->slot); ++i, ++swept) {
          SCOPED_TRACE(std::string(c->method) + " swept " + std::to_string(i));
          d->sweep(ids[i], static_cast<u_int>(i % 4));
          d->begin(*c, TableDriver::Inputs::swept, c->slot * 104729u + static_cast<uint32_t>(i));
          c->call(*d);
        }
      }
    }
    EXPECT_TRUE(compare_databases("writes swept"));
    std::printf("differential walk: %zu further writing calls for the slots without an accepted write\n", swept);
  }
  note_slots_with_data(test_name(), d->slots_with_data(), d->slots_with_value(), differential::cases().size());
}

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialTable, ::testing::ValuesIn(kVariants), variant_name);
INSTANTIATE_TEST_SUITE_P(Reference, DifferentialTable, ::testing::ValuesIn(kReference), variant_name);

// Fault paths, on the first seed variant.
class DifferentialFaults : public DifferentialTable {};

// Every reading slot again with its first, second and third task allocation failing on both
// roads: the same failure (or the same answer where fewer allocations are made) and nothing
// leaked (the sanitizer build checks that at exit).
TEST_P(DifferentialFaults, FailedAllocationsAnswerAlike) {
  auto d = driver();
  read_everything(*d);
  size_t failed = 0;
  for (long successes = 0; successes < 3; ++successes) {
    d->fail_allocation_after(successes);
    for (const differential::Case* c : built(true)) {
      // A status answered online allocates nothing where the offline class copies a value; a
      // later method the offline class serves over an older one copies the older record first.
      if (!c->same_shape || std::strcmp(c->online_method, c->routine_method) != 0) continue;
      SCOPED_TRACE(std::string(c->method) + " allocation " + std::to_string(successes + 1) + " fails");
      d->begin(*c, TableDriver::Inputs::harvested, c->slot * 104729u + static_cast<uint32_t>(successes));
      c->call(*d);
      failed += d->last(0).hr != S_OK;
    }
  }
  d->fail_allocation_after(-1);
  EXPECT_GT(failed, 0u) << "no call reached a failing allocation";
}

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialFaults, ::testing::Values(kVariants[0]), variant_name);

// The simulator drops every call after its first 40: from then on the online road fails with an
// error object carrying the connection's text, while the offline road keeps answering.
class DifferentialDropped : public DifferentialTable {
 protected:
  std::vector<std::string> extra_simulator_args() const override { return {"--drop-after", "40"}; }
};

TEST_P(DifferentialDropped, OnlineFailsAndOfflineGoesOn) {
  auto d = driver();
  d->record_only(true);
  size_t offline_ok = 0, online_failed = 0;
  for (const differential::Case* c : built(true)) {
    d->begin(*c, TableDriver::Inputs::zero, 1);
    c->call(*d);
    offline_ok += d->last(0).hr == S_OK;
    if (d->last(1).hr == S_OK) continue;
    ++online_failed;
    if (online_failed > 5) {  // well past the drop: every call fails alike
      EXPECT_EQ(d->last(1).hr, platform::com::E_FAIL) << c->method;
      EXPECT_FALSE(d->last_online_error().empty()) << c->method;
    }
  }
  EXPECT_GT(online_failed, 5u);
  EXPECT_GT(offline_ok, 40u);
  vs_versioninfo_t* version = nullptr;
  EXPECT_EQ(off_->versioninfo_get(&version), S_OK);
  if (version) free_copy_vs_versioninfo_t(version);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialDropped, ::testing::Values(kVariants[0]), variant_name);

// The figures over the run's tests count this run's files only: a file an earlier run left, one
// without its run, and a slot beyond the table's highest are no part of them; every slot up to
// the highest counts, also those numbered above the table's count of slots.
TEST(DifferentialFigures, OnlyThisRunsFilesCountWithEverySlotOfTheTable) {
  fs::create_directories(DIFFERENTIAL_TRANSCRIPTS);
  const std::string dir = std::string(DIFFERENTIAL_TRANSCRIPTS) + "/";
  const unsigned highest = highest_slot();
  ASSERT_GT(highest, differential::cases().size()) << "the table's slots are numbered with gaps";
  const unsigned count = static_cast<unsigned>(differential::cases().size());
  const std::set<unsigned> before = slots_over_runs(".slots", highest);
  std::ofstream(dir + "figures-earlier.slots") << "run 1-1\n"
                                               << count + 1 << "\n"
                                               << count + 2 << "\n";
  std::ofstream(dir + "figures-unnamed.slots") << count + 3 << "\n";
  std::ofstream(dir + "figures-this.slots") << "run " << this_run() << "\n"
                                            << count - 1 << "\n"
                                            << count << "\n"
                                            << count + 4 << "\n"
                                            << highest << "\n"
                                            << highest + 1 << "\n";
  std::ofstream(dir + "figures-this2.slots") << "run " << this_run() << "\n"
                                             << count << "\n"
                                             << count + 5 << "\n";
  const std::set<unsigned> after = slots_over_runs(".slots", highest);
  for (const char* name : {"figures-earlier.slots", "figures-unnamed.slots", "figures-this.slots", "figures-this2.slots"})
    fs::remove(dir + name);
  std::set<unsigned> expected = before;
  expected.insert({count - 1, count, count + 4, count + 5, highest});
  EXPECT_EQ(after, expected);
}

// The status rows that the offline class answers with a fixed S_FALSE (it keeps no trace or
// event report of its own): no hooks and no error object there, while the online class passes
// the text on to the system.
TEST_F(Differential, FixedFalseStatusRows) {
  const std::vector<std::pair<const char*, std::function<HRESULT(ITelvo10*)>>> rows = {
      {"trace", [](ITelvo10* o) { return o->trace("differential"); }},
      {"el_report", [](ITelvo10* o) { return o->el_report("differential"); }},
  };
  for (const auto& [name, call] : rows) {
    hook_calls().clear();
    take_error();
    EXPECT_EQ(call(off_.get()), S_FALSE) << name;
    EXPECT_TRUE(hook_calls().empty()) << name;
    EXPECT_FALSE(take_error().present) << name;
    call(on_.get());  // the simulator's own answer: not compared
    EXPECT_EQ(hook_calls(), (std::vector<std::string>{std::string("pre vs_") + name + "_10",
                                                      std::string("post vs_") + name + "_10"}))
        << name;
    take_error();
  }
}

// A SIP provider made on both roads, read back and written unchanged: both roads accept it and
// answer the same record, and both databases stay alike.
TEST_F(Differential, SipProviderReadBackIsWrittenUnchanged) {
  using Provider = vs_sipproviderinfo_t;
  auto value = [](const std::string& bytes) {
    Provider p{};
    std::string b = bytes;
    XDR x;
    xdrmem_create(&x, b.data(), static_cast<u_int>(b.size()), XDR_DECODE);
    EXPECT_TRUE(xdr_vs_sipproviderinfo_t(&x, &p));
    return p;
  };
  const auto provider = [&](const std::string& what, unsigned slot, const std::function<HRESULT(telvo::ITelvo15*, Provider**)>& call) {
    return both<Provider>(
        what, slot, [&](ITelvo10* o, Provider** p) { return call(static_cast<telvo::ITelvo15*>(o), p); },
        xdr_vs_sipproviderinfo_t, free_copy_vs_sipproviderinfo_t);
  };
  Provider proposal = value(provider("sipproviderinfo_default", 718, [](telvo::ITelvo15* o, Provider** p) {
    return o->sipproviderinfo_default(p);
  }));
  std::memcpy(proposal.name.sipprovidername, "Second carrier", 15);
  const std::string made = provider("sipprovider_create", 716, [&](telvo::ITelvo15* o, Provider** p) {
    return o->sipprovider_create(&proposal, p);
  });
  ASSERT_FALSE(made.empty());
  const vs_id_t id = value(made).id;
  Provider read = value(provider("sipproviderinfo_get", 719, [&](telvo::ITelvo15* o, Provider** p) {
    return o->sipproviderinfo_get(id, p);
  }));
  const std::string written = provider("sipproviderinfo_set", 720, [&](telvo::ITelvo15* o, Provider** p) {
    return o->sipproviderinfo_set(&read, p);
  });
  ASSERT_FALSE(written.empty()) << "a provider read back is refused unchanged";
  EXPECT_STREQ(value(written).name.sipprovidername, "Second carrier");
  compare_databases("provider written back");
}

}  // namespace
}  // namespace telvo_test
