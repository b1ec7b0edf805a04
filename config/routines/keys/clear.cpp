// Emptying keys and function keys, creating key records, and which terminals may share a key
// layout. A key is emptied in this order: its relations (call variants, hotline), the attendant
// call-distribution entries that lead to it, its hunt-group memberships and pick-up group, its
// multiple-line group, its numbers with the internal number's telephone-book name (with the
// option), its label; then either the key record gives way to an empty function key with the same id (with
// the replace option) or it stays as a key of type 0 without numbers. A main-set key of a parallel
// set first empties the keys that show it on the parts, the same way.
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "keys_internal.h"
#include "kfgr/helpers.h"
#include "kfgr/keys.h"
#include "kfgr/terminals.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"
#include "records.h"

using platform::get_u32;
using namespace kfgr::keys;

namespace {

bool clear_one_of(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t x : set)
    if (x == v) return true;
  return false;
}

// Relations (call variants, hotline destinations) that hang on the key.
uint32_t relations_remove(uint32_t key_id) {
  constexpr size_t kItem = 20, kMax = 64;
  std::vector<uint8_t> block(16 + kItem * kMax, 0);
  platform::put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
  uint32_t v = dbv041__07_get_taste_ass_tvc(&key_id, block.data(), kfgr::client());
  if (v == DBV_NOT_FOUND) return 0;
  if (v != DBV_OK) return 11;
  const uint32_t count = get_u32(block.data(), 8), first = get_u32(block.data(), 12);
  // Keys first: deleting a relation changes the member list the block came from.
  std::vector<kfgr_tvc_key_t> keys;
  for (uint32_t i = 0; i < count && first + kItem * (i + 1) <= block.size(); ++i) {
    const uint8_t* t = block.data() + first + kItem * i;
    keys.push_back({get_u32(t, 0), static_cast<uint32_t>(t[4]) | static_cast<uint32_t>(t[5]) << 8});
  }
  for (const kfgr_tvc_key_t& k : keys)
    if (!kfgr_tvc_delete(k)) return 11;
  return 0;
}

// Attendant call-distribution entries that lead to the key, per call kind: their destination is
// gone with the key.
uint32_t variants_remove(uint32_t key_id) {
  constexpr size_t kHead = 16, kEntry = 12, kMax = 131;
  std::vector<uint8_t> list(kHead + kEntry * kMax, 0);
  for (uint8_t kind = 1; kind <= 7; ++kind) {
    std::fill(list.begin(), list.end(), 0);
    platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t v = dbv041__08_fget_taste_ass_vav(&key_id, &kind, list.data(), kfgr::client());
    if (v == DBV_NOT_FOUND) continue;
    if (v != DBV_OK) return 11;
    std::vector<std::array<uint8_t, kEntry>> entries;
    const uint32_t n = std::min<uint32_t>(get_u32(list.data(), 8), kMax);
    for (uint32_t i = 0; i < n; ++i) {
      std::array<uint8_t, kEntry> e;
      std::memcpy(e.data(), list.data() + kHead + kEntry * i, kEntry);
      entries.push_back(e);
    }
    for (const auto& e : entries)
      if (dbv076__01_del_vav(e.data(), kfgr::client()) != DBV_OK) return 11;
  }
  return 0;
}

// Hunt-group memberships and the pick-up group of the key at pos.
uint32_t groups_leave(const uint8_t pos[5], uint32_t key_id) {
  constexpr size_t kMembership = DBX__R06101_SAS_TLN_SIZE;
  std::vector<uint8_t> entries(250 * kMembership, 0);
  uint32_t count = 0;
  if (!kfgr_taste_sastln_list(pos, entries.data(), &count)) return 11;
  kfgr_sas_member_t member{};
  member.kind = 2;
  std::memcpy(member.key, pos, 5);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = entries.data() + i * kMembership;
    kfgr_result_t<uint32_t> u = kfgr_sas_tln_pos_update(member, get_u32(e, 0), e[4], 0);
    if (!u.ok) return u.errorinfo.code ? u.errorinfo.code : 11;
  }
  uint8_t pgrp[64] = {};
  if (kfgr_taste_pgrp_get(key_id, pgrp, kfgr::client()) == DBV_OK && get_u32(pgrp, 0) &&
      kfgr_taste_pgrp_disc(key_id, kfgr::client()) != DBV_OK)
    return 11;
  return 0;
}

