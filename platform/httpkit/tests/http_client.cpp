#include "http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace httptest {

int connect_to(unsigned port, const char* address) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, address, &peer.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int connect_from(unsigned port, const char* source) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &local.sin_addr);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &peer.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

namespace {

constexpr int kPatienceMs = 10'000;  // a read's wait for an answer that needs milliseconds
constexpr int kAfterInVainMs = 200;
// 0: no case begun (every read waits kPatienceMs); 1: a case begun; 2: a read of it waited in vain.
std::atomic<int> g_case{0};

// Whether `fd` has bytes or its end to read within the present patience; says so when not.
bool heard(int fd) {
  const int patience = g_case.load() == 2 ? kAfterInVainMs : kPatienceMs;
  pollfd watch{fd, POLLIN, 0};
  int ready;
  while ((ready = ::poll(&watch, 1, patience)) < 0 && errno == EINTR) {
  }
  if (ready != 0) return true;  // (an error: the read says it)
  int begun = 1;
  if (g_case.compare_exchange_strong(begun, 2))
    std::fprintf(stderr, "httptest: no answer within %d ms; the case's further reads wait %d ms each\n", patience,
                 kAfterInVainMs);
  else
    std::fprintf(stderr, "httptest: no answer within %d ms\n", patience);
  return false;
}

void parse_head(Response& response) {
  size_t end = response.raw.find("\r\n\r\n");
  if (response.raw.compare(0, 5, "HTTP/") != 0 || end == std::string::npos) return;
  response.status = std::atoi(response.raw.c_str() + response.raw.find(' ') + 1);
  size_t line = response.raw.find("\r\n") + 2;
  while (line < end) {
    size_t next = response.raw.find("\r\n", line);
    std::string text = response.raw.substr(line, next - line);
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
      std::string name = text.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      size_t value = text.find_first_not_of(' ', colon + 1);
      response.headers[name] = value == std::string::npos ? "" : text.substr(value);
    }
    line = next + 2;
  }
  response.body = response.raw.substr(end + 4);
}

}  // namespace

void begin_case() { g_case = 1; }

Response read_response(int fd) {
  Response response;
  char buffer[4096];
  while (heard(fd)) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    response.raw.append(buffer, static_cast<size_t>(n));
  }
  parse_head(response);
  return response;
}

std::vector<Response> read_all_ends(const std::vector<int>& fds, std::chrono::milliseconds bound) {
  std::vector<Response> responses(fds.size());
  const auto until = std::chrono::steady_clock::now() + bound;
  char buffer[4096];
  for (;;) {
    std::vector<pollfd> watch;
    std::vector<size_t> which;
    for (size_t i = 0; i < fds.size(); ++i)
      if (!responses[i].ended) {
        watch.push_back(pollfd{fds[i], POLLIN, 0});
        which.push_back(i);
      }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (watch.empty() || left.count() <= 0) break;
    if (::poll(watch.data(), watch.size(), static_cast<int>(left.count())) <= 0) continue;
    for (size_t k = 0; k < watch.size(); ++k) {
      if (!watch[k].revents) continue;
      Response& r = responses[which[k]];
      const ssize_t n = ::recv(watch[k].fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0)
        r.raw.append(buffer, static_cast<size_t>(n));
      else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        r.ended = true;
    }
  }
  for (Response& r : responses) parse_head(r);
  return responses;
}

Response read_one(int fd) {
  Response response;
  char buffer[4096];
  size_t head_end = std::string::npos;
  size_t want = 0;
  for (;;) {
    if (head_end == std::string::npos && (head_end = response.raw.find("\r\n\r\n")) != std::string::npos) {
      const char* length = std::strstr(response.raw.c_str(), "Content-Length: ");
      want = head_end + 4 + (length ? std::strtoul(length + 16, nullptr, 10) : 0);
    }
    if (head_end != std::string::npos && response.raw.size() >= want) break;
    if (!heard(fd)) return Response{};
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return Response{};
    response.raw.append(buffer, static_cast<size_t>(n));
  }
  parse_head(response);
  return response;
}

Response send_raw(unsigned port, const std::string& bytes) {
  int fd = connect_to(port);
  if (fd < 0) return Response{};
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  Response response = read_response(fd);
  ::close(fd);
  return response;
}

Response request(unsigned port, const std::string& method, const std::string& target, const std::string& extra,
                 const std::string& body) {
  std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                     "\r\nConnection: close\r\n" + extra;
  if (!body.empty() || method == "POST") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  text += "\r\n" + body;
  return send_raw(port, text);
}

bool raise_descriptor_limit(unsigned long descriptors) {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return false;
  if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur >= descriptors) return true;
  rlimit raised = files;
  raised.rlim_cur = descriptors;
  if (raised.rlim_max != RLIM_INFINITY && raised.rlim_max < descriptors) raised.rlim_max = descriptors;
  return ::setrlimit(RLIMIT_NOFILE, &raised) == 0;
}

}  // namespace httptest
