// The IP-device import file: one line per telephone or device, six fields separated by ";"
// (port, call number, device type, MAC address, IP address, network connection), each line made
// into a terminal record of the service or rejected with a message. The reader works on text
// only, so that it can be fed anything (the fuzz target does).
#pragma once

#include <telvoidl/telvo.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace frvnetdevimport {

// Reads a MAC address text into the service's form; false when the text is no address.
using MacReader = bool (*)(const char* text, vs_macaddr_t& out);

// The words of the loading log: English unless the window's language's are given ("%1" and
// "%2" stand for the inserts).
struct ImportLogTexts {
  std::string error_in_line = "Error in line %1: %2";
  std::string cannot_load = "cannot load file: %1";
  std::string no_connection = "no network connection found!";
  std::string invalid_type = "invalid type: %1";
  std::string invalid_mac = "invalid mac addr: %1";
  std::string invalid_connection = "invalid network connection: %1";
  // A field longer than its place in the record ("%2" the room) is refused, never cut.
  std::string long_number = "call number longer than %2 digits: %1";
  std::string long_address = "IP address longer than %2 characters: %1";
  std::string large_port = "port number too large: %1";
  std::string same_number = "call number %1 is already given in line %2";  // a file's second device of a number
  std::string not_digits = "call number holds a character other than a digit: %1";
  std::string no_number = "No number specified";  // the log line of an entry without a number
};
// `pattern` with "%1" (and "%2") replaced by `first` (and `second`), in one pass: an insert
// holding "%1" itself stays as it is.
std::string LogText(std::string_view pattern, std::string_view first, std::string_view second = {});

// What the lines are read against.
struct ImportContext {
  std::span<const vs_ncinfo2_t> connections;  // the system's network connections, in service order
  vs_id_t module{};                           // the default module of every entry
  MacReader read_mac = nullptr;
  ImportLogTexts texts;
};

// The values of one device-type key.
struct DeviceType {
  const char* key;
  uint32_t egtyp, egtyphw, hwtyp;
};
// The keys in search order (the empty key first).
std::span<const DeviceType> DeviceTypes();

// Parses one line (without its end-of-line mark) into `entry`: nothing when it is accepted, else
// the message that rejects it (only the first failing field is reported).
std::optional<std::string> ParseImportLine(std::string_view line, const ImportContext& context, vs_eginfo2_t& entry);

// The outcome of reading a file: the accepted entries in file order, the counters and the log
// (one line per line of the file, each ended by "\r\n").
struct ImportResult {
  std::vector<vs_eginfo2_t> entries;
  unsigned lines = 0;
  unsigned errors = 0;
  std::string log;
  std::unordered_map<std::string, unsigned> numbered;  // call number -> the line that gave it
};

// Called after each line with the result so far.
using LineProgress = std::function<void(const ImportResult&)>;

// Reads every line of `text`: a line ends at "\n", a "\r" at its end belongs to the mark, the
// last line needs no mark, and every line counts, empty ones included. The file reader splits
// its lines the same way.
void ParseImportText(std::string_view text, const ImportContext& context, ImportResult& result,
                     const LineProgress& progress = {});

// Reads the file at `path`; a file that cannot be read counts one error, reported as line 0.
// Reading ends before the next line once `stop` says so (the lines read so far stay).
void ReadImportFile(const std::string& path, const ImportContext& context, ImportResult& result,
                    const LineProgress& progress = {}, const std::function<bool()>& stop = {});

}  // namespace frvnetdevimport
