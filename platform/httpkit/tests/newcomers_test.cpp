// Newcomers at the accept thread: a burst of connections that have sent nothing yet, all waiting
// in the listening socket's queue at once, while the room has space for every one. The server is
// a process of its own (a fork of this one), stopped while the burst queues, so that its accept
// thread finds them all in one go, as after a pause on a busy machine.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "http_client.h"
#include "httpkit/server.h"
#include "testing/bounded_wait.h"

namespace {

using namespace std::chrono_literals;

// The kit's server answering "/" with "page" in a child process; ends when its pipe closes.
class ServerProcess {
 public:
  ServerProcess() {
    int to[2], from[2];
    if (::pipe(to) != 0 || ::pipe(from) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(to[1]);
      ::close(from[0]);
      ::_exit(serve(to[0], from[1]));
    }
    ::close(to[0]);
    ::close(from[1]);
    stop_ = to[1];
    int port = 0;
    if (testing_wait::read_within(from[0], &port, sizeof port)) port_ = static_cast<unsigned>(port);
    ::close(from[0]);
  }
  ~ServerProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::close(stop_);
    int status = 0;
    if (!testing_wait::wait_child_within(pid_, &status)) {
      ADD_FAILURE() << "the server process did not end when told";
      testing_wait::kill_child(pid_);
    }
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  unsigned port() const { return port_; }
  pid_t pid() const { return pid_; }

 private:
  static int serve(int stop, int report) {
    httpkit::Scheduler scheduler;
    httpkit::Server server(scheduler);
    server.chain().define("/", [](httpkit::Request& r, const std::string&) {
      r.write("page");
      return 1;
    });
    httpkit::ServerSettings settings;
    settings.port = 0;
    std::string message;
    const int port = server.open(settings, &message);
    if (::write(report, &port, sizeof port) != sizeof port || port <= 0) return 2;
    server.run({stop});
    server.close();
    return 0;
  }
  pid_t pid_ = -1;
  int stop_ = -1;
  unsigned port_ = 0;
};

// Connections waiting in the accept queue of the socket listening on 127.0.0.1:port (-1 when
// the kernel's table does not show it).
long accept_queue(unsigned port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char local[16];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  while (std::getline(table, line)) {
    std::istringstream row(line);
    std::string slot, address, remote, state, queues;
    row >> slot >> address >> remote >> state >> queues;
    if (address == local && state == "0A") return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
  }
  return -1;
}

TEST(Newcomers, ABurstThatHasSentNothingYetIsHandedOverWhileTheRoomHasSpace) {
  ServerProcess server;
  ASSERT_GT(server.port(), 0u) << "the server process did not open";
  // 120 connections queue while the server is stopped, far more than the accept thread's line
  // holds and far fewer than the room.
  ASSERT_EQ(::kill(server.pid(), SIGSTOP), 0);
  std::vector<int> fds;
  for (int i = 0; i < 120; ++i) {
    const int fd = httptest::connect_to(server.port());
    ASSERT_GE(fd, 0) << "connection " << i;
    fds.push_back(fd);
  }
  ASSERT_EQ(accept_queue(server.port()), 120) << "the burst is not waiting in the listening socket's queue";
  ASSERT_EQ(::kill(server.pid(), SIGCONT), 0);
  // Only once the accept thread has taken them all does a client send its request: each is a
  // newcomer that has sent nothing when it is taken.
  const auto until = testing_wait::Clock::now() + 5s;
  long queued = -1;
  while ((queued = accept_queue(server.port())) != 0 && testing_wait::Clock::now() < until)
    ::poll(nullptr, 0, 1);
  ASSERT_EQ(queued, 0) << "the server took not all of the burst from its queue within 5 s";
  const std::string ask =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\nConnection: close\r\n\r\n";
  for (int fd : fds) ASSERT_EQ(::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL), static_cast<ssize_t>(ask.size()));
  const std::vector<httptest::Response> answers = httptest::read_all_ends(fds, 5s);
  std::string unanswered;
  int answered = 0;
  for (size_t i = 0; i < answers.size(); ++i) {
    if (answers[i].body == "page")
      ++answered;
    else if (unanswered.size() < 60)
      unanswered += " " + std::to_string(i);
  }
  EXPECT_EQ(answered, 120) << "newcomers closed unanswered though the room had space for them, among them:"
                           << unanswered;
  for (int fd : fds) ::close(fd);
}

}  // namespace
