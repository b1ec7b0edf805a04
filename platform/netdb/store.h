// The state of an open store and the helpers its parts share: the statements, the walks in
// progress, the lookup tables derived from the dictionary and the task's own state
// (Task::Impl). Internal to the library; what is stored where is told at the head of netdb.cpp.
// The task's work is split by concern: netdb.cpp (files, opening, layout conversion, integrity),
// transactions.cpp (statements, the shared read transaction, atomic writes, transactions),
// records.cpp, keys.cpp, sets.cpp (currency, sets and their walks) and tables.cpp (the tables
// derived from the dictionary).
#pragma once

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
namespace store {

// Read generations handed out in this process (Task::read_generation): one per shared read
// transaction begun, so that no two of them, of any task, share a value.
inline std::atomic<uint64_t> g_read_generations{0};

// The dictionary of a task that has none open.
inline const std::shared_ptr<const Dictionary>& empty_dictionary() {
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

inline const char* const kSql[SQL_COUNT] = {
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

// clang-format off
enum TxId { SP_OP, REL_OP, RB_OP, SP_TX, REL_TX, RB_TX, BEGIN_READ, END_READ, TX_COUNT };
// clang-format on
inline const char* const kTxSql[TX_COUNT] = {"SAVEPOINT op", "RELEASE op", "ROLLBACK TO op",
                                             "SAVEPOINT tx", "RELEASE tx", "ROLLBACK TO tx",
                                             "BEGIN", "COMMIT"};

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

inline void bind_pos(Query& q, int i, const Pos& p) {
  if (p.bytes)
    q.bind(i, p.key);
  else
    q.bind(i, p.number);
}

inline Pos column_pos(Query& q, int col) {
  Pos p;
  if (sqlite3_column_type(q.get(), col) == SQLITE_BLOB) {
    p.bytes = true;
    p.key = q.blob(col);
  } else {
    p.number = q.integer(col);
  }
  return p;
}

struct RecordInfo {
  uint16_t image_length = 0;
  std::vector<int> keys;                       // key indexes of the record's key fields
  std::vector<std::pair<int, int>> member_of;  // (set, member entry)
  std::vector<int> owner_of;                   // sets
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

// clang-format off
enum Move { FIRST, LAST, NEXT, PREV };
// clang-format on

// A key or member walk in progress: its statement, stepped once per move in the walk's
// direction, valid while nothing was written (same generation) and the walk's position is the
// row handed out last. Each key and set has statements of its own, so that walks interleave.
struct Cursor {
  uint64_t generation = 0;
  Move direction = NEXT;
  Address anchor = 0;                       // the row handed out last
  Address owner = 0;                        // member walks: the owner whose chain is walked
  bool ended = false;                       // the statement has no further row
  sqlite3_stmt* stmt = nullptr;             // in progress (not reset) while set
  std::array<sqlite3_stmt*, 4> prepared{};  // per move: FIRST, LAST, NEXT, PREV (and NEXT_GE)
  sqlite3_stmt* next_ge = nullptr;
};

}  // namespace store
using namespace store;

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

inline const std::shared_ptr<const Tables>& empty_tables() {
  static const std::shared_ptr<const Tables> empty = std::make_shared<const Tables>();
  return empty;
}

inline bool valid_file_name(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos;
}

inline std::string join(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

struct Task::Impl {
  std::string dictionary_dir, data_dir, work_dir;
  ErrorCallback callback;

  sqlite3* db = nullptr;
  int lock_fd = -1;        // holds the exclusive-open lock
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
  std::vector<int> pending_keys;  // keys whose position's value is pending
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
  int report(int status, const std::string& text);

  int sql_error(int rc, const char* what);

  // --- statements -----------------------------------------------------------------------
  // Outside explicit transactions reads share one read transaction.
  void ensure_read();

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
  sqlite3_stmt* cursor_stmt(Cursor& c, int slot, SqlId id);

  // Starts `c` on the statement `st` (reset and unbound), leaving the one it was running.
  void start(Cursor& c, sqlite3_stmt* st);

  // Ends every walk in progress: before a write and at transaction boundaries. Key positions
  // whose value a walk left pending get it now, while their records are still as they were.
  void stop_cursors();

  // Keeps the image in column `col` of the current row as the image of record `a`.
  void take_image(Address a, sqlite3_stmt* st, int col);

  // As take_image, for the row a walk's statement stands on: the image is read from the row
  // itself, without a copy, until the statement moves (leave_row).
  void borrow_image(Address a, sqlite3_stmt* st, int col);

  // Called before `st` is stepped or reset: an image read from its row is gone with the row.
  void leave_row(sqlite3_stmt* st);

  // The stored key value of entry (key k, record a): the encoding of the record's image, or,
  // when the record cannot be read, the entry itself (a scan, as it is needed only then).
  int entry_value(int k, Address a, std::string* kval);

  // Steps a statement that returns no rows.
  int exec_tx(TxId id);

  // Every write is atomic: outside an explicit transaction it runs in the shared read
  // transaction, which it commits (or rolls back) before it returns; inside one it runs in a
  // savepoint of its own. A write of a single statement (`single`) needs no savepoint.
  int op_begin(bool single = false);
  int op_end(int status, bool single = false);

  void rollback_all();

  // Commits the shared read transaction, and with it a write made inside it.
  int end_read();

  // Runs one statement that changes rows.
  int run(Query& q, const char* what);

  // --- dictionary lookups ----------------------------------------------------------------
  // Constants come from callers (and from requests): compared before any arithmetic, so that
  // no value overflows.
  int record_of_type(int type, int* rec) const;
  int field_of(int field, int* index) const;
  int set_of(int set, int* index) const;
  static int type_of(Address a) { return static_cast<int>(a >> kTypeShift); }
  // The checks before a set operation on the current record as a member: an open database, a
  // set of the dictionary (its index in `index`), a current record of one of its member types.
  int current_as_member_of(int set, int* index) const;

  // --- records ---------------------------------------------------------------------------
  // True when `image` holds the image of record `a` as it is now.
  bool cached(Address a) const { return a != 0 && image_addr == a && image_generation == generation; }

  // Keeps the `n` bytes at `p` as the image of record `a`; a length that does not fit its type
  // is not kept (a read then reports it).
  void keep_image(Address a, const void* p, int n);

  // S_OKAY when `a` names a live record; S_INVSET for a null or impossible address.
  int live(Address a);

  // Makes `image` hold the image of record `a`.
  int fetch(Address a);

  int load(Address a, std::string* out);

  // Copies the image of record `a` (its type's image length) to `out`.
  int load(Address a, void* out);

  std::string key_value(int k, const std::string& image) const;

  int key_insert(int k, Address a, const std::string& kval);

  int key_delete(int k, Address a, const std::string& kval);

  // The next address of record type r: above every live record and every deleted one.
  int next_address(int r, Address* a);

  // Creates a record of type r at the next address, or at `fixed` when it is not 0.
  int create(int r, const void* image, Address fixed = 0);

  std::string sort_key(int set, int member_entry, Address a, const std::string& image) const;

  // Replaces the image of record `a`: key entries and sorted-set positions follow the new values.
  int rewrite(Address a, const std::string& old_image, const std::string& image);

  int remove(Address a, bool disconnect_all);

  // Drops every currency that names `a`.
  void forget(Address a);

  // After a rollback: drops currencies naming records that no longer exist.
  void revalidate();

  // --- fields ------------------------------------------------------------------------------
  // Reads (or writes) field index f of record `a`; the field must belong to its type.
  int field_io(Address a, int f, void* value, bool write);

  // --- sets ------------------------------------------------------------------------------
  // The owner and position of `member` in set s; S_NOTMEMBER when it is not connected.
  int member_get(int s, Address member, Address* owner, Pos* pos);

  int owns_any(int s, Address owner);

  int is_member_type(int s, int r) const { return tab->sets[s].member_entry[r] >= 0 ? S_OKAY : S_NOTMEMTYPE; }

  int make_owner(int s, Address a);

  // One step of a member walk from the owner's first/last member or from the current member.
  // A walk that goes on in the same direction steps its statement once more.
  int walk(int s, Move move);

  int member_step(int s, Cursor& c);

  // Gives the members of one owner evenly spaced positions again.
  int renumber(int s, Address owner);

  // The first or last position of an owner's chain; S_EOS when it has no members.
  int end_pos(int s, Address owner, bool last, int64_t* pos);

  // Position for a new member of an unsorted set; S_EOS asks the caller to renumber first.
  int free_pos(int s, Address owner, int64_t* pos);

  int connect(int s);

  // --- keys ------------------------------------------------------------------------------
  int key_of(int field, int* k) const;

  int key_move(int field, Move move);

  // Works out the key value of the key position when a walk left it pending.
  int key_settled(int k);

  // The next row of a key walk: its record becomes current and its entry the key position.
  // At the end the key position stays.
  int key_step(int k, Cursor& c);

  // A download's walk: each record's image straight from the walk's row, the statement stepped
  // in place while the walk goes on undisturbed (key_move's checks hold after each own step).
  int key_walk_images(int field, Move move, uint32_t max, Task::ImageSink take, void* context, uint32_t* taken);

  // key_step repeated on a walk whose row is handed out and whose key value is pending already:
  // only the record, the image and the walk's place change per row. Stops after `max` images,
  // at the end, or on a row whose image must take the usual path (then positioned on it).
  int walk_rows(Cursor& c, KeyPosition& kp, uint32_t max, Task::ImageSink take, void* context, uint32_t* n);

  // `length`: the bytes at `value`; fewer than the field's are padded with zeros.
  int key_find(int field, const void* value, size_t length = SIZE_MAX);

  int key_seek(int field, const void* value);

  int walk_set(int set, Move move);

  // Field access on the current record (via_set false) or on a set's current owner or member.
  int field_access(bool via_set, int set, bool owner, int field, void* value, bool write);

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

}  // namespace netdb
