// Group barring: the matrix of barring groups 0 to 15 (which groups a group may not reach) and
// the barring group of each owner of a call number (terminal, key, hunt group, trunk group or
// route), with a search of the owners by group.
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "group_records.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

using kfgr::client;
using kfgr::groups::Number;
using kfgr::groups::NumberKey;
using platform::get_u16;
using platform::get_u32;
using platform::put_u16;

namespace {

namespace codes = kfgr::codes;

constexpr uint32_t kGroups = 16;
constexpr size_t kSystem = DBX__R00114_ANLAGE_SONST_SIZE;
constexpr size_t kRnr = DBX__R09201_RNR_SIZE;
constexpr size_t kBarringTrunk = DBX__R07001_BUENDEL_SIZE;
constexpr uint32_t kBatchMax = 25;

uint32_t system_read(uint8_t rec[kSystem]) {
  uint16_t key = 1;
  return dbv001__14_get_anlage_sonst(&key, rec, client());
}

// Search masks of the owner search.
constexpr uint32_t kSubscribers = 2, kTrunks = 4;

// Whether a number that does not begin with a digit is a key's number on a terminal of type 6.
bool letter_number_allowed(const NumberKey& key) {
  uint8_t owner[12] = {};
  if (dbv092__05_get_rnr_ass_taste(key.bytes, owner, client()) != DBV_OK || !get_u32(owner, 0)) return false;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  return dbv040__01_get_endgeraet(owner + 4, eg, client()) == DBV_OK && eg[DBX__A04001_TYP_OFFSET] == 6;
}

// The trunk groups of a route: its own, then those of the routes it hands on to, as long as the
// trunk group changes. Ids of at most 255 trunk groups.
uint32_t route_trunks(uint8_t route_nr, std::vector<uint32_t>& ids) {
  ids.clear();
  uint32_t previous = 0;
  for (int steps = 0; steps < 255 && route_nr; ++steps) {
    uint8_t lw[DBX__R07101_LEITWEG_SIZE];
    uint32_t res = dbv071__01_get_leitweg(&route_nr, lw, client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) return codes::kViewFailed;
    uint32_t route_id = get_u32(lw, DBX__A07101_ID_OFFSET);
    std::vector<uint8_t> list(16 + kBarringTrunk, 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    if (dbv071__04_get_lw_ass_bndl(&route_id, list.data(), client()) != DBV_OK) return codes::kViewFailed;
    if (get_u32(list.data(), 8) == 0) break;
    uint32_t trunk = get_u32(list.data(), 16 + DBX__A07001_ID_OFFSET);
    if (trunk == previous) break;
    ids.push_back(trunk);
    previous = trunk;
    route_nr = lw[DBX__A07101_LW_NR_VORWAERTS_OFFSET];
  }
  return 0;
}

uint32_t trunk_group_set(uint32_t trunk_id, uint8_t group) {
  uint8_t b[kBarringTrunk];
  if (dbv070__01_get_buendel_by_id(&trunk_id, b, client()) != DBV_OK) return codes::kViewFailed;
  b[DBX__A07001_GRP_NR_GASPERRE_OFFSET] = group;
  return dbv070__01_set_buendel(b + DBX__A07001_BUENDEL_NR_OFFSET, b, client()) == DBV_OK ? 0 : codes::kViewFailed;
}

// The route's number record's route: found word at 0, the route record at 4.
uint32_t route_of(const NumberKey& key, uint8_t* route_nr) {
  uint8_t out[4 + 12] = {};
  if (dbv092__02_get_rnr_ass_lw(key.bytes, out, client()) != DBV_OK || !get_u32(out, 0)) return codes::kViewFailed;
  *route_nr = out[4 + DBX__A07101_LW_NR_OFFSET];
  return 0;
}

kfgr_result_t<vs_ggainfo_t> g_row;
kfgr_result_t<vs_ggainfolist_t> g_matrix;
kfgr_result_t<vs_ulist_t> g_barring_cand;
kfgr_result_t<vs_bool_t> g_owner;
kfgr_result_t<vs_cookie_t> g_barring_begin;
kfgr_result_t<vs_ggatlninfolistinfo_t> g_barring_next;

// The owner search's state: continue flag, mask, group, then the key of the last number read.
struct SearchState {
  uint8_t started;
  uint8_t mask;
  uint8_t group;
  uint8_t spare;
  uint8_t last[10];
};
static_assert(sizeof(SearchState) == 14, "search state");
SearchState g_state;

}  // namespace

kfgr_result_t<vs_ggainfo_t> kfgr__vs_ggainfo_set(vs_ggainfo_t in) {
  g_row = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_row, code), g_row; };
  if (in.gr >= kGroups) return fail(codes::kBadInput);
  uint8_t rec[kSystem];
  if (system_read(rec) != DBV_OK) return fail(codes::kViewFailed);
  put_u16(rec, DBX__A00114_ANL_GRP_MATRIX_OFFSET + 2 * in.gr, static_cast<uint16_t>(in.ggamask));
  uint16_t key = 1;
  if (dbv001__14_set_anlage_sonst(&key, rec, client()) != DBV_OK) return fail(codes::kViewFailed);
  g_row.value = in;
  return g_row;
}

