// The server on libmicrohttpd (a few polling threads of the library for every connection, a pool
// of handler threads; the handlers run one at a time under the page lock, see serial.h) and the
// checks it makes before a body is read.
//
// Per request: the raw target is captured when the request line is read (URI callback) into a
// Request; the first access call checks method, target, Host, size and upload admission and may
// answer at once, so that a refused body is never read; the following calls feed the body to
// the post processor (form fields into the variables, file parts to the upload sink); the last
// call suspends the connection and hands the request to a handler thread, which runs the chain,
// queues the answer and resumes the connection (a lock-free request is answered in that call
// itself). Connections are accepted by a thread of the kit and handed to the library, which reads
// every byte of them on the client's own socket; the thread hands over only as many as the
// library's threads take, so that the library never refuses one. The completion callback frees
// the Request.
//
// Every connection has a whole-request deadline beside the library's inactivity time-out: a
// request must have arrived in full within the time-out however slowly it trickles in; an
// upload has a second more for every 16 KiB that has arrived.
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

namespace httpkit {

namespace {

platform::TraceChannel channel() {
  static platform::TraceChannel c = platform::trace_register("httpkit");
  return c;
}

constexpr size_t kPieceSize = 2048;
// Descriptors kept free for the program's own files (database, logs, spool, static files), and
// connections accepted while the room is full that wait for it.
constexpr unsigned kOwnFiles = 64;
constexpr size_t kWaitingForRoom = 32;
// The pace an upload's body must keep: its deadline grows by a second for every so many bytes.
constexpr uint64_t kUploadRate = 16 * 1024;

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool contains_nul(const char* data, size_t size) { return size && std::memchr(data, 0, size) != nullptr; }

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Bytes of an answer still in the socket's queue, not yet sent to the client.
int unsent(int fd) {
  int bytes = 0;
  return ::ioctl(fd, SIOCOUTQNSD, &bytes) == 0 ? bytes : 0;
}

// Whether a comma-separated list of tokens (a Connection field's value) holds `token`, in any case.
bool has_token(const std::string& list, const char* token) {
  for (size_t at = 0; at <= list.size();) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    size_t first = at, last = end;
    while (first < last && (list[first] == ' ' || list[first] == '\t')) ++first;
    while (last > first && (list[last - 1] == ' ' || list[last - 1] == '\t')) --last;
    if (last - first == std::strlen(token) && strncasecmp(list.data() + first, token, last - first) == 0) return true;
    at = end + 1;
  }
  return false;
}

int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int HandlerChain::dispatch(Request& request) const {
  bool env_set = false;
  for (const auto& entry : entries_) {
    if (request.path_.compare(0, entry.prefix.size(), entry.prefix) != 0) continue;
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

// A step of an upload on a polling thread: the program's admission, sink and request end run
// under the page lock, as its pages do; any other request's step takes no lock.
class UploadPhase {
 public:
  UploadPhase(Server& server, Request& request) : server_(server), request_(request) {
    if (request.upload_) hold_.emplace(server.serial_);
  }
  ~UploadPhase() {
    if (hold_) server_.between_phases(request_);
  }
  UploadPhase(const UploadPhase&) = delete;
  UploadPhase& operator=(const UploadPhase&) = delete;

 private:
  Server& server_;
  Request& request_;
  std::optional<Serialised> hold_;
};

// The library's callbacks, with its exact signatures, forwarding to the server.
struct ServerGlue {
  static void* on_uri(void* cls, const char* uri, MHD_Connection* connection) {
    auto* server = static_cast<Server*>(cls);
    auto* request = new Request();
    request->url_ = uri ? uri : "";
    request->connection_ = connection;
    request->host_ = server->settings_.bind_address;
    request->port_ = server->port_;
    request->arrival_ = std::chrono::steady_clock::now();
    server->mark_request(connection);
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (info && info->client_addr) {
      char text[INET6_ADDRSTRLEN] = "";
      const sockaddr* address = info->client_addr;
      if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
      else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
      request->peer_ = text;
    }
    return request;
  }

  static MHD_Result on_access(void* cls, MHD_Connection* connection, const char* /*url*/, const char* method,
                              const char* version, const char* upload_data, size_t* upload_data_size,
                              void** con_cls) {
    auto* server = static_cast<Server*>(cls);
    auto* request = static_cast<Request*>(*con_cls);
    if (!request) return MHD_NO;  // no request line was seen: cannot happen
    // The polling threads hand requests over without the page lock: only an upload, whose sink
    // and admission are the program's, takes it here (see UploadPhase).
    if (request->handed_off_) return request->queue_failed_ ? MHD_NO : MHD_YES;
    if (!request->started_) {
      request->started_ = true;
      request->connection_ = connection;
      request->method_ = method ? method : "";
      request->version_ = version ? version : "";
      const bool kept = server->start_request(*request, connection);
      // An admitted upload may be large: its deadline grows with what has arrived.
      if (request->upload_ && !request->is_done()) {
        request->upload_started_ms_ = now_ms();
        server->body_arrived(*request, 0);
      }
      return kept ? MHD_YES : MHD_NO;
    }
    if (request->is_done()) {  // answered at header time: nothing more is read
      *upload_data_size = 0;
      return MHD_YES;
    }
    if (*upload_data_size > 0) {
      {
        UploadPhase phase(*server, *request);
        server->read_body(*request, upload_data, *upload_data_size);
      }
      server->body_arrived(*request, *upload_data_size);
      *upload_data_size = 0;
      return MHD_YES;
    }
    return server->finish_request(*request, connection) ? MHD_YES : MHD_NO;
  }

  static MHD_Result on_post(void* cls, MHD_ValueKind /*kind*/, const char* key, const char* filename,
                            const char* /*content_type*/, const char* /*transfer_encoding*/, const char* data,
                            uint64_t off, size_t size) {
    auto* request = static_cast<Request*>(cls);
    std::string name = key ? key : "";
    if (filename) {
      bool new_part = !request->in_file_ || name != request->part_field_ || filename != request->part_filename_ ||
                      (off == 0 && request->part_bytes_ > 0);
      if (new_part) {
        if (request->in_file_ && request->sink_) request->sink_->file_end(*request);
        request->in_file_ = true;
        request->part_field_ = name;
        request->part_filename_ = filename;
        request->part_bytes_ = 0;
        if (request->sink_) request->sink_->file_begin(*request, name, filename);
      }
      if (size > 0) {
        request->part_bytes_ += size;
        if (request->sink_) request->sink_->file_data(*request, data, size);
      }
      return MHD_YES;
    }
    if (request->in_file_) {
      request->in_file_ = false;
      if (request->sink_) request->sink_->file_end(*request);
    }
    if (contains_nul(data, size) || contains_nul(name.data(), name.size())) {
      request->refuse_status_ = 400;
      request->refuse_message_ = "Bad request";
      return MHD_NO;
    }
    if (off == 0 || name != request->last_field_) {
      request->vars_.add(name, std::string_view(data ? data : "", size));
      request->last_field_ = name;
      if (!request->in_body(name)) request->body_fields_.push_back(name);
    } else {
      request->vars_.append(name, std::string_view(data, size));
    }
    return MHD_YES;
  }

  static void on_completed(void* cls, MHD_Connection* connection, void** con_cls,
                           MHD_RequestTerminationCode /*toe*/) {
    auto* request = static_cast<Request*>(*con_cls);
    if (!request) return;
    auto* server = static_cast<Server*>(cls);
    {
      UploadPhase phase(*server, *request);
      Server::end_body(*request, false);
    }
    delete request;
    *con_cls = nullptr;
    // The next request on this connection has the deadline from now.
    server->arm_deadline(connection);
  }

  static void on_connection(void* cls, MHD_Connection* connection, void** /*socket_context*/,
                            MHD_ConnectionNotificationCode code) {
    auto* server = static_cast<Server*>(cls);
    // The deadline thread's watch is set and taken off outside the lock, which the polling and
    // accept threads take for every connection: the entry exists before the watch (a notice
    // finds it) and the watch goes while the library still holds the socket.
    int events = -1;
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      const int fd = info ? info->connect_fd : -1;
      {
        std::lock_guard<std::mutex> hold(server->deadline_lock_);
        events = server->deadline_events_;  // read under the lock the accept thread took before
        Server::Deadline& deadline = server->deadlines_[connection];
        deadline = Server::Deadline{};
        deadline.fd = fd;
        deadline.watched = fd >= 0;
        deadline.since_us = now_us();
        deadline.due_ms = now_ms() + server->deadline_ms_;
        server->deadline_moved(deadline.due_ms);
        ++server->open_connections_;
        server->make_room(connection);
      }
      // The deadline thread learns when the client ends its side.
      epoll_event interest{EPOLLRDHUP | EPOLLET, {}};
      interest.data.ptr = connection;
      if (fd >= 0 && ::epoll_ctl(events, EPOLL_CTL_ADD, fd, &interest) != 0) {
        std::lock_guard<std::mutex> hold(server->deadline_lock_);
        auto found = server->deadlines_.find(connection);
        if (found != server->deadlines_.end()) found->second.watched = false;
      }
      return;
    }
    int watched_fd = -1;
    {
      // Called before the library closes the socket, so a shut-down never reaches a reused one.
      std::lock_guard<std::mutex> hold(server->deadline_lock_);
      events = server->deadline_events_;
      auto found = server->deadlines_.find(connection);
      if (found == server->deadlines_.end()) return;
      if (!found->second.shut) --server->open_connections_;
      if (found->second.watched) watched_fd = found->second.fd;
      server->deadlines_.erase(found);
      --server->handed_;
      if (server->room_wanted_) {
        server->room_wanted_ = false;
        const uint64_t one = 1;
        (void)!::write(server->room_fd_, &one, sizeof one);
      }
    }
    if (watched_fd >= 0) ::epoll_ctl(events, EPOLL_CTL_DEL, watched_fd, nullptr);
  }

  static void on_log(void* /*cls*/, const char* format, va_list args) {
    if (!platform::trace_enabled(channel(), 1)) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    platform::trace(channel(), 1, "%s", text);
  }
};

Server::~Server() { close(); }

void Server::end_body(Request& request, bool complete) {
  if (request.post_) {
    if (MHD_destroy_post_processor(request.post_) != MHD_YES) complete = false;
    request.post_ = nullptr;
  }
  if (request.in_file_) {
    request.in_file_ = false;
    if (request.sink_) request.sink_->file_end(request);
  }
  if (request.sink_ && !request.sink_finished_) {
    request.sink_finished_ = true;
    request.sink_->finish(request, complete && !request.body_cut_ && request.refuse_status_ == 0);
  }
}

void Server::between_phases(Request& request) {
  if (request_end_) request_end_(request);
}

bool Server::host_allowed(const std::string& host) const {
  std::string h = lower(host);
  for (const auto& allowed : allowed_hosts_)
    if (h == allowed) return true;
  return false;
}

Server::Framing Server::framing(MHD_Connection* connection) {
  struct Seen {
    bool blank_in_name = false;
    int lengths = 0;     // Content-Length fields
    std::string length;  // their first value
    bool lengths_differ = false;
    bool coding = false;  // a Transfer-Encoding field
    std::string codings;  // their values, joined
    int hosts = 0;        // Host fields
  } seen;
  MHD_get_connection_values_n(
      connection, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, size_t key_size, const char* value,
         size_t value_size) -> MHD_Result {
        auto* seen = static_cast<Seen*>(cls);
        const std::string name(key ? key : "", key ? key_size : 0);
        const std::string text(value ? value : "", value ? value_size : 0);
        if (name.find_first_of(" \t") != std::string::npos) seen->blank_in_name = true;
        if (strcasecmp(name.c_str(), "Content-Length") == 0) {
          // Each field may hold a list ("5, 5"): every element must be the same.
          size_t at = 0;
          for (;;) {
            const size_t comma = text.find(',', at);
            std::string element = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            const size_t first = element.find_first_not_of(" \t"), last = element.find_last_not_of(" \t");
            element = first == std::string::npos ? "" : element.substr(first, last - first + 1);
            if (seen->lengths++ == 0)
              seen->length = element;
            else if (element != seen->length)
              seen->lengths_differ = true;
            if (comma == std::string::npos) break;
            at = comma + 1;
          }
        } else if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0) {
          if (seen->coding) seen->codings += ",";
          seen->coding = true;
          seen->codings += text;
        } else if (strcasecmp(name.c_str(), "Host") == 0) {
          ++seen->hosts;
        }
        return MHD_YES;
      },
      &seen);
  // A request names one host (two could be read as either).
  if (seen.blank_in_name || seen.lengths_differ || (seen.coding && seen.lengths > 0) || seen.hosts > 1)
    return Framing::kAmbiguous;
  // Only the chunked coding alone is read, and only as the library reads it: the one field's
  // value "chunked" in any case. Any other (compressed, "identity", a list, two fields, blanks
  // inside or around the name) is not, and is answered as such at once.
  if (seen.coding && strcasecmp(seen.codings.c_str(), "chunked") != 0) return Framing::kUnknownCoding;
  return Framing::kPlain;
}

