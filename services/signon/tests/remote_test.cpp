// The connection manager as a per-user process: frvsignond started by its clients, one logon
// shared by two processes, the socket's and folder's modes, the peer check, one manager when two
// start at once, and the end after the idle time.
#include <gtest/gtest.h>

#include <dirent.h>
#include <pwd.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <linux/filter.h>
#include <linux/seccomp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "peers/login_peer.h"
#include "peers/telsim_process.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/system_wait.h"
#include "platform/testing/run_captured.h"
#include "signon/remote.h"

extern char** environ;

namespace {

using namespace signon;
using platform::com::ComPtr;

// Connection 1 (login 1) to the system of release 6.2 at 127.0.0.1:`port`.
ConnectionDescriptor descriptor(uint16_t port) {
  ConnectionDescriptor d{};
  d.dwConnectionType = 1;
  d.dwIpAddress = 0x7F000001;
  d.dwReleaseMajor = 6;
  d.dwReleaseMinor = 2;
  d.dwID = d.dwLoginID = 1;
  d.dwPort = port;
  return d;
}

// The one connection the manager lists, in *out; the list itself in *list where asked.
void only_listed(IConnectionManager3* manager, ComPtr<IConnection>* out, ComPtr<IEnumConnection>* list = nullptr) {
  ComPtr<IEnumConnection> all;
  ASSERT_EQ(manager->EnumConnections(all.put()), S_OK);
  ASSERT_TRUE(all);
  IUnknown* items[2] = {};
  ULONG fetched = 0;
  EXPECT_EQ(all->Next(2, items, &fetched), S_FALSE);
  if (fetched != 1)
    for (ULONG i = 0; i < fetched; ++i) items[i]->Release();
  ASSERT_EQ(fetched, 1u);
  *out = ComPtr<IUnknown>::attach(items[0]).as<IConnection>();
  ASSERT_TRUE(*out);
  if (list) *list = all;
}

// In a forked program: logs on twice through the manager to the system at `port` (with the alive
// thread), ends its channels to the manager when `leave` (only they: the others are shared with
// the test) and writes the two logons' results to `out`.
void log_on_twice(unsigned port, int out, bool leave) {
  HRESULT results[2] = {E_FAIL, E_FAIL};
  ComPtr<IConnectionManager3> manager;
  CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void());
  ConnectionDescriptor d = descriptor(port);
  d.dwFlags = 1;  // with the alive thread
  ComPtr<IUnknown> unknown;
  if (manager) manager->GetConnection3(&d, unknown.put());
  auto c4 = unknown.as<IConnection4>();
  LoginCredentials credentials{u"S3cr3t!", u"Admin"};
  if (c4) results[0] = c4->Login2(&credentials);
  if (c4) results[1] = c4->Login2(&credentials);
  for (int fd = 3; leave && fd < 1024; ++fd) {
    sockaddr_un peer_address{};
    socklen_t size = sizeof peer_address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer_address), &size) == 0 &&
        peer_address.sun_family == AF_UNIX && std::strstr(peer_address.sun_path, "/frvsignon/socket"))
      ::shutdown(fd, SHUT_RDWR);
  }
  (void)!::write(out, results, sizeof results);
}

// The program's two logons, read from `in`: the first made, the second already there.
void expect_logged_on_once(int in) {
  HRESULT results[2] = {E_FAIL, E_FAIL};
  ASSERT_EQ(::read(in, results, sizeof results), static_cast<ssize_t>(sizeof results));
  ::close(in);
  EXPECT_EQ(results[0], S_OK);
  EXPECT_EQ(results[1], S_FALSE);
}

// The program still running keeps its logon: three managers asked list it logged on, and the
// system saw no logout (its two messages are the login's).
void expect_logon_kept(const peers::LoginPeer& peer) {
  for (int round = 0; round < 3; ++round) {
    ComPtr<IConnectionManager3> manager;
    ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
    ComPtr<IConnection> listed;
    ASSERT_NO_FATAL_FAILURE(only_listed(manager.get(), &listed));
    ConnectionState state{};
    ASSERT_EQ(listed.as<IConnection4>()->GetState(&state), S_OK);
    EXPECT_EQ(state.bLoggedIn, 1) << "the logon of a program still running was ended";
  }
  EXPECT_EQ(peer.messages().size(), 2u) << "the logins of a program still running were logged out";
}

class RemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = platform::make_temp_dir("signon-runtime");
    ::chmod(runtime_.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    platform::registry::set_store(platform::registry::make_memory_store());
  }
  void TearDown() override {
    EXPECT_TRUE(manager_ended());
    platform::registry::set_store(nullptr);
    ::unsetenv("XDG_RUNTIME_DIR");
    platform::remove_tree(runtime_);
  }
  std::string folder() const { return runtime_ + "/frvsignon"; }

  // Starts frvsignond as a client would; its exit status.
  static int start_manager(const char* idle_ms = "300", const char* frame_ms = "5000") {
    pid_t pid = 0;
    const char* argv[] = {FRVSIGNOND_PATH, "--idle-ms", idle_ms, "--frame-ms", frame_ms, nullptr};
    if (::posix_spawn(&pid, FRVSIGNOND_PATH, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Whether the manager has ended (its lock is free), waiting up to ten seconds for its idle time.
  bool manager_ended() { return lock_freed(folder() + "/lock"); }
  // Whether the manager holding `lock` lets it go within ten seconds.
  static bool lock_freed(const std::string& lock) {
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool free = false;
    while (!(free = ::flock(fd, LOCK_EX | LOCK_NB) == 0) && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    ::close(fd);
    return free;
  }
  // Whether a manager holds its lock now (no wait for its idle time).
  bool lock_held() const {
    const int fd = ::open((folder() + "/lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
  }
  // Whether every thread of `pid` has stopped, waiting up to ten seconds: a stop signal takes
  // effect as the kernel next runs each thread, which on a loaded machine may be after a reply.
  static bool threads_stopped(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      bool all = false;
      if (DIR* dir = ::opendir(tasks.c_str())) {
        all = true;
        while (const dirent* entry = ::readdir(dir)) {
          if (entry->d_name[0] == '.') continue;
          std::ifstream in(tasks + "/" + entry->d_name + "/stat");
          std::string line;
          std::getline(in, line);
          const size_t name_end = line.rfind(')');  // the state follows the command's name
          if (name_end == std::string::npos || name_end + 2 >= line.size() || line[name_end + 2] != 'T') all = false;
        }
        ::closedir(dir);
      }
      if (all || std::chrono::steady_clock::now() >= until) return all;
      std::this_thread::yield();
    }
  }

  std::string runtime_;
};

// Its usage asked for, or an option it does not know: words and a status, and no manager
// started, nothing made in the user's runtime folder.
TEST_F(RemoteTest, TheManagersUsageAndAnUnknownOptionStartNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    bool on_output;
    const char* words;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, true, "usage: frvsignond"},
      {{"-h"}, 0, true, "usage: frvsignond"},
      {{"--idle-ms", "100", "--help"}, 0, true, "usage: frvsignond"},
      {{"--bogus"}, 2, false, "frvsignond: unknown option --bogus"},
  };
  for (const Case& c : cases) {
    const platform::testing::CapturedRun run = platform::testing::run_captured(FRVSIGNOND_PATH, c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0] << run.error;
    EXPECT_NE((c.on_output ? run.out : run.err).find(c.words), std::string::npos) << c.args[0];
    EXPECT_EQ(c.on_output ? run.err : run.out, "") << c.args[0];
    EXPECT_FALSE(std::filesystem::exists(folder())) << c.args[0];
  }
}

TEST_F(RemoteTest, TwoProcessesShareOneLogonAndTheManagerEndsWhenIdle) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ASSERT_EQ(start_manager(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder() + "/socket").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  int to_child[2], to_parent[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(to_parent), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other program: log on, wait for the word, log off.
    HRESULT results[2] = {E_FAIL, E_FAIL};
    try {
      ComPtr<IConnectionManager3> manager;
      CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void());
      ConnectionDescriptor d = descriptor(peer.port());
      ComPtr<IUnknown> unknown;
      if (manager) manager->GetConnection3(&d, unknown.put());
      auto c = unknown.as<IConnection4>();
      LoginCredentials credentials{u"S3cr3t!", u"Admin"};
      if (c) results[0] = c->Login2(&credentials);
      (void)!::write(to_parent[1], &results[0], sizeof results[0]);
      char go = 0;
      (void)!::read(to_child[0], &go, 1);
      int32_t options = 0;
      if (c) results[1] = c->Logout(&options);
      (void)!::write(to_parent[1], &results[1], sizeof results[1]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
    }
    std::_Exit(0);
  }
  HRESULT first = E_FAIL;
  ASSERT_EQ(::read(to_parent[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
  EXPECT_EQ(first, S_OK);
  {
    ComPtr<IConnectionManager3> manager;
    ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
    ConnectionDescriptor d = descriptor(peer.port());
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(manager->GetConnection3(&d, unknown.put()), S_OK);
    auto c = unknown.as<IConnection4>();
    ASSERT_TRUE(c);
    LoginCredentials credentials{u"S3cr3t!", u"Admin"};
    EXPECT_EQ(c->Login2(&credentials), S_FALSE);  // counted: the other program's logon is shared
    EXPECT_EQ(peer.connections(), 1);
    ConnectionState state{};
    ASSERT_EQ(c->GetState(&state), S_OK);
    EXPECT_EQ(state.dwLogins, 2u);

    (void)!::write(to_child[1], "g", 1);
    HRESULT second = E_FAIL;
    ASSERT_EQ(::read(to_parent[0], &second, sizeof second), static_cast<ssize_t>(sizeof second));
    EXPECT_EQ(second, S_FALSE);
    int status = 0;
    ::waitpid(child, &status, 0);
    int32_t options = 0;
    EXPECT_EQ(c->Logout(&options), S_OK);
    const auto m = peer.messages_after(3);
    ASSERT_EQ(m.size(), 3u);  // login, password, logout: one logon for both programs
    EXPECT_EQ(m[2].type, 5u);
  }
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) ::close(fd);
  EXPECT_TRUE(manager_ended());
}

// A connection taken while no manager runs keeps the login number it was asked for (one other
// than its id): its logon binds it in the manager, where the same connection asked for again is
// the one logged on.
TEST_F(RemoteTest, AConnectionTakenBeforeTheManagerRunsLogsOnUnderItsOwnLoginNumber) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<IConnectionManager3> manager;
  ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
  ConnectionDescriptor d = descriptor(peer.port());
  d.dwLoginID = 6;
  ComPtr<IUnknown> taken;
  ASSERT_EQ(manager->GetConnection3(&d, taken.put()), S_OK);
  ASSERT_FALSE(lock_held()) << "taking a connection started a manager";
  auto c = taken.as<IConnection4>();
  ASSERT_TRUE(c);
  ASSERT_EQ(start_manager(), 0);
  LoginCredentials credentials{u"S3cr3t!", u"Admin"};
  ASSERT_EQ(c->Login2(&credentials), S_OK);
  ComPtr<IUnknown> again;
  ASSERT_EQ(manager->GetConnection3(&d, again.put()), S_OK);
  auto same = again.as<IConnection4>();
  ASSERT_TRUE(same);
  ConnectionState state{};
  ASSERT_EQ(same->GetState(&state), S_OK);
  EXPECT_TRUE(state.bLoggedIn) << "the connection asked for again with login number 6 is not the one logged on";
  int32_t options = 0;
  EXPECT_EQ(c->Logout(&options), S_OK);
}

TEST_F(RemoteTest, TheManagerProcessEnumeratesItsConnectionsAndLogsThemAllOff) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ASSERT_EQ(start_manager(), 0);
  {
    ComPtr<IConnectionManager3> manager;
    ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
    ConnectionDescriptor d = descriptor(peer.port());
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(manager->GetConnection3(&d, unknown.put()), S_OK);
    auto c = unknown.as<IConnection4>();
    ASSERT_TRUE(c);
    LoginCredentials credentials{u"S3cr3t!", u"Admin"};
    ASSERT_EQ(c->Login2(&credentials), S_OK);

    ComPtr<IConnection> listed;
    ComPtr<IEnumConnection> all;
    ASSERT_NO_FATAL_FAILURE(only_listed(manager.get(), &listed, &all));
    ConnectionDescriptor seen{};
    ASSERT_EQ(listed->GetDescriptor(&seen), S_OK);
    EXPECT_EQ(seen.dwIpAddress, 0x7F000001u);
    ConnectionState state{};
    ASSERT_EQ(listed->GetState(&state), S_OK);
    EXPECT_TRUE(state.bLoggedIn);
    EXPECT_EQ(all->Reset(), S_OK);
    EXPECT_EQ(all->Skip(1), S_OK);
    IUnknown* items[1] = {};
    ULONG fetched = 0;
    EXPECT_EQ(all->Next(1, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    int32_t options = 0;
    EXPECT_EQ(manager->LogoffAll(0, &options), S_OK);
    ASSERT_EQ(c->GetState(&state), S_OK);
    EXPECT_FALSE(state.bLoggedIn);
  }
  EXPECT_TRUE(manager_ended());
}

TEST_F(RemoteTest, TheLoginsOfAKilledProgramAreLoggedOutAndTheManagerEndsWhenIdle) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ASSERT_EQ(start_manager(), 0);
  int to_parent[2];
  ASSERT_EQ(::pipe(to_parent), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The program: logs on twice (the second only counts) and waits to be killed.
    log_on_twice(peer.port(), to_parent[1], false);
    for (;;) ::pause();
  }
  ::close(to_parent[1]);
  expect_logged_on_once(to_parent[0]);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  // The manager logs out both logins of the ended program (one logout at the system) and ends.
  EXPECT_TRUE(manager_ended());
  const auto m = peer.messages_after(3);
  ASSERT_EQ(m.size(), 3u);  // login, password, logout
  EXPECT_EQ(m[2].type, 5u);
}

// A program caught in its exit while the manager sweeps: its end is told by its process
// descriptor, whatever its state then. Killed and left a zombie (not reaped while the manager
// sweeps); stopped after its channel to the manager closed; or its main thread ended (a zombie
// in /proc) while another thread runs on: the last two live, and a client coming and going (a
// sweep each) finds their logon kept; killed and reaped at once, either way both logins are
// logged out and the manager ends.
TEST_F(RemoteTest, TheLoginsOfAProgramHeldInItsExitAreLoggedOutAndTheManagerEnds) {
  enum class Hold {
    Zombie,
    Stopped,
    MainThreadGone,
  };
  struct Case {
    const char* what;
    Hold hold;
  };
  // The state letter of `pid`'s main thread in /proc, waiting up to ten seconds for `wanted`.
  auto main_thread_state = [](pid_t pid, char wanted) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char state = 0;
    do {
      std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(in, line);
      const size_t close = line.rfind(')');
      state = close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
    } while (state != wanted && std::chrono::steady_clock::now() < until && (std::this_thread::yield(), true));
    return state;
  };
  for (const Case& c : {Case{"a zombie not yet reaped", Hold::Zombie},
                        Case{"stopped after its channel closed", Hold::Stopped},
                        Case{"its main thread ended, another running on", Hold::MainThreadGone}}) {
    SCOPED_TRACE(c.what);
    peers::LoginPeer peer({.password = "S3cr3t!"});
    ASSERT_EQ(start_manager(), 0);
    int to_parent[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // A case that fails half-way leaves no program behind (it would hold the test's output).
    const struct Reaped {
      pid_t& pid;
      ~Reaped() {
        if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
      }
    } reaped{child};
    if (child == 0) {
      log_on_twice(peer.port(), to_parent[1], c.hold != Hold::Zombie);
      if (c.hold == Hold::Stopped) ::raise(SIGSTOP);
      if (c.hold == Hold::MainThreadGone) {
        std::thread([] {
          for (;;) ::pause();
        }).detach();
        ::syscall(SYS_exit, 0);  // this thread alone, unwinding nothing
      }
      for (;;) ::pause();
    }
    ::close(to_parent[1]);
    ASSERT_NO_FATAL_FAILURE(expect_logged_on_once(to_parent[0]));
    int status = 0;
    if (c.hold == Hold::Zombie) {
      ASSERT_EQ(::kill(child, SIGKILL), 0);
      const bool ended = manager_ended();
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      child = 0;
      EXPECT_TRUE(ended) << "the manager went on for 10 s while the program was a zombie";
    } else {
      if (c.hold == Hold::Stopped) {
        ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status));
      } else {
        ASSERT_EQ(main_thread_state(child, 'Z'), 'Z');
      }
      ASSERT_NO_FATAL_FAILURE(expect_logon_kept(peer));
      ASSERT_EQ(::kill(child, SIGKILL), 0);
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      child = 0;
      EXPECT_TRUE(manager_ended()) << "the manager went on for 10 s after the program's end";
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto m = peer.messages_after(3);
    ASSERT_EQ(m.size(), 3u);  // login, password, logout
    EXPECT_EQ(m[2].type, 5u);
  }
}

// A process's threads and how often they have gone to sleep and been woken (the kernel's count
// of voluntary context switches, summed over the threads).
struct Wakeups {
  std::set<int> threads;
  long long switches = 0;
};
Wakeups WakeupsOf(pid_t pid) {
  Wakeups w;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir) return w;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    w.threads.insert(std::atoi(e->d_name));
    std::ifstream status(tasks + "/" + e->d_name + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) w.switches += std::atoll(line.c_str() + 24);
  }
  ::closedir(dir);
  return w;
}
// Waits (up to ten seconds) for process `pid` to run `n` threads; what it was then.
std::optional<Wakeups> RunsThreads(pid_t pid, size_t n) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (Wakeups w = WakeupsOf(pid);; w = WakeupsOf(pid)) {
    if (w.threads.size() == n) return w;
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::yield();
  }
}

