// The telephone system's side of the login protocol, for tests: a TCP server on 127.0.0.1 with a
// port the system chooses, answering login/loginex with an optional password request, the
// success or successex it is told to give, alive messages with its count of this client's logins,
// and taking logout/logoutex. It checks the password response itself and rejects a wrong one
// (status -1), as it does a password message longer than its 40 bytes. Every message it received is kept. Told to go silent, it reads and never answers.
#pragma once

#include <cstdint>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace peers {

// The MD5 digest of `data` in lower-case hexadecimal, as a password digest is kept.
std::string md5_hex(const std::string& data);

struct LoginPeerConfig {
  const char* password = nullptr;       // ask for it (Windows-1252) when set
  const char* login_name = nullptr;     // set: the extended login is asked for and its name checked
  uint16_t port = 0;                    // the port to listen on (0: one the system chooses)
  int wanted_protocol = 0;              // not 0: the first login (type 1) is answered with status 1
                                        // and this value (a set login_name asks for protocol 1)
  int32_t status = 0;                   // the final answer's status
  bool extended = true;                 // the final answer is successex (8), else success (7)
  uint32_t address = 0x7F000001;
  uint32_t session_word = 0x1234;
  uint32_t release_word = 0x6215;       // 6.2, build 15
  uint32_t extra_word = 7;
  uint32_t user_id = 0x01020304;
  uint32_t raw_type = 0;                // not 0: answer a login with this word alone (an unknown type)
  bool close_at_once = false;           // close after the first message, answering nothing
  bool short_answer = false;            // answer with two bytes and close
  bool silent = false;                  // read, never answer, close at the end of the test
  bool reset = false;                   // reset the connection after the first message
  uint32_t alive_count = 1;             // the alive answer (0xFFFFFFFF: logged out)
  // Called on the peer's thread with a logout's options word before its connection is closed.
  std::function<void(uint32_t options)> on_logout;
};

struct LoginPeerMessage {
  uint32_t type;
  std::vector<uint8_t> bytes;  // the whole message
};

class LoginPeer {
 public:
  explicit LoginPeer(LoginPeerConfig config = {});
  ~LoginPeer();
  LoginPeer(const LoginPeer&) = delete;
  LoginPeer& operator=(const LoginPeer&) = delete;

  uint16_t port() const { return port_; }  // 0 when the port could not be had
  void set(const LoginPeerConfig& config);
  std::vector<LoginPeerMessage> messages() const;
  // The messages once at least `n` have come (the peer serves on its own thread); gives up
  // after five seconds and answers what there is.
  std::vector<LoginPeerMessage> messages_after(size_t n) const;
  int connections() const;

 private:
  void Serve();
  void Handle(int fd);

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  LoginPeerConfig config_;
  std::vector<LoginPeerMessage> messages_;
  std::vector<int> open_;
  int connections_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

// A login peer in a process of its own (forked from the test), so that a test can stop it as a
// system that no longer answers (SIGSTOP) and let it go on (SIGCONT). Killed when it goes.
class LoginPeerProcess {
 public:
  explicit LoginPeerProcess(LoginPeerConfig config = {});
  ~LoginPeerProcess();
  LoginPeerProcess(const LoginPeerProcess&) = delete;
  LoginPeerProcess& operator=(const LoginPeerProcess&) = delete;

  uint16_t port() const { return port_; }  // 0 when the process could not be started
  // Stops or continues the process and waits until it has; whether it has.
  bool stop(bool stopped);

 private:
  int pid_ = -1;
  uint16_t port_ = 0;
  bool stopped_ = false;
};

}  // namespace peers
