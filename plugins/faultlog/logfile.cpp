// The local readers of the diagnostic memory: the ring file and the text table.
#include "logfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace frvfaultlog {
namespace {

// Assembles the value from the high byte down, so the result does not depend on the host's byte
// order: 00 00 01 2C gives 300.
uint32_t word(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
int32_t sword(const uint8_t* p) { return static_cast<int32_t>(word(p)); }

vs_errorlogcause_t cause_of(uint32_t code) {
  switch (code) {
    case 1: return VS_ERRORLOGCAUSE_SW;
    case 2: return VS_ERRORLOGCAUSE_HWSBG;
    case 3: return VS_ERRORLOGCAUSE_HWPBG;
    case 4: return VS_ERRORLOGCAUSE_LIMIT;
    case 5: return VS_ERRORLOGCAUSE_JOURNAL;
    default: return VS_ERRORLOGCAUSE_UNKNOWN;
  }
}
// Codes 0, 1 and anything above 6 all end as DEBUG, so a damaged record still gets a valid
// severity.
vs_errorlogsev_t severity_of(uint32_t code) {
  switch (code) {
    case 2: return VS_ERRORLOGSEV_HINT;
    case 3: return VS_ERRORLOGSEV_WARNING;
    case 4: return VS_ERRORLOGSEV_ERROR;
    case 5: return VS_ERRORLOGSEV_FATAL;
    case 6: return VS_ERRORLOGSEV_JOURNAL;
    default: return VS_ERRORLOGSEV_DEBUG;
  }
}
// The cast relies on the enumerators having the file's own numbers 1 to 6; other codes never reach
// it.
vs_errorlogaction_t action_of(uint32_t code) {
  return code >= 1 && code <= 6 ? static_cast<vs_errorlogaction_t>(code) : VS_ERRORLOGACTION_NONE;
}

// The rewriting of one character of a text-table field (the slot "$n" is handled by the caller).
std::string_view rewrite(unsigned char c, char& single) {
  switch (c) {
    case 0xC4: return "Ae";
    case 0xD6: return "Oe";
    case 0xDC: return "Ue";
    case 0xE4: return "ae";
    case 0xF6: return "oe";
    case 0xFC: return "ue";
    case 0xDF: return "ss";
    case '\n': return "  ";
    // Doubled so that a literal "%s" in the file is stored as "%%s" and is not taken for a slot by
    // CountSlots or FillTemplate.
    case '%': return "%%";
    case '@': return "@@";
    // The view points into the caller's variable, which must therefore outlive it.
    default: single = static_cast<char>(c); return {&single, 1};
  }
}

}  // namespace

std::string FieldText(const char* field, size_t width) { return std::string(field, ::strnlen(field, width)); }

// Reads offsets 0 to 319 without a check of its own, so the caller must hold a whole record at
// raw, as ReadBatch makes sure.
vs_errormsginfo_t DecodeErrorLogRecord(const uint8_t* raw) {
  vs_errormsginfo_t r;
  std::memset(&r, 0, sizeof r);
  r.time = word(raw);
  r.cause = cause_of(word(raw + 4));
  r.severity = severity_of(word(raw + 8));
  r.action = action_of(word(raw + 12));
  r.local = word(raw + 16);
  std::memcpy(r.prozess, raw + 20, 32);
  // A name that fills all 32 bytes gives up its last character for the terminator.
  r.prozess[31] = '\0';
  std::memcpy(r.modul, raw + 52, 32);
  r.modul[31] = '\0';
  r.line = word(raw + 84);
  r.number = word(raw + 88);
  r.tag = static_cast<vs_errorloguniontag_t>(word(raw + 92));
  r.size = sword(raw + 96);
  const uint8_t* area = raw + 100;
  vs_errorlogparamtext_t& t = r.text;
  switch (word(raw + 92)) {
    case VS_ERRMSG_ELTAG_TEXT:
      std::memcpy(t.array.c, area, 216);
      t.array.c[215] = '\0';
      break;
    case VS_ERRMSG_ELTAG_OCTETT: std::memcpy(t.array.uc, area, 216); break;
    case VS_ERRMSG_ELTAG_LONG: std::memcpy(t.array.l, area, 216); break;  // bytes kept in file order
    case VS_ERRMSG_ELTAG_RE: t.re = {sword(area), sword(area + 4)}; break;
    case VS_ERRMSG_ELTAG_RETYP: t.retyp = {sword(area), sword(area + 4), sword(area + 8)}; break;
    case VS_ERRMSG_ELTAG_REA: t.rea = {sword(area), sword(area + 4), sword(area + 8)}; break;
    case VS_ERRMSG_ELTAG_REARE:
      t.reare = {sword(area), sword(area + 4), sword(area + 8), sword(area + 12), sword(area + 16)};
      break;
    case VS_ERRMSG_ELTAG_REARNR: t.rearnr = {sword(area), sword(area + 4), sword(area + 8), sword(area + 12)}; break;
    case VS_ERRMSG_ELTAG_REATYP: t.reatyp = {sword(area), sword(area + 4), sword(area + 8), sword(area + 12)}; break;
    case VS_ERRMSG_ELTAG_B: t.btyp.trunk = sword(area); break;
    // With any other tag the parameter area stays zero from the memset, while r.tag still carries
    // the number from the file.
    default: break;
  }
  r.crc = word(raw + 316);
  return r;
}

// Returns true even for fewer than 20 bytes: Close has left the capacity at 0, and ReadBatch then
// delivers nothing.
bool ErrorLogReader::Open(std::vector<uint8_t> bytes) {
  Close();
  bytes_ = std::move(bytes);
  open_ = true;
  if (bytes_.size() < kLogHeaderBytes) return true;  // nothing to read
  capacity_ = word(bytes_.data() + 8);
  write_count_ = word(bytes_.data() + 16);
  // Widened before the subtraction, so a write count of 0 gives -1 and not a wrapped large number.
  cursor_ = static_cast<int64_t>(write_count_) - 1;
  return true;
}

bool ErrorLogReader::OpenFile(const std::string& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  std::vector<uint8_t> bytes;
  // The check runs on the open descriptor and not on the path, so the file checked is the one
  // read. Directories, pipes and devices are refused.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);  // a file that shrank meanwhile is read as far as it goes
  } else {
    ::close(fd);
    return false;
  }
  ::close(fd);
  return Open(std::move(bytes));
}

