// Shows the offline database road: a request from the views' side reaches the engine and its
// answer comes back. Grows with the engine into opening a configuration database in the user's
// data directory and printing what it holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbv/wire.h"
#include "recstore/recstore.h"

int main() {
  dbv_client_t client{};
  client.database_number = 1;
  unsigned char uf[12] = {};
  uf[0] = 6;   // user function 6 calls nothing: the engine echoes the head
  uf[4] = 12;  // total length
  auto* message = static_cast<unsigned char*>(std::malloc(RECSTORE_MESSAGE_HEAD + sizeof uf));
  std::memcpy(message, "\x0c\0\0\0", 4);
  std::memcpy(message + 4, &client, sizeof client);
  std::memcpy(message + RECSTORE_MESSAGE_HEAD, uf, sizeof uf);
  auto* answer = static_cast<unsigned char*>(recstore__win32_interface(message));
  if (!answer) {
    std::puts("engine: no answer");
    return 1;
  }
  recstore_user_function_head head;
  std::memcpy(&head, answer + RECSTORE_MESSAGE_HEAD, sizeof head);
  std::printf("engine answered user function %u with total length %u\n", head.function, head.total_length);
  std::free(answer);
  return 0;
}
