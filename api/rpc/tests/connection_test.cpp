// The connection, the version probe and the online sessions against in-process peers on ports
// chosen by the system; every pause goes through a recording sleeper.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/rpc.h>
#include <rpc/pmap_prot.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "peers/rpc_peer.h"
#include "platform/trace.h"
#include "session_lock.h"
#include "telvo/registry_keys.h"
#include "telvo_classes.h"
#include "telvorpc/connection.h"
#include "telvorpc/test_support.h"
#include "testing/bounded_wait.h"

namespace telvo_test {
namespace {

using telvorpc::CRpcConnection;
using telvorpc::kTelvoProgram;
namespace rt = telvorpc::testing;
using ms = std::chrono::milliseconds;

std::vector<std::string> g_events;

class EventHook final : public ComObject<EventHook, ITelvoHook> {
 public:
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<ITelvoHook>(this)}, riid, ppv); }
  HRESULT OnTelvoEvent(TELVOEVENT* ev) override {
    if (ev->eventtype == TELVOEVENT_OPENSESSION) g_events.push_back("open " + std::to_string(ev->dwSessionID));
    if (ev->eventtype == TELVOEVENT_CLOSESESSION) g_events.push_back("close " + std::to_string(ev->dwSessionID));
    return S_OK;
  }
};

constexpr CLSID kEventHook = make_guid("5E1D0A11-0000-4000-8000-0000000000CC");
const ClassInfo kEventHooks[] = {
    {kEventHook, "Test.RpcHook.1", "Test.RpcHook", "", "Both",
     [](IUnknown*, REFIID riid, void** ppv) { return EventHook::create_instance(nullptr, riid, ppv); }, nullptr},
};

// A port nothing listens on, by UDP or TCP. It lies below the range the system hands out (where
// the tests running beside this one bind their peers), from a start that differs from run to run.
uint16_t closed_port() {
  std::random_device random;
  for (int attempt = 0; attempt < 200; ++attempt) {
    const auto port = static_cast<uint16_t>(20000 + random() % 12000);
    bool free = true;
    for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
      int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(port);
      free = free && fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      if (fd >= 0) close(fd);
    }
    if (free) return port;
  }
  throw std::runtime_error("no closed port below the system's range");
}

