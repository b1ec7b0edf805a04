// A request's phases on the library's polling thread: the library's callbacks, the checks made
// before any body byte is read, the body fed to the post processor, and the hand-over of a whole
// request to a handler thread (or its answer at once).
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
#include <string_view>
#include <strings.h>

#include "httpkit/serial.h"
#include "httpkit/server.h"
#include "platform/trace.h"
#include "server_parts.h"

namespace httpkit {

using namespace detail;

void* ServerGlue::on_uri(void* cls, const char* uri, MHD_Connection* connection) {
  auto* server = static_cast<Server*>(cls);
  auto* request = new Request();
  request->url_ = uri ? uri : "";
  request->connection_ = connection;
  request->host_ = server->settings_.bind_address;
  request->port_ = server->port_;
  // (Its arrival is the time it was made, read once for the request and its deadline.)
  server->mark_request(connection,
                       std::chrono::duration_cast<std::chrono::microseconds>(request->arrival_.time_since_epoch()).count());
  request->peer_pending_ = true;  // the client's address is written when it is first asked for
  return request;
}

MHD_Result ServerGlue::on_access(void* cls, MHD_Connection* connection, const char* /*url*/, const char* method,
                                 const char* version, const char* upload_data, size_t* upload_data_size,
                                 void** con_cls) {
  auto* server = static_cast<Server*>(cls);
  auto* request = static_cast<Request*>(*con_cls);
  if (!request) return MHD_NO;  // no request line was seen: cannot happen
  // The polling threads hand requests over without the page lock: only an upload, whose sink
  // and admission are the program's, takes it here (see UploadPhase).
  if (request->handed_off_) {
    // The handler thread made the answer and resumed the connection; the library calls again and
    // the answer is queued here, in its own call, as the library expects.
    if (request->answer_made_) {
      request->answer_made_ = false;
      request->queue_failed_ = !server->queue(*request, connection);
      server->answer_queued(connection);
    }
    return request->queue_failed_ ? MHD_NO : MHD_YES;
  }
  if (!request->started_) {
    request->started_ = true;
    request->connection_ = connection;
    request->method_ = method ? method : "";
    request->version_ = version ? version : "";
    const bool kept = server->start_request(*request, connection, head_lines_as_sent(connection, method, version));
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

MHD_Result ServerGlue::on_post(void* cls, MHD_ValueKind /*kind*/, const char* key, const char* filename,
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
  request->settle_env(name);  // a posted HTTP_* field is added to the head's
  if (off == 0 || name != request->last_field_) {
    request->vars_.add(name, std::string_view(data ? data : "", size));
    request->last_field_ = name;
    if (!request->in_body(name)) request->body_fields_.push_back(name);
  } else {
    request->vars_.append(name, std::string_view(data, size));
  }
  return MHD_YES;
}

void ServerGlue::on_completed(void* cls, MHD_Connection* connection, void** con_cls,
                              MHD_RequestTerminationCode toe) {
  auto* request = static_cast<Request*>(*con_cls);
  if (!request) return;
  auto* server = static_cast<Server*>(cls);
  // A request the library ends short (its client gone, an error, the time-out) is traced.
  if (toe != MHD_REQUEST_TERMINATED_COMPLETED_OK)
    platform::trace(channel(), 2, "webs: request %s %s ended by the library before its answer was sent (%d, %s)",
                    request->method_.c_str(), request->path_.c_str(), static_cast<int>(toe),
                    request->handed_off_ ? "handed over" : request->is_done() ? "answered"
                                                                              : "not answered");
  {
    UploadPhase phase(*server, *request);
    Server::end_body(*request, false);
  }
  const uint64_t bytes = request->head_size_ + request->body_length_;
  const bool known = request->length_known_;
  delete request;
  *con_cls = nullptr;
  // The next request on this connection has the deadline from now.
  server->arm_deadline(connection, bytes, known);
}

void ServerGlue::on_connection(void* cls, MHD_Connection* connection, void** socket_context,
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
      std::lock_guard hold(server->whole_);
      events = server->deadline_events_;  // read under the lock the accept thread took before
      Deadline& deadline = server->deadlines_[connection];
      deadline = Deadline{};
      *socket_context = &deadline;  // found without a search at each of its steps (deadline_of)
      deadline.fd = fd;
      deadline.watched = fd >= 0;
      deadline.since_us = now_us();
      deadline.due_ms = now_ms() + server->deadline_ms_;
      // (Added on its loop's thread: the library reads it in that loop's next steps.)
      if (t_loop) {
        deadline.loop_rests = &t_loop->rests;
        deadline.rests_at_step = t_loop->rests.load(std::memory_order_relaxed);
      }
      server->deadline_moved(deadline.due_ms);
      ++server->open_connections_;
      if (!server->idle_watch_ && server->open_connections_ >= server->connection_limit_ / 2) server->ask_idle_sockets();
      server->make_room(connection);
    }
    // The deadline thread learns when the client ends its side.
    epoll_event interest{EPOLLRDHUP | EPOLLET, {}};
    interest.data.ptr = connection;
    if (fd >= 0 && ::epoll_ctl(events, EPOLL_CTL_ADD, fd, &interest) != 0) {
      std::lock_guard hold(server->whole_);
      auto found = server->deadlines_.find(connection);
      if (found != server->deadlines_.end()) found->second.watched = false;
    }
    return;
  }
  int watched_fd = -1;
  {
    // Called before the library closes the socket, so a shut-down never reaches a reused one.
    std::lock_guard hold(server->whole_);
    events = server->deadline_events_;
    auto found = server->deadlines_.find(connection);
    if (found == server->deadlines_.end()) return;
    *socket_context = nullptr;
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

void ServerGlue::on_log(void* /*cls*/, const char* format, va_list args) {
  if (!platform::trace_enabled(channel(), 1)) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  platform::trace(channel(), 1, "%s", text);
}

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

bool Server::host_allowed(std::string_view host) const {
  // The allowed names are in lower case.
  for (const auto& allowed : allowed_hosts_)
    if (host.size() == allowed.size() && strncasecmp(host.data(), allowed.data(), host.size()) == 0) return true;
  return false;
}

Server::Framing Server::framing(MHD_Connection* connection, Request& request) {
  struct Seen {
    Request* request = nullptr;
    bool blank_in_name = false;
    bool bare_cr = false;  // a CR inside a field's value, which some readers take for a line's end
    int lengths = 0;       // Content-Length fields
    std::string length;    // their first value
    bool lengths_differ = false;
    bool coding = false;  // a Transfer-Encoding field
    std::string codings;  // their values, joined
    int hosts = 0;        // Host fields
    bool expect = false, connection = false;
  } seen;
  seen.request = &request;
  MHD_get_connection_values_n(
      connection, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, size_t key_size, const char* value,
         size_t value_size) -> MHD_Result {
        auto* seen = static_cast<Seen*>(cls);
        const std::string_view name(key ? key : "", key ? key_size : 0);
        const std::string_view text(value ? value : "", value ? value_size : 0);
        const auto is = [&name](std::string_view field) {
          return name.size() == field.size() && strncasecmp(name.data(), field.data(), field.size()) == 0;
        };
        if (has_blank(name)) seen->blank_in_name = true;
        if (text.find('\r') != std::string_view::npos) seen->bare_cr = true;
        if (is("Content-Length")) {
          // Each field may hold a list ("5, 5"): every element must be the same.
          size_t at = 0;
          for (;;) {
            const size_t comma = text.find(',', at);
            std::string_view element = text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
            const size_t first = element.find_first_not_of(" \t"), last = element.find_last_not_of(" \t");
            element = first == std::string_view::npos ? std::string_view() : element.substr(first, last - first + 1);
            if (seen->lengths++ == 0)
              seen->length = element;
            else if (element != seen->length)
              seen->lengths_differ = true;
            if (comma == std::string_view::npos) break;
            at = comma + 1;
          }
        } else if (is("Transfer-Encoding")) {
          if (seen->coding) seen->codings += ",";
          seen->coding = true;
          seen->codings += text;
        } else if (is("Host")) {
          if (seen->hosts++ == 0) seen->request->host_field_ = text;
        } else if (!seen->expect && is("Expect")) {
          seen->expect = true;
          seen->request->expect_field_ = text;
        } else if (!seen->connection && is("Connection")) {
          seen->connection = true;
          seen->request->connection_field_ = text;
        }
        return MHD_YES;
      },
      &seen);
  // A request names one host (two could be read as either).
  if (seen.blank_in_name || seen.bare_cr || seen.lengths_differ || (seen.coding && seen.lengths > 0) || seen.hosts > 1)
    return Framing::kAmbiguous;
  // Only the chunked coding alone is read, and only as the library reads it: the one field's
  // value "chunked" in any case. Any other (compressed, "identity", a list, two fields, blanks
  // inside or around the name) is not, and is answered as such at once.
  if (seen.coding && strcasecmp(seen.codings.c_str(), "chunked") != 0) return Framing::kUnknownCoding;
  // A chunked body's bytes on the connection are not counted (its chunks' framing).
  const MHD_ConnectionInfo* head = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
  char* end = nullptr;
  request.body_length_ = seen.lengths ? std::strtoull(seen.length.c_str(), &end, 10) : 0;
  request.length_known_ = head && !seen.coding && (!seen.lengths || (end && *end == '\0'));
  request.head_size_ = head ? head->header_size : 0;
  return Framing::kPlain;
}

// The checks made before any body byte is read. Returns false only when the connection is to
// be dropped; a refusal is queued as an answer.
bool Server::start_request(Request& request, MHD_Connection* connection, bool lines_as_sent) {
  auto refuse = [&](int status, const char* message) {
    request.error(status, "%s", message);
    return queue(request, connection);
  };
  // A message whose length can be read two ways is refused and its connection closed: what
  // follows it on the connection could not be told from its body. So is a head whose lines the
  // library read otherwise than as sent (a folded line, a bare LF).
  switch (lines_as_sent ? framing(connection, request) : Framing::kAmbiguous) {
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
  // Only the expectation the library meets is taken; the body of a refused one is not read.
  const std::string_view expect = request.expect_field_;  // (as framing() read the head, with Host)
  if (!expect.empty() && (expect.size() != 12 || strncasecmp(expect.data(), "100-continue", 12) != 0)) {
    request.set_header("Connection", "close");
    return refuse(417, "Expectation not supported");
  }
  // A blank in the target (the library reads "GET /x  HTTP/1.1" as the target "/x ").
  if (has_blank(request.url_)) return refuse(400, "Bad HTTP request");
  // An absolute-form target names the server by its authority in place of the Host field, which
  // an HTTP/1.1 request still sends: the target is read as its path.
  std::string authority;
  std::string_view host = request.host_field_;
  if (split_absolute_target(request.url_, &authority, &request.url_)) {
    host = authority;
    if (request.version_ == MHD_HTTP_VERSION_1_1 && !MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST))
      return refuse(400, "Bad host");
  }
  std::string raw_path;
  split_target(request.url_, &raw_path, &request.query_);
  if (raw_path.empty()) return refuse(400, "Bad HTTP request");
  if (!normalise_path(raw_path, &request.path_)) return refuse(400, "Bad URL format");
  if (!host_allowed(host)) return refuse(400, "Bad host");
  if (!add_query_variables(request.query_, &request.vars_)) return refuse(400, "Bad URL format");
  // The head's fields become HTTP_* variables when the first such is asked for (settle_fields).
  request.fields_pending_ = true;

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
  if (!request.whole_) {
    // From here the server has the request: answered on this thread or a handler's, it is not
    // one that has stopped arriving.
    request.whole_ = true;
    mark_whole(connection);
    {
      UploadPhase phase(*this, request);
      end_body(request, true);
    }
    // A request that touches no page state (a static file, the login form) takes microseconds:
    // it is answered here, in the polling thread's turn, instead of waiting for a handler thread
    // and another turn to send the answer.
    request.lock_free_ = !request.refuse_status_ && !request.upload_ && lock_free_ && lock_free_(request);
    if (request.lock_free_) {
      run_chain(request);
      return queue(request, connection);
    }
    // A request for a handler thread is handed over at the library's next call, which comes at
    // once: suspended in this one, the library would read the connection again first when it
    // is resumed, and a client's end of its side read then ends the connection without the
    // answer. From the next call on it reads no more.
    if (!request.refuse_status_) return true;
  }
  if (!request.refuse_status_) {
    // A pipelined request whose connection's answers before it wait for a client that does not
    // take them yet (more is queued than its window takes) is held back until they go: it is not
    // carried out before its answer can go.
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    const int fd = info ? info->connect_fd : -1;
    const bool behind = fd >= 0 && left_unread(fd) > 0;
    std::lock_guard<std::mutex> hold(work_lock_);
    if (!stopping_) {
      // Closed meanwhile (for room, at its deadline): its answer could not go, so it is not
      // carried out.
      if (!disarm_deadline(connection)) return false;
      // The handler runs on a handler thread; the connection waits, polled by nobody.
      request.handed_off_ = true;
      MHD_suspend_connection(connection);
      if (behind) {
        request.parked_since_ms_ = now_ms();
        request.parked_fd_ = fd;
        parked_.push_back(&request);
        deadline_moved(request.parked_since_ms_ + kParkedLook);
        return true;
      }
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

}  // namespace httpkit
