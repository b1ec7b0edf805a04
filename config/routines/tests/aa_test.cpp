// Auto attendant: systems, menus, actions, routing and access lists, announcement files and the
// simulated audio calls, against a real database with the engine's auto-attendant service.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../applications/aa.h"
#include "dbv/recaccess.h"
#include "terminals_fixture.h"

namespace {

// Each test starts with a fresh module in slot 7 and one terminal numbered 201. The tests use that
// number as one already taken, as a valid charge account and as an internal destination. The
// helpers build records from the service defaults, so a test sets only the fields it is about.
class AutoAttendant : public TerminalsDatabase {
 protected:
  static constexpr uint8_t kSlot = 7;
  void SetUp() override {
    TerminalsDatabase::SetUp();
    module_ = add_module(kSlot, 1, {});
    auto t = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6));
    ASSERT_EQ(t.ok, 1u) << t.errorinfo.code;
  }
  void TearDown() override {
    // The clock is a global hook, so it is put back here even when a test stopped early; otherwise
    // a fixed second would leak into the next test.
    kfgr_aatt_clock_set(nullptr);
    TerminalsDatabase::TearDown();
  }

  template <size_t N>
  static void put(char (&to)[N], const char* text) {
    // The field is zeroed first so that no rest of a longer text stays behind. A text that fills
    // the field leaves no end mark, which is why names are read back below with an explicit length
    // of 16.
    std::memset(to, 0, N);
    std::memcpy(to, text, std::min(N, std::strlen(text)));
  }
  static void put(vs_tlnname_t& to, const char* text) { put(to.tlnname, text); }
  static void put(vs_filename_t& to, const char* text) { put(to.filename, text); }
  static void put(vs_tlnrnr_t& to, const char* text) {
    // A number field holds four characters without an end mark; a longer text is cut to its first
    // four.
    std::memset(to.tlnrnr, 0, 4);
    std::memcpy(to.tlnrnr, text, std::min<size_t>(4, std::strlen(text)));
  }
  // Some records keep ids as four plain bytes instead of the id type, and this pair of overloads
  // reads and writes those.
  static uint32_t id4(const uint8_t (&bytes)[4]) { return platform::get_u32(bytes, 0); }
  static void id4(uint8_t (&bytes)[4], uint32_t v) { platform::put_u32(bytes, 0, v); }

  vs_aattsysinfo2_t system(const char* name, const char* number) {
    vs_aattsysinfo2_t s = kfgr__vs_aattsysinfo2_default().value;
    s.bgid = id(module_);
    put(s.name, name);
    put(s.rnr, number);
    return s;
  }
  // A refusal is reported but does not stop the test, so a failed creation shows up first here and
  // then in the checks that use the returned id.
  uint32_t create_system(const char* name, const char* number) {
    auto r = kfgr__vs_aattsys_create2(system(name, number));
    EXPECT_EQ(r.ok, 1u) << name << ": " << r.errorinfo.code;
    return id_of(r.value.id);
  }
  vs_aattmenuinfo_t menu(const char* name) {
    vs_aattmenuinfo_t m = kfgr__vs_aattmenuinfo_default().value;
    m.bgid = id(module_);
    put(m.name, name);
    return m;
  }
  uint32_t create_menu(const char* name, const char* file = "") {
    vs_aattmenuinfo_t m = menu(name);
    put(m.ansage_fname, file);
    auto r = kfgr__vs_aattmenu_create(m);
    EXPECT_EQ(r.ok, 1u) << name << ": " << r.errorinfo.code;
    return id_of(r.value.id);
  }
  // The destination is written whatever the type is. PIN, time-outs and account keep their
  // defaults until a test changes them.
  vs_aattactinfo2_t action(const char* name, uint32_t type, const char* destination = "") {
    vs_aattactinfo2_t a = kfgr__vs_aattactinfo2_default().value;
    a.bgid = id(module_);
    put(a.name, name);
    a.aa_action_type = type;
    put(a.ziel_rnr, destination);
    return a;
  }
  uint32_t create_action(const vs_aattactinfo2_t& a) {
    auto r = kfgr__vs_aattact_create2(a);
    EXPECT_EQ(r.ok, 1u) << a.name.tlnname << ": " << r.errorinfo.code;
    return id_of(r.value.id);
  }
  uint32_t create_list(const char* name, uint32_t kind) {
    vs_aattevallistinfo_t l = kfgr__vs_aattevallistinfo_default(kind).value;
    l.bgid = id(module_);
    put(l.name, name);
    auto r = kfgr__vs_aattevallist_create(l);
    EXPECT_EQ(r.ok, 1u) << name << ": " << r.errorinfo.code;
    return id_of(r.value.id);
  }
  // Returns the whole result rather than an id, because many callers expect a refusal and compare
  // its code.
  kfgr_result_t<vs_aattevallistentryinfo_t> add_entry(uint32_t list, const char* source, const char* dest = "0301234",
                                                      const char* account = "") {
    vs_aattevallistentryinfo_t e = kfgr__vs_aattevallistentryinfo_default(id(list)).value;
    put(e.quelle, source);
    put(e.ziel, dest);
    put(e.gebuehrenkonto, account);
    return kfgr__vs_aattevallistentry_create(e);
  }
  // The hunt group of a number: its record, or an empty vector.
  std::vector<uint8_t> hunt_group(const char* number) {
    // Reads the hunt group straight from the database, past the service under test, so that the
    // tests see what was really stored. The five-byte key keeps an end mark behind a four-digit
    // number.
    std::vector<uint8_t> sas(DBX__R06001_SAS_GRP_SIZE);
    char key[5] = {};
    std::memcpy(key, number, std::strlen(number));
    if (dbv060__01_get_sas(key, sas.data(), client()) != 0) return {};
    return sas;
  }
  // Every page of a search through `next`, and the cookie it ran on.
  template <class T, class Next>
  std::vector<T> all(vs_cookie_t cookie, Next next, std::vector<uint32_t>* pages = nullptr) {
    // Asks for 50 records each time although a page holds at most ten, which also checks that the
    // service caps the request. An empty page ends the loop and is not added to the page counts.
    std::vector<T> out;
    for (int page = 0;; ++page) {
      if (page == 10000) {  // a search whose pages never end fails here, not by the runner's time-out
        ADD_FAILURE() << "the search did not end within 10000 pages";
        break;
      }
      auto r = next(cookie, 50);
      EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
      if (!r.ok || r.value.count == 0) break;
      EXPECT_LE(r.value.count, 10u);
      if (pages) pages->push_back(r.value.count);
      out.insert(out.end(), r.value.list, r.value.list + r.value.count);
    }
    return out;
  }
  // A copy of a cookie's bytes, as a client keeps it.
  struct Cookie {
    std::vector<char> bytes;
    // Copying the bytes keeps the cookie usable after later calls and lets a test alter one copy
    // without touching another.
    explicit Cookie(const vs_cookie_t& c) : bytes(c.cookie.cookie_val, c.cookie.cookie_val + c.cookie.cookie_len) {}
    // The returned cookie points into this object, so the object must outlive the call that uses
    // it.
    vs_cookie_t get() {
      vs_cookie_t c{};
      c.cookie.cookie_len = static_cast<u_int>(bytes.size());
      c.cookie.cookie_val = bytes.data();
      return c;
    }
  };

  uint32_t module_ = 0;
};

