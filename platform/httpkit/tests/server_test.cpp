// The server over real sockets on 127.0.0.1 with OS-chosen ports. The server loop runs on a
// second thread of the test and stops when the test writes to its stop pipe.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <future>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <random>
#include <vector>

#include "httpkit/serial.h"

#include "http_client.h"
#include "serving.h"
#include "testing/bounded_wait.h"
#include "httpkit/server.h"
#include "platform/trace.h"

using httpkit::Request;
using httptest::Response;

namespace {

// Lets a test's held handlers go however the test ends, so that a failure does not hold the
// server: `released` set under `lock`, and `changed` told.
// A handler held inside until the test lets it go, and let go at the latest as the test ends, so
// that a failure does not hold the server.
struct Gate {
  std::mutex lock;
  std::condition_variable changed;
  int inside = 0;
  bool released = false;
  // In a handler: counts it in and waits until the gate is let go.
  void hold() {
    std::unique_lock<std::mutex> held(lock);
    ++inside;
    changed.notify_all();
    changed.wait(held, [this] { return released; });
  }
  // Whether `count` handlers are inside within `bound`.
  bool reached(int count, std::chrono::seconds bound) {
    std::unique_lock<std::mutex> held(lock);
    return changed.wait_for(held, bound, [&] { return inside == count; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> held(lock);
      released = true;
    }
    changed.notify_all();
  }
  ~Gate() { release(); }
};

// The deadline thread's own count of the times it went to sleep and was woken (-1: no such
// thread).
long deadline_thread_wake_ups() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name != "http-deadlines") continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1L;
}

// The trace of the channel `setting` names ("httpkit:2") written to a file of the test's own
// while the object lives (or until stop()); text() reads what the file holds so far.
class TraceFile {
 public:
  explicit TraceFile(const char* setting) {
    const int fd = ::mkstemp(path_);
    made_ = fd >= 0;
    if (!made_) return;
    ::close(fd);
    ::setenv("FRV_TRACE", setting, 1);
    ::setenv("FRV_TRACE_FILE", path_, 1);
    platform::trace_reload_settings();
  }
  ~TraceFile() {
    if (!made_) return;
    stop();
    ::unlink(path_);
  }
  bool made() const { return made_; }
  void stop() {
    ::unsetenv("FRV_TRACE");
    ::unsetenv("FRV_TRACE_FILE");
    platform::trace_reload_settings();
  }
  std::string text() const {
    std::ifstream in(path_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  char path_[32] = "/tmp/httpkit-trace.XXXXXX";
  bool made_ = false;
};

// "/" answers "page".
void define_page(httpkit::Server& server) {
  server.chain().define("/", [](Request& r, const std::string&) {
    r.write("page");
    return 1;
  });
}

// Records the file parts it is given.
class RecordingSink : public httpkit::UploadSink {
 public:
  struct Log {
    std::string events, data;
    size_t largest_piece = 0;
    bool complete = false;
  };
  explicit RecordingSink(Log* log) : log_(log) {}
  void file_begin(Request& r, const std::string& field, const std::string& filename) override {
    log_->events += "begin " + field + " " + filename + " before=" + r.get_var("before") + ";";
  }
  void file_data(Request&, const char* data, size_t size) override {
    log_->data.append(data, size);
    log_->largest_piece = std::max(log_->largest_piece, size);
  }
  void file_end(Request&) override { log_->events += "end;"; }
  void finish(Request&, bool complete) override {
    log_->events += "finish;";
    log_->complete = complete;
  }

 private:
  Log* log_;
};

class ServerTest : public ::testing::Test {
 protected:
  // `text` sent whole on `fd`.
  static void send_text(int fd, const std::string& text) {
    ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }
  // The server closed `fd` within 5 s: room is made at once, well before any time-out (the
  // inactivity time-out is a minute, the client's reads give up after ten seconds).
  static bool closed(int fd) {
    pollfd watch{fd, POLLIN | POLLRDHUP, 0};
    char byte;
    return ::poll(&watch, 1, 5000) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
  }
  // Nothing has come on `fd`, nor has the server closed it.
  static bool still_open(int fd) {
    pollfd watch{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&watch, 1, 0) == 0;
  }
  // "/" answers "page"; the server started.
  void serve_page() {
    define_page(server_);
    start();
  }
  void start(httpkit::ServerSettings settings = {}) {
    port_ = serving_.start(server_, settings);
    ASSERT_GT(port_, 0u);
  }
  void TearDown() override { serving_.stop(); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  // Serves "/big" (more than the sockets' buffers hold, so that an unread answer stays unsent)
  // and "/" on at most `max_connections`, one poll thread.
  void start_big_and_page(int max_connections) {
    server_.chain().define("/big", [this](Request& r, const std::string&) {
      r.write_block(big_.data(), big_.size());
      return 1;
    });
    define_page(server_);
    httpkit::ServerSettings settings;
    settings.max_connections = max_connections;
    settings.poll_threads = 1;
    start(settings);
  }
  // At a limit of one connection, two polling loops (a newcomer goes to the other, which makes
  // the room): `whole` asks for "/free", a lock-free page held in `gate` on its loop ("/" answers
  // "page").
  void hold_whole_at_one(Gate& gate, int& whole) {
    server_.chain().define("/free", [&gate](Request& r, const std::string&) {
      gate.hold();
      r.write("whole");
      return 1;
    });
    define_page(server_);
    server_.set_lock_free([](const Request& r) { return r.path() == "/free"; });
    httpkit::ServerSettings settings;
    settings.max_connections = 1;
    settings.poll_threads = 2;
    ASSERT_NO_FATAL_FAILURE(start(settings));
    whole = httptest::connect_to(port_);
    ASSERT_GE(whole, 0);
    ASSERT_TRUE(ask(whole, "/free"));
    ASSERT_TRUE(gate.reached(1, std::chrono::seconds(5))) << "the page was never called";
  }
  // Sends a GET of `target` on the connection `fd`; false when it was not sent whole.
  bool ask(int fd, const char* target) const {
    const std::string text = std::string("GET ") + target + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }

  const std::string big_ = std::string(8 << 20, 'x');
  httpkit::Scheduler scheduler_;
  httpkit::Server server_{scheduler_};
  unsigned port_ = 0;
  httptest::Serving serving_;
};

// A listening socket on 127.0.0.1:port (0: any); returns the fd and sets *bound.
int hold_port(unsigned port, unsigned* bound) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *bound = ntohs(address.sin_port);
  return fd;
}

// How many entries a folder of /proc holds (the process's descriptors, its threads).
long entries_of(const char* folder) {
  return static_cast<long>(
      std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// The system call a thread is in, as the kernel shows it through the thread's "syscall" file
// opened as `fd`: its number and arguments.
// 127.0.0.1:port, for a connect of the test's own.
sockaddr_in loopback(unsigned port) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return peer;
}

std::vector<std::string> call_of(int fd) {
  char text[256] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::istringstream in(std::string(text, n > 0 ? static_cast<size_t>(n) : 0));
  std::vector<std::string> words(std::istream_iterator<std::string>(in), {});
  return words;
}

// Whether every thread of the process but the first waits.
bool others_asleep() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == std::to_string(::getpid())) continue;
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t end = text.rfind(')');
    if (end == std::string::npos || end + 2 >= text.size() || text[end + 2] != 'S') return false;
  }
  return true;
}

}  // namespace

TEST_F(ServerTest, AnswersPagesWithFixedHeadersAndWholeBodies) {
  server_.chain().define("/page", [](Request& r, const std::string&) {
    r.write("%s|%s|%s", r.get_var("a").c_str(), r.get_var("REQUEST_METHOD").c_str(), r.get_var("HTTP_X_TEST").c_str());
    r.write("%s", std::string(3000, 'x').c_str());
    // A field set again, in any case, has its later value.
    r.set_header("X-Page", "first");
    r.set_header("x-page", "second");
    r.done(200);
    return 1;
  });
  start();
  Response get = httptest::request(port_, "GET", "/page?a=1&a=2", "X-Test: yes\r\n");
  EXPECT_EQ(get.headers["x-page"], "second");
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.body, "1 2|GET|yes" + std::string(3000, 'x'));
  EXPECT_EQ(get.headers["content-type"], "text/html");
  EXPECT_EQ(get.headers["cache-control"], "no-cache");
  EXPECT_EQ(get.headers["x-content-type-options"], "nosniff");
  EXPECT_EQ(get.headers["content-security-policy"], "frame-ancestors 'self'; form-action 'self'");
  Response head = httptest::request(port_, "HEAD", "/page");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  EXPECT_EQ(httptest::request(port_, "GET", "/nothing").status, 404);
}

// A handler that throws, on a handler thread or on the polling thread (a request answered without
// the page lock), is answered 500 with the error page, traced with its path; the connection is
// answered on and the server serves the next request.
TEST_F(ServerTest, AHandlerThatThrowsIsAnswered500AndTraced) {
  TraceFile trace_file("httpkit:1");
  ASSERT_TRUE(trace_file.made());
  for (const char* path : {"/paged", "/free"}) {
    server_.chain().define(path, [](Request& r, const std::string&) -> int {
      r.write("half a page");
      throw std::runtime_error("the cipher failed");
    });
  }
  define_page(server_);
  server_.set_lock_free([](const Request& r) { return r.path() == "/free"; });
  start();
  const int client = httptest::connect_to(port_);
  ASSERT_GE(client, 0);
  for (const char* path : {"/paged", "/free"}) {
    ASSERT_TRUE(ask(client, path));
    const Response thrown = httptest::read_one(client);
    EXPECT_EQ(thrown.status, 500) << path << " was not answered 500";
    EXPECT_NE(thrown.body.find("Internal error"), std::string::npos) << thrown.body;
    EXPECT_EQ(thrown.body.find("half a page"), std::string::npos) << "the thrown page's start was sent";
  }
  ASSERT_TRUE(ask(client, "/"));
  EXPECT_EQ(httptest::read_one(client).body, "page") << "the connection was not answered after the 500s";
  ::close(client);
  const std::string text = trace_file.text();
  for (const char* path : {"/paged", "/free"})
    EXPECT_NE(text.find(std::string("handler failed on ") + path + ": the cipher failed"), std::string::npos)
        << "no trace line for " << path << ": " << text;
  // Nothing else failed: the serving itself traces no failure of its own.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    EXPECT_NE(line.find("handler failed on "), std::string::npos) << "traced beside the two failures: " << line;
}

// The head's fields are HTTP_* variables over the query's of the same name, a posted field of
// that name is joined to the head's, a handler's own value replaces it, and the whole table
// lists them, however the handler first comes to them.
TEST_F(ServerTest, HeadFieldsAreVariablesOverTheQueryAndBeforeThePostedForm) {
  server_.chain().define("/v", [](Request& r, const std::string&) {
    const std::string first = r.get_var("first");
    if (first == "table") {
      std::string names;
      for (const auto& [name, value] : r.variables().all())
        if (name.rfind("HTTP_", 0) == 0) names += name + "=" + value + ";";
      r.write("%s", names.c_str());
    } else if (first == "set") {
      r.set_var("HTTP_X_TEST", "mine");
      r.write("%s", r.get_var("HTTP_X_TEST").c_str());
    } else {
      r.write("%s", r.get_var("HTTP_X_TEST", "(none)").c_str());
    }
    r.done(200);
    return 1;
  });
  start();
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  struct Case {
    const char* what;
    std::string method, target, extra, body, answer;
  } cases[] = {
      {"the head's field", "GET", "/v", "X-Test: yes\r\n", "", "yes"},
      {"the head's field over the query's", "GET", "/v?HTTP_X_TEST=q", "X-Test: yes\r\n", "", "yes"},
      {"the query's without the field", "GET", "/v?HTTP_X_TEST=q", "", "", "q"},
      {"neither", "GET", "/v", "", "", "(none)"},
      {"a posted field joined to the head's", "POST", "/v", "X-Test: yes\r\n" + form, "HTTP_X_TEST=p", "yes p"},
      {"a posted field alone", "POST", "/v", form, "HTTP_X_TEST=p", "p"},
      {"the handler's own value", "GET", "/v?first=set", "X-Test: yes\r\n", "", "mine"},
      {"the whole table", "GET", "/v?first=table", "X-Test: yes\r\n", "",
       "HTTP_CONNECTION=close;HTTP_HOST=127.0.0.1:" + std::to_string(port_) + ";HTTP_X_TEST=yes;"},
  };
  for (const Case& c : cases) {
    const Response r = httptest::request(port_, c.method, c.target, c.extra, c.body);
    EXPECT_EQ(r.status, 200) << c.what;
    EXPECT_EQ(r.body, c.answer) << c.what;
  }
}

// A page of many pieces (and one of none) reaches the client whole, twice on one kept-alive
// connection, and HEAD gives its length without the body.
TEST_F(ServerTest, LongPagesArriveWholeOnAKeptAliveConnection) {
  std::string page;
  for (int i = 0; page.size() < 3 * 1024 * 1024; ++i) page += "<TR><TD>" + std::to_string(i) + "</TD></TR>\n";
  server_.chain().define("/long", [&page](Request& r, const std::string&) {
    for (size_t at = 0; at < page.size(); at += 1000) {
      const size_t n = std::min<size_t>(1000, page.size() - at);
      if (at % 2000) {
        r.write_block(page.data() + at, n);
      } else {
        std::copy_n(page.data() + at, n, r.write_space(n));
        r.wrote(n);
      }
    }
    r.done(200);
    return 1;
  });
  server_.chain().define("/empty", [](Request& r, const std::string&) {
    r.done(200);
    return 1;
  });
  start();
  int fd = httptest::connect_to(port_);
  ASSERT_GE(fd, 0);
  const std::string ask = "GET /long HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(::write(fd, ask.data(), ask.size()), static_cast<ssize_t>(ask.size()));
    Response got = httptest::read_one(fd);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.headers["content-length"], std::to_string(page.size()));
    EXPECT_TRUE(got.body == page) << "round " << round << ": " << got.body.size() << " of " << page.size();
  }
  ::close(fd);
  Response head = httptest::request(port_, "HEAD", "/long");
  EXPECT_EQ(head.headers["content-length"], std::to_string(page.size()));
  EXPECT_EQ(head.body, "");
  Response empty = httptest::request(port_, "GET", "/empty");
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.headers["content-length"], "0");
  EXPECT_EQ(empty.body, "");
}

TEST_F(ServerTest, RefusesBadMethodHostAndTargetsBeforeTheChain) {
  int calls = 0;
  server_.chain().define("", [&](Request& r, const std::string&) {
    ++calls;
    r.done(200);
    return 1;
  });
  start();
  std::string port = std::to_string(port_);
  struct Case {
    std::string request;
    int status;
  } cases[] = {
      {"BREW / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: evil.example:" + port + "\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\n\r\n", 400},
      {"GET /a%00b HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n", 400},
      {"GET /a?x=%00 HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: localhost:" + port + "\r\nConnection: close\r\n\r\n", 200},
      {"GET / HTTP/1.1\r\nHost: LOCALHOST:" + port + "\r\nConnection: close\r\n\r\n", 200},
      {"GET / HTTP/1.0\r\nHost: [::1]:" + port + "\r\n\r\n", 200},
  };
  for (const auto& c : cases) {
    Response r = httptest::send_raw(port_, c.request);
    EXPECT_EQ(r.status, c.status) << c.request;
    // A refusal is headed as what it is, never as a missing page.
    if (c.status == 400) {
      EXPECT_NE(r.body.find("Bad Request"), std::string::npos) << c.request << r.body;
      EXPECT_EQ(r.body.find("not found"), std::string::npos) << c.request;
    }
  }
  EXPECT_EQ(calls, 3);
}

