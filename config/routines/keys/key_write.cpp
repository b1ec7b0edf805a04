// Writing a key: key records in place, a function key's program, and the change of a function
// key into a key. Every write of one call is one transaction.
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
#include "kfgr/transaction.h"
#include "platform/bytes.h"
#include "records.h"
#include "../trunks/trunk.h"

using platform::get_u32;
using namespace kfgr::keys;

namespace {

// Zero-padded 9-character number key of up to 4 characters.
void key_write_number9(char out[9], const char in[4]) {
  std::memset(out, 0, 9);
  std::memcpy(out, in, strnlen(in, 4));
}

// The number records of a key's number in its group and in groups 6 and 7, linked to the key.
uint32_t numbers_create(const char komrnr[4], uint8_t group, const uint8_t pos[5]) {
  dbv_client_t* c = kfgr::client();
  char k[9];
  key_write_number9(k, komrnr);
  uint8_t owner[12] = {};
  if (dbv092__05_get_rnr_ass_taste(kfgr::rec::RnrKey(group, k).bytes, owner, c) == DBV_OK && get_u32(owner, 0))
    return 0;
  uint32_t made = 0;
  for (uint8_t g : {group, uint8_t(6), uint8_t(7)}) {
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    if (!id) return 68;
    uint8_t rnr[DBX__R09201_RNR_SIZE] = {};
    platform::put_u32(rnr, DBX__A09201_ID_OFFSET, id);
    std::memcpy(rnr + DBX__A09201_RNR_OFFSET, k, 9);
    rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = g;
    rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = 2;
    rnr[DBX__A09201_RNR_TYP_OFFSET] = 1;
    rnr[DBX__A09201_RNR_UR_GRP_OFFSET] = g;
    // A number group that holds the number already is passed over; any other failed write
    // fails the key (the caller's transaction takes back what was made).
    const uint32_t res = dbv092__01_crt_rnr(rnr, c);
    if (res == DBV_DUPLICATE_KEY) {
      kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id);
      continue;
    }
    if (res != DBV_OK) return 11;
    if (dbv092__01_conn_rnr_to_taste(kfgr::rec::RnrKey(g, k).bytes, pos, c) != DBV_OK) return 11;
    ++made;
  }
  return made ? 0 : 11;
}

// The multiple-line group of a master key: created with the master on first use, its mode set
// otherwise; the key at pos joins it when it is not a member yet.
uint32_t group_join(const vs_tainfo2_t& info, const uint8_t* master, const uint8_t pos[5]) {
  dbv_client_t* c = kfgr::client();
  char number[5] = {};
  std::memcpy(number, info.gtaattr.komrnr.tlnrnr, strnlen(info.gtaattr.komrnr.tlnrnr, 4));
  uint8_t mode = static_cast<uint8_t>(info.gtaattr.mehrfach);
  uint8_t mfs[DBX__R06401_MEHRFACH_SCHALTG_SIZE] = {};
  uint32_t group = 0;
  uint32_t v = dbv064__01_get_mfs(number, mfs, c);
  if (v == DBV_NOT_FOUND) {
    group = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    if (!group) return 19;
    platform::put_u32(mfs, DBX__A06401_ID_OFFSET, group);
    std::memcpy(mfs + DBX__A06401_MFS_RNR_OFFSET, number, 5);
    std::memcpy(mfs + DBX__A06401_MASTER_REACT_OFFSET, master + DBX__A04101_RAHMENNR_OFFSET, 5);
    mfs[DBX__A06401_MF_TYP_OFFSET] = mode;
    if (dbv064__01_crt_mfs(mfs, c) != DBV_OK ||
        dbv041__01_conn_taste_to_mfs(master + DBX__A04101_RAHMENNR_OFFSET, &group, c) != DBV_OK)
      return 11;
    kfgr_eg_taste_layout_update(master + DBX__A04101_RAHMENNR_OFFSET);
  } else if (v == DBV_OK) {
    group = get_u32(mfs, DBX__A06401_ID_OFFSET);
    if (dbv064__04_set_mfs_typ_by_id(&group, &mode, c) != DBV_OK) return 11;
  } else {
    return 11;
  }
  uint8_t owner[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE] = {};
  if (dbv041__02_get_taste_ass_mfs(pos, owner, c) == DBV_OK && get_u32(owner, 0)) return 0;
  return dbv041__01_conn_taste_to_mfs(pos, &group, c) == DBV_OK ? 0 : 11;
}

bool key_write_one_of(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t x : set)
    if (x == v) return true;
  return false;
}

