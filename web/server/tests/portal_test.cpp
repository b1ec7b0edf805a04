// Sessions and login: the session store on a moved clock, and the portal through the program
// over real sockets with fake routines.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "http_client.h"
#include "kfgr/helpers.h"
#include "kfgr/users.h"
#include "kfgr/web_later.h"
#include "web/bootstrap.h"
#include "web/portal.h"
#include "serving.h"
#include "web/program.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The run of lower-case hexadecimal digits right after `marker` ("" when the marker is absent).
std::string hex_after(const std::string& text, const std::string& marker) {
  size_t at = text.find(marker);
  if (at == std::string::npos) return "";
  at += marker.size();
  size_t end = at;
  while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end])) && !std::isupper(static_cast<unsigned char>(text[end])))
    ++end;
  return text.substr(at, end - at);
}

// A steady clock that tests move by hand.
struct FakeClock {
  std::atomic<int64_t> offset_s{0};
  httpkit::Clock clock() {
    auto base = std::chrono::steady_clock::now();
    return [this, base] { return base + std::chrono::seconds(offset_s.load()); };
  }
  void advance(std::chrono::seconds s) { offset_s += s.count(); }
};

TEST(SessionStore, TokensAreRandomAndSessionsExpire) {
  FakeClock clock;
  web::SessionStore store(clock.clock());
  web::Session& a = store.create(5, 2, "alice", "127.0.0.1", "/summary.html");
  std::string token_a = a.token, csrf_a = a.page.csrf;
  std::string token_b = store.create(5, 2, "alice", "127.0.0.1", "/summary.html").token;
  EXPECT_EQ(token_a.size(), 32u);
  EXPECT_NE(token_a, token_b);
  EXPECT_NE(token_a, csrf_a);

  // Idle: each request moves the idle limit on, up to the absolute limit.
  for (int i = 0; i < 35; ++i) {
    clock.advance(20min);
    ASSERT_NE(store.find(token_a), nullptr) << i;
  }
  clock.advance(20min);  // 12 h 0 min since login
  EXPECT_EQ(store.find(token_a), nullptr);
  EXPECT_EQ(store.find(token_b), nullptr);  // idle for 12 hours

  std::string token_c = store.create(6, 2, "bob", "127.0.0.1", "/").token;
  clock.advance(29min);
  EXPECT_NE(store.find(token_c), nullptr);
  clock.advance(30min);
  EXPECT_EQ(store.find(token_c), nullptr);
  EXPECT_EQ(store.find("unknown"), nullptr);
}

// A challenge lives in the browser, not in the store: any number of them may be out at once, each
// is good once while it lives, and only this store's are good at all.
TEST(SessionStore, ChallengesAreUsedOnceExpireAndComeOnlyFromTheirStore) {
  using State = web::SessionStore::ChallengeState;
  FakeClock clock;
  web::SessionStore store(clock.clock());
  const std::string first = store.issue_challenge();
  std::vector<std::string> others;
  for (int i = 0; i < 5000; ++i) others.push_back(store.issue_challenge());
  // 32 lower-case hexadecimal digits, written in place and not one past: the string's own end is
  // where it was (the address checker sees a write past the buffer itself).
  const auto well_formed = [](const std::string& challenge) {
    EXPECT_EQ(challenge.size(), 32u);
    EXPECT_EQ(std::strlen(challenge.c_str()), 32u) << "the challenge's end was written over";
    EXPECT_EQ(challenge.find_first_not_of("0123456789abcdef"), std::string::npos) << challenge;
  };
  well_formed(first);
  well_formed(others.back());
  EXPECT_NE(first, others.front());
  EXPECT_EQ(store.take_challenge(others.back()), State::kGood);
  EXPECT_EQ(store.take_challenge(first), State::kGood);     // five thousand later
  EXPECT_EQ(store.take_challenge(first), State::kExpired);  // used
  const std::string old = store.issue_challenge();
  clock.advance(2min);
  EXPECT_EQ(store.take_challenge(old), State::kExpired);
  // Another process's, a changed time, random part or digest, and no challenge at all.
  web::SessionStore other(clock.clock());
  std::vector<std::string> foreign = {other.issue_challenge(), std::string(), std::string(32, 'g')};
  for (size_t at : {7, 12, 20, 31}) {
    std::string changed = store.issue_challenge();
    changed[at] = changed[at] == '0' ? '1' : '0';
    foreign.push_back(changed);
  }
  for (const std::string& challenge : foreign) EXPECT_EQ(store.take_challenge(challenge), State::kForeign) << challenge;
}