// A head that gives its body's length two ways, or a field name with a blank before its colon, is
// refused and its connection closed, so that nothing after it is read as a request of its own; a
// transfer coding other than chunked alone is answered at once as not implemented.
TEST_F(ServerTest, AmbiguousFramingIsRefusedAndTheConnectionClosed) {
  int calls = 0;
  server_.chain().define("", [&](Request& r, const std::string&) {
    ++calls;
    r.write("[%s]", r.get_var("f").c_str());
    return 1;
  });
  start();
  const std::string head = "POST /x HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: application/x-www-form-urlencoded\r\n";
  // A request that would follow on the same connection.
  const std::string next = "GET /next HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n";
  struct Case {
    const char* name;
    std::string fields;
    std::string body;
    int status;
  } cases[] = {
      {"length and chunked", "Content-Length: 7\r\nTransfer-Encoding: chunked\r\n", "3\r\nf=1\r\n0\r\n\r\n", 400},
      {"chunked and length", "Transfer-Encoding: chunked\r\nContent-Length: 7\r\n", "3\r\nf=1\r\n0\r\n\r\n", 400},
      {"two lengths", "Content-Length: 3\r\nContent-Length: 4\r\n", "f=12", 400},
      {"a list of lengths", "Content-Length: 3, 4\r\n", "f=12", 400},
      {"a later field's list that differs", "Content-Length: 3\r\nContent-Length: 3, 4\r\n", "f=12", 400},
      {"a blank before a colon", "Content-Length : 3\r\n", "f=1", 400},
      {"a tab before a colon", "X-Test\t: 1\r\nContent-Length: 3\r\n", "f=1", 400},
      {"compressed and chunked", "Transfer-Encoding: gzip, chunked\r\n", "3\r\nf=1\r\n0\r\n\r\n", 501},
      {"identity", "Transfer-Encoding: identity\r\n", "f=1", 501},
      {"chunked twice", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", "3\r\nf=1\r\n0\r\n\r\n", 501},
  };
  for (const Case& c : cases) {
    const auto asked = std::chrono::steady_clock::now();
    Response r = httptest::send_raw(port_, head + c.fields + "\r\n" + c.body + next);
    EXPECT_EQ(r.status, c.status) << c.name;
    // The refusal, then the end of the connection (not the time-out, a minute away): the request
    // behind it is never answered.
    EXPECT_EQ(r.raw.find(" 200 "), std::string::npos) << c.name << ": " << r.raw;
    EXPECT_EQ(r.headers["connection"], "close") << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30)) << c.name;
  }
  EXPECT_EQ(calls, 0);
  // The plain forms are read as before.
  EXPECT_EQ(httptest::send_raw(port_, head + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n3\r\nf=1\r\n0\r\n\r\n").body,
            "[1]");
  EXPECT_EQ(httptest::send_raw(port_, head + "Content-Length: 3\r\nConnection: close\r\n\r\nf=1").body, "[1]");
  // So is a length given again with the same value, also as a list in a later field (the library
  // reads the first field only; a list in the first is the library's to refuse).
  for (const char* same : {"Content-Length: 3\r\nContent-Length: 3\r\n", "Content-Length: 3\r\nContent-Length: 3, 3\r\n",
                           "Content-Length: 3\r\nContent-Length: 3,3\r\n", "Content-Length: 3\r\nContent-Length:  3 ,\t3 \r\n"}) {
    Response r = httptest::send_raw(port_, head + same + "\r\nf=1" + next);
    EXPECT_EQ(r.raw.rfind("HTTP/1.1 200 ", 0), 0u) << same << r.raw;
    EXPECT_NE(r.raw.find("\r\n\r\n[1]HTTP/1.1 200 "), std::string::npos) << same << r.raw;  // and the next one
  }
  EXPECT_EQ(calls, 10);
}

// Heads whose lines the library reads otherwise than as they were sent are refused and their
// connections closed: a folded line (after a Content-Length the library loses the length and
// would answer the body as a request of its own) and bare LF line ends anywhere in the head. A
// target in absolute form that names this server is read as its path (the Host field, which an
// HTTP/1.1 request must still send, then counts for nothing); one naming another is refused.
TEST_F(ServerTest, HeadsReadOtherwiseThanSentAreRefusedAndAbsoluteTargetsServed) {
  int calls = 0;
  server_.chain().define("", [&](Request& r, const std::string&) {
    ++calls;
    r.write("%s[%s]", r.path().c_str(), r.get_var("f").c_str());
    return 1;
  });
  start();
  const std::string host_field = "Host: " + host() + "\r\n";
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  // A request that would follow on the same connection.
  const std::string next = "GET /next HTTP/1.1\r\n" + host_field + "Connection: close\r\n\r\n";
  struct Case {
    const char* name;
    std::string request;
    int status;
    std::string body;  // the answer's body when served
  } cases[] = {
      {"a folded line after the length",
       "POST /x HTTP/1.1\r\n" + host_field + form + "Content-Length: 3\r\n x\r\n\r\nf=1", 400, ""},
      {"a folded line by a tab", "POST /x HTTP/1.1\r\n" + host_field + form + "Content-Length: 3\r\nX-A: 1\r\n\tb\r\n\r\nf=1",
       400, ""},
      {"bare LF line ends", "GET /x HTTP/1.1\n" + std::string("Host: ") + host() + "\nX-A: 1\n\n", 400, ""},
      {"a bare LF after the request line", "GET /x HTTP/1.1\n" + host_field + "\r\n", 400, ""},
      {"a bare LF after a field", "POST /x HTTP/1.1\r\n" + host_field + form + "Content-Length: 3\n\r\nf=1", 400, ""},
      {"a bare LF ending the head", "GET /x HTTP/1.1\r\n" + host_field + "\n", 400, ""},
      {"a head cut short by a bare LF line", "GET /x HTTP/1.1\r\n" + host_field + "X-A: 1\n\nX-B: 2\r\n\r\n", 400, ""},
      {"absolute form", "GET http://" + host() + "/a/b?f=1 HTTP/1.1\r\n" + host_field + "\r\n", 200, "/a/b[1]"},
      {"absolute form, the scheme in capitals", "GET HTTP://" + host() + "/a HTTP/1.1\r\n" + host_field + "\r\n", 200,
       "/a[]"},
      {"absolute form without a path", "GET http://" + host() + " HTTP/1.1\r\n" + host_field + "\r\n", 200, "/[]"},
      {"absolute form with a query alone", "GET http://" + host() + "?f=2 HTTP/1.1\r\n" + host_field + "\r\n", 200,
       "/[2]"},
      {"absolute form, the Host field another's",
       "GET http://" + host() + "/a HTTP/1.1\r\nHost: evil.example\r\n\r\n", 200, "/a[]"},
      {"absolute form posting a form",
       "POST http://" + host() + "/p HTTP/1.1\r\n" + host_field + form + "Content-Length: 3\r\n\r\nf=3", 200, "/p[3]"},
      {"absolute form, HTTP/1.0 without a Host field", "GET http://" + host() + "/a HTTP/1.0\r\n\r\n", 200, "/a[]"},
      {"absolute form naming another host", "GET http://evil.example/a HTTP/1.1\r\n" + host_field + "\r\n", 400, ""},
      {"absolute form with a user", "GET http://u@" + host() + "/a HTTP/1.1\r\n" + host_field + "\r\n", 400, ""},
      {"absolute form, HTTP/1.1 without a Host field", "GET http://" + host() + "/a HTTP/1.1\r\n\r\n", 400, ""},
      {"absolute form of another scheme", "GET https://" + host() + "/a HTTP/1.1\r\n" + host_field + "\r\n", 400, ""},
      {"a target of a word beginning as the scheme does", "GET hx HTTP/1.1\r\n" + host_field + "\r\n", 400, ""},
  };
  int answered = 0;  // the requests the handler saw
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto asked = std::chrono::steady_clock::now();
    Response r = httptest::send_raw(port_, c.request + next);
    EXPECT_EQ(r.status, c.status) << r.raw;
    if (c.status == 200) {
      EXPECT_EQ(r.body.substr(0, r.body.find("HTTP/1.1 ")), c.body);
      ++answered;
      // The request behind it is read as one (after HTTP/1.0 the connection ends).
      if (c.request.find(" HTTP/1.0\r\n") != std::string::npos) continue;
      EXPECT_NE(r.raw.find("/next[]"), std::string::npos) << r.raw;
      ++answered;
      continue;
    }
    // The refusal, then the end of the connection (not the time-out, a minute away): nothing
    // behind it is read as a request.
    EXPECT_EQ(r.raw.find(" 200 "), std::string::npos) << r.raw;
    EXPECT_EQ(r.headers["connection"], "close") << r.raw;
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30));
  }
  EXPECT_EQ(calls, answered);
}

TEST_F(ServerTest, FormBodiesBecomeVariables) {
  server_.chain().define("/", [](Request& r, const std::string&) {
    r.write("[%s][%s]", r.get_var("f", "-").c_str(), r.get_var("q", "-").c_str());
    r.done(200);
    return 1;
  });
  start();
  std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  EXPECT_EQ(httptest::request(port_, "POST", "/x.html?q=1", form, "f=a+b&f=c").body, "[a b c][1]");
  // The actions under cgi-bin take their posted fields too.
  EXPECT_EQ(httptest::request(port_, "POST", "/cgi-bin/act?q=1", form, "f=a").body, "[a][1]");
  EXPECT_EQ(httptest::request(port_, "POST", "/x.html", form, "f=%00").status, 400);
  EXPECT_EQ(httptest::request(port_, "POST", "/x.html", "Content-Type: text/plain\r\n", "f=1").body, "[-][-]");
}

// The CGI variables are the server's, whatever a query or form names so, whenever a handler
// asks; one the handler sets stays as it set it; the whole table holds them.
TEST_F(ServerTest, TheCgiVariablesAreTheServersWhenAskedForAndTheHandlersOnceSet) {
  server_.chain().define("/", [](Request& r, const std::string&) {
    r.set_var("PATH_INFO", "mine");
    std::string text = r.get_var("f") + "|" + r.get_var("REMOTE_ADDR") + "|" + r.get_var("QUERY_STRING") + "|";
    text += r.get_var("PATH_INFO") + "|" + r.get_var("REQUEST_METHOD") + "|";
    const auto& all = r.variables().all();
    const auto port = all.find("SERVER_PORT");
    text += port == all.end() ? "-" : port->second;
    const auto client = all.find("REMOTE_HOST");
    text += "|" + (client == all.end() ? std::string("-") : client->second);
    r.write("%s", text.c_str());
    r.done(200);
    return 1;
  });
  start();
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  EXPECT_EQ(httptest::request(port_, "POST", "/x.html?REMOTE_ADDR=evil&QUERY_STRING=q", form,
                              "f=1&REQUEST_METHOD=GET&PATH_INFO=theirs&REMOTE_HOST=evil")
                .body,
            "1|127.0.0.1|REMOTE_ADDR=evil&QUERY_STRING=q|mine|POST|" + std::to_string(port_) + "|127.0.0.1");
}

TEST_F(ServerTest, OversizedBodyIsRefusedFromItsLength) {
  server_.chain().define("/", [](Request& r, const std::string&) {
    r.done(200);
    return 1;
  });
  httpkit::ServerSettings settings;
  settings.max_form_body = 100;
  start(settings);
  std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  EXPECT_EQ(httptest::request(port_, "POST", "/", form, "f=" + std::string(98, 'a')).status, 200);
  // Only the header is sent: the answer comes without the body.
  EXPECT_EQ(httptest::send_raw(port_, "POST / HTTP/1.1\r\nHost: " + host() + "\r\n" + form +
                                          "Content-Length: 5000000\r\n\r\n").status, 413);
}

TEST_F(ServerTest, UploadWithoutAdmissionIsRefusedBeforeItsBody) {
  int sinks = 0;
  server_.set_upload_hooks({[](Request& r) { return r.get_var("session") == "ok"; },
                            [&](Request&) {
                              ++sinks;
                              return std::unique_ptr<httpkit::UploadSink>();
                            }});
  server_.chain().define("/", [](Request& r, const std::string&) {
    r.done(200);
    return 1;
  });
  start();
  // The header announces a large body that is never sent: the refusal cannot wait for it.
  auto begin = std::chrono::steady_clock::now();
  Response refused = httptest::send_raw(port_, "POST /ivm/properties/view.html HTTP/1.1\r\nHost: " + host() +
                                                   "\r\nContent-Type: multipart/form-data; boundary=XX\r\n"
                                                   "Expect: 100-continue\r\nContent-Length: 100000000\r\n\r\n");
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.raw.find("100 Continue"), std::string::npos);
  // Well before the client's reads give up (ten seconds) waiting for an answer after the body.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  EXPECT_EQ(sinks, 0);
}

TEST_F(ServerTest, MultipartFilesStreamToTheSinkInPieces) {
  RecordingSink::Log log;
  server_.set_upload_hooks({[](Request&) { return true; },
                            [&](Request&) { return std::make_unique<RecordingSink>(&log); }});
  server_.chain().define("/", [](Request& r, const std::string&) {
    r.write("after=%s", r.get_var("after").c_str());
    r.done(200);
    return 1;
  });
  start();
  std::string data;
  for (int i = 0; i < 100000; ++i) data.push_back(static_cast<char>(i * 7 + (i >> 8)));
  std::string body = "--XX\r\nContent-Disposition: form-data; name=\"before\"\r\n\r\nb1\r\n"
                     "--XX\r\nContent-Disposition: form-data; name=\"__file_upload\"; filename=\"C:\\Temp\\a.bin\"\r\n"
                     "Content-Type: application/octet-stream\r\n\r\n" + data +
                     "\r\n--XX\r\nContent-Disposition: form-data; name=\"after\"\r\n\r\na1\r\n--XX--\r\n";
  Response r = httptest::request(port_, "POST", "/up", "Content-Type: multipart/form-data; boundary=XX\r\n", body);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "after=a1");
  EXPECT_EQ(log.events, "begin __file_upload C:\\Temp\\a.bin before=b1;end;finish;");
  EXPECT_EQ(log.data, data);
  EXPECT_LE(log.largest_piece, 2048u);
  EXPECT_TRUE(log.complete);
}

TEST_F(ServerTest, StalledClientIsDroppedAtTheTimeOutWhileOthersAreServed) {
  server_.chain().define("/", [](Request& r, const std::string&) {
    r.done(200);
    return 1;
  });
  httpkit::ServerSettings settings;
  settings.connection_timeout_s = 1;
  start(settings);
  int stalled = httptest::connect_to(port_);
  ASSERT_GE(stalled, 0);
  std::string partial = "GET / HTTP/1.1\r\nHo";
  ASSERT_EQ(::send(stalled, partial.data(), partial.size(), 0), static_cast<ssize_t>(partial.size()));
  auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(httptest::request(port_, "GET", "/").status, 200);
  // Answered while the stalled connection is still open, not after its time-out.
  pollfd still{stalled, POLLIN | POLLRDHUP, 0};
  EXPECT_EQ(::poll(&still, 1, 0), 0);
  // The stalled connection ends at its time-out without a byte of answer.
  Response dropped = httptest::read_response(stalled);
  auto waited = std::chrono::steady_clock::now() - begin;
  ::close(stalled);
  EXPECT_EQ(dropped.raw, "");
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(8));  // before the client's own reads give up
}

// A request in a handler's hands has no deadline; after its answer the connection's deadline
// starts again, and the deadline thread is told of it even when it had nothing left to wait for:
// the connection idle after the answer is closed at its whole-request deadline, not at the
// library's inactivity time-out a minute later.
TEST_F(ServerTest, AfterAHandlersAnswerTheIdleConnectionIsClosedAtItsDeadline) {
  Gate gate;
  server_.chain().define("/wait", [&](Request& r, const std::string&) {
    gate.hold();
    r.write("waited");
    return 1;
  });
  httpkit::ServerSettings settings;
  settings.connection_timeout_s = 60;
  settings.request_deadline_s = 1;
  start(settings);
  const int answered = httptest::connect_to(port_);
  ASSERT_GE(answered, 0);
  ASSERT_TRUE(ask(answered, "/wait"));
  ASSERT_TRUE(gate.reached(1, std::chrono::seconds(5))) << "the held page's handler was not reached";
  // A connection that sends nothing is closed at its deadline: the deadline thread has looked
  // at every connection since, and none of them has a deadline left.
  const int silent = httptest::connect_to(port_);
  ASSERT_GE(silent, 0);
  pollfd end{silent, POLLIN | POLLRDHUP, 0};
  ASSERT_EQ(::poll(&end, 1, 20000), 1) << "a connection that sent nothing was not closed at its deadline";
  gate.release();
  EXPECT_EQ(httptest::read_one(answered).body, "waited");
  EXPECT_TRUE(closed(answered)) << "the connection idle after its answer was not closed at its deadline";
  for (int fd : {answered, silent}) ::close(fd);
}

