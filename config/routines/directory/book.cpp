// The system telephone book: names of internal numbers, names of external destinations,
// speed-dial entries, the searches over the book, and its character set and language.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/terminals.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"
#include "records.h"
#include "recstore/user_functions.h"

namespace {

using platform::get_u32;

constexpr uint32_t kId = 0x1, kType = 0x2, kName = 0x4, kDial = 0x8, kKw = 0x20, kKwGrp = 0x40,
                   kBelkz = 0x80, kProt = 0x200, kTalk = 0x400, kSpecial = 0x800, kGroup = 0x1000;

void give_back(uint32_t id) { kfgr_freie_nummer_put(id < 0x10000 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id); }

uint8_t internal_group(const vs_tbeinfo_t& e) {
  return (e.tbemask & kGroup) && e.tbezifbwgrp >= 1 && e.tbezifbwgrp <= 4 ? static_cast<uint8_t>(e.tbezifbwgrp) : 1;
}

void number_key(uint8_t key[10], uint8_t group, const char* text, size_t max) {
  std::memset(key, 0, 10);
  key[0] = group;
  std::memcpy(key + 1, text, strnlen(text, std::min<size_t>(max, 9)));
}

// Writes the name of a number through the engine's rename. 0, or a book status.
uint32_t rename_number(const vs_tbeinfo_t& e) {
  uint8_t in[27] = {};
  in[0] = internal_group(e);
  std::memcpy(in + 1, e.tbedialnr.tbedialnr, strnlen(e.tbedialnr.tbedialnr, 9));
  std::memcpy(in + 10, e.tbename.tbename, 16);
  uint8_t out[RECSTORE_UF_OUTPUT_ROOM] = {};
  uint32_t length = sizeof(in);
  if (dbv__user_function(kfgr::client(), RECSTORE_UF_RENAME_NUMBER_ENTRY, in, out, &length) != DBV_OK ||
      length < UF7_SIZE)
    return 3;
  switch (get_u32(out, UF7_BLOCK + UF_RESULT_MAPPED)) {
    case 0: kfgr_name_user_update(e); return 0;
    case 1: return 5;
    case 2: return 6;
    default: return 3;
  }
}

// A new name record linked to the internal number. 0, or a book status: a number that is no
// call number of the system (no subscriber has it) gives 5, the missing internal entry.
uint32_t create_number_name(vs_tbeinfo_t& e) {
  if (uint32_t st = kfgr_name_create(e)) return st;
  uint8_t key[10];
  number_key(key, internal_group(e), e.tbedialnr.tbedialnr, 9);
  uint32_t id = get_u32(e.tbeid.id, 0);
  if (const uint32_t linked = dbv091__01_conn_name_to_rnr(key, &id, kfgr::client()); linked != DBV_OK) {
    if (dbv091__01_del_name(&id, kfgr::client()) != DBV_OK) return 10;
    give_back(id);
    return linked == DBV_NOT_FOUND ? 5 : 3;
  }
  return 0;
}

uint32_t delete_name(uint32_t id) {
  if (dbv091__01_del_name(&id, kfgr::client()) != DBV_OK) return 10;
  give_back(id);
  return 0;
}

uint32_t internal_add(vs_tbeinfo_t e) {
  if (!(e.tbemask & kName)) return 6;
  kfgr_name_rec_t name;
  vs_tbeinfo_t look = e;
  look.tbemask |= kGroup;
  look.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(internal_group(e));
  switch (kfgr_name_get(look, name)) {
    case 0:
      if (name.type != e.tbetype) return 6;
      return rename_number(e);
    case 5: return create_number_name(e);
    case 6: return 5;
    default: return 3;
  }
}

uint32_t internal_set(vs_tbeinfo_t e) {
  if (!(e.tbemask & kDial) || !(e.tbemask & kName)) return 6;
  kfgr_name_rec_t name;
  vs_tbeinfo_t look = e;
  look.tbemask |= kGroup;
  look.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(internal_group(e));
  switch (kfgr_name_get(look, name)) {
    case 0:
      e.tbetype = static_cast<vs_tbetype_t>(name.type);
      if (e.tbename.tbename[0]) return rename_number(e);
      return delete_name(name.id);
    case 5: return e.tbename.tbename[0] ? create_number_name(e) : 0;
    case 6: return 5;
    default: return 3;
  }
}

uint32_t internal_clear(vs_tbeinfo_t e) {
  if (!(e.tbemask & kDial)) return 6;
  kfgr_name_rec_t name;
  vs_tbeinfo_t look = e;
  look.tbemask |= kGroup | kName;
  look.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(internal_group(e));
  switch (kfgr_name_get(look, name)) {
    case 0: return delete_name(name.id);
    case 5: case 6: return 0;
    default: return 3;
  }
}

kfgr_extziel_key_t destination_key(const vs_tbeinfo_t& e) {
  kfgr_extziel_key_t k{};
  std::memcpy(k.digits, e.tbedialnr.tbedialnr, strnlen(e.tbedialnr.tbedialnr, 24));
  std::memcpy(k.belkz, e.tbebelkz.tlnrnr, strnlen(e.tbebelkz.tlnrnr, 4));
  return k;
}

uint32_t other_set(const vs_tbeinfo_t& e) {
  if (!(e.tbemask & kDial) || !(e.tbemask & kName)) return 6;
  kfgr_extziel_key_t k = destination_key(e);
  uint8_t name[DBX__R09101_TBUCH_SIZE];
  if (kfgr_extziel_name_get(k, name) != 0 || name[DBX__A09101_TB_NAMETYP_OFFSET] != e.tbetype) return 6;
  // The destination's key {carrier 0, digits} at 0, the name at 32.
  uint8_t in[32 + 17] = {};
  std::memcpy(in + 4, k.digits, 24);
  std::memcpy(in + 32, e.tbename.tbename, 16);
  uint8_t out[RECSTORE_UF_OUTPUT_ROOM] = {};
  uint32_t length = sizeof(in);
  if (dbv__user_function(kfgr::client(), RECSTORE_UF_RENAME_DESTINATION_ENTRY, in, out, &length) != DBV_OK ||
      length < UF7_SIZE)
    return 3;
  uint32_t mapped = get_u32(out, UF7_BLOCK + UF_RESULT_MAPPED);
  return mapped == 0 ? 0 : mapped == 2 ? 5 : 3;
}

// Renames the name record that the number {group, number} leads to, through the engine's
// rename: 0, 5 when the number has no name, 3 on a failure.
uint32_t rename_linked_name(uint8_t group, const char* number, size_t max, const char* name) {
  uint8_t in[27] = {};
  in[0] = group;
  std::memcpy(in + 1, number, strnlen(number, std::min<size_t>(max, 9)));
  std::memcpy(in + 10, name, strnlen(name, 16));
  uint8_t out[RECSTORE_UF_OUTPUT_ROOM] = {};
  uint32_t length = sizeof(in);
  if (dbv__user_function(kfgr::client(), RECSTORE_UF_RENAME_NUMBER_ENTRY, in, out, &length) != DBV_OK ||
      length < UF7_SIZE)
    return 3;
  switch (get_u32(out, UF7_BLOCK + UF_RESULT_MAPPED)) {
    case 0: return 0;
    case 2: return 5;
    default: return 3;
  }
}

// A number record of a speed-dial entry as the change leaves it.
struct SpeedDialNumber {
  uint8_t group;
  uint8_t image[DBX__R09201_RNR_SIZE];
};

// Gives a speed-dial entry destination and name records of its own, for a change that would
// otherwise rewrite records other entries share: each of its number records is made again as it
// stands (same id and fields) and linked, as at New, to the destination and name of `entry`. The
// shared records stay with the other entries.
uint32_t move_out(vs_tbeinfo_t entry, const std::vector<SpeedDialNumber>& numbers) {
  char kw[9] = {};
  std::memcpy(kw, entry.tbekw.kw, strnlen(entry.tbekw.kw, 7));
  for (const SpeedDialNumber& n : numbers) {
    // A number that connection configurations or subscriber numbers still use stays: in use.
    if (const uint32_t r = kfgr::rec::del_rnr(n.group, kw)) return r == DBV_DELETE_REFUSED ? 4 : 10;
    if (dbv092__01_crt_rnr(n.image, kfgr::client()) != DBV_OK) return 3;
    entry.tbemask |= kGroup;
    entry.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(n.group);
    if (uint32_t st = kfgr_name_entry_set(entry)) return st;
  }
  return 0;
}

// Changes a speed-dial entry, found by its speed-dial number in group 1: its destination (number,
// seizure code and group) when they differ from the stored ones; group, line access and type of call in
// the number records of groups 1, 7 and 6 that hold it; and its name, the one name record that
// those numbers lead to (made and linked when the entry had none). The destination's own key
// holds the seizure code, so the name is reached through the numbers, not through the key.
// Entries to the same number share its destination and name: a change of what they share (the
// number, the group, the name) leaves the others as they were and gives this entry records of its
// own; a name or group the shared destination cannot take besides its own is refused, as at New.
uint32_t speed_dial_set(vs_tbeinfo_t e) {
  vs_tbesearchbykw_arg_t q{};
  q.tbecount = 1;
  q.tbemask = kGroup | kKw;
  q.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(1);
  q.tbekw = e.tbekw;
  auto found = kfgr__vs_tbesearchbykw(q);
  if (!found.ok) return 3;
  if (found.value.tbeinfolistcount != 1 || strncmp(found.value.tbeinfo[0].tbekw.kw, e.tbekw.kw, sizeof e.tbekw.kw) != 0)
    return 8;
  const vs_tbeinfo_t held = found.value.tbeinfo[0];
  vs_tbeinfo_t destination = held;
  if (e.tbemask & kDial) destination.tbedialnr = e.tbedialnr;
  if (e.tbemask & kBelkz) destination.tbebelkz = e.tbebelkz;
  const bool moved =
      strncmp(destination.tbedialnr.tbedialnr, held.tbedialnr.tbedialnr, sizeof held.tbedialnr.tbedialnr) != 0 ||
      strncmp(destination.tbebelkz.tlnrnr, held.tbebelkz.tlnrnr, sizeof held.tbebelkz.tlnrnr) != 0;
  const bool regrouped = (e.tbemask & kKwGrp) && (!(held.tbemask & kKwGrp) || e.tbekwgrp != held.tbekwgrp);
  const bool renamed = (e.tbemask & kName) && (held.tbemask & kName) &&
                       strncmp(e.tbename.tbename, held.tbename.tbename, sizeof held.tbename.tbename) != 0;
  if (moved && destination.tbebelkz.tlnrnr[0]) {
    kfgr_name_find_req_t req{2, 1, {}};
    std::memcpy(req.digits, destination.tbebelkz.tlnrnr, strnlen(destination.tbebelkz.tlnrnr, 4));
    kfgr_name_owner_t owner;
    if (uint32_t st = kfgr_name_find(req, owner)) return st;
  }
  // The entry as it stands after the change, for records of its own.
  vs_tbeinfo_t own = destination;
  own.tbemask = kType | kDial | kKw | kBelkz | kKwGrp;
  own.tbekwgrp = (e.tbemask & kKwGrp) ? e.tbekwgrp : held.tbekwgrp;
  if (own.tbekwgrp > 49) own.tbemask &= ~kKwGrp;  // a group no destination takes: none
  if (e.tbemask & kName) own.tbename = e.tbename;
  if (!(held.tbemask & kName) && !(e.tbemask & kName)) own.tbename = {};
  bool apart = false;
  if (moved || regrouped || renamed) {
    const uint32_t name_id = (held.tbemask & kName) ? get_u32(held.tbeid.id, 0) : 0;
    kfgr_extziel_sharing_t shared;
    // An entry without a destination shares nothing (6 leaves `shared` empty).
    const uint32_t st = kfgr_extziel_sharing(destination_key(held), e.tbekw.kw, name_id, shared);
    if (st != 0 && st != 6) return st;
    apart = ((moved || regrouped) && shared.destination) || (renamed && shared.name);
    // What New would refuse is refused before anything is written.
    if (apart && moved) {
      uint8_t name[DBX__R09101_TBUCH_SIZE];
      const uint32_t there = kfgr_extziel_name_get(destination_key(destination), name);
      if (there != 6) return there == 3 ? 3 : 4;  // another entry's destination
      char digits[25] = {};
      std::memcpy(digits, destination.tbedialnr.tbedialnr, strnlen(destination.tbedialnr.tbedialnr, 24));
      if (!digits[0] || !kfgr_digits_valid(5, digits)) return 6;
    } else if (apart) {
      uint8_t name[DBX__R09101_TBUCH_SIZE];
      const uint32_t there = kfgr_extziel_name_get(destination_key(held), name);
      if (there != 0 && there != 5) return 3;
      if (there == 0 && own.tbename.tbename[0] &&
          strncmp(reinterpret_cast<const char*>(name + DBX__A09101_TB_NAME_OFFSET), own.tbename.tbename, 16) != 0)
        return 4;  // the destination keeps the other entries' name
      if ((own.tbemask & kKwGrp) && own.tbekwgrp != 0 && own.tbekwgrp != shared.group) return 6;
    }
  }
  if ((moved || regrouped) && !apart) {
    destination.tbemask = (held.tbemask & ~kKwGrp) | (e.tbemask & kKwGrp);
    destination.tbekwgrp = e.tbekwgrp;
    if (uint32_t st = kfgr_extziel_set(destination, destination_key(held))) return st;
  }
  char kw[8] = {};
  std::memcpy(kw, e.tbekw.kw, strnlen(e.tbekw.kw, 7));
  std::vector<uint8_t> groups;
  std::vector<SpeedDialNumber> numbers;
  for (uint8_t group : {1, 7, 6}) {
    uint8_t key[10];
    number_key(key, group, kw, 7);
    uint8_t rnr[DBX__R09201_RNR_SIZE];
    const uint32_t r = dbv092__01_get_rnr(key, rnr, kfgr::client());
    if (r == DBV_NOT_FOUND && group != 1) continue;  // groups 7 and 6 need not hold it
    if (r != DBV_OK) return r == DBV_NOT_FOUND ? 8 : 3;
    if (rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] != 9) {
      if (group == 1) return 8;
      continue;
    }
    groups.push_back(group);
    if (e.tbemask & kKwGrp) rnr[DBX__A09201_RNR_KURZW_GRP_OFFSET] = static_cast<uint8_t>(e.tbekwgrp);
    if (e.tbemask & kProt) rnr[DBX__A09201_SPERRE_OFFSET] = e.tbeprot == 255 ? 255 : 15;
    if (e.tbemask & kTalk) rnr[DBX__A09201_GESPRAECHS_ART_OFFSET] = e.tbetalk == 1 ? 1 : 22;
    if (apart) {
      SpeedDialNumber& n = numbers.emplace_back();
      n.group = group;
      std::memcpy(n.image, rnr, sizeof rnr);
      continue;
    }
    if (!(e.tbemask & (kKwGrp | kProt | kTalk))) continue;
    if (dbv092__01_set_rnr(key, rnr, kfgr::client()) != DBV_OK) return 3;
  }
  if (apart) return move_out(own, numbers);
  if (!(e.tbemask & kName)) return 0;
  const bool named = strnlen(e.tbename.tbename, 16) > 0;
  if (held.tbemask & kName) {
    if (named) return rename_linked_name(1, kw, 7, e.tbename.tbename);
    // An empty name takes the name record away; the numbers and the destination stay.
    vs_tbeinfo_t look = e;
    look.tbemask |= kGroup;
    look.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(1);
    kfgr_name_rec_t name;
    if (const uint32_t st = kfgr_name_get(look, name)) return st == 5 ? 0 : st;
    uint32_t id = name.id;
    if (dbv091__01_del_name(&id, kfgr::client()) != DBV_OK) return 10;
    give_back(id);
    return 0;
  }
  if (!named) return 0;
  vs_tbeinfo_t named_entry = destination;
  named_entry.tbename = e.tbename;
  named_entry.tbemask |= kName;
  uint8_t out[DBX__R09301_EXT_ZIEL_SIZE];
  if (uint32_t st = kfgr_name_entry_create(0, named_entry, out)) return st;
  for (uint8_t group : groups) {
    named_entry.tbemask |= kGroup;
    named_entry.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(group);
    if (uint32_t st = kfgr_name_rnr_conn(named_entry)) return st;
  }
  return 0;
}

