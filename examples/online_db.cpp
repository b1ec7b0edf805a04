// Starts the telephone-system simulator on a configuration database of its own (seeded with the
// same factory defaults as offline-db), connects to it through the online class and prints the
// same lists as offline-db: frames, boards, tenants and trunk groups.
//
//   online-db directory [simulator]     default simulator: telsim next to this program
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "listing.h"
#include "peers/telsim_process.h"
#include "telvo/server.h"
#include "telvorpc/test_support.h"

using namespace telvo;

namespace {

std::string simulator_beside_us() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("telsim") : (self.parent_path() / "telsim").string();
}

}  // namespace

int main(int argc, char** argv) {
  static const char kUsage[] =
      "usage: online-db <directory> [<simulator>]\n"
      "  starts the simulator (telsim beside this program) on a database in <directory> and lists its\n"
      "  frames, boards, tenants and trunk groups through the online class\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "online-db: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
  if (argc < 2 || argc > 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string dir = argv[1];
  const std::string program = argc > 2 ? argv[2] : simulator_beside_us();
  const TELVOSESSION2 seed = examples::example_session("127.0.0.1");
  const std::string base(seed.szBaseNum, strnlen(seed.szBaseNum, sizeof seed.szBaseNum));

  peers::TelsimProcess simulator;
  const std::vector<std::string> args{"--mode", "routines", "--db", dir,
                                      "--country", std::to_string(seed.uCountry),
                                      "--language", std::to_string(seed.uLanguage),
                                      "--base", base,
                                      "--systype", std::to_string(seed.uSystemType)};
  if (!simulator.start(program, args)) {
    std::fprintf(stderr, "online-db: the simulator did not start: %s\n", simulator.error().c_str());
    return 1;
  }
  // The simulator's port mapper listens on a port the system chose, not on the standard one.
  telvorpc::testing::set_portmapper_ports(simulator.pmap_udp(), simulator.pmap_udp());

  int rc = 1;
  {
    ComPtr<ITelvo10> online;
    HRESULT hr = CoCreateInstance(CLSID_Telvo10Online, nullptr, CLSCTX_ALL, ITelvo10::iid, online.put_void());
    if (hr != S_OK) {
      std::fprintf(stderr, "online-db: the online class is not available (0x%08x)\n", static_cast<unsigned>(hr));
    } else {
      TELVOSESSION2 session = seed;
      hr = online->OpenSession2(&session);
      if (hr != S_OK) {
        // What the online class said, and where it looked: a simulator that started but cannot be
        // reached there is told apart from one that never started (said above).
        std::string said;
        ComPtr<IErrorInfo> info;
        std::u16string description;
        if (GetErrorInfo(0, info.put()) == S_OK && info && info->GetDescription(&description) == S_OK)
          said = platform::com::utf16_to_utf8(description);
        std::fprintf(stderr,
                     "online-db: no session with the simulator (process %d; its port mapper on 127.0.0.1 UDP port "
                     "%u, its program on port %u)%s%s (0x%08x): it started but did not answer there. Check that "
                     "127.0.0.1 is reachable (no firewall rule, or network namespace without its loopback, in "
                     "the way) and that the simulator's output above shows no failure.\n",
                     static_cast<int>(simulator.pid()), simulator.pmap_udp(), simulator.program(),
                     said.empty() ? "" : ": ", said.c_str(), static_cast<unsigned>(hr));
      } else {
        std::printf("configuration database in %s\n", dir.c_str());
        if (examples::print_lists(online.get(), stdout)) rc = 0;
        if (online->CloseSession() != S_OK) rc = 1;
      }
    }
  }
  simulator.stop();
  ShutdownModule();
  return rc;
}
