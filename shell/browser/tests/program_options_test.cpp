// zltbrowser's command line as a person types it: --help and -h print the usage, each wrong word
// is refused with status 2, one line saying what was wrong and then the usage, before any display
// is tried; a command line it takes goes on to what it names.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/testing/run_captured.h"

namespace {

// Environment variables set (a value) or unset (none) while it lives, as they were afterwards.
struct ScopedEnv {
  struct Kept {
    std::string name;
    std::optional<std::string> value;
  };
  std::vector<Kept> kept;
  explicit ScopedEnv(const std::vector<std::pair<std::string, std::optional<std::string>>>& settings) {
    for (const auto& [name, value] : settings) {
      const char* was = std::getenv(name.c_str());
      kept.push_back({name, was ? std::optional<std::string>(was) : std::nullopt});
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  ~ScopedEnv() {
    for (const Kept& k : kept) {
      if (k.value)
        ::setenv(k.name.c_str(), k.value->c_str(), 1);
      else
        ::unsetenv(k.name.c_str());
    }
  }
};

// DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset while it lives: a command line that is not
// refused meets "a display is needed" at once instead of opening a window.
struct NoDisplay : ScopedEnv {
  NoDisplay() : ScopedEnv({{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}}) {}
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

// What the program cannot show is said in one line with what to do, with status 1, and nothing
// is drawn: a folder class no hive registers, one whose module lies outside the modules' folder,
// one whose module is missing; the properties without a display, of a missing file and of a file
// of no type.
TEST(ProgramOptions, WhatCannotBeShownIsSaidInOneLineWithWhatToDo) {
  namespace reg = platform::registry;
  const OwnWorkingFolder here;
  const std::string hives = here.folder + "/hives", modules = here.folder + "/modules";
  const std::string outside = here.folder + "/outside.so", plain = here.folder + "/README";
  std::filesystem::create_directories(hives);
  std::filesystem::create_directories(modules);
  std::filesystem::create_directories(here.folder + "/runtime");
  std::filesystem::permissions(here.folder + "/runtime", std::filesystem::perms::owner_all);  // as Qt asks
  std::ofstream(outside) << "a module";
  std::ofstream(plain) << "text";
  const std::string unknown = "{5A1D00FE-7E57-4D00-8A00-0000000000FE}";
  const std::string outside_class = "{5A1D00FE-7E57-4D00-8A00-0000000000F1}";
  const std::string missing_class = "{5A1D00FE-7E57-4D00-8A00-0000000000F2}";
  {
    auto store = reg::make_file_store(hives + "/hkcu.reg", hives + "/hklm.reg", hives + "/hkcr.reg");
    ASSERT_EQ(store->set_value(reg::Hive::ClassesRoot, "CLSID\\" + outside_class + "\\InprocServer32", "",
                               reg::Value::string(outside)),
              reg::Status::Ok);
    ASSERT_EQ(store->set_value(reg::Hive::ClassesRoot, "CLSID\\" + missing_class + "\\InprocServer32", "",
                               reg::Value::string("missing.so")),
              reg::Status::Ok);
  }
  const ScopedEnv env({{"DISPLAY", std::nullopt},
                       {"WAYLAND_DISPLAY", std::nullopt},
                       {"QT_QPA_PLATFORM", std::nullopt},
                       {"OSTIVA_DATA_DIR", hives},
                       {"OSTIVA_MODULE_DIR", modules},
                       {"XDG_CONFIG_HOME", here.folder + "/config"},
                       {"XDG_DATA_HOME", here.folder + "/data"},
                       {"XDG_RUNTIME_DIR", here.folder + "/runtime"},
                       // The leak checker's list of the suppressions it used is no line of the program's.
                       {"LSAN_OPTIONS", std::string(std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "") +
                                            ":print_suppressions=0"}});
  const std::string png = here.folder + "/shot.png";
  struct Case {
    bool display;  // a display Qt opens (offscreen)
    std::vector<std::string> args;
    std::string said;
  };
  const std::string not_registered =
      unknown +
      " is not registered for this user: start the desktop once with scripts/run desktop, which registers "
      "every module, or set OSTIVA_DATA_DIR to the folder of the hives that register it (0x80040154).";
  const std::string outside_modules =
      outside_class + " cannot be shown: its module is registered outside the folder of modules this program loads (" +
      modules +
      "): set OSTIVA_MODULE_DIR to the folder that holds it (a build tree's lib folder), or start the desktop with "
      "scripts/run desktop (0x80070005).";
  const Case cases[] = {
      {false, {"--root", unknown, "--screenshot", png}, not_registered},
      {false, {"--root", outside_class, "--screenshot", png}, outside_modules},
      {false, {"--root", missing_class, "--screenshot", png}, missing_class + " cannot be shown: 0x800401F8"},
      {false, {"--properties", plain}, "a display is needed to show the properties (set DISPLAY)"},
      {true, {"--properties", "missing.qys"}, "missing.qys: No such file or directory"},
      {true, {"--properties", plain}, std::filesystem::canonical(plain).string() + ": the file has no file type (no extension)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ScopedEnv display({{"DISPLAY", c.display ? std::optional<std::string>(":0") : std::nullopt},
                             {"QT_QPA_PLATFORM", c.display ? std::optional<std::string>("offscreen") : std::nullopt}});
    const auto run = platform::testing::run_captured(ZLTBROWSER_PATH, c.args, std::chrono::seconds(10));
    ASSERT_TRUE(run.in_time) << "zltbrowser did not end within 10 s: " << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "zltbrowser: " + c.said + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(png)) << "a picture was drawn";
  }
}

// --screenshot writes its picture only to a file named .png that does not exist or holds a
// picture, and the description beside it (<png>.json) only to one that does not exist or holds a
// description: anything else named (a backup renamed .png, a folder, a note beside the picture)
// is refused in the user's language with status 1, before any display is tried, and is left as it
// was. One that is taken goes on to the rest of the command line (here a root that is no class id).
TEST(ProgramOptions, APictureGoesOnlyOverAPictureAndItsDescriptionOnlyOverADescription) {
  const OwnWorkingFolder here;
  const std::string f = here.folder + "/";
  const std::string png_head = "\x89PNG\r\n\x1a\n";
  // name -> what the test makes there: a file's bytes, or "/" for a folder.
  const std::vector<std::pair<std::string, std::string>> made = {
      {"backup.png", "PK\x03\x04 a backup named .png"},
      {"folder.png", "/"},
      {"short.png", "\x89PN"},
      {"noted.png", png_head + "picture"},
      {"noted.png.json", "a note, not a description"},
      {"listed.png", png_head + "picture"},
      {"listed.png.json", "/"},
      {"picture.png", png_head + "picture"},
      {"picture.png.json", "{\"title\":\"My PABX systems\"}"},
      {"empty.png", ""},
      {"empty.png.json", ""},
      {"UPPER.PNG", png_head},
  };
  for (const auto& [name, content] : made) {
    if (content == "/")
      std::filesystem::create_directory(f + name);
    else
      std::ofstream(f + name, std::ios::binary) << content;
  }
  const auto not_png = [](const std::string& path) {
    return path + ": Ein Bild wird nur in eine Datei mit der Endung .png geschrieben; es wurde nichts geschrieben.";
  };
  const auto over_other = [](const std::string& path) {
    return path +
           " existiert und enthält kein Bild dieses Programms: Die Datei bleibt, wie sie ist, und es wurde nichts "
           "geschrieben. Nennen Sie eine neue Datei oder ein Bild, das ersetzt werden soll.";
  };
  struct Case {
    std::string png;
    int status;
    std::string said;
  };
  const Case cases[] = {
      {f + "shot.txt", 1, not_png(f + "shot.txt")},
      {f + "png", 1, not_png(f + "png")},
      {f + "backup.png", 1, over_other(f + "backup.png")},
      {f + "folder.png", 1, over_other(f + "folder.png")},
      {f + "short.png", 1, over_other(f + "short.png")},
      {f + "noted.png", 1, over_other(f + "noted.png.json")},
      {f + "listed.png", 1, over_other(f + "listed.png.json")},
      {f + "backup.png/shot.png", 1, f + "backup.png/shot.png: Not a directory"},
      // Taken: a picture of its own with its description, empty files, a new name.
      {f + "picture.png", 2, "nonsense is not a class id"},
      {f + "empty.png", 2, "nonsense is not a class id"},
      {f + "UPPER.PNG", 2, "nonsense is not a class id"},
      {f + "new.png", 2, "nonsense is not a class id"},
  };
  const ScopedEnv german({{"DISPLAY", std::nullopt},
                          {"WAYLAND_DISPLAY", std::nullopt},
                          {"QT_QPA_PLATFORM", std::nullopt},
                          {"LC_ALL", "de_DE.UTF-8"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    const auto run = platform::testing::run_captured(ZLTBROWSER_PATH, {"--root", "nonsense", "--screenshot", c.png},
                                                     std::chrono::seconds(10));
    ASSERT_TRUE(run.in_time) << "zltbrowser did not end within 10 s";
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, "zltbrowser: " + c.said + "\n");
    EXPECT_EQ(run.out, "");
  }
  for (const auto& [name, content] : made) {
    SCOPED_TRACE(name);
    if (content == "/") {
      EXPECT_TRUE(std::filesystem::is_directory(f + name));
      EXPECT_TRUE(std::filesystem::is_empty(f + name));
      continue;
    }
    std::ifstream in(f + name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content) << "the file was changed";
  }
  EXPECT_EQ(here.entries().size(), made.size()) << "a file was written beside those the test made";
}
