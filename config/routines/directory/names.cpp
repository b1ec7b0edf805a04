// Telephone-book names and external destinations: create, find, link and delete them.
//
// An external destination is found by {carrier id (0 here), digits, seizure code}; a name may
// be linked to it, and speed-dial numbers point at it. Statuses are the telephone-book codes:
// 0 done, 3 a view failed, 4 exists / still in use, 5 none, 6 invalid or unknown, 7 no id,
// 8 number conflict, 10 a deletion failed.
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"
#include "recstore/user_functions.h"

namespace {

using platform::get_u32;
using platform::put_u32;

constexpr size_t kDest = DBX__R09301_EXT_ZIEL_SIZE;
constexpr size_t kName = DBX__R09101_TBUCH_SIZE;
constexpr size_t kDestKey = DBX__C09301_ZRNR_LW_BNDL_ID_LENGTH;
// Component offsets of the destination key {carrier id, digits, seizure code}.
constexpr size_t kKeyDigits = 4, kKeyBelkz = kKeyDigits + DBX__A09301_ZIEL_RNR_LENGTH;
static_assert(kKeyBelkz + DBX__A09301_BELKZ_LENGTH <= kDestKey, "destination key layout");

constexpr uint32_t kMaskName = 0x2, kMaskKwGroup = 0x40, kMaskBelkz = 0x80, kMaskGroup = 0x1000;

struct DestKey {
  uint8_t b[kDestKey] = {};
};

DestKey dest_key(const kfgr_extziel_key_t& k) {
  DestKey d;
  put_u32(d.b, 0, k.carrier);
  std::memcpy(d.b + kKeyDigits, k.digits, strnlen(k.digits, 24));
  std::memcpy(d.b + kKeyBelkz, k.belkz, strnlen(k.belkz, 4));
  return d;
}

kfgr_extziel_key_t key_of(const uint8_t image[kDest]) {
  kfgr_extziel_key_t k{};
  k.carrier = get_u32(image, DBX__A09301_BUENDEL_LW_ID_OFFSET);
  std::memcpy(k.digits, image + DBX__A09301_ZIEL_RNR_OFFSET, 24);
  std::memcpy(k.belkz, image + DBX__A09301_BELKZ_OFFSET, 4);
  return k;
}

// Reads a member list (head order A) of up to `max` elements; *count gets the delivered count.
template <class View>
uint32_t read_members(View view, const void* key, size_t elem, size_t max, std::vector<uint8_t>& buf,
                      uint32_t* count) {
  buf.assign(sizeof(dbv_member_list_t) + elem * max, 0);
  platform::put_u16(buf.data(), 0, static_cast<uint16_t>(buf.size()));
  *count = 0;
  uint32_t r = view(key, buf.data(), kfgr::client());
  if (r == DBV_OK) *count = get_u32(buf.data(), 8);
  return r;
}
const uint8_t* member(const std::vector<uint8_t>& buf, size_t elem, uint32_t i) {
  return buf.data() + sizeof(dbv_member_list_t) + elem * i;
}

void give_back(uint32_t id) { kfgr_freie_nummer_put(id < 0x10000 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id); }

// Number key {digit-evaluation group, 9 characters}.
void number_key(uint8_t key[10], uint8_t group, const char* number, size_t max) {
  std::memset(key, 0, 10);
  key[0] = group;
  std::memcpy(key + 1, number, strnlen(number, max < 9 ? max : 9));
}

// The digit-evaluation group of an entry: its own with mask bit 0x1000 and a value of 1 to
// `last`, else 0.
uint8_t entry_group(const vs_tbeinfo_t& e, uint32_t last) {
  uint32_t g = static_cast<uint32_t>(e.tbezifbwgrp);
  return (e.tbemask & kMaskGroup) && g >= 1 && g <= last ? static_cast<uint8_t>(g) : 0;
}

// Asks the engine to analyse {group, digits}; false when the call fails.
bool analyse(uint8_t group, const char* digits, size_t max, std::vector<uint8_t>& out) {
  uint8_t in[1 + 25] = {};
  in[0] = group;
  std::memcpy(in + 1, digits, strnlen(digits, max < 24 ? max : 24));
  out.assign(RECSTORE_UF_OUTPUT_ROOM, 0);
  uint32_t length = sizeof(in);
  uint32_t r = dbv__user_function(kfgr::client(), RECSTORE_UF_ANALYSE_NUMBER, in, out.data(), &length);
  return r == DBV_OK && length >= UF0_SIZE;
}

}  // namespace

