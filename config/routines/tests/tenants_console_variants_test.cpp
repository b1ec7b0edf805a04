// Call variants that lead to operator consoles: a single console by its number and the tenant's
// console group, from databases with and without consoles made by the console routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kfgr/consoles.h"
#include "numbers_fixture.h"

namespace {

// Which consoles the tenant has: none, a console group, a group and a single (standby) console,
// or the single console alone (its group taken back).
enum class Consoles { kNone,
                      kGroup,
                      kGroupAndSingle,
                      kSingleOnly };

class ConsoleVariants : public NumbersDatabase {
 protected:
  void SetUp() override {
    NumbersDatabase::SetUp();
    upn_id_ = add_module(6, 10, {1, 2, 3, 4});
    grouped_ = phone(1, "201");
    single_ = phone(2, "202");
    plain_ = phone(3, "203");
    auto trunks = kfgr__vs_bndlidlist_get(static_cast<vs_xltgtyp_t>(0));
    ASSERT_EQ(trunks.ok, 1u);
    ASSERT_GE(trunks.value.vs_bndlidlist_t_len, 1u);
    trunk_ = trunks.value.vs_bndlidlist_t_val[0];
    uint8_t tenant_nr = 1;
    uint8_t firma[DBX__R07201_FIRMA_SIZE];
    ASSERT_EQ(dbv072__01_get_firma(&tenant_nr, firma, client()), 0u);
    active_ = firma[DBX__A07201_AKT_VTEL_ANRUVAR_OFFSET];
  }
  uint32_t phone(uint32_t annr, const char* number) {
    auto r = kfgr__vs_eg_create2(info(upn_id_, annr, 1, number, 6));
    EXPECT_EQ(r.ok, 1u) << number << ": " << r.errorinfo.code;
    return id_of(r.value.egid);
  }
  void console(const char* number, uint32_t kind) {
    auto d = kfgr__vs_vteldat_default(vs_vteldatinfo_t{});
    ASSERT_EQ(d.ok, 1u);
    vs_vteldatinfo_t in = d.value;
    in.vtelartmask = static_cast<vs_vtelart_t>(kind);
    std::memcpy(in.egrnr.tlnrnr, number, std::strlen(number));
    auto made = kfgr__vs_vteldat_create(in);
    ASSERT_EQ(made.ok, 1u) << number << ": " << made.errorinfo.code;
  }
  void prepare(Consoles s) {
    if (s == Consoles::kNone) return;
    console("201", VS_VTELART_GRUPPIERT);
    if (s == Consoles::kGroup) return;
    console("202", VS_VTELART_ERSATZ);
    if (s == Consoles::kGroupAndSingle) return;
    vs_vteldatinfo_t in{};
    platform::put_u32(in.egid.id, 0, grouped_);
    in.firmainfo.fanr = 1;
    in.vtelartmask = VS_VTELART_GRUPPIERT;
    auto erased = kfgr__vs_vteldat_erase(in);
    ASSERT_EQ(erased.ok, 1u) << erased.errorinfo.code;
  }

