/*
 * Moves records between a database and text files, in both directions, guided by a description
 * that both directions parse into a Spec and check against the dictionary. Export first walks the
 * sets to learn each member's owner and position, then writes one file per block. Import runs in a
 * single transaction: Importer stores the records of every file and only then connects members to
 * owners, since an owner may stand in a later file. encode_field and decode_field are inverses and
 * do no layout checks themselves, so both paths must run field_fits first. Both directions take
 * the column layout from block_columns and member_sets.
 */
#include "text_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "netdb/netdb.h"
#include "platform/private_files.h"

namespace netdb::text {
namespace {

// Record types and sets are addressed in Task calls by dictionary index plus a base: record index
// 3 is type 10003, set index 3 is 20003.
constexpr int kRecordBase = 10000;
constexpr int kSetBase = 20000;
// A database address holds the record type's index above this bit and a 24-bit sequence number
// below it: record index 2 with sequence 5 is 2 * 16777216 + 5 = 33554437.
constexpr int kTypeShift = 24;
constexpr const char* kHeadTag = "#dbexp";
constexpr const char* kEndTag = "#end";

// ---- Import description ---------------------------------------------------------------------

struct FieldColumn {
  // Columns count from 1 as in the description, so code that indexes a column vector subtracts 1.
  int field = 0;  // index in the dictionary's field table
  int column = 0;
};

// One "foreach" block of the description. An address_column of 0 means no "create on" line was
// seen; it cannot clash with a real column because parse_spec accepts only 1 to 10000.
struct RecordBlock {
  std::string file;
  int record = 0;          // index in the dictionary's record table
  int address_column = 0;  // "create on N"
  std::vector<FieldColumn> fields;
};

// Blocks keep the order of the description, and export and import handle the files in that order.
struct Spec {
  std::string database;
  std::vector<RecordBlock> blocks;
};

// Names that pass are joined to the working directory with "/". Refusing separators, "." and ".."
// keeps the resulting path an entry directly inside that directory.
bool plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

// Cuts the description into words, the single characters { } ; = and quoted names. For example,
// "create on 1;" becomes the four tokens create, on, 1 and ;. An unclosed quote stops the scan and
// sets bad_, which must be asked before the tokens are used.
class Tokens {
 public:
  explicit Tokens(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (std::isspace(c)) {
        ++i;
      } else if (c == '"') {
        size_t end = text.find('"', i + 1);
        if (end == std::string::npos) {
          bad_ = true;
          return;
        }
        // Both quotes stay in the token, so the parser can tell a file name from a bare word;
        // parse_spec strips them.
        list_.push_back(text.substr(i, end - i + 1));
        i = end + 1;
      } else if (c == '{' || c == '}' || c == ';' || c == '=') {
        list_.emplace_back(1, static_cast<char>(c));
        ++i;
      } else {
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
               std::strchr("{};=\"", text[i]) == nullptr)
          ++i;
        list_.push_back(text.substr(start, i - start));
      }
    }
  }
  bool bad() const { return bad_; }
  bool done() const { return at_ >= list_.size(); }
  const std::string& peek() const {
    static const std::string none;
    return done() ? none : list_[at_];
  }
  // Past the end this yields an empty token and does not move, so a description that stops early
  // fails the next expect instead of reading out of range.
  std::string next() { return done() ? std::string() : list_[at_++]; }
  bool expect(const char* word) { return next() == word; }

 private:
  std::vector<std::string> list_;
  size_t at_ = 0;
  bool bad_ = false;
};

