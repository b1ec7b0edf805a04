/*
 * Checks the text conversions for IP and MAC addresses, times, dates, file filters, version and
 * user texts, and the XML document against fixed expected values. Many tests fill the output with
 * a marker character first, so that a missing terminator, or a write by a call that must fail,
 * shows up. Tests that depend on the interface language set it themselves and reset it at their
 * end, because the setting outlives a single test.
 */
#include "frvtools/addresses.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "frvtools/xml_document.h"
#include "ui/resources.h"

namespace {

// Copies at most the field's width, so a text that fills the field ends without a terminator, as a
// full record does; shorter texts are followed by zeros.
vs_ipaddr_t ip(const char* text) {
  vs_ipaddr_t a{};
  std::memcpy(a.ipaddr, text, std::min<size_t>(std::strlen(text), sizeof a.ipaddr));
  return a;
}

// Covers two readings of a dotted quad: the lenient one ignores trailing text and answers 0 for
// what it cannot read, the strict one answers -1 unless the whole text fits the form.
TEST(IpAddress, ParseAndFormat) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  for (const Case& c : {Case{"10.0.0.1", 0x0A000001}, Case{"192.168.1.255", 0xC0A801FF},
                        Case{"010.000.000.001", 0x0A000001}, Case{"10.0.0.1 trailing", 0x0A000001},
                        Case{"192.168.1.256", 0}, Case{"1.2.3", 0}, Case{"1.2.3.-4", 0}, Case{"a.b.c.d", 0},
                        Case{"", 0}, Case{"99999999999.1.1.1", 0}}) {
    EXPECT_EQ(FrvParseIPAddress(ip(c.text)), c.value) << c.text;
  }
  // All sixteen characters in use, no terminator.
  EXPECT_EQ(FrvParseIPAddress(ip("001.002.003.0045")), 0x0102032Du);

  // The strict reading: the whole text (within its width) and nothing else.
  EXPECT_EQ(FrvDottedQuadValue("9.255.0.1", 16), 0x09FF0001);
  EXPECT_EQ(FrvDottedQuadValue("1.2.3", 16), -1);
  EXPECT_EQ(FrvDottedQuadValue("1.2.3.4.5", 16), -1);
  EXPECT_EQ(FrvDottedQuadValue("10.0.0.1 trailing", 16), -1);
  EXPECT_EQ(FrvDottedQuadValue("001.002.003.0045", 16), -1);
  EXPECT_EQ(FrvDottedQuadValue("10.0.0.12345", 9), 0x0A00000C);

  vs_ipaddr_t out;
  // With every byte set to 'x', the terminator checked at index 15 can only come from the call.
  std::memset(&out, 'x', sizeof out);
  FrvGetTelvoIPAddress(out, 0x0A000001, true);
  EXPECT_EQ(std::string(out.ipaddr, 15), "010.000.000.001");
  EXPECT_EQ(out.ipaddr[15], '\0');
  // Written over the longer padded text, so the call must end the shorter one itself.
  FrvGetTelvoIPAddress(out, 0xC0A80101, false);
  EXPECT_STREQ(out.ipaddr, "192.168.1.1");
}