// The processor time process `pid` has used, in clock ticks (user and system, all threads).
long long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {  // the state is field 3, utime 14, stime 15
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return utime + stime;
}

// Starts frvsignond as start_manager does, on a kernel that gives no process descriptors (the
// call that makes one fails with ENOSYS in the manager); with `not_ours`, every process the
// manager asks about is one it may not signal (the asking kill fails with EPERM). Its exit status.
int start_manager_without_process_descriptors(bool not_ours) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_kill, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),  // the signal (its low half)
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, not_ours ? SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA) : SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      std::_Exit(126);
    const char* argv[] = {FRVSIGNOND_PATH, "--idle-ms", "300", "--frame-ms", "5000", nullptr};
    ::execv(FRVSIGNOND_PATH, const_cast<char**>(argv));
    std::_Exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t ManagerPid(const std::string& folder);

// Without process descriptors a program's end is told by its process's state: one that lives on
// after its channel to the manager closed keeps its logon (clients coming and going, a sweep
// each, find it), also when its process is one the manager may not signal, and the manager
// meanwhile looks at it about once a second, not without pause; once it is killed both its
// logins are logged out within that look and the manager ends, also while the killed program is
// a zombie nobody has reaped yet (where the manager may not signal it, it cannot tell the end,
// and is ended by the test).
TEST_F(RemoteTest, WithoutProcessDescriptorsALivingProgramKeepsItsLogonAndAnEndedOneIsLoggedOut) {
  struct Case {
    const char* what;
    bool not_ours;  // every process the manager asks about is one it may not signal
    bool zombie;    // the killed program is reaped only after its logout
  };
  for (const Case& c : {Case{"the user's own process", false, false}, Case{"a process the manager may not signal", true, false},
                        Case{"the user's own process, a zombie not yet reaped", false, true}}) {
    SCOPED_TRACE(c.what);
    const bool not_ours = c.not_ours;
    peers::LoginPeer peer({.password = "S3cr3t!"});
    ASSERT_EQ(start_manager_without_process_descriptors(not_ours), 0);
    const pid_t manager = ManagerPid(folder());
    ASSERT_GT(manager, 0);
    // A case that fails leaves no manager behind (one that missed the end would run on).
    const struct Ended {
      int fd;
      ~Ended() {
        ::syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0);
        ::close(fd);
      }
    } ended{static_cast<int>(::syscall(SYS_pidfd_open, manager, 0))};
    ASSERT_GE(ended.fd, 0);
    int to_parent[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const struct Reaped {
      pid_t& pid;
      ~Reaped() {
        if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
      }
    } reaped{child};
    if (child == 0) {
      log_on_twice(peer.port(), to_parent[1], true);
      for (;;) ::pause();
    }
    ::close(to_parent[1]);
    ASSERT_NO_FATAL_FAILURE(expect_logged_on_once(to_parent[0]));
    if (HasFailure()) return;
    ASSERT_NO_FATAL_FAILURE(expect_logon_kept(peer));
#if !defined(PROJECT_SANITIZED_THREAD)  // the thread checker's own threads wake ten times a second
    {
      // Looked at for a second and a half, the manager at rest (its loop and the keep-alive):
      // a look a second wakes it a few times, a look at each wake-up (a sweep's end wakes the
      // loop) thousands of times.
      ASSERT_TRUE(RunsThreads(manager, 2)) << WakeupsOf(manager).threads.size() << " threads";
      const Wakeups before = WakeupsOf(manager);
      const auto start = std::chrono::steady_clock::now();
      pollfd manager_end{ended.fd, POLLIN, 0};
      EXPECT_EQ(::poll(&manager_end, 1, 1500), 0) << "the manager ended while the program lived";
      const Wakeups after = WakeupsOf(manager);
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      EXPECT_LE(after.switches - before.switches, 4 + 4 * ms / 1000)
          << "the manager woke " << after.switches - before.switches << " times in " << ms
          << " ms while the program lived without a channel";
    }
#endif
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    if (!c.zombie) {
      ASSERT_EQ(::waitpid(child, nullptr, 0), child);
      child = 0;
    }
    if (not_ours) {
      ASSERT_EQ(::kill(manager, SIGTERM), 0);
      EXPECT_TRUE(manager_ended()) << "the manager did not end at SIGTERM";
      continue;
    }
    // Login, password and logout, the last within five seconds.
    const auto m = peer.messages_after(3);
    const bool gone = manager_ended();
    if (c.zombie) {
      ASSERT_EQ(::waitpid(child, nullptr, 0), child);
      child = 0;
    }
    ASSERT_EQ(m.size(), 3u) << "the killed program's logins were not logged out within 5 s";
    EXPECT_EQ(m[2].type, 5u);
    EXPECT_TRUE(gone) << "the manager went on for 10 s after the program's end";
  }
}

TEST_F(RemoteTest, ADialUpLogonFailsInTheManagerProcessWithItsDialUpError) {
  // The manager process dials through the pppd its setting names: a stand-in whose line is busy.
  ::setenv("FRV_PPPD", PPPD_STANDIN_PATH, 1);
  ::setenv("PPPD_STANDIN_DIR", runtime_.c_str(), 1);
  { std::ofstream(runtime_ + "/Tessavo") << "busy\n"; }
  const int started = start_manager();
  ::unsetenv("FRV_PPPD");
  ::unsetenv("PPPD_STANDIN_DIR");
  ASSERT_EQ(started, 0);
  {
    ComPtr<IConnectionManager3> manager;
    ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
    ConnectionDescriptor d = descriptor(0);
    d.dwConnectionType = 4;
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(manager->GetConnection3(&d, unknown.put()), S_OK);
    auto c = unknown.as<IConnection4>();
    ASSERT_TRUE(c);
    LoginCredentials credentials{u"", u"Admin"};
    EXPECT_EQ(c->Login2(&credentials), E_FAIL);
    ComPtr<platform::com::IErrorInfo> info;
    ASSERT_EQ(platform::com::GetErrorInfo(0, info.put()), S_OK);
    std::u16string text;
    info->GetDescription(&text);
    const std::string description = platform::com::utf16_to_utf8(text);
    EXPECT_NE(description.find(" (Connect script failed)"), std::string::npos) << description;
    ConnectionState state{};
    ASSERT_EQ(c->GetState(&state), S_OK);
    EXPECT_FALSE(state.bLoggedIn);
    EXPECT_EQ(state.dwLogins, 0u);
  }
  EXPECT_TRUE(manager_ended());
}

// A dial that never comes up is hung up at once when the program gives up on it: at Cancel, and
// when the program ends. pppd (a stand-in that dials for ever) is gone within a second of either.
TEST_F(RemoteTest, ADialThatNeverComesUpIsHungUpAtCancelAndAtTheProgramsEnd) {
  ::setenv("FRV_PPPD", PPPD_STANDIN_PATH, 1);
  ::setenv("PPPD_STANDIN_DIR", runtime_.c_str(), 1);
  { std::ofstream(runtime_ + "/TessavoISDN") << "silent\n"; }
  const int started = start_manager();
  ::unsetenv("FRV_PPPD");
  ::unsetenv("PPPD_STANDIN_DIR");
  ASSERT_EQ(started, 0);
  const std::string pid_file = runtime_ + "/pid";
  // The process id of the pppd the manager started (bounded wait for the stand-in to note it).
  auto dialling = [&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int pid = 0;
    while (!(std::ifstream(pid_file) >> pid) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    std::remove(pid_file.c_str());
    return pid;
  };
  // Whether process `pid` ends within `bound` of `from`.
  auto ends_by = [](int pid, std::chrono::steady_clock::time_point from, std::chrono::milliseconds bound) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(from + bound - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count()))) > 0;
    ::close(fd);
    return ended;
  };
  ConnectionDescriptor d = descriptor(0);
  d.dwConnectionType = 3;
  std::copy_n(u"0301234", 8, d.szCallNumber);
  LoginCredentials credentials{u"", u"Admin"};
  {
    // Cancel while pppd dials.
    ComPtr<IConnectionManager3> manager;
    ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(manager->GetConnection3(&d, unknown.put()), S_OK);
    auto c = unknown.as<IConnection4>();
    ASSERT_TRUE(c);
    int pid = 0;
    std::chrono::steady_clock::time_point cancelled;
    platform::set_wait_runner([&](const std::function<void()>& job, const std::function<void()>& cancel) {
      std::thread worker(job);
      if ((pid = dialling()) > 0) {
        cancelled = std::chrono::steady_clock::now();
        cancel();
      }
      worker.join();
    });
    EXPECT_EQ(c->Login2(&credentials), E_FAIL);
    platform::set_wait_runner(nullptr);
    ASSERT_GT(pid, 0) << "pppd did not start";
    EXPECT_TRUE(ends_by(pid, cancelled, std::chrono::milliseconds(1000))) << "pppd still dials after Cancel";
    // The connection is free for the next logon at once (the manager no longer dials for the first).
    const auto again = std::chrono::steady_clock::now();
    std::thread next([&] { EXPECT_EQ(c->Login2(&credentials), E_FAIL); });
    const int second = dialling();
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(2));
    ASSERT_GT(second, 0);
    ::kill(second, SIGTERM);  // the line drops by itself: the logon fails with pppd's status
    next.join();
  }
  {
    // The program ends while pppd dials.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ComPtr<IConnectionManager3> manager;
      CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void());
      ComPtr<IUnknown> unknown;
      if (manager) manager->GetConnection3(&d, unknown.put());
      if (auto c = unknown.as<IConnection4>()) c->Login2(&credentials);
      ::_exit(0);
    }
    const int pid = dialling();
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_GT(pid, 0) << "pppd did not start";
    EXPECT_TRUE(ends_by(pid, killed, std::chrono::milliseconds(1000))) << "pppd still dials after the program ended";
  }
  EXPECT_TRUE(manager_ended());
}

