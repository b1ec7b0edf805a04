// Hand-written views of families 052 (teams), 060 (hunt groups) and 062 (pick-up groups).
#include "dbx_schema.h"
#include "hand/common.h"
#include "platform/bytes.h"

namespace dbv::hand {

// Per membership of the team its record (2 bytes at 0) and its terminal's position and
// identifier (the row's owner fields); 12-byte items.
uint32_t get_team_ass_eg(const ViewRow& s, const void* key, void* list, dbv_client_t* client) {
  return read_members_via(s, key, list, s.sets[0], record(DBX__R05101_TEAM_EG_SIZE), fields(s.fields, s.field_count),
                          false, client);
}

// Refused while an auto-attendant system hangs on the group; deletes the group's terminal and
// key members first.
uint32_t del_sas(const ViewRow& s, const void* key, dbv_client_t* client) {
  static constexpr uint32_t kCascade[] = {DBX__S06001_SAS_TO_SAS_TLNEG, DBX__S06002_SAS_TO_SAS_TLNTASTE};
  return delete_with(s, key, s.sets, s.set_count, kCascade, 2, client);
}

// The group at 4, its key members (26 bytes each) and its terminal members (11 bytes each) with
// their owners' fields; counts at 32/36 and 40/44, offsets at 48 and 52, items from 56.
uint32_t get_sas_eg_taste_pos(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  static constexpr RowField kMember[] = {{DBX__A06101_POSITION, 1, 0}, {DBX__A06101_HERAUSGESCHALTET, 1, 1},
                                         {DBX__A06101_BER_HERAUSSCH, 1, 2}, {DBX__A06101_DRAENGELN_AKUSTIK, 1, 3}};
  static constexpr RowField kKey[] = {{DBX__C04101_REACT, 5, 4},      {DBX__A04101_ZUGRIFF_VT, 1, 9},
                                      {DBX__A04101_VT_BEL_ZUST, 1, 10}, {DBX__A04101_TYP, 1, 11},
                                      {DBX__A04101_RUF_REF, 2, 12},   {DBX__A04101_BEL_REF, 2, 14},
                                      {DBX__A04101_TASTEN_RNR, 5, 16}, {DBX__A04101_ENDG_RNR, 5, 21}};
  static constexpr RowField kTerminal[] = {{DBX__C04001_REAC, 4, 4}, {DBX__A04001_VT_ERLAUBT, 1, 8},
                                           {DBX__A04001_VT_BELZUSTAND, 1, 9}, {DBX__A04001_TYP, 1, 10}};
  const ListRead lists[] = {
      {DBX__S06002_SAS_TO_SAS_TLNTASTE, DBX__S04104_TASTE_TO_SAS_TLN, fields(kMember, 4), fields(kKey, 8), 26, 32, 36,
       48},
      {DBX__S06001_SAS_TO_SAS_TLNEG, DBX__S04005_ENDG_TO_SAS_TLN, fields(kMember, 4), fields(kTerminal, 4), 11, 40, 44,
       52},
  };
  return read_compound(s, key, record(s.image, 4), nullptr, 0, lists, 2, 56, block, client);
}

// Key-order download of whole groups into a block with a 16-byte head: count at 8, offset 16 at
// 12 (the word at 4 is left alone).
uint32_t dld_get_sas_by_id(const ViewRow& s, const void* start_key, void* list, int32_t count, int32_t mode,
                           dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!list) return DBV_ERROR;
  EntryBuilder b(client, s.family, s.operation, s.state_write, RECSTORE_OP_KEY_ORDER_LIST);
  start_download(b, s, start_key, count, mode);
  b.action(RECSTORE_ACTION_RECORD, s.image);
  b.u16(0);
  Answer a = b.send();
  AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();
  auto* out = static_cast<uint8_t*>(list);
  uint32_t delivered = 0;
  if (!r.skip(8 + 2) || !copy_images(r, out, 16, s.image, r.head_u16(28), &delivered)) return DBV_ERROR;
  platform::put_u32(out, 8, delivered);
  platform::put_u32(out, 12, 16);
  return DBV_OK;
}

// The pick-up group's terminals and keys: triples at 4 and 16, items from 28.
static uint32_t pickup_lists(const ViewRow& s, const void* key, void* block, const Part& terminal,
                             uint16_t terminal_size, const Part& taste, uint16_t taste_size, dbv_client_t* client) {
  const ListRead lists[] = {
      {DBX__S06201_PGRP_TO_EG, 0, terminal, nothing(), terminal_size, 4, 8, 12},
      {DBX__S06202_PGRP_TO_TASTE, 0, taste, nothing(), taste_size, 16, 20, 24},
  };
  return read_compound(s, key, nothing(), nullptr, 0, lists, 2, 28, block, client);
}

uint32_t get_eg_taste_div1(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  static constexpr RowField kTerminal[] = {{DBX__C04001_REAC, 4, 0},           {DBX__A04001_TYP, 1, 4},
                                           {DBX__A04001_HW_EG_TYP, 1, 5},      {DBX__A04001_BER_PICKUP_GESPR, 1, 6},
                                           {DBX__A04001_BER_PICKUP_ZIEL, 1, 7}, {DBX__A04001_RNR, 5, 8}};
  static constexpr RowField kKey[] = {{DBX__C04101_REACT, 5, 0}, {DBX__A04101_TASTEN_RNR, 5, 5}};
  return pickup_lists(s, key, block, fields(kTerminal, 6), 13, fields(kKey, 2), 10, client);
}

uint32_t get_eg_taste_div2(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  static constexpr RowField kTerminal[] = {
      {DBX__C04001_REAC, 4, 0}, {DBX__A04001_VT_ERLAUBT, 1, 4}, {DBX__A04001_VT_BELZUSTAND, 1, 5}};
  static constexpr RowField kKey[] = {
      {DBX__C04101_REACT, 5, 0}, {DBX__A04101_ZUGRIFF_VT, 1, 5}, {DBX__A04101_VT_BEL_ZUST, 1, 6}};
  return pickup_lists(s, key, block, fields(kTerminal, 3), 6, fields(kKey, 3), 7, client);
}

}  // namespace dbv::hand
