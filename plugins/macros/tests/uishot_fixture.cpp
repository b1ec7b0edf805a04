// The fixture with which uishot draws the macro plug-in's page and step dialogs filled, as a user
// sees them: "macros-v13", an online system of interface version 13 whose server is a FakeTelvo
// holding a terminal macro with a label and an event macro. The macro sheet shows page 189 over
// the terminal macro; each step dialog opens from its button with subscriber 12 remembered.
#include "macros_fixture.h"
#include "sheet.h"
#include "steps.h"
#include "uishot_modules.h"

namespace macros_test {
namespace {

// The test fixture's set-up outside a test run, with uishot's own host left in place.
class MacroSystem : public MacroTest {
 public:
  MacroSystem() {
    use_scripted_host = false;
    SetUp();
    macros = {Macro(4, "Night&5$60  121@67  12A   3301234567890@75    12  2        4Fire@", "Night switch"),
              Macro(1002, "CI:53 6   12&79    12  1@")};
    online(13);
    Numbers();
  }
  ~MacroSystem() override { TearDown(); }
  void TestBody() override {}
};

int ButtonOf(int template_id) {
  switch (template_id) {
    case IDD_TRUNK: return IDC_STEP_TRUNK;
    case IDD_PROTECTION: return IDC_STEP_PROTECTION;
    case IDD_FORWARD: return IDC_STEP_FORWARD;
    case IDD_MESSAGE: return IDC_STEP_MESSAGE;
    case IDD_MUSIC: return IDC_STEP_MUSIC;
    case IDD_PAGING: return IDC_STEP_PAGING;
    case IDD_HUNT: return IDC_STEP_HUNT;
    case IDD_SUM: return IDC_STEP_SUM;
    case IDD_TIMER: return IDC_STEP_TIMER;
    default: return 0;
  }
}

bool open_template(UishotOpen& open) {
  MacroSystem system;
  if (open.template_id == IDD_MACRO) {
    std::vector<Ferovan::CPidl> items(1);
    shell::LPITEMIDLIST item = MakeMacroItem(4);
    items[0].Assign(item);
    shell::free_list(item);
    ShowMacroSheet(0, ui::load_string(IDS_SHEET), items, CurrentMacroContainer().entry(4), {});
    return true;
  }
  const int button = ButtonOf(open.template_id);
  if (!button) return false;
  StepValues values;
  values.version = 13;
  values.length = 256;
  values.subscriber = "12";
  values.destination = "34";
  values.paging_text = "Reception";
  values.seconds = 30;
  RunStepDialog(button, values);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvmacros", &frvmacros::module_resources) &&
                                         uishot_register_fixture("frvmacros", "macros-v13", open_template);

}  // namespace
}  // namespace macros_test
