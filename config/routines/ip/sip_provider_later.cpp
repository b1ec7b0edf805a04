// SIP providers in the records of the later interfaces (versions 11 and 15). What the provider
// record of the routines holds goes through the provider routines; what only the later records
// carry (the switches from their 65th character on, the trunk kind, user-agent mode, DDI and
// registration settings, the keep-alive, own port, CLIR, CLIP and DDI header settings) is kept
// beside it, whole, in the later-data record of the provider, written in the same transaction.
// A provider that an older interface made has none: it reads as a SIP trunk without a
// user-agent mode, and a change through an older record keeps what only the later ones carry.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "../sip/later_data.h"
#include "ip.h"

using namespace kfgr::ip;

namespace {

// The three layouts share their head (id to timeout), then the switches (64 or 128
// characters), then one run of fields from bg to prefixbinding; the later ones go on with the
// trunk fields, version 15 with its own, and each ends with the four reserve words.
constexpr size_t kLaterHead = offsetof(vs_sipproviderinfo_t, swschalter);
constexpr size_t kLaterRun = offsetof(vs_sipproviderinfo_t, reserve1) - offsetof(vs_sipproviderinfo_t, bg);
constexpr size_t kLaterTrunk = offsetof(vs_sipproviderinfo2_t, reserve1) - offsetof(vs_sipproviderinfo2_t, trunktype);
constexpr size_t kLaterShortSwitches = sizeof(vs_swschalter3_t);
static_assert(offsetof(vs_sipproviderinfo3_t, swschalter) == kLaterHead &&
              offsetof(vs_sipproviderinfo2_t, swschalter) == kLaterHead);
static_assert(offsetof(vs_sipproviderinfo3_t, trunktype) - offsetof(vs_sipproviderinfo3_t, bg) == kLaterRun &&
              offsetof(vs_sipproviderinfo2_t, trunktype) - offsetof(vs_sipproviderinfo2_t, bg) == kLaterRun);
static_assert(sizeof(vs_sipproviderswschalter_t) == 2 * kLaterShortSwitches);

// What the later-data record of a provider keeps.
constexpr size_t kLaterOwnAt = offsetof(vs_sipproviderinfo3_t, trunktype);
constexpr size_t kLaterOwnSize = offsetof(vs_sipproviderinfo3_t, reserve1) - kLaterOwnAt;
struct ProviderKept {
  uint8_t switches_tail[kLaterShortSwitches];
  uint8_t own[kLaterOwnSize];
};

template <class T>
uint8_t* bytes_of(T& r) {
  return reinterpret_cast<uint8_t*>(&r);
}
template <class T>
const uint8_t* bytes_of(const T& r) {
  return reinterpret_cast<const uint8_t*>(&r);
}

// The fields two layouts share, copied from `s` into `d` (the switches as far as both go).
template <class D, class S>
void provider_shared(D& d, const S& s) {
  std::memcpy(bytes_of(d), bytes_of(s), kLaterHead);
  std::memcpy(d.swschalter.swschalter, s.swschalter.swschalter, kLaterShortSwitches);
  std::memcpy(bytes_of(d) + offsetof(D, bg), bytes_of(s) + offsetof(S, bg), kLaterRun);
  d.reserve1 = s.reserve1;
  d.reserve2 = s.reserve2;
  d.reserve3 = s.reserve3;
  d.reserve4 = s.reserve4;
}

void provider_trunk_fields(vs_sipproviderinfo3_t& d, const vs_sipproviderinfo2_t& s) {
  std::memcpy(bytes_of(d) + offsetof(vs_sipproviderinfo3_t, trunktype), bytes_of(s) + offsetof(vs_sipproviderinfo2_t, trunktype),
              kLaterTrunk);
}
void provider_trunk_fields(vs_sipproviderinfo2_t& d, const vs_sipproviderinfo3_t& s) {
  std::memcpy(bytes_of(d) + offsetof(vs_sipproviderinfo2_t, trunktype), bytes_of(s) + offsetof(vs_sipproviderinfo3_t, trunktype),
              kLaterTrunk);
}

// A stored provider in the record of version 15, before its kept part is laid over it.
vs_sipproviderinfo3_t provider_widened(const vs_sipproviderinfo_t& s) {
  vs_sipproviderinfo3_t d{};
  provider_shared(d, s);
  d.uamode = 0xFFFFFFFFu;
  return d;
}
vs_sipproviderinfo_t provider_narrowed(const vs_sipproviderinfo3_t& s) {
  vs_sipproviderinfo_t d{};
  provider_shared(d, s);
  return d;
}
vs_sipproviderinfo2_t provider_second(const vs_sipproviderinfo3_t& s) {
  vs_sipproviderinfo2_t d{};
  provider_shared(d, s);
  provider_trunk_fields(d, s);
  return d;
}

ProviderKept provider_kept(const vs_sipproviderinfo3_t& r) {
  ProviderKept k{};
  std::memcpy(k.switches_tail, r.swschalter.swschalter + kLaterShortSwitches, sizeof k.switches_tail);
  std::memcpy(k.own, bytes_of(r) + kLaterOwnAt, sizeof k.own);
  return k;
}
void provider_lay_over(vs_sipproviderinfo3_t& r, const ProviderKept& k) {
  std::memcpy(r.swschalter.swschalter + kLaterShortSwitches, k.switches_tail, sizeof k.switches_tail);
  std::memcpy(bytes_of(r) + kLaterOwnAt, k.own, sizeof k.own);
}

// The stored provider `s` with its kept part, when it has one. 0 or 11.
uint32_t provider_later_of(const vs_sipproviderinfo_t& s, vs_sipproviderinfo3_t& out) {
  out = provider_widened(s);
  ProviderKept k{};
  const uint32_t res = kfgr::later::read(kfgr::later::kProvider, id_of(s.id), k);
  if (res == DBV_OK) provider_lay_over(out, k);
  return res == DBV_OK || res == DBV_NOT_FOUND ? 0 : kViewFailed;
}

template <class Out, class In>
kfgr_result_t<Out> provider_failed(const kfgr_result_t<In>& in) {
  kfgr_result_t<Out> r;
  static_cast<kfgr_status_t&>(r) = in;
  return r;
}

// Writes the older record with `write` and the kept part of `in` beside it, in one transaction;
// the written provider in the record of version 15.
template <class Write>
kfgr_result_t<vs_sipproviderinfo3_t> provider_write(const vs_sipproviderinfo3_t& in, const Write& write) {
  const ProviderKept kept = provider_kept(in);
  const auto written = kfgr::later::write_with_later([&] { return write(provider_narrowed(in)); },
                                                     [&](const vs_sipproviderinfo_t& older) {
                                                       return kfgr::later::write(kfgr::later::kProvider,
                                                                                 id_of(older.id), kept);
                                                     });
  if (!written.ok) return provider_failed<vs_sipproviderinfo3_t>(written);
  kfgr_result_t<vs_sipproviderinfo3_t> r;
  r.value = provider_widened(written.value);
  provider_lay_over(r.value, kept);
  return r;
}

kfgr_result_t<vs_sipproviderinfo2_t> provider_as_second(const kfgr_result_t<vs_sipproviderinfo3_t>& in) {
  kfgr_result_t<vs_sipproviderinfo2_t> r;
  static_cast<kfgr_status_t&>(r) = in;
  if (in.ok) r.value = provider_second(in.value);
  return r;
}

vs_sipproviderinfo3_t g_provider_later_list3[10];
vs_sipproviderinfo2_t g_provider_later_list2[10];

}  // namespace

