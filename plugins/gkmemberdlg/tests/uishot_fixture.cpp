// The fixture with which uishot draws the H.323 subscriber dialog as a user sees it:
// "online-v10", an online system of interface version 10 with subscriber 7-21 in "Berlin".
#include "gkmemberdlg.h"
#include "h323_fixture.h"
#include "uishot_modules.h"

namespace h323_test {
namespace {

class OnlineSubscriber : public H323Test {
 public:
  OnlineSubscriber() {
    use_scripted_host = false;
    SetUp();
    domain(1, "Berlin", "7");
    subscriber(5, 1, "21");
    system(10);
  }
  ~OnlineSubscriber() override { TearDown(); }
  void TestBody() override {}
  vs_h323tlninfo_t record() const { return subscribers.at(5); }
};

bool open_v10(UishotOpen& open) {
  if (open.template_id != frvgkmemberdlg::IDD_GENERAL) return false;
  OnlineSubscriber system;
  com::ComPtr<Ferovan::IFrvH323TlnDialog> dialog;
  if (com::FAILED(frvgkmemberdlg::CreateH323TlnDialog(nullptr, Ferovan::IFrvH323TlnDialog::iid, dialog.put_void())))
    return false;
  const vs_h323tlninfo_t record = system.record();
  dialog->SetData(&record, nullptr, 1);
  dialog->DoModal(0);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvgkmemberdlg", &frvgkmemberdlg::module_resources) &&
                                         uishot_register_fixture("frvgkmemberdlg", "online-v10", open_v10);

}  // namespace
}  // namespace h323_test
