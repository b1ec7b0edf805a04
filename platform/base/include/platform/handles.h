// Checked 32-bit handles for blocks whose byte layout reserves a 32-bit pointer field.
//
// The client block and other stored or sent blocks keep their 32-bit layout on 64-bit Linux:
// where they held a pointer they now hold a handle into this process-wide table. A handle names
// one live object of one kind; a handle that names nothing, or an object of another kind,
// resolves to null and is never dereferenced. Handles are never reused within a process.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

enum class HandleKind : uint32_t {
  RequestBuffer = 1,   // a client block's request buffer (views)
  DirectBuffer = 2,    // the engine's direct request buffer of a user-function call
  Connection = 3,      // an engine connection record
  SearchCursor = 4,    // a configuration routine's search state
  Generic = 5,
  Window = 6,          // a window of the window model (platform/ui)
};

// Registers `object` (size bytes, may be 0 when unknown) under a fresh nonzero handle.
// The table does not own the object; the caller releases the handle before freeing it.
uint32_t handle_register(void* object, size_t size, HandleKind kind);

// Returns the object registered under `handle` when it is live and of `kind`, else null.
// When `size` is given it receives the registered size.
void* handle_resolve(uint32_t handle, HandleKind kind, size_t* size = nullptr);

// Forgets `handle`; resolving it afterwards yields null. Unknown handles are ignored.
void handle_release(uint32_t handle);

}  // namespace platform
