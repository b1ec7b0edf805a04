// The fixture with which uishot draws the central-number dialog as a user sees it: "tenants", an
// online system of interface version 10 with tenant separation, whose second tenant has two
// central numbers and whose system has one emergency number.
#include "dialog_fixture.h"
#include "uishot_modules.h"

namespace centralnumsdlg_test {
namespace {

class Tenants : public ZRnrDialogTest {
 public:
  Tenants() {
    use_scripted_host = false;
    SetUp();
    online(10);
    firm.lm_firmentrennung = firm.lm_anrufvertjefirma = vs_bool_true;
    put(101, VS_ZRNRTYP_INTERN, {"20=Reception", "21=Night service"});
    put(100, VS_ZRNRTYP_NOTRNR, {"110=Police"});
  }
  ~Tenants() override { TearDown(); }
  void TestBody() override {}
};

bool open_tenants(UishotOpen& open) {
  if (open.template_id != IDD_NUMBERS) return false;
  Tenants system;
  com::ComPtr<Ferovan::IFrvCentralNumberDialog> dialog;
  if (com::FAILED(CreateZRnrDialog(nullptr, Ferovan::IFrvCentralNumberDialog::iid, dialog.put_void()))) return false;
  dialog->SetStartPage(1);
  dialog->DoModal(0);
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvcentralnumsdlg", &frvcentralnumsdlg::module_resources) &&
    uishot_register_fixture("frvcentralnumsdlg", "tenants", open_tenants);

}  // namespace
}  // namespace centralnumsdlg_test
