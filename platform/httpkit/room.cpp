// The room: the accept thread takes every connection as it comes and hands it to one of the
// library's loops, at most as many as the room holds (the rest wait, a few, or are closed); at
// the connection limit one held connection is closed for the newcomer, in the order the README
// gives.
#include <arpa/inet.h>
#include <malloc.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <pthread.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <sys/ioctl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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

namespace {

// Of the listening socket's queue: the accepted connections waiting in it (nothing when the
// kernel does not tell) and, in `backlog`, how many it holds at most.
std::optional<unsigned> listen_queue(int fd, unsigned* backlog) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
      length < offsetof(tcp_info, tcpi_sacked) + sizeof info.tcpi_sacked || info.tcpi_sacked == 0)
    return std::nullopt;
  *backlog = info.tcpi_sacked;  // (a listening socket's: its queue's bound, and its length)
  return info.tcpi_unacked;
}

// Newcomers are held back in the listening socket's queue while a sixteenth of it is free, and
// it is looked at again every so many milliseconds meanwhile.
constexpr unsigned kQueueSpare = 16;
constexpr int kHeldBackLook = 5;

}  // namespace

void Server::accept_loop() {
  // Connections accepted while those handed over fill the room: each is handed over when one
  // closes, and closed unanswered when it has waited the inactivity time-out. Past a few waiting,
  // the one waiting longest is closed at once, so that a burst costs no more descriptors than
  // these.
  struct Waiting {
    int fd;
    sockaddr_storage peer;
    socklen_t length;
    int64_t since_ms;
  };
  std::deque<Waiting> waiting;
  const int64_t wait_most_ms = int64_t(std::max(1u, settings_.connection_timeout_s)) * 1000;
  auto hand = [this](const Waiting& w) { hand_over(w.fd, w.peer, w.length); };
  int retry_ms = -1;
  bool held_back = false;  // the newcomers left in the listening socket's queue for room
  for (;;) {
    const int64_t now = now_ms();
    if (!waiting.empty()) {
      unsigned room;
      {
        std::lock_guard hold(whole_);
        room = take_room(static_cast<unsigned>(waiting.size()), RoomFor::kLine);
      }
      for (unsigned i = 0; i < room; ++i) {
        hand(waiting.front());
        waiting.pop_front();
      }
    }
    while (!waiting.empty() && now - waiting.front().since_ms >= wait_most_ms) {
      ::close(waiting.front().fd);
      waiting.pop_front();
      platform::trace(channel(), 2, "webs: a connection waited too long for room, closed");
    }
    // Held back, the queue's length is looked at again every few milliseconds.
    int wait_ms = held_back ? (retry_ms < 0 ? kHeldBackLook : std::min(retry_ms, kHeldBackLook)) : retry_ms;
    if (!waiting.empty()) {
      const int64_t left = waiting.front().since_ms + wait_most_ms - now;
      wait_ms = wait_ms < 0 ? static_cast<int>(left) : std::min<int>(wait_ms, static_cast<int>(left));
    }
    // While it tries again a little later or holds the newcomers back, the listening socket,
    // still readable, is left out of the wait: it would end the wait at once, and the thread
    // would spin.
    pollfd fds[3] = {{accept_stop_[0], POLLIN, 0}, {room_fd_, POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    if (::poll(fds, retry_ms >= 0 || held_back ? 2 : 3, wait_ms) < 0 && errno != EINTR) return;
    if (fds[0].revents) {
      for (const Waiting& w : waiting) ::close(w.fd);
      return;
    }
    if (fds[1].revents) {
      uint64_t count;
      (void)!::read(room_fd_, &count, sizeof count);
    }
    retry_ms = -1;
    held_back = false;
    // Every connection waiting in the listening socket is taken at once, but while the line is
    // full of requests and no room can be made, as long as the listening socket's queue has room.
    for (;;) {
      // When the line is full, one of it goes before another is taken: one whose client has left
      // already (a program that connects and closes as fast as it can leaves most so), else the
      // one waiting longest whose client has sent nothing yet. When every one waiting has its
      // request, room made since goes to those waiting longest; with none made, the newcomers
      // wait in the listening socket's queue, which costs no descriptor, and only once that
      // queue is nearly full (the kernel would turn the next away unseen) does the one waiting
      // longest go, so that a burst of requests does not close the newcomers among them.
      if (waiting.size() >= kWaitingForRoom) {
        unsigned backlog = 0;
        const std::optional<unsigned> queued = listen_queue(listen_fd_, &backlog);
        if (queued && *queued == 0) break;  // no newcomer to make the line's room for
        std::vector<pollfd> looks;
        for (const Waiting& each : waiting) looks.push_back(pollfd{each.fd, POLLIN | POLLRDHUP, 0});
        std::optional<size_t> gone, silent;
        if (::poll(looks.data(), looks.size(), 0) >= 0) {
          for (size_t i = 0; i < looks.size() && !gone; ++i) {
            // A client that ended its side after a request (a script's whole request, then its
            // end) has not left: its request waits in the socket.
            int waiting = 0;
            if ((looks[i].revents & (POLLHUP | POLLERR)) ||
                ((looks[i].revents & POLLRDHUP) && ::ioctl(looks[i].fd, FIONREAD, &waiting) == 0 && waiting == 0))
              gone = i;
            if (!(looks[i].revents & POLLIN) && !silent) silent = i;
          }
        }
        if (!gone && !silent) {
          unsigned room_made;
          {
            std::lock_guard hold(whole_);
            room_made = take_room(static_cast<unsigned>(waiting.size()), RoomFor::kLineInsteadOfTurningAway);
          }
          for (unsigned i = 0; i < room_made; ++i) {
            hand(waiting.front());
            waiting.pop_front();
          }
          // Every one waiting has its request and nothing can go for it now: the newcomers wait
          // in the listening socket's queue (past its bound the kernel has their clients try
          // again), not turned away with their requests sent; the room comes back as its
          // connections are answered and go or go idle.
          if (!room_made && queued) {
            held_back = true;
            break;
          }
        }
        if (waiting.size() >= kWaitingForRoom) {
          const size_t which = gone.value_or(silent.value_or(0));
          ::close(waiting[which].fd);
          waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(which));
          if (!gone) platform::trace(channel(), 2, "webs: no room for a new connection, the one waiting longest closed");
        }
      }
      Waiting w{-1, {}, sizeof(sockaddr_storage), now_ms()};
      w.fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&w.peer), &w.length, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (w.fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE) {
          // Out of descriptors: the shedding thread takes the newcomers and closes them, so that
          // they learn at once and the listening socket does not stay readable.
          const unsigned closed = shed_newcomers();
          for (unsigned i = 0; i < closed; ++i)
            platform::trace(channel(), 1, "webs: out of descriptors, a new connection closed");
          if (closed > 0) continue;
          errno = EMFILE;
        }
        // Out of memory, or of descriptors with no room for the shedding thread either: the
        // waiting connections are taken a little later.
        if (errno != EAGAIN && errno != EWOULDBLOCK) retry_ms = 10;
        break;
      }
      bool room = false;
      {
        std::lock_guard hold(whole_);
        if (waiting.empty())
          room = take_room(1, RoomFor::kNewcomer) == 1;
        else
          room_wanted_ = true;
      }
      if (room) {
        hand(w);
        continue;
      }
      waiting.push_back(w);
    }
  }
}

