// Building blocks shared by the hand-written views: deletes with cascades, owner reads, member
// lists through a second set, filtered members, equal keys and link records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pattern.h"

namespace dbv::hand {

// What one step reads of a record: nothing, its whole image (`size` bytes, copied to `at`), or
// fields (each copied to its own offset plus `at`).
struct Part {
  uint32_t kind = RECSTORE_ACTION_NOTHING;
  uint16_t size = 0;
  const RowField* fields = nullptr;
  uint16_t count = 0;
  uint16_t at = 0;
};

Part nothing();
Part record(uint16_t size, uint16_t at = 0);
Part fields(const RowField* fields, uint16_t count, uint16_t at = 0);

// Appends the action block and field specifications of `p`.
void append_part(EntryBuilder& b, const Part& p);
// Bytes `p` occupies in an answer.
size_t part_answer_size(const Part& p);
// Reads `p`'s data from the answer into `dst` (nothing is written when `dst` is null). False when
// the answer is short.
bool read_part(AnswerReader& r, const Part& p, uint8_t* dst);

// Deletes the record found by `key` after the owner-of check list `checks`, first deleting every
// member of each of `cascade` in order.
uint32_t delete_with(const ViewRow& s, const void* key, const uint32_t* checks, size_t check_count,
                     const uint32_t* cascade, size_t cascade_count, dbv_client_t* client);

// One owner step of a read: the set, what is read of the owner, and where its 32-bit found flag
// goes in the caller's block (kNoFlag: nowhere).
constexpr uint16_t kNoFlag = 0xFFFF;
struct OwnerRead {
  uint32_t set;
  Part part;
  uint16_t flag_at;
  bool zero_when_missing = false;  // clear the part's bytes when there is no owner
};

// Reads `self` of the record found by `key` and its owners in `owners`; the owner data is copied
// only where found. The caller's block is written only on result 0.
uint32_t read_owners(const ViewRow& s, const void* key, const Part& self, const OwnerRead* owners, size_t count,
                     void* out, dbv_client_t* client);

// Member list through a second set: for each member of `s.set` what `member` names and what
// `owner` names of its owner in `second_set` (members without such an owner are left out), one
// element of `s.element` bytes each. Head order A (not delivered at 4, delivered at 8) or B.
uint32_t read_members_via(const ViewRow& s, const void* key, void* list, uint32_t second_set, const Part& member,
                          const Part& owner, bool order_b, dbv_client_t* client);

// Member list of one set with what `member` names per member, into a 16-byte-head list.
uint32_t read_member_list(const ViewRow& s, const void* key, void* list, const Part& member, bool order_b,
                          dbv_client_t* client);

// One member list of a compound read: the set (and the second set whose owner is read per member,
// 0 for none), what is read of each member and of its owner, the element size and where the list's
// three head words go in the caller's block (not delivered, delivered, offset of the first element).
struct ListRead {
  uint32_t set;
  uint32_t second_set;
  Part member;
  Part owner;
  uint16_t element;
  uint16_t not_delivered_at;
  uint16_t delivered_at;
  uint16_t offset_at;
};

// One read of the record found by `key` into a block whose i16 size the caller set at offset 0:
// `self` of the record, its owners, and its member lists, whose elements follow one another from
// `first_at` for as long as they fit into the block.
uint32_t read_compound(const ViewRow& s, const void* key, const Part& self, const OwnerRead* owners,
                       size_t owner_count, const ListRead* lists, size_t list_count, uint16_t first_at, void* block,
                       dbv_client_t* client);

// Overwrites the whole record (`elem` bytes from `image`) of every member of the row's set.
uint32_t update_member_records(const ViewRow& s, const void* key, const void* image, dbv_client_t* client);

}  // namespace dbv::hand
