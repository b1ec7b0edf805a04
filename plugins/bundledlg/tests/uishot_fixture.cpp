// The fixture with which uishot draws the module's templates through its own classes over the
// fake server of the tests: "trunkgroup" opens the sheet of an S0 exchange line (General,
// Access codes, the digital page) or of an analogue trunk group (its page), with two access
// codes and a backward-seizure code, and the two code dialogs in edit mode.
#include "bundle_fixture.h"
#include "frvbundledlg/pages.h"
#include "frvbundledlg/sheet.h"
#include "uishot_modules.h"

namespace bundledlg_test {
namespace {

class Fixture : public BundleTest {
 public:
  explicit Fixture(vs_xltgtyp_t type) {
    SetUp();
    release_host();
    stored = trunk_group(type);
    stored.bndlinfo2.anzbelkz = 2;
    stored.bndlinfo2.arrbelkz[0] = code("81");
    stored.bndlinfo2.arrbelkz[1] = code("82");
    codes = {belkz(101, "81", 1 | 16), belkz(101, "82", 32)};
    backward = {rbelkz(101, "81", 1)};
    free_numbers = {code("81"), code("82")};
    online(15);
  }
  ~Fixture() override { TearDown(); }
  using BundleTest::backward;
  using BundleTest::codes;
  void TestBody() override {}
};

bool trunk_group_pages(UishotOpen& open) {
  const int t = open.template_id;
  if (t != 202 && t != 204 && t != 205 && t != 209 && t != 210 && t != 211) return false;
  Fixture fixture(t == 211 ? VS_XLTGTYP_ASH : VS_XLTGTYP_S0AS);
  platform::ui::ModuleScope scope(frvbundledlg::module_resources());
  frvbundledlg::CBndlSheet sheet(platform::ui::load_string({&frvbundledlg::module_resources()}, 101));
  sheet.SetBndlId(id_of(101));
  sheet.CreatePagesAndBindings();
  if (t == 202) {
    frvbundledlg::CBelkzDialog dialog;
    dialog.mode = 2;
    dialog.record = fixture.codes[0];
    dialog.bundle = *sheet.Bndl().Get(true);
    dialog.do_modal(0);
  } else if (t == 205) {
    sheet.Belkz().Init(id_of(101), true);
    sheet.Rbelkz().Init(id_of(101), true);
    frvbundledlg::CRbelkzDialog dialog(*sheet.Codes(), *sheet.Belkz().Get(true));
    dialog.mode = 2;
    dialog.record = fixture.backward[0];
    dialog.bundle = *sheet.Bndl().Get(true);
    dialog.do_modal(0);
  } else {
    sheet.do_modal(0);
  }
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvbundledlg", &frvbundledlg::module_resources) &&
                                         uishot_register_fixture("frvbundledlg", "trunkgroup", trunk_group_pages,
                                                                 {{209, {234, 235}}});

}  // namespace
}  // namespace bundledlg_test
