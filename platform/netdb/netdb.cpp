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
#include "netdb/netdb.h"

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "key_codec.h"

namespace netdb {
namespace {

// Read generations handed out in this process (Task::read_generation): one per shared read
// transaction begun, so that no two of them, of any task, share a value.
std::atomic<uint64_t> g_read_generations{0};

// The dictionary of a task that has none open.
const std::shared_ptr<const Dictionary>& empty_dictionary() {
  static const std::shared_ptr<const Dictionary> empty = std::make_shared<const Dictionary>();
  return empty;
}

using detail::Component;

constexpr int kRecordBase = 10000;
constexpr int kSetBase = 20000;
constexpr int kFieldsPerRecord = 1000;
constexpr uint32_t kSequenceMask = 0xFFFFFF;
constexpr int kTypeShift = 24;
constexpr int64_t kGap = int64_t{1} << 32;  // spacing of member positions in unsorted sets
// A member placed between two others goes at most this far behind the first, so that a run of
// members connected one after the other in the middle of a chain finds room for thousands.
constexpr int64_t kStep = int64_t{1} << 20;
constexpr int32_t kApplicationId = 0x4E744462;
// Layout 2: every table in the store. Layout 1 spread them over the listed files.
constexpr int kLayoutVersion = 2;
constexpr int kOldLayoutVersion = 1;
constexpr int kBusyTimeoutMs = 10000;
// Page cache of the store: up to 32 MiB (SQLite takes pages as it needs them, so a small
// database uses little), enough to keep the B-trees of a large configuration in memory.
constexpr int kCacheKiB = 32 * 1024;

// Cached statements. Key finds and walks that hand out records fetch each record's image in the
// same statement. A find joins with a LEFT JOIN, so that an entry without a record still shows
// as one (its read then fails). Key walks join plainly, with the key table as the outer loop
// (CROSS JOIN keeps that order): a key entry is written and deleted in the same transaction as
// its record, so an entry without one only comes with a damaged file, which check_integrity
// reports; the left join would cost every row of every walk. Walks (WALK_*, the key walks) are
// run as cursors: one statement per key or set, stepped row by row while the walk goes on and
// nothing is written. MEM_OWNER_IMAGE gives an owner with its image, for a read of the owner
// (find_owner_to_read); a membership whose owner record is missing takes the plain way.
// clang-format off
enum SqlId : int {
  REC_GET, REC_EXISTS, REC_INS, REC_UPD, REC_DEL, REC_MAX, SEQ_GET, SEQ_KEEP,
  MEM_GET, MEM_INS, MEM_DEL, MEM_DEL_OWNER, MEM_SETPOS,
  MEM_FIRST, MEM_LAST, MEM_NEXT, MEM_PREV, MEM_COUNT, MEM_ANY, MEM_ALL,
  WALK_FIRST, WALK_LAST, WALK_NEXT, WALK_PREV,
  UKEY_INS, UKEY_DEL, UKEY_EQ, UKEY_FIRST, UKEY_LAST, UKEY_NEXT, UKEY_NEXT_GE, UKEY_PREV,
  DKEY_INS, DKEY_DEL, DKEY_EQ, DKEY_FIRST, DKEY_LAST, DKEY_NEXT, DKEY_PREV, REC_SCAN,
  MEM_OWNER_IMAGE, SQL_COUNT
};
// clang-format on

const char* const kSql[SQL_COUNT] = {
    "SELECT image FROM rec WHERE addr=?1",
    "SELECT 1 FROM rec WHERE addr=?1",
    "INSERT INTO rec(addr,image) VALUES(?1,?2)",
    "UPDATE rec SET image=?2 WHERE addr=?1",
    "DELETE FROM rec WHERE addr=?1",
    "SELECT addr FROM rec WHERE addr BETWEEN ?1 AND ?2 ORDER BY addr DESC LIMIT 1",
    "SELECT last FROM seq WHERE rtype=?1",
    "INSERT INTO seq(rtype,last) VALUES(?1,?2) "
    "ON CONFLICT(rtype) DO UPDATE SET last=max(last,excluded.last)",
    "SELECT owner,pos FROM mem WHERE setno=?1 AND member=?2",
    "INSERT INTO mem(setno,member,owner,pos) VALUES(?1,?2,?3,?4)",
    "DELETE FROM mem WHERE setno=?1 AND member=?2",
    "DELETE FROM mem WHERE setno=?1 AND owner=?2",
    "UPDATE mem SET pos=?3 WHERE setno=?1 AND member=?2",
    "SELECT member,pos FROM mem WHERE setno=?1 AND owner=?2 ORDER BY pos LIMIT ?9",
    "SELECT member,pos FROM mem WHERE setno=?1 AND owner=?2 ORDER BY pos DESC LIMIT ?9",
    "SELECT member,pos FROM mem WHERE setno=?1 AND owner=?2 AND pos>?3 ORDER BY pos LIMIT ?9",
    "SELECT member,pos FROM mem WHERE setno=?1 AND owner=?2 AND pos<?3 ORDER BY pos DESC LIMIT ?9",
    "SELECT count(*) FROM mem WHERE setno=?1 AND owner=?2",
    "SELECT 1 FROM mem WHERE setno=?1 AND owner=?2 LIMIT 1",
    "SELECT member FROM mem WHERE setno=?1 AND owner=?2 ORDER BY pos",
    "SELECT m.member,r.image FROM mem m LEFT JOIN rec r ON r.addr=m.member"
    " WHERE m.setno=?1 AND m.owner=?2 ORDER BY m.pos",
    "SELECT m.member,r.image FROM mem m LEFT JOIN rec r ON r.addr=m.member"
    " WHERE m.setno=?1 AND m.owner=?2 ORDER BY m.pos DESC",
    "SELECT m.member,r.image FROM mem m LEFT JOIN rec r ON r.addr=m.member"
    " WHERE m.setno=?1 AND m.owner=?2 AND m.pos>?3 ORDER BY m.pos",
    "SELECT m.member,r.image FROM mem m LEFT JOIN rec r ON r.addr=m.member"
    " WHERE m.setno=?1 AND m.owner=?2 AND m.pos<?3 ORDER BY m.pos DESC",
    "INSERT INTO ukey(field,kval,addr) VALUES(?1,?2,?3)",
    "DELETE FROM ukey WHERE field=?1 AND kval=?2 AND addr=?3",
    "SELECT k.addr,r.image FROM ukey k LEFT JOIN rec r ON r.addr=k.addr"
    " WHERE k.field=?1 AND k.kval=?2",
    "SELECT r.addr,r.image FROM ukey k CROSS JOIN rec r ON r.addr=k.addr"
    " WHERE k.field=?1 ORDER BY k.kval",
    "SELECT r.addr,r.image FROM ukey k CROSS JOIN rec r ON r.addr=k.addr"
    " WHERE k.field=?1 ORDER BY k.kval DESC",
    "SELECT r.addr,r.image FROM ukey k CROSS JOIN rec r ON r.addr=k.addr"
    " WHERE k.field=?1 AND k.kval>?2 ORDER BY k.kval",
    "SELECT r.addr,r.image FROM ukey k CROSS JOIN rec r ON r.addr=k.addr"
    " WHERE k.field=?1 AND k.kval>=?2 ORDER BY k.kval",
    "SELECT r.addr,r.image FROM ukey k CROSS JOIN rec r ON r.addr=k.addr"
    " WHERE k.field=?1 AND k.kval<?2 ORDER BY k.kval DESC",
    "INSERT INTO dkey(field,kval,addr) VALUES(?1,?2,?3)",
    "DELETE FROM dkey WHERE field=?1 AND kval=?2 AND addr=?3",
    "SELECT k.addr,r.image FROM dkey k LEFT JOIN rec r ON r.addr=k.addr"
    " WHERE k.field=?1 AND k.kval=?2 ORDER BY k.addr LIMIT 1",
    "SELECT r.addr,r.image FROM dkey k CROSS JOIN rec r ON r.addr=k.addr"
    " WHERE k.field=?1 ORDER BY k.kval,k.addr",
    "SELECT r.addr,r.image FROM dkey k CROSS JOIN rec r ON r.addr=k.addr"
    " WHERE k.field=?1 ORDER BY k.kval DESC,k.addr DESC",
    "SELECT r.addr,r.image FROM dkey k CROSS JOIN rec r ON r.addr=k.addr"
    " WHERE k.field=?1 AND (k.kval,k.addr)>(?2,?3) ORDER BY k.kval,k.addr",
    "SELECT r.addr,r.image FROM dkey k CROSS JOIN rec r ON r.addr=k.addr"
    " WHERE k.field=?1 AND (k.kval,k.addr)<(?2,?3) ORDER BY k.kval DESC,k.addr DESC",
    "SELECT addr FROM rec WHERE addr>?1 AND addr<=?2 ORDER BY addr LIMIT 1",
    "SELECT m.owner,r.image FROM mem m CROSS JOIN rec r ON r.addr=m.owner WHERE m.setno=?1 AND m.member=?2",
};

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

enum TxId { SP_OP, REL_OP, RB_OP, SP_TX, REL_TX, RB_TX, BEGIN_READ, END_READ, TX_COUNT };
const char* const kTxSql[TX_COUNT] = {"SAVEPOINT op", "RELEASE op", "ROLLBACK TO op",
                                      "SAVEPOINT tx", "RELEASE tx", "ROLLBACK TO tx",
                                      "BEGIN",        "COMMIT"};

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

// Walk statements take their row limit as this parameter.
constexpr int kLimitParam = 9;

// A cached statement in use: binds, steps, and is reset when the scope ends.
class Query {
 public:
  explicit Query(sqlite3_stmt* s) : s_(s) {}
  ~Query() { sqlite3_reset(s_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  void bind(int i, int64_t v) { sqlite3_bind_int64(s_, i, v); }
  void bind(int i, const std::string& v) {
    sqlite3_bind_blob(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  }
  void bind(int i, const uint8_t* p, size_t n) { sqlite3_bind_blob(s_, i, p, static_cast<int>(n), SQLITE_STATIC); }
  void limit(int64_t rows) { sqlite3_bind_int64(s_, kLimitParam, rows); }
  int step() { return sqlite3_step(s_); }
  int64_t integer(int col) { return sqlite3_column_int64(s_, col); }
  std::string blob(int col) {
    const void* p = sqlite3_column_blob(s_, col);
    int n = sqlite3_column_bytes(s_, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }
  sqlite3_stmt* get() { return s_; }

 private:
  sqlite3_stmt* s_;
};

// A member's place in its owner's chain: an integer for unsorted sets, bytes for sorted sets.
struct Pos {
  bool bytes = false;
  int64_t number = 0;
  std::string key;
};

void bind_pos(Query& q, int i, const Pos& p) {
  if (p.bytes)
    q.bind(i, p.key);
  else
    q.bind(i, p.number);
}

Pos column_pos(Query& q, int col) {
  Pos p;
  if (sqlite3_column_type(q.get(), col) == SQLITE_BLOB) {
    p.bytes = true;
    p.key = q.blob(col);
  } else {
    p.number = q.integer(col);
  }
  return p;
}

bool valid_file_name(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos;
}

struct RecordInfo {
  uint16_t image_length = 0;
  std::vector<int> keys;                      // key indexes of the record's key fields
  std::vector<std::pair<int, int>> member_of; // (set, member entry)
  std::vector<int> owner_of;                  // sets
};

struct FieldInfo {
  int record = 0;
  int key = -1;  // index into keys, -1 when the field is no key
  bool compound = false;
  Component data;  // where the field's bytes lie in the image (data fields)
};

struct KeyInfo {
  int field = 0;
  bool unique = true;
  uint16_t length = 0;
  std::vector<Component> comps;
};

struct SetInfo {
  int owner = 0;
  char order = 'l';
  std::vector<int> member_entry;  // per record index: member entry, -1 when no member type
};

struct SetCurrency {
  Address owner = 0;
  Address member = 0;
};

struct KeyPosition {
  bool valid = false;
  bool on_entry = false;  // false: between entries, after a failed find
  std::string kval;
  Address addr = 0;
  bool kval_pending = false;  // kval is the key of record addr's image, not worked out yet
};

enum Move { FIRST, LAST, NEXT, PREV };

// A key or member walk in progress: its statement, stepped once per move in the walk's
// direction, valid while nothing was written (same generation) and the walk's position is the
// row handed out last. Each key and set has statements of its own, so that walks interleave.
struct Cursor {
  uint64_t generation = 0;
  Move direction = NEXT;
  Address anchor = 0;  // the row handed out last
  Address owner = 0;   // member walks: the owner whose chain is walked
  bool ended = false;  // the statement has no further row
  sqlite3_stmt* stmt = nullptr;  // in progress (not reset) while set
  std::array<sqlite3_stmt*, 4> prepared{};  // per move: FIRST, LAST, NEXT, PREV (and NEXT_GE)
  sqlite3_stmt* next_ge = nullptr;
};

}  // namespace

// The lookup tables derived from a dictionary: the same for every open of the same dictionary.
struct Tables {
  size_t store = 0;  // index of the store in the dictionary's file table
  std::vector<RecordInfo> records;
  std::vector<FieldInfo> fields;
  std::vector<KeyInfo> keys;
  std::vector<SetInfo> sets;
  std::vector<std::vector<Component>> sort_comps;  // per member entry

  int build(const Dictionary& d, std::string* why);
};

const std::shared_ptr<const Tables>& empty_tables() {
  static const std::shared_ptr<const Tables> empty = std::make_shared<const Tables>();
  return empty;
}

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

struct Task::Impl {
  std::string dictionary_dir, data_dir, work_dir;
  ErrorCallback callback;

  sqlite3* db = nullptr;
  int lock_fd = -1;  // holds the exclusive-open lock
  std::string store_path;  // of the open database's store
  // Shared with every task that opened the same unchanged dictionary file; never null.
  std::shared_ptr<const Dictionary> dict = empty_dictionary();
  // Derived from dict and shared with every task that opened it; never null.
  std::shared_ptr<const Tables> tables = empty_tables();
  const Tables* tab = tables.get();
  std::array<sqlite3_stmt*, SQL_COUNT> stmts{};
  std::array<sqlite3_stmt*, TX_COUNT> tx{};
  // Per record type: the highest sequence number handed out (0: not read from the files yet).
  std::vector<uint32_t> high_water;
  int depth = 0;
  // Between explicit transactions reads share one read transaction, so that a walk does not
  // lock and check the files again at every step; every write commits it.
  bool reading = false;
  uint64_t generation = 1;  // changes with every write and transaction boundary
  // The read generation of the shared read transaction begun last and the generation it was
  // begun in: it stands while that transaction is held and nothing was written since.
  uint64_t read_generation = 0, read_generation_at = 0;

  Address current = 0;
  std::vector<Cursor> key_cursor;  // per key index
  std::vector<Cursor> set_cursor;  // per set
  std::vector<Cursor*> running;    // cursors whose statement is in progress
  // key_walk_owner: the walk that follows a key's walk with each entry's owner in a set.
  Cursor owner_follow;
  int owner_follow_key = -1, owner_follow_set = -1;
  int follow_owner(int k, int s, bool upward, Address* owner, const void** image, size_t* length);
  std::vector<int> pending_keys;   // keys whose position's value is pending
  std::vector<SetCurrency> set_cur;
  std::vector<KeyPosition> key_pos;  // per key index
  // The image of the record read last (by a key find, a walk or a read), while nothing was
  // written since (same generation): reads of the record that follow need no statement.
  // The bytes are `image_p`/`image_n`: either `image` itself or, after a walk's step, the
  // walk's row (`image_stmt`), valid until that statement is stepped or reset again.
  Address image_addr = 0;
  uint64_t image_generation = 0;
  std::string image;
  const char* image_p = nullptr;
  size_t image_n = 0;
  sqlite3_stmt* image_stmt = nullptr;

  // --- errors ---------------------------------------------------------------------------
  int report(int status, const std::string& text) {
    if (status <= S_DAMAGED_FIRST && callback) callback(status, text.c_str());
    return status;
  }

  int sql_error(int rc, const char* what) {
    int status;
    switch (rc & 0xFF) {
      case SQLITE_CONSTRAINT: return S_DUPLICATE;
      case SQLITE_CORRUPT:
      case SQLITE_NOTADB: status = S_CORRUPT; break;
      case SQLITE_CANTOPEN: status = S_NOFILE; break;
      default: status = S_IOERROR; break;
    }
    std::string text = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return report(status, text);
  }

  // --- statements -----------------------------------------------------------------------
  // Outside explicit transactions reads share one read transaction.
  void ensure_read() {
    if (!reading && depth == 0 && sqlite3_get_autocommit(db)) {
      int rc = sqlite3_step(tx[BEGIN_READ]);
      sqlite3_reset(tx[BEGIN_READ]);
      reading = rc == SQLITE_DONE;
      if (reading) {
        read_generation = g_read_generations.fetch_add(1, std::memory_order_relaxed) + 1;
        read_generation_at = generation;
      }
    }
  }

  [[gnu::always_inline]] sqlite3_stmt* stmt(SqlId id) {
    ensure_read();
    sqlite3_stmt*& s = stmts[id];
    if (!s && sqlite3_prepare_v3(db, kSql[id], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
                  SQLITE_OK)
      s = nullptr;
    return s;
  }

  // The cursor's statement for a move (slot 0 to 3: FIRST, LAST, NEXT, PREV; 4: NEXT from
  // between two keys), prepared once.
  sqlite3_stmt* cursor_stmt(Cursor& c, int slot, SqlId id) {
    sqlite3_stmt*& st = slot < 4 ? c.prepared[static_cast<size_t>(slot)] : c.next_ge;
    if (!st && sqlite3_prepare_v3(db, kSql[id], -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
      st = nullptr;
    return st;
  }

  // Starts `c` on the statement `st` (reset and unbound), leaving the one it was running.
  void start(Cursor& c, sqlite3_stmt* st) {
    if (c.stmt) {
      leave_row(c.stmt);
      sqlite3_reset(c.stmt);
    } else
      running.push_back(&c);
    c.stmt = st;
    c.ended = false;
  }

  // Ends every walk in progress: before a write and at transaction boundaries. Key positions
  // whose value a walk left pending get it now, while their records are still as they were.
  void stop_cursors() {
    for (int k : pending_keys)
      if (key_settled(k) != S_OKAY) key_pos[static_cast<size_t>(k)].valid = false;
    pending_keys.clear();
    for (Cursor* c : running) {
      if (c->stmt) sqlite3_reset(c->stmt);
      c->stmt = nullptr;
      c->generation = 0;
    }
    if (image_stmt) image_addr = 0;
    image_stmt = nullptr;
    running.clear();
  pending_keys.clear();
  }

  // Keeps the image in column `col` of the current row as the image of record `a`.
  void take_image(Address a, sqlite3_stmt* st, int col) {
    const void* p = sqlite3_column_blob(st, col);
    const int n = sqlite3_column_bytes(st, col);
    if (!p && sqlite3_column_type(st, col) == SQLITE_NULL) {
      image_addr = 0;
      return;
    }
    keep_image(a, p, n);
  }

  // As take_image, for the row a walk's statement stands on: the image is read from the row
  // itself, without a copy, until the statement moves (leave_row).
  void borrow_image(Address a, sqlite3_stmt* st, int col) {
    // One column call for the row's value, then its bytes and length (a task is used by one
    // thread at a time and its connection has no mutex, so the value needs no protection).
    sqlite3_value* v = sqlite3_column_value(st, col);
    const void* p = sqlite3_value_blob(v);
    const int n = sqlite3_value_bytes(v);
    if (!p || n != tab->records[type_of(a)].image_length) {
      if (!p && sqlite3_value_type(v) == SQLITE_NULL)
        image_addr = 0;
      else
        keep_image(a, p, n);  // empty images and wrong lengths take the usual path
      return;
    }
    image_p = static_cast<const char*>(p);
    image_n = static_cast<size_t>(n);
    image_stmt = st;
    image_addr = a;
    image_generation = generation;
  }

  // Called before `st` is stepped or reset: an image read from its row is gone with the row.
  void leave_row(sqlite3_stmt* st) {
    if (image_stmt != st) return;
    image_stmt = nullptr;
    image_addr = 0;
  }

  // The stored key value of entry (key k, record a): the encoding of the record's image, or,
  // when the record cannot be read, the entry itself (a scan, as it is needed only then).
  int entry_value(int k, Address a, std::string* kval) {
    if (cached(a) || fetch(a) == S_OKAY) {
      *kval = detail::encode_key(tab->keys[k].comps, reinterpret_cast<const uint8_t*>(image_p), true);
      return S_OKAY;
    }
    sqlite3_stmt* st = nullptr;
    const char* sql = tab->keys[k].unique ? "SELECT kval FROM ukey WHERE field=?1 AND addr=?2"
                                     : "SELECT kval FROM dkey WHERE field=?1 AND addr=?2";
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_int64(st, 1, tab->keys[k].field);
      sqlite3_bind_int64(st, 2, a);
      rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) {
        const void* p = sqlite3_column_blob(st, 0);
        const int n = sqlite3_column_bytes(st, 0);
        kval->assign(p ? static_cast<const char*>(p) : "", static_cast<size_t>(n));
        rc = SQLITE_OK;
      } else if (rc == SQLITE_DONE) {
        rc = SQLITE_CORRUPT;
      }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_OK ? S_OKAY : sql_error(rc, "read key");
  }

  // Steps a statement that returns no rows.
  int exec_tx(TxId id) {
    int rc = sqlite3_step(tx[id]);
    sqlite3_reset(tx[id]);
    return rc == SQLITE_DONE ? S_OKAY : sql_error(rc, kTxSql[id]);
  }

  // Every write is atomic: outside an explicit transaction it runs in the shared read
  // transaction, which it commits (or rolls back) before it returns; inside one it runs in a
  // savepoint of its own. A write of a single statement (`single`) needs no savepoint.
  int op_begin(bool single = false) {
    stop_cursors();
    ++generation;
    if (depth > 0) return single ? S_OKAY : exec_tx(SP_OP);
    if (reading) return S_OKAY;
    int st = exec_tx(BEGIN_READ);
    reading = st == S_OKAY;
    return st;
  }
  int op_end(int status, bool single = false) {
    ++generation;  // what was read during the write may have changed
    if (depth == 0) {
      if (status == S_OKAY) return end_read();
      rollback_all();
      return status;
    }
    if (status != S_OKAY && sqlite3_get_autocommit(db)) {
      // Some errors (a full disk, an I/O error) make SQLite roll back the whole transaction.
      depth = 0;
      revalidate();
      return status;
    }
    if (single) return status;
    if (status == S_OKAY) {
      int rc = sqlite3_step(tx[REL_OP]);
      sqlite3_reset(tx[REL_OP]);
      if (rc == SQLITE_DONE) return S_OKAY;
      status = sql_error(rc, "commit");
    }
    int rc = sqlite3_step(tx[RB_OP]);
    sqlite3_reset(tx[RB_OP]);
    if (rc == SQLITE_DONE) {
      rc = sqlite3_step(tx[REL_OP]);
      sqlite3_reset(tx[REL_OP]);
    }
    return status;
  }

  void rollback_all() {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    reading = false;
  }

  // Commits the shared read transaction, and with it a write made inside it.
  int end_read() {
    if (!reading) return S_OKAY;
    reading = false;
    int rc = sqlite3_step(tx[END_READ]);
    sqlite3_reset(tx[END_READ]);
    if (rc == SQLITE_DONE) return S_OKAY;
    int status = sql_error(rc, "commit");
    rollback_all();
    return status;
  }

  // Runs one statement that changes rows.
  int run(Query& q, const char* what) {
    int rc = q.step();
    return rc == SQLITE_DONE ? S_OKAY : sql_error(rc, what);
  }

  // --- dictionary lookups ----------------------------------------------------------------
  // Constants come from callers (and from requests): compared before any arithmetic, so that
  // no value overflows.
  int record_of_type(int type, int* rec) const {
    if (type < kRecordBase || type - kRecordBase >= static_cast<int>(tab->records.size())) return S_INVRECORD;
    *rec = type - kRecordBase;
    return S_OKAY;
  }
  int field_of(int field, int* index) const {
    if (field < 0) return S_INVFIELD;
    int r = field / kFieldsPerRecord, p = field % kFieldsPerRecord;
    if (r >= static_cast<int>(tab->records.size()) || p >= dict->records[r].field_count)
      return S_INVFIELD;
    *index = dict->records[r].first_field + p;
    return S_OKAY;
  }
  int set_of(int set, int* index) const {
    if (set < kSetBase || set - kSetBase >= static_cast<int>(tab->sets.size())) return S_INVSET;
    *index = set - kSetBase;
    return S_OKAY;
  }
  static int type_of(Address a) { return static_cast<int>(a >> kTypeShift); }
  // The checks before a set operation on the current record as a member: an open database, a
  // set of the dictionary (its index in `index`), a current record of one of its member types.
  int current_as_member_of(int set, int* index) const;

  // --- records ---------------------------------------------------------------------------
  // True when `image` holds the image of record `a` as it is now.
  bool cached(Address a) const { return a != 0 && image_addr == a && image_generation == generation; }

  // Keeps the `n` bytes at `p` as the image of record `a`; a length that does not fit its type
  // is not kept (a read then reports it).
  void keep_image(Address a, const void* p, int n) {
    if (n != tab->records[type_of(a)].image_length || (n > 0 && !p)) {
      image_addr = 0;
      return;
    }
    if (n > 0 && image.size() == static_cast<size_t>(n))
      std::memcpy(image.data(), p, static_cast<size_t>(n));  // the usual case in a walk: same type
    else if (n > 0)
      image.assign(static_cast<const char*>(p), static_cast<size_t>(n));
    else
      image.clear();
    image_p = image.data();
    image_n = image.size();
    image_stmt = nullptr;
    image_addr = a;
    image_generation = generation;
  }

  // S_OKAY when `a` names a live record; S_INVSET for a null or impossible address.
  int live(Address a) {
    int r = type_of(a);
    if (a == 0 || (a & kSequenceMask) == 0 || r >= static_cast<int>(tab->records.size())) return S_INVSET;
    if (cached(a)) return S_OKAY;
    Query q(stmt(REC_EXISTS));
    q.bind(1, a);
    int rc = q.step();
    if (rc == SQLITE_ROW) return S_OKAY;
    return rc == SQLITE_DONE ? S_INVADDR : sql_error(rc, "read record");
  }

  // Makes `image` hold the image of record `a`.
  int fetch(Address a) {
    if (cached(a)) return S_OKAY;
    Query q(stmt(REC_GET));
    q.bind(1, a);
    int rc = q.step();
    if (rc == SQLITE_DONE) return S_INVADDR;
    if (rc != SQLITE_ROW) return sql_error(rc, "read record");
    const void* p = sqlite3_column_blob(q.get(), 0);
    int n = sqlite3_column_bytes(q.get(), 0);
    if (n != tab->records[type_of(a)].image_length)
      return report(S_CORRUPT, "record " + std::to_string(a) + " has the wrong length for its type");
    keep_image(a, p, n);
    return S_OKAY;
  }

  int load(Address a, std::string* out) {
    if (int st = fetch(a)) return st;
    out->assign(image_p, image_n);
    return S_OKAY;
  }

  // Copies the image of record `a` (its type's image length) to `out`.
  int load(Address a, void* out) {
    if (int st = fetch(a)) return st;
    if (image_n) std::memcpy(out, image_p, image_n);
    return S_OKAY;
  }

  std::string key_value(int k, const std::string& image) const {
    return detail::encode_key(tab->keys[k].comps, reinterpret_cast<const uint8_t*>(image.data()), true);
  }

  int key_insert(int k, Address a, const std::string& kval) {
    const KeyInfo& ki = tab->keys[k];
    Query q(stmt(ki.unique ? UKEY_INS : DKEY_INS));
    q.bind(1, ki.field);
    q.bind(2, kval);
    q.bind(3, a);
    return run(q, "insert key");
  }

  int key_delete(int k, Address a, const std::string& kval) {
    const KeyInfo& ki = tab->keys[k];
    Query q(stmt(ki.unique ? UKEY_DEL : DKEY_DEL));
    q.bind(1, ki.field);
    q.bind(2, kval);
    q.bind(3, a);
    return run(q, "delete key");
  }

  // The next address of record type r: above every live record and every deleted one.
  int next_address(int r, Address* a) {
    if (high_water[r] == 0) {
      const int64_t base = int64_t{r} << kTypeShift;
      int64_t last = 0, deleted = 0;
      {
        Query q(stmt(REC_MAX));
        q.bind(1, base);
        q.bind(2, base | kSequenceMask);
        int rc = q.step();
        if (rc == SQLITE_ROW)
          last = q.integer(0) & kSequenceMask;
        else if (rc != SQLITE_DONE)
          return sql_error(rc, "allocate address");
      }
      {
        Query q(stmt(SEQ_GET));
        q.bind(1, r);
        int rc = q.step();
        if (rc == SQLITE_ROW)
          deleted = q.integer(0);
        else if (rc != SQLITE_DONE)
          return sql_error(rc, "allocate address");
      }
      high_water[r] = static_cast<uint32_t>(std::max(last, deleted));
    }
    if (high_water[r] >= kSequenceMask)
      return report(S_IOERROR, "record type " + std::to_string(kRecordBase + r) +
                                   " has used all of its database addresses");
    *a = (static_cast<Address>(r) << kTypeShift) | (high_water[r] + 1);
    return S_OKAY;
  }

  // Creates a record of type r at the next address, or at `fixed` when it is not 0.
  int create(int r, const void* image, Address fixed = 0) {
    const uint16_t length = tab->records[r].image_length;
    Address a = fixed;
    int st = fixed ? S_OKAY : next_address(r, &a);
    if (st) return st;
    const bool single = tab->records[r].keys.empty();
    st = op_begin(single);
    if (st) return st;
    {
      Query q(stmt(REC_INS));
      q.bind(1, a);
      sqlite3_bind_blob(q.get(), 2, image, length, SQLITE_STATIC);
      st = run(q, "insert record");
      if (st == S_DUPLICATE) st = report(S_CORRUPT, "address " + std::to_string(a) + " is taken");
    }
    const auto* bytes = static_cast<const uint8_t*>(image);
    for (size_t i = 0; !st && i < tab->records[r].keys.size(); ++i) {
      int k = tab->records[r].keys[i];
      st = key_insert(k, a, detail::encode_key(tab->keys[k].comps, bytes, true));
    }
    st = op_end(st, single);
    if (st) return st;
    high_water[r] = std::max(high_water[r], a & kSequenceMask);
    current = a;
    return S_OKAY;
  }

  std::string sort_key(int set, int member_entry, Address a, const std::string& image) const {
    std::string key = detail::encode_key(tab->sort_comps[member_entry],
                                         reinterpret_cast<const uint8_t*>(image.data()), true);
    if (tab->sets[set].order == 'd')
      for (char& c : key) c = static_cast<char>(~c);
    for (int shift = 24; shift >= 0; shift -= 8) key.push_back(static_cast<char>(a >> shift));
    return key;
  }

  // Replaces the image of record `a`: key entries and sorted-set positions follow the new values.
  int rewrite(Address a, const std::string& old_image, const std::string& image) {
    int r = type_of(a);
    struct Change {
      int key_or_set;
      int member_entry;  // -1 for a key change
      std::string before, after;
    };
    std::vector<Change> changes;
    for (int k : tab->records[r].keys) {
      std::string before = key_value(k, old_image), after = key_value(k, image);
      if (before != after) changes.push_back({k, -1, std::move(before), std::move(after)});
    }
    for (const auto& [s, me] : tab->records[r].member_of) {
      if (tab->sets[s].order != 'a' && tab->sets[s].order != 'd') continue;
      std::string before = sort_key(s, me, a, old_image), after = sort_key(s, me, a, image);
      if (before != after) changes.push_back({s, me, std::move(before), std::move(after)});
    }
    const bool single = changes.empty();
    int st = op_begin(single);
    if (st) return st;
    for (size_t i = 0; !st && i < changes.size(); ++i) {
      const Change& c = changes[i];
      if (c.member_entry >= 0) continue;
      st = key_delete(c.key_or_set, a, c.before);
      if (!st) st = key_insert(c.key_or_set, a, c.after);
    }
    if (!st) {
      Query q(stmt(REC_UPD));
      q.bind(1, a);
      q.bind(2, image);
      st = run(q, "write record");
    }
    for (size_t i = 0; !st && i < changes.size(); ++i) {
      const Change& c = changes[i];
      if (c.member_entry < 0) continue;
      Query q(stmt(MEM_SETPOS));
      q.bind(1, c.key_or_set);
      q.bind(2, a);
      q.bind(3, c.after);
      st = run(q, "reorder member");  // no row when the record is not connected
    }
    return op_end(st, single);
  }

  int remove(Address a, bool disconnect_all) {
    int r = type_of(a);
    std::string image;
    int st = load(a, &image);
    if (st) return st;
    if (!disconnect_all) {
      for (const auto& [s, me] : tab->records[r].member_of) {
        Address owner;
        Pos pos;
        st = member_get(s, a, &owner, &pos);
        if (st == S_OKAY) return S_HASMEMBERS;
        if (st != S_NOTMEMBER) return st;
      }
      for (int s : tab->records[r].owner_of) {
        st = owns_any(s, a);
        if (st == S_OKAY) return S_HASMEMBERS;
        if (st != S_EOS) return st;
      }
    }
    st = op_begin();
    if (st) return st;
    if (disconnect_all) {
      for (const auto& [s, me] : tab->records[r].member_of) {
        if (st) break;
        Query q(stmt(MEM_DEL));
        q.bind(1, s);
        q.bind(2, a);
        st = run(q, "disconnect member");
      }
      for (int s : tab->records[r].owner_of) {
        if (st) break;
        Query q(stmt(MEM_DEL_OWNER));
        q.bind(1, s);
        q.bind(2, a);
        st = run(q, "disconnect members");
      }
    }
    for (size_t i = 0; !st && i < tab->records[r].keys.size(); ++i) {
      int k = tab->records[r].keys[i];
      st = key_delete(k, a, key_value(k, image));
    }
    if (!st) {
      Query q(stmt(REC_DEL));
      q.bind(1, a);
      st = run(q, "delete record");
    }
    if (!st) {
      Query q(stmt(SEQ_KEEP));
      q.bind(1, r);
      q.bind(2, int64_t{a & kSequenceMask});
      st = run(q, "delete record");
    }
    st = op_end(st);
    if (st) return st;
    forget(a);
    return S_OKAY;
  }

  // Drops every currency that names `a`.
  void forget(Address a) {
    if (current == a) current = 0;
    for (SetCurrency& sc : set_cur) {
      if (sc.owner == a) sc = SetCurrency{};
      if (sc.member == a) sc.member = 0;
    }
  }

  // After a rollback: drops currencies naming records that no longer exist.
  void revalidate() {
    auto dead = [&](Address a) { return a != 0 && live(a) != S_OKAY; };
    if (dead(current)) current = 0;
    for (SetCurrency& sc : set_cur) {
      if (dead(sc.owner)) sc = SetCurrency{};
      if (dead(sc.member)) sc.member = 0;
    }
  }

  // --- fields ------------------------------------------------------------------------------
  // Reads (or writes) field index f of record `a`; the field must belong to its type.
  int field_io(Address a, int f, void* value, bool write) {
    const FieldInfo& fi = tab->fields[f];
    if (fi.record != type_of(a)) return S_NOTINREC;
    if (write && fi.compound) return S_COMPKEY;
    if (int st = fetch(a)) return st;
    auto* out = static_cast<uint8_t*>(value);
    if (fi.compound) {
      const KeyInfo& ki = tab->keys[fi.key];
      std::memset(out, 0, ki.length);
      for (const Component& c : ki.comps)
        std::memcpy(out + c.value_offset, image_p + c.image_offset, c.length);
      return S_OKAY;
    }
    if (!write) {
      std::memcpy(out, image_p + fi.data.image_offset, fi.data.length);
      return S_OKAY;
    }
    std::string old_image(image_p, image_n);
    std::string updated = old_image;
    std::memcpy(updated.data() + fi.data.image_offset, value, fi.data.length);
    if (updated == old_image) return S_OKAY;
    return rewrite(a, old_image, updated);
  }

  // --- sets ------------------------------------------------------------------------------
  // The owner and position of `member` in set s; S_NOTMEMBER when it is not connected.
  int member_get(int s, Address member, Address* owner, Pos* pos) {
    Query q(stmt(MEM_GET));
    q.bind(1, s);
    q.bind(2, member);
    int rc = q.step();
    if (rc == SQLITE_DONE) return S_NOTMEMBER;
    if (rc != SQLITE_ROW) return sql_error(rc, "read membership");
    *owner = static_cast<Address>(q.integer(0));
    *pos = column_pos(q, 1);
    return S_OKAY;
  }

  int owns_any(int s, Address owner) {
    Query q(stmt(MEM_ANY));
    q.bind(1, s);
    q.bind(2, owner);
    int rc = q.step();
    if (rc == SQLITE_ROW) return S_OKAY;
    return rc == SQLITE_DONE ? S_EOS : sql_error(rc, "read membership");
  }

  int is_member_type(int s, int r) const { return tab->sets[s].member_entry[r] >= 0 ? S_OKAY : S_NOTMEMTYPE; }

  int make_owner(int s, Address a) {
    if (tab->sets[s].owner != type_of(a)) return S_NOTOWNTYPE;
    if (set_cur[s].owner != a) set_cur[s].member = 0;
    set_cur[s].owner = a;
    return S_OKAY;
  }

  // One step of a member walk from the owner's first/last member or from the current member.
  // A walk that goes on in the same direction steps its statement once more.
  int walk(int s, Move move) {
    SetCurrency& sc = set_cur[s];
    if (!sc.owner) return S_NOCO;
    Cursor& c = set_cursor[s];
    if ((move == NEXT || move == PREV) && c.stmt && c.generation == generation && c.direction == move &&
        c.owner == sc.owner && c.anchor == sc.member && sc.member != 0)
      return c.ended ? S_EOS : member_step(s, c);
    Pos from;
    if (move == NEXT || move == PREV) {
      Address owner = 0;
      int st = sc.member ? member_get(s, sc.member, &owner, &from) : S_NOTMEMBER;
      if (st != S_OKAY && st != S_NOTMEMBER) return st;
      if (st == S_NOTMEMBER || owner != sc.owner) move = move == NEXT ? FIRST : LAST;
    }
    static constexpr SqlId ids[] = {WALK_FIRST, WALK_LAST, WALK_NEXT, WALK_PREV};
    ensure_read();
    sqlite3_stmt* st = cursor_stmt(c, move, ids[move]);
    if (!st) return report(S_IOERROR, std::string("walk set: ") + sqlite3_errmsg(db));
    start(c, st);
    sqlite3_bind_int64(st, 1, s);
    sqlite3_bind_int64(st, 2, sc.owner);
    if (move == NEXT || move == PREV) {
      if (from.bytes)
        sqlite3_bind_blob(st, 3, from.key.data(), static_cast<int>(from.key.size()), SQLITE_TRANSIENT);
      else
        sqlite3_bind_int64(st, 3, from.number);
    }
    c.direction = move == FIRST || move == NEXT ? NEXT : PREV;
    c.owner = sc.owner;
    c.generation = generation;
    return member_step(s, c);
  }

  int member_step(int s, Cursor& c) {
    leave_row(c.stmt);
    int rc = sqlite3_step(c.stmt);
    if (rc == SQLITE_DONE) {
      c.ended = true;
      return S_EOS;
    }
    if (rc != SQLITE_ROW) {
      c.generation = 0;
      return sql_error(rc, "walk set");
    }
    const Address a = static_cast<Address>(sqlite3_column_int64(c.stmt, 0));
    borrow_image(a, c.stmt, 1);
    c.anchor = set_cur[s].member = current = a;
    return S_OKAY;
  }

  // Gives the members of one owner evenly spaced positions again.
  int renumber(int s, Address owner) {
    std::vector<Address> members;
    {
      Query q(stmt(MEM_ALL));
      q.bind(1, s);
      q.bind(2, owner);
      int rc;
      while ((rc = q.step()) == SQLITE_ROW) members.push_back(static_cast<Address>(q.integer(0)));
      if (rc != SQLITE_DONE) return sql_error(rc, "walk set");
    }
    {
      Query q(stmt(MEM_DEL_OWNER));
      q.bind(1, s);
      q.bind(2, owner);
      if (int st = run(q, "renumber set")) return st;
    }
    for (size_t i = 0; i < members.size(); ++i) {
      Query q(stmt(MEM_INS));
      q.bind(1, s);
      q.bind(2, members[i]);
      q.bind(3, owner);
      q.bind(4, static_cast<int64_t>(i + 1) * kGap);
      if (int st = run(q, "renumber set")) return st;
    }
    return S_OKAY;
  }

  // The first or last position of an owner's chain; S_EOS when it has no members.
  int end_pos(int s, Address owner, bool last, int64_t* pos) {
    Query q(stmt(last ? MEM_LAST : MEM_FIRST));
    q.bind(1, s);
    q.bind(2, owner);
    q.limit(1);
    int rc = q.step();
    if (rc == SQLITE_DONE) return S_EOS;
    if (rc != SQLITE_ROW) return sql_error(rc, "walk set");
    *pos = q.integer(1);
    return S_OKAY;
  }

  // Position for a new member of an unsorted set; S_EOS asks the caller to renumber first.
  int free_pos(int s, Address owner, int64_t* pos) {
    const SetCurrency& sc = set_cur[s];
    char order = tab->sets[s].order;
    int64_t a = 0;
    bool after = false;
    if (order == 'n' && sc.member) {
      Address o = 0;
      Pos p;
      int st = member_get(s, sc.member, &o, &p);
      if (st != S_OKAY && st != S_NOTMEMBER) return st;
      if (st == S_OKAY && o == owner && !p.bytes) {
        a = p.number;
        after = true;
      }
    }
    if (order == 'l') {
      int st = end_pos(s, owner, true, &a);
      if (st == S_EOS) return *pos = 0, S_OKAY;
      if (st) return st;
      after = true;
    }
    if (!after) {  // new first member
      int64_t first = 0;
      int st = end_pos(s, owner, false, &first);
      if (st == S_EOS) return *pos = 0, S_OKAY;
      if (st) return st;
      if (first < INT64_MIN + kGap) return S_EOS;
      *pos = first - kGap;
      return S_OKAY;
    }
    if (order == 'l') {
      if (a > INT64_MAX - kGap) return S_EOS;
      *pos = a + kGap;
      return S_OKAY;
    }
    Pos from{false, a, {}};
    Query q(stmt(MEM_NEXT));
    q.bind(1, s);
    q.bind(2, owner);
    bind_pos(q, 3, from);
    q.limit(1);
    int rc = q.step();
    if (rc == SQLITE_DONE) {
      if (a > INT64_MAX - kGap) return S_EOS;
      *pos = a + kGap;
      return S_OKAY;
    }
    if (rc != SQLITE_ROW) return sql_error(rc, "walk set");
    uint64_t room = static_cast<uint64_t>(q.integer(1)) - static_cast<uint64_t>(a);
    if (room < 2) return S_EOS;
    *pos = a + static_cast<int64_t>(std::min<uint64_t>(kStep, room / 2));
    return S_OKAY;
  }

  int connect(int s) {
    SetCurrency& sc = set_cur[s];
    if (!current) return S_NOCR;
    if (!sc.owner) return S_NOCO;
    int r = type_of(current);
    int me = tab->sets[s].member_entry[r];
    if (me < 0) return S_NOTMEMTYPE;
    Address owner = 0;
    Pos pos;
    int st = member_get(s, current, &owner, &pos);
    if (st == S_OKAY) return S_ISMEMBER;
    if (st != S_NOTMEMBER) return st;
    pos = Pos{};
    bool single = true;
    if (tab->sets[s].order == 'a' || tab->sets[s].order == 'd') {
      std::string image;
      if ((st = load(current, &image))) return st;
      pos.bytes = true;
      pos.key = sort_key(s, me, current, image);
    } else {
      st = free_pos(s, sc.owner, &pos.number);
      if (st != S_OKAY && st != S_EOS) return st;
      single = st == S_OKAY;
    }
    if ((st = op_begin(single))) return st;
    if (!single) {  // no room left at the place: renumber the chain first
      st = renumber(s, sc.owner);
      if (!st) st = free_pos(s, sc.owner, &pos.number);
      if (st == S_EOS) st = report(S_IOERROR, "set positions exhausted");
    }
    if (!st) {
      Query q(stmt(MEM_INS));
      q.bind(1, s);
      q.bind(2, current);
      q.bind(3, sc.owner);
      bind_pos(q, 4, pos);
      st = run(q, "connect");
      if (st == S_DUPLICATE) st = report(S_CORRUPT, "set positions collide");
    }
    st = op_end(st, single);
    if (st) return st;
    sc.member = current;
    return S_OKAY;
  }

  // --- keys ------------------------------------------------------------------------------
  int key_of(int field, int* k) const {
    int f;
    if (int st = field_of(field, &f)) return st;
    if (tab->fields[f].key < 0) return S_NOTKEY;
    *k = tab->fields[f].key;
    return S_OKAY;
  }

  int key_move(int field, Move move) {
    int k;
    if (int st = key_of(field, &k)) return st;
    const KeyInfo& ki = tab->keys[k];
    KeyPosition& kp = key_pos[k];
    Cursor& c = key_cursor[k];
    if (!kp.valid && move == NEXT) move = FIRST;
    if (!kp.valid && move == PREV) move = LAST;
    if ((move == NEXT || move == PREV) && c.stmt && c.generation == generation && c.direction == move &&
        kp.on_entry && c.anchor == kp.addr)
      return c.ended ? S_EOS : key_step(k, c);
    if (move == NEXT || move == PREV)
      if (int st = key_settled(k)) return st;
    SqlId id;
    int slot = move;
    switch (move) {
      case FIRST: id = ki.unique ? UKEY_FIRST : DKEY_FIRST; break;
      case LAST: id = ki.unique ? UKEY_LAST : DKEY_LAST; break;
      case NEXT:
        id = ki.unique ? (kp.on_entry ? UKEY_NEXT : UKEY_NEXT_GE) : DKEY_NEXT;
        if (id == UKEY_NEXT_GE) slot = 4;
        break;
      default: id = ki.unique ? UKEY_PREV : DKEY_PREV; break;
    }
    ensure_read();
    sqlite3_stmt* st = cursor_stmt(c, slot, id);
    if (!st) return report(S_IOERROR, std::string("read key: ") + sqlite3_errmsg(db));
    start(c, st);
    sqlite3_bind_int64(st, 1, ki.field);
    if (move == NEXT || move == PREV) {
      sqlite3_bind_blob(st, 2, kp.kval.data(), static_cast<int>(kp.kval.size()), SQLITE_TRANSIENT);
      if (!ki.unique) sqlite3_bind_int64(st, 3, kp.addr);
    }
    c.direction = move == FIRST || move == NEXT ? NEXT : PREV;
    c.generation = generation;
    return key_step(k, c);
  }

  // Works out the key value of the key position when a walk left it pending.
  int key_settled(int k) {
    KeyPosition& kp = key_pos[k];
    if (!kp.kval_pending) return S_OKAY;
    if (int st = entry_value(k, kp.addr, &kp.kval)) return st;
    kp.kval_pending = false;
    return S_OKAY;
  }

  // The next row of a key walk: its record becomes current and its entry the key position.
  // At the end the key position stays.
  int key_step(int k, Cursor& c) {
    leave_row(c.stmt);
    int rc = sqlite3_step(c.stmt);
    if (rc == SQLITE_DONE) {
      c.ended = true;
      return S_EOS;
    }
    if (rc != SQLITE_ROW) {
      c.generation = 0;
      return sql_error(rc, "read key");
    }
    KeyPosition& kp = key_pos[k];
    const Address a = static_cast<Address>(sqlite3_column_int64(c.stmt, 0));
    borrow_image(a, c.stmt, 1);
    // The key value is the image's key; the row does not carry it, and it is worked out only
    // when it is asked for (key_settled).
    if (!kp.kval_pending) pending_keys.push_back(k);
    kp.kval_pending = true;
    kp.valid = kp.on_entry = true;
    c.anchor = kp.addr = current = a;
    return S_OKAY;
  }

  // A download's walk: each record's image straight from the walk's row, the statement stepped
  // in place while the walk goes on undisturbed (key_move's checks hold after each own step).
  int key_walk_images(int field, Move move, uint32_t max, Task::ImageSink take, void* context, uint32_t* taken) {
    int k;
    if (int st = key_of(field, &k)) return st;
    KeyPosition& kp = key_pos[k];
    Cursor& c = key_cursor[k];
    uint32_t n = 0;
    int st = S_OKAY;
    while (n < max) {
      if (!current || (!cached(current) && fetch(current) != S_OKAY)) break;
      take(context, image_p, image_n);
      ++n;
      if (c.stmt && c.generation == generation && c.direction == move && kp.on_entry && c.anchor == kp.addr &&
          current == kp.addr && image_stmt == c.stmt && !c.ended && kp.kval_pending) {
        // On the walk's own row: step on while each row's image can be read in place.
        st = walk_rows(c, kp, max, take, context, &n);
        if (st != S_OKAY || n == max) break;
        continue;
      }
      st = key_move(field, move);
      if (st != S_OKAY) break;
    }
    *taken = n;
    return st;
  }

  // key_step repeated on a walk whose row is handed out and whose key value is pending already:
  // only the record, the image and the walk's place change per row. Stops after `max` images,
  // at the end, or on a row whose image must take the usual path (then positioned on it).
  int walk_rows(Cursor& c, KeyPosition& kp, uint32_t max, Task::ImageSink take, void* context, uint32_t* n) {
    sqlite3_stmt* const st = c.stmt;
    for (;;) {
      image_stmt = nullptr;
      image_addr = 0;
      int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) {
        c.ended = true;
        return S_EOS;
      }
      if (rc != SQLITE_ROW) {
        c.generation = 0;
        return sql_error(rc, "read key");
      }
      const Address a = static_cast<Address>(sqlite3_column_int64(st, 0));
      c.anchor = kp.addr = current = a;
      // borrow_image's usual case inline: an image of its type's length, read where it stands.
      sqlite3_value* v = sqlite3_column_value(st, 1);
      const void* p = sqlite3_value_blob(v);
      const size_t bytes = static_cast<size_t>(sqlite3_value_bytes(v));
      if (!p || bytes != static_cast<size_t>(tab->records[type_of(a)].image_length)) {
        borrow_image(a, st, 1);
        return S_OKAY;
      }
      image_p = static_cast<const char*>(p);
      image_n = bytes;
      image_stmt = st;
      image_addr = a;
      image_generation = generation;
      if (*n == max) return S_OKAY;
      take(context, p, bytes);
      ++*n;
    }
  }

  // `length`: the bytes at `value`; fewer than the field's are padded with zeros.
  int key_find(int field, const void* value, size_t length = SIZE_MAX) {
    int f;
    if (int st = field_of(field, &f)) return st;
    const int k = tab->fields[static_cast<size_t>(f)].key;
    if (k < 0) return S_NOTKEY;
    const size_t need = dict->fields[static_cast<size_t>(f)].length;
    uint8_t padded_small[64];
    std::vector<uint8_t> padded_long;
    if (length < need) {
      uint8_t* padded = padded_small;
      if (need > sizeof padded_small) {
        padded_long.assign(need, 0);
        padded = padded_long.data();
      } else {
        std::memset(padded_small, 0, need);
      }
      if (length) std::memcpy(padded, value, length);
      value = padded;
    }
    if (!value) return S_BADARG;
    const KeyInfo& ki = tab->keys[static_cast<size_t>(k)];
    // Short keys (all but a few) are encoded on the stack; the key position takes a copy.
    uint8_t small[64];
    std::string long_kval;
    const uint8_t* kval = small;
    size_t kval_n = detail::encode_key_to(ki.comps, static_cast<const uint8_t*>(value), false, small, sizeof small);
    if (kval_n == 0) {
      long_kval = detail::encode_key(ki.comps, static_cast<const uint8_t*>(value), false);
      kval = reinterpret_cast<const uint8_t*>(long_kval.data());
      kval_n = long_kval.size();
    }
    KeyPosition& kp = key_pos[k];
    Query q(stmt(ki.unique ? UKEY_EQ : DKEY_EQ));
    q.bind(1, ki.field);
    q.bind(2, kval, kval_n);
    int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sql_error(rc, "find key");
    kp.valid = true;
    kp.kval_pending = false;
    key_cursor[k].generation = 0;
    // The position keeps the value; a find of the same key as the last one (the usual case)
    // writes it over the old one in place.
    if (kp.kval.size() == kval_n)
      std::memcpy(kp.kval.data(), kval, kval_n);
    else
      kp.kval.assign(reinterpret_cast<const char*>(kval), kval_n);
    if (rc == SQLITE_ROW) {  // the first record with this value
      kp.on_entry = true;
      kp.addr = static_cast<Address>(q.integer(0));
      current = kp.addr;
      // The row's image in one column call (take_image's three).
      sqlite3_value* v = sqlite3_column_value(q.get(), 1);
      const void* p = sqlite3_value_blob(v);
      if (!p && sqlite3_value_type(v) == SQLITE_NULL)
        image_addr = 0;
      else
        keep_image(kp.addr, p, sqlite3_value_bytes(v));
      return S_OKAY;
    }
    kp.on_entry = false;  // between the neighbours: next continues at the first greater value
    kp.addr = 0;
    return S_NOTFOUND;
  }

  int key_seek(int field, const void* value) {
    int k;
    if (int st = key_of(field, &k)) return st;
    if (!value || !tab->keys[k].unique) return S_BADARG;
    KeyPosition& kp = key_pos[k];
    kp.valid = kp.on_entry = true;
    kp.kval_pending = false;
    kp.kval = detail::encode_key(tab->keys[k].comps, static_cast<const uint8_t*>(value), false);
    kp.addr = 0;
    key_cursor[k].generation = 0;
    return S_OKAY;
  }

  int walk_set(int set, Move move) {
    int s;
    if (!db) return S_NOTOPEN;
    if (int st = set_of(set, &s)) return st;
    return walk(s, move);
  }

  // Field access on the current record (via_set false) or on a set's current owner or member.
  int field_access(bool via_set, int set, bool owner, int field, void* value, bool write) {
    int f;
    if (!db) return S_NOTOPEN;
    Address a = current;
    if (via_set) {
      int s;
      if (int st = set_of(set, &s)) return st;
      a = owner ? set_cur[s].owner : set_cur[s].member;
      if (int st = field_of(field, &f)) return st;
      if (!value) return S_BADARG;
      if (!a) return owner ? S_NOCO : S_NOCM;
    } else {
      if (int st = field_of(field, &f)) return st;
      if (!value) return S_BADARG;
      if (!a) return S_NOCR;
    }
    return field_io(a, f, value, write);
  }

  // --- open ------------------------------------------------------------------------------
  int write_companion(size_t i, const std::string& path);
  int settle_journal(const std::string& path);
  int prepare_store(bool* old_layout);
  int build_new_store(const std::string& path, const std::string& name);
  int migrate(const std::vector<std::string>& paths);
  int remove_leftovers(const std::string& store_path);
  void close_db();
  bool keep_connection();
  bool take_kept_connection(const std::string& path);
};

// Derives the lookup tables from the dictionary and checks that it is consistent.
int Tables::build(const Dictionary& d, std::string* why) {
  auto bad = [&](const std::string& t) {
    *why = t;
    return S_BADDICT;
  };
  if (d.files.empty()) return bad("no files");
  if (d.records.size() > 256) return bad("more than 256 record types");
  for (size_t i = 0; i < d.files.size(); ++i) {
    if (!valid_file_name(d.files[i].name)) return bad("invalid file name " + d.files[i].name);
    if (d.files[i].kind != 'd' && d.files[i].kind != 'k') return bad("file of unknown kind");
    for (size_t j = 0; j < i; ++j)
      if (d.files[j].name == d.files[i].name) return bad("file listed twice: " + d.files[i].name);
  }
  store = 0;
  while (store < d.files.size() && d.files[store].kind != 'd') ++store;
  if (store == d.files.size()) return bad("no data file");
  records.assign(d.records.size(), RecordInfo{});
  fields.assign(d.fields.size(), FieldInfo{});
  keys.clear();
  // First the fields of every record, then the keys and sort fields that refer to them.
  std::vector<bool> checked(d.fields.size(), false);
  auto data_field_of = [&](size_t f, size_t r) {
    return checked[f] && fields[f].record == static_cast<int>(r) && !fields[f].compound;
  };
  for (size_t r = 0; r < d.records.size(); ++r) {
    const RecordEntry& re = d.records[r];
    if (d.files[re.file].kind != 'd') return bad("record stored in a key file");
    if (re.data_offset > re.slot_length) return bad("record data offset beyond its slot");
    records[r].image_length = static_cast<uint16_t>(re.slot_length - re.data_offset);
    for (int f = re.first_field; f < re.first_field + re.field_count; ++f) {
      const FieldEntry& fe = d.fields[f];
      if (fe.record != r) return bad("field " + std::to_string(f) + " names another record");
      if (std::strchr("nud", fe.key_kind) == nullptr || fe.key_kind == 0) return bad("unknown key kind");
      if (std::strchr("csilk", fe.type) == nullptr || fe.type == 0) return bad("unknown field type");
      FieldInfo& fi = fields[f];
      fi.record = static_cast<int>(r);
      fi.compound = fe.type == 'k';
      if (fi.compound && fe.key_kind == 'n') return bad("compound key field that is no key");
      if (!fi.compound) {
        if (fe.offset < re.data_offset || fe.offset + fe.length > re.slot_length)
          return bad("field " + std::to_string(f) + " lies outside its record");
        fi.data = detail::describe_field(fe, static_cast<uint16_t>(fe.offset - re.data_offset), 0);
      }
      checked[f] = true;
    }
  }
  for (size_t r = 0; r < d.records.size(); ++r) {
    const RecordEntry& re = d.records[r];
    for (int f = re.first_field; f < re.first_field + re.field_count; ++f) {
      const FieldEntry& fe = d.fields[f];
      FieldInfo& fi = fields[f];
      if (fe.key_kind == 'n') continue;
      if (fe.key_file >= d.files.size() || d.files[fe.key_file].kind != 'k')
        return bad("key field " + std::to_string(f) + " without a key file");
      KeyInfo ki;
      ki.field = f;
      ki.unique = fe.key_kind == 'u';
      ki.length = fe.length;
      if (!fi.compound) {
        ki.comps.push_back(fi.data);
      } else {
        unsigned offset = 0;
        for (size_t e = fe.key_number; e < d.keys.size() && d.keys[e].key_field == f; ++e) {
          const FieldEntry& ce = d.fields[d.keys[e].component];
          if (!data_field_of(d.keys[e].component, r))
            return bad("compound key component outside its record");
          unsigned align = detail::field_alignment(ce);
          offset = (offset + align - 1) / align * align;
          Component c = detail::describe_field(ce, static_cast<uint16_t>(ce.offset - re.data_offset),
                                               static_cast<uint16_t>(offset));
          c.descending = d.keys[e].order == 'd';
          ki.comps.push_back(c);
          offset += ce.length;
        }
        if (ki.comps.empty()) return bad("compound key without components");
        if (offset > fe.length) return bad("compound key longer than its field");
      }
      fi.key = static_cast<int>(keys.size());
      records[r].keys.push_back(fi.key);
      keys.push_back(std::move(ki));
    }
  }
  sets.assign(d.sets.size(), SetInfo{});
  sort_comps.assign(d.members.size(), {});
  for (size_t s = 0; s < d.sets.size(); ++s) {
    const SetEntry& se = d.sets[s];
    if (std::strchr("flnad", se.order) == nullptr || se.order == 0) return bad("unknown set order");
    SetInfo& si = sets[s];
    si.owner = se.owner;
    si.order = se.order;
    si.member_entry.assign(d.records.size(), -1);
    records[se.owner].owner_of.push_back(static_cast<int>(s));
    for (int m = se.first_member; m < se.first_member + se.member_count; ++m) {
      const MemberEntry& me = d.members[m];
      if (si.member_entry[me.record] >= 0) return bad("member type listed twice in a set");
      si.member_entry[me.record] = m;
      records[me.record].member_of.emplace_back(static_cast<int>(s), m);
      const RecordEntry& re = d.records[me.record];
      for (int k = me.first_sort; k < me.first_sort + me.sort_count; ++k) {
        const FieldEntry& fe = d.fields[d.sorts[k].field];
        if (!data_field_of(d.sorts[k].field, me.record)) return bad("sort field outside its member");
        sort_comps[m].push_back(
            detail::describe_field(fe, static_cast<uint16_t>(fe.offset - re.data_offset), 0));
      }
    }
  }
  return S_OKAY;
}

namespace {

uint32_t big_endian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

int64_t marker_version(int layout, char kind) { return int64_t{layout} * 1000 + kind; }

enum class FileState { MISSING, CURRENT, OLD_LAYOUT, FOREIGN, UNREADABLE };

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

// Runs `sql` on a connection of its own to the file at `path` (created when missing).
int exec_on_file(const std::string& path, const std::string& sql, std::string* error) {
  sqlite3* c = nullptr;
  configure_sqlite();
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
    sql += "CREATE TABLE ukey(field INTEGER NOT NULL, kval BLOB NOT NULL, addr INTEGER NOT NULL,"
           " PRIMARY KEY(field, kval)) WITHOUT ROWID;";
  if (!has_table("main", "dkey"))
    sql += "CREATE TABLE dkey(field INTEGER NOT NULL, kval BLOB NOT NULL, addr INTEGER NOT NULL,"
           " PRIMARY KEY(field, kval, addr)) WITHOUT ROWID;";
  for (const std::string& a : attached) {
    const char kind = dict->files[std::stoul(a.substr(1))].kind;
    for (const char* table : {"ukey", "dkey"})
      if (has_table(a, table))
        sql += std::string("INSERT INTO main.") + table + " SELECT field,kval,addr FROM " + a + "." + table +
               "; DROP TABLE " + a + "." + table + ";";
    if (has_table(a, "rec")) sql += "INSERT INTO main.rec SELECT addr,image FROM " + a + ".rec; DROP TABLE " + a + ".rec;";
    if (has_table(a, "seq"))
      sql += "INSERT INTO main.seq SELECT rtype,last FROM " + a + ".seq WHERE 1 ON CONFLICT(rtype) DO UPDATE"
             " SET last=max(last,excluded.last); DROP TABLE " + a + ".seq;";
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
std::string join(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}
}  // namespace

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
  m.lock_fd = ::open(first.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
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

// --- Transactions ----------------------------------------------------------------------------

int Task::begin_transaction() {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  m.stop_cursors();
  ++m.generation;
  int st = m.depth == 0 ? m.end_read() : S_OKAY;
  if (!st) st = m.exec_tx(SP_TX);
  if (st) return st;
  ++m.depth;
  return S_OKAY;
}

int Task::commit_transaction() {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  m.stop_cursors();
  if (m.depth == 0) return S_BADARG;
  ++m.generation;
  int st = m.exec_tx(REL_TX);
  if (st) {
    // A failed outermost commit leaves nothing half-done: roll everything back.
    if (m.depth == 1 && !sqlite3_get_autocommit(m.db)) sqlite3_exec(m.db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (sqlite3_get_autocommit(m.db)) m.depth = 0;
    m.revalidate();
    return st;
  }
  --m.depth;
  return S_OKAY;
}

int Task::abort_transaction() {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  m.stop_cursors();
  if (m.depth == 0) return S_BADARG;
  ++m.generation;
  int st = m.exec_tx(RB_TX);
  if (!st) st = m.exec_tx(REL_TX);
  if (st && !sqlite3_get_autocommit(m.db) && m.depth == 1)
    sqlite3_exec(m.db, "ROLLBACK", nullptr, nullptr, nullptr);
  if (sqlite3_get_autocommit(m.db))
    m.depth = 0;
  else if (!st)
    --m.depth;
  m.revalidate();
  return st;
}

int Task::transaction_depth() const { return impl_->depth; }

uint64_t Task::read_generation() const {
  const Impl& m = *impl_;
  // A write begins inside the shared read transaction and changes the generation at once.
  return m.db && m.reading && m.depth == 0 && m.read_generation_at == m.generation ? m.read_generation : 0;
}

// --- Currency --------------------------------------------------------------------------------

int Task::current_address(Address* address) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!address) return S_BADARG;
  if (!m.current) return S_NOCR;
  *address = m.current;
  return S_OKAY;
}

int Task::current_type(int* record_type) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!record_type) return S_BADARG;
  if (!m.current) return S_NOCR;
  *record_type = kRecordBase + Impl::type_of(m.current);
  return S_OKAY;
}

int Task::make_current(Address address) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.live(address)) return st;
  m.current = address;
  return S_OKAY;
}

int Task::current_owner(int set, Address* address) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (!address) return S_BADARG;
  if (!m.set_cur[s].owner) return S_NOCO;
  *address = m.set_cur[s].owner;
  return S_OKAY;
}

int Task::set_current_owner(int set, Address address) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (int st = m.live(address)) return st;
  return m.make_owner(s, address);
}

int Task::current_member(int set, Address* address) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (!address) return S_BADARG;
  if (!m.set_cur[s].member) return S_NOCM;
  *address = m.set_cur[s].member;
  return S_OKAY;
}

int Task::set_current_member(int set, Address address) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (int st = m.live(address)) return st;
  if (int st = m.is_member_type(s, Impl::type_of(address))) return st;
  Address owner = 0;
  Pos pos;
  int st = m.member_get(s, address, &owner, &pos);
  if (st == S_OKAY)
    m.set_cur[s].owner = owner;
  else if (st != S_NOTMEMBER)
    return st;
  m.set_cur[s].member = address;
  return S_OKAY;
}

