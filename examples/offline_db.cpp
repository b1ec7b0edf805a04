// Opens (or creates) an offline configuration database in the user's data directory through the
// offline class, seeds a new one with the factory defaults, and prints what it holds: frames,
// boards, tenants and trunk groups.
//
//   offline-db [directory]     default: <data dir>/Halbrick/Tessavo/example
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "listing.h"
#include "platform/paths.h"
#include "platform/private_files.h"
#include "telvo/server.h"

using namespace telvo;

int main(int argc, char** argv) {
  static const char kUsage[] =
      "usage: offline-db [<directory>]\n"
      "  seeds an offline configuration database in <directory> (default\n"
      "  ~/.local/share/Halbrick/Tessavo/example) and lists its frames, boards, tenants and trunk groups\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    if (argc == 2) std::fprintf(stderr, "offline-db: unknown option %s\n", argv[1]);
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string dir;
  try {
    dir = argc > 1 ? argv[1] : platform::app_data_dir() + "/Halbrick/Tessavo/example";
  } catch (const std::exception& e) {
    std::fprintf(stderr, "offline-db: %s\n", e.what());
    return 1;
  }
  // The database holds the system's users and their passwords: its folder is the user's alone,
  // checked on the way there before anything is made.
  if (const platform::PrivateDirStatus folder = platform::make_private_dir(dir); !folder.ok()) {
    std::fprintf(stderr, "offline-db: %s\n", folder.message.c_str());
    return 1;
  }
  int rc = 1;
  {
    ComPtr<ITelvo10> offline;
    HRESULT hr = CoCreateInstance(CLSID_Telvo10Offline, nullptr, CLSCTX_ALL, ITelvo10::iid, offline.put_void());
    if (hr == S_OK) hr = offline.as<ITelvoInit>()->SetDatabasePath(utf8_to_utf16(dir).c_str());
    if (hr != S_OK) {
      std::fprintf(stderr, "offline-db: the offline class is not available (0x%08x)\n", static_cast<unsigned>(hr));
      return 1;
    }
    TELVOSESSION2 session = examples::example_session("");
    hr = offline->OpenSession2(&session);
    if (hr != S_OK) {
      // The class's own words where it left them (a database another program holds, say).
      std::u16string why;
      ComPtr<platform::com::IErrorInfo> info;
      if (platform::com::GetErrorInfo(0, info.put()) == S_OK && info) info->GetDescription(&why);
      std::fprintf(stderr, "offline-db: the engine could not open %s (0x%08x)%s%s\n", dir.c_str(),
                   static_cast<unsigned>(hr), why.empty() ? "" : ": ", platform::com::utf16_to_utf8(why).c_str());
      return 1;
    }
    std::printf("configuration database in %s\n", dir.c_str());
    if (examples::print_lists(offline.get(), stdout)) rc = 0;
    if (offline->CloseSession() != S_OK) rc = 1;
  }
  ShutdownModule();
  return rc;
}
