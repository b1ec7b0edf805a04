// Personal telephone-book entries: round trips of every slot, the check and its limits, changes,
// deletes that leave nothing behind, and the search with its cookie.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "kfgr/personal_book.h"
#include "kfgr/transaction.h"
#include "kfgr/users.h"
#include "terminals_fixture.h"

namespace {

template <size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

template <size_t N>
std::string text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

uint32_t code(const kfgr_status_t& s) { return s.ok ? 0 : s.errorinfo.code; }

class PersonalBook : public TerminalsDatabase {
 protected:
  void SetUp() override {
    TerminalsDatabase::SetUp();
    auto ids = kfgr_usergrp_default_ids_get();
    ASSERT_EQ(ids.ok, 1u);
    group_ = ids.value.role2;
    set_group_limit(30);
    admin_ = make(0, "admin", ids.value.role1);
    anna_ = make(admin_, "anna", group_);
    bert_ = make(admin_, "bert", group_);
    ASSERT_NE(anna_, 0u);
    ASSERT_NE(bert_, 0u);
  }

  static uint32_t make(uint32_t acting, const std::string& login, uint32_t gid) {
    kfgr_userinfo2_t u{};
    put(u.loginname, login);
    put(u.pwcrypted, "900150983cd24fb0d6963f7d28e17f72");
    put(u.lastname, login);
    u.language = 1;
    u.gid = gid;
    auto r = kfgr__vs_user_create2(acting, u);
    return r.ok ? r.value.uid : 0;
  }

  void set_group_limit(uint16_t limit) { ASSERT_EQ(dbv240__17_set_max_pers_tbuch(&group_, &limit, client()), 0u); }
  void set_system_limit(uint16_t limit) {
    uint16_t key = 1;
    ASSERT_EQ(dbv001__14_set_max_pers_anzahl(&key, &limit, client()), 0u);
  }
  uint16_t system_count() {
    uint16_t key = 1;
    uint8_t rec[DBX__R00114_ANLAGE_SONST_SIZE];
    EXPECT_EQ(dbv001__14_get_anlage_sonst(&key, rec, client()), 0u);
    return platform::get_u16(rec, DBX__A00114_GES_PERS_ANZAHL_OFFSET);
  }

  // An entry of the user with the given first name and slots {type, text}.
  static kfgr_perstbentry_t entry(uint32_t uid, const std::string& first,
                                  std::vector<std::pair<uint32_t, std::string>> slots = {{2, "0301234"}}) {
    kfgr_perstbentry_t e{};
    e.uid = uid;
    put(e.firstname, first);
    put(e.secondname, "Second");
    for (size_t i = 0; i < slots.size(); ++i) {
      e.dest[i].type = slots[i].first;
      put(e.dest[i].text, slots[i].second);
    }
    return e;
  }
  uint32_t create(const kfgr_perstbentry_t& e) {
    auto r = kfgr__vs_perstbentry_create(e);
    EXPECT_EQ(code(r), 0u) << text(e.firstname);
    return r.value.id;
  }
  uint32_t check(uint32_t mode, const kfgr_perstbentry_t& e, uint32_t* slot = nullptr) {
    auto r = kfgr__vs_perstbentryinfo_check({mode, e});
    if (slot) *slot = r.value.slot;
    return r.ok ? r.value.flags : 1000 + r.errorinfo.code;
  }