// Leaves the key's multiple-line group; a group left without keys is deleted and its id given back.
uint32_t mfs_leave(const uint8_t pos[5]) {
  dbv_client_t* c = kfgr::client();
  uint8_t owner[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE + 12] = {};
  uint32_t v = dbv041__02_get_taste_ass_mfs(pos, owner, c);
  if (v == DBV_NOT_FOUND || (v == DBV_OK && !get_u32(owner, 0))) return 0;
  if (v != DBV_OK) return 11;
  if (dbv041__01_disc_taste_from_mfs(pos, c) != DBV_OK) return 11;
  const uint8_t* mfs = owner + 4;
  uint8_t members[16] = {};
  platform::put_u16(members, 0, sizeof(members));
  v = dbv064__03_get_taste_div1(mfs + DBX__A06401_MFS_RNR_OFFSET, members, c);
  if (v != DBV_OK && v != DBV_NOT_FOUND) return 11;
  // The head counts every member, delivered or not.
  if (v == DBV_OK && (get_u32(members, 4) || get_u32(members, 8))) return 0;
  if (dbv064__01_del_mfs(mfs + DBX__A06401_MFS_RNR_OFFSET, c) != DBV_OK) return 11;
  const uint32_t id = get_u32(mfs, DBX__A06401_ID_OFFSET);
  kfgr_freie_nummer_put(id < 0x10000 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id);
  return 0;
}

// The numbers linked to the key: unlinked and deleted, and taken out of the in-memory tables its
// type fills.
uint32_t numbers_remove(const uint8_t* t) {
  dbv_client_t* c = kfgr::client();
  const uint8_t* pos = t + DBX__A04101_RAHMENNR_OFFSET;
  // The key at 4, the triple of its numbers at 100 (delivered at 104), the numbers from 112.
  constexpr size_t kFirst = 112, kMax = 16;
  std::vector<uint8_t> block(kFirst + kMax * DBX__R09201_RNR_SIZE, 0);
  platform::put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
  uint32_t v = dbv041__01_get_taste_ass_rnr(pos, block.data(), c);
  if (v == DBV_NOT_FOUND) return 0;
  if (v != DBV_OK) return 11;
  struct Number {
    uint8_t group;
    char digits[9];
  };
  std::vector<Number> numbers;
  const uint32_t delivered = get_u32(block.data(), 104);
  for (uint32_t i = 0; i < delivered && i < kMax; ++i) {
    const uint8_t* rnr = block.data() + kFirst + i * DBX__R09201_RNR_SIZE;
    Number n{rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET], {}};
    std::memcpy(n.digits, rnr + DBX__A09201_RNR_OFFSET, 9);
    numbers.push_back(n);
  }
  // The internal number's telephone-book name goes with the number.
  for (const Number& n : numbers) {
    if (n.group != 1) continue;
    char number[5] = {};
    std::memcpy(number, n.digits, strnlen(n.digits, 4));
    if (!kfgr_tbe_rnr_update(number, "")) return 11;
  }
  for (const Number& n : numbers) {
    if (dbv092__01_disc_rnr_from_taste(kfgr::rec::RnrKey(n.group, n.digits).bytes, c) != DBV_OK) return 11;
    uint32_t d = kfgr_rnr_delete(n.group, n.digits);
    // A number that another object still points at keeps the key as it was.
    if (d == 5) return 105;
    if (d != 0) return 11;
  }
  char number[4] = {};
  std::memcpy(number, t + DBX__A04101_TASTEN_RNR_OFFSET, strnlen(reinterpret_cast<const char*>(t) + DBX__A04101_TASTEN_RNR_OFFSET, 4));
  if (!numbers.empty()) std::memcpy(number, numbers.front().digits, strnlen(numbers.front().digits, 4));
  const uint32_t type = t[DBX__A04101_TYP_OFFSET];
  if (type == 1) kfgr_rnrtab_remove(number, 1);
  if (type == 2 || type == 4)
    for (uint32_t kind : {14u, 15u, 17u, type == 2 ? 1u : 2u}) kfgr_rnrtab_remove(number, kind);
  return 0;
}

// Empties a function key: its program and label go, the record stays with its id and an empty
// program.
uint32_t clear_fkey_empty(uint32_t id) {
  dbv_client_t* c = kfgr::client();
  uint8_t f[DBX__R04401_F_TASTE_SIZE];
  uint32_t v = dbv044__02_get_f_taste_by_id(&id, f, c);
  if (v == DBV_NOT_FOUND) return 12;
  if (v != DBV_OK) return 11;
  if (!kfgr_ftaste_delete(f)) return 11;
  f[DBX__A04401_PROG_LAENGE_OFFSET] = 0;
  return dbv044__01_crt_f_taste(f, c) == DBV_OK ? 0 : 11;
}

