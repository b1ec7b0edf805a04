// Hand-written views of family 049 (DECT handsets).
#include <cstring>

#include "hand/common.h"
#include "platform/bytes.h"

namespace dbv::hand {

// When the handset is linked to a terminal: the handset number at 0 and the terminal's position,
// call number, type and operating state behind it (the row's fields); else nothing, result 0.
uint32_t get_eg_dect_div(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  if (!out || !key) return client ? DBV_ERROR : DBV_NO_ANSWER;
  uint8_t local[32] = {};
  OwnerRead o{s.set, fields(s.fields, s.field_count), 28};
  uint32_t result = read_owners(s, key, nothing(), &o, 1, local, client);
  if (result != DBV_OK || !platform::get_u32(local, 28)) return result;
  auto* d = static_cast<uint8_t*>(out);
  std::memcpy(d, key, s.key_width);
  for (uint16_t i = 0; i < s.field_count; ++i)
    std::memcpy(d + s.fields[i].offset, local + s.fields[i].offset, s.fields[i].width);
  return DBV_OK;
}

// Found flag at 0; when linked, the handset number at 4 and the terminal's fields behind it.
uint32_t get_eg_dect2_div(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  if (!out || !key) return client ? DBV_ERROR : DBV_NO_ANSWER;
  OwnerRead o{s.set, fields(s.fields, s.field_count), 0};
  uint32_t result = read_owners(s, key, nothing(), &o, 1, out, client);
  if (result == DBV_OK && platform::get_u32(out, 0)) std::memcpy(static_cast<uint8_t*>(out) + 4, key, s.key_width);
  return result;
}

}  // namespace dbv::hand
