// The numbering plan and the number routines against a real database.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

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

// Pages through the plan with a filter and page size; every page is checked against n.
std::vector<std::pair<int, std::string>> page_all(uint32_t filter, uint32_t n, size_t* pages = nullptr) {
  std::vector<std::pair<int, std::string>> out;
  auto begin = kfgr__vs_rnpsearch_begin(filter);
  EXPECT_EQ(begin.ok, 1u);
  EXPECT_EQ(begin.value.cookie.cookie_len, 20u);
  std::vector<char> store;
  vs_cookie_t cookie = copy_cookie(begin.value, store);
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
  raw_number(2, "301", 6);    // another tenant's internal group: never listed
  raw_number(1, "777", 14);   // an owner kind the plan does not know: never listed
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
