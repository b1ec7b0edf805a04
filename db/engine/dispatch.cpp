// Entry points and command dispatch.
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

#include "handlers.h"
#include "netdb/netdb.h"
#include "notify.h"
#include "oplist.h"
#include "platform/bytes.h"
#include "platform/handles.h"
#include "recstore/recstore.h"

namespace {

constexpr uint32_t kUserFunctionBuffer = 4096;
constexpr uint32_t kUserFunctionHead = 12;

// Bytes a malloc'd block really holds; bounds every read of a request's payload.
size_t block_size(const void* block) { return malloc_usable_size(const_cast<void*>(block)); }

// The client block as an answer carries it back: the state-write flag moved from byte 32 to 33.
void move_state_write(dbv_client_t& client) {
  client.previous_state_write = client.state_write;
  client.state_write = 0;
}

// Writes the head of a framed answer (command, client copy with the state-write flag moved from
// byte 32 to 33) and zeroes the 64 spare bytes after its `length` answer bytes.
void frame_head(uint8_t* message, uint32_t command, dbv_client_t client, uint32_t length) {
  std::memset(message, 0, RECSTORE_MESSAGE_HEAD);
  std::memset(message + RECSTORE_MESSAGE_HEAD + length, 0, RECSTORE_ANSWER_SLACK);
  platform::put_u32(message, 0, command);
  move_state_write(client);
  std::memcpy(message + 4, &client, sizeof client);
}

// Frames a handler's answer: head, the answer, and 64 spare bytes.
void* frame_answer(uint32_t command, dbv_client_t client, const uint8_t* answer, uint32_t answer_length) {
  uint32_t length = answer_length & 0xFFFFu;
  auto* message = static_cast<uint8_t*>(std::malloc(length + RECSTORE_MESSAGE_HEAD + RECSTORE_ANSWER_SLACK));
  if (!message) return nullptr;
  frame_head(message, command, client, length);
  std::memcpy(message + RECSTORE_MESSAGE_HEAD, answer, length);
  return message;
}

// A user function that returns with an explicit transaction of its own still open has not
// finished its work: undo it, so that the next request does not run inside it. Transactions its
// caller had open before the call (`caller_depth`) stay.
void abort_open_transactions(dbv_client_t& client, uint32_t caller_depth) {
  recstore_connection* conn = recstore__connection_of_handle(client.connection);
  if (!conn) return;
  while (conn->explicit_depth > caller_depth) {
    uint32_t before = conn->explicit_depth;
    uint8_t entry[20] = {};
    platform::put_u32(entry, 0, RECSTORE_OP_ABORT_TRANSACTION);
    platform::put_u16(entry, 4, sizeof entry);
    uint32_t length = 0;
    std::free(recstore__run_oplist(entry, sizeof entry, &client, &length));
    if (conn->explicit_depth >= before) break;
  }
  client.explicit_transaction = conn->explicit_depth > 0 ? 1 : 0;
}

// Runs a framed command. Read operations of an operation list write their answer inside the
// message it travels back in (`framed` set then): head and spare bytes are left free for it.
uint8_t* dispatch(uint32_t command, const recstore_request& request, uint32_t* answer_length, bool* framed) {
  dbv_client_t& client = *request.client;
  switch (command) {
    case RECSTORE_CMD_OPLIST: {
      recstore_connection* conn = recstore__connection(client.database_number);
      if (!conn) return nullptr;
      client.connection = conn->handle;
      AnswerFraming framing{RECSTORE_MESSAGE_HEAD, RECSTORE_ANSWER_SLACK, false};
      struct Offer {
        recstore_connection* conn;
        ~Offer() { conn->framing = nullptr; }
      } offer{conn};
      conn->framing = &framing;
      uint8_t* answer = recstore__run_oplist_on(conn, request.payload, request.payload_size, &client, answer_length);
      *framed = answer && framing.framed;
      return answer;
    }
    case RECSTORE_CMD_USER_FUNCTION: {
      client.client_kind = DBV_CLIENT_KIND_DIRECT;
      recstore_connection* conn = recstore__connection(client.database_number);
      if (!conn) return nullptr;
      client.connection = conn->handle;
      return recstore__run_user_function(request, answer_length);
    }
    default: {
      recstore_handler handler = recstore__admin_handler(command);
      return handler ? handler(request, answer_length) : nullptr;
    }
  }
}

}  // namespace

namespace {

// Runs a framed command for `client` (the request's copy) and frames its answer with the client
// block as the command left it.
void* answer_framed(uint32_t command, dbv_client_t& client, const uint8_t* payload, size_t payload_size) {
  // The management database serves the administration commands; an operation list has no use
  // for it.
  recstore_connection* dbm = command == RECSTORE_CMD_OPLIST ? nullptr : recstore__connection(0);
  recstore_request request{payload, payload_size, &client, dbm ? dbm->task : nullptr};
  uint32_t answer_length = 0;
  bool framed = false;
  uint8_t* answer = dispatch(command, request, &answer_length, &framed);
  client.client_kind = DBV_CLIENT_KIND_FRAMED;

  if (framed) {
    frame_head(answer, command, client, answer_length & 0xFFFFu);
    return answer;
  }
  void* result = nullptr;
  if (answer) {
    result = frame_answer(command, client, answer, answer_length);
    std::free(answer);
  }
  return result;
}

}  // namespace