kfgr_result_t<vs_bool_t> finish(uint32_t st) {
  kfgr_result_t<vs_bool_t> r;
  if (st) {
    kfgr_status_set_error(r, st);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}

// Runs a writing routine of the book in one transaction: an entry's records (numbers in each
// group, names, destinations, the user's name) are written together or not at all.
template <class... A>
kfgr_result_t<vs_bool_t> transacted(kfgr_result_t<vs_bool_t> (*body)(A...), A... args) {
  kfgr_transaction tx;
  if (!tx_usable(tx)) return finish(kfgr_dbv_error_map(tx.begin_result()));
  kfgr_result_t<vs_bool_t> r = body(args...);
  if (!r.ok) return r;
  if (uint32_t v = tx.commit()) return finish(kfgr_dbv_error_map(v));
  return r;
}

kfgr_result_t<vs_bool_t> tbeinfo_add(vs_tbeinfo_t e);
kfgr_result_t<vs_bool_t> tbeinfo_set(vs_tbeinfo_t e);
kfgr_result_t<vs_bool_t> tbeinfo_clear(vs_tbeinfo_t e);
kfgr_result_t<vs_bool_t> tb_clear();

}  // namespace

kfgr_result_t<vs_bool_t> kfgr__vs_tbeinfo_add(vs_tbeinfo_t e) { return transacted(tbeinfo_add, e); }
kfgr_result_t<vs_bool_t> kfgr__vs_tbeinfo_set(vs_tbeinfo_t e) { return transacted(tbeinfo_set, e); }
kfgr_result_t<vs_bool_t> kfgr__vs_tbeinfo_clear(vs_tbeinfo_t e) { return transacted(tbeinfo_clear, e); }
kfgr_result_t<vs_bool_t> kfgr__vs_tb_clear() { return transacted(tb_clear); }