// A client of another user that reaches the manager's socket (its folder opened up here, as a
// careless administrator might) is refused: it gets no byte of an answer, and the connection ends.
TEST_F(RemoteTest, TheManagerAnswersNoClientOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be another user";
  ASSERT_EQ(start_manager("1000"), 0);
  const std::string socket_path = folder() + "/socket";
  ASSERT_EQ(::chmod(folder().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(runtime_.c_str(), 0711), 0);
  ASSERT_EQ(::chmod(socket_path.c_str(), 0666), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit status: 0 refused without an answer, 1 answered, 2 not connected. The folders above the
    // manager's (the tests' temporary folder among them) may be closed to other users: the other
    // user reaches the socket through the folder opened before it became that user.
    const int folder_fd = ::open(folder().c_str(), O_PATH | O_DIRECTORY);
    if (folder_fd < 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::prctl(PR_SET_DUMPABLE, 1);  // its own /proc/self/fd stays its own after the change of user
    const std::string reached = "/proc/self/fd/" + std::to_string(folder_fd) + "/socket";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, reached.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
    Message request;
    request.put_u32(static_cast<uint32_t>(Op::GetConnection));
    request.put_u32(3);
    const ConnectionDescriptor d = descriptor(1);
    request.put_bytes(&d, sizeof d);
    SendFrame(fd, request);
    char byte = 0;
    pollfd in{fd, POLLIN, 0};
    const bool answered = ::poll(&in, 1, 5000) == 1 && ::recv(fd, &byte, 1, 0) == 1;
    ::_exit(answered ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 1 ? "answered" : "not connected");
  ::chmod(runtime_.c_str(), 0700);
}

TEST_F(RemoteTest, TwoManagersStartingAtOnceLeaveOne) {
  int a = -1, b = -1;
  std::thread one([&] { a = start_manager("2000"); });
  std::thread two([&] { b = start_manager("2000"); });
  one.join();
  two.join();
  EXPECT_TRUE((a == 0 && b == 2) || (a == 2 && b == 0) || (a == 0 && b == 0)) << a << " " << b;
  EXPECT_EQ(start_manager("2000"), 2);  // one runs
}

// A listening socket at `path` that the test holds (a stand-in for whatever is there).
int listen_at(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

// The descriptors this process holds open, as named in /proc (the socket or the thing each is).
std::multiset<std::string> open_descriptors() {
  std::multiset<std::string> open;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return open;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.' || std::atoi(e->d_name) == ::dirfd(dir)) continue;
    char target[256] = {};
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    if (::readlink(link.c_str(), target, sizeof target - 1) < 0) continue;
    // Sockets and other kernel objects are told apart by their kind, not their number.
    std::string what = target;
    if (const size_t colon = what.find(":["); colon != std::string::npos) what.resize(colon);
    open.insert(what);
  }
  ::closedir(dir);
  return open;
}

// What a manager ended while it started left at the socket's own name (a bound socket nobody
// serves) keeps no later manager from starting; a manager that cannot put its socket in place (a
// folder in the way) fails and leaves nothing at that name.
TEST_F(RemoteTest, ASocketLeftAtItsOwnNameIsReplacedAndNoneIsLeftByAFailedStart) {
  for (const bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "a folder in the socket's place" : "a socket left at socket.new");
    ASSERT_EQ(::mkdir(folder().c_str(), 0700), 0);
    const int left = listen_at(folder() + "/socket.new");
    ASSERT_GE(left, 0);
    ::close(left);
    if (blocked) {
      ASSERT_EQ(::mkdir((folder() + "/socket").c_str(), 0700), 0);
      ASSERT_EQ(::mkdir((folder() + "/socket/kept").c_str(), 0700), 0);
    }
    DaemonOptions options;
    options.folder = folder();
    options.idle_ms = 100;
    const std::multiset<std::string> before = open_descriptors();
    EXPECT_EQ(RunDaemon(options), blocked ? 1 : 0);
    EXPECT_EQ(open_descriptors(), before) << "the manager left descriptors open";
    struct stat st {};
    EXPECT_NE(::lstat((folder() + "/socket.new").c_str(), &st), 0) << "a socket was left at its own name";
    EXPECT_EQ(std::filesystem::is_directory(folder() + "/socket/kept"), blocked);
    platform::remove_tree(folder());
  }
}

std::string error_text() {
  ComPtr<platform::com::IErrorInfo> info;
  if (platform::com::GetErrorInfo(0, info.put()) != S_OK || !info) return {};
  std::u16string text;
  info->GetDescription(&text);
  return platform::com::utf16_to_utf8(text);
}

TEST_F(RemoteTest, AFolderOrManagerOfAnotherUserGetsNoByteAndNoManagerIsStarted) {
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;        // of the folder
    bool foreign_peer;  // the manager's credentials name another uid
    const char* message;
    bool root_only;
  };
  const uid_t me = ::getuid();
  const Case cases[] = {
      {"a folder others may enter", 0755, me, false, "is not this user's own with mode 0700", false},
      {"a folder another user made", 0700, 65534, false, "is not this user's own with mode 0700", true},
      {"a manager of another user", 0700, me, true, "runs under another user", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.root_only && ::geteuid() != 0) continue;
    ASSERT_EQ(::mkdir(folder().c_str(), 0700), 0);
    const int listener = listen_at(folder() + "/socket");
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::chmod(folder().c_str(), c.mode), 0);
    if (c.owner != me) {
      ASSERT_EQ(::chown(folder().c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    }
    std::vector<std::string> events;
    ClientChecks checks;
    checks.events = [&](uint32_t type, uint32_t id, const std::vector<std::string>& texts) {
      events.push_back(std::to_string(type) + " " + std::to_string(id) + " " + (texts.empty() ? "" : texts[0]));
    };
    if (c.foreign_peer) {
      checks.peer_credentials = [](int, ucred& peer) {
        peer = ucred{::getpid(), ::getuid() + 1, ::getgid()};
        return true;
      };
    }
    SetClientChecks(checks);
    // What listens there takes each connection and counts what it is sent, closing it when no
    // more comes within a second (so that a client that waits for an answer is not left waiting).
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    int connections = 0;
    size_t received = 0;
    std::thread listening([&] {
      for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {stop[0], POLLIN, 0}};
        if (::poll(fds, 2, 10000) <= 0) return;
        const int fd = (fds[0].revents & POLLIN) ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        if (fd < 0) {
          if (fds[1].revents & POLLIN) return;
          continue;
        }
        ++connections;
        char buffer[256];
        pollfd in{fd, POLLIN, 0};
        ssize_t n = 0;
        while (::poll(&in, 1, 1000) == 1 && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
          received += static_cast<size_t>(n);
        ::close(fd);
      }
    });
    {
      ComPtr<IConnectionManager3> manager;
      ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
      ConnectionDescriptor d = descriptor(1);
      ComPtr<IUnknown> unknown;
      EXPECT_EQ(manager->GetConnection3(&d, unknown.put()), platform::com::E_ACCESSDENIED);
      EXPECT_FALSE(unknown);
      const std::string why = error_text();
      EXPECT_NE(why.find(c.message), std::string::npos) << why;
      // The refusal names what it refused.
      EXPECT_NE(why.find(c.foreign_peer ? folder() + "/socket" : folder()), std::string::npos) << why;
      EXPECT_EQ(why.find('%'), std::string::npos) << why;
    }
    (void)!::write(stop[1], "x", 1);
    listening.join();
    ::close(stop[0]);
    ::close(stop[1]);
    SetClientChecks({});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("1 3221225492 The connection manager"), std::string::npos) << events[0];
    // Nothing was sent there: no connection at all into a foreign folder, and one closed at once
    // to a foreign manager.
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(connections, c.foreign_peer ? 1 : 0);
    ::close(listener);
    // No manager was started in the folder (it would have made its lock there).
    struct stat st {};
    EXPECT_NE(::stat((folder() + "/lock").c_str(), &st), 0);
    platform::remove_tree(folder());
  }
}

TEST_F(RemoteTest, AManagerThatCannotStartIsNotWaitedFor) {
  const auto start = std::chrono::steady_clock::now();
  {
    ComPtr<IConnectionManager3> manager;
    ASSERT_EQ(CreateRemoteManager("/bin/false", IConnectionManager3::iid, manager.put_void()), S_OK);
    ConnectionDescriptor d = descriptor(1);
    ComPtr<IUnknown> unknown;
    // Asking for the connection starts nothing; its logon starts the manager.
    ASSERT_EQ(manager->GetConnection3(&d, unknown.put()), S_OK);
    LoginCredentials credentials{u"S3cr3t!", u"Admin"};
    EXPECT_EQ(unknown.as<IConnection4>()->Login2(&credentials), E_FAIL);
    EXPECT_EQ(error_text(), "The connection manager could not be started.");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));  // not its five seconds
}

// A program of its own that runs `body` and reports its answers on a pipe; killed when the test
// ends early.
class Program {
 public:
  template <class F>
  explicit Program(F body) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      body(fds[1]);
      std::_Exit(0);
    }
    ::close(fds[1]);
    from_ = fds[0];
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) ::close(from_);
  }
  // The next answer, waiting up to `ms`; nothing when none came.
  std::optional<HRESULT> answer(int ms) {
    pollfd p{from_, POLLIN, 0};
    HRESULT hr = E_FAIL;
    if (::poll(&p, 1, ms) != 1 || ::read(from_, &hr, sizeof hr) != static_cast<ssize_t>(sizeof hr)) return std::nullopt;
    return hr;
  }
  void kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int from_ = -1;
};

// Logs on to the system at `port` through the user's manager and reports the answer, then (with
// `logout`) logs out and reports that too; without, it stays in its logon.
void LogOnAndReport(int to_parent, uint16_t port, bool logout) {
  HRESULT hr = E_FAIL;
  ComPtr<IConnectionManager3> manager;
  CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void());
  ConnectionDescriptor d = descriptor(port);
  ComPtr<IUnknown> unknown;
  if (manager) manager->GetConnection3(&d, unknown.put());
  auto c = unknown.as<IConnection4>();
  LoginCredentials credentials{u"S3cr3t!", u"Admin"};
  if (c) hr = c->Login2(&credentials);
  (void)!::write(to_parent, &hr, sizeof hr);
  if (!logout || !c) return;
  int32_t options = 0;
  hr = c->Logout(&options);
  (void)!::write(to_parent, &hr, sizeof hr);
}

// A connection taken while no manager runs holds no login of this program, and asking so starts
// no manager.
TEST_F(RemoteTest, AConnectionWithoutAManagerHoldsNoLoginsAndAskingStartsNone) {
  ComPtr<IConnectionManager3> manager;
  ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
  ConnectionDescriptor d = descriptor(4711);
  ComPtr<IUnknown> taken;
  ASSERT_EQ(manager->GetConnection3(&d, taken.put()), S_OK);
  auto own = taken.as<IProgramLogins>();
  ASSERT_TRUE(own);
  uint32_t logins = 99;
  EXPECT_EQ(own->GetProgramLogins(&logins), S_OK);
  EXPECT_EQ(logins, 0u);
  EXPECT_FALSE(lock_held()) << "asking for the program's logins started a manager";
}

// The logins this program holds on `connection`, as it tells them; 99 when it tells none.
uint32_t held(IUnknown* connection) {
  uint32_t n = 99;
  ComPtr<IProgramLogins> own;
  if (!connection || connection->QueryInterface(IProgramLogins::iid, own.put_void()) != S_OK ||
      own->GetProgramLogins(&n) != S_OK)
    return 99u;
  return n;
}

// Two programs on one logon: each is told the logins it made itself, through every handle that
// reaches the connection (asked for again, enumerated, asked for a look with no options); the
// logout of one takes back only its own, and the logon stays for the other.
TEST_F(RemoteTest, EachProgramIsToldTheLoginsItHoldsOnASharedLogon) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ASSERT_EQ(start_manager(), 0);
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  // The program that logs on first, and off when told.
  Program other([&](int to_parent) {
    LogOnAndReport(to_parent, peer.port(), false);
    ComPtr<IConnectionManager3> theirs;
    CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, theirs.put_void());
    ConnectionDescriptor look = descriptor(peer.port());
    ComPtr<IUnknown> seen;
    if (theirs) theirs->GetConnection3(&look, seen.put());
    auto hr = static_cast<HRESULT>(held(seen.get()));
    (void)!::write(to_parent, &hr, sizeof hr);
    char word = 0;
    (void)!::read(go[0], &word, 1);
    int32_t options = 0;
    auto connection = seen.as<IConnection4>();
    hr = connection ? connection->Logout(&options) : E_FAIL;
    (void)!::write(to_parent, &hr, sizeof hr);
    hr = static_cast<HRESULT>(held(seen.get()));
    (void)!::write(to_parent, &hr, sizeof hr);
    ::pause();
  });
  EXPECT_EQ(other.answer(5000), std::optional<HRESULT>(S_OK));
  EXPECT_EQ(other.answer(5000), std::optional<HRESULT>(1));

  ComPtr<IConnectionManager3> manager;
  ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
  ConnectionDescriptor d = descriptor(peer.port());
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(manager->GetConnection3(&d, unknown.put()), S_OK);
  auto c = unknown.as<IConnection4>();
  ASSERT_TRUE(c);
  EXPECT_EQ(held(c.get()), 0u);
  LoginCredentials credentials{u"S3cr3t!", u"Admin"};
  ASSERT_EQ(c->Login2(&credentials), S_FALSE);  // counted on the other program's logon
  EXPECT_EQ(held(c.get()), 1u);
  ComPtr<IConnection> listed;
  ASSERT_NO_FATAL_FAILURE(only_listed(manager.get(), &listed));
  EXPECT_EQ(held(listed.get()), 1u);

  (void)!::write(go[1], "g", 1);
  EXPECT_EQ(other.answer(5000), std::optional<HRESULT>(S_FALSE));
  EXPECT_EQ(other.answer(5000), std::optional<HRESULT>(0));
  ComPtr<IUnknown> again;
  ASSERT_EQ(manager->GetConnection3(&d, again.put()), S_OK);
  EXPECT_EQ(held(again.get()), 1u);
  ConnectionState state{};
  ASSERT_EQ(c->GetState(&state), S_OK);
  EXPECT_TRUE(state.bLoggedIn);
  EXPECT_EQ(state.dwLogins, 1u);
  int32_t options = 0;
  EXPECT_EQ(c->Logout(&options), S_OK);
  EXPECT_EQ(held(again.get()), 0u);
  other.kill();
  for (int fd : go) ::close(fd);
}

