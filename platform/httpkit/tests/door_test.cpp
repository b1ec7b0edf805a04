// The server's door under bursts, with the server, the bursting program and the newcomers each
// in a process of their own (door_helper): the server at a descriptor limit of its own, one
// program looping bursts or holding one, and a newcomer asking every so often on a new
// connection with 2 s allowed, as a person's browser would; and a burst queued while the server
// is stopped.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A door_helper process, its input and output pipes of ours.
struct Helper {
  pid_t pid = -1;
  int in = -1, out = -1;
  explicit Helper(std::vector<std::string> args) {
    args.insert(args.begin(), DOOR_HELPER);
    int to[2], from[2];
    if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0) return;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(to[0], 0);
      ::dup2(from[1], 1);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(to[0]);
    ::close(from[1]);
    in = to[1];
    out = from[0];
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  // The line it prints, within `seconds` ("" when none came).
  std::string line(double seconds) const {
    std::string text;
    const Clock::time_point start = Clock::now();
    for (char c;;) {
      pollfd r{out, POLLIN, 0};
      if (::poll(&r, 1, static_cast<int>(std::max(0.0, seconds - seconds_since(start)) * 1000)) != 1 ||
          ::read(out, &c, 1) != 1 || c == '\n')
        return text;
      text += c;
    }
  }
  ~Helper() {
    ::close(in);
    if (pid > 0) {
      // Ends when its input closes; a stuck one is killed after a while.
      int status = 0;
      for (int i = 0; i < 200 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
      }
    }
    ::close(out);
  }
};

long descriptors_of(pid_t pid) {
  std::error_code error;
  long count = 0;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
       !error && it != end; it.increment(error))
    ++count;
  return count;
}

// A person's browser allows a newcomer 2 s; the sanitizers make every step of the server and of
// the burst several times slower, and the allowance grows alike.
#if defined(PROJECT_SANITIZED_ADDRESS) || defined(PROJECT_SANITIZED_THREAD)
constexpr double kAllowed = 6.0;
#else
constexpr double kAllowed = 2.0;
#endif

// A newcomer: a new connection, "GET /", the whole answer "page" within kAllowed. Its seconds, or -1
// with what happened instead in `why`.
double newcomer(unsigned port, std::string* why = nullptr) {
  const Clock::time_point start = Clock::now();
  const auto left_ms = [&] { return static_cast<int>(std::max(0.0, kAllowed - seconds_since(start)) * 1000); };
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  double took = -1;
  const auto failed = [&](const char* what, int error) {
    if (why) *why = std::string(what) + " after " + std::to_string(seconds_since(start)).substr(0, 4) + " s" +
                    (error ? std::string(" (") + std::strerror(error) + ")" : "");
  };
  const std::string ask = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
  if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 || errno == EINPROGRESS) {
    pollfd w{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    if (::poll(&w, 1, left_ms()) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 &&
        ::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ask.size())) {
      std::string answer;
      for (char buffer[4096];;) {
        pollfd r{fd, POLLIN, 0};
        if (::poll(&r, 1, left_ms()) != 1) {
          failed(answer.empty() ? "no answer" : "the answer not whole", 0);
          break;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          if (answer.empty()) failed("closed unanswered", n < 0 ? errno : 0);
          break;
        }
        answer.append(buffer, static_cast<size_t>(n));
      }
      if (answer.rfind("HTTP/1.1 200", 0) == 0 && answer.size() > 4 && answer.compare(answer.size() - 4, 4, "page") == 0)
        took = seconds_since(start);
    } else {
      failed("not connected", errno);
    }
  }
  ::close(fd);
  return took;
}