namespace {

kfgr_result_t<vs_bool_t> tbeinfo_add(vs_tbeinfo_t e) {
  if (!(e.tbemask & kType) || !(e.tbemask & kDial)) return finish(6);
  switch (e.tbetype) {
    case VS_TBETYPE_INTERN: case VS_TBETYPE_TEXT: return finish(internal_add(e));
    case VS_TBETYPE_OTHER: {
      if (!(e.tbemask & kName)) return finish(6);
      uint8_t out[DBX__R09301_EXT_ZIEL_SIZE];
      return finish(kfgr_name_entry_create(0, e, out));
    }
    case VS_TBETYPE_EXTERN: {
      if ((e.tbemask & kKwGrp) && e.tbekwgrp >= 50) return finish(6);
      if ((e.tbemask & kGroup) && e.tbezifbwgrp != 1 && e.tbezifbwgrp != 6 && e.tbezifbwgrp != 7) return finish(6);
      if ((e.tbemask & kGroup) && e.tbezifbwgrp != 1) {
        // Groups 6 and 7 take over an entry that exists in group 1.
        vs_tbesearchbykw_arg_t q{};
        q.tbecount = 1;
        q.tbemask = kGroup | kKw;
        q.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(1);
        q.tbekw = e.tbekw;
        auto found = kfgr__vs_tbesearchbykw(q);
        if (!found.ok || found.value.tbeinfolistcount != 1 ||
            std::memcmp(found.value.tbeinfo[0].tbekw.kw, e.tbekw.kw, sizeof(e.tbekw.kw)) != 0)
          return finish(6);
        vs_ziffbewertgrp_t group = e.tbezifbwgrp;
        e = found.value.tbeinfo[0];
        e.tbemask |= kGroup;
        e.tbezifbwgrp = group;
      }
      if (!(e.tbemask & kBelkz)) return finish(6);
      kfgr_name_find_req_t req{2, 1, {}};
      std::memcpy(req.digits, e.tbebelkz.tlnrnr, strnlen(e.tbebelkz.tlnrnr, 4));
      kfgr_name_owner_t owner;
      if (uint32_t st = kfgr_name_find(req, owner)) return finish(st);
      if (!(e.tbemask & kKw)) {
        if (!(e.tbemask & kName) || !(e.tbemask & kGroup)) return finish(6);
        uint8_t out[DBX__R09301_EXT_ZIEL_SIZE];
        return finish(kfgr_name_entry_create(1, e, out));
      }
      bool all = !(e.tbemask & kGroup) || e.tbezifbwgrp == 1;
      for (uint32_t group : {1u, 7u, 6u}) {
        if (!all && group != static_cast<uint32_t>(e.tbezifbwgrp)) continue;
        vs_tbeinfo_t g = e;
        g.tbemask |= kGroup;
        g.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(group);
        if (uint32_t st = kfgr_name_rnr_check(g)) return finish(st);
        uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
        if (!id) return finish(7);
        uint8_t rnr[DBX__R09201_RNR_SIZE] = {};
        platform::put_u32(rnr, DBX__A09201_ID_OFFSET, id);
        std::memcpy(rnr + DBX__A09201_RNR_OFFSET, g.tbekw.kw, strnlen(g.tbekw.kw, 7));
        rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = static_cast<uint8_t>(group);
        rnr[DBX__A09201_GESPRAECHS_ART_OFFSET] = (g.tbemask & kTalk) && g.tbetalk == 1 ? 1 : 22;
        rnr[DBX__A09201_SPERRE_OFFSET] = (g.tbemask & kProt) && g.tbeprot == 255 ? 255 : 15;
        rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = 9;
        rnr[DBX__A09201_RNR_KURZW_GRP_OFFSET] = (g.tbemask & kKwGrp) ? static_cast<uint8_t>(g.tbekwgrp) : 0;
        if (dbv092__01_crt_rnr(rnr, kfgr::client()) != DBV_OK) return finish(3);
        if (uint32_t st = kfgr_name_entry_set(g)) return finish(st);
      }
      return finish(0);
    }
    default: return finish(6);
  }
}

kfgr_result_t<vs_bool_t> tbeinfo_set(vs_tbeinfo_t e) {
  if (!(e.tbemask & kType)) return finish(6);
  switch (e.tbetype) {
    case VS_TBETYPE_INTERN: case VS_TBETYPE_TEXT: return finish(internal_set(e));
    case VS_TBETYPE_OTHER: return finish(other_set(e));
    case VS_TBETYPE_EXTERN:
      if (!(e.tbemask & (kKw | kBelkz))) return finish(6);
      if ((e.tbemask & kKwGrp) && e.tbekwgrp >= 50) return finish(6);
      if (!(e.tbemask & kKw)) {
        if (e.tbemask & kKwGrp) {
          if (kfgr_extziel_set(e, destination_key(e))) return finish(6);
        }
        e.tbetype = VS_TBETYPE_OTHER;
        return finish(other_set(e));
      }
      return finish(speed_dial_set(e));
    default: return finish(6);
  }
}

kfgr_result_t<vs_bool_t> tbeinfo_clear(vs_tbeinfo_t e) {
  if (!(e.tbemask & kType)) return finish(6);
  switch (e.tbetype) {
    case VS_TBETYPE_INTERN: case VS_TBETYPE_TEXT: return finish(internal_clear(e));
    case VS_TBETYPE_OTHER:
      if (!(e.tbemask & kDial)) return finish(6);
      return finish(kfgr_name_delete(destination_key(e)));
    case VS_TBETYPE_EXTERN: {
      if ((e.tbemask & kGroup) && e.tbezifbwgrp != 1 && e.tbezifbwgrp != 6 && e.tbezifbwgrp != 7) return finish(6);
      if (!(e.tbemask & (kKw | kBelkz))) return finish(6);
      if (!(e.tbemask & kKw)) return finish(kfgr_name_delete(destination_key(e)));
      bool all = !(e.tbemask & kGroup) || e.tbezifbwgrp == 1;
      // The speed-dial number names the entry; its destination and name come from the entry as
      // stored, so that the name goes with the number (a caller names the entry by number only).
      vs_tbesearchbykw_arg_t q{};
      q.tbecount = 1;
      q.tbemask = kGroup | kKw;
      q.tbezifbwgrp = all ? static_cast<vs_ziffbewertgrp_t>(1) : e.tbezifbwgrp;
      q.tbekw = e.tbekw;
      auto found = kfgr__vs_tbesearchbykw(q);
      if (!found.ok) return finish(3);
      if (found.value.tbeinfolistcount != 1 ||
          strncmp(found.value.tbeinfo[0].tbekw.kw, e.tbekw.kw, sizeof e.tbekw.kw) != 0)
        return finish(8);
      const vs_tbeinfo_t held = found.value.tbeinfo[0];
      uint32_t st = 0;
      for (uint32_t group : {6u, 7u, 1u}) {
        if (!all && group != static_cast<uint32_t>(e.tbezifbwgrp)) continue;
        char kw[8] = {};
        std::memcpy(kw, e.tbekw.kw, strnlen(e.tbekw.kw, 7));
        uint32_t r = kfgr_rnr_delete(static_cast<uint8_t>(group), kw);
        st = r == 0 ? 0 : r == DBV_NOT_FOUND ? 8 : 10;
        // Groups 6 and 7 need not hold the entry; a failed delete fails the call in any group.
        if (st == 10 || (st && !(all && group != 1))) return finish(st);
      }
      const kfgr_extziel_key_t destination = destination_key(held);
      uint32_t d = 0;
      if (held.tbemask & kName) {
        // The name goes with the entry unless another entry still has it (another number's name,
        // or the destination's own as an entry without speed-dial number); the destination goes
        // when nothing else leads to it.
        kfgr_extziel_sharing_t shared;
        // The entry's numbers are gone from the groups cleared: any number left (also its own in
        // a group not cleared) counts.
        d = kfgr_extziel_sharing(destination, "", get_u32(held.tbeid.id, 0), shared);
        if (d == 0 && !shared.name && delete_name(get_u32(held.tbeid.id, 0))) return finish(10);
      }
      if (d == 0) d = kfgr_extziel_delete(destination);
      if (d != 0 && d != 4 && d != 6) return finish(d);
      return finish(st);
    }
    default: return finish(6);
  }
}

kfgr_result_t<vs_tbenamelist_t> g_byname;

// One engine search by name; entries into `list` (at most 5). Status 0 or 3.
uint32_t search_name(vs_tbesearchbyname_arg_t& arg, uint32_t count, std::vector<uint8_t>& answer) {
  uint8_t in[36] = {};
  platform::put_u32(in, 0, count + 1);
  std::memcpy(in + 4, arg.tbename.tbename, 16);
  in[21] = static_cast<uint8_t>(arg.tbetype);
  platform::put_u32(in, 24, get_u32(arg.tbeid.id, 0));
  platform::put_u32(in, 28, arg.tbedir);
  in[32] = static_cast<uint8_t>(arg.tbekwgrp);
  in[33] = static_cast<uint8_t>(arg.tbezifbwgrp);
  answer.assign(RECSTORE_UF_OUTPUT_ROOM, 0);
  uint32_t length = sizeof(in);
  if (dbv__user_function(kfgr::client(), RECSTORE_UF_SEARCH_PHONEBOOK, in, answer.data(), &length) != DBV_OK ||
      length < UF2_ENTRIES)
    return 3;
  return 0;
}

}  // namespace

