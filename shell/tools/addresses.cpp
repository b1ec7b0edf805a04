// Addresses, times, file filters, the version text and the user record.
#include "frvtools/addresses.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/trace.h"
#include "ui/resources.h"
#include "frvtools/enumtexts.h"
#include "frvtools/startup.h"

namespace com = platform::com;

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads one to `max_digits` hexadecimal digits at `p`; the value, or -1 when there is none.
int read_hex(const char*& p, int max_digits) {
  int value = 0;
  int digits = 0;
  while (digits < max_digits && hex_value(*p) >= 0) {
    value = value * 16 + hex_value(*p++);
    ++digits;
  }
  return digits == 0 ? -1 : value;
}

bool expect(const char*& p, std::string_view literal) {
  if (std::strncmp(p, literal.data(), literal.size()) != 0) return false;
  p += literal.size();
  return true;
}

// One written form of a MAC address: what stands before the first byte and between bytes.
struct MacForm {
  std::string_view lead;
  std::string_view separator;
};

constexpr MacForm kMacForms[] = {{"", "-"}, {"", " "}, {"", ""}, {"", ":"}, {"0x", ",0x"}};

bool parse_mac_form(const char* p, const MacForm& form, MACADDRESS& mac) {
  if (!expect(p, form.lead)) return false;
  for (int i = 0; i < 6; ++i) {
    if (i != 0 && !expect(p, form.separator)) return false;
    if (i < 5) {
      const int v = read_hex(p, 2);
      if (v < 0) return false;
      mac.b[i] = static_cast<uint8_t>(v);
    } else {
      // The last byte needs both digits.
      const int hi = read_hex(p, 1);
      const int lo = hi < 0 ? -1 : read_hex(p, 1);
      if (lo < 0) return false;
      mac.b[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
  }
  return true;
}

void format_triple(char (&field)[8], const uint8_t* bytes) {
  char text[9];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X", bytes[0], bytes[1], bytes[2]);
  std::memcpy(field, text, sizeof field);
}

constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kTicks1601To1970 = 116444736000000000ULL;

void ticks_to_filetime(int64_t ticks, FILETIME* out) {
  const auto u = static_cast<uint64_t>(ticks);
  out->dwLowDateTime = static_cast<uint32_t>(u);
  out->dwHighDateTime = static_cast<uint32_t>(u >> 32);
}

// The program's file types and their names in the three interface languages.
struct FileType {
  const char* extension;
  platform::ui::Texts name;
};

constexpr FileType kFileTypes[] = {
    {".qyb", {"Backup file", "Datensicherung", "Fichier de sauvegarde"}},
    {".qys", {"Software package", "Softwarepaket", "Paquet logiciel"}},
    {".726", {"G.726 audio file", "G.726-Audiodatei", "Fichier audio G.726"}},
    {".wav", {"Wave sound", "Wave-Audiodatei", "Son Wave"}},
    {".txt", {"Text document", "Textdokument", "Document texte"}},
    {".qyd", {"Data file", "Datendatei", "Fichier de données"}},
    {".ini", {"Configuration settings", "Konfigurationseinstellungen", "Paramètres de configuration"}},
    {".xml", {"XML document", "XML-Dokument", "Document XML"}},
};

bool same_extension(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

// Copies `text` and its terminator into buffer, cut to size bytes; nothing for size 0.
char* copy_cut(char* buffer, size_t size, const std::string& text) {
  if (size == 0) return buffer;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return buffer;
}

std::string format_time(const char* format, const std::tm& tm) {
  char text[201];
  const size_t n = std::strftime(text, sizeof text, format, &tm);
  return std::string(text, n);
}

// Copies at most N characters of `text` and pads the rest of the field with NULs (no terminator
// when the text fills the field).
template <size_t N>
void copy_field(char (&field)[N], const char* text) {
  const size_t n = text == nullptr ? 0 : strnlen(text, N);
  std::memcpy(field, text, n);
  std::memset(field + n, 0, N - n);
}

}  // namespace

uint32_t FrvParseIPAddress(const vs_ipaddr_t& address) {
  char text[sizeof address.ipaddr + 1] = {};
  std::memcpy(text, address.ipaddr, sizeof address.ipaddr);
  const char* p = text;
  uint32_t value = 0;
  bool ok = true;
  for (int i = 0; i < 4 && ok; ++i) {
    if (i != 0) ok = *p++ == '.';
    unsigned part = 0;
    int digits = 0;
    while (ok && std::isdigit(static_cast<unsigned char>(*p)) && part <= 255) {
      part = part * 10 + static_cast<unsigned>(*p++ - '0');
      ++digits;
    }
    ok = ok && digits > 0 && part <= 255;
    value = (value << 8) | part;
  }
  if (!ok) {
    platform::trace(frvtools::trace_channel(), 1, "Invalid IP address: %s", text);
    return 0;
  }
  return value;
}

int64_t FrvDottedQuadValue(const char* text, size_t width) {
  const size_t n = strnlen(text, width);
  int64_t value = 0;
  size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= n || text[at] != '.') return -1;
      ++at;
    }
    size_t digits = 0;
    unsigned number = 0;
    while (at < n && text[at] >= '0' && text[at] <= '9' && digits < 3) {
      number = number * 10 + static_cast<unsigned>(text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || number > 255) return -1;
    value = value * 256 + number;
  }
  return at == n ? value : -1;
}

