// Candidate lists of terminal types for a port, of types several terminals may take, and of
// hardware types of a terminal. They only read: trial counts are computed, never stored.
#include <algorithm>
#include <vector>

#include "eg_internal.h"

namespace {

using platform::get_u16;
using platform::get_u32;
using namespace kfgr::eg;

bool type_lists_in(uint32_t v, std::initializer_list<uint32_t> s) { return std::find(s.begin(), s.end(), v) != s.end(); }

// Terminals at the parts first..last of a port, counted up to `limit`; true when fewer.
bool room(const uint8_t port_key[3], uint32_t first, uint32_t last, uint32_t limit) {
  // Counting stops at the limit, which saves reads on a full range. With a limit of 1 the result
  // tells whether the range is empty.
  uint32_t n = 0;
  for (uint32_t i = first; i <= last && n < limit; ++i) {
    uint8_t key[4] = {port_key[0], port_key[1], port_key[2], static_cast<uint8_t>(i)};
    uint8_t eg[kEg];
    if (read_by_key(key, eg) == DBV_OK) ++n;
  }
  return n < limit;
}

// Room for `n` more handsets on the subrack serving a slot and in the system: the counts are
// read, never raised for a trial.
bool dect_room(uint8_t frame, uint8_t slot, uint32_t n) {
  // Bit 0 answers for one more handset and the upper 16 bits carry the system-wide count, which
  // the check for several handsets uses below.
  uint32_t have = kfgr_stab_capacity_check(frame, slot, 1);
  if (!(have & 1)) return false;
  if (n <= 1) return true;
  uint8_t cls = static_cast<uint8_t>(kfgr_rahmen_kind_get(slot, frame));
  uint8_t skey[2] = {frame, cls};
  uint8_t stab[DBX__R02001_STEUERABSCHNITT_SIZE];
  if (dbv020__01_get_stab(skey, stab, kfgr::client()) != DBV_OK) return false;
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  uint8_t ctl = dbv012__01_get_baugruppe(skey, module, kfgr::client()) == DBV_OK ? module[DBX__A01201_TYP_OFFSET] : 0;
  // The subrack limit follows the controller type, and an unreadable controller gets the lowest,
  // 128. With 127 present there, one more passes but two do not, since 127 + 2 is 129.
  uint32_t limit = ctl == 35 || ctl == 23 ? 512 : ctl == 24 ? 256 : 128;
  uint32_t system = have >> 16, pp = get_u16(stab, DBX__A02001_PP_PORTS_IST_OFFSET);
  return system + n <= 1024 && pp + n <= limit;
}

// The capacity counters with room for one more, or (second) for two more terminals.
bool counters_ok(uint8_t frame, uint8_t slot, bool second) {
  if (!second) return kfgr_eg_counter_check(frame, slot) && kfgr_eg_port_counter_check(frame, slot);
  // Raises the in-memory counters by one, asks whether one more still fits, then lowers them
  // again. The answer is kept in a variable so that both lowering calls run whichever way the
  // checks end.
  kfgr_eg_count_adjust(frame, slot, 1);
  kfgr_eg_port_count_adjust(frame, slot, 1);
  bool ok = kfgr_eg_counter_check(frame, slot) && kfgr_eg_port_counter_check(frame, slot);
  kfgr_eg_count_adjust(frame, slot, 0);
  kfgr_eg_port_count_adjust(frame, slot, 0);
  return ok;
}

// The results point into these arrays, so a list is valid until the next call of the same routine.
// The longest list written has ten entries, and type_lists_fill does not check the bound.
vs_egtyp_t g_type_lists_cand[16];
vs_egtyp_t g_type_lists_valid[16];
vs_egtyphw_t g_hw[16];

template <class T>
void type_lists_fill(T* out, uint32_t& n, std::initializer_list<uint32_t> values) {
  for (uint32_t v : values) out[n++] = static_cast<T>(v);
}

}  // namespace

