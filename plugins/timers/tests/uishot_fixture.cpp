// The fixture with which uishot draws page 184 as a user sees it: "timer", an online system of
// interface version 10 whose fake server gives timer 1 limits in milliseconds and minutes (all
// three units offered) and both dependencies.
#include "timers_fixture.h"
#include "uishot_modules.h"

namespace timers_test {
namespace {

class Timer : public TimerTest {
 public:
  Timer() {
    use_scripted_host = false;
    SetUp();
    limits = {{}, 4, VS_ZEIT_SEC, static_cast<vs_zeiten_t>(16), 30, VS_ZEIT_MIN, static_cast<vs_zeiten_t>(5), 100,
              VS_ZEIT_MS};
  }
  ~Timer() override { TearDown(); }
  void TestBody() override {}
};

bool open_template(UishotOpen& open) {
  if (open.template_id != IDD_TIMER) return false;
  Timer fixture;
  RunTimerSheet(0, value(1, 3, VS_ZEIT_SEC), {});
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvtimers", &frvtimers::module_resources) &&
                                         uishot_register_fixture("frvtimers", "timer", open_template);

}  // namespace
}  // namespace timers_test
