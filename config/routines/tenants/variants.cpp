// Call variants 0-9 of a tenant: their names, and per call type and trunk group where incoming
// calls go. Keys that are destinations of the active variant carry the variant mark (bit 0x10
// of their state byte).
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace {

using platform::get_u32;

using namespace ::kfgr::codes;
constexpr uint32_t kVariantsProgramError = 19;
constexpr uint32_t kTypeMismatch = 168;
constexpr uint32_t kAcdNumber = 366;
constexpr uint32_t kRelationError = 21;
constexpr uint32_t kVariants = 10;
constexpr uint8_t kVariantMark = 0x10;

// Destination block of an entry: found flag and record of terminal, key and hunt group, and the
// destination kind.
constexpr size_t kDivTerminalFound = 0, kDivTerminal = 4, kVariantsDivKeyFound = 184, kVariantsDivKey = 188, kDivSasFound = 284,
                 kDivSas = 288, kDivKind = 652, kVariantsDivSize = 656;

using VariantsFirma = uint8_t[DBX__R07201_FIRMA_SIZE];

struct VavKey {
  uint8_t bytes[DBX__C07601_VTEL_LENGTH] = {};
};
VavKey vav_key(uint32_t tenant_id, uint8_t trunk, uint8_t variant, uint8_t code) {
  VavKey k;
  std::memcpy(k.bytes, &tenant_id, 4);
  k.bytes[6] = trunk;
  k.bytes[7] = variant;
  k.bytes[8] = code;
  return k;
}

// Stored call-type code: without a trunk group 1, 2, 3, 5, 6, 7 stand for themselves; with one
// 1 to 4. Every other combination is 0, which matches no entry.
uint8_t anrufart_code(uint32_t anrufart, bool trunk) {
  if (trunk) return anrufart >= 1 && anrufart <= 4 ? static_cast<uint8_t>(anrufart) : 0;
  return anrufart >= 1 && anrufart <= 7 && anrufart != 4 ? static_cast<uint8_t>(anrufart) : 0;
}

struct Context {
  uint32_t tenant_id = 0;
  uint8_t tenant = 0;
  uint8_t active = 0;
  uint32_t trunk_id = 0;
  uint8_t trunk = 0;
  uint8_t code = 0;
};

// Reads the tenant and trunk group of a request. 0 or the status for a missing tenant/trunk.
uint32_t context_get(Context& c, const vs_id_t& firma, const vs_id_t& bndl, uint32_t anrufart, uint32_t missing) {
  VariantsFirma f = {};
  if (dbv072__01_get_firma_by_id(firma.id, f, kfgr::client()) != DBV_OK) return missing;
  c.tenant_id = get_u32(f, DBX__A07201_ID_OFFSET);
  c.tenant = f[DBX__A07201_FIRMEN_NR_OFFSET];
  c.active = f[DBX__A07201_AKT_VTEL_ANRUVAR_OFFSET];
  if (!kfgr_fanr_valid(c.tenant)) return kBadInput;
  c.trunk_id = get_u32(reinterpret_cast<const uint8_t*>(bndl.id), 0);
  if (c.trunk_id) {
    uint8_t t[DBX__R07001_BUENDEL_SIZE] = {};
    if (dbv070__01_get_buendel_by_id(&c.trunk_id, t, kfgr::client()) != DBV_OK) return missing;
    c.trunk = t[DBX__A07001_BUENDEL_NR_OFFSET];
  }
  c.code = anrufart_code(anrufart, c.trunk_id != 0);
  return 0;
}

void variants_number_copy(vs_tlnrnr_t& out, const uint8_t* number) {
  std::memset(out.tlnrnr, 0, sizeof(out.tlnrnr));
  for (size_t i = 0; i < 4 && number[i] && number[i] != ' '; ++i) out.tlnrnr[i] = static_cast<char>(number[i]);
}

// The internal number (digit-evaluation group 1) linked to the key at a position.
bool variants_key_number(const uint8_t position[5], char number[9]) {
  // The key at 4, the count of its numbers delivered at 104, the numbers from 112 on.
  constexpr size_t kFirst = 112, kMax = 8;
  uint8_t block[kFirst + kMax * DBX__R09201_RNR_SIZE] = {};
  platform::put_u16(block, 0, sizeof(block));
  if (dbv041__01_get_taste_ass_rnr(position, block, kfgr::client()) != DBV_OK) return false;
  uint32_t count = get_u32(block, 104);
  for (uint32_t i = 0; i < count && i < kMax; ++i) {
    const uint8_t* rnr = block + kFirst + i * DBX__R09201_RNR_SIZE;
    if (rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] != 1) continue;
    std::memcpy(number, rnr + DBX__A09201_RNR_OFFSET, 9);
    return true;
  }
  return false;
}

