// The head gate: a scanner of the client's bytes and the thread that forwards them.
#include "httpkit/gate.h"

#include <linux/sockios.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unordered_set>
#include <vector>

namespace httpkit {

namespace {

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool field_named(std::string_view name, const char* wanted) {
  return name.size() == std::strlen(wanted) && strncasecmp(name.data(), wanted, name.size()) == 0;
}

int64_t gate_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void HeadScanner::feed(const char* data, size_t size, std::string* out) {
  while (size > 0) {
    switch (state_) {
      case State::kRefused: return;
      case State::kThrough: out->append(data, size); return;
      case State::kBody:
      case State::kChunkData: {
        const size_t take = remaining_ < size ? static_cast<size_t>(remaining_) : size;
        out->append(data, take);
        data += take;
        size -= take;
        remaining_ -= take;
        if (remaining_ == 0) state_ = state_ == State::kBody ? State::kRequestLine : State::kChunkEnd;
        break;
      }
      default: {
        const void* found = std::memchr(data, '\n', size);
        if (!found) {
          pending_.append(data, size);
          // Too long for the library to hold: it refuses the line itself.
          if (pending_.size() >= kLineCap) {
            out->append(pending_);
            pending_.clear();
            state_ = State::kThrough;
          }
          return;
        }
        const size_t take = static_cast<size_t>(static_cast<const char*>(found) - data) + 1;
        pending_.append(data, take);
        data += take;
        size -= take;
        if (pending_.size() > kLineCap) {  // as above, however the line came in pieces
          out->append(pending_);
          pending_.clear();
          state_ = State::kThrough;
          break;
        }
        std::string whole;
        whole.swap(pending_);
        line(std::string_view(whole).substr(0, whole.size() - 1), out);
      }
    }
  }
}

void HeadScanner::line(std::string_view text, std::string* out) {
  std::string_view bare = text;
  if (!bare.empty() && bare.back() == '\r') bare.remove_suffix(1);
  const bool has_nul = bare.find('\0') != std::string_view::npos;
  switch (state_) {
    case State::kRequestLine:
      if (bare.empty()) break;  // an empty line before a request is passed on as it is
      if (has_nul) return refuse(out);
      lengths_ = codings_ = 0;
      length_ = 0;
      lengths_differ_ = chunked_ = false;
      state_ = State::kFields;
      break;
    case State::kFields: {
      if (bare.empty()) {
        out->append(text).push_back('\n');
        return end_head();
      }
      // A line continuing the previous one (obs-fold), or a NUL in a field: the library would
      // read either otherwise than it was sent.
      if (bare.front() == ' ' || bare.front() == '\t' || has_nul) return refuse(out);
      const size_t colon = bare.find(':');
      if (colon == std::string_view::npos) break;  // the library's to refuse
      const std::string_view name = bare.substr(0, colon), value = trim_blanks(bare.substr(colon + 1));
      if (field_named(name, "Content-Length")) {
        // One length of decimal digits; signs, lists, other bases and nothing are refused.
        if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos)
          return refuse(out);
        const uint64_t length = std::strtoull(std::string(value).c_str(), nullptr, 10);
        if (lengths_++ == 0)
          length_ = length;
        else if (length != length_)
          lengths_differ_ = true;
      } else if (field_named(name, "Transfer-Encoding")) {
        ++codings_;
        chunked_ = field_named(value, "chunked");
      }
      break;
    }
    case State::kChunkSize: {
      std::string_view size = trim_blanks(bare);
      const size_t digits = std::min(size.find_first_not_of("0123456789abcdefABCDEF"), size.size());
      const char after = digits < size.size() ? size[digits] : ';';
      if (digits == 0 || digits > 15 || (after != ';' && after != ' ' && after != '\t')) {
        state_ = State::kThrough;  // the library refuses the body
        break;
      }
      remaining_ = std::strtoull(std::string(size.substr(0, digits)).c_str(), nullptr, 16);
      state_ = remaining_ ? State::kChunkData : State::kTrailer;
      break;
    }
    case State::kChunkEnd: state_ = bare.empty() ? State::kChunkSize : State::kThrough; break;
    case State::kTrailer:
      if (bare.empty()) state_ = State::kRequestLine;
      break;
    default: break;
  }
  out->append(text).push_back('\n');
}

void HeadScanner::end_head() {
  // The heads whose length can be read two ways, or whose coding is not chunked alone, are
  // refused by the server, which then closes the connection: nothing after them is read.
  if (lengths_differ_ || (codings_ && lengths_) || codings_ > 1 || (codings_ == 1 && !chunked_)) {
    state_ = State::kThrough;
  } else if (codings_) {
    state_ = State::kChunkSize;
  } else if (length_ > 0) {
    remaining_ = length_;
    state_ = State::kBody;
  } else {
    state_ = State::kRequestLine;
  }
}

void HeadScanner::refuse(std::string* out) {
  // The good lines of the head are with the library already; it is ended with the refusal's
  // field (and a Host, so that the library asks for none).
  if (state_ == State::kRequestLine) out->append("GET / HTTP/1.1\r\n");
  out->append("Host: -\r\n").append(kGateRefusalField).append(": 1\r\n\r\n");
  pending_.clear();
  state_ = State::kRefused;
}

// One connection: the client's socket and the gate's end of the pair the library reads.
struct Gate::Conn {
  int client = -1, own = -1, server_end = -1;
  HeadScanner scanner;
  std::string up, down;  // bytes for the library, for the client
  size_t up_at = 0, down_at = 0;
  bool client_eof = false, client_dead = false, own_eof = false, up_shut = false, down_shut = false;
  // The library takes no more bytes (it closed its end, as after a refusal it answered while the
  // client was still sending); what it answered is still read to its end (own_eof).
  bool own_unwritable = false;
  // What the gate holds of the client's bytes (a line not complete yet, bytes the library has not
  // taken), as last left by the gate's thread: read by others through unforwarded().
  std::atomic<size_t> held{0};
  bool dead = false;
  int64_t drain_until_ms = 0;  // after the library's end: the client's last bytes are read until then
  uint32_t client_events = 0, own_events = 0;
  bool client_hup = false, own_hup = false;  // the side has reported a hang-up or an error
  bool client_off = false, own_off = false;  // the side is out of the poll
};

namespace {
constexpr size_t kChunk = 64 * 1024;
constexpr int64_t kDrainMs = 2000;
}  // namespace

bool Gate::start() {
  stop();
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (epoll_ < 0 || wake_ < 0) {
    stop();
    return false;
  }
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = 0;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
  stopping_ = false;
  thread_ = std::thread([this] { loop(); });
  return true;
}

void Gate::stop() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    const uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    thread_.join();
  }
  std::lock_guard<std::mutex> hold(lock_);
  std::unordered_set<Conn*> all;
  for (auto& [fd, conn] : by_fd_) all.insert(conn);
  for (Conn* conn : all) {
    ::close(conn->client);
    ::close(conn->own);
    delete conn;
  }
  by_fd_.clear();
  by_server_end_.clear();
  arriving_.clear();
  if (epoll_ >= 0) ::close(epoll_);
  if (wake_ >= 0) ::close(wake_);
  epoll_ = wake_ = -1;
}

