/*
 * Turns GUIDs into text and hash values, and converts strings between UTF-8, UTF-16 and
 * Windows-1252. UTF-16 is the hub: both Windows-1252 conversions go through it and reuse the UTF-8
 * routines. Malformed UTF-8 or UTF-16 becomes U+FFFD and conversion goes on, whereas a character
 * that Windows-1252 lacks makes the whole conversion to it fail.
 */
#include "platform/com/types.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <functional>

namespace platform::com {
namespace {

std::string format_guid(const GUID& g, const char* fmt) {
  // The braced form takes 38 characters and a terminator, so 40 bytes are enough. Both formats
  // must consume the eleven fields in this order.
  char buf[40];
  std::snprintf(buf, sizeof buf, fmt, g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

}  // namespace

std::string guid_to_string(const GUID& g) {
  return format_guid(g, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}");
}

std::string guid_to_lower_string(const GUID& g) {
  return format_guid(g, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}");
}

std::u16string utf8_to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    // Checked first, so that a sequence cut off by the end of the input is not read past it.
    bool ok = i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest code point allowed for each length, which rejects overlong forms: C0 80 decodes to
    // 0, below the 0x80 required of two bytes.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += u'\uFFFD';
      // Only the lead byte is skipped, so decoding resumes at the next one: E2 82 41 gives U+FFFD,
      // U+FFFD, "A".
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    // A high surrogate is joined only with a low one right after it; the extra increment then
    // steps over that second unit.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // An unpaired surrogate has no valid UTF-8 form and is replaced.
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // U+20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

namespace {
// The characters of bytes 0x80-0x9F; the five unassigned bytes stand for the C1 controls.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

std::string cp1252_to_utf8(std::string_view s) {
  std::u16string wide;
  wide.reserve(s.size());
  // Only 0x80-0x9F need the table; every other byte equals its code point.
  for (unsigned char c : s) wide += c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : static_cast<char16_t>(c);
  return utf16_to_utf8(wide);
}

std::optional<std::string> utf8_to_cp1252(std::string_view s) {
  std::u16string wide = utf8_to_utf16(s);
  std::optional<std::string> out(std::in_place);
  out->reserve(wide.size());
  for (char16_t c : wide) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      *out += static_cast<char>(c);
      continue;
    }
    // The position in the table gives the byte: U+20AC is at index 0 and becomes 0x80.
    const char16_t* hit = std::find(std::begin(kCp1252High), std::end(kCp1252High), c);
    if (hit == std::end(kCp1252High)) {
      out.reset();
      // Leaves the loop and not the function, so that the wipe below also runs on failure.
      break;
    }
    *out += static_cast<char>(0x80 + (hit - kCp1252High));
  }
  // The text may be a password: the intermediate copy does not outlive the call.
  volatile char16_t* wipe = wide.data();
  for (size_t i = 0; i < wide.size(); ++i) wipe[i] = 0;
  return out;
}

// Counts 16-bit units up to the terminator, so a surrogate pair counts as two; null gives 0.
size_t wide_length(const WCHAR* s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

size_t GuidHash::operator()(const GUID& g) const noexcept {
  uint64_t a = (uint64_t(g.Data1) << 32) | (uint64_t(g.Data2) << 16) | g.Data3;
  uint64_t b = 0;
  for (int i = 0; i < 8; ++i) b = (b << 8) | g.Data4[i];
  // Without the multiplication, every GUID with two equal halves would XOR to 0.
  return std::hash<uint64_t>()(a ^ (b * 0x9E3779B97F4A7C15ull));
}

}  // namespace platform::com
