// Writing a terminal record while the system keeps its live state fields.
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"
#include "recstore/user_functions.h"

uint32_t kfgr_endg_user_function(const uint8_t key[4], const uint8_t record[DBX__R04001_ENDGERAET_SIZE],
                                 dbv_client_t* client) {
  // Fields whose stored values the write keeps: adapter, operating and busy states, permission,
  // list-read marks and reachability belong to the running system.
  static const uint32_t kKept[] = {DBX__A04001_BETR_ADAPTER,         DBX__A04001_BT_ZUSTAND,
                                   DBX__A04001_VT_BELZUSTAND,        DBX__A04001_VT_ERLAUBT,
                                   DBX__A04001_ANRUF_LST_GELESEN,    DBX__A04001_VERB_LST_GELESEN,
                                   DBX__A04001_NICHT_ERREICHBAR};
  // Record-access block: type 3 (write all but the listed fields), key field, offsets of the key,
  // the record and the field list, list count, answer capacity; then key, record, list.
  constexpr size_t kHead = 20, kKey = kHead, kRecord = kKey + 4, kList = kRecord + DBX__R04001_ENDGERAET_SIZE;
  constexpr size_t kSize = kList + sizeof(kKept);
  static_assert(kSize == 232, "terminal write request");
  uint8_t in[kSize] = {};
  platform::put_u32(in, 0, 3);
  platform::put_u32(in, 4, DBX__C04001_REAC);
  platform::put_u16(in, 8, kKey);
  platform::put_u16(in, 10, kRecord);
  platform::put_u16(in, 12, kList);
  platform::put_u16(in, 14, sizeof(kKept) / 4);
  platform::put_u16(in, 16, UF21_HEAD + DBX__R04001_ENDGERAET_SIZE);  // room for the echoed record
  std::memcpy(in + kKey, key, 4);
  std::memcpy(in + kRecord, record, DBX__R04001_ENDGERAET_SIZE);
  for (size_t i = 0; i < sizeof(kKept) / 4; ++i) platform::put_u32(in, kList + 4 * i, kKept[i]);
  uint8_t out[RECSTORE_UF_OUTPUT_ROOM] = {};
  uint32_t length = kSize;
  uint32_t r = dbv__user_function(client, RECSTORE_UF_RECORD_ACCESS, in, out, &length);
  if (r != DBV_OK) return r;
  if (length < 4) return DBV_NO_ANSWER;
  return platform::get_u32(out, 0);
}

// ---- the terminal record writer ------------------------------------------------------------

#include <algorithm>
#include <iterator>
#include <vector>

#include "eg_internal.h"
#include "kfgr/keys.h"

namespace {

using namespace kfgr::eg;

bool in_set(uint32_t v, std::initializer_list<uint32_t> s) { return std::find(s.begin(), s.end(), v) != s.end(); }

// Type changes a terminal may make: along the handset chain, within the analogue family.
bool type_change_allowed(uint32_t from, uint32_t to) {
  static const uint32_t chain[] = {26, 31, 32, 39, 27, 33, 30};
  auto after_handset = [&](uint32_t start_index) {
    for (size_t i = start_index; i < std::size(chain); ++i)
      if (chain[i] == to) return true;
    return in_set(to, {10, 11, 1, 20});
  };
  if (from == 1) return to == 20;
  if (from == 9 || from == 25) return in_set(to, {9, 25}) || after_handset(0);
  for (size_t i = 0; i < std::size(chain); ++i)
    if (chain[i] == from) return after_handset(i + 1);
  if (in_set(from, {10, 11, 12})) return in_set(to, {10, 11, 1, 20});
  if (is_analog(from)) return is_analog(to) || in_set(to, {9, 25}) || after_handset(0);
  return false;
}

uint8_t stored_hw_of(uint32_t type, uint32_t hw) {
  switch (type) {
    case 9: return 7;
    case 10: case 11: return 8;
    case 25: return 10;
    case 26: return 12;
    case 27: return 13;
    case 30: return 14;
    case 31: return 17;
    case 32: return 18;
    case 33: return 19;
    case 39: return 21;
    case 20:
      if (in_set(hw, {15, 16, 20})) return 0;
      if (in_set(hw, {22, 31, 34})) return 22;
      if (in_set(hw, {26, 39, 42})) return 26;
      if (in_set(hw, {29, 32, 35})) return 11;
      if (in_set(hw, {30, 33, 36})) return 9;
      if (in_set(hw, {37, 40, 43})) return 27;
      if (in_set(hw, {38, 41, 44})) return 28;
      return static_cast<uint8_t>(hw);
    default: return static_cast<uint8_t>(hw);
  }
}

// The key id of a call key whose number is `number` (groups 1-4), 0 when none.
uint32_t call_key_of(const char number[5]) {
  char k9[9];
  number9(k9, number, 4);
  for (uint8_t group = 1; group <= 4; ++group) {
    const kfgr::rec::RnrKey key(group, k9);
    uint8_t rec[DBX__R09201_RNR_SIZE];
    if (dbv092__01_get_rnr(key.bytes, rec, kfgr::client()) != DBV_OK) continue;
    if (rec[DBX__A09201_RNR_BEW_ERG_OFFSET] != 2) continue;
    uint8_t owner[12] = {};
    if (dbv092__05_get_rnr_ass_taste(key.bytes, owner, kfgr::client()) != DBV_OK || !platform::get_u32(owner, 0))
      continue;
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(owner + 4, t, kfgr::client()) != DBV_OK) continue;
    return platform::get_u32(t, DBX__A04101_ID_OFFSET);
  }
  return 0;
}