// --- Keys ------------------------------------------------------------------------------------

int Task::key_find(int field, const void* value) {
  if (!impl_->db) return S_NOTOPEN;
  return impl_->key_find(field, value);
}

int Task::key_find(int field, const void* value, size_t length) {
  if (!impl_->db) return S_NOTOPEN;
  return impl_->key_find(field, value, length);
}

int Task::key_find_image(int field, const void* value, size_t length, const void** image, size_t* image_length) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!image || !image_length) return S_BADARG;
  *image = nullptr;
  *image_length = 0;
  if (int st = m.key_find(field, value, length)) return st;
  // What peek_record does for the record found.
  if (m.current && (m.cached(m.current) || m.fetch(m.current) == S_OKAY)) {
    *image = m.image_p;
    *image_length = m.image_n;
  }
  return S_OKAY;
}

int Task::key_seek(int field, const void* value) {
  if (!impl_->db) return S_NOTOPEN;
  return impl_->key_seek(field, value);
}
int Task::key_first(int field) {
  if (!impl_->db) return S_NOTOPEN;
  return impl_->key_move(field, FIRST);
}
int Task::key_last(int field) {
  if (!impl_->db) return S_NOTOPEN;
  return impl_->key_move(field, LAST);
}
int Task::key_next(int field) {
  if (!impl_->db) return S_NOTOPEN;
  return impl_->key_move(field, NEXT);
}
int Task::key_walk_images(int field, bool upward, uint32_t max, ImageSink take, void* context, uint32_t* taken) {
  *taken = 0;
  if (!impl_->db) return S_NOTOPEN;
  if (!take) return S_BADARG;
  return impl_->key_walk_images(field, upward ? NEXT : PREV, max, take, context, taken);
}
int Task::key_prev(int field) {
  if (!impl_->db) return S_NOTOPEN;
  return impl_->key_move(field, PREV);
}

