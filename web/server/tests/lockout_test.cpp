// The login lock-out's counts: the real names' and the other names' tables under a flood of
// made-up names, and the device tokens' table and the tokens' ends.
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

// 400,000 wrong logins under made-up names (80,000 names, each locked by its fifth) leave every
// real name's tokenless browser free: each logs in on its first try, and a real name locked
// before the flood is still locked after it. Memory stays at the other names' bound, and
// afterwards a wrong password for a real name and for a made-up one are told alike, before
// their locks and at them.
TEST(LockOut, AFloodOfMadeUpNamesLocksNoRealName) {
  MovedClock clock;
  web::SessionStore store(clock.clock());
  std::vector<std::pair<std::string, Holder>> users;
  for (uint32_t uid = 1; uid <= 50; ++uid)
    users.push_back({"user" + std::to_string(uid), Holder{uid, web::md5_hex("pw" + std::to_string(uid))}});
  const Holder& guessed = users[49].second;
  for (int i = 0; i < 5; ++i) store.attempt("user50", &guessed, "", false);
  int answered_wrong = 0;
  for (int i = 0; i < 400000; ++i)
    answered_wrong += store.attempt("m" + std::to_string(i / 5), nullptr, "", false).outcome == Attempt::kWrong;
  EXPECT_EQ(answered_wrong, 400000);
  const auto sizes = store.count_sizes();
  EXPECT_EQ(sizes.real_names, 1u);
  EXPECT_LE(sizes.other_names, store.settings().other_name_counts);
  EXPECT_EQ(store.attempt("user50", &guessed, "", true).outcome, Attempt::kLocked);
  users.pop_back();
  for (const auto& [name, holder] : users)
    EXPECT_EQ(store.attempt(name, &holder, "", true).outcome, Attempt::kGood) << name;

  // A real name and a fresh made-up one: four wrong answers each, then the fifth locks both.
  const Holder& real = users[0].second;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(store.attempt("user1", &real, "", false).outcome, Attempt::kWrong) << i;
    EXPECT_EQ(store.attempt("madeup", nullptr, "", false).outcome, Attempt::kWrong) << i;
  }
  EXPECT_EQ(store.locked_for("user1", &real, ""), 30);
  EXPECT_EQ(store.locked_for("madeup", nullptr, ""), 30);
}

// The other names' table at its bound: the count that never locked and failed longest ago makes
// room first, a locked one last; a real name's count is never in it.
TEST(LockOut, TheOtherNamesTableMakesRoomByTheOldestCountThatNeverLocked) {
  MovedClock clock;
  web::SessionSettings settings;
  settings.other_name_counts = 3;
  web::SessionStore store(clock.clock(), settings);
  const Holder real{7, web::md5_hex("pw")};
  for (int i = 0; i < 5; ++i) store.attempt("locked", nullptr, "", false);
  for (int i = 0; i < 4; ++i) store.attempt("real", &real, "", false);
  for (int i = 0; i < 4; ++i) store.attempt("old", nullptr, "", false);
  clock.advance(1s);
  store.attempt("newer", nullptr, "", false);
  store.attempt("newest", nullptr, "", false);  // makes room: "old" goes
  EXPECT_EQ(store.count_sizes().other_names, 3u);
  EXPECT_EQ(store.count_sizes().real_names, 1u);
  EXPECT_EQ(store.locked_for("locked", nullptr, ""), 29);
  // "old" starts again from nothing; the real name's fifth failure locks it.
  EXPECT_EQ(store.attempt("old", nullptr, "", false).outcome, Attempt::kWrong);
  EXPECT_EQ(store.locked_for("old", nullptr, ""), 0);
  store.attempt("real", &real, "", false);
  EXPECT_EQ(store.locked_for("real", &real, ""), 30);
}

// A token whose count is locked stays locked however many newer token counts come: 5,000 tokens
// of another account fail once each (beyond its share of the table they count against its own
// name), or 5,000 tokens of 25 accounts (the table at its bound); the holder's next guess, the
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
    EXPECT_EQ(store.count_sizes().devices, accounts == 1 ? 4096u / 16 + 1 : 4096u) << accounts;
    const Attempt next = store.attempt("admin", &admin, token, true);
    EXPECT_EQ(next.outcome, Attempt::kLocked) << accounts;
    EXPECT_EQ(next.wait, 30) << accounts;
  }
}

// The device tokens' table at its bound exactly, and one past it: it holds its bound. When every
// count in it has locked, a new token counts as none: its failures count against its name.
TEST(LockOut, TheDeviceTokensTableHoldsItsBound) {
  MovedClock clock;
  web::SessionSettings settings;
  settings.max_device_counts = 3;  // one a name
  web::SessionStore store(clock.clock(), settings);
  std::vector<Holder> users;
  std::vector<std::string> tokens;
  for (uint32_t uid = 0; uid < 5; ++uid) {
    users.push_back({uid, web::md5_hex("pw")});
    tokens.push_back(store.attempt("u" + std::to_string(uid), &users[uid], "", true).device_token);
  }
  auto fail = [&](uint32_t uid, const std::string& token, int times) {
    for (int i = 0; i < times; ++i) store.attempt("u" + std::to_string(uid), &users[uid], token, false);
  };
  for (uint32_t i = 0; i < 3; ++i) fail(i, tokens[i], 1);
  EXPECT_EQ(store.count_sizes().devices, 3u);
  fail(3, tokens[3], 1);
  EXPECT_EQ(store.count_sizes().devices, 3u);
  // Three locked tokens fill it; the fifth token's failures then lock its name, not the token.
  for (uint32_t i = 1; i < 4; ++i) fail(i, tokens[i], 5);
  fail(4, tokens[4], 5);
  EXPECT_EQ(store.count_sizes().devices, 3u);
  EXPECT_EQ(store.locked_for("u4", &users[4], ""), 30);
  EXPECT_EQ(store.locked_for("u4", &users[4], tokens[4]), 30);
  EXPECT_EQ(store.locked_for("u1", &users[1], tokens[1]), 30);
  EXPECT_EQ(store.locked_for("u1", &users[1], ""), 0);
  // Once the locks are forgotten, a token's count is kept again.
  clock.advance(16min);
  fail(4, tokens[4], 1);
  EXPECT_EQ(store.count_sizes().devices, 3u);
  EXPECT_EQ(store.locked_for("u4", &users[4], ""), 0);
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
    EXPECT_EQ(store.attempt("admin", &c.after, token, true).outcome, Attempt::kLocked) << c.what;
    // A restart keeps the end; a token given under the new record afterwards gets in.
    web::SessionStore restarted(clock.clock());
    ASSERT_TRUE(restarted.use_device_key_file(folder + "/web-device.key"));
    for (int i = 0; i < 5; ++i) restarted.attempt("admin", &c.after, "", false);
    EXPECT_EQ(restarted.attempt("admin", &c.after, token, true).outcome, Attempt::kLocked) << c.what;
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
  EXPECT_EQ(spoilt.attempt("admin", &admin, token, true).outcome, Attempt::kLocked);
  fs::remove_all(folder);
}

}  // namespace