// Two port mappers (standard and soft kernel) that both know the program peer.
class RpcTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    rt::reset_rpc_state();
    rt::set_sleeper([this](ms d) { pauses_.push_back(d); });
    ASSERT_TRUE(standard_.start());
    ASSERT_TRUE(soft_kernel_.start());
    ASSERT_TRUE(program_.start());
    for (auto* m : {&standard_, &soft_kernel_}) m->set(kTelvoProgram, 10, IPPROTO_TCP, program_.tcp_port());
    rt::set_portmapper_ports(standard_.udp_port(), soft_kernel_.udp_port());
    trace_file_ = (std::filesystem::temp_directory_path() / ("rpc_trace_" + std::to_string(getpid()) + ".log")).string();
    std::filesystem::remove(trace_file_);
    setenv("FRV_TRACE_FILE", trace_file_.c_str(), 1);
    setenv("FRV_TRACE", "telvo:3", 1);
    platform::trace_reload_settings();
  }
  void TearDown() override {
    unsetenv("FRV_TRACE");
    unsetenv("FRV_TRACE_FILE");
    platform::trace_reload_settings();
    std::filesystem::remove(trace_file_);
    online_session_lock().reset();
    online_session_lock().reset_timing();
    rt::reset_rpc_state();
    ServerTest::TearDown();
  }
  std::string trace() {
    std::ifstream in(trace_file_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void list_sfk(const std::string& host, reg::ValueType type = reg::ValueType::String) {
    reg::store().set_value(reg::Hive::CurrentUser, kSfkHostsKey, "h", reg::Value::string(host, type));
  }

  std::vector<ms> pauses_;
  peers::PortMapperPeer standard_, soft_kernel_;
  peers::VersionPeer program_{kTelvoProgram, 10, 10};
  std::string trace_file_;
};

TEST_F(RpcTest, ConnectionAsksTheSoftKernelPortMapperOnlyForListedHosts) {
  struct Case {
    const char* listed;
    reg::ValueType type;
    const char* host;
    bool soft_kernel;
  } cases[] = {
      {"127.0.0.1", reg::ValueType::String, "127.0.0.1", true},
      {"LOCALHOST", reg::ValueType::String, "localhost", false},
      {"127.0.0.1", reg::ValueType::ExpandString, "127.0.0.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.listed) + " / " + c.host);
    list_sfk(c.listed, c.type);
    const size_t before_std = standard_.getports().size(), before_sfk = soft_kernel_.getports().size();
    std::filesystem::remove(trace_file_);
    CRpcConnection conn;
    ASSERT_EQ(conn.Connect(c.host, 0, 10), S_OK);
    EXPECT_NE(conn.handle(), nullptr);
    auto& asked = c.soft_kernel ? soft_kernel_ : standard_;
    auto& other = c.soft_kernel ? standard_ : soft_kernel_;
    ASSERT_EQ(asked.getports().size(), (c.soft_kernel ? before_sfk : before_std) + 1);
    EXPECT_EQ(asked.getports().back(), (std::vector<uint32_t>{kTelvoProgram, 10, IPPROTO_TCP}));
    EXPECT_EQ(other.getports().size(), c.soft_kernel ? before_std : before_sfk);
    EXPECT_EQ(trace().find("using PMAPPORT 1111 (soft kernel)") != std::string::npos, c.soft_kernel);
  }
}

// The system's own ports: its port mapper is asked in place of both others (for a listed host
// too), and a program port is connected with no lookup at all.
TEST_F(RpcTest, TheSystemsOwnPortsReplaceTheLookup) {
  list_sfk("127.0.0.1");
  peers::PortMapperPeer own;
  ASSERT_TRUE(own.start());
  own.set(kTelvoProgram, 10, IPPROTO_TCP, program_.tcp_port());
  {
    CRpcConnection conn;
    ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10, {own.udp_port(), 0}), S_OK);
    EXPECT_EQ(own.getports().size(), 1u);
  }
  {
    CRpcConnection conn;
    ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10, {closed_port(), program_.tcp_port()}), S_OK);
  }
  EXPECT_EQ(own.getports().size(), 1u);
  EXPECT_TRUE(standard_.getports().empty());
  EXPECT_TRUE(soft_kernel_.getports().empty());
  // A port mapper that does not know the program, or a closed program port, is no client.
  peers::PortMapperPeer empty;
  ASSERT_TRUE(empty.start());
  for (telvorpc::Ports ports : {telvorpc::Ports{empty.udp_port(), 0}, telvorpc::Ports{0, closed_port()}}) {
    CRpcConnection conn;
    EXPECT_EQ(conn.Connect("127.0.0.1", 0, 10, ports), E_ABORT);
    EXPECT_EQ(conn.handle(), nullptr);
  }
}

TEST_F(RpcTest, LookupLeavesAnEmptyHostListBehind) {
  EXPECT_FALSE(reg::store().key_exists(reg::Hive::CurrentUser, kSfkHostsKey));
  EXPECT_FALSE(telvorpc::IsSfkHost("127.0.0.1"));
  EXPECT_TRUE(reg::store().key_exists(reg::Hive::CurrentUser, kSfkHostsKey));
  EXPECT_EQ(reg::store().value_names(reg::Hive::CurrentUser, kSfkHostsKey)->size(), 0u);
}

TEST_F(RpcTest, ConnectionUsesTcpWhenThePortMapperDoesNotAnswerUdp) {
  rt::set_portmapper_ports(closed_port(), 0);  // nothing on the UDP port of that number
  peers::PortMapperPeer tcp_only;
  ASSERT_TRUE(tcp_only.start());
  tcp_only.set(kTelvoProgram, 10, IPPROTO_TCP, program_.tcp_port());
  // A TCP-only mapper: its UDP port is a different number, so the UDP query is refused.
  rt::set_portmapper_ports(tcp_only.tcp_port(), 0);
  CRpcConnection conn;
  EXPECT_EQ(conn.Connect("127.0.0.1", 0, 10), S_OK);
  EXPECT_EQ(tcp_only.getports().size(), 1u);
}

