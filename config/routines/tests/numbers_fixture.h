// A seeded database with terminals and hand-made call numbers for the number routines' tests.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kfgr/helpers.h"
#include "terminals_fixture.h"

class NumbersDatabase : public TerminalsDatabase {
 protected:
  // A system telephone (number on its key 1) on a digital port.
  uint32_t system_phone(uint32_t annr, const char* number) {
    auto r = kfgr__vs_eg_create2(info(digital_id_, annr, 1, number, 6));
    EXPECT_EQ(r.ok, 1u) << number << ": " << r.errorinfo.code;
    return id_of(r.value.egid);
  }
  // An ISDN terminal (number on the terminal) on a digital port.
  uint32_t msn_phone(uint32_t annr, const char* number) {
    vs_eginfo2_t in = info(digital_id_, annr, 2, number);
    in.protokoll = static_cast<vs_protokoll_t>(1);
    auto r = kfgr__vs_eg_create2(in);
    EXPECT_EQ(r.ok, 1u) << number << ": " << r.errorinfo.code;
    return id_of(r.value.egid);
  }

  // A bare call-number record {group, digits} of an owner kind; returns its id.
  uint32_t raw_number(uint8_t group, const char* digits, uint8_t kind, uint8_t type = 1, uint8_t proc = 0) {
    uint8_t rnr[DBX__R09201_RNR_SIZE] = {};
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    platform::put_u32(rnr, DBX__A09201_ID_OFFSET, id);
    std::memcpy(rnr + DBX__A09201_RNR_OFFSET, digits, std::strlen(digits));
    rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = group;
    rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = kind;
    rnr[DBX__A09201_RNR_TYP_OFFSET] = type;
    rnr[DBX__A09201_RNR_PROC_OFFSET] = proc;
    EXPECT_EQ(dbv092__01_crt_rnr(rnr, client()), 0u) << digits;
    return id;
  }

  // Whether {group, digits} exists.
  bool number_exists(uint8_t group, const char* digits) {
    uint8_t key[10] = {group};
    std::memcpy(key + 1, digits, std::strlen(digits));
    uint8_t rnr[DBX__R09201_RNR_SIZE];
    return dbv092__01_get_rnr(key, rnr, client()) == 0;
  }

  // The key that carries a number of group 1: its id, and in `pos` (when given) its position.
  uint32_t key_of(const char* number, uint8_t pos[5] = nullptr) {
    uint8_t key[10] = {1};
    std::memcpy(key + 1, number, std::strlen(number));
    uint8_t owner[12] = {};
    EXPECT_EQ(dbv092__05_get_rnr_ass_taste(key, owner, client()), 0u) << number;
    uint8_t t[DBX__R04101_TASTE_SIZE];
    EXPECT_EQ(dbv041__01_get_taste(owner + 4, t, client()), 0u) << number;
    if (pos) std::memcpy(pos, owner + 4, 5);
    return platform::get_u32(t, DBX__A04101_ID_OFFSET);
  }

  // Every number record {group, digits} in key order.
  std::vector<std::pair<int, std::string>> all_numbers() {
    std::vector<std::pair<int, std::string>> out;
    uint8_t key[10] = {};
    int32_t mode = 0;
    for (int page = 0;; ++page) {
      if (page == 10000) {  // a search whose pages never end fails here, not by the runner's time-out
        ADD_FAILURE() << "the number records' search did not end within 10000 pages";
        break;
      }
      uint8_t list[12 + 20 * DBX__R09201_RNR_SIZE] = {};
      platform::put_u16(list, 0, sizeof(list));
      if (dbv092__01_dld_get_all_rnr(key, list, 20, mode, client()) != 0) break;
      uint32_t n = platform::get_u32(list, 4);
      if (n == 0) break;
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* r = list + 12 + i * DBX__R09201_RNR_SIZE;
        out.emplace_back(r[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET],
                         std::string(reinterpret_cast<const char*>(r + DBX__A09201_RNR_OFFSET),
                                     strnlen(reinterpret_cast<const char*>(r + DBX__A09201_RNR_OFFSET), 9)));
        key[0] = r[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
        std::memcpy(key + 1, r + DBX__A09201_RNR_OFFSET, 9);
      }
      mode = 1;
    }
    return out;
  }

public:
  static vs_tlnrnr_t tln(const char* s) {
    vs_tlnrnr_t t{};
    std::memcpy(t.tlnrnr, s, strnlen(s, 4));
    return t;
  }
  static std::string str(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }
};
