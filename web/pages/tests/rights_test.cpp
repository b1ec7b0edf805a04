// Option lists: values to texts and submitted texts back, per set.
#include <gtest/gtest.h>

#include "web/rights.h"

namespace {

constexpr uint32_t kEn = 2;

TEST(OptionLists, TextsAndReadBackPerSet) {
  struct Case {
    const web::OptionSet* set;
    uint32_t value;
    const char* text;
  };
  const Case cases[] = {
      {&web::kRightQixo, 1, "passive"},  // the same value means another right in another set
      {&web::kRightVexa, 1, "active"},    {&web::kRightZlt, 2, "personal1"}, {&web::kRightZlt, 3, "off"},
      {&web::kRightUm, 5, "Supervisor"},  {&web::kRightRsa, 3, "RSA-Supervisor"},
      {&web::kRightIvm, 5, "Murrelin supervisor"}, {&web::kRightVdl, 3, "ZuraVuzIP"},
      {&web::kAcdGrpMoh, 4, "MOH channel 4"},      {&web::kAcdGrpAnrSuchVerPrio, 3, "external first"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(web::option_text(*c.set, kEn, c.value), c.text) << c.text;
    EXPECT_EQ(web::option_parse(*c.set, kEn, c.text), c.value) << c.text;
  }
  // "active" belongs to different values in different sets.
  EXPECT_EQ(web::right_um_parse(kEn, "active"), 1u);
  EXPECT_EQ(web::right_rsa_parse(kEn, "active"), 4u);
  EXPECT_EQ(web::right_zlt_parse(kEn, "active"), 1u);
  EXPECT_EQ(web::right_ivm_parse(kEn, "active"), 4u);
}

TEST(OptionLists, UnknownValuesShowEmptyAndUnknownTextsReadZero) {
  EXPECT_STREQ(web::option_text(web::kAcdGrpAgentSuchVer, kEn, 3), "");
  EXPECT_STREQ(web::option_text(web::kAcdGrpAgentSuchVer, kEn, 4), "");
  EXPECT_STREQ(web::acdgrp_moh_text(kEn, 5), "");
  EXPECT_STREQ(web::right_um_text(kEn, 0xFFFFFFFFu), "");
  EXPECT_STREQ(web::acdgrp_openclose_text(kEn, 2), "???");
  EXPECT_EQ(web::acdgrp_openclose_parse(kEn, "Yes"), 1u);
  EXPECT_EQ(web::acdgrp_openclose_parse(kEn, "No"), 0u);
  // No trimming or case folding; a value-0 text and a text of another set read as 0.
  for (const char* text : {"", "Active", " active", "active ", "none", "Supervisor"})
    EXPECT_EQ(web::right_zlt_parse(kEn, text), 0u) << text;
  EXPECT_EQ(web::acdgrp_verbindungsart_parse(kEn, "off"), 0u);
  EXPECT_EQ(web::acdgrp_verbindungsart_parse(kEn, "int./ext."), 3u);
  EXPECT_EQ(web::acdgrp_agentsuchver_parse(kEn, ""), 0u);
}

}  // namespace