// ---- external destinations ----------------------------------------------------------------

uint32_t kfgr_extziel_create(const kfgr_extziel_req_t& req, uint8_t out[DBX__R09301_EXT_ZIEL_SIZE]) {
  kfgr_extziel_key_t k{};
  size_t n = strnlen(req.digits, sizeof(req.digits));
  if (n == 0 || n > 24 || req.counter > 49) return 6;
  std::memcpy(k.digits, req.digits, n);
  std::memcpy(k.belkz, req.belkz, strnlen(req.belkz, sizeof(req.belkz)));
  if (req.create && k.belkz[0] == 0) {
    // Without a seizure code the numbering plan tells whether the digits begin with one.
    kfgr_rnr_split_t split;
    kfgr_rnr_prefix_split(split, k.digits);
    if (split.lead[0]) {
      if (std::strlen(split.lead) > 4 || split.rest[0] == 0) return 6;
      std::memset(&k, 0, sizeof(k));
      std::memcpy(k.belkz, split.lead, std::strlen(split.lead));
      std::memcpy(k.digits, split.rest, std::strlen(split.rest));
    }
  }
  if (!kfgr_digits_valid(5, k.digits)) return 6;
  DestKey key = dest_key(k);
  uint8_t image[kDest] = {};
  uint32_t r = dbv093__03_get_eziel_by_idrnr(key.b, image, kfgr::client());
  if (r == DBV_OK) {
    std::memcpy(out, image, kDest);
    uint8_t counter = image[DBX__A09301_GRUPPE_OFFSET];
    return req.counter == 0 || req.counter == counter ? 4 : 6;
  }
  if (r != DBV_NOT_FOUND) return 3;
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (id == 0) return 7;
  put_u32(image, DBX__A09301_ID_OFFSET, id);
  std::memcpy(image + DBX__A09301_ZIEL_RNR_OFFSET, k.digits, 24);
  std::memcpy(image + DBX__A09301_BELKZ_OFFSET, k.belkz, 4);
  image[DBX__A09301_TYP_LW_BUENDEL_OFFSET] = req.kind;
  image[DBX__A09301_GRUPPE_OFFSET] = req.counter;
  if (dbv093__01_crt_ext_ziel(image, kfgr::client()) != DBV_OK) {
    give_back(id);
    return 3;
  }
  std::memcpy(out, image, kDest);
  return 0;
}

uint32_t kfgr_extziel_delete(const kfgr_extziel_key_t& key) {
  DestKey k = dest_key(key);
  uint8_t image[kDest];
  uint32_t r = dbv093__03_get_eziel_by_idrnr(k.b, image, kfgr::client());
  if (r == DBV_NOT_FOUND) return 6;
  if (r != DBV_OK) return 10;
  std::vector<uint8_t> names;
  uint32_t count = 0;
  if (read_members(dbv093__04_get_extziel_ass_name, k.b, kName, 4, names, &count) != DBV_OK) return 10;
  if (count > 0) return 4;
  uint32_t id = get_u32(image, DBX__A09301_ID_OFFSET);
  r = dbv093__01_del_ext_ziel(&id, kfgr::client());
  if (r == DBV_DELETE_REFUSED) return 4;
  if (r != DBV_OK) return 10;
  give_back(id);
  return 0;
}

