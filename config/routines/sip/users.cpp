// Internal SIP users. A SIP user is a software terminal on a controller's client port, with its
// call number and lock state kept by the terminal, and its SIP part (SIP id, login name and
// password, registrations, calls, busy handling and user group) kept in the later-data record of
// kind 4 under the terminal id. Creating, changing and deleting a user writes the terminal and
// its SIP part in one transaction. The SIP password is needed in clear by the system's registrar,
// so it is stored as given; it is returned by the single read but never in search lists.
#include <algorithm>
#include <vector>

#include "../terminals/eg_internal.h"
#include "kfgr/web_terminals.h"
#include "sip.h"

using namespace kfgr::sip;

namespace {

// Check bits of vs_sipusercheck_t.
constexpr int kBadMaxReg = 0x01;
constexpr int kBadUserName = 0x02;
constexpr int kBadPassword = 0x04;
constexpr int kBadSipId = 0x08;
constexpr int kSipIdTaken = 0x10;
constexpr int kBadMaxCalls = 0x20;
constexpr int kSipUsersBadNumber = 0x40;
constexpr int kBadGroup = 0x80;

constexpr uint32_t kSipUsersCap = 10;
constexpr uint32_t kFilterAll = 1;
constexpr uint32_t kFilterGroup = 2;
constexpr uint32_t kFilterPhone = 4;  // the users one telephone (id 0: a new one) may take

// Characters of a SIP id, user name or password: printable, no blank and none of the characters
// that end a SIP address part.
bool sip_text_valid(const char* s, size_t width, size_t min_len) {
  const size_t n = text_len(s, width);
  if (n < std::max<size_t>(min_len, 1)) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c <= ' ' || c >= 0x7F || c == '@' || c == ':' || c == '<' || c == '>' || c == '"') return false;
  }
  return true;
}

bool number_valid(const char* s) {
  const size_t n = text_len(s, 4);
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f') || (s[i] >= 'A' && s[i] <= 'F'))) return false;
  return true;
}

// The SIP part of a terminal as stored, or its terminal-derived stand-in when none is stored.
uint32_t read_user(uint32_t id, vs_sipuserinfo_t& u, bool* stored) {
  auto eg = kfgr__vs_eginfo2_get(make_id(id));
  if (!eg.ok) return kMissing;
  const uint32_t res = read(kSipUser, id, u);
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kViewFailed;
  if (stored) *stored = res == DBV_OK;
  if (res == DBV_NOT_FOUND) {
    // The terminal's name stands in the first bytes of the SIP id.
    u = vs_sipuserinfo_t{};
    std::memcpy(u.sipid.name, eg.value.username.tlnname, sizeof eg.value.username.tlnname);
  }
  u.id = make_id(id);
  u.egid = make_id(id);
  u.bgid = eg.value.bgid;
  u.rnr = eg.value.rnr;
  u.lockstate = eg.value.status.btzus;
  u.rea = eg.value.rea;
  u.cri = 0;
  u.curreg = 0;  // registrations exist only in a running system
  std::memset(u.usergroupname.tlnname, 0, sizeof u.usergroupname.tlnname);
  vs_sipusergroupinfo_t g;
  if (id_of(u.usergroupid) && group_read(id_of(u.usergroupid), g) == DBV_OK)
    std::memcpy(u.usergroupname.tlnname, g.name.tlnname, sizeof u.usergroupname.tlnname);
  return 0;
}

// Whether another stored SIP user than `own` has this SIP id. 0, or 11 when the list fails.
uint32_t sipid_taken(const vs_sipuserinfo_t& in, uint32_t own, bool* taken) {
  *taken = false;
  std::vector<uint32_t> ids;
  for (uint32_t after = 0;;) {
    if (ids_after(kSipUser, after, 64, ids) != DBV_OK) return kViewFailed;
    for (uint32_t id : ids) {
      if (id == own) continue;
      vs_sipuserinfo_t other;
      if (read(kSipUser, id, other) != DBV_OK) return kViewFailed;
      if (text_equal(other.sipid.name, in.sipid.name, sizeof in.sipid.name)) return *taken = true, 0;
    }
    if (ids.size() < 64) return 0;
    after = ids.back();
  }
}

