// Operation-list interpreter: shared pieces of the operation handlers.
//
// Handlers read their entry through a bounded Reader (never beyond the entry's length) and build
// their answer through an Answer (never beyond its buffer). A step that fails throws an OpFailure
// carrying its code (the reads' key lookups, which miss often, return it instead): 1 to 5 are
// result words, anything else a detail code answered with result 13. The interpreter turns the
// code into the answer header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "handlers.h"
#include "netdb/netdb.h"
#include "platform/bytes.h"
#include "notify.h"

// Detail codes of the interpreter's own (with result 13); the library's statuses give
// 2000 + status (1096 to 2003) and the operations' step codes 101, 102 and 1000 to 1032.
constexpr int RECSTORE_DETAIL_MALFORMED = 900;    // entry shorter than its header, entry length
                                                  // beyond the request, or a count, length or
                                                  // step that runs past the entry's end
constexpr int RECSTORE_DETAIL_UNKNOWN_OP = 901;   // op code outside 1 to 14 (echoed at offset 0)
constexpr int RECSTORE_DETAIL_ANSWER_FULL = 902;  // a record's or owner's data does not fit into
                                                  // the answer buffer at all

struct OpFailure {
  int code;
};
[[noreturn]] inline void op_fail(int code) { throw OpFailure{code}; }
inline int library_code(int status) { return 2000 + status; }
// The result word an answer carries for `code`: 1 to 5 as they are, any other failure 13.
inline uint32_t recstore__result_word(int code) {
  return code >= 0 && code <= DBV_TRANSACTION_REFUSED ? static_cast<uint32_t>(code) : static_cast<uint32_t>(DBV_ERROR);
}

// Bounded reader over one entry; running past its end fails with RECSTORE_DETAIL_MALFORMED.
class EntryReader {
 public:
  EntryReader(const uint8_t* entry, size_t size, size_t position) : p_(entry), size_(size), pos_(position) {}
  // Inline: every entry is read in a few steps of a few bytes.
  const uint8_t* bytes(size_t n) {
    if (n > size_ - pos_) op_fail(RECSTORE_DETAIL_MALFORMED);
    const uint8_t* at = p_ + pos_;
    pos_ += n;
    return at;
  }
  uint8_t u8() { return *bytes(1); }
  uint16_t u16() { return platform::get_u16(bytes(2), 0); }
  uint32_t u32() { return platform::get_u32(bytes(4), 0); }
  size_t position() const { return pos_; }

 private:
  const uint8_t* p_;
  size_t size_;
  size_t pos_;
};

// An action block and what follows it in the request.
struct ActionBlock {
  uint32_t kind = RECSTORE_ACTION_NOTHING;
  uint16_t n = 0;
  const uint8_t* head = nullptr;  // the 8 request bytes, for echoes
};

// One field descriptor; `value` only in write requests.
struct FieldSpec {
  const uint8_t* head;  // the 8 request bytes
  uint32_t field;
  uint16_t length;
  const uint8_t* value;
};

// An action block with its descriptors (reads) or its values (writes).
struct ActionData {
  ActionBlock block;
  std::vector<FieldSpec> specs;    // kind 1
  const uint8_t* image = nullptr;  // kind 2 (writes)
};

ActionBlock read_action_block(EntryReader& in);
// Field descriptors of a read request (kind 1: n of them; other kinds: none).
std::vector<FieldSpec> read_specs(EntryReader& in, const ActionBlock& block);
// Action block and its values of a write request.
ActionData read_values(EntryReader& in);

// Owner of an answer buffer until it is handed back.
struct AnswerFree {
  void operator()(uint8_t* p) const { std::free(p); }
};
using AnswerBuffer = std::unique_ptr<uint8_t, AnswerFree>;