// The checks made before any body byte is read. Returns false only when the connection is to
// be dropped; a refusal is queued as an answer.
bool Server::start_request(Request& request, MHD_Connection* connection) {
  auto refuse = [&](int status, const char* message) {
    request.error(status, "%s", message);
    return queue(request, connection);
  };
  // A message whose length can be read two ways is refused and its connection closed: what
  // follows it on the connection could not be told from its body.
  switch (framing(connection)) {
    case Framing::kPlain: break;
    case Framing::kAmbiguous:
      request.set_header("Connection", "close");
      return refuse(400, "Bad request framing");
    case Framing::kUnknownCoding:
      request.set_header("Connection", "close");
      return refuse(501, "Transfer coding not implemented");
  }
  const std::string& method = request.method_;
  if (method != "GET" && method != "POST" && method != "HEAD") return refuse(400, "Bad request type");
  std::string raw_path;
  split_target(request.url_, &raw_path, &request.query_);
  if (raw_path.empty()) return refuse(400, "Bad HTTP request");
  if (!normalise_path(raw_path, &request.path_)) return refuse(400, "Bad URL format");
  if (!host_allowed(request.header("Host"))) return refuse(400, "Bad host");
  if (!add_query_variables(request.query_, &request.vars_)) return refuse(400, "Bad URL format");
  MHD_get_connection_values(
      connection, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
        auto* r = static_cast<Request*>(cls);
        std::string name = "HTTP_";
        for (const char* p = key; *p; ++p) name.push_back(*p == '-' ? '_' : static_cast<char>(std::toupper(*p)));
        r->vars_.set(name, value ? value : "");
        return MHD_YES;
      },
      &request);

  if (!request.is_post()) {
    request.discard_body_ = true;  // only a POST body is read
    return true;
  }
  std::string type = lower(request.header("Content-Type"));
  bool multipart = type.rfind("multipart/form-data", 0) == 0;
  bool form = type.rfind("application/x-www-form-urlencoded", 0) == 0;
  uint64_t cap = multipart ? settings_.max_upload_body : settings_.max_form_body;
  std::string length_text = request.header("Content-Length");
  if (!length_text.empty()) {
    errno = 0;
    char* end = nullptr;
    unsigned long long length = std::strtoull(length_text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || length > cap) return refuse(413, "Request too large");
    request.vars_.set("CONTENT_LENGTH", length_text);
  }
  request.vars_.set("CONTENT_TYPE", request.header("Content-Type"));
  request.body_cap_ = cap;
  // A body that is no form is not read.
  if (!multipart && !form) {
    request.discard_body_ = true;
    return true;
  }
  if (multipart) {
    request.upload_ = true;
    UploadPhase phase(*this, request);
    if (upload_.refuse_upload) {
      const std::string refusal = upload_.refuse_upload(request);
      if (!refusal.empty()) {
        request.set_header("Connection", "close");  // the body, if it comes, is not read
        return refuse(400, refusal.c_str());
      }
    }
    if (!upload_.may_upload || !upload_.may_upload(request)) return refuse(403, "Forbidden");
    if (upload_.open_sink) request.sink_ = upload_.open_sink(request);
  }
  request.post_ = MHD_create_post_processor(connection, kPieceSize, &ServerGlue::on_post, &request);
  if (!request.post_) return refuse(400, "Bad request");
  return true;
}

