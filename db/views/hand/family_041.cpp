// Hand-written views of families 041 (keys), 042 (key labels) and 044 (function keys).
#include <cstring>

#include "dbx_schema.h"
#include "hand/common.h"

namespace dbv::hand {
namespace {

constexpr uint32_t kFail = 0xFFFFFFFFu;  // generic field views: constant outside their tables

uint16_t key_width(uint32_t key_field) {
  switch (key_field) {
    case DBX__A04101_ID: return 4;
    case DBX__C04101_REACT: return 5;
    case DBX__C04101_ENDG_RUF_REF: return 8;
    default: return 0;
  }
}

// Widths of key fields for reading; 0 outside the record.
uint16_t read_width(uint32_t field) {
  if (field < DBX__A04101_ID || field > DBX__C04101_ENDG_RUF_REF) return 0;
  switch (field) {
    case DBX__A04101_ID: case DBX__A04101_SW_PAR_TASTE: case DBX__A04101_DP_TASTE: return 4;
    case DBX__A04101_RUF_REF: case DBX__A04101_BEL_REF: return 2;
    case DBX__A04101_TASTEN_RNR: case DBX__A04101_ENDG_RNR: case DBX__A04101_ID_RNR: case DBX__A04101_BEL_KZ:
    case DBX__C04101_REACT: return 5;
    case DBX__A04101_PROG_RNR: return 25;
    case DBX__C04101_ENDG_RUF_REF: return 8;
    default: return 1;
  }
}

// Widths of the key fields that may be written singly; 0 for the others (the parts of the call
// reference key, the position and the keys).
uint16_t write_width(uint32_t field) {
  switch (field) {
    case DBX__A04101_SW_PAR_TASTE: case DBX__A04101_DP_TASTE: return 4;
    case DBX__A04101_BEL_REF: return 2;
    case DBX__A04101_TASTEN_RNR: case DBX__A04101_ID_RNR: case DBX__A04101_BEL_KZ: return 5;
    case DBX__A04101_PROG_RNR: return 25;
    default: break;
  }
  if ((field >= DBX__A04101_BER_ACT_LM && field <= DBX__A04101_BT_ZUSTAND) || field == DBX__A04101_TASTE_VOLL ||
      (field >= DBX__A04101_AKUSTIK_INT && field <= DBX__A04101_DUWA_SPERR_GRP))
    return 1;
  return 0;
}

}  // namespace

// The call number of the key: of its call numbers of type 1, the last one of digit-evaluation
// group 1 to 4, else of group 7, else of group 6; nine zero bytes when there is none.
uint32_t get_taste_rnr(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  constexpr uint16_t kRnr = DBX__R09201_RNR_SIZE;
  static_assert(DBX__A09201_RNR_OFFSET == 4 && DBX__A09201_RNR_LENGTH == 9, "call number at 4, 9 bytes");
  static_assert(DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET == 13 && DBX__A09201_RNR_TYP_OFFSET == 19, "group and type");
  if (!client) return DBV_NO_ANSWER;
  if (!out) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_READ);
  start_read_with_list(b, s, key, 0, s.set);
  b.action(RECSTORE_ACTION_RECORD, kRnr);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();
  uint32_t count = 0;
  if (!take_list_head(r, 0, 0, nullptr, &count)) return DBV_ERROR;
  const uint8_t* records = r.take(static_cast<size_t>(kRnr) * count);
  if (!records) return DBV_ERROR;
  uint8_t slots[3][9] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* rec = records + i * kRnr;
    if (rec[19] != 1) continue;
    uint8_t group = rec[13];
    int slot = (group >= 1 && group <= 4) ? 0 : group == 7 ? 1 : group == 6 ? 2 : -1;
    if (slot >= 0) std::memcpy(slots[slot], rec + 4, 9);
  }
  auto* o = static_cast<uint8_t*>(out);
  std::memset(o, 0, 9);
  for (auto& slot : slots) {
    if (slot[0] != 0) {
      std::memcpy(o, slot, 9);
      break;
    }
  }
  return DBV_OK;
}

// The key at 4 and its call numbers (triple at 100, 24-byte items from 112).
uint32_t get_taste_ass_rnr(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  const ListRead list{s.set, 0, record(DBX__R09201_RNR_SIZE), nothing(), DBX__R09201_RNR_SIZE, 100, 104, 108};
  return read_compound(s, key, record(s.image, 4), nullptr, 0, &list, 1, 112, block, client);
}

