// The fixture with which uishot draws the application plug-in's pages and dialogs filled, as a
// user sees them: "applications-v14", an online system of interface version 14 whose server is a
// FakeTelvo with a voice system, a CI-Net client and server and two configured interfaces. The
// application sheet shows the general page 169 with the CI-Voice page 207, the CI-Net client
// page 295 or the server page 297; the connection dialog 298, the filter dialog 296 and the
// interface page 193 open on their own.
#include "programs_fixture.h"
#include "uishot_modules.h"

namespace programs_test {
namespace {

// The test fixture's set-up outside a test run, with uishot's own host left in place.
class ApplicationSystem : public ProgramsTest {
 public:
  ApplicationSystem() {
    use_scripted_host = false;
    SetUp();
    apps = {App(1), App(5), App(13, "310", true), App(16, "77", true), App(17)};
    voice_kind = 4;
    client = {VS_CINET_CHANELTYPE_CHB, {}, 4000};
    put(client.client_rnr.tlnrnr, "77");
    servers = {{2, Server(2, "Branch office")}, {10, Server(10, "Depot", 3, "")}};
    put(servers[10].client_ip.ipaddr, "10.0.0.20");
    servers[10].client_port = 8888;
    Record statistics = Interface(1, 0x80);
    put(statistics.ifpar3.apprnr.tlnrnr, "310");
    put(statistics.ifpar3.appname.tlnname, "Statistics");
    put(statistics.ifpar3.messagernr.tlnrnr, "2104");
    put(statistics.ifname.ifname, "Call statistics PC");
    interfaces = {{1, statistics}};
    tenant_separation = true;
    online(14);
  }
  ~ApplicationSystem() override { TearDown(); }
  void TestBody() override {}

  bool open(int template_id) {
    switch (template_id) {
      case frvprograms::IDD_GENERAL:
      case frvprograms::IDD_VOICE: frvprograms::RunAppSheet(0, StartOf(5), {}); return true;
      case frvprograms::IDD_CLIENT: frvprograms::RunAppSheet(0, StartOf(16), {}); return true;
      case frvprograms::IDD_SERVER: frvprograms::RunAppSheet(0, StartOf(17), {}); return true;
      case frvprograms::IDD_SERVER_CONNECTION: {
        vs_cinetserver_t record = servers[2];
        frvprograms::ShowServerConnectionDialog(0, record);
        return true;
      }
      case frvprograms::IDD_FILTER: {
        vs_cinetfilter_t filter = servers[2].filter;
        frvprograms::ShowFilterDialog(0, filter);
        return true;
      }
      case frvprograms::IDD_INTERFACE: frvprograms::RunAppIfSheet(0, interfaces[1], {}); return true;
      default: return false;
    }
  }

 private:
  frvprograms::AppSheetStart StartOf(uint32_t type) {
    frvprograms::AppSheetStart start;
    start.entry.key = static_cast<uint16_t>(type);
    start.entry.app.app.applikation = type;
    start.voice_kind = voice_kind;
    start.client = client;
    start.servers = servers;
    return start;
  }
};

bool open_template(UishotOpen& open) {
  ApplicationSystem system;
  return system.open(open.template_id);
}

[[maybe_unused]] const bool registered = uishot_register_module("frvprograms", &frvprograms::module_resources) &&
                                         uishot_register_fixture("frvprograms", "applications-v14", open_template,
                                                                 {{297, {278}}});

}  // namespace
}  // namespace programs_test
