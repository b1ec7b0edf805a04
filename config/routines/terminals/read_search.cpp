// Terminals: the interface record of a terminal, read by id, by call number and by port, and
// the terminal search.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"
#include "platform/handles.h"
#include "records.h"

namespace {

using platform::get_u16;
using platform::get_u32;

constexpr uint32_t kSearchBatch = 20;
constexpr uint32_t kStatusInvalidCookie = 27;

uint32_t read_search_id_of(const vs_id_t& id) { return get_u32(id.id, 0); }
void put_id(vs_id_t& id, uint32_t value) { platform::put_u32(id.id, 0, value); }

bool read_search_is_controller(uint8_t module_type) {
  return module_type == 1 || module_type == 23 || module_type == 24 || module_type == 35;
}

bool is_dect_handset(uint8_t t) {
  return (t >= 9 && t <= 12) || (t >= 25 && t <= 27) || (t >= 30 && t <= 33) || t == 39;
}

// Hardware type shown for a stored hardware type H and IP client kind K; *ip_hw receives the
// IP hardware type where the table names one (else it is left alone).
uint32_t hardware_type(uint8_t h, uint8_t k, int32_t* ip_hw) {
  struct Row {
    uint8_t stored;
    int16_t type[4];   // K = 0, 1, 2, 3
    int16_t iphw[4];   // -1: keep
  };
  static const Row rows[] = {
      {0, {0, 16, 15, 20}, {-1, -1, -1, -1}},   {9, {9, 30, 33, 36}, {2, 20, 23, 26}},
      {11, {11, 29, 32, 35}, {1, 19, 22, 25}},  {22, {0, 22, 31, 34}, {0, 18, 21, 24}},
      {26, {0, 26, 39, 42}, {0, 27, 30, 33}},   {27, {27, 37, 40, 43}, {16, 28, 31, 34}},
      {28, {28, 38, 41, 44}, {17, 29, 32, 35}},
  };
  if (h == 13) return 12;
  if (h == 19) return 18;
  if (k > 3) k = 0;
  for (const Row& r : rows)
    if (r.stored == h) {
      if (r.iphw[k] >= 0) *ip_hw = r.iphw[k];
      return static_cast<uint32_t>(r.type[k]);
    }
  return h;
}

// Number key text of a stored 5-character number: 9 characters, zero-filled.
void read_search_number_key(char out[9], const uint8_t* stored, size_t width) {
  std::memset(out, 0, 9);
  std::memcpy(out, stored, strnlen(reinterpret_cast<const char*>(stored), width));
}

kfgr_result_t<vs_eginfo2_t> g_read;

// The user name of terminal record `eg`: the name of its own number (left alone when it has none).
void read_search_user_name_of(const uint8_t* eg, vs_tlnname_t& out) {
  char number[9];
  read_search_number_key(number, eg + DBX__A04001_RNR_OFFSET, 5);
  // Found word at 0, the name's record at 4.
  uint8_t name[4 + DBX__R09101_TBUCH_SIZE];
  if (dbv091__01_get_name_ass_rnr(kfgr::rec::RnrKey(1, number).bytes, name, kfgr::client()) == DBV_OK &&
      get_u32(name, 0))
    std::memcpy(out.tlnname, name + 4 + DBX__A09101_TB_NAME_OFFSET, 16);
}

uint32_t read_terminal(uint32_t egid, vs_eginfo2_t& e) {
  std::memset(&e, 0, sizeof(e));
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK) return 20;
  const uint8_t* key = eg + DBX__A04001_RAHMENNR_OFFSET;  // frame, slot, port, part
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  if (dbv012__01_get_baugruppe(key, module, kfgr::client()) != DBV_OK) return 11;
  uint8_t type = eg[DBX__A04001_TYP_OFFSET];
  uint8_t port = key[2];
  uint32_t annr = read_search_is_controller(module[DBX__A01201_TYP_OFFSET]) ? kfgr_egtyphw_map(type, port) : port;

