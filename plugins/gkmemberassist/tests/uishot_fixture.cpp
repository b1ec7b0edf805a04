// The fixture with which uishot draws the H.323 subscriber wizard's pages as a user reaches
// them: "online-v10", an online system of interface version 10 whose domain "Berlin" (prefix 7)
// has room for new subscribers; the subscriber page shows two added ones. The fatal-error page
// (203) is what a full domain shows.
#include "gkmemberassist.h"
#include "h323_fixture.h"
#include "uishot_modules.h"

namespace h323_test {
namespace {

using namespace frvgkmemberassist;

class OnlineDomain : public H323Test {
 public:
  explicit OnlineDomain(bool full) {
    use_scripted_host = false;
    SetUp();
    domain(1, "Berlin", "7");
    if (full) existing = domain_limit;
    system(10);
  }
  ~OnlineDomain() override { TearDown(); }
  void TestBody() override {}
  vs_h323dominfo_t record() const { return domains.at(1); }
};

bool open_v10(UishotOpen& open) {
  const int wanted = open.template_id;
  if (wanted != IDD_WELCOME && wanted != IDD_SUBSCRIBERS && wanted != IDD_COMPLETION && wanted != IDD_FATAL) return false;
  OnlineDomain system(wanted == IDD_FATAL);
  open.walk = [wanted](ui::PropertySheet& sheet) {
    if (wanted == IDD_WELCOME || wanted == IDD_FATAL) return;
    sheet.press(ui::SheetButton::Next);
    ui::PropertyPage& page = *sheet.active_page();
    page.type(IDC_KEY, "00-0a-1b-2c-3d-4e");
    page.click(IDC_ADD);
    page.type(IDC_KEY, "00-0a-1b-2c-3d-4f");
    page.click(IDC_BARRED);
    page.click(IDC_ADD);
    if (wanted == IDD_COMPLETION) sheet.press(ui::SheetButton::Next);
  };
  com::ComPtr<Ferovan::IFrvH323TlnWizard> wizard;
  if (com::FAILED(CreateH323TlnWizard(nullptr, Ferovan::IFrvH323TlnWizard::iid, wizard.put_void()))) return false;
  const vs_h323dominfo_t domain = system.record();
  wizard->DoModal(0, &domain);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvgkmemberassist", &frvgkmemberassist::module_resources) &&
                                         uishot_register_fixture("frvgkmemberassist", "online-v10", open_v10,
                                                                 {{245, {234}}});

}  // namespace
}  // namespace h323_test