int Task::key_read(int field, void* value) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  int k;
  if (int st = m.key_of(field, &k)) return st;
  if (!value) return S_BADARG;
  const KeyPosition& kp = m.key_pos[k];
  if (!kp.valid || !kp.on_entry || kp.addr == 0) return S_NOKEYPOS;  // addr 0: placed by a seek
  if (int st = m.key_settled(k)) return st;
  detail::decode_key(m.tab->keys[k].comps, kp.kval, static_cast<uint8_t*>(value), m.tab->keys[k].length);
  return S_OKAY;
}

bool Task::key_walk_unchanged(int field) const {
  const Impl& m = *impl_;
  int k;
  if (!m.db || m.key_of(field, &k)) return false;
  const KeyPosition& kp = m.key_pos[static_cast<size_t>(k)];
  const Cursor& c = m.key_cursor[static_cast<size_t>(k)];
  return kp.valid && kp.on_entry && kp.addr != 0 && c.stmt && !c.ended && c.generation == m.generation &&
         c.anchor == kp.addr;
}

// --- Sets ------------------------------------------------------------------------------------

int Task::set_owner_from_current(int set) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (!m.current) return S_NOCR;
  return m.make_owner(s, m.current);
}


int Task::Impl::current_as_member_of(int set, int* index) const {
  if (!db) return S_NOTOPEN;
  if (int st = set_of(set, index)) return st;
  if (!current) return S_NOCR;
  return is_member_type(*index, type_of(current));
}

