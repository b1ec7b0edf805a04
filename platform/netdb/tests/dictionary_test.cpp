/*
 * Checks that a dictionary survives being written to bytes and read back, and that damaged bytes
 * are refused with a message. The tests start from the fixture's small dictionary, serialize it,
 * and then compare, patch or randomly change the bytes before parsing them again. Comparing
 * serialized forms stands in for comparing the tables field by field. The fixed byte offsets used
 * here depend on the fixture's table sizes, so a change to that dictionary means recomputing them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "fixture.h"
#include "platform/bytes.h"

namespace netdb::test {
namespace {

TEST(Dictionary, RoundTripIsExact) {
  Dictionary d = make_dictionary();
  d.fields[1].dims[1] = 4;  // values in every column
  d.fields[1].flags = 7;
  d.records[2].flags = 3;
  std::string bytes = serialize_dictionary(d);
  // Header: magic, page size, counts.
  EXPECT_EQ(bytes.substr(0, 6), std::string("V3.00\x1A", 6));
  EXPECT_EQ(platform::get_u16(bytes.data(), 6), 1024);
  EXPECT_EQ(platform::get_u16(bytes.data(), 8), 2);    // files
  EXPECT_EQ(platform::get_u16(bytes.data(), 12), 8);   // fields
  EXPECT_EQ(platform::get_u16(bytes.data(), 20), 2);   // key components
  // The explicit length of 9 takes in the zero byte that ends the name.
  EXPECT_EQ(bytes.substr(22, 9), std::string("test.d01\0", 9));
  // The first file entry starts after the 22-byte header, and its kind follows 48 bytes of name.
  EXPECT_EQ(bytes[22 + 48], 'd');

  Dictionary back;
  std::string error;
  ASSERT_TRUE(parse_dictionary(bytes, &back, &error)) << error;
  // Equal bytes alone would miss a mistake made the same way in writing and reading, so single
  // values are checked as well.
  EXPECT_EQ(serialize_dictionary(back), bytes);
  EXPECT_EQ(back.files[1].name, "test.k01");
  EXPECT_EQ(back.files[1].kind, 'k');
  EXPECT_EQ(back.fields[1].dims[1], 4);
  EXPECT_EQ(back.fields[1].flags, 7);
  EXPECT_EQ(back.fields[5].type, 'k');
  EXPECT_EQ(back.sets[2].order, 'n');
  EXPECT_EQ(back.keys[1].order, 'd');
  EXPECT_EQ(back.set_names[5], "ITEM_NOTES");
  EXPECT_EQ(back.field_names[7], "text");

  // Names separated by any white space, with trailing padding, parse the same.
  std::string padded = bytes;
  // Six characters replace six, so only the separator changes. Writing the result back must
  // restore the usual one.
  padded.replace(padded.find("OWNER\n"), 6, "OWNER \t");
  padded += "   \n\n";
  ASSERT_TRUE(parse_dictionary(padded, &back, &error)) << error;
  EXPECT_EQ(serialize_dictionary(back), bytes);
}

TEST(Dictionary, RefusesDamagedBytes) {
  const std::string good = serialize_dictionary(make_dictionary());
  // The first name marks where the tables end, so cutting one byte before it leaves the last table
  // short.
  const size_t names_at = good.find("OWNER");
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  auto put = [](std::string& b, size_t off, uint16_t v) { platform::put_u16(b.data(), off, v); };
  // Table offsets of the test dictionary.
  const size_t files = 22, recs = files + 2 * 60, flds = recs + 3 * 12, sets = flds + 8 * 20,
               mems = sets + 6 * 12, sorts = mems + 6 * 8, keys = sorts + 2 * 4;
  // Many of the values written are the first one out of range: 2 for two files, 3 for three
  // records, 8 for eight fields, 6 for six sets. With the fields at 22 + 120 + 36 = 178, the
  // compound key's number lies at 178 + 100 + 12 = 290.
  const Case cases[] = {
      {"empty", [](std::string& b) { b.clear(); }},
      {"short header", [](std::string& b) { b.resize(21); }},
      {"short tables", [&](std::string& b) { b.resize(names_at - 1); }},
      {"missing names", [&](std::string& b) { b.resize(names_at + 10); }},
      {"bad magic", [](std::string& b) { b[3] = '1'; }},
      {"counts beyond the file", [&](std::string& b) { put(b, 12, 900); }},
      {"record file", [&](std::string& b) { put(b, recs, 2); }},
      {"record fields", [&](std::string& b) { put(b, recs + 12 + 8, 7); }},
      {"field record", [&](std::string& b) { put(b, flds + 16, 3); }},
      {"field key file", [&](std::string& b) { put(b, flds + 10, 2); }},
      {"compound key number", [&](std::string& b) { put(b, flds + 5 * 20 + 12, 2); }},
      {"set owner", [&](std::string& b) { put(b, sets + 2, 3); }},
      {"set members", [&](std::string& b) { put(b, sets + 5 * 12 + 6, 2); }},
      {"member record", [&](std::string& b) { put(b, mems, 9); }},
      {"member sorts", [&](std::string& b) { put(b, mems + 3 * 8 + 2, 2); }},
      {"sort field", [&](std::string& b) { put(b, sorts, 8); }},
      {"sort set", [&](std::string& b) { put(b, sorts + 2, 6); }},
      {"key component", [&](std::string& b) { put(b, keys + 2, 8); }},
      {"unterminated file name", [&](std::string& b) { std::fill_n(b.begin() + files, 48, 'x'); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one damage cannot hide another.
    std::string bytes = good;
    c.damage(bytes);
    Dictionary out;
    std::string error;
    EXPECT_FALSE(parse_dictionary(bytes, &out, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(Dictionary, MutatedBytesParseOrFailCleanly) {
  const std::string good = serialize_dictionary(make_dictionary());
  // The fixed seed repeats the same 5000 inputs on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    std::string bytes = good;
    int changes = 1 + static_cast<int>(rng() % 4);
    for (int c = 0; c < changes; ++c) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    // About one input in four is also cut, to anything from empty to one byte short.
    if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
    Dictionary out;
    std::string error;
    if (parse_dictionary(bytes, &out, &error)) {
      // Whatever parses writes back to bytes that parse to the same tables.
      Dictionary again;
      // The changed input itself is no yardstick, as it may differ in white space that writing
      // does not keep. The first rewrite is compared with the second instead.
      ASSERT_TRUE(parse_dictionary(serialize_dictionary(out), &again, &error)) << error;
      EXPECT_EQ(serialize_dictionary(again), serialize_dictionary(out));
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(Dictionary, LoadReportsMissingFile) {
  Dictionary out;
  std::string error;
  EXPECT_FALSE(load_dictionary("/nonexistent/x.dbd", &out, &error));
  // The message has to name the path that could not be loaded.
  EXPECT_NE(error.find("/nonexistent/x.dbd"), std::string::npos);
}

}  // namespace
}  // namespace netdb::test
