// The fixture with which uishot draws the LCR dialogs through their own classes over the fake
// server of the tests: "lcr", a system with two providers, two traffic areas with numbers, time
// entries and holidays (dialog 207 of frvcheaproute; pages 202, 204, 205 and dialog 203 of
// frvcheaproutedlg).
#include "lcr_fixture.h"
#include "uishot_modules.h"

namespace lcr_test {
namespace {

class Fixture : public LcrTest {
 public:
  Fixture() {
    SetUp();
    release_host();
    Store& s = store();
    s.providers = {provider(1, "01019", "Carrier"), provider(2, "01013", "Tele")};
    s.prefixes = {prefix(5, "089", "North"), prefix(5, "0811", "North"), prefix(6, "040", "South")};
    s.times = {entry(5, 0x1F, 8 * 3600, 1), entry(5, 0x1F, 18 * 3600, 0)};
    s.holidays = {day(24, 12, 2024), day(1, 1, 2025), day(1, 1, 2070)};
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
};

bool holidays(UishotOpen& open) {
  if (open.template_id != frvcheaproute::IDD_HOLIDAYS) return false;
  Fixture fixture;
  frvcheaproute::ShowHolidays(0);
  return true;
}

bool lcr_dialog(UishotOpen& open) {
  using namespace frvcheaproutedlg;
  const int id = open.template_id;
  if (id != IDD_PROVIDERS && id != IDD_AREAS && id != IDD_TIMES && id != IDD_NEW_TIME) return false;
  if (id == IDD_NEW_TIME)
    open.walk = [](ui::PropertySheet& sheet) {
      sheet.select_page(2);
      sheet.page(2).click(IDC_ADD);
    };
  Fixture fixture;
  ComPtr<Ferovan::IFrvcheaproutedlg> dialog;
  if (CLcrDialog::create(nullptr, Ferovan::IFrvcheaproutedlg::iid, dialog.put_void()) != S_OK) return false;
  dialog->DoModal(0);
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvcheaproute", &frvcheaproute::module_resources) &&
    uishot_register_fixture("frvcheaproute", "lcr", holidays) &&
    uishot_register_module("frvcheaproutedlg", &frvcheaproutedlg::module_resources) &&
    uishot_register_fixture("frvcheaproutedlg", "lcr", lcr_dialog, {{202, {235}}, {204, {236}}, {205, {219}}});

}  // namespace
}  // namespace lcr_test
