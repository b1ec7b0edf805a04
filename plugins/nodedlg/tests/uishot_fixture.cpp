// The fixture with which uishot draws the network-connection dialog's pages filled, as a user
// sees them: "online-v10" (and "online-v15": the codec page's ten rows), an online system of
// interface version 10 (15) whose FakeTelvo holds one
// component linked to a module, with a TFTP and a DHCP server. Pages 107 (General), 111 (DNS),
// 108 (IP), 105 (Int. Codec), 109 (TFTP) and 110 (BOOTP/DHCP) of the sheet opened through NcDialog.
#include "codec_page.h"
#include "nodedlg_fixture.h"
#include "frvtools/feature_tables.h"
#include "uishot_modules.h"

namespace nodedlg_test {
namespace {

class OnlineComponent : public NcDialogTest {
 public:
  explicit OnlineComponent(int version) {
    use_scripted_host = false;
    SetUp();
    online(version);
    vs_ncinfo3_t c = component(1, "Office LAN", "10.0.0.1", "255.255.255.0", "10.0.0.254");
    c.sbg.bgid = id_of(31);
    c.sbg.typ = VS_BGTYP_WC1;
    c.sbg.r = 1;
    c.sbg.e = 17;
    c.dhcpid = id_of(5);
    c.tftpid = id_of(6);
    put(c.tftpipadr.ipaddr, "10.0.0.6");
    c.codecinfo_intern.packetsize = 20;
    db[1] = c;
    // Version 15: the record of version 11 with four codecs, and no system codec names.
    server_->on<&ITelvo11::ncinfo4_get>([this](vs_id_t, vs_ncinfo4_t** out) {
      NcInfoX x = FromNcInfo3(db[1]);
      const int codecs[] = {1, 4, 2, 10};
      for (int i = 0; i < 4; ++i) {
        x.codecs_intern[i].codec = static_cast<vs_voipcodec_t>(codecs[i]);
        x.codecs_intern[i].packetsize = 20;
        x.codecs_intern[i].payloadtype = static_cast<unsigned>(codecs[i] == 10 ? 101 : FrvGetDefaultPayloadType(x.codecs_intern[i].codec));
      }
      return *out = task_copy(ToNcInfo4(x)), S_OK;
    });
    server_->on<&ITelvo13::codecsearch_begin>([](unsigned, vs_cookie_t** out) { return *out = task_copy(vs_cookie_t{}), S_OK; });
    server_->on<&ITelvo13::codecsearch_next>(
        [](vs_cookie_t*, unsigned, vs_codecsearchinfo_t** out) { return *out = task_copy(vs_codecsearchinfo_t{}), S_OK; });
    server_->answer<&ITelvo13::codecsearch_end>(S_OK);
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

bool open_at(UishotOpen& open, int version) {
  switch (open.template_id) {
    case IDD_GENERAL:
    case IDD_IP:
    case IDD_TFTP:
    case IDD_DHCP:
    case IDD_DNS:
    case IDD_CODEC:
      break;
    default:
      return false;
  }
  OnlineComponent system(version);
  com::ComPtr<Ferovan::IFrvNcDialog> dialog;
  if (com::FAILED(CreateNcDialog(nullptr, Ferovan::IFrvNcDialog::iid, dialog.put_void()))) return false;
  const vs_id_t one = id_of(1);
  dialog->SetComponents(&one, 1);
  dialog->DoModal(0);
  return true;
}

bool open_v10(UishotOpen& open) { return open_at(open, 10); }
bool open_v15(UishotOpen& open) { return open_at(open, 15); }

[[maybe_unused]] const bool registered = uishot_register_module("frvnodedlg", &frvnodedlg::module_resources) &&
                                         uishot_register_fixture("frvnodedlg", "online-v10", open_v10) &&
                                         uishot_register_fixture("frvnodedlg", "online-v15", open_v15);

}  // namespace
}  // namespace nodedlg_test
