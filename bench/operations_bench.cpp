// The cost of the service operation around a call: an offline operation beside the direct
// routine call it wraps, and an online operation beside a raw clnt_call of the same procedure
// to the simulator.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_args.h"
#include "kfgr/kfgr_vs.h"
#include "peers/telsim_process.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/test_support.h"
#include "telvo_classes.h"
#include "telvo_copies.h"
#include "telvo_prog.h"
#include "telvorpc/connection.h"
#include "telvorpc/test_support.h"

namespace {

using namespace telvo;

struct Setup {
  std::string dir;
  ComPtr<ITelvo10> offline, online;
  peers::TelsimProcess sim;
  telvorpc::CRpcConnection raw;
  bool ok = false;

  Setup() {
    platform::registry::testing::use_memory_store();
    telvorpc::testing::set_sleeper([](std::chrono::milliseconds) {});
    dir = platform::make_temp_dir("telvo-bench");
    if (CTelvoOffline::create_instance(nullptr, ITelvo10::iid, offline.put_void()) != S_OK) return;
    const std::u16string path = platform::com::utf8_to_utf16(dir + "/off");
    ComPtr<ITelvoInit> init;
    if (offline->QueryInterface(ITelvoInit::iid, init.put_void()) != S_OK) return;
    init->SetDatabasePath(path.c_str());
    if (offline->OpenSession2(nullptr) != S_OK) return;
    if (!sim.start(TELSIM_PROGRAM, {"--mode", "synthetic"})) return;
    telvorpc::testing::set_portmapper_ports(sim.pmap_udp(), sim.pmap_udp());
    if (CTelvoOnline::create_instance(nullptr, ITelvo10::iid, online.put_void()) != S_OK) return;
    TELVOSESSION2 s{};
    std::strcpy(s.szHostName, "127.0.0.1");
    s.uTelvoVersion = 10;
    if (online->OpenSession2(&s) != S_OK) return;
    ok = raw.Connect("127.0.0.1", 0, 10) == S_OK;
  }
  ~Setup() {
    if (online) online->CloseSession();
    if (offline) offline->CloseSession();
    platform::remove_tree(dir);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_Offline_Operation(benchmark::State& state) {
  if (!setup().ok) return state.SkipWithError("set-up failed");
  for (auto _ : state) {
    vs_versioninfo_t* v = nullptr;
    benchmark::DoNotOptimize(setup().offline->versioninfo_get(&v));
    free_copy_vs_versioninfo_t(v);
  }
}

void BM_Offline_DirectRoutine(benchmark::State& state) {
  if (!setup().ok) return state.SkipWithError("set-up failed");
  for (auto _ : state) benchmark::DoNotOptimize(kfgr__vs_versioninfo_get());
}

void BM_Online_Operation(benchmark::State& state) {
  if (!setup().ok) return state.SkipWithError("set-up failed");
  for (auto _ : state) {
    vs_versioninfo_t* v = nullptr;
    benchmark::DoNotOptimize(setup().online->versioninfo_get(&v));
    free_copy_vs_versioninfo_t(v);
  }
}

bool_t no_argument(XDR*, void*) { return TRUE; }

void BM_Online_RawClntCall(benchmark::State& state) {
  if (!setup().ok) return state.SkipWithError("set-up failed");
  CLIENT* c = setup().raw.handle();
  const timeval timeout{25, 0};
  for (auto _ : state) {
    vs_versioninfo_res_t res;
    std::memset(&res, 0, sizeof res);
    benchmark::DoNotOptimize(clnt_call(c, VS_VERSIONINFO_GET, reinterpret_cast<xdrproc_t>(no_argument), nullptr,
                                       reinterpret_cast<xdrproc_t>(xdr_vs_versioninfo_res_t),
                                       reinterpret_cast<caddr_t>(&res), timeout));
    clnt_freeres(c, reinterpret_cast<xdrproc_t>(xdr_vs_versioninfo_res_t), reinterpret_cast<caddr_t>(&res));
  }
}

BENCHMARK(BM_Offline_Operation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Offline_DirectRoutine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Online_Operation)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Online_RawClntCall)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;  // the operations have no sizes to shrink
  if (!bench_initialize(&argc, argv, &smoke)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
