// The fixture with which uishot draws the diagnostic plug-in's pages filled, as a user sees them:
// "online-v10", an online system whose server answers the trigger calls. The filter page (224)
// and the trigger page (230) open through their sheets; the entry pages (228, 107) through the
// entry sheet of an entry with texts and one with byte parameters.
#include "faultlog_fixture.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace faultlog_test {
namespace {

class OnlineSystem : public FaultlogTest {
 public:
  OnlineSystem() {
    use_scripted_host = false;
    SetUp();
    online(log_bytes(4, 1, {{}}), "header\n");
    frvfaultlog::InitDiagnoseFilter();
  }
  ~OnlineSystem() override { TearDown(); }
  void TestBody() override {}
};

bool open_template(UishotOpen& open) {
  switch (open.template_id) {
    case frvfaultlog::IDD_FILTER: {
      OnlineSystem system;
      frvfaultlog::ShowDiagnoseFilterSheet(0);
      return true;
    }
    case frvfaultlog::IDD_TRIGGER: {
      OnlineSystem system;
      frvfaultlog::ShowDiagnoseTriggerSheet(0);
      return true;
    }
    case frvfaultlog::IDD_DETAILS:
    case frvfaultlog::IDD_DEVELOPER: {
      OnlineSystem system;
      frvfaultlog::DiagnoseEntry entry;
      entry.text_number = 18;
      entry.text = "Board 3 in slot 4 failed";
      entry.explanation = "Check the board and its connections.";
      entry.tag = VS_ERRMSG_ELTAG_OCTETT;
      for (size_t i = 0; i < 40; ++i) entry.bytes[i] = static_cast<uint8_t>(i * 7);
      entry.process = "dispatcher";
      entry.module = "slotctl";
      entry.line = 412;
      const bool developer = open.template_id == frvfaultlog::IDD_DEVELOPER;
      entry.cause = ui::load_string(ui::ResourceRef{&frvfaultlog::module_resources()},
                                    developer ? frvfaultlog::IDS_CAUSE_SOFTWARE : 146);
      frvfaultlog::ShowDiagnoseEntrySheet(0, 0, entry);
      return true;
    }
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered = uishot_register_module("frvfaultlog", &frvfaultlog::module_resources) &&
                                         uishot_register_fixture("frvfaultlog", "online-v10", open_template);

}  // namespace
}  // namespace faultlog_test