kfgr_result_t<vs_tbenamelist_t> kfgr__vs_tbesearchbyname(vs_tbesearchbyname_arg_t arg) {
  g_byname = {};
  if (arg.tbecount == 0 || arg.tbecount > 5) arg.tbecount = 5;
  if (arg.tbedir != VS_DIR_BACKWARD) arg.tbedir = VS_DIR_FORWARD;
  if (!(arg.tbemask & kId)) std::memset(arg.tbeid.id, 0, 4);
  if (!(arg.tbemask & kType) || arg.tbetype == 0) arg.tbetype = VS_TBETYPE_ALL;
  if (!(arg.tbemask & kName)) std::memset(arg.tbename.tbename, 0, sizeof(arg.tbename.tbename));
  if (!(arg.tbemask & kGroup) || arg.tbezifbwgrp < 1 || arg.tbezifbwgrp > 7) arg.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(1);
  if (!(arg.tbemask & kKwGrp) || (arg.tbekwgrp >= 50 && arg.tbekwgrp <= 252)) arg.tbekwgrp = VS_TBEKWGRP_ALL;
  g_byname.value.arg = arg;
  std::vector<uint8_t> a;
  if (uint32_t st = search_name(arg, arg.tbecount, a)) return kfgr_status_set_error(g_byname, st), g_byname;
  uint32_t got = std::min<uint32_t>(get_u32(a.data(), UF2_COUNT), UF2_MAX_ENTRIES);
  uint32_t n = 0;
  for (uint32_t i = 0; i < got && n < arg.tbecount; ++i) {
    const uint8_t* en = a.data() + UF2_ENTRIES + i * UF2_ENTRY;
    uint32_t kind = get_u32(en, UF2_E_FLAGS) & 3;
    const uint8_t* tb = en + UF2_E_TBUCH;
    uint8_t type = tb[DBX__A09101_TB_NAMETYP_OFFSET];
    if (arg.tbetype != VS_TBETYPE_ALL && arg.tbetype != 11 && type != arg.tbetype) continue;
    // An entry without content is not listed; a search only reads, so its name stays for the
    // book's own clean-up (clearing the book) to remove.
    if (kind == 0) continue;
    vs_tbeinfo_t& e = g_byname.value.tbeinfo[n++];
    e.tbemask = kId | kType | kName;
    std::memcpy(e.tbeid.id, tb + DBX__A09101_ID_OFFSET, 4);
    e.tbetype = static_cast<vs_tbetype_t>(type);
    std::memcpy(e.tbename.tbename, tb + DBX__A09101_TB_NAME_OFFSET, 16);
    const uint8_t* rnr = en + UF2_E_RNR;
    const uint8_t* dest = en + UF2_E_EXT_ZIEL;
    if (kind == 1) {
      e.tbemask |= kDial | kGroup;
      std::memcpy(e.tbedialnr.tbedialnr, rnr + DBX__A09201_RNR_OFFSET, 9);
      e.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET]);
    } else {
      e.tbemask |= kDial | kGroup | kBelkz;
      std::memcpy(e.tbedialnr.tbedialnr, dest + DBX__A09301_ZIEL_RNR_OFFSET, 24);
      std::memcpy(e.tbebelkz.tlnrnr, dest + DBX__A09301_BELKZ_OFFSET, 4);
      e.tbezifbwgrp = arg.tbezifbwgrp;
    }
  }
  if (n > 0 && got <= arg.tbecount && arg.tbecount > 1) {
    g_byname.value.tbeinfo[n - 1].tbemask |= kSpecial;
    g_byname.value.tbeinfo[n - 1].tbespecial = 1;
  }
  g_byname.value.tbenamelistcount = n;
  return g_byname;
}

