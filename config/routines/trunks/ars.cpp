// Alternate route selection: traffic areas of level 1, their area numbers (one entry per tenant
// and digit-evaluation group) and their three rules, tried by priority, which say how a dialled
// number is changed before it is sent.
#include <algorithm>
#include <string>

#include "kfgr/general_data.h"
#include "routing.h"

using namespace ::kfgr::routing;

namespace {

constexpr uint32_t kArsMaxEntries = 1320;
constexpr uint32_t kMaxListed = 110;
constexpr uint32_t kRules = 3;
constexpr uint32_t kArsRelationError = 21;
constexpr uint32_t kArsSuperiorMissing = 16;
constexpr uint32_t kInvalidId = 81;
constexpr uint32_t kArsNotDeletable = 204;
constexpr uint16_t kFeatureArs = 74;

// Digit-evaluation groups of area numbers: internal, exchange, tie line.
constexpr uint8_t kGroupInternal = 1, kGroupExchange = 6, kGroupTie = 7;

vs_id_t* element(vs_arsarearnrinfo2_t& info, uint8_t group, uint32_t tenant) {
  switch (group) {
    case kGroupInternal: return &info.areaziffbewintern[tenant];
    case kGroupExchange: return &info.areaziffbewamt[tenant];
    case kGroupTie: return &info.areaziffbewfv[tenant];
    default: return nullptr;
  }
}
// Whether the request asks for the entry of a tenant and group.
bool asked(const vs_arsarearnrinfo2_t& info, uint8_t group, uint32_t tenant) {
  const vs_id_t* e = element(const_cast<vs_arsarearnrinfo2_t&>(info), group, tenant);
  return e && id_of(*e) != 0;
}

bool dial_chars(const char* text, size_t n) {
  for (size_t i = 0; i < n && text[i]; ++i)
    if (!((text[i] >= '0' && text[i] <= '9') || text[i] == '#' || text[i] == '*')) return false;
  return true;
}

std::string ars_field(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }

// Rule text and seizure-digit count of a modification kind; false for a kind outside 1-6.
bool rule_text(const vs_arsruleinfo_t& rule, std::string& text, uint8_t& digits) {
  std::string code = ars_field(rule.rulebelkz.tlnrnr, sizeof(rule.rulebelkz.tlnrnr));
  std::string number = ars_field(rule.rulernr.tbedialnr, sizeof(rule.rulernr.tbedialnr));
  digits = 0;
  switch (rule.rulemodiart) {
    case VS_ARSRULEMODIART_AUSTAUSCH: text = code + number; digits = static_cast<uint8_t>(code.size()); break;
    case VS_ARSRULEMODIART_ANFUEGEN: text = "a" + code + number; digits = static_cast<uint8_t>(code.size()); break;
    case VS_ARSRULEMODIART_TRANSPARENT: text.clear(); break;
    case VS_ARSRULEMODIART_RELEASE: text = "r"; break;
    case VS_ARSRULEMODIART_EINFUEGEN: text = "i" + number; break;
    case VS_ARSRULEMODIART_BELKZERS: text = "b" + code + number; digits = static_cast<uint8_t>(code.size()); break;
    default: return false;
  }
  if (text.size() > 31) text.resize(31);
  return true;
}

// Writes the text, name and seizure-digit count of a rule; a catalogue code or 0.
uint32_t rule_write(const vs_arsruleinfo_t& rule) {
  uint32_t id = id_of(rule.ruleid);
  uint8_t rec[kRuleSize];
  if (dbv102__01_get_ars_regel(&id, rec, kfgr::client()) != DBV_OK) return kMissing;
  std::string text;
  uint8_t digits = 0;
  if (!rule_text(rule, text, digits)) return kBadInput;
  uint8_t values[59] = {};
  std::memcpy(values, text.data(), text.size());
  std::memcpy(values + 32, rule.rulename.tlnname, strnlen(rule.rulename.tlnname, sizeof(rule.rulename.tlnname)));
  values[57] = 0;
  values[58] = digits;
  return dbv102__01_set_regel_div1(&id, values, kfgr::client()) == DBV_OK ? 0 : kViewFailed;
}

// The three rules of a new area: transparent first, release for the others.
uint32_t ars_rules_create(uint32_t area) {
  for (uint32_t prio = 1; prio <= kRules; ++prio) {
    uint32_t id = 0;
    if (kfgr_freie_nummer_take(KFGR_IDKIND_LONG, &id) != 0) return kMaximum;
    uint8_t rec[kRuleSize] = {};
    put_u32(rec, DBX__A10201_ID_OFFSET, id);
    put_u32(rec, DBX__A10201_ARS_PRIORITAET_OFFSET, prio);
    rec[DBX__A10201_ARS_STUFE_OFFSET] = kLevelArs;
    rec[DBX__A10201_ARS_FOLGE_STUFE_OFFSET] = kLevelArs;
    if (dbv102__01_crt_ars_regel(rec, kfgr::client()) != DBV_OK) return kViewFailed;
    if (dbv102__02_conn_aregel_to_averk(&id, &area, kfgr::client()) != DBV_OK) return kArsSuperiorMissing;
    vs_arsruleinfo_t rule{};
    rule.ruleid = make_id(id);
    rule.rulemodiart = prio == 1 ? VS_ARSRULEMODIART_TRANSPARENT : VS_ARSRULEMODIART_RELEASE;
    if (uint32_t code = rule_write(rule)) return code;
  }
  return 0;
}

// One entry per tenant and group the request asks for; the new ids go into `out`.
uint32_t entries_create(uint32_t area, const vs_arsarearnrinfo2_t& in, vs_arsarearnrinfo2_t& out) {
  std::string code = ars_field(in.areabelkz.tlnrnr, sizeof(in.areabelkz.tlnrnr));
  std::string number = (code + ars_field(in.arearnr.tbedialnr, sizeof(in.arearnr.tbedialnr))).substr(0, 24);
  for (uint32_t t = 0; t < 4; ++t) {
    for (uint8_t group : {kGroupInternal, kGroupExchange, kGroupTie}) {
      if (!asked(in, group, t)) continue;
      uint32_t id = 0;
      if (kfgr_freie_nummer_take(KFGR_IDKIND_LONG, &id) != 0) return kMaximum;
      uint8_t rec[kEntrySize] = {};
      put_u32(rec, DBX__A10101_ID_OFFSET, id);
      std::memcpy(rec + DBX__A10101_ARS_RNR_OFFSET, number.data(), number.size());
      rec[DBX__A10101_ANZAHL_BEL_ZIFF_OFFSET] = static_cast<uint8_t>(code.size());
      rec[DBX__A10101_ZIFF_BEW_GRP_OFFSET] = group;
      rec[DBX__A10101_ARS_STUFE_OFFSET] = kLevelArs;
      rec[DBX__A10101_ARS_ZUSATZ_OFFSET] = static_cast<uint8_t>(t);
      if (dbv101__01_crt_ars_eintrag(rec, kfgr::client()) != DBV_OK) return kExists;
      if (dbv101__01_conn_aeintr_to_averk(&id, &area, kfgr::client()) != DBV_OK) return kArsSuperiorMissing;
      *element(out, group, t) = make_id(id);
    }
  }
  return 0;
}

// The area numbers of an area, merged by seizure code and number; a catalogue code or 0.
uint32_t area_numbers(uint32_t area, std::vector<vs_arsarearnrinfo2_t>& out) {
  out.clear();
  uint8_t a[kAreaSize];
  if (dbv104__01_get_ars_verk_bereich(&area, a, kfgr::client()) != DBV_OK) return 0;
  std::vector<uint32_t> ids;
  if (member_ids(dbv104__03_get_vb_ass_eintrag, area, ids) != DBV_OK) return kArsRelationError;
  for (uint32_t id : ids) {
    uint8_t e[kEntrySize];
    if (dbv101__01_get_ars_eintrag(&id, e, kfgr::client()) != DBV_OK) return kViewFailed;
    const char* rnr = reinterpret_cast<const char*>(e + DBX__A10101_ARS_RNR_OFFSET);
    size_t len = strnlen(rnr, 25), digits = e[DBX__A10101_ANZAHL_BEL_ZIFF_OFFSET];
    if (digits > 4) digits = 4;
    if (digits > len) digits = len;
    vs_arsarearnrinfo2_t rec{};
    std::memcpy(rec.areabelkz.tlnrnr, rnr, digits);
    std::memcpy(rec.arearnr.tbedialnr, rnr + digits, std::min<size_t>(len - digits, 24));
    uint8_t group = e[DBX__A10101_ZIFF_BEW_GRP_OFFSET];
    uint32_t tenant = e[DBX__A10101_ARS_ZUSATZ_OFFSET];
    if (tenant > 3 || !element(rec, group, 0)) continue;
    vs_arsarearnrinfo2_t* same = nullptr;
    for (auto& o : out)
      if (!std::memcmp(o.areabelkz.tlnrnr, rec.areabelkz.tlnrnr, 4) &&
          !std::memcmp(o.arearnr.tbedialnr, rec.arearnr.tbedialnr, 25))
        same = &o;
    if (!same) {
      if (out.size() >= kMaxListed) continue;
      rec.areaid = make_id(area);
      std::memcpy(rec.areaname.tlnname, a + DBX__A10401_BEREICHSNAME_OFFSET, 16);
      out.push_back(rec);
      same = &out.back();
    }
    *element(*same, group, tenant) = make_id(id);
  }
  return 0;
}

// Deletes the entries named in the record; false when a deletion failed for another reason than
// a missing entry.
bool entries_delete(vs_arsarearnrinfo2_t& info) {
  bool ok = true;
  for (uint32_t t = 0; t < 4; ++t)
    for (vs_id_t* e : {&info.areaziffbewamt[t], &info.areaziffbewfv[t], &info.areaziffbewintern[t]}) {
      uint32_t id = id_of(*e);
      if (id == 0) continue;
      uint32_t res = dbv101__01_del_ars_eintrag(&id, kfgr::client());
      if (res == DBV_OK) id_put(id);
      else if (res != DBV_NOT_FOUND) ok = false;
    }
  return ok;
}

bool ars_rules_delete(uint32_t area) {
  std::vector<uint32_t> ids;
  if (member_ids(dbv104__02_get_vb_ass_regel, area, ids) != DBV_OK) return false;
  for (uint32_t id : ids) {
    if (dbv102__01_del_ars_regel(&id, kfgr::client()) != DBV_OK) return false;
    id_put(id);
  }
  return true;
}

}  // namespace

