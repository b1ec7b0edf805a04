// Fuzz target of the engine's message entry point: framed requests of command 10 (an operation
// list) and command 12 (a user function) on an opened configuration database.
//
// Input: the first byte chooses the command (even: 10, odd: 12), the rest is the payload. The
// database lives for the whole run, so inputs build on what earlier ones wrote; an explicit
// transaction an input leaves open is aborted after it.
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "dbv/recaccess.h"
#include "dbv/wire.h"
#include "recstore/recstore.h"

namespace {

std::string g_dir;

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void close_database() {
  dbv__win32_recstore_close();
  if (!g_dir.empty()) nftw(g_dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

bool open_database() {
  char dir[] = "/tmp/recstore-fuzz-XXXXXX";
  if (!mkdtemp(dir)) return false;
  g_dir = dir;
  bool opened = dbv__win32_recstore_open(dir) == 0;
  // Registered after the open, so that it runs before the engine's own statics are destroyed.
  std::atexit(close_database);
  return opened;
}

// Sends one framed request; returns the answer's explicit-transaction flag.
uint32_t send(uint32_t command, const uint8_t* payload, size_t size) {
  auto* message = static_cast<uint8_t*>(std::malloc(RECSTORE_MESSAGE_HEAD + size));
  if (!message) return 0;
  dbv_client_t client{};
  client.process_id = static_cast<uint32_t>(getpid());
  client.client_kind = DBV_CLIENT_KIND_FRAMED;
  client.database_number = 1;
  std::memcpy(message, &command, 4);
  std::memcpy(message + 4, &client, sizeof client);
  if (size) std::memcpy(message + RECSTORE_MESSAGE_HEAD, payload, size);
  auto* answer = static_cast<uint8_t*>(recstore__win32_interface(message));  // frees the message
  uint32_t open = 0;
  if (answer) {
    dbv_client_t back;
    std::memcpy(&back, answer + 4, sizeof back);
    open = back.explicit_transaction;
    std::free(answer);
  }
  return open;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = open_database();
  if (!ready) std::abort();
  if (size == 0) return 0;
  const uint32_t command = (data[0] & 1) ? RECSTORE_CMD_USER_FUNCTION : RECSTORE_CMD_OPLIST;
  uint32_t open = send(command, data + 1, size - 1);
  uint8_t abort_entry[20] = {RECSTORE_OP_ABORT_TRANSACTION, 0, 0, 0, 20};
  for (int i = 0; open && i < 64; ++i) open = send(RECSTORE_CMD_OPLIST, abort_entry, sizeof abort_entry);
  return 0;
}
