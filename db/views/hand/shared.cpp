// Hand-written views that rows of several families name, beside those of common.cpp: owners read
// with more bytes asked than delivered, finds into a list with the 12-byte head, downloads with
// the record's own fields and owner fields, member lists behind the record's own image, reads
// with the first member, deletes with dependents and check lists, and creates whose image lies
// at byte 4 of a block behind the owner's key. Each takes its constants from its row.
#include <cstring>
#include <vector>

#include "hand/shared.h"
#include "platform/bytes.h"

namespace dbv::hand {
namespace {

// A field of the row's own record (field constants are the record index times 1000 plus the
// position; record type constants are 10000 plus the index).
bool own_field(const ViewRow& s, const RowField& f) { return f.field / 1000 == s.record - 10000; }

// The member action of a list: the row's fields, else the member's whole image.
void append_member_action(EntryBuilder& b, const ViewRow& s) {
  if (s.field_count)
    append_field_specs(b, s.fields, s.field_count);
  else
    b.action(RECSTORE_ACTION_RECORD, s.owner_image);
}

// Copies `delivered` members of the answer into `out`, one element of `element` bytes each:
// field values at their offsets, or the first bytes of each image. False on a short answer.
bool copy_members(AnswerReader& r, const ViewRow& s, uint32_t delivered, uint32_t element, uint8_t* out) {
  size_t each = s.field_count ? field_values_size(s.fields, s.field_count) : s.owner_image;
  if (r.remaining() < each * delivered) return false;
  for (uint32_t i = 0; i < delivered; ++i) {
    uint8_t* at = out + static_cast<size_t>(i) * element;
    if (s.field_count) {
      read_field_values(r, s.fields, s.field_count, at);
    } else {
      const uint8_t* image = r.take(s.owner_image);
      std::memcpy(at, image, s.owner_image < element ? s.owner_image : element);
    }
  }
  return true;
}

// Element size of a member list row: `elem`, else the member's image.
uint32_t member_element(const ViewRow& s) { return s.element ? s.element : s.owner_image; }

// Reads the record's owner in the row's set without the record itself. Calls `done(found, data)`
// with the owner's data (the row's fields or its image) on result 0.
template <typename Done>
uint32_t read_owner(const ViewRow& s, const void* key, dbv_client_t* client, Done done) {
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read(b, s.key_field, s.key_width, key);
  b.action(RECSTORE_ACTION_NOTHING, 0);
  b.u16(1);
  b.u32(s.set);
  b.u32(0);
  append_member_action(b, s);
  b.u16(0);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  const uint8_t* step = nullptr;
  if (!r.skip(8 + 2) || !(step = r.take(8)) || !r.skip(8)) return DBV_ERROR;
  bool found = static_cast<int16_t>(platform::get_u16(step, 4)) != 0;
  size_t size = s.field_count ? field_values_size(s.fields, s.field_count) : s.owner_image;
  if (found && r.remaining() < size) return DBV_ERROR;
  return done(found, r);
}

// Finds records by equal key (op 12) or by a key range (op 11) and stores their whole images
// into a list with the 12-byte head (count at 4, 12 at 8).
uint32_t find_records(const ViewRow& s, const void* lower, const void* upper, void* list, int32_t flag,
                      dbv_client_t* client) {
  constexpr uint32_t head = 12;
  if (!client) return DBV_NO_ANSWER;
  if (!list) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, upper ? RECSTORE_OP_KEY_RANGE : RECSTORE_OP_EQUAL_KEYS);
  start_scan(b, s, lower, flag != 0);
  if (upper) b.bytes(upper, s.key_width);
  b.action(RECSTORE_ACTION_RECORD, s.image);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  auto* out = static_cast<uint8_t*>(list);
  uint32_t returned = r.head_u16(28);
  uint32_t delivered = 0;
  if (!r.skip(8) || !copy_images(r, out, head, s.image, returned, &delivered)) return DBV_ERROR;
  platform::put_u32(out, 4, delivered);
  platform::put_u32(out, 8, head);
  return DBV_OK;
}

// The record's own image at `image_at`, then three counters at the next multiple of 4 (members
// that did not fit, members stored, offset of the first member) and the members behind them.
// A block too small for the image and the counters is refused: nothing is written beyond it.
uint32_t members_with_image(const ViewRow& s, const void* key, void* block, uint32_t image_at,
                            dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!block) return DBV_ERROR;
  auto* out = static_cast<uint8_t*>(block);
  uint32_t counters = (image_at + s.image + 3u) & ~3u;
  uint32_t first = counters + 12;
  int32_t capacity = capacity_of(out);
  if (capacity < static_cast<int32_t>(first)) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read_with_list(b, s, key, s.image, s.set);
  append_member_action(b, s);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  const uint8_t* image = nullptr;
  uint32_t returned = 0;
  if (!take_list_head(r, s.image, 0, &image, &returned)) return DBV_ERROR;
  uint32_t element = member_element(s);
  uint32_t delivered = elements_that_fit(capacity, first, element, returned);
  if (!copy_members(r, s, delivered, element, out + first)) return DBV_ERROR;
  std::memcpy(out + image_at, image, s.image);
  platform::put_u32(out, counters, returned - delivered);
  platform::put_u32(out, counters + 4, delivered);
  platform::put_u32(out, counters + 8, first);
  return DBV_OK;
}

}  // namespace

