// The system's central DECT data and the search over all DECT handsets.
#include <algorithm>

#include "eg_internal.h"

namespace {

using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using namespace kfgr::eg;

constexpr size_t kIdent = 12;  // length indicator, then five bytes of identity bits

char hex(uint32_t v) { return static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10); }

bool terminals_dect_read_system(uint8_t* sonst, uint8_t* dect) {
  uint16_t key = 1;
  return dbv001__14_get_anlage_sonst(&key, sonst, kfgr::client()) == DBV_OK &&
         dbv001__03_get_anlage_dect(&key, dect, kfgr::client()) == DBV_OK;
}

// The portable access rights key as printed: the length indicator in two digits, ceil(L / 3)
// octal digits of the identity bits, and a check digit ('*' for 10); at most 16 characters.
void park_text(const uint8_t* dect, char out[16]) {
  std::memset(out, 0, 16);
  uint8_t len = dect[kIdent];
  char text[64];
  size_t n = 0;
  text[n++] = static_cast<char>('0' + len / 10 % 10);
  text[n++] = static_cast<char>('0' + len % 10);
  uint8_t bits[5];
  std::memcpy(bits, dect + kIdent + 1, 5);
  uint32_t digits = (len + 2u) / 3;
  for (uint32_t d = 0; d < digits && n < 60; ++d) {
    text[n++] = static_cast<char>('0' + ((bits[0] >> 4) & 7));
    // Shift the five bytes left by three bits.
    for (int i = 0; i < 5; ++i) bits[i] = static_cast<uint8_t>(bits[i] << 3 | (i < 4 ? bits[i + 1] >> 5 : 0));
  }
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<uint32_t>(text[i] - '0') * static_cast<uint32_t>(i + 1);
  uint32_t check = sum % 11;
  text[n++] = check == 10 ? '*' : static_cast<char>('0' + check);
  std::memcpy(out, text, std::min<size_t>(n, 16));
}

// Ports of type 21 (radio-part ports) in the whole system; -1 when they cannot be read.
int32_t radio_ports() { return kfgr_port_kind_count(21); }

uint32_t dect_get(vs_dectinfo2_t& d) {
  d = {};
  uint8_t sonst[DBX__R00114_ANLAGE_SONST_SIZE], dect[DBX__R00103_ANLAGE_DECT_SIZE];
  if (!terminals_dect_read_system(sonst, dect)) return 11;
  static const uint8_t zero[6] = {};
  if (std::memcmp(dect + kIdent, zero, 6) == 0) return 115;
  const uint8_t* id = dect + kIdent;
  d.emc.emc[0] = hex(id[1] & 0x0F);
  d.emc.emc[1] = hex(id[2] >> 4);
  d.emc.emc[2] = hex(id[2] & 0x0F);
  d.emc.emc[3] = hex(id[3] >> 4);
  uint32_t value = static_cast<uint32_t>(id[3] & 0x0F) << 16 | static_cast<uint32_t>(id[4]) << 8 | id[5];
  int shift = 39 - static_cast<int>(id[0]);
  d.pabxid = shift <= 0 ? value : shift >= 20 ? 0 : value >> shift;
  park_text(dect, d.park.park);
  std::memcpy(d.ac.ac, dect + DBX__A00103_DECT_ACODE_OFFSET, 8);
  uint8_t kind = dect[DBX__A00103_DECT_NET_TYPE_OFFSET];
  d.encryption = static_cast<vs_bool_t>(kind == 1 ? dect[31] != 0 : dect[27] == 0);
  d.anzfp = get_u16(sonst, DBX__A00114_FP_PORTS_IST_OFFSET);
  d.anzpp = get_u16(sonst, DBX__A00114_PP_PORTS_IST_OFFSET);
  d.decttyp = static_cast<vs_decttyp_t>(kind);
  if (id[0] >= 27 && id[0] <= 30 && (kfgr_default_u8(879) & 0x70)) d.decttyp = VS_DECTTYP_DNIP;
  d.easy_pp_setup = static_cast<vs_bool_t>(dect[29]);
  d.easy_pp_enrolement = static_cast<vs_bool_t>(dect[30]);
  int32_t rpp = radio_ports();
  if (rpp < 0) return 11;
  d.anzrpp = static_cast<uint32_t>(rpp);
  d.flags = kind == 1 ? 0xFF : kind == 2 ? 0x7FF : 0x468;
  return 0;
}

}  // namespace