  put_id(e.egid, get_u32(eg, DBX__A04001_ID_OFFSET));
  put_id(e.bgid, get_u32(module, DBX__A01201_ID_OFFSET));
  std::memcpy(e.rnr.tlnrnr, eg + DBX__A04001_RNR_OFFSET, 4);
  if (type == 18) {  // music on hold: the essentials only
    e.annr = port;
    e.egtyp = static_cast<vs_egtyp_t>(18);
    e.status.btzus = VS_BTZUS_NICHT_GESPERRT;
    e.flags = 0xFBFF;
    return 0;
  }

  read_search_user_name_of(eg, e.username);

  uint32_t tenant = kfgr_eg_firma_get(key);

  // The terminal at 0, the count of sub-type records at 180 and the first one at 184.
  constexpr size_t kSubtypeCount = DBX__R04001_ENDGERAET_SIZE, kSubtype = kSubtypeCount + 4;
  uint8_t subtype[kSubtype + 90];
  auto read_subtype = [&]() {
    return dbv040__01_get_endg_untertyp(key, subtype, kfgr::client()) == DBV_OK && get_u32(subtype, kSubtypeCount);
  };
  uint8_t client_kind = 0;
  if (is_dect_handset(type)) {
    if (!read_subtype()) return 11;
    const uint8_t* dect = subtype + kSubtype;
    if (kfgr_anlage_dect_kind_get() == 1) {
      e.eginfodect2.ppnr = get_u16(dect, 0);
      std::memcpy(e.eginfodect2.ipui.ipui, dect + 38, 14);
      std::memcpy(e.eginfodect2.ac.ac, dect + 2, 8);
      e.eginfodect2.ppstate = VS_PPSTATE_NONE;
      e.eginfodect2.flags = 7;
    } else {
      e.eginfodect2.ppnr = get_u16(dect, 0);
      std::memcpy(e.eginfodect2.ipui.ipui, dect + 70, 14);
      std::memcpy(e.eginfodect2.ac.ac, dect + 2, 8);
      e.eginfodect2.portnr = dect[84];
      switch (dect[88]) {
        case 0: e.eginfodect2.ppstate = VS_PPSTATE_UNSUBSCRIBED; break;
        case 1: e.eginfodect2.ppstate = VS_PPSTATE_SUBSCRIBED; break;
        case 2: e.eginfodect2.ppstate = VS_PPSTATE_CONFIRMED; break;
        default: e.eginfodect2.ppstate = VS_PPSTATE_NONE; break;
      }
      e.eginfodect2.flags = 31;
    }
  } else if (type == 20) {
    if (!read_subtype()) return 11;
    uint8_t* ip = subtype + kSubtype;
    kfgr_convert_status_t to_text{1, 0};
    char text[16] = {};
    if (!kfgr_ipaddr_convert(to_text, text, ip + 6)) return 11;
    std::memcpy(e.voipinfo.ipaddr.ipaddr, text, sizeof(text));
    if (!kfgr_macaddr_convert(to_text, e.voipinfo.mac, ip)) return 11;
    client_kind = ip[11];
    // The device's entry in the MAC table gives its hardware type, owner and IP server.
    // Found word at 0, the entry at 4 and, when found, its IP server behind it.
    uint8_t entry[4 + DBX__R30601_MAC_TRANS_TAB_SIZE + DBX__R30701_IP_SERVER_SIZE];
    if (dbv306__01_get_mactt_ass_ipserv(ip, entry, kfgr::client()) == DBV_OK) {
      e.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(entry[4 + DBX__A30601_TYPE_OFFSET]);
      put_id(e.voipinfo.refid, get_u32(entry, 4 + DBX__A30601_OBJECT_ID_OFFSET));
      if (get_u32(entry, 0))
        put_id(e.voipinfo.ncid, get_u32(entry, 4 + DBX__R30601_MAC_TRANS_TAB_SIZE + DBX__A30701_ID_OFFSET));
    }
  }