// ---- systems -------------------------------------------------------------------------------------

TEST_F(AutoAttendant, SystemIsItsRecordAndAnApplicationHuntGroupBarredWhileInactive) {
  // The default must already be active and carry a number, since the helpers build on it.
  auto def = kfgr__vs_aattsysinfo2_default();
  ASSERT_EQ(def.ok, 1u);
  EXPECT_EQ(def.value.active, vs_bool_true);
  EXPECT_NE(def.value.rnr.tlnrnr[0], 0);

  vs_aattsysinfo2_t s = system("Reception", "750");
  s.active = vs_bool_false;
  // 120 is the highest delay accepted; the refusal test below shows 121 answered with 385.
  s.verz_bis_melden = 120;
  put(s.ansage_fname, "Welcome");
  // No menu with this id exists. The system is stored all the same and gives the id back
  // unchanged.
  id4(s.menu_id, 4711);
  auto made = kfgr__vs_aattsys_create2(s);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  auto got = kfgr__vs_aattsysinfo2_get(made.value.id);
  ASSERT_EQ(got.ok, 1u);
  // The name field is 16 bytes wide and need not end in a zero; building a string of that length
  // and taking c_str cuts it at the first zero.
  EXPECT_STREQ(std::string(got.value.name.tlnname, 16).c_str(), "Reception");
  EXPECT_EQ(std::string(got.value.rnr.tlnrnr, 3), "750");
  EXPECT_EQ(got.value.verz_bis_melden, 120u);
  EXPECT_STREQ(got.value.ansage_fname.filename, "Welcome");
  EXPECT_EQ(id4(got.value.menu_id), 4711u);
  EXPECT_EQ(got.value.active, vs_bool_false);
  auto sas = hunt_group("750");
  ASSERT_FALSE(sas.empty());
  // An inactive system still has its hunt group, but with the barring mark set to 1.
  EXPECT_EQ(sas[DBX__A06001_APPL_SPERR_OFFSET], 1u);

  // Activation lifts the barring; renumbering moves the hunt group.
  vs_aattsysinfo2_t change = got.value;
  // The change starts from the record read back, so it carries the system's id and differs in
  // state, number and name.
  change.active = vs_bool_true;
  put(change.rnr, "751");
  put(change.name, "Front desk");
  auto set = kfgr__vs_aattsysinfo2_set(change);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(std::string(set.value.rnr.tlnrnr, 3), "751");
  // The old number must be gone as well as the new one present; otherwise 750 would stay occupied.
  EXPECT_TRUE(hunt_group("750").empty());
  ASSERT_FALSE(hunt_group("751").empty());
  EXPECT_EQ(hunt_group("751")[DBX__A06001_APPL_SPERR_OFFSET], 0u);

  // A second system on the module shares the application terminals; deleting one keeps the other.
  const uint32_t second = create_system("Night", "752");
  ASSERT_EQ(kfgr__vs_aattsys_delete(made.value.id).ok, 1u);
  // The deleted system takes its own hunt group with it, and a later read answers 11, while the
  // second system remains readable on the same module.
  EXPECT_TRUE(hunt_group("751").empty());
  EXPECT_EQ(kfgr__vs_aattsysinfo2_get(made.value.id).errorinfo.code, 11u);
  EXPECT_EQ(kfgr__vs_aattsysinfo2_get(id(second)).ok, 1u);
  ASSERT_EQ(kfgr__vs_aattsys_delete(id(second)).ok, 1u);
  EXPECT_TRUE(hunt_group("752").empty());
}

TEST_F(AutoAttendant, SystemRefusalsWriteNothing) {
  create_system("Reception", "750");
  // Taken after the first system exists, so the comparison at the end covers the refused calls
  // alone.
  const Census before = census();
  struct Case {
    const char *name, *number;
    uint32_t delay, code;
    bool other_module;
  };
  // Each case has one fault, so its code can be tied to one check: 377 empty name, 379 name in
  // use, 380 empty number, 381 a number with a letter, 382 number in use, 385 delay above 120, 11
  // unknown module. Number 750 is taken by a system and 201 by a terminal.
  const Case cases[] = {
      {"", "760", 0, 377, false},          {"Reception", "760", 0, 379, false}, {"Other", "", 0, 380, false},
      {"Other", "7a", 0, 381, false},      {"Other", "750", 0, 382, false},     {"Other", "201", 0, 382, false},
      {"Other", "760", 121, 385, false},   {"Other", "760", 0, 11, true},
  };
  for (const Case& c : cases) {
    vs_aattsysinfo2_t s = system(c.name, c.number);
    s.verz_bis_melden = c.delay;
    if (c.other_module) s.bgid = id(999999);
    auto r = kfgr__vs_aattsys_create2(s);
    EXPECT_EQ(r.ok, 0u) << c.name << "/" << c.number;
    EXPECT_EQ(r.errorinfo.code, c.code) << c.name << "/" << c.number;
  }
  // One comparison after the loop is enough: a record left behind by an earlier case would still
  // be there.
  EXPECT_EQ(census(), before);
}

