// The fixture with which uishot draws the wizard's pages over the tests' fake server
// ("connection"): the sheet of the page's mode, its lines given, started at the page asked for.
#include <stdexcept>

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
      t != IDD_MSN_ENTRY && t != IDD_COMPLETION)
    return false;
  Fixture fixture;
  CXltgWizSheet sheet(true);
  sheet.Data().lines = {fixture.first_line()};
  // The properties and MSN pages show a new S0-MSN trunk group with one table entry; the MSN
  // entry dialog is that entry opened with Edit on the table page.
  if (t == IDD_BNDL_INFO || t == IDD_MSN_TABLE || t == IDD_MSN_ENTRY) {
    sheet.Data().new_antyp = VS_ANTYP_S0MSN;
    vs_msnziel_t entry{};
    std::memcpy(entry.msn.msn, "5551", 4);
    std::memcpy(entry.int_ziel.tlnrnr, "10", 2);
    entry.def_msn = vs_bool_true;
    sheet.Data().msn_table = {entry};
  }
  const int page = t == IDD_MSN_ENTRY ? IDD_MSN_TABLE : t;
  for (int i = 0; i < sheet.page_count(); ++i)
    if (sheet.page(i).template_id() == page) sheet.set_start_page(i);
  if (t == IDD_MSN_ENTRY) {
    open.filled = {};
    open.walk = [](platform::ui::PropertySheet& s) {
      platform::ui::PropertyPage* table = s.active_page();
      if (!table || table->template_id() != IDD_MSN_TABLE) throw std::logic_error("the MSN table page is not shown");
      table->select(IDC_MSN_LIST, 0);
      table->click(IDC_MSN_EDIT);
    };
  } else if (t == IDD_MSN_TABLE) {
    open.filled = {IDC_MSN_LIST};
  }
  sheet.do_modal(0);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvlineassist", &frvlineassist::module_resources) &&
                                         uishot_register_fixture("frvlineassist", "connection", wizard_pages,
                                                                 {{117, {234}}, {206, {234}}});

}  // namespace
}  // namespace lineassist_test
