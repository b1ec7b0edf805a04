// Change notification: undo log, notification buffers and reported library operations.
#include "notify.h"
#include "write_faults.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

#include "platform/bytes.h"

namespace {

// The undo log of one transaction. Entries are stacked in push order; each is a 32-bit length
// (head included), a 32-bit kind and its data. It grows as needed, so a long request is undone
// completely.
struct UndoLog {
  bool explicit_txn = false;
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> starts;  // offset of each entry, oldest first
};

// Undo entry kinds (the replay step they stand for).
enum UndoKind : uint32_t {
  kUndoCreated = 0,       // address
  kUndoField = 2,         // address, field, old value
  kUndoRecord = 3,        // address, old image
  kUndoConnected = 4,     // owner, member, set
  kUndoDisconnected = 5,  // owner, member, set
};

// Change-notification buffers of the running transaction, per database number.
struct NotifyBuffers {
  std::unique_ptr<uint8_t[]> buffer[2];
};
NotifyBuffers g_buffers[2];

UndoLog* log_of(const recstore_connection* conn) { return conn ? static_cast<UndoLog*>(conn->undo_log) : nullptr; }

NotifyBuffers* buffers_of(const recstore_connection* conn) {
  return conn && conn->database_number < 2 ? &g_buffers[conn->database_number] : nullptr;
}

void push(UndoLog* log, uint32_t kind, std::initializer_list<uint32_t> words, const std::vector<uint8_t>& data = {}) {
  uint32_t length = 8 + static_cast<uint32_t>(words.size() * 4 + data.size());
  size_t at = log->bytes.size();
  log->bytes.resize(at + length);
  uint8_t* p = log->bytes.data() + at;
  platform::put_u32(p, 0, length);
  platform::put_u32(p, 4, kind);
  size_t off = 8;
  for (uint32_t w : words) {
    platform::put_u32(p, off, w);
    off += 4;
  }
  if (!data.empty()) std::memcpy(p + off, data.data(), data.size());
  log->starts.push_back(static_cast<uint32_t>(at));
}

// Old bytes of a field or of the whole image of the record at `address`; false when they
// cannot be read.
bool read_old_field(netdb::Task* task, netdb::Address address, int field, std::vector<uint8_t>* out) {
  int length = recstore__field_length(task, field);
  if (length < 0 || task->make_current(address) != netdb::S_OKAY) return false;
  out->assign(static_cast<size_t>(length), 0);
  return task->read_field(field, out->data()) == netdb::S_OKAY;
}

bool read_old_image(recstore_connection* conn, netdb::Address address, std::vector<uint8_t>* out) {
  netdb::Task* task = conn->task;
  int type = 0;
  if (task->make_current(address) != netdb::S_OKAY || task->current_type(&type) != netdb::S_OKAY) return false;
  out->assign(static_cast<size_t>(recstore__record_data_size(type, conn)), 0);
  return task->read_record(out->data()) == netdb::S_OKAY;
}

// Pushes the undo entry of a reported change; false when it could not be recorded.
bool push_undo(int kind, netdb::Address address, int third, recstore_connection* conn) {
  UndoLog* log = log_of(conn);
  if (!log || log->explicit_txn || !conn->task) return true;
  netdb::Task* task = conn->task;
  netdb::Address member = 0;
  std::vector<uint8_t> old;
  switch (kind) {
    case RECSTORE_NOTIFY_CREATED:
      push(log, kUndoCreated, {address});
      return true;
    case RECSTORE_NOTIFY_CONNECTED:
    case RECSTORE_NOTIFY_DISCONNECTING:
      if (task->current_member(third, &member) != netdb::S_OKAY) return false;
      push(log, kind == RECSTORE_NOTIFY_CONNECTED ? kUndoConnected : kUndoDisconnected,
           {address, member, static_cast<uint32_t>(third)});
      return true;
    case RECSTORE_NOTIFY_FIELD_WRITING: {
      netdb::Address current = 0;
      task->current_address(&current);
      bool ok = read_old_field(task, address, third, &old);
      if (current) task->make_current(current);
      if (!ok) return false;
      push(log, kUndoField, {address, static_cast<uint32_t>(third)}, old);
      return true;
    }
    case RECSTORE_NOTIFY_RECORD_WRITING: {
      netdb::Address current = 0;
      task->current_address(&current);
      bool ok = read_old_image(conn, address, &old);
      if (current) task->make_current(current);
      if (!ok) return false;
      push(log, kUndoRecord, {address}, old);
      return true;
    }
    default:
      return true;
  }
}

void replay(netdb::Task* task, const uint8_t* e) {
  uint32_t kind = platform::get_u32(e, 4);
  netdb::Address a = platform::get_u32(e, 8);
  switch (kind) {
    case kUndoCreated:
      if (task->make_current(a) == netdb::S_OKAY) task->disconnect_and_delete();
      break;
    case kUndoField:
      if (task->make_current(a) == netdb::S_OKAY) task->write_field(static_cast<int>(platform::get_u32(e, 12)), e + 16);
      break;
    case kUndoRecord:
      if (task->make_current(a) == netdb::S_OKAY) task->write_record(e + 12);
      break;
    case kUndoConnected: {
      int set = static_cast<int>(platform::get_u32(e, 16));
      if (task->set_current_member(set, platform::get_u32(e, 12)) == netdb::S_OKAY) task->disconnect(set);
      break;
    }
    case kUndoDisconnected: {
      int set = static_cast<int>(platform::get_u32(e, 16));
      if (task->set_current_owner(set, a) == netdb::S_OKAY && task->make_current(platform::get_u32(e, 12)) == netdb::S_OKAY)
        task->connect(set);
      break;
    }
  }
}

}  // namespace

