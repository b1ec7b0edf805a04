// The client stubs against the simulator (synthetic answers, fault switches) and against an
// in-process peer that shows what went over the wire.
#include <netinet/in.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "peers/rpc_peer.h"
#include "peers/telsim_process.h"
#include "platform/registry/test_support.h"
#include "stub_harness.h"
#include "telvo_prog.h"
#include "telvorpc/connection.h"
#include "telvorpc/test_support.h"

namespace stub_test {
namespace {

namespace rt = telvorpc::testing;

// A null `proc` stands for a procedure without an argument and gives no bytes. Otherwise
// `xdr_sizeof` measures the value first, since the memory stream cannot grow.
std::vector<char> encode(xdrproc_t proc, void* value) {
  if (!proc) return {};
  std::vector<char> bytes(xdr_sizeof(proc, value));
  XDR x;
  xdrmem_create(&x, bytes.data(), static_cast<u_int>(bytes.size()), XDR_ENCODE);
  // XDR output is a multiple of four bytes long, so this one-byte result can't be mistaken for a
  // real encoding.
  if (!proc(&x, value)) return {'?'};
  return bytes;
}

// Zeroed, suitably aligned storage for one value of any of the library's types.
struct Area {
  // The `+ 1` covers the remainder of the division and keeps `get()` usable for size 0: with a
  // 32-byte `max_align_t`, 40 bytes take two elements and 0 bytes take one. The vector
  // value-initializes its elements, which zeroes them.
  explicit Area(size_t size) : words(size / sizeof(max_align_t) + 1) {}
  void* get() { return words.data(); }
  std::vector<max_align_t> words;
};

class StubsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::registry::testing::use_memory_store();
    rt::reset_rpc_state();
    // This sleeper returns at once, so waits made through it cost the tests no time.
    rt::set_sleeper([](std::chrono::milliseconds) {});
  }
  void TearDown() override { rt::reset_rpc_state(); }

  // The ports exist only once the simulator runs, so they are set after the start, and a test must
  // call this before it connects.
  void start(peers::TelsimProcess& sim, const std::vector<std::string>& args) {
    ASSERT_TRUE(sim.start(TELSIM_PROGRAM, args)) << sim.error();
    rt::set_portmapper_ports(sim.pmap_udp(), sim.pmap_udp());
  }
};

// What the simulator answers `c` with the argument `arg`.
std::vector<char> predicted(const ProcCase& c, void* arg) {
  std::vector<char> arg_bytes = encode(c.xdr_arg, arg);
  Area expected(c.res_size);
  // The seed comes from the procedure number and the encoded argument, so an answer matches only
  // if the simulator seeds its fill with the same argument bytes. Without an argument the byte
  // count is 0.
  telvofill::Rng r{telvofill::seed_of(c.num, arg_bytes.data(), arg_bytes.size())};
  c.fill_res(expected.get(), r);
  std::vector<char> bytes = encode(c.xdr_res, expected.get());
  // Frees what `fill_res` hung below the result, while `Area` keeps the storage itself. `arg`
  // stays with the caller.
  xdr_free(c.xdr_res, static_cast<char*>(expected.get()));
  return bytes;
}

