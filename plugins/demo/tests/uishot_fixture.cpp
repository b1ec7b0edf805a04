// The fixture with which uishot draws the demo's dialogs with their own classes: "timers", the
// two pages of timer 1's sheet (300, 310) and the steps of the wizard (320 to 350, each reached
// through the steps before it with timer 12 chosen).
#include "demo_fixture.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace demo_test {
namespace {

class Timers : public DemoTest {
 public:
  Timers() {
    use_scripted_host = false;
    SetUp();
  }
  ~Timers() override { TearDown(); }
  void TestBody() override {}
};

bool open_template(UishotOpen& open) {
  Timers fixture;
  switch (open.template_id) {
    case frvdemo::IDD_DEFAULT:
      open.walk = [](ui::PropertySheet& sheet) { sheet.select_page(1); };
      [[fallthrough]];
    case frvdemo::IDD_VALUE:
      frvdemo::ShowTimerSheet(0, VS_ZEIT_ANHZEIT_BES_TON);
      return true;
    case frvdemo::IDD_WELCOME:
    case frvdemo::IDD_TIMER:
    case frvdemo::IDD_WIZARD_VALUE:
    case frvdemo::IDD_FINISH: {
      const int steps = open.template_id == frvdemo::IDD_WELCOME ? 0 : open.template_id == frvdemo::IDD_TIMER      ? 1
                                                                   : open.template_id == frvdemo::IDD_WIZARD_VALUE ? 2
                                                                                                                   : 3;
      open.walk = [steps](ui::PropertySheet& wizard) {
        for (int i = 0; i < steps; ++i) {
          if (i == 1) wizard.page(1).select(frvdemo::IDC_TIMER, 1);
          wizard.press(ui::SheetButton::Next);
        }
      };
      frvdemo::RunSetTimerWizard(0, fixture.stored);
      return true;
    }
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered = uishot_register_module("frvdemo", &frvdemo::module_resources) &&
                                         uishot_register_fixture("frvdemo", "timers", open_template);

}  // namespace
}  // namespace demo_test
