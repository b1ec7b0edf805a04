// Sessions and login challenges, in memory only. A session is found by a random 128-bit token
// that travels in an HttpOnly, SameSite=Strict cookie (never by the user's id); it ends after a
// time without requests, after a time since login, or at logout. A session is bound to the user
// record it was made for (login name, group and password digest): the pages end it when that
// record changes or goes, so that a user id given again never inherits it.
//
// Login challenges keep no state until they are answered: a challenge is the time it was made, a
// random part and a keyed digest of both under a secret of the process, and travels to the
// browser in the login form and in the pre-login cookie. Nobody but the browser that holds the
// cookie can use it or take it away, however many forms other clients ask for; it is used once
// (the answered ones are remembered for their life) and expires after its life.
//
// Failed logins lock the login name for a while, longer each time; a good login clears the
// name's failures and its doubling. The client address is locked only by failures for names that
// do not exist, so that a user who mistypes never locks out the others.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "httpkit/scheduler.h"
#include "web/controls.h"

namespace web {

struct SessionSettings {
  std::chrono::seconds idle{30 * 60};
  std::chrono::seconds absolute{12 * 60 * 60};
  std::chrono::seconds challenge_life{2 * 60};
  size_t max_sessions = 1024;
  // Failures in a row that lock a login name or an address, and the first lock's length (each
  // further lock lasts twice as long).
  int failures_to_lock = 5;
  std::chrono::seconds first_lock{30};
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
};

// A random token of `bytes` bytes in lower-case hexadecimal (from getrandom).
std::string random_hex(size_t bytes);

class SessionStore {
 public:
  explicit SessionStore(httpkit::Clock clock = httpkit::steady_clock(), SessionSettings settings = {});

  // A new session with a new token (and form token).
  Session& create(uint32_t uid, uint32_t language, const std::string& login, const std::string& peer,
                  const std::string& path);
  // The live session of a token, its last access set to now; null (and the session dropped)
  // when the token is unknown or the session has expired.
  Session* find(const std::string& token);
  // Ends a session; false when the token names none.
  bool remove(const std::string& token);
  // Ends every session of a user; how many there were.
  size_t end_user(uint32_t uid);
  // Live sessions, oldest first.
  std::vector<const Session*> sessions();

  // A fresh challenge: 32 lower-case hexadecimal characters. Needs no lock: it touches no state.
  std::string issue_challenge() const;
  enum class ChallengeState {
    kGood,
    kExpired,
    kForeign,
  };
  // Uses a challenge the browser brought back: kGood once while it lives; kExpired when it is
  // past its life or used already; kForeign when it was not made by this process.
  ChallengeState take_challenge(const std::string& challenge);

  // Seconds until the login name may try again (0: not locked); for a name that does not exist,
  // the address's lock counts too.
  int64_t locked_for(const std::string& login, const std::string& peer, bool known_name);
  void login_failed(const std::string& login, const std::string& peer, bool known_name);
  // A good password clears the name's failures.
  void login_succeeded(const std::string& login);

  const SessionSettings& settings() const { return settings_; }

 private:
  struct Lock {
    int failures = 0;
    std::chrono::seconds next_length{0};
    std::chrono::steady_clock::time_point until{};
  };
  bool expired(const Session& session, std::chrono::steady_clock::time_point now) const;
  void drop_expired();
  void fail(const std::string& key);
  int64_t remaining(const std::string& key, std::chrono::steady_clock::time_point now);

  httpkit::Clock clock_;
  SessionSettings settings_;
  std::map<std::string, std::unique_ptr<Session>> sessions_;
  // The challenges' key and the time they count from.
  std::string challenge_key_;
  std::chrono::steady_clock::time_point epoch_;
  // The challenges answered, until their life ends (then they are refused by their time).
  std::map<std::string, std::chrono::steady_clock::time_point> used_;
  size_t used_pruned_at_ = 0;
  std::string challenge_mac(uint32_t seconds, const std::string& nonce) const;
  std::map<std::string, Lock> locks_;
};

// The program's sessions, for the pages that change users (null until the program sets it).
void set_live_sessions(SessionStore* store);
// Ends every session of a user whose record was deleted or changed who he is (login name,
// group or password).
void end_user_sessions(uint32_t uid);

}  // namespace web
