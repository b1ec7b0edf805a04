// Tenant equipment: call numbers and trunk groups listed with their tenant (a two-phase search),
// and one piece of equipment moved to another tenant.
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
constexpr uint32_t kEquipmentProgramError = 19;
constexpr uint32_t kEquipmentRelation = 21;
constexpr uint32_t kNoKey = 66;
constexpr uint32_t kLinkFailed = 159;
constexpr uint32_t kUnlinkFailed = 160;
constexpr uint32_t kEquipmentBatch = 10;
constexpr size_t kEquipmentRnr = DBX__R09201_RNR_SIZE;
constexpr size_t kEquipmentTrunk = DBX__R07001_BUENDEL_SIZE;

using EquipmentTerminal = uint8_t[DBX__R04001_ENDGERAET_SIZE];
using EquipmentFirma = uint8_t[DBX__R07201_FIRMA_SIZE];

// Search cursor, handed out as the cookie: start flag, tenant filter, phase (0 numbers, 1 trunk
// groups, 2 finished), key of the last number, number of the last trunk group.
struct EquipmentCursor {
  uint32_t start;
  uint32_t tenant;
  uint32_t phase;
  uint8_t rnr_key[10];
  uint8_t trunk;
  uint8_t spare;
};
static_assert(sizeof(EquipmentCursor) == 24, "search cursor");
EquipmentCursor g_equipment_begin, g_equipment_next;

vs_id_t equipment_make_id(uint32_t v) {
  vs_id_t id{};
  std::memcpy(id.id, &v, 4);
  return id;
}

// Tenant id and number of a terminal; number 0 when its tenant cannot be read.
void tenant_of_terminal(uint32_t egid, vs_firmainfo_t& out) {
  uint32_t faid = kfgr_eg_firma_get(egid);
  out.faid = equipment_make_id(faid);
  EquipmentFirma f = {};
  out.fanr = faid && dbv072__01_get_firma_by_id(&faid, f, kfgr::client()) == DBV_OK ? f[DBX__A07201_FIRMEN_NR_OFFSET] : 0;
}

// The terminal fields of an entry. 1 listed, 0 a type that is not listed, -1 failure.
int eg_fill(const EquipmentTerminal& eg, vs_firmequipinfo_t& e) {
  uint32_t type = eg[DBX__A04001_TYP_OFFSET];
  static const uint8_t kWithHw[] = {1, 9, 10, 11, 12, 20, 25, 26, 27, 30, 31, 32, 33, 39};
  static const uint8_t kWithoutHw[] = {2, 13, 22, 24, 29, 40, 41};
  bool with_hw = std::memchr(kWithHw, static_cast<int>(type), sizeof(kWithHw)) != nullptr;
  bool without_hw = std::memchr(kWithoutHw, static_cast<int>(type), sizeof(kWithoutHw)) != nullptr;
  if (!with_hw && !without_hw) return 0;
  e.eg_typ = static_cast<vs_egtyp_t>(type);
  uint32_t hw = with_hw ? eg[DBX__A04001_HW_EG_TYP_OFFSET] : 0;
  // Six hardware types depend on the terminal's subtype.
  static const uint8_t kBySubtype[][5] = {{9, 30, 33, 36, 9},   {11, 29, 32, 35, 11}, {22, 22, 31, 34, 0},
                                          {26, 26, 39, 42, 0},  {27, 37, 40, 43, 27}, {28, 38, 41, 44, 28}};
  for (const auto& row : kBySubtype) {
    if (hw != row[0]) continue;
    // The terminal, the count of its sub-type records and the first one, whose byte 11 is the
    // subtype.
    uint8_t sub[DBX__R04001_ENDGERAET_SIZE + 4 + 90] = {};
    if (dbv040__01_get_endg_untertyp(eg + DBX__A04001_RAHMENNR_OFFSET, sub, kfgr::client()) != DBV_OK) return -1;
    const uint8_t subtype = get_u32(sub, DBX__R04001_ENDGERAET_SIZE) ? sub[DBX__R04001_ENDGERAET_SIZE + 4 + 11] : 0;
    hw = subtype >= 1 && subtype <= 3 ? row[subtype] : row[4];
    break;
  }
  e.eghw_typ = static_cast<vs_egtyphw_t>(hw);
  uint8_t console = eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
  if (console == 2 || console == 3 || console == 4) {
    e.rnp_typ = static_cast<vs_rnptype_t>(3);
    e.vtel_art = console == 4 ? VS_VTELART_ERSATZ : VS_VTELART_GRUPPIERT;
  }
  e.rnr_id = equipment_make_id(get_u32(eg, DBX__A04001_ID_OFFSET));
  tenant_of_terminal(get_u32(eg, DBX__A04001_ID_OFFSET), e.firmainfo);
  return 1;
}

