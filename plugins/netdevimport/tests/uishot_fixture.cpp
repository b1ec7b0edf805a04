// The fixture with which uishot draws the import wizard's pages, as a user reaches them:
// "online-v12", an online system of interface version 12 with 25 network connections and a
// file of three lines. The welcome (243), file (212) and loading (245) pages are walked to with
// Next; the import (213) and completion (244) pages follow a finished loading and are drawn from
// their templates.
#include <cstdio>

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
  if (open.template_id != IDD_WELCOME && open.template_id != IDD_PATH && open.template_id != IDD_LOAD) return false;
  OnlineSystem system;
  const std::string path = system.path();
  const int wanted = open.template_id;
  open.walk = [path, wanted](ui::PropertySheet& sheet) {
    if (wanted == IDD_WELCOME) return;
    sheet.press(ui::SheetButton::Next);
    sheet.active_page()->type(IDC_PATH, path);
    if (wanted == IDD_LOAD) sheet.press(ui::SheetButton::Next);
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
