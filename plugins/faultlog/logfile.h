// The files of the telephone system's diagnostic memory as the folder reads them locally: the
// ring file of fixed-size records ("errorlog.dat"), read newest first and bounds-checked, and
// the CSV text table of the error numbers with its templates. Nothing here touches the service,
// the registry or the window model, so the readers can be fed any bytes.
#pragma once

#include <telvoidl/telvo.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frvfaultlog {

inline constexpr size_t kLogHeaderBytes = 20;
inline constexpr size_t kLogRecordBytes = 320;
// One listing reads at most this many records: the item key is 16 bits wide.
inline constexpr uint32_t kMaxRecordsPerListing = 65536;

// One record of the file decoded into the service record (zeroed first).
vs_errormsginfo_t DecodeErrorLogRecord(const uint8_t* raw);

// The log copy in memory with its cursor. Every read is checked against the bytes held: a file
// shorter than its header, a capacity of 0 or a slot lying past the end gives no more records.
class ErrorLogReader {
 public:
  // Takes the bytes of a log file; false (and nothing to read) when they hold no header.
  bool Open(std::vector<uint8_t> bytes);
  // Reads the local file `path` (not following a link at its last component).
  bool OpenFile(const std::string& path);
  // Appends up to `n` records, newest first, continuing where the last call stopped; returns
  // how many were appended. The oldest slot (index write count - capacity) is not read.
  uint32_t ReadBatch(uint32_t n, std::vector<vs_errormsginfo_t>& out);
  void Close();
  bool is_open() const { return open_; }
  uint32_t capacity() const { return capacity_; }
  uint32_t write_count() const { return write_count_; }

 private:
  std::vector<uint8_t> bytes_;
  bool open_ = false;
  uint32_t capacity_ = 0, write_count_ = 0;
  int64_t cursor_ = -1;
};

// The text table: 301 rows (error numbers 0 to 300), each with eight text columns and the ten
// parameter numbers of its slots. Stored texts are templates: "%s" a slot, "%%" a percent sign.
struct TextRow {
  std::array<std::string, 8> columns;  // file columns 1 to 8
  std::array<int, 10> params{};
};
inline constexpr size_t kTextRows = 301;
inline constexpr size_t kFieldChars = 510;

struct TextTable {
  std::vector<TextRow> rows = std::vector<TextRow>(kTextRows);
  std::string language = "en";
  bool log_present = false;
  const TextRow* row(uint32_t number) const { return number < rows.size() ? &rows[number] : nullptr; }
};

// Reads the text-table bytes into `table` (read in text mode: CR LF is one line feed). With
// `check_header` the first line must be present, not empty and shorter than 200 characters,
// else false ("File not valid!") and the table stays empty.
bool ParseTextTable(std::string_view bytes, TextTable& table, bool check_header);

// The number of slots ("%s", not counting an escaped "%%s") of a template.
size_t CountSlots(std::string_view templ);
// Fills a template: the k-th "%s" takes inserts[k] (empty beyond them), "%%" gives "%", every
// other character (also any other "%" sequence) is copied as it stands. Inserts are never
// formatted themselves.
std::string FillTemplate(std::string_view templ, const std::vector<std::string>& inserts);

// The values of a record's parameter text "$1=a;$2=b;..." (parameters 1 to 9), split as the
// system's texts expect: the first value keeps its final ";" as a blank, the last loses it.
std::vector<std::string> SplitParameters(std::string_view text);

// The text of a fixed character field up to its first zero byte, never beyond the field.
std::string FieldText(const char* field, size_t width);

}  // namespace frvfaultlog
