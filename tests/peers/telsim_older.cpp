// The procedures the offline class does not serve but a running system answers: the older
// records of the interface parameters, the charges, the area numbers of alternate routes, the
// line bundles' extended data and the module list, each over the routine of its successor
// (what the older record does not carry keeps its stored value); the voice-mail modules and a
// module's reset through their routines; and what only a running system has, its diagnostic
// memory with its trigger severity, its traces and event reports, the folders of the voice
// applications' data.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kfgr/applications.h"
#include "telsim_core.h"

namespace telsim {
namespace older {


constexpr uint32_t kInvalidId = 12, kInvalidCookie = 27, kInvalidParameter = 56;

void fail(int* ok, kfgr_errorinfo_t* error, uint32_t code) {
  kfgr_status_t r;
  kfgr_status_set_error(r, code);
  *ok = 0;
  *error = r.errorinfo;
}

uint32_t id_value(const vs_id_t& id) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(id.id[i]);
  return v;
}

vs_id_t id_record(uint32_t v) {
  vs_id_t id{};
  for (int i = 0; i < 4; ++i) id.id[i] = static_cast<char>(v >> (8 * i));
  return id;
}

// The older interface-parameter records are the leading fields of the newer ones.
static_assert(sizeof(vs_ifpar_t) == offsetof(vs_ifpar3_t, belegung), "ifpar is the head of ifpar3");
static_assert(sizeof(vs_ifpar2_t) == offsetof(vs_ifpar3_t, ipaddr), "ifpar2 is the head of ifpar3");
static_assert(sizeof(vs_geballg_t) == offsetof(vs_geballg2_t, egwaehrung), "geballg is the head of geballg2");

// The newer record of an older one: the older fields over `base` (the stored record, or zeros).
template <class Old>
vs_ifpar3_t widened(const Old& old, vs_ifpar3_t base = {}) {
  std::memcpy(&base, &old, sizeof old);
  return base;
}
template <class Old>
Old narrowed(const vs_ifpar3_t& rec) {
  Old old;
  std::memcpy(&old, &rec, sizeof old);
  return old;
}

// A change of an older record keeps what only the newer one carries: the stored record is read
// first (an interface that is not there is refused as the newer routine refuses it).
template <class Old>
kfgr_result_t<vs_ifpar3_t> stored_with(const Old& old) {
  kfgr_result_t<vs_ifpar3_t> got = kfgr__vs_ifpar3_get(widened(old));
  if (got.ok) got.value = widened(old, got.value);
  return got;
}

template <class Old, class R, class V>
void ifpar_answer(const kfgr_result_t<vs_ifpar3_t>& got, R* out, V* value, kfgr_errorinfo_t* error) {
  out->ok = got.ok ? 1 : 0;
  if (got.ok)
    *value = narrowed<Old>(got.value);
  else
    *error = got.errorinfo;
}

}  // namespace older

// ---- interface parameters, first and second record ----
void own_ifparlist_get(void*, vs_ifparlist_res_t* out) {
  static std::vector<vs_ifpar_t> held;
  const kfgr_result_t<vs_ifparlist3_t> got = kfgr__vs_ifparlist3_get();
  if (!got.ok) {
    out->ok = 0;
    out->vs_ifparlist_res_t_u.errorinfo = got.errorinfo;
    return;
  }
  held.clear();
  for (u_int i = 0; i < got.value.vs_ifparlist3_t_len; ++i)
    held.push_back(older::narrowed<vs_ifpar_t>(got.value.vs_ifparlist3_t_val[i]));
  out->ok = 1;
  out->vs_ifparlist_res_t_u.value = {static_cast<u_int>(held.size()), held.data()};
}

void own_ifparlist2_get(void*, vs_ifparlist2_res_t* out) {
  static std::vector<vs_ifpar2_t> held;
  const kfgr_result_t<vs_ifparlist3_t> got = kfgr__vs_ifparlist3_get();
  if (!got.ok) {
    out->ok = 0;
    out->vs_ifparlist2_res_t_u.errorinfo = got.errorinfo;
    return;
  }
  held.clear();
  for (u_int i = 0; i < got.value.vs_ifparlist3_t_len; ++i)
    held.push_back(older::narrowed<vs_ifpar2_t>(got.value.vs_ifparlist3_t_val[i]));
  out->ok = 1;
  out->vs_ifparlist2_res_t_u.value = {static_cast<u_int>(held.size()), held.data()};
}