TEST(MacAddress, AllFormsGiveTheSameBytes) {
  // Separators may be dashes, blanks, colons, commas or absent, a group may have a 0x prefix or a
  // single digit, and text after the sixth byte is ignored.
  for (const char* text : {"00-1a-2B-3c-4D-5e", "00 1a 2b 3c 4d 5e", "001a2b3c4d5e", "00:1a:2b:3c:4d:5e",
                           "0x00,0x1a,0x2b,0x3c,0x4d,0x5e", "0-1a-2b-3c-4d-5e", "00-1a-2b-3c-4d-5e and more"}) {
    MACADDRESS mac{};
    ASSERT_TRUE(FrvParseMacAddress(text, mac)) << text;
    const uint8_t expected[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    EXPECT_EQ(std::memcmp(mac.b, expected, 6), 0) << text;
  }
  for (const char* text : {"00-1a-2b-3c-4d-5", "00-1a-2b-3c-4d", "", "-1-1a-2b-3c-4d-5e", "g0-1a-2b-3c-4d-5e"}) {
    MACADDRESS mac{{1, 2, 3, 4, 5, 6}};
    EXPECT_FALSE(FrvParseMacAddress(text, mac)) << text;
    // A failed parse must leave the caller's address as it was, even when the first groups were
    // readable.
    EXPECT_EQ(mac.b[0], 1) << text;
  }
}

TEST(MacAddress, RecordFormIsUpperCaseAndRoundTrips) {
  vs_macaddr_t rec;
  std::memset(&rec, '#', sizeof rec);
  ASSERT_TRUE(FrvParseMacAddress("00:1a:2b:3c:4d:5e", rec));
  // Each half fills its eight characters, so the strings are built by length and need no
  // terminator.
  EXPECT_EQ(std::string(rec.oui, 8), "00-1A-2B");
  EXPECT_EQ(std::string(rec.no, 8), "3C-4D-5E");
  // Exactly the longest form: six groups of four characters, five commas and the terminator make
  // 24 + 5 + 1 = 30.
  char text[30];
  EXPECT_STREQ(FrvGetStringFromMacAddr(text, rec, true), "00-1A-2B-3C-4D-5E");
  EXPECT_STREQ(FrvGetStringFromMacAddr(text, rec, false), "0x00,0x1A,0x2B,0x3C,0x4D,0x5E");
  MACADDRESS mac{{0xff, 0, 1, 2, 3, 0xab}};
  EXPECT_STREQ(FrvGetStringFromMacAddr(text, mac, false), "0xFF,0x00,0x01,0x02,0x03,0xAB");
  EXPECT_EQ(std::strlen(text) + 1, 30u);
}

TEST(Times, FileTimeAndTexts) {
  FILETIME ft{};
  FrvTimetToFileTime(0, &ft);
  // FILETIME counts 100-nanosecond steps from 1601, so time 0 of 1970 is already this large, and
  // one second more adds 10,000,000.
  EXPECT_EQ((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime, 116444736000000000ULL);
  FrvTimetToFileTime(1, &ft);
  EXPECT_EQ((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime, 116444736010000000ULL);

  platform::ui::set_language(platform::ui::Lang::En);
  char text[64];
  std::memset(text, 'x', sizeof text);
  EXPECT_STREQ(FrvGetStringFromTimet2(text, sizeof text, 0, true, false, false), "");
  EXPECT_STREQ(FrvGetStringFromTimet2(text, sizeof text, -1, true, false, false), "");
  // One day plus 3661 seconds is January 2 at one hour, one minute and one second.
  EXPECT_STREQ(FrvGetStringFromTimet2(text, sizeof text, 86400 + 3661, true, false, false), "01/02/70 01:01:01");
  EXPECT_STREQ(FrvGetStringFromTimet2(text, sizeof text, 86400 + 3661, true, false, true), "01/02/70");
  EXPECT_STREQ(FrvGetStringFromTimet2(text, sizeof text, 86400, false, false, true), "Friday, January 2, 1970");
  // Five bytes hold four characters and the terminator; the text is cut, not refused.
  EXPECT_STREQ(FrvGetStringFromTimet2(text, 5, 86400 + 3661, true, false, false), "01/0");
  text[0] = 'q';
  // A size of 0 leaves no room even for a terminator, so nothing may be written.
  FrvGetStringFromTimet2(text, 0, 86400, true, false, false);
  EXPECT_EQ(text[0], 'q');
  // The interface language decides the names and the order of day and month.
  platform::ui::set_language(platform::ui::Lang::De);
  EXPECT_STREQ(FrvGetStringFromTimet2(text, sizeof text, 86400 + 3661, false, false, false),
               "Freitag, 2. Januar 1970 01:01:01");
  platform::ui::set_language(std::nullopt);
}

TEST(Times, DatesInTheThreeLanguages) {
  using platform::ui::Lang;
  // Builds a std::tm from calendar numbers: years count from 1900 and months from 0, so 2006 and
  // 11 are stored as 106 and 10. The weekday is passed in, not computed from the date.
  auto day = [](int year, int month, int mday, int wday) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = mday;
    tm.tm_wday = wday;
    return tm;
  };
  struct Case {
    std::tm tm;
    Lang lang;
    const char *long_form, *short_form;
  } cases[] = {
      {day(2006, 11, 21, 2), Lang::En, "Tuesday, November 21, 2006", "11/21/06"},
      {day(2006, 11, 21, 2), Lang::De, "Dienstag, 21. November 2006", "21.11.06"},
      {day(2006, 11, 21, 2), Lang::Fr, "mardi 21 novembre 2006", "21/11/06"},
      // Sunday is weekday 0; umlauts and accents in the month names; the French first.
      {day(2020, 3, 1, 0), Lang::De, "Sonntag, 1. März 2020", "01.03.20"},
      {day(2020, 3, 1, 0), Lang::Fr, "dimanche 1er mars 2020", "01/03/20"},
      {day(2021, 2, 5, 5), Lang::Fr, "vendredi 5 février 2021", "05/02/21"},
      {day(2001, 12, 31, 1), Lang::En, "Monday, December 31, 2001", "12/31/01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frvtools::FormatDate(c.tm, false, c.lang), c.long_form);
    EXPECT_EQ(frvtools::FormatDate(c.tm, true, c.lang), c.short_form);
  }
  // A record that is no date gives no text rather than a guess.
  EXPECT_EQ(frvtools::FormatDate(day(2020, 13, 1, 0), false, Lang::De), "");
  // Weekday 9 lies past Saturday's 6, just as month 13 above becomes 12, past December's 11.
  EXPECT_EQ(frvtools::FormatDate(day(2020, 1, 1, 9), false, Lang::De), "");
}

TEST(FileFilters, KnownTypesAndErrors) {
  platform::ui::set_language(platform::ui::Lang::En);
  char buffer[64];
  ASSERT_EQ(FrvGetQybFilter(buffer, sizeof buffer), platform::com::S_OK);
  // The length is given because the text contains terminators: 19 characters and one, 5 characters
  // and one, and a final one make 27.
  const std::string expected("Backup file (*.qyb)\0*.qyb\0\0", 27);
  EXPECT_EQ(std::string(buffer, expected.size()), expected);

  std::memset(buffer, 'k', sizeof buffer);
  EXPECT_EQ(FrvGetFilter(".xyz", buffer, sizeof buffer), FRV_E_NO_ASSOCIATION);
  // One byte short of the full 27, so the call fails and, like the unknown extension before it,
  // leaves the 'k' in place.
  EXPECT_EQ(FrvGetFilter(".qyb", buffer, expected.size() - 1), FRV_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(buffer[0], 'k');
  // The extension matches in upper case too, and a buffer of exactly 27 bytes is enough.
  EXPECT_EQ(FrvGetFilter(".QYB", buffer, expected.size()), platform::com::S_OK);

  platform::ui::set_language(platform::ui::Lang::De);
  ASSERT_EQ(FrvGetTxtFilter(buffer, sizeof buffer), platform::com::S_OK);
  // This comparison stops at the first terminator and so sees the description alone; the pairs
  // below also check the pattern.
  EXPECT_STREQ(buffer, "Textdokument (*.txt)");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(FrvGetFilterPairs(".txt"), (Pairs{{"Textdokument (*.txt)", "*.txt"}}));
  EXPECT_TRUE(FrvGetFilterPairs(".xyz").empty());
  platform::ui::set_language(std::nullopt);
}

TEST(VersionAndUser, Texts) {
  char version[8];
  EXPECT_STREQ(FrvGetZltVersionFromRegistry(version, sizeof version), "6234");
  EXPECT_STREQ(FrvGetZltVersionFromRegistry(version, 3), "62");

  vs_userinfo_t user;
  std::memset(&user, 'x', sizeof user);
  FrvMakeUserInfo(user);
  // The read is bounded by 32 because a name that fills the field has no terminator.
  const std::string name(user.username.username, strnlen(user.username.username, 32));
  EXPECT_FALSE(name.empty());
  // Thirty-two 'x' in a row would mean that the call left the field untouched.
  EXPECT_EQ(name.find('x' + std::string(31, 'x')), std::string::npos);
}

TEST(XmlDocument, DeclarationNamesTheWrittenEncoding) {
  FrvXmlDocument doc;
  ASSERT_EQ(FrvCreateDocument(&doc), platform::com::S_OK);
  const std::string utf8 = FrvSerializeDocument(*doc);
  EXPECT_EQ(utf8,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<zlt:zlt xmlns:zlt=\"http://www.halbrick.de/zlt/\"/>\n");

  // The UTF-16 text declares UTF-16 and parses back to the same root in the namespace.
  const std::string utf16 = FrvSerializeDocument(*doc, "UTF-16");
  ASSERT_FALSE(utf16.empty());
  // The size is passed along because UTF-16 text contains zero bytes and cannot be measured as a C
  // string.
  xmlDoc* back = xmlReadMemory(utf16.data(), static_cast<int>(utf16.size()), nullptr, nullptr, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(back->encoding), "UTF-16");
  xmlNode* root = xmlDocGetRootElement(back);
  EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "zlt");
  ASSERT_NE(root->ns, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(root->ns->href), kFrvXmlNamespace);
  // Frees the root and its namespace along with the document, so it comes after the last look at
  // them.
  xmlFreeDoc(back);

  EXPECT_EQ(FrvCreateDocument(nullptr), platform::com::E_POINTER);
}

}  // namespace
