// Reads a compiled dictionary's file names and record type names into a database descriptor.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "descriptors.h"
#include "platform/bytes.h"

namespace {

constexpr size_t HEADER_SIZE = 22;  // magic (6), page size (2), seven counts (14)
constexpr size_t FILE_ENTRY_SIZE = 60;
constexpr size_t TABLE_ENTRY_SIZES[6] = {12, 20, 12, 8, 4, 8};  // records .. key components

bool read_file(const char* path, std::vector<unsigned char>* bytes) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  unsigned char buffer[4096];
  bool ok = true;
  for (;;) {
    size_t n = std::fread(buffer, 1, sizeof buffer, file);
    bytes->insert(bytes->end(), buffer, buffer + n);
    if (n < sizeof buffer) {
      ok = std::ferror(file) == 0;
      break;
    }
  }
  std::fclose(file);
  return ok;
}

bool is_space(unsigned char c) { return std::isspace(c) != 0; }

// The record list entry of a record type name: the name with ".txt" appended, lowered, with
// its first 13 bytes replaced by the 12-character text-file name formed from the characters at
// positions 2 and 4 to 10 ("DBX__R00101_ANLAGE_SERVICE" gives "x_r00101.txt"; a two-letter
// prefix, positions 2 to 9: "DB__R00000_NOTIFY_INSTANCE" gives "__r00000.txt").
void make_record_entry(const std::string& word, char* entry) {
  std::memset(entry, 0, RECSTORE_RECORD_NAME_SIZE);
  std::memcpy(entry, word.data(), word.size());
  std::memcpy(entry + word.size(), ".txt", 4);
  for (size_t i = 0; i < RECSTORE_RECORD_NAME_SIZE; ++i) {
    entry[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(entry[i])));
  }
  char short_name[RECSTORE_FILE_NAME_SIZE] = {};
  static const int positions[8] = {2, 4, 5, 6, 7, 8, 9, 10};
  // The change-notification records have a two-letter prefix ("DB__R00000_..."): their text
  // files are "__r" + the five digits, as the import description and the export name them.
  static const int short_prefix_positions[8] = {2, 3, 4, 5, 6, 7, 8, 9};
  const bool short_prefix = entry[2] == '_' && entry[3] == '_';
  for (int i = 0; i < 8; ++i) short_name[i] = entry[(short_prefix ? short_prefix_positions : positions)[i]];
  std::memcpy(short_name + 8, ".txt", 4);
  std::memcpy(entry, short_name, RECSTORE_FILE_NAME_SIZE);
}

}  // namespace

int recstore__read_dictionary(const char* path, int database_number) {
  if (path == nullptr || database_number < 0) return -1;
  recstore_descriptor* descriptor = recstore__descriptor(static_cast<uint32_t>(database_number));
  if (descriptor == nullptr) return -1;

  std::vector<unsigned char> bytes;
  if (!read_file(path, &bytes)) return -1;
  if (bytes.size() < HEADER_SIZE) return -1;
  uint16_t counts[7];
  for (int i = 0; i < 7; ++i) counts[i] = platform::get_u16(bytes.data(), 8 + 2 * i);
  const size_t file_count = counts[0];
  const size_t record_count = counts[1];
  // The lists have fixed room; a dictionary that lists more is refused.
  if (file_count > RECSTORE_DESCRIPTOR_FILES || record_count > RECSTORE_DESCRIPTOR_RECORDS) return -1;

  // Everything is collected first, so that a refused dictionary leaves the descriptor as it was.
  char files[RECSTORE_DESCRIPTOR_FILES][RECSTORE_FILE_NAME_SIZE] = {};
  size_t at = HEADER_SIZE;
  for (size_t i = 0; i < file_count; ++i, at += FILE_ENTRY_SIZE) {
    if (bytes.size() < at + FILE_ENTRY_SIZE) return -1;
    const char* name = reinterpret_cast<const char*>(bytes.data() + at);
    size_t length = strnlen(name, FILE_ENTRY_SIZE);
    if (length >= RECSTORE_FILE_NAME_SIZE) return -1;
    std::memcpy(files[i], name, length);
  }
  for (int t = 0; t < 6; ++t) at += TABLE_ENTRY_SIZES[t] * counts[1 + t];
  if (bytes.size() < at) return -1;

  std::vector<std::string> words;
  while (words.size() < record_count) {
    while (at < bytes.size() && is_space(bytes[at])) ++at;
    size_t start = at;
    while (at < bytes.size() && !is_space(bytes[at]) && bytes[at] != 0) ++at;
    if (at == start) return -1;  // the name list ends before the last record type
    words.emplace_back(reinterpret_cast<const char*>(bytes.data() + start), at - start);
    if (words.back().size() + 4 >= RECSTORE_RECORD_NAME_SIZE) return -1;  // no room for ".txt"
  }

  std::memcpy(descriptor->files, files, sizeof files);
  for (size_t i = 0; i < record_count; ++i) make_record_entry(words[i], descriptor->records[i]);
  descriptor->file_count = static_cast<uint32_t>(file_count);
  descriptor->record_count = static_cast<uint32_t>(record_count);
  return 0;
}
