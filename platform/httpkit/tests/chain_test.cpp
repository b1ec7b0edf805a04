/*
 * Runs a handler chain and single requests in memory and checks what they leave behind, with no
 * server or socket started. The chain tests define handlers that record or count their calls,
 * dispatch a made-up request and compare the record with the order and the stopping point
 * expected. The request tests write, fail or redirect directly, then read back the status and the
 * collected body.
 */
#include <gtest/gtest.h>

#include <vector>

#include "httpkit/server.h"

using httpkit::HandlerChain;
using httpkit::Request;

// Descending text order, not length, puts a longer prefix ahead of its own beginnings: "/um/"
// comes before "/um", and "/um" before the longer "/acd". The two empty prefixes are told apart
// only by kFirst and kLast.
TEST(HandlerChain, SortsFirstThenDescendingPrefixesThenLast) {
  HandlerChain chain;
  auto none = [](Request&, const std::string&) { return 0; };
  chain.define("", none, HandlerChain::kLast);
  chain.define("/um", none);
  chain.define("/", none);
  chain.define("/um/users/view.html", none);
  chain.define("", none, HandlerChain::kFirst);
  chain.define("/um/", none);
  chain.define("/acd", none);
  EXPECT_EQ((std::vector<std::string>{"", "/um/users/view.html", "/um/", "/um", "/acd", "/", ""}), chain.prefixes());
}

TEST(HandlerChain, OffersTheRequestUntilOneTakesIt) {
  HandlerChain chain;
  std::vector<std::string> seen;
  chain.define("", [&](Request& r, const std::string&) {
    seen.push_back("session:" + r.get_var("PATH_INFO"));  // variables are set before the first handler
    return 0;
  }, HandlerChain::kFirst);
  chain.define("/acd/groups/view.html", [&](Request& r, const std::string& prefix) {
    seen.push_back(prefix);
    r.write("%s", "page");
    r.done(200);
    return 1;
  });
  // This prefix matches the path too, but the longer one returns 1 first, so it must be absent
  // from `seen`.
  chain.define("/acd", [&](Request&, const std::string& prefix) {
    seen.push_back(prefix);
    return 0;
  });
  // The doubled slashes are folded before matching, so PATH_INFO and the prefixes see
  // "/acd/groups/view.html".
  auto request = httpkit::make_test_request("GET", "//acd//groups//view.html?uid=3");
  EXPECT_EQ(chain.dispatch(*request), 1);
  EXPECT_EQ((std::vector<std::string>{"session:/acd/groups/view.html", "/acd/groups/view.html"}), seen);
  EXPECT_EQ(request->body(), "page");
  EXPECT_EQ(request->get_var("uid"), "3");
}

TEST(HandlerChain, AnsweredButReturnedZeroCountsAsTaken) {
  HandlerChain chain;
  int later = 0;
  chain.define("/a", [](Request& r, const std::string&) {
    r.done(200);
    return 0;
  });
  // "/" matches "/a" as well, so `later` would become 1 if the finished answer did not end the
  // dispatch.
  chain.define("/", [&](Request&, const std::string&) { return ++later; });
  auto request = httpkit::make_test_request("GET", "/a");
  EXPECT_EQ(chain.dispatch(*request), 1);
  EXPECT_EQ(later, 0);
}

TEST(HandlerChain, NoHandlerAnswers404NotSuccess) {
  HandlerChain chain;
  chain.define("/x", [](Request&, const std::string&) { return 0; });
  auto request = httpkit::make_test_request("GET", "/y");
  // A result of 0 still leaves a finished 404 in the request.
  EXPECT_EQ(chain.dispatch(*request), 0);
  EXPECT_TRUE(request->is_done());
  EXPECT_EQ(request->status(), 404);
  EXPECT_NE(request->body().find("No handler for this URL"), std::string::npos);
}

