// The database library against the floor under it: the same work done directly in SQLite with
// prepared statements on an equivalent layout (record images, key entries and set memberships in
// one SQLite file, same journal, sync and page-cache settings).
// Reports each pair's time ratio at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "bench_args.h"
#include "netdb/dictionary.h"
#include "netdb/netdb.h"
#include "platform/paths.h"

namespace {

// The values follow positions in bench_dictionary(): OWNER and ITEM are its first and second
// record, ITEM_NUM belongs to the second record and OWNER_ITEMS is its first set. Reordering the
// lists there means changing these with them.
constexpr int OWNER = 10000, ITEM = 10001, ITEM_NUM = 1000, OWNER_ITEMS = 20000;
constexpr int kMembers = 1000;

// Both sides store this struct as raw bytes, 4 for num and 60 for payload, 64 in all without
// padding. The payload field in bench_dictionary() repeats the offset 4 and the length 60, so the
// two must change together.
struct Item {
  int32_t num;
  char payload[60];
};

// Entries refer to each other by index: key_file = 1 is the second file, bench.k01, and record = 1
// is ITEM. The name lists run in the same order as the entries they name.
netdb::Dictionary bench_dictionary() {
  netdb::Dictionary d;
  d.page_size = 4096;
  d.files = {{"bench.d01", 'd', 4096}, {"bench.k01", 'k', 4096}};
  d.records = {{0, 4, 0, 0, 1, 0}, {0, sizeof(Item), 0, 1, 2, 0}};
  netdb::FieldEntry id;
  id.key_kind = 'u';
  id.type = 'i';
  id.length = 4;
  id.key_file = 1;
  // Copying id gives num the same unique integer key in the same key file; only the record
  // differs.
  netdb::FieldEntry num = id;
  num.record = 1;
  netdb::FieldEntry payload;
  payload.length = 60;
  payload.dims[0] = 60;
  payload.offset = 4;
  payload.record = 1;
  d.fields = {id, num, payload};
  d.sets = {{'l', 0, 0, 1, 0}};
  d.members = {{1, 0, 0, 0}};
  d.record_names = {"OWNER", "ITEM"};
  d.field_names = {"id", "num", "payload"};
  d.set_names = {"OWNER_ITEMS"};
  return d;
}

// Order-preserving 4-byte encoding of a signed int, as the library stores keys.
std::string key_bytes(int32_t v) {
  // Flipping the sign bit and writing the high byte first makes a bytewise comparison agree with
  // the numeric order: -1 becomes 7F FF FF FF, 0 becomes 80 00 00 00 and 1 becomes 80 00 00 01.
  // Without the flip, negative numbers would sort after the positive ones.
  uint32_t u = static_cast<uint32_t>(v) ^ 0x80000000u;
  char b[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
               static_cast<char>(u)};
  return std::string(b, 4);
}

// Three codes count as success: OK from exec and prepare, DONE from a finished statement and ROW
// from one that has a row to read.
void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The raw side: the same tables the library keeps, written and read with plain statements.
struct Raw {
  sqlite3* db = nullptr;
  sqlite3_stmt *ins_rec, *ins_key, *last_pos, *ins_mem, *find_key, *get_rec, *walk_keys,
      *walk_members, *begin, *commit;

