// The numbering plan and the number routines against a real database.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "id_pool.h"
#include "numbers_fixture.h"

namespace {

using Plan = NumbersDatabase;

vs_cookie_t copy_cookie(const vs_cookie_t& c, std::vector<char>& store) {
  store.assign(c.cookie.cookie_val, c.cookie.cookie_val + c.cookie.cookie_len);
  vs_cookie_t out{};
  out.cookie.cookie_len = c.cookie.cookie_len;
  out.cookie.cookie_val = store.data();
  return out;
}

// A search of the plan with `filter` begun; its cookie is kept in `store`.
vs_cookie_t begin_plan_search(uint32_t filter, std::vector<char>& store) {
  auto begin = kfgr__vs_rnpsearch_begin(filter);
  EXPECT_EQ(begin.ok, 1u);
  EXPECT_EQ(begin.value.cookie.cookie_len, 20u);
  return copy_cookie(begin.value, store);
}

// Pages through the plan with a filter and page size; every page is checked against n.
std::vector<std::pair<int, std::string>> page_all(uint32_t filter, uint32_t n, size_t* pages = nullptr) {
  std::vector<std::pair<int, std::string>> out;
  std::vector<char> store;
  vs_cookie_t cookie = begin_plan_search(filter, store);
  for (size_t page = 0; page < 200; ++page) {
    auto next = kfgr__vs_rnpsearch_next({cookie, n});
    EXPECT_EQ(next.ok, 1u) << next.errorinfo.code;
    if (!next.ok) break;
    EXPECT_EQ(next.value.cookie.cookie.cookie_len, 18u);
    uint32_t got = next.value.rnpinfolist.vs_rnpinfolist_t_len;
    EXPECT_LE(got, n);
    for (uint32_t i = 0; i < got; ++i) {
      const vs_rnpinfo_t& e = next.value.rnpinfolist.vs_rnpinfolist_t_val[i];
      out.emplace_back(e.ziffbewertgrp, std::string(e.rnr.kw, strnlen(e.rnr.kw, 7)));
    }
    if (pages) ++*pages;
    if (got < n) break;
    cookie = copy_cookie(next.value.cookie, store);
  }
  return out;
}

TEST_F(Plan, PagesOfThreeListEveryNumberOnceInKeyOrder) {
  system_phone(1, "201");
  msn_phone(2, "202");
  raw_number(1, "0995", 6);
  raw_number(2, "301", 6);   // another tenant's internal group: never listed
  raw_number(1, "777", 14);  // an owner kind the plan does not know: never listed
  raw_number(5, "*44", 8, 1, 4);
  // Expected: every record outside groups 2-4 whose kind is listed, in key order.
  std::vector<std::pair<int, std::string>> expected;
  for (auto& [g, d] : all_numbers())
    if ((g < 2 || g > 4) && d != "777") expected.emplace_back(g, d);
  ASSERT_GE(expected.size(), 8u);
  size_t pages = 0;
  auto listed = page_all(0xffffffff, 3, &pages);
  EXPECT_EQ(listed, expected);
  EXPECT_GE(pages, expected.size() / 3);
  // The same with the largest page.
  EXPECT_EQ(page_all(0xffffffff, 20), expected);
}

TEST_F(Plan, FiltersSelectByCategory) {
  system_phone(1, "201");
  msn_phone(2, "202");
  raw_number(1, "0995", 6);
  raw_number(5, "*44", 8, 1, 4);
  auto msn = page_all(0x40, 20);
  ASSERT_FALSE(msn.empty());
  for (auto& [g, d] : msn) EXPECT_EQ(d, "202");
  auto emergency = page_all(0x8000, 20);
  ASSERT_EQ(emergency.size(), 1u);
  EXPECT_EQ(emergency[0].second, "0995");
}

TEST_F(Plan, BadRequestsAreRefused) {
  EXPECT_EQ(kfgr__vs_rnpsearch_begin(0).errorinfo.code, 12u);
  auto begin = kfgr__vs_rnpsearch_begin(1);
  EXPECT_EQ(kfgr__vs_rnpsearch_next({begin.value, 20}).ok, 1u);
  EXPECT_EQ(kfgr__vs_rnpsearch_next({begin.value, 21}).errorinfo.code, 12u);
  vs_cookie_t none{};
  EXPECT_EQ(kfgr__vs_rnpsearch_next({none, 3}).ok, 0u);
}

// Every field of an entry, its second numbers included, as one line.
std::string entry_text(const vs_rnpinfo_t& e) {
  auto f = [](const char* b, size_t n) { return std::string(b, strnlen(b, n)) + "|"; };
  auto u = [](uint32_t v) { return std::to_string(v) + "|"; };
  auto i = [&](const vs_id_t& d) { return u(platform::get_u32(d.id, 0)); };
  const vs_rnpinfostruct_t& s = e.infostruct;
  std::string t = f(e.rnr.kw, 7) + u(e.ziffbewertgrp) + u(e.parid) + i(e.rnrid) + u(e.rufart) +
                  f(e.clp.tlnrnr, 4) + u(e.cri) + i(e.identifier) + f(e.name.tlnname, 16) + u(e.type) +
                  f(e.infornr.lkz.lkz, 4) + f(e.infornr.natrnr.onkz.onkz, 8) + f(e.infornr.natrnr.rnr.rnr, 12) +
                  u(e.infoparid) + i(e.infornrid) + u(s.rnpinfostructcontent) + u(s.ktel) + u(s.cstaapp) +
                  u(s.proz) + u(s.sastyp) + u(s.rnrtype) + u(s.vteltyp) + u(s.kwgrp) + u(e.interf) + u(e.rea.r) +
                  u(e.rea.e) + u(e.rea.a) + u(e.morefsa) + u(e.state) + i(e.intrnrid) + f(e.amtrnr.kw, 7) +
                  i(e.amtrnrid) + f(e.fvrnr.kw, 7) + i(e.fvrnrid) + f(e.nwrnr.kw, 7) + i(e.nwrnrid) + "seconds";
  for (uint32_t k = 0; k < e.zweitrnrlist.vs_tlnrnrlist_t_len; ++k)
    t += " " + f(e.zweitrnrlist.vs_tlnrnrlist_t_val[k].tlnrnr, 4);
  return t;
}

// The search reads a page's keys and terminals once for all its numbers: a key's main number and
// its second numbers, which stand next to each other, and the numbers of every group. Each entry
// must still read as the number's own read gives it, in pages of any size.
TEST_F(Plan, SearchListsEachNumberAsItsOwnReadDoes) {
  for (uint32_t port = 1; port <= 3; ++port) system_phone(port, std::to_string(200 + port).c_str());
  msn_phone(4, "214");
  // Second and special numbers on the key of 201, right behind its main number.
  uint8_t main_key[10] = {1, '2', '0', '1'}, owner[12] = {};
  ASSERT_EQ(dbv092__05_get_rnr_ass_taste(main_key, owner, client()), 0u);
  ASSERT_NE(platform::get_u32(owner, 0), 0u);
  for (auto [digits, type] : {std::pair{"2010", 2}, std::pair{"2011", 3}}) {
    raw_number(1, digits, 2, static_cast<uint8_t>(type));
    uint8_t key[10] = {1};
    std::memcpy(key + 1, digits, 4);
    ASSERT_EQ(dbv092__01_conn_rnr_to_taste(key, owner + 4, client()), 0u);
  }
  // A telephone-book name on 203.
  name_number(1, "203", "Anna");
  raw_number(1, "0995", 6);

  for (uint32_t n : {20u, 3u}) {
    SCOPED_TRACE(n);
    std::vector<char> store;
    vs_cookie_t cookie = begin_plan_search(0xffffff, store);
    std::vector<std::string> listed, own;
    size_t seconds = 0, names = 0;
    for (int page = 0; page < 100; ++page) {
      auto next = kfgr__vs_rnpsearch_next({cookie, n});
      ASSERT_EQ(next.ok, 1u);
      const vs_rnpinfolist_t& list = next.value.rnpinfolist;
      // The own reads come after the page: they share its result arrays.
      std::vector<std::string> page_texts;
      std::vector<vs_id_t> ids;
      for (uint32_t k = 0; k < list.vs_rnpinfolist_t_len; ++k) {
        const vs_rnpinfo_t& e = list.vs_rnpinfolist_t_val[k];
        seconds += e.zweitrnrlist.vs_tlnrnrlist_t_len;
        names += e.name.tlnname[0] != 0;
        page_texts.push_back(entry_text(e));
        ids.push_back(e.rnrid);
      }
      const uint32_t got = list.vs_rnpinfolist_t_len;
      cookie = copy_cookie(next.value.cookie, store);
      for (size_t k = 0; k < ids.size(); ++k) {
        auto r = kfgr__vs_rnpinfo_get(ids[k]);
        if (!r.ok) continue;  // procedure codes have no read of their own
        listed.push_back(page_texts[k]);
        own.push_back(entry_text(r.value));
      }
      if (got < n) break;
    }
    ASSERT_GE(listed.size(), 14u) << listed.size();
    EXPECT_EQ(listed, own);
    EXPECT_EQ(seconds, 2u);  // 201 lists 2010 and 2011
    EXPECT_EQ(names, 1u);
  }
}

// The search keeps the keys, terminals and boards it read for its later pages while the
// database cannot have changed: a terminal's numbers in groups 1, 6 and 7 (each phone gets all
// three) fall pages apart and read them again. Each entry must still read as the number's own
// read gives it (that read keeps nothing), also after writes between two pages to what the
// earlier pages read.
TEST_F(Plan, KeptReadsAcrossPagesGiveEachNumberAsItsOwnReadDoes) {
  add_module(6, 9, {1, 2, 3, 4, 5, 6, 7, 8});
  std::vector<std::array<uint8_t, 5>> keys;
  // A second number on a key.
  auto second = [&](uint8_t group, const char* digits, const std::array<uint8_t, 5>& key) {
    raw_number(group, digits, 2, 2);
    uint8_t number[10] = {group};
    std::memcpy(number + 1, digits, std::strlen(digits));
    ASSERT_EQ(dbv092__01_conn_rnr_to_taste(number, key.data(), client()), 0u) << digits;
  };
  for (uint32_t i = 0; i < 12; ++i) {
    const std::string n = std::to_string(210 + i);
    auto r = kfgr__vs_eg_create2(info(i < 4 ? digital_id_ : module_id(6), i < 4 ? i + 1 : i - 3, 1, n.c_str(), 6));
    ASSERT_EQ(r.ok, 1u) << n << ": " << r.errorinfo.code;
    uint8_t number[10] = {1}, owner[12] = {};
    std::memcpy(number + 1, n.data(), n.size());
    ASSERT_EQ(dbv092__05_get_rnr_ass_taste(number, owner, client()), 0u);
    ASSERT_NE(platform::get_u32(owner, 0), 0u);
    std::array<uint8_t, 5> key;
    std::memcpy(key.data(), owner + 4, 5);
    keys.push_back(key);
  }
  second(1, "2100", keys[0]);  // its own entry reads its key without the key's numbers

  // Writes to what the group-1 pages kept: a key's state, a terminal's service request, the
  // second board's type (the interface of its terminals) and a new second number in group 6;
  // to what the group-6 pages kept: a group-7 number moved to another key.
  int round = 0;
  auto change = [&]() {
    ++round;
    uint8_t bt = static_cast<uint8_t>(round % 2);
    ASSERT_EQ(dbv041__01_gen_set_taste_attr(DBX__C04101_REACT, keys[1].data(), DBX__A04101_BT_ZUSTAND, &bt, client()),
              0u);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    ASSERT_EQ(dbv040__01_get_endgeraet(keys[2].data(), eg, client()), 0u);
    eg[DBX__A04001_SERVICE_ANFO_OFFSET] = static_cast<uint8_t>(round % 2);
    ASSERT_EQ(dbv040__01_set_endgeraet(keys[2].data(), eg, client()), 0u);
    uint8_t re[2] = {1, 6}, bg[DBX__R01201_BAUGRUPPE_SIZE];
    ASSERT_EQ(dbv012__01_get_baugruppe(re, bg, client()), 0u);
    bg[DBX__A01201_TYP_OFFSET] = round % 2 ? 8 : 9;
    ASSERT_EQ(dbv012__01_set_baugruppe(re, bg, client()), 0u);
    second(6, ("69" + std::to_string(round)).c_str(), keys[3]);
  };
  auto move = [&]() {
    uint8_t moved[10] = {7, '2', '1', '5'};
    ASSERT_EQ(dbv092__01_disc_rnr_from_taste(moved, client()), 0u);
    ASSERT_EQ(dbv092__01_conn_rnr_to_taste(moved, keys[round % 2 ? 6 : 5].data(), client()), 0u);
  };

  for (uint32_t n : {20u, 3u, 3u}) {
    SCOPED_TRACE(n);
    std::vector<char> store;
    vs_cookie_t cookie = begin_plan_search(0xffffff, store);
    std::vector<std::string> listed, own;
    bool changed = false, moved = false;
    size_t seconds = 0;
    for (int page = 0; page < 100; ++page) {
      auto next = kfgr__vs_rnpsearch_next({cookie, n});
      ASSERT_EQ(next.ok, 1u);
      const vs_rnpinfolist_t& list = next.value.rnpinfolist;
      std::vector<vs_id_t> ids;
      bool in_group_6 = false, in_group_7 = false;
      for (uint32_t k = 0; k < list.vs_rnpinfolist_t_len; ++k) {
        const vs_rnpinfo_t& e = list.vs_rnpinfolist_t_val[k];
        listed.push_back(entry_text(e));
        ids.push_back(e.rnrid);
        in_group_6 |= e.ziffbewertgrp == 6;
        in_group_7 |= e.ziffbewertgrp == 7;
        seconds += e.zweitrnrlist.vs_tlnrnrlist_t_len;
      }
      const uint32_t got = list.vs_rnpinfolist_t_len;
      cookie = copy_cookie(next.value.cookie, store);
      for (const vs_id_t& id : ids) {
        auto r = kfgr__vs_rnpinfo_get(id);
        own.push_back(r.ok ? entry_text(r.value) : listed[own.size()]);  // procedure codes have no own read
      }
      // The first page of a group holds its numbers of the first keys at most: the keys after
      // them are read next from what the pages before kept, unless the write drops it.
      if (in_group_6 && !changed && n == 3) {
        change();
        changed = true;
      }
      if (in_group_7 && !moved && n == 3) {
        move();
        moved = true;
      }
      if (got < n) break;
    }
    ASSERT_GE(listed.size(), 12u * 3 + 1);
    EXPECT_EQ(listed, own);
    EXPECT_EQ(seconds, 1u + round);  // 210 lists 2100; the key of 213 a group-6 second number per round
  }
}

TEST_F(Plan, ReadingOneEntryGivesThatNumber) {
  uint32_t hundred = raw_number(1, "100", 6);
  raw_number(1, "0995", 6);  // sorts between "099" and "100"
  auto r = kfgr__vs_rnpinfo_get(id(hundred));
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_EQ(str(r.value.rnr.kw, 7), "100");
  EXPECT_EQ(id_of(r.value.rnrid), hundred);
  EXPECT_EQ(r.value.type, static_cast<vs_rnptype_t>(16));

  uint32_t egid = system_phone(1, "201");
  uint8_t key[10] = {1, '2', '0', '1'};
  uint8_t rec[DBX__R09201_RNR_SIZE];
  ASSERT_EQ(dbv092__01_get_rnr(key, rec, client()), 0u);
  auto phone = kfgr__vs_rnpinfo_get(id(platform::get_u32(rec, DBX__A09201_ID_OFFSET)));
  ASSERT_EQ(phone.ok, 1u);
  EXPECT_EQ(str(phone.value.rnr.kw, 7), "201");
  EXPECT_EQ(id_of(phone.value.identifier), egid);  // an internal key shows its terminal

  EXPECT_EQ(kfgr__vs_rnpinfo_get(id(0x7ffffff0)).errorinfo.code, 20u);
  uint32_t code = raw_number(5, "*44", 8, 1, 4);
  EXPECT_EQ(kfgr__vs_rnpinfo_get(id(code)).errorinfo.code, 12u);
}

}  // namespace

