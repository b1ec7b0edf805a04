// The web configurator's program on a new database in a temporary folder, served from a thread of
// its own, and the process's CPU time: what the web benchmarks share.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "web/program.h"

// Made with the folder "<name>.XXXXXX" below the temporary directory (the database in "db/", the
// web root in "web/" with a style sheet "/css/bench.css" of the size of the pages' own) and the
// program on it; serve() starts the server. The folder goes with the object.
struct WebServed {
  std::string name;
  std::string root;
  web::Options options;
  httpkit::Scheduler scheduler;
  std::unique_ptr<web::Program> program;
  std::thread thread;
  int stop[2] = {-1, -1};
  unsigned port = 0;

  explicit WebServed(std::string bench) : name(std::move(bench)) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / (name + ".XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
    root = tmpl;
    options.dbpath = root + "/db/";
    options.webroot = root + "/web";
    fs::create_directories(root + "/web/css");
    std::ofstream(root + "/web/css/bench.css") << std::string(4096, ' ') << "body { margin: 0 }\n";
    program = std::make_unique<web::Program>(options, scheduler, web::ProgramSeams{});
  }
  WebServed(const WebServed&) = delete;
  WebServed& operator=(const WebServed&) = delete;

  // Opens the server with `settings` (port 0: a free one, kept in `port`) and runs it on a thread
  // of its own until the object goes.
  void serve(const httpkit::ServerSettings& settings) {
    std::string message;
    const int bound = program->open(settings, &message);
    if (bound <= 0) throw std::runtime_error("cannot serve: " + message);
    port = static_cast<unsigned>(bound);
    if (::pipe(stop) != 0) throw std::runtime_error("no pipe");
    thread = std::thread([this] { program->server().run({stop[0]}); });
  }

  ~WebServed() {
    if (thread.joinable()) {
      if (::write(stop[1], "x", 1) != 1) std::perror((name + ": stop").c_str());
      thread.join();
    }
    if (stop[0] >= 0) ::close(stop[0]);
    if (stop[1] >= 0) ::close(stop[1]);
    program.reset();
    std::filesystem::remove_all(root);
  }
};

// The CPU time of the whole process (all its threads), user and system, in seconds.
inline double process_cpu_seconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
