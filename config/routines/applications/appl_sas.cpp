// The application hunt group of a service number: a hunt group of type 4 holding the number, and
// its application terminal (type 23) on the system module's port 129 with the number as its own
// and presented number. The service parameters build the service equipment on it.
#include "apps.h"
#include "kfgr/transaction.h"

using namespace kfgr::apps;

namespace {

constexpr uint32_t kServiceKind = 23;     // application terminals of the service number
constexpr uint8_t kServiceSasType = 4;    // the hunt-group type that takes them
constexpr uint8_t kServicePortIndex = 6;  // stored as port 129

// The terminal at the first free position from 4 of the port. 0 with its key, or a status.
uint32_t terminal_create(const Number& number, uint8_t key_out[4]) {
  dbv_client_t* c = kfgr::client();
  const uint8_t slot = static_cast<uint8_t>(kfgr_system_slot_get());
  const uint8_t port = kfgr_egtyp_map(kServicePortIndex);
  for (uint8_t pos = 4; pos <= 63; ++pos) {
    const uint8_t key[4] = {1, slot, port, pos};
    uint8_t type = 0;
    uint32_t res = dbv040__01_get_eg_typ(key, &type, c);
    if (res == DBV_OK) continue;
    if (res != DBV_NOT_FOUND) return 11;
    const uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    if (!id) return 11;
    uint8_t eg[kEg] = {};
    put_u32(eg, DBX__A04001_ID_OFFSET, id);
    const size_t len = text_len(number.text, 4);
    std::memcpy(eg + DBX__A04001_RNR_OFFSET, number.text, len);
    std::memcpy(eg + DBX__A04001_ID_RNR_OFFSET, number.text, len);
    eg[DBX__A04001_PAR_EG_INDEX_OFFSET] = '0';
    eg[DBX__A04001_TYP_OFFSET] = static_cast<uint8_t>(kServiceKind);
    eg[DBX__A04001_BT_ZUSTAND_OFFSET] = 1;
    std::memcpy(eg + DBX__A04001_RAHMENNR_OFFSET, key, 4);
    uint8_t tenant = 1;
    if (dbv040__01_crt_endgeraet(eg, c) != DBV_OK || dbv072__01_conn_firma_to_endg(&tenant, key, c) != DBV_OK) return 11;
    std::memcpy(key_out, key, 4);
    return 0;
  }
  return 14;
}

}  // namespace

kfgr_result_t<uint32_t> kfgr_appl_sas_create(const char* number, uint32_t kind) {
  kfgr_result_t<uint32_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  const Number n(number ? number : "", 4);
  if (kind != kServiceKind || n.empty() || !kfgr_digits_valid(1, n.text)) return fail(12);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  SasNew s;
  s.number = n;
  s.type = kServiceSasType;
  uint32_t id = 0;
  if (uint32_t st = sas_create(s, &id)) return fail(st);
  uint8_t key[4];
  if (uint32_t st = terminal_create(n, key)) return fail(st);
  if (tx.commit() != DBV_OK) return fail(11);
  r.value = id;
  return r;
}
