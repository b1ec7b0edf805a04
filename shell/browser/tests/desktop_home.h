// A new user's home with the desktop as the README sets it up: the data, configuration and
// runtime folders, then what `scripts/run desktop` runs after building (the catalogue, its
// offline systems and the registered modules), and this process's module and data folders.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/language.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"

namespace zlt::testing {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The data folder of the catalogue and the offline systems below `home`.
inline std::string tessavo_folder(const std::string& home) { return home + "/data/Halbrick/Tessavo"; }

// Fails the test (fatally) when the set-up fails, with its log.
inline void set_up_desktop_home(const std::string& home) {
  for (const char* dir : {"/data", "/config", "/run"}) std::filesystem::create_directories(home + dir);
  ::chmod((home + "/run").c_str(), 0700);
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
  const std::string command = "bash -c 'source \"" SOURCE_DIR "/scripts/desktop-setup.sh\" && desktop_setup \"" BUILD_DIR
                              "\"' >\"" + home + "/setup.log\" 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_file(home + "/setup.log");
  ::setenv("OSTIVA_MODULE_DIR", BUILD_DIR "/lib", 1);
  ::setenv("OSTIVA_DATA_DIR", (tessavo_folder(home) + "/desktop").c_str(), 1);
}

// Points this process's data, configuration, runtime and module-data folders at `home`, made a
// copy of `made` (a home set up once by set_up_desktop_home), so that each test of a suite starts
// from the same new desktop without registering every module again.
inline void use_copy_of_desktop_home(const std::string& made, const std::string& home) {
  std::filesystem::copy(made, home, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
  ::setenv("OSTIVA_DATA_DIR", (tessavo_folder(home) + "/desktop").c_str(), 1);
}

// Makes the catalogue's one offline system below `home` (release 6.2 as the set-up writes it) a
// system of release `major`.`minor` and gives its database folder; fails the test (fatally) when
// the catalogue holds no such system.
inline void set_system_release(const std::string& home, unsigned major, unsigned minor, std::string& database) {
  const std::string path = tessavo_folder(home) + "/ZLT/systems.xml";
  std::string store = read_file(path);
  const std::string head = "<system id=\"_";
  const size_t at = store.find(head);
  ASSERT_NE(at, std::string::npos) << store;
  database = tessavo_folder(home) + "/{" + store.substr(at + head.size(), 36) + "}";
  const std::string release = "<major>6</major><minor>2</minor>";
  const size_t version = store.find(release);
  ASSERT_NE(version, std::string::npos) << store;
  store.replace(version, release.size(),
                "<major>" + std::to_string(major) + "</major><minor>" + std::to_string(minor) + "</minor>");
  std::ofstream(path) << store;
}

// A desktop home made once for a test suite by the README's set-up (which registers every module,
// in the machine's locale), so that each test starts from a copy of it; remove() puts back the
// locale and the folders the suite changed.
class SuiteDesktopHome {
 public:
  void make(const char* prefix) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "C.UTF-8", 1);
    path_ = platform::make_temp_dir(prefix);
    if (!path_.empty()) set_up_desktop_home(path_);
  }
  void remove() {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "OSTIVA_MODULE_DIR", "OSTIVA_DATA_DIR"})
      ::unsetenv(name);
    // A module writes what it keeps for the user back when it unloads, at the process's end: into
    // a store of the suite's own, not the hive in the user's home.
    platform::registry::set_store(platform::registry::make_memory_store());
    ::unsetenv("LANG");
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    saved_.clear();
    platform::set_process_language(std::nullopt);
    if (!path_.empty()) platform::remove_tree(path_);
    path_.clear();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace zlt::testing
