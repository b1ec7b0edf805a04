// The online system's DHCP leases: 45 of them, as many per batch as asked.
#include <algorithm>
#include <cstdio>

#include "online_seeds.h"

namespace {

using namespace catalogue_seeds;
using namespace telvo;
using platform::com::S_OK;

// Not a multiple of common batch sizes such as 10 or 20, so a reader of the leases meets a full
// batch as well as a short last one.
constexpr size_t kLeases = 45;

// Lease n: "Phone n" at 10.0.1.<n + 1> with MAC 00-1a-2b-3c-00-<n>, valid until a fixed day.
vs_dhcpleaseinfo_t lease(size_t n) {
  vs_dhcpleaseinfo_t record{};
  char mac[20];
  std::snprintf(mac, sizeof mac, "00-1a-2b3c-00-%02x", static_cast<unsigned>(n & 0xFF));
  // Copies exactly the 16 characters that were printed, without the terminating zero.
  std::memcpy(record.mac, mac, 16);
  // n counts from 0, so lease 0 is "Phone 1" and lease 44 is "Phone 45".
  std::snprintf(record.name, sizeof record.name, "Phone %zu", n + 1);
  record.validuntil = 1767225600;  // 2026-01-01 00:00 UTC
  std::snprintf(record.ipaddr, sizeof record.ipaddr, "10.0.1.%zu", n + 1);
  record.dhcpaddr1 = 1;
  record.dhcpaddr2 = static_cast<uint32_t>(n);
  return record;
}

}  // namespace

ONLINE_SEED(dhcp_leases) {
  telvo.on<&ITelvo13::dhcpleasesearch_begin>([](vs_cookie_t** out) {
    *out = frvtools::testing::task_new(cursor_at(0));
    return S_OK;
  });
  telvo.on<&ITelvo13::dhcpleasesearch_next>([](vs_cookie_t* cookie, unsigned max, vs_dhcpleasesearchinfo_t** out) {
    const size_t from = cursor_index(cookie);
    // With max = 20 the batches are 20, 20, 5 and then 0. Limiting from to kLeases keeps the
    // unsigned subtraction from wrapping when a cursor lies past the end.
    const size_t n = std::min<size_t>(max, kLeases - std::min(from, kLeases));
    auto* batch = task_zeroed<vs_dhcpleasesearchinfo_t>();
    batch->cookie = cursor_at(from + n);
    batch->dhcpleaseinfolist.vs_dhcpleaseinfolist_t_len = static_cast<u_int>(n);
    // After the last lease the batch keeps length 0 and no array is allocated.
    if (n) {
      batch->dhcpleaseinfolist.vs_dhcpleaseinfolist_t_val = task_zeroed<vs_dhcpleaseinfo_t>(n);
      for (size_t i = 0; i < n; ++i) batch->dhcpleaseinfolist.vs_dhcpleaseinfolist_t_val[i] = lease(from + i);
    }
    *out = batch;
    return S_OK;
  });
  telvo.answer<&ITelvo13::dhcpleasesearch_end>(S_OK);
}
