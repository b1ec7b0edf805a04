// A whole request followed by the client's end of its sending side (as `nc -N` and many scripts
// do) is answered whole on every kind of page: a static file, the login form (both answered on
// the polling thread that read them) and a page of a session (answered on a handler thread), as
// a GET and as a POST, with the end sent at once, 1 ms and 0.3 s after the request; and so when
// many clients do it in the same instant, while a form cut inside its chunked body and ended is
// closed at once.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "web_fixture.h"

namespace {

using webtest::Login;

class HalfCloseTest : public webtest::WebPagesTest {};

TEST_F(HalfCloseTest, AWholeRequestIsAnsweredWholeWhateverTheClientDoesWithItsSendingSideAfterwards) {
  start_program("halfclose");
  std::ofstream(root_ + "/web/jscripts/t.js") << std::string(3000, ' ') << "var t = 1;\n";
  admin_ = session_of(find_uid("admin"));
  serve();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  auto post = [&](const std::string& target, const std::string& extra, const std::string& body) {
    return "POST " + target + " HTTP/1.1\r\n" + host + extra + form + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  };
  struct Case {
    const char* page;
    std::string request;
  };
  const Case cases[] = {
      {"static file GET", "GET /jscripts/t.js HTTP/1.1\r\n" + host + "\r\n"},
      {"static file POST", post("/jscripts/t.js", "", "a=1")},
      {"login form GET", "GET /login.html HTTP/1.1\r\n" + host + "\r\n"},
      {"login POST", post("/login.html", "", "user=nobody&password=wrong&login=Login")},
      {"session page GET", "GET /um/users/view.html HTTP/1.1\r\n" + host + admin_.cookie + "\r\n"},
      {"session page POST",
       post("/um/users/cgi-bin/umu-remove", admin_.cookie, "cnt=0&csrf=" + admin_.csrf)},
  };
  const std::chrono::microseconds gaps[] = {std::chrono::microseconds(0), std::chrono::milliseconds(1),
                                            std::chrono::milliseconds(300)};
  for (const Case& c : cases) {
    for (auto gap : gaps) {
      SCOPED_TRACE(std::string(c.page) + ", its end " + std::to_string(gap.count()) + " µs after the request");
      const int fd = httptest::connect_to(port_);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::send(fd, c.request.data(), c.request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.request.size()));
      // The gap the case names is the only wait; the answer is read to the connection's end.
      if (gap.count()) std::this_thread::sleep_for(gap);
      ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
      const httptest::Response r = httptest::read_response(fd);
      ::close(fd);
      EXPECT_NE(r.status, 0) << "no answer: " << r.raw.size() << " bytes";
      auto length = r.headers.find("content-length");
      ASSERT_NE(length, r.headers.end()) << r.raw.substr(0, 200);
      EXPECT_EQ(std::to_string(r.body.size()), length->second) << "the answer cut short";
    }
  }
}

// Many clients at once, each sending a whole form and ending its side at once: every one is
// answered whole, on the login form, a session's page and a group posted (each on a handler
// thread, the connection suspended meanwhile); the answers come within seconds.
TEST_F(HalfCloseTest, WholeFormsOfManyClientsEndingTheirSidesAtOnceAreEachAnswered) {
  start_program("halfmany");
  admin_ = session_of(find_uid("admin"));
  serve();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  auto post = [&](const std::string& target, const std::string& extra, const std::string& body) {
    return "POST " + target + " HTTP/1.1\r\n" + host + extra + "Content-Type: application/x-www-form-urlencoded\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  int made = 0;  // requests sent so far: each client's names are its own
  struct Case {
    const char* page;
    const char* target;
    bool as_admin;
    std::string (*body)(const std::string& csrf, int n);
  };
  const Case cases[] = {
      {"login POST", "/login.html", false,
       [](const std::string&, int n) { return "user=nob" + std::to_string(n) + "&password=wrong&login=Login"; }},
      {"session page POST", "/um/users/cgi-bin/umu-remove", true,
       [](const std::string& csrf, int) { return "cnt=0&csrf=" + csrf; }},
      {"posted group", "/um/groups/view.html", true,
       [](const std::string& csrf, int n) { return "Action=Create&GrpName=H" + std::to_string(n) + "&TbMax=10&GrpId=0&csrf=" + csrf; }},
  };
  for (const Case& c : cases) {
    for (int clients : {1, 4, 16}) {
      for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(std::string(c.page) + ", " + std::to_string(clients) + " at once, round " + std::to_string(round));
        std::vector<int> fds;
        std::vector<std::string> sent;
        for (int i = 0; i < clients; ++i) {
          const int n = ++made;
          sent.push_back(post(c.target, c.as_admin ? admin_.cookie : "", c.body(admin_.csrf, n)));
          fds.push_back(httptest::connect_to(port_));
          ASSERT_GE(fds.back(), 0);
        }
        // Every request is sent whole and its side ended, one right after the other.
        for (int i = 0; i < clients; ++i) {
          ASSERT_EQ(::send(fds[i], sent[i].data(), sent[i].size(), MSG_NOSIGNAL), static_cast<ssize_t>(sent[i].size()));
          ASSERT_EQ(::shutdown(fds[i], SHUT_WR), 0);
        }
        const std::vector<httptest::Response> answers = httptest::read_all_ends(fds, std::chrono::seconds(5));
        for (size_t i = 0; i < answers.size(); ++i) {
          const httptest::Response& r = answers[i];
          ::close(fds[i]);
          auto length = r.headers.find("content-length");
          if (r.status == 0 || length == r.headers.end() || std::to_string(r.body.size()) != length->second)
            ADD_FAILURE() << "client " << i << " got no whole answer: " << r.raw.size() << " bytes"
                          << (r.ended ? "" : ", its connection still open after 5 s");
        }
      }
    }
  }
}