namespace {

using CallNumbers = NumbersDatabase;

uint32_t number_id(dbv_client_t* c, uint8_t group, const char* digits) {
  uint8_t key[10] = {group};
  std::memcpy(key + 1, digits, std::strlen(digits));
  uint8_t rec[DBX__R09201_RNR_SIZE] = {};
  EXPECT_EQ(dbv092__01_get_rnr(key, rec, c), 0u) << digits;
  return platform::get_u32(rec, DBX__A09201_ID_OFFSET);
}

TEST_F(CallNumbers, WhatANumberIs) {
  system_phone(1, "201");
  msn_phone(2, "202");
  raw_number(6, "555", 4);
  struct Case {
    const char* number;
    uint32_t rnrtyp;
  } cases[] = {{"201", VS_RNRINFOTYP_EG}, {"202", VS_RNRINFOTYP_EG}, {"555", 0}, {"999", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    auto r = kfgr__vs_rnrinfo_get(tln(c.number));
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    EXPECT_EQ(static_cast<uint32_t>(r.value.rnrtyp), c.rnrtyp);
    if (c.rnrtyp) {
      EXPECT_EQ(str(r.value.rnr.tlnrnr, 4), c.number);
    }
  }
  auto id = kfgr__vs_rnridinfo_get({tln("202"), static_cast<vs_ziffbewertgrp_t>(1)});
  ASSERT_EQ(id.ok, 1u);
  EXPECT_EQ(static_cast<uint32_t>(id.value.typ), 0x1u);
  EXPECT_EQ(kfgr__vs_rnridinfo_get({tln("999"), static_cast<vs_ziffbewertgrp_t>(1)}).errorinfo.code, 11u);
}

TEST_F(CallNumbers, TypeMasks) {
  msn_phone(2, "202");
  raw_number(6, "555", 4);
  auto all = kfgr__vs_rnrtyp_get2({tln("202"), 0, 0, 0, 0});
  ASSERT_EQ(all.ok, 1u);
  EXPECT_EQ(all.value.rnrtypmask, (0x2000u | 0x200000u) & 0x3fffffffu);
  auto only_one = kfgr__vs_rnrtyp_get2({tln("555"), 0x80004000, 0, 0, 0});
  EXPECT_EQ(only_one.value.rnrtypmask, 0x80004000u);
  auto nowhere = kfgr__vs_rnrtyp_get2({tln("999"), 0, 0, 0, 0});
  EXPECT_EQ(nowhere.value.rnrtypmask, 0x80000000u);
  auto list = kfgr__vs_rnrlist_get({0x2000, 50});
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_rnrlist_t_len, 3u);  // the terminal's number in groups 1, 6 and 7
  EXPECT_EQ(kfgr__vs_rnrlist_get({0, 5}).errorinfo.code, 12u);
}

TEST_F(CallNumbers, FreeNumbersAroundAStart) {
  struct Case {
    const char* start;
    uint32_t inclusive, num, dir, conflict;
    std::vector<std::string> expected;
    uint32_t code;
  } cases[] = {
      {"9998", 0, 5, VS_DIR_FORWARD, 0, {"9999"}, 0},
      // "0" is the trunk access code: numbers behind it are taken only when conflicts may be.
      {"0001", 0, 5, VS_DIR_BACKWARD, 1, {"0000"}, 0},
      {"0001", 0, 5, VS_DIR_BACKWARD, 0, {}, 0},
      {"9999", 0, 5, VS_DIR_FORWARD, 0, {}, 12},
      {"5000", 1, 2, VS_DIR_FORWARD, 0, {"5000", "5001"}, 0},
      {"5002", 1, 2, VS_DIR_BACKWARD, 0, {"5002", "5001"}, 0},
      // Stepping back across a "0" goes to the "9" below it, not a hundred down.
      {"200", 0, 1, VS_DIR_BACKWARD, 0, {"199"}, 0},
      {"5000", 0, 2, VS_DIR_BACKWARD, 0, {"4999", "4998"}, 0},
      {"5010", 0, 1, VS_DIR_BACKWARD, 0, {"5009"}, 0},
      {"5000", 1, 2049, VS_DIR_FORWARD, 0, {}, 12},  // more than the list holds
      {"5000", 1, 0, VS_DIR_FORWARD, 0, {}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + "/" + std::to_string(c.num));
    vs_rnrlist_get_cand_arg_t arg{tln(c.start), static_cast<vs_bool_t>(c.inclusive), c.num,
                                  static_cast<vs_dir_t>(c.dir), static_cast<vs_bool_t>(c.conflict)};
    auto r = kfgr__vs_rnrlist_get_cand(arg);
    if (c.code) {
      EXPECT_EQ(r.errorinfo.code, c.code);
      continue;
    }
    ASSERT_EQ(r.ok, 1u);
    std::vector<std::string> got;
    for (uint32_t i = 0; i < r.value.vs_rnrlist_t_len; ++i) got.push_back(str(r.value.vs_rnrlist_t_val[i].tlnrnr, 4));
    EXPECT_EQ(got, c.expected);
  }
}

std::vector<std::string> complete(const char* start, uint32_t type, std::vector<char>& store, vs_cookie_t* cookie) {
  vs_rnrcompletionsearchfilter_t f{};
  std::memcpy(f.rnrstart.tlnrnr, start, std::strlen(start));
  f.rnrcandtyp = static_cast<vs_rnrcandtyp_t>(type);
  if (!cookie->cookie.cookie_val) *cookie = copy_cookie(kfgr__vs_rnrcompletionsearch_begin(f).value, store);
  auto r = kfgr__vs_rnrcompletionsearch_next({*cookie, 12});
  EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
  *cookie = copy_cookie(r.value.cookie, store);
  std::vector<std::string> out;
  for (uint32_t i = 0; i < r.value.rnrlist.vs_rnrlist_t_len; ++i)
    out.push_back(NumbersDatabase::str(r.value.rnrlist.vs_rnrlist_t_val[i].tlnrnr, 4));
  return out;
}

TEST_F(CallNumbers, CompletionFromTheNumberTablesSurvivesAReopen) {
  system_phone(1, "201");
  system_phone(2, "202");
  msn_phone(3, "212");
  reopen();
  ASSERT_EQ(kfgr__offline_init(), 1);
  std::vector<char> store;
  vs_cookie_t cookie{};
  auto got = complete("20", 17, store, &cookie);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"201", "202"}));
  // Twelve per call, the next call goes on where the last stopped.
  for (int i = 0; i < 14; ++i) {
    char n[5] = {};
    std::snprintf(n, sizeof(n), "6%02d", i);
    ASSERT_EQ(kfgr_rnrtab_add(n, 17), 1u);
  }
  vs_cookie_t more{};
  auto first = complete("6", 17, store, &more);
  auto second = complete("6", 17, store, &more);
  EXPECT_EQ(first.size(), 12u);
  EXPECT_EQ(second.size(), 2u);
  std::set<std::string> seen(first.begin(), first.end());
  seen.insert(second.begin(), second.end());
  EXPECT_EQ(seen.size(), 14u);
  vs_rnrcompletionsearchfilter_t bad{};
  bad.rnrcandtyp = static_cast<vs_rnrcandtyp_t>(27);
  auto begin = kfgr__vs_rnrcompletionsearch_begin(bad);
  EXPECT_EQ(kfgr__vs_rnrcompletionsearch_next({begin.value, 12}).errorinfo.code, 12u);
}