TEST_F(AutoAttendant, SystemSetChecksBeforeItWritesAnything) {
  const uint32_t sys = create_system("Reception", "750");
  create_system("Night", "752");
  vs_aattsysinfo2_t stored = kfgr__vs_aattsysinfo2_get(id(sys)).value;
  const Census before = census();

  vs_aattsysinfo2_t moved = stored;
  // A system cannot move to another module, and the attempt is refused with 12 even when the rest
  // of the record is unchanged.
  moved.bgid = id(digital_id_);  // nothing else changed
  EXPECT_EQ(kfgr__vs_aattsysinfo2_set(moved).errorinfo.code, 12u);
  vs_aattsysinfo2_t taken = stored;
  put(taken.name, "Night");
  EXPECT_EQ(kfgr__vs_aattsysinfo2_set(taken).errorinfo.code, 379u);
  vs_aattsysinfo2_t late = stored;
  // Name and delay change in one call. If the name were written before the delay was checked, the
  // refusal with 385 would leave a half-changed system.
  put(late.name, "Renamed");  // the rename comes before the failing delay check
  late.verz_bis_melden = 121;
  EXPECT_EQ(kfgr__vs_aattsysinfo2_set(late).errorinfo.code, 385u);
  vs_aattsysinfo2_t number = stored;
  put(number.rnr, "752");
  EXPECT_EQ(kfgr__vs_aattsysinfo2_set(number).errorinfo.code, 382u);
  EXPECT_EQ(census(), before);
  // Reads the name back as well, to show that the refused rename to "Renamed" never reached the
  // record.
  EXPECT_STREQ(std::string(kfgr__vs_aattsysinfo2_get(id(sys)).value.name.tlnname, 16).c_str(), "Reception");
}

TEST_F(AutoAttendant, SystemSearchSortsByNamePagesByTenAndSkipsSystemsWithoutHuntGroup) {
  std::vector<uint32_t> ids;
  // Created from 12 down to 1, so creation order is the reverse of name order and an unsorted
  // search would fail. The two-digit names make text order equal number order.
  for (int i = 12; i >= 1; --i) {
    char name[32], number[32];
    std::snprintf(name, sizeof name, "Sys%02d", i);
    std::snprintf(number, sizeof number, "7%02d", i);
    ids.push_back(create_system(name, number));
  }
  uint32_t cut = ids.front();  // "Sys12" loses its hunt group
  // Cuts the link to the hunt group directly in the database, leaving a system record without one.
  // Reading that system then answers 11.
  ASSERT_EQ(dbv067__01_disc_aa_sys_sas(&cut, client()), 0u);
  EXPECT_EQ(kfgr__vs_aattsysinfo2_get(id(cut)).errorinfo.code, 11u);

  auto begin = kfgr__vs_aattsyssearch_begin(id(module_));
  ASSERT_EQ(begin.ok, 1u);
  Cookie cookie(begin.value);
  std::vector<uint32_t> pages;
  auto found = all<vs_aattsysinfo2_t>(cookie.get(), kfgr__vs_aattsyssearch_next2, &pages);
  // Eleven of the twelve systems remain, which gives one full page of ten and one of one.
  EXPECT_EQ(pages, (std::vector<uint32_t>{10, 1}));
  ASSERT_EQ(found.size(), 11u);
  for (size_t i = 0; i < found.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Sys%02d", static_cast<int>(i + 1));
    EXPECT_STREQ(std::string(found[i].name.tlnname, 16).c_str(), name);
  }
  EXPECT_EQ(kfgr__vs_aattsyssearch_end(cookie.get()).ok, 1u);
}

TEST_F(AutoAttendant, ForgedEndedAndForeignCookiesAnswerTheInvalidCookieStatus) {
  create_system("Reception", "750");
  Cookie systems(kfgr__vs_aattsyssearch_begin(id(module_)).value);
  Cookie menus(kfgr__vs_aattmenusearch_begin(id(module_)).value);
  Cookie forged = systems;
  // The handle sits at byte 4 of the cookie; the first bytes are left alone, so this copy differs
  // from the valid one in the handle only.
  platform::put_u32(forged.bytes.data(), 4, 0xFFFFFFF0u);  // a handle never handed out
  Cookie wrong_kind = systems;
  // The first byte tells the kind of search. Here the handle stays valid and the kind is changed.
  wrong_kind.bytes[0] = 12;
  Cookie shortened = systems;
  // Four bytes end just before the handle.
  shortened.bytes.resize(4);
  // The menu cookie joins the three altered ones because it is valid for another search, and the
  // system search must still refuse it.
  for (Cookie* c : {&forged, &wrong_kind, &shortened, &menus}) {
    auto r = kfgr__vs_aattsyssearch_next2(c->get(), 5);
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.errorinfo.code, 19u);
  }
  // The refused calls must not have disturbed the real search, which still delivers its one
  // system.
  EXPECT_EQ(kfgr__vs_aattsyssearch_next2(systems.get(), 5).value.count, 1u);
  ASSERT_EQ(kfgr__vs_aattsyssearch_end(systems.get()).ok, 1u);
  // After the end the same bytes are worthless: both another page and a second end answer 19.
  EXPECT_EQ(kfgr__vs_aattsyssearch_next2(systems.get(), 5).errorinfo.code, 19u);
  EXPECT_EQ(kfgr__vs_aattsyssearch_end(systems.get()).errorinfo.code, 19u);
  EXPECT_EQ(kfgr__vs_aattsearch_next(menus.get(), 5).errorinfo.code, 19u);
  EXPECT_EQ(kfgr__vs_aattaudsearch_next(forged.get(), 5).errorinfo.code, 19u);
  // The menu cookie was refused by two other searches and still ends normally, so a refusal does
  // not close the search it belongs to.
  EXPECT_EQ(kfgr__vs_aattmenusearch_end(menus.get()).ok, 1u);
}