int Task::first_member(int set) { return impl_->walk_set(set, FIRST); }
int Task::next_member(int set) { return impl_->walk_set(set, NEXT); }
int Task::last_member(int set) { return impl_->walk_set(set, LAST); }
int Task::prev_member(int set) { return impl_->walk_set(set, PREV); }

int Task::find_owner(int set) {
  Impl& m = *impl_;
  int s;
  if (int st = m.current_as_member_of(set, &s)) return st;
  Address owner = 0;
  Pos pos;
  int st = m.member_get(s, m.current, &owner, &pos);
  if (st == S_NOTMEMBER) return S_EOS;
  if (st) return st;
  m.set_cur[s].owner = owner;
  m.set_cur[s].member = m.current;
  m.current = owner;
  return S_OKAY;
}

int Task::find_owner_to_read(int set) {
  Impl& m = *impl_;
  int s;
  if (int st = m.current_as_member_of(set, &s)) return st;
  Address owner = 0;
  {
    Query q(m.stmt(MEM_OWNER_IMAGE));
    q.bind(1, s);
    q.bind(2, m.current);
    int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return m.sql_error(rc, "read membership");
    if (rc == SQLITE_ROW) {
      owner = static_cast<Address>(q.integer(0));
      sqlite3_value* v = sqlite3_column_value(q.get(), 1);
      m.keep_image(owner, sqlite3_value_blob(v), sqlite3_value_bytes(v));
    }
  }
  // No owner with a record: a member without one, or an owner whose record is missing.
  if (!owner) return find_owner(set);
  m.set_cur[s].owner = owner;
  m.set_cur[s].member = m.current;
  m.current = owner;
  return S_OKAY;
}

