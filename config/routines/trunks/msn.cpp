// MSN destinations of MSN trunk groups: each multiple subscriber number of an MSN trunk group
// leads to one internal call number. Check, create, change, delete and list.
#include "line.h"

using namespace kfgr::trunk;

namespace {

constexpr uint32_t kMsnMax = 10;
constexpr uint32_t kInvalidNumber = 381;
constexpr uint8_t kDestGroup = 6;
constexpr size_t kMsnSize = DBX__R09601_ISDN_MSN_SIZE;
constexpr size_t kMsnText = sizeof(vs_msn_t::msn);
using Msn = uint8_t[kMsnSize];

vs_msnziel_t g_msn_created;
vs_msnziel_t g_msn_list[kMsnMax + 1];

template <class T>
kfgr_result_t<T> msn_failed(uint32_t code) {
  kfgr_result_t<T> r;
  kfgr_status_set_error(r, code);
  return r;
}

// The key of an MSN record: its text, zero-padded to the key's width.
struct MsnKey {
  uint8_t bytes[DBX__A09601_MSN_LENGTH] = {};
  explicit MsnKey(const vs_msn_t& m) { std::memcpy(bytes, m.msn, strnlen(m.msn, kMsnText)); }
  explicit MsnKey(const uint8_t* record) {
    std::memcpy(bytes, record + DBX__A09601_MSN_OFFSET, strnlen(reinterpret_cast<const char*>(record + DBX__A09601_MSN_OFFSET), kMsnText));
  }
};

// The destination's number (first 4 characters, blanks dropped).
void dest_text(const vs_tlnrnr_t& dest, char out[10]) {
  std::memset(out, 0, 10);
  kfgr_rnr_unpad(out, dest.tlnrnr);
}

bool dest_valid(const vs_tlnrnr_t& dest) {
  char text[10];
  dest_text(dest, text);
  if (!text[0]) return false;
  kfgr_rnp_check_t check;
  if (kfgr_rnp_check(check, text, kDestGroup, 0) != 2) return false;
  switch (check.record[DBX__A09201_RNR_BEW_ERG_OFFSET]) {
    case 1: case 2: case 3: case 6: case 7: case 11: case 12: case 13: return true;
    default: return false;
  }
}

// Reads the MSN list of a trunk group (order B head: delivered count at 4, left over at 8).
// 0, or the status (11 a failed read, 19 more entries than the list holds).
uint32_t msn_list(uint8_t trunk_nr, std::vector<uint8_t>& list, uint32_t* count) {
  list.assign(sizeof(dbv_member_list_t) + kMsnSize * kMsnMax, 0);
  put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  *count = 0;
  uint32_t res = dbv070__11_get_bndl_ass_msn(&trunk_nr, list.data(), client());
  if (res == DBV_NOT_FOUND) return 0;
  if (res != DBV_OK) return kViewFailed;
  if (get_u32(list.data(), 8) != 0) return kProgramError;
  *count = std::min<uint32_t>(get_u32(list.data(), 4), kMsnMax);
  return 0;
}

// Reads the trunk group of an MSN routine: 0, 16 missing, 11 failed, 12 not an MSN trunk group.
uint32_t msn_trunk(const vs_id_t& id, uint8_t* t) {
  uint32_t res = read_trunk_by_id(id_of(id), t);
  if (res == DBV_NOT_FOUND) return line::kNoSuperior;
  if (res != DBV_OK) return kViewFailed;
  return t_type(t) == VS_XLTGTYP_S0MSN ? 0 : kBadInput;
}

// Whether an MSN exists anywhere in the system: 0 with *found, or 11.
uint32_t msn_exists(const MsnKey& key, bool* found) {
  Msn rec;
  uint32_t res = dbv096__04_get_isdn_msn_by_rnr(key.bytes, rec, client());
  *found = res == DBV_OK;
  return res == DBV_OK || res == DBV_NOT_FOUND ? 0 : kViewFailed;
}

uint32_t link_dest(const MsnKey& key, const vs_tlnrnr_t& dest) {
  char text[10];
  dest_text(dest, text);
  RnrKey rnr(kDestGroup, text);
  return dbv096__02_conn_msn_to_rnr(key.bytes, rnr.bytes, client());
}

}  // namespace

