// Every connection has a whole-request deadline beside the library's inactivity time-out: a
// request must have arrived in full within the time-out however slowly it trickles in; an
// upload has a second more for every 16 KiB that has arrived. The deadline thread also learns
// when a client ends its side of a connection, and closes one whose request can no longer come
// whole.
#include <arpa/inet.h>
#include <malloc.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <strings.h>

#include "httpkit/serial.h"
#include "httpkit/server.h"
#include "platform/trace.h"
#include "server_parts.h"

namespace httpkit {

using namespace detail;

void Server::WholeLock::lock() {
  for (const auto& poller : server.pollers_) poller->steps.lock();
  server.stray_steps_.lock();
}

void Server::WholeLock::unlock() {
  server.stray_steps_.unlock();
  for (auto poller = server.pollers_.rbegin(); poller != server.pollers_.rend(); ++poller) (*poller)->steps.unlock();
}

SpinningMutex& Server::steps_lock(MHD_Connection* connection) {
  // On a loop's thread, its own connection (no call to the library); on another (the stop's), asked.
  Poller* const poller = t_loop ? t_loop : poller_of(connection);
  return poller ? poller->steps : stray_steps_;
}

namespace {
// A step of the connection's request: its loop has not rested since.
void stepped(Deadline& deadline) {
  if (deadline.loop_rests) deadline.rests_at_step = deadline.loop_rests->load(std::memory_order_relaxed);
}
}  // namespace

void Server::room_owed() {
  std::lock_guard hold(whole_);
  make_room(nullptr);
}

Deadline* Server::deadline_of(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  if (info && info->socket_context) return static_cast<Deadline*>(info->socket_context);
  auto found = deadlines_.find(connection);
  return found == deadlines_.end() ? nullptr : &found->second;
}

void Server::arm_deadline(MHD_Connection* connection, uint64_t bytes, bool known) {
  // What it has sent so far is read (or waits in its socket): bytes taken after this are its
  // next request's. Asked of the kernel before the lock that every connection's steps take, and
  // only while the room may need it.
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  const int fd = info ? info->connect_fd : -1;
  const bool asked = fd >= 0 && idle_watch_.load(std::memory_order_relaxed);
  IdleSocket socket = asked ? idle_socket(fd) : IdleSocket{};
  bool owed, ended = false;
  {
    std::lock_guard hold(steps_lock(connection));
    Deadline* const found = deadline_of(connection);
    if (!found) return;
    Deadline& deadline = *found;
    if (deadline.fd >= 0) {
      // The room began to need it meanwhile (rare): asked here.
      if (!asked && idle_watch_) socket = idle_socket(deadline.fd);
      deadline.idle_known = asked || idle_watch_;
      deadline.taken_idle = socket.taken;
    }
    if (idle_watch_ && open_connections_ < connection_limit_ / 4) idle_watch_ = false;
    const int64_t now = now_us();
    deadline.since_us = now;  // idle from now until the next request line
    deadline.due_ms = now / 1000 + deadline_ms_;
    deadline_moved(deadline.due_ms);
    deadline.in_request = deadline.answering = deadline.handed = deadline.whole = deadline.line_pending = false;
    deadline.answered = true;
    stepped(deadline);
    deadline.ended_known = deadline.ended_known && known;
    deadline.ended_bytes += bytes;
    if (deadline.half_closed_ms) ended = true;  // its client has ended its side
    // No body now; its counts start again at the next request's line (mark_request).
    deadline.body_since_us = 0;
    owed = open_connections_ > connection_limit_;
  }
  if (ended) {
    // The deadline thread looks at it alone: with nothing more to answer it closes at once.
    {
      std::lock_guard hold(ended_lock_);
      ended_looks_.push_back(connection);
    }
    const uint64_t one = 1;
    (void)!::write(ended_wake_fd_, &one, sizeof one);
  }
  if (owed) room_owed();  // room still owed at the limit
}

void Server::ask_idle_sockets() {
  idle_watch_ = true;
  const int64_t now = now_us();
  for (auto& [connection, deadline] : deadlines_) {
    if (deadline.idle_known || deadline.fd < 0 || deadline.shut) continue;
    deadline.idle_known = true;
    const IdleSocket socket = idle_socket(deadline.fd);
    deadline.taken_idle = socket.taken;
    // Bytes that arrived after it went idle are its next request's, also when the library has
    // taken them already: it has a request then, as it would have been seen going idle. (A
    // millisecond's slack: the kernel counts the quiet in milliseconds.)
    if (!deadline.in_request && socket.taken > 0 && now - deadline.since_us > socket.quiet_us + 2000)
      deadline.taken_idle = socket.taken - 1;
  }
}

bool Server::disarm_deadline(MHD_Connection* connection) {
  std::lock_guard hold(steps_lock(connection));
  Deadline* const found = deadline_of(connection);
  if (!found) return true;
  // Closed meanwhile (for room, at its client's end, at its deadline): its request is not
  // carried out, since its answer could not go.
  if (found->shut) return false;
  found->due_ms = 0;
  found->answering = found->handed = true;
  stepped(*found);
  found->since_us = now_us();
  return true;
}

void Server::answer_waits(MHD_Connection* connection, bool ends) {
  int unwatch = -1, events = -1;
  bool owed;
  {
    // From here the answer waits for its client to take it.
    std::lock_guard hold(steps_lock(connection));
    Deadline* const found = deadline_of(connection);
    if (!found) return;
    // The library ends the connection after this answer: its client's end, which comes after the
    // answer, would only wake the deadline thread, once for every such connection.
    if (ends && found->watched) {
      unwatch = found->fd;
      events = deadline_events_;
      found->watched = false;
    }
    // (A handed request counts from its hand-over, in the order the requests were read.)
    if (!found->answering) found->since_us = now_us();
    found->answering = true;
    stepped(*found);
    owed = open_connections_ > connection_limit_;
  }
  if (owed) room_owed();  // room still owed at the limit
  // The connection is suspended or in its polling thread's hands: its socket is still its own.
  if (unwatch >= 0) ::epoll_ctl(events, EPOLL_CTL_DEL, unwatch, nullptr);
}

void Server::answer_queued(MHD_Connection* connection) {
  // In the library's call after the resume, so the connection is the one that was handed over.
  std::lock_guard hold(steps_lock(connection));
  Deadline* const found = deadline_of(connection);
  if (!found) return;
  found->handed = false;
  stepped(*found);
}

void Server::mark_request(MHD_Connection* connection, int64_t since_us) {
  std::lock_guard hold(steps_lock(connection));
  Deadline* const found = deadline_of(connection);
  if (!found) return;
  found->in_request = true;
  found->line_pending = false;
  found->since_us = since_us;
  found->body_since_us = found->body_latest_us = 0;
  found->body_bytes = found->body_expected = 0;
  found->upload = false;
  stepped(*found);
}

void Server::mark_whole(MHD_Connection* connection) {
  std::lock_guard hold(steps_lock(connection));
  Deadline* const found = deadline_of(connection);
  if (!found) return;
  found->whole = true;
  stepped(*found);
}

void Server::body_arrived(const Request& request, size_t size) {
  std::lock_guard hold(steps_lock(request.connection_));
  Deadline* const found = deadline_of(request.connection_);
  if (!found) return;
  Deadline& deadline = *found;
  const int64_t now = now_us();
  if (!deadline.body_since_us) {
    deadline.body_since_us = now;
    deadline_moved(now / 1000 + 1000);  // watched for its client's leaving
    const std::string length = request.header("Content-Length");
    deadline.body_expected = length.empty() ? 0 : std::strtoull(length.c_str(), nullptr, 10);
  }
  deadline.body_latest_us = now;
  deadline.body_bytes += size;
  stepped(deadline);
  deadline.upload = request.upload_;
  // An upload has the time-out, and a second more for every kUploadRate bytes that have arrived.
  if (request.upload_)
    deadline.due_ms = request.upload_started_ms_ + deadline_ms_ + static_cast<int64_t>(request.body_read_ * 1000 / kUploadRate);
}

bool Server::body_cut_off(const Deadline& deadline) {
  // A body of known length still arriving whose client has shut its side: what has arrived, what
  // waits in the socket and what the library may hold unread (its buffer is 32 KiB) fall short.
  constexpr uint64_t kLibraryBuffer = 64 * 1024;
  if (deadline.shut || deadline.fd < 0 || !deadline.body_since_us || !deadline.in_request || deadline.answering ||
      deadline.handed || deadline.body_expected == 0)
    return false;
  pollfd watch{deadline.fd, POLLRDHUP, 0};
  if (::poll(&watch, 1, 0) != 1 || !(watch.revents & (POLLRDHUP | POLLHUP | POLLERR))) return false;
  int waiting = 0;
  if (::ioctl(deadline.fd, FIONREAD, &waiting) != 0) return false;
  return deadline.body_bytes + static_cast<uint64_t>(waiting) + kLibraryBuffer < deadline.body_expected;
}

namespace {

// What the deadline thread asks of a socket whose client has ended its side.
class EndSockets : public RoomSockets {
 public:
  int unsent(int) override { return 0; }
  int unread(int fd) override {
    int waiting = 0;
    return ::ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : 0;
  }
  uint64_t taken(int fd) override { return detail::taken(fd); }
  int64_t quiet_us(int) override { return 0; }
  void close(int, bool) override {}
  bool ended(int fd) override {
    pollfd watch{fd, POLLRDHUP, 0};
    return ::poll(&watch, 1, 0) == 1 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR));
  }
};

}  // namespace

