// Building one operation entry in a client block's request buffer, and reading its answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dbv/wire.h"
#include "platform/bytes.h"
#include "transport.h"

namespace dbv {

// Largest header of an operation entry (op 6).
constexpr size_t kMaxHeader = 52;

// Marks `client` as sent by the view `family`/`operation` (and whether it writes operating-state
// fields), as every entry the view sends does.
inline void mark_view(dbv_client_t* client, uint16_t family, uint16_t operation, uint8_t state_write) {
  client->view_family = family;
  client->view_operation = operation;
  client->state_write = state_write;
}

// True when an entry of operation `op` with `body` bytes behind its header would be sent for
// `client`: its request buffer is there and holds it (what EntryBuilder checks, without the
// entry).
bool entry_would_send(const dbv_client_t* client, uint32_t op, size_t body);

// Builds one entry: the header is kept aside and copied to the start of the request buffer when
// the entry is sent, so that its length word covers every appended byte. Appends that would run
// past the buffer are dropped and mark the entry as overflowed; such an entry is never sent.
class EntryBuilder {
 public:
  // Writes family, operation and state-write flag into `client` and picks its request buffer by
  // the client kind. `client` must stay valid while the builder is in use.
  EntryBuilder(dbv_client_t* client, uint16_t family, uint16_t operation, uint8_t state_write, uint32_t op);
  EntryBuilder(const EntryBuilder&) = delete;
  EntryBuilder& operator=(const EntryBuilder&) = delete;

  // Header fields behind the common 16 bytes (offsets as in the request format).
  void head_u8(size_t offset, uint8_t v) { if (offset < kMaxHeader) head_[offset] = v; }
  void head_u16(size_t offset, uint16_t v) {
    if (offset + 2 <= kMaxHeader) platform::put_u16(head_, offset, v);
  }
  void head_u32(size_t offset, uint32_t v) {
    if (offset + 4 <= kMaxHeader) platform::put_u32(head_, offset, v);
  }

  // Body steps; each adds its bytes to the entry length. Inline: every view call makes several.
  void bytes(const void* data, size_t n) {
    if (overflow_ || (!data && n) || n > room_ - length_) {
      overflow_ = true;
      return;
    }
    if (n) std::memcpy(buffer_ + length_, data, n);
    length_ += n;
  }
  void zeros(size_t n);
  void u16(uint16_t v) {
    uint8_t b[2];
    platform::put_u16(b, 0, v);
    bytes(b, sizeof b);
  }
  void u32(uint32_t v) {
    uint8_t b[4];
    platform::put_u32(b, 0, v);
    bytes(b, sizeof b);
  }
  // An action block or a field entry: a word, a 16-bit count or length and two reserved bytes.
  void action(uint32_t kind, uint16_t n) {
    uint8_t b[8] = {};
    platform::put_u32(b, 0, kind);
    platform::put_u16(b, 4, n);
    bytes(b, sizeof b);
  }
  void fspec(uint32_t field, uint16_t length) { action(field, length); }
  void spec_value(uint32_t field, uint16_t length, const void* value);

  // Sends the entry as command 10. The result of the returned answer is 11 when the client block
  // names no request buffer and 13 when the entry did not fit into it (nothing is sent then).
  Answer send();

 private:
  dbv_client_t* client_;
  uint8_t* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t room_ = 0;    // what an entry may fill: the buffer, at most 65,535 bytes (its length word)
  size_t length_ = 0;  // header included
  size_t header_size_ = 0;
  bool overflow_ = false;
  uint8_t head_[kMaxHeader] = {};
};

// Walks an answer entry behind its header, never past its entry length. Every read reports
// whether the bytes were there; a short answer makes the view report 13.
class AnswerReader {
 public:
  explicit AnswerReader(const Answer& answer);

  uint32_t result() const { return result_; }
  uint16_t head_u16(size_t offset) const;
  uint32_t head_u32(size_t offset) const;

  bool skip(size_t n) { return take(n) != nullptr; }
  bool read(void* out, size_t n);
  bool read_u16(uint16_t* v);
  // The next `n` bytes, or null when the answer is shorter.
  const uint8_t* take(size_t n) {
    if (n > end_ - pos_) return nullptr;
    const uint8_t* p = entry_ + pos_;
    pos_ += n;
    return p;
  }
  size_t remaining() const { return end_ - pos_; }

 private:
  const uint8_t* entry_;
  size_t pos_ = 0;
  size_t end_ = 0;
  uint32_t result_;
};

}  // namespace dbv