bool Gate::add(int client, int own_end, int server_end) {
  std::lock_guard<std::mutex> hold(lock_);
  if (stopping_ || epoll_ < 0 || wake_ < 0) return false;
  auto* conn = new Conn();
  conn->client = client;
  conn->own = own_end;
  conn->server_end = server_end;
  // Only the gate's thread changes the poll. Were the client's socket put in it here, the gate's
  // thread could pump the connection before the library's end is in: its change of that end's
  // interest would be lost, and the end then registered for reading only (a stalled upload).
  by_fd_[client] = by_fd_[own_end] = conn;
  by_server_end_[server_end] = conn;
  arriving_.push_back(conn);
  const uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
  return true;
}

bool Gate::watch(Conn& conn) {
  epoll_event event{};
  event.events = conn.client_events = EPOLLIN;
  event.data.u64 = reinterpret_cast<uintptr_t>(&conn);
  epoll_event other{};
  other.events = conn.own_events = EPOLLIN;
  other.data.u64 = reinterpret_cast<uintptr_t>(&conn) | 1;
  return ::epoll_ctl(epoll_, EPOLL_CTL_ADD, conn.client, &event) == 0 &&
         ::epoll_ctl(epoll_, EPOLL_CTL_ADD, conn.own, &other) == 0;
}

int Gate::unsent(int server_end) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = by_server_end_.find(server_end);
  if (found == by_server_end_.end()) return 0;
  int waiting = 0;
  if (::ioctl(found->second->client, SIOCOUTQNSD, &waiting) != 0) waiting = 0;
  return waiting;
}

