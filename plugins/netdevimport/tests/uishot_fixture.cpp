// The fixture with which uishot draws the import wizard's pages, as a user reaches them:
// "online-v12", an online system of interface version 12 with 25 network connections and a
// file of three lines. Every page is walked to with Next as a user reaches it: the welcome (243),
// file (212) and loading (245) pages, the import page (213) once the lines are loaded and
// imported, and the completion page (244) after it; loading and importing step on uishot's
// virtual clock.
#include <cstdio>

#include "ui/clock.h"
#include "uishot_modules.h"
#include "wizard_fixture.h"

namespace netdevimport_test {
namespace {

class OnlineSystem : public WizardTest {
 public:
  OnlineSystem() {
    use_scripted_host = false;
    SetUp();
    system(12);
    write_file("1;201;QZ-IPC;00-11-22-33-44-01;10.0.0.1;C1\n2;202;qz-ipc\n3;203;SIP4140I;00-11-22-33-44-03\n");
  }
  ~OnlineSystem() override { TearDown(); }
  void TestBody() override {}
  const std::string& path() const { return path_; }
};

bool open_v12(UishotOpen& open) {
  const int wanted = open.template_id;
  if (wanted != IDD_WELCOME && wanted != IDD_PATH && wanted != IDD_LOAD && wanted != IDD_IMPORT &&
      wanted != IDD_COMPLETION)
    return false;
  OnlineSystem system;
  const std::string path = system.path();
  open.walk = [path, wanted](ui::PropertySheet& sheet) {
    if (wanted == IDD_WELCOME) return;
    sheet.press(ui::SheetButton::Next);
    sheet.active_page()->type(IDC_PATH, path);
    if (wanted == IDD_PATH) return;
    sheet.press(ui::SheetButton::Next);
    if (wanted == IDD_LOAD) return;
    // Until the page offers Next: the loading, then the import, done step by step.
    auto until_next = [&sheet] {
      for (int i = 0; i < 64 && !(sheet.wizard_buttons() & ui::PSWIZB_NEXT); ++i) platform::ui::clock().sleep(1000);
    };
    until_next();
    sheet.press(ui::SheetButton::Next);
    until_next();
    if (wanted == IDD_COMPLETION) sheet.press(ui::SheetButton::Next);
  };
  com::ComPtr<Ferovan::IFrvIpHwImpWiz> wizard;
  if (com::FAILED(CreateIpHwImpWiz(nullptr, Ferovan::IFrvIpHwImpWiz::iid, wizard.put_void()))) return false;
  wizard->DoModal(0, vs_id_t{});
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvnetdevimport", &frvnetdevimport::module_resources) &&
    uishot_register_fixture("frvnetdevimport", "online-v12", open_v12);

}  // namespace
}  // namespace netdevimport_test
