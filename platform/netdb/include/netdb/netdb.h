// The network-model database library under the engine: typed fixed-size records, owner/member
// sets and keyed fields, stored in SQLite (one SQLite file per file of the compiled dictionary,
// all attached to one connection so that a commit spans them).
//
// Constants are those of the compiled dictionary: record type = 10000 + record index,
// field = record index * 1000 + position in the record (data fields first, then compound keys),
// set = 20000 + set index. Every call works on one task, which holds one open database and its
// currency: the current record, and per set a current owner and a current member that are
// independent of each other and of the current record. A task is used by one thread at a time.
//
// Every operation returns a status: 0 success, positive statuses for expected outcomes
// (end of set, not found, duplicate), negative statuses for errors. Statuses at or below
// S_DAMAGED_FIRST mean a file could not be read or written; they are also passed to the
// error callback. Every operation on a task without an open database returns S_NOTOPEN.
//
// Durability: a write that has returned (outside an explicit transaction), or a returned
// commit_transaction, is committed: a killed process never loses it nor leaves a damaged file.
// A power loss never leaves a damaged file either; it may undo the last commits before it. A database is open in one task at a time; between writes that task
// keeps one read transaction open on its files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netdb/dictionary.h"

namespace netdb {

// A database address: the record type's index in the top 8 bits, a per-type sequence number
// in the low 24 bits. Addresses are never reused, not even after a delete. 0 is no address.
using Address = uint32_t;

enum Status : int {
  S_OKAY = 0,
  S_EOS = 1,          // end of set / no further key or member
  S_NOTFOUND = 2,     // key find: no record has this value
  S_DUPLICATE = 3,    // create or write would duplicate a unique key value
  S_NOCR = -1,        // no current record
  S_NOTOPEN = -2,     // no database open in this task
  S_INVRECORD = -3,   // not a record type constant of the dictionary
  S_INVFIELD = -4,    // not a field constant of the dictionary
  S_NOTINREC = -5,    // field does not belong to the record's type
  S_INVSET = -6,      // not a set constant, or a null/invalid address where one is needed
  S_NOCO = -7,        // the set has no current owner
  S_NOCM = -8,        // the set has no current member
  S_INVADDR = -9,     // the address names no live record
  S_NOTMEMTYPE = -10, // the record's type is not a member type of the set
  S_NOTOWNTYPE = -11, // the record's type is not the owner type of the set
  S_NOTKEY = -12,     // the field is not a key
  S_NOKEYPOS = -13,   // no current key position for a key read
  S_ISMEMBER = -14,   // connect: the record is already connected to the set
  S_COMPKEY = -15,    // write of a compound key field (it has no data of its own)
  S_NOTMEMBER = -16,  // disconnect / set member: the record is not connected to the set
  S_HASMEMBERS = -17, // plain delete of a record that still owns or is a member in a set
  S_BADARG = -18,     // null pointer or impossible argument
  S_DAMAGED_FIRST = -900,
  S_IOERROR = -901,   // a file could not be read or written
  S_CORRUPT = -902,   // a file is not a database of this dictionary
  S_NOFILE = -903,    // a file could not be opened or created
  S_BADDICT = -904,   // the dictionary could not be read or is inconsistent
};

// Called with (status, text) whenever an operation ends with a status at or below
// S_DAMAGED_FIRST.
using ErrorCallback = std::function<void(int status, const char* text)>;

// Checks database `name` (dictionary "<name>.dbd" in `dictionary_dir`, files in `data_dir`), for
// instance after an unclean end and before it is opened for work: the store must exist, hold
// something and pass SQLite's integrity check, and the database must open (an unfinished commit
// is rolled back, as at every open; every companion must be a file of its kind). S_OKAY when all
// pass. Otherwise the names of the failing files go to *damaged (every listed file when the
// database does not open at all) and the status says why: S_CORRUPT, S_NOFILE (the store
// missing or empty, or the database open elsewhere), S_BADDICT. A missing store is not created.
int check_database(const std::string& dictionary_dir, const std::string& data_dir, const std::string& name,
                   std::vector<std::string>* damaged);

// Write transactions committed by the databases this process opened, since it started: a
// durable commit each (the management database's included).
uint64_t commits_made();

// Opens that took the connection and statements a closed task left for the same file, since
// the process started.
uint64_t kept_connections_reused();

class Task {
 public:
  Task();
  ~Task();  // closes the open database
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  // --- Task and database -------------------------------------------------------------------
  // Directories: the compiled dictionary "<name>.dbd" is read from the dictionary directory,
  // the database's files are created in the data directory; the third directory and the tuning
  // values are accepted for the caller's sake and change nothing.
  void set_dictionary_dir(const std::string& dir);
  void set_data_dir(const std::string& dir);
  void set_work_dir(const std::string& dir);
  void set_tuning(int pages, int files);
  void set_error_callback(ErrorCallback callback);

