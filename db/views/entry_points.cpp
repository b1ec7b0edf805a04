// The views library's own entry points: client block, user functions, transactions, lock-save,
// administration commands and change-notification subscriptions.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "platform/bytes.h"
#include "platform/handles.h"
#include "request.h"
#include "transport.h"

namespace {

constexpr uint32_t kUserFunctionHead = 12;
constexpr size_t kWorkingPathMax = 151;
constexpr size_t kDirectoryMax = 199;
constexpr uint32_t kPathRefused = 17;

// Ops 1 to 5: a 20-byte entry whose answer's result word is returned.
uint32_t transaction_entry(dbv_client_t* client, uint32_t op, uint16_t operation) {
  if (!client) return DBV_NO_ANSWER;
  dbv::EntryBuilder b(client, 0, operation, 0, op);
  return b.send().result();
}

// Sends an administration block framed for `client`, copies the answer block back over `block`
// and returns its first word; 11 when the engine gave no answer.
uint32_t admin_command(dbv_client_t* client, uint32_t command, uint8_t* block, size_t size) {
  dbv::Answer a = dbv::transmit_framed(client, command, block, size);
  if (a.made()) return a.result();
  size_t n = a.available() < size ? a.available() : size;
  std::memcpy(block, a.entry(), n);
  return platform::get_u32(block, 0);
}

// A client block of the administration entry points that take none: this process, framed.
dbv_client_t own_client() {
  dbv_client_t c{};
  c.process_id = static_cast<uint32_t>(getpid());
  c.client_kind = DBV_CLIENT_KIND_FRAMED;
  return c;
}

// Copies a path without its terminator into `field` of `room` bytes, leaving at least one zero
// behind it. False when the path is missing or longer than `max` characters.
bool put_path(uint8_t* field, const char* path, size_t max) {
  if (!path) return false;
  size_t n = std::strlen(path);
  if (n > max) return false;
  std::memcpy(field, path, n);
  return true;
}

// Builds and sends a notification request (command 11): 12-byte head, then the parts given.
uint32_t notification(dbv_client_t* client, uint16_t operation, uint32_t kind,
                      std::initializer_list<std::pair<const void*, size_t>> parts) {
  if (!client) return DBV_NO_ANSWER;
  client->view_family = 0;
  client->view_operation = operation;
  client->state_write = 0;
  size_t capacity = 0;
  uint8_t* buffer = dbv::request_buffer(client, &capacity);
  if (!buffer) return DBV_NO_ANSWER;
  size_t length = kUserFunctionHead;
  for (auto& p : parts) length += p.second;
  if (length > capacity) return DBV_ERROR;
  platform::put_u32(buffer, 0, kind);
  platform::put_u32(buffer, 4, static_cast<uint32_t>(length));
  platform::put_u32(buffer, 8, 0);
  size_t at = kUserFunctionHead;
  for (auto& p : parts) {
    if (p.second) {
      if (p.first)
        std::memcpy(buffer + at, p.first, p.second);
      else
        std::memset(buffer + at, 0, p.second);
    }
    at += p.second;
  }
  dbv::Answer a = dbv::transmit_framed(client, RECSTORE_CMD_NOTIFY, buffer, length);
  return a.result();
}

void clear_word(void* block, size_t word) {
  if (block) platform::put_u32(block, word * 4, 0);
}

uint32_t instance_request(void* instance, uint32_t process_value, uint32_t data_length, const void* data,
                          dbv_client_t* client, uint16_t operation, uint32_t kind) {
  clear_word(instance, 0);
  if (!instance || (data_length && !data)) return DBV_ERROR;
  uint8_t value[4];
  platform::put_u32(value, 0, process_value);
  return notification(client, operation, kind, {{instance, 16}, {value, 4}, {data, data_length}});
}

}  // namespace

extern "C" uint32_t dbv__get_client_info(int32_t, int32_t, dbv_client_t* client) {
  if (!client) return DBV_ERROR;
  std::memset(client, 0, sizeof *client);
  void* buffer = std::calloc(1, DBV_REQUEST_BUFFER_SIZE);
  if (!buffer) return DBV_ERROR;
  client->process_id = static_cast<uint32_t>(getpid());
  client->client_kind = DBV_CLIENT_KIND_FRAMED;
  client->database_number = 1;
  client->request_buffer = platform::handle_register(buffer, DBV_REQUEST_BUFFER_SIZE, platform::HandleKind::RequestBuffer);
  return DBV_OK;
}

extern "C" uint32_t dbv__free_client(dbv_client_t* client) {
  if (!client) return DBV_OK;
  // Only a live handle of our own kind is freed, so a second call or a forged value does nothing.
  if (void* buffer = platform::handle_resolve(client->request_buffer, platform::HandleKind::RequestBuffer)) {
    platform::handle_release(client->request_buffer);
    std::free(buffer);
  }
  return DBV_OK;
}

extern "C" uint32_t dbv__user_function(dbv_client_t* client, uint32_t number, const void* input, void* output,
                                       uint32_t* length) {
  if (!client) return DBV_NO_ANSWER;
  uint32_t input_length = length ? *length : 0;
  if (input_length > 0xFFFFu - kUserFunctionHead || (input_length && !input)) return DBV_ERROR;
  client->view_family = 0;
  client->view_operation = static_cast<uint16_t>(number + 20);
  client->state_write = 0;
  std::vector<uint8_t> block(kUserFunctionHead + input_length);
  platform::put_u32(block.data(), 0, number);
  platform::put_u16(block.data(), 4, static_cast<uint16_t>(block.size()));
  if (input_length) std::memcpy(block.data() + kUserFunctionHead, input, input_length);

  dbv::Answer a = dbv::transmit_framed(client, RECSTORE_CMD_USER_FUNCTION, block.data(), block.size());
  uint32_t result = a.result();
  if (a.made()) return result;
  uint16_t total = platform::get_u16(a.entry(), 4);
  size_t output_length = total > kUserFunctionHead ? total - kUserFunctionHead : 0;
  size_t room = a.available() > kUserFunctionHead ? a.available() - kUserFunctionHead : 0;
  if (output_length > room) output_length = room;
  if (output && output_length) std::memcpy(output, a.entry() + kUserFunctionHead, output_length);
  if (length) *length = static_cast<uint32_t>(output_length);
  return result;
}