namespace {
kfgr_result_t<vs_bool_t> tb_clear() {
  for (uint32_t group : {7u, 6u, 5u, 4u, 3u, 2u, 1u}) {
    for (int rounds = 0; rounds < 100000; ++rounds) {
      vs_tbesearchbyname_arg_t arg{};
      arg.tberetmask = 0x1007;
      arg.tbecount = 5;
      arg.tbedir = VS_DIR_FORWARD;
      arg.tbemask = 0x1002;
      arg.tbetype = VS_TBETYPE_ALL;
      arg.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(group);
      arg.tbekwgrp = VS_TBEKWGRP_ALL;
      std::vector<uint8_t> a;
      if (uint32_t st = search_name(arg, 5, a)) return finish(st);
      uint32_t got = std::min<uint32_t>(get_u32(a.data(), UF2_COUNT), UF2_MAX_ENTRIES);
      if (got == 0) break;
      for (uint32_t i = 0; i < got; ++i)
        if (delete_name(get_u32(a.data(), UF2_ENTRIES + i * UF2_ENTRY + UF2_E_TBUCH + DBX__A09101_ID_OFFSET)))
          return finish(10);
    }
  }
  return finish(0);
}
}  // namespace

kfgr_result_t<vs_tbeinfolist_t> kfgr__vs_tbesearchbykw(vs_tbesearchbykw_arg_t arg) {
  kfgr_result_t<vs_tbeinfolist_t> r;
  uint32_t count = arg.tbecount == 0 || arg.tbecount > 5 ? 5 : arg.tbecount;
  uint8_t group = (arg.tbemask & kGroup) && arg.tbezifbwgrp >= 1 && arg.tbezifbwgrp <= 7
                      ? static_cast<uint8_t>(arg.tbezifbwgrp) : 1;
  uint8_t in[24] = {};
  platform::put_u32(in, 0, count == 1 ? 1 : count + 1);
  if (arg.tbemask & kKw) std::memcpy(in + 4, arg.tbekw.kw, strnlen(arg.tbekw.kw, 7));
  in[20] = group;
  in[21] = 9;
  std::vector<uint8_t> a(RECSTORE_UF_OUTPUT_ROOM, 0);
  uint32_t length = sizeof(in);
  if (dbv__user_function(kfgr::client(), RECSTORE_UF_LIST_NUMBERS, in, a.data(), &length) != DBV_OK || length < 4)
    return kfgr_status_set_error(r, 3), r;
  uint32_t got = std::min<uint32_t>(get_u32(a.data(), UF5_COUNT), UF5_MAX_ENTRIES);
  uint32_t n = 0;
  for (uint32_t i = 0; i < got && n < count; ++i) {
    const uint8_t* en = a.data() + UF5_ENTRIES + i * UF5_ENTRY;
    const uint8_t* rnr = en + UF5_E_RNR;
    if (rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] != 9) continue;
    vs_tbeinfo_t& e = r.value.tbeinfo[n++];
    e.tbemask = kType | 0x16e8;
    e.tbetype = VS_TBETYPE_EXTERN;
    uint32_t flags = get_u32(en, UF5_E_FLAGS);
    if (flags & 4) {
      e.tbemask |= kName | kId;
      std::memcpy(e.tbename.tbename, en + UF5_E_TBUCH + DBX__A09101_TB_NAME_OFFSET, 16);
      std::memcpy(e.tbeid.id, en + UF5_E_TBUCH + DBX__A09101_ID_OFFSET, 4);
    }
    std::memcpy(e.tbedialnr.tbedialnr, en + UF5_E_EXT_ZIEL + DBX__A09301_ZIEL_RNR_OFFSET, 24);
    std::memcpy(e.tbebelkz.tlnrnr, en + UF5_E_EXT_ZIEL + DBX__A09301_BELKZ_OFFSET, 4);
    e.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET]);
    std::memcpy(e.tbekw.kw, rnr + DBX__A09201_RNR_OFFSET, 7);
    e.tbekwgrp = static_cast<vs_kwgrp_t>(rnr[DBX__A09201_RNR_KURZW_GRP_OFFSET]);
    e.tbeprot = static_cast<vs_tbeprot_t>(rnr[DBX__A09201_SPERRE_OFFSET]);
    e.tbetalk = static_cast<vs_tbetalk_t>(rnr[DBX__A09201_GESPRAECHS_ART_OFFSET]);
  }
  if (n > 0 && got <= count && count > 1) {
    r.value.tbeinfo[n - 1].tbemask |= kSpecial;
    r.value.tbeinfo[n - 1].tbespecial = 1;
  }
  r.value.tbeinfolistcount = n;
  return r;
}

