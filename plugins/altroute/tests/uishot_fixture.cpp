// The fixture with which uishot draws the alternate-route dialog's pages through their own
// classes over the fake server of the tests: "area", an online system of interface version 10
// with an area of two numbers and three routes, and two trunk access codes (pages 203 and 202).
#include "altroute_fixture.h"
#include "uishot_modules.h"

namespace altroute_test {
namespace {

class Fixture : public AltRouteTest {
 public:
  Fixture() {
    use_scripted_host = false;
    SetUp();
    online(10);
    codes = {code("0", VS_XLTGTYP_S0AS), code("9", VS_XLTGTYP_ASH)};
    add_area(5, "Mobile", {row("0171", "0", 1, 0, 1), row("0160", "9", 1, 1, 1)});
    rules[5] = {rule(51, 1, VS_ARSRULEMODIART_AUSTAUSCH, "0", "49", "Carrier"),
                rule(52, 2, VS_ARSRULEMODIART_ANFUEGEN, "", "010"), rule(53, 3, VS_ARSRULEMODIART_RELEASE)};
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
  using AltRouteTest::dialog;
};

bool pages(UishotOpen& open) {
  if (open.template_id != frvaltroutedlg::IDD_AREA && open.template_id != frvaltroutedlg::IDD_ROUTE) return false;
  Fixture fixture;
  fixture.dialog(5)->DoModal(0);
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvaltroutedlg", &frvaltroutedlg::module_resources) &&
    uishot_register_fixture("frvaltroutedlg", "area", pages, {{203, {236}}});

}  // namespace
}  // namespace altroute_test
