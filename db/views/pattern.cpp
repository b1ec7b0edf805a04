#include "pattern.h"

#include <cstring>

#include "platform/bytes.h"

namespace dbv {
namespace {

// Null client blocks get the no-answer result: nothing was sent.
#define DBV_REQUIRE_CLIENT(client) \
  if (!(client)) return DBV_NO_ANSWER

// Bytes of one record's data in an answer: field list or whole image.
size_t element_data_size(const ViewRow& s) {
  return s.field_count == 0 ? s.image : field_values_size(s.fields, s.field_count);
}

void append_field_specs(EntryBuilder& b, const ViewRow& s) { append_field_specs(b, s.fields, s.field_count); }

// Writes the head of a dbv_list_t (12 bytes).
void put_list_head(uint8_t* list, uint32_t delivered) {
  platform::put_u32(list, 4, delivered);
  platform::put_u32(list, 8, 12);
}

// The delete member steps: their count, then per set the set, two reserved words and an empty
// record action; a request with any marks itself as a multi-step one.
void append_cascade(EntryBuilder& b, SetList cascade) {
  b.u16(static_cast<uint16_t>(cascade.count));
  for (size_t i = 0; i < cascade.count; ++i) {
    b.u32(cascade.sets[i]);
    b.u32(0);
    b.u32(0);  // reserved, no check lists
    b.action(RECSTORE_ACTION_RECORD, 0);
  }
  if (cascade.count) b.head_u32(16, 1);
}

}  // namespace

int32_t capacity_of(const void* block) { return static_cast<int16_t>(platform::get_u16(block, 0)); }

size_t field_values_size(const RowField* fields, uint16_t count) {
  size_t n = 0;
  for (uint16_t i = 0; i < count; ++i) n += 8 + fields[i].width;
  return n;
}

void append_field_specs(EntryBuilder& b, const RowField* fields, uint16_t count) {
  b.action(RECSTORE_ACTION_FIELDS, count);
  for (uint16_t i = 0; i < count; ++i) b.fspec(fields[i].field, fields[i].width);
}

void start_keyed_write(EntryBuilder& b, const ViewRow& s, const void* key) {
  b.head_u32(20, s.key_field);
  b.head_u16(24, s.key_width);
  b.bytes(key, s.key_width);
}

void start_create(EntryBuilder& b, const ViewRow& s, const void* image) {
  b.head_u32(8, DBV_ERROR);
  b.head_u32(28, s.record);
  b.head_u16(32, s.image);
  b.bytes(image, s.image);
}

void append_connect_step(EntryBuilder& b, uint32_t set, uint32_t owner_key_field, uint16_t owner_key_width,
                         const void* owner_key) {
  b.u32(set);
  b.u32(owner_key_field);
  b.u16(owner_key_width);
  b.u16(0);
  b.bytes(owner_key, owner_key_width);
}

void append_connect_step(EntryBuilder& b, const RowConnect& c, const void* owner_key) {
  append_connect_step(b, c.set, c.owner_key_field, c.owner_key_width, owner_key);
}

void append_member_step(EntryBuilder& b, uint32_t set, uint32_t second_set) {
  b.u32(second_set);
  b.u32(set);
  b.u32(0);
}

void start_download(EntryBuilder& b, const ViewRow& s, const void* start_key, int32_t count, int32_t mode) {
  b.head_u32(16, s.key_field);
  b.head_u16(20, s.key_width);
  b.head_u32(24, static_cast<uint32_t>(mode));
  b.head_u16(42, static_cast<uint16_t>(count < 0 ? 0 : count > 0xFFFF ? 0xFFFF : count));
  if (mode == 1 || mode == 3) b.bytes(start_key, s.key_width);
}

void start_scan(EntryBuilder& b, const ViewRow& s, const void* key, bool all) {
  b.head_u32(16, s.key_field);
  b.head_u16(20, s.key_width);
  b.head_u32(24, all ? 1 : 0);
  b.bytes(key, s.key_width);
}

void start_filtered_members(EntryBuilder& b, const ViewRow& s, const void* key, uint32_t field, uint16_t width,
                            const void* value) {
  start_scan(b, s, key, true);
  b.head_u32(32, s.set);
  b.head_u32(36, field);
  b.head_u16(40, width);
  b.bytes(value, width);
}

void start_member_update(EntryBuilder& b, const ViewRow& s, const void* key) {
  b.head_u32(8, DBV_ERROR);
  b.head_u32(16, 1);
  start_keyed_write(b, s, key);
  b.action(RECSTORE_ACTION_NOTHING, 0);
  b.u16(0);
  b.u16(1);
  append_member_step(b, s.set);
}

void start_read_with_list(EntryBuilder& b, const ViewRow& s, const void* key, uint16_t image, uint32_t set,
                          uint32_t second_set) {
  start_read(b, s.key_field, s.key_width, key);
  if (image)
    b.action(RECSTORE_ACTION_RECORD, image);
  else
    b.action(RECSTORE_ACTION_NOTHING, 0);
  b.u16(0);
  b.u16(1);
  append_member_step(b, set, second_set);
}

bool take_list_head(AnswerReader& r, uint16_t image, uint32_t second_set, const uint8_t** record, uint32_t* members) {
  const uint8_t* data = nullptr;
  const uint8_t* step = nullptr;
  if (!r.skip(8) || !(data = r.take(image)) || !r.skip(2 + 2) || !(step = r.take(12)) || !r.skip(second_set ? 16 : 8))
    return false;
  if (record) *record = data;
  *members = platform::get_u16(step, 8);
  return true;
}

void start_read_with_owner(EntryBuilder& b, const ViewRow& s, const void* key, uint16_t image, uint32_t set,
                           uint16_t owner_image) {
  start_read(b, s.key_field, s.key_width, key);
  b.action(RECSTORE_ACTION_RECORD, image);
  b.u16(1);
  b.u32(set);
  b.u32(0);
  b.action(RECSTORE_ACTION_RECORD, owner_image);
  b.u16(0);
}

bool take_with_owner(AnswerReader& r, uint16_t image, uint16_t owner_image, const uint8_t** record, int32_t* found,
                     const uint8_t** owner) {
  const uint8_t* step = nullptr;
  if (!r.skip(8) || !(*record = r.take(image)) || !r.skip(2) || !(step = r.take(8)) || !r.skip(8)) return false;
  *found = static_cast<int16_t>(platform::get_u16(step, 4));
  *owner = nullptr;
  return !*found || (*owner = r.take(owner_image)) != nullptr;
}

namespace {

// Sends a read of the row's fields of every member of the record found by `key` in the row's set.
Answer read_member_fields(const ViewRow& s, const void* key, dbv_client_t* client) {
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read_with_list(b, s, key, 0, s.set);
  append_field_specs(b, s);
  return b.send();
}

}  // namespace

void put_member_head(uint8_t* list, uint32_t returned, uint32_t delivered, bool order_b) {
  platform::put_u32(list, order_b ? 8 : 4, returned - delivered);
  platform::put_u32(list, order_b ? 4 : 8, delivered);
  platform::put_u32(list, 12, 16);
}

bool copy_images(AnswerReader& r, uint8_t* list, uint32_t head, uint32_t size, uint32_t returned, uint32_t* delivered) {
  uint32_t n = elements_that_fit(capacity_of(list), head, size, returned);
  const uint8_t* images = r.take(static_cast<size_t>(size) * n);
  if (!images) return false;
  std::memcpy(list + head, images, static_cast<size_t>(size) * n);
  *delivered = n;
  return true;
}

ViewRow one_field_row(const ViewRow& s, uint32_t key_field, uint16_t key_width, const RowField& f) {
  ViewRow row = s;
  row.key_field = key_field;
  row.key_width = key_width;
  row.fields = &f;
  row.field_count = 1;
  return row;
}

uint32_t send_delete(const ViewRow& s, const void* key, SetList member_of, SetList owner_of, SetList cascade,
                     dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_DELETE);
  start_keyed_write(b, s, key);
  b.head_u8(26, static_cast<uint8_t>(member_of.count));
  b.head_u8(27, static_cast<uint8_t>(owner_of.count));
  for (size_t i = 0; i < member_of.count; ++i) b.u32(member_of.sets[i]);
  for (size_t i = 0; i < owner_of.count; ++i) b.u32(owner_of.sets[i]);
  b.action(RECSTORE_ACTION_RECORD, s.image);
  b.u16(0);
  append_cascade(b, cascade);
  return b.send().result();
}

