// Hand-written views of family 091 (telephone book).
#include <cstring>

#include "pattern.h"
#include "platform/bytes.h"

namespace dbv::hand {

// The telephone-book name of a call number: the 32-byte buffer is cleared first, whatever the
// outcome; on result 0 it holds the found word at 0 and, when found, the name's image at 4. The
// call number's own image is read in the same request but not handed on.
uint32_t get_name_ass_rnr(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!out) return DBV_ERROR;
  auto* o = static_cast<uint8_t*>(out);
  std::memset(o, 0, 4u + s.owner_image);
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read_with_owner(b, s, key, s.image, s.set, s.owner_image);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  const uint8_t* image = nullptr;  // read, not handed on
  const uint8_t* name = nullptr;
  int32_t found = 0;
  if (!take_with_owner(r, s.image, s.owner_image, &image, &found, &name)) return DBV_ERROR;
  platform::put_u32(o, 0, found ? 1 : 0);
  if (name) std::memcpy(o + 4, name, s.owner_image);
  return DBV_OK;
}

}  // namespace dbv::hand
