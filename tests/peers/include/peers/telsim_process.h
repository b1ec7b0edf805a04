// Starts the simulator as a child process and reads the ports it prints.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace peers {

class TelsimProcess {
 public:
  TelsimProcess() = default;
  ~TelsimProcess();
  TelsimProcess(const TelsimProcess&) = delete;
  TelsimProcess& operator=(const TelsimProcess&) = delete;

  // Starts `program` with `args` (after "--end-with-input yes": it ends with this object's pipe)
  // and waits (at most 20 s) for its ports; false with error() telling why when it does not start
  // or prints no ports.
  bool start(const std::string& program, const std::vector<std::string>& args);
  // Sends one command line and returns the answer line (empty when none came within 20 s).
  std::string command(const std::string& line);
  // Tells it to quit and waits for it (a held simulator is let go on first).
  void stop();
  // Stops the simulator as a system that no longer answers, or lets it go on, and waits until
  // it has; whether it has.
  bool hold(bool held);

  uint16_t pmap_udp() const { return pmap_udp_; }
  uint16_t pmap_tcp() const { return pmap_tcp_; }
  uint16_t program() const { return program_; }
  uint16_t login() const { return login_; }  // the logon's port (--login), else 0
  pid_t pid() const { return pid_; }  // the running simulator (-1 when none)
  unsigned routines() const { return routines_; }
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
  int to_child_ = -1, from_child_ = -1;
  uint16_t pmap_udp_ = 0, pmap_tcp_ = 0, program_ = 0, login_ = 0;
  unsigned routines_ = 0;
  std::string error_;
};

}  // namespace peers
