// The monthly event files of FrvEventLog: record layout, file names and reading back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frvjournal {

// One record, little-endian, no padding:
//   0 u32 total length   4 u32 time written (s since 1970 UTC)   8 u32 event id
//  12 u16 event type    14 u16 number of texts n
//  16 computer name, user name and n texts, each UTF-16 and zero-terminated.
struct EventRecord {
  uint32_t time = 0;
  uint32_t id = 0;
  uint16_t type = 0;
  std::u16string computer;
  std::u16string user;
  std::vector<std::u16string> texts;
};

// The bytes of `r` in the file layout.
std::vector<uint8_t> encode_record(const EventRecord& r);

// Splits a whole file into records. False when a record is cut short or its length word or
// strings do not fit (the length word is never trusted beyond the data).
bool decode_records(const std::vector<uint8_t>& file, std::vector<EventRecord>* out);

// "zlt-YYMM.evl" of the UTC month of `time`.
std::string event_file_name(uint32_t time);

// The log folder <app data>/Halbrick/Tessavo/Log; `create` makes missing folders.
// False when the application-data folder is unknown or a folder cannot be made.
bool log_folder(bool create, std::string* out);

}  // namespace frvjournal