// The master key of a multiple-line key may not ring in a hunt group of kind 7 or 8 (294).
uint32_t mfs_master_check(const uint8_t* master) {
  constexpr size_t kMembership = DBX__R06101_SAS_TLN_SIZE;
  std::vector<uint8_t> entries(250 * kMembership, 0);
  uint32_t count = 0;
  if (!kfgr_taste_sastln_list(master + DBX__A04101_RAHMENNR_OFFSET, entries.data(), &count)) return 11;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t group = get_u32(entries.data(), i * kMembership);
    uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
    uint32_t v = dbv060__04_get_sas_by_id(&group, sas, kfgr::client());
    if (v != DBV_OK && v != DBV_NOT_FOUND) return 11;
    if (v == DBV_OK && key_write_one_of(sas[DBX__A06001_SAS_TYP_OFFSET], {7, 8})) return 294;
  }
  return 0;
}

// The key that carries a number of group 1 (found 0 when none).
uint32_t key_write_number_key(const char number[4], uint8_t* key, bool* found) {
  *found = false;
  char k[9];
  key_write_number9(k, number);
  uint8_t owner[12] = {};
  uint32_t v = dbv092__05_get_rnr_ass_taste(kfgr::rec::RnrKey(1, k).bytes, owner, kfgr::client());
  if (v == DBV_NOT_FOUND || (v == DBV_OK && !get_u32(owner, 0))) return 0;
  if (v != DBV_OK) return 11;
  if (dbv041__01_get_taste(owner + 4, key, kfgr::client()) != DBV_OK) return 0;
  *found = true;
  return 0;
}

// A key changes its own number: the number record of group 1 moves (with the keys of its terminal
// that show it), so do its twins in groups 6 and 7, and the in-memory tables follow.
uint32_t number_change(const uint8_t* t, const char old_number[5], const char new_number[5], const char clip[5]) {
  dbv_client_t* c = kfgr::client();
  kfgr_result_t<kfgr_none_t> a = kfgr_rnr_assign(old_number, new_number, 2, clip[0] ? clip : nullptr);
  if (!a.ok) return 12;
  char from[9], to[9];
  key_write_number9(from, old_number);
  key_write_number9(to, new_number);
  for (uint8_t g : {uint8_t(6), uint8_t(7)}) {
    const kfgr::rec::RnrKey key(g, from);
    uint8_t owner[12] = {};
    if (dbv092__05_get_rnr_ass_taste(key.bytes, owner, c) != DBV_OK || !get_u32(owner, 0) ||
        std::memcmp(owner + 4, t + DBX__A04101_RAHMENNR_OFFSET, 5) != 0)
      continue;
    uint8_t rnr[DBX__R09201_RNR_SIZE];
    if (dbv092__01_get_rnr(key.bytes, rnr, c) != DBV_OK) return 11;
    std::memcpy(rnr + DBX__A09201_RNR_OFFSET, to, 9);
    if (dbv092__01_set_rnr(key.bytes, rnr, c) != DBV_OK) return 11;
  }
  const uint32_t type = t[DBX__A04101_TYP_OFFSET];
  // Group 1 and table 1 were moved by the assignment; an external key's number has no place in
  // table 1.
  if (type == 4) kfgr_rnrtab_remove(new_number, 1);
  if (type == 2 || type == 4)
    for (uint32_t kind : {14u, 15u, 17u, type == 2 ? 0u : 2u}) {
      if (!kind) continue;
      kfgr_rnrtab_remove(old_number, kind);
      kfgr_rnrtab_add(new_number, kind);
    }
  return 0;
}

// What a destination key's number leads to: the key that carries it and the terminal it belongs
// to, with their seizure references (the key's is the new key's own when no key carries it).
struct KeyWriteDestination {
  bool key_found;
  bool eg_found;
  uint16_t key_seizure;
  uint16_t eg_seizure;
};

// With system feature 23 a destination key seizes with the destination terminal, without it with
// the key that carries the number. A destination key whose number has a key but no readable
// terminal keeps the key's reference. 0, or 12 when the feature cannot be read.
uint32_t feature23_seizure(const KeyWriteDestination& d, uint16_t& seizure) {
  uint16_t feature = 23;
  uint8_t lm[DBX__R00501_LM_SIZE];
  const uint32_t v = dbv005__01_get_lm(&feature, lm, kfgr::client());
  if (v == DBV_OK) seizure = d.eg_found ? d.eg_seizure : d.key_seizure;
  else if (v == DBV_NOT_FOUND) seizure = d.key_seizure;
  else return 12;
  return 0;
}

