// Routine transactions over the engine's explicit transactions on the library's client block.
//
// The engine runs in this process and grants framed clients explicit transactions; a begin inside
// an open one is a savepoint of it. Each scope is one engine level: its commit releases the
// level (durable only for the outermost), its abort undoes that level alone. The stack below
// tells a live scope from one that an outer scope has already ended. The in-memory number tables
// follow the database: what a scope changed in them is taken back when the scope is undone.
#include "kfgr/transaction.h"

#include <vector>

#include "dbv/recaccess.h"
#include "internal.h"

namespace {

// One entry per open scope, outermost first: its serial number and the number tables' log
// length when it began.
struct Scope {
  uint64_t serial;
  size_t tables_mark;
  bool spoiled = false;  // a write of the scope failed where its caller did not look
};
std::vector<Scope> g_scopes;
uint64_t g_serial = 0;
uint64_t g_undone = 0;

// Drops the innermost scope; with the outermost gone the tables' log is no longer needed.
void pop_scope() {
  g_scopes.pop_back();
  if (g_scopes.empty()) kfgr::rnrtab_log_stop();
}

// The innermost scope's writes were undone: so are its changes to the number tables.
void undo_scope() {
  ++g_undone;
  kfgr::rnrtab_log_undo(g_scopes.back().tables_mark);
  pop_scope();
}

// Ends every scope nested deeper than `depth` (their objects outlived their outer scope's end
// only through misuse; what they wrote is undone).
void end_inner_scopes(uint32_t depth) {
  while (g_scopes.size() > depth) {
    dbv__abort_transaction(kfgr::client());
    undo_scope();
  }
}

}  // namespace

namespace kfgr {
void transactions_reset() {
  ++g_undone;
  g_scopes.clear();
  rnrtab_log_stop();
}

void transactions_spoil() {
  for (Scope& s : g_scopes) s.spoiled = true;
}

uint64_t transactions_outer_serial() { return g_scopes.empty() ? 0 : g_scopes.front().serial; }
uint64_t transactions_undo_count() { return g_undone; }
}  // namespace kfgr

kfgr_transaction::kfgr_transaction() {
  dbv_client_t* c = kfgr::client();
  begin_result_ = c ? dbv__start_transaction(c) : static_cast<uint32_t>(DBV_NO_ANSWER);
  if (begin_result_ != DBV_OK) return;
  active_ = true;
  serial_ = ++g_serial;
  g_scopes.push_back({serial_, kfgr::rnrtab_log_mark()});
  depth_ = static_cast<uint32_t>(g_scopes.size());
}

kfgr_transaction::~kfgr_transaction() { abort(); }

bool kfgr_transaction::live() const {
  return active_ && !ended_ && g_scopes.size() >= depth_ && g_scopes[depth_ - 1].serial == serial_;
}

uint32_t kfgr_transaction::commit() {
  if (!live()) {
    ended_ = true;
    return DBV_OK;
  }
  ended_ = true;
  end_inner_scopes(depth_);
  if (g_scopes.back().spoiled) {
    // A write inside the scope failed: none of the scope's writes stays.
    dbv__abort_transaction(kfgr::client());
    undo_scope();
    return DBV_ERROR;
  }
  uint32_t result = dbv__commit_transaction(kfgr::client());
  // A refused commit has undone the level in the engine; one that never arrived has not.
  if (result == DBV_NO_ANSWER) dbv__abort_transaction(kfgr::client());
  if (result == DBV_OK) pop_scope();
  else undo_scope();
  return result;
}

void kfgr_transaction::abort() {
  if (!live()) {
    ended_ = true;
    return;
  }
  ended_ = true;
  end_inner_scopes(depth_);
  dbv__abort_transaction(kfgr::client());
  undo_scope();
}
