// A routine's transaction on the library's client block.
//
//   kfgr_transaction tx;
//   if (!tx.active()) return error(kfgr_dbv_error_map(tx.begin_result()));
//   ... writes through the views; any failure simply returns ...
//   if (uint32_t r = tx.commit()) return error(kfgr_dbv_error_map(r));
#pragma once

#include <cstdint>

// Every write a routine makes between construction and commit() becomes durable together, in
// one commit; when the scope ends without commit() (any failure path, an early return, an
// exception) none of them stays. Scopes nest: an inner scope is a savepoint of the outer one, its
// abort undoes only its own writes, and only the outermost commit is durable.
class kfgr_transaction {
 public:
  kfgr_transaction();
  ~kfgr_transaction();
  kfgr_transaction(const kfgr_transaction&) = delete;
  kfgr_transaction& operator=(const kfgr_transaction&) = delete;

  // False when the transaction could not be begun; the routine then reports
  // kfgr_dbv_error_map(begin_result()) and writes nothing.
  bool active() const { return active_; }
  uint32_t begin_result() const { return begin_result_; }

  // Keeps the scope's writes. Returns the view result (0 done); after a failed commit nothing
  // of the scope stays. Calling it twice, or after abort(), answers 0 and does nothing.
  uint32_t commit();
  // Undoes the scope's writes now (the destructor does the same when commit() was not called).
  void abort();

 private:
  bool live() const;

  bool active_ = false;
  bool ended_ = false;
  uint32_t begin_result_ = 0;
  uint32_t depth_ = 0;
  uint64_t serial_ = 0;
};

// Whether a routine may go on with its writes: the transaction was begun, or the engine refused
// it only because this client kind gets none (result 6), and each write then commits on its own.
inline bool tx_usable(const kfgr_transaction& tx) { return tx.active() || tx.begin_result() == 6; }
