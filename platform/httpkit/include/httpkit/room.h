// The room at the connection limit: which held connection is closed for a newcomer. Its logic
// stands alone, driven by the server under its deadline lock and by tests with sockets of their
// own making.
#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_map>

struct MHD_Connection;

namespace httpkit {

// A held connection: its socket, its whole-request deadline and what it is doing, as the room
// and the deadline thread see it.
struct Deadline {
  int fd = -1;
  int64_t due_ms = 0;  // 0: none
  bool shut = false;
  bool answering = false;      // handed to a handler or sending its answer
  bool handed = false;         // in a handler's hands: never closed for room
  bool whole = false;          // its request has arrived whole: never closed for room until answered
  bool in_request = false;     // a request line has arrived and its answer is not sent yet
  bool answered = false;       // an answer of it has ended (so it is not a newcomer)
  int64_t half_closed_ms = 0;  // when its client was seen to end its side (0: not seen)
  bool watched = false;        // the deadline thread learns when its client ends its side
  int64_t since_us = 0;        // idle since (between requests), the request's start, or its answer's
  uint64_t taken_idle = 0;     // bytes the server had taken from its socket when it went idle
  bool idle_known = true;      // taken_idle and unread were asked of its socket (see the server)
  bool line_pending = false;   // its next request has come (as the room saw), its line not read yet
  // The request's body: when its first and its latest piece arrived, and how much has.
  int64_t body_since_us = 0, body_latest_us = 0;
  uint64_t body_bytes = 0, body_expected = 0;  // expected: its Content-Length (0: unknown)
  bool upload = false;                         // the body is an upload's
  // Its loop's count of the waits it began with nothing left to do (null: none known), and that
  // count at the connection's latest step: the library has had all it read of the connection in
  // hand since, when the count has moved on.
  const std::atomic<uint64_t>* loop_rests = nullptr;
  uint64_t rests_at_step = 0;
  // The bytes of its requests the library has ended (heads and bodies), while each was counted:
  // what it has read beyond them it holds, a request begun or several read in one.
  uint64_t ended_bytes = 0;
  bool ended_known = true;
};

// What the room asks of a connection's socket, and how it closes one.
class RoomSockets {
 public:
  virtual ~RoomSockets() = default;
  // Bytes of an answer its client leaves unread in the socket's queue (0 while it takes them).
  virtual int unsent(int fd) = 0;
  // Bytes the client has sent that the server has not read yet (0 when unknown).
  virtual int unread(int fd) = 0;
  // Bytes the server has taken from the socket so far, read or waiting to be read (0 when
  // unknown).
  virtual uint64_t taken(int fd) = 0;
  // Microseconds since the client's latest byte arrived (very many when unknown).
  virtual int64_t quiet_us(int fd) = 0;
  // Ends the connection (the library then sees its end and closes it); `reset` drops what it
  // still holds unsent.
  virtual void close(int fd, bool reset) = 0;
  // Whether the client has ended its side (as far as the socket tells now).
  virtual bool ended(int /*fd*/) { return true; }
};

// The room's bounds: at most `limit` connections open, and past it by at most `slack` while the
// only ones that could go are requests in a handler's hands or bodies arriving steadily.
struct RoomBounds {
  unsigned limit = 0;
  unsigned slack = 0;
};

// While more than bounds.limit connections are `open`, closes one of `held` for room, never
// `keep` nor a connection that holds work: a request begun (its bytes waiting in the socket or
// taken from it beyond the requests ended), whole, in a handler's hands, or an answer not all sent
// (sockets.unsent). Only these go: the one idle longest between requests, else the newcomer
// waiting longest that has sent nothing. With none of them, nothing goes (the accept thread turns
// the next newcomer away unread). Returns how many it closed.
unsigned make_room(std::unordered_map<MHD_Connection*, Deadline>& held, unsigned& open, RoomBounds bounds,
                   MHD_Connection* keep, RoomSockets& sockets);

// A connection whose client has been seen to end its side (at deadline.half_closed_ms) is kept
// while its request is whole, answered or a body the library ends itself (an upload's, a form's
// of known length all arrived). Between requests, with nothing waiting in its socket and nothing
// held by the library beyond its ended requests, it is closed at once. Else it is looked at again
// later while the grace for the library to read what came before the end runs, bytes wait unread
// in its socket, or the library holds bytes of it beyond its ended requests (sockets.taken) and
// its loop has not yet rested since the connection's latest step (the library may still hold
// whole requests read with the one before, pipelined); else closed (kNotEnded when the socket no
// longer says its client ended it: the notice was another's). `now_ms` is the steady clock's time.
constexpr int64_t kHalfClosedGrace = 200;
enum class HalfClosed { kKeep,
                        kLater,
                        kNotEnded,
                        kClose };
HalfClosed half_closed(const Deadline& deadline, int64_t now_ms, RoomSockets& sockets);

}  // namespace httpkit
