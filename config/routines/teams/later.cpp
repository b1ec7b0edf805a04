// Teams and pick-up groups with their names, as the later service records carry them: the
// version-10 records and the name kept in the generic record of the object.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kfgr/transaction.h"
#include "kfgr/web_terminals.h"

namespace {

constexpr uint32_t kLaterViewFailed = 11;

uint32_t id_value(const vs_id_t& id) { return kfgr_id_value(id); }

// The stored name of an object (all zero when it has none); false when it cannot be read.
bool later_read_name(uint32_t kind, uint32_t objid, vs_teamname_t& name) {
  name = vs_teamname_t{};
  if (!objid) return true;
  auto g = kfgr__vs_genericinfo_get(kind, objid);
  if (!g.ok) return false;
  static_assert(sizeof name.teamname == sizeof g.value.parts[0], "a name is one part");
  std::memcpy(name.teamname, g.value.parts[0], sizeof name.teamname);
  return true;
}

// Stores the name inside the caller's transaction (an empty name removes the record).
bool later_write_name(uint32_t kind, uint32_t objid, const vs_teamname_t& name) {
  vs_genericinfo_t g{};
  g.kind = kind;
  g.objid = objid;
  std::memcpy(g.parts[0], name.teamname, sizeof name.teamname);
  return kfgr__vs_genericinfo_set(g).ok != 0;
}

template <class T>
kfgr_result_t<T> later_failed(const kfgr_status_t& from) {
  kfgr_result_t<T> r;
  static_cast<kfgr_status_t&>(r) = from;
  return r;
}

}  // namespace

// Removes the name of a team or pick-up group that is being deleted, inside the caller's
// transaction, so that a later object with the same id does not inherit it.
bool kfgr_later_name_remove(uint32_t kind, uint32_t objid) { return later_write_name(kind, objid, vs_teamname_t{}); }

kfgr_result_t<vs_teaminfoX_t> kfgr__vs_teaminfo2_default(vs_teamtyp_t teamtyp) {
  auto d = kfgr__vs_teaminfo_default(teamtyp);
  if (!d.ok) return later_failed<vs_teaminfoX_t>(d);
  kfgr_result_t<vs_teaminfoX_t> r;
  r.value.teaminfo = d.value;
  return r;
}

kfgr_result_t<vs_teaminfoX_t> kfgr__vs_teaminfo2_get(vs_id_t id) {
  auto t = kfgr__vs_teaminfo_get(id);
  if (!t.ok) return later_failed<vs_teaminfoX_t>(t);
  kfgr_result_t<vs_teaminfoX_t> r;
  r.value.teaminfo = t.value;
  if (!later_read_name(KFGR_GENERIC_TEAM_NAME, id_value(id), r.value.name))
    return kfgr_status_set_error(r, kLaterViewFailed), r;
  return r;
}

// The team's own settings through the team routine, the name beside them, in one transaction.
kfgr_result_t<vs_teaminfoX_t> kfgr__vs_teaminfo2_set(vs_teaminfoX_t teaminfo) {
  kfgr_result_t<vs_teaminfoX_t> r;
  auto ex = kfgr__vs_teaminfoex_get(teaminfo.teaminfo.teamid);
  if (!ex.ok) return later_failed<vs_teaminfoX_t>(ex);
  {
    kfgr_transaction tx;
    if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
    // Only the kinds with extended settings have them to write; a top team has none, and the
    // routine refuses it.
    const int kind = static_cast<int>(ex.value.teamtyp);
    if (kind == VS_TEAMTYP_CHEFSEK || kind == VS_TEAMTYP_MAKLER || kind == VS_TEAMTYP_REIHE) {
      auto set = kfgr__vs_teaminfoex_set(ex.value);
      if (!set.ok) return later_failed<vs_teaminfoX_t>(set);
    }
    if (!later_write_name(KFGR_GENERIC_TEAM_NAME, id_value(teaminfo.teaminfo.teamid), teaminfo.name))
      return kfgr_status_set_error(r, kLaterViewFailed), r;
    if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  }
  return kfgr__vs_teaminfo2_get(teaminfo.teaminfo.teamid);
}

kfgr_result_t<vs_teaminfoX_t> kfgr__vs_team_create2(vs_teaminfoX_t teaminfo) {
  kfgr_result_t<vs_teaminfoX_t> r;
  vs_id_t id{};
  {
    kfgr_transaction tx;
    if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
    auto made = kfgr__vs_team_create(teaminfo.teaminfo);
    if (!made.ok) return later_failed<vs_teaminfoX_t>(made);
    id = made.value.teamid;
    if (!later_write_name(KFGR_GENERIC_TEAM_NAME, id_value(id), teaminfo.name))
      return kfgr_status_set_error(r, kLaterViewFailed), r;
    if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  }
  return kfgr__vs_teaminfo2_get(id);
}

kfgr_result_t<vs_teamsearchinfoXlistinfo_t> kfgr__vs_teamsearch_next2(vs_cookie_t cookie, unsigned int value) {
  static std::vector<vs_teaminfoX_t> found;
  auto next = kfgr__vs_teamsearch_next({cookie, value});
  if (!next.ok) return later_failed<vs_teamsearchinfoXlistinfo_t>(next);
  kfgr_result_t<vs_teamsearchinfoXlistinfo_t> r;
  const auto& list = next.value.teaminfolist;
  found.assign(list.vs_teaminfolist_t_len, vs_teaminfoX_t{});
  for (u_int i = 0; i < list.vs_teaminfolist_t_len; ++i) {
    found[i].teaminfo = list.vs_teaminfolist_t_val[i];
    if (!later_read_name(KFGR_GENERIC_TEAM_NAME, id_value(found[i].teaminfo.teamid), found[i].name))
      return kfgr_status_set_error(r, kLaterViewFailed), r;
  }
  r.value.cookie = next.value.cookie;
  r.value.teaminfoXlist.vs_teaminfoXlist_t_len = list.vs_teaminfolist_t_len;
  r.value.teaminfoXlist.vs_teaminfoXlist_t_val = found.data();
  return r;
}

kfgr_result_t<vs_pikinfo2_t> kfgr__vs_pikinfo2_get(vs_id_t pikid) {
  auto p = kfgr__vs_pikinfo_get(pikid);
  if (!p.ok) return later_failed<vs_pikinfo2_t>(p);
  kfgr_result_t<vs_pikinfo2_t> r;
  r.value.pikid = p.value.pikid;
  r.value.piknr = p.value.piknr;
  r.value.pikinfoex = p.value.pikinfoex;
  if (!later_read_name(KFGR_GENERIC_PICKUP_NAME, id_value(pikid), r.value.pikname))
    return kfgr_status_set_error(r, kLaterViewFailed), r;
  return r;
}
