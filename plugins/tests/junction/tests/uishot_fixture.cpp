// The fixture with which uishot draws the demo's dialogs with their own classes: "records", the
// property sheet of record 3 (template 300) and the two pages of the "New record" wizard (310,
// 320; the second after a name was typed and Next pressed).
#include "demo.h"
#include "demo_sheets.h"
#include "uishot_modules.h"

namespace {

namespace ui = platform::ui;

bool open_template(UishotOpen& open) {
  zltdemo::DemoStore::instance().reset();
  switch (open.template_id) {
    case zltdemo::IDD_GENERAL:
      zltdemo::show_record_sheet(0, 3);
      return true;
    case zltdemo::IDD_WIZARD_NUMBER:
      open.walk = [](ui::PropertySheet& wizard) {
        wizard.page(0).type(zltdemo::IDC_WIZARD_NAME, "Zeta");
        wizard.press(ui::SheetButton::Next);
      };
      [[fallthrough]];
    case zltdemo::IDD_WIZARD_NAME:
      zltdemo::run_new_record_wizard(0, nullptr);
      return true;
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered = uishot_register_module("zltdemo", &zltdemo::module_resources) &&
                                         uishot_register_fixture("zltdemo", "records", open_template);

}  // namespace