  explicit Raw(const std::string& dir) {
    sqlite3_open_v2((dir + "/raw.d01").c_str(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // With a rollback journal and synchronous=FULL each commit waits for the disk, which is what
    // the durable benchmarks measure. A negative cache_size counts KiB, so the cache is 32 MiB.
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=-32768;"
                       "CREATE TABLE rec(addr INTEGER PRIMARY KEY, image BLOB NOT NULL);"
                       "CREATE TABLE mem(setno INTEGER NOT NULL, member INTEGER NOT NULL,"
                       " owner INTEGER NOT NULL, pos BLOB NOT NULL,"
                       " PRIMARY KEY(setno, member)) WITHOUT ROWID;"
                       "CREATE UNIQUE INDEX mem_walk ON mem(setno, owner, pos);"
                       "CREATE TABLE ukey(field INTEGER NOT NULL, kval BLOB NOT NULL,"
                       " addr INTEGER NOT NULL, PRIMARY KEY(field, kval)) WITHOUT ROWID;",
                       nullptr, nullptr, nullptr),
          db, "schema");
    // The statements can be prepared only now, since SQLite resolves table names while compiling
    // them.
    prepare(&ins_rec, "INSERT INTO rec(image) VALUES(?1)");
    prepare(&ins_key, "INSERT INTO ukey(field,kval,addr) VALUES(1,?1,?2)");
    prepare(&last_pos, "SELECT pos FROM mem WHERE setno=0 AND owner=?1 ORDER BY pos DESC LIMIT 1");
    prepare(&ins_mem, "INSERT INTO mem(setno,member,owner,pos) VALUES(0,?1,?2,?3)");
    prepare(&find_key, "SELECT addr FROM ukey WHERE field=1 AND kval=?1");
    prepare(&get_rec, "SELECT image FROM rec WHERE addr=?1");
    prepare(&walk_keys, "SELECT kval,addr FROM ukey WHERE field=1 ORDER BY kval LIMIT ?1");
    prepare(&walk_members,
            "SELECT member FROM mem WHERE setno=0 AND owner=?1 ORDER BY pos LIMIT ?2");
    prepare(&begin, "BEGIN");
    prepare(&commit, "COMMIT");
  }
  void prepare(sqlite3_stmt** s, const char* sql) {
    check(sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, s, nullptr), db, sql);
  }
  // Leaves the statement active so that the caller can read the row's columns; the caller must
  // reset it before binding new values.
  int step(sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    check(rc, db, sqlite3_sql(s));
    return rc;
  }
  // For statements whose rows nobody reads. The reset makes the statement ready for the next bind.
  void run(sqlite3_stmt* s) {
    step(s);
    sqlite3_reset(s);
  }
  // One record with its key, connected last to `owner`.
  int64_t create(const Item& item, int64_t owner) {
    // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so item here and k below must
    // stay alive until their statement has run.
    sqlite3_bind_blob(ins_rec, 1, &item, sizeof item, SQLITE_STATIC);
    run(ins_rec);
    // The rowid plays the part of the library's record address. It has to be taken before another
    // insert into a rowid table replaces it.
    int64_t addr = sqlite3_last_insert_rowid(db);
    std::string k = key_bytes(item.num);
    sqlite3_bind_blob(ins_key, 1, k.data(), 4, SQLITE_STATIC);
    sqlite3_bind_int64(ins_key, 2, addr);
    run(ins_key);
    sqlite3_bind_int64(last_pos, 1, owner);
    // New members go 2^32 behind the owner's last one: the first gets 0, the second 4294967296,
    // the third 8589934592. The positions are bound as integers, and a BLOB column keeps them so,
    // which makes ORDER BY pos numeric. The mem_walk index finds the last position without a scan.
    int64_t pos = step(last_pos) == SQLITE_ROW ? sqlite3_column_int64(last_pos, 0) + (1LL << 32) : 0;
    sqlite3_reset(last_pos);
    sqlite3_bind_int64(ins_mem, 1, addr);
    sqlite3_bind_int64(ins_mem, 2, owner);
    sqlite3_bind_int64(ins_mem, 3, pos);
    run(ins_mem);
    return addr;
  }
  ~Raw() {
    // Statements go first, because sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    for (sqlite3_stmt* s : {ins_rec, ins_key, last_pos, ins_mem, find_key, get_rec, walk_keys,
                            walk_members, begin, commit})
      sqlite3_finalize(s);
    sqlite3_close(db);
  }
};

// Both databases in one temporary folder, shared by all benchmarks. The walks use walk_owner,
// whose members stay at kMembers, while the creates go to create_owner. next_num serves both sides
// and starts at 1000000, far above the keys 0 to 999, so no unique key is used twice.
struct World {
  std::string dir = platform::make_temp_dir("netdb-bench");
  netdb::Task task;
  Raw* raw = nullptr;
  netdb::Address walk_owner = 0, create_owner = 0;
  int64_t raw_walk_owner = 0, raw_create_owner = 0;
  int32_t next_num = 1000000;

  World() {
    // The stream is a temporary, so the dictionary is written and closed by the end of this
    // statement, before the task opens the database.
    std::ofstream(dir + "/bench.dbd", std::ios::binary) << netdb::serialize_dictionary(bench_dictionary());
    task.set_dictionary_dir(dir);
    task.set_data_dir(dir);
    if (task.open("bench") != netdb::S_OKAY || task.initialize() != netdb::S_OKAY)
      throw std::runtime_error("cannot open the bench database");
    raw = new Raw(dir);
    // An owner with kMembers items (keys 0..kMembers-1), and an owner that collects the creates.
    task.begin_transaction();
    int32_t id = 1;
    task.create_record(OWNER, &id);
    task.current_address(&walk_owner);
    // connect() below takes the owner from the set's current owner, so this has to come before the
    // loop.
    task.set_owner_from_current(OWNER_ITEMS);
    raw->run(raw->begin);
    // Raw::create enters a key for owner rows too, hence the numbers -1 here and -2 below, which
    // no item uses. Owner 0 matches no row, as rowids start at 1 here.
    Item owner_image{-1, {}};
    raw_walk_owner = raw->create(owner_image, 0);  // an owner record (its membership is unused)
    for (int32_t k = 0; k < kMembers; ++k) {
      Item item{k, "payload"};
      task.create_record(ITEM, &item);
      task.connect(OWNER_ITEMS);
      raw->create(item, raw_walk_owner);
    }
    id = 2;
    task.create_record(OWNER, &id);
    task.current_address(&create_owner);
    task.commit_transaction();
    Item second{-2, {}};
    raw_create_owner = raw->create(second, 0);
    raw->run(raw->commit);
  }
  ~World() {
    // Both databases are closed before their folder is removed.
    delete raw;
    task.close();
    platform::remove_tree(dir);
  }
};

