// The login protocol's peer: one thread accepts and serves the connections one after another
// (every exchange of the protocol is one short connection).
#include "peers/login_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "peers/child_stop.h"
#include "platform/com/types.h"
#include "platform/md5crypt.h"

namespace peers {

namespace {

bool ReadAll(int fd, void* out, size_t n) {
  auto* p = static_cast<uint8_t*>(out);
  while (n) {
    const ssize_t got = ::recv(fd, p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

void Words(int fd, std::initializer_list<uint32_t> words) {
  std::vector<uint32_t> net;
  for (uint32_t w : words) net.push_back(htonl(w));
  ::send(fd, net.data(), net.size() * 4, MSG_NOSIGNAL);
}

}  // namespace

std::string md5_hex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
  std::string out;
  char hex[3];
  for (unsigned i = 0; i < size; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    out += hex;
  }
  return out;
}

namespace {

// What a client must answer to `challenge` under `protocol`.
std::string Expected(int protocol, const uint8_t* challenge, const std::string& password) {
  const std::string bytes(reinterpret_cast<const char*>(challenge), 12);
  if (protocol == 1) return md5_hex(bytes + md5_hex(password));
  const std::string inner =
      password.rfind("$1$plumoa$", 0) == 0 ? password : platform::md5_crypt(password, "plumoa");
  return platform::md5_crypt((bytes + inner).c_str(), "plumoa");
}

}  // namespace

LoginPeer::LoginPeer(LoginPeerConfig config) : config_(std::move(config)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  if (config_.port) ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(config_.port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listen_fd_, 8) == 0 &&
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

LoginPeer::~LoginPeer() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  ::shutdown(listen_fd_, SHUT_RDWR);
  thread_.join();
  ::close(listen_fd_);
  std::lock_guard guard(mutex_);
  for (int fd : open_) ::close(fd);
}

void LoginPeer::set(const LoginPeerConfig& config) {
  std::lock_guard guard(mutex_);
  config_ = config;
}

std::vector<LoginPeerMessage> LoginPeer::messages() const {
  std::lock_guard guard(mutex_);
  return messages_;
}

std::vector<LoginPeerMessage> LoginPeer::messages_after(size_t n) const {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return messages_.size() >= n; });
  return messages_;
}

int LoginPeer::connections() const {
  std::lock_guard guard(mutex_);
  return connections_;
}

void LoginPeer::Serve() {
  for (;;) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 100) < 0) return;
    {
      std::lock_guard guard(mutex_);
      if (stopping_) return;
    }
    if (!(p.revents & POLLIN)) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      std::lock_guard guard(mutex_);
      ++connections_;
    }
    Handle(fd);
  }
}

void LoginPeer::Handle(int fd) {
  LoginPeerConfig c;
  {
    std::lock_guard guard(mutex_);
    c = config_;
  }
  int protocol = 0;
  bool keep = false, switch_asked = false;
  for (;;) {
    uint32_t type_net = 0;
    if (!ReadAll(fd, &type_net, 4)) break;
    const uint32_t type = ntohl(type_net);
    const size_t rest = type == 9 || type == 10 ? 52 : type == 3 ? 36 : 8;
    LoginPeerMessage m{type, std::vector<uint8_t>(4 + rest)};
    std::memcpy(m.bytes.data(), &type_net, 4);
    if (!ReadAll(fd, m.bytes.data() + 4, rest)) break;
    {
      std::lock_guard guard(mutex_);
      messages_.push_back(m);
    }
    arrived_.notify_all();
    if (c.silent) {
      keep = true;  // closed when the peer goes
      break;
    }
    if (c.close_at_once) break;
    if (c.reset) {
      const linger abort{1, 0};  // the close resets the connection
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      break;
    }
    if (c.short_answer) {
      ::send(fd, "\0\0", 2, MSG_NOSIGNAL);
      break;
    }
    if (type == 4) {
      Words(fd, {c.alive_count});
      break;
    }
    if (type == 5 || type == 10) {
      // Both logouts carry their options in the third word.
      if (c.on_logout) c.on_logout(static_cast<uint32_t>(m.bytes[8]) << 24 | m.bytes[9] << 16 | m.bytes[10] << 8 | m.bytes[11]);
      break;
    }
    if (type == 1 || type == 9) {
      protocol = type == 9 ? 1 : 0;
      if (c.raw_type) {
        Words(fd, {c.raw_type});
        break;
      }
      // The protocol switch is asked for once per connection.
      if ((c.wanted_protocol != 0 || c.login_name) && protocol == 0 && !switch_asked) {
        switch_asked = true;
        Words(fd, {7, 1, static_cast<uint32_t>(c.wanted_protocol != 0 ? c.wanted_protocol : 1), 0});
        continue;
      }
      // The extended login's name (12 bytes after the six words), padded with zeros.
      if (c.login_name) {
        char name[13] = {};
        std::memcpy(name, m.bytes.data() + 24, 12);
        if (std::strcmp(name, c.login_name) != 0) {
          Words(fd, {8, static_cast<uint32_t>(-1), 0, 0, 0, 0, 0});
          break;
        }
      }
      if (c.password) {
        uint8_t challenge[12] = {'c', 'h', 'a', 'l', 'l', 'e', 'n', 'g', 'e', '-', '4', '2'};
        Words(fd, {6});
        ::send(fd, challenge, sizeof challenge, MSG_NOSIGNAL);
        uint8_t answer[40];
        if (!ReadAll(fd, answer, sizeof answer)) break;
        {
          std::lock_guard guard(mutex_);
          messages_.push_back({3, std::vector<uint8_t>(answer, answer + 40)});
        }
        // The answer came in one send: a byte behind its 40 is a longer, malformed message.
        uint8_t more = 0;
        const bool longer = ::recv(fd, &more, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
        const bool right = !longer && std::string(reinterpret_cast<char*>(answer + 8), 32) ==
                                          Expected(protocol, challenge, c.password);
        if (!right) {
          Words(fd, {7, static_cast<uint32_t>(-1), 0, 0});
          break;
        }
      }
      const auto status = static_cast<uint32_t>(c.status);
      if (c.extended) Words(fd, {8, status, c.address, c.session_word, c.release_word, c.extra_word, c.user_id});
      else Words(fd, {7, status, c.address, c.session_word});
      break;
    }
    break;
  }
  std::lock_guard guard(mutex_);
  if (keep) open_.push_back(fd);
  else ::close(fd);
}

LoginPeerProcess::LoginPeerProcess(LoginPeerConfig config) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    {
      LoginPeer peer(config);
      const uint16_t port = peer.port();
      if (::write(fds[1], &port, sizeof port) == static_cast<ssize_t>(sizeof port))
        for (;;) ::pause();  // serves on its thread until killed
    }
    std::_Exit(0);
  }
  ::close(fds[1]);
  if (pid > 0) {
    pid_ = pid;
    uint16_t port = 0;
    if (::read(fds[0], &port, sizeof port) == static_cast<ssize_t>(sizeof port)) port_ = port;
  }
  ::close(fds[0]);
}

LoginPeerProcess::~LoginPeerProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

bool LoginPeerProcess::stop(bool stopped) {
  if (!set_child_stopped(pid_, stopped, stopped_)) return false;
  stopped_ = stopped;
  return true;
}

}  // namespace peers
