// Byte sizes, the reverse converters that answer "none" for an unknown text, and the exported
// name check.
#include "frvtools/byte_size.h"

#include <gtest/gtest.h>

#include "frvtools/enumtexts.h"
#include "frvtools/file_names.h"
#include "ui/resources.h"

namespace {

using platform::ui::Lang;

// The value is divided down to the largest unit that leaves at least 1, then cut to three digits:
// 12345 / 1024 is 12.05 and gives "12.0". Whole digits are not dropped, so 1048575 stays "1023 KB"
// and does not become a megabyte.
TEST(FrvFormatByteSize, ThreeSignificantDigitsCutInTheLargestUnit) {
  struct Case {
    uint64_t size;
    const char* en;
    const char* fr;
  } cases[] = {
      {0, "0 bytes", "0 octets"},
      {1, "1 byte", "1 octet"},
      {2, "2 bytes", "2 octets"},
      {1023, "1023 bytes", "1023 octets"},
      {1024, "1.00 KB", "1,00 Ko"},
      {2048, "2.00 KB", "2,00 Ko"},
      {1535, "1.49 KB", "1,49 Ko"},  // cut, not rounded
      {12345, "12.0 KB", "12,0 Ko"},
      {123456, "120 KB", "120 Ko"},
      {1048575, "1023 KB", "1023 Ko"},
      {1048576, "1.00 MB", "1,00 Mo"},
      {52428800, "50.0 MB", "50,0 Mo"},
      {3ull << 40, "3.00 TB", "3,00 To"},
      {UINT64_MAX, "15.9 EB", "15,9 Eo"},
  };
  for (const Case& c : cases) {
    // Names the size in a failure message, since the same checks run for each row.
    SCOPED_TRACE(c.size);
    platform::ui::set_language(Lang::En);
    EXPECT_EQ(FrvFormatByteSize(c.size), c.en);
    platform::ui::set_language(Lang::Fr);
    EXPECT_EQ(FrvFormatByteSize(c.size), c.fr);
  }
  platform::ui::set_language(Lang::De);
  EXPECT_EQ(FrvFormatByteSize(512), "512 Bytes");
  EXPECT_EQ(FrvFormatByteSize(1), "1 Byte");
  // German takes the decimal comma as French does, but keeps the unit KB: 2560 / 1024 is 2.5.
  EXPECT_EQ(FrvFormatByteSize(2560), "2,50 KB");
  platform::ui::set_language(std::nullopt);
}

TEST(ReverseConverters, AnUnknownTextAnswersNone) {
  platform::ui::set_language(Lang::En);
  char text[64];
  // An empty text would make the way back meaningless, so the test stops here if the group has
  // none.
  ASSERT_NE(FrvGetStringFromKwgrp(text, sizeof text, VS_TBEKWGRP_VIP)[0], '\0');
  EXPECT_EQ(FrvGetKwgrpFromString(text), VS_TBEKWGRP_VIP);
  // For this converter 255 is the answer for none, and a null text gets it as well.
  EXPECT_EQ(FrvGetKwgrpFromString("no such group"), 255);
  EXPECT_EQ(FrvGetKwgrpFromString(nullptr), 255);
  EXPECT_EQ(FrvGetTeamTlntypFromString("no such member"), VS_TEAMTLNTYP_NONE);
  platform::ui::set_language(std::nullopt);
}

TEST(ReverseConverters, MultipleLineKindsInEveryLanguage) {
  struct Case {
    Lang lang;
    const char* busy;
    const char* in_service;
  } cases[] = {{Lang::En, "with busy", "with in service"},
               {Lang::De, "mit besetzt", "mit frei"},
               {Lang::Fr, "avec occupation", "avec libre"}};
  char text[64];
  for (const Case& c : cases) {
    platform::ui::set_language(c.lang);
    EXPECT_STREQ(FrvGetStringFromMehrfach(text, sizeof text, VS_MEHRFACH_MIT_BESETZT), c.busy);
    EXPECT_STREQ(FrvGetStringFromMehrfach(text, sizeof text, VS_MEHRFACH_MIT_FREI), c.in_service);
    // The text is converted back while its own language is still set.
    EXPECT_EQ(FrvGetMehrfachFromString(c.in_service), VS_MEHRFACH_MIT_FREI);
    EXPECT_EQ(FrvGetMehrfachFromString("no such kind"), VS_MEHRFACH_NONE);
  }
  platform::ui::set_language(std::nullopt);
}

// Both slashes count as separators and a drive prefix is refused. "a/../../x" climbs above the
// base; "a\..\x" would come back to it and is refused all the same. "./" names only the base
// itself, so it does not pass either.
TEST(IsConfinedName, OnlyNamesBelowTheBase) {
  struct Case {
    const char* name;
    bool confined;
  } cases[] = {{"a.wav", true},   {"dir/a.wav", true}, {"./a", true},     {"", false},       {"/etc/passwd", false},
               {"\\x", false},    {"c:x", false},      {"../x", false},   {"a/../../x", false}, {"a\\..\\x", false},
               {"./", false}};
  for (const Case& c : cases) EXPECT_EQ(frvtools::is_confined_name(c.name), c.confined) << c.name;
}

}  // namespace
