/*
 * Exercises the event log from its line format up to its stores: formatting and parsing are
 * checked on plain strings, then events are written through the process's log and read back from
 * the state folder, from memory and from a named file. The store tests share two pieces of
 * process-wide state, the environment and the current log. The file-backed ones therefore set the
 * variables first, then call set_log(nullptr) so that the next log() chooses by them, and at the
 * end undo both before removing their folder.
 */
#include "platform/eventlog.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/paths.h"

namespace el = platform::eventlog;

namespace {

TEST(EventLog, SyslogLineCarriesIdUserAndMessageOrTextsOnOneLine) {
  el::Event e{"Ferovan", el::Severity::Error, 0xC0000003, 0, "", "anna", {"a", "b"}, ""};
  EXPECT_EQ(el::syslog_line(e), "event 0xC0000003 user anna: a | b");
  e.user.clear();
  // The event still holds the texts "a" and "b" here, so these cases also show that a non-empty
  // message takes their place. A CR LF pair gives one blank, not two, and a break at the very end
  // gives none.
  const struct {
    const char* message;
    const char* line;
  } cases[] = {
      {"TELVO-Fehler: x\r\n", "event 0xC0000003 user -: TELVO-Fehler: x"},
      {"first\r\nsecond", "event 0xC0000003 user -: first second"},
      {"first\nsecond\rthird", "event 0xC0000003 user -: first second third"},
      {"tab\there", "event 0xC0000003 user -: tab here"},
  };
  for (const auto& c : cases) {
    e.message = c.message;
    EXPECT_EQ(el::syslog_line(e), c.line) << c.message;
  }
}

TEST(EventLog, EventFileLinesReadBackEveryField) {
  // The texts hold the characters the line format itself uses: the tab that separates fields, the
  // backslash of the escapes and the newline that ends a line. The empty last text would be lost
  // if a reader dropped trailing empty fields.
  const el::Event written{"Ferovan", el::Severity::Warning, 0x80000005, 0, "", "anna", {"with\ttab", "back\\slash\nand break", ""}, "Formatted\r\ntext"};
  const std::string line = el::event_line(written, 1767000000, "pc1", 42);
  // The first newline found is also the last character, so an unescaped break inside a text fails
  // here.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. 1767000000 is 20451 whole days and 33600 seconds, hence 09:20:00.
  EXPECT_EQ(line.rfind("2025-12-29T09:20:00Z pc1 Ferovan[42]: event 0x80000005 user anna: Formatted text\t", 0), 0u)
      << line;
  el::Event back;
  ASSERT_TRUE(el::parse_event_line(line, &back));
  EXPECT_EQ(back.source, "Ferovan");
  EXPECT_EQ(back.severity, el::Severity::Warning);
  EXPECT_EQ(back.id, 0x80000005u);
  EXPECT_EQ(back.time_written, 1767000000u);
  EXPECT_EQ(back.computer, "pc1");
  EXPECT_EQ(back.user, "anna");
  EXPECT_EQ(back.texts, written.texts);
  // The message comes back from the readable part, where its line break has already become a
  // blank; the texts above come back exactly.
  EXPECT_EQ(back.message, "Formatted text");

  // A line of the earlier form (no fields after a tab) gives its text; other lines are none.
  ASSERT_TRUE(el::parse_event_line("2025-12-29T09:20:00Z pc1 Ferovan[42]: event 0x4000000E user -: logged on", &back));
  // The same event is parsed into again, so the "anna" left from the first line must be
  // overwritten: "-" stands for no user.
  EXPECT_EQ(back.user, "");
  EXPECT_EQ(back.texts, std::vector<std::string>{"logged on"});
  for (const char* bad : {"", "garbage", "2025-12-29 pc1 Ferovan[42]: event 0x1 user -: x",
                          "2025-12-29T09:20:00Z pc1 Ferovan[42]: note 0x1 user -: x"})
    EXPECT_FALSE(el::parse_event_line(bad, &back)) << bad;
}

TEST(EventLog, SystemLogEventsAreKeptInTheStateFolderForReadingBack) {
  const std::string dir = platform::make_temp_dir("eventlog-state");
  ::unsetenv("FRV_EVENTLOG_FILE");  // the system log's writer
  ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
  el::set_log(nullptr);
  std::vector<el::Event> all;
  ASSERT_TRUE(el::log().read_all(&all));  // nothing written yet
  EXPECT_TRUE(all.empty());
  EXPECT_TRUE(el::log().write({"Ferovan", el::Severity::Error, 0xC0000014, 0, "", "anna", {"one\ntwo"}, "msg"}));
  // A text past the generation's size is kept whole; the next event starts the next generation.
  EXPECT_TRUE(el::log().write({"Ferovan", el::Severity::Information, 0x4000000E, 0, "", "", {std::string(5 << 20, 'x')}, ""}));
  // The 5 MiB text has taken the live file past its 4 MiB limit, so this write moves that file to
  // events.log.1 and begins a new one.
  EXPECT_TRUE(el::log().write({"Other", el::Severity::Warning, 0x80000001, 0, "", "", {"last"}, ""}));
  ASSERT_TRUE(el::log().read_all(&all));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].texts, std::vector<std::string>{"one\ntwo"});
  EXPECT_EQ(all[0].severity, el::Severity::Error);
  EXPECT_EQ(all[1].texts[0].size(), size_t{5 << 20});
  EXPECT_EQ(all[2].source, "Other");
  EXPECT_TRUE(std::filesystem::exists(dir + "/ostiva/events.log.1"));
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/ostiva/events.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Just the short last event is in the live file, while the read above returned all three, older
  // generation first.
  EXPECT_LT(st.st_size, 4096);

  // A store that cannot be read says why.
  platform::remove_tree(dir + "/ostiva");
  // A folder under the log's name can be opened for reading but not read, which gives EISDIR
  // whatever rights the test runs with.
  std::filesystem::create_directories(dir + "/ostiva/events.log");
  el::ReadFailure failure;
  EXPECT_FALSE(el::log().read_all(&all, &failure));
  EXPECT_EQ(failure.file, dir + "/ostiva/events.log");
  EXPECT_EQ(failure.error, EISDIR);
  ::unsetenv("XDG_STATE_HOME");
  el::set_log(nullptr);
  platform::remove_tree(dir);
}

