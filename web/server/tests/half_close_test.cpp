// A whole request followed by the client's end of its sending side (as `nc -N` and many scripts
// do) is answered whole on every kind of page: a static file, the login form (both answered on
// the polling thread that read them) and a page of a session (answered on a handler thread), as
// a GET and as a POST, with the end sent at once, 1 ms and 0.3 s after the request.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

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

}  // namespace