// The digest is HMAC-SHA256 (RFC 4231's cases: a short key, and one longer than SHA-256's block,
// which is hashed first), cut to the bytes asked for.
TEST(SessionStore, TheDigestIsHmacSha256) {
  EXPECT_EQ(web::keyed_digest("Jefe", "what do ya want for nothing?", 32),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(web::keyed_digest(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First", 32),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
  EXPECT_EQ(web::keyed_digest(std::string(64, 'k'), "", 8), web::keyed_digest(std::string(64, 'k'), "", 32).substr(0, 16));
  // The same key again (its pads kept) gives the same digests.
  EXPECT_EQ(web::keyed_digest("Jefe", "what do ya want for nothing?", 4), "5bdcc146");
}

// The process's resident memory in kB, from /proc.
long resident_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A flood of 400,000 logins over 100 seconds: each challenge is good once and refused after, and
// what the answered ones held goes back to the system once their life has ended (the logins
// after it drop them, a second at a time).
TEST(SessionStore, AFloodsChallengesAreRefusedAgainAndGivenBackAfterTheirLife) {
  using State = web::SessionStore::ChallengeState;
  FakeClock clock;
  web::SessionStore store(clock.clock());
  ASSERT_EQ(store.take_challenge(store.issue_challenge()), State::kGood);
  const long before = resident_kb();
  int good = 0;
  std::vector<std::string> kept;  // every hundredth, brought back later
  for (int i = 0; i < 400000; ++i) {
    if (i % 4000 == 3999) clock.advance(1s);
    const std::string challenge = store.issue_challenge();
    good += store.take_challenge(challenge) == State::kGood;
    if (i % 100 == 0) kept.push_back(challenge);
  }
  // Two challenges of one second may draw the same random part (about once in five runs here):
  // the later is refused as used.
  EXPECT_GE(good, 400000 - 3);
  int again = 0;
  for (const std::string& challenge : kept) again += store.take_challenge(challenge) == State::kExpired;
  EXPECT_EQ(again, 4000);
  kept = {};
  const long flooded = resident_kb();
  // Logins go on, one a second, while the flood's seconds reach the end of their life one by one:
  // each login drops a single second (far less than a megabyte), and yet it all goes back.
  for (int s = 0; s < 2 * 60 + 100; ++s) {
    clock.advance(1s);
    ASSERT_EQ(store.take_challenge(store.issue_challenge()), State::kGood) << "second " << s;
  }
  const long after = resident_kb();
  // Their life over, the challenges hold no more than a megabyte beyond the start. The address
  // checker's allocator keeps freed memory in quarantine and never gives it back: there the
  // process's size tells nothing.
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kMemoryGivenBack = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  constexpr bool kMemoryGivenBack = false;
#else
  constexpr bool kMemoryGivenBack = true;
#endif
#else
  constexpr bool kMemoryGivenBack = true;
#endif
  if (kMemoryGivenBack)
    EXPECT_LE(after, before + 1024) << "the flood's challenges were not given back: before " << before
                                    << " kB, after the flood " << flooded << " kB";
}

// Five failures in a row lock the name for 30 s, each further lock twice as long, at most five
// minutes however long the guessing goes on; a good login clears the count, and so does a
// quarter of an hour without a failure.
TEST(SessionStore, FailuresLockTheNameLongerEachTimeUpToTheCeiling) {
  using Attempt = web::SessionStore::Attempt;
  FakeClock clock;
  web::SessionStore store(clock.clock());
  const web::SessionStore::Holder admin{1, web::md5_hex("pw")};
  auto fail = [&](const std::string& name, int times) {
    for (int i = 0; i < times; ++i)
      ASSERT_EQ(store.attempt(name, &admin, "", false).outcome, Attempt::kWrong) << name << i;
  };
  fail("admin", 4);
  EXPECT_EQ(store.locked_for("admin", &admin, ""), 0);
  fail("admin", 1);
  EXPECT_EQ(store.attempt("admin", &admin, "", true).outcome, Attempt::kWrong);   // the right password waits too
  EXPECT_EQ(store.locked_for("bob", nullptr, ""), 0);                             // one name locks no other
  std::vector<int64_t> locks;
  for (int round = 0; round < 8; ++round) {
    locks.push_back(store.locked_for("admin", &admin, ""));
    clock.advance(std::chrono::seconds(locks.back()));
    EXPECT_EQ(store.locked_for("admin", &admin, ""), 0);
    fail("admin", 5);
  }
  EXPECT_EQ(locks, (std::vector<int64_t>{30, 60, 120, 240, 300, 300, 300, 300}));
  // A good login once the lock has passed clears it all: the next lock is the first again.
  clock.advance(301s);
  EXPECT_EQ(store.attempt("admin", &admin, "", true).outcome, Attempt::kGood);
  fail("admin", 5);
  EXPECT_EQ(store.locked_for("admin", &admin, ""), 30);
  // Failures long past are forgotten.
  clock.advance(30s);
  fail("admin", 4);
  clock.advance(15min);
  fail("admin", 1);
  EXPECT_EQ(store.locked_for("admin", &admin, ""), 0);
}

// A key that cannot be put in place is reported, and leaves nothing beside the path.
TEST(SessionStore, AKeyFileThatCannotBeWrittenIsReported) {
  const std::string folder = fs::temp_directory_path() / ("zuzo-devkey-dir." + std::to_string(::getpid()));
  fs::create_directories(folder + "/key");
  FakeClock clock;
  web::SessionStore store(clock.clock());
  EXPECT_FALSE(store.use_device_key_file(folder + "/key"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove_all(folder);
}

// A browser's device token counts only its own failures: however many other clients fail for the
// name, the token's holder gets in, and only his own mistakes lock him. A token is good for its
// own name, signed by its store, and outlives a restart when the key is kept in a file.
TEST(SessionStore, ADeviceTokenCountsOnlyItsOwnFailures) {
  using Attempt = web::SessionStore::Attempt;
  FakeClock clock;
  const std::string folder = fs::temp_directory_path() / ("zuzo-devkey." + std::to_string(::getpid()));
  fs::create_directories(folder);
  web::SessionStore store(clock.clock());
  const web::SessionStore::Holder admin{1, web::md5_hex("pw")}, bob{2, web::md5_hex("bobs")};
  ASSERT_TRUE(store.use_device_key_file(folder + "/key"));
  EXPECT_EQ(fs::status(folder + "/key").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const Attempt first = store.attempt("admin", &admin, "", true);
  ASSERT_EQ(first.outcome, Attempt::kGood);
  const std::string token = first.device_token;
  ASSERT_EQ(token.size(), 60u);
  for (int i = 0; i < 50; ++i) store.attempt("admin", &admin, "", false);
  EXPECT_GT(store.locked_for("admin", &admin, ""), 0);
  EXPECT_EQ(store.attempt("admin", &admin, token, true).outcome, Attempt::kGood);
  // Forged, altered or another name's tokens count as none.
  std::string altered = token;
  altered[40] = altered[40] == 'a' ? 'b' : 'a';
  const std::string bobs = store.attempt("bob", &bob, "", true).device_token;
  for (const std::string& other : {altered, std::string(60, 'a'), bobs, token + "0"})
    EXPECT_EQ(store.attempt("admin", &admin, other, true).outcome, Attempt::kWrong) << other;
  // The token's own five failures lock it, not the others' tokens.
  const std::string second = store.attempt("admin", &admin, token, true).device_token;
  for (int i = 0; i < 5; ++i) store.attempt("admin", &admin, token, false);
  EXPECT_EQ(store.attempt("admin", &admin, token, true).outcome, Attempt::kLocked);
  EXPECT_EQ(store.attempt("admin", &admin, second, true).outcome, Attempt::kGood);
  // A new store with the same key file knows the token; one with another key does not.
  web::SessionStore restarted(clock.clock());
  ASSERT_TRUE(restarted.use_device_key_file(folder + "/key"));
  for (int i = 0; i < 5; ++i) restarted.attempt("admin", &admin, "", false);
  EXPECT_EQ(restarted.attempt("admin", &admin, second, true).outcome, Attempt::kGood);
  web::SessionStore other(clock.clock());
  for (int i = 0; i < 5; ++i) other.attempt("admin", &admin, "", false);
  EXPECT_EQ(other.attempt("admin", &admin, second, true).outcome, Attempt::kWrong);
  fs::remove_all(folder);
}

TEST(SessionStore, TheLimitEvictsTheSessionIdleLongest) {
  FakeClock clock;
  web::SessionSettings settings;
  settings.max_sessions = 3;
  web::SessionStore store(clock.clock(), settings);
  std::string first = store.create(1, 2, "a", "p", "/").token;
  clock.advance(1min);
  std::string second = store.create(2, 2, "b", "p", "/").token;
  clock.advance(1min);
  std::string third = store.create(3, 2, "c", "p", "/").token;
  clock.advance(1min);
  ASSERT_NE(store.find(first), nullptr);  // the oldest login is the most recently used
  clock.advance(1min);
  std::string fourth = store.create(4, 2, "d", "p", "/").token;
  EXPECT_EQ(store.sessions().size(), 3u);
  EXPECT_EQ(store.find(second), nullptr);
  for (const std::string& token : {first, third, fourth}) EXPECT_NE(store.find(token), nullptr);
  store.create(5, 2, "e", "p", "/");
  EXPECT_EQ(store.sessions().size(), 3u);
}

// A user's logins past his own bound end his own session used least recently, never another's.
TEST(SessionStore, AUsersOwnSessionGoesFirst) {
  FakeClock clock;
  web::SessionSettings settings;
  settings.max_sessions = 4;
  settings.max_sessions_per_user = 2;
  web::SessionStore store(clock.clock(), settings);
  std::string other = store.create(1, 2, "admin", "p", "/").token;
  std::vector<std::string> own;
  for (int i = 0; i < 10; ++i) {
    clock.advance(1s);
    own.push_back(store.create(2, 2, "bob", "p", "/").token);
  }
  EXPECT_NE(store.find(other), nullptr);
  EXPECT_EQ(store.sessions().size(), 3u);
  EXPECT_NE(store.find(own[8]), nullptr);
  EXPECT_NE(store.find(own[9]), nullptr);
}

TEST(SessionStore, AUserWithoutALanguageGetsTheFirst) {
  web::SessionStore store;
  EXPECT_EQ(store.create(1, 0, "a", "p", "/").page.language, 1u);
  EXPECT_EQ(store.create(1, 3, "a", "p", "/").page.language, 3u);
}

TEST(SessionStore, EndingAUserEndsAllHisSessions) {
  web::SessionStore store;
  std::string a1 = store.create(7, 2, "a", "p", "/").token, a2 = store.create(7, 2, "a", "q", "/").token;
  std::string b = store.create(8, 2, "b", "p", "/").token;
  EXPECT_EQ(store.end_user(7), 2u);
  EXPECT_EQ(store.find(a1), nullptr);
  EXPECT_EQ(store.find(a2), nullptr);
  EXPECT_NE(store.find(b), nullptr);
}

// The users of the fake routines.
struct FakeUser {
  uint32_t uid;
  std::string digest;
  uint32_t um_word;
  uint32_t portal_word;
  uint32_t gid = 0;
};

class Portal : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zuzo-portal.XXXXXX";
    root_ = mkdtemp(tmpl);
    options_.dbpath = root_ + "/db/";
    options_.webroot = root_ + "/web";
    fs::create_directories(root_ + "/web/jscripts");
    users_["admin"] = {1, web::md5_hex("S3cret-pw"), 32766, 0x1007};
    users_["bob"] = {2, web::md5_hex("bobs-pw"), 6144, 0x4};
    users_["nopw"] = {3, "", 32766, 0x4};
    users_["badpw"] = {4, "not a digest at all, 32 chars..", 32766, 0x4};

    web::Routines routines;
    routines.uid_get = [this](const char login[8]) {
      kfgr_result_t<uint32_t> r;
      auto it = users_.find(std::string(login, strnlen(login, 8)));
      r.value = it == users_.end() ? 0 : it->second.uid;
      return r;
    };
    routines.userinfo3_get = [this](uint32_t uid) {
      kfgr_result_t<kfgr_web_userinfo_t> r;
      r.ok = 0;
      for (const auto& [name, user] : users_)
        if (user.uid == uid) {
          r.ok = 1;
          r.value.uid = uid;
          r.value.language = 2;
          r.value.gid = user.gid;
          std::memcpy(r.value.loginname, name.data(), std::min<size_t>(8, name.size()));
          std::memcpy(r.value.pwcrypted, user.digest.data(), std::min<size_t>(32, user.digest.size()));
        }
      return r;
    };
    // The listing, ten at a time, without digests (as the routines answer it).
    routines.usersearch_begin = [this] {
      ++listings_;
      listed_.clear();
      for (const auto& [name, user] : users_) {
        kfgr_web_userinfo_t u{};
        u.uid = user.uid;
        std::memcpy(u.loginname, name.data(), std::min<size_t>(8, name.size()));
        listed_.push_back(u);
      }
      return kfgr_result_t<vs_cookie_t>{};
    };
    routines.usersearch2_next = [this](vs_cookie_t cookie, uint32_t count) {
      kfgr_result_t<kfgr_web_usersearch_result_t> r;
      r.value.cookie = cookie;
      r.value.count = static_cast<uint32_t>(std::min<size_t>({count, 10, listed_.size() - next_listed_}));
      r.value.users = listed_.data() + next_listed_;
      next_listed_ += r.value.count;
      return r;
    };
    routines.usersearch_end = [this](vs_cookie_t) {
      next_listed_ = 0;
      return kfgr_result_t<vs_bool_t>{};
    };
    routines.sessionperminfo_get = [this](uint32_t uid, uint32_t category) {
      if (while_permission_) while_permission_(uid);
      kfgr_result_t<vs_sessionperminfo_t> r;
      for (const auto& [name, user] : users_)
        if (user.uid == uid) r.value.perm1 = category == 11 ? user.um_word : category == 17 ? user.portal_word : 0;
      return r;
    };
    web::ProgramSeams seams;
    seams.engine = {[this](const char*) { return uint32_t(open_fails_ ? 1 : 0); }, [] { return uint32_t(0); },
                    [] { return true; }, [] {}};
    seams.routines = routines;
    start(std::move(seams));
  }
  void start(web::ProgramSeams seams) {
    seams.session_clock = clock_.clock();
    program_ = std::make_unique<web::Program>(options_, scheduler_, std::move(seams));
    std::string message;
    port_ = serving_.start(*program_, &message);
    ASSERT_GT(port_, 0u) << message;
  }
  void TearDown() override {
    ASSERT_TRUE(serving_.stop());
    program_.reset();
    fs::remove_all(root_);
  }

  httptest::Response get(const std::string& target, const std::string& cookie = "") {
    return httptest::request(port_, "GET", target, cookie.empty() ? "" : "Cookie: " + cookie + "\r\n");
  }
  // The login form: its challenge, and the pre-login cookie it set (or kept).
  std::pair<std::string, std::string> login_form(const std::string& pre = "") {
    auto form = get("/login.html", pre);
    std::string challenge = hex_after(form.body, "NAME='login' VALUE='");
    std::string cookie = pre;
    std::string set = form.headers["set-cookie"];
    if (set.rfind("zuzo_pre=", 0) == 0) cookie = set.substr(0, set.find(';'));
    return {challenge, cookie};
  }
  // What the login form's script sends for a password.
  static std::string answer(const std::string& challenge, const std::string& password) {
    return web::md5_hex(challenge + web::md5_hex(password));
  }
  httptest::Response post_login(const std::string& pre, const std::string& user, const std::string& login) {
    return httptest::request(port_, "POST", "/summary.html",
                             "Cookie: " + pre + "\r\nContent-Type: application/x-www-form-urlencoded\r\n",
                             "user=" + user + "&login=" + login);
  }
  // Logs in through the form; the session cookie ("zuzo_sid=...") or "" on failure.
  std::string login(const std::string& user, const std::string& password) {
    auto [challenge, pre] = login_form();
    auto answered = post_login(pre, user, answer(challenge, password));
    std::string set = answered.headers["set-cookie"];
    if (answered.status != 302 || set.rfind("zuzo_sid=", 0) != 0) return "";
    return set.substr(0, set.find(';'));
  }
  std::string csrf_of(const std::string& cookie) {
    auto bar = get("/top-bar.html", cookie);
    return hex_after(bar.body, "NAME='csrf' VALUE='");
  }

  std::string root_;
  web::Options options_;
  FakeClock clock_;
  httpkit::Scheduler scheduler_;
  std::map<std::string, FakeUser> users_;
  std::vector<kfgr_web_userinfo_t> listed_;
  size_t next_listed_ = 0;
  int listings_ = 0;  // the users listed, from the start
  std::function<void(uint32_t uid)> while_permission_;  // called as a page asks for a user's rights
  std::atomic<bool> open_fails_{false};                 // the database cannot be opened (out of descriptors)
  std::unique_ptr<web::Program> program_;
  unsigned port_ = 0;
  ServingThread serving_;
};

TEST_F(Portal, LoginGivesARandomHttpOnlyCookieAndTheSummary) {
  auto [challenge, pre] = login_form();
  ASSERT_EQ(challenge.size(), 32u);
  ASSERT_FALSE(pre.empty());
  auto answered = post_login(pre, "admin", answer(challenge, "S3cret-pw"));
  EXPECT_EQ(answered.status, 302);
  EXPECT_EQ(answered.headers["location"], "/");
  std::string set = answered.headers["set-cookie"];
  EXPECT_EQ(hex_after(set, "zuzo_sid=").size(), 32u);
  EXPECT_EQ(set.rfind("zuzo_sid=", 0), 0u);
  EXPECT_NE(set.find("HttpOnly"), std::string::npos);
  EXPECT_NE(set.find("SameSite=Strict"), std::string::npos);
  std::string cookie = set.substr(0, set.find(';'));

  // The same answer again: the challenge is used up.
  EXPECT_EQ(post_login(pre, "admin", answer(challenge, "S3cret-pw")).status, 200);

  std::string second = login("admin", "S3cret-pw");
  EXPECT_FALSE(second.empty());
  EXPECT_NE(second, cookie);

  auto summary = get("/summary.html", cookie);
  EXPECT_EQ(summary.status, 200);
  for (const char* icon : {"ImageConfigUM", "ImageConfigIVM", "ImageConfigACD", "ImageConfigRSA"})
    EXPECT_NE(summary.body.find(icon), std::string::npos) << icon;
  EXPECT_NE(summary.body.find("/um?uid=0x00000001"), std::string::npos);
  // 4 icons in 6 places: two empty places.
  size_t empties = 0;
  for (size_t at = summary.body.find("NAME='ImageEmpty'"); at != std::string::npos;
       at = summary.body.find("NAME='ImageEmpty'", at + 1))
    ++empties;
  EXPECT_EQ(empties, 2u);

  // The session frameset at "/" with the session's pages.
  auto frameset = get("/", cookie);
  EXPECT_NE(frameset.body.find("/summary.html?uid=0x00000001"), std::string::npos);
}

// Every login form is the same but for its challenge, new each time, in the form twice and in
// the pre-login cookie; after a wrong login the form is that form with the notice rows added
// (with the web root's script in it).
TEST_F(Portal, EachLoginFormIsTheSameButItsNewChallenge) {
  std::ofstream(root_ + "/web/jscripts/crypt2.js") << "function MD5(text) { return 'md5'; }\n";
  auto form_of = [](const httptest::Response& r, std::string* challenge) {
    *challenge = hex_after(r.body, "NAME='login' VALUE='");
    std::string body = r.body;
    size_t count = 0;
    for (size_t at = body.find(*challenge); !challenge->empty() && at != std::string::npos; at = body.find(*challenge, at)) {
      body.replace(at, challenge->size(), "C");
      ++count;
    }
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(r.headers.at("set-cookie").rfind("zuzo_pre=" + *challenge + ";", 0), 0u);
    return body;
  };
  std::string first, second, third;
  const std::string a = form_of(get("/login.html"), &first);
  const std::string b = form_of(get("/login.html"), &second);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.rfind("<!DOCTYPE", 0), 0u);
  EXPECT_EQ(a.size() - a.rfind("</BODY>\n</HTML>\n"), 16u);
  EXPECT_NE(first, second);
  EXPECT_NE(a.find("function MD5(text) { return 'md5'; }"), std::string::npos);
  EXPECT_EQ(get("/login.html").headers["content-type"], "text/html; charset=iso-8859-1");
  // A wrong login's form: the same before its notice and from the name's row on.
  auto [challenge, pre] = login_form();
  const std::string wrong = form_of(post_login(pre, "admin", answer(challenge, "wrong")), &third);
  const std::string notice_at = "<TR>\n<TD COLSPAN=2 ALIGN=center><P><B>", row = "<TR BGCOLOR='EEF5F8'>";
  const size_t title = a.find(notice_at), notice = wrong.find(notice_at, wrong.find(notice_at) + 1);
  ASSERT_NE(title, std::string::npos);
  ASSERT_NE(notice, std::string::npos);
  EXPECT_EQ(a.find(notice_at, title + 1), std::string::npos);  // no notice in a new form
  EXPECT_EQ(wrong.substr(0, notice), a.substr(0, a.find(row)));
  EXPECT_EQ(wrong.substr(wrong.find(row)), a.substr(a.find(row)));
}

TEST_F(Portal, WrongLoginsFailAndLock) {
  struct Case {
    const char* user;
    const char* password;
  };
  // Unknown user, wrong password, and stored digests that are empty or not a digest.
  for (const Case& c : {Case{"nobody", "x"}, Case{"admin", "wrong"}, Case{"nopw", ""}, Case{"badpw", "x"}}) {
    auto [challenge, pre] = login_form();
    auto answered = post_login(pre, c.user, answer(challenge, c.password));
    EXPECT_EQ(answered.status, 200) << c.user;
    // The login form is German.
    EXPECT_NE(answered.body.find("Falsche Anmeldedaten. Bitte versuchen Sie es erneut."), std::string::npos) << c.user;
    EXPECT_TRUE(answered.headers["set-cookie"].find("zuzo_sid") == std::string::npos) << c.user;
  }
  // An empty stored digest does not log in with the digest of the challenge alone either.
  auto [challenge, pre] = login_form();
  EXPECT_EQ(post_login(pre, "nopw", web::md5_hex(challenge)).status, 200);
  // Nor does a login without the pre-login cookie of its challenge: it gets a fresh form, and it
  // is no failed login of the name (it could never have succeeded).
  auto [other_challenge, other_pre] = login_form();
  auto stale = post_login("zuzo_pre=" + std::string(32, 'a'), "admin", answer(other_challenge, "S3cret-pw"));
  EXPECT_EQ(stale.status, 200);
  EXPECT_NE(stale.body.find("Das Anmeldeformular ist abgelaufen"), std::string::npos);

  // Five failures of one name lock that name: the right password is not even looked at, and it
  // is answered as a wrong one, with the general words on what repeated failures do. The others,
  // all from the same address, still log in.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(login("admin", "wrong"), "");
  EXPECT_EQ(login("admin", "S3cret-pw"), "");
  auto [locked_challenge, locked_pre] = login_form();
  auto locked = post_login(locked_pre, "admin", answer(locked_challenge, "S3cret-pw"));
  EXPECT_NE(locked.body.find("Falsche Anmeldedaten"), std::string::npos);
  EXPECT_NE(locked.body.find("Wiederholte Fehlversuche sperren eine Anmeldung f\xfcr bis zu 5 Minuten."),
            std::string::npos);
  EXPECT_EQ(locked.body.find("Sekunden"), std::string::npos);
  EXPECT_NE(login("bob", "bobs-pw"), "");
  clock_.advance(31s);
  EXPECT_NE(login("admin", "S3cret-pw"), "");
}

// Other local clients may ask for the login form as often as they like: a user's form stays good
// (5,000 forms while he types; 200 a second while he waits ten seconds, five times in a row), and
// forms that grew too old give a fresh form, never a failed login that would lock the name.
TEST_F(Portal, OtherClientsFormsNeitherSpoilNorLockALogin) {
  const int flood = httptest::connect_to(port_);
  ASSERT_GE(flood, 0);
  const std::string ask = "GET /login.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n";
  auto other_client = [&](int forms, int per_second) {
    int answered = 0;
    for (int i = 0; i < forms; ++i) {
      if (::send(flood, ask.data(), ask.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(ask.size())) break;
      answered += httptest::read_one(flood).status == 200;
      if (per_second && (i + 1) % per_second == 0) clock_.advance(1s);
    }
    EXPECT_EQ(answered, forms);
  };
  auto logs_in = [&](const std::string& pre, const std::string& challenge) {
    auto answered = post_login(pre, "admin", answer(challenge, "S3cret-pw"));
    return answered.status == 302 && answered.headers["set-cookie"].rfind("zuzo_sid=", 0) == 0;
  };
  {
    auto [challenge, pre] = login_form();
    other_client(5000, 0);
    EXPECT_TRUE(logs_in(pre, challenge));
  }
  for (int round = 0; round < 5; ++round) {
    auto [challenge, pre] = login_form();
    other_client(2000, 200);
    EXPECT_TRUE(logs_in(pre, challenge)) << round;
  }
  ::close(flood);
  // Five forms answered after their life: each answers a fresh form that says so; the name stays
  // free.
  for (int i = 0; i < 5; ++i) {
    auto [challenge, pre] = login_form();
    clock_.advance(121s);
    auto stale = post_login(pre, "admin", answer(challenge, "S3cret-pw"));
    EXPECT_EQ(stale.status, 200);
    EXPECT_NE(stale.body.find("Das Anmeldeformular ist abgelaufen"), std::string::npos);
    EXPECT_EQ(stale.headers["set-cookie"].find("zuzo_sid"), std::string::npos);
  }
  // The fresh form is good at once.
  auto [challenge, pre] = login_form();
  clock_.advance(121s);
  auto stale = post_login(pre, "admin", answer(challenge, "S3cret-pw"));
  const std::string fresh = stale.headers["set-cookie"];
  EXPECT_TRUE(logs_in(fresh.substr(0, fresh.find(';')), hex_after(stale.body, "NAME='login' VALUE='")));
  EXPECT_NE(login("admin", "S3cret-pw"), "");
}

// Two login forms open in one browser (the second replaced the first's cookie): the first one's
// answer logs in, as it sends its own challenge back.
TEST_F(Portal, TheOlderOfTwoFormsInOneBrowserLogsIn) {
  auto [first, pre] = login_form();
  auto [second, newer] = login_form(pre);
  ASSERT_NE(first, second);
  auto answered = httptest::request(port_, "POST", "/summary.html",
                                    "Cookie: " + newer + "\r\nContent-Type: application/x-www-form-urlencoded\r\n",
                                    "user=admin&challenge=" + first + "&login=" + answer(first, "S3cret-pw"));
  EXPECT_EQ(answered.status, 302);
  EXPECT_EQ(answered.headers["set-cookie"].rfind("zuzo_sid=", 0), 0u);
}

TEST_F(Portal, ALoginInABrowserWithASessionLogsInTheNewUser) {
  std::string bob = login("bob", "bobs-pw");
  ASSERT_FALSE(bob.empty());
  auto [challenge, pre] = login_form(bob);
  auto answered = httptest::request(port_, "POST", "/summary.html",
                                    "Cookie: " + pre + "; " + bob + "\r\nContent-Type: application/x-www-form-urlencoded\r\n",
                                    "user=admin&login=" + answer(challenge, "S3cret-pw"));
  EXPECT_EQ(answered.status, 302);
  std::string set = answered.headers["set-cookie"];
  ASSERT_EQ(set.rfind("zuzo_sid=", 0), 0u);
  std::string admin = set.substr(0, set.find(';'));
  EXPECT_NE(admin, bob);
  EXPECT_NE(get("/summary.html", admin).body.find("/um?uid=0x00000001"), std::string::npos);
  EXPECT_EQ(get("/summary.html", bob).body.find("ImageConfig"), std::string::npos);  // bob's session ended
  // The top bar names who is logged in.
  EXPECT_NE(get("/top-bar.html", admin).body.find("&middot; admin"), std::string::npos);
}

// A session belongs to the user record it was made for: a deleted, renamed, regrouped or
// re-passworded user's session gives nothing, also when his id is given to someone else.
TEST_F(Portal, ASessionEndsWhenItsUserChanges) {
  struct Case {
    const char* what;
    std::function<void(std::map<std::string, FakeUser>&)> change;
  };
  const Case cases[] = {
      {"deleted", [](auto& users) { users.erase("bob"); }},
      {"id given to a new administrator",
       [](auto& users) {
         users.erase("bob");
         users["eve"] = {2, web::md5_hex("eves-pw"), 32766, 0x1007};
       }},
      {"renamed", [](auto& users) { users["robert"] = users["bob"], users.erase("bob"); }},
      {"regrouped", [](auto& users) { users["bob"].gid = 9; }},
      {"new password", [](auto& users) { users["bob"].digest = web::md5_hex("new-pw"); }},
  };
  const auto original = users_;
  for (const Case& c : cases) {
    users_ = original;
    std::string bob = login("bob", "bobs-pw");
    ASSERT_FALSE(bob.empty()) << c.what;
    ASSERT_NE(get("/summary.html", bob).body.find("ImageConfigUM"), std::string::npos) << c.what;
    c.change(users_);
    EXPECT_NE(get("/um/users/view.html", bob).status, 200) << c.what;
    EXPECT_EQ(get("/summary.html", bob).body.find("ImageConfig"), std::string::npos) << c.what;
  }
}

// A database that cannot be opened (out of descriptors) says nothing of the user: his pages and
// forms are answered 503 with Retry-After, and his session is still his once it opens again.
TEST_F(Portal, AFailedDatabaseOpenEndsNoSession) {
  const std::string admin = login("admin", "S3cret-pw");
  ASSERT_FALSE(admin.empty());
  open_fails_ = true;
  for (const char* page : {"/summary.html", "/status.html", "/um/users/view.html"}) {
    const httptest::Response busy = get(page, admin);
    EXPECT_EQ(busy.status, 503) << page;
    EXPECT_EQ(busy.headers.count("retry-after") ? busy.headers.at("retry-after") : "", "1") << page;
  }
  open_fails_ = false;
  EXPECT_NE(get("/summary.html", admin).body.find("ImageConfigUM"), std::string::npos) << "the session ended";
  EXPECT_EQ(get("/um/users/view.html", admin).status, 200);
}

// A logged-in user's post may change users: the next login lists them again, and the one after
// it takes that listing.
TEST_F(Portal, LoginsAfterAUsersPostListTheUsersOnce) {
  const std::string bob = login("bob", "bobs-pw");
  ASSERT_FALSE(bob.empty());
  httptest::request(port_, "POST", "/summary.html",
                    "Cookie: " + bob + "\r\nContent-Type: application/x-www-form-urlencoded\r\n", "shown=1");
  const int before = listings_;
  ASSERT_FALSE(login("admin", "S3cret-pw").empty());
  ASSERT_FALSE(login("bob", "bobs-pw").empty());
  EXPECT_EQ(listings_ - before, 1);
}

// While a logged-in user's page is busy in the database, another user's login form and login
// post are answered: they wait for no page. (The page is let go after 10 s, so that a login
// that waits for it ends the test instead of hanging it.)
TEST_F(Portal, ALoginIsAnsweredWhileAnotherUsersPageIsBusy) {
  const std::string admin = login("admin", "S3cret-pw");
  ASSERT_FALSE(admin.empty());
  std::mutex lock;
  std::condition_variable changed;
  bool busy = false, let_go = false;
  while_permission_ = [&](uint32_t uid) {
    if (uid != 1) return;
    std::unique_lock<std::mutex> hold(lock);
    busy = true;
    changed.notify_all();
    changed.wait_for(hold, 10s, [&] { return let_go; });
    let_go = true;
  };
  std::thread page([&] { EXPECT_EQ(get("/summary.html", admin).status, 200); });
  {
    std::unique_lock<std::mutex> hold(lock);
    ASSERT_TRUE(changed.wait_for(hold, 10s, [&] { return busy; }));
  }
  const std::string bob = login("bob", "bobs-pw");
  bool page_still_busy = false;
  {
    std::lock_guard<std::mutex> hold(lock);
    page_still_busy = !let_go;
    let_go = true;
  }
  changed.notify_all();
  page.join();
  while_permission_ = nullptr;
  EXPECT_FALSE(bob.empty());
  EXPECT_TRUE(page_still_busy) << "the login waited for the page";
}

// A form post of a logged-in user takes the page lock, also for a page that needs no database:
// while another user's page holds the lock, the post is not answered; it is answered after it.
TEST_F(Portal, AUsersFormPostWaitsForThePageLock) {
  const std::string admin = login("admin", "S3cret-pw"), bob = login("bob", "bobs-pw");
  ASSERT_FALSE(admin.empty());
  ASSERT_FALSE(bob.empty());
  std::mutex lock;
  std::condition_variable changed;
  bool busy = false, let_go = false, bob_answered = false, bob_answered_while_busy = false;
  while_permission_ = [&](uint32_t uid) {
    if (uid != 1) return;
    std::unique_lock<std::mutex> hold(lock);
    busy = true;
    changed.notify_all();
    changed.wait_for(hold, 10s, [&] { return let_go; });
    let_go = true;
  };
  std::thread page([&] { EXPECT_EQ(get("/summary.html", admin).status, 200); });
  {
    std::unique_lock<std::mutex> hold(lock);
    ASSERT_TRUE(changed.wait_for(hold, 10s, [&] { return busy; }));
  }
  int posted = 0;
  std::thread post([&] {
    posted = httptest::request(port_, "POST", "/top-bar.html",
                               "Cookie: " + bob + "\r\nContent-Type: application/x-www-form-urlencoded\r\n", "shown=1")
                 .status;
    std::lock_guard<std::mutex> hold(lock);
    bob_answered = true;
    bob_answered_while_busy = !let_go;
    changed.notify_all();
  });
  {
    // A post that skipped the lock is answered within this time; one that waits is not.
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_for(hold, 1s, [&] { return bob_answered; });
    let_go = true;
  }
  changed.notify_all();
  page.join();
  post.join();
  while_permission_ = nullptr;
  EXPECT_EQ(posted, 200);
  EXPECT_FALSE(bob_answered_while_busy) << "the post was answered beside the busy page";
}

// A browser's device token from before a password change or a logout counts as no token: once
// other clients have locked the name, its right password is refused like theirs, and answered as
// theirs (no lock told). Without a change it gets in.
TEST_F(Portal, ATokenFromBeforeAPasswordChangeOrALogoutCountsAsNone) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string& session)> change;  // the password afterwards
    bool gets_in;
  };
  const Case cases[] = {
      {"nothing changed", [](const std::string&) { return std::string("S3cret-pw"); }, true},
      {"new password",
       [this](const std::string&) {
         users_["admin"].digest = web::md5_hex("new-pw");
         clock_.advance(6s);  // the users are read again
         return std::string("new-pw");
       },
       false},
      {"logged out",
       [this](const std::string& session) {
         httptest::request(port_, "POST", "/", "Cookie: " + session + "\r\nContent-Type: application/x-www-form-urlencoded\r\n",
                           "logout=1&csrf=" + csrf_of(session));
         EXPECT_EQ(get("/summary.html", session).body.find("ImageConfig"), std::string::npos);
         return std::string("S3cret-pw");
       },
       false},
  };
  const auto original = users_;
  for (const Case& c : cases) {
    users_ = original;
    clock_.advance(16min);  // the last case's counts are forgotten
    const std::string session = login("admin", "S3cret-pw");
    ASSERT_FALSE(session.empty()) << c.what;
    const std::string set = get("/", session).headers["set-cookie"];
    ASSERT_EQ(set.rfind(web::SessionStore::device_cookie_name("admin") + "=", 0), 0u) << c.what;
    const std::string device = set.substr(0, set.find(';'));
    const std::string password = c.change(session);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(login("admin", "guess"), "") << c.what;
    auto [challenge, pre] = login_form();
    auto answered = post_login(pre + "; " + device, "admin", answer(challenge, password));
    EXPECT_EQ(answered.status == 302, c.gets_in) << c.what;
    EXPECT_EQ(answered.body.find("Falsche Anmeldedaten") != std::string::npos, !c.gets_in) << c.what;
    EXPECT_EQ(answered.body.find("Zu viele fehlgeschlagene Anmeldungen"), std::string::npos) << c.what;
  }
}

// The browser holding its device token is told of the lock at the failure that makes it, in its
// seconds, and at each try while the lock holds (its right password too); its four failures
// before are plain wrong passwords.
TEST_F(Portal, TheTokensHolderIsToldOfTheLockAtTheFailureThatMakesIt) {
  const std::string session = login("admin", "S3cret-pw");
  ASSERT_FALSE(session.empty());
  const std::string set = get("/", session).headers["set-cookie"];
  ASSERT_EQ(set.rfind(web::SessionStore::device_cookie_name("admin") + "=", 0), 0u) << set;
  const std::string device = set.substr(0, set.find(';'));
  const auto try_with_token = [&](const char* password) {
    auto [challenge, pre] = login_form();
    return post_login(pre + "; " + device, "admin", answer(challenge, password)).body;
  };
  for (int failure = 1; failure <= 4; ++failure) {
    const std::string body = try_with_token("guess");
    EXPECT_NE(body.find("Falsche Anmeldedaten"), std::string::npos) << "failure " << failure;
    EXPECT_EQ(body.find("Sekunden"), std::string::npos) << "failure " << failure;
  }
  const std::string locking = try_with_token("guess");
  EXPECT_NE(locking.find("Zu viele fehlgeschlagene Anmeldungen. Bitte warten Sie 30 Sekunden"), std::string::npos)
      << "the fifth failure";
  EXPECT_EQ(locking.find("Falsche Anmeldedaten"), std::string::npos);
  clock_.advance(12s);
  EXPECT_NE(try_with_token("S3cret-pw").find("Bitte warten Sie 18 Sekunden"), std::string::npos);
}

// The device tokens' key is kept in the database folder for the server alone, so that a
// browser's token outlives a restart.
TEST_F(Portal, TheDeviceTokensKeyIsKeptInTheDatabaseFolder) {
  const std::string key = options_.dbpath + "web-device.key";
  ASSERT_TRUE(fs::exists(key));
  EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::file_size(key), 64u);
}

