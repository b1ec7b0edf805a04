// Small helpers of the end-to-end view tests: list blocks and the hardware a terminal needs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "dbv/views.h"
#include "platform/bytes.h"

namespace viewtest {

// A list block of N bytes whose size word says N.
template <size_t N>
std::array<uint8_t, N> list_block() {
  std::array<uint8_t, N> block{};
  platform::put_u16(block.data(), 0, static_cast<uint16_t>(N));
  return block;
}

// Frame 1, board (1, 2) and the ports (1, 2, 1..count).
inline void make_ports(dbv_client_t* client, uint8_t count) {
  std::array<uint8_t, 88> frame{};
  platform::put_u32(frame.data(), 0, 100);
  frame[4] = 1;
  ASSERT_EQ(dbv010__01_crt_rahmen(frame.data(), client), 0u);
  std::array<uint8_t, 52> board{};
  platform::put_u32(board.data(), 0, 200);
  board[33] = 1;
  board[34] = 2;
  ASSERT_EQ(dbv012__01_crt_baugruppe(board.data(), client), 0u);
  for (uint8_t port = 1; port <= count; ++port) {
    std::array<uint8_t, 122> image{};
    platform::put_u32(image.data(), 0, 300u + port);
    image[95] = 1;
    image[96] = 2;
    image[97] = port;
    ASSERT_EQ(dbv013__01_crt_anschluss(image.data(), client), 0u);
  }
}

// A terminal image on port (1, 2, port), CRI 0, with its identifier and a call number.
inline std::array<uint8_t, 180> terminal(uint32_t id, uint8_t port, const char* rnr) {
  std::array<uint8_t, 180> t{};
  platform::put_u32(t.data(), 0, id);
  std::memcpy(t.data() + 28, rnr, std::strlen(rnr));
  t[44] = 3;  // typ
  t[174] = 1;
  t[175] = 2;
  t[176] = port;
  return t;
}

// A key image of the terminal on port (1, 2, port), key number `number`.
inline std::array<uint8_t, 96> key(uint32_t id, uint8_t port, uint8_t number) {
  std::array<uint8_t, 96> k{};
  platform::put_u32(k.data(), 0, id);
  platform::put_u16(k.data(), 12, static_cast<uint16_t>(id));  // ruf_ref: part of a unique key
  k[28] = 5;                                                   // typ
  k[89] = 1;
  k[90] = 2;
  k[91] = port;
  k[93] = number;
  return k;
}

using SetView = uint32_t (*)(const void*, const void*, dbv_client_t*);
using GetView = uint32_t (*)(const void*, void*, dbv_client_t*);
struct FieldCase {
  const char* name;
  SetView set;
  const void* key;
  size_t offset, width;
};

// Writes each case's field through its view and checks, through `get` and `get_key`, that the
// value landed at the field's place of the `size`-byte record image and nothing else changed.
inline void expect_field_writes(const FieldCase* cases, size_t count, GetView get, const void* get_key, size_t size,
                                dbv_client_t* client) {
  for (size_t n = 0; n < count; ++n) {
    const FieldCase& c = cases[n];
    std::array<uint8_t, 400> before{}, after{}, value{};
    ASSERT_EQ(get(get_key, before.data(), client), 0u) << c.name;
    for (size_t i = 0; i < c.width; ++i) value[i] = static_cast<uint8_t>(0x41 + (i + n) % 26);
    ASSERT_EQ(c.set(c.key, value.data(), client), 0u) << c.name;
    ASSERT_EQ(get(get_key, after.data(), client), 0u) << c.name;
    EXPECT_EQ(0, std::memcmp(after.data() + c.offset, value.data(), c.width)) << c.name;
    EXPECT_EQ(0, std::memcmp(after.data(), before.data(), c.offset)) << c.name;
    EXPECT_EQ(0, std::memcmp(after.data() + c.offset + c.width, before.data() + c.offset + c.width,
                             size - c.offset - c.width))
        << c.name;
  }
}

}  // namespace viewtest