  uint32_t group_ = 0, admin_ = 0, anna_ = 0, bert_ = 0;
};

// Two records are the same entry: same bytes.
void expect_same(const kfgr_perstbentry_t& got, const kfgr_perstbentry_t& want) {
  EXPECT_EQ(std::memcmp(&got, &want, sizeof(want)), 0)
      << text(got.firstname) << " / " << text(want.firstname) << " slot 3 " << got.dest[3].type << " "
      << text(got.dest[3].text);
}

TEST_F(PersonalBook, EverySlotReadsBackWhereAndAsItWasWritten) {
  auto d = kfgr__vs_perstbentryinfo_default(anna_);
  ASSERT_EQ(d.ok, 1u);
  EXPECT_EQ(d.value.uid, anna_);
  EXPECT_EQ(d.value.dest[0].type, 2u);
  EXPECT_EQ(d.value.dest[1].type, 4u);
  EXPECT_EQ(d.value.dest[2].type, 3u);
  EXPECT_EQ(d.value.dest[3].type, 0u);

  const std::string longest(67, '7');
  const std::vector<std::vector<std::pair<uint32_t, std::string>>> cases = {
      {{2, longest}, {4, "0171#55*"}, {3, "030"}, {2, "anna.b@example.org"}},
      // Types in other slots than the default ones, and the fourth slot alone.
      {{3, "1"}, {2, "2"}, {4, "3"}, {4, "sip:9=x?y"}},
      {{0, ""}, {0, ""}, {0, ""}, {3, longest}},
      {{2, "#*0"}},
  };
  for (const auto& slots : cases) {
    kfgr_perstbentry_t e = entry(anna_, "Name", slots);
    auto made = kfgr__vs_perstbentry_create(e);
    ASSERT_EQ(code(made), 0u);
    e.id = made.value.id;
    EXPECT_GE(e.id, 0x10000u);
    expect_same(made.value, e);
    auto got = kfgr__vs_perstbentryinfo_get(e.id);
    ASSERT_EQ(got.ok, 1u);
    expect_same(got.value, e);
    // A read entry written back unchanged stays the same.
    ASSERT_EQ(code(kfgr__vs_perstbentryinfo_set(got.value)), 0u);
    expect_same(kfgr__vs_perstbentryinfo_get(e.id).value, e);
  }
  // Slots of type 1 store nothing.
  kfgr_perstbentry_t e = entry(anna_, "Ones", {{1, ""}, {2, "5"}, {1, ""}});
  auto got = kfgr__vs_perstbentryinfo_get(create(e)).value;
  EXPECT_EQ(got.dest[0].type, 0u);
  EXPECT_EQ(got.dest[1].type, 2u);
  EXPECT_EQ(text(got.dest[1].text), "5");

  EXPECT_EQ(code(kfgr__vs_perstbentryinfo_get(12345678)), 12u);
  // Names and numbers survive a new session.
  reopen();
  ASSERT_EQ(kfgr__offline_init(), 1);
  EXPECT_EQ(text(kfgr__vs_perstbentryinfo_get(got.id).value.dest[1].text), "5");
}

TEST_F(PersonalBook, CheckRefusesBadCharactersAndFlagsMissingParts) {
  const std::string nameless(17, 'x');   // no room for the terminator
  const std::string too_long(68, '1');
  struct Case {
    const char* what;
    kfgr_perstbentry_t e;
    uint32_t want;  // flags, or 1000 + status
    uint32_t slot;
  };
  auto with_second = [&](const std::string& second) {
    kfgr_perstbentry_t e = entry(anna_, "Anna");
    put(e.secondname, second);
    return e;
  };
  const Case cases[] = {
      {"plain", entry(anna_, "Anna"), 0, 0},
      {"at sign in a name", entry(anna_, "Anna@"), 1012, 0},
      {"comma in the second name", with_second("B,C"), 1012, 0},
      {"letters in slot 0", entry(anna_, "Anna", {{2, "030a"}}), 1012, 0},
      {"space in slot 3", entry(anna_, "Anna", {{2, "1"}, {0, ""}, {0, ""}, {2, "a b"}}), 1012, 0},
      {"number of 68 characters", entry(anna_, "Anna", {{2, too_long}}), 1012, 0},
      {"name without terminator", entry(anna_, nameless), 1012, 0},
      {"type 5", entry(anna_, "Anna", {{5, "1"}}), 1012, 0},
      {"empty first name", entry(anna_, ""), KFGR_PERSTB_NO_NAME, 0},
      {"number type without text", entry(anna_, "Anna", {{2, "1"}, {3, ""}, {9, ""}}), KFGR_PERSTB_NO_NUMBER, 1},
      {"unknown type without text", entry(anna_, "Anna", {{0, ""}, {0, ""}, {9, ""}}), KFGR_PERSTB_NO_NUMBER, 2},
      {"both flags", entry(anna_, "", {{0, ""}, {0, ""}, {0, ""}, {4, ""}}),
       KFGR_PERSTB_NO_NAME | KFGR_PERSTB_NO_NUMBER, 3},
      {"a user without a group", entry(4242, "Anna"), 1012, 0},
  };
  for (const Case& c : cases) {
    uint32_t slot = 0;
    EXPECT_EQ(check(1, c.e, &slot), c.want) << c.what;
    EXPECT_EQ(slot, c.slot) << c.what;
    // Neither create nor write stores an entry that fails its check.
    if (c.want != 0) {
      EXPECT_EQ(code(kfgr__vs_perstbentry_create(c.e)), 12u) << c.what;
    }
  }
  EXPECT_EQ(system_count(), 0u);
  // A type that is no number kind passes the check but cannot be stored.
  EXPECT_EQ(code(kfgr__vs_perstbentry_create(entry(anna_, "Anna", {{7, "1"}}))), 11u);
  EXPECT_EQ(system_count(), 0u);
}

TEST_F(PersonalBook, LimitsOfTheGroupAndTheSystemAnswerTheirFlags) {
  set_group_limit(2);
  uint32_t first = create(entry(anna_, "One"));
  create(entry(anna_, "Two"));
  create(entry(bert_, "Other"));  // another user's entries do not count for anna
  EXPECT_EQ(check(1, entry(anna_, "Three")), KFGR_PERSTB_USER_FULL);
  EXPECT_EQ(check(2, entry(anna_, "Three")), 0u);  // a change is not a new entry
  EXPECT_EQ(code(kfgr__vs_perstbentry_create(entry(anna_, "Three"))), 12u);
  EXPECT_EQ(system_count(), 3u);
  ASSERT_EQ(code(kfgr__vs_perstbentry_delete(first)), 0u);
  EXPECT_EQ(system_count(), 2u);
  EXPECT_EQ(check(1, entry(anna_, "Three")), 0u);

  set_system_limit(2);
  EXPECT_EQ(check(1, entry(bert_, "More")), KFGR_PERSTB_SYSTEM_FULL);
  EXPECT_EQ(check(1, entry(anna_, "")), KFGR_PERSTB_SYSTEM_FULL | KFGR_PERSTB_NO_NAME);
  set_group_limit(1);
  EXPECT_EQ(check(1, entry(anna_, "More")), KFGR_PERSTB_SYSTEM_FULL | KFGR_PERSTB_USER_FULL);
}

// A new system's standard groups cannot be changed, so their own limit must let their members keep
// entries: the first administrator's book takes them until the system's limit, and the group's
// limit is one the group check accepts (not above the system's).
TEST_F(PersonalBook, TheFirstAdministratorsStandardGroupKeepsEntries) {
  const uint32_t admins = kfgr_usergrp_default_ids_get().value.role1;
  EXPECT_EQ(check(1, entry(admin_, "One")), 0u);
  create(entry(admin_, "One"));
  create(entry(admin_, "Two"));
  EXPECT_EQ(check(1, entry(admin_, "Three")), 0u);
  auto group = kfgr__vs_usergrpinfo2_get(admins);
  ASSERT_EQ(group.ok, 1u);
  EXPECT_EQ(kfgr__vs_usergrpinfo_check3(admin_, 2, group.value).value & 8u, 0u);
  set_system_limit(2);
  EXPECT_EQ(check(1, entry(admin_, "Three")), KFGR_PERSTB_SYSTEM_FULL);
}

// Filling a book inside one transaction (as an import does): the user's limit holds after every
// create, after a delete and after an inner scope was undone, and the count is not walked anew
// for each entry (40,000 entries would otherwise take minutes).
TEST_F(PersonalBook, TheLimitHoldsInsideOneTransactionAndAFillIsLinear) {
  set_group_limit(3);
  {
    kfgr_transaction tx;
    ASSERT_TRUE(tx.active());
    uint32_t first = create(entry(anna_, "One"));
    create(entry(anna_, "Two"));
    {
      kfgr_transaction inner;
      create(entry(anna_, "Undone"));
      EXPECT_EQ(check(1, entry(anna_, "Four")), KFGR_PERSTB_USER_FULL);
    }  // undone: anna has two entries again
    EXPECT_EQ(check(1, entry(anna_, "Three")), 0u);
    create(entry(anna_, "Three"));
    EXPECT_EQ(code(kfgr__vs_perstbentry_create(entry(anna_, "Four"))), 12u);
    ASSERT_EQ(code(kfgr__vs_perstbentry_delete(first)), 0u);
    EXPECT_EQ(check(1, entry(anna_, "Four")), 0u);
    ASSERT_EQ(tx.commit(), 0u);
  }
  EXPECT_EQ(check(1, entry(anna_, "Four")), 0u);
  create(entry(anna_, "Four"));
  EXPECT_EQ(check(1, entry(anna_, "Five")), KFGR_PERSTB_USER_FULL);

  constexpr uint32_t kMany = 40000;
  set_group_limit(kMany);
  set_system_limit(65535);
  const auto start = std::chrono::steady_clock::now();
  kfgr_transaction tx;
  uint32_t made = 0;
  for (uint32_t i = 0; i < kMany; ++i) made += kfgr__vs_perstbentry_create(entry(bert_, "N" + std::to_string(i))).ok;
  EXPECT_EQ(made, kMany);
  // A few seconds, also under the sanitizers; counting anew for each entry took minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(check(1, entry(bert_, "More")), KFGR_PERSTB_USER_FULL);
  EXPECT_EQ(tx.commit(), 0u);
}

TEST_F(PersonalBook, WriteChangesDeletesAndKeepsSlots) {
  uint32_t id = create(entry(anna_, "Anna", {{2, "111"}, {4, "222"}, {3, "333"}, {2, "a@b"}}));
  // Type 0 keeps a slot, type 1 empties it, a number type replaces it; the names change.
  kfgr_perstbentry_t w = entry(0, "Anne", {{0, ""}, {1, ""}, {4, "999"}, {3, "c@d"}});
  w.id = id;
  put(w.secondname, "New");
  auto set = kfgr__vs_perstbentryinfo_set(w);
  ASSERT_EQ(code(set), 0u);
  expect_same(set.value, w);
  kfgr_perstbentry_t want = entry(anna_, "Anne", {{2, "111"}, {0, ""}, {4, "999"}, {3, "c@d"}});
  want.id = id;
  put(want.secondname, "New");
  expect_same(kfgr__vs_perstbentryinfo_get(id).value, want);

  // Refused writes change nothing: an unknown entry, another owner, a bad check, a bad type.
  auto census_before = census();
  kfgr_perstbentry_t unknown = w;
  unknown.id = 7777777;
  EXPECT_EQ(code(kfgr__vs_perstbentryinfo_set(unknown)), 16u);
  kfgr_perstbentry_t stranger = w;
  stranger.uid = bert_;
  EXPECT_EQ(code(kfgr__vs_perstbentryinfo_set(stranger)), 12u);
  kfgr_perstbentry_t empty_name = w;
  put(empty_name.firstname, "");
  EXPECT_EQ(code(kfgr__vs_perstbentryinfo_set(empty_name)), 12u);
  kfgr_perstbentry_t bad_type = w;
  bad_type.dest[3].type = 6;
  EXPECT_EQ(code(kfgr__vs_perstbentryinfo_set(bad_type)), 11u);
  expect_same(kfgr__vs_perstbentryinfo_get(id).value, want);
  EXPECT_EQ(census(), census_before);

  // Slots 0 to 2 of type 1 keep the entry while slot 3 still holds something...
  kfgr_perstbentry_t clear = entry(anna_, "Anne", {{1, ""}, {1, ""}, {1, ""}});
  clear.id = id;
  ASSERT_EQ(code(kfgr__vs_perstbentryinfo_set(clear)), 0u);
  auto kept = kfgr__vs_perstbentryinfo_get(id);
  ASSERT_EQ(kept.ok, 1u);
  EXPECT_EQ(kept.value.dest[0].type + kept.value.dest[2].type, 0u);
  EXPECT_EQ(text(kept.value.dest[3].text), "c@d");
  // ...and delete it when nothing is left.
  clear.dest[3].type = 1;
  ASSERT_EQ(code(kfgr__vs_perstbentryinfo_set(clear)), 0u);
  EXPECT_EQ(code(kfgr__vs_perstbentryinfo_get(id)), 12u);
  EXPECT_EQ(system_count(), 0u);
  EXPECT_EQ(code(kfgr__vs_perstbentry_delete(id)), 16u);
  // The id went back to the pool.
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_LONG), id);
}