int Task::owner_to_current(int set) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (!m.set_cur[s].owner) return S_NOCO;
  m.current = m.set_cur[s].owner;
  return S_OKAY;
}

int Task::member_to_current(int set) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (!m.set_cur[s].member) return S_NOCM;
  m.current = m.set_cur[s].member;
  return S_OKAY;
}

int Task::set_member_from_current(int set) {
  Impl& m = *impl_;
  int s;
  if (int st = m.current_as_member_of(set, &s)) return st;
  Address owner = 0;
  Pos pos;
  if (int st = m.member_get(s, m.current, &owner, &pos)) return st;
  m.set_cur[s].owner = owner;
  m.set_cur[s].member = m.current;
  return S_OKAY;
}

int Task::member_to_owner(int member_set, int owner_set) {
  Impl& m = *impl_;
  int ms, os;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(member_set, &ms)) return st;
  if (int st = m.set_of(owner_set, &os)) return st;
  if (!m.set_cur[ms].member) return S_NOCM;
  return m.make_owner(os, m.set_cur[ms].member);
}

int Task::member_count(int set, long* count) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (!count) return S_BADARG;
  if (!m.set_cur[s].owner) return S_NOCO;
  Query q(m.stmt(MEM_COUNT));
  q.bind(1, s);
  q.bind(2, m.set_cur[s].owner);
  int rc = q.step();
  if (rc != SQLITE_ROW) return m.sql_error(rc, "count members");
  *count = static_cast<long>(q.integer(0));
  return S_OKAY;
}

