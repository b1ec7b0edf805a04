/*
 * Turns event records into bytes and back, and determines the name and folder of the file they
 * belong in. A record is a fixed header followed by zero-terminated strings, and its leading
 * length word is what lets decode_records step from one record to the next in a file that is only
 * ever appended to by its writer. Encoder and decoder share the header offsets and the string
 * order, so a change to one needs the same change in the other.
 */
#include "frvjournal/eventfile.h"

#include <ctime>
#include <cstdio>
#include <stdexcept>

#include "platform/bytes.h"
#include "platform/paths.h"

namespace frvjournal {
namespace {

// Size of the fixed part: three 32-bit and two 16-bit fields, 3 * 4 + 2 * 2 = 16. The strings
// start here.
constexpr size_t kHeader = 16;

void put_wide(std::vector<uint8_t>& out, const std::u16string& s) {
  for (char16_t c : s) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

// Reads one zero-terminated UTF-16 string from [pos, end); false when it is not terminated.
bool get_wide(const std::vector<uint8_t>& in, size_t& pos, size_t end, std::u16string* s) {
  s->clear();
  // A single odd byte left before `end` is not read as half a character; the string then counts as
  // unterminated.
  while (pos + 2 <= end) {
    char16_t c = static_cast<char16_t>(in[pos] | (in[pos + 1] << 8));
    pos += 2;
    if (c == 0) return true;
    *s += c;
  }
  return false;
}

}  // namespace

std::vector<uint8_t> encode_record(const EventRecord& r) {
  // The header is reserved first and filled last, because the total length is known only after the
  // strings. Computer "PC", user "A" and no texts give 16 + 6 + 4 = 26 bytes.
  std::vector<uint8_t> out(kHeader);
  put_wide(out, r.computer);
  put_wide(out, r.user);
  for (const auto& t : r.texts) put_wide(out, t);
  platform::put_u32(out.data(), 0, static_cast<uint32_t>(out.size()));
  platform::put_u32(out.data(), 4, r.time);
  platform::put_u32(out.data(), 8, r.id);
  platform::put_u16(out.data(), 12, r.type);
  platform::put_u16(out.data(), 14, static_cast<uint16_t>(r.texts.size()));
  return out;
}

bool decode_records(const std::vector<uint8_t>& file, std::vector<EventRecord>* out) {
  size_t pos = 0;
  while (pos < file.size()) {
    if (file.size() - pos < 4) return false;  // a length word cut short
    uint32_t len = platform::get_u32(file.data(), pos);
    // The lower bound also guarantees progress, as a length of 0 would loop forever. Subtracting
    // from the file size avoids an overflow in pos + len.
    if (len < kHeader || len > file.size() - pos) return false;
    size_t end = pos + len;
    EventRecord r;
    r.time = platform::get_u32(file.data(), pos + 4);
    r.id = platform::get_u32(file.data(), pos + 8);
    r.type = platform::get_u16(file.data(), pos + 12);
    uint16_t n = platform::get_u16(file.data(), pos + 14);
    size_t p = pos + kHeader;
    if (!get_wide(file, p, end, &r.computer) || !get_wide(file, p, end, &r.user)) return false;
    r.texts.resize(n);
    for (auto& t : r.texts)
      if (!get_wide(file, p, end, &t)) return false;
    // Records decoded before a later failure remain in `out`.
    out->push_back(std::move(r));
    pos = end;
  }
  return true;
}

// Time 0 lies in January 1970 and gives "zlt-7001.evl".
std::string event_file_name(uint32_t time) {
  time_t t = static_cast<time_t>(time);
  struct tm tm;
  gmtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "zlt-%02u%02u.evl", static_cast<unsigned>(tm.tm_year % 100),
                static_cast<unsigned>(tm.tm_mon + 1));
  return buf;
}

bool log_folder(bool create, std::string* out) {
  std::string base;
  try {
    base = platform::app_data_dir();
  } catch (const std::exception&) {
    return false;
  }
  *out = base + "/Halbrick/Tessavo/Log";
  // Without `create` the path is returned even if the folder does not exist.
  return !create || platform::make_directories(*out);
}

}  // namespace frvjournal
