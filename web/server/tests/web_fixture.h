// The common ground of the page tests: a web program on a new configuration database in a
// temporary folder with its administrator "admin" made, served over sockets from a thread of
// its own, and the small helpers every page test uses.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "http_client.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/web_later.h"
#include "serving.h"
#include "web/bootstrap.h"
#include "web/portal.h"
#include "web/program.h"

namespace webtest {

// A session made for a user: the cookie header line and the form token.
struct Login {
  std::string cookie;  // "Cookie: ...\r\n"
  std::string csrf;
  uint32_t uid = 0;
};

inline vs_id_t vsid(uint32_t v) {
  vs_id_t i{};
  for (int b = 0; b < 4; ++b) i.id[b] = static_cast<char>(v >> (8 * b));
  return i;
}
inline uint32_t id_of(const vs_id_t& i) {
  uint32_t v = 0;
  for (int b = 0; b < 4; ++b) v |= uint32_t(static_cast<uint8_t>(i.id[b])) << (8 * b);
  return v;
}
inline bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
// The script functions a page's buttons and links call ("javascript:FunctionX(") that the page
// does not define (a missing one leaves its button dead).
inline std::vector<std::string> undefined_functions(const std::string& page) {
  std::vector<std::string> out;
  const std::string call = "javascript:Function";
  for (size_t at = page.find(call); at != std::string::npos; at = page.find(call, at + 1)) {
    size_t name = at + 11, end = page.find_first_of("(;'\"", name);
    std::string function = page.substr(name, end - name);
    if (!has(page, "function " + function + "(") && !has(page, "function " + function + " ("))
      out.push_back(function);
  }
  return out;
}
inline size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class WebPagesTest : public ::testing::Test {
 protected:
  // Makes the program on a new database under /tmp/zuzo-<tag>.*, with the administrator; the
  // database stays open for the test's own set-up until serve().
  void start_program(const char* tag, web::ProgramSeams seams = {}) {
    std::string tmpl = std::string("/tmp/zuzo-") + tag + ".XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    options_.dbpath = root_ + "/db/";
    options_.webroot = root_ + "/web";
    std::filesystem::create_directories(root_ + "/web/jscripts");
    program_ = std::make_unique<web::Program>(options_, scheduler_, seams);
    std::string message, password;
    ASSERT_EQ(web::bootstrap_administrator(program_->database(), "admin", "S3cret-pw", &password, &message),
              web::BootstrapResult::kCreated)
        << message;
    ASSERT_TRUE(program_->database().open());
  }
  // Ends the set-up's request and serves the program on a port the system chooses.
  void serve(const httpkit::ServerSettings& settings = {}) {
    program_->database().end_request();
    std::string error;
    port_ = serving_.start(*program_, &error, settings);
    ASSERT_GT(port_, 0u) << error;
  }
  void TearDown() override {
    ASSERT_TRUE(serving_.stop());
    testing_wait::run_within("closing the program", [this] { program_.reset(); });
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }

  uint32_t find_uid(const char* login) {
    char name[8] = {};
    std::memcpy(name, login, std::strlen(login));
    return kfgr__vs_uid_get(name).value;
  }
  // A session as a login makes it, bound to the user's record (read while the database is open).
  Login session_of(uint32_t uid) {
    const bool was_open = program_->database().opens_this_request() > 0;
    if (!was_open) {
      EXPECT_TRUE(program_->database().open());
    }
    auto user = kfgr__vs_userinfo3_get(uid);
    if (!was_open) program_->database().end_request();
    EXPECT_TRUE(user.ok) << uid;
    web::Session& s = program_->sessions().create(uid, 2, std::string(user.value.loginname, strnlen(user.value.loginname, 8)),
                                                  "127.0.0.1", "/");
    s.gid = user.value.gid;
    s.digest = std::string(user.value.pwcrypted, strnlen(user.value.pwcrypted, 32));
    return {"Cookie: zuzo_sid=" + s.token + "\r\n", s.page.csrf, uid};
  }
  // A user made by the administrator, whose password is his login name.
  uint32_t make_user(const char* login, uint32_t gid, const char* rnr) {
    kfgr_web_userinfo_t u{};
    std::memcpy(u.loginname, login, std::strlen(login));
    std::memcpy(u.rnr, rnr, std::strlen(rnr));
    std::string digest = web::md5_hex(login);
    std::memcpy(u.pwcrypted, digest.data(), 32);
    u.gid = gid;
    u.language = 2;
    auto created = kfgr__vs_user_create3(admin_.uid, u);
    EXPECT_TRUE(created.ok) << login << " " << created.errorinfo.code;
    return created.value.uid;
  }
  httptest::Response get(const Login& who, const std::string& target) {
    return httptest::request(port_, "GET", target, who.cookie);
  }
  // A form posted as a browser posts it: the fields written as a query after the path go in the
  // body.
  httptest::Response post_form(const Login& who, const std::string& target) {
    const size_t query = target.find('?');
    return httptest::request(port_, "POST", target.substr(0, query),
                             who.cookie + "Content-Type: application/x-www-form-urlencoded\r\n",
                             query == std::string::npos ? "" : target.substr(query + 1));
  }
  // Reads or writes the database between requests.
  template <class F>
  auto with_db(F f) {
    EXPECT_TRUE(program_->database().open());
    auto out = f();
    program_->database().end_request();
    return out;
  }

  std::string root_;
  web::Options options_;
  httpkit::Scheduler scheduler_;
  std::unique_ptr<web::Program> program_;
  unsigned port_ = 0;
  ServingThread serving_;
  Login admin_;  // the administrator's session, once the test has made it
};

}  // namespace webtest