// Built on the first call, which each benchmark makes ahead of its timed loop, so the setup is in
// no measurement. The destructor runs at program exit.
World& world() {
  static World w;
  return w;
}

// The caller must have set the owner of OWNER_ITEMS and begun a transaction.
void netdb_create(netdb::Task& t, World& w) {
  Item item{w.next_num++, "created"};
  t.create_record(ITEM, &item);
  if (t.connect(OWNER_ITEMS) != netdb::S_OKAY) throw std::runtime_error("connect failed");
}

void BM_CreateDurable_Netdb(benchmark::State& state) {
  World& w = world();
  // The current owner is state of the shared task and the setup pointed it at walk_owner. Items
  // connected there would make the set walk's length check fail.
  w.task.set_current_owner(OWNER_ITEMS, w.create_owner);
  for (auto _ : state) {
    // Beginning and committing inside the loop charges each create with a whole durable commit.
    w.task.begin_transaction();
    netdb_create(w.task, w);
    w.task.commit_transaction();
  }
}
void BM_CreateDurable_Raw(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    Item item{w.next_num++, "created"};
    w.raw->run(w.raw->begin);
    w.raw->create(item, w.raw_create_owner);
    w.raw->run(w.raw->commit);
  }
}

void BM_CreateInTransaction_Netdb(benchmark::State& state) {
  World& w = world();
  w.task.set_current_owner(OWNER_ITEMS, w.create_owner);
  // The timer covers only the loop, so neither this begin nor the commit after it is measured.
  w.task.begin_transaction();
  for (auto _ : state) netdb_create(w.task, w);
  w.task.commit_transaction();
}
void BM_CreateInTransaction_Raw(benchmark::State& state) {
  World& w = world();
  w.raw->run(w.raw->begin);
  for (auto _ : state) {
    Item item{w.next_num++, "created"};
    w.raw->create(item, w.raw_create_owner);
  }
  w.raw->run(w.raw->commit);
}

void BM_FindAndRead_Netdb(benchmark::State& state) {
  World& w = world();
  int32_t k = 0;
  Item item;
  for (auto _ : state) {
    // 7919 leaves 919 modulo 1000, which shares no factor with 1000, so k runs 919, 838, 757 and
    // on through all 1000 keys before repeating. The lookups thus jump about instead of following
    // key order.
    k = (k + 7919) % kMembers;
    // key_find makes the record current and read_record then reads the current record, so the
    // order matters.
    if (w.task.key_find(ITEM_NUM, &k) != netdb::S_OKAY || w.task.read_record(&item) != netdb::S_OKAY)
      throw std::runtime_error("find failed");
    benchmark::DoNotOptimize(item);
  }
}
void BM_FindAndRead_Raw(benchmark::State& state) {
  World& w = world();
  Raw& r = *w.raw;
  int32_t k = 0;
  Item item;
  r.run(r.begin);  // one read transaction for the run, as the library keeps between writes
  for (auto _ : state) {
    k = (k + 7919) % kMembers;
    std::string kv = key_bytes(k);
    sqlite3_bind_blob(r.find_key, 1, kv.data(), 4, SQLITE_STATIC);
    if (r.step(r.find_key) != SQLITE_ROW) throw std::runtime_error("find failed");
    int64_t addr = sqlite3_column_int64(r.find_key, 0);
    sqlite3_reset(r.find_key);
    sqlite3_bind_int64(r.get_rec, 1, addr);
    r.step(r.get_rec);
    // The blob belongs to the statement and is gone after the reset, so it is copied out first.
    std::memcpy(&item, sqlite3_column_blob(r.get_rec, 0), sizeof item);
    sqlite3_reset(r.get_rec);
    benchmark::DoNotOptimize(item);
  }
  r.run(r.commit);
}