int Task::is_member(int set) {
  Impl& m = *impl_;
  int s;
  if (int st = m.current_as_member_of(set, &s)) return st;
  Address owner = 0;
  Pos pos;
  int st = m.member_get(s, m.current, &owner, &pos);
  return st == S_NOTMEMBER ? S_EOS : st;
}

int Task::is_owner(int set) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (!m.current) return S_NOCR;
  if (m.tab->sets[s].owner != Impl::type_of(m.current)) return S_NOTOWNTYPE;
  return m.owns_any(s, m.current);
}

int Task::connect(int set) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  return m.connect(s);
}

int Task::disconnect(int set) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  Address member = m.set_cur[s].member;
  if (!member) return S_NOCM;
  Address owner = 0;
  Pos pos;
  if (int st = m.member_get(s, member, &owner, &pos)) return st;
  int st = m.op_begin(true);
  if (st) return st;
  {
    Query q(m.stmt(MEM_DEL));
    q.bind(1, s);
    q.bind(2, member);
    st = m.run(q, "disconnect");
  }
  st = m.op_end(st, true);
  if (st) return st;
  m.set_cur[s].member = 0;
  return S_OKAY;
}

// --- Records ---------------------------------------------------------------------------------

int Task::create_record(int record_type, const void* image) {
  Impl& m = *impl_;
  int r;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.record_of_type(record_type, &r)) return st;
  if (!image) return S_BADARG;
  return m.create(r, image);
}