uint32_t ErrorLogReader::ReadBatch(uint32_t n, std::vector<vs_errormsginfo_t>& out) {
  uint32_t delivered = 0;
  if (!open_ || capacity_ == 0) return 0;
  // With write count 10 and capacity 4 this is 6: the records 9, 8 and 7 come from slots 1, 0 and
  // 3, then the loop stops. Before the ring has filled it is negative, and the cursor runs down to
  // record 0.
  const int64_t oldest = static_cast<int64_t>(write_count_) - static_cast<int64_t>(capacity_);
  while (delivered < n) {
    if (cursor_ < 0 || cursor_ <= oldest) break;
    const uint64_t slot = static_cast<uint64_t>(cursor_) % capacity_;
    const uint64_t offset = kLogHeaderBytes + kLogRecordBytes * slot;
    // The first slot not wholly held ends the reading for later calls too, because the cursor
    // stays at -1 until the next Open.
    if (offset + kLogRecordBytes > bytes_.size()) {  // a copy that ended early
      cursor_ = -1;
      break;
    }
    out.push_back(DecodeErrorLogRecord(bytes_.data() + offset));
    --cursor_;
    ++delivered;
  }
  return delivered;
}

void ErrorLogReader::Close() {
  bytes_.clear();
  bytes_.shrink_to_fit();
  open_ = false;
  capacity_ = write_count_ = 0;
  cursor_ = -1;
}

