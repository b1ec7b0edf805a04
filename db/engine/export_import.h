// Export (command 19) and import (inside load, command 25) of a served database as a directory
// of record text files with "file_info.txt", through the database library's utilities dbexp and
// dbimp, run as child processes in the transfer directory W/transfer/.
//
// The utilities are found in the directory named by the environment variable
// RECSTORE_UTILITY_DIR when it is set, else beside the engine library's directory in "../bin/"
// (the layout of the build and of an installation), else in the engine library's own
// directory; never through PATH.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "netdb/netdb.h"

constexpr const char* RECSTORE_FILE_INFO = "file_info.txt";
constexpr const char* RECSTORE_UTILITY_DIR_VARIABLE = "RECSTORE_UTILITY_DIR";
constexpr uint32_t RECSTORE_ADMIN_DIRECTORY_MISSING = 18;
constexpr uint32_t RECSTORE_ADMIN_SCHEMA_DIFFERS = 19;
constexpr uint32_t RECSTORE_ADMIN_IMPORT_TOO_LARGE = 20;

// What "file_info.txt" says: its 84-byte head, then one 16-byte entry per data or key file and
// one 40-byte entry per record type.
struct recstore_file_info {
  std::string database_name;   // "db" + tag
  uint8_t database_number = 0;
  std::string sw_version;      // "sw021003"
  std::string version_name;    // "db021003"
  std::string dictionary;      // "dbx.dbd"
  std::string collation;       // "vista.ctb"
  std::string import_spec;     // "dbx.imp"
  std::vector<std::string> files;
  std::vector<std::string> records;
};

// Export: the 208-byte block (status, database number, target directory). Returns a calloc'd
// 4,096-byte answer beginning with the block, its status 0 done, 13 failed (damaged database,
// no working path, a file that could not be staged or copied, the export utility missing or
// failing, a record file it did not write), 16 not a served database, 18 the target is no
// directory; null when memory runs out. *answer_length is 400.
uint8_t* recstore__cmd_export(const uint8_t* block, size_t size, uint32_t* answer_length);

// Writes `info` as `dir` + "file_info.txt". 0, or -1 when it cannot be written completely.
int recstore__write_file_info(const recstore_file_info& info, const std::string& dir);
// Reads `dir` + "file_info.txt": 0; -1 when it is missing or shorter than its head; -2 when its
// entries are cut short, bytes follow them, or a name is not NUL-terminated in its field.
int recstore__read_file_info(const std::string& dir, recstore_file_info* info);

// The number of a version name: the digits after its two-letter prefix, at most six
// ("db021003" gives 21003).
uint32_t recstore__version_of_name(const std::string& name);

// Where utility `program` ("dbexp", "dbimp") is; empty when it is nowhere it may be.
std::string recstore__utility_path(const char* program);