TEST_F(RpcTest, TimeoutOfTheSessionBecomesTheClientTimeout) {
  CRpcConnection probe;
  ASSERT_EQ(probe.Connect("127.0.0.1", 0, 10), S_OK);
  timeval untouched{};
  ASSERT_TRUE(clnt_control(probe.handle(), CLGET_TIMEOUT, reinterpret_cast<char*>(&untouched)));
  struct Case {
    uint32_t ms;
    timeval expected;
  } cases[] = {{2500, {2, 500000}}, {30000, {30, 0}}, {0, untouched}};
  for (const Case& c : cases) {
    CRpcConnection conn;
    ASSERT_EQ(conn.Connect("127.0.0.1", c.ms, 10), S_OK);
    timeval tv{};
    ASSERT_TRUE(clnt_control(conn.handle(), CLGET_TIMEOUT, reinterpret_cast<char*>(&tv)));
    EXPECT_EQ(tv.tv_sec, c.expected.tv_sec) << c.ms;
    EXPECT_EQ(tv.tv_usec, c.expected.tv_usec) << c.ms;
  }
}

TEST_F(RpcTest, ConnectAndDisconnectPairUp) {
  {
    CRpcConnection never;
    EXPECT_EQ(never.Disconnect(), S_OK);
    EXPECT_EQ(rt::library_inits(), 0u);
    EXPECT_EQ(rt::library_ends(), 0u);
  }
  CRpcConnection conn;
  ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10), S_OK);
  CLIENT* first = conn.handle();
  EXPECT_EQ(conn.Connect("127.0.0.1", 0, 10), E_ABORT);
  EXPECT_EQ(conn.handle(), first);
  EXPECT_EQ(conn.Disconnect(), S_OK);
  EXPECT_EQ(conn.handle(), nullptr);
  EXPECT_EQ(rt::library_inits(), 1u);
  EXPECT_EQ(rt::library_ends(), 1u);
  EXPECT_EQ(pauses_, std::vector<ms>{ms(100)});
}

