// Hand-written views of family 012 (boards).
#include <cstring>

#include "pattern.h"
#include "platform/bytes.h"

namespace dbv::hand {

// The board's control section as a member list (order A) of at most one element: the owner
// step's found flag serves as the member count.
uint32_t get_bg_ass_stab(const ViewRow& s, const void* key, void* list, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!list) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read(b, s.key_field, s.key_width, key);
  b.action(RECSTORE_ACTION_NOTHING, 0);
  b.u16(1);
  b.u32(s.set);
  b.u32(0);
  b.action(RECSTORE_ACTION_RECORD, s.owner_image);
  b.u16(0);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  const uint8_t* step = nullptr;
  if (!r.skip(8 + 2) || !(step = r.take(8)) || !r.skip(8)) return DBV_ERROR;
  uint32_t found = platform::get_u16(step, 4) ? 1 : 0;
  const uint8_t* owner = found ? r.take(s.owner_image) : nullptr;
  if (found && !owner) return DBV_ERROR;
  auto* out = static_cast<uint8_t*>(list);
  int32_t capacity = static_cast<int16_t>(platform::get_u16(out, 0));
  uint32_t delivered = elements_that_fit(capacity, 16, s.owner_image, found);
  if (delivered) std::memcpy(out + 16, owner, s.owner_image);
  platform::put_u32(out, 4, found - delivered);
  platform::put_u32(out, 8, delivered);
  platform::put_u32(out, 12, 16);
  return DBV_OK;
}

}  // namespace dbv::hand
