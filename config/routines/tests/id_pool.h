// How many ids of the free-id pool are out: what the two counters have handed out, less the ids
// waiting in the pool to be taken again. Routines that give back every id they took leave it as
// it was, however often they run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"

inline int64_t ids_in_use(dbv_client_t* c) {
  int64_t out = 0;
  for (uint8_t kind : {KFGR_IDKIND_SHORT, KFGR_IDKIND_LONG}) {
    uint8_t head[8] = {};
    if (dbv086__01_get_freie_nr_liste(&kind, head, c) != 0) continue;
    const uint32_t last = platform::get_u32(head, DBX__A08601_LETZT_BELEGT_OFFSET);
    // Long ids begin above the short ones.
    out += kind == KFGR_IDKIND_SHORT ? last : (last > 0xFFFFu ? last - 0xFFFFu : 0);
  }
  uint8_t after[DBX__C08501_FREIE_NUMMER_LENGTH] = {};
  int32_t mode = 0;
  for (int page = 0;; ++page) {
    if (page == 10000) {  // a search whose pages never end fails here, not by the runner's time-out
      ADD_FAILURE() << "the free numbers' search did not end within 10000 pages";
      break;
    }
    constexpr uint32_t kBatch = 64;
    uint8_t list[12 + kBatch * DBX__C08501_FREIE_NUMMER_LENGTH] = {};
    platform::put_u16(list, 0, sizeof(list));
    if (dbv085__01_dld_get_all_free_num(after, list, kBatch, mode, c) != 0) break;
    const uint32_t n = platform::get_u32(list, 4);
    if (n == 0) break;
    out -= n;
    std::memcpy(after, list + 12 + (n - 1) * DBX__C08501_FREIE_NUMMER_LENGTH, sizeof(after));
    mode = 1;
  }
  return out;
}
