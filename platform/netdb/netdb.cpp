// The network-model store over SQLite.
//
// Storage: every table of a database lives in one SQLite file, the first data file of the
// dictionary's file table (the "store"), so that a commit needs one journal and the fewest
// syncs. The store holds
//   rec(addr, image)               record images keyed by database address
//   seq(rtype, last)               per record type, the highest sequence number of a deleted
//                                  record; with the live records it bounds every address
//                                  handed out, so that none is handed out twice
//   mem(setno, member, owner, pos) set memberships; pos orders the members of one owner: an
//                                  integer with gaps for first/last/next sets, an encoded sort
//                                  key followed by the member's address for sorted sets
//   ukey(field, kval, addr)        unique keys (kval unique per field)
//   dkey(field, kval, addr)        keys that allow duplicates
// kval is the order-preserving encoding of key_codec.h. Every other listed file (the key files,
// further data files) is a companion: a small SQLite file that only names its kind and holds no
// table, so that the database stays exactly its listed files (for copies, backups, transfers)
// while no commit depends on it. It is written once, when it is created.
//
// Files of the earlier layout (tables spread over the listed files, all attached to one
// connection) are moved into the store, in one transaction, when such a database is opened.
//
// This file holds the files' part of a task: opening, creating, converting and checking them.
// The task's state and its other parts are named in store.h.
#include "netdb/netdb.h"

#include "platform/private_files.h"
#include "store.h"

