// What the kit reads of a connection's socket from the kernel, over a real loopback connection.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "server_parts.h"

namespace {

// The bytes taken of a connection are those of its requests the server has read: what still
// waits in the socket is not, nor the client's end of its side (which the kernel counts as one
// more received).
TEST(SocketCounts, TheBytesTakenAreTheRequestsReadNotTheClientsEnd) {
  const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listening, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(listening, 1), 0);
  ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr*>(&at), &length), 0);
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  const int server = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(server, 0);

  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::string next = "GET /next";
  ASSERT_EQ(::send(client, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  std::string read(request.size(), '\0');
  ASSERT_EQ(::recv(server, read.data(), read.size(), MSG_WAITALL), static_cast<ssize_t>(request.size()));
  EXPECT_EQ(httpkit::detail::taken(server), request.size());
  ASSERT_EQ(::send(client, next.data(), next.size(), 0), static_cast<ssize_t>(next.size()));
  ASSERT_EQ(::shutdown(client, SHUT_WR), 0);
  pollfd ended{server, POLLRDHUP, 0};
  ASSERT_EQ(::poll(&ended, 1, 5000), 1) << "the client's end did not arrive";
  EXPECT_EQ(httpkit::detail::taken(server), request.size()) << "bytes waiting or the end counted as taken";
  ASSERT_EQ(::recv(server, read.data(), next.size(), MSG_WAITALL), static_cast<ssize_t>(next.size()));
  EXPECT_EQ(httpkit::detail::taken(server), request.size() + next.size());
  EXPECT_EQ(httpkit::detail::idle_socket(server).taken, request.size() + next.size());
  ::close(client);
  ::close(server);
  ::close(listening);
}

}  // namespace
