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
// device token for that name (a signed cookie, set at every good login) and is the only one that
// counts against it; every attempt without a valid token for the name counts against the name.
// failures_to_lock failures in a row lock the client for first_lock, each further lock twice as
// long as the one before, at most max_lock; a good login clears its client's count; a count is
// forgotten forget_failures after its last failure when no lock runs.
//
// The names the database holds keep exact counts in a table of their own, which nothing pushes
// out (its size is bounded by the users; counts forgotten are pruned whenever it has doubled).
// Every other name is counted in a bounded table (name_counts) that any flood may churn: what is
// counted for a made-up name is never told. Both are looked up by a keyed hash of the name with
// the same work.
//
// What a client without a valid token for the name is told: every failed attempt gets the same
// answer (kWrong), also one refused by a lock, for a real name as for a made-up one; only the
// right password of a real name when no lock holds gets in. A lock is told (kLocked, with its
// seconds) only to the browser holding the name's token, and only for the token's own count.
//
// A device token is signed for the user's id, his password digest and the time it was given:
// a password change (another digest), a deletion and re-creation (another id, or the id's tokens
// ended) and a logout (every token of the user given before it ended) make it no token. Only
// valid tokens, which only the browsers of the database's users hold, are counted, each in its
// name's share of device_counts_per_name counts: a new token past the share takes the place of
// that name's count forgotten first (a forgotten one, else the oldest that never locked, else the
// lock that ends first), never another name's, so that no set of accounts takes room from another
// account's tokens and no flood counts against a token. The ends are kept beside the key file,
// so that they outlive a restart as the tokens do.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <list>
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
  // The bound of the names' table, and how many device tokens' counts one login name holds.
  size_t name_counts = 65536;
  size_t device_counts_per_name = 256;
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

// A random token of `bytes` bytes in lower-case hexadecimal (from the cryptographic library's
// generator, which the system seeds).
std::string random_hex(size_t bytes);

