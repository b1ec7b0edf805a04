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