// The program's count on a connection ends with the logins it counted: a second logon counts two
// and a logout takes one back; a reset ends them all; a logout the manager no longer takes (all
// were logged off meanwhile) forgets what was counted; another connection counts apart
// (connections of two login owners: connections told apart by their ports alone share one
// count).
TEST_F(RemoteTest, TheProgramsCountOnAConnectionEndsWithItsLogins) {
  peers::LoginPeer first({.password = "S3cr3t!"}), second({.password = "S3cr3t!"});
  ComPtr<IConnectionManager3> manager;
  ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
  ConnectionDescriptor d1 = descriptor(first.port()), d2 = descriptor(second.port());
  d2.dwID = d2.dwLoginID = 2;
  ComPtr<IUnknown> u1, u2;
  ASSERT_EQ(manager->GetConnection3(&d1, u1.put()), S_OK);
  ASSERT_EQ(manager->GetConnection3(&d2, u2.put()), S_OK);
  auto one = u1.as<IConnection4>(), two = u2.as<IConnection4>();
  LoginCredentials credentials{u"S3cr3t!", u"Admin"};
  ASSERT_EQ(one->Login2(&credentials), S_OK) << error_text();
  ASSERT_EQ(one->Login2(&credentials), S_FALSE) << error_text();
  ASSERT_EQ(two->Login2(&credentials), S_OK) << error_text();
  EXPECT_EQ(held(one.get()), 2u);
  EXPECT_EQ(held(two.get()), 1u) << "the other system's connection shares the first one's count";
  int32_t options = 0;
  EXPECT_EQ(one->Logout(&options), S_FALSE);
  EXPECT_EQ(held(one.get()), 1u);
  EXPECT_EQ(one->Reset(), S_OK);
  EXPECT_EQ(held(one.get()), 0u) << "a reset left logins counted";
  EXPECT_EQ(held(two.get()), 1u);
  EXPECT_EQ(manager->LogoffAll(0, &options), S_OK);
  EXPECT_EQ(two->Logout(&options), E_UNEXPECTED);
  EXPECT_EQ(held(two.get()), 0u) << "the logins logged off meanwhile stay counted";
}

// Enumerating and logging all off only ask about the logons there are: with no manager running
// they answer none and start none (a program that never logged on ends without leaving one
// behind); with one running, a first call of either reaches it and the logon another program
// holds there.
TEST_F(RemoteTest, EnumeratingAndLoggingAllOffStartNoManagerAndReachTheOneThatRuns) {
  {
    ComPtr<IConnectionManager3> manager;
    ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
    ComPtr<IEnumConnection> all;
    ASSERT_EQ(manager->EnumConnections(all.put()), S_OK);
    ASSERT_TRUE(all);
    IUnknown* item = nullptr;
    ULONG fetched = 1;
    EXPECT_EQ(all->Next(1, &item, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    int32_t options = 2;
    EXPECT_EQ(manager->LogoffAll(1, &options), S_FALSE);  // nothing to log off
    EXPECT_EQ(manager->LogoffAll(0, &options), S_FALSE);
    EXPECT_FALSE(std::filesystem::exists(folder() + "/socket")) << "a manager was started";
    EXPECT_FALSE(lock_held()) << "a manager was started";
  }

  peers::LoginPeer peer({.password = "S3cr3t!"});
  ASSERT_EQ(start_manager(), 0);
  Program other([&](int to_parent) {
    LogOnAndReport(to_parent, peer.port(), false);
    ::pause();  // holds its logon until killed
  });
  ASSERT_EQ(other.answer(5000), std::optional<HRESULT>(S_OK));
  {
    ComPtr<IConnectionManager3> manager;
    ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
    ComPtr<IConnection> listed;
    ASSERT_NO_FATAL_FAILURE(only_listed(manager.get(), &listed));
    ConnectionState state{};
    ASSERT_EQ(listed->GetState(&state), S_OK);
    EXPECT_TRUE(state.bLoggedIn);
    int32_t options = 0;
    EXPECT_EQ(manager->LogoffAll(1, &options), S_OK);
    ASSERT_EQ(listed->GetState(&state), S_OK);
    EXPECT_FALSE(state.bLoggedIn);
  }
  other.kill();
}

// A logon waiting for a silent system, its program killed meanwhile, and a client stalled in a
// frame hold up no other program's logon; the killed program's end keeps the manager no busier.
TEST_F(RemoteTest, ASilentSystemAKilledProgramAndAStalledClientDelayNoOtherLogon) {
  peers::LoginPeer silent({.password = "S3cr3t!", .silent = true});
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ASSERT_EQ(start_manager("300", "200"), 0);

  // A client that sends two bytes of a frame and stops.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, (folder() + "/socket").c_str());
  const int stalled = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::send(stalled, "\x10\x00", 2, MSG_NOSIGNAL), 2);

  // A program whose logon waits for a silent system, killed while it waits.
  Program waiting([&](int to_parent) { LogOnAndReport(to_parent, silent.port(), false); });
  EXPECT_EQ(silent.messages_after(1).size(), 1u);  // the manager is inside that logon
  waiting.kill();
  {
    // Looked at for half a second while that logon still waits: the program's end, told once,
    // does not keep the manager busy.
    const pid_t manager = ManagerPid(folder());
    ASSERT_GT(manager, 0);
    pollfd manager_end{static_cast<int>(::syscall(SYS_pidfd_open, manager, 0)), POLLIN, 0};
    ASSERT_GE(manager_end.fd, 0);
    const long long before = CpuTicks(manager);
    EXPECT_EQ(::poll(&manager_end, 1, 500), 0) << "the manager ended";
    ::close(manager_end.fd);
    const long long used = CpuTicks(manager) - before;
    EXPECT_LE(used * 1000 / ::sysconf(_SC_CLK_TCK), 100) << "the manager ran " << used << " clock ticks in 500 ms";
  }

  // Another program's logon to another system goes through meanwhile, and so does its logout.
  Program other([&](int to_parent) { LogOnAndReport(to_parent, peer.port(), true); });
  EXPECT_EQ(other.answer(5000), std::optional<HRESULT>(S_OK)) << "held up by the silent system or the stalled client";
  EXPECT_EQ(other.answer(5000), std::optional<HRESULT>(S_OK));
  const auto m = peer.messages_after(3);
  ASSERT_EQ(m.size(), 3u);  // login, password, logout
  EXPECT_EQ(m[2].type, 5u);

  // The stalled client was let go after its frame time-out.
  timeval limit{5, 0};
  ::setsockopt(stalled, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char byte = 0;
  EXPECT_EQ(::recv(stalled, &byte, 1, 0), 0);
  ::close(stalled);
}

// The manager's times are those of its clock: a begun frame is given up, and the manager ends,
// as the clock moves on, long before that much real time has passed.
TEST_F(RemoteTest, TheFrameTimeOutAndTheIdleTimeRunOnTheManagersClock) {
  VirtualAliveClock clock;
  std::promise<void> ready;
  std::promise<int> ended;
  DaemonOptions options;
  options.folder = folder();
  options.idle_ms = 600'000;
  options.frame_ms = 600'000;
  options.manager.clock = &clock;
  options.ready = [&] { ready.set_value(); };
  auto ready_seen = ready.get_future();
  auto result = ended.get_future();
  const std::multiset<std::string> before = open_descriptors();
  std::thread manager([&] { ended.set_value(RunDaemon(options)); });
  ASSERT_EQ(ready_seen.wait_for(std::chrono::seconds(5)), std::future_status::ready);

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, (folder() + "/socket").c_str());
  const int stalled = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::send(stalled, "\x10\x00", 2, MSG_NOSIGNAL), 2);
  bool let_go = false;
  for (int i = 0; i < 50 && !let_go; ++i) {
    clock.Advance(600'000);
    pollfd p{stalled, POLLIN, 0};
    char byte = 0;
    let_go = ::poll(&p, 1, 100) == 1 && ::recv(stalled, &byte, 1, MSG_DONTWAIT) == 0;
  }
  EXPECT_TRUE(let_go) << "the begun frame was not given up";
  ::close(stalled);
  for (int i = 0; i < 50 && result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready; ++i)
    clock.Advance(600'000);
  if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    ADD_FAILURE() << "the manager did not end on its clock";
    clock.Advance(600'000'000);  // ends it for the join, however long its real wait
  }
  manager.join();
  EXPECT_EQ(result.get(), 0);
  // Its folder, socket, lock and the watch of its client's process are closed with it.
  EXPECT_EQ(open_descriptors(), before) << "the manager left descriptors open";
}

// A manager's clock on which a client comes at the idle end. The manager's loop reads it first
// as it begins to wait; the first reading `idle_ms` later connects a client to `path` before it
// answers, so that the client reaches the listener between the manager's last look at it and the
// manager's going.
class ArrivingClock : public VirtualAliveClock {
 public:
  ArrivingClock(std::string path, int idle_ms) : path_(std::move(path)), idle_ms_(idle_ms) {}
  ~ArrivingClock() override {
    if (client_ >= 0) ::close(client_);
  }
  int64_t NowMs() override {
    const int64_t now = VirtualAliveClock::NowMs();
    int64_t first = -1;
    if (first_.compare_exchange_strong(first, now) || now < first + idle_ms_ || came_.exchange(true)) return now;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      client_ = fd;
    } else {
      ::close(fd);
    }
    connected_.set_value(client_);
    return now;
  }
  // The client that came (-1: its connect failed), waiting up to `ms` for it; none when it has not.
  std::optional<int> Came(int ms) {
    if (came_future_.wait_for(std::chrono::milliseconds(ms)) != std::future_status::ready) return std::nullopt;
    return came_future_.get();
  }

 private:
  std::string path_;
  int idle_ms_;
  std::atomic<int64_t> first_{-1};
  std::atomic<bool> came_{false};
  int client_ = -1;
  std::promise<int> connected_;
  std::future<int> came_future_ = connected_.get_future();
};

// Whether the manager lets go of `client` (it closes it) once a frame begun there is overdue,
// the clock moved on by the frame time at most 50 times: so a client the manager serves.
bool LetGoOnItsFrameTime(int client, VirtualAliveClock& clock, int frame_ms) {
  if (::send(client, "\x10\x00", 2, MSG_NOSIGNAL) != 2) return false;
  for (int i = 0; i < 50; ++i) {
    clock.Advance(frame_ms);
    pollfd p{client, POLLIN, 0};
    char byte = 0;
    if (::poll(&p, 1, 100) == 1 && ::recv(client, &byte, 1, MSG_DONTWAIT) == 0) return true;
  }
  return false;
}

// A socket path takes what a socket address holds and no byte more: a folder whose socket (made
// first under its own name, socket.new) just fits is served; one a byte longer is refused, nothing
// bound there.
TEST_F(RemoteTest, AFolderWhoseSocketPathDoesNotFitIsRefused) {
  constexpr size_t kRoom = sizeof(sockaddr_un::sun_path);  // with the name's closing zero
  const std::string made = "/frvsignon/socket.new";
  for (const auto& [length, status] : {std::pair<size_t, int>{kRoom - 1, 0}, {kRoom, 1}}) {
    SCOPED_TRACE(length);
    if (runtime_.size() + 2 + made.size() > length) GTEST_SKIP() << "the temporary folder's name is too long";
    const std::string folder = runtime_ + "/" + std::string(length - runtime_.size() - made.size() - 1, 'f');
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    DaemonOptions options;
    options.folder = folder + "/frvsignon";
    options.idle_ms = 100;
    EXPECT_EQ(RunDaemon(options), status);
    struct stat st {};
    EXPECT_NE(::lstat((options.folder + "/socket.new").c_str(), &st), 0) << "a socket was left at its own name";
    platform::remove_tree(folder);
  }
}

// At its idle end the manager takes its socket away first, so that no one else comes; a client
// that came meanwhile is served, and the manager goes on: whoever comes next reaches it on a new
// socket at the same path, the user's alone.
TEST_F(RemoteTest, AClientComingAtTheIdleEndKeepsTheManagerServingOnANewSocket) {
  const std::string path = folder() + "/socket";
  DaemonOptions options;
  options.folder = folder();
  options.idle_ms = 1000;
  options.frame_ms = 1000;
  ArrivingClock clock(path, options.idle_ms);
  std::promise<void> ready;
  std::promise<int> ended;
  options.manager.clock = &clock;
  options.ready = [&] { ready.set_value(); };
  auto ready_seen = ready.get_future();
  auto result = ended.get_future();
  std::thread manager([&] { ended.set_value(RunDaemon(options)); });
  ASSERT_EQ(ready_seen.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  struct stat first {};
  ASSERT_EQ(::lstat(path.c_str(), &first), 0);
  std::optional<int> meanwhile;
  for (int i = 0; i < 50 && !meanwhile; ++i) {
    clock.Advance(options.idle_ms);
    meanwhile = clock.Came(100);
  }
  ASSERT_TRUE(meanwhile) << "the manager did not reach its idle end";
  EXPECT_GE(*meanwhile, 0) << "the client coming at the idle end could not connect";

  // The new socket, once the manager has made it.
  struct stat now {};
  bool renewed = false;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       !renewed && std::chrono::steady_clock::now() < until; std::this_thread::yield())
    renewed = ::lstat(path.c_str(), &now) == 0 && now.st_ino != first.st_ino;
  EXPECT_TRUE(renewed) << "no new socket at " << path << " after the idle end with a client come meanwhile";
  if (renewed) {
    EXPECT_TRUE(S_ISSOCK(now.st_mode));
    EXPECT_EQ(now.st_mode & 0777, 0600u) << "the new socket is not the user's alone";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    const int next = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::connect(next, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << "the client after the idle end reaches no manager: " << std::strerror(errno);
    EXPECT_TRUE(LetGoOnItsFrameTime(next, clock, options.frame_ms)) << "the client after the idle end is not served";
    ::close(next);
  }
  if (*meanwhile >= 0)
    EXPECT_TRUE(LetGoOnItsFrameTime(*meanwhile, clock, options.frame_ms)) << "the client come meanwhile is not served";

  // With its clients gone the manager ends at its next idle end, and its socket goes with it.
  for (int i = 0; i < 50 && result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready; ++i)
    clock.Advance(options.idle_ms);
  if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    ADD_FAILURE() << "the manager did not end on its clock once its clients had gone";
    clock.Advance(600'000'000);  // ends it for the join, however long its real wait
  }
  manager.join();
  EXPECT_EQ(result.get(), 0);
  struct stat after {};
  EXPECT_NE(::lstat(path.c_str(), &after), 0) << "the ended manager left its socket behind";
}

