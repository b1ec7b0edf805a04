/*
 * Turns the little-endian bytes of records and key values into index bytes and back.
 * describe_field settles once whether a component is an integer and how wide its elements are;
 * encoding and decoding rely on that and apply the same byte swaps and XORs, so one undoes the
 * other. Whole keys are the components joined in list order with no separators or lengths, so a
 * key must be decoded with the component list that encoded it.
 */
#include "key_codec.h"

#include <cstring>

namespace netdb::detail {

namespace {

// Unused dimensions (0) are skipped: {4, 9, 0} gives 36 elements and {0, 0, 0} gives 1.
unsigned element_count(const FieldEntry& f) {
  unsigned n = 1;
  for (uint16_t d : f.dims)
    if (d != 0) n *= d;
  return n;
}

}  // namespace

unsigned field_alignment(const FieldEntry& f) {
  if (f.type != 's' && f.type != 'i' && f.type != 'l') return 1;
  unsigned n = element_count(f);
  // A short table {4, 9} of 72 bytes gives 72 / 36 = 2. The test on n avoids dividing by zero when
  // the product of large dimensions wraps to 0.
  unsigned size = n ? f.length / n : f.length;
  return (size == 2 || size == 4 || size == 8) ? size : 1;
}

Component describe_field(const FieldEntry& f, uint16_t image_offset, uint16_t value_offset) {
  Component c;
  c.length = f.length;
  c.image_offset = image_offset;
  c.value_offset = value_offset;
  unsigned align = field_alignment(f);
  // Whole elements only: the integer loops step by element and would run past a length that is not
  // a multiple of it. Other fields stay plain bytes.
  if (align > 1 && f.length % align == 0) {
    c.integer = true;
    c.element = static_cast<uint8_t>(align);
  }
  return c;
}

void encode_component_to(const Component& c, const uint8_t* src, uint8_t* dst) {
  // Inverting all the bytes reverses their memcmp order, which is how a descending component
  // sorts.
  const uint8_t mask = c.descending ? 0xFF : 0x00;
  if (!c.integer) {
    for (unsigned i = 0; i < c.length; ++i) dst[i] = src[i] ^ mask;
    return;
  }
  // Little-endian two's complement -> big-endian with the sign bit flipped.
  if (c.element == 4) {  // the usual key: 32-bit numbers
    for (unsigned e = 0; e + 4 <= c.length; e += 4) {
      // Ascending, 1 (01 00 00 00) becomes 80 00 00 01 and -1 (FF FF FF FF) becomes 7F FF FF FF,
      // so -1 sorts first.
      dst[e] = src[e + 3] ^ mask ^ 0x80;
      dst[e + 1] = src[e + 2] ^ mask;
      dst[e + 2] = src[e + 1] ^ mask;
      dst[e + 3] = src[e] ^ mask;
    }
    return;
  }
  for (unsigned e = 0; e < c.length; e += c.element) {
    for (unsigned i = 0; i < c.element; ++i) dst[e + i] = src[e + c.element - 1 - i] ^ mask;
    dst[e] ^= 0x80;
  }
}

void encode_component(const Component& c, const uint8_t* src, std::string* out) {
  const size_t start = out->size();
  out->resize(start + c.length);
  encode_component_to(c, src, reinterpret_cast<uint8_t*>(out->data()) + start);
}

void decode_component(const Component& c, const uint8_t* enc, uint8_t* dst) {
  uint8_t mask = c.descending ? 0xFF : 0x00;
  if (!c.integer) {
    for (unsigned i = 0; i < c.length; ++i) dst[i] = enc[i] ^ mask;
    return;
  }
  for (unsigned e = 0; e < c.length; e += c.element) {
    for (unsigned i = 0; i < c.element; ++i) {
      uint8_t byte = enc[e + i] ^ mask;
      // The first encoded byte of an element is its most significant one, the byte whose sign bit
      // was flipped.
      if (i == 0) byte ^= 0x80;
      dst[e + c.element - 1 - i] = byte;
    }
  }
}

std::string encode_key(const std::vector<Component>& comps, const uint8_t* base, bool from_image) {
  std::string out;
  for (const Component& c : comps)
    encode_component(c, base + (from_image ? c.image_offset : c.value_offset), &out);
  return out;
}

size_t encode_key_to(const std::vector<Component>& comps, const uint8_t* base, bool from_image, uint8_t* out,
                     size_t room) {
  size_t n = 0;
  for (const Component& c : comps) {
    // n never exceeds room, so the subtraction cannot wrap. On a 0 return, earlier components may
    // already stand in `out`.
    if (c.length > room - n) return 0;
    encode_component_to(c, base + (from_image ? c.image_offset : c.value_offset), out + n);
    n += c.length;
  }
  return n;
}

void decode_key(const std::vector<Component>& comps, const std::string& encoded, uint8_t* value,
                uint16_t length) {
  std::memset(value, 0, length);
  size_t p = 0;
  for (const Component& c : comps) {
    // An encoding that is too short ends the decoding; the components not reached stay zero.
    if (p + c.length > encoded.size() || c.value_offset + c.length > length) return;
    decode_component(c, reinterpret_cast<const uint8_t*>(encoded.data()) + p, value + c.value_offset);
    p += c.length;
  }
}

}  // namespace netdb::detail