namespace netdb {
namespace {

// The store's tables; `S.` names the schema they are created in.
const char kStoreSchema[] =
    "CREATE TABLE S.rec(addr INTEGER PRIMARY KEY, image BLOB NOT NULL);"
    "CREATE TABLE S.seq(rtype INTEGER PRIMARY KEY, last INTEGER NOT NULL);"
    "CREATE TABLE S.mem(setno INTEGER NOT NULL, member INTEGER NOT NULL, owner INTEGER NOT NULL,"
    " pos BLOB NOT NULL, PRIMARY KEY(setno, member)) WITHOUT ROWID;"
    "CREATE UNIQUE INDEX S.mem_walk ON mem(setno, owner, pos);"
    "CREATE TABLE S.ukey(field INTEGER NOT NULL, kval BLOB NOT NULL, addr INTEGER NOT NULL,"
    " PRIMARY KEY(field, kval)) WITHOUT ROWID;"
    "CREATE TABLE S.dkey(field INTEGER NOT NULL, kval BLOB NOT NULL, addr INTEGER NOT NULL,"
    " PRIMARY KEY(field, kval, addr)) WITHOUT ROWID;";

std::string with_schema(const char* sql, const std::string& schema) {
  std::string out;
  for (const char* p = sql; *p; ++p) {
    if (p[0] == 'S' && p[1] == '.' && (p == sql || p[-1] == ' ' || p[-1] == '(' || p[-1] == ';')) {
      out += schema;
      out += '.';
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

// The tables of a dictionary, built at its first open and kept while the dictionary object
// lives (the dictionary cache hands out a new object when its file changes).
std::shared_ptr<const Tables> tables_of(const std::shared_ptr<const Dictionary>& dict, int* status,
                                        std::string* why) {
  struct Entry {
    std::weak_ptr<const Dictionary> dictionary;
    std::shared_ptr<const Tables> tables;
  };
  static std::mutex mutex;
  static std::map<const Dictionary*, Entry> built;
  {
    std::lock_guard<std::mutex> hold(mutex);
    auto it = built.find(dict.get());
    if (it != built.end() && it->second.dictionary.lock() == dict) return it->second.tables;
  }
  auto made = std::make_shared<Tables>();
  *status = made->build(*dict, why);
  if (*status) return nullptr;
  std::lock_guard<std::mutex> hold(mutex);
  for (auto it = built.begin(); it != built.end();)
    it = it->second.dictionary.expired() ? built.erase(it) : std::next(it);
  built[dict.get()] = Entry{dict, made};
  return made;
}

// Connections kept after a task closed its database, each with the statements it prepared, so
// that the next open of the same file needs neither a new connection nor statements prepared
// again. A kept connection holds no lock and no transaction: between opens every other task and
// process works on the file as if it were closed. It is taken again only by the process that
// kept it, for the same dictionary, and only while the file is the one it was kept for and is
// as it was left (same inode, size, modification and change times, no journal beside it):
// anything else (another process's write, a restored or replaced file, a changed schema) gets
// a new connection, as before. Its open descriptor keeps the inode of a removed file from being
// given to another file.
struct KeptConnection {
  std::string path;
  pid_t pid = 0;
  struct stat file {};
  std::shared_ptr<const Dictionary> dict;
  sqlite3* db = nullptr;
  std::array<sqlite3_stmt*, SQL_COUNT> stmts{};
  std::array<sqlite3_stmt*, TX_COUNT> tx{};
  std::vector<Cursor> key_cursor, set_cursor;  // only their prepared statements
};

void finish_kept(KeptConnection& k) {
  if (k.pid != ::getpid()) return;  // a copy made by fork(): its parent's, never touched
  for (sqlite3_stmt* s : k.stmts) sqlite3_finalize(s);
  for (sqlite3_stmt* s : k.tx) sqlite3_finalize(s);
  for (std::vector<Cursor>* cursors : {&k.key_cursor, &k.set_cursor})
    for (Cursor& c : *cursors) {
      for (sqlite3_stmt* s : c.prepared) sqlite3_finalize(s);
      sqlite3_finalize(c.next_ge);
    }
  sqlite3_close_v2(k.db);
}

bool same_file_state(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

struct KeptConnections {
  static constexpr size_t kMax = 4;  // databases a process has open in turn: a few
  std::mutex mutex;
  std::vector<KeptConnection> kept;  // oldest first
  std::atomic<uint64_t> reused{0};

  // Takes the connection kept for `path` when it may serve `dict` on the file `now`.
  bool take(const std::string& path, const std::shared_ptr<const Dictionary>& dict, const struct stat& now,
            KeptConnection* out) {
    std::unique_lock<std::mutex> hold(mutex);
    auto it = std::find_if(kept.begin(), kept.end(), [&](const KeptConnection& k) { return k.path == path; });
    if (it == kept.end()) return false;
    KeptConnection k = std::move(*it);
    kept.erase(it);
    hold.unlock();
    if (k.pid == ::getpid() && k.dict == dict && same_file_state(k.file, now) &&
        ::access((path + "-journal").c_str(), F_OK) != 0) {
      *out = std::move(k);
      reused.fetch_add(1, std::memory_order_relaxed);
      return true;
    }
    finish_kept(k);
    return false;
  }
  void keep(KeptConnection k) {
    std::vector<KeptConnection> gone;
    {
      std::lock_guard<std::mutex> hold(mutex);
      for (auto it = kept.begin(); it != kept.end();)
        if (it->path == k.path || it->pid != ::getpid()) {
          gone.push_back(std::move(*it));
          it = kept.erase(it);
        } else {
          ++it;
        }
      kept.push_back(std::move(k));
      while (kept.size() > kMax) {
        gone.push_back(std::move(kept.front()));
        kept.erase(kept.begin());
      }
    }
    for (KeptConnection& g : gone) finish_kept(g);
  }
};

// Never destroyed: a task may close its database while the process ends.
KeptConnections& kept_connections() {
  static KeptConnections* pool = new KeptConnections;
  return *pool;
}

namespace {

uint32_t big_endian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

int64_t marker_version(int layout, char kind) { return int64_t{layout} * 1000 + kind; }

// clang-format off
enum class FileState { MISSING, CURRENT, OLD_LAYOUT, FOREIGN, UNREADABLE };
// clang-format on

// What the head of a listed file says: missing (or empty, as a creation cut short leaves it),
// a file of this kind in the current or the earlier layout, or something else.
FileState inspect(const std::string& path, char kind) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileState::MISSING : FileState::UNREADABLE;
  unsigned char head[100];
  ssize_t n = ::pread(fd, head, sizeof head, 0);
  ::close(fd);
  if (n == 0) return FileState::MISSING;
  if (n < static_cast<ssize_t>(sizeof head)) return n < 0 ? FileState::UNREADABLE : FileState::FOREIGN;
  if (std::memcmp(head, "SQLite format 3", 16) != 0) return FileState::FOREIGN;
  if (big_endian32(head + 68) != static_cast<uint32_t>(kApplicationId)) return FileState::FOREIGN;
  const int64_t version = big_endian32(head + 60);
  if (version == marker_version(kLayoutVersion, kind)) return FileState::CURRENT;
  if (version == marker_version(kOldLayoutVersion, kind)) return FileState::OLD_LAYOUT;
  return FileState::FOREIGN;
}

// SQLite keeps a count of the memory it holds under a process-wide mutex, taken at every
// allocation (and a statement allocates its cursors at every run); nothing here reads the count.
// Turned off before SQLite's first use in the process; once it is in use the call changes nothing.
void configure_sqlite() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

// Runs `sql` on a connection of its own to the file at `path` (created when missing, 0600: SQLite
// would make it 0644 less the umask, and its journal follows the file's mode).
int exec_on_file(const std::string& path, const std::string& sql, std::string* error) {
  sqlite3* c = nullptr;
  configure_sqlite();
  const int fd = platform::open_private_file(path, O_RDWR);
  if (fd < 0) {
    *error = std::strerror(errno);
    return SQLITE_CANTOPEN;
  }
  ::close(fd);
  int rc = sqlite3_open_v2(path.c_str(), &c, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(c, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) *error = c ? sqlite3_errmsg(c) : sqlite3_errstr(rc);
  sqlite3_close_v2(c);
  return rc;
}

}  // namespace

// Writes a companion file: an SQLite file without tables that names its kind. It is built
// beside its place and renamed into it, so that a killed process leaves the old state or the
// whole file; a file cut to nothing by a power loss counts as missing and is written again.
int Task::Impl::write_companion(size_t i, const std::string& path) {
  const std::string temp = path + "-new";
  ::unlink(temp.c_str());
  std::string error;
  // Both markers in one transaction: one sync.
  std::string sql = "PRAGMA journal_mode=OFF; BEGIN; PRAGMA application_id=" + std::to_string(kApplicationId) +
                    "; PRAGMA user_version=" + std::to_string(marker_version(kLayoutVersion, dict->files[i].kind)) +
                    "; COMMIT;";
  int rc = exec_on_file(temp, sql, &error);
  if (rc == SQLITE_OK && ::rename(temp.c_str(), path.c_str()) != 0) {
    rc = SQLITE_CANTOPEN;
    error = std::strerror(errno);
  }
  if (rc == SQLITE_OK) return S_OKAY;
  ::unlink(temp.c_str());
  return report(S_NOFILE, "cannot create " + path + ": " + error);
}

// A store that is still empty (new, or left so by a creation cut short) is built beside its
// place, its tables and markers in one transaction without a journal, and renamed into it: one
// sync instead of the four of a journalled commit, and a killed process leaves the empty file
// (built again at the next open) or the whole store. The exclusive lock is taken again on the
// store now in place; should another task have taken it first, this open fails as when the
// database is open elsewhere. A store with a journal beside it is left to SQLite's recovery.
int Task::Impl::build_new_store(const std::string& path, const std::string& name) {
  struct stat st {};
  if (::fstat(lock_fd, &st) != 0 || st.st_size != 0) return S_OKAY;
  if (::access((path + "-journal").c_str(), F_OK) == 0) return S_OKAY;
  const std::string temp = path + "-new";
  ::unlink(temp.c_str());
  std::string error;
  const std::string sql = "PRAGMA journal_mode=OFF; BEGIN;" + with_schema(kStoreSchema, "main") +
                          "PRAGMA application_id=" + std::to_string(kApplicationId) +
                          "; PRAGMA user_version=" + std::to_string(marker_version(kLayoutVersion, 'd')) +
                          "; COMMIT;";
  int rc = exec_on_file(temp, sql, &error);
  if (rc == SQLITE_OK && ::rename(temp.c_str(), path.c_str()) != 0) {
    rc = SQLITE_CANTOPEN;
    error = std::strerror(errno);
  }
  if (rc != SQLITE_OK) {
    ::unlink(temp.c_str());
    return report(S_NOFILE, "cannot create " + path + ": " + error);
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return report(S_NOFILE, "cannot open " + path + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return report(S_NOFILE, "database " + name + " is open in another task");
  }
  ::close(lock_fd);
  lock_fd = fd;
  return S_OKAY;
}

// A journal left beside a file of the earlier layout by a killed process: reading the file
// through SQLite plays it back when it is hot; what is still left then is no longer needed
// (no other process can have the database open).
int Task::Impl::settle_journal(const std::string& path) {
  const std::string journal = path + "-journal";
  if (::access(journal.c_str(), F_OK) != 0) return S_OKAY;
  std::string error;
  if (exec_on_file(path, "PRAGMA user_version;", &error) != SQLITE_OK)
    return report(S_IOERROR, "cannot recover " + path + ": " + error);
  ::unlink(journal.c_str());
  return S_OKAY;
}

// Sets the store's journal, sync and cache modes and creates its tables when it is new; refuses
// a file that is not the data file of such a database. *old_layout tells that it still has the
// earlier layout.
int Task::Impl::prepare_store(bool* old_layout) {
  std::string what = "file " + dict->files[tab->store].name;
  // DELETE journal: the database stays exactly its listed files. A returned write is in the
  // kernel's hands, so a killed process loses nothing at any sync level; FULL syncs the journal
  // before the file is changed, so that a power loss cannot damage a file either (the journal's
  // removal at the commit is not synced: the last commits before a power loss may be undone).
  std::string pragmas = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=-" +
                        std::to_string(kCacheKiB) + ";";
  int rc = sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return sql_error(rc, what.c_str());
  auto pragma_int = [&](const char* sql, int64_t* out) {
    sqlite3_stmt* st = nullptr;
    int r = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (r == SQLITE_OK) {
      r = sqlite3_step(st);
      if (r == SQLITE_ROW) {
        *out = sqlite3_column_int64(st, 0);
        r = SQLITE_OK;
      }
    }
    sqlite3_finalize(st);
    return r;
  };
  int64_t app = 0, version = 0, objects = 0;
  // The objects are counted only for a file without the marker (a new one is empty).
  if ((rc = pragma_int("PRAGMA application_id", &app)) != SQLITE_OK ||
      (rc = pragma_int("PRAGMA user_version", &version)) != SQLITE_OK ||
      (app == 0 && (rc = pragma_int("SELECT count(*) FROM sqlite_schema", &objects)) != SQLITE_OK))
    return sql_error(rc, what.c_str());
  *old_layout = false;
  if (app == 0 && objects == 0) {
    std::string sql = "BEGIN IMMEDIATE;" + with_schema(kStoreSchema, "main") +
                      "PRAGMA application_id=" + std::to_string(kApplicationId) +
                      "; PRAGMA user_version=" + std::to_string(marker_version(kLayoutVersion, 'd')) +
                      "; COMMIT;";
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      int st = sql_error(rc, what.c_str());
      if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return st;
    }
    return S_OKAY;
  }
  if (app == kApplicationId && version == marker_version(kOldLayoutVersion, 'd')) {
    *old_layout = true;
    return S_OKAY;
  }
  if (app != kApplicationId || version != marker_version(kLayoutVersion, 'd'))
    return report(S_CORRUPT, what + " is not a data file of this database");
  return S_OKAY;
}

// Moves the tables of a database of the earlier layout into the store, in one transaction over
// all its files; the other files become companions.
int Task::Impl::migrate(const std::vector<std::string>& paths) {
  std::vector<std::string> attached;
  auto detach_all = [&] {
    for (const std::string& a : attached) sqlite3_exec(db, ("DETACH " + a).c_str(), nullptr, nullptr, nullptr);
  };
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i == tab->store || ::access(paths[i].c_str(), F_OK) != 0) continue;
    std::string schema = "f" + std::to_string(i);
    sqlite3_stmt* st = nullptr;
    std::string sql = "ATTACH DATABASE ?1 AS " + schema;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(st, 1, paths[i].c_str(), -1, SQLITE_TRANSIENT);
      rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
      int status = sql_error(rc, ("cannot open " + paths[i]).c_str());
      detach_all();
      return status;
    }
    attached.push_back(schema);
  }
  auto has_table = [&](const std::string& schema, const char* table) {
    sqlite3_stmt* st = nullptr;
    std::string sql = "SELECT 1 FROM " + schema + ".sqlite_schema WHERE type='table' AND name=?1";
    bool found = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
                 sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
  };
  std::string sql = "BEGIN IMMEDIATE;";
  if (!has_table("main", "ukey"))
    sql +=
        "CREATE TABLE ukey(field INTEGER NOT NULL, kval BLOB NOT NULL, addr INTEGER NOT NULL,"
        " PRIMARY KEY(field, kval)) WITHOUT ROWID;";
  if (!has_table("main", "dkey"))
    sql +=
        "CREATE TABLE dkey(field INTEGER NOT NULL, kval BLOB NOT NULL, addr INTEGER NOT NULL,"
        " PRIMARY KEY(field, kval, addr)) WITHOUT ROWID;";
  for (const std::string& a : attached) {
    const char kind = dict->files[std::stoul(a.substr(1))].kind;
    for (const char* table : {"ukey", "dkey"})
      if (has_table(a, table))
        sql += std::string("INSERT INTO main.") + table + " SELECT field,kval,addr FROM " + a + "." + table +
               "; DROP TABLE " + a + "." + table + ";";
    if (has_table(a, "rec")) sql += "INSERT INTO main.rec SELECT addr,image FROM " + a + ".rec; DROP TABLE " + a + ".rec;";
    if (has_table(a, "seq"))
      sql += "INSERT INTO main.seq SELECT rtype,last FROM " + a +
             ".seq WHERE 1 ON CONFLICT(rtype) DO UPDATE"
             " SET last=max(last,excluded.last); DROP TABLE " +
             a + ".seq;";
    if (has_table(a, "mem"))
      sql += "INSERT INTO main.mem SELECT setno,member,owner,pos FROM " + a + ".mem; DROP TABLE " + a + ".mem;";
    sql += "PRAGMA " + a + ".user_version=" + std::to_string(marker_version(kLayoutVersion, kind)) + ";";
  }
  sql += "PRAGMA main.user_version=" + std::to_string(marker_version(kLayoutVersion, 'd')) + "; COMMIT;";
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  int status = S_OKAY;
  if (rc != SQLITE_OK) {
    status = sql_error(rc, "convert the database's files");
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  } else {
    for (const std::string& a : attached) sqlite3_exec(db, ("VACUUM " + a).c_str(), nullptr, nullptr, nullptr);
  }
  detach_all();
  return status;
}

// A process killed while it began a commit can leave a journal that was never completed (SQLite
// ignores it as not hot), and the earlier layout a multi-file commit record that no journal
// names any more. Once the files are recovered, and with the database locked against other
// tasks, such leftovers ("-journal", "-mj" and nine hex digits) are removed so that the database
// is again exactly its listed files: a small write on the store makes SQLite reuse and delete
// its journal.
int Task::Impl::remove_leftovers(const std::string& store_path) {
  const bool journal = ::access((store_path + "-journal").c_str(), F_OK) == 0;
  std::vector<std::string> orphans;
  const size_t slash = store_path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : store_path.substr(0, slash);
  const std::string prefix = store_path.substr(slash == std::string::npos ? 0 : slash + 1) + "-mj";
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n.size() == prefix.size() + 9 && n.compare(0, prefix.size(), prefix) == 0 &&
          n.find_first_not_of("0123456789ABCDEFabcdef", prefix.size()) == std::string::npos)
        orphans.push_back(dir + "/" + n);
    }
    ::closedir(d);
  }
  for (const std::string& o : orphans) ::unlink(o.c_str());
  if (!journal) return S_OKAY;
  std::string sql = "BEGIN IMMEDIATE; PRAGMA user_version=" + std::to_string(marker_version(kLayoutVersion, 'd')) +
                    "; COMMIT;";
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    int st = sql_error(rc, "recover");
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return st;
  }
  return S_OKAY;
}

