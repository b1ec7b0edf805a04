// The embedded web-server kit: an HTTP server on libmicrohttpd. A few threads of the kit run the
// library's event loops (epoll) over every connection, so an idle or slow connection holds no thread; a request whose head and
// body have arrived is suspended and handed to a small pool of handler threads, which answer it and
// resume it. The handlers, upload sinks and scheduled callbacks run one at a time under the page
// lock (serial.h), so page code sees one request at a time, while the other connections are read
// and written meanwhile; the polling threads take that lock only for an upload's steps, and the
// requests the program names lock-free (static files, the login form) are answered at once on the
// polling thread that read them, beside the pages. Each connection has at most one request handed over at a time, and handed requests are
// answered in the order they arrived, so a new client waits for at most one request of each
// other connection. The program's own loop waits for its stop descriptors and runs the timers.
//
// What the kit adds to the library:
// - checks made before any body byte is read: method (GET, POST, HEAD), the Host header against
//   the listening address, the body size, and the program's upload admission (403 without a
//   session);
// - the request-variable table (query and form fields, the CGI variables, HTTP_* headers);
// - the URL handler chain (first, descending prefixes, last);
// - response writing without a length limit, relative redirects, the error page, fixed headers;
// - multipart bodies handed to an upload sink piece by piece while they are read.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "httpkit/answer_body.h"
#include "httpkit/room.h"
#include "httpkit/query.h"
#include "httpkit/scheduler.h"
#include "httpkit/serial.h"

struct MHD_Daemon;
struct MHD_PostProcessor;
struct sockaddr_storage;

namespace httpkit {

struct Poller;

class Request;

// Receives the file parts of a multipart body while it is read. Non-file fields go into the
// request variables before and after the file parts, in the order they arrive.
class UploadSink {
 public:
  virtual ~UploadSink() = default;
  // A file part starts: its field name and the file name the client gave (may be empty).
  virtual void file_begin(Request& request, const std::string& field, const std::string& filename) = 0;
  // The next piece of the file part's data (at most the kit's piece size, 2,048 bytes).
  virtual void file_data(Request& request, const char* data, size_t size) = 0;
  // The file part has ended.
  virtual void file_end(Request& request) = 0;
  // The body has ended: `complete` is false when it was cut short or refused part way. Called
  // once, before the handler chain runs.
  virtual void finish(Request& request, bool complete) = 0;
};

// One request, from its header to its answer. Handlers read it and write the answer through it.
class Request {
 public:
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  ~Request();

  const std::string& method() const { return method_; }
  bool is_head() const { return method_ == "HEAD"; }
  bool is_post() const { return method_ == "POST"; }
  // The target as received (path and query; of one in absolute form, its path and query).
  const std::string& url() const { return url_; }
  // The decoded path with runs of '/' collapsed.
  const std::string& path() const { return path_; }
  // The raw query text of the target.
  const std::string& query() const { return query_; }
  // The client's address, dotted.
  const std::string& peer() const {
    if (peer_pending_) settle_peer();
    return peer_;
  }
  // When the request's line arrived (the steady clock); waits a request makes are bounded from it.
  std::chrono::steady_clock::time_point arrival() const { return arrival_; }
  // A request header's value ("" when absent); the name is matched without case.
  std::string header(const char* name) const;
  // The same without a copy, valid while the request lasts.
  std::string_view header_view(const char* name) const;

  // Request variables: the value, or `fallback` when the name is not set.
  std::string get_var(const std::string& name, const std::string& fallback = "") const;
  const std::string* find_var(const std::string& name) const {
    settle_env(name);
    return vars_.find(name);
  }
  void set_var(const std::string& name, const std::string& value) {
    settle_env(name);
    vars_.set(name, value);
  }
  const Variables& variables() const {
    settle_fields();
    settle_env();
    return vars_;
  }
  // True when a field of that name came in the posted body (not only in the query).
  bool in_body(const std::string& name) const;