TEST_F(AutoAttendant, OverviewListsTheModulesOfTheControlSectionsAndInfoHidesTheId) {
  Cookie c(kfgr__vs_aattsearch_begin().value);
  std::vector<vs_aattinfo_t> modules;
  // The guard limits a faulty search to 20 pages. This loop is written out because the list and
  // its count have other names here than the helper expects.
  for (int guard = 0; guard < 20; ++guard) {
    auto r = kfgr__vs_aattsearch_next(c.get(), 50);
    ASSERT_EQ(r.ok, 1u);
    ASSERT_LE(r.value.n, 10u);
    if (r.value.n == 0) break;
    modules.insert(modules.end(), r.value.aattinfolist.vs_aattinfolist_t_val,
                   r.value.aattinfolist.vs_aattinfolist_t_val + r.value.n);
  }
  EXPECT_FALSE(modules.empty());
  // Requiring strictly rising values proves order and uniqueness at once. Frame and slot combine
  // to one number: frame 1 and slot 7 give 263.
  for (size_t i = 1; i < modules.size(); ++i)  // each once, in address order
    EXPECT_LT(modules[i - 1].f * 256 + modules[i - 1].s, modules[i].f * 256 + modules[i].s);
  EXPECT_EQ(kfgr__vs_aattsearch_end(c.get()).ok, 1u);

  auto info = kfgr__vs_aattinfo_get(id(module_));
  ASSERT_EQ(info.ok, 1u);
  // The module was found by its id, yet the id in the answer must be 0.
  EXPECT_EQ(id_of(info.value.id), 0u);
  EXPECT_EQ(info.value.f, 1u);
  EXPECT_EQ(info.value.s, kSlot);
  EXPECT_EQ(kfgr__vs_aattinfo_get(id(999999)).errorinfo.code, 11u);
}

// ---- menus and actions ---------------------------------------------------------------------------

TEST_F(AutoAttendant, ActionChecks) {
  // A null pin switches the PIN off, while an empty one leaves it on with no code. That separates
  // "no PIN wanted" from the refusal 393. The case name is also the action's name, so it must
  // differ from row to row.
  struct Case {
    const char* what;
    uint32_t type;
    const char *dest, *pin, *account;
    uint32_t dial_timeout, pin_timeout;
    bool announce;
    uint32_t code;  // 0 accepted
  };
  const Case cases[] = {
      {"pin4", 1, "", "1234", "", 0, 10, false, 0},
      {"pin10", 1, "", "12345*#890", "", 0, 10, false, 0},
      {"pin3", 1, "", "123", "", 0, 10, false, 394},
      {"pin11", 1, "", "12345678901", "", 0, 10, false, 394},
      {"pinletter", 1, "", "12a4", "", 0, 10, false, 394},
      {"pinempty", 1, "", "", "", 0, 10, false, 393},
      {"pintimeout", 1, "", "1234", "", 0, 121, false, 395},
      {"type8", 8, "", nullptr, "", 0, 0, false, 0},
      {"type6nodest", 6, "", nullptr, "", 0, 0, false, 387},
      {"type6baddest", 6, "12x", nullptr, "", 0, 0, false, 388},
      {"type7external", 7, "0301234", nullptr, "", 0, 0, false, 388},
      {"type7box", 7, "201", nullptr, "", 0, 0, false, 0},
      {"type9timeout", 9, "", nullptr, "", 121, 0, false, 392},
      {"type9account", 9, "", nullptr, "1x", 120, 0, false, 431},
      {"type1account", 1, "", nullptr, "1x", 0, 0, false, 0},  // stored unchecked
      {"noannounce", 1, "", nullptr, "", 0, 0, true, 384},
      {"type0", 0, "", nullptr, "", 0, 0, false, 12},
      {"type12", 12, "", nullptr, "", 0, 0, false, 12},
  };
  for (const Case& c : cases) {
    // The rows show the limits: a PIN has 4 to 10 characters from digits, * and #, and both
    // time-outs end at 120. A destination is required for type 6, and type 7 refuses the external
    // number but takes 201. The account is checked for type 9 and not for type 1.
    vs_aattactinfo2_t a = action(c.what, c.type, c.dest);
    a.pin_aktiv = c.pin ? vs_bool_true : vs_bool_false;
    if (c.pin) put(a.pin_code, c.pin);
    a.pin_timeout = c.pin_timeout;
    a.durchwahl_timeout = c.dial_timeout;
    put(a.gebuehrenkonto, c.account);
    // The one case that asks for an announcement names no file, and that is what 384 reports.
    a.vorher_ansagen = c.announce ? vs_bool_true : vs_bool_false;
    auto r = kfgr__vs_aattact_create2(a);
    // Folds success into code 0, so accepted and refused cases share one comparison.
    EXPECT_EQ(r.ok ? 0u : r.errorinfo.code, c.code) << c.what;
  }
  // The name is unique on the module.
  EXPECT_EQ(kfgr__vs_aattact_create2(action("pin4", 1)).errorinfo.code, 379u);
  EXPECT_EQ(kfgr__vs_aattact_create2(action("", 1)).errorinfo.code, 377u);
}

