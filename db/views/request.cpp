/*
 * Turns a view's request into one operation entry and walks the entry that comes back. The builder
 * gathers body bytes behind space kept for the header, and a failed append sticks, so callers can
 * chain steps and look only at the answer of the send. The reader starts from that answer and
 * yields body bytes only if its result is DBV_OK.
 */
#include "request.h"

#include <cstring>

#include "platform/bytes.h"

namespace dbv {

namespace {

// What one entry may fill of a request buffer of `capacity` bytes: at most 65,535 (its length
// word).
size_t entry_room(size_t capacity) { return capacity < 0xFFFFu ? capacity : 0xFFFFu; }

}  // namespace

bool entry_would_send(const dbv_client_t* client, uint32_t op, size_t body) {
  size_t capacity = 0;
  if (!request_buffer(client, &capacity)) return false;
  // The header is compared first so that the unsigned subtraction cannot wrap: with room 100 and a
  // header of 52, bodies up to 48 pass.
  const size_t header = recstore_op_header_size(op);
  return header <= entry_room(capacity) && body <= entry_room(capacity) - header;
}

EntryBuilder::EntryBuilder(dbv_client_t* client, uint16_t family, uint16_t operation, uint8_t state_write,
                           uint32_t op)
    : client_(client) {
  mark_view(client, family, operation, state_write);
  buffer_ = request_buffer(client, &capacity_);
  if (!buffer_) capacity_ = 0;
  room_ = entry_room(capacity_);
  header_size_ = recstore_op_header_size(op);
  length_ = header_size_;
  // Starting out overflowed keeps later appends from touching a missing or too small buffer.
  if (!buffer_ || length_ > room_) overflow_ = true;
  platform::put_u32(head_, 0, op);
}

void EntryBuilder::zeros(size_t n) {
  static const uint8_t zero[16] = {};
  while (n > 0 && !overflow_) {
    size_t step = n < sizeof zero ? n : sizeof zero;
    bytes(zero, step);
    n -= step;
  }
}

void EntryBuilder::spec_value(uint32_t field, uint16_t length, const void* value) {
  fspec(field, length);
  bytes(value, length);
}

Answer EntryBuilder::send() {
  // Tested before the overflow flag, which a missing buffer sets too.
  if (!buffer_) return made_answer(DBV_NO_ANSWER);
  if (overflow_) return made_answer(DBV_ERROR);
  // The cast loses nothing, as length_ never exceeds room_.
  platform::put_u16(head_, 4, static_cast<uint16_t>(length_));
  std::memcpy(buffer_, head_, header_size_);
  return transmit(client_, RECSTORE_CMD_OPLIST, buffer_, length_);
}

AnswerReader::AnswerReader(const Answer& answer) : entry_(answer.entry()) {
  result_ = platform::get_u32(entry_, 8);
  // Both positions stay 0 here, so taking even one byte fails.
  if (result_ != DBV_OK) return;
  size_t header = recstore_op_header_size(platform::get_u32(entry_, 0));
  size_t length = platform::get_u16(entry_, 4);
  // A header the answer does not even hold is a broken answer.
  if (header == 0 || length < header) {
    result_ = DBV_ERROR;
    return;
  }
  pos_ = header;
  end_ = length;
}

uint16_t AnswerReader::head_u16(size_t offset) const { return platform::get_u16(entry_, offset); }
uint32_t AnswerReader::head_u32(size_t offset) const { return platform::get_u32(entry_, offset); }

bool AnswerReader::read(void* out, size_t n) {
  const uint8_t* p = take(n);
  if (!p) return false;
  if (n) std::memcpy(out, p, n);
  return true;
}

bool AnswerReader::read_u16(uint16_t* v) {
  const uint8_t* p = take(2);
  if (!p) return false;
  *v = platform::get_u16(p, 0);
  return true;
}

}  // namespace dbv
