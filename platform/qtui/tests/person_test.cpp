// The set-up of a program drawn for a person: the registrations and modules a start from a shell
// finds (run in a copy of a small program placed in a build tree of the test's own), and the
// drawing host it installs for the run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/paths.h"
#include "qtui/person.h"
#include "qtui/qt_host.h"
#include "testing/bounded_wait.h"
#include "ui/host.h"

namespace {

namespace fs = std::filesystem;

// root/tree is a build tree with the probe as one of its programs (tree/bin), root/data the
// user's data folder (XDG_DATA_HOME) and root/elsewhere the working folder of the shell it is
// started from.
class UsersRegistrations : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = platform::make_temp_dir("person");
    tree_ = root_ + "/tree";
    desktop_ = root_ + "/data/Halbrick/Tessavo/desktop";
    for (const std::string& d : {tree_ + "/bin", tree_ + "/lib", desktop_, root_ + "/elsewhere"})
      fs::create_directories(d);
    fs::copy_file(PERSON_PROBE_PATH, tree_ + "/bin/person_probe");
    fs::permissions(tree_ + "/bin/person_probe", fs::perms::owner_all);
  }
  void TearDown() override { platform::remove_tree(root_); }

  // The probe's output, started from root/elsewhere with OSTIVA_DATA_DIR and OSTIVA_MODULE_DIR
  // as given (nullopt: unset).
  std::string run(const std::optional<std::string>& data_dir, const std::optional<std::string>& module_dir) const {
    const std::string probe = tree_ + "/bin/person_probe";
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      ::close(out[0]);
      if (::chdir((root_ + "/elsewhere").c_str()) != 0) ::_exit(126);
      ::setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
      data_dir ? ::setenv("OSTIVA_DATA_DIR", data_dir->c_str(), 1) : ::unsetenv("OSTIVA_DATA_DIR");
      module_dir ? ::setenv("OSTIVA_MODULE_DIR", module_dir->c_str(), 1) : ::unsetenv("OSTIVA_MODULE_DIR");
      ::execl(probe.c_str(), probe.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    testing_wait::ChildEnd end = testing_wait::collect_child(pid, out[0]);
    if (!end.ended) return end.output + "(the probe did not end within the bound)";
    if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) end.output += "(the probe failed)";
    return end.output;
  }

  std::string root_, tree_, desktop_;
};

TEST_F(UsersRegistrations, AreFoundFromTheProgramsOwnPathWhateverTheWorkingFolder) {
  ::unsetenv("OSTIVA_DATA_DIR");
  if (fs::exists(platform::install_data_dir() + "/hkcr.reg"))
    GTEST_SKIP() << "an installation's registrations are in " << platform::install_data_dir();
  const std::string unset_data = "OSTIVA_DATA_DIR unset\n";
  const std::string unset_modules = "OSTIVA_MODULE_DIR unset\n";
  const std::string users_data = "OSTIVA_DATA_DIR=" + desktop_ + "\n";
  // What desktop/hkcr.reg in the user's data folder is.
  enum Registrations { None,
                       File,
                       Folder };
  struct Case {
    const char* what;
    Registrations registrations;
    bool modules_list;   // tree/desktop_modules.txt, which scripts/run desktop writes
    std::optional<std::string> data_dir, module_dir;
    std::string expected;
  };
  const Case cases[] = {
      {"a build tree's program loads the tree's modules", File, true, {}, {}, users_data + "OSTIVA_MODULE_DIR=" + tree_ + "/lib\n"},
      {"a program outside a build tree keeps the installed modules", File, false, {}, {}, users_data + unset_modules},
      {"a module folder named at the start is kept", File, true, {}, "/chosen/modules", users_data + "OSTIVA_MODULE_DIR=/chosen/modules\n"},
      {"a data folder without registrations is not taken", None, true, {}, {}, unset_data + unset_modules},
      {"a folder where the registrations would be is not taken", Folder, true, {}, {}, unset_data + unset_modules},
      {"a data folder named at the start is kept", File, true, "/chosen/data", {}, "OSTIVA_DATA_DIR=/chosen/data\n" + unset_modules},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(desktop_ + "/hkcr.reg");
    fs::remove(tree_ + "/desktop_modules.txt");
    if (c.registrations == File) std::ofstream(desktop_ + "/hkcr.reg") << "REGEDIT4\n";
    if (c.registrations == Folder) fs::create_directory(desktop_ + "/hkcr.reg");
    if (c.modules_list) std::ofstream(tree_ + "/desktop_modules.txt") << "frvtools\n";
    EXPECT_EQ(run(c.data_dir, c.module_dir), c.expected);
  }
}

// Qt's application made for the test's own display (offscreen unless one is chosen).
struct Start {
  Start() { ::setenv("QT_QPA_PLATFORM", "offscreen", 0); }
  int argc = 1;
  char name[12] = "person_test";
  char* argv[2] = {name, nullptr};
};

TEST(PersonsWindows, APersonsRunDrawsThroughQtAndAnUnattendedOneAnswersEveryModal) {
  Start start;
  {
    platform::qtui::PersonsWindows windows(start.argc, start.argv);
    auto* qt = dynamic_cast<platform::qtui::QtHost*>(&platform::ui::host());
    ASSERT_NE(qt, nullptr) << "a person's run does not draw through the Qt host";
    EXPECT_EQ(dynamic_cast<platform::qtui::ScreenshotHost*>(qt), nullptr)
        << "a person's run answers the modals itself";
    EXPECT_EQ(windows.unattended(), nullptr);
  }
  EXPECT_EQ(dynamic_cast<platform::qtui::QtHost*>(&platform::ui::host()), nullptr)
      << "the Qt host stays installed after the run";
  {
    platform::qtui::PersonsWindows windows(start.argc, start.argv, true);
    auto* shots = dynamic_cast<platform::qtui::ScreenshotHost*>(&platform::ui::host());
    ASSERT_NE(shots, nullptr) << "an unattended run does not install the host that answers every modal";
    EXPECT_EQ(windows.unattended(), shots);
  }
}

// The open descriptors of this process.
size_t open_descriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// The display is tried with a connection of its own, which is closed again: the program keeps no
// second connection to the X server for its whole run. Where a display is named (the X-server
// run of these tests).
TEST(PersonsDisplay, TheDisplayTriedAnswersAndItsConnectionIsClosedAgain) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under Xvfb)";
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string chosen = platform ? platform : "";
  ::unsetenv("QT_QPA_PLATFORM");
  const size_t before = open_descriptors();
  EXPECT_EQ(platform::qtui::find_display("person_test", "no other way"), platform::qtui::Display::Opens);
  EXPECT_EQ(open_descriptors(), before) << "the connection that tried the display stays open";
  if (platform) ::setenv("QT_QPA_PLATFORM", chosen.c_str(), 1);
}

}  // namespace
