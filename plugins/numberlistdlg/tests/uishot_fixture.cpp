// The fixture with which uishot draws the MSN table page and the entry dialog through their own
// classes over the fake server of the tests: "table", a trunk group with three MSNs, the first
// the default (page 203; dialog 109 opened by "Edit" on the first line).
#include "numberlist_fixture.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace numberlist_test {
namespace {

class Fixture : public MsnTableTest {
 public:
  Fixture() {
    use_scripted_host = false;
    SetUp();
    table = {entry(1, "4989123456", "10", true), entry(2, "4989123457", "11"), entry(3, "4989123458", "120")};
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
  using MsnTableTest::run;
};

bool open_template(UishotOpen& open) {
  if (open.template_id != IDD_TABLE && open.template_id != IDD_ENTRY) return false;
  if (open.template_id == IDD_ENTRY)
    open.walk = [](ui::PropertySheet& sheet) {
      sheet.page(0).ctl(IDC_LIST).list->user_select(0);
      sheet.page(0).click(IDC_EDIT);
    };
  Fixture fixture;
  fixture.run();
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvnumberlistdlg", &frvnumberlistdlg::module_resources) &&
    uishot_register_fixture("frvnumberlistdlg", "table", open_template, {{203, {204}}});

}  // namespace
}  // namespace numberlist_test