// Writes the variant mark of a key (by position or id field) on every part of its terminal.
uint32_t mark_write(uint32_t key_field, const void* key, bool on) {
  uint8_t record[DBX__R04101_TASTE_SIZE] = {};
  uint32_t res = key_field == DBX__A04101_ID ? dbv041__01_get_taste_by_id(key, record, kfgr::client())
                                             : dbv041__01_get_taste(key, record, kfgr::client());
  if (res != DBV_OK) return kViewFailed;
  uint8_t state = record[DBX__A04101_ZUSTAND_OFFSET];
  uint8_t wanted = on ? static_cast<uint8_t>(state | kVariantMark) : static_cast<uint8_t>(state & ~kVariantMark);
  if (wanted == state) return 0;
  return kfgr_taste_attr_set_all(key_field, key, DBX__A04101_ZUSTAND, &wanted) == 0 ? 0 : kViewFailed;
}

// Sets or clears the variant mark of a key on every part of its terminal and on the other keys
// of its multiple-line group.
uint32_t taste_mark_set(uint32_t key_id, bool on) {
  uint8_t key[DBX__R04101_TASTE_SIZE] = {};
  if (dbv041__01_get_taste_by_id(&key_id, key, kfgr::client()) != DBV_OK) return kViewFailed;
  if (uint32_t code = mark_write(DBX__A04101_ID, &key_id, on)) return code;
  uint8_t mfs[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE + 12] = {};
  uint32_t res = dbv041__02_get_taste_ass_mfs(key + DBX__A04101_RAHMENNR_OFFSET, mfs, kfgr::client());
  if (res == DBV_NOT_FOUND || (res == DBV_OK && !get_u32(mfs, 0))) return 0;
  if (res != DBV_OK) return kViewFailed;
  constexpr size_t kMax = 64;
  uint8_t block[16 + 6 * kMax] = {};
  platform::put_u16(block, 0, sizeof(block));
  if (dbv064__03_get_taste_div1(mfs + 4 + DBX__A06401_MFS_RNR_OFFSET, block, kfgr::client()) != DBV_OK) return kViewFailed;
  uint32_t count = get_u32(block, 12) == 16 ? get_u32(block, 8) : 0;
  for (uint32_t i = 0; i < count && i < kMax; ++i) {
    const uint8_t* position = block + get_u32(block, 12) + 6 * i;
    if (std::memcmp(position, key + DBX__A04101_RAHMENNR_OFFSET, 5) == 0) continue;
    if (uint32_t code = mark_write(DBX__C04101_REACT, position, on)) return code;
  }
  return 0;
}

// Owner of an internal number: 1 terminal, 2 key, 3 hunt group with its id; 0 none.
struct VariantsOwner {
  uint32_t kind = 0;
  uint32_t id = 0;
  uint8_t record[DBX__R04001_ENDGERAET_SIZE] = {};
};
uint32_t owner_get(const char number[4], VariantsOwner& o) {
  char k[9] = {};
  for (size_t i = 0; i < 4 && number[i]; ++i) k[i] = number[i];
  uint8_t key[10] = {1};
  std::memcpy(key + 1, k, 9);
  uint8_t found[40] = {};
  if (dbv092__04_get_rnr_ass_eg(key, found, kfgr::client()) == DBV_OK && get_u32(found, 0) &&
      dbv040__01_get_endgeraet(found + 4, o.record, kfgr::client()) == DBV_OK) {
    o.kind = 1;
    o.id = get_u32(o.record, DBX__A04001_ID_OFFSET);
    return 0;
  }
  std::memset(found, 0, sizeof(found));
  if (dbv092__05_get_rnr_ass_taste(key, found, kfgr::client()) == DBV_OK && get_u32(found, 0) &&
      dbv041__01_get_taste(found + 4, o.record, kfgr::client()) == DBV_OK) {
    o.kind = 2;
    o.id = get_u32(o.record, DBX__A04101_ID_OFFSET);
    return 0;
  }
  std::memset(found, 0, sizeof(found));
  if (dbv092__15_get_rnr_ass_sas(key, found, kfgr::client()) == DBV_OK && get_u32(found, 0)) {
    o.kind = 3;
    std::memcpy(o.record, found + 4, DBX__R06001_SAS_GRP_SIZE);
    o.id = get_u32(o.record, DBX__A06001_ID_OFFSET);
  }
  return 0;
}