// A manager's clock on which a client comes at the idle end (as ArrivingClock) that tells `tell`
// once the manager's loop reads it after `renewed` is set: the loop has then armed the manager's
// end by a signal for the socket it serves now. (Only the loop's own readings tell: the clients'
// threads read the clock too.)
class TellingClock : public ArrivingClock {
 public:
  TellingClock(std::string path, int idle_ms, int tell) : ArrivingClock(std::move(path), idle_ms), tell_(tell) {}
  int64_t NowMs() override {
    const int64_t now = ArrivingClock::NowMs();
    if (std::this_thread::get_id() == loop_ && renewed && !told_) {
      told_ = true;
      (void)!::write(tell_, "r", 1);
    }
    return now;
  }
  std::atomic<bool> renewed{false};

 private:
  const std::thread::id loop_ = std::this_thread::get_id();
  const int tell_;
  bool told_ = false;
};

// A manager that went on serving on a new socket at its idle end (a client came meanwhile) and
// is then ended by SIGTERM leaves no socket behind: the one it serves now goes as the first did.
TEST_F(RemoteTest, AManagerServingOnANewSocketLeavesNoneWhenEndedBySigterm) {
  const std::string path = folder() + "/socket";
  int told[2];
  ASSERT_EQ(::pipe(told), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The manager in a process of its own (a signal ends it); its clock moves on until a client
    // came at the idle end and a new socket is in place, and then stands still.
    ::close(told[0]);
    DaemonOptions options;
    options.folder = folder();
    options.idle_ms = 1000;
    options.frame_ms = 1000;
    options.end_on_signals = true;
    TellingClock clock(path, options.idle_ms, told[1]);
    options.manager.clock = &clock;
    std::thread mover([&] {
      struct stat first {};
      struct stat now {};
      while (::lstat(path.c_str(), &first) != 0) std::this_thread::yield();
      // One idle time at a step, until the client came (as the manager's loop read the clock).
      for (int i = 0; i < 50; ++i) {
        clock.Advance(options.idle_ms);
        if (clock.Came(100)) break;
      }
      while (::lstat(path.c_str(), &now) != 0 || now.st_ino == first.st_ino) std::this_thread::yield();
      clock.renewed = true;
      // A second client wakes the loop, which reads the clock then.
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strcpy(address.sun_path, path.c_str());
      const int second = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      (void)!::connect(second, reinterpret_cast<sockaddr*>(&address), sizeof address);
    });
    mover.detach();
    RunDaemon(options);
    std::_Exit(3);
  }
  ::close(told[1]);
  const struct Reaped {
    pid_t pid;
    int told;
    ~Reaped() {
      if (::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
      ::close(told);
    }
  } reaped{child, told[0]};
  pollfd renewed{told[0], POLLIN, 0};
  ASSERT_EQ(::poll(&renewed, 1, 10'000), 1) << "the manager did not go on on a new socket at its idle end";
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  struct stat st {};
  EXPECT_NE(::lstat(path.c_str(), &st), 0) << "the new socket stayed behind";
}

// The pid of the manager answering on the socket (asked of the socket's peer); -1 when none.
pid_t ManagerPid(const std::string& folder) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, (folder + "/socket").c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ucred peer{};
  socklen_t size = sizeof peer;
  const bool asked = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
  ::close(fd);
  return asked ? peer.pid : -1;
}


// A manager that holds a logon sleeps while nothing happens: its logon's keep-alive timer and its
// clients wake it, nothing else. Looked at for a few seconds (with the keep-alive's minute still
// to come), both while the program that counted the logon has no channel open and while it has
// one: at most one wake-up a second, and no thread started.
TEST_F(RemoteTest, AManagerHoldingALogonSleepsWhileNothingHappens) {
#if defined(PROJECT_SANITIZED_THREAD)
  // The process's threads and wake-ups are what is measured: the thread checker's own background
  // threads (two after the manager's fork) wake ten times a second.
  GTEST_SKIP() << "measures the manager's threads, which the thread checker adds to";
#endif
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ASSERT_EQ(start_manager(), 0);
  const pid_t pid = ManagerPid(folder());
  ASSERT_GT(pid, 0);
  ConnectionDescriptor d = descriptor(peer.port());
  d.dwFlags = 1;  // keep-alive, every 60 s
  LoginCredentials credentials{u"S3cr3t!", u"Admin"};
  {
    ComPtr<IConnectionManager3> manager;
    ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(manager->GetConnection3(&d, unknown.put()), S_OK);
    ASSERT_EQ(unknown.as<IConnection4>()->Login2(&credentials), S_OK);
  }
  constexpr auto kWindow = std::chrono::seconds(2);
  auto sleeps = [&](size_t threads, const char* while_) {
    SCOPED_TRACE(while_);
    const std::optional<Wakeups> settled = RunsThreads(pid, threads);  // the last client's end is over
    ASSERT_TRUE(settled) << WakeupsOf(pid).threads.size() << " threads";
    pollfd ended{static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)), POLLIN, 0};
    ASSERT_GE(ended.fd, 0);
    // What the last client's end left to do is done once 300 ms pass without a wake-up (on a
    // loaded machine that may take a while); the manager must not end meanwhile.
    Wakeups before = *settled;
    for (int round = 0; round < 20; ++round) {
      ASSERT_EQ(::poll(&ended, 1, 300), 0);
      const Wakeups now = WakeupsOf(pid);
      const bool quiet = now.switches == before.switches;
      before = now;
      if (quiet) break;
    }
    const auto start = std::chrono::steady_clock::now();
    // The time looked at: the manager must neither end nor do anything meanwhile.
    EXPECT_EQ(::poll(&ended, 1, static_cast<int>(std::chrono::milliseconds(kWindow).count())), 0);
    ::close(ended.fd);
    const Wakeups after = WakeupsOf(pid);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(after.threads, before.threads) << "a thread came or went";
    // At most one wake-up a second (the loop of before woke ten times a second).
    EXPECT_LE(after.switches - before.switches, seconds.count() + 1) << "woken more than once a second";
  };
  sleeps(2, "no client: the main loop and the keep-alive");  // the loop and the keep-alive
  ComPtr<IConnectionManager3> manager;
  ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(manager->GetConnection3(&d, unknown.put()), S_OK);
  auto c = unknown.as<IConnection4>();
  sleeps(3, "a client with its channel open");
  int32_t options = 0;
  EXPECT_EQ(c->Logout(&options), S_OK);
  c = nullptr;
  unknown = nullptr;
  manager = nullptr;
  EXPECT_TRUE(manager_ended());
}

// A connection of a manager that was killed is of that manager only: after a new manager runs,
// its calls reach no connection of the new one (whose handles are numbered afresh) and say why;
// a failure never carries the text an earlier call left behind.
TEST_F(RemoteTest, AConnectionOfAKilledManagerReachesNoneOfTheNextOne) {
  peers::LoginPeer first({.password = "S3cr3t!"}), second({.password = "S3cr3t!"});
  ASSERT_EQ(start_manager(), 0);
  ComPtr<IConnectionManager3> manager;
  ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
  LoginCredentials credentials{u"S3cr3t!", u"Admin"};
  ConnectionDescriptor d1 = descriptor(first.port()), d2 = descriptor(second.port());
  ComPtr<IUnknown> old_unknown;
  ASSERT_EQ(manager->GetConnection3(&d1, old_unknown.put()), S_OK);
  auto old_connection = old_unknown.as<IConnection4>();
  ASSERT_EQ(old_connection->Login2(&credentials), S_OK);
  const pid_t killed = ManagerPid(folder());
  ASSERT_GT(killed, 0) << "no manager answers";
  ASSERT_EQ(::kill(killed, SIGKILL), 0);
  ASSERT_TRUE(manager_ended());
  ASSERT_EQ(start_manager(), 0);
  {
    // The logins this program held in the killed manager went with it.
    ComPtr<IUnknown> again;
    ASSERT_EQ(manager->GetConnection3(&d1, again.put()), S_OK);
    uint32_t held = 99;
    EXPECT_EQ(again.as<IProgramLogins>()->GetProgramLogins(&held), S_OK);
    EXPECT_EQ(held, 0u);
  }

  ComPtr<IUnknown> unknown;
  ASSERT_EQ(manager->GetConnection3(&d2, unknown.put()), S_OK) << "the channel reaches the new manager";
  auto c = unknown.as<IConnection4>();
  ASSERT_EQ(c->Login2(&credentials), S_OK);
  const size_t sent = second.messages().size();
  // An earlier failure's text on this thread, as a rejected logon leaves it.
  const auto earlier_failure = [] {
    ComPtr<platform::com::ICreateErrorInfo> create;
    ASSERT_EQ(platform::com::CreateErrorInfo(create.put()), S_OK);
    create->SetDescription(u"Die TK-Anlage hat die Anmeldung abgelehnt.");
    platform::com::SetErrorInfo(0, create.as<platform::com::IErrorInfo>().get());
  };
  const char* const kEnded = "The connection manager has ended since this connection was opened";
  earlier_failure();
  int32_t options = 0;
  EXPECT_EQ(old_connection->Logout(&options), E_FAIL);
  EXPECT_NE(error_text().find(kEnded), std::string::npos) << error_text();
  earlier_failure();
  EXPECT_EQ(old_connection->Reset(), E_FAIL);
  EXPECT_NE(error_text().find(kEnded), std::string::npos) << error_text();
  ConnectionState state{};
  EXPECT_EQ(old_connection->GetState(&state), E_FAIL);
  EXPECT_EQ(old_connection->Login2(&credentials), E_FAIL);
  old_connection = nullptr;
  old_unknown = nullptr;
  ASSERT_EQ(c->GetState(&state), S_OK);
  EXPECT_TRUE(state.bLoggedIn) << "the old connection's calls reached the new manager's";
  EXPECT_EQ(state.dwLogins, 1u);
  EXPECT_EQ(second.messages().size(), sent);

  EXPECT_EQ(c->Logout(&options), S_OK);
  c = nullptr;
  unknown = nullptr;
  manager = nullptr;
  EXPECT_TRUE(manager_ended());
}

// A manager of another build in a process of its own: it holds the user's manager lock and
// socket, answers the greeting with `hello` and everything else as the build before the greeting
// did (no such handle), and stays until it is ended.
class OtherBuildManager {
 public:
  // `keeps_running`: it ignores the request to end (SIGTERM).
  OtherBuildManager(const std::string& folder, Message hello, bool keeps_running = false) {
    ::mkdir(folder.c_str(), 0700);
    const int lock = ::open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    int ready[2];
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0 || ::pipe(ready) != 0) return;
    ::unlink((folder + "/socket").c_str());
    pid_ = ::fork();
    if (pid_ == 0) {
      if (keeps_running) ::signal(SIGTERM, SIG_IGN);
      // It listens itself: the socket's peer credentials name the process that listened.
      const int listener = listen_at(folder + "/socket");
      (void)!::write(ready[1], listener >= 0 ? "y" : "n", 1);
      for (;;) {
        pollfd p{listener, POLLIN, 0};
        const int fd = ::poll(&p, 1, -1) == 1 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        for (Message in; fd >= 0 && ReceiveFrame(fd, in); in = Message()) {
          Message out;
          if (in.u32() == static_cast<uint32_t>(Op::Hello)) {
            out = hello;
          } else {
            out.put_u32(static_cast<uint32_t>(E_INVALIDARG));
            out.put_text("");
          }
          SendFrame(fd, out);
        }
        if (fd >= 0) ::close(fd);
      }
    }
    ::close(lock);  // the child holds it
    char listening = 'n';
    if (pid_ > 0 && (::read(ready[0], &listening, 1) != 1 || listening != 'y')) {
      ::kill(pid_, SIGKILL);
      ended();
    }
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~OtherBuildManager() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    ended();
  }
  bool runs() const { return pid_ > 0; }
  // How it ended: the signal, 0 when it has not (yet) ended.
  int ended() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return 0;
    pid_ = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

