// The fixture with which uishot draws the SIP user-group wizard's pages: "online-v15", an online
// system of interface version 15 (the provider tests' fake system: one module with VoIP and the
// codec candidates) with a default group record that passes the General page's checks; the
// pages come from the wizard opened through its own class (uishot presses Next until the page
// asked for shows).
#include <cstring>
#include <memory>

#include "candidates.h"
#include "codec_page.h"
#include "core_fixture.h"
#include "online_picture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/server_choice.h"
#include "membersetassist.h"
#include "platform/registry/test_support.h"
#include "provider_fake.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
using namespace frvtools_test;
using com::S_OK;

class OnlineGroups : public OnlinePicture {
 public:
  OnlineGroups() : OnlinePicture(15, 0x10042) {
    fake_ = std::make_unique<provider_test::ProviderServer>(server());
    server().on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned** out) {
      const unsigned v = p == VS_SYSPARAM_MAX_SIPUSERGROUPNAME_LEN ? 16
                         : p == VS_SYSPARAM_MAX_SIPDOMAIN_LEN      ? 32
                         : p == VS_SYSPARAM_MAX_SIPREGTIME_VAL     ? 7200
                                                                   : 1;
      return *out = task_copy(v), S_OK;
    });
    vs_sipusergroupinfo_t group{};
    put(group.name.tlnname, "Office");
    put(group.domain.domainname, "pbx.local");
    group.minregtime = 60;
    group.maxregtime = 3600;
    group.bg.bgid = id_of(7);
    std::memcpy(reinterpret_cast<char*>(&group) + frvmembersetassist::kCodecTableOffset, &fake_->table,
                sizeof fake_->table);
    server().on<&ITelvo11::sipusergroupinfo_default>([group](vs_sipusergroupinfo_t** out) {
      return *out = task_copy(group), S_OK;
    });
    server().on<&ITelvo11::sipusergroupinfo_check>([](vs_sipusergroupinfo_check_arg_t*, vs_sipusergroupcheck_t** out) {
      return *out = task_copy(vs_sipusergroupcheck_t{0}), S_OK;
    });
  }
  ~OnlineGroups() override {
    fake_.reset();
    frvprovider::testing::reset_candidates();
  }

 private:
  std::unique_ptr<provider_test::ProviderServer> fake_;
};

bool open_template(UishotOpen& open) {
  using namespace frvmembersetassist;
  const int t = open.template_id;
  if (t != IDD_INTRO && t != IDD_GENERAL && t != frvprovider::IDD_CODEC_WIZARD && t != IDD_COMPLETION) return false;
  OnlineGroups system;
  com::ComPtr<Ferovan::IFrvSipUserAccountGroupWizard> wizard;
  if (com::FAILED(CreateSipUserAccountGroupWizard(nullptr, Ferovan::IFrvSipUserAccountGroupWizard::iid,
                                                  wizard.put_void())))
    return false;
  return com::SUCCEEDED(wizard->DoModal(0));
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvmembersetassist", &frvmembersetassist::module_resources) &&
    uishot_register_fixture("frvmembersetassist", "online-v15", open_template);

}  // namespace
