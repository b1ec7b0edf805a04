// Operation-list interpreter: entry validation, transactions and the steps the handlers share.
//
// Transactions. Every write entry (ops 6, 8, 9, 10) runs inside a library savepoint of its own,
// so that a write that fails leaves nothing behind, deleted records included. Outside an explicit
// transaction the entry is also an implicit transaction of the change notification: an undo log
// is opened and the begin reported before the handler; after it the log is discarded and the
// commit reported, or on failure the log is replayed, the savepoint aborted and the abort
// reported. An explicit transaction (op 1, direct clients only) is a library transaction that op
// 2 commits and op 3 aborts, so an abort really undoes what the transaction wrote; its undo log
// stays empty. Whether an explicit transaction is open, and how deeply nested, is the
// connection's state (it holds the explicit log and the depth), not the client's flag alone:
// every client of the connection works inside it, and each answer's client block carries the
// flag back.
#include "oplist.h"
#include "write_faults.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/bytes.h"

ActionBlock read_action_block(EntryReader& in) {
  ActionBlock block;
  block.head = in.bytes(8);
  block.kind = platform::get_u32(block.head, 0);
  block.n = platform::get_u16(block.head, 4);
  return block;
}

std::vector<FieldSpec> read_specs(EntryReader& in, const ActionBlock& block) {
  std::vector<FieldSpec> specs;
  if (block.kind != RECSTORE_ACTION_FIELDS) return specs;
  specs.reserve(block.n);
  for (uint16_t i = 0; i < block.n; ++i) {
    const uint8_t* head = in.bytes(8);
    specs.push_back({head, platform::get_u32(head, 0), platform::get_u16(head, 4), nullptr});
  }
  return specs;
}

ActionData read_values(EntryReader& in) {
  ActionData data;
  data.block = read_action_block(in);
  if (data.block.kind == RECSTORE_ACTION_RECORD) {
    data.image = in.bytes(data.block.n);
  } else if (data.block.kind == RECSTORE_ACTION_FIELDS) {
    data.specs.reserve(data.block.n);
    for (uint16_t i = 0; i < data.block.n; ++i) {
      const uint8_t* head = in.bytes(8);
      uint16_t length = platform::get_u16(head, 4);
      data.specs.push_back({head, platform::get_u32(head, 0), length, in.bytes(length)});
    }
  }
  return data;
}

void Answer::room_for(size_t n) {
  if (n > limit_ - size_) op_fail(RECSTORE_DETAIL_ANSWER_FULL);
  size_t capacity = std::min(limit_, std::max(cap_ * 2, size_ + n));
  auto* grown = static_cast<uint8_t*>(std::realloc(owner_->get(), head_ + capacity + tail_));
  if (!grown) throw std::bad_alloc();
  (void)owner_->release();
  owner_->reset(grown);
  p_ = grown + head_;
  cap_ = capacity;
}

uint8_t* recstore__alloc_answer(int kind) {
  // A read answer is written from its start and sent only as far as it was written, so its room
  // is not cleared: clearing 50,000 bytes was most of the work of a read.
  if (kind == 1) return static_cast<uint8_t*>(std::malloc(RECSTORE_ANSWER_LARGE));
  return static_cast<uint8_t*>(std::calloc(1, RECSTORE_ANSWER_SMALL));
}

void recstore__answer_header(uint8_t* answer, const uint8_t* entry, size_t header_size, uint32_t length, int code) {
  std::memcpy(answer, entry, header_size);
  platform::put_u16(answer, 4, static_cast<uint16_t>(length));
  const uint32_t result = recstore__result_word(code);
  platform::put_u32(answer, 8, result);
  platform::put_u16(answer, 12, result == DBV_ERROR ? static_cast<uint16_t>(code) : 0);
}

// --- Shared steps ------------------------------------------------------------------------------