TEST_F(Portal, ForgedIdsGetNothing) {
  std::string cookie = login("bob", "bobs-pw");
  ASSERT_FALSE(cookie.empty());
  for (const char* target : {"/summary.html?uid=0x00000001", "/summary.html?uid=0x00000002", "/status.html?uid=0x00000001",
                             "/um/users/view.html?uid=0x00000001"}) {
    auto page = get(target);
    EXPECT_EQ(page.status, 200) << target;
    EXPECT_EQ(page.body.find("ImageConfig"), std::string::npos) << target;
    EXPECT_NE(page.body.find("NAME='FrameBase'"), std::string::npos) << target;
  }
  // A made-up token is no session; the session's own "uid" follows the cookie, not the query.
  EXPECT_EQ(get("/summary.html", "zuzo_sid=" + std::string(32, 'f')).body.find("ImageConfig"), std::string::npos);
  auto own = get("/summary.html?uid=0x00000001", cookie);
  EXPECT_NE(own.body.find("portalmydata.html?uid=0x00000002"), std::string::npos);
  EXPECT_NE(own.body.find("My data and terminals"), std::string::npos);
}

TEST_F(Portal, ExpiryAndLogout) {
  std::string cookie = login("admin", "S3cret-pw");
  ASSERT_FALSE(cookie.empty());
  clock_.advance(31min);
  EXPECT_EQ(get("/summary.html", cookie).body.find("ImageConfig"), std::string::npos);

  cookie = login("admin", "S3cret-pw");
  std::string csrf = csrf_of(cookie);
  ASSERT_EQ(csrf.size(), 32u);
  // Without the form token (as another site would send it), or by a link, the session stays.
  auto post = [&](const std::string& body) {
    return httptest::request(port_, "POST", "/", "Cookie: " + cookie + "\r\nContent-Type: application/x-www-form-urlencoded\r\n", body);
  };
  for (const std::string& body : {std::string("logout=1"), "logout=1&csrf=" + std::string(32, '0')}) {
    EXPECT_EQ(post(body).status, 302);
    EXPECT_NE(get("/summary.html", cookie).body.find("ImageConfig"), std::string::npos) << body;
  }
  EXPECT_EQ(get("/?logout&csrf=" + csrf, cookie).status, 302);
  EXPECT_NE(get("/summary.html", cookie).body.find("ImageConfig"), std::string::npos);
  auto out = post("logout=1&csrf=" + csrf);
  EXPECT_EQ(out.status, 302);
  EXPECT_NE(out.headers["set-cookie"].find("Max-Age=0"), std::string::npos);
  EXPECT_EQ(get("/summary.html", cookie).body.find("ImageConfig"), std::string::npos);
}