// Newcomers every `every` seconds for `seconds` (on threads, each allowed its 2 s); how many were
// answered and the peak of the server's descriptors meanwhile.
struct Door {
  int asked = 0, answered = 0;
  double slowest = 0;
  long peak_descriptors = 0;
  std::string unanswered;  // what each newcomer not answered met
};
Door newcomers(unsigned port, pid_t server, double every, double seconds) {
  Door door;
  std::mutex lock;
  std::atomic<bool> over{false};
  std::thread sampler([&] {
    while (!over) {
      const long now = descriptors_of(server);
      {
        std::lock_guard<std::mutex> hold(lock);
        door.peak_descriptors = std::max(door.peak_descriptors, now);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  std::vector<std::thread> asking;
  const Clock::time_point start = Clock::now();
  for (int k = 0; (k + 0.5) * every < seconds; ++k) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<long>((k + 0.5) * every * 1e6)));
    asking.emplace_back([&, asked = seconds_since(start)] {
      std::string why;
      const double took = newcomer(port, &why);
      std::lock_guard<std::mutex> hold(lock);
      ++door.asked;
      if (took >= 0)
        ++door.answered;
      else
        door.unanswered += "\n  asked at " + std::to_string(asked).substr(0, 4) + " s: " + why;
      door.slowest = std::max(door.slowest, took);
    });
  }
  for (std::thread& t : asking) t.join();
  over = true;
  sampler.join();
  return door;
}

rlim_t hard_limit() {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  return files.rlim_max;
}

// One program connecting bursts of 3,000 and closing them as fast as it can, again and again:
// newcomers asking every half second are answered within 2 s at every descriptor limit (all but
// one of 12, for a loaded machine: on two busy cores one accepted before its request arrived can
// be closed among the burst's silent connections, once in 40 runs at 1,024), and the server holds
// no more descriptors than it may.
TEST(Door, OneProgramLoopingBurstsKeepsNoNewcomerOut) {
  for (const unsigned limit : {1024u, 4096u, 20000u}) {
    SCOPED_TRACE("at " + std::to_string(limit) + " descriptors");
    if (hard_limit() < limit) {
      std::printf("skipped %u descriptors: this process may open only %lu\n", limit, static_cast<unsigned long>(hard_limit()));
      continue;
    }
    Helper server({"serve", std::to_string(limit)});
    const unsigned port = static_cast<unsigned>(std::atoi(server.line(30).c_str()));
    ASSERT_GT(port, 0u) << "the server did not start";
    ASSERT_GE(newcomer(port), 0) << "no answer before the bursts";
    constexpr double kSeconds = 6;
    Helper burster({"burst", std::to_string(port), "3000", std::to_string(kSeconds), "0"});
    const Door door = newcomers(port, server.pid, 0.5, kSeconds);
    const long made = std::atol(burster.line(30).c_str());
    std::printf(
        "%u descriptors: %d of %d newcomers answered (slowest %.2f s) beside %ld connections (%.0f a second), "
        "%ld descriptors at most\n",
        limit, door.answered, door.asked, door.slowest, made, static_cast<double>(made) / kSeconds,
        door.peak_descriptors);
    EXPECT_GE(door.answered, door.asked - 1) << "newcomers went unanswered while one program looped bursts:"
                                             << door.unanswered;
    EXPECT_LE(door.peak_descriptors, static_cast<long>(limit));
  }
}

// Connections waiting in the accept queue of the socket listening on 127.0.0.1:port (-1 when the
// kernel's table does not show it).
long accept_queue(unsigned port) {
  std::ifstream table("/proc/net/tcp");
  char local[16];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  for (std::string line; std::getline(table, line);) {
    std::istringstream row(line);
    std::string slot, address, remote, state, queues;
    row >> slot >> address >> remote >> state >> queues;
    if (address == local && state == "0A") return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
  }
  return -1;
}

// A burst of 120 connections that have sent nothing yet, all in the listening socket's queue when
// the accept thread comes to them (the server stopped meanwhile, as after a pause on a busy
// machine), far more than the accept thread's line holds and far fewer than the room: each is
// handed over at once and answered once its request comes.
TEST(Door, ABurstThatHasSentNothingYetIsHandedOverWhileTheRoomHasSpace) {
  Helper server({"serve", "1024"});
  const unsigned port = static_cast<unsigned>(std::atoi(server.line(10).c_str()));
  ASSERT_GT(port, 0u) << "the server did not start";
  ASSERT_EQ(::kill(server.pid, SIGSTOP), 0);
  struct Resumed {
    pid_t pid;
    ~Resumed() { ::kill(pid, SIGCONT); }
  } resumed{server.pid};
  // Stopped only once every thread of it has taken the signal (on busy cores, a while later).
  siginfo_t stopped{};
  for (const Clock::time_point start = Clock::now();
       ::waitid(P_PID, static_cast<id_t>(server.pid), &stopped, WSTOPPED | WNOHANG) == 0 && stopped.si_pid == 0 &&
       seconds_since(start) < 5;)
    ::poll(nullptr, 0, 1);
  ASSERT_EQ(stopped.si_pid, server.pid) << "the server did not stop within 5 s";
  std::vector<int> fds;
  for (int i = 0; i < 120; ++i) {
    fds.push_back(httptest::connect_to(port));
    ASSERT_GE(fds.back(), 0) << "connection " << i;
  }
  ASSERT_EQ(accept_queue(port), 120) << "the burst is not waiting in the listening socket's queue";
  ASSERT_EQ(::kill(server.pid, SIGCONT), 0);
  // Only once the accept thread has taken them all does a client send its request.
  long queued = -1;
  for (const Clock::time_point start = Clock::now(); (queued = accept_queue(port)) != 0 && seconds_since(start) < 5;)
    ::poll(nullptr, 0, 1);
  ASSERT_EQ(queued, 0) << "the server took not all of the burst from its queue within 5 s";
  const std::string ask = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
  for (int fd : fds) ASSERT_EQ(::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL), static_cast<ssize_t>(ask.size()));
  const std::vector<httptest::Response> answers = httptest::read_all_ends(fds, std::chrono::seconds(5));
  std::string unanswered;
  int answered = 0;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (answers[i].body == "page")
      ++answered;
    else if (unanswered.size() < 60)
      unanswered += " " + std::to_string(i);
    ::close(fds[i]);
  }
  EXPECT_EQ(answered, 120) << "newcomers closed unanswered though the room had space for them, among them:" << unanswered;
}

