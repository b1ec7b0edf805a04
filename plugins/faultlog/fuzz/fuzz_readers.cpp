// Fuzz target: bytes from the telephone system's file system through the two local readers. The
// first byte chooses the reader: even bytes the error log, odd ones the text table. Checks what
// the listing relies on: never more records than the log's slots allow, fields within their
// limits, parameter numbers of one digit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "logfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool log = (data[0] & 1) == 0;
  if (log) {
    frvfaultlog::ErrorLogReader reader;
    reader.Open(std::vector<uint8_t>(data + 1, data + size));
    std::vector<vs_errormsginfo_t> records;
    uint32_t total = 0;
    for (uint32_t n; (n = reader.ReadBatch(20, records)) != 0;) {
      total += n;
      if (total > reader.capacity() || total > (size - 1) / frvfaultlog::kLogRecordBytes) std::abort();
    }
    for (const vs_errormsginfo_t& r : records)
      if (r.prozess[31] != '\0' || r.modul[31] != '\0') std::abort();
    return 0;
  }
  frvfaultlog::TextTable table;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  frvfaultlog::ParseTextTable(text, table, (data[0] & 2) != 0);
  if (table.rows.size() != frvfaultlog::kTextRows) std::abort();
  for (const frvfaultlog::TextRow& row : table.rows) {
    for (const std::string& c : row.columns)
      if (c.size() > frvfaultlog::kFieldChars + 1) std::abort();
    for (int p : row.params)
      if (p < 0 || p > 9) std::abort();
    (void)frvfaultlog::FillTemplate(row.columns[0], frvfaultlog::SplitParameters(row.columns[1]));
  }
  return 0;
}