TEST_F(CallNumbers, CompletionOfFreeNumbersMarksWhatIsOpen) {
  system_phone(1, "201");
  std::vector<char> store;
  vs_cookie_t cookie{};
  // "2" itself is too short (201 begins with it): its extensions are tested one by one.
  auto got = complete("2", 6, store, &cookie);
  EXPECT_NE(std::find(got.begin(), got.end(), "20?"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "21*"), got.end());
  vs_cookie_t free{};
  auto open = complete("5", 6, store, &free);
  ASSERT_EQ(open.size(), 11u);
  EXPECT_EQ(open[0], "5");
  EXPECT_EQ(open[1], "50*");
}

TEST_F(CallNumbers, PickupAndTwins) {
  msn_phone(2, "202");
  EXPECT_EQ(kfgr__vs_rnr_pickupable({id(0), tln("999")}).value, 0u);
  EXPECT_EQ(kfgr__vs_rnr_pickupable({id(0), tln("202")}).value, 1u);

  uint32_t intern = number_id(client(), 1, "202");
  auto twin = [&](uint32_t zbg, const char* old_n, const char* new_n) {
    return kfgr__vs_rnrzbginfo_set({id(intern), static_cast<vs_ziffbewertgrp_t>(zbg), tln(old_n), tln(new_n)});
  };
  EXPECT_EQ(twin(1, "", "8202").errorinfo.code, 12u);
  EXPECT_EQ(twin(6, "", "").errorinfo.code, 12u);
  EXPECT_EQ(twin(6, "", "202").errorinfo.code, 18u);  // the twin made with the terminal
  ASSERT_EQ(twin(6, "", "8202").ok, 1u);
  EXPECT_TRUE(number_exists(6, "8202"));
  ASSERT_EQ(twin(6, "8202", "8203").ok, 1u);
  EXPECT_FALSE(number_exists(6, "8202"));
  EXPECT_TRUE(number_exists(6, "8203"));
  ASSERT_EQ(twin(6, "8203", "").ok, 1u);
  EXPECT_FALSE(number_exists(6, "8203"));
  EXPECT_EQ(twin(6, "8203", "").errorinfo.code, 20u);
}

