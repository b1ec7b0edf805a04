// The view pattern: one template function per kind of record view. A generated view passes its
// row of the view table as a ViewRow; hand-written views use the same building blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dbv/wire.h"
#include "request.h"

namespace dbv {

// One field of a view row: schema field constant, width in bytes and the offset in the caller's
// block (result buffer, value block or list element).
struct RowField {
  uint32_t field;
  uint16_t width;
  uint16_t offset;
};

// Connect step of a create + connect or connect view: the set, the owner's key field and width,
// and (create + connect) the offset in the new image where the owner's key value lies.
struct RowConnect {
  uint32_t set;
  uint32_t owner_key_field;
  uint16_t owner_key_width;
  uint16_t image_offset;
};

// A row of the view table, as the generator emits it.
struct ViewRow {
  uint16_t family;
  uint16_t operation;
  uint8_t state_write;
  uint32_t record;     // record type constant
  uint16_t image;      // image bytes of the record type
  uint32_t key_field;  // key field constant the record is found by
  uint16_t key_width;
  const RowField* fields;  // read/update fields, member fields, list element fields
  uint16_t field_count;
  uint16_t element;        // element size of a list (0: the record image)
  uint32_t set;            // member set, owner set or disconnect set
  const uint32_t* sets;    // owner-of check list (delete) or the sets whose members go (delete members)
  uint8_t set_count;
  const RowConnect* connect;
  uint16_t owner_image;    // image bytes of the owner read by a read with owner
  uint8_t record_arg;      // connect: 1 or 2, the argument that carries the record's key
};

// Templates, one per kind of the view table. Each returns the view's result word and writes the
// caller's output only when that is 0. `client` is the caller's client block.
uint32_t view_create(const ViewRow& s, const void* image, dbv_client_t* client);
uint32_t view_read(const ViewRow& s, const void* key, void* out, dbv_client_t* client);
uint32_t view_read_fields(const ViewRow& s, const void* key, void* out, dbv_client_t* client);
uint32_t view_update(const ViewRow& s, const void* key, const void* image, dbv_client_t* client);
uint32_t view_update_fields(const ViewRow& s, const void* key, const void* values, dbv_client_t* client);
// Deletes the record after its owner-of check list (empty for a plain delete).
uint32_t view_delete(const ViewRow& s, const void* key, dbv_client_t* client);
// Deletes every member of the record in each of the row's sets; keeps the record.
uint32_t view_delete_members(const ViewRow& s, const void* key, dbv_client_t* client);
// Key-order download into a dbv_list_t: whole images, or the row's fields per element.
uint32_t view_download(const ViewRow& s, const void* start_key, void* list, int32_t count, int32_t mode,
                       dbv_client_t* client);
// Members of the record in the row's set, the row's fields per element, into a member list (order A).
uint32_t view_read_members(const ViewRow& s, const void* key, void* list, dbv_client_t* client);
// Writes the row's one field from `values` into every member of the record in the row's set.
uint32_t view_update_members(const ViewRow& s, const void* key, const void* values, dbv_client_t* client);
// Finds a record by one key and connects it under the owner found by the other key.
uint32_t view_connect(const ViewRow& s, const void* key1, const void* key2, dbv_client_t* client);
// Disconnects the record from its owner in the row's set.
uint32_t view_disconnect(const ViewRow& s, const void* key, dbv_client_t* client);
// Found flag (32-bit) at 0, the record's image at 4, the owner's image behind it when found.
uint32_t view_read_with_owner(const ViewRow& s, const void* key, void* out, dbv_client_t* client);
// The row's one field of the record's first member in the row's set; 2 when it has none.
uint32_t view_read_member_field(const ViewRow& s, const void* key, void* out, dbv_client_t* client);

// Number of elements of `element` bytes that fit behind a head of `head` bytes in a block of
// `capacity` bytes, out of `count`.
uint32_t elements_that_fit(int32_t capacity, uint32_t head, uint32_t element, uint32_t count);

// Reads one member or record's field values (descriptor + value each) into `element` at the
// fields' offsets. False when the answer is short.
bool read_field_values(AnswerReader& r, const RowField* fields, uint16_t count, uint8_t* element);

// Starts a read (op 7) of the record found by `key`.
void start_read(EntryBuilder& b, uint32_t key_field, uint16_t key_width, const void* key);

// Request pieces the templates and the hand-written views share.

// The signed 16-bit capacity a caller sets at the start of its block.
int32_t capacity_of(const void* block);
// Bytes one record's field values take in an answer (descriptor + value each).
size_t field_values_size(const RowField* fields, uint16_t count);
// Appends a fields action and the fields' descriptors.
void append_field_specs(EntryBuilder& b, const RowField* fields, uint16_t count);
// Starts an update, delete, connect or disconnect (ops 8, 9, 10, and a connect by key) of the
// record found by the row's key: key field and width in the header, the key in the body.
void start_keyed_write(EntryBuilder& b, const ViewRow& s, const void* key);
// Starts a create (op 6) of the row's record from `image`: type and image size in the header, the
// image in the body.
void start_create(EntryBuilder& b, const ViewRow& s, const void* image);
// Appends a connect step: the set, then the owner's key field, width and value.
void append_connect_step(EntryBuilder& b, uint32_t set, uint32_t owner_key_field, uint16_t owner_key_width,
                         const void* owner_key);
void append_connect_step(EntryBuilder& b, const RowConnect& c, const void* owner_key);
// Appends the 12-byte member step of a read or update: second set (0 for none), set, count 0.
void append_member_step(EntryBuilder& b, uint32_t set, uint32_t second_set = 0);
// Starts a key-order download: key, mode and count in the header; the start key for modes 1 and 3.
void start_download(EntryBuilder& b, const ViewRow& s, const void* start_key, int32_t count, int32_t mode);
// Starts a scan by key (equal keys, key range, filtered members): key field and width and the
// all-records flag in the header, the key in the body.
void start_scan(EntryBuilder& b, const ViewRow& s, const void* key, bool all);
// Starts a read of the members of the row's set under the record found by `key` whose `field`
// (`width` bytes) equals `value`; the members' action follows.
void start_filtered_members(EntryBuilder& b, const ViewRow& s, const void* key, uint32_t field, uint16_t width,
                            const void* value);
// Starts an update of every member of the row's set under the record found by `key`, up to the
// members' action, which the caller appends.
void start_member_update(EntryBuilder& b, const ViewRow& s, const void* key);

// Starts a read (op 7) of the record found by `key`: its whole image when `image` is not 0, no
// owner step and one member list of `set` (with each member's owner in `second_set` when not 0).
// The list's actions follow.
void start_read_with_list(EntryBuilder& b, const ViewRow& s, const void* key, uint16_t image, uint32_t set,
                          uint32_t second_set = 0);
// Walks an answer to start_read_with_list up to the first member: the record's image (`image`
// bytes) into `*record` when it is not null, the number of members into `*members`. False when
// the answer is short.
bool take_list_head(AnswerReader& r, uint16_t image, uint32_t second_set, const uint8_t** record, uint32_t* members);
// Starts a read (op 7) of the record found by `key`, its whole image (`image` bytes), with one owner
// step in `set` reading the owner's whole image (`owner_image` bytes), and no member list.
void start_read_with_owner(EntryBuilder& b, const ViewRow& s, const void* key, uint16_t image, uint32_t set,
                           uint16_t owner_image);
// Walks an answer to start_read_with_owner: the record's image into `*record`, the owner step's
// signed found word into `*found` and the owner's image into `*owner` (null when not found). False
// when the answer is short.
bool take_with_owner(AnswerReader& r, uint16_t image, uint16_t owner_image, const uint8_t** record, int32_t* found,
                     const uint8_t** owner);

// Writes the 16-byte head of a member list: the number of members that did not fit at 4 and the
// number delivered at 8 (order A; order B swaps them), and the offset 16 of the first element at 12.
void put_member_head(uint8_t* list, uint32_t returned, uint32_t delivered, bool order_b);
// Copies as many of the answer's `returned` whole images (`size` bytes each) as fit behind a head
// of `head` bytes into the caller's block and sets `*delivered` to their number. False, with
// nothing written, when the answer is short.
bool copy_images(AnswerReader& r, uint8_t* list, uint32_t head, uint32_t size, uint32_t returned, uint32_t* delivered);

// A copy of row `s` found by `key_field` (`key_width` bytes) whose only field is `f` (which must
// outlive the copy), for the generic one-field views.
ViewRow one_field_row(const ViewRow& s, uint32_t key_field, uint16_t key_width, const RowField& f);

// A list of set constants.
struct SetList {
  const uint32_t* sets = nullptr;
  size_t count = 0;
};
// Deletes the record found by `key` (op 9) unless a member-of or owner-of check list finds a
// relation (result 5), first deleting every member of each `cascade` set in order.
uint32_t send_delete(const ViewRow& s, const void* key, SetList member_of, SetList owner_of, SetList cascade,
                     dbv_client_t* client);
// Creates the row's record from `image` and connects it under the owner whose key is `owner_key`
// (the row's connect step). DBV_ERROR without an image, an owner key or a connect step.
uint32_t view_create_connected(const ViewRow& s, const void* image, const void* owner_key, dbv_client_t* client);

}  // namespace dbv