namespace {

std::vector<uint8_t> padded(const uint8_t* bytes, size_t n, size_t length) {
  std::vector<uint8_t> v(std::max(length, n), 0);
  if (n) std::memcpy(v.data(), bytes, n);
  return v;
}

int field_read_code(int status) { return status == netdb::S_NOTINREC ? 102 : 1006; }

int field_write_code(int status) {
  switch (status) {
    case netdb::S_COMPKEY: return 101;
    case netdb::S_NOTINREC: return 102;
    case netdb::S_DUPLICATE: return DBV_DUPLICATE_KEY;
    default: return 1002;
  }
}

}  // namespace

int recstore__key_find_status(netdb::Task* task, uint32_t field, const uint8_t* key, size_t length, bool seek) {
  // A field the dictionary does not know, or no open database, is an unknown field.
  if (!seek) return task && task->is_open() ? task->key_find(static_cast<int>(field), key, length) : netdb::S_INVFIELD;
  int field_length = recstore__field_length(task, static_cast<int>(field));
  if (field_length < 0) return netdb::S_INVFIELD;
  // A key that holds the whole value is read in place; a shorter one is padded with zeros.
  std::vector<uint8_t> value;
  if (length < static_cast<size_t>(field_length)) {
    value = padded(key, length, static_cast<size_t>(field_length));
    key = value.data();
  }
  if (seek) {
    int s = task->key_seek(static_cast<int>(field), key);
    if (s != netdb::S_BADARG) return s;
  }
  return task->key_find(static_cast<int>(field), key);
}

int recstore__find_key_code(netdb::Task* task, uint32_t field, const uint8_t* key, size_t length, int not_found_code) {
  int s = recstore__key_find_status(task, field, key, length);
  if (s == netdb::S_OKAY) return 0;
  return s == netdb::S_NOTFOUND ? not_found_code : library_code(s);
}

void recstore__find_key(netdb::Task* task, uint32_t field, const uint8_t* key, size_t length, int not_found_code) {
  if (int code = recstore__find_key_code(task, field, key, length, not_found_code)) op_fail(code);
}

netdb::Address recstore__current_address(netdb::Task* task, int fail_code) {
  netdb::Address a = 0;
  if (task->current_address(&a) != netdb::S_OKAY || a == 0) op_fail(fail_code);
  return a;
}

void recstore__make_current_or(netdb::Task* task, netdb::Address address, int fail_code) {
  if (address == 0 || task->make_current(address) != netdb::S_OKAY) op_fail(fail_code);
}

std::vector<uint8_t> recstore__read_field_padded(netdb::Task* task, uint32_t field, size_t min_length) {
  int length = recstore__field_length(task, static_cast<int>(field));
  if (length < 0) op_fail(1006);
  std::vector<uint8_t> value(std::max(static_cast<size_t>(length), min_length), 0);
  int s = task->read_field(static_cast<int>(field), value.data());
  if (s != netdb::S_OKAY) op_fail(field_read_code(s));
  return value;
}

std::vector<netdb::Address> recstore__members(netdb::Task* task, int set) {
  std::vector<netdb::Address> members;
  for (int s = task->first_member(set); s == netdb::S_OKAY; s = task->next_member(set)) {
    netdb::Address a = 0;
    if (task->current_member(set, &a) == netdb::S_OKAY) members.push_back(a);
  }
  return members;
}

bool recstore__find_owner(netdb::Task* task, int set) {
  int s = task->find_owner(set);
  if (s == netdb::S_OKAY) return true;
  if (s == netdb::S_EOS) return false;
  op_fail(library_code(s));
}

size_t recstore__action_size(const ActionBlock& block, const std::vector<FieldSpec>& specs) {
  switch (block.kind) {
    case RECSTORE_ACTION_FIELDS: {
      size_t size = 0;
      for (const FieldSpec& fspec : specs) size += 8 + fspec.length;
      return size;
    }
    case RECSTORE_ACTION_RECORD:
      return block.n;
    default:
      return 0;
  }
}

