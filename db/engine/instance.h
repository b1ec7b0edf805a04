// Engine instance table, connection records and the working path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dbv/wire.h"

namespace netdb {
class Task;
}

// One served database of an engine instance: database 0 is the management database "dbm",
// database 1 the configuration database "dbx".
struct recstore_connection {
  uint32_t owning_process;   // database-0 record only: process that owns the instance, 0 none
  uint32_t opened;           // database-0 record only: 1 while the instance is open
  netdb::Task* task;         // the database library's task context, set by the instance start
  void* undo_log;            // undo log of an implicit transaction (change notification)
  uint32_t undo_word;        // the word after the undo log field
  uint32_t changed;          // set by the interpreter when a request wrote something
  uint32_t answer_space;     // remaining answer space of the running read
  char name[12];             // "dbm" or "dbx"
  uint32_t database_number;  // 0 or 1
  uint32_t start_flag;       // 255 at load time, 1 after the instance start
  uint32_t handle;           // checked handle that client blocks carry in their connection field
  uint32_t explicit_depth;   // explicit transactions open on the record (inner ones are savepoints)
  uint32_t explicit_lost;    // 1 when the library lost the open explicit transaction (I/O error)
  // Room the running framed command offers a read answer for its message (null: none).
  struct AnswerFraming* framing;
};

struct recstore_instance {
  recstore_connection connections[2];
};

constexpr int RECSTORE_INSTANCES = 2;
constexpr size_t RECSTORE_PATH_SIZE = 256;

// The module-wide instance table; instance 1 serves every command.
recstore_instance* recstore__instance(int index);

// The connection record of instance 1 for `database_number`, or null for a number other than
// 0 and 1. Registers the record's handle on first use.
recstore_connection* recstore__connection(uint32_t database_number);

// The connection record named by a client block's connection handle, or null.
recstore_connection* recstore__connection_of_handle(uint32_t handle);

// Stores both forms of the working path (forward-slash and native, without a trailing
// separator). Returns `path` when accepted; null when it is 256 characters or longer (nothing
// stored) or cannot be entered as a directory (stored anyway: a load may create it later).
const char* recstore__set_working_path(const char* path);

// The stored working path, forward-slash form and native form.
const char* recstore__working_path();
const char* recstore__working_path_native();

// Replaces every backslash of `path` by a slash, in place.
void recstore__to_forward_slashes(char* path);
