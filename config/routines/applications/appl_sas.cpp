// Application hunt groups on the system module: the service number's (a hunt group of type 4 with
// its application terminal of type 23 on port 129, on which the service parameters build the
// service equipment) and an application interface's (a hunt group of type 2 with its application
// terminal of type 6 on port 128, for the output interfaces and paging).
#include <vector>

#include "apps.h"
#include "kfgr/terminals.h"
#include "kfgr/transaction.h"

using namespace kfgr::apps;

namespace {

constexpr uint32_t kServiceKind = 23;     // application terminals of the service number
constexpr uint8_t kServiceSasType = 4;    // the hunt-group type that takes them
constexpr uint8_t kServicePortIndex = 6;  // stored as port 129
constexpr uint8_t kInterfaceKind = 6;     // application terminals of an application interface
constexpr uint8_t kInterfaceSasType = 2;
constexpr uint8_t kInterfacePortIndex = 5;  // stored as port 128

// A terminal of `kind` with the number at the first free position from 4 of the system module's
// port, linked to the tenant. 0 with its key, or a status.
uint32_t terminal_create(const Number& number, uint8_t kind, uint8_t port_index, uint8_t tenant, uint8_t key_out[4]) {
  dbv_client_t* c = kfgr::client();
  const uint8_t slot = static_cast<uint8_t>(kfgr_system_slot_get());
  const uint8_t port = kfgr_egtyp_map(port_index);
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
    eg[DBX__A04001_TYP_OFFSET] = kind;
    eg[DBX__A04001_BT_ZUSTAND_OFFSET] = 1;
    std::memcpy(eg + DBX__A04001_RAHMENNR_OFFSET, key, 4);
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
  if (uint32_t st = terminal_create(n, static_cast<uint8_t>(kServiceKind), kServicePortIndex, 1, key)) return fail(st);
  if (tx.commit() != DBV_OK) return fail(11);
  r.value = id;
  return r;
}

namespace {

// The hunt group under a number: 0 with its record, 1 none, 11.
uint32_t group_by_number(const char* number, uint8_t sas[kSas]) {
  char k[9] = {};
  std::memcpy(k, number, text_len(number, 4));
  const uint32_t r = dbv060__01_get_sas(k, sas, kfgr::client());
  return r == DBV_OK ? 0 : r == DBV_NOT_FOUND ? 1 : 11;
}

// The numbering-plan answer for a new application number: 0 free, else the status.
uint32_t appl_sas_number_free(const char* number) {
  kfgr_rnp_check_t plan{};
  return kfgr_rnp_status(kfgr_rnp_check(plan, number, 1, 3));
}

uint32_t appl_if_set(const kfgr_appl_if_t& in, uint32_t* id) {
  const Number number(in.number, 4), old(in.old_number, 4);
  char name[17] = {};
  std::memcpy(name, in.name, text_len(in.name, 16));
  if (number.empty() || !kfgr_digits_valid(1, number.text)) return 12;
  const uint8_t tenant = in.tenant >= 1 && in.tenant <= 4 ? static_cast<uint8_t>(in.tenant) : 1;
  uint8_t sas[kSas];
  uint32_t r = group_by_number(number.text, sas);
  if (r == 11) return 11;
  if (r == 0) {
    // The number's interface exists: only its name may change.
    if (sas[DBX__A06001_SAS_TYP_OFFSET] != kInterfaceSasType) return 18;
    *id = get_u32(sas, DBX__A06001_ID_OFFSET);
  } else if (!old.empty() && std::strcmp(old.text, number.text) != 0 && (r = group_by_number(old.text, sas)) != 1 &&
             (r != 0 || sas[DBX__A06001_SAS_TYP_OFFSET] == kInterfaceSasType)) {
    // The old number's interface moves to the new number, its terminals along (a hunt group of
    // another kind under the old number is not the interface's and stays).
    if (r != 0) return 11;
    if (uint32_t st = appl_sas_number_free(number.text)) return st;
    *id = get_u32(sas, DBX__A06001_ID_OFFSET);
    if (sas_renumber(*id, old, number, true)) return 11;
    std::vector<SasMember> members;
    if (sas_members(*id, members)) return 11;
    for (const SasMember& m : members) {
      uint8_t k5[5] = {m.reac[0], m.reac[1], m.reac[2], m.reac[3], 0};
      char text[5] = {};
      std::memcpy(text, number.text, 4);
      if (kfgr_eg_attr_set_all(DBX__C04001_REAC, k5, DBX__A04001_RNR, text, kfgr::client(), 5) != 0) return 11;
    }
  } else {
    if (uint32_t st = appl_sas_number_free(number.text)) return st;
    SasNew s;
    s.number = number;
    s.type = kInterfaceSasType;
    std::memcpy(s.name, name, sizeof s.name);
    if (uint32_t st = sas_create(s, id)) return st;
    uint8_t key[4];
    if (uint32_t st = terminal_create(number, kInterfaceKind, kInterfacePortIndex, tenant, key)) return st;
    if (sas_member_add(*id, key, 1, 0, 0, 0)) return 11;
    return 0;
  }
  if (name[0] && !kfgr_tbe_rnr_update(number.text, name)) return 4;
  return 0;
}

}  // namespace

kfgr_result_t<uint32_t> kfgr_appl_if_set(const kfgr_appl_if_t& in) {
  kfgr_result_t<uint32_t> r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  uint32_t id = 0;
  uint32_t st = appl_if_set(in, &id);
  if (st == 0 && tx.commit() != DBV_OK) st = 11;
  if (st) return kfgr_status_set_error(r, st), r;
  r.value = id;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr_sas_delete_with_eg(const char* number) {
  kfgr_result_t<vs_bool_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  uint8_t sas[kSas];
  const uint32_t found = group_by_number(number ? number : "", sas);
  if (found == 1) return fail(20);
  if (found) return fail(11);
  // Only an application interface's own hunt group goes; one the user set up for other calls stays.
  if (sas[DBX__A06001_SAS_TYP_OFFSET] != kInterfaceSasType) return fail(12);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  const uint32_t id = get_u32(sas, DBX__A06001_ID_OFFSET);
  std::vector<SasMember> members;
  if (sas_members(id, members)) return fail(11);
  if (uint32_t st = sas_delete(id)) return fail(st);
  // The member terminals go with it, unless another hunt group still holds one.
  for (const SasMember& m : members) {
    uint8_t eg[kEg];
    if (dbv040__01_get_endgeraet(m.reac, eg, kfgr::client()) != DBV_OK) continue;
    static uint8_t memberships[250 * 12];
    uint32_t count = 0;
    if (!kfgr_eg_sastln_list(m.reac, memberships, &count)) return fail(11);
    if (count) continue;
    if (dbv040__01_del_endgeraet(m.reac, kfgr::client()) != DBV_OK) return fail(11);
    kfgr_freie_nummer_put(KFGR_IDKIND_LONG, get_u32(eg, DBX__A04001_ID_OFFSET));
  }
  if (tx.commit() != DBV_OK) return fail(11);
  r.value = vs_bool_true;
  return r;
}

uint32_t kfgr_appl_if_port(const char* number) {
  uint8_t sas[kSas];
  if (group_by_number(number ? number : "", sas) != 0) return 0;
  std::vector<SasMember> members;
  if (sas_members(get_u32(sas, DBX__A06001_ID_OFFSET), members)) return 0;
  for (const SasMember& m : members) {
    uint8_t eg[kEg];
    if (dbv040__01_get_endgeraet(m.reac, eg, kfgr::client()) == DBV_OK) return m.reac[2];
  }
  return 0;
}