// One call-number record as an entry. 1 listed, 0 skipped, -1 failure. Listed are the plain
// numbers (kind 1) of digit-evaluation group 1, each once, by what owns them (the evaluation
// result: 1 terminal, 2 key, 3 hunt group, 7, 11-13 tenant numbers), as every routine that
// creates a number writes them.
int number_entry(const uint8_t* rnr, vs_firmequipinfo_t& e) {
  uint8_t type = rnr[DBX__A09201_RNR_BEW_ERG_OFFSET];
  if (rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] != 1 || rnr[DBX__A09201_RNR_TYP_OFFSET] != 1) return 0;
  if (type != 1 && type != 2 && type != 3 && type != 7 && type != 11 && type != 12 && type != 13) return 0;
  e = {};
  e.rnr_id = equipment_make_id(get_u32(rnr, DBX__A09201_ID_OFFSET));
  std::memcpy(e.rnr.tlnrnr, rnr + DBX__A09201_RNR_OFFSET, 4);
  uint8_t key[10];
  key[0] = rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
  std::memcpy(key + 1, rnr + DBX__A09201_RNR_OFFSET, 9);
  uint8_t owner[16] = {};
  switch (type) {
    case 1: {
      EquipmentTerminal eg = {};
      if (dbv092__04_get_rnr_ass_eg(key, owner, kfgr::client()) == DBV_OK && get_u32(owner, 0) &&
          dbv040__01_get_endgeraet(owner + 4, eg, kfgr::client()) == DBV_OK)
        return eg_fill(eg, e);
      return 1;
    }
    case 2: {
      uint8_t taste[DBX__R04101_TASTE_SIZE] = {};
      if (dbv092__05_get_rnr_ass_taste(key, owner, kfgr::client()) == DBV_OK && get_u32(owner, 0) &&
          dbv041__01_get_taste(owner + 4, taste, kfgr::client()) == DBV_OK) {
        e.rnr_id = equipment_make_id(get_u32(taste, DBX__A04101_ID_OFFSET));
        // A key with the terminal's own number (a system telephone's) stands for its terminal;
        // the key's position starts with the terminal's port key.
        EquipmentTerminal eg = {};
        if (taste[DBX__A04101_TYP_OFFSET] == 1 && dbv040__01_get_endgeraet(owner + 4, eg, kfgr::client()) == DBV_OK)
          return eg_fill(eg, e);
      }
      return 1;
    }
    case 3:
      return 1;  // listed without tenant
    default: {
      EquipmentFirma f = {};
      uint8_t block[4 + DBX__R07201_FIRMA_SIZE] = {};
      if (dbv092__16_get_rnr_ass_firma(key, block, kfgr::client()) == DBV_OK && get_u32(block, 0)) {
        std::memcpy(f, block + 4, sizeof(f));
        e.firmainfo.faid = equipment_make_id(get_u32(f, DBX__A07201_ID_OFFSET));
        e.firmainfo.fanr = f[DBX__A07201_FIRMEN_NR_OFFSET];
        e.rnp_typ = static_cast<vs_rnptype_t>(15);
      }
      return 1;
    }
  }
}