TEST_F(StubsTest, EveryProcedureCrossesTheWireBothWays) {
  peers::TelsimProcess sim;
  start(sim, {"--mode", "synthetic"});
  telvorpc::CRpcConnection conn;
  ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10), platform::com::S_OK);
  // Failures are collected instead of ending the loop, so one bad procedure doesn't hide the rest.
  std::vector<std::string> wrong;
  for (const ProcCase& c : every_procedure()) {
    Area arg(c.arg_size);
    // Each procedure gets a repeatable seed of its own. The product wraps at 32 bits and `| 1u`
    // keeps it nonzero: number 2 gives 1013904226, then 1013904227.
    telvofill::Rng r{c.num * 2654435761u | 1u};
    if (c.fill_arg) c.fill_arg(arg.get(), r);
    const std::vector<char> expected = predicted(c, arg.get());
    void* got = c.call(arg.get(), conn.handle());
    if (!got) {
      wrong.push_back(std::string(c.stub) + ": " + clnt_sperror(conn.handle(), ""));
    } else {
      // Encodings are compared, not structs, because pointers and padding in memory may differ
      // between equal values.
      if (encode(c.xdr_res, got) != expected) wrong.push_back(std::string(c.stub) + ": answer differs");
      clnt_freeres(conn.handle(), c.xdr_res, static_cast<char*>(got));
    }
    // The argument's nested data is needed by both the prediction and the call, so it is freed
    // last.
    if (c.xdr_arg) xdr_free(c.xdr_arg, static_cast<char*>(arg.get()));
  }
  // The 595 procedures of version 10, and one of 3000 + slot for each of the 144 rows added later.
  const auto later = std::count_if(every_procedure().begin(), every_procedure().end(),
                                   [](const ProcCase& c) { return c.num >= 3000; });
  EXPECT_EQ(every_procedure().size() - static_cast<size_t>(later), 595u);
  EXPECT_EQ(later, 144);
  // The message is built only when the expectation fails, so `front()` isn't reached on an empty
  // list.
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " procedures, first: " << wrong.front();
}

TEST_F(StubsTest, SecondCallStartsFromAZeroedArea) {
  peers::TelsimProcess sim;
  start(sim, {"--mode", "synthetic"});
  telvorpc::CRpcConnection conn;
  ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10), platform::com::S_OK);
  vs_id_t id{};
  std::memcpy(id.id, "\1\2\3\4", 4);
  const ProcCase* sas = nullptr;
  // The row is looked up for its `xdr_res`, which frees and encodes the result below, and for
  // `predicted`.
  for (const ProcCase& c : every_procedure())
    if (c.num == VS_SASTLNINFOLIST_GET) sas = &c;
  ASSERT_NE(sas, nullptr);
  vs_sastlninfolist_res_t* first = vs_sastlninfolist_get_10(&id, conn.handle());
  ASSERT_NE(first, nullptr);
  // Freeing must come before the overwrite, because it follows the pointers inside the result.
  clnt_freeres(conn.handle(), sas->xdr_res, reinterpret_cast<char*>(first));
  std::memset(static_cast<void*>(first), 0xAB, sizeof *first);  // a stale pointer would be reused
  vs_sastlninfolist_res_t* second = vs_sastlninfolist_get_10(&id, conn.handle());
  // The same address shows that the second answer was decoded into the area just filled with 0xAB;
  // at another address the test would prove nothing.
  ASSERT_EQ(second, first);
  EXPECT_EQ(encode(sas->xdr_res, second), predicted(*sas, &id));
  clnt_freeres(conn.handle(), sas->xdr_res, reinterpret_cast<char*>(second));
}

TEST_F(StubsTest, FaultSwitchesGiveTheLibraryStatus) {
  peers::TelsimProcess sim;
  start(sim, {"--mode", "synthetic", "--refuse", "155", "--garbage", "127", "--stall", "163", "--error", "181"});
  telvorpc::CRpcConnection conn;
  ASSERT_EQ(conn.Connect("127.0.0.1", 200, 10), platform::com::S_OK);  // the stall ends after 200 ms
  vs_sastyp_t typ{};
  vs_id_t id{};
  // The stubs differ in argument and result types. Lambdas without captures bring them to one
  // function pointer type, so one loop can run them.
  struct Case {
    const char* what;
    void* (*call)(void*, CLIENT*);
    void* arg;
    clnt_stat status;
  } cases[] = {
      {"refused", [](void* a, CLIENT* c) -> void* { return vs_sasidlist_get_10(static_cast<vs_sastyp_t*>(a), c); }, &typ,
       RPC_PROCUNAVAIL},
      {"garbled", [](void* a, CLIENT* c) -> void* { return vs_ra_delete_10(static_cast<vs_id_t*>(a), c); }, &id,
       RPC_CANTDECODERES},
      {"stalled", [](void* a, CLIENT* c) -> void* { return vs_sastlninfolist_get_10(static_cast<vs_id_t*>(a), c); },
       &id, RPC_TIMEDOUT},
  };
  for (const Case& c : cases) {
    // The cases share one connection, so a refused or garbled answer must leave it usable for the
    // next call.
    EXPECT_EQ(c.call(c.arg, conn.handle()), nullptr) << c.what;
    rpc_err err{};
    // The handle keeps the status of its latest call, so it is read before the next one.
    clnt_geterr(conn.handle(), &err);
    EXPECT_EQ(err.re_status, c.status) << c.what;
  }
}

