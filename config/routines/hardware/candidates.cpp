// Candidate-value lists: the values a selection field may take, fixed or by line type, codec or
// context, and the free IP port numbers of a controller; and the hardware candidate lists built
// on them (access types, tie-line layers, IP port numbers, overflow trunk groups).
#include <algorithm>
#include <initializer_list>

#include "hw.h"

using namespace kfgr::hw;

namespace {

// Static storage of one list routine, filled in ascending test order.
template <class T, size_t N>
struct Store {
  // Results point straight at this array, so the values last until the routine that owns the store
  // runs again.
  T values[N];
  uint32_t count = 0;
  void clear() { count = 0; }
  void add(T v) {
    // Values beyond the capacity are dropped without a sign, so N must cover the longest list the
    // routine can build.
    if (count < N) values[count++] = v;
  }
};

template <class T, size_t N>
void fixed(Store<T, N>& s, std::initializer_list<int> values) {
  // Without this the values of the previous call would stay in front of the new ones.
  s.clear();
  for (int v : values) s.add(static_cast<T>(v));
}

// Line-type filters (the low byte of the line type counts).
bool protokoll_check(uint32_t lt, uint32_t v) {
  // Only the low byte decides: 0x102 is treated as line type 2. Type 6 accepts whatever it is
  // asked, so there the caller's upper bound shapes the list.
  switch (lt & 0xFFu) {
    case 1: return v == 0;
    case 2: case 4: case 9: return (v >= 1 && v <= 12) || v == 15;
    case 3: case 5: return (v >= 1 && v <= 13) || v == 15;
    case 6: return true;
    case 7: case 8: return v == 13;
    // Line type 13 (SIP): the list offers the SIP protocol itself, outside the tested range.
    default: return false;
  }
}
bool verkehrsrichtung_check(uint32_t lt, uint32_t v) {
  // The same scheme as protokoll_check. Type 6 lets through all of 0 to 5, which is what
  // g_richtung has room for.
  switch (lt & 0xFFu) {
    case 1: return v >= 1 && v <= 3;
    case 2: case 3: case 7: case 9: return v == 4 || v == 5;
    case 4: case 5: return v == 1 || v == 2 || v == 4 || v == 5;
    case 6: return true;
    case 8: case 13: return v == 4;
    default: return false;
  }
}
bool konfig_check(uint32_t lt, uint32_t v) {
  // Type 6 accepts the full range 0 to 2, and the fixed types 7, 8 and 13 leave a single choice.
  switch (lt & 0xFFu) {
    case 1: return v == 0;
    case 2: case 3: case 4: case 5: case 9: return v == 1 || v == 2;
    case 6: return true;
    case 7: case 8: case 13: return v == 1;
    default: return false;
  }
}
bool belegungsart_check(uint32_t lt, uint32_t v) {
  // Types 2, 4 and 9 may also take 0, while types 3 and 5 start at 1. Type 6 yields all seven
  // values from 0 to 6.
  switch (lt & 0xFFu) {
    case 1: return v == 0;
    case 2: case 4: case 9: return v == 0 || v == 5 || v == 6;
    case 3: case 5: return v >= 1 && v <= 6;
    case 6: return true;
    case 7: return v == 2 || v == 4 || v == 6;
    case 8: return v == 2;
    case 13: return v == 5;
    default: return false;
  }
}

// Capacity for the longest case: line type 6 passes all values from 0 to 17. The stores below are
// static and written without a lock, so two calls of the same routine must not overlap.
Store<vs_protokoll_t, 18> g_protokoll;
Store<vs_verkehrsrichtung_t, 6> g_richtung;
Store<vs_konfig_t, 3> g_konfig;
Store<vs_belegungsart_t, 7> g_belart;
Store<vs_protokollex_t, 2> g_protex;
Store<vs_anrufvarzielart_t, 7> g_zielart;
Store<vs_voipcodec_t, 4> g_codecs;
Store<unsigned int, 10> g_packet;
Store<vs_netquality_t, 3> g_netq;
Store<vs_verblimitvoip_t, 5> g_verblimit;
Store<vs_amtsber_t, 8> g_amtsber;
Store<vs_betriebsart_t, 2> g_betriebsart;
Store<unsigned int, 6> g_keepalive;
Store<unsigned int, 4> g_maxipconn;
Store<unsigned int, 3> g_bandbreite;
Store<unsigned int, 3> g_userlang;
Store<unsigned int, 3> g_perstb;
// Holds the 13 values that kfgr__vs_protokolllist_get_valid offers for terminal type 2.
Store<vs_protokoll_t, 13> g_valid;
Store<vs_antyp_t, 3> g_antyp;
// Line types 3 and 5 fill all eight places.
Store<vs_fvlayer_t, 8> g_fvlayer;
Store<unsigned int, 10> g_portaddr;
// The leading 0 and the trunk group numbers 1 to 255 fill it exactly.
Store<unsigned int, 256> g_ubndl;

template <class T, size_t N>
void by_line_type(Store<T, N>& s, uint32_t lt, uint32_t last, bool (*check)(uint32_t, uint32_t)) {
  // Tries each value from 0 up to and including last, so the list comes out ascending and without
  // duplicates. last must suit the store: its capacity is at least last + 1 for the four routines
  // that call this.
  s.clear();
  for (uint32_t v = 0; v <= last; ++v)
    if (check(lt, v)) s.add(static_cast<T>(v));
}

}  // namespace

