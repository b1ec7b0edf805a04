// Hand-written views of family 012 (boards).
#include "pattern.h"

namespace dbv::hand {

// The owner as a member list of at most one element (common.cpp).
uint32_t read_owner_as_list(const ViewRow& s, const void* key, void* list, dbv_client_t* client);

// The board's control section as a member list (order A) of at most one element: the owner
// step's found flag serves as the member count.
uint32_t get_bg_ass_stab(const ViewRow& s, const void* key, void* list, dbv_client_t* client) {
  return read_owner_as_list(s, key, list, client);
}

}  // namespace dbv::hand