  put_id(e.faid, tenant);
  e.egtyp = static_cast<vs_egtyp_t>(type);
  int32_t ip_hw = e.voipinfo.hwtyp;
  e.egtyphw = static_cast<vs_egtyphw_t>(hardware_type(eg[DBX__A04001_HW_EG_TYP_OFFSET], client_kind, &ip_hw));
  if (type == 20) e.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(ip_hw);

  uint16_t option = get_u16(eg, DBX__A04001_BEISTELLUNG_SOLL_OFFSET);
  uint32_t adapter = option & 0x0E00u;
  switch (option & 0x3000u) {
    case 0x0000: case 0x1000: adapter |= 0x1000u; break;
    case 0x2000: adapter |= 0x2000u; break;
    default: break;
  }
  e.adapter = adapter;
  e.status.btzus = static_cast<vs_btzus_t>(
      kfgr_btzus_map(eg[DBX__A04001_SERVICE_ANFO_OFFSET], eg[DBX__A04001_BT_ZUSTAND_OFFSET]));
  e.status.vtzus = static_cast<vs_vtzus_t>(static_cast<int8_t>(eg[DBX__A04001_VT_BELZUSTAND_OFFSET]));
  std::memcpy(e.clip.tlnrnr, eg + DBX__A04001_ID_RNR_OFFSET, 4);
  e.rea.r = key[0];
  e.rea.e = key[1];
  e.rea.a = annr;
  e.annr = annr;

  uint8_t port_rec[DBX__R01301_ANSCHLUSS_SIZE];
  if (dbv013__01_get_anschluss(key, port_rec, kfgr::client()) != DBV_OK) return 11;
  if (type == 2) {
    e.protokoll = static_cast<vs_protokoll_t>(port_rec[DBX__A01301_PROT_STD_OFFSET]);
  } else if (type == 1) {
    e.eid = static_cast<uint32_t>(key[3]) - 3;
  } else if (type == 13 || type == 15 || type == 40 || type == 41) {
    uint8_t sub = port_rec[DBX__A01301_DIP_SWITCH_OFFSET];
    if (sub >= 1 && sub <= 5) e.egtyp = static_cast<vs_egtyp_t>(33 + sub);
  } else if (type == 20) {
    e.flags |= 0x10000u;
  }
  e.flags |= 0xFBFFu;
  return 0;
}

// ---- search cursors ----------------------------------------------------------------------

struct ReadSearchCursor {
  uint32_t first;
  uint32_t mask;
  int32_t teamtlntyp;
  uint32_t teamid;
  uint32_t last_id;  // next blocks: the last terminal id examined (team search: list position)
  uint32_t handle;   // the block's checked handle, as the cookie carries it
};

ReadSearchCursor g_all_begin, g_all_next, g_team_begin, g_team_next;
uint8_t g_read_search_cookie_bytes[4];
vs_eginfo2_t g_batch[kSearchBatch];

ReadSearchCursor* cursor_block(ReadSearchCursor& c) {
  if (!c.handle) c.handle = platform::handle_register(&c, sizeof(c), platform::HandleKind::SearchCursor);
  return &c;
}

vs_cookie_t make_cookie(ReadSearchCursor& c) {
  cursor_block(c);
  platform::put_u32(g_read_search_cookie_bytes, 0, c.handle);
  vs_cookie_t cookie{};
  cookie.cookie.cookie_len = sizeof(g_read_search_cookie_bytes);
  cookie.cookie.cookie_val = reinterpret_cast<char*>(g_read_search_cookie_bytes);
  return cookie;
}

// The cursor block a cookie names, or null when it names no live terminal search.
ReadSearchCursor* resolve_cookie(const vs_cookie_t& cookie) {
  if (cookie.cookie.cookie_len != 4 || !cookie.cookie.cookie_val) return nullptr;
  uint32_t h = get_u32(cookie.cookie.cookie_val, 0);
  void* p = platform::handle_resolve(h, platform::HandleKind::SearchCursor);
  for (ReadSearchCursor* c : {&g_all_begin, &g_all_next, &g_team_begin, &g_team_next})
    if (p == c && c->handle == h) return c;
  return nullptr;
}

kfgr_result_t<vs_egsearchinfo2listinfo_t> g_read_search_next;

