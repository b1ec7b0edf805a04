// How a view's request reaches the engine and its answer comes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dbv/wire.h"

namespace dbv {

// An engine answer owned by the view that received it. `entry` points at the answer payload:
// offset 40 of a framed answer message, offset 0 of a direct answer list.
class Answer {
 public:
  Answer() = default;
  Answer(uint8_t* block, uint8_t* entry) : block_(block), entry_(entry) {}
  Answer(Answer&& other) noexcept : block_(other.block_), entry_(other.entry_) { other.block_ = other.entry_ = nullptr; }
  Answer& operator=(Answer&& other) noexcept;
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  ~Answer() { std::free(block_); }

  const uint8_t* entry() const { return entry_; }
  // The result word of an operation-list answer (offset 8 of its entry).
  uint32_t result() const;

 private:
  uint8_t* block_ = nullptr;
  uint8_t* entry_ = nullptr;
};

// Sends `payload` as command `command` for `client`. Framed clients (kind other than 3) get a
// message the engine frees, and the 36 client bytes of the answer are copied back into
// `client`; direct clients (kind 3) pass the operation list straight to the engine.
// When the engine answers nothing, or a buffer cannot be allocated, the answer is the views'
// own no-answer block whose entry carries result 11. Never returns an empty Answer.
Answer transmit(dbv_client_t* client, uint32_t command, const void* payload, size_t length);

// The request buffer a view builds its entry in: the direct request buffer for kind 3, the
// client block's request buffer otherwise. Null when the client block's handle names nothing.
uint8_t* request_buffer(const dbv_client_t* client, size_t* size);

}  // namespace dbv