// ---- filters used by the hardware lists ----------------------------------------------------
uint32_t kfgr_antyp_check(uint32_t lt, uint32_t v) {
  switch (lt & 0xFFu) {
    case 1: return v == 1;
    case 2: return v >= 1 && v <= 3;
    case 3: case 4: case 5: return v == 1 || v == 2;
    case 6: case 7: case 8: case 13: return v == 2;
    case 9: return v == 1 || v == 3;
    default: return 0;
  }
}

// v is signed because -1 stands for a line type without layers. The accepted values reach from -1
// to 4097, more than the loop in kfgr__vs_fvlayerlist_get_cand covers.
uint32_t kfgr_fvlayer_check(uint32_t lt, int32_t v) {
  switch (lt & 0xFFu) {
    case 1: case 2: case 4: case 9: return v == -1;
    case 3: case 5:
      return v == 0 || v == 1 || v == 16 || v == 17 || v == 256 || v == 257 || v == 272 || v == 273;
    case 6: return v == 0 || v == 273;
    case 7: return v == 4096 || v == 4097;
    case 8: case 13: return v == 4097;
    default: return 0;
  }
}

// Starts with all candidate ports and strikes out those that an IP trunk of this controller uses.
// A struck port becomes 0 and keeps its place, so callers must skip zeros. ok is set only after
// the whole scan; an early return leaves it unset, and the ports must then not be used.
kfgr_portaddr_free_t kfgr_portaddr_free_get(uint8_t frame, uint8_t slot) {
  kfgr_portaddr_free_t out{};
  // Gives 10000, 10005 and so on up to 10050, eleven entries.
  for (int i = 0; i < 11; ++i) out.ports[i] = static_cast<uint16_t>(10000 + 5 * i);
  // Every IP trunk of the controller counts, whatever kind of IP line uses it: the ports 187 to
  // 240 carry Q.SIG-over-IP (19), H.323 (20) and SIP (25) channels alike.
  for (uint32_t p = 187; p <= 240; ++p) {
    Port image;
    uint32_t res = read_port(frame, slot, static_cast<uint8_t>(p), image);
    // A position without a port is normal and skipped. Any other error ends the scan, since a port
    // in use might otherwise be reported as free.
    if (res == DBV_NOT_FOUND) continue;
    if (res != DBV_OK) return out;
    uint8_t t = image[DBX__A01301_TYP_OFFSET];
    if (t != 19 && t != 20 && t != 25) continue;
    uint8_t key[3] = {frame, slot, static_cast<uint8_t>(p)};
    uint8_t trunk[DBX__R30001_IP_TRUNK_SIZE];
    res = dbv300__03_get_ip_trunk(key, trunk, client());
    // A matching channel without a trunk record occupies no port number.
    if (res == DBV_NOT_FOUND) continue;
    if (res != DBV_OK) return out;
    uint16_t used = get_u16(trunk, DBX__A30001_IP_PORTNR_OFFSET);
    // A trunk on 10010, for example, clears the third entry. A port number outside the candidates
    // changes nothing.
    for (uint16_t& slot_value : out.ports)
      if (slot_value == used) slot_value = 0;
  }
  out.ok = 1;
  return out;
}

