// Helpers the user functions share: bounded input and output, the database context of a client
// block, status mapping, record reads cut to an area, key values and explicit transactions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "instance.h"
#include "netdb/netdb.h"
#include "notify.h"
#include "platform/bytes.h"
#include "recstore/user_functions.h"

namespace uf {

// The caller's argument bytes; reads beyond them give zeros, so a short input never leads to a
// read outside the request.
class Input {
 public:
  Input(const uint8_t* bytes, size_t size) : p_(bytes), size_(bytes ? size : 0) {}
  size_t size() const { return size_; }
  uint8_t u8(size_t at) const { return at < size_ ? p_[at] : 0; }
  uint16_t u16(size_t at) const { return uint16_t(u8(at) | u8(at + 1) << 8); }
  uint32_t u32(size_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }
  // Copies n bytes from `at` into `to`, zeros where the input ends.
  void copy(size_t at, void* to, size_t n) const;
  // True when [at, at + n) lies inside the input.
  bool holds(size_t at, size_t n) const { return at <= size_ && n <= size_ - at; }
  const uint8_t* at(size_t offset) const { return p_ + offset; }

 private:
  const uint8_t* p_;
  size_t size_;
};

// The output area; writes beyond its room are dropped (no function lays out more than the room,
// this is the last guard).
class Output {
 public:
  Output(uint8_t* bytes, size_t room, uint32_t* length) : p_(bytes), room_(bytes ? room : 0), length_(length) {
    if (length_) *length_ = 0;
  }
  size_t room() const { return room_; }
  uint8_t* at(size_t offset) { return p_ + offset; }
  bool fits(size_t offset, size_t n) const { return offset <= room_ && n <= room_ - offset; }
  void put(size_t offset, const void* bytes, size_t n);
  void zero(size_t offset, size_t n);
  void u8(size_t offset, uint8_t v) { put(offset, &v, 1); }
  void u16(size_t offset, uint16_t v);
  void u32(size_t offset, uint32_t v);
  // Sets the output length, never beyond the room.
  void length(size_t n) {
    if (length_) *length_ = uint32_t(n < room_ ? n : room_);
  }

 private:
  uint8_t* p_;
  size_t room_;
  uint32_t* length_;
};

// A caller's capacity (its own header included) cut to the output room.
inline size_t capacity(uint32_t asked, const Output& out) { return asked < out.room() ? asked : out.room(); }

// The database a user function works on.
struct Context {
  dbv_client_t* client = nullptr;
  recstore_connection* conn = nullptr;
  netdb::Task* task = nullptr;
};

// Fills `ctx` from the client block's connection handle. False when it names no connection or
// the connection has no open database.
bool open_context(dbv_client_t* client, Context* ctx);
// As open_context, then clears the first `head` bytes of the output and makes them its length.
// False, with nothing written, when the client has no open database.
bool open_call(dbv_client_t* client, Context* ctx, Output& out, size_t head);

// The mapped status of a library status: 0 done, 1 not found, 2 end of set / not connected,
// 4 duplicate, 12 for -52, 13 otherwise.
uint32_t map_status(int status);

// Data size of the current record's type (0 when there is none or it is unknown).
size_t current_size(netdb::Task* task);
// Data size of `record_type` from the dictionary (0 when unknown).
size_t record_size(netdb::Task* task, int record_type);
// Reads the current record into `to`, cut to `room` bytes (zeros behind a shorter image).
// Returns the library status.
int read_current(netdb::Task* task, void* to, size_t room);
// The current record's address, 0 when there is none.
netdb::Address current_address(netdb::Task* task);
// Finds by key: `value` (n bytes) is zero-padded to the key's full length `length`.
int find(netdb::Task* task, int field, const void* value, size_t n, size_t length);
// Makes the owner of `address` in `set` current (also the set's current owner). Library status.
int owner_of(netdb::Task* task, netdb::Address address, int set);
// Makes `owner` the current owner of `set` and its first member current. Library status.
int first_member_of(netdb::Task* task, netdb::Address owner, int set);
// Makes the owner of `address` in `set` current and reads it into `to`, cut to `room` bytes.
// Library status.
int read_owner(netdb::Task* task, netdb::Address address, int set, void* to, size_t room);
// Makes `address` current and reads it into `to`, cut to `room` bytes. Library status.
int read_at(netdb::Task* task, netdb::Address address, void* to, size_t room);
// The members of `owner` in `set`, in set order.
std::vector<netdb::Address> members(netdb::Task* task, netdb::Address owner, int set);
// Deletes the first member of `owner` in `set` (logged) until the set is empty; false when a step
// fails.
bool delete_members(Context& ctx, netdb::Address owner, int set);
// Connects `member` under `owner` in `set` (logged). Library status.
int connect_to(Context& ctx, netdb::Address owner, netdb::Address member, int set);
// Reads one byte / 16-bit value of an image at a field's offset.
inline uint8_t byte_at(const uint8_t* image, size_t offset) { return image[offset]; }
inline uint16_t u16_at(const uint8_t* image, size_t offset) { return platform::get_u16(image, offset); }
inline uint32_t u32_at(const uint8_t* image, size_t offset) { return platform::get_u32(image, offset); }

// A list answer: a head {status u32, delivered u16, not fitting u16} and entries of `entry`
// bytes behind it, as many as `cap` bytes hold; the others are only counted.
class EntryList {
 public:
  EntryList(Output& out, size_t entry, size_t cap) : out_(out), entry_(entry), cap_(cap) {}
  // Offset of the next entry.
  size_t next() const { return UF_LIST_HEAD + size_t(delivered) * entry_; }
  // True when the next entry fits; else counts it as not fitting.
  bool fits() {
    if (next() + entry_ <= cap_) return true;
    ++not_fitting;
    return false;
  }
  // Counts the entry at next() as delivered.
  void add() { ++delivered; }
  // Writes the head with `status` and sets the output length behind the delivered entries.
  void close(uint32_t status);

  uint16_t delivered = 0, not_fitting = 0;

 private:
  Output& out_;
  size_t entry_, cap_;
};

// An explicit transaction opened through the views' entry points with the function's client
// block. Not committed by the end of its scope: it is aborted, so a function that returns early
// leaves nothing half-written.
class Transaction {
 public:
  explicit Transaction(Context& ctx) : ctx_(ctx) {}
  ~Transaction() { abort(); }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // True when the transaction is open (the entry points exist and the engine accepted it).
  bool begin();
  // Commits; true when the engine answered 0.
  bool commit();
  void abort();

 private:
  Context& ctx_;
  const recstore_transaction_entry_points* ep_ = nullptr;
  bool open_ = false;
};

}  // namespace uf
