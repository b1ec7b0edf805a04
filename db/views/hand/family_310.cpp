// Hand-written views of family 310 (IP applications).
#include "dbx_schema.h"
#include "hand/shared.h"

namespace dbv::hand {

// One create request: the application from the block's first bytes and, as its second record,
// the additional data from the bytes behind it, connected under the new application in the
// row's set.
uint32_t crt_ip_appl_add1(const ViewRow& s, const void* block, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!block) return DBV_ERROR;
  const auto* in = static_cast<const uint8_t*>(block);
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_CREATE);
  start_create(b, s, in);
  b.head_u32(16, 1);
  b.head_u32(40, s.set);
  b.head_u32(44, DBX__R31201_IP_APP_ZUSATZ);
  b.head_u16(48, s.owner_image);
  b.bytes(in + s.image, s.owner_image);
  b.u16(0);
  return b.send().result();
}

}  // namespace dbv::hand
