// Release and backup description files, and the CRC of flash-card files.
//
// The descriptions are files in the initialisation-file form, read with a reader of our own
// that follows the profile rules the files were written for: sections and keys compared
// without regard to case, the first of equal sections and keys counts, blanks around names
// and values ignored, one pair of enclosing quotes taken off a value, ';' starting a comment
// line. Values are bytes, copied as they stand.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <unistd.h>

#include "frvtools/description_files.h"
#include "frvtools/startup.h"
#include "frvtools/zip.h"

namespace com = platform::com;
using com::FAILED;
using com::HRESULT;

namespace {

// A description larger than this is no description.
constexpr size_t kMaxFileSize = 1 << 20;
// "label" of "release.ini" is read into a buffer of this size.
constexpr size_t kLabelBuffer = 200;

std::string_view trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

bool same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

class ProfileFile {
 public:
  // False when the file cannot be read whole or is too large for a description.
  bool load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string data;
    char buf[8192];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
      data.append(buf, static_cast<size_t>(in.gcount()));
      if (data.size() > kMaxFileSize) return false;
    }
    if (in.bad()) return false;
    if (data.starts_with("\xEF\xBB\xBF")) data.erase(0, 3);
    text_ = std::move(data);
    return true;
  }

  // The value of `key` in `section`, or nothing when either is missing.
  std::optional<std::string> get(std::string_view section, std::string_view key) const {
    std::string_view rest = text_;
    bool in_section = false, seen_section = false;
    while (!rest.empty()) {
      size_t nl = rest.find('\n');
      std::string_view line = trim(rest.substr(0, nl));
      rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
      if (line.empty() || line.front() == ';') continue;
      if (line.front() == '[') {
        if (in_section) return std::nullopt;  // only the first section of that name counts
        size_t close = line.find(']');
        std::string_view name = trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
        in_section = !seen_section && same(name, section);
        seen_section = seen_section || in_section;
        continue;
      }
      if (!in_section) continue;
      size_t eq = line.find('=');
      if (eq == std::string_view::npos || !same(trim(line.substr(0, eq)), key)) continue;
      std::string_view value = trim(line.substr(eq + 1));
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      value = value.substr(0, value.find('\0'));
      return std::string(value);
    }
    return std::nullopt;
  }

  std::string text(std::string_view section, std::string_view key) const { return get(section, key).value_or(""); }

  // The profile integer: decimal (or 0x hexadecimal) digits up to the first other character;
  // `fallback` for a missing or empty value, 0 for a negative one or one without digits.
  uint32_t number(std::string_view section, std::string_view key, uint32_t fallback) const {
    std::optional<std::string> v = get(section, key);
    if (!v || v->empty()) return fallback;
    const char* p = v->c_str();
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      base = 16;
      p += 2;
    }
    uint64_t n = 0;
    for (; *p; ++p) {
      int d = *p >= '0' && *p <= '9' ? *p - '0'
              : base == 16 && *p >= 'a' && *p <= 'f' ? *p - 'a' + 10
              : base == 16 && *p >= 'A' && *p <= 'F' ? *p - 'A' + 10
                                                    : -1;
      if (d < 0) break;
      n = n * base + d;
      if (n > 0xFFFFFFFFu) n = 0xFFFFFFFFu;
    }
    return negative ? 0 : static_cast<uint32_t>(n);
  }

 private:
  std::string text_;
};

// Copies `value` into a text field of `size` bytes, cut so that the terminating zero fits.
template <size_t N>
void put_text(char (&field)[N], const std::string& value, size_t limit = N) {
  size_t n = std::min({value.size(), N - 1, limit - 1});
  std::memset(field, 0, N);
  std::memcpy(field, value.data(), n);
}

