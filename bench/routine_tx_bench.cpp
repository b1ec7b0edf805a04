// What one record costs a routine: a create through the views and the engine, each a durable
// commit of its own, against the same creates inside one routine transaction (one commit for
// the batch), next to the floor under both: the same inserts straight into SQLite (rollback
// journal, full sync), one transaction per insert and one for the batch.
// Reports the time per record of each case, and the engine's ratio to the floor at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "bench_args.h"
#include "dbv/recaccess.h"
#include "kfgr/kfgr.h"
#include "kfgr/transaction.h"
#include "platform/paths.h"

namespace {

constexpr int kBatch = 1000;  // records of a routine-style sequence
constexpr int kSingles = 50;  // records written one commit each per iteration

// The engine on a working path of its own, opened once for the whole run.
struct Engine {
  std::string dir = platform::make_temp_dir("routine-bench");
  Engine() {
    if (dir.empty() || dbv__win32_recstore_open(dir.c_str()) != 0) throw std::runtime_error("engine open failed");
  }
  ~Engine() {
    kfgr_g1__get_dbinf_ptr(3);  // the routines' client block
    dbv__win32_recstore_close();
    platform::remove_tree(dir);
  }
  static dbv_client_t* client() { return kfgr_g1__get_dbinf_ptr(2); }
  static void create(uint16_t n) {
    if (dbv005__01_crt_lm(&n, client()) != 0) throw std::runtime_error("create failed");
  }
  // Removes what an iteration made (not timed), in one transaction.
  static void remove(int count) {
    kfgr_transaction tx;
    for (int i = 1; i <= count; ++i) {
      uint16_t n = static_cast<uint16_t>(i);
      dbv005__01_del_lm(&n, client());
    }
    tx.commit();
  }
};

Engine& engine() {
  static Engine e;
  return e;
}

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The floor: a record table and a unique key table in one SQLite file, as the engine keeps a
// database, with the same journal and sync modes.
struct Raw {
  std::string dir = platform::make_temp_dir("routine-bench-raw");
  sqlite3* db = nullptr;
  sqlite3_stmt *ins_rec = nullptr, *ins_key = nullptr, *begin = nullptr, *commit = nullptr;
  int64_t next = 1;

  Raw() {
    sqlite3_open_v2((dir + "/raw.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                       "CREATE TABLE rec(addr INTEGER PRIMARY KEY, image BLOB NOT NULL);"
                       "CREATE TABLE ukey(field INTEGER, kval BLOB, addr INTEGER, PRIMARY KEY(field, kval))"
                       " WITHOUT ROWID;",
                       nullptr, nullptr, nullptr),
          db, "schema");
    prepare("INSERT INTO rec(addr, image) VALUES(?1, ?2)", &ins_rec);
    prepare("INSERT INTO ukey(field, kval, addr) VALUES(5000, ?1, ?2)", &ins_key);
    prepare("BEGIN", &begin);
    prepare("COMMIT", &commit);
  }
  ~Raw() {
    for (sqlite3_stmt* s : {ins_rec, ins_key, begin, commit}) sqlite3_finalize(s);
    sqlite3_close(db);
    platform::remove_tree(dir);
  }
  void prepare(const char* sql, sqlite3_stmt** s) { check(sqlite3_prepare_v2(db, sql, -1, s, nullptr), db, sql); }
  void step(sqlite3_stmt* s, const char* what) {
    check(sqlite3_step(s), db, what);
    sqlite3_reset(s);
  }
  void insert() {
    int64_t addr = next++;
    uint16_t image = static_cast<uint16_t>(addr);
    char key[8];
    std::memcpy(key, &addr, sizeof key);
    sqlite3_bind_int64(ins_rec, 1, addr);
    sqlite3_bind_blob(ins_rec, 2, &image, sizeof image, SQLITE_STATIC);
    step(ins_rec, "insert record");
    sqlite3_bind_blob(ins_key, 1, key, sizeof key, SQLITE_STATIC);
    sqlite3_bind_int64(ins_key, 2, addr);
    step(ins_key, "insert key");
  }
  // One record in a transaction of its own: the record and its key entry commit together.
  void insert_committed() {
    step(begin, "begin");
    insert();
    step(commit, "commit");
  }
};

Raw& raw() {
  static Raw r;
  return r;
}

void per_record(benchmark::State& state, int records) {
  state.counters["per_record"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_SingleCommits_Engine(benchmark::State& state) {
  Engine& e = engine();
  for (auto _ : state) {
    for (int i = 1; i <= kSingles; ++i) e.create(static_cast<uint16_t>(i));
    state.PauseTiming();
    e.remove(kSingles);
    state.ResumeTiming();
  }
  per_record(state, kSingles);
}

void BM_SingleCommits_Raw(benchmark::State& state) {
  Raw& r = raw();
  for (auto _ : state)
    for (int i = 0; i < kSingles; ++i) r.insert_committed();
  per_record(state, kSingles);
}

void BM_OneTransaction_Engine(benchmark::State& state) {
  Engine& e = engine();
  for (auto _ : state) {
    kfgr_transaction tx;
    for (int i = 1; i <= kBatch; ++i) e.create(static_cast<uint16_t>(i));
    if (tx.commit() != 0) state.SkipWithError("commit failed");
    state.PauseTiming();
    e.remove(kBatch);
    state.ResumeTiming();
  }
  per_record(state, kBatch);
}

void BM_OneTransaction_Raw(benchmark::State& state) {
  Raw& r = raw();
  for (auto _ : state) {
    r.step(r.begin, "begin");
    for (int i = 0; i < kBatch; ++i) r.insert();
    r.step(r.commit, "commit");
  }
  per_record(state, kBatch);
}

BENCHMARK(BM_SingleCommits_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SingleCommits_Raw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneTransaction_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneTransaction_Raw)->Unit(benchmark::kMillisecond)->UseRealTime();

// Collects each case's time per record, printed with the ratio to the floor at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto c = r.counters.find("per_record");
      if (r.run_type != Run::RT_Iteration || r.error_occurred || c == r.counters.end()) continue;
      std::string name = r.benchmark_name();
      name = name.substr(0, name.find('/'));  // without "/real_time"
      per_record_[name] = c->second.value * 1e6;
    }
  }
  void print_ratios() const {
    std::printf("\n%-16s %16s %16s %8s\n", "case", "engine us/rec", "sqlite us/rec", "ratio");
    for (const char* base : {"BM_SingleCommits", "BM_OneTransaction"}) {
      auto e = per_record_.find(std::string(base) + "_Engine");
      auto r = per_record_.find(std::string(base) + "_Raw");
      if (e == per_record_.end() || r == per_record_.end() || r->second <= 0) continue;
      std::printf("%-16s %16.1f %16.1f %8.2f\n", base + 3, e->second, r->second, e->second / r->second);
    }
  }

 private:
  std::map<std::string, double> per_record_;
};

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  if (!bench_initialize(&argc, argv, &smoke)) return 1;
  RatioReporter reporter;
  try {
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "routine_tx_bench: %s\n", e.what());
    return 1;
  }
  if (!smoke) reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
