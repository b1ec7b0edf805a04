// Small ONC RPC peers for tests: a server loop on 127.0.0.1 (UDP and TCP, ports chosen by the
// system) that hands every call to a handler, a port mapper (version 2) built on it, and a
// server that answers the null procedure for a range of versions.
#pragma once

#include <rpc/rpc.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace peers {

// The answer to one call.
struct Reply {
  enum Kind { Success, ProgUnavail, ProgMismatch, ProcUnavail, GarbageArgs, None } kind = Success;
  std::vector<char> results;  // encoded results (Success)
  uint32_t low = 0, high = 0;  // served versions (ProgMismatch)
};

struct CallInfo {
  uint32_t prog, vers, proc;
  std::vector<char> args;  // the encoded arguments as received
};

class RpcPeer {
 public:
  using Handler = std::function<Reply(const CallInfo&)>;

  explicit RpcPeer(Handler handler);
  ~RpcPeer();
  RpcPeer(const RpcPeer&) = delete;
  RpcPeer& operator=(const RpcPeer&) = delete;

  // Binds both sockets (on `port`, or on ports the system chooses when 0) and starts serving;
  // false when a socket cannot be made.
  bool start(uint16_t port = 0);
  void stop();
  uint16_t udp_port() const { return udp_port_; }
  uint16_t tcp_port() const { return tcp_port_; }
  // Every call received so far.
  std::vector<CallInfo> calls() const;

 private:
  void run();
  bool answer(const char* data, size_t size, std::vector<char>* out);

  Handler handler_;
  int udp_ = -1, tcp_ = -1, wake_[2] = {-1, -1};
  uint16_t udp_port_ = 0, tcp_port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<CallInfo> calls_;
};

// Port mapper version 2: NULL, GETPORT and DUMP. GETPORT answers the registered port of the
// exact version, else that of any registered version of the program (what a query for version
// 0 needs), else 0. As a port mapper does, it lists itself (program 100000, version 2, on its
// UDP and TCP ports) once started.
class PortMapperPeer {
 public:
  PortMapperPeer();
  bool start(uint16_t port = 0);
  void stop() { peer_.stop(); }
  uint16_t udp_port() const { return peer_.udp_port(); }
  uint16_t tcp_port() const { return peer_.tcp_port(); }
  void set(uint32_t prog, uint32_t vers, uint32_t prot, uint16_t port);
  // The next `count` GETPORT queries are received (and listed) but not answered, as by a host
  // that loses them; a negative count: none is ever answered.
  void drop_queries(int count);
  // The GETPORT queries received, in order.
  std::vector<std::vector<uint32_t>> getports() const;
  // Waits until `count` GETPORT queries have been received, at most `limit`; false if they were
  // not (datagrams are received on the peer's own thread).
  bool wait_for_getports(size_t count, std::chrono::milliseconds limit) const;

 private:
  struct Entry {
    uint32_t prog, vers, prot;
    uint16_t port;
  };
  Reply handle(const CallInfo& call);
  Reply dump();
  mutable std::mutex mutex_;
  mutable std::condition_variable received_;
  std::vector<Entry> entries_;
  std::vector<std::vector<uint32_t>> getports_;
  int drops_ = 0;
  RpcPeer peer_;
};

// Answers the null procedure of `prog` for the versions low..high; any other version gets the
// version mismatch with that range. accept_any: every version is served.
class VersionPeer {
 public:
  VersionPeer(uint32_t prog, uint32_t low, uint32_t high, bool accept_any = false);
  bool start() { return peer_.start(); }
  uint16_t tcp_port() const { return peer_.tcp_port(); }

 private:
  uint32_t prog_, low_, high_;
  bool accept_any_;
  RpcPeer peer_;
};

}  // namespace peers
