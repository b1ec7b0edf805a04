// The configuration database through the views against raw SQLite, in one process and one run.
//
// Record type: the user record (72 bytes, three keys: id and login name unique, call-number id
// with duplicates).
// At 1,000 and 100,000 records:
//   Create    one record through its create view (one durable commit each), against the same
//             record and its three key entries inserted in one SQLite transaction;
//   Read      one record found by its id through the read view, against one prepared statement
//             that finds the key entry and reads the record's address and image;
//   Missing   the same read of an id no record holds (answered as not found), against the same
//             statement finding no row;
//   Download  every record in id order through the download view (as many calls as the list
//             holds records), against one prepared statement walking the id key with the
//             addresses and images.
// The raw side reads and writes a copy of the engine's own data file taken after the fill: the
// same tables holding the same rows, the statements the engine runs for the same work, the same
// journal mode (DELETE), sync setting (FULL) and page cache; its reads share one read
// transaction, as the engine's do between writes.
// Then: a seeded new database (the engine's open of a new working path plus the offline
// start-up), and the open of an existing (seeded) database. At the end: each pair's time ratio,
// the seeded and open times and the process's peak memory after the 100,000-record runs.
//
//   views_bench [--smoke] [benchmark options]   --smoke: small sizes, for a quick check
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_args.h"
#include "dbv/recaccess.h"
#include "dbv/views.h"
#include "dbx_schema.h"
#include "kfgr/kfgr.h"
#include "netdb/netdb.h"
#include "platform/paths.h"

namespace {

constexpr int kUser = DBX__R24101_BENUTZER;
constexpr size_t kImage = DBX__R24101_BENUTZER_SIZE;
constexpr int kCacheKiB = 32 * 1024;  // the engine's page cache
// A download list's size word is 16 bits: the most bytes one call can take.
constexpr size_t kListBytes = 32767;

bool g_smoke = false;
std::string g_root;
long g_peak_kib = 0;

// Checks in the timed loops take their text as it stands: no string is made unless one fails.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}
void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

struct UserImage {
  uint8_t bytes[kImage];
};

std::string login_of(int32_t id) {
  char name[16];
  std::snprintf(name, sizeof name, "u%07d", static_cast<int>(id % 10000000));
  return name;
}

UserImage user(int32_t id) {
  UserImage u{};
  std::memcpy(u.bytes + DBX__A24101_ID_OFFSET, &id, 4);
  int32_t number = id + 1000000;
  std::memcpy(u.bytes + DBX__A24101_FRNR_ID_OFFSET, &number, 4);
  std::snprintf(reinterpret_cast<char*>(u.bytes + DBX__A24101_BENNAME_OFFSET), DBX__A24101_BENNAME_LENGTH,
                "User %d", static_cast<int>(id));
  std::string login = login_of(id);
  std::memcpy(u.bytes + DBX__A24101_LOGINNAME_OFFSET, login.data(), login.size());
  return u;
}

// Order-preserving 4-byte encoding of a signed integer (as the engine's keys).
std::string int_key(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v) ^ 0x80000000u;
  char b[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
               static_cast<char>(u)};
  return std::string(b, 4);
}

// --- Raw SQLite ------------------------------------------------------------------------------

struct Raw {
  sqlite3* db = nullptr;
  sqlite3_stmt *ins_rec = nullptr, *ins_key = nullptr, *ins_dkey = nullptr, *find = nullptr, *walk = nullptr,
               *begin = nullptr, *commit = nullptr;

  // The key fields as the engine's file numbers them.
  int id_field = 0, number_field = 0, login_field = 0;

