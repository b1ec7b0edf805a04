// Routine transactions over the engine's explicit transactions on the library's client block.
//
// The engine runs in this process and grants framed clients explicit transactions; a begin inside
// an open one is a savepoint of it. Each scope is one engine level: its commit releases the
// level (durable only for the outermost), its abort undoes that level alone. The stack below
// tells a live scope from one that an outer scope has already ended.
#include "kfgr/transaction.h"

#include <vector>

#include "dbv/recaccess.h"
#include "internal.h"

namespace {

// One serial number per open scope, outermost first.
std::vector<uint64_t> g_scopes;
uint64_t g_serial = 0;

// Ends every scope nested deeper than `depth` (their objects outlived their outer scope's end
// only through misuse; what they wrote is undone).
void end_inner_scopes(uint32_t depth) {
  while (g_scopes.size() > depth) {
    dbv__abort_transaction(kfgr::client());
    g_scopes.pop_back();
  }
}

}  // namespace

namespace kfgr {
void transactions_reset() { g_scopes.clear(); }
}  // namespace kfgr

kfgr_transaction::kfgr_transaction() {
  dbv_client_t* c = kfgr::client();
  begin_result_ = c ? dbv__start_transaction(c) : static_cast<uint32_t>(DBV_NO_ANSWER);
  if (begin_result_ != DBV_OK) return;
  active_ = true;
  serial_ = ++g_serial;
  g_scopes.push_back(serial_);
  depth_ = static_cast<uint32_t>(g_scopes.size());
}

kfgr_transaction::~kfgr_transaction() { abort(); }

bool kfgr_transaction::live() const {
  return active_ && !ended_ && g_scopes.size() >= depth_ && g_scopes[depth_ - 1] == serial_;
}

uint32_t kfgr_transaction::commit() {
  if (!live()) {
    ended_ = true;
    return DBV_OK;
  }
  ended_ = true;
  end_inner_scopes(depth_);
  uint32_t result = dbv__commit_transaction(kfgr::client());
  g_scopes.pop_back();
  // A refused commit has undone the level in the engine; one that never arrived has not.
  if (result == DBV_NO_ANSWER) dbv__abort_transaction(kfgr::client());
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
  g_scopes.pop_back();
}
