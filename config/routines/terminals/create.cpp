// Terminal creation: the checks, the terminal record with its part, the port, counters and
// number tables, the keys, numbers, tenant link and name, and the data part of a two-part DECT
// device; and the defaults a creation dialog starts from. One creation is one transaction.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "eg_internal.h"
#include "kfgr/keys.h"

namespace {

using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;
using namespace kfgr::eg;

// The stored ports of a controller module that carry DECT handsets.
constexpr uint8_t kHandsetPortFirst = 132, kHandsetPortLast = 147;

bool terminals_create_in(uint32_t v, std::initializer_list<uint32_t> s) { return std::find(s.begin(), s.end(), v) != s.end(); }

uint8_t img8(size_t off) { return kfgr_default_u8(off); }
uint32_t img32(size_t off) {
  kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  return image ? get_u32(image->bytes, off) : 0;
}

// Where the stored terminal record takes its setting bytes from in the default image.
struct ImageByte {
  uint8_t record;
  uint16_t image;
};
constexpr ImageByte kSettings[] = {
    {48, 4964}, {49, 4968}, {50, 4972}, {51, 4976}, {52, 4980}, {53, 4988}, {54, 4992}, {55, 4996},
    {56, 5000}, {57, 5004}, {58, 5008}, {59, 5012}, {60, 5016}, {61, 5020}, {62, 5024}, {63, 5028},
    {64, 5032}, {65, 5036}, {66, 5040}, {67, 5044}, {68, 5056}, {69, 5060}, {70, 5064}, {71, 5072},
    {72, 5080}, {73, 5084}, {74, 5088}, {75, 5096}, {76, 5116}, {77, 5152}, {78, 4876}, {79, 5156},
    {80, 5160}, {83, 5164}, {84, 5168}, {85, 5148}, {86, 5172}, {90, 5178}, {91, 5180}, {92, 5181},
    {93, 5182}, {96, 5192}, {97, 5196}, {98, 5197}, {99, 5198}, {100, 5249}, {101, 5199}, {102, 5201},
    {103, 5202}, {104, 5287}, {105, 5200}, {106, 5204}, {107, 5208}, {108, 5212}, {119, 5264}, {120, 5265},
    {121, 5266}, {122, 5267}, {123, 5268}, {124, 5269}, {125, 5270}, {126, 5271}, {127, 5273}, {128, 5272},
    {129, 5274}, {133, 5052}, {134, 5048}, {136, 5157}, {137, 5283}, {138, 5284}, {139, 5285}, {141, 5076},
    {142, 5092}, {143, 5124}, {144, 5128}, {145, 5132}, {146, 5136}, {147, 5140}, {148, 5286}, {153, 5292},
    {154, 5296}, {157, 5300}, {163, 5308},
};

uint8_t stored_hw(uint32_t type, uint32_t hw) {
  switch (type) {
    case 9: return 7;
    case 10: case 11: case 12: return 8;
    case 25: return 10;
    case 26: return 12;
    case 27: return 13;
    case 30: return 14;
    case 31: return 17;
    case 32: return 18;
    case 33: return 19;
    case 39: return 21;
    case 20: return hw == 15 || hw == 16 || hw == 20 ? 0 : static_cast<uint8_t>(hw);
    default: return 0;
  }
}

uint8_t analog_variant(uint32_t type) {
  switch (type) {
    case 15: return 8;
    case 34: return 1;
    case 35: return 2;
    case 36: return 3;
    case 37: return 4;
    case 38: return 5;
    default: return 0;
  }
}

uint8_t ip_kind(uint32_t hw) {
  if (terminals_create_in(hw, {15, 31, 32, 33, 39, 40, 41})) return 2;
  if (terminals_create_in(hw, {16, 22, 26, 29, 30, 37, 38})) return 1;
  if (terminals_create_in(hw, {20, 34, 35, 36, 42, 43, 44})) return 3;
  return 0;
}

// The terminal record of a new terminal (Data model of creation).
void build_record(uint8_t* eg, uint32_t id, const char number[5], const char clip[5], uint32_t type, uint32_t hw,
                  const uint8_t key[4]) {
  std::memset(eg, 0, kEg);
  put_u32(eg, DBX__A04001_ID_OFFSET, id);
  put_u32(eg, DBX__A04001_BAUD_RATE_OFFSET, img32(5260));
  put_u32(eg, DBX__A04001_KST_OFFSET, img32(5184));
  put_u32(eg, DBX__A04001_APPL_ID_OFFSET, img32(5188));
  put_u16(eg, DBX__A04001_AKUST_REF_OFFSET, static_cast<uint16_t>(id));
  put_u16(eg, DBX__A04001_BELEGT_REF_OFFSET, static_cast<uint16_t>(id));
  std::memcpy(eg + DBX__A04001_RNR_OFFSET, number, 4);
  eg[DBX__A04001_PAR_EG_INDEX_OFFSET] = '0';
  std::memcpy(eg + DBX__A04001_ID_RNR_OFFSET, clip, 4);
  kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  if (image) {
    std::memcpy(eg + DBX__A04001_USER_PASSWORD_OFFSET, image->bytes + 5173, 4);  // with its terminator at 43
  }
  eg[DBX__A04001_TYP_OFFSET] = static_cast<uint8_t>(type >= 34 && type <= 38 ? 13 : type);
  for (const ImageByte& b : kSettings) eg[b.record] = img8(b.image);
  for (uint8_t i = 0; i < 10; ++i) eg[109 + i] = img8(5216 + 4u * i);
  put_u32(eg, 149, img32(5288));
  uint8_t b5212 = img8(5212);
  bool differs = true;
  for (size_t i = 0; i < 4; ++i) differs = differs && b5212 != img8(5288 + i);
  if (differs) eg[153] = b5212;
  if (type == 8) eg[53] = eg[60] = eg[133] = eg[163] = 1;
  if (is_analog(type)) eg[74] = 0;
  eg[82] = terminals_create_in(type, {6, 8, 15, 18, 22, 23, 27, 28, 30, 33, 35, 36, 37, 38}) ? 1 : 0;
  if (type == 20 && terminals_create_in(hw, {15, 16, 20})) eg[110] = 1;
  if (type == 29) eg[147] = 1;
  eg[DBX__A04001_HW_EG_TYP_OFFSET] = stored_hw(type, hw);
  eg[131] = 0;
  eg[132] = 1;
  put_u16(eg, 164, static_cast<uint16_t>(img32(5276)));
  eg[166] = img8(5278);
  put_u16(eg, 167, static_cast<uint16_t>(img32(5279)));
  eg[169] = img8(5281);
  std::memcpy(eg + kKeyAt, key, 4);
}

// Text of a 4-byte interface number: up to 4 characters and a terminator.
void number_text(char out[5], const char* in4) {
  std::memset(out, 0, 5);
  std::memcpy(out, in4, strnlen(in4, 4));
}

// One creation: the input, what is being made, and what was made so far.
struct Creation {
  vs_eginfo2_t in;
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  uint8_t module_type;
  uint8_t port_key[3];
  uint8_t port_kind;
  uint8_t tenant_nr;
  uint32_t number_kind;
  uint32_t parts;          // 1 or 2 (DECT device with a data part)
  uint32_t type;           // the terminal type being stored (27 first stored as 26, ...)
  uint32_t hw;
  char number[5];
  char clip[5];
  uint32_t ppnr;
  uint32_t voice_ppnr;     // handset number of the voice part (generated IPEI)
  char ipei[14];
  bool ipei_given;
  uint32_t part_nr;        // DECT port number: 0 voice, 1 data
  // Made:
  uint32_t id = 0;
  uint8_t key[4] = {};
  uint8_t index = 0;
  uint8_t adapter_key[4] = {};
};

// Creates the terminal at c.key through the view of its class; a duplicate key is a stale
// terminal with the same number and part code, which is deleted once and the create repeated.
uint32_t create_view(Creation& c, const uint8_t* image) {
  auto create = [&]() -> uint32_t {
    if (is_dect(c.type)) {
      if (kfgr_anlage_dect_kind_get() == 1) return dbv040__01_crt_endg_dect(image, kfgr::client());
      return dbv040__02_crt_endg_dect2_pp(image, kfgr::client());
    }
    if (is_analog(c.type)) return dbv040__01_crt_endg_analog(image, kfgr::client());
    if (c.type == 20) return dbv040__01_crt_endg_ip(image, kfgr::client());
    return dbv040__01_crt_endgeraet(image, kfgr::client());
  };
  uint32_t r = create();
  // Only a duplicate key (4) means a stale terminal may hold the number; any other failure of
  // the view (13 among them) is a failure, never a reason to delete a terminal.
  if (r != DBV_DUPLICATE_KEY) return r;
  uint8_t par_key[6] = {};
  std::memcpy(par_key, c.number, 5);
  par_key[5] = '0';
  uint8_t stale[kEg];
  if (dbv040__16_get_eg_by_rnr_paridx(par_key, stale, kfgr::client()) != DBV_OK) return r;
  // Only a terminal whose number no longer stands in the numbering plan is stale.
  char k9[9];
  number9(k9, c.number, 5);
  uint8_t rnr[DBX__R09201_RNR_SIZE];
  if (dbv092__01_get_rnr(kfgr::rec::RnrKey(1, k9).bytes, rnr, kfgr::client()) == DBV_OK) return r;
  kfgr_result_t<vs_bool_t> del = kfgr__vs_eg_delete(make_id(get_u32(stale, DBX__A04001_ID_OFFSET)));
  if (!del.ok) return r;
  return create();
}

// Port counting: when the port holds fewer than two counted terminals, the subrack must have a
// free port; *count_port tells the caller to count the port after the create.
uint32_t port_counting(Creation& c, bool only_type1, bool* count_port) {
  uint8_t entries[60][5];
  int32_t n = port_terminals(c.port_key, entries, 60);
  *count_port = false;
  if (n < 0) return 0;
  uint32_t counted = 0;
  for (int32_t i = 0; i < n; ++i)
    if (!only_type1 || entries[i][4] == 1) ++counted;
  if (counted < 2) {
    if (!kfgr_stab_port_free(c.port_key[0], c.port_key[1], 2)) return 14;
    *count_port = true;
  }
  return 0;
}

uint32_t access_code(Creation& c, char out[8]) {
  std::memset(out, 0, 8);
  bool given = c.in.eginfodect2.ac.ac[0] != 0;
  if (given && (kfgr_anlage_dect_kind_get() == 1 || c.ipei_given)) {
    std::memcpy(out, c.in.eginfodect2.ac.ac, 8);
    return 0;
  }
  uint16_t key = 1;
  uint8_t dect[DBX__R00103_ANLAGE_DECT_SIZE];
  if (dbv001__03_get_anlage_dect(&key, dect, kfgr::client()) == DBV_OK) {
    std::memcpy(out, dect + DBX__A00103_DECT_ACODE_OFFSET, 8);
  } else {
    put_u32(reinterpret_cast<uint8_t*>(out), 0, img32(4896));
    put_u32(reinterpret_cast<uint8_t*>(out), 4, img32(4900));
  }
  return 0;
}

// Stores the terminal record with its part (step 9 of creation). Status code or 0.
uint32_t place_and_store(Creation& c) {
  const uint8_t frame = c.port_key[0], slot = c.port_key[1];
  if (c.type == 2 ? !((c.in.protokoll >= 1 && c.in.protokoll <= 12) || c.in.protokoll == 15) : c.in.protokoll != 0)
    return 12;
  bool adapter = (c.type == 13 || c.type == 40 || c.type == 41) && c.port_kind == 5;
  if (adapter) {
    if (!kfgr_eg_adapter_find(c.port_key, &c.index, c.adapter_key)) return 12;
  } else {
    uint32_t a = kfgr_eg_index_find(c.port_key, c.module_type, static_cast<uint8_t>(c.type),
                                    c.type == 23 ? (c.in.eid == 1 ? 1 : 2) : 0, &c.index);
    if (a == 3) return 17;
    if (a == 4) return 12;
    if (a == 5) return 14;
    if (a > 2) return 19;
  }
  c.id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
  if (!c.id) return 11;
  c.key[0] = frame, c.key[1] = slot, c.key[2] = c.port_key[2], c.key[3] = c.index;

  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  if (c.type == 2) {
    if (dbv013__01_get_anschluss(c.port_key, port, kfgr::client()) != DBV_OK) return 11;
    port[DBX__A01301_PROT_STD_OFFSET] = static_cast<uint8_t>(c.in.protokoll);
    if (dbv013__01_set_anschluss(c.port_key, port, kfgr::client()) != DBV_OK) return 11;
  }

  uint8_t mac[6] = {}, ip[4] = {};
  if (c.type == 20) {
    put_u32(c.in.voipinfo.refid.id, 0, c.id);
    uint32_t ncid = id_of(c.in.voipinfo.ncid);
    uint8_t server[DBX__R30701_IP_SERVER_SIZE];
    if (dbv307__02_get_ip_server(&ncid, server, kfgr::client()) != DBV_OK ||
        server[DBX__A30701_RAHMENNR_OFFSET] != frame || server[DBX__A30701_EINBAUPLATZ_OFFSET] != slot)
      return 12;
    kfgr_convert_status_t st{0, 0};
    char ip_text[16];
    std::memcpy(ip_text, c.in.voipinfo.ipaddr.ipaddr, 16);
    ip_text[15] = 0;
    if (!kfgr_ipaddr_convert(st, ip_text, ip)) return 164;
    uint8_t tt[DBX__R30601_MAC_TRANS_TAB_SIZE];
    if (get_u32(ip, 0) != 0 && dbv306__02_get_mac_tt_by_ip(ip, tt, kfgr::client()) == DBV_OK) return 151;
    st = {0, 0};
    if (!kfgr_macaddr_convert(st, c.in.voipinfo.mac, mac)) return 148;
    if (dbv306__05_get_mac_tt_by_mac(mac, tt, kfgr::client()) == DBV_OK) return 330;
    kfgr_status_t s;
    if (!kfgr_id_required(s, c.id)) return 12;
  }

  // The record with its part behind it.
  uint8_t image[kEg + DBX__R04902_ENDG_DECT2_SIZE] = {};
  build_record(image, c.id, c.number, c.clip, c.type, c.hw, c.key);
  uint8_t* part = image + kEg;
  bool second_gen = kfgr_anlage_dect_kind_get() != 1;
  bool count_port = false;
  const bool counts_terminal = c.type != 2 && c.type != 22;
  const bool counts_port_counter =
      c.type == 1 || c.type == 20 || is_dect(c.type) || c.type == 2 || (is_analog(c.type) && !adapter);
  if (c.type == 1 || c.type == 20 || (c.type == 2 && c.port_kind != 5) || (is_analog(c.type) && !adapter)) {
    if (uint32_t st = port_counting(c, c.type == 1 && c.port_kind == 5, &count_port)) return st == 14 ? 14 : 11;
  }
  if (counts_terminal && c.type != 18 && !(c.type == 2) && !kfgr_eg_counter_check(frame, slot)) return 14;
  if (counts_port_counter && !(c.type == 2 && c.port_kind == 5) && !kfgr_eg_port_counter_check(frame, slot)) return 14;
  if (c.type == 22 && !kfgr_eg_sw_count_check()) return 14;

  if (is_analog(c.type)) {
    part[0] = img8(4872);  // authorisation of the analogue part
    part[1] = 0;
    part[2] = img8(4881);
    std::memcpy(part + 3, c.key, 4);
  } else if (c.type == 20) {
    std::memcpy(part, mac, 6);
    std::memcpy(part + 6, ip, 4);
    part[10] = 0;
    part[11] = ip_kind(c.in.egtyphw);
  } else if (is_dect(c.type)) {
    if (!kfgr_stab_capacity_check(frame, slot, 1)) return 14;
    char ac[8];
    access_code(c, ac);
    if (second_gen) {
      uint16_t nr = static_cast<uint16_t>(c.ppnr);
      uint8_t probe[32] = {};
      if (dbv049__06_get_eg_dect2_div(&nr, probe, kfgr::client()) != DBV_NOT_FOUND) return 11;
      if (c.type == 25 && !c.ipei_given) return 11;
      put_u16(part, DBX__A04902_PP_NR_OFFSET, nr);
      std::memcpy(part + DBX__A04902_AC_OFFSET, ac, 8);
      for (size_t i = 0; i < 4; ++i) put_u32(part, DBX__A04902_UAK_OFFSET + 4 * i, img32(4916 + 4 * i));
      if (c.ipei_given) {
        std::memcpy(part + DBX__A04902_IPEI_OFFSET, c.ipei, 13);
      } else {
        char gen[16];
        std::snprintf(gen, sizeof(gen), "%012u0", static_cast<unsigned>(c.voice_ppnr));
        std::memcpy(part + DBX__A04902_IPEI_OFFSET, gen, 13);
        std::memcpy(c.ipei, gen, 13);
      }
      part[DBX__A04902_PORT_NR_OFFSET] = static_cast<uint8_t>(c.part_nr);
      part[DBX__A04902_PORT_TYPE_OFFSET] = terminals_create_in(c.type, {27, 30, 33}) ? 2 : 1;
      part[DBX__A04902_PORT_ANZAHL_OFFSET] = static_cast<uint8_t>(c.parts);
      part[DBX__A04902_WILDCARD_OFFSET] = c.ipei_given ? 0 : 1;
      // The identity of a handset port may be in use once only.
      uint8_t ipei_key[15] = {};
      std::memcpy(ipei_key, part + DBX__A04902_IPEI_OFFSET, 14);
      ipei_key[14] = part[DBX__A04902_PORT_NR_OFFSET];
      uint8_t other[DBX__R04902_ENDG_DECT2_SIZE];
      uint32_t r = dbv049__05_get_eg_dect_by_ipei(ipei_key, other, kfgr::client());
      if (r == DBV_OK) return 460;
      if (r != DBV_NOT_FOUND) return 11;
    } else {
      uint16_t nr = static_cast<uint16_t>(c.ppnr);
      uint8_t probe[32] = {};
      if (dbv049__03_get_eg_dect_div(&nr, probe, kfgr::client()) != DBV_NOT_FOUND) return 11;
      size_t ac_len = strnlen(c.in.eginfodect2.ac.ac, 8);
      if (ac_len != 0 && ac_len != 8) return 12;
      put_u16(part, DBX__A04901_PP_NR_OFFSET, nr);
      std::memcpy(part + DBX__A04901_AC_OFFSET, ac, 8);
      for (size_t i = 0; i < 7; ++i) put_u32(part, 10 + 4 * i, img32(4904 + 4 * i));
      if (c.ipei_given) std::memcpy(part + DBX__A04901_IPUI_OFFSET, c.ipei, 13);
      else std::memcpy(part + DBX__A04901_IPUI_OFFSET, c.number, 4);
      uint8_t other[DBX__R04901_ENDG_DECT_SIZE];
      if (c.ipei_given) {
        uint8_t ipui[14] = {};
        std::memcpy(ipui, part + DBX__A04901_IPUI_OFFSET, 14);
        uint32_t r = dbv049__04_get_eg_dect_by_ipui(ipui, other, kfgr::client());
        if (r == DBV_OK) return 460;
        if (r != DBV_NOT_FOUND) return 11;
      }
      part[52] = img8(4932);
      part[53] = img8(4933), part[54] = img8(4934), part[55] = img8(4935);
    }
  }

  uint32_t r = create_view(c, image);
  if (r != DBV_OK) return 11;
  if (c.type == 20) {
    kfgr_status_t s;
    kfgr_mactt_delete(s, c.in.voipinfo.mac);  // a leftover entry of this address goes first
  }

  // Counters and the subrack's counts.
  if (counts_terminal && c.type != 22) kfgr_eg_count_adjust(frame, slot, 1);
  if (counts_port_counter && !(c.type == 2 && c.port_kind == 5) && !(is_analog(c.type) && adapter))
    kfgr_eg_port_count_adjust(frame, slot, 1);
  if (c.type == 22) kfgr_eg_total_adjust(1);
  if (count_port && !kfgr_stab_port_count_inc(frame, slot, 2)) return 11;
  if (is_dect(c.type)) {
    if (!kfgr_stab_item_count_inc(frame, slot, 1)) return 11;
    if (second_gen) {
      // The number marker keeps the last handset number given out.
      uint16_t marker_nr = 0xFFFF;
      uint8_t marker[DBX__R04902_ENDG_DECT2_SIZE] = {};
      put_u16(marker, DBX__A04902_PP_NR_OFFSET, marker_nr);
      marker[10] = static_cast<uint8_t>(c.ppnr >> 8);
      marker[11] = static_cast<uint8_t>(c.ppnr);
      uint8_t old[DBX__R04902_ENDG_DECT2_SIZE];
      uint32_t mr = dbv049__08_get_dn2_pp(&marker_nr, old, kfgr::client());
      if (mr == DBV_OK) mr = dbv049__03_set_dn2_pp(&marker_nr, marker, kfgr::client());
      else if (mr == DBV_NOT_FOUND) mr = dbv049__03_crt_dn2_pp(marker, kfgr::client());
      if (mr != DBV_OK) return 11;
    }
  }

  if (c.type == 20) {
    kfgr_status_t s;
    if (!kfgr_mactt_create(s, c.in.voipinfo)) {
      uint32_t code = s.errorinfo.code;
      if (code == 11) return 11;
      if (terminals_create_in(code, {12, 18, 23, 66, 148, 149, 150, 151, 161, 162, 163, 164})) return 12;
      return 19;
    }
  }
  if (adapter && dbv048__01_conn_anal_eg_to_yr50(c.key, c.adapter_key, kfgr::client()) != DBV_OK) return 11;
  if (c.type == 8) {
    uint8_t alpha[DBX__R04802_ENDG_ALPHA_SIZE + 4] = {};
    std::memcpy(alpha, c.key, 4);
    alpha[4] = 1;
    std::memcpy(alpha + 5, c.key, 4);
    if (dbv048__02_crt_endg_alpha(alpha, kfgr::client()) != DBV_OK) return 11;
  }

  // Port follow-up: analogue variant, the mixed S0 modules' first use.
  if (dbv013__01_get_anschluss(c.port_key, port, kfgr::client()) != DBV_OK) return 16;
  port[DBX__A01301_DIP_SWITCH_OFFSET] = analog_variant(c.in.egtyp);
  if ((c.module_type == 31 || c.module_type == 36) && port[kPortKind] == 0) port[kPortKind] = 4;
  if (dbv013__01_set_anschluss(c.port_key, port, kfgr::client()) != DBV_OK) return 11;
  return 0;
}

// Keys, numbers, tenant, name and request mark of the stored terminal (step 10).
uint32_t dependants_create(Creation& c) {
  if (c.type != 2) {
    if (uint32_t r = kfgr::eg::key_create(c.key, 0, 12, c.number)) return r;
    if (uint32_t r = kfgr::eg::key_create(c.key, 1, 1, c.number)) return r;
    kfgr_rnrtab_add(c.number, 1);
    if (uint32_t r = kfgr::eg::own_key_label_create(c.key, c.type)) return r;
  }
  if (!kfgr_rnr_create_linked(c.number, c.key, c.type != 2)) return 11;
  if (dbv072__01_conn_firma_to_endg(&c.tenant_nr, c.key, kfgr::client()) != DBV_OK) return 11;
  if (c.in.username.tlnname[0]) {
    vs_tbeinfo_t e{};
    e.tbemask = 14;
    e.tbetype = VS_TBETYPE_INTERN;
    std::memcpy(e.tbename.tbename, c.in.username.tlnname, 16);
    std::memcpy(e.tbedialnr.tbedialnr, c.number, 4);
    if (!kfgr__vs_tbeinfo_add(e).ok) return 11;
  }
  // The other keys of the hardware type's layout: function keys with an empty program (DECT
  // types take the hardware type of their handset).
  const uint32_t layout_hw = terminals_create_in(c.type, {9, 25, 26, 27, 30, 31, 32, 33, 39}) ? stored_hw(c.type, c.hw) : c.hw;
  if (layout_hw >= 7 && layout_hw <= 28 && !terminals_create_in(layout_hw, {8, 13, 14, 19, 22, 23, 24, 25, 26})) {
    const kfgr_tasten_layout_t layout = kfgr_tasten_layout_get(layout_hw, 0);
    const std::vector<uint8_t> numbers(layout.numbers, layout.numbers + layout.count);  // a shared table
    for (uint8_t n : numbers) {
      vs_taid_get_arg_t arg{};
      platform::put_u32(arg.egid.id, 0, c.id);
      arg.pos = n;
      auto key = kfgr__vs_taid_get(arg);
      if (!key.ok) return key.errorinfo.code ? key.errorinfo.code : 11;
    }
  }
  if (!is_virtual(c.type)) {
    if (!kfgr_serv_anfo_set({1, 4, c.id})) return 11;
  }
  if (!is_virtual(c.type) && !terminals_create_in(c.type, {27, 30, 33})) kfgr_rnrtab_add_terminal(c.number, static_cast<uint8_t>(c.type), stored_hw(c.type, c.hw));
  return 0;
}

kfgr_result_t<vs_eginfo2_t> g_terminals_create_create;

uint32_t terminals_create_create(vs_eginfo2_t input, vs_eginfo2_t& out) {
  Creation c{};
  c.in = input;
  number_text(c.number, input.rnr.tlnrnr);
  number_text(c.clip, input.clip.tlnrnr);
  if (!c.clip[0]) std::memcpy(c.clip, c.number, 5);
  uint32_t module_id = id_of(input.bgid);
  if (dbv012__01_get_baugruppe_by_id(&module_id, c.module, kfgr::client()) != DBV_OK) return 16;
  c.module_type = c.module[DBX__A01201_TYP_OFFSET];
  const uint32_t type = input.egtyp;
  uint32_t annr = input.annr;
  uint8_t port_nr;
  if (type == 28) port_nr = static_cast<uint8_t>(annr + 123);
  else if (is_controller(c.module_type)) port_nr = kfgr_egtyp_map(static_cast<uint8_t>(annr));
  else port_nr = static_cast<uint8_t>(annr);
  if (annr > 255) return 16;
  c.port_key[0] = c.module[DBX__A01201_RAHMENNR_OFFSET];
  c.port_key[1] = c.module[DBX__A01201_EINBAUPLATZ_OFFSET];
  c.port_key[2] = port_nr;
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  if (dbv013__01_get_anschluss(c.port_key, port, kfgr::client()) != DBV_OK) return 16;
  c.port_kind = port[kPortKind];

  if (type == 18) return 35;  // handled by the music path of the caller
  if (terminals_create_in(type, {1, 2, 9, 10, 11, 12, 13, 15, 22, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41}))
    c.number_kind = 1;
  else if (terminals_create_in(type, {6, 8, 23}))
    c.number_kind = 4;
  else if (type == 28) c.number_kind = 0;
  else if (type == 20) {
    if (!is_controller(c.module_type) || c.port_kind != 18) return 12;
    c.number_kind = 1;
  } else {
    return 12;
  }
  // A handset rides one of the controller's handset ports (interface ports 9-24). The other ports
  // carry lines, IP telephones or nothing; a handset stored there reads back on another port, or
  // on one the module lacks.
  if (is_dect(type) && is_controller(c.module_type) && (port_nr < kHandsetPortFirst || port_nr > kHandsetPortLast))
    return 12;
  if (c.number_kind && !kfgr_digits_valid(c.number_kind, c.number)) return 12;
  if (!c.number[0]) return 12;
  if (uint32_t st = kfgr::eg::number_free(c.number)) return st;
  uint32_t tenant_id = id_of(input.faid);
  uint8_t firma[DBX__R07201_FIRMA_SIZE];
  if (dbv072__01_get_firma_by_id(&tenant_id, firma, kfgr::client()) != DBV_OK) return 12;
  c.tenant_nr = firma[DBX__A07201_FIRMEN_NR_OFFSET];

  c.type = type;
  c.hw = input.egtyphw;
  c.parts = 1;
  if (type == 27) c.type = 26, c.hw = 12, c.parts = 2;
  if (type == 33) c.type = 32, c.hw = 18, c.parts = 2;
  if (type == 30) c.parts = 2;
  c.ipei_given = input.eginfodect2.ipui.ipui[0] != 0;
  std::memcpy(c.ipei, input.eginfodect2.ipui.ipui, 13);
  c.ppnr = input.eginfodect2.ppnr;
  if (is_dect(type) && kfgr_anlage_dect_kind_get() != 1 && c.ppnr == 0) c.ppnr = kfgr_dect_ppnr_next();
  if (is_dect(type) && (c.ppnr == 0 || c.ppnr > 1023)) return 12;
  c.voice_ppnr = c.ppnr;
  c.part_nr = 0;

  if (uint32_t st = place_and_store(c)) return st;
  // The output describes the (voice) terminal.
  out = input;
  put_u32(out.egid.id, 0, c.id);
  out.eid = terminals_create_in(type, {2, 13, 15, 18, 29, 34, 35, 36, 37, 38, 40, 41}) ? 0 : c.index - 3u;
  // The state as stored: a terminal on hardware is made with the service's mark set, and is read
  // back as out of operation by the service.
  out.status.btzus = static_cast<vs_btzus_t>(kfgr_btzus_map(is_virtual(c.type) ? 0 : 1, 0));
  out.status.vtzus = static_cast<vs_vtzus_t>(0xFFFFFFFFu);
  out.rea.r = c.port_key[0];
  out.rea.e = c.port_key[1];
  out.rea.a = annr;
  out.annr = annr;
  out.flags = input.flags | 0xFBFFu;
  if (type == 20) out.flags |= 0x10000u;
  if (c.parts == 2) {
    out.egtyp = static_cast<vs_egtyp_t>(c.type);
    out.egtyphw = static_cast<vs_egtyphw_t>(c.hw);
  }
  if (is_dect(type)) {
    out.eginfodect2.ppnr = c.ppnr;
    std::memset(out.eginfodect2.ipui.ipui, 0, sizeof(out.eginfodect2.ipui.ipui));
    std::memcpy(out.eginfodect2.ipui.ipui, c.ipei, 13);
  }
  if (uint32_t st = dependants_create(c)) return st;
  if (c.parts == 1) return 0;

  // The data part: another handset number and call number, the same identity, port number 1.
  uint32_t limit = c.module_type == 1 ? 8 : c.module_type == 24 ? 16 : 32;
  auto room = [&](uint8_t p) {
    uint8_t key[3] = {c.port_key[0], c.port_key[1], p};
    uint8_t entries[60][5];
    int32_t n = port_terminals(key, entries, 60);
    return n >= 0 && static_cast<uint32_t>(n) < limit;
  };
  uint8_t data_port = 0;
  if (room(c.port_key[2])) data_port = c.port_key[2];
  for (uint8_t p = 132; !data_port && p <= 148; ++p)
    if (room(p)) data_port = p;
  if (!data_port) return 14;  // no port of the module has room for the data part
  Creation d = c;
  d.port_key[2] = data_port;
  uint8_t dport[DBX__R01301_ANSCHLUSS_SIZE];
  if (dbv013__01_get_anschluss(d.port_key, dport, kfgr::client()) != DBV_OK) return 11;
  d.port_kind = dport[kPortKind];
  d.ppnr = kfgr_dect_ppnr_next();
  if (!d.ppnr) return 14;  // every handset number in use
  // No free call number of the voice part's digits left for the data part: the maximum reached.
  kfgr_result_t<kfgr_rnr_text_t> free_nr = kfgr_rnr_find_free_all(c.number);
  if (!free_nr.ok) return free_nr.errorinfo.code == 14 ? 14 : 11;
  number_text(d.number, free_nr.value.text);
  std::memcpy(d.clip, d.number, 5);
  d.type = type;
  d.hw = type == 27 ? 13 : type == 33 ? 19 : c.hw;
  d.part_nr = 1;
  d.ipei_given = true;  // the voice part's identity
  d.id = 0;
  d.in.username = {};
  d.in.eginfodect2.ac = {};
  if (uint32_t st = place_and_store(d)) return st;
  if (dependants_create(d)) return 11;
  return 0;
}

// The controller port that takes a new handset when the caller names none: the subracks'
// external-port list, those of the system's DECT frame first, then the others; on a controller
// (8, 32 or 16 handsets a port by module type) the first of the stored ports 132-147 with room
// for `parts` more handsets whose terminal and port counters allow them. `only` limits the
// search to one module (0: any). 0 with the module id and the stored port, 14 when none has room.
uint32_t dect_port_find(uint32_t only, uint32_t parts, uint32_t& module_id, uint8_t& stored_port) {
  uint8_t list[12 + 30 * 4] = {};
  put_u16(list, 0, sizeof list);
  uint8_t none[2] = {};
  if (dbv020__01_dld_stab_ext_ports(none, list, 30, 0, kfgr::client()) != DBV_OK) return 14;
  const uint32_t n = std::min<uint32_t>(get_u32(list, 4), 30);
  uint16_t sys = 1;
  uint8_t dect[DBX__R00103_ANLAGE_DECT_SIZE] = {};
  const uint8_t dect_frame =
      dbv001__03_get_anlage_dect(&sys, dect, kfgr::client()) == DBV_OK ? dect[DBX__A00103_DECT_RAHMENNR_OFFSET] : 0;
  // The counters must allow `parts` more: a trial raise for the second part, always taken back.
  auto counters_allow = [&](uint8_t frame, uint8_t slot) {
    bool ok = kfgr_eg_counter_check(frame, slot) && kfgr_eg_port_counter_check(frame, slot);
    if (ok && parts == 2) {
      kfgr_eg_count_adjust(frame, slot, 1);
      kfgr_eg_port_count_adjust(frame, slot, 1);
      ok = kfgr_eg_counter_check(frame, slot) && kfgr_eg_port_counter_check(frame, slot);
      kfgr_eg_count_adjust(frame, slot, 0);
      kfgr_eg_port_count_adjust(frame, slot, 0);
    }
    return ok;
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* entry = list + 12 + i * 4;
      if (entry[1] == 19 || (entry[0] == dect_frame) != (pass == 0)) continue;
      uint8_t key[2] = {entry[0], entry[1]};
      uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
      if (dbv012__01_get_baugruppe(key, module, kfgr::client()) != DBV_OK) continue;
      const uint8_t type = module[DBX__A01201_TYP_OFFSET];
      const uint32_t id = get_u32(module, DBX__A01201_ID_OFFSET);
      const uint32_t limit = type == 1 ? 8 : type == 23 || type == 35 ? 32 : type == 24 ? 16 : 0;
      if (!limit || (only && id != only) || !counters_allow(entry[0], entry[1])) continue;
      for (uint8_t p = kHandsetPortFirst; p <= kHandsetPortLast; ++p) {
        uint8_t port_key[3] = {entry[0], entry[1], p};
        uint8_t entries[60][5];
        const int32_t count = port_terminals(port_key, entries, 60);
        if (count < 0 || static_cast<uint32_t>(count) + parts > limit) continue;
        module_id = id;
        stored_port = p;
        return 0;
      }
    }
  }
  return 14;
}

}  // namespace