// One trunk group as an entry; false for a line type that is not listed.
bool trunk_entry(const uint8_t* t, vs_firmequipinfo_t& e) {
  uint8_t line = t[DBX__A07001_LEITUNGS_TYP_OFFSET];
  e = {};
  if (line == 1 || line == 2 || line == 4 || line == 9) {
    e.bndl_typ = VS_ANTYP_AS;
    kfgr_name_parts_t parts{};
    char text[25] = {};
    std::memcpy(text, t + DBX__A07001_EURO_RNR_OFFSET, 24);
    kfgr_name_split(parts, text);
    static_assert(sizeof(parts) <= sizeof(e.bndl_intrnr), "international number parts");
    std::memcpy(&e.bndl_intrnr, &parts, sizeof(parts));
  } else if (line == 3 || line == 5) {
    e.bndl_typ = VS_ANTYP_FV;
    std::memcpy(&e.bndl_gegenanlage, t + DBX__A07001_ANSCHLUSS_RNR_OFFSET, 24);
  } else {
    return false;
  }
  uint32_t id = get_u32(t, DBX__A07001_ID_OFFSET);
  e.bndl_id = equipment_make_id(id);
  e.bndl_nr = t[DBX__A07001_BUENDEL_NR_OFFSET];
  auto lowest = kfgr_bndl_rnr_lowest_get(id, 0);
  if (lowest.ok) std::memcpy(e.rnr.tlnrnr, lowest.value.number, 4);
  uint8_t list[sizeof(dbv_member_list_t) + 5 * 4] = {};
  platform::put_u16(list, 0, sizeof(list));
  uint8_t nr = t[DBX__A07001_BUENDEL_NR_OFFSET];
  if (dbv070__07_get_bndl_ass_firma_id(&nr, list, kfgr::client()) == DBV_OK) {
    uint32_t n = get_u32(list, 8);
    for (uint32_t i = 0; i < n && i < 5; ++i) {
      uint32_t faid = get_u32(list, sizeof(dbv_member_list_t) + 4 * i);
      EquipmentFirma f = {};
      if (dbv072__01_get_firma_by_id(&faid, f, kfgr::client()) != DBV_OK) continue;
      e.firmainfo.faid = equipment_make_id(faid);
      e.firmainfo.fanr = f[DBX__A07201_FIRMEN_NR_OFFSET];
      break;
    }
  }
  return true;
}

// Moves one terminal (every part of its parallel chain) to tenant `tenant`.
uint32_t move_terminal(const EquipmentTerminal& first, uint8_t tenant) {
  uint32_t first_id = get_u32(first, DBX__A04001_ID_OFFSET);
  EquipmentTerminal part;
  std::memcpy(part, first, sizeof(part));
  for (int i = 0; i < 5; ++i) {
    const uint8_t* reac = part + DBX__A04001_RAHMENNR_OFFSET;
    dbv072__01_disc_firma_from_endg(reac, kfgr::client());
    if (dbv072__01_conn_firma_to_endg(&tenant, reac, kfgr::client()) != DBV_OK) return kLinkFailed;
    if (!kfgr_serv_anfo_set({0, 4, get_u32(part, DBX__A04001_ID_OFFSET)})) return kViewFailed;
    uint32_t next = get_u32(part, DBX__A04001_PARALLEL_EG_ID_OFFSET);
    if (next == 0 || next == first_id) break;
    if (dbv040__01_get_endgeraet_by_id(&next, part, kfgr::client()) != DBV_OK) return kViewFailed;
  }
  return 0;
}

}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_firmequipsearch_begin(unsigned int value) {
  kfgr_result_t<vs_cookie_t> r;
  if (value > 4) return kfgr_status_set_error(r, kBadInput), r;
  g_equipment_begin = {};
  g_equipment_begin.start = 1;
  g_equipment_begin.tenant = value;
  r.value.cookie.cookie_len = sizeof(EquipmentCursor);
  r.value.cookie.cookie_val = reinterpret_cast<char*>(&g_equipment_begin);
  return r;
}