// The seizure reference of a DS key: a trunk group's (its number or the trunk group of its
// route), the destination terminal's for a key on an MSN terminal, else by the feature-23 rule.
uint32_t ds_seizure(const char geh[5], uint32_t own_type, KeyWriteDestination d, uint16_t& seizure) {
  dbv_client_t* c = kfgr::client();
  char k[9];
  key_write_number9(k, geh);
  const kfgr::rec::RnrKey key(1, k);
  uint8_t rnr[DBX__R09201_RNR_SIZE];
  const uint32_t v = geh[0] ? dbv092__01_get_rnr(key.bytes, rnr, c) : static_cast<uint32_t>(DBV_NOT_FOUND);
  if (v != DBV_OK && v != DBV_NOT_FOUND) return 11;
  const uint32_t kind = v == DBV_OK ? rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] : 1;
  if (kind == 4) {
    uint8_t bndl[4 + DBX__R07001_BUENDEL_SIZE] = {};
    if (dbv092__03_get_rnr_ass_bndl(key.bytes, bndl, c) == DBV_OK && get_u32(bndl, 0)) {
      seizure = platform::get_u16(bndl + 4, DBX__A07001_BELEGT_REF_OFFSET);
      return 0;
    }
  } else if (kind == 5) {
    uint8_t route[4 + DBX__R07101_LEITWEG_SIZE] = {};
    uint8_t trunk[DBX__R07001_BUENDEL_SIZE];
    if (dbv092__02_get_rnr_ass_lw(key.bytes, route, c) == DBV_OK && get_u32(route, 0) &&
        kfgr::trunk::route_trunk(get_u32(route + 4, DBX__A07101_ID_OFFSET), trunk) == DBV_OK) {
      seizure = platform::get_u16(trunk, DBX__A07001_BELEGT_REF_OFFSET);
      d.key_found = d.eg_found = false;
    }
  } else if (kind != 1 && kind != 2) {
    return 12;
  }
  if (d.eg_found && own_type == 2) seizure = d.eg_seizure;
  if (d.key_found || (d.eg_found && own_type != 2)) return feature23_seizure(d, seizure);
  return 0;
}

// Keys of a parallel set are written on its main set (type 24): t moves to the main set's
// position (a new key) or becomes the main-set key the written key mirrors (an existing key); a
// new key names itself as the main-set key. A key without a main-set link (one the set's first
// part brought along) is written where it is. eg becomes the terminal written on. 0, 11 (no main
// set, or a missing main-set key), 69 (the main set's position is taken).
uint32_t main_set_target(uint8_t* t, uint8_t* eg, bool create, bool check_only) {
  dbv_client_t* c = kfgr::client();
  uint8_t* pos = t + DBX__A04101_RAHMENNR_OFFSET;
  uint8_t main[DBX__R04001_ENDGERAET_SIZE];
  std::memcpy(main, eg, sizeof main);
  for (int step = 0; step < 6 && main[DBX__A04001_TYP_OFFSET] != 24; ++step) {
    uint32_t next = get_u32(main, DBX__A04001_PARALLEL_EG_ID_OFFSET);
    if (!next || dbv040__01_get_endgeraet_by_id(&next, main, c) != DBV_OK) return 11;
  }
  if (main[DBX__A04001_TYP_OFFSET] != 24) return 11;
  if (!create) {
    uint32_t master = get_u32(t, DBX__A04101_SW_PAR_TASTE_OFFSET);
    if (!master || master == get_u32(t, DBX__A04101_ID_OFFSET)) return 0;
    if (dbv041__01_get_taste_by_id(&master, t, c) != DBV_OK) return 11;
    return dbv040__01_get_endgeraet(pos, eg, c) == DBV_OK ? 0 : 11;
  }
  const bool moved = std::memcmp(pos, main + DBX__A04001_RAHMENNR_OFFSET, 4) != 0;
  std::memcpy(pos, main + DBX__A04001_RAHMENNR_OFFSET, 4);
  std::memcpy(eg, main, sizeof main);
  uint8_t probe[DBX__R04101_TASTE_SIZE];
  if (moved && (dbv041__01_get_taste(pos, probe, c) == DBV_OK || dbv044__01_get_f_taste(pos, probe, c) == DBV_OK))
    return 69;
  uint32_t id = get_u32(t, DBX__A04101_ID_OFFSET);
  if (!check_only && dbv041__01_get_taste_by_id(&id, probe, c) == DBV_OK) {
    id = fresh_key_id();
    if (!id) return 11;
    platform::put_u32(t, DBX__A04101_ID_OFFSET, id);
  }
  platform::put_u32(t, DBX__A04101_SW_PAR_TASTE_OFFSET, id);
  return 0;
}