TEST_F(Portal, EchoedValuesAreEscaped) {
  std::string cookie = login("admin", "S3cret-pw");
  auto bar = get("/top-bar.html?aattNewSesId=%27%3E%3Cscript%3Ex%3C/script%3E", cookie);
  EXPECT_EQ(bar.body.find("<script>x"), std::string::npos);
  EXPECT_NE(bar.body.find("aattSesId=%27%3E%3Cscript%3Ex%3C%2Fscript%3E"), std::string::npos);
  auto frames = get("/?aattSesId=%27%3E%3Cscript%3Ex", cookie);
  EXPECT_EQ(frames.body.find("<script>x"), std::string::npos);
  // No top bar without a session has a logout.
  EXPECT_EQ(get("/top-bar.html").body.find("FunctionLogout"), std::string::npos);
  // Before a login the bar speaks the login form's language.
  EXPECT_NE(get("/top-bar.html?ButtonSummary=0").body.find(">Hilfe&nbsp;-&nbsp;Index</A>"), std::string::npos);
}

TEST_F(Portal, StatusPageOnlyForFullUserManagement) {
  std::string bob = login("bob", "bobs-pw");
  std::string admin = login("admin", "S3cret-pw");
  EXPECT_EQ(get("/status.html", bob).status, 403);
  auto status = get("/status.html", admin);
  EXPECT_EQ(status.status, 200);
  EXPECT_NE(status.body.find("bob"), std::string::npos);
  EXPECT_NE(status.body.find("0x00000001"), std::string::npos);
  EXPECT_EQ(status.body.find(admin.substr(strlen("zuzo_sid="))), std::string::npos);
  EXPECT_EQ(status.body.find(bob.substr(strlen("zuzo_sid="))), std::string::npos);
}