// Idle keep-alive connections, clients that trickle their head in and a handler busy with long
// work take no one's turn, all from 127.0.0.1 as every client of a loopback server: a new client
// is answered at once meanwhile, and the trickling clients are dropped at the whole-request
// deadline although they never fall silent.
TEST_F(ServerTest, IdleAndTricklingConnectionsLockNobodyOut) {
  std::mutex gate;
  std::condition_variable opened;
  bool release = false;
  server_.chain().define("/slow", [&](Request& r, const std::string&) {
    httpkit::Unserialised others_go_on;  // as the long work does: the database, not the pages
    std::unique_lock<std::mutex> hold(gate);
    opened.wait(hold, [&] { return release; });
    r.write("slow");
    return 1;
  });
  define_page(server_);
  // The sanitizers make every step several times slower: the deadline grows alike.
#if defined(PROJECT_SANITIZED_ADDRESS) || defined(PROJECT_SANITIZED_THREAD)
  constexpr int kSlower = 3;
#else
  constexpr int kSlower = 1;
#endif
  httpkit::ServerSettings settings;
  settings.connection_timeout_s = 4 * kSlower;
  start(settings);
  using Clock = std::chrono::steady_clock;
  const auto timeout = std::chrono::seconds(settings.connection_timeout_s);
  const std::string head = "GET / HTTP/1.1\r\nHost: " + host() + "\r\n";
  auto send_text = [](int fd, const std::string& text) {
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  };

  // Three hundred of each, or as many as the descriptors allow (both ends are in this process;
  // the server raised the limit as far as it may).
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  const int each = static_cast<int>(std::min<rlim_t>(300, (files.rlim_cur - 128) / 4));
  // Every connection is watched from the moment its deadline can start at the earliest: an idle
  // one's from its request (the server starts it when it has answered), a trickling one's from
  // its connect (the server starts it when it accepts). One that ends before its deadline fails
  // the test (a little slack covers the clocks' grain); the trickling ones that end are counted.
  struct Watched {
    int fd;
    Clock::time_point since;
    bool trickles;
  };
  std::vector<Watched> watched;
  std::vector<int> trickling;
  for (int i = 0; i < each; ++i) {
    const auto since = Clock::now();
    int fd = httptest::connect_to(port_);
    ASSERT_GE(fd, 0) << i;
    watched.push_back({fd, since, false});
    ASSERT_TRUE(send_text(fd, head + "\r\n"));
    ASSERT_EQ(httptest::read_one(fd).status, 200) << i;  // and the connection stays open
  }
  for (int i = 0; i < each; ++i) {
    const auto since = Clock::now();
    int fd = httptest::connect_to(port_);
    ASSERT_GE(fd, 0) << i;
    watched.push_back({fd, since, true});
    trickling.push_back(fd);
    ASSERT_TRUE(send_text(fd, head));
  }
  int slow = httptest::connect_to(port_);
  ASSERT_GE(slow, 0);
  ASSERT_TRUE(send_text(slow, "GET /slow HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n"));

  std::vector<pollfd> watch;
  for (const Watched& w : watched) watch.push_back(pollfd{w.fd, POLLIN | POLLRDHUP, 0});
  size_t ends = 0, cut = 0;
  auto look = [&](int wait_ms) {
    if (::poll(watch.data(), watch.size(), wait_ms) <= 0) return;
    const auto now = Clock::now();
    for (size_t i = 0; i < watch.size(); ++i) {
      if (watch[i].fd < 0 || watch[i].revents == 0) continue;
      char byte;
      ssize_t n = ::recv(watch[i].fd, &byte, 1, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n > 0) ADD_FAILURE() << "an answer nobody asked for, connection " << i;
      EXPECT_GE(now - watched[i].since, timeout - std::chrono::milliseconds(100))
          << (watched[i].trickles ? "a trickling" : "an idle") << " connection was cut before its deadline";
      watch[i].fd = -1;
      ++ends;
      if (watched[i].trickles) ++cut;
    }
  };

  // While every one of them stays open and the trickling ones send a line now and then, probes
  // from a third client are answered. A probe shut out would be answered only after the slow
  // handler (released after the probes) or after a connection's deadline: so each is answered
  // while the slow handler is held and before any connection ends. That holds on a slow machine
  // too, where a bound on the probe's time would not. The probes stop at the first deadline,
  // after which the order shows nothing.
  int probes = 0;
  const auto probing = Clock::now();
  while (probes < 4 || Clock::now() - probing < std::chrono::milliseconds(1000)) {
    look(50);
    if (ends != 0) break;
    for (int fd : trickling) send_text(fd, "X-More: x\r\n");
    Response probe = httptest::request(port_, "GET", "/");
    EXPECT_EQ(probe.status, 200) << "probe " << probes;
    EXPECT_EQ(probe.body, "page") << "probe " << probes;
    look(0);
    if (ends != 0) break;  // a deadline passed while the probe waited: it shows nothing
    ++probes;
  }
  EXPECT_GE(probes, 1) << "no probe was answered before the first deadline";
  {
    std::lock_guard<std::mutex> hold(gate);
    release = true;
  }
  opened.notify_all();
  EXPECT_EQ(httptest::read_response(slow).body, "slow");
  ::close(slow);

  // The trickling clients keep sending, and are cut off at their deadline without an answer.
  const auto give_up = watched.back().since + timeout + std::chrono::seconds(15 * kSlower);
  while (cut < trickling.size() && Clock::now() < give_up) {
    look(100);
    for (size_t i = 0; i < watch.size(); ++i)
      if (watched[i].trickles && watch[i].fd >= 0) send_text(watch[i].fd, "X-More: x\r\n");
  }
  EXPECT_EQ(cut, trickling.size());
  for (const Watched& w : watched) ::close(w.fd);
}

// An upload's deadline grows with what has arrived: one that trickles in is cut off, one that
// arrives at a fair pace is answered.
TEST_F(ServerTest, TricklingUploadIsCutOffAtItsDeadline) {
  RecordingSink::Log log;
  server_.set_upload_hooks({[](Request&) { return true; },
                            [&](Request&) { return std::unique_ptr<httpkit::UploadSink>(new RecordingSink(&log)); }});
  server_.chain().define("/", [](Request& r, const std::string&) {
    r.write("stored");
    return 1;
  });
  httpkit::ServerSettings settings;
  settings.connection_timeout_s = 1;
  start(settings);
  const std::string boundary = "----kit";
  const std::string file(64 * 1024, 'x');
  const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.bin\"\r\n\r\n" +
                           file + "\r\n--" + boundary + "--\r\n";
  const std::string head = "POST /up HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\nContent-Type: " +
                           "multipart/form-data; boundary=" + boundary + "\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n";
  EXPECT_EQ(httptest::send_raw(port_, head + body).body, "stored");

  // At a fair pace (4 KiB each tenth of a second) it may take longer than the time-out, which it
  // outlasts by a second for every 16 KiB, and is stored.
  {
    int paced = httptest::connect_to(port_);
    ASSERT_GE(paced, 0);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(::send(paced, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    size_t sent = 0;
    while (sent < body.size()) {
      pollfd watch{paced, POLLIN | POLLRDHUP, 0};
      ASSERT_EQ(::poll(&watch, 1, 100), 0) << "the paced upload was ended after " << sent << " bytes";
      const size_t piece = std::min<size_t>(4096, body.size() - sent);
      ASSERT_EQ(::send(paced, body.data() + sent, piece, MSG_NOSIGNAL), static_cast<ssize_t>(piece));
      sent += piece;
    }
    EXPECT_EQ(httptest::read_response(paced).body, "stored");
    EXPECT_GT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1200));
    ::close(paced);
  }

  int fd = httptest::connect_to(port_);
  ASSERT_GE(fd, 0);
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  // Ten bytes now and then, paced by a wait for the server to end the connection.
  size_t sent = 0;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() - begin < std::chrono::seconds(8)) {
    pollfd watch{fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&watch, 1, 100) == 1) break;
    ended = ::send(fd, body.data() + sent, 10, MSG_NOSIGNAL) != 10;
    sent += 10;
  }
  Response cut = httptest::read_response(fd);
  const auto took = std::chrono::steady_clock::now() - begin;
  ::close(fd);
  EXPECT_EQ(cut.status, 0);
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(8));
  EXPECT_LT(sent, body.size());
  // The cut request's sink writes to the log until the server has let the connection go.
  server_.close();
  EXPECT_FALSE(log.complete);
}

// At the limit the connection idle longest between requests makes room for a newcomer; a
// request begun (its head arriving slowly) never goes for room: with none idle the newcomer is let
// in past the limit, and the begun requests are answered when they come whole.
TEST_F(ServerTest, AtTheLimitTheIdleLongestMakesRoomAndABegunRequestNever) {
  define_page(server_);
  httpkit::ServerSettings settings;
  settings.max_connections = 4;
  settings.poll_threads = 1;  // the connections' events in the order they happen
  start(settings);
  const std::string head = "GET / HTTP/1.1\r\nHost: " + host() + "\r\n";
  auto open_one = [&] {
    int fd = httptest::connect_to(port_);
    EXPECT_GE(fd, 0);
    return fd;
  };
  auto answered = [&](int fd) {
    send_text(fd, head + "\r\n");
    return httptest::read_one(fd).body == "page";
  };
  // Two requests arriving slowly and two kept-alive connections idle after one answer each, in
  // turn (an answer shows that the server has seen what came before it).
  int slow1 = open_one(), idle1 = open_one(), slow2 = open_one(), idle2 = open_one();
  send_text(slow1, head);
  ASSERT_TRUE(answered(idle1));
  send_text(slow2, head);
  ASSERT_TRUE(answered(idle2));

  // A fifth connection is served; the connection idle longest went for it, not a slow one.
  int fifth = open_one();
  ASSERT_TRUE(answered(fifth));
  EXPECT_TRUE(closed(idle1));
  EXPECT_TRUE(answered(idle2));
  EXPECT_TRUE(still_open(slow1));
  EXPECT_TRUE(still_open(slow2));

  // Every connection busy with a request that has not arrived whole: none goes, the newcomer is
  // served past the limit, and each begun request is answered once it is whole.
  send_text(idle2, head);
  send_text(fifth, head);
  int sixth = open_one();
  ASSERT_TRUE(answered(sixth));
  for (int fd : {slow1, slow2, idle2, fifth}) {
    EXPECT_TRUE(still_open(fd)) << fd;
    send_text(fd, "\r\n");
    EXPECT_EQ(httptest::read_one(fd).body, "page") << fd;
  }
  for (int fd : {idle1, idle2, slow1, slow2, fifth, sixth}) ::close(fd);
}

// A connection is idle from the end of its last answer: at the limit the one idle longest is the
// one whose answer ended first, not the one whose request came first (here a page held by its
// handler is answered after another connection's later request).
TEST_F(ServerTest, AtTheLimitTheIdleLongestIsTheOneWhoseAnswerEndedFirst) {
  Gate gate;
  server_.chain().define("/wait", [&](Request& r, const std::string&) {
    gate.hold();
    r.write("waited");
    return 1;
  });
  define_page(server_);
  server_.set_lock_free([](const Request& r) { return r.path() == "/"; });
  httpkit::ServerSettings settings;
  settings.max_connections = 2;
  settings.poll_threads = 1;  // the connections' events in the order they happen
  start(settings);
  const int asked_first = httptest::connect_to(port_), answered_first = httptest::connect_to(port_);
  ASSERT_GE(asked_first, 0);
  ASSERT_GE(answered_first, 0);
  ASSERT_TRUE(ask(asked_first, "/wait"));
  ASSERT_TRUE(gate.reached(1, std::chrono::seconds(5))) << "the held page's handler was not reached";
  ASSERT_TRUE(ask(answered_first, "/"));
  ASSERT_EQ(httptest::read_one(answered_first).body, "page");
  gate.release();
  ASSERT_EQ(httptest::read_one(asked_first).body, "waited");
  const int newcomer = httptest::connect_to(port_);
  ASSERT_GE(newcomer, 0);
  ASSERT_TRUE(ask(newcomer, "/"));
  EXPECT_EQ(httptest::read_one(newcomer).body, "page");
  EXPECT_TRUE(closed(answered_first)) << "the connection idle longest was not the one closed for the newcomer";
  ASSERT_TRUE(ask(asked_first, "/"));
  EXPECT_EQ(httptest::read_one(asked_first).body, "page") << "the connection answered last did not stay";
  for (int fd : {asked_first, answered_first, newcomer}) ::close(fd);
}

// The ones that may go for room, in their order: the connections idle between requests (the one
// idle longest first), then the newcomers that have sent nothing (the one waiting longest first);
// a request begun never.
TEST_F(ServerTest, AtTheLimitTheIdleGoFirstThenNewcomersThatSentNothing) {
  TraceFile trace_file("httpkit:2");
  ASSERT_TRUE(trace_file.made());
  define_page(server_);
  httpkit::ServerSettings settings;
  settings.max_connections = 5;
  settings.poll_threads = 1;  // the connections' events in the order they happen
  start(settings);
  const std::string head = "GET / HTTP/1.1\r\nHost: " + host() + "\r\n";
  auto answered = [&](int fd) {
    send_text(fd, head + "\r\n");
    return httptest::read_one(fd).body == "page";
  };
  // Two silent newcomers, then one idle after an answer and two whose request has begun (each
  // seen by the server: an answer after it shows it). A client has its answer a moment before the
  // polling thread ends that request, and newcomers are taken on a thread of their own: the
  // pacer's answer, after the idle one's, shows the idle one's request ended.
  const int silent1 = httptest::connect_to(port_), silent2 = httptest::connect_to(port_);
  const int idle = httptest::connect_to(port_), begun = httptest::connect_to(port_);
  const int pacer = httptest::connect_to(port_);
  for (int fd : {silent1, silent2, idle, begun, pacer}) ASSERT_GE(fd, 0);
  ASSERT_TRUE(answered(idle));
  send_text(begun, head);
  ASSERT_TRUE(answered(idle));
  ASSERT_TRUE(answered(pacer));
  send_text(pacer, head);
  // The idle one goes for the first newcomer, which then begins a request of its own.
  const int first = httptest::connect_to(port_);
  ASSERT_TRUE(answered(first));
  EXPECT_TRUE(closed(idle));
  send_text(first, head);
  // The silent ones go next, the one waiting longest first.
  const int second = httptest::connect_to(port_);
  ASSERT_TRUE(answered(second));
  EXPECT_TRUE(closed(silent1));
  EXPECT_TRUE(still_open(silent2));
  for (int fd : {begun, first, pacer}) {
    EXPECT_TRUE(still_open(fd)) << fd;
    send_text(fd, "\r\n");
    EXPECT_EQ(httptest::read_one(fd).body, "page") << fd;
  }
  trace_file.stop();
  const std::string trace = trace_file.text();
  EXPECT_NE(trace.find("connection limit reached, an idle connection closed"), std::string::npos) << trace;
  EXPECT_NE(trace.find("connection limit reached, a newcomer that had sent nothing closed"), std::string::npos) << trace;
  for (int fd : {silent1, silent2, idle, begun, pacer, first, second}) ::close(fd);
}

