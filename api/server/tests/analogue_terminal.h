// The record of an analogue terminal on the new database's analogue module (slot 3) of the
// first tenant: the module and the tenant have the same ids in every new database, so the same
// record serves both roads of a comparison.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/kfgr.h"
#include "platform/bytes.h"

namespace telvo_test {

// False when the module or the tenant cannot be read.
inline bool analogue_terminal_record(unsigned int port, const std::string& number, vs_eginfo2_t* record) {
  dbv_client_t* client = kfgr_g1__get_dbinf_ptr(2);
  uint8_t key[2] = {1, 3};
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE] = {};
  uint8_t tenant_nr = 1;
  uint8_t tenant[DBX__R07201_FIRMA_SIZE] = {};
  if (dbv012__01_get_baugruppe(key, module, client) != 0 || dbv072__01_get_firma(&tenant_nr, tenant, client) != 0)
    return false;
  *record = vs_eginfo2_t{};
  platform::put_u32(record->bgid.id, 0, platform::get_u32(module, DBX__A01201_ID_OFFSET));
  platform::put_u32(record->faid.id, 0, platform::get_u32(tenant, DBX__A07201_ID_OFFSET));
  record->annr = port;
  record->egtyp = static_cast<vs_egtyp_t>(13);
  std::memcpy(record->rnr.tlnrnr, number.data(), std::min(number.size(), sizeof record->rnr.tlnrnr));
  return true;
}

}  // namespace telvo_test
