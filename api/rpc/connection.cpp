#include "telvorpc/connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/pmap_prot.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/registry/registry.h"
#include "platform/system_wait.h"
#include "platform/trace.h"
#include "telvo/registry_keys.h"
#include "telvorpc/test_support.h"

namespace telvorpc {

using platform::com::E_ABORT;
using platform::com::E_FAIL;
using platform::com::S_OK;

namespace {

constexpr uint16_t kStandardPortMapper = 111;
constexpr uint16_t kSoftKernelPortMapper = 1111;
constexpr int kAttempts = 3;
constexpr std::chrono::milliseconds kRetryPause{500};
constexpr std::chrono::milliseconds kDestroyPause{100};
constexpr uint32_t kDefaultLimitMs = 25000;  // the stubs' own time-out
constexpr int kUdpResendMs = 1000;
constexpr int kUdpLimitMs = 5000;

platform::TraceChannel channel() {
  static const platform::TraceChannel c = platform::trace_register("telvo");
  return c;
}

struct State {
  std::mutex mutex;
  uint16_t standard = kStandardPortMapper;
  uint16_t soft_kernel = kSoftKernelPortMapper;
  testing::Sleeper sleeper;
  testing::Clock udp_now;
  testing::ReadableWait udp_wait;
};

State& state() {
  static State s;
  return s;
}

std::atomic<unsigned> g_inits{0};
std::atomic<unsigned> g_ends{0};

void pause(std::chrono::milliseconds d) {
  testing::Sleeper s;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    s = state().sleeper;
  }
  if (s)
    s(d);
  else
    std::this_thread::sleep_for(d);
}

// What the RPC library's creation-error text reports (clnt_spcreateerror).
void set_create_error(clnt_stat stat, int err, clnt_stat detail = RPC_SUCCESS) {
  rpc_createerr.cf_stat = stat;
  rpc_createerr.cf_error.re_status = detail;
  rpc_createerr.cf_error.re_errno = err;
}

bool resolve(const char* host, sockaddr_in* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sin_family = AF_INET;
  if (inet_pton(AF_INET, host, &addr->sin_addr) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
  addr->sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

int remaining_ms(std::chrono::steady_clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// `base_ms` cut to what is left of the action's bound (at least 1 ms, so that a spent bound
// still makes a failure of its own rather than an unbounded wait).
uint32_t bounded_ms(uint32_t base_ms, const std::optional<std::chrono::steady_clock::time_point>& end) {
  return static_cast<uint32_t>(platform::action_left(std::chrono::milliseconds(base_ms), end).count());
}

bool spent(const std::optional<std::chrono::steady_clock::time_point>& end) { return platform::action_spent(end); }

using platform::run_wait;

// A blocking TCP socket connected to `addr`, the connect given at most `limit_ms`; -1 with
// errno set otherwise.
int connect_bounded(const sockaddr_in& addr, uint32_t limit_ms) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int err = 0;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS) {
      err = errno;
    } else {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
      for (;;) {
        pollfd p{fd, POLLOUT, 0};
        int n = poll(&p, 1, remaining_ms(end));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          err = errno;
        } else if (n == 0) {
          err = ETIMEDOUT;
        } else {
          socklen_t len = sizeof err;
          if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        }
        break;
      }
    }
  }
  if (err == 0) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err != 0) {
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

uint32_t next_xid() {
  static std::atomic<uint32_t> xid{static_cast<uint32_t>(std::random_device{}())};
  return ++xid;
}

enum class Lookup { Found, Refused, Failed };

// GETPORT (port mapper version 2) over UDP on a connected socket, so that a closed port is
// told at once; resent every second within the limit. The socket does not block: a datagram
// that poll announced but the system then dropped leaves the wait going instead of stuck.
Lookup getport_udp(const sockaddr_in& mapper, const pmap& query, uint32_t limit_ms, u_long* port) {
  testing::Clock clock;
  testing::ReadableWait wait_readable;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    clock = state().udp_now;
    wait_readable = state().udp_wait;
  }
  auto now = [&] { return clock ? clock() : std::chrono::steady_clock::now(); };
  auto left_ms = [&](std::chrono::steady_clock::time_point t) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  };
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    set_create_error(RPC_SYSTEMERROR, errno);
    return Lookup::Failed;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&mapper), sizeof mapper) != 0) {
    set_create_error(RPC_SYSTEMERROR, errno);
    close(fd);
    return Lookup::Failed;
  }
  char request[256];
  rpc_msg call{};
  call.rm_xid = next_xid();
  call.rm_direction = CALL;
  call.rm_call.cb_rpcvers = RPC_MSG_VERSION;
  call.rm_call.cb_prog = PMAPPROG;
  call.rm_call.cb_vers = PMAPVERS;
  call.rm_call.cb_proc = PMAPPROC_GETPORT;
  call.rm_call.cb_cred = _null_auth;
  call.rm_call.cb_verf = _null_auth;
  XDR x;
  xdrmem_create(&x, request, sizeof request, XDR_ENCODE);
  pmap args = query;
  if (!xdr_callmsg(&x, &call) || !xdr_pmap(&x, &args)) {
    set_create_error(RPC_CANTENCODEARGS, 0);
    close(fd);
    return Lookup::Failed;
  }
  const size_t length = xdr_getpos(&x);
  const auto end = now() + std::chrono::milliseconds(limit_ms);
  Lookup result = Lookup::Failed;
  set_create_error(RPC_PMAPFAILURE, 0, RPC_TIMEDOUT);
  bool sent = false;
  auto next_send = now();
  while (left_ms(end) > 0) {
    if (!sent || now() >= next_send) {
      if (send(fd, request, length, 0) < 0) {
        set_create_error(RPC_SYSTEMERROR, errno);
        result = errno == ECONNREFUSED ? Lookup::Refused : Lookup::Failed;
        break;
      }
      sent = true;
      next_send = now() + std::chrono::milliseconds(kUdpResendMs);
    }
    const int wait = std::min(left_ms(end), left_ms(next_send) + 1);
    int n;
    if (wait_readable) {
      n = wait_readable(fd, wait);
    } else {
      pollfd p{fd, POLLIN, 0};
      n = poll(&p, 1, wait);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    char answer[512];
    ssize_t got = recv(fd, answer, sizeof answer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got < 0) {
      set_create_error(RPC_SYSTEMERROR, errno);
      result = errno == ECONNREFUSED ? Lookup::Refused : Lookup::Failed;
      break;
    }
    rpc_msg reply{};
    u_long value = 0;
    reply.acpted_rply.ar_verf = _null_auth;
    reply.acpted_rply.ar_results.where = reinterpret_cast<caddr_t>(&value);
    reply.acpted_rply.ar_results.proc = reinterpret_cast<xdrproc_t>(xdr_u_long);
    XDR in;
    xdrmem_create(&in, answer, static_cast<u_int>(got), XDR_DECODE);
    if (!xdr_replymsg(&in, &reply) || reply.rm_xid != call.rm_xid) continue;  // stray datagram
    if (reply.rm_reply.rp_stat != MSG_ACCEPTED || reply.acpted_rply.ar_stat != SUCCESS) {
      set_create_error(RPC_PMAPFAILURE, 0, RPC_PROGUNAVAIL);
      break;
    }
    *port = value;
    result = Lookup::Found;
    break;
  }
  close(fd);
  return result;
}

