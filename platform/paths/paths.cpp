/*
 * Finds the user's and the installation's folders from environment variables, and makes or removes
 * directories. Each lookup reads the environment again, and an empty variable counts as unset.
 * Per-user folders fall back to a path below HOME and throw without it; installation folders fall
 * back to paths fixed at build time. The lookups neither create nor check the folder they name.
 */
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

#ifndef OSTIVA_INSTALL_DATA_DIR
#define OSTIVA_INSTALL_DATA_DIR "/usr/local/share/ostiva"
#endif
#ifndef OSTIVA_INSTALL_MODULE_DIR
#define OSTIVA_INSTALL_MODULE_DIR "/usr/local/lib/ostiva"
#endif

namespace platform {
namespace {

std::string from_env_or_home(const char* var, const char* below_home) {
  const char* v = std::getenv(var);
  if (v && *v) return v;
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw std::runtime_error(std::string("neither ") + var + " nor HOME is set");
  return std::string(home) + below_home;
}

}  // namespace

std::string app_data_dir() { return from_env_or_home("XDG_DATA_HOME", "/.local/share"); }

std::string config_dir() { return from_env_or_home("XDG_CONFIG_HOME", "/.config"); }

std::string state_dir() { return from_env_or_home("XDG_STATE_HOME", "/.local/state"); }

std::string install_data_dir() {
  const char* d = std::getenv("OSTIVA_DATA_DIR");
  return d && *d ? d : OSTIVA_INSTALL_DATA_DIR;
}

std::string install_module_dir() {
  const char* d = std::getenv("OSTIVA_MODULE_DIR");
  return d && *d ? d : OSTIVA_INSTALL_MODULE_DIR;
}

bool make_directories(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // The answer comes from this check, not from create_directories: a directory that was already
  // there is a success, a plain file in its place is not.
  return std::filesystem::is_directory(path, ec);
}

std::string make_temp_dir(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  // mkdtemp overwrites the six X characters in place, so it needs a writable, terminated buffer.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary directory");
  return buf.data();
}

bool remove_tree(const std::string& path) {
  // std::filesystem::remove_all does not follow symbolic links; it removes the link itself.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return !ec;
}

}  // namespace platform