// ---- fixed lists ----------------------------------------------------------------------------
kfgr_result_t<vs_amtsberlist_t> kfgr__vs_amtsberlist_get_cand(vs_xltgtyp_t) {
  kfgr_result_t<vs_amtsberlist_t> r;
  fixed(g_amtsber, {1, 2, 3, 4, 5, 6, 7, 8});
  r.value = {g_amtsber.count, g_amtsber.values};
  return r;
}
kfgr_result_t<vs_betriebsartlist_t> kfgr__vs_betriebsartlist_get_cand(vs_xltgtyp_t) {
  kfgr_result_t<vs_betriebsartlist_t> r;
  fixed(g_betriebsart, {1, 2});
  r.value = {g_betriebsart.count, g_betriebsart.values};
  return r;
}
kfgr_result_t<vs_netqualitylist_t> kfgr__vs_netqualitylist_get_cand() {
  kfgr_result_t<vs_netqualitylist_t> r;
  fixed(g_netq, {1, 2, 3});
  r.value = {g_netq.count, g_netq.values};
  return r;
}
kfgr_result_t<vs_verblimitvoiplist_t> kfgr__vs_verblimitvoiplist_get_cand() {
  kfgr_result_t<vs_verblimitvoiplist_t> r;
  fixed(g_verblimit, {1, 2, 3, 4, 5});
  r.value = {g_verblimit.count, g_verblimit.values};
  return r;
}
// The argument is not used. The 0 is one of the offered values, not an end mark; the length comes
// from the count.
kfgr_result_t<vs_ulist_t> kfgr__vs_keepalivelist_get_cand(vs_keepalivelist_get_cand_arg_t) {
  kfgr_result_t<vs_ulist_t> r;
  fixed(g_keepalive, {0, 60, 120, 180, 240, 300});
  r.value = {g_keepalive.count, g_keepalive.values};
  return r;
}
kfgr_result_t<vs_ulist_t> kfgr__vs_maxipconnlist_get_cand(vs_maxipconnlist_get_cand_arg_t) {
  kfgr_result_t<vs_ulist_t> r;
  fixed(g_maxipconn, {30, 60, 90, 120});
  r.value = {g_maxipconn.count, g_maxipconn.values};
  return r;
}
kfgr_result_t<vs_ulist_t> kfgr__vs_bandbreitelist_get_cand(vs_bandbreitelist_get_cand_arg_t) {
  kfgr_result_t<vs_ulist_t> r;
  // Must stay within the store's three places, because add() would drop a fourth value silently.
  fixed(g_bandbreite, {64, 128, 2048});
  r.value = {g_bandbreite.count, g_bandbreite.values};
  return r;
}
kfgr_result_t<vs_ulist_t> kfgr__vs_userlanglist_get_cand() {
  kfgr_result_t<vs_ulist_t> r;
  fixed(g_userlang, {1, 2, 3});
  r.value = {g_userlang.count, g_userlang.values};
  return r;
}
kfgr_result_t<vs_ulist_t> kfgr__vs_perstbdesttyplist_get_cand() {
  kfgr_result_t<vs_ulist_t> r;
  fixed(g_perstb, {2, 3, 4});
  r.value = {g_perstb.count, g_perstb.values};
  return r;
}

