// The fixture with which uishot draws the SIP user wizard's pages: "online-v15", an online
// system of interface version 15 with two user groups and a default record that passes every
// page's checks; the pages come from the wizard opened through its own class (uishot presses
// Next until the page asked for shows).
#include <cstring>
#include <memory>
#include <vector>

#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/server_choice.h"
#include "memberloginassist.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "sip_server.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools_test;
using com::S_OK;

template <size_t N>
void fill(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}

class OnlineUser : public localusers_test::PictureSystem {
 public:
  OnlineUser() : PictureSystem({localusers_test::group(1, "Office"), localusers_test::group(2, "Warehouse")}) {
    server().on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned** out) {
      const unsigned v = p == VS_SYSPARAM_MAX_SIPREGISTRATIONS_VAL ? 25
                         : p == VS_SYSPARAM_MAX_SIPCALLS_VAL     ? 59
                         : p == VS_SYSPARAM_MAX_TLNRNR_LEN       ? 4
                                                                 : 1;
      return *out = task_copy(v), S_OK;
    });
    vs_sipuserinfo_t user{};
    fill(user.rnr.tlnrnr, "31");
    fill(user.sipid.name, "31");
    fill(user.username.name, "31");
    fill(user.password.name, "secret");
    user.maxreg = 2;
    user.maxcalls = 6;
    server().on<&ITelvo11::sipuserinfo_default>([user](vs_sipuserinfo_t** out) { return *out = task_copy(user), S_OK; });
  }
};

bool open_template(UishotOpen& open) {
  using namespace frvmemberloginassist;
  const int t = open.template_id;
  if (t != IDD_INTRO && t != IDD_GENERAL && t != IDD_CREDENTIALS && t != IDD_COMPLETION) return false;
  OnlineUser system;
  com::ComPtr<Ferovan::IFrvSipUserAccountWizard> wizard;
  if (com::FAILED(CreateSipUserAccountWizard(nullptr, Ferovan::IFrvSipUserAccountWizard::iid, wizard.put_void())))
    return false;
  return com::SUCCEEDED(wizard->DoModal(0, nullptr));
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvmemberloginassist", &frvmemberloginassist::module_resources) &&
    uishot_register_fixture("frvmemberloginassist", "online-v15", open_template);

}  // namespace