uint32_t kfgr_extziel_name_get(const kfgr_extziel_key_t& key, uint8_t out[DBX__R09101_TBUCH_SIZE]) {
  DestKey k = dest_key(key);
  std::vector<uint8_t> names;
  uint32_t count = 0;
  uint32_t r = read_members(dbv093__04_get_extziel_ass_name, k.b, kName, 2, names, &count);
  if (r == DBV_NOT_FOUND) return 6;
  if (r != DBV_OK) return 3;
  if (count == 0) return 5;
  if (count > 1) return 3;
  std::memcpy(out, member(names, kName, 0), kName);
  return 0;
}

uint32_t kfgr_extziel_set(const vs_tbeinfo_t& entry, const kfgr_extziel_key_t& key) {
  DestKey k = dest_key(key);
  uint8_t image[kDest];
  if (dbv093__03_get_eziel_by_idrnr(k.b, image, kfgr::client()) != DBV_OK) return 3;
  if ((entry.tbemask & kMaskKwGroup) && static_cast<uint32_t>(entry.tbekwgrp) > 49) return 6;
  size_t n = strnlen(entry.tbedialnr.tbedialnr, 24);
  char digits[25] = {};
  std::memcpy(digits, entry.tbedialnr.tbedialnr, n);
  if (n == 0 || !kfgr_digits_valid(5, digits)) return 6;
  std::memset(image + DBX__A09301_ZIEL_RNR_OFFSET, 0, DBX__A09301_ZIEL_RNR_LENGTH);
  std::memcpy(image + DBX__A09301_ZIEL_RNR_OFFSET, entry.tbedialnr.tbedialnr, n);
  std::memset(image + DBX__A09301_BELKZ_OFFSET, 0, DBX__A09301_BELKZ_LENGTH);
  std::memcpy(image + DBX__A09301_BELKZ_OFFSET, entry.tbebelkz.tlnrnr, strnlen(entry.tbebelkz.tlnrnr, 4));
  if (entry.tbemask & kMaskKwGroup) image[DBX__A09301_GRUPPE_OFFSET] = static_cast<uint8_t>(entry.tbekwgrp);
  uint32_t r = dbv093__01_set_ext_ziel(image + DBX__A09301_ID_OFFSET, image, kfgr::client());
  if (r == DBV_OK) return 0;
  // A number and seizure code another destination holds: that entry exists already.
  if (r == DBV_DUPLICATE_KEY) return 4;
  return r == DBV_ERROR ? 6 : 3;
}

uint32_t kfgr_extziel_sharing(const kfgr_extziel_key_t& key, const char* kw, uint32_t name_id,
                              kfgr_extziel_sharing_t& out) {
  out = {};
  DestKey k = dest_key(key);
  uint8_t image[kDest];
  uint32_t r = dbv093__03_get_eziel_by_idrnr(k.b, image, kfgr::client());
  if (r == DBV_NOT_FOUND) return 6;
  if (r != DBV_OK) return 3;
  out.group = image[DBX__A09301_GRUPPE_OFFSET];
  uint8_t name[kName];
  r = kfgr_extziel_name_get(key, name);
  if (r == 0 && name[DBX__A09101_TB_NAMETYP_OFFSET] == VS_TBETYPE_OTHER) {
    // A name of the destination's own: the destination is an entry without speed-dial number.
    out.destination = true;
    out.name = get_u32(name, DBX__A09101_ID_OFFSET) == name_id;
  } else if (r != 0 && r != 5) {
    return 3;
  }
  // The numbers that lead to the destination, {group, 9 characters} each; those of `kw` are the
  // entry's own.
  constexpr uint32_t kRead = 32;
  uint32_t dest_id = get_u32(image, DBX__A09301_ID_OFFSET);
  std::vector<uint8_t> numbers;
  uint32_t count = 0;
  if (read_members(dbv093__01_get_extz_ass_ziffbew, &dest_id, 10, kRead, numbers, &count) != DBV_OK) return 3;
  char own[9] = {};
  std::memcpy(own, kw, strnlen(kw, 7));
  for (uint32_t i = 0; i < count && i < kRead; ++i) {
    const uint8_t* number = member(numbers, 10, i);
    if (std::memcmp(number + 1, own, 9) == 0) continue;
    out.destination = true;
    if (!name_id || out.name) continue;
    uint8_t owner[4 + kName] = {};
    if (dbv091__01_get_name_ass_rnr(number, owner, kfgr::client()) != DBV_OK) return 3;
    if (get_u32(owner, 0) && get_u32(owner, 4 + DBX__A09101_ID_OFFSET) == name_id) out.name = true;
  }
  // Numbers the list had no room for are taken as other entries' numbers that use the name too.
  if (get_u32(numbers.data(), 4) > 0) {
    out.destination = true;
    out.name = out.name || name_id != 0;
  }
  return 0;
}