// The IP client kind of the IP part and the device type of its MAC table entry, by hardware
// type.
uint32_t ip_client_kind_write(const uint8_t key[4], uint32_t hw) {
  struct Row {
    std::initializer_list<uint32_t> hw;
    uint8_t kind, device;
  };
  const Row rows[] = {{{9}, 0, 2},
                      {{11}, 0, 1},
                      {{15, 31, 32, 33, 39, 40, 41}, 2, 8},
                      {{16, 22, 26, 29, 30, 37, 38}, 1, 9},
                      {{20, 34, 35, 36, 42, 43, 44}, 3, 13},
                      {{27}, 0, 16},
                      {{28}, 0, 17}};
  for (const Row& row : rows) {
    if (!in_set(hw, row.hw)) continue;
    uint8_t sub[kEg + 4 + 90] = {};
    if (dbv040__01_get_endg_untertyp(key, sub, kfgr::client()) != DBV_OK || !platform::get_u32(sub, kEg)) return 11;
    const uint8_t* mac = sub + kEg + 4;
    uint8_t tt[DBX__R30601_MAC_TRANS_TAB_SIZE];
    if (dbv306__05_get_mac_tt_by_mac(mac, tt, kfgr::client()) != DBV_OK) return 11;
    uint8_t kind = row.kind;
    if (dbv047__02_set_eg_ip_soft(mac, &kind, kfgr::client()) != DBV_OK) return 11;
    tt[DBX__A30601_TYPE_OFFSET] = row.device;
    uint32_t tt_id = platform::get_u32(tt, DBX__A30601_ID_OFFSET);
    return dbv306__01_set_mactt(&tt_id, tt, kfgr::client()) == DBV_OK ? 0 : 11;
  }
  return 0;
}

