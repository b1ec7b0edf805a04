// Composite converters, fixed mappings and the formatting of identifiers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "frvtools/converters.h"
#include "ui/resources.h"

namespace {

// The expected texts are the English resources, so the language is pinned for each test and the
// choice dropped afterwards; otherwise it would carry over into later tests of the same process.
class Converters : public ::testing::Test {
 protected:
  void SetUp() override { platform::ui::set_language(platform::ui::Lang::En); }
  void TearDown() override { platform::ui::set_language(std::nullopt); }
  // GoogleTest builds a new fixture object for each test, so the buffer starts zeroed every time.
  char buf[300] = {};
};

TEST_F(Converters, ApplicationMaskListsNamesInFixedOrder) {
  // 0x1003 has the bits 0x1, 0x2 and 0x1000 set, and each contributes one name, lowest bit first.
  EXPECT_STREQ(FrvGetStringFromApplikation(buf, sizeof buf, 0x1003),
               "call data recording, CI basic setting, call data printer");
  // Too short for the second name: the list ends with the cut name.
  EXPECT_STREQ(FrvGetStringFromApplikation(buf, sizeof "call data recording, CI", 0x3),
               "call data recording, CI");
  // Neither 0x10000 nor 0x10 has a name; such bits are skipped without leaving a separator.
  EXPECT_STREQ(FrvGetStringFromApplikation(buf, sizeof buf, 0x10000 | 0x10), "");
  EXPECT_STREQ(FrvGetStringFromApplikation(buf, sizeof buf, 0), "");
  EXPECT_EQ(FrvGetApplikationFromString("CI basic setting"), 0x2u);
  // The way back knows single names only: a list, even one the converter itself wrote, gives 0.
  EXPECT_EQ(FrvGetApplikationFromString("call data recording, CI basic setting"), 0u);
}

TEST_F(Converters, FixedMappings) {
  EXPECT_STREQ(FrvGetRegisterNameFromID(buf, sizeof buf, 4), "Attendant terminal (VTel)");
  EXPECT_STREQ(FrvGetRegisterNameFromID(buf, sizeof buf, 7), "");
  EXPECT_STREQ(FrvGetStringFromFirma(buf, sizeof buf, 3), "Tenant / division 3");
  EXPECT_STREQ(FrvGetStringFromFirma(buf, sizeof buf, 5), "");
  // The inserts %1!u! and %2!u! come back unexpanded; filling in the numbers is left to the
  // caller.
  EXPECT_STREQ(FrvGetStringForTeams(buf, sizeof buf, 2), "Configuring team member %1!u! of %2!u!.");
  // The value is a set of bits: 2 stands for "Language", and 3 adds "text" in front, joined by " +
  // ".
  EXPECT_STREQ(FrvGetStringFromPgtyp(buf, sizeof buf, 3), "text + Language");
  EXPECT_STREQ(FrvGetStringFromPgtyp(buf, sizeof buf, 2), "Language");
  // The size includes the terminating zero: eight bytes hold the seven characters of "text + ",
  // and the second name is dropped.
  EXPECT_STREQ(FrvGetStringFromPgtyp(buf, sizeof "text + ", 3), "text + ");
  EXPECT_STREQ(FrvGetStringFromBaudRate(buf, sizeof buf, 9600), "9600");
  // A rate outside the table gives an empty text, not its digits.
  EXPECT_STREQ(FrvGetStringFromBaudRate(buf, sizeof buf, 19200), "");
  EXPECT_STREQ(FrvGetStringFromDataBit(buf, sizeof buf, 0), "7 Bit");
  struct Case {
    const char* what;
    unsigned got, want;
  } cases[] = {
      {"tenant text", FrvGetFirmaFromString("Tenant / division 3"), 3},
      {"first digit 1-4 starts 12", FrvGetFirmaFromString("x 12y"), 12},
      {"digits 5-9 only", FrvGetFirmaFromString("5678"), 0},
      {"number beyond 32 bits", FrvGetFirmaFromString("99999999999"), 0},
      {"baud rate", FrvGetBaudRateFromString("4800"), 4800},
      {"baud rate with blank", FrvGetBaudRateFromString("4800 "), 0},
      {"8 Bit", FrvGetDataBitFromString("8 Bit"), 1},
      {"7 Bit", FrvGetDataBitFromString("7 Bit"), 0},
  };
  // The conversions already ran while the table was built, so a failure here is told apart only by
  // the name in the row.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST_F(Converters, ChargeCurvesReplaceTheTextOfValueOne) {
  EXPECT_STREQ(FrvGetStringFromGebKrvprivat(buf, sizeof buf, static_cast<vs_kurve_t>(1)), "Curve as service");
  EXPECT_STREQ(FrvGetStringFromGebKurve(buf, sizeof buf, static_cast<vs_kurve_t>(1)), "Curve as account");
  // From value 2 on, the curve number is the value less 2: 2 is "Curve 0", and "Curve 15" reads
  // back as 17.
  EXPECT_STREQ(FrvGetStringFromGebKurve(buf, sizeof buf, static_cast<vs_kurve_t>(2)), "Curve 0");
  EXPECT_EQ(FrvGetGebKrvprivatFromString("Curve as service"), 1);
  // Each converter knows only its own text for value 1; the text of the other one is unknown to it
  // and gives 0.
  EXPECT_EQ(FrvGetGebKrvprivatFromString("Curve as account"), 0);
  // Value 1 can be reached by this text too, although the way out writes "Curve as account" for
  // it.
  EXPECT_EQ(FrvGetGebKurveFromString("without curve"), 1);
  EXPECT_EQ(FrvGetGebKurveFromString("Curve 15"), 17);
}

TEST_F(Converters, MemberTypes) {
  // The fill pattern makes any write to the buffer visible.
  std::memset(buf, 'x', sizeof buf);
  const char* none = FrvGetStringFromPiktlntyp(buf, sizeof buf, vs_piktlntyp_t{});
  // Without a member type the result is an empty string outside the buffer, so callers must use
  // the returned pointer and not read their buffer instead.
  EXPECT_NE(none, buf);
  EXPECT_STREQ(none, "");
  EXPECT_EQ(buf[0], 'x');
  vs_piktlntyp_t pick{};
  // With kind 1 the text comes from the terminal type in egtyp; kind 2 below has a text of its own
  // and needs no egtyp.
  pick.egtyp = static_cast<vs_egtyp_t>(2);
  pick.piktlntypex = static_cast<vs_piktlntypex_t>(1);
  EXPECT_STREQ(FrvGetStringFromPiktlntyp(buf, sizeof buf, pick), "MSN");
  pick = {};
  pick.piktlntypex = static_cast<vs_piktlntypex_t>(2);
  EXPECT_STREQ(FrvGetStringFromPiktlntyp(buf, sizeof buf, pick), "Ex Button");

  vs_ggatlntyp_t g{};
  g.egtyphw = static_cast<vs_egtyphw_t>(4);
  g.ggatlntypex = static_cast<vs_ggatlntypex_t>(1);
  EXPECT_STREQ(FrvGetStringFromGGATlnTyp(buf, sizeof buf, g), "Clarifon 52");
  // The hardware type 4 is still set here, but only kind 1 looks at it; the kinds 3 and 0 decide
  // the text alone.
  g.ggatlntypex = static_cast<vs_ggatlntypex_t>(3);
  EXPECT_STREQ(FrvGetStringFromGGATlnTyp(buf, sizeof buf, g), "Access code");
  g.ggatlntypex = static_cast<vs_ggatlntypex_t>(0);
  EXPECT_STREQ(FrvGetStringFromGGATlnTyp(buf, sizeof buf, g), "");

  struct Case {
    const char* text;
    int hw, type, kind;
  } cases[] = {
      {"VudAre", 0, 1, 1},         // a terminal-type text
      {"Clarifon 42", 0, 25, 1},   // in both tables: the terminal type wins
      {"YR13", 1, 1, 1},           // a hardware text only
      {"Hunt group", 0, 0, 2},     // a member kind
      {"nothing", 0, 0, 0},
  };
  // Kind 1 covers terminal-type and hardware texts alike, kind 2 leaves both type numbers 0, and
  // an unknown text leaves all three fields 0.
  for (const auto& c : cases) {
    const vs_ggatlntyp_t r = FrvGetGGATlnTypFromString(c.text);
    EXPECT_EQ(r.egtyphw, c.hw) << c.text;
    EXPECT_EQ(r.egtyp, c.type) << c.text;
    EXPECT_EQ(r.ggatlntypex, c.kind) << c.text;
  }
}

TEST_F(Converters, TimerTextsOfOldVersionsReverseToTheirTimers) {
  EXPECT_EQ(FrvGetAnlagenZeitFromString("Not used"), 20);
  EXPECT_EQ(FrvGetAnlagenZeitFromString(
                "Call forwarding after a specified time / continued search in hunt group (internal)"),
            16);
  EXPECT_EQ(FrvGetAnlagenZeitFromString("Busy signal time"), 1);
  // An unknown text gives 0, which stays distinct from "Not used", a timer entry of its own with
  // number 20.
  EXPECT_EQ(FrvGetAnlagenZeitFromString("no such timer"), 0);
}

TEST_F(Converters, SerialNumbers) {
  vs_serno_t serno{};
  const unsigned char bcd[9] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x12};
  std::memcpy(serno.serno, bcd, sizeof bcd);
  std::memset(buf, 'x', sizeof buf);
  // Each half byte n becomes the character '0' + n, so 0xA is ':' and 0xF is '?'. Nine bytes give
  // 18 characters; with a dash after the 9th and the 13th that makes 20, and the terminating zero
  // is the 21st byte.
  EXPECT_STREQ(FrvGetStringFromSerno(buf, serno), "123456789-:;<=->?012");
  EXPECT_EQ(buf[kFrvSernoChars], 'x');  // the form without a size writes exactly 21 bytes
  EXPECT_STREQ(FrvGetStringFromSerno(buf, 5, serno), "1234");

