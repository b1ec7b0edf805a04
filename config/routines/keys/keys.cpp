// Keys: ids by position, key lists, defaults, reading a key and the key types a position offers.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr.h"
#include "kfgr/keys.h"
#include "kfgr/transaction.h"
#include "kfgr/web_keys.h"
#include "keys_internal.h"
#include "platform/bytes.h"

using platform::get_u16;
using platform::get_u32;

namespace kfgr::keys {

uint32_t id_of(const vs_id_t& id) { return get_u32(id.id, 0); }
vs_id_t id_from(uint32_t v) {
  vs_id_t i{};
  platform::put_u32(i.id, 0, v);
  return i;
}

uint32_t terminal_by_id(uint32_t egid, uint8_t eg[DBX__R04001_ENDGERAET_SIZE]) {
  return dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client());
}

void position_of(const uint8_t eg[DBX__R04001_ENDGERAET_SIZE], uint8_t key_nr, uint8_t pos[5]) {
  std::memcpy(pos, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
  pos[4] = key_nr;
}

uint32_t option_word(const uint8_t eg[DBX__R04001_ENDGERAET_SIZE]) { return get_u16(eg, kOptionWordOffset); }

uint32_t label_get(const uint8_t pos[5], bool function_key, char text[32], uint8_t* font) {
  uint8_t block[16 + DBX__R04201_BESCHRIFTUNG_SIZE] = {};
  platform::put_u16(block, 0, sizeof(block));
  uint32_t r = function_key ? dbv042__02_get_f_beschriftung(pos, block, kfgr::client())
                            : dbv042__01_get_beschriftung(pos, block, kfgr::client());
  // The count of labels is the total, delivered or not.
  uint32_t count = r == DBV_OK ? get_u32(block, 4) + get_u32(block, 8) : 0;
  if (r == DBV_OK && count == 1) {
    std::memcpy(text, block + 16 + DBX__A04201_TEXT_OFFSET, 32);
    if (font) *font = block[16 + DBX__A04201_FONT_OFFSET];
  }
  return r == DBV_OK ? count : 0;
}

uint32_t label_put(const uint8_t pos[5], bool function_key, const char text[32]) {
  dbv_client_t* c = kfgr::client();
  uint8_t block[16 + DBX__R04201_BESCHRIFTUNG_SIZE] = {};
  platform::put_u16(block, 0, sizeof(block));
  uint32_t r = function_key ? dbv042__02_get_f_beschriftung(pos, block, c) : dbv042__01_get_beschriftung(pos, block, c);
  if (r != DBV_OK && r != DBV_NOT_FOUND) return 11;
  uint32_t count = r == DBV_OK ? get_u32(block, 4) + get_u32(block, 8) : 0;
  if (strnlen(text, 32) == 0) {
    if (count) function_key ? dbv042__02_del_f_beschriftung(pos, c) : dbv042__01_del_beschriftung(pos, c);
    return 0;
  }
  if (count > 1) return 11;
  uint8_t* label = block + 16;
  if (count == 0) {
    std::memset(label, 0, DBX__R04201_BESCHRIFTUNG_SIZE);
    label[DBX__A04201_FONT_OFFSET] = 1;
    std::memcpy(label + DBX__A04201_RAHMENNR_OFFSET, pos, 5);
  }
  // The stored text keeps its terminator: at most 31 characters.
  std::memset(label + DBX__A04201_TEXT_OFFSET, 0, 32);
  std::memcpy(label + DBX__A04201_TEXT_OFFSET, text, strnlen(text, 31));
  if (count == 0)
    r = function_key ? dbv042__02_crt_f_beschriftung(label, pos, c) : dbv042__01_crt_beschriftung(label, pos, c);
  else
    r = function_key ? dbv042__02_set_f_beschriftung(pos, label, c) : dbv042__01_set_beschriftung(pos, label, c);
  return r == DBV_OK ? 0 : 11;
}

}  // namespace kfgr::keys

using namespace kfgr::keys;