// The IP data of an IP system telephone. A new MAC address must have no MAC-table entry yet; it
// replaces the IP part (keeping its IP address) and the entry's address. Another IP server
// rebuilds the entry. 0, 11, 12 (the new address has an entry), 19 (a MAC text that does not
// convert, a failed rebuild).
uint32_t ip_data_write(const uint8_t key[4], uint32_t id, const vs_voipinfo_t& given) {
  dbv_client_t* c = kfgr::client();
  vs_voipinfo_t v = given;
  kfgr_convert_status_t st{0, 0};
  uint8_t mac[6];
  if (!kfgr_macaddr_convert(st, v.mac, mac)) return 19;
  uint8_t sub[kEg + 4 + 90] = {};
  if (dbv040__01_get_endg_untertyp(key, sub, c) != DBV_OK || !platform::get_u32(sub, kEg)) return 11;
  uint8_t part[DBX__R04701_ENDG_IP_SIZE];
  std::memcpy(part, sub + kEg + 4, sizeof part);
  // Found word at 0, the entry at 4 and, when found, its IP server behind it.
  uint8_t entry[4 + DBX__R30601_MAC_TRANS_TAB_SIZE + DBX__R30701_IP_SERVER_SIZE] = {};
  if (dbv306__01_get_mactt_ass_ipserv(part, entry, c) != DBV_OK) return 11;
  uint8_t* tt = entry + 4;
  const uint32_t server = platform::get_u32(entry, 0)
                              ? platform::get_u32(entry, 4 + DBX__R30601_MAC_TRANS_TAB_SIZE + DBX__A30701_ID_OFFSET)
                              : 0;
  const bool new_mac = std::memcmp(part, mac, 6) != 0;
  if (new_mac) {
    uint8_t other[DBX__R30601_MAC_TRANS_TAB_SIZE];
    uint32_t r = dbv306__05_get_mac_tt_by_mac(mac, other, c);
    if (r == DBV_OK) return 12;
    if (r != DBV_NOT_FOUND) return 11;
    uint8_t image[4 + DBX__R04701_ENDG_IP_SIZE];
    std::memcpy(image, key, 4);
    std::memcpy(image + 4, part, sizeof part);
    std::memcpy(image + 4, mac, 6);
    if (dbv040__02_del_eg_utyp(key, c) != DBV_OK || dbv047__01_crt_endg_ip(image, c) != DBV_OK) return 11;
  }
  if (platform::get_u32(v.ncid.id, 0) != server) {
    vs_macaddr_t old_text{};
    kfgr_convert_status_t to_text{1, 0};
    if (!kfgr_macaddr_convert(to_text, old_text, part)) return 19;
    kfgr_status_t s;
    if (!kfgr_mactt_delete(s, old_text)) return 19;
    char ip_text[16] = {};
    if (!kfgr_ipaddr_convert(to_text, ip_text, part + 6)) return 19;
    std::memcpy(v.ipaddr.ipaddr, ip_text, sizeof ip_text);
    v.hwtyp = static_cast<vs_iphwtyp_t>(tt[DBX__A30601_TYPE_OFFSET]);
    platform::put_u32(v.refid.id, 0, id);
    return kfgr_mactt_create(s, v) ? 0 : 19;
  }
  if (!new_mac) return 0;
  std::memcpy(tt + DBX__A30601_MAC_ADDRESS_OFFSET, mac, 6);
  uint32_t tt_id = platform::get_u32(tt, DBX__A30601_ID_OFFSET);
  return dbv306__01_set_mactt(&tt_id, tt, c) == DBV_OK ? 0 : 11;
}

// A new presented number on the keys: every key of stored type 12, and the first of type 1.
uint32_t clip_keys_write(const uint8_t key[4], const char clip[5]) {
  uint8_t numbers[40];
  uint32_t count = 0;
  if (!kfgr_eg_taste_pos_list(key, numbers, &count)) return 11;
  for (uint32_t i = 0; i < count && i < 40; ++i) {
    uint8_t pos[5] = {key[0], key[1], key[2], key[3], numbers[i]};
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(pos, t, kfgr::client()) != DBV_OK) return 11;
    const uint8_t type = t[DBX__A04101_TYP_OFFSET];
    if (type != 12 && type != 1) continue;
    if (kfgr_taste_attr_set_all(DBX__C04101_REACT, pos, DBX__A04101_ID_RNR, clip, 5) != 0) return 11;
    if (type == 1) break;
  }
  return 0;
}