// A twin is changed or removed only through its own internal number: another terminal's twin
// is refused whole. Twins made and removed again give their ids back.
TEST_F(CallNumbers, TwinsBelongToTheirOwner) {
  msn_phone(2, "202");
  msn_phone(3, "203");
  uint32_t intern = number_id(client(), 1, "202");
  auto twin = [&](const char* old_n, const char* new_n) {
    return kfgr__vs_rnrzbginfo_set({id(intern), static_cast<vs_ziffbewertgrp_t>(6), tln(old_n), tln(new_n)});
  };
  auto before = census();
  EXPECT_EQ(twin("203", "8203").errorinfo.code, 12u);  // 203's twin in group 6
  EXPECT_EQ(twin("203", "").errorinfo.code, 12u);
  EXPECT_EQ(census(), before);
  EXPECT_TRUE(number_exists(6, "203"));

  const int64_t ids = ids_in_use(client());
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(twin("", "8202").ok, 1u);
    ASSERT_EQ(twin("8202", "").ok, 1u);
  }
  EXPECT_EQ(ids_in_use(client()), ids);
}

// A speed-dial number keeps its entry in groups 1, 6 and 7 under the same digits: its twins are
// taken out of and made from the entry of group 1, whose name and destination stay.
TEST_F(CallNumbers, SpeedDialTwinsFollowTheBookEntry) {
  auto speed_dial = [&](const char* kw, const char* name, const char* digits) {
    vs_tbeinfo_t e{};
    e.tbemask = 0x2 | 0x4 | 0x8 | 0x20 | 0x80;
    e.tbetype = VS_TBETYPE_EXTERN;
    std::memcpy(e.tbename.tbename, name, std::strlen(name));
    std::memcpy(e.tbedialnr.tbedialnr, digits, std::strlen(digits));
    std::memcpy(e.tbekw.kw, kw, std::strlen(kw));
    std::memcpy(e.tbebelkz.tlnrnr, "0", 1);
    auto made = kfgr__vs_tbeinfo_add(e);
    ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  };
  speed_dial("7001", "Office", "0301234");
  const uint32_t intern = number_id(client(), 1, "7001");
  auto twin = [&](uint32_t zbg, const char* old_n, const char* new_n) {
    return kfgr__vs_rnrzbginfo_set({id(intern), static_cast<vs_ziffbewertgrp_t>(zbg), tln(old_n), tln(new_n)});
  };
  auto entry_in = [&](uint32_t group) {
    vs_tbesearchbykw_arg_t q{};
    q.tbecount = 1;
    q.tbemask = 0x1020;
    q.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(group);
    std::memcpy(q.tbekw.kw, "7001", 4);
    auto found = kfgr__vs_tbesearchbykw(q);
    EXPECT_EQ(found.ok, 1u);
    if (found.value.tbeinfolistcount != 1 || str(found.value.tbeinfo[0].tbekw.kw, 7) != "7001") return std::string("-");
    const vs_tbeinfo_t& e = found.value.tbeinfo[0];
    return str(e.tbename.tbename, 16) + "/" + str(e.tbedialnr.tbedialnr, 24);
  };

  ASSERT_EQ(twin(6, "7001", "").ok, 1u);
  EXPECT_FALSE(number_exists(6, "7001"));
  EXPECT_EQ(entry_in(1), "Office/0301234");
  EXPECT_EQ(entry_in(7), "Office/0301234");
  EXPECT_EQ(twin(6, "7001", "").errorinfo.code, 20u);
  auto back = twin(6, "", "7001");
  ASSERT_EQ(back.ok, 1u) << back.errorinfo.code;
  EXPECT_EQ(entry_in(6), "Office/0301234");

  struct Case {
    const char* what;
    uint32_t zbg;
    const char* old_n;
    const char* new_n;
    uint32_t code;
  } cases[] = {
      {"group 1", 1, "", "7001", 12},
      {"no number", 6, "", "", 12},
      {"other digits than the speed-dial number's", 7, "", "7002", 12},
      {"a change of digits", 7, "7001", "7001", 12},
      {"a twin that is there", 6, "", "7001", 18},
  };
  auto before = census();
  for (const Case& c : cases) EXPECT_EQ(twin(c.zbg, c.old_n, c.new_n).errorinfo.code, c.code) << c.what;
  EXPECT_EQ(census(), before);

  // A speed-dial number longer than the field is named by its first four characters.
  speed_dial("7123456", "Depot", "0405678");
  const uint32_t longer = number_id(client(), 1, "7123456");
  auto gone = kfgr__vs_rnrzbginfo_set({id(longer), static_cast<vs_ziffbewertgrp_t>(7), tln("7123"), tln("")});
  ASSERT_EQ(gone.ok, 1u) << gone.errorinfo.code;
  EXPECT_FALSE(number_exists(7, "7123456"));
  EXPECT_TRUE(number_exists(1, "7123456"));
}

}  // namespace

