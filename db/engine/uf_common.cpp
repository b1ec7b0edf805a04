// The user-function table and the helpers the user functions share.
#include <dlfcn.h>

#include <algorithm>
#include <vector>

#include "handlers.h"
#include "uf_common.h"

namespace {

// Remembers the outcome of the symbol lookup, failure included: with `resolved` set and `present`
// false, later calls answer null without searching again.
struct EntryPointState {
  bool resolved = false;
  bool present = false;
  recstore_transaction_entry_points ep{};
};
EntryPointState g_entry_points;

template <typename Fn>
Fn lookup(const char* name) {
  // Searches the symbols already loaded in the process, so the names must be exported unmangled. A
  // missing one gives null.
  return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

// Looks the three functions up on the first call and hands them out all or none, so a caller that
// gets a table can start, commit and abort without checking each pointer.
const recstore_transaction_entry_points* recstore__transaction_entry_points() {
  EntryPointState& s = g_entry_points;
  if (!s.resolved) {
    using Fn = uint32_t (*)(dbv_client_t*);
    s.ep.start = lookup<Fn>("dbv__start_transaction");
    s.ep.commit = lookup<Fn>("dbv__commit_transaction");
    s.ep.abort = lookup<Fn>("dbv__abort_transaction");
    s.present = s.ep.start && s.ep.commit && s.ep.abort;
    s.resolved = true;
  }
  return s.present ? &s.ep : nullptr;
}

// Copies the table, so the caller need not keep it. A null or incomplete table makes transactions
// unavailable, and Transaction::begin then returns false. With `restore` the state is emptied and
// the next request looks the symbols up again.
void recstore__set_transaction_entry_points(const recstore_transaction_entry_points* entry_points, bool restore) {
  EntryPointState& s = g_entry_points;
  if (restore) {
    s = EntryPointState{};
    return;
  }
  s.resolved = true;
  s.present = entry_points && entry_points->start && entry_points->commit && entry_points->abort;
  if (s.present) s.ep = *entry_points;
}

// Numbers 0 to 21 index the table directly, so the order of its rows is part of the interface and
// the unused slot 6 must stay. The four functions tested by name are matched before the bounds
// check. Null means there is no such function.
recstore_user_function recstore__user_function(uint32_t number) {
  static const recstore_user_function table[22] = {
      recstore__uf_analyse_number,            // 0
      recstore__uf_select_line,               // 1
      recstore__uf_search_phonebook,          // 2
      recstore__uf_create_numbers,            // 3
      recstore__uf_delete_numbers,            // 4
      recstore__uf_list_numbers,              // 5
      nullptr,                                // 6
      recstore__uf_rename_number_entry,       // 7
      recstore__uf_link_numbers,              // 8
      recstore__uf_rename_destination_entry,  // 9
      recstore__uf_names_of_number,           // 10
      recstore__uf_take_wakeup_orders,        // 11
      recstore__uf_key_program,               // 12
      recstore__uf_delete_connection_config,  // 13
      recstore__uf_numbers_of_key_route,      // 14
      recstore__uf_keys_with_call_ref,        // 15
      recstore__uf_parallel_terminals,        // 16
      recstore__uf_move_keys,                 // 17
      recstore__uf_move_terminal,             // 18
      recstore__uf_application_ports,         // 19
      recstore__uf_l12_termination,           // 20
      recstore__uf_record_access,             // 21
  };
  if (number == RECSTORE_UF_ROUTE_UPDATE) return recstore__uf_route_update;
  if (number == RECSTORE_UF_VOIP_TRUNK_GROUPS) return recstore__uf_voip_trunk_groups;
  if (number == RECSTORE_UF_VOICE_BOX_NUMBER_SCAN) return recstore__uf_voice_box_number_scan;
  if (number == RECSTORE_UF_AUTO_ATTENDANT) return recstore__uf_auto_attendant;
  return number < 22 ? table[number] : nullptr;
}

namespace uf {

// Adds no terminating NUL. A caller that wants a string passes a zeroed buffer one byte longer
// than `n`, as recstore__uf_auto_attendant does.
void Input::copy(size_t at, void* to, size_t n) const {
  auto* d = static_cast<uint8_t*>(to);
  for (size_t i = 0; i < n; ++i) d[i] = u8(at + i);
}

// Writes the whole range or nothing, so a value is never cut in half at the end of the output.
// Null `bytes` stands for zeros. The reported length is not touched here; callers set it through
// length().
void Output::put(size_t offset, const void* bytes, size_t n) {
  if (!fits(offset, n) || n == 0) return;
  if (bytes)
    std::memmove(p_ + offset, bytes, n);
  else
    std::memset(p_ + offset, 0, n);
}
void Output::zero(size_t offset, size_t n) { put(offset, nullptr, n); }
void Output::u16(size_t offset, uint16_t v) {
  uint8_t b[2];
  platform::put_u16(b, 0, v);
  put(offset, b, 2);
}
void Output::u32(size_t offset, uint32_t v) {
  uint8_t b[4];
  platform::put_u32(b, 0, v);
  put(offset, b, 4);
}

// Fills `ctx` only after every check has passed; on false it is unchanged.
bool open_context(dbv_client_t* client, Context* ctx) {
  if (!client) return false;
  recstore_connection* conn = recstore__connection_of_handle(client->connection);
  if (!conn || !conn->task || !conn->task->is_open()) return false;
  ctx->client = client;
  ctx->conn = conn;
  ctx->task = conn->task;
  return true;
}

// Zeroes the head before any work, so a handler that returns early still leaves defined fields.
// Callers check fits() for the head first, because zero() silently skips a range that does not fit
// while the length would still be set.
bool open_call(dbv_client_t* client, Context* ctx, Output& out, size_t head) {
  if (!open_context(client, ctx)) return false;
  out.zero(0, head);
  out.length(head);
  return true;
}

// Several database codes share one result: the end of a set and a record outside the set both give
// 2. A code not listed becomes 13, so it needs its own case before callers can tell it apart.
uint32_t map_status(int status) {
  switch (status) {
    case netdb::S_OKAY: return 0;
    case netdb::S_NOTFOUND: return 1;
    case netdb::S_EOS:
    case netdb::S_NOTMEMBER: return 2;
    case netdb::S_DUPLICATE: return 4;
    case -52: return 12;
    default: return 13;
  }
}

// Bytes of user data in one record, without what precedes it in the slot: a slot of 120 with data
// at 20 gives 100. Zero means an unknown type or no data; comparing first keeps the difference
// from going negative.
size_t record_size(netdb::Task* task, int record_type) {
  int index = 0;
  netdb::RecordEntry entry;
  if (task->record_index(record_type, &index) != netdb::S_OKAY) return 0;
  if (task->record_entry(index, &entry) != netdb::S_OKAY) return 0;
  return entry.slot_length > entry.data_offset ? size_t(entry.slot_length - entry.data_offset) : 0;
}

size_t current_size(netdb::Task* task) {
  int type = 0;
  if (task->current_type(&type) != netdb::S_OKAY) return 0;
  return record_size(task, type);
}

int read_current(netdb::Task* task, void* to, size_t room) {
  size_t size = current_size(task);
  if (size == 0) {
    // Size 0 has more than one cause. Asking for the type again separates a missing current
    // record, whose status is passed on, from a type without a usable size.
    int type = 0;
    int s = task->current_type(&type);
    return s != netdb::S_OKAY ? s : netdb::S_INVRECORD;
  }
  // The image straight from the task's copy of the row: no buffer of its own per read.
  const void* image = nullptr;
  size_t length = 0;
  int s = task->peek_record(&image, &length);
  if (s != netdb::S_OKAY) return s;
  // The smallest of the three bounds both the read and the write. With a size of 40 and room for
  // 60, 40 bytes are copied and 20 zeroed; with room for 30, the image is cut to 30 and the status
  // is still okay.
  size_t n = std::min({size, room, length});
  if (n) std::memcpy(to, image, n);
  if (room > n) std::memset(static_cast<uint8_t*>(to) + n, 0, room - n);
  return s;
}

netdb::Address current_address(netdb::Task* task) {
  netdb::Address a = 0;
  return task->current_address(&a) == netdb::S_OKAY ? a : 0;
}

// Pads the value with zeros up to `length`, since key_find gets a pointer without a size: 3 bytes
// with a length of 6 become the value and three zeros. A value longer than `length` is passed
// uncut.
int find(netdb::Task* task, int field, const void* value, size_t n, size_t length) {
  std::vector<uint8_t> key(std::max(n, length), 0);
  if (n) std::memcpy(key.data(), value, n);
  return task->key_find(field, key.data());
}

int owner_of(netdb::Task* task, netdb::Address address, int set) {
  int s = task->make_current(address);
  if (s == netdb::S_OKAY) s = task->find_owner(set);
  return s;
}

// The order matters: the record must be current before it can be made the set's owner, and
// first_member works on that owner. An empty set comes back as S_EOS, which delete_members takes
// as its end.
int first_member_of(netdb::Task* task, netdb::Address owner, int set) {
  int s = task->make_current(owner);
  if (s == netdb::S_OKAY) s = task->set_owner_from_current(set);
  if (s == netdb::S_OKAY) s = task->first_member(set);
  return s;
}

int read_owner(netdb::Task* task, netdb::Address address, int set, void* to, size_t room) {
  int s = task->make_current(address);
  if (s == netdb::S_OKAY) s = task->find_owner_to_read(set);
  return s == netdb::S_OKAY ? read_current(task, to, room) : s;
}

int read_at(netdb::Task* task, netdb::Address address, void* to, size_t room) {
  int s = task->make_current(address);
  return s == netdb::S_OKAY ? read_current(task, to, room) : s;
}

// Collects the addresses before returning, so the caller may then move the current record or
// change the set without disturbing the walk.
std::vector<netdb::Address> members(netdb::Task* task, netdb::Address owner, int set) {
  std::vector<netdb::Address> out;
  for (int s = first_member_of(task, owner, set); s == netdb::S_OKAY; s = task->next_member(set))
    out.push_back(current_address(task));
  return out;
}

// Starts again from the first member after each delete, because the deleted record can no longer
// serve as a position. On false, earlier deletes have already been made, so undoing them is left
// to the caller's transaction.
bool delete_members(Context& ctx, netdb::Address owner, int set) {
  for (;;) {
    int s = first_member_of(ctx.task, owner, set);
    if (s == netdb::S_EOS) return true;
    if (s != netdb::S_OKAY || recstore__logged_delete(ctx.conn) != netdb::S_OKAY) return false;
  }
}

// The connect call receives only the set, so owner and member must both be in place in the task
// beforehand.
int connect_to(Context& ctx, netdb::Address owner, netdb::Address member, int set) {
  int s = ctx.task->set_current_owner(set, owner);
  if (s == netdb::S_OKAY) s = ctx.task->make_current(member);
  if (s == netdb::S_OKAY) s = recstore__logged_connect(ctx.conn, set);
  return s;
}

// Written last, once both counts are final; the reported length then reaches to the end of the
// entries.
void EntryList::close(uint32_t status) {
  out_.u32(0, status);
  out_.u16(4, delivered);
  out_.u16(6, not_fitting);
  out_.length(next());
}

// Refuses a second start while this object's transaction is open. Commit and abort use `ep_` only
// when `open_` is set, so it is not null there.
bool Transaction::begin() {
  ep_ = recstore__transaction_entry_points();
  if (!ep_ || open_) return false;
  open_ = ep_->start(ctx_.client) == DBV_OK;
  return open_;
}

bool Transaction::commit() {
  if (!open_) return false;
  // Cleared before the call, so a later abort() does nothing, whatever the commit returns.
  open_ = false;
  uint32_t result = ep_->commit(ctx_.client);
  if (result == DBV_OK) return true;
  // A commit the engine refused has undone the transaction; one that never reached it must not
  // leave the transaction open. Another abort would end the caller's transaction as well.
  if (result == DBV_NO_ANSWER) ep_->abort(ctx_.client);
  return false;
}

// Does nothing without an open transaction, so it may follow a failed begin or a finished commit.
void Transaction::abort() {
  if (!open_) return;
  open_ = false;
  ep_->abort(ctx_.client);
}

}  // namespace uf
