// Change notification: the undo log of implicit transactions, the change-notification buffers
// of a running transaction, field and record sizes from the open dictionary, and the library
// operations that report their changes (used by the interpreter and the user functions).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dbv/wire.h"
#include "instance.h"
#include "netdb/netdb.h"

// Kinds of operations passed to recstore__notify_operation.
enum recstore_notify_kind {
  RECSTORE_NOTIFY_CREATED = 0,
  RECSTORE_NOTIFY_DELETING = 1,
  RECSTORE_NOTIFY_FIELD_WRITTEN = 2,
  RECSTORE_NOTIFY_RECORD_WRITTEN = 3,
  RECSTORE_NOTIFY_CONNECTED = 4,
  RECSTORE_NOTIFY_DISCONNECTING = 5,
  RECSTORE_NOTIFY_FIELD_WRITING = 6,
  RECSTORE_NOTIFY_RECORD_WRITING = 7,
  RECSTORE_NOTIFY_BEGIN = 8,
  RECSTORE_NOTIFY_COMMIT = 9,
  RECSTORE_NOTIFY_ABORT = 10,
};

// Size of each of the two change-notification buffers of a running transaction.
constexpr size_t RECSTORE_NOTIFY_BUFFER_SIZE = 4096;

// Gives the connection record named by the client block's connection handle a new, empty undo
// log, marked explicit when the block's explicit-transaction flag is 1; a log the record still
// held is freed first. Clears the record's undo word. Returns 0, or 1 when the handle names no
// connection record or memory runs out. The log grows as entries are pushed: it never drops one.
int recstore__undo_open(const dbv_client_t* client);

// Frees the record's undo log (nothing is replayed) and clears the undo-log field and the undo
// word. Returns 0.
int recstore__undo_discard(recstore_connection* conn);

// Replays the record's undo log on its task, newest entry first (created records are deleted,
// fields and images get their old bytes, connections are undone and disconnections redone; a
// step whose positioning fails is skipped), then frees it like recstore__undo_discard. Returns 0.
int recstore__undo_rollback(recstore_connection* conn);

// True while the record holds the undo log of an explicit transaction.
bool recstore__undo_explicit(const recstore_connection* conn);

// Bytes of entries in the record's undo log (0 without a log).
size_t recstore__undo_size(const recstore_connection* conn);

// Reports one operation: kind (recstore_notify_kind), database address, third value (set for
// kinds 4 and 5, field constant for kinds 2 and 6), database number (-1). For kinds 0, 4, 5, 6
// and 7 it pushes the matching undo entry when the record holds an implicit transaction's log
// (kind 4: the set's current member is the connected record; kind 5: the set's current member
// is the record about to leave; kinds 6 and 7 read the old bytes of the record at `address`).
// Kind 8 allocates the two change-notification buffers, kinds 9 and 10 free them. Returns 0, or
// 1 when an undo entry could not be pushed (callers go on).
int recstore__notify_operation(int kind, netdb::Address address, int third, int database, recstore_connection* conn);

// One of the record's two change-notification buffers (which = 0 or 1), or null outside a
// transaction. No payload builder writes into them yet.
const uint8_t* recstore__notify_buffer(const recstore_connection* conn, int which);

// Length of `field` when it is a data field of `record_type` (not a compound key), with its byte
// offset in the record's data image in *offset; otherwise 0 and *offset = 0.
int recstore__field_position(int field, int record_type, uint32_t* offset, recstore_connection* conn);

// Length of the data image of `record_type` (slot length less data offset), 0 when unknown.
int recstore__record_data_size(int record_type, recstore_connection* conn);

// Length of any field of the open dictionary, compound keys included; -1 when unknown.
int recstore__field_length(netdb::Task* task, int field);

// --- Reported library operations -----------------------------------------------------------
// Each works on the record's task, reports as noted and returns the library status of its main
// step; a failing step ends it.

// Creates a record of `record_type` from `image` (the type's full data image); reports kind 0.
int recstore__logged_create(recstore_connection* conn, int record_type, const void* image);
// Writes `value` (the field's full length) into the current record; kind 6 before, 2 after.
int recstore__logged_write_field(recstore_connection* conn, int field, const void* value);
// Writes the current record's whole data image; kind 7 before, 3 after.
int recstore__logged_write_record(recstore_connection* conn, const void* image);
// Connects the current record to the set's current owner; kind 4 (owner, set) after.
int recstore__logged_connect(recstore_connection* conn, int set);
// Disconnects the set's current member; kind 5 (owner, set) before.
int recstore__logged_disconnect(recstore_connection* conn, int set);
// Disconnects the current record from every set and deletes it; kind 1 before.
int recstore__logged_delete(recstore_connection* conn);
// Deletes the current record without touching its sets (refused while it is in a set); kind 1
// before, and a cancelling kind 0 to the builders when the deletion fails.
int recstore__logged_delete_plain(recstore_connection* conn);

// Makes the record at `address` current; a null address is refused with S_INVSET.
int recstore__make_current(recstore_connection* conn, netdb::Address address);