size_t Gate::unforwarded(int server_end) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = by_server_end_.find(server_end);
  if (found == by_server_end_.end()) return 0;
  int waiting = 0;
  if (::ioctl(found->second->client, FIONREAD, &waiting) != 0 || waiting < 0) waiting = 0;
  return static_cast<size_t>(waiting) + found->second->held.load();
}

void Gate::shut(int server_end, bool reset) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = by_server_end_.find(server_end);
  if (found == by_server_end_.end()) return;
  const int client = found->second->client;
  if (reset) {
    const linger abort{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  ::shutdown(client, SHUT_RDWR);
}

void Gate::update(Conn& conn) {
  const bool up_pending = conn.up_at < conn.up.size();
  const bool down_pending = conn.down_at < conn.down.size();
  uint32_t client = 0, own = 0;
  if (!conn.client_eof && !up_pending) client |= EPOLLIN;
  if (down_pending && !conn.client_dead) client |= EPOLLOUT;
  if (!conn.own_eof && !down_pending) own |= EPOLLIN;
  if (up_pending && !conn.own_unwritable) own |= EPOLLOUT;
  // A side that has hung up is reported ready all the time: it is left out of the poll while its
  // bytes cannot be taken (the other side's progress brings the connection back).
  const auto apply = [&](int fd, bool hup, bool& off, uint32_t& current, uint32_t wanted, uint64_t tag) {
    epoll_event event{};
    event.events = wanted;
    event.data.u64 = reinterpret_cast<uintptr_t>(&conn) | tag;
    if (hup && !(wanted & EPOLLIN)) {
      if (!off) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
      off = true;
    } else if (off) {
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
      off = false;
      current = wanted;
    } else if (wanted != current) {
      ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
      current = wanted;
    }
  };
  apply(conn.client, conn.client_hup, conn.client_off, conn.client_events, client, 0);
  apply(conn.own, conn.own_hup, conn.own_off, conn.own_events, own, 1);
}

namespace {
// Sends what it can of `data` on a non-blocking socket; keeps the rest in *rest. False when the
// socket has failed.
bool send_some(int fd, const char* data, size_t size, std::string* rest, size_t* rest_at) {
  size_t sent_all = 0;
  while (sent_all < size) {
    const ssize_t sent = ::send(fd, data + sent_all, size - sent_all, MSG_NOSIGNAL);
    if (sent > 0) {
      sent_all += static_cast<size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      return false;
    }
  }
  if (data == rest->data() + *rest_at) {  // sending the kept rest itself
    *rest_at += sent_all;
    if (*rest_at == rest->size()) rest->clear(), *rest_at = 0;
  } else if (sent_all < size) {
    rest->assign(data + sent_all, size - sent_all);
    *rest_at = 0;
  }
  return true;
}

bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
}  // namespace

void Gate::pump(Conn& conn) {
  // The bytes pass through shared buffers of the gate's thread; a connection keeps only what its
  // receiver could not take yet (and then reads nothing more from the sender).
  static thread_local char buffer[kChunk];
  static thread_local std::string forward;
  for (int round = 0; round < 64; ++round) {
    bool moved = false;
    if (conn.up_at < conn.up.size() && !conn.own_unwritable) {
      const size_t before = conn.up.size() - conn.up_at;
      if (!send_some(conn.own, conn.up.data() + conn.up_at, before, &conn.up, &conn.up_at)) conn.own_unwritable = true;
      moved = conn.own_unwritable || conn.up.size() - conn.up_at != before;
    }
    if (conn.own_eof) conn.own_unwritable = true;
    if (conn.own_unwritable) {
      conn.up.clear();
      conn.up_at = 0;
    }
    // From the client, while nothing waits for the library (the client's socket holds the rest).
    if (!conn.client_eof && conn.up.empty()) {
      const ssize_t got = ::recv(conn.client, buffer, sizeof buffer, 0);
      if (got > 0) {
        moved = true;
        // After a refusal, or once the library has ended, the client's bytes are dropped.
        forward.clear();
        if (!conn.own_unwritable) conn.scanner.feed(buffer, static_cast<size_t>(got), &forward);
        if (!forward.empty() && !send_some(conn.own, forward.data(), forward.size(), &conn.up, &conn.up_at))
          conn.own_unwritable = true;
      } else if (got == 0 || !would_block()) {
        moved = true;
        conn.client_eof = true;
        if (got < 0) conn.client_dead = true;
      }
    }
    // The client's end (or its failure) reaches the library once all it sent has.
    if (conn.client_eof && conn.up.empty() && !conn.up_shut) {
      conn.up_shut = true;
      ::shutdown(conn.own, conn.client_dead ? SHUT_RDWR : SHUT_WR);
    }
    if (conn.down_at < conn.down.size() && !conn.client_dead) {
      const size_t before = conn.down.size() - conn.down_at;
      if (!send_some(conn.client, conn.down.data() + conn.down_at, before, &conn.down, &conn.down_at))
        conn.client_dead = true;
      moved = conn.client_dead || conn.down.size() - conn.down_at != before;
    }
    // From the library, while nothing waits for the client.
    if (!conn.own_eof && conn.down.empty()) {
      const ssize_t got = ::recv(conn.own, buffer, sizeof buffer, 0);
      if (got > 0) {
        moved = true;
        if (!conn.client_dead && !send_some(conn.client, buffer, static_cast<size_t>(got), &conn.down, &conn.down_at))
          conn.client_dead = true;
      } else if (got == 0 || !would_block()) {
        moved = true;
        conn.own_eof = true;
      }
    }
    if (conn.client_dead) {
      conn.down.clear();
      conn.down_at = 0;
      // The library learns at once that nobody takes its answers.
      if (!conn.up_shut) {
        conn.up_shut = true;
        ::shutdown(conn.own, SHUT_RDWR);
      }
    }
    // The library has ended and all it sent is with the client: the client's side is ended too,
    // and what it still sends is read (not left to reset the answer) for a little while.
    if (conn.own_eof && conn.down.empty() && !conn.down_shut) {
      conn.down_shut = true;
      if (!conn.client_dead) ::shutdown(conn.client, SHUT_WR);
      conn.drain_until_ms = gate_now_ms() + kDrainMs;
    }
    if (conn.down_shut && (conn.client_eof || conn.client_dead || gate_now_ms() >= conn.drain_until_ms)) {
      conn.dead = true;
      return;
    }
    if (!moved) break;
  }
  conn.held = conn.scanner.held() + (conn.up.size() - conn.up_at);
  update(conn);
}

void Gate::finish(Conn* conn) {
  std::lock_guard<std::mutex> hold(lock_);
  by_fd_.erase(conn->client);
  by_fd_.erase(conn->own);
  auto found = by_server_end_.find(conn->server_end);
  if (found != by_server_end_.end() && found->second == conn) by_server_end_.erase(found);
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, conn->client, nullptr);
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, conn->own, nullptr);
  ::close(conn->client);
  ::close(conn->own);
  delete conn;
}