namespace {

using Procedures = NumbersDatabase;

vs_proz_t proz(const char* code, uint32_t typ) {
  vs_proz_t p{};
  std::memcpy(p.rnr.tlnrnr, code, std::strlen(code));
  p.typ = static_cast<vs_rnpproz_t>(typ);
  return p;
}

TEST_F(Procedures, CandidatesFollowTheGroupRule) {
  auto list = kfgr__vs_prozlist_cand();
  ASSERT_EQ(list.value.vs_prozinfolist_t_len, 33u);
  for (uint32_t i = 0; i < 33; ++i) {
    const vs_prozinfo_t& e = list.value.vs_prozinfolist_t_val[i];
    bool after_dialling = e.typ == 15 || e.typ == 16 || e.typ == 28 || e.typ == 40 || e.typ == 41;
    EXPECT_EQ(e.int1, after_dialling ? 0 : 1) << e.typ;
    EXPECT_EQ(e.nachwahl, after_dialling ? 1 : 0) << e.typ;
  }
  vs_prozinfo_t cand{};
  std::memcpy(cand.rnr.tlnrnr, "*7", 2);
  cand.typ = static_cast<vs_rnpproz_t>(15);
  auto r = kfgr__vs_proz_cand(cand);
  ASSERT_EQ(r.ok, 1u);
  EXPECT_EQ(r.value.int1, 0);
  EXPECT_EQ(r.value.nachwahl, 1);
  cand.typ = static_cast<vs_rnpproz_t>(2);
  EXPECT_EQ(kfgr__vs_proz_cand(cand).errorinfo.code, 12u);
}

TEST_F(Procedures, CreateChangeAndDelete) {
  auto before = census();
  // Group 6 is not allowed for procedure 4: nothing of the call stays.
  vs_proz_t both = proz("*71", 4);
  both.int1 = both.amt = 1;
  EXPECT_EQ(kfgr__vs_proz_create(both).errorinfo.code, 12u);
  EXPECT_FALSE(number_exists(1, "*71"));
  EXPECT_EQ(census(), before);
  const int64_t numbers = records(before, DBX__R09201_RNR);

  vs_proz_t p = proz("*71", 4);
  p.int1 = 1;
  auto made = kfgr__vs_proz_create(p);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  uint32_t code_id = id_of(made.value.id_int1);
  EXPECT_NE(code_id, 0u);
  EXPECT_TRUE(number_exists(1, "*71"));
  // Creating it again leaves the id field as given.
  EXPECT_EQ(id_of(kfgr__vs_proz_create(p).value.id_int1), 0u);
  EXPECT_EQ(kfgr__vs_proz_create(proz("*7a", 4)).errorinfo.code, 12u);
  // The code of another procedure, or another owner's number, is taken.
  vs_proz_t taken = proz("*71", 5);
  taken.int1 = 1;
  EXPECT_EQ(kfgr__vs_proz_create(taken).errorinfo.code, 18u);
  raw_number(1, "*9", 6);
  vs_proz_t other = proz("*9", 5);
  other.int1 = 1;
  EXPECT_EQ(kfgr__vs_proz_create(other).errorinfo.code, 18u);

  vs_proz_t change = made.value;
  std::memcpy(change.rnr.tlnrnr, "*72", 3);
  auto changed = kfgr__vs_proz_set(change);
  ASSERT_EQ(changed.ok, 1u) << changed.errorinfo.code;
  EXPECT_EQ(id_of(changed.value.id_int1), code_id);
  EXPECT_FALSE(number_exists(1, "*71"));
  EXPECT_TRUE(number_exists(1, "*72"));
  change.int1 = 0;
  auto removed = kfgr__vs_proz_set(change);
  ASSERT_EQ(removed.ok, 1u);
  EXPECT_EQ(id_of(removed.value.id_int1), 0u);
  EXPECT_FALSE(number_exists(1, "*72"));

  auto again = kfgr__vs_proz_create(p);
  ASSERT_EQ(again.ok, 1u);
  EXPECT_EQ(kfgr__vs_proz_delete(again.value).ok, 1u);
  EXPECT_FALSE(number_exists(1, "*71"));
  auto after = census();
  EXPECT_EQ(records(after, DBX__R09201_RNR), numbers + 1);  // the "*9" made above
}

TEST_F(Procedures, PlanListsTenantProcedures) {
  vs_proz_t p = proz("*71", 4);
  p.int1 = 1;
  ASSERT_EQ(kfgr__vs_proz_create(p).ok, 1u);
  auto listed = page_all(4096, 20);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].second, "*71");
}

}  // namespace

