// A program served on a port the system chooses, from a thread of its own, until stop().
#pragma once

#include "testing/bounded_wait.h"

#include <unistd.h>

#include <string>
#include <thread>

#include "web/program.h"

class ServingThread {
 public:
  ~ServingThread() { stop(); }
  // Opens the program with `settings` and starts serving it on a port the system chooses: the
  // port, or 0 with *error.
  unsigned start(web::Program& program, std::string* error, httpkit::ServerSettings settings = {}) {
    settings.port = 0;
    const int port = program.open(settings, error);
    if (port <= 0) return 0;
    if (::pipe(stop_) != 0) {
      *error = "no pipe";
      return 0;
    }
    thread_ = std::thread([&program, fd = stop_[0]] { program.server().run({fd}); });
    return static_cast<unsigned>(port);
  }
  // Ends the serving thread: false when it could not be told to stop.
  bool stop() {
    if (!thread_.joinable()) return true;
    const bool told = ::write(stop_[1], "x", 1) == 1;
    // A server that never stops fails the test in seconds, saying so.
    testing_wait::run_within("the web server's serving thread", [this] { thread_.join(); });
    ::close(stop_[0]);
    ::close(stop_[1]);
    return told;
  }

 private:
  int stop_[2] = {-1, -1};
  std::thread thread_;
};
