// Service parameters: remote-maintenance settings kept in the system's remote-maintenance and
// service records, the remote-service-access record and system feature 85, and the service call
// number served by the service terminal (frame 1, the system module's slot, port 129, part 4) and
// its application hunt group.
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/applications.h"
#include "kfgr/keys.h"
#include "kfgr/general_data.h"
#include "kfgr/helpers.h"
#include "kfgr/system.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace {

using namespace ::kfgr::codes;
using platform::get_u32;
using platform::put_u32;

constexpr uint16_t kServiceSystemKey = 1;
constexpr uint16_t kFeatureServiceNumberCheck = 85;
constexpr int kMaxTimeout = 5940;

struct Stored {
  uint8_t fernvw[DBX__R00118_ANLAGE_FERNVW_SIZE];
  uint8_t service[DBX__R00101_ANLAGE_SERVICE_SIZE];
  uint8_t rsa[DBX__R31401_RSA_SIZE];
};

uint32_t read_fernvw(uint8_t* rec) {
  uint16_t key = kServiceSystemKey;
  return dbv001__18_get_anlage_fernvw(&key, rec, kfgr::client());
}
uint32_t read_service(uint8_t* rec) {
  uint16_t key = kServiceSystemKey;
  return dbv001__01_get_anlage_service(&key, rec, kfgr::client());
}
uint32_t read_rsa(uint8_t* rec) {
  uint16_t key = kServiceSystemKey;
  return dbv314__01_get_rsa(&key, rec, kfgr::client());
}

// The service terminal: 0 with *found, or the failing view result.
uint32_t service_terminal(uint8_t eg[DBX__R04001_ENDGERAET_SIZE], bool& found) {
  uint8_t key[4] = {1, static_cast<uint8_t>(kfgr_system_slot_get()), 129, 4};
  uint32_t res = dbv040__01_get_endgeraet(key, eg, kfgr::client());
  found = res == DBV_OK;
  return res == DBV_NOT_FOUND ? static_cast<uint32_t>(DBV_OK) : res;
}

void stored_number(const uint8_t* fernvw, char out[5]) {
  std::memset(out, 0, 5);
  std::memcpy(out, fernvw + DBX__A00118_FVW_SERVICE_RNR_OFFSET, 4);
}

bool service_same_number(const char* a, const char* b) { return std::strncmp(a, b, 4) == 0; }

// The service equipment of a new service number: the application hunt group with its service
// terminal, and on the terminal's keys 2 to 7 one number each, counted up from "c000", every one
// a member of the hunt group. 0, or 11 when any step fails (the caller's transaction then keeps
// nothing).
uint32_t service_equipment_create(const char* number) {
  auto group = kfgr_appl_sas_create(number, 23);
  if (!group.ok) return kViewFailed;
  uint32_t group_id = group.value;
  uint8_t sas[DBX__R06001_SAS_GRP_SIZE], eg[DBX__R04001_ENDGERAET_SIZE];
  bool terminal = false;
  if (dbv060__04_get_sas_by_id(&group_id, sas, kfgr::client()) != DBV_OK || service_terminal(eg, terminal) != DBV_OK ||
      !terminal)
    return kViewFailed;
  const uint8_t* key = eg + DBX__A04001_RAHMENNR_OFFSET;
  for (uint8_t position = 2; position <= 7; ++position) {
    auto free_number = kfgr_rnr_find_free2("c000", 1);
    if (!free_number.ok) return kViewFailed;
    kfgr_taste_create_t t{};
    std::memcpy(t.terminal, key, 4);
    t.key_nr = position;
    t.type = 1;
    t.kind = 2;
    std::memcpy(t.number, free_number.value.text, strnlen(free_number.value.text, 4));
    std::memcpy(t.clip, number, strnlen(number, 4));
    if (!kfgr_taste_create(t) || !kfgr_rnr_create_linked(free_number.value.text, key, position)) return kViewFailed;
    vs_sastlninfo_t member{};
    put_u32(reinterpret_cast<uint8_t*>(member.sasid.id), 0, group_id);
    member.pos = position - 1u;
    std::memcpy(member.tlnrnr.tlnrnr, free_number.value.text, strnlen(free_number.value.text, 4));
    if (!kfgr__vs_sastlninfo_set(member).ok) return kViewFailed;
  }
  return 0;
}