// Whether the user (`own`, 0 for a new one) may have the record's number: its own already, or a
// number that a new terminal could take. 0, or the refusal (309 another subscriber's number, ...).
uint32_t number_refusal(const vs_sipuserinfo_t& in, uint32_t own) {
  if (own) {
    auto eg = kfgr__vs_eginfo2_get(make_id(own));
    if (eg.ok && text_equal(eg.value.rnr.tlnrnr, in.rnr.tlnrnr, sizeof in.rnr.tlnrnr)) return 0;
  }
  char number[5] = {};
  std::memcpy(number, in.rnr.tlnrnr, text_len(in.rnr.tlnrnr, 4));
  return kfgr::eg::number_free(number);
}

// The check of a user record in a context (1 new, 2 change): the bits of its invalid fields.
uint32_t sip_users_check(uint32_t context, const vs_sipuserinfo_t& in, int* flags) {
  *flags = 0;
  if (context != 1 && context != 2) return kBadInput;
  const uint32_t own = context == 2 ? id_of(in.id) : 0;
  if (in.maxreg < 1 || in.maxreg > sysparam(203, 20)) *flags |= kBadMaxReg;
  if (in.maxcalls < 1 || in.maxcalls > sysparam(205, 59)) *flags |= kBadMaxCalls;
  if (!sip_text_valid(in.username.name, sizeof in.username.name, sysparam(200, 1))) *flags |= kBadUserName;
  if (!sip_text_valid(in.password.name, sizeof in.password.name, sysparam(202, 1))) *flags |= kBadPassword;
  if (!sip_text_valid(in.sipid.name, sizeof in.sipid.name, sysparam(198, 1))) {
    *flags |= kBadSipId;
  } else {
    bool taken = false;
    if (uint32_t st = sipid_taken(in, own, &taken)) return st;
    if (taken) *flags |= kSipIdTaken;
  }
  if (!number_valid(in.rnr.tlnrnr)) {
    *flags |= kSipUsersBadNumber;
  } else {
    const uint32_t st = number_refusal(in, own);
    if (st == kViewFailed) return st;
    if (st) *flags |= kSipUsersBadNumber;
  }
  vs_sipusergroupinfo_t g;
  if (id_of(in.usergroupid)) {
    const uint32_t res = group_read(id_of(in.usergroupid), g);
    if (res == DBV_NOT_FOUND) *flags |= kBadGroup;
    else if (res != DBV_OK) return kViewFailed;
  } else if (context == 1 && !id_of(in.bgid)) {
    // A new user without a group names no module to put its terminal on (a new system has no
    // group yet).
    *flags |= kBadGroup;
  }
  return 0;
}

// The lowest set bit's index, for the error's field index.
uint8_t sip_users_first_bit(int flags) {
  for (uint8_t i = 0; i < 32; ++i)
    if (flags & (1 << i)) return i;
  return 0;
}

// The SIP part that the record keeps for a user: the terminal's fields are the terminal's own.
vs_sipuserinfo_t stored_part(const vs_sipuserinfo_t& in, uint32_t id) {
  vs_sipuserinfo_t s = in;
  s.id = make_id(id);
  s.egid = make_id(id);
  s.curreg = 0;
  std::memset(s.usergroupname.tlnname, 0, sizeof s.usergroupname.tlnname);
  return s;
}

// The tenant new SIP users belong to: tenant 1.
uint32_t sip_users_first_tenant() {
  uint8_t nr = 1, firma[DBX__R07201_FIRMA_SIZE];
  if (dbv072__01_get_firma(&nr, firma, client()) != DBV_OK) return 0;
  return get_u32(firma, DBX__A07201_ID_OFFSET);
}

