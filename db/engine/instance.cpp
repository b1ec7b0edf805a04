#include "instance.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "descriptors.h"
#include "platform/handles.h"
#include "recstore/test_support.h"

namespace {

recstore_instance g_instances[RECSTORE_INSTANCES];
char g_path[RECSTORE_PATH_SIZE];         // forward-slash form
char g_path_native[RECSTORE_PATH_SIZE];  // native form
bool g_initialised = false;

void init_tables() {
  for (auto& inst : g_instances) {
    for (uint32_t db = 0; db < 2; ++db) {
      recstore_connection& c = inst.connections[db];
      std::memset(&c, 0, sizeof c);
      std::strcpy(c.name, db == 0 ? "dbm" : "dbx");
      c.database_number = db;
      c.start_flag = 255;
    }
  }
  g_path[0] = g_path_native[0] = '\0';
  g_initialised = true;
}

void ensure_initialised() {
  if (!g_initialised) init_tables();
}

}  // namespace

recstore_instance* recstore__instance(int index) {
  ensure_initialised();
  return (index >= 0 && index < RECSTORE_INSTANCES) ? &g_instances[index] : nullptr;
}

recstore_connection* recstore__connection(uint32_t database_number) {
  ensure_initialised();
  if (database_number > 1) return nullptr;
  recstore_connection* c = &g_instances[1].connections[database_number];
  if (c->handle == 0) c->handle = platform::handle_register(c, sizeof *c, platform::HandleKind::Connection);
  return c;
}

recstore_connection* recstore__connection_of_handle(uint32_t handle) {
  return static_cast<recstore_connection*>(platform::handle_resolve(handle, platform::HandleKind::Connection));
}

void recstore__to_forward_slashes(char* path) {
  for (char* p = path; *p; ++p)
    if (*p == '\\') *p = '/';
}

const char* recstore__set_working_path(const char* path) {
  ensure_initialised();
  if (!path || std::strlen(path) >= RECSTORE_PATH_SIZE) return nullptr;

  // Native form: the path as given; forward-slash form: with a separator appended when missing,
  // backslashes turned into slashes. Then one trailing separator comes off each.
  std::strcpy(g_path_native, path);
  char slash_form[RECSTORE_PATH_SIZE + 1];
  std::strcpy(slash_form, path);
  size_t n = std::strlen(slash_form);
  if (n == 0 || slash_form[n - 1] != '\\') std::strcat(slash_form, "\\");
  recstore__to_forward_slashes(slash_form);
  n = std::strlen(slash_form);
  if (n > 0 && slash_form[n - 1] == '/') slash_form[--n] = '\0';
  std::memcpy(g_path, slash_form, n + 1);
  size_t m = std::strlen(g_path_native);
  if (m > 0 && g_path_native[m - 1] == '\\') g_path_native[m - 1] = '\0';

  // The path counts as accepted only when it can be entered as a directory. Entering it is
  // not needed to test that; the process's current directory stays untouched.
  struct stat st;
  if (stat(g_path_native, &st) != 0 || !S_ISDIR(st.st_mode) || access(g_path_native, X_OK) != 0) return nullptr;
  return path;
}

const char* recstore__working_path() {
  ensure_initialised();
  return g_path;
}

const char* recstore__working_path_native() {
  ensure_initialised();
  return g_path_native;
}

void recstore__reset_for_tests() {
  for (auto& inst : g_instances)
    for (auto& c : inst.connections)
      if (c.handle) platform::handle_release(c.handle);
  init_tables();
  recstore__reset_descriptors();
  recstore__write_faults_off_for_tests();
}