void recstore__read_data(const ActionBlock& block, const std::vector<FieldSpec>& specs, Answer& answer,
                         recstore_connection* conn, int bad_kind_code) {
  netdb::Task* task = conn->task;
  switch (block.kind) {
    case RECSTORE_ACTION_RECORD:
      recstore__read_image(task, block.n, answer);
      return;
    case RECSTORE_ACTION_FIELDS:
      for (const FieldSpec& fspec : specs) {
        answer.put(fspec.head, 8);
        answer.put(recstore__read_field_padded(task, fspec.field, fspec.length).data(), fspec.length);
      }
      return;
    case RECSTORE_ACTION_NOTHING:
      return;
    default:
      op_fail(bad_kind_code);
  }
}

void recstore__write_data(const ActionData& data, recstore_connection* conn, int bad_kind_code) {
  netdb::Task* task = conn->task;
  switch (data.block.kind) {
    case RECSTORE_ACTION_RECORD: {
      int type = 0;
      if (task->current_type(&type) != netdb::S_OKAY) op_fail(1001);
      size_t size = static_cast<size_t>(recstore__record_data_size(type, conn));
      std::vector<uint8_t> image(std::max(size, static_cast<size_t>(data.block.n)), 0);
      if (data.block.n < size && task->read_record(image.data()) != netdb::S_OKAY) op_fail(1001);
      std::memcpy(image.data(), data.image, data.block.n);
      int s = recstore__logged_write_record(conn, image.data());
      if (s == netdb::S_DUPLICATE) op_fail(DBV_DUPLICATE_KEY);
      if (s != netdb::S_OKAY) op_fail(1001);
      return;
    }
    case RECSTORE_ACTION_FIELDS:
      for (const FieldSpec& fspec : data.specs) {
        int length = recstore__field_length(task, static_cast<int>(fspec.field));
        if (length < 0) op_fail(1002);
        std::vector<uint8_t> value(std::max(static_cast<size_t>(length), static_cast<size_t>(fspec.length)), 0);
        if (fspec.length < length) {
          int s = task->read_field(static_cast<int>(fspec.field), value.data());
          if (s != netdb::S_OKAY) op_fail(field_write_code(s));
        }
        std::memcpy(value.data(), fspec.value, fspec.length);
        int s = recstore__logged_write_field(conn, static_cast<int>(fspec.field), value.data());
        if (s != netdb::S_OKAY) op_fail(field_write_code(s));
      }
      return;
    case RECSTORE_ACTION_NOTHING:
      return;
    default:
      op_fail(bad_kind_code);
  }
}

int recstore__connect_member(netdb::Address owner, netdb::Address member, int set, recstore_connection* conn) {
  netdb::Task* task = conn->task;
  // Without the owner as the set's current owner the connection would go to whatever owner was
  // current before; the step ends there.
  if (task->make_current(owner) != netdb::S_OKAY || task->set_owner_from_current(set) != netdb::S_OKAY) return 1003;
  if (task->make_current(member) != netdb::S_OKAY) return DBV_CONNECT_FAILED;
  if (recstore__logged_connect(conn, set) != netdb::S_OKAY) return DBV_CONNECT_FAILED;
  return 0;
}

void recstore__delete_check(const std::vector<uint32_t>& member_of, const std::vector<uint32_t>& owner_of,
                            recstore_connection* conn) {
  netdb::Task* task = conn->task;
  auto hit = [](int s) {
    if (s == netdb::S_OKAY) return true;
    if (s == netdb::S_EOS || s == netdb::S_NOTMEMTYPE || s == netdb::S_NOTOWNTYPE) return false;
    op_fail(library_code(s));
  };
  for (uint32_t set : member_of)
    if (hit(task->is_member(static_cast<int>(set)))) op_fail(DBV_DELETE_REFUSED);
  for (uint32_t set : owner_of)
    if (hit(task->is_owner(static_cast<int>(set)))) op_fail(DBV_DELETE_REFUSED);
}