uint32_t next_all(ReadSearchCursor& from, uint32_t batch, uint32_t& placed) {
  ReadSearchCursor& next = *cursor_block(g_all_next);
  uint32_t after = from.first ? 0 : from.last_id;
  next = ReadSearchCursor{0, from.mask, from.teamtlntyp, from.teamid, after, next.handle};
  placed = 0;
  if (batch == 0) return 0;
  static uint8_t list[12 + kSearchBatch * 8];
  // A batch of only parallel main records hands out nothing; an empty answer would read as the
  // end of the search, so the search goes on until it has terminals or the terminals end.
  for (;;) {
    std::memset(list, 0, sizeof(list));
    platform::put_u16(list, 0, static_cast<uint16_t>(12 + batch * 8));
    uint32_t res = dbv040__01_dld_eg_keys1(&after, list, static_cast<int32_t>(batch), after ? 1 : 0, kfgr::client());
    if (res == DBV_NOT_FOUND) return 0;
    if (res != DBV_OK) return 11;
    uint32_t count = get_u32(list, 4);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t id = get_u32(list, 12 + i * 8);
      after = id;
      next.last_id = id;
      // Parts of a parallel connection are no terminals of their own.
      uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
      if (dbv040__01_get_endgeraet_by_id(&id, eg, kfgr::client()) == DBV_OK && eg[DBX__A04001_TYP_OFFSET] == 24)
        continue;
      vs_eginfo2_t e;
      if (uint32_t st = read_terminal(id, e)) return st;
      g_batch[placed++] = e;
    }
    if (placed > 0 || count < batch) return 0;
  }
}

// Team members, read once per search: distinct terminal ids in team order, at most 30.
uint32_t g_team_ids[30];
uint32_t g_team_count;

uint32_t next_team(ReadSearchCursor& from, uint32_t batch, uint32_t& placed) {
  ReadSearchCursor& next = *cursor_block(g_team_next);
  placed = 0;
  if (from.first) {
    g_team_count = 0;
    // Memberships in team order, 12 bytes each: the membership record (its kind at 1) and the
    // terminal's id at 8.
    constexpr size_t kMember = 12;
    uint8_t list[16 + 30 * kMember] = {};
    platform::put_u16(list, 0, sizeof(list));
    if (dbv052__04_get_team_ass_eg(&from.teamid, list, kfgr::client()) != DBV_OK) return 11;
    uint32_t count = get_u32(list, 8);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* m = list + 16 + i * kMember;
      uint32_t egid = get_u32(m, 8);
      if (from.mask == 2 && static_cast<int32_t>(m[DBX__A05101_STATUS_IM_TEAM_OFFSET]) != from.teamtlntyp) continue;
      if (std::find(g_team_ids, g_team_ids + g_team_count, egid) == g_team_ids + g_team_count)
        g_team_ids[g_team_count++] = egid;
    }
  }
  uint32_t pos = from.first ? 0 : from.last_id;
  next = ReadSearchCursor{0, from.mask, from.teamtlntyp, from.teamid, pos, next.handle};
  while (placed < batch && pos < g_team_count) {
    uint32_t id = g_team_ids[pos];
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    if (dbv040__01_get_endgeraet_by_id(&id, eg, kfgr::client()) != DBV_OK) return 20;
    // A parallel part stands for the terminal it belongs to.
    if (eg[DBX__A04001_TYP_OFFSET] == 24) id = get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET);
    vs_eginfo2_t e;
    if (uint32_t st = read_terminal(id, e)) return st;
    g_batch[placed++] = e;
    next.last_id = ++pos;
  }
  return 0;
}

}  // namespace

namespace kfgr {
void eg_reset() {
  g_team_count = 0;
  for (ReadSearchCursor* c : {&g_all_begin, &g_all_next, &g_team_begin, &g_team_next}) {
    if (c->handle) platform::handle_release(c->handle);
    *c = ReadSearchCursor{};
  }
}
}  // namespace kfgr

