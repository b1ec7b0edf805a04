// Generic views of family 000: the record views' pattern with caller-given constants.
#include "dbv/recaccess.h"
#include "pattern.h"

namespace {

// Lengths that cannot travel in a 16-bit length word are refused before anything is built.
bool fits_u16(uint32_t n) { return n <= 0xFFFFu; }

}  // namespace

extern "C" uint32_t dbv000__01_gen_get_one_attr(uint32_t key_field, const void* key, uint32_t key_length,
                                                uint32_t field, void* output, uint32_t field_length,
                                                dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!fits_u16(key_length) || !fits_u16(field_length)) return DBV_ERROR;
  dbv::RowField f{field, static_cast<uint16_t>(field_length), 0};
  dbv::ViewRow s{};
  s.operation = 7;
  s.key_field = key_field;
  s.key_width = static_cast<uint16_t>(key_length);
  s.fields = &f;
  s.field_count = 1;
  return dbv::view_read_fields(s, key, output, client);
}

extern "C" uint32_t dbv000__02_gen_get_one_rec(uint32_t key_field, const void* key, uint32_t key_length,
                                               void* output, uint32_t record_length, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!fits_u16(key_length) || !fits_u16(record_length)) return DBV_ERROR;
  dbv::ViewRow s{};
  s.operation = 8;
  s.key_field = key_field;
  s.key_width = static_cast<uint16_t>(key_length);
  s.image = static_cast<uint16_t>(record_length);
  return dbv::view_read(s, key, output, client);
}

extern "C" uint32_t dbv000__01_gen_dld_get_recs(uint32_t key_field, const void* start_key, uint32_t key_length,
                                                uint32_t record_length, int32_t max_count, int32_t mode, void* list,
                                                dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!fits_u16(key_length) || !fits_u16(record_length)) return DBV_ERROR;
  dbv::ViewRow s{};
  s.operation = 9;
  s.key_field = key_field;
  s.key_width = static_cast<uint16_t>(key_length);
  s.image = static_cast<uint16_t>(record_length);
  return dbv::view_download(s, start_key, list, max_count, mode, client);
}

extern "C" uint32_t dbv000__01_gen_set_one_attr(uint32_t key_field, uint32_t key_length, const void* key,
                                                uint32_t field, uint32_t field_length, const void* value,
                                                uint32_t view_family, uint32_t view_operation, uint32_t state_write,
                                                dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  if (!fits_u16(key_length) || !fits_u16(field_length)) return DBV_ERROR;
  dbv::RowField f{field, static_cast<uint16_t>(field_length), 0};
  dbv::ViewRow s{};
  s.family = static_cast<uint16_t>(view_family);
  s.operation = static_cast<uint16_t>(view_operation);
  s.state_write = static_cast<uint8_t>(state_write);
  s.key_field = key_field;
  s.key_width = static_cast<uint16_t>(key_length);
  s.fields = &f;
  s.field_count = 1;
  // A field length of 0 sends a descriptor without a value.
  static const uint8_t nothing = 0;
  return dbv::view_update_fields(s, key, value ? value : &nothing, client);
}