int Task::create_record_at(Address address, const void* image) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  const int r = static_cast<int>(address >> kTypeShift);
  if (address == 0 || (address & kSequenceMask) == 0 || r >= static_cast<int>(m.tab->records.size()))
    return S_INVSET;
  if (!image) return S_BADARG;
  int st = m.live(address);
  if (st == S_OKAY) return S_BADARG;
  if (st != S_INVADDR) return st;
  // The high-water mark must be known before an address is placed by hand (a type whose
  // addresses are all used has it at the top).
  Address next = 0;
  if ((st = m.next_address(r, &next)) && m.high_water[r] < kSequenceMask) return st;
  return m.create(r, image, address);
}

int Task::next_record(int record_type, Address after, Address* next) {
  Impl& m = *impl_;
  int r;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.record_of_type(record_type, &r)) return st;
  if (!next) return S_BADARG;
  const int64_t base = int64_t{r} << kTypeShift;
  const int64_t from = (after >> kTypeShift) == static_cast<Address>(r) ? int64_t{after} : base;
  Query q(m.stmt(REC_SCAN));
  q.bind(1, from);
  q.bind(2, base | kSequenceMask);
  int rc = q.step();
  if (rc == SQLITE_DONE) return S_EOS;
  if (rc != SQLITE_ROW) return m.sql_error(rc, "scan records");
  *next = static_cast<Address>(q.integer(0));
  return S_OKAY;
}