// ---- names -------------------------------------------------------------------------------

void kfgr_name_user_update(const vs_tbeinfo_t& entry) {
  uint8_t group = entry_group(entry, 4);
  uint8_t key[10];
  number_key(key, group ? group : 1, entry.tbedialnr.tbedialnr, 9);
  dbv_client_t* client = kfgr::client();
  uint8_t name[DBX__A24101_BENNAME_LENGTH] = {};
  std::memcpy(name, entry.tbename.tbename, strnlen(entry.tbename.tbename, 16));
  uint8_t owner[4 + DBX__R24101_BENUTZER_SIZE] = {};
  if (dbv092__21_get_rnr_ass_benutzer(key, owner, client) == DBV_OK && get_u32(owner, 0) != 0) {
    // The callers go on without an answer: a failed write spoils their transaction instead.
    if (dbv241__05_set_ben_benname(owner + 4 + DBX__A24101_ID_OFFSET, name, client) != DBV_OK)
      kfgr::transactions_spoil();
    return;
  }
  // A distribution hunt group (type 10) names the user group of its ACD group, which shares the
  // hunt group's id.
  uint8_t sas[4 + 32] = {};
  if (dbv092__15_get_rnr_ass_sas(key, sas, client) != DBV_OK || get_u32(sas, 0) == 0) return;
  if (sas[4 + DBX__A06001_SAS_TYP_OFFSET] != 10) return;
  uint8_t acd[DBX__R24601_ACD_GRUPPE_SIZE];
  if (dbv246__01_get_acd_gruppe(sas + 4 + DBX__A06001_ID_OFFSET, acd, client) != DBV_OK) return;
  uint8_t user_group[DBX__R24001_BENUTZER_GRUPPE_SIZE];
  if (dbv246__02_get_acd_ass_grp(acd + DBX__A24601_ACD_GRP_NR_OFFSET, user_group, client) != DBV_OK) return;
  static_assert(DBX__A24001_GRUPPEN_NAME_LENGTH == DBX__A24101_BENNAME_LENGTH, "name widths");
  if (dbv240__01_set_gruppen_name(user_group + DBX__A24001_ID_OFFSET, name, client) != DBV_OK)
    kfgr::transactions_spoil();
}

uint32_t kfgr_name_create(vs_tbeinfo_t& entry) {
  size_t n = strnlen(entry.tbename.tbename, 16);
  if (n == 0) return 6;
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (id == 0) return 7;
  uint8_t image[kName] = {};
  put_u32(image, DBX__A09101_ID_OFFSET, id);
  std::memcpy(image + DBX__A09101_TB_NAME_OFFSET, entry.tbename.tbename, n);
  image[DBX__A09101_TB_NAMETYP_OFFSET] = static_cast<uint8_t>(entry.tbetype);
  if (dbv091__01_crt_name(image, kfgr::client()) != DBV_OK) {
    give_back(id);
    return 3;
  }
  put_u32(entry.tbeid.id, 0, id);
  kfgr_name_user_update(entry);
  return 0;
}

