#include <gtest/gtest.h>

#include "httpkit/server.h"

using httpkit::HandlerChain;
using httpkit::Request;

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
  chain.define("/acd", [&](Request&, const std::string& prefix) {
    seen.push_back(prefix);
    return 0;
  });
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
  chain.define("/", [&](Request&, const std::string&) { return ++later; });
  auto request = httpkit::make_test_request("GET", "/a");
  EXPECT_EQ(chain.dispatch(*request), 1);
  EXPECT_EQ(later, 0);
}

TEST(HandlerChain, NoHandlerAnswers404NotSuccess) {
  HandlerChain chain;
  chain.define("/x", [](Request&, const std::string&) { return 0; });
  auto request = httpkit::make_test_request("GET", "/y");
  EXPECT_EQ(chain.dispatch(*request), 0);
  EXPECT_TRUE(request->is_done());
  EXPECT_EQ(request->status(), 404);
  EXPECT_NE(request->body().find("No handler for this URL"), std::string::npos);
}

TEST(Request, WriteKeepsLongOutputAndErrorsAreEscaped) {
  auto request = httpkit::make_test_request("GET", "/");
  std::string value(1500, 'v');
  request->write("<input VALUE='%s'>", value.c_str());
  EXPECT_EQ(request->body().size(), 1500u + 16);
  request->error(400, "bad <script>'%s'&", "x");
  EXPECT_NE(request->body().find("bad &lt;script&gt;&#39;x&#39;&amp;"), std::string::npos);
  EXPECT_EQ(request->status(), 400);
}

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