// Leaves the connection, with its statements, to the next open of the same file (see
// KeptConnection); false when it is not in a state to be kept.
bool Task::Impl::keep_connection() {
  if (!db || lock_fd < 0 || store_path.empty()) return false;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  KeptConnection k;
  if (!sqlite3_get_autocommit(db) || ::fstat(lock_fd, &k.file) != 0) return false;
  k.path = store_path;
  k.pid = ::getpid();
  k.dict = dict;
  k.db = db;
  k.stmts = stmts;
  k.tx = tx;
  for (auto [from, to] : {std::pair{&key_cursor, &k.key_cursor}, std::pair{&set_cursor, &k.set_cursor}})
    for (const Cursor& c : *from) {
      Cursor& kept = to->emplace_back();
      kept.prepared = c.prepared;
      kept.next_ge = c.next_ge;
    }
  db = nullptr;
  stmts.fill(nullptr);
  tx.fill(nullptr);
  key_cursor.clear();
  set_cursor.clear();
  kept_connections().keep(std::move(k));
  return true;
}

// Takes the connection kept for the store at `path`, when it may serve this open.
bool Task::Impl::take_kept_connection(const std::string& path) {
  struct stat now {};
  KeptConnection k;
  if (::fstat(lock_fd, &now) != 0 || !kept_connections().take(path, dict, now, &k)) return false;
  db = k.db;
  stmts = k.stmts;
  tx = k.tx;
  key_cursor = std::move(k.key_cursor);
  set_cursor = std::move(k.set_cursor);
  return true;
}