// With dect equal to 1 the answer depends on the system's handset kind alone, and module, port and
// capacity are not looked at. Otherwise the module type picks a branch and a type is listed when
// the port and the counters have room for it.
kfgr_result_t<vs_egtyplist_t> kfgr__vs_egtyplist_get_cand2(vs_id_t bgid, uint32_t annr, uint32_t dect) {
  kfgr_result_t<vs_egtyplist_t> r;
  r.value.vs_egtyplist_t_val = g_type_lists_cand;
  uint32_t n = 0;
  // Sets the length from the entries gathered so far, so returning through it early gives an empty
  // or partial list without an error.
  auto done = [&]() {
    r.value.vs_egtyplist_t_len = n;
    return r;
  };
  const uint32_t kind = kfgr_anlage_dect_kind_get();
  if (dect == 1) {
    if (kind == 1)
      type_lists_fill(g_type_lists_cand, n, {9, 25, 10, 11});
    else if (kind == 0 || kind == 2)
      type_lists_fill(g_type_lists_cand, n, {26, 31, 32, 39, 25, 10, 11, 27, 33, 30});
    return done();
  }
  uint32_t module_id = id_of(bgid);
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  uint32_t t = 0;
  if (dbv012__01_get_baugruppe_by_id(&module_id, module, kfgr::client()) == DBV_OK) t = module[DBX__A01201_TYP_OFFSET];
  if (!type_lists_in(t, {1, 2, 3, 4, 7, 8, 9, 10, 11, 18, 20, 23, 24, 25, 26, 27, 31, 32, 35, 36}))
    return kfgr_status_set_error(r, 17), r;
  const uint8_t frame = module[DBX__A01201_RAHMENNR_OFFSET], slot = module[DBX__A01201_EINBAUPLATZ_OFFSET];
  uint8_t frame_rec[DBX__R01001_RAHMEN_SIZE];
  uint8_t fkey = frame;
  if (dbv010__01_get_rahmen(&fkey, frame_rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  const bool port_free = kfgr_stab_port_free(frame, slot, 2) != 0;
  // Port numbers are cast to one byte below, so a larger one must leave here: 256 would otherwise
  // turn into port 0.
  if (annr > 255) return done();
  if (is_controller(static_cast<uint8_t>(t))) {
    uint8_t pk[3] = {frame, slot, kfgr_egtyp_map(static_cast<uint8_t>(annr))};
    uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
    if (dbv013__01_get_anschluss(pk, port, kfgr::client()) != DBV_OK) return done();
    uint32_t p = annr;
    // On a controller the port number decides what is offered: 7, 8 and 43 to 56 lead to type 22,
    // 25 to 42 to type 20, and 9 to 24 to the handset types.
    if (p == 7 || p == 8 || (p >= 43 && p <= 56)) {
      if (kfgr_eg_sw_count_check() && room(pk, 4, 63, 60)) type_lists_fill(g_type_lists_cand, n, {22});
    } else if (p >= 25 && p <= 42) {
      if (slot != 19 && room(pk, 4, 63, 60) && counters_ok(frame, slot, false) && port_free) type_lists_fill(g_type_lists_cand, n, {20});
    } else if (p >= 9 && p <= 24) {
      if (slot == 19) return done();
      // Index range and limit belong together and match kfgr_eg_index_find: type 1 has indexes 4
      // to 11 for 8 handsets, type 24 has 4 to 19 for 16, the others 4 to 35 for 32.
      uint32_t last = t == 1 ? 11 : t == 24 ? 19 : 35, limit = t == 1 ? 8 : t == 24 ? 16 : 32;
      if (room(pk, 4, last, limit) && counters_ok(frame, slot, false) && dect_room(frame, slot, 1)) {
        if (kind == 1) {
          type_lists_fill(g_type_lists_cand, n, {9, 25, 10, 11});
        } else if (kind == 0 || kind == 2) {
          type_lists_fill(g_type_lists_cand, n, {26, 31, 32, 39, 25, 10, 11});
          // Types 27, 33 and 30 are listed when the counters and the handset capacity have room
          // for two, while the types above need room for one.
          if (counters_ok(frame, slot, true) && dect_room(frame, slot, 2)) type_lists_fill(g_type_lists_cand, n, {27, 33, 30});
        }
      }
    }
    return done();
  }
  uint8_t pk[3] = {frame, slot, static_cast<uint8_t>(annr)};
  if (type_lists_in(t, {7, 8, 9, 10, 18, 20, 26, 27, 31, 36})) {
    uint8_t entries[60][5];
    int32_t listed = port_terminals(pk, entries, 60);
    uint32_t count = 0;
    // On these six module types an entry counts when its first byte is 1; on the others each entry
    // counts. A failed listing returns -1, so the loop does not run and the count stays 0.
    for (int32_t i = 0; i < listed; ++i)
      if (!type_lists_in(t, {8, 10, 18, 20, 26, 27}) || entries[i][0] == 1) ++count;
    if (room(pk, 4, 11, 8) && (count > 1 || port_free) && counters_ok(frame, slot, false)) type_lists_fill(g_type_lists_cand, n, {1});
    if (room(pk, 128, 137, 10)) {
      if (!type_lists_in(t, {7, 9, 31, 36}) || (kfgr_eg_port_counter_check(frame, slot) && (count >= 2 || port_free)))
        type_lists_fill(g_type_lists_cand, n, {2});
    }
    uint8_t index, phone[4];
    // The found index and telephone key are dropped; what matters is whether an adapter could be
    // placed.
    if (kfgr_eg_adapter_find(pk, &index, phone) && kfgr_eg_counter_check(frame, slot)) type_lists_fill(g_type_lists_cand, n, {13, 40, 41});
    return done();
  }
  // Analogue modules and module 32: one terminal per port.
  if (room(pk, 0, 255, 1) && port_free && counters_ok(frame, slot, false)) {
    if (t == 11) {
      type_lists_fill(g_type_lists_cand, n, {13, 40, 41});
    } else if (t != 32) {
      type_lists_fill(g_type_lists_cand, n, {13, 40, 41, 34, 35, 36, 37, 38, 15});
      // A negative count means the ports could not be read, and type 18 is then left out. It is
      // offered up to 11 existing ports, not at 12.
      int32_t music = kfgr_musik_port_count();
      if (music >= 0 && music < 12) type_lists_fill(g_type_lists_cand, n, {18});
    }
  }
  return done();
}

kfgr_result_t<vs_egtyplist_t> kfgr__vs_egtyplist_get_valid(vs_egidlist_t ids) {
  kfgr_result_t<vs_egtyplist_t> r;
  r.value.vs_egtyplist_t_val = g_type_lists_valid;
  uint32_t n = 0;
  // An empty list of terminals has no common type.
  if (ids.vs_egidlist_t_len == 0 || !ids.vs_egidlist_t_val) return r;
  // Types that may be exchanged for one another share a group number from 100 up, and the listed
  // single types form a group of their own. With -1 a type fits nothing, not even its own kind.
  auto group = [](uint32_t t) -> int32_t {
    if (t == 9 || t == 25) return 100;
    if (t >= 10 && t <= 12) return 101;
    if (type_lists_in(t, {13, 15, 40, 41})) return 102;
    if (type_lists_in(t, {1, 2, 6, 18, 20, 22, 23, 26, 27, 29, 30, 31, 32, 33, 39})) return static_cast<int32_t>(t);
    return -1;
  };
  uint8_t eg[kEg];
  if (read_by_id(id_of(ids.vs_egidlist_t_val[0]), eg) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  // The first terminal sets the measure: the others are compared with its group, and its type
  // picks the list at the end.
  uint32_t f = eg[DBX__A04001_TYP_OFFSET];
  for (uint32_t i = 1; i < ids.vs_egidlist_t_len; ++i) {
    if (read_by_id(id_of(ids.vs_egidlist_t_val[i]), eg) != DBV_OK) return kfgr_status_set_error(r, 11), r;
    int32_t g = group(eg[DBX__A04001_TYP_OFFSET]);
    // Terminals of different groups have no common type; the call ends without setting an error.
    if (g < 0 || g != group(f)) return r;
  }
  if (type_lists_in(f, {1, 2, 6, 18, 20, 22, 23, 26, 27, 29, 30, 31, 32, 33, 39}))
    type_lists_fill(g_type_lists_valid, n, {f});
  else if (f == 9 || f == 25)
    type_lists_fill(g_type_lists_valid, n, {9, 25});
  else if (f == 10 || f == 11)
    type_lists_fill(g_type_lists_valid, n, {10, 11});
  else if (f == 12)
    type_lists_fill(g_type_lists_valid, n, {10, 11, 12});
  else if (type_lists_in(f, {13, 15, 40, 41}))
    type_lists_fill(g_type_lists_valid, n, {13, 40, 41, 34, 35, 36, 37, 38, 15});
  r.value.vs_egtyplist_t_len = n;
  return r;
}

kfgr_result_t<vs_egtyphwlist_t> kfgr__vs_egtyphwlist_get_cand(vs_id_t egid) {
  kfgr_result_t<vs_egtyphwlist_t> r;
  r.value.vs_egtyphwlist_t_val = g_hw;
  uint32_t n = 0;
  uint8_t eg[kEg];
  uint32_t res = read_by_id(id_of(egid), eg);
  if (res == DBV_NOT_FOUND) return kfgr_status_set_error(r, 20), r;
  if (res != DBV_OK) return kfgr_status_set_error(r, 11), r;
  const uint8_t* key = eg + kKeyAt;
  const uint32_t h = eg[DBX__A04001_HW_EG_TYP_OFFSET], type = eg[DBX__A04001_TYP_OFFSET];
  // Reads the client kind from the terminal's subtype record. It returns false and leaves k alone
  // when the record cannot be read or its leading number is 0, so callers start k at -1.
  auto client_kind = [&](int32_t* k) {
    uint8_t sub[kEg + 4 + 90] = {};
    if (dbv040__01_get_endg_untertyp(key, sub, kfgr::client()) != DBV_OK || !get_u32(sub, kEg)) return false;
    *k = sub[kEg + 4 + 11];
    return true;
  };
  // A terminal with a parallel partner gets exactly one hardware type, worked out from its present
  // one.
  if (get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET) != 0) {
    struct Row {
      uint32_t h, k2, k3, other;
    };
    // Each row maps a present type to its counterpart for client kind 2, kind 3 and the rest. Type
    // 26 with kind 3 gives 42, with kind 2 it gives 39, otherwise 26. A type without a row is
    // listed unchanged.
    static const Row rows[] = {{9, 33, 36, 30}, {11, 32, 35, 29}, {22, 31, 34, 22},
                               {26, 39, 42, 26}, {27, 40, 43, 37}, {28, 41, 44, 38}};
    uint32_t v = h;
    for (const Row& row : rows)
      if (row.h == h) {
        int32_t k = -1;
        v = row.other;
        if (client_kind(&k)) v = k == 2 ? row.k2 : k == 3 ? row.k3 : row.other;
      }
    type_lists_fill(g_hw, n, {v});
  } else if (type == 1) {
    uint8_t mkey[2] = {key[0], key[1]};
    uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
    uint32_t mt = dbv012__01_get_baugruppe(mkey, module, kfgr::client()) == DBV_OK ? module[DBX__A01201_TYP_OFFSET] : 0;
    if (type_lists_in(mt, {7, 9, 36})) {
      type_lists_fill(g_hw, n, {1, 2, 3});
    } else if (type_lists_in(mt, {8, 10, 18, 20, 26, 27})) {
      uint8_t mark = eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
      uint8_t teams[64] = {};
      platform::put_u16(teams, 0, sizeof(teams));
      // A terminal counts as a team member when either of the two counts is above 0. Its choice
      // then stays within the family it has now: 1 to 3, or 4 to 6 with 23 to 25.
      bool in_team = dbv040__10_get_eg_ass_team_div1(key, teams, kfgr::client()) == DBV_OK && get_u32(teams, 8) + get_u32(teams, 12) > 0;
      if (mark != 0 && mark != 1)
        type_lists_fill(g_hw, n, {25, 6});
      else if (in_team) {
        if (h >= 1 && h <= 3)
          type_lists_fill(g_hw, n, {1, 2, 3});
        else if (type_lists_in(h, {4, 5, 6, 23, 24, 25}))
          type_lists_fill(g_hw, n, {23, 24, 25, 4, 5, 6});
      } else if (mt == 26 || mt == 27) {
        type_lists_fill(g_hw, n, {23, 24, 25, 4, 5, 6});
      } else {
        type_lists_fill(g_hw, n, {23, 24, 25, 4, 5, 6, 1, 2, 3});
      }
    }
  } else if (type == 20) {
    // The client kind picks the family. Without a known kind a present type other than 0 gets the
    // general list, while type 0 gets an empty one.
    if (type_lists_in(h, {0, 9, 11, 15, 16, 20, 22, 26, 27, 28})) {
      int32_t k = -1;
      client_kind(&k);
      if (k == 1)
        type_lists_fill(g_hw, n, {26, 37, 38, 22, 29, 30, 16});
      else if (k == 2)
        type_lists_fill(g_hw, n, {39, 40, 41, 31, 32, 33, 15});
      else if (k == 3)
        type_lists_fill(g_hw, n, {42, 43, 44, 34, 35, 36, 20});
      else if (h != 0)
        type_lists_fill(g_hw, n, {27, 28, 11, 9});
    }
  } else {
    // The remaining types have one fixed hardware type each, and a type not named here leaves the
    // list empty.
    switch (type) {
      case 9: type_lists_fill(g_hw, n, {7}); break;
      case 10:
      case 11:
      case 12: type_lists_fill(g_hw, n, {8}); break;
      case 25: type_lists_fill(g_hw, n, {10}); break;
      case 26: type_lists_fill(g_hw, n, {12}); break;
      case 27: type_lists_fill(g_hw, n, {13}); break;
      case 30: type_lists_fill(g_hw, n, {14}); break;
      case 31: type_lists_fill(g_hw, n, {17}); break;
      case 32: type_lists_fill(g_hw, n, {18}); break;
      case 33: type_lists_fill(g_hw, n, {19}); break;
      case 39: type_lists_fill(g_hw, n, {21}); break;
      default: break;
    }
  }
  r.value.vs_egtyphwlist_t_len = n;
  return r;
}
