// The connection manager as a per-user process: frvsignond serves the connections of one user
// on a UNIX-domain socket in $XDG_RUNTIME_DIR/frvsignon (folder 0700, socket 0600, each peer's
// uid checked), so that every program of that user shares one logon per system. The client side
// (the module frvsignon2) starts the process on the first call that makes a connection and
// forwards every call to it.
//
// Wire: frames of a 32-bit length (host order) and a body. A request body is the operation, the
// connection handle and the operation's fields; a reply body is the HRESULT, the error
// description (empty without one) and the operation's results. The first request on a channel is
// the greeting (Op::Hello): client and manager tell each other their protocol, so that a program
// and a manager of different builds (the manager of the build before still runs after an update,
// as all programs of the user share it) never read each other's records by a layout they do not
// share.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "signon/connections.h"
#include "signon/interfaces.h"

namespace signon {

enum class Op : uint32_t {
  GetConnection = 1,  // descriptor (version in the handle word) -> handle
  Release,            // handle
  Login2,             // password, login name (empty strings; a flag says a record was given)
  Logout,             // options -> options
  SessionCount,       // -> count
  Descriptor,         // -> descriptor (version 1)
  Details2,           // -> details2
  State,              // -> state
  AddLogoutOptions,   // options
  Reset,
  Credentials,  // user size, password size -> user, password
  Enumerate,    // -> handles
  LogoffAll,    // id, options -> options
  // The client gave up its last logon: a dial for it ends.
  Cancel,
  // The greeting, first on every channel (handle 0): the client's protocol -> the manager's. A
  // manager from before the greeting answers it E_INVALIDARG without a text (no handle 0).
  Hello,
};

// What a client and a manager must share: the protocol's version (raised with every change of an
// operation's fields) and the sizes of the records that cross whole.
struct Protocol {
  uint32_t version = 0;
  uint32_t descriptor = 0;  // sizeof ConnectionDescriptor
  uint32_t state = 0;       // sizeof ConnectionState
  uint32_t details = 0;     // sizeof ConnectionDetails2
  bool operator==(const Protocol&) const = default;
};
// 1 was the protocol before the greeting.
constexpr uint32_t kProtocolVersion = 2;
// This build's protocol.
Protocol OwnProtocol();

// A growing message, and a reader over one; reading past the end throws std::out_of_range.
class Message {
 public:
  void put_u32(uint32_t v);
  void put_bytes(const void* p, size_t n);
  void put_text(const std::string& s);
  uint32_t u32();
  void get_bytes(void* p, size_t n);
  std::string text();
  std::vector<uint8_t>& data() { return data_; }
  size_t left() const { return data_.size() - pos_; }
  // Overwrites the body with zeros (it may have held a password).
  void wipe();
  ~Message() { wipe(); }

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};

// Sends one frame; reads one frame (false on a closed or failed socket, or a frame over 64 KiB).
bool SendFrame(int fd, Message& m);
bool ReceiveFrame(int fd, Message& m);
// Reads one frame, waiting for its first byte without limit; from then on the whole frame must
// arrive within `frame_ms` on `clock` (false when it does not).
bool ReceiveFrameWithin(int fd, Message& m, AliveClock& clock, int frame_ms);

// The greeting's fields; false when the message is too short.
void PutProtocol(Message& m, const Protocol& p);
bool ReadProtocol(Message& m, Protocol& p);
// Why a program and the manager running cannot talk, in the process's language.
std::string ProtocolMismatchText(const Protocol& manager, const Protocol& program);

// $XDG_RUNTIME_DIR/frvsignon, where that folder and every folder above it belong to the user or
// to root and none lets another account change what it holds (a folder of the user's own with
// mode 0700, as a login session makes it); another account's, one below another account's or
// reached through its link, and one written by others (1777, or 0777 of the user's own) are
// refused, nothing made there. Where XDG_RUNTIME_DIR is not set (a root shell without a login
// session, a container, a reset environment), the user's own runtime-<user> folder in the
// temporary folder ($TMPDIR, else /tmp) stands in for it, as the platform's tools fall back: made
// 0700, and refused when it is not the user's alone. `make`: frvsignon (or the stand-in) is made
// where missing; without, nothing is made (to look for a manager that runs). Empty when the
// folder cannot be used; `problem` then says why, in the process's language, and what to set.
std::string SignonFolder(std::string* problem = nullptr, bool make = true);

// Whether a peer with these credentials may use the manager of the user `owner`.
bool PeerAllowed(const ucred& peer, uid_t owner);
// The peer credentials of a connected UNIX socket and the same test.
bool PeerAllowed(int fd, uid_t owner);

struct DaemonOptions {
  std::string folder;      // where the socket and the lock live
  int idle_ms = 5000;      // the process ends this long after its last client and connection went
  int frame_ms = 5000;     // a started frame must arrive whole within this time, else the client goes
  ManagerOptions manager;  // the connections' clock and events
  std::function<void()> ready;  // called once the socket takes clients
  // The process's own manager: SIGTERM, SIGINT and SIGHUP end it with its socket removed.
  bool end_on_signals = false;
};

// Runs the manager's loop until it has been idle for the idle time, or, once its folder or socket
// was moved, removed or replaced (said as an error event), until its clients have gone. Returns 0, or 1 when the
// folder or socket could not be made, 2 when another manager of this user already runs.
int RunDaemon(const DaemonOptions& options);

// The client: a connection manager (IConnectionManager3) whose calls go to the user's
// frvsignond, started from `daemon_path` when it does not run by the first call that makes a
// connection. EnumConnections and LogoffAll start none: with no manager running there is no
// connection, so they answer an empty enumeration and S_FALSE (none logged off). A folder that
// is not the user's own with mode 0700, or a manager of another user on the socket, is refused
// with a message and an error event before anything is sent (E_ACCESSDENIED).
HRESULT CreateRemoteManager(const std::string& daemon_path, REFIID riid, void** ppv);

// What the client reads of the manager and where its refusals go; tests fake them.
struct ClientChecks {
  std::function<bool(int fd, ucred& peer)> peer_credentials;  // null: SO_PEERCRED
  EventSink events;                                            // null: the event logger of the process
};
void SetClientChecks(ClientChecks checks);

}  // namespace signon