uint32_t clear_key_clear(uint32_t id, uint32_t numbers, uint32_t replace) {
  dbv_client_t* c = kfgr::client();
  uint8_t t[DBX__R04101_TASTE_SIZE];
  uint32_t v = dbv041__01_get_taste_by_id(&id, t, c);
  if (v == DBV_NOT_FOUND) return clear_fkey_empty(id);
  if (v != DBV_OK) return 11;
  uint8_t pos[5];
  std::memcpy(pos, t + DBX__A04101_RAHMENNR_OFFSET, 5);
  // The keys that show a main-set key on the parts of its set are emptied with it.
  std::vector<uint32_t> mirrors;
  if (uint32_t e = mirror_ids(id, mirrors)) return e;
  for (uint32_t m : mirrors)
    if (uint32_t e = clear_key_clear(m, 0, replace)) return e;
  if (uint32_t e = relations_remove(id)) return e;
  if (uint32_t e = variants_remove(id)) return e;
  if (uint32_t e = groups_leave(pos, id)) return e;
  if (uint32_t e = mfs_leave(pos)) return e;
  if (numbers)
    if (uint32_t e = numbers_remove(t)) return e;
  v = dbv042__01_del_beschriftung(pos, c);
  if (v != DBV_OK && v != DBV_NOT_FOUND) return 11;
  if (!replace) {
    // The key stays at its position as a key without type and numbers.
    t[DBX__A04101_TYP_OFFSET] = 0;
    for (size_t at : {size_t(DBX__A04101_TASTEN_RNR_OFFSET), size_t(DBX__A04101_ID_RNR_OFFSET), kOutgoingOffset})
      std::memset(t + at, 0, 5);
    std::memset(t + DBX__A04101_PROG_RNR_OFFSET, 0, DBX__A04101_PROG_RNR_LENGTH);
    platform::put_u32(t, DBX__A04101_DP_TASTE_OFFSET, 0);
    t[DBX__A04101_TASTE_VOLL_OFFSET] = 0;
    return dbv041__01_set_taste(pos, t, c) == DBV_OK ? 0 : 11;
  }
  v = dbv041__01_del_taste(pos, c);
  if (v == 5) return 105;
  if (v != DBV_OK) return 11;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet(pos, eg, c) != DBV_OK) return 11;
  if (clear_one_of(eg[DBX__A04001_TYP_OFFSET], {6, 23})) {
    // These terminals carry no function keys: the position stays empty.
    kfgr_freie_nummer_put(KFGR_IDKIND_SHORT, id);
    return 0;
  }
  uint8_t f[DBX__R04401_F_TASTE_SIZE] = {};
  platform::put_u32(f, DBX__A04401_ID_OFFSET, id);
  std::memcpy(f + DBX__A04401_RAHMENNR_OFFSET, pos, 5);
  f[DBX__A04401_PROG_SPERRE_OFFSET] = kfgr_default_u8(kImageFkeyProgLock);
  f[DBX__A04401_SERVICE_ANFO_OFFSET] = kfgr_default_u8(kImageFkeyServiceMark);
  return dbv044__01_crt_f_taste(f, c) == DBV_OK ? 0 : 11;
}

}  // namespace

kfgr_result_t<kfgr_none_t> kfgr_taste_clear(uint32_t id, uint32_t numbers, uint32_t replace) {
  kfgr_result_t<kfgr_none_t> r;
  // Engines without routine transactions (6) write step by step.
  kfgr_transaction tx;
  if (!tx.active() && tx.begin_result() != 6)
    return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (uint32_t e = clear_key_clear(id, numbers, replace)) return kfgr_status_set_error(r, e), r;
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  return r;
}

kfgr_result_t<kfgr_none_t> kfgr_taste_clear_all(uint32_t id) { return kfgr_taste_clear(id, 1, 1); }

kfgr_result_t<vs_bool_t> kfgr__vs_tainfo_unset(vs_id_t taid) {
  kfgr_result_t<vs_bool_t> r;
  kfgr_result_t<kfgr_none_t> e = kfgr_taste_clear_all(kfgr_taste_master_id_get(id_of(taid)));
  if (!e.ok) return kfgr_status_set_error(r, e.errorinfo.code), r;
  r.value = static_cast<vs_bool_t>(1);
  return r;
}