// Answer under construction. Its buffer starts at `capacity` bytes and, when it has an owner,
// grows as bytes are appended up to `limit` (beyond it appending fails as a full answer does), so
// that a small answer does not take a whole large buffer. Pointers into the answer stay valid
// only until the next append.
class Answer {
 public:
  Answer(uint8_t* buffer, size_t capacity) : p_(buffer), cap_(capacity), limit_(capacity) {}
  // An owned buffer may keep `head` bytes before the answer and `tail` bytes after its room
  // (for the message the answer travels in); they are not part of the answer.
  Answer(AnswerBuffer& owner, size_t capacity, size_t limit, size_t head = 0, size_t tail = 0)
      : owner_(&owner), p_(owner.get() + head), cap_(capacity), limit_(limit), head_(head), tail_(tail) {}
  uint8_t* data() { return p_; }
  size_t size() const { return size_; }
  // Appends `n` bytes (zeros when `bytes` is null) and returns where they went; more than the
  // limit fails with RECSTORE_DETAIL_ANSWER_FULL.
  // Always inline: most appends are of a few bytes known where they are made.
  [[gnu::always_inline]] uint8_t* put(const void* bytes, size_t n) {
    if (n > cap_ - size_) room_for(n);
    uint8_t* at = p_ + size_;
    if (bytes)
      std::memcpy(at, bytes, n);
    else
      std::memset(at, 0, n);
    size_ += n;
    return at;
  }
  // Appends room for `n` bytes that the caller fills at once (not cleared); fails as put does.
  [[gnu::always_inline]] uint8_t* reserve(size_t n) {
    if (n > cap_ - size_) room_for(n);
    uint8_t* at = p_ + size_;
    size_ += n;
    return at;
  }
  void truncate(size_t size) { size_ = size; }

 private:
  // Makes room for `n` more bytes: grows the owned buffer or fails.
  void room_for(size_t n);

  AnswerBuffer* owner_ = nullptr;
  uint8_t* p_;
  size_t cap_;
  size_t limit_;
  size_t head_ = 0;
  size_t tail_ = 0;
  size_t size_ = 0;
};

// Room a framed command asks the read operations to keep around their answer, so that the answer
// becomes the framed message in place instead of being copied into one. A read answer that
// takes it up reports so in `framed`; every other answer is a plain answer block.
struct AnswerFraming {
  size_t head = 0;
  size_t tail = 0;
  bool framed = false;
};


// Allocates an answer buffer: kind 1 the 50,000 bytes of the read and scan operations (not
// cleared: an answer is written from its start and only its written bytes are sent), kind 0 the
// 4,096 zeroed bytes of every other operation. Null when memory runs out.
uint8_t* recstore__alloc_answer(int kind);

// Answers the entry header (header_size bytes copied from the request) with entry length,
// result and detail from `code`.
void recstore__answer_header(uint8_t* answer, const uint8_t* entry, size_t header_size, uint32_t length, int code);

// --- Shared steps (each throws OpFailure) ----------------------------------------------------

// Status of a key find (the key padded with zeros or cut to the field's length); S_INVFIELD
// for a field the dictionary does not know. With `seek`, for a walk that starts beside the
// value, a unique key's position is only placed at it (netdb key_seek).
int recstore__key_find_status(netdb::Task* task, uint32_t field, const uint8_t* key, size_t length,
                              bool seek = false);
// Finds the record whose key field equals the key (shorter keys are padded with zeros to the
// field's length); not found gives `not_found_code`, another status 2000 + status.
void recstore__find_key(netdb::Task* task, uint32_t field, const uint8_t* key, size_t length, int not_found_code);
// recstore__find_key answering its failure instead of throwing it: 0 when found, else the code.
// Reads take it: a folder looking up owners that mostly do not exist misses on most reads, and a
// throw costs twice the lookup.
int recstore__find_key_code(netdb::Task* task, uint32_t field, const uint8_t* key, size_t length, int not_found_code);
// The current record's address; failure gives `fail_code`.
netdb::Address recstore__current_address(netdb::Task* task, int fail_code);
// Makes `address` current; failure gives `fail_code`.
void recstore__make_current_or(netdb::Task* task, netdb::Address address, int fail_code);
// Reads `field` of the current record into a buffer of at least `min_length` bytes (zero-padded).
// Library status -5 gives 102, others 1006.
std::vector<uint8_t> recstore__read_field_padded(netdb::Task* task, uint32_t field, size_t min_length);
// The members of the set's current owner, in set order (taken before anything changes them).
std::vector<netdb::Address> recstore__members(netdb::Task* task, int set);
// Owner of the current record in `set` made current: true when found, false when it has none.
bool recstore__find_owner(netdb::Task* task, int set);