kfgr_result_t<unsigned int> kfgr__vs_msnziel_check(vs_msnziel_check_arg_t arg) {
  using R = unsigned int;
  kfgr_result_t<R> r;
  if (!dest_valid(arg.msnziel.int_ziel)) {
    r.value = 2;
    return r;
  }
  MsnKey key(arg.msnziel.msn);
  if (id_of(arg.bndlid) != 0) {
    Trunk t;
    if (uint32_t st = msn_trunk(arg.bndlid, t)) return msn_failed<R>(st);
    std::vector<uint8_t> list;
    uint32_t count = 0;
    if (uint32_t st = msn_list(t_nr(t), list, &count)) return msn_failed<R>(st);
    for (uint32_t i = 0; i < count; ++i) {
      if (std::memcmp(member_at(list, kMsnSize, i) + DBX__A09601_MSN_OFFSET, key.bytes, sizeof(key.bytes)) == 0) {
        r.value = 16;
        return r;
      }
    }
  }
  bool found = false;
  if (uint32_t st = msn_exists(key, &found)) return msn_failed<R>(st);
  r.value = found ? 32 : 1;
  return r;
}

kfgr_result_t<vs_msnziel_t> kfgr__vs_msnziel_create(vs_msnziel_create_arg_t arg) {
  using R = vs_msnziel_t;
  Trunk t;
  if (uint32_t st = msn_trunk(arg.bndlid, t)) return msn_failed<R>(st);
  const vs_msnziel_t& in = arg.msnziel;
  if (!dest_valid(in.int_ziel)) return msn_failed<R>(kInvalidNumber);
  MsnKey key(in.msn);
  if (!key.bytes[0]) return msn_failed<R>(kBadInput);
  bool found = false;
  if (uint32_t st = msn_exists(key, &found)) return msn_failed<R>(st);
  if (found) return msn_failed<R>(kBadInput);
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (uint32_t st = msn_list(t_nr(t), list, &count)) return msn_failed<R>(st);
  if (count >= kMsnMax) return msn_failed<R>(kMaximum);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return msn_failed<R>(kfgr_dbv_error_map(tx.begin_result()));
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!id) return msn_failed<R>(kViewFailed);
  Msn rec = {};
  put_u32(rec, DBX__A09601_ID_OFFSET, id);
  std::memcpy(rec + DBX__A09601_MSN_OFFSET, key.bytes, kMsnText);
  rec[DBX__A09601_DEF_MSN_OFFSET] = in.def_msn ? 1 : 0;
  if (dbv096__01_crt_isdn_msn(rec, client()) != DBV_OK) return msn_failed<R>(kViewFailed);
  uint32_t trunk_id = t_id(t);
  // A failed link leaves no record behind: the transaction takes the record back with it.
  if (dbv096__01_conn_msn_to_bndl(key.bytes, &trunk_id, client()) != DBV_OK || link_dest(key, in.int_ziel) != DBV_OK)
    return msn_failed<R>(kViewFailed);
  if (tx.commit() != DBV_OK) return msn_failed<R>(kViewFailed);
  kfgr_result_t<R> r;
  g_msn_created = in;
  g_msn_created.msnid = make_id(id);
  r.value = g_msn_created;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_msnzielinfo_set(vs_msnziel_t in) {
  using R = vs_bool_t;
  Msn rec;
  uint32_t id = id_of(in.msnid);
  uint32_t res = dbv096__01_get_isdn_msn_by_id(&id, rec, client());
  if (res == DBV_NOT_FOUND) return msn_failed<R>(line::kNoSuperior);
  if (res != DBV_OK) return msn_failed<R>(kViewFailed);
  MsnKey stored(rec), wanted(in.msn);
  if (!wanted.bytes[0]) return msn_failed<R>(kBadInput);
  bool renamed = std::memcmp(stored.bytes, wanted.bytes, sizeof(stored.bytes)) != 0;
  if (renamed) {
    bool found = false;
    if (uint32_t st = msn_exists(wanted, &found)) return msn_failed<R>(st);
    if (found) return msn_failed<R>(kBadInput);
  }
  if (!dest_valid(in.int_ziel)) return msn_failed<R>(kInvalidNumber);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return msn_failed<R>(kfgr_dbv_error_map(tx.begin_result()));
  uint8_t owner[4 + kMsnSize + DBX__R09201_RNR_SIZE] = {};
  if (dbv096__03_get_msn_ass_rnr(stored.bytes, owner, client()) != DBV_OK) return msn_failed<R>(kViewFailed);
  if (get_u32(owner, 0) && dbv096__02_disc_msn_from_rnr(stored.bytes, client()) != DBV_OK)
    return msn_failed<R>(kProgramError);
  std::memset(rec + DBX__A09601_MSN_OFFSET, 0, DBX__A09601_MSN_LENGTH);
  std::memcpy(rec + DBX__A09601_MSN_OFFSET, wanted.bytes, kMsnText);
  rec[DBX__A09601_DEF_MSN_OFFSET] = in.def_msn ? 1 : 0;
  if (dbv096__01_set_isdn_msn(&id, rec, client()) != DBV_OK || link_dest(wanted, in.int_ziel) != DBV_OK)
    return msn_failed<R>(kViewFailed);
  if (tx.commit() != DBV_OK) return msn_failed<R>(kViewFailed);
  kfgr_result_t<R> r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_msnziel_delete(vs_id_t msnid) {
  using R = vs_bool_t;
  kfgr_result_t<R> r;
  r.value = vs_bool_true;
  Msn rec;
  uint32_t id = id_of(msnid);
  uint32_t res = dbv096__01_get_isdn_msn_by_id(&id, rec, client());
  if (res == DBV_NOT_FOUND) return r;
  if (res != DBV_OK) return msn_failed<R>(kViewFailed);
  MsnKey key(rec);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return msn_failed<R>(kfgr_dbv_error_map(tx.begin_result()));
  if (dbv096__01_del_isdn_msn(key.bytes, client()) != DBV_OK) return msn_failed<R>(kViewFailed);
  kfgr_freie_nummer_put(id < 65536 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id);
  if (tx.commit() != DBV_OK) return msn_failed<R>(kViewFailed);
  return r;
}

kfgr_result_t<vs_msnziellist_t> kfgr__vs_msnzielinfolist_get(vs_id_t bndlid) {
  using R = vs_msnziellist_t;
  Trunk t;
  uint32_t res = read_trunk_by_id(id_of(bndlid), t);
  if (res == DBV_NOT_FOUND) return msn_failed<R>(line::kNoSuperior);
  if (res != DBV_OK) return msn_failed<R>(kViewFailed);
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (uint32_t st = msn_list(t_nr(t), list, &count)) return msn_failed<R>(st);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* rec = member_at(list, kMsnSize, i);
    vs_msnziel_t& v = g_msn_list[i];
    v = vs_msnziel_t{};
    v.msnid = make_id(get_u32(rec, DBX__A09601_ID_OFFSET));
    std::memcpy(v.msn.msn, rec + DBX__A09601_MSN_OFFSET, kMsnText);
    v.def_msn = rec[DBX__A09601_DEF_MSN_OFFSET] ? vs_bool_true : vs_bool_false;
    MsnKey key(rec);
    uint8_t owner[4 + kMsnSize + DBX__R09201_RNR_SIZE] = {};
    if (dbv096__03_get_msn_ass_rnr(key.bytes, owner, client()) != DBV_OK) return msn_failed<R>(kViewFailed);
    if (get_u32(owner, 0))
      std::memcpy(v.int_ziel.tlnrnr, owner + 4 + kMsnSize + DBX__A09201_RNR_OFFSET, sizeof(v.int_ziel.tlnrnr));
  }
  kfgr_result_t<R> r;
  r.value.vs_msnziellist_t_len = count;
  r.value.vs_msnziellist_t_val = g_msn_list;
  return r;
}
