// The fixture with which uishot draws the paging pages filled, as a user sees them: "paging", an
// online system whose fake server holds the general settings of a paging application with a
// number and a terminal that pages by text and speech.
#include "paging_fixture.h"
#include "uishot_modules.h"

namespace paging_test {
namespace {

class OnlineSystem : public PagingTest {
 public:
  OnlineSystem() {
    SetUp();
    release_host();
    general.mitrnr = static_cast<vs_bool_t>(1);
    put(general.apprnr.tlnrnr, "790");
    put(general.appname.tlnname, "Ward pager");
  }
  ~OnlineSystem() override { TearDown(); }
  void TestBody() override {}
};

bool open_template(UishotOpen& open) {
  switch (open.template_id) {
    case IDD_GENERAL: {
      OnlineSystem system;
      EditGeneralSettings(0);
      return true;
    }
    case IDD_TERMINAL: {
      OnlineSystem system;
      vs_pgeginfo_t record = terminal(1, "21", "Porter", 3, 3);
      put(record.pgrnr.tlnrnr, "821");
      ui::ModuleScope scope(module_resources());
      ui::PropertySheet sheet(ui::load_string(IDS_TERMINAL_TITLE));
      sheet.add_page(MakeTerminalPage(record));
      sheet.do_modal(0);
      return true;
    }
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered = uishot_register_module("frvpaging", &module_resources) &&
                                         uishot_register_fixture("frvpaging", "paging", open_template);

}  // namespace
}  // namespace paging_test