// --- Interpreter -----------------------------------------------------------------------------

namespace {

constexpr size_t kControlAnswer = 20;

uint8_t* control_answer(const uint8_t* head, uint32_t* answer_length, int code, bool copy_head) {
  auto* answer = recstore__alloc_answer(0);
  if (!answer) return nullptr;
  uint8_t zero[kControlAnswer] = {};
  std::memcpy(zero, head, 4);
  recstore__answer_header(answer, copy_head ? head : zero, kControlAnswer, kControlAnswer, code);
  *answer_length = kControlAnswer;
  return answer;
}

// Op 1. Direct clients (user functions) and framed clients (the calling process's own callers,
// the configuration routines among them) may open an explicit transaction; other client kinds
// are refused. A begin inside an open transaction opens a savepoint of it, so that a user
// function with a transaction of its own nests inside its caller's.
uint8_t* start_transaction(const uint8_t* head, dbv_client_t* client, recstore_connection* conn, uint32_t* answer_length) {
  if (client->client_kind != DBV_CLIENT_KIND_DIRECT && client->client_kind != DBV_CLIENT_KIND_FRAMED)
    return control_answer(head, answer_length, DBV_TRANSACTION_REFUSED, true);
  if (conn->explicit_depth > 0 && !recstore__undo_explicit(conn)) recstore__reset_transactions(conn);
  int code = 0;
  if (conn->task && conn->task->is_open()) {
    int s = conn->task->begin_transaction();
    if (s != netdb::S_OKAY) code = library_code(s);
  }
  if (code == 0) {
    if (conn->explicit_depth == 0) {
      conn->explicit_lost = 0;
      dbv_client_t opener = *client;
      opener.explicit_transaction = 1;
      recstore__notify_operation(RECSTORE_NOTIFY_BEGIN, 0, 0, -1, conn);
      recstore__undo_open(&opener);
    }
    ++conn->explicit_depth;
  }
  client->explicit_transaction = conn->explicit_depth > 0 ? 1 : 0;
  return control_answer(head, answer_length, code, true);
}

// Ops 2 and 3: end the innermost explicit transaction, keeping or undoing what it wrote; only
// the outermost commit is durable. A commit that fails undoes the level instead. Accepted from
// every client, also when none is open.
uint8_t* end_transaction(const uint8_t* head, bool commit, dbv_client_t* client, recstore_connection* conn,
                         uint32_t* answer_length) {
  int code = 0;
  if (conn->explicit_depth > 0 && recstore__undo_explicit(conn)) {
    netdb::Task* task = conn->task;
    bool open = task && task->is_open();
    // The library holds one level per open explicit transaction; fewer means an I/O error made
    // it roll back everything, which the outermost commit must not report as kept.
    if (open && task->transaction_depth() < static_cast<int>(conn->explicit_depth)) conn->explicit_lost = 1;
    if (open && !conn->explicit_lost) {
      int s = commit ? task->commit_transaction() : task->abort_transaction();
      if (s != netdb::S_OKAY) {
        code = library_code(s);
        if (commit && task->transaction_depth() >= static_cast<int>(conn->explicit_depth)) task->abort_transaction();
        if (task->transaction_depth() < static_cast<int>(conn->explicit_depth) - 1) conn->explicit_lost = 1;
      }
    }
    --conn->explicit_depth;
    if (conn->explicit_depth == 0) {
      if (commit && code == 0 && conn->explicit_lost) code = library_code(netdb::S_IOERROR);
      if (open && conn->explicit_lost) {
        while (task->transaction_depth() > 0 && task->abort_transaction() == netdb::S_OKAY) {
        }
      }
      if (commit && code == 0) conn->changed = 1;
      recstore__notify_operation(commit && code == 0 ? RECSTORE_NOTIFY_COMMIT : RECSTORE_NOTIFY_ABORT, 0, 0, -1, conn);
      recstore__undo_discard(conn);
      conn->explicit_lost = 0;
    } else if (commit && code == 0 && conn->explicit_lost) {
      code = library_code(netdb::S_IOERROR);
    }
  } else {
    recstore__reset_transactions(conn);
    recstore__notify_operation(commit ? RECSTORE_NOTIFY_COMMIT : RECSTORE_NOTIFY_ABORT, 0, 0, -1, conn);
  }
  client->explicit_transaction = conn->explicit_depth > 0 ? 1 : 0;
  return control_answer(head, answer_length, code, true);
}

uint32_t answer_result(const uint8_t* answer) { return platform::get_u32(answer, 8); }

void set_answer_code(uint8_t* answer, int code) {
  platform::put_u32(answer, 8, static_cast<uint32_t>(DBV_ERROR));
  platform::put_u16(answer, 12, static_cast<uint16_t>(code));
}

// Ops 6, 8, 9, 10: the handler inside a savepoint, and outside an explicit transaction inside an
// implicit transaction of the change notification as well.
uint8_t* run_write(recstore_op_handler handler, const uint8_t* entry, size_t size, dbv_client_t* client,
                   recstore_connection* conn, uint32_t* answer_length) {
  netdb::Task* task = conn->task;
  bool implicit = !recstore__undo_explicit(conn);
  if (implicit) {
    dbv_client_t implicit_client = *client;
    implicit_client.explicit_transaction = 0;
    recstore__undo_open(&implicit_client);
    recstore__notify_operation(RECSTORE_NOTIFY_BEGIN, 0, 0, -1, conn);
  }
  int depth = task->transaction_depth();
  bool savepoint = task->begin_transaction() == netdb::S_OKAY;

  uint8_t* answer = nullptr;
  if (recstore__write_fault_due(conn)) {
    // A failure a test asked for: answered as an I/O error before anything is written.
    size_t header_size = recstore_op_header_size(platform::get_u32(entry, 0));
    answer = recstore__alloc_answer(0);
    if (answer) {
      recstore__answer_header(answer, entry, header_size, static_cast<uint32_t>(header_size),
                              library_code(netdb::S_IOERROR));
      *answer_length = static_cast<uint32_t>(header_size);
    }
  } else {
    recstore__write_request_scope(true);
    try {
      answer = handler(entry, size, answer_length, conn);
    } catch (const std::bad_alloc&) {
      answer = nullptr;
    }
    recstore__write_request_scope(false);
  }
  bool done = answer && answer_result(answer) == DBV_OK;
  if (done && savepoint) {
    int s = task->commit_transaction();
    if (s != netdb::S_OKAY) {
      set_answer_code(answer, library_code(s));
      done = false;
    }
  }
  if (done) {
    conn->changed = 1;
    if (implicit) {
      recstore__undo_discard(conn);
      recstore__notify_operation(RECSTORE_NOTIFY_COMMIT, 0, 0, -1, conn);
    }
    return answer;
  }
  // The log's replay restores what it recorded; the savepoint's abort then also brings back
  // records the entry deleted, which no undo entry holds.
  if (implicit) recstore__undo_rollback(conn);
  while (savepoint && task->transaction_depth() > depth && task->abort_transaction() == netdb::S_OKAY) {
  }
  if (implicit) recstore__notify_operation(RECSTORE_NOTIFY_ABORT, 0, 0, -1, conn);
  return answer;
}

}  // namespace