// Below half the room an answer asks nothing of its socket; the connections that went idle
// then are asked when half is reached. One whose client had sent part of its next request line
// by then, which the server had taken already, has a request: at the limit the next idle one
// goes for a newcomer, not it, and its request is answered.
TEST_F(ServerTest, AtTheLimitARequestBegunBeforeHalfTheRoomWasAskedIsKept) {
  define_page(server_);
  httpkit::ServerSettings settings;
  settings.max_connections = 4;
  settings.poll_threads = 1;
  start(settings);
  const std::string head = "GET / HTTP/1.1\r\nHost: " + host() + "\r\n";
  auto answered = [&](int fd) {
    const std::string text = head + "\r\n";
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()) &&
           httptest::read_one(fd).body == "page";
  };
  auto closed = [](int fd) {
    pollfd watch{fd, POLLIN | POLLRDHUP, 0};
    char byte;
    return ::poll(&watch, 1, 5000) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
  };
  // The bytes waiting in the server's end of the client's connection, as the kernel lists them.
  auto waiting_at_server = [this](int fd) {
    sockaddr_in mine{};
    socklen_t length = sizeof mine;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &length);
    char local[8], remote[8];
    std::snprintf(local, sizeof local, ":%04X", port_);
    std::snprintf(remote, sizeof remote, ":%04X", ntohs(mine.sin_port));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
      std::istringstream words(line);
      std::string slot, ours, theirs, state, queues;
      words >> slot >> ours >> theirs >> state >> queues;
      if (ours.size() > 5 && theirs.size() > 5 && ours.substr(ours.size() - 5) == local &&
          theirs.substr(theirs.size() - 5) == remote)
        return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return -1L;
  };
  const int begun = httptest::connect_to(port_);
  ASSERT_TRUE(answered(begun));
  // Its client's next bytes come a few of the kernel's milliseconds after it went idle.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (tcp_info info{};;) {
    socklen_t length = sizeof info;
    ASSERT_EQ(::getsockopt(begun, IPPROTO_TCP, TCP_INFO, &info, &length), 0);
    if (info.tcpi_last_data_recv >= 5) break;
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the kernel's clock did not move on";
    ::poll(nullptr, 0, 1);
  }
  ASSERT_EQ(::send(begun, "GET / HT", 8, MSG_NOSIGNAL), 8);
  for (;;) {
    if (waiting_at_server(begun) == 0) break;
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the server did not take the line's first bytes";
    ::poll(nullptr, 0, 1);
  }
  std::vector<int> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(httptest::connect_to(port_));
    ASSERT_TRUE(answered(idle.back()));
  }
  const int newcomer = httptest::connect_to(port_);
  EXPECT_TRUE(answered(newcomer));
  EXPECT_TRUE(closed(idle[0])) << "the connection idle longest did not make room";
  const std::string rest = "TP/1.1\r\nHost: " + host() + "\r\n\r\n";
  ASSERT_EQ(::send(begun, rest.data(), rest.size(), MSG_NOSIGNAL), static_cast<ssize_t>(rest.size()));
  EXPECT_EQ(httptest::read_one(begun).body, "page") << "the request begun was closed for room";
  for (int fd : idle) ::close(fd);
  ::close(begun);
  ::close(newcomer);
}

// A client that asks and does not read its answer yet holds its connection's answer unsent, its
// window shut once its receive buffer is full; at the limit such a connection holds work and is
// never closed for a new client: the newcomer is let in past the limit, and both slow readers get
// their answers whole when they read.
TEST_F(ServerTest, AtTheLimitAnAnswerItsClientDoesNotReadYetIsKept) {
  start_big_and_page(2);
  // Receive buffers far smaller than the answer: the kernel cannot take it all for them.
  auto reading_little = [this] {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int buffer = 64 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port_));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    return fd;
  };
  int first = reading_little(), second = reading_little();
  ASSERT_TRUE(ask(first, "/big") && ask(second, "/big"));
  // Both receive buffers are full (the kernel takes nothing more for them) when the third comes.
  for (const int fd : {first, second}) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int queued = 0; ::ioctl(fd, FIONREAD, &queued) == 0 && queued < 48 * 1024;) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the answer does not fill the receive buffer";
      ::poll(nullptr, 0, 1);
    }
  }
  int third = httptest::connect_to(port_);
  ASSERT_TRUE(ask(third, "/"));
  EXPECT_EQ(httptest::read_one(third).body, "page");
  for (const int fd : {first, second}) EXPECT_EQ(httptest::read_one(fd).body.size(), big_.size()) << fd;
  for (int fd : {first, second, third}) ::close(fd);
}

// Past the limit, with every other connection's request in a handler's hands, a newcomer whose
// client never reads its answer is not closed for room: only its answer's send deadline (the
// inactivity time-out, counted from the client's latest progress) ends it. The request in the
// handler's hands is answered whole.
TEST_F(ServerTest, PastTheLimitAnAnswerNobodyReadsEndsOnlyAtItsSendDeadline) {
  TraceFile trace_file("httpkit:2");
  ASSERT_TRUE(trace_file.made());
  Gate gate;
  server_.chain().define("/wait", [&](Request& r, const std::string&) {
    gate.hold();
    r.write("waited");
    return 1;
  });
  server_.chain().define("/big", [this](Request& r, const std::string&) {
    r.write_block(big_.data(), big_.size());
    return 1;
  });
  server_.set_lock_free([](const Request& r) { return r.path() == "/big"; });
  httpkit::ServerSettings settings;
  settings.max_connections = 1;
  settings.poll_threads = 1;
  settings.connection_timeout_s = 1;
  settings.request_deadline_s = 30;  // (the held page's connection waits on its gate)
  start(settings);
  const int held = httptest::connect_to(port_);
  const std::string wait = "GET /wait HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(::send(held, wait.data(), wait.size(), MSG_NOSIGNAL), static_cast<ssize_t>(wait.size()));
  ASSERT_TRUE(gate.reached(1, std::chrono::seconds(5))) << "the held page's handler was not reached";
  const int newcomer = httptest::connect_to(port_);
  // Let in past the limit and silent a while: the looks at the room made meanwhile (one every
  // 100 ms while it is passed) close only connections gone idle, not a newcomer let in.
  pollfd silent{newcomer, POLLIN | POLLRDHUP, 0};
  EXPECT_EQ(::poll(&silent, 1, 400), 0) << "the newcomer let in past the limit was closed before its request";
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(ask(newcomer, "/big"));
  // Its client reads nothing: the library ends its answer at the send deadline, not before (its
  // end reaches the client behind the bytes its kernel still holds).
  const auto until = asked + std::chrono::seconds(10);
  while (trace_file.text().find("ended by the library before its answer was sent (2") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the unread answer was never ended";
    ::poll(nullptr, 0, 5);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(900));
  EXPECT_EQ(trace_file.text().find("connection limit reached"), std::string::npos) << trace_file.text();
  EXPECT_LT(httptest::read_response(newcomer).raw.size(), big_.size());
  gate.release();
  EXPECT_EQ(httptest::read_response(held).body, "waited");
  ::close(held);
  ::close(newcomer);
}

// At the limit a request the server has whole is never closed for a newcomer before its answer:
// here one answered on its polling thread (a lock-free page, held there), whose connection is
// neither in a handler's hands nor answering yet, while a newcomer takes the room past the limit.
TEST_F(ServerTest, AtTheLimitAWholeRequestIsNotClosedBeforeItsAnswer) {
  Gate gate;
  int whole = -1;
  ASSERT_NO_FATAL_FAILURE(hold_whole_at_one(gate, whole));
  const int newcomer = httptest::connect_to(port_);
  ASSERT_GE(newcomer, 0);
  ASSERT_TRUE(ask(newcomer, "/"));
  EXPECT_EQ(httptest::read_one(newcomer).body, "page") << "the newcomer was not answered";
  // The whole request's connection is still open (nothing came, nor its end).
  pollfd watch{whole, POLLIN | POLLRDHUP, 0};
  EXPECT_EQ(::poll(&watch, 1, 0), 0) << "the whole request's connection was closed for the newcomer";
  gate.release();
  EXPECT_EQ(httptest::read_one(whole).body, "whole") << "the whole request got no answer";
  ::close(whole);
  ::close(newcomer);
}

// Let in past the limit while nothing could be closed for it, a newcomer whose request comes a
// moment later is answered: the room's later looks take only answers left unread, not a
// connection whose first request has not come yet.
TEST_F(ServerTest, AtTheLimitANewcomerLetInIsAnsweredWhenItsRequestComesLater) {
  Gate gate;
  int whole = -1;
  ASSERT_NO_FATAL_FAILURE(hold_whole_at_one(gate, whole));
  const int newcomer = httptest::connect_to(port_);
  ASSERT_GE(newcomer, 0);
  // Several of the room's looks (a tenth of a second apart) pass before it asks.
  pollfd watch{newcomer, POLLIN | POLLRDHUP, 0};
  EXPECT_EQ(::poll(&watch, 1, 500), 0) << "the newcomer was closed before its request came";
  ASSERT_TRUE(ask(newcomer, "/"));
  EXPECT_EQ(httptest::read_one(newcomer).body, "page") << "the newcomer was not answered";
  gate.release();
  EXPECT_EQ(httptest::read_one(whole).body, "whole") << "the whole request got no answer";
  ::close(whole);
  ::close(newcomer);
}

// The page lock is handed over in the order it was asked for: 32 clients asking at once for a page
// that holds it a millisecond each wait alike, none kept behind a thread that takes it again.
TEST_F(ServerTest, ThePageLockServesClientsInTurn) {
  server_.chain().define("/", [](Request& r, const std::string&) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < until) {
    }
    r.write("page");
    return 1;
  });
  start();
  constexpr int kClients = 32, kAsks = 30;
  std::vector<double> medians(kClients);
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      std::vector<double> took;
      for (int i = 0; i < kAsks; ++i) {
        const auto asked = std::chrono::steady_clock::now();
        if (httptest::request(port_, "GET", "/").body != "page") ++failures;
        took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
      }
      std::nth_element(took.begin(), took.begin() + kAsks / 2, took.end());
      medians[c] = took[kAsks / 2];
    });
  for (auto& t : clients) t.join();
  EXPECT_EQ(failures, 0);
  const auto [least, most] = std::minmax_element(medians.begin(), medians.end());
  std::printf("median answer per client: %.2f ms to %.2f ms\n", *least, *most);
  EXPECT_LT(*most, 2 * *least);
}

// Connections that ask and never read their answers fill the room while an upload arrives at a
// steady pace: the upload is read to its end, the connections that never read are closed by their
// answers' send deadline, not for room, and a new client is served after them.
TEST_F(ServerTest, AtTheLimitUnreadAnswersKeepTheirRoomUntilTheirSendDeadline) {
  const std::string big(256 << 10, 'x');  // more than a socket's buffers send to a client not reading
  server_.chain().define("/big", [&](Request& r, const std::string&) {
    r.write_block(big.data(), big.size());
    return 1;
  });
  RecordingSink::Log log;
  server_.set_upload_hooks({[](Request&) { return true; },
                            [&](Request&) { return std::unique_ptr<httpkit::UploadSink>(new RecordingSink(&log)); }});
  server_.chain().define("/up", [](Request& r, const std::string&) {
    r.write("stored");
    return 1;
  });
  httpkit::ServerSettings settings;
  settings.max_connections = 16;
  settings.connection_timeout_s = 2;
  start(settings);
  std::string file;
  for (int i = 0; i < (8 << 20); ++i) file.push_back(static_cast<char>(i * 13 + (i >> 9)));
  const std::string body = "--kit\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.bin\"\r\n\r\n" + file +
                           "\r\n--kit--\r\n";
  const std::string head = "POST /up HTTP/1.1\r\nHost: " + host() +
                           "\r\nConnection: close\r\nContent-Type: multipart/form-data; boundary=kit\r\n"
                           "Content-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n";
  const std::string ask = "GET /big HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  auto send_all = [](int fd, const char* data, size_t size) {
    return ::send(fd, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
  };
  const int upload = httptest::connect_to(port_);
  ASSERT_GE(upload, 0);
  ASSERT_TRUE(send_all(upload, head.data(), head.size()));
  // A piece of the body, then a connection that asks twice and never reads, and so on, up to
  // the limit of them while the body arrives.
  constexpr size_t kPieces = 64;
  const size_t piece = body.size() / kPieces + 1;
  std::vector<int> unread;
  for (size_t at = 0; at < body.size(); at += piece) {
    ASSERT_TRUE(send_all(upload, body.data() + at, std::min(piece, body.size() - at))) << "the upload was cut at " << at;
    if (unread.size() >= 15) continue;
    const int fd = httptest::connect_to(port_);
    ASSERT_GE(fd, 0);
    unread.push_back(fd);
    ASSERT_TRUE(send_all(fd, (ask + ask).data(), 2 * ask.size()));
    // Its answer has begun (it is out of the handlers' hands) before the next comes.
    pollfd answer{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&answer, 1, 10000), 1);
  }
  Response stored = httptest::read_response(upload);
  EXPECT_EQ(stored.body, "stored");
  EXPECT_TRUE(log.complete);
  EXPECT_TRUE(log.data == file) << log.data.size() << " of " << file.size() << " bytes";
  // Each that never read ends at its time-out, not before.
  for (const Response& cut : httptest::read_all_ends(unread, std::chrono::seconds(10))) EXPECT_TRUE(cut.ended);
  EXPECT_EQ(httptest::request(port_, "GET", "/up").body, "stored");
  for (int fd : unread) ::close(fd);
  ::close(upload);
}

TEST_F(ServerTest, ListensOnLoopbackOnly) {
  start();
  int other = httptest::connect_to(port_, "127.0.0.2");
  EXPECT_LT(other, 0);
  if (other >= 0) ::close(other);
}

TEST(ServerPorts, FallsBackToTheNextFreePortAndReportsWhenNoneIsFree) {
  httpkit::Scheduler scheduler;
  // Six consecutive ports held by us, below the range the system hands out to connections (which
  // the tests running beside this one may fill), from a start that differs from run to run.
  std::vector<int> held;
  unsigned first = 0;
  std::random_device random;
  for (int attempt = 0; attempt < 200 && held.size() < 6; ++attempt) {
    for (int fd : held) ::close(fd);
    held.clear();
    first = 20000 + random() % 12000;
    unsigned bound = 0;
    for (unsigned p = first; p <= first + 5 && held.size() == p - first; ++p) {
      int next = hold_port(p, &bound);
      if (next >= 0) held.push_back(next);
    }
  }
  ASSERT_EQ(held.size(), 6u);
  httpkit::ServerSettings settings;
  settings.port = first;
  std::string message;
  {
    httpkit::Server server(scheduler);
    EXPECT_EQ(server.open(settings, &message), -1);
    EXPECT_EQ(message, "Couldn't open a socket on ports " + std::to_string(first) + " - " + std::to_string(first + 5));
  }
  ::close(held[3]);
  {
    httpkit::Server server(scheduler);
    EXPECT_EQ(server.open(settings, &message), static_cast<int>(first + 3));
  }
  for (int fd : held) ::close(fd);
}

// The first request may reach the port the moment it listens (a browser or script that waits for
// the port): it is checked against the listening address like every later one.
// A server that cannot start its loops (no descriptor left for them) reports it and leaves no
// descriptor open behind it, its listening socket included.
TEST(ServerStart, AStartOutOfDescriptorsFailsAndKeepsNone) {
  auto open_count = [] { return entries_of("/proc/self/fd"); };
  // The limit the server would raise itself to, so that it has none to gain.
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  rlimit raised = files;
  if (raised.rlim_cur != RLIM_INFINITY) raised.rlim_cur = std::min<rlim_t>(raised.rlim_max, 65536);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
  httpkit::Scheduler scheduler;
  httpkit::Server server(scheduler);
  const auto before = open_count();
  // Every descriptor taken but one: the listening socket gets it, its loops none.
  std::vector<int> taken;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  ASSERT_FALSE(taken.empty());
  ::close(taken.back());
  taken.pop_back();
  httpkit::ServerSettings settings;
  settings.port = 0;
  std::string message;
  const int port = server.open(settings, &message);
  for (int fd : taken) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
  EXPECT_EQ(port, -1);
  EXPECT_NE(message.find("Couldn't start the web server"), std::string::npos) << message;
  EXPECT_EQ(open_count(), before);
}