uint32_t kfgr_name_rnr_conn(const vs_tbeinfo_t& entry) {
  uint8_t key[10];
  number_key(key, static_cast<uint8_t>(entry.tbezifbwgrp), entry.tbekw.kw, 7);
  uint32_t id = get_u32(entry.tbeid.id, 0);
  return dbv091__01_conn_name_to_rnr(key, &id, kfgr::client()) == DBV_OK ? 0 : 3;
}

uint32_t kfgr_name_rnr_check(const vs_tbeinfo_t& entry) {
  char kw[8] = {};
  std::memcpy(kw, entry.tbekw.kw, strnlen(entry.tbekw.kw, 7));
  if (!kfgr_digits_valid(6, kw)) return 6;
  std::vector<uint8_t> out;
  if (!analyse(static_cast<uint8_t>(entry.tbezifbwgrp), kw, 7, out)) return 3;
  // Any match (taken, a longer number begins with it, it begins with a number) is a conflict.
  return get_u32(out.data(), UF0_STATUS) == 0 ? 0 : 8;
}

uint32_t kfgr_name_find(const kfgr_name_find_req_t& req, kfgr_name_owner_t& out) {
  out = {};
  if (req.kind != 2 && req.kind != 3) return 6;
  std::vector<uint8_t> a;
  if (!analyse(req.group, req.digits, sizeof(req.digits), a)) return 3;
  uint32_t status = get_u32(a.data(), UF0_STATUS);
  // A seizure code is an exact number; kind 3 also takes a code the digits begin with.
  if (status != 2 && !(req.kind == 3 && status == 3)) return 5;
  uint8_t erg = a[UF0_RNR + DBX__A09201_RNR_BEW_ERG_OFFSET];
  const uint8_t* owner = a.data() + UF0_OWNER;
  uint32_t length = get_u32(a.data(), UF0_COUNT);
  if (erg == 4) {
    out = {4, length, get_u32(owner, DBX__A07001_ID_OFFSET)};
    return 0;
  }
  if (erg == 5) {
    uint8_t route = owner[DBX__A07101_LW_NR_OFFSET];
    uint8_t trunk[4 + DBX__R07001_BUENDEL_SIZE] = {};
    if (dbv071__05_get_lw_ass_bndl_div1(&route, trunk, kfgr::client()) != DBV_OK || get_u32(trunk, 0) == 0)
      return 5;
    out = {4, length, get_u32(trunk, 4 + DBX__A07001_ID_OFFSET)};
    return 0;
  }
  return 5;
}

uint32_t kfgr_name_find_any(vs_tbeinfo_t& entry) {
  kfgr_name_find_req_t req{};
  req.kind = 3;
  size_t n = strnlen(entry.tbedialnr.tbedialnr, 24);
  std::memcpy(req.digits, entry.tbedialnr.tbedialnr, n);
  uint8_t own = entry_group(entry, 7);
  uint8_t first = own ? own : 1, last = own ? own : 7;
  uint32_t status = 5;
  kfgr_name_owner_t owner{};
  for (uint8_t g = first; g <= last; ++g) {
    req.group = g;
    status = kfgr_name_find(req, owner);
    if (status == 0) break;
  }
  if (status != 0) return status;
  // A code longer than the seizure-code field, or one that leaves no digits, is not a code
  // followed by a destination.
  if (owner.length == 0 || owner.length > 4 || owner.length >= n) return 5;
  entry.tbemask |= kMaskBelkz;
  std::memset(entry.tbebelkz.tlnrnr, 0, sizeof(entry.tbebelkz.tlnrnr));
  std::memcpy(entry.tbebelkz.tlnrnr, req.digits, owner.length);
  char rest[25] = {};
  std::memcpy(rest, req.digits + owner.length, n - owner.length);
  std::memset(entry.tbedialnr.tbedialnr, 0, sizeof(entry.tbedialnr.tbedialnr));
  std::memcpy(entry.tbedialnr.tbedialnr, rest, n - owner.length);
  return 0;
}

