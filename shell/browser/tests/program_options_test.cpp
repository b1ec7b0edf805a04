// zltbrowser's command line as a person types it: --help and -h print the usage, each wrong word
// is refused with status 2, one line saying what was wrong and then the usage, before any display
// is tried; a command line it takes goes on to what it names.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/testing/run_captured.h"

namespace {

// DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset while it lives: a command line that is not
// refused meets "a display is needed" at once instead of opening a window.
struct NoDisplay {
  struct Kept {
    const char* name;
    std::optional<std::string> value;
  };
  std::vector<Kept> kept;
  NoDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      const char* value = std::getenv(name);
      kept.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
      ::unsetenv(name);
    }
  }
  ~NoDisplay() {
    for (const Kept& k : kept)
      if (k.value) ::setenv(k.name, k.value->c_str(), 1);
  }
};

// A working folder of the test's own while it lives: what the program writes there is seen, and
// nothing lands in the caller's.
struct OwnWorkingFolder {
  const std::filesystem::path was = std::filesystem::current_path();
  const std::string folder = platform::make_temp_dir("browser-options");
  OwnWorkingFolder() { std::filesystem::current_path(folder); }
  ~OwnWorkingFolder() {
    std::filesystem::current_path(was);
    platform::remove_tree(folder);
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
    return out;
  }
};

const char kBrowserUsage[] =
    "usage: zltbrowser [--root <clsid>] [--open <name>]... [--screenshot <png>] [file.qyb]\n"
    "       zltbrowser --properties <file>\n";

}  // namespace

TEST(ProgramOptions, HelpAndWrongWordsAreAnsweredInWordsAndEachValueGoesToItsOption) {
  const NoDisplay no_display;
  const OwnWorkingFolder here;
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    const auto run = platform::testing::run_captured(ZLTBROWSER_PATH, {help, "--nonsense"}, std::chrono::seconds(10));
    ASSERT_TRUE(run.in_time) << "zltbrowser " << help << " did not end within 10 s";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(kBrowserUsage, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
  struct Case {
    std::vector<std::string> args;
    std::string words;  // the line before the usage
  };
  const Case cases[] = {
      {{"--nonsense"}, "unknown option --nonsense"},
      {{"-x"}, "unknown option -x"},
      {{"a.qyb", "--open", "Lines", "--nonsense"}, "unknown option --nonsense"},
      {{"--root"}, "--root needs a value"},
      {{"--open"}, "--open needs a value"},
      {{"--screenshot"}, "--screenshot needs a value"},
      {{"a.qyb", "b.qyb"}, "one file at most (a.qyb, b.qyb)"},
      {{""}, "an empty argument"},
      {{"--properties"}, "--properties takes one file and no other option"},
      {{"--properties", "a.qys", "--screenshot", "a.png"}, "--properties takes one file and no other option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto run = platform::testing::run_captured(ZLTBROWSER_PATH, c.args, std::chrono::seconds(10));
    ASSERT_TRUE(run.in_time) << "zltbrowser did not end within 10 s";
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "zltbrowser: " + c.words + "\n" + kBrowserUsage +
                           "  without a display, --screenshot draws the window offscreen into the picture;\n"
                           "  --properties shows the pages of a local file's properties (.qys, .qyb, .qyd)\n");
    EXPECT_EQ(run.out, "");
  }
  // Taken: without a display only a picture can be drawn, and each option's value is its own.
  const Case taken[] = {
      {{"--open", "Lines", "a.qyb"}, "a display is needed (set DISPLAY), or use --screenshot <png>"},
      {{"--screenshot", "shot.png", "--root", "nonsense"}, "nonsense is not a class id"},
      {{"--root", "nonsense", "--screenshot", "shot.png"}, "nonsense is not a class id"},
  };
  for (const Case& c : taken) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto run = platform::testing::run_captured(ZLTBROWSER_PATH, c.args, std::chrono::seconds(10));
    ASSERT_TRUE(run.in_time) << "zltbrowser did not end within 10 s";
    EXPECT_NE(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "zltbrowser: " + c.words + "\n");
  }
  EXPECT_EQ(here.entries(), std::vector<std::string>{}) << "the program wrote into its working folder";
}
