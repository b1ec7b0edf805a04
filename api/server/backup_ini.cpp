// The description file "backup.ini" of the offline database directory and of backups, in both
// directions (shared by the server and the simulator, which lists the backups it keeps).
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "backup_files.h"

namespace telvo {
namespace {


// A field of fixed width up to its first NUL.
std::string field(const char* p, size_t width) { return std::string(p, strnlen(p, width)); }

// Fixed-width copy: zero-filled when shorter, no terminator when it fills the field.
void put_field(char* dst, size_t width, const std::string& value) {
  // Clearing first leaves no old bytes behind a short value. With width 4, "ab" gives two letters
  // and two NULs, while "abcde" gives "abcd" with no NUL, so such a field must be read with its
  // width, as field() does.
  std::memset(dst, 0, width);
  std::memcpy(dst, value.data(), std::min(width, value.size()));
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool iequal(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The values of the first section named `section`; a key's first occurrence counts.
struct Section {
  // In file order with repeated keys kept; text() stops at the first match, which makes the first
  // occurrence count.
  std::vector<std::pair<std::string, std::string>> entries;
  // The value as a profile read gives it: at most 199 characters, empty when missing.
  std::string text(const char* key) const {
    for (const auto& [k, v] : entries)
      if (iequal(k, key)) return v.substr(0, 199);
    return std::string();
  }
  // Leading decimal digits of the value (a sign allowed); `fallback` when there are none.
  uint32_t number(const char* key, uint32_t fallback) const {
    // Works on the cut text, so a missing key gives an empty string and with it `fallback`.
    std::string v = text(key);
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    if (i >= v.size() || v[i] < '0' || v[i] > '9') return fallback;
    uint32_t n = 0;
    // Unsigned arithmetic wraps without an error: "4294967297" gives 1, "12ab" stops at 12, and
    // "-1" becomes 4294967295.
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10 + static_cast<uint32_t>(v[i] - '0');
    return negative ? 0u - n : n;
  }
};

// Walks the text line by line with two flags: `inside` says whether the current section is the
// wanted one, `found` that it has been met. A missing section gives no entries, so lookups then
// return their defaults.
Section read_section(const std::string& text, const char* name) {
  Section s;
  bool inside = false, found = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // The last line may lack its line feed; `pos` then passes the end and the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = trim(line);
    if (!t.empty() && t[0] == '[') {
      size_t close = t.find(']');
      // For "[neutral]" the closing bracket is at 8, so 7 characters from 1 are taken; without a
      // closing bracket the rest of the line is the name.
      std::string sec = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      if (found && inside) break;  // only the first section of that name
      inside = iequal(sec, name);
      found = found || inside;
      continue;
    }
    if (!inside || t.empty() || t[0] == ';') continue;
    // Only the first equals sign divides: "comment=a=b" has the value "a=b".
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    s.entries.emplace_back(trim(t.substr(0, eq)), trim(t.substr(eq + 1)));
  }
  return s;
}
}  // namespace

const char* BackupIniUnfitValue(const BackupIniContent& c) {
  // The keys are string literals, so the pointer returned stays valid after this local table is
  // gone.
  const struct {
    const char* key;
    std::string value;
  } values[] = {
      {"label", field(c.label.backuplabel, sizeof c.label.backuplabel)},
      {"comment", field(c.comment.backupcomment, sizeof c.comment.backupcomment)},
      {"creator.computer", field(c.creator.computername.computername, sizeof c.creator.computername.computername)},
      {"creator.name", field(c.creator.username.username, sizeof c.creator.username.username)},
      {"customer.name", field(c.customer.name, sizeof c.customer.name)},
      {"customer.number", field(c.customer.custno, sizeof c.customer.custno)},
  };
  for (const auto& v : values)
    if (v.value.find_first_of("\r\n") != std::string::npos) return v.key;
  return nullptr;
}

std::string FormatBackupIni(const BackupIniContent& c) {
  // Section and key names must agree with those ParseBackupIniText looks up. Blanks at either end
  // of a text value are written but do not come back, since read_section trims them.
  std::string out = "[neutral]\n";
  out += "label=" + field(c.label.backuplabel, sizeof c.label.backuplabel) + "\n";
  out += "type=" + std::to_string(c.type) + "\n";
  out += "comment=" + field(c.comment.backupcomment, sizeof c.comment.backupcomment) + "\n";
  out += "creator.computer=" + field(c.creator.computername.computername, sizeof c.creator.computername.computername) + "\n";
  out += "creator.name=" + field(c.creator.username.username, sizeof c.creator.username.username) + "\n";
  out += "date=" + std::to_string(c.date) + "\n";
  out += "recstorever=" + std::to_string(c.recstorever) + "\n";
  if (!c.release.empty()) out += "releaselabel=" + c.release + "\n";
  out += "customer.name=" + field(c.customer.name, sizeof c.customer.name) + "\n";
  out += "customer.number=" + field(c.customer.custno, sizeof c.customer.custno) + "\n";
  out += "offline=true\n";
  return out;
}

std::optional<std::pair<unsigned, unsigned>> BackupRelease(const vs_backupinfo_t& info) {
  const std::string label = field(info.releaselabel.releaselabel, sizeof info.releaselabel.releaselabel);
  unsigned major = 0, minor = 0;
  char rest = 0;
  // `rest` catches anything after the minor number: "6.2" converts two items and passes, while
  // "6.2a" converts three and "6" one, and both are refused.
  if (std::sscanf(label.c_str(), "%u.%u%c", &major, &minor, &rest) != 2) return std::nullopt;
  return std::make_pair(major, minor);
}

bool ParseBackupIniText(const std::string& text, vs_backupinfo_t* info) {
  *info = vs_backupinfo_t{};
  Section s = read_section(text, "neutral");
  // Comes first as the test of a usable description: when the section or the date is missing, or
  // the date is not a number, the caller gets false and a cleared `info`.
  info->backupdate = s.number("date", 0);
  if (info->backupdate == 0) return false;
  info->backuptype = s.number("type", 0);
  put_field(info->backuplabel.backuplabel, sizeof info->backuplabel.backuplabel, s.text("label"));
  put_field(info->backupcomment.backupcomment, sizeof info->backupcomment.backupcomment, s.text("comment"));
  info->recstorever = s.number("recstorever", 0);
  put_field(info->customername.customername, sizeof info->customername.customername, s.text("customer.name"));
  put_field(info->customernumber.customernumber, sizeof info->customernumber.customernumber, s.text("customer.number"));
  put_field(info->creator.username.username, sizeof info->creator.username.username, s.text("creator.name"));
  put_field(info->creator.computername.computername, sizeof info->creator.computername.computername,
            s.text("creator.computer"));
  put_field(info->releaselabel.releaselabel, sizeof info->releaselabel.releaselabel, s.text("releaselabel"));
  // Keys match in any case, but this value must be exactly "true"; a missing key or "TRUE" counts
  // as not offline.
  info->offline = s.text("offline") == "true" ? vs_bool_true : vs_bool_false;
  return true;
}

}  // namespace telvo