uint32_t kfgr_taste_create(const kfgr_taste_create_t& req, uint32_t* id_out) {
  dbv_client_t* c = kfgr::client();
  const uint32_t id = fresh_key_id();
  if (!id) return 0;
  uint8_t t[DBX__R04101_TASTE_SIZE] = {};
  platform::put_u32(t, DBX__A04101_ID_OFFSET, id);
  platform::put_u16(t, DBX__A04101_RUF_REF_OFFSET, static_cast<uint16_t>(id));
  platform::put_u16(t, DBX__A04101_BEL_REF_OFFSET, static_cast<uint16_t>(id));
  t[DBX__A04101_PAR_EG_INDEX_OFFSET] = '0';
  t[DBX__A04101_TYP_OFFSET] = req.type;
  t[DBX__A04101_ZIFF_BEW_GRP_OFFSET] = 1;
  t[DBX__A04101_GRP_NR_SPERRE_OFFSET] = kfgr_default_u8(kImageGroupBarring);
  t[DBX__A04101_VORZUG_KZ_OFFSET] =
      req.preference ? req.preference : kfgr_default_u8(req.type == 1 ? kImagePrefOwn : kImagePrefOther);
  t[DBX__A04101_ART_OFFSET] = req.kind;
  t[DBX__A04101_RUF_AM_EG_OFFSET] = req.ring_on_terminal;
  const uint8_t ring = kfgr_default_u8(req.type == 1 ? kImageRingOwn : kImageRingOther);
  t[DBX__A04101_AKUSTIK_EIN_OFFSET] = ring == 2 ? 0 : 1;
  t[DBX__A04101_AKUSTIK_INT_OFFSET] = ring == 2 ? 1 : 0;
  const size_t n = strnlen(req.number, sizeof req.number);
  if (req.type == 1 || req.type == 10) std::memcpy(t + DBX__A04101_TASTEN_RNR_OFFSET, req.number, n);
  std::memcpy(t + DBX__A04101_ENDG_RNR_OFFSET, req.number, n);
  std::memcpy(t + DBX__A04101_ID_RNR_OFFSET, req.clip, strnlen(req.clip, sizeof req.clip));
  t[DBX__A04101_PROG_SPERRE_OFFSET] = kfgr_default_u8(kfgr_image::kKeyProgLock);
  t[DBX__A04101_SERVICE_ANFO_OFFSET] = kfgr_default_u8(kfgr_image::kKeyServiceMark);
  std::memcpy(t + DBX__A04101_RAHMENNR_OFFSET, req.terminal, 4);
  t[DBX__A04101_TASTEN_NR_OFFSET] = req.key_nr;
  if (dbv041__01_crt_taste(t, c) != DBV_OK) {
    kfgr_freie_nummer_put(KFGR_IDKIND_SHORT, id);
    return 0;
  }
  if (id_out) *id_out = id;
  return 1;
}

namespace {

// Terminals whose keys follow the same key-number rule share a layout class; 0 for none.
uint32_t layout_class(uint32_t hw) {
  if (clear_one_of(hw, {1, 2, 3})) return hw;
  if (clear_one_of(hw, {7, 10})) return 7;
  if (clear_one_of(hw, {4, 22, 23, 26})) return 4;
  if (clear_one_of(hw, {5, 11})) return 5;
  if (clear_one_of(hw, {6, 9, 12, 17, 18, 21})) return 6;
  if (clear_one_of(hw, {24, 27})) return 24;
  if (clear_one_of(hw, {25, 28})) return 25;
  return 0;
}

}  // namespace

uint32_t kfgr_taste_typ_allowed(uint32_t joiner_type, uint32_t team_kind, uint32_t joiner_hw, uint32_t target_type,
                                uint32_t target_hw, uint32_t* result) {
  (void)joiner_type;
  (void)target_type;
  uint32_t r = 0;
  const uint32_t target_class = layout_class(target_hw);
  if (team_kind == 4 && !clear_one_of(joiner_hw, {6, 9, 25, 28})) {
    r = 86;
  } else if (target_class == 0 || (team_kind != 0 && target_class == 7)) {
    // A target without keys, or a handset that is in a team already.
    r = 88;
  } else if (team_kind != 0 && layout_class(joiner_hw) != target_class) {
    // Team keys are copied to every part: the joiner needs the target's key layout.
    r = 90;
  }
  if (result) *result = r;
  return r;
}