int Task::last_sequence(int record_type, uint32_t* last) {
  Impl& m = *impl_;
  int r;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.record_of_type(record_type, &r)) return st;
  if (!last) return S_BADARG;
  Address next = 0;
  int st = m.next_address(r, &next);
  if (st && m.high_water[r] < kSequenceMask) return st;
  *last = m.high_water[r];
  return S_OKAY;
}

int Task::keep_sequence(int record_type, uint32_t last) {
  Impl& m = *impl_;
  int r;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.record_of_type(record_type, &r)) return st;
  if (last > kSequenceMask) return S_BADARG;
  Address next = 0;
  int st = m.next_address(r, &next);
  if (st && m.high_water[r] < kSequenceMask) return st;
  if (last <= m.high_water[r]) return S_OKAY;
  if ((st = m.op_begin(true))) return st;
  {
    Query q(m.stmt(SEQ_KEEP));
    q.bind(1, r);
    q.bind(2, int64_t{last});
    st = m.run(q, "keep sequence");
  }
  st = m.op_end(st, true);
  if (st) return st;
  m.high_water[r] = last;
  return S_OKAY;
}

int Task::create_empty(int record_type) {
  Impl& m = *impl_;
  int r;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.record_of_type(record_type, &r)) return st;
  std::string zeros(m.tab->records[r].image_length, '\0');
  return m.create(r, zeros.data());
}

int Task::delete_record() {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!m.current) return S_NOCR;
  return m.remove(m.current, false);
}

int Task::disconnect_and_delete() {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!m.current) return S_NOCR;
  return m.remove(m.current, true);
}

int Task::read_record(void* image) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!image) return S_BADARG;
  if (!m.current) return S_NOCR;
  return m.load(m.current, image);
}

int Task::peek_record(const void** image, size_t* length) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!image || !length) return S_BADARG;
  if (!m.current) return S_NOCR;
  if (!m.cached(m.current))
    if (int st = m.fetch(m.current)) return st;
  *image = m.image_p;
  *length = m.image_n;
  return S_OKAY;
}

int Task::write_record(const void* image) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!image) return S_BADARG;
  if (!m.current) return S_NOCR;
  std::string old_image;
  if (int st = m.load(m.current, &old_image)) return st;
  std::string updated(static_cast<const char*>(image), old_image.size());
  if (updated == old_image) return S_OKAY;
  return m.rewrite(m.current, old_image, updated);
}


int Task::read_field(int field, void* value) { return impl_->field_access(false, 0, false, field, value, false); }
int Task::write_field(int field, const void* value) {
  return impl_->field_access(false, 0, false, field, const_cast<void*>(value), true);
}
int Task::read_owner_field(int set, int field, void* value) {
  return impl_->field_access(true, set, true, field, value, false);
}
int Task::write_owner_field(int set, int field, const void* value) {
  return impl_->field_access(true, set, true, field, const_cast<void*>(value), true);
}
int Task::read_member_field(int set, int field, void* value) {
  return impl_->field_access(true, set, false, field, value, false);
}
int Task::write_member_field(int set, int field, const void* value) {
  return impl_->field_access(true, set, false, field, const_cast<void*>(value), true);
}

// --- Dictionary ------------------------------------------------------------------------------

int Task::record_index(int record_type, int* index) const {
  if (!impl_->db) return S_NOTOPEN;
  if (!index) return S_BADARG;
  return impl_->record_of_type(record_type, index);
}

int Task::field_index(int field, int* index) const {
  if (!impl_->db) return S_NOTOPEN;
  if (!index) return S_BADARG;
  return impl_->field_of(field, index);
}

int Task::field_length(int field) const {
  int index = 0;
  if (!impl_->db || impl_->field_of(field, &index) != S_OKAY ||
      static_cast<size_t>(index) >= impl_->dict->fields.size())
    return -1;
  return impl_->dict->fields[static_cast<size_t>(index)].length;
}

int Task::record_entry(int index, RecordEntry* entry) const {
  if (!impl_->db) return S_NOTOPEN;
  if (!entry) return S_BADARG;
  if (index < 0 || index >= static_cast<int>(impl_->dict->records.size())) return S_INVRECORD;
  *entry = impl_->dict->records[index];
  return S_OKAY;
}

int Task::field_entry(int index, FieldEntry* entry) const {
  if (!impl_->db) return S_NOTOPEN;
  if (!entry) return S_BADARG;
  if (index < 0 || index >= static_cast<int>(impl_->dict->fields.size())) return S_INVFIELD;
  *entry = impl_->dict->fields[index];
  return S_OKAY;
}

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

// --- The owner of a key walk's entry ---------------------------------------------------------

namespace {
// Each entry of a unique key in key order from a value on, with its owner in a set and the
// owner's image (NULL without one).
const char* const kOwnerFollowSql[2] = {
    "SELECT k.addr,k.kval,m.owner,o.image FROM ukey k LEFT JOIN mem m ON m.setno=?2 AND m.member=k.addr"
    " LEFT JOIN rec o ON o.addr=m.owner WHERE k.field=?1 AND k.kval>=?3 ORDER BY k.kval",
    "SELECT k.addr,k.kval,m.owner,o.image FROM ukey k LEFT JOIN mem m ON m.setno=?2 AND m.member=k.addr"
    " LEFT JOIN rec o ON o.addr=m.owner WHERE k.field=?1 AND k.kval<=?3 ORDER BY k.kval DESC",
};
// Entries a key walk may pass over between two owner reads before the follower starts anew.
constexpr int kOwnerFollowSteps = 16;
}  // namespace

int Task::key_walk_owner(int field, int set, bool upward, Address* owner, const void** image, size_t* length) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  int k, s;
  if (int st = m.key_of(field, &k)) return st;
  if (int st = m.set_of(set, &s)) return st;
  if (!owner || !image || !length || !m.tab->keys[static_cast<size_t>(k)].unique) return S_BADARG;
  const KeyPosition& kp = m.key_pos[static_cast<size_t>(k)];
  if (!kp.valid || !kp.on_entry || kp.addr == 0) return S_NOKEYPOS;
  if (int st = m.is_member_type(s, Impl::type_of(kp.addr))) return st;
  if (int st = m.key_settled(k)) return st;
  return m.follow_owner(k, s, upward, owner, image, length);
}

// The follower's statement stands on the key position's entry when it comes here again in the
// same direction with nothing written: a step or a few. Otherwise it starts at the entry's value.
int Task::Impl::follow_owner(int k, int s, bool upward, Address* owner, const void** image, size_t* length) {
  Cursor& c = owner_follow;
  const KeyPosition& kp = key_pos[static_cast<size_t>(k)];
  const Move direction = upward ? NEXT : PREV;
  bool on_entry = false;
  if (c.stmt && c.generation == generation && c.direction == direction && owner_follow_key == k &&
      owner_follow_set == s) {
    on_entry = c.anchor == kp.addr;
    for (int i = 0; !on_entry && !c.ended && i < kOwnerFollowSteps; ++i) {
      int rc = sqlite3_step(c.stmt);
      if (rc != SQLITE_ROW) {
        c.ended = true;
        break;
      }
      c.anchor = static_cast<Address>(sqlite3_column_int64(c.stmt, 0));
      on_entry = c.anchor == kp.addr;
      const void* p = sqlite3_column_blob(c.stmt, 1);
      const std::string_view value(p ? static_cast<const char*>(p) : "",
                                   static_cast<size_t>(sqlite3_column_bytes(c.stmt, 1)));
      const int order = value.compare(kp.kval);
      if (!on_entry && (upward ? order > 0 : order < 0)) break;  // passed it: the entry moved
    }
  }
  if (!on_entry) {
    ensure_read();
    sqlite3_stmt*& st = c.prepared[upward ? 0 : 1];
    if (!st && sqlite3_prepare_v3(db, kOwnerFollowSql[upward ? 0 : 1], -1, SQLITE_PREPARE_PERSISTENT, &st,
                                  nullptr) != SQLITE_OK)
      st = nullptr;
    if (!st) return report(S_IOERROR, std::string("read owner: ") + sqlite3_errmsg(db));
    start(c, st);
    sqlite3_bind_int64(st, 1, tab->keys[static_cast<size_t>(k)].field);
    sqlite3_bind_int64(st, 2, s);
    sqlite3_bind_blob(st, 3, kp.kval.data(), static_cast<int>(kp.kval.size()), SQLITE_TRANSIENT);
    c.direction = direction;
    c.generation = generation;
    owner_follow_key = k;
    owner_follow_set = s;
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      c.generation = 0;
      return sql_error(rc, "read owner");
    }
    c.ended = rc == SQLITE_DONE;
    c.anchor = c.ended ? 0 : static_cast<Address>(sqlite3_column_int64(st, 0));
    if (c.anchor != kp.addr) return S_NOTFOUND;
  }
  if (sqlite3_column_type(c.stmt, 2) == SQLITE_NULL) return S_EOS;
  const Address a = static_cast<Address>(sqlite3_column_int64(c.stmt, 2));
  sqlite3_value* v = sqlite3_column_value(c.stmt, 3);
  const void* p = sqlite3_value_blob(v);
  const int n = sqlite3_value_bytes(v);
  if (!p || n != tab->records[static_cast<size_t>(type_of(a))].image_length) return S_INVADDR;
  *owner = a;
  *image = p;
  *length = static_cast<size_t>(n);
  return S_OKAY;
}

int Task::members_with_owners(int set, OwnerSink take, void* context) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  int s;
  if (int st = m.set_of(set, &s)) return st;
  if (!take) return S_BADARG;
  m.ensure_read();
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(m.db,
                              "SELECT m.member,m.owner,o.image FROM mem m LEFT JOIN rec o ON o.addr=m.owner"
                              " WHERE m.setno=?1 ORDER BY m.member",
                              -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_int64(st, 1, s);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      sqlite3_value* v = sqlite3_column_value(st, 2);
      take(context, static_cast<Address>(sqlite3_column_int64(st, 0)), static_cast<Address>(sqlite3_column_int64(st, 1)),
           sqlite3_value_blob(v), static_cast<size_t>(sqlite3_value_bytes(v)));
    }
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? S_OKAY : m.sql_error(rc, "read owners");
}

}  // namespace netdb