// The terminal fields a user record changes: number, name (the SIP id's first characters) and
// lock (0 or 6 locked, 1 not locked, any other value left as it is).
void terminal_fields(const vs_sipuserinfo_t& in, vs_eginfo2_t& e) {
  e.rnr = in.rnr;
  std::memset(e.username.tlnname, 0, sizeof e.username.tlnname);
  std::memcpy(e.username.tlnname, in.sipid.name, std::min(sizeof e.username.tlnname, text_len(in.sipid.name, sizeof in.sipid.name)));
  if (in.lockstate == VS_BTZUS_GESPERRT || static_cast<int>(in.lockstate) == 6) e.status.btzus = VS_BTZUS_GESPERRT;
  else if (in.lockstate == VS_BTZUS_NICHT_GESPERRT) e.status.btzus = VS_BTZUS_NICHT_GESPERRT;
}

vs_sipuserinfo_t g_sip_users_list[kSipUsersCap];
uint8_t g_sip_users_cookie[12];

struct SipUsersCursor {
  uint32_t kind = 0, scope = 0, after = 0;
};

bool cursor_read(const vs_cookie_t& c, SipUsersCursor& cur) {
  if (c.cookie.cookie_len != sizeof g_sip_users_cookie || !c.cookie.cookie_val) return false;
  const auto* b = reinterpret_cast<const uint8_t*>(c.cookie.cookie_val);
  cur.kind = get_u32(b, 0);
  cur.scope = get_u32(b, 4);
  cur.after = get_u32(b, 8);
  return true;
}

vs_cookie_t cursor_write(const SipUsersCursor& cur) {
  put_u32(g_sip_users_cookie, 0, cur.kind);
  put_u32(g_sip_users_cookie, 4, cur.scope);
  put_u32(g_sip_users_cookie, 8, cur.after);
  vs_cookie_t c{};
  c.cookie.cookie_len = sizeof g_sip_users_cookie;
  c.cookie.cookie_val = reinterpret_cast<char*>(g_sip_users_cookie);
  return c;
}

// A user as a search list shows it: without its password.
void sip_users_listed(vs_sipuserinfo_t& u) { std::memset(u.password.name, 0, sizeof u.password.name); }

}  // namespace

bool kfgr_sipuser_stored(uint32_t id) {
  vs_sipuserinfo_t u;
  return id && read(kSipUser, id, u) == DBV_OK;
}

