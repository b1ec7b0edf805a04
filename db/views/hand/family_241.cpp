// Hand-written views of family 241 (users and their memberships in groups).
#include <cstring>

#include "dbx_schema.h"
#include "hand/shared.h"

namespace dbv::hand {

// Creates a membership from its 16-byte image and links it under the user whose id is in image
// bytes 4-7 and under the group whose id is in bytes 0-3, in that order.
uint32_t conn_benutzer_gruppe(const ViewRow& s, const void* image, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!image) return DBV_ERROR;
  const auto* in = static_cast<const uint8_t*>(image);
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_CREATE);
  start_create(b, s, in);
  b.head_u32(16, 1);
  b.u16(2);
  append_connect_step(b, DBX__S24101_BEN_TO_REF, DBX__A24101_ID, DBX__A24101_ID_LENGTH,
                      in + DBX__A24201_BENUTZER_ID_OFFSET);
  append_connect_step(b, DBX__S24001_GRUPPE_TO_REF, DBX__A24001_ID, DBX__A24001_ID_LENGTH,
                      in + DBX__A24201_GRUPPEN_ID_OFFSET);
  return b.send().result();
}

// Removes a user from a group: deletes the membership found by the group's id and the user's id.
uint32_t disc_benutzer_gruppe(const ViewRow& s, const void* user_id, const void* group_id, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!user_id || !group_id) return DBV_ERROR;
  uint8_t key[8];
  std::memcpy(key, group_id, 4);
  std::memcpy(key + 4, user_id, 4);
  return view_delete(s, key, client);
}

// The members of the row's first set, each followed by (or replaced by) its owner in the second
// set, into a member list (order A). Items are `elem` bytes: the member's image when `elem` is
// larger than the owner's image (`owner`), then the owner's image. Members without such an owner
// are left out by the engine.
uint32_t members_via_owner(const ViewRow& s, const void* key, void* list, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!list || s.set_count != 2 || s.element < s.owner_image) return DBV_ERROR;
  uint16_t member_size = static_cast<uint16_t>(s.element - s.owner_image);
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read_with_list(b, s, key, 0, s.sets[0], s.sets[1]);
  if (member_size)
    b.action(RECSTORE_ACTION_RECORD, member_size);
  else
    b.action(RECSTORE_ACTION_NOTHING, 0);
  b.action(RECSTORE_ACTION_RECORD, s.owner_image);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  uint32_t returned = 0;
  if (!take_list_head(r, 0, s.sets[1], nullptr, &returned)) return DBV_ERROR;
  auto* out = static_cast<uint8_t*>(list);
  uint32_t delivered = 0;
  if (!copy_images(r, out, 16, s.element, returned, &delivered)) return DBV_ERROR;
  put_member_head(out, returned, delivered, false);
  return DBV_OK;
}

}  // namespace dbv::hand
