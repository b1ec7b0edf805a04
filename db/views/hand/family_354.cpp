// Hand-written views of family 354 (layer-1/2 terminations).
#include <cstring>

#include "dbx_schema.h"
#include "hand/shared.h"
#include "platform/bytes.h"

namespace dbv::hand {

// The block holds an IP interface's id in bytes 0-3 and the termination's image from byte 4.
// One create request makes the termination and connects it under its router (the row's connect
// step, key from the block) and under that IP interface.
uint32_t crt_l12_term(const ViewRow& s, const void* block, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!block || !s.connect) return DBV_ERROR;
  const auto* in = static_cast<const uint8_t*>(block);
  const RowConnect& c = *s.connect;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_CREATE);
  start_create(b, s, in + 4);
  b.head_u32(16, 1);
  b.u16(2);
  append_connect_step(b, c, in + c.image_offset);
  append_connect_step(b, DBX__S35501_IP_IF_TO_L12, DBX__A35501_ID, DBX__A35501_ID_LENGTH, in);
  return b.send().result();
}

namespace {

// The IP interface's fields of the termination block, at their block offsets.
constexpr RowField kInterface[] = {{DBX__A35501_ID, 4, 32},
                                   {DBX__A35501_INTERFACE_IP_ADDR, 4, 36},
                                   {DBX__A35501_NAME, 17, 40},
                                   {DBX__A35501_SERVICE_STATE, 1, 57}};
// The dial-in access's fields.
constexpr RowField kAccess[] = {{DBX__A35601_ID, 4, 68}, {DBX__A35601_EINWAHL_RNR, 5, 72}};
constexpr uint16_t kChannel = 16;  // HDLC channel image
constexpr uint32_t kHead = 108;

static_assert(DBX__R36201_ROUTER_HDLC_CHANNEL_SIZE == kChannel, "HDLC channel image");

void owner_step(EntryBuilder& b, uint32_t set, const RowField* fields, uint16_t count) {
  b.u32(set);
  b.u32(0);
  append_field_specs(b, fields, count);
}

}  // namespace

// The termination with its IP interface, its dial-in access, its HDLC channels and a second
// member list (always empty, see below), in one block (capacity in bytes as a signed 16-bit
// value at 0): image at 4; interface found word at 28, its fields at 32-57 and the value 32 at
// 60; access found word at 64, its fields at 68-76 and the value 68 at 80; per list at 84 and 96
// the number that did not fit, the number stored and the offset of the list; channels from 108.
// A block smaller than the 108-byte head is refused.
uint32_t get_l12t_ass_div1(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!block) return DBV_ERROR;
  auto* out = static_cast<uint8_t*>(block);
  int32_t capacity = capacity_of(out);
  if (capacity < static_cast<int32_t>(kHead)) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read(b, s.key_field, s.key_width, key);
  b.action(RECSTORE_ACTION_RECORD, s.image);
  b.u16(2);
  owner_step(b, DBX__S35501_IP_IF_TO_L12, kInterface, 4);
  owner_step(b, DBX__S35602_WAHLZ_TO_L12_CT, kAccess, 2);
  b.u16(1);
  append_member_step(b, DBX__S35401_L12_TO_HDLC_CH);
  b.action(RECSTORE_ACTION_RECORD, kChannel);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();

  // Walk the whole answer first; the block is written only when it is complete.
  const uint8_t* image = nullptr;
  if (!r.skip(8) || !(image = r.take(s.image)) || !r.skip(2)) return DBV_ERROR;
  const RowField* owner_fields[2] = {kInterface, kAccess};
  const uint16_t owner_counts[2] = {4, 2};
  bool found[2];
  const uint8_t* owner_values[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    const uint8_t* step = r.take(8);
    if (!step || !r.skip(8)) return DBV_ERROR;
    found[i] = static_cast<int16_t>(platform::get_u16(step, 4)) != 0;
    if (found[i] && !(owner_values[i] = r.take(field_values_size(owner_fields[i], owner_counts[i])))) return DBV_ERROR;
  }
  const uint8_t* step = nullptr;
  if (!r.skip(2) || !(step = r.take(12)) || !r.skip(8)) return DBV_ERROR;
  uint32_t returned = platform::get_u16(step, 8);
  uint32_t stored = elements_that_fit(capacity, kHead, kChannel, returned);
  const uint8_t* channels = r.take(static_cast<size_t>(kChannel) * stored);
  if (!channels) return DBV_ERROR;

  std::memcpy(out + 4, image, s.image);
  const uint32_t flag_at[2] = {28, 64}, value_at[2] = {60, 80};
  for (int i = 0; i < 2; ++i) {
    platform::put_u32(out, flag_at[i], found[i] ? 1 : 0);
    if (!found[i]) continue;
    const uint8_t* v = owner_values[i];
    for (uint16_t k = 0; k < owner_counts[i]; ++k) {
      std::memcpy(out + owner_fields[i][k].offset, v + 8, owner_fields[i][k].width);
      v += 8 + owner_fields[i][k].width;
    }
    platform::put_u32(out, value_at[i], flag_at[i] + 4);
  }
  platform::put_u32(out, 84, returned - stored);
  platform::put_u32(out, 88, stored);
  platform::put_u32(out, 92, kHead);
  std::memcpy(out + kHead, channels, static_cast<size_t>(kChannel) * stored);
  // The second list: the database's set at that place is a reserved one whose owner is not the
  // termination, so the termination never has members there; the list is always empty.
  platform::put_u32(out, 96, 0);
  platform::put_u32(out, 100, 0);
  platform::put_u32(out, 104, kHead + kChannel * stored);
  return DBV_OK;
}

}  // namespace dbv::hand