extern "C" void* recstore__win32_interface(void* message) {
  if (!message) return nullptr;
  size_t size = block_size(message);
  if (size < RECSTORE_MESSAGE_HEAD) {
    std::free(message);
    return nullptr;
  }
  auto* bytes = static_cast<uint8_t*>(message);
  uint32_t command = platform::get_u32(bytes, 0);
  dbv_client_t client;
  std::memcpy(&client, bytes + 4, sizeof client);
  void* result = answer_framed(command, client, bytes + RECSTORE_MESSAGE_HEAD, size - RECSTORE_MESSAGE_HEAD);
  std::free(message);
  return result;
}

extern "C" void* recstore__framed_request(uint32_t command, const dbv_client_t* client, const void* payload,
                                          uint32_t length) {
  // Only an operation list whose entry lies within the payload: what the interpreter reads of
  // it is then the same as from a request message (whose block may hold more than was sent).
  const auto* bytes = static_cast<const uint8_t*>(payload);
  if (!client || !bytes || command != RECSTORE_CMD_OPLIST || length < 20 || platform::get_u16(bytes, 4) > length)
    return nullptr;
  dbv_client_t copy = *client;
  return answer_framed(command, copy, bytes, length);
}

extern "C" uint32_t recstore__read_image_by_key(dbv_client_t* client, uint32_t key_field, const void* key,
                                                uint16_t key_length, void* out, uint16_t image_length) {
  if (!client) return DBV_NO_ANSWER;
  if (!out || (!key && key_length)) return DBV_ERROR;
  // As dispatch and answer_framed do for an operation list: no connection, no answer.
  recstore_connection* conn = recstore__connection(client->database_number);
  if (!conn) return DBV_NO_ANSWER;
  int code;
  try {
    code = recstore__read_image_code(conn, key_field, static_cast<const uint8_t*>(key), key_length,
                                     static_cast<uint8_t*>(out), image_length);
  } catch (const std::bad_alloc&) {
    return DBV_NO_ANSWER;
  }
  client->connection = conn->handle;
  client->client_kind = DBV_CLIENT_KIND_FRAMED;
  move_state_write(*client);
  return recstore__result_word(code);
}

extern "C" uint64_t recstore__read_generation(const dbv_client_t* client) {
  if (!client) return 0;
  recstore_connection* conn = client->client_kind == DBV_CLIENT_KIND_DIRECT
                                  ? recstore__connection_of_handle(client->connection)
                                  : recstore__connection(client->database_number);
  return conn && conn->task ? conn->task->read_generation() : 0;
}

extern "C" void* recstore__user_function_access(void* oplist, dbv_client_t* client, uint32_t* length) {
  if (!oplist || !client) return nullptr;
  if (!recstore__connection_of_handle(client->connection)) return nullptr;
  // A direct list is one entry: as long as its head says, and never longer than the engine's
  // direct request buffer when it lives there. Its memory need not come from the heap (a
  // caller's block on the stack), so nothing asks the allocator about it.
  size_t size = platform::get_u16(static_cast<const uint8_t*>(oplist), 4);
  size_t room = 0;
  void* direct = platform::handle_resolve(client->direct_request_buffer, platform::HandleKind::DirectBuffer, &room);
  if (direct == oplist && size > room) size = room;
  uint32_t answer_length = 0;
  uint8_t* answer = recstore__run_oplist(static_cast<uint8_t*>(oplist), size, client, &answer_length);
  if (length) *length = answer_length;
  return answer;
}

uint8_t* recstore__run_user_function(const recstore_request& request, uint32_t* answer_length) {
  if (request.payload_size < kUserFunctionHead) return nullptr;
  recstore_user_function_head head;
  std::memcpy(&head, request.payload, sizeof head);
  // Arguments: what the head's total length announces, never more than the request holds.
  size_t arguments = head.total_length > kUserFunctionHead ? head.total_length - kUserFunctionHead : 0;
  if (arguments > request.payload_size - kUserFunctionHead) arguments = request.payload_size - kUserFunctionHead;

  *answer_length = 0;
  auto* answer = static_cast<uint8_t*>(std::calloc(1, kUserFunctionBuffer));
  auto* direct = static_cast<uint8_t*>(std::calloc(1, DBV_DIRECT_BUFFER_SIZE));
  if (!answer || !direct) {
    std::free(answer);
    std::free(direct);
    return nullptr;
  }
  dbv_client_t& client = *request.client;
  recstore_connection* conn = recstore__connection_of_handle(client.connection);
  uint32_t caller_depth = conn ? conn->explicit_depth : 0;
  client.direct_request_buffer = platform::handle_register(direct, DBV_DIRECT_BUFFER_SIZE, platform::HandleKind::DirectBuffer);

  uint32_t output_length = 0;
  if (recstore_user_function fn = recstore__user_function(head.function))
    fn(&client, request.payload + kUserFunctionHead, arguments, answer + kUserFunctionHead,
       kUserFunctionBuffer - kUserFunctionHead, &output_length);
  if (output_length > kUserFunctionBuffer - kUserFunctionHead) output_length = kUserFunctionBuffer - kUserFunctionHead;
  abort_open_transactions(client, caller_depth);

  platform::handle_release(client.direct_request_buffer);
  client.direct_request_buffer = 0;
  std::free(direct);

  *answer_length = output_length + kUserFunctionHead;
  head.total_length = static_cast<uint16_t>(*answer_length);
  std::memcpy(answer, &head, sizeof head);
  return answer;
}
