// What the kit reads of a connection's socket from the kernel, over a real loopback connection.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "server_parts.h"

namespace {

// A loopback connection: the client's end and the server's, accepted.
class SocketCounts : public ::testing::Test {
 protected:
  void SetUp() override {
    listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening_, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    ASSERT_EQ(::bind(listening_, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listening_, 1), 0);
    ASSERT_EQ(::getsockname(listening_, reinterpret_cast<sockaddr*>(&at), &length), 0);
    client_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A receive buffer far smaller than what the server may write.
    const int buffer = 64 * 1024;
    ::setsockopt(client_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    ASSERT_EQ(::connect(client_, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    server_ = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(server_, 0);
  }
  void TearDown() override {
    for (int fd : {client_, server_, listening_})
      if (fd >= 0) ::close(fd);
  }
  int listening_ = -1, client_ = -1, server_ = -1;
};

// The bytes taken of a connection are those of its requests the server has read: what still
// waits in the socket is not, nor the client's end of its side (which the kernel counts as one
// more received).
TEST_F(SocketCounts, TheBytesTakenAreTheRequestsReadNotTheClientsEnd) {
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::string next = "GET /next";
  ASSERT_EQ(::send(client_, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  std::string read(request.size(), '\0');
  ASSERT_EQ(::recv(server_, read.data(), read.size(), MSG_WAITALL), static_cast<ssize_t>(request.size()));
  EXPECT_EQ(httpkit::detail::taken(server_), request.size());
  ASSERT_EQ(::send(client_, next.data(), next.size(), 0), static_cast<ssize_t>(next.size()));
  ASSERT_EQ(::shutdown(client_, SHUT_WR), 0);
  pollfd ended{server_, POLLRDHUP, 0};
  ASSERT_EQ(::poll(&ended, 1, 5000), 1) << "the client's end did not arrive";
  EXPECT_EQ(httpkit::detail::taken(server_), request.size()) << "bytes waiting or the end counted as taken";
  ASSERT_EQ(::recv(server_, read.data(), next.size(), MSG_WAITALL), static_cast<ssize_t>(next.size()));
  EXPECT_EQ(httpkit::detail::taken(server_), request.size() + next.size());
  EXPECT_EQ(httpkit::detail::idle_socket(server_).taken, request.size() + next.size());
}

// An answer that its client's buffer takes whole is being taken, however late the client reads
// it: none of it is left unread. One that fills the client's buffer and more is, by its bytes
// still unsent.
TEST_F(SocketCounts, AnAnswerIsLeftUnreadOnlyWhenMoreWaitsThanItsClientTakes) {
  const std::string answer(1000, 'a');
  ASSERT_EQ(::send(server_, answer.data(), answer.size(), 0), static_cast<ssize_t>(answer.size()));
  int arrived = 0;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       ::ioctl(client_, FIONREAD, &arrived) == 0 && arrived < static_cast<int>(answer.size());) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the answer did not reach its client";
    ::poll(nullptr, 0, 1);
  }
  EXPECT_EQ(httpkit::detail::left_unread(server_), 0);
  // More than the client's buffer and the server's take: written until the socket takes no more.
  ASSERT_EQ(::fcntl(server_, F_SETFL, ::fcntl(server_, F_GETFL) | O_NONBLOCK), 0);
  const std::string piece(64 * 1024, 'b');
  while (::send(server_, piece.data(), piece.size(), MSG_NOSIGNAL) > 0) {
  }
  int unread = 0;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       (unread = httpkit::detail::left_unread(server_)) == 0 && std::chrono::steady_clock::now() < until;)
    ::poll(nullptr, 0, 1);
  EXPECT_GT(unread, 0) << "an answer its client's buffer cannot take counted as being taken";
}

}  // namespace
