// Hand-written views of family 007 (system timers).
#include "pattern.h"
#include "platform/bytes.h"

namespace dbv::hand {

// Takes key and value by value: the low byte of `kind` is the 1-byte timer kind, `value` the
// 4-byte timer value written into the row's one field.
uint32_t set_zeitgeber_wert(const ViewRow& s, uint32_t kind, uint32_t value, dbv_client_t* client) {
  uint8_t key = static_cast<uint8_t>(kind & 0xFFu);
  uint8_t values[4];
  platform::put_u32(values, 0, value);
  return view_update_fields(s, &key, values, client);
}

}  // namespace dbv::hand
