// The server on libmicrohttpd: its start and stop, the handler threads and the answers they
// queue. Its parts stand in files of their own: the library's callbacks and the checks before a
// body is read (phases.cpp), the library's event loops (polling.cpp), the accept thread and the
// room at the connection limit (room.cpp), and the whole-request deadlines (deadlines.cpp).
//
// Per request: the raw target is captured when the request line is read (URI callback) into a
// Request; the first access call checks method, target, Host, size and upload admission and may
// answer at once, so that a refused body is never read; the following calls feed the body to
// the post processor (form fields into the variables, file parts to the upload sink); the last
// call suspends the connection and hands the request to a handler thread, which runs the chain,
// queues the answer and resumes the connection (a lock-free request is answered in that call
// itself). The completion callback frees the Request.
#include <arpa/inet.h>
#include <malloc.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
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
#include <cstddef>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <utility>
#include <strings.h>

#include "httpkit/serial.h"
#include "httpkit/server.h"
#include "platform/trace.h"
#include "server_parts.h"

namespace httpkit {

namespace detail {

platform::TraceChannel channel() {
  static platform::TraceChannel c = platform::trace_register("httpkit");
  return c;
}


std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool contains_nul(const char* data, size_t size) { return size && std::memchr(data, 0, size) != nullptr; }

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int unsent(int fd) {
  int bytes = 0;
  return ::ioctl(fd, SIOCOUTQNSD, &bytes) == 0 ? bytes : 0;
}

int left_unread(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
      length < offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd)
    return unsent(fd);
  // More waits than its window takes (a window of less than a segment takes nothing more): the
  // client is behind. An answer that fits its window is being taken, however late its client reads.
  // (Nothing waiting is never behind: a connection its client reset has no window either.)
  const bool behind = info.tcpi_notsent_bytes > 0 && (info.tcpi_notsent_bytes > info.tcpi_snd_wnd ||
                                                      info.tcpi_snd_wnd < std::max<uint32_t>(info.tcpi_snd_mss, 1));
  return behind ? static_cast<int>(info.tcpi_notsent_bytes) : 0;
}

namespace {
// The kernel counts its client's end among the bytes received, as one: not a byte of a request.
// (The states after the client's end, by the kernel's numbers: time-wait, close-wait, last-ack,
// closing.)
uint64_t received(const tcp_info& info) {
  const bool ended = info.tcpi_state == 6 || info.tcpi_state == 8 || info.tcpi_state == 9 || info.tcpi_state == 11;
  return info.tcpi_bytes_received - (ended && info.tcpi_bytes_received > 0 ? 1 : 0);
}
}  // namespace

uint64_t taken(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
      length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
    return 0;
  // What has arrived less what still waits in the queue.
  int waiting = 0;
  if (::ioctl(fd, FIONREAD, &waiting) != 0) waiting = 0;
  return received(info) - static_cast<uint64_t>(std::max(0, waiting));
}

IdleSocket idle_socket(int fd) {
  IdleSocket state;
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
      length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
    return state;
  int waiting = 0;
  if (::ioctl(fd, FIONREAD, &waiting) != 0) waiting = 0;
  state.taken = received(info) - static_cast<uint64_t>(std::max(0, waiting));
  state.quiet_us = int64_t(info.tcpi_last_data_recv) * 1000;
  return state;
}

int64_t quiet_us(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
      length < offsetof(tcp_info, tcpi_last_data_recv) + sizeof info.tcpi_last_data_recv)
    return std::numeric_limits<int64_t>::max() / 2;
  return int64_t(info.tcpi_last_data_recv) * 1000;
}

bool has_token(std::string_view list, const char* token) {
  const size_t size = std::strlen(token);
  for (size_t at = 0; at <= list.size();) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    size_t first = at, last = end;
    while (first < last && (list[first] == ' ' || list[first] == '\t')) ++first;
    while (last > first && (list[last - 1] == ' ' || list[last - 1] == '\t')) --last;
    if (last - first == size && strncasecmp(list.data() + first, token, size) == 0) return true;
    at = end + 1;
  }
  return false;
}

int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace detail

using namespace detail;

Server::Server(Scheduler& scheduler) : scheduler_(scheduler) {}

