// The library's event loops. Each poller is a daemon of the library in its epoll mode, without
// threads of its own: a thread of the kit waits on the daemon's epoll set (ready when any of its
// connections is) and on a wake-up of its own, then lets the library do, without blocking, what
// is ready. Its cost per answer does not grow with the connections held, and the loop never
// blocks inside the library (see Poller in server_parts.h for why the library's own threads are
// not used). Connections are added to a daemon by its own thread only, and a handler thread
// that resumes a request wakes the loop of its connection.
#include <microhttpd.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "httpkit/server.h"
#include "platform/trace.h"
#include "server_parts.h"

namespace httpkit {

using namespace detail;

thread_local Poller* detail::t_loop = nullptr;

void Server::poll_loop(Poller& poller) {
  t_loop = &poller;
  // A client gone while its answer is sent ends that answer, never the process: the library is
  // told so (and then sends files by sendfile, which may raise SIGPIPE on this thread).
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  std::vector<Poller::Handed> taken;
  for (;;) {
    // The library says how long it may wait: 0 while it has work left from its last step (a
    // connection with more to read or write than one step takes), else until its next time-out.
    MHD_UNSIGNED_LONG_LONG due = 0;
    int wait_ms = -1;
    if (MHD_get_timeout(poller.daemon, &due) == MHD_YES) wait_ms = static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(due, INT_MAX));
    // With nothing left from its last step the library has taken every whole request it read.
    if (wait_ms != 0) poller.rests.fetch_add(1, std::memory_order_release);
    // Its own set holds the daemon's set and the wake-up (made at the start, see Server::open).
    epoll_event seen[2];
    const int ready = ::epoll_wait(poller.waits, seen, 2, wait_ms);
    if (ready < 0 && errno != EINTR)
      platform::trace(channel(), 1, "webs: a polling thread cannot wait: %s", std::strerror(errno));
    bool woken = false;
    for (int i = 0; i < ready; ++i)
      if (seen[i].data.fd == poller.wake_fd) woken = true;
    // What is handed over or the stop comes with a wake-up: without one there is nothing to take.
    bool stop = false;
    if (woken) {
      uint64_t count;
      (void)!::read(poller.wake_fd, &count, sizeof count);
      std::lock_guard<std::mutex> hold(poller.lock);
      taken.swap(poller.incoming);
      stop = poller.stop;
    }
    for (const Poller::Handed& handed : taken) {
      // The library closes the socket when it cannot take it (for want of memory).
      if (MHD_add_connection(poller.daemon, handed.fd, reinterpret_cast<const sockaddr*>(&handed.peer),
                             handed.length) != MHD_YES) {
        platform::trace(channel(), 1, "webs: a connection could not be taken: %s", std::strerror(errno));
        std::lock_guard hold(whole_);
        --handed_;
      }
    }
    taken.clear();
    // Also at the stop: what the handlers resumed last is taken in before the daemon stops.
    MHD_run(poller.daemon);
    if (stop) return;
  }
}

void Server::hand_over(int fd, const sockaddr_storage& peer, unsigned length) {
  Poller& poller = *pollers_[next_poller_++ % pollers_.size()];
  bool first;
  {
    std::lock_guard<std::mutex> hold(poller.lock);
    first = poller.incoming.empty();
    poller.incoming.push_back(Poller::Handed{fd, peer, static_cast<socklen_t>(length)});
  }
  // The loop takes every connection handed to it at once: it is woken for the first of them.
  if (first) wake(poller);
}

Poller* Server::poller_of(MHD_Connection* connection) const {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_DAEMON);
  if (!info) return nullptr;
  for (const auto& poller : pollers_)
    if (poller->daemon == info->daemon) return poller.get();
  return nullptr;
}

void Server::wake(Poller& poller) {
  const uint64_t one = 1;
  (void)!::write(poller.wake_fd, &one, sizeof one);
}

void Server::stop_pollers() {
  for (auto& poller : pollers_) {
    if (!poller->thread.joinable()) continue;
    {
      std::lock_guard<std::mutex> hold(poller->lock);
      poller->stop = true;
    }
    wake(*poller);
    poller->thread.join();
  }
  for (auto& poller : pollers_) {
    // Connections handed over and never added are closed here.
    for (const Poller::Handed& handed : poller->incoming) {
      ::close(handed.fd);
      std::lock_guard hold(whole_);
      --handed_;
    }
    if (poller->daemon) MHD_stop_daemon(poller->daemon);
    if (poller->wake_fd >= 0) ::close(poller->wake_fd);
    if (poller->waits >= 0) ::close(poller->waits);
  }
  pollers_.clear();
}

}  // namespace httpkit