// After an update the manager of the build before may still run (all programs of the user share
// it). A client and a manager of different protocols find it in their greeting: an older manager
// is ended and this build's started in its place, so that the call then succeeds with the
// records read whole; a newer one (or the same version with other record sizes) refuses the
// program in words. Never zeros read as success.
TEST_F(RemoteTest, AManagerOfAnotherProtocolIsReplacedOrRefusesTheProgramInWords) {
  const Protocol own = OwnProtocol();
  auto greeting = [](HRESULT hr, std::optional<Protocol> protocol) {
    Message m;
    m.put_u32(static_cast<uint32_t>(hr));
    m.put_text("");
    if (protocol) PutProtocol(m, *protocol);
    return m;
  };
  Protocol other_sizes = own;
  other_sizes.state += 4;
  struct Case {
    const char* what;
    Message hello;
    bool replaced;
  };
  Case cases[] = {
      {"the build before the greeting", greeting(E_INVALIDARG, std::nullopt), true},
      {"an older version", greeting(S_OK, Protocol{own.version - 1, own.descriptor, own.state, own.details}), true},
      {"a newer version", greeting(S_OK, Protocol{own.version + 1, own.descriptor, own.state, own.details}), false},
      {"the same version with other records", greeting(S_OK, other_sizes), false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      OtherBuildManager other(folder(), c.hello);
      ASSERT_TRUE(other.runs());
      std::vector<std::string> events;
      ClientChecks checks;
      checks.events = [&](uint32_t, uint32_t, const std::vector<std::string>& texts) {
        events.push_back(texts.empty() ? "" : texts[0]);
      };
      SetClientChecks(checks);
      {
        ComPtr<IConnectionManager3> manager;
        ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
        ConnectionDescriptor d = descriptor(4711);
        ComPtr<IUnknown> unknown;
        const HRESULT got = manager->GetConnection3(&d, unknown.put());
        if (c.replaced) {
          ASSERT_EQ(got, S_OK) << error_text();
          EXPECT_EQ(other.ended(), SIGTERM) << "the older manager still runs";
          ConnectionDescriptor seen{};
          ASSERT_EQ(unknown.as<IConnection4>()->GetDescriptor(&seen), S_OK);
          EXPECT_EQ(seen.dwIpAddress, 0x7F000001u);
          EXPECT_EQ(seen.dwReleaseMajor, 6u);
          EXPECT_TRUE(events.empty());
        } else {
          EXPECT_EQ(got, E_FAIL);
          EXPECT_FALSE(unknown);
          const std::string text = error_text();
          EXPECT_NE(text.find("is of another version than this program"), std::string::npos) << text;
          EXPECT_EQ(other.ended(), 0) << "a newer manager was ended";
          ASSERT_EQ(events.size(), 1u);
          EXPECT_EQ(events[0], text);
          // Called again, it is refused again in the same words: the refused channel was closed,
          // so that the manager (which serves one channel at a time here) takes the next.
          {
            platform::ActionDeadline action(std::chrono::seconds(10));
            ComPtr<IUnknown> again;
            EXPECT_EQ(manager->GetConnection3(&d, again.put()), E_FAIL);
          }
          EXPECT_NE(error_text().find("is of another version than this program"), std::string::npos) << error_text();
        }
      }
      SetClientChecks({});
      // Without a logon no manager of this build was started in the older one's place.
      if (c.replaced) EXPECT_LE(ManagerPid(folder()), 0) << "a manager was started without a logon";
    }
    EXPECT_TRUE(manager_ended());
  }
  // The one same-version mismatch names the record sizes that differ.
  EXPECT_NE(ProtocolMismatchText(other_sizes, own).find(std::to_string(other_sizes.state)), std::string::npos);
}

// An older manager that does not end when asked: the call fails at its bound saying so, and no
// manager of this build is started beside it.
TEST_F(RemoteTest, AnOlderManagerThatDoesNotEndFailsTheCallInWords) {
  const Protocol own = OwnProtocol();
  Message hello;
  hello.put_u32(static_cast<uint32_t>(S_OK));
  hello.put_text("");
  PutProtocol(hello, Protocol{own.version - 1, own.descriptor, own.state, own.details});
  OtherBuildManager other(folder(), hello, true);
  ASSERT_TRUE(other.runs());
  ComPtr<IConnectionManager3> manager;
  ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
  ConnectionDescriptor d = descriptor(4711);
  ComPtr<IUnknown> unknown;
  {
    platform::ActionDeadline action(std::chrono::seconds(3));
    EXPECT_TRUE(platform::com::FAILED(manager->GetConnection3(&d, unknown.put())));
  }
  EXPECT_FALSE(unknown);
  EXPECT_NE(error_text().find("of an older version did not end"), std::string::npos) << error_text();
  EXPECT_EQ(other.ended(), 0);
}

