// A stand-in engine for the views' tests: records every request and answers what the test says.
#pragma once

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "dbv/recaccess.h"
#include "platform/bytes.h"
#include "platform/handles.h"
#include "transport.h"

namespace test {

using Bytes = std::vector<uint8_t>;

// Builds an answer entry: header of the op's size (result, entry length set), then body bytes.
class AnswerEntry {
 public:
  AnswerEntry(uint32_t op, uint32_t result = DBV_OK) : bytes_(recstore_op_header_size(op)) {
    platform::put_u32(bytes_.data(), 0, op);
    platform::put_u32(bytes_.data(), 8, result);
  }
  AnswerEntry& head_u16(size_t offset, uint16_t v) { platform::put_u16(bytes_.data(), offset, v); return *this; }
  AnswerEntry& u16(uint16_t v) { uint8_t b[2]; platform::put_u16(b, 0, v); return raw(b, 2); }
  AnswerEntry& u32(uint32_t v) { uint8_t b[4]; platform::put_u32(b, 0, v); return raw(b, 4); }
  AnswerEntry& raw(const void* p, size_t n) {
    bytes_.insert(bytes_.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    return *this;
  }
  AnswerEntry& fill(uint8_t value, size_t n) { bytes_.insert(bytes_.end(), n, value); return *this; }
  AnswerEntry& echo(uint32_t kind, uint16_t n) { return u32(kind).u16(n).u16(0); }
  // A field value with its descriptor in front.
  AnswerEntry& field(uint32_t constant, const Bytes& value) {
    u32(constant).u16(static_cast<uint16_t>(value.size())).u16(0);
    return raw(value.data(), value.size());
  }
  Bytes done() {
    platform::put_u16(bytes_.data(), 4, static_cast<uint16_t>(bytes_.size()));
    return bytes_;
  }

 private:
  Bytes bytes_;
};

// Installs itself as the engine for its lifetime. `reply` gets the request payload and returns
// the answer payload; an empty reply means no answer.
class FakeEngine {
 public:
  FakeEngine() {
    current() = this;
    previous_ = dbv::set_engine_for_tests({&FakeEngine::framed, &FakeEngine::direct});
  }
  ~FakeEngine() {
    dbv::set_engine_for_tests(previous_);
    current() = nullptr;
  }
  FakeEngine(const FakeEngine&) = delete;
  FakeEngine& operator=(const FakeEngine&) = delete;

  std::function<Bytes(const Bytes& payload)> reply = [](const Bytes&) { return Bytes{}; };

  int calls = 0;
  uint32_t command = 0;
  dbv_client_t sent_client{};  // the client block as it travelled
  Bytes payload;               // request payload (operation list: exactly its entry length)
  bool was_direct = false;

 private:
  static FakeEngine*& current() {
    static FakeEngine* engine = nullptr;
    return engine;
  }

  static void capture(FakeEngine& e, const uint8_t* entry, size_t size) {
    size_t n = size;
    if (e.command == RECSTORE_CMD_OPLIST && size >= 6) n = std::min<size_t>(size, platform::get_u16(entry, 4));
    e.payload.assign(entry, entry + n);
  }

  static void* framed(void* message) {
    FakeEngine& e = *current();
    ++e.calls;
    e.was_direct = false;
    auto* m = static_cast<uint8_t*>(message);
    size_t size = malloc_usable_size(message);
    e.command = platform::get_u32(m, 0);
    std::memcpy(&e.sent_client, m + 4, sizeof e.sent_client);
    capture(e, m + RECSTORE_MESSAGE_HEAD, size - RECSTORE_MESSAGE_HEAD);
    std::free(message);
    Bytes answer = e.reply(e.payload);
    if (answer.empty()) return nullptr;
    auto* out = static_cast<uint8_t*>(std::calloc(1, RECSTORE_MESSAGE_HEAD + answer.size() + RECSTORE_ANSWER_SLACK));
    dbv_client_t c = e.sent_client;
    c.client_kind = DBV_CLIENT_KIND_FRAMED;
    c.previous_state_write = c.state_write;
    c.state_write = 0;
    platform::put_u32(out, 0, e.command);
    std::memcpy(out + 4, &c, sizeof c);
    std::memcpy(out + RECSTORE_MESSAGE_HEAD, answer.data(), answer.size());
    return out;
  }

  static void* direct(void* oplist, dbv_client_t* client, uint32_t* length) {
    FakeEngine& e = *current();
    ++e.calls;
    e.was_direct = true;
    e.command = RECSTORE_CMD_OPLIST;
    e.sent_client = *client;
    capture(e, static_cast<uint8_t*>(oplist), DBV_DIRECT_BUFFER_SIZE);
    Bytes answer = e.reply(e.payload);
    if (answer.empty()) return nullptr;
    if (length) *length = static_cast<uint32_t>(answer.size());
    auto* out = static_cast<uint8_t*>(std::calloc(1, answer.size()));
    std::memcpy(out, answer.data(), answer.size());
    return out;
  }

  dbv::EngineEntryPoints previous_{};
};

// A client block from dbv__get_client_info, freed at the end of the scope.
struct Client {
  dbv_client_t block{};
  Client() { dbv__get_client_info(3, 1, &block); }
  ~Client() { dbv__free_client(&block); }
  dbv_client_t* operator&() { return &block; }
};

}  // namespace test