  vs_varianten_get_arg_t where(vs_anrufart_t type, bool trunk) const {
    return vs_varianten_get_arg_t{id(tenant_id_), trunk ? trunk_ : vs_id_t{}, type};
  }
  // The ten destinations stored now.
  std::vector<vs_anrufvarziel_t> read(vs_anrufart_t type, bool trunk) {
    auto got = kfgr__vs_varianten_get(where(type, trunk));
    EXPECT_EQ(got.ok, 1u) << got.errorinfo.code;
    EXPECT_EQ(got.value.vs_anrufvarziellist_t_len, 10u);
    return std::vector<vs_anrufvarziel_t>(got.value.vs_anrufvarziellist_t_val, got.value.vs_anrufvarziellist_t_val + 10);
  }
  kfgr_result_t<vs_bool_t> write(vs_anrufart_t type, bool trunk, std::vector<vs_anrufvarziel_t> list) {
    vs_varianten_set_arg_t a{};
    vs_varianten_get_arg_t w = where(type, trunk);
    a.firma = w.firma;
    a.bndlid = w.bndlid;
    a.anrufart = type;
    a.anrufvarziellist.vs_anrufvarziellist_t_len = 10;
    a.anrufvarziellist.vs_anrufvarziellist_t_val = list.data();
    return kfgr__vs_varianten_set(a);
  }
  // The stored list with variant v changed.
  kfgr_result_t<vs_bool_t> set_one(vs_anrufart_t type, bool trunk, uint8_t v, vs_anrufvarzielart_t kind,
                                   const char* number = "") {
    std::vector<vs_anrufvarziel_t> list = read(type, trunk);
    list[v] = dest(kind, number);
    return write(type, trunk, list);
  }
  static vs_anrufvarziel_t dest(vs_anrufvarzielart_t kind, const char* number) {
    vs_anrufvarziel_t d{};
    d.zielart = kind;
    std::memcpy(d.tlnrnr.tlnrnr, number, std::strlen(number));
    return d;
  }
  static std::string text(const vs_anrufvarziel_t& d) {
    return std::to_string(d.zielart) + ":" + std::string(d.tlnrnr.tlnrnr, strnlen(d.tlnrnr.tlnrnr, 4));
  }
  // The call-distribution entries, a count that tells entries made or dropped.
  int64_t entries() {
    Census c = census();
    return records(c, DBX__R07601_VTEL_ANRUFVERT);
  }
  // The key of a console that is a member of a console hunt group of a kind.
  uint32_t line_key(uint32_t egid, uint8_t group_kind) {
    uint8_t lines[40 * 104];
    uint32_t count = 0;
    EXPECT_EQ(kfgr_eg_line_keys_get(egid, lines, &count), 1u);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t m[250 * DBX__R06101_SAS_TLN_SIZE];
      uint32_t n = 0;
      EXPECT_EQ(kfgr_taste_sastln_list(lines + i * 104, m, &n), 1u);
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t sas_id = platform::get_u32(m, k * DBX__R06101_SAS_TLN_SIZE);
        uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
        EXPECT_EQ(dbv060__04_get_sas_by_id(&sas_id, sas, client()), 0u);
        if (sas[DBX__A06001_SAS_TYP_OFFSET] == group_kind)
          return platform::get_u32(lines + i * 104 + 8, DBX__A04101_ID_OFFSET);
      }
    }
    ADD_FAILURE() << "no key in a group of kind " << int(group_kind);
    return 0;
  }
  // The hunt group an entry leads to, directly or through the first hunt group of its key.
  uint32_t hunt_group(vs_anrufart_t type, bool trunk, uint8_t v) {
    uint8_t key[12] = {};
    platform::put_u32(key, 0, tenant_id_);
    if (trunk) {
      uint32_t trunk_id = id_of(trunk_);
      uint8_t b[DBX__R07001_BUENDEL_SIZE];
      EXPECT_EQ(dbv070__01_get_buendel_by_id(&trunk_id, b, client()), 0u);
      key[6] = b[DBX__A07001_BUENDEL_NR_OFFSET];
    }
    key[7] = v;
    key[8] = static_cast<uint8_t>(type);
    std::vector<uint8_t> div(656);
    if (dbv076__02_get_vav_ass_div(key, div.data(), client()) != 0) return 0;
    if (div[652] == 2) return platform::get_u32(div.data(), 288 + DBX__A06001_ID_OFFSET);
    if (div[652] != 1) return 0;
    uint8_t m[250 * DBX__R06101_SAS_TLN_SIZE];
    uint32_t n = 0;
    EXPECT_EQ(kfgr_taste_sastln_list(div.data() + 188 + DBX__A04101_RAHMENNR_OFFSET, m, &n), 1u);
    return n ? platform::get_u32(m, 0) : 0;
  }
  bool marked(uint32_t key_id) {
    uint8_t taste[DBX__R04101_TASTE_SIZE] = {};
    EXPECT_EQ(dbv041__01_get_taste_by_id(&key_id, taste, client()), 0u);
    return taste[DBX__A04101_ZUSTAND_OFFSET] & 0x10;
  }
  void mark_off(uint32_t key_id) {
    uint8_t off = 0;
    ASSERT_EQ(kfgr_taste_attr_set_all(DBX__A04101_ID, &key_id, DBX__A04101_ZUSTAND, &off), 0u);
  }

  uint32_t upn_id_ = 0, grouped_ = 0, single_ = 0, plain_ = 0;
  vs_id_t trunk_{};
  uint8_t active_ = 0;
};

// One destination set on a variant of a database as the console routines left it.
struct Case {
  const char* what;
  Consoles consoles;
  vs_anrufart_t type;
  bool trunk;
  vs_anrufvarzielart_t kind;
  const char* number;
  uint32_t status;   // 0: accepted
  const char* back;  // what the variant reads back as
};

class ConsoleDestination : public ConsoleVariants, public testing::WithParamInterface<Case> {};