// Extracts `entry` of `archive` into a new temporary file, reads it and removes the file
// whatever happens.
template <class Reader>
HRESULT read_description(const char* archive, const char* entry, Reader&& read) {
  char file[260] = {};
  HRESULT hr = FrvUnzipToFile2(archive, entry, file, true);
  struct Remove {
    const char* path;
    ~Remove() {
      if (*path) ::unlink(path);
    }
  } remove{file};
  if (FAILED(hr)) return hr;
  ProfileFile profile;
  if (!profile.load(file)) {
    platform::trace(frvtools::trace_channel(), 1, "%s: cannot read the description", entry);
    return com::E_FAIL;
  }
  return read(profile);
}

}  // namespace

HRESULT FrvParseReleaseIni2(const char* archive, vs_releaseinfo_t* info, vs_anlagentyp_t* systemType) {
  if (!archive || !info) return com::E_POINTER;
  return read_description(archive, "release.ini", [&](const ProfileFile& ini) {
    info->releasedate = ini.number("neutral", "date", 0);
    std::string label = ini.text("de", "label");
    if (label.empty()) return com::E_FAIL;
    put_text(info->releaselabel.releaselabel, label, kLabelBuffer);
    put_text(info->releasecomment.releasecomment, ini.text("de", "comment"));
    put_text(info->infofile.path, ini.text("de", "infofile"));
    if (systemType) {
      uint32_t type = ini.number("neutral", "type", 0);
      *systemType = type == 1 ? VS_ANLAGENTYP_MODEL1 : type == 2 ? VS_ANLAGENTYP_MODEL2 : VS_ANLAGENTYP_NONE;
    }
    return com::S_OK;
  });
}

HRESULT FrvParseReleaseIni(const char* archive, vs_releaseinfo_t* info) { return FrvParseReleaseIni2(archive, info, nullptr); }

HRESULT FrvParseBackupIni(const char* archive, vs_backupinfo_t* info) {
  if (!archive || !info) return com::E_POINTER;
  return read_description(archive, "backup.ini", [&](const ProfileFile& ini) {
    uint32_t date = ini.number("neutral", "date", 0);
    if (date == 0) {
      platform::trace(frvtools::trace_channel(), 1, "backup.ini: date not found");
      return com::E_FAIL;
    }
    info->backupdate = date;
    put_text(info->backuplabel.backuplabel, ini.text("neutral", "label"));
    put_text(info->backupcomment.backupcomment, ini.text("neutral", "comment"));
    put_text(info->creator.username.username, ini.text("neutral", "creator.name"));
    put_text(info->creator.computername.computername, ini.text("neutral", "creator.computer"));
    put_text(info->customername.customername, ini.text("neutral", "customer.name"));
    put_text(info->customernumber.customernumber, ini.text("neutral", "customer.number"));
    put_text(info->releaselabel.releaselabel, ini.text("neutral", "releaselabel"));
    info->recstorever = ini.number("neutral", "recstorever", 0);
    info->backuptype = ini.number("neutral", "type", 0);
    info->offline = ini.get("neutral", "offline") == std::optional<std::string>("true") ? vs_bool_true : vs_bool_false;
    return com::S_OK;
  });
}

HRESULT FrvParseBackupSystem(const char* archive, FrvBackupSystem* system) {
  if (!archive || !system) return com::E_POINTER;
  *system = FrvBackupSystem{};
  return read_description(archive, "backup.ini", [&](const ProfileFile& ini) {
    if (ini.get("neutral", "country")) system->country = ini.number("neutral", "country", 0);
    if (ini.get("neutral", "language")) system->language = ini.number("neutral", "language", 0);
    if (auto base = ini.get("neutral", "basecallnum")) system->base_number = *base;
    return com::S_OK;
  });
}

uint16_t FrvCalcCRC(uint16_t crc, const void* data, size_t length) {
  static const auto table = [] {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned v = i;
      for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ 0x8408 : v >> 1;
      t[i] = static_cast<uint16_t>(v);
    }
    return t;
  }();
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ p[i]) & 0xFF]);
  return crc;
}