kfgr_result_t<vs_id_t> kfgr__vs_taid_get(vs_taid_get_arg_t arg) {
  kfgr_result_t<vs_id_t> r;
  dbv_client_t* c = kfgr::client();
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (terminal_by_id(id_of(arg.egid), eg) != DBV_OK || arg.pos > 255) {
    kfgr_status_set_error(r, arg.pos > 255 ? 12 : 11);
    return r;
  }
  uint8_t pos[5];
  position_of(eg, static_cast<uint8_t>(arg.pos), pos);
  uint8_t f[DBX__R04401_F_TASTE_SIZE];
  uint32_t v = dbv044__01_get_f_taste(pos, f, c);
  if (v == DBV_OK) {
    r.value = id_from(get_u32(f, DBX__A04401_ID_OFFSET));
    return r;
  }
  if (v != DBV_NOT_FOUND) return static_cast<void>(kfgr_status_set_error(r, 11)), r;
  uint8_t t[DBX__R04101_TASTE_SIZE];
  v = dbv041__01_get_taste(pos, t, c);
  if (v == DBV_OK) {
    r.value = id_from(get_u32(t, DBX__A04101_ID_OFFSET));
    return r;
  }
  if (v != DBV_NOT_FOUND) return kfgr_status_set_error(r, 11), r;
  // An empty position becomes a function key: the id taken and the record made in one commit
  // (inside the caller's transaction when there is one).
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
  if (!id) return kfgr_status_set_error(r, 25), r;
  std::memset(f, 0, sizeof f);
  platform::put_u32(f, DBX__A04401_ID_OFFSET, id);
  std::memcpy(f + DBX__A04401_RAHMENNR_OFFSET, pos, 5);
  f[DBX__A04401_PROG_SPERRE_OFFSET] = kfgr_default_u8(kImageFkeyProgLock);
  f[DBX__A04401_SERVICE_ANFO_OFFSET] = kfgr_default_u8(kImageFkeyServiceMark);
  if (dbv044__01_crt_f_taste(f, c) != DBV_OK || tx.commit() != DBV_OK) return kfgr_status_set_error(r, 11), r;
  r.value = id_from(id);
  return r;
}

