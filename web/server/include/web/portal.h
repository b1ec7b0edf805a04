// The session handler and the portal pages it serves itself: the login form, the start and
// session framesets, the top bar, the navigation page, the summary page and the status page.
//
// Identity comes only from the session cookie: the handler sets the request variable "uid" to
// the session's user id ("0x%08X"), so a "uid" sent by the client never names a session.
// Login keeps the challenge-response form: the page's challenge (sent back by the form, and kept
// by the browser in the pre-login cookie as well; used once, see sessions.h) is combined in the browser with the MD5 digest of the password; the server
// compares MD5(challenge + stored digest) in constant time. A stored digest that is not 32
// hexadecimal characters (users made by number-range assignment have none) never logs in.
//
// Every failed login is answered alike, whatever the name and whether it exists: the login form
// with the same notice (the lock notice while the client is locked, see sessions.h), after the
// same work. The users are looked up in a table of login names read from the database at once,
// kept until a logged-in user posts a form (which may change users) and at most 5 s, so
// that a login post needs no database (nor the page lock) while the table is fresh.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "httpkit/server.h"
#include "web/sessions.h"

namespace web {

constexpr const char* kSessionCookie = "zuzo_sid";
constexpr const char* kPreLoginCookie = "zuzo_pre";

// The value of a cookie of the request ("" when absent).
std::string cookie_value(const httpkit::Request& request, const std::string& name);
// MD5 of a text, 32 lower-case hexadecimal characters.
std::string md5_hex(const std::string& text);

class Portal {
 public:
  explicit Portal(SessionStore& sessions) : sessions_(sessions) {}

  // The first handler of the chain: 1 when it answered the request, 0 to pass it on.
  int handle(httpkit::Request& request);
  // True for the requests the chain answers without any page state: the static folders (passed
  // on to the file handler), the login form, also for a HEAD, and a login post while the user
  // table is fresh.
  bool needs_no_page_lock(const httpkit::Request& request);
  // The session of the request's cookie (null when none or expired), without publishing it. The
  // session stays valid until the request ends (end_request), also when it is ended meanwhile.
  Session* session_of(const httpkit::Request& request);
  // The session of the request's cookie when it is still bound to its user's record; a session
  // whose user was deleted, renamed, moved to another group or given a new password is ended
  // here (null).
  Session* bound_session(const httpkit::Request& request);
  // Forgets the request's session (called when a request ends).
  void end_request();

 private:
  int handle_session(httpkit::Request& request, Session& session);
  struct LoginUser {
    uint32_t uid = 0, language = 0, gid = 0;
    std::string digest;
  };
  struct UserTable {
    std::unordered_map<std::string, LoginUser> users;  // by login name
    std::chrono::steady_clock::time_point read;
    uint64_t generation = 0;
  };
  // A post that carries the login form's answer (and is not a page of a live session).
  bool is_login_post(const httpkit::Request& request);
  bool users_fresh();
  // The table is fresh (users_lock_ held).
  bool table_fresh() const;
  // The user table, read again when it is not fresh (null when the database cannot be opened).
  std::shared_ptr<const UserTable> user_table();
  int handle_login(httpkit::Request& request, const std::string& current_token);
  // Checks the login form's answer: kLocked with the seconds to wait when the client is locked;
  // kStale, which counts as no failed login, when the form's challenge is not (or no longer) good.
  enum class LoginOutcome {
    kGood,
    kWrong,
    kLocked,
    kStale,
  };
  LoginOutcome login_check(httpkit::Request& request, const std::string& user, LoginUser* found, int64_t* wait,
                           std::string* device_token);
  bool bound(const Session& session);

  void login_page(httpkit::Request& request);
  // The login form with its challenge, a notice ("" none) and, after a failed login, what
  // repeated failures do.
  void write_login_page(httpkit::Request& request, const std::string& challenge, const std::string& notice,
                        bool failed);
  // The login form without a notice is the same for every request but its challenge (twice in
  // it): its bytes around the challenge and its header fields, made once for the web root.
  struct LoginForm {
    std::string root;
    std::string parts[3];
    std::vector<std::pair<std::string, std::string>> headers;
  };
  const LoginForm* login_form();
  void frameset_login(httpkit::Request& request);
  void frameset_session(httpkit::Request& request, const Session& session);
  void top_bar(httpkit::Request& request, const Session* session);
  void home_left(httpkit::Request& request);
  void summary(httpkit::Request& request, const Session& session);
  void status_page(httpkit::Request& request, const Session& session);

  SessionStore& sessions_;
  // How long the user table is used before it is read again.
  const std::chrono::milliseconds users_life_{5000};
  std::mutex users_lock_;     // guards users_
  std::mutex users_reading_;  // one reading of the table at a time
  std::shared_ptr<const UserTable> users_;
  // Counts the posts of logged-in users that may have changed users.
  std::atomic<uint64_t> users_generation_{0};
  // The forms made (one for each web root the writer had), the latest read without a lock.
  std::mutex login_form_lock_;  // guards login_forms_
  std::vector<std::unique_ptr<const LoginForm>> login_forms_;
  std::atomic<const LoginForm*> login_form_{nullptr};
};

}  // namespace web
