// What the charge folders, pages and the holder share about the service interface: answers in
// task memory, the interface version, the system features they show and the report of a
// failed call.
#pragma once

#include <string>

#include <telvoidl/telvo_interfaces.h>

#include "charges.h"
#include "ferovan/guards.h"
#include "frvtools/converters.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"

namespace frvcharges {

// A record the server handed out in task memory, freed on every way out.
template <class T>
struct Answer : Ferovan::CAutoDestroy<T*, Ferovan::CCoTaskMemFree> {
  Answer() : Ferovan::CAutoDestroy<T*, Ferovan::CCoTaskMemFree>(nullptr) {}
  T** out() { return &this->value; }
  // The record; a server that answered success without one gave an unexpected answer.
  const T& get() const {
    if (!this->value) throw platform::com::ComError(platform::com::E_UNEXPECTED);
    return *this->value;
  }
};

// The current system's interface version; throws the ComError of the query.
inline platform::com::ULONG TelvoVersion() { return frvtools::telvo_version(); }

// The text a converter of the form f(buffer, size, value) writes.
template <class F, class V>
std::string TextOf(F f, V value) {
  char buffer[256] = {};
  f(buffer, sizeof buffer, value);
  return buffer;
}

// The feature record of `lm`, read through `server`; throws the ComError of the call.
inline vs_lminfo_t ReadFeature(telvo::ITelvo* server, vs_lm_t lm) {
  Answer<vs_lminfo_t> answer;
  frvtools::check_call(server->lminfo_get(&lm, answer.out()));
  return answer.get();
}

// The feature's code and text joined by `joint`, at most 200 characters.
inline std::string FeatureText(vs_lm_t lm, const char* joint) {
  std::string text = TextOf(FrvGetNrStringFromLm, lm) + joint + TextOf(FrvGetStringFromAnlagenLM, lm);
  if (text.size() > 200) text.resize(200);
  return text;
}

// A failed service call at a user-facing edge: traced, shown over `owner`, its HRESULT answered.
inline platform::com::HRESULT Report(const platform::com::ComError& e, platform::ui::Handle owner) {
  return frvtools::report_failure(trace_channel(), owner, e);
}

}  // namespace frvcharges