// A server started and stopped again and again (a test, or the program once more) serves each
// time and leaves nothing behind: the process's descriptors and threads are what they were.
TEST(ServerStart, StartedAndStoppedAgainItServesEachTimeAndLeavesNothing) {
  httpkit::Scheduler scheduler;
  // A thread checker starts a thread of its own with the process's second: one started and
  // joined first, so that it is counted among what was there before.
  std::thread([] {}).join();
  const long descriptors = entries_of("/proc/self/fd"), threads = entries_of("/proc/self/task");
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    {
      httpkit::Server server(scheduler);
      define_page(server);
      httpkit::ServerSettings settings;
      settings.port = 0;
      settings.poll_threads = 2;
      std::string message;
      const int port = server.open(settings, &message);
      ASSERT_GT(port, 0) << message;
      // Two connections, one for each loop.
      for (int i = 0; i < 2; ++i) EXPECT_EQ(httptest::request(static_cast<unsigned>(port), "GET", "/").body, "page");
      server.close();
    }
    EXPECT_EQ(entries_of("/proc/self/fd"), descriptors);
    // A thread joined may still be listed for a moment after it has ended.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (entries_of("/proc/self/task") != threads && std::chrono::steady_clock::now() < bound)
      std::this_thread::yield();
    EXPECT_EQ(entries_of("/proc/self/task"), threads);
  }
}

TEST(ServerStart, TheFirstRequestAsSoonAsThePortAcceptsIsAnswered) {
  httpkit::Scheduler scheduler;
  int answered = 0;
  for (int round = 0; round < 30; ++round) {
    unsigned port = 0;
    int held = hold_port(0, &port);
    ASSERT_GE(held, 0);
    ::close(held);
    httpkit::Server server(scheduler);
    define_page(server);
    httpkit::ServerSettings settings;
    settings.port = port;
    settings.port_retries = 0;
    std::atomic<int> opened{0};
    std::string message;
    std::thread opening([&] { opened = server.open(settings, &message); });
    int fd = -1;
    while (fd < 0 && opened.load() >= 0) fd = httptest::connect_to(port);
    if (fd >= 0) {
      const std::string text = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
      ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
      Response first = httptest::read_response(fd);
      ::close(fd);
      answered += first.status == 200 && first.body == "page";
    }
    opening.join();
    ASSERT_EQ(opened.load(), static_cast<int>(port)) << message;  // another program took the port meanwhile
  }
  EXPECT_EQ(answered, 30);
}

// Heads the kit must not read two ways: two Host fields, a coding name with blanks inside it or
// made of two fields, a Content-Length that is no single decimal number. Each is refused at once
// and the connection ended, also as the second request of a kept-alive connection, and the
// request that follows it is not read. The kit's own refusals come as exactly one answer; the
// library refuses a malformed length itself (with its own page, its head sent twice).
TEST_F(ServerTest, MalformedHeadsAreRefusedAtOnce) {
  int calls = 0;
  server_.chain().define("", [&](Request& r, const std::string&) {
    ++calls;
    r.write("[%s][%s]", r.get_var("f").c_str(), r.header("Cookie").c_str());
    return 1;
  });
  start();
  const std::string post = "POST /x HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: application/x-www-form-urlencoded\r\n";
  const std::string get = "GET /x HTTP/1.1\r\nHost: " + host() + "\r\n";
  const std::string next = "GET /next HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n";
  const std::string chunked_body = "3\r\nf=1\r\n0\r\n\r\n";
  struct Case {
    const char* name;
    std::string head;  // without the empty line
    std::string body;
    int status;  // the kit's refusal; 0: the library's (a 4xx)
  } cases[] = {
      {"two Host fields", get + "Host: " + host() + "\r\n", "", 400},
      {"blanks inside the coding's name", post + "Transfer-Encoding:  C h u n k e d \r\n", chunked_body, 501},
      {"an empty coding field and chunked", post + "Transfer-Encoding: \r\nTransfer-Encoding: chunked\r\n",
       chunked_body, 501},
      {"a coding name split over two fields", post + "Transfer-Encoding: chun\r\nTransfer-Encoding: ked\r\n",
       chunked_body, 501},
      {"a length and the chunked coding", post + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n", chunked_body,
       400},
      {"a length with a plus", post + "Content-Length: +3\r\n", "f=1", 0},
      {"a negative length", post + "Content-Length: -1\r\n", "f=1", 0},
      {"a length in hex", post + "Content-Length: 0x10\r\n", "f=1", 0},
      {"an empty length", post + "Content-Length: \r\n", "f=1", 0},
      {"a list of one length", post + "Content-Length: 3, 3\r\n", "f=1", 0},
      {"a length too long for 64 bits", post + "Content-Length: 99999999999999999999\r\n", "f=1", 0},
      {"a valid length after a bad one", post + "Content-Length: 3x\r\nContent-Length: 3\r\n", "f=1", 0},
  };
  // The status lines in what arrived until the server closed.
  const auto answers = [](const std::string& raw) {
    size_t count = 0;
    for (size_t at = raw.find("HTTP/1.1 "); at != std::string::npos; at = raw.find("HTTP/1.1 ", at + 1)) ++count;
    return count;
  };
  const std::string good = get + "Cookie: c=1\r\n\r\n";
  for (const Case& c : cases) {
    for (const bool second : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (second ? " (second request)" : ""));
      const int before = calls;
      const auto asked = std::chrono::steady_clock::now();
      Response r = httptest::send_raw(port_, (second ? good : "") + c.head + "\r\n" + c.body + next);
      // The good request is answered first, then the refusal alone; send_raw has read to the end.
      std::string refusal = r.raw;
      if (second) {
        EXPECT_EQ(r.raw.rfind("HTTP/1.1 200 ", 0), 0u) << r.raw;
        const size_t after = r.raw.find("[][c=1]HTTP/1.1 ");
        ASSERT_NE(after, std::string::npos) << r.raw;
        refusal = r.raw.substr(after + 7);
      }
      if (c.status) {
        EXPECT_EQ(answers(refusal), 1u) << r.raw;
        EXPECT_EQ(refusal.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << r.raw;
      } else {
        EXPECT_EQ(refusal.rfind("HTTP/1.1 4", 0), 0u) << r.raw;
      }
      EXPECT_EQ(r.raw.find("HTTP/1.1 200 ", 1), std::string::npos) << r.raw;  // the next one unanswered
      EXPECT_EQ(calls, before + (second ? 1 : 0));
      EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(20));
    }
  }
  // The coding's name in another case is the chunked coding.
  EXPECT_EQ(httptest::send_raw(port_, post + "Transfer-Encoding: Chunked\r\nConnection: close\r\n\r\n" + chunked_body).body,
            "[1][]");
}

// A client that ends its side before its head is whole is closed at once, not at the inactivity
// time-out (a minute); one that ends its side after a whole request for a page answered on the
// polling thread gets its answer (the library drops the answer of a request handed to a handler
// thread once its client has ended its side). Twenty of each at once.
TEST_F(ServerTest, AHalfClosedConnectionWithAHeadCutShortIsClosedAtOnce) {
  define_page(server_);
  server_.set_lock_free([](const Request& r) { return r.path() == "/free"; });
  start();
  const std::string whole = "GET /free HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  struct Case {
    const char* name;
    std::string sent;
    bool answered;
    std::string before = "";  // a request answered on the connection before `sent` is sent
  } cases[] = {
      {"a request line cut short", "GET / HT", false},
      {"a head without its empty line", whole.substr(0, whole.size() - 2), false},
      {"a field cut short", "GET / HTTP/1.1\r\nHost: 127.", false},
      {"a whole request", whole, true},
      {"a whole form", "POST /free HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\nf=1",
       true},
      {"a form cut short", "POST /free HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 9\r\n\r\nf=1",
       false},
      // A connection kept after an answer is still watched for its client's end.
      {"a head cut short after an answer", "GET / HT", false, whole},
      {"a head cut short after an HTTP/1.0 answer kept alive", "GET / HT", false,
       "GET /free HTTP/1.0\r\nHost: " + host() + "\r\nConnection: Keep-Alive\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> fds;
    for (int i = 0; i < 20; ++i) {
      const int fd = httptest::connect_to(port_);
      ASSERT_GE(fd, 0);
      if (!c.before.empty()) {
        ASSERT_EQ(::send(fd, c.before.data(), c.before.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.before.size()));
        ASSERT_EQ(httptest::read_one(fd).status, 200);
      }
      ASSERT_EQ(::send(fd, c.sent.data(), c.sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.sent.size()));
      ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
      fds.push_back(fd);
    }
    // Every connection to its end, all within a few seconds.
    const std::vector<Response> ends = httptest::read_all_ends(fds, std::chrono::seconds(5));
    size_t open = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
      open += !ends[i].ended;
      EXPECT_EQ(ends[i].status, c.answered ? 200 : 0) << ends[i].raw;
      ::close(fds[i]);
    }
    ASSERT_EQ(open, 0u) << "connections still open 5 s after their clients ended their sides";
  }
}

// A whole request followed by its client's end is answered however long the library takes to
// read it: while its bytes wait unread in the socket (here the only polling thread is held by
// another connection's upload), the connection is not closed as one whose head was cut short.
TEST_F(ServerTest, AHalfClosedRequestTheLibraryHasNotReadYetIsAnswered) {
  Gate gate;
  class HoldingSink : public httpkit::UploadSink {
   public:
    explicit HoldingSink(Gate& gate) : gate_(gate) {}
    void file_begin(Request&, const std::string&, const std::string&) override {}
    void file_data(Request&, const char*, size_t) override { gate_.hold(); }
    void file_end(Request&) override {}
    void finish(Request&, bool) override {}

   private:
    Gate& gate_;
  };
  server_.set_upload_hooks({[](Request&) { return true; },
                            [&](Request&) -> std::unique_ptr<httpkit::UploadSink> { return std::make_unique<HoldingSink>(gate); }});
  define_page(server_);
  server_.set_lock_free([](const Request& r) { return r.path() == "/free"; });
  httpkit::ServerSettings settings;
  settings.poll_threads = 1;
  start(settings);
  const auto passes = deadline_thread_wake_ups;
  const std::string whole = "GET /free HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  // The connection is known to the server (answered once) before its loop is held.
  const int client = httptest::connect_to(port_);
  ASSERT_GE(client, 0);
  ASSERT_EQ(::send(client, whole.data(), whole.size(), MSG_NOSIGNAL), static_cast<ssize_t>(whole.size()));
  ASSERT_EQ(httptest::read_one(client).status, 200);
  const int uploader = httptest::connect_to(port_);
  ASSERT_GE(uploader, 0);
  const std::string upload = "POST /up HTTP/1.1\r\nHost: " + host() +
                             "\r\nContent-Type: multipart/form-data; boundary=XX\r\nContent-Length: 100000\r\n\r\n"
                             "--XX\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n\r\n" +
                             std::string(2000, 'x');
  ASSERT_EQ(::send(uploader, upload.data(), upload.size(), MSG_NOSIGNAL), static_cast<ssize_t>(upload.size()));
  ASSERT_TRUE(gate.reached(1, std::chrono::seconds(5))) << "the upload's sink was not reached";
  ASSERT_EQ(::send(client, whole.data(), whole.size(), MSG_NOSIGNAL), static_cast<ssize_t>(whole.size()));
  ASSERT_EQ(::shutdown(client, SHUT_WR), 0);
  // The deadline thread sees the end and, past its grace for the library to read, looks again
  // a few times; the connection stays open throughout.
  const long before = passes();
  const auto ended = std::chrono::steady_clock::now();
  const auto bound = ended + std::chrono::seconds(5);
  bool open = true;
  while (open && std::chrono::steady_clock::now() < bound) {
    if (passes() - before >= 4 && std::chrono::steady_clock::now() - ended > std::chrono::milliseconds(500)) break;
    pollfd watch{client, POLLIN | POLLRDHUP, 0};
    open = ::poll(&watch, 1, 50) == 0;
  }
  EXPECT_TRUE(open) << "closed while its request waited to be read";
  gate.release();
  const Response answer = httptest::read_one(client);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "page");
  ::close(client);
  ::close(uploader);
}

// A client that ends its side with every request it sent answered is let go at once, also while
// its polling thread is busy with another's page; one of whose next request the library already
// read a byte is kept until that thread has been free since (the library may still make a request
// of what it holds). Both were answered in the turn that took the other page, with no rest between.
TEST_F(ServerTest, AnEndedConnectionIsLetGoWhileItsLoopIsBusyUnlessTheLibraryHoldsSomeOfIt) {
  Gate first, second;
  server_.chain().define("/first", [&](Request& r, const std::string&) {
    first.hold();
    r.write("first");
    return 1;
  });
  server_.chain().define("/second", [&](Request& r, const std::string&) {
    second.hold();
    r.write("second");
    return 1;
  });
  define_page(server_);
  server_.set_lock_free([](const Request&) { return true; });  // every page on the polling thread
  httpkit::ServerSettings settings;
  settings.poll_threads = 1;
  settings.request_deadline_s = 600;
  start(settings);
  const auto passes = deadline_thread_wake_ups;
  const std::string page = "GET /free HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  const std::string form = "POST /free HTTP/1.1\r\nHost: " + host() +
                           "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=1";
  auto send_text = [](int fd, const std::string& text) {
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  };
  // Each known to the server (answered once) before its polling thread is held.
  int holder = -1, answered = -1, holding = -1, busy = -1;
  for (int* fd : {&holder, &answered, &holding, &busy}) {
    *fd = httptest::connect_to(port_);
    ASSERT_GE(*fd, 0);
    ASSERT_TRUE(send_text(*fd, page));
    ASSERT_EQ(httptest::read_one(*fd).body, "page");
  }
  ASSERT_TRUE(send_text(holder, "GET /first HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"));
  ASSERT_TRUE(first.reached(1, std::chrono::seconds(5))) << "the first page did not hold the polling thread";
  // Taken in one turn, in this order, once the first page is let go.
  ASSERT_TRUE(send_text(answered, form));
  ASSERT_TRUE(send_text(holding, page + "G"));
  ASSERT_TRUE(send_text(busy, "GET /second HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"));
  first.release();
  ASSERT_TRUE(second.reached(1, std::chrono::seconds(5))) << "the second page did not hold the polling thread";
  ASSERT_EQ(httptest::read_one(answered).body, "page");
  ASSERT_EQ(httptest::read_one(holding).body, "page");
  ASSERT_EQ(::shutdown(answered, SHUT_WR), 0);
  ASSERT_EQ(::shutdown(holding, SHUT_WR), 0);
  const auto ended = std::chrono::steady_clock::now();
  pollfd let_go{answered, POLLIN | POLLRDHUP, 0};
  EXPECT_EQ(::poll(&let_go, 1, 5000), 1) << "a connection with nothing left of a request kept while another's page is made";
  // The deadline thread looks again a few times past its grace; the one held of stays open.
  const long before = passes();
  bool open = true;
  for (const auto bound = ended + std::chrono::seconds(5); open && std::chrono::steady_clock::now() < bound;) {
    if (passes() - before >= 4 && std::chrono::steady_clock::now() - ended > std::chrono::milliseconds(500)) break;
    pollfd watch{holding, POLLIN | POLLRDHUP, 0};
    open = ::poll(&watch, 1, 50) == 0;
  }
  EXPECT_TRUE(open) << "closed while the library held a byte of its next request and its polling thread was busy";
  second.release();
  EXPECT_EQ(httptest::read_one(busy).body, "second");
  EXPECT_EQ(httptest::read_one(holder).body, "first");
  for (int fd : {holder, answered, holding, busy}) ::close(fd);
}

