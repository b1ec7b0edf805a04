#include "frvtools/feature_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(FeatureTables, ImportantAndInvisibleFeatures) {
  EXPECT_FALSE(frvtools::is_important_lm(18, 4));
  EXPECT_TRUE(frvtools::is_important_lm(18, 5));
  EXPECT_TRUE(frvtools::is_important_lm(1, 1));
  EXPECT_TRUE(frvtools::is_important_lm(93, 1));
  EXPECT_FALSE(frvtools::is_important_lm(4, 10));
  EXPECT_FALSE(frvtools::is_important_lm(98, 10));
  EXPECT_TRUE(FrvIsInvisibleLM(static_cast<vs_lm_t>(27)));
  EXPECT_FALSE(FrvIsInvisibleLM(static_cast<vs_lm_t>(28)));
}

TEST(FeatureTables, Timers) {
  struct Case {
    int value;
    bool important;
    int reg;
  };
  for (const Case& c : {Case{0, false, 4}, Case{1, true, 0}, Case{8, true, 4}, Case{12, false, 4}, Case{20, false, 4},
                        Case{27, false, 5}, Case{37, false, 6}, Case{64, true, 2}, Case{66, false, 4},
                        Case{68, false, 3}, Case{200, false, 4}}) {
    const auto z = static_cast<vs_zeiten_t>(c.value);
    EXPECT_EQ(FrvIsImportantZeit(z), c.important) << c.value;
    EXPECT_EQ(FrvGetZeitregister(z), c.reg) << c.value;
  }
  EXPECT_TRUE(FrvIsImportantZRnrTyp(static_cast<vs_zrnrtyp_t>(2)));
  EXPECT_FALSE(FrvIsImportantZRnrTyp(static_cast<vs_zrnrtyp_t>(3)));
}

TEST(FeatureTables, TeamTimeouts) {
  struct Case {
    int type;
    int op;
    unsigned count;
    unsigned ms;
  };
  for (const Case& c : {Case{1, 3, 2, 60000}, Case{1, 3, 3, 120000}, Case{1, 3, 20, 210000}, Case{1, 3, 25, 240000},
                        Case{1, 1, 24, 120000}, Case{2, 1, 25, 720000}, Case{4, 3, 9, 180000}, Case{4, 2, 5, 60000},
                        Case{3, 2, 19, 210000}, Case{3, 3, 20, 420000}, Case{5, 1, 30, 60000},
                        Case{1, 4, 30, 60000}}) {
    EXPECT_EQ(FrvEstimateTimeoutVal(static_cast<vs_teamtyp_t>(c.type), static_cast<telvoop_t>(c.op), c.count), c.ms)
        << c.type << "/" << c.op << "/" << c.count;
  }
  for (const Case& c : {Case{2, 1, 30, 60000}, Case{2, 2, 25, 720000}, Case{3, 2, 10, 300000}, Case{2, 2, 9, 180000},
                        Case{3, 3, 20, 240000}, Case{3, 3, 19, 180000}, Case{1, 2, 30, 60000}}) {
    EXPECT_EQ(FrvEstimateTimeoutVal(static_cast<vs_teamtlntyp_t>(c.type), static_cast<telvoop_t>(c.op), c.count), c.ms)
        << c.type << "/" << c.op << "/" << c.count;
  }
}

TEST(FeatureTables, ActiveFeatureKinds) {
  for (int t = 0; t <= 12; ++t) {
    const auto a = static_cast<vs_aktlmtyp_t>(t);
    EXPECT_EQ(FrvIsEndgeraet(a), (t >= 1 && t <= 5) || t == 10 || t == 11) << t;
    EXPECT_EQ(FrvIsVudare(a), t == 1 || t == 2) << t;
    EXPECT_EQ(FrvIsTaste(a), t == 6 || t == 7) << t;
    EXPECT_EQ(FrvIsMSN(a), t == 3) << t;
  }
}

TEST(FeatureTables, Codecs) {
  auto bw = [](int codec, int ms) { return FrvGetBandwidth(static_cast<vs_voipcodec_t>(codec), ms); };
  EXPECT_DOUBLE_EQ(bw(4, 50), 18.56);
  EXPECT_DOUBLE_EQ(bw(5, 30), 81.6);
  EXPECT_DOUBLE_EQ(bw(9, 30), 60.3);
  EXPECT_DOUBLE_EQ(bw(4, 25), 0.0);
  EXPECT_DOUBLE_EQ(bw(1, 60), 0.0);
  EXPECT_DOUBLE_EQ(bw(10, 20), 0.0);
  const int payload[] = {-1, 8, 4, 4, 18, 0, 98, 97, 115, 96, 101, -1};
  for (int c = 0; c <= 11; ++c) EXPECT_EQ(FrvGetDefaultPayloadType(static_cast<vs_voipcodec_t>(c)), payload[c]) << c;
}

}  // namespace
