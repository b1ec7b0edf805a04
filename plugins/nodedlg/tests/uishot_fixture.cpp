// The fixture with which uishot draws the network-connection dialog's pages filled, as a user
// sees them: "online-v10", an online system of interface version 10 whose FakeTelvo holds one
// component linked to a module, with a TFTP and a DHCP server. Pages 107 (General), 111 (DNS),
// 108 (IP), 109 (TFTP) and 110 (BOOTP/DHCP) of the sheet opened through NcDialog.
#include "nodedlg_fixture.h"
#include "uishot_modules.h"

namespace nodedlg_test {
namespace {

class OnlineComponent : public NcDialogTest {
 public:
  OnlineComponent() {
    use_scripted_host = false;
    SetUp();
    online(10);
    vs_ncinfo3_t c = component(1, "Office LAN", "10.0.0.1", "255.255.255.0", "10.0.0.254");
    c.sbg.bgid = id_of(31);
    c.sbg.typ = VS_BGTYP_WC1;
    c.sbg.r = 1;
    c.sbg.e = 17;
    c.dhcpid = id_of(5);
    c.tftpid = id_of(6);
    put(c.tftpipadr.ipaddr, "10.0.0.6");
    db[1] = c;
    server_->on<&ITelvo6::bglist_get2>([c](vs_bgmask2_t, vs_bglist_t** out) {
      auto* list = task_copy(vs_bglist_t{});
      list->vs_bglist_t_len = 1;
      list->vs_bglist_t_val = task_copy(c.sbg);
      return *out = list, S_OK;
    });
    server_->on<&ITelvo3::tftpidlist_get>([](vs_tftpidlist_t** out) {
      auto* list = task_copy(vs_tftpidlist_t{});
      list->vs_tftpidlist_t_len = 1;
      list->vs_tftpidlist_t_val = task_copy(id_of(6));
      return *out = list, S_OK;
    });
    server_->on<&ITelvo3::tftpinfo_get>([](vs_id_t id, vs_tftpinfo_t** out) {
      vs_tftpinfo_t t{};
      t.tftpid = id;
      put(t.name.tftpname, "Controller TFTP");
      put(t.ipaddr.ipaddr, "10.0.0.6");
      return *out = task_copy(t), S_OK;
    });
    server_->on<&ITelvo3::dhcpid_get>([](vs_id_t, vs_id_t** out) { return *out = task_copy(id_of(5)), S_OK; });
    server_->on<&ITelvo3::dhcpinfo_get>([](vs_id_t id, vs_dhcpinfo_t** out) {
      vs_dhcpinfo_t d{};
      d.dhcpid = id;
      put(d.name.dhcpname, "Controller DHCP");
      return *out = task_copy(d), S_OK;
    });
  }
  ~OnlineComponent() override { TearDown(); }
  void TestBody() override {}
};

bool open_template(UishotOpen& open) {
  switch (open.template_id) {
    case IDD_GENERAL:
    case IDD_IP:
    case IDD_TFTP:
    case IDD_DHCP:
    case IDD_DNS:
      break;
    default:
      return false;
  }
  OnlineComponent system;
  com::ComPtr<Ferovan::IFrvNcDialog> dialog;
  if (com::FAILED(CreateNcDialog(nullptr, Ferovan::IFrvNcDialog::iid, dialog.put_void()))) return false;
  const vs_id_t one = id_of(1);
  dialog->SetComponents(&one, 1);
  dialog->DoModal(0);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvnodedlg", &frvnodedlg::module_resources) &&
                                         uishot_register_fixture("frvnodedlg", "online-v10", open_template);

}  // namespace
}  // namespace nodedlg_test