// Moves the service number to a new one: the hunt group's numbers, and the presented number of
// the service terminal and of every key on it. 0 or a status.
uint32_t service_number_move(const char* old, const char* number, const uint8_t* eg) {
  auto moved = kfgr_voice_sas_update(old, number, "", "");
  if (!moved.ok) return moved.errorinfo.code;
  uint8_t k5[5];
  std::memcpy(k5, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
  k5[4] = 0;
  char stored[5] = {};
  std::memcpy(stored, number, 4);
  if (kfgr_eg_attr_set_all(DBX__C04001_REAC, k5, DBX__A04001_RNR, stored, kfgr::client(), 5) != 0 ||
      kfgr_eg_attr_set_all(DBX__C04001_REAC, k5, DBX__A04001_ID_RNR, stored, kfgr::client(), 5) != 0)
    return kViewFailed;
  uint8_t keys[40];
  uint32_t count = 0;
  if (!kfgr_eg_taste_pos_list(k5, keys, &count)) return kViewFailed;
  for (uint32_t i = 0; i < count && i < 40; ++i) {
    uint8_t position[5] = {k5[0], k5[1], k5[2], k5[3], keys[i]};
    if (kfgr_taste_attr_set_all(DBX__C04101_REACT, position, DBX__A04101_ID_RNR, stored, 5) != 0) return kViewFailed;
  }
  return 0;
}

}  // namespace

kfgr_result_t<vs_serviceparameter2_t> kfgr__vs_serviceparameter2_get() {
  kfgr_result_t<vs_serviceparameter2_t> r;
  Stored s;
  if (read_fernvw(s.fernvw) || read_service(s.service) || read_rsa(s.rsa)) return kfgr_status_set_error(r, kViewFailed), r;
  vs_serviceparameter2_t& v = r.value;
  std::memcpy(v.pwneu.pwcrypted, s.service + DBX__A00101_ANL_PASSWORD_OFFSET, 32);
  v.betriebsarttele = static_cast<vs_betriebsarttele_t>(s.fernvw[DBX__A00118_FVW_FREIGABE_FRV_OFFSET]);
  std::memcpy(v.srnr.tlnrnr, s.fernvw + DBX__A00118_FVW_SERVICE_RNR_OFFSET, 4);
  v.activemodem = -1;
  v.timeout = static_cast<int>(get_u32(s.service, DBX__A00101_ANL_SVC_TMO_OFFSET));
  kfgr_convert_status_t st{1, 0};
  uint8_t address[4];
  std::memcpy(address, s.rsa + DBX__A31401_IP_ADDR_OFFSET, 4);
  kfgr_ipaddr_convert(st, v.rasipadr.ipaddr, address);
  v.rasallowed = s.rsa[DBX__A31401_ZUGRIFF_OFFSET] == 1 ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  uint32_t on = 0;
  v.checkrnr = kfgr_lm_get(kFeatureServiceNumberCheck, &on) != DBV_OK ? VS_TRISTATE_INDETERMINATE
               : on                                                  ? VS_TRISTATE_ON
                                                                     : VS_TRISTATE_OFF;
  return r;
}

