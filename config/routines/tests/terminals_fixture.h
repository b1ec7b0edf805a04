// A seeded database with the hardware the terminal tests place terminals on: a digital
// subscriber module, controller ports for handsets and IP telephones, and an IP server.
#pragma once

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "database.h"
#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "kfgr/terminals.h"
#include "platform/bytes.h"

class TerminalsDatabase : public RoutinesDatabase {
 protected:
  static constexpr uint8_t kDigitalSlot = 5;
  static constexpr uint8_t kAnalogSlot = 3;  // seeded analogue module, ports 1-16
  static constexpr uint8_t kControllerSlot = 17;

  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
    digital_id_ = add_module(kDigitalSlot, 9, {1, 2, 3, 4});
    // The seeded controller in slot 17 has its handset ports (132-147) and IP ports (169-186).
    controller_id_ = module_id(kControllerSlot);
    analog_id_ = module_id(kAnalogSlot);
    uint8_t server[DBX__R30701_IP_SERVER_SIZE] = {};
    server_id_ = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    platform::put_u32(server, DBX__A30701_ID_OFFSET, server_id_);
    server[DBX__A30701_RAHMENNR_OFFSET] = 1;
    server[DBX__A30701_EINBAUPLATZ_OFFSET] = kControllerSlot;
    ASSERT_EQ(dbv307__01_crt_ip_server(server, client()), 0u);
    uint8_t tenant_nr = 1;
    uint8_t firma[DBX__R07201_FIRMA_SIZE];
    ASSERT_EQ(dbv072__01_get_firma(&tenant_nr, firma, client()), 0u);
    tenant_id_ = platform::get_u32(firma, DBX__A07201_ID_OFFSET);
  }

  uint32_t module_id(uint8_t slot) {
    uint8_t key[2] = {1, slot};
    uint8_t module[DBX__R01201_BAUGRUPPE_SIZE] = {};
    EXPECT_EQ(dbv012__01_get_baugruppe(key, module, client()), 0u);
    return platform::get_u32(module, DBX__A01201_ID_OFFSET);
  }

  void add_port(uint8_t slot, uint8_t nr, uint8_t module_type, uint8_t kind) {
    uint8_t port[DBX__R01301_ANSCHLUSS_SIZE] = {};
    port[DBX__A01301_RAHMENNR_OFFSET] = 1;
    port[DBX__A01301_EINBAUPLATZ_OFFSET] = slot;
    port[DBX__A01301_ANSCHLUSSNR_OFFSET] = nr;
    port[DBX__A01301_TYP_OFFSET] = kind;
    (void)module_type;
    ASSERT_EQ(dbv013__01_crt_anschluss(port, client()), 0u);
  }

  uint32_t add_module(uint8_t slot, uint8_t type, std::initializer_list<uint8_t> ports) {
    uint8_t module[DBX__R01201_BAUGRUPPE_SIZE] = {};
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
    platform::put_u32(module, DBX__A01201_ID_OFFSET, id);
    module[DBX__A01201_RAHMENNR_OFFSET] = 1;
    module[DBX__A01201_EINBAUPLATZ_OFFSET] = slot;
    module[DBX__A01201_TYP_OFFSET] = type;
    module[DBX__A01201_IST_TYP_OFFSET] = type;
    EXPECT_EQ(dbv012__01_crt_baugruppe(module, client()), 0u);
    for (uint8_t p : ports) add_port(slot, p, type, 0);
    return id;
  }

  static vs_id_t id(uint32_t v) {
    vs_id_t i{};
    platform::put_u32(i.id, 0, v);
    return i;
  }
  static uint32_t id_of(const vs_id_t& i) { return platform::get_u32(i.id, 0); }

  // A creation record: module, interface port, type, number and tenant.
  vs_eginfo2_t info(uint32_t module, uint32_t annr, uint32_t type, const char* number, uint32_t hw = 0) {
    vs_eginfo2_t e{};
    e.bgid = id(module);
    e.annr = annr;
    e.egtyp = static_cast<vs_egtyp_t>(type);
    e.egtyphw = static_cast<vs_egtyphw_t>(hw);
    std::memcpy(e.rnr.tlnrnr, number, std::strlen(number));
    e.faid = id(tenant_id_);
    return e;
  }

  // Gives key `pos` of telephone `phone` the line number `number`; the key's id goes to
  // `key_id`. Callers wrap it in ASSERT_NO_FATAL_FAILURE.
  static void add_line_key(const vs_id_t& phone, u_int pos, const char* number, vs_id_t& key_id) {
    vs_taid_get_arg_t at{};
    at.egid = phone;
    at.pos = pos;
    auto taid = kfgr__vs_taid_get(at);
    ASSERT_EQ(taid.ok, 1u) << taid.errorinfo.code;
    key_id = taid.value;
    vs_tainfo2_t key{};
    key.taid = taid.value;
    key.typ = VS_TATYP_IX;
    std::memcpy(key.gtaattr.komrnr.tlnrnr, number, std::strlen(number));
    key.gtaattr.vorzug = VS_VORZUG_KOM;
    auto written = kfgr__vs_tainfo2_set(key);
    ASSERT_EQ(written.ok, 1u) << written.errorinfo.code;
  }

  // A linear hunt group of subscribers under `number`, 30 s to each member.
  static vs_sasinfo2_t linear_hunt_group(const char* number) {
    vs_sasinfo2_t group{};
    std::memcpy(group.sasrnr.tlnrnr, number, std::strlen(number));
    group.sastyp = VS_SASTYP_TLN;
    group.sasart = VS_SASART_NORMOWA;
    group.suchart = VS_SASSUCHART_LINEAR;
    group.zielrnrtyp = static_cast<vs_zielrnrtyp_t>(1);
    group.saszeitgeber = 30;
    return group;
  }

  // Every record of the database by record type, and every set membership by set: what a
  // routine left behind.
  std::map<std::pair<int, int64_t>, int64_t> census() {
    std::map<std::pair<int, int64_t>, int64_t> out;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir_)) {
      if (!f.is_regular_file()) continue;
      std::string name = f.path().filename().string();
      if (name.rfind("dbx.", 0) != 0 || name.find("journal") != std::string::npos) continue;
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(f.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        continue;
      }
      auto run = [&](const char* sql, int kind) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return;
        while (sqlite3_step(st) == SQLITE_ROW) out[{kind, sqlite3_column_int64(st, 0)}] += sqlite3_column_int64(st, 1);
        sqlite3_finalize(st);
      };
      run("SELECT addr >> 24, count(*) FROM rec GROUP BY 1", 0);
      run("SELECT setno, count(*) FROM mem GROUP BY 1", 1);
      sqlite3_close(db);
    }
    return out;
  }

  using Census = std::map<std::pair<int, int64_t>, int64_t>;
  // The census without the free-id pool (given-back ids wait there as records) and without
  // empty counts: what a routine and its undoing leave the same.
  Census lasting_census() {
    Census c = census();
    for (auto it = c.begin(); it != c.end();)
      it = it->second == 0 || (it->first.first == 0 && it->first.second == DBX__R08501_FREIE_NUMMER - 10000) ? c.erase(it)
                                                                                                             : std::next(it);
    return c;
  }
  // Records of one record type in a census.
  static int64_t records(Census& c, uint32_t record_type) { return c[{0, static_cast<int64_t>(record_type) - 10000}]; }

  uint32_t digital_id_ = 0, controller_id_ = 0, analog_id_ = 0, server_id_ = 0, tenant_id_ = 0;
};
