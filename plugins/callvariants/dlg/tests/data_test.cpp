// A tenant's call-variant data: the rows read per tenant, the writes of changed rows only, and
// the destination checks.
#include <gtest/gtest.h>

#include "callvariants_fixture.h"
#include "data.h"

namespace callvariants_test {
namespace {

using namespace frvcallvariantsdlg;

class DataTest : public CallVariantTest {
 protected:
  AnrufvarData data_of(uint32_t tenant) {
    AnrufvarData d;
    d.m_firmId = Id(tenant);
    d.m_tenantNo = tenant;
    d.Load();
    return d;
  }
};

// Row 0 the names; tenant 2 without diagnosis row; an analogue group only under its own tenant.
TEST_F(DataTest, RowsPerTenant) {
  groups = {{5, VS_XLTGTYP_ASH, VS_ANTYP_AS, VS_VERK_GEH_KOM, "7001", "", 1},
            {6, VS_XLTGTYP_S0AS, VS_ANTYP_AS, VS_VERK_GEH_KOM, "7002", "", 1}};
  online(10);
  const AnrufvarData one = data_of(1), two = data_of(2);
  // names + 5 internal + 4 analogue + 4 S0 + charges; tenant 2: names + 4 internal + 4 S0 + charges
  EXPECT_EQ(one.m_rowCount, 15);
  EXPECT_EQ(two.m_rowCount, 10);
  EXPECT_EQ(one.m_read.at(0).variantNames[0], "T1V1");
  EXPECT_EQ(one.m_read.at(5).callKind, VS_ANRUFART_DIAGNOSE);
  EXPECT_EQ(two.m_read.at(5).numberText, "7002");
  EXPECT_EQ(IdOf(two.m_read.at(5).bndlid), 6u);
  EXPECT_EQ(two.m_read.at(9).callKind, VS_ANRUFART_GEBANR);
  EXPECT_EQ(two.m_edited.size(), 10u);
}

// An analogue group linked to no tenant (default tenant 0) is the first tenant's.
TEST_F(DataTest, AnAnalogueGroupOfNoTenantIsTheFirstTenants) {
  groups = {{5, VS_XLTGTYP_ASH, VS_ANTYP_AS, VS_VERK_GEH_KOM, "7001", "", 0}};
  online(10);
  const AnrufvarData one = data_of(1), two = data_of(2);
  // names + 5 internal + 4 analogue + charges; tenant 2: names + 4 internal + charges
  EXPECT_EQ(one.m_rowCount, 11);
  EXPECT_EQ(IdOf(one.m_read.at(6).bndlid), 5u);
  EXPECT_EQ(two.m_rowCount, 6);
}

// Apply writes only differing rows, names without call rows; a failed write stays changed and
// is written by the next Apply. A changed destination is read back as written.
TEST_F(DataTest, ApplyWritesOnlyChangedRowsAndRetriesFailures) {
  online(10);
  AnrufvarData d = data_of(1);
  EXPECT_TRUE(d.Apply());
  EXPECT_EQ(server_->count("varianten_set") + server_->count("variantennamelist_set"), 0u);

  d.m_edited[0].variantNames[9] = "Night";
  EXPECT_TRUE(d.Apply());
  EXPECT_EQ(server_->count("variantennamelist_set"), 1u);
  EXPECT_EQ(server_->count("varianten_set"), 0u);
  EXPECT_EQ(variant_names[1][0], "Night");

  d.m_edited[2].destinations[3] = Target(VS_ANRUFVARZIELART_EXTERN, "0891");
  refuse_writes = true;
  host.expect_message("", ui::IDOK);
  EXPECT_FALSE(d.Apply());
  refuse_writes = false;
  EXPECT_TRUE(d.Apply());
  EXPECT_EQ(server_->count("varianten_set"), 2u);
  EXPECT_TRUE(d.Apply());
  EXPECT_EQ(server_->count("varianten_set"), 2u);
  const AnrufvarData again = data_of(1);
  EXPECT_TRUE(SameRow(again.m_read.at(2), d.m_edited.at(2)));
}

// The destination checks by kind; a failing check refuses the number.
TEST_F(DataTest, DestinationChecks) {
  online(10);
  unsigned answer = 0;
  HRESULT fails = S_OK;
  server_->on<&ITelvo10::rnrtyp_get2>([&](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
    if (FAILED(fails)) return fails;
    vs_rnrtypmask_t m{answer & arg.rnrtypmask, 0, 0, 0};
    return *out = task_copy(m), S_OK;
  });
  AnrufvarData d = data_of(1);
  struct Case {
    vs_anrufvarzielart_t kind;
    unsigned flags;
    bool valid;
  } cases[] = {
      {VS_ANRUFVARZIELART_INTERN, 0, true},           {VS_ANRUFVARZIELART_INTERN, 0x80000000u, false},
      {VS_ANRUFVARZIELART_EXTERN, 0x00040000u, true}, {VS_ANRUFVARZIELART_EXTERN, 0x00004000u, true},
      {VS_ANRUFVARZIELART_EXTERN, 0, false},          {VS_ANRUFVARZIELART_VTEL, 0x8u, true},
      {VS_ANRUFVARZIELART_VTEL, 0, false},
  };
  for (const Case& c : cases) {
    answer = c.flags;
    EXPECT_EQ(d.IsValidDestination(c.kind, "21"), c.valid) << c.kind << " " << c.flags;
  }
  fails = frvtools_test::E_ACCESSDENIED;
  host.expect_message("", ui::IDOK);
  EXPECT_FALSE(d.IsValidDestination(VS_ANRUFVARZIELART_INTERN, "21"));
  EXPECT_EQ(server_->count("varianten_set"), 0u);
}

// The standby consoles offered for a destination are the tenant's own standby consoles: from
// version 3 on found by the search, below it the numbers of the one list without the coded and
// doubled entries (a number is a copy only when equal to one before it). A console group counts
// only with members.
TEST_F(DataTest, TheStandbyConsolesAreTheTenantsOwn) {
  online(10);
  const struct {
    unsigned tenant;
    vs_vtelart_t kind;
    const char* number;
  } found[] = {{1, VS_VTELART_ERSATZ, "21"}, {2, VS_VTELART_ERSATZ, "22"}, {1, VS_VTELART_GRUPPIERT, "23"}, {1, VS_VTELART_ERSATZ, "24"}};
  std::vector<vs_vteldatinfo_t> consoles;
  for (const auto& f : found) {
    vs_vteldatinfo_t c{};
    c.firmainfo.fanr = f.tenant;
    c.vtelartmask = f.kind;
    Put(c.egrnr.tlnrnr, f.number);
    consoles.push_back(c);
  }
  size_t at = 0;
  server_->on<&ITelvo3::vteldatsearch_begin>([&](vs_cookie_t** out) { return at = 0, *out = task_copy(vs_cookie_t{}), S_OK; });
  server_->on<&ITelvo3::vteldatsearch_next>([&](vs_vteldatsearch_next_arg_t* arg, vs_vteldatsearchinfo_t** out) {
    vs_vteldatsearchinfo_t info{};
    const size_t n = std::min<size_t>(arg->anz, consoles.size() - at);
    info.vteldatinfolist.vs_vteldatinfolist_t_len = static_cast<u_int>(n);
    info.vteldatinfolist.vs_vteldatinfolist_t_val =
        static_cast<vs_vteldatinfo_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_vteldatinfo_t) * (n + 1)));
    std::copy_n(consoles.begin() + static_cast<long>(at), n, info.vteldatinfolist.vs_vteldatinfolist_t_val);
    at += n;
    return *out = task_copy(info), S_OK;
  });
  server_->on<&ITelvo3::vteldatsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
  AnrufvarData one = data_of(1);
  one.LoadVtelNumbers();
  EXPECT_EQ(one.m_standbyVtel, (std::vector<std::string>{"21", "24"}));

  online(2);
  server_->on<&ITelvo::rnrlist_get>([](vs_rnrlist_get_arg_t, vs_rnrlist_t** out) {
    const char* numbers[] = {"21", "c5", "", "21", "22", "122"};  // "122" is no copy, though in "2122"
    vs_rnrlist_t list{};
    list.vs_rnrlist_t_len = 6;
    list.vs_rnrlist_t_val = static_cast<vs_tlnrnr_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_tlnrnr_t) * 6));
    for (size_t i = 0; i < 6; ++i) Put(list.vs_rnrlist_t_val[i].tlnrnr, numbers[i]);
    return *out = task_copy(list), S_OK;
  });
  AnrufvarData old = data_of(1);
  old.LoadVtelNumbers();
  EXPECT_EQ(old.m_standbyVtel, (std::vector<std::string>{"21", "22", "122"}));

  unsigned members = 0;
  server_->on<&ITelvo::vtelgrpinfo_get>([&](unsigned, vs_vtelgrpinfo_t** out) {
    return *out = task_copy(vs_vtelgrpinfo_t{1, members}), S_OK;
  });
  EXPECT_FALSE(old.HasVtelGroup());
  members = 2;
  EXPECT_TRUE(old.HasVtelGroup());
}

}  // namespace
}  // namespace callvariants_test

namespace callvariants_test {
namespace {

// Below version 10 the one-mask query answers 0 when it fails, which reads as "known to the
// system": the failed check still refuses an internal destination.
TEST_F(DataTest, AFailedCheckRefusesTheOneMaskRoad) {
  online(9);
  server_->answer<&ITelvo::rnrtyp_get>(frvtools_test::E_ACCESSDENIED);
  AnrufvarData d = data_of(1);
  host.expect_message("", ui::IDOK);
  EXPECT_FALSE(d.IsValidDestination(VS_ANRUFVARZIELART_INTERN, "21"));
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace
}  // namespace callvariants_test
