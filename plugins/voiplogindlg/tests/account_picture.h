// The online system of interface version 15 that the SIP account dialog and wizard are drawn on
// (uishot): its provider selects accounts implicitly, its call variants have names, and the
// checks of an account pass. A picture scripts its further answers on server().
#pragma once

#include <string>
#include <vector>

#include "online_picture.h"
#include "record_values.h"

namespace voip_test {

class OnlineAccount : public frvtools_test::OnlinePicture {
 public:
  OnlineAccount() : OnlinePicture(15) {
    using namespace frvtools_test;
    using platform::com::S_OK;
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
  }
};

}  // namespace voip_test
