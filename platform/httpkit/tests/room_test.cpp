// The room at the connection limit, driven alone with sockets of the test's making: its bounds
// at their edges, what holds work, and generated sequences of connections arriving (one at a time
// and in bursts), sending requests and bodies (also several whole requests in one write), handed
// over, answered (their answers read, or left unsent by slow readers), idle, ending their sides,
// closing, the library's loop resting and the clock moving, checked after every step against what
// the README promises: no connection holding work is ever closed for room.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "httpkit/room.h"

namespace {

using httpkit::Deadline;
using httpkit::RoomBounds;

MHD_Connection* key_of(int id) { return reinterpret_cast<MHD_Connection*>(static_cast<uintptr_t>(id) * 16); }

// Sockets whose queues the test sets; a closed one is remembered.
class FakeSockets : public httpkit::RoomSockets {
 public:
  int unsent(int fd) override { return unsent_[fd]; }
  int unread(int fd) override { return unread_[fd]; }
  uint64_t taken(int fd) override { return taken_[fd]; }
  int64_t quiet_us(int fd) override { return latest_.count(fd) ? *now - latest_[fd] : int64_t(1) << 50; }
  void close(int fd, bool reset) override { closed_[fd] = reset; }
  std::map<int, int> unsent_, unread_;
  std::map<int, uint64_t> taken_;
  std::map<int, int64_t> latest_;  // when its client's latest byte came
  const int64_t* now = nullptr;
  std::map<int, bool> closed_;  // fd: reset
};

// A room of `limit` whose connections are all idle after an answer each, one a millisecond.
struct IdleRoom {
  explicit IdleRoom(unsigned open_count) {
    for (unsigned i = 1; i <= open_count; ++i) {
      Deadline& d = held[key_of(static_cast<int>(i))];
      d.fd = static_cast<int>(i);
      d.since_us = i * 1000;
      d.answered = true;
    }
    open = open_count;
  }
  std::unordered_map<MHD_Connection*, Deadline> held;
  unsigned open = 0;
  FakeSockets sockets;
};

TEST(Room, ItsBoundHoldsExactlyAtTheLimit) {
  // Connections open against a limit of 4 (slack 2), the newest kept: how many go, and which.
  // The last closes more than one look over the connections keeps of a kind.
  struct Case {
    unsigned open;
    unsigned closed;
  } cases[] = {{3, 0}, {4, 0}, {5, 1}, {7, 3}, {40, 36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.open) + " open");
    IdleRoom room(c.open);
    const unsigned closed =
        httpkit::make_room(room.held, room.open, RoomBounds{4, 2}, key_of(static_cast<int>(c.open)), room.sockets);
    EXPECT_EQ(closed, c.closed);
    EXPECT_EQ(room.open, c.open - c.closed);
    // The ones idle longest went, and never the newcomer.
    for (unsigned fd = 1; fd <= c.open; ++fd) EXPECT_EQ(room.sockets.closed_.count(static_cast<int>(fd)), fd <= c.closed ? 1u : 0u) << fd;
  }
}

