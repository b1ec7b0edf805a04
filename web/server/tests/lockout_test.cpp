// The login lock-out's counts: the real and made-up names' tables under a flood of made-up names,
// the first lock's edges, and the device tokens' counts and the tokens' ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "web/portal.h"
#include "web/sessions.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Attempt = web::SessionStore::Attempt;
using Holder = web::SessionStore::Holder;

namespace {

struct MovedClock {
  std::atomic<int64_t> offset_s{0};
  httpkit::Clock clock() {
    auto base = std::chrono::steady_clock::now();
    return [this, base] { return base + std::chrono::seconds(offset_s.load()); };
  }
  void advance(std::chrono::seconds s) { offset_s += s.count(); }
};

// 400,000 wrong logins under made-up names (100,000 names, four each: none locks) leave every
// real name's tokenless browser free: each logs in on its first try, and a real name locked
// before the flood is still locked after it. Memory stays at the table's bound. A real name with
// four failures before the flood keeps them: its next failure locks it. Every failed answer, for
// a real name or a made-up one, locked or not, is the same.
TEST(LockOut, AFloodOfMadeUpNamesLocksNoRealNameAndTellsNoName) {
  MovedClock clock;
  web::SessionStore store(clock.clock());
  std::vector<std::pair<std::string, Holder>> users;
  for (uint32_t uid = 1; uid <= 50; ++uid)
    users.push_back({"user" + std::to_string(uid), Holder{uid, web::md5_hex("pw" + std::to_string(uid))}});
  const Holder& guessed = users[49].second;
  for (int i = 0; i < 5; ++i) store.attempt("user50", &guessed, "", false);
  const Holder& candidate = users[48].second;
  for (int i = 0; i < 4; ++i) {
    store.attempt("user49", &candidate, "", false);
    store.attempt("no-such-user", nullptr, "", false);
  }
  const auto same_as_wrong = [](const Attempt& a) { return a.outcome == Attempt::kWrong && a.wait == 0 && a.device_token.empty(); };
  int answered_wrong = 0;
  for (int i = 0; i < 400000; ++i) answered_wrong += same_as_wrong(store.attempt("m" + std::to_string(i / 4), nullptr, "", false));
  EXPECT_EQ(answered_wrong, 400000);
  EXPECT_LE(store.count_sizes().names, store.settings().name_counts);
  EXPECT_TRUE(same_as_wrong(store.attempt("user50", &guessed, "", true)));
  EXPECT_GT(store.locked_for("user50", &guessed, ""), 0);
  EXPECT_EQ(store.locked_for("user49", &candidate, ""), 0);
  EXPECT_TRUE(same_as_wrong(store.attempt("user49", &candidate, "", false)));
  EXPECT_TRUE(same_as_wrong(store.attempt("no-such-user", nullptr, "", false)));
  EXPECT_EQ(store.locked_for("user49", &candidate, ""), 30);  // the fifth counted guess
  EXPECT_TRUE(same_as_wrong(store.attempt("user49", &candidate, "", true)));
  users.pop_back();
  users.pop_back();
  for (const auto& [name, holder] : users)
    EXPECT_EQ(store.attempt(name, &holder, "", true).outcome, Attempt::kGood) << name;
  EXPECT_EQ(store.count_sizes().real_names, 2u);
}

// The made-up names' table at its bound makes room by a forgotten count first, then the oldest
// count that never locked, then the lock that ends first; a real name's count is never the one,
// and the real names' table has no such bound: more real names than it holds keep their counts.
TEST(LockOut, TheMadeUpNamesTableMakesRoomAndNoRealNameGoes) {
  MovedClock clock;
  web::SessionSettings settings;
  settings.name_counts = 3;
  web::SessionStore store(clock.clock(), settings);
  std::vector<Holder> real;
  for (uint32_t uid = 7; uid < 11; ++uid) real.push_back({uid, web::md5_hex("pw")});
  for (int i = 0; i < 4; ++i)
    for (const Holder& holder : real) store.attempt("real" + std::to_string(holder.uid), &holder, "", false);
  for (int i = 0; i < 5; ++i) store.attempt("locked", nullptr, "", false);
  for (int i = 0; i < 4; ++i) store.attempt("older", nullptr, "", false);
  clock.advance(1s);
  for (int i = 0; i < 4; ++i) store.attempt("newer", nullptr, "", false);
  store.attempt("newest", nullptr, "", false);  // "older" goes
  EXPECT_EQ(store.count_sizes().names, 3u);
  store.attempt("older", nullptr, "", false);
  EXPECT_EQ(store.locked_for("older", nullptr, ""), 0);  // it starts again: "newer" went
  store.attempt("newer", nullptr, "", false);
  EXPECT_EQ(store.locked_for("newer", nullptr, ""), 0);
  EXPECT_EQ(store.locked_for("locked", nullptr, ""), 29);
  // Only locks left beside the newest: the one that ends first goes.
  for (const char* name : {"a", "b", "c"})
    for (int i = 0; i < 5; ++i) store.attempt(name, nullptr, "", false);
  EXPECT_EQ(store.locked_for("locked", nullptr, ""), 0);
  EXPECT_EQ(store.count_sizes().names, 3u);
  // The real names kept their four through it all.
  for (const Holder& holder : real) {
    const std::string name = "real" + std::to_string(holder.uid);
    store.attempt(name, &holder, "", false);
    EXPECT_EQ(store.locked_for(name, &holder, ""), 30) << name;
  }
}

// The first lock's edges, by the injected clock, for a client without a token (its right password
// the probe) and for a token (told its seconds, from the fifth failure on): the fourth failure
// does not lock, the fifth does; the lock holds at 29 s and is gone at 30 s.
TEST(LockOut, TheFifthFailureLocksForThirtySeconds) {
  const Holder admin{1, web::md5_hex("pw")};
  for (const bool with_token : {false, true}) {
    SCOPED_TRACE(with_token ? "token" : "no token");
    struct Case {
      int failures;
      int64_t after_s;
      bool gets_in;
    };
    for (const Case c : {Case{4, 0, true}, Case{5, 0, false}, Case{5, 29, false}, Case{5, 30, true}}) {
      SCOPED_TRACE(std::to_string(c.failures) + " failures, " + std::to_string(c.after_s) + " s");
      MovedClock clock;
      web::SessionStore store(clock.clock());
      const std::string token = with_token ? store.attempt("admin", &admin, "", true).device_token : "";
      for (int i = 0; i < c.failures; ++i) {
        const Attempt failed = store.attempt("admin", &admin, token, false);
        const bool told = with_token && i == 4;  // the failure that locks
        ASSERT_EQ(failed.outcome, told ? Attempt::kLocked : Attempt::kWrong) << "failure " << i + 1;
        ASSERT_EQ(failed.wait, told ? 30 : 0) << "failure " << i + 1;
      }
      clock.advance(std::chrono::seconds(c.after_s));
      const Attempt probe = store.attempt("admin", &admin, token, true);
      EXPECT_EQ(probe.outcome, c.gets_in ? Attempt::kGood : with_token ? Attempt::kLocked
                                                                       : Attempt::kWrong);
      if (with_token && !c.gets_in) EXPECT_EQ(probe.wait, 30 - c.after_s);
    }
  }
}

// A token whose count is locked stays locked however many newer token counts come: 5,000 tokens
// of another account fail once each (beyond its share they count against its own name), or
// 5,000 tokens of 25 accounts; the holder's next guess, the
// right password even, is refused as locked.
TEST(LockOut, ALockedTokensCountOutlivesAFloodOfNewerTokens) {
  for (const int accounts : {1, 25}) {
    MovedClock clock;
    web::SessionStore store(clock.clock());
    const Holder admin{1, web::md5_hex("admin-pw")};
    const std::string token = store.attempt("admin", &admin, "", true).device_token;
    for (int i = 0; i < 5; ++i) store.attempt("admin", &admin, token, false);
    ASSERT_EQ(store.attempt("admin", &admin, token, true).outcome, Attempt::kLocked);
    std::vector<std::pair<std::string, Holder>> flood;
    for (int i = 0; i < 5000; ++i) {
      const uint32_t uid = 2 + static_cast<uint32_t>(i % accounts);
      const std::string name = "u" + std::to_string(uid);
      const Holder holder{uid, web::md5_hex("pw")};
      flood.push_back({name, holder});
      flood.back().second.digest = store.attempt(name, &holder, "", true).device_token;  // the token, for now
    }
    for (auto& [name, held] : flood) {
      const std::string flooding = held.digest;
      held.digest = web::md5_hex("pw");
      store.attempt(name, &held, flooding, false);
    }
    // One account holds its share (256) of counts; 25 hold all 5,000 (200 each).
    EXPECT_EQ(store.count_sizes().devices, accounts == 1 ? 256u + 1 : 5000u + 1) << accounts;
    const Attempt next = store.attempt("admin", &admin, token, true);
    EXPECT_EQ(next.outcome, Attempt::kLocked) << accounts;
    EXPECT_EQ(next.wait, 30) << accounts;
  }
}

// Sixteen accounts without rights lock every token they can get counted (300 each, past their
// shares): a known browser of another account is still counted by its own token. Its guesses lock
// the token, not its name (the name's other browsers stay free), and a right password after the
// lock is forgotten gets in, and its count leaves the table. An account's tokens past its share
// take its own counts' places, never its name's.
TEST(LockOut, NoSetOfAccountsPushesAnotherAccountsTokenOut) {
  MovedClock clock;
  web::SessionStore store(clock.clock());
  const Holder admin{1, web::md5_hex("admin-pw")};
  const std::string known = store.attempt("admin", &admin, "", true).device_token;
  for (uint32_t uid = 2; uid < 18; ++uid) {
    const std::string name = "u" + std::to_string(uid);
    const Holder holder{uid, web::md5_hex("pw")};
    for (int t = 0; t < 300; ++t) {
      const std::string token = store.attempt(name, &holder, "", true).device_token;
      for (int i = 0; i < 5; ++i) store.attempt(name, &holder, token, false);
    }
    EXPECT_EQ(store.locked_for(name, &holder, ""), 0) << name;
  }
  EXPECT_EQ(store.count_sizes().devices, 16u * 256);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(store.attempt("admin", &admin, known, false).outcome, i < 4 ? Attempt::kWrong : Attempt::kLocked) << i;
  EXPECT_EQ(store.locked_for("admin", &admin, known), 30);
  EXPECT_EQ(store.locked_for("admin", &admin, ""), 0);
  EXPECT_EQ(store.count_sizes().devices, 16u * 256 + 1);
  clock.advance(31s);
  EXPECT_EQ(store.attempt("admin", &admin, known, true).outcome, Attempt::kGood);
  // The good login clears its token's count: the table holds the others' alone.
  EXPECT_EQ(store.count_sizes().devices, 16u * 256);
}

// A token belongs to the password it was given under: after a password change, a deletion and
// re-creation (under another id, or the same), or a logout it counts as no token, so that its
// holder is locked with the name; a token given after the end is good, also after a restart.
TEST(LockOut, ATokenEndsWithItsPasswordItsUserAndALogout) {
  MovedClock clock;
  const std::string folder = fs::temp_directory_path() / ("zuzo-lockout." + std::to_string(::getpid()));
  fs::create_directories(folder);
  const Holder admin{1, web::md5_hex("admin-pw")};
  struct Case {
    const char* what;
    Holder after;
    bool ended;  // the store was told that the user's tokens end
  };
  const Case cases[] = {
      {"password changed", {1, web::md5_hex("new-pw")}, false},
      {"deleted and made again under another id", {9, web::md5_hex("admin-pw")}, true},
      {"deleted and made again under the same id", {1, web::md5_hex("admin-pw")}, true},
      {"logged out", {1, web::md5_hex("admin-pw")}, true},
  };
  for (const Case& c : cases) {
    web::SessionStore store(clock.clock());
    ASSERT_TRUE(store.use_device_key_file(folder + "/web-device.key"));
    const std::string token = store.attempt("admin", &admin, "", true).device_token;
    if (c.ended) store.end_devices(admin.uid);
    for (int i = 0; i < 5; ++i) store.attempt("admin", &c.after, "", false);
    EXPECT_EQ(store.attempt("admin", &c.after, token, true).outcome, Attempt::kWrong) << c.what;
    // A restart keeps the end; a token given under the new record afterwards gets in.
    web::SessionStore restarted(clock.clock());
    ASSERT_TRUE(restarted.use_device_key_file(folder + "/web-device.key"));
    for (int i = 0; i < 5; ++i) restarted.attempt("admin", &c.after, "", false);
    EXPECT_EQ(restarted.attempt("admin", &c.after, token, true).outcome, Attempt::kWrong) << c.what;
    clock.advance(31s);
    const std::string fresh = restarted.attempt("admin", &c.after, "", true).device_token;
    for (int i = 0; i < 5; ++i) restarted.attempt("admin", &c.after, "", false);
    EXPECT_EQ(restarted.attempt("admin", &c.after, fresh, true).outcome, Attempt::kGood) << c.what;
    fs::remove(folder + "/web-device.ends");
  }
  // The ends' file is the server's alone; a spoilt one ends every token given before it.
  web::SessionStore store(clock.clock());
  ASSERT_TRUE(store.use_device_key_file(folder + "/web-device.key"));
  const std::string token = store.attempt("admin", &admin, "", true).device_token;
  ASSERT_TRUE(store.end_devices(42));
  EXPECT_EQ(fs::status(folder + "/web-device.ends").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  std::ofstream(folder + "/web-device.ends") << "floor x\n";
  web::SessionStore spoilt(clock.clock());
  ASSERT_TRUE(spoilt.use_device_key_file(folder + "/web-device.key"));
  for (int i = 0; i < 5; ++i) spoilt.attempt("admin", &admin, "", false);
  EXPECT_EQ(spoilt.attempt("admin", &admin, token, true).outcome, Attempt::kWrong);
  fs::remove_all(folder);
}

// The ends' file holds user ids up to the largest a user id can be: an end for 4294967295 ends
// that user's tokens alone, one more is no user id and spoils the file (every token given before
// it ends).
TEST(LockOut, TheEndsFileReadsEveryUserIdAndNoLargerNumber) {
  MovedClock clock;
  const std::string folder = fs::temp_directory_path() / ("zuzo-ends." + std::to_string(::getpid()));
  fs::create_directories(folder);
  const Holder last{4294967295u, web::md5_hex("pw")}, other{7, web::md5_hex("pw")};
  const auto later_ms = std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count() +
      60000);
  struct Case {
    const char* line;
    bool last_ended, other_ended;
  } cases[] = {
      {"4294967295", true, false},
      {"4294967296", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string last_token, other_token;
    {
      web::SessionStore store(clock.clock());
      ASSERT_TRUE(store.use_device_key_file(folder + "/web-device.key"));
      last_token = store.attempt("last", &last, "", true).device_token;
      other_token = store.attempt("other", &other, "", true).device_token;
    }
    std::ofstream(folder + "/web-device.ends") << c.line << " " << later_ms << "\n";
    web::SessionStore restarted(clock.clock());
    ASSERT_TRUE(restarted.use_device_key_file(folder + "/web-device.key"));
    // Each name locked without a token: only a token that still counts gets in.
    for (int i = 0; i < 5; ++i) {
      restarted.attempt("last", &last, "", false);
      restarted.attempt("other", &other, "", false);
    }
    EXPECT_EQ(restarted.attempt("last", &last, last_token, true).outcome != Attempt::kGood, c.last_ended);
    EXPECT_EQ(restarted.attempt("other", &other, other_token, true).outcome != Attempt::kGood, c.other_ended);
    fs::remove(folder + "/web-device.ends");
    clock.advance(16min);
  }
  fs::remove_all(folder);
}

}  // namespace
