// The routines' helpers that need no database: status record, mappers, validators, converters,
// number tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "kfgr/helpers.h"
#include "kfgr/test_support.h"

namespace {

// Runs the routines' helper functions on fixed inputs and compares the results with expected
// values. Where a helper takes many inputs, a local table of cases goes through one loop and the
// input is streamed into the failure message. The number tables and module buffers live outside
// the test object, so the fixture resets them before and after each test. Within the tests of
// those tables and buffers the order of calls matters, because one call leaves the state that the
// next one relies on.
class Helpers : public ::testing::Test {
 protected:
  void SetUp() override { kfgr_reset_for_tests(); }
  void TearDown() override { kfgr_reset_for_tests(); }
};

TEST_F(Helpers, StatusSettersKeepTheValueApartFromTheErrorBlock) {
  kfgr_result_t<uint32_t> r;
  EXPECT_EQ(r.ok, 1u);
  r.aux = 0xAB00;
  kfgr_status_set_error_at(r, 22, 2);
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 22u);
  EXPECT_EQ(r.aux, 0xAB02u);  // only the low byte is the field index
  // Without a field index the setter clears all of aux, the 0xAB included, whereas the indexed one
  // above replaces just the low byte: 0xAB00 with field 2 gives 0xAB02.
  kfgr_status_set_error(r, 11);
  EXPECT_EQ(r.aux, 0u);
  EXPECT_EQ(r.errorinfo.params.params_len, 0u);
  kfgr_status_set_ok(r);
  EXPECT_EQ(r.ok, 1u);
  EXPECT_EQ(r.errorinfo.code, 0u);
}

TEST_F(Helpers, ViewResultsMapToCatalogueCodes) {
  struct Case {
    uint32_t view, map, table;
  } cases[] = {{0, 11, 0},  {1, 66, 66},  {2, 67, 68},  {3, 68, 68},  {10, 75, 75},
               {19, 84, 84}, {20, 11, 75}, {21, 85, 85}, {22, 11, 0}, {1000, 11, 0}};
  // The two mappings part ways at 2 (67 against 68), at 20 (11 against 75) and at 0, 22 and 1000
  // (11 against 0), so one cannot stand in for the other.
  for (const Case& c : cases) {
    EXPECT_EQ(kfgr_dbv_error_map(c.view), c.map) << c.view;
    EXPECT_EQ(kfgr_recstore_error_code(c.view), c.table) << c.view;
  }
}

TEST_F(Helpers, SharedSearchEndAndUnimplementedRoutine) {
  vs_cookie_t forged{};
  forged.cookie.cookie_len = 3;
  auto e = kfgr__vs_teamsearch_end(forged);
  EXPECT_EQ(e.ok, 1u);
  EXPECT_EQ(e.value, vs_bool_true);
  EXPECT_EQ(kfgr__vs_xltgsearch_end(vs_cookie_t{}).ok, 1u);
  auto n = kfgr__vs_rnprnr_create();
  EXPECT_EQ(n.ok, 0u);
  EXPECT_EQ(n.errorinfo.code, 35u);
}

TEST_F(Helpers, DigitsValidPerKind) {
  struct Case {
    uint32_t kind;
    const char* text;
    uint32_t ok, bad;
  } cases[] = {{1, "123", 1, 0}, {1, "", 0, 0},     {1, "12#", 0, 2},  {3, "*12#", 1, 0}, {7, "*1 ?", 1, 0},
               {6, "1-2", 0, 1}, {5, "0-1/2#", 1, 0}, {4, "a12", 1, 0}, {4, "1a2", 0, 1}, {7, "#", 0, 0}};
  for (const Case& c : cases) {
    // Starting at 99 proves that the helper writes the position on success too. A position of 0
    // does not mean accepted: the empty text and "#" of kind 7 are refused with 0 as well.
    uint32_t bad = 99;
    EXPECT_EQ(kfgr_digits_valid(c.kind, c.text, &bad), c.ok) << c.kind << " " << c.text;
    EXPECT_EQ(bad, c.bad) << c.kind << " " << c.text;
  }
}