kfgr_result_t<vs_tbernrlist_t> kfgr__vs_tbesearchbyrnr(vs_tbesearchbyrnr_arg_t arg) {
  kfgr_result_t<vs_tbernrlist_t> r;
  r.value.tbernrlistcount = 1;
  vs_tbernr_t& out = r.value.tbernr[0];
  out.tbedialnr = arg.tbedialnr;
  vs_tbeinfo_t look{};
  // The name routine takes an entry with its type (bit 0x2).
  look.tbemask = kType | kName | kDial;
  look.tbetype = VS_TBETYPE_INTERN;
  look.tbedialnr = arg.tbedialnr;
  kfgr_name_rec_t name;
  uint32_t st = kfgr_name_get(look, name);
  if (st == 0) {
    out.tbetype = static_cast<vs_tbetype_t>(name.type);
    std::memcpy(out.tbename.tbename, name.name, 16);
    return r;
  }
  if (st != 5) return kfgr_status_set_error(r, st), r;
  kfgr_extziel_key_t k{};
  std::memcpy(k.digits, arg.tbedialnr.tbedialnr, strnlen(arg.tbedialnr.tbedialnr, 24));
  uint8_t rec[DBX__R09101_TBUCH_SIZE];
  st = kfgr_extziel_name_get(k, rec);
  if (st == 6) {
    kfgr_name_find_req_t req{3, 1, {}};
    std::memcpy(req.digits, k.digits, 24);
    kfgr_name_owner_t owner;
    if (uint32_t f = kfgr_name_find(req, owner)) return kfgr_status_set_error(r, f == 3 ? 3 : 5), r;
    vs_tbeinfo_t split{};
    split.tbedialnr = arg.tbedialnr;
    kfgr_name_find_any(split);
    kfgr_extziel_key_t k2{};
    std::memcpy(k2.digits, split.tbedialnr.tbedialnr, strnlen(split.tbedialnr.tbedialnr, 24));
    std::memcpy(k2.belkz, split.tbebelkz.tlnrnr, strnlen(split.tbebelkz.tlnrnr, 4));
    st = kfgr_extziel_name_get(k2, rec);
  }
  if (st) return kfgr_status_set_error(r, st == 6 ? 5 : st), r;
  out.tbetype = static_cast<vs_tbetype_t>(rec[DBX__A09101_TB_NAMETYP_OFFSET]);
  std::memcpy(out.tbename.tbename, rec + DBX__A09101_TB_NAME_OFFSET, 16);
  return r;
}

