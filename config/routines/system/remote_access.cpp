// Client addresses of remote service access: the IP addresses that may connect, each with a name
// and an active flag, held under the remote-service-access record (key 1).
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/system.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace {

using namespace ::kfgr::codes;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

constexpr uint32_t kMaxClients = 255;
constexpr uint32_t kPage = 20;
constexpr uint32_t kSuperiorMissing = 16;
constexpr size_t kClientSize = DBX__R31501_RSA_CLIENT_SIZE;
constexpr size_t kNameKept = 26;
// The record with its clients: image at 2, the counters (not delivered, delivered, offset) at
// 12, clients from 24.
constexpr size_t kCounters = 12, kFirstClient = 24;
constexpr uint32_t kFirstCall = 0xFFFFFFFFu;

// The clients of the remote-service-access record (at most `room` of them) and their count.
uint32_t read_clients(std::vector<uint8_t>& block, uint32_t room, uint32_t& total) {
  block.assign(kFirstClient + room * kClientSize, 0);
  put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
  uint16_t key = 1;
  uint32_t res = dbv314__02_get_rsa_ass_client(&key, block.data(), kfgr::client());
  total = res == DBV_OK ? get_u32(block.data(), kCounters) + get_u32(block.data(), kCounters + 4) : 0;
  return res;
}

bool system_remote_access_convert(const char (&text)[16], uint8_t bytes[4], uint32_t& code) {
  kfgr_convert_status_t st{0, 0};
  char copy[16];
  std::memcpy(copy, text, 16);
  if (kfgr_ipaddr_convert(st, copy, bytes)) return true;
  code = st.code ? st.code : 164;
  return false;
}

vs_rsaipadrinfo_t system_remote_access_to_info(const uint8_t* rec) {
  vs_rsaipadrinfo_t v{};
  v.id = get_u32(rec, DBX__A31501_ID_OFFSET);
  kfgr_convert_status_t st{1, 0};
  uint8_t bytes[4];
  std::memcpy(bytes, rec + DBX__A31501_IP_ADDR_OFFSET, 4);
  kfgr_ipaddr_convert(st, v.ipaddr, bytes);
  std::memcpy(v.name, rec + DBX__A31501_NAME_OFFSET, strnlen(reinterpret_cast<const char*>(rec + DBX__A31501_NAME_OFFSET), kNameKept));
  v.aktiv = rec[DBX__A31501_AKTIV_OFFSET];
  return v;
}

// Search state: the position after the last client returned, or the first-call mark.
uint32_t g_begin = kFirstCall;
uint32_t g_position = 0;
vs_rsaipadrinfo_t g_page[kPage];

}  // namespace