// GETPORT over TCP, through the library's client on a socket connected within the limit.
Lookup getport_tcp(sockaddr_in mapper, const pmap& query, uint32_t limit_ms, u_long* port) {
  int fd = connect_bounded(mapper, limit_ms);
  if (fd < 0) {
    set_create_error(RPC_SYSTEMERROR, errno);
    return Lookup::Failed;
  }
  CLIENT* c = clnttcp_create(&mapper, PMAPPROG, PMAPVERS, &fd, 0, 0);
  if (!c) {
    close(fd);
    return Lookup::Failed;
  }
  pmap args = query;
  u_long value = 0;
  timeval tv{static_cast<time_t>(limit_ms / 1000), static_cast<suseconds_t>((limit_ms % 1000) * 1000)};
  clnt_stat st = clnt_call(c, PMAPPROC_GETPORT, reinterpret_cast<xdrproc_t>(xdr_pmap), reinterpret_cast<caddr_t>(&args),
                           reinterpret_cast<xdrproc_t>(xdr_u_long), reinterpret_cast<caddr_t>(&value), tv);
  clnt_destroy(c);
  close(fd);
  if (st != RPC_SUCCESS) {
    set_create_error(RPC_PMAPFAILURE, 0, st);
    return Lookup::Failed;
  }
  *port = value;
  return Lookup::Found;
}

