// Hand-written views of family 040 (terminals).
#include <cstring>

#include "dbx_schema.h"
#include "hand/common.h"
#include "platform/bytes.h"

namespace dbv::hand {
namespace {

constexpr uint32_t kFail = 0xFFFFFFFFu;  // generic field views: constant outside their tables

// Creates the terminal from the first 180 bytes of `image`, the sub-type record of `type` from the
// `size` bytes behind them as its member in `set`, and connects the terminal under its port.
uint32_t create_with_subtype(const ViewRow& s, const void* image, uint32_t type, uint16_t size,
                             dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!image) return DBV_ERROR;
  const auto* in = static_cast<const uint8_t*>(image);
  const RowConnect& c = *s.connect;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_CREATE);
  start_create(b, s, in);
  b.head_u32(16, 1);
  b.head_u32(40, s.set);
  b.head_u32(44, type);
  b.head_u16(48, size);
  b.bytes(in + s.image, size);
  b.u16(1);
  append_connect_step(b, c, in + c.image_offset);
  return b.send().result();
}

// Width of a terminal field in the generic field views; 0 outside the record.
uint16_t field_width(uint32_t field) {
  if (field < DBX__A04001_ID || field > DBX__C04001_REAC) return 0;
  switch (field) {
    case DBX__A04001_ID: case DBX__A04001_PARALLEL_EG_ID: case DBX__A04001_BAUD_RATE:
    case DBX__A04001_BETR_ADAPTER: case DBX__A04001_KST: case DBX__A04001_APPL_ID: case DBX__C04001_REAC:
      return 4;
    case DBX__A04001_AKUST_REF: case DBX__A04001_BELEGT_REF: case DBX__A04001_BEISTELLUNG_SOLL:
      return 2;
    case DBX__A04001_RNR: case DBX__A04001_ID_RNR: case DBX__A04001_USER_PASSWORD: case DBX__A04001_SPRACHEN_IM_EG:
      return 5;
    case DBX__A04001_HW_VERS: case DBX__A04001_SW_VERS:
      return 3;
    case DBX__C04001_PAR_ID_RNR:
      return 6;
    default:
      return 1;
  }
}

uint16_t key_width(uint32_t key_field) {
  if (key_field == DBX__A04001_ID || key_field == DBX__C04001_REAC) return 4;
  if (key_field == DBX__C04001_PAR_ID_RNR) return 6;
  return 0;
}

}  // namespace

uint32_t del_endgeraet(const ViewRow& s, const void* key, dbv_client_t* client) {
  static constexpr uint32_t kCascade[] = {DBX__S04002_ENDG_TO_UNTERTYP, DBX__S04005_ENDG_TO_SAS_TLN,
                                          DBX__S04004_ENDG_TO_TEAM_EG, DBX__S04007_EG_TO_MSG, DBX__S04013_EG_TO_NOTE};
  return delete_with(s, key, s.sets, s.set_count, kCascade, 5, client);
}

uint32_t crt_endg_analog(const ViewRow& s, const void* image, dbv_client_t* client) {
  return create_with_subtype(s, image, DBX__R04801_ENDG_ANALOG, DBX__R04801_ENDG_ANALOG_SIZE, client);
}
uint32_t crt_endg_dect(const ViewRow& s, const void* image, dbv_client_t* client) {
  return create_with_subtype(s, image, DBX__R04901_ENDG_DECT, DBX__R04901_ENDG_DECT_SIZE, client);
}
uint32_t crt_endg_ip(const ViewRow& s, const void* image, dbv_client_t* client) {
  return create_with_subtype(s, image, DBX__R04701_ENDG_IP, DBX__R04701_ENDG_IP_SIZE, client);
}
uint32_t crt_endg_dect2_pp(const ViewRow& s, const void* image, dbv_client_t* client) {
  return create_with_subtype(s, image, DBX__R04902_ENDG_DECT2, DBX__R04902_ENDG_DECT2_SIZE, client);
}

