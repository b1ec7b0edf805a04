// Hand-written building blocks and the hand-written kinds that several view rows share.
#include "hand/common.h"

#include <cstring>
#include <vector>

#include "platform/bytes.h"

namespace dbv::hand {
namespace {

Part row_fields(const ViewRow& s, uint16_t from = 0) {
  return fields(s.fields + from, static_cast<uint16_t>(s.field_count - from));
}

// The delivered part of an element: the row's fields, or the whole record of `s.element` bytes.
Part element_part(const ViewRow& s, uint16_t from = 0) {
  return s.field_count > from ? row_fields(s, from) : record(s.element);
}

// Reads the answer of a scan (ops 12 and 14): count at 28, action echo, one part per record.
uint32_t copy_scan(const Answer& a, const Part& p, uint32_t element, bool order_b, void* list) {
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();
  uint32_t returned = r.head_u16(28);
  auto* out = static_cast<uint8_t*>(list);
  uint32_t delivered = elements_that_fit(capacity_of(list), 16, element, returned);
  if (!r.skip(8) || r.remaining() < part_answer_size(p) * delivered) return DBV_ERROR;
  for (uint32_t i = 0; i < delivered; ++i) read_part(r, p, out + 16 + i * element);
  put_member_head(out, returned, delivered, order_b);
  return DBV_OK;
}

void clear_part(const Part& p, uint8_t* dst) {
  if (p.kind == RECSTORE_ACTION_RECORD) std::memset(dst + p.at, 0, p.size);
  for (uint16_t i = 0; p.kind == RECSTORE_ACTION_FIELDS && i < p.count; ++i)
    std::memset(dst + p.at + p.fields[i].offset, 0, p.fields[i].width);
}

// Owner steps of a read: their count, then per owner the set, a reserved word and what is read.
void append_owner_steps(EntryBuilder& b, const OwnerRead* owners, size_t count) {
  b.u16(static_cast<uint16_t>(count));
  for (size_t i = 0; i < count; ++i) {
    b.u32(owners[i].set);
    b.u32(0);
    append_part(b, owners[i].part);
  }
}

// Walks the answer's owner steps; false when it is short.
bool check_owner_steps(AnswerReader& check, const OwnerRead* owners, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* step = check.take(8);
    if (!step || !check.skip(8)) return false;
    if (platform::get_u16(step, 4) && !read_part(check, owners[i].part, nullptr)) return false;
  }
  return true;
}

// Copies the answer's owner steps (checked before) into `out`: found flags, owner data where
// found, cleared parts where asked.
void copy_owner_steps(AnswerReader& r, const OwnerRead* owners, size_t count, uint8_t* out) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* step = r.take(8);
    r.skip(8);
    bool found = platform::get_u16(step, 4) != 0;
    if (owners[i].flag_at != kNoFlag) platform::put_u32(out, owners[i].flag_at, found ? 1 : 0);
    if (found)
      read_part(r, owners[i].part, out);
    else if (owners[i].zero_when_missing)
      clear_part(owners[i].part, out);
  }
}

// The actions of a member list: the member's, the owner's when there is a second set, then the
// descriptors of each.
void append_list_actions(EntryBuilder& b, uint32_t second_set, const Part& member, const Part& owner) {
  b.action(member.kind, member.kind == RECSTORE_ACTION_RECORD ? member.size : member.count);
  if (second_set) b.action(owner.kind, owner.kind == RECSTORE_ACTION_RECORD ? owner.size : owner.count);
  for (uint16_t i = 0; member.kind == RECSTORE_ACTION_FIELDS && i < member.count; ++i)
    b.fspec(member.fields[i].field, member.fields[i].width);
  for (uint16_t i = 0; second_set && owner.kind == RECSTORE_ACTION_FIELDS && i < owner.count; ++i)
    b.fspec(owner.fields[i].field, owner.fields[i].width);
}

// Bytes one element of a member list takes in the answer.
size_t list_element_size(uint32_t second_set, const Part& member, const Part& owner) {
  return part_answer_size(member) + (second_set ? part_answer_size(owner) : 0);
}

// Reads one element of a member list (nothing is written when `element` is null).
void read_list_element(AnswerReader& r, uint32_t second_set, const Part& member, const Part& owner,
                       uint8_t* element) {
  read_part(r, member, element);
  if (second_set) read_part(r, owner, element);
}

}  // namespace

