// The fixture with which uishot draws the module's pages filled, as a user sees them:
// "attendant-v2" opens the subscriber sheet of a system of interface version 2 for two
// terminals (one a standby attendant console, one not yet one), so page 303 shows its mixed
// state. The service server is the fake of the tests; the registry is the memory store.
#include "fake_pbx.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/sheet.h"
#include "uishot_modules.h"

namespace subscriber_test {
namespace {

class Fixture : public SubscriberTest {
 public:
  Fixture() {
    SetUp();
    release_host();
    pbx.add_terminal(1, "210", "Reception");
    pbx.add_terminal(2, "211", "Front desk");
    pbx.attendants[1].vteltypmask = 0x10;
    use_version(2);
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
};

bool attendant_v2(UishotOpen& open) {
  if (open.template_id != frvsubscriber::IDD_VTEL) return false;
  Fixture fixture;
  platform::ui::ModuleScope scope(frvsubscriber::module_resources());
  frvsubscriber::CTlnSheet sheet(platform::ui::load_string(frvsubscriber::IDS_SUBSCRIBER), 0);
  const vs_id_t ids[] = {id(1), id(2)};
  sheet.CreatePages(2, ids, nullptr);
  sheet.do_modal(0);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvsubscriber", &frvsubscriber::module_resources) &&
                                         uishot_register_fixture("frvsubscriber", "attendant-v2", attendant_v2);

}  // namespace
}  // namespace subscriber_test