uint32_t gen_get_taste_attr(const ViewRow& s, uint32_t key_field, const void* key, uint32_t field, void* out,
                            dbv_client_t* client) {
  uint16_t kw = key_width(key_field), fw = read_width(field);
  if (!kw || !fw) return kFail;
  RowField f{field, fw, 0};
  return view_read_fields(one_field_row(s, key_field, kw, f), key, out, client);
}

uint32_t gen_set_taste_attr(const ViewRow& s, uint32_t key_field, const void* key, uint32_t field,
                            const void* value, dbv_client_t* client) {
  uint16_t kw = key_width(key_field), fw = write_width(field);
  if (!kw || !fw) return kFail;
  RowField f{field, fw, 0};
  ViewRow row = one_field_row(s, key_field, kw, f);
  row.state_write = (field == DBX__A04101_VT_BEL_ZUST || field == DBX__A04101_ZUGRIFF_VT ||
                     field == DBX__A04101_BT_ZUSTAND) ? 1 : 0;
  return view_update_fields(row, key, value, client);
}

// Trunk-group found flag at 0 and number at 4, route found flag at 8 and number at 12.
uint32_t get_taste_ass_bndllw(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  const OwnerRead owners[] = {
      {DBX__S07103_LW_TO_TASTE, fields(&s.fields[0], 1), 8},
      {DBX__S07002_BUENDEL_TO_TASTE, fields(&s.fields[1], 1), 0},
  };
  return read_owners(s, key, nothing(), owners, 2, out, client);
}

// The key with its multiple switching, trunk group, route, pick-up group and team, its
// connection configurations and its hunt-group memberships (block of at least 340 bytes).
uint32_t get_taste_ass_div2(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  static constexpr RowField kTeam[] = {{DBX__A05201_PARKEN_TIMER, 2, 312}, {DBX__A05201_VERM_UEBER_I_TASTE, 1, 314}};
  static constexpr RowField kMember[] = {{DBX__A06101_SAS_ID, 4, 0}, {DBX__A06101_HERAUSGESCHALTET, 1, 4}};
  static constexpr RowField kGroup[] = {{DBX__A06001_VT_BEL_ZUST, 1, 5}};
  const OwnerRead owners[] = {
      {DBX__S06401_MFS_TO_TASTE, record(DBX__R06401_MEHRFACH_SCHALTG_SIZE, 104), 100},
      {DBX__S07002_BUENDEL_TO_TASTE, record(DBX__R07001_BUENDEL_SIZE, 124), 120},
      {DBX__S07103_LW_TO_TASTE, record(DBX__R07101_LEITWEG_SIZE, 288), 284},
      {DBX__S06202_PGRP_TO_TASTE, record(DBX__R06201_PICKUP_GRP_SIZE, 300), 296},
      {DBX__S05202_TEAM_TO_TASTE, fields(kTeam, 2), 308},
  };
  const ListRead lists[] = {
      {DBX__S04110_TASTE_TO_TVC, 0, record(DBX__R08001_TLN_VERB_CFG_SIZE), nothing(), DBX__R08001_TLN_VERB_CFG_SIZE,
       316, 320, 324},
      {DBX__S04104_TASTE_TO_SAS_TLN, DBX__S06002_SAS_TO_SAS_TLNTASTE, fields(kMember, 2), fields(kGroup, 1), 8, 328,
       332, 336},
  };
  return read_compound(s, key, record(s.image, 4), owners, 5, lists, 2, 340, block, client);
}

// Puts the key's position (its 5-byte key) into the label image at 33 to 37, then creates the
// label under that key.
uint32_t crt_beschriftung(const ViewRow& s, void* image, const void* key, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!image || !key) return DBV_ERROR;
  std::memcpy(static_cast<uint8_t*>(image) + s.connect->image_offset, key, s.connect->owner_key_width);
  return view_create(s, image, client);
}

// Puts the key's position into the label image, then overwrites the key's label with it.
uint32_t set_beschriftung(const ViewRow& s, const void* key, void* image, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!image || !key) return DBV_ERROR;
  std::memcpy(static_cast<uint8_t*>(image) + 33, key, s.key_width);
  return update_member_records(s, key, image, client);
}

// Deletes the function key after its programming records and its label.
uint32_t del_f_taste_forced(const ViewRow& s, const void* key, dbv_client_t* client) {
  return delete_with(s, key, nullptr, 0, s.sets, s.set_count, client);
}

}  // namespace dbv::hand