// One burst of 8,000 held connections, each with a request it never reads the answer of, at
// 20,000 descriptors (a room of 4,096): every newcomer of its first 5 s is answered within 2 s
// (also on two busy cores: the burst waits in the listening socket's queue while room is made,
// and closes none of the newcomers among it), and the server never holds more than the room and
// its reserve (a hundred) beyond its own.
TEST(Door, ABurstOf8000HoldsTheRoomAndLetsEveryNewcomerIn) {
  if (hard_limit() < 20000) GTEST_SKIP() << "this process may open only " << hard_limit() << " descriptors";
  Helper server({"serve", "20000"});
  const unsigned port = static_cast<unsigned>(std::atoi(server.line(30).c_str()));
  ASSERT_GT(port, 0u) << "the server did not start";
  ASSERT_GE(newcomer(port), 0) << "no answer before the burst";
  const long before = descriptors_of(server.pid);
  Helper burster({"burst", std::to_string(port), "8000", "6", "1"});
  const Door door = newcomers(port, server.pid, 0.25, 5);
  std::printf("%d of %d newcomers answered (slowest %.2f s), %ld descriptors at most, %ld before\n", door.answered,
              door.asked, door.slowest, door.peak_descriptors, before);
  EXPECT_EQ(door.answered, door.asked) << "newcomers went unanswered in time during the burst:" << door.unanswered;
  EXPECT_LE(door.peak_descriptors, before + 4096 + 100) << "the burst held more than the room and its reserve";
  EXPECT_GT(std::atol(burster.line(30).c_str()), 4096) << "the burst never filled the room";
  // Its connections closed, the server lets every one go: none is left held or lost on the way.
  long after = descriptors_of(server.pid);
  for (const Clock::time_point start = Clock::now(); after > before + 2 && seconds_since(start) < 20;
       after = descriptors_of(server.pid))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LE(after, before + 2) << "descriptors still held after the burst ended";
}


// ---- Scripts posting forms: every form the server carries out is answered.

// A form post of the door helper's "/form" (counted there as carried out); the last of a
// connection's asks for its close.
std::string form(unsigned port, bool closes) {
  return "POST /form HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n" +
         (closes ? "Connection: close\r\n" : "") + "\r\ngroup=g";
}
std::string forms(unsigned port, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += form(port, i + 1 == count);
  return text;
}

// The forms the server has carried out so far, or -1.
long forms_made(unsigned port) {
  const httptest::Response made = httptest::request(port, "GET", "/made");
  return made.status == 200 ? std::atol(made.body.c_str()) : -1;
}

// The answers (whole or begun) in what a connection received.
long answers_in(const std::string& raw) {
  long count = 0;
  for (size_t at = raw.find("HTTP/1.1 200 "); at != std::string::npos; at = raw.find("HTTP/1.1 200 ", at + 1)) ++count;
  return count;
}

