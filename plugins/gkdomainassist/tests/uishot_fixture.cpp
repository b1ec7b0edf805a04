// The fixture with which uishot draws the H.323 domain wizard's pages as a user reaches them:
// "online-v10", an online system of interface version 10 with a VoIP control module. The welcome
// (243), domain (245) and completion (244) pages are walked to with Next; the fatal-error page
// (203) is what a system of interface version 5 shows.
#include "gkdomainassist.h"
#include "h323_fixture.h"
#include "uishot_modules.h"

namespace h323_test {
namespace {

using namespace frvgkdomainassist;

class OnlineSystem : public H323Test {
 public:
  explicit OnlineSystem(int version) {
    use_scripted_host = false;
    SetUp();
    system(version);
  }
  ~OnlineSystem() override { TearDown(); }
  void TestBody() override {}
};

bool open_v10(UishotOpen& open) {
  const int wanted = open.template_id;
  if (wanted != IDD_WELCOME && wanted != IDD_DOMAIN && wanted != IDD_COMPLETION && wanted != IDD_FATAL) return false;
  OnlineSystem system(wanted == IDD_FATAL ? 5 : 10);
  open.walk = [wanted](ui::PropertySheet& sheet) {
    if (wanted == IDD_WELCOME || wanted == IDD_FATAL) return;
    sheet.press(ui::SheetButton::Next);
    sheet.active_page()->type(IDC_PREFIX, "71");
    sheet.active_page()->type(IDC_NAME, "Berlin");
    if (wanted == IDD_COMPLETION) sheet.press(ui::SheetButton::Next);
  };
  com::ComPtr<Ferovan::IFrvH323DomWizard> wizard;
  if (com::FAILED(CreateH323DomWizard(nullptr, Ferovan::IFrvH323DomWizard::iid, wizard.put_void()))) return false;
  wizard->DoModal(0);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvgkdomainassist", &frvgkdomainassist::module_resources) &&
                                         uishot_register_fixture("frvgkdomainassist", "online-v10", open_v10);

}  // namespace
}  // namespace h323_test