kfgr_result_t<vs_firmequipsearchinfo_t> kfgr__vs_firmequipsearch_next(vs_firmequipsearch_next_arg_t arg) {
  static vs_firmequipinfo_t list[kEquipmentBatch];
  kfgr_result_t<vs_firmequipsearchinfo_t> r;
  std::memset(list, 0, sizeof(list));
  r.value.firmequipinfolist.vs_firmequipinfolist_t_val = list;
  if (!arg.cookie.cookie.cookie_val || arg.cookie.cookie.cookie_len != sizeof(EquipmentCursor))
    return kfgr_status_set_error(r, kEquipmentProgramError), r;
  EquipmentCursor c;
  std::memcpy(&c, arg.cookie.cookie.cookie_val, sizeof(c));
  uint32_t want = arg.anz > kEquipmentBatch ? kEquipmentBatch : arg.anz;
  uint32_t n = 0;
  bool trunk_from_first = c.start != 0;
  if (c.phase == 0) {
    std::vector<uint8_t> block(sizeof(dbv_list_t) + kEquipmentBatch * kEquipmentRnr);
    while (n < want) {
      std::memset(block.data(), 0, sizeof(dbv_list_t));
      platform::put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
      uint32_t res = dbv092__01_dld_get_all_rnr(c.rnr_key, block.data(), static_cast<int32_t>(kEquipmentBatch), c.start ? 0 : 1,
                                                kfgr::client());
      uint32_t got = res == DBV_OK ? get_u32(block.data(), 4) : 0;
      if (got == 0) {
        c.phase = 1;
        trunk_from_first = true;
        break;
      }
      c.start = 0;
      for (uint32_t i = 0; i < got && i < kEquipmentBatch && n < want; ++i) {
        const uint8_t* rec = block.data() + sizeof(dbv_list_t) + i * kEquipmentRnr;
        c.rnr_key[0] = rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
        std::memcpy(c.rnr_key + 1, rec + DBX__A09201_RNR_OFFSET, 9);
        vs_firmequipinfo_t e{};
        int listed = number_entry(rec, e);
        if (listed < 0) return kfgr_status_set_error(r, kViewFailed), r;
        if (listed == 0 || (c.tenant && e.firmainfo.fanr != c.tenant)) continue;
        list[n++] = e;
      }
    }
  }
  if (c.phase == 1 && n < want) {
    std::vector<uint8_t> block(sizeof(dbv_list_t) + kEquipmentBatch * kEquipmentTrunk);
    while (n < want) {
      std::memset(block.data(), 0, sizeof(dbv_list_t));
      platform::put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
      uint32_t res = dbv070__01_dld_get_all_bndl(&c.trunk, block.data(), static_cast<int32_t>(kEquipmentBatch),
                                                 trunk_from_first ? 0 : 1, kfgr::client());
      uint32_t got = res == DBV_OK ? get_u32(block.data(), 4) : 0;
      if (got == 0) {
        c.phase = 2;
        break;
      }
      trunk_from_first = false;
      for (uint32_t i = 0; i < got && i < kEquipmentBatch && n < want; ++i) {
        const uint8_t* rec = block.data() + sizeof(dbv_list_t) + i * kEquipmentTrunk;
        c.trunk = rec[DBX__A07001_BUENDEL_NR_OFFSET];
        vs_firmequipinfo_t e{};
        if (!trunk_entry(rec, e) || (c.tenant && e.firmainfo.fanr != c.tenant)) continue;
        list[n++] = e;
      }
    }
  }
  c.start = 0;
  g_equipment_next = c;
  r.value.cookie.cookie.cookie_len = sizeof(EquipmentCursor);
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(&g_equipment_next);
  r.value.firmequipinfolist.vs_firmequipinfolist_t_len = n;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_firmequip_set(vs_firmequipinfo_t firmequipinfo) {
  kfgr_result_t<vs_bool_t> r;
  const vs_firmequipinfo_t& e = firmequipinfo;
  uint32_t fanr = e.firmainfo.fanr;
  uint32_t rnr_id = get_u32(reinterpret_cast<const uint8_t*>(e.rnr_id.id), 0);
  uint32_t bndl_id = get_u32(reinterpret_cast<const uint8_t*>(e.bndl_id.id), 0);
  if (fanr < 1 || fanr > 4 || (rnr_id == 0) == (bndl_id == 0)) return kfgr_status_set_error(r, kBadInput), r;
  uint8_t tenant = static_cast<uint8_t>(fanr);
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;

  if (bndl_id) {
    uint8_t t[kEquipmentTrunk] = {};
    if (dbv070__01_get_buendel_by_id(&bndl_id, t, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kNoKey), r;
    uint8_t nr = t[DBX__A07001_BUENDEL_NR_OFFSET];
    uint8_t list[sizeof(dbv_member_list_t) + 5 * 4] = {};
    platform::put_u16(list, 0, sizeof(list));
    // Links that cannot be read are a failure, not a move that silently did nothing.
    if (dbv070__07_get_bndl_ass_firma_id(&nr, list, kfgr::client()) != DBV_OK)
      return kfgr_status_set_error(r, kViewFailed), r;
    uint32_t links = get_u32(list, 8), unlinked = 0;
    for (uint32_t i = 0; i < links && i < 5; ++i) {
      uint32_t faid = get_u32(list, sizeof(dbv_member_list_t) + 4 * i);
      EquipmentFirma f = {};
      if (dbv072__01_get_firma_by_id(&faid, f, kfgr::client()) != DBV_OK || f[DBX__A07201_FIRMEN_NR_OFFSET] == tenant)
        continue;
      uint8_t old = f[DBX__A07201_FIRMEN_NR_OFFSET];
      if (dbv070__01_disc_buendel_from_fa(&nr, &old, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kUnlinkFailed), r;
      ++unlinked;
    }
    if ((links == 0 || unlinked > 0) && dbv070__01_conn_buendel_to_fa(&nr, &tenant, kfgr::client()) != DBV_OK)
      return kfgr_status_set_error(r, kLinkFailed), r;
  } else {
    EquipmentTerminal eg = {};
    if (dbv040__01_get_endgeraet_by_id(&rnr_id, eg, kfgr::client()) == DBV_OK) {
      vs_firmainfo_t now{};
      tenant_of_terminal(rnr_id, now);
      if (now.fanr != 0 && now.fanr != tenant)
        if (uint32_t code = move_terminal(eg, tenant)) return kfgr_status_set_error(r, code), r;
    } else {
      uint8_t rnr[kEquipmentRnr] = {};
      if (dbv092__11_get_rnr_by_id(&rnr_id, rnr, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kNoKey), r;
      uint8_t type = rnr[DBX__A09201_RNR_BEW_ERG_OFFSET];  // what owns the number
      if (type != 7 && type != 11 && type != 12 && type != 13) return kfgr_status_set_error(r, kNoKey), r;
      uint8_t key[10];
      key[0] = rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
      std::memcpy(key + 1, rnr + DBX__A09201_RNR_OFFSET, 9);
      uint8_t block[4 + DBX__R07201_FIRMA_SIZE] = {};
      if (dbv092__16_get_rnr_ass_firma(key, block, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kEquipmentRelation), r;
      if (!get_u32(block, 0) || block[4 + DBX__A07201_FIRMEN_NR_OFFSET] != tenant) {
        EquipmentFirma to = {};
        if (dbv072__01_get_firma(&tenant, to, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kNoKey), r;
        if (get_u32(block, 0) && dbv092__06_disc_rnr_fr_firma(&rnr_id, kfgr::client()) != DBV_OK)
          return kfgr_status_set_error(r, kUnlinkFailed), r;
        uint32_t to_id = get_u32(to, DBX__A07201_ID_OFFSET);
        if (dbv092__06_conn_rnr_to_firma(&rnr_id, &to_id, kfgr::client()) != DBV_OK)
          return kfgr_status_set_error(r, kLinkFailed), r;
      }
    }
  }
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}