uint32_t kfgr_name_delete(const kfgr_extziel_key_t& key) {
  DestKey k = dest_key(key);
  uint8_t image[kDest];
  uint32_t r = dbv093__03_get_eziel_by_idrnr(k.b, image, kfgr::client());
  if (r == DBV_NOT_FOUND) return 6;
  if (r != DBV_OK) return 3;
  uint8_t name[kName];
  r = kfgr_extziel_name_get(key, name);
  if (r == 5) {
    r = kfgr_extziel_delete(key);
    return r == 4 ? 0 : r;
  }
  if (r != 0) return r;
  // Numbers still lead to the destination: the entry stays.
  uint32_t dest_id = get_u32(image, DBX__A09301_ID_OFFSET);
  std::vector<uint8_t> numbers;
  uint32_t count = 0;
  r = read_members(dbv093__01_get_extz_ass_ziffbew, &dest_id, 10, 1, numbers, &count);
  if (r != DBV_OK) return 3;
  if (count > 0 || get_u32(numbers.data(), 4) > 0) return 0;
  uint32_t name_id = get_u32(name, DBX__A09101_ID_OFFSET);
  if (dbv091__01_del_name(&name_id, kfgr::client()) != DBV_OK) return 10;
  give_back(name_id);
  r = kfgr_extziel_delete(key);
  return r == 4 ? 0 : r;
}

uint32_t kfgr_name_entry_create(uint32_t mode, vs_tbeinfo_t& entry, uint8_t out[DBX__R09301_EXT_ZIEL_SIZE]) {
  if (mode > 1 || (mode == 1 && !(entry.tbemask & kMaskGroup))) return 6;
  kfgr_extziel_req_t req{};
  std::memcpy(req.digits, entry.tbedialnr.tbedialnr, strnlen(entry.tbedialnr.tbedialnr, 24));
  std::memcpy(req.belkz, entry.tbebelkz.tlnrnr, strnlen(entry.tbebelkz.tlnrnr, 4));
  req.kind = static_cast<uint8_t>(mode);
  if (entry.tbemask & kMaskKwGroup) req.counter = static_cast<uint8_t>(entry.tbekwgrp);
  req.create = 1;
  uint32_t made = kfgr_extziel_create(req, out);
  if (made != 0 && made != 4) return made;
  kfgr_extziel_key_t key = key_of(out);
  uint8_t name[kName];
  uint32_t r = kfgr_extziel_name_get(key, name);
  if (r == 0) {
    if (strncmp(reinterpret_cast<const char*>(name + DBX__A09101_TB_NAME_OFFSET), entry.tbename.tbename, 16) != 0)
      return 4;
    std::memcpy(entry.tbeid.id, name + DBX__A09101_ID_OFFSET, 4);
    return 0;
  }
  if (r != 5) return r;
  r = kfgr_name_create(entry);
  uint32_t name_id = r == 0 ? get_u32(entry.tbeid.id, 0) : 0;
  if (r == 0) {
    uint32_t dest_id = get_u32(out, DBX__A09301_ID_OFFSET);
    if (dbv093__01_conn_ext_ziel_to_name(&name_id, &dest_id, kfgr::client()) == DBV_OK) return 0;
    r = 3;
  }
  // Undo what this call made: the unlinked name, and the destination when it is new.
  if (name_id) {
    if (dbv091__01_del_name(&name_id, kfgr::client()) != DBV_OK) return 10;
    give_back(name_id);
    std::memset(entry.tbeid.id, 0, sizeof(entry.tbeid.id));
  }
  if (made == 0) {
    uint32_t d = kfgr_extziel_delete(key);
    if (d != 0 && d != 4) return 10;
  }
  return r;
}

