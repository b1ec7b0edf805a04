// The fixture with which uishot draws the VPN pages through the folder's own commands over the
// fake server of the tests: "vpn", a system with two destinations (page 203 through New, page 204
// through the central data, with the network's id and name).
#include <cstring>

#include "uishot_modules.h"
#include "vpn_fixture.h"

namespace vpn_test {
namespace {

class Fixture : public VpnTest {
 public:
  Fixture() {
    SetUp();
    release_host();
    held = {destination("12", "34", "Berlin", "0301", "5"), destination("13", "", "Munich", "0891")};
    // The central data page shows the network's own id and name.
    server_->on<&ITelvo2::vpn_get>([](vs_vpninfo_t** out) {
      vs_vpninfo_t central{};
      std::memcpy(central.vpnid.tlnrnr, "10", 2);
      std::memcpy(central.vpnname.tlnname, "Head office", 11);
      return *out = task_copy(central), S_OK;
    });
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
  using VpnTest::folder;
  using VpnTest::folder_command;
};

bool open_template(UishotOpen& open) {
  if (open.template_id != IDD_DESTINATION && open.template_id != IDD_CENTRAL) return false;
  Fixture fixture;
  auto f = fixture.folder();
  fixture.folder_command(f.get(), open.template_id == IDD_DESTINATION ? ID_NEW : ID_CENTRAL);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvtunnels", &frvtunnels::module_resources) &&
                                         uishot_register_fixture("frvtunnels", "vpn", open_template);

}  // namespace
}  // namespace vpn_test
