// Live call forwardings: the storage helpers (one record per subscriber number, subject and
// kind) and the forwarding group of a subscriber's active features, read, written and listed.
#include <cstring>

#include "common.h"
#include "kfgr/features.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/transaction.h"
#include "search.h"

using namespace kfgr::features;

namespace {

constexpr size_t kUmltg = DBX__R09801_AKT_UMLTG_SIZE;

// Key image {number 9, subject, kind} of a live forwarding.
struct UmltgKey {
  uint8_t bytes[11] = {};
  UmltgKey(const Digits& d, uint32_t key_flag, uint32_t kind) {
    std::memcpy(bytes, d.text, 9);
    bytes[9] = key_flag == 1 ? 1 : 0;
    bytes[10] = static_cast<uint8_t>(kind);
  }
};

// The subscriber number of a request: flag 1 and 1-8 characters.
bool request_number(uint32_t flag, const char* number, Digits& out) {
  if (flag != 1) return false;
  size_t len = strnlen(number, 25);
  if (len == 0 || len > 8) return false;
  out = Digits(number, len);
  return true;
}

uint32_t feature_present(uint16_t feature) {
  uint8_t rec[DBX__R00501_LM_SIZE];
  return dbv005__01_get_lm(&feature, rec, kfgr::client());
}

// 1 when the destination begins with a trunk access code (an external destination), 0 when not,
// 2 when the numbering plan cannot be asked.
uint32_t external_destination(const char* ziel) {
  kfgr_name_find_req_t req{};
  req.kind = 3;
  req.group = 1;
  std::memcpy(req.digits, ziel, strnlen(ziel, 24));
  kfgr_name_owner_t owner{};
  switch (kfgr_name_find(req, owner)) {
    case 0: return 1;
    case 3: return 2;
    default: return 0;
  }
}

}  // namespace

kfgr_result_t<kfgr_umltg_t> kfgr_aktlmumltg_ziel_get(const kfgr_umltg_get_req_t& req) {
  kfgr_result_t<kfgr_umltg_t> r;
  if (req.kind < 1 || req.kind > KFGR_UMLTG_KIND_MAX) return kfgr_status_set_error_at(r, 12, 1), r;
  Digits d;
  if (!request_number(req.number_flag, req.number, d)) return kfgr_status_set_error_at(r, 12, 3), r;
  uint8_t rec[kUmltg] = {};
  uint32_t res = dbv098__01_get_akt_umltg(UmltgKey(d, req.key_flag, req.kind).bytes, rec, kfgr::client());
  if (res == DBV_NOT_FOUND) return r;
  if (res != DBV_OK) return kfgr_status_set_error_at(r, kfgr_dbv_error_map(res), 0), r;
  r.value.verbart = rec[DBX__A09801_VERB_ART_OFFSET];
  std::memcpy(r.value.ziel, rec + DBX__A09801_ZIEL_RNR_OFFSET, 25);
  return r;
}

