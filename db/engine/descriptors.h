// Database descriptors of the served databases and the engine's built-in files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dbx_schema.h"

constexpr int RECSTORE_DATABASES = 2;
constexpr int RECSTORE_DESCRIPTOR_FILES = 60;       // room of a descriptor's file list
constexpr size_t RECSTORE_FILE_NAME_SIZE = 13;      // one file list entry, NUL included
constexpr int RECSTORE_DESCRIPTOR_RECORDS = DBX_RECORD_COUNT;  // every record type of the schema
constexpr size_t RECSTORE_RECORD_NAME_SIZE = 40;    // one record list entry

// One served database: 0 the management database "dbm", 1 the configuration database "dbx".
// The name's first character is the database's tag, the rest the name of the database version
// this engine creates for it.
struct recstore_descriptor {
  uint32_t database_number;
  char name[12];
  uint32_t version_id;
  uint32_t file_count;    // entries of `files` in use
  uint32_t record_count;  // entries of `records` in use
  char files[RECSTORE_DESCRIPTOR_FILES][RECSTORE_FILE_NAME_SIZE];
  char records[RECSTORE_DESCRIPTOR_RECORDS][RECSTORE_RECORD_NAME_SIZE];
};

// The descriptor of `database_number`, or null for a number other than 0 and 1.
recstore_descriptor* recstore__descriptor(uint32_t database_number);

// Returns both descriptors to their built-in contents (dbx's lists empty until the dictionary
// reader fills them).
void recstore__reset_descriptors();

// Writes built-in file `number` (1 dbm.dbd, 2 dbx.dbd, 3 dbx.imp, 4 vista.ctb, 5 dbwork.dbd)
// to `path`, creating it or truncating it. Returns 0 written, 1 unknown number (no file is
// created), 2 the file could not be created, 3 a write failed.
int recstore__write_embedded_file(int number, const char* path);

// Reads the compiled dictionary at `path` and fills the file and record lists of descriptor
// `database_number` with its file names and the text-file names of its record types. Returns 0,
// or -1 (descriptor untouched) when the file cannot be opened or read, is cut short, names a
// file that does not fit a file list entry, or holds more files or record types than the lists
// have room for, or when the number names no descriptor.
int recstore__read_dictionary(const char* path, int database_number);
