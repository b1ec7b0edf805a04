// The fixture with which uishot draws the call-barring dialogs' pages through their own classes
// over the fake server of the tests: "trunk-groups", an online system of interface version 10
// with two trunk groups whose levels release some digit strings (page 218 for both), four tenants
// and the barring features partly on (pages 181 and 107).
#include "barring_fixture.h"
#include "uishot_modules.h"

namespace barring_test {
namespace {

class Fixture : public BarringTest {
 public:
  Fixture() {
    SetUp();
    release_host();
    groups = {group(1, 3, VS_XLTGTYP_S0AS), group(2, 12, VS_XLTGTYP_ASH)};
    released[{1, VS_WK_STUFE3}] = {"0049", "0044"};
    released[{2, VS_WK_STUFE3}] = {"0044", "001"};
    released[{1, VS_WK_STUFE6}] = {"00"};
    features[88].enabled = vs_bool_true;
    features[89].enabled = vs_bool_true;
    features[7].enabled = vs_bool_true;
    tenants[1] = {1, VS_AMTSBER_STUFE2, VS_AMTSBER_STUFE1, VS_AMTSBER_STUFE2, VS_AMTSBER_STUFE3, VS_AMTSBER_STUFE4,
                  VS_AMTSBER_STUFE5, VS_AMTSBER_STUFE6, VS_AMTSBER_STUFE7};
    online(10);
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
  using BarringTest::general_dialog;
  using BarringTest::release_dialog;
};

bool release_page(UishotOpen& open) {
  if (open.template_id != frvbarringdlg::IDD_DIGIT_RELEASE) return false;
  Fixture fixture;
  fixture.release_dialog({1, 2}, false)->DoModal(0);
  return true;
}

bool general_pages(UishotOpen& open) {
  if (open.template_id != frvbarringgeneraldlg::IDD_TENANT && open.template_id != frvbarringgeneraldlg::IDD_FEATURES)
    return false;
  Fixture fixture;
  fixture.general_dialog(0, 1)->DoModal(0);
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvbarringdlg", &frvbarringdlg::module_resources) &&
    uishot_register_fixture("frvbarringdlg", "trunk-groups", release_page) &&
    uishot_register_module("frvbarringgeneraldlg", &frvbarringgeneraldlg::module_resources) &&
    uishot_register_fixture("frvbarringgeneraldlg", "trunk-groups", general_pages);

}  // namespace
}  // namespace barring_test
