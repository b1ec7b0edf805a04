// Enumeration text tables: the three lookups over every generated table, in every language.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frvtools/enumtexts.h"
#include "frvtools/texts.h"
#include "ui/resources.h"

namespace {

using platform::ui::Lang;

class EnumTexts : public ::testing::Test {
 protected:
  void SetUp() override { platform::ui::set_language(Lang::En); }
  void TearDown() override { platform::ui::set_language(std::nullopt); }
};

// Every row: value -> text -> value gives the first row with that text (the list gives the row
// order independently), in every language; a buffer of one byte always gives the empty text.
TEST_F(EnumTexts, EveryRowRoundTripsInEveryLanguage) {
  size_t rows = 0;
  for (Lang lang : {Lang::En, Lang::De, Lang::Fr}) {
    platform::ui::set_language(lang);
    for (const auto& table : frvtools::enumtexts::all_tables()) {
      const auto list = FrvGetStringsOfEnum(table.rows, false);
      for (size_t i = 0; table.rows[i].nTextId != 0; ++i) {
        const int32_t value = table.rows[i].nValue;
        char buf[512];
        const std::string text = FrvGetStringFromEnum(buf, sizeof buf, value, table.rows);
        ASSERT_FALSE(text.empty()) << table.name << " " << value;
        ASSERT_LT(i, list.size());
        size_t first_value_row = 0;
        while (table.rows[first_value_row].nValue != value) ++first_value_row;
        EXPECT_EQ(text, list[first_value_row]) << table.name << " " << value;
        size_t first_text_row = 0;
        while (list[first_text_row] != text) ++first_text_row;
        EXPECT_EQ(FrvGetEnumFromString(text.c_str(), table.rows), table.rows[first_text_row].nValue)
            << table.name << " \"" << text << "\"";
        char one[1] = {'x'};
        EXPECT_STREQ(FrvGetStringFromEnum(one, 1, value, table.rows), "");
        ++rows;
      }
    }
  }
  EXPECT_GT(rows, 3 * 2500u);
}

TEST_F(EnumTexts, ReverseLookupsGiveFirstRowOrNotFoundValue) {
  struct Case {
    const char* text;
    int got;
    int want;
  } cases[] = {
      {"on 2nd expanded keypad", FrvGetVTelTastenblockFromString("on 2nd expanded keypad"), 3},
      {"on 3rd expanded keypad", FrvGetVTelTastenblockFromString("on 3rd expanded keypad"), 4},
      {"3.0.11", FrvGetQZ36edtaFromString("3.0.11"), 64},
      {"3.2.11", FrvGetQZ36edtaFromString("3.2.11"), 192},
      {"Team ringing", FrvGetTalmFromString("Team ringing"), 3},
      {"Not used", FrvGetEnumFromString("Not used", frvtools::enumtexts::AnlagenZeit), 20},
      {"Global", FrvGetRingToneFromString("Global"), -1},
      // not-found values of the tables that name one
      {"Fvlayer ?", FrvGetFvlayerFromString("M/M"), -1},
      {"TrunkType ?", FrvGetTrunkTypeFromString("SIP"), -1},
      {"UaMode ?", FrvGetUaModeFromString("client"), -1},
      {"clip_no_scr ?", FrvGetFromString_vs_clip_no_scr_mode_t("off"), -1},
      {"clip_header ?", FrvGetFromString_vs_clip_header_used_t(""), 4},
      // whole string, case-sensitive, trailing blank included
      {"no trailing blank", FrvGetEgtypFromString("CallCentre VoiceCard"), 0},
      {"with trailing blank", FrvGetEgtypFromString("CallCentre VoiceCard "), 29},
      {"letter case", FrvGetBgtypFromString("wc1"), 0},
      {"empty", FrvGetBgtypFromString(""), 0},
      {"null", FrvGetBgtypFromString(nullptr), 0},
      {"one blank", FrvGetEnumFromString(" ", frvtools::enumtexts::Anrufschutztyp), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.text;
}

TEST_F(EnumTexts, ForwardLookupWritesIntoTheCallersBuffer) {
  char buf[32];
  EXPECT_EQ(FrvGetStringFromBgtyp(buf, sizeof buf, static_cast<vs_bgtyp_t>(17)), buf);
  EXPECT_STREQ(buf, "");
  EXPECT_STREQ(FrvGetStringFromBgtyp(buf, 4, VS_BGTYP_WS_A4), "WS-");
  // A cut never ends inside a character: "G.711  µ-law" cut inside the µ keeps "G.711  ".
  EXPECT_STREQ(FrvGetStringFromEnum(buf, 9, 5, frvtools::enumtexts::Voipcodec), "G.711  ");
  EXPECT_STREQ(FrvGetStringFromEnum(buf, 10, 5, frvtools::enumtexts::Voipcodec), "G.711  \xC2\xB5");
  // A size of 0 writes nothing at all (cch - 1 would wrap around).
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(FrvGetStringFromBgtyp(buf, 0, VS_BGTYP_WC1), buf);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(FrvGetStringFromEnum(nullptr, 0, 1, frvtools::enumtexts::Bgtyp), nullptr);
}

TEST_F(EnumTexts, FallbackTextCarriesTheValue) {
  char buf[32];
  EXPECT_STREQ(FrvGetStringFromEnum(buf, sizeof buf, 17, frvtools::enumtexts::Voipcodec, 2603), "Unknown (17)");
  EXPECT_STREQ(FrvGetStringFromEnum(buf, sizeof buf, -3, frvtools::enumtexts::Voipcodec, 2603), "Unknown (-3)");
  EXPECT_STREQ(FrvGetStringFromEnum(buf, 10, 17, frvtools::enumtexts::Voipcodec, 2603), "Unknown (");
  EXPECT_STREQ(FrvGetStringFromEnum(buf, sizeof buf, 4, frvtools::enumtexts::Voipcodec, 2603), "G.729");
}

TEST_F(EnumTexts, StringListsFollowTableOrder) {
  const auto with_empty = FrvGetStringsOf_vs_clir_mode_t(true);
  ASSERT_EQ(with_empty.size(), 4u);
  EXPECT_EQ(with_empty[0], "");
  EXPECT_EQ(with_empty[3], "RFC3325");
  EXPECT_EQ(FrvGetStringsOf_vs_clir_mode_t(), std::vector<std::string>(with_empty.begin() + 1, with_empty.end()));
  const auto zones = FrvGetTimeZoneStrings();
  ASSERT_EQ(zones.size(), 163u);
  EXPECT_EQ(zones[0], "Andorra/Andorra");
  // Rows out of value order keep their row order: the baud-rate list starts with 300 bd (value 8).
  EXPECT_EQ(FrvGetStringsOfEnum(frvtools::enumtexts::Baudrate, false).front(), "300 bd");
}

TEST_F(EnumTexts, TextsFollowTheInterfaceLanguage) {
  char buf[32];
  platform::ui::set_language(Lang::De);
  EXPECT_STREQ(FrvGetStringFromWday(buf, sizeof buf, static_cast<vs_wday_t>(1)), "Montag");
  EXPECT_EQ(FrvGetWdayFromString("Montag"), 1);
  EXPECT_EQ(FrvGetWdayFromString("Monday"), 0);
  // A text without a translation falls back to English.
  EXPECT_STREQ(FrvGetStringFromBgtyp(buf, sizeof buf, VS_BGTYP_WC1), "WC1");
  platform::ui::set_language(Lang::Fr);
  EXPECT_STREQ(FrvGetStringFromWday(buf, sizeof buf, static_cast<vs_wday_t>(7)), "dimanche");
  platform::ui::set_language(Lang::En);
  EXPECT_EQ(FrvGetWdayFromString("Montag"), 0);
}

}  // namespace
