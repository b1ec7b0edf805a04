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
  Answer(uint8_t* block, uint8_t* entry, bool made = false) : block_(block), entry_(entry), made_(made) {}
  Answer(Answer&& other) noexcept : block_(other.block_), entry_(other.entry_), made_(other.made_) {
    other.block_ = other.entry_ = nullptr;
  }
  Answer& operator=(Answer&& other) noexcept;
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  ~Answer() { std::free(block_); }

  const uint8_t* entry() const { return entry_; }
  // The result word of an operation-list answer (offset 8 of its entry).
  uint32_t result() const;
  // True when the views made this answer themselves (nothing sent, or nothing came back).
  bool made() const { return made_; }
  // Bytes the answer block holds from `entry()` on (at least what the engine allocated).
  size_t available() const;

 private:
  uint8_t* block_ = nullptr;
  uint8_t* entry_ = nullptr;
  bool made_ = false;
};

// The views' own answer when nothing was sent or nothing came back: a zeroed 60-byte block whose
// entry (at offset 40) carries `result` at its offset 8.
Answer made_answer(uint32_t result);

// Sends `payload` as command `command` for `client`. Framed clients (kind other than 3) get a
// message the engine frees, and the 36 client bytes of the answer are copied back into
// `client`; direct clients (kind 3) pass the operation list straight to the engine.
// When the engine answers nothing, or a buffer cannot be allocated, the answer is the views'
// own no-answer block whose entry carries result 11. Never returns an empty Answer.
Answer transmit(dbv_client_t* client, uint32_t command, const void* payload, size_t length);

// As transmit, but always framed, whatever the client kind (user functions and administration
// commands travel only framed).
Answer transmit_framed(dbv_client_t* client, uint32_t command, const void* payload, size_t length);

// A read of the record's whole image (`image` bytes into `out`) found by `key_width` bytes of key
// field `key_field`, for an entry that send would pass on: the engine answers it without the
// operation list when the client is framed and the engine is the engine's own. True then, with
// the view's result in `*result` (out written only when it is 0) and the client block as the
// answer would leave it; false when the entry must be sent.
bool read_image_by_key(dbv_client_t* client, uint32_t key_field, const void* key, uint16_t key_width, void* out,
                       uint16_t image, uint32_t* result);

// The engine's read generation for `client` (recstore__read_generation): 0 while a stand-in
// engine serves the views, whose answers the engine's state says nothing about.
uint64_t read_generation(const dbv_client_t* client);

// The engine's two entry points as the views call them. Tests swap in a stand-in engine.
struct EngineEntryPoints {
  void* (*framed)(void* message);
  void* (*direct)(void* oplist, dbv_client_t* client, uint32_t* length);
};

// Replaces the entry points the views call and returns the previous ones; a null member
// restores the engine's own entry point.
EngineEntryPoints set_engine_for_tests(EngineEntryPoints entry_points);

// The request buffer a view builds its entry in: the direct request buffer for kind 3, the
// client block's request buffer otherwise. Null when the client block's handle names nothing.
uint8_t* request_buffer(const dbv_client_t* client, size_t* size);

}  // namespace dbv