  // Opens database `name` (mode "o": exclusive open). Missing files are created empty.
  // S_BADARG for another mode, a name with a path in it, or a task that has a database open;
  // S_BADDICT when the dictionary cannot be read or is inconsistent; S_NOFILE when a file
  // cannot be opened or created, or the database is open in another task or process;
  // S_CORRUPT when a file is not a file of this database.
  int open(const std::string& name, const char* mode = "o");
  // Empties the open database: every listed file exists afterwards, holding no records.
  int initialize();
  int close();
  bool is_open() const;
  const Dictionary* dictionary() const;  // null when no database is open
  // SQLite's integrity check on the open database's store (the file that holds its tables), and
  // a search for key entries whose record is missing (key walks pass over such entries). Its
  // name, as the dictionary lists it, goes to *damaged when it fails; S_OKAY when it passes,
  // else S_CORRUPT. S_BADARG while a transaction is open.
  int check_integrity(std::vector<std::string>* damaged);

  // --- Transactions (nest as savepoints; a close aborts what is open) ----------------------
  // Outside a transaction every write is atomic and durable on its own. Commit and abort end
  // the innermost transaction (S_BADARG when none is open); only the outermost commit makes the
  // changes durable. After an abort, currencies that name rolled-back records are cleared.
  int begin_transaction();
  int commit_transaction();
  int abort_transaction();
  int transaction_depth() const;
  // Nonzero while the task holds its shared read transaction (outside explicit transactions,
  // nothing written since it began; no other connection can commit meanwhile): a value no
  // other read transaction of this process had or will have. 0 otherwise. What was read while
  // it holds one value may be handed out again while it still holds that value.
  uint64_t read_generation() const;

  // --- Currency ------------------------------------------------------------------------------
  int current_address(Address* address);          // S_NOCR when none
  int current_type(int* record_type);             // record type constant of the current record
  // S_INVSET for a null address or one of no record type, S_INVADDR when it names no live record.
  int make_current(Address address);
  int current_owner(int set, Address* address);   // S_NOCO
  // The record becomes the set's current owner (S_NOTOWNTYPE for another type); a different
  // owner than before clears the set's current member.
  int set_current_owner(int set, Address address);
  int current_member(int set, Address* address);  // S_NOCM
  // The record becomes the set's current member (S_NOTMEMTYPE for a type that is no member);
  // when it is connected, its owner becomes the set's current owner.
  int set_current_member(int set, Address address);

  // --- Keys ----------------------------------------------------------------------------------
  // Finds the record whose key field equals `value` (the field's length of bytes; a compound
  // key's value is its components' bytes). Success makes it current and sets the key position.
  // S_NOTFOUND leaves the key position between the neighbouring values, so that key_next and
  // key_prev continue from there.
  int key_find(int field, const void* value);
  // As key_find for `length` bytes of value: a shorter value is padded with zeros to the
  // field's length, the bytes of a longer one beyond it are not read.
  int key_find(int field, const void* value, size_t length);
  // key_find(field, value, length), and when it finds the record, that record's image as
  // peek_record gives it in *image and *image_length (null and 0 when it cannot be read).
  int key_find_image(int field, const void* value, size_t length, const void** image, size_t* image_length);
  // Places the key position at `value` of a unique key, as key_find does, but reads nothing and
  // leaves the current record: key_next then gives the first value above it, key_prev the last
  // below. S_BADARG for a key that allows duplicates.
  int key_seek(int field, const void* value);
  // Move to the first, last, next or previous value of a key field and make its record current;
  // S_EOS when there is none (the key position then stays). Next and previous without a key
  // position start at the first and last value. Integer keys order by value, texts and byte
  // fields by their bytes, compound keys component by component; duplicates in creation order.
  int key_first(int field);
  int key_last(int field);
  int key_next(int field);
  int key_prev(int field);
  // Receives one record's image from key_walk_images (valid only during the call).
  using ImageSink = void (*)(void* context, const void* image, size_t length);
  // Hands the current record's image to `take` and moves to the next (`upward`) or previous
  // value of `field`, up to `max` times, as peek_record followed by key_next or key_prev would;
  // `*taken` counts the images handed over. S_OKAY after `max` images, or earlier when the
  // current record's image cannot be read (the caller reads it the usual way to learn why);
  // otherwise the status of the move (S_EOS at the end of the key).
  int key_walk_images(int field, bool upward, uint32_t max, ImageSink take, void* context, uint32_t* taken);
  // Copies the key value at the current key position of `field`; S_NOKEYPOS when the key has
  // no position or sits between values after a failed find.
  int key_read(int field, void* value);
  // True while a walk of `field` stands on an entry with nothing written since it got there:
  // the entry is as it was read, and key_next (or key_prev, as the walk went) goes on in the
  // walk's own statement. A caller that has kept its place can resume instead of finding again.
  bool key_walk_unchanged(int field) const;

