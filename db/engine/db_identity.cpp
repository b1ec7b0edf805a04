// The engine's software version and what it knows of the databases it serves: tags, version
// names, file and record lists (from the descriptor table) and their built-in files.
#include <cstdio>

#include "admin.h"
#include "admin_test_support.h"
#include "descriptors.h"

namespace {

uint32_t g_sw_override = 0;  // tests: pretend to be another software version

// Built-in file numbers.
enum { kDbmDbd = 1, kDbxDbd = 2, kDbxImp = 3, kVistaCtb = 4, kDbworkDbd = 5 };

std::string six_digits(const char* prefix, uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%06u", prefix, id % 1000000u);
  return text;
}

bool write_file(int number, const std::string& path) {
  return recstore__write_embedded_file(number, path.c_str()) == 0;
}

}  // namespace

void recstore__set_sw_version_for_tests(uint32_t id) { g_sw_override = id; }

uint32_t recstore__sw_version_id() { return g_sw_override ? g_sw_override : RECSTORE_SOFTWARE_VERSION; }

std::string recstore__sw_version_name() { return six_digits("sw", recstore__sw_version_id()); }

char recstore__db_tag(int a) { return recstore__descriptor(a)->name[0]; }

std::string recstore__db_name(int a) { return std::string("db") + recstore__db_tag(a); }

std::string recstore__db_path(int a) { return std::string("/db") + recstore__db_tag(a); }

uint32_t recstore__db_version_id(int a) {
  if (a != 0 && g_sw_override) return g_sw_override;
  return recstore__descriptor(a)->version_id;
}

std::string recstore__db_version_name(int a) {
  if (a != 0 && g_sw_override) return six_digits("db", g_sw_override);
  return recstore__descriptor(a)->name + 1;
}

std::vector<std::string> recstore__db_files(int a) {
  const recstore_descriptor* d = recstore__descriptor(a);
  std::vector<std::string> files;
  for (uint32_t i = 0; i < d->file_count; ++i) files.emplace_back(d->files[i]);
  return files;
}

std::vector<std::string> recstore__db_records(int a) {
  const recstore_descriptor* d = recstore__descriptor(a);
  std::vector<std::string> records;
  for (uint32_t i = 0; i < d->record_count; ++i) records.emplace_back(d->records[i]);
  return records;
}

int recstore__write_builtin_files(int a, const std::string& dir, bool with_import_spec) {
  bool ok = true;
  if (a == 0) {
    ok = write_file(kDbmDbd, dir + "dbm.dbd");
  } else {
    ok = write_file(kDbxDbd, dir + recstore__db_name(a) + ".dbd");
    if (with_import_spec) ok = write_file(kDbxImp, dir + recstore__db_name(a) + ".imp") && ok;
  }
  ok = write_file(kVistaCtb, dir + "vista.ctb") && ok;
  ok = write_file(kDbworkDbd, dir + "dbwork.dbd") && ok;
  return ok ? 0 : -1;
}

int recstore__read_db_dictionary(int a, const std::string& dir) {
  return recstore__read_dictionary((dir + recstore__db_name(a) + ".dbd").c_str(), a) == 0 ? 0 : -1;
}