Server::~Server() { close(); }

int HandlerChain::dispatch(Request& request) const {
  bool env_set = false;
  const std::string& path = request.path_;
  // Only the entries that can match the path's second byte are looked at (a static file passed a
  // hundred page prefixes); of those, the first bytes before the rest is compared.
  static const std::vector<uint32_t> kNone;
  const std::vector<uint32_t>& candidates =
      by_second_.empty() ? kNone : by_second_[path.size() < 2 ? 0 : static_cast<unsigned char>(path[1])];
  for (const uint32_t at : candidates) {
    const Entry& entry = entries_[at];
    const std::string& prefix = entry.prefix;
    const size_t size = prefix.size();
    if (size > path.size() || (size > 1 && prefix[1] != path[1]) || (size > 0 && prefix[0] != path[0]) ||
        (size > 2 && std::memcmp(prefix.data() + 2, path.data() + 2, size - 2) != 0))
      continue;
    if (!env_set) {
      request.set_env();
      env_set = true;
    }
    if (entry.handler(request, entry.prefix)) return 1;
    if (request.is_done()) {
      platform::trace(channel(), 2, "webs: handler %s called websDone, but didn't return 1", entry.prefix.c_str());
      return 1;
    }
  }
  request.error(404, "No handler for this URL");
  return 0;
}

namespace {
// The server and request of the calling handler thread.
thread_local Server* t_server = nullptr;
thread_local const Request* t_request = nullptr;
}  // namespace

const Request* current_request() { return t_request; }

WaitingOutside::WaitingOutside() : server_(t_server) {
  if (!server_) return;
  std::lock_guard<std::mutex> hold(server_->work_lock_);
  ++server_->waiting_handlers_;
  server_->add_handler_if_needed();
}

WaitingOutside::~WaitingOutside() {
  if (!server_) return;
  std::lock_guard<std::mutex> hold(server_->work_lock_);
  --server_->waiting_handlers_;
}

void Server::add_handler_if_needed() {
  if (stopping_ || work_.size() <= idle_handlers_ || handlers_.size() >= handler_cap_) return;
  if (handlers_.size() - idle_handlers_ - waiting_handlers_ >= handler_target_) return;
  handlers_.emplace_back([this] { handler_loop(); });
}

void Server::run_chain(Request& request) {
  Server* const outer_server = t_server;
  t_server = this;
  t_request = &request;
  {
    // Requests that touch no page state (static files, the login form) are answered beside
    // the pages, not after them. One handed to a handler thread is asked again: a login post
    // whose user table was read meanwhile (by the first of a flood of them) need not stand in
    // line for the pages.
    std::optional<Serialised> hold;
    if (!request.lock_free_ && (!lock_free_ || !lock_free_(request))) hold.emplace(serial_);
    // Nothing may unwind into the library: a handler that throws answers 500.
    try {
      chain_.dispatch(request);
    } catch (const std::exception& e) {
      platform::trace(channel(), 1, "handler failed on %s: %s", request.path_.c_str(), e.what());
      request.done_ = false;
      request.error(500, "Internal error");
    }
    if (!request.is_done()) request.done(200);
    if (request_end_) request_end_(request);
  }
  t_request = nullptr;
  t_server = outer_server;
}

void Server::handle(Request& request) {
  if (request.skip_work_) {
    request.set_header("Connection", "close");
    request.error(503, "%s", "Service unavailable");
  } else {
    run_chain(request);
  }
  MHD_Connection* connection = request.connection_;
  Poller* poller = poller_of(connection);
  // The answer is queued when the library calls again after the resume; once resumed, the
  // library may end the request at once, so nothing of it is touched after. Its loop is woken.
  request.answer_made_ = true;
  MHD_resume_connection(connection);
  if (poller) wake(*poller);
}

