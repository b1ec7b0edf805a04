// The fixture with which uishot draws the wake-up plug-in's pages filled, as a user sees them:
// "wakeup-v10", an online system of interface version 10 whose server is a FakeTelvo with the
// application's settings, an alarm terminal and one output interface. The settings sheet shows
// pages 186, 187 and 185, the interface sheet page 178 and a data file's properties page 203.
#include "pages.h"
#include "uishot_modules.h"
#include "wakeup_fixture.h"

namespace wakeup_test {
namespace {

// The test fixture's set-up outside a test run, with uishot's own host left in place.
class WakeUpSystem : public WakeUpTest {
 public:
  WakeUpSystem() {
    use_scripted_host = false;
    SetUp();
    settings = sample_settings();
    settings.uhr_select = VS_WECKUHR_EINE;
    interfaces[1] = interface_record(1, VS_IFTYP_V24_1, 1, 17, 0x200);
    boards = {vs_bg_t{}, vs_bg_t{}};
    boards[0].r = 1, boards[0].e = 17;
    boards[1].r = 1, boards[1].e = 18, boards[1].master = 1;
    online(10);
  }
  ~WakeUpSystem() override { TearDown(); }
  void TestBody() override {}
  using WakeUpTest::interface_folder;
  using WakeUpTest::list;
  using WakeUpTest::root;
  using WakeUpTest::settings;
};

bool open_template(UishotOpen& open) {
  WakeUpSystem system;
  switch (open.template_id) {
    case frvwakeup::IDD_GENERAL:
      frvwakeup::ShowSettingsSheet(0, system.settings, frvwakeup::kGeneral);
      return true;
    case frvwakeup::IDD_ANNOUNCEMENT:
      frvwakeup::ShowSettingsSheet(0, system.settings, frvwakeup::kAnnouncement);
      return true;
    case frvwakeup::IDD_ALARM:
      frvwakeup::ShowSettingsSheet(0, system.settings, frvwakeup::kAlarm);
      return true;
    case frvwakeup::IDD_INTERFACE: {
      auto folder = system.interface_folder(system.root().get());
      system.list(folder.get());
      frvwakeup::ShowInterfaceSheet(0, {1}, {});
      return true;
    }
    case frvwakeup::IDD_DATA_FILE: {
      const frvwakeup::WeckenDataFileInfo info = frvwakeup::ParseDataFileIni(
          "[neutral]\napplication=awake\nlanguage=deDE\ndate=1100000000\n[de]\ncomment=Ansagen für den Weckruf\n");
      ui::PropertySheet sheet("de.qyd");
      sheet.add_page(frvwakeup::MakeDataFilePage(info, [] {}));
      sheet.do_modal(0);
      return true;
    }
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered = uishot_register_module("frvwakeup", &frvwakeup::module_resources) &&
                                         uishot_register_fixture("frvwakeup", "wakeup-v10", open_template);

}  // namespace
}  // namespace wakeup_test
