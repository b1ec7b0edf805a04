// SIP accounts in the record of version 15, whose user name has 64 characters where the
// account's own record holds 32. Everything else goes through the account routines; a longer
// name is kept whole beside the account in its later-data record, written in the same
// transaction, and laid over the stored name when the account is read. A kept name whose first
// 32 characters are no longer the stored name (an older interface renamed the account) is not
// used; a name of at most 32 characters needs none, and an older one is dropped.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "../sip/later_data.h"
#include "ip.h"

using namespace kfgr::ip;

namespace {

// The two layouts are the same but for the user name: the fields before it share their
// offsets, the fields behind it lie 32 bytes further on in the later record.
constexpr size_t kAccountHead = offsetof(vs_sipaccountinfo_t, username);
constexpr size_t kAccountShortName = sizeof(vs_sipusername_t);
constexpr size_t kAccountLongName = sizeof(vs_sipusername2_t);
constexpr size_t kAccountTail = sizeof(vs_sipaccountinfo_t) - offsetof(vs_sipaccountinfo_t, password);
static_assert(offsetof(vs_sipaccountinfo2_t, username) == kAccountHead);
static_assert(sizeof(vs_sipaccountinfo2_t) - offsetof(vs_sipaccountinfo2_t, password) == kAccountTail);
static_assert(offsetof(vs_sipaccountinfo_t, password) == kAccountHead + kAccountShortName);
static_assert(offsetof(vs_sipaccountinfo2_t, password) == kAccountHead + kAccountLongName);

vs_sipaccountinfo2_t account_widened(const vs_sipaccountinfo_t& s) {
  vs_sipaccountinfo2_t d{};
  const auto* from = reinterpret_cast<const uint8_t*>(&s);
  auto* to = reinterpret_cast<uint8_t*>(&d);
  std::memcpy(to, from, kAccountHead);
  std::memcpy(d.username.sipusername, s.username.sipusername, kAccountShortName);
  std::memcpy(to + offsetof(vs_sipaccountinfo2_t, password), from + offsetof(vs_sipaccountinfo_t, password), kAccountTail);
  return d;
}

vs_sipaccountinfo_t account_narrowed(const vs_sipaccountinfo2_t& s) {
  vs_sipaccountinfo_t d{};
  const auto* from = reinterpret_cast<const uint8_t*>(&s);
  auto* to = reinterpret_cast<uint8_t*>(&d);
  std::memcpy(to, from, kAccountHead);
  std::memcpy(d.username.sipusername, s.username.sipusername, kAccountShortName);
  std::memcpy(to + offsetof(vs_sipaccountinfo_t, password), from + offsetof(vs_sipaccountinfo2_t, password), kAccountTail);
  return d;
}

bool name_is_long(const vs_sipusername2_t& n) { return strnlen(n.sipusername, kAccountLongName) > kAccountShortName; }

// The stored account `s` in the later record, with its kept user name where it still belongs to
// the account. 0 or 11.
uint32_t account_later_of(const vs_sipaccountinfo_t& s, vs_sipaccountinfo2_t& out) {
  out = account_widened(s);
  vs_sipusername2_t kept{};
  const uint32_t res = kfgr::later::read(kfgr::later::kAccountUserName, id_of(s.id), kept);
  if (res == DBV_NOT_FOUND) return 0;
  if (res != DBV_OK) return kViewFailed;
  if (std::memcmp(kept.sipusername, s.username.sipusername, kAccountShortName) == 0) out.username = kept;
  return 0;
}

template <class Out, class In>
kfgr_result_t<Out> account_failed(const kfgr_result_t<In>& in) {
  kfgr_result_t<Out> r;
  static_cast<kfgr_status_t&>(r) = in;
  return r;
}

// Writes the account's own record with `write` and its long user name beside it (or drops a
// kept one), in one transaction; the written account in the later record.
template <class Write>
kfgr_result_t<vs_sipaccountinfo2_t> account_write(const vs_sipaccountinfo2_t& in, const Write& write) {
  const bool is_long = name_is_long(in.username);
  const auto written = kfgr::later::write_with_later(
      [&] { return write(account_narrowed(in)); },
      [&](const vs_sipaccountinfo_t& older) {
        const uint32_t id = id_of(older.id);
        return is_long ? kfgr::later::write(kfgr::later::kAccountUserName, id, in.username)
                       : kfgr::later::erase(kfgr::later::kAccountUserName, id);
      });
  if (!written.ok) return account_failed<vs_sipaccountinfo2_t>(written);
  kfgr_result_t<vs_sipaccountinfo2_t> r;
  r.value = account_widened(written.value);
  if (is_long) r.value.username = in.username;
  return r;
}

vs_sipaccountinfo2_t g_account_later_list[10];

}  // namespace

kfgr_result_t<vs_sipaccountinfo2_t> kfgr__vs_sipaccountinfo2_default(vs_id_t provider) {
  const auto d = kfgr__vs_sipaccountinfo_default(provider);
  if (!d.ok) return account_failed<vs_sipaccountinfo2_t>(d);
  kfgr_result_t<vs_sipaccountinfo2_t> r;
  r.value = account_widened(d.value);
  return r;
}

kfgr_result_t<vs_sipaccountinfo2_t> kfgr__vs_sipaccount2_create(vs_sipaccountinfo2_t in) {
  return account_write(in, [](const vs_sipaccountinfo_t& older) { return kfgr__vs_sipaccount_create(older); });
}

kfgr_result_t<vs_sipaccountinfo2_t> kfgr__vs_sipaccountinfo2_set(vs_sipaccountinfo2_t in) {
  return account_write(in, [](const vs_sipaccountinfo_t& older) { return kfgr__vs_sipaccountinfo_set(older); });
}

kfgr_result_t<vs_sipaccountsearchinfo2listinfo_t> kfgr__vs_sipaccountsearch_next2(vs_cookie_t cookie, unsigned int n) {
  kfgr_result_t<vs_sipaccountsearchinfo2listinfo_t> r;
  const auto older = kfgr__vs_sipaccountsearch_next(cookie, n);
  if (!older.ok) return account_failed<vs_sipaccountsearchinfo2listinfo_t>(older);
  const auto& list = older.value.sipaccountinfolist;
  const u_int count = std::min<u_int>(list.vs_sipaccountinfolist_t_len, 10);
  for (u_int i = 0; i < count; ++i)
    if (uint32_t code = account_later_of(list.vs_sipaccountinfolist_t_val[i], g_account_later_list[i]))
      return kfgr_status_set_error(r, code), r;
  r.value.cookie = older.value.cookie;
  r.value.n = count;
  r.value.sipaccountinfo2list.vs_sipaccountinfo2list_t_len = count;
  r.value.sipaccountinfo2list.vs_sipaccountinfo2list_t_val = g_account_later_list;
  return r;
}