// Writes the key of info into record t (a new record with create) at its position. With
// check_only it stops after the checks, before anything is written. A new key of a parallel set
// is shown by every part; `copies` are the function keys on the parts that give way to it (the
// copies of the set's function key it replaces).
uint32_t taste_store(const vs_tainfo2_t& info, uint8_t* t, bool create, bool check_only = false,
                     const std::vector<uint32_t>& copies = {}) {
  dbv_client_t* c = kfgr::client();
  const uint32_t type = info.typ;
  // An emptied key (type 0) keeps its place and id but no number: filled again it takes its
  // numbers as a new key does.
  const bool fresh = create || t[DBX__A04101_TYP_OFFSET] == 0;
  uint8_t* pos = t + DBX__A04101_RAHMENNR_OFFSET;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet(pos, eg, c) != DBV_OK) return 12;
  const bool parallel = get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET) != 0;
  if (parallel)
    if (uint32_t e = main_set_target(t, eg, create, check_only)) return e;
  std::memcpy(t + DBX__A04101_ENDG_RNR_OFFSET, eg + DBX__A04001_RNR_OFFSET, 5);
  const char* komrnr = info.gtaattr.komrnr.tlnrnr;
  const char* gehrnr = info.gtaattr.gehrnr.tlnrnr;
  char kom[5] = {}, geh[5] = {};
  std::memcpy(kom, komrnr, strnlen(komrnr, 4));
  std::memcpy(geh, gehrnr, strnlen(gehrnr, 4));
  if (create) {
    uint8_t key1[5];
    std::memcpy(key1, pos, 4);
    key1[4] = 1;
    uint8_t first[DBX__R04101_TASTE_SIZE];
    t[DBX__A04101_GRP_NR_SPERRE_OFFSET] = dbv041__01_get_taste(key1, first, c) == DBV_OK
                                              ? first[DBX__A04101_GRP_NR_SPERRE_OFFSET]
                                              : kfgr_default_u8(kImageGroupBarring);
    t[DBX__A04101_ZIFF_BEW_GRP_OFFSET] = 1;
  }
  if (fresh && !t[DBX__A04101_ZIFF_BEW_GRP_OFFSET]) t[DBX__A04101_ZIFF_BEW_GRP_OFFSET] = 1;
  if (fresh && (type == 1 || type == 2 || type == 4)) {
    if (!kfgr_digits_valid(4, kom) && !kfgr_digits_valid(1, kom)) return 12;
    kfgr_rnp_check_t check;
    uint32_t a = kfgr_rnp_check(check, kom, 1, 2);
    if (a == 5) return 19;
    if (a != 1) return 12;
    std::memset(t + DBX__A04101_TASTEN_RNR_OFFSET, 0, 5);
    std::memcpy(t + DBX__A04101_TASTEN_RNR_OFFSET, kom, 4);
  }
  char old_number[5] = {};
  std::memcpy(old_number, t + DBX__A04101_TASTEN_RNR_OFFSET, 4);
  const bool renumber = !fresh && (type == 1 || type == 2 || type == 4) && old_number[0] &&
                        std::strncmp(old_number, kom, 4) != 0;
  if (renumber) {
    if (!kfgr_digits_valid(4, kom) && !kfgr_digits_valid(1, kom)) return 12;
    kfgr_rnp_check_t check;
    if (kfgr_rnp_check(check, kom, 1, 2) != 1) return 12;
  }
  bool trunk_number = false;
  if (type == 4) {
    // The outgoing number names a trunk group or a trunk line.
    char k[9];
    key_write_number9(k, gehrnr);
    uint8_t bndl[4 + 164] = {}, lw[4 + 12] = {};
    const kfgr::rec::RnrKey key(1, k);
    trunk_number = (dbv092__03_get_rnr_ass_bndl(key.bytes, bndl, c) == DBV_OK && get_u32(bndl, 0)) ||
                   (dbv092__02_get_rnr_ass_lw(key.bytes, lw, c) == DBV_OK && get_u32(lw, 0));
    if (!trunk_number) return 12;
    std::memset(t + kOutgoingOffset, 0, 5);
    std::memcpy(t + kOutgoingOffset, geh, 4);
  }
  uint8_t master[DBX__R04101_TASTE_SIZE] = {};
  if (type == 3 || type == 5) {
    char k[9];
    key_write_number9(k, komrnr);
    uint8_t owner[12] = {};
    uint32_t v = dbv092__05_get_rnr_ass_taste(kfgr::rec::RnrKey(1, k).bytes, owner, c);
    if (v == DBV_NOT_FOUND || (v == DBV_OK && !get_u32(owner, 0))) return 12;
    if (v != DBV_OK) return 11;
    if (dbv041__01_get_taste(owner + 4, master, c) != DBV_OK) return 11;
    const uint8_t mt = master[DBX__A04101_TYP_OFFSET];
    if ((type == 5 && mt != 4) || (type == 3 && mt != 1 && mt != 2)) return 326;
    if (std::memcmp(owner + 4, pos, 4) == 0) return 12;
    if (uint32_t e = mfs_master_check(master)) return e;
    t[DBX__A04101_GRP_NR_SPERRE_OFFSET] = master[DBX__A04101_GRP_NR_SPERRE_OFFSET];
    // A master in a pick-up group cannot ring its members only when free.
    uint32_t master_id = get_u32(master, DBX__A04101_ID_OFFSET);
    uint8_t pgrp[16] = {};
    v = dbv041__14_get_taste_ass_pgrp(&master_id, pgrp, c);
    if (v != DBV_OK && v != DBV_NOT_FOUND) return 11;
    if (v == DBV_OK && get_u32(pgrp, 0) && info.gtaattr.mehrfach == 2) return 325;
  }
  uint8_t dest_key[DBX__R04101_TASTE_SIZE] = {};
  bool dest_found = false, dest_eg_found = false;
  uint16_t dest_eg_seizure = 0;
  if (type >= 6 && type <= 8) {
    // A destination that leads outside the system is no destination of such a key.
    char k[9];
    key_write_number9(k, gehrnr);
    uint8_t rnr[DBX__R09201_RNR_SIZE];
    if (dbv092__01_get_rnr(kfgr::rec::RnrKey(1, k).bytes, rnr, c) == DBV_OK &&
        key_write_one_of(rnr[DBX__A09201_RNR_BEW_ERG_OFFSET], {0, 3, 8, 9, 10}))
      return 272;
    std::memset(t + DBX__A04101_PROG_RNR_OFFSET, 0, DBX__A04101_PROG_RNR_LENGTH);
    std::memcpy(t + DBX__A04101_PROG_RNR_OFFSET, geh, 4);
    // The terminal with that number: keyless telephones cannot be watched by such keys.
    uint8_t info_key[6] = {};
    std::memcpy(info_key, geh, 4);
    info_key[5] = '0';
    uint8_t dest[DBX__R04001_ENDGERAET_SIZE + 64];
    if (geh[0] && dbv040__02_get_endg_info(info_key, dest, c) == DBV_OK) {
      const uint32_t dt = dest[DBX__A04001_TYP_OFFSET];
      if ((type == 6 && dt == 22) || (type == 7 && (dt == 2 || dt == 22))) return 12;
      dest_eg_found = true;
      dest_eg_seizure = platform::get_u16(dest, DBX__A04001_BELEGT_REF_OFFSET);
    }
    if (uint32_t e = key_write_number_key(geh, dest_key, &dest_found)) return e;
    if (dest_found) {
      // The terminal of the key that carries the number is the destination terminal.
      uint8_t owner_eg[DBX__R04001_ENDGERAET_SIZE];
      if (dbv040__01_get_endgeraet(dest_key + DBX__A04101_RAHMENNR_OFFSET, owner_eg, c) == DBV_OK) {
        if (owner_eg[DBX__A04001_TYP_OFFSET] == 22) return 12;
        dest_eg_found = true;
        dest_eg_seizure = platform::get_u16(owner_eg, DBX__A04001_BELEGT_REF_OFFSET);
      }
    }
  }
  if (type == 7 && dest_found) {
    // One DT key per destination and terminal: the ring reference of the destination's key is
    // unique on a terminal.
    uint8_t rref[8];
    std::memcpy(rref, dest_key + DBX__A04101_RUF_REF_OFFSET, 2);
    std::memcpy(rref + 2, t + DBX__A04101_ENDG_RNR_OFFSET, 5);
    rref[7] = dest_key[DBX__A04101_PAR_EG_INDEX_OFFSET];
    uint8_t other[8] = {};
    if (dbv041__03_get_taste_rnr_rref(rref, other, c) == DBV_OK && std::memcmp(other, pos, 4) == 0 &&
        other[4] != pos[4])
      return 274;
  }
  const uint32_t id = get_u32(t, DBX__A04101_ID_OFFSET);
  platform::put_u16(t, DBX__A04101_RUF_REF_OFFSET, static_cast<uint16_t>(id));
  platform::put_u16(t, DBX__A04101_BEL_REF_OFFSET, static_cast<uint16_t>(id));
  if (type == 3 || type == 5) {
    // A multiple-line key rings and seizes with its master.
    std::memcpy(t + DBX__A04101_RUF_REF_OFFSET, master + DBX__A04101_RUF_REF_OFFSET, 2);
    std::memcpy(t + DBX__A04101_BEL_REF_OFFSET, master + DBX__A04101_BEL_REF_OFFSET, 2);
  }
  if (type == 7 && dest_found) std::memcpy(t + DBX__A04101_RUF_REF_OFFSET, dest_key + DBX__A04101_RUF_REF_OFFSET, 2);
  if (type == 6 || type == 7) {
    KeyWriteDestination d{dest_found, dest_eg_found, dest_found ? platform::get_u16(dest_key, DBX__A04101_BEL_REF_OFFSET) : static_cast<uint16_t>(id),
                          dest_eg_seizure};
    const uint32_t own_type = eg[DBX__A04001_TYP_OFFSET];
    uint16_t seizure = platform::get_u16(t, DBX__A04101_BEL_REF_OFFSET);
    if (uint32_t e = type == 6 ? ds_seizure(geh, own_type, d, seizure)
                               : (d.key_found && d.eg_found ? feature23_seizure(d, seizure) : 0))
      return e;
    platform::put_u16(t, DBX__A04101_BEL_REF_OFFSET, seizure);
  }
  uint32_t partner = 0;
  if (type == 8) {
    t[DBX__A04101_TASTE_VOLL_OFFSET] = 1;
    // A direct key seizes with the terminal it calls.
    if (dest_eg_found) platform::put_u16(t, DBX__A04101_BEL_REF_OFFSET, dest_eg_seizure);
    partner = id_of(info.gtaattr.partnerid);
    if (partner) {
      uint8_t pk[DBX__R04101_TASTE_SIZE];
      uint32_t v = dbv041__01_get_taste_by_id(&partner, pk, c);
      if (v == DBV_NOT_FOUND || partner == id) return 12;
      if (v != DBV_OK) return 11;
    }
    platform::put_u32(t, DBX__A04101_DP_TASTE_OFFSET, partner);
  }
  std::memset(t + DBX__A04101_ID_RNR_OFFSET, 0, 5);
  std::memcpy(t + DBX__A04101_ID_RNR_OFFSET, info.gtaattr.clip.tlnrnr, strnlen(info.gtaattr.clip.tlnrnr, 4));
  t[DBX__A04101_PAR_EG_INDEX_OFFSET] = '0';
  t[DBX__A04101_TYP_OFFSET] = static_cast<uint8_t>(type);
  t[DBX__A04101_VORZUG_KZ_OFFSET] = static_cast<uint8_t>(info.gtaattr.vorzug);
  if (info.gtaattr.rufameg == 2) {
    const uint32_t d = info.gtaattr.rufbeiproz;
    t[DBX__A04101_AKUSTIK_EIN_OFFSET] = 0;
    t[DBX__A04101_AKUSTIK_INT_OFFSET] = d == 5 ? 0 : 1;
    t[DBX__A04101_TONRUF_VERZ_OFFSET] = static_cast<uint8_t>(d >= 1 && d <= 4 ? d : 0);
  } else {
    t[DBX__A04101_AKUSTIK_EIN_OFFSET] = 1;
    t[DBX__A04101_AKUSTIK_INT_OFFSET] = 0;
    t[DBX__A04101_TONRUF_VERZ_OFFSET] = 0;
  }
  t[DBX__A04101_SERVICE_ANFO_OFFSET] = 0;
  if (check_only)
    return parallel && create ? parts_show(t, get_u32(t, DBX__A04101_ID_OFFSET), copies, true) : 0;
  if (create) {
    uint32_t v = dbv041__01_crt_taste(t, c);
    if (v == 4) return 69;
    if (v != DBV_OK) return 25;
  } else {
    if (renumber) {
      if (uint32_t e = number_change(t, old_number, kom, info.gtaattr.clip.tlnrnr)) return e;
      std::memset(t + DBX__A04101_TASTEN_RNR_OFFSET, 0, 5);
      std::memcpy(t + DBX__A04101_TASTEN_RNR_OFFSET, kom, 4);
    }
    if (dbv041__01_set_taste(pos, t, c) != DBV_OK) return 25;
  }
  if (partner) {
    // The partner key points back at this key and seizes with this terminal.
    const uint16_t seizure = platform::get_u16(eg, DBX__A04001_BELEGT_REF_OFFSET);
    uint32_t v = kfgr_taste_attr_set_all(DBX__A04101_ID, &partner, DBX__A04101_DP_TASTE, &id, 4);
    if (v == 0) v = kfgr_taste_attr_set_all(DBX__A04101_ID, &partner, DBX__A04101_BEL_REF, &seizure, 2);
    if (v == 1) return 12;
    if (v != 0) return 11;
  }
  if (fresh && (type == 1 || type == 2 || type == 4))
    if (uint32_t e = numbers_create(kom, t[DBX__A04101_ZIFF_BEW_GRP_OFFSET], pos)) return e;
  if (type == 3 || type == 5)
    if (uint32_t e = group_join(info, master, pos)) return e;
  if (uint32_t e = label_put(pos, false, info.talabel.talabel)) return e;
  // The parts of a parallel set show the main set's key.
  if (parallel && create)
    if (uint32_t e = parts_show(t, get_u32(t, DBX__A04101_ID_OFFSET), copies, false)) return e;
  if (parallel) {
    // Their label strips carry the key's label too.
    std::vector<uint32_t> shown;
    std::vector<std::array<uint8_t, 5>> at;
    if (uint32_t e = mirror_ids(get_u32(t, DBX__A04101_ID_OFFSET), shown, &at)) return e;
    for (const auto& p : at)
      if (uint32_t e = label_put(p.data(), false, info.talabel.talabel)) return e;
  }
  if (parallel && kfgr_eg_taste_layout_update(pos) != 0) return 11;
  return 0;
}

