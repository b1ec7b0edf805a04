// The fixture with which uishot draws the H.323 domain dialog as a user sees it: "online-v10",
// an online system of interface version 10 with the domain "Berlin" on a VoIP control module.
#include "gkdomaindlg.h"
#include "h323_fixture.h"
#include "uishot_modules.h"

namespace h323_test {
namespace {

class OnlineDomain : public H323Test {
 public:
  OnlineDomain() {
    use_scripted_host = false;
    SetUp();
    domain(1, "Berlin", "71");
    system(10);
  }
  ~OnlineDomain() override { TearDown(); }
  void TestBody() override {}
  vs_h323dominfo_t record() const { return domains.at(1); }
};

bool open_v10(UishotOpen& open) {
  if (open.template_id != frvgkdomaindlg::IDD_GENERAL) return false;
  OnlineDomain system;
  com::ComPtr<Ferovan::IFrvH323DomDialog> dialog;
  if (com::FAILED(frvgkdomaindlg::CreateH323DomDialog(nullptr, Ferovan::IFrvH323DomDialog::iid, dialog.put_void())))
    return false;
  const vs_h323dominfo_t record = system.record();
  dialog->SetData(&record, nullptr, 1);
  dialog->DoModal(0);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvgkdomaindlg", &frvgkdomaindlg::module_resources) &&
                                         uishot_register_fixture("frvgkdomaindlg", "online-v10", open_v10);

}  // namespace
}  // namespace h323_test
