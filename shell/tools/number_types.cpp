// The query of the types under which a call number is in use.
#include <telvoidl/telvo_interfaces.h>

#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/tokens.h"
#include "service_session.h"

namespace com = platform::com;

namespace {

constexpr com::ULONG kFourMasksVersion = 10;

// The first mask as the telephone system answers it through the interface of every version.
unsigned first_mask(const vs_tlnrnr_t& number, unsigned mask) {
  frvtools::TelvoSession session;
  vs_rnrtyp_get_arg_t arg{number, mask};
  unsigned* block = nullptr;
  frvtools::check_call(session.telvo()->rnrtyp_get(arg, &block));
  const unsigned answer = block != nullptr ? *block : 0;
  com::CoTaskMemFree(block);
  session.end();
  return answer;
}

vs_rnrtypmask_t four_masks(const vs_rnrtyp_get2_arg_t& arg) {
  frvtools::TelvoSession session;
  telvo::ITelvo10* telvo10 = session.query<telvo::ITelvo10>();
  if (telvo10 == nullptr) throw com::ComError(com::E_NOINTERFACE);
  vs_rnrtypmask_t* block = nullptr;
  const com::HRESULT hr = telvo10->rnrtyp_get2(arg, &block);
  telvo10->Release();
  frvtools::check_call(hr);
  vs_rnrtypmask_t answer{arg.rnrtypmask, arg.rnrtypmask2, arg.rnrtypmask3, arg.rnrtypmask4};
  if (block != nullptr) answer = *block;
  com::CoTaskMemFree(block);
  session.end();
  return answer;
}

}  // namespace

namespace frvtools {

vs_rnrtypmask_t rnrtyp_get(const vs_rnrtyp_get2_arg_t& arg, bool* failed, bool* four) {
  vs_rnrtypmask_t result{arg.rnrtypmask, arg.rnrtypmask2, arg.rnrtypmask3, arg.rnrtypmask4};
  if (failed != nullptr) *failed = false;
  if (four != nullptr) *four = false;
  try {
    if (frvtools::telvo_version() >= kFourMasksVersion) {
      if (four != nullptr) *four = true;
      result = four_masks(arg);
    } else {
      result.rnrtypmask = first_mask(arg.tlnrnr, arg.rnrtypmask);
    }
  } catch (const com::ComError& error) {
    FrvReportError(platform::ui::Handle{}, error);
    if (failed != nullptr) *failed = true;
  }
  return result;
}

}  // namespace frvtools

vs_rnrtypmask_t FrvRnrTypGet(vs_rnrtyp_get2_arg_t arg) { return frvtools::rnrtyp_get(arg, nullptr, nullptr); }

unsigned FrvRnrTypGet(vs_rnrtyp_get_arg_t arg) {
  const vs_rnrtyp_get2_arg_t four_arg{arg.tlnrnr, arg.rnrtypmask, 0, 0, 0};
  bool failed = false;
  bool four = false;
  const vs_rnrtypmask_t answer = frvtools::rnrtyp_get(four_arg, &failed, &four);
  // A failed query answers 0, or the mask as given where all four masks were asked.
  if (failed && !four) return 0;
  return answer.rnrtypmask;
}