  // Appends formatted text to the answer's body; nothing is cut.
  void write(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void write_block(const void* bytes, size_t count);
  // Room for `most` bytes at the end of the body, to be written in place and then counted with
  // wrote(); valid until the body next changes.
  char* write_space(size_t most) { return body_.space(most); }
  void wrote(size_t count) { body_.commit(count); }
  // Sets a response header (replacing one of that name). Content-Type defaults to text/html.
  void set_header(std::string name, std::string value);
  // The response headers set so far, in the order they were first set.
  const std::vector<std::pair<std::string, std::string>>& answer_headers() const { return headers_out_; }
  // Answers 302 with a relative Location (an absolute URL is reduced to its path) and ends.
  // Like error(), it does nothing on a request that has ended.
  void redirect(const std::string& url);
  // Answers `status` with the escaped error page holding the message, and ends.
  void error(int status, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Ends the request with `status` and the body written so far.
  void done(int status);
  // Ends the request with the file's bytes; the kit takes `fd` over (closes it).
  void send_file(int fd, uint64_t size, const std::string& content_type);
  // The size of the file the request was ended with (0 for none).
  uint64_t file_size() const { return file_size_; }
  bool is_done() const { return done_; }
  int status() const { return status_; }
  // The body written so far, joined into one string (for tests and traces: it copies).
  const std::string& body() const { return joined_ = body_.joined(); }
  size_t body_size() const { return body_.size(); }

  // A request header of a request made by make_test_request.
  void set_test_header(const std::string& name, const std::string& value) { headers_in_.emplace_back(name, value); }

  // One pointer for the program's per-request state; the kit neither owns nor reads it.
  void set_context(void* context) { context_ = context; }
  void* context() const { return context_; }

 private:
  friend class Server;
  friend class HandlerChain;
  friend struct ServerGlue;
  friend class UploadPhase;
  friend std::unique_ptr<Request> make_test_request(const std::string&, const std::string&);
  Request() = default;
  // The CGI variables (QUERY_STRING, REMOTE_ADDR, ...) are set in the table over any of the same
  // name, when the first of them is asked for or set, or the whole table is read: most requests
  // ask for none. So are the head's fields as HTTP_* variables (HTTP_USER_AGENT, ...), over the
  // query's of the same name and before any field of the body is added to one: the first HTTP_*
  // name asked for, set or posted, or the whole table read, sets them all.
  void set_env() { env_pending_ = true; }
  void settle_env(const std::string& name) const {
    if (fields_pending_ && name.compare(0, 5, "HTTP_") == 0) settle_fields();
    if (env_pending_ && !name.empty() && name[0] >= 'A' && name[0] <= 'Z' && is_env_name(name)) settle_env();
  }
  void settle_env() const;
  void settle_fields() const;
  static bool is_env_name(const std::string& name);

  MHD_Connection* connection_ = nullptr;
  void settle_peer() const;
  std::string method_, version_, url_, path_, query_, host_;
  mutable std::string peer_;
  mutable bool peer_pending_ = false;  // peer_ is still to be read from the connection
  unsigned port_ = 0;
  std::chrono::steady_clock::time_point arrival_ = std::chrono::steady_clock::now();
  mutable Variables vars_;
  mutable bool env_pending_ = false;
  mutable bool fields_pending_ = false;                          // the head's HTTP_* variables are still to be set
  std::vector<std::pair<std::string, std::string>> headers_in_;  // for requests made in tests
  // The head's first Host, Expect and Connection fields ("" when absent), as the pass over the
  // head that checks its framing read them, for the kit's own checks (a head not so read is
  // refused, its answer closing the connection); they stay in the library's memory while the
  // request lasts.
  std::string_view host_field_, expect_field_, connection_field_;
  std::vector<std::pair<std::string, std::string>> headers_out_;
  AnswerBody body_;
  mutable std::string joined_;  // body()'s copy
  int status_ = 0;
  bool done_ = false;
  int file_fd_ = -1;
  uint64_t file_size_ = 0;
  void* context_ = nullptr;

  // Body reading state (the server's).
  bool started_ = false;
  int refuse_status_ = 0;
  std::string refuse_message_;
  uint64_t body_read_ = 0;
  uint64_t body_cap_ = 0;
  uint64_t part_bytes_ = 0;
  bool sink_finished_ = false;
  bool discard_body_ = false;
  bool body_cut_ = false;
  MHD_PostProcessor* post_ = nullptr;
  std::unique_ptr<UploadSink> sink_;
  bool in_file_ = false;
  std::string part_field_, part_filename_, last_field_;
  std::vector<std::string> body_fields_;
  // Handed to a handler thread (the connection is suspended until the answer is queued).
  bool upload_ = false;
  int64_t upload_started_ms_ = 0;
  bool handed_off_ = false;
  bool queue_failed_ = false;
  bool answer_made_ = false;  // the handler has run; its answer is queued at the resumed call
  // Held back while its connection's earlier answers wait for its client: since when, its socket,
  // and whether it is answered without being carried out (its client took nothing in time, or
  // the server stops).
  int64_t parked_since_ms_ = 0;
  int parked_fd_ = -1;
  uint64_t parked_acked_ = 0;  // its client's progress then (bytes acknowledged)
  bool skip_work_ = false;
  bool whole_ = false;        // the request has arrived whole (the library's final call came)
  bool lock_free_ = false;    // answered without the page lock (as the program named it when it was whole)
  // Its bytes on the connection as the head tells them (its head and a body of known length), for
  // the deadline thread's count of what the library has read and not yet taken as a request.
  uint64_t head_size_ = 0, body_length_ = 0;
  bool length_known_ = false;
};

// The request the calling handler thread answers (null elsewhere).
const Request* current_request();

// A request built without a connection, for handler tests: method and target.
std::unique_ptr<Request> make_test_request(const std::string& method, const std::string& target);

// A mutex whose waiter spins a little before it sleeps (the C library's adaptive kind). The
// deadline lock is held for a few hundred nanoseconds at each step of a request, by both polling
// threads: a waiter that slept at once paid a system call, a switch and a wake-up each time the
// two met, many times the hold itself.
class SpinningMutex {
 public:
  SpinningMutex() = default;
  ~SpinningMutex() { pthread_mutex_destroy(&mutex_); }
  SpinningMutex(const SpinningMutex&) = delete;
  SpinningMutex& operator=(const SpinningMutex&) = delete;
  void lock() { pthread_mutex_lock(&mutex_); }
  void unlock() { pthread_mutex_unlock(&mutex_); }

 private:
  pthread_mutex_t mutex_ = PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP;
};

// The URL handler chain. A handler returns not 0 when it took the request.
class HandlerChain {
 public:
  using Handler = std::function<int(Request& request, const std::string& prefix)>;
  enum Flags { kNone = 0, kFirst = 1, kLast = 2 };

  // Registers `handler` for every path that starts with `prefix`; the chain stays sorted: the
  // first entry, then the prefixes in descending byte order (a longer prefix before a prefix of
  // it), then the last entry.
  void define(const std::string& prefix, Handler handler, int flags = kNone);
  // Offers the request to the matching handlers in order until one takes it; the request
  // variables are set before the first one runs. When none takes it the answer is 404 "No
  // handler for this URL"; a handler that answered but returned 0 counts as taking it (traced).
  // Returns 1 when a handler took the request.
  int dispatch(Request& request) const;
  // The prefixes in chain order (for tests).
  std::vector<std::string> prefixes() const;

 private:
  struct Entry {
    std::string prefix;
    Handler handler;
    int flags;
  };
  std::vector<Entry> entries_;
  // For each second byte of a path, the entries (by their place, in chain order) that can match
  // it: those whose prefix has that second byte, and those of one byte or none. A path of one
  // byte uses the list of the byte 0, which holds only these (a path holds no NUL).
  std::vector<std::vector<uint32_t>> by_second_;
};

struct ServerSettings {
  std::string bind_address = "127.0.0.1";
  // First port tried; 0 lets the system choose (one try).
  unsigned port = 8000;
  // Further ports tried after the first: port ... port + port_retries.
  unsigned port_retries = 5;
  // Inactivity time-out of a connection, in seconds.
  unsigned connection_timeout_s = 60;
  // Whole-request deadline, in seconds (0: the inactivity time-out): a request's head and form
  // body must have arrived this long after the connection opened or its previous answer was
  // sent, however slowly they trickle in. An admitted upload has this long after its head and a
  // second more for every 16 KiB of its body that has arrived.
  unsigned request_deadline_s = 0;
  // Largest body of a request that is not an upload, and of an upload.
  uint64_t max_form_body = 64 * 1024;
  uint64_t max_upload_body = uint64_t(2) << 30;
  // Connections open at once (bounded further by the process's descriptor limit). Every client of
  // a server on the loopback address comes from 127.0.0.1, so there is no limit per address. At
  // the limit another connection is closed to make room for a new one: one whose answer its client
  // leaves unread, else the one idle longest between requests, else a request that makes no
  // progress; a body arriving at a steady rate goes last. A burst faster than the room is made
  // waits (a few connections, accepted) or is closed unanswered at once. A browser keeps about
  // six open.
  unsigned max_connections = 4096;
  // Threads of the library that poll the connections, and threads that run the handlers. A
  // handler that waits outside the pages (see serial.h, `WaitingOutside`) leaves its turn to a
  // further thread, up to max_handler_threads, so that requests that need no database are
  // answered while others wait for it.
  unsigned poll_threads = 2;
  unsigned handler_threads = 8;
  unsigned max_handler_threads = 64;
};

// What the program decides about uploads before their body is read.
struct UploadHooks {
  // May this request send a multipart body? False answers 403 before any body byte is read.
  std::function<bool(Request&)> may_upload;
  // The sink for an admitted multipart body.
  std::function<std::unique_ptr<UploadSink>(Request&)> open_sink;
  // Asked before may_upload: the text of a refusal when the request's page reads no upload at all ("" when
  // it does); it is answered 400 before any body byte is read. Unset: every page may.
  std::function<std::string(Request&)> refuse_upload = nullptr;
};

class Server {
 public:
  explicit Server(Scheduler& scheduler);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  HandlerChain& chain() { return chain_; }
  void set_upload_hooks(UploadHooks hooks) { upload_ = std::move(hooks); }
  // Runs after the chain for every request it handled, whatever the outcome (the program closes
  // its database there); for an upload also after the checks at its head, after each piece of
  // its body and when its connection ends, so that nothing held for a check outlasts it.
  void set_request_end(std::function<void(Request&)> end) { request_end_ = std::move(end); }
  // Requests for which `lock_free` is true are answered without the page lock, on the polling
  // thread that read them: their handlers must touch no page state and never wait (the static
  // files, a login form). Unset: every request takes it.
  void set_lock_free(std::function<bool(const Request&)> lock_free) { lock_free_ = std::move(lock_free); }

  // Listens on the first port of port ... port + port_retries that can be bound on the bind
  // address. Returns that port; -1 when none could be opened, with *message "Couldn't open a
  // socket on ports <first> - <last>" (or the reason for a bad address).
  int open(const ServerSettings& settings, std::string* message);
  // Runs the scheduled callbacks until one of `stop_fds` is readable; returns its index. The
  // connections themselves are served by the kit's threads from open() to close().
  int run(const std::vector<int>& stop_fds);
  // Stops listening, answers the requests handed to the handlers and drops every open connection.
  void close();
  unsigned port() const { return port_; }

 private:
  friend struct ServerGlue;
  friend class UploadPhase;
  // `lines_as_sent`: the library read the head's lines as they were sent (detail::head_lines_as_sent).
  bool start_request(Request& request, MHD_Connection* connection, bool lines_as_sent);
  // How the request's head says its body ends: plainly (a Content-Length, the chunked coding, or
  // no body), in two ways at once or with a blank in a field name, or with a coding the kit
  // cannot read.
  enum class Framing { kPlain,
                       kAmbiguous,
                       kUnknownCoding };
  // The pass over the head also keeps its first Host, Expect and Connection fields in the request.
  static Framing framing(MHD_Connection* connection, Request& request);
  void read_body(Request& request, const char* data, size_t size);
  bool finish_request(Request& request, MHD_Connection* connection);
  // Runs the chain for a request that has arrived whole, with the page lock unless it is a
  // lock-free one, and the request end.
  void run_chain(Request& request);
  // A handler thread's work: the chain, then the connection resumed (its answer is queued in the
  // library's next call).
  void handle(Request& request);
  // A request line has arrived, at `since_us` (the steady clock's microseconds).
  void mark_request(MHD_Connection* connection, int64_t since_us);
  // The connection's request has arrived whole: the server answers it, the room keeps it.
  void mark_whole(MHD_Connection* connection);
  // The connection's entry in deadlines_ (with its steps' lock or the whole lock held): kept in the library's
  // context of the connection from its start to its close, so that a step finds it without a
  // search; null when it has none.
  Deadline* deadline_of(MHD_Connection* connection);
  bool queue(Request& request, MHD_Connection* connection);
  void handler_loop();
  // Takes the listening socket's connections and hands them to the library.
  void accept_loop();
  void deadline_loop();
  // The whole-request deadline of a connection: from now, or none. Its request has ended, having
  // been `bytes` of the connection (`known`: else what the library holds of it is not known).
  void arm_deadline(MHD_Connection* connection, uint64_t bytes, bool known);
  // A whole request is handed to a handler: its deadline is off. False when its connection was
  // closed meanwhile (the request is not carried out).
  bool disarm_deadline(MHD_Connection* connection);
  // An answer has been queued on the connection: it waits for its client from now. When it `ends`
  // the connection, the client's end of it is no longer watched.
  void answer_waits(MHD_Connection* connection, bool ends);
  // The answer of a handed connection has been queued (in the library's call after its resume).
  void answer_queued(MHD_Connection* connection);
  static void end_body(Request& request, bool complete);
  void between_phases(Request& request);
  bool host_allowed(std::string_view host) const;

  Scheduler& scheduler_;
  HandlerChain chain_;
  UploadHooks upload_;
  std::function<void(Request&)> request_end_;
  std::function<bool(const Request&)> lock_free_;
  ServerSettings settings_;
  // The library's event loops, one thread each (polling.cpp); connections go to them in turn.
  std::vector<std::unique_ptr<Poller>> pollers_;
  size_t next_poller_ = 0;  // the accept thread's
  void poll_loop(Poller& poller);
  // Hands an accepted connection to the next loop, which adds it to the library.
  void hand_over(int fd, const sockaddr_storage& peer, unsigned length);
  // The loop that holds a connection (nullptr: none of ours).
  Poller* poller_of(MHD_Connection* connection) const;
  static void wake(Poller& poller);
  // Stops the loops and their daemons (every connection is closed).
  void stop_pollers();
  unsigned port_ = 0;
  std::vector<std::string> allowed_hosts_;
  PageLock serial_;  // the page lock (serial.h)
  int listen_fd_ = -1;
  int accept_stop_[2] = {-1, -1};
  std::thread accept_thread_;
  // Told by the library's threads when a connection has closed while accepted ones wait for room.
  int room_fd_ = -1;
  // Out of descriptors, a waiting connection is still taken and closed: by a thread with a
  // descriptor table of its own, asked through a socket pair (its end here).
  int shed_fd_ = -1;
  std::thread shed_thread_;
  void shed_loop(int end, std::promise<bool>& own_table);
  // Has the shedding thread close the newcomers waiting; how many it closed.
  unsigned shed_newcomers();

  // Requests waiting for a handler thread.
  std::mutex work_lock_;
  std::condition_variable work_ready_;
  std::deque<Request*> work_;
  // Whole requests held back while their connections' answers before them wait for clients that
  // do not take them yet (a pipelining slow reader): handed over once the client takes them, and
  // answered without being carried out once they have waited the inactivity time-out. Looked at
  // by the deadline thread every few milliseconds while any wait; the time of its next look.
  std::vector<Request*> parked_;
  int64_t look_at_parked(int64_t now_ms);
  bool stopping_ = false;
  std::vector<std::thread> handlers_;
  unsigned idle_handlers_ = 0;     // waiting for work
  unsigned waiting_handlers_ = 0;  // waiting outside the pages (WaitingOutside)
  unsigned handler_target_ = 0, handler_cap_ = 0;
  friend class WaitingOutside;
  // Starts one more handler thread when queued work would otherwise wait for a waiting one;
  // called with work_lock_ held.
  void add_handler_if_needed();

  // Open connections and their deadlines (room.h); a connection past its deadline is shut down
  // (the library then closes it as one the client ended), and so is the one that makes room for a
  // new connection at the limit.
  // The client of a request whose body has not all arrived has ended its side of the connection.
  static bool body_cut_off(const Deadline& deadline);
  // While more connections are open than the limit, closes one for room (see room.h), never
  // `keep`. Called with the whole lock held.
  void make_room(MHD_Connection* keep);
  // Past the room, closes for it only connections gone idle since it was last made: what else is
  // open was let in or kept then (a newcomer whose request has not come yet among them). Called
  // with the whole lock held.
  void room_of_idle();
  // How many of `wanted` newcomers the accept thread may hand over now, in their order, with room
  // made for them (then counted as handed); when fewer, the rest wait, and room_wanted_ is set.
  // Called with the whole lock held. A newcomer taken at once may pass the room while nothing can
  // be closed for it; one of the line only within a few beyond it, and those closing for room
  // count against these. Where a request of the line would be turned away otherwise, up to
  // closing_cap_ closed for room may wait for the library to let them go (else a few).
  enum class RoomFor { kNewcomer,
                       kLine,
                       kLineInsteadOfTurningAway };
  unsigned take_room(unsigned wanted, RoomFor asker);
  // A piece of the request's body has arrived (for an upload, its deadline moves on).
  void body_arrived(const Request& request, size_t size);
  unsigned open_connections_ = 0;  // not shut down
  unsigned connection_limit_ = 0;
  unsigned connection_slack_ = 0;
  // Connections handed to the library and not yet closed by it. Never more than hand_cap_, which
  // stays below what each of its threads takes, so that the library never refuses one.
  unsigned handed_ = 0;
  unsigned hand_cap_ = 0;
  // Connections closed for room that the library may not have let go yet while the room is
  // full and a request waiting would be turned away: 64 where the descriptors have room for
  // them beyond hand_cap_, else 32, as at any other time.
  unsigned closing_cap_ = 0;
  bool room_wanted_ = false;  // the accept thread waits for a connection to close
  // The deadline lock, in two levels. A request's steps on its loop's thread change only its own
  // connection's entry, under its loop's lock (Poller::steps, see steps_lock), so that the two
  // loops' steps never pass a lock's line between them; what looks at or changes more than one
  // connection's entry (the room, the deadline thread, a connection's start and end, the counts
  // above) takes the whole lock: every loop's, in their order, and then the stray one (whole_).
  SpinningMutex stray_steps_;  // the steps of a connection of no loop of ours (none is)
  struct WholeLock {
    Server& server;
    void lock();
    void unlock();
  };
  WholeLock whole_{*this};
  SpinningMutex& steps_lock(MHD_Connection* connection);
  // After a step that found more open than the limit: the room still owed, made under the whole
  // lock (a step holds only its loop's).
  void room_owed();
  int deadline_events_ = -1;   // epoll: every connection's end of its client's side, and the wake
  int deadline_wake_fd_ = -1;  // eventfd that wakes the deadline thread
  // Half-closed connections whose latest answer has ended, for the deadline thread to look at
  // alone (told through ended_wake_fd_).
  std::mutex ended_lock_;
  std::vector<MHD_Connection*> ended_looks_;
  int ended_wake_fd_ = -1;
  std::unordered_map<MHD_Connection*, Deadline> deadlines_;
  bool deadline_stop_ = false;
  // When the deadline thread wakes next (ms of the steady clock): set by that thread under the
  // whole lock, lowered by any step (deadline_moved).
  std::atomic<int64_t> deadline_sleeping_;
  void deadline_moved(int64_t due_ms);
  // Whether a connection going idle has its socket asked what it holds (taken_idle, unread):
  // only the room needs it, at the limit, so from half the limit on (until a quarter), and
  // then asked of every idle connection at once (ask_idle_sockets). Below it an answer makes
  // no system call beyond the library's. Set under the whole lock, cleared under a step's.
  std::atomic<bool> idle_watch_{false};
  void ask_idle_sockets();
  int64_t deadline_ms_ = 0;
  std::thread deadline_thread_;
};

}  // namespace httpkit
