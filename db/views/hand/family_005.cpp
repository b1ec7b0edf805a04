// Hand-written views of family 005 (switched-on features).
#include <cstring>

#include "pattern.h"

namespace dbv::hand {

// A read whose stored feature number must equal the key: a different number counts as not found
// (the result buffer keeps the copied bytes).
uint32_t get_lm(const ViewRow& s, const void* key, void* out, dbv_client_t* client) {
  uint32_t result = view_read(s, key, out, client);
  if (result == DBV_OK && std::memcmp(out, key, 2) != 0) return DBV_NOT_FOUND;
  return result;
}

}  // namespace dbv::hand
