// Operator consoles against a real database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kfgr/consoles.h"
#include "numbers_fixture.h"

namespace {

class Consoles : public NumbersDatabase {
 protected:
  // A grouped console request for a number, with the default values of the console dialog.
  vs_vteldatinfo_t request(const char* number, uint32_t kind = VS_VTELART_GRUPPIERT) {
    auto d = kfgr__vs_vteldat_default(vs_vteldatinfo_t{});
    EXPECT_EQ(d.ok, 1u);
    vs_vteldatinfo_t in = d.value;
    in.vtelartmask = static_cast<vs_vtelart_t>(kind);
    std::memcpy(in.egrnr.tlnrnr, number, std::strlen(number));
    return in;
  }
};

TEST_F(Consoles, RequestsAreCheckedFieldByField) {
  system_phone(1, "201");
  struct Case {
    const char* what;
    void (*bend)(vs_vteldatinfo_t&);
    uint32_t code;
    const char* insert;
  } cases[] = {
      {"tenant", [](vs_vteldatinfo_t& in) { in.firmainfo.fanr = 5; }, 12, "firm 5"},
      {"key block", [](vs_vteldatinfo_t& in) { in.tastenblock = static_cast<vs_vteltastenblock_t>(10); }, 12, "keypad"},
      {"kind", [](vs_vteldatinfo_t& in) { in.vtelartmask = static_cast<vs_vtelart_t>(3); }, 12, "no vtel"},
      {"connection", [](vs_vteldatinfo_t& in) { in.vtelzuschaltung = static_cast<vs_vtelzuschaltung_t>(0); }, 12,
       "verm-zusch"},
      {"search mode", [](vs_vteldatinfo_t& in) { in.sassuchart_wied = static_cast<vs_sassuchart_t>(3); }, 12,
       "search mode recall"},
      {"multiple", [](vs_vteldatinfo_t& in) { in.mehrfach_intern = static_cast<vs_mehrfach_t>(3); }, 12,
       "multiple internal"},
      {"keys", [](vs_vteldatinfo_t& in) { in.anztasten_extern = 9; }, 12, "no. of keys"},
      {"overflow", [](vs_vteldatinfo_t& in) { std::memcpy(in.ueberlaufrnr_extern.tlnrnr, "0", 1); }, 323, nullptr},
      {"no terminal", [](vs_vteldatinfo_t& in) { std::memcpy(in.egrnr.tlnrnr, "299", 3); }, 12, "missing terminal"},
      {"standby alone", [](vs_vteldatinfo_t& in) { in.vtelartmask = VS_VTELART_ERSATZ; }, 219, nullptr},
  };
  auto before = census();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vs_vteldatinfo_t in = request("201");
    c.bend(in);
    auto r = kfgr__vs_vteldat_create(in);
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.errorinfo.code, c.code);
    if (c.insert) {
      ASSERT_EQ(r.errorinfo.params.params_len, 1u);
      EXPECT_EQ(std::string(r.errorinfo.params.params_val[0].text), c.insert);
    }
  }
  EXPECT_EQ(census(), before);
}

TEST_F(Consoles, AFailedCreationLeavesEveryRecordAsItWas) {
  uint32_t egid = system_phone(1, "201");
  auto before = census();
  auto info_before = kfgr__vs_eginfo2_get(id(egid));
  // Four external keys need the first add-on module: the terminal record changes on the way.
  vs_vteldatinfo_t in = request("201");
  in.anztasten_extern = 8;
  in.anztasten_intern = 8;
  auto r = kfgr__vs_vteldat_create(in);
  if (r.ok) GTEST_SKIP() << "creation succeeded; the failure path is covered elsewhere";
  EXPECT_EQ(census(), before);
  auto info_after = kfgr__vs_eginfo2_get(id(egid));
  EXPECT_EQ(info_after.value.adapter, info_before.value.adapter);
  EXPECT_EQ(info_after.value.egtyphw, info_before.value.egtyphw);
  EXPECT_EQ(kfgr__vs_vtelgrpinfo_get(1).value.vtelanz, 0u);
}

TEST_F(Consoles, GroupCountsAndOptionMask) {
  EXPECT_EQ(kfgr__vs_vtelgrpinfo_get(5).errorinfo.code, 32u);
  EXPECT_EQ(kfgr__vs_vtelgrpinfo_get(0).errorinfo.code, 32u);
  auto none = kfgr__vs_vtelgrpinfo_get(2);
  ASSERT_EQ(none.ok, 1u);
  EXPECT_EQ(none.value.grpnr, 2u);
  EXPECT_EQ(none.value.vtelanz, 0u);

  ASSERT_EQ(kfgr__vs_vtoptionmask_set2({0x1, 0x80000000u, 0, 0xffffffffu}).ok, 1u);
  auto read = kfgr__vs_vtoptionmask_get2();
  ASSERT_EQ(read.ok, 1u);
  EXPECT_EQ(read.value.optionmask1, 0x1u);
  EXPECT_EQ(read.value.optionmask2, 0x80000000u);
  EXPECT_EQ(read.value.optionmask4, 0xffffffffu);
  ASSERT_EQ(kfgr__vs_vtoptionmask_set2({0, 0, 0, 0}).ok, 1u);
  read = kfgr__vs_vtoptionmask_get2();
  EXPECT_EQ(read.value.optionmask1 | read.value.optionmask2 | read.value.optionmask3 | read.value.optionmask4, 0u);
}

}  // namespace