TEST_F(AutoAttendant, MenuAndActionRoundTripsAndStoredOddValues) {
  vs_aattmenuinfo_t m = menu("Main");
  // The refused menu must not reserve its name: the next call creates "Main" without trouble, and
  // only the one after that is a duplicate.
  m.timeout2action = 121;
  EXPECT_EQ(kfgr__vs_aattmenu_create(m).errorinfo.code, 386u);
  const uint32_t menu_id = create_menu("Main", "Intro");
  EXPECT_EQ(kfgr__vs_aattmenu_create(menu("Main")).errorinfo.code, 379u);
  vs_aattmenuinfo_t stored = kfgr__vs_aattmenuinfo_get(id(menu_id)).value;
  EXPECT_STREQ(stored.ansage_fname.filename, "Intro");
  // No action 77 exists. The menu stores the reference unchecked and gives it back.
  stored.actions_spec[13] = id(77);
  auto set = kfgr__vs_aattmenuinfo_set(stored);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(id_of(kfgr__vs_aattmenuinfo_get(id(menu_id)).value.actions_spec[13]), 77u);
  stored.bgid = id(digital_id_);
  EXPECT_EQ(kfgr__vs_aattmenuinfo_set(stored).errorinfo.code, 12u);

  vs_aattactinfo2_t a = action("Call", 6, "0301234");
  put(a.gebuehrenkonto, "201");
  const uint32_t act = create_action(a);
  auto got = kfgr__vs_aattactinfo2_get(id(act));
  ASSERT_EQ(got.ok, 1u);
  EXPECT_STREQ(got.value.ziel_rnr, "0301234");
  EXPECT_STREQ(got.value.gebuehrenkonto, "201");
  uint32_t key = act;
  uint8_t odd = 12;
  // Writes type 12 directly into the database, past the check that would refuse it. Reading the
  // action must then show type 0 instead of the stored value.
  ASSERT_EQ(dbv067__03_set_aa_action_type(&key, &odd, client()), 0u);
  EXPECT_EQ(kfgr__vs_aattactinfo2_get(id(act)).value.aa_action_type, 0u);
  // A set with a failing check changes nothing.
  vs_aattactinfo2_t change = kfgr__vs_aattactinfo2_get(id(act)).value;
  // The new name is valid and the missing destination is not, so the call must fail with 387 and
  // leave the name "Call" in place.
  change.aa_action_type = 6;
  put(change.name, "Renamed");
  put(change.ziel_rnr, "");
  EXPECT_EQ(kfgr__vs_aattactinfo2_set(change).errorinfo.code, 387u);
  EXPECT_STREQ(std::string(kfgr__vs_aattactinfo2_get(id(act)).value.name.tlnname, 16).c_str(), "Call");
  // With the destination filled in, the same change goes through, and type 6 replaces the odd
  // stored value.
  put(change.ziel_rnr, "0309");
  ASSERT_EQ(kfgr__vs_aattactinfo2_set(change).ok, 1u);
  EXPECT_EQ(kfgr__vs_aattactinfo2_get(id(act)).value.aa_action_type, 6u);
}

TEST_F(AutoAttendant, DeletingAMenuOrActionClearsEveryReferenceToIt) {
  // Builds a small net. The system and action "Go" point to the main menu, "Then" points to "Go"
  // and to the other menu, and the other menu holds "Go" at places 0 and 12 and "Then" at 5. Each
  // deletion must clear what points at its target and leave the rest.
  const uint32_t main_menu = create_menu("Main"), other_menu = create_menu("Other");
  vs_aattsysinfo2_t s = system("Reception", "750");
  id4(s.menu_id, main_menu);
  const uint32_t sys = id_of(kfgr__vs_aattsys_create2(s).value.id);
  vs_aattactinfo2_t go = action("Go", 1);
  go.next_menu_id = id(main_menu);
  const uint32_t go_id = create_action(go);
  vs_aattactinfo2_t then = action("Then", 11);
  then.next_action_id = id(go_id);
  then.next_menu_id = id(other_menu);
  const uint32_t then_id = create_action(then);
  vs_aattmenuinfo_t other = kfgr__vs_aattmenuinfo_get(id(other_menu)).value;
  other.actions_spec[0] = id(go_id);
  other.actions_spec[5] = id(then_id);
  other.actions_spec[12] = id(go_id);
  ASSERT_EQ(kfgr__vs_aattmenuinfo_set(other).ok, 1u);

  ASSERT_EQ(kfgr__vs_aattmenu_delete(id(main_menu)).ok, 1u);
  EXPECT_EQ(kfgr__vs_aattmenuinfo_get(id(main_menu)).errorinfo.code, 11u);
  EXPECT_EQ(id4(kfgr__vs_aattsysinfo2_get(id(sys)).value.menu_id), 0u);
  EXPECT_EQ(id_of(kfgr__vs_aattactinfo2_get(id(go_id)).value.next_menu_id), 0u);
  // This action points to the other menu, so the deletion must not touch it.
  EXPECT_EQ(id_of(kfgr__vs_aattactinfo2_get(id(then_id)).value.next_menu_id), other_menu);

  ASSERT_EQ(kfgr__vs_aattact_delete(id(go_id)).ok, 1u);
  const vs_aattmenuinfo_t after = kfgr__vs_aattmenuinfo_get(id(other_menu)).value;
  // "Go" stood in the menu twice, so clearing must not stop at the first match; "Then" between the
  // two stays.
  EXPECT_EQ(id_of(after.actions_spec[0]), 0u);
  EXPECT_EQ(id_of(after.actions_spec[5]), then_id);
  EXPECT_EQ(id_of(after.actions_spec[12]), 0u);
  EXPECT_EQ(id_of(kfgr__vs_aattactinfo2_get(id(then_id)).value.next_action_id), 0u);
  // A second deletion of the same menu finds nothing and answers 11.
  EXPECT_EQ(kfgr__vs_aattmenu_delete(id(main_menu)).errorinfo.code, 11u);
}

