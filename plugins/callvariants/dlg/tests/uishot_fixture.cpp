// The fixture with which uishot draws the call-variant dialog as a user sees it: "tenants", an
// online system of interface version 10 whose fake server holds four tenants with their call
// variants and a trunk group; page 107 shows the destination grid, 203 two standby consoles and
// 204 the number field.
#include "callvariants_fixture.h"
#include "callvariantsdlg.h"
#include "sheet.h"
#include "uishot_modules.h"

namespace callvariants_test {
namespace {

class Tenants : public CallVariantTest {
 public:
  Tenants() {
    use_scripted_host = false;
    SetUp();
    groups = {{5, VS_XLTGTYP_S0AS, VS_ANTYP_AS, VS_VERK_GEH_KOM, "7001", ""}};
    online(10);
  }
  ~Tenants() override { TearDown(); }
  void TestBody() override {}
};

bool open_template(UishotOpen& open) {
  using namespace frvcallvariantsdlg;
  if (open.template_id != IDD_PAGE && open.template_id != IDD_STANDBY && open.template_id != IDD_NUMBER) return false;
  Tenants fixture;
  ui::ModuleScope module(module_resources());
  if (open.template_id == IDD_PAGE) {
    ComPtr<Ferovan::IFrvAnrufvarDialog> dialog;
    CAnrufvarDialog::create(nullptr, Ferovan::IFrvAnrufvarDialog::iid, dialog.put_void());
    dialog->DoModal(0);
    return true;
  }
  AnrufvarData data;
  data.m_firmId = Id(1);
  data.m_standbyVtel = {"31", "32"};
  data.m_vtelLoaded = true;
  if (open.template_id == IDD_STANDBY) PickStandby(0, data);
  else PickNumber(0, data, VS_ANRUFVARZIELART_EXTERN);
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvcallvariantsdlg", &frvcallvariantsdlg::module_resources) &&
    uishot_register_fixture("frvcallvariantsdlg", "tenants", open_template, {{107, {201}}});

}  // namespace
}  // namespace callvariants_test
