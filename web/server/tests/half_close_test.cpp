// A whole request followed by the client's end of its sending side (as `nc -N` and many scripts
// do) is answered whole on every kind of page: a static file, the login form (both answered on
// the polling thread that read them) and a page of a session (answered on a handler thread), as
// a GET and as a POST, with the end sent at once, 1 ms and 0.3 s after the request; and so when
// many clients do it in the same instant, while a form cut inside its chunked body and ended is
// closed at once.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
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
