/*
 * Checks the sorting, de-duplication and numeric value of short access codes, and the records
 * built from dialog entries. The order cases sort with LessHex4 first and then call UniqueCodes4,
 * because repeats are met only once equal codes stand side by side. Hex4Value is checked on its
 * own, as the number the order starts from; codes of equal value are then told apart by their
 * characters. The last test covers both ReadFields overloads, which start from an earlier record
 * and replace the fields the dialog edits.
 */
#include "frvtools/codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using frvtools::LessHex4;
using frvtools::UniqueCodes4;

TEST(Codes, TheOrderIsStrictAndRepeatsGoWhereverTheyStood) {
  const struct {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"100", "9", "*1", "10", "9"}, {"*1", "9", "10", "100"}},
      // One value, other characters: "09" and "9" are both kept, and the two "9" meet.
      {{"9", "09", "9"}, {"09", "9"}},
      {{"*1", "#", "*1", "0"}, {"#", "*1", "0"}},
      // Only four characters count, for the value and for the repeats.
      {{"12345", "1234", "123"}, {"123", "1234"}},
      {{"a", "A", "f0"}, {"A", "a", "f0"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> codes = c.in;
    // "#" and "*1" hold no leading hex digit and count as 0, like "0"; the tie falls to the
    // characters, which gives "#", "*1", "0".
    std::sort(codes.begin(), codes.end(), [](const std::string& a, const std::string& b) { return LessHex4(a, b); });
    UniqueCodes4(codes);
    EXPECT_EQ(codes, c.out);
    // Every order of the input gives the same result.
    std::vector<std::string> reversed(c.in.rbegin(), c.in.rend());
    std::stable_sort(reversed.begin(), reversed.end(), [](const std::string& a, const std::string& b) { return LessHex4(a, b); });
    UniqueCodes4(reversed);
    EXPECT_EQ(reversed, c.out);
  }
  // std::sort needs a strict order: a comparison that is true for an element and itself is
  // undefined behaviour there.
  for (const char* a : {"9", "09", "*1", "#", "fff"}) EXPECT_FALSE(LessHex4(a, a)) << a;
  // Reading stops at the first character that is no hex digit, so the "g" ends the number at
  // 0x1f2.
  EXPECT_EQ(frvtools::Hex4Value("1f2g"), 0x1f2u);
  EXPECT_EQ(frvtools::Hex4Value("ffff1"), 0xffffu);
}

// Upper-case hex digits count as the lower-case ones, up to F: "F" is 15 and sorts before "10".
TEST(Codes, UpperCaseHexDigitsHaveTheirValues) {
  const struct {
    const char* code;
    unsigned long value;
  } values[] = {{"F", 0xf}, {"1F", 0x1f}, {"FFFF", 0xffff}, {"fF", 0xff}, {"AbCd", 0xabcd}, {"E9", 0xe9}, {"FG", 0xf}};
  for (const auto& v : values) EXPECT_EQ(frvtools::Hex4Value(v.code), v.value) << v.code;
  std::vector<std::string> codes = {"10", "F0", "F", "E", "FF"};
  std::sort(codes.begin(), codes.end(), [](const std::string& a, const std::string& b) { return LessHex4(a, b); });
  EXPECT_EQ(codes, (std::vector<std::string>{"E", "F", "10", "F0", "FF"}));
}

TEST(Codes, ReadFieldsBuildsTheRecordsOfTheAccessCodeDialogs) {
  vs_belkzinfo_t before{};
  before.bndlid.id[0] = 7;
  before.wahlbewmask = 0xFFFF;  // bits above 64 do not survive
  // The flags at positions 0, 2 and 6 set the bits 1, 4 and 64; the mask is rebuilt from them, not
  // merged with the 0xFFFF of the earlier record.
  const vs_belkzinfo_t r = frvtools::ReadFields(before, "81234", "external; with post-dialling",
                                                {true, false, true, false, false, false, true});
  // Four characters fill the field and leave no room for a terminating zero, hence the explicit
  // length.
  EXPECT_EQ(std::string(r.belkz.tlnrnr, 4), "8123");
  EXPECT_EQ(r.belegungsart, static_cast<vs_belegungsart_t>(4));
  EXPECT_EQ(r.wahlbewmask, 1u | 4u | 64u);
  EXPECT_EQ(r.bndlid.id[0], 7);
  const vs_belkzinfo_t short_code = frvtools::ReadFields(before, "9", "No", {});
  // Comparing all four bytes also proves that a short code is padded with zeros.
  EXPECT_EQ(std::memcmp(short_code.belkz.tlnrnr, "9\0\0\0", 4), 0);
  EXPECT_EQ(short_code.wahlbewmask, 0u);

  vs_rbelkzinfo_t rbefore{};
  rbefore.bndlid.id[0] = 3;
  // Each text is converted by itself: 1, 2, 4 and 0 in the order of the four fields.
  const vs_rbelkzinfo_t rr =
      frvtools::ReadFields(rbefore, "77", {"Internal", "External", "Internal/external", "No"});
  EXPECT_EQ(std::memcmp(rr.rbelkz.tlnrnr, "77\0\0", 4), 0);
  EXPECT_EQ(rr.vbfirma1, 1u);
  EXPECT_EQ(rr.vbfirma2, 2u);
  EXPECT_EQ(rr.vbfirma3, 4u);
  EXPECT_EQ(rr.vbfirma4, 0u);
  EXPECT_EQ(rr.bndlid.id[0], 3);
}

}  // namespace
