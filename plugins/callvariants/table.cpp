/*
 * Turns the service's answers about one tenant into plain rows and strings that hold no service
 * memory. ReadCallRows drives the work: it fetches the central numbers, then the internal block,
 * then the trunk groups type by type, and last the charge row, with a separate destination query
 * for each row. Every answer sits in a Result holder, so it is freed even when check_call throws
 * halfway. Nothing is kept between calls, and rows go to the callback as soon as they are
 * complete.
 */
#include "table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"

namespace frvcallvariants {

namespace com = platform::com;
using frvtools::check_call;
using namespace telvo;

namespace {

// A service result block, freed with its list (when the block has one) when the holder goes.
template <class T>
struct Result {
  T* p = nullptr;
  ~Result() {
    if (!p) return;
    if constexpr (requires { p->vs_anrufvarziellist_t_val; }) com::CoTaskMemFree(p->vs_anrufvarziellist_t_val);
    if constexpr (requires { p->vs_bndlidlist_t_val; }) com::CoTaskMemFree(p->vs_bndlidlist_t_val);
    if constexpr (requires { p->vs_variantennamelist_t_val; }) com::CoTaskMemFree(p->vs_variantennamelist_t_val);
    com::CoTaskMemFree(p);
  }
};

constexpr vs_xltgtyp_t kTrunkTypes[] = {VS_XLTGTYP_ASH,  VS_XLTGTYP_S0AS,  VS_XLTGTYP_S2MAS,  VS_XLTGTYP_S0FV,
                                        VS_XLTGTYP_S2MFV, VS_XLTGTYP_S0MSN, VS_XLTGTYP_QSIGIP, VS_XLTGTYP_SIP};
// The diagnosis kind has to stay last: ReadCallRows leaves the loop at it for tenants other than
// 1, and kinds placed after it would be lost.
constexpr vs_anrufart_t kInternalKinds[] = {VS_ANRUFART_ERSTANR, VS_ANRUFART_HINWEISANR, VS_ANRUFART_WIEDERANR,
                                            VS_ANRUFART_UNFALLANR, VS_ANRUFART_DIAGNOSE};
constexpr vs_anrufart_t kTrunkKinds[] = {VS_ANRUFART_ERSTANR, VS_ANRUFART_HINWEISANR, VS_ANRUFART_WIEDERANR,
                                         VS_ANRUFART_ABWURFANR};

// A zero bndlid asks for rows that belong to no trunk group. The destinations are copied out
// before the holder frees the service's list.
Destinations ReadDestinations(ITelvo* telvo, vs_id_t tenant, vs_id_t bndlid, vs_anrufart_t kind) {
  vs_varianten_get_arg_t arg{tenant, bndlid, kind};
  Result<vs_anrufvarziellist_t> list;
  check_call(telvo->varianten_get(&arg, &list.p));
  return CopyDestinations(list.p);
}

struct TrunkLine {
  vs_konfig_t konfig{};
  vs_id_t faid_default{};
};

// The line configuration of a trunk group by interface version, the later ones in a session of
// their own.
TrunkLine ReadTrunkLine(ITelvo* telvo, com::ULONG version, vs_id_t id) {
  // If the service returns no block, the line stays zeroed. Its default tenant 0 then makes the
  // group count as the first tenant's in ReadCallRows.
  TrunkLine line;
  if (version <= 1) {
    Result<vs_sxxbndlinfoex_t> r;
    check_call(telvo->sxxbndlinfoex_get(id, &r.p));
    if (r.p) line = {r.p->konfig, r.p->faid_default};
  } else if (version == 2) {
    // The session is declared before the holder, so the block is freed while the session is still
    // open.
    frvtools::TelvoSession session(0, ITelvo2::iid);
    Result<vs_sxxbndlinfoex2_t> r;
    check_call(session.as<ITelvo2>()->sxxbndlinfoex2_get(id, &r.p));
    if (r.p) line = {r.p->konfig, r.p->faid_default};
  } else {
    frvtools::TelvoSession session(0, ITelvo3::iid);
    Result<vs_sxxbndlinfoex3_t> r;
    check_call(session.as<ITelvo3>()->sxxbndlinfoex3_get(id, &r.p));
    if (r.p) line = {r.p->konfig, r.p->faid_default};
  }
  return line;
}

// Needs ITelvo10, so callers have to check for version 10 first.
std::string ProviderName(vs_id_t id) {
  frvtools::TelvoSession session(0, ITelvo10::iid);
  Result<vs_sipproviderinfo_t> r;
  check_call(session.as<ITelvo10>()->sipproviderinfo_get(id, &r.p));
  return r.p ? FixedText(r.p->name.sipprovidername) : std::string();
}


}  // namespace

Destinations CopyDestinations(const vs_anrufvarziellist_t* list) {
  Destinations out{};
  if (!list || !list->vs_anrufvarziellist_t_val) return out;
  // Extra entries are cut off and missing ones stay zeroed: a list of 3 fills variants 0 to 2, a
  // list of 12 is read up to variant 9.
  const size_t n = std::min<size_t>(list->vs_anrufvarziellist_t_len, kVariants);
  std::copy_n(list->vs_anrufvarziellist_t_val, n, out.begin());
  return out;
}

std::array<std::string, kVariants> ReadVariantNames(ITelvo* telvo, vs_id_t tenant) {
  Result<vs_variantennamelist_t> list;
  check_call(telvo->variantennamelist_get(&tenant, &list.p));
  std::array<std::string, kVariants> names;
  if (!list.p || !list.p->vs_variantennamelist_t_val) return names;
  const size_t n = std::min<size_t>(list.p->vs_variantennamelist_t_len, kVariants);
  // The service lists variant 0 first, while the display puts it last. Entry 0 goes to slot 9,
  // entry 1 to slot 0 and entry 9 to slot 8.
  for (size_t v = 0; v < n; ++v)
    names[v == 0 ? kVariants - 1 : v - 1] = FixedText(list.p->vs_variantennamelist_t_val[v].variantenname);
  return names;
}

std::string CentralNumberText(ITelvo* telvo, vs_id_t tenant, vs_zrnrtyp_t type) {
  vs_zrnrinfovec_get_arg_t arg{tenant, type};
  Result<vs_zrnrinfovec_t> vec;
  check_call(telvo->zrnrinfovec_get(&arg, &vec.p));
  if (!vec.p) return {};
  std::string text = FixedText(vec.p->info[0].rnr.tlnrnr);
  // With "100" and a second number the text is "100, ...". A second number without a first gives
  // an empty text, which makes ReadCallRows leave out the internal block.
  if (!text.empty() && vec.p->info[1].rnr.tlnrnr[0]) text += ", ...";
  return text;
}

void ReadCallRows(ITelvo* telvo, com::ULONG version, vs_id_t tenant, const TableOptions& options,
                  const std::function<void(CallRow)>& add) {
  const std::string emergency = CentralNumberText(telvo, tenant, VS_ZRNRTYP_NOTRNR);
  const std::string internal = CentralNumberText(telvo, tenant, VS_ZRNRTYP_INTERN);
  if (!internal.empty()) {
    bool first = true;
    for (vs_anrufart_t kind : kInternalKinds) {
      // Tenant 1 gets five internal rows, the others four.
      if (kind == VS_ANRUFART_DIAGNOSE && options.tenantNo != 1) break;
      CallRow row;
      row.callKind = kind;
      row.destinations = ReadDestinations(telvo, tenant, vs_id_t{}, kind);
      if (first) {
        row.typeText = options.internalText;
        row.numberText = internal;
        row.firstOfBlock = true;
      } else if (kind == VS_ANRUFART_UNFALLANR) {
        row.numberText = emergency;
      }
      first = false;
      add(std::move(row));
    }
  }
  for (vs_xltgtyp_t type : kTrunkTypes) {
    Result<vs_bndlidlist_t> ids;
    check_call(telvo->bndlidlist_get(type, &ids.p));
    // A missing block or a missing array counts as no groups, whatever length is given.
    const u_int count = ids.p && ids.p->vs_bndlidlist_t_val ? ids.p->vs_bndlidlist_t_len : 0;
    for (u_int i = 0; i < count; ++i) {
      const vs_id_t id = ids.p->vs_bndlidlist_t_val[i];
      Result<vs_bndlinfo_t> info;
      check_call(telvo->bndlinfo_get(id, &info.p));
      // Drops groups without incoming traffic before ReadTrunkLine, which from version 2 on opens
      // a session for each group.
      if (!info.p || info.p->vkr == VS_VERK_NONE || info.p->vkr == VS_VERK_GEH) continue;
      const TrunkLine line = ReadTrunkLine(telvo, version, id);
      // A group linked to no tenant (default tenant 0) is the first tenant's, as a new trunk
      // group is: listed nowhere, its destinations could never be changed.
      const bool own = frvtools::same_id(line.faid_default, tenant) ||
                       (frvtools::same_id(line.faid_default, vs_id_t{}) && options.tenantNo == 1);
      // Only analogue groups are filtered, and only on request. The folder leaves the option off,
      // so its overview repeats every listed group under each tenant, with that tenant's
      // destinations.
      if (options.ownAnalogueOnly && type == VS_XLTGTYP_ASH && !own) continue;
      const bool ip = type == VS_XLTGTYP_SIP || type == VS_XLTGTYP_QSIGIP;
      const std::string abbreviation = version >= 10 && ip ? "" : FrvEnumText(FrvGetStringFromKonfigAbbr, line.konfig);
      const std::string title = FrvEnumText(FrvGetStringFromXltgtyp, type) + " " + abbreviation;
      std::string number;
      // The label depends on the connection type: the group's own number for AS; for FV the
      // provider's name on SIP from version 10 on, otherwise the remote system's location. Other
      // types have no number text.
      if (info.p->antyp == VS_ANTYP_AS) {
        number = FixedText(info.p->intrnr.natrnr.rnr.rnr);
      } else if (info.p->antyp == VS_ANTYP_FV) {
        number = version >= 10 && type == VS_XLTGTYP_SIP ? ProviderName(id) : FixedText(info.p->gegenanlage.standort);
      }
      bool first = true;
      for (vs_anrufart_t kind : kTrunkKinds) {
        CallRow row;
        row.bndlid = id;
        row.callKind = kind;
        row.destinations = ReadDestinations(telvo, tenant, id, kind);
        if (first) {
          row.typeText = title;
          row.numberText = number;
          row.firstOfBlock = true;
        }
        first = false;
        add(std::move(row));
      }
    }
  }
  // Added even when there are no internal rows and no groups, so a tenant's table is never empty
  // and always ends with this row. ReadSection builds its separator from it.
  CallRow charges;
  charges.callKind = VS_ANRUFART_GEBANR;
  charges.destinations = ReadDestinations(telvo, tenant, vs_id_t{}, VS_ANRUFART_GEBANR);
  charges.typeText = options.chargesText;
  charges.firstOfBlock = true;
  add(std::move(charges));
}

}  // namespace frvcallvariants