// Whether the terminal at a key position may carry a function key with these features: handsets
// of the simple kinds take no feature at all, the other handsets a short list.
bool fkey_allowed(const uint8_t pos[5], const vs_talminfo2list_t& list) {
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet(pos, eg, kfgr::client()) != DBV_OK) return false;
  const uint32_t eg_type = eg[DBX__A04001_TYP_OFFSET];
  const bool bare = eg_type == 9 || eg_type == 10 || eg_type == 11 || eg_type == 25;
  const bool handset = eg_type == 26 || eg_type == 31 || eg_type == 32 || eg_type == 39;
  for (uint32_t i = 0; i < list.vs_talminfo2list_t_len; ++i) {
    const uint32_t lm = static_cast<uint32_t>(list.vs_talminfo2list_t_val[i].lm);
    if (bare && lm != 0) return false;
    if (handset && !(lm == 0 || lm == 32 || lm == 35 || lm == 37 || lm == 38 || lm == 39 || lm == 61 ||
                     lm == 108 || lm == 126 || (lm >= 128 && lm <= 132)))
      return false;
  }
  return true;
}

// A key that got a number of its own: the in-memory tables learn it.
void tables_add(const vs_tainfo2_t& info) {
  const uint32_t type = info.typ;
  const char* number = info.gtaattr.komrnr.tlnrnr;
  if (type == 1) kfgr_rnrtab_add(number, 1);
  if (type == 2 || type == 4)
    for (uint32_t kind : {14u, 15u, 17u, type == 2 ? 1u : 2u}) kfgr_rnrtab_add(number, kind);
}

}  // namespace

