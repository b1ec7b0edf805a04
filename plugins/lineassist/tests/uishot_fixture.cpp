// The fixture with which uishot draws the wizard's pages over the tests' fake server
// ("connection"): the sheet of the page's mode, its lines given, started at the page asked for.
#include "uishot_modules.h"
#include "wizard_fixture.h"

namespace lineassist_test {
namespace {

class Fixture : public WizardTest {
 public:
  Fixture() {
    SetUp();
    release_host();
    online();
  }
  ~Fixture() override { TearDown(); }
  vs_xltginfo_t first_line() const { return free_lines[0]; }
  void TestBody() override {}
};

bool wizard_pages(UishotOpen& open) {
  using namespace frvlineassist;
  const int t = open.template_id;
  if (t != IDD_INTRO && t != IDD_LINES && t != IDD_BNDL_SELECT && t != IDD_BNDL_INFO && t != IDD_MSN_TABLE &&
      t != IDD_COMPLETION)
    return false;
  Fixture fixture;
  CXltgWizSheet sheet(true);
  sheet.Data().lines = {fixture.first_line()};
  // The properties and MSN pages show a new S0-MSN trunk group with one table entry.
  if (t == IDD_BNDL_INFO || t == IDD_MSN_TABLE) {
    sheet.Data().new_antyp = VS_ANTYP_S0MSN;
    vs_msnziel_t entry{};
    std::memcpy(entry.msn.msn, "5551", 4);
    std::memcpy(entry.int_ziel.tlnrnr, "10", 2);
    entry.def_msn = vs_bool_true;
    sheet.Data().msn_table = {entry};
  }
  for (int i = 0; i < sheet.page_count(); ++i)
    if (sheet.page(i).template_id() == t) sheet.set_start_page(i);
  sheet.do_modal(0);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvlineassist", &frvlineassist::module_resources) &&
                                         uishot_register_fixture("frvlineassist", "connection", wizard_pages);

}  // namespace
}  // namespace lineassist_test
