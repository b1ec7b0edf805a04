/*
 * Checks the helpers that turn lists of numbers into text, cut text into tokens and map connection
 * flags to types and back. The token tests pass one string through successive calls, since
 * FrvGetToken shortens its input, so the order of the checks matters.
 */
#include "frvtools/tokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies at most four characters. A shorter text is padded with zeros, while one of four fills the
// field and has no terminator.
vs_tlnrnr_t nr(const char* text) {
  vs_tlnrnr_t n{};
  std::memcpy(n.tlnrnr, text, std::min<size_t>(std::strlen(text), 4));
  return n;
}

std::string joined(const std::vector<vs_tlnrnr_t>& numbers, size_t limit, size_t count) {
  // Five bytes per number shown hold four characters and a comma or the terminator, and three more
  // hold the dots. With limit 3 and count 4 that is 18 bytes. The nonzero fill means the
  // terminator has to come from the function.
  std::vector<char> text(5 * std::min(limit, count) + 3, '\x7f');
  FrvMakeStringFromTlnrnrArray(numbers.data(), limit, count, text.data());
  return text.data();
}

TEST(TlnrnrArrayText, SortsByHexValueAndMarksMore) {
  // The limit cuts before the sort: 21, 3 and 110 are taken and ordered, and the fourth number, 7,
  // shows up only as the dots although it is smaller than 21.
  EXPECT_EQ(joined({nr("21"), nr("3"), nr("110"), nr("7")}, 3, 4), "3,21,110...");
  EXPECT_EQ(joined({nr("21"), nr("3")}, 3, 2), "3,21");
  EXPECT_EQ(joined({}, 3, 0), "");
  // Hexadecimal letters count by value; "*" ends the number.
  EXPECT_EQ(joined({nr("1A"), nr("20"), nr("9*")}, 3, 3), "9*,1A,20");
}

TEST(TlnrnrArrayText, FourCharacterNumbersAreReadWithinTheirField) {
  // Four-character numbers fill the field without terminator; the neighbouring bytes must not
  // be read as more digits of the number.
  std::vector<vs_tlnrnr_t> numbers = {nr("1234"), nr("0FFF"), nr("9")};
  // Read as hexadecimal, 0FFF is 4095 and 1234 is 4660, hence this order.
  EXPECT_EQ(joined(numbers, 3, 3), "9,0FFF,1234");
}

TEST(GetToken, FromTheFront) {
  std::string text = ",,a,b";
  std::string token;
  // The result is the token's position in the text before the call: "a" stands at 2 in ",,a,b".
  // The token and the separators around it are then removed from the text.
  EXPECT_EQ(FrvGetToken(text, token, ",", true), 2u);
  EXPECT_EQ(token, "a");
  EXPECT_EQ(text, "b");
  EXPECT_EQ(FrvGetToken(text, token, ",", true), 0u);
  EXPECT_EQ(token, "b");
  EXPECT_EQ(text, "");
  EXPECT_EQ(FrvGetToken(text, token, ",", true), std::string::npos);
  EXPECT_EQ(token, "b");
}

TEST(GetToken, FromTheBack) {
  std::string text = "a b  ";
  std::string token;
  EXPECT_EQ(FrvGetToken(text, token, " ", false), 2u);
  EXPECT_EQ(token, "b");
  EXPECT_EQ(text, "a");
  EXPECT_EQ(FrvGetToken(text, token, " ", false), 0u);
  EXPECT_EQ(token, "a");
  EXPECT_EQ(text, "");
  EXPECT_EQ(FrvGetToken(text, token, " ", false), std::string::npos);

  text = "abc  ";
  EXPECT_EQ(FrvGetToken(text, token, " ", false), 0u);
  EXPECT_EQ(token, "abc");
  EXPECT_EQ(text, "");

  text = "   ";
  token = "kept";
  // With nothing but separators, neither the text nor the token is changed.
  EXPECT_EQ(FrvGetToken(text, token, " ", false), std::string::npos);
  EXPECT_EQ(text, "   ");
  EXPECT_EQ(token, "kept");
}

TEST(FindToken, ExactMatchesOnly) {
  EXPECT_NE(FrvFindToken("10,11 12", "11", ", ", true), std::string::npos);
  EXPECT_NE(FrvFindToken("10,11 12", "12", ", ", false), std::string::npos);
  // "11" is the start of "110" but not a whole token, so it isn't found.
  EXPECT_EQ(FrvFindToken("10,110", "11", ",", true), std::string::npos);
  EXPECT_EQ(FrvFindToken("ab", "AB", ",", true), std::string::npos);
}

TEST(TlnrnrString2Vec, SplitsAtBlanksAndCommas) {
  std::vector<std::string> numbers = {"old"};
  FrvTlnrnrString2Vec(" 10, 11 ,,12", numbers);
  // The old content of the vector is replaced, not extended.
  EXPECT_EQ(numbers, (std::vector<std::string>{"10", "11", "12"}));
  FrvTlnrnrString2Vec("10-12", numbers);
  EXPECT_EQ(numbers, (std::vector<std::string>{"10-12"}));
}

TEST(Verbindungsart, FlagsBothWays) {
  struct Case {
    unsigned flags;
    vs_verbindungsart_t type;
  };
  // The lowest of the three flags wins: 7 gives the type of flag 1, and 6, which is 2 + 4, gives
  // that of flag 2. A value with none of them, such as 8, gives NONE.
  for (const Case& c : {Case{1, VS_VERBINDUNGSART_INTERN}, Case{7, VS_VERBINDUNGSART_INTERN},
                        Case{6, VS_VERBINDUNGSART_EXTERN}, Case{4, VS_VERBINDUNGSART_INTEXT},
                        Case{8, VS_VERBINDUNGSART_NONE}, Case{0, VS_VERBINDUNGSART_NONE}}) {
    EXPECT_EQ(FrvGetVerbindungsart(c.flags), c.type) << c.flags;
  }
  EXPECT_EQ(FrvGetVerbart(VS_VERBINDUNGSART_INTERN), 1u);
  EXPECT_EQ(FrvGetVerbart(VS_VERBINDUNGSART_EXTERN), 2u);
  EXPECT_EQ(FrvGetVerbart(VS_VERBINDUNGSART_INTEXT), 4u);
  EXPECT_EQ(FrvGetVerbart(VS_VERBINDUNGSART_NONE), 0u);
}

}  // namespace