void Gate::loop() {
  std::vector<epoll_event> events(256);
  std::unordered_set<Conn*> draining, dead;
  for (;;) {
    const int ready = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), draining.empty() ? -1 : 250);
    if (ready < 0 && errno != EINTR) return;
    for (int i = 0; i < ready; ++i) {
      if (events[i].data.u64 == 0) {
        // The wake-up is taken before the arrivals, so that one added meanwhile wakes it again.
        uint64_t count = 0;
        (void)!::read(wake_, &count, sizeof count);
        std::vector<Conn*> arrived;
        {
          std::lock_guard<std::mutex> hold(lock_);
          if (stopping_) return;
          arrived.swap(arriving_);
        }
        // A connection the poll cannot take is ended: the library reads the end of its side.
        for (Conn* conn : arrived)
          if (!watch(*conn)) dead.insert(conn);
        continue;
      }
      auto* conn = reinterpret_cast<Conn*>(events[i].data.u64 & ~uint64_t(1));
      if (conn->dead) continue;
      if (events[i].events & (EPOLLHUP | EPOLLERR)) (events[i].data.u64 & 1 ? conn->own_hup : conn->client_hup) = true;
      pump(*conn);
      if (conn->dead)
        dead.insert(conn);
      else if (conn->down_shut)
        draining.insert(conn);
    }
    if (!draining.empty()) {
      const int64_t now = gate_now_ms();
      for (auto it = draining.begin(); it != draining.end();) {
        Conn* conn = *it;
        if (conn->dead || now >= conn->drain_until_ms) {
          dead.insert(conn);
          it = draining.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (Conn* conn : dead) {
      draining.erase(conn);
      finish(conn);
    }
    dead.clear();
  }
}

}  // namespace httpkit
