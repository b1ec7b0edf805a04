// Hand-written views of family 356 (dial-in accesses).
#include <cstring>

#include "dbx_schema.h"
#include "hand/shared.h"
#include "platform/bytes.h"

namespace dbv::hand {

// The access with its QoS data and its terminations in one block (capacity in bytes as a signed
// 16-bit value at 0): image at 4; per list at 60 and 72 the number that did not fit, the number
// stored and the offset of the list; QoS images from 84, then per termination its id and its
// `l12_rei` in 8 bytes (the last one not written). A block smaller than the 84-byte head is
// refused.
uint32_t get_wahlz_ass_div1(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  constexpr uint32_t kHead = 84;
  constexpr uint32_t kTermination = 8;
  constexpr uint16_t kQos = DBX__R35801_QOS_PH_IF_DATA_SIZE;
  constexpr size_t kTerminationValues = 8 + DBX__A35401_ID_LENGTH + 8 + DBX__C35401_L12_REI_LENGTH;
  if (!client) return DBV_NO_ANSWER;
  if (!block) return DBV_ERROR;
  auto* out = static_cast<uint8_t*>(block);
  int32_t capacity = capacity_of(out);
  if (capacity < static_cast<int32_t>(kHead)) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read(b, s.key_field, s.key_width, key);
  b.action(RECSTORE_ACTION_RECORD, s.image);
  b.u16(0);
  b.u16(2);
  append_member_step(b, DBX__S35601_WAHLZ_TO_QOS_PH);
  b.action(RECSTORE_ACTION_RECORD, kQos);
  append_member_step(b, DBX__S35602_WAHLZ_TO_L12_CT);
  b.action(RECSTORE_ACTION_FIELDS, 2);
  b.spec(DBX__A35401_ID, DBX__A35401_ID_LENGTH);
  b.spec(DBX__C35401_L12_REI, DBX__C35401_L12_REI_LENGTH);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  const uint8_t* image = nullptr;
  if (!r.skip(8) || !(image = r.take(s.image)) || !r.skip(2 + 2)) return DBV_ERROR;
  const size_t each[2] = {kQos, kTerminationValues};
  const uint32_t element[2] = {kQos, kTermination};
  uint32_t returned[2], stored[2], offset[2] = {kHead, 0};
  const uint8_t* members[2];
  for (int i = 0; i < 2; ++i) {
    const uint8_t* step = r.take(12);
    if (!step || !r.skip(8)) return DBV_ERROR;
    returned[i] = platform::get_u16(step, 8);
    if (i == 1) offset[1] = kHead + kQos * stored[0];
    stored[i] = elements_that_fit(capacity, offset[i], element[i], returned[i]);
    if (!(members[i] = r.take(each[i] * returned[i]))) return DBV_ERROR;
  }

  std::memcpy(out + 4, image, s.image);
  std::memcpy(out + kHead, members[0], static_cast<size_t>(kQos) * stored[0]);
  for (uint32_t k = 0; k < stored[1]; ++k) {
    const uint8_t* v = members[1] + k * kTerminationValues;
    uint8_t* at = out + offset[1] + k * kTermination;
    std::memcpy(at, v + 8, DBX__A35401_ID_LENGTH);
    std::memcpy(at + 4, v + 8 + DBX__A35401_ID_LENGTH + 8, DBX__C35401_L12_REI_LENGTH);
  }
  for (int i = 0; i < 2; ++i) {
    platform::put_u32(out, 60 + 12 * i, returned[i] - stored[i]);
    platform::put_u32(out, 64 + 12 * i, stored[i]);
    platform::put_u32(out, 68 + 12 * i, offset[i]);
  }
  return DBV_OK;
}

}  // namespace dbv::hand