TEST_F(RpcTest, UnreachableHostGivesUpAfterThreeAttemptsWithoutSleeping) {
  rt::set_portmapper_ports(closed_port(), closed_port());
  const auto start = std::chrono::steady_clock::now();
  ComPtr<ITelvo5> online;
  ASSERT_EQ(CTelvoOnline::create_instance(nullptr, ITelvo5::iid, online.put_void()), S_OK);
  TELVOSESSION2 s{};
  std::strcpy(s.szHostName, "127.0.0.1");
  s.uTelvoVersion = 10;
  EXPECT_EQ(online->OpenSession2(&s), E_ABORT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(pauses_, (std::vector<ms>{ms(500), ms(500), ms(500)}));
  ErrorObject e = take_error();
  ASSERT_TRUE(e.present);
  EXPECT_EQ(e.description.rfind("clnt_create: RPC: Remote system error - Connection refused", 0), 0u) << e.description;
  EXPECT_NE(trace().find("clnt_create #3 failed"), std::string::npos);
  EXPECT_EQ(online->CloseSession(), S_OK);
  EXPECT_EQ(rt::library_inits(), rt::library_ends());
}

// A program port whose accept queue is full drops every SYN, like a host that does not answer:
// each attempt gives up after the session's time-out instead of the system's connect time-out.
TEST_F(RpcTest, ConnectToAHostThatDoesNotAnswerIsBoundedByTheTimeout) {
  int full = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(full, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(full, 0), 0);
  getsockname(full, reinterpret_cast<sockaddr*>(&a), &len);
  std::vector<int> queued;
  for (int i = 0; i < 4; ++i) {  // fill the queue; the connects beyond it stay pending
    int q = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(q, reinterpret_cast<sockaddr*>(&a), sizeof a);
    queued.push_back(q);
  }
  peers::PortMapperPeer mapper;
  ASSERT_TRUE(mapper.start());
  mapper.set(kTelvoProgram, 10, IPPROTO_TCP, ntohs(a.sin_port));
  rt::set_portmapper_ports(mapper.udp_port(), mapper.udp_port());
  const auto start = std::chrono::steady_clock::now();
  CRpcConnection conn;
  EXPECT_EQ(conn.Connect("127.0.0.1", 100, 10), E_ABORT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(mapper.getports().size(), 3u);
  for (int q : queued) close(q);
  close(full);
}

// ---- the port mapper's UDP lookup on a virtual clock -----------------------------------------

// Each wait of the lookup looks for an answer for at most `grace_ms_` of real time (so that a
// peer's answer can arrive) and otherwise moves the virtual clock on by the whole wait.
class UdpLookupTest : public RpcTest {
 protected:
  void SetUp() override {
    RpcTest::SetUp();
    rt::set_udp_clock([this] { return now_; },
                      [this](int fd, int wait) {
                        if (++waits_ > 1000) throw std::runtime_error("the lookup waits without end");
                        pollfd p{fd, POLLIN, 0};
                        int n = poll(&p, 1, std::min(wait, grace_ms_));
                        if (n == 0) now_ += ms(wait);
                        return n;
                      });
  }
  ms elapsed() const { return std::chrono::duration_cast<ms>(now_ - std::chrono::steady_clock::time_point{}); }

  std::chrono::steady_clock::time_point now_{};
  int grace_ms_ = 0;
  int waits_ = 0;
};

// A port mapper that drops every query: each attempt's lookup ends at the session's time-out,
// and never later than 5 s however long the time-out is, resending once a second; then the
// connection gives up after its three attempts.
TEST_F(UdpLookupTest, SilentPortMapperEndsEachAttemptWithinItsLimit) {
  standard_.drop_queries(-1);  // its TCP port is another number: nothing answers there
  struct Case {
    uint32_t timeout_ms;
    ms per_attempt;
    size_t datagrams;
  } cases[] = {{0, ms(5000), 5}, {30000, ms(5000), 5}, {2000, ms(2000), 2}, {300, ms(300), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout_ms);
    now_ = {};
    pauses_.clear();
    const size_t before = standard_.getports().size();
    CRpcConnection conn;
    EXPECT_EQ(conn.Connect("127.0.0.1", c.timeout_ms, 10), E_ABORT);
    EXPECT_EQ(elapsed(), 3 * c.per_attempt);
    EXPECT_TRUE(standard_.wait_for_getports(before + 3 * c.datagrams, ms(5000)));
    EXPECT_EQ(standard_.getports().size() - before, 3 * c.datagrams);
    EXPECT_EQ(pauses_, (std::vector<ms>{ms(500), ms(500), ms(500)}));
  }
}

// Within a person's action every wait shares the action's one bound: the attempts end when it
// is spent, however long each of them could take, and no pause follows a spent bound.
TEST_F(UdpLookupTest, APersonsActionBoundsAllAttemptsTogether) {
  standard_.drop_queries(-1);
  rt::set_action_clock([this] { return now_; });
  struct Case {
    uint32_t timeout_ms;
    ms bound;
    ms elapsed;
    size_t datagrams;
    size_t pauses;
  } cases[] = {{0, ms(700), ms(700), 1, 0}, {2000, ms(3000), ms(3000), 3, 1}, {300, ms(60000), ms(900), 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound.count());
    now_ = {};
    pauses_.clear();
    const size_t before = standard_.getports().size();
    telvorpc::ActionDeadline action(c.bound);
    CRpcConnection conn;
    EXPECT_EQ(conn.Connect("127.0.0.1", c.timeout_ms, 10), E_ABORT);
    EXPECT_EQ(elapsed(), c.elapsed);
    EXPECT_TRUE(standard_.wait_for_getports(before + c.datagrams, ms(5000)));
    EXPECT_EQ(standard_.getports().size() - before, c.datagrams);
    EXPECT_EQ(pauses_.size(), c.pauses);
  }
}

// A call to a system that took the connection and then stopped answering: the call runs
// through the wait runner, and the runner's Cancel ends it at once with a failure.
TEST_F(RpcTest, TheWaitRunnerRunsACallAndItsCancelEndsIt) {
  int silent = socket(AF_INET, SOCK_STREAM, 0);  // accepts through the kernel, never answers
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(silent, 4), 0);
  getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len);
  standard_.set(kTelvoProgram, 12, IPPROTO_TCP, ntohs(a.sin_port));
  int jobs = 0;
  std::thread::id ran_on;
  telvorpc::SetWaitRunner([&](const std::function<void()>& job, const std::function<void()>& cancel) {
    ++jobs;
    std::thread worker([&] {
      ran_on = std::this_thread::get_id();
      job();
    });
    if (jobs == 2) cancel();  // the call: the person gives up at once
    worker.join();
  });
  CRpcConnection conn;
  ASSERT_EQ(conn.Connect("127.0.0.1", 30000, 12), S_OK);
  const auto start = std::chrono::steady_clock::now();
  timeval tv{25, 0};
  const auto none = reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(xdr_void));
  EXPECT_NE(clnt_call(conn.handle(), NULLPROC, none, nullptr, none, nullptr, tv), RPC_SUCCESS);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(jobs, 2);  // the attempts at the client, then the call
  EXPECT_NE(ran_on, std::this_thread::get_id());
  telvorpc::SetWaitRunner(nullptr);
  conn.Disconnect();
  close(silent);
}

