// Hand-written views of family 353 (routes).
#include <array>
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "hand/shared.h"
#include "platform/bytes.h"

namespace dbv::hand {

// The route's image at 0, a 32-bit found word behind it and, when found, its router's image.
uint32_t get_route_ass_router(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!out) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read_with_owner(b, s, key, s.image, s.set, s.owner_image);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  const uint8_t* image = nullptr;
  const uint8_t* router = nullptr;
  int32_t found = 0;
  if (!take_with_owner(r, s.image, s.owner_image, &image, &found, &router)) return DBV_ERROR;
  auto* o = static_cast<uint8_t*>(out);
  std::memcpy(o, image, s.image);
  platform::put_u32(o, s.image, found ? 1 : 0);
  if (router) std::memcpy(o + s.image + 4, router, s.owner_image);
  return DBV_OK;
}

// Changes one field of the route found by its `ziel` key through the engine's route update
// (user function 34). The row's field names what changes: the route status takes the caller's
// whole route image, the backup gateway its 4-byte value. The function answers a 4-byte code:
// 0 done, 2 no such route; an engine that answers without it counts as no answer.
uint32_t set_route_by_function(const ViewRow& s, const void* key, const void* values, dbv_client_t* client) {
  constexpr uint32_t kFunction = 34;
  constexpr uint16_t kKeyAt = 20, kImageAt = 28, kFieldsAt = 56, kInput = 60;
  if (!client) return DBV_NO_ANSWER;
  if (!key || !values || s.field_count != 1) return DBV_ERROR;
  bool whole_image = s.fields[0].field == DBX__A35301_STATUS;
  std::array<uint8_t, kInput> input{};
  platform::put_u32(input.data(), 0, 2);
  platform::put_u32(input.data(), 4, DBX__C35301_ZIEL);
  platform::put_u16(input.data(), 8, kKeyAt);
  platform::put_u16(input.data(), 10, kImageAt);
  platform::put_u16(input.data(), 12, kFieldsAt);
  platform::put_u16(input.data(), 14, 1);
  platform::put_u16(input.data(), 16, 100);
  input[19] = whole_image ? 1 : 0;
  std::memcpy(input.data() + kKeyAt, key, DBX__C35301_ZIEL_LENGTH);
  if (whole_image)
    std::memcpy(input.data() + kImageAt, values, DBX__R35301_ROUTEN_SIZE);
  else
    std::memcpy(input.data() + kImageAt + DBX__A35301_BACKUP_GATEWAY_OFFSET, values, DBX__A35301_BACKUP_GATEWAY_LENGTH);
  platform::put_u32(input.data(), kFieldsAt, s.fields[0].field);

  std::array<uint8_t, 4096> output{};
  uint32_t length = kInput;
  uint32_t result = dbv__user_function(client, kFunction, input.data(), output.data(), &length);
  if (result != DBV_OK) return result;
  if (length < 4) return DBV_NO_ANSWER;
  switch (platform::get_u32(output.data(), 0)) {
    case 0:
      return DBV_OK;
    case 2:
      return DBV_NOT_FOUND;
    default:
      return DBV_ERROR;
  }
}

}  // namespace dbv::hand
