// Write operations of the interpreter: create (6), update (8), delete (9), disconnect (10).
//
// Walks over members that change them (update, delete, link steps) first take the set's members
// in set order and then work through that list by address, so that deletions, disconnections
// and re-sorted members neither skip nor repeat a member.
#include <cstring>

#include "oplist.h"
#include "platform/bytes.h"

namespace {

using platform::get_u16;
using platform::get_u32;

// Both where the variable part of a create entry begins and how long its answer is. The last fixed
// field, the second image's length, sits at offset 48.
constexpr size_t kCreateHeader = 52;
// Update, delete and disconnect share this layout: key field at 20, key length at 24. Delete also
// uses the bytes at 26 and 27 as set counts, so the variable part can't start earlier.
constexpr size_t kWriteHeader = 28;

// Runs `body` and answers the entry's header with the code it ended with.
template <typename Body>
uint8_t* answer_header_only(const uint8_t* entry, size_t header_size, uint32_t* answer_length, Body body) {
  // The answer is allocated before the body runs, so running out of memory here returns null with
  // no record touched.
  AnswerBuffer answer(recstore__alloc_answer(0));
  if (!answer) return nullptr;
  int code = 0;
  // The body has no return value and reports failure by throwing OpFailure. Records changed before
  // the throw are not restored here.
  try {
    body();
  } catch (const OpFailure& failure) {
    code = failure.code;
  }
  recstore__answer_header(answer.get(), entry, header_size, static_cast<uint32_t>(header_size), code);
  *answer_length = static_cast<uint32_t>(header_size);
  return answer.release();
}

// A duplicate key gets a code of its own, so that the caller can tell it from other library
// failures.
int create_code(int status) { return status == netdb::S_DUPLICATE ? DBV_DUPLICATE_KEY : library_code(status); }

// Creates a record of `type` from an image of `length` bytes (zero-padded or cut to the type's
// image) and reports it; returns its address.
netdb::Address create_from_image(recstore_connection* conn, uint32_t type, const uint8_t* image, size_t length) {
  size_t size = static_cast<size_t>(recstore__record_data_size(static_cast<int>(type), conn));
  // Sized to the larger of the two lengths, so that neither the copy nor the create runs past the
  // end. With a 40-byte type, a 25-byte image is followed by 15 zero bytes; a 60-byte image is
  // held whole, though the type takes only its own 40.
  std::vector<uint8_t> full(std::max(size, length), 0);
  // memcpy must not be handed a null pointer, even for zero bytes.
  if (length) std::memcpy(full.data(), image, length);
  int s = recstore__logged_create(conn, static_cast<int>(type), full.data());
  if (s != netdb::S_OKAY) op_fail(create_code(s));
  return recstore__current_address(conn->task, library_code(netdb::S_NOCR));
}

// Creates through the task directly instead of recstore__logged_create, which is why it sends the
// created notification itself, once the new record's address is known.
netdb::Address create_empty(recstore_connection* conn, uint32_t type) {
  int s = conn->task->create_empty(static_cast<int>(type));
  if (s != netdb::S_OKAY) op_fail(create_code(s));
  netdb::Address a = recstore__current_address(conn->task, library_code(netdb::S_NOCR));
  recstore__notify_operation(RECSTORE_NOTIFY_CREATED, a, 0, -1, conn);
  return a;
}

void connect_or_fail(netdb::Address owner, netdb::Address member, uint32_t set, recstore_connection* conn) {
  int code = recstore__connect_member(owner, member, static_cast<int>(set), conn);
  if (code != 0) op_fail(code);
}

// Most steps move the current record, so callers use this to return to the record they mean before
// the next call that acts on the current one.
void make_current(netdb::Task* task, netdb::Address a) {
  int s = task->make_current(a);
  if (s != netdb::S_OKAY) op_fail(library_code(s));
}

// Makes the current record the owner of `set`. A `fail_code` of 0 passes on the library's own
// status as a code.
void set_owner(netdb::Task* task, uint32_t set, int fail_code) {
  int s = task->set_owner_from_current(static_cast<int>(set));
  if (s != netdb::S_OKAY) op_fail(fail_code ? fail_code : library_code(s));
}

// Deletes whichever record is current, so the caller must have made the right one current just
// before.
void delete_current(recstore_connection* conn) {
  int s = recstore__logged_delete(conn);
  if (s != netdb::S_OKAY) op_fail(library_code(s));
}

// Reports that `member` is about to leave `owner` in `set`.
void report_disconnecting(recstore_connection* conn, netdb::Address owner, netdb::Address member, uint32_t set) {
  // The notification names the owner and the set but not the member, so the member is first placed
  // as the set's current one.
  conn->task->set_current_member(static_cast<int>(set), member);
  recstore__notify_operation(RECSTORE_NOTIFY_DISCONNECTING, owner, static_cast<int>(set), -1, conn);
}

// Reads exactly `count` set numbers; a count of 0 consumes nothing and gives an empty list.
std::vector<uint32_t> read_set_list(EntryReader& in, size_t count) {
  std::vector<uint32_t> sets(count);
  for (auto& set : sets) set = in.u32();
  return sets;
}

// `record` is the subject of all later steps: a new record made from an image, one found by key,
// or a new empty member of the one found. The variable part is read strictly in order, so each
// branch must consume just the bytes that belong to it.
void create(const uint8_t* entry, size_t size, recstore_connection* conn) {
  netdb::Task* task = conn->task;
  EntryReader in(entry, size, kCreateHeader);
  uint32_t key_field = get_u32(entry, 20);
  uint16_t key_length = get_u16(entry, 24);
  uint32_t type = get_u32(entry, 28);
  uint16_t image_length = get_u16(entry, 32);
  uint32_t new_member_set = get_u32(entry, 36);
  uint32_t second_set = get_u32(entry, 40);
  uint32_t second_type = get_u32(entry, 44);
  uint16_t second_length = get_u16(entry, 48);

  netdb::Address record = 0;
  // Without a key the entry carries an image here; with one it carries the key instead, and the
  // image length is not used.
  if (key_length == 0) {
    const uint8_t* image = in.bytes(image_length);
    record = create_from_image(conn, type, image, image_length);
  } else {
    const uint8_t* key = in.bytes(key_length);
    recstore__find_key(task, key_field, key, key_length, DBV_NOT_FOUND);
    record = recstore__current_address(task, library_code(netdb::S_NOCR));
    if (new_member_set != 0) {
      netdb::Address fresh = create_empty(conn, type);
      // Not connect_or_fail, because the empty record must be deleted before the failure is
      // thrown. The result of that deletion is ignored, so the connect's code is the one answered.
      int code = recstore__connect_member(record, fresh, static_cast<int>(new_member_set), conn);
      if (code != 0) {
        if (task->make_current(fresh) == netdb::S_OKAY) recstore__logged_delete(conn);
        op_fail(code);
      }
      // From here on the new member is connected, not the record found by key.
      record = fresh;
    }
  }

  if (second_length != 0) {
    const uint8_t* image = in.bytes(second_length);
    netdb::Address second = create_from_image(conn, second_type, image, second_length);
    // The second record becomes a member of `record`; in the connect steps below the roles are
    // reversed and `record` is the member.
    connect_or_fail(record, second, second_set, conn);
  }

  uint16_t steps = in.u16();
  for (uint16_t i = 0; i < steps; ++i) {
    uint32_t set = in.u32();
    uint32_t owner_key_field = in.u32();
    uint16_t owner_key_length = in.u16();
    in.u16();
    const uint8_t* owner_key = in.bytes(owner_key_length);
    // A missing owner answers with a different code from a missing record, which was looked up
    // with DBV_NOT_FOUND.
    recstore__find_key(task, owner_key_field, owner_key, owner_key_length, DBV_CONNECT_FAILED);
    netdb::Address owner = recstore__current_address(task, library_code(netdb::S_NOCR));
    connect_or_fail(owner, record, set, conn);
  }
}

void update(const uint8_t* entry, size_t size, recstore_connection* conn) {
  netdb::Task* task = conn->task;
  EntryReader in(entry, size, kWriteHeader);
  uint16_t key_length = get_u16(entry, 24);
  recstore__find_key(task, get_u32(entry, 20), in.bytes(key_length), key_length, DBV_NOT_FOUND);
  netdb::Address record = recstore__current_address(task, 1022);

  // Writes to the current record, which the key search has just set.
  recstore__write_data(read_values(in), conn, 1023);

  uint16_t owner_steps = in.u16();
  for (uint16_t i = 0; i < owner_steps; ++i) {
    uint32_t set = in.u32();
    in.bytes(4);
    // Read before the owner is looked for, so that a step skipped for lack of an owner leaves the
    // reader at the start of the next step.
    ActionData data = read_values(in);
    // Finding an owner makes that owner current, so each step has to start from the record again.
    make_current(task, record);
    if (!recstore__find_owner(task, static_cast<int>(set))) continue;
    if (data.block.kind == RECSTORE_ACTION_NOTHING) op_fail(1012);
    recstore__write_data(data, conn, 1012);
  }

  uint16_t member_steps = in.u16();
  for (uint16_t i = 0; i < member_steps; ++i) {
    uint32_t second_set = in.u32();
    uint32_t set = in.u32();
    in.bytes(4);
    ActionData data = read_values(in);
    // An update writes members only; values for the members' owners in a second set have no
    // place in the request.
    if (second_set != 0) op_fail(1013);
    make_current(task, record);
    set_owner(task, set, 0);
    // The values are read once and written to each member in turn; a set without members writes
    // nothing and is no failure.
    for (netdb::Address member : recstore__members(task, static_cast<int>(set))) {
      make_current(task, member);
      recstore__write_data(data, conn, 1014);
    }
  }
}

// The record itself goes last, since the owner and member steps all start from it. Its own action
// block is read and checked before any deletion, so a bad kind fails with nothing deleted.
void remove(const uint8_t* entry, size_t size, recstore_connection* conn) {
  netdb::Task* task = conn->task;
  EntryReader in(entry, size, kWriteHeader);
  uint16_t key_length = get_u16(entry, 24);
  recstore__find_key(task, get_u32(entry, 20), in.bytes(key_length), key_length, DBV_NOT_FOUND);
  netdb::Address record = recstore__current_address(task, 1024);

  std::vector<uint32_t> member_of = read_set_list(in, entry[26]);
  std::vector<uint32_t> owner_of = read_set_list(in, entry[27]);
  recstore__delete_check(member_of, owner_of, conn);
  ActionBlock own = read_action_block(in);
  if (own.kind != RECSTORE_ACTION_RECORD && own.kind != RECSTORE_ACTION_NOTHING) op_fail(1025);

  uint16_t owner_steps = in.u16();
  for (uint16_t i = 0; i < owner_steps; ++i) {
    uint32_t set = in.u32();
    in.u16();
    uint8_t mo = in.u8();
    uint8_t oo = in.u8();
    std::vector<uint32_t> step_member_of = read_set_list(in, mo);
    std::vector<uint32_t> step_owner_of = read_set_list(in, oo);
    ActionBlock block = read_action_block(in);
    recstore__make_current_or(task, record, 1016);
    // The step's lists and block have been consumed by now, so skipping keeps the reader in place.
    // When an owner is found it is current, and the check and deletion below apply to it.
    if (!recstore__find_owner(task, static_cast<int>(set))) continue;
    recstore__delete_check(step_member_of, step_owner_of, conn);
    if (block.kind != RECSTORE_ACTION_RECORD) op_fail(1017);
    delete_current(conn);
  }

  uint16_t member_steps = in.u16();
  for (uint16_t i = 0; i < member_steps; ++i) {
    uint32_t set = in.u32();
    uint32_t second_set = in.u32();
    in.u16();
    uint8_t mo = in.u8();
    uint8_t oo = in.u8();
    std::vector<uint32_t> step_member_of = read_set_list(in, mo);
    std::vector<uint32_t> step_owner_of = read_set_list(in, oo);
    ActionBlock block = read_action_block(in);
    ActionBlock second_block;
    // The entry holds a second block only when a second set is named; otherwise this one stays
    // unread and unused.
    if (second_set != 0) second_block = read_action_block(in);

    recstore__make_current_or(task, record, 1018);
    set_owner(task, set, 0);
    for (netdb::Address member : recstore__members(task, static_cast<int>(set))) {
      // A member an earlier step of this walk already deleted is passed over.
      if (task->make_current(member) != netdb::S_OKAY) continue;
      // The member's owner in the second set is deleted first, while the member still exists to
      // lead to it.
      if (second_set != 0 && recstore__find_owner(task, static_cast<int>(second_set))) {
        recstore__delete_check(step_member_of, step_owner_of, conn);
        if (second_block.kind != RECSTORE_ACTION_RECORD) op_fail(1015);
        delete_current(conn);
        // The search moved the current record to the owner now deleted, so the member is made
        // current again for its own check.
        make_current(task, member);
      }
      recstore__delete_check(step_member_of, step_owner_of, conn);
      if (block.kind != RECSTORE_ACTION_RECORD) op_fail(1019);
      // Reported before the deletion, while both addresses still name existing records.
      report_disconnecting(conn, record, member, set);
      make_current(task, member);
      delete_current(conn);
    }
  }

  // With the kind "nothing" the record stays and only the records named by the steps are gone.
  if (own.kind == RECSTORE_ACTION_RECORD) {
    recstore__make_current_or(task, record, 1026);
    delete_current(conn);
  }
}

// Two kinds of steps follow. In the first the record is a member and leaves its owner; in the
// second it is an owner, and one member chosen by a field value is disconnected or deleted.
void disconnect(const uint8_t* entry, size_t size, recstore_connection* conn) {
  netdb::Task* task = conn->task;
  EntryReader in(entry, size, kWriteHeader);
  uint16_t key_length = get_u16(entry, 24);
  recstore__find_key(task, get_u32(entry, 20), in.bytes(key_length), key_length, DBV_NOT_FOUND);
  netdb::Address record = recstore__current_address(task, library_code(netdb::S_NOCR));

  uint16_t disconnect_steps = in.u16();
  for (uint16_t i = 0; i < disconnect_steps; ++i) {
    uint32_t set = in.u32();
    in.bytes(8);
    make_current(task, record);
    if (!recstore__find_owner(task, static_cast<int>(set))) op_fail(DBV_NOT_CONNECTED);
    // The owner search doubles as the test for a connection but leaves the owner current. The
    // record must be current again to become the set's current member, which is what the
    // disconnect acts on.
    make_current(task, record);
    if (task->set_member_from_current(static_cast<int>(set)) != netdb::S_OKAY) op_fail(DBV_NOT_CONNECTED);
    int s = recstore__logged_disconnect(conn, static_cast<int>(set));
    if (s != netdb::S_OKAY) op_fail(library_code(s));
  }

  uint16_t link_steps = in.u16();
  for (uint16_t i = 0; i < link_steps; ++i) {
    uint32_t set_s = in.u32();
    uint32_t set_t = in.u32();
    uint32_t field = in.u32();
    uint16_t length = in.u16();
    in.u16();
    const uint8_t* key = in.bytes(length);
    ActionBlock block = read_action_block(in);

    make_current(task, record);
    if (task->set_owner_from_current(static_cast<int>(set_s)) != netdb::S_OKAY) op_fail(DBV_NOT_CONNECTED);
    std::vector<netdb::Address> members = recstore__members(task, static_cast<int>(set_s));
    // An empty set counts as not connected, while members without a matching value end in
    // DBV_NOT_FOUND below.
    if (members.empty()) op_fail(DBV_NOT_CONNECTED);
    if (block.kind != RECSTORE_ACTION_RECORD && block.kind != RECSTORE_ACTION_NOTHING) op_fail(1029);

    bool matched = false;
    for (netdb::Address member : members) {
      make_current(task, member);
      if (block.kind == RECSTORE_ACTION_RECORD) {
        // A link record: its owner in T carries the field that names it.
        if (!recstore__find_owner(task, static_cast<int>(set_t))) op_fail(1000);
        // Taken while the owner in T is still current; the second report needs it after the
        // current record has moved on.
        netdb::Address owner_t = recstore__current_address(task, library_code(netdb::S_NOCR));
        // The field is padded to the key's length, so a 4-byte field and a 6-byte key compare as 4
        // value bytes and 2 padding bytes. A length of 0 matches the first member.
        if (std::memcmp(recstore__read_field_padded(task, field, length).data(), key, length) != 0) continue;
        // Deleting the link record takes it out of both sets, so each owner gets its own report
        // beforehand.
        report_disconnecting(conn, record, member, set_s);
        report_disconnecting(conn, owner_t, member, set_t);
        make_current(task, member);
        delete_current(conn);
      } else {
        if (std::memcmp(recstore__read_field_padded(task, field, length).data(), key, length) != 0) continue;
        // The disconnect is given only the set, so the matching member has to be its current one.
        task->set_current_member(static_cast<int>(set_s), member);
        int s = recstore__logged_disconnect(conn, static_cast<int>(set_s));
        if (s != netdb::S_OKAY) op_fail(library_code(s));
      }
      matched = true;
      // One step handles one match, the first in set order. If three members carry 5, 7 and 7 and
      // the key is 7, the second is taken and the third stays.
      break;
    }
    if (!matched) op_fail(DBV_NOT_FOUND);
  }
}

}  // namespace

uint8_t* recstore__op_create(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn) {
  return answer_header_only(entry, kCreateHeader, answer_length, [&] { create(entry, size, conn); });
}

uint8_t* recstore__op_update(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn) {
  return answer_header_only(entry, kWriteHeader, answer_length, [&] { update(entry, size, conn); });
}

uint8_t* recstore__op_delete(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn) {
  return answer_header_only(entry, kWriteHeader, answer_length, [&] { remove(entry, size, conn); });
}

uint8_t* recstore__op_disconnect(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn) {
  return answer_header_only(entry, kWriteHeader, answer_length, [&] { disconnect(entry, size, conn); });
}