kfgr_result_t<vs_lcrareaidinfolist_t> kfgr__vs_arsareaidinfolist_get() {
  static vs_lcrareaidinfo_t list[kMaxAreas];
  kfgr_result_t<vs_lcrareaidinfolist_t> r;
  std::vector<vs_lcrareaidinfo_t> areas;
  areas_of_level(kLevelArs, areas);
  std::copy(areas.begin(), areas.end(), list);
  r.value.vs_lcrareaidinfolist_t_len = static_cast<u_int>(areas.size());
  r.value.vs_lcrareaidinfolist_t_val = list;
  return r;
}

kfgr_result_t<vs_arsarearnrinfo2_t> kfgr__vs_arsarearnr2_create(vs_arsarearnrinfo2_t info) {
  kfgr_result_t<vs_arsarearnrinfo2_t> r;
  uint32_t area = id_of(info.areaid);
  if (area == 0 && area_count() >= kMaxAreas) return kfgr_status_set_error(r, kMaximum), r;
  size_t code_len = strnlen(info.areabelkz.tlnrnr, sizeof(info.areabelkz.tlnrnr));
  if (code_len == 0 || !dial_chars(info.areabelkz.tlnrnr, code_len) ||
      !dial_chars(info.arearnr.tbedialnr, sizeof(info.arearnr.tbedialnr)))
    return kfgr_status_set_error(r, kBadInput), r;

  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  vs_arsarearnrinfo2_t out = info;
  if (area != 0) {
    std::vector<uint32_t> ids;
    uint32_t res = member_ids(dbv104__03_get_vb_ass_eintrag, area, ids);
    if (res != DBV_OK) return kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed), r;
    if (ids.size() >= kArsMaxEntries) return kfgr_status_set_error(r, kMaximum), r;
    std::string wanted = ars_field(info.areabelkz.tlnrnr, 4) + ars_field(info.arearnr.tbedialnr, 25);
    for (uint32_t id : ids) {
      uint8_t e[kEntrySize];
      if (dbv101__01_get_ars_eintrag(&id, e, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
      uint32_t tenant = e[DBX__A10101_ARS_ZUSATZ_OFFSET];
      if (tenant < 4 && asked(info, e[DBX__A10101_ZIFF_BEW_GRP_OFFSET], tenant) &&
          ars_field(reinterpret_cast<const char*>(e + DBX__A10101_ARS_RNR_OFFSET), 25) == wanted.substr(0, 24))
        return kfgr_status_set_error(r, kExists), r;
    }
    if (uint32_t code = entries_create(area, info, out)) return kfgr_status_set_error(r, code), r;
  } else {
    if (kfgr_freie_nummer_take(KFGR_IDKIND_LONG, &area) != 0) return kfgr_status_set_error(r, kViewFailed), r;
    uint8_t a[kAreaSize] = {};
    put_u32(a, DBX__A10401_ID_OFFSET, area);
    std::memcpy(a + DBX__A10401_BEREICHSNAME_OFFSET, info.areaname.tlnname, strnlen(info.areaname.tlnname, 16));
    a[DBX__A10401_ARS_STUFE_OFFSET] = kLevelArs;
    if (dbv104__01_crt_ars_verk_bereich(a, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    if (uint32_t code = ars_rules_create(area)) return kfgr_status_set_error(r, code), r;
    if (uint32_t code = entries_create(area, info, out)) return kfgr_status_set_error(r, code), r;
    if (kfgr_lm_switch(kFeatureArs, 1) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    out.areaid = make_id(area);
  }
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = out;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_arsarearnr2_delete(vs_arsarearnrinfo2_t info) {
  kfgr_result_t<vs_bool_t> r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (!entries_delete(info) || tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_arsarearnrinfo2list_t> kfgr__vs_arsarearnrinfo2list_get(vs_id_t id) {
  static vs_arsarearnrinfo2_t list[kMaxListed];
  kfgr_result_t<vs_arsarearnrinfo2list_t> r;
  r.value.vs_arsarearnrinfo2list_t_val = list;
  std::vector<vs_arsarearnrinfo2_t> found;
  if (uint32_t code = area_numbers(id_of(id), found)) return kfgr_status_set_error(r, code), r;
  std::copy(found.begin(), found.end(), list);
  r.value.vs_arsarearnrinfo2list_t_len = static_cast<u_int>(found.size());
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_arsareaid_delete(vs_id_t id) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t area = id_of(id);
  uint8_t a[kAreaSize];
  if (dbv104__01_get_ars_verk_bereich(&area, a, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kInvalidId), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  std::vector<vs_arsarearnrinfo2_t> numbers;
  if (uint32_t code = area_numbers(area, numbers)) return kfgr_status_set_error(r, code), r;
  // Entries beyond the listed ones are deleted as well, so that the area can go.
  std::vector<uint32_t> ids;
  if (member_ids(dbv104__03_get_vb_ass_eintrag, area, ids) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  for (uint32_t e : ids) {
    uint32_t res = dbv101__01_del_ars_eintrag(&e, kfgr::client());
    if (res == DBV_OK) id_put(e);
    else if (res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  }
  if (!ars_rules_delete(area)) return kfgr_status_set_error(r, kViewFailed), r;
  if (dbv104__01_del_ars_verk_bereich(&area, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kArsNotDeletable), r;
  id_put(area);
  // The first area switched route selection on; with the last one gone it goes off again, so
  // that the database holds what it held before the first area.
  bool read = false;
  if (area_count(kLevelArs, &read) == 0 && (!read || kfgr_lm_switch(kFeatureArs, 0) != DBV_OK))
    return kfgr_status_set_error(r, kViewFailed), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_arsrule_set(vs_arsruleinfo_t arsruleinfo) {
  kfgr_result_t<vs_bool_t> r;
  if (uint32_t code = rule_write(arsruleinfo)) return kfgr_status_set_error(r, code), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_arsruleinfolist_t> kfgr__vs_arsruleinfolist_get(vs_id_t id) {
  static vs_arsruleinfo_t list[kRules];
  kfgr_result_t<vs_arsruleinfolist_t> r;
  std::memset(list, 0, sizeof(list));
  r.value.vs_arsruleinfolist_t_val = list;
  std::vector<uint32_t> ids;
  if (member_ids(dbv104__02_get_vb_ass_regel, id_of(id), ids) != DBV_OK || ids.empty()) {
    for (uint32_t i = 0; i < kRules; ++i) {
      list[i].ruleprio = i + 1;
      list[i].rulemodiart = i == 0 ? VS_ARSRULEMODIART_TRANSPARENT : VS_ARSRULEMODIART_RELEASE;
    }
    r.value.vs_arsruleinfolist_t_len = kRules;
    return r;
  }
  // The rules in priority order (the area's set keeps the newest first).
  std::vector<std::vector<uint8_t>> rules;
  for (size_t i = 0; i < ids.size() && i < kRules; ++i) {
    std::vector<uint8_t> rec(kRuleSize);
    if (dbv102__01_get_ars_regel(&ids[i], rec.data(), kfgr::client()) == DBV_OK) rules.push_back(rec);
  }
  std::stable_sort(rules.begin(), rules.end(), [](const auto& x, const auto& y) {
    return get_u32(x.data(), DBX__A10201_ARS_PRIORITAET_OFFSET) < get_u32(y.data(), DBX__A10201_ARS_PRIORITAET_OFFSET);
  });
  uint32_t count = 0;
  for (const auto& stored : rules) {
    const uint8_t* rec = stored.data();
    vs_arsruleinfo_t& rule = list[count++];
    rule.ruleid = make_id(get_u32(rec, DBX__A10201_ID_OFFSET));
    rule.ruleprio = get_u32(rec, DBX__A10201_ARS_PRIORITAET_OFFSET);
    std::memcpy(rule.rulename.tlnname, rec + DBX__A10201_WEGNAME_OFFSET, 16);
    std::string text = ars_field(reinterpret_cast<const char*>(rec + DBX__A10201_REGEL_OFFSET), 32);
    size_t digits = rec[DBX__A10201_ANZAHL_BEL_ZIFF_OFFSET];
    auto split = [&](size_t from) {
      std::string rest = from < text.size() ? text.substr(from) : std::string();
      size_t n = std::min({digits, rest.size(), size_t{4}});
      std::memcpy(rule.rulebelkz.tlnrnr, rest.data(), n);
      std::memcpy(rule.rulernr.tbedialnr, rest.data() + n, std::min<size_t>(rest.size() - n, 24));
    };
    if (text.empty()) {
      rule.rulemodiart = VS_ARSRULEMODIART_TRANSPARENT;
    } else if (text[0] == 'a' || text[0] == 'b') {
      rule.rulemodiart = text[0] == 'a' ? VS_ARSRULEMODIART_ANFUEGEN : VS_ARSRULEMODIART_BELKZERS;
      split(1);
    } else if (text[0] == 'i') {
      rule.rulemodiart = VS_ARSRULEMODIART_EINFUEGEN;
      std::memcpy(rule.rulernr.tbedialnr, text.data() + 1, std::min<size_t>(text.size() - 1, 24));
    } else if (text[0] == 'r') {
      rule.rulemodiart = VS_ARSRULEMODIART_RELEASE;
    } else {
      rule.rulemodiart = VS_ARSRULEMODIART_AUSTAUSCH;
      split(0);
    }
  }
  r.value.vs_arsruleinfolist_t_len = count;
  return r;
}
