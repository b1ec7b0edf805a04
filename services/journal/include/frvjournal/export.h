// The XML document of an event export:
//   <?xml version="1.0" encoding="UTF-16"?>
//   <zlt:zlt xmlns:zlt=".../zlt/" xmlns:zltlog=".../zlt/zltlog/"><zltlog:zltlog>
//     <zltlog:Record> ComputerName UserName TimeWritten EventID EventType [Message] </zltlog:Record> ...
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace frvjournal {

// The two namespace URIs of the document (settings of the library; the first must stay equal
// to the one of other documents that start the same way).
inline constexpr const char* kZltNamespace = "http://www.halbrick.de/zlt/";
inline constexpr const char* kZltLogNamespace = "http://www.halbrick.de/zlt/zltlog/";

class ExportDocument {
 public:
  ExportDocument();
  ~ExportDocument();
  ExportDocument(const ExportDocument&) = delete;
  ExportDocument& operator=(const ExportDocument&) = delete;

  // Appends one record element; texts are UTF-8. The message element is formed from the event
  // id's message text with `texts` as inserts and left out when none results.
  void add_record(uint32_t type, uint32_t id, uint32_t time, const std::string& computer, const std::string& user,
                  const std::vector<std::string>& texts);

  // Saves the document as UTF-16 to `path` (written beside it first, then renamed into place,
  // so a failed save leaves no partial file). False on failure.
  bool save(const std::string& path);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace frvjournal
