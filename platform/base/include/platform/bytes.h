// Little-endian field access in byte blocks whose layout is fixed (messages, images, files).
#pragma once

#include <cstdint>
#include <cstring>

namespace platform {

// Copying with memcpy lets the field sit at an unaligned offset. No bounds are checked: the caller
// guarantees two readable bytes there. Bytes 34 12 read as 0x1234.
inline uint16_t get_u16(const void* base, size_t offset) {
  uint16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof v);
  return v;
}
inline uint32_t get_u32(const void* base, size_t offset) {
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof v);
  return v;
}
inline void put_u16(void* base, size_t offset, uint16_t v) {
  std::memcpy(static_cast<uint8_t*>(base) + offset, &v, sizeof v);
}
inline void put_u32(void* base, size_t offset, uint32_t v) {
  std::memcpy(static_cast<uint8_t*>(base) + offset, &v, sizeof v);
}

// The accessors copy bytes in host order without swapping, so a big-endian build has to stop here.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "stored layouts are little-endian");

}  // namespace platform
