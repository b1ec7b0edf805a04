// Customer information: the customer record, the branch number and service fields of the system
// service record, and tenant 1's name, which follows the customer's name.
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/general_data.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace {

using namespace ::kfgr::codes;
const uint8_t kCustomerSystemKey[2] = {1, 0};

using Service = uint8_t[DBX__R00101_ANLAGE_SERVICE_SIZE];
using Customer = uint8_t[DBX__R00113_ANLAGE_KUNDE_SIZE];

bool read_both(Service& service, Customer& customer) {
  std::memset(service, 0, sizeof(service));
  std::memset(customer, 0, sizeof(customer));
  return dbv001__01_get_anlage_service(kCustomerSystemKey, service, kfgr::client()) == DBV_OK &&
         dbv001__13_get_anlage_kunde(kCustomerSystemKey, customer, kfgr::client()) == DBV_OK;
}

// Interface field <-> record field, each copied cleared up to the smaller size.
template <size_t N>
void to_record(uint8_t* rec, size_t offset, size_t length, const char (&field)[N]) {
  kfgr_copy_cleared(rec + offset, field, length, N);
}
template <size_t N>
void from_record(char (&field)[N], const uint8_t* rec, size_t offset, size_t length) {
  kfgr_copy_cleared(field, rec + offset, N, length);
}

}  // namespace

kfgr_result_t<vs_customerinfo_t> kfgr__vs_customerinfo_get() {
  kfgr_result_t<vs_customerinfo_t> r;
  Service s;
  Customer c;
  if (!read_both(s, c)) return kfgr_status_set_error(r, kViewFailed), r;
  vs_customerinfo_t& v = r.value;
  from_record(v.name, c, DBX__A00113_KUNDEN_NAME_OFFSET, DBX__A00113_KUNDEN_NAME_LENGTH);
  from_record(v.street, c, DBX__A00113_KUNDEN_STR_OFFSET, DBX__A00113_KUNDEN_STR_LENGTH);
  from_record(v.zipcode, c, DBX__A00113_KUNDEN_PLZ_OFFSET, DBX__A00113_KUNDEN_PLZ_LENGTH);
  from_record(v.city, c, DBX__A00113_KUNDEN_ORT_OFFSET, DBX__A00113_KUNDEN_ORT_LENGTH);
  from_record(v.telephone, c, DBX__A00113_KUNDEN_RNR_OFFSET, DBX__A00113_KUNDEN_RNR_LENGTH);
  from_record(v.custno, c, DBX__A00113_KUNDEN_NR_OFFSET, DBX__A00113_KUNDEN_NR_LENGTH);
  from_record(v.branchno, s, DBX__A00101_ANL_NIEDERL_NR_OFFSET, 12);
  v.startup = platform::get_u32(s, DBX__A00101_ANL_IDATUM_OFFSET);
  v.lastservice = platform::get_u32(s, DBX__A00101_ANL_WDATUM_OFFSET);
  from_record(v.lastuser, s, DBX__A00101_ANL_LAST_USER_OFFSET, DBX__A00101_ANL_LAST_USER_LENGTH);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_customerinfo_set(vs_customerinfo_t customerinfo) {
  kfgr_result_t<vs_bool_t> r;
  Service s;
  Customer c;
  if (!read_both(s, c)) return kfgr_status_set_error(r, kViewFailed), r;
  const vs_customerinfo_t& v = customerinfo;
  to_record(c, DBX__A00113_KUNDEN_NR_OFFSET, DBX__A00113_KUNDEN_NR_LENGTH, v.custno);
  to_record(c, DBX__A00113_KUNDEN_NAME_OFFSET, DBX__A00113_KUNDEN_NAME_LENGTH, v.name);
  to_record(c, DBX__A00113_KUNDEN_RNR_OFFSET, DBX__A00113_KUNDEN_RNR_LENGTH, v.telephone);
  to_record(c, DBX__A00113_KUNDEN_ORT_OFFSET, DBX__A00113_KUNDEN_ORT_LENGTH, v.city);
  to_record(c, DBX__A00113_KUNDEN_STR_OFFSET, DBX__A00113_KUNDEN_STR_LENGTH, v.street);
  to_record(c, DBX__A00113_KUNDEN_PLZ_OFFSET, DBX__A00113_KUNDEN_PLZ_LENGTH, v.zipcode);
  // The branch number: 12 characters and a terminator; start-up, last service and last user are
  // kept by the system and not taken from the caller.
  to_record(s, DBX__A00101_ANL_NIEDERL_NR_OFFSET, DBX__A00101_ANL_NIEDERL_NR_LENGTH - 1, v.branchno);
  s[DBX__A00101_ANL_NIEDERL_NR_OFFSET + DBX__A00101_ANL_NIEDERL_NR_LENGTH - 1] = 0;

  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  uint8_t firma[KFGR_FIRMA_SIZE];
  if (dbv001__13_set_anlage_kunde(kCustomerSystemKey, c, kfgr::client()) != DBV_OK ||
      dbv001__01_set_anlage_service(kCustomerSystemKey, s, kfgr::client()) != DBV_OK || kfgr_firma_read(1, firma) != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  kfgr_copy_cleared(firma + DBX__A07201_NAME_OFFSET, v.name, DBX__A07201_NAME_LENGTH - 1, sizeof(v.name));
  firma[DBX__A07201_NAME_OFFSET + DBX__A07201_NAME_LENGTH - 1] = 0;
  if (kfgr_firma_write(firma) != DBV_OK || tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}