uint32_t view_create_connected(const ViewRow& s, const void* image, const void* owner_key, dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  if (!image || !owner_key || !s.connect) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_CREATE);
  start_create(b, s, image);
  b.head_u32(16, 1);
  b.u16(1);
  append_connect_step(b, *s.connect, owner_key);
  return b.send().result();
}

uint32_t elements_that_fit(int32_t capacity, uint32_t head, uint32_t element, uint32_t count) {
  if (capacity <= static_cast<int32_t>(head) || element == 0) return 0;
  uint32_t room = (static_cast<uint32_t>(capacity) - head) / element;
  return count < room ? count : room;
}

bool read_field_values(AnswerReader& r, const RowField* fields, uint16_t count, uint8_t* element) {
  // Check the whole element first, so that a short answer leaves the caller's bytes alone.
  if (r.remaining() < field_values_size(fields, count)) return false;
  for (uint16_t i = 0; i < count; ++i) {
    r.skip(8);
    r.read(element + fields[i].offset, fields[i].width);
  }
  return true;
}

void start_read(EntryBuilder& b, uint32_t key_field, uint16_t key_width, const void* key) {
  b.head_u32(16, key_field);
  b.head_u16(20, key_width);
  b.bytes(key, key_width);
}

uint32_t view_create(const ViewRow& s, const void* image, dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  if (s.connect && image)
    return view_create_connected(s, image, static_cast<const uint8_t*>(image) + s.connect->image_offset, client);
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_CREATE);
  start_create(b, s, image);
  b.u16(0);
  return b.send().result();
}