int64_t Server::look_at_parked(int64_t now) {
  std::lock_guard<std::mutex> hold(work_lock_);
  if (parked_.empty()) return -1;
  const int64_t wait_most = int64_t(std::max(1u, settings_.connection_timeout_s)) * 1000;
  size_t kept = 0;
  for (Request* request : parked_) {
    // Its client has taken the answers before it (or has gone: its answer is then not sent);
    // one that took nothing for the inactivity time-out has its connection closed, the request
    // not carried out.
    tcp_info info{};
    socklen_t length = sizeof info;
    const bool told = ::getsockopt(request->parked_fd_, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
                      length >= offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked;
    // The time-out counts from the client's latest progress, as an answer's sending does.
    if (told && info.tcpi_bytes_acked != request->parked_acked_) {
      request->parked_acked_ = info.tcpi_bytes_acked;
      request->parked_since_ms_ = now;
    }
    const bool late = now - request->parked_since_ms_ >= wait_most;
    if (!late && left_unread(request->parked_fd_) > 0) {
      parked_[kept++] = request;
      continue;
    }
    if (late) {
      request->skip_work_ = true;
      ::shutdown(request->parked_fd_, SHUT_RDWR);
      platform::trace(channel(), 2, "webs: a client took no answer in time, its next request not carried out");
    }
    work_.push_back(request);
  }
  if (kept < parked_.size()) {
    parked_.resize(kept);
    add_handler_if_needed();
    work_ready_.notify_all();
  }
  return parked_.empty() ? -1 : now + kParkedLook;
}

void Server::handler_loop() {
  for (;;) {
    Request* request = nullptr;
    {
      std::unique_lock<std::mutex> hold(work_lock_);
      ++idle_handlers_;
      work_ready_.wait(hold, [this] { return stopping_ || !work_.empty(); });
      --idle_handlers_;
      if (work_.empty()) return;  // stopping, and every handed request answered
      request = work_.front();
      work_.pop_front();
    }
    handle(*request);
  }
}

bool Server::queue(Request& request, MHD_Connection* connection) {
  MHD_Response* response;
  if (request.file_fd_ >= 0) {
    response = MHD_create_response_from_fd(request.file_size_, request.file_fd_);
    if (response) request.file_fd_ = -1;  // the library closes it
  } else {
    // The body's pieces are handed over as they are, not copied nor joined (a page may be some
    // hundred kilobytes); the library frees them with the response.
    auto* body = new AnswerBody(std::move(request.body_));
    const auto free_body = [](void* cls) { delete static_cast<AnswerBody*>(cls); };
    // Most answers are one piece (or none), sent from it as it stands; the library copies the
    // list of several.
    size_t filled = 0;
    const AnswerBody::Piece* one = nullptr;
    for (const AnswerBody::Piece& piece : body->pieces())
      if (piece.size) {
        ++filled;
        one = &piece;
      }
    if (filled > 1) {
      std::vector<MHD_IoVec> parts;
      parts.reserve(filled);
      for (const AnswerBody::Piece& piece : body->pieces())
        if (piece.size) parts.push_back(MHD_IoVec{piece.data.get(), piece.size});
      response = MHD_create_response_from_iovec(parts.data(), static_cast<unsigned>(parts.size()), free_body, body);
    } else {
      static char nothing[1];
      void* bytes = one ? one->data.get() : nothing;
      response = MHD_create_response_from_buffer_with_free_callback_cls(one ? one->size : 0, bytes, free_body, body);
    }
    if (!response) delete body;
  }
  if (!response) return false;
  // Whether the answer ends its connection, by HTTP's rule: an HTTP/1.1 request's connection is
  // kept unless the request or its answer says "close", an HTTP/1.0 one only when the request
  // asks for "keep-alive". (A connection the library ends for other reasons stays watched.)
  const std::string_view asked = request.connection_field_;
  bool ends = has_token(asked, "close") || (request.version_ == MHD_HTTP_VERSION_1_0 && !has_token(asked, "keep-alive"));
  bool has_type = false;
  for (const auto& [name, value] : request.headers_out_) {
    // (The names' lengths first: most fields are neither.)
    if (name.size() == 12 && strcasecmp(name.c_str(), "Content-Type") == 0) has_type = true;
    if (name.size() == 10 && strcasecmp(name.c_str(), "Connection") == 0 && has_token(value, "close")) ends = true;
    MHD_add_response_header(response, name.c_str(), value.c_str());
  }
  if (!has_type) MHD_add_response_header(response, "Content-Type", "text/html");
  MHD_add_response_header(response, "Cache-Control", "no-cache");
  MHD_add_response_header(response, "Pragma", "no-cache");
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(response, "Referrer-Policy", "same-origin");
  MHD_add_response_header(response, "Content-Security-Policy", "frame-ancestors 'self'; form-action 'self'");
  MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(request.status_), response);
  MHD_destroy_response(response);
  if (result == MHD_YES && request.connection_ == connection) answer_waits(connection, ends);
  return result == MHD_YES;
}