// Bytes one record's data takes in an answer: kind 1 the sum of 8 + length, kind 2 n, else 0.
size_t recstore__action_size(const ActionBlock& block, const std::vector<FieldSpec>& specs);
// Appends the current record's data by the action block (kinds 1, 2, 3; another kind gives
// `bad_kind_code`). Field values take their descriptor's length (cut or zero-padded).
void recstore__read_data(const ActionBlock& block, const std::vector<FieldSpec>& specs, Answer& answer,
                         recstore_connection* conn, int bad_kind_code);
// The current record's image (`size` bytes at `image`) in the `n` bytes at `at`: cut, or
// zero-padded.
inline void recstore__copy_image(const void* image, size_t size, uint8_t* at, size_t n) {
  if (size >= n) {
    if (n) std::memcpy(at, image, n);
    return;
  }
  if (size) std::memcpy(at, image, size);
  std::memset(at + size, 0, n - size);
}
// Kind 2 of recstore__read_data: the current record's image in `n` bytes. The image goes straight
// from where the library keeps it into the answer; bytes beyond the image are zeros, and an
// image longer than `n` is cut. Inline, as a download does this once per record.
inline void recstore__read_image(netdb::Task* task, size_t n, Answer& answer) {
  const void* image = nullptr;
  size_t size = 0;
  if (task->peek_record(&image, &size) != netdb::S_OKAY) op_fail(1005);
  recstore__copy_image(image, size, answer.reserve(n), n);
}
// What a read (op 7) of the record whose key field `field` equals `key` answers with one record
// action of `n` bytes and neither owner nor member steps, without the answer: its code (0, or a
// code that gives the answer's result word), and on 0 the record's image in the `n` bytes at
// `out`.
int recstore__read_image_code(recstore_connection* conn, uint32_t field, const uint8_t* key, size_t key_length,
                              uint8_t* out, size_t n);
// Writes the values of `data` into the current record, reporting every change (kinds 1, 2, 3;
// another kind gives `bad_kind_code`). A value shorter than its field replaces only its first
// bytes; a longer one is cut to the field.
void recstore__write_data(const ActionData& data, recstore_connection* conn, int bad_kind_code);
// Connects `member` to `owner` in `set`: 0, 1003 (the owner could not be made the set's owner)
// or 3 (the connection was refused).
int recstore__connect_member(netdb::Address owner, netdb::Address member, int set, recstore_connection* conn);
// Refuses (result 5) when the current record is a member of a set of `member_of` or owns members
// in a set of `owner_of`.
void recstore__delete_check(const std::vector<uint32_t>& member_of, const std::vector<uint32_t>& owner_of,
                            recstore_connection* conn);

// --- Operation handlers ----------------------------------------------------------------------
// Each takes the entry (its bytes bounded by the entry length, at least its header) and returns
// a malloc'd answer (null when memory runs out) with its length in *answer_length.
using recstore_op_handler = uint8_t* (*)(const uint8_t* entry, size_t size, uint32_t* answer_length,
                                         recstore_connection* conn);
uint8_t* recstore__op_create(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn);
uint8_t* recstore__op_update(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn);
uint8_t* recstore__op_delete(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn);
uint8_t* recstore__op_disconnect(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn);
uint8_t* recstore__op_read(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn);
uint8_t* recstore__op_key_range(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn);
uint8_t* recstore__op_equal_keys(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn);
uint8_t* recstore__op_key_list(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn);
uint8_t* recstore__op_filtered_members(const uint8_t* entry, size_t size, uint32_t* answer_length,
                                       recstore_connection* conn);