  // `path` is a copy of the engine's data file holding the users 1 to n.
  explicit Raw(const std::string& path) {
    check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK,
          "cannot open " + path);
    exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=-" + std::to_string(kCacheKiB) +
         ";");
    const UserImage first = user(1);
    id_field = field_of("ukey", int_key(1));
    number_field = field_of("dkey", int_key(1000001));
    login_field = field_of("ukey", std::string(reinterpret_cast<const char*>(first.bytes + DBX__A24101_LOGINNAME_OFFSET),
                                               DBX__A24101_LOGINNAME_LENGTH));
    prepare(&ins_rec, "INSERT INTO rec(image) VALUES(?1)");
    prepare(&ins_key, "INSERT INTO ukey(field,kval,addr) VALUES(?1,?2,?3)");
    prepare(&ins_dkey, "INSERT INTO dkey(field,kval,addr) VALUES(?1,?2,?3)");
    prepare(&find,
            "SELECT k.addr,r.image FROM ukey k LEFT JOIN rec r ON r.addr=k.addr WHERE k.field=?1 AND k.kval=?2");
    prepare(&walk,
            "SELECT r.addr,r.image FROM ukey k CROSS JOIN rec r ON r.addr=k.addr WHERE k.field=?1 ORDER BY k.kval");
    prepare(&begin, "BEGIN");
    prepare(&commit, "COMMIT");
  }
  ~Raw() {
    for (sqlite3_stmt* s : {ins_rec, ins_key, ins_dkey, find, walk, begin, commit}) sqlite3_finalize(s);
    sqlite3_close(db);
  }

  // The field of the key table `table` whose entry holds `kval`.
  int field_of(const char* table, const std::string& kval) {
    sqlite3_stmt* s = nullptr;
    prepare(&s, (std::string("SELECT field FROM ") + table + " WHERE kval=?1").c_str());
    sqlite3_bind_blob(s, 1, kval.data(), static_cast<int>(kval.size()), SQLITE_TRANSIENT);
    const int found = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
    sqlite3_finalize(s);
    check(found != 0, std::string("no key entry in ") + table);
    return found;
  }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  void exec(const std::string& sql) {
    check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
  }
  void prepare(sqlite3_stmt** s, const char* sql) {
    check(sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, s, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
  }
  void run(sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    check(rc == SQLITE_DONE, sqlite3_errmsg(db));
  }
  void key(sqlite3_stmt* s, int field, const std::string& kval, int64_t addr) {
    sqlite3_bind_int(s, 1, field);
    sqlite3_bind_blob(s, 2, kval.data(), static_cast<int>(kval.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 3, addr);
    run(s);
  }
  // The record and its three key entries.
  void create(const UserImage& u) {
    sqlite3_bind_blob(ins_rec, 1, u.bytes, kImage, SQLITE_STATIC);
    run(ins_rec);
    int64_t addr = sqlite3_last_insert_rowid(db);
    int32_t id, number;
    std::memcpy(&id, u.bytes + DBX__A24101_ID_OFFSET, 4);
    std::memcpy(&number, u.bytes + DBX__A24101_FRNR_ID_OFFSET, 4);
    key(ins_key, id_field, int_key(id), addr);
    key(ins_dkey, number_field, int_key(number), addr);
    key(ins_key, login_field,
        std::string(reinterpret_cast<const char*>(u.bytes + DBX__A24101_LOGINNAME_OFFSET), DBX__A24101_LOGINNAME_LENGTH),
        addr);
  }
};

// --- One database of n users on both sides ---------------------------------------------------

struct World {
  int n;
  std::string dir;
  dbv_client_t client{};
  std::unique_ptr<Raw> raw;
  int32_t next_id;

  explicit World(int records) : n(records), next_id(records + 1) {
    dir = g_root + "/world" + std::to_string(n);
    platform::make_directories(dir);
    const std::string wp = dir + "/views";
    platform::make_directories(wp);
    // The engine makes the working tree; its database is then filled in one transaction of the
    // engine's own library (a framed client has no transactions) and opened again.
    check(dbv__win32_recstore_open(wp.c_str()) == 0, "engine open failed");
    dbv__win32_recstore_close();
    {
      netdb::Task t;
      const std::string run = wp + "/recstore/dbx/run";
      t.set_dictionary_dir(run);
      t.set_data_dir(run);
      check(t.open("dbx") == netdb::S_OKAY && t.begin_transaction() == netdb::S_OKAY, "cannot fill dbx");
      for (int32_t id = 1; id <= n; ++id) {
        UserImage u = user(id);
        check(t.create_record(kUser, u.bytes) == netdb::S_OKAY, "fill failed");
      }
      check(t.commit_transaction() == netdb::S_OKAY, "fill commit failed");
    }
    check(dbv__win32_recstore_open(wp.c_str()) == 0, "engine open failed");
    check(dbv__get_client_info(1, 1, &client) == 0, "no client");

    // Nothing is written between the fill's commit and here: the file holds what the engine reads.
    const std::string raw_path = dir + "/raw.db";
    std::error_code copied;
    std::filesystem::copy_file(wp + "/recstore/dbx/run/dbx.d01", raw_path, copied);
    check(!copied, "cannot copy the engine's data file: " + copied.message());
    raw = std::make_unique<Raw>(raw_path);
  }
  ~World() {
    raw.reset();
    dbv__free_client(&client);
    dbv__win32_recstore_close();
    platform::remove_tree(dir);
  }
};

std::unique_ptr<World> g_world;

long peak_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void leave_world() {
  if (g_world && g_world->n >= 100000) g_peak_kib = peak_kib();
  g_world.reset();
}

World& world(int n) {
  if (!g_world || g_world->n != n) {
    leave_world();
    g_world = std::make_unique<World>(n);
  }
  return *g_world;
}

// Ids to read: spread over the whole key range, the same on both sides.
int32_t next_read_id(int32_t previous, int n) { return static_cast<int32_t>((previous + 7919) % n) + 1; }

void create_views(benchmark::State& state, int n) {
  World& w = world(n);
  for (auto _ : state) {
    UserImage u = user(w.next_id++);
    check(dbv241__01_crt_benutzer(u.bytes, &w.client) == 0, "create view failed");
  }
}

void create_raw(benchmark::State& state, int n) {
  World& w = world(n);
  for (auto _ : state) {
    UserImage u = user(w.next_id++);
    w.raw->run(w.raw->begin);
    w.raw->create(u);
    w.raw->run(w.raw->commit);
  }
}

// Ids no record holds (the creates count up from the fill's last id): spread as the read ids are.
int32_t missing_id(int32_t id) { return -id; }

// Point reads by key through the views, of records that are there or (`missing`) of ids no
// record holds.
void views_point_reads(benchmark::State& state, int n, bool missing) {
  World& w = world(n);
  int32_t id = 0;
  UserImage out;
  for (auto _ : state) {
    id = next_read_id(id, n);
    int32_t key = missing ? missing_id(id) : id;
    check(dbv241__01_get_benutzer(&key, out.bytes, &w.client) == (missing ? DBV_NOT_FOUND : 0),
          missing ? "missing read found a record" : "read view failed");
    benchmark::DoNotOptimize(out);
  }
}

// The same reads in raw SQLite with the engine's statement and columns.
void raw_point_reads(benchmark::State& state, int n, bool missing) {
  World& w = world(n);
  Raw& r = *w.raw;
  int32_t id = 0;
  UserImage out;
  r.run(r.begin);
  for (auto _ : state) {
    id = next_read_id(id, n);
    std::string k = int_key(missing ? missing_id(id) : id);
    sqlite3_bind_int(r.find, 1, r.id_field);
    sqlite3_bind_blob(r.find, 2, k.data(), 4, SQLITE_STATIC);
    if (missing) {
      check(sqlite3_step(r.find) == SQLITE_DONE, "raw missing read found a row");
    } else {
      check(sqlite3_step(r.find) == SQLITE_ROW, "raw read failed");
      benchmark::DoNotOptimize(sqlite3_column_int64(r.find, 0));
      std::memcpy(out.bytes, sqlite3_column_blob(r.find, 1), kImage);
    }
    sqlite3_reset(r.find);
    benchmark::DoNotOptimize(out);
  }
  r.run(r.commit);
}

void read_views(benchmark::State& state, int n) { views_point_reads(state, n, false); }
void read_raw(benchmark::State& state, int n) { raw_point_reads(state, n, false); }
void read_missing_views(benchmark::State& state, int n) { views_point_reads(state, n, true); }
void read_missing_raw(benchmark::State& state, int n) { raw_point_reads(state, n, true); }

void download_views(benchmark::State& state, int n) {
  World& w = world(n);
  std::vector<uint8_t> list(kListBytes);
  for (auto _ : state) {
    long total = 0;
    int32_t last = 0;
    int32_t mode = 0;
    for (;;) {
      dbv_list_t* head = reinterpret_cast<dbv_list_t*>(list.data());
      head->size = static_cast<int16_t>(kListBytes);
      uint32_t result = dbv241__01_dld_benutzer(&last, list.data(), 0x7FFF, mode, &w.client);
      if (result == DBV_NOT_FOUND) break;  // nothing after the last key
      check(result == 0, "download view failed");
      uint32_t got = head->delivered;
      if (got == 0) break;
      total += got;
      std::memcpy(&last, list.data() + 12 + (got - 1) * kImage + DBX__A24101_ID_OFFSET, 4);
      mode = 1;
    }
    check(total >= n, "download too short");
    benchmark::DoNotOptimize(list.data());
    state.SetItemsProcessed(state.items_processed() + total);
  }
}

void download_raw(benchmark::State& state, int n) {
  World& w = world(n);
  Raw& r = *w.raw;
  std::vector<uint8_t> list(kListBytes);
  const size_t per_list = (kListBytes - 12) / kImage;
  r.run(r.begin);
  for (auto _ : state) {
    long total = 0;
    size_t at = 0;
    sqlite3_bind_int(r.walk, 1, r.id_field);
    while (sqlite3_step(r.walk) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_int64(r.walk, 0));
      std::memcpy(list.data() + 12 + at * kImage, sqlite3_column_blob(r.walk, 1), kImage);
      if (++at == per_list) at = 0;
      ++total;
    }
    sqlite3_reset(r.walk);
    check(total >= n, "raw walk too short");
    benchmark::DoNotOptimize(list.data());
    state.SetItemsProcessed(state.items_processed() + total);
  }
  r.run(r.commit);
}

