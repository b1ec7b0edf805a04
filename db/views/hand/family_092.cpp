// Hand-written views of family 092 (call numbers).
#include "dbx_schema.h"
#include "hand/common.h"
#include "hand/shared.h"

namespace dbv::hand {

// The destination-side connection configurations of a call number whose connection kind equals
// the one-byte `value`, all of them, as whole images into a member list (order B).
uint32_t get_rnr_ass_tvc_div1(const ViewRow& s, const void* key, const void* value, void* list,
                              dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!list || !value) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_FILTERED_MEMBERS);
  start_filtered_members(b, s, key, DBX__A08001_LM_VERB_ART, DBX__A08001_LM_VERB_ART_LENGTH, value);
  b.action(RECSTORE_ACTION_RECORD, s.owner_image);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  auto* out = static_cast<uint8_t*>(list);
  uint32_t returned = r.head_u16(28);
  uint32_t delivered = 0;
  if (!r.skip(8) || !copy_images(r, out, 16, s.owner_image, returned, &delivered)) return DBV_ERROR;
  put_member_head(out, returned, delivered, true);
  return DBV_OK;
}

// The call number's connection configurations of both sets of the row, whole images, in one
// block with a 28-byte head: capacity, then per list the number delivered, the number that did
// not fit and the offset of the list. The second list starts right behind the delivered items
// of the first; items of the first that did not fit are skipped in the answer.
uint32_t get_rnr_ass_tvc_all(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!block || s.set_count != 2) return DBV_ERROR;
  const ListRead lists[] = {
      {s.sets[0], 0, record(s.owner_image), nothing(), s.owner_image, 8, 4, 12},
      {s.sets[1], 0, record(s.owner_image), nothing(), s.owner_image, 20, 16, 24},
  };
  return read_compound(s, key, nothing(), nullptr, 0, lists, 2, 28, block, client);
}

}  // namespace dbv::hand
