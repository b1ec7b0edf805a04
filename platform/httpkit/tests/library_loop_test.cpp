// The HTTP library alone, in its epoll mode, fed by MHD_add_connection: why the kit runs the
// library's event loop on threads of its own. While the library's thread is held in a handler,
// requests arrive on n idle connections; when it returns, one wait of its loop finds all n
// ready. With the library's own thread, n equal to its batch of events (128) leaves the thread
// blocked in a second wait with those requests read from the kernel but never served, until some
// other event or the inactivity time-out. A loop that waits on the daemon's epoll set itself and
// lets the library run without blocking (as the kit's does) serves every n.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kTimeoutS = 2;  // the daemon's inactivity time-out

struct Held {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
};

MHD_Result answer(void* cls, MHD_Connection* connection, const char* url, const char*, const char*, const char*,
                  size_t* size, void** state) {
  if (!*state) {
    *state = connection;
    return MHD_YES;
  }
  if (*size) {
    *size = 0;
    return MHD_YES;
  }
  // The first request holds the library's thread until the others have arrived.
  if (std::strcmp(url, "/hold") == 0) static_cast<Held*>(cls)->released.wait();
  static char body[] = "ok";
  MHD_Response* response = MHD_create_response_from_buffer(2, body, MHD_RESPMEM_PERSISTENT);
  const MHD_Result queued = MHD_queue_response(connection, 200, response);
  MHD_destroy_response(response);
  return queued;
}

// The daemon's own loop on a thread of the test: waits on the daemon's epoll set and a wake-up,
// adds the connections handed to it, and runs the library without blocking.
class OwnLoop {
 public:
  explicit OwnLoop(MHD_Daemon* daemon) : daemon_(daemon), wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    thread_ = std::thread([this] { loop(); });
  }
  ~OwnLoop() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    poke();
    thread_.join();
    ::close(wake_);
  }
  void add(int fd, const sockaddr_storage& peer, socklen_t length) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      incoming_.push_back({fd, peer, length});
    }
    poke();
  }

 private:
  struct Handed {
    int fd;
    sockaddr_storage peer;
    socklen_t length;
  };
  void poke() {
    const uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
  }
  void loop() {
    const int events = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_EPOLL_FD)->epoll_fd;
    for (;;) {
      MHD_UNSIGNED_LONG_LONG due = 0;
      const int wait_ms =
          MHD_get_timeout(daemon_, &due) == MHD_YES ? static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(due, INT_MAX)) : -1;
      pollfd fds[2] = {{wake_, POLLIN, 0}, {events, POLLIN, 0}};
      ::poll(fds, 2, wait_ms);
      uint64_t count;
      (void)!::read(wake_, &count, sizeof count);
      std::vector<Handed> taken;
      bool stop;
      {
        std::lock_guard<std::mutex> hold(lock_);
        taken.swap(incoming_);
        stop = stop_;
      }
      for (const Handed& h : taken) MHD_add_connection(daemon_, h.fd, reinterpret_cast<const sockaddr*>(&h.peer), h.length);
      MHD_run(daemon_);
      if (stop) return;
    }
  }
  MHD_Daemon* daemon_;
  int wake_;
  std::mutex lock_;
  std::vector<Handed> incoming_;
  bool stop_ = false;
  std::thread thread_;
};

bool answered_within(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  char buffer[512];
  return ::poll(&p, 1, ms) == 1 && ::recv(fd, buffer, sizeof buffer, 0) > 0;
}

// n idle connections, whose requests arrive together while the library's thread is held: how
// many of them are not answered within a second.
int unanswered_of_a_batch(bool own_loop, int n) {
  Held held;
  const unsigned flags = MHD_USE_EPOLL | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC |
                         (own_loop ? 0u : unsigned(MHD_USE_INTERNAL_POLLING_THREAD));
  MHD_Daemon* daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &answer, &held, MHD_OPTION_CONNECTION_TIMEOUT,
                                        kTimeoutS, MHD_OPTION_END);
  if (!daemon) return -1;
  int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listening, 512) != 0 ||
      ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return -1;
  int late = 0;
  {
    std::unique_ptr<OwnLoop> loop;
    if (own_loop) loop = std::make_unique<OwnLoop>(daemon);
    std::vector<int> clients;
    for (int i = 0; i <= n; ++i) {
      const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
      sockaddr_storage peer{};
      socklen_t peer_length = sizeof peer;
      const int fd = ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &peer_length, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (own_loop)
        loop->add(fd, peer, peer_length);
      else
        MHD_add_connection(daemon, fd, reinterpret_cast<sockaddr*>(&peer), peer_length);
      clients.push_back(client);
    }
    // Each connection answered once, so that all of them are in the library's epoll set, idle.
    const char hold[] = "GET /hold HTTP/1.1\r\nHost: x\r\n\r\n", plain[] = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    for (int client : clients) {
      ::send(client, plain, sizeof plain - 1, MSG_NOSIGNAL);
      if (!answered_within(client, 5000)) return -1;
    }
    ::send(clients[0], hold, sizeof hold - 1, MSG_NOSIGNAL);
    // The held request is being handled once its connection's bytes are gone from its socket's
    // queue (it is the only one sent).
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);;) {
      pollfd p{clients[0], POLLOUT, 0};
      ::poll(&p, 1, 10);
      int queued = 0;
      if (::ioctl(clients[0], TIOCOUTQ, &queued) == 0 && queued == 0) break;
      if (std::chrono::steady_clock::now() > until) return -1;
    }
    for (int i = 1; i <= n; ++i) ::send(clients[i], plain, sizeof plain - 1, MSG_NOSIGNAL);
    held.release.set_value();
    if (!answered_within(clients[0], 5000)) ++late;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (int i = 1; i <= n; ++i) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (!answered_within(clients[i], std::max<int>(0, static_cast<int>(left.count())))) ++late;
    }
    for (int client : clients) ::close(client);
  }
  ::close(listening);
  MHD_stop_daemon(daemon);
  return late;
}

TEST(LibraryLoop, ItsOwnThreadSleepsWhenOneWaitFillsItsBatchOfEvents) {
  // Around the batch size, as a loaded machine may add an event of its own to the wait.
  int stalled = 0;
  for (int n = 127; n <= 129 && !stalled; ++n) {
    const int late = unanswered_of_a_batch(false, n);
    ASSERT_GE(late, 0) << "set-up failed at " << n;
    if (late > 0) stalled = n;
  }
  // Should this fail, the library has been mended, and the kit may use its threads again.
  EXPECT_NE(stalled, 0) << "the library's thread answered every batch";
}

TEST(LibraryLoop, ALoopOfOurOwnAnswersBatchesOfAnySize) {
  for (int n : {1, 127, 128, 129, 256}) EXPECT_EQ(unanswered_of_a_batch(true, n), 0) << n << " requests together";
}

}  // namespace