namespace {

constexpr uint32_t kKeysListMax = 214;
constexpr uint32_t kSipListMax = 252;  // one key per position of the largest SIP key layout
vs_id_t g_taids[kSipListMax];

kfgr_result_t<vs_taidlist_t> taid_list(vs_id_t egid, bool check) {
  kfgr_result_t<vs_taidlist_t> r;
  dbv_client_t* c = kfgr::client();
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (terminal_by_id(id_of(egid), eg) != DBV_OK) {
    // The id of an IP telephone: its SIP keys in position order.
    uint32_t ids[kSipListMax], count = 0;
    if (check || kfgr_sipphonekey_ids(id_of(egid), ids, kSipListMax, &count)) return kfgr_status_set_error(r, 11), r;
    for (uint32_t i = 0; i < count; ++i) g_taids[i] = id_from(ids[i]);
    r.value.vs_taidlist_t_len = count;
    r.value.vs_taidlist_t_val = g_taids;
    return r;
  }
  const uint8_t* key = eg + DBX__A04001_RAHMENNR_OFFSET;
  std::vector<uint8_t> block(208, 0);
  platform::put_u16(block.data(), 0, 208);
  if (dbv040__01_get_endg_ass_taste(key, block.data(), c) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  uint32_t total = get_u32(block.data(), 184) + get_u32(block.data(), 188) + get_u32(block.data(), 196) +
                   get_u32(block.data(), 200);
  size_t size = 208 + 4 * size_t(total);
  if (size > 0xFFFF) size = 0xFFFF;
  block.assign(size, 0);
  platform::put_u16(block.data(), 0, static_cast<uint16_t>(size));
  if (dbv040__01_get_endg_ass_taste(key, block.data(), c) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  const uint32_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET], option = option_word(eg);
  uint32_t n = 0;
  auto walk = [&](size_t count_at, size_t offset_at, bool function_keys) {
    uint32_t count = get_u32(block.data(), count_at), offset = get_u32(block.data(), offset_at);
    for (uint32_t i = 0; i < count && n < kKeysListMax && offset + i < block.size(); ++i) {
      uint8_t nr = block[offset + i];
      uint8_t pos[5];
      position_of(eg, nr, pos);
      if (!function_keys) {
        uint8_t t[DBX__R04101_TASTE_SIZE];
        if (dbv041__01_get_taste(pos, t, c) != DBV_OK) continue;
        uint8_t type = t[DBX__A04101_TYP_OFFSET];
        if (type == 10 || type == 12 || type > 13) continue;
        if ((nr & 0x80) && hw != 3) continue;  // never a key, whatever the check
        if (check && !kfgr_taste_pos_valid(hw, nr, option)) continue;
        g_taids[n++] = id_from(get_u32(t, DBX__A04101_ID_OFFSET));
      } else {
        uint8_t f[DBX__R04401_F_TASTE_SIZE];
        if (dbv044__01_get_f_taste(pos, f, c) != DBV_OK) continue;
        if (check && !kfgr_ftaste_pos_valid(hw, nr, option)) continue;
        uint8_t type = f[DBX__A04401_PROG_TYP_OFFSET];
        if (type != 0 && type != 1 && type != 3) continue;
        g_taids[n++] = id_from(get_u32(f, DBX__A04401_ID_OFFSET));
      }
    }
  };
  walk(188, 192, false);
  walk(200, 204, true);
  r.value.vs_taidlist_t_len = n;
  r.value.vs_taidlist_t_val = g_taids;
  return r;
}

}  // namespace

kfgr_result_t<vs_taidlist_t> kfgr__vs_taidlist_get(vs_id_t id) { return taid_list(id, false); }
kfgr_result_t<vs_taidlist_t> kfgr_taidlist_get_valid(vs_id_t egid) { return taid_list(egid, true); }

// A default-image cell, or `fallback` where the image holds no value in [1, last] (a database
// whose defaults were never configured): the defaults must be accepted by tainfo2_set.
static uint8_t key_default(size_t offset, uint8_t last, uint8_t fallback) {
  const uint8_t v = kfgr_default_u8(offset);
  return v >= 1 && v <= last ? v : fallback;
}

kfgr_result_t<vs_tainfo2_t> kfgr__vs_tainfo2_default(vs_tatyp_t tatyp) {
  kfgr_result_t<vs_tainfo2_t> r;
  const uint32_t t = static_cast<uint32_t>(tatyp);
  if (t == 0) return kfgr_status_set_error(r, 12), r;
  auto& g = r.value.gtaattr;
  constexpr uint8_t kFixed = 1, kAtOnce = 1, kNoPreference = 1;
  if (t == 1 || t == 2 || t == 4 || t == 8) {
    g.rufameg = static_cast<vs_rufameg_t>(key_default(kImageRingOwn, 2, kFixed));
  } else if (t == 3 || t == 5 || t == 6) {
    g.rufameg = static_cast<vs_rufameg_t>(key_default(kImageRingOther, 2, kFixed));
    g.rufbeiproz = static_cast<vs_rufbeiproz_t>(key_default(kImageRingDelay, 5, kAtOnce));
  } else if (t == 7) {
    g.rufameg = static_cast<vs_rufameg_t>(key_default(kImageRingOther, 2, kFixed));
    g.rufbeiproz = static_cast<vs_rufbeiproz_t>(5);
  }
  g.mehrfach = static_cast<vs_mehrfach_t>(1);
  g.vorzug = static_cast<vs_vorzug_t>(key_default(t == 1 ? kImagePrefOwn : kImagePrefOther, 4, kNoPreference));
  r.value.typ = tatyp;
  return r;
}

namespace {

// The key's own number: the first of its numbers in a digit-evaluation group 1-4 (empty when it
// has none). False when the numbers cannot be read.
bool own_number(const uint8_t pos[5], char number[9]) {
  // The key at 4, the triple of its numbers at 100 (delivered at 104), the numbers from 112.
  constexpr size_t kFirst = 112, kMax = 16;
  uint8_t block[kFirst + kMax * DBX__R09201_RNR_SIZE] = {};
  platform::put_u16(block, 0, sizeof(block));
  if (dbv041__01_get_taste_ass_rnr(pos, block, kfgr::client()) != DBV_OK) return false;
  const uint32_t delivered = get_u32(block, 104);
  for (uint32_t i = 0; i < delivered && i < kMax; ++i) {
    const uint8_t* rnr = block + kFirst + i * DBX__R09201_RNR_SIZE;
    const uint8_t group = rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
    if (group >= 1 && group <= 4) {
      std::memcpy(number, rnr + DBX__A09201_RNR_OFFSET, 9);
      return true;
    }
  }
  return true;
}

void copy4(char out[4], const uint8_t* from) { std::memcpy(out, from, strnlen(reinterpret_cast<const char*>(from), 4)); }

// Fills the key part of info from a key record.
uint32_t taste_info_get(const uint8_t* t, vs_tainfo2_t& info) {
  dbv_client_t* c = kfgr::client();
  const uint8_t* pos = t + DBX__A04101_RAHMENNR_OFFSET;
  const uint32_t type = t[DBX__A04101_TYP_OFFSET];
  info.pos = t[DBX__A04101_TASTEN_NR_OFFSET];
  label_get(pos, false, info.talabel.talabel, nullptr);
  auto& g = info.gtaattr;
  g.vorzug = static_cast<vs_vorzug_t>(static_cast<int8_t>(t[DBX__A04101_VORZUG_KZ_OFFSET]));
  if (type == 1) {
    char number[9] = {};
    if (!own_number(pos, number)) return 11;
    std::memcpy(g.komrnr.tlnrnr, number, strnlen(number, 4));
  } else if (type == 2 || type == 4) {
    copy4(g.komrnr.tlnrnr, t + DBX__A04101_TASTEN_RNR_OFFSET);
  } else if (type == 3 || type == 5) {
    uint8_t mfs[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE + 12] = {};
    if (dbv041__02_get_taste_ass_mfs(pos, mfs, c) == DBV_OK && get_u32(mfs, 0) == 1) {
      uint8_t master[DBX__R04101_TASTE_SIZE];
      if (dbv041__01_get_taste(mfs + 4 + DBX__A06401_MASTER_REACT_OFFSET, master, c) == DBV_OK) {
        kfgr_taste_rnr_t n{};
        if (master[DBX__A04101_TYP_OFFSET] == 1 &&
            kfgr_taste_rnr_get(master + DBX__A04101_RAHMENNR_OFFSET, n, c) == 0)
          std::memcpy(g.komrnr.tlnrnr, n.number, strnlen(n.number, 4));
        else
          copy4(g.komrnr.tlnrnr, master + DBX__A04101_TASTEN_RNR_OFFSET);
      }
      g.mehrfach = static_cast<vs_mehrfach_t>(mfs[4 + DBX__A06401_MF_TYP_OFFSET]);
    }
  }
  if (type == 4 || type == 5) copy4(g.gehrnr.tlnrnr, t + kOutgoingOffset);
  if (type >= 6 && type <= 8) copy4(g.gehrnr.tlnrnr, t + DBX__A04101_PROG_RNR_OFFSET);
  if (type == 8) g.partnerid = id_from(get_u32(t, DBX__A04101_DP_TASTE_OFFSET));
  copy4(g.clip.tlnrnr, t + DBX__A04101_ID_RNR_OFFSET);
  if (t[DBX__A04101_AKUSTIK_EIN_OFFSET] == 1) {
    g.rufameg = static_cast<vs_rufameg_t>(1);
  } else {
    g.rufameg = static_cast<vs_rufameg_t>(2);
    uint8_t delay = t[DBX__A04101_TONRUF_VERZ_OFFSET];
    g.rufbeiproz = static_cast<vs_rufbeiproz_t>(t[DBX__A04101_AKUSTIK_INT_OFFSET] == 1 ? (delay >= 1 && delay <= 4 ? delay : 0) : 5);
  }
  return 0;
}

}  // namespace

kfgr_result_t<vs_tainfo2_t> kfgr__vs_tainfo2_get(vs_id_t id) {
  kfgr_result_t<vs_tainfo2_t> r;
  dbv_client_t* c = kfgr::client();
  uint32_t taid = id_of(id);
  uint8_t t[DBX__R04101_TASTE_SIZE];
  const uint8_t* at = nullptr;
  uint32_t v = dbv041__01_get_taste_by_id(&taid, t, c);
  uint8_t f[DBX__R04401_F_TASTE_SIZE];
  uint32_t type = 0;
  if (v == DBV_OK && t[DBX__A04101_TYP_OFFSET] <= 8) {
    type = t[DBX__A04101_TYP_OFFSET];
    if (uint32_t e = taste_info_get(t, r.value)) return kfgr_status_set_error(r, e), r;
    at = t + DBX__A04101_RAHMENNR_OFFSET;
  } else if (v == DBV_OK) {
    // Function keys live in their own table only; a key record of another type is refused.
    return kfgr_status_set_error(r, 12), r;
  } else if (v == DBV_NOT_FOUND) {
    v = dbv044__02_get_f_taste_by_id(&taid, f, c);
    if (v == DBV_NOT_FOUND) return kfgr_status_set_error(r, 12), r;
    if (v != DBV_OK) return kfgr_status_set_error(r, 11), r;
    kfgr_result_t<vs_tainfo2_t> d = kfgr_fkey_program_decode(f);
    if (!d.ok) return d;
    r.value = d.value;
    type = 9;
    at = f + DBX__A04401_RAHMENNR_OFFSET;
  } else {
    return kfgr_status_set_error(r, 11), r;
  }
  r.value.taid = id;
  r.value.typ = static_cast<vs_tatyp_t>(type);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet(at, eg, c) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  r.value.egid = id_from(get_u32(eg, DBX__A04001_ID_OFFSET));
  return r;
}

namespace {
vs_tatyp_t g_keys_types[8];
bool keys_in(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t x : set)
    if (x == v) return true;
  return false;
}
}  // namespace

