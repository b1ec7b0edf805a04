// Test helpers around the started web configurator: a free local port, starting the program
// with its first printed line captured, and plain HTTP requests to it on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "frvtools/webconfig.h"
#include "platform/com/runtime.h"

namespace webconfig_testing {

// What a call threw: a ComError's HRESULT, a bare HRESULT, or S_OK when nothing was thrown.
inline platform::com::HRESULT thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::com::ComError& e) {
    return e.error();
  } catch (platform::com::HRESULT hr) {
    return hr;
  }
  return platform::com::S_OK;
}

// A port nobody listens on at the moment.
inline int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// A socket listening on 127.0.0.1:`port` (another program's), or -1.
inline int listen_on(int port, bool reuse = false) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  if (reuse) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads one line from `fd`, waiting at most 60 s for the program to print it.
inline std::string read_line(int fd) {
  std::string line;
  char c;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 60000) <= 0 || ::read(fd, &c, 1) != 1 || c == '\n') return line;
    line += c;
  }
}

// Starts the current system's web configurator with our standard output on a pipe and returns
// the first line it prints (its address, printed once it listens).
inline std::string start_and_read_address() {
  int out[2];
  if (::pipe(out) != 0) return "";
  int saved = ::dup(1);
  ::dup2(out[1], 1);
  ::close(out[1]);
  platform::com::HRESULT started = thrown([] { EXPECT_EQ(FrvStartWebServer(), platform::com::S_OK); });
  ::dup2(saved, 1);
  ::close(saved);
  std::string line = started == platform::com::S_OK ? read_line(out[0]) : "";
  ::close(out[0]);
  return line;
}

// One GET on 127.0.0.1:`port`; the whole answer, or empty when nobody accepts the connection.
inline std::string http_get(int port, const std::string& path) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\n\r\n";
    (void)!::write(fd, request.data(), request.size());
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) answer.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return answer;
}

// GETs `path` until the program answers or `deadline` (steady clock) passes, waiting a few
// milliseconds between the tries; the answer, or empty at the deadline.
inline std::string http_get_when_up(int port, const std::string& path, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    std::string answer = http_get(port, path);
    if (!answer.empty() || std::chrono::steady_clock::now() >= end) return answer;
    ::poll(nullptr, 0, 5);
  }
}

}  // namespace webconfig_testing