// Access code and identity of a handset (second generation): written when they change; the
// subscription starts again.
uint32_t dect_write(const uint8_t key[4], uint32_t type, const vs_eginfodect2_t& d) {
  if (!in_set(type, {9, 10, 11, 25, 26, 27, 30, 31, 32, 33, 39})) return 0;
  uint8_t sub[kEg + 4 + 90] = {};
  if (dbv040__01_get_endg_untertyp(key, sub, kfgr::client()) != DBV_OK || !platform::get_u32(sub, kEg)) return 11;
  uint8_t* pp = sub + kEg + 4;
  if (kfgr_anlage_dect_kind_get() == 1) return 0;  // first-generation handsets keep their data here
  bool changed = false;
  if (d.ac.ac[0] && std::memcmp(d.ac.ac, pp + DBX__A04902_AC_OFFSET, 8) != 0) {
    if (pp[DBX__A04902_WILDCARD_OFFSET] && !d.ipui.ipui[0]) return 0;
    std::memcpy(pp + DBX__A04902_AC_OFFSET, d.ac.ac, 8);
    changed = true;
  }
  if (d.ipui.ipui[0] && std::memcmp(d.ipui.ipui, pp + DBX__A04902_IPEI_OFFSET, 14) != 0) {
    std::memcpy(pp + DBX__A04902_IPEI_OFFSET, d.ipui.ipui, 14);
    pp[DBX__A04902_WILDCARD_OFFSET] = 0;
    changed = true;
  }
  if (!changed) return 0;
  pp[DBX__A04902_SUBSCR_STATE_OFFSET] = 0;
  uint16_t nr = platform::get_u16(pp, DBX__A04902_PP_NR_OFFSET);
  return dbv049__03_set_dn2_pp(&nr, pp, kfgr::client()) == DBV_OK ? 0 : 11;
}

// The records of the number in groups 6 and 7 move with the group-1 record, so the old number
// is free again in every group it was checked in (the checks found the new one free there).
uint32_t other_groups_move(const char onum[5], const char nnum[5]) {
  char o9[9];
  number9(o9, onum, 4);
  for (uint8_t group : {6, 7}) {
    const kfgr::rec::RnrKey k(group, o9);
    uint8_t rec[DBX__R09201_RNR_SIZE];
    const uint32_t r = dbv092__01_get_rnr(k.bytes, rec, kfgr::client());
    if (r == DBV_NOT_FOUND) continue;
    if (r != DBV_OK) return 11;
    std::memset(rec + DBX__A09201_RNR_OFFSET, 0, 9);
    std::memcpy(rec + DBX__A09201_RNR_OFFSET, nnum, strnlen(nnum, 4));
    if (dbv092__01_set_rnr(k.bytes, rec, kfgr::client()) != DBV_OK) return 11;
  }
  return 0;
}

