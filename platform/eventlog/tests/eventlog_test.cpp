#include "platform/eventlog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/paths.h"

namespace el = platform::eventlog;

namespace {

TEST(EventLog, SyslogLineCarriesIdUserAndMessageOrTexts) {
  el::Event e{"Ferovan", el::Severity::Error, 0xC0000003, 0, "", "anna", {"a", "b"}, ""};
  EXPECT_EQ(el::syslog_line(e), "event 0xC0000003 user anna: a | b");
  e.message = "TELVO-Fehler: x\r\n";
  e.user.clear();
  EXPECT_EQ(el::syslog_line(e), "event 0xC0000003 user -: TELVO-Fehler: x");
}

TEST(EventLog, MemoryLogStampsAndReadsBackInOrder) {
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
  EXPECT_FALSE(el::log().read_all(&all));  // syslog cannot be read back
}

TEST(EventLog, EventFileNamedInTheEnvironmentTakesOneLinePerEventForTheOwnerOnly) {
  const std::string dir = platform::make_temp_dir("eventlog");
  const std::string file = dir + "/events.log";
  ::setenv("FRV_EVENTLOG_FILE", file.c_str(), 1);
  el::set_log(nullptr);  // chosen again at the next use
  EXPECT_TRUE(el::log().write({"Ferovan", el::Severity::Error, 0xC0000014, 0, "", "anna", {"two\nlines"}, ""}));
  EXPECT_TRUE(el::log().write({"Ferovan", el::Severity::Information, 0x4000000E, 0, "", "", {"a", "b"}, ""}));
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
  EXPECT_FALSE(el::log().read_all(&all));

  // A file that cannot be written is a refused event, not a crash.
  ::setenv("FRV_EVENTLOG_FILE", (dir + "/missing/events.log").c_str(), 1);
  el::set_log(nullptr);
  EXPECT_FALSE(el::log().write({"Ferovan", el::Severity::Error, 0xC0000014, 0, "", "", {}, ""}));
  ::unsetenv("FRV_EVENTLOG_FILE");
  el::set_log(nullptr);
  platform::remove_tree(dir);
}

}  // namespace