kfgr_result_t<vs_eginfo2_t> kfgr__vs_eg_create2(vs_eginfo2_t info) {
  g_terminals_create_create = {};
  if (info.egtyp == 18) {
    // Music on hold: the record and its port, nothing else.
    uint32_t module_id = id_of(info.bgid);
    uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
    if (dbv012__01_get_baugruppe_by_id(&module_id, module, kfgr::client()) != DBV_OK)
      return kfgr_status_set_error(g_terminals_create_create, 16), g_terminals_create_create;
    uint8_t key[4] = {module[DBX__A01201_RAHMENNR_OFFSET], module[DBX__A01201_EINBAUPLATZ_OFFSET],
                      static_cast<uint8_t>(info.annr), 0};
    uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
    if (info.annr > 255 || dbv013__01_get_anschluss(key, port, kfgr::client()) != DBV_OK)
      return kfgr_status_set_error(g_terminals_create_create, 16), g_terminals_create_create;
    kfgr_transaction tx;
    if (!tx_usable(tx)) return kfgr_status_set_error(g_terminals_create_create, kfgr_dbv_error_map(tx.begin_result())), g_terminals_create_create;
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
    if (!id) return kfgr_status_set_error(g_terminals_create_create, 11), g_terminals_create_create;
    port[kPortKind] = 15;
    port[DBX__A01301_SPERR_ANFO_GRUND_OFFSET] = 0;
    uint8_t eg[kEg] = {};
    put_u32(eg, DBX__A04001_ID_OFFSET, id);
    eg[DBX__A04001_RNR_OFFSET] = 'M';
    std::memcpy(eg + DBX__A04001_RNR_OFFSET + 1, info.rnr.tlnrnr, strnlen(info.rnr.tlnrnr, 3));
    eg[DBX__A04001_TYP_OFFSET] = 18;
    eg[89] = eg[95] = 1;
    std::memcpy(eg + kKeyAt, key, 4);
    if (dbv013__01_set_anschluss(key, port, kfgr::client()) != DBV_OK ||
        dbv040__01_crt_endgeraet(eg, kfgr::client()) != DBV_OK || tx.commit() != DBV_OK)
      return kfgr_status_set_error(g_terminals_create_create, 11), g_terminals_create_create;
    g_terminals_create_create.value = info;
    put_u32(g_terminals_create_create.value.egid.id, 0, id);
    g_terminals_create_create.value.status.btzus = VS_BTZUS_NICHT_GESPERRT;
    return g_terminals_create_create;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(g_terminals_create_create, kfgr_dbv_error_map(tx.begin_result())), g_terminals_create_create;
  vs_eginfo2_t out{};
  uint32_t st = terminals_create_create(info, out);
  if (st == 0 && tx.commit() != DBV_OK) st = 11;
  if (st) {
    tx.abort();
    // Process state raised on the way follows the database back.
    char number[5];
    number_text(number, info.rnr.tlnrnr);
    kfgr::eg::rnrtab_forget(number);
    kfgr_eg_counters_forget();
    return kfgr_status_set_error(g_terminals_create_create, st), g_terminals_create_create;
  }
  g_terminals_create_create.value = out;
  return g_terminals_create_create;
}

kfgr_result_t<vs_eginfo2_t> kfgr__vs_eg_default2(vs_id_t bgid, uint32_t annr, vs_egtyp_t egtyp) {
  kfgr_result_t<vs_eginfo2_t> r;
  vs_eginfo2_t& e = r.value;
  uint32_t type = egtyp;
  if (type == 18) {
    int32_t music = kfgr_musik_port_count();
    if (music < 0) return kfgr_status_set_error(r, 11), r;
    std::snprintf(e.rnr.tlnrnr, sizeof(e.rnr.tlnrnr), "%d", static_cast<int>(music + 1) % 100);
    e.flags = 0xFBFF;
    e.egtyp = egtyp;
    e.bgid = bgid;
    e.annr = annr;
    return r;
  }
  kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  char start[5] = {};
  if (image) std::memcpy(start, image->bytes + kfgr_image::kStartNumber, 4);
  if (!start[0]) std::memcpy(start, "100", 3);
  // No free number of the start number's digits is the maximum reached (14); a failed view 11.
  kfgr_result_t<kfgr_rnr_text_t> nr = kfgr_rnr_find_free_all(start);
  if (!nr.ok) return kfgr_status_set_error(r, nr.errorinfo.code == 14 ? 14 : 11), r;
  uint8_t tenant_nr = 1;
  uint8_t firma[DBX__R07201_FIRMA_SIZE];
  if (dbv072__01_get_firma(&tenant_nr, firma, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  put_u32(e.faid.id, 0, get_u32(firma, DBX__A07201_ID_OFFSET));
  if (type == 2) e.protokoll = static_cast<vs_protokoll_t>(img8(3334));
  if (is_dect(type)) {
    Creation c{};
    access_code(c, e.eginfodect2.ac.ac);
    e.eginfodect2.ppstate = VS_PPSTATE_SUBSCRIBED;
    e.eginfodect2.ppnr = kfgr_dect_ppnr_next();
    if (!e.eginfodect2.ppnr) return kfgr_status_set_error(r, 14), r;
    e.eginfodect2.flags = 31;
  }
  uint32_t module_id = id_of(bgid);
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  const bool module_read = module_id && dbv012__01_get_baugruppe_by_id(&module_id, module, kfgr::client()) == DBV_OK;
  if (module_id && !module_read) return kfgr_status_set_error(r, 16), r;
  // A handset rides a controller's handset port: without a module, on a module that carries no
  // handsets, or on a controller without a port, the first port with room is proposed.
  if (is_dect(type) && (!module_read || !is_controller(module[DBX__A01201_TYP_OFFSET]) || annr == 0)) {
    const uint32_t only = module_read && is_controller(module[DBX__A01201_TYP_OFFSET]) ? module_id : 0;
    uint8_t stored_port = 0;
    if (uint32_t st = dect_port_find(only, terminals_create_in(type, {27, 30, 33}) ? 2 : 1, module_id, stored_port))
      return kfgr_status_set_error(r, st), r;
    if (dbv012__01_get_baugruppe_by_id(&module_id, module, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 16), r;
    bgid = make_id(module_id);
    annr = stored_port - 123u;
  } else if (!module_read) {
    return kfgr_status_set_error(r, 16), r;
  }
  std::memcpy(e.rnr.tlnrnr, nr.value.text, strnlen(nr.value.text, 4));
  e.clip = e.rnr;
  e.egtyp = egtyp;
  e.bgid = bgid;
  e.annr = annr;
  e.status.btzus = static_cast<vs_btzus_t>(0xFFFFFFFFu);
  e.rea.r = module[DBX__A01201_RAHMENNR_OFFSET];
  e.rea.e = module[DBX__A01201_EINBAUPLATZ_OFFSET];
  e.rea.a = annr;
  e.flags = 0xFBFF;
  if (type == 20) {
    e.flags |= 0x10000;
    e.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(1);
  }
  return r;
}