void Server::read_body(Request& request, const char* data, size_t size) {
  if (request.refuse_status_ || request.discard_body_) {
    request.body_read_ += size;
    return;
  }
  request.body_read_ += size;
  if (request.body_read_ > request.body_cap_) {
    request.refuse_status_ = 413;
    request.refuse_message_ = "Request too large";
    end_body(request, false);
    return;
  }
  if (request.post_ && MHD_post_process(request.post_, data, size) != MHD_YES) {
    if (!request.refuse_status_) {
      request.refuse_status_ = 400;
      request.refuse_message_ = "Bad request";
    }
    end_body(request, false);
  }
}

bool Server::finish_request(Request& request, MHD_Connection* connection) {
  {
    UploadPhase phase(*this, request);
    end_body(request, true);
  }
  // A request that touches no page state (a static file, the login form) takes microseconds: it
  // is answered here, in the polling thread's turn, instead of waiting for a handler thread and
  // another turn to send the answer.
  if (!request.refuse_status_ && !request.upload_ && lock_free_ && lock_free_(request)) {
    run_chain(request);
    return queue(request, connection);
  }
  if (!request.refuse_status_) {
    std::lock_guard<std::mutex> hold(work_lock_);
    if (!stopping_) {
      // The handler runs on a handler thread; the connection waits, polled by nobody.
      request.handed_off_ = true;
      disarm_deadline(connection);
      MHD_suspend_connection(connection);
      work_.push_back(&request);
      add_handler_if_needed();
      work_ready_.notify_one();
      return true;
    }
  }
  if (request.refuse_status_) {
    request.error(request.refuse_status_, "%s", request.refuse_message_.c_str());
  } else {
    request.error(503, "The server is stopping");
  }
  return queue(request, connection);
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
    // the pages, not after them.
    std::optional<Serialised> hold;
    if (!lock_free_ || !lock_free_(request)) hold.emplace(serial_);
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
  run_chain(request);
  MHD_Connection* connection = request.connection_;
  // A suspended connection takes its answer at any time; once resumed, the library may end the
  // request at once, so the request is not touched after the resume.
  request.queue_failed_ = !queue(request, connection);
  answer_queued(connection);
  MHD_resume_connection(connection);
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

void Server::arm_deadline(MHD_Connection* connection) {
  std::lock_guard<std::mutex> hold(deadline_lock_);
  auto found = deadlines_.find(connection);
  if (found == deadlines_.end()) return;
  Deadline& deadline = found->second;
  deadline.since_us = now_us();  // idle from now until the next request line
  // An answer still in the socket's queue has not been taken by its client (its window is shut).
  if (deadline.fd >= 0 && unsent(deadline.fd) > 0) deadline.unread = true;
  deadline.due_ms = now_ms() + deadline_ms_;
  deadline_moved(deadline.due_ms);
  deadline.in_request = deadline.answering = deadline.handed = false;
  if (deadline.half_closed_ms) deadline_moved(now_ms());  // its client has ended its side
  deadline.body_since_us = deadline.body_latest_us = 0;
  deadline.body_bytes = deadline.body_expected = 0;
  deadline.upload = false;
  make_room(nullptr);  // room still owed at the limit
}

void Server::disarm_deadline(MHD_Connection* connection) {
  std::lock_guard<std::mutex> hold(deadline_lock_);
  auto found = deadlines_.find(connection);
  if (found == deadlines_.end()) return;
  found->second.due_ms = 0;
  found->second.answering = found->second.handed = true;
  found->second.since_us = now_us();
}

void Server::answer_waits(MHD_Connection* connection, bool ends) {
  int unwatch = -1, events = -1;
  {
    // From here the answer waits for its client to take it.
    std::lock_guard<std::mutex> hold(deadline_lock_);
    auto found = deadlines_.find(connection);
    if (found == deadlines_.end()) return;
    // The library ends the connection after this answer: its client's end, which comes after the
    // answer, would only wake the deadline thread, once for every such connection.
    if (ends && found->second.watched) {
      unwatch = found->second.fd;
      events = deadline_events_;
      found->second.watched = false;
    }
    // (A handed request counts from its hand-over, in the order the requests were read.)
    if (!found->second.answering) found->second.since_us = now_us();
    found->second.answering = true;
    make_room(nullptr);  // room still owed at the limit
  }
  // The connection is suspended or in its polling thread's hands: its socket is still its own.
  if (unwatch >= 0) ::epoll_ctl(events, EPOLL_CTL_DEL, unwatch, nullptr);
}

void Server::answer_queued(MHD_Connection* connection) {
  // Still suspended here, so the connection is the one that was handed over.
  std::lock_guard<std::mutex> hold(deadline_lock_);
  auto found = deadlines_.find(connection);
  if (found != deadlines_.end()) found->second.handed = false;
}

void Server::mark_request(MHD_Connection* connection) {
  std::lock_guard<std::mutex> hold(deadline_lock_);
  auto found = deadlines_.find(connection);
  if (found == deadlines_.end()) return;
  found->second.in_request = true;
  found->second.since_us = now_us();
  found->second.body_since_us = found->second.body_latest_us = 0;
  found->second.body_bytes = found->second.body_expected = 0;
  found->second.upload = false;
}

void Server::make_room(MHD_Connection* keep) {
  while (open_connections_ > connection_limit_) {
    // A body arriving steadily goes only when the overflow has reached its bound; until then the
    // room comes from the next answer left unread or connection gone idle.
    const bool last_resort = open_connections_ > connection_limit_ + connection_slack_;
    if (!close_for_room(keep, last_resort)) return;
  }
}

bool Server::close_for_room(MHD_Connection* keep, bool take_arriving) {
  // A pass over the connections (a few thousand at most), each in its class, the one waiting
  // longest in each: an answer its client does not read (bytes wait unsent in its socket), an
  // idle connection, a request that has stopped arriving (or arrives slower than an upload must),
  // an answer being sent, a request arriving steadily. A request in a handler's hands is kept.
  // The candidate of the first class is checked in its socket, and an idle one whose next request
  // has arrived but not been read yet counts as one with a request: another pass each, a few.
  constexpr int64_t kStill = 5'000'000;  // microseconds without a piece: no progress
  enum { kUnread,
         kIdle,
         kStalled,
         kSending,
         kArriving,
         kClasses };
  Deadline* best[kClasses] = {};
  std::vector<const Deadline*> sending;       // answers found to be taken by their clients
  std::vector<const Deadline*> waiting_read;  // requests whose bytes wait in their sockets for us
  const int64_t now = now_us();
  for (int pass = 0; pass < 16; ++pass) {
    std::fill(std::begin(best), std::end(best), nullptr);
    for (auto& [connection, deadline] : deadlines_) {
      if (connection == keep || deadline.shut || deadline.handed || deadline.fd < 0) continue;
      int which = kIdle;
      if (deadline.answering || deadline.unread) {
        which = std::find(sending.begin(), sending.end(), &deadline) == sending.end() ? kUnread : kSending;
      } else if (deadline.in_request) {
        const bool steady = deadline.body_since_us && now - deadline.body_latest_us < kStill &&
                            deadline.body_bytes * 1'000'000 >= kUploadRate * uint64_t(now - deadline.body_since_us);
        which = steady || std::find(waiting_read.begin(), waiting_read.end(), &deadline) != waiting_read.end()
                    ? kArriving
                    : kStalled;
      }
      // Of the bodies arriving, the one that has brought least goes first; of the others the one
      // waiting longest.
      const bool first = which == kArriving ? best[which] && deadline.body_bytes < best[which]->body_bytes
                                            : best[which] && deadline.since_us < best[which]->since_us;
      if (!best[which] || first) best[which] = &deadline;
    }
    // An answer whose socket holds nothing unsent is being taken (or has been): not unread.
    if (Deadline* unread = best[kUnread]) {
      if (unsent(unread->fd) == 0) {
        if (unread->answering) sending.push_back(unread);
        unread->unread = false;
        best[kUnread] = nullptr;
        continue;
      }
    }
    // A request (head or body) whose client has sent more than the server has read yet is
    // arriving: it is the server that is slow, not the client.
    if (Deadline* stalled = best[kStalled]) {
      int unread_bytes = 0;
      if (::ioctl(stalled->fd, FIONREAD, &unread_bytes) == 0 && unread_bytes > 0) {
        waiting_read.push_back(stalled);
        best[kStalled] = nullptr;
        continue;
      }
    }
    Deadline* idle = best[kIdle];
    int waiting = 0;
    if (!idle || ::ioctl(idle->fd, FIONREAD, &waiting) != 0 || waiting == 0) break;
    idle->in_request = true;
    idle->since_us = now_us();
    best[kIdle] = nullptr;  // it has a request: never closed as idle, also when the passes run out
  }
  static const char* const kNames[kClasses] = {"an unread", "an idle", "a stalled", "a sending", "an arriving"};
  for (int which = 0; which < (take_arriving ? kClasses : kArriving); ++which) {
    Deadline* victim = best[which];
    if (!victim) continue;
    if (which == kUnread) {
      // Its client takes nothing: the connection is reset, not left to drain what it holds.
      const linger abort{1, 0};
      ::setsockopt(victim->fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::shutdown(victim->fd, SHUT_RDWR);
    victim->shut = true;
    --open_connections_;
    platform::trace(channel(), 2, "webs: connection limit reached, %s connection closed", kNames[which]);
    return true;
  }
  return false;
}

void Server::body_arrived(const Request& request, size_t size) {
  std::lock_guard<std::mutex> hold(deadline_lock_);
  auto found = deadlines_.find(request.connection_);
  if (found == deadlines_.end()) return;
  Deadline& deadline = found->second;
  const int64_t now = now_us();
  if (!deadline.body_since_us) {
    deadline.body_since_us = now;
    deadline_moved(now / 1000 + 1000);  // watched for its client's leaving
    const std::string length = request.header("Content-Length");
    deadline.body_expected = length.empty() ? 0 : std::strtoull(length.c_str(), nullptr, 10);
  }
  deadline.body_latest_us = now;
  deadline.body_bytes += size;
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

void Server::deadline_loop() {
  // A client that ends its side of a connection before its request's head is whole will send
  // no more: its connection is closed once the library has had a moment to read what came
  // before the end (a whole request followed by the end is answered).
  constexpr int64_t kHalfClosedGrace = 200;
  std::unique_lock<std::mutex> hold(deadline_lock_);
  while (!deadline_stop_) {
    const int64_t now = now_ms();
    // Asleep until the next deadline, at most a second while a body arrives (its client may
    // have left), and with no connection open until one opens or ends its side.
    int64_t next = -1;
    const auto wake_at = [&next](int64_t when) { next = next < 0 ? when : std::min(next, when); };
    for (auto& [connection, deadline] : deadlines_) {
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
      if (deadline.half_closed_ms) {
        int waiting = 0;
        // A whole request is answered as usual, and looked at again after it. So is an upload's
        // body (the library may hold some of it unread while the page lock is taken: the cut is
        // told from its length, above) and one of unknown length. A form's body is read at once.
        if (deadline.answering || deadline.handed ||
            (deadline.body_since_us && (deadline.upload || deadline.body_bytes >= deadline.body_expected))) {
        } else if (now - deadline.half_closed_ms < kHalfClosedGrace ||
                   (::ioctl(deadline.fd, FIONREAD, &waiting) == 0 && waiting > 0)) {
          // What came before the end is still to be read by the library: looked at again soon.
          wake_at(std::max(deadline.half_closed_ms, now - kHalfClosedGrace / 2) + kHalfClosedGrace);
        } else if (pollfd watch{deadline.fd, POLLRDHUP, 0};
                   ::poll(&watch, 1, 0) != 1 || !(watch.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
          deadline.half_closed_ms = 0;  // the notice was another connection's, since closed
        } else {
          ::shutdown(deadline.fd, SHUT_RDWR);
          deadline.shut = true;
          --open_connections_;
          platform::trace(channel(), 2, "webs: client ended its side before a whole request, connection closed");
          continue;
        }
      }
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
    deadline_sleeping_ = next < 0 ? std::numeric_limits<int64_t>::max() : next;
    hold.unlock();
    epoll_event events[64];
    const int count =
        ::epoll_wait(deadline_events_, events, 64, next < 0 ? -1 : static_cast<int>(std::max<int64_t>(next - now, 1)));
    hold.lock();
    const int64_t seen = now_ms();
    for (int i = 0; i < count; ++i) {
      if (events[i].data.ptr == nullptr) {
        uint64_t wakes;
        (void)!::read(deadline_wake_fd_, &wakes, sizeof wakes);
        continue;
      }
      auto found = deadlines_.find(static_cast<MHD_Connection*>(events[i].data.ptr));
      if (found != deadlines_.end() && !found->second.shut && !found->second.half_closed_ms)
        found->second.half_closed_ms = seen;
    }
  }
}

// Wakes the deadline thread when it sleeps past `due_ms` (called with deadline_lock_ held).
void Server::deadline_moved(int64_t due_ms) {
  if (due_ms < deadline_sleeping_) {
    deadline_sleeping_ = due_ms;
    const uint64_t one = 1;
    (void)!::write(deadline_wake_fd_, &one, sizeof one);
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
    std::vector<MHD_IoVec> parts;
    for (const AnswerBody::Piece& piece : body->pieces())
      if (piece.size) parts.push_back(MHD_IoVec{piece.data.get(), piece.size});
    if (parts.size() > 1) {
      response = MHD_create_response_from_iovec(parts.data(), static_cast<unsigned>(parts.size()), free_body, body);
    } else {
      static char nothing[1];
      void* bytes = parts.empty() ? nothing : const_cast<void*>(parts.front().iov_base);
      response = MHD_create_response_from_buffer_with_free_callback_cls(parts.empty() ? 0 : parts.front().iov_len,
                                                                        bytes, free_body, body);
    }
    if (!response) delete body;
  }
  if (!response) return false;
  // Whether the answer ends its connection, by HTTP's rule: an HTTP/1.1 request's connection is
  // kept unless the request or its answer says "close", an HTTP/1.0 one only when the request
  // asks for "keep-alive". (A connection the library ends for other reasons stays watched.)
  const std::string asked = request.header("Connection");
  bool ends = has_token(asked, "close") || (request.version_ == MHD_HTTP_VERSION_1_0 && !has_token(asked, "keep-alive"));
  bool has_type = false;
  for (const auto& [name, value] : request.headers_out_) {
    if (strcasecmp(name.c_str(), "Content-Type") == 0) has_type = true;
    if (strcasecmp(name.c_str(), "Connection") == 0 && has_token(value, "close")) ends = true;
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
  // A connection costs a descriptor and a little memory, never a thread: the library's threads
  // poll them all, and the handlers run on a pool of their own. The process may open as many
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
  handed_ = 0;
  room_wanted_ = false;
  // Each of the library's threads may hold every connection handed over.
  const unsigned limit = (hand_cap_ + 16) * pollers;
  open_connections_ = 0;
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
    std::lock_guard<std::mutex> hold(deadline_lock_);
    deadline_stop_ = false;
  }
  // The connections are accepted by a thread of our own, as fast as they come, and handed to the
  // library: its polling threads would take at most ten in each turn over all their connections,
  // so that behind thousands of busy connections a new client waited seconds to be taken. The
  // threads poll level-triggered: in the library's epoll mode, after a burst at the room's limit
  // (one in a few hundred), its threads slept with requests unread in sockets they watched until
  // some client's next packet or the inactivity time-out, and a newcomer waited that long.
  daemon_ = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG |
          MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC | (address.ss_family == AF_INET6 ? MHD_USE_IPv6 : 0),
      0, nullptr, nullptr, reinterpret_cast<MHD_AccessHandlerCallback>(&ServerGlue::on_access), this,
      MHD_OPTION_THREAD_POOL_SIZE, pollers > 1 ? pollers : 0u, MHD_OPTION_CONNECTION_TIMEOUT,
      settings.connection_timeout_s, MHD_OPTION_CONNECTION_LIMIT, limit, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
      size_t(32 * 1024),
      MHD_OPTION_URI_LOG_CALLBACK, &ServerGlue::on_uri, this, MHD_OPTION_NOTIFY_COMPLETED, &ServerGlue::on_completed,
      this, MHD_OPTION_NOTIFY_CONNECTION, &ServerGlue::on_connection, this, MHD_OPTION_EXTERNAL_LOGGER,
      &ServerGlue::on_log, this, MHD_OPTION_END);
  if (!daemon_) {
    ::close(fd);
    *message = "Couldn't start the web server on port " + std::to_string(port_);
    return -1;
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
  }
  deadline_sleeping_ = 0;
  deadline_thread_ = std::thread([this] { deadline_loop(); });
  // Named, as the accept thread is, for whoever looks at the process's threads.
  ::pthread_setname_np(deadline_thread_.native_handle(), "http-deadlines");
  listen_fd_ = fd;
  if (::pipe2(accept_stop_, O_CLOEXEC | O_NONBLOCK) != 0) accept_stop_[0] = accept_stop_[1] = -1;
  room_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  accept_thread_ = std::thread([this] { accept_loop(); });
  ::pthread_setname_np(accept_thread_.native_handle(), "http-accept");
  platform::trace(channel(), 2, "webs: Listening for HTTP requests at address %s%s", own.c_str(), port_text.c_str());
  return static_cast<int>(port_);
}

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
  auto hand = [this](const Waiting& w) {
    // The library closes the socket when it cannot take it (for want of memory).
    const bool taken =
        MHD_add_connection(daemon_, w.fd, reinterpret_cast<const sockaddr*>(&w.peer), w.length) == MHD_YES;
    if (!taken) platform::trace(channel(), 1, "webs: a connection could not be taken: %s", std::strerror(errno));
    // Also the hand-over made visible to the thread checker: the library's worker takes this lock
    // in its connection notice before it closes and frees, at its stop, what it was handed here.
    std::lock_guard<std::mutex> hold(deadline_lock_);
    if (!taken) --handed_;
  };
  int retry_ms = -1;
  for (;;) {
    const int64_t now = now_ms();
    while (!waiting.empty()) {
      {
        std::lock_guard<std::mutex> hold(deadline_lock_);
        room_wanted_ = handed_ >= hand_cap_;
        if (room_wanted_) break;
        ++handed_;
      }
      hand(waiting.front());
      waiting.pop_front();
    }
    while (!waiting.empty() && now - waiting.front().since_ms >= wait_most_ms) {
      ::close(waiting.front().fd);
      waiting.pop_front();
      platform::trace(channel(), 2, "webs: a connection waited too long for room, closed");
    }
    int wait_ms = retry_ms;
    if (!waiting.empty()) {
      const int64_t left = waiting.front().since_ms + wait_most_ms - now;
      wait_ms = wait_ms < 0 ? static_cast<int>(left) : std::min<int>(wait_ms, static_cast<int>(left));
    }
    // While it tries again a little later the listening socket, still readable, is left out of
    // the wait: it would end the wait at once, and the thread would spin.
    pollfd fds[3] = {{accept_stop_[0], POLLIN, 0}, {room_fd_, POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    if (::poll(fds, retry_ms >= 0 ? 2 : 3, wait_ms) < 0 && errno != EINTR) return;
    if (fds[0].revents) {
      for (const Waiting& w : waiting) ::close(w.fd);
      return;
    }
    if (fds[1].revents) {
      uint64_t count;
      (void)!::read(room_fd_, &count, sizeof count);
    }
    retry_ms = -1;
    // Every connection waiting in the listening socket is taken at once.
    for (;;) {
      Waiting w{-1, {}, sizeof(sockaddr_storage), now_ms()};
      w.fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&w.peer), &w.length, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (w.fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if ((errno == EMFILE || errno == ENFILE) && spare_fd_ >= 0) {
          // Out of descriptors: the spare one makes room to take the newcomer and close it, so
          // that it learns at once and the listening socket does not stay readable.
          ::close(spare_fd_);
          const int taken = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
          if (taken >= 0) ::close(taken);
          spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
          platform::trace(channel(), 1, "webs: out of descriptors, a new connection closed");
          if (taken >= 0) continue;
        }
        // Out of memory or of descriptors with no spare: the waiting connections are taken a
        // little later.
        if (errno != EAGAIN && errno != EWOULDBLOCK) retry_ms = 10;
        break;
      }
      bool room;
      {
        std::lock_guard<std::mutex> hold(deadline_lock_);
        room = waiting.empty() && handed_ < hand_cap_;
        if (room)
          ++handed_;
        else
          room_wanted_ = true;
      }
      if (room) {
        hand(w);
        continue;
      }
      // The newest connection waits; the one waiting longest goes when too many do, so that
      // after a burst the next client is served, not turned away behind it.
      if (waiting.size() >= kWaitingForRoom) {
        ::close(waiting.front().fd);
        waiting.pop_front();
        platform::trace(channel(), 2, "webs: no room for a new connection, the one waiting longest closed");
      }
      waiting.push_back(w);
    }
  }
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
  if (!daemon_) return;
  // The handed requests are answered first: the library may not stop with a connection
  // suspended. Requests that complete meanwhile are answered at once with 503.
  {
    std::lock_guard<std::mutex> hold(work_lock_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (auto& thread : handlers_) thread.join();
  handlers_.clear();
  {
    std::lock_guard<std::mutex> hold(deadline_lock_);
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
  for (int& end : accept_stop_) {
    if (end >= 0) ::close(end);
    end = -1;
  }
  if (listen_fd_ >= 0) ::close(listen_fd_);
  listen_fd_ = -1;
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  for (int* fd : {&room_fd_, &spare_fd_, &deadline_events_, &deadline_wake_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  std::lock_guard<std::mutex> hold(deadline_lock_);
  deadlines_.clear();
}

}  // namespace httpkit