// The administrator's overview names, for each session, the path its login was sent to.
TEST_F(Portal, StatusPageShowsThePathEachSessionLoggedInFrom) {
  std::string admin = login("admin", "S3cret-pw");
  auto [challenge, pre] = login_form();
  auto answered = httptest::request(port_, "POST", "/start/from-here.html",
                                    "Cookie: " + pre + "\r\nContent-Type: application/x-www-form-urlencoded\r\n",
                                    "user=bob&login=" + answer(challenge, "bobs-pw"));
  ASSERT_EQ(answered.status, 302);
  auto status = get("/status.html", admin);
  ASSERT_EQ(status.status, 200);
  const size_t bob = status.body.find("<P>bob&nbsp;");
  ASSERT_NE(bob, std::string::npos) << status.body;
  const size_t end = status.body.find("</TR>", bob);
  EXPECT_NE(status.body.substr(bob, end - bob).find("<P>/start/from-here.html&nbsp;"), std::string::npos) << status.body;
  EXPECT_NE(status.body.find("<P>/summary.html&nbsp;"), std::string::npos) << "the administrator's own session";
}

TEST_F(Portal, HeadStaticAndCrossSitePosts) {
  auto head = httptest::request(port_, "HEAD", "/anything.html");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
  // Static folders pass without a session (the file handler answers).
  EXPECT_EQ(get("/css/none.css?uid=0x12345678").status, 404);
  std::string cookie = login("admin", "S3cret-pw");
  auto cross = httptest::request(port_, "POST", "/summary.html",
                                 "Cookie: " + cookie + "\r\nOrigin: http://evil.example\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\n", "x=1");
  EXPECT_EQ(cross.status, 403);
  // "null" is the origin of sandboxed frames and data: pages, which any site can make.
  auto opaque = httptest::request(port_, "POST", "/summary.html",
                                  "Cookie: " + cookie + "\r\nOrigin: null\r\nContent-Type: application/x-www-form-urlencoded\r\n", "x=1");
  EXPECT_EQ(opaque.status, 403);
  auto same = httptest::request(port_, "POST", "/summary.html",
                                "Cookie: " + cookie + "\r\nOrigin: http://127.0.0.1:" + std::to_string(port_) +
                                    "\r\nContent-Type: application/x-www-form-urlencoded\r\n", "x=1");
  EXPECT_EQ(same.status, 200);
}

