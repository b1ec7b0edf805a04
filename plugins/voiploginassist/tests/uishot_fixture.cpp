// The fixture with which uishot draws the account wizard's pages filled: "online-v15", an online
// system of interface version 15 whose provider selects accounts implicitly.
#include <memory>

#include "core_fixture.h"
#include "online_picture.h"
#include "frvtools/server_choice.h"
#include "frvvoiploginassist/acc_wizard.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
using namespace frvtools_test;
using com::S_OK;

class OnlineAccount : public OnlinePicture {
 public:
  OnlineAccount() : OnlinePicture(15) {
    server().on<&telvo::ITelvo15::sipproviderinfo3_get>([](vs_id_t id, vs_sipproviderinfo3_t** out) {
      vs_sipproviderinfo3_t p{};
      p.id = id;
      put(p.domain.domainname, "sip.example.org");
      p.selection = static_cast<vs_sipaccountselection_t>(2);
      *out = task_copy(p);
      return S_OK;
    });
    server().on<&telvo::ITelvo::variantennamelist_get>([](vs_id_t*, vs_variantennamelist_t** out) {
      std::vector<vs_variantenname_t> names(10);
      for (int k = 0; k < 10; ++k) put(names[static_cast<size_t>(k)].variantenname, ("Call variant " + std::to_string(k)).c_str());
      *out = task_list<vs_variantennamelist_t>(names);
      return S_OK;
    });
    server().on<&telvo::ITelvo::sysparam_get>([](vs_sysparam_t, unsigned** out) {
      *out = task_copy(64u);
      return S_OK;
    });
    server().on<&telvo::ITelvo15::sipaccountinfo2_check>([](vs_sipaccountinfo2_check_arg_t*, vs_sipaccountinfocheck_t** out) {
      *out = task_copy(vs_sipaccountinfocheck_t{});
      return S_OK;
    });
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
