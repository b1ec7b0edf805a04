// Hand-written views of family 013 (ports).
#include <cstring>

#include "hand/common.h"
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
  const ListRead lists[] = {
      {s.sets[0], 0, fields(&s.fields[0], 1), nothing(), s.fields[0].width, 4, 8, 12},
      {s.sets[1], 0, fields(&s.fields[1], 1), nothing(), s.fields[1].width, 16, 20, 24},
  };
  return read_compound(s, key, nothing(), nullptr, 0, lists, 2, 28, block, client);
}

}  // namespace dbv::hand