extern "C" uint64_t dbv__read_generation(const dbv_client_t* client) { return dbv::read_generation(client); }

extern "C" uint32_t dbv__start_transaction(dbv_client_t* client) {
  return transaction_entry(client, RECSTORE_OP_START_TRANSACTION, 14);
}
extern "C" uint32_t dbv__commit_transaction(dbv_client_t* client) {
  return transaction_entry(client, RECSTORE_OP_COMMIT_TRANSACTION, 15);
}
extern "C" uint32_t dbv__abort_transaction(dbv_client_t* client) {
  return transaction_entry(client, RECSTORE_OP_ABORT_TRANSACTION, 16);
}
extern "C" uint32_t dbv__lock_save_begin(dbv_client_t* client) {
  return transaction_entry(client, RECSTORE_OP_LOCK_SAVE_BEGIN, 17);
}
extern "C" uint32_t dbv__lock_save_end(dbv_client_t* client) {
  return transaction_entry(client, RECSTORE_OP_LOCK_SAVE_END, 18);
}

extern "C" uint32_t dbv__crt_notify_instance(void* instance, uint32_t process_value, uint32_t data_length,
                                             const void* data, dbv_client_t* client) {
  return instance_request(instance, process_value, data_length, data, client, 1, 0);
}

extern "C" uint32_t dbv__del_notify_instance(void* instance, uint32_t process_value, uint32_t data_length,
                                             const void* data, dbv_client_t* client) {
  return instance_request(instance, process_value, data_length, data, client, 2, 2);
}

extern "C" uint32_t dbv__crt_notify_objclass(void* object_class, dbv_client_t* client) {
  clear_word(object_class, 1);
  if (!object_class) return DBV_ERROR;
  return notification(client, 3, 3, {{object_class, 32}});
}

extern "C" uint32_t dbv__del_notify_objclass(void* object_class, dbv_client_t* client) {
  clear_word(object_class, 1);
  if (!object_class) return DBV_ERROR;
  return notification(client, 4, 5, {{object_class, 32}});
}

extern "C" uint32_t dbv__change_notify_instance(void* old_instance, void* new_instance, dbv_client_t* client) {
  clear_word(old_instance, 0);
  clear_word(new_instance, 0);
  if (!old_instance || !new_instance) return DBV_ERROR;
  return notification(client, 5, 1, {{old_instance, 8}, {new_instance, 8}});
}

extern "C" uint32_t dbv__change_notify_objclass(void* old_object_class, void* new_object_class,
                                                dbv_client_t* client) {
  clear_word(old_object_class, 1);
  clear_word(new_object_class, 1);
  if (!old_object_class || !new_object_class) return DBV_ERROR;
  return notification(client, 6, 4, {{old_object_class, 32}, {new_object_class, 32}});
}

extern "C" uint32_t dbv__win32_recstore_open(const char* working_path) {
  uint8_t block[360] = {};
  if (!put_path(block + 208, working_path, kWorkingPathMax)) return kPathRefused;
  dbv_client_t client = own_client();
  return admin_command(&client, RECSTORE_CMD_OPEN, block, sizeof block);
}

extern "C" uint32_t dbv__win32_recstore_close(void) {
  uint8_t block[12] = {};
  dbv_client_t client = own_client();
  return admin_command(&client, RECSTORE_CMD_CLOSE, block, sizeof block);
}

extern "C" uint32_t dbv__win32_recstore_dump(dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  uint8_t block[12] = {};
  platform::put_u32(block, 4, client->database_number);
  return admin_command(client, RECSTORE_CMD_DUMP, block, sizeof block);
}

extern "C" uint32_t dbv__win32_recstore_export(const char* target_directory, dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  uint8_t block[208] = {};
  platform::put_u32(block, 4, client->database_number);
  if (!put_path(block + 8, target_directory, kDirectoryMax)) return DBV_ERROR;
  return admin_command(client, RECSTORE_CMD_EXPORT, block, sizeof block);
}

extern "C" uint32_t dbv__win32_recstore_get_versions(uint32_t* value1, uint32_t* value2, uint32_t* value3,
                                                     uint32_t* value4) {
  uint8_t block[20] = {};
  dbv_client_t client = own_client();
  uint32_t status = admin_command(&client, RECSTORE_CMD_VERSION_LIST, block, sizeof block);
  if (status == DBV_NO_ANSWER) return status;
  uint32_t* outputs[4] = {value1, value2, value3, value4};
  for (int i = 0; i < 4; ++i)
    if (outputs[i]) *outputs[i] = platform::get_u32(block, 4 * (i + 1));
  return status;
}

extern "C" uint32_t dbv__win32_recstore_load(const char* source_directory, const char* working_path,
                                             dbv_client_t* client) {
  if (!client) return DBV_NO_ANSWER;
  uint8_t block[360] = {};
  platform::put_u32(block, 4, client->database_number);
  if (!put_path(block + 8, source_directory, kDirectoryMax)) return DBV_ERROR;
  if (!put_path(block + 208, working_path, kWorkingPathMax)) return kPathRefused;
  return admin_command(client, RECSTORE_CMD_LOAD, block, sizeof block);
}