// Accepts a decimal number only if it fills the whole string and lies within min and max; out is
// left untouched otherwise.
bool to_int(const std::string& s, long long min, long long max, long long* out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  // strtoll would also skip leading blanks and take a "+", so the first character is checked
  // separately. A lone "-" has already failed above, because nothing was converted and end still
  // points at it.
  if (!(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-')) return false;
  *out = v;
  return true;
}

// Binary mode keeps the bytes as they are. An empty file counts as read and gives an empty text,
// which the callers then reject by its content.
bool read_whole(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return !in.bad();
}

// Consumes the tokens strictly in order and resolves record and field names to dictionary indexes.
// Blocks are appended to fspec as they are completed, so after a false return its content is
// partial and must not be used.
bool parse_spec(const std::string& text, const Dictionary& dict, Spec* fspec, std::string* error) {
  Tokens t(text);
  auto fail = [&](const std::string& why) {
    *error = "import description: " + why;
    return false;
  };
  if (t.bad()) return fail("unterminated quoted name");
  if (!t.expect("database")) return fail("does not begin with \"database\"");
  fspec->database = t.next();
  if (!plain_file_name(fspec->database) || !t.expect(";")) return fail("bad database line");
  std::map<std::string, int> records, fields;
  for (size_t i = 0; i < dict.record_names.size(); ++i) records[dict.record_names[i]] = static_cast<int>(i);
  for (size_t i = 0; i < dict.field_names.size(); ++i) fields[dict.field_names[i]] = static_cast<int>(i);
  std::vector<bool> seen_record(dict.records.size(), false);
  std::map<std::string, bool> seen_file;
  while (!t.done()) {
    RecordBlock b;
    if (!t.expect("foreach")) return fail("expected \"foreach\"");
    std::string quoted = t.next();
    if (quoted.size() < 2 || quoted.front() != '"') return fail("expected a quoted file name");
    b.file = quoted.substr(1, quoted.size() - 2);
    if (!plain_file_name(b.file)) return fail("\"" + b.file + "\" is not a plain file name");
    // Two blocks sharing a file would overwrite each other's export, so a name may appear once.
    // The lookup itself inserts false for a new name.
    if (seen_file[b.file]) return fail("file " + b.file + " named twice");
    seen_file[b.file] = true;
    if (!t.expect("{") || !t.expect("record")) return fail("expected \"{ record\" after " + b.file);
    auto r = records.find(t.next());
    if (r == records.end()) return fail("unknown record type in the block of " + b.file);
    b.record = r->second;
    if (seen_record[b.record]) return fail("record type " + r->first + " named twice");
    seen_record[b.record] = true;
    if (!t.expect("{")) return fail("expected \"{\" in the block of " + b.file);
    std::vector<int> used;
    // A description that ends inside the block cannot loop here: the empty token matches neither
    // keyword and ends in the error branch.
    while (t.peek() != "}") {
      std::string word = t.next();
      long long column = 0;
      if (word == "create") {
        if (!t.expect("on") || !to_int(t.next(), 1, 10000, &column) || !t.expect(";"))
          return fail("bad \"create on\" line in the block of " + b.file);
        b.address_column = static_cast<int>(column);
      } else if (word == "field") {
        auto f = fields.find(t.next());
        // Fields of type 'k' have no column of their own in the text, and a field of another
        // record type would lie outside this record's image.
        if (f == fields.end() || dict.fields[f->second].record != b.record || dict.fields[f->second].type == 'k')
          return fail("a field line of " + b.file + " names no data field of its record type");
        if (!t.expect("=") || !to_int(t.next(), 1, 10000, &column) || !t.expect(";"))
          return fail("bad field line in the block of " + b.file);
        b.fields.push_back({f->second, static_cast<int>(column)});
      } else {
        return fail("unexpected \"" + word + "\" in the block of " + b.file);
      }
      // The address column is collected together with the field columns, so "create on 2" along
      // with a field "= 2" is caught by the duplicate check below.
      used.push_back(static_cast<int>(column));
    }
    t.next();
    if (!t.expect("}")) return fail("expected \"}\" after the block of " + b.file);
    if (b.address_column == 0) return fail("the block of " + b.file + " has no \"create on\" line");
    // Sorting brings equal numbers side by side: 3, 1, 3 becomes 1, 3, 3 and is refused. Gaps
    // between columns are allowed.
    std::sort(used.begin(), used.end());
    if (std::adjacent_find(used.begin(), used.end()) != used.end())
      return fail("a column is used twice in the block of " + b.file);
    fspec->blocks.push_back(std::move(b));
  }
  return true;
}

bool load_spec(const std::string& dir, const std::string& file, const Dictionary& dict, Spec* fspec,
               std::string* error) {
  std::string text;
  if (!read_whole(dir + "/" + file, &text)) {
    *error = "cannot read the import description " + file;
    return false;
  }
  return parse_spec(text, dict, fspec, error);
}

// ---- Field values -----------------------------------------------------------------------------

int element_size(char type) { return type == 's' ? 2 : (type == 'i' || type == 'l') ? 4 : 0; }

// Where field index f lies in its record's data image.
size_t image_offset(const Dictionary& dict, int f) {
  const FieldEntry& fe = dict.fields[f];
  // Dictionary offsets count from the start of the slot, while the image starts at data_offset.
  // With data_offset 12, a field at offset 20 begins at image byte 8.
  return static_cast<size_t>(fe.offset - dict.records[fe.record].data_offset);
}

// Bytes of a record's data without the part of the slot before data_offset. It can be zero for a
// type without fields, so callers allocate one byte more.
size_t image_length(const Dictionary& dict, int r) {
  return static_cast<size_t>(dict.records[r].slot_length - dict.records[r].data_offset);
}

// Precondition of encode_field and decode_field, which index the image without bounds checks and
// divide by the element size. The type must be known, the length must hold whole elements, and the
// field must end within the image: an 's' field of length 5 is refused, one of length 6 holds
// three elements.
bool field_fits(const Dictionary& dict, int f) {
  const FieldEntry& fe = dict.fields[f];
  int size = element_size(fe.type);
  if (fe.type != 'c' && size == 0) return false;
  if (size && fe.length % size != 0) return false;
  return image_offset(dict, f) + fe.length <= image_length(dict, fe.record);
}

// Gives the text of one field from a record image. For a 'c' field of six bytes 41 42 00 43 00 00
// the result is "AB\x00C" with its quotes: the zero in the middle is kept, the two at the end are
// dropped and come back from the zeroed image on import.
std::string encode_field(const Dictionary& dict, int f, const uint8_t* image) {
  const FieldEntry& fe = dict.fields[f];
  const uint8_t* p = image + image_offset(dict, f);
  std::string out;
  if (fe.type == 'c') {
    size_t n = fe.length;
    while (n > 0 && p[n - 1] == 0) --n;
    out += '"';
    for (size_t i = 0; i < n; ++i) {
      uint8_t c = p[i];
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c >= 0x20 && c < 0x7F) {
        // Commas pass unescaped because split_columns ignores those inside quotes. A newline byte
        // falls in the other branch and becomes \x0A, which keeps each record on one line as
        // load_file requires.
        out += static_cast<char>(c);
      } else {
        // Room for the backslash, the x, two digits and the terminating zero.
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
      }
    }
    out += '"';
    return out;
  }
  int size = element_size(fe.type);
  for (int i = 0; i < fe.length / size; ++i) {
    if (i) out += ' ';
    const uint8_t* e = p + i * size;
    // Elements are put together low byte first, independent of the host's byte order, and read as
    // signed: the bytes FF FF give -1. Widening to uint32_t before the shifts keeps the top byte
    // from being shifted into the sign bit of an int.
    long long v = size == 2 ? static_cast<int16_t>(e[0] | e[1] << 8)
                            : static_cast<int32_t>(static_cast<uint32_t>(e[0]) | uint32_t{e[1]} << 8 |
                                                   uint32_t{e[2]} << 16 | uint32_t{e[3]} << 24);
    out += std::to_string(v);
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Writes only the bytes the text names, so the caller must pass a zeroed image for the rest to be
// zero. On false the image may be partly written and has to be discarded.
bool decode_field(const Dictionary& dict, int f, const std::string& text, uint8_t* image) {
  const FieldEntry& fe = dict.fields[f];
  uint8_t* p = image + image_offset(dict, f);
  if (fe.type == 'c') {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    size_t n = 0;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
      int c = static_cast<unsigned char>(text[i]);
      if (c == '\\') {
        // At least one character must stand between the backslash and the closing quote; otherwise
        // the final quote is itself escaped and the text is not closed.
        if (i + 2 >= text.size()) return false;
        char k = text[++i];
        if (k == 'x') {
          // Here i is at the x, and both digits must come before the closing quote at size - 1.
          if (i + 3 >= text.size()) return false;
          int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
          if (hi < 0 || lo < 0) return false;
          c = hi << 4 | lo;
          i += 2;
        } else if (k == '"' || k == '\\') {
          c = k;
        } else {
          return false;
        }
      } else if (c == '"' || c < 0x20 || c >= 0x7F) {
        // A bare quote or unprintable byte is never written by encode_field, so meeting one means
        // the text is damaged.
        return false;
      }
      if (n >= fe.length) return false;
      p[n++] = static_cast<uint8_t>(c);
    }
    return true;
  }
  int size = element_size(fe.type);
  const int count = fe.length / size;
  size_t at = 0;
  for (int i = 0; i < count; ++i) {
    if (i) {
      if (at >= text.size() || text[at] != ' ') return false;
      ++at;
    }
    // Elements are separated by exactly one space. A second space makes the next element empty,
    // which to_int refuses.
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    long long v = 0;
    // The range covers both the signed and the unsigned reading of an element: for two bytes, -1
    // and 65535 are both accepted and both store FF FF.
    long long min = size == 2 ? -32768 : INT32_MIN, max = size == 2 ? 65535 : UINT32_MAX;
    if (!to_int(text.substr(at, end - at), min, max, &v)) return false;
    // Stores the low byte first, matching encode_field. The conversion to unsigned makes the
    // shifts of a negative value well defined: -2 in two bytes becomes FE FF.
    for (int b = 0; b < size; ++b) p[i * size + b] = static_cast<uint8_t>(static_cast<unsigned long long>(v) >> (8 * b));
    at = end;
  }
  // Text left over after the last element means too many values, for example "1 2 3" for a field
  // of two.
  return at == text.size();
}

// Splits a line at the commas outside quotes.
bool split_columns(const std::string& line, std::vector<std::string>* out) {
  out->clear();
  std::string cur;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      cur += c;
      // An escaped character is taken along with its backslash, so \" does not end the quoted
      // part.
      if (c == '\\' && i + 1 < line.size()) cur += line[++i];
      else if (c == '"') quoted = false;
    } else if (c == ',') {
      out->push_back(std::move(cur));
      // A moved-from string has an unspecified value; clearing it makes the next column start
      // empty.
      cur.clear();
    } else {
      if (c == '"') quoted = true;
      cur += c;
    }
  }
  if (quoted) return false;
  out->push_back(std::move(cur));
  return true;
}

