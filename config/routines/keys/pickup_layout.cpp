// Keys: pick-up group links and the key layout shared by the parts of a terminal.
#include <cstring>
#include <utility>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"

uint32_t kfgr_taste_pgrp_get(uint32_t key_id, uint8_t out[12], dbv_client_t* client) {
  uint32_t id = kfgr_taste_master_id_get(key_id);
  return dbv041__14_get_taste_ass_pgrp(&id, out, client);
}

uint32_t kfgr_taste_pgrp_conn(uint32_t key_id, uint32_t pgrp_id, dbv_client_t* client) {
  uint32_t id = kfgr_taste_master_id_get(key_id);
  return dbv041__05_conn_taste_to_pgrp(&id, &pgrp_id, client);
}

uint32_t kfgr_taste_pgrp_disc(uint32_t key_id, dbv_client_t* client) {
  uint32_t id = kfgr_taste_master_id_get(key_id);
  return dbv041__05_disc_taste_from_pgrp(&id, client);
}

uint32_t kfgr_eg_taste_layout_update(const uint8_t position[5]) {
  dbv_client_t* client = kfgr::client();
  kfgr_eg_part_table_t parts = {};
  std::memcpy(parts[0], position, 4);
  // Only a main set of a terminal with more than two parts hands its keys on.
  if (kfgr_eg_parts_get(parts, client) <= 2 || std::memcmp(parts[0], position, 4) != 0) return 0;
  uint8_t main_key[DBX__R04101_TASTE_SIZE];
  if (uint32_t r = dbv041__01_get_taste(position, main_key, client)) return r;
  static const uint8_t empty[4] = {};
  for (int i = 1; i < 6; ++i) {
    if (std::memcmp(parts[i], empty, 4) == 0) continue;
    uint8_t at[5] = {parts[i][0], parts[i][1], parts[i][2], parts[i][3], position[4]};
    uint8_t own[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(at, own, client) != DBV_OK) continue;  // this part has no such key
    uint8_t merged[DBX__R04101_TASTE_SIZE];
    std::memcpy(merged, main_key, sizeof(merged));
    // Each part keeps its own identity, references, part code and position.
    for (auto [off, n] : {std::pair<size_t, size_t>{DBX__A04101_ID_OFFSET, 4},
                          {DBX__A04101_SW_PAR_TASTE_OFFSET, 4},
                          {DBX__A04101_DP_TASTE_OFFSET, 4},
                          {DBX__A04101_RUF_REF_OFFSET, 2},
                          {DBX__A04101_BEL_REF_OFFSET, 2},
                          {DBX__A04101_PAR_EG_INDEX_OFFSET, 1},
                          {DBX__A04101_RAHMENNR_OFFSET, 5}})
      std::memcpy(merged + off, own + off, n);
    if (uint32_t r = dbv041__01_set_taste(at, merged, client)) return r;
  }
  return 0;
}