// One attempt at a client: the program's port from the host's port mapper (UDP, then TCP),
// a bounded connect, the client on that socket. Null with rpc_createerr filled otherwise.
CLIENT* create_client(const char* host, uint16_t mapper_port, uint16_t program_port, uint32_t version,
                      uint32_t base_ms, const std::optional<std::chrono::steady_clock::time_point>& end) {
  sockaddr_in addr;
  if (!resolve(host, &addr)) {
    set_create_error(RPC_UNKNOWNHOST, 0);
    return nullptr;
  }
  sockaddr_in mapper = addr;
  mapper.sin_port = htons(mapper_port);
  const pmap query{kTelvoProgram, version, IPPROTO_TCP, 0};
  u_long port = program_port;
  if (port == 0 &&
      getport_udp(mapper, query, bounded_ms(std::min(base_ms, static_cast<uint32_t>(kUdpLimitMs)), end), &port) !=
          Lookup::Found &&
      (spent(end) || getport_tcp(mapper, query, bounded_ms(base_ms, end), &port) != Lookup::Found))
    return nullptr;
  if (port == 0 || port > 65535) {
    set_create_error(RPC_PROGNOTREGISTERED, 0);
    return nullptr;
  }
  addr.sin_port = htons(static_cast<uint16_t>(port));
  int fd = connect_bounded(addr, bounded_ms(base_ms, end));
  if (fd < 0) {
    set_create_error(RPC_SYSTEMERROR, errno);
    return nullptr;
  }
  CLIENT* c = clnttcp_create(&addr, kTelvoProgram, version, &fd, 0, 0);
  if (!c) {
    close(fd);
    return nullptr;
  }
  clnt_control(c, CLSET_FD_CLOSE, nullptr);  // the client owns the socket from now on
  return c;
}

}  // namespace

bool IsSfkHost(const char* host) {
  using platform::registry::Hive;
  auto& store = platform::registry::store();
  if (store.create_key(Hive::CurrentUser, telvo::kSfkHostsKey) != platform::registry::Status::Ok) return false;
  if (!host) return false;
  auto names = store.value_names(Hive::CurrentUser, telvo::kSfkHostsKey);
  if (!names) return false;
  constexpr size_t kBuffer = 256;  // name and data buffers of the enumeration
  for (const std::string& name : *names) {
    if (name.size() >= kBuffer) break;
    auto v = store.get_value(Hive::CurrentUser, telvo::kSfkHostsKey, name);
    if (!v) break;
    size_t size = 0;
    switch (v->type) {
      case platform::registry::ValueType::String:
      case platform::registry::ValueType::ExpandString:
        size = v->text.size() + 1;
        break;
      case platform::registry::ValueType::Binary:
        size = v->bytes.size();
        break;
      case platform::registry::ValueType::MultiString:
        for (const auto& s : v->strings) size += s.size() + 1;
        size += 1;
        break;
      default:
        size = 8;
    }
    if (size > kBuffer) break;
    if (v->type == platform::registry::ValueType::String && v->text == host) return true;
  }
  return false;
}

CRpcConnection::~CRpcConnection() { Disconnect(); }

