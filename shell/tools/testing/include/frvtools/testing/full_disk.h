// A full disk for tests of writes that fail, without changing the machine: the test's own program
// runs the test again in a child inside a new user and mount namespace (`unshare -rm`), where a
// tmpfs of a few KiB is mounted over a folder of the test and filled to its last byte (or mounted
// read-only). Only that child sees the mount; it ends with the child.
//
//   TEST_F(Suite, Case) {
//     if (!frvtools::testing::in_full_disk_child()) {
//       ... the rows that need no full disk ...
//       const auto child = frvtools::testing::run_in_full_disk_child(folder);
//       if (!child) GTEST_SKIP() << "no user namespaces";  // or a fallback row
//       EXPECT_EQ(child->status, 0) << child->output;
//       return;
//     }
//     ... the full-disk rows, on frvtools::testing::full_disk("disk") ...
//   }
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace frvtools::testing {

inline constexpr const char* kFullDiskFolder = "FRV_TEST_FULL_DISK_FOLDER";

// True in the child that runs a test on a full disk.
inline bool in_full_disk_child() { return std::getenv(kFullDiskFolder) != nullptr; }

// What the child did: its exit status (0 when its test passed) and what it printed.
struct ChildRun {
  int status = -1;
  std::string output;
};

// Runs the current test again in a child in its own user and mount namespace, with `folder` to
// be made a full disk there; nullopt when the machine gives no such namespaces. With `own_temp`
// the child's TMPDIR is a tmpfs of its own, mounted in its namespace before the test starts (at
// `folder`/.own-temp): every file the test and its fixture open lies there, whatever file system
// the caller's TMPDIR is on, so that the child may remount the root read-only (a file open for
// writing on the root's mount would make that fail).
inline std::optional<ChildRun> run_in_full_disk_child(const std::string& folder, bool own_temp = false) {
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return std::nullopt;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const std::string mark = std::string(kFullDiskFolder) + "=" + folder;
  const std::string temp = folder + "/.own-temp", temp_mark = "TMPDIR=" + temp;
  if (own_temp && ::mkdir(temp.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, kFullDiskFolder, std::strlen(kFullDiskFolder)) != 0 &&
        !(own_temp && std::strncmp(*e, "TMPDIR=", 7) == 0))
      env.push_back(*e);
  env.push_back(const_cast<char*>(mark.c_str()));
  if (own_temp) env.push_back(const_cast<char*>(temp_mark.c_str()));
  env.push_back(nullptr);
  const auto run = [&](std::vector<const char*> args, ChildRun& out) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    args.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, args[0], &actions, nullptr, const_cast<char* const*>(args.data()),
                                       env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) {
      ::close(pipe_fds[0]);
      return false;
    }
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      out.output.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  };
  ChildRun probe;
  if (!run({"unshare", "-rm", "true"}, probe) || probe.status != 0) return std::nullopt;
  ChildRun result;
  const bool ran =
      own_temp ? run({"unshare", "-rm", "sh", "-c", "mount -t tmpfs -o size=64m,mode=0700 none \"$0\" && exec \"$@\"",
                      temp.c_str(), self, filter.c_str()},
                     result)
               : run({"unshare", "-rm", self, filter.c_str()}, result);
  if (!ran) return std::nullopt;
  return result;
}

// In the child: a folder `name` in the test's folder made a full disk (a tmpfs of 16 KiB that
// holds `inodes` files and folders at most, itself and a filler included, filled to its last byte
// by the filler), or "" when it cannot be made (the test fails).
inline std::string full_disk(const std::string& name, unsigned inodes = 64) {
  const char* folder = std::getenv(kFullDiskFolder);
  if (!folder) return {};
  const std::string disk = std::string(folder) + "/" + name;
  ::mkdir(disk.c_str(), 0700);
  const std::string options = "size=16k,mode=0700,nr_inodes=" + std::to_string(inodes);
  if (::mount("none", disk.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    ADD_FAILURE() << "cannot mount a tmpfs on " << disk << ": " << std::strerror(errno);
    return {};
  }
  const int fd = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    ADD_FAILURE() << "cannot fill " << disk << ": " << std::strerror(errno);
    return {};
  }
  const std::string block(1024, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
  return disk;
}

// In the child: a folder `name` in the test's folder made a read-only drive (an empty tmpfs
// mounted read-only), or "" when it cannot be made (the test fails). Unlike a folder of mode 0500
// it refuses the administrator's writes too.
inline std::string read_only_disk(const std::string& name) {
  const char* folder = std::getenv(kFullDiskFolder);
  if (!folder) return {};
  const std::string disk = std::string(folder) + "/" + name;
  ::mkdir(disk.c_str(), 0700);
  if (::mount("none", disk.c_str(), "tmpfs", MS_RDONLY, "size=16k,mode=0700") != 0) {
    ADD_FAILURE() << "cannot mount a read-only tmpfs on " << disk << ": " << std::strerror(errno);
    return {};
  }
  return disk;
}

}  // namespace frvtools::testing