uint32_t view_read(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  if (!out) return DBV_ERROR;
  // The most common read of all: when the entry below would be sent, the engine answers it
  // without the entry if it can. Key, record action and the two step counts follow the header.
  uint32_t result = DBV_OK;
  if ((key || !s.key_width) && entry_would_send(client, RECSTORE_OP_READ, s.key_width + 8u + 4u)) {
    mark_view(client, s.family, s.operation, s.state_write);
    if (read_image_by_key(client, s.key_field, key, s.key_width, out, s.image, &result)) return result;
  }
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read(b, s.key_field, s.key_width, key);
  b.action(RECSTORE_ACTION_RECORD, s.image);
  b.u16(0);
  b.u16(0);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();
  const uint8_t* image = r.skip(8) ? r.take(s.image) : nullptr;
  if (!image) return DBV_ERROR;
  std::memcpy(out, image, s.image);
  return DBV_OK;
}

uint32_t view_read_fields(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  if (!out) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read(b, s.key_field, s.key_width, key);
  append_field_specs(b, s);
  b.u16(0);
  b.u16(0);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();
  if (!r.skip(8) || !read_field_values(r, s.fields, s.field_count, static_cast<uint8_t*>(out))) return DBV_ERROR;
  return DBV_OK;
}

uint32_t view_update(const ViewRow& s, const void* key, const void* image, dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_UPDATE);
  b.head_u32(8, DBV_ERROR);
  start_keyed_write(b, s, key);
  b.action(RECSTORE_ACTION_RECORD, s.image);
  b.bytes(image, s.image);
  b.u16(0);
  b.u16(0);
  return b.send().result();
}

uint32_t view_update_fields(const ViewRow& s, const void* key, const void* values, dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  if (!values) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_UPDATE);
  b.head_u32(8, DBV_ERROR);
  start_keyed_write(b, s, key);
  b.action(RECSTORE_ACTION_FIELDS, s.field_count);
  for (uint16_t i = 0; i < s.field_count; ++i)
    b.spec_value(s.fields[i].field, s.fields[i].width, static_cast<const uint8_t*>(values) + s.fields[i].offset);
  b.u16(0);
  b.u16(0);
  return b.send().result();
}

uint32_t view_delete(const ViewRow& s, const void* key, dbv_client_t* client) {
  return send_delete(s, key, {}, {s.sets, s.set_count}, {}, client);
}

uint32_t view_delete_members(const ViewRow& s, const void* key, dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_DELETE);
  start_keyed_write(b, s, key);
  b.action(RECSTORE_ACTION_NOTHING, 0);
  b.u16(0);
  append_cascade(b, {s.sets, s.set_count});
  return b.send().result();
}

