// The fixture with which uishot draws the account wizard's pages filled: "online-v15", an online
// system of interface version 15 whose provider selects accounts implicitly.
#include <memory>

#include "account_picture.h"
#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "frvvoiploginassist/acc_wizard.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
using namespace frvtools_test;
using com::S_OK;

// The dialog's picture system, whose default account is the wizard's first.
class OnlineAccount : public voip_test::OnlineAccount {
 public:
  OnlineAccount() {
    server().on<&telvo::ITelvo15::sipaccountinfo2_default>([](vs_id_t provider, vs_sipaccountinfo2_t** out) {
      vs_sipaccountinfo2_t r{};
      r.providerid = provider;
      put(r.accountname.sipaccountname, "SIP account 1");
      put(r.arrrnr[0].tlnrnr, "471*");
      put(r.arrdurchwahl[0].tlnrnr, "100");
      *out = task_copy(r);
      return S_OK;
    });
  }
};

bool open_template(UishotOpen& open) {
  using namespace frvvoiploginassist;
  const int t = open.template_id;
  if (t != IDD_WELCOME && t != IDD_GENERAL && t != IDD_SELECTION && t != IDD_DONE) return false;
  OnlineAccount system;
  com::ComPtr<Ferovan::IFrvSipAccWizard2> wizard;
  if (com::FAILED(CSipAccWizard::create(nullptr, Ferovan::IFrvSipAccWizard2::iid, wizard.put_void()))) return false;
  const vs_id_t provider = id_of(1);
  wizard->DoModal(0, &provider);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvvoiploginassist", &frvvoiploginassist::module_resources) &&
                                         uishot_register_fixture("frvvoiploginassist", "online-v15", open_template,
                                                                 {{246, {247}}});

}  // namespace