int recstore__undo_open(const dbv_client_t* client) {
  recstore_connection* conn = client ? recstore__connection_of_handle(client->connection) : nullptr;
  if (!conn) return 1;
  recstore__undo_discard(conn);
  auto* log = new (std::nothrow) UndoLog;
  if (!log) return 1;
  log->explicit_txn = client->explicit_transaction == 1;
  conn->undo_log = log;
  conn->undo_word = 0;
  return 0;
}

int recstore__undo_discard(recstore_connection* conn) {
  if (!conn) return 0;
  delete log_of(conn);
  conn->undo_log = nullptr;
  conn->undo_word = 0;
  return 0;
}

int recstore__undo_rollback(recstore_connection* conn) {
  UndoLog* log = log_of(conn);
  if (log && conn->task) {
    for (auto it = log->starts.rbegin(); it != log->starts.rend(); ++it) replay(conn->task, log->bytes.data() + *it);
  }
  return recstore__undo_discard(conn);
}

bool recstore__undo_explicit(const recstore_connection* conn) {
  const UndoLog* log = log_of(conn);
  return log && log->explicit_txn;
}

size_t recstore__undo_size(const recstore_connection* conn) {
  const UndoLog* log = log_of(conn);
  return log ? log->bytes.size() : 0;
}

int recstore__notify_operation(int kind, netdb::Address address, int third, int database, recstore_connection* conn) {
  (void)database;  // always the task's open database
  NotifyBuffers* buffers = buffers_of(conn);
  switch (kind) {
    case RECSTORE_NOTIFY_BEGIN:
      if (buffers) {
        for (auto& b : buffers->buffer)
          if (!b) b.reset(new (std::nothrow) uint8_t[RECSTORE_NOTIFY_BUFFER_SIZE]());
      }
      return 0;
    case RECSTORE_NOTIFY_COMMIT:
    case RECSTORE_NOTIFY_ABORT:
      if (buffers)
        for (auto& b : buffers->buffer) b.reset();
      return 0;
    default:
      // The per-record-type payload builders add nothing to the buffers; only the undo entry
      // of the change is kept.
      try {
        return push_undo(kind, address, third, conn) ? 0 : 1;
      } catch (const std::bad_alloc&) {
        return 1;
      }
  }
}

const uint8_t* recstore__notify_buffer(const recstore_connection* conn, int which) {
  NotifyBuffers* buffers = buffers_of(conn);
  return buffers && which >= 0 && which < 2 ? buffers->buffer[which].get() : nullptr;
}

int recstore__field_length(netdb::Task* task, int field) { return task ? task->field_length(field) : -1; }

int recstore__field_position(int field, int record_type, uint32_t* offset, recstore_connection* conn) {
  if (offset) *offset = 0;
  netdb::Task* task = conn ? conn->task : nullptr;
  int findex = 0, rindex = 0;
  netdb::FieldEntry f;
  netdb::RecordEntry r;
  if (!task || task->field_index(field, &findex) != netdb::S_OKAY || task->field_entry(findex, &f) != netdb::S_OKAY ||
      task->record_index(record_type, &rindex) != netdb::S_OKAY || task->record_entry(rindex, &r) != netdb::S_OKAY)
    return 0;
  if (f.record != rindex || f.type == 'k' || f.offset < r.data_offset) return 0;
  if (offset) *offset = f.offset - r.data_offset;
  return f.length;
}

int recstore__record_data_size(int record_type, recstore_connection* conn) {
  netdb::Task* task = conn ? conn->task : nullptr;
  int index = 0;
  netdb::RecordEntry r;
  if (!task || task->record_index(record_type, &index) != netdb::S_OKAY || task->record_entry(index, &r) != netdb::S_OKAY ||
      r.slot_length < r.data_offset)
    return 0;
  return r.slot_length - r.data_offset;
}