// Reading the log back while no writer rotates it opens the live file once: the check that the
// file held is still the one named accepts it at the first try.
TEST(EventLog, AReadOfAQuietLogOpensTheLiveFileOnce) {
  const std::string dir = platform::make_temp_dir("eventlog-quiet");
  ::unsetenv("FRV_EVENTLOG_FILE");  // the system log's writer
  ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
  el::set_log(nullptr);
  // Written before the watch exists, so the writer's own opening of the file is not counted.
  ASSERT_TRUE(el::log().write({"Ferovan", el::Severity::Information, 0x4000000E, 0, "", "", {"one"}, ""}));
  // Non-blocking, so the read loop below ends once the queue is drained instead of waiting for
  // further events.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Opens and closes both: the kernel folds repeated identical events into one.
  ASSERT_GE(::inotify_add_watch(watch, (dir + "/ostiva").c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
  std::vector<el::Event> all;
  EXPECT_TRUE(el::log().read_all(&all));
  EXPECT_EQ(all.size(), 1u);
  int opens = 0;
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Events on the watched folder itself carry no name (len 0); the name is looked at only when
      // there is one.
      if ((event->mask & IN_OPEN) && event->len && std::string(event->name) == "events.log") ++opens;
      // Records vary in size: len counts the name with its padding, so the next header starts
      // right after it.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  EXPECT_EQ(opens, 1);
  ::unsetenv("XDG_STATE_HOME");
  el::set_log(nullptr);
  platform::remove_tree(dir);
}

TEST(EventLog, MemoryLogStampsAndReadsBackInOrder) {
  // A lambda without captures converts to the plain function pointer the log takes; the fixed
  // clock makes the stamp predictable.
  auto log = el::make_memory_log([]() -> uint32_t { return 1234; });
  el::set_log(log);
  el::log().write({"Ferovan", el::Severity::Information, 0x4000000B, 0, "", "", {"/tmp/x"}, ""});
  el::log().write({"Other", el::Severity::Warning, 0x80000005, 0, "", "", {}, ""});
  std::vector<el::Event> all;
  ASSERT_TRUE(el::log().read_all(&all));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].time_written, 1234u);
  EXPECT_EQ(all[0].texts[0], "/tmp/x");
  EXPECT_EQ(all[1].source, "Other");
  el::set_log(nullptr);
}

TEST(EventLog, EventFileNamedInTheEnvironmentTakesOneLinePerEventForTheOwnerOnly) {
  const std::string dir = platform::make_temp_dir("eventlog");
  const std::string file = dir + "/events.log";
  ::setenv("FRV_EVENTLOG_FILE", file.c_str(), 1);
  el::set_log(nullptr);  // chosen again at the next use
  EXPECT_TRUE(el::log().write({"Ferovan", el::Severity::Error, 0xC0000014, 0, "", "anna", {"two\nlines"}, ""}));
  EXPECT_TRUE(el::log().write({"Ferovan", el::Severity::Information, 0x4000000E, 0, "", "", {"a", "b"}, ""}));
  // Read directly as well as through read_all below, so that a mistake shared by writer and reader
  // cannot hide.
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  const std::string tag = " Ferovan[" + std::to_string(::getpid()) + "]: ";
  EXPECT_NE(lines[0].find(tag + "event 0xC0000014 user anna: two lines"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(tag + "event 0x4000000E user -: a | b"), std::string::npos) << lines[1];
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::vector<el::Event> all;
  ASSERT_TRUE(el::log().read_all(&all));
  ASSERT_EQ(all.size(), 2u);
  // The break shown as a blank in the readable part is restored from the escaped fields after the
  // tab.
  EXPECT_EQ(all[0].texts, std::vector<std::string>{"two\nlines"});
  EXPECT_EQ(all[1].texts, (std::vector<std::string>{"a", "b"}));

  // A file that cannot be written is a refused event, not a crash.
  ::setenv("FRV_EVENTLOG_FILE", (dir + "/missing/events.log").c_str(), 1);
  el::set_log(nullptr);
  EXPECT_FALSE(el::log().write({"Ferovan", el::Severity::Error, 0xC0000014, 0, "", "", {}, ""}));
  ::unsetenv("FRV_EVENTLOG_FILE");
  el::set_log(nullptr);
  platform::remove_tree(dir);
}

}  // namespace