kfgr_result_t<vs_rsaipadrinfo_t> kfgr__vs_rsaipadr_create(vs_rsaipadrinfo_t info) {
  kfgr_result_t<vs_rsaipadrinfo_t> r;
  std::vector<uint8_t> block;
  uint32_t total = 0;
  if (read_clients(block, 0, total) != DBV_OK) return kfgr_status_set_error(r, kSuperiorMissing), r;
  if (total > kMaxClients) return kfgr_status_set_error(r, kMaximum), r;
  uint8_t address[4];
  uint32_t code = 0;
  if (!system_remote_access_convert(info.ipaddr, address, code)) return kfgr_status_set_error(r, code), r;
  auto used = kfgr_rsa_ip_check(address);
  if (!used.ok) return kfgr_status_set_error(r, kViewFailed), r;
  if (used.value) return kfgr_status_set_error(r, kBadInput), r;

  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  uint32_t id = 0;
  if (kfgr_freie_nummer_take(KFGR_IDKIND_LONG, &id) != 0) return kfgr_status_set_error(r, kViewFailed), r;
  // Argument block: the owner's key, then the client's image from byte 4.
  uint8_t arg[4 + kClientSize] = {};
  put_u16(arg, 0, 1);
  uint8_t* rec = arg + 4;
  put_u32(rec, DBX__A31501_ID_OFFSET, id);
  std::memcpy(rec + DBX__A31501_IP_ADDR_OFFSET, address, 4);
  std::memcpy(rec + DBX__A31501_NAME_OFFSET, info.name, strnlen(info.name, kNameKept));
  rec[DBX__A31501_AKTIV_OFFSET] = static_cast<uint8_t>(info.aktiv);
  uint32_t res = dbv315__01_crt_rsa_client(arg, kfgr::client());
  if (res == DBV_DUPLICATE_KEY) return kfgr_status_set_error(r, kExists), r;
  if (res != DBV_OK || tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = info;
  r.value.id = id;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_rsaipadr_delete(uint32_t id) {
  kfgr_result_t<vs_bool_t> r;
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (dbv315__01_del_rsa_client(&id, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id);
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<uint32_t> kfgr__vs_rsaipadrinfo_check(kfgr_rsaipadrcheck_t check) {
  kfgr_result_t<uint32_t> r;
  uint8_t address[4];
  uint32_t code = 0;
  if (!system_remote_access_convert(check.info.ipaddr, address, code)) return r.value = 0x40, r;
  if (check.kind == 1) {
    std::vector<uint8_t> block;
    uint32_t total = 0;
    if (read_clients(block, 0, total) != DBV_OK) return r.value = 0x200, r;
    if (total > kMaxClients) return r.value = 0x100, r;
  } else if (check.kind == 2) {
    uint8_t rec[kClientSize];
    if (dbv315__01_get_rsa_client(&check.info.id, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kBadInput), r;
    if (std::memcmp(rec + DBX__A31501_IP_ADDR_OFFSET, address, 4) == 0) return r;
  } else {
    return kfgr_status_set_error(r, kBadInput), r;
  }
  auto used = kfgr_rsa_ip_check(address);
  if (!used.ok) return kfgr_status_set_error(r, kViewFailed), r;
  if (used.value) r.value = 0x40;
  return r;
}

kfgr_result_t<vs_rsaipadrinfo_t> kfgr__vs_rsaipadrinfo_default() {
  kfgr_result_t<vs_rsaipadrinfo_t> r;
  r.value.aktiv = 1;
  return r;
}

kfgr_result_t<vs_rsaipadrinfo_t> kfgr__vs_rsaipadrinfo_get(uint32_t id) {
  kfgr_result_t<vs_rsaipadrinfo_t> r;
  uint8_t rec[kClientSize];
  if (dbv315__01_get_rsa_client(&id, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kMissing), r;
  r.value = system_remote_access_to_info(rec);
  return r;
}

// One write: address, name and active flag change together or not at all.
kfgr_result_t<vs_rsaipadrinfo_t> kfgr__vs_rsaipadrinfo_set(vs_rsaipadrinfo_t info) {
  kfgr_result_t<vs_rsaipadrinfo_t> r;
  uint8_t rec[kClientSize];
  if (dbv315__01_get_rsa_client(&info.id, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kMissing), r;
  uint8_t address[4];
  uint32_t code = 0;
  if (!system_remote_access_convert(info.ipaddr, address, code)) return kfgr_status_set_error(r, code), r;
  if (std::memcmp(rec + DBX__A31501_IP_ADDR_OFFSET, address, 4) != 0) {
    auto used = kfgr_rsa_ip_check(address);
    if (!used.ok) return kfgr_status_set_error(r, kViewFailed), r;
    if (used.value) return kfgr_status_set_error(r, kBadInput), r;
  }
  uint8_t values[32] = {};
  std::memcpy(values, address, 4);
  std::memcpy(values + 4, info.name, strnlen(info.name, kNameKept));
  values[31] = static_cast<uint8_t>(info.aktiv);
  if (dbv315__02_set_rsa_client(&info.id, values, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  return r;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_rsaipadrsearch_begin() {
  kfgr_result_t<vs_cookie_t> r;
  g_begin = kFirstCall;
  r.value.cookie.cookie_len = 4;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(&g_begin);
  return r;
}

kfgr_result_t<kfgr_rsaipadrsearch_t> kfgr__vs_rsaipadrsearch_next(vs_cookie_t cookie, uint32_t n) {
  kfgr_result_t<kfgr_rsaipadrsearch_t> r;
  if (!cookie.cookie.cookie_val || cookie.cookie.cookie_len < 4) return kfgr_status_set_error(r, kBadInput), r;
  uint32_t state = 0;
  std::memcpy(&state, cookie.cookie.cookie_val, 4);
  if (state == 0) return kfgr_status_set_error(r, kBadInput), r;
  uint32_t position = state == kFirstCall ? 0 : state;
  if (n > kPage) n = kPage;
  std::memset(g_page, 0, sizeof(g_page));
  r.value.list = g_page;
  r.value.n = n;
  std::vector<uint8_t> block;
  uint32_t total = 0;
  if (read_clients(block, kMaxClients + 1, total) == DBV_OK) {
    uint32_t delivered = get_u32(block.data(), kCounters + 4);
    while (r.value.count < n && position < delivered)
      g_page[r.value.count++] = system_remote_access_to_info(block.data() + kFirstClient + position++ * kClientSize);
  }
  g_position = position == 0 ? kFirstCall : position;
  r.value.cookie.cookie.cookie_len = 4;
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(&g_position);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_rsaipadrsearch_end(vs_cookie_t cookie) { return kfgr__vs_xltgsearch_end(cookie); }
