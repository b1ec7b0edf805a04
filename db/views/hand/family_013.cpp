// Hand-written views of family 013 (ports).
#include <cstring>

#include "pattern.h"
#include "platform/bytes.h"

namespace dbv::hand {

// The port's image and its layer-2 services. Block: i16 capacity at 0, the port's image at 2,
// not delivered at 124, delivered at 128, 136 at 132, the services' images from 136.
uint32_t get_anschl_ass_l2(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  constexpr uint32_t kHead = 136;
  if (!client) return DBV_NO_ANSWER;
  if (!block) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read_with_list(b, s, key, s.image, s.set);
  b.action(RECSTORE_ACTION_RECORD, s.owner_image);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  const uint8_t* image = nullptr;
  uint32_t returned = 0;
  if (!take_list_head(r, s.image, 0, &image, &returned)) return DBV_ERROR;
  auto* out = static_cast<uint8_t*>(block);
  uint32_t delivered = elements_that_fit(capacity_of(out), kHead, s.owner_image, returned);
  const uint8_t* members = r.take(static_cast<size_t>(s.owner_image) * delivered);
  if (!members) return DBV_ERROR;
  std::memcpy(out + 2, image, s.image);
  platform::put_u32(out, 124, returned - delivered);
  platform::put_u32(out, 128, delivered);
  platform::put_u32(out, 132, kHead);
  std::memcpy(out + kHead, members, static_cast<size_t>(s.owner_image) * delivered);
  return DBV_OK;
}

// The identifiers of the port's terminals and of its lines, two member lists in one block with a
// 28-byte head (see the view table row). Terminal identifiers that do not fit are skipped in the
// answer before the lines are read.
uint32_t get_anschl_ass_eg_l(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  constexpr uint32_t kHead = 28;
  if (!client) return DBV_NO_ANSWER;
  if (!block) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read(b, s.key_field, s.key_width, key);
  b.action(RECSTORE_ACTION_NOTHING, 0);
  b.u16(0);
  b.u16(2);
  for (int i = 0; i < 2; ++i) {
    append_member_step(b, s.sets[i]);
    append_field_specs(b, &s.fields[i], 1);
  }
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  auto* out = static_cast<uint8_t*>(block);
  int32_t capacity = capacity_of(out);
  uint32_t returned[2], delivered[2], offset[2];
  const uint8_t* values[2];
  offset[0] = kHead;
  if (!r.skip(8 + 2 + 2)) return DBV_ERROR;
  for (int i = 0; i < 2; ++i) {
    const uint8_t* step = r.take(12);
    if (!step || !r.skip(8)) return DBV_ERROR;
    uint32_t each = 8u + s.fields[i].width;
    returned[i] = platform::get_u16(step, 8);
    if (i == 1) offset[1] = kHead + s.fields[0].width * delivered[0];
    delivered[i] = elements_that_fit(capacity, offset[i], s.fields[i].width, returned[i]);
    values[i] = r.take(static_cast<size_t>(each) * returned[i]);
    if (!values[i]) return DBV_ERROR;
  }
  for (int i = 0; i < 2; ++i) {
    uint32_t each = 8u + s.fields[i].width;
    for (uint32_t k = 0; k < delivered[i]; ++k)
      std::memcpy(out + offset[i] + k * s.fields[i].width, values[i] + k * each + 8, s.fields[i].width);
    platform::put_u32(out, 4 + 12 * i, returned[i] - delivered[i]);
    platform::put_u32(out, 8 + 12 * i, delivered[i]);
    platform::put_u32(out, 12 + 12 * i, offset[i]);
  }
  return DBV_OK;
}

}  // namespace dbv::hand