// Found word at 0 and, when the record has an owner in the row's set, the first `elem` bytes of
// the owner's image at 4 (the request asks for `owner` bytes, which may be more).
uint32_t owner_found(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!out || s.field_count) return DBV_ERROR;
  return read_owner(s, key, client, [&](bool found, AnswerReader& r) {
    auto* o = static_cast<uint8_t*>(out);
    uint32_t deliver = s.element && s.element < s.owner_image ? s.element : s.owner_image;
    if (found) std::memcpy(o + 4, r.take(s.owner_image), deliver);
    platform::put_u32(o, 0, found ? 1 : 0);
    return static_cast<uint32_t>(DBV_OK);
  });
}

uint32_t find_equal_12(const ViewRow& s, const void* key, void* list, int32_t flag, dbv_client_t* client) {
  return find_records(s, key, nullptr, list, flag, client);
}

uint32_t find_range_12(const ViewRow& s, const void* lower, const void* upper, void* list, int32_t flag,
                       dbv_client_t* client) {
  if (!upper) return client ? DBV_ERROR : DBV_NO_ANSWER;
  return find_records(s, lower, upper, list, flag, client);
}

// Key-order download with one owner step per record. Each element of `elem` bytes holds the
// record's image at 0 (or its own fields of the row at their offsets), a 32-bit found word
// right before the first owner field and the owner's fields of the row at their offsets; the
// owner fields are zero when the record has no owner. Other bytes of an element stay as they were.
uint32_t dld_with_owner(const ViewRow& s, const void* start_key, void* list, int32_t count, int32_t mode,
                        dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!list) return DBV_ERROR;
  std::vector<RowField> own, owner;
  for (uint16_t i = 0; i < s.field_count; ++i) (own_field(s, s.fields[i]) ? own : owner).push_back(s.fields[i]);
  if (owner.empty() || owner.front().offset < 4) return DBV_ERROR;
  uint32_t flag_at = owner.front().offset - 4u;

  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_KEY_ORDER_LIST);
  start_download(b, s, start_key, count, mode);
  if (own.empty())
    b.action(RECSTORE_ACTION_RECORD, s.image);
  else
    append_field_specs(b, own.data(), static_cast<uint16_t>(own.size()));
  b.u16(1);
  b.u32(s.set);
  b.u32(0);
  append_field_specs(b, owner.data(), static_cast<uint16_t>(owner.size()));
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  auto* out = static_cast<uint8_t*>(list);
  uint32_t returned = r.head_u16(28);
  uint32_t delivered = elements_that_fit(capacity_of(out), 12, s.element, returned);
  if (!r.skip(8 + 2)) return DBV_ERROR;
  // Fill a copy of the caller's elements so that a short answer changes nothing.
  std::vector<uint8_t> elements(out + 12, out + 12 + static_cast<size_t>(s.element) * delivered);
  size_t owner_size = field_values_size(owner.data(), static_cast<uint16_t>(owner.size()));
  for (uint32_t i = 0; i < delivered; ++i) {
    uint8_t* at = elements.data() + static_cast<size_t>(i) * s.element;
    if (own.empty()) {
      if (!r.read(at, s.image)) return DBV_ERROR;
    } else if (!read_field_values(r, own.data(), static_cast<uint16_t>(own.size()), at)) {
      return DBV_ERROR;
    }
    const uint8_t* step = r.take(8);
    if (!step || !r.skip(8)) return DBV_ERROR;
    bool found = static_cast<int16_t>(platform::get_u16(step, 4)) != 0;
    platform::put_u32(at, flag_at, found ? 1 : 0);
    if (found) {
      if (r.remaining() < owner_size) return DBV_ERROR;
      read_field_values(r, owner.data(), static_cast<uint16_t>(owner.size()), at);
    } else {
      for (const RowField& f : owner) std::memset(at + f.offset, 0, f.width);
    }
  }
  std::memcpy(out + 12, elements.data(), elements.size());
  platform::put_u32(out, 4, delivered);
  platform::put_u32(out, 8, 12);
  return DBV_OK;
}

