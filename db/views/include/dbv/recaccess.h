/* The views library recaccess: its own entry points (client block, user functions, transactions,
 * administration commands, change notification) and the generic views of family 000. The record
 * views generated from the view tables are declared in dbv/views.h, included here.
 *
 * Every function returns a 32-bit result word; those that take a client block take it last. */
#ifndef DBV_RECACCESS_H
#define DBV_RECACCESS_H

#include <stdint.h>

#include "dbv/views.h"
#include "dbv/wire.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Client block. */

/* Fills the caller's client block: process id, client kind 0, database number 1 and a new zeroed
 * 4,096-byte request buffer (a checked handle); the two numbers are not read. Returns 0, or 13
 * when no buffer could be allocated (the block is then all zero). */
uint32_t dbv__get_client_info(int32_t unused1, int32_t unused2, dbv_client_t* client);

/* Frees the block's request buffer and forgets its handle; the fields keep their values, and a
 * view called with the block afterwards answers 11. The engine's direct buffer is the engine's
 * and is left to it. Returns 0. */
uint32_t dbv__free_client(dbv_client_t* client);

/* Runs user function `number` in the engine (command 12, always framed). The input length is read
 * from *length; on an answer *length becomes the output length and the output bytes are copied to
 * `output`, which must have room for them (at most 4,084 bytes). Returns the answer head's result
 * word (0), 11 when the engine gave no answer, 13 when the input is longer than a request holds. */
uint32_t dbv__user_function(dbv_client_t* client, uint32_t number, const void* input, void* output,
                            uint32_t* length);

/* Nonzero while no answer of a read for `client` can differ from what the same read answered
 * before under the same value: the engine holds the database's shared read transaction and
 * nothing was written since it began. A value is never handed out again in the process, so a
 * caller may keep read answers under it and use them while it stays the same. 0 otherwise
 * (an explicit transaction open, no database open, a null client): nothing may be kept then. */
uint64_t dbv__read_generation(const dbv_client_t* client);

/* Transactions and lock-save (ops 1 to 5). Return the engine's result word. Framed and direct
 * clients may start an explicit transaction (the engine runs in the caller's process); a start
 * inside an open one is a savepoint of it, ended by the next commit or abort, and only the
 * outermost commit is durable. Commit and abort answer 0 with or without a transaction;
 * lock-save begin and end answer 0 and change nothing. 11 when the engine gave no answer. */
uint32_t dbv__start_transaction(dbv_client_t* client);
uint32_t dbv__commit_transaction(dbv_client_t* client);
uint32_t dbv__abort_transaction(dbv_client_t* client);
uint32_t dbv__lock_save_begin(dbv_client_t* client);
uint32_t dbv__lock_save_end(dbv_client_t* client);

/* Change-notification subscriptions (command 11). Each clears the first word of every 16-byte
 * instance given, or the second word of every 32-byte object-class description given, then sends
 * the request and returns the answer's word at payload offset 8: 11, since the engine serves no
 * notification requests. 13 when the data does not fit into the request buffer. */
uint32_t dbv__crt_notify_instance(void* instance, uint32_t process_value, uint32_t data_length, const void* data,
                                  dbv_client_t* client);
uint32_t dbv__del_notify_instance(void* instance, uint32_t process_value, uint32_t data_length, const void* data,
                                  dbv_client_t* client);
uint32_t dbv__crt_notify_objclass(void* object_class, dbv_client_t* client);
uint32_t dbv__del_notify_objclass(void* object_class, dbv_client_t* client);
uint32_t dbv__change_notify_instance(void* old_instance, void* new_instance, dbv_client_t* client);
uint32_t dbv__change_notify_objclass(void* old_object_class, void* new_object_class, dbv_client_t* client);

/* Administration commands. Each sends its command block framed and returns the status word of
 * the engine's answer block (0 done; 13, 16 to 21 as the engine reports), or 11 when the engine
 * gave no answer. Paths are NUL-terminated; a working path longer than 151 characters (a source
 * or target directory longer than 199) is refused without sending: 17 for a working path, 13 for
 * a directory. */
uint32_t dbv__win32_recstore_open(const char* working_path);
uint32_t dbv__win32_recstore_close(void);
uint32_t dbv__win32_recstore_dump(dbv_client_t* client);
uint32_t dbv__win32_recstore_export(const char* target_directory, dbv_client_t* client);
/* On an answer, words 1 to 4 of the answer block go to the four outputs (null ones are skipped). */
uint32_t dbv__win32_recstore_get_versions(uint32_t* value1, uint32_t* value2, uint32_t* value3, uint32_t* value4);
uint32_t dbv__win32_recstore_load(const char* source_directory, const char* working_path, dbv_client_t* client);

/* Generic views of family 000: the caller gives the schema constants. Keys, fields and records
 * longer than a request can carry are refused with 13. */

/* Reads one field of the record found by key into `output` (field_length bytes). */
uint32_t dbv000__01_gen_get_one_attr(uint32_t key_field, const void* key, uint32_t key_length, uint32_t field,
                                     void* output, uint32_t field_length, dbv_client_t* client);
/* Reads the whole record image (record_length bytes) of the record found by key into `output`. */
uint32_t dbv000__02_gen_get_one_rec(uint32_t key_field, const void* key, uint32_t key_length, void* output,
                                    uint32_t record_length, dbv_client_t* client);
/* Key-order download of whole images into a dbv_list_t (modes 0 to 3; the start key is used by
 * modes 1 and 3). */
uint32_t dbv000__01_gen_dld_get_recs(uint32_t key_field, const void* start_key, uint32_t key_length,
                                     uint32_t record_length, int32_t max_count, int32_t mode, void* list,
                                     dbv_client_t* client);
/* Writes one field of the record found by key; the caller's family, operation and state-write
 * flag go into the client block. */
uint32_t dbv000__01_gen_set_one_attr(uint32_t key_field, uint32_t key_length, const void* key, uint32_t field,
                                     uint32_t field_length, const void* value, uint32_t view_family,
                                     uint32_t view_operation, uint32_t state_write, dbv_client_t* client);

#ifdef __cplusplus
}
#endif

#endif /* DBV_RECACCESS_H */