kfgr_result_t<vs_tatyplist_t> kfgr__vs_tatyplist_get_cand(vs_tatyplist_get_cand_arg_t arg) {
  kfgr_result_t<vs_tatyplist_t> r;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  uint32_t v = terminal_by_id(id_of(arg.egid), eg);
  if (v != DBV_OK) return kfgr_status_set_error(r, v == DBV_NOT_FOUND ? 12 : 11), r;
  const uint32_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET], option = option_word(eg), n = arg.pos;
  if (n > 255) return kfgr_status_set_error(r, 12), r;
  bool fkey_position = false;
  if (keys_in(hw, {1, 2, 3, 7, 10})) {
    if (!kfgr_ftaste_pos_valid(hw, n, option)) return kfgr_status_set_error(r, 12), r;
  } else if (keys_in(hw, {4, 5, 6, 9, 11, 12, 17, 18, 21, 22, 23, 24, 25, 26, 27, 28})) {
    if (!kfgr_ftaste_pos_valid(hw, n, option)) return kfgr_status_set_error(r, 12), r;
    fkey_position = true;
  } else if (keys_in(hw, {8, 13, 14, 19})) {
    return kfgr_status_set_error(r, 12), r;
  }
  uint32_t count = 0;
  auto add = [&](uint32_t t) { g_keys_types[count++] = static_cast<vs_tatyp_t>(t); };
  const uint32_t low = n & 0x3F;
  bool fkey_only = (fkey_position && (n & 0xC0)) ||
                   (keys_in(hw, {24, 27}) && (option & 0x2000) && (keys_in(low, {0, 4, 10}) || low >= 61)) ||
                   (keys_in(hw, {25, 28}) && (option & 0x2000) && (keys_in(low, {0, 10}) || low >= 61));
  if (fkey_only) {
    add(9);
  } else {
    uint8_t pos[5];
    position_of(eg, static_cast<uint8_t>(n), pos);
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(pos, t, kfgr::client()) == DBV_OK) {
      add(t[DBX__A04101_TYP_OFFSET]);
      if (fkey_position && t[DBX__A04101_TYP_OFFSET] != 1) add(9);
    } else {
      const uint32_t type = eg[DBX__A04001_TYP_OFFSET];
      if (keys_in(type, {1, 9, 20, 24, 25, 26, 31, 32, 39})) {
        for (uint32_t k : {2, 3, 4, 5, 6, 7}) add(k);
        if (fkey_position) add(9);
      } else if (type == 6) {
        add(2), add(4);
      } else if (keys_in(type, {7, 8, 10, 11, 12, 15, 16, 17, 27, 30, 33})) {
        add(1), add(9);
      } else if (keys_in(type, {13, 29, 40, 41})) {
        for (uint32_t k : {2, 3, 4, 5}) add(k);
      } else if (keys_in(type, {22, 23})) {
        add(4), add(9);
      }
    }
  }
  r.value.vs_tatyplist_t_len = count;
  r.value.vs_tatyplist_t_val = g_keys_types;
  return r;
}