// Sets in which record index r can be a member, in set order.
std::vector<int> member_sets(const Dictionary& dict, int r) {
  // The order of this list fixes the order of the set columns in the text files, so writer and
  // reader must both get it from here.
  std::vector<int> out;
  for (size_t s = 0; s < dict.sets.size(); ++s) {
    const SetEntry& se = dict.sets[s];
    for (int m = 0; m < se.member_count; ++m)
      if (dict.members[se.first_member + m].record == r) {
        out.push_back(static_cast<int>(s));
        // A set that lists the record type more than once among its members still gets a single
        // column.
        break;
      }
  }
  return out;
}

int block_columns(const RecordBlock& b, const Dictionary& dict) {
  // Takes the highest column number, not the number of columns used. With the address in 1, fields
  // in 2 and 5 and two sets, a line has 7 columns, of which 3 and 4 are written empty.
  int columns = b.address_column;
  for (const FieldColumn& fc : b.fields) columns = std::max(columns, fc.column);
  return columns + static_cast<int>(member_sets(dict, b.record).size());
}

bool open_database(Task& task, const std::string& dir, const std::string& name, std::string* error) {
  // Both directories must be set before the open, which looks for the dictionary and the data
  // files.
  task.set_dictionary_dir(dir);
  task.set_data_dir(dir);
  int st = task.open(name);
  if (st != S_OKAY) {
    *error = "cannot open database " + name + " (status " + std::to_string(st) + ")";
    return false;
  }
  return true;
}

