// Hand-written views of family 352 (routers).
#include "hand/shared.h"

namespace dbv::hand {

// One update request: the router's field (the row's first) from value byte 0, then the same
// field of every termination of the router (the row's second field) from value byte 1.
uint32_t set_router_stat_ass_l12(const ViewRow& s, const void* key, const void* values, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!values || s.field_count != 2) return DBV_ERROR;
  const auto* v = static_cast<const uint8_t*>(values);
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_UPDATE);
  b.head_u32(8, DBV_ERROR);
  b.head_u32(16, 1);
  start_keyed_write(b, s, key);
  b.action(RECSTORE_ACTION_FIELDS, 1);
  b.spec_value(s.fields[0].field, s.fields[0].width, v + s.fields[0].offset);
  b.u16(0);
  b.u16(1);
  append_member_step(b, s.set);
  b.action(RECSTORE_ACTION_FIELDS, 1);
  b.spec_value(s.fields[1].field, s.fields[1].width, v + s.fields[1].offset);
  return b.send().result();
}

}  // namespace dbv::hand
