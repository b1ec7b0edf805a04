// The fixture with which uishot draws the IP-device dialog's pages filled, as a user sees them:
// "online-v11", an online system of interface version 11 whose FakeTelvo holds one external
// device on the connection "LAN". Pages 107 (General) and 108 (IP) of the sheet opened through
// IphwDialog.
#include "netdevdlg_fixture.h"
#include "uishot_modules.h"

namespace netdevdlg_test {
namespace {

class OnlineDevice : public DialogTest {
 public:
  OnlineDevice() {
    use_scripted_host = false;
    SetUp();
    vs_iphwinfo4_t& r = object(1, 3, "Printer hall 2", "00-11-22-33-44-55");
    put(r.ipaddr.ipaddr, "10.0.0.20");
    put(r.voipinfo.ipaddr.ipaddr, "10.0.0.20");
    system(11);
  }
  ~OnlineDevice() override { TearDown(); }
  void TestBody() override {}
};

bool open_v11(UishotOpen& open) {
  if (open.template_id != IDD_GENERAL && open.template_id != IDD_IP) return false;
  OnlineDevice system;
  com::ComPtr<Ferovan::IFrvIphwDialog2> dialog;
  if (com::FAILED(CreateIphwDialog(nullptr, Ferovan::IFrvIphwDialog2::iid, dialog.put_void()))) return false;
  const vs_id_t one = id_of(1);
  dialog->SetIphws(&one, 1, 1);
  dialog->DoModal(0);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvnetdevdlg", &frvnetdevdlg::module_resources) &&
                                         uishot_register_fixture("frvnetdevdlg", "online-v11", open_v11);

}  // namespace
}  // namespace netdevdlg_test