namespace {

using DdiBarring = NumbersDatabase;

std::vector<std::pair<std::string, uint32_t>> ddi_all(uint32_t mask, uint32_t group, uint32_t n) {
  auto begin = kfgr__vs_dwsptlnsearch_begin({mask, group});
  std::vector<char> store;
  vs_cookie_t cookie = copy_cookie(begin.value, store);
  std::vector<std::pair<std::string, uint32_t>> out;
  for (int i = 0; i < 50; ++i) {
    auto next = kfgr__vs_dwsptlnsearch_next({cookie, n});
    EXPECT_EQ(next.ok, 1u) << next.errorinfo.code;
    if (!next.ok) break;
    uint32_t got = next.value.dwsptlninfolist.vs_dwsptlninfolist_t_len;
    for (uint32_t k = 0; k < got; ++k) {
      const auto& e = next.value.dwsptlninfolist.vs_dwsptlninfolist_t_val[k];
      out.emplace_back(NumbersDatabase::str(e.tlnrnr.tlnrnr, 4), e.grnr);
    }
    if (got == 0) break;
    cookie = copy_cookie(next.value.cookie, store);
  }
  return out;
}

TEST_F(DdiBarring, SetAndList) {
  system_phone(1, "201");
  msn_phone(2, "202");
  auto set = [&](const char* n, uint32_t g) {
    vs_dwsptlninfo_t in{};
    in.grnr = g;
    in.tlnrnr = tln(n);
    return kfgr__vs_dwsptlninfo_set(in);
  };
  EXPECT_EQ(set("201", 2).ok, 1u);
  EXPECT_EQ(set("202", 1).ok, 1u);
  EXPECT_EQ(set("201", 3).errorinfo.code, 12u);
  EXPECT_EQ(set("999", 1).errorinfo.code, 12u);
  auto all = ddi_all(0, 0, 1);
  EXPECT_EQ(all, (std::vector<std::pair<std::string, uint32_t>>{{"201", 2}, {"202", 1}}));
  EXPECT_EQ(ddi_all(1, 2, 100), (std::vector<std::pair<std::string, uint32_t>>{{"201", 2}}));
  auto begin = kfgr__vs_dwsptlnsearch_begin({0, 0});
  EXPECT_EQ(kfgr__vs_dwsptlnsearch_next({begin.value, 1001}).errorinfo.code, 12u);
}

}  // namespace

namespace {

using CentralNumbers = NumbersDatabase;

uint32_t tenant_id_of(dbv_client_t* c, uint8_t nr) {
  uint8_t firma[DBX__R07201_FIRMA_SIZE];
  EXPECT_EQ(dbv072__01_get_firma(&nr, firma, c), 0u);
  return platform::get_u32(firma, DBX__A07201_ID_OFFSET);
}

vs_zrnrinfovec_t vec(std::vector<std::pair<const char*, const char*>> entries) {
  vs_zrnrinfovec_t v{};
  for (size_t i = 0; i < entries.size(); ++i) {
    std::memcpy(v.info[i].rnr.tlnrnr, entries[i].first, std::strlen(entries[i].first));
    std::memcpy(v.info[i].name, entries[i].second, std::strlen(entries[i].second));
  }
  return v;
}

std::vector<std::pair<std::string, std::string>> central(uint32_t tenant, uint32_t typ) {
  vs_id_t faid{};
  platform::put_u32(faid.id, 0, tenant);
  auto r = kfgr__vs_zrnrinfovec_get({faid, static_cast<vs_zrnrtyp_t>(typ)});
  EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : r.value.info)
    if (e.rnr.tlnrnr[0]) out.emplace_back(NumbersDatabase::str(e.rnr.tlnrnr, 4), NumbersDatabase::str(e.name, 24));
  std::sort(out.begin(), out.end());  // the tenant's list order
  return out;
}

TEST_F(CentralNumbers, WrittenAsAWholeWithNames) {
  using V = std::vector<std::pair<std::string, std::string>>;
  const uint32_t t1 = tenant_id_, t3 = tenant_id_of(client(), 3);
  auto set = [&](uint32_t tenant, uint32_t typ, vs_zrnrinfovec_t v) {
    return kfgr__vs_zrnrinfovec_set({id(tenant), static_cast<vs_zrnrtyp_t>(typ), v});
  };
  ASSERT_EQ(set(t1, 1, vec({{"850", "Reception"}, {"851", ""}})).ok, 1u);
  EXPECT_EQ(central(t1, 1), (V{{"850", "Reception"}, {"851", ""}}));
  EXPECT_TRUE(number_exists(1, "850"));
  // Renamed, name emptied, one removed, one added.
  ASSERT_EQ(set(t1, 1, vec({{"850", ""}, {"852", "Desk"}})).ok, 1u);
  EXPECT_EQ(central(t1, 1), (V{{"850", ""}, {"852", "Desk"}}));
  EXPECT_FALSE(number_exists(1, "851"));
  // Emergency numbers live with tenant 1 whoever asks.
  ASSERT_EQ(set(t3, 2, vec({{"112", ""}})).ok, 1u);
  EXPECT_EQ(central(t1, 2), (V{{"112", ""}}));
  EXPECT_EQ(central(t3, 2), (V{{"112", ""}}));
  // A subscriber's number is refused with its reason; nothing changes.
  msn_phone(2, "202");
  auto before = census();
  auto refused = set(t1, 1, vec({{"850", ""}, {"202", "x"}}));
  EXPECT_EQ(refused.errorinfo.code, 18u);
  EXPECT_EQ(refused.aux & 0xFF, 1u);
  EXPECT_EQ(census(), before);
  EXPECT_EQ(central(t1, 1), (V{{"850", ""}, {"852", "Desk"}}));
  EXPECT_EQ(set(t1, 3, vec({})).errorinfo.code, 12u);
}

TEST_F(CentralNumbers, SecondNumbers) {
  msn_phone(2, "202");
  auto proposal = kfgr__vs_zwrnrinfo_default(tln("202"));
  ASSERT_EQ(proposal.ok, 1u) << proposal.errorinfo.code;
  EXPECT_NE(proposal.value.zwrnr.tlnrnr[0], 0);
  EXPECT_EQ(kfgr__vs_zwrnrinfo_default(tln("999")).ok, 1u);  // a free main number is not counted

  vs_zwrnrinfo_t in{tln("202"), tln("8202"), VS_RNPLANRUFART_NONE};
  ASSERT_EQ(kfgr__vs_zwrnrinfo_set(in).ok, 1u);
  for (uint8_t g : {1, 6, 7}) EXPECT_TRUE(number_exists(g, "8202")) << int(g);
  auto list = kfgr__vs_zwrnrinfolist_get({tln("202"), 20});
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_zwrnrinfolist_t_len, 1u);
  EXPECT_EQ(str(list.value.vs_zwrnrinfolist_t_val[0].zwrnr.tlnrnr, 4), "8202");
  // Special ringing on the existing second number, in all three groups.
  in.rufart = VS_RNPLANRUFART_SONDERRUF;
  ASSERT_EQ(kfgr__vs_zwrnrinfo_set(in).ok, 1u);
  for (uint8_t g : {1, 6, 7}) {
    uint8_t key[10] = {g, '8', '2', '0', '2'};
    uint8_t rec[DBX__R09201_RNR_SIZE];
    ASSERT_EQ(dbv092__01_get_rnr(key, rec, client()), 0u);
    EXPECT_EQ(rec[DBX__A09201_RNR_TYP_OFFSET], 3) << int(g);
  }
  // The second number is no main number; another owner's number is taken.
  EXPECT_EQ(kfgr__vs_zwrnrinfolist_get({tln("8202"), 8}).errorinfo.code, 25u);
  msn_phone(3, "203");
  EXPECT_EQ(kfgr__vs_zwrnrinfo_set({tln("202"), tln("203"), VS_RNPLANRUFART_NONE}).errorinfo.code, 18u);
  EXPECT_EQ(kfgr__vs_zwrnrinfo_set({tln("999"), tln("8203"), VS_RNPLANRUFART_NONE}).errorinfo.code, 20u);

  ASSERT_EQ(kfgr__vs_zwrnrinfo_unset(in).ok, 1u);
  for (uint8_t g : {1, 6, 7}) EXPECT_FALSE(number_exists(g, "8202")) << int(g);
  EXPECT_EQ(kfgr__vs_zwrnrinfo_unset(in).errorinfo.code, 21u);
}