// A program of the build before the greeting against this build's manager: its first request
// is answered with the reason in words (never served by records it may not share), and the
// channel closed.
TEST_F(RemoteTest, AProgramOfTheBuildBeforeTheGreetingIsToldWhyAndServedNothing) {
  ASSERT_EQ(start_manager(), 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, (folder() + "/socket").c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  timeval limit{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  Message request;
  request.put_u32(static_cast<uint32_t>(Op::GetConnection));
  request.put_u32(3);
  const ConnectionDescriptor d = descriptor(1);
  request.put_bytes(&d, sizeof d);
  ASSERT_TRUE(SendFrame(fd, request));
  Message reply;
  ASSERT_TRUE(ReceiveFrame(fd, reply));
  EXPECT_EQ(static_cast<HRESULT>(reply.u32()), E_FAIL);
  EXPECT_NE(reply.text().find("protocol " + std::to_string(kProtocolVersion) + ", this program 1"), std::string::npos);
  EXPECT_EQ(reply.left(), 0u);
  char byte = 0;
  EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << "the channel stays open";
  ::close(fd);
}

// A manager that ended while replies were still owed to this client (its calls gave up on a
// stopped manager): what the client sends next finds the channel broken and reaches the next
// manager at once, instead of waiting out the action's bound for replies no one owes any more.
TEST_F(RemoteTest, AManagerEndedWithRepliesOwedLetsTheNextCallReachTheNextManager) {
  ASSERT_EQ(start_manager(), 0);
  ComPtr<IConnectionManager3> manager;
  ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
  ConnectionDescriptor d = descriptor(1);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(manager->GetConnection3(&d, unknown.put()), S_OK);
  const pid_t pid = ManagerPid(folder());
  ASSERT_GT(pid, 0);
  const int watch = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  ASSERT_GE(watch, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(threads_stopped(pid));
  {
    platform::ActionDeadline action(std::chrono::milliseconds(300));
    ConnectionState state;
    std::memset(&state, 0xAB, sizeof state);
    EXPECT_EQ(unknown.as<IConnection4>()->GetState(&state), E_FAIL);  // its reply stays owed
    // A failed call leaves no stale or made-up state behind.
    const auto* byte = reinterpret_cast<const unsigned char*>(&state);
    EXPECT_EQ(std::count(byte, byte + sizeof state, 0), static_cast<std::ptrdiff_t>(sizeof state));
  }
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  pollfd gone{watch, POLLIN, 0};
  ASSERT_EQ(::poll(&gone, 1, 10000), 1);  // its descriptors are closed by then
  ::close(watch);
  unknown = nullptr;  // the release finds the channel broken
  ASSERT_TRUE(manager_ended());
  ASSERT_EQ(start_manager(), 0);
  {
    // The bound only ends a wrong wait; the call needs a small part of it.
    platform::ActionDeadline action(std::chrono::seconds(20));
    ComPtr<IUnknown> again;
    ASSERT_EQ(manager->GetConnection3(&d, again.put()), S_OK) << error_text();
    ConnectionState state{};
    EXPECT_EQ(again.as<IConnection4>()->GetState(&state), S_OK) << error_text();
  }
}

TEST_F(RemoteTest, APeerOfAnotherUserIsRefused) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_TRUE(PeerAllowed(pair[0], ::getuid()));
  ucred other{::getpid(), ::getuid() + 1, ::getgid()};
  EXPECT_FALSE(PeerAllowed(other, ::getuid()));
  EXPECT_FALSE(PeerAllowed(pair[0], ::getuid() + 1));
  ::close(pair[0]);
  ::close(pair[1]);
}

}  // namespace

// A system that stops answering (its peer process stopped) while a person's action waits for
// the manager: the waits go through the process's wait runner, a call ends at the action's
// bound or at Cancel, and the channel stays usable afterwards: the owed replies are read first,
// and a logon that went through after its caller gave up is logged out again.
TEST_F(RemoteTest, AStoppedSystemEndsAWaitAtTheActionsBoundOrAtCancelAndTheChannelStaysUsable) {
  peers::LoginPeerProcess peer({.password = "S3cr3t!"});
  ASSERT_NE(peer.port(), 0);
  ASSERT_EQ(start_manager(), 0);
  int runs = 0;
  bool cancel_at_once = false;
  platform::set_wait_runner([&](const std::function<void()>& job, const std::function<void()>& cancel) {
    ++runs;
    std::thread worker(job);
    if (cancel_at_once) cancel();
    worker.join();
  });
  struct Unset {
    peers::LoginPeerProcess& peer;
    ~Unset() {
      peer.stop(false);
      platform::set_wait_runner(nullptr);
    }
  } unset{peer};
  {
    ComPtr<IConnectionManager3> manager;
    ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
    ConnectionDescriptor d = descriptor(peer.port());
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(manager->GetConnection3(&d, unknown.put()), S_OK);
    EXPECT_EQ(runs, 1) << "reaching the manager waits through the runner";
    auto c = unknown.as<IConnection4>();
    ASSERT_TRUE(c);
    ConnectionState before{};
    ASSERT_EQ(c->GetState(&before), S_OK);
    EXPECT_EQ(runs, 1) << "what the manager answers at once needs no wait";
    LoginCredentials credentials{u"S3cr3t!", u"Admin"};
    ASSERT_EQ(c->Login2(&credentials), S_OK);

    ASSERT_TRUE(peer.stop(true));
    {
      // The logout waits for the stopped system; the action's bound ends it, and a further
      // call of the same action gives up at once.
      platform::ActionDeadline action(std::chrono::milliseconds(300));  // a call gets 250 ms at least
      const auto start = std::chrono::steady_clock::now();
      int32_t options = 0;
      EXPECT_EQ(c->Logout(&options), E_FAIL);
      EXPECT_NE(error_text().find("gave no answer within 300 ms."), std::string::npos) << error_text();
      ConnectionDetails details{};
      EXPECT_EQ(c->GetConnectionInfo(&details), E_FAIL);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    {
      // A new logon to the stopped system, cancelled by the person.
      cancel_at_once = true;
      platform::ActionDeadline action(std::chrono::seconds(30));
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(c->Login2(&credentials), E_FAIL);
      EXPECT_NE(error_text().find("cancelled"), std::string::npos) << error_text();
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
      cancel_at_once = false;
    }

    // The system answers again: the owed replies are read, the logon that was given up is
    // logged out again, and nothing stays logged on.
    ASSERT_TRUE(peer.stop(false));
    ConnectionState state{};
    ASSERT_EQ(c->GetState(&state), S_OK);
    EXPECT_EQ(state.dwLogins, 0u) << "the logon that went through after its caller gave up stands";
    ASSERT_EQ(c->Login2(&credentials), S_OK) << "a logon of its own, not one shared with a forgotten one";
    int32_t options = 0;
    EXPECT_EQ(c->Logout(&options), S_OK);
  }
}

// Where no XDG_RUNTIME_DIR is set (a root shell without a login session, a container), the logon
// to the simulator goes through a manager in the user's own runtime-<user> folder of the
// temporary folder; one of another account there is refused, and the failure says what to set.
TEST(RemoteWithoutRuntimeDir, TheLogonToTheSimulatorUsesTheUsersOwnFolderOrNamesTheVariable) {
  const std::string tmp = platform::make_temp_dir("signon-no-runtime");
  const char* was = std::getenv("TMPDIR");
  const std::string tmp_before = was ? was : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", tmp.c_str(), 1);
  platform::registry::set_store(platform::registry::make_memory_store());
  std::string user = std::to_string(::getuid());
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) user = entry->pw_name;
  const std::string runtime = tmp + "/runtime-" + user;
  {
    peers::TelsimProcess simulator;
    ASSERT_TRUE(simulator.start(TELSIM_PATH, {"--mode", "synthetic", "--login", "Admin:S3cr3t!", "--login-port", "0"}))
        << simulator.error();
    ASSERT_NE(simulator.login(), 0);
    const auto log_on = [&](std::string* why) {
      ComPtr<IConnectionManager3> manager;
      if (CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()) != S_OK) return E_FAIL;
      ConnectionDescriptor d = descriptor(simulator.login());
      ComPtr<IUnknown> unknown;
      HRESULT hr = manager->GetConnection3(&d, unknown.put());
      auto c = unknown.as<IConnection4>();
      LoginCredentials credentials{u"S3cr3t!", u"Admin"};
      if (hr == S_OK && c) hr = c->Login2(&credentials);
      *why = hr == S_OK ? std::string() : error_text();
      if (hr == S_OK) {
        int32_t options = 0;
        hr = c->Logout(&options);
      }
      return hr;
    };
    std::string why;
    EXPECT_EQ(log_on(&why), S_OK) << why;
    struct stat st {};
    ASSERT_EQ(::lstat(runtime.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(::lstat((runtime + "/frvsignon/socket").c_str(), &st), 0);

    if (::geteuid() == 0) {
      // The folder in its place belongs to another account: nothing is started there.
      const std::string theirs = tmp + "/theirs";
      ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
      ::setenv("TMPDIR", theirs.c_str(), 1);
      ASSERT_EQ(::mkdir((theirs + "/runtime-" + user).c_str(), 0700), 0);
      ASSERT_EQ(::chown((theirs + "/runtime-" + user).c_str(), 65534, 65534), 0);
      EXPECT_EQ(log_on(&why), E_FAIL);
      EXPECT_NE(why.find("XDG_RUNTIME_DIR is not set"), std::string::npos) << why;
      EXPECT_NE(why.find("Set XDG_RUNTIME_DIR to a folder of your own with mode 0700"), std::string::npos) << why;
      EXPECT_NE(why.find(theirs + "/runtime-" + user), std::string::npos) << why;
      EXPECT_FALSE(std::filesystem::exists(theirs + "/runtime-" + user + "/frvsignon"));
    }
  }
  // The manager ends after its idle time; its folder goes with the test's.
  platform::registry::set_store(nullptr);
  if (was)
    ::setenv("TMPDIR", tmp_before.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  const int lock = ::open((runtime + "/frvsignon/lock").c_str(), O_RDWR | O_CLOEXEC);
  if (lock >= 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::flock(lock, LOCK_EX | LOCK_NB) != 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    ::close(lock);
  }
  platform::remove_tree(tmp);
}

namespace {

// What frvsignond says and does, started as a client starts it, in the language `lang`.
platform::testing::CapturedRun start_in(const char* lang) {
  ::setenv("LC_ALL", lang, 1);
  platform::testing::CapturedRun run =
      platform::testing::run_captured(FRVSIGNOND_PATH, {"--idle-ms", "300"}, std::chrono::seconds(20));
  ::unsetenv("LC_ALL");
  return run;
}

// Every path below `top` with its owner and mode, links not followed.
std::map<std::string, std::pair<uid_t, mode_t>> snapshot(const std::string& top) {
  std::map<std::string, std::pair<uid_t, mode_t>> seen;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(top, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0) seen[it->path()] = {st.st_uid, st.st_mode};
  }
  return seen;
}

// Whether the lock of the manager in `folder` is free, waiting up to ten seconds.
bool lock_freed(const std::string& folder) {
  const int fd = ::open((folder + "/lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool free = false;
  while (!(free = ::flock(fd, LOCK_EX | LOCK_NB) == 0) && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  ::close(fd);
  return free;
}

// TMPDIR as it was, and XDG_RUNTIME_DIR unset, once a test of the manager's folders ends.
struct FoldersEnvironment {
  const char* was = std::getenv("TMPDIR");
  const std::string tmpdir = was ? was : "";
  ~FoldersEnvironment() {
    ::unsetenv("XDG_RUNTIME_DIR");
    if (was)
      ::setenv("TMPDIR", tmpdir.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
};

}  // namespace

// The folder XDG_RUNTIME_DIR names is used as a login session makes it (the user's own, 0700)
// and refused wherever another account could change what it holds or the manager's own folder
// cannot be made in it, with nothing made there and words, in each language, that give the
// reason, say whether the variable named the folder or is not set, and say what to set; where the
// variable is not set, the stand-in is used or refused alike. The program's logon meets the same
// words.
TEST(RemoteFolders, TheManagersFolderIsUsedOnlyWhereNoOtherAccountMayChangeIt) {
  const bool root = ::geteuid() == 0;
  const uid_t other = 65534;
  const std::string top = platform::make_temp_dir("signon-folders");
  ::chmod(top.c_str(), 0755);
  const FoldersEnvironment kept;
  std::string user = std::to_string(::getuid());
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) user = entry->pw_name;
  auto folder = [&](const std::string& name, mode_t mode, uid_t owner = ::geteuid()) {
    const std::string path = top + "/" + name;
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
    if (owner != ::geteuid()) EXPECT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
    return path;
  };
  // The words of a reason in English, German and French.
  using Reason = std::array<const char*, 3>;
  const Reason kNone{"", "", ""};
  const Reason kSticky{"is a shared folder (sticky, like /tmp)", "ist ein gemeinsamer Ordner (mit Sticky-Bit, wie /tmp)",
                       "est un dossier partagé (sticky, comme /tmp)"};
  const Reason kOpen{"may be changed by other accounts", "kann von anderen Konten geändert werden",
                     "peut être modifié par d'autres comptes"};
  const Reason kTheirs{"belongs to another user (uid 65534)", "gehört einem anderen Benutzer (uid 65534)",
                       "appartient à un autre utilisateur (uid 65534)"};
  struct Case {
    const char* what;
    std::string runtime;  // XDG_RUNTIME_DIR; empty: unset, the stand-in in `tmp`
    std::string tmp;
    std::string watched;  // the folder refused, named in the words (empty: used)
    Reason reason;        // the words of the reason
    bool root_only;
    bool client_refuses;  // the logon finds the manager's folder unfit itself and starts no manager
  };
  // A refused folder's words say whether XDG_RUNTIME_DIR named it or is not set.
  const Reason kNamed{"XDG_RUNTIME_DIR names the folder ", "XDG_RUNTIME_DIR nennt den Ordner ",
                      "XDG_RUNTIME_DIR désigne le dossier "};
  const Reason kUnset{"XDG_RUNTIME_DIR is not set", "XDG_RUNTIME_DIR ist nicht gesetzt",
                      "XDG_RUNTIME_DIR n'est pas défini"};
  const Reason kNoFolder{"/frvsignon is not a folder", "ist kein Ordner", "n'est pas un dossier"};
  std::vector<Case> cases;
  cases.push_back({"the user's own 0700", folder("own", 0700), "", "", kNone, false, false});
  {
    // The folder named is good, but the manager's own in it cannot be made.
    const std::string blocked = folder("blocked", 0700);
    std::ofstream(blocked + "/frvsignon") << "a file";
    cases.push_back({"the user's own 0700, a file in its manager's place", blocked, "", blocked, kNoFolder, false, true});
  }
  cases.push_back({"1777", folder("sticky", 01777), "", top + "/sticky", kSticky, false, false});
  cases.push_back({"0777 of the user's", folder("open", 0777), "", top + "/open", kOpen, false, false});
  {
    const std::string stand_in = folder("tmp-good", 0700);
    cases.push_back({"unset, the stand-in good", "", stand_in, "", kNone, false, false});
  }
  if (root) {
    cases.push_back({"another account's", folder("theirs", 0700, other), "", top + "/theirs", kTheirs, true, false});
    const std::string above = folder("above", 0755, other);
    EXPECT_EQ(::mkdir((above + "/mine").c_str(), 0700), 0);
    cases.push_back({"below another account's", above + "/mine", "", above + "/mine", kTheirs, true, false});
    EXPECT_EQ(::symlink((above + "/mine").c_str(), (top + "/link").c_str()), 0);
    cases.push_back({"a link into another account's", top + "/link", "", top + "/link", kTheirs, true, false});
    const std::string bad = folder("tmp-bad", 0755);
    EXPECT_EQ(::mkdir((bad + "/runtime-" + user).c_str(), 0700), 0);
    EXPECT_EQ(::chown((bad + "/runtime-" + user).c_str(), other, other), 0);
    cases.push_back({"unset, the stand-in another account's", "", bad, bad + "/runtime-" + user, kTheirs, true, false});
  }
  struct Words {
    const char* lang;
    const char* set;
  };
  const Words languages[] = {
      {"C.UTF-8", "Set XDG_RUNTIME_DIR to a folder of your own with mode 0700"},
      {"de_DE.UTF-8", "Setzen Sie XDG_RUNTIME_DIR auf einen eigenen Ordner mit den Rechten 0700"},
      {"fr_FR.UTF-8", "Définissez XDG_RUNTIME_DIR sur un dossier à vous, de mode 0700"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.runtime.empty()) {
      ::unsetenv("XDG_RUNTIME_DIR");
      ::setenv("TMPDIR", c.tmp.c_str(), 1);
    } else {
      ::setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
    }
    const std::string runtime = c.runtime.empty() ? c.tmp + "/runtime-" + user : c.runtime;
    if (c.watched.empty()) {
      const platform::testing::CapturedRun run = start_in("C.UTF-8");
      EXPECT_EQ(run.status, 0) << run.err;
      struct stat st {};
      EXPECT_EQ(::lstat((runtime + "/frvsignon/socket").c_str(), &st), 0) << runtime;
      EXPECT_EQ(::lstat((runtime + "/frvsignon").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0700u);
      EXPECT_TRUE(lock_freed(runtime + "/frvsignon")) << "the manager did not end after its idle time";
      continue;
    }
    const auto before = snapshot(top);
    for (size_t l = 0; l < std::size(languages); ++l) {
      const Words& w = languages[l];
      SCOPED_TRACE(w.lang);
      const platform::testing::CapturedRun run = start_in(w.lang);
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_NE(run.err.find(w.set), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.watched), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.reason[l]), std::string::npos) << "the reason is left out: " << run.err;
      const Reason& state = c.runtime.empty() ? kUnset : kNamed;
      const Reason& not_state = c.runtime.empty() ? kNamed : kUnset;
      EXPECT_NE(run.err.find(state[l]), std::string::npos) << "the variable's state is not told: " << run.err;
      EXPECT_EQ(run.err.find(not_state[l]), std::string::npos) << "the variable's state is told wrong: " << run.err;
      if (l != 0) EXPECT_EQ(run.err.find(c.reason[0]), std::string::npos) << "the reason stays English: " << run.err;
      EXPECT_EQ(run.err.find("%"), std::string::npos) << run.err;
    }
    // The program's logon: the same words in its failure (what its login box shows).
    {
      ComPtr<IConnectionManager3> manager;
      ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
      ConnectionDescriptor d = descriptor(1);
      ComPtr<IUnknown> unknown;
      HRESULT hr = manager->GetConnection3(&d, unknown.put());
      LoginCredentials credentials{u"S3cr3t!", u"Admin"};
      if (hr == S_OK) hr = unknown.as<IConnection4>()->Login2(&credentials);
      const std::string why = error_text();
      EXPECT_NE(why.find(languages[0].set), std::string::npos) << why;
      if (c.client_refuses) {
        EXPECT_EQ(hr, E_ACCESSDENIED);
        EXPECT_NE(why.find(c.watched + "/frvsignon is not this user's own with mode 0700"), std::string::npos) << why;
      } else {
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_NE(why.find(c.reason[0]), std::string::npos) << why;
        EXPECT_NE(why.find(c.runtime.empty() ? kUnset[0] : kNamed[0]), std::string::npos) << why;
      }
    }
    EXPECT_EQ(snapshot(top), before) << "something was made or changed in a refused folder";
  }
  platform::remove_tree(top);
}

// XDG_RUNTIME_DIR is taken only as an absolute path: a relative one counts as unset (the stand-in
// in TMPDIR is used, nothing is made below the working folder, and the manager says so in an
// event); a TMPDIR that names no folder is refused in words and never made; the folder the words
// advise is one that exists, or they say how to make one.
TEST(RemoteFolders, ARelativeRuntimeFolderCountsAsUnsetAndTmpdirIsNeverMade) {
  const std::string top = platform::make_temp_dir("signon-relative");
  const FoldersEnvironment kept;
  std::string user = std::to_string(::getuid());
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) user = entry->pw_name;
  const std::string cwd = std::filesystem::current_path();
  ASSERT_EQ(::chdir(top.c_str()), 0);
  ASSERT_EQ(::mkdir((top + "/tmp").c_str(), 0700), 0);
  ::setenv("TMPDIR", (top + "/tmp").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", "run", 1);
  ::setenv("FRV_EVENTLOG_FILE", (top + "/events.log").c_str(), 1);
  const platform::testing::CapturedRun used = start_in("C.UTF-8");
  ::unsetenv("FRV_EVENTLOG_FILE");
  EXPECT_EQ(used.status, 0) << used.err;
  const std::string stand_in = top + "/tmp/runtime-" + user + "/frvsignon";
  struct stat st {};
  EXPECT_EQ(::lstat((stand_in + "/socket").c_str(), &st), 0) << "the stand-in was not used";
  EXPECT_FALSE(std::filesystem::exists(top + "/run")) << "the relative folder was made below the working folder";
  std::ifstream in(top + "/events.log");
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string ignored =
      "XDG_RUNTIME_DIR names run, no absolute path: it is taken as unset, and the "
      "connection manager serves in " +
      stand_in + ".";
  EXPECT_NE(said.find(ignored), std::string::npos) << said;
  EXPECT_TRUE(lock_freed(stand_in)) << "the manager did not end after its idle time";

  // A TMPDIR that is missing or a file; the folder to make is advised in the home folder HOME
  // names, or (HOME no absolute path) in the account's.
  const std::string missing = top + "/missing", file = top + "/file";
  std::ofstream(file) << "x";
  const std::string uid = std::to_string(::getuid());
  const std::string session = "/run/user/" + uid;
  const passwd* entry = ::getpwuid(::getuid());
  const std::string account_home = entry && entry->pw_dir ? entry->pw_dir : "~";
  const char* home_was = std::getenv("HOME");
  const std::string home_before = home_was ? home_was : "";
  struct Case {
    const char* lang;
    std::string tmpdir, home, advised_home;
  };
  const Case cases[] = {{"C.UTF-8", missing, top, top}, {"de_DE.UTF-8", file, "home", account_home}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + ", TMPDIR " + c.tmpdir + ", HOME " + c.home);
    const bool english = c.lang[0] == 'C';
    ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
    ::setenv("HOME", c.home.c_str(), 1);
    const platform::testing::CapturedRun refused = start_in(c.lang);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find(english ? "TMPDIR names " + c.tmpdir + ", which is no folder here"
                                       : "TMPDIR nennt " + c.tmpdir + ", das hier kein Ordner ist"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find(english ? "no absolute path, and is taken as unset"
                                       : "keinen absoluten Pfad, und gilt als nicht gesetzt"),
              std::string::npos)
        << refused.err;
    // A folder advised exists; without one the words say how to make it.
    const bool advised = refused.err.find(session + ".") != std::string::npos;
    EXPECT_EQ(advised, std::filesystem::is_directory(session)) << refused.err;
    const std::string make =
        english ? "one made with: mkdir -m 0700 " + c.advised_home + "/.runtime (there is no " + session + " here)"
                : "etwa einen mit mkdir -m 0700 " + c.advised_home + "/.runtime angelegten (" + session +
                      " gibt es hier nicht)";
    if (!advised) EXPECT_NE(refused.err.find(make), std::string::npos) << refused.err;
  }
  if (home_was)
    ::setenv("HOME", home_before.c_str(), 1);
  else
    ::unsetenv("HOME");
  EXPECT_FALSE(std::filesystem::exists(missing)) << "the missing TMPDIR was made";
  EXPECT_TRUE(std::filesystem::is_regular_file(file)) << "the TMPDIR that is a file was changed";

  // An empty XDG_RUNTIME_DIR is simply not set: no words about a path that is not absolute.
  ::setenv("XDG_RUNTIME_DIR", "", 1);
  ::setenv("TMPDIR", missing.c_str(), 1);
  const platform::testing::CapturedRun empty = start_in("C.UTF-8");
  EXPECT_EQ(empty.status, 1) << empty.err;
  EXPECT_NE(empty.err.find("XDG_RUNTIME_DIR is not set, and the folder " + missing + "/runtime-" + user),
            std::string::npos)
      << empty.err;
  EXPECT_EQ(empty.err.find("absolute"), std::string::npos) << empty.err;
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  platform::remove_tree(top);
}

// Where the login session's runtime folder is there (/run/user/<uid>, made in a mount namespace of
// the test's own), the words advise it; where something else stands at its name, they say how to
// make a folder. Needs the right to make a mount namespace (root).
TEST(RemoteFolders, TheSessionsRuntimeFolderIsAdvisedWhereItIsThere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace of its own";
  const std::string top = platform::make_temp_dir("signon-session");
  const FoldersEnvironment kept;
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", (top + "/missing").c_str(), 1);
  const std::string uid = std::to_string(::getuid());
  const std::string session = "/run/user/" + uid;
  const bool there = std::filesystem::exists(session);
  struct Case {
    const char* what;
    const char* make;  // what is put at the session folder's name
    std::string advised;
  };
  const Case cases[] = {
      {"the session's folder", "mkdir -m 0700 \"$2\"", "such as " + session + "."},
      {"a file in its place", ": > \"$2\"", "one made with: mkdir -m 0700 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A tmpfs on /run in a mount namespace of the run's own (unshare makes its mounts private).
    const std::string script = std::string("mount -t tmpfs -o mode=0755 tmpfs /run && mkdir /run/user || exit 77; ") +
                               c.make + " && exec \"$1\" --idle-ms 300";
    const platform::testing::CapturedRun run = platform::testing::run_captured(
        "/usr/bin/unshare", {"-m", "/bin/sh", "-c", script, "sh", FRVSIGNOND_PATH, session}, std::chrono::seconds(20));
    if (run.status == 77 || (run.status != 1 && run.err.find("unshare") != std::string::npos))
      GTEST_SKIP() << "no mount namespace may be made here: " << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.advised), std::string::npos) << run.err;
  }
  EXPECT_EQ(std::filesystem::exists(session), there) << "the session's folder was made outside the namespace";
  platform::remove_tree(top);
}

// The pid of the manager serving `socket` (as the kernel tells its peer); 0 when none answers.
pid_t manager_pid(const std::string& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ucred peer{};
  socklen_t size = sizeof peer;
  const bool got = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                   ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
  if (fd >= 0) ::close(fd);
  return got ? peer.pid : 0;
}

// Whether process `pid` ends within ten seconds.
bool ends(pid_t pid) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return errno == ESRCH;
  pollfd p{fd, POLLIN, 0};
  const bool ended = ::poll(&p, 1, 10000) == 1;
  ::close(fd);
  return ended;
}

// A manager ended by SIGTERM (as the client ends an older one, or a session's end) takes its
// socket with it; the next one starts in its place.
TEST_F(RemoteTest, AManagerEndedBySigtermLeavesNoSocket) {
  ASSERT_EQ(start_manager("20000"), 0);
  const pid_t pid = manager_pid(folder() + "/socket");
  ASSERT_GT(pid, 0) << "no manager answers on its socket";
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(ends(pid)) << "the manager did not end within 10 s of SIGTERM";
  struct stat st {};
  EXPECT_NE(::lstat((folder() + "/socket").c_str(), &st), 0) << "the socket stayed behind";
  ASSERT_EQ(start_manager(), 0);
  EXPECT_GT(manager_pid(folder() + "/socket"), 0);
}

// The manager's folder, or the runtime folder that holds it, moved away and another put in its
// place while the manager runs: the manager says so (an error event naming the folder that
// moved), takes no program there and ends, its socket gone from the moved folder and nothing left
// in the new one; the next start serves there. Nobody talks to the manager meanwhile: the
// folder's change alone wakes it. Where a program's channel is open, the manager serves it on,
// its socket gone from the moved folder already.
TEST_F(RemoteTest, AFolderSwappedUnderTheRunningManagerIsSaidAndLeftAlone) {
  const std::string events = runtime_ + ".events.log";
  struct Swap {
    const char* what;
    bool runtime;  // the runtime folder (XDG_RUNTIME_DIR) is moved, not the manager's own
    bool client;   // a program's channel to the manager stays open meanwhile
  };
  for (const Swap& c : {Swap{"its own folder", false, false}, Swap{"the runtime folder above it", true, false},
                        Swap{"its own folder, a program's channel open", false, true}}) {
    SCOPED_TRACE(c.what);
    ::setenv("FRV_EVENTLOG_FILE", events.c_str(), 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    const int started = start_manager("20000");
    ::unsetenv("LC_ALL");
    ::unsetenv("FRV_EVENTLOG_FILE");
    ASSERT_EQ(started, 0);
    ASSERT_TRUE(lock_held()) << "no manager runs";
    const std::string from = c.runtime ? runtime_ : folder(), to = from + ".moved";
    const std::string old = c.runtime ? to + "/frvsignon" : to;
    ComPtr<IConnectionManager3> program;
    if (c.client) {
      ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, program.put_void()), S_OK);
      ComPtr<IEnumConnection> none;
      ASSERT_EQ(program->EnumConnections(none.put()), S_OK);  // its channel is open now
    }
    ASSERT_EQ(::rename(from.c_str(), to.c_str()), 0);
    ASSERT_EQ(::mkdir(from.c_str(), 0700), 0);
    auto said_text = [&] {
      std::ifstream in(events);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    if (c.client) {
      // The manager serves the program on, and its socket is gone from the moved folder already.
      struct stat st {};
      bool gone = false;
      for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
           !gone && std::chrono::steady_clock::now() < until; std::this_thread::yield())
        gone = said_text().find("Verbindungsmanagers") != std::string::npos && ::lstat((old + "/socket").c_str(), &st) != 0;
      EXPECT_TRUE(gone) << "the socket stayed in the moved folder while the manager served on";
      const int lock = ::open((old + "/lock").c_str(), O_RDWR | O_CLOEXEC);
      EXPECT_TRUE(lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) << "the manager ended while a program's channel was open";
      if (lock >= 0) ::close(lock);
      program = nullptr;
    }
    EXPECT_TRUE(lock_freed(old + "/lock")) << "the manager went on for 10 s after its folder was swapped";
    const std::string said = said_text();
    EXPECT_NE(said.find("Der Ordner " + from + " des Verbindungsmanagers wurde verschoben, gelöscht oder ersetzt"),
              std::string::npos)
        << said;
    EXPECT_TRUE(std::filesystem::is_empty(from)) << "the swapped manager put something into the new folder";
    struct stat st {};
    EXPECT_NE(::lstat((old + "/socket").c_str(), &st), 0) << "the manager's socket stayed in its moved folder";
    ASSERT_EQ(start_manager(), 0);
    EXPECT_GT(manager_pid(folder() + "/socket"), 0);
    EXPECT_TRUE(manager_ended());
    platform::remove_tree(to);
    std::remove(events.c_str());
  }
}

// Asking for a connection and reading its state and login, as the desktop's list does for each
// online system, starts no manager; the logon does, and a connection asked for before binds to it.
TEST_F(RemoteTest, OnlyALogonStartsTheManager) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<IConnectionManager3> manager;
  ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
  ConnectionDescriptor d = descriptor(peer.port());
  ComPtr<IUnknown> first, second;
  ASSERT_EQ(manager->GetConnection3(&d, first.put()), S_OK);
  ASSERT_EQ(manager->GetConnection3(&d, second.put()), S_OK);
  auto looker = first.as<IConnection4>(), logon = second.as<IConnection4>();
  ConnectionState state{};
  EXPECT_EQ(looker->GetState(&state), S_OK);
  EXPECT_EQ(state.bLoggedIn, 0);
  int32_t count = -1;
  EXPECT_EQ(looker->GetSessionCount(&count), S_FALSE);
  EXPECT_EQ(count, 0);
  ConnectionDescriptor got{};
  EXPECT_EQ(looker->GetDescriptor(&got), S_OK);
  EXPECT_EQ(got.dwIpAddress, d.dwIpAddress);
  // Nobody logged on: an empty name and password, whatever the caller's buffers held before.
  WCHAR user[16] = u"stale", password[16] = u"old";
  EXPECT_EQ(looker->GetLogin(user, 16, password, 16), S_OK);
  EXPECT_EQ(std::u16string(user), u"") << "the name of nobody logged on is not empty";
  EXPECT_EQ(std::u16string(password), u"") << "the password of nobody logged on is not empty";
  int32_t options = 0;
  EXPECT_EQ(looker->Logout(&options), E_UNEXPECTED);
  // A reset of nobody's logon has nothing to end: a success, as the manager's own connection answers.
  EXPECT_EQ(looker->Reset(), S_OK) << "the reset of a connection nobody logged on to did not succeed";
  EXPECT_FALSE(std::filesystem::exists(folder())) << "a manager was started without a logon";
  LoginCredentials credentials{u"S3cr3t!", u"Admin"};
  ASSERT_EQ(logon->Login2(&credentials), S_OK) << error_text();
  EXPECT_TRUE(lock_held());
  ASSERT_EQ(looker->GetState(&state), S_OK);
  EXPECT_EQ(state.bLoggedIn, 1) << "the connection asked for before the logon does not see it";
  EXPECT_EQ(logon->Logout(&options), S_OK);
}

