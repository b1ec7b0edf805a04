// The fixture with which uishot draws the assignment dialogs as a user sees them: "equipment",
// an online system of interface version 10 whose fake server lists terminals of tenants 1, 2
// and 4 and an exchange-line trunk group; the change dialog (113) for three terminals of tenant
// 1, the add page (112) of tenant 2 with the other tenants' configurations.
#include "gear_fixture.h"
#include "uishot_modules.h"

namespace gear_test {
namespace {

// The test fixture's set-up outside a test run, with uishot's own host left in place.
class Equipment : public GearTest {
 public:
  Equipment() {
    use_scripted_host = false;
    SetUp();
    serve();
    frvtenantgear::CurrentStore().Fill();
  }
  ~Equipment() override { TearDown(); }
  void TestBody() override {}
};

bool open_template(UishotOpen& open) {
  switch (open.template_id) {
    case frvtenantgear::IDD_CHANGE: {
      Equipment fixture;
      frvtenantgear::ChangeAssignment(0, 1, {1, 2, 3}, nullptr);
      return true;
    }
    case frvtenantgear::IDD_ADD: {
      Equipment fixture;
      frvtenantgear::AddToTenant(0, 2, nullptr);
      return true;
    }
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered = uishot_register_module("frvtenantgear", &frvtenantgear::module_resources) &&
                                         uishot_register_fixture("frvtenantgear", "equipment", open_template,
                                                                 {{112, {128}}});

}  // namespace
}  // namespace gear_test