// The same protocol on a real database: the bootstrap's administrator logs in through the
// user routines.
class RealPortal : public Portal {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zuzo-portal.XXXXXX";
    root_ = mkdtemp(tmpl);
    options_.dbpath = root_ + "/db/";
    options_.webroot = root_ + "/web";
  }
};

TEST_F(RealPortal, BootstrapCreatesTheAdministratorOnceWhoThenLogsIn) {
  std::string password, message;
  {
    web::RequestDatabase database(options_.dbpath, web::engine_calls());
    ASSERT_EQ(web::bootstrap_administrator(database, "admin", "", &password, &message), web::BootstrapResult::kCreated)
        << message;
    EXPECT_EQ(password.size(), 16u);
    std::string again;
    EXPECT_EQ(web::bootstrap_administrator(database, "admin", "other-pw", &again, &message), web::BootstrapResult::kExists);
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(web::bootstrap_administrator(database, "much-too-long", "", &again, &message),
              web::BootstrapResult::kFailed);
  }
  start(web::ProgramSeams{});
  EXPECT_EQ(login("admin", "other-pw"), "");
  std::string cookie = login("admin", password);
  ASSERT_FALSE(cookie.empty());
  auto summary = get("/summary.html", cookie);
  EXPECT_NE(summary.body.find("ImageConfigUM"), std::string::npos);
  EXPECT_EQ(get("/status.html", cookie).status, 200);
}