// Accepted: the destination reads back, a second identical set changes nothing, and kind 1
// deletes it again. Refused: nothing is written.
TEST_P(ConsoleDestination, IsStoredReadBackAndDeletedOrRefused) {
  const Case& c = GetParam();
  prepare(c.consoles);
  const uint8_t v = 4;
  std::vector<vs_anrufvarziel_t> before = read(c.type, c.trunk);
  const int64_t stored = entries();
  auto set = set_one(c.type, c.trunk, v, c.kind, c.number);
  std::vector<vs_anrufvarziel_t> after = read(c.type, c.trunk);
  for (int i = 0; i < 10; ++i)
    if (i != v || c.status) EXPECT_EQ(text(after[i]), text(before[i])) << "variant " << i;
  if (c.status) {
    EXPECT_EQ(set.ok, 0u);
    EXPECT_EQ(set.errorinfo.code, c.status);
    EXPECT_EQ(entries(), stored);
    return;
  }
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(text(after[v]), c.back);
  EXPECT_EQ(entries(), stored + 1);
  auto again = write(c.type, c.trunk, after);
  ASSERT_EQ(again.ok, 1u) << again.errorinfo.code;
  EXPECT_EQ(entries(), stored + 1);
  EXPECT_EQ(text(read(c.type, c.trunk)[v]), c.back);
  ASSERT_EQ(set_one(c.type, c.trunk, v, VS_ANRUFVARZIELART_AUSL).ok, 1u);
  EXPECT_EQ(text(read(c.type, c.trunk)[v]), "1:");
  EXPECT_EQ(entries(), stored);
}

constexpr auto kGroup = VS_ANRUFVARZIELART_VTELGROUP;
constexpr auto kSingle = VS_ANRUFVARZIELART_VTEL;
const Case kCases[] = {
    {"GroupFirstCall", Consoles::kGroup, VS_ANRUFART_ERSTANR, false, kGroup, "", 0, "4:"},
    {"GroupEmergencyCall", Consoles::kGroup, VS_ANRUFART_UNFALLANR, false, kGroup, "", 0, "4:"},
    {"GroupRecallOverTrunk", Consoles::kGroup, VS_ANRUFART_WIEDERANR, true, kGroup, "", 0, "4:"},
    {"GroupChargeCall", Consoles::kGroup, VS_ANRUFART_GEBANR, false, kGroup, "", 0, "4:"},
    {"SingleFirstCall", Consoles::kGroupAndSingle, VS_ANRUFART_ERSTANR, false, kSingle, "202", 0, "3:202"},
    {"SingleRecall", Consoles::kGroupAndSingle, VS_ANRUFART_WIEDERANR, false, kSingle, "202", 0, "3:202"},
    {"SingleOverflowOverTrunk", Consoles::kGroupAndSingle, VS_ANRUFART_ABWURFANR, true, kSingle, "202", 0, "3:202"},
    // Charge calls go to the console's number key, which reads as that number.
    {"SingleChargeCall", Consoles::kGroupAndSingle, VS_ANRUFART_GEBANR, false, kSingle, "202", 0, "6:202"},
    {"SingleWithoutGroup", Consoles::kSingleOnly, VS_ANRUFART_ERSTANR, false, kSingle, "202", 0, "3:202"},
    {"NoConsoleNoGroup", Consoles::kNone, VS_ANRUFART_ERSTANR, false, kGroup, "", 12, nullptr},
    {"SingleAloneIsNoGroup", Consoles::kSingleOnly, VS_ANRUFART_ERSTANR, false, kGroup, "", 12, nullptr},
    {"NoConsoleNoSingle", Consoles::kNone, VS_ANRUFART_ERSTANR, false, kSingle, "202", 12, nullptr},
    {"PlainPhoneIsNoSingle", Consoles::kGroupAndSingle, VS_ANRUFART_ERSTANR, false, kSingle, "203", 12, nullptr},
    {"GroupedIsNoSingle", Consoles::kGroupAndSingle, VS_ANRUFART_ERSTANR, false, kSingle, "201", 12, nullptr},
    {"UnknownNumber", Consoles::kGroupAndSingle, VS_ANRUFART_ERSTANR, false, kSingle, "299", 12, nullptr},
    {"NoNumber", Consoles::kGroupAndSingle, VS_ANRUFART_ERSTANR, false, kSingle, "", 12, nullptr},
    {"OverflowNeedsTrunk", Consoles::kGroupAndSingle, VS_ANRUFART_ABWURFANR, false, kSingle, "202", 12, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Kinds, ConsoleDestination, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.what); });

