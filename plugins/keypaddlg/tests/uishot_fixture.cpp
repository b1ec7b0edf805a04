// The fixture with which uishot draws the attendant-keypad dialog as a user sees it:
// "new-keypad", an online system of interface version 10 with terminal 20, on which a new
// keypad is set up; page 230 shows the terminal entered, page 233 the keys of the tenant's
// first grouped keypad.
#include "ferovan/dialog_classes.h"
#include "keypad_fixture.h"
#include "keypaddlg.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace keypad_test {
namespace {

namespace com = platform::com;

class NewKeypad : public KeypadTest {
 public:
  NewKeypad() {
    use_scripted_host = false;
    SetUp();
    online(10);
  }
  ~NewKeypad() override { TearDown(); }
  void TestBody() override {}
};

bool open_template(UishotOpen& open) {
  using namespace frvkeypaddlg;
  if (open.template_id != IDD_GENERAL && open.template_id != IDD_KEYS) return false;
  NewKeypad fixture;
  com::ComPtr<Ferovan::IFrvVTelDialog> dialog;
  if (com::FAILED(CreateVTelDialog(nullptr, Ferovan::IFrvVTelDialog::iid, dialog.put_void()))) return false;
  const bool keys = open.template_id == IDD_KEYS;
  open.walk = [keys](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_NUMBER, "20");
    if (keys) sheet.select_page(1);
  };
  dialog->DoModal(0);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvkeypaddlg", &frvkeypaddlg::module_resources) &&
                                         uishot_register_fixture("frvkeypaddlg", "new-keypad", open_template);

}  // namespace
}  // namespace keypad_test
