// A seeded database for the hardware routines' tests, with helpers to start from a system
// without frames and to count records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/hardware.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace hwtest {

inline uint32_t id_of(const vs_id_t& id) { return platform::get_u32(id.id, 0); }
inline vs_id_t make_id(uint32_t v) {
  vs_id_t id{};
  platform::put_u32(id.id, 0, v);
  return id;
}

class Hardware : public RoutinesDatabase {
 protected:
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
  }
  // A new session: the database opened again and the routines set up on it, as every session
  // of the service starts (proposals read the system's defaults loaded here).
  void reopen() {
    RoutinesDatabase::reopen();
    ASSERT_EQ(kfgr__offline_init(), 1);
  }

  // Whether the engine serves routine transactions (all-or-nothing tests need them).
  static bool transactions_served() {
    kfgr_transaction probe;
    return probe.active();
  }

  // Takes the seeded frame 1 away with its modules, so that the system has no frame at all.
  void clear_hardware() {
    uint32_t raid = kfgr_raid_get(1);
    ASSERT_NE(raid, 0u);
    uint8_t list[16 + 20 * 8] = {};
    platform::put_u16(list, 0, sizeof(list));
    ASSERT_EQ(dbv010__01_get_rah_ass_bg(&raid, list, client()), 0u);
    for (uint32_t i = 0; i < platform::get_u32(list, 8); ++i)
      ASSERT_EQ(kfgr__vs_bg_delete(make_id(platform::get_u32(list, 16 + i * 8))).ok, 1u);
    uint8_t nr = 1;
    dbv010__02_del_rah_ass_stab(&nr, client());
    ASSERT_EQ(dbv010__01_del_rahmen(&nr, client()), 0u);
  }

  uint32_t make_frame(uint32_t nr, vs_ratyp_t type) {
    vs_rainfo2_t info{};
    info.ranr = nr;
    info.ratyp = type;
    auto r = kfgr__vs_ra_create2(info);
    EXPECT_EQ(r.ok, 1u) << "frame " << nr << " status " << r.errorinfo.code;
    return id_of(r.value.raid);
  }

  kfgr_result_t<vs_bginfo3_t> create_module(uint32_t raid, uint32_t slot, uint32_t type,
                                            const char* version = "") {
    vs_bginfo3_t info{};
    info.ebplnr = slot;
    info.bgtyp = static_cast<vs_bgtyp_t>(type);
    std::memcpy(info.versionstr.versionstr, version, std::strlen(version) + 1);
    return kfgr__vs_bg_create3(make_id(raid), info);
  }
  uint32_t module(uint32_t raid, uint32_t slot, uint32_t type, const char* version = "") {
    auto r = create_module(raid, slot, type, version);
    EXPECT_EQ(r.ok, 1u) << "module type " << type << " status " << r.errorinfo.code;
    return id_of(r.value.bgid);
  }

  // Every record of a type, through key-order downloads continued after the last key.
  std::vector<std::vector<uint8_t>> records(uint32_t key_field, uint32_t key_length, uint32_t key_offset,
                                            uint32_t size) {
    std::vector<std::vector<uint8_t>> out;
    std::vector<uint8_t> after(key_length, 0);
    std::vector<uint8_t> list(12 + 20 * size);
    for (int mode = 0;; mode = 1) {
      std::fill(list.begin(), list.end(), 0);
      platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
      if (dbv000__01_gen_dld_get_recs(key_field, after.data(), key_length, size, 20, mode, list.data(), client()) != 0)
        break;
      uint32_t n = platform::get_u32(list.data(), 4);
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* rec = list.data() + 12 + i * size;
        out.emplace_back(rec, rec + size);
        std::memcpy(after.data(), rec + key_offset, key_length);
      }
      if (n < 20) break;
    }
    return out;
  }
  size_t count_ports() { return records(DBX__C01301_REA, 3, DBX__A01301_RAHMENNR_OFFSET, DBX__R01301_ANSCHLUSS_SIZE).size(); }
  size_t count_modules() { return records(DBX__A01201_ID, 4, 0, DBX__R01201_BAUGRUPPE_SIZE).size(); }
  size_t count_l2() {
    return records(DBX__C02101_REAC, 4, DBX__A02101_RAHMENNR_OFFSET, DBX__R02101_L2_SERVICES_SIZE).size();
  }
  size_t count_stabs() { return records(DBX__A02001_ID, 4, 0, DBX__R02001_STEUERABSCHNITT_SIZE).size(); }
  size_t count_frames() { return records(DBX__A01001_ID, 4, 0, DBX__R01001_RAHMEN_SIZE).size(); }
  size_t count_mactt() { return records(DBX__A30601_ID, 4, 0, DBX__R30601_MAC_TRANS_TAB_SIZE).size(); }
  size_t count_fps() { return records(DBX__A02201_ID, 4, 0, DBX__R02201_FIXED_PART_SIZE).size(); }
  size_t count_ip_servers() { return records(DBX__A30701_ID, 4, 0, DBX__R30701_IP_SERVER_SIZE).size(); }
  size_t count_hdlc() {
    return records(DBX__C01101_REDI, 4, DBX__A01101_RAHMENNR_OFFSET, DBX__R01101_HDLC_KANAL_SIZE).size();
  }

  bool read_port(uint8_t f, uint8_t s, uint8_t p, uint8_t* image) {
    uint8_t key[3] = {f, s, p};
    return dbv013__01_get_anschluss(key, image, client()) == 0;
  }
  bool read_stab(uint8_t f, uint8_t pos, uint8_t* image) {
    uint8_t key[2] = {f, pos};
    return dbv020__01_get_stab(key, image, client()) == 0;
  }
};

}  // namespace hwtest