// A client that sends its request and its end together (a script's whole request, then its end)
// has its connection closed as soon as its answer has gone, with every request before the end
// answered and nothing left unread: within 5 ms of its answer, pages and lock-free files alike,
// one request or two in one write.
TEST_F(ServerTest, AHalfClosedConnectionClosesAtOnceAfterItsLastAnswer) {
  define_page(server_);
  server_.chain().define("/free", [](Request& r, const std::string&) {
    r.write("free");
    return 1;
  });
  server_.set_lock_free([](const Request& r) { return r.path() == "/free"; });
  start();
  const std::string page = "GET / HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  const std::string free = "GET /free HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  struct Case {
    const char* name;
    std::string ask;
    size_t answers;
  } cases[] = {{"a page", page, 1}, {"a lock-free file", free, 1}, {"two in one write", page + free, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> waits;
    for (int round = 0; round < 20; ++round) {
      const int fd = httptest::connect_to(port_);
      ASSERT_GE(fd, 0);
      send_text(fd, c.ask);
      ::shutdown(fd, SHUT_WR);
      // The time between the last answer's last byte and the connection's end.
      std::string raw;
      std::chrono::steady_clock::time_point answered{};
      for (char piece[4096];;) {
        pollfd watch{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&watch, 1, 5000), 1) << "no end within 5 s";
        const ssize_t n = ::recv(fd, piece, sizeof piece, 0);
        if (n <= 0) break;
        raw.append(piece, static_cast<size_t>(n));
        answered = std::chrono::steady_clock::now();
      }
      const auto ended = std::chrono::steady_clock::now();
      ::close(fd);
      size_t count = 0;
      for (size_t at = raw.find("HTTP/1.1 200"); at != std::string::npos; at = raw.find("HTTP/1.1 200", at + 1)) ++count;
      ASSERT_EQ(count, c.answers) << raw;
      waits.push_back(std::chrono::duration<double, std::milli>(ended - answered).count());
    }
    std::sort(waits.begin(), waits.end());
    std::printf("%s: the end %.2f ms after the answer at the median, %.2f ms at most\n", c.name, waits[waits.size() / 2],
                waits.back());
    // (At the median: a loaded machine may hold one round back; the grace of old was 200 ms.)
    EXPECT_LT(waits[waits.size() / 2], 5.0);
    EXPECT_LT(waits.back(), 100.0);
  }
}


// A connection that ends with its answer leaves the deadline thread asleep: its client's end, which
// comes after the answer, wakes nobody (one-request clients would wake it once each).
TEST_F(ServerTest, ConnectionsEndingWithTheirAnswerLeaveTheDeadlineThreadAsleep) {
  define_page(server_);
  server_.set_lock_free([](const Request& r) { return r.path() == "/free"; });
  server_.set_upload_hooks({[](Request&) { return true; }, [](Request&) { return std::unique_ptr<httpkit::UploadSink>(); },
                            [](Request&) { return std::string("no upload here"); }});
  start();
  const auto wake_ups = deadline_thread_wake_ups;
  ASSERT_GE(wake_ups(), 0) << "no deadline thread";
  // An idle connection stays open throughout, so the thread always sleeps until its deadline,
  // which comes before any later connection's: a new connection has no reason to wake it, however
  // slowly the machine runs the connections one after another.
  const int idle = httptest::connect_to(port_);
  ASSERT_GE(idle, 0);
  // A connection the thread has closed since (its head cut short and its client's side ended)
  // leaves it asleep as well.
  {
    const int cut = httptest::connect_to(port_);
    ASSERT_GE(cut, 0);
    const std::string head = "GET / HTTP/1.1\r\nHost: " + host() + "\r\n";
    ASSERT_EQ(::send(cut, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    ::shutdown(cut, SHUT_WR);
    pollfd watch{cut, POLLIN | POLLRDHUP, 0};
    ASSERT_EQ(::poll(&watch, 1, 5000), 1) << "the connection with its head cut short was not closed";
    ::close(cut);
  }
  struct Case {
    const char* name;
    std::string ask;
    int status;
  } cases[] = {
      {"Connection: close", "GET /free HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n", 200},
      {"a page's answer, Connection: close", "GET / HTTP/1.1\r\nHost: " + host() + "\r\nConnection: keep-alive, Close\r\n\r\n",
       200},
      {"HTTP/1.0", "GET /free HTTP/1.0\r\nHost: " + host() + "\r\n\r\n", 200},
      // Of two Connection fields the first counts, as the library reads it.
      {"Connection: close, then another Connection field",
       "GET /free HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\nConnection: keep-alive\r\n\r\n", 200},
      // Refused before its body, which is not read: the connection ends with the answer.
      {"an upload the page reads not",
       "POST /up HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: multipart/form-data; boundary=XX\r\nContent-Length: 100\r\n\r\n",
       400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long before = wake_ups();
    for (int i = 0; i < 100; ++i) {
      const Response r = httptest::send_raw(port_, c.ask);  // to the end of the connection
      ASSERT_EQ(r.status, c.status) << r.raw;
      ASSERT_EQ(r.headers.count("connection") ? r.headers.at("connection") : "", "close") << r.raw;
    }
    // Without the watch taken off, every client's end wakes it: a hundred times.
    EXPECT_LT(wake_ups() - before, 20);
  }
  ::close(idle);
}

// The states of the polling threads ("R", "S"... of /proc), one letter a thread.
std::string polling_thread_states() {
  std::string states;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name != "http-poll") continue;
    std::ifstream stat(task.path() / "stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = line.rfind(')');
    if (end != std::string::npos && end + 2 < line.size()) states += line[end + 2];
  }
  return states;
}

// After connections handed to every loop, answered, kept open and closed, each loop sleeps in
// its wait until something comes: a wake-up left unread or a hand-over looked for in vain would
// keep a loop turning, a core busy on an idle server.
TEST_F(ServerTest, ItsPollingThreadsSleepWhileNothingComes) {
  define_page(server_);
  start();
  std::vector<int> kept;
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(httptest::send_raw(port_, "GET / HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n").status, 200);
    const int fd = httptest::connect_to(port_);
    ASSERT_GE(fd, 0);
    const std::string ask = "GET / HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
    ASSERT_EQ(::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL), static_cast<ssize_t>(ask.size()));
    ASSERT_EQ(httptest::read_one(fd).status, 200);
    kept.push_back(fd);
  }
  // Asleep in a hundred looks in a row, all of them, within the bound; a turning loop is seen
  // running in nearly every look.
  std::string seen;
  int asleep_in_a_row = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (asleep_in_a_row < 100 && std::chrono::steady_clock::now() < until) {
    seen = polling_thread_states();
    const bool asleep = !seen.empty() && seen.find_first_not_of('S') == std::string::npos;
    asleep_in_a_row = asleep ? asleep_in_a_row + 1 : 0;
  }
  EXPECT_EQ(asleep_in_a_row, 100) << "the polling threads did not all sleep while nothing came (last seen: \"" << seen
                                  << "\", one letter a thread)";
  for (int fd : kept) ::close(fd);
}

// A head too large for the library is refused by the library while the client is still sending
// it: the refusal reaches the client all the same, once, before the connection ends.
TEST_F(ServerTest, ARefusalWhileTheClientStillSendsReachesIt) {
  server_.chain().define("", [](Request& r, const std::string&) {
    r.write("page");
    return 1;
  });
  start();
  std::string many = "GET /x HTTP/1.1\r\nHost: " + host() + "\r\n";
  for (int i = 0; i < 20000; ++i) many += "X-Field-" + std::to_string(i) + ": v\r\n";
  const std::string long_target = "GET /" + std::string(70000, 'a') + " HTTP/1.1\r\nHost: " + host() + "\r\n";
  for (const std::string& head : {many, long_target}) {
    SCOPED_TRACE(head.substr(0, 40));
    const Response r = httptest::send_raw(port_, head + "\r\n");
    size_t count = 0;
    for (size_t at = r.raw.find("HTTP/1.1 "); at != std::string::npos; at = r.raw.find("HTTP/1.1 ", at + 1)) ++count;
    EXPECT_EQ(count, 1u) << r.raw.substr(0, 200);
    EXPECT_GE(r.status, 400) << r.raw.substr(0, 200);
    EXPECT_LT(r.status, 500) << r.raw.substr(0, 200);
  }
  EXPECT_EQ(httptest::request(port_, "GET", "/").body, "page");
}

// Every kind of body on a kept-alive connection, sent in one piece or a byte at a time, ends
// where its framing says: the request after it is read as one and answered.
TEST_F(ServerTest, RequestsAfterEveryKindOfBodyAreAnswered) {
  server_.chain().define("", [&](Request& r, const std::string&) {
    r.write("[%s]", r.get_var("f").c_str());
    return 1;
  });
  start();
  // Bodies of a kind the kit does not read (their requests' variables come from the query).
  const auto post = [this](int f) {
    return "POST /x?f=" + std::to_string(f) + " HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: text/plain\r\n";
  };
  // Bodies that hold what looks like a head, or the bytes a head is refused for.
  const std::string length_body = "a\nGET / HTTP/1.1\r\nCookie:\r\n x\r\n";
  const std::string chunk = std::string("GET / HTTP/1.1\r\nX:\r\n a\0", 24);
  char chunk_size[16];
  std::snprintf(chunk_size, sizeof chunk_size, "%zX", chunk.size());
  const std::string requests =
      "\r\n" + post(1) + "Content-Length: " + std::to_string(length_body.size()) + "\r\n\r\n" + length_body + post(2) +
      "Transfer-Encoding: chunked\r\n\r\n4;ext=1\r\nbody\r\n" + chunk_size + "\r\n" + chunk +
      "\r\n0\r\nTrailer: t\r\n\r\n" + post(3) + "Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc" +
      "GET /x?f=4 HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n";
  const std::string expected = "[1][2][3][4]";
  for (const bool bytewise : {false, true}) {
    SCOPED_TRACE(bytewise ? "a byte at a time" : "at once");
    const int fd = httptest::connect_to(port_);
    ASSERT_GE(fd, 0);
    for (size_t at = 0; at < requests.size();) {
      const size_t piece = bytewise ? 1 : requests.size() - at;
      ASSERT_EQ(::send(fd, requests.data() + at, piece, MSG_NOSIGNAL), static_cast<ssize_t>(piece));
      at += piece;
    }
    const Response r = httptest::read_response(fd);
    ::close(fd);
    std::string bodies;
    for (size_t at = r.raw.find("\r\n\r\n"); at != std::string::npos; at = r.raw.find("\r\n\r\n", at + 1)) {
      const size_t end = r.raw.find("HTTP/1.1 ", at);
      bodies += r.raw.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4);
    }
    EXPECT_EQ(bodies, expected) << r.raw;
  }
}

