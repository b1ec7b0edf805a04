// Hand-written views of families 070 (trunk groups), 072 (tenants), 076 (attendant call
// distributions) and 080 (subscriber connection configurations).
#include <cstring>

#include "dbx_schema.h"
#include "hand/common.h"
#include "platform/bytes.h"

namespace dbv::hand {

// Per multiple subscriber number of the trunk group its number and default mark and, through its
// call number, that number's identifier, digits and digit-evaluation group; 44-byte items, head
// order B.
uint32_t get_bndl_msn_rnr(const ViewRow& s, const void* key, void* list, dbv_client_t* client) {
  static constexpr RowField kMsn[] = {{DBX__A09601_MSN, 25, 0}, {DBX__A09601_DEF_MSN, 1, 25}};
  static constexpr RowField kRnr[] = {
      {DBX__A09201_ID, 4, 28}, {DBX__A09201_RNR, 9, 32}, {DBX__A09201_RNR_ZIFF_BEW_GRP, 1, 41}};
  return read_members_via(s, key, list, s.sets[0], fields(kMsn, 2), fields(kRnr, 3), true, client);
}

// Writes the permission flag of the trunk group; it shares operation number 26 with the time
// synchronisation flag.
uint32_t set_ber_jvk(const ViewRow& s, const void* key, const void* value, dbv_client_t* client) {
  ViewRow row = s;
  row.operation = 26;
  return view_update_fields(row, key, value, client);
}

// Per attendant link of the tenant its terminal identifier and tenant number and its terminal's
// attendant mark; 8-byte items.
uint32_t get_firma_ass_vteleg(const ViewRow& s, const void* key, void* list, dbv_client_t* client) {
  return read_members_via(s, key, list, s.sets[0], fields(s.fields, 2), fields(s.fields + 2, 1), false, client);
}

// The distribution's destinations: terminal, key, hunt group and tenant, each a found flag and the
// whole record (written only when found), and the distribution's destination kind at 652.
uint32_t get_vav_ass_div(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  const OwnerRead owners[] = {
      {DBX__S04017_EG_TO_VTELVERT, record(DBX__R04001_ENDGERAET_SIZE, 4), 0},
      {DBX__S04106_TASTE_TO_VTELVERT, record(DBX__R04101_TASTE_SIZE, 188), 184},
      {DBX__S06004_SAS_TO_VTELVERT, record(DBX__R06001_SAS_GRP_SIZE, 288), 284},
      {DBX__S07207_FIRMA_TO_VTELVERT, record(DBX__R07201_FIRMA_SIZE, 320), 316},
  };
  return read_owners(s, key, fields(s.fields, s.field_count), owners, 4, out, client);
}

// Sources and destinations of a connection configuration: per owner step a found flag and the
// owner's whole record.
uint32_t get_tvc_ass_div2(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  const OwnerRead owners[] = {
      {DBX__S06008_SAS_TO_TVC, record(DBX__R06001_SAS_GRP_SIZE, 4), 0},
      {DBX__S04014_EG_TO_TVC, record(DBX__R04001_ENDGERAET_SIZE, 36), 32},
      {DBX__S04110_TASTE_TO_TVC, record(DBX__R04101_TASTE_SIZE, 220), 216},
      {DBX__S09201_RNR_QUELL_TO_TVC, record(DBX__R09201_RNR_SIZE, 320), 316},
  };
  return read_owners(s, key, nothing(), owners, 4, out, client);
}

uint32_t get_tvc_ass_div1(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  const OwnerRead owners[] = {
      {DBX__S09201_RNR_QUELL_TO_TVC, record(DBX__R09201_RNR_SIZE, 4), 0},
      {DBX__S09202_RNR_ZIEL_TO_TVC, record(DBX__R09201_RNR_SIZE, 32), 28},
      {DBX__S09301_EXTZIELQUELL_TO_TVC, record(DBX__R09301_EXT_ZIEL_SIZE, 60), 56},
      {DBX__S09304_EXTZIEL_ZIEL_TO_TVC, record(DBX__R09301_EXT_ZIEL_SIZE, 104), 100},
  };
  return read_owners(s, key, nothing(), owners, 4, out, client);
}

uint32_t get_tvc_ass_ziel_rnr(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  const OwnerRead owners[] = {
      {DBX__S09202_RNR_ZIEL_TO_TVC, record(DBX__R09201_RNR_SIZE, 4), 0},
      {DBX__S09304_EXTZIEL_ZIEL_TO_TVC, record(DBX__R09301_EXT_ZIEL_SIZE, 32), 28},
  };
  return read_owners(s, key, nothing(), owners, 2, out, client);
}

}  // namespace dbv::hand
