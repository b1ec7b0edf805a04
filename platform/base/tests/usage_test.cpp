#include "platform/usage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: tool [--port N] FILE\n";

struct UsageCase {
  std::vector<const char*> words;  // after the program's name
  std::optional<int> status;
  std::string out;
  std::string err;
};

// What a person meets on each command line: the usage on standard output for --help or -h
// (status 0), a refusal naming the option on standard error (status 2), or nothing at all when the
// program goes on. Past argc the vector holds one more "--help": it is no argument and must not be
// read.
TEST(UsageTest, HelpPrintsUsageUnknownOptionIsRefusedOtherWordsGoOn) {
  const std::string refused_x = std::string("tool: unknown option -x\n") + kUsage;
  const std::vector<UsageCase> cases = {
      {{}, std::nullopt, "", ""},
      {{"file.txt"}, std::nullopt, "", ""},
      {{"-"}, std::nullopt, "", ""},
      {{"--port", "80", "file.txt"}, std::nullopt, "", ""},
      {{"--help"}, 0, kUsage, ""},
      {{"-h"}, 0, kUsage, ""},
      {{"file.txt", "--help"}, 0, kUsage, ""},
      {{"-x"}, 2, "", refused_x},
      {{"-x", "--help"}, 2, "", refused_x},
  };
  for (const UsageCase& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("tool")};
    for (const char* w : c.words) argv.push_back(const_cast<char*>(w));
    const int argc = static_cast<int>(argv.size());
    argv.push_back(const_cast<char*>("--help"));
    argv.push_back(nullptr);
    std::string line;
    for (const char* w : c.words) line += std::string(" ") + w;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const std::optional<int> status = platform::answer_usage(argc, argv.data(), "tool", kUsage, {"--port"});
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << "status for 'tool" << line << "'";
    EXPECT_EQ(out, c.out) << "standard output for 'tool" << line << "'";
    EXPECT_EQ(err, c.err) << "standard error for 'tool" << line << "'";
  }
}

}  // namespace
