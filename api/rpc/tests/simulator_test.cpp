// The simulator serves its clients side by side: one that sends half a call record holds up
// nobody, finishes its call when the rest comes, and is cut off when the rest does not come in time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "peers/telsim_process.h"
#include "platform/registry/test_support.h"
#include "telvo_prog.h"
#include "telvorpc/connection.h"
#include "telvorpc/test_support.h"

namespace {

namespace rt = telvorpc::testing;
using Clock = std::chrono::steady_clock;

void put_word(std::vector<unsigned char>& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<unsigned char>(v >> shift));
}

// One record holding the call of `proc` with a vs_id_t argument, as a client sends it.
std::vector<unsigned char> call_record(uint32_t xid, uint32_t proc) {
  std::vector<unsigned char> body;
  for (uint32_t w : {xid, 0u, 2u, 351445u, 10u, proc, 0u, 0u, 0u, 0u}) put_word(body, w);
  for (unsigned char c : {1, 0, 0, 0}) body.push_back(c);  // the id, 4 bytes
  std::vector<unsigned char> record;
  put_word(record, 0x80000000u | static_cast<uint32_t>(body.size()));
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

int connect_to(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// What arrives within `ms`: the bytes read, and whether the stream ended.
struct Received {
  std::string bytes;
  bool ended = false;
};
Received receive(int fd, int ms, size_t enough) {
  Received r;
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (r.bytes.size() < enough) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[256];
    const ssize_t got = recv(fd, buf, sizeof buf, 0);
    if (got <= 0) {
      r.ended = true;
      break;
    }
    r.bytes.append(buf, static_cast<size_t>(got));
  }
  return r;
}

class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::registry::testing::use_memory_store();
    rt::reset_rpc_state();
    rt::set_sleeper([](std::chrono::milliseconds) {});
  }
  void TearDown() override { rt::reset_rpc_state(); }

  // Another client's call through the library, timed.
  double other_client_call_ms() {
    const auto start = Clock::now();
    telvorpc::CRpcConnection conn;
    EXPECT_EQ(conn.Connect("127.0.0.1", 0, 10), platform::com::S_OK);
    vs_id_t id{};
    vs_bool_res_t* res = vs_ra_delete_10(&id, conn.handle());
    EXPECT_NE(res, nullptr) << clnt_sperror(conn.handle(), "");
    if (res) clnt_freeres(conn.handle(), reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), reinterpret_cast<char*>(res));
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
};

TEST_F(SimulatorTest, HalfARecordHoldsUpNobodyAndIsAnsweredWhenComplete) {
  peers::TelsimProcess sim;
  ASSERT_TRUE(sim.start(TELSIM_PROGRAM, {"--mode", "synthetic"})) << sim.error();
  rt::set_portmapper_ports(sim.pmap_udp(), sim.pmap_udp());
  const int slow = connect_to(sim.program());
  ASSERT_GE(slow, 0);
  const std::vector<unsigned char> record = call_record(0x5eed, VS_RA_DELETE);
  const size_t half = record.size() / 2;
  ASSERT_EQ(send(slow, record.data(), half, 0), static_cast<ssize_t>(half));
  // Twice, so that the second call meets the half record already waiting.
  for (int i = 0; i < 2; ++i) EXPECT_LT(other_client_call_ms(), 1000.0) << "call " << i;
  ASSERT_EQ(send(slow, record.data() + half, record.size() - half, 0), static_cast<ssize_t>(record.size() - half));
  const Received r = receive(slow, 5000, 8);
  ASSERT_GE(r.bytes.size(), 8u) << "the completed call got no answer";
  EXPECT_EQ(r.bytes.substr(4, 4), std::string("\0\0\x5e\xed", 4)) << "the answer carries the call's xid";
  close(slow);
}

TEST_F(SimulatorTest, RecordNotFinishedInTimeEndsItsConnectionOnly) {
  peers::TelsimProcess sim;
  ASSERT_TRUE(sim.start(TELSIM_PROGRAM, {"--mode", "synthetic", "--record-deadline", "200"})) << sim.error();
  rt::set_portmapper_ports(sim.pmap_udp(), sim.pmap_udp());
  // A header alone, and a record cut short in its body.
  std::vector<int> stuck;
  const std::vector<unsigned char> record = call_record(7, VS_RA_DELETE);
  for (size_t sent : {size_t{2}, record.size() - 3}) {
    const int fd = connect_to(sim.program());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, record.data(), sent, 0), static_cast<ssize_t>(sent));
    stuck.push_back(fd);
  }
  for (int fd : stuck) {
    const Received r = receive(fd, 5000, 1);
    EXPECT_TRUE(r.ended) << "the connection was not cut off";
    EXPECT_TRUE(r.bytes.empty()) << "a half record was answered";
    close(fd);
  }
  EXPECT_LT(other_client_call_ms(), 1000.0);
}

// Whether the stream has ended or holds bytes now, without waiting.
bool still_open(int fd) {
  char b;
  const ssize_t got = recv(fd, &b, 1, MSG_PEEK | MSG_DONTWAIT);
  return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// On the simulator's manual clock: a record begun but not finished is kept up to its deadline
// and cut off at it, the other clients served all along.
TEST_F(SimulatorTest, RecordIsCutOffAtItsDeadlineOnTheSimulatorsClock) {
  peers::TelsimProcess sim;
  ASSERT_TRUE(sim.start(TELSIM_PROGRAM, {"--mode", "synthetic", "--record-deadline", "300", "--clock", "manual"}))
      << sim.error();
  rt::set_portmapper_ports(sim.pmap_udp(), sim.pmap_udp());
  std::vector<int> stuck;
  const std::vector<unsigned char> record = call_record(9, VS_RA_DELETE);
  for (size_t sent : {size_t{2}, record.size() - 3}) {
    const int fd = connect_to(sim.program());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, record.data(), sent, 0), static_cast<ssize_t>(sent));
    stuck.push_back(fd);
  }
  // Both half records seen at time 0: the simulator takes each connection in a round of its own.
  for (int round = 0; round < 1000 && sim.command("waiting") != "waiting 2"; ++round) {
  }
  ASSERT_EQ(sim.command("waiting"), "waiting 2");
  ASSERT_EQ(sim.command("advance 299"), "clock 299");
  for (int fd : stuck) EXPECT_TRUE(still_open(fd)) << "cut off before its deadline";
  EXPECT_LT(other_client_call_ms(), 1000.0);
  ASSERT_EQ(sim.command("advance 1"), "clock 300");
  for (int fd : stuck) {
    const Received r = receive(fd, 2000, 1);  // the end of the stream is there already
    EXPECT_TRUE(r.ended) << "not cut off at its deadline";
    EXPECT_TRUE(r.bytes.empty()) << "a half record was answered";
    close(fd);
  }
}

}  // namespace