// The console routines' own entries read as the console group (variant 1) and the single
// console (variant 2), for every trunk group too; set again, the group is reached through the
// same hunt group.
TEST_F(ConsoleVariants, TheConsoleRoutinesEntriesReadAsConsoles) {
  prepare(Consoles::kGroupAndSingle);
  for (bool trunk : {false, true})
    for (vs_anrufart_t t : {VS_ANRUFART_ERSTANR, VS_ANRUFART_WIEDERANR}) {
      SCOPED_TRACE(std::to_string(trunk) + " " + std::to_string(t));
      std::vector<vs_anrufvarziel_t> got = read(t, trunk);
      EXPECT_EQ(text(got[1]), "4:");
      EXPECT_EQ(text(got[2]), "3:202");
      EXPECT_EQ(text(got[3]), "1:");
      // Read and written back unchanged.
      const int64_t stored = entries();
      ASSERT_EQ(write(t, trunk, got).ok, 1u);
      EXPECT_EQ(entries(), stored);
      const uint32_t group = hunt_group(t, trunk, 1);
      ASSERT_NE(group, 0u);
      ASSERT_EQ(set_one(t, trunk, 1, VS_ANRUFVARZIELART_AUSL).ok, 1u);
      ASSERT_EQ(set_one(t, trunk, 1, kGroup).ok, 1u);
      EXPECT_EQ(text(read(t, trunk)[1]), "4:");
      // Over a trunk group the entry leads to that hunt group, without one to a key in it.
      EXPECT_EQ(hunt_group(t, trunk, 1), group);
    }
}

// The keys of the active variant's destinations carry the mark; a replaced destination loses it
// unless another call type of the variant still leads to it.
TEST_F(ConsoleVariants, ActiveVariantKeysAreMarkedAndClearedWhenReplaced) {
  prepare(Consoles::kGroupAndSingle);
  ASSERT_EQ(active_, 1);
  const uint32_t group_key = line_key(grouped_, VS_SASTYP_VTEL_INTERN);
  const uint32_t single_key = line_key(single_, VS_SASTYP_VTEL_INTERN);
  const uint32_t plain_key = key_of("203");
  const auto first = VS_ANRUFART_ERSTANR, notice = VS_ANRUFART_HINWEISANR;

  // The group's entry replaced by the single console: its internal line key is marked. (The
  // group's hunt group stays the destination of other call types: its keys keep their marks.)
  ASSERT_EQ(set_one(first, false, 1, kSingle, "202").ok, 1u);
  EXPECT_EQ(text(read(first, false)[1]), "3:202");
  EXPECT_TRUE(marked(single_key));
  // The same list again leaves the entry alone: a mark taken away is not written again.
  mark_off(single_key);
  ASSERT_EQ(write(first, false, read(first, false)).ok, 1u);
  EXPECT_FALSE(marked(single_key));

  // Back to the group: the single console's key loses the mark, the group's key gets it.
  uint8_t on = 0x10;
  ASSERT_EQ(kfgr_taste_attr_set_all(DBX__A04101_ID, &single_key, DBX__A04101_ZUSTAND, &on), 0u);
  mark_off(group_key);
  ASSERT_EQ(set_one(first, false, 1, kGroup).ok, 1u);
  EXPECT_EQ(text(read(first, false)[1]), "4:");
  EXPECT_FALSE(marked(single_key));
  EXPECT_TRUE(marked(group_key));
  // The group is the group whatever number comes with it: unchanged again.
  mark_off(group_key);
  ASSERT_EQ(set_one(first, false, 1, kGroup, "999").ok, 1u);
  EXPECT_FALSE(marked(group_key));
  ASSERT_EQ(kfgr_taste_attr_set_all(DBX__A04101_ID, &group_key, DBX__A04101_ZUSTAND, &on), 0u);

  // Notice calls of the variant lead to the same key: replacing the first calls keeps its mark.
  ASSERT_EQ(set_one(notice, false, 1, VS_ANRUFVARZIELART_AUSL).ok, 1u);
  ASSERT_EQ(set_one(notice, false, 1, kGroup).ok, 1u);
  ASSERT_EQ(set_one(first, false, 1, VS_ANRUFVARZIELART_INTERN, "203").ok, 1u);
  EXPECT_EQ(text(read(first, false)[1]), "6:203");
  EXPECT_TRUE(marked(plain_key));
  EXPECT_TRUE(marked(group_key));
  // Deleting the notice calls' entry takes the mark; deleting the first calls' takes the other.
  ASSERT_EQ(set_one(notice, false, 1, VS_ANRUFVARZIELART_AUSL).ok, 1u);
  EXPECT_FALSE(marked(group_key));
  ASSERT_EQ(set_one(first, false, 1, VS_ANRUFVARZIELART_AUSL).ok, 1u);
  EXPECT_FALSE(marked(plain_key));
  // A variant that is not the active one marks nothing.
  ASSERT_EQ(set_one(first, false, 3, kSingle, "202").ok, 1u);
  EXPECT_FALSE(marked(single_key));
}

}  // namespace