// Writes the record fields of the interface record (steps after the number change).
uint32_t record_write_write(const vs_eginfo2_t& nw, const vs_eginfo2_t& old) {
  const uint32_t id = id_of(nw.egid);
  uint8_t eg[kEg];
  uint32_t r = read_by_id(id, eg);
  if (r == DBV_NOT_FOUND) return 20;
  if (r != DBV_OK) return 11;
  const uint8_t* key = eg + kKeyAt;
  const bool in_ring = platform::get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET) != 0;
  char onum[5] = {}, nnum[5] = {}, nclip[5] = {};
  std::memcpy(onum, old.rnr.tlnrnr, strnlen(old.rnr.tlnrnr, 4));
  std::memcpy(nnum, nw.rnr.tlnrnr, strnlen(nw.rnr.tlnrnr, 4));
  std::memcpy(nclip, nw.clip.tlnrnr, strnlen(nw.clip.tlnrnr, 4));
  if (!nclip[0]) std::memcpy(nclip, nnum, 5);
  int box = 0;
  {
    char k9[9];
    number9(k9, onum, 4);
    const kfgr::rec::RnrKey k(1, k9);
    uint8_t b[4 + 116] = {};
    uint32_t rr = dbv092__20_get_rnr_ass_ivmbox(k.bytes, b, kfgr::client());
    if (rr != DBV_OK && rr != DBV_NOT_FOUND) return 11;
    if (rr == DBV_OK && platform::get_u32(b, 0)) {
      uint8_t rec[DBX__R09201_RNR_SIZE];
      if (dbv092__01_get_rnr(k.bytes, rec, kfgr::client()) != DBV_OK) return 11;
      box = platform::get_u32(b, 4 + 12) == platform::get_u32(rec, DBX__A09201_ID_OFFSET);
    }
  }
  if (std::memcmp(onum, nnum, 4) != 0) {
    bool join = false;
    uint32_t join_key = 0;
    for (uint32_t group : {1u, 6u, 7u}) {
      kfgr_rnp_check_t check;
      switch (kfgr_rnp_check(check, nnum, group, 1)) {
        case 0: return 12;
        case 1:
          if (!in_ring && box) return 355;
          break;
        case 2: {
          const uint8_t* rec = check.record;
          uint8_t g = rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET], owner = rec[DBX__A09201_RNR_BEW_ERG_OFFSET];
          if (g == 1) {
            if (rec[DBX__A09201_RNR_TYP_OFFSET] == 2) return 459;
            if (!join_key) join_key = call_key_of(nnum);
            if (!join_key) return 309;
            join = true;
            if (box) return 142;
          } else if (owner == 2) {
            if (!join) return 309;
            if (box) return 142;
          } else if ((owner >= 4 && owner <= 7) || (owner >= 11 && owner <= 13)) {
            return 319;
          } else {
            return 309;
          }
          break;
        }
        case 3: return 108;
        case 4: return 107;
        default: return 11;
      }
    }
    // A member of a parallel connection that is given a number leaves the connection: the other
    // members keep theirs. Joining another connection goes through a free number of its own.
    if (in_ring) {
      char own[5] = {};
      if (join) {
        auto free_number = kfgr_rnr_find_free_all("100");
        if (!free_number.ok) return free_number.errorinfo.code ? free_number.errorinfo.code : 11;
        std::memcpy(own, free_number.value.text, strnlen(free_number.value.text, 4));
      } else {
        std::memcpy(own, nnum, 5);
      }
      if (uint32_t st = parallel_leave(id, own)) return st;
      if (join) {
        rnrtab_forget(own);
        return parallel_join(join_key, id);
      }
    } else if (join) {
      return parallel_join(join_key, id);
    } else {
      // The number moves with the terminal.
      auto moved = kfgr_rnr_assign(onum, nnum, old.egtyp == 2 ? 1 : 2, nclip);
      if (!moved.ok) return moved.errorinfo.code;
      if (uint32_t st = other_groups_move(onum, nnum)) return st;
      rnrtab_forget(onum);
      kfgr_rnrtab_add(nnum, 1);
      kfgr_rnrtab_add_terminal(nnum, eg[DBX__A04001_TYP_OFFSET], eg[DBX__A04001_HW_EG_TYP_OFFSET]);
    }
    if (read_by_id(id, eg) != DBV_OK) return 11;
  } else if (std::memcmp(old.clip.tlnrnr, nw.clip.tlnrnr, 4) != 0 && old.egtyp == 2) {
    uint8_t k5[5] = {key[0], key[1], key[2], key[3], 0};
    if (kfgr_eg_attr_set_all(DBX__C04001_REAC, k5, DBX__A04001_ID_RNR, nclip, kfgr::client(), 5) != 0) return 11;
  } else if (std::memcmp(old.clip.tlnrnr, nw.clip.tlnrnr, 4) != 0) {
    if (uint32_t st = clip_keys_write(key, nclip)) return st;
  }
  char name[17] = {};
  std::memcpy(name, nw.username.tlnname, 16);
  if (!kfgr_tbe_rnr_update(nnum, name)) return 11;

  if (nw.flags & 0x10000) {
    if (uint32_t st = ip_data_write(key, id, nw.voipinfo)) return st;
  }
  if (nw.egtyp == 20 && (in_set(nw.egtyphw, {9, 11, 15, 16, 20, 22}) || (nw.egtyphw >= 26 && nw.egtyphw <= 44))) {
    if (uint32_t st = ip_client_kind_write(key, nw.egtyphw)) return st;
  }
  if (nw.flags & 0x800) {
    if (uint32_t st = dect_write(key, nw.egtyp, nw.eginfodect2)) return st;
  }
  uint32_t type = nw.egtyp;
  eg[DBX__A04001_TYP_OFFSET] = static_cast<uint8_t>(type >= 34 && type <= 38 ? 13 : type);
  eg[DBX__A04001_HW_EG_TYP_OFFSET] = stored_hw_of(type, nw.egtyphw);
  std::memset(eg + DBX__A04001_RNR_OFFSET, 0, 5);
  std::memcpy(eg + DBX__A04001_RNR_OFFSET, nnum, 4);
  std::memset(eg + DBX__A04001_ID_RNR_OFFSET, 0, 5);
  std::memcpy(eg + DBX__A04001_ID_RNR_OFFSET, nclip, 4);
  uint16_t option = platform::get_u16(eg, DBX__A04001_BEISTELLUNG_SOLL_OFFSET);
  option = static_cast<uint16_t>(option & ~0x3E00u);
  option = static_cast<uint16_t>(option | (nw.adapter & 0x0E00u));
  uint32_t hw = nw.egtyphw;
  if ((nw.adapter & 0x3000u) == 0x1000u && in_set(hw, {25, 28, 38, 41, 44})) option |= 0x1000;
  if ((nw.adapter & 0x3000u) == 0x2000u && in_set(hw, {24, 25, 27, 28, 37, 38, 40, 41, 43, 44})) option |= 0x2000;
  platform::put_u16(eg, DBX__A04001_BEISTELLUNG_SOLL_OFFSET, option);
  if (uint32_t w = kfgr_endg_chain_update(key, eg)) return w == 2 ? 20 : 11;
  // The keys of a changed layout come into being (empty function keys where nothing is yet).
  if (nw.egtyphw != 7 && nw.egtyphw != 10) {
    const kfgr_tasten_layout_t layout = kfgr_tasten_layout_get(eg[DBX__A04001_HW_EG_TYP_OFFSET], nw.adapter);
    const std::vector<uint8_t> numbers(layout.numbers, layout.numbers + layout.count);  // a shared table
    for (uint8_t n : numbers) {
      vs_taid_get_arg_t arg{};
      arg.egid = nw.egid;
      arg.pos = n;
      auto made = kfgr__vs_taid_get(arg);
      if (!made.ok) return made.errorinfo.code ? made.errorinfo.code : 11;
    }
  }
  if (nw.status.btzus == VS_BTZUS_GESPERRT && !kfgr_serv_anfo_set({1, 4, id})) return 11;
  if (nw.status.btzus == VS_BTZUS_NICHT_GESPERRT && !kfgr_serv_anfo_set({0, 4, id})) return 11;
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  if (dbv013__01_get_anschluss(key, port, kfgr::client()) != DBV_OK) return 11;
  if (old.egtyp == 2) port[DBX__A01301_PROT_STD_OFFSET] = static_cast<uint8_t>(nw.protokoll);
  uint8_t variant = 0;
  switch (type) {
    case 15: variant = 8; break;
    case 34: variant = 1; break;
    case 35: variant = 2; break;
    case 36: variant = 3; break;
    case 37: variant = 4; break;
    case 38: variant = 5; break;
    default: break;
  }
  port[DBX__A01301_DIP_SWITCH_OFFSET] = variant;
  if (dbv013__01_set_anschluss(key, port, kfgr::client()) != DBV_OK) return 11;
  // The number tables of the large-display and display telephones follow a new hardware type.
  if (nw.egtyphw != old.egtyphw) {
    const std::initializer_list<uint32_t> large = {6, 9, 25, 28, 30, 33, 36, 38, 41, 44};
    if (in_set(old.egtyphw, large)) kfgr_rnrtab_remove(nnum, 18);
    if (in_set(nw.egtyphw, large)) kfgr_rnrtab_add(nnum, 18);
    const uint32_t h = nw.egtyphw;
    if (in_set(old.egtyphw, {0, 15, 16, 20}) && ((h >= 2 && h <= 6) || (h >= 22 && h <= 26) || (h >= 29 && h <= 44)))
      kfgr_rnrtab_add(nnum, 16);
  }
  return 0;
}

}  // namespace

kfgr_result_t<vs_eginfo2_t> kfgr__vs_eginfo2_set(vs_eginfo2_t info) {
  auto first = kfgr__vs_eginfo2_get(info.egid);
  if (!first.ok) return first;
  const vs_eginfo2_t old = first.value;  // nested reads reuse the shared result
  if (old.egtyp == 18) return first;
  kfgr_result_t<vs_eginfo2_t> r;
  if (info.egtyp != old.egtyp && !type_change_allowed(old.egtyp, info.egtyp))
    return kfgr_status_set_error(r, 12), r;
  if (!info.rnr.tlnrnr[0]) return kfgr_status_set_error(r, 12), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  uint32_t st = record_write_write(info, old);
  if (st == 0 && tx.commit() != DBV_OK) st = 11;
  if (st) {
    tx.abort();
    kfgr_eg_counters_forget();
    return kfgr_status_set_error(r, st), r;
  }
  return kfgr__vs_eginfo2_get(info.egid);
}
