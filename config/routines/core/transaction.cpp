// Routine transactions over the views' explicit transactions on the library's client block.
#include "kfgr/transaction.h"

#include "dbv/recaccess.h"
#include "internal.h"

namespace {
// How many scopes are open on the library's client; only the outermost talks to the engine.
uint32_t g_depth = 0;
}  // namespace

kfgr_transaction::kfgr_transaction() {
  if (g_depth == 0) {
    begin_result_ = dbv__start_transaction(kfgr::client());
    if (begin_result_ != 0) return;
  }
  active_ = true;
  depth_ = ++g_depth;
}

kfgr_transaction::~kfgr_transaction() { abort(); }

uint32_t kfgr_transaction::commit() {
  if (!active_ || ended_) return 0;
  ended_ = true;
  --g_depth;
  if (depth_ > 1) return 0;
  return dbv__commit_transaction(kfgr::client());
}

void kfgr_transaction::abort() {
  if (!active_ || ended_) return;
  ended_ = true;
  --g_depth;
  if (depth_ == 1) dbv__abort_transaction(kfgr::client());
}