int Server::open(const ServerSettings& settings, std::string* message) {
  close();
  settings_ = settings;
  sockaddr_storage address{};
  socklen_t address_length = 0;
  std::string bind = settings.bind_address;
  if (bind.size() > 2 && bind.front() == '[' && bind.back() == ']') bind = bind.substr(1, bind.size() - 2);
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET, bind.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    address_length = sizeof *v4;
  } else if (inet_pton(AF_INET6, bind.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    address_length = sizeof *v6;
  } else {
    *message = "bad listening address: " + settings.bind_address;
    return -1;
  }
  unsigned first = settings.port, last = settings.port == 0 ? 0 : settings.port + settings.port_retries;
  if (last > 65535) last = 65535;
  int fd = -1;
  for (unsigned port = first; port <= last && fd < 0; ++port) {
    int s = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) break;
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (address.ss_family == AF_INET) v4->sin_port = htons(static_cast<uint16_t>(port));
    else v6->sin6_port = htons(static_cast<uint16_t>(port));
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), address_length) == 0 && ::listen(s, SOMAXCONN) == 0) {
      fd = s;
    } else {
      platform::trace(channel(), 1, "cannot listen on port %u: %s", port, std::strerror(errno));
      ::close(s);
    }
  }
  if (fd < 0) {
    *message = "Couldn't open a socket on ports " + std::to_string(first) + " - " + std::to_string(last);
    return -1;
  }
  sockaddr_storage bound{};
  socklen_t bound_length = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &bound_length);
  port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                           : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);

  // The heap keeps up to 64 MiB of free memory rather than giving it back after each request,
  // to be faulted in again by the next (a request's database open and page need it many times);
  // a large page's growing buffer comes from the heap too, not from fresh mappings that each
  // growth would fault in and copy.
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // A connection costs a descriptor and a little memory, never a thread: the library's loops
  // watch them all, and the handlers run on a pool of their own. The process may open as many
  // descriptors as the system lets it (up to 64 Ki). A reserve stays free for the program's own
  // files and for the connections accepted while they wait for room; the rest may be
  // connections, handed to the library at most up to what each of its threads takes, so that the
  // library itself never refuses one (its refusal of a connection handed to it stops its threads).
  rlimit files{};
  rlim_t usable = 900;
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    const rlim_t wanted = std::min<rlim_t>(files.rlim_max, 65536);
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
      rlimit raised = files;
      raised.rlim_cur = wanted;
      if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
    }
    const rlim_t current = std::min<rlim_t>(files.rlim_cur, 65536);
    const rlim_t reserve = kOwnFiles + kWaitingForRoom + 1;
    usable = current > reserve * 2 ? current - reserve : std::max<rlim_t>(current / 2, 1);
  }
  const unsigned pollers = std::max(1u, settings.poll_threads);
  const unsigned room = static_cast<unsigned>(usable);
  // How far the connections may pass the limit while the only ones that could make room are
  // requests in a handler's hands or bodies arriving steadily, or closed for room and not yet
  // gone (within the descriptors).
  const unsigned slack = std::max(16u, std::min(settings.max_connections, room) / 4);
  connection_limit_ = std::max(1u, std::min(settings.max_connections, room > slack * 2 ? room - slack : room / 2));
  connection_slack_ = std::max(1u, std::min(slack, room - std::min(room, connection_limit_)));
  hand_cap_ = connection_limit_ + connection_slack_;
  // Where the descriptors have room beyond the connections' for as many as the reserve keeps for
  // the program's own files, that many closed for room may be let go late, else as many as wait.
  closing_cap_ = std::max<unsigned>(kWaitingForRoom,
                                    std::min({connection_slack_, room - std::min(room, hand_cap_), kOwnFiles}));
  handed_ = 0;
  room_wanted_ = false;
  // Each of the library's loops may hold every connection handed over.
  const unsigned limit = hand_cap_ + 16;
  open_connections_ = 0;
  idle_watch_ = false;
  // The hosts a request may name are known before the first connection is taken: the socket
  // accepts connections from listen() on, and the library's threads read the list at once.
  const std::string port_text = ":" + std::to_string(port_);
  allowed_hosts_ = {"127.0.0.1" + port_text, "localhost" + port_text, "[::1]" + port_text};
  const std::string own = address.ss_family == AF_INET6 ? "[" + lower(bind) + "]" : bind;
  if (own + port_text != allowed_hosts_[0] && own + port_text != allowed_hosts_[2])
    allowed_hosts_.push_back(own + port_text);
  deadline_ms_ = int64_t(settings.request_deadline_s ? settings.request_deadline_s : settings.connection_timeout_s) * 1000;
  {
    std::lock_guard<std::mutex> hold(work_lock_);
    stopping_ = false;
  }
  {
    std::lock_guard hold(whole_);
    deadline_stop_ = false;
  }
  // The connections are accepted by a thread of our own, as fast as they come, and handed to the
  // library's event loops: its polling would take at most ten in each turn over all their
  // connections, so that behind thousands of busy connections a new client waited seconds to be
  // taken. Each loop is a daemon in the library's epoll mode run by a thread of the kit (see
  // polling.cpp), so that an answer costs the same however many connections are held.
  for (unsigned i = 0; i < pollers; ++i) {
    auto poller = std::make_unique<Poller>();
    poller->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    poller->daemon = MHD_start_daemon(
        MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG | MHD_USE_NO_LISTEN_SOCKET |
            (address.ss_family == AF_INET6 ? MHD_USE_IPv6 : 0),
        0, nullptr, nullptr, reinterpret_cast<MHD_AccessHandlerCallback>(&ServerGlue::on_access), this,
        // The logger first: the library says so of any other place, through its own logger.
        MHD_OPTION_EXTERNAL_LOGGER, &ServerGlue::on_log, this, MHD_OPTION_CONNECTION_TIMEOUT, settings.connection_timeout_s, MHD_OPTION_CONNECTION_LIMIT, limit,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(32 * 1024), MHD_OPTION_URI_LOG_CALLBACK, &ServerGlue::on_uri,
        this, MHD_OPTION_NOTIFY_COMPLETED, &ServerGlue::on_completed, this, MHD_OPTION_NOTIFY_CONNECTION,
        &ServerGlue::on_connection, this,
        // The polling threads block SIGPIPE (polling.cpp): the library may send files by sendfile.
        MHD_OPTION_SIGPIPE_HANDLED_BY_APP, 1, MHD_OPTION_END);
    // Started once its wait holds the wake-up and the daemon's set (neither is there on failure).
    const MHD_DaemonInfo* info = poller->daemon ? MHD_get_daemon_info(poller->daemon, MHD_DAEMON_INFO_EPOLL_FD) : nullptr;
    poller->waits = ::epoll_create1(EPOLL_CLOEXEC);
    bool started = poller->waits >= 0;
    for (const int watched : {poller->wake_fd, info ? info->epoll_fd : -1}) {
      epoll_event interest{EPOLLIN, {}};
      interest.data.fd = watched;
      if (started && ::epoll_ctl(poller->waits, EPOLL_CTL_ADD, watched, &interest) != 0) started = false;
    }
    pollers_.push_back(std::move(poller));
    if (!started) {
      stop_pollers();
      ::close(fd);
      *message = "Couldn't start the web server on port " + std::to_string(port_);
      return -1;
    }
  }
  for (auto& poller : pollers_) {
    Poller* p = poller.get();
    p->thread = std::thread([this, p] { poll_loop(*p); });
    ::pthread_setname_np(p->thread.native_handle(), "http-poll");
  }
  {
    std::lock_guard<std::mutex> hold(work_lock_);
    handler_target_ = std::max(1u, settings.handler_threads);
    handler_cap_ = std::max(handler_target_, settings.max_handler_threads);
    idle_handlers_ = waiting_handlers_ = 0;
    for (unsigned i = 0; i < handler_target_; ++i) handlers_.emplace_back([this] { handler_loop(); });
  }
  deadline_events_ = ::epoll_create1(EPOLL_CLOEXEC);
  deadline_wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  {
    epoll_event wake{EPOLLIN, {}};
    wake.data.ptr = nullptr;
    ::epoll_ctl(deadline_events_, EPOLL_CTL_ADD, deadline_wake_fd_, &wake);
    ended_wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ended{EPOLLIN, {}};
    ended.data.ptr = &ended_wake_fd_;
    ::epoll_ctl(deadline_events_, EPOLL_CTL_ADD, ended_wake_fd_, &ended);
  }
  deadline_sleeping_ = 0;
  deadline_thread_ = std::thread([this] { deadline_loop(); });
  // Named, as the accept thread is, for whoever looks at the process's threads.
  ::pthread_setname_np(deadline_thread_.native_handle(), "http-deadlines");
  listen_fd_ = fd;
  if (::pipe2(accept_stop_, O_CLOEXEC | O_NONBLOCK) != 0) accept_stop_[0] = accept_stop_[1] = -1;
  room_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
    std::promise<bool> own_table;
    std::future<bool> owned = own_table.get_future();
    shed_thread_ = std::thread([this, end = pair[1], table = std::move(own_table)]() mutable { shed_loop(end, table); });
    ::pthread_setname_np(shed_thread_.native_handle(), "http-shed");
    // Its end goes from this table once the thread has a table of its own.
    if (owned.get()) shed_fd_ = pair[0];
    ::close(pair[1]);
    if (shed_fd_ < 0) ::close(pair[0]);
  }
  accept_thread_ = std::thread([this] { accept_loop(); });
  ::pthread_setname_np(accept_thread_.native_handle(), "http-accept");
  platform::trace(channel(), 2, "webs: Listening for HTTP requests at address %s%s", own.c_str(), port_text.c_str());
  return static_cast<int>(port_);
}

