// Hand-written views of family 357 (dial-in users).
#include "hand/shared.h"

namespace dbv::hand {

// Two requests under the view's numbers: disconnect the user from the row's set (2, not
// connected, is no failure), then delete it.
uint32_t disconnect_then_delete(const ViewRow& s, const void* key, dbv_client_t* client) {
  uint32_t result = view_disconnect(s, key, client);
  if (result != DBV_OK && result != DBV_NOT_CONNECTED) return result;
  return view_delete(s, key, client);
}

}  // namespace dbv::hand
