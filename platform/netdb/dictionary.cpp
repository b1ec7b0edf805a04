// Reading and writing the compiled dictionary (layout in netdb/dictionary.h).
#include "netdb/dictionary.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sys/stat.h>

#include "platform/bytes.h"

namespace netdb {
namespace {

// Turns the bytes of a compiled dictionary into a Dictionary and back, and keeps parsed files in a
// process-wide cache. A load takes the file's identity, looks it up under a mutex, and on a miss
// reads the bytes, parses the tables and the name list, and checks the indexes before handing
// anything out. Parser and serializer walk the same tables in the same order with the same entry
// sizes, so a layout change has to be made in both. Failures come back as false or a null pointer,
// with a text in the optional error string.
constexpr char kMagic[6] = {'V', '3', '.', '0', '0', 0x1A};
// 6 bytes of magic, 2 of page size and seven 2-byte table counts: 6 + 2 + 14 = 22.
constexpr size_t kHeaderSize = 22;
// Entry sizes in the file, not sizeof the structs. Some entries are longer than the values read
// from them: a set entry's bytes 8 and 9 and a file entry's bytes 52 to 59 are skipped when
// parsing and written as zeros.
constexpr size_t kFileEntry = 60, kRecordEntry = 12, kFieldEntry = 20, kSetEntry = 12,
                 kMemberEntry = 8, kSortEntry = 4, kKeyEntry = 8;
// Includes the terminating zero, so a stored file name has at most 47 characters.
constexpr size_t kFileNameRoom = 48;

// Returns false in every case so that callers can write "return fail(...)"; a null `error` drops
// the text.
bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// A fixed list that does not depend on the locale and takes negative char values too. A zero byte
// is not in it, so it would become part of a name.
bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v'; }

// Checks that [first, first + count) lies inside a table of `size` entries.
bool range_ok(size_t first, size_t count, size_t size) { return first + count <= size; }

// Bounds only: passing means that the indexes and ranges tested here can be followed without
// leaving their tables, not that entries pointing at each other agree.
bool check_indexes(const Dictionary& d, std::string* error) {
  const size_t nfiles = d.files.size(), nrec = d.records.size(), nfld = d.fields.size();
  for (size_t i = 0; i < nrec; ++i) {
    const RecordEntry& r = d.records[i];
    if (r.file >= nfiles) return fail(error, "record " + std::to_string(i) + ": file index out of range");
    // With 8 fields, first 5 and count 3 pass (5 + 3 <= 8) and count 4 fails. An empty range may
    // start right at the end: first 8, count 0 passes. Values parsed from 16 bits add up to at
    // most 131070, so the sum cannot wrap.
    if (!range_ok(r.first_field, r.field_count, nfld))
      return fail(error, "record " + std::to_string(i) + ": field range out of range");
  }
  for (size_t i = 0; i < nfld; ++i) {
    const FieldEntry& f = d.fields[i];
    if (f.record >= nrec) return fail(error, "field " + std::to_string(i) + ": record index out of range");
    // 0xFFFF is let through as "no key file". It can't hide a real index: a 16-bit count allows at
    // most 65535 files, whose last index is 65534.
    if (f.key_file != 0xFFFF && f.key_file >= nfiles)
      return fail(error, "field " + std::to_string(i) + ": key file index out of range");
    // The key number is tested for type 'k' alone; for other types it may hold any value and must
    // not be used as an index on the strength of this check.
    if (f.type == 'k' && f.key_number >= d.keys.size())
      return fail(error, "field " + std::to_string(i) + ": key number out of range");
  }
  for (size_t i = 0; i < d.sets.size(); ++i) {
    const SetEntry& s = d.sets[i];
    if (s.owner >= nrec) return fail(error, "set " + std::to_string(i) + ": owner index out of range");
    if (!range_ok(s.first_member, s.member_count, d.members.size()))
      return fail(error, "set " + std::to_string(i) + ": member range out of range");
  }
  for (size_t i = 0; i < d.members.size(); ++i) {
    const MemberEntry& m = d.members[i];
    if (m.record >= nrec) return fail(error, "member entry " + std::to_string(i) + ": record index out of range");
    if (!range_ok(m.first_sort, m.sort_count, d.sorts.size()))
      return fail(error, "member entry " + std::to_string(i) + ": sort range out of range");
  }
  for (size_t i = 0; i < d.sorts.size(); ++i) {
    const SortEntry& s = d.sorts[i];
    if (s.field >= nfld || s.set >= d.sets.size())
      return fail(error, "sort entry " + std::to_string(i) + ": index out of range");
  }
  for (size_t i = 0; i < d.keys.size(); ++i) {
    const KeyEntry& k = d.keys[i];
    if (k.key_field >= nfld || k.component >= nfld)
      return fail(error, "key entry " + std::to_string(i) + ": field index out of range");
  }
  return true;
}

}  // namespace

// Works on a local Dictionary and moves it to `out` as the last step, so a failed parse leaves the
// caller's object as it was.
bool parse_dictionary(const std::string& bytes, Dictionary* out, std::string* error) {
  using platform::get_u16;
  if (!out) return fail(error, "no output dictionary");
  if (bytes.size() < kHeaderSize) return fail(error, "dictionary too short for its header");
  // The length is passed explicitly because kMagic has no terminating zero.
  if (bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
    return fail(error, "not a compiled dictionary (bad magic)");
  const char* b = bytes.data();
  Dictionary d;
  d.page_size = get_u16(b, 6);
  size_t counts[7];
  // The count of table i sits at 8 + 2 * i: files at 8, sets (i = 3) at 14, keys (i = 6) at 20.
  for (int i = 0; i < 7; ++i) counts[i] = get_u16(b, 8 + 2 * i);
  // One file, two records and three fields need 22 + 60 + 24 + 60 = 166 bytes. This one test is
  // what allows the table loops below to read without checking bounds again.
  const size_t need = kHeaderSize + counts[0] * kFileEntry + counts[1] * kRecordEntry +
                      counts[2] * kFieldEntry + counts[3] * kSetEntry + counts[4] * kMemberEntry +
                      counts[5] * kSortEntry + counts[6] * kKeyEntry;
  if (bytes.size() < need) return fail(error, "dictionary too short for its tables");

  size_t p = kHeaderSize;
  d.files.resize(counts[0]);
  for (FileEntry& f : d.files) {
    size_t len = 0;
    while (len < kFileNameRoom && b[p + len] != 0) ++len;
    // Refused rather than cut: without a zero in its 48 bytes the name's end is unknown.
    if (len == kFileNameRoom) return fail(error, "file name not terminated");
    f.name.assign(b + p, len);
    f.kind = b[p + 48];
    f.page_size = get_u16(b, p + 50);
    p += kFileEntry;
  }
  d.records.resize(counts[1]);
  for (RecordEntry& r : d.records) {
    r.file = get_u16(b, p);
    r.slot_length = get_u16(b, p + 2);
    r.data_offset = get_u16(b, p + 4);
    r.first_field = get_u16(b, p + 6);
    r.field_count = get_u16(b, p + 8);
    r.flags = get_u16(b, p + 10);
    p += kRecordEntry;
  }
  d.fields.resize(counts[2]);
  for (FieldEntry& f : d.fields) {
    f.key_kind = b[p];
    f.type = b[p + 1];
    f.length = get_u16(b, p + 2);
    for (int i = 0; i < 3; ++i) f.dims[i] = get_u16(b, p + 4 + 2 * i);
    f.key_file = get_u16(b, p + 10);
    f.key_number = get_u16(b, p + 12);
    f.offset = get_u16(b, p + 14);
    f.record = get_u16(b, p + 16);
    f.flags = get_u16(b, p + 18);
    p += kFieldEntry;
  }
  d.sets.resize(counts[3]);
  for (SetEntry& s : d.sets) {
    uint16_t order = get_u16(b, p);
    // The order takes 16 bits in the file but one char in memory, so a larger value is refused
    // instead of losing its high byte.
    if (order > 0xFF) return fail(error, "set order out of range");
    s.order = static_cast<char>(order);
    s.owner = get_u16(b, p + 2);
    s.first_member = get_u16(b, p + 4);
    s.member_count = get_u16(b, p + 6);
    s.flags = get_u16(b, p + 10);
    p += kSetEntry;
  }
  d.members.resize(counts[4]);
  for (MemberEntry& m : d.members) {
    m.record = get_u16(b, p);
    m.first_sort = get_u16(b, p + 2);
    m.sort_count = get_u16(b, p + 4);
    m.flags = get_u16(b, p + 6);
    p += kMemberEntry;
  }
  d.sorts.resize(counts[5]);
  for (SortEntry& s : d.sorts) {
    s.field = get_u16(b, p);
    s.set = get_u16(b, p + 2);
    p += kSortEntry;
  }
  d.keys.resize(counts[6]);
  for (KeyEntry& k : d.keys) {
    k.key_field = get_u16(b, p);
    k.component = get_u16(b, p + 2);
    uint16_t order = get_u16(b, p + 4);
    if (order > 0xFF) return fail(error, "key component order out of range");
    k.order = static_cast<char>(order);
    k.position = get_u16(b, p + 6);
    p += kKeyEntry;
  }

  // Names: words separated by white space, record types first, then fields, then sets.
  const size_t wanted = d.records.size() + d.fields.size() + d.sets.size();
  // `p` now stands just past the last table, where the name list begins. Words beyond the wanted
  // number are ignored, and a dictionary without records, fields and sets needs no list at all.
  std::vector<std::string> words;
  words.reserve(wanted);
  while (words.size() < wanted) {
    while (p < bytes.size() && is_space(b[p])) ++p;
    if (p == bytes.size()) return fail(error, "name list too short");
    size_t start = p;
    while (p < bytes.size() && !is_space(b[p])) ++p;
    words.emplace_back(b + start, p - start);
  }
  // The strings are moved out of `words`, which must not be read after this. With 2 records, 3
  // fields and 1 set, words 0-1, 2-4 and 5 go to the three lists.
  auto w = std::make_move_iterator(words.begin());
  d.record_names.assign(w, w + static_cast<std::ptrdiff_t>(d.records.size()));
  w += static_cast<std::ptrdiff_t>(d.records.size());
  d.field_names.assign(w, w + static_cast<std::ptrdiff_t>(d.fields.size()));
  w += static_cast<std::ptrdiff_t>(d.fields.size());
  d.set_names.assign(w, w + static_cast<std::ptrdiff_t>(d.sets.size()));

  if (!check_indexes(d, error)) return false;
  *out = std::move(d);
  return true;
}

namespace {

// What tells one state of a dictionary file from another: a rewritten or replaced file changes
// its inode, size, modification or change time.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  // The change time also shows a rewrite of equal size whose modification time was set back.
  timespec modified{}, changed{};
  // timespec has no equality operator of its own, hence seconds and nanoseconds compared one by
  // one.
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

// Follows links, so the identity is that of the file finally reached. False for a missing path or
// anything but a regular file, which keeps those out of the cache.
bool identity_of(const std::string& path, FileIdentity* id) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *id = FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  return true;
}

// Dictionaries read in this process, by path: a database opened again and again (the management
// database at every open and close) parses its unchanged dictionary once.
struct ParsedDictionary {
  FileIdentity identity;
  std::shared_ptr<const Dictionary> dictionary;
};
// Guards the map but is not held while a file is read and parsed: two threads missing on the same
// path may both parse it, and the later one's entry stays.
std::mutex g_parsed_mutex;
// Built on first call, so it is ready even for a load during static initialization. Hold
// g_parsed_mutex while using the returned map.
std::map<std::string, ParsedDictionary>& parsed_dictionaries() {
  static std::map<std::string, ParsedDictionary> parsed;
  return parsed;
}
// Read without a lock, so it should be set while no other thread is loading.
DictionaryReadCounter g_read_counter = nullptr;

bool read_dictionary_file(const std::string& path, Dictionary* out, std::string* error);

}  // namespace

void set_dictionary_read_counter_for_tests(DictionaryReadCounter counter) { g_read_counter = counter; }

// The cache key is the path as spelled; two spellings of one file get an entry each. A returned
// dictionary is shared and const, and stays valid for its holders after a newer parse replaces the
// entry.
std::shared_ptr<const Dictionary> load_shared_dictionary(const std::string& path, std::string* error) {
  FileIdentity before;
  // An unknown identity does not end the load: the read is still tried and supplies the error
  // text, but its result is not stored.
  const bool known = identity_of(path, &before);
  if (known) {
    std::lock_guard<std::mutex> lock(g_parsed_mutex);
    auto it = parsed_dictionaries().find(path);
    if (it != parsed_dictionaries().end() && it->second.identity == before) return it->second.dictionary;
  }
  auto read = std::make_shared<Dictionary>();
  if (!read_dictionary_file(path, read.get(), error)) return nullptr;
  std::shared_ptr<const Dictionary> parsed = std::move(read);
  // Kept only when the file did not change while it was read.
  FileIdentity after;
  // If the file is replaced during the read, `after` has another inode than `before`: this caller
  // still gets what was parsed, and the next load reads again.
  if (known && identity_of(path, &after) && after == before) {
    std::lock_guard<std::mutex> lock(g_parsed_mutex);
    parsed_dictionaries()[path] = ParsedDictionary{before, parsed};
  }
  return parsed;
}

// Hands out a copy, so the caller may change it without touching the cached one; `out` is left
// alone on failure.
bool load_dictionary(const std::string& path, Dictionary* out, std::string* error) {
  std::shared_ptr<const Dictionary> parsed = load_shared_dictionary(path, error);
  if (!parsed) return false;
  *out = *parsed;
  return true;
}

namespace {

bool read_dictionary_file(const std::string& path, Dictionary* out, std::string* error) {
  // Called before the open, so failed reads count too, while cache hits never get here.
  if (g_read_counter) g_read_counter(path);
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return fail(error, "cannot open dictionary " + path);
  // One read of the whole file.
  const std::streamoff size = in.tellg();
  std::string bytes;
  // An empty file leaves `bytes` empty and is then refused by the parser as too short for its
  // header.
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), size);
    // A file that shrank after its size was taken gives fewer bytes than asked for. That is not a
    // bad stream, so the shorter content goes on to the parser's length checks.
    bytes.resize(static_cast<size_t>(in.gcount()));
  }
  if (size < 0 || in.bad()) return fail(error, "cannot read dictionary " + path);
  if (!parse_dictionary(bytes, out, error)) {
    if (error) *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace

std::string serialize_dictionary(const Dictionary& d) {
  using platform::put_u16;
  const size_t tables = d.files.size() * kFileEntry + d.records.size() * kRecordEntry +
                        d.fields.size() * kFieldEntry + d.sets.size() * kSetEntry +
                        d.members.size() * kMemberEntry + d.sorts.size() * kSortEntry +
                        d.keys.size() * kKeyEntry;
  // The zero fill supplies the unused entry bytes and the terminators of file names.
  std::string out(kHeaderSize + tables, '\0');
  // Points into `out`, so it is valid only until the names are appended at the end, which may move
  // the buffer.
  char* b = out.data();
  std::memcpy(b, kMagic, sizeof kMagic);
  put_u16(b, 6, d.page_size);
  const size_t counts[7] = {d.files.size(), d.records.size(), d.fields.size(), d.sets.size(),
                            d.members.size(), d.sorts.size(), d.keys.size()};
  // The cast keeps the low 16 bits, so a table may hold at most 65535 entries.
  for (int i = 0; i < 7; ++i) put_u16(b, 8 + 2 * i, static_cast<uint16_t>(counts[i]));
  size_t p = kHeaderSize;
  for (const FileEntry& f : d.files) {
    // Copies at most 47 characters, leaving byte 48 of the name's room zero; a longer name is cut.
    std::memcpy(b + p, f.name.data(), std::min(f.name.size(), kFileNameRoom - 1));
    b[p + 48] = f.kind;
    put_u16(b, p + 50, f.page_size);
    p += kFileEntry;
  }
  for (const RecordEntry& r : d.records) {
    put_u16(b, p, r.file);
    put_u16(b, p + 2, r.slot_length);
    put_u16(b, p + 4, r.data_offset);
    put_u16(b, p + 6, r.first_field);
    put_u16(b, p + 8, r.field_count);
    put_u16(b, p + 10, r.flags);
    p += kRecordEntry;
  }
  for (const FieldEntry& f : d.fields) {
    b[p] = f.key_kind;
    b[p + 1] = f.type;
    put_u16(b, p + 2, f.length);
    for (int i = 0; i < 3; ++i) put_u16(b, p + 4 + 2 * i, f.dims[i]);
    put_u16(b, p + 10, f.key_file);
    put_u16(b, p + 12, f.key_number);
    put_u16(b, p + 14, f.offset);
    put_u16(b, p + 16, f.record);
    put_u16(b, p + 18, f.flags);
    p += kFieldEntry;
  }
  for (const SetEntry& s : d.sets) {
    // Going through uint8_t avoids sign extension: order 0xC8 is -56 in a signed char and would be
    // written as 0xFFC8, which the parser refuses; this way it is written as 0x00C8.
    put_u16(b, p, static_cast<uint8_t>(s.order));
    put_u16(b, p + 2, s.owner);
    put_u16(b, p + 4, s.first_member);
    put_u16(b, p + 6, s.member_count);
    put_u16(b, p + 10, s.flags);
    p += kSetEntry;
  }
  for (const MemberEntry& m : d.members) {
    put_u16(b, p, m.record);
    put_u16(b, p + 2, m.first_sort);
    put_u16(b, p + 4, m.sort_count);
    put_u16(b, p + 6, m.flags);
    p += kMemberEntry;
  }
  for (const SortEntry& s : d.sorts) {
    put_u16(b, p, s.field);
    put_u16(b, p + 2, s.set);
    p += kSortEntry;
  }
  for (const KeyEntry& k : d.keys) {
    put_u16(b, p, k.key_field);
    put_u16(b, p + 2, k.component);
    put_u16(b, p + 4, static_cast<uint8_t>(k.order));
    put_u16(b, p + 6, k.position);
    p += kKeyEntry;
  }
  // Same order as the parser splits them in. Each list needs as many names as its table has
  // entries, or later names shift to the wrong owner.
  for (const auto* list : {&d.record_names, &d.field_names, &d.set_names})
    for (const std::string& name : *list) {
      // A name must be non-empty and free of white space, since the parser would otherwise see no
      // word or several.
      out += name;
      out += '\n';
    }
  return out;
}

}  // namespace netdb