kfgr_result_t<vs_ggainfolist_t> kfgr__vs_ggainfolist_get() {
  static vs_ggainfo_t rows[kGroups - 1];
  g_matrix = {};
  uint8_t rec[kSystem];
  if (system_read(rec) != DBV_OK) return kfgr_status_set_error(g_matrix, codes::kViewFailed), g_matrix;
  // Group 0 is not listed.
  for (uint32_t g = 1; g < kGroups; ++g) rows[g - 1] = {g, get_u16(rec, DBX__A00114_ANL_GRP_MATRIX_OFFSET + 2 * g)};
  g_matrix.value.vs_ggainfolist_t_len = kGroups - 1;
  g_matrix.value.vs_ggainfolist_t_val = rows;
  return g_matrix;
}

kfgr_result_t<vs_ulist_t> kfgr__vs_gganrlist_get_cand(vs_gganrlist_get_cand_arg_t) {
  static u_int values[kGroups];
  g_barring_cand = {};
  for (u_int g = 0; g < kGroups; ++g) values[g] = g;
  g_barring_cand.value.vs_ulist_t_len = kGroups;
  g_barring_cand.value.vs_ulist_t_val = values;
  return g_barring_cand;
}

kfgr_result_t<vs_bool_t> kfgr__vs_ggatlninfo_set(vs_ggatlninfo_t in) {
  g_owner = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_owner, code), g_owner; };
  if (in.grnr > 15) return fail(codes::kBadInput);
  const uint8_t group = static_cast<uint8_t>(in.grnr);
  const Number number(in.tlnrnr.tlnrnr, 4);
  if (number.empty() || in.zifbewgrp > 0xFF) return fail(codes::kBadInput);
  const NumberKey key(static_cast<uint8_t>(in.zifbewgrp), number);
  uint8_t rnr[kRnr];
  uint32_t res = dbv092__01_get_rnr(key.bytes, rnr, client());
  if (res == DBV_NOT_FOUND) return fail(codes::kBadInput);
  if (res != DBV_OK) return fail(codes::kViewFailed);
  if ((number.text[0] < '0' || number.text[0] > '9') && !letter_number_allowed(key)) return fail(codes::kBadInput);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  uint8_t owner[4 + 164] = {};
  switch (rnr[DBX__A09201_RNR_BEW_ERG_OFFSET]) {
    case 1: {
      if (dbv092__04_get_rnr_ass_eg(key.bytes, owner, client()) != DBV_OK || !get_u32(owner, 0))
        return fail(codes::kViewFailed);
      uint8_t k5[5] = {owner[4], owner[5], owner[6], owner[7], 0};
      if (kfgr_eg_attr_set_all(DBX__C04001_REAC, k5, DBX__A04001_GRP_NR_SPERRE, &group, client()) != 0)
        return fail(codes::kViewFailed);
      break;
    }
    case 2:
      if (dbv092__05_get_rnr_ass_taste(key.bytes, owner, client()) != DBV_OK || !get_u32(owner, 0) ||
          kfgr_taste_attr_set_all(DBX__C04101_REACT, owner + 4, DBX__A04101_GRP_NR_SPERRE, &group) != 0)
        return fail(codes::kViewFailed);
      break;
    case 3: {
      res = dbv092__15_get_rnr_ass_sas(key.bytes, owner, client());
      if (res != DBV_OK && res != DBV_NOT_FOUND) return fail(codes::kViewFailed);
      if (res != DBV_OK || !get_u32(owner, 0)) return fail(codes::kBadInput);
      uint8_t* sas = owner + 4;
      sas[DBX__A06001_GRP_NR_SPERRE_OFFSET] = group;
      if (dbv060__01_set_sas(sas + DBX__A06001_SAS_RNR_OFFSET, sas, client()) != DBV_OK) return fail(codes::kViewFailed);
      break;
    }
    case 4:
      if (dbv092__03_get_rnr_ass_bndl(key.bytes, owner, client()) != DBV_OK || !get_u32(owner, 0) ||
          trunk_group_set(get_u32(owner, 4 + DBX__A07001_ID_OFFSET), group))
        return fail(codes::kViewFailed);
      break;
    case 5: {
      uint8_t route_nr = 0;
      std::vector<uint32_t> trunks;
      if (route_of(key, &route_nr) || route_trunks(route_nr, trunks)) return fail(codes::kViewFailed);
      for (uint32_t id : trunks)
        if (trunk_group_set(id, group)) return fail(codes::kViewFailed);
      break;
    }
    default: return fail(codes::kViewFailed);
  }
  if (tx.commit() != DBV_OK) return fail(codes::kViewFailed);
  g_owner.value = vs_bool_true;
  return g_owner;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_ggatlnsearch_begin(vs_ggatlnsearchfilter_t filter) {
  g_barring_begin = {};
  g_state = {};
  g_state.mask = static_cast<uint8_t>(filter.ggatlnsearchmask);
  g_state.group = static_cast<uint8_t>(filter.grnr);
  g_barring_begin.value.cookie.cookie_len = sizeof(g_state);
  g_barring_begin.value.cookie.cookie_val = reinterpret_cast<char*>(&g_state);
  return g_barring_begin;
}