// Checks a new internal-number destination against the call type.
uint32_t rnr_check(const char number[4], uint8_t code) {
  VariantsOwner o;
  owner_get(number, o);
  bool charge_or_diagnosis = code == 6 || code == 7;
  switch (o.kind) {
    case 1:
      return charge_or_diagnosis ? kTypeMismatch : 0;
    case 2: {
      uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
      if (dbv040__01_get_endgeraet(o.record + DBX__A04101_RAHMENNR_OFFSET, eg, kfgr::client()) != DBV_OK) return kViewFailed;
      uint32_t type = eg[DBX__A04001_TYP_OFFSET];
      if (type == 0 || type == 3 || type == 4 || type == 5 || type == 19 || (type >= 34 && type <= 38) || type >= 42)
        return kBadInput;
      bool console_kind = (type >= 13 && type <= 18) || type == 21 || type == 22 || type == 40 || type == 41;
      return console_kind && charge_or_diagnosis ? kTypeMismatch : 0;
    }
    case 3: {
      if (o.record[DBX__A06001_SAS_TYP_OFFSET] == 10) return kAcdNumber;
      if (!charge_or_diagnosis) return 0;
      // Charge and diagnosis calls reach no plain terminal member of the group.
      vs_id_t id{};
      std::memcpy(id.id, &o.id, 4);
      auto members = kfgr__vs_sastlninfolist_get(id);
      if (!members.ok) return kRelationError;
      for (uint32_t i = 0; i < members.value.vs_sastlninfolist_t_len; ++i) {
        uint32_t t = members.value.vs_sastlninfolist_t_val[i].sastlntyp;
        if (t == 1 || t == 4 || t == 18) return kTypeMismatch;
      }
      return 0;
    }
    default:
      return kBadInput;
  }
}

// Console kind of a terminal: grouped (marks 2, 3), single (mark 4) or none; also its number.
enum class Console { kNone,
                     kGrouped,
                     kSingle };
Console console_kind(const uint8_t port_key[4], char number[5] = nullptr) {
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
  if (dbv040__01_get_endgeraet(port_key, eg, kfgr::client()) != DBV_OK) return Console::kNone;
  if (number) {
    std::memset(number, 0, 5);
    std::memcpy(number, eg + DBX__A04001_RNR_OFFSET, strnlen(reinterpret_cast<const char*>(eg + DBX__A04001_RNR_OFFSET), 4));
  }
  uint8_t mark = eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
  return mark == 2 || mark == 3 ? Console::kGrouped : mark == 4 ? Console::kSingle
                                                                : Console::kNone;
}

// The keys calls reach a console by: its first line key (kinds 2 to 5, of the tenant) in a
// console hunt group of each kind (3 external, 5 internal, 6 recall) with that group, and the key
// carrying the console's number.
struct ConsoleKeys {
  uint8_t position[3][5] = {};  // by group: external, internal, recall
  uint32_t group[3] = {};
  uint8_t first[5] = {};
};
bool console_keys_get(const uint8_t port_key[4], uint8_t tenant, ConsoleKeys& k) {
  if (!kfgr_eg_first_rnr_get(port_key, k.first)) return false;
  static uint8_t lines[40 * 104];
  uint32_t count = 0;
  if (!kfgr_eg_line_keys_get(port_key, lines, &count)) return false;
  static uint8_t memberships[250 * DBX__R06101_SAS_TLN_SIZE];
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = lines + 104 * i;
    const uint8_t* key = e + 8;
    uint8_t type = key[DBX__A04101_TYP_OFFSET];
    if (key[DBX__A04101_ART_OFFSET] != tenant || type < 2 || type > 5) continue;
    uint32_t n = 0;
    if (!kfgr_taste_sastln_list(e, memberships, &n)) return false;
    for (uint32_t m = 0; m < n; ++m) {
      uint32_t sas_id = get_u32(memberships, m * DBX__R06101_SAS_TLN_SIZE + DBX__A06101_SAS_ID_OFFSET);
      uint8_t sas[DBX__R06001_SAS_GRP_SIZE] = {};
      if (dbv060__04_get_sas_by_id(&sas_id, sas, kfgr::client()) != DBV_OK) return false;
      uint8_t sas_type = sas[DBX__A06001_SAS_TYP_OFFSET];
      int g = sas_type == VS_SASTYP_VTEL_EXTERN ? 0 : sas_type == VS_SASTYP_VTEL_INTERN ? 1
                                                  : sas_type == VS_SASTYP_VTEL_WIEDER   ? 2
                                                                                        : -1;
      if (g < 0 || k.group[g]) continue;
      k.group[g] = sas_id;
      std::memcpy(k.position[g], e, 5);
    }
  }
  return k.group[0] && k.group[1] && k.group[2];
}