// The first `bytes` bytes (at most 32) of HMAC-SHA256(key, message), in lower-case hexadecimal:
// the device tokens' digest.
std::string keyed_digest(const std::string& key, const std::string& message, size_t bytes);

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

  // The user a login name belongs to, as the database holds him (his id and password digest).
  struct Holder {
    uint32_t uid = 0;
    std::string digest;
  };
  struct Attempt {
    enum Outcome {
      kGood,
      kWrong,
      kLocked,
    } outcome = kWrong;
    int64_t wait = 0;          // kLocked: seconds until the token may try again
    std::string device_token;  // kGood: the browser's new device token for the name
  };
  // A login attempt for `login` (whose user is `holder`, null when the database holds no user of
  // that name) with the browser's device token for it ("" when none), whose password was right
  // or not. While the client is locked nothing is counted, and the answer is kLocked for a valid
  // token, kWrong for every other client; otherwise the attempt is counted against the client as
  // the lock-out rule says, and a valid token's failure that locks is answered kLocked already.
  Attempt attempt(const std::string& login, const Holder* holder, const std::string& device_token,
                  bool password_right);
  // Seconds until the client of `device_token` (or, without a valid one, the name) may try again
  // (for the tests: never told to a client without a valid token).
  int64_t locked_for(const std::string& login, const Holder* holder, const std::string& device_token);
  // Ends every device token given to the user so far (a logout, a changed or deleted user); false
  // when the end could not be written to its file (it holds until the process ends).
  bool end_devices(uint32_t uid);
  // How many counts each table holds (for the tests of their bounds).
  struct CountSizes {
    size_t real_names = 0, names = 0, devices = 0;
  };
  CountSizes count_sizes() const;

  std::chrono::steady_clock::time_point now() const { return clock_(); }
  const SessionSettings& settings() const { return settings_; }

 private:
  struct Count {
    uint32_t failures = 0;
    uint32_t locks = 0;  // locks in a row; the next lasts first_lock * 2^locks, at most max_lock
    std::chrono::steady_clock::time_point until{}, last_failure{};
  };
  // A bounded table of counts. The counts that never locked are kept in the order of their last
  // failure; the others by the time they are forgotten. At the bound room is made by a forgotten
  // count, else the count that never locked whose last failure is oldest, else the one that is
  // forgotten first. Each step is constant or logarithmic time.
  template <class Key>
  class CountTable {
   public:
    explicit CountTable(size_t bound) : bound_(std::max<size_t>(bound, 1)) {}
    // The key's count, or null.
    const Count* find(const Key& key) const;
    // Stores the key's count (after a failure at `now`), making room at the bound.
    void put(const Key& key, const Count& count, std::chrono::steady_clock::time_point now, std::chrono::seconds forget);
    void erase(const Key& key);
    // Drops every count forgotten by `now` (`forget` after its last failure, with no lock left).
    void prune(std::chrono::steady_clock::time_point now, std::chrono::seconds forget);
    size_t size() const { return slots_.size(); }

   private:
    using Held = std::multimap<std::chrono::steady_clock::time_point, Key>;
    struct Slot {
      Count count;
      bool held = false;
      typename std::list<Key>::iterator fresh;
      typename Held::iterator in_held;
    };
    void unlink(Slot& slot);
    size_t bound_;
    std::unordered_map<Key, Slot> slots_;
    std::list<Key> fresh_;                        // never locked, oldest last failure first
    Held held_;                                   // locked before, by the time they are forgotten
  };
  bool expired(const Session& session, std::chrono::steady_clock::time_point now) const;
  void drop_expired(std::chrono::steady_clock::time_point now);
  // Where a login's count is: its token's (when the token is valid), the real name's or the
  // made-up name's.
  enum class Table {
    kDevice,
    kReal,
    kMadeUp,
  };
  struct Client {
    Table table;
    uint64_t name_key = 0;
    Count count;  // a copy; a fresh one when none is kept or the one kept is forgotten
  };
  Client client_of(const std::string& login, const Holder* holder, const std::string& device_token,
                   std::chrono::steady_clock::time_point now);
  bool device_valid(const std::string& login, const Holder& holder, const std::string& device_token) const;
  std::string device_mac(const std::string& login, const Holder& holder, const std::string& issued_nonce) const;
  int64_t remaining(const Count& count, std::chrono::steady_clock::time_point now) const;
  // The digest of a challenge's first 16 characters (`stamp`: its seconds and random part), at
  // `out`: the first 8 bytes of their AES-128 cipher under the challenges' key, in 16
  // hexadecimal digits.
  void challenge_mac(const char* stamp, char* out) const;
  bool forgotten(const Count& count, std::chrono::steady_clock::time_point now) const;
  // The device tokens' ends, read from and written to their file beside the key file.
  void read_ends();
  bool write_ends();

  httpkit::Clock clock_;
  SessionSettings settings_;
  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
  // The challenges' key and the time they count from.
  std::array<unsigned char, 16> challenge_key_;  // the challenges' digest's (AES-128)
  std::chrono::steady_clock::time_point epoch_;
  // The challenges answered, by the second they were made, until their life ends (then they are
  // refused by their time): each second's random parts in a set of their own, so that a second
  // goes as a whole and a flood's challenges cost a few bytes each and are given back with it.
  class UsedParts {
   public:
    // False when the part is in already.
    bool insert(uint32_t part);
    size_t bytes() const { return slots_.capacity() * sizeof(uint32_t); }

   private:
    std::vector<uint32_t> slots_;  // open addressing; 0 marks a free slot
    size_t count_ = 0;
    bool zero_ = false;  // the part 0
  };
  std::map<uint32_t, UsedParts> used_;
  size_t used_freed_ = 0;  // bytes of answered challenges dropped since the heap was last trimmed
  std::string device_key_;
  // The real names' counts (no bound but the users'; pruned when they have doubled), the made-up
  // names' (bounded) and the device tokens' (per name, each within its share; pruned when they
  // have doubled).
  CountTable<uint64_t> real_counts_;
  size_t real_pruned_at_ = 0;
  CountTable<uint64_t> name_counts_;
  std::unordered_map<uint64_t, CountTable<std::string>> device_counts_;
  size_t device_total_ = 0, device_pruned_at_ = 0;
  // Per user id, the wall-clock millisecond up to which his tokens are ended; tokens given up to
  // ends_floor_ are ended for everyone (the table's bound reached).
  std::unordered_map<uint32_t, int64_t> ends_;
  int64_t ends_floor_ = 0;
  int64_t last_issued_ms_ = 0;  // the latest stamp a token was given
  std::string ends_path_;
  std::mutex ends_writing_;
};

// The program's sessions, for the pages that change users (null until the program sets it).
void set_live_sessions(SessionStore* store);
// Ends every session of a user whose record was deleted or changed who he is (login name,
// group or password).
void end_user_sessions(uint32_t uid);

}  // namespace web