namespace {

// A client's calls go through `bounded_call`: each is given what is left of the action's bound
// and runs through the wait runner, whose Cancel shuts the client's socket so that the call
// ends at once. The library's own table stays behind it; `ops` comes first so that the
// client's table pointer leads back to the whole.
using ClientOps = std::remove_pointer_t<decltype(CLIENT::cl_ops)>;
struct BoundedOps {
  ClientOps ops;
  ClientOps* library;
  uint32_t base_ms;  // the session's time-out; 0: the one each call gives
};

clnt_stat bounded_call(CLIENT* c, rpcproc_t proc, xdrproc_t xargs, void* args, xdrproc_t xres, void* res,
                       timeval tv) {
  auto* own = reinterpret_cast<BoundedOps*>(c->cl_ops);
  // The session's time-out when it has one, else the caller's, as the library itself chooses.
  const auto given = static_cast<uint32_t>(std::max<long long>(0, tv.tv_sec * 1000LL + tv.tv_usec / 1000));
  const uint32_t ms = bounded_ms(own->base_ms ? own->base_ms : given, platform::action_end());
  timeval wait{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  own->library->cl_control(c, CLSET_TIMEOUT, reinterpret_cast<char*>(&wait));
  // The socket is looked up first: the library holds the client's lock for the whole call.
  int fd = -1;
  if (!own->library->cl_control(c, CLGET_FD, reinterpret_cast<char*>(&fd))) fd = -1;
  clnt_stat status = RPC_SUCCESS;
  run_wait([&] { status = own->library->cl_call(c, proc, xargs, args, xres, res, tv); },
           [fd] {
             if (fd >= 0) shutdown(fd, SHUT_RD);  // the reply ends; a send still finds its side open
           });
  return status;
}

void bounded_destroy(CLIENT* c) {
  auto* own = reinterpret_cast<BoundedOps*>(c->cl_ops);
  c->cl_ops = own->library;
  clnt_destroy(c);
  delete own;
}

void bind_calls(CLIENT* c, uint32_t base_ms) {
  auto* own = new BoundedOps{*c->cl_ops, c->cl_ops, base_ms};
  own->ops.cl_call = bounded_call;
  own->ops.cl_destroy = bounded_destroy;
  c->cl_ops = &own->ops;
}

// The attempts at a client, on a thread of their own: a person who gives up leaves them to end
// on their own (a client made after that is destroyed there).
struct Attempts {
  std::string host;
  uint16_t mapper_port = 0;
  uint16_t program_port = 0;
  uint32_t version = 0;
  uint32_t base_ms = 0;
  std::optional<std::chrono::steady_clock::time_point> end;
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
  bool given_up = false;
  CLIENT* client = nullptr;
  std::remove_reference_t<decltype(rpc_createerr)> error{};
};

void make_client(const std::shared_ptr<Attempts>& a) {
  CLIENT* c = nullptr;
  for (int attempt = 1; attempt <= kAttempts && !c; ++attempt) {
    if (attempt > 1 && spent(a->end)) break;
    c = create_client(a->host.c_str(), a->mapper_port, a->program_port, a->version, a->base_ms, a->end);
    if (!c) {
      platform::trace(channel(), 1, "clnt_create #%d failed", attempt);
      if (!spent(a->end)) pause(kRetryPause);
    }
  }
  std::lock_guard<std::mutex> hold(a->lock);
  a->error = rpc_createerr;
  if (a->given_up && c) clnt_destroy(c);
  if (!a->given_up) a->client = c;
  a->done = true;
  a->changed.notify_all();
}

}  // namespace

HRESULT CRpcConnection::Connect(const char* host, uint32_t timeout_ms, uint32_t version, Ports ports) {
  if (client_) return E_ABORT;
  uint16_t mapper_port = ports.portmapper;
  if (ports.program != 0) {
    platform::trace(channel(), 3, "using the program port %u", ports.program);
  } else if (mapper_port != 0) {
    platform::trace(channel(), 3, "using PMAPPORT %u (the system's own)", mapper_port);
  } else {
    const bool soft_kernel = host && IsSfkHost(host);
    {
      std::lock_guard<std::mutex> lock(state().mutex);
      mapper_port = soft_kernel ? state().soft_kernel : state().standard;
    }
    if (soft_kernel) platform::trace(channel(), 3, "using PMAPPORT 1111 (soft kernel)");
  }
  ++g_inits;  // the library needs no initialisation here; counted for the pairing
  // Each connect and each lookup is bounded by the session's time-out, so a host that does
  // not answer costs that long per attempt, not the system's TCP connect time-out; within a
  // person's action all of them together end with the action's bound.
  const uint32_t limit = timeout_ms ? timeout_ms : kDefaultLimitMs;
  CLIENT* c = nullptr;
  if (!host) {
    set_create_error(RPC_UNKNOWNHOST, 0);
  } else {
    auto a = std::make_shared<Attempts>();
    a->host = host;
    a->mapper_port = mapper_port;
    a->program_port = ports.program;
    a->version = version;
    a->base_ms = limit;
    a->end = platform::action_end();
    run_wait(
        [a] {
          std::thread([a] { make_client(a); }).detach();
          std::unique_lock<std::mutex> hold(a->lock);
          a->changed.wait(hold, [&] { return a->done || a->given_up; });
        },
        [a] {
          std::lock_guard<std::mutex> hold(a->lock);
          a->given_up = true;
          a->changed.notify_all();
        });
    std::lock_guard<std::mutex> hold(a->lock);
    if (a->done) rpc_createerr = a->error;  // the text of the failure names what happened there
    if (a->given_up && !a->done) set_create_error(RPC_INTR, EINTR);
    c = std::exchange(a->client, nullptr);
    a->given_up = true;  // a client that comes later is not ours any more
  }
  if (!c) {
    if (report_) report_("clnt_create", nullptr);
    ++g_ends;
    return E_ABORT;
  }
  client_ = c;
  // Every call is bounded by the session's time-out (the stubs' own when it is 0).
  bind_calls(client_, timeout_ms);
  if (timeout_ms != 0) {
    timeval tv{static_cast<time_t>(timeout_ms / 1000), static_cast<suseconds_t>((timeout_ms % 1000) * 1000)};
    if (!clnt_control(client_, CLSET_TIMEOUT, reinterpret_cast<char*>(&tv)))
      platform::trace(channel(), 1, "clnt_control() failed for some reason");
  }
  return S_OK;
}

HRESULT CRpcConnection::Disconnect() {
  if (!client_) return S_OK;
  pause(kDestroyPause);
  clnt_destroy(client_);
  client_ = nullptr;
  ++g_ends;
  return S_OK;
}

HRESULT CRpcConnection::QueryVersions(const char* host, uint32_t* low, uint32_t* high) {
  HRESULT hr = Connect(host, 0, 0);
  if (hr != S_OK) return hr;
  timeval tv{5, 0};
  const clnt_stat status = clnt_call(client_, NULLPROC, reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(xdr_void)), nullptr,
                                     reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(xdr_void)), nullptr, tv);
  rpc_err err{};
  clnt_geterr(client_, &err);
  Disconnect();
  if (status == RPC_PROGVERSMISMATCH) {
    if (low) *low = static_cast<uint32_t>(err.re_vers.low);
    if (high) *high = static_cast<uint32_t>(err.re_vers.high);
    return S_OK;
  }
  platform::trace(channel(), 1, "clnt_call returned %d (RPC_PROGVERSMISMATCH was expected)", static_cast<int>(status));
  // The client is gone: the report reads the creation-error slot, which is given this call's
  // status so that the text names what happened rather than an earlier creation.
  rpc_createerr.cf_stat = status;
  rpc_createerr.cf_error = err;
  if (report_) report_("clnt_call", nullptr);
  return E_FAIL;
}

namespace testing {

void set_sleeper(Sleeper sleeper) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().sleeper = std::move(sleeper);
}

void set_udp_clock(Clock now, ReadableWait wait) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().udp_now = std::move(now);
  state().udp_wait = std::move(wait);
}

void set_action_clock(Clock now) {
  platform::set_action_clock(std::move(now));
}

void set_portmapper_ports(uint16_t standard, uint16_t soft_kernel) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().standard = standard;
  state().soft_kernel = soft_kernel;
}

unsigned library_inits() { return g_inits; }
unsigned library_ends() { return g_ends; }

void reset_rpc_state() {
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().standard = kStandardPortMapper;
    state().soft_kernel = kSoftKernelPortMapper;
    state().sleeper = nullptr;
    state().udp_now = nullptr;
    state().udp_wait = nullptr;
  }
  platform::set_action_clock(nullptr);
  g_inits = 0;
  g_ends = 0;
}

}  // namespace testing
}  // namespace telvorpc