uint32_t view_download(const ViewRow& s, const void* start_key, void* list, int32_t count, int32_t mode,
                       dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  if (!list) return DBV_ERROR;
  // Ask for no more records than the caller's list can take: the engine would read the rest
  // only for the view to drop them, and the next call to read them again.
  uint32_t element = s.element ? s.element : s.image;
  if (count > 0) {
    uint32_t fit = elements_that_fit(capacity_of(list), 12, element, static_cast<uint32_t>(count));
    if (fit > 0) count = static_cast<int32_t>(fit);
  }
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_KEY_ORDER_LIST);
  start_download(b, s, start_key, count, mode);
  if (s.field_count)
    append_field_specs(b, s);
  else
    b.action(RECSTORE_ACTION_RECORD, s.image);
  b.u16(0);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  uint32_t returned = r.head_u16(28);
  uint32_t delivered = elements_that_fit(capacity_of(list), 12, element, returned);
  if (!r.skip(8 + 2)) return DBV_ERROR;
  auto* out = static_cast<uint8_t*>(list);
  if (s.field_count) {
    // Field values land at their element offsets; check the answer's extent first.
    size_t data = element_data_size(s);
    if (r.remaining() < data * delivered) return DBV_ERROR;
    for (uint32_t i = 0; i < delivered; ++i)
      read_field_values(r, s.fields, s.field_count, out + 12 + i * element);
  } else {
    const uint8_t* images = r.take(static_cast<size_t>(s.image) * delivered);
    if (!images) return DBV_ERROR;
    std::memcpy(out + 12, images, static_cast<size_t>(s.image) * delivered);
  }
  put_list_head(out, delivered);
  return DBV_OK;
}

uint32_t view_read_members(const ViewRow& s, const void* key, void* list, dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  if (!list) return DBV_ERROR;
  Answer a = read_member_fields(s, key, client);
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  uint32_t returned = 0;
  if (!take_list_head(r, 0, 0, nullptr, &returned)) return DBV_ERROR;
  uint32_t delivered = elements_that_fit(capacity_of(list), 16, s.element, returned);
  if (r.remaining() < element_data_size(s) * delivered) return DBV_ERROR;
  auto* out = static_cast<uint8_t*>(list);
  for (uint32_t i = 0; i < delivered; ++i) read_field_values(r, s.fields, s.field_count, out + 16 + i * s.element);
  put_member_head(out, returned, delivered, false);
  return DBV_OK;
}

uint32_t view_update_members(const ViewRow& s, const void* key, const void* values, dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  if (!values) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_UPDATE);
  start_member_update(b, s, key);
  b.action(RECSTORE_ACTION_FIELDS, s.field_count);
  for (uint16_t i = 0; i < s.field_count; ++i)
    b.spec_value(s.fields[i].field, s.fields[i].width, static_cast<const uint8_t*>(values) + s.fields[i].offset);
  return b.send().result();
}

uint32_t view_connect(const ViewRow& s, const void* key1, const void* key2, dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  const void* record_key = s.record_arg == 2 ? key2 : key1;
  const void* owner_key = s.record_arg == 2 ? key1 : key2;
  const RowConnect& c = *s.connect;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_CREATE);
  b.head_u32(8, DBV_ERROR);
  b.head_u32(16, 1);
  start_keyed_write(b, s, record_key);
  b.u16(1);
  append_connect_step(b, c, owner_key);
  return b.send().result();
}

uint32_t view_disconnect(const ViewRow& s, const void* key, dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_DISCONNECT);
  start_keyed_write(b, s, key);
  b.u16(1);
  b.u32(s.set);
  b.zeros(8);
  b.u16(0);
  return b.send().result();
}

uint32_t view_read_with_owner(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  if (!out) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read_with_owner(b, s, key, s.image, s.set, s.owner_image);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  const uint8_t* image = nullptr;
  const uint8_t* owner = nullptr;
  int32_t found = 0;
  if (!take_with_owner(r, s.image, s.owner_image, &image, &found, &owner)) return DBV_ERROR;
  auto* o = static_cast<uint8_t*>(out);
  std::memcpy(o + 4, image, s.image);
  platform::put_u32(o, 0, static_cast<uint32_t>(found));
  if (owner) std::memcpy(o + 4 + s.image, owner, s.owner_image);
  return DBV_OK;
}

uint32_t view_read_member_field(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  DBV_REQUIRE_CLIENT(client);
  if (!out) return DBV_ERROR;
  Answer a = read_member_fields(s, key, client);
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  uint32_t members = 0;
  if (!take_list_head(r, 0, 0, nullptr, &members)) return DBV_ERROR;
  if (static_cast<int16_t>(members) <= 0) return DBV_NOT_CONNECTED;
  if (!read_field_values(r, s.fields, s.field_count, static_cast<uint8_t*>(out))) return DBV_ERROR;
  return DBV_OK;
}

}  // namespace dbv