void FrvGetTelvoIPAddress(vs_ipaddr_t& out, uint32_t value, bool zeroPad) {
  char text[32];
  std::snprintf(text, sizeof text, zeroPad ? "%03u.%03u.%03u.%03u" : "%u.%u.%u.%u", value >> 24,
                (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  copy_field(out.ipaddr, text);
}

bool FrvParseMacAddress(const char* text, MACADDRESS& out) {
  if (text == nullptr) return false;
  for (const MacForm& form : kMacForms) {
    MACADDRESS mac{};
    if (parse_mac_form(text, form, mac)) {
      out = mac;
      return true;
    }
  }
  return false;
}

bool FrvParseMacAddress(const char* text, vs_macaddr_t& out) {
  MACADDRESS mac{};
  if (!FrvParseMacAddress(text, mac)) return false;
  format_triple(out.oui, mac.b);
  format_triple(out.no, mac.b + 3);
  return true;
}

char* FrvGetStringFromMacAddr(char* buffer, const MACADDRESS& mac, bool dashed) {
  const uint8_t* b = mac.b;
  std::snprintf(buffer, 30, dashed ? "%02X-%02X-%02X-%02X-%02X-%02X" : "0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X",
                b[0], b[1], b[2], b[3], b[4], b[5]);
  return buffer;
}

char* FrvGetStringFromMacAddr(char* buffer, const vs_macaddr_t& mac, bool dashed) {
  const char* o = mac.oui;
  const char* n = mac.no;
  std::snprintf(buffer, 30,
                dashed ? "%c%c-%c%c-%c%c-%c%c-%c%c-%c%c" : "0x%c%c,0x%c%c,0x%c%c,0x%c%c,0x%c%c,0x%c%c", o[0],
                o[1], o[3], o[4], o[6], o[7], n[0], n[1], n[3], n[4], n[6], n[7]);
  return buffer;
}

void FrvTimetToFileTime(int64_t t, FILETIME* out) {
  ticks_to_filetime(t * static_cast<int64_t>(kTicksPerSecond) + static_cast<int64_t>(kTicks1601To1970), out);
}

void FrvTimetToLocalFileTime(int64_t t, FILETIME* out) {
  const time_t tt = static_cast<time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  FrvTimetToFileTime(t + tm.tm_gmtoff, out);
}

char* FrvGetStringFromTimet2(char* buffer, size_t size, int64_t t, bool shortDate, bool localTime, bool dateOnly) {
  if (t == 0 || t == -1) return copy_cut(buffer, size, "");
  const time_t tt = static_cast<time_t>(t);
  std::tm tm{};
  if (localTime) {
    localtime_r(&tt, &tm);
  } else {
    gmtime_r(&tt, &tm);
  }
  std::string text = frvtools::FormatDate(tm, shortDate, platform::ui::language());
  if (!dateOnly) text += ' ' + format_time("%H:%M:%S", tm);
  return copy_cut(buffer, size, text);
}

char* FrvGetStringFromTimet(char* buffer, size_t size, int64_t t, bool shortDate) {
  return FrvGetStringFromTimet2(buffer, size, t, shortDate, true, false);
}

namespace frvtools {
namespace {

const platform::ui::Texts kMonths[] = {
    {"January", "Januar", "janvier"},     {"February", "Februar", "février"}, {"March", "März", "mars"},
    {"April", "April", "avril"},          {"May", "Mai", "mai"},              {"June", "Juni", "juin"},
    {"July", "Juli", "juillet"},          {"August", "August", "août"},       {"September", "September", "septembre"},
    {"October", "Oktober", "octobre"},    {"November", "November", "novembre"},
    {"December", "Dezember", "décembre"},
};

// The weekday names are the rows of the weekday table (1 Monday ... 7 Sunday).
const char* weekday_name(int tm_wday, platform::ui::Lang lang) {
  const int value = tm_wday == 0 ? 7 : tm_wday;
  for (const FRVENUMTEXT* row = enumtexts::Wday; row->nTextId != 0; ++row) {
    if (row->nValue == value) {
      const platform::ui::Texts* texts = enumtexts::find_texts(row->nTextId);
      return texts ? texts->in(lang) : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

std::string FormatDate(const std::tm& tm, bool shortDate, platform::ui::Lang lang) {
  using platform::ui::Lang;
  if (tm.tm_mon < 0 || tm.tm_mon > 11) return {};
  char text[128];
  if (shortDate) {
    const int year = (tm.tm_year + 1900) % 100;
    const int month = tm.tm_mon + 1;
    if (lang == Lang::De)
      std::snprintf(text, sizeof text, "%02d.%02d.%02d", tm.tm_mday, month, year);
    else if (lang == Lang::Fr)
      std::snprintf(text, sizeof text, "%02d/%02d/%02d", tm.tm_mday, month, year);
    else
      std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, tm.tm_mday, year);
    return text;
  }
  const char* day = tm.tm_wday >= 0 && tm.tm_wday <= 6 ? weekday_name(tm.tm_wday, lang) : nullptr;
  if (day == nullptr) return {};
  const char* month = kMonths[tm.tm_mon].in(lang);
  const int year = tm.tm_year + 1900;
  if (lang == Lang::De)
    std::snprintf(text, sizeof text, "%s, %d. %s %d", day, tm.tm_mday, month, year);
  else if (lang == Lang::Fr)  // the first of the month is written "1er"
    std::snprintf(text, sizeof text, "%s %d%s %s %d", day, tm.tm_mday, tm.tm_mday == 1 ? "er" : "", month, year);
  else
    std::snprintf(text, sizeof text, "%s, %s %d, %d", day, month, tm.tm_mday, year);
  return text;
}

std::string LocalLongDate(int64_t t) {
  const time_t tt = static_cast<time_t>(t);
  std::tm local{};
  if (localtime_r(&tt, &local) == nullptr) return {};
  return FormatDate(local, false, platform::ui::language());
}

}  // namespace frvtools

com::HRESULT FrvGetFilter(const char* extension, char* buffer, size_t size) {
  if (extension == nullptr || buffer == nullptr) return com::E_POINTER;
  const FileType* type = nullptr;
  for (const FileType& f : kFileTypes) {
    if (same_extension(f.extension, extension)) type = &f;
  }
  if (type == nullptr) return FRV_E_NO_ASSOCIATION;
  std::string filter = type->name.in(platform::ui::language());
  filter += " (*";
  filter += extension;
  filter += ")";
  filter += '\0';
  filter += '*';
  filter += extension;
  filter += '\0';
  filter += '\0';
  if (filter.size() > size) return FRV_E_INSUFFICIENT_BUFFER;
  std::memcpy(buffer, filter.data(), filter.size());
  return com::S_OK;
}

std::vector<std::pair<std::string, std::string>> FrvGetFilterPairs(const char* extension) {
  std::vector<std::pair<std::string, std::string>> pairs;
  char filter[512] = {};
  if (com::FAILED(FrvGetFilter(extension, filter, sizeof filter))) return pairs;
  for (const char* p = filter; *p;) {
    const char* pattern = p + std::strlen(p) + 1;
    if (!*pattern) break;
    pairs.emplace_back(p, pattern);
    p = pattern + std::strlen(pattern) + 1;
  }
  return pairs;
}

com::HRESULT FrvGetQybFilter(char* buffer, size_t size) { return FrvGetFilter(".qyb", buffer, size); }
com::HRESULT FrvGetQysFilter(char* buffer, size_t size) { return FrvGetFilter(".qys", buffer, size); }
com::HRESULT FrvGet726Filter(char* buffer, size_t size) { return FrvGetFilter(".726", buffer, size); }
com::HRESULT FrvGetWavFilter(char* buffer, size_t size) { return FrvGetFilter(".wav", buffer, size); }
com::HRESULT FrvGetTxtFilter(char* buffer, size_t size) { return FrvGetFilter(".txt", buffer, size); }
com::HRESULT FrvGetQydFilter(char* buffer, size_t size) { return FrvGetFilter(".qyd", buffer, size); }
com::HRESULT FrvGetIniFilter(char* buffer, size_t size) { return FrvGetFilter(".ini", buffer, size); }

char* FrvGetZltVersionFromRegistry(char* buffer, unsigned size) {
  char text[16];
  std::snprintf(text, sizeof text, "%u%u%02u", 6u, 2u, 34u);
  return copy_cut(buffer, size, text);
}

void FrvMakeUserInfo(vs_userinfo_t& out) {
  std::memset(&out, 0, sizeof out);
  passwd pw{};
  passwd* found = nullptr;
  char pw_buffer[4096];
  if (getpwuid_r(geteuid(), &pw, pw_buffer, sizeof pw_buffer, &found) == 0 && found != nullptr) {
    copy_field(out.username.username, found->pw_name);
  }
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) copy_field(out.computername.computername, host);
}