TEST_F(Helpers, NumberTextHelpers) {
  struct Case {
    const char* in;
    uint32_t ok;
    const char* next;
  } cases[] = {{"99", 1, "100"}, {"0", 1, "1"}, {"9998", 1, "9999"}, {"9999", 0, ""},
               {"", 0, ""},      {"1a", 0, ""}, {"12345", 0, ""}};
  for (const Case& c : cases) {
    auto r = kfgr_rnr_next(c.in);
    EXPECT_EQ(r.ok, c.ok) << c.in;
    if (c.ok) {
      EXPECT_STREQ(r.value.text, c.next);
    }
  }
  char four[4];
  // Padding right-aligns the digits in exactly four characters with no room for a terminator,
  // hence the explicit length in the comparison.
  kfgr_rnr_pad(four, "12");
  EXPECT_EQ(std::string(four, 4), "  12");
  char back[5];
  // Unpadding drops the leading F and blank and the trailing 0xFF byte, and terminates what is
  // left.
  kfgr_rnr_unpad(back, "F 1\xFF");
  EXPECT_STREQ(back, "1");
  char six[6];
  kfgr_rnr6_pad(six, "1234567");
  EXPECT_EQ(std::string(six, 6), "123456");
}

TEST_F(Helpers, NumberConversionsInABase) {
  EXPECT_EQ(kfgr_str_to_ushort(10, 3, "123"), 123);
  EXPECT_EQ(kfgr_str_to_ushort(16, 2, "fF"), 255);
  EXPECT_EQ(kfgr_str_to_ushort(10, 3, "1x3"), 103);   // a non-digit counts as 0
  EXPECT_EQ(kfgr_str_to_ushort(10, 8, "12"), 12);     // stops at the terminator
  EXPECT_EQ(kfgr_str_to_uint(1, 3, "123"), 0u);       // no such base
  char out[5] = {};
  kfgr_ushort_to_str(10, 4, 42, out);
  EXPECT_STREQ(out, "0042");
  kfgr_uint_to_str(16, 4, 0xBEEF, out);
  EXPECT_STREQ(out, "BEEF");
  // Each digit takes four bits, the first one highest. The three unused places hold F, and
  // unpacking stops at them.
  uint32_t packed = kfgr_digits_pack("12A");
  EXPECT_EQ(packed, 0x12AFFFu);
  char digits[7];
  kfgr_digits_unpack(packed, digits);
  EXPECT_STREQ(digits, "12A");
}

TEST_F(Helpers, StateAndPortMappers) {
  EXPECT_EQ(kfgr_btzus_map(1, 0), VS_BTZUS_GESPERRT);
  EXPECT_EQ(kfgr_btzus_map(1, 1), VS_BTZUS_SPERREN);
  EXPECT_EQ(kfgr_btzus_map(0, 0), VS_BTZUS_FREIGABE);
  EXPECT_EQ(kfgr_btzus_map(0, 1), VS_BTZUS_NICHT_GESPERRT);
  EXPECT_EQ(kfgr_btzus_map(0, 7), VS_BTZUS_NONE);
  EXPECT_EQ(kfgr_egtyp_map(5), 128);
  EXPECT_EQ(kfgr_egtyp_map(30), 174);  // modulo 256
  EXPECT_EQ(kfgr_egtyp_map(50), 248);
  EXPECT_EQ(kfgr_egtyphw_map(20, 150), 6u);
  EXPECT_EQ(kfgr_egtyphw_map(22, 245), 47u);
  EXPECT_EQ(kfgr_egtyphw_map(22, 130), 7u);
  EXPECT_EQ(kfgr_egtyphw_map(9, 128), 5u);
  EXPECT_EQ(kfgr_egtyphw_map(28, 145), 4u);
  EXPECT_EQ(kfgr_egtyphw_map(1, 7), 7u);
  // The port maps back and forth for a handset on a controller.
  EXPECT_EQ(kfgr_egtyphw_map(9, kfgr_egtyp_map(5)), 5u);
  EXPECT_EQ(kfgr_bgtyp_port_count(35), 56u);
  EXPECT_EQ(kfgr_bgtyp_port_count(32), 5u);
  EXPECT_EQ(kfgr_bgtyp_port_count(99), 0u);
  EXPECT_EQ(kfgr_bndl_nr_allowed(1, 9), 1u);
  EXPECT_EQ(kfgr_bndl_nr_allowed(3, 1), 0u);
  EXPECT_EQ(kfgr_bndl_nr_allowed(8, 8), 0u);
  EXPECT_EQ(kfgr_default_wahlbewmask(5), 0x61u);
  EXPECT_EQ(kfgr_fanr_valid(0x104), 1u);
  EXPECT_EQ(kfgr_fanr_valid(5), 0u);
}