kfgr_result_t<kfgr_none_t> kfgr_aktlmumltg_ziel_set(const kfgr_umltg_set_req_t& req) {
  kfgr_result_t<kfgr_none_t> r;
  dbv_client_t* c = kfgr::client();
  if (req.action != 1 && req.action != 2) return kfgr_status_set_error_at(r, 12, 0), r;
  Digits d;
  if (!request_number(req.number_flag, req.number, d)) return kfgr_status_set_error_at(r, 12, 7), r;
  if (req.action == 2) {
    if (req.kind > KFGR_UMLTG_KIND_MAX) return kfgr_status_set_error_at(r, 12, 1), r;
    for (uint32_t kind = 1; kind <= KFGR_UMLTG_KIND_MAX; ++kind) {
      if (req.kind != 0 && req.kind != kind) continue;
      uint32_t res = dbv098__01_del_akt_umltg(UmltgKey(d, req.key_flag, kind).bytes, c);
      if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error_at(r, kfgr_dbv_error_map(res), 0), r;
    }
    return r;
  }

  if (req.kind < 1 || req.kind > KFGR_UMLTG_KIND_MAX) return kfgr_status_set_error_at(r, 12, 1), r;
  if (req.verbart < 1 || req.verbart > 3) return kfgr_status_set_error_at(r, 12, 4), r;
  const size_t zlen = strnlen(req.ziel, 25);
  if (req.ziel_flag != 1 || zlen == 0 || zlen > 24) return kfgr_status_set_error_at(r, 12, 5), r;
  char ziel[25] = {};
  std::memcpy(ziel, req.ziel, zlen);
  if (!kfgr_digits_valid(4, ziel)) return kfgr_status_set_error_at(r, 12, 5), r;
  uint8_t rnr[kRnr];
  uint32_t res = read_rnr(1, d, rnr);
  if (res == DBV_NOT_FOUND) return kfgr_status_set_error_at(r, 20, 7), r;
  if (res != DBV_OK) return kfgr_status_set_error_at(r, 11, 0), r;

  // System features: forwarding at all, to external destinations, after a time, immediate.
  const uint32_t external = external_destination(ziel);
  if (external == 2) return kfgr_status_set_error_at(r, 11, 0), r;
  uint16_t needed[3] = {26, 0, 0};
  if (external) needed[1] = 28;
  if (req.kind == KFGR_UMLTG_AFTER_TIME) needed[2] = 29;
  if (req.kind == KFGR_UMLTG_IMMEDIATE || req.kind == KFGR_UMLTG_IMMEDIATE_FIXED) needed[2] = 30;
  for (uint16_t f : needed) {
    if (!f) continue;
    res = feature_present(f);
    if (res == DBV_NOT_FOUND) return kfgr_status_set_error_at(r, 22, 2), r;
    if (res != DBV_OK) return kfgr_status_set_error_at(r, 11, 0), r;
  }

  uint8_t rec[kUmltg] = {};
  const UmltgKey key(d, req.key_flag, req.kind);
  std::memcpy(rec + DBX__A09801_QUELL_RNR_OFFSET, key.bytes, 9);
  rec[DBX__A09801_TASTE_KZ_OFFSET] = key.bytes[9];
  rec[DBX__A09801_UMLTG_ART_OFFSET] = key.bytes[10];
  rec[DBX__A09801_VERB_ART_OFFSET] = static_cast<uint8_t>(req.verbart);
  std::memcpy(rec + DBX__A09801_ZIEL_RNR_OFFSET, ziel, zlen);
  uint8_t old[kUmltg];
  res = dbv098__01_get_akt_umltg(key.bytes, old, c);
  if (res == DBV_OK)
    res = dbv098__01_set_akt_umltg(key.bytes, rec, c);
  else if (res == DBV_NOT_FOUND)
    res = dbv098__01_crt_akt_umltg(rec, c);
  if (res != DBV_OK) return kfgr_status_set_error_at(r, kfgr_dbv_error_map(res), 0), r;
  return r;
}

kfgr_result_t<kfgr_umltg_rea_t> kfgr_aktlmumltg_ziel_rea_get(uint32_t kind, const char* number) {
  kfgr_result_t<kfgr_umltg_rea_t> r;
  if (kind != 1 || !number) return kfgr_status_set_error_at(r, 12, 0), r;
  const Digits d(number, 8);
  if (d.empty()) return kfgr_status_set_error_at(r, 12, 1), r;
  uint32_t found = 0;
  if (!kfgr_rnr_owner_get(1, d.text, r.value.port_key, &found)) return kfgr_status_set_error_at(r, 11, 0), r;
  if (!found) return kfgr_status_set_error_at(r, 20, 1), r;
  return r;
}

uint32_t kfgr_aktlmumltg_number_clear(const char* number) {
  const Digits d(number, 9);
  if (d.empty()) return DBV_OK;
  for (uint32_t subject = 0; subject <= 1; ++subject)
    for (uint32_t kind = 1; kind <= KFGR_UMLTG_KIND_MAX; ++kind) {
      uint32_t res = dbv098__01_del_akt_umltg(UmltgKey(d, subject, kind).bytes, kfgr::client());
      if (res != DBV_OK && res != DBV_NOT_FOUND) return res;
    }
  return DBV_OK;
}

// ---- the forwarding group of the active features --------------------------------------------

