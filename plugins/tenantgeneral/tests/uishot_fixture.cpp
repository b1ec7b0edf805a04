// The fixture with which uishot draws the tenant separation page as a user sees it:
// "separation", an online system of interface version 10 whose fake server holds four named
// tenants with separation on; page 107 shows every feature, name, variant and channel.
#include "tenant_fixture.h"
#include "uishot_modules.h"

namespace tenant_test {
namespace {

// The test fixture's set-up outside a test run, with uishot's own host left in place.
class Separation : public TenantTest {
 public:
  Separation() {
    use_scripted_host = false;
    SetUp();
    online(10);
  }
  ~Separation() override { TearDown(); }
  void TestBody() override {}
};

bool open_template(UishotOpen& open) {
  if (open.template_id != frvtenantgeneral::IDD_SEPARATION) return false;
  Separation fixture;
  frvtenantgeneral::RunSeparationSheet(0);
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvtenantgeneral", &frvtenantgeneral::module_resources) &&
    uishot_register_fixture("frvtenantgeneral", "separation", open_template);

}  // namespace
}  // namespace tenant_test