// Canned answers: the worked encodings of the wire rules, answered as they stand.
TEST_F(StubsTest, ScriptedAnswersAreDecodedAsRecorded) {
  // `mkstemp` writes the chosen name into this array, so it has to be writable, and `pattern` is
  // the real path afterwards.
  char pattern[] = "/tmp/telsim_script_XXXXXX";
  int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  // The procedure number is decimal and the words after it are hexadecimal. In the last answer
  // 00000000 is `ok`, 00000069 is code 105 and the next 1 is the parameter count, which the checks
  // below read back.
  const std::string script =
      "# procedure, then the encoded result union\n"
      "127 00000001 00000001\n"                                  // vs_bool_res_t, true
      "131 00000001 00000002 00000007 00000009\n"                // vs_ulist_res_t, 7 and 9
      "1 00000000 00000069 00000001 00000001 00000001 00000003"  // error 105, one parameter
      " 00000000 00000000 00000000 00000000 00000000 00000000\n";
  ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fd);
  peers::TelsimProcess sim;
  start(sim, {"--mode", "synthetic", "--script", pattern});
  // The script is read during the start, since a bad one makes the start fail, so the file can go
  // now.
  unlink(pattern);
  telvorpc::CRpcConnection conn;
  ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10), platform::com::S_OK);
  vs_id_t id{};
  vs_bool_res_t* b = vs_ra_delete_10(&id, conn.handle());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->ok, 1);
  EXPECT_EQ(b->vs_bool_res_t_u.value, vs_bool_true);
  clnt_freeres(conn.handle(), reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), reinterpret_cast<char*>(b));
  vs_ulist_res_t* l = vs_ranrlist_get_cand_10(nullptr, conn.handle());
  ASSERT_NE(l, nullptr);
  // The length is asserted, not just expected, because the next line indexes element 1.
  ASSERT_EQ(l->vs_ulist_res_t_u.value.vs_ulist_t_len, 2u);
  EXPECT_EQ(l->vs_ulist_res_t_u.value.vs_ulist_t_val[1], 9u);
  clnt_freeres(conn.handle(), reinterpret_cast<xdrproc_t>(xdr_vs_ulist_res_t), reinterpret_cast<char*>(l));
  vs_sysparam_t param{};
  vs_uint_res_t* e = vs_sysparam_get_10(&param, conn.handle());
  // An error reported by the procedure still comes back as a result, with `ok` 0 and `errorinfo`
  // filled. A null result means the call itself failed.
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ok, 0);
  EXPECT_EQ(e->vs_uint_res_t_u.errorinfo.code, 105u);
  ASSERT_EQ(e->vs_uint_res_t_u.errorinfo.params.params_len, 1u);
  EXPECT_EQ(e->vs_uint_res_t_u.errorinfo.params.params_val[0].value, 3);
  clnt_freeres(conn.handle(), reinterpret_cast<xdrproc_t>(xdr_vs_uint_res_t), reinterpret_cast<char*>(e));
}

TEST_F(StubsTest, BadScriptStopsTheSimulator) {
  char pattern[] = "/tmp/telsim_script_XXXXXX";
  int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  // The second line's word has seven digits where the accepted scripts use eight. The first line
  // is well formed, so one bad line is enough to reject the script.
  const std::string script = "127 00000001 00000001\n131 0000000\n";
  ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fd);
  peers::TelsimProcess sim;
  // Calls the process directly, since the fixture's `start` asserts success.
  EXPECT_FALSE(sim.start(TELSIM_PROGRAM, {"--script", pattern}));
  unlink(pattern);
}

