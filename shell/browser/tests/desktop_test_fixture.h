// The desktop tests' common fixtures: the README's desktop home in a folder of the test's own,
// the hive files of that home as the registry's store and the Qt drawing host in scope, all
// undone after each test. What differs between suites is a parameter: a home set up for each
// test or copied from one the suite set up once, the release of the catalogue's system, the
// person's German desktop, the simulator of an online system.
//
// Each fixture is a template over the suite's own class (`Self`, whose `kName` names the test's
// folders) and its gtest base (::testing::Test or a TestWithParam), so that every suite has its
// own home and its own parameters.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "desktop_home.h"
#include "online_desktop.h"
#include "peers/telsim_process.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "ui/host.h"
#include "window_test_support.h"

namespace zlt::testing {

// The person's desktop speaks German while this lives (LANG and the process language read from
// it); the LANG found before is given back.
class GermanDesktop {
 public:
  GermanDesktop() {
    if (const char* lang = std::getenv("LANG")) saved_ = lang;
    ::setenv("LANG", "de_DE.UTF-8", 1);
    platform::set_process_language(std::nullopt);
  }
  ~GermanDesktop() {
    if (saved_)
      ::setenv("LANG", saved_->c_str(), 1);
    else
      ::unsetenv("LANG");
    platform::set_process_language(std::nullopt);
  }
  GermanDesktop(const GermanDesktop&) = delete;
  GermanDesktop& operator=(const GermanDesktop&) = delete;

 private:
  std::optional<std::string> saved_;
};

// The part every fixture below shares: the home's folder, the drawing host and its scope.
class DesktopParts {
 protected:
  // Starts drawing on the Qt host, the registry reading the hive files of this home.
  void start_drawing() {
    platform::registry::set_store(nullptr);
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
  }
  void stop_drawing() {
    scope_.reset();
    platform::registry::set_store(nullptr);
    german_.reset();
  }

  std::string home_, database_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
  std::optional<GermanDesktop> german_;
};

// Each test over a copy of the home the suite set up once (the README's set-up registers every
// module, in the machine's locale), the person's desktop German. `prepare_home` runs on the copy
// before the drawing starts (the release of the catalogue's system, say).
template <class Self, class Base = ::testing::Test>
class CopiedDesktopTest : public Base, protected DesktopParts {
 protected:
  static void SetUpTestSuite() {
    start_offscreen_application();
    made_.make((std::string(Self::kName) + "-made").c_str());
  }
  static void TearDownTestSuite() { made_.remove(); }

  void SetUp() override {
    ASSERT_FALSE(made_.path().empty());
    ASSERT_TRUE(std::filesystem::exists(tessavo_folder(made_.path()) + "/ZLT/systems.xml")) << "the suite's set-up made no catalogue";
    home_ = platform::make_temp_dir(Self::kName);
    ASSERT_FALSE(home_.empty());
    use_copy_of_desktop_home(made_.path(), home_);
    prepare_home();
    if (this->HasFatalFailure()) return;
    german_.emplace();
    start_drawing();
  }
  void TearDown() override {
    stop_drawing();
    if (!home_.empty()) platform::remove_tree(home_);
  }
  virtual void prepare_home() {}

  static inline SuiteDesktopHome made_;
};

// Each test over a home of its own, set up as scripts/run desktop does after building;
// `prepare_home` runs on it before the drawing starts (`use_release` for the catalogue's system
// in another release). When `german()` says so, the person's desktop speaks German once the
// set-up, which registers in the machine's locale (C.UTF-8), is done.
template <class Self, class Base = ::testing::Test>
class FreshDesktopTest : public Base, protected DesktopParts {
 protected:
  static void SetUpTestSuite() { start_offscreen_application(); }

  void SetUp() override {
    home_ = platform::make_temp_dir(Self::kName);
    ASSERT_FALSE(home_.empty());
    if (german()) {
      german_.emplace();  // keeps the LANG found, given back after the test
      set_lang("C.UTF-8");
    }
    set_up_desktop_home(home_);
    if (this->HasFatalFailure()) return;
    platform::registry::set_store(nullptr);  // the hive files the set-up wrote
    prepare_home();
    if (this->HasFatalFailure()) return;
    if (german()) set_lang("de_DE.UTF-8");
    start_drawing();
  }
  void TearDown() override {
    stop_drawing();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "OSTIVA_MODULE_DIR", "OSTIVA_DATA_DIR"})
      ::unsetenv(name);
    if (!home_.empty()) platform::remove_tree(home_);
  }
  virtual void prepare_home() {}
  virtual bool german() const { return false; }
  // The catalogue's system in release `major`.`minor`; database_ its database folder.
  void use_release(unsigned major, unsigned minor) { set_system_release(home_, major, minor, database_); }

 private:
  static void set_lang(const char* lang) {
    ::setenv("LANG", lang, 1);
    platform::set_process_language(std::nullopt);
  }
};

// Each test over a home of its own whose catalogue's systems are reached through the
// connection manager, with the telephone system simulator of the test (release 6.2) started.
template <class Self, class Base = ::testing::Test>
class OnlineDesktopTest : public Base, protected DesktopParts {
 protected:
  static void SetUpTestSuite() { start_offscreen_application(); }

  void SetUp() override {
    home_ = platform::make_temp_dir(Self::kName);
    ASSERT_FALSE(home_.empty());
    set_up_desktop_home(home_);
    if (this->HasFatalFailure()) return;
    use_connection_manager_of(home_);
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
    start_simulator(simulator_, home_);
  }
  void TearDown() override {
    scope_.reset();
    end_online_road(home_, simulator_);
    remove_desktop_home(home_);
  }

  peers::TelsimProcess simulator_;
};

}  // namespace zlt::testing