TEST_F(CentralNumbers, ServiceNumbers) {
  vs_servicernrinfovec_t v{};
  std::memcpy(v.srnr[0].rnr.zielrnr, "0891234", 7);
  v.srnr[0].enabled = vs_bool_true;
  std::memcpy(v.srnr[1].rnr.zielrnr, "030-555", 7);
  ASSERT_EQ(kfgr__vs_servicernrinfovec_set(v).ok, 1u);
  auto read = kfgr__vs_servicernrinfovec_get();
  ASSERT_EQ(read.ok, 1u);
  EXPECT_EQ(str(read.value.srnr[0].rnr.zielrnr, 25), "0891234");
  EXPECT_EQ(read.value.srnr[0].enabled, vs_bool_true);
  EXPECT_EQ(str(read.value.srnr[1].rnr.zielrnr, 25), "030-555");
  // An entry with its id and no number deletes it; a bad character is refused and changes nothing.
  vs_servicernrinfovec_t change = read.value;
  std::memset(change.srnr[0].rnr.zielrnr, 0, 25);
  ASSERT_EQ(kfgr__vs_servicernrinfovec_set(change).ok, 1u);
  read = kfgr__vs_servicernrinfovec_get();
  EXPECT_EQ(str(read.value.srnr[0].rnr.zielrnr, 25), "030-555");
  EXPECT_EQ(read.value.srnr[1].rnr.zielrnr[0], 0);
  vs_servicernrinfovec_t bad = read.value;
  std::memcpy(bad.srnr[1].rnr.zielrnr, "12AB", 4);
  auto refused = kfgr__vs_servicernrinfovec_set(bad);
  EXPECT_EQ(refused.errorinfo.code, 12u);
  EXPECT_EQ(refused.aux & 0xFF, 1u);
  EXPECT_EQ(str(kfgr__vs_servicernrinfovec_get().value.srnr[0].rnr.zielrnr, 25), "030-555");
}

}  // namespace

namespace {

using Removal = NumbersDatabase;

vs_rnpdependencies_arg_t dep(uint32_t v, uint32_t type) {
  vs_rnpdependencies_arg_t a{};
  platform::put_u32(a.identifier.id, 0, v);
  a.rnpidtype = static_cast<vs_rnpidtyp_t>(type);
  return a;
}


TEST_F(Removal, DependenciesAndNumbers) {
  uint32_t msn = msn_phone(2, "202");
  ASSERT_EQ(kfgr__vs_zwrnrinfo_set({tln("202"), tln("8202"), VS_RNPLANRUFART_NONE}).ok, 1u);
  auto deps = kfgr__vs_rnpdependencies_get(dep(msn, VS_RNPIDTYP_EG));
  ASSERT_EQ(deps.ok, 1u) << deps.errorinfo.code;
  ASSERT_GE(deps.value.vs_rnpdependenciesinfolist_t_len, 1u);
  const auto& second = deps.value.vs_rnpdependenciesinfolist_t_val[0];
  EXPECT_EQ(second.abhaengigkeit, VS_RNPDEPENDENCIESTYPE_ZWEITRNR);
  EXPECT_EQ(str(second.rnprnr.tlnrnr, 4), "8202");
  EXPECT_EQ(second.parid, 0u);  // the digit value of part '0', as the plan shows it

  uint32_t phone = system_phone(1, "201");
  auto key_deps = kfgr__vs_rnpdependencies_get(dep(phone, VS_RNPIDTYP_EG));
  ASSERT_EQ(key_deps.ok, 1u);
  bool number_key = false;
  for (uint32_t i = 0; i < key_deps.value.vs_rnpdependenciesinfolist_t_len; ++i)
    number_key |= key_deps.value.vs_rnpdependenciesinfolist_t_val[i].abhaengigkeit == VS_RNPDEPENDENCIESTYPE_RNRTASTE;
  EXPECT_TRUE(number_key);
  EXPECT_EQ(kfgr__vs_rnpdependencies_get(dep(msn, VS_RNPIDTYP_RNR)).value.vs_rnpdependenciesinfolist_t_len, 0u);
  EXPECT_EQ(kfgr__vs_rnpdependencies_get(dep(msn, 4)).errorinfo.code, 12u);

  auto number = kfgr__vs_rnprnr_get(dep(msn, VS_RNPIDTYP_EG));
  ASSERT_EQ(number.ok, 1u);
  EXPECT_EQ(str(number.value.rnr.tlnrnr, 4), "202");
  EXPECT_EQ(number.value.parid, 0u);
  auto key_number = kfgr__vs_rnprnr_get(dep(key_of("201"), VS_RNPIDTYP_TASTE));
  ASSERT_EQ(key_number.ok, 1u);
  EXPECT_EQ(str(key_number.value.rnr.tlnrnr, 4), "201");
  EXPECT_EQ(kfgr__vs_rnprnr_get(dep(0x7ffffff0, VS_RNPIDTYP_EG)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_rnprnr_set(vs_rnprnr_t{}).errorinfo.code, 12u) << "no number record of id 0";

  uint8_t key[10] = {1, '2', '0', '2'};
  uint8_t rec[DBX__R09201_RNR_SIZE];
  ASSERT_EQ(dbv092__01_get_rnr(key, rec, client()), 0u);
  auto lock = kfgr__vs_rnprnrlockinfo_get(id(platform::get_u32(rec, DBX__A09201_ID_OFFSET)));
  ASSERT_EQ(lock.ok, 1u);
  EXPECT_EQ(kfgr__vs_rnprnrlockinfo_get(id(0x7ffffff0)).errorinfo.code, 12u);
}

TEST_F(Removal, NumbersStillInUseAreRefusedAndNothingChanges) {
  uint32_t phone = system_phone(1, "201");
  // A central number of the tenant.
  ASSERT_EQ(kfgr__vs_zrnrinfovec_set({id(tenant_id_), VS_ZRNRTYP_INTERN, vec({{"850", ""}})}).ok, 1u);
  uint32_t central_id = number_id(client(), 1, "850");
  // A line key linked elsewhere (its kind byte set) is refused with its own status.
  uint32_t key = key_of("201");
  uint8_t t[DBX__R04101_TASTE_SIZE];
  ASSERT_EQ(dbv041__01_get_taste_by_id(&key, t, client()), 0u);
  t[DBX__A04101_ART_OFFSET] = 2;
  ASSERT_EQ(dbv041__01_set_taste(t + DBX__A04101_RAHMENNR_OFFSET, t, client()), 0u);
  auto before = census();
  struct Case {
    uint32_t id, type, code;
  } cases[] = {{key, VS_RNPIDTYP_TASTE, 113}, {phone, VS_RNPIDTYP_EG, 113}, {key, 7, 12}};
  for (const Case& c : cases) {
    auto r = kfgr__vs_rnprnr_delete(dep(c.id, c.type));
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.errorinfo.code, c.code) << c.id << "/" << c.type;
    EXPECT_EQ(census(), before);
  }
  // A number named by its own id is never removed alone: the answer is false, known or not.
  for (uint32_t number : {central_id, 0x7ffffff0u}) {
    auto r = kfgr__vs_rnprnr_delete(dep(number, VS_RNPIDTYP_RNR));
    EXPECT_EQ(r.ok, 1u);
    EXPECT_EQ(r.value, vs_bool_false);
    EXPECT_EQ(census(), before);
  }
}

TEST_F(Removal, ATerminalsNumberGoesWithTheTerminal) {
  auto before = census();
  const int64_t numbers = records(before, DBX__R09201_RNR), terminals = records(before, DBX__R04001_ENDGERAET);
  uint32_t msn = msn_phone(2, "202");
  ASSERT_EQ(kfgr__vs_rnprnr_delete(dep(msn, VS_RNPIDTYP_EG)).ok, 1u);
  auto after = census();
  EXPECT_EQ(records(after, DBX__R09201_RNR), numbers);
  EXPECT_EQ(records(after, DBX__R04001_ENDGERAET), terminals);
  // By the number's own id nothing goes: the answer is false.
  msn_phone(2, "203");
  auto r = kfgr__vs_rnprnr_delete(dep(number_id(client(), 1, "203"), VS_RNPIDTYP_RNR));
  ASSERT_EQ(r.ok, 1u);
  EXPECT_EQ(r.value, vs_bool_false);
  EXPECT_TRUE(number_exists(1, "203"));
}

}  // namespace