TEST_F(AutoAttendant, MenuAndActionSearchesSortByName) {
  // The names are created out of order, so the sorted result cannot come from the order of
  // creation.
  for (const char* n : {"Charlie", "Alpha", "Bravo"}) create_menu(n);
  for (const char* n : {"Zulu", "Yankee"}) create_action(action(n, 10));
  Cookie menus(kfgr__vs_aattmenusearch_begin(id(module_)).value);
  auto found = all<vs_aattmenuinfo_t>(menus.get(), kfgr__vs_aattmenusearch_next);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_STREQ(std::string(found[0].name.tlnname, 16).c_str(), "Alpha");
  EXPECT_STREQ(std::string(found[2].name.tlnname, 16).c_str(), "Charlie");
  Cookie actions(kfgr__vs_aattactsearch_begin(id(module_)).value);
  auto acts = all<vs_aattactinfo2_t>(actions.get(), kfgr__vs_aattactsearch_next2);
  ASSERT_EQ(acts.size(), 2u);
  EXPECT_STREQ(std::string(acts[0].name.tlnname, 16).c_str(), "Yankee");
  EXPECT_EQ(kfgr__vs_aattmenusearch_end(menus.get()).ok, 1u);
  EXPECT_EQ(kfgr__vs_aattactsearch_end(actions.get()).ok, 1u);
}

// ---- routing and access lists --------------------------------------------------------------------

TEST_F(AutoAttendant, EntriesSortMostSpecificPatternFirst) {
  const uint32_t list = create_list("Callers", 1);
  for (const char* q : {"12*", "12", "12?", "1234", "121", "2"}) ASSERT_EQ(add_entry(list, q).ok, 1u) << q;
  Cookie c(kfgr__vs_aattevallistentrysearch_begin(id(list)).value);
  auto entries = all<vs_aattevallistentryinfo_t>(c.get(), kfgr__vs_aattevallistentrysearch_next);
  std::vector<std::string> order;
  for (const auto& e : entries) order.emplace_back(e.quelle);
  // Position by position, a digit comes before ?, that before *, and that before the end of the
  // pattern. Plain text order would put "12" first and "12?" after "1234". Length alone does not
  // decide either, since "121" precedes "1234".
  EXPECT_EQ(order, (std::vector<std::string>{"121", "1234", "12?", "12*", "12", "2"}));
  EXPECT_EQ(id_of(entries[0].listid), list);
  EXPECT_EQ(kfgr__vs_aattevallistentrysearch_end(c.get()).ok, 1u);
}

TEST_F(AutoAttendant, AnEntryGoneSinceBeginIsReportedWithoutDroppingTheOthers) {
  const uint32_t list = create_list("Callers", 1);
  std::vector<uint32_t> ids;
  for (const char* q : {"3", "1", "2"}) ids.push_back(id_of(add_entry(list, q).value.id));
  Cookie c(kfgr__vs_aattevallistentrysearch_begin(id(list)).value);
  // The entry goes after the search has begun, while the search still counts on it. In sorted
  // order it lies between "1" and "3".
  ASSERT_EQ(kfgr__vs_aattevallistentry_delete(id(ids[2])).ok, 1u);  // "2"
  auto first = kfgr__vs_aattevallistentrysearch_next(c.get(), 10);
  ASSERT_EQ(first.ok, 1u);
  // The page stops in front of the missing entry although ten were asked for. The next call
  // reports the gap with 11, and the one after continues with "3". The paging helper would stop at
  // that error, so the calls are made one by one.
  ASSERT_EQ(first.value.count, 1u);
  EXPECT_STREQ(first.value.list[0].quelle, "1");
  EXPECT_EQ(kfgr__vs_aattevallistentrysearch_next(c.get(), 10).errorinfo.code, 11u);
  auto rest = kfgr__vs_aattevallistentrysearch_next(c.get(), 10);
  ASSERT_EQ(rest.ok, 1u);
  ASSERT_EQ(rest.value.count, 1u);
  EXPECT_STREQ(rest.value.list[0].quelle, "3");
  EXPECT_EQ(kfgr__vs_aattevallistentrysearch_next(c.get(), 10).value.count, 0u);
}

TEST_F(AutoAttendant, ListSearchSortsByNameAndANewBeginTakesItsHolderOver) {
  for (const char* n : {"Gamma", "Alpha", "Beta"}) create_list(n, 2);
  // A list of the other kind on the same module must not appear among the three.
  create_list("Other kind", 1);
  EXPECT_EQ(kfgr__vs_aattevallistsearch_begin(id(module_), 3).errorinfo.code, 12u);
  Cookie old(kfgr__vs_aattevallistsearch_begin(id(module_), 2).value);
  Cookie c(kfgr__vs_aattevallistsearch_begin(id(module_), 2).value);
  // The second begin ends the first search, so the older cookie is refused although nobody closed
  // it.
  EXPECT_EQ(kfgr__vs_aattevallistsearch_next(old.get(), 10).errorinfo.code, 19u);
  auto lists = all<vs_aattevallistinfo_t>(c.get(), kfgr__vs_aattevallistsearch_next);
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_STREQ(lists[0].name, "Alpha");
  EXPECT_STREQ(lists[2].name, "Gamma");
  EXPECT_EQ(lists[1].listtyp, 2u);
  EXPECT_EQ(kfgr__vs_aattevallistsearch_end(c.get()).ok, 1u);
}

