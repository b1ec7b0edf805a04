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

/* The same as recstore__win32_interface for a request of command `command` from `client` with
 * `length` payload bytes, without the request message: the caller keeps client and payload.
 * Answers exactly what the framed request would (the answer message carries the client block
 * back), for a payload whose entry is no longer than `length`; null otherwise, as for a
 * malformed request. */
void* recstore__framed_request(uint32_t command, const dbv_client_t* client, const void* payload, uint32_t length);

/* The framed read of one record's whole image found by key (an operation list of one read,
 * op 7, of key field `key_field` with `key_length` key bytes, a record action of `image_length`
 * bytes and neither owner nor member steps), without the list and its answer message: returns
 * the answer's result word and copies the image into `out` (`image_length` bytes) only when that
 * is 0. `client` is left as the answer message would carry it back, and untouched when the
 * engine would answer nothing (result 11). */
uint32_t recstore__read_image_by_key(dbv_client_t* client, uint32_t key_field, const void* key, uint16_t key_length,
                                     void* out, uint16_t image_length);

/* The read generation of the database `client` addresses (its connection handle for a direct
 * client, its database number otherwise): nonzero, and unique in the process, while the engine
 * holds the database's shared read transaction and nothing was written since it began; 0
 * otherwise, and for a client that names no open database. While it keeps one nonzero value no
 * answer of a read can differ from what the same read answered before. */
uint64_t recstore__read_generation(const dbv_client_t* client);

/* Runs an operation list for a direct client (client kind 3, an engine user function). The
 * client block must carry the connection handle the engine gave the user function; a handle that
 * names no connection record gets null. Writes the answer length through `length` as 32 bits.
 * Neither frees nor frames: the caller keeps the list and frees the returned answer. */
void* recstore__user_function_access(void* oplist, dbv_client_t* client, uint32_t* length);

/* Makes the next open check every served database as after an unclean end: a damaged set of
 * files is restored from the newest backup that passes the check, and reported. For a caller
 * that finds a database it opened unusable (a failed open checks by itself). */
void recstore__check_at_next_open(void);

/* The words of the recoveries of damaged databases made since the last call (which backup a set
 * came back from, or the run folder and the backups tried when none passed), one line each: copied
 * into `out` (cut to `size` - 1 bytes and NUL-terminated) and forgotten. Returns their length
 * (0: none). */
uint32_t recstore__recovery_report(char* out, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
