// The fixture with which uishot draws pages 204 and 209 and the member dialog 219 through their
// own classes over the fake server of the tests: "group", group 200 with three members.
#include "ringgroupdlg.h"
#include "ringgroupdlg_fixture.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace ringgroupdlg_test {
namespace {

class Fixture : public RingGroupTest {
 public:
  Fixture() {
    use_scripted_host = false;
    SetUp();
    group(7, "200", "Sales desk");
    members[7] = {member(7, 1, "11", "Anna Berger"), member(7, 2, "12", "Hall", VS_SASTLNTYP_AB),
                  member(7, 3, "13", "Laboratory", VS_SASTLNTYP_PP_GAP)};
    members[7][1].hs = vs_bool_true;
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
  void run() {
    com::ComPtr<Ferovan::IFrvSasParallelDialog> d;
    frvringgroupdlg::CSasParallelDialog::create(nullptr, Ferovan::IFrvSasParallelDialog::iid, d.put_void());
    d->SetSasId(id_of(7));
    d->DoModal(0);
  }
};

bool open_template(UishotOpen& open) {
  using namespace frvringgroupdlg;
  if (open.template_id == IDD_MEMBER)
    open.walk = [](platform::ui::PropertySheet& sheet) { sheet.page(0).click(IDC_ADD); };
  else if (open.template_id != IDD_GENERAL && open.template_id != IDD_FEATURES)
    return false;
  Fixture fixture;
  fixture.run();
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvringgroupdlg", &frvringgroupdlg::module_resources) &&
    uishot_register_fixture("frvringgroupdlg", "group", open_template, {{204, {234}}});

}  // namespace
}  // namespace ringgroupdlg_test