// The first member of the tenant's console team, when that team exists: its port key.
bool team_first_console(uint8_t tenant, uint8_t port_key[4]) {
  kfgr_status_t st;
  uint32_t team_id = 0;
  if (!kfgr_firma_vtel_list_get(st, tenant, &team_id)) return false;
  constexpr size_t kItem = 12, kMax = 40;
  uint8_t block[16 + kMax * kItem] = {};
  platform::put_u16(block, 0, sizeof(block));
  if (dbv052__04_get_team_ass_eg(&team_id, block, kfgr::client()) != DBV_OK) return false;
  uint32_t count = get_u32(block, 8);
  const uint8_t* first = nullptr;
  for (uint32_t i = 0; i < count && i < kMax; ++i) {
    const uint8_t* m = block + 16 + i * kItem;
    if (!first || m[DBX__A05101_POS_IM_TEAM_OFFSET] < first[DBX__A05101_POS_IM_TEAM_OFFSET]) first = m;
  }
  if (!first) return false;
  std::memcpy(port_key, first + 2, 4);
  return true;
}

// Checks a new destination of kind 3, 4 or 6. 0 or a status.
uint32_t ziel_check(const vs_anrufvarziel_t& n, const Context& c) {
  const char* number = n.tlnrnr.tlnrnr;
  if (n.zielart == VS_ANRUFVARZIELART_INTERN) return number[0] ? rnr_check(number, c.code) : kBadInput;
  if (n.zielart == VS_ANRUFVARZIELART_VTELGROUP) {
    // The tenant's console team, with a grouped console that has a line key of the tenant.
    uint8_t port_key[4];
    if (!team_first_console(c.tenant, port_key) || console_kind(port_key) != Console::kGrouped) return kBadInput;
    ConsoleKeys k;
    return console_keys_get(port_key, c.tenant, k) ? 0 : kBadInput;
  }
  // A single console: a number of one of its keys.
  if (number[0])
    if (uint32_t code = rnr_check(number, c.code)) return code;
  VariantsOwner o;
  owner_get(number, o);
  if (o.kind == 0) return kBadInput;
  if (o.kind == 2 && console_kind(o.record + DBX__A04101_RAHMENNR_OFFSET) != Console::kSingle) return kBadInput;
  return 0;
}

// Sets or clears the variant mark of every key of a hunt group. 0 or a status.
uint32_t sas_mark_set(uint32_t sas_id, bool on) {
  constexpr size_t kMax = 40;
  static uint8_t block[16 + kMax * DBX__R04101_TASTE_SIZE];
  std::memset(block, 0, 16);
  platform::put_u16(block, 0, sizeof(block));
  uint32_t res = dbv060__03_get_sas_ass_taste(&sas_id, block, kfgr::client());
  if (res == DBV_NOT_FOUND) return 0;
  if (res != DBV_OK) return kViewFailed;
  uint32_t count = get_u32(block, 8);
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < count && i < kMax; ++i)
    ids.push_back(get_u32(block, 16 + i * DBX__R04101_TASTE_SIZE + DBX__A04101_ID_OFFSET));
  for (uint32_t id : ids)
    if (uint32_t code = taste_mark_set(id, on)) return code;
  return 0;
}

// Sets or clears the marks of an entry's destination: its key, or every key of its hunt group.
uint32_t ziel_mark_set(const uint8_t div[kVariantsDivSize], bool on) {
  if (div[kDivKind] == 1 && get_u32(div, kVariantsDivKeyFound))
    return taste_mark_set(get_u32(div, kVariantsDivKey + DBX__A04101_ID_OFFSET), on);
  if (div[kDivKind] == 2 && get_u32(div, kDivSasFound))
    return sas_mark_set(get_u32(div, kDivSas + DBX__A06001_ID_OFFSET), on);
  return 0;
}