kfgr_result_t<vs_sipproviderinfo3_t> kfgr__vs_sipproviderinfo3_default() {
  const auto d = kfgr__vs_sipproviderinfo_default();
  if (!d.ok) return provider_failed<vs_sipproviderinfo3_t>(d);
  kfgr_result_t<vs_sipproviderinfo3_t> r;
  r.value = provider_widened(d.value);
  return r;
}

kfgr_result_t<vs_sipproviderinfo3_t> kfgr__vs_sipproviderinfo3_get(vs_id_t id) {
  const auto stored = kfgr__vs_sipproviderinfo_get(id);
  if (!stored.ok) return provider_failed<vs_sipproviderinfo3_t>(stored);
  kfgr_result_t<vs_sipproviderinfo3_t> r;
  if (uint32_t code = provider_later_of(stored.value, r.value)) kfgr_status_set_error(r, code);
  return r;
}

// The created provider: the input with its id, trunk-group id and number.
kfgr_result_t<vs_sipproviderinfo3_t> kfgr__vs_sipprovider3_create(vs_sipproviderinfo3_t in) {
  return provider_write(in, [](const vs_sipproviderinfo_t& older) { return kfgr__vs_sipprovider_create(older); });
}

kfgr_result_t<vs_sipproviderinfo3_t> kfgr__vs_sipproviderinfo3_set(vs_sipproviderinfo3_t in) {
  return provider_write(in, [](const vs_sipproviderinfo_t& older) { return kfgr__vs_sipproviderinfo_set(older); });
}