kfgr_result_t<vs_tbinfo_t> kfgr__vs_tbinfo_get() {
  kfgr_result_t<vs_tbinfo_t> r;
  uint16_t key = 1;
  uint8_t svc[DBX__R00101_ANLAGE_SERVICE_SIZE];
  if (dbv001__01_get_anlage_service(&key, svc, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 3), r;
  r.value.charset = static_cast<vs_charset_t>(svc[DBX__A00101_ANL_CHARSET_OFFSET]);
  r.value.language = static_cast<vs_language_t>(svc[DBX__A00101_ANL_SPRACH_KNG_OFFSET]);
  return r;
}

kfgr_result_t<vs_tbinfo_t> kfgr__vs_tbinfo_set(vs_tbinfo_t info) {
  kfgr_result_t<vs_tbinfo_t> r;
  if (info.charset != VS_CHARSET_ISOLATIN1 || info.language > 9) return kfgr_status_set_error(r, 6), r;
  uint16_t key = 1;
  uint8_t svc[DBX__R00101_ANLAGE_SERVICE_SIZE];
  if (dbv001__01_get_anlage_service(&key, svc, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 3), r;
  svc[DBX__A00101_ANL_CHARSET_OFFSET] = static_cast<uint8_t>(info.charset);
  svc[DBX__A00101_ANL_SPRACH_KNG_OFFSET] = static_cast<uint8_t>(info.language == 0 ? 1 : info.language);
  if (dbv001__01_set_anlage_service(&key, svc, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 3), r;
  return kfgr__vs_tbinfo_get();
}

uint32_t kfgr_tbe_rnr_update(const char number[5], const char name[17]) {
  vs_tbeinfo_t e{};
  e.tbemask = kType | kName | kDial;
  e.tbetype = VS_TBETYPE_INTERN;
  std::memcpy(e.tbename.tbename, name, strnlen(name, 16));
  std::memcpy(e.tbedialnr.tbedialnr, number, strnlen(number, 4));
  if (name[0]) return kfgr__vs_tbeinfo_set(e).ok;
  return kfgr__vs_tbeinfo_clear(e).ok;
}