// The terminal at 0, the number of sub-type records (0 or 1) at 180 and the first one, read with
// 90 bytes, at 184.
uint32_t get_endg_untertyp(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  constexpr uint16_t kSubtype = 90;
  if (!client) return DBV_NO_ANSWER;
  if (!out) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read_with_list(b, s, key, s.image, s.set);
  b.action(RECSTORE_ACTION_RECORD, kSubtype);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();
  const uint8_t* image = nullptr;
  uint32_t count = 0;
  if (!take_list_head(r, s.image, 0, &image, &count)) return DBV_ERROR;
  const uint8_t* subtype = count ? r.take(kSubtype) : nullptr;
  if (count && !subtype) return DBV_ERROR;
  auto* o = static_cast<uint8_t*>(out);
  std::memcpy(o, image, s.image);
  platform::put_u32(o, 180, count ? 1 : 0);
  if (subtype) std::memcpy(o + 184, subtype, kSubtype);
  return DBV_OK;
}

// The terminal at 4 and the key numbers of its keys and function keys behind a block head of
// two triples (184 and 196), the numbers from 208.
uint32_t get_endg_ass_taste(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  const ListRead lists[] = {
      {s.sets[0], 0, fields(&s.fields[0], 1), nothing(), 1, 184, 188, 192},
      {s.sets[1], 0, fields(&s.fields[1], 1), nothing(), 1, 196, 200, 204},
  };
  return read_compound(s, key, record(s.image, 4), nullptr, 0, lists, 2, 208, block, client);
}

// Identifier and type of each key (8-byte items) and identifier of each function key (4 bytes),
// triples at 4 and 16, items from 28.
uint32_t get_endg_ass_taste_div(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  const ListRead lists[] = {
      {s.sets[0], 0, fields(&s.fields[0], 2), nothing(), 8, 4, 8, 12},
      {s.sets[1], 0, fields(&s.fields[2], 1), nothing(), 4, 16, 20, 24},
  };
  return read_compound(s, key, nothing(), nullptr, 0, lists, 2, 28, block, client);
}

// Writes one byte into the operating state of every key and every function key of the terminal.
uint32_t set_taste_bt_zust(const ViewRow& s, const void* key, const void* value, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!value) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_UPDATE);
  b.head_u32(8, DBV_ERROR);
  b.head_u32(16, 1);
  start_keyed_write(b, s, key);
  b.action(RECSTORE_ACTION_NOTHING, 0);
  b.u16(0);
  b.u16(2);
  for (int i = 0; i < 2; ++i) {
    append_member_step(b, s.sets[i]);
    b.action(RECSTORE_ACTION_FIELDS, 1);
    b.spec_value(s.fields[i].field, s.fields[i].width, value);
  }
  return b.send().result();
}

uint32_t gen_get_eg_attr(const ViewRow& s, uint32_t key_field, const void* key, uint32_t field, void* out,
                         dbv_client_t* client) {
  uint16_t kw = key_width(key_field), fw = field_width(field);
  if (!kw || !fw) return kFail;
  RowField f{field, fw, 0};
  return view_read_fields(one_field_row(s, key_field, kw, f), key, out, client);
}

