/*
 * Runs the simulator as a child process and talks to it over two pipes, one to its standard input
 * and one from its standard output. A start spawns it and reads the ports it prints; after that
 * each command is one line out and one line back. Stopping sends "quit", closes the input and
 * waits for the exit. The pipe ends and the process id are -1 while there is none, so a stop can
 * follow a failed start or another stop.
 */
#include "peers/telsim_process.h"

#include "peers/child_stop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

extern char** environ;

namespace peers {

TelsimProcess::~TelsimProcess() { stop(); }

bool TelsimProcess::start(const std::string& program, const std::vector<std::string>& args) {
  // A simulator that has ended must not take the test down with it when told to quit.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The copies made as 0 and 1 lose the close-on-exec flag; the original ends keep it, so the
  // child holds no write end of its own input and can see that input end.
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  // The end of the pipe (the test's end, however it comes) ends the simulator too.
  std::vector<std::string> all{program, "--end-with-input", "yes"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  // With this copy left open, a read would not see the end of the output when the simulator dies.
  close(out[1]);
  to_child_ = in[1];
  from_child_ = out[0];
  // posix_spawn returns the error number itself, so the text comes from rc and not from errno.
  if (rc != 0) {
    pid_ = -1;
    error_ = std::string("cannot start ") + program + ": " + std::strerror(rc);
    stop();
    return false;
  }
  std::string text;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // "routines " alone may arrive with its number cut off; the newline shows the line is whole. The
  // 20 seconds bound the whole wait, not each read.
  while (text.find("routines ") == std::string::npos || text.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{from_child_, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      error_ = "no ports from the simulator";
      stop();
      return false;
    }
    char buf[256];
    ssize_t n = read(from_child_, buf, sizeof buf);
    if (n <= 0) {
      error_ = "the simulator ended: " + text;
      stop();
      return false;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  std::istringstream lines(text);
  std::string key;
  unsigned value;
  while (lines >> key >> value) {
    if (key == "pmap-udp") pmap_udp_ = static_cast<uint16_t>(value);
    if (key == "pmap-tcp") pmap_tcp_ = static_cast<uint16_t>(value);
    if (key == "program") program_ = static_cast<uint16_t>(value);
    if (key == "login") login_ = static_cast<uint16_t>(value);
    if (key == "routines") routines_ = value;
  }
  return program_ != 0;
}

std::string TelsimProcess::command(const std::string& line) {
  const std::string text = line + "\n";
  if (to_child_ < 0 || write(to_child_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return {};
  std::string answer;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (answer.empty() || answer.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{from_child_, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char c;
    // Byte by byte, so that nothing after the newline is taken from the next answer: "logouts 2\n"
    // returns "logouts 2".
    if (read(from_child_, &c, 1) != 1) return {};
    answer += c;
  }
  answer.pop_back();
  return answer;
}

bool TelsimProcess::hold(bool held) {
  if (!set_child_stopped(pid_, held, held_)) return false;
  // Changed only on success, since stop() relies on it to know whether to resume the process.
  held_ = held;
  return true;
}

void TelsimProcess::stop() {
  if (held_) hold(false);  // a stopped process would never read its "quit"
  if (to_child_ >= 0) {
    if (write(to_child_, "quit\n", 5) < 0) {
    }
    close(to_child_);
    to_child_ = -1;
  }
  if (pid_ > 0) {
    // It ends on "quit" and at the end of its input, whatever its procedures do.
    int status;
    // A signal may interrupt the wait; giving up then would leave the child unreaped.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  if (from_child_ >= 0) {
    close(from_child_);
    from_child_ = -1;
  }
}

}  // namespace peers