kfgr_result_t<vs_sipprovidersearchinfo3listinfo_t> kfgr__vs_sipprovidersearch_next3(vs_cookie_t cookie, unsigned int n) {
  kfgr_result_t<vs_sipprovidersearchinfo3listinfo_t> r;
  const auto older = kfgr__vs_sipprovidersearch_next(cookie, n);
  if (!older.ok) return provider_failed<vs_sipprovidersearchinfo3listinfo_t>(older);
  const auto& list = older.value.sipproviderinfolist;
  const u_int count = std::min<u_int>(list.vs_sipproviderinfolist_t_len, 10);
  for (u_int i = 0; i < count; ++i)
    if (uint32_t code = provider_later_of(list.vs_sipproviderinfolist_t_val[i], g_provider_later_list3[i]))
      return kfgr_status_set_error(r, code), r;
  r.value.cookie = older.value.cookie;
  r.value.n = count;
  r.value.sipproviderinfo3list.vs_sipproviderinfo3list_t_len = count;
  r.value.sipproviderinfo3list.vs_sipproviderinfo3list_t_val = g_provider_later_list3;
  return r;
}

// Version 11: its record over the one of version 15, the fields it lacks as stored.
kfgr_result_t<vs_sipproviderinfo2_t> kfgr__vs_sipproviderinfo2_default() {
  return provider_as_second(kfgr__vs_sipproviderinfo3_default());
}

kfgr_result_t<vs_sipproviderinfo2_t> kfgr__vs_sipproviderinfo2_get(vs_id_t id) {
  return provider_as_second(kfgr__vs_sipproviderinfo3_get(id));
}

kfgr_result_t<vs_sipproviderinfo2_t> kfgr__vs_sipprovider2_create(vs_sipproviderinfo2_t in) {
  vs_sipproviderinfo3_t later{};
  provider_shared(later, in);
  provider_trunk_fields(later, in);
  return provider_as_second(kfgr__vs_sipprovider3_create(later));
}

kfgr_result_t<vs_sipproviderinfo2_t> kfgr__vs_sipproviderinfo2_set(vs_sipproviderinfo2_t in) {
  auto stored = kfgr__vs_sipproviderinfo3_get(in.id);
  if (!stored.ok) return provider_as_second(stored);
  vs_sipproviderinfo3_t later = stored.value;
  provider_shared(later, in);
  provider_trunk_fields(later, in);
  return provider_as_second(kfgr__vs_sipproviderinfo3_set(later));
}

kfgr_result_t<vs_sipprovidersearchinfo2listinfo_t> kfgr__vs_sipprovidersearch_next2(vs_cookie_t cookie, unsigned int n) {
  kfgr_result_t<vs_sipprovidersearchinfo2listinfo_t> r;
  const auto later = kfgr__vs_sipprovidersearch_next3(cookie, n);
  if (!later.ok) return provider_failed<vs_sipprovidersearchinfo2listinfo_t>(later);
  const auto& list = later.value.sipproviderinfo3list;
  for (u_int i = 0; i < list.vs_sipproviderinfo3list_t_len; ++i)
    g_provider_later_list2[i] = provider_second(list.vs_sipproviderinfo3list_t_val[i]);
  r.value.cookie = later.value.cookie;
  r.value.n = later.value.n;
  r.value.sipproviderinfo2list.vs_sipproviderinfo2list_t_len = list.vs_sipproviderinfo3list_t_len;
  r.value.sipproviderinfo2list.vs_sipproviderinfo2list_t_val = g_provider_later_list2;
  return r;
}
