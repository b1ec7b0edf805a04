// H.323 subscribers: terminals that register at a domain with their MAC address. Each is one
// gatekeeper entry of its domain: the MAC address, the call number (the domain prefix followed
// by the subscriber's own number of at most 4 digits), a time to live and a lock request.
#include "ip.h"

using namespace kfgr::ip;

namespace {

constexpr uint32_t kBadMac = 148;
constexpr uint32_t kNoSubscriber = 293;
constexpr uint32_t kH323SubscribersNotDeleted = 311;
constexpr uint32_t kH323SubscribersListMax = 10;
constexpr size_t kCookieSize = 28;
constexpr size_t kKeyWidth = DBX__A30501_RNR_LENGTH;  // 13
constexpr int32_t kMinutesMax = 0x7fffffff / 60;       // time to live in seconds fits 32 bits

uint32_t read_entry(uint32_t id, uint8_t* e) { return dbv305__04_get_gktt_by_id(&id, e, client()); }

// The domain record an entry belongs to.
uint32_t entry_domain(uint32_t entry_id, uint8_t* d) {
  uint8_t out[4 + kDomainSize] = {};
  if (dbv305__03_get_gktt_ass_domain(&entry_id, out, client()) != DBV_OK || get_u32(out, 0) != 1) return kViewFailed;
  std::memcpy(d, out + 4, kDomainSize);
  return 0;
}

bool h323_subscribers_mac_bytes(const vs_macaddr_t& text, uint8_t out[6]) {
  kfgr_convert_status_t cs{0, 0};
  vs_macaddr_t copy = text;
  return kfgr_macaddr_convert(cs, copy, out) != 0;
}

// Minutes of the input: 0 with the switch off; false for a value no entry can hold.
bool minutes_of(const vs_h323tlninfo_t& in, uint32_t* minutes) {
  if (in.ttl == VS_TRISTATE_OFF) {
    *minutes = 0;
    return true;
  }
  if (in.ttlwert < 0 || in.ttlwert > kMinutesMax) return false;
  *minutes = static_cast<uint32_t>(in.ttlwert);
  return true;
}

// The interface record of an entry, without its domain. False when the MAC address cannot be
// shown (tlnkey stays empty).
bool fill(const uint8_t* e, vs_h323tlninfo_t& v) {
  v = vs_h323tlninfo_t{};
  v.h323tlnid = make_id(get_u32(e, DBX__A30501_ID_OFFSET));
  char own[14];
  h323_entry_number(e, own);
  std::memcpy(v.tlnrnr.tlnrnr, own, strnlen(own, 4));
  v.status.btzus = static_cast<vs_btzus_t>(kfgr_btzus_map(e[DBX__A30501_SERVICE_ANFO_OFFSET], e[DBX__A30501_BT_ZUSTAND_OFFSET]));
  v.status.vtzus = VS_VTZUS_NONE;
  uint32_t seconds = get_u32(e, DBX__A30501_TIME_TO_LIVE_OFFSET);
  v.ttl = seconds ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  v.ttlwert = seconds ? static_cast<int32_t>(seconds / 60) : 1;
  uint8_t bytes[6];
  std::memcpy(bytes, e + DBX__A30501_MAC_ADDRESS_OFFSET, 6);
  kfgr_convert_status_t cs{1, 0};
  vs_macaddr_t text{};
  if (!kfgr_macaddr_convert(cs, text, bytes)) return false;
  v.tlnkey = text;
  return true;
}

uint32_t read_subscriber(uint32_t id, vs_h323tlninfo_t& v) {
  uint8_t e[kEntrySize];
  uint32_t res = read_entry(id, e);
  if (res != DBV_OK) return res == DBV_NOT_FOUND ? kMissing : kViewFailed;
  if (!fill(e, v)) return kViewFailed;
  uint8_t d[kDomainSize];
  if (uint32_t st = entry_domain(id, d)) return st;
  auto dom = kfgr__vs_h323dominfo_get(make_id(get_u32(d, DBX__A30201_ID_OFFSET)));
  if (!dom.ok) return dom.errorinfo.code;
  v.h323dominfo = dom.value;
  return 0;
}

uint32_t h323_subscribers_create_steps(const vs_h323tlninfo_t& in, const uint8_t* d, uint32_t minutes, uint32_t* id,
                                       uint8_t* service_mark) {
  uint8_t block[4 + kEntrySize] = {};
  block[0] = d[DBX__A30201_RAHMENNR_OFFSET];
  block[1] = d[DBX__A30201_EINBAUPLATZ_OFFSET];
  uint8_t* e = block + 4;
  char prefix[DBX__A30201_BELEGUNGS_KZ_LENGTH + 1] = {};
  std::memcpy(prefix, d + DBX__A30201_BELEGUNGS_KZ_OFFSET, DBX__A30201_BELEGUNGS_KZ_LENGTH);
  size_t len = std::strlen(prefix);
  Code own(in.tlnrnr.tlnrnr);
  if (len + std::strlen(own.text) > kKeyWidth) return kBadInput;
  std::memcpy(e + DBX__A30501_RNR_OFFSET, prefix, len);
  std::memcpy(e + DBX__A30501_RNR_OFFSET + len, own.text, std::strlen(own.text));
  e[DBX__A30501_BEL_KZ_LAENGE_OFFSET] = static_cast<uint8_t>(len);
  if (!h323_subscribers_mac_bytes(in.tlnkey, e + DBX__A30501_MAC_ADDRESS_OFFSET)) return kBadMac;
  if (kfgr_freie_nummer_take(KFGR_IDKIND_LONG, id) != 0 || *id == 0) return kViewFailed;
  put_u32(e, DBX__A30501_ID_OFFSET, *id);
  *service_mark = in.status.btzus == VS_BTZUS_GESPERRT ? 1 : 0;
  e[DBX__A30501_SERVICE_ANFO_OFFSET] = *service_mark;
  put_u32(e, DBX__A30501_TIME_TO_LIVE_OFFSET, minutes * 60);
  return dbv305__01_crt_gk_trans_tab(block, client()) == DBV_OK ? 0 : kViewFailed;
}

uint32_t h323_subscribers_change_steps(const vs_h323tlninfo_t& in, const uint8_t* d, const uint8_t* e, uint32_t minutes) {
  uint8_t stored_mac[6], current_rnr[kKeyWidth];
  std::memcpy(stored_mac, e + DBX__A30501_MAC_ADDRESS_OFFSET, 6);
  std::memcpy(current_rnr, e + DBX__A30501_RNR_OFFSET, kKeyWidth);
  char own[14];
  h323_entry_number(e, own);
  Code wanted(in.tlnrnr.tlnrnr);
  if (std::strcmp(own, wanted.text) != 0) {
    uint8_t len = e[DBX__A30501_BEL_KZ_LAENGE_OFFSET];
    if (len > DBX__A30201_BELEGUNGS_KZ_LENGTH || len + std::strlen(wanted.text) > kKeyWidth) return kBadInput;
    uint8_t value[kKeyWidth + 1] = {};
    std::memcpy(value, d + DBX__A30201_BELEGUNGS_KZ_OFFSET, len);
    std::memcpy(value + len, wanted.text, std::strlen(wanted.text));
    value[kKeyWidth] = len;
    if (dbv305__04_set_gtt_rnr(stored_mac, value, client()) != DBV_OK) return kViewFailed;
    std::memcpy(current_rnr, value, kKeyWidth);
  }
  if (in.ttl != VS_TRISTATE_INDETERMINATE) {
    uint32_t seconds = minutes * 60;
    if (dbv305__03_set_gtt_time2live(stored_mac, &seconds, client()) != DBV_OK) return kViewFailed;
  }
  uint8_t mac[6];
  if (!h323_subscribers_mac_bytes(in.tlnkey, mac)) return kBadMac;
  if (std::memcmp(mac, stored_mac, 6) != 0 &&
      dbv305__05_set_gtt_mac_by_rnr(current_rnr, mac, client()) != DBV_OK)
    return kViewFailed;
  if (in.status.btzus == VS_BTZUS_GESPERRT || in.status.btzus == VS_BTZUS_NICHT_GESPERRT) {
    uint8_t mark = in.status.btzus == VS_BTZUS_GESPERRT ? 1 : 0;
    if (dbv305__02_set_gtt_serv_anfo(mac, &mark, client()) != DBV_OK) return kViewFailed;
  }
  return 0;
}

vs_h323tlninfo_t g_h323_subscribers_created, g_h323_subscribers_info, g_h323_subscribers_default;
vs_h323tlninfocheck_t g_h323_subscribers_check;
vs_h323tlninfo_t g_h323_subscribers_list[kH323SubscribersListMax];
uint8_t g_h323_subscribers_cookie[kCookieSize];

}  // namespace