TEST_F(Helpers, AddressConversions) {
  // The first member picks the direction, 0 for text to bytes and 1 for bytes to text. The second
  // receives the code of a failure, such as 162 for the unknown direction 2 below.
  kfgr_convert_status_t to_bytes{0, 0};
  char text[16] = "192.168.1.20";
  uint8_t ip[4] = {};
  ASSERT_EQ(kfgr_ipaddr_convert(to_bytes, text, ip), 1u);
  EXPECT_EQ(ip[0], 192);
  EXPECT_EQ(ip[3], 20);
  kfgr_convert_status_t to_text{1, 0};
  char back[16] = {};
  ASSERT_EQ(kfgr_ipaddr_convert2(to_text, back, ip), 1u);
  EXPECT_STREQ(back, "192.168.1.20");
  for (const char* bad : {"256.1.1.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", "1..2.3", ""}) {
    kfgr_convert_status_t st{0, 0};
    char t[16] = {};
    std::strncpy(t, bad, 15);
    // The nines show that refused text leaves the first output byte alone, even for 1.2.3, whose
    // parts are readable one by one.
    uint8_t keep[4] = {9, 9, 9, 9};
    EXPECT_EQ(kfgr_ipaddr_convert(st, t, keep), 0u) << bad;
    EXPECT_EQ(st.code, 164u) << bad;
    EXPECT_EQ(keep[0], 9);
  }
  kfgr_convert_status_t nowhere{2, 0};
  EXPECT_EQ(kfgr_ipaddr_convert(nowhere, text, ip), 0u);
  EXPECT_EQ(nowhere.code, 162u);

  uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFE};
  vs_macaddr_t m{};
  ASSERT_EQ(kfgr_macaddr_convert(to_text, m, mac), 1u);
  EXPECT_EQ(std::string(m.oui, 8), "00-1A-2B");
  EXPECT_EQ(std::string(m.no, 8), "3C-4D-FE");
  uint8_t parsed[6] = {};
  ASSERT_EQ(kfgr_macaddr_convert(to_bytes, m, parsed), 1u);
  EXPECT_EQ(std::memcmp(parsed, mac, 6), 0);
  // The second half becomes 3C-GD-FE: one character that is no hex digit refuses the address
  // although the other half is valid.
  m.no[3] = 'G';
  kfgr_convert_status_t st{0, 0};
  EXPECT_EQ(kfgr_macaddr_convert(st, m, parsed), 0u);
  EXPECT_EQ(st.code, 148u);
}

TEST_F(Helpers, InternationalNumberSplitsAndJoins) {
  kfgr_name_parts_t p;
  kfgr_name_split(p, "49#89#123456#");
  EXPECT_EQ(std::string(p.country, strnlen(p.country, 4)), "49");
  EXPECT_EQ(std::string(p.area, strnlen(p.area, 8)), "89");
  EXPECT_EQ(std::string(p.number, strnlen(p.number, 12)), "123456");
  char joined[28];
  kfgr_name_join(joined, p.country, p.area, p.number);
  EXPECT_STREQ(joined, "49#89#123456#");
  // In turn: no closing #, four parts instead of three, and a country code of five characters for
  // a field of four. A refusal empties the parts, so nothing of the 49 split earlier may remain.
  for (const char* bad : {"49#89#123", "4#9#8#9#", "12345#1#1#"}) {
    kfgr_name_split(p, bad);
    EXPECT_EQ(p.country[0], 0) << bad;
    EXPECT_EQ(p.number[0], 0) << bad;
  }
}

TEST_F(Helpers, CopiesAreBounded) {
  char dst[6];
  std::memset(dst, 'x', sizeof(dst));
  // The smaller of the two limits, 2 and 3, decides, and the bytes behind the copy stay as they
  // were.
  kfgr_copy_bounded(dst, "abc", 2, 3);
  EXPECT_EQ(std::string(dst, 6), "abxxxx");
  kfgr_copy_cleared(dst, "abc", 6, 2);
  EXPECT_EQ(std::string(dst, 6), std::string("ab\0\0\0\0", 6));
  kfgr_strcopy_cleared(dst, "hi\0zz", 6, 5);
  EXPECT_EQ(std::string(dst, 6), std::string("hi\0\0\0\0", 6));
  // Eight characters meet six places: the field is filled to its end and carries no terminator.
  kfgr_strcopy_cleared(dst, "abcdefgh", 6, 8);
  EXPECT_EQ(std::string(dst, 6), "abcdef");
}