Part nothing() { return Part{}; }
Part record(uint16_t size, uint16_t at) { return Part{RECSTORE_ACTION_RECORD, size, nullptr, 0, at}; }
Part fields(const RowField* f, uint16_t count, uint16_t at) { return Part{RECSTORE_ACTION_FIELDS, 0, f, count, at}; }

void append_part(EntryBuilder& b, const Part& p) {
  if (p.kind == RECSTORE_ACTION_FIELDS) {
    append_field_specs(b, p.fields, p.count);
  } else {
    b.action(p.kind, p.kind == RECSTORE_ACTION_RECORD ? p.size : 0);
  }
}

size_t part_answer_size(const Part& p) {
  if (p.kind == RECSTORE_ACTION_RECORD) return p.size;
  if (p.kind != RECSTORE_ACTION_FIELDS) return 0;
  return field_values_size(p.fields, p.count);
}

bool read_part(AnswerReader& r, const Part& p, uint8_t* dst) {
  if (r.remaining() < part_answer_size(p)) return false;
  if (p.kind == RECSTORE_ACTION_RECORD) {
    const uint8_t* data = r.take(p.size);
    if (dst) std::memcpy(dst + p.at, data, p.size);
  } else if (p.kind == RECSTORE_ACTION_FIELDS) {
    for (uint16_t i = 0; i < p.count; ++i) {
      r.skip(8);
      const uint8_t* value = r.take(p.fields[i].width);
      if (dst) std::memcpy(dst + p.at + p.fields[i].offset, value, p.fields[i].width);
    }
  }
  return true;
}

uint32_t delete_with(const ViewRow& s, const void* key, const uint32_t* checks, size_t check_count,
                     const uint32_t* cascade, size_t cascade_count, dbv_client_t* client) {
  return send_delete(s, key, {}, {checks, check_count}, {cascade, cascade_count}, client);
}

uint32_t read_owners(const ViewRow& s, const void* key, const Part& self, const OwnerRead* owners, size_t count,
                     void* out, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!out) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read(b, s.key_field, s.key_width, key);
  append_part(b, self);
  append_owner_steps(b, owners, count);
  b.u16(0);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  // Walk the answer once to check its extent, then copy.
  AnswerReader check(a);
  if (!check.skip(8) || !read_part(check, self, nullptr) || !check.skip(2) || !check_owner_steps(check, owners, count))
    return DBV_ERROR;
  auto* o = static_cast<uint8_t*>(out);
  r.skip(8);
  read_part(r, self, o);
  r.skip(2);
  copy_owner_steps(r, owners, count, o);
  return DBV_OK;
}

uint32_t read_members_via(const ViewRow& s, const void* key, void* list, uint32_t second_set, const Part& member,
                          const Part& owner, bool order_b, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!list) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read_with_list(b, s, key, 0, s.set, second_set);
  append_list_actions(b, second_set, member, owner);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  uint32_t returned = 0;
  if (!take_list_head(r, 0, second_set, nullptr, &returned)) return DBV_ERROR;
  uint32_t delivered = elements_that_fit(capacity_of(list), 16, s.element, returned);
  if (r.remaining() < list_element_size(second_set, member, owner) * delivered) return DBV_ERROR;
  auto* out = static_cast<uint8_t*>(list);
  for (uint32_t i = 0; i < delivered; ++i) read_list_element(r, second_set, member, owner, out + 16 + i * s.element);
  put_member_head(out, returned, delivered, order_b);
  return DBV_OK;
}

uint32_t read_member_list(const ViewRow& s, const void* key, void* list, const Part& member, bool order_b,
                          dbv_client_t* client) {
  return read_members_via(s, key, list, 0, member, nothing(), order_b, client);
}

// Hand-written kinds shared by rows of several families.

// Delete after the owner-of check list `sets`, deleting the members of `set` first.
uint32_t delete_cascade(const ViewRow& s, const void* key, dbv_client_t* client) {
  return delete_with(s, key, s.sets, s.set_count, &s.set, 1, client);
}

