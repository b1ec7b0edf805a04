// Lock requests: set and clear the service-request mark of any object kind, and the stepwise
// lock of an IP object, whose whole state lives in the cookie.
#include <algorithm>
#include <iterator>

#include "hw.h"

using namespace kfgr::hw;

namespace {

constexpr uint32_t kLocksNotImplemented = 35;
constexpr uint32_t kLocksProgramError = 19;
constexpr uint32_t kBeginCookie = 28;
constexpr uint32_t kNextCookie = 20;
constexpr uint32_t kStepsDone = 20;

uint8_t g_locks_begin_cookie[kBeginCookie];
uint8_t g_locks_next_cookie[kNextCookie];
vs_lockinfo_t g_done[1];

// The mark on an object; the base-station port comes as frame * 65536 + slot * 256 + port.
kfgr_result_t<vs_bool_t> mark(uint32_t obj, uint32_t id, uint32_t type, uint32_t value) {
  kfgr_result_t<vs_bool_t> r;
  if (obj == 9) id = (id >> 16 & 0xFFu) | (id >> 8 & 0xFFu) << 8 | (id & 0xFFu) << 16;
  if (type != 1) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  // A terminal's or module's mark spans several records: one write.
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  if (!kfgr_serv_anfo_set({value, obj, id})) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  if (tx.commit() != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}

// A call number is locked through its owner: a key number's key, any other number's terminal.
// False when the number is not there or belongs to no key or terminal.
bool number_owner(uint32_t rnr_id, uint32_t& obj, uint32_t& id) {
  const auto entry = kfgr__vs_rnpinfo_get(make_id(rnr_id));
  if (!entry.ok) return false;
  id = id_of(entry.value.identifier);
  if (id == 0 || id == rnr_id) return false;
  const uint32_t type = static_cast<uint32_t>(entry.value.type);
  if (type == 4 || type == 5) {
    obj = VS_LOCKOBJ_TA;
    return true;
  }
  static constexpr uint32_t kTerminalTypes[] = {1, 2, 3, 6, 7, 8, 9, 10, 23, 31, 32, 36, 37, 38, 39};
  obj = VS_LOCKOBJ_EG;
  return std::find(std::begin(kTerminalTypes), std::end(kTerminalTypes), type) != std::end(kTerminalTypes);
}

// The lock request on an object; a call number's request is its owner's.
kfgr_result_t<vs_bool_t> request(uint32_t obj, uint32_t id, uint32_t type, uint32_t value) {
  if (obj == VS_LOCKOBJ_RNR && type == 1 && !number_owner(id, obj, id)) {
    kfgr_result_t<vs_bool_t> r;
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  return mark(obj, id, type, value);
}

bool object_exists(uint32_t obj, uint32_t id) {
  if (obj == 10) {
    uint8_t rec[DBX__R07001_BUENDEL_SIZE];
    return dbv070__01_get_buendel_by_id(&id, rec, client()) == DBV_OK;
  }
  if (obj == 11) {
    uint8_t rec[DBX__R30201_H323_DOM_SERVER_SIZE];
    return dbv302__03_get_h323_doms_by_id(&id, rec, client()) == DBV_OK;
  }
  uint8_t rec[DBX__R30501_GK_TRANS_TAB_SIZE];
  return dbv305__04_get_gktt_by_id(&id, rec, client()) == DBV_OK;
}

}  // namespace

kfgr_result_t<vs_bool_t> kfgr__vs_lockinfo_set(vs_lockinfo_t info) {
  return request(static_cast<uint32_t>(info.obj), id_of(info.id), static_cast<uint32_t>(info.type), 1);
}

kfgr_result_t<vs_bool_t> kfgr__vs_lockinfo_unset(vs_unlockinfo_t info) {
  return request(static_cast<uint32_t>(info.obj), id_of(info.id), static_cast<uint32_t>(info.type), 0);
}

kfgr_result_t<vs_cookie_t> kfgr__vs_lock_begin(vs_lock_begin_arg_t arg) {
  kfgr_result_t<vs_cookie_t> r;
  if (arg.lockinfolist.vs_lockinfolist_t_len != 1 || !arg.lockinfolist.vs_lockinfolist_t_val ||
      arg.btzus == VS_BTZUS_NICHT_GESPERRT) {
    kfgr_status_set_error(r, kLocksNotImplemented);
    return r;
  }
  const vs_lockinfo_t& e = arg.lockinfolist.vs_lockinfolist_t_val[0];
  uint32_t obj = static_cast<uint32_t>(e.obj), id = id_of(e.id);
  if (obj < 1 || obj > 12) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  if (obj <= 9) {
    kfgr_status_set_error(r, kLocksNotImplemented);
    return r;
  }
  if (!object_exists(obj, id)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  const uint32_t words[7] = {1, 0, static_cast<uint32_t>(arg.btzus), obj, id, static_cast<uint32_t>(e.type), 0};
  for (int i = 0; i < 7; ++i) put_u32(g_locks_begin_cookie, static_cast<size_t>(i) * 4, words[i]);
  r.value.cookie.cookie_len = kBeginCookie;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_locks_begin_cookie);
  return r;
}

kfgr_result_t<vs_lockinfolistinfo_t> kfgr__vs_lock_next(vs_lock_next_arg_t arg) {
  kfgr_result_t<vs_lockinfolistinfo_t> r;
  const auto* c = reinterpret_cast<const uint8_t*>(arg.cookie.cookie.cookie_val);
  uint32_t len = c ? arg.cookie.cookie.cookie_len : 0;
  // Either cookie form, read by its length; anything else is no lock run of ours.
  uint32_t steps, obj, id, type;
  if (len == kBeginCookie && get_u32(c, 0) == 1) {
    steps = get_u32(c, 4);
    obj = get_u32(c, 12);
    id = get_u32(c, 16);
    type = get_u32(c, 20);
  } else if (len == kNextCookie && get_u32(c, 0) == 0) {
    steps = get_u32(c, 4);
    obj = get_u32(c, 8);
    id = get_u32(c, 12);
    type = get_u32(c, 16);
  } else {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  (void)type;
  bool done = false;
  if (obj == 11 || obj == 12) {
    if (!object_exists(obj, id)) {
      kfgr_status_set_error(r, kBadInput);
      return r;
    }
    done = true;
  } else if (obj == 10) {
    uint8_t rec[DBX__R07001_BUENDEL_SIZE];
    if (dbv070__01_get_buendel_by_id(&id, rec, client()) != DBV_OK) {
      kfgr_status_set_error(r, kBadInput);
      return r;
    }
    uint8_t list[16 + 5 * 3] = {};
    put_u16(list, 0, sizeof(list));
    uint32_t res = dbv070__12_get_bndl_ass_iptr(&id, list, client());
    if (res != DBV_OK && res != DBV_NOT_FOUND) {
      kfgr_status_set_error(r, kBadInput);
      return r;
    }
    // Head order B: delivered at 4, not delivered at 8.
    uint32_t n = res == DBV_OK ? std::min<uint32_t>(get_u32(list, 4), 5) : 0;
    if (res == DBV_OK && get_u32(list, 8) != 0) {
      kfgr_status_set_error(r, kLocksProgramError);
      return r;
    }
    kfgr_transaction tx;
    if (!tx_usable(tx)) {
      kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
      return r;
    }
    bool all_out = true;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* key = list + 16 + i * 3;
      Port image;
      if (read_port(key[0], key[1], key[2], image) != DBV_OK || !kfgr_anschluss_serv_anfo_set(key)) {
        kfgr_status_set_error(r, kBadInput);
        return r;
      }
      if (image[DBX__A01301_BT_ZUSTAND_OFFSET] == 0) all_out = false;
    }
    if (tx.commit() != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    done = all_out || steps >= kStepsDone;
    steps += 4;
  } else {
    kfgr_status_set_error(r, kLocksNotImplemented);
    return r;
  }
  const uint32_t words[5] = {0, steps, obj, id, type};
  for (int i = 0; i < 5; ++i) put_u32(g_locks_next_cookie, static_cast<size_t>(i) * 4, words[i]);
  r.value.cookie.cookie.cookie_len = kNextCookie;
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_locks_next_cookie);
  r.value.lockinfolist.vs_lockinfolist_t_val = g_done;
  if (done) {
    g_done[0] = {static_cast<vs_lockobj_t>(obj), make_id(id), VS_LOCKTYPE_USUAL};
    r.value.n = 0;
    r.value.lockinfolist.vs_lockinfolist_t_len = 1;
  } else {
    r.value.n = 1;
  }
  return r;
}