// A connection the program lets go is let go in the manager too, while the program runs on: after
// its logout and release the manager holds no connection for it.
TEST_F(RemoteTest, AConnectionLetGoIsGoneFromTheManagerWhileTheProgramRuns) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<IConnectionManager3> manager;
  ASSERT_EQ(CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void()), S_OK);
  ConnectionDescriptor d = descriptor(peer.port());
  {
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(manager->GetConnection3(&d, unknown.put()), S_OK);
    LoginCredentials credentials{u"S3cr3t!", u"Admin"};
    ASSERT_EQ(unknown.as<IConnection4>()->Login2(&credentials), S_OK) << error_text();
    int32_t options = 0;
    ASSERT_EQ(unknown.as<IConnection4>()->Logout(&options), S_OK);
  }
  // The release is sent without a reply: the enumeration after it is answered after it.
  ComPtr<IEnumConnection> all;
  ASSERT_EQ(manager->EnumConnections(all.put()), S_OK);
  IUnknown* item = nullptr;
  ULONG fetched = 0;
  EXPECT_EQ(all->Next(1, &item, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u) << "the manager still holds the connection the program let go";
  if (fetched) item->Release();
}

// Another socket put in place of the manager's own (moved over it in its folder): the manager
// sees it is no longer reached, ends, and leaves that socket alone.
TEST_F(RemoteTest, ASocketPutInPlaceOfTheManagersOwnIsLeftAlone) {
  ASSERT_EQ(start_manager("20000"), 0);
  const pid_t pid = manager_pid(folder() + "/socket");
  ASSERT_GT(pid, 0);
  const int other = listen_at(folder() + "/socket.other");
  ASSERT_GE(other, 0);
  struct stat theirs {};
  ASSERT_EQ(::lstat((folder() + "/socket.other").c_str(), &theirs), 0);
  ASSERT_EQ(::rename((folder() + "/socket.other").c_str(), (folder() + "/socket").c_str()), 0);
  const bool ended = ends(pid);
  if (!ended) ::kill(pid, SIGTERM);
  EXPECT_TRUE(ended) << "the manager went on for 10 s after another socket took its place";
  struct stat st {};
  EXPECT_TRUE(::lstat((folder() + "/socket").c_str(), &st) == 0 && st.st_ino == theirs.st_ino)
      << "the socket put in place was removed or replaced";
  ::close(other);
}

// The manager's folder exchanged in one step for another of the same name that already holds a
// socket at the manager's name (as the next manager's folder would): the name and the socket's
// name are there all the time, yet it is another folder; the manager ends, leaves that socket
// alone and takes its own from its folder where that went.
TEST_F(RemoteTest, AFolderExchangedForOneWithASocketOfTheSameNameIsStillSeenAsSwapped) {
  ASSERT_EQ(start_manager("20000"), 0);
  const pid_t pid = manager_pid(folder() + "/socket");
  ASSERT_GT(pid, 0);
  const std::string next = runtime_ + "/next";
  ASSERT_EQ(::mkdir(next.c_str(), 0700), 0);
  const int other = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/socket", next.c_str());
  ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  ASSERT_EQ(::listen(other, 1), 0);
  struct stat mine {};
  ASSERT_EQ(::lstat(address.sun_path, &mine), 0);
  ASSERT_EQ(::syscall(SYS_renameat2, AT_FDCWD, next.c_str(), AT_FDCWD, folder().c_str(), RENAME_EXCHANGE), 0)
      << std::strerror(errno);
  const bool ended = ends(pid);
  if (!ended) ::kill(pid, SIGTERM);
  EXPECT_TRUE(ended) << "the manager went on for 10 s in a folder put in place of its own";
  struct stat st {};
  EXPECT_TRUE(::lstat((folder() + "/socket").c_str(), &st) == 0 && st.st_ino == mine.st_ino)
      << "the socket of the folder put in place was removed or replaced";
  EXPECT_NE(::lstat((next + "/socket").c_str(), &st), 0) << "the manager's socket stayed in its exchanged folder";
  ::close(other);
}