kfgr_result_t<uint32_t> kfgr__vs_serviceparameter2_check(uint32_t kind, vs_serviceparameter2_t info) {
  kfgr_result_t<uint32_t> r;
  uint8_t fernvw[DBX__R00118_ANLAGE_FERNVW_SIZE], eg[DBX__R04001_ENDGERAET_SIZE];
  bool terminal = false;
  if (read_fernvw(fernvw) != DBV_OK || service_terminal(eg, terminal) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (kind != 1) return kfgr_status_set_error(r, kBadInput), r;
  char number[5] = {}, old[5];
  std::memcpy(number, info.srnr.tlnrnr, 4);
  stored_number(fernvw, old);
  uint32_t mask = 0;
  if (number[0] != '\0') {
    kfgr_rnp_check_t plan{};
    if (!kfgr_digits_valid(1, number)) {
      mask |= 0x01;
    } else if (!terminal) {
      if (kfgr_rnp_check(plan, number, 1, 1) != 1) mask |= 0x01;
    } else if (!service_same_number(number, old)) {
      switch (kfgr_rnp_check(plan, number, 1, 1)) {
        case 1: break;
        case 2: mask |= 0x03; break;
        case 3: mask |= 0x0B; break;
        case 4: mask |= 0x0F; break;
        default: mask |= 0x01; break;
      }
    }
  }
  if (info.timeout < 0 || info.timeout > kMaxTimeout) mask |= 0x10;
  uint8_t rsa[DBX__R31401_RSA_SIZE];
  if (read_rsa(rsa) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  kfgr_convert_status_t st{0, 0};
  uint8_t address[4];
  if (!kfgr_ipaddr_convert(st, info.rasipadr.ipaddr, address)) return kfgr_status_set_error(r, st.code ? st.code : 164), r;
  if (std::memcmp(rsa + DBX__A31401_IP_ADDR_OFFSET, address, 4) != 0) {
    auto used = kfgr_rsa_ip_check(address);
    if (!used.ok) return kfgr_status_set_error(r, kViewFailed), r;
    if (used.value) mask |= 0x40;
  }
  r.value = mask;
  return r;
}

// Every write of a change is made together: a failure part way leaves the parameters as they
// were.
kfgr_result_t<vs_bool_t> kfgr__vs_serviceparameter2_set(vs_serviceparameter2_t info) {
  kfgr_result_t<vs_bool_t> r;
  uint8_t fernvw[DBX__R00118_ANLAGE_FERNVW_SIZE], eg[DBX__R04001_ENDGERAET_SIZE];
  bool terminal = false;
  if (read_fernvw(fernvw) != DBV_OK || service_terminal(eg, terminal) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  char number[5] = {}, old[5];
  std::memcpy(number, info.srnr.tlnrnr, 4);
  stored_number(fernvw, old);
  if (info.timeout < 0 || info.timeout > kMaxTimeout) return kfgr_status_set_error(r, kBadInput), r;
  uint8_t address[4];
  kfgr_convert_status_t st{0, 0};
  if (!kfgr_ipaddr_convert(st, info.rasipadr.ipaddr, address)) return kfgr_status_set_error(r, st.code ? st.code : 164), r;

  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (!terminal && number[0] != '\0') {
    if (!kfgr_digits_valid(1, number)) return kfgr_status_set_error(r, kBadInput), r;
    kfgr_rnp_check_t plan{};
    if (uint32_t st = kfgr_rnp_status(kfgr_rnp_check(plan, number, 1, 1))) return kfgr_status_set_error(r, st), r;
    if (service_equipment_create(number) != 0) return kfgr_status_set_error(r, kViewFailed), r;
  } else if (terminal && number[0] != '\0' && !service_same_number(number, old)) {
    if (uint32_t st = service_number_move(old, number, eg)) return kfgr_status_set_error(r, st), r;
  } else if (terminal && number[0] == '\0') {
    vs_id_t id{};
    platform::put_u32(id.id, 0, get_u32(eg, DBX__A04001_ID_OFFSET));
    auto gone = kfgr__vs_eg_delete(id);
    if (!gone.ok) return kfgr_status_set_error(r, gone.errorinfo.code), r;
    uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
    char old9[9] = {};
    std::memcpy(old9, old, 4);
    uint32_t res = old[0] ? dbv060__01_get_sas(old9, sas, kfgr::client()) : static_cast<uint32_t>(DBV_NOT_FOUND);
    if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
    if (res == DBV_OK) {
      vs_id_t sas_id{};
      platform::put_u32(sas_id.id, 0, get_u32(sas, DBX__A06001_ID_OFFSET));
      auto group_gone = kfgr__vs_sas_delete(sas_id);
      if (!group_gone.ok) return kfgr_status_set_error(r, group_gone.errorinfo.code), r;
    }
  }
  std::memset(fernvw + DBX__A00118_FVW_SERVICE_RNR_OFFSET, 0, DBX__A00118_FVW_SERVICE_RNR_LENGTH);
  std::memcpy(fernvw + DBX__A00118_FVW_SERVICE_RNR_OFFSET, number, 4);
  fernvw[DBX__A00118_FVW_FREIGABE_FRV_OFFSET] = static_cast<uint8_t>(info.betriebsarttele);
  uint16_t key = kServiceSystemKey;
  if (dbv001__18_set_anlage_fernvw(&key, fernvw, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;

  uint8_t service[DBX__R00101_ANLAGE_SERVICE_SIZE];
  if (read_service(service) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  std::memcpy(service + DBX__A00101_ANL_PASSWORD_OFFSET, info.pwneu.pwcrypted, 32);
  put_u32(service, DBX__A00101_ANL_SVC_TMO_OFFSET, static_cast<uint32_t>(info.timeout));
  if (dbv001__01_set_anlage_service(&key, service, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;

  if (info.checkrnr != VS_TRISTATE_INDETERMINATE &&
      kfgr_lm_switch(kFeatureServiceNumberCheck, info.checkrnr == VS_TRISTATE_ON) != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;

  uint8_t rsa[DBX__R31401_RSA_SIZE];
  if (read_rsa(rsa) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (std::memcmp(rsa + DBX__A31401_IP_ADDR_OFFSET, address, 4) != 0 &&
      dbv314__01_set_rsa_ip_addr(&key, address, kfgr::client()) != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  uint8_t allowed = info.rasallowed == VS_TRISTATE_ON ? 1 : 0;
  if ((rsa[DBX__A31401_ZUGRIFF_OFFSET] == 1) != (allowed == 1) &&
      dbv314__02_set_rsa_zugriff(&key, &allowed, kfgr::client()) != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}