HalfClosed half_closed(const Deadline& deadline, int64_t now_ms, RoomSockets& sockets) {
  // A whole request is answered as usual, and looked at again after it. So is an upload's body
  // (the library may hold some of it unread while the page lock is taken: the cut is told from
  // its length, in body_cut_off) and a form's body of known length that has all arrived. A form's
  // body is read at once, so one cut short (also one of unknown length, cut inside a chunk) is not
  // whole once what came before the end has been read.
  if (deadline.answering || deadline.handed || deadline.whole ||
      (deadline.body_since_us &&
       (deadline.upload || (deadline.body_expected && deadline.body_bytes >= deadline.body_expected))))
    return HalfClosed::kKeep;
  const int waiting = sockets.unread(deadline.fd);
  // Between requests, every request before the end answered and nothing of another held: it
  // will bring no more, and goes at once.
  if (!deadline.in_request && !deadline.line_pending && waiting <= 0 && deadline.ended_known &&
      sockets.taken(deadline.fd) <= deadline.ended_bytes)
    return sockets.ended(deadline.fd) ? HalfClosed::kClose : HalfClosed::kNotEnded;
  if (now_ms - deadline.half_closed_ms < kHalfClosedGrace || waiting > 0) return HalfClosed::kLater;
  // Holding bytes read beyond its ended requests (between two requests of one write, or one read
  // whole and not yet seen so), the library goes on without resting: only once its loop has rested
  // since the latest step has it nothing more to make of them. (With nothing held it is let go
  // also while its loop is busy with another's page.)
  if (deadline.loop_rests && deadline.loop_rests->load(std::memory_order_acquire) <= deadline.rests_at_step &&
      (!deadline.ended_known || sockets.taken(deadline.fd) > deadline.ended_bytes))
    return HalfClosed::kLater;
  if (!sockets.ended(deadline.fd)) return HalfClosed::kNotEnded;
  return HalfClosed::kClose;
}

