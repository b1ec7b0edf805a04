// File-transfer peers for tests: a minimal FTP server and an HTTP server taking PUT and GET,
// each serving the files below a folder of the test, on 127.0.0.1 with a port the system chooses.
// Either can be told to stall: it then stops answering (keeping its connections open) until it is
// released or destroyed, so that a client's time-outs can be seen without sleeping.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace peers {

// Where a peer stops answering.
enum class Stall {
  None,
  BeforeUpload,     // FTP: after the STOR command, before any reply; HTTP: after a PUT's headers
  DownloadAfter,    // after `stall_bytes` bytes of a download's data
};

// Accepting and connection threads shared by both peers.
class TcpPeer {
 public:
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;
  virtual ~TcpPeer();

  uint16_t port() const { return port_; }
  const std::string& root() const { return root_; }

  // Sets where the peer stalls next (and clears stalled()).
  void set_stall(Stall stall, size_t bytes = 0);
  // Lets a stalled connection go on (and later ones run normally).
  void release();
  // True once some connection has reached its stall point.
  bool stalled() const { return stalled_now_; }
  // The commands or request lines received, in order (an FTP password is logged as "PASS ****").
  std::vector<std::string> log() const;

 protected:
  explicit TcpPeer(std::string root);
  // Starts listening; must be called by the derived constructor.
  void start();
  void stop();
  virtual void serve(int fd) = 0;

  // Line and byte helpers over a connected socket; false when the peer goes away.
  bool read_line(int fd, std::string* line, std::string* pending);
  static bool send_all(int fd, const std::string& data);
  static bool send_all(int fd, const char* data, size_t size);
  void add_log(std::string line);
  // Blocks while the stall `at` is set and the peer runs; returns false when it is stopping.
  bool stall_point(Stall at);
  size_t stall_bytes() const;
  bool stall_set(Stall at) const;
  void track(int fd);
  void untrack(int fd);
  bool stopping() const { return stopping_; }

 private:
  void accept_loop();

  std::string root_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::set<int> open_fds_;
  std::vector<std::string> log_;
  Stall stall_ = Stall::None;
  size_t stall_bytes_ = 0;
  std::atomic<bool> stalled_now_{false};
  std::atomic<bool> stopping_{false};
};

// FTP: USER, PASS (checked against the login given), TYPE, PWD, CWD, CDUP, MKD, SIZE, PASV,
// EPSV, PORT, EPRT, STOR, RETR, NOOP, QUIT; other commands get 502. Paths are confined below
// the root. `fail_stores` makes the next n STOR commands fail with 550.
class FtpPeer : public TcpPeer {
 public:
  FtpPeer(std::string root, std::string user, std::string password);
  ~FtpPeer() override;
  void fail_stores(int n) { fail_stores_ = n; }
  // The next n STOR commands take the data and then answer 451 (the file is not kept).
  void refuse_after_data(int n) { refuse_after_data_ = n; }

 private:
  void serve(int fd) override;
  std::string user_, password_;
  std::atomic<int> fail_stores_{0};
  std::atomic<int> refuse_after_data_{0};
};

// HTTP/1.1: GET and PUT of files below the root (Content-Length or chunked bodies, Expect:
// 100-continue honoured, keep-alive). With a login given, requests without that Basic login get
// 401. `force_status` answers every request with that code (0: off).
class HttpPeer : public TcpPeer {
 public:
  HttpPeer(std::string root, std::string user = "", std::string password = "");
  ~HttpPeer() override;
  void force_status(int code) { force_status_ = code; }

 private:
  void serve(int fd) override;
  std::string user_, password_;
  std::atomic<int> force_status_{0};
};

}  // namespace peers
