// The compiled dictionary (".dbd"): the binary description of one database's files, record
// types, fields, sets and keys. All integers are little-endian.
//
//   offset 0   6 bytes  magic "V3.00" followed by 0x1A
//   offset 6   u16      page size
//   offset 8   7 x u16  counts: files, record types, fields, sets, member entries, sort fields,
//                       key components
//   then, back to back:
//   file table      60 bytes per file:   name (NUL-terminated, zero-padded, bytes 0-47),
//                                        u8 kind at 48 ('d' data, 'k' key), u8 0 at 49,
//                                        u16 page size at 50, zero bytes 52-59
//   record table    12 bytes per record: u16 data file index, u16 slot length, u16 data offset,
//                                        u16 first field index, u16 field count (data fields and
//                                        compound keys), u16 flags (0)
//   field table     20 bytes per field:  u8 key kind ('n' none, 'u' unique, 'd' duplicates),
//                                        u8 type ('c' characters/bytes, 's' short, 'i' int,
//                                        'l' long, 'k' compound key), u16 length in bytes,
//                                        3 x u16 dimensions (0 when unused; a text of 20 is {20},
//                                        a 4 x 9 table {4, 9}), u16 key file index (0xFFFF when
//                                        not a key), u16 key number (compound key: index of its
//                                        first key-table entry; else 0), u16 offset in the slot
//                                        (data offset + offset in the data image; compound key: 0),
//                                        u16 record index, u16 flags (0)
//   set table       12 bytes per set:    u16 order ('f' new members first, 'l' last, 'n' after
//                                        the current member, 'a' ascending / 'd' descending by
//                                        the member's sort fields), u16 owner record index,
//                                        u16 first member-table index, u16 member entries,
//                                        u16 0, u16 flags (0)
//   member table     8 bytes per entry:  u16 member record index, u16 first sort-table index,
//                                        u16 sort entries, u16 flags (0)
//   sort table       4 bytes per entry:  u16 field index, u16 set index
//   key table        8 bytes per entry:  u16 compound key field index, u16 component field
//                                        index, u16 order ('a' ascending, 'd' descending),
//                                        u16 component position (0, 1, ...)
//   names           record type names, then field names (compound keys included), then set
//                   names, in table order, each followed by white space ("\n"); trailing
//                   white space may pad the file.
//
// A record's data image is its data fields at their offsets (slot offset - data offset), at
// natural alignment, padded to its widest integer field; its length is slot length - data
// offset. A compound key's value is its components' bytes in component order, each at its
// natural alignment, padded the same way; its length is the field's length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace netdb {

struct FileEntry {
  std::string name;
  char kind = 'd';
  uint16_t page_size = 0;
};

struct RecordEntry {
  uint16_t file = 0;
  uint16_t slot_length = 0;
  uint16_t data_offset = 0;
  uint16_t first_field = 0;
  uint16_t field_count = 0;
  uint16_t flags = 0;
};

struct FieldEntry {
  char key_kind = 'n';
  char type = 'c';
  uint16_t length = 0;
  uint16_t dims[3] = {0, 0, 0};
  uint16_t key_file = 0xFFFF;
  uint16_t key_number = 0;
  uint16_t offset = 0;
  uint16_t record = 0;
  uint16_t flags = 0;
};

struct SetEntry {
  char order = 'l';
  uint16_t owner = 0;
  uint16_t first_member = 0;
  uint16_t member_count = 0;
  uint16_t flags = 0;
};

struct MemberEntry {
  uint16_t record = 0;
  uint16_t first_sort = 0;
  uint16_t sort_count = 0;
  uint16_t flags = 0;
};

struct SortEntry {
  uint16_t field = 0;
  uint16_t set = 0;
};

struct KeyEntry {
  uint16_t key_field = 0;
  uint16_t component = 0;
  char order = 'a';
  uint16_t position = 0;
};

struct Dictionary {
  uint16_t page_size = 0;
  std::vector<FileEntry> files;
  std::vector<RecordEntry> records;
  std::vector<FieldEntry> fields;
  std::vector<SetEntry> sets;
  std::vector<MemberEntry> members;
  std::vector<SortEntry> sorts;
  std::vector<KeyEntry> keys;
  std::vector<std::string> record_names;
  std::vector<std::string> field_names;
  std::vector<std::string> set_names;
};

// Parses a compiled dictionary. Returns false (and leaves `out` unspecified) when the bytes are
// too short, the magic is wrong, or an index in a table points outside its table; `error`
// then says what is wrong.
bool parse_dictionary(const std::string& bytes, Dictionary* out, std::string* error);

// Reads and parses a compiled dictionary file. A file this process parsed before and that is
// unchanged since (same inode, size and times) is not read again.
bool load_dictionary(const std::string& path, Dictionary* out, std::string* error);
// The same, shared with every other user of the unchanged file instead of copied; null (with
// `error` set) when it cannot be read.
std::shared_ptr<const Dictionary> load_shared_dictionary(const std::string& path, std::string* error);

// Tests: called with the path whenever a dictionary file is really read.
using DictionaryReadCounter = void (*)(const std::string& path);
void set_dictionary_read_counter_for_tests(DictionaryReadCounter counter);

// Writes the compiled form of `dict` (the inverse of parse_dictionary).
std::string serialize_dictionary(const Dictionary& dict);

}  // namespace netdb