TEST_F(AutoAttendant, ListAndEntryChecks) {
  EXPECT_EQ(kfgr__vs_aattevallistinfo_default(3).ok, 0u);
  // The default for an unknown kind fails without a reason: ok is 0 and so is the code.
  EXPECT_EQ(kfgr__vs_aattevallistinfo_default(3).errorinfo.code, 0u);
  // Both lists may be called "Callers" because names are compared within one kind; the second
  // routing list of that name below is refused with 379.
  const uint32_t routing = create_list("Callers", 1), access = create_list("Callers", 2);  // names per kind
  vs_aattevallistinfo_t dup = kfgr__vs_aattevallistinfo_default(1).value;
  dup.bgid = id(module_);
  put(dup.name, "Callers");
  EXPECT_EQ(kfgr__vs_aattevallist_create(dup).errorinfo.code, 379u);
  put(dup.name, "");
  EXPECT_EQ(kfgr__vs_aattevallist_create(dup).errorinfo.code, 377u);
  // The name is still empty here, so the answer 12 instead of 377 shows that the kind is checked
  // before the name.
  dup.listtyp = 3;
  EXPECT_EQ(kfgr__vs_aattevallist_create(dup).errorinfo.code, 12u);

  struct Case {
    const char *source, *dest, *account;
    uint32_t code;
  };
  // The refusals follow the fields: 427 and 428 for an empty or malformed source, 429 and 430 for
  // the destination, 431 for the account. Source "12" is accepted at the end after failing three
  // times.
  const Case routing_cases[] = {
      {"", "030", "", 427},        {"12a", "030", "", 428}, {"12", "", "", 429},
      {"12", "03x", "", 430},      {"12", "030", "4999", 431},  // not a number of the system
      {"12", "030", "201", 0},     {"13", "030", "", 0},
  };
  for (const Case& c : routing_cases) {
    auto r = add_entry(routing, c.source, c.dest, c.account);
    EXPECT_EQ(r.ok ? 0u : r.errorinfo.code, c.code) << c.source << "/" << c.dest << "/" << c.account;
  }
  // An access entry needs no destination: none is set here and the entry is still accepted, where
  // a routing entry would answer 429.
  vs_aattevallistentryinfo_t e = kfgr__vs_aattevallistentryinfo_default(id(access)).value;
  put(e.quelle, "0*");
  e.callback_timeout = 121;
  EXPECT_EQ(kfgr__vs_aattevallistentry_create(e).errorinfo.code, 386u);
  e.callback_timeout = 120;
  e.callback = vs_bool_true;
  auto made = kfgr__vs_aattevallistentry_create(e);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  EXPECT_EQ(made.value.callback, vs_bool_true);
  EXPECT_EQ(made.value.ziel[0], 0);
  EXPECT_EQ(id_of(made.value.listid), access);
  EXPECT_EQ(kfgr__vs_aattevallistinfo_get(id(access)).value.listtyp, 2u);

  // Set: the entry stays in its list; an access entry's time-out is checked first.
  vs_aattevallistentryinfo_t change = made.value;
  change.callback_timeout = 121;
  // Both the time-out and the source are wrong now. The answer 386 rather than 427 shows which
  // check comes first.
  put(change.quelle, "");
  EXPECT_EQ(kfgr__vs_aattevallistentryinfo_set(change).errorinfo.code, 386u);
  change.callback_timeout = 10;
  put(change.quelle, "0?");
  // Naming another list is not an error, but it has no effect: the entry is still in the access
  // list afterwards.
  change.listid = id(routing);
  auto set = kfgr__vs_aattevallistentryinfo_set(change);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_STREQ(set.value.quelle, "0?");
  EXPECT_EQ(set.value.callback_timeout, 10u);
  EXPECT_EQ(id_of(set.value.listid), access);
  // An unknown list answers 12 here, not the 11 that reading a missing record gives.
  EXPECT_EQ(kfgr__vs_aattevallistentrysearch_begin(id(12345678)).errorinfo.code, 12u);
}

TEST_F(AutoAttendant, AListHoldsAHundredEntries) {
  const uint32_t list = create_list("Callers", 2);
  // The hundred sources 1000 to 1099 are all different, so the refusal that follows comes from the
  // number of entries and not from a duplicate.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(add_entry(list, std::to_string(1000 + i).c_str()).ok, 1u) << i;
  EXPECT_EQ(add_entry(list, "5").errorinfo.code, 14u);
}

TEST_F(AutoAttendant, DeletingAListTakesItsEntriesAndClearsTheSystemsReference) {
  const uint32_t routing = create_list("Callers", 1), access = create_list("Admitted", 2);
  // The entry's id is kept to show that deleting the list removes its entries too, not just the
  // list record.
  const uint32_t entry = id_of(add_entry(routing, "12").value.id);
  vs_aattsysinfo2_t s = system("Reception", "750");
  id4(s.routing_list_id, routing);
  id4(s.access_list_id, access);
  const uint32_t sys = id_of(kfgr__vs_aattsys_create2(s).value.id);
  ASSERT_EQ(kfgr__vs_aattevallist_delete(id(routing)).ok, 1u);
  EXPECT_EQ(kfgr__vs_aattevallistentryinfo_get(id(entry)).errorinfo.code, 11u);
  const vs_aattsysinfo2_t after = kfgr__vs_aattsysinfo2_get(id(sys)).value;
  // The system refers to both lists. The first deletion clears the routing reference and must
  // leave the access reference standing.
  EXPECT_EQ(id4(after.routing_list_id), 0u);
  EXPECT_EQ(id4(after.access_list_id), access);
  ASSERT_EQ(kfgr__vs_aattevallist_delete(id(access)).ok, 1u);
  EXPECT_EQ(id4(kfgr__vs_aattsysinfo2_get(id(sys)).value.access_list_id), 0u);
  EXPECT_EQ(kfgr__vs_aattevallist_delete(id(access)).errorinfo.code, 11u);
}

// ---- announcements and audio ---------------------------------------------------------------------