// A client that resets its connection while a file is sent to it (by sendfile, which raises
// SIGPIPE where it is not blocked) ends only that answer: the server answers on, and the request
// the library ended short leaves a trace line that says so.
TEST_F(ServerTest, AClientGoneWhileAFileIsSentEndsOnlyItsAnswerAndIsTraced) {
  TraceFile trace_file("httpkit:2");
  ASSERT_TRUE(trace_file.made());
  char file_path[] = "/tmp/httpkit-file.XXXXXX";
  const int file_fd = ::mkstemp(file_path);
  ASSERT_GE(file_fd, 0);
  ASSERT_EQ(::ftruncate(file_fd, 8 << 20), 0);  // more than the sockets' buffers hold
  ::close(file_fd);
  server_.chain().define("/file", [&](Request& r, const std::string&) {
    r.send_file(::open(file_path, O_RDONLY | O_CLOEXEC), 8 << 20, "application/octet-stream");
    return 1;
  });
  start_big_and_page(16);
  // Clients that take what has come and close: the file's next bytes meet the closed end
  // (EPIPE, and SIGPIPE where it is not blocked).
  for (int i = 0; i < 8; ++i) {
    const int gone = httptest::connect_to(port_);
    ASSERT_GE(gone, 0);
    ASSERT_TRUE(ask(gone, "/file"));
    char piece[65536];
    ASSERT_GT(::recv(gone, piece, sizeof piece, 0), 0);
    while (::recv(gone, piece, sizeof piece, MSG_DONTWAIT) > 0) {
    }
    ::close(gone);
  }
  ASSERT_EQ(httptest::request(port_, "GET", "/").body, "page");
  const int client = httptest::connect_to(port_);
  ASSERT_GE(client, 0);
  ASSERT_TRUE(ask(client, "/file"));
  char byte;
  ASSERT_EQ(::recv(client, &byte, 1, 0), 1);  // its answer has begun
  const linger abort{1, 0};
  ASSERT_EQ(::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
  ::close(client);
  // Requests on the same loop after the reset: the line is there by one of their answers.
  const auto traced = [&] {
    return trace_file.text().find("request GET /file ended by the library before its answer was sent") !=
           std::string::npos;
  };
  bool seen = false;
  for (int i = 0; i < 50 && !seen; ++i) {
    ASSERT_EQ(httptest::request(port_, "GET", "/").body, "page");
    seen = traced();
  }
  ::unlink(file_path);
  EXPECT_TRUE(seen) << "no trace line for the request its client reset";
}

// At the limit with both kinds at once, a browser's kept-alive connection idle between requests
// makes room, never a connection whose client leaves its answer unread: that one holds work until
// its answer has left. The trace names the kind that went.
TEST_F(ServerTest, AtTheLimitAnIdleConnectionGoesNotAnUnreadOne) {
  TraceFile trace_file("httpkit:2");
  ASSERT_TRUE(trace_file.made());
  start_big_and_page(4);
  // The browser's connection, answered once and idle since; then three that do not read yet.
  const int browser = httptest::connect_to(port_);
  ASSERT_TRUE(ask(browser, "/"));
  ASSERT_EQ(httptest::read_one(browser).body, "page");
  std::vector<int> unread;
  for (int i = 0; i < 3; ++i) {
    unread.push_back(httptest::connect_to(port_));
    ASSERT_TRUE(ask(unread.back(), "/big"));
    char byte;
    ASSERT_EQ(::recv(unread.back(), &byte, 1, MSG_PEEK), 1);  // its answer has begun
  }
  const int fifth = httptest::connect_to(port_);
  ASSERT_TRUE(ask(fifth, "/"));
  EXPECT_EQ(httptest::read_one(fifth).body, "page");
  EXPECT_TRUE(closed(browser));
  for (int fd : unread) EXPECT_EQ(httptest::read_one(fd).body.size(), big_.size()) << "an answer not taken yet was cut";
  trace_file.stop();
  const std::string trace = trace_file.text();
  EXPECT_NE(trace.find("connection limit reached, an idle connection closed"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("unread connection closed"), std::string::npos) << trace;
  for (int fd : unread) ::close(fd);
  ::close(browser);
  ::close(fifth);
}

// A client that sends a whole form and ends its side while the form's page is still being made
// gets its answer, however long the page takes. Another connection that ends its side after it
// is closed by the server: by then the form's connection has been looked at as long.
TEST_F(ServerTest, AWholeFormWhoseClientEndsItsSideIsAnsweredWhenItsPageIsSlow) {
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  server_.chain().define("/free", [&](Request& r, const std::string&) {
    entered.set_value();
    released.wait();
    r.write("[%s]", r.get_var("f").c_str());
    return 1;
  });
  define_page(server_);
  server_.set_lock_free([](const Request& r) { return r.path() == "/free"; });
  httpkit::ServerSettings settings;
  settings.poll_threads = 1;  // the form's page holds the only polling thread
  start(settings);
  // A kept-alive connection, answered once and idle since.
  const int other = httptest::connect_to(port_);
  ASSERT_GE(other, 0);
  ASSERT_TRUE(ask(other, "/"));
  ASSERT_EQ(httptest::read_one(other).body, "page");

  const int form = httptest::connect_to(port_);
  ASSERT_GE(form, 0);
  const std::string sent = "POST /free HTTP/1.1\r\nHost: " + host() +
                           "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\nf=1";
  ASSERT_EQ(::send(form, sent.data(), sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(sent.size()));
  // The whole body has been read.
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the page was never called";
  ASSERT_EQ(::shutdown(form, SHUT_WR), 0);
  ASSERT_EQ(::shutdown(other, SHUT_WR), 0);
  // The idle connection is closed for its client's end (a moment after it).
  const Response idle = httptest::read_all_ends({other}, std::chrono::seconds(5)).front();
  EXPECT_TRUE(idle.ended) << "the idle connection still open 5 s after its client ended its side";
  EXPECT_EQ(idle.raw, "");
  release.set_value();
  const Response r = httptest::read_response(form);
  EXPECT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body, "[1]");
  ::close(other);
  ::close(form);
}

// A client that asks for a long answer and ends its side while the answer is still being sent
// gets the whole answer, however long the sending takes. Here the sending stands while a page
// holds the only polling thread, until an idle connection that ended its side after it has been
// closed by the server: by then the answer's connection has been looked at as long.
TEST_F(ServerTest, ALongAnswerWhoseClientEndsItsSideIsSentWhole) {
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  server_.chain().define("/big", [this](Request& r, const std::string&) {
    r.write_block(big_.data(), big_.size());
    return 1;
  });
  server_.chain().define("/free", [&](Request& r, const std::string&) {
    entered.set_value();
    released.wait();
    r.write("free");
    return 1;
  });
  define_page(server_);
  server_.set_lock_free([](const Request& r) { return r.path() == "/free"; });
  httpkit::ServerSettings settings;
  settings.poll_threads = 1;
  start(settings);
  const int other = httptest::connect_to(port_);
  ASSERT_GE(other, 0);
  ASSERT_TRUE(ask(other, "/"));
  ASSERT_EQ(httptest::read_one(other).body, "page");

  const int slow = httptest::connect_to(port_);
  ASSERT_GE(slow, 0);
  ASSERT_TRUE(ask(slow, "/big"));
  pollfd begun{slow, POLLIN, 0};
  ASSERT_EQ(::poll(&begun, 1, 10000), 1);  // the answer is being sent
  const int holding = httptest::connect_to(port_);
  ASSERT_GE(holding, 0);
  ASSERT_TRUE(ask(holding, "/free"));
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the page was never called";
  ASSERT_EQ(::shutdown(slow, SHUT_WR), 0);
  ASSERT_EQ(::shutdown(other, SHUT_WR), 0);
  const Response idle = httptest::read_all_ends({other}, std::chrono::seconds(5)).front();
  EXPECT_TRUE(idle.ended) << "the idle connection still open 5 s after its client ended its side";
  EXPECT_EQ(idle.raw, "");
  release.set_value();
  const Response r = httptest::read_response(slow);
  EXPECT_EQ(r.status, 200) << r.raw.substr(0, 200);
  EXPECT_EQ(r.body.size(), big_.size());
  EXPECT_EQ(httptest::read_one(holding).body, "free");
  ::close(other);
  ::close(slow);
  ::close(holding);
}

// While the connections handed over fill the room (each with a request in a handler's hands), a
// burst of newcomers with their requests waits, none turned away: up to 32 accepted, the rest in
// the listening socket's queue (a client that has left goes from the line); once the requests
// are answered every newcomer is served.
TEST_F(ServerTest, ABurstPastTheRoomWaitsForRoomAndIsServed) {
  // The handlers are let go however the test ends, so that a failure does not hold the server.
  Gate gate;
  server_.chain().define("/wait", [&](Request& r, const std::string&) {
    httpkit::WaitingOutside outside;
    gate.hold();
    r.write("waited");
    return 1;
  });
  define_page(server_);
  httpkit::ServerSettings settings;
  settings.max_connections = 4;  // 4 and a slack of 16 handed over at most
  settings.poll_threads = 1;
  settings.connection_timeout_s = 20;  // how long a newcomer waits for room at most
  settings.request_deadline_s = 600;
  start(settings);
  const std::string waiting_request = "GET /wait HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n";
  const std::string page_request = "GET / HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n";
  auto send_text = [](int fd, const std::string& text) {
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  };
  // One at a time, each in its handler before the next connects (a connection whose request is
  // in a handler's hands is never closed for room).
  std::vector<int> held;
  for (int i = 1; i <= 20; ++i) {
    held.push_back(httptest::connect_to(port_));
    ASSERT_TRUE(send_text(held.back(), waiting_request));
    ASSERT_TRUE(gate.reached(i, std::chrono::seconds(5))) << "held request " << i << " did not reach its handler";
  }
  std::vector<int> newcomers;
  for (int i = 0; i < 48; ++i) {
    newcomers.push_back(httptest::connect_to(port_));
    ASSERT_TRUE(send_text(newcomers.back(), page_request));
  }
  // None is turned away while the room is full (a while: the accept thread looks every few ms).
  pollfd first{newcomers[0], POLLIN | POLLRDHUP, 0};
  EXPECT_EQ(::poll(&first, 1, 300), 0) << "the newcomer waiting longest was turned away";
  for (size_t i = 1; i < newcomers.size(); ++i) {
    pollfd watch{newcomers[i], POLLIN | POLLRDHUP, 0};
    EXPECT_EQ(::poll(&watch, 1, 0), 0) << "newcomer " << i;
  }
  // A client that leaves (reset) frees its place; the others keep waiting.
  const linger reset{1, 0};
  ::setsockopt(newcomers[11], SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(newcomers[11]);
  newcomers.erase(newcomers.begin() + 11);
  gate.release();
  // Once the requests in the handlers' hands are answered, every newcomer is.
  for (const Response& r : httptest::read_all_ends(held, std::chrono::seconds(10))) EXPECT_EQ(r.body, "waited");
  size_t served = 0;
  for (const Response& r : httptest::read_all_ends(newcomers, std::chrono::seconds(10))) served += r.body == "page";
  EXPECT_EQ(served, newcomers.size()) << "newcomers of the burst turned away";
  EXPECT_EQ(httptest::request(port_, "GET", "/").body, "page");
  for (int fd : held) ::close(fd);
  for (int fd : newcomers) ::close(fd);
}

// Out of descriptors with no spare one left to shed the newcomer by, the server tries again
// every few milliseconds (and does not spin); once descriptors are back the waiting client is
// served, and the accept thread goes back to waiting for the next connection without a time-out
// (it does not wake a hundred times a second from then on). Its wait is read from the kernel:
// the poll the thread is blocked in, with its descriptors and its time-out.
TEST_F(ServerTest, OutOfDescriptorsTheClientIsServedOnceTheyAreBackAndTheServerSleepsAgain) {
#ifndef SYS_poll
  GTEST_SKIP() << "the accept thread's wait is read as a poll system call";
#else
  serve_page();
  // The accept thread, found waiting in its poll on three descriptors (its stop pipe, the
  // room's event and the listening socket); its call is read through a descriptor opened now,
  // before the descriptors run out.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto wait_until = [&](const std::function<bool()>& ready) {
    while (!ready() && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
    return ready();
  };
  auto in_poll = [&](const std::vector<std::string>& call) {
    return call.size() > 3 && call[0] == std::to_string(SYS_poll) && call[2] == "0x3";
  };
  int accept_thread = -1;
  wait_until([&] {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      const int fd = ::open((task.path() / "syscall").c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0 && in_poll(call_of(fd))) return (accept_thread = fd) >= 0;
      if (fd >= 0) ::close(fd);
    }
    return false;
  });
  if (accept_thread < 0) GTEST_SKIP() << "no thread's system call can be read";
  // The descriptors and the time-out of the poll the accept thread is blocked in; none while
  // it runs.
  using Wait = std::pair<std::string, int>;
  auto accept_wait = [&]() -> std::optional<Wait> {
    const std::vector<std::string> call = call_of(accept_thread);
    if (call.size() < 4 || call[0] != std::to_string(SYS_poll)) return std::nullopt;
    return Wait(call[2], static_cast<int>(static_cast<uint32_t>(std::stoul(call[3], nullptr, 16))));
  };
  const Wait idle("0x3", -1), retry("0x2", 10);
  EXPECT_EQ(accept_wait(), idle) << "before";
  // Every other thread of the server has begun and waits, so that none starts while the
  // descriptors are out (a thread's first steps under the sanitizers take two).
  ASSERT_TRUE(wait_until(others_asleep)) << "a thread of the server never waits";

  int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  timeval timeout{10, 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in peer = loopback(port_);
  // No descriptor free below the limit: the spare one (above it) cannot be opened again either.
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  const int lowest_free = ::fcntl(client, F_DUPFD_CLOEXEC, 0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit low = files;
  low.rlim_cur = static_cast<rlim_t>(std::min(lowest_free, 3));
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
  // It tries again every few milliseconds, its wait not ended by the socket it cannot take from.
  const bool retrying = connected && wait_until([&] { return accept_wait() == retry; });
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
  ASSERT_TRUE(connected);
  EXPECT_TRUE(retrying) << "the server tries again while out of descriptors";

  ASSERT_TRUE(ask(client, "/"));
  const Response answer = httptest::read_one(client);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "page");
  ASSERT_TRUE(wait_until([&] { return accept_wait().has_value(); }));
  EXPECT_EQ(accept_wait(), idle) << "after";
  ::close(client);
  ::close(accept_thread);
#endif
}

// At the descriptor limit a newcomer is taken and closed at once, so that it learns at once: in
// every such episode, not the first alone, and no other descriptor of the process goes for it (a
// connection held open is served after each, and what else the process holds stays open). Another
// thread opening files all the while takes any descriptor freed for a moment: the server's spare
// is there at every episode all the same, and each episode's trace line is written.
TEST_F(ServerTest, AtTheDescriptorLimitEveryNewcomerIsClosedAtOnceAndNothingElse) {
#ifndef SYS_poll
  GTEST_SKIP() << "the accept thread's wait is read as a poll system call";
#else
  TraceFile trace_file("httpkit:1");
  ASSERT_TRUE(trace_file.made());
  // The other thread opens and closes a file as fast as it can while `opening`, else waits.
  std::mutex lock;
  std::condition_variable changed;
  bool opening = false, over = false;
  std::thread opener([&] {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      changed.wait(hold, [&] { return opening || over; });
      if (over) return;
      hold.unlock();
      for (int i = 0; i < 1000; ++i) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
      }
      hold.lock();
    }
  });
  auto open_files = [&](bool on) {
    {
      std::lock_guard<std::mutex> hold(lock);
      opening = on;
    }
    changed.notify_all();
  };
  struct Stop {
    std::function<void()> stop;
    ~Stop() { stop(); }
  } stop_opener{[&] {
    {
      std::lock_guard<std::mutex> hold(lock);
      over = true;
    }
    changed.notify_all();
    opener.join();
    trace_file.stop();
  }};
  serve_page();
  int accept_thread = -1;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "http-accept")
      accept_thread = ::open((task.path() / "syscall").c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (accept_thread < 0 || call_of(accept_thread).empty()) GTEST_SKIP() << "no thread's system call can be read";
  // The accept thread waits for the next connection (its poll on its stop pipe, the room's event
  // and the listening socket), and every other thread waits too: none starts while the
  // descriptors are out (a thread's first steps under the sanitizers take two).
  auto all_waiting = [&] {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      const std::vector<std::string> call = call_of(accept_thread);
      if (call.size() > 3 && call[0] == std::to_string(SYS_poll) && call[2] == "0x3" && others_asleep()) return true;
      if (std::chrono::steady_clock::now() > bound) return false;
      std::this_thread::yield();
    }
  };
  sockaddr_in peer = loopback(port_);
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  std::vector<int> held;
  for (int episode = 1; episode <= 3; ++episode) {
    SCOPED_TRACE("episode " + std::to_string(episode));
    ASSERT_TRUE(all_waiting()) << "the server never waits";
    // Every descriptor below the highest in use is taken, the newcomer's socket is the highest,
    // and the limit is just above it: none is free below the limit but what the server frees.
    int highest = -1;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
      taken.push_back(fd);
      if (fd >= highest) break;
    }
    const int newcomer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(newcomer, 0);
    rlimit low = files;
    low.rlim_cur = static_cast<rlim_t>(newcomer + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    open_files(true);
    const bool connected = ::connect(newcomer, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
    pollfd watch{newcomer, POLLIN | POLLRDHUP, 0};
    const bool ended = connected && ::poll(&watch, 1, 20000) == 1;
    open_files(false);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
    ASSERT_TRUE(connected);
    EXPECT_TRUE(ended) << "the newcomer learns at once";
    char byte;
    errno = 0;
    const ssize_t got = ::recv(newcomer, &byte, 1, MSG_DONTWAIT);
    EXPECT_TRUE(got == 0 || errno == ECONNRESET) << got << " " << std::strerror(errno);
    EXPECT_TRUE(all_waiting()) << "the server never waits again";
    for (int fd : taken) EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "descriptor " << fd << " was closed";
    for (int fd : taken) ::close(fd);
    ::close(newcomer);
    // The connections held from the episodes before are the clients' still, and served; one more
    // is held for the next.
    for (int fd : held) {
      ASSERT_TRUE(ask(fd, "/")) << std::strerror(errno);
      EXPECT_EQ(httptest::read_one(fd).body, "page");
    }
    held.push_back(httptest::connect_to(port_));
    ASSERT_TRUE(ask(held.back(), "/"));
    EXPECT_EQ(httptest::read_one(held.back()).body, "page");
  }
  for (int fd : held) ::close(fd);
  ::close(accept_thread);
  std::istringstream in(trace_file.text());
  size_t lines = 0;
  for (std::string line; std::getline(in, line);) lines += line.find("out of descriptors") != std::string::npos;
  EXPECT_EQ(lines, 3u) << "a trace line for each episode";
#endif
}

// What the library accepts that a strict reader would refuse, and what becomes of the request
// after each on the same connection: the kit refuses what could be read two ways (and closes
// the connection), the others are read as the README says and the next request is answered.
TEST_F(ServerTest, QuirksOfAHeadAndTheRequestAfterThem) {
  server_.chain().define("", [&](Request& r, const std::string&) {
    r.write("[%s][%s][%s]", r.path().c_str(), r.header("X-A").c_str(), r.get_var("f").c_str());
    return 1;
  });
  start();
  const std::string host_line = "Host: " + host() + "\r\n";
  const std::string get = "GET /x HTTP/1.1\r\n" + host_line;
  const std::string post = "POST /x HTTP/1.1\r\n" + host_line + "Content-Type: application/x-www-form-urlencoded\r\n";
  const std::string next = "GET /next HTTP/1.1\r\n" + host_line + "Connection: close\r\n\r\n";
  struct Case {
    const char* name;
    std::string request;
    std::string answer;  // its status line's start, or the page it gets
    bool next_answered;  // a refusal at the head closes the connection
  } cases[] = {
      {"a bare CR inside a field value", get + "X-A: a\rb\r\n\r\n", "HTTP/1.1 400 ", false},
      {"an expectation other than 100-continue", post + "Expect: 200-ok\r\nContent-Length: 3\r\n\r\nf=1",
       "HTTP/1.1 417 ", false},
      {"two spaces before the version (a blank in the target)", "GET /x  HTTP/1.1\r\n" + host_line + "\r\n",
       "HTTP/1.1 400 ", false},
      {"two spaces before the target", "GET  /x HTTP/1.1\r\n" + host_line + "\r\n", "[/x][][]", true},
      {"a chunk-size line ended by a bare LF", post + "Transfer-Encoding: chunked\r\n\r\n3\nf=1\r\n0\r\n\r\n",
       "[/x][][1]", true},
      {"an obs-fold line", get + "X-A: a\r\n b\r\n\r\n", "HTTP/1.1 400 ", false},
      {"a bare LF after a chunk's data", post + "Transfer-Encoding: chunked\r\n\r\n3\r\nf=1\n0\r\n\r\n",
       "[/x][][1]", true},
      {"a NUL in a field value", get + std::string("X-A: a\0b\r\n\r\n", 12), "HTTP/1.1 400 ", false},
      {"a NUL in the target", std::string("GET /x\0y HTTP/1.1\r\n", 19) + host_line + "\r\n", "[/x][][]", true},
      {"a NUL in a field name", get + std::string("X-\0A: a\r\n\r\n", 11), "HTTP/1.1 400 ", false},
      {"the expected continue", post + "Expect: 100-continue\r\nContent-Length: 3\r\n\r\nf=1", "[/x][][1]", true},
      // The first Expect field is the one taken, as the library takes it (it sends the continue).
      {"the expected continue and another expectation after it",
       post + "Expect: 100-continue\r\nExpect: 200-ok\r\nContent-Length: 3\r\n\r\nf=1", "[/x][][1]", true},
      {"another expectation and the expected continue after it",
       post + "Expect: 200-ok\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\nf=1", "HTTP/1.1 417 ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Response r = httptest::send_raw(port_, c.request + next);
    const std::string go_on = "HTTP/1.1 100 Continue\r\n\r\n";
    if (r.raw.rfind(go_on, 0) == 0) r.raw.erase(0, go_on.size());
    if (c.answer[0] == '[') {
      EXPECT_EQ(r.raw.rfind("HTTP/1.1 200 ", 0), 0u) << r.raw;
      EXPECT_NE(r.raw.find("\r\n\r\n" + c.answer + "HTTP/1.1 "), std::string::npos) << r.raw;
    } else {
      EXPECT_EQ(r.raw.rfind(c.answer, 0), 0u) << r.raw;
    }
    EXPECT_EQ(r.raw.find("[/next][][]") != std::string::npos, c.next_answered) << r.raw;
  }
}

namespace {

// A connection to 127.0.0.1:`port` whose receive buffer (`buffer` asked) is far smaller than the
// answers of the tests below: its client's kernel takes a little of one, and the rest waits in
// the server's.
int reading_little(unsigned port, int buffer = 64 * 1024) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  const sockaddr_in to = loopback(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The queues of the server's end of the client's connection `fd`, as the kernel lists them: the
// bytes it has still to send and those it has not read, and its state (-1 each when it is not
// listed; 1 is established).
struct Queues {
  long sending = -1, unread = -1;
  int state = -1;
};
Queues server_queues(unsigned port, int fd) {
  sockaddr_in mine{};
  socklen_t length = sizeof mine;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &length);
  char local[8], remote[8];
  std::snprintf(local, sizeof local, ":%04X", port);
  std::snprintf(remote, sizeof remote, ":%04X", ntohs(mine.sin_port));
  std::ifstream table("/proc/net/tcp");
  for (std::string line; std::getline(table, line);) {
    std::istringstream words(line);
    std::string slot, ours, theirs, state, queues;
    words >> slot >> ours >> theirs >> state >> queues;
    if (ours.size() > 5 && theirs.size() > 5 && ours.substr(ours.size() - 5) == local &&
        theirs.substr(theirs.size() - 5) == remote) {
      const size_t colon = queues.find(':');
      return Queues{std::stol(queues.substr(0, colon), nullptr, 16), std::stol(queues.substr(colon + 1), nullptr, 16),
                    static_cast<int>(std::stol(state, nullptr, 16))};
    }
  }
  return Queues{};
}

// Whether `holds` comes true within ten seconds.
bool within_10s(const std::function<bool()>& holds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    ::poll(nullptr, 0, 1);
  }
  return true;
}

// Whether the server has handed an answer of `bytes` or more to the kernel whole, its client
// `fd` reading nothing: what the client's kernel holds of it and what the server's still has to
// send make it up.
bool answer_in_kernel(unsigned port, int fd, size_t bytes) {
  return within_10s([&] {
    int queued = 0;
    const long sending = server_queues(port, fd).sending;
    return ::ioctl(fd, FIONREAD, &queued) == 0 && sending >= 0 && size_t(queued) + size_t(sending) >= bytes;
  });
}

// Reads `count` answers pipelined on `fd` (each its head and Content-Length bytes), after `raw`
// already read of them, waiting up to ten seconds for each piece; fewer when the connection ends
// or nothing more comes.
std::vector<Response> read_answers(int fd, size_t count, std::string raw = {}) {
  std::vector<Response> answers;
  std::vector<char> buffer(1 << 16);
  while (answers.size() < count) {
    if (const size_t head_end = raw.find("\r\n\r\n"); head_end != std::string::npos) {
      Response r;
      r.status = std::atoi(raw.c_str() + raw.find(' ') + 1);
      for (size_t line = raw.find("\r\n") + 2; line < head_end;) {
        const size_t next = raw.find("\r\n", line);
        const std::string field = raw.substr(line, next - line);
        std::string name = field.substr(0, field.find(':'));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t value = field.find_first_not_of(' ', name.size() + 1);
        r.headers[name] = value == std::string::npos ? "" : field.substr(value);
        line = next + 2;
      }
      const size_t end = head_end + 4 + std::strtoul(r.headers["content-length"].c_str(), nullptr, 10);
      if (raw.size() >= end) {
        r.raw = raw.substr(0, end);
        r.body = raw.substr(head_end + 4, end - head_end - 4);
        raw.erase(0, end);
        answers.push_back(std::move(r));
        continue;
      }
    }
    pollfd watch{fd, POLLIN, 0};
    if (::poll(&watch, 1, 10000) != 1) break;
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    raw.append(buffer.data(), static_cast<size_t>(n));
  }
  return answers;
}

}  // namespace

// Requests pipelined behind an answer their client does not take yet, from a client whose
// receive buffer is far smaller than that answer (the server's kernel takes it whole, the
// client's a little of it): "/mid" answers it, "/" counts the pages it answers.
class HeldBehindTest : public ServerTest {
 protected:
  void SetUp() override {
    server_.chain().define("/mid", [this](Request& r, const std::string&) {
      r.write_block(mid_.data(), mid_.size());
      return 1;
    });
    server_.chain().define("/", [this](Request& r, const std::string&) {
      ++pages_;
      r.write("page");
      return 1;
    });
    // (Asked of each request as it comes whole, on its polling thread.)
    server_.set_lock_free([this](const Request& r) {
      if (r.path() == "/") page_whole_ = true;
      return false;
    });
  }
  std::string ask_text(const char* target) const {
    return std::string("GET ") + target + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  }
  // "/mid" asked and "/" behind it in one write on a connection that reads nothing yet; the
  // server holds "/" whole (and the answer before it is in the kernel).
  void ask_behind_unread(int& fd, int buffer = 64 * 1024) {
    fd = reading_little(port_, buffer);
    ASSERT_GE(fd, 0);
    send_text(fd, ask_text("/mid") + ask_text("/"));
    ASSERT_TRUE(answer_in_kernel(port_, fd, mid_.size())) << "the answer did not reach the kernel whole";
    ASSERT_TRUE(within_10s([this] { return page_whole_.load(); })) << "the request behind it never came whole";
  }

  const std::string mid_ = std::string(512 << 10, 'm');
  std::atomic<int> pages_{0};
  std::atomic<bool> page_whole_{false};
};

// The request behind is not carried out while its client leaves the answer before it unread;
// once the client takes that answer, it is answered at once by the handler thread that went to
// sleep meanwhile.
TEST_F(HeldBehindTest, ARequestHeldBehindAnUnreadAnswerIsAnsweredOnceTheClientTakesIt) {
  httpkit::ServerSettings settings;
  settings.poll_threads = 1;
  start(settings);
  int fd = -1;
  ASSERT_NO_FATAL_FAILURE(ask_behind_unread(fd));
  EXPECT_EQ(pages_, 0) << "the request behind the unread answer was carried out";
  const auto reading = std::chrono::steady_clock::now();
  const std::vector<Response> answers = read_answers(fd, 2);
  ASSERT_EQ(answers.size(), 2u) << "the request behind was never answered";
  EXPECT_EQ(answers[0].body, mid_);
  EXPECT_EQ(answers[1].body, "page");
  EXPECT_LT(std::chrono::steady_clock::now() - reading, std::chrono::seconds(5));
  ::close(fd);
}

// At the server's close the request held behind is answered 503 and not carried out; its answer
// says the connection ends, and the connection ends after it: the client reads the answer before
// it whole, then the refusal, then the end.
TEST_F(HeldBehindTest, ARequestHeldBehindAnUnreadAnswerAtTheCloseIsRefusedAndTheConnectionEnds) {
  httpkit::ServerSettings settings;
  settings.poll_threads = 1;
  start(settings);
  int fd = -1;
  ASSERT_NO_FATAL_FAILURE(ask_behind_unread(fd));
  serving_.stop();
  const std::vector<Response> answers = read_answers(fd, 2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].body, mid_);
  EXPECT_EQ(answers[1].status, 503);
  EXPECT_EQ(answers[1].headers.count("connection") ? answers[1].headers.at("connection") : "", "close");
  EXPECT_TRUE(closed(fd)) << "the connection was kept after the refusal";
  EXPECT_EQ(pages_, 0) << "the request refused at the close was carried out";
  ::close(fd);
}

