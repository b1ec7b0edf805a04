// Every procedure that the desktop's and the web configurator's code can reach through the
// service interfaces is asked of the simulator of every release it runs: none of those the
// release offers answers "The function is not implemented." (catalogue code 35). The calls are
// found in the sources (a member call or a member pointer of a method of the interface chain),
// the procedure of a method through its online row (an older method's through its successor's),
// the interface a release offers through the release table.
#include <arpa/inet.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frvtools/server_choice.h"
#include "peers/telsim_process.h"
#include "platform/registry/test_support.h"
#include "stub_harness.h"
#include "telvo_fill.h"
#include "telvo_prog.h"
#include "telvorpc/connection.h"
#include "telvorpc/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace rt = telvorpc::testing;

struct Row {
  int slot = 0;
  int level = 0;  // the interface of the chain that adds it: 1 for ITelvo, N for ITelvoN
  std::string method, online;
  int proc = -1;
};

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The chain's rows of the slot table, by method.
std::map<std::string, Row> chain_rows(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, Row> rows;
  std::string line;
  int level = 0;
  while (std::getline(in, line)) {
    if (line.rfind("interface ", 0) == 0) {
      std::istringstream words(line.substr(10));
      std::string name;
      words >> name;
      level = name == "ITelvo" ? 1 : name.rfind("ITelvo", 0) == 0 ? std::atoi(name.c_str() + 6)
                                                                  : 0;
      continue;
    }
    if (level == 0 || line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, '|');) cells.push_back(trim(cell));
    if (cells.size() != 6) continue;
    Row r;
    r.slot = std::atoi(cells[0].c_str());
    r.level = level;
    r.method = cells[1];
    r.online = cells[4];
    r.proc = cells[5] == "-" ? -1 : std::atoi(cells[5].c_str());
    rows.emplace(r.method, r);
  }
  return rows;
}

// The procedure the online class calls for a row: its own, or its successor's for an older or
// forwarded method; -1 when the online class answers without the system.
int procedure_of(const Row& row, const std::map<int, const Row*>& by_slot, int depth = 0) {
  if (row.proc >= 0) return row.proc;
  std::istringstream words(row.online);
  std::string shape;
  int next = 0;
  words >> shape >> next;
  if (depth > 8 || next == 0 || (shape != "legacy" && shape != "adapt" && shape != "older" && shape != "forward"))
    return -1;
  const auto it = by_slot.find(next);
  return it == by_slot.end() ? -1 : procedure_of(*it->second, by_slot, depth + 1);
}

bool ident(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The names the code reaches as members: after "->", "." or "::".
void member_names(const std::string& text, std::set<std::string>& out) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    size_t at;
    if (text[i] == '-' && text[i + 1] == '>')
      at = i + 2;
    else if (text[i] == ':' && text[i + 1] == ':')
      at = i + 2;
    else if (text[i] == '.' && (i == 0 || !std::isdigit(static_cast<unsigned char>(text[i - 1]))))
      at = i + 1;
    else
      continue;
    size_t end = at;
    while (end < text.size() && ident(text[end])) ++end;
    if (end > at) out.insert(text.substr(at, end - at));
  }
}

// The methods the desktop's and the web configurator's code calls (their own tests and test
// fakes left out).
std::set<std::string> called_methods(const std::map<std::string, Row>& rows) {
  std::set<std::string> names;
  for (const char* top : {"plugins", "shell", "services", "web"}) {
    for (auto it = fs::recursive_directory_iterator(fs::path(PROJECT_SOURCE_DIR) / top);
         it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().filename().string();
      if (it->is_directory() && (name == "tests" || name == "testing")) {
        it.disable_recursion_pending();
        continue;
      }
      const std::string ext = it->path().extension().string();
      if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(it->path());
      std::stringstream text;
      text << in.rdbuf();
      member_names(text.str(), names);
    }
  }
  std::set<std::string> called;
  for (const std::string& n : names)
    if (rows.count(n)) called.insert(n);
  return called;
}

// The answer's status and, when it failed, its catalogue code (0 for a success).
bool answer_code(const stub_test::ProcCase& p, void* res, uint32_t* code) {
  std::vector<char> bytes(xdr_sizeof(p.xdr_res, res));
  XDR x;
  xdrmem_create(&x, bytes.data(), static_cast<u_int>(bytes.size()), XDR_ENCODE);
  if (!p.xdr_res(&x, res) || bytes.size() < 4) return false;
  uint32_t word[2] = {};
  std::memcpy(word, bytes.data(), std::min<size_t>(bytes.size(), 8));
  *code = ntohl(word[0]) == 1 || bytes.size() < 8 ? 0 : ntohl(word[1]);
  return true;
}

class DesktopCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::registry::testing::use_memory_store();
    rt::reset_rpc_state();
    rt::set_sleeper([](std::chrono::milliseconds) {});
    char pattern[] = "/tmp/telsim_calls_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
  }
  void TearDown() override {
    rt::reset_rpc_state();
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  std::string base_;
};