TEST(Request, WriteKeepsLongOutputAndErrorsAreEscaped) {
  auto request = httpkit::make_test_request("GET", "/");
  std::string value(1500, 'v');
  request->write("<input VALUE='%s'>", value.c_str());
  // The fixed text is 14 characters before the value and 2 after it, so 1516 in all.
  EXPECT_EQ(request->body().size(), 1500u + 16);
  request->error(400, "bad <script>'%s'&", "x");
  EXPECT_NE(request->body().find("bad &lt;script&gt;&#39;x&#39;&amp;"), std::string::npos);
  EXPECT_EQ(request->status(), 400);
}

// Writes of every size across the pieces' boundaries, in place or copied, give the bytes in
// order; a cleared body starts again and an error page replaces a long body whole.
TEST(Request, BodyPiecesKeepEveryByteInOrder) {
  using httpkit::AnswerBody;
  struct Case {
    const char* what;
    std::vector<size_t> writes;  // sizes; a size with the top bit set is written in place
  };
  // Bit 62 is far above the sizes used, so masking it off gives the length: kInPlace | 100 writes
  // 100 bytes.
  constexpr size_t kInPlace = size_t(1) << 62;
  const Case cases[] = {
      {"small writes past several pieces", std::vector<size_t>(40000, 7)},
      {"one write as large as many pieces", {10, 5 * AnswerBody::kLargestPiece + 3, 10}},
      {"exactly the first piece, then one byte", {AnswerBody::kFirstPiece, 1}},
      {"in place, larger than the room left", {AnswerBody::kFirstPiece - 5, kInPlace | 100, 3, kInPlace | 200000}},
      {"empty writes", {0, 0, kInPlace | 0, 5}},
  };
  for (const Case& c : cases) {
    auto request = httpkit::make_test_request("GET", "/");
    std::string expected;
    char next = 'a';
    for (size_t w : c.writes) {
      const size_t n = w & ~kInPlace;
      std::string bytes;
      // The letters run on from write to write, beginning at 'b', so swapped pieces show unless
      // shifted by a multiple of 26.
      for (size_t i = 0; i < n; ++i) bytes.push_back(next = next == 'z' ? 'a' : static_cast<char>(next + 1));
      if (w & kInPlace) {
        char* at = request->write_space(n + 16);  // asks for more than it writes, as a row does
        std::copy(bytes.begin(), bytes.end(), at);
        // Only n bytes are committed; the 16 spare ones must not appear before the next write.
        request->wrote(n);
      } else {
        request->write_block(bytes.data(), bytes.size());
      }
      expected += bytes;
    }
    EXPECT_EQ(request->body_size(), expected.size()) << c.what;
    EXPECT_TRUE(request->body() == expected) << c.what;
  }
  auto request = httpkit::make_test_request("GET", "/");
  const std::string long_text(300000, 'x');
  request->write_block(long_text.data(), long_text.size());
  request->error(500, "broken");
  // This holds only while the error page's own text has no 'x'.
  EXPECT_EQ(request->body().find('x'), std::string::npos);
  EXPECT_NE(request->body().find("broken"), std::string::npos);
}

// Scheme and host are dropped, leading slashes become one, since browsers read "//name" as another
// host, and CR LF is removed, since it would end a header line.
TEST(Request, RedirectStaysOnThisServer) {
  struct Case {
    const char* url;
    const char* location;
  } cases[] = {
      {"/um/summary.html?uid=1", "/um/summary.html?uid=1"},
      {"summary.html", "/summary.html"},
      {"http://evil.example/steal", "/steal"},
      {"http://evil.example", "/"},
      {"//evil.example/x", "/evil.example/x"},
      {"/a\r\nSet-Cookie: x=1", "/aSet-Cookie: x=1"},
  };
  for (const auto& c : cases) {
    auto request = httpkit::make_test_request("GET", "/");
    request->redirect(c.url);
    EXPECT_EQ(request->status(), 302);
    EXPECT_NE(request->body().find(std::string("href=\"") + c.location), std::string::npos) << c.url;
  }
}