namespace {

// The owner of a number as the search lists it; false when the owner is not listed.
// *failed is set when a read fails.
bool owner_entry(const uint8_t rnr[kRnr], const SearchState& st, vs_ggatlninfo_t& e, bool* failed) {
  const Number number(reinterpret_cast<const char*>(rnr + DBX__A09201_RNR_OFFSET), 9);
  const NumberKey key(rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET], number);
  uint8_t owner[4 + 164] = {};
  uint32_t group = 0;
  e = {};
  auto terminal = [&](const uint8_t port_key[4]) {
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    if (dbv040__01_get_endgeraet(port_key, eg, client()) != DBV_OK) return false;
    vs_id_t egid{};
    std::memcpy(egid.id, eg + DBX__A04001_ID_OFFSET, 4);
    auto info = kfgr__vs_eginfo2_get(egid);
    if (!info.ok) return false;
    e.ggatlntyp.egtyphw = info.value.egtyphw;
    e.ggatlntyp.egtyp = info.value.egtyp;
    group = eg[DBX__A04001_GRP_NR_SPERRE_OFFSET];
    return true;
  };
  switch (rnr[DBX__A09201_RNR_BEW_ERG_OFFSET]) {
    case 1:
      if (st.mask == kTrunks) return false;
      if (dbv092__04_get_rnr_ass_eg(key.bytes, owner, client()) != DBV_OK || !get_u32(owner, 0)) return false;
      if (!terminal(owner + 4)) return *failed = true, false;
      e.ggatlntyp.ggatlntypex = VS_GGATLNTYPEX_NONE;
      break;
    case 2: {
      if (st.mask == kTrunks) return false;
      if (dbv092__05_get_rnr_ass_taste(key.bytes, owner, client()) != DBV_OK || !get_u32(owner, 0)) return false;
      if (!terminal(owner + 4)) return *failed = true, false;
      uint8_t value = 0;
      if (dbv041__01_gen_get_taste_attr(DBX__C04101_REACT, owner + 4, DBX__A04101_GRP_NR_SPERRE, &value, client()) !=
          DBV_OK)
        return *failed = true, false;
      group = value;
      e.ggatlntyp.ggatlntypex = VS_GGATLNTYPEX_TASTE;
      break;
    }
    case 3:
      if (st.mask == kTrunks) return false;
      if (dbv092__15_get_rnr_ass_sas(key.bytes, owner, client()) != DBV_OK || !get_u32(owner, 0)) return false;
      group = owner[4 + DBX__A06001_GRP_NR_SPERRE_OFFSET];
      e.ggatlntyp.ggatlntypex = VS_GGATLNTYPEX_SAS;
      break;
    case 4:
      if (st.mask == kSubscribers) return false;
      if (dbv092__03_get_rnr_ass_bndl(key.bytes, owner, client()) != DBV_OK || !get_u32(owner, 0)) return false;
      group = owner[4 + DBX__A07001_GRP_NR_GASPERRE_OFFSET];
      e.ggatlntyp.ggatlntypex = VS_GGATLNTYPEX_AMTSBEL;
      break;
    case 5: {
      if (st.mask == kSubscribers) return false;
      uint8_t route_nr = 0;
      std::vector<uint32_t> trunks;
      if (route_of(key, &route_nr)) return false;
      if (route_trunks(route_nr, trunks)) return *failed = true, false;
      if (trunks.empty()) return false;
      uint8_t b[kBarringTrunk];
      if (dbv070__01_get_buendel_by_id(&trunks[0], b, client()) != DBV_OK) return *failed = true, false;
      group = b[DBX__A07001_GRP_NR_GASPERRE_OFFSET];
      e.ggatlntyp.ggatlntypex = VS_GGATLNTYPEX_AMTSBEL;
      break;
    }
    default: return false;
  }
  if (st.mask != 0 && group != st.group) return false;
  e.grnr = group;
  std::memcpy(e.tlnrnr.tlnrnr, number.text, number.size() < 4 ? number.size() : 4);
  char name[17];
  uint32_t res = kfgr::groups::number_name(number, name);
  if (res != DBV_OK && res != DBV_NOT_FOUND) return *failed = true, false;
  std::memcpy(e.name.tlnname, name, 16);
  e.zifbewgrp = static_cast<vs_ziffbewertgrp_t>(key.bytes[0]);
  return true;
}

}  // namespace

