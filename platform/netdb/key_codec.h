// Order-preserving byte encoding of key values and set sort keys: compared with memcmp, the
// encoded bytes sort as the values do (signed integers numerically, texts and byte fields by
// their bytes, compound keys component by component, descending components reversed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "netdb/dictionary.h"

namespace netdb::detail {

// One piece of a key: where its bytes lie in a record image and in a key value.
struct Component {
  uint16_t length = 0;      // bytes
  uint16_t image_offset = 0;
  uint16_t value_offset = 0;
  uint8_t element = 1;      // integer element size (2, 4 or 8); 1 for bytes
  bool integer = false;
  bool descending = false;
};

// The natural alignment of a field in an image or a compound value.
unsigned field_alignment(const FieldEntry& field);

// Describes a data field as one component (integers split into elements of the size the field's
// dimensions give).
Component describe_field(const FieldEntry& field, uint16_t image_offset, uint16_t value_offset);

// Appends the encoding of the component whose bytes start at `src`.
void encode_component(const Component& c, const uint8_t* src, std::string* out);
// Writes it to `dst` (c.length bytes).
void encode_component_to(const Component& c, const uint8_t* src, uint8_t* dst);

// Writes the component decoded from `enc` (c.length bytes of encoding) to `dst`.
void decode_component(const Component& c, const uint8_t* enc, uint8_t* dst);

// Encodes a whole key from a record image (from_image) or from a key value.
std::string encode_key(const std::vector<Component>& comps, const uint8_t* base, bool from_image);
// As encode_key, into `out` of `room` bytes without allocating: the encoding's length, or 0 when
// it does not fit (or is empty).
size_t encode_key_to(const std::vector<Component>& comps, const uint8_t* base, bool from_image, uint8_t* out,
                     size_t room);

// Decodes an encoded key into its key value layout (padding zeroed); `value` holds `length` bytes.
void decode_key(const std::vector<Component>& comps, const std::string& encoded, uint8_t* value,
                uint16_t length);

}  // namespace netdb::detail
