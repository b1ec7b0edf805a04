// Addresses of the remote-service access.
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"

// Tells whether a four-byte address is in use by the remote-service access: the value is 1 when it
// equals the address in record 1 or when a client record has it. A missing record 1 is no error,
// the clients are still searched; another view failure gives code 11.
kfgr_result_t<uint32_t> kfgr_rsa_ip_check(const uint8_t address[4]) {
  kfgr_result_t<uint32_t> r;
  dbv_client_t* client = kfgr::client();
  uint16_t rsa_key = 1;
  uint8_t rsa[DBX__R31401_RSA_SIZE];
  uint32_t res = dbv314__01_get_rsa(&rsa_key, rsa, client);
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error(r, 11), r;
  static const uint8_t unset[4] = {};
  // An address that was never set (0.0.0.0) is nobody's address.
  if (res == DBV_OK && std::memcmp(rsa + DBX__A31401_IP_ADDR_OFFSET, unset, 4) != 0 &&
      std::memcmp(rsa + DBX__A31401_IP_ADDR_OFFSET, address, 4) == 0) {
    r.value = 1;
    return r;
  }
  uint8_t client_rec[DBX__R31501_RSA_CLIENT_SIZE];
  res = dbv315__02_get_rsa_client_by_ip(address, client_rec, client);
  if (res == DBV_OK) r.value = 1;
  else if (res != DBV_NOT_FOUND) kfgr_status_set_error(r, 11);
  return r;
}
