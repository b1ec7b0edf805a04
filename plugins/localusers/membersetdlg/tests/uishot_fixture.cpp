// The fixture with which uishot draws the SIP user-group dialog's General page filled:
// "online-v15", an online system of interface version 15 with one controlling module and one
// group; the page comes from the dialog opened through its own class.
#include <cstring>
#include <memory>
#include <vector>

#include "candidates.h"
#include "codec_page.h"
#include "core_fixture.h"
#include "online_picture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/server_choice.h"
#include "membersetdlg.h"
#include "platform/registry/test_support.h"
#include "provider_fake.h"
#include "record_values.h"
#include "sip_server.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
using namespace frvtools_test;
using com::S_OK;

// Everything is prepared in the constructor, so a dialog may be opened as soon as the object
// exists and must be gone before it is destroyed.
class OnlineGroup : public OnlinePicture {
 public:
  OnlineGroup() : OnlinePicture(15, 0x10042) {
    // Comes first because its codec table is copied into the group further down.
    codecs_ = std::make_unique<provider_test::ProviderServer>(server());
    localusers_test::serve_sessions(server());
    server().on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned** out) {
      const unsigned v = p == VS_SYSPARAM_MIN_SIPREGTIME_VAL ? 30 : p == VS_SYSPARAM_MAX_SIPREGTIME_VAL ? 86400 : 1;
      return *out = task_copy(v), S_OK;
    });
    server().on<&ITelvo6::bglist_get_cand>([](vs_bgmask_cand_t, vs_bglist_t** out) {
      vs_bg_t controller{};
      // The same id as the group's module below, so that the picture shows the module line
      // selected.
      controller.bgid = id_of(3);
      controller.r = 1;
      controller.e = 2;
      controller.typ = static_cast<vs_bgtyp_t>(1);
      return *out = task_list<vs_bglist_t>(std::vector<vs_bg_t>{controller}), S_OK;
    });
    server().on<&ITelvo5::sbginfo3_get>([](vs_id_t, vs_sbginfo3_t** out) {
      vs_sbginfo3_t info{};
      info.sbgflags = 1;
      // Copies the twelve characters without their zero; the rest of the field is already zero
      // from `info{}`.
      std::memcpy(info.sbgipinfo2.voipinfo.ipaddr.ipaddr, "192.168.10.3", 12);
      return *out = task_copy(info), S_OK;
    });
    vs_sipusergroupinfo_t g{};
    g.id = id_of(5);
    std::memcpy(g.name.tlnname, "Warehouse", 9);
    std::memcpy(g.domain.domainname, "sip.example.com", 15);
    g.minregtime = 60;
    g.maxregtime = 3600;
    g.bg.bgid = id_of(3);
    std::memcpy(reinterpret_cast<char*>(&g) + frvmembersetdlg::kSwitchesOffset, "0010", 4);
    std::memcpy(reinterpret_cast<char*>(&g) + frvmembersetdlg::kCodecTableOffset, &codecs_->table, sizeof codecs_->table);
    // Both handlers take `g` by value, so it must be complete here: a later change to it would not
    // reach the dialog.
    server().on<&ITelvo11::sipusergroupinfo_default>([g](vs_sipusergroupinfo_t** out) { return *out = task_copy(g), S_OK; });
    server().on<&ITelvo11::sipusergroupinfo_get>([g](vs_id_t, vs_sipusergroupinfo_t** out) { return *out = task_copy(g), S_OK; });
    server().on<&ITelvo11::sipusergroupinfo_check>([](vs_sipusergroupinfo_check_arg_t*, vs_sipusergroupcheck_t** out) {
      return *out = task_copy(vs_sipusergroupcheck_t{0}), S_OK;
    });
  }
  // The provider's fake goes while the base class still holds the server it was built on;
  // resetting the candidates keeps them from reaching the next picture.
  ~OnlineGroup() override {
    codecs_.reset();
    frvprovider::testing::reset_candidates();
  }

 private:
  std::unique_ptr<provider_test::ProviderServer> codecs_;
};

// Answers false for a template of another dialog. Both pages belong to one sheet, so either id
// opens the same dialog.
bool open_template(UishotOpen& open) {
  if (open.template_id != frvmembersetdlg::IDD_GENERAL && open.template_id != frvprovider::IDD_CODEC_SHEET) return false;
  // Declared before the dialog and therefore destroyed after it, so the server outlives the dialog
  // that uses it.
  OnlineGroup system;
  com::ComPtr<Ferovan::IFrvSipUserAccountGroupDialog> dialog;
  if (com::FAILED(frvmembersetdlg::CreateSipUserAccountGroupDialog(nullptr, Ferovan::IFrvSipUserAccountGroupDialog::iid,
                                                                   dialog.put_void())) ||
      dialog->Init(vs_id_t{}) != S_OK)
    return false;
  // S_FALSE counts as success as well, so a sheet closed with Cancel is still a good picture.
  return com::SUCCEEDED(dialog->DoModal(0));
}

// The initialiser runs at program start and does the registration; the fixture is registered only
// when the module was.
[[maybe_unused]] const bool registered =
    uishot_register_module("frvmembersetdlg", &frvmembersetdlg::module_resources) &&
    uishot_register_fixture("frvmembersetdlg", "online-v15", open_template);

}  // namespace