// The first query is lost: the lookup sends it again after a second and takes that answer.
TEST_F(UdpLookupTest, LostQueryIsSentAgain) {
  grace_ms_ = 200;
  standard_.drop_queries(1);
  CRpcConnection conn;
  ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10), S_OK);
  EXPECT_GE(standard_.getports().size(), 2u);
  EXPECT_GE(elapsed(), ms(1000));
  EXPECT_LT(elapsed(), ms(5000));
  EXPECT_TRUE(pauses_.empty());  // the first attempt
}

// The port mapper names a program port where nothing listens: the connect, still in progress
// when it returns, is refused by the remote system, and the attempt fails at once rather than
// handing out a client on a dead socket.
TEST_F(UdpLookupTest, ProgramPortRefusedAfterTheConnectStarted) {
  grace_ms_ = 1000;
  standard_.set(kTelvoProgram, 11, IPPROTO_TCP, closed_port());
  const auto start = std::chrono::steady_clock::now();
  CRpcConnection conn;
  EXPECT_EQ(conn.Connect("127.0.0.1", 0, 11), E_ABORT);
  EXPECT_EQ(conn.handle(), nullptr);
  EXPECT_EQ(rpc_createerr.cf_stat, RPC_SYSTEMERROR);
  EXPECT_EQ(rpc_createerr.cf_error.re_errno, ECONNREFUSED);
  EXPECT_EQ(standard_.getports().size(), 3u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// ---- version probe ------------------------------------------------------------------------------

class VersionsTest : public RpcTest {
 protected:
  HRESULT probe(peers::VersionPeer& peer, ULONG* low, ULONG* high) {
    if (peer.tcp_port() == 0) {
      EXPECT_TRUE(peer.start());
    }
    standard_.set(kTelvoProgram, 2, IPPROTO_TCP, peer.tcp_port());
    ComPtr<ITelvoRpcInfo> info;
    EXPECT_EQ(CTelvoRpcInfo::create_instance(nullptr, ITelvoRpcInfo::iid, info.put_void()), S_OK);
    return info->GetVersions(u"127.0.0.1", low, high);
  }
};

TEST_F(VersionsTest, RangeComesFromTheMismatchAnswer) {
  peers::VersionPeer peer(kTelvoProgram, 2, 10);
  ULONG low = 0, high = 0;
  ASSERT_EQ(probe(peer, &low, &high), S_OK);
  EXPECT_EQ(low, 2u);
  EXPECT_EQ(high, 10u);
  EXPECT_EQ(standard_.getports().back()[1], 0u);  // asked for version 0
  EXPECT_EQ(probe(peer, nullptr, nullptr), S_OK);
}

TEST_F(VersionsTest, PeerAcceptingVersionZeroFails) {
  peers::VersionPeer peer(kTelvoProgram, 2, 10, true);
  ULONG low = 77, high = 77;
  EXPECT_EQ(probe(peer, &low, &high), E_FAIL);
  EXPECT_EQ(low, 77u);
  EXPECT_EQ(high, 77u);
  EXPECT_NE(trace().find("clnt_call returned 0 (RPC_PROGVERSMISMATCH was expected)"), std::string::npos);
  EXPECT_TRUE(take_error().present);
}

TEST_F(VersionsTest, NullHostIsRefusedWithoutAConnection) {
  ComPtr<ITelvoRpcInfo> info;
  ASSERT_EQ(CTelvoRpcInfo::create_instance(nullptr, ITelvoRpcInfo::iid, info.put_void()), S_OK);
  ULONG low = 0, high = 0;
  EXPECT_EQ(info->GetVersions(nullptr, &low, &high), E_POINTER);
  EXPECT_TRUE(standard_.getports().empty());
  EXPECT_EQ(rt::library_inits(), 0u);
}

// ---- online sessions ----------------------------------------------------------------------------

class OnlineSessionTest : public RpcTest {
 protected:
  void SetUp() override {
    RpcTest::SetUp();
    g_events.clear();
    register_classes(kEventHooks, 1);
    reg::store().set_value(reg::Hive::LocalMachine, std::string(reg::kRoot) + "\\TELVO\\Hooks",
                           guid_to_string(kEventHook), reg::Value::string(""));
  }
  void TearDown() override {
    unregister_classes(kEventHooks, 1);
    RpcTest::TearDown();
  }
  ComPtr<ITelvo5> make() {
    ComPtr<ITelvo5> o;
    EXPECT_EQ(CTelvoOnline::create_instance(nullptr, ITelvo5::iid, o.put_void()), S_OK);
    return o;
  }
  static TELVOSESSION2 record(const char* host) {
    TELVOSESSION2 s{};
    std::strncpy(s.szHostName, host, sizeof s.szHostName - 1);
    s.uTelvoVersion = 10;
    return s;
  }
};

TEST_F(OnlineSessionTest, NestedOpensShareTheFirstConnection) {
  auto o = make();
  TELVOSESSION2 first = record("127.0.0.1"), second = record("192.0.2.1");
  ASSERT_EQ(o->OpenSession2(&first), S_OK);
  ASSERT_EQ(o->OpenSession2(&second), S_OK);
  EXPECT_EQ(standard_.getports().size(), 1u);
  EXPECT_EQ(o->CloseSession(), S_OK);
  EXPECT_EQ(rt::library_ends(), 0u);
  EXPECT_EQ(o->CloseSession(), S_OK);
  EXPECT_EQ(rt::library_ends(), 1u);
  EXPECT_EQ(g_events, (std::vector<std::string>{"open 1", "open 2", "close 2", "close 1"}));
  EXPECT_EQ(online_session_lock().depth(), 0u);
}

TEST_F(OnlineSessionTest, RefusedOpensAndClosesTellTheHooksNothing) {
  auto o = make();
  EXPECT_EQ(o->CloseSession(), S_OK);
  EXPECT_EQ(o->OpenSession2(nullptr), E_POINTER);
  EXPECT_EQ(static_cast<ITelvo*>(o.get())->OpenSession(nullptr), E_POINTER);
  TELVOSESSION2 unterminated{};
  std::memset(unterminated.szHostName, 'a', sizeof unterminated.szHostName);
  EXPECT_EQ(o->OpenSession2(&unterminated), E_INVALIDARG);
  EXPECT_TRUE(g_events.empty());
  EXPECT_TRUE(standard_.getports().empty());
  EXPECT_EQ(online_session_lock().depth(), 0u);
}

TEST_F(OnlineSessionTest, FailedConnectLeavesTheObjectClosed) {
  rt::set_portmapper_ports(closed_port(), closed_port());
  auto o = make();
  TELVOSESSION2 s = record("127.0.0.1");
  EXPECT_EQ(o->OpenSession2(&s), E_ABORT);
  EXPECT_EQ(o->CloseSession(), S_OK);
  EXPECT_EQ(g_events, std::vector<std::string>{"open 1"});
  EXPECT_EQ(online_session_lock().depth(), 0u);
}

TEST_F(OnlineSessionTest, AnotherThreadCannotOpenWhileASessionIsOpen) {
  std::vector<ms> waits;
  online_session_lock().set_timing(ms(50), ms(1000), [&](ms d) { waits.push_back(d); });
  auto o = make();
  TELVOSESSION2 s = record("127.0.0.1");
  ASSERT_EQ(o->OpenSession2(&s), S_OK);
  HRESULT other = S_OK, close_other = S_OK;
  testing_wait::run_within("another thread's open, which should give up after the wait limit,", [&] {
    auto o2 = make();
    TELVOSESSION2 s2 = record("127.0.0.1");
    other = o2->OpenSession2(&s2);
    close_other = o->CloseSession();
  });
  EXPECT_EQ(other, E_FAIL);
  EXPECT_EQ(close_other, E_FAIL);
  EXPECT_FALSE(waits.empty());
  EXPECT_EQ(o->CloseSession(), S_OK);
}

// The ports of the record reach the connection; a number no port has is refused before
// anything is counted.
TEST_F(OnlineSessionTest, OpenSession3ConnectsThroughTheRecordsPortMapper) {
  peers::PortMapperPeer own;
  ASSERT_TRUE(own.start());
  own.set(kTelvoProgram, 10, IPPROTO_TCP, program_.tcp_port());
  ComPtr<ITelvo13> o = make().as<ITelvo13>();
  ASSERT_TRUE(o);
  TELVOSESSION3 s{};
  std::strcpy(s.szHostName, "127.0.0.1");
  s.uTelvoVersion = 10;
  for (uint32_t* port : {&s.uPortmapperPort, &s.uProgramPort}) {
    *port = 65536;
    EXPECT_EQ(o->OpenSession3(&s), E_INVALIDARG);
    *port = 0;
  }
  EXPECT_TRUE(g_events.empty());
  s.uPortmapperPort = own.udp_port();
  ASSERT_EQ(o->OpenSession3(&s), S_OK);
  EXPECT_EQ(own.getports().size(), 1u);
  EXPECT_TRUE(standard_.getports().empty());
  EXPECT_EQ(o->CloseSession(), S_OK);
  EXPECT_EQ(g_events, (std::vector<std::string>{"open 1", "close 1"}));
}

TEST_F(OnlineSessionTest, OpenSessionConnectsLikeOpenSession2) {
  auto o = make();
  TELVOSESSION s{};
  std::strcpy(s.szHostName, "127.0.0.1");
  s.dwTimeout = 2500;
  s.uTelvoVersion = 10;
  ASSERT_EQ(static_cast<ITelvo*>(o.get())->OpenSession(&s), S_OK);
  timeval tv{};
  CLIENT* c = static_cast<CTelvoOnline*>(static_cast<ITelvo10*>(o.get()))->client();
  ASSERT_NE(c, nullptr);
  clnt_control(c, CLGET_TIMEOUT, reinterpret_cast<char*>(&tv));
  EXPECT_EQ(tv.tv_sec, 2);
  EXPECT_EQ(tv.tv_usec, 500000);
  EXPECT_EQ(o->CloseSession(), S_OK);
}

}  // namespace
}  // namespace telvo_test
