// A test's own copy of a suite's desktop home (SuiteDesktopHome), in German, its offline system
// of the release asked for, drawn by the Qt host: start() in SetUp, stop() in TearDown.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "desktop_home.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "ui/host.h"

namespace zlt::testing {

class GermanDesktopCopy {
 public:
  // Copies `made` into a new temporary home named by `prefix`; a fatal failure when it cannot.
  void start(const SuiteDesktopHome& made, const char* prefix, unsigned major, unsigned minor) {
    ASSERT_FALSE(made.path().empty());
    home_ = platform::make_temp_dir(prefix);
    ASSERT_FALSE(home_.empty());
    use_copy_of_desktop_home(made.path(), home_);
    set_system_release(home_, major, minor, database_);
    if (::testing::Test::HasFatalFailure()) return;
    platform::registry::set_store(nullptr);  // the hive files of this home
    ::setenv("LANG", "de_DE.UTF-8", 1);      // the person's desktop speaks German
    platform::set_process_language(std::nullopt);
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
  }
  // Puts back the host, the hives and the language, and removes the copy.
  void stop() {
    scope_.reset();
    platform::registry::set_store(nullptr);
    ::setenv("LANG", "C.UTF-8", 1);
    platform::set_process_language(std::nullopt);
    if (!home_.empty()) platform::remove_tree(home_);
    home_.clear();
  }
  const std::string& home() const { return home_; }
  // The offline system's configuration database folder.
  const std::string& database() const { return database_; }

 private:
  std::string home_, database_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
};

}  // namespace zlt::testing