TEST_F(PersonalBook, AWriteFailingPartWayChangesNothing) {
  uint32_t id = create(entry(anna_, "Anna"));
  Census before = census();
  // The id is in the pool already, so giving it back fails after the record and the count
  // were written: the delete leaves the entry, the count and the pool as they were.
  ASSERT_EQ(kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id), 1u);
  before = census();
  EXPECT_EQ(code(kfgr__vs_perstbentry_delete(id)), 11u);
  kfgr_perstbentry_t clear = entry(anna_, "Anna", {{1, ""}, {1, ""}, {1, ""}});
  clear.id = id;
  EXPECT_EQ(code(kfgr__vs_perstbentryinfo_set(clear)), 11u);
  EXPECT_EQ(census(), before);
  EXPECT_EQ(system_count(), 1u);
  EXPECT_EQ(text(kfgr__vs_perstbentryinfo_get(id).value.firstname), "Anna");

  // A create whose new id is taken by a stored entry fails after it took the id: the pool keeps
  // the id and nothing is stored.
  EXPECT_EQ(code(kfgr__vs_perstbentry_create(entry(anna_, "Dup"))), 69u);
  EXPECT_EQ(census(), before);
  EXPECT_EQ(system_count(), 1u);
}

TEST_F(PersonalBook, SearchPagesThroughTheUsersEntriesWithTheFilter) {
  const char* names[] = {"M\xDCller", "Anna", "mustermann", "Maier", "M\xFCnch"};
  for (int round = 0; round < 5; ++round)
    for (const char* n : names) create(entry(anna_, n));
  create(entry(bert_, "Mueller"));

  auto next = [](const vs_cookie_t& c, uint32_t n) { return kfgr__vs_perstbentrysearch_next(c, n); };
  kfgr_perstbfilter_t all{anna_, 0, {}, {}};
  auto begin = kfgr__vs_perstbentrysearch_begin(all);
  ASSERT_EQ(begin.ok, 1u);
  EXPECT_EQ(begin.value.cookie.cookie_len, 40u);
  auto page = next(begin.value, 50);
  ASSERT_EQ(page.ok, 1u);
  ASSERT_EQ(page.value.count, 20u);
  EXPECT_EQ(page.value.entries[0].uid, anna_);
  std::vector<uint8_t> cookie(page.value.cookie.cookie.cookie_val,
                              page.value.cookie.cookie.cookie_val + page.value.cookie.cookie.cookie_len);
  vs_cookie_t c{};
  c.cookie.cookie_len = static_cast<u_int>(cookie.size());
  c.cookie.cookie_val = reinterpret_cast<char*>(cookie.data());
  page = next(c, 50);
  ASSERT_EQ(page.value.count, 5u);
  EXPECT_EQ(text(page.value.entries[4].firstname), "M\xFCnch");
  page = next(page.value.cookie, 50);
  EXPECT_EQ(page.ok, 1u);
  EXPECT_EQ(page.value.count, 0u);

  // Mode 2: "mu" finds the names that begin with M and U, also with an accent, in every batch.
  kfgr_perstbfilter_t mu{anna_, 2, {}, {}};
  put(mu.name, "mu");
  page = next(kfgr__vs_perstbentrysearch_begin(mu).value, 12);
  ASSERT_EQ(page.value.count, 12u);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_NE(text(page.value.entries[i].firstname), "Maier");
  page = next(page.value.cookie, 12);
  EXPECT_EQ(page.value.count, 3u);
  EXPECT_EQ(next(page.value.cookie, 12).value.count, 0u);

  // A user without entries: an empty result.
  kfgr_perstbfilter_t admin{admin_, 0, {}, {}};
  EXPECT_EQ(next(kfgr__vs_perstbentrysearch_begin(admin).value, 5).value.count, 0u);
  EXPECT_EQ(kfgr__vs_perstbentrysearch_end(c).ok, 1u);
}

