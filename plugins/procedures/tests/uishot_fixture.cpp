// The fixture with which uishot draws the procedure-code page 121: "online-v10", an online
// system of interface version 10 whose FakeTelvo offers every group for any code; the page
// edits a code of the callback procedure with a default code.
#include <cstring>
#include <memory>

#include "core_fixture.h"
#include "online_picture.h"
#include "frvtools/server_choice.h"
#include "platform/registry/test_support.h"
#include "procedures.h"
#include "record_values.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
using namespace frvtools_test;
using namespace frvtools::testing;

class Online : public OnlinePicture {
 public:
  Online() : OnlinePicture(10) {
    server().on<&ITelvo::sysparam_get>([](vs_sysparam_t, unsigned int** out) { return *out = task_copy(4u), S_OK; });
    server().on<&ITelvo2::proz_cand>([](vs_prozinfo_t* in, vs_prozinfo_t** out) {
      vs_prozinfo_t answer = *in;
      answer.int1 = answer.amt = answer.nachwahl = 1;
      return *out = task_copy(answer), S_OK;
    });
  }
};

bool open_template(UishotOpen& open) {
  if (open.template_id != frvprocedures::IDD_PROCEDURE) return false;
  Online system;
  frvprocedures::ProzEntry e;
  e.typ = static_cast<vs_rnpproz_t>(1);
  std::memcpy(e.rnr, "*21", 3);
  std::memcpy(e.def_rnr, "*2", 2);
  e.cand = {true, false, false, false, true, false, true};
  e.valid = {true, false, false, false, true, false, false};
  e.count = 1;
  frvprocedures::RunProzSheet(0, e, false, {});
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvprocedures", &frvprocedures::module_resources) &&
    uishot_register_fixture("frvprocedures", "online-v10", open_template);

}  // namespace
