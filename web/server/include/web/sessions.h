// Sessions, login challenges and the login lock-out, in memory only; safe to use from any
// thread (one lock of the store's own, never held across a database call).
//
// A session is found by a random 128-bit token that travels in an HttpOnly, SameSite=Strict
// cookie (never by the user's id); it ends after a time without requests, after a time since
// login, or at logout. A session is bound to the user record it was made for (login name, group
// and password digest): the pages end it when that record changes or goes, so that a user id
// given again never inherits it. A user holds at most max_sessions_per_user sessions (a further
// login ends his own session used least recently), so that one user's logins never end another
// user's session at the store's bound.
//
// Login challenges keep no state until they are answered: a challenge is the time it was made, a
// random part and a keyed digest of both under a secret of the process, and travels to the
// browser in the login form and in the pre-login cookie. Nobody but the browser that holds the
// cookie can use it or take it away, however many forms other clients ask for; it is used once
// (the answered ones are remembered for their life) and expires after its life.
//
// Lock-out: failures are counted per client. A browser that has logged in as a name holds a
// device token for that name (a random part signed with the device key, in a long-lived cookie
// set at every good login) and is the only one that counts against it; every attempt without a
// valid token for the name counts against the name. failures_to_lock failures in a row lock the
// client for first_lock, each further lock twice as long as the one before, at most max_lock; a
// good login clears its client's count; a count is forgotten forget_failures after its last
// failure when no lock runs. Whether a name exists plays no part. The names' counts live in a
// table of fixed size indexed by a keyed hash of the name (so that a flood of names neither
// grows memory nor pushes a name's count out); the tokens' counts in a bounded table.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "httpkit/scheduler.h"
#include "web/controls.h"

namespace web {

struct SessionSettings {
  std::chrono::seconds idle{30 * 60};
  std::chrono::seconds absolute{12 * 60 * 60};
  std::chrono::seconds challenge_life{2 * 60};
  size_t max_sessions = 1024;
  size_t max_sessions_per_user = 32;
  // The lock-out (see above).
  int failures_to_lock = 5;
  std::chrono::seconds first_lock{30};
  std::chrono::seconds max_lock{5 * 60};
  std::chrono::seconds forget_failures{15 * 60};
  size_t name_slots = 65536;
  size_t max_device_counts = 4096;
  // How long a browser keeps its device token.
  std::chrono::seconds device_life{365 * 24 * 60 * 60};
};

struct Session {
  std::string token;
  PageSession page;  // user id, language, form token
  std::string login;
  // What the session is bound to besides the id and the login name.
  uint32_t gid = 0;
  std::string digest;
  std::string peer;
  std::string path;
  std::chrono::steady_clock::time_point created, last_access;
  std::time_t login_time = 0, last_access_time = 0;  // wall clock, for the status page
  // A Set-Cookie value for the session's first page (the browser's new device token).
  std::string pending_cookie;
};

// A random token of `bytes` bytes in lower-case hexadecimal (from getrandom).
std::string random_hex(size_t bytes);

class SessionStore {
 public:
  explicit SessionStore(httpkit::Clock clock = httpkit::steady_clock(), SessionSettings settings = {});

  // A new session with a new token (and form token), bound to the user's group and digest.
  std::shared_ptr<Session> open(uint32_t uid, uint32_t language, const std::string& login, uint32_t gid,
                                const std::string& digest, const std::string& peer, const std::string& path,
                                const std::string& pending_cookie = "");
  // The session's pending cookie, once ("" after that, or when the token names no session).
  std::string take_pending_cookie(const std::string& token);
  // The same for a test's or a benchmark's set-up (which may bind it afterwards): the session
  // lives as long as the store keeps it.
  Session& create(uint32_t uid, uint32_t language, const std::string& login, const std::string& peer,
                  const std::string& path);
  // The live session of a token, its last access set to now; null (and the session dropped)
  // when the token is unknown or the session has expired. What it holds stays valid while the
  // pointer is held, also when the session ends meanwhile.
  std::shared_ptr<Session> find(const std::string& token);
  // Ends a session; false when the token names none.
  bool remove(const std::string& token);
  // Ends every session of a user; how many there were.
  size_t end_user(uint32_t uid);
  // Live sessions, oldest first (copies).
  std::vector<Session> sessions();

  // A fresh challenge: 32 lower-case hexadecimal characters. Touches no state.
  std::string issue_challenge() const;
  enum class ChallengeState {
    kGood,
    kExpired,
    kForeign,
  };
  // Uses a challenge the browser brought back: kGood once while it lives; kExpired when it is
  // past its life or used already; kForeign when it was not made by this process.
  ChallengeState take_challenge(const std::string& challenge);

  // The name of the cookie that holds a browser's device token for a login name.
  static std::string device_cookie_name(const std::string& login);
  // The device tokens are signed with this key (by default one of the process); a key kept in
  // a file lets the tokens outlive a restart. The file is made (mode 0600) when it is missing
  // or holds no key; false when it can be neither read nor made (the process's key stays).
  bool use_device_key_file(const std::string& path);

  struct Attempt {
    enum Outcome {
      kGood,
      kWrong,
      kLocked,
    } outcome = kWrong;
    int64_t wait = 0;          // kLocked: seconds until the client may try again
    std::string device_token;  // kGood: the browser's new device token for the name
  };
  // A login attempt for `login` with the browser's device token for it ("" when none), whose
  // password was right or not: kLocked (and nothing counted) while the client is locked, else
  // counted against the client as the lock-out rule says.
  Attempt attempt(const std::string& login, const std::string& device_token, bool password_right);
  // Seconds until the client of `device_token` (or, without a valid one, the name) may try again.
  int64_t locked_for(const std::string& login, const std::string& device_token);

  std::chrono::steady_clock::time_point now() const { return clock_(); }
  const SessionSettings& settings() const { return settings_; }

 private:
  struct Count {
    uint32_t failures = 0;
    uint32_t locks = 0;  // locks in a row; the next lasts first_lock * 2^locks, at most max_lock
    std::chrono::steady_clock::time_point until{}, last_failure{};
  };
  bool expired(const Session& session, std::chrono::steady_clock::time_point now) const;
  void drop_expired(std::chrono::steady_clock::time_point now);
  // The count a login is held to: its token's (made when missing) or the name's slot.
  Count& count_of(const std::string& login, const std::string& device_token, std::chrono::steady_clock::time_point now);
  bool device_valid(const std::string& login, const std::string& device_token) const;
  std::string device_mac(const std::string& login, const std::string& nonce) const;
  int64_t remaining(Count& count, std::chrono::steady_clock::time_point now) const;
  std::string challenge_mac(uint32_t seconds, const std::string& nonce) const;

  httpkit::Clock clock_;
  SessionSettings settings_;
  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
  // The challenges' key and the time they count from.
  std::string challenge_key_;
  std::chrono::steady_clock::time_point epoch_;
  // The challenges answered, until their life ends (then they are refused by their time).
  std::map<std::string, std::chrono::steady_clock::time_point> used_;
  size_t used_pruned_at_ = 0;
  std::string device_key_;
  std::vector<Count> name_counts_;
  std::unordered_map<std::string, Count> device_counts_;
};

// The program's sessions, for the pages that change users (null until the program sets it).
void set_live_sessions(SessionStore* store);
// Ends every session of a user whose record was deleted or changed who he is (login name,
// group or password).
void end_user_sessions(uint32_t uid);

}  // namespace web