bool ParseTextTable(std::string_view in, TextTable& table, bool check_header) {
  // Text mode: a CR LF pair reads as one line feed.
  std::string bytes;
  bytes.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i)
    if (!(in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n')) bytes.push_back(in[i]);

  // Comes before the header check, so a refused file also clears earlier rows; the fixed row count
  // is what makes indexing by row valid below.
  table.rows.assign(kTextRows, TextRow{});
  size_t i = 0;
  if (check_header) {
    const size_t end = bytes.find('\n');
    const size_t length = end == std::string::npos ? bytes.size() : end;
    if (bytes.empty() || length == 0 || length >= 200) return false;
    i = end == std::string::npos ? bytes.size() : end + 1;
  }

  bool in_entry = false;
  int field = 0;
  size_t slot = 0;
  uint32_t row = 0;
  std::string buffer;
  // A row number clamped to kTextRows ends the loop here, before it could be used as an index.
  for (; i < bytes.size() && row < kTextRows; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    const bool has_next = i + 1 < bytes.size();
    // "0x" starts a new entry wherever it stands, dropping a field not yet closed. Both characters
    // still go into the buffer as part of the number.
    if (c == '0' && has_next && bytes[i + 1] == 'x') {
      in_entry = true;
      field = 0;
      buffer.clear();
      slot = 0;
    }
    if (!in_entry) continue;
    if (c == ';') {
      buffer.push_back(' ');
      if (field == 0) {
        // "0x12C" gives 300, the last row; "0x12D" gives 301 and ends the parse. The blank just
        // appended stops the conversion.
        row = static_cast<uint32_t>(std::min<unsigned long>(std::strtoul(buffer.c_str(), nullptr, 16), kTextRows));
      } else {
        table.rows[row].columns[static_cast<size_t>(field - 1)] = buffer;
      }
      ++field;
      buffer.clear();
      slot = 0;
    } else if (c == '$') {
      if (has_next && bytes[i + 1] >= '0' && bytes[i + 1] <= '9') {
        const int number = bytes[++i] - '0';
        // A slot goes in whole or not at all, as do the doubled characters below, so the length
        // limit never leaves half of a "%s" or "%%".
        if (buffer.size() + 2 <= kFieldChars) {
          if (slot < 10) table.rows[row].params[slot] = number;
          ++slot;
          buffer += "%s";
        }
      }
    } else {
      char single = 0;
      const std::string_view text = rewrite(c, single);
      if (buffer.size() + text.size() <= kFieldChars) buffer += text;
    }
    // The number and eight columns make nine semicolons; whatever follows is skipped until the
    // next "0x".
    if (field == 9) in_entry = false;
  }
  return true;  // rows read before a number out of range stay loaded
}

size_t CountSlots(std::string_view t) {
  size_t n = 0;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i] != '%') continue;
    if (t[i + 1] == 's') ++n;
    ++i;  // "%%" and "%s" are both two characters
  }
  return n;
}

std::string FillTemplate(std::string_view t, const std::vector<std::string>& inserts) {
  std::string out;
  out.reserve(t.size());
  size_t k = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    // A "%" at the very end fails the length test and is copied. "%s/%s" with the single insert
    // "5" gives "5/".
    if (t[i] == '%' && i + 1 < t.size() && (t[i + 1] == '%' || t[i + 1] == 's')) {
      if (t[i + 1] == '%') out.push_back('%');
      else if (k < inserts.size()) out += inserts[k++];
      else ++k;
      ++i;
    } else {
      out.push_back(t[i]);
    }
  }
  return out;
}

// "$1=a;$2=b;$3=c;" gives "a ", "b " and "c": finding "$2=" closes the first value, "$3=" the
// second, and the missing "$4=" sends the carried rest to the last.
std::vector<std::string> SplitParameters(std::string_view text) {
  std::vector<std::string> values;
  const size_t first = text.find('$');
  const size_t last = text.rfind(';');
  if (first == std::string_view::npos || last == std::string_view::npos || last < first) return values;
  std::string_view rest = text.substr(first, last - first + 1);
  std::string_view carried;
  // Covers a text with only the first parameter, which has no following head to close it.
  if (rest.substr(0, 2) == "$1" && rest.find("$2") == std::string_view::npos) carried = rest;
  // Head 10 serves only to close the ninth value; its own value is not returned.
  for (int n = 2; n <= 10; ++n) {
    const std::string head = "$" + std::to_string(n) + "=";
    const size_t at = rest.find(head);
    if (at != std::string_view::npos) {
      std::string value(rest.substr(0, at));
      value = value.size() > 3 ? value.substr(3) : std::string();
      if (!value.empty() && value.back() == ';') value.back() = ' ';
      values.push_back(value);
      rest = rest.substr(at);
      carried = rest;
    } else {
      // The size test keeps substr(3) within the text. A gap in the numbering ends the split:
      // "$1=a;$2=b;$4=d;" gives "a " and "b;$4=d".
      if (carried.size() > 2) {
        std::string value(carried.substr(3));
        if (!value.empty() && value.back() == ';') value.pop_back();
        values.push_back(value);
      }
      break;
    }
  }
  return values;
}

}  // namespace frvfaultlog