// Writes one terminal field; the call number, its parallel index, the port position and the keys
// are written only through the whole record. Operating and occupancy states send the
// state-write flag.
uint32_t gen_set_eg_attr(const ViewRow& s, uint32_t key_field, const void* key, uint32_t field, const void* value,
                         dbv_client_t* client) {
  uint16_t kw = key_width(key_field), fw = field_width(field);
  if (!kw || field < DBX__A04001_PARALLEL_EG_ID || field > DBX__A04001_HDLC_SUBDEVICE || field == DBX__A04001_RNR ||
      field == DBX__A04001_PAR_EG_INDEX)
    return kFail;
  RowField f{field, fw, 0};
  ViewRow row = one_field_row(s, key_field, kw, f);
  switch (field) {
    case DBX__A04001_BETR_ADAPTER: case DBX__A04001_BT_ZUSTAND: case DBX__A04001_VT_BELZUSTAND:
    case DBX__A04001_VT_ERLAUBT: case DBX__A04001_ANRUF_LST_GELESEN: case DBX__A04001_VERB_LST_GELESEN:
    case DBX__A04001_NICHT_ERREICHBAR: case DBX__A04001_EG_BYTE_124:
      row.state_write = 1;
      break;
    default:
      row.state_write = 0;
  }
  return view_update_fields(row, key, value, client);
}

// The terminal at 0, the number of team memberships at 180 and, when there is one, the first
// membership's team at 184 and the membership record at 196.
uint32_t get_endg_info(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  constexpr uint16_t kTeam = DBX__R05201_TEAM_SIZE, kMembership = DBX__R05101_TEAM_EG_SIZE;
  if (!client) return DBV_NO_ANSWER;
  if (!out) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read_with_list(b, s, key, s.image, s.set, s.sets[0]);
  b.action(RECSTORE_ACTION_RECORD, kMembership);
  b.action(RECSTORE_ACTION_RECORD, kTeam);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();
  const uint8_t* image = nullptr;
  uint32_t count = 0;
  if (!take_list_head(r, s.image, s.sets[0], &image, &count)) return DBV_ERROR;
  const uint8_t* first = count ? r.take(kMembership + kTeam) : nullptr;
  if (count && !first) return DBV_ERROR;
  auto* o = static_cast<uint8_t*>(out);
  std::memcpy(o, image, s.image);
  platform::put_u32(o, 180, count);
  if (first) {
    std::memcpy(o + 184, first + kMembership, kTeam);
    std::memcpy(o + 196, first, kMembership);
  }
  return DBV_OK;
}

// The terminal's teams, identifier and kind per membership, in a block whose head holds the
// offset of the first item at 4, the count delivered at 8 and the count left out at 12.
uint32_t get_eg_ass_team_div1(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  if (!block) return DBV_ERROR;
  uint32_t result = read_members_via(s, key, block, s.sets[0], nothing(), fields(s.fields, s.field_count), false,
                                     client);
  if (result != DBV_OK) return result;
  // read_members_via writes order A (left out 4, delivered 8, offset 12); this block's order differs.
  auto* o = static_cast<uint8_t*>(block);
  uint32_t left_out = platform::get_u32(o, 4), delivered = platform::get_u32(o, 8);
  platform::put_u32(o, 4, 16);
  platform::put_u32(o, 8, delivered);
  platform::put_u32(o, 12, left_out);
  return DBV_OK;
}

// The terminal at 4, its pick-up group (found flag at 184, record at 188), its port's field
// 39017 at 196 (0 without a port) and its connection configurations (triple at 200, items
// from 212).
uint32_t get_eg_ass_div1(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  static constexpr RowField kPortField[] = {{DBX__A01301_VT_ERLAUBT, 1, 196}};
  static_assert(DBX__A01301_VT_ERLAUBT == 39017, "the port field read with the terminal");
  const OwnerRead owners[] = {
      {DBX__S01301_ANSCHL_TO_ENDG, fields(kPortField, 1), kNoFlag, true},
      {DBX__S06201_PGRP_TO_EG, record(DBX__R06201_PICKUP_GRP_SIZE, 188), 184},
  };
  const ListRead lists[] = {
      {DBX__S04014_EG_TO_TVC, 0, record(DBX__R08001_TLN_VERB_CFG_SIZE), nothing(), DBX__R08001_TLN_VERB_CFG_SIZE,
       200, 204, 208},
  };
  return read_compound(s, key, record(s.image, 4), owners, 2, lists, 1, 212, block, client);
}

}  // namespace dbv::hand