namespace {

// A connection's socket as the kernel tells it.
class KernelSockets : public RoomSockets {
 public:
  int unsent(int fd) override { return detail::unsent(fd); }
  int unread(int fd) override {
    int bytes = 0;
    return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : 0;
  }
  uint64_t taken(int fd) override { return detail::taken(fd); }
  int64_t quiet_us(int fd) override { return detail::quiet_us(fd); }
  void close(int fd, bool reset) override {
    if (reset) {
      const linger abort{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::shutdown(fd, SHUT_RDWR);
  }
};

// Closes connections for room as make_room says, one at a time, from one walk over the held
// connections for many closes: the walk keeps the first few of each class, and is made again
// only once a class whose first few were kept has none of them left in it. Valid while the held
// connections change only through it (the server holds its deadline lock throughout).
class RoomPicker {
 public:
  // `newcomers`: newcomers that have sent nothing may go too (else only idle ones).
  RoomPicker(std::unordered_map<MHD_Connection*, Deadline>& held, MHD_Connection* keep, RoomSockets& sockets,
             bool newcomers = true)
      : held_(held), keep_(keep), sockets_(sockets), newcomers_(newcomers) {}

  // Closes one; false when none could go.
  bool close_one(unsigned& open) {
    static const char* const kNames[kClasses] = {"an idle connection", "a newcomer that had sent nothing"};
    Deadline* best[kClasses] = {};
    for (int pass = 0; pass < kPasses; ++pass) {
      if (!walked_ || !best_of_all(best)) {
        walk();
        best_of_all(best);
      }
      Deadline* victim = nullptr;
      int which = 0;
      for (; which < kClasses && !victim; ++which) victim = best[which];
      if (!victim) return false;
      // Between requests only once the library holds nothing of a next one (its bytes in the
      // socket, or taken from it beyond the requests it has ended) and its latest answer has all
      // left: else it holds work, and the next is looked at.
      if (holds_work(*victim)) {
        busy_.push_back(victim);
        continue;
      }
      sockets_.close(victim->fd, false);
      victim->shut = true;
      --open;
      platform::trace(channel(), 2, "webs: connection limit reached, %s closed", kNames[which - 1]);
      return true;
    }
    return false;
  }

 private:
  // The classes that may go, the one waiting longest of each first: a connection between requests
  // (it has answered one, and its next has not begun), then a newcomer that has sent nothing.
  // Every other connection holds work (a request begun, whole, in a handler's hands or its answer
  // on its way) and is never closed for room.
  enum { kIdle,
         kNewcomer,
         kClasses };
  // The walk keeps the first kPasses + 1 of each class: a close's passes take at most kPasses
  // from a class.
  static constexpr int kPasses = 16;
  struct Candidate {
    MHD_Connection* connection;
    Deadline* deadline;
    int walked_in;  // its class at the walk
  };

  // Whether the socket or the library shows work the entry does not yet: bytes of a next request
  // waiting or taken, an answer not all sent.
  bool holds_work(Deadline& deadline) {
    if (sockets_.unsent(deadline.fd) > 0) return true;
    // A request begun stays so until the library's next step on it (its line read, or its
    // answer's end): later walks pass it over without asking its socket again.
    if (sockets_.unread(deadline.fd) > 0) {
      deadline.line_pending = true;
      return true;
    }
    const uint64_t taken = sockets_.taken(deadline.fd);
    // What it took beyond the requests the library ended is a next request begun (read with the
    // one before, or since); where the lengths are not known, what came since it went idle.
    if (deadline.ended_known ? taken > deadline.ended_bytes : taken > deadline.taken_idle) {
      deadline.line_pending = true;
      return true;
    }
    return false;
  }

  // The class of a connection as the passes see it, or kClasses for one never closed for room.
  int class_of(MHD_Connection* connection, const Deadline& deadline) const {
    if (connection == keep_ || deadline.shut || deadline.handed || deadline.whole || deadline.answering ||
        deadline.in_request || deadline.line_pending || deadline.fd < 0)
      return int(kClasses);
    if (std::find(busy_.begin(), busy_.end(), &deadline) != busy_.end()) return int(kClasses);
    return deadline.answered ? int(kIdle) : newcomers_ ? int(kNewcomer)
                                                       : int(kClasses);
  }
  static bool before(const Deadline& a, const Deadline& b) { return a.since_us < b.since_us; }

  // One walk over all the connections keeps the first few of each class: a connection changes
  // its class only when a pass has picked it or it is closed, so the pick among these is the
  // pick among all while each class whose walk kept only its first few still holds one of them.
  void walk() {
    std::vector<Candidate> firsts[kClasses];
    for (auto& [connection, deadline] : held_) {
      const int which = class_of(connection, deadline);
      if (which == kClasses) continue;
      std::vector<Candidate>& kept = firsts[which];
      if (kept.size() > kPasses && !before(deadline, *kept.back().deadline)) continue;
      auto at = std::upper_bound(kept.begin(), kept.end(), deadline,
                                 [&](const Deadline& d, const Candidate& c) { return before(d, *c.deadline); });
      kept.insert(at, Candidate{connection, &deadline, which});
      if (kept.size() > kPasses + 1) kept.pop_back();
    }
    candidates_.clear();
    for (int which = 0; which < kClasses; ++which) {
      cut_[which] = firsts[which].size() > kPasses;
      candidates_.insert(candidates_.end(), firsts[which].begin(), firsts[which].end());
    }
    walked_ = true;
  }

  // The best of each class among the candidates; false when a class whose walk kept only its
  // first few has none of them left in it (then another walk is due).
  bool best_of_all(Deadline* (&best)[kClasses]) const {
    std::fill(std::begin(best), std::end(best), nullptr);
    bool left[kClasses] = {};
    for (const Candidate& candidate : candidates_) {
      Deadline& deadline = *candidate.deadline;
      const int which = class_of(candidate.connection, deadline);
      if (which == kClasses) continue;
      if (which == candidate.walked_in) left[which] = true;
      if (!best[which] || before(deadline, *best[which])) best[which] = &deadline;
    }
    for (int which = 0; which < kClasses; ++which)
      if (cut_[which] && !left[which]) return false;
    return true;
  }

  std::unordered_map<MHD_Connection*, Deadline>& held_;
  MHD_Connection* const keep_;
  RoomSockets& sockets_;
  const bool newcomers_;
  bool walked_ = false;
  bool cut_[kClasses] = {};            // the walk kept only the first few of the class
  std::vector<Candidate> candidates_;  // the first few of each class, as walked
  std::vector<const Deadline*> busy_;  // found holding work by their sockets
};

// While more than bounds.limit are `open`, closes one for room after another (see make_room in
// room.h); how many it closed.
unsigned make_room_with(RoomPicker& picker, unsigned& open, RoomBounds bounds) {
  unsigned closed = 0;
  (void)bounds.slack;  // (passed only while nothing can go: the accept thread bounds it)
  while (open > bounds.limit) {
    if (!picker.close_one(open)) break;
    ++closed;
  }
  return closed;
}

}  // namespace

unsigned make_room(std::unordered_map<MHD_Connection*, Deadline>& held, unsigned& open, RoomBounds bounds,
                   MHD_Connection* keep, RoomSockets& sockets) {
  if (open <= bounds.limit) return 0;
  RoomPicker picker(held, keep, sockets);
  return make_room_with(picker, open, bounds);
}

void Server::make_room(MHD_Connection* keep) {
  if (open_connections_ <= connection_limit_) return;  // (most calls: the room is not full)
  static KernelSockets sockets;
  httpkit::make_room(deadlines_, open_connections_, RoomBounds{connection_limit_, connection_slack_}, keep, sockets);
  // Still past it: the deadline thread looks again soon (an answer its client takes now may be
  // left unread then).
  if (open_connections_ > connection_limit_) deadline_moved(now_ms() + kRoomLookAgain);
}


void Server::room_of_idle() {
  if (open_connections_ <= connection_limit_) return;
  static KernelSockets sockets;
  RoomPicker picker(deadlines_, nullptr, sockets, false);
  make_room_with(picker, open_connections_, RoomBounds{connection_limit_, connection_slack_});
}

void Server::shed_loop(int end, std::promise<bool>& own_table) {
  // A descriptor table of its own, holding only the standard descriptors, the listening socket
  // and its end of the pair: it has room to take a newcomer whenever the process has none (but
  // below the standard three), and no other thread's open can take that room from it.
  bool own = ::unshare(CLONE_FILES) == 0;
  if (own) {
    const unsigned keep[2] = {static_cast<unsigned>(std::min(listen_fd_, end)),
                              static_cast<unsigned>(std::max(listen_fd_, end))};
    unsigned from = 3;
    for (unsigned kept : keep) {
      if (kept > from) own = own && ::close_range(from, kept - 1, 0) == 0;
      from = std::max(from, kept + 1);
    }
    own = own && ::close_range(from, ~0u, 0) == 0;
  }
  own_table.set_value(own);
  if (!own) return;  // the pair is the server's to close: the accept thread tries again later
  // This table's descriptors go by the system calls themselves: the thread checker takes a
  // descriptor's number for the process's one table, and would see this table's end, its
  // listening socket and newcomers as the same numbers of the process's table.
  const long listening = listen_fd_;
  auto call = [](long number, auto... args) { return ::syscall(number, args...); };
  // Asked by the accept thread, it takes and closes every newcomer waiting; ends when the
  // server closes its end.
  for (char ask; call(SYS_read, end, &ask, 1) == 1;) {
    uint32_t closed = 0;
    for (;;) {
      const long taken = call(SYS_accept4, listening, nullptr, nullptr, SOCK_CLOEXEC);
      if (taken >= 0) {
        call(SYS_close, taken);
        ++closed;
      } else if (errno != EINTR && errno != ECONNABORTED) {
        break;
      }
    }
    if (call(SYS_write, end, &closed, sizeof closed) != static_cast<long>(sizeof closed)) break;
  }
  call(SYS_close, end);
}

unsigned Server::shed_newcomers() {
  uint32_t closed = 0;
  if (shed_fd_ < 0 || ::write(shed_fd_, "x", 1) != 1 || ::read(shed_fd_, &closed, sizeof closed) != sizeof closed)
    return 0;
  return closed;
}

unsigned Server::take_room(unsigned wanted, RoomFor asker) {
  // The connections handed over and not yet taken in by their loop count as open, so that the
  // room is made for each as it is handed over, not only once its loop has come to it: a burst
  // faster than the loops holds no more than the room. A connection closed for room holds its
  // descriptor until the library lets it go, at the end of its loop's turn (tens of milliseconds
  // on two busy cores); at the room a few such at a time (more wait), and as many as
  // closing_cap_ where a request waiting would be turned away otherwise. Past the room only while
  // nothing can be closed for it (requests in a handler's hands, steady bodies), and by no more
  // than those closing leave of the same bound (closing_cap_ for a newcomer taken at once), so
  // that a burst handed over faster than its requests are answered holds no more descriptors
  // than the room and its reserve. One walk over the held connections serves the closes for all
  // of them.
  static KernelSockets sockets;
  std::optional<RoomPicker> picker;
  const unsigned closing_most = asker == RoomFor::kLineInsteadOfTurningAway ? closing_cap_ : unsigned(kWaitingForRoom);
  unsigned taken = 0;
  for (; taken < wanted; ++taken) {
    const unsigned started = static_cast<unsigned>(deadlines_.size());
    const unsigned closing = started - std::min(started, open_connections_);
    room_wanted_ = handed_ >= hand_cap_ || (closing >= closing_most && handed_ >= connection_limit_);
    if (room_wanted_) break;
    unsigned counted = open_connections_ + (handed_ - std::min(handed_, started)) + 1;
    if (counted > connection_limit_) {
      if (!picker) picker.emplace(deadlines_, nullptr, sockets);
      open_connections_ -= make_room_with(*picker, counted, RoomBounds{connection_limit_, connection_slack_});
    }
    // Past the room by as many as those closing leave of the bound.
    const unsigned passing_most = asker == RoomFor::kNewcomer ? closing_cap_ : closing_most;
    if (counted > connection_limit_ && counted - connection_limit_ + closing > passing_most) {
      room_wanted_ = true;
      break;
    }
    ++handed_;
  }
  return taken;
}

}  // namespace httpkit
