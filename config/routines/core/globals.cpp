// Process-wide client block, default image, system reads and request marks.
#include <cstring>
#include <new>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/terminals.h"
#include "kfgr/test_support.h"
#include "platform/bytes.h"

namespace {
dbv_client_t* g_client = nullptr;
kfgr_default_image_t* g_image = nullptr;

dbv_client_t* client_alloc() {
  auto* c = new (std::nothrow) dbv_client_t{};
  if (!c) return nullptr;
  if (dbv__get_client_info(1, 1, c) != 0) {
    delete c;
    return nullptr;
  }
  return c;
}
}  // namespace

kfgr_dbinf_t* kfgr_g1__get_dbinf_ptr(uint32_t mode) {
  switch (mode) {
    case 1:
      if (g_client) return nullptr;
      g_client = client_alloc();
      return g_client;
    case 2:
      if (!g_client) g_client = client_alloc();
      return g_client;
    case 3:
      if (g_client) {
        dbv__free_client(g_client);
        delete g_client;
        g_client = nullptr;
      }
      return nullptr;
    default:
      return nullptr;
  }
}

kfgr_default_image_t* kfgr_g1__get_fsptr(uint32_t mode) {
  switch (mode) {
    case 1:
      if (g_image) return nullptr;
      g_image = new (std::nothrow) kfgr_default_image_t{};
      return g_image;
    case 2:
      return g_image;
    case 3:
      delete g_image;
      g_image = nullptr;
      return nullptr;
    default:
      return nullptr;
  }
}

namespace kfgr {
dbv_client_t* client() { return kfgr_g1__get_dbinf_ptr(2); }
}  // namespace kfgr

uint8_t kfgr_default_u8(size_t offset) {
  return g_image && offset < sizeof(g_image->bytes) ? g_image->bytes[offset] : 0;
}

uint16_t kfgr_default_u16(size_t offset) {
  return g_image && offset + 2 <= sizeof(g_image->bytes) ? platform::get_u16(g_image->bytes, offset) : 0;
}

uint32_t kfgr_anlage_dect_kind_get() {
  uint8_t dect[DBX__R00103_ANLAGE_DECT_SIZE] = {};
  uint16_t key = 1;
  if (dbv001__03_get_anlage_dect(&key, dect, kfgr::client()) != 0) return 0;
  return dect[DBX__A00103_DECT_NET_TYPE_OFFSET];
}

uint32_t kfgr_anlage_typ_get() {
  uint8_t sonst[DBX__R00114_ANLAGE_SONST_SIZE] = {};
  uint16_t key = 1;
  if (dbv001__14_get_anlage_sonst(&key, sonst, kfgr::client()) != 0) return 0;
  return sonst[DBX__A00114_ANL_TYP_OFFSET];
}

uint32_t kfgr_system_slot_get() {
  // The controller types a main controller can be, by the slot that makes it the main one.
  const struct {
    uint8_t slot;
    uint8_t types[3];
  } kMain[] = {{17, {1, 23, 35}}, {1, {24, 24, 24}}};
  for (const auto& m : kMain) {
    uint8_t key[2] = {1, m.slot};
    uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
    if (dbv012__01_get_baugruppe(key, module, kfgr::client()) != 0) continue;
    for (uint8_t t : m.types)
      if (module[DBX__A01201_TYP_OFFSET] == t) return m.slot;
  }
  return 0;
}

uint32_t kfgr_anschluss_serv_anfo_set(const uint8_t port_key[3]) {
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE] = {};
  if (dbv013__01_get_anschluss(port_key, port, kfgr::client()) != 0) return 0;
  if (port[DBX__A01301_SERVICE_ANFO_OFFSET] == 1) return 1;
  uint8_t one = 1;
  return dbv013__15_set_serv_anfo(port_key, &one, kfgr::client()) == 0 ? 1 : 0;
}

namespace {
// Writes one byte field of the record found by a 4-byte id key.
bool set_by_id(uint32_t key_field, uint32_t id, uint32_t field, uint8_t value, uint32_t family) {
  return dbv000__01_gen_set_one_attr(key_field, 4, &id, field, 1, &value, family, 90, 0, kfgr::client()) == 0;
}
}  // namespace

uint32_t kfgr_serv_anfo_set(kfgr_serv_anfo_req_t req) {
  if (req.operation > 1 || req.id == 0) return 0;
  uint8_t mark = static_cast<uint8_t>(req.operation);
  bool clear = req.operation == 0;
  dbv_client_t* c = kfgr::client();
  switch (req.kind) {
    case 1:  // frame, by id
      return dbv010__04_set_serv_anfo(&req.id, &mark, c) == 0 ? 1 : 0;
    case 2: {  // module, by id; clearing also clears its lock-request reason
      if (dbv012__05_set_serv_anfo(&req.id, &mark, c) != 0) return 0;
      if (!clear) return 1;
      uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
      if (dbv012__01_get_baugruppe_by_id(&req.id, module, c) != 0) return 0;
      uint8_t zero = 0;
      return dbv012__08_set_sperr_anfo_grund(module + DBX__A01201_RAHMENNR_OFFSET, &zero, c) == 0 ? 1 : 0;
    }
    case 3:  // external line, by id
      return dbv024__05_set_serv_anfo(&req.id, &mark, c) == 0 ? 1 : 0;
    case 4: {  // terminal, by id: the mark on the main record, the reason on every ring member
      uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
      if (dbv040__01_get_endgeraet_by_id(&req.id, eg, c) != 0) return 0;
      if (!set_by_id(DBX__A04001_ID, req.id, DBX__A04001_SERVICE_ANFO, mark, 40)) return 0;
      uint32_t next = req.id;
      for (int i = 0; i < 6; ++i) {
        if (!set_by_id(DBX__A04001_ID, next, DBX__A04001_SPERR_ANFO_GRUND, mark, 40)) return 0;
        if (dbv040__01_get_endgeraet_by_id(&next, eg, c) != 0) return 0;
        next = platform::get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET);
        if (next == 0 || next == req.id) break;
      }
      return 1;
    }
    case 5:  // key, by id
      return set_by_id(DBX__A04101_ID, req.id, DBX__A04101_SERVICE_ANFO, mark, 41) ? 1 : 0;
    case 6:
    case 9: {  // port, by its address {frame, slot, port} in the low three bytes
      uint8_t key[3] = {static_cast<uint8_t>(req.id), static_cast<uint8_t>(req.id >> 8),
                        static_cast<uint8_t>(req.id >> 16)};
      if (dbv013__15_set_serv_anfo(key, &mark, c) != 0) return 0;
      uint8_t zero = 0;
      return !clear || dbv013__21_set_sperr_anfo_grund(key, &zero, c) == 0 ? 1 : 0;
    }
    case 7:  // DECT base station, by id
      return dbv022__02_set_serv_anfo(&req.id, &mark, c) == 0 ? 1 : 0;
    case 8:  // subrack, by id
      return dbv020__06_set_serv_anfo(&req.id, &mark, c) == 0 ? 1 : 0;
    default:
      return 0;
  }
}

uint32_t kfgr_id_required(kfgr_status_t& status, uint32_t id) {
  if (id != 0) return 1;
  kfgr_status_set_error(status, 66);
  return 0;
}

void kfgr_reset_for_tests() {
  kfgr::transactions_reset();
  kfgr::eg_reset();
  kfgr::rnrtab_free_all();
  kfgr_eg_counters_forget();
  kfgr_g1__get_fsptr(3);
  kfgr_g1__get_dbinf_ptr(3);
}