TEST_F(PersonalBook, SearchRefusesBadFiltersAndForgedCookies) {
  kfgr_perstbfilter_t none{0, 0, {}, {}};
  EXPECT_EQ(code(kfgr__vs_perstbentrysearch_begin(none)), 12u);
  kfgr_perstbfilter_t mode{anna_, 1, {}, {}};
  EXPECT_EQ(code(kfgr__vs_perstbentrysearch_begin(mode)), 12u);

  kfgr_perstbfilter_t good{anna_, 0, {}, {}};
  auto begin = kfgr__vs_perstbentrysearch_begin(good);
  ASSERT_EQ(begin.ok, 1u);
  kfgr_perstbcursor_t base;
  std::memcpy(&base, begin.value.cookie.cookie_val, sizeof(base));
  auto with = [](kfgr_perstbcursor_t cur, void (*change)(kfgr_perstbcursor_t&)) {
    change(cur);
    return cur;
  };
  struct Case {
    const char* what;
    kfgr_perstbcursor_t cur;
    u_int length;
  };
  const Case cases[] = {
      {"short", base, 39},
      {"long", base, 41},
      {"start flag", with(base, [](kfgr_perstbcursor_t& c) { c.start = 7; }), 40},
      {"end flag", with(base, [](kfgr_perstbcursor_t& c) { c.end = 2; }), 40},
      {"user 0", with(base, [](kfgr_perstbcursor_t& c) { c.filter.uid = 0; }), 40},
      {"mode", with(base, [](kfgr_perstbcursor_t& c) { c.filter.mode = 9; }), 40},
      {"name", with(base, [](kfgr_perstbcursor_t& c) { std::memset(c.filter.name, 'x', 17); }), 40},
      {"continued without a position", with(base, [](kfgr_perstbcursor_t& c) { c.start = 0; }), 40},
  };
  for (const Case& c : cases) {
    uint8_t bytes[48] = {};
    std::memcpy(bytes, &c.cur, sizeof(c.cur));
    vs_cookie_t cookie{};
    cookie.cookie.cookie_len = c.length;
    cookie.cookie.cookie_val = reinterpret_cast<char*>(bytes);
    EXPECT_EQ(code(kfgr__vs_perstbentrysearch_next(cookie, 5)), 27u) << c.what;
  }
  vs_cookie_t null{};
  EXPECT_EQ(code(kfgr__vs_perstbentrysearch_next(null, 5)), 27u);
  // A well-formed cookie of a user that does not exist.
  kfgr_perstbcursor_t ghost = with(base, [](kfgr_perstbcursor_t& c) { c.filter.uid = 4242; });
  vs_cookie_t cookie{};
  cookie.cookie.cookie_len = 40;
  cookie.cookie.cookie_val = reinterpret_cast<char*>(&ghost);
  EXPECT_EQ(code(kfgr__vs_perstbentrysearch_next(cookie, 5)), 12u);
}

}  // namespace

