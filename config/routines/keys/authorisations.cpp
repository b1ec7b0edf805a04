// Authorisations of a subscriber: single bytes of the terminal record and of its own-number key,
// listed as vs_berinfo2_t entries and written back.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "keys_internal.h"
#include "kfgr/helpers.h"
#include "kfgr/keys.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

using platform::get_u32;
using namespace kfgr::keys;

namespace {

constexpr size_t kAuthorisationsEg = DBX__R04001_ENDGERAET_SIZE;

bool authorisations_in(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t x : set)
    if (x == v) return true;
  return false;
}

// The first key of type 1 among one terminal's keys: 1 with its record, 0 when there is none or
// the keys cannot be read.
uint32_t own_key_of(const uint8_t eg[kAuthorisationsEg], uint8_t t[DBX__R04101_TASTE_SIZE]) {
  dbv_client_t* c = kfgr::client();
  std::vector<uint8_t> block(476, 0);
  platform::put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
  if (dbv040__01_get_endg_ass_taste(eg + DBX__A04001_RAHMENNR_OFFSET, block.data(), c) != DBV_OK) return 0;
  const uint32_t count = get_u32(block.data(), 188), offset = get_u32(block.data(), 192);
  for (uint32_t i = 0; i < count && offset + i < block.size(); ++i) {
    uint8_t pos[5];
    position_of(eg, block[offset + i], pos);
    if (dbv041__01_get_taste(pos, t, c) == DBV_OK && t[DBX__A04101_TYP_OFFSET] == 1) return 1;
  }
  return 0;
}

// The subscriber's own-number key: the terminal's own, or for a member of a parallel connection
// that joined without keys of its own, the key of the connection's number on another member.
uint32_t own_key(const uint8_t eg[kAuthorisationsEg], uint8_t t[DBX__R04101_TASTE_SIZE]) {
  if (own_key_of(eg, t)) return 1;
  const uint32_t start = get_u32(eg, DBX__A04001_ID_OFFSET);
  uint32_t next = get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET);
  for (int i = 0; i < 6 && next != 0 && next != start; ++i) {
    uint8_t member[kAuthorisationsEg];
    if (dbv040__01_get_endgeraet_by_id(&next, member, kfgr::client()) != DBV_OK) return 0;
    if (std::memcmp(member + DBX__A04001_RNR_OFFSET, eg + DBX__A04001_RNR_OFFSET, 4) == 0 && own_key_of(member, t))
      return 1;
    next = get_u32(member, DBX__A04001_PARALLEL_EG_ID_OFFSET);
  }
  return 0;
}

// Authorisations held in one terminal byte: {ber, byte, system feature (0 none)}.
struct ByteBer {
  uint32_t ber;
  uint32_t byte;
  uint32_t feature;
};
const ByteBer kBytes[] = {
    {1, 72, 26}, {2, 71, 27}, {3, 70, 28}, {4, 48, 29}, {5, 49, 30}, {6, 74, 0},   {7, 61, 0},
    {8, 67, 0},  {11, 64, 24}, {12, 60, 40}, {13, 57, 25}, {14, 68, 37}, {15, 51, 32}, {16, 84, 33},
    {17, 53, 34}, {18, 83, 35}, {19, 66, 21}, {20, 69, 31}, {21, 134, 38}, {22, 133, 38}, {24, 76, 44},
    {25, 52, 54}, {26, 58, 54}, {31, 55, 7},  {33, 54, 2},  {36, 65, 0},  {38, 77, 0},  {39, 63, 67},
    {40, 75, 61}, {51, 82, 18}, {52, 143, 99}, {53, 144, 0}, {54, 145, 0}, {55, 146, 0}, {56, 147, 0},
};
const ByteBer* byte_ber(uint32_t ber) {
  for (const ByteBer& b : kBytes)
    if (b.ber == ber) return &b;
  return nullptr;
}

