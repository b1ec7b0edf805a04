// A test's server served on a thread of its own: opened on a free port and run until the test
// ends, then stopped and closed within seconds (one that never stops or closes fails the test
// saying which).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>
#include <utility>

#include "http_client.h"
#include "httpkit/server.h"
#include "testing/bounded_wait.h"

namespace httptest {

class Serving {
 public:
  // Opens `server` with `settings` on a free port and runs it; its port, 0 when it did not open
  // (the test has failed then). The thread has begun before this returns: a test that then takes
  // every descriptor leaves the sanitizers' first check of the new thread none to work with.
  unsigned start(httpkit::Server& server, httpkit::ServerSettings settings) {
    settings.port = 0;
    httptest::begin_case();
    std::string message;
    const int port = server.open(settings, &message);
    if (port <= 0 || ::pipe(stop_) != 0) {
      ADD_FAILURE() << "the server did not open: " << message;
      return 0;
    }
    server_ = &server;
    std::promise<void> begun;
    std::future<void> running = begun.get_future();
    thread_ = std::thread([this, begun = std::move(begun)]() mutable {
      begun.set_value();
      server_->run({stop_[0]});
    });
    running.wait();
    return static_cast<unsigned>(port);
  }
  // Stops the serving thread and closes the server (from the test's TearDown).
  void stop() {
    if (!thread_.joinable()) return;
    EXPECT_EQ(::write(stop_[1], "x", 1), 1);
    testing_wait::run_within("the server's serving thread", [this] { thread_.join(); });
    testing_wait::run_within("closing the server", [this] { server_->close(); });
    for (int& fd : stop_) ::close(std::exchange(fd, -1));
  }

 private:
  httpkit::Server* server_ = nullptr;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace httptest