void Server::deadline_loop() {
  // A client that ends its side of a connection before its request is whole will send no more:
  // its connection is closed once the library has had a moment to read what came before the end
  // (a whole request followed by the end is answered).
  EndSockets end_sockets;
  std::unique_lock hold(whole_);
  int64_t next = -1;
  const auto wake_at = [&next](int64_t when) { next = next < 0 ? when : std::min(next, when); };
  // The verdict on a connection whose client has ended its side; true when it was closed.
  const auto end_looked_at = [&](Deadline& deadline, int64_t now) {
    switch (half_closed(deadline, now, end_sockets)) {
      case HalfClosed::kKeep: return false;
      case HalfClosed::kLater:
        // What came before the end is still to be read by the library, or its loop has not
        // rested since it last stepped: looked at again soon.
        wake_at(std::max(deadline.half_closed_ms + kHalfClosedGrace, now + kHalfClosedGrace / 4));
        return false;
      case HalfClosed::kNotEnded:
        deadline.half_closed_ms = 0;  // the notice was another connection's, since closed
        return false;
      case HalfClosed::kClose: break;
    }
    ::shutdown(deadline.fd, SHUT_RDWR);
    deadline.shut = true;
    --open_connections_;
    platform::trace(channel(), 2, "webs: client ended its side with no request left to answer, connection closed");
    return true;
  };
  for (bool look = true; !deadline_stop_;) {
    const int64_t now = now_ms();
    // Asleep until the next deadline, at most a second while a body arrives (its client may
    // have left), and with no connection open until one opens or ends its side. The pass over
    // every connection is made when something is due or a deadline has moved, not for each
    // client's end: a program that connects and closes thousands a second would otherwise keep
    // the thread passing (and the lock the accept thread needs taken) all the time.
    if (look) next = -1;
    for (auto& [connection, deadline] : deadlines_) {
      if (!look) break;
      if (body_cut_off(deadline)) {
        // The library may not look at the connection again before its time-out; the shut-down
        // makes it see the end now, and the request's upload is let go at once.
        ::shutdown(deadline.fd, SHUT_RDWR);
        deadline.shut = true;
        --open_connections_;
        platform::trace(channel(), 2, "webs: client left during its request's body, connection closed");
        continue;
      }
      if (deadline.shut || deadline.fd < 0) continue;
      if (deadline.half_closed_ms && end_looked_at(deadline, now)) continue;
      if (deadline.body_since_us && deadline.in_request && !deadline.answering) wake_at(now + 1000);
      if (deadline.due_ms == 0) continue;
      if (deadline.due_ms > now) {
        wake_at(deadline.due_ms);
        continue;
      }
      // The library sees the end of the connection and closes it without an answer.
      ::shutdown(deadline.fd, SHUT_RDWR);
      deadline.shut = true;
      --open_connections_;
      platform::trace(channel(), 2, "webs: request not complete in time, connection closed (%lld ms late, in request %d, answering %d)",
                      static_cast<long long>(now - deadline.due_ms), deadline.in_request, deadline.answering);
    }
    // Past the room, with nothing that could go when it was last made (every connection holding
    // work): looked at again until it is within it, so that one gone idle meanwhile makes room.
    if (look && open_connections_ > connection_limit_) {
      room_of_idle();
      if (open_connections_ > connection_limit_) wake_at(now + kRoomLookAgain);
    }
    deadline_sleeping_ = next < 0 ? std::numeric_limits<int64_t>::max() : next;
    hold.unlock();
    // Requests held back behind unread answers are looked at every few milliseconds while any
    // wait, apart from the pass over the connections.
    const int64_t parked_next = look_at_parked(now_ms());
    int64_t wake = next;
    if (parked_next >= 0) wake = wake < 0 ? parked_next : std::min(wake, parked_next);
    epoll_event events[64];
    const int count =
        ::epoll_wait(deadline_events_, events, 64, wake < 0 ? -1 : static_cast<int>(std::max<int64_t>(wake - now_ms(), 1)));
    hold.lock();
    const int64_t seen = now_ms();
    // (A time-out for the held-back requests alone makes no pass.)
    look = count < 0 || (count == 0 && parked_next < 0) || (next >= 0 && seen >= next);
    for (int i = 0; i < count; ++i) {
      if (events[i].data.ptr == nullptr) {
        uint64_t wakes;
        (void)!::read(deadline_wake_fd_, &wakes, sizeof wakes);
        look = true;
        continue;
      }
      if (events[i].data.ptr == &ended_wake_fd_) {
        // Half-closed connections whose latest answer has ended: each is looked at alone.
        uint64_t wakes;
        (void)!::read(ended_wake_fd_, &wakes, sizeof wakes);
        std::vector<MHD_Connection*> ended;
        {
          std::lock_guard hold_ended(ended_lock_);
          ended.swap(ended_looks_);
        }
        for (MHD_Connection* connection : ended) {
          auto found = deadlines_.find(connection);
          if (found != deadlines_.end() && !found->second.shut && found->second.fd >= 0 && found->second.half_closed_ms)
            end_looked_at(found->second, seen);
        }
        continue;
      }
      auto found = deadlines_.find(static_cast<MHD_Connection*>(events[i].data.ptr));
      if (found != deadlines_.end() && !found->second.shut && !found->second.half_closed_ms) {
        found->second.half_closed_ms = seen;
        // Looked at alone, now: between requests it goes at once, else once its grace is over
        // (a pass over every connection for each client's end would keep this thread busy).
        if (found->second.fd >= 0) end_looked_at(found->second, seen);
      }
    }
    if (!look && next >= 0 && next <= seen) look = true;
  }
}

// Wakes the deadline thread when it sleeps past `due_ms` (called with a step's lock or the whole
// lock held: the steps of the two loops may lower it at once).
void Server::deadline_moved(int64_t due_ms) {
  int64_t sleeping = deadline_sleeping_.load(std::memory_order_relaxed);
  while (due_ms < sleeping) {
    if (deadline_sleeping_.compare_exchange_weak(sleeping, due_ms, std::memory_order_relaxed)) {
      const uint64_t one = 1;
      (void)!::write(deadline_wake_fd_, &one, sizeof one);
      return;
    }
  }
}

}  // namespace httpkit
