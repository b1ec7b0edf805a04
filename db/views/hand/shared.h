// Hand-written views that rows of several families name (shared.cpp), beside those of common.h;
// family files that build on them include this header.
#pragma once

#include <cstdint>

#include "pattern.h"

namespace dbv::hand {

uint32_t owner_found(const ViewRow& s, const void* key, void* out, dbv_client_t* client);
uint32_t find_equal_12(const ViewRow& s, const void* key, void* list, int32_t flag, dbv_client_t* client);
uint32_t find_range_12(const ViewRow& s, const void* lower, const void* upper, void* list, int32_t flag,
                       dbv_client_t* client);
uint32_t dld_with_owner(const ViewRow& s, const void* start_key, void* list, int32_t count, int32_t mode,
                        dbv_client_t* client);
uint32_t members_with_image_at2(const ViewRow& s, const void* key, void* block, dbv_client_t* client);
uint32_t members_with_image_at4(const ViewRow& s, const void* key, void* block, dbv_client_t* client);
uint32_t read_with_first_member(const ViewRow& s, const void* key, void* out, dbv_client_t* client);
uint32_t delete_with_members(const ViewRow& s, const void* key, dbv_client_t* client);
uint32_t delete_member_checked(const ViewRow& s, const void* key, dbv_client_t* client);
uint32_t create_from_block(const ViewRow& s, const void* block, dbv_client_t* client);

}  // namespace dbv::hand