// Whole member records (`elem` bytes each) of `set`, head order A or B.
uint32_t read_member_records(const ViewRow& s, const void* key, void* list, dbv_client_t* client) {
  return read_member_list(s, key, list, record(s.element), false, client);
}
uint32_t read_member_records_b(const ViewRow& s, const void* key, void* list, dbv_client_t* client) {
  return read_member_list(s, key, list, record(s.element), true, client);
}
// The row's member fields, head order B.
uint32_t read_members_b(const ViewRow& s, const void* key, void* list, dbv_client_t* client) {
  return read_member_list(s, key, list, row_fields(s), true, client);
}

// The owner in `set`: a 32-bit found flag at 0 and, when found, the owner's image (`owner` bytes)
// at 4 or the row's owner fields at their offsets.
static Part owner_part(const ViewRow& s, uint16_t at) {
  return s.field_count ? row_fields(s) : record(s.owner_image, at);
}
uint32_t read_owner(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  OwnerRead o{s.set, owner_part(s, 4), 0};
  return read_owners(s, key, nothing(), &o, 1, out, client);
}
// As read_owner, with the found flag cleared before the request, so that a failure reads as
// "not found".
uint32_t read_owner_cleared(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  if (out) platform::put_u32(out, 0, 0);
  return read_owner(s, key, out, client);
}
// The owner's image or fields from offset 0, written only when the owner exists; no flag.
uint32_t read_owner_bare(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  OwnerRead o{s.set, owner_part(s, 0), kNoFlag};
  return read_owners(s, key, nothing(), &o, 1, out, client);
}
// The owner's image (`owner` bytes) from offset 0; a record without an owner answers 2 (not
// connected) and leaves the output alone.
uint32_t read_owner_required(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  if (!out || s.field_count) return client ? DBV_ERROR : DBV_NO_ANSWER;
  std::vector<uint8_t> local(4u + s.owner_image);
  OwnerRead o{s.set, record(s.owner_image, 4), 0};
  uint32_t result = read_owners(s, key, nothing(), &o, 1, local.data(), client);
  if (result != DBV_OK) return result;
  if (!platform::get_u32(local.data(), 0)) return DBV_NOT_CONNECTED;
  std::memcpy(out, local.data() + 4, s.owner_image);
  return DBV_OK;
}

// Members of `set` whose field (the row's first field, its width the compare length) equals
// `value`: the row's further fields, or the whole record of `elem` bytes, per match; head order A.
uint32_t filtered_members(const ViewRow& s, const void* key, const void* value, void* list, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!list || !value || s.field_count == 0) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_FILTERED_MEMBERS);
  start_filtered_members(b, s, key, s.fields[0].field, s.fields[0].width, value);
  Part p = element_part(s, 1);
  append_part(b, p);
  return copy_scan(b.send(), p, s.element, false, list);
}

// Records whose key equals `key` (every one when `flag` is nonzero, else the first): the row's
// fields, or the whole record of `elem` bytes, each; head order B.
uint32_t equal_keys(const ViewRow& s, const void* key, void* list, int32_t flag, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!list) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_EQUAL_KEYS);
  start_scan(b, s, key, flag != 0);
  Part p = element_part(s);
  append_part(b, p);
  return copy_scan(b.send(), p, s.element, true, list);
}

// A new link record of the row's type, member of `set` under the record found by `key` and
// connected under the owner found by `owner_key` (the row's connect step).
uint32_t create_link_record(const ViewRow& s, const void* key, const void* owner_key, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  const RowConnect& c = *s.connect;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_CREATE);
  b.head_u32(8, DBV_ERROR);
  b.head_u32(16, 1);
  b.head_u32(28, s.record);
  b.head_u32(36, s.set);
  start_keyed_write(b, s, key);
  b.u16(1);
  append_connect_step(b, c, owner_key);
  return b.send().result();
}

// Deletes the first link record in `set` of the record found by `key` whose owner in the second
// set (the row's `sets`) has the row's field equal to `owner_value`.
uint32_t delete_link_record(const ViewRow& s, const void* key, const void* owner_value, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (s.set_count != 1 || s.field_count != 1 || !owner_value) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_DISCONNECT);
  start_keyed_write(b, s, key);
  b.u16(0);
  b.u16(1);
  b.u32(s.set);
  append_connect_step(b, s.sets[0], s.fields[0].field, s.fields[0].width, owner_value);
  b.action(RECSTORE_ACTION_RECORD, 0);
  return b.send().result();
}

