// The head gate in front of the HTTP library: every connection's bytes from its client pass
// through it, so that every request head, also the later ones of a kept-alive connection, is
// checked before the library reads it. The library would answer a malformed Content-Length with
// its head sent twice, join an obs-fold line into the field's name and cut a field at a NUL; the
// gate refuses such a head instead: it hands the library the head's good lines so far and a field
// of its own that the server answers with one 400 and the end of the connection, and drops
// whatever the client sends after it. Answers to earlier requests keep their order.
//
// HeadScanner follows the framing of the bytes from the client (heads, Content-Length bodies,
// chunked bodies) and decides what may be forwarded; Gate is the thread that forwards the bytes
// of all connections both ways through a socket pair each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace httpkit {

// The field the gate adds to a refused head; a head that carries it is answered with 400.
inline constexpr const char kGateRefusalField[] = "Httpkit-Gate-Refusal";

class HeadScanner {
 public:
  // A line (or a head's part the library holds at once) longer than this is left to the
  // library, which refuses it as too large.
  static constexpr size_t kLineCap = 32 * 1024;

  // Takes bytes from the client and appends to *out what the library may read now. Bytes of a
  // line not yet complete are kept until it is.
  void feed(const char* data, size_t size, std::string* out);
  // True once a head was refused: nothing more from the client is forwarded.
  bool refused() const { return state_ == State::kRefused; }
  // Bytes of a line not complete yet, held until it is.
  size_t held() const { return pending_.size(); }

 private:
  enum class State { kRequestLine,
                     kFields,
                     kBody,
                     kChunkSize,
                     kChunkData,
                     kChunkEnd,
                     kTrailer,
                     kThrough,
                     kRefused };
  // Handles one whole line (without its LF); appends what is forwarded.
  void line(std::string_view text, std::string* out);
  void end_head();
  void refuse(std::string* out);

  State state_ = State::kRequestLine;
  std::string pending_;     // the line being read
  uint64_t remaining_ = 0;  // body or chunk bytes still to come
  // The framing the head's forwarded fields give.
  int lengths_ = 0;
  uint64_t length_ = 0;
  bool lengths_differ_ = false;
  int codings_ = 0;
  bool chunked_ = false;
};

class Gate {
 public:
  Gate() = default;
  ~Gate() { stop(); }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  bool start();
  void stop();
  // Takes the client's socket and the gate's end of a socket pair whose other end
  // (`server_end`) is handed to the library. False (nothing taken) when the gate cannot. The
  // gate's thread itself puts the connection in its poll, as it does every later change of it.
  bool add(int client, int own_end, int server_end);
  // For the connection whose library end is `server_end`: bytes of its answers not yet taken by
  // its client (0 when unknown).
  int unsent(int server_end);
  // For the same connection: bytes its client has sent that the library cannot read yet (in the
  // client's socket or held by the gate); 0 when unknown.
  size_t unforwarded(int server_end);
  // Ends the connection on both sides; `reset`: its client's socket is reset, not drained.
  void shut(int server_end, bool reset);

 private:
  struct Conn;
  void loop();
  void update(Conn& conn);
  void pump(Conn& conn);
  void finish(Conn* conn);
  bool watch(Conn& conn);

  std::mutex lock_;  // the map, and any use of a client's socket outside the gate's thread
  std::unordered_map<int, Conn*> by_server_end_;
  std::unordered_map<int, Conn*> by_fd_;  // client and own ends
  std::vector<Conn*> arriving_;           // added, not yet in the poll
  int epoll_ = -1;
  int wake_ = -1;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace httpkit