namespace {

// The four forwardings of the record with their kinds, in the order they are read and written,
// and the code a failing write reports.
// The field index is the forwarding's place in the record (object id 0 ... the fixed one 9).
struct Slot {
  vs_rumltg_t vs_aktlmumltginfo_t::*field;
  uint32_t kind;
  uint32_t code;
  uint8_t field_index;
};
constexpr Slot kSlots[] = {
    {&vs_aktlmumltginfo_t::umltgnzeit, KFGR_UMLTG_AFTER_TIME, 373, 7},
    {&vs_aktlmumltginfo_t::umltgbbesetzt, KFGR_UMLTG_BUSY, 374, 8},
    {&vs_aktlmumltginfo_t::umltgsofort, KFGR_UMLTG_IMMEDIATE, 375, 6},
    {&vs_aktlmumltginfo_t::umltgsofortfest, KFGR_UMLTG_IMMEDIATE_FIXED, 376, 9},
};
constexpr uint32_t kFeatureMissing = 22;  // "System feature ... not activated"

vs_aktlmumltginfo_t g_forwarding_info;

// The hunt-group types the active features serve.
bool sas_type_served(uint8_t t) { return t == 1 || t == 7 || t == 8; }

}  // namespace

kfgr_result_t<vs_aktlmumltginfo_t> kfgr__vs_aktlmumltginfo_get(vs_aktlmid_t in) {
  kfgr_result_t<vs_aktlmumltginfo_t> r;
  g_forwarding_info = vs_aktlmumltginfo_t{};
  vs_aktlmumltginfo_t& v = g_forwarding_info;
  v.type = in.type;
  auto fail = [&](uint32_t code) {
    kfgr_status_set_error(r, code);
    return r;
  };
  const Digits number = digits_of(in.rnr);
  uint8_t rnr[kRnr];
  if (number.empty() || read_rnr(1, number, rnr) != DBV_OK) return fail(11);
  const uint32_t type = in.type;
  if (type < 1 || type > 9) return fail(11);
  if (is_key_kind(type)) {
    uint8_t t[kTaste];
    uint32_t res = read_taste_by_id(id_of(in.objectid), t);
    if (res != DBV_OK) return fail(res == DBV_NOT_FOUND ? 20 : 11);
    v.infostruct.tatyp = static_cast<vs_tatyp_t>(t[DBX__A04101_TYP_OFFSET]);
    uint8_t eg[kEg];
    bool console_letter = false;
    if (read_eg(t + DBX__A04101_RAHMENNR_OFFSET, eg) == DBV_OK) {
      number_field(v.infostruct.infornr.tlnrnr, eg, DBX__A04001_RNR_OFFSET);
      const uint8_t role = eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
      console_letter = (role == 2 || role == 3 || role == 4) && number.text[0] >= 'a' && number.text[0] <= 'f';
    }
    if (!console_letter && !kfgr_digits_valid(1, number.text)) return fail(12);
  } else if (is_sas_kind(type)) {
    uint8_t sas[kSas];
    if (read_sas_by_id(id_of(in.objectid), sas) != DBV_OK) return fail(11);
    if (!sas_type_served(sas[DBX__A06001_SAS_TYP_OFFSET])) return fail(12);
    v.infostruct.sastyp = static_cast<vs_sassuchart_t>(sas[DBX__A06001_SAS_TYP_OFFSET]);
    name_of(Digits(reinterpret_cast<const char*>(sas + DBX__A06001_SAS_RNR_OFFSET), 5), v.name.tlnname);
  } else {
    if (!kfgr_digits_valid(1, number.text)) return fail(12);
    uint8_t eg[kEg];
    uint32_t res = read_eg_by_id(id_of(in.objectid), eg);
    if (res != DBV_OK) return fail(res == DBV_NOT_FOUND ? 20 : 11);
    name_of(Digits(reinterpret_cast<const char*>(eg + DBX__A04001_RNR_OFFSET), 5), v.name.tlnname);
  }
  kfgr_umltg_get_req_t req{};
  req.key_flag = is_key_kind(type) ? 1 : 0;
  req.number_flag = 1;
  std::memcpy(req.number, number.text, 9);
  for (const Slot& s : kSlots) {
    vs_rumltg_t& f = v.*s.field;
    if (is_sas_kind(type) && s.kind == KFGR_UMLTG_AFTER_TIME) {
      f.zustand = static_cast<vs_tristate_t>(2);
      continue;
    }
    req.kind = s.kind;
    auto got = kfgr_aktlmumltg_ziel_get(req);
    if (!got.ok) {
      r.ok = got.ok;
      r.errorinfo = got.errorinfo;
      return r;
    }
    if (got.value.verbart != 0) {
      f.zustand = static_cast<vs_tristate_t>(1);
      f.verbart = static_cast<vs_verbindungsart_t>(got.value.verbart);
      std::memcpy(f.zielrnr.zielrnr, got.value.ziel, 25);
    }
  }
  v.objectid = in.objectid;
  v.react = in.react;
  v.rnr = in.rnr;
  r.value = v;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_aktlmumltginfo_set(vs_aktlmumltginfo_t in) {
  kfgr_result_t<vs_bool_t> r;
  auto fail = [&](uint32_t code) {
    kfgr_status_set_error(r, code);
    return r;
  };
  // Everything is checked before anything is cleared: a refused request keeps every forwarding.
  const uint32_t type = in.type;
  if (type < 1 || type > 9) return fail(11);
  const Digits number = digits_of(in.rnr);
  if (number.empty()) return fail(12);
  for (const Slot& s : kSlots) {
    const vs_rumltg_t& f = in.*s.field;
    if (f.zustand != 1) continue;
    if (is_sas_kind(type) && s.kind == KFGR_UMLTG_AFTER_TIME) continue;
    if (f.verbart < 1 || f.verbart > 3 || !f.zielrnr.zielrnr[0]) return fail(12);
  }

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  kfgr_umltg_set_req_t req{};
  req.action = 2;
  req.kind = 0;
  req.key_flag = is_key_kind(type) ? 1 : 0;
  req.number_flag = 1;
  std::memcpy(req.number, number.text, 9);
  auto cleared = kfgr_aktlmumltg_ziel_set(req);
  if (!cleared.ok) return fail(cleared.errorinfo.code);
  for (const Slot& s : kSlots) {
    const vs_rumltg_t& f = in.*s.field;
    if (f.zustand != 1) continue;
    // A hunt group has no forwarding after a time of its own here (its read shows it as 2).
    if (is_sas_kind(type) && s.kind == KFGR_UMLTG_AFTER_TIME) continue;
    req.action = 1;
    req.kind = s.kind;
    req.verbart = f.verbart;
    req.ziel_flag = 1;
    std::memset(req.ziel, 0, sizeof req.ziel);
    std::memcpy(req.ziel, f.zielrnr.zielrnr, strnlen(f.zielrnr.zielrnr, 24));
    const auto written = kfgr_aktlmumltg_ziel_set(req);
    // A system feature the forwarding needs is not there: that cause, at the forwarding's field;
    // any other failure keeps the forwarding's own message.
    if (!written.ok && written.errorinfo.code == kFeatureMissing)
      return kfgr_status_set_error_at(r, kFeatureMissing, s.field_index), r;
    if (!written.ok) return fail(s.code);
  }
  if (uint32_t v = tx.commit()) return fail(kfgr_dbv_error_map(v));
  r.value = static_cast<vs_bool_t>(1);
  return r;
}

// ---- search -------------------------------------------------------------------------------

namespace {

vs_aktlmumltginfo_t g_forwarding_list[kBatch];

bool forwarding_any_on(const vs_aktlmumltginfo_t& v) {
  return v.umltgsofort.zustand == 1 || v.umltgnzeit.zustand == 1 || v.umltgbbesetzt.zustand == 1 ||
         v.umltgsofortfest.zustand == 1;
}

}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_aktlmumltgsearch_begin(vs_bool_t all) { return number_search_begin(all, 2); }

kfgr_result_t<vs_aktlmumltginfolistinfo_t> kfgr__vs_aktlmumltgsearch_next(vs_cookie_t cookie, unsigned int) {
  kfgr_result_t<vs_aktlmumltginfolistinfo_t> r;
  uint32_t n = 0;
  if (uint32_t code = filtered_search_next(cookie, 2, true, kfgr__vs_aktlmumltginfo_get, forwarding_any_on, g_forwarding_list, n, r.value.cookie))
    return kfgr_status_set_error(r, code), r;
  r.value.aktlmumltginfolist.vs_aktlmumltginfolist_t_len = n;
  r.value.aktlmumltginfolist.vs_aktlmumltginfolist_t_val = g_forwarding_list;
  return r;
}