// A browser: the cookies its answers set (one an answer), sent back with every request.
struct Browser {
  std::map<std::string, std::string> cookies;
  std::string header() const {
    std::string line;
    for (const auto& [name, value] : cookies) line += (line.empty() ? "" : "; ") + name + "=" + value;
    return line.empty() ? "" : "Cookie: " + line + "\r\n";
  }
  void take(const httptest::Response& answer) {
    auto set = answer.headers.find("set-cookie");
    if (set == answer.headers.end()) return;
    const std::string& line = set->second;
    const size_t eq = line.find('='), end = line.find(';');
    if (line.find("Max-Age=0") != std::string::npos)
      cookies.erase(line.substr(0, eq));
    else
      cookies[line.substr(0, eq)] = line.substr(eq + 1, end - eq - 1);
  }
};

// Every run of 32 hexadecimal digits (challenges, tokens) as "#".
std::string masked(std::string text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t end = at;
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end - at == 32)
      out += '#';
    else
      out.append(text, at, std::max(end, at + 1) - at);
    at = std::max(end, at + 1);
  }
  return out;
}

// The seconds a lock notice names (0 without one).
int64_t notice_wait(const std::string& body) {
  const std::string marker = "Bitte warten Sie ";
  const size_t at = body.find(marker);
  return at == std::string::npos ? 0 : std::stoll(body.substr(at + marker.size()));
}

class RealLogin : public RealPortal {
 protected:
  // The database with its administrator (admin / S3cret-pw) and, when asked, a user of the
  // default group (user / users-pw).
  void prepare(bool with_user = false, const web::SessionSettings& sessions = {}) {
    std::string password, message;
    web::RequestDatabase database(options_.dbpath, web::engine_calls());
    ASSERT_EQ(web::bootstrap_administrator(database, "admin", "S3cret-pw", &password, &message),
              web::BootstrapResult::kCreated)
        << message;
    if (with_user) {
      ASSERT_TRUE(database.open());
      char admin[8] = {'a', 'd', 'm', 'i', 'n'};
      kfgr_web_userinfo_t u{};
      std::memcpy(u.loginname, "user", 4);
      const std::string digest = web::md5_hex("users-pw");
      std::memcpy(u.pwcrypted, digest.data(), 32);
      u.gid = kfgr_usergrp_default_ids_get().value.role2;
      u.language = 2;
      EXPECT_TRUE(kfgr__vs_user_create3(kfgr__vs_uid_get(admin).value, u).ok);
      database.end_request();
    }
    web::ProgramSeams seams;
    seams.sessions = sessions;
    start(std::move(seams));
  }
  // A failed login's whole answer for a name (its date left out, its challenge masked).
  std::string failed_as(const std::string& user) {
    auto [challenge, pre] = login_form();
    auto answered = post_login(pre, user, answer(challenge, "wrong"));
    std::string all = std::to_string(answered.status) + "\n";
    for (const auto& [name, value] : answered.headers)
      if (name != "date") all += name + ": " + value + "\n";
    return masked(all + answered.body);
  }
  httptest::Response in(Browser& browser, const std::string& method, const std::string& target,
                        const std::string& body = "") {
    auto answer = httptest::request(port_, method, target,
                                    browser.header() + (body.empty() ? "" : "Content-Type: application/x-www-form-urlencoded\r\n"),
                                    body);
    browser.take(answer);
    return answer;
  }
  // Logs in through the login form as a browser does, and opens the session's first page.
  bool browser_login(Browser& browser, const std::string& user, const std::string& password) {
    auto form = in(browser, "GET", "/login.html");
    const std::string challenge = hex_after(form.body, "NAME='login' VALUE='");
    auto answered = in(browser, "POST", "/summary.html", "user=" + user + "&login=" + answer(challenge, password));
    if (answered.status != 302 || answered.headers["set-cookie"].rfind("zuzo_sid=", 0) != 0) return false;
    return in(browser, "GET", "/").status == 200;
  }
};

// Each logout writes the device tokens' ends to their file: 40 logins and logouts leave the
// process with as many descriptors as one did. The server closes a connection's side after the
// client has read its answer's end, so on a loaded machine the last few may still be closing when
// they are counted; a descriptor lost per logout would be 39 more.
TEST_F(RealLogin, LoginsAndLogoutsLeaveNoDescriptorBehind) {
  prepare();
  const auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  const auto login_and_out = [&] {
    Browser browser;
    ASSERT_TRUE(browser_login(browser, "admin", "S3cret-pw"));
    const std::string csrf = hex_after(in(browser, "GET", "/top-bar.html").body, "NAME='csrf' VALUE='");
    ASSERT_EQ(in(browser, "POST", "/", "logout=1&csrf=" + csrf).status, 302);
  };
  login_and_out();
  const auto after_one = open_descriptors();
  for (int i = 1; i < 40; ++i) login_and_out();
  EXPECT_LE(open_descriptors(), after_one + 3);
}

// The rightful user is never shut out: his browser logged in before, and while another client
// guesses his password for 40 s, the browser's right password gets in on each try. A client
// without the browser's token is locked all the while (its right password refused, no lock told),
// never longer than five minutes at a time.
TEST_F(RealLogin, ABrowserThatLoggedInBeforeGetsInWhileAnotherClientGuesses) {
  prepare();
  Browser browser;
  ASSERT_TRUE(browser_login(browser, "admin", "S3cret-pw"));
  const std::string device = web::SessionStore::device_cookie_name("admin");
  ASSERT_EQ(browser.cookies[device].size(), 60u);
  const std::string csrf = hex_after(in(browser, "GET", "/top-bar.html").body, "NAME='csrf' VALUE='");
  EXPECT_EQ(in(browser, "POST", "/", "logout=1&csrf=" + csrf).status, 302);
  ASSERT_EQ(browser.cookies.count("zuzo_sid"), 0u);
  // The logout ended the browser's token; the next login gives it a new one.
  ASSERT_TRUE(browser_login(browser, "admin", "S3cret-pw"));

  int browser_in = 0, fresh_locked = 0;
  int64_t longest = 0;
  const web::SessionStore::Holder admin{1, web::md5_hex("S3cret-pw")};
  auto fresh_client = [&] {
    const int64_t wait = program_->sessions().locked_for("admin", &admin, "");
    auto [challenge, pre] = login_form();
    const auto answered = post_login(pre, "admin", answer(challenge, "S3cret-pw"));
    EXPECT_EQ(answered.status, 200);
    EXPECT_EQ(notice_wait(answered.body), 0);
    fresh_locked += wait > 0;
    longest = std::max(longest, wait);
    return wait;
  };
  for (int second = 0; second < 40; ++second) {
    for (int guess = 0; guess < 6; ++guess) EXPECT_EQ(login("admin", "guess" + std::to_string(guess)), "");
    browser_in += browser_login(browser, "admin", "S3cret-pw");
    fresh_client();
    clock_.advance(1s);
  }
  EXPECT_EQ(browser_in, 40);
  EXPECT_EQ(fresh_locked, 40);
  // The guessing goes on for half an hour: each lock waited out, the next five guesses lock again.
  for (int lock = 0; lock < 8; ++lock) {
    clock_.advance(std::chrono::seconds(fresh_client()));
    for (int guess = 0; guess < 5; ++guess) EXPECT_EQ(login("admin", "again"), "");
  }
  EXPECT_EQ(longest, 300);
  EXPECT_TRUE(browser_login(browser, "admin", "S3cret-pw"));
}

// Whatever the name, and after five failures under names that do not exist, a failed login gets
// the same answer, byte for byte but for its fresh challenge; so does a locked one, which tells
// no lock.
TEST_F(RealLogin, EveryFailedLoginIsAnsweredAlike) {
  prepare();
  for (const char* guess : {"root", "guest", "test", "user", "oracle"}) EXPECT_EQ(login(guess, "x"), "");
  const std::string real = failed_as("admin"), unknown = failed_as("nobody");
  EXPECT_EQ(real, unknown);
  EXPECT_NE(real.find("Falsche Anmeldedaten"), std::string::npos);
  for (int i = 0; i < 4; ++i) failed_as("admin"), failed_as("nobody");
  const std::string real_locked = failed_as("admin"), unknown_locked = failed_as("nobody");
  EXPECT_EQ(real_locked, unknown_locked);
  EXPECT_EQ(real_locked, real);
  const web::SessionStore::Holder admin{1, web::md5_hex("S3cret-pw")};  // a tokenless count needs no id
  EXPECT_GT(program_->sessions().locked_for("admin", &admin, ""), 0);
}