void recstore__reset_transactions(recstore_connection* conn) {
  if (!conn) return;
  if (recstore__undo_explicit(conn)) recstore__undo_discard(conn);
  conn->explicit_depth = 0;
  conn->explicit_lost = 0;
}

uint8_t* recstore__run_oplist(const uint8_t* oplist, size_t size, dbv_client_t* client, uint32_t* answer_length) {
  recstore_connection* conn = client ? recstore__connection_of_handle(client->connection) : nullptr;
  return recstore__run_oplist_on(conn, oplist, size, client, answer_length);
}

uint8_t* recstore__run_oplist_on(recstore_connection* conn, const uint8_t* oplist, size_t size, dbv_client_t* client,
                                 uint32_t* answer_length) {
  if (!oplist || !conn || !client || !answer_length) return nullptr;
  *answer_length = 0;

  // The common head; a request too short for it is answered as malformed (its missing bytes
  // read as zeros).
  uint8_t short_head[kControlAnswer];
  const uint8_t* head = oplist;
  if (size < kControlAnswer) {
    std::memset(short_head, 0, sizeof short_head);
    std::memcpy(short_head, oplist, size);
    head = short_head;
  }
  uint32_t op = platform::get_u32(head, 0);
  size_t header_size = recstore_op_header_size(op);
  if (op < RECSTORE_OP_START_TRANSACTION || op > RECSTORE_OP_FILTERED_MEMBERS)
    return control_answer(head, answer_length, RECSTORE_DETAIL_UNKNOWN_OP, false);

  // The entry: as many bytes as its length says, never more than the request holds.
  size_t length = platform::get_u16(head, 4);
  if (size < header_size || length < header_size || length > size) {
    uint8_t* answer = recstore__alloc_answer(0);
    if (!answer) return nullptr;
    std::vector<uint8_t> copy(header_size, 0);
    std::memcpy(copy.data(), oplist, std::min(size, header_size));
    recstore__answer_header(answer, copy.data(), header_size, static_cast<uint32_t>(header_size), RECSTORE_DETAIL_MALFORMED);
    if (op >= RECSTORE_OP_KEY_RANGE) platform::put_u16(answer, 28, 0);  // no records
    *answer_length = static_cast<uint32_t>(header_size);
    return answer;
  }

  switch (op) {
    case RECSTORE_OP_START_TRANSACTION:
      return start_transaction(oplist, client, conn, answer_length);
    case RECSTORE_OP_COMMIT_TRANSACTION:
    case RECSTORE_OP_ABORT_TRANSACTION:
      return end_transaction(oplist, op == RECSTORE_OP_COMMIT_TRANSACTION, client, conn, answer_length);
    case RECSTORE_OP_LOCK_SAVE_BEGIN:
    case RECSTORE_OP_LOCK_SAVE_END:
      return control_answer(oplist, answer_length, 0, false);
    default:
      break;
  }

  if (!conn->task || !conn->task->is_open()) {
    uint8_t* answer = recstore__alloc_answer(0);
    if (!answer) return nullptr;
    recstore__answer_header(answer, oplist, header_size, static_cast<uint32_t>(header_size), library_code(netdb::S_NOTOPEN));
    *answer_length = static_cast<uint32_t>(header_size);
    return answer;
  }

  try {
    switch (op) {
      case RECSTORE_OP_CREATE: return run_write(recstore__op_create, oplist, length, client, conn, answer_length);
      case RECSTORE_OP_UPDATE: return run_write(recstore__op_update, oplist, length, client, conn, answer_length);
      case RECSTORE_OP_DELETE: return run_write(recstore__op_delete, oplist, length, client, conn, answer_length);
      case RECSTORE_OP_DISCONNECT: return run_write(recstore__op_disconnect, oplist, length, client, conn, answer_length);
      case RECSTORE_OP_READ: return recstore__op_read(oplist, length, answer_length, conn);
      case RECSTORE_OP_KEY_RANGE: return recstore__op_key_range(oplist, length, answer_length, conn);
      case RECSTORE_OP_EQUAL_KEYS: return recstore__op_equal_keys(oplist, length, answer_length, conn);
      case RECSTORE_OP_KEY_ORDER_LIST: return recstore__op_key_list(oplist, length, answer_length, conn);
      default: return recstore__op_filtered_members(oplist, length, answer_length, conn);
    }
  } catch (const std::bad_alloc&) {
    *answer_length = 0;
    return nullptr;
  }
}