TEST_F(StubsTest, SimulatorServesItsVersionRange) {
  peers::TelsimProcess sim;
  start(sim, {"--versions", "2-10"});
  telvorpc::CRpcConnection conn;
  // Zero lies outside the served range, so values left unset would fail the checks.
  uint32_t low = 0, high = 0;
  EXPECT_EQ(conn.QueryVersions("127.0.0.1", &low, &high), platform::com::S_OK);
  EXPECT_EQ(low, 2u);
  EXPECT_EQ(high, 10u);
}

TEST_F(StubsTest, DropAfterEndsTheConnection) {
  peers::TelsimProcess sim;
  start(sim, {"--mode", "synthetic", "--drop-after", "1"});
  telvorpc::CRpcConnection conn;
  ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10), platform::com::S_OK);
  vs_id_t id{};
  // This call uses up the one allowed by `--drop-after 1`, so the same call below gets no reply
  // and ends in `RPC_CANTRECV`.
  vs_bool_res_t* first = vs_ra_delete_10(&id, conn.handle());
  ASSERT_NE(first, nullptr);
  clnt_freeres(conn.handle(), reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), reinterpret_cast<char*>(first));
  EXPECT_EQ(vs_ra_delete_10(&id, conn.handle()), nullptr);
  rpc_err err{};
  clnt_geterr(conn.handle(), &err);
  EXPECT_EQ(err.re_status, RPC_CANTRECV);
}

TEST_F(StubsTest, TavknCreateRefusedCarriesNoErrorInformation) {
  peers::TelsimProcess sim;
  start(sim, {"--mode", "synthetic", "--error", "181"});
  telvorpc::CRpcConnection conn;
  ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10), platform::com::S_OK);
  vs_tavkninfo_t info{};
  vs_tavkn_create_res_t* res = vs_tavkn_create_10(&info, conn.handle());
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->ok, 0);
  const vs_id_t zero{};
  // `value` is read although `ok` is 0: it must still be all zero, which shows that nothing was
  // decoded into the union.
  EXPECT_EQ(std::memcmp(&res->vs_tavkn_create_res_t_u.value, &zero, sizeof zero), 0);
  clnt_freeres(conn.handle(), reinterpret_cast<xdrproc_t>(xdr_vs_tavkn_create_res_t), reinterpret_cast<char*>(res));
}

// A peer that records the call and answers {ok 0, code 105, no parameters}.
TEST_F(StubsTest, ProcedureWithoutArgumentSendsNothingAndErrorAnswerIsReturned) {
  peers::RpcPeer peer([](const peers::CallInfo&) {
    peers::Reply r;
    // Three big-endian words of four bytes each: 0, 105 and 0.
    r.results = {0, 0, 0, 0, 0, 0, 0, 105, 0, 0, 0, 0};
    return r;
  });
  peers::PortMapperPeer mapper;
  ASSERT_TRUE(peer.start());
  ASSERT_TRUE(mapper.start());
  // `Connect` gets port 0 and finds the peer through the mapper, so the entry and the mapper's
  // ports must be set before it.
  mapper.set(telvorpc::kTelvoProgram, 10, IPPROTO_TCP, peer.tcp_port());
  rt::set_portmapper_ports(mapper.udp_port(), mapper.udp_port());
  telvorpc::CRpcConnection conn;
  ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10), platform::com::S_OK);
  // A recognizable non-null argument: if the stub encoded anything from it, the bytes would show
  // up in the recorded `args`.
  char junk[64];
  std::memset(junk, 0x5A, sizeof junk);
  vs_ggainfolist_res_t* res = vs_ggainfolist_get_10(junk, conn.handle());
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->ok, 0);
  EXPECT_EQ(res->vs_ggainfolist_res_t_u.errorinfo.code, 105u);
  clnt_freeres(conn.handle(), reinterpret_cast<xdrproc_t>(xdr_vs_ggainfolist_res_t), reinterpret_cast<char*>(res));
  // Exactly one recorded call also shows that connecting added none, and makes index 0 valid
  // below.
  ASSERT_EQ(peer.calls().size(), 1u);
  EXPECT_EQ(peer.calls()[0].proc, static_cast<uint32_t>(VS_GGAINFOLIST_GET));
  EXPECT_TRUE(peer.calls()[0].args.empty());
  peer.stop();
}

}  // namespace
}  // namespace stub_test
