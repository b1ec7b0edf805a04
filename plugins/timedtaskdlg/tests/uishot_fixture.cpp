// The fixtures with which uishot draws the four pages through their own classes over the fake
// server of the tests: "tasks", version 13 with the one-time moment, every task programmed and
// four tenant tabs with eight call-variant rows; "tasks2", version 5 with two rows per tenant.
#include "timedtask_fixture.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace timedtask_test {
namespace {

class Fixture : public TimedTaskTest {
 public:
  explicit Fixture(unsigned version) {
    use_scripted_host = false;
    SetUp();
    tenants_separated = per_tenant_calls = true;
    Start(version, version >= 13);
    for (auto& t : tasks) {
      t.intervall.uhrzeit = {7, 30, 0};
      t.intervall.von = VS_WDAY_MONDAY;
      t.intervall.bis = VS_WDAY_WEDNESDAY;
    }
    mask.ztrginfoexmask = 5;
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
  using TimedTaskTest::run;
};

int page_of(int template_id) {
  switch (template_id) {
    case IDD_AMTSBER: return 0;
    case IDD_DWSP: return 1;
    case IDD_ANVAR: return 2;
    case IDD_RESET: return 3;
    default: return -1;
  }
}

bool open_tasks(UishotOpen& open, unsigned version) {
  const int page = page_of(open.template_id);
  if (page < 0) return false;
  Fixture fixture(version);
  fixture.run(page);
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvtimedtaskdlg", &frvtimedtaskdlg::module_resources) &&
    uishot_register_fixture("frvtimedtaskdlg", "tasks", [](UishotOpen& open) { return open_tasks(open, 13); }) &&
    uishot_register_fixture("frvtimedtaskdlg", "tasks2", [](UishotOpen& open) { return open_tasks(open, 5); });

}  // namespace
}  // namespace timedtask_test