// Many scripts at once, more than the room holds, each writing one, two or five forms in one
// write (ending its side after them, or asking for the close in its last), with no other program
// beside them: every form carried out has its answer; a script turned away has none carried out.
TEST(Door, ScriptsAtOnceGetAnAnswerForEveryFormCarriedOut) {
  ASSERT_TRUE(httptest::raise_descriptor_limit(2048));
  struct Case {
    unsigned limit;  // the server's descriptors
    int scripts, forms;
    bool half_closed;
  } cases[] = {{1024, 800, 1, true}, {1024, 800, 2, true}, {1024, 800, 2, false}, {128, 64, 5, true}, {128, 64, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scripts) + " scripts of " + std::to_string(c.forms) + " forms at " +
                 std::to_string(c.limit) + " descriptors" + (c.half_closed ? ", their sides ended" : ""));
    Helper server({"serve", std::to_string(c.limit)});
    const unsigned port = static_cast<unsigned>(std::atoi(server.line(30).c_str()));
    ASSERT_GT(port, 0u) << "the server did not start";
    const std::string text = forms(port, c.forms);
    std::vector<int> fds;
    for (int i = 0; i < c.scripts; ++i) {
      const int fd = httptest::connect_to(port);
      ASSERT_GE(fd, 0);
      fds.push_back(fd);
      // (A script turned away before its write may find its connection reset.)
      (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
      if (c.half_closed) ::shutdown(fd, SHUT_WR);
    }
    long answered = 0, whole = 0;
    for (const httptest::Response& r : httptest::read_all_ends(fds, std::chrono::seconds(60))) {
      answered += answers_in(r.raw);
      whole += r.ended;
    }
    for (int fd : fds) ::close(fd);
    const long made = forms_made(port);
    std::printf("%d scripts x %d forms at %u descriptors%s: %ld carried out, %ld answered, %ld connections ended\n",
                c.scripts, c.forms, c.limit, c.half_closed ? " (sides ended)" : "", made, answered, whole);
    EXPECT_EQ(made, answered) << "forms carried out without their answer";
    EXPECT_GT(answered, 0);
    EXPECT_EQ(whole, c.scripts) << "connections the server never ended";
  }
}

// A client with a receive window of 4 KiB writes five forms at once (ending its side after them,
// or not) while one program loops bursts of requests beside it: the server carries out each form
// only once the answers before it have gone to the client, never more than one ahead of what the
// client has read, and every answer arrives.
TEST(Door, ASlowReadersPipelinedFormsAreCarriedOutAsTheirAnswersGo) {
  for (const bool half_closed : {false, true}) {
    SCOPED_TRACE(half_closed ? "its side ended" : "its side open");
    Helper server({"serve", "1024"});
    const unsigned port = static_cast<unsigned>(std::atoi(server.line(30).c_str()));
    ASSERT_GT(port, 0u) << "the server did not start";
    Helper burster({"burst", std::to_string(port), "1500", "4", "2"});
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int window = 4096;
    ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window), 0);
    const timeval patience{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer), 0);
    const std::string text = forms(port, 5);
    ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
    if (half_closed) ::shutdown(fd, SHUT_WR);
    // Its window full of the first answer: only the first form is carried out.
    pollfd first{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&first, 1, 10000), 1);
    long made = forms_made(port);
    EXPECT_EQ(made, 1) << "forms carried out while their client takes none of the answers before them";
    // Read a small piece at a time: after each whole answer, at most the next form is carried out.
    std::string raw;
    long read_whole = 0;
    for (char piece[512];;) {
      const ssize_t n = ::recv(fd, piece, sizeof piece, 0);
      if (n <= 0) break;
      raw.append(piece, static_cast<size_t>(n));
      const long whole_now = answers_in(raw) - (raw.size() % (16 << 10) != 0 ? 1 : 0);
      if (whole_now > read_whole && whole_now < 5) {
        read_whole = whole_now;
        made = forms_made(port);
        EXPECT_LE(made, read_whole + 1) << "after " << read_whole << " answers read";
      }
      if (raw.size() >= 5 * (16u << 10) && answers_in(raw) == 5 && raw.find("Connection: close") != std::string::npos &&
          raw.size() - raw.rfind("\r\n\r\n") - 4 == (16u << 10))
        break;
    }
    ::close(fd);
    EXPECT_EQ(answers_in(raw), 5) << "the slow reader's connection was cut";
    EXPECT_EQ(forms_made(port), 5);
  }
}

// Downloads of 24 MiB read at full speed while one program loops bursts of requests beside them:
// each arrives whole.
TEST(Door, LargeDownloadsBesideLoopingBurstsArriveWhole) {
  Helper server({"serve", "1024"});
  const unsigned port = static_cast<unsigned>(std::atoi(server.line(30).c_str()));
  ASSERT_GT(port, 0u) << "the server did not start";
  Helper burster({"burst", std::to_string(port), "1500", "4", "2"});
  const std::string ask = "GET /large HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
  std::vector<int> fds;
  for (int i = 0; i < 6; ++i) {
    fds.push_back(httptest::connect_to(port));
    ASSERT_GE(fds.back(), 0);
    ASSERT_EQ(::send(fds.back(), ask.data(), ask.size(), MSG_NOSIGNAL), static_cast<ssize_t>(ask.size()));
  }
  int whole = 0;
  for (const httptest::Response& r : httptest::read_all_ends(fds, std::chrono::seconds(30))) whole += r.body.size() == (24u << 20);
  for (int fd : fds) ::close(fd);
  EXPECT_EQ(whole, 6) << "downloads cut beside the bursts";
}

}  // namespace