int recstore__logged_create(recstore_connection* conn, int record_type, const void* image) {
  if (recstore__write_fault_due(conn)) return netdb::S_IOERROR;
  netdb::Task* task = conn->task;
  int s = task->create_record(record_type, image);
  if (s != netdb::S_OKAY) return s;
  netdb::Address a = 0;
  if ((s = task->current_address(&a)) != netdb::S_OKAY) return s;
  recstore__notify_operation(RECSTORE_NOTIFY_CREATED, a, 0, -1, conn);
  return netdb::S_OKAY;
}

int recstore__logged_write_field(recstore_connection* conn, int field, const void* value) {
  if (recstore__write_fault_due(conn)) return netdb::S_IOERROR;
  netdb::Task* task = conn->task;
  netdb::Address a = 0;
  int s = task->current_address(&a);
  if (s != netdb::S_OKAY) return s;
  recstore__notify_operation(RECSTORE_NOTIFY_FIELD_WRITING, a, field, -1, conn);
  if ((s = task->write_field(field, value)) != netdb::S_OKAY) return s;
  recstore__notify_operation(RECSTORE_NOTIFY_FIELD_WRITTEN, a, field, -1, conn);
  return netdb::S_OKAY;
}

int recstore__logged_write_record(recstore_connection* conn, const void* image) {
  if (recstore__write_fault_due(conn)) return netdb::S_IOERROR;
  netdb::Task* task = conn->task;
  netdb::Address a = 0;
  int s = task->current_address(&a);
  if (s != netdb::S_OKAY) return s;
  recstore__notify_operation(RECSTORE_NOTIFY_RECORD_WRITING, a, 0, -1, conn);
  if ((s = task->write_record(image)) != netdb::S_OKAY) return s;
  recstore__notify_operation(RECSTORE_NOTIFY_RECORD_WRITTEN, a, 0, -1, conn);
  return netdb::S_OKAY;
}

int recstore__logged_connect(recstore_connection* conn, int set) {
  if (recstore__write_fault_due(conn)) return netdb::S_IOERROR;
  netdb::Task* task = conn->task;
  int s = task->connect(set);
  if (s != netdb::S_OKAY) return s;
  netdb::Address owner = 0;
  if ((s = task->current_owner(set, &owner)) != netdb::S_OKAY) return s;
  recstore__notify_operation(RECSTORE_NOTIFY_CONNECTED, owner, set, -1, conn);
  return netdb::S_OKAY;
}

int recstore__logged_disconnect(recstore_connection* conn, int set) {
  if (recstore__write_fault_due(conn)) return netdb::S_IOERROR;
  netdb::Task* task = conn->task;
  netdb::Address member = 0, owner = 0;
  int s = task->current_member(set, &member);
  if (s != netdb::S_OKAY) return s;
  if ((s = task->current_owner(set, &owner)) != netdb::S_OKAY) return s;
  recstore__notify_operation(RECSTORE_NOTIFY_DISCONNECTING, owner, set, -1, conn);
  return task->disconnect(set);
}

int recstore__logged_delete(recstore_connection* conn) {
  if (recstore__write_fault_due(conn)) return netdb::S_IOERROR;
  netdb::Task* task = conn->task;
  netdb::Address a = 0;
  int s = task->current_address(&a);
  if (s != netdb::S_OKAY) return s;
  recstore__notify_operation(RECSTORE_NOTIFY_DELETING, a, 0, -1, conn);
  return task->disconnect_and_delete();
}

int recstore__logged_delete_plain(recstore_connection* conn) {
  if (recstore__write_fault_due(conn)) return netdb::S_IOERROR;
  netdb::Task* task = conn->task;
  netdb::Address a = 0;
  int s = task->current_address(&a);
  if (s != netdb::S_OKAY) return s;
  recstore__notify_operation(RECSTORE_NOTIFY_DELETING, a, 0, -1, conn);
  s = task->delete_record();
  // The record stays: the builders hear that it exists again. No undo entry is pushed for this
  // notice, since a rollback must not delete a record that was there before.
  if (s != netdb::S_OKAY) {
    void* saved = conn->undo_log;
    conn->undo_log = nullptr;
    recstore__notify_operation(RECSTORE_NOTIFY_CREATED, a, 0, -1, conn);
    conn->undo_log = saved;
  }
  return s;
}

int recstore__make_current(recstore_connection* conn, netdb::Address address) {
  if (address == 0) return netdb::S_INVSET;
  return conn->task->make_current(address);
}