// A program of its own (a process) that connects bursts of `burst` connections to the port as
// fast as it can and closes them, again and again until it is ended.
class BurstLoop {
 public:
  BurstLoop(unsigned port, int burst) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> fds(static_cast<size_t>(burst), -1);
    pid_ = ::fork();
    if (pid_ != 0) return;
    for (;;) {  // (only system calls in the child of a process with threads)
      for (int& fd : fds) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd >= 0) ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      }
      for (int& fd : fds)
        if (fd >= 0) ::close(fd);
    }
  }
  ~BurstLoop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  BurstLoop(const BurstLoop&) = delete;
  BurstLoop& operator=(const BurstLoop&) = delete;
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The answers one after the other in what a connection brought, each cut by its length; what
// follows the last whole one is left out.
std::vector<httptest::Response> answers_in(const std::string& raw) {
  std::vector<httptest::Response> answers;
  for (size_t at = 0;;) {
    const size_t head = raw.find("\r\n\r\n", at);
    if (head == std::string::npos) break;
    const size_t field = raw.find("Content-Length: ", at);
    if (field == std::string::npos || field > head) break;
    const size_t end = head + 4 + std::strtoul(raw.c_str() + field + 16, nullptr, 10);
    if (end > raw.size()) break;
    httptest::Response r;
    r.status = std::atoi(raw.c_str() + at + 9);
    r.body = raw.substr(head + 4, end - head - 4);
    answers.push_back(r);
    at = end;
  }
  return answers;
}