uint32_t members_with_image_at2(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  return members_with_image(s, key, block, 2, client);
}

uint32_t members_with_image_at4(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  return members_with_image(s, key, block, 4, client);
}

// The record's image at 0, the number of its members in the row's set as a 32-bit word at the
// next multiple of 4 and, when there is one, the first member's image right behind it.
uint32_t read_with_first_member(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!out) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read_with_list(b, s, key, s.image, s.set);
  b.action(RECSTORE_ACTION_RECORD, s.owner_image);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  const uint8_t* image = nullptr;
  uint32_t members = 0;
  if (!take_list_head(r, s.image, 0, &image, &members)) return DBV_ERROR;
  const uint8_t* member = members ? r.take(s.owner_image) : nullptr;
  if (members && !member) return DBV_ERROR;
  auto* o = static_cast<uint8_t*>(out);
  uint32_t count_at = (s.image + 3u) & ~3u;
  std::memcpy(o, image, s.image);
  platform::put_u32(o, count_at, members);
  if (member) std::memcpy(o + count_at + 4, member, s.owner_image);
  return DBV_OK;
}

// Deletes the members in each set of the row, then the record; refused with 5 while the record
// owns members in the row's `set` (when it names one).
uint32_t delete_with_members(const ViewRow& s, const void* key, dbv_client_t* client) {
  return send_delete(s, key, {}, {&s.set, s.set ? 1u : 0u}, {s.sets, s.set_count}, client);
}

// As delete_with_members, but refused while the record is a member in the row's `set`.
uint32_t delete_member_checked(const ViewRow& s, const void* key, dbv_client_t* client) {
  return send_delete(s, key, {&s.set, s.set ? 1u : 0u}, {}, {s.sets, s.set_count}, client);
}

// The argument block holds the owner's key from its start and the record's image from byte 4;
// the row's connect offset says where the owner's key lies in the block.
uint32_t create_from_block(const ViewRow& s, const void* block, dbv_client_t* client) {
  if (!block || !s.connect) return client ? DBV_ERROR : DBV_NO_ANSWER;
  const auto* in = static_cast<const uint8_t*>(block);
  return view_create_connected(s, in + 4, in + s.connect->image_offset, client);
}

}  // namespace dbv::hand
