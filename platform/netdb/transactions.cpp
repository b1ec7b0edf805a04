// Statements, the shared read transaction, atomic writes and explicit transactions.
#include "store.h"

namespace netdb {

int Task::Impl::report(int status, const std::string& text) {
  if (status <= S_DAMAGED_FIRST && callback) callback(status, text.c_str());
  return status;
}

int Task::Impl::sql_error(int rc, const char* what) {
  int status;
  // The mask drops SQLite's extended code: SQLITE_CONSTRAINT_UNIQUE, 2067, becomes 19,
  // SQLITE_CONSTRAINT. That case returns at once, so a duplicate is not told to the callback.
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

// Opens the shared read transaction when first needed, but not while another transaction is open.
// A failed begin is not reported; reading just stays false.
void Task::Impl::ensure_read() {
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

sqlite3_stmt* Task::Impl::cursor_stmt(Cursor& c, int slot, SqlId id) {
  sqlite3_stmt*& st = slot < 4 ? c.prepared[static_cast<size_t>(slot)] : c.next_ge;
  if (!st && sqlite3_prepare_v3(db, kSql[id], -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
    st = nullptr;
  return st;
}

void Task::Impl::start(Cursor& c, sqlite3_stmt* st) {
  // A cursor joins running only while its stmt is null, which keeps it from being listed twice. A
  // borrowed image is given up before the reset that ends the row it points into.
  if (c.stmt) {
    leave_row(c.stmt);
    sqlite3_reset(c.stmt);
  } else
    running.push_back(&c);
  c.stmt = st;
  c.ended = false;
}

// Resets every listed statement, since an unfinished SELECT would hold its read transaction open
// past a commit. Keys that cannot be settled lose their position.
void Task::Impl::stop_cursors() {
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

void Task::Impl::take_image(Address a, sqlite3_stmt* st, int col) {
  const void* p = sqlite3_column_blob(st, col);
  const int n = sqlite3_column_bytes(st, col);
  // SQLite gives a null pointer for an empty blob as well as for NULL, so the type decides: NULL
  // leaves no image, an empty blob is kept with length 0.
  if (!p && sqlite3_column_type(st, col) == SQLITE_NULL) {
    image_addr = 0;
    return;
  }
  keep_image(a, p, n);
}

void Task::Impl::borrow_image(Address a, sqlite3_stmt* st, int col) {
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
  // No copy is made: the pointer holds only until st is stepped, reset or finalized, so
  // leave_row(st) has to come first.
  image_p = static_cast<const char*>(p);
  image_n = static_cast<size_t>(n);
  image_stmt = st;
  image_addr = a;
  image_generation = generation;
}

void Task::Impl::leave_row(sqlite3_stmt* st) {
  if (image_stmt != st) return;
  image_stmt = nullptr;
  image_addr = 0;
}

int Task::Impl::entry_value(int k, Address a, std::string* kval) {
  // The key is computed from the record when that can be read; otherwise the stored entry is
  // looked up, so an unreadable record can still yield its key.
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

int Task::Impl::exec_tx(TxId id) {
  int rc = sqlite3_step(tx[id]);
  sqlite3_reset(tx[id]);
  return rc == SQLITE_DONE ? S_OKAY : sql_error(rc, kTxSql[id]);
}

// In an explicit transaction the operation gets a savepoint, unless single; outside one it joins
// the open read transaction or begins one. op_end needs the same value of single, or it would
// release a savepoint that was not set.
int Task::Impl::op_begin(bool single) {
  stop_cursors();
  ++generation;
  if (depth > 0) return single ? S_OKAY : exec_tx(SP_OP);
  if (reading) return S_OKAY;
  int st = exec_tx(BEGIN_READ);
  reading = st == S_OKAY;
  return st;
}

int Task::Impl::op_end(int status, bool single) {
  ++generation;  // what was read during the write may have changed
  if (depth == 0) {
    // At depth 0 the write sits in the shared read transaction, so ending that commits it.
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
  // Rolling back to a savepoint leaves it on SQLite's stack, so a release must follow. The caller
  // gets the earlier error, whatever happens here.
  int rc = sqlite3_step(tx[RB_OP]);
  sqlite3_reset(tx[RB_OP]);
  if (rc == SQLITE_DONE) {
    rc = sqlite3_step(tx[REL_OP]);
    sqlite3_reset(tx[REL_OP]);
  }
  return status;
}

void Task::Impl::rollback_all() {
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  reading = false;
}

int Task::Impl::end_read() {
  if (!reading) return S_OKAY;
  reading = false;
  int rc = sqlite3_step(tx[END_READ]);
  sqlite3_reset(tx[END_READ]);
  if (rc == SQLITE_DONE) return S_OKAY;
  // The message is built before the rollback, which would replace the connection's last error.
  int status = sql_error(rc, "commit");
  rollback_all();
  return status;
}

int Task::Impl::run(Query& q, const char* what) {
  int rc = q.step();
  return rc == SQLITE_DONE ? S_OKAY : sql_error(rc, what);
}


// --- Transactions ----------------------------------------------------------------------------

int Task::begin_transaction() {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  m.stop_cursors();
  ++m.generation;
  // The shared read has to end first: a savepoint set with no transaction open starts its own, and
  // releasing it is then the commit.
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
    // Autocommit on means no transaction is left. After a failed nested commit it can still be
    // off; depth is then kept, so the caller can abort.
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
  // Releasing the outermost savepoint turns autocommit on, giving depth 0; from depth 2 it stays
  // off and depth becomes 1. A failure with the transaction still open keeps the depth.
  if (sqlite3_get_autocommit(m.db))
    m.depth = 0;
  else if (!st)
    --m.depth;
  m.revalidate();
  return st;
}

int Task::transaction_depth() const { return impl_->depth; }

// Gives 0 when there is no unchanged shared read to name. If ensure_read noted generation 7 and
// op_begin moves it to 8, the two differ and 0 comes back even while reading is true.
uint64_t Task::read_generation() const {
  const Impl& m = *impl_;
  // A write begins inside the shared read transaction and changes the generation at once.
  return m.db && m.reading && m.depth == 0 && m.read_generation_at == m.generation ? m.read_generation : 0;
}

}  // namespace netdb