TEST(Room, AConnectionHoldingWorkNeverGoesAndNewcomersGoAfterTheIdle) {
  // Three connections at a limit of 2: the first holds work as each case makes it (or is idle, or
  // a newcomer that has sent nothing), the second is a newcomer that has sent nothing, the third
  // the newcomer kept. Which one goes.
  struct Case {
    const char* what;
    void (*make)(Deadline&, FakeSockets&);
    int goes;  // fd
  } cases[] = {
      {"idle after an answer", [](Deadline&, FakeSockets&) {}, 1},
      {"a newcomer that has sent nothing", [](Deadline& d, FakeSockets& s) { d.answered = false, d.ended_bytes = 0, s.taken_[1] = 0; }, 1},
      {"a request's head arriving", [](Deadline& d, FakeSockets&) { d.in_request = true; }, 2},
      {"a body arriving", [](Deadline& d, FakeSockets&) { d.in_request = true, d.body_since_us = 1; }, 2},
      {"whole", [](Deadline& d, FakeSockets&) { d.in_request = d.whole = true; }, 2},
      {"in a handler's hands", [](Deadline& d, FakeSockets&) { d.in_request = d.whole = d.handed = d.answering = true; }, 2},
      {"its answer queued", [](Deadline& d, FakeSockets&) { d.in_request = d.answering = true; }, 2},
      {"its answer ended, bytes of it not yet sent", [](Deadline&, FakeSockets& s) { s.unsent_[1] = 3; }, 2},
      {"its next request waiting in the socket", [](Deadline&, FakeSockets& s) { s.unread_[1] = 40; }, 2},
      {"its next request taken by the library, not begun", [](Deadline& d, FakeSockets& s) { s.taken_[1] = d.ended_bytes + 40; }, 2},
      {"a newcomer whose request was taken", [](Deadline& d, FakeSockets& s) { d.answered = false, d.ended_bytes = 0, s.taken_[1] = 40; }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unordered_map<MHD_Connection*, Deadline> held;
    FakeSockets sockets;
    for (int fd = 1; fd <= 3; ++fd) {
      Deadline& d = held[key_of(fd)];
      d.fd = fd;
      d.since_us = fd * 1000;
      sockets.taken_[fd] = 0;
    }
    held[key_of(1)].ended_bytes = sockets.taken_[1] = 100;
    held[key_of(1)].answered = true;
    c.make(held[key_of(1)], sockets);
    unsigned open = 3;
    EXPECT_EQ(httpkit::make_room(held, open, RoomBounds{2, 2}, key_of(3), sockets), 1u);
    ASSERT_EQ(sockets.closed_.size(), 1u);
    EXPECT_EQ(sockets.closed_.begin()->first, c.goes);
    EXPECT_FALSE(sockets.closed_.begin()->second) << "reset";
  }
}

TEST(Room, WithEveryConnectionHoldingWorkNoneGoes) {
  IdleRoom room(6);
  for (auto& [key, d] : room.held) d.in_request = d.whole = true;
  EXPECT_EQ(httpkit::make_room(room.held, room.open, RoomBounds{4, 2}, nullptr, room.sockets), 0u);
  EXPECT_EQ(room.open, 6u);
  EXPECT_TRUE(room.sockets.closed_.empty());
}

// ---- Generated sequences.

// What a connection is doing, as its client and the server have brought it there.
enum class Phase { kIdle,
                   kHead,
                   kBody,
                   kHanded,
                   kAnswering };

struct Connection {
  int id = 0;
  Phase phase = Phase::kIdle;
  int64_t since_us = 0;  // idle since, its request's start, its hand-over or its answer's
  bool answered_once = false;
  int unsent = 0;           // bytes of its answer its client has not taken
  int pending = 0;          // bytes of its next request the server has not read yet
  bool taken = false;       // the server has taken them from the socket, their request line not read yet
  int64_t latest_us = 0;    // when its client's latest byte came
  bool to_handler = false;  // its whole request went to a handler thread
  int64_t body_first_us = 0, body_last_us = 0;
  uint64_t body_bytes = 0;
  bool shut = false;  // closed for room; the library has not let it go yet
  int64_t half_closed_us = 0;  // when its client ended its side (0: not)
  int buffered = 0;            // whole requests the library read with an earlier one of the same write, not begun
};

// The README's order of the ones that may go: the one idle longest between requests, then the
// newcomer waiting longest that has sent nothing. Any other holds work.
enum Rank { kIdle,
            kNewcomer,
            kRanks };

// Whether a request of the connection has begun to take effect and is not answered yet: whole
// (answered on the loop's thread or in a handler's hands) or its answer being sent.
bool begun(const Connection& c) { return c.phase == Phase::kHanded || c.phase == Phase::kAnswering; }

// Whether it holds work: a request begun (its bytes waiting or taken, or whole requests of one
// write still held), in a handler's hands, or an answer not all sent.
bool holds_work(const Connection& c) {
  return c.phase != Phase::kIdle || c.unsent > 0 || c.pending > 0 || c.taken || c.buffered > 0;
}

int rank_of(const Connection& c) {
  if (holds_work(c)) return -1;
  return c.answered_once ? kIdle : kNewcomer;
}

enum class Step { kConnect,
                  kRequest,
                  kPipeline,
                  kRest,
                  kBodyPiece,
                  kNextRequestWaits,
                  kTake,
                  kHand,
                  kAnswer,
                  kTaken,
                  kIdle,
                  kClose,
                  kGone,
                  kClock,
                  kHalfClose,
                  kBurst,
                  kLine };

struct Command {
  Step step;
  int which;  // a connection, by its place among those open
  int amount;
};

std::ostream& operator<<(std::ostream& os, const Command& c) {
  static const char* const names[] = {"connect", "request", "pipelined requests", "loop rests", "body piece", "next request waits", "take", "hand over", "answer",
                                      "answer taken", "idle", "close", "gone", "clock", "half-close", "burst", "line"};
  return os << names[static_cast<int>(c.step)] << "(" << c.which << ", " << c.amount << ")";
}

// Drives the room as the server does, with a model of the connections beside it.
class Driven {
 public:
  Driven(unsigned limit, unsigned slack) : bounds_{limit, slack} { sockets_.now = &now_; }
  Driven(const Driven&) = delete;
  Driven& operator=(const Driven&) = delete;

  // Applies a step; returns what broke a promise, or "".
  std::string apply(const Command& c) {
    if (c.step == Step::kClock) {
      now_ += int64_t(c.amount) * c.amount * 2000;  // up to 12.8 s, a third of the steps below a second
      const std::string broke = ends_looked_at();
      // Past the room, the deadline thread looks again: what the time made closable goes now,
      // several at once.
      return broke.empty() && open_ > bounds_.limit ? make_room(nullptr, "the deadline thread's look") : broke;
    }
    if (c.step == Step::kHalfClose) return half_close(c.which, c.amount);
    if (c.step == Step::kRest) {
      // The library takes the next request of every connection it holds one of whole before its
      // loop rests.
      for (Connection& k : model_)
        if (!k.shut && k.phase == Phase::kIdle && k.buffered > 0) {
          --k.buffered;
          begin_request(k);
          hand(k, k.buffered % 2);
        }
      rests_.fetch_add(1);
      return ends_looked_at();
    }
    if (c.step == Step::kConnect) return connect();
    if (c.step == Step::kBurst) return burst(c);
    if (c.step == Step::kLine) return line(c.amount);
    std::vector<Connection*> live;
    for (Connection& k : model_)
      if (!k.shut) live.push_back(&k);
    if (c.step == Step::kGone) {
      // The library lets a connection closed for room go.
      auto shut = std::find_if(model_.begin(), model_.end(), [](const Connection& k) { return k.shut; });
      if (shut != model_.end()) forget(shut->id);
      return "";
    }
    if (live.empty()) return "";
    Connection& k = *live[static_cast<size_t>(c.which) % live.size()];
    Deadline& d = held_[key_of(k.id)];
    // A step of the library on the connection: its loop has not rested since.
    if (c.step != Step::kNextRequestWaits && c.step != Step::kTaken && c.step != Step::kClose)
      d.rests_at_step = rests_.load();
    switch (c.step) {
      case Step::kRequest:  // a request's head begins to arrive (the server reads what came)
        if (k.phase != Phase::kIdle) return "";
        if (k.buffered > 0) {  // the library goes on with the next it holds whole
          --k.buffered;
          begin_request(k);
          hand(k, c.amount % 2);
          return "";
        }
        sockets_.taken_[k.id] += static_cast<uint64_t>(k.pending);
        sockets_.latest_[k.id] = now_;
        begin_request(k);
        return "";
      case Step::kPipeline: return pipeline(k, c.amount);
      case Step::kBodyPiece:
        if (k.phase != Phase::kHead && k.phase != Phase::kBody) return "";
        k.phase = Phase::kBody;
        if (!k.body_first_us) k.body_first_us = d.body_since_us = now_;
        k.body_last_us = d.body_latest_us = sockets_.latest_[k.id] = now_;
        k.body_bytes += uint64_t(c.amount) * 8192;
        d.body_bytes = k.body_bytes;
        return "";
      case Step::kTake:  // the server takes an idle one's next request (or a newcomer's first) from its socket
        if (k.phase != Phase::kIdle || k.pending == 0) return "";
        sockets_.taken_[k.id] += static_cast<uint64_t>(k.pending);
        k.pending = sockets_.unread_[k.id] = 0;
        k.taken = true;
        return "";
      case Step::kNextRequestWaits:  // bytes in the socket the server has not read yet
        if (k.phase != Phase::kIdle && k.phase != Phase::kHead && k.phase != Phase::kBody) return "";
        k.pending = sockets_.unread_[k.id] = 1 + c.amount;
        k.latest_us = sockets_.latest_[k.id] = now_;
        return "";
      case Step::kHand:  // a request is whole: answered on the loop's thread, or handed to a handler thread
        if (k.phase != Phase::kHead && k.phase != Phase::kBody) return "";
        hand(k, c.amount % 2);
        return "";
      case Step::kAnswer: {  // its answer is queued; its client takes it or not
        if (k.phase != Phase::kHead && k.phase != Phase::kBody && k.phase != Phase::kHanded) return "";
        const bool was_handed = k.phase == Phase::kHanded;
        k.phase = Phase::kAnswering;
        k.unsent = sockets_.unsent_[k.id] = c.amount % 3;  // bytes its client leaves unread
        if (!was_handed || !k.to_handler) k.since_us = now_;
        d.handed = false;
        if (!d.answering) d.since_us = now_;
        d.answering = true;
        return make_room(nullptr, "an answer queued");
      }
      case Step::kTaken:
        k.unsent = sockets_.unsent_[k.id] = 0;
        return "";
      case Step::kIdle:  // the answer's end: idle until the next request
        if (k.phase != Phase::kAnswering) return "";
        k.phase = Phase::kIdle;
        k.answered_once = true;
        k.since_us = now_;
        d.since_us = now_;
        d.answered = true;
        d.taken_idle = sockets_.taken_[k.id];
        // Its requests ended so far: all it took but those of its write the library still holds.
        if (k.buffered == 0) d.ended_bytes = sockets_.taken_[k.id];
        d.in_request = d.answering = d.handed = d.whole = d.line_pending = false;
        d.body_since_us = d.body_latest_us = 0;
        d.body_bytes = 0;
        k.body_first_us = k.body_last_us = 0;
        k.body_bytes = 0;
        return make_room(nullptr, "an answer's end");
      case Step::kClose:                           // its client closes it
        if (k.phase == Phase::kHanded) return "";  // answered first (the handler holds it)
        forget(k.id);
        return "";
      default: return "";
    }
  }

 private:
  // Its whole request is answered on the loop's thread or handed to a handler thread.
  void hand(Connection& k, bool to_handler) {
    Deadline& d = held_[key_of(k.id)];
    k.phase = Phase::kHanded;
    k.to_handler = to_handler;
    d.whole = true;
    if (k.to_handler) {
      k.since_us = now_;
      d.due_ms = 0;
      d.answering = d.handed = true;
      d.since_us = now_;
    }
  }

  // The library reads a request's line: of a request just come or one it held whole.
  void begin_request(Connection& k) {
    Deadline& d = held_[key_of(k.id)];
    k.phase = Phase::kHead;
    k.pending = 0;
    k.taken = false;
    sockets_.unread_[k.id] = 0;
    k.since_us = now_;
    k.body_first_us = k.body_last_us = 0;
    k.body_bytes = 0;
    d.in_request = true;
    d.line_pending = false;
    d.since_us = now_;
    d.body_since_us = d.body_latest_us = 0;
    d.body_bytes = 0;
    d.rests_at_step = rests_.load();
  }

  // Its client writes 2 to 5 whole requests at once, with an odd amount ending its side after
  // them; the server reads them all and begins the first.
  std::string pipeline(Connection& k, int amount) {
    Deadline& d = held_[key_of(k.id)];
    if (k.phase != Phase::kIdle || k.buffered > 0) return "";
    sockets_.taken_[k.id] += static_cast<uint64_t>(k.pending) + 400;
    sockets_.latest_[k.id] = now_;
    k.buffered = 1 + amount % 4;
    begin_request(k);
    hand(k, amount % 3 == 0);
    if (amount % 2 && !k.half_closed_us) {
      k.half_closed_us = now_;
      d.half_closed_ms = now_ / 1000;
    }
    return ends_looked_at();
  }

  // Several clients end their sides in the same instant: those whose places among the open ones
  // `mask` names (from `first` on), each a whole request, an answer, a request cut or an idle
  // connection; then the deadline thread looks at them.
  std::string half_close(int first, int mask) {
    std::vector<Connection*> live;
    for (Connection& k : model_)
      if (!k.shut) live.push_back(&k);
    for (size_t i = 0; i < live.size() && i < 7; ++i)
      if (mask & (1 << i)) {
        Connection& k = *live[(static_cast<size_t>(first) + i) % live.size()];
        if (k.half_closed_us) continue;
        k.half_closed_us = now_;
        held_[key_of(k.id)].half_closed_ms = now_ / 1000;
      }
    return ends_looked_at();
  }

  // The deadline thread's look at the connections whose clients ended their sides: a request the
  // server has whole, a request in a handler's hands or an answer is never closed for it, nor one
  // whose bytes still wait for the server; one whose request can no longer come whole is closed
  // once the grace for the library to read has passed.
  std::string ends_looked_at() {
    std::ostringstream broke;
    for (Connection& k : model_) {
      if (k.shut || !k.half_closed_us) continue;
      Deadline& d = held_[key_of(k.id)];
      const httpkit::HalfClosed verdict = httpkit::half_closed(d, now_ / 1000, sockets_);
      const bool kept = begun(k);
      const bool waiting = k.pending > 0;
      // Between requests with nothing held it goes at once, else after the grace.
      // (Its answer's bytes still queued go before the end: a shut-down sends them first.)
      const bool between = k.phase == Phase::kIdle && k.pending == 0 && !k.taken && k.buffered == 0 &&
                           sockets_.taken_[k.id] <= d.ended_bytes;
      const bool graced = !between && now_ / 1000 - k.half_closed_us / 1000 < httpkit::kHalfClosedGrace;
      // The library may still go on with bytes it holds of the connection until its loop rests.
      const bool going_on = rests_.load() <= d.rests_at_step && sockets_.taken_[k.id] > d.ended_bytes;
      if (verdict == httpkit::HalfClosed::kClose) {
        if (kept) broke << "a whole request or its answer closed at its client's end; ";
        if (k.buffered > 0) broke << "closed at its client's end with " << k.buffered << " whole requests unanswered; ";
        if (waiting) broke << "closed at its client's end with bytes still to read; ";
        if (graced) broke << "closed at its client's end within the grace; ";
        k.shut = true;  // as the deadline thread shuts it down
        d.shut = true;
        --open_;
      } else if (between) {
        broke << "a connection between requests, nothing held, left open at its client's end; ";
      } else if (!kept && !waiting && !graced && !going_on && k.buffered == 0) {
        broke << "a request cut by its client's end left open (phase " << static_cast<int>(k.phase) << "); ";
      }
    }
    return broke.str();
  }

  // One program connects several in the same instant, each a newcomer; with an odd `which` it
  // closes them all at once, as one that connects and closes as fast as it can does (the next
  // burst follows); with `which` 2 of 4 each writes whole requests at once and ends its side, as
  // a script does.
  std::string burst(const Command& c) {
    std::vector<int> ids;
    for (int i = 0; i < 2 + c.amount % 24; ++i) {
      ids.push_back(next_id_);
      const std::string broke = connect();
      if (!broke.empty()) return "in a burst: " + broke;
    }
    for (int id : ids) {
      auto k = std::find_if(model_.begin(), model_.end(), [id](const Connection& k) { return k.id == id; });
      if (k == model_.end()) continue;
      if (c.which % 2) {
        forget(id);
      } else if (c.which % 4 == 2 && !k->shut) {
        const std::string broke = pipeline(*k, c.amount + id);
        if (!broke.empty()) return "in a burst of pipelining clients: " + broke;
        if (k->half_closed_us && k->buffered > 0) reached_.insert(kPipelinedBurst);
      }
    }
    return "";
  }

  // Newcomers that waited in the accept thread's line (2 to 32) are handed over together once
  // room can be made: the room is made for all of them at once, before their loops take them in.
  std::string line(int amount) {
    const unsigned count = 2 + static_cast<unsigned>(amount) % 31;
    std::string broke = make_room(nullptr, "the accept thread's line", count);
    for (unsigned i = 0; i < count && broke.empty(); ++i) broke = connect();
    return broke.empty() ? "" : "the line: " + broke;
  }

  std::string connect() {
    Connection k;
    k.id = next_id_++;
    k.since_us = now_;
    model_.push_back(k);
    Deadline& d = held_[key_of(k.id)];
    d.fd = k.id;
    d.since_us = now_;
    d.loop_rests = &rests_;
    d.rests_at_step = rests_.load();
    ++open_;
    return make_room(key_of(k.id), "a newcomer");
  }

  void forget(int id) {
    auto at = std::find_if(model_.begin(), model_.end(), [id](const Connection& k) { return k.id == id; });
    if (!at->shut) --open_;
    model_.erase(at);
    held_.erase(key_of(id));
    sockets_.unsent_.erase(id);
    sockets_.unread_.erase(id);
    sockets_.taken_.erase(id);
    sockets_.latest_.erase(id);
  }

  // The room's work after an event, and the promises after it; `incoming` newcomers handed over
  // and not taken in by their loops yet count as open.
  std::string make_room(MHD_Connection* keep, const char* after, unsigned incoming = 0) {
    unsigned counted = open_ + incoming;
    const unsigned open_before = counted;
    // What may go, before the room looks.
    std::vector<const Connection*> candidates;
    for (const Connection& k : model_)
      if (!k.shut && key_of(k.id) != keep && rank_of(k) >= 0) candidates.push_back(&k);
    sockets_.closed_.clear();
    httpkit::make_room(held_, counted, bounds_, keep, sockets_);
    open_ = counted - incoming;
    std::ostringstream broke;
    std::vector<Connection*> victims;
    for (const auto& [fd, reset] : sockets_.closed_) {
      auto victim = std::find_if(model_.begin(), model_.end(), [fd = fd](const Connection& k) { return k.id == fd; });
      if (victim == model_.end() || victim->shut) return "a connection unknown to the room was closed";
      if (reset) broke << "a connection reset for room; ";
      victims.push_back(&*victim);
    }
    const auto closed_now = [&](const Connection* k) { return std::find(victims.begin(), victims.end(), k) != victims.end(); };
    unsigned closed = 0, of_rank[kRanks] = {};
    for (Connection* victim : victims) {
      if (key_of(victim->id) == keep) broke << "the newcomer was closed for room after " << after << "; ";
      const int rank = rank_of(*victim);
      if (rank < 0) {
        broke << "a connection holding work (phase " << static_cast<int>(victim->phase) << ", unsent " << victim->unsent
              << ", pending " << victim->pending << ", taken " << victim->taken << ", buffered " << victim->buffered
              << ") was closed for room after " << after << "; ";
        continue;
      }
      // The README's order: those closed come first in it, before every one left open, and of one
      // rank the one waiting longest.
      for (const Connection* other : candidates) {
        if (closed_now(other)) continue;
        const int other_rank = rank_of(*other);
        if (other_rank < rank) broke << "rank " << rank << " closed before rank " << other_rank << "; ";
        if (other_rank == rank && other->since_us < victim->since_us)
          broke << "not the one waiting longest of rank " << rank << "; ";
      }
      ++of_rank[rank];
      ++closed;
    }
    tally(of_rank, closed, incoming);
    for (Connection* victim : victims) victim->shut = true;
    if (open_before > bounds_.limit)
      for (const Connection& k : model_)
        if (!k.shut && k.unsent > 0) reached_.insert(kSlowReaderKept);
    // Nothing closed while there was room, and no more than the overflow.
    if (open_before <= bounds_.limit && closed > 0) broke << closed << " closed with room to spare; ";
    if (closed > (open_before > bounds_.limit ? open_before - bounds_.limit : 0)) broke << "more closed than the overflow; ";
    // Never more held than the room while one that may go is left.
    if (counted > bounds_.limit) {
      for (const Connection& k : model_) {
        if (k.shut || key_of(k.id) == keep) continue;
        if (rank_of(k) >= 0) broke << counted << " held past the room of " << bounds_.limit << " while rank " << rank_of(k) << " could go; ";
      }
    }
    unsigned live = 0;
    for (const Connection& k : model_) live += !k.shut;
    if (live != open_) broke << "the room counts " << open_ << " open, " << live << " are; ";
    return broke.str();
  }

  // What one call of the room closed, among the states reached.
  void tally(const unsigned (&of_rank)[kRanks], unsigned closed, unsigned incoming) {
    static const char* const kClosed[] = {"an idle connection closed", "a newcomer that had sent nothing closed"};
    for (int rank = kIdle; rank < kRanks; ++rank)
      if (of_rank[rank]) reached_.insert(kClosed[rank]);
    if (closed >= 2) reached_.insert(kSeveral);
    if (*std::max_element(std::begin(of_rank), std::end(of_rank)) > kWalkKeeps) reached_.insert(kSecondWalk);
    if (incoming && closed) reached_.insert(kLineRoom);
  }

 public:
  // States a case reached, by name.
  static constexpr const char* kSeveral = "several closed in one call";
  static constexpr const char* kSecondWalk = "the picker's second walk (more of one kind closed in one call than a walk keeps)";
  static constexpr const char* kLineRoom = "room made for the accept thread's line at once";
  static constexpr const char* kSlowReaderKept = "a slow reader's answer kept while room was made";
  static constexpr const char* kPipelinedBurst = "a burst of clients each writing whole requests at once and ending its side";
  const std::set<std::string>& reached() const { return reached_; }

 private:
  // How many of each kind the room's walk over the held connections keeps for one call.
  static constexpr unsigned kWalkKeeps = 17;
  std::set<std::string> reached_;
  RoomBounds bounds_;
  std::unordered_map<MHD_Connection*, Deadline> held_;
  unsigned open_ = 0;
  FakeSockets sockets_;
  std::vector<Connection> model_;
  int64_t now_ = 1'000'000'000;
  int next_id_ = 1;
  std::atomic<uint64_t> rests_{0};  // the library's loop's rests (see Deadline)
};

rc::Gen<Command> command() {
  return rc::gen::build<Command>(
      rc::gen::set(&Command::step, rc::gen::weightedElement<Step>({{4, Step::kConnect},
                                                                   {3, Step::kRequest},
                                                                   {2, Step::kPipeline},
                                                                   {2, Step::kRest},
                                                                   {2, Step::kBodyPiece},
                                                                   {2, Step::kNextRequestWaits},
                                                                   {2, Step::kTake},
                                                                   {2, Step::kHand},
                                                                   {2, Step::kAnswer},
                                                                   {1, Step::kTaken},
                                                                   {2, Step::kIdle},
                                                                   {1, Step::kClose},
                                                                   {1, Step::kGone},
                                                                   {2, Step::kClock},
                                                                   {1, Step::kHalfClose},
                                                                   {1, Step::kBurst},
                                                                   {1, Step::kLine}})),
      rc::gen::set(&Command::which, rc::gen::inRange(0, 16)), rc::gen::set(&Command::amount, rc::gen::inRange(0, 80)));
}

// Whatever connections come and do, the room holds no more than its limit (but for requests
// whole or being answered and bodies arriving steadily within the slack), takes every newcomer,
// closes for it in the README's order and never closes a request whose work has begun before its
// answer is sent; when several clients end their sides at once, also after several whole
// requests in one write and among bursts, every whole request is still answered and every
// request cut by the end is closed once the library has rested. Each passing case adds the
// states it reached to `reached`.
void keeps_its_promises(unsigned least, unsigned most, std::map<std::string, unsigned>& reached) {
  // Sequences of up to a few hundred steps from the first case on: a room of dozens fills and
  // changes its mix of kinds only over many.
  constexpr int kSteps = 300;
  const unsigned limit = *rc::gen::inRange(least, most);
  const unsigned slack = *rc::gen::inRange(1u, 4u);
  const auto commands = *rc::gen::resize(kSteps, rc::gen::container<std::vector<Command>>(command()));
  Driven room(limit, slack);
  for (size_t i = 0; i < commands.size(); ++i) {
    const std::string broke = room.apply(commands[i]);
    if (!broke.empty()) {
      std::ostringstream step;
      step << "step " << i << " " << commands[i] << ": " << broke;
      RC_FAIL(step.str());
    }
  }
  ++reached["cases"];
  for (const std::string& state : room.reached()) ++reached[state];
}

// Runs the property and prints the states its cases reached; each of `wanted` must be among them,
// or the generated sequences no longer reach what people meet.
void check_reaching(unsigned least, unsigned most, const std::vector<std::string>& wanted) {
  std::map<std::string, unsigned> reached;
  const bool held = rc::check([&] { keeps_its_promises(least, most, reached); });
  EXPECT_TRUE(held);
  if (!held) return;  // (the states of a failing run say nothing)
  std::ostringstream summary;
  summary << "states reached (cases of " << reached["cases"] << "):\n";
  for (const auto& [state, cases] : reached)
    if (state != "cases") summary << "  " << cases << "  " << state << "\n";
  std::printf("%s", summary.str().c_str());
  for (const std::string& state : wanted)
    EXPECT_GT(reached[state], 0u) << "no case reached: " << state << "\n"
                                  << summary.str();
}

const std::vector<std::string> kEveryClose = {"an idle connection closed",
                                              "a newcomer that had sent nothing closed",
                                              Driven::kSlowReaderKept,
                                              Driven::kSeveral,
                                              Driven::kLineRoom,
                                              Driven::kPipelinedBurst};

TEST(RoomProperty, KeepsItsPromisesAfterEveryStep) { check_reaching(1u, 6u, kEveryClose); }

// With a few dozen held, where a class may hold more than the first few the room looks at again
// after its one walk over them all: its picks are still the README's.
TEST(RoomProperty, KeepsItsPromisesWithDozensHeld) {
  std::vector<std::string> wanted = kEveryClose;
  wanted.push_back(Driven::kSecondWalk);
  check_reaching(24u, 48u, wanted);
}

}  // namespace