// Authorisations on the own-number key of types other than 2 and 18: {ber, terminal byte, key
// field offset, key field code, feature}.
struct KeyBer {
  uint32_t ber, byte;
  size_t offset;
  uint32_t feature;
};
const KeyBer kKeyBers[] = {
    {34, 78, DBX__A04101_BER_AUSN_DW_OFFSET, 42},
    {41, 56, DBX__A04101_BER_AUSN_GEB_OFFSET, 68},
    {42, 73, DBX__A04101_BER_GEB_RUF_OFFSET, 64},
};

// Forbidden authorisations by terminal type; `all` for the types that have none.
bool forbidden(uint32_t type, uint32_t ber) {
  if (authorisations_in(type, {0, 3, 4, 5, 18, 19, 34, 35, 36, 37, 38})) return true;
  if (type == 2) return authorisations_in(ber, {0, 16, 36});
  if (authorisations_in(type, {13, 15, 16, 17, 29, 40, 41})) return authorisations_in(ber, {0, 6});
  if (authorisations_in(type, {14, 21})) return ber == 0;
  if (type == 20) return authorisations_in(ber, {0, 12, 17, 18, 36});
  if (type == 1 || (type >= 6 && type <= 12) || (type >= 22 && type <= 28) || (type >= 30 && type <= 33) ||
      type == 39)
    return authorisations_in(ber, {0, 36});
  return false;
}

// Switches a system feature on: the feature's record exists.
uint32_t feature_on(uint32_t feature) {
  uint16_t key = static_cast<uint16_t>(feature);
  uint8_t rec[DBX__R00501_LM_SIZE];
  uint32_t v = dbv005__01_get_lm(&key, rec, kfgr::client());
  if (v == DBV_OK) return 0;
  if (v != DBV_NOT_FOUND) return 11;
  platform::put_u16(rec, DBX__A00501_LM_NAME_OFFSET, key);
  return dbv005__01_crt_lm(rec, kfgr::client()) == DBV_OK ? 0 : 11;
}

vs_berinfo2_t g_authorisations_list[56];

// Where a terminal's hotline relation hangs: an MSN terminal itself, else its own-number key (the
// main-set key of a parallel set).
HotlineSource hotline_source(const uint8_t* eg, const uint8_t* key) {
  if (eg[DBX__A04001_TYP_OFFSET] == 2) return {platform::get_u32(eg, DBX__A04001_ID_OFFSET), true};
  return {kfgr_taste_master_id_get(platform::get_u32(key, DBX__A04101_ID_OFFSET)), false};
}

}  // namespace

