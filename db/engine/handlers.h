// Command handlers reached by the engine's dispatcher, and the user-function table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dbv/wire.h"
#include "instance.h"

// What a handler gets: the payload (bounded by the bytes the request really holds), the
// dispatcher's client copy (handlers may change it) and, for administration commands, the task
// context of instance 1's database-0 record.
struct recstore_request {
  const uint8_t* payload;
  size_t payload_size;
  dbv_client_t* client;
  netdb::Task* dbm_task;
};

// A handler returns a malloc'd answer and its length, or null when it answers nothing.
using recstore_handler = uint8_t* (*)(const recstore_request& request, uint32_t* answer_length);

// Operation-list interpreter (command 10 and the direct entry point).
uint8_t* recstore__run_oplist(const uint8_t* oplist, size_t size, dbv_client_t* client, uint32_t* answer_length);
// As recstore__run_oplist, on the connection the caller has already found for `client`.
uint8_t* recstore__run_oplist_on(recstore_connection* conn, const uint8_t* oplist, size_t size, dbv_client_t* client,
                                 uint32_t* answer_length);

// Ends every explicit transaction of the connection record without touching the library (whose
// close or reopen has already ended them).
void recstore__reset_transactions(recstore_connection* conn);

// User-function dispatcher (command 12).
uint8_t* recstore__run_user_function(const recstore_request& request, uint32_t* answer_length);

// One user function: writes its output into `output` (room for `output_room` bytes) and its
// output length through `output_length`.
using recstore_user_function = void (*)(dbv_client_t* client, const uint8_t* arguments, size_t argument_size,
                                        uint8_t* output, size_t output_room, uint32_t* output_length);

// The user function of `number`, or null for 6, numbers above 21 and functions not present.
recstore_user_function recstore__user_function(uint32_t number);

// Administration commands; null entries answer nothing.
recstore_handler recstore__admin_handler(uint32_t command);