// ---- lists by line type and context ------------------------------------------------------------
kfgr_result_t<vs_protokolllist_t> kfgr__vs_protokolllist_get_cand(vs_xltgtyp_t lt) {
  kfgr_result_t<vs_protokolllist_t> r;
  // Line type 1 yields just 0, types 7 and 8 just 13. The upper bound 17 matters for type 6, which
  // accepts everything up to it.
  by_line_type(g_protokoll, static_cast<uint32_t>(lt), 17, protokoll_check);
  // The filter rejects everything for type 13, so the store is empty here and SIP becomes the only
  // entry.
  if ((static_cast<uint32_t>(lt) & 0xFFu) == 13) g_protokoll.add(VS_PROTOKOLL_SIP);
  r.value = {g_protokoll.count, g_protokoll.values};
  return r;
}
kfgr_result_t<vs_verkehrsrichtunglist_t> kfgr__vs_verkehrsrichtunglist_get_cand(vs_xltgtyp_t lt) {
  kfgr_result_t<vs_verkehrsrichtunglist_t> r;
  by_line_type(g_richtung, static_cast<uint32_t>(lt), 5, verkehrsrichtung_check);
  r.value = {g_richtung.count, g_richtung.values};
  return r;
}
kfgr_result_t<vs_konfiglist_t> kfgr__vs_konfiglist_get_cand(vs_xltgtyp_t lt) {
  kfgr_result_t<vs_konfiglist_t> r;
  by_line_type(g_konfig, static_cast<uint32_t>(lt), 2, konfig_check);
  r.value = {g_konfig.count, g_konfig.values};
  return r;
}
kfgr_result_t<vs_belegungsartlist_t> kfgr__vs_belegungsartlist_get_cand(vs_xltgtyp_t lt) {
  kfgr_result_t<vs_belegungsartlist_t> r;
  // The bound 6 is the highest value the filter names and, with 0, fills the seven places of the
  // store.
  by_line_type(g_belart, static_cast<uint32_t>(lt), 6, belegungsart_check);
  r.value = {g_belart.count, g_belart.values};
  return r;
}
kfgr_result_t<vs_protokollexlist_t> kfgr__vs_protokollexlist_get_cand(vs_xltgtyp_t lt) {
  kfgr_result_t<vs_protokollexlist_t> r;
  uint32_t t = static_cast<uint32_t>(lt) & 0xFFu;
  // Line types 2 and 4 have a real choice; the others get a list with the single value 0.
  if (t == 2 || t == 4) fixed(g_protex, {0, 1});
  else fixed(g_protex, {0});
  r.value = {g_protex.count, g_protex.values};
  return r;
}
kfgr_result_t<vs_anrufzielartlist_t> kfgr__vs_anrufzielartlist_get_cand(unsigned int context) {
  kfgr_result_t<vs_anrufzielartlist_t> r;
  // Contexts from 10 on are refused before the store is touched.
  if (context >= 10) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  // Context 2 lacks destination kind 4, which the other contexts offer.
  if (context == 2) fixed(g_zielart, {1, 3, 6});
  else fixed(g_zielart, {1, 3, 4, 6});
  r.value = {g_zielart.count, g_zielart.values};
  return r;
}
kfgr_result_t<vs_voipcodeclist_t> kfgr__vs_voipcodeclist_get_cand(vs_voipcodeclist_get_cand_arg_t arg) {
  kfgr_result_t<vs_voipcodeclist_t> r;
  // Contexts 1 and 2 (IP devices, Q.SIG over IP), 3, which the H.323 settings ask with, and a
  // network connection's codec pages: 4 on interfaces 11 to 13, from 14 on the connection's own
  // id (0 for a new one), its four bytes read from the first as one number.
  uint8_t server[DBX__R30701_IP_SERVER_SIZE];
  // A connection with id 5 arrives as 0x05000000, which is above 4 and swaps back to 5.
  uint32_t id = __builtin_bswap32(arg.kontext);
  // The record is read only to prove that the connection exists; its contents do not affect the
  // list, which is the same in each accepted context.
  if (arg.kontext > 4 && dbv307__02_get_ip_server(&id, server, client()) != DBV_OK) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  fixed(g_codecs, {1, 2, 3, 4});
  r.value = {g_codecs.count, g_codecs.values};
  return r;
}
kfgr_result_t<vs_packetsizelist_t> kfgr__vs_packetsizelist_get_cand(vs_voipcodec_t codec) {
  kfgr_result_t<vs_packetsizelist_t> r;
  // Picks the offset of the codec's table in the default image. Both G.723 rates share one table,
  // and 0 marks a codec that has none.
  size_t at = codec == VS_VOIPCODEC_G711 ? kfgr_image::kCodecList1
              : codec == VS_VOIPCODEC_G723_53 || codec == VS_VOIPCODEC_G723_63 ? kfgr_image::kCodecList2
              : codec == VS_VOIPCODEC_G729 ? kfgr_image::kCodecList4
                                           : 0;
  kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  if (at == 0 || !image) {
    // An unknown codec is the caller's mistake and is reported as such even when the image is
    // missing too.
    kfgr_status_set_error(r, at == 0 ? kBadInput : kViewFailed);
    return r;
  }
  g_packet.clear();
  for (size_t i = 0; i < 10; ++i) {
    uint32_t v = get_u32(image->bytes, at + i * 4);
    // A zero ends a table that has fewer than ten sizes; a full table ends with the loop.
    if (v == 0) break;
    g_packet.add(v);
  }
  r.value = {g_packet.count, g_packet.values};
  return r;
}
// Finds the protocols that a group of terminals can take in common. All must have the same type,
// and with several terminals that type must be 2 or 20. Type 2 leads to values; a list of type 20
// alone succeeds with none.
kfgr_result_t<vs_protokolllist_t> kfgr__vs_protokolllist_get_valid(vs_egidlist_t egids) {
  kfgr_result_t<vs_protokolllist_t> r;
  g_valid.clear();
  r.value.vs_protokolllist_t_val = g_valid.values;
  if (egids.vs_egidlist_t_len == 0 || !egids.vs_egidlist_t_val) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint8_t reference = 0;
  for (u_int i = 0; i < egids.vs_egidlist_t_len; ++i) {
    uint32_t id = id_of(egids.vs_egidlist_t_val[i]);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    if (dbv040__01_get_endgeraet_by_id(&id, eg, client()) != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    uint8_t t = eg[DBX__A04001_TYP_OFFSET];
    if (i == 0) reference = t;
    else if (!(t == reference && (t == 2 || t == 20))) return r;
  }
  if (reference == 2)
    for (int v : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15}) g_valid.add(static_cast<vs_protokoll_t>(v));
  r.value.vs_protokolllist_t_len = g_valid.count;
  return r;
}

