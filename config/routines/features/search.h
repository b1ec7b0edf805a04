// The search of the protection and forwarding groups: a walk over the call numbers of digit-
// evaluation group 1 that turns each number into the subscribers behind it (a terminal, a key
// with its terminal on every part, a hunt group) and reads their records, ten per call.
#pragma once

#include <cstring>

#include "common.h"
#include "kfgr/helpers.h"

namespace kfgr::features {

constexpr uint32_t kBatch = 10;
// Subscribers one number can stand for: a key and its terminal on each of six parts.
constexpr uint32_t kPerNumber = 12;

// Begins a search: {start, all} in a 20-byte cookie of the family (1 protection, 2 forwarding).
kfgr_result_t<vs_cookie_t> number_search_begin(vs_bool_t all, uint32_t family);

// The subscribers behind one number record; `sas_all` lists hunt groups of every type (kind 8,
// or 9 for types 7 and 8), otherwise only groups of types 7 and 8 (kind 9). Returns the count,
// or -1 when a view fails.
int subscribers_of(const uint8_t rnr[kRnr], bool sas_all, vs_aktlmid_t out[kPerNumber]);

// The walk of one next call. `read(id, info)` reads a subscriber's record into info and tells
// whether it is to be listed. Records of one number stay in one batch.
template <class Info, class Read>
uint32_t number_search_next(const vs_cookie_t& cookie, uint32_t family, bool sas_all, Read read, Info* out,
                            uint32_t& n, vs_cookie_t& next_cookie) {
  static NumberCookie states[3];
  NumberCookie& st = states[family];
  n = 0;
  if (cookie.cookie.cookie_len != sizeof(NumberCookie) || !cookie.cookie.cookie_val) return 27;
  NumberCookie in;
  std::memcpy(&in, cookie.cookie.cookie_val, sizeof in);
  const bool all = in.all != 0;
  uint8_t after[10] = {};
  if (!in.start) std::memcpy(after, in.last, 10);
  RnrWalk walk(after);
  uint8_t last[10];
  std::memcpy(last, after, 10);
  uint8_t rnr[kRnr];
  bool failed = false;
  static Info found[kPerNumber];
  while (n < kBatch && walk.next(rnr, &failed)) {
    vs_aktlmid_t ids[kPerNumber];
    int count = subscribers_of(rnr, sas_all, ids);
    if (count < 0) return 11;
    uint32_t kept = 0;
    for (int i = 0; i < count; ++i)
      if (read(ids[i], found[kept])) ++kept;
    // A number whose records do not fit waits for the next batch, unless the batch is empty.
    if (n > 0 && n + kept > kBatch) break;
    for (uint32_t i = 0; i < kept && n < kBatch; ++i) out[n++] = found[i];
    std::memcpy(last, walk.last_key(), 10);
  }
  if (failed) return 11;
  st = NumberCookie{};
  st.start = 0;
  st.all = all ? 1 : 0;
  std::memcpy(st.last, last, 10);
  // A search that has not yet handed out a number starts again from the beginning.
  if (last[0] == 0) st.start = 1;
  next_cookie.cookie.cookie_len = sizeof st;
  next_cookie.cookie.cookie_val = reinterpret_cast<char*>(&st);
  return 0;
}

// A next call that reads each subscriber with `get` and lists those `on` accepts, or every one
// readable when the search was begun for all.
template <class Info, class Get, class On>
uint32_t filtered_search_next(const vs_cookie_t& cookie, uint32_t family, bool sas_all, Get get, On on, Info* out,
                              uint32_t& n, vs_cookie_t& next_cookie) {
  bool all = false;
  if (cookie.cookie.cookie_len == sizeof(NumberCookie) && cookie.cookie.cookie_val)
    all = reinterpret_cast<const NumberCookie*>(cookie.cookie.cookie_val)->all != 0;
  auto read = [&](const vs_aktlmid_t& id, Info& info) {
    auto got = get(id);
    if (!got.ok || (!all && !on(got.value))) return false;
    info = got.value;
    return true;
  };
  return number_search_next(cookie, family, sas_all, read, out, n, next_cookie);
}

}  // namespace kfgr::features
