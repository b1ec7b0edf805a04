#include "transport.h"

#include <cstring>

#include "platform/bytes.h"
#include "platform/handles.h"
#include "recstore/recstore.h"

namespace dbv {
namespace {

// The views' own answer when the engine gives none: 60 zeroed bytes, result 11 at entry offset 8.
Answer no_answer() {
  constexpr size_t kSize = 60;
  auto* block = static_cast<uint8_t*>(std::calloc(1, kSize));
  if (!block) {
    // Out of memory even for 60 bytes: a static block with the same content serves read-only.
    static uint8_t fallback[kSize];
    platform::put_u32(fallback, RECSTORE_MESSAGE_HEAD + 8, DBV_NO_ANSWER);
    return Answer(nullptr, fallback + RECSTORE_MESSAGE_HEAD);
  }
  platform::put_u32(block, RECSTORE_MESSAGE_HEAD + 8, DBV_NO_ANSWER);
  return Answer(block, block + RECSTORE_MESSAGE_HEAD);
}

}  // namespace

Answer& Answer::operator=(Answer&& other) noexcept {
  if (this != &other) {
    std::free(block_);
    block_ = other.block_;
    entry_ = other.entry_;
    other.block_ = other.entry_ = nullptr;
  }
  return *this;
}

uint32_t Answer::result() const { return platform::get_u32(entry_, 8); }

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
    auto* answer = static_cast<uint8_t*>(
        recstore__user_function_access(list, client, reinterpret_cast<uint32_t*>(list + 4)));
    return answer ? Answer(answer, answer) : no_answer();
  }

  auto* message = static_cast<uint8_t*>(std::malloc(RECSTORE_MESSAGE_HEAD + length));
  if (!message) return no_answer();
  platform::put_u32(message, 0, command);
  std::memcpy(message + 4, client, sizeof *client);
  if (length) std::memcpy(message + RECSTORE_MESSAGE_HEAD, payload, length);
  auto* answer = static_cast<uint8_t*>(recstore__win32_interface(message));  // frees the message
  if (!answer) return no_answer();
  std::memcpy(client, answer + 4, sizeof *client);
  return Answer(answer, answer + RECSTORE_MESSAGE_HEAD);
}

}  // namespace dbv