// ---- hardware candidate lists -----------------------------------------------------------------
kfgr_result_t<vs_antyplist_t> kfgr__vs_antyplist_get_cand3(vs_antyplist_get_cand3_arg_t arg) {
  kfgr_result_t<vs_antyplist_t> r;
  g_antyp.clear();
  uint32_t lt = static_cast<uint32_t>(arg.xltgtyp);
  if (arg.antypdiscr == VS_ANTYPDISCR_XLTGTYP) {
    // Line type 4, for example, yields 1 and 2.
    for (uint32_t v = 0; v <= 3; ++v)
      if (kfgr_antyp_check(lt, v)) g_antyp.add(static_cast<vs_antyp_t>(v));
  } else if (arg.antypdiscr == VS_ANTYPDISCR_FSA && lt != 0) {
    // Here the whole value is compared, not just its low byte as in kfgr_antyp_check.
    switch (lt) {
      case 1: case 2: case 4: g_antyp.add(VS_ANTYP_AS); break;
      case 3: case 5: case 11: case 12: g_antyp.add(VS_ANTYP_FV); break;
      case 9: g_antyp.add(VS_ANTYP_S0MSN); break;
      default: break;
    }
  } else if (arg.antypdiscr == VS_ANTYPDISCR_FSA && arg.rea.r <= 255 && arg.rea.e <= 255 && arg.rea.a <= 255) {
    uint8_t fr = static_cast<uint8_t>(arg.rea.r), slot = static_cast<uint8_t>(arg.rea.e);
    uint8_t port = static_cast<uint8_t>(arg.rea.a);
    Module m;
    if (read_module(fr, slot, m) == DBV_OK) {
      switch (m[DBX__A01201_TYP_OFFSET]) {
        case 5: case 6: case 33: case 34: case 37: g_antyp.add(VS_ANTYP_AS); break;
        case 7: case 9: g_antyp.add(VS_ANTYP_FV); break;
        case 12: case 31: case 36:
          g_antyp.add(VS_ANTYP_AS);
          g_antyp.add(VS_ANTYP_FV);
          g_antyp.add(VS_ANTYP_S0MSN);
          break;
        // For these modules the answer depends on what is already connected to the port: while it
        // is free both types are open, afterwards the port's own type settles it.
        case 14: case 15: case 16: case 30: {
          uint8_t key[3] = {fr, slot, port};
          uint8_t list[16 + 20 * 4] = {};
          put_u16(list, 0, sizeof(list));
          uint32_t res = dbv013__06_get_ans_ass_extltg(key, list, client());
          if (res != DBV_OK && res != DBV_NOT_FOUND) break;
          // Counts the entries left over as well as those delivered, so the port is taken as free
          // only when both words are 0.
          if (res == DBV_NOT_FOUND || get_u32(list, 4) + get_u32(list, 8) == 0) {
            g_antyp.add(VS_ANTYP_AS);
            g_antyp.add(VS_ANTYP_FV);
            break;
          }
          Port image;
          if (read_port(fr, slot, port, image) != DBV_OK) break;
          uint8_t t = image[DBX__A01301_TYP_OFFSET];
          // Port type 6 leaves AS, types 9 and 22 leave FV, and any other type leaves the list
          // empty.
          if (t == 6) g_antyp.add(VS_ANTYP_AS);
          else if (t == 9 || t == 22) g_antyp.add(VS_ANTYP_FV);
          break;
        }
        default: break;
      }
    }
  }
  r.value = {g_antyp.count, g_antyp.values};
  return r;
}

