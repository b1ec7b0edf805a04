/*
 * Turns import text into terminal records, one line at a time, and logs the fate of each line.
 * ParseImportText and ReadImportFile only differ in where lines come from; both strip the end mark
 * and pass the line to take_line, which calls ParseImportLine and then checks for repeated call
 * numbers. All state lies in the caller's ImportResult, so counters, log and known numbers carry
 * on if the same result is passed again. The line count is raised before parsing because messages
 * and the number map use it.
 */
#include "import_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace frvnetdevimport {

namespace {

// Pieces past the sixth are dropped without an error, so "...;Office;more;fields" reads as if it
// ended at "Office".
constexpr size_t kFields = 6;

// Values stand in the order egtyp, egtyphw, hwtyp. Keys match exactly, case included; the empty
// key lets an empty type field pass and leaves the three values zero.
const DeviceType kTypes[] = {
    {"", 0, 0, 0},           {"QZ-IPC", 20, 15, 8},    {"QZ56-IPC", 20, 16, 9},  {"QZ32-CID", 20, 42, 33},
    {"QZ34-CID", 20, 43, 34}, {"QZ34-IP", 20, 27, 16},  {"QZ36-CID", 20, 44, 35}, {"QZ36-IP", 20, 28, 17},
    {"YW54-CID", 20, 35, 25}, {"YR52-CID", 20, 34, 24}, {"YW54-IP", 20, 11, 1},   {"YW56-CID", 20, 36, 26},
    {"YW56-IP", 20, 9, 2},    {"SIP4140I", 42, 45, 36}, {"SIP4142I", 42, 45, 37}, {"SIP4144I", 42, 45, 38},
    {"SIP4146I", 42, 45, 39}, {"SIP4120I", 42, 45, 40}, {"SIP4121I", 42, 45, 41}, {"SIP4125I", 42, 45, 45},
    {"SIP4127I", 42, 45, 46}, {"SIP4129I", 42, 45, 42}, {"SIP9400I", 42, 45, 47},
};

// The pieces of a line between ";", at most six; a ";" at the end adds no piece.
std::vector<std::string_view> split(std::string_view line) {
  // The pieces are views into `line` and live no longer than its text. "7;" gives one piece, "1;;"
  // gives "1" and an empty one.
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (fields.size() < kFields && start < line.size()) {
    const size_t end = line.find(';', start);
    if (end == std::string_view::npos) {
      fields.push_back(line.substr(start));
      break;
    }
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// Copies a field that fits into its place; the rest of the place is zero.
template <size_t N>
bool copy_fitting(char (&to)[N], std::string_view from) {
  // A field of exactly N characters leaves no terminating zero, so readers of these places bound
  // their length with strnlen.
  std::memset(to, 0, N);
  if (from.size() > N) return false;
  std::memcpy(to, from.data(), from.size());
  return true;
}

bool is_zero(const vs_id_t& id) { return std::all_of(std::begin(id.id), std::end(id.id), [](char c) { return !c; }); }

void log_line(ImportResult& result, const vs_eginfo2_t& entry, const ImportContext& context) {
  const size_t n = strnlen(entry.rnr.tlnrnr, sizeof entry.rnr.tlnrnr);
  result.log += n ? std::string(entry.rnr.tlnrnr, n) : context.texts.no_number;
  result.log += "\r\n";
}

void take_line(std::string_view line, const ImportContext& context, ImportResult& result) {
  ++result.lines;
  vs_eginfo2_t entry;
  std::optional<std::string> error = ParseImportLine(line, context, entry);
  if (!error) {
    // A call number is one device's: the file's second device of a number is refused here.
    const std::string number(entry.rnr.tlnrnr, strnlen(entry.rnr.tlnrnr, sizeof entry.rnr.tlnrnr));
    // Entries without a number skip the check, so a file may hold several of them.
    if (!number.empty()) {
      const auto [first, fresh] = result.numbered.emplace(number, result.lines);
      if (!fresh) error = LogText(context.texts.same_number, number, std::to_string(first->second));
    }
  }
  // A line ends either here or as an entry, never both, which keeps lines equal to entries plus
  // errors.
  if (error) {
    ++result.errors;
    result.log += LogText(context.texts.error_in_line, std::to_string(result.lines), *error) + "\r\n";
    return;
  }
  result.entries.push_back(entry);
  log_line(result, entry, context);
}

}  // namespace

std::span<const DeviceType> DeviceTypes() { return kTypes; }

std::string LogText(std::string_view pattern, std::string_view first, std::string_view second) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A "%" at the end, or before any other character, is copied as it stands.
    if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
      out += pattern[i + 1] == '1' ? first : second;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::optional<std::string> ParseImportLine(std::string_view line, const ImportContext& context, vs_eginfo2_t& entry) {
  // A rejected line leaves the fields before the failing one filled in, so `entry` counts only
  // when nothing is returned.
  std::memset(static_cast<void*>(&entry), 0, sizeof entry);
  entry.flags = 0x10000;
  entry.bgid = context.module;
  const ImportLogTexts& texts = context.texts;
  // Comes before any field, so even an empty line is rejected here; front() below needs a list
  // that is not empty.
  if (context.connections.empty()) return texts.no_connection;
  const std::vector<std::string_view> fields = split(line);
  // Tells a missing field from an empty one: "1;2;QZ-IPC" skips the MAC check, while
  // "1;2;QZ-IPC;;" hands the reader an empty text.
  const auto at = [&](size_t i) { return i < fields.size() ? fields[i] : std::optional<std::string_view>(); };

  if (auto port = at(0)) {
    // "12ab" gives 12 and "a" gives 0. Checking after each digit keeps the 64-bit value from
    // overflowing however long the field is.
    uint64_t value = 0;  // the leading digits; a number beyond the record's 32 bits is refused
    for (char c : *port) {
      if (c < '0' || c > '9') break;
      value = value * 10u + static_cast<uint64_t>(c - '0');
      if (value > UINT32_MAX) return LogText(texts.large_port, *port);
    }
    entry.annr = static_cast<uint32_t>(value);
  }
  if (auto number = at(1)) {
    // A call number is dialled: digits only (the system refuses any other character, but only
    // when the device is made, in words about an interface parameter).
    if (std::any_of(number->begin(), number->end(), [](char c) { return c < '0' || c > '9'; }))
      return LogText(texts.not_digits, *number);
    if (!copy_fitting(entry.rnr.tlnrnr, *number))
      return LogText(texts.long_number, *number, std::to_string(sizeof entry.rnr.tlnrnr));
  }
  if (auto type = at(2)) {
    const DeviceType* found = nullptr;
    for (const DeviceType& t : kTypes)
      if (*type == t.key) {
        found = &t;
        break;
      }
    if (!found) return LogText(texts.invalid_type, *type);
    entry.egtyp = static_cast<vs_egtyp_t>(found->egtyp);
    entry.egtyphw = static_cast<vs_egtyphw_t>(found->egtyphw);
    entry.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(found->hwtyp);
  }
  if (auto mac = at(3)) {
    // The reader takes a zero-terminated string, which a view is not; a zero inside the text would
    // hide what follows it, so it is refused.
    const std::string text(*mac);
    vs_macaddr_t read{};
    if (!context.read_mac || text.find('\0') != std::string::npos || !context.read_mac(text.c_str(), read))
      return LogText(texts.invalid_mac, text);
    entry.voipinfo.mac = read;
  }
  if (auto address = at(4); address && !copy_fitting(entry.voipinfo.ipaddr.ipaddr, *address))
    return LogText(texts.long_address, *address, std::to_string(sizeof entry.voipinfo.ipaddr.ipaddr));
  if (auto name = at(5); name && !name->empty()) {
    const vs_ncinfo2_t* found = nullptr;
    for (const vs_ncinfo2_t& nc : context.connections)
      if (*name == std::string_view(nc.name.ncname, strnlen(nc.name.ncname, sizeof nc.name.ncname))) {
        found = &nc;
        break;
      }
    if (!found) return LogText(texts.invalid_connection, *name);
    entry.voipinfo.ncid = found->ncid;
  } else {
    const vs_ncinfo2_t& first = context.connections.front();
    entry.voipinfo.ncid = first.ncid;
    // Only a line that names no connection takes the module from the first one, and only when the
    // context gave none.
    if (is_zero(entry.bgid)) entry.bgid = first.sbg.bgid;
  }
  return std::nullopt;
}

void ParseImportText(std::string_view text, const ImportContext& context, ImportResult& result,
                     const LineProgress& progress) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Text ending in "\n" adds no empty last line: "1\n\n" counts two lines.
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    take_line(line, context, result);
    if (progress) progress(result);
    start = next;
  }
}

void ReadImportFile(const std::string& path, const ImportContext& context, ImportResult& result,
                    const LineProgress& progress, const std::function<bool()>& stop) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Saved at once, since later library calls may change errno.
    const int error = errno;
    ++result.errors;
    result.log += LogText(context.texts.error_in_line, "0",
                          LogText(context.texts.cannot_load, std::strerror(error ? error : ENOENT))) +
                  "\r\n";
    return;
  }
  std::string line;
  // `stop` is asked before getline, so no line is read and then dropped.
  while (!(stop && stop()) && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    take_line(line, context, result);
    if (progress) progress(result);
  }
  // A plain end of file does not set bad(); a read error does. It is logged under the last line
  // read and adds an error without a line.
  if (in.bad()) {
    ++result.errors;
    result.log += LogText(context.texts.error_in_line, std::to_string(result.lines),
                          LogText(context.texts.cannot_load, std::strerror(EIO))) +
                  "\r\n";
  }
}

}  // namespace frvnetdevimport
