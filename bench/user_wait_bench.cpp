// Where users wait, each beside its floor, in one process on one populated database:
//  - a configuration routine (eg_create2, tainfo2_set and eginfo2_get through the offline service
//    object; user_create2, which no service slot carries, as the routine) against raw SQLite
//    writing as many rows as the call changed, in one durable commit, with the engine's journal
//    and sync modes (rollback journal, full sync);
//  - an offline session open (OpenSession2 on the existing database) against the engine's open
//    of the same working path.
// The rows a call changes are counted once before the timing, by comparing the store's tables
// before and after one call. The ratios of each pair are printed at the end.
//
//   user_wait_bench [--smoke] [benchmark options]   --smoke: a small database, for a quick check
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_args.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/transaction.h"
#include "kfgr/users.h"
#include "platform/bytes.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/test_support.h"
#include "telvo_classes.h"
#include "telvo_copies.h"

namespace {

using namespace telvo;
namespace fs = std::filesystem;

bool g_smoke = false;

vs_id_t id_from(uint32_t v) {
  vs_id_t i{};
  platform::put_u32(i.id, 0, v);
  return i;
}
uint32_t id_of(const vs_id_t& i) { return platform::get_u32(i.id, 0); }

template <size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The store's rows, table by table: primary key -> the rest of the row.
using Rows = std::map<std::string, std::map<std::string, std::string>>;

Rows store_rows(const std::string& path) {
  Rows out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot read " + path);
  }
  const std::pair<const char*, const char*> tables[] = {
      {"rec", "SELECT quote(addr), quote(image) FROM rec"},
      {"seq", "SELECT quote(rtype), quote(last) FROM seq"},
      {"mem", "SELECT quote(setno)||','||quote(member), quote(owner)||','||quote(pos) FROM mem"},
      {"ukey", "SELECT quote(field)||','||quote(kval), quote(addr) FROM ukey"},
      {"dkey", "SELECT quote(field)||','||quote(kval)||','||quote(addr), '' FROM dkey"}};
  for (const auto& [table, sql] : tables) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) continue;
    auto& rows = out[table];
    while (sqlite3_step(st) == SQLITE_ROW)
      rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
          reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// Rows created, changed or deleted between two states, per table.
std::map<std::string, int> changed_rows(const Rows& before, const Rows& after) {
  std::map<std::string, int> n;
  for (const auto& [table, rows] : after) {
    auto b = before.find(table);
    for (const auto& [key, value] : rows) {
      auto old = b == before.end() ? nullptr : &b->second;
      auto it = old ? old->find(key) : decltype(old->find(key)){};
      if (!old || it == old->end() || it->second != value) ++n[table];
    }
  }
  for (const auto& [table, rows] : before) {
    auto a = after.find(table);
    for (const auto& [key, value] : rows)
      if (a == after.end() || !a->second.count(key)) ++n[table];
  }
  return n;
}

std::string store_of(const std::string& dir) {
  for (const auto& f : fs::recursive_directory_iterator(dir))
    if (f.path().filename() == "dbx.d01" && f.path().parent_path().filename() == "run") return f.path().string();
  throw std::runtime_error("no store under " + dir);
}

// One populated database behind the offline service object.
struct Setup {
  std::string dir, working;
  ComPtr<ITelvo10> offline;
  uint32_t digital_id = 0, tenant_id = 0, admins = 0, admin_uid = 0;
  std::vector<uint32_t> phones;  // system telephones made while populating
  uint32_t next_port = 1;
  uint32_t next_number = 2000;
  uint32_t next_user = 0;