void Task::Impl::close_db() {
  // The owner follower's statements are not kept with the connection; `running` is cleared below.
  for (sqlite3_stmt* s : owner_follow.prepared) sqlite3_finalize(s);
  owner_follow = Cursor{};
  keep_connection();
  for (sqlite3_stmt*& s : stmts) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  for (std::vector<Cursor>* cursors : {&key_cursor, &set_cursor})
    for (Cursor& c : *cursors) {
      for (sqlite3_stmt* s : c.prepared) sqlite3_finalize(s);
      sqlite3_finalize(c.next_ge);
    }
  running.clear();
  pending_keys.clear();
  for (sqlite3_stmt*& s : tx) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  if (db) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
  }
  db = nullptr;
  if (lock_fd >= 0) ::close(lock_fd);
  lock_fd = -1;
  store_path.clear();
  depth = 0;
  current = 0;
  set_cur.clear();
  key_pos.clear();
  key_cursor.clear();
  set_cursor.clear();
  reading = false;
  ++generation;
  dict = empty_dictionary();
  tables = empty_tables();
  tab = tables.get();
  high_water.clear();
  image_addr = 0;
  image_stmt = nullptr;
  image.clear();
}

// ===========================================================================================

Task::Task() : impl_(std::make_unique<Impl>()) {}
Task::~Task() { impl_->close_db(); }