TEST_F(AutoAttendant, TwentyFilesAreListedAndRenamedWithTheReferencesFollowing) {
  EXPECT_EQ(kfgr__vs_aattaudsearch_begin(id(999999)).errorinfo.code, 11u);
  Cookie c(kfgr__vs_aattaudsearch_begin(id(module_)).value);
  std::vector<uint32_t> pages;
  auto files = all<vs_aattaudinfo_t>(c.get(), kfgr__vs_aattaudsearch_next, &pages);
  // Twenty files fill two pages exactly, so the end is recognised by an empty third page.
  EXPECT_EQ(pages, (std::vector<uint32_t>{10, 10}));
  ASSERT_EQ(files.size(), 20u);
  EXPECT_STREQ(files[0].filename.filename, "Ansage#1");
  EXPECT_STREQ(files[2].filename.filename, "Ansage%3");
  EXPECT_STREQ(files[19].filename.filename, "Ansage-20");
  EXPECT_EQ(files[0].filesize, 1205u);
  EXPECT_EQ(files[0].duration, 308u);
  EXPECT_EQ(kfgr__vs_aattaudsearch_end(c.get()).ok, 1u);

  // Each file is named by a system, a menu or an action; each rename carries into them.
  vs_aattsysinfo2_t s = system("Reception", "750");
  s.ansage_fname = files[0].filename;
  const uint32_t sys = id_of(kfgr__vs_aattsys_create2(s).value.id);
  std::vector<uint32_t> menus, actions;
  // File 0 goes to the system, files 1 to 9 to nine menus and files 10 to 19 to ten actions, so
  // each of the twenty names has exactly one user.
  for (size_t i = 1; i < 10; ++i) menus.push_back(create_menu(("M" + std::to_string(i)).c_str(), files[i].filename.filename));
  for (size_t i = 10; i < 20; ++i) {
    vs_aattactinfo2_t a = action(("A" + std::to_string(i)).c_str(), 5);
    a.ziel_fname = files[i].filename;
    actions.push_back(create_action(a));
  }
  // The names come from the copies taken during the search, so renaming a file does not change
  // what the loop still has to do.
  for (const auto& f : files) {
    vs_filename_t to{};
    put(to, ("New-" + std::string(f.filename.filename)).c_str());
    ASSERT_EQ(kfgr__vs_aattaud_rename(id(module_), f.filename, to).ok, 1u);
  }
  EXPECT_STREQ(kfgr__vs_aattsysinfo2_get(id(sys)).value.ansage_fname.filename, "New-Ansage#1");
  for (size_t i = 0; i < menus.size(); ++i)
    EXPECT_EQ(std::string(kfgr__vs_aattmenuinfo_get(id(menus[i])).value.ansage_fname.filename),
              "New-" + std::string(files[i + 1].filename.filename));
  for (size_t i = 0; i < actions.size(); ++i)
    EXPECT_EQ(std::string(kfgr__vs_aattactinfo2_get(id(actions[i])).value.ziel_fname.filename),
              "New-" + std::string(files[i + 10].filename.filename));

  // An empty old name renames nothing; a deleted file leaves no reference behind.
  vs_filename_t none{}, other{};
  put(other, "X");
  // The call succeeds although there is nothing to rename.
  EXPECT_EQ(kfgr__vs_aattaud_rename(id(module_), none, other).ok, 1u);
  vs_filename_t gone{};
  put(gone, "New-Ansage-20");
  ASSERT_EQ(kfgr__vs_aattaud_delete(id(module_), gone).ok, 1u);
  // Index 19 holds file number 20, the one just deleted, so the last action loses its reference.
  // The first action holds number 11 and keeps its renamed file.
  EXPECT_STREQ(kfgr__vs_aattactinfo2_get(id(actions.back())).value.ziel_fname.filename, "");
  EXPECT_STREQ(kfgr__vs_aattactinfo2_get(id(actions.front())).value.ziel_fname.filename, "New-Ansage-11");
  EXPECT_EQ(kfgr__vs_aattaud_delete(id(999999), gone).errorinfo.code, 11u);
}

// The hook takes a plain function, so the second it reports has to live outside the test.
uint32_t g_second = 0;
uint32_t fixed_second() { return g_second; }

TEST_F(AutoAttendant, SimulatedStatusesFollowTheSecondsOfTheClock) {
  kfgr_aatt_clock_set(fixed_second);
  // The pairs sit on both sides of each change: state 10 up to second 9, state 11 from 10 to 14,
  // state 12 from 15 to the end of the minute.
  const std::pair<uint32_t, uint32_t> connection[] = {{0, 10}, {9, 10}, {10, 11}, {14, 11}, {15, 12}, {59, 12}};
  for (auto [second, state] : connection) {
    g_second = second;
    auto r = kfgr__vs_aattaudconnstatus_get();
    EXPECT_EQ(r.value.state, state) << second;
    EXPECT_STREQ(r.value.connection, "4711");
  }
  // Play states change at seconds 20, 26, 36, 41 and 50. Seconds 19 and 50 both give 17, the state
  // outside the playing part of the minute.
  const std::pair<uint32_t, uint32_t> play[] = {{19, 17}, {20, 13}, {25, 13}, {26, 14}, {35, 14},
                                                {36, 15}, {40, 15}, {41, 16}, {49, 16}, {50, 17}};
  for (auto [second, state] : play) {
    g_second = second;
    auto r = kfgr__vs_aattaudplaystatus_get();
    EXPECT_EQ(r.value.state, state) << second;
    EXPECT_STREQ(r.value.filename.filename, "hallo");
  }
  // Although the call is simulated, the module must exist: an unknown id answers 11.
  EXPECT_EQ(kfgr__vs_aattaudconn_establish(0, id(999999), "").errorinfo.code, 11u);
  EXPECT_EQ(kfgr__vs_aattaudconn_establish(0, id(module_), "").ok, 1u);
}

}  // namespace
