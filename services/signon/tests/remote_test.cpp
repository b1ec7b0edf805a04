// The connection manager as a per-user process: frvsignond started by its clients, one logon
// shared by two processes, the socket's and folder's modes, the peer check, one manager when two
// start at once, and the end after the idle time.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "peers/login_peer.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "signon/remote.h"

extern char** environ;

namespace {

using namespace signon;
using platform::com::ComPtr;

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
  static int start_manager(const char* idle_ms = "300") {
    pid_t pid = 0;
    const char* argv[] = {FRVSIGNOND_PATH, "--idle-ms", idle_ms, nullptr};
    if (::posix_spawn(&pid, FRVSIGNOND_PATH, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Whether the manager has ended (its lock is free), waiting up to ten seconds for its idle time.
  bool manager_ended() {
    const int fd = ::open((folder() + "/lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool free = false;
    while (!(free = ::flock(fd, LOCK_EX | LOCK_NB) == 0) && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    ::close(fd);
    return free;
  }
  static ConnectionDescriptor descriptor(uint16_t port) {
    ConnectionDescriptor d{};
    d.dwConnectionType = 1;
    d.dwIpAddress = 0x7F000001;
    d.dwReleaseMajor = 6;
    d.dwReleaseMinor = 2;
    d.dwID = d.dwLoginID = 1;
    d.dwPort = port;
    return d;
  }

  std::string runtime_;
};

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

    ComPtr<IEnumConnection> all;
    ASSERT_EQ(manager->EnumConnections(all.put()), S_OK);
    ASSERT_TRUE(all);
    IUnknown* items[2] = {};
    ULONG fetched = 0;
    EXPECT_EQ(all->Next(2, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    auto listed = ComPtr<IUnknown>::attach(items[0]).as<IConnection>();
    ASSERT_TRUE(listed);
    ConnectionDescriptor seen{};
    ASSERT_EQ(listed->GetDescriptor(&seen), S_OK);
    EXPECT_EQ(seen.dwIpAddress, 0x7F000001u);
    ConnectionState state{};
    ASSERT_EQ(listed->GetState(&state), S_OK);
    EXPECT_TRUE(state.bLoggedIn);
    EXPECT_EQ(all->Reset(), S_OK);
    EXPECT_EQ(all->Skip(1), S_OK);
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
    HRESULT results[2] = {E_FAIL, E_FAIL};
    ComPtr<IConnectionManager3> manager;
    CreateRemoteManager(FRVSIGNOND_PATH, IConnectionManager3::iid, manager.put_void());
    ConnectionDescriptor d = descriptor(peer.port());
    d.dwFlags = 1;  // with the alive thread
    ComPtr<IUnknown> unknown;
    if (manager) manager->GetConnection3(&d, unknown.put());
    auto c = unknown.as<IConnection4>();
    LoginCredentials credentials{u"S3cr3t!", u"Admin"};
    if (c) results[0] = c->Login2(&credentials);
    if (c) results[1] = c->Login2(&credentials);
    (void)!::write(to_parent[1], results, sizeof results);
    for (;;) ::pause();
  }
  ::close(to_parent[1]);
  HRESULT results[2] = {E_FAIL, E_FAIL};
  ASSERT_EQ(::read(to_parent[0], results, sizeof results), static_cast<ssize_t>(sizeof results));
  ::close(to_parent[0]);
  EXPECT_EQ(results[0], S_OK);
  EXPECT_EQ(results[1], S_FALSE);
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

TEST_F(RemoteTest, ADialUpLogonFailsInTheManagerProcessWithItsDialUpError) {
  ASSERT_EQ(start_manager(), 0);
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
    EXPECT_EQ(platform::com::utf16_to_utf8(text),
              "Dial-up connections are not available on this computer (phone-book entry \"Tessavo\").");
    ConnectionState state{};
    ASSERT_EQ(c->GetState(&state), S_OK);
    EXPECT_FALSE(state.bLoggedIn);
    EXPECT_EQ(state.dwLogins, 0u);
  }
  EXPECT_TRUE(manager_ended());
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
