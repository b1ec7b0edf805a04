// What the web-server kit's parts share inside the kit: a few helpers, the step of an upload on
// a polling thread, the library's callbacks and the library's event loops (one per polling
// thread). Not part of the kit's interface.
#pragma once

#include <microhttpd.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <cstdarg>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "httpkit/serial.h"
#include "httpkit/server.h"
#include "platform/trace.h"

namespace httpkit {
namespace detail {

platform::TraceChannel channel();

constexpr size_t kPieceSize = 2048;
// Descriptors kept free for the program's own files (database, logs, spool, static files), and
// connections accepted while the room is full that wait for it.
constexpr unsigned kOwnFiles = 64;
constexpr size_t kWaitingForRoom = 32;
// While the room is passed it is looked at again this often (milliseconds).
constexpr int64_t kRoomLookAgain = 100;
// A request held back behind its connection's unread answers is looked at again this often
// (milliseconds).
constexpr int64_t kParkedLook = 10;
// The pace an upload's body must keep: its deadline grows by a second for every so many bytes.
constexpr uint64_t kUploadRate = 16 * 1024;

std::string lower(std::string text);
bool contains_nul(const char* data, size_t size);
int64_t now_ms();
int64_t now_us();
// Bytes of an answer still in the socket's queue, not yet sent to the client.
int unsent(int fd);
// Bytes of an answer its client leaves unread: those unsent while more wait than the client's
// window takes (0 while it takes them).
int left_unread(int fd);
// Bytes the server has taken from the socket's receive queue so far, its client's end not counted
// (0 when unknown).
uint64_t taken(int fd);
// What a connection's socket holds when it goes idle after an answer, in two calls: the bytes
// the server has taken so far (as taken()) and the microseconds since the client's latest byte
// arrived (as quiet_us()).
struct IdleSocket {
  uint64_t taken = 0;
  int64_t quiet_us = 0;
};
IdleSocket idle_socket(int fd);
// Microseconds since the client's latest byte arrived (very many when unknown).
int64_t quiet_us(int fd);
// Whether the text holds a space or a tab (a loop: find_first_of looks each byte up in its set
// with a call of its own).
inline bool has_blank(std::string_view text) {
  for (const char c : text)
    if (c == ' ' || c == '\t') return true;
  return false;
}
// Whether a comma-separated list of tokens (a Connection field's value) holds `token`, in any case.
bool has_token(std::string_view list, const char* token);
// Whether the library read the request's head line by line as it was sent: every line ended by
// CR LF, none folded onto the one before (request.cpp).
bool head_lines_as_sent(MHD_Connection* connection, const char* method, const char* version);
// A target in absolute form for plain HTTP ("http://" in any case, an authority, then a path or
// query or nothing): true, with the authority and the target in origin form ("/" for no path).
bool split_absolute_target(const std::string& target, std::string* authority, std::string* origin);

}  // namespace detail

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

// The library's callbacks, with its exact signatures, forwarding to the server (phases.cpp).
struct ServerGlue {
  static void* on_uri(void* cls, const char* uri, MHD_Connection* connection);
  static MHD_Result on_access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                              const char* version, const char* upload_data, size_t* upload_data_size,
                              void** con_cls);
  static MHD_Result on_post(void* cls, MHD_ValueKind kind, const char* key, const char* filename,
                            const char* content_type, const char* transfer_encoding, const char* data,
                            uint64_t off, size_t size);
  static void on_completed(void* cls, MHD_Connection* connection, void** con_cls, MHD_RequestTerminationCode toe);
  static void on_connection(void* cls, MHD_Connection* connection, void** socket_context,
                            MHD_ConnectionNotificationCode code);
  static void on_log(void* cls, const char* format, va_list args);
};

// One of the library's event loops: a daemon of its own in the library's epoll mode, run by a
// thread of the kit that waits on the daemon's epoll set and then lets the library do what is
// ready without blocking (polling.cpp). The library's own threads block a second time inside
// that step whenever one wait returns exactly its batch of events (128), and then sleep with
// those requests unread until some other event or the inactivity time-out; a loop of the kit
// never blocks inside the library. Connections are handed to it through `incoming`, and added
// to the library by its own thread.
struct Poller {
  struct Handed {
    int fd;
    sockaddr_storage peer;
    socklen_t length;
  };
  MHD_Daemon* daemon = nullptr;
  int wake_fd = -1;  // eventfd: a connection handed over, a request resumed, the stop
  // The loop's wait: an epoll set holding the daemon's set and wake_fd (each told by its
  // descriptor), whose registrations stay, where a poll() of the two would set up and take down a
  // wait each time.
  int waits = -1;
  std::mutex lock;
  std::vector<Handed> incoming;  // under lock
  bool stop = false;             // under lock
  // The steps of its connections' requests change their deadline entries under this lock (see
  // Server::whole_).
  SpinningMutex steps;
  // How often the loop has begun a wait with nothing left for the library to do (it said so by
  // its time-out): counted before each such wait, by the loop's thread only (see Deadline).
  std::atomic<uint64_t> rests{0};
  std::thread thread;
};

namespace detail {
// The loop whose thread calls (null on any other thread): the library calls a loop's thread back
// for its own connections only.
extern thread_local Poller* t_loop;
}  // namespace detail

}  // namespace httpkit