kfgr_result_t<vs_berinfo2list_t> kfgr__vs_berinfo2list_get(vs_id_t id) {
  kfgr_result_t<vs_berinfo2list_t> r;
  std::memset(g_authorisations_list, 0, sizeof g_authorisations_list);
  uint8_t eg[kAuthorisationsEg];
  if (terminal_by_id(id_of(id), eg) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  const uint32_t type = eg[DBX__A04001_TYP_OFFSET];
  const bool own_bytes = type == 2 || type == 18;
  uint8_t key[DBX__R04101_TASTE_SIZE] = {};
  const bool has_key = own_key(eg, key);
  if (!own_bytes && !has_key) return kfgr_status_set_error(r, 11), r;
  uint32_t n = 0;
  auto add = [&](uint32_t ber, uint32_t enabled) -> vs_berinfo2_t& {
    vs_berinfo2_t& e = g_authorisations_list[n++];
    e.ber = static_cast<vs_ber_t>(ber);
    e.state = static_cast<vs_berstate_t>(enabled ? 1 : 0);
    return e;
  };
  auto from = [&](uint32_t ber, uint32_t byte) -> vs_berinfo2_t& { return add(ber, eg[byte] == 1); };
  auto from_key = [&](uint32_t ber) -> vs_berinfo2_t& {
    for (const KeyBer& k : kKeyBers)
      if (k.ber == ber) return add(ber, own_bytes ? eg[k.byte] == 1 : key[k.offset] == 1);
    return add(ber, 0);
  };
  from(22, 133), from(21, 134), from(4, 48), from(5, 49), from(15, 51), from(25, 52), from(17, 53), from(33, 54);
  from(31, 55), from_key(41), from(13, 57), from(26, 58), from(12, 60), from(7, 61), from(39, 63), from(11, 64);
  from(36, 65), from(19, 66), from(8, 67), from(14, 68), from(20, 69);
  from(3, 70).uparam = eg[70] == 1 && eg[159] == 1 ? 1 : 0;
  from(2, 71), from(1, 72), from_key(42), from(6, 74), from(40, 75), from(24, 76);
  add(30, eg[85] == 1 || eg[85] == 2).uparam = eg[85] == 1 || eg[85] == 2 ? eg[85] : 0;
  from(38, 77), from(18, 83), from(16, 84);
  add(37, 0).uparam = eg[DBX__A04001_KURZW_GRP_OFFSET];
  from_key(34), from(51, 82);
  add(29, eg[50] != 0).uparam = eg[50];
  // Hotline: kind 2 immediate with its destination, 3 after a time.
  const uint8_t hot = type == 18 ? 0 : own_bytes ? eg[DBX__A04001_BER_HOTLINE_OFFSET] : key[DBX__A04101_BER_HOTLINE_OFFSET];
  vs_berinfo2_t& now = add(9, hot == 2);
  if (hot == 2) hotline_read(hotline_source(eg, key), now.rnrparam1.zielrnr);
  add(10, hot == 3);
  // The subscriber's code: enabled when one is set.
  vs_berinfo2_t& code = add(32, eg[DBX__A04001_USER_PASSWORD_OFFSET] != 0);
  std::memcpy(code.rnrparam1.zielrnr, eg + DBX__A04001_USER_PASSWORD_OFFSET,
              strnlen(reinterpret_cast<const char*>(eg + DBX__A04001_USER_PASSWORD_OFFSET), 4));
  from(22, 133), from(52, 143), from(53, 144), from(54, 145), from(55, 146), from(56, 147);
  for (uint32_t i = 0; i < n; ++i)
    if (static_cast<uint32_t>(g_authorisations_list[i].ber) <= 56 && forbidden(type, g_authorisations_list[i].ber))
      g_authorisations_list[i].state = static_cast<vs_berstate_t>(2);
  r.value.vs_berinfo2list_t_len = n;
  r.value.vs_berinfo2list_t_val = g_authorisations_list;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_berinfo2list_set(vs_berinfo2list_set_arg_t arg) {
  kfgr_result_t<vs_bool_t> r;
  dbv_client_t* c = kfgr::client();
  uint8_t eg[kAuthorisationsEg];
  if (terminal_by_id(id_of(arg.egid), eg) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  const uint32_t type = eg[DBX__A04001_TYP_OFFSET];
  if (type == 18) return kfgr_status_set_error(r, 12), r;
  uint8_t key[DBX__R04101_TASTE_SIZE] = {};
  const bool has_key = own_key(eg, key);
  const uint32_t count = arg.berinfo2list.vs_berinfo2list_t_len;
  const vs_berinfo2_t* list = arg.berinfo2list.vs_berinfo2list_t_val;
  if (count && !list) return kfgr_status_set_error(r, 12), r;

  uint32_t hot_now = 0, hot_later = 0;
  bool hotline_listed = false;
  for (uint32_t i = 0; i < count; ++i) {
    if (list[i].ber == 9) hot_now = list[i].state == 1, hotline_listed = true;
    if (list[i].ber == 10) hot_later = list[i].state == 1, hotline_listed = true;
  }
  const uint8_t hot_kind = hot_now && !hot_later ? 2 : hot_later && !hot_now ? 3 : 1;
  // An immediate hotline calls the destination of its entry, checked before anything is written.
  Hotline hotline;
  if (hotline_listed && hot_kind == 2) {
    if (type != 2 && !has_key) return kfgr_status_set_error(r, 11), r;
    const char* destination = "";
    for (uint32_t i = 0; i < count; ++i)
      if (list[i].ber == 9) destination = list[i].rnrparam1.zielrnr;
    char text[25] = {};
    std::memcpy(text, destination, strnlen(destination, 24));
    if (uint32_t e = hotline_check(text, eg[DBX__A04001_KURZW_GRP_OFFSET], hotline))
      return kfgr_status_set_error(r, e), r;
  }

  kfgr_transaction tx;
  if (!tx.active() && tx.begin_result() != 6) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  bool key_changed = false;
  for (uint32_t i = 0; i < count; ++i) {
    const vs_berinfo2_t& e = list[i];
    const uint32_t ber = e.ber;
    const uint8_t state = static_cast<uint8_t>(e.state);
    const bool on = e.state == 1;
    uint32_t feature = 0;
    if (const ByteBer* b = byte_ber(ber)) {
      feature = b->feature;
      const bool skip = (ber == 6 && authorisations_in(type, {13, 15, 16, 17, 29, 40, 41})) || (ber == 12 && type == 20) ||
                        (ber == 17 && type == 20);
      if (!skip) eg[b->byte] = state;
      if (ber == 3 && type != 2) eg[159] = on && e.uparam == 1 ? 1 : 0;
    } else if (ber == 9 || ber == 10) {
      feature = 0;  // the hotline kind is written below
    } else if (ber == 29) {
      eg[50] = static_cast<uint8_t>(e.uparam);
      feature = 9;
    } else if (ber == 30) {
      const bool group = e.uparam == 1 || e.uparam == 2;
      eg[85] = group ? static_cast<uint8_t>(e.uparam) : 0;
      feature = group ? 9 : 0;
    } else if (ber == 32) {
      // The code is at most 4 characters in a 5-character field; an empty code switches nothing on.
      std::memset(eg + DBX__A04001_USER_PASSWORD_OFFSET, 0, 5);
      std::memcpy(eg + DBX__A04001_USER_PASSWORD_OFFSET, e.rnrparam1.zielrnr, strnlen(e.rnrparam1.zielrnr, 4));
      feature = e.rnrparam1.zielrnr[0] ? 10 : 0;
    } else if (ber == 37) {
      eg[DBX__A04001_KURZW_GRP_OFFSET] = static_cast<uint8_t>(e.uparam);
      feature = 43;
    } else if (ber == 34 || ber == 41 || ber == 42) {
      for (const KeyBer& k : kKeyBers) {
        if (k.ber != ber) continue;
        feature = k.feature;
        if (type == 2) {
          eg[k.byte] = state;
        } else {
          if (!has_key) return kfgr_status_set_error(r, 11), r;
          key[k.offset] = state;
          key_changed = true;
        }
      }
    } else {
      return kfgr_status_set_error(r, 20), r;
    }
    if (on && feature)
      if (uint32_t err = feature_on(feature)) return kfgr_status_set_error(r, err), r;
  }
  if (hotline_listed) {
    if (type != 2 && !has_key) return kfgr_status_set_error(r, 11), r;
    const HotlineSource source = hotline_source(eg, key);
    const uint32_t e = hot_kind == 2 ? hotline_write(source, hotline) : hotline_delete(source);
    if (e) return kfgr_status_set_error(r, e), r;
    const uint8_t old_kind = type == 2 ? eg[DBX__A04001_BER_HOTLINE_OFFSET] : key[DBX__A04101_BER_HOTLINE_OFFSET];
    if (old_kind != hot_kind && hot_kind != 1 && feature_on(41)) return kfgr_status_set_error(r, 11), r;
    if (type == 2) {
      eg[DBX__A04001_BER_HOTLINE_OFFSET] = hot_kind;
    } else {
      if (!has_key) return kfgr_status_set_error(r, 11), r;
      key[DBX__A04101_BER_HOTLINE_OFFSET] = hot_kind;
      key_changed = true;
    }
  }
  if (key_changed && kfgr_taste_set_all(key + DBX__A04101_RAHMENNR_OFFSET, key, c) != 0)
    return kfgr_status_set_error(r, 12), r;
  if (kfgr_endg_chain_update(eg + DBX__A04001_RAHMENNR_OFFSET, eg) != 0) return kfgr_status_set_error(r, 11), r;
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  r.value = static_cast<vs_bool_t>(1);
  return r;
}
