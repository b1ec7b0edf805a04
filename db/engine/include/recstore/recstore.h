/* The engine's two entry points, called by the views library. */
#ifndef RECSTORE_RECSTORE_H
#define RECSTORE_RECSTORE_H

#include <stdint.h>

#include "dbv/wire.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Dispatches a framed request (recstore_message, allocated with malloc) by its command code.
 * The engine frees the request in every case. Returns a zeroed, malloc'd answer message
 * (40-byte head, answer, 64 spare bytes) that the caller frees, or null when the command has no
 * handler or the request is malformed. */
void* recstore__win32_interface(void* message);

/* Runs an operation list for a direct client (client kind 3, an engine user function). The
 * client block must carry the connection handle the engine gave the user function; a handle that
 * names no connection record gets null. Writes the answer length through `length` as 32 bits.
 * Neither frees nor frames: the caller keeps the list and frees the returned answer. */
void* recstore__user_function_access(void* oplist, dbv_client_t* client, uint32_t* length);

#ifdef __cplusplus
}
#endif

#endif