  Setup() {
    platform::registry::testing::use_memory_store();
    dir = platform::make_temp_dir("user-wait-bench");
    working = dir + "/off";
    if (CTelvoOffline::create_instance(nullptr, ITelvo10::iid, offline.put_void()) != S_OK)
      throw std::runtime_error("no offline object");
    const std::u16string path = platform::com::utf8_to_utf16(working);
    ComPtr<ITelvoInit> init;
    if (offline->QueryInterface(ITelvoInit::iid, init.put_void()) != S_OK) throw std::runtime_error("no init");
    init->SetDatabasePath(path.c_str());
    open_session();
    populate();
  }
  ~Setup() {
    if (offline) offline->CloseSession();
    platform::remove_tree(dir);
  }

  void open_session() {
    TELVOSESSION2 s{};
    s.uCountry = 1;
    s.uLanguage = 1;
    std::memcpy(s.szBaseNum, "100", 3);
    s.uSystemType = 1;
    if (offline->OpenSession2(&s) != S_OK) throw std::runtime_error("OpenSession2 failed");
  }

  static dbv_client_t* client() { return kfgr_g1__get_dbinf_ptr(2); }

  // A digital module with its ports, for system telephones.
  uint32_t add_module(uint8_t slot, int ports) {
    uint8_t module[DBX__R01201_BAUGRUPPE_SIZE] = {};
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
    platform::put_u32(module, DBX__A01201_ID_OFFSET, id);
    module[DBX__A01201_RAHMENNR_OFFSET] = 1;
    module[DBX__A01201_EINBAUPLATZ_OFFSET] = slot;
    module[DBX__A01201_TYP_OFFSET] = 9;
    module[DBX__A01201_IST_TYP_OFFSET] = 9;
    if (dbv012__01_crt_baugruppe(module, client()) != 0) throw std::runtime_error("module");
    for (int p = 1; p <= ports; ++p) {
      uint8_t port[DBX__R01301_ANSCHLUSS_SIZE] = {};
      port[DBX__A01301_RAHMENNR_OFFSET] = 1;
      port[DBX__A01301_EINBAUPLATZ_OFFSET] = slot;
      port[DBX__A01301_ANSCHLUSSNR_OFFSET] = static_cast<uint8_t>(p);
      if (dbv013__01_crt_anschluss(port, client()) != 0) throw std::runtime_error("port");
    }
    return id;
  }

  vs_eginfo2_t phone_record() {
    vs_eginfo2_t e{};
    e.bgid = id_from(digital_id);
    e.annr = next_port++;
    e.egtyp = static_cast<vs_egtyp_t>(1);
    e.egtyphw = static_cast<vs_egtyphw_t>(6);
    const std::string number = std::to_string(next_number++);
    std::memcpy(e.rnr.tlnrnr, number.data(), number.size());
    e.faid = id_from(tenant_id);
    return e;
  }

  kfgr_userinfo2_t user_record() {
    kfgr_userinfo2_t u{};
    const std::string login = "u" + std::to_string(next_user++);
    put(u.loginname, login);
    put(u.pwcrypted, "900150983cd24fb0d6963f7d28e17f72");
    put(u.lastname, "Last " + login);
    put(u.firstname, "First");
    put(u.email, login + "@example.org");
    u.language = 1;
    u.gid = admins;
    return u;
  }

  // A telephone through the service object; its id, or 0.
  uint32_t create_phone() {
    vs_eginfo2_t record = phone_record();
    vs_eginfo2_t* made = nullptr;
    if (offline->eg_create2(&record, &made) != S_OK || !made) return 0;
    uint32_t id = id_of(made->egid);
    free_copy_vs_eginfo2_t(made);
    return id;
  }
  void delete_phone(uint32_t id) {
    if (!kfgr__vs_eg_delete(id_from(id)).ok) throw std::runtime_error("eg_delete failed");
    next_port--;
  }