// Where a member stands in one set: its owner's address and its 0-based position among that
// owner's members.
struct Place {
  Address owner = 0;
  long index = 0;
};

}  // namespace

// ---- Export -----------------------------------------------------------------------------------

bool export_database(const std::string& dir, const std::string& name, std::string* error) {
  if (!plain_file_name(name)) {
    *error = "\"" + name + "\" is not a database name";
    return false;
  }
  Dictionary dict;
  std::string why;
  if (!load_dictionary(dir + "/" + name + ".dbd", &dict, &why)) {
    *error = "dictionary " + name + ".dbd: " + why;
    return false;
  }
  // Opening would create a missing file empty and export nothing from it.
  for (const FileEntry& fe : dict.files) {
    struct stat st;
    if (::stat((dir + "/" + fe.name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      *error = "database file " + fe.name + " is missing";
      return false;
    }
  }
  Spec fspec;
  if (!load_spec(dir, name + ".imp", dict, &fspec, error)) return false;
  // The pointers refer into fspec.blocks, which must not grow or be moved from after this point.
  std::vector<const RecordBlock*> block_of(dict.records.size(), nullptr);
  for (const RecordBlock& b : fspec.blocks) block_of[b.record] = &b;
  for (size_t r = 0; r < dict.records.size(); ++r) {
    if (!block_of[r]) {
      *error = "record type " + dict.record_names[r] + " has no block in the import description";
      return false;
    }
    size_t covered = 0;
    for (int f = dict.records[r].first_field; f < dict.records[r].first_field + dict.records[r].field_count; ++f) {
      // parse_spec refuses 'k' fields in a block, so counting them here would make the comparison
      // with the block's fields fail.
      if (dict.fields[f].type == 'k') continue;
      if (!field_fits(dict, f)) {
        *error = "field " + dict.field_names[f] + " has a layout the text format cannot carry";
        return false;
      }
      ++covered;
    }
    if (covered != block_of[r]->fields.size()) {
      *error = "the import description leaves out fields of " + dict.record_names[r];
      return false;
    }
  }

  Task task;
  if (!open_database(task, dir, name, error)) return false;
  auto failed = [&](const std::string& what, int st) {
    *error = what + " (status " + std::to_string(st) + ")";
    return false;
  };

  // Every membership with its owner and place, per set.
  std::vector<std::unordered_map<Address, Place>> places(dict.sets.size());
  // Positions are only known by walking from the owner, while the files are written member by
  // member in address order, so all sets are walked beforehand. If owner 5 has members 7 and then
  // 3, record 7 gets "5:0" and record 3 gets "5:1".
  for (size_t s = 0; s < dict.sets.size(); ++s) {
    const int set = kSetBase + static_cast<int>(s);
    const int owner_type = kRecordBase + dict.sets[s].owner;
    Address owner = 0;
    int st;
    // The address just returned is the starting point for the next call, and 0 starts at the first
    // record. S_EOS is the normal end; any other status is reported after the loop.
    while ((st = task.next_record(owner_type, owner, &owner)) == S_OKAY) {
      if ((st = task.set_current_owner(set, owner))) return failed("cannot walk set " + dict.set_names[s], st);
      long index = 0;
      for (st = task.first_member(set); st == S_OKAY; st = task.next_member(set)) {
        Address member = 0;
        task.current_address(&member);
        places[s][member] = Place{owner, index++};
      }
      if (st != S_EOS) return failed("cannot walk set " + dict.set_names[s], st);
    }
    if (st != S_EOS) return failed("cannot read the records of " + dict.record_names[dict.sets[s].owner], st);
  }

  for (const RecordBlock& b : fspec.blocks) {
    const int type = kRecordBase + b.record;
    const std::vector<int> sets = member_sets(dict, b.record);
    // block_columns includes the set columns, which are appended separately to each line, so they
    // are taken off here.
    const int field_columns = block_columns(b, dict) - static_cast<int>(sets.size());
    uint32_t last = 0;
    int st = task.last_sequence(type, &last);
    if (st) return failed("cannot read the address bound of " + dict.record_names[b.record], st);
    const std::string path = dir + "/" + b.file;
    // Made private first: the stream would create it 0666 less the umask.
    if (const int made = platform::open_private_file(path, O_WRONLY | O_TRUNC); made >= 0) ::close(made);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
      *error = "cannot create " + b.file;
      return false;
    }
    out << kHeadTag << " 1 " << dict.record_names[b.record] << ' ' << last << '\n';
    // One byte more than the image, so that a record type without fields has a buffer too.
    std::vector<uint8_t> image(image_length(dict, b.record) + 1);
    std::vector<std::string> columns(static_cast<size_t>(field_columns));
    long count = 0;
    Address a = 0;
    while ((st = task.next_record(type, a, &a)) == S_OKAY) {
      // read_record works on the current record, so the record has to be made current first.
      if ((st = task.make_current(a)) || (st = task.read_record(image.data())))
        return failed("cannot read a record of " + dict.record_names[b.record], st);
      // Clears the values of the previous record and leaves columns that the description does not
      // use empty.
      std::fill(columns.begin(), columns.end(), std::string());
      columns[b.address_column - 1] = std::to_string(a);
      for (const FieldColumn& fc : b.fields) columns[fc.column - 1] = encode_field(dict, fc.field, image.data());
      std::string line;
      for (size_t i = 0; i < columns.size(); ++i) {
        if (i) line += ',';
        line += columns[i];
      }
      for (int s : sets) {
        // The comma is written even for an unconnected record, since the import demands the same
        // number of columns on every line.
        line += ',';
        auto p = places[s].find(a);
        if (p != places[s].end()) line += std::to_string(p->second.owner) + ":" + std::to_string(p->second.index);
      }
      out << line << '\n';
      ++count;
    }
    if (st != S_EOS) return failed("cannot read the records of " + dict.record_names[b.record], st);
    // The count lets load_file notice a file that lost lines.
    out << kEndTag << ' ' << count << '\n';
    // Closing before the test flushes the buffer, so a write error that shows up only then, such
    // as a full disk, is still reported.
    out.close();
    if (!out) {
      *error = "cannot write " + b.file;
      return false;
    }
  }
  task.close();
  return true;
}

// ---- Import -----------------------------------------------------------------------------------

namespace {

// A membership read from a text file, held back until all records exist.
struct Membership {
  Address member = 0;
  Address owner = 0;
  long index = 0;
};

// Carries an import inside the transaction its caller has begun. Call load_file once per block and
// connect_all after the last; after any false the caller has to abort the transaction, since
// records may already have been created. The task, dictionary and error string are borrowed and
// must outlive the object.
class Importer {
 public:
  Importer(Task& task, const Dictionary& dict, std::string* error) : task_(task), dict_(dict), error_(error) {}

  bool load_file(const std::string& dir, const RecordBlock& b) {
    std::string text;
    const std::string& file = b.file;
    if (!read_whole(dir + "/" + file, &text)) return fail(file + " is missing or cannot be read");
    // With a newline guaranteed at the end, the find in the loop below succeeds every time and
    // there is at least one line.
    if (text.empty() || text.back() != '\n') return fail(file + " is cut short");
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    // Head and end lines.
    std::istringstream head(lines.front());
    std::string tag, version, record_name, last_text;
    head >> tag >> version >> record_name >> last_text;
    long long last = 0;
    // Reading the last word reaches the end of the stream only if nothing follows it, so the eof
    // test refuses extra words and even a trailing blank. The bound is limited to the 24 bits of a
    // sequence number.
    if (tag != kHeadTag || version != "1" || !to_int(last_text, 0, 0xFFFFFF, &last) || !head.eof())
      return fail(file + " does not begin with an export head");
    if (record_name != dict_.record_names[b.record])
      return fail(file + " holds " + record_name + ", not " + dict_.record_names[b.record]);
    long long count = 0;
    const std::string& tail = lines.back();
    // rfind with position 0 tests for a prefix. The number must equal the lines between head and
    // end: a file ending in "#end 3" has exactly five lines.
    if (lines.size() < 2 || tail.rfind(std::string(kEndTag) + " ", 0) != 0 ||
        !to_int(tail.substr(std::strlen(kEndTag) + 1), 0, 0xFFFFFF, &count) ||
        count != static_cast<long long>(lines.size()) - 2)
      return fail(file + " is cut short (its end line is missing or does not match)");

    const int type = kRecordBase + b.record;
    const std::vector<int> sets = member_sets(dict_, b.record);
    const size_t columns = static_cast<size_t>(block_columns(b, dict_));
    const size_t first_set_column = columns - sets.size();
    std::vector<uint8_t> image(image_length(dict_, b.record) + 1);  // never empty
    std::vector<std::string> cols;
    for (size_t n = 1; n + 1 < lines.size(); ++n) {
      const std::string where = file + " line " + std::to_string(n + 1);
      if (!split_columns(lines[n], &cols) || cols.size() != columns) return fail(where + ": wrong number of columns");
      long long a = 0;
      // The upper bits must name this block's record type and the sequence must not be 0. For
      // record index 2, address 33554437 passes, while 33554432 has sequence 0 and is refused.
      if (!to_int(cols[b.address_column - 1], 1, UINT32_MAX, &a) || (a >> kTypeShift) != b.record ||
          (a & 0xFFFFFF) == 0)
        return fail(where + ": not an address of " + dict_.record_names[b.record]);
      // The image is reused for every line; without this, bytes of the previous record would
      // remain wherever a shorter text leaves out its trailing zeros.
      std::fill(image.begin(), image.end(), 0);
      for (const FieldColumn& fc : b.fields)
        if (!decode_field(dict_, fc.field, cols[fc.column - 1], image.data()))
          return fail(where + ": the value of " + dict_.field_names[fc.field] + " does not fit");
      int st = task_.create_record_at(static_cast<Address>(a), image.data());
      if (st == S_BADARG) return fail(where + ": address " + std::to_string(a) + " is used twice");
      if (st == S_DUPLICATE) return fail(where + ": a unique key value is used twice");
      if (st) return fail(where + ": the record cannot be stored (status " + std::to_string(st) + ")");
      for (size_t i = 0; i < sets.size(); ++i) {
        const std::string& m = cols[first_set_column + i];
        // An empty column means that the record is not connected in this set.
        if (m.empty()) continue;
        size_t colon = m.find(':');
        long long owner = 0, index = 0;
        if (colon == std::string::npos || !to_int(m.substr(0, colon), 1, UINT32_MAX, &owner) ||
            !to_int(m.substr(colon + 1), 0, 0xFFFFFFF, &index))
          return fail(where + ": bad membership of set " + dict_.set_names[sets[i]]);
        // Only noted here, because the owner may not have been created yet.
        memberships_[sets[i]].push_back({static_cast<Address>(a), static_cast<Address>(owner), static_cast<long>(index)});
      }
    }
    if ((last & 0xFFFFFF) != last) return fail(file + ": bad address bound");
    // The bound cannot be derived from the records: the head may say 9 while the highest record
    // present has sequence 7. It is therefore passed on separately.
    int st = task_.keep_sequence(type, static_cast<uint32_t>(last));
    if (st) return fail(file + ": cannot keep the address bound (status " + std::to_string(st) + ")");
    return true;
  }

  // Connects every member to its owner, placed so that each owner's members come in the order
  // of their positions.
  bool connect_all() {
    for (auto& [s, list] : memberships_) {
      const int set = kSetBase + s;
      // Puts each owner's members into one run, ordered by position, so that the loop below can
      // handle one owner at a time.
      std::sort(list.begin(), list.end(), [](const Membership& x, const Membership& y) {
        return x.owner != y.owner ? x.owner < y.owner : x.index < y.index;
      });
      const char order = dict_.sets[s].order;
      for (size_t i = 0; i < list.size();) {
        size_t j = i;
        while (j < list.size() && list[j].owner == list[i].owner) {
          // Within a run the positions must be exactly 0, 1, 2 and so on. Positions 0, 2 fail at
          // the second member, and so does a repeated 0, 0.
          if (list[j].index != static_cast<long>(j - i))
            return fail("set " + dict_.set_names[s] + ": the member positions of an owner are not complete");
          ++j;
        }
        int st = task_.set_current_owner(set, list[i].owner);
        if (st) return fail("set " + dict_.set_names[s] + ": owner " + std::to_string(list[i].owner) +
                            " is no record of the owner type (status " + std::to_string(st) + ")");
        // New members go first in a "first" set, so its members are connected last to first.
        for (size_t k = 0; k < j - i; ++k) {
          // For a run with i = 4 and j = 7, a 'f' set connects entries 6, 5, 4 and every other
          // order 4, 5, 6.
          const Membership& m = list[order == 'f' ? j - 1 - k : i + k];
          // connect joins the current record to the set's current owner, so both must be set
          // beforehand: the owner once per run, the member each time.
          if ((st = task_.make_current(m.member)) || (st = task_.connect(set)))
            return fail("set " + dict_.set_names[s] + ": member " + std::to_string(m.member) +
                        " cannot be connected (status " + std::to_string(st) + ")");
        }
        i = j;
      }
    }
    return true;
  }

  // Always returns false, so a caller can store the message and leave in one statement.
  bool fail(const std::string& why) {
    *error_ = why;
    return false;
  }

 private:
  Task& task_;
  const Dictionary& dict_;
  std::string* error_;
  // Keyed by the set's dictionary index, not its 20000-based number. It is filled across all
  // load_file calls and read by connect_all.
  std::map<int, std::vector<Membership>> memberships_;
};

}  // namespace

bool import_database(const std::string& dir, const std::string& spec_file, std::string* error) {
  // The length test comes first because the subtraction in the comparison would wrap for shorter
  // names; it also refuses a bare ".imp", which would leave an empty database name.
  if (!plain_file_name(spec_file) || spec_file.size() <= 4 ||
      spec_file.compare(spec_file.size() - 4, 4, ".imp") != 0) {
    *error = "\"" + spec_file + "\" is not the name of an import description";
    return false;
  }
  const std::string name = spec_file.substr(0, spec_file.size() - 4);
  Dictionary dict;
  std::string why;
  if (!load_dictionary(dir + "/" + name + ".dbd", &dict, &why)) {
    *error = "dictionary " + name + ".dbd: " + why;
    return false;
  }
  Spec fspec;
  if (!load_spec(dir, spec_file, dict, &fspec, error)) return false;
  // The dictionary was chosen by the file's name, so a description copied from another database
  // must not be applied to it.
  if (fspec.database != name) {
    *error = "the import description is for database " + fspec.database;
    return false;
  }
  // decode_field relies on this check, and doing it before the open refuses an unsuitable
  // description without touching the data files.
  for (const RecordBlock& b : fspec.blocks)
    for (const FieldColumn& fc : b.fields)
      if (!field_fits(dict, fc.field)) {
        *error = "field " + dict.field_names[fc.field] + " has a layout the text format cannot carry";
        return false;
      }
  Task task;
  if (!open_database(task, dir, name, error)) return false;
  // Everything from the first record to the last connection lies in this transaction, so a fault
  // in the last file also undoes the records of the earlier ones.
  if (int st = task.begin_transaction()) {
    *error = "cannot begin the import (status " + std::to_string(st) + ")";
    return false;
  }
  Importer importer(task, dict, error);
  bool ok = true;
  for (const RecordBlock& b : fspec.blocks)
    if (!(ok = importer.load_file(dir, b))) break;
  // Must wait until every file is loaded, since members and owners can come from different files.
  if (ok) ok = importer.connect_all();
  if (ok) {
    int st = task.commit_transaction();
    // A failed commit turns the result into false, and the message goes through the importer to
    // the same error string.
    if (st) ok = importer.fail("cannot commit the import (status " + std::to_string(st) + ")");
  } else {
    // The importer has already stored the reason, so error still describes the first fault after
    // the rollback.
    task.abort_transaction();
  }
  task.close();
  return ok;
}

}  // namespace netdb::text