kfgr_result_t<vs_sipuserinfo_t> kfgr__vs_sipuserinfo_default() {
  kfgr_result_t<vs_sipuserinfo_t> r;
  vs_sipuserinfo_t& u = r.value;
  u.maxreg = 1;
  u.maxcalls = 3;
  u.busymode = 0;
  u.lockstate = VS_BTZUS_NICHT_GESPERRT;
  // The first user group, with its controlling module.
  std::vector<uint32_t> ids;
  if (ids_after(kUserGroup, 0, 1, ids) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  vs_sipusergroupinfo_t g;
  if (!ids.empty() && group_read(ids[0], g) == DBV_OK) {
    u.usergroupid = g.id;
    u.usergroupname = g.name;
    u.bgid = g.bg.bgid;
  }
  return r;
}

kfgr_result_t<vs_sipusercheck_t> kfgr__vs_sipuserinfo_check(vs_sipuserinfo_check_arg_t arg) {
  kfgr_result_t<vs_sipusercheck_t> r;
  int flags = 0;
  if (uint32_t st = sip_users_check(arg.context, arg.sipuserinfo, &flags)) return kfgr_status_set_error(r, st), r;
  r.value.checkflags = flags;
  return r;
}

kfgr_result_t<vs_sipuserinfo_t> kfgr__vs_sipuserinfo_get(vs_id_t id) {
  kfgr_result_t<vs_sipuserinfo_t> r;
  if (!id_of(id)) return kfgr_status_set_error(r, kMissing), r;
  if (uint32_t st = read_user(id_of(id), r.value, nullptr)) kfgr_status_set_error(r, st);
  return r;
}

kfgr_result_t<vs_sipuserinfo_t> kfgr__vs_sipuser_create(vs_sipuserinfo_t in) {
  kfgr_result_t<vs_sipuserinfo_t> r;
  int flags = 0;
  if (uint32_t st = sip_users_check(1, in, &flags)) return kfgr_status_set_error(r, st), r;
  if (flags == kSipUsersBadNumber && number_valid(in.rnr.tlnrnr))
    return kfgr_status_set_error(r, number_refusal(in, 0)), r;  // a taken number says so
  if (flags) return kfgr_status_set_error_at(r, kBadInput, sip_users_first_bit(flags)), r;
  // The controlling module: the user group's, else the record's own.
  vs_id_t bgid = in.bgid;
  vs_sipusergroupinfo_t g;
  if (id_of(in.usergroupid) && group_read(id_of(in.usergroupid), g) == DBV_OK && id_of(g.bg.bgid)) bgid = g.bg.bgid;
  if (!id_of(bgid)) return kfgr_status_set_error(r, kBadInput), r;
  // The first client port of the module that takes one more software terminal.
  uint32_t annr = 0;
  for (uint32_t p : kSipUserPorts) {
    if (annr) break;
    auto cand = kfgr__vs_egtyplist_get_cand2(bgid, p, 0);
    if (!cand.ok) return kfgr_status_set_error(r, cand.errorinfo.code), r;
    for (u_int i = 0; i < cand.value.vs_egtyplist_t_len; ++i)
      if (static_cast<uint32_t>(cand.value.vs_egtyplist_t_val[i]) == kSipUserType) annr = p;
  }
  if (!annr) return kfgr_status_set_error(r, kMaximum), r;

  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  vs_eginfo2_t e{};
  e.bgid = bgid;
  e.annr = annr;
  e.egtyp = static_cast<vs_egtyp_t>(kSipUserType);
  e.faid = make_id(sip_users_first_tenant());
  terminal_fields(in, e);
  auto made = kfgr__vs_eg_create2(e);
  if (!made.ok) return static_cast<kfgr_status_t&>(r) = made, r;
  const uint32_t id = id_of(made.value.egid);
  if (e.status.btzus == VS_BTZUS_GESPERRT) {
    vs_eginfo2_t locked = made.value;
    locked.status.btzus = VS_BTZUS_GESPERRT;
    auto set = kfgr__vs_eginfo2_set(locked);
    if (!set.ok) return static_cast<kfgr_status_t&>(r) = set, r;
  }
  if (write(kSipUser, id, stored_part(in, id)) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t st = read_user(id, r.value, nullptr)) return kfgr_status_set_error(r, st), r;
  if (uint32_t res = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(res)), r;
  return r;
}

kfgr_result_t<vs_sipuserinfo_t> kfgr__vs_sipuserinfo_set(vs_sipuserinfo_t in) {
  kfgr_result_t<vs_sipuserinfo_t> r;
  const uint32_t id = id_of(in.id);
  vs_sipuserinfo_t old;
  bool stored = false;
  if (!id) return kfgr_status_set_error(r, kMissing), r;
  if (uint32_t st = read_user(id, old, &stored)) return kfgr_status_set_error(r, st), r;
  int flags = 0;
  if (uint32_t st = sip_users_check(2, in, &flags)) return kfgr_status_set_error(r, st), r;
  // A new number must be free, as for a new user: a SIP user never shares another subscriber's
  // number in parallel.
  if (flags == kSipUsersBadNumber && number_valid(in.rnr.tlnrnr))
    return kfgr_status_set_error(r, number_refusal(in, id)), r;
  if (flags) return kfgr_status_set_error_at(r, kBadInput, sip_users_first_bit(flags)), r;

  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  auto eg = kfgr__vs_eginfo2_get(make_id(id));
  if (!eg.ok) return static_cast<kfgr_status_t&>(r) = eg, r;
  vs_eginfo2_t e = eg.value;
  terminal_fields(in, e);
  if (std::memcmp(&e, &eg.value, sizeof e) != 0) {
    auto set = kfgr__vs_eginfo2_set(e);
    if (!set.ok) return static_cast<kfgr_status_t&>(r) = set, r;
  }
  vs_sipuserinfo_t part = stored_part(in, id);
  part.bgid = old.bgid;  // the terminal stays on its module
  if (write(kSipUser, id, part) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t st = read_user(id, r.value, nullptr)) return kfgr_status_set_error(r, st), r;
  if (uint32_t res = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(res)), r;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_sipuser_delete(vs_id_t id) {
  kfgr_result_t<vs_bool_t> r;
  vs_sipuserinfo_t u;
  bool stored = false;
  if (!id_of(id)) return kfgr_status_set_error(r, kMissing), r;
  if (uint32_t st = read_user(id_of(id), u, &stored)) return kfgr_status_set_error(r, st), r;
  if (!stored) return kfgr_status_set_error(r, kMissing), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  auto del = kfgr__vs_eg_delete(id);
  if (!del.ok) return static_cast<kfgr_status_t&>(r) = del, r;
  if (erase(kSipUser, id_of(id)) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  // The telephone lines that named the user: its id goes back to the pool, and the next user
  // given it must not find a desk telephone waiting.
  if (uint32_t st = kfgr_iphw_lines_release(id_of(id))) return kfgr_status_set_error(r, st), r;
  if (uint32_t res = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(res)), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_sipusersearch_begin(vs_sipusersearchfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  if (filter.kind != kFilterAll && filter.kind != kFilterGroup && filter.kind != kFilterPhone)
    return kfgr_status_set_error(r, kBadInput), r;
  SipUsersCursor cur;
  cur.kind = filter.kind;
  cur.scope = id_of(filter.id);
  if (cur.kind == kFilterPhone && cur.scope) {
    auto phone = kfgr__vs_iphwinfo4_get(cur.scope);
    if (!phone.ok) return static_cast<kfgr_status_t&>(r) = phone, r;
  }
  r.value = cursor_write(cur);
  return r;
}

kfgr_result_t<vs_sipusersearchinfolistinfo_t> kfgr__vs_sipusersearch_next(vs_cookie_t cookie, unsigned int count) {
  kfgr_result_t<vs_sipusersearchinfolistinfo_t> r;
  r.value.sipuserinfolist.vs_sipuserinfolist_t_val = g_sip_users_list;
  SipUsersCursor cur;
  if (!cursor_read(cookie, cur)) return kfgr_status_set_error(r, kBadInput), r;
  const uint32_t wanted = std::min<uint32_t>(count, kSipUsersCap);
  uint32_t n = 0;
  // A telephone (or, for the null id, a new one) may take the users that no other telephone's
  // line names: its own lines' users and the free ones.
  std::vector<uint32_t> taken;
  if (cur.kind == kFilterPhone && kfgr_iphw_lines_taken(cur.scope, taken)) return kfgr_status_set_error(r, kViewFailed), r;
  std::vector<uint32_t> ids;
  // Pages of ids until the batch is full or the ids run out.
  for (bool more = true; more && n < wanted; more = !ids.empty()) {
    if (ids_after(kSipUser, cur.after, wanted - n, ids) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    for (uint32_t id : ids) {
      cur.after = id;
      if (std::binary_search(taken.begin(), taken.end(), id)) continue;
      vs_sipuserinfo_t& u = g_sip_users_list[n];
      if (read_user(id, u, nullptr)) continue;  // a SIP part whose terminal is gone
      if (cur.kind == kFilterGroup && id_of(u.usergroupid) != cur.scope) continue;
      sip_users_listed(u);
      ++n;
    }
  }
  r.value.sipuserinfolist.vs_sipuserinfolist_t_len = n;
  r.value.cookie = cursor_write(cur);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_sipusersearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<unsigned int> kfgr__vs_rnrcount_get(vs_tlnrnr_t rnr) {
  kfgr_result_t<unsigned int> r;
  if (!number_valid(rnr.tlnrnr)) return kfgr_status_set_error(r, kBadInput), r;
  // The SIP users that share the call number.
  std::vector<uint32_t> ids;
  for (uint32_t after = 0;;) {
    if (ids_after(kSipUser, after, 64, ids) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    for (uint32_t id : ids) {
      auto eg = kfgr__vs_eginfo2_get(make_id(id));
      if (eg.ok && text_equal(eg.value.rnr.tlnrnr, rnr.tlnrnr, 4)) ++r.value;
    }
    if (ids.size() < 64) return r;
    after = ids.back();
  }
}
