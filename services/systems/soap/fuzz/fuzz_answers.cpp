// Fuzz target of the web-service answer readers: the first byte chooses the operation (and with
// its top bit the HTTP status 500), the rest is the answer's body. Every answer must end in a
// result or a SoapError; no request leaves the process.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "remote/kelmora.h"
#include "remote/qrv.h"

namespace {

void run(uint8_t op, const std::string& body) {
  remote::testing::set_transport([&](const remote::SoapCall&, const std::string&) {
    return std::pair<long, std::string>((op & 0x80) ? 500 : 200, body);
  });
  remote::qrv::Client q("http://127.0.0.1:9/qrv");
  remote::kelmora::Client k("http://127.0.0.1:9/kelmora");
  try {
    switch ((op & 0x7F) % 13) {
      case 0: q.GetSystems(remote::qrv::SystemType::Tessavo400); break;
      case 1: q.GetGroupInfo2(1, 0); break;
      case 2: q.GetServerInfo(); break;
      case 3: q.GetServerInfo2(); break;
      case 4: q.GetPorts(1); break;
      case 5: q.IsOpenConnection(1); break;
      case 6: q.GetConnectionInfo(1); break;
      case 7: q.CreateConnection(1); break;
      case 8: q.CloseConnection(1, false); break;
      case 9: q.FindOpenConnection(1); break;
      case 10: k.GetSystems(); break;
      case 11: k.GetGroupInfo(1); break;
      default: k.GetConnectionInfo(1); break;
    }
  } catch (const remote::SoapError&) {
  }
  remote::testing::set_transport(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  run(data[0], std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  return 0;
}