// Creates a record from `image` and connects it under two owners: the row's connect step with
// `key1`, then `set` under the owner whose row field (its key) equals `key2`.
uint32_t create_under_two(const ViewRow& s, const void* image, const void* key1, const void* key2,
                          dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!image || !key1 || !key2 || s.field_count != 1) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_CREATE);
  start_create(b, s, image);
  b.head_u32(16, 1);
  b.u16(2);
  append_connect_step(b, *s.connect, key1);
  append_connect_step(b, s.set, s.fields[0].field, s.fields[0].width, key2);
  return b.send().result();
}

// `buffer` holds the owner's key (the connect step's width) followed by the record's image: the
// record is created and connected under that owner.
uint32_t create_after_owner_key(const ViewRow& s, const void* buffer, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!buffer || !s.connect) return DBV_ERROR;
  const auto* in = static_cast<const uint8_t*>(buffer);
  return view_create_connected(s, in + s.connect->owner_key_width, in, client);
}

// Key-order download of whole records, each with one owner step in `set`: per element of `elem`
// bytes the image, a 32-bit found flag at the next 4-byte boundary and, when found, the row's
// owner fields at their offsets.
uint32_t download_with_owner(const ViewRow& s, const void* start_key, void* list, int32_t count, int32_t mode,
                             dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!list) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_KEY_ORDER_LIST);
  start_download(b, s, start_key, count, mode);
  b.action(RECSTORE_ACTION_RECORD, s.image);
  b.u16(1);
  b.u32(s.set);
  b.u32(0);
  Part owner = row_fields(s);
  append_part(b, owner);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  uint32_t returned = r.head_u16(28);
  uint32_t delivered = elements_that_fit(capacity_of(list), 12, s.element, returned);
  if (!r.skip(8 + 2)) return DBV_ERROR;
  // Check the extent of the delivered elements before copying any.
  {
    AnswerReader check = r;
    for (uint32_t i = 0; i < delivered; ++i) {
      const uint8_t* step = nullptr;
      if (!check.skip(s.image) || !(step = check.take(8)) || !check.skip(8)) return DBV_ERROR;
      if (platform::get_u16(step, 4) && !read_part(check, owner, nullptr)) return DBV_ERROR;
    }
  }
  auto* out = static_cast<uint8_t*>(list);
  uint16_t flag_at = static_cast<uint16_t>((s.image + 3u) & ~3u);
  for (uint32_t i = 0; i < delivered; ++i) {
    uint8_t* element = out + 12 + i * s.element;
    std::memcpy(element, r.take(s.image), s.image);
    const uint8_t* step = r.take(8);
    r.skip(8);
    bool found = platform::get_u16(step, 4) != 0;
    platform::put_u32(element, flag_at, found ? 1 : 0);
    if (found) read_part(r, owner, element);
  }
  platform::put_u32(out, 4, delivered);
  platform::put_u32(out, 8, 12);
  return DBV_OK;
}

// Writes the row's fields (values at their offsets in `values`) into every member of `set`.
uint32_t update_members_one_byte(const ViewRow& s, const void* key, const void* values, dbv_client_t* client) {
  return view_update_members(s, key, values, client);
}

// Overwrites the whole record (`elem` bytes from `image`) of every member of `set`.
uint32_t update_member_records(const ViewRow& s, const void* key, const void* image, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!image) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_UPDATE);
  start_member_update(b, s, key);
  b.action(RECSTORE_ACTION_RECORD, s.element);
  b.bytes(image, s.element);
  return b.send().result();
}

// Members of `set`, nothing of each, and of each member's owner in the second set (the row's
// `sets`) the row's fields; head order A or B.
uint32_t read_owner_field_via(const ViewRow& s, const void* key, void* list, dbv_client_t* client) {
  if (s.set_count != 1) return DBV_ERROR;
  return read_members_via(s, key, list, s.sets[0], nothing(), row_fields(s), false, client);
}
uint32_t read_owner_field_via_b(const ViewRow& s, const void* key, void* list, dbv_client_t* client) {
  if (s.set_count != 1) return DBV_ERROR;
  return read_members_via(s, key, list, s.sets[0], nothing(), row_fields(s), true, client);
}
// As read_owner_field_via with the owner's whole record (`owner` bytes) per member.
uint32_t read_owner_record_via(const ViewRow& s, const void* key, void* list, dbv_client_t* client) {
  if (s.set_count != 1) return DBV_ERROR;
  return read_members_via(s, key, list, s.sets[0], nothing(), record(s.owner_image), false, client);
}