void BM_KeyWalk1000_Netdb(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    int n = 0;
    int32_t v;
    // The count bounds the walk because the create benchmarks leave further keys above 999.
    for (int st = w.task.key_first(ITEM_NUM); st == netdb::S_OKAY && n < kMembers;
         st = w.task.key_next(ITEM_NUM)) {
      w.task.key_read(ITEM_NUM, &v);
      benchmark::DoNotOptimize(v);
      ++n;
    }
    if (n != kMembers) throw std::runtime_error("key walk too short");
  }
}
void BM_KeyWalk1000_Raw(benchmark::State& state) {
  World& w = world();
  Raw& r = *w.raw;
  for (auto _ : state) {
    int n = 0;
    // The limit stops the walk at 1000 rows, as the count does on the library's side. The owner
    // rows' keys -2 and -1 come first in this order.
    sqlite3_bind_int(r.walk_keys, 1, kMembers);
    while (r.step(r.walk_keys) == SQLITE_ROW) {
      std::string kv(static_cast<const char*>(sqlite3_column_blob(r.walk_keys, 0)), 4);
      int64_t addr = sqlite3_column_int64(r.walk_keys, 1);
      benchmark::DoNotOptimize(kv);
      benchmark::DoNotOptimize(addr);
      ++n;
    }
    sqlite3_reset(r.walk_keys);
    if (n != kMembers) throw std::runtime_error("key walk too short");
  }
}

void BM_SetWalk1000_Netdb(benchmark::State& state) {
  World& w = world();
  w.task.set_current_owner(OWNER_ITEMS, w.walk_owner);
  for (auto _ : state) {
    int n = 0;
    netdb::Address a;
    // No bound is needed here, since the creates never add to walk_owner.
    for (int st = w.task.first_member(OWNER_ITEMS); st == netdb::S_OKAY;
         st = w.task.next_member(OWNER_ITEMS)) {
      w.task.current_address(&a);
      benchmark::DoNotOptimize(a);
      ++n;
    }
    if (n != kMembers) throw std::runtime_error("set walk has the wrong length");
  }
}
void BM_SetWalk1000_Raw(benchmark::State& state) {
  World& w = world();
  Raw& r = *w.raw;
  for (auto _ : state) {
    int n = 0;
    sqlite3_bind_int64(r.walk_members, 1, w.raw_walk_owner);
    // One more than expected, so that a surplus member would give 1001 rows and fail the check
    // below instead of being cut off unseen.
    sqlite3_bind_int(r.walk_members, 2, kMembers + 1);
    while (r.step(r.walk_members) == SQLITE_ROW) {
      int64_t a = sqlite3_column_int64(r.walk_members, 0);
      benchmark::DoNotOptimize(a);
      ++n;
    }
    sqlite3_reset(r.walk_members);
    if (n != kMembers) throw std::runtime_error("set walk has the wrong length");
  }
}

// Benchmarks run in the order registered, so the creates have already enlarged both databases when
// the reads start. The _Netdb and _Raw endings are what print_ratios() pairs by.
BENCHMARK(BM_CreateDurable_Netdb);
BENCHMARK(BM_CreateDurable_Raw);
BENCHMARK(BM_CreateInTransaction_Netdb);
BENCHMARK(BM_CreateInTransaction_Raw);
BENCHMARK(BM_FindAndRead_Netdb);
BENCHMARK(BM_FindAndRead_Raw);
BENCHMARK(BM_KeyWalk1000_Netdb);
BENCHMARK(BM_KeyWalk1000_Raw);
BENCHMARK(BM_SetWalk1000_Netdb);
BENCHMARK(BM_SetWalk1000_Raw);

// Collects each run's time per iteration so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps measured runs only, not aggregates or failed ones. With repetitions, a later run under
  // the same name replaces the earlier one.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void print_ratios() const {
    std::printf("\n%-22s %14s %14s %8s\n", "operation", "netdb", "raw", "ratio");
    for (const auto& [name, t] : times_) {
      const std::string suffix = "_Netdb";
      if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      // BM_KeyWalk1000_Netdb gives the base BM_KeyWalk1000, is paired with BM_KeyWalk1000_Raw and
      // is printed as KeyWalk1000. Times of 300 and 200 would show a ratio of 1.50, above 1
      // meaning the library is slower.
      std::string base = name.substr(0, name.size() - suffix.size());
      auto raw = times_.find(base + "_Raw");
      // A filter on the command line can leave out the raw half; such a pair is skipped, as is a
      // time of zero that could not be divided by.
      if (raw == times_.end() || raw->second <= 0) continue;
      std::printf("%-22s %14.1f %14.1f %8.2f\n", base.substr(3).c_str(), t, raw->second, t / raw->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  if (!bench_initialize(&argc, argv, &smoke)) return 1;
  RatioReporter reporter;
  // The setup and the benchmarks report failure by throwing, which ends the whole run with status
  // 1 and no ratios.
  try {
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "netdb_bench: %s\n", e.what());
    return 1;
  }
  if (!smoke) reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
