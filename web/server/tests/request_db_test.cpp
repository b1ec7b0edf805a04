#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

#include "web/request_db.h"

namespace {

struct FakeEngine {
  std::vector<uint32_t> open_answers;  // consumed in order; 0 afterwards
  int opens = 0, closes = 0, starts = 0;
  web::EngineCalls calls() {
    return {[this](const char*) {
              uint32_t answer = opens < int(open_answers.size()) ? open_answers[opens] : 0;
              ++opens;
              return answer;
            },
            [this] {
              ++closes;
              return uint32_t(0);
            },
            [this] {
              ++starts;
              return true;
            }};
  }
};

}  // namespace

TEST(RequestDatabase, OpensOncePerRequestAndClosesAtItsEnd) {
  FakeEngine engine;
  web::RequestDatabase db("/db/", engine.calls());
  db.end_request();  // a request that made no configuration call
  EXPECT_EQ(engine.closes, 0);
  for (int request = 0; request < 2; ++request) {
    EXPECT_EQ(db.open(), 1);
    EXPECT_EQ(db.open(), 1);
    EXPECT_EQ(db.open(), 1);
    db.end_request();
  }
  EXPECT_EQ(engine.opens, 2);
  EXPECT_EQ(engine.closes, 2);
  EXPECT_EQ(engine.starts, 1);
}

TEST(RequestDatabase, RoutinesStartOnTheFirstSuccessfulOpen) {
  FakeEngine engine;
  engine.open_answers = {17, 0};
  web::RequestDatabase db("/db/", engine.calls());
  EXPECT_EQ(db.open(), 0);
  EXPECT_EQ(db.open(), 0);
  db.end_request();
  EXPECT_EQ(engine.closes, 1);  // closed after a failed open too
  EXPECT_EQ(engine.starts, 0);
  EXPECT_EQ(db.open(), 1);
  db.end_request();
  EXPECT_EQ(engine.starts, 1);
}

TEST(RequestDatabase, HeldByAnotherProgramIsWaitedForThenBusy) {
  FakeEngine engine;
  engine.open_answers = {21, 21, 0};
  web::RequestDatabase db("/db/", engine.calls());
  EXPECT_EQ(db.open(), 1);
  EXPECT_EQ(engine.opens, 3);
  db.end_request();
  FakeEngine held;
  held.open_answers = {21};
  web::RequestDatabase busy("/db/", held.calls());
  busy.set_busy_wait(std::chrono::milliseconds(0));
  EXPECT_THROW(busy.open(), web::DatabaseBusy);
  busy.end_request();
  EXPECT_EQ(busy.open(), 1);
  busy.end_request();
}

TEST(RequestDatabase, PreflightStartsOnceAndLeavesItClosed) {
  FakeEngine engine;
  web::RequestDatabase db("/db/", engine.calls());
  std::string message;
  EXPECT_TRUE(db.preflight(&message));
  EXPECT_EQ(engine.closes, 1);
  db.open();
  db.end_request();
  EXPECT_EQ(engine.starts, 1);
  FakeEngine held;
  held.open_answers = {21};
  web::RequestDatabase busy("/db/", held.calls());
  EXPECT_FALSE(busy.preflight(&message));
  EXPECT_NE(message.find("in use by another program"), std::string::npos);
}

// A database that opens but whose routines cannot start is checked as after an unclean end and
// tried once more: a recovery that mends it is told as the note; one that cannot, in the message.
// A database without a check road fails as before.
TEST(RequestDatabase, PreflightHasADatabaseTheRoutinesCannotReadChecked) {
  struct Case {
    const char* what;
    bool with_check, mended;
  };
  for (const Case& c : {Case{"mended", true, true}, Case{"not mended", true, false}, Case{"no check", false, false}}) {
    SCOPED_TRACE(c.what);
    int starts = 0, checks = 0;
    std::string words;
    web::EngineCalls calls{[](const char*) { return uint32_t(0); }, [] { return uint32_t(0); },
                           [&] { return ++starts > 1 && checks > 0 && c.mended; }, [] {}};
    if (c.with_check) {
      calls.check_next_open = [&] {
        ++checks;
        words = c.mended ? "restored from b2" : "no backup passes the check (tried: b2, b1)";
      };
      calls.recovery_report = [&] { return std::exchange(words, std::string()); };
    }
    web::RequestDatabase db("/db/", calls);
    std::string message, note;
    EXPECT_EQ(db.preflight(&message, &note), c.mended);
    EXPECT_EQ(starts, c.with_check ? 2 : 1);
    if (c.mended) EXPECT_EQ(note, "restored from b2");
    if (!c.mended) EXPECT_NE(message.find("could not be prepared"), std::string::npos) << message;
    if (c.with_check && !c.mended) EXPECT_NE(message.find("tried: b2, b1"), std::string::npos) << message;
  }
}

// A request that waits for the database while another holds it gets it as soon as the other's
// request ends, not at the end of its busy wait.
TEST(RequestDatabase, AWaitingRequestGetsTheDatabaseWhenTheOtherEnds) {
  FakeEngine engine;
  web::RequestDatabase db("/db/", engine.calls());
  db.set_busy_wait(std::chrono::seconds(30));
  ASSERT_EQ(db.open(), 1);  // this request holds it
  std::atomic<pid_t> waiter{0};
  std::atomic<bool> got{false};
  std::chrono::steady_clock::time_point released;
  std::thread other([&] {
    waiter = static_cast<pid_t>(::syscall(SYS_gettid));
    EXPECT_EQ(db.open(), 1);
    got = true;
    db.end_request();
  });
  // The other request waits once its thread sleeps (its only wait is the database's).
  const auto state = [&] {
    std::ifstream stat("/proc/self/task/" + std::to_string(waiter.load()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t paren = text.rfind(')');
    return paren == std::string::npos || paren + 2 >= text.size() ? '?' : text[paren + 2];
  };
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((waiter == 0 || state() != 'S') && !got && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
  EXPECT_FALSE(got) << "the other request did not wait";
  released = std::chrono::steady_clock::now();
  db.end_request();
  other.join();
  EXPECT_TRUE(got);
  EXPECT_LT(std::chrono::steady_clock::now() - released, std::chrono::seconds(10));
}
