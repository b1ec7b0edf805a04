// What a kept-alive answer costs the kit in heap allocations, counted (never timed, so that it
// holds on a loaded machine): a page made on the polling thread, as the login form is, with a
// query, a cookie and a few head fields, and a page of a handler thread. A step that builds for
// every answer what a request does not ask for (the head's fields as variables, a list of one
// piece, a search of the connections' table) shows here as allocations. The program's own
// operator new counts while a test asks; this file is a program of its own so that no other
// test runs under it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <new>
#include <string>
#include <thread>

#include "http_client.h"
#include "serving.h"
#include "httpkit/server.h"
#include "testing/bounded_wait.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* bytes = std::malloc(size ? size : 1)) return bytes;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
// The library's temporary buffers take the nothrow form: it too comes from malloc, so that every
// delete below frees what this file allocated (the address checker's own new would not match).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return ::operator new(size, std::nothrow); }
void operator delete(void* bytes) noexcept { std::free(bytes); }
void operator delete(void* bytes, std::size_t) noexcept { std::free(bytes); }
void operator delete[](void* bytes) noexcept { std::free(bytes); }
void operator delete[](void* bytes, std::size_t) noexcept { std::free(bytes); }
void operator delete(void* bytes, const std::nothrow_t&) noexcept { std::free(bytes); }
void operator delete[](void* bytes, const std::nothrow_t&) noexcept { std::free(bytes); }

namespace {

using httpkit::Request;

class AnswerCost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Like the login form: asks for a variable, sets a cookie, writes a page in place.
    const auto page = [](Request& r, const std::string&) {
      if (r.find_var("error")) r.write("%s", "error");
      r.set_header("Set-Cookie", "pre=0123456789abcdef0123456789abcdef; Path=/; HttpOnly; SameSite=Strict");
      std::memset(r.write_space(3000), 'x', 3000);
      r.wrote(3000);
      r.done(200);
      return 1;
    };
    server_.chain().define("/form", page);
    server_.chain().define("/page", page);
    server_.set_lock_free([](const Request& r) { return r.path() == "/form"; });
    port_ = serving_.start(server_, httpkit::ServerSettings{});
    ASSERT_GT(port_, 0u);
  }
  void TearDown() override { serving_.stop(); }

  // The allocations of the whole process for each of `count` answers of `target` on one kept-alive
  // connection, after a few uncounted (the client allocates nothing meanwhile); -1 when an answer
  // does not come whole.
  double allocations_per_answer(const std::string& target, int count) {
    const int fd = httptest::connect_to(port_);
    if (fd < 0) return -1;
    const std::string text = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                             "\r\nUser-Agent: cost/1.0\r\nAccept: */*\r\n\r\n";
    bool whole = true;
    for (int i = 0; i < 20 + count && whole; ++i) {
      if (i == 20) {
        g_allocations = 0;
        g_counting = true;
      }
      whole = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()) && answer(fd);
    }
    g_counting = false;
    ::close(fd);
    return whole ? static_cast<double>(g_allocations.load()) / count : -1;
  }

  // Reads one answer of a 3,000-byte page into a buffer of its own: its head, then its body, each
  // piece within 5 s (a page of this machine needs milliseconds).
  static bool answer(int fd) {
    char bytes[8192];
    size_t have = 0;
    const char* end = nullptr;
    while (!end || have < static_cast<size_t>(end - bytes) + 4 + 3000) {
      if (!testing_wait::readable_by(fd, testing_wait::Clock::now() + std::chrono::seconds(5))) return false;
      const ssize_t got = ::recv(fd, bytes + have, sizeof bytes - have, 0);
      if (got <= 0) return false;
      have += static_cast<size_t>(got);
      if (!end) end = static_cast<const char*>(memmem(bytes, have, "\r\n\r\n", 4));
    }
    return std::strncmp(bytes, "HTTP/1.1 200", 12) == 0 && have == static_cast<size_t>(end - bytes) + 4 + 3000;
  }

  httpkit::Scheduler scheduler_;
  httpkit::Server server_{scheduler_};
  unsigned port_ = 0;
  httptest::Serving serving_;
};

// The bounds are the kit's allocations as they stand, with half of one to spare (a handler thread
// started meanwhile): 7 for an answer of the polling thread (among them the request, its query's
// variable, the answer's headers and cookie, the body's holder and its list of pieces) and 8 for one of a
// handler thread; before, the head's fields as variables, the one piece's list and a new first
// piece each time made them 12. The library's own allocations are C's, not counted.
TEST_F(AnswerCost, AnAnswerOnThePollingThreadAllocatesOnlyWhatItsRequestNeeds) {
  const double per = allocations_per_answer("/form?a=1", 200);
  ASSERT_GE(per, 0) << "an answer did not come whole";
  EXPECT_LE(per, 7.5) << "heap allocations for each answer of the polling thread";
}

TEST_F(AnswerCost, AnAnswerOfAHandlerThreadAllocatesOnlyWhatItsRequestNeeds) {
  const double per = allocations_per_answer("/page?a=1", 200);
  ASSERT_GE(per, 0) << "an answer did not come whole";
  EXPECT_LE(per, 8.5) << "heap allocations for each answer of a handler thread";
}

}  // namespace