kfgr_result_t<vs_fvlayerlist_t> kfgr__vs_fvlayerlist_get_cand(vs_xltgtyp_t lt) {
  kfgr_result_t<vs_fvlayerlist_t> r;
  g_fvlayer.clear();
  uint32_t t = static_cast<uint32_t>(lt);
  // Types 7 and 13 are handled by name because the filter's values for them, 4096 and 4097, lie
  // beyond the end of the loop below.
  if (t == 7) {
    g_fvlayer.add(VS_FVLAYER_XXM);
    g_fvlayer.add(VS_FVLAYER_XXS);
  } else if (t == 13) {
    g_fvlayer.add(VS_FVLAYER_XXM);
  } else if (kfgr_fvlayer_check(t, -1)) {
    g_fvlayer.add(VS_FVLAYER_NONE);
  } else {
    // Runs through 0 to 273 and keeps what the filter accepts: eight values for types 3 and 5, and
    // 0 and 273 for type 6.
    for (int32_t v = 0; v <= 273; ++v)
      if (kfgr_fvlayer_check(t, v)) g_fvlayer.add(static_cast<vs_fvlayer_t>(v));
  }
  r.value = {g_fvlayer.count, g_fvlayer.values};
  return r;
}

// Context 4 offers the full range of ports, context 2 only those still free on the controller with
// the given id. In both contexts the id must not be 0.
kfgr_result_t<vs_ulist_t> kfgr__vs_portaddrlist_get_cand(vs_portaddrlist_get_cand_arg_t arg) {
  kfgr_result_t<vs_ulist_t> r;
  g_portaddr.clear();
  // The pointer is set before the checks and the length only at the end, after the store has been
  // filled.
  r.value.vs_ulist_t_val = g_portaddr.values;
  uint32_t id = id_of(arg.bgid);
  if (id == 0 || (arg.kontext != 2 && arg.kontext != 4)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  if (arg.kontext == 4) {
    // Ten values, 10000 to 10045, which fill the store; nothing is checked against ports in use.
    for (unsigned v = 10000; v <= 10045; v += 5) g_portaddr.add(v);
  } else {
    Module m;
    uint32_t res = read_module_by_id(id, m);
    // A module that does not exist gets its own error, apart from a read that failed.
    if (res != DBV_OK) {
      kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
      return r;
    }
    kfgr_portaddr_free_t free = kfgr_portaddr_free_get(m[DBX__A01201_RAHMENNR_OFFSET], m[DBX__A01201_EINBAUPLATZ_OFFSET]);
    if (!free.ok) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    // The free list has eleven entries, but only the first ten are offered, so both contexts end
    // at 10045. Zeros mark ports in use.
    for (int i = 0; i < 10; ++i)
      if (free.ports[i]) g_portaddr.add(free.ports[i]);
  }
  r.value.vs_ulist_t_len = g_portaddr.count;
  return r;
}

// Offers 0 and the numbers of the trunk groups that may serve as overflow for the given one. With
// id 0 there is no own group to compare with, so all existing numbers are listed.
kfgr_result_t<vs_ulist_t> kfgr__vs_ubndlnrlist_get_cand(vs_id_t bndlid) {
  kfgr_result_t<vs_ulist_t> r;
  g_ubndl.clear();
  r.value.vs_ulist_t_val = g_ubndl.values;
  uint32_t id = id_of(bndlid);
  uint8_t own_nr = 0, own_type = 0;
  if (id) {
    uint8_t rec[DBX__R07001_BUENDEL_SIZE];
    if (dbv070__01_get_buendel_by_id(&id, rec, client()) != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    own_nr = rec[DBX__A07001_BUENDEL_NR_OFFSET];
    own_type = rec[DBX__A07001_LEITUNGS_TYP_OFFSET];
  }
  // The 0 goes in first, so it is offered even when no trunk group exists.
  g_ubndl.add(0);
  // One download in number order instead of 255 reads.
  uint8_t after = 0;
  static uint8_t list[12 + 32 * DBX__R07001_BUENDEL_SIZE];
  for (int mode = 0;; mode = 1) {
    // Clearing the head is enough, since entries are read only up to the count delivered in this
    // pass.
    std::memset(list, 0, 12);
    put_u16(list, 0, sizeof(list));
    uint32_t res = dbv070__01_dld_get_all_bndl(&after, list, 32, mode, client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) {
      // An incomplete list is not handed out; what earlier batches added is discarded.
      g_ubndl.clear();
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    // The count is capped at the 32 entries the buffer has room for.
    uint32_t n = std::min<uint32_t>(get_u32(list, 4), 32);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* b = list + 12 + i * DBX__R07001_BUENDEL_SIZE;
      // Must come before the continue below. If skipped groups did not move the cursor, a batch
      // ending in one would be continued from too early a number.
      after = b[DBX__A07001_BUENDEL_NR_OFFSET];
      // A trunk group cannot overflow into itself, and the line types of the two must be allowed
      // together.
      if (id && (after == own_nr || !kfgr_bndl_nr_allowed(own_type, b[DBX__A07001_LEITUNGS_TYP_OFFSET]))) continue;
      // Number 0 is already in the list and must not appear twice.
      if (after >= 1) g_ubndl.add(after);
    }
    if (n < 32) break;
  }
  r.value.vs_ulist_t_len = g_ubndl.count;
  return r;
}

namespace {
// Room for the values 0 to 12, the longest list the routine below builds.
Store<vs_trmel_t, 13> g_trmel;
}  // namespace

// The terminal's hardware type decides first. The listed types get all values from 0 to 12; for
// the others the terminal's settings decide whether NONE is offered or the list stays empty.
kfgr_result_t<vs_trmellist_t> kfgr__vs_trmellist_get_cand(vs_trmellist_get_cand_arg_t arg) {
  kfgr_result_t<vs_trmellist_t> r;
  g_trmel.clear();
  r.value.vs_trmellist_t_val = g_trmel.values;
  uint32_t id = id_of(arg.egid);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet_by_id(&id, eg, client()) != DBV_OK) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  uint8_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET];
  if (hw == 4 || hw == 5 || hw == 6 || hw == 9 || hw == 11 || (hw >= 22 && hw <= 28)) {
    for (int v = 0; v <= 12; ++v) g_trmel.add(static_cast<vs_trmel_t>(v));
  } else {
    kfgr_result_t<vs_egeinst5_t> settings = kfgr__vs_egeinst5_get(arg.egid);
    if (!settings.ok) {
      // Copies just the status part, because the two results carry different value types. The
      // caller thus sees the error of the settings call itself.
      static_cast<kfgr_status_t&>(r) = settings;
      return r;
    }
    // Without this flag the list stays empty, which is a valid answer and not an error.
    if (settings.value.flags & 0x20u) g_trmel.add(VS_TRMEL_NONE);
  }
  r.value.vs_trmellist_t_len = g_trmel.count;
  return r;
}
