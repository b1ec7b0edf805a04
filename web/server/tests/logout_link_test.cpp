// A logout by a link, or posted without the session's form token, ends nothing and its answer
// says so; the top bar's post, with the token, ends the session.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "http_client.h"
#include "web/escape.h"
#include "web/texts.h"
#include "web_fixture.h"

namespace {

// Each test runs its own started program and works through one admin session, so a request that
// ended that session would show in every later check.
class LogoutLink : public webtest::WebPagesTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_program("logout"));
    admin_ = session_of(find_uid("admin"));
    ASSERT_NO_FATAL_FAILURE(serve());
  }
  // Judges the session by the summary page's content, not by a status code.
  bool logged_in() { return get(admin_, "/summary.html").body.find("ImageConfigUM") != std::string::npos; }
};

TEST_F(LogoutLink, ALinkOrAPostWithoutTheTokenEndsNothingAndSaysSo) {
  const std::string told = web::html_escape(web::page_text(2, 1410));  // the session's language
  ASSERT_TRUE(logged_in());
  // The message must be missing before any refused logout, or finding it later would prove
  // nothing.
  EXPECT_EQ(get(admin_, "/summary.html").body.find(told), std::string::npos);
  char uid[16];
  std::snprintf(uid, sizeof uid, "0x%08X", admin_.uid);
  struct Case {
    const char* what;
    bool post;
    std::string target;
  };
  const Case cases[] = {
      {"a link", false, std::string("/?uid=") + uid + "&logout=1"},
      {"a post without the token", true, "/?logout=1"},
      {"a post with a wrong token", true, "/?logout=1&csrf=" + std::string(32, '0')},
  };
  for (const Case& c : cases) {
    auto answer = c.post ? post_form(admin_, c.target) : get(admin_, c.target);
    ASSERT_EQ(answer.status, 302) << c.what;
    const std::string to = answer.headers["location"];
    // A refusal and a real logout both answer 302, so the cookie is checked too: Max-Age=0 would
    // make the browser drop it.
    EXPECT_EQ(answer.headers["set-cookie"].find("Max-Age=0"), std::string::npos) << c.what;
    auto frames = get(admin_, to);
    const size_t summary = frames.body.find("/summary.html?");
    ASSERT_NE(summary, std::string::npos) << c.what << ": " << frames.body;
    // Cuts the address out of its quoted attribute, up to the next quote of either kind.
    std::string src = frames.body.substr(summary, frames.body.find_first_of("'\"", summary) - summary);
    // Decodes once: the search resumes after the new "&", so "a=1&amp;b=2" becomes "a=1&b=2".
    for (size_t at = src.find("&amp;"); at != std::string::npos; at = src.find("&amp;", at + 1)) src.replace(at, 5, "&");
    EXPECT_NE(get(admin_, src).body.find(told), std::string::npos) << c.what << ": " << src;
    EXPECT_TRUE(logged_in()) << c.what;
  }
  // Comes last, because it ends the session that all the cases above share.
  auto out = post_form(admin_, "/?logout=1&csrf=" + admin_.csrf);
  EXPECT_EQ(out.status, 302);
  EXPECT_EQ(out.headers["location"], "/");
  EXPECT_FALSE(logged_in());
}

}  // namespace
