// Places a system telephone with the call number 202 on a new digital module in frame 1, slot 5
// (port 1, tenant 1) of the open database, through the terminal routine, for the tests and the
// benchmark of the terminal pages. Answers the terminal's id, or 0 with `error` naming the step
// that failed.
#pragma once

#include <cstdint>
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr_vs.h"

inline uint32_t place_system_telephone(const char** error) {
  dbv_client_t c{};
  dbv__get_client_info(0, 0, &c);
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE] = {};
  uint32_t module_id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
  std::memcpy(module + DBX__A01201_ID_OFFSET, &module_id, 4);
  module[DBX__A01201_RAHMENNR_OFFSET] = 1;
  module[DBX__A01201_EINBAUPLATZ_OFFSET] = 5;
  module[DBX__A01201_TYP_OFFSET] = module[DBX__A01201_IST_TYP_OFFSET] = 9;
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE] = {};
  port[DBX__A01301_RAHMENNR_OFFSET] = 1;
  port[DBX__A01301_EINBAUPLATZ_OFFSET] = 5;
  port[DBX__A01301_ANSCHLUSSNR_OFFSET] = 1;
  uint8_t nr = 1, firma[DBX__R07201_FIRMA_SIZE] = {};
  *error = dbv012__01_crt_baugruppe(module, &c) != 0   ? "no module"
           : dbv013__01_crt_anschluss(port, &c) != 0   ? "no port"
           : dbv072__01_get_firma(&nr, firma, &c) != 0 ? "no tenant"
                                                       : nullptr;
  dbv__free_client(&c);
  if (*error) return 0;
  vs_eginfo2_t e{};
  std::memcpy(e.bgid.id, &module_id, 4);
  e.annr = 1;
  e.egtyp = static_cast<vs_egtyp_t>(1);
  std::memcpy(e.rnr.tlnrnr, "202", 3);
  std::memcpy(e.faid.id, firma + DBX__A07201_ID_OFFSET, 4);
  auto made = kfgr__vs_eg_create2(e);
  if (!made.ok) {
    *error = "no terminal";
    return 0;
  }
  uint32_t egid = 0;
  std::memcpy(&egid, made.value.egid.id, 4);
  return egid;
}
