// Small helpers of the view family tests: record images and list blocks built byte by byte.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace viewtest {

// A record image, argument block or result buffer of `size` zero bytes.
struct Bytes {
  explicit Bytes(size_t size, uint8_t fill = 0) : b(size, fill) {}
  Bytes& u8(size_t at, uint8_t v) { b[at] = v; return *this; }
  Bytes& u16(size_t at, uint16_t v) { platform::put_u16(b.data(), at, v); return *this; }
  Bytes& u32(size_t at, uint32_t v) { platform::put_u32(b.data(), at, v); return *this; }
  Bytes& raw(size_t at, std::initializer_list<uint8_t> v) { std::copy(v.begin(), v.end(), b.begin() + at); return *this; }
  Bytes& text(size_t at, const std::string& s) { std::memcpy(b.data() + at, s.data(), s.size()); return *this; }
  uint8_t* data() { return b.data(); }
  const uint8_t* data() const { return b.data(); }
  uint16_t get16(size_t at) const { return platform::get_u16(b.data(), at); }
  uint32_t get32(size_t at) const { return platform::get_u32(b.data(), at); }
  std::string str(size_t at, size_t n) const { return std::string(reinterpret_cast<const char*>(b.data() + at), n); }
  // The bytes [at, at + n) equal those of `other` from `from`.
  bool same(size_t at, const Bytes& other, size_t from, size_t n) const {
    return std::memcmp(b.data() + at, other.b.data() + from, n) == 0;
  }
  std::vector<uint8_t> b;
};

// A list block of `size` bytes with its size in the first 16-bit word.
inline Bytes list_block(size_t size, uint8_t fill = 0) {
  Bytes block(size, fill);
  block.u16(0, static_cast<uint16_t>(size));
  return block;
}

}  // namespace viewtest
