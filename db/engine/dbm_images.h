// Data images of the management database's records, laid out as its built-in dictionary
// dbm.dbd defines them (record, field and set constants come from the generated dbm_schema.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dbm_schema.h"

// Pending work of a served database (REVISE_NOTE).
enum : int32_t {
  RECSTORE_NOTE_NONE = 0,
  RECSTORE_NOTE_NEW_VERSION = 1,
  RECSTORE_NOTE_REINSTATED = 3,
};

struct dbm_recstore_image {
  int32_t recstore_id;
  char working_path[170];
};

struct dbm_supported_db_image {
  int32_t recstore_id;
  int32_t db_id;
  char db_path[5];
  int32_t revise_note;
  int32_t win32proc;
  int32_t opened;
};

struct dbm_sw_version_image {
  int32_t version_id;
  char version[12];
  char label[12];
};

struct dbm_db_version_image {
  int32_t version_id;
  int32_t db_id;
  char version[12];
  char db_path[5];
  int32_t backup_counter;
  int32_t no_of_files;
  int32_t no_of_records;
};

struct dbm_db_backup_image {
  char backup_path[10];
  int32_t counter;
  char date[9];
  char time[6];
};

struct dbm_db_files_image {
  char file_name[14];
};

struct dbm_db_record_image {
  char record_name[40];
};

struct dbm_sw_image {
  int32_t version_id;
};

// Compound key values: (RECSTORE_ID, DB_ID) and (VERSION_ID, DB_ID).
struct dbm_pair_key {
  int32_t first;
  int32_t second;
};

static_assert(sizeof(dbm_recstore_image) == DBM__R00101_RECSTORE_SIZE);
static_assert(offsetof(dbm_supported_db_image, revise_note) == DBM__A00201_REVISE_NOTE_OFFSET &&
              offsetof(dbm_supported_db_image, opened) == DBM__A00201_OPENED_OFFSET &&
              sizeof(dbm_supported_db_image) == DBM__R00201_SUPPORTED_DB_SIZE);
static_assert(sizeof(dbm_sw_version_image) == DBM__R00301_SW_VERSION_SIZE);
static_assert(offsetof(dbm_db_version_image, db_path) == DBM__A00401_DB_PATH_OFFSET &&
              offsetof(dbm_db_version_image, backup_counter) == DBM__A00401_BACKUP_COUNTER_OFFSET &&
              sizeof(dbm_db_version_image) == DBM__R00401_DB_VERSION_SIZE);
static_assert(offsetof(dbm_db_backup_image, counter) == DBM__A00501_COUNTER_OFFSET &&
              offsetof(dbm_db_backup_image, time) == DBM__A00501_TIME_OFFSET &&
              sizeof(dbm_db_backup_image) == DBM__R00501_DB_BACKUP_SIZE);
static_assert(sizeof(dbm_pair_key) == DBM__C00201_SUPPORTED_DB_LENGTH);