// Past the limit a connection whose client has not taken its answer yet holds work and stays;
// once its client has taken it, it is idle and goes for room within moments (the room is looked
// at again while the server is past it), not at its inactivity time-out. The request begun on
// the newcomer let in beside it is answered.
TEST_F(HeldBehindTest, PastTheLimitAnAnswerTakenLateMakesRoomOnceTaken) {
  httpkit::ServerSettings settings;
  settings.max_connections = 1;
  settings.poll_threads = 1;
  settings.connection_timeout_s = 60;
  start(settings);
  const int slow = reading_little(port_);
  ASSERT_GE(slow, 0);
  send_text(slow, ask_text("/mid"));
  ASSERT_TRUE(answer_in_kernel(port_, slow, mid_.size())) << "the answer did not reach the kernel whole";
  // The newcomer begins a request, which the server takes: it is past the limit now.
  const int begun = httptest::connect_to(port_);
  ASSERT_GE(begun, 0);
  const std::string head = ask_text("/");
  send_text(begun, head.substr(0, head.size() - 2));
  ASSERT_TRUE(within_10s([&] { return server_queues(port_, begun).unread == 0; })) << "the newcomer was not taken in";
  const std::vector<Response> answers = read_answers(slow, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].body, mid_);
  EXPECT_TRUE(closed(slow)) << "the connection idle past the limit was kept";
  send_text(begun, "\r\n");
  EXPECT_EQ(httptest::read_one(begun).body, "page");
  ::close(slow);
  ::close(begun);
}

// The time-out of a request held behind counts from its client's latest progress. Of two such
// requests held at once, the one whose client takes the answer before it slowly but steadily (a
// little every 300 ms, for more than twice the time-out) is answered once its client has all of
// that answer; the one whose client reads nothing has its connection ended at the time-out, not
// before, and is not carried out: its client reads the answer before it whole, then the end.
TEST_F(HeldBehindTest, AHeldRequestWaitsWhileItsClientTakesTheAnswerAndGoesAtTheTimeOutWhenItStops) {
  using Clock = std::chrono::steady_clock;
  httpkit::ServerSettings settings;
  settings.poll_threads = 1;
  // Two seconds: a steady client's 300 ms steps keep well inside it on a loaded machine.
  settings.connection_timeout_s = 2;
  start(settings);
  const auto timeout = std::chrono::milliseconds(1000 * settings.connection_timeout_s);
  int steady = -1, stopped = -1;
  ASSERT_NO_FATAL_FAILURE(ask_behind_unread(steady, 16 * 1024));
  page_whole_ = false;
  // The stopped client's time-out starts no sooner than its request is sent.
  const auto sent = Clock::now();
  ASSERT_NO_FATAL_FAILURE(ask_behind_unread(stopped));
  const auto held = Clock::now();

  // The steady client's pace is real time: the time-out is counted in whole seconds.
  std::string taken;
  std::optional<Clock::duration> stopped_ended;
  const size_t answer_bytes = mid_.size() + 64;  // its head is shorter than that
  std::vector<char> buffer(mid_.size());
  for (auto step = held; taken.size() < answer_bytes && Clock::now() - held < 5 * timeout / 2;) {
    step += std::chrono::milliseconds(300);
    while (Clock::now() < step) {
      if (!stopped_ended && server_queues(port_, stopped).state != 1) stopped_ended = Clock::now() - sent;
      ::poll(nullptr, 0, 1);
    }
    const ssize_t n = ::recv(steady, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n == 0) break;
    if (n > 0) taken.append(buffer.data(), static_cast<size_t>(n));
  }
  EXPECT_GT(Clock::now() - held, 2 * timeout) << "the steady client took its answer in less than twice the time-out, "
                                              << taken.size() << " bytes: the test shows nothing";
  const std::vector<Response> answers = read_answers(steady, 2, taken);
  ASSERT_GE(answers.size(), 1u);
  EXPECT_EQ(answers[0].body.size(), mid_.size());
  ASSERT_EQ(answers.size(), 2u) << "the request of a client taking the answer before it steadily was dropped at the "
                                   "time-out";
  EXPECT_EQ(answers[1].body, "page");

  if (!stopped_ended) {
    ASSERT_TRUE(within_10s([&] { return server_queues(port_, stopped).state != 1; }))
        << "the connection of a client that reads nothing was kept past its time-out";
    stopped_ended = Clock::now() - sent;
  }
  EXPECT_GE(*stopped_ended, timeout - std::chrono::milliseconds(100)) << "the client that reads nothing was cut early";
  const std::vector<Response> left = read_answers(stopped, 2);
  ASSERT_EQ(left.size(), 1u) << "the request of a client that read nothing was answered";
  EXPECT_EQ(left[0].body, mid_);
  EXPECT_TRUE(closed(stopped));
  EXPECT_EQ(pages_, 1) << "the held requests carried out are not the steady client's alone";
  ::close(steady);
  ::close(stopped);
}

// The CPU time (ns) the server's deadline thread has used so far, or -1 when there is none.
long long deadline_thread_cpu_ns() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name != "http-deadlines") continue;
    // The thread's own CPU clock, as the kernel numbers a thread's clock by its id.
    const unsigned tid = static_cast<unsigned>(std::stoul(task.path().filename().string()));
    const clockid_t clock = static_cast<clockid_t>((~tid << 3) | 6);
    timespec used{};
    if (::clock_gettime(clock, &used) != 0) return -1;
    return static_cast<long long>(used.tv_sec) * 1'000'000'000 + used.tv_nsec;
  }
  return -1;
}

// How often the threads of the process that are not the server's named ones (its handler threads
// and the test's) have gone to sleep so far.
long unnamed_thread_sleeps() {
  long sleeps = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name.rfind("http-", 0) == 0) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sleeps += std::stol(line.substr(24));
  }
  return sleeps;
}

// While a request is held back, the deadline thread looks at it alone every few milliseconds,
// not with a pass over every connection: thousands held open beside it cost that thread next to
// nothing while the request waits (a pass a look would cost it milliseconds each second), and a
// look that lets nothing go wakes no idle handler thread.
TEST_F(HeldBehindTest, ARequestHeldBackCostsNoPassOverEveryConnectionAtEachLook) {
  constexpr int kOpen = 3000;
  ASSERT_TRUE(httptest::raise_descriptor_limit(2 * kOpen + 512)) << "the descriptor limit cannot be raised";
  httpkit::ServerSettings settings;
  settings.poll_threads = 1;
  start(settings);
  std::vector<int> open;
  for (int i = 0; i < kOpen; ++i) {
    open.push_back(httptest::connect_to(port_));
    ASSERT_GE(open.back(), 0) << i;
  }
  int fd = -1;
  ASSERT_NO_FATAL_FAILURE(ask_behind_unread(fd));
  const long long before = deadline_thread_cpu_ns();
  ASSERT_GE(before, 0) << "no deadline thread";
  const long sleeps_before = unnamed_thread_sleeps();
  ::poll(nullptr, 0, 1000);  // a second held back
  const long long used = deadline_thread_cpu_ns() - before;
  const long handler_wakes = unnamed_thread_sleeps() - sleeps_before;
  std::printf(
      "the deadline thread used %.2f ms in a second of a request held back beside %d connections; the "
      "other threads slept %ld times\n",
      used / 1e6, kOpen, handler_wakes);
  EXPECT_LT(used, 10'000'000) << "ns of the deadline thread's CPU time";
  // (A look every 10 ms: a hundred a second for each idle handler thread, were they woken.)
  EXPECT_LT(handler_wakes, 30) << "the handler threads were woken while nothing was let go";
  const std::vector<Response> answers = read_answers(fd, 2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].body, "page");
  ::close(fd);
  for (int one : open) ::close(one);
}