namespace {

using KeyRemoval = NumbersDatabase;

TEST_F(KeyRemoval, ALineKeysNumberGoesAndTheKeyStaysEmpty) {
  uint32_t phone = system_phone(1, "201");
  vs_id_t taid{};
  ASSERT_NO_FATAL_FAILURE(add_line_key(id(phone), 3, "7201", taid));
  ASSERT_TRUE(number_exists(1, "7201"));
  // The key is the only member of a hunt group, which goes with it.
  const vs_sasinfo2_t group = linear_hunt_group("801");
  auto made = kfgr__vs_sas2_create(group);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  vs_sastlninfo_t member{};
  member.sasid = made.value.sasid;
  member.pos = 1;
  member.hs = vs_bool_true;
  std::memcpy(member.tlnrnr.tlnrnr, "7201", 4);
  auto joined = kfgr__vs_sastlninfo_set(member);
  ASSERT_EQ(joined.ok, 1u) << joined.errorinfo.code;
  auto before = census();

  ASSERT_EQ(kfgr__vs_rnprnr_delete(dep(id_of(taid), VS_RNPIDTYP_TASTE)).ok, 1u);
  for (uint8_t g : {1, 6, 7}) EXPECT_FALSE(number_exists(g, "7201")) << int(g);
  EXPECT_EQ(kfgr__vs_sasinfo2_get(made.value.sasid).ok, 0u);
  EXPECT_FALSE(number_exists(1, "801"));
  auto after = kfgr__vs_tainfo2_get(taid);
  ASSERT_EQ(after.ok, 1u);
  EXPECT_EQ(after.value.typ, VS_TATYP_NONE);
  auto counted = census();
  EXPECT_LT(records(counted, DBX__R09201_RNR), records(before, DBX__R09201_RNR));
  // The internal key qualifies as well: its number goes, the terminal stays.
  EXPECT_EQ(kfgr__vs_rnprnr_delete(dep(key_of("201"), VS_RNPIDTYP_TASTE)).ok, 1u);
  EXPECT_FALSE(number_exists(1, "201"));
  EXPECT_EQ(kfgr__vs_eginfo2_get(id(phone)).ok, 1u);
}

// A numbering-plan record of a terminal's number (on the terminal or on its call key) gets a
// new number: the terminal moves with it, an unchanged number writes nothing, a taken number is
// refused without a change, and a number of another owner is not renumbered.
TEST_F(Removal, ANumberRecordOfATerminalIsRenumbered) {
  uint32_t msn = msn_phone(2, "202");
  uint32_t phone = system_phone(1, "201");
  auto record_of = [&](const char* digits) {
    uint8_t key[10] = {1};
    std::memcpy(key + 1, digits, std::strlen(digits));
    uint8_t rec[DBX__R09201_RNR_SIZE];
    EXPECT_EQ(dbv092__01_get_rnr(key, rec, client()), 0u) << digits;
    vs_rnprnr_t r{};
    r.rnrid = id(platform::get_u32(rec, DBX__A09201_ID_OFFSET));
    std::memcpy(r.rnr.tlnrnr, digits, std::strlen(digits));
    return r;
  };
  vs_rnprnr_t r = record_of("202");
  auto same = kfgr__vs_rnprnr_set(r);
  ASSERT_EQ(same.ok, 1u) << same.errorinfo.code;
  EXPECT_EQ(same.value, vs_bool_true);

  vs_rnprnr_t taken = r;
  std::memcpy(taken.rnr.tlnrnr, "201", 3);
  EXPECT_EQ(kfgr__vs_rnprnr_set(taken).ok, 0u);
  EXPECT_EQ(str(kfgr__vs_rnprnr_get(dep(msn, VS_RNPIDTYP_EG)).value.rnr.tlnrnr, 4), "202");

  std::memcpy(r.rnr.tlnrnr, "244", 3);
  auto moved = kfgr__vs_rnprnr_set(r);
  ASSERT_EQ(moved.ok, 1u) << moved.errorinfo.code;
  EXPECT_EQ(str(kfgr__vs_rnprnr_get(dep(msn, VS_RNPIDTYP_EG)).value.rnr.tlnrnr, 4), "244");
  EXPECT_EQ(str(kfgr__vs_rnprnr_get(dep(platform::get_u32(r.rnrid.id, 0), VS_RNPIDTYP_RNR)).value.rnr.tlnrnr, 4), "244");

  vs_rnprnr_t key_number = record_of("201");
  std::memcpy(key_number.rnr.tlnrnr, "245", 3);
  auto key_moved = kfgr__vs_rnprnr_set(key_number);
  ASSERT_EQ(key_moved.ok, 1u) << key_moved.errorinfo.code;
  EXPECT_EQ(str(kfgr__vs_rnprnr_get(dep(phone, VS_RNPIDTYP_EG)).value.rnr.tlnrnr, 4), "245");

  vs_rnprnr_t other{};
  other.rnrid = id(raw_number(1, "260", 3));
  std::memcpy(other.rnr.tlnrnr, "261", 3);
  EXPECT_EQ(kfgr__vs_rnprnr_set(other).errorinfo.code, 35u);
}

}  // namespace
