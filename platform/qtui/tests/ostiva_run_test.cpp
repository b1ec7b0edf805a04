// ostiva-run as the file types' verbs start it: the module only from the module directory, the
// export only the module's own, the file handed over whole, and the entry point called only where
// a display can show what it asks a person; without one the run says why and fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string output;
};

// root/modules is the module directory with the test module (also below sub/), a module without
// the entry point and a link to a copy outside.
class OstivaRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = platform::make_temp_dir("ostiva-run");
    for (const char* d : {"/modules/sub", "/outside"}) fs::create_directories(root_ + d);
    for (const char* f : {"/modules/mod.so", "/modules/sub/mod.so", "/outside/mod.so"})
      fs::copy_file(COM_TEST_MODULE_PATH, root_ + f);
    fs::copy_file(COM_PLAIN_MODULE_PATH, root_ + "/modules/plain.so");
    fs::create_symlink(root_ + "/outside/mod.so", root_ + "/modules/escape.so");
  }
  void TearDown() override { platform::remove_tree(root_); }

  // Runs ostiva-run with an argument vector (no shell between); `environment` sets (or, with an
  // empty value, unsets) variables of its own.
  ToolRun run(const std::vector<std::string>& args,
              const std::vector<std::pair<std::string, std::string>>& environment = {}) const {
    int out[2];
    if (::pipe(out) != 0) return {-1, {}};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      ::close(out[0]);
      ::setenv("OSTIVA_MODULE_DIR", (root_ + "/modules").c_str(), 1);
      for (const auto& [name, value] : environment)
        value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(OSTIVA_RUN_PATH)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(OSTIVA_RUN_PATH, argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ToolRun r{-1, {}};
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) r.output.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
  }

  std::string root_;
};

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The entry point gets the file as it stands, blanks and shell characters included. Its windows
// need a display: this runs where one is named (the X-server run of these tests).
TEST_F(OstivaRun, CallsTheEntryPointWithTheFile) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under Xvfb)";
  const std::string file = root_ + "/a file; $(touch pwned) `touch pwned` 'x'.wav";
  std::ofstream(file) << "sound";
  ToolRun r = run({"mod.so", "ComTestInstall", file});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_text(file + ".installed"), file + "|1|1|1");
  EXPECT_FALSE(fs::exists("pwned"));
  // A module in a folder below the module directory is allowed too.
  fs::remove(file + ".installed");
  EXPECT_EQ(run({"sub/mod.so", "ComTestInstall", file}).status, 0);
  EXPECT_TRUE(fs::exists(file + ".installed"));
  // A module named as the verbs name it: "mod" is the library "libmod.so".
  fs::remove(file + ".installed");
  fs::copy_file(root_ + "/modules/mod.so", root_ + "/modules/libmod.so");
  EXPECT_EQ(run({"mod", "ComTestInstall", file}).status, 0);
  EXPECT_TRUE(fs::exists(file + ".installed"));
}

TEST_F(OstivaRun, RefusesModulesOutsideAndUnknownEntryPoints) {
  const std::string file = root_ + "/f.wav";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"escape.so", "ComTestInstall", file}, 1, "escape.so is not in the module directory"},
      {{root_ + "/outside/mod.so", "ComTestInstall", file}, 1, "is not in the module directory"},
      {{"missing.so", "ComTestInstall", file}, 1, "missing.so was not found"},
      {{"plain.so", "ComTestInstall", file}, 1, "has no ComTestInstall entry point"},
      {{"mod.so", "system", file}, 1, "has no system entry point"},
      {{"mod.so", "Com Test", file}, 1, "'Com Test' is no entry point name"},
      {{"mod.so", "../x", file}, 1, "is no entry point name"},
      {{"mod.so", "ComTestInstall"}, 2, "usage: ostiva-run <module> <export> <file>"},
      {{"mod.so", "ComTestInstall", ""}, 2, "usage:"},
      {{"mod.so", "ComTestInstall", file, "more"}, 2, "usage:"},
  };
  for (const auto& c : cases) {
    ToolRun r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  EXPECT_FALSE(fs::exists(file + ".installed"));
}

// No person could answer what the entry point asks without a display it can draw on: nothing is
// called, and the run says why and fails rather than end as if it had been done. A platform Qt is
// told by name (as these tests' own offscreen one) is Qt's to open; the X platform named is the
// display tried all the same.
TEST_F(OstivaRun, WithoutAUsableDisplayCallsNothingAndSaysWhy) {
  const std::string file = root_ + "/f.wav";
  std::ofstream(file) << "sound";
  const struct {
    const char *display, *wayland, *platform;
    int status;
    std::string message;
  } cases[] = {
      {"", "", "", 1, "a display is needed to run ComTestInstall"},
      {"", "wayland-0", "", 1,
       "ostiva-run: WAYLAND_DISPLAY is set but not DISPLAY, and the desktop draws on an X display only: set DISPLAY "
       "(an X server's, such as XWayland's :0), or run it from the desktop's session\n"},
      // A display number far above those X servers take (they take the first free ones).
      {":65123", "", "", 1, "the display :65123 cannot be opened"},
      {":65123", "", "xcb", 1, "the display :65123 cannot be opened"},
      {":65123", "", "offscreen", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("DISPLAY=") + c.display + " WAYLAND_DISPLAY=" + c.wayland + " QT_QPA_PLATFORM=" + c.platform);
    fs::remove(file + ".installed");
    ToolRun r = run({"mod.so", "ComTestInstall", file},
                    {{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", c.wayland}, {"QT_QPA_PLATFORM", c.platform}});
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(fs::exists(file + ".installed"), c.status == 0) << "the entry point was called, or was not: " << r.output;
  }
}

}  // namespace
