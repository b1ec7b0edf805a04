// A seeded database with eight system telephones (hardware type 6) for the team tests, and the
// readers the tests compare keys and whole databases with.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "kfgr/teams.h"
#include "terminals_fixture.h"

class TeamsDatabase : public TerminalsDatabase {
 protected:
  void SetUp() override {
    TerminalsDatabase::SetUp();
    second_id_ = add_module(6, 9, {1, 2, 3, 4});
    const char* numbers[8] = {"201", "202", "203", "204", "205", "206", "207", "208"};
    for (uint32_t i = 0; i < 8; ++i) {
      auto r = kfgr__vs_eg_create2(info(i < 4 ? digital_id_ : second_id_, i % 4 + 1, 1, numbers[i], 6));
      ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
      set_hardware(r.value.egid, 6);
      phones_.push_back(kfgr__vs_eginfo2_get(r.value.egid).value);
    }
  }

  // The hardware type a system telephone reports when it registers.
  void set_hardware(vs_id_t egid, uint8_t hw) {
    uint32_t id = id_of(egid);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&id, eg, client()), 0u);
    ASSERT_EQ(dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, eg + DBX__A04001_RAHMENNR_OFFSET, DBX__A04001_HW_EG_TYP,
                                         &hw, client()),
              0u);
  }

  vs_id_t team_create(vs_teamtyp_t kind) {
    vs_teaminfo_t in{};
    in.teamtyp = kind;
    auto r = kfgr__vs_team_create(in);
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    return r.value.teamid;
  }

  // Phone i joins the team at the given positions.
  kfgr_result_t<vs_bool_t> join(vs_id_t team, size_t i, std::initializer_list<uint32_t> pos,
                                vs_teamtlntyp_t status) {
    vs_teamtlninfo2_t m{};
    m.teamid = team;
    m.teamtlntyp = status;
    m.eginfo2 = kfgr__vs_eginfo2_get(phones_[i].egid).value;
    size_t k = 0;
    for (uint32_t p : pos) m.pos[k++] = p;
    return kfgr__vs_teamtlninfo2_set(m);
  }

  kfgr_result_t<vs_bool_t> leave(vs_id_t team, size_t i) {
    vs_teamtlninfo2_arg_t a{};
    a.teamtlninfo2.teamid = team;
    a.teamtlninfo2.eginfo2 = kfgr__vs_eginfo2_get(phones_[i].egid).value;
    return kfgr__vs_teamtlninfo2_unset(a);
  }

  kfgr_result_t<vs_bool_t> number_set(vs_id_t team, const char* number, const char* name = "") {
    vs_teamrnrinfo_t n{};
    n.teamid = team;
    std::memcpy(n.teamrnr.tlnrnr, number, std::strlen(number));
    std::memcpy(n.teamrnrname.tlnname, name, std::strlen(name));
    return kfgr__vs_teamrnrinfo_set(n);
  }

  // The keys of types 1-8 of phone i: {type, komrnr, gehrnr, label}.
  using Key = std::tuple<uint32_t, std::string, std::string, std::string>;
  std::vector<Key> keys(size_t i) {
    std::vector<vs_id_t> ids;
    auto list = kfgr__vs_taidlist_get(phones_[i].egid);
    EXPECT_EQ(list.ok, 1u);
    ids.assign(list.value.vs_taidlist_t_val, list.value.vs_taidlist_t_val + list.value.vs_taidlist_t_len);
    std::vector<Key> out;
    for (const vs_id_t& id : ids) {
      auto k = kfgr__vs_tainfo2_get(id);
      EXPECT_EQ(k.ok, 1u) << k.errorinfo.code;
      if (k.value.typ < 1 || k.value.typ > 8) continue;
      const auto& g = k.value.gtaattr;
      out.emplace_back(k.value.typ, std::string(g.komrnr.tlnrnr, strnlen(g.komrnr.tlnrnr, 4)),
                       std::string(g.gehrnr.tlnrnr, strnlen(g.gehrnr.tlnrnr, 4)),
                       std::string(k.value.talabel.talabel, strnlen(k.value.talabel.talabel, 32)));
    }
    return out;
  }
  // Keys of phone i of one type, by their number (komrnr, or gehrnr for direct keys).
  std::vector<std::string> numbers_on(size_t i, uint32_t type) {
    std::vector<std::string> out;
    for (const Key& k : keys(i))
      if (std::get<0>(k) == type) out.push_back(type >= 6 ? std::get<2>(k) : std::get<1>(k));
    std::sort(out.begin(), out.end());
    return out;
  }

  // Every stored record image and set membership: two equal snapshots mean nothing was written.
  using Snapshot = std::map<std::string, std::vector<std::string>>;
  Snapshot snapshot() {
    Snapshot out;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir_)) {
      if (!f.is_regular_file()) continue;
      std::string name = f.path().filename().string();
      if (name.rfind("dbx.", 0) != 0 || name.find("journal") != std::string::npos) continue;
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(f.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        continue;
      }
      auto run = [&](const char* table, const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return;
        auto& rows = out[name + "." + table];
        while (sqlite3_step(st) == SQLITE_ROW) {
          std::string row;
          for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const void* b = sqlite3_column_blob(st, c);
            row.append(b ? static_cast<const char*>(b) : "", sqlite3_column_bytes(st, c));
            row.push_back('|');
          }
          rows.push_back(row);
        }
        sqlite3_finalize(st);
      };
      run("rec", "SELECT addr, image FROM rec ORDER BY addr");
      run("mem", "SELECT * FROM mem ORDER BY 1, 2, 3");
      sqlite3_close(db);
    }
    return out;
  }

  uint32_t second_id_ = 0;
  std::vector<vs_eginfo2_t> phones_;
};
