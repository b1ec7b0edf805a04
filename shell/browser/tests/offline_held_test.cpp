// Two programs on one offline system: another program holds the system's database open (its lock
// on the database folder, as a second desktop or offline-db holds it) while the person opens the
// system in the desktop's real window. One box says in words which program holds it and what to
// do; the window stays usable; once the other program has ended, the same folder opens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop_home.h"
#include "desktop_test_fixture.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "ui/host.h"
#include "window_test_support.h"

extern char** environ;

namespace {

// Another program holding the folder's lock (flock(1) on the folder, as the engine takes it)
// until it is ended.
class OtherProgram {
 public:
  explicit OtherProgram(const std::string& folder) {
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    std::vector<std::string> words{"flock", "-x", folder, "cat"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, "flock", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    input_ = in[1];
  }
  ~OtherProgram() { end(); }
  pid_t pid() const { return pid_; }
  void end() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (pid_ > 0) {
      int status;
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

// Whether another process holds the lock of `folder` now.
bool held_elsewhere(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

class OfflineHeldTest : public zlt::testing::FreshDesktopTest<OfflineHeldTest> {
 public:
  static constexpr const char* kName = "zlt-offline-held";

 protected:
  void prepare_home() override {
    use_release(6, 2);
    if (!HasFatalFailure()) std::filesystem::create_directories(database_);
  }
};

TEST_F(OfflineHeldTest, ASecondProgramIsToldOnceInWordsWhoHoldsTheDatabaseAndTheWindowStaysUsable) {
  OtherProgram other(database_);
  ASSERT_GT(other.pid(), 0) << "flock(1) did not start";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!held_elsewhere(database_) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_TRUE(held_elsewhere(database_));

  zlt::testing::RootWindow root;
  auto& window = root.window;
  const std::string root_title = window.title();
  window.answer_modal("OK");
  window.double_click_list_row("Offline system");
  window.double_click_list_row("Hardware");  // where the system's folders are listed
  window.press_key("F5");
  ASSERT_EQ(window.modals().size(), 1u) << "one box: " << ::testing::PrintToString(window.modals());
  const std::string box = window.modals()[0];
  EXPECT_NE(box.find("\"Offline system\" is open in another program (flock, process " + std::to_string(other.pid()) + ")"),
            std::string::npos)
      << box;
  EXPECT_NE(box.find("Close that program, or open the system online."), std::string::npos) << box;
  EXPECT_EQ(box.find("Unspecified"), std::string::npos) << box;
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());

  // The rest of the window goes on: back to the root of systems, which lists the system.
  for (int up = 0; up < 3 && window.title() != root_title; ++up) window.press_key("Backspace");
  EXPECT_EQ(window.title(), root_title);
  EXPECT_EQ(window.list_rows(), std::vector<std::string>{"Offline system"});

  // Once the other program has ended, the system opens.
  other.end();
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  ASSERT_TRUE(window.double_click_list_row("Hardware")) << ::testing::PrintToString(window.list_rows());
  EXPECT_EQ(window.list_rows(), std::vector<std::string>{"Frame 1"});
  EXPECT_EQ(window.modals().size(), 1u) << ::testing::PrintToString(window.modals());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

}  // namespace