namespace {
// The user name of the terminal at `key` (a terminal's or key's position) into r.
void read_search_owner_user_name(const uint8_t* key, kfgr_result_t<vs_tlnname_t>& r) {
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet(key, eg, kfgr::client()) != DBV_OK) return static_cast<void>(kfgr_status_set_error(r, 11));
  if (eg[DBX__A04001_TYP_OFFSET] != 18) read_search_user_name_of(eg, r.value);  // music on hold has no user
}
}  // namespace

kfgr_result_t<vs_tlnname_t> kfgr_rnr_username_get(const char* number) {
  kfgr_result_t<vs_tlnname_t> r;
  uint8_t key[4];
  uint32_t found = 0;
  if (!kfgr_rnr_owner_get(1, number, key, &found)) return kfgr_status_set_error(r, 11), r;
  if (found) read_search_owner_user_name(key, r);
  return r;
}

kfgr_result_t<vs_tlnname_t> kfgr_rnr_username_get(const char* number, uint8_t kind) {
  if (kind != 2) return kfgr_rnr_username_get(number);
  kfgr_result_t<vs_tlnname_t> r;
  char digits[9] = {};
  std::memcpy(digits, number, strnlen(number, 8));
  // Found word at 0, the key's position at 4 (it begins with its terminal's).
  uint8_t owner[12] = {};
  if (dbv092__05_get_rnr_ass_taste(kfgr::rec::RnrKey(1, digits).bytes, owner, kfgr::client()) != DBV_OK)
    return kfgr_status_set_error(r, 11), r;
  if (get_u32(owner, 0)) read_search_owner_user_name(owner + 4, r);
  return r;
}

kfgr_result_t<vs_eginfo2_t> kfgr__vs_eginfo2_get(vs_id_t egid) {
  g_read = {};
  if (uint32_t st = read_terminal(read_search_id_of(egid), g_read.value)) kfgr_status_set_error(g_read, st);
  return g_read;
}