TEST_F(Helpers, NumberTables) {
  ASSERT_NE(kfgr_rnrtab1(1), nullptr);
  EXPECT_EQ(kfgr_rnrtab1(1), nullptr);  // allocated once
  EXPECT_NE(kfgr_rnrtab1(2), nullptr);
  EXPECT_EQ(kfgr_rnrtab1(7), nullptr);
  EXPECT_EQ(kfgr_rnrtab_size(3), 512u);
  EXPECT_EQ(kfgr_rnrtab_size(4), 16u);
  EXPECT_EQ(kfgr_rnrtab_size(5), 20u);
  EXPECT_EQ(kfgr_rnrtab_size(6), 0u);

  EXPECT_EQ(kfgr_rnrtab_add("100\0", 1), 1u);
  EXPECT_EQ(kfgr_rnrtab_add("X00\0", 1), 0u);
  EXPECT_EQ(kfgr_rnrtab_add("100\0", 6), 0u);
  EXPECT_EQ(kfgr_rnrtab_contains("100\0", 1), 1u);
  kfgr_rnrtab_remove("100\0", 1);
  EXPECT_EQ(kfgr_rnrtab_contains("100\0", 1), 0u);
  EXPECT_EQ(kfgr_rnrtab1(2)[0][0], 1);  // freed slot
  EXPECT_EQ(kfgr_rnrtab_add("*5\0\0", 1), 1u);
  EXPECT_EQ(std::string(kfgr_rnrtab1(2)[0], 2), "*5");  // reuses the freed slot

  // A table fills up and then refuses.
  for (uint32_t i = 0; i < 16; ++i) {
    // The numbers 00 to 15 fill table 4, whose size above is 16, so the seventeenth, 99, finds no
    // slot.
    char n[4] = {};
    kfgr_uint_to_str(10, 2, i, n);
    EXPECT_EQ(kfgr_rnrtab_add(n, 4), 1u);
  }
  EXPECT_EQ(kfgr_rnrtab_add("99\0\0", 4), 0u);
}

TEST_F(Helpers, TerminalNumbersEnterTheTablesOfTheirKind) {
  struct Case {
    const char* number;
    uint8_t type, hw;
    std::vector<uint32_t> kinds;
  } cases[] = {{"11", 2, 0, {1, 14, 17}},           {"12", 31, 0, {1, 14, 15, 16, 17, 18}},
               {"13", 20, 11, {1, 14, 15, 16, 17}},  {"14", 20, 28, {1, 14, 15, 16, 17, 18}},
               {"15", 1, 6, {1, 14, 15, 17, 18}},    {"16", 13, 0, {1, 14, 15, 17}},
               {"17", 18, 0, {1}}};
  for (const Case& c : cases) {
    char n[4] = {};
    std::memcpy(n, c.number, 2);
    // The tables are not cleared between cases, so each case needs a number of its own; otherwise
    // an entry made by an earlier case would pass for this one's.
    ASSERT_EQ(kfgr_rnrtab_add_terminal(n, c.type, c.hw), 1u) << c.number;
    // Probing all six kinds also catches a number entered in one table too many: 17 may be found
    // under kind 1 only.
    for (uint32_t kind : {1u, 14u, 15u, 16u, 17u, 18u}) {
      bool expected = std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
      EXPECT_EQ(kfgr_rnrtab_contains(n, kind), expected ? 1u : 0u) << c.number << " kind " << kind;
    }
  }
}

TEST_F(Helpers, ModuleBuffersAreAllocatedOnce) {
  EXPECT_EQ(kfgr_g1__get_fsptr(2), nullptr);
  kfgr_default_image_t* image = kfgr_g1__get_fsptr(1);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(kfgr_g1__get_fsptr(1), nullptr);
  EXPECT_EQ(kfgr_g1__get_fsptr(2), image);
  // Selector 3 answers null itself and gives the buffer up, which is why the read with 2 behind it
  // finds nothing.
  EXPECT_EQ(kfgr_g1__get_fsptr(3), nullptr);
  EXPECT_EQ(kfgr_g1__get_fsptr(2), nullptr);
  EXPECT_EQ(kfgr_g1__get_fsptr(9), nullptr);
  EXPECT_EQ(kfgr_g1__get_dbinf_ptr(9), nullptr);
}

}  // namespace