namespace {

// A hunt group as destination: the active variant marks its keys and a replaced one clears them;
// charge calls are refused for a group that rings a plain terminal.
TEST_F(ConsoleVariants, AHuntGroupsKeysCarryTheMarkAndChargeCallsAvoidPlainTerminals) {
  vs_sasinfo2_t g{};
  std::memcpy(g.sasrnr.tlnrnr, "800", 3);
  g.sastyp = VS_SASTYP_TLN;
  g.sasart = VS_SASART_NORMOWA;
  g.suchart = VS_SASSUCHART_LINEAR;
  auto made = kfgr__vs_sas2_create(g);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  auto join = [&](const char* number) {
    vs_sastlninfo_t m{};
    m.sasid = made.value.sasid;
    m.pos = 9;
    std::memcpy(m.tlnrnr.tlnrnr, number, std::strlen(number));
    m.hs = vs_bool_true;
    auto joined = kfgr__vs_sastlninfo_set(m);
    ASSERT_EQ(joined.ok, 1u) << number << ": " << joined.errorinfo.code;
  };
  join("203");
  const uint32_t key = key_of("203");
  const auto first = VS_ANRUFART_ERSTANR;

  ASSERT_EQ(set_one(first, false, active_, VS_ANRUFVARZIELART_INTERN, "800").ok, 1u);
  EXPECT_EQ(text(read(first, false)[active_]), "6:800");
  EXPECT_TRUE(marked(key));
  ASSERT_EQ(set_one(first, false, active_, VS_ANRUFVARZIELART_AUSL).ok, 1u);
  EXPECT_FALSE(marked(key));

  ASSERT_EQ(set_one(VS_ANRUFART_GEBANR, false, 3, VS_ANRUFVARZIELART_INTERN, "800").ok, 1u);
  msn_phone(3, "210");
  join("210");
  auto refused = set_one(VS_ANRUFART_DIAGNOSE, false, 3, VS_ANRUFVARZIELART_INTERN, "800");
  EXPECT_EQ(refused.errorinfo.code, 168u);
  EXPECT_EQ(text(read(VS_ANRUFART_DIAGNOSE, false)[3]), "1:");
}

// A second grouped console holds multiple-line copies of the first one's line keys: the copies
// show the mark with the key.
TEST_F(ConsoleVariants, MultipleLineCopiesOfAMarkedKeyAreMarkedToo) {
  prepare(Consoles::kGroup);
  const uint32_t second = phone(4, "204");
  console("204", VS_VTELART_GRUPPIERT);
  const uint32_t key = line_key(grouped_, VS_SASTYP_VTEL_INTERN);
  // The copy: the second console's line key in the same multiple-line group.
  uint8_t lines[40 * 104];
  uint32_t count = 0;
  ASSERT_EQ(kfgr_eg_line_keys_get(second, lines, &count), 1u);
  uint8_t master[DBX__R04101_TASTE_SIZE];
  ASSERT_EQ(dbv041__01_get_taste_by_id(&key, master, client()), 0u);
  uint8_t group[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE + 12] = {};
  ASSERT_EQ(dbv041__02_get_taste_ass_mfs(master + DBX__A04101_RAHMENNR_OFFSET, group, client()), 0u);
  ASSERT_NE(platform::get_u32(group, 0), 0u);
  uint32_t copy = 0;
  for (uint32_t i = 0; i < count && !copy; ++i) {
    uint8_t mine[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE + 12] = {};
    if (dbv041__02_get_taste_ass_mfs(lines + i * 104, mine, client()) == 0 && platform::get_u32(mine, 0) &&
        std::memcmp(mine + 4, group + 4, DBX__R06401_MEHRFACH_SCHALTG_SIZE) == 0)
      copy = platform::get_u32(lines + i * 104 + 8, DBX__A04101_ID_OFFSET);
  }
  ASSERT_NE(copy, 0u);

  const auto first = VS_ANRUFART_ERSTANR;
  ASSERT_EQ(set_one(first, false, 1, VS_ANRUFVARZIELART_AUSL).ok, 1u);
  mark_off(key);
  mark_off(copy);
  ASSERT_EQ(set_one(first, false, 1, kGroup).ok, 1u);
  EXPECT_TRUE(marked(key));
  EXPECT_TRUE(marked(copy));
  ASSERT_EQ(set_one(first, false, 1, VS_ANRUFVARZIELART_AUSL).ok, 1u);
  EXPECT_FALSE(marked(key));
  EXPECT_FALSE(marked(copy));
}

}  // namespace