kfgr_result_t<vs_dectinfo2_t> kfgr__vs_dectinfo2_get() {
  kfgr_result_t<vs_dectinfo2_t> r;
  if (uint32_t st = dect_get(r.value)) kfgr_status_set_error(r, st);
  return r;
}

kfgr_result_t<vs_dectinfo2_t> kfgr__vs_dectinfo2_set(vs_dectinfo2_t in) {
  kfgr_result_t<vs_dectinfo2_t> r;
  for (size_t i = 0; i < 8 && in.ac.ac[i]; ++i)
    if (in.ac.ac[i] < '0' || in.ac.ac[i] > '9') return kfgr_status_set_error(r, 12), r;
  if (uint32_t st = dect_get(r.value)) return kfgr_status_set_error(r, st), r;
  uint16_t key = 1;
  uint8_t dect[DBX__R00103_ANLAGE_DECT_SIZE];
  if (dbv001__03_get_anlage_dect(&key, dect, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  uint8_t& kind = dect[DBX__A00103_DECT_NET_TYPE_OFFSET];
  if (kind != 1 && kind != 2 && (in.decttyp == 2 || in.decttyp == 3)) kind = 2;
  uint32_t flags = in.flags;
  if (flags & 0x10) {
    if (kind == 2) dect[27] = in.encryption == 0 ? 1 : 0;
    else dect[31] = static_cast<uint8_t>(in.encryption);
  }
  if (std::memcmp(in.ac.ac, dect + DBX__A00103_DECT_ACODE_OFFSET, 8) == 0) flags &= ~0x8u;
  if (flags & 0x8) std::memcpy(dect + DBX__A00103_DECT_ACODE_OFFSET, in.ac.ac, 8);
  if (flags & 0x100) {
    if (in.easy_pp_setup == 1) dect[29] = 1;
    else dect[29] = dect[30] = 0;
  }
  if (flags & 0x200) {
    if (in.easy_pp_enrolement == 1) dect[29] = dect[30] = 1;
    else dect[30] = 0;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, 11), r;
  if (dbv001__03_set_anlage_dect(&key, dect, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  if ((flags & 0x8) && kind == 2) {
    // Handsets subscribed by wildcard follow the system's access code.
    for (uint16_t nr = 1; nr <= 1024; ++nr) {
      uint8_t pp[DBX__R04902_ENDG_DECT2_SIZE];
      if (dbv049__08_get_dn2_pp(&nr, pp, kfgr::client()) != DBV_OK || pp[DBX__A04902_WILDCARD_OFFSET] != 1) continue;
      std::memcpy(pp + DBX__A04902_AC_OFFSET, in.ac.ac, 8);
      dbv049__03_set_dn2_pp(&nr, pp, kfgr::client());
    }
  }
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, 11), r;
  vs_dectinfo2_t now;
  if (dect_get(now) == 0) {
    r.value.ac = now.ac;
    r.value.encryption = now.encryption;
    r.value.easy_pp_setup = now.easy_pp_setup;
    r.value.easy_pp_enrolement = now.easy_pp_enrolement;
  }
  r.value.decttyp = in.decttyp;
  r.value.flags = kind == 1 ? 0x7F : kind == 2 ? 0x7FF : 0x4F8;
  return r;
}

namespace {

// The handset search keeps its position in the cookie's own bytes: {first flag, 0, last
// handset number (16 bits)}.
uint8_t g_pp_cookie[4];
vs_eginfo2_t g_pp_batch[10];

vs_cookie_t pp_cookie(uint8_t first, uint16_t last) {
  g_pp_cookie[0] = first;
  g_pp_cookie[1] = 0;
  put_u16(g_pp_cookie, 2, last);
  vs_cookie_t c{};
  c.cookie.cookie_len = sizeof(g_pp_cookie);
  c.cookie.cookie_val = reinterpret_cast<char*>(g_pp_cookie);
  return c;
}

}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_ppsearch_begin() {
  kfgr_result_t<vs_cookie_t> r;
  r.value = pp_cookie(1, 0);
  return r;
}

kfgr_result_t<vs_ppsearchinfo2_t> kfgr__vs_ppsearch_next2(vs_cookie_t cookie, uint32_t n) {
  kfgr_result_t<vs_ppsearchinfo2_t> r;
  r.value.ppinfo2list.vs_ppinfo2list_t_val = g_pp_batch;
  if (cookie.cookie.cookie_len != 4 || !cookie.cookie.cookie_val) return kfgr_status_set_error(r, 27), r;
  uint8_t state[4];
  std::memcpy(state, cookie.cookie.cookie_val, 4);
  bool first = state[0] == 1;
  uint16_t last = get_u16(state, 2);
  uint32_t batch = std::min<uint32_t>(n, 10);
  const bool gen1 = kfgr_anlage_dect_kind_get() == 1;
  const size_t size = gen1 ? DBX__R04901_ENDG_DECT_SIZE : DBX__R04902_ENDG_DECT2_SIZE;
  uint32_t placed = 0;
  // The bookkeeping record (0xFFFF) is passed over, so a batch may need a second download.
  while (placed < batch) {
    const uint32_t want = batch - placed;
    uint8_t list[12 + 10 * DBX__R04902_ENDG_DECT2_SIZE] = {};
    platform::put_u16(list, 0, static_cast<uint16_t>(12 + (batch - placed) * size));
    uint32_t res = gen1 ? dbv049__02_dld_get_all_eg_dect(&last, list, static_cast<int32_t>(batch - placed),
                                                         first ? 0 : 1, kfgr::client())
                        : dbv049__03_dld_get_all_eg_dect2(&last, list, static_cast<int32_t>(batch - placed),
                                                          first ? 0 : 1, kfgr::client());
    if (res != DBV_OK) break;
    uint32_t count = get_u32(list, 4);
    if (count == 0) break;
    first = false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* pp = list + 12 + i * size;
      uint16_t nr = get_u16(pp, 0);
      last = nr;
      if (!gen1 && nr == 0xFFFF) continue;
      uint8_t div[32] = {};
      uint32_t d = gen1 ? dbv049__03_get_eg_dect_div(&nr, div, kfgr::client())
                        : dbv049__06_get_eg_dect2_div(&nr, div, kfgr::client());
      if (d != DBV_OK) return kfgr_status_set_error(r, 11), r;
      uint8_t key[4];
      std::memcpy(key, div + (gen1 ? 2 : 6), 4);
      uint8_t eg[kEg];
      if (read_by_key(key, eg) != DBV_OK) return kfgr_status_set_error(r, 11), r;
      auto e = kfgr__vs_eginfo2_get(make_id(get_u32(eg, DBX__A04001_ID_OFFSET)));
      if (!e.ok) return kfgr_status_set_error(r, 11), r;
      vs_eginfo2_t& out = g_pp_batch[placed++];
      out = e.value;
      out.annr = key[2] - 123u;
      out.rea.a = out.annr;
      out.eid = key[3] - 3u;
      out.flags = 0xFBFF;
      out.eginfodect2.ppnr = nr;
    }
    if (count < want) break;
  }
  r.value.ppinfo2list.vs_ppinfo2list_t_len = placed;
  r.value.cookie = pp_cookie(0, last);
  return r;
}