namespace {

TEST_F(PersonalBook, DeletingAUserTakesItsEntriesAlong) {
  uint32_t a = create(entry(anna_, "One"));
  create(entry(anna_, "Two"));
  uint32_t b = create(entry(bert_, "Kept"));
  ASSERT_EQ(system_count(), 3u);
  ASSERT_EQ(code(kfgr__vs_user_delete2(admin_, anna_)), 0u);
  EXPECT_EQ(code(kfgr__vs_perstbentryinfo_get(a)), 12u);
  EXPECT_EQ(code(kfgr__vs_perstbentryinfo_get(b)), 0u);
  EXPECT_EQ(system_count(), 1u);
  Census c = census();
  EXPECT_EQ(records(c, DBX__R09102_TB_ENTRY), 1);
}

// A search keeps answering for its user only: his deletion between two batches, or a filter
// that passes none of his entries, tells a missing user (12) from an empty result.
TEST_F(PersonalBook, SearchNoticesItsUserGoneBetweenBatches) {
  for (int i = 0; i < 3; ++i) create(entry(anna_, "Anna"));
  create(entry(bert_, "Bert"));
  kfgr_perstbfilter_t all{anna_, 0, {}, {}};
  auto page = kfgr__vs_perstbentrysearch_next(kfgr__vs_perstbentrysearch_begin(all).value, 2);
  ASSERT_EQ(page.value.count, 2u);
  std::vector<char> cookie(page.value.cookie.cookie.cookie_val,
                           page.value.cookie.cookie.cookie_val + page.value.cookie.cookie.cookie_len);
  vs_cookie_t c{};
  c.cookie.cookie_len = static_cast<u_int>(cookie.size());
  c.cookie.cookie_val = cookie.data();
  kfgr_perstbfilter_t none{anna_, 2, {}, {}};
  put(none.name, "zz");
  EXPECT_EQ(kfgr__vs_perstbentrysearch_next(kfgr__vs_perstbentrysearch_begin(none).value, 5).ok, 1u);
  ASSERT_EQ(code(kfgr__vs_user_delete2(admin_, anna_)), 0u);
  EXPECT_EQ(code(kfgr__vs_perstbentrysearch_next(c, 2)), 12u);
  EXPECT_EQ(code(kfgr__vs_perstbentrysearch_next(kfgr__vs_perstbentrysearch_begin(none).value, 5)), 12u);
  // The next user's entries are not taken for his.
  EXPECT_EQ(code(kfgr__vs_perstbentrysearch_next(kfgr__vs_perstbentrysearch_begin(all).value, 5)), 12u);
}

}  // namespace

// An entry for a user without a readable record (never made, or deleted) is refused, and nothing
// of it is written.
TEST_F(PersonalBook, AnEntryForAUserWithoutARecordIsRefused) {
  const uint32_t gone = make(admin_, "gone", group_);
  ASSERT_NE(gone, 0u);
  ASSERT_EQ(kfgr__vs_user_delete2(admin_, gone).ok, 1u);
  const auto before = census();
  for (uint32_t uid : {gone, 0x7FFFFFu}) {
    SCOPED_TRACE(uid);
    auto r = kfgr__vs_perstbentry_create(entry(uid, "Nobody"));
    EXPECT_EQ(r.ok, 0u);
    EXPECT_NE(r.errorinfo.code, 0u);
    EXPECT_GE(check(1, entry(uid, "Nobody")), 1000u) << "the check answers a failure";
  }
  EXPECT_EQ(census(), before);
}