kfgr_result_t<vs_h323tlninfocheck_t> kfgr__vs_h323tlninfo_check(vs_h323tlninfo_check_arg_t arg) {
  kfgr_result_t<vs_h323tlninfocheck_t> r;
  const vs_h323tlninfo_t& in = arg.h323tlninfo;
  uint32_t st = kfgr_h323tln_rnr_check(Code(in.tlnrnr.tlnrnr).text, in.tlnkey, id_of(in.h323tlnid),
                                       id_of(in.h323dominfo.h323domid), 2);
  g_h323_subscribers_check = vs_h323tlninfocheck_t{};
  if (st == kBadMac || st == kNoSubscriber || st == 301) {
    g_h323_subscribers_check.h323checkerrorcode = 8;
  } else if (st >= 302 && st <= 305) {
    g_h323_subscribers_check.h323checkerrorcode = 4;
  } else if (st) {
    kfgr_status_set_error(r, st);
    return r;
  }
  r.value = g_h323_subscribers_check;
  return r;
}

kfgr_result_t<vs_h323tlninfo_t> kfgr__vs_h323tln_create(vs_h323tlninfo_t in) {
  kfgr_result_t<vs_h323tlninfo_t> r;
  uint32_t domain_id = id_of(in.h323dominfo.h323domid);
  uint32_t st = kfgr_h323tln_rnr_check(Code(in.tlnrnr.tlnrnr).text, in.tlnkey, 0, domain_id, 1);
  uint8_t d[kDomainSize];
  if (!st) {
    uint32_t res = dbv302__03_get_h323_doms_by_id(&domain_id, d, client());
    if (res != DBV_OK) st = res == DBV_NOT_FOUND ? kMissing : kViewFailed;
  }
  uint32_t minutes = 0;
  if (!st && !minutes_of(in, &minutes)) st = kBadInput;
  if (st) {
    kfgr_status_set_error(r, st);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint32_t id = 0;
  uint8_t mark = 0;
  st = h323_subscribers_create_steps(in, d, minutes, &id, &mark);
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  g_h323_subscribers_created = in;
  g_h323_subscribers_created.h323tlnid = make_id(id);
  g_h323_subscribers_created.ttlwert = minutes ? static_cast<int32_t>(minutes) : 1;
  g_h323_subscribers_created.status.btzus = static_cast<vs_btzus_t>(kfgr_btzus_map(mark, 0));
  r.value = g_h323_subscribers_created;
  return r;
}

kfgr_result_t<vs_h323tlninfo_t> kfgr__vs_h323tlninfo_get(vs_id_t id) {
  kfgr_result_t<vs_h323tlninfo_t> r;
  vs_h323tlninfo_t v;
  if (uint32_t st = read_subscriber(id_of(id), v)) {
    kfgr_status_set_error(r, st);
    return r;
  }
  g_h323_subscribers_info = v;
  r.value = g_h323_subscribers_info;
  return r;
}

kfgr_result_t<vs_h323tlninfo_t> kfgr__vs_h323tlninfo_set(vs_h323tlninfo_t in) {
  kfgr_result_t<vs_h323tlninfo_t> r;
  uint32_t domain_id = id_of(in.h323dominfo.h323domid), id = id_of(in.h323tlnid);
  uint8_t d[kDomainSize], e[kEntrySize], own_domain[kDomainSize];
  uint32_t st = domain_id == 0 ? kBadInput : 0;
  if (!st) {
    uint32_t res = dbv302__03_get_h323_doms_by_id(&domain_id, d, client());
    if (res != DBV_OK) st = res == DBV_NOT_FOUND ? kNoDomain : kViewFailed;
  }
  if (!st && id == 0) st = kBadInput;
  if (!st) {
    uint32_t res = read_entry(id, e);
    if (res != DBV_OK) st = res == DBV_NOT_FOUND ? kNoSubscriber : kViewFailed;
  }
  // A subscriber stays in its domain: another domain's prefix would give it a number that
  // domain's checks never see.
  if (!st) st = entry_domain(id, own_domain);
  if (!st && get_u32(own_domain, DBX__A30201_ID_OFFSET) != domain_id) st = kBadInput;
  if (!st) st = kfgr_h323tln_rnr_check(Code(in.tlnrnr.tlnrnr).text, in.tlnkey, id, domain_id, 2);
  uint32_t minutes = 0;
  if (!st && in.ttl != VS_TRISTATE_INDETERMINATE && !minutes_of(in, &minutes)) st = kBadInput;
  if (st) {
    kfgr_status_set_error(r, st);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  st = h323_subscribers_change_steps(in, d, e, minutes);
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  return kfgr__vs_h323tlninfo_get(in.h323tlnid);
}

kfgr_result_t<vs_bool_t> kfgr__vs_h323tln_delete(vs_id_t id) {
  kfgr_result_t<vs_bool_t> r;
  vs_h323tlninfo_t v;
  if (uint32_t st = read_subscriber(id_of(id), v)) {
    kfgr_status_set_error(r, st);
    return r;
  }
  uint32_t key = id_of(id);
  if (dbv305__02_del_gktt_by_id(&key, client()) != DBV_OK) {
    kfgr_status_set_error(r, kH323SubscribersNotDeleted);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_h323tlninfo_t> kfgr__vs_h323tlninfo_default(vs_h323tlninfo_default_arg_t arg) {
  kfgr_result_t<vs_h323tlninfo_t> r;
  vs_h323tlninfo_t v{};
  v.ttl = VS_TRISTATE_ON;
  v.ttlwert = 1;
  v.status.btzus = VS_BTZUS_GESPERRT;
  v.status.vtzus = VS_VTZUS_BELEGT;
  uint32_t bgid = id_of(arg.bgid);
  uint8_t m[kModuleSize], d[kDomainSize];
  uint32_t res = dbv012__01_get_baugruppe_by_id(&bgid, m, client());
  if (res == DBV_OK) res = dbv302__01_get_h323_dom_server(m + DBX__A01201_RAHMENNR_OFFSET, d, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  uint32_t domain_id = get_u32(d, DBX__A30201_ID_OFFSET);
  auto dom = kfgr__vs_h323dominfo_get(make_id(domain_id));
  if (!dom.ok) {
    kfgr_status_set_error(r, dom.errorinfo.code);
    return r;
  }
  v.h323dominfo = dom.value;

  vs_macaddr_t none{};
  auto passes = [&](const char* number) { return kfgr_h323tln_rnr_check(number, none, 0, domain_id, 1) == 0; };
  Code number(arg.tlnrnr.tlnrnr);
  bool done = false;
  if (!number.empty()) {
    auto next = kfgr_rnr_next(number.text);
    if (!next.ok) {
      number = Code();
      done = true;
    } else if (passes(next.value.text)) {
      number = Code::from(next.value.text);
      done = true;
    }
  } else {
    kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
    char start[10] = {};
    if (image) std::memcpy(start, image->bytes + kfgr_image::kStartNumber, 4);
    if (!start[0]) std::memcpy(start, "100", 3);
    number = Code::from(start);
  }
  if (!done) {
    std::vector<uint8_t> list;
    uint32_t count = 0;
    if (uint32_t st = h323_domain_entries(domain_id, list, &count)) {
      kfgr_status_set_error(r, st);
      return r;
    }
    if (count) number = Code();  // the last entry's successor failing too leaves it empty
    for (uint32_t i = 0; i < count; ++i) {
      char own[14];
      h323_entry_number(entry_at(list, i), own);
      auto next = kfgr_rnr_next(own);
      if (!next.ok) break;
      if (passes(next.value.text)) {
        number = Code::from(next.value.text);
        break;
      }
    }
  }
  std::memcpy(v.tlnrnr.tlnrnr, number.text, strnlen(number.text, 4));
  g_h323_subscribers_default = v;
  r.value = g_h323_subscribers_default;
  return r;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_h323tlnsearch_begin(vs_h323tlnsearchfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  kfgr::ip::SearchCursor cur;
  cur.kind = filter.h323tlnsearch;
  cur.scope = id_of(filter.h323domid);
  r.value = kfgr::ip::search_cookie_write(g_h323_subscribers_cookie, sizeof(g_h323_subscribers_cookie), cur);
  return r;
}

kfgr_result_t<vs_h323tlnsearchinfolistinfo_t> kfgr__vs_h323tlnsearch_next(vs_h323tlnsearch_next_arg_t arg) {
  kfgr_result_t<vs_h323tlnsearchinfolistinfo_t> r;
  kfgr::ip::SearchCursor cur;
  if (!kfgr::ip::search_cookie_read(arg.cookie, sizeof(g_h323_subscribers_cookie), cur)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  bool first = cur.first;
  uint32_t kind = cur.kind, domain_id = cur.scope;
  uint8_t after[kKeyWidth];
  std::memcpy(after, cur.after, kKeyWidth);
  uint32_t want = std::min<uint32_t>(arg.n, kH323SubscribersListMax);
  bool by_domain = kind == VS_H323TLNSEARCH_DOMAIN;

  vs_h323dominfo_t domain{};
  Code prefix;
  if (by_domain) {
    auto dom = kfgr__vs_h323dominfo_get(make_id(domain_id));
    if (!dom.ok) {
      kfgr_status_set_error(r, dom.errorinfo.code);
      return r;
    }
    domain = dom.value;
    prefix = Code(domain.h323domprefixinfo.prefix.tlnrnr);
    if (first) {
      std::memset(after, 0, kKeyWidth);
      std::memcpy(after, prefix.text, std::strlen(prefix.text));
    }
  }
  uint32_t delivered = 0, domain_of_cache = 0;
  vs_h323dominfo_t cached{};
  bool ended = want == 0;
  std::vector<uint8_t> list(sizeof(dbv_list_t) + kH323SubscribersListMax * kEntrySize);
  while (!ended && delivered < want) {
    uint32_t batch = want - delivered;
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    int32_t mode = first && !by_domain ? 0 : 1;
    uint32_t res = dbv305__01_dld_gk_trans_tab(after, list.data(), static_cast<int32_t>(batch), mode, client());
    first = false;
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    uint32_t n = std::min<uint32_t>(get_u32(list.data(), 4), batch);
    for (uint32_t i = 0; i < n && !ended; ++i) {
      const uint8_t* e = list.data() + sizeof(dbv_list_t) + i * kEntrySize;
      const char* rnr = reinterpret_cast<const char*>(e + DBX__A30501_RNR_OFFSET);
      vs_h323tlninfo_t& v = g_h323_subscribers_list[delivered];
      if (by_domain) {
        if (std::strncmp(rnr, prefix.text, std::strlen(prefix.text)) != 0) {
          ended = true;  // the domain's numbers are behind us
          break;
        }
        fill(e, v);
        v.h323dominfo = domain;
      } else {
        uint8_t d[kDomainSize];
        if (entry_domain(get_u32(e, DBX__A30501_ID_OFFSET), d)) {
          kfgr_status_set_error(r, kViewFailed);
          return r;
        }
        uint32_t did = get_u32(d, DBX__A30201_ID_OFFSET);
        if (did != domain_of_cache) {
          auto dom = kfgr__vs_h323dominfo_get(make_id(did));
          if (!dom.ok) {
            kfgr_status_set_error(r, dom.errorinfo.code);
            return r;
          }
          cached = dom.value;
          domain_of_cache = did;
        }
        fill(e, v);
        v.h323dominfo = cached;
      }
      std::memcpy(after, rnr, kKeyWidth);
      ++delivered;
    }
    if (n < batch) break;
  }
  cur.first = false;
  std::memcpy(cur.after, after, kKeyWidth);
  r.value.cookie = kfgr::ip::search_cookie_write(g_h323_subscribers_cookie, sizeof(g_h323_subscribers_cookie), cur);
  r.value.n = delivered;
  r.value.h323tlninfolist.vs_h323tlninfolist_t_len = delivered;
  r.value.h323tlninfolist.vs_h323tlninfolist_t_val = g_h323_subscribers_list;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_h323tlnsearch_end(vs_cookie_t cookie) { return kfgr__vs_sipaccountsearch_end(cookie); }
