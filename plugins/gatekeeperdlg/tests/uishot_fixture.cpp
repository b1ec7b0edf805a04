// The fixture with which uishot draws the H.323 settings dialog as a user sees it:
// "online-v10", an online system of interface version 10 whose codec settings are G.711 A-law
// with 20 ms packets.
#include "gatekeeperdlg.h"
#include "h323_fixture.h"
#include "uishot_modules.h"

namespace h323_test {
namespace {

class OnlineSettings : public H323Test {
 public:
  OnlineSettings() {
    use_scripted_host = false;
    SetUp();
    system(10);
  }
  ~OnlineSettings() override { TearDown(); }
  void TestBody() override {}
};

bool open_v10(UishotOpen& open) {
  if (open.template_id != frvgatekeeperdlg::IDD_GENERAL) return false;
  OnlineSettings system;
  com::ComPtr<Ferovan::IFrvH323Dialog> dialog;
  if (com::FAILED(frvgatekeeperdlg::CreateH323Dialog(nullptr, Ferovan::IFrvH323Dialog::iid, dialog.put_void()))) return false;
  dialog->DoModal(0);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvgatekeeperdlg", &frvgatekeeperdlg::module_resources) &&
                                         uishot_register_fixture("frvgatekeeperdlg", "online-v10", open_v10);

}  // namespace
}  // namespace h323_test