uint32_t kfgr_name_get(const vs_tbeinfo_t& entry, kfgr_name_rec_t& out) {
  out = {};
  if (!(entry.tbemask & kMaskName) || entry.tbetype == VS_TBETYPE_OTHER) return 6;
  // A speed-dial entry is found by its speed-dial number, any other by its dial number.
  char number[10] = {};
  if (entry.tbetype == VS_TBETYPE_EXTERN)
    std::memcpy(number, entry.tbekw.kw, strnlen(entry.tbekw.kw, 7));
  else
    std::memcpy(number, entry.tbedialnr.tbedialnr, strnlen(entry.tbedialnr.tbedialnr, 9));
  auto fill = [&](uint32_t count, const uint8_t* name) {
    out.count = count;
    out.id = get_u32(name, DBX__A09101_ID_OFFSET);
    std::memcpy(out.name, name + DBX__A09101_TB_NAME_OFFSET, sizeof(out.name) - 1);
    out.type = name[DBX__A09101_TB_NAMETYP_OFFSET];
  };
  if (uint8_t group = entry_group(entry, 7)) {
    uint8_t key[10];
    number_key(key, group, number, 9);
    uint8_t owner[4 + kName] = {};
    uint32_t r = dbv091__01_get_name_ass_rnr(key, owner, kfgr::client());
    if (r == DBV_NOT_FOUND) return 5;
    if (r != DBV_OK) return 3;
    if (get_u32(owner, 0) == 0) return 5;
    fill(1, owner + 4);
    return 0;
  }
  // Without a group the engine lists the names of the number in every group.
  uint8_t in[12] = {};
  std::memcpy(in, number, 9);
  platform::put_u16(in, 10, static_cast<uint16_t>(UF_LIST_HEAD + UF10_ENTRY));
  std::vector<uint8_t> a(RECSTORE_UF_OUTPUT_ROOM, 0);
  uint32_t length = sizeof(in);
  if (dbv__user_function(kfgr::client(), RECSTORE_UF_NAMES_OF_NUMBER, in, a.data(), &length) != DBV_OK ||
      length < UF_LIST_HEAD)
    return 3;
  uint32_t delivered = platform::get_u16(a.data(), 4) + 0u;
  if (delivered == 0) return get_u32(a.data(), 0) > 1 ? 3 : 5;
  fill(delivered + platform::get_u16(a.data(), 6), a.data() + UF_LIST_HEAD + UF10_E_TBUCH);
  return 0;
}

namespace {

// Removes the speed-dial number record of an entry again, when it is one (evaluation result 9).
// False when the deletion fails.
bool undo_speed_dial_number(const vs_tbeinfo_t& entry) {
  uint8_t key[10];
  number_key(key, static_cast<uint8_t>(entry.tbezifbwgrp), entry.tbekw.kw, 7);
  uint8_t image[DBX__R09201_RNR_SIZE];
  uint32_t r = dbv092__01_get_rnr(key, image, kfgr::client());
  if (r == DBV_NOT_FOUND) return true;
  if (r != DBV_OK) return false;
  if (image[DBX__A09201_RNR_BEW_ERG_OFFSET] != 9) return true;
  if (dbv092__01_del_rnr(key, kfgr::client()) != DBV_OK) return false;
  give_back(get_u32(image, DBX__A09201_ID_OFFSET));
  return true;
}

// The destination key kfgr_extziel_create derives for an entry (the seizure code split off the
// digits when the entry has none).
kfgr_extziel_key_t derived_key(const vs_tbeinfo_t& entry) {
  kfgr_extziel_key_t k{};
  std::memcpy(k.digits, entry.tbedialnr.tbedialnr, strnlen(entry.tbedialnr.tbedialnr, 24));
  std::memcpy(k.belkz, entry.tbebelkz.tlnrnr, strnlen(entry.tbebelkz.tlnrnr, 4));
  if (k.belkz[0] == 0) {
    kfgr_rnr_split_t split;
    kfgr_rnr_prefix_split(split, k.digits);
    if (split.lead[0] && std::strlen(split.lead) <= 4 && split.rest[0]) {
      std::memset(&k, 0, sizeof(k));
      std::memcpy(k.belkz, split.lead, std::strlen(split.lead));
      std::memcpy(k.digits, split.rest, std::strlen(split.rest));
    }
  }
  return k;
}

}  // namespace