uint32_t read_compound(const ViewRow& s, const void* key, const Part& self, const OwnerRead* owners,
                       size_t owner_count, const ListRead* lists, size_t list_count, uint16_t first_at, void* block,
                       dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!block) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read(b, s.key_field, s.key_width, key);
  append_part(b, self);
  append_owner_steps(b, owners, owner_count);
  b.u16(static_cast<uint16_t>(list_count));
  for (size_t i = 0; i < list_count; ++i) {
    append_member_step(b, lists[i].set, lists[i].second_set);
    append_list_actions(b, lists[i].second_set, lists[i].member, lists[i].owner);
  }
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  // First pass: check the answer's extent and note where each part lies.
  constexpr size_t kMaxSteps = 8;
  if (owner_count > kMaxSteps || list_count > kMaxSteps) return DBV_ERROR;
  AnswerReader check(a);
  if (!check.skip(8) || !read_part(check, self, nullptr) || !check.skip(2) ||
      !check_owner_steps(check, owners, owner_count) || !check.skip(2))
    return DBV_ERROR;
  uint32_t returned[kMaxSteps] = {};
  for (size_t i = 0; i < list_count; ++i) {
    const uint8_t* step = check.take(12);
    if (!step || !check.skip(lists[i].second_set ? 16 : 8)) return DBV_ERROR;
    returned[i] = platform::get_u16(step, 8);
    size_t each = list_element_size(lists[i].second_set, lists[i].member, lists[i].owner);
    if (!check.skip(each * returned[i])) return DBV_ERROR;
  }

  auto* out = static_cast<uint8_t*>(block);
  int32_t capacity = capacity_of(block);
  r.skip(8);
  read_part(r, self, out);
  r.skip(2);
  copy_owner_steps(r, owners, owner_count, out);
  r.skip(2);
  uint32_t offset = first_at;
  for (size_t i = 0; i < list_count; ++i) {
    const ListRead& l = lists[i];
    r.skip(12 + (l.second_set ? 16 : 8));
    uint32_t delivered = elements_that_fit(capacity, offset, l.element, returned[i]);
    for (uint32_t k = 0; k < returned[i]; ++k)
      read_list_element(r, l.second_set, l.member, l.owner, k < delivered ? out + offset + k * l.element : nullptr);
    platform::put_u32(out, l.not_delivered_at, returned[i] - delivered);
    platform::put_u32(out, l.delivered_at, delivered);
    platform::put_u32(out, l.offset_at, offset);
    offset += l.element * delivered;
  }
  return DBV_OK;
}

// Deletes the record unless it is still a member of one of the row's `sets` (member-of check).
uint32_t delete_if_unconnected(const ViewRow& s, const void* key, dbv_client_t* client) {
  return send_delete(s, key, {s.sets, s.set_count}, {}, {}, client);
}

// Creates a record from `image` and connects it under the owner whose key (the row's connect
// step) is `owner_key`.
uint32_t create_under_owner(const ViewRow& s, const void* image, const void* owner_key, dbv_client_t* client) {
  return view_create_connected(s, image, owner_key, client);
}

// The owner in `set` as a member list (order A) of at most one element of `owner` bytes: the
// owner step's found flag serves as the member count.
uint32_t read_owner_as_list(const ViewRow& s, const void* key, void* list, dbv_client_t* client) {
  if (!list) return client ? DBV_ERROR : DBV_NO_ANSWER;
  std::vector<uint8_t> local(4u + s.owner_image);
  OwnerRead o{s.set, record(s.owner_image, 4), 0};
  uint32_t result = read_owners(s, key, nothing(), &o, 1, local.data(), client);
  if (result != DBV_OK) return result;
  uint32_t found = platform::get_u32(local.data(), 0);
  auto* out = static_cast<uint8_t*>(list);
  uint32_t delivered = elements_that_fit(capacity_of(list), 16, s.owner_image, found);
  if (delivered) std::memcpy(out + 16, local.data() + 4, s.owner_image);
  put_member_head(out, found, delivered, false);
  return DBV_OK;
}

}  // namespace dbv::hand