  void populate() {
    uint8_t tenant_nr = 1;
    uint8_t firma[DBX__R07201_FIRMA_SIZE];
    if (dbv072__01_get_firma(&tenant_nr, firma, client()) != 0) throw std::runtime_error("tenant");
    tenant_id = platform::get_u32(firma, DBX__A07201_ID_OFFSET);
    const int phones_wanted = g_smoke ? 8 : 120;
    {
      kfgr_transaction tx;
      digital_id = add_module(5, phones_wanted + 32);
      tx.commit();
    }
    for (int i = 0; i < phones_wanted; ++i) {
      uint32_t id = create_phone();
      if (!id) throw std::runtime_error("populating: eg_create2 failed");
      phones.push_back(id);
    }
    auto ids = kfgr_usergrp_default_ids_get();
    if (!ids.ok) throw std::runtime_error("user groups");
    admins = ids.value.role1;
    auto first = kfgr__vs_user_create2(0, user_record());
    if (!first.ok) throw std::runtime_error("first user");
    admin_uid = first.value.uid;
    for (int i = 0; i < (g_smoke ? 8 : 200); ++i)
      if (!kfgr__vs_user_create2(admin_uid, user_record()).ok) throw std::runtime_error("populating users");
  }

  // The key that tainfo2_set writes: a number key on position 6 of the first telephone.
  vs_tainfo2_t number_key(bool second) {
    vs_tainfo2_t k = kfgr__vs_tainfo2_default(VS_TATYP_MI).value;
    vs_taid_get_arg_t at{};
    at.egid = id_from(phones[0]);
    at.pos = 6;
    k.taid = kfgr__vs_taid_get(at).value;
    k.pos = 6;
    k.gtaattr.vorzug = static_cast<vs_vorzug_t>(1);
    k.gtaattr.mehrfach = static_cast<vs_mehrfach_t>(1);
    const std::string target = std::to_string(2000 + (second ? 2 : 1));
    std::memcpy(k.gtaattr.komrnr.tlnrnr, target.data(), target.size());
    return k;
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// The floor: the same rows straight into an SQLite file of the store's shape, one durable
// commit, rollback journal and full sync; the rows go again (not timed) after each commit.
struct Raw {
  std::string dir = platform::make_temp_dir("user-wait-raw");
  sqlite3* db = nullptr;
  int64_t next = 1 << 24;

  Raw() {
    sqlite3_open_v2((dir + "/raw.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=-32768;"
         "CREATE TABLE rec(addr INTEGER PRIMARY KEY, image BLOB NOT NULL);"
         "CREATE TABLE mem(setno INTEGER NOT NULL, member INTEGER NOT NULL, owner INTEGER NOT NULL,"
         " pos BLOB NOT NULL, PRIMARY KEY(setno, member)) WITHOUT ROWID;"
         "CREATE UNIQUE INDEX mem_walk ON mem(setno, owner, pos);"
         "CREATE TABLE ukey(field INTEGER NOT NULL, kval BLOB NOT NULL, addr INTEGER NOT NULL,"
         " PRIMARY KEY(field, kval)) WITHOUT ROWID;");
    // About the size of the populated database, so that the trees have its depth.
    exec("BEGIN");
    for (int i = 0; i < 20000; ++i) insert_row(i % 3);
    exec("COMMIT");
  }
  ~Raw() {
    sqlite3_close(db);
    platform::remove_tree(dir);
  }
  void exec(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("raw: ") + sqlite3_errmsg(db));
  }
  void insert_row(int table) {
    static const char* const sql[] = {"INSERT INTO rec VALUES(?1, zeroblob(120))",
                                      "INSERT INTO mem VALUES(7, ?1, ?1 / 16, CAST(?1 AS BLOB))",
                                      "INSERT INTO ukey VALUES(5000, CAST(?1 AS BLOB), ?1)"};
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql[table], -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, next++);
    if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(std::string("raw insert: ") + sqlite3_errmsg(db));
    sqlite3_finalize(st);
  }
  // One durable commit of `rows` rows spread over the three tables.
  void write(int rows) {
    exec("BEGIN IMMEDIATE");
    for (int i = 0; i < rows; ++i) insert_row(i % 3);
    exec("COMMIT");
  }
};

Raw& raw() {
  static Raw r;
  return r;
}

// Rows each routine changes, counted once.
std::map<std::string, int>& row_counts() {
  static std::map<std::string, int> counts;
  return counts;
}

int rows_of(const std::string& name, const std::function<void()>& call) {
  auto& counts = row_counts();
  auto it = counts.find(name);
  if (it != counts.end()) return it->second;
  const std::string store = store_of(setup().working);
  Rows before = store_rows(store);
  call();
  int n = 0;
  for (const auto& [table, count] : changed_rows(before, store_rows(store))) n += count;
  return counts[name] = n;
}

void floor_for(benchmark::State& state, int rows) {
  state.counters["rows"] = rows;
  raw().next = 1 << 25;
  for (auto _ : state) {
    raw().write(rows);
    state.PauseTiming();
    raw().exec("DELETE FROM rec WHERE addr >= 33554432; DELETE FROM mem WHERE member >= 33554432;"
               "DELETE FROM ukey WHERE addr >= 33554432");
    raw().next = 1 << 25;
    state.ResumeTiming();
  }
}

template <class F>
void guarded(benchmark::State& state, F body) {
  try {
    body();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// --- eg_create2: a system telephone with its keys, number, tenant link and counters ----------

void BM_EgCreate2(benchmark::State& state) {
  guarded(state, [&] {
    Setup& s = setup();
    for (auto _ : state) {
      uint32_t id = s.create_phone();
      state.PauseTiming();
      if (!id) throw std::runtime_error("eg_create2 failed");
      s.delete_phone(id);
      state.ResumeTiming();
    }
  });
}

void BM_EgCreate2_Floor(benchmark::State& state) {
  guarded(state, [&] {
    const int rows = rows_of("eg_create2", [] {
      uint32_t id = setup().create_phone();
      if (!id) throw std::runtime_error("eg_create2 failed");
      setup().phones.push_back(id);
    });
    floor_for(state, rows);
  });
}

// --- tainfo2_set: a number key written, alternating its target ---------------------------------

void BM_Tainfo2Set(benchmark::State& state) {
  guarded(state, [&] {
    Setup& s = setup();
    vs_tainfo2_t keys[2] = {s.number_key(false), s.number_key(true)};
    int k = 0;
    for (auto _ : state) {
      vs_bool_t* done = nullptr;
      HRESULT hr = s.offline->tainfo2_set(&keys[k ^= 1], &done);
      free_copy_vs_bool_t(done);
      if (FAILED(hr)) throw std::runtime_error("tainfo2_set failed");
    }
  });
}

void BM_Tainfo2Set_Floor(benchmark::State& state) {
  guarded(state, [&] {
    Setup& s = setup();
    vs_tainfo2_t first = s.number_key(false), second = s.number_key(true);
    vs_bool_t* done = nullptr;
    s.offline->tainfo2_set(&first, &done);
    free_copy_vs_bool_t(done);
    int rows = rows_of("tainfo2_set", [&] {
      vs_bool_t* d = nullptr;
      if (FAILED(s.offline->tainfo2_set(&second, &d))) throw std::runtime_error("tainfo2_set failed");
      free_copy_vs_bool_t(d);
    });
    floor_for(state, rows);
  });
}

// --- user_create2: a user of the configurator ----------------------------------------------------

void BM_UserCreate2(benchmark::State& state) {
  guarded(state, [&] {
    Setup& s = setup();
    for (auto _ : state) {
      auto made = kfgr__vs_user_create2(s.admin_uid, s.user_record());
      state.PauseTiming();
      if (!made.ok) throw std::runtime_error("user_create2 failed");
      if (!kfgr__vs_user_delete2(s.admin_uid, made.value.uid).ok) throw std::runtime_error("user_delete2 failed");
      state.ResumeTiming();
    }
  });
}

void BM_UserCreate2_Floor(benchmark::State& state) {
  guarded(state, [&] {
    Setup& s = setup();
    int rows = rows_of("user_create2", [&] {
      if (!kfgr__vs_user_create2(s.admin_uid, s.user_record()).ok) throw std::runtime_error("user_create2 failed");
    });
    floor_for(state, rows);
  });
}

// --- eginfo2_get: a getter writes nothing; its floor is one read of the terminal's rows ---------

void BM_Eginfo2Get(benchmark::State& state) {
  guarded(state, [&] {
    Setup& s = setup();
    size_t i = 0;
    for (auto _ : state) {
      vs_eginfo2_t* e = nullptr;
      HRESULT hr = s.offline->eginfo2_get(id_from(s.phones[i++ % s.phones.size()]), &e);
      free_copy_vs_eginfo2_t(e);
      if (FAILED(hr)) throw std::runtime_error("eginfo2_get failed");
    }
  });
}

void BM_Eginfo2Get_Floor(benchmark::State& state) {
  guarded(state, [&] {
    Setup& s = setup();
    int rows = rows_of("eginfo2_get", [&] {
      vs_eginfo2_t* e = nullptr;
      s.offline->eginfo2_get(id_from(s.phones[0]), &e);
      free_copy_vs_eginfo2_t(e);
    });
    state.counters["rows_written"] = rows;
    // The floor of a read: the record and its key found by point lookups, as many as a terminal
    // record has parts (terminal, port, module, number, name, keys).
    sqlite3* db = raw().db;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT image FROM rec WHERE addr = ?1", -1, &st, nullptr);
    int64_t a = 1 << 24;
    for (auto _ : state) {
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      for (int k = 0; k < 8; ++k) {
        sqlite3_bind_int64(st, 1, a + (k * 3));
        benchmark::DoNotOptimize(sqlite3_step(st));
        sqlite3_reset(st);
      }
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      a = (1 << 24) + (a + 97) % 6000;
    }
    sqlite3_finalize(st);
  });
}

// --- Session open: OpenSession2 on the populated database against the engine's open ----------

void BM_SessionOpen(benchmark::State& state) {
  guarded(state, [&] {
    Setup& s = setup();
    // The first open after writing sessions backs the database up; the open of a database that
    // is unchanged since its backup is what is measured.
    s.offline->CloseSession();
    s.open_session();
    for (auto _ : state) {
      state.PauseTiming();
      s.offline->CloseSession();
      state.ResumeTiming();
      s.open_session();
    }
  });
}

void BM_SessionOpen_EngineOpen(benchmark::State& state) {
  guarded(state, [&] {
    Setup& s = setup();
    s.offline->CloseSession();
    char resolved[PATH_MAX];
    if (!::realpath(s.working.c_str(), resolved)) throw std::runtime_error("working path");
    const std::string path = std::string(resolved) + "/";
    for (auto _ : state) {
      if (dbv__win32_recstore_open(path.c_str()) != 0) throw std::runtime_error("engine open failed");
      state.PauseTiming();
      dbv__win32_recstore_close();
      state.ResumeTiming();
    }
    s.open_session();
  });
}

BENCHMARK(BM_EgCreate2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EgCreate2_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tainfo2Set)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tainfo2Set_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UserCreate2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UserCreate2_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Eginfo2Get)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Eginfo2Get_Floor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SessionOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionOpen_EngineOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints each case's ratio to its floor after the usual report.
class RatioReporter : public TimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratio to the floor (target at most 2x):\n");
    for (const auto& [name, seconds] : times_) {
      auto floor = times_.find(name + "_Floor");
      if (floor == times_.end()) floor = times_.find(name + "_EngineOpen");
      if (floor == times_.end() || floor->second <= 0) continue;
      std::printf("  %-16s %8.3f ms  floor %8.3f ms  ratio %5.2f\n", name.c_str() + 3, seconds * 1e3,
                  floor->second * 1e3, seconds / floor->second);
    }
    for (const auto& [name, rows] : row_counts()) std::printf("  rows changed by %s: %d\n", name.c_str(), rows);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(&argc, argv, &g_smoke)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