// Scripts that write several whole forms in one write and then end their sides, 1, 4 and 16 at
// once, with and without a program looping bursts beside them (the room at its limit): every
// connection gets all its answers, in the order of its forms (a group's answer lists its group
// and not the next of the same write), then its end; every group posted exists once, so none
// whose form went unanswered.
TEST_F(HalfCloseTest, FormsPipelinedAndEndedAreEachCarriedOutOnceAndAnsweredInOrder) {
  start_program("halfpipe");
  admin_ = session_of(find_uid("admin"));
  httpkit::ServerSettings settings;
  settings.max_connections = 256;  // the looping bursts hold it at its limit
  serve(settings);
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  auto post = [&](const std::string& target, const std::string& extra, const std::string& body) {
    return "POST " + target + " HTTP/1.1\r\n" + host + extra + "Content-Type: application/x-www-form-urlencoded\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const std::string rights =
      "&BerUm=passive&BerIvm=off&BerAcd=off&BerAatt=off&BerRsa=off&BerZlt=off&BerMd=off&BerEmail=off&BerWml=off"
      "&BerQos=off&BerAcdStat=off&BerVdl=off&BerZtb=off&TbMax=10&Action=Create&GrpId=0&csrf=" +
      admin_.csrf;
  int round = 0;
  for (const bool looping : {false, true}) {
    std::unique_ptr<BurstLoop> loop;
    if (looping) {
      loop = std::make_unique<BurstLoop>(port_, 1000);
      ASSERT_TRUE(loop->running());
    }
    for (const int clients : {1, 4, 16}) {
      for (const int forms : {1, 2, 5}) {
        ++round;
        SCOPED_TRACE(std::to_string(clients) + " clients at once, " + std::to_string(forms) + " forms each" +
                     (looping ? ", bursts looping beside" : ""));
        // A connection's forms alternate: a group, a failed login, a group, ...
        std::vector<std::vector<std::string>> groups(static_cast<size_t>(clients));
        std::vector<int> fds;
        std::vector<std::string> writes;
        for (int c = 0; c < clients; ++c) {
          std::string write;
          for (int f = 0; f < forms; ++f) {
            if (f % 2 == 0) {
              groups[c].push_back("Q" + std::to_string(round) + "c" + std::to_string(c) + "f" + std::to_string(f));
              write += post("/um/groups/view.html", admin_.cookie, "GrpName=" + groups[c].back() + rights);
            } else {
              write += post("/login.html", "", "user=r" + std::to_string(round) + "c" + std::to_string(c) + "&password=x&login=Login");
            }
          }
          writes.push_back(write);
        }
        // As a script does it: each connects, writes its forms and ends its side at once. Beside
        // the bursts the room may turn a newcomer away before it has read anything (its end then
        // comes before the client's): none of its forms may then have been carried out.
        std::vector<bool> away(static_cast<size_t>(clients), false);
        for (int c = 0; c < clients; ++c) {
          fds.push_back(httptest::connect_to(port_));
          ASSERT_GE(fds.back(), 0);
          const bool sent =
              ::send(fds[c], writes[c].data(), writes[c].size(), MSG_NOSIGNAL) == static_cast<ssize_t>(writes[c].size());
          const bool ended = sent && ::shutdown(fds[c], SHUT_WR) == 0;
          if (!ended) {
            ASSERT_TRUE(looping && (errno == ECONNRESET || errno == EPIPE || errno == ENOTCONN))
                << "client " << c << ": its forms could not be sent whole: " << std::strerror(errno);
            away[c] = true;
          }
        }
        // (A bound for a loaded machine: the forms of a round take a second or two on a quiet one.)
        const std::vector<httptest::Response> ends = httptest::read_all_ends(fds, std::chrono::seconds(60));
        for (int c = 0; c < clients; ++c) {
          ::close(fds[c]);
          EXPECT_TRUE(ends[c].ended) << "client " << c << ": its connection still open 60 s after its forms";
          const std::vector<httptest::Response> answers = answers_in(ends[c].raw);
          if (looping && ends[c].raw.empty()) away[c] = true;  // turned away after its end was sent
          if (away[c]) {
            EXPECT_TRUE(answers.empty()) << "client " << c << ": turned away, yet answered";
            continue;
          }
          EXPECT_EQ(answers.size(), static_cast<size_t>(forms)) << "client " << c << " got " << answers.size() << " answers";
          for (size_t f = 0; f < answers.size(); ++f) {
            EXPECT_EQ(answers[f].status, 200) << "client " << c << ", form " << f;
            if (f % 2) continue;
            const std::vector<std::string>& own = groups[c];
            EXPECT_NE(answers[f].body.find(">" + own[f / 2] + "<"), std::string::npos)
                << "client " << c << ": the answer to form " << f << " does not list its group";
            if (f / 2 + 1 < own.size())
              EXPECT_EQ(answers[f].body.find(">" + own[f / 2 + 1] + "<"), std::string::npos)
                  << "client " << c << ": the answer to form " << f << " lists the next group of the write";
          }
        }
        // The list is read by a newcomer of its own, which the looping bursts may turn away
        // unanswered (closed before any of its work): asked again until it is answered.
        httptest::Response listing;
        for (int tries = 0; tries < 20 && listing.status == 0; ++tries) listing = get(admin_, "/um/groups/view.html");
        ASSERT_EQ(listing.status, 200) << "the group list was not answered beside the bursts";
        const std::string& listed = listing.body;
        for (int c = 0; c < clients; ++c)
          for (const std::string& name : groups[c])
            EXPECT_EQ(webtest::count_of(listed, ">" + name + "<"), away[c] ? 0u : 1u)
                << name << (away[c] ? " made though its connection was turned away" : " not made once");
      }
    }
  }
}

// A form cut inside its chunked body, its client's side ended, is closed at once (within a
// second), not left to the time-out; so for 16 clients at once.
TEST_F(HalfCloseTest, AChunkedFormCutInsideItsBodyAndEndedIsClosedAtOnce) {
  start_program("halfchunk");
  serve();
  const std::string cut = "POST /login.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                          "\r\nContent-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "10\r\nuser=a&pass";
  for (int clients : {1, 16}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::to_string(clients) + " at once, round " + std::to_string(round));
      std::vector<int> fds;
      for (int i = 0; i < clients; ++i) {
        fds.push_back(httptest::connect_to(port_));
        ASSERT_GE(fds.back(), 0);
      }
      for (int fd : fds) {
        ASSERT_EQ(::send(fd, cut.data(), cut.size(), MSG_NOSIGNAL), static_cast<ssize_t>(cut.size()));
        ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
      }
      const auto answers = httptest::read_all_ends(fds, std::chrono::seconds(1));
      for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_TRUE(answers[i].ended) << "client " << i << ": still open a second after its cut body";
        EXPECT_EQ(answers[i].status, 0) << answers[i].raw;
        ::close(fds[i]);
      }
    }
  }
}

}  // namespace
