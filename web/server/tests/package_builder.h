// Builds packages for the tests, with switches for the faults the reader must catch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "web/package_format.h"

namespace pkgtest {

// The defaults give a sound part. bad_crc matters only while with_crc is set, since otherwise no
// checksum is written.
struct File {
  std::string name;
  std::string data;
  bool with_crc = true;
  bool bad_crc = false;
  std::string extra_items;  // raw items placed before SIZ
};

struct Options {
  std::string ident = "ONLHLP";
  std::string language;  // "" = no LAN item
  bool with_files_item = true;
  bool with_crc = true;
  bool bad_crc = false;
  bool with_size = true;
};

inline std::string word(uint32_t v) {
  // Highest byte first: 0x01020304 becomes the bytes 01 02 03 04.
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
inline std::string text_value(const std::string& s) {
  // The closing null is always added before the padding, so "ABC" takes 4 bytes but "ABCD" takes
  // 8.
  std::string v = s + '\0';
  while (v.size() % 4) v.push_back('\0');
  return v;
}
// The length byte counts four-byte words, so a value must be a multiple of 4 and at most 1020
// bytes long.
inline std::string item(const std::string& keyword, const std::string& value) {
  std::string k = keyword;
  k.resize(3, '\0');
  return k + char(value.size() / 4) + value;
}
// Passing an earlier result as start continues it over more bytes, as if both pieces were one.
inline uint16_t crc(const std::string& bytes, uint16_t start = 0xFFFF) {
  return package::crc16_update(start, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

inline std::string file_part(int number, const File& f) {
  std::string items = f.extra_items + item("NAM", text_value(f.name)) + item("SIZ", word(uint32_t(f.data.size())));
  // Counts the header without the data: 8 for mark, number and length, 8 for a CRC item. A file
  // named "a" gives 8 + 16 + 8 = 32.
  uint32_t length = uint32_t(8 + items.size() + (f.with_crc ? 8 : 0));
  std::string head = "h" + word(uint32_t(number)).substr(1) + word(length) + items;
  if (!f.with_crc) return head + f.data;
  head += std::string("CRC\x01", 4);
  // Covers the header up to the CRC item's own value, then the data.
  uint16_t c = crc(f.data, crc(head));
  if (f.bad_crc) c ^= 1;
  return head + word(c) + f.data;
}

inline std::string build(const Options& o, const std::vector<File>& files) {
  std::string body;
  for (size_t i = 0; i < files.size(); ++i) body += file_part(int(i + 1), files[i]);
  std::string items;
  if (o.with_files_item) items += item("FIL", word(uint32_t(files.size())));
  if (!o.language.empty()) items += item("LAN", text_value(o.language));
  // 24 is the 16-byte ident plus mark, number and length. The SIZ item is counted before it
  // exists, because its value includes this length.
  uint32_t length = uint32_t(24 + (o.with_size ? 8 : 0) + items.size() + (o.with_crc ? 8 : 0));
  if (o.with_size) items = item("SIZ", word(uint32_t(length + body.size()))) + items;
  std::string ident = o.ident;
  ident.resize(16, '\0');
  std::string head = ident + "h" + std::string(3, '\0') + word(length) + items;
  if (o.with_crc) {
    head += std::string("CRC\x01", 4);
    // Unlike a file's checksum, this one leaves the body out.
    uint16_t c = crc(head);
    if (o.bad_crc) c ^= 1;
    head += word(c);
  }
  return head + body;
}

}  // namespace pkgtest