kfgr_result_t<vs_bool_t> kfgr__vs_tainfo2_set(vs_tainfo2_t tainfo2) {
  kfgr_result_t<vs_bool_t> r;
  dbv_client_t* c = kfgr::client();
  const uint32_t type = tainfo2.typ;
  if (type == 0 || type > 9) return kfgr_status_set_error(r, 12), r;
  uint32_t taid = id_of(tainfo2.taid);
  uint8_t t[DBX__R04101_TASTE_SIZE] = {};
  uint8_t f[DBX__R04401_F_TASTE_SIZE] = {};
  const bool is_key = dbv041__01_get_taste_by_id(&taid, t, c) == DBV_OK;
  const bool is_fkey = !is_key && dbv044__02_get_f_taste_by_id(&taid, f, c) == DBV_OK;
  if (!is_key && !is_fkey) return kfgr_status_set_error(r, 12), r;
  if (type == 9 && tainfo2.ftaattr.infolist.vs_talminfo2list_t_len == 0) return kfgr_status_set_error(r, 12), r;
  if (type != 9 && (tainfo2.gtaattr.vorzug < 1 || tainfo2.gtaattr.vorzug > 4)) return kfgr_status_set_error(r, 12), r;
  if (tainfo2.gtaattr.mehrfach != 1 && tainfo2.gtaattr.mehrfach != 2) tainfo2.gtaattr.mehrfach = static_cast<vs_mehrfach_t>(1);
  if (type == 9) {
    const uint8_t* at = is_key ? t + DBX__A04101_RAHMENNR_OFFSET : f + DBX__A04401_RAHMENNR_OFFSET;
    if (!fkey_allowed(at, tainfo2.ftaattr.infolist)) return kfgr_status_set_error(r, 461), r;
  }
  if (type == 3 && kfgr_rnr_user_flag_get(tainfo2.gtaattr.komrnr.tlnrnr)) return kfgr_status_set_error(r, 361), r;

  // Engines without routine transactions (6) still get the checks made before the first write.
  kfgr_transaction tx;
  if (!tx.active() && tx.begin_result() != 6)
    return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  SetFkeys set;
  if (is_fkey)
    if (uint32_t e = set_fkeys(f, set)) return kfgr_status_set_error(r, e), r;
  if (type == 9) {
    // The program goes to every function key that shows it: on a parallel set the main record's
    // and the parts' at the key number.
    std::vector<std::array<uint8_t, DBX__R04401_F_TASTE_SIZE>> targets;
    if (is_key) {
      // The key (on a parallel set the main-set key, and with it the keys that show it on the
      // parts) is emptied into empty function keys with the keys' ids at their positions.
      const uint32_t master = kfgr_taste_master_id_get(taid);
      std::vector<uint32_t> ids;
      if (uint32_t e = mirror_ids(master, ids)) return kfgr_status_set_error(r, e), r;
      ids.insert(ids.begin(), master);
      if (!kfgr_taste_clear_all(master).ok) return kfgr_status_set_error(r, 25), r;
      for (uint32_t id : ids) {
        std::array<uint8_t, DBX__R04401_F_TASTE_SIZE> rec;
        const uint32_t v = dbv044__02_get_f_taste_by_id(&id, rec.data(), c);
        // Terminals without function keys keep the position empty.
        if (v == DBV_NOT_FOUND && id != master) continue;
        if (v != DBV_OK) return kfgr_status_set_error(r, 25), r;
        targets.push_back(rec);
      }
    } else if (set.member) {
      targets = set.records;
    } else {
      targets.emplace_back();
      std::memcpy(targets.back().data(), f, sizeof f);
    }
    for (auto& rec : targets) {
      // Every terminal of the set must be able to carry the function key.
      if (!fkey_allowed(rec.data() + DBX__A04401_RAHMENNR_OFFSET, tainfo2.ftaattr.infolist))
        return kfgr_status_set_error(r, 461), r;
      kfgr_result_t<uint32_t> e = kfgr_fkey_program_encode(rec.data(), tainfo2);
      if (!e.ok) return kfgr_status_set_error(r, e.errorinfo.code), r;
    }
  } else if (is_fkey) {
    // A function key becomes a key at its position with the same id; the key is checked before
    // the function key goes. A part's copy of its set's function key stands for that function
    // key: the main record's becomes the key, and the parts show it.
    std::vector<uint32_t> copies;
    if (set.member) {
      for (const auto& rec : set.records) copies.push_back(get_u32(rec.data(), DBX__A04401_ID_OFFSET));
      std::memcpy(f, set.records.front().data(), sizeof f);
      taid = get_u32(f, DBX__A04401_ID_OFFSET);
    }
    std::memset(t, 0, sizeof t);
    platform::put_u32(t, DBX__A04101_ID_OFFSET, taid);
    std::memcpy(t + DBX__A04101_RAHMENNR_OFFSET, f + DBX__A04401_RAHMENNR_OFFSET, 5);
    t[DBX__A04101_PROG_SPERRE_OFFSET] = f[DBX__A04401_PROG_SPERRE_OFFSET];
    if (uint32_t e = taste_store(tainfo2, t, true, true, copies)) return kfgr_status_set_error(r, e), r;
    if (!kfgr_ftaste_delete(f)) return kfgr_status_set_error(r, 25), r;
    if (uint32_t e = taste_store(tainfo2, t, true, false, copies)) return kfgr_status_set_error(r, e), r;
    tables_add(tainfo2);
  } else {
    const bool was_empty = t[DBX__A04101_TYP_OFFSET] == 0;
    if (uint32_t e = taste_store(tainfo2, t, false)) return kfgr_status_set_error(r, e), r;
    if (was_empty) tables_add(tainfo2);
  }
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  r.value = static_cast<vs_bool_t>(1);
  return r;
}