kfgr_result_t<vs_eginfo2_t> kfgr__vs_eginfo2_find(vs_tlnrnr_t rnr) {
  kfgr_result_t<vs_eginfo2_t> r;
  char number[9] = {};
  std::memcpy(number, rnr.tlnrnr, strnlen(rnr.tlnrnr, 4));
  const kfgr::rec::RnrKey key(1, number);
  uint8_t rec[DBX__R09201_RNR_SIZE];
  uint32_t res = dbv092__01_get_rnr(key.bytes, rec, kfgr::client());
  if (res == DBV_NOT_FOUND) return static_cast<void>(kfgr_status_set_error(r, 12)), r;
  if (res != DBV_OK) return static_cast<void>(kfgr_status_set_error(r, 11)), r;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  switch (rec[DBX__A09201_RNR_BEW_ERG_OFFSET]) {
    case 1: {
      // Found word at 0, the terminal's key at 4.
      uint8_t owner[8] = {};
      if (dbv092__04_get_rnr_ass_eg(key.bytes, owner, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 11), r;
      if (!get_u32(owner, 0)) return kfgr_status_set_error(r, 20), r;
      if (dbv040__01_get_endgeraet(owner + 4, eg, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 11), r;
      break;
    }
    case 2: {
      // Found word at 0, the key's position at 4.
      uint8_t owner[12] = {};
      if (dbv092__05_get_rnr_ass_taste(key.bytes, owner, kfgr::client()) != DBV_OK || !get_u32(owner, 0))
        return kfgr_status_set_error(r, 11), r;
      uint8_t taste[DBX__R04101_TASTE_SIZE];
      if (dbv041__01_get_taste(owner + 4, taste, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 11), r;
      if (taste[DBX__A04101_TYP_OFFSET] != 1) return kfgr_status_set_error(r, 143), r;
      if (dbv040__01_get_endgeraet(owner + 4, eg, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 11), r;
      break;
    }
    default:
      return kfgr_status_set_error(r, 12), r;
  }
  if (eg[DBX__A04001_TYP_OFFSET] == 24) {
    uint32_t main_id = get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET);
    if (dbv040__01_get_endgeraet_by_id(&main_id, eg, kfgr::client()) != DBV_OK)
      return kfgr_status_set_error(r, 11), r;
  }
  vs_id_t id{};
  put_id(id, get_u32(eg, DBX__A04001_ID_OFFSET));
  return kfgr__vs_eginfo2_get(id);
}

kfgr_result_t<vs_eginfo2list_t> kfgr__vs_eginfo2list_get(vs_id_t bgid, uint32_t annr) {
  static vs_eginfo2_t items[68];
  kfgr_result_t<vs_eginfo2list_t> r;
  r.value.vs_eginfo2list_t_val = items;
  uint32_t module_id = read_search_id_of(bgid);
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  if (dbv012__01_get_baugruppe_by_id(&module_id, module, kfgr::client()) != DBV_OK)
    return kfgr_status_set_error(r, 16), r;
  uint8_t port = static_cast<uint8_t>(annr);
  if (read_search_is_controller(module[DBX__A01201_TYP_OFFSET])) {
    if (annr <= 4) return r;
    port = kfgr_egtyp_map(port);
  }
  if (annr > 0xFF) return r;  // no such port
  uint8_t key[3] = {module[DBX__A01201_RAHMENNR_OFFSET], module[DBX__A01201_EINBAUPLATZ_OFFSET], port};
  static uint8_t block[300];
  std::memset(block, 0, sizeof(block));
  platform::put_u16(block, 0, sizeof(block));
  uint32_t res = dbv013__01_get_anschl_ass_eg_l(key, block, kfgr::client());
  if (res == DBV_NOT_FOUND) return r;
  if (res != DBV_OK) return kfgr_status_set_error(r, 11), r;
  uint32_t delivered = get_u32(block, 8), offset = get_u32(block, 12);
  uint32_t n = 0;
  for (uint32_t i = 0; i < delivered && n < std::size(items) && offset + 4 * (i + 1) <= sizeof(block); ++i) {
    vs_eginfo2_t e;
    if (read_terminal(get_u32(block, offset + 4 * i), e) == 0) items[n++] = e;
  }
  r.value.vs_eginfo2list_t_len = n;
  return r;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_egsearch_begin(vs_egsearchfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  ReadSearchCursor& c = filter.egsearchmask == 0 ? g_all_begin : g_team_begin;
  cursor_block(c);
  c = ReadSearchCursor{1, filter.egsearchmask, static_cast<int32_t>(filter.teamtlntyp), read_search_id_of(filter.teamid), 0, c.handle};
  r.value = make_cookie(c);
  return r;
}

kfgr_result_t<vs_egsearchinfo2listinfo_t> kfgr__vs_egsearch_next2(vs_egsearch_next2_arg_t arg) {
  g_read_search_next = {};
  std::memset(g_batch, 0, sizeof(g_batch));
  g_read_search_next.value.eginfo2list.vs_eginfo2list_t_val = g_batch;
  ReadSearchCursor* from = resolve_cookie(arg.cookie);
  if (!from) return kfgr_status_set_error(g_read_search_next, kStatusInvalidCookie), g_read_search_next;
  if (arg.n > 1000) return kfgr_status_set_error(g_read_search_next, 12), g_read_search_next;
  uint32_t batch = std::min<uint32_t>(arg.n, kSearchBatch);
  uint32_t placed = 0;
  if (from->mask == 0) {
    if (uint32_t st = next_all(*from, batch, placed)) return kfgr_status_set_error(g_read_search_next, st), g_read_search_next;
    g_read_search_next.value.cookie = make_cookie(g_all_next);
  } else {
    if (from->mask != 1 && from->mask != 2) return kfgr_status_set_error(g_read_search_next, 12), g_read_search_next;
    if (uint32_t st = next_team(*from, batch, placed)) return kfgr_status_set_error(g_read_search_next, st), g_read_search_next;
    g_read_search_next.value.cookie = make_cookie(g_team_next);
  }
  g_read_search_next.value.eginfo2list.vs_eginfo2list_t_len = placed;
  return g_read_search_next;
}