// Whether an entry of another call type (not a charge or diagnosis call) of the same variant
// leads to the destination of an entry.
bool ziel_shared(const Context& c, uint8_t variant, const uint8_t div[kVariantsDivSize]) {
  bool key = div[kDivKind] == 1 && get_u32(div, kVariantsDivKeyFound);
  bool sas = div[kDivKind] == 2 && get_u32(div, kDivSasFound);
  if (!key && !sas) return false;
  uint32_t id = key ? get_u32(div, kVariantsDivKey + DBX__A04101_ID_OFFSET) : get_u32(div, kDivSas + DBX__A06001_ID_OFFSET);
  constexpr size_t kMax = 300;
  static uint8_t list[16 + kMax * 12];
  for (uint8_t code = 1; code <= 5; ++code) {
    if (code == c.code) continue;
    std::memset(list, 0, 16);
    platform::put_u16(list, 0, sizeof(list));
    uint32_t res = key ? dbv041__08_fget_taste_ass_vav(&id, &code, list, kfgr::client())
                       : dbv060__08_fget_sas_ass_vav(&id, &code, list, kfgr::client());
    if (res != DBV_OK) continue;
    uint32_t count = get_u32(list, 8);
    if (count >= kMax && get_u32(list, 4)) continue;  // a full list tells nothing
    for (uint32_t i = 0; i < count && i < kMax; ++i)
      if (list[16 + i * 12 + 7] == variant) return true;
  }
  return false;
}

// Writes an entry of variant v leading to a key (kind 1), hunt group (2) or terminal (3) with
// its links to the destination, the tenant and the trunk group. 0 or kBadInput.
uint32_t entry_create(const Context& c, uint8_t v, uint8_t kind, uint32_t target) {
  VavKey k = vav_key(c.tenant_id, c.trunk, v, c.code);
  uint8_t rec[DBX__R07601_VTEL_ANRUFVERT_SIZE] = {};
  std::memcpy(rec + DBX__A07601_FIRMEN_ID_OFFSET, &c.tenant_id, 4);
  rec[DBX__A07601_VTEL_ANRUF_VAR_OFFSET] = v;
  rec[DBX__A07601_BUENDEL_NR_OFFSET] = c.trunk;
  rec[DBX__A07601_ANRUF_ART_OFFSET] = c.code;
  rec[DBX__A07601_ZIEL_ART_OFFSET] = kind;
  if (dbv076__01_crt_vav(rec, kfgr::client()) != DBV_OK) return kBadInput;
  uint32_t linked = kind == 3   ? dbv076__06_conn_vav_to_endg(k.bytes, &target, kfgr::client())
                    : kind == 1 ? dbv076__04_conn_vav_to_taste(k.bytes, &target, kfgr::client())
                                : dbv076__03_conn_vav_to_sas(k.bytes, &target, kfgr::client());
  if (linked != DBV_OK || dbv076__05_conn_vav_to_firma(k.bytes, &c.tenant_id, kfgr::client()) != DBV_OK)
    return kBadInput;
  if (c.trunk_id && dbv076__01_conn_vav_to_bndl(k.bytes, &c.trunk_id, kfgr::client()) != DBV_OK) return kBadInput;
  return 0;
}

// Makes the entry of variant v for a console destination (kind 3 or 4). 0 or kBadInput.
uint32_t console_create(const Context& c, uint8_t v, const vs_anrufvarziel_t& n) {
  uint8_t port_key[4];
  if (n.zielart == VS_ANRUFVARZIELART_VTEL) {
    VariantsOwner o;
    owner_get(n.tlnrnr.tlnrnr, o);
    if (o.kind != 2) return kBadInput;
    std::memcpy(port_key, o.record + DBX__A04101_RAHMENNR_OFFSET, 4);
    if (console_kind(port_key) != Console::kSingle) return kBadInput;
  } else if (!team_first_console(c.tenant, port_key) || console_kind(port_key) != Console::kGrouped) {
    return kBadInput;
  }
  ConsoleKeys k;
  if (!console_keys_get(port_key, c.tenant, k)) return kBadInput;
  // With a trunk group: the external group (recall group for recalls); without: the internal
  // line key (recall key for recalls), for charge and diagnosis calls a single console's number
  // key or the tenant's hunt group.
  if (c.trunk_id) {
    if (c.code < 1 || c.code > 4) return kBadInput;
    return entry_create(c, v, 2, k.group[c.code == 3 ? 2 : 0]);
  }
  const uint8_t* position = nullptr;
  if (c.code == 1 || c.code == 2 || c.code == 5)
    position = k.position[1];
  else if (c.code == 3)
    position = k.position[2];
  else if ((c.code == 6 || c.code == 7) && n.zielart == VS_ANRUFVARZIELART_VTEL)
    position = k.first;
  if (!position) {
    if (c.code != 6 && c.code != 7) return kBadInput;
    uint32_t group = 0;
    if (!kfgr_firma_rnr_list_get(&group, c.tenant)) return kBadInput;
    return entry_create(c, v, 2, group);
  }
  uint8_t key[DBX__R04101_TASTE_SIZE] = {};
  if (dbv041__01_get_taste(position, key, kfgr::client()) != DBV_OK) return kBadInput;
  uint32_t key_id = get_u32(key, DBX__A04101_ID_OFFSET);
  if (uint32_t code = entry_create(c, v, 1, key_id)) return code;
  if (v == c.active && taste_mark_set(key_id, true) != 0) return kBadInput;
  return 0;
}