#define TELSIM_IFPAR_ROAD(OLD, RES, GET, SET, CREATE, DELETE, DEFAULT)                                                 \
  void GET(void* a, RES* out) {                                                                                        \
    older::ifpar_answer<OLD>(kfgr__vs_ifpar3_get(older::widened(*static_cast<OLD*>(a))), out, &out->RES##_u.value,     \
                             &out->RES##_u.errorinfo);                                                                 \
  }                                                                                                                    \
  void CREATE(void* a, RES* out) {                                                                                     \
    older::ifpar_answer<OLD>(kfgr__vs_ifpar3_create(older::widened(*static_cast<OLD*>(a))), out, &out->RES##_u.value,  \
                             &out->RES##_u.errorinfo);                                                                 \
  }                                                                                                                    \
  void DEFAULT(void* a, RES* out) {                                                                                    \
    older::ifpar_answer<OLD>(kfgr__vs_ifpar3_default(older::widened(*static_cast<OLD*>(a))), out, &out->RES##_u.value, \
                             &out->RES##_u.errorinfo);                                                                 \
  }                                                                                                                    \
  void SET(void* a, vs_bool_res_t* out) {                                                                              \
    const kfgr_result_t<vs_ifpar3_t> stored = older::stored_with(*static_cast<OLD*>(a));                               \
    if (!stored.ok) {                                                                                                  \
      out->ok = 0;                                                                                                     \
      out->vs_bool_res_t_u.errorinfo = stored.errorinfo;                                                               \
      return;                                                                                                          \
    }                                                                                                                  \
    from_routine(kfgr__vs_ifpar3_set(stored.value), out, &out->vs_bool_res_t_u.value,                                  \
                 &out->vs_bool_res_t_u.errorinfo);                                                                     \
  }                                                                                                                    \
  void DELETE(void* a, vs_bool_res_t* out) {                                                                           \
    from_routine(kfgr__vs_ifpar3_delete(older::widened(*static_cast<OLD*>(a))), out, &out->vs_bool_res_t_u.value,      \
                 &out->vs_bool_res_t_u.errorinfo);                                                                     \
  }

TELSIM_IFPAR_ROAD(vs_ifpar_t, vs_ifpar_res_t, own_ifpar_get, own_ifpar_set, own_ifpar_create, own_ifpar_delete,
                  own_ifpar_default)
TELSIM_IFPAR_ROAD(vs_ifpar2_t, vs_ifpar2_res_t, own_ifpar2_get, own_ifpar2_set, own_ifpar2_create, own_ifpar2_delete,
                  own_ifpar2_default)
#undef TELSIM_IFPAR_ROAD

// ---- charges: the general and the central data ----
void own_geballg_get(void*, vs_geballg_res_t* out) {
  const kfgr_result_t<vs_geballg2_t> got = kfgr__vs_geballg2_get();
  if (!got.ok) {
    out->ok = 0;
    out->vs_geballg_res_t_u.errorinfo = got.errorinfo;
    return;
  }
  out->ok = 1;
  std::memcpy(&out->vs_geballg_res_t_u.value, &got.value, sizeof(vs_geballg_t));
}

void own_geballg_set(void* a, vs_bool_res_t* out) {
  kfgr_result_t<vs_geballg2_t> stored = kfgr__vs_geballg2_get();
  if (!stored.ok) {
    out->ok = 0;
    out->vs_bool_res_t_u.errorinfo = stored.errorinfo;
    return;
  }
  std::memcpy(&stored.value, a, sizeof(vs_geballg_t));  // the currency and precision stay
  from_routine(kfgr__vs_geballg2_set(stored.value), out, &out->vs_bool_res_t_u.value, &out->vs_bool_res_t_u.errorinfo);
}

// The older central record names a connection type where the newer one holds the rounding; the
// connection type is none, and a change keeps the stored rounding.
void own_gebzentral_get(void*, vs_gebzentral_res_t* out) {
  const kfgr_result_t<vs_gebzentral2_t> got = kfgr__vs_gebzentral2_get();
  if (!got.ok) {
    out->ok = 0;
    out->vs_gebzentral_res_t_u.errorinfo = got.errorinfo;
    return;
  }
  const vs_gebzentral2_t& n = got.value;
  out->ok = 1;
  out->vs_gebzentral_res_t_u.value = {n.abtaximp, VS_WKNONE, n.kennzabimpulse, n.ezohnerufzeit,
                                      n.intervallgeh, n.intervallkom, n.alarmsofort, n.amtumschbeistoer};
}

void own_gebzentral_set(void* a, vs_bool_res_t* out) {
  kfgr_result_t<vs_gebzentral2_t> stored = kfgr__vs_gebzentral2_get();
  if (!stored.ok) {
    out->ok = 0;
    out->vs_bool_res_t_u.errorinfo = stored.errorinfo;
    return;
  }
  const auto& o = *static_cast<vs_gebzentral_t*>(a);
  vs_gebzentral2_t& n = stored.value;
  n.abtaximp = o.abtaximp;
  n.kennzabimpulse = o.kennzabimpulse;
  n.ezohnerufzeit = o.ezohnerufzeit;
  n.intervallgeh = o.intervallgeh;
  n.intervallkom = o.intervallkom;
  n.alarmsofort = o.alarmsofort;
  n.amtumschbeistoer = o.amtumschbeistoer;
  from_routine(kfgr__vs_gebzentral2_set(n), out, &out->vs_bool_res_t_u.value, &out->vs_bool_res_t_u.errorinfo);
}

// ---- area numbers of alternate routes ----
// The newer record holds, for each tenant, the entry of each source (internal, tie line, trunk);
// an older record is one entry with the sources and tenants it serves. A newer record is told
// as one older record per entry it holds.
namespace older {
void older_records(const vs_arsarearnrinfo2_t& n, std::vector<vs_arsarearnrinfo_t>& out) {
  std::vector<uint32_t> entries;
  for (int t = 0; t < 4; ++t)
    for (const vs_id_t* e : {&n.areaziffbewintern[t], &n.areaziffbewfv[t], &n.areaziffbewamt[t]})
      if (const uint32_t id = id_value(*e); id && std::find(entries.begin(), entries.end(), id) == entries.end())
        entries.push_back(id);
  for (uint32_t id : entries) {
    vs_arsarearnrinfo_t o{};
    o.areaid = n.areaid;
    o.areaname = n.areaname;
    o.arearnrid = id_record(id);
    o.arearnr = n.arearnr;
    o.areabelkz = n.areabelkz;
    for (int t = 0; t < 4; ++t) {
      const bool in = id_value(n.areaziffbewintern[t]) == id, fv = id_value(n.areaziffbewfv[t]) == id,
                 amt = id_value(n.areaziffbewamt[t]) == id;
      if (in) o.areaziffbewintern = vs_bool_true;
      if (fv) o.areaziffbewfv = vs_bool_true;
      if (amt) o.areaziffbewamt = vs_bool_true;
      if (in || fv || amt) o.areafirmarr[t] = vs_bool_true;
    }
    out.push_back(o);
  }
}
}  // namespace older

void own_arsarearnrinfolist_get(void* a, vs_arsarearnrinfolist_res_t* out) {
  static std::vector<vs_arsarearnrinfo_t> held;
  const kfgr_result_t<vs_arsarearnrinfo2list_t> got = kfgr__vs_arsarearnrinfo2list_get(*static_cast<vs_id_t*>(a));
  if (!got.ok) {
    out->ok = 0;
    out->vs_arsarearnrinfolist_res_t_u.errorinfo = got.errorinfo;
    return;
  }
  held.clear();
  for (u_int i = 0; i < got.value.vs_arsarearnrinfo2list_t_len; ++i)
    older::older_records(got.value.vs_arsarearnrinfo2list_t_val[i], held);
  out->ok = 1;
  out->vs_arsarearnrinfolist_res_t_u.value = {static_cast<u_int>(held.size()), held.data()};
}

// A new area number: each source the record asks for, for each tenant it names (the first
// tenant when it names none).
void own_arsarearnr_create(void* a, vs_arsarearnrinfo_res_t* out) {
  const auto& o = *static_cast<vs_arsarearnrinfo_t*>(a);
  vs_arsarearnrinfo2_t n{};
  n.areaid = o.areaid;
  n.areaname = o.areaname;
  n.arearnr = o.arearnr;
  n.areabelkz = o.areabelkz;
  bool any_tenant = false;
  for (int t = 0; t < 4; ++t) any_tenant = any_tenant || o.areafirmarr[t] == vs_bool_true;
  const vs_id_t mark = older::id_record(1);
  for (int t = 0; t < 4; ++t) {
    if (any_tenant ? o.areafirmarr[t] != vs_bool_true : t != 0) continue;
    if (o.areaziffbewintern == vs_bool_true) n.areaziffbewintern[t] = mark;
    if (o.areaziffbewfv == vs_bool_true) n.areaziffbewfv[t] = mark;
    if (o.areaziffbewamt == vs_bool_true) n.areaziffbewamt[t] = mark;
  }
  const kfgr_result_t<vs_arsarearnrinfo2_t> made = kfgr__vs_arsarearnr2_create(n);
  if (!made.ok) {
    out->ok = 0;
    out->vs_arsarearnrinfo_res_t_u.errorinfo = made.errorinfo;
    return;
  }
  std::vector<vs_arsarearnrinfo_t> told;
  older::older_records(made.value, told);
  out->ok = 1;
  out->vs_arsarearnrinfo_res_t_u.value = told.empty() ? vs_arsarearnrinfo_t{} : told.back();
  if (told.empty()) {
    out->vs_arsarearnrinfo_res_t_u.value.areaid = made.value.areaid;
    out->vs_arsarearnrinfo_res_t_u.value.areaname = made.value.areaname;
  }
}

// Deletes the one entry the older record names.
void own_arsarearnr_delete(void* a, vs_bool_res_t* out) {
  const vs_id_t entry = *static_cast<vs_id_t*>(a);
  if (older::id_value(entry) == 0) return older::fail(&out->ok, &out->vs_bool_res_t_u.errorinfo, older::kInvalidId);
  vs_arsarearnrinfo2_t n{};
  n.areaziffbewintern[0] = entry;
  from_routine(kfgr__vs_arsarearnr2_delete(n), out, &out->vs_bool_res_t_u.value, &out->vs_bool_res_t_u.errorinfo);
}

// ---- the extended data of a line bundle (the first 12 software switches of the newer record) ----
namespace older {
vs_sxxbndlinfoex_t older_bundle(const vs_sxxbndlinfoex3_t& n) {
  vs_sxxbndlinfoex_t o{};
  o.bndlid = n.bndlid;
  o.eurornr = n.eurornr;
  o.protokoll = n.protokoll;
  o.protokollex = n.protokollex;
  o.konfig = n.konfig;
  std::memcpy(o.swschalter.swschalter, n.swschalter2.swschalter2, sizeof o.swschalter.swschalter);
  o.tei = n.tei;
  o.betriebsart = n.betriebsart;
  o.amtsber = n.amtsber;
  o.gganr = n.gganr;
  o.fvlayer = n.fvlayer;
  o.faid_default = n.faid_default;
  return o;
}
void bundle_answer(const kfgr_result_t<vs_sxxbndlinfoex3_t>& got, vs_sxxbndlinfoex_res_t* out) {
  out->ok = got.ok ? 1 : 0;
  if (got.ok)
    out->vs_sxxbndlinfoex_res_t_u.value = older_bundle(got.value);
  else
    out->vs_sxxbndlinfoex_res_t_u.errorinfo = got.errorinfo;
}
}  // namespace older

void own_sxxbndlinfoex_default(void* a, vs_sxxbndlinfoex_res_t* out) {
  older::bundle_answer(kfgr__vs_sxxbndlinfoex3_default(*static_cast<vs_xltgtyp_t*>(a)), out);
}

void own_sxxbndlinfoex_get(void* a, vs_sxxbndlinfoex_res_t* out) {
  older::bundle_answer(kfgr__vs_sxxbndlinfoex3_get(*static_cast<vs_id_t*>(a)), out);
}

void own_sxxbndlinfoex_set(void* a, vs_bool_res_t* out) {
  const auto& o = *static_cast<vs_sxxbndlinfoex_t*>(a);
  kfgr_result_t<vs_sxxbndlinfoex3_t> stored = kfgr__vs_sxxbndlinfoex3_get(o.bndlid);
  if (!stored.ok) {
    out->ok = 0;
    out->vs_bool_res_t_u.errorinfo = stored.errorinfo;
    return;
  }
  vs_sxxbndlinfoex3_t& n = stored.value;
  n.eurornr = o.eurornr;
  n.protokoll = o.protokoll;
  n.protokollex = o.protokollex;
  n.konfig = o.konfig;
  std::memcpy(n.swschalter2.swschalter2, o.swschalter.swschalter, sizeof o.swschalter.swschalter);
  n.tei = o.tei;
  n.betriebsart = o.betriebsart;
  n.amtsber = o.amtsber;
  n.gganr = o.gganr;
  n.fvlayer = o.fvlayer;
  n.faid_default = o.faid_default;
  from_routine(kfgr__vs_sxxbndlinfoex3_set(n), out, &out->vs_bool_res_t_u.value, &out->vs_bool_res_t_u.errorinfo);
}

// ---- modules and terminals ----
// The module list of one type mask: the first word of the newer two-word mask.
void own_bglist_get(void* a, vs_bglist_res_t* out) {
  from_routine(kfgr__vs_bglist_get2(vs_bgmask2_t{*static_cast<u_int*>(a), 0}), out, &out->vs_bglist_res_t_u.value,
               &out->vs_bglist_res_t_u.errorinfo);
}

// A terminal type's hardware application, asked without a terminal.
void own_tlnhwappl_get(void* a, vs_uint_res_t* out) {
  const auto& arg = *static_cast<vs_tlnhwappl_get_arg_t*>(a);
  from_routine(kfgr__vs_tlnhwappl_get2(vs_tlnhwappl_get2_arg_t{vs_id_t{}, arg.egtyp, arg.egtyphw}), out,
               &out->vs_uint_res_t_u.value, &out->vs_uint_res_t_u.errorinfo);
}

// A module's reset: the running system starts the module again; its data stay as stored.
void own_bg_reset3(void* a, vs_bginfo3_res_t* out) {
  from_routine(kfgr__vs_bginfo3_get(*static_cast<vs_id_t*>(a)), out, &out->vs_bginfo3_res_t_u.value,
               &out->vs_bginfo3_res_t_u.errorinfo);
}

// A team's reset sets its members' live states back; its stored data stay. A team that is not
// there is refused as its routine refuses it.
void own_team_reset(void* a, vs_bool_res_t* out) {
  const auto& arg = *static_cast<vs_team_reset_arg_t*>(a);
  const kfgr_result_t<vs_teaminfo_t> team = kfgr__vs_teaminfo_get(arg.teamid);
  if (!team.ok) {
    out->ok = 0;
    out->vs_bool_res_t_u.errorinfo = team.errorinfo;
    return;
  }
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

// The numbers a change of the numbering plan proposes: each is usable when it is free.
void own_rnprnrsetcheck_get(void* a, vs_rnprnrsetcheckinfolist_res_t* out) {
  static std::vector<vs_rnprnrsetcheckinfo_t> held;
  constexpr unsigned kFree = 0x80000000u;
  const auto& in = *static_cast<vs_rnprnrsetcheckinfolist_t*>(a);
  held.assign(in.vs_rnprnrsetcheckinfolist_t_val, in.vs_rnprnrsetcheckinfolist_t_val + in.vs_rnprnrsetcheckinfolist_t_len);
  for (vs_rnprnrsetcheckinfo_t& r : held) {
    const kfgr_result_t<vs_rnrtypmask_t> types = kfgr__vs_rnrtyp_get2(vs_rnrtyp_get2_arg_t{r.newrnr, kFree, 0, 0, 0});
    if (!types.ok) {
      out->ok = 0;
      out->vs_rnprnrsetcheckinfolist_res_t_u.errorinfo = types.errorinfo;
      return;
    }
    r.usable = types.value.rnrtypmask & kFree ? vs_bool_true : vs_bool_false;
  }
  out->ok = 1;
  out->vs_rnprnrsetcheckinfolist_res_t_u.value = {static_cast<u_int>(held.size()), held.data()};
}

// ---- voice applications ----
void own_ivminfo2_get(void* a, vs_ivminfo2_res_t* out) {
  from_routine(kfgr__vs_ivminfo2_get(*static_cast<vs_id_t*>(a)), out, &out->vs_ivminfo2_res_t_u.value,
               &out->vs_ivminfo2_res_t_u.errorinfo);
}

void own_ivminfo2_set(void* a, vs_ivminfo2_res_t* out) {
  from_routine(kfgr__vs_ivminfo2_set(*static_cast<vs_ivminfo2_t*>(a)), out, &out->vs_ivminfo2_res_t_u.value,
               &out->vs_ivminfo2_res_t_u.errorinfo);
}

// The folder of a voice-mail module's data on its flash card, made when it is first asked for.
void own_ivmpath_get(void* a, vs_path_res_t* out) {
  const vs_id_t id = *static_cast<vs_id_t*>(a);
  const kfgr_result_t<vs_path_t> checked = kfgr__vs_ivmpath_get(id);
  if (!checked.ok) {
    out->ok = 0;
    out->vs_path_res_t_u.errorinfo = checked.errorinfo;
    return;
  }
  const std::string folder = "ide/ivm/" + std::to_string(older::id_value(id));
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(files_root()) / folder, ec);
  if (ec) return older::fail(&out->ok, &out->vs_path_res_t_u.errorinfo, 11);
  const std::string path = "/" + folder + "/";
  out->ok = 1;
  std::memcpy(out->vs_path_res_t_u.value.path, path.c_str(), path.size() + 1);
}

// The system holds no auto attendant (its search lists none): every id is refused.
void own_aattpath_get(void*, vs_path_res_t* out) { older::fail(&out->ok, &out->vs_path_res_t_u.errorinfo, older::kInvalidId); }

// ---- the diagnostic memory ----
namespace older {
// The trigger severity from which diagnostic messages are kept, as the last call left it.
constexpr vs_errorlogsev_t kDefaultSeverity = VS_ERRORLOGSEV_ERROR;
vs_errorlogsev_t g_severity = kDefaultSeverity;
// A search over the diagnostic memory: a cookie of one byte; the memory of this system holds no
// message.
char g_errorlog_cookie = 2;
}  // namespace older

void own_errormsgdefault_get(void*, vs_errormsgdefault_res_t* out) {
  out->ok = 1;
  out->vs_errormsgdefault_res_t_u.value.severity = older::kDefaultSeverity;
}

void own_errormsgseverity_get(void*, vs_errorlogsev_res_t* out) {
  out->ok = 1;
  out->vs_errorlogsev_res_t_u.value = older::g_severity;
}

void own_errormsgseverity_set(void* a, vs_bool_res_t* out) {
  const auto severity = static_cast<uint32_t>(*static_cast<vs_errorlogsev_t*>(a));
  if (severity > VS_ERRORLOGSEV_ALL) return older::fail(&out->ok, &out->vs_bool_res_t_u.errorinfo, older::kInvalidParameter);
  older::g_severity = static_cast<vs_errorlogsev_t>(severity);
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

void own_errormsgsearch_begin(void*, vs_cookie_res_t* out) {
  out->ok = 1;
  out->vs_cookie_res_t_u.value.cookie = {1, &older::g_errorlog_cookie};
}

void own_errormsgsearch_next(void* a, vs_errormsgsearchinfolistinfo_res_t* out) {
  const auto& arg = *static_cast<vs_errormsgsearch_next_arg_t*>(a);
  if (arg.cookie.cookie.cookie_len != 1 || arg.cookie.cookie.cookie_val[0] != older::g_errorlog_cookie)
    return older::fail(&out->ok, &out->vs_errormsgsearchinfolistinfo_res_t_u.errorinfo, older::kInvalidCookie);
  out->ok = 1;
  out->vs_errormsgsearchinfolistinfo_res_t_u.value.cookie.cookie = {1, &older::g_errorlog_cookie};
}

void own_errormsgsearch_end(void*, vs_bool_res_t* out) {
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

// ---- texts handed to the system: its trace and its event report, written to its log ----
namespace older {
void log_text(const char* kind, const vs_lpstr_t* text) {
  std::string line;
  for (const char* c = text && *text ? *text : ""; *c && line.size() < 1024; ++c)
    line += (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) ? '?' : *c;
  std::fprintf(stderr, "telsim: %s: %s\n", kind, line.c_str());
}
}  // namespace older

void own_trace(void* a, vs_bool_res_t* out) {
  older::log_text("trace", static_cast<vs_lpstr_t*>(a));
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

void own_el_report(void* a, vs_bool_res_t* out) {
  older::log_text("event", static_cast<vs_lpstr_t*>(a));
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

}  // namespace telsim