uint32_t kfgr_name_entry_set(vs_tbeinfo_t& entry) {
  // The speed-dial number is linked in its digit-evaluation group, which the entry must give.
  if (!(entry.tbemask & kMaskGroup)) {
    return undo_speed_dial_number(entry) ? 6 : 10;
  }
  bool named = strnlen(entry.tbename.tbename, 16) > 0;
  DestKey before = dest_key(derived_key(entry));
  uint8_t probe[kDest];
  bool existed = dbv093__03_get_eziel_by_idrnr(before.b, probe, kfgr::client()) == DBV_OK;
  uint8_t dest[kDest] = {};
  uint32_t r;
  if (named) {
    r = kfgr_name_entry_create(0, entry, dest);
  } else {
    kfgr_extziel_req_t req{};
    std::memcpy(req.digits, entry.tbedialnr.tbedialnr, strnlen(entry.tbedialnr.tbedialnr, 24));
    std::memcpy(req.belkz, entry.tbebelkz.tlnrnr, strnlen(entry.tbebelkz.tlnrnr, 4));
    req.kind = 1;
    if (entry.tbemask & kMaskKwGroup) req.counter = static_cast<uint8_t>(entry.tbekwgrp);
    req.create = 1;
    r = kfgr_extziel_create(req, dest);
    if (r == 4) r = 0;
  }
  bool made = r == 0 && !existed;
  if (r == 0 && named) r = kfgr_name_rnr_conn(entry);
  if (r == 0) {
    uint8_t key[10];
    number_key(key, static_cast<uint8_t>(entry.tbezifbwgrp), entry.tbekw.kw, 7);
    uint32_t dest_id = get_u32(dest, DBX__A09301_ID_OFFSET);
    if (dbv092__03_conn_rnr_to_eziel(key, &dest_id, kfgr::client()) == DBV_OK) return 0;
    r = 3;
  }
  // Undo: the speed-dial number, and the name and destination this call made (a destination
  // that existed before stays).
  if (!undo_speed_dial_number(entry)) return 10;
  if (made) {
    uint32_t d = kfgr_name_delete(key_of(dest));
    if (d != 0) return 10;
  }
  return r;
}

uint32_t kfgr_tvc_delete(const kfgr_tvc_key_t& relation) {
  uint8_t key[DBX__C08001_TLN_VERB_CFG_LENGTH] = {};
  put_u32(key, 0, relation.id);
  put_u32(key, 4, relation.word2);
  // Its sources and destinations: numbers (found flags at 0 and 28), external destinations
  // (found flags at 56 and 100, images behind them).
  constexpr size_t kDestFound[2] = {56, 100};
  uint8_t owners[104 + kDest] = {};
  if (dbv080__02_get_tvc_ass_div1(key, owners, kfgr::client()) != DBV_OK) return 0;
  // The engine unlinks the relation from every owner and deletes it in one transaction.
  uint8_t in[12] = {};
  put_u32(in, 0, 2);
  std::memcpy(in + 4, key, 6);
  uint8_t out[RECSTORE_UF_OUTPUT_ROOM] = {};
  uint32_t length = sizeof(in);
  if (dbv__user_function(kfgr::client(), RECSTORE_UF_DELETE_CONNECTION_CONFIG, in, out, &length) != DBV_OK ||
      length < 4 || get_u32(out, 0) != 0)
    return 0;
  // The external destinations it led from or to go too, unless a name or number still uses them.
  for (size_t found : kDestFound)
    if (get_u32(owners, found)) kfgr_extziel_delete(key_of(owners + found + 4));
  return 1;
}
