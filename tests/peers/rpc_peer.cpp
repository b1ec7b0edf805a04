#include "peers/rpc_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/pmap_prot.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>

namespace peers {

namespace {

bool_t xdr_raw(XDR* x, void* p) {
  auto* bytes = static_cast<std::vector<char>*>(p);
  return bytes->empty() || xdr_opaque(x, bytes->data(), static_cast<u_int>(bytes->size()));
}

// A socket on 127.0.0.1 at `*port` (0: one the system chooses), which then holds its number.
int bind_local(int type, uint16_t* port) {
  int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  if (*port != 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // a restart takes it again
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(*port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      (type == SOCK_STREAM && listen(fd, 16) != 0) ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

RpcPeer::RpcPeer(Handler handler) : handler_(std::move(handler)) {}

RpcPeer::~RpcPeer() { stop(); }

bool RpcPeer::start(uint16_t port) {
  if (thread_.joinable()) return true;
  udp_port_ = tcp_port_ = port;
  udp_ = bind_local(SOCK_DGRAM, &udp_port_);
  tcp_ = bind_local(SOCK_STREAM, &tcp_port_);
  if (udp_ < 0 || tcp_ < 0 || pipe(wake_) != 0) {
    stop();
    return false;
  }
  thread_ = std::thread([this] { run(); });
  return true;
}

void RpcPeer::stop() {
  if (thread_.joinable()) {
    char c = 0;
    if (write(wake_[1], &c, 1) != 1) {
    }
    thread_.join();
  }
  for (int* fd : {&udp_, &tcp_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

std::vector<CallInfo> RpcPeer::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

// Decodes one call message and encodes the reply into `out`; false: no reply.
bool RpcPeer::answer(const char* data, size_t size, std::vector<char>* out) {
  char cred[MAX_AUTH_BYTES], verf[MAX_AUTH_BYTES];
  rpc_msg call{};
  call.rm_call.cb_cred.oa_base = cred;
  call.rm_call.cb_verf.oa_base = verf;
  XDR in;
  xdrmem_create(&in, const_cast<char*>(data), static_cast<u_int>(size), XDR_DECODE);
  if (!xdr_callmsg(&in, &call) || call.rm_direction != CALL) return false;
  CallInfo info{static_cast<uint32_t>(call.rm_call.cb_prog), static_cast<uint32_t>(call.rm_call.cb_vers),
                static_cast<uint32_t>(call.rm_call.cb_proc), {}};
  const u_int pos = xdr_getpos(&in);
  info.args.assign(data + pos, data + size);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(info);
  }
  Reply r = handler_(info);
  if (r.kind == Reply::None) return false;
  rpc_msg reply{};
  reply.rm_xid = call.rm_xid;
  reply.rm_direction = REPLY;
  reply.rm_reply.rp_stat = MSG_ACCEPTED;
  reply.acpted_rply.ar_verf = _null_auth;
  switch (r.kind) {
    case Reply::Success:
      reply.acpted_rply.ar_stat = SUCCESS;
      reply.acpted_rply.ar_results.where = reinterpret_cast<caddr_t>(&r.results);
      reply.acpted_rply.ar_results.proc = reinterpret_cast<xdrproc_t>(xdr_raw);
      break;
    case Reply::ProgUnavail:
      reply.acpted_rply.ar_stat = PROG_UNAVAIL;
      break;
    case Reply::ProgMismatch:
      reply.acpted_rply.ar_stat = PROG_MISMATCH;
      reply.acpted_rply.ar_vers.low = r.low;
      reply.acpted_rply.ar_vers.high = r.high;
      break;
    case Reply::ProcUnavail:
      reply.acpted_rply.ar_stat = PROC_UNAVAIL;
      break;
    default:
      reply.acpted_rply.ar_stat = GARBAGE_ARGS;
      break;
  }
  out->assign(r.results.size() + 64, 0);
  XDR x;
  xdrmem_create(&x, out->data(), static_cast<u_int>(out->size()), XDR_ENCODE);
  if (!xdr_replymsg(&x, &reply)) return false;
  out->resize(xdr_getpos(&x));
  return true;
}

void RpcPeer::run() {
  std::map<int, std::vector<char>> clients;  // socket -> bytes received, not yet a record
  for (;;) {
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {udp_, POLLIN, 0}, {tcp_, POLLIN, 0}};
    for (auto& [fd, buf] : clients) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      char buf[65536];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = recvfrom(udp_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      std::vector<char> out;
      if (n > 0 && answer(buf, static_cast<size_t>(n), &out))
        sendto(udp_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
    if (fds[2].revents & POLLIN) {
      int c = accept4(tcp_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) clients[c];
    }
    for (size_t i = 3; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      const int fd = fds[i].fd;
      char buf[65536];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) {
        close(fd);
        clients.erase(fd);
        continue;
      }
      std::vector<char>& pending = clients[fd];
      pending.insert(pending.end(), buf, buf + n);
      // Record marking: fragments of a 4-byte header (top bit: last fragment) and data.
      for (;;) {
        std::vector<char> record;
        size_t at = 0;
        bool complete = false;
        while (pending.size() >= at + 4) {
          uint32_t head;
          std::memcpy(&head, pending.data() + at, 4);
          head = ntohl(head);
          const size_t len = head & 0x7fffffffu;
          if (pending.size() < at + 4 + len) break;
          record.insert(record.end(), pending.begin() + at + 4, pending.begin() + at + 4 + len);
          at += 4 + len;
          if (head & 0x80000000u) {
            complete = true;
            break;
          }
        }
        if (!complete) break;
        pending.erase(pending.begin(), pending.begin() + at);
        std::vector<char> out;
        if (answer(record.data(), record.size(), &out)) {
          uint32_t head = htonl(0x80000000u | static_cast<uint32_t>(out.size()));
          std::vector<char> frame(4);
          std::memcpy(frame.data(), &head, 4);
          frame.insert(frame.end(), out.begin(), out.end());
          if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) < 0) break;
        }
      }
    }
  }
  for (auto& [fd, buf] : clients) close(fd);
}

// ---- port mapper ------------------------------------------------------------------------------

PortMapperPeer::PortMapperPeer() : peer_([this](const CallInfo& c) { return handle(c); }) {}

bool PortMapperPeer::start(uint16_t port) {
  if (!peer_.start(port)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(entries_, [](const Entry& e) { return e.prog == PMAPPROG; });
  entries_.push_back({PMAPPROG, PMAPVERS, IPPROTO_TCP, peer_.tcp_port()});
  entries_.push_back({PMAPPROG, PMAPVERS, IPPROTO_UDP, peer_.udp_port()});
  return true;
}

void PortMapperPeer::set(uint32_t prog, uint32_t vers, uint32_t prot, uint16_t port) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back({prog, vers, prot, port});
}

void PortMapperPeer::drop_queries(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  drops_ = count;
}

bool PortMapperPeer::wait_for_getports(size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return received_.wait_for(lock, limit, [&] { return getports_.size() >= count; });
}

std::vector<std::vector<uint32_t>> PortMapperPeer::getports() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return getports_;
}

Reply PortMapperPeer::handle(const CallInfo& call) {
  Reply r;
  if (call.prog != PMAPPROG) return {Reply::ProgUnavail, {}, 0, 0};
  if (call.vers != PMAPVERS) return {Reply::ProgMismatch, {}, PMAPVERS, PMAPVERS};
  if (call.proc == PMAPPROC_NULL) return r;
  if (call.proc == PMAPPROC_DUMP) return dump();
  if (call.proc != PMAPPROC_GETPORT) return {Reply::ProcUnavail, {}, 0, 0};
  pmap q{};
  XDR in;
  xdrmem_create(&in, const_cast<char*>(call.args.data()), static_cast<u_int>(call.args.size()), XDR_DECODE);
  if (!xdr_pmap(&in, &q)) return {Reply::GarbageArgs, {}, 0, 0};
  u_long port = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    getports_.push_back({static_cast<uint32_t>(q.pm_prog), static_cast<uint32_t>(q.pm_vers),
                         static_cast<uint32_t>(q.pm_prot)});
    received_.notify_all();
    if (drops_ != 0) {
      if (drops_ > 0) --drops_;
      return {Reply::None, {}, 0, 0};
    }
    for (const Entry& e : entries_)
      if (e.prog == q.pm_prog && e.prot == q.pm_prot && e.vers == q.pm_vers) port = e.port;
    if (port == 0)
      for (const Entry& e : entries_)
        if (e.prog == q.pm_prog && e.prot == q.pm_prot) port = e.port;
  }
  r.results.resize(4);
  XDR out;
  xdrmem_create(&out, r.results.data(), 4, XDR_ENCODE);
  xdr_u_long(&out, &port);
  return r;
}

Reply PortMapperPeer::dump() {
  std::vector<pmaplist> list;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : entries_) list.push_back(pmaplist{{e.prog, e.vers, e.prot, e.port}, nullptr});
  }
  for (size_t i = 0; i + 1 < list.size(); ++i) list[i].pml_next = &list[i + 1];
  pmaplist* head = list.empty() ? nullptr : list.data();
  Reply r;
  r.results.resize(4 + list.size() * 20);  // a "more" word before each entry and after the last
  XDR out;
  xdrmem_create(&out, r.results.data(), static_cast<u_int>(r.results.size()), XDR_ENCODE);
  if (!xdr_pmaplist(&out, &head)) return {Reply::GarbageArgs, {}, 0, 0};
  return r;
}

// ---- version range ------------------------------------------------------------------------------

VersionPeer::VersionPeer(uint32_t prog, uint32_t low, uint32_t high, bool accept_any)
    : prog_(prog), low_(low), high_(high), accept_any_(accept_any), peer_([this](const CallInfo& c) {
        if (c.prog != prog_) return Reply{Reply::ProgUnavail, {}, 0, 0};
        if (!accept_any_ && (c.vers < low_ || c.vers > high_)) return Reply{Reply::ProgMismatch, {}, low_, high_};
        if (c.proc != 0) return Reply{Reply::ProcUnavail, {}, 0, 0};
        return Reply{};
      }) {}

}  // namespace peers
