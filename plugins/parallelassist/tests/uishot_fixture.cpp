// The fixture with which uishot draws the pages 107 to 110 of the new-set wizard through its own
// class over the fake server of the tests: "wizard", three candidates, two of them marked.
#include "parallelassist.h"
#include "parallelassist_fixture.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace parallelassist_test {
namespace {

class Fixture : public WizardTest {
 public:
  Fixture() {
    use_scripted_host = false;
    SetUp();
    terminal(1, "105", "Reception");
    terminal(2, "12", "Laboratory", 0, static_cast<vs_rnptype_t>(6), 0);
    terminal(3, "9", "Hall", 0, static_cast<vs_rnptype_t>(23));
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
  void run() {
    com::ComPtr<Ferovan::IFrvparallelassist> w;
    frvparallelassist::CParEgWizard::create(nullptr, Ferovan::IFrvparallelassist::iid, w.put_void());
    w->RunWizard(0, 0, nullptr, 0);
  }
};

bool open_template(UishotOpen& open) {
  using namespace frvparallelassist;
  const int id = open.template_id;
  if (id != IDD_INTRO && id != IDD_CHOICE && id != IDD_NUMBER && id != IDD_DONE) return false;
  // The pages after the choice are reached with two terminals marked, the number page with the
  // first row chosen.
  open.walk = [id](platform::ui::PropertySheet& sheet) {
    for (int at = IDD_INTRO; at < id; ++at) {
      if (at == IDD_CHOICE) {
        auto& list = *sheet.active_page()->ctl(IDC_LIST).list;
        list.set_item_state(0, platform::ui::LVIS_SELECTED, platform::ui::LVIS_SELECTED);
        list.set_item_state(1, platform::ui::LVIS_SELECTED, platform::ui::LVIS_SELECTED);
      }
      if (at == IDD_NUMBER) sheet.active_page()->ctl(IDC_LIST).list->user_select(0);
      sheet.press(platform::ui::SheetButton::Next);
    }
  };
  Fixture fixture;
  fixture.run();
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvparallelassist", &frvparallelassist::module_resources) &&
    uishot_register_fixture("frvparallelassist", "wizard", open_template, {{108, {204}}, {109, {204}}});

}  // namespace
}  // namespace parallelassist_test