// Makes the entry of variant v for a new destination. 0 or a status.
uint32_t vav_create(const Context& c, uint8_t v, const vs_anrufvarziel_t& n) {
  if (n.zielart != VS_ANRUFVARZIELART_INTERN) return console_create(c, v, n);
  VariantsOwner o;
  owner_get(n.tlnrnr.tlnrnr, o);
  if (o.kind == 0) return kBadInput;
  static const uint8_t kKinds[4] = {0, 3, 1, 2};  // owner kind -> stored destination kind
  if (uint32_t code = entry_create(c, v, kKinds[o.kind], o.id)) return code;
  if (v != c.active) return 0;
  // A key of the active variant shows the variant, except for charge and diagnosis calls that
  // no other entry of the variant leads to; so do the keys of a hunt group.
  if (o.kind == 2 && kfgr_vav_variant_check(o.id, c.tenant_id, c.code, v) == 1)
    return taste_mark_set(o.id, true) == 0 ? 0 : kBadInput;
  if (o.kind == 3) return sas_mark_set(o.id, true) == 0 ? 0 : kBadInput;
  return 0;
}

}  // namespace

kfgr_result_t<vs_variantennamelist_t> kfgr__vs_variantennamelist_get(vs_id_t id) {
  static vs_variantenname_t names[kVariants];
  kfgr_result_t<vs_variantennamelist_t> r;
  VariantsFirma f = {};
  if (dbv072__01_get_firma_by_id(id.id, f, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  uint8_t tenant = f[DBX__A07201_FIRMEN_NR_OFFSET];
  if (!kfgr_fanr_valid(tenant)) return kfgr_status_set_error(r, kBadInput), r;
  for (uint8_t v = 0; v < kVariants; ++v) {
    uint8_t key[2] = {tenant, v}, rec[DBX__R07401_VTEL_ANRUFVAR_SIZE] = {};
    if (dbv074__01_get_vavar(key, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    kfgr_strcopy_cleared(names[v].variantenname, reinterpret_cast<const char*>(rec + DBX__A07401_VARIANTENNAME_OFFSET),
                         sizeof(names[v].variantenname), DBX__A07401_VARIANTENNAME_LENGTH);
    names[v].variantenname[sizeof(names[v].variantenname) - 1] = 0;
  }
  r.value.vs_variantennamelist_t_len = kVariants;
  r.value.vs_variantennamelist_t_val = names;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_variantennamelist_set(vs_variantennamelist_set_arg_t arg) {
  kfgr_result_t<vs_bool_t> r;
  const vs_variantennamelist_t& list = arg.variantennamelist;
  if (list.vs_variantennamelist_t_len != kVariants || !list.vs_variantennamelist_t_val)
    return kfgr_status_set_error(r, kBadInput), r;
  VariantsFirma f = {};
  if (dbv072__01_get_firma_by_id(arg.firma.id, f, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  uint8_t tenant = f[DBX__A07201_FIRMEN_NR_OFFSET];
  if (!kfgr_fanr_valid(tenant)) return kfgr_status_set_error(r, kBadInput), r;
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  for (uint8_t v = 0; v < kVariants; ++v) {
    char name[DBX__A07401_VARIANTENNAME_LENGTH] = {};
    kfgr_strcopy_cleared(name, list.vs_variantennamelist_t_val[v].variantenname, sizeof(name) - 1,
                         sizeof(list.vs_variantennamelist_t_val[v].variantenname));
    uint8_t key[2] = {tenant, v};
    if (dbv074__01_set_vavar_name(key, name, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  }
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_anrufvarziellist_t> kfgr__vs_varianten_get(vs_varianten_get_arg_t arg) {
  static vs_anrufvarziel_t list[kVariants];
  kfgr_result_t<vs_anrufvarziellist_t> r;
  std::memset(list, 0, sizeof(list));
  r.value.vs_anrufvarziellist_t_val = list;
  Context c;
  if (context_get(c, arg.firma, arg.bndlid, arg.anrufart, kBadInput) != 0 || arg.anrufart < 1 || arg.anrufart > 7)
    return kfgr_status_set_error(r, kBadInput), r;
  uint32_t count = 0;
  for (uint8_t v = 0; v < kVariants; ++v) {
    uint8_t name_key[2] = {c.tenant, v}, name[DBX__R07401_VTEL_ANRUFVAR_SIZE] = {};
    if (dbv074__01_get_vavar(name_key, name, kfgr::client()) != DBV_OK) continue;
    ++count;
    vs_anrufvarziel_t& e = list[v];
    e.zielart = VS_ANRUFVARZIELART_AUSL;
    if (c.code == 0) continue;
    VavKey k = vav_key(c.tenant_id, c.trunk, v, c.code);
    static uint8_t div[kVariantsDivSize];
    std::memset(div, 0, sizeof(div));
    uint32_t res = dbv076__02_get_vav_ass_div(k.bytes, div, kfgr::client());
    if (res == DBV_NOT_FOUND) continue;
    if (res != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    e.zielart = VS_ANRUFVARZIELART_NONE;
    switch (div[kDivKind]) {
      case 1: {  // a key: its own number, or the console it belongs to
        if (!get_u32(div, kVariantsDivKeyFound)) break;
        const uint8_t* position = div + kVariantsDivKey + DBX__A04101_RAHMENNR_OFFSET;
        char console_number[5];
        Console kind = console_kind(position, console_number);
        uint32_t groups = 0;
        static uint8_t memberships[250 * DBX__R06101_SAS_TLN_SIZE];
        if (kind != Console::kNone && kfgr_taste_sastln_list(position, memberships, &groups) && groups) {
          uint8_t first[5];
          if (kfgr_eg_first_rnr_get(position, first) && std::memcmp(first, position, 5) == 0) {
            e.zielart = VS_ANRUFVARZIELART_INTERN;
          } else if (kind == Console::kGrouped) {
            e.zielart = VS_ANRUFVARZIELART_VTELGROUP;
            break;
          } else {
            e.zielart = VS_ANRUFVARZIELART_VTEL;
          }
          variants_number_copy(e.tlnrnr, reinterpret_cast<const uint8_t*>(console_number));
          break;
        }
        char number[9];
        if (!variants_key_number(position, number)) break;
        e.zielart = VS_ANRUFVARZIELART_INTERN;
        variants_number_copy(e.tlnrnr, reinterpret_cast<const uint8_t*>(number));
        break;
      }
      case 2: {  // a hunt group: its number, or the console kind of its first key
        if (get_u32(div, kDivSasFound) != 1) break;
        e.zielart = VS_ANRUFVARZIELART_INTERN;
        variants_number_copy(e.tlnrnr, div + kDivSas + DBX__A06001_SAS_RNR_OFFSET);
        uint32_t sas_id = get_u32(div, kDivSas + DBX__A06001_ID_OFFSET);
        static uint8_t keys[16 + 40 * DBX__R04101_TASTE_SIZE];
        std::memset(keys, 0, 16);
        platform::put_u16(keys, 0, sizeof(keys));
        if (dbv060__03_get_sas_ass_taste(&sas_id, keys, kfgr::client()) != DBV_OK || !get_u32(keys, 8)) break;
        char console_number[5];
        Console kind = console_kind(keys + 16 + DBX__A04101_RAHMENNR_OFFSET, console_number);
        if (kind == Console::kGrouped) {
          e.zielart = VS_ANRUFVARZIELART_VTELGROUP;
          std::memset(e.tlnrnr.tlnrnr, 0, sizeof(e.tlnrnr.tlnrnr));
        } else if (kind == Console::kSingle) {
          e.zielart = VS_ANRUFVARZIELART_VTEL;
          variants_number_copy(e.tlnrnr, reinterpret_cast<const uint8_t*>(console_number));
        }
        break;
      }
      case 3:  // a terminal; an entry whose terminal is gone is removed
        if (!get_u32(div, kDivTerminalFound)) {
          dbv076__01_del_vav(k.bytes, kfgr::client());
          e.zielart = VS_ANRUFVARZIELART_AUSL;
          break;
        }
        e.zielart = VS_ANRUFVARZIELART_INTERN;
        variants_number_copy(e.tlnrnr, div + kDivTerminal + DBX__A04001_RNR_OFFSET);
        break;
      default:
        break;
    }
  }
  r.value.vs_anrufvarziellist_t_len = count;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_varianten_set(vs_varianten_set_arg_t arg) {
  kfgr_result_t<vs_bool_t> r;
  const vs_anrufvarziellist_t& wanted = arg.anrufvarziellist;
  if (wanted.vs_anrufvarziellist_t_len != kVariants || !wanted.vs_anrufvarziellist_t_val)
    return kfgr_status_set_error(r, kBadInput), r;
  Context c;
  if (uint32_t code = context_get(c, arg.firma, arg.bndlid, arg.anrufart, kViewFailed)) return kfgr_status_set_error(r, code), r;
  if (c.code == 0) return kfgr_status_set_error(r, kBadInput), r;
  vs_varianten_get_arg_t get{arg.firma, arg.bndlid, arg.anrufart};
  auto stored_list = kfgr__vs_varianten_get(get);
  if (!stored_list.ok) return kfgr_status_set_error(r, stored_list.errorinfo.code), r;
  if (stored_list.value.vs_anrufvarziellist_t_len != kVariants) return kfgr_status_set_error(r, kVariantsProgramError), r;
  vs_anrufvarziel_t stored[kVariants];
  std::memcpy(stored, stored_list.value.vs_anrufvarziellist_t_val, sizeof(stored));

  // What to do per variant: 0 create, 1 unchanged, 2 replace, 3 delete, 4 keep.
  uint32_t action[kVariants];
  for (uint32_t v = 0; v < kVariants; ++v) {
    const vs_anrufvarziel_t& n = wanted.vs_anrufvarziellist_t_val[v];
    const vs_anrufvarziel_t& s = stored[v];
    uint32_t nz = n.zielart, sz = s.zielart;
    if (nz == 1) action[v] = 3;
    else if (sz == 0 || sz == 1) action[v] = 0;
    else if (sz == 2 || sz == 5) action[v] = 4;
    else if (nz != sz) action[v] = 2;
    else if (nz == 4 || std::memcmp(n.tlnrnr.tlnrnr, s.tlnrnr.tlnrnr, 4) == 0) action[v] = 1;
    else action[v] = 2;
  }
  // Every new destination is checked before anything is written.
  for (uint32_t v = 0; v < kVariants; ++v) {
    if (action[v] != 0 && action[v] != 2 && action[v] != 3) continue;
    const vs_anrufvarziel_t& n = wanted.vs_anrufvarziellist_t_val[v];
    uint32_t nz = n.zielart;
    if (nz == VS_ANRUFVARZIELART_NONE || nz == VS_ANRUFVARZIELART_AUSL) continue;
    if (nz != VS_ANRUFVARZIELART_VTEL && nz != VS_ANRUFVARZIELART_VTELGROUP && nz != VS_ANRUFVARZIELART_INTERN)
      return kfgr_status_set_error(r, kBadInput), r;
    if (uint32_t code = ziel_check(n, c)) return kfgr_status_set_error(r, code), r;
  }

  // All variants change together: a failure leaves every one as it was. Every variant is still
  // tried, and the failure met last is the one reported.
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  uint32_t failure = 0;
  for (uint8_t v = 0; v < kVariants; ++v) {
    const vs_anrufvarziel_t& n = wanted.vs_anrufvarziellist_t_val[v];
    if (action[v] == 2 || action[v] == 3) {
      VavKey k = vav_key(c.tenant_id, c.trunk, v, c.code);
      // The active variant's old destination loses its marks unless another call type of the
      // variant still leads to it.
      uint8_t div[kVariantsDivSize] = {};
      if (v == c.active && stored[v].zielart != VS_ANRUFVARZIELART_AUSL &&
          dbv076__02_get_vav_ass_div(k.bytes, div, kfgr::client()) == DBV_OK && !ziel_shared(c, v, div)) {
        if (ziel_mark_set(div, false) != 0) {
          failure = kViewFailed;
          continue;
        }
      }
      uint32_t res = dbv076__01_del_vav(k.bytes, kfgr::client());
      if (res != DBV_OK && res != DBV_NOT_FOUND) {
        failure = kViewFailed;
        continue;
      }
    }
    if ((action[v] == 0 || action[v] == 2) && n.zielart != VS_ANRUFVARZIELART_NONE &&
        n.zielart != VS_ANRUFVARZIELART_AUSL) {
      if (vav_create(c, v, n) != 0) failure = kBadInput;
    }
  }
  if (failure) {
    tx.abort();
    return kfgr_status_set_error(r, failure), r;
  }
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}