TEST_F(DesktopCalls, EveryReleaseAnswersEveryCallItOffers) {
  const std::map<std::string, Row> rows = chain_rows(PROJECT_SOURCE_DIR "/api/idl/telvo.slots");
  ASSERT_GT(rows.size(), 800u);
  std::map<int, const Row*> by_slot;
  for (const auto& [name, row] : rows) by_slot[row.slot] = &row;
  const std::set<std::string> called = called_methods(rows);
  // The fault log's severity and the interfaces' older records are among the calls found.
  for (const char* m : {"errormsgseverity_get", "errormsgseverity_set", "ifpar_get", "ifpar2_set", "geballg_get",
                        "arsarearnr_create", "bg_reset3", "ivmpath_get", "ivminfo_get"})
    EXPECT_TRUE(called.count(m)) << m << " not found among the desktop's calls";
  std::map<uint32_t, const stub_test::ProcCase*> cases;
  for (const stub_test::ProcCase& p : stub_test::every_procedure()) cases[p.num] = &p;

  // The releases the simulator runs.
  for (const auto& [major, minor] : {std::pair{1u, 0u}, {1u, 2u}, {2u, 1u}, {4u, 0u}, {5u, 0u}, {5u, 1u}, {6u, 0u}, {6u, 1u}, {6u, 2u}}) {
    const std::string release = std::to_string(major) + "." + std::to_string(minor);
    SCOPED_TRACE("release " + release);
    uint32_t version = 0;
    FRVOZKRELEASEINFO info{};
    for (size_t i = 0; FrvGetOzkReleaseInfo(i, info) == platform::com::S_OK; ++i)
      if (info.uMajor == major && info.uMinor == minor) version = info.uTelvoVersion;
    ASSERT_NE(version, 0u) << "the release table has no row of release " << release;
    // Each procedure once, with the methods reaching it.
    std::map<uint32_t, std::string> procedures;
    for (const std::string& m : called) {
      const Row& row = rows.at(m);
      if (static_cast<uint32_t>(row.level) > version) continue;  // the release does not offer it
      const int proc = procedure_of(row, by_slot);
      if (proc >= 0) procedures[static_cast<uint32_t>(proc)] += (procedures[proc].empty() ? "" : " ") + m;
    }
    ASSERT_GT(procedures.size(), 100u);

    peers::TelsimProcess sim;
    ASSERT_TRUE(sim.start(TELSIM_PROGRAM, {"--mode", "routines", "--db", base_ + "/sim" + release, "--release", release}))
        << sim.error();
    rt::set_portmapper_ports(sim.pmap_udp(), sim.pmap_udp());
    telvorpc::CRpcConnection conn;
    ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10), platform::com::S_OK);
    CLIENT* c = conn.handle();
    std::vector<std::string> unserved;
    for (const auto& [num, methods] : procedures) {
      const auto it = cases.find(num);
      ASSERT_NE(it, cases.end()) << "no stub for procedure " << num << " (" << methods << ")";
      const stub_test::ProcCase& p = *it->second;
      // A zeroed argument; one that cannot be sent so (a string) is filled from its seed; and
      // for the routines that answer "not implemented" to the arguments they do not take (a
      // system parameter of another kind, a lock of an object they do not bar), the argument
      // the desktop sends.
      std::vector<char> arg(p.arg_size ? p.arg_size : 1, 0);
      vs_lockinfo_t lock{VS_LOCKOBJ_QSIGIP, {}, VS_LOCKTYPE_USUAL};
      bool owned = false;  // the argument holds what XDR allocated for it, freed after the call
      if (num == 641) {
        *reinterpret_cast<vs_sysparamex_get_arg_t*>(arg.data()) = {VS_SYSPARAM_MAX_QSIGIPMAXIPCONN_VAL, 1, {}};
      } else if (num == 669) {
        *reinterpret_cast<vs_lock_begin_arg_t*>(arg.data()) = {VS_BTZUS_GESPERRT, {1, &lock}};
      } else if (p.arg_size) {
        // Decoded from zero bytes, every number is 0 and every string is empty (a string pointer
        // left null cannot be sent, and the checking build's XDR reads it); one that still cannot
        // be sent so is filled from its seed.
        XDR zeros;
        const std::vector<char> zero_bytes(65536, 0);
        xdrmem_create(&zeros, const_cast<char*>(zero_bytes.data()), static_cast<u_int>(zero_bytes.size()), XDR_DECODE);
        bool zeroed = p.xdr_arg(&zeros, arg.data());
        xdr_destroy(&zeros);
        owned = true;
        if (zeroed) {
          XDR probe;
          std::vector<char> scratch(65536);
          xdrmem_create(&probe, scratch.data(), static_cast<u_int>(scratch.size()), XDR_ENCODE);
          zeroed = p.xdr_arg(&probe, arg.data());
          xdr_destroy(&probe);
        }
        if (!zeroed) {
          xdr_free(p.xdr_arg, arg.data());
          std::fill(arg.begin(), arg.end(), 0);
          telvofill::Rng r{telvofill::seed_of(num, nullptr, 0)};
          p.fill_arg(arg.data(), r);
        }
      }
      void* res = p.call(p.arg_size ? arg.data() : nullptr, c);
      ASSERT_NE(res, nullptr) << "procedure " << num << " (" << methods << ") got no answer";
      uint32_t code = 0;
      EXPECT_TRUE(answer_code(p, res, &code)) << num;
      if (code == 35) unserved.push_back(std::to_string(num) + " " + methods);
      clnt_freeres(c, p.xdr_res, static_cast<char*>(res));
      if (owned) xdr_free(p.xdr_arg, arg.data());
    }
    EXPECT_TRUE(unserved.empty()) << "answered \"not implemented\": " << ::testing::PrintToString(unserved);
    sim.stop();
  }
}

}  // namespace