// --- Seeded new database and open of an existing one -----------------------------------------

void seeded_new_database(benchmark::State& state) {
  leave_world();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string wp = g_root + "/seeded" + std::to_string(round++);
    platform::make_directories(wp);
    state.ResumeTiming();
    check(dbv__win32_recstore_open(wp.c_str()) == 0, "engine open failed");
    check(kfgr__offline_init3(1, 1, "100", 1) == 1, "offline start-up failed");
    state.PauseTiming();
    kfgr_g1__get_dbinf_ptr(3);
    dbv__win32_recstore_close();
    platform::remove_tree(wp);
    state.ResumeTiming();
  }
}

void open_existing_database(benchmark::State& state) {
  leave_world();
  const std::string wp = g_root + "/existing";
  platform::make_directories(wp);
  check(dbv__win32_recstore_open(wp.c_str()) == 0 && kfgr__offline_init3(1, 1, "100", 1) == 1, "seeding failed");
  kfgr_g1__get_dbinf_ptr(3);
  dbv__win32_recstore_close();
  for (auto _ : state) {
    check(dbv__win32_recstore_open(wp.c_str()) == 0, "engine open failed");
    state.PauseTiming();
    dbv__win32_recstore_close();
    state.ResumeTiming();
  }
  platform::remove_tree(wp);
}