void Task::set_dictionary_dir(const std::string& dir) { impl_->dictionary_dir = dir; }
void Task::set_data_dir(const std::string& dir) { impl_->data_dir = dir; }
void Task::set_work_dir(const std::string& dir) { impl_->work_dir = dir; }
void Task::set_tuning(int, int) {}
void Task::set_error_callback(ErrorCallback callback) { impl_->callback = std::move(callback); }

namespace {
std::atomic<uint64_t> g_commits{0};

// SQLite calls it for every transaction that wrote, as it commits.
int count_commit(void*) {
  g_commits.fetch_add(1, std::memory_order_relaxed);
  return 0;
}
}  // namespace

uint64_t commits_made() { return g_commits.load(std::memory_order_relaxed); }
uint64_t kept_connections_reused() { return kept_connections().reused.load(std::memory_order_relaxed); }

int Task::open(const std::string& name, const char* mode) {
  Impl& m = *impl_;
  if (m.db) return S_BADARG;
  if (!mode || std::strcmp(mode, "o") != 0 || !valid_file_name(name)) return S_BADARG;
  std::string error;
  std::shared_ptr<const Dictionary> dict = load_shared_dictionary(join(m.dictionary_dir, name + ".dbd"), &error);
  if (!dict) return m.report(S_BADDICT, error);
  std::string why;
  int st = S_OKAY;
  std::shared_ptr<const Tables> tables = tables_of(dict, &st, &why);
  if (!tables) {
    std::string text = "dictionary ";
    text += name;
    text += ": ";
    text += why;
    return m.report(st, text);
  }
  m.dict = std::move(dict);
  m.tables = std::move(tables);
  m.tab = m.tables.get();
  const size_t nfiles = m.dict->files.size();
  std::vector<std::string> paths;
  for (size_t i = 0; i < nfiles; ++i) paths.push_back(join(m.data_dir, m.dict->files[i].name));
  const std::string& first = paths[m.tab->store];
  // Exclusive open: a lock on the store that no other task or process can take while this one
  // has the database open. It is a flock(), which does not touch SQLite's own byte-range locks;
  // the descriptor is taken before SQLite opens the file and closed after SQLite closed it, so
  // closing it never drops SQLite's locks.
  m.lock_fd = platform::open_private_file(first, O_RDWR);
  if (m.lock_fd < 0) {
    int st = m.report(S_NOFILE, "cannot open " + first + ": " + std::strerror(errno));
    m.close_db();
    return st;
  }
  if (::flock(m.lock_fd, LOCK_EX | LOCK_NB) != 0) {
    int st = m.report(S_NOFILE, "database " + name + " is open in another task");
    m.close_db();
    return st;
  }
  auto fail = [&](int st) {
    m.close_db();
    return st;
  };
  // The companions: each a file of its kind, of this layout or (to be converted) the earlier.
  std::vector<size_t> missing;
  bool old_companion = false;
  for (size_t i = 0; i < nfiles; ++i) {
    if (i == m.tab->store) continue;
    if (int st = m.settle_journal(paths[i])) return fail(st);
    switch (inspect(paths[i], m.dict->files[i].kind)) {
      case FileState::CURRENT: break;
      case FileState::MISSING: missing.push_back(i); break;
      case FileState::OLD_LAYOUT: old_companion = true; break;
      case FileState::UNREADABLE:
        return fail(m.report(S_NOFILE, "cannot open " + paths[i] + ": " + std::strerror(errno)));
      case FileState::FOREIGN:
        return fail(m.report(S_CORRUPT, "file " + m.dict->files[i].name + " is not a " +
                                            (m.dict->files[i].kind == 'd' ? "data" : "key") +
                                            " file of this database"));
    }
  }
  if (int st = m.build_new_store(first, name)) return fail(st);
  bool old_layout = false;
  const bool kept = m.take_kept_connection(first);
  if (!kept) {
    configure_sqlite();
    int rc = sqlite3_open_v2(first.c_str(), &m.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      int st = m.report(S_NOFILE, "cannot open " + first + ": " + sqlite3_errstr(rc));
      return fail(st);
    }
    sqlite3_extended_result_codes(m.db, 1);
    sqlite3_commit_hook(m.db, count_commit, nullptr);
    sqlite3_busy_timeout(m.db, kBusyTimeoutMs);
    sqlite3_db_config(m.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (int st = m.prepare_store(&old_layout)) return fail(st);
  }
  if (old_layout) {
    if (int st = m.migrate(paths)) return fail(st);
  } else if (old_companion) {
    return fail(m.report(S_CORRUPT, "the files of database " + name + " do not belong together"));
  }
  if (int st = m.remove_leftovers(first)) return fail(st);
  for (size_t i : missing)
    if (int st = m.write_companion(i, paths[i])) return fail(st);
  for (int t = 0; t < TX_COUNT && !kept; ++t) {
    int rc = sqlite3_prepare_v3(m.db, kTxSql[t], -1, SQLITE_PREPARE_PERSISTENT, &m.tx[t], nullptr);
    if (rc != SQLITE_OK) return fail(m.sql_error(rc, "prepare"));
  }
  m.high_water.assign(m.dict->records.size(), 0);
  m.set_cur.assign(m.dict->sets.size(), SetCurrency{});
  m.key_pos.assign(m.tab->keys.size(), KeyPosition{});
  if (!kept) {
    m.key_cursor.assign(m.tab->keys.size(), Cursor{});
    m.set_cursor.assign(m.dict->sets.size(), Cursor{});
  }
  m.store_path = first;
  return S_OKAY;
}

int Task::check_integrity(std::vector<std::string>* damaged) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (m.depth > 0) return S_BADARG;
  m.end_read();
  ++m.generation;
  // Every table lives in the store; the companions were checked for their kind at the open.
  // The first row is "ok" for a sound file, otherwise the first problem found.
  sqlite3_stmt* st = nullptr;
  bool ok = false;
  if (sqlite3_prepare_v2(m.db, "PRAGMA main.integrity_check(1)", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(st, 0);
    ok = text && std::strcmp(reinterpret_cast<const char*>(text), "ok") == 0;
  }
  sqlite3_finalize(st);
  // A key entry whose record is missing: key walks pass over it, so it is looked for here.
  st = nullptr;
  if (ok)
    ok = sqlite3_prepare_v2(m.db,
                            "SELECT 1 FROM ukey k WHERE NOT EXISTS(SELECT 1 FROM rec r WHERE r.addr=k.addr)"
                            " UNION ALL SELECT 1 FROM dkey k WHERE NOT EXISTS(SELECT 1 FROM rec r WHERE r.addr=k.addr)"
                            " LIMIT 1",
                            -1, &st, nullptr) == SQLITE_OK &&
         sqlite3_step(st) == SQLITE_DONE;
  sqlite3_finalize(st);
  if (ok) return S_OKAY;
  if (damaged) damaged->push_back(m.dict->files[m.tab->store].name);
  return S_CORRUPT;
}

int Task::initialize() {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  int st = m.op_begin();
  if (st) return st;
  // A store that holds nothing (a new one) stays as it is: no write, no commit.
  sqlite3_stmt* any = nullptr;
  int rc = sqlite3_prepare_v2(m.db,
                              "SELECT EXISTS(SELECT 1 FROM rec) OR EXISTS(SELECT 1 FROM mem)"
                              " OR EXISTS(SELECT 1 FROM ukey) OR EXISTS(SELECT 1 FROM dkey)",
                              -1, &any, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(any);
  const bool empty = rc == SQLITE_ROW && sqlite3_column_int(any, 0) == 0;
  sqlite3_finalize(any);
  rc = SQLITE_OK;
  if (!empty)
    rc = sqlite3_exec(m.db,
                      "INSERT INTO seq(rtype,last) SELECT addr>>24, max(addr&16777215) FROM rec WHERE 1"
                      " GROUP BY 1 ON CONFLICT(rtype) DO UPDATE SET last=max(last,excluded.last);"
                      " DELETE FROM rec; DELETE FROM mem; DELETE FROM ukey; DELETE FROM dkey;",
                      nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) st = m.sql_error(rc, "initialize");
  st = m.op_end(st);
  if (st) return st;
  m.current = 0;
  std::fill(m.set_cur.begin(), m.set_cur.end(), SetCurrency{});
  std::fill(m.key_pos.begin(), m.key_pos.end(), KeyPosition{});
  return S_OKAY;
}

int Task::close() {
  if (!impl_->db) return S_NOTOPEN;
  impl_->close_db();
  return S_OKAY;
}

bool Task::is_open() const { return impl_->db != nullptr; }
const Dictionary* Task::dictionary() const { return impl_->db ? impl_->dict.get() : nullptr; }

int check_database(const std::string& dictionary_dir, const std::string& data_dir, const std::string& name,
                   std::vector<std::string>* damaged) {
  Dictionary dict;
  std::string error;
  if (!valid_file_name(name) || !load_dictionary(join(dictionary_dir, name + ".dbd"), &dict, &error))
    return S_BADDICT;
  size_t store = 0;
  while (store < dict.files.size() && dict.files[store].kind != 'd') ++store;
  if (store == dict.files.size()) return S_BADDICT;
  // A missing or empty store would be created anew, empty, by the open: it fails before anything
  // opens. A missing companion holds nothing and is written again by the open.
  struct stat st {};
  const std::string path = join(data_dir, dict.files[store].name);
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    if (damaged) damaged->push_back(dict.files[store].name);
    return S_NOFILE;
  }
  Task task;
  task.set_dictionary_dir(dictionary_dir);
  task.set_data_dir(data_dir);
  int status = task.open(name, "o");
  if (status != S_OKAY) {
    if (damaged)
      for (const FileEntry& f : dict.files) damaged->push_back(f.name);
    return status;
  }
  status = task.check_integrity(damaged);
  task.close();
  return status;
}

}  // namespace netdb
