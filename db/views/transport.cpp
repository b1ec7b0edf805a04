/*
 * Carries a view's request to the engine and wraps what comes back in an Answer that owns its
 * block. transmit chooses the route by client kind: direct clients hand over the list in place,
 * while framed ones use a layout of command word, client block and payload. Framed routes copy the
 * client block back from the answer. All routes read the replaceable pair in `engine`, and the
 * shortcuts past the request message run only while the engine's own entry point is in place.
 */
#include "transport.h"

#include <cstring>
#include <malloc.h>

#include "platform/bytes.h"
#include "platform/handles.h"
#include "recstore/recstore.h"

namespace dbv {
namespace {

EngineEntryPoints engine{recstore__win32_interface, recstore__user_function_access};

Answer no_answer() { return made_answer(DBV_NO_ANSWER); }

}  // namespace

// The entry starts at offset 40, so the result word lands at 48 and the entry has 20 of the 60
// bytes, the figure available() gives for a static block.
Answer made_answer(uint32_t result) {
  constexpr size_t kSize = 60;
  auto* block = static_cast<uint8_t*>(std::calloc(1, kSize));
  if (!block) {
    // Out of memory even for 60 bytes: static blocks with the same content serve read-only.
    static uint8_t no_answer_block[kSize];
    static uint8_t error_block[kSize];
    // Any result other than DBV_NO_ANSWER becomes DBV_ERROR here, since one shared block cannot
    // hold a different code for each caller. The Answer gets a null block, so its destructor frees
    // nothing.
    uint8_t* fallback = result == DBV_NO_ANSWER ? no_answer_block : error_block;
    platform::put_u32(fallback, RECSTORE_MESSAGE_HEAD + 8, result == DBV_NO_ANSWER ? DBV_NO_ANSWER : DBV_ERROR);
    return Answer(nullptr, fallback + RECSTORE_MESSAGE_HEAD, true);
  }
  platform::put_u32(block, RECSTORE_MESSAGE_HEAD + 8, result);
  return Answer(block, block + RECSTORE_MESSAGE_HEAD, true);
}

EngineEntryPoints set_engine_for_tests(EngineEntryPoints entry_points) {
  EngineEntryPoints previous = engine;
  engine.framed = entry_points.framed ? entry_points.framed : recstore__win32_interface;
  engine.direct = entry_points.direct ? entry_points.direct : recstore__user_function_access;
  return previous;
}

Answer& Answer::operator=(Answer&& other) noexcept {
  // Without this test a self-move would free the block and then keep pointing into it.
  if (this != &other) {
    std::free(block_);
    block_ = other.block_;
    entry_ = other.entry_;
    made_ = other.made_;
    other.block_ = other.entry_ = nullptr;
  }
  return *this;
}

uint32_t Answer::result() const { return platform::get_u32(entry_, 8); }

size_t Answer::available() const {
  if (!block_) return 20;  // the static no-answer entry
  size_t size = malloc_usable_size(block_);
  size_t start = static_cast<size_t>(entry_ - block_);
  return size > start ? size - start : 0;
}

uint8_t* request_buffer(const dbv_client_t* client, size_t* size) {
  if (client->client_kind == DBV_CLIENT_KIND_DIRECT)
    return static_cast<uint8_t*>(
        platform::handle_resolve(client->direct_request_buffer, platform::HandleKind::DirectBuffer, size));
  return static_cast<uint8_t*>(
      platform::handle_resolve(client->request_buffer, platform::HandleKind::RequestBuffer, size));
}

Answer transmit(dbv_client_t* client, uint32_t command, const void* payload, size_t length) {
  if (client->client_kind == DBV_CLIENT_KIND_DIRECT) {
    // The engine writes the answer length over the entry length word and the reserved word.
    auto* list = const_cast<uint8_t*>(static_cast<const uint8_t*>(payload));
    // The list is changed in place, so a direct caller's payload must be writable despite the
    // const. The engine gets the client by pointer, hence no copy back.
    auto* answer = static_cast<uint8_t*>(engine.direct(list, client, reinterpret_cast<uint32_t*>(list + 4)));
    return answer ? Answer(answer, answer) : no_answer();
  }
  // An operation list to the engine itself goes without a request message when its entry lies
  // within the payload: the same answer, without a copy of the request and its allocation.
  const auto* entry = static_cast<const uint8_t*>(payload);
  if (command == RECSTORE_CMD_OPLIST && engine.framed == recstore__win32_interface && entry && length >= 20 &&
      length <= 0xFFFFu && platform::get_u16(entry, 4) <= length) {
    auto* answer =
        static_cast<uint8_t*>(recstore__framed_request(command, client, payload, static_cast<uint32_t>(length)));
    if (!answer) return no_answer();
    std::memcpy(client, answer + 4, sizeof *client);
    return Answer(answer, answer + RECSTORE_MESSAGE_HEAD);
  }
  return transmit_framed(client, command, payload, length);
}

bool read_image_by_key(dbv_client_t* client, uint32_t key_field, const void* key, uint16_t key_width, void* out,
                       uint16_t image, uint32_t* result) {
  if (client->client_kind == DBV_CLIENT_KIND_DIRECT || engine.framed != recstore__win32_interface) return false;
  *result = recstore__read_image_by_key(client, key_field, key, key_width, out, image);
  return true;
}

uint64_t read_generation(const dbv_client_t* client) {
  if (!client) return 0;
  const bool own = client->client_kind == DBV_CLIENT_KIND_DIRECT ? engine.direct == recstore__user_function_access
                                                                 : engine.framed == recstore__win32_interface;
  return own ? recstore__read_generation(client) : 0;
}

Answer transmit_framed(dbv_client_t* client, uint32_t command, const void* payload, size_t length) {
  auto* message = static_cast<uint8_t*>(std::malloc(RECSTORE_MESSAGE_HEAD + length));
  if (!message) return no_answer();
  platform::put_u32(message, 0, command);
  std::memcpy(message + 4, client, sizeof *client);
  // memcpy must not be given a null pointer even for zero bytes, so an empty request may come
  // without a payload.
  if (length) std::memcpy(message + RECSTORE_MESSAGE_HEAD, payload, length);
  auto* answer = static_cast<uint8_t*>(engine.framed(message));  // frees the message
  if (!answer) return no_answer();
  std::memcpy(client, answer + 4, sizeof *client);
  return Answer(answer, answer + RECSTORE_MESSAGE_HEAD);
}

}  // namespace dbv