// Collects each run's time per iteration and prints the pairs' ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions (--benchmark_repetitions) the pairs compare the repetitions' medians.
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.error_occurred || (r.run_type != Run::RT_Iteration && !median)) continue;
      std::string name = r.run_name.str();
      name = name.substr(0, name.find("/iterations:"));
      if (!median && medians_.count(name)) continue;
      if (median) medians_.insert(name);
      times_[name] = r.GetAdjustedRealTime();
      cpu_[name] = r.GetAdjustedCPUTime();
      units_[name] = benchmark::GetTimeUnitString(r.time_unit);
    }
  }
  void print_summary(const std::vector<std::string>& pairs) const {
    // Real time is what a user waits; CPU time shows the work when the machine is busy.
    std::printf("\n%-20s %14s %14s %8s %10s\n", "operation", "views", "raw", "ratio", "cpu ratio");
    for (const std::string& base : pairs) {
      auto v = times_.find(base + "/views"), r = times_.find(base + "/raw");
      if (v == times_.end() || r == times_.end() || r->second <= 0) continue;
      const double rc = cpu_.at(r->first);
      std::printf("%-20s %12.1f%-2s %12.1f%-2s %8.2f %10.2f\n", base.c_str(), v->second,
                  units_.at(v->first).c_str(), r->second, units_.at(r->first).c_str(), v->second / r->second,
                  rc > 0 ? cpu_.at(v->first) / rc : 0.0);
    }
    for (const char* name : {"SeededNewDatabase", "OpenExistingDatabase"}) {
      auto t = times_.find(name);
      if (t != times_.end()) std::printf("%-20s %12.2f%s\n", name, t->second, units_.at(name).c_str());
    }
    if (g_peak_kib > 0)
      std::printf("peak memory after the 100,000-record runs: %.1f MiB (process, both sides)\n",
                  static_cast<double>(g_peak_kib) / 1024.0);
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> cpu_;
  std::map<std::string, std::string> units_;
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(&argc, argv, &g_smoke)) return 1;
  g_root = platform::make_temp_dir("views-bench");
  check(!g_root.empty(), "no temporary directory");

  const std::vector<int> sizes = g_smoke ? std::vector<int>{50, 500} : std::vector<int>{1000, 100000};
  std::vector<std::string> pairs;
  struct Op {
    const char* name;
    void (*views)(benchmark::State&, int);
    void (*raw)(benchmark::State&, int);
  };
  const Op ops[] = {{"Create", create_views, create_raw},
                    {"Read", read_views, read_raw},
                    {"Missing", read_missing_views, read_missing_raw},
                    {"Download", download_views, download_raw}};
  for (int n : sizes)
    for (const Op& op : ops) {
      const std::string base = std::string(op.name) + "/" + std::to_string(n);
      pairs.push_back(base);
      auto* v = benchmark::RegisterBenchmark((base + "/views").c_str(), op.views, n);
      auto* r = benchmark::RegisterBenchmark((base + "/raw").c_str(), op.raw, n);
      for (auto* b : {v, r}) b->Unit(op.views == download_views ? benchmark::kMillisecond : benchmark::kMicrosecond);
    }
  benchmark::RegisterBenchmark("SeededNewDatabase", seeded_new_database)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(g_smoke ? 1 : 5);
  benchmark::RegisterBenchmark("OpenExistingDatabase", open_existing_database)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(g_smoke ? 1 : 10);

  RatioReporter reporter;
  int status = 0;
  try {
    benchmark::RunSpecifiedBenchmarks(&reporter);
    leave_world();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "views_bench: %s\n", e.what());
    status = 1;
  }
  g_world.reset();
  if (status == 0) reporter.print_summary(pairs);
  platform::remove_tree(g_root);
  benchmark::Shutdown();
  return status;
}