// Wrong logins under 3,000 made-up names, far more than the other names' table holds: the real
// users' tokenless browsers log in on their first try, and a wrong password for a real name, a
// fresh made-up one and one of the flood are answered alike.
TEST_F(RealLogin, AFloodOfMadeUpNamesLeavesEveryRealNameFree) {
  web::SessionSettings sessions;
  sessions.name_counts = 256;
  prepare(true, sessions);
  for (int i = 0; i < 3000; ++i) {
    const std::string body = "user=x" + std::to_string(i) + "&challenge=" + program_->sessions().issue_challenge() +
                             "&login=0123456789abcdef0123456789abcdef";
    ASSERT_EQ(httptest::request(port_, "POST", "/summary.html", "Content-Type: application/x-www-form-urlencoded\r\n", body)
                  .status,
              200)
        << i;
  }
  EXPECT_LE(program_->sessions().count_sizes().names, 256u);
  EXPECT_NE(login("admin", "S3cret-pw"), "");
  EXPECT_NE(login("user", "users-pw"), "");
  const std::string real = failed_as("admin");
  EXPECT_NE(real.find("Falsche Anmeldedaten"), std::string::npos);
  EXPECT_EQ(failed_as("fresh"), real);
  EXPECT_EQ(failed_as("x2999"), real);
}

// A user of the default group logging in 1,030 times ends only his own sessions.
TEST_F(RealLogin, OneUsersLoginsLeaveTheOthersSessions) {
  prepare(true);
  const std::string admin = login("admin", "S3cret-pw");
  ASSERT_FALSE(admin.empty());
  int in = 0;
  for (int i = 0; i < 1030; ++i) in += !login("user", "users-pw").empty();
  EXPECT_EQ(in, 1030);
  EXPECT_NE(get("/summary.html", admin).body.find("ImageConfigUM"), std::string::npos);
  EXPECT_EQ(program_->sessions().sessions().size(), 33u);
}

// 1,000 connections queue wrong login posts, eight each; a logged-in user's page meanwhile
// answers within 0.25 s (1 s under the memory and thread checkers), about as fast as while as many login forms are asked for (on a loaded
// machine, where that takes longer, within four times that; a login post that stood in line for
// the pages takes seconds).
TEST_F(RealLogin, LoginPostsNeverHoldALoggedInUsersPage) {
  prepare();
  ASSERT_TRUE(httptest::raise_descriptor_limit(2400));
  const std::string admin = login("admin", "S3cret-pw");
  ASSERT_FALSE(admin.empty());
  // How long the user's page took; nullopt when it did not come (the client waits 10 s at most).
  auto page_time = [&]() -> std::optional<std::chrono::steady_clock::duration> {
    const auto began = std::chrono::steady_clock::now();
    if (get("/summary.html", admin).body.find("ImageConfigUM") == std::string::npos) return std::nullopt;
    return std::chrono::steady_clock::now() - began;
  };
  constexpr int kConnections = 1000, kRequests = 8;
  // Answers keep coming while the server works through the requests: none on any connection for
  // this long is a server that stopped answering them.
  constexpr auto kQuiet = 10s;
  // All of them come within a few seconds, under the checkers too: ten times that on a loaded
  // machine is a fault as well.
  constexpr auto kAll = 30s;
  // The slowest page while every connection sends its requests and reads the answers; and how
  // many pages were asked for meanwhile. `whole` turns false, with a failure saying why, when a
  // page or the connections' answers did not come.
  auto slowest_during = [&](const std::function<std::string()>& next_request, int* pages, bool* whole) {
    std::vector<int> fds;
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    for (int i = 0; i < kConnections; ++i) {
      const int fd = httptest::connect_to(port_);
      EXPECT_GE(fd, 0) << i;
      if (fd < 0) break;
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u32 = static_cast<uint32_t>(fds.size());
      ::epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event);
      fds.push_back(fd);
    }
    std::atomic<int> answered{0};
    std::atomic<bool> over{false}, reading{true};
    std::thread reader([&] {
      // Counts the answers' status lines on every connection, until all came, none came for
      // kQuiet or kAll has passed.
      std::vector<std::string> tails(fds.size());
      std::vector<epoll_event> events(256);
      auto last = std::chrono::steady_clock::now();
      const auto until = last + kAll;
      char buffer[65536];
      while (!over && answered < kConnections * kRequests && std::chrono::steady_clock::now() - last < kQuiet &&
             std::chrono::steady_clock::now() < until) {
        const int ready = ::epoll_wait(poller, events.data(), static_cast<int>(events.size()), 100);
        for (int e = 0; e < ready; ++e) {
          const uint32_t i = events[e].data.u32;
          const ssize_t got = ::recv(fds[i], buffer, sizeof buffer, MSG_DONTWAIT);
          if (got <= 0) {
            ::epoll_ctl(poller, EPOLL_CTL_DEL, fds[i], nullptr);
            continue;
          }
          const std::string text = tails[i] + std::string(buffer, static_cast<size_t>(got));
          for (size_t at = text.find("HTTP/1.1 "); at != std::string::npos; at = text.find("HTTP/1.1 ", at + 1)) {
            ++answered;
            last = std::chrono::steady_clock::now();
          }
          tails[i] = text.substr(text.size() - std::min<size_t>(text.size(), 8));
        }
      }
      reading = false;
    });
    std::thread sender([&] {
      // The first request that cannot be sent ends the sending, told once.
      for (int round = 0; round < kRequests && !over; ++round)
        for (size_t i = 0; i < fds.size(); ++i) {
          const std::string bytes = next_request();
          if (::send(fds[i], bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
            ADD_FAILURE() << "request " << round + 1 << " on connection " << i << " not sent: " << std::strerror(errno);
            return;
          }
        }
    });
    std::chrono::steady_clock::duration slowest{};
    *pages = 0;
    while (reading && answered < kConnections * kRequests && *pages < 2000) {
      const auto took = page_time();
      if (!took) {
        ADD_FAILURE() << "the logged-in user's page did not come (" << answered.load() << " of "
                      << kConnections * kRequests << " requests answered meanwhile)";
        *whole = false;
        break;
      }
      slowest = std::max(slowest, *took);
      ++*pages;
    }
    over = true;
    sender.join();
    reader.join();
    for (int fd : fds) ::close(fd);
    ::close(poller);
    if (*whole && answered.load() != kConnections * kRequests) {
      ADD_FAILURE() << answered.load() << " of " << kConnections * kRequests << " requests answered within "
                    << std::chrono::duration<double>(kAll).count() << " s, or none came for "
                    << std::chrono::duration<double>(kQuiet).count() << " s";
      *whole = false;
    }
    return slowest;
  };
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  int form_pages = 0, post_pages = 0, later_form_pages = 0;
  bool whole = true;
  const auto forms = [&] { return "GET /login.html HTTP/1.1\r\n" + host + "\r\n"; };
  const auto with_forms = slowest_during(forms, &form_pages, &whole);
  ASSERT_TRUE(whole) << "while the login forms were asked for";
  const auto with_posts = slowest_during(
      [&] {
        const std::string body = "user=admin&challenge=" + program_->sessions().issue_challenge() +
                                 "&login=0123456789abcdef0123456789abcdef";
        return "POST /summary.html HTTP/1.1\r\n" + host +
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
      },
      &post_pages, &whole);
  ASSERT_TRUE(whole) << "while the login posts were queued";
  // The forms once more after the posts: a machine whose load rose meanwhile raises the baseline
  // with it, as a few slow pages of a busy moment are not the posts' doing.
  const auto baseline = std::max(with_forms, slowest_during(forms, &later_form_pages, &whole));
  ASSERT_TRUE(whole) << "while the login forms were asked for again";
  EXPECT_GT(post_pages, 0);
  std::printf("a logged-in user's page under %d queued login posts: slowest %.0f ms of %d; under as many login forms: %.0f ms of %d\n",
              kConnections * kRequests, std::chrono::duration<double, std::milli>(with_posts).count(), post_pages,
              std::chrono::duration<double, std::milli>(baseline).count(), form_pages + later_form_pages);
  // Under the checkers every post costs several times its release time, the login form less so:
  // there a page still answers within a second, where standing in line behind 8,000 posts takes
  // seconds.
#if defined(PROJECT_SANITIZED_ADDRESS) || defined(PROJECT_SANITIZED_THREAD)
  constexpr std::chrono::milliseconds kFloor = 1000ms;
#else
  constexpr std::chrono::milliseconds kFloor = 250ms;
#endif
  EXPECT_LE(with_posts, std::max<std::chrono::steady_clock::duration>(kFloor, 4 * baseline))
      << "slowest page " << std::chrono::duration<double>(with_posts).count() << " s (" << post_pages
      << " pages) during the posts, " << std::chrono::duration<double>(baseline).count() << " s ("
      << form_pages + later_form_pages << " pages) during the forms";
}

}  // namespace