int Server::run(const std::vector<int>& stop_fds) {
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    for (int fd : stop_fds) fds.push_back(pollfd{fd, POLLIN, 0});
    int64_t wait = 1000;
    int64_t timer_wait = scheduler_.next_due_ms();
    if (timer_wait >= 0 && timer_wait < wait) wait = timer_wait;
    int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait));
    if (ready < 0 && errno != EINTR) return -1;
    for (size_t i = 0; i < stop_fds.size(); ++i)
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) return static_cast<int>(i);
    Serialised hold(serial_);
    scheduler_.run_due();
  }
}

void Server::close() {
  if (pollers_.empty()) return;
  // The handed requests are answered first: the library may not stop with a connection
  // suspended. Requests that complete meanwhile are answered at once with 503.
  {
    std::lock_guard<std::mutex> hold(work_lock_);
    stopping_ = true;
    // Those held back are answered, not carried out: the library may not stop with them suspended.
    for (Request* parked : parked_) {
      parked->skip_work_ = true;
      work_.push_back(parked);
    }
    parked_.clear();
  }
  work_ready_.notify_all();
  for (auto& thread : handlers_) thread.join();
  handlers_.clear();
  {
    std::lock_guard hold(whole_);
    deadline_stop_ = true;
    const uint64_t one = 1;
    (void)!::write(deadline_wake_fd_, &one, sizeof one);
  }
  if (deadline_thread_.joinable()) deadline_thread_.join();
  // No new connection is taken from here on.
  if (accept_thread_.joinable()) {
    if (accept_stop_[1] >= 0) (void)!::write(accept_stop_[1], "x", 1);
    accept_thread_.join();
  }
  if (shed_thread_.joinable()) {
    if (shed_fd_ >= 0) ::close(shed_fd_);
    shed_fd_ = -1;
    shed_thread_.join();
  }
  for (int& end : accept_stop_) {
    if (end >= 0) ::close(end);
    end = -1;
  }
  if (listen_fd_ >= 0) ::close(listen_fd_);
  listen_fd_ = -1;
  stop_pollers();
  for (int* fd : {&room_fd_, &deadline_events_, &deadline_wake_fd_, &ended_wake_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  std::lock_guard hold(whole_);
  deadlines_.clear();
  std::lock_guard hold_ended(ended_lock_);
  ended_looks_.clear();
}


}  // namespace httpkit
