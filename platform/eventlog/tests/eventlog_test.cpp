#include "platform/eventlog.h"

#include <gtest/gtest.h>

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

}  // namespace
