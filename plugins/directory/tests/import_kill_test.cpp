// The book import's job over a real offline database, killed part way: a child process runs it
// (one session, the writes kept by a commit every 50 ms) and writes each part of the log a
// commit kept to a pipe; once a few parts came it is killed (SIGKILL). A second program then
// opens the database: every entry the log says was added is in the book, the book holds the
// file's entries from its start without a gap, and no more than one group beyond the log.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "book_import.h"
#include "book_walk.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/test_support.h"
#include "book_session.h"
#include "telvo_classes.h"

extern char** environ;

namespace {

using namespace telvo;
using Clock = std::chrono::steady_clock;

constexpr const char* kChildDir = "FRVDIRECTORY_IMPORT_CHILD_DIR";
constexpr const char* kKept = "\n--kept--\n";  // after each part of the log on the pipe
constexpr int kEntries = 20000;

std::string name_of(int i) {
  char name[24];
  std::snprintf(name, sizeof name, "Kunde %05d", i);
  return name;
}

std::vector<vs_tbeinfo_t> book() {
  std::vector<vs_tbeinfo_t> out;
  for (int i = 0; i < kEntries; ++i) {
    vs_tbeinfo_t e{};
    e.tbemask = 0x000E;
    e.tbetype = VS_TBETYPE_OTHER;
    const std::string name = name_of(i), number = "0" + std::to_string(7000000 + i);
    std::memcpy(e.tbename.tbename, name.data(), name.size());
    std::memcpy(e.tbedialnr.tbedialnr, number.data(), number.size());
    out.push_back(e);
  }
  return out;
}

using frvdirectory::testing::open_offline;

// The names of the book, read as the folder reads them.
std::set<std::string> names_in(ITelvo15* t) {
  std::set<std::string> names;
  frvdirectory::testing::walk_book_by_name(t, [&](const vs_tbeinfo_t& e) {
    names.insert(std::string(e.tbename.tbename, strnlen(e.tbename.tbename, 17)));
  });
  return names;
}

// The child: the import of the whole book, each kept part of its log on standard output.
TEST(BookImportKill, Child) {
  const char* dir = std::getenv(kChildDir);
  if (!dir) GTEST_SKIP() << "run by BookImportKill.KeepsWhatTheLogSaysWasAdded";
  platform::registry::testing::use_memory_store();
  ComPtr<ITelvo15> t = open_offline(dir);
  ASSERT_TRUE(t);
  ComPtr<ITelvoWriteGroup> group;
  ASSERT_EQ(t->QueryInterface(ITelvoWriteGroup::iid, group.put_void()), S_OK);
  frvdirectory::BookImport job(
      t.get(), group.get(), book(), [](HRESULT) { return std::string("failed"); }, {},
      std::chrono::milliseconds(50));
  job.on_kept = [](const std::string& text) {
    const std::string out = text + kKept;
    for (size_t at = 0; at < out.size();) {
      const ssize_t n = ::write(1, out.data() + at, out.size() - at);
      if (n <= 0) std::_Exit(3);
      at += static_cast<size_t>(n);
    }
  };
  while (!job.Step(Clock::now() + std::chrono::milliseconds(20))) {
  }
}

TEST(BookImportKill, KeepsWhatTheLogSaysWasAdded) {
  if (std::getenv(kChildDir)) GTEST_SKIP();
  const std::string dir = platform::make_temp_dir("frvdirectory-import-kill");
  ASSERT_FALSE(dir.empty());
  const std::string work = dir + "/db";
  {  // the new database made and closed before the child imports into it
    platform::registry::testing::use_memory_store();
    ComPtr<ITelvo15> t = open_offline(work);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->CloseSession(), S_OK);
  }
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string filter = "--gtest_filter=BookImportKill.Child";
  const std::string env = std::string(kChildDir) + "=" + work;
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, kChildDir, std::strlen(kChildDir)) != 0) envp.push_back(*e);
  envp.push_back(const_cast<char*>(env.c_str()));
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* args[] = {self, const_cast<char*>(filter.c_str()), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self, &actions, nullptr, args, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  // Read until three parts were kept, then the child is killed where it is.
  std::string said;
  size_t parts = 0;
  char buffer[65536];
  while (parts < 3) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    said.append(buffer, static_cast<size_t>(n));
    parts = 0;
    for (size_t at = said.find(kKept); at != std::string::npos; at = said.find(kKept, at + 1)) ++parts;
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(out[0]);
  ASSERT_GE(parts, 3u) << said.substr(0, 2000);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";
  said.resize(said.rfind(kKept));
  EXPECT_EQ(said.find("Import finished"), std::string::npos) << "killed part way";

  // The entries the log says were added, in the order of the file.
  std::vector<std::string> logged;
  std::string text;  // the parts without their marks
  for (size_t at = 0, mark; at < said.size(); at = mark + std::strlen(kKept)) {
    mark = std::min(said.find(kKept, at), said.size());
    text += said.substr(at, mark - at);
  }
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.ends_with(": added")) logged.push_back(line.substr(0, line.size() - 7));
  }
  ASSERT_FALSE(logged.empty());
  for (size_t i = 0; i < logged.size(); ++i) ASSERT_EQ(logged[i], name_of(static_cast<int>(i)));

  platform::registry::testing::use_memory_store();
  ComPtr<ITelvo15> t = open_offline(work);
  ASSERT_TRUE(t);
  const std::set<std::string> kept = names_in(t.get());
  EXPECT_EQ(t->CloseSession(), S_OK);
  t = nullptr;
  for (const std::string& name : logged) EXPECT_TRUE(kept.count(name)) << name << " was logged as added";
  // The book is the file's first entries: what the log says, and at most the group it was in.
  size_t prefix = 0;
  while (prefix < kEntries && kept.count(name_of(static_cast<int>(prefix)))) ++prefix;
  EXPECT_EQ(prefix, kept.size()) << "a gap in what was kept";
  EXPECT_LT(kept.size(), logged.size() + 2000) << "more than one group beyond the log";
  platform::remove_tree(dir);
}

}  // namespace