  vs_anlagenserno_t system{};
  std::memcpy(system.serno, "ABCDEFGHIJKLMNOPQRSTUVWX", 24);  // no terminating zero
  // All 24 bytes are in use, so the converter has to stop at the field's size and add the zero
  // itself.
  EXPECT_STREQ(FrvGetStringFromAnlagenserno(buf, system), "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_STREQ(FrvGetStringFromAnlagenserno(buf, 4, system), "ABC");

  vs_rea_t rea{4294967295u, 4294967295u, 4294967295u};
  // Three numbers of ten digits, two slashes and the zero need 33 bytes, the longest text
  // possible; kFrvReaChars must have room for it.
  EXPECT_STREQ(FrvGetStringFromRea(buf, kFrvReaChars, rea), "4294967295/4294967295/4294967295");
  rea = {1, 2, 3};
  EXPECT_STREQ(FrvGetStringFromRea(buf, 4, rea), "1/2");
}

TEST_F(Converters, InternationalNumbers) {
  vs_intrnr_t n{};
  std::memcpy(n.lkz.lkz, "49", 2);
  std::memcpy(n.natrnr.onkz.onkz, "30", 2);
  std::memcpy(n.natrnr.rnr.rnr, "1234", 4);
  // The parts are joined by single blanks; an empty country part, as in the next check, takes its
  // blank with it.
  EXPECT_STREQ(FrvGetStringFromIntrnr(buf, n), "49 30 1234");
  n.lkz = {};
  EXPECT_STREQ(FrvGetStringFromIntrnr(buf, n), "30 1234");
  // Full fields without terminating zeros fill the documented 27 bytes exactly.
  std::memcpy(n.lkz.lkz, "0049", 4);
  std::memcpy(n.natrnr.onkz.onkz, "12345678", 8);
  std::memcpy(n.natrnr.rnr.rnr, "123456789012", 12);
  std::memset(buf, 'x', sizeof buf);
  // 4 + 8 + 12 characters, two blanks and the zero make the 27 bytes; the byte after them must
  // keep its 'x'.
  EXPECT_STREQ(FrvGetStringFromIntrnr(buf, n), "0049 12345678 123456789012");
  EXPECT_EQ(buf[kFrvIntrnrChars], 'x');
}

// Every sized converter leaves a buffer of size 0 untouched.
TEST_F(Converters, SizeZeroWritesNothing) {
  vs_ggatlntyp_t g{};
  // Kind 3 has a text ("Access code"), so a write would show; an empty record would prove less.
  g.ggatlntypex = static_cast<vs_ggatlntypex_t>(3);
  // std::function lets the one lambda that captures g share the array with those that capture
  // nothing.
  const std::function<char*(char*)> calls[] = {
      [](char* o) { return FrvGetStringFromApplikation(o, 0, 0x1003); },
      [](char* o) { return FrvGetStringFromPgtyp(o, 0, 3); },
      [](char* o) { return FrvGetStringFromFirma(o, 0, 1); },
      [](char* o) { return FrvGetStringFromGebKurve(o, 0, static_cast<vs_kurve_t>(1)); },
      [](char* o) { return FrvGetStringFromYW54ta(o, 0, 1); },
      [&](char* o) { return FrvGetStringFromGGATlnTyp(o, 0, g); },
      [](char* o) { return FrvGetStringFromSerno(o, 0, vs_serno_t{}); },
      [](char* o) { return FrvGetStringFromRea(o, 0, vs_rea_t{1, 2, 3}); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    char one = 'x';
    // The buffer is returned even when nothing may be written, not even the terminating zero.
    EXPECT_EQ(calls[i](&one), &one) << i;
    EXPECT_EQ(one, 'x') << i;
  }
}

}  // namespace