  // --- Sets ----------------------------------------------------------------------------------
  int set_owner_from_current(int set);             // current record becomes the set's current owner
  // Walk the members of the set's current owner; the member becomes the set's current member
  // and the current record. S_EOS at the end (and for an empty set). Next and previous without
  // a current member of that owner start at the first and last member.
  int first_member(int set);
  int next_member(int set);
  int last_member(int set);
  int prev_member(int set);
  // The owner of the current record in `set` becomes the set's current owner and the current
  // record, the record itself the set's current member. S_EOS when the current record has no
  // owner in the set.
  int find_owner(int set);
  // As find_owner, for a caller that reads the owner next: its image comes in the same lookup.
  int find_owner_to_read(int set);
  int owner_to_current(int set);                   // the set's current owner becomes current
  int member_to_current(int set);                  // the set's current member becomes current
  // The current record becomes the set's current member and its owner the current owner;
  // S_NOTMEMBER when not connected.
  int set_member_from_current(int set);
  int member_to_owner(int member_set, int owner_set);  // current member of one -> current owner of other
  int member_count(int set, long* count);          // members of the set's current owner
  // 0 when the current record is connected, else S_EOS (S_NOTMEMTYPE: not a member type).
  int is_member(int set);
  // 0 when the current record owns members, else S_EOS (S_NOTOWNTYPE: not the owner type).
  int is_owner(int set);
  // Connects the current record as a member of the set's current owner, placed by the set's
  // order; it becomes the set's current member. S_ISMEMBER when already connected (to any
  // owner). Order "next" places it after the current member, or first when the set has no
  // current member of that owner; sorted sets keep their order when a sort field is written.
  int connect(int set);
  // Disconnects the set's current member from its owner; the set then has no current member.
  // S_NOTMEMBER when not connected.
  int disconnect(int set);

  // --- Records -------------------------------------------------------------------------------
  int create_record(int record_type, const void* image);  // S_DUPLICATE; the new record is current
  int create_empty(int record_type);                      // all fields zero
  // Creates a record at a given address (export and import keep addresses): the address's type
  // gives the record type. S_INVSET for a null or impossible address, S_BADARG when the address
  // names a live record, S_DUPLICATE for a key value that exists. Later creates of the type get
  // addresses above it. The new record is current.
  int create_record_at(Address address, const void* image);
  // The live record of `record_type` with the lowest address above `after` (0, or an address of
  // another type: from the start), in *next; S_EOS when there is none. Changes no currency.
  int next_record(int record_type, Address after, Address* next);
  // The highest sequence number handed out for `record_type` so far (live or deleted), and a
  // raise of it, so that a copy of a database never hands out an address its source used.
  int last_sequence(int record_type, uint32_t* last);
  int keep_sequence(int record_type, uint32_t last);  // S_BADARG above 0xFFFFFF
  // Both clear every currency naming the record; its address is never handed out again.
  int delete_record();                                    // S_HASMEMBERS while it is in any set
  int disconnect_and_delete();  // leaves every set (its members stay, without owner), then is deleted
  int read_record(void* image);                           // the current record's data image
  // The current record's data image where the task keeps it, without a copy: valid until the
  // next call on the task.
  int peek_record(const void** image, size_t* length);
  int write_record(const void* image);                    // S_DUPLICATE
  int read_field(int field, void* value);  // a compound key reads as its value (components)
  int write_field(int field, const void* value);          // S_DUPLICATE, S_NOTINREC, S_COMPKEY
  int read_owner_field(int set, int field, void* value);  // field of the set's current owner
  int write_owner_field(int set, int field, const void* value);
  int read_member_field(int set, int field, void* value); // field of the set's current member
  int write_member_field(int set, int field, const void* value);

  // --- Dictionary ----------------------------------------------------------------------------
  int record_index(int record_type, int* index) const;   // S_INVRECORD
  int field_index(int field, int* index) const;          // S_INVFIELD
  int record_entry(int index, RecordEntry* entry) const;
  int field_entry(int index, FieldEntry* entry) const;
  // The length of a field by its number; -1 when the database is closed or names no such field.
  int field_length(int field) const;

  // --- The owner of a key walk's entry ---------------------------------------------------------
  // The owner in `set` of the entry at the key position of the unique key `field`, for a caller
  // that walks the key (`upward` or not) and reads each entry's owner: a statement of its own
  // follows the walk in key order, so that the next entry's owner is a step away, not a lookup.
  // Changes no currency and no position. S_OKAY with the owner's address and image (valid until
  // the next call on the task); S_EOS when the entry has no owner in the set; S_NOKEYPOS without
  // a key position on an entry; any other status: the caller reads the owner the usual way
  // (find_owner_to_read), which tells why it cannot be read.
  int key_walk_owner(int field, int set, bool upward, Address* owner, const void** image, size_t* length);
  // Receives a member of a set with its owner and the owner's image (null when the owner's
  // record is missing; valid only during the call).
  using OwnerSink = void (*)(void* context, Address member, Address owner, const void* image, size_t length);
  // Every member of `set`, in the order of the members' addresses, handed to `take` with its
  // owner, read in one statement: for a caller that goes on to read the owners of most members.
  // Changes no currency and no position.
  int members_with_owners(int set, OwnerSink take, void* context);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace netdb