kfgr_result_t<vs_ggatlninfolistinfo_t> kfgr__vs_ggatlnsearch_next(vs_ggatlnsearch_next_arg_t arg) {
  static vs_ggatlninfo_t entries[kBatchMax];
  g_barring_next = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_barring_next, code), g_barring_next; };
  if (arg.cookie.cookie.cookie_len != sizeof(SearchState) || !arg.cookie.cookie.cookie_val) return fail(27);
  SearchState st;
  std::memcpy(&st, arg.cookie.cookie.cookie_val, sizeof(st));
  const uint32_t want = arg.n > kBatchMax ? kBatchMax : arg.n;
  uint32_t found = 0;
  std::vector<uint8_t> list(12 + kBatchMax * kRnr, 0);
  while (found < want) {
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    const int32_t mode = st.started ? 1 : 0;
    uint32_t res = dbv092__01_dld_get_all_rnr(st.last, list.data(), static_cast<int32_t>(want), mode, client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) return fail(codes::kViewFailed);
    st.started = 1;
    uint32_t n = get_u32(list.data(), 4);
    uint32_t used = 0;
    for (; used < n && found < want; ++used) {
      const uint8_t* rnr = list.data() + 12 + used * kRnr;
      st.last[0] = rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
      std::memcpy(st.last + 1, rnr + DBX__A09201_RNR_OFFSET, 9);
      uint8_t group = rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
      if (group < 1 || group > 4) continue;
      char first = static_cast<char>(rnr[DBX__A09201_RNR_OFFSET]);
      if ((first < '0' || first > '9') && !letter_number_allowed(NumberKey(group, Number(reinterpret_cast<const char*>(rnr + DBX__A09201_RNR_OFFSET), 9))))
        continue;
      bool failed = false;
      if (owner_entry(rnr, st, entries[found], &failed)) ++found;
      if (failed) return fail(codes::kViewFailed);
    }
    if (n < want) break;
  }
  g_state = st;
  g_barring_next.value.cookie.cookie.cookie_len = sizeof(g_state);
  g_barring_next.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(&g_state);
  g_barring_next.value.ggatlninfolist.vs_ggatlninfolist_t_len = found;
  g_barring_next.value.ggatlninfolist.vs_ggatlninfolist_t_val = entries;
  return g_barring_next;
}
